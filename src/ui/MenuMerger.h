#pragma once
// Keeps the main window's menu bar: the frame's own menus, or, while a child window with menus
// of its own is active, those merged in by group number (see MergeableWindow).

#include <QList>
#include <QPair>
#include <QPointer>

class QMenu;
class QMenuBar;

namespace tt {

class MenuMerger {
public:
    using GroupedMenus = QList<QPair<int, QMenu*>>;

    explicit MenuMerger(QMenuBar* bar);

    // The frame's menus, in ascending group order.
    void addFrameMenu(int group, QMenu* menu);
    // The active child's menus (none when no child is active or it has none).
    void setChildMenus(const GroupedMenus& menus);

    // The menus the bar shows, left to right.
    QList<QMenu*> shownMenus() const;
    static QList<QMenu*> merge(const GroupedMenus& frame, const GroupedMenus& child);

private:
    void apply();

    QPointer<QMenuBar> bar_;
    GroupedMenus frame_;
    QList<QPair<int, QPointer<QMenu>>> child_;
};

}  // namespace tt
