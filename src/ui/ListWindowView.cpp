/*
 * Builds a list window from a ListWindowLayout over a ListWindow: a toolbar, rows of filter
 * drop-downs, and a grid over the logic's query. Each ListAction becomes one QAction at the same
 * index in actions_, and the toolbar buttons, the popup menu and the "Действия" and "Правка" menus
 * that the main window can merge all point back to those actions. Actions, filters, Enter and
 * Delete go through run, which calls RunHandler and then refreshFromLogic. That refresh copies the
 * filter choices, the grid data and each action's caption and state back into the widgets, with
 * refreshing_ set so that no handler starts meanwhile.
 */
#include "ListWindowView.h"

#include "AccessKeys.h"
#include "FocusRing.h"
#include "LogicDialog.h"
#include "reference/ListWindow.h"
#include "shell/QueryObject.h"
#include "shell/UnitCommon.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace tt {

QColor userLoginColour() { return QColor(192, 220, 192); }

// Returns "Дата изменения" for field at a row. A null value gives an empty string. A value that
// converts to a date-time is used as it is; otherwise its text is parsed as "yyyy-MM-dd HH:mm:ss".
// A valid result shows day first without seconds, and anything else shows its raw text. The lambda
// holds list by reference, so the QueryObject must outlive the column.
GridColumn changeDateColumn(const QueryObject& list, const QString& field) {
    // SQLite gives the date as text, PostgreSQL as a date-time.
    auto shown = [&list, field](int row) -> QVariant {
        const QVariant value = list.value(row, field);
        if (value.isNull())
            return QString();
        QDateTime when = value.toDateTime();
        if (!when.isValid())
            when = QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy HH:mm")) : value.toString();
    };
    GridColumn column{QStringLiteral("Дата изменения"), {}, shown, Qt::AlignLeft | Qt::AlignVCenter, userLoginColour(), 110};
    return column;
}

ListWindowView::ListWindowView(ListWindow& logic, AppContext& ctx, ListWindowLayout layout, QWidget* parent)
    : QWidget(parent), logic_(logic), ctx_(ctx), layout_(std::move(layout)) {
    setObjectName(layout_.objectName);
    setWindowTitle(logic.caption());

    // Index i of layout_.actions and of actions_ name the same action; the toolbar, the menus and
    // refreshFromLogic all rely on this.
    for (int i = 0; i < layout_.actions.size(); ++i) {
        const ListAction& spec = layout_.actions.at(i);
        auto* action = new QAction(withAccessKey(spec.state->caption, spec.accessKey), this);
        action->setObjectName(spec.objectName);
        if (!spec.shortcut.isEmpty()) {
            action->setShortcut(spec.shortcut);
            // Only while this window has the focus: another window's Ctrl+E is its own.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        // The action belongs to this widget, so its shortcut works only inside this window.
        addAction(action);
        connect(action, &QAction::triggered, this, [this, i] { runAction(i); });
        actions_.append(action);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildToolbar());
    column->addWidget(buildFilters());

    grid_ = new QueryGrid(logic_.list(), layout_.columns, layout_.countColumn);
    grid_->setObjectName(layout_.gridObjectName);
    grid_->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter turns Enter and Delete in the grid into the open and delete actions.
    grid_->view()->installEventFilter(this);
    connect(grid_, &QueryGrid::rowActivated, this, [this] {
        // openAction -1 means the layout has no open action.
        if (layout_.openAction >= 0)
            runAction(layout_.openAction);
    });
    frame_ = new QGroupBox(layout_.gridCaption);
    frame_->setObjectName(QStringLiteral("GroupBox"));
    auto* inFrame = new QVBoxLayout(frame_);
    inFrame->setContentsMargins(4, 4, 4, 4);
    inFrame->addWidget(grid_);
    column->addWidget(frame_, 1);

    // This needs actions_ to be filled already; the context menu below opens popup_, which it
    // creates.
    buildMenus();
    connect(grid_->view(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popup_->exec(grid_->view()->viewport()->mapToGlobal(at)); });
    // Fills the filters, grid and actions before the window is first shown.
    refreshFromLogic();
}

// The two merged menus have no parent, so nothing else deletes them.
ListWindowView::~ListWindowView() {
    // The merged menus may still be on the main window's bar; they go with the window.
    delete actionsMenu_;
    delete editMenu_;
}

// A linear search by object name; it gives the first match, or nullptr when none matches.
QAction* ListWindowView::action(const QString& objectName) const {
    for (QAction* a : actions_)
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

QWidget* ListWindowView::buildToolbar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("ToolBar"));
    setPanelColour(bar);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    QList<int> order = layout_.toolbar;
    // With no explicit order, every action that has a button caption is placed in action order. A
    // separator goes wherever the menu number changes between consecutive buttoned actions, so
    // menus 0, 0, 1 give {0, 1, separator, 2}. Actions without a caption do not count toward that
    // change.
    if (order.isEmpty()) {
        int lastMenu = -1;
        for (int i = 0; i < layout_.actions.size(); ++i) {
            const ListAction& spec = layout_.actions.at(i);
            if (spec.buttonCaption.isEmpty())
                continue;
            if (lastMenu >= 0 && spec.menu != lastMenu)
                order << kSeparator;
            lastMenu = spec.menu;
            order << i;
        }
    }
    for (const int i : order) {
        if (i == kSeparator) {
            auto* separator = new QFrame;
            separator->setObjectName(QStringLiteral("ToolSeparator"));
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            row->addWidget(separator);
            continue;
        }
        const ListAction& spec = layout_.actions.at(i);
        auto* b = new QToolButton;
        // A leading "Action" (six characters) is dropped from the action's name, so "ActionAdd"
        // gives "ToolButtonAdd".
        b->setObjectName(QStringLiteral("ToolButton") + spec.objectName.mid(spec.objectName.startsWith(QLatin1String("Action")) ? 6 : 0));
        b->setText(spec.buttonCaption);
        // The hint of a tool button is its action's caption.
        b->setToolTip(spec.state->caption);
        b->setAutoRaise(true);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // Buttons take no focus, so Tab stays on the ring of filters and grid.
        b->setFocusPolicy(Qt::NoFocus);
        QAction* action = actions_.at(i);
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        // refreshFromLogic copies each action's state onto the button kept here with it.
        buttons_.append({b, action});
        row->addWidget(b);
    }
    row->addStretch(1);
    return bar;
}

QMenu* ListWindowView::popupMenu() const { return popup_; }

QWidget* ListWindowView::buildFilters() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("FilterPanel"));
    setPanelColour(panel);
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(8, 6, 8, 6);
    rows->setSpacing(4);
    QList<QHBoxLayout*> filterRows;
    for (const ListFilter& filter : layout_.filters) {
        // Layout rows are created up to filter.row, so a first filter with row 2 makes rows 0, 1
        // and 2.
        while (filterRows.size() <= filter.row) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            rows->addLayout(row);
            filterRows.append(row);
        }
        auto* cell = new QVBoxLayout;
        cell->setSpacing(1);
        auto* label = new QLabel(filter.label);
        if (filter.boldLabel) {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
        }
        QComboBox* combo = choiceCombo(filter.objectName);
        combo->setMinimumContentsLength(filter.minimumChars);
        // The buddy lets the label's access key focus the combo.
        label->setBuddy(combo);
        cell->addWidget(label);
        cell->addWidget(combo);
        filterRows.at(filter.row)->addLayout(cell);
        // The Choice is held by pointer, so it must outlive the view.
        Choice* choice = filter.choice;
        const std::function<void()> picked = filter.picked;
        // A user pick writes the index into the Choice, then runs picked inside run, which
        // refreshes afterward.
        connect(combo, &QComboBox::activated, this, [this, choice, picked](int index) {
            if (refreshing_)
                return;
            run([choice, picked, index] {
                choice->index = index;
                picked();
            });
        });
        // combos_ keeps the order of layout_.filters; refreshFromLogic pairs them by index.
        combos_.append(combo);
    }
    for (QHBoxLayout* row : filterRows)
        row->addStretch(1);
    return panel;
}

void ListWindowView::buildMenus() {
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu"));
    // Not children of the window, so that they are not drawn inside it while on the main
    // window's bar.
    actionsMenu_ = new QMenu(QStringLiteral("&Действия"));
    actionsMenu_->setObjectName(QStringLiteral("MenuActions"));
    editMenu_ = new QMenu(QStringLiteral("&Правка"));
    editMenu_->setObjectName(QStringLiteral("MenuEdit"));
    auto addInOrder = [this](QMenu* menu, const QList<int>& order) {
        for (const int i : order) {
            if (i == kSeparator)
                menu->addSeparator();
            else if (i >= 0 && i < actions_.size())
                menu->addAction(actions_.at(i));
        }
    };
    // A non-empty popupSubmenu puts a "Действия" submenu first in the popup.
    if (!layout_.popupSubmenu.isEmpty()) {
        QMenu* submenu = popup_->addMenu(QStringLiteral("&Действия"));
        submenu->setObjectName(QStringLiteral("PopupActions"));
        addInOrder(submenu, layout_.popupSubmenu);
    }
    int lastMenu = -1;
    for (int i = 0; i < layout_.actions.size(); ++i) {
        const int menu = layout_.actions.at(i).menu;
        // With no explicit popup order, every action goes in, with a separator wherever the menu
        // number changes. Otherwise only the listed ones are appended after the loop.
        if (layout_.popup.isEmpty()) {
            if (lastMenu >= 0 && menu != lastMenu)
                popup_->addSeparator();
            popup_->addAction(actions_.at(i));
        }
        lastMenu = menu;
        // Actions outside kEditMenu always go to "Действия". Edit actions go in action order only
        // when editMenu lists none.
        if (menu != kEditMenu)
            actionsMenu_->addAction(actions_.at(i));
        else if (layout_.editMenu.isEmpty())
            editMenu_->addAction(actions_.at(i));
    }
    addInOrder(popup_, layout_.popup);
    addInOrder(editMenu_, layout_.editMenu);
}

QList<QPair<int, QMenu*>> ListWindowView::mergedMenus() const {
    QList<QPair<int, QMenu*>> menus;
    // Only non-empty menus are offered, each with its key.
    if (!actionsMenu_->isEmpty())
        menus.append({kActionsMenu, actionsMenu_});
    if (!editMenu_->isEmpty())
        menus.append({kEditMenu, editMenu_});
    return menus;
}

// Every view over the same logic object is refreshed, so a change made through one window shows in
// all of them.
void ListWindowView::refreshViewsOf(const ListWindow& logic) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* view = qobject_cast<ListWindowView*>(widget); view && &view->logic() == &logic)
            view->refreshFromLogic();
}

void ListWindowView::run(const std::function<void()>& handler) {
    // The refresh always follows the handler.
    RunHandler(ctx_, handler);
    refreshFromLogic();
}

void ListWindowView::runAction(int index) {
    // An index of -1, as for an absent open or delete action, is ignored. So is any call made
    // during a refresh.
    if (refreshing_ || index < 0 || index >= layout_.actions.size())
        return;
    const ListAction& spec = layout_.actions.at(index);
    // This checks the logic's state rather than the QAction's, so a shortcut cannot run a disabled
    // or hidden action.
    if (!spec.state->enabled || !spec.state->visible)
        return;
    run(spec.handler);
    // A dialog the action showed took the focus; the list has it again.
    if (grid_->isVisible())
        grid_->view()->setFocus(Qt::OtherFocusReason);
}

void ListWindowView::refreshFromLogic() {
    refreshing_ = true;
    for (int i = 0; i < layout_.filters.size(); ++i)
        show::choice(combos_.at(i), *layout_.filters.at(i).choice);
    grid_->refresh();
    for (int i = 0; i < layout_.actions.size(); ++i) {
        const ListAction& spec = layout_.actions.at(i);
        QAction* action = actions_.at(i);
        action->setText(withAccessKey(spec.state->caption, spec.accessKey));
        // Actions with a checked flag become checkable; the others keep whatever they had.
        if (spec.checked) {
            action->setCheckable(true);
            action->setChecked(*spec.checked);
        }
        action->setEnabled(spec.state->enabled);
        action->setVisible(spec.state->visible);
    }
    for (const auto& [b, action] : buttons_) {
        b->setCheckable(action->isCheckable());
        b->setChecked(action->isChecked());
        b->setEnabled(action->isEnabled());
        b->setVisible(action->isVisible());
    }
    refreshing_ = false;
}

bool ListWindowView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With the keypad modifier removed, keypad Enter counts as plain Enter. Keys with any
        // other modifier pass through.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if (modifiers == Qt::NoModifier) {
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && layout_.openAction >= 0) {
                runAction(layout_.openAction);
                return true;
            }
            if (key->key() == Qt::Key_Delete && layout_.deleteAction >= 0) {
                runAction(layout_.deleteAction);
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool ListWindowView::focusNextPrevChild(bool next) {
    // Tab goes round the filters in their reading order and then the list.
    QList<QWidget*> stops(combos_.cbegin(), combos_.cend());
    stops << grid_->view();
    // The ring is the filters in layout order, then the grid. Qt's own order is used when
    // moveAlongFocusRing returns false.
    return moveAlongFocusRing(window(), stops, next) || QWidget::focusNextPrevChild(next);
}

void ListWindowView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sizing and the initial grid focus happen only on the first show.
    if (sized_)
        return;
    sized_ = true;
    // A frame that opens maximized (another window is) keeps its place; a normal one gets the
    // window's own size.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && !frame->isMaximized()) {
        QSize size = layout_.size;
        if (QMdiArea* area = frame->mdiArea())
            size = size.boundedTo(area->viewport()->size());
        frame->resize(size);
    }
    grid_->view()->setFocus(Qt::OtherFocusReason);
}

}  // namespace tt
