#pragma once
// The study plan list (child window 7) and the plan viewer of one group, which the board and the
// lesson editor open.

#include "LogicDialog.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace tt {

class QueryGrid;
class TForm5;

class PlanViewerDialog : public LogicDialog {
    Q_OBJECT
public:
    PlanViewerDialog(TForm5& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    QueryGrid* plan() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TForm5& logic_;
    QList<QComboBox*> lists_;
    QLabel* speciality_ = nullptr;
    QPushButton* select_ = nullptr;
    QueryGrid* grid_ = nullptr;
};

// Registers window 7 with the main window and the plan viewer with the user interaction;
// handler failures are reported through ctx, which must outlive them.
void registerStudyPlanWindows(AppContext& ctx);

}  // namespace tt
