/*
 * Builds three of the board's lesson dialogs over their logic objects and registers every modal
 * dialog of the board. Each dialog keeps one pattern: widgets carry the logic's field names, clerk
 * actions run logic handlers through callLogic, pushToLogic copies combo and check box state into
 * the logic, and refreshFromLogic copies the logic's texts, choices and grids back. Cancel buttons
 * go through reject, and cancelLogic hands the cancel to the logic. The list of lessons without an
 * auditory also refreshes when its logic calls onLiveRefresh, which the dialog's destructor clears
 * again.
 */
#include "LessonDialogs.h"

#include "SlotChoiceDialog.h"

#include "LessonEditorDialog.h"
#include "LessonHistoryDialog.h"
#include "PickerDialogs.h"
#include "QtUserInteraction.h"
#include "WindowRegistration.h"
#include "QueryGrid.h"
#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "pickers/frmSelectGroup.h"
#include "views/frmSCHEDULECheckAuditoryEngagement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace tt {

namespace {

// "Неделя" and "Подгруппа" of a lesson in the focused cell.
QHBoxLayout* lessonChoiceRow(QComboBox* everyWeek, QComboBox* subGroup) {
    // Both combos get the same stretch factor, so they share the spare width equally, with 12 px
    // between the two pairs.
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Неделя")));
    row->addWidget(everyWeek, 1);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("Подгруппа")));
    row->addWidget(subGroup, 1);
    return row;
}

// The leading stretch pushes the buttons to the right edge. cancel may be null: the list of
// lessons without an auditory passes only its close button.
QHBoxLayout* buttonRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    if (cancel)
        row->addWidget(cancel);
    return row;
}

// A read-only box at least 320 px wide, so the lesson data boxes of a form line up at one width.
QLineEdit* wideBox(const QString& name) {
    QLineEdit* box = readOnlyBox(name);
    box->setMinimumWidth(320);
    return box;
}

}  // namespace

// ---------------------------------------------------------------------------
// Delete
// ---------------------------------------------------------------------------

DeleteLessonDialog::DeleteLessonDialog(TformSCHEDULEDeleteSchedule& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSCHEDULEDeleteSchedule::caption());
    everyWeek_ = choiceCombo(QStringLiteral("cbEveryWeek"));
    subGroup_ = choiceCombo(QStringLiteral("cbSubGroup"));
    // activated fires only on the clerk's pick, not when refreshFromLogic sets the index, so
    // showing the logic's choice does not call the logic back.
    connect(everyWeek_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbEveryWeekClick(); }); });
    connect(subGroup_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbSubGroupClick(); }); });

    auto* box = new QGroupBox(QStringLiteral("Данные текущего занятия"));
    auto* form = new QFormLayout(box);
    groups_ = wideBox(QStringLiteral("EditGroups"));
    subject_ = wideBox(QStringLiteral("EditSubjectName"));
    studyType_ = wideBox(QStringLiteral("EditStudyTypeName"));
    kafedra_ = wideBox(QStringLiteral("EditKafedraName"));
    teacher_ = wideBox(QStringLiteral("EditFIO"));
    auditory_ = wideBox(QStringLiteral("EditAuditoryName"));
    form->addRow(QStringLiteral("Группа (ы)"), groups_);
    form->addRow(QStringLiteral("Дисциплина"), subject_);
    form->addRow(QStringLiteral("Вид занятия"), studyType_);
    form->addRow(QStringLiteral("Кафедра"), kafedra_);
    form->addRow(QStringLiteral("ФИО преподавателя"), teacher_);
    form->addRow(QStringLiteral("Аудитория"), auditory_);

    // The dialog's OK button is the delete button; it is the default, so Enter deletes.
    auto* ok = button(QStringLiteral("&Удалить"), QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &DeleteLessonDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lessonChoiceRow(everyWeek_, subGroup_));
    layout->addWidget(box);
    layout->addLayout(buttonRow(ok, cancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void DeleteLessonDialog::startLogic() { logic_.FormShow(); }
void DeleteLessonDialog::cancelLogic() { logic_.cmdCancelClick(); }

void DeleteLessonDialog::pushToLogic() {
    // Only the two combos are pushed: every other field of this dialog is read-only.
    logic_.cell.cbEveryWeek.index = everyWeek_->currentIndex();
    logic_.cell.cbSubGroup.index = subGroup_->currentIndex();
}

// Fills the two combos and the six read-only boxes from the logic's cell and text fields.
void DeleteLessonDialog::refreshFromLogic() {
    show::choice(everyWeek_, logic_.cell.cbEveryWeek);
    show::choice(subGroup_, logic_.cell.cbSubGroup);
    show::text(groups_, logic_.EditGroups);
    show::text(subject_, logic_.EditSubjectName);
    show::text(studyType_, logic_.EditStudyTypeName);
    show::text(kafedra_, logic_.EditKafedraName);
    show::text(teacher_, logic_.EditFIO);
    show::text(auditory_, logic_.EditAuditoryName);
}

// ---------------------------------------------------------------------------
// Change auditory
// ---------------------------------------------------------------------------

ChangeAuditoryDialog::ChangeAuditoryDialog(TformSCHEDULEChangeAuditory& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSCHEDULEChangeAuditory::caption());
    everyWeek_ = choiceCombo(QStringLiteral("cbEveryWeek"));
    subGroup_ = choiceCombo(QStringLiteral("cbSubGroup"));
    connect(everyWeek_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbEveryWeekClick(); }); });
    connect(subGroup_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbSubGroupClick(); }); });

    auto* lesson = new QGroupBox(QStringLiteral("Данные текущего занятия"));
    auto* form = new QFormLayout(lesson);
    // The auditory being replaced is shown bold and keeps readOnlyBox's own width, unlike the wide
    // boxes below it.
    oldAuditory_ = readOnlyBox(QStringLiteral("EditOldAuditoryName"));
    QFont bold = oldAuditory_->font();
    bold.setBold(true);
    oldAuditory_->setFont(bold);
    groups_ = wideBox(QStringLiteral("EditGroups"));
    subject_ = wideBox(QStringLiteral("EditSubjectName"));
    teacher_ = wideBox(QStringLiteral("EditFIO"));
    studyType_ = wideBox(QStringLiteral("EditStudyTypeName"));
    subGroupBox_ = wideBox(QStringLiteral("EditSubGroup"));
    kafedra_ = wideBox(QStringLiteral("EditKafedraName"));
    form->addRow(QStringLiteral("Аудитория"), oldAuditory_);
    form->addRow(QStringLiteral("Группа (ы)"), groups_);
    form->addRow(QStringLiteral("Дисциплина"), subject_);
    form->addRow(QStringLiteral("ФИО преподавателя"), teacher_);
    form->addRow(QStringLiteral("Вид занятия"), studyType_);
    form->addRow(QStringLiteral("Подгруппа"), subGroupBox_);
    form->addRow(QStringLiteral("Кафедра"), kafedra_);

    auto* free = new QGroupBox(QStringLiteral("СВОБОДНЫЕ аудитории"));
    auto* freeLayout = new QVBoxLayout(free);
    // The free auditories come from logic_.ADOQFreeAuditory: the number at 90 px, then the type.
    grid_ = new QueryGrid(logic_.ADOQFreeAuditory,
                          {GridColumn{QStringLiteral("Аудитория"), QStringLiteral("number"), {}, Qt::AlignLeft | Qt::AlignVCenter, {}, 90},
                           GridColumn{QStringLiteral("Тип аудитории"), QStringLiteral("note"), {}, Qt::AlignLeft | Qt::AlignVCenter, {}, 0}},
                          0);
    grid_->setObjectName(QStringLiteral("DBGridAuditory"));
    grid_->setMinimumSize(280, 260);
    // Activating a row, by double-click or Enter, runs the logic's double-click handler, which
    // takes that auditory.
    connect(grid_, &QueryGrid::rowActivated, this, [this] { callLogic([this] { logic_.DBGridAuditoryTVDblClick(); }); });
    // The note takes the grid's place when the auditory is to be unset; it has the grid's minimum
    // size (280×260), so the box keeps its size when refreshFromLogic swaps one for the other.
    unsetNote_ = new QLabel(QStringLiteral("Аудитория будет снята с занятия."));
    unsetNote_->setAlignment(Qt::AlignCenter);
    unsetNote_->setMinimumSize(280, 260);
    freeLayout->addWidget(grid_);
    freeLayout->addWidget(unsetNote_);

    unset_ = new QCheckBox(QStringLiteral("&Снять аудиторию"));
    unset_->setObjectName(QStringLiteral("chkUnsetAuditory"));
    // clicked fires only on the clerk's click, never on setChecked, so refreshFromLogic's update
    // of the box does not run the handler.
    connect(unset_, &QCheckBox::clicked, this, [this] { callLogic([this] { logic_.chkUnsetAuditoryClick(); }); });

    auto* ok = button(QStringLiteral("OK"), QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &ChangeAuditoryDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(lesson, 0, Qt::AlignTop);
    middle->addWidget(free, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(unset_);
    // The button row takes the stretch, so the check box stays at the left and the buttons at the
    // right.
    bottom->addLayout(buttonRow(ok, cancel), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lessonChoiceRow(everyWeek_, subGroup_));
    layout->addLayout(middle, 1);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void ChangeAuditoryDialog::startLogic() { logic_.FormShow(); }
void ChangeAuditoryDialog::cancelLogic() { logic_.cmdCancelClick(); }

void ChangeAuditoryDialog::pushToLogic() {
    logic_.cell.cbEveryWeek.index = everyWeek_->currentIndex();
    logic_.cell.cbSubGroup.index = subGroup_->currentIndex();
    // Besides the two combos, the check box's state goes to the logic.
    logic_.chkUnsetAuditory = unset_->isChecked();
}

void ChangeAuditoryDialog::refreshFromLogic() {
    show::choice(everyWeek_, logic_.cell.cbEveryWeek);
    show::choice(subGroup_, logic_.cell.cbSubGroup);
    show::text(oldAuditory_, logic_.EditOldAuditoryName);
    show::text(groups_, logic_.EditGroups);
    show::text(subject_, logic_.EditSubjectName);
    show::text(teacher_, logic_.EditFIO);
    show::text(studyType_, logic_.EditStudyTypeName);
    show::text(subGroupBox_, logic_.EditSubGroup);
    show::text(kafedra_, logic_.EditKafedraName);
    {
        // No signal of the check box fires while the logic's value is shown.
        const QSignalBlocker blocker(unset_);
        unset_->setChecked(logic_.chkUnsetAuditory);
    }
    // The grid is read again before it is shown or hidden; exactly one of the grid and the note is
    // visible, as logic_.gridVisible() decides.
    grid_->refresh();
    grid_->setVisible(logic_.gridVisible());
    unsetNote_->setVisible(!logic_.gridVisible());
}

// ---------------------------------------------------------------------------
// Lessons without an auditory
// ---------------------------------------------------------------------------

LessonsWithoutAuditoryDialog::LessonsWithoutAuditoryDialog(TformSCHEDULECheckAuditoryEngagement& logic, AppContext& ctx,
                                                           QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSCHEDULECheckAuditoryEngagement::caption());
    // A maximise button for a wide list of ten columns.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    const Qt::Alignment centre = Qt::AlignCenter;
    // The columns without a field get their text from the logic for each row; the lambdas hold
    // this pointer, so the logic must outlive the grid.
    auto* list = &logic_;
    grid_ = new QueryGrid(
        logic_.ADOQSchedList,
        {GridColumn{QStringLiteral("Группа"), QStringLiteral("GroupName"), {}, left, {}, 80},
         GridColumn{QStringLiteral("Неделя"), {}, [list](int row) { return QVariant(list->strEveryWeek(row)); }, centre, {}, 74},
         GridColumn{QStringLiteral("П/г"), {}, [list](int row) { return QVariant(list->strSubGroup(row)); }, centre, {}, 36},
         GridColumn{QStringLiteral("День нед."), {}, [list](int row) { return QVariant(list->strWeekDay(row)); }, centre, {}, 66},
         GridColumn{QStringLiteral("Пара"), QStringLiteral("PairNumber"), {}, centre, {}, 44},
         GridColumn{QStringLiteral("Дисциплина"), QStringLiteral("SubjectName"), {}, left, {}, 220},
         GridColumn{QStringLiteral("Вид занят."), QStringLiteral("StudyTypeName"), {}, left, {}, 80},
         GridColumn{QStringLiteral("Кафедра"), QStringLiteral("KafedraName"), {}, left, {}, 90},
         GridColumn{QStringLiteral("ФИО преподавателя"), QStringLiteral("FIO"), {}, left, {}, 150},
         GridColumn{QStringLiteral("Поточные группы"), QStringLiteral("Groups"), {}, left, {}, 0}},
        0);
    grid_->setObjectName(QStringLiteral("DBGridSchedList"));
    // Week, subgroup and day show names of codes; they sort in the codes' order.
    grid_->setSortField(1, QStringLiteral("EveryWeek"));
    grid_->setSortField(2, QStringLiteral("SubGroup"));
    grid_->setSortField(3, QStringLiteral("WeekDayID"));

    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdCancel"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &LessonsWithoutAuditoryDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttonRow(close, nullptr));
    // This dialog has no fixed size constraint: it opens at 1080×560 and can be resized and
    // maximised.
    resize(1080, 560);
    // The logic can ask for the grid to be read again while the dialog is open.
    logic_.onLiveRefresh = [this] { refreshFromLogic(); };
}

// Cleared here, so the logic never calls refreshFromLogic on a destroyed dialog.
LessonsWithoutAuditoryDialog::~LessonsWithoutAuditoryDialog() { logic_.onLiveRefresh = nullptr; }

void LessonsWithoutAuditoryDialog::startLogic() { logic_.FormShow(); }
void LessonsWithoutAuditoryDialog::cancelLogic() { logic_.cmdCancelClick(); }
// The grid is the only widget that shows logic data.
void LessonsWithoutAuditoryDialog::refreshFromLogic() { grid_->refresh(); }

// ---------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------


void registerLessonDialogs(AppContext& ctx) {
    // Each registration builds a throwaway logic object with ctx only to read its formName(), the
    // name the dialog is registered under. The slot choice and lesson history dialogs register
    // through functions of their own files.
    registerLogicDialog<TformSCHEDULESetSchedule, LessonEditorDialog>(ctx, TformSCHEDULESetSchedule(ctx).formName());
    registerSlotChoiceDialog(ctx);
    registerLogicDialog<TformSCHEDULEDeleteSchedule, DeleteLessonDialog>(ctx, TformSCHEDULEDeleteSchedule(ctx).formName());
    registerLogicDialog<TformSCHEDULEChangeAuditory, ChangeAuditoryDialog>(ctx, TformSCHEDULEChangeAuditory(ctx).formName());
    registerLogicDialog<TformSCHEDULECheckAuditoryEngagement, LessonsWithoutAuditoryDialog>(ctx, TformSCHEDULECheckAuditoryEngagement(ctx).formName());
    registerLogicDialog<TformSelectGroup, SelectGroupDialog>(ctx, TformSelectGroup(ctx).formName());
    registerLogicDialog<TformSelectAuditory, SelectAuditoryDialog>(ctx, TformSelectAuditory(ctx).formName());
    registerLogicDialog<TformSelectEmployee, SelectEmployeeDialog>(ctx, TformSelectEmployee(ctx).formName());
    registerLogicDialog<TformFindEmployee, FindEmployeeDialog>(ctx, TformFindEmployee(ctx).formName());
    registerLessonHistoryDialog(ctx);
}

}  // namespace tt
