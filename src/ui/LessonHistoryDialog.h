#pragma once
// "История" over tt::TformLessonHistory: the list of changes (when, who, what, slot, before,
// after), "Вернуть" and "Закрыть".

#include "LogicDialog.h"

class QPushButton;
class QTableWidget;

namespace tt {

class TformLessonHistory;

class LessonHistoryDialog : public LogicDialog {
    Q_OBJECT
public:
    LessonHistoryDialog(TformLessonHistory& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    QTableWidget* list() const { return list_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformLessonHistory& logic_;
    QTableWidget* list_ = nullptr;
    QPushButton* revert_ = nullptr;
};

void registerLessonHistoryDialog(AppContext& ctx);

}  // namespace tt
