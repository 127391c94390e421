/*
 * Cycles the focus among a window's chosen stops, skipping hidden, disabled or non-Tab ones, and
 * reports whether it moved it.
 */
#include "FocusRing.h"

#include <QWidget>

namespace tt {

bool moveAlongFocusRing(const QWidget* window, const QList<QWidget*>& stops, bool next) {
    QList<QWidget*> ring;
    for (QWidget* w : stops)
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            ring << w;
    const QWidget* focused = window->focusWidget();
    qsizetype at = -1;
    for (qsizetype i = 0; i < ring.size() && at < 0; ++i)
        if (focused && (focused == ring.at(i) || ring.at(i)->isAncestorOf(focused)))
            at = i;
    if (at < 0 || ring.size() < 2)
        return false;
    // Adding size−1 steps back one without going negative: at stop 0 of 3, backward gives (0+2)%3
    // = 2, the last.
    const qsizetype to = (at + (next ? 1 : ring.size() - 1)) % ring.size();
    ring.at(to)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace tt
