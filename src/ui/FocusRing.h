#pragma once
// Tab and Shift+Tab in a window whose stops are a few chosen widgets (filters, then a grid that
// counts as one stop) rather than every focusable child.

#include <QList>

class QWidget;

namespace tt {

// Moves the focus from the stop that holds it to the next (or previous) one among those that are
// visible, enabled and take Tab; false when the focus is on none of them, or there are fewer
// than two, so that the window's usual order applies.
bool moveAlongFocusRing(const QWidget* window, const QList<QWidget*>& stops, bool next);

}  // namespace tt
