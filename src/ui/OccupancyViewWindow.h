#pragma once
// The occupancy view (child window 9): year, semester, faculty and form of study on the left, the
// group, teacher and auditory on the right, and the week grid of their lessons below.

#include "LogicView.h"
#include "MergeableWindow.h"
#include "WeekPrint.h"

#include <QWidget>
#include <functional>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;

namespace tt {

class AppContext;
class TformSCHEDULEView;

class OccupancyViewWindow : public QWidget, public MergeableWindow, public LogicView {
    Q_OBJECT
public:
    OccupancyViewWindow(TformSCHEDULEView& logic, AppContext& ctx, QWidget* parent = nullptr);
    ~OccupancyViewWindow() override;

    QTableWidget* grid() const { return grid_; }
    QAction* action(const QString& objectName) const;

    // The shown week as "Печать" puts it on paper: whose it is and its lessons.
    PrintedWeek printedWeek() const;

    void refreshFromLogic() override;
    QList<QPair<int, QMenu*>> mergedMenus() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void run(const std::function<void()>& handler);
    QComboBox* filter(const QString& objectName, int minimumChars);

    TformSCHEDULEView& logic_;
    AppContext& ctx_;
    bool refreshing_ = false;
    bool sized_ = false;
    QComboBox* department_ = nullptr;
    QComboBox* year_ = nullptr;
    QComboBox* semester_ = nullptr;
    QComboBox* educationForm_ = nullptr;
    QComboBox* group_ = nullptr;
    QLineEdit* employee_ = nullptr;
    QLineEdit* auditory_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QAction* selectGroup_ = nullptr;
    QAction* selectEmployee_ = nullptr;
    QAction* selectAuditory_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* print_ = nullptr;
    QAction* printPdf_ = nullptr;
    QMenu* actionsMenu_ = nullptr;
    QMenu* editMenu_ = nullptr;
};

// Registers window 9 with the main window.
void registerOccupancyViewWindow();

}  // namespace tt
