#pragma once
// The schedule board over tt::TformSchedule (child window 8): the toolbar, the filter panel,
// the week grid of the chosen group, the lesson actions in a popup menu and in the menus merged
// into the main window. On the keyboard: arrows move between cells, Enter opens the focused
// cell's lesson (as a double click does), Delete deletes it, Tab and Shift+Tab go round the
// filters and the grid.

#include "LogicView.h"
#include "MergeableWindow.h"
#include "WeekPrint.h"

#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTableWidget;
class QToolButton;

namespace tt {

class AppContext;
class TformSchedule;
struct ActionState;

class ScheduleBoardWindow : public QWidget, public MergeableWindow, public LogicView {
    Q_OBJECT
public:
    ScheduleBoardWindow(TformSchedule& logic, AppContext& ctx, QWidget* parent = nullptr);
    ~ScheduleBoardWindow() override;

    TformSchedule& logic() { return logic_; }
    QTableWidget* grid() const { return grid_; }

    void refreshFromLogic() override;
    QList<QPair<int, QMenu*>> mergedMenus() const override;

    // The chosen group's week as "Печать" puts it on paper.
    PrintedWeek printedWeek() const;

    // Runs a handler of the board and shows its outcome.
    void run(const std::function<void()>& handler);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct BoundAction {
        QAction* action;
        const ActionState* state;
        QChar accessKey;
    };

    QAction* makeAction(const ActionState& state, const QString& objectName, void (TformSchedule::*handler)(),
                        QChar accessKey, const QKeySequence& shortcut = {});
    // Runs a handler that works on the focused cell; the grid has the focus again after it
    // (a dialog it showed took the focus away).
    void runOnGrid(const std::function<void()>& handler);
    // The double click's handler on a cell (adds on an empty cell, edits a full one).
    void openCell(int row, int column);
    QToolButton* toolButton(const QString& caption, const QString& objectName, QAction* action);
    QWidget* buildToolbar();
    QWidget* buildFilters();
    void buildGrid();
    void buildMenus();
    void showGrid();
    void showContextMenu(const QPoint& at);

    TformSchedule& logic_;
    AppContext& ctx_;
    bool started_ = false;
    bool refreshing_ = false;

    QList<BoundAction> actions_;
    QAction* add_ = nullptr;
    QAction* edit_ = nullptr;
    QAction* delete_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* changeAuditory_ = nullptr;
    QAction* findSlot_ = nullptr;
    QAction* copy_ = nullptr;
    QAction* copyEven_ = nullptr;
    QAction* paste_ = nullptr;
    QAction* checkAuditories_ = nullptr;
    QAction* history_ = nullptr;
    QAction* groupHistory_ = nullptr;
    QAction* exportByEmployees_ = nullptr;
    QAction* exportByGroups1_ = nullptr;
    QAction* exportByGroups2_ = nullptr;
    QAction* exportLoads_ = nullptr;
    QAction* print_ = nullptr;
    QAction* printPdf_ = nullptr;

    QToolButton* copyButton_ = nullptr;
    QToolButton* copyEvenButton_ = nullptr;
    QToolButton* reportButton_ = nullptr;
    QList<QPair<QToolButton*, QAction*>> buttons_;

    QComboBox* department_ = nullptr;
    QComboBox* academicYear_ = nullptr;
    QComboBox* semestr_ = nullptr;
    QComboBox* educationForm_ = nullptr;
    QComboBox* course_ = nullptr;
    QComboBox* group_ = nullptr;
    QLabel* speciality_ = nullptr;
    QTableWidget* grid_ = nullptr;

    QMenu* popup_ = nullptr;
    QMenu* actionsMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QMenu* referenceMenu_ = nullptr;
    QMenu* reportsMenu_ = nullptr;
};

// Makes child window 8 of the main window a schedule board. The board reports handler failures
// through ctx, which must outlive it.
void registerScheduleBoardWindow();

}  // namespace tt
