#pragma once
// What a window's logic holds for the widgets that show it: drop-downs with their chosen index
// and actions with their caption and state.

#include <QString>
#include <QStringList>

namespace tt {

// A drop-down: its items and the chosen index (-1: nothing chosen).
struct Choice {
    QStringList items;
    int index = -1;
    bool chosen() const { return index >= 0 && index < items.size(); }
    QString text() const { return chosen() ? items.at(index) : QString(); }
    void clear() {
        items.clear();
        index = -1;
    }
};

// What a widget shows of an action.
struct ActionState {
    QString caption;
    bool enabled = true;
    bool visible = true;
};

}  // namespace tt
