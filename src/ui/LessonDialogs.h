#pragma once
// The board's smaller lesson dialogs: deleting a lesson of the focused cell, moving it to
// another auditory, and the list of lessons without an auditory. Also the registration of all
// the board's modal dialogs with the user interaction.

#include "LogicDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace tt {

class QueryGrid;
class TformSCHEDULEChangeAuditory;
class TformSCHEDULECheckAuditoryEngagement;
class TformSCHEDULEDeleteSchedule;

class DeleteLessonDialog : public LogicDialog {
    Q_OBJECT
public:
    DeleteLessonDialog(TformSCHEDULEDeleteSchedule& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformSCHEDULEDeleteSchedule& logic_;
    QComboBox* everyWeek_ = nullptr;
    QComboBox* subGroup_ = nullptr;
    QLineEdit* groups_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLineEdit* studyType_ = nullptr;
    QLineEdit* kafedra_ = nullptr;
    QLineEdit* teacher_ = nullptr;
    QLineEdit* auditory_ = nullptr;
};

class ChangeAuditoryDialog : public LogicDialog {
    Q_OBJECT
public:
    ChangeAuditoryDialog(TformSCHEDULEChangeAuditory& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    QueryGrid* freeAuditories() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformSCHEDULEChangeAuditory& logic_;
    QComboBox* everyWeek_ = nullptr;
    QComboBox* subGroup_ = nullptr;
    QLineEdit* oldAuditory_ = nullptr;
    QLineEdit* groups_ = nullptr;
    QLineEdit* subject_ = nullptr;
    QLineEdit* teacher_ = nullptr;
    QLineEdit* studyType_ = nullptr;
    QLineEdit* subGroupBox_ = nullptr;
    QLineEdit* kafedra_ = nullptr;
    QueryGrid* grid_ = nullptr;
    QLabel* unsetNote_ = nullptr;
    QCheckBox* unset_ = nullptr;
};

class LessonsWithoutAuditoryDialog : public LogicDialog {
    Q_OBJECT
public:
    LessonsWithoutAuditoryDialog(TformSCHEDULECheckAuditoryEngagement& logic, AppContext& ctx, QWidget* parent = nullptr);
    ~LessonsWithoutAuditoryDialog() override;
    void refreshFromLogic() override;
    QueryGrid* list() const { return grid_; }

protected:
    void startLogic() override;
    void cancelLogic() override;

private:
    TformSCHEDULECheckAuditoryEngagement& logic_;
    QueryGrid* grid_ = nullptr;
};

// Registers the board's modal dialogs (the lesson dialogs, the pickers, the list of lessons
// without an auditory) with the user interaction. They report handler failures through ctx,
// which must outlive them.
void registerLessonDialogs(AppContext& ctx);

}  // namespace tt
