#pragma once
// The window of "Подобрать время": the places of the week for the lesson of the open editor,
// sortable by a header click, and the free auditories of the chosen place.

#include "LogicDialog.h"

class QLabel;
class QListWidget;
class QTableWidget;

namespace tt {

class TformSlotChoice;

class SlotChoiceDialog : public LogicDialog {
    Q_OBJECT
public:
    SlotChoiceDialog(TformSlotChoice& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    // The logic's row of a table row: the table sorts its rows, the logic keeps its own order.
    int logicRow(int tableRow) const;
    TformSlotChoice& logic_;
    QLabel* rule_ = nullptr;
    QLabel* summary_ = nullptr;
    QTableWidget* table_ = nullptr;
    QListWidget* auditories_ = nullptr;
    bool filled_ = false;
};

void registerSlotChoiceDialog(AppContext& ctx);

}  // namespace tt
