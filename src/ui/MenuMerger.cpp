/*
 * Keeps the menu bar in step with the frame's menus and the active child's menus: each change
 * calls apply, which asks merge for the list and puts the resulting menu actions on the bar. Child
 * menus are held by QPointer, so a child menu that has been destroyed drops out in shownMenus, and
 * the frame's menu for that group shows again at the next apply.
 */
#include "MenuMerger.h"

#include <QMenu>
#include <QMenuBar>
#include <algorithm>

namespace tt {

MenuMerger::MenuMerger(QMenuBar* bar) : bar_(bar) {}

void MenuMerger::addFrameMenu(int group, QMenu* menu) {
    frame_.append({group, menu});
    apply();
}

void MenuMerger::setChildMenus(const GroupedMenus& menus) {
    child_.clear();
    for (const auto& [group, menu] : menus)
        child_.append({group, QPointer<QMenu>(menu)});
    apply();
}

// With frame {10 A, 11 E, 100 D, 200 W} and child {10 X, 10 Y, 50 Z}, the first loop yields X Y E
// D W. The second places Z before D, the first entry with a group above 50, giving X Y E Z D W.
// Several child menus of one missing group keep their order, and null child menus are skipped in
// both loops.
QList<QMenu*> MenuMerger::merge(const GroupedMenus& frame, const GroupedMenus& child) {
    GroupedMenus shown;
    for (const auto& [group, menu] : frame) {
        // A child may bring several menus for one group: together, in its order, they take the
        // place of the frame's menu.
        bool replaced = false;
        for (const auto& [childGroup, childMenu] : child)
            if (childGroup == group && childMenu) {
                shown.append({group, childMenu});
                replaced = true;
            }
        if (!replaced)
            shown.append({group, menu});
    }
    for (const auto& [group, menu] : child) {
        if (!menu || std::any_of(frame.cbegin(), frame.cend(), [g = group](const auto& f) { return f.first == g; }))
            continue;
        auto at = std::find_if(shown.begin(), shown.end(), [g = group](const auto& s) { return s.first > g; });
        shown.insert(at, {group, menu});
    }
    QList<QMenu*> menus;
    for (const auto& entry : shown)
        menus.append(entry.second);
    return menus;
}

QList<QMenu*> MenuMerger::shownMenus() const {
    GroupedMenus child;
    for (const auto& [group, menu] : child_)
        if (menu)
            child.append({group, menu.data()});
    return merge(frame_, child);
}

void MenuMerger::apply() {
    if (!bar_)
        return;
    QList<QAction*> wanted;
    for (QMenu* menu : shownMenus())
        wanted.append(menu->menuAction());
    // When the bar already holds exactly these actions in this order, it is left untouched, as on
    // reactivating the same child.
    if (bar_->actions() == wanted)
        return;
    // The bar is emptied and refilled, so the order always follows merge.
    for (QAction* action : bar_->actions())
        bar_->removeAction(action);
    bar_->addActions(wanted);
}

}  // namespace tt
