#pragma once
// The program's own icon and desktop identity, for every window of the editor.

#include <QIcon>
#include <QString>

namespace tt {

// The icon in all its sizes (drawn from data/icons/timetable.svg at build time).
QIcon programIcon();

// The id of the menu entry (ru.litezur.Timetable): the desktop matches the windows to it.
QString desktopId();

// Gives the application its icon, its desktop entry and the Russian locale for dates and
// numbers, whatever the machine's language.
void dressEditorApplication();

}  // namespace tt
