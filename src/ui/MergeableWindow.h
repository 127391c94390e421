#pragma once
// A child window of the main window that brings menus of its own. While it is the active child,
// each of its menus takes the place of the main window's menu with the same group number (several
// menus of one group take it together, in the child's order); menus of groups the main window
// does not have are put in between by their number.

#include <QList>
#include <QPair>

class QMenu;

namespace tt {

class MergeableWindow {
public:
    virtual ~MergeableWindow() = default;
    virtual QList<QPair<int, QMenu*>> mergedMenus() const = 0;
};

}  // namespace tt
