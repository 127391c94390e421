#pragma once
// The lesson editor: adds a lesson to the focused cell of the board (add), adds one prefilled
// from the copied lesson (paste), or changes one of the cell's lessons (edit), with every check
// before it writes.

#include "LessonBoard.h"
#include "pickers/PickerContext.h"
#include "shell/LookupList.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace tt {

class AppContext;
struct LessonData;

class TformSCHEDULESetSchedule : public ModalDialog, public LessonEditorContext {
public:
    static constexpr int kEdit = 0;
    static constexpr int kAdd = 1;
    static constexpr int kPaste = 2;
    static constexpr int kMaxJointGroups = 30;
    // A save asks about a busy teacher or auditory at most this many times in a row.
    static constexpr int kMaxSaveAttempts = 5;

    explicit TformSCHEDULESetSchedule(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSCHEDULESetSchedule"); }

    QString Caption;
    int WeekDay = 0;
    int PairN = 0;

    // Day and pair of a new lesson (hidden in edit mode).
    Choice cbWeekDay;
    Choice cbPairNumber;
    bool slotChoiceVisible = true;
    // Opened from the board's "Подобрать время...": the places where the lesson fits are shown
    // as soon as the editor is.
    bool findSlotOnShow = false;

    Choice cbEveryWeek;
    QStringList strEveryWeekIDs;
    Choice cbSubGroup;
    QStringList strScheduleIDs;  // edit mode: the lesson of each subgroup row
    Choice cbSubject;
    QStringList strSubjectIDs;
    QStringList strSubjectShortNames;
    QStringList strKafedraIDs;
    QStringList strKafedraNames;
    Choice cbStudyType;
    QStringList strStudyTypeIDs;

    // Stream groups: names, their ids, the selected row.
    QStringList lbJointGroups;
    QStringList strJointGroupIDs;
    int lbJointGroupsIndex = -1;

    // First and last teaching week and the time slot (keys; unset when none is chosen), the date.
    LookupList DBLookupComboBox1;
    LookupList DBLookupComboBox2;
    LookupList DBLookupComboBox3;
    QDate cxDateEdit1;

    QString LabelSubjectShortName;
    QString Label5;  // department of the subject
    QString LabelAuditoryType = QStringLiteral("Тип: ");
    QString EditEmployeeFIO;
    QString Edit2;  // second teacher
    QString EditAuditoryName;
    // Edit mode: where the lesson moves at the save ("Подобрать время"); empty while it stays.
    QString LabelMovedTo;

    void FormCreate();
    void FormShow();
    void LoadSubjects();
    void LoadStudyTypes();
    void FillEveryWeekList();
    void cbEveryWeekClick();
    void FillSubGroupList();
    void cbSubGroupClick();
    void FillFromCopiedLesson();
    void ShowAuditoryType();
    void cbWeekDayClick();
    void cbPairNumberClick();
    void cbSubjectClick();
    void cmdSelectEmployeeClick();
    void cxButton2Click();
    void cmdClearEmployeeClick();
    void cxButton3Click();
    void cmdSelectAuditoryClick();
    void cmdClearAuditoryClick();
    void RzBitBtn1Click();
    // "Подобрать время...": the places where the lesson fits; the one applied becomes its slot
    // and auditory (saved only by OK).
    void cmdFindSlotClick();

    // Stream groups.
    void FillJointGroups();
    void cmdSelectGroupsClick();
    void cmdDeleteGroupsClick();
    bool HasDuplicateGroups() const;

    void cmdOKClick();
    void cmdCancelClick() { closeWith(mrCancel); }

    // What the pickers read of the open editor.
    int lessonWeekDay() const override { return WeekDay; }
    int lessonPair() const override { return PairN; }
    QString chosenParityCode() const override;
    QString chosenKafedraID() const override;
    std::optional<int> firstWeekKey() const override;
    std::optional<int> lastWeekKey() const override;

    LessonBoard& board() const;

    // Whether the clerk changed anything since the dialog was shown (or, in edit mode, since the
    // chosen lesson was loaded): closing then asks before the changes are discarded.
    bool hasUnsavedChanges() const { return choicesFingerprint() != shownChoices_; }

    // The week range a save would write is backwards (first week after the last one).
    bool weekRangeIsBackwards() const;

private:
    QString choicesFingerprint() const;
    // Edit mode: the rows of the board's group's lessons in the slot (one row per stream group),
    // read once for the parity, subgroup and field lists together.
    void readCellLessons();
    void showLessonsOfParity();
    void showChosenLesson();
    void rememberShownChoices() { shownChoices_ = choicesFingerprint(); }
    // The week lists (and, with withTime, the time) from a lesson row of SCHScheduleList.
    void setWeeksFrom(const QueryObject& row, bool withTime);
    void loadLessonFields(const QueryObject& row, bool editMode);
    void chooseSubject(const QString& subjectId);
    void chooseStudyType(const QString& studyTypeId);
    void setBoardGroupAsFirst();
    void replaceJointGroups(const QString& sql, const QVariantList& values);
    // Save paths.
    void SaveLesson(int parity);
    LessonData lessonData(int parity, int subGroup) const;
    bool confirmObjects(const QString& name, const LessonData& lesson, bool addMode);
    QString disciplineInAuditory(const LessonData& lesson);
    void moveTo(int day, int pair);
    // The save's refusal as it reads, with the offer to look for another time; true when taken.
    bool refusedWithOffer(const QString& text);

    AppContext& ctx_;
    QueryObject cellLessons_;
    QString shownChoices_;
    // Edit mode: the slot the lesson moves to (0 while it stays).
    int movedDay_ = 0;
    int movedPair_ = 0;
};

}  // namespace tt
