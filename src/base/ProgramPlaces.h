#pragma once
// Where the program finds its files. Each of its folders looks the same inside (settings.ini,
// Data/ZUR with the embedded database beside it, templates/), and the first folder that has a
// file wins: the program's own folder (a copy run from a folder of its own), the user's
// configuration folder, then the system's configuration folders. The export templates shipped
// with an installed program come last, from its shared data folder.

#include <QString>
#include <QStringList>

namespace tt::places {

// The program's name: the title of its main window, and so of its configuration folders. It
// lives here, below the windows, because the database side's admin command finds the same
// folders.
inline QString programName() { return QStringLiteral("Расписание LITE-ZUR"); }

// The name of the program's configuration folders (as the editor names itself).
QString configFolderName();

// ~/.config/<name> (XDG_CONFIG_HOME).
QString userConfigDir();
// /etc/xdg/<name> and the other folders of XDG_CONFIG_DIRS, in their order.
QStringList systemConfigDirs();

// The program's folder, the user's and the system's configuration folders, in search order.
QStringList configSearchDirs(const QString& programDir);

// The connection file: "Data/ZUR" in the first folder of configSearchDirs that has one; empty
// when none has.
QString findConnectionFile(const QString& programDir);
// Every place findConnectionFile looks at, for a message naming them.
QStringList connectionFileCandidates(const QString& programDir);
// The connection files that exist after the one chosen: passed over, the chosen one outranks them.
QStringList passedOverConnectionFiles(const QString& programDir);

// True for an installed program: its folder is the bin folder of an installation, PREFIX/bin
// beside PREFIX/share/timetable, which the Debian package and `cmake --install` lay out. A build
// folder (build/bin, whose templates are copied into it) and a copy run from a folder of its own
// have no such neighbour.
bool isInstalled(const QString& programDir);
// Where the program keeps settings.ini: an installed program in the user's configuration folder
// only (never in its bin folder, not even as root); a program run from its build folder or from
// a folder of its own next to itself, unless that folder cannot be written.
QString settingsFile(const QString& programDir);

// The export templates shipped with an installed program: share/timetable/templates beside the
// program's bin folder.
QString installedTemplatesDir(const QString& programDir);
// Every folder searched for a template, in order.
QStringList templateDirs(const QString& programDir);
// The template file of that name from the first folder that has it; empty when none has.
QString findTemplate(const QString& programDir, const QString& fileName);

// For the support staff: every place searched, in order, and the files found. Lines of the form
// "Файл подключения: PATH", "Настройки: PATH" and "Шаблон: PATH" name what the program will use;
// "Пропущен файл подключения: PATH" a connection file that the chosen one outranks.
QStringList report(const QString& programDir);

}  // namespace tt::places
