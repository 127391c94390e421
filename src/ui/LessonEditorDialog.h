#pragma once
// The lesson editor over tt::TformSCHEDULESetSchedule: the slot (when adding), the stream
// groups, the weeks, the time, the subject, the teachers and the auditory of one lesson.

#include "LogicDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace tt {

class OptionalDateEdit;
class TformSCHEDULESetSchedule;
struct LookupList;

class LessonEditorDialog : public LogicDialog {
    Q_OBJECT
public:
    LessonEditorDialog(TformSCHEDULESetSchedule& logic, AppContext& ctx, QWidget* parent = nullptr);

    TformSCHEDULESetSchedule& logic() { return logic_; }
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    QWidget* buildLeftColumn();
    QWidget* buildRightColumn();
    // A drop-down over a data set: an empty first line for "none", then the rows.
    static void showLookup(QComboBox* combo, const LookupList& list);
    static void pushLookup(QComboBox* combo, LookupList& list);
    void onPick(QComboBox* combo, void (TformSCHEDULESetSchedule::*handler)());

    TformSCHEDULESetSchedule& logic_;

    QWidget* slotRow_ = nullptr;
    QComboBox* weekDay_ = nullptr;
    QComboBox* pairNumber_ = nullptr;
    QListWidget* groups_ = nullptr;
    QComboBox* everyWeek_ = nullptr;
    QComboBox* subGroup_ = nullptr;
    QComboBox* begWeek_ = nullptr;
    QComboBox* endWeek_ = nullptr;
    OptionalDateEdit* date_ = nullptr;
    QComboBox* time_ = nullptr;
    QComboBox* subject_ = nullptr;
    QComboBox* studyType_ = nullptr;
    QLabel* subjectShortName_ = nullptr;
    QLabel* kafedra_ = nullptr;
    QLineEdit* teacher_ = nullptr;
    QLineEdit* teacher2_ = nullptr;
    QLineEdit* auditory_ = nullptr;
    QLabel* auditoryType_ = nullptr;
    QLabel* movedTo_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace tt
