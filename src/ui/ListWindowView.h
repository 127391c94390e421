#pragma once
// The window of a reference list (tt::ListWindow): a tool bar, the filter drop-downs, the list
// in a framed grid with its row count, and the window's actions in a popup menu and in the
// "Действия" and "Правка" menus merged into the main window. The actions' shortcuts work while
// the window has the focus; Enter and a double click on a row run the window's open action,
// Delete its delete action; Tab goes round the filters and the grid.

#include "LogicView.h"
#include "MergeableWindow.h"
#include "QueryGrid.h"

#include <QKeySequence>
#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QGroupBox;
class QMenu;
class QToolButton;

namespace tt {

class AppContext;
class ListWindow;
struct ActionState;
struct Choice;

struct ListFilter {
    QString label;
    QString objectName;
    Choice* choice = nullptr;
    std::function<void()> picked;  // the logic's handler, after the pick is in the choice
    int row = 0;                   // filters are laid out in rows, left to right
    bool boldLabel = false;
    int minimumChars = 12;
};

// A separator line in the orders of a window's tool bar and menus.
inline constexpr int kSeparator = -1;

// The menus an action goes into.
inline constexpr int kActionsMenu = 10;  // "Действия"
inline constexpr int kEditMenu = 11;     // "Правка"

struct ListAction {
    ActionState* state = nullptr;
    QString objectName;
    std::function<void()> handler;
    QKeySequence shortcut;
    QChar accessKey;
    int menu = kActionsMenu;
    QString buttonCaption;  // its tool button; none when empty
    const bool* checked = nullptr;  // a state the action shows (its tool button pressed), if any
};

struct ListWindowLayout {
    QString objectName;
    QList<ListFilter> filters;
    QString gridCaption;
    QString gridObjectName;
    QList<GridColumn> columns;
    int countColumn = 0;
    QList<ListAction> actions;
    int openAction = -1;    // the action of Enter and of a double click on a row (-1: none)
    int deleteAction = -1;  // the action of the Delete key (-1: none)
    // Where a window orders its actions otherwise (indexes into actions, kSeparator a line):
    // the tool bar's buttons; the "Правка" menu; the popup menu, with the actions of
    // popupSubmenu gathered in a submenu "Действия" at its top. Empty: the actions in their order,
    // a line between those of different menus.
    QList<int> toolbar;
    QList<int> editMenu;
    QList<int> popup;
    QList<int> popupSubmenu;
    QSize size{900, 560};   // the window's first size in the main window
};

// Who changed a row and when: the columns on the light green of the original windows.
QColor userLoginColour();
// The "Дата изменения" column of a list: the date as the clerk reads it everywhere
// ("14.12.2026 01:05"), on the user-login colour.
GridColumn changeDateColumn(const QueryObject& list, const QString& field);

class ListWindowView : public QWidget, public MergeableWindow, public LogicView {
    Q_OBJECT
public:
    ListWindowView(ListWindow& logic, AppContext& ctx, ListWindowLayout layout, QWidget* parent = nullptr);
    ~ListWindowView() override;

    QueryGrid* grid() const { return grid_; }
    QAction* action(const QString& objectName) const;
    const ListWindow& logic() const { return logic_; }

    // Shows the state of a list again in every open window of it: a dialog that moves the
    // list's row (a search) shows the row at once, while the dialog is still open.
    static void refreshViewsOf(const ListWindow& logic);

    void refreshFromLogic() override;
    QList<QPair<int, QMenu*>> mergedMenus() const override;
    // The popup menu of the list.
    QMenu* popupMenu() const;

    // Runs a handler of the logic and shows its outcome.
    void run(const std::function<void()>& handler);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QWidget* buildToolbar();
    QWidget* buildFilters();
    void buildMenus();
    void runAction(int index);

    ListWindow& logic_;
    AppContext& ctx_;
    ListWindowLayout layout_;
    bool refreshing_ = false;
    bool sized_ = false;

    QList<QAction*> actions_;
    QList<QPair<QToolButton*, QAction*>> buttons_;
    QList<QComboBox*> combos_;
    QGroupBox* frame_ = nullptr;
    QueryGrid* grid_ = nullptr;
    QMenu* popup_ = nullptr;
    QMenu* actionsMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
};

}  // namespace tt
