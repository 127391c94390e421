/*
 * Declares the dialog of the schedule rollover, a LogicDialog over TformScheduleRollover with
 * seven choice boxes, two option boxes, a counts label, a table, and the apply and report buttons
 * whose state the logic sets.
 */
#pragma once
// The window "Перенос расписания" over TformScheduleRollover.

#include "LogicDialog.h"

class QCheckBox;
class QLabel;
class QTableWidget;

namespace tt {

class TformScheduleRollover;

class RolloverDialog : public LogicDialog {
    Q_OBJECT
public:
    RolloverDialog(TformScheduleRollover& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    // A reference: the logic must outlive the dialog.
    TformScheduleRollover& logic_;
    QComboBox* department_ = nullptr;
    QComboBox* course_ = nullptr;
    QComboBox* group_ = nullptr;
    QComboBox* fromYear_ = nullptr;
    QComboBox* fromSemestr_ = nullptr;
    QComboBox* toYear_ = nullptr;
    QComboBox* toSemestr_ = nullptr;
    QCheckBox* copyOutsidePlan_ = nullptr;
    QCheckBox* skipBusyAuditory_ = nullptr;
    QLabel* counts_ = nullptr;
    QTableWidget* grid_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* report_ = nullptr;
};

// Registers the window with the user interaction, and adds its entry to the "Документы" menu.
void registerRolloverDialog(AppContext& ctx);
// Each menu click hands its work to run, so the caller decides what surrounds the handler.
void addRolloverEntry(QMenu* documents, AppContext& ctx, const std::function<void(const std::function<void()>&)>& run);

}  // namespace tt
