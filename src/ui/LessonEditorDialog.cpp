/*
 * Builds the dialog that creates or edits a lesson over TformSCHEDULESetSchedule: a left column
 * with slot, groups, week parameters, week range, date and time, and a right column with subject,
 * teachers and auditory. Combos the logic must react to run its handler on a pick, while the week
 * range, date, time, study type and group marking only call pushToLogic so the logic's fields
 * follow the widgets. pushToLogic and refreshFromLogic mirror each other: indexes, look-up keys,
 * the marked group and the date go to the logic; its lists, choices and texts come back. Look-up
 * combos carry an empty first entry, so a combo index is the look-up row plus one.
 */
#include "LessonEditorDialog.h"

#include "OptionalDateEdit.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "shell/UnitCommon.h"
#include "shell/UserInteraction.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace tt {

namespace {

// A grey hint label (RGB 110, 110, 110) for text that explains rather than shows a value.
QLabel* note(const QString& text) {
    auto* label = new QLabel(text);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, QColor(110, 110, 110));
    label->setPalette(grey);
    return label;
}

// A value the logic fills. A long one (a department's full name) wraps within the width the
// other fields give the window and never widens it: its own width is ignored, its height follows
// the width it gets.
QLabel* valueLabel(const QString& objectName) {
    auto* label = new QLabel;
    label->setObjectName(objectName);
    // Names are shown literally, never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

}  // namespace

LessonEditorDialog::LessonEditorDialog(TformSCHEDULESetSchedule& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    // The title comes from the logic; refreshFromLogic sets it again, as the logic's Caption can
    // change while the dialog is open.
    setWindowTitle(logic.Caption);

    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);
    // The left column keeps its own width and the right one takes any spare width; both are
    // aligned to the top.
    columns->addWidget(buildLeftColumn(), 0, Qt::AlignTop);
    columns->addWidget(buildRightColumn(), 1, Qt::AlignTop);

    save_ = button(QStringLiteral("&Сохранить данные"), QStringLiteral("cmdOK"));
    save_->setDefault(true);
    // Access letters are unique in the window: the three "Выбрать" and the two "Очистить" and
    // "Удалить" each get a letter of their own.
    auto* cancel = button(QStringLiteral("О&тмена"), QStringLiteral("cmdCancel"));
    // Saving runs the logic's OK handler; cancel goes through reject, which ends in cancelLogic's
    // question about unsaved changes.
    connect(save_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &LessonEditorDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save_);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // A fixed border: the window takes the size its contents need, also when the slot row hides.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget* LessonEditorDialog::buildLeftColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    // Day and pair sit on a widget of their own, so refreshFromLogic can hide both at once when
    // logic_.slotChoiceVisible is false.
    slotRow_ = new QWidget;
    auto* slot = new QHBoxLayout(slotRow_);
    slot->setContentsMargins(0, 0, 0, 0);
    weekDay_ = choiceCombo(QStringLiteral("cbWeekDay"));
    pairNumber_ = choiceCombo(QStringLiteral("cbPairNumber"));
    // The pair combo is at least three characters wide, as are the week range combos below.
    pairNumber_->setMinimumContentsLength(3);
    slot->addWidget(new QLabel(QStringLiteral("День недели")));
    slot->addWidget(weekDay_, 1);
    slot->addSpacing(8);
    slot->addWidget(new QLabel(QStringLiteral("Пара")));
    slot->addWidget(pairNumber_);
    onPick(weekDay_, &TformSCHEDULESetSchedule::cbWeekDayClick);
    onPick(pairNumber_, &TformSCHEDULESetSchedule::cbPairNumberClick);
    layout->addWidget(slotRow_);

    auto* groupsBox = new QGroupBox(QStringLiteral("Добавить группу (группы)"));
    auto* groupsLayout = new QHBoxLayout(groupsBox);
    groups_ = new QListWidget;
    groups_->setObjectName(QStringLiteral("lbJointGroups"));
    // The list of joint groups has a fixed height of 92 px and is at least 190 px wide.
    groups_->setFixedHeight(92);
    groups_->setMinimumWidth(190);
    groups_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Marking a group pushes it to the logic at once; refreshFromLogic blocks the list's signals,
    // so showing the logic's list does not push back.
    connect(groups_, &QListWidget::itemSelectionChanged, this, [this] { pushToLogic(); });
    auto* groupButtons = new QVBoxLayout;
    auto* addGroup = button(QStringLiteral("&Добавить"), QStringLiteral("cmdSelectGroups"), nullptr,
                            QStringLiteral("Добавить группу"));
    auto* deleteGroup = button(QStringLiteral("&Удалить"), QStringLiteral("cmdDeleteGroups"), nullptr,
                               QStringLiteral("Удалить группу"));
    connect(addGroup, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectGroupsClick(); }); });
    connect(deleteGroup, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdDeleteGroupsClick(); }); });
    groupButtons->addWidget(addGroup);
    groupButtons->addWidget(deleteGroup);
    groupButtons->addStretch(1);
    groupsLayout->addWidget(groups_, 1);
    groupsLayout->addLayout(groupButtons);
    layout->addWidget(groupsBox);

    auto* weekBox = new QGroupBox(QStringLiteral("Параметры  недели: "));
    auto* weekForm = new QFormLayout(weekBox);
    everyWeek_ = choiceCombo(QStringLiteral("cbEveryWeek"));
    subGroup_ = choiceCombo(QStringLiteral("cbSubGroup"));
    onPick(everyWeek_, &TformSCHEDULESetSchedule::cbEveryWeekClick);
    onPick(subGroup_, &TformSCHEDULESetSchedule::cbSubGroupClick);
    weekForm->addRow(QStringLiteral("Неделя:"), everyWeek_);
    weekForm->addRow(QStringLiteral("Занятие/подгруппа:"), subGroup_);
    layout->addWidget(weekBox);

    auto* weeksBox = new QGroupBox(QStringLiteral("Колличество  недель:"));
    auto* weeks = new QGridLayout(weeksBox);
    // The week range combos are look-ups: a pick only updates the logic's keys, with no handler.
    begWeek_ = choiceCombo(QStringLiteral("DBLookupComboBox1"));
    endWeek_ = choiceCombo(QStringLiteral("DBLookupComboBox2"));
    begWeek_->setMinimumContentsLength(3);
    endWeek_->setMinimumContentsLength(3);
    for (QComboBox* box : {begWeek_, endWeek_})
        connect(box, &QComboBox::activated, this, [this] { pushToLogic(); });
    date_ = new OptionalDateEdit;
    date_->setObjectName(QStringLiteral("cxDateEdit1"));
    // An edit of the date is pushed to the logic at once.
    connect(date_, &OptionalDateEdit::valueEdited, this, [this] { pushToLogic(); });
    auto* clearDate = new QToolButton;
    clearDate->setObjectName(QStringLiteral("ClearDate"));
    clearDate->setText(QStringLiteral("×"));
    clearDate->setToolTip(QStringLiteral("Очистить дату"));
    // The small clear button takes no focus, so Tab skips it.
    clearDate->setFocusPolicy(Qt::NoFocus);
    // Slots run in connection order: the date is cleared first, then pushToLogic sends the empty
    // value to the logic.
    connect(clearDate, &QToolButton::clicked, date_, &OptionalDateEdit::clearValue);
    connect(clearDate, &QToolButton::clicked, this, [this] { pushToLogic(); });
    weeks->addWidget(new QLabel(QStringLiteral("С")), 0, 0);
    weeks->addWidget(begWeek_, 0, 1);
    weeks->addWidget(new QLabel(QStringLiteral("По")), 0, 2);
    weeks->addWidget(endWeek_, 0, 3);
    weeks->addWidget(new QLabel(QStringLiteral("Дата:")), 1, 0, 1, 1);
    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(2);
    dateRow->addWidget(date_, 1);
    dateRow->addWidget(clearDate);
    weeks->addLayout(dateRow, 1, 1, 1, 3);
    weeks->setColumnStretch(1, 1);
    weeks->setColumnStretch(3, 1);
    layout->addWidget(weeksBox);

    auto* timeBox = new QGroupBox(QStringLiteral("Выберите время (необязательно):"));
    auto* timeLayout = new QHBoxLayout(timeBox);
    time_ = choiceCombo(QStringLiteral("DBLookupComboBox3"));
    // The time combo is at least 12 characters wide.
    time_->setMinimumContentsLength(12);
    connect(time_, &QComboBox::activated, this, [this] { pushToLogic(); });
    timeLayout->addWidget(time_);
    layout->addWidget(timeBox);
    // Where the lesson fits, beside the time and place fields it fills.
    auto* findSlot = button(QStringLiteral("&Подобрать время..."), QStringLiteral("cmdFindSlot"), nullptr,
                            QStringLiteral("Дни и пары, где занятие помещается, и свободные аудитории"));
    // The slot search runs in the logic; the fields it fills come back through refreshFromLogic.
    connect(findSlot, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdFindSlotClick(); }); });
    movedTo_ = new QLabel;
    movedTo_->setObjectName(QStringLiteral("LabelMovedTo"));
    // Maroon bold, and hidden by refreshFromLogic while the logic's text is empty.
    makeMaroonBold(movedTo_);
    layout->addWidget(findSlot);
    layout->addWidget(movedTo_);
    layout->addStretch(1);
    return column;
}

QWidget* LessonEditorDialog::buildRightColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* subjectBox = new QGroupBox(QStringLiteral("Выбор дисциплины:"));
    auto* subjectGrid = new QGridLayout(subjectBox);
    subject_ = choiceCombo(QStringLiteral("cbSubject"));
    // The subject combo is at least 40 characters wide; the full name also goes into its tooltip
    // on each refresh.
    subject_->setMinimumContentsLength(40);
    onPick(subject_, &TformSCHEDULESetSchedule::cbSubjectClick);
    auto* studyPlan = new QToolButton;
    studyPlan->setObjectName(QStringLiteral("RzBitBtn1"));
    studyPlan->setText(QStringLiteral("…"));
    studyPlan->setToolTip(QStringLiteral("Учебный план"));
    // The "…" button next to the subject runs the logic's RzBitBtn1Click handler.
    connect(studyPlan, &QToolButton::clicked, this, [this] { callLogic([this] { logic_.RzBitBtn1Click(); }); });
    studyType_ = choiceCombo(QStringLiteral("cbStudyType"));
    // The study type only updates the logic's index; it has no handler of its own.
    connect(studyType_, &QComboBox::activated, this, [this] { pushToLogic(); });
    // Both are valueLabels: bold, wrapped, and never widening the window.
    subjectShortName_ = valueLabel(QStringLiteral("LabelSubjectShortName"));
    kafedra_ = valueLabel(QStringLiteral("Label5"));
    subjectGrid->addWidget(subject_, 0, 0, 1, 2);
    subjectGrid->addWidget(studyPlan, 0, 2);
    subjectGrid->addWidget(new QLabel(QStringLiteral("Вид занятий:")), 1, 0);
    subjectGrid->addWidget(studyType_, 1, 1, 1, 2);
    subjectGrid->addWidget(new QLabel(QStringLiteral("Краткое название дисциплины: ")), 2, 0);
    subjectGrid->addWidget(subjectShortName_, 2, 1, 1, 2);
    subjectGrid->addWidget(new QLabel(QStringLiteral("Кафедра:")), 3, 0);
    subjectGrid->addWidget(kafedra_, 3, 1, 1, 2);
    subjectGrid->setColumnStretch(1, 1);
    layout->addWidget(subjectBox);

    auto* teacherFrame = new QGroupBox(QStringLiteral("Ф.И.О. преподавателя:"));
    teacherFrame->setObjectName(QStringLiteral("TeacherFrame"));
    auto* teacherRow = new QHBoxLayout(teacherFrame);
    teacher_ = readOnlyBox(QStringLiteral("EditEmployeeFIO"));
    auto* pickTeacher = button(QStringLiteral("&Выбрать"), QStringLiteral("cmdSelectEmployee"), nullptr,
                               QStringLiteral("Выбрать преподавателя"));
    auto* clearTeacher = button(QStringLiteral("&Очистить"), QStringLiteral("cmdClearEmployee"), nullptr,
                                QStringLiteral("Очистить преподавателя"));
    connect(pickTeacher, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectEmployeeClick(); }); });
    connect(clearTeacher, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdClearEmployeeClick(); }); });
    teacherRow->addWidget(teacher_, 1);
    teacherRow->addWidget(pickTeacher);
    teacherRow->addWidget(clearTeacher);
    layout->addWidget(teacherFrame);

    auto* teacher2Box = new QGroupBox(QStringLiteral("Второй преподователь:"));
    auto* teacher2Row = new QHBoxLayout(teacher2Box);
    teacher2_ = readOnlyBox(QStringLiteral("Edit2"));
    auto* pickTeacher2 = button(QStringLiteral("Вы&брать"), QStringLiteral("cxButton2"), nullptr,
                                QStringLiteral("Выбрать второго преподавателя"));
    auto* clearTeacher2 = button(QStringLiteral("О&чистить"), QStringLiteral("cxButton3"), nullptr,
                                 QStringLiteral("Очистить второго преподавателя"));
    connect(pickTeacher2, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cxButton2Click(); }); });
    connect(clearTeacher2, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cxButton3Click(); }); });
    teacher2Row->addWidget(teacher2_, 1);
    teacher2Row->addWidget(pickTeacher2);
    teacher2Row->addWidget(clearTeacher2);
    layout->addWidget(teacher2Box);

    auto* auditoryBox = new QGroupBox(QStringLiteral("Аудитория:"));
    auto* auditoryGrid = new QGridLayout(auditoryBox);
    auditory_ = readOnlyBox(QStringLiteral("EditAuditoryName"));
    auditoryType_ = new QLabel;
    auditoryType_->setObjectName(QStringLiteral("LabelAuditoryType"));
    auditoryType_->setTextFormat(Qt::PlainText);
    auto* pickAuditory = button(QStringLiteral("Выб&рать"), QStringLiteral("cmdSelectAuditory"), nullptr,
                                QStringLiteral("Выбрать аудиторию"));
    auto* clearAuditory = button(QStringLiteral("Уда&лить"), QStringLiteral("cmdClearAuditory"), nullptr,
                                 QStringLiteral("Очистить аудиторию"));
    connect(pickAuditory, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectAuditoryClick(); }); });
    connect(clearAuditory, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdClearAuditoryClick(); }); });
    auditoryGrid->addWidget(auditory_, 0, 0);
    auditoryGrid->addWidget(pickAuditory, 0, 1);
    auditoryGrid->addWidget(clearAuditory, 0, 2);
    auditoryGrid->addWidget(auditoryType_, 1, 0, 1, 3);
    // A grey note under the auditory row; it stays the same on every refresh.
    auditoryGrid->addWidget(note(QStringLiteral("Аудиторию можно установить позже")), 2, 0, 1, 3);
    auditoryGrid->setColumnStretch(0, 1);
    layout->addWidget(auditoryBox);
    layout->addStretch(1);
    return column;
}

// Connects a combo's pick to a member handler of the logic, run through callLogic, so one helper
// serves all five combos the logic reacts to.
void LessonEditorDialog::onPick(QComboBox* combo, void (TformSCHEDULESetSchedule::*handler)()) {
    connect(combo, &QComboBox::activated, this, [this, handler] { callLogic([this, handler] { (logic_.*handler)(); }); });
}

// Builds the items from the look-up's list field behind an empty first entry, then selects
// chosenRow()+1. With three records and chosenRow 1 the items are empty, a, b, c and index 2 is
// selected; a chosenRow of −1 selects index 0, the empty entry. A missing or closed source leaves
// only the empty entry.
void LessonEditorDialog::showLookup(QComboBox* combo, const LookupList& list) {
    QStringList items{QString()};
    if (list.source && list.source->isOpen())
        for (int i = 0; i < list.source->recordCount(); ++i)
            items << list.source->value(i, list.listField).toString().trimmed();
    show::choice(combo, items, list.chosenRow() + 1);
}

// The reverse of showLookup: combo index 2 means record 1, whose key field becomes the key. Index
// 0 (the empty entry) gives row −1, which like a missing source or a row past the records resets
// the key to none.
void LessonEditorDialog::pushLookup(QComboBox* combo, LookupList& list) {
    const int row = combo->currentIndex() - 1;
    if (!list.source || row < 0 || row >= list.source->recordCount()) {
        list.key.reset();
        return;
    }
    list.key = list.source->value(row, list.keyField).toInt();
}

// FormCreate runs before FormShow; the other dialogs of the board call only FormShow.
void LessonEditorDialog::startLogic() {
    logic_.FormCreate();
    logic_.FormShow();
}

// Reached from Escape, the close box and the cancel button alike.
void LessonEditorDialog::cancelLogic() {
    // Escape, the close box and "Отмена" all come here; what the clerk changed is not thrown
    // away without asking.
    if (logic_.hasUnsavedChanges() &&
        !ctx_.ui.confirmYesNo(QStringLiteral("Закрыть окно без сохранения изменений?")))
        return;
    // Reached only when nothing is unsaved or the clerk said yes; a "no" returns first, so the
    // logic is not told to cancel.
    logic_.cmdCancelClick();
}

void LessonEditorDialog::pushToLogic() {
    logic_.cbWeekDay.index = weekDay_->currentIndex();
    logic_.cbPairNumber.index = pairNumber_->currentIndex();
    logic_.cbEveryWeek.index = everyWeek_->currentIndex();
    logic_.cbSubGroup.index = subGroup_->currentIndex();
    logic_.cbSubject.index = subject_->currentIndex();
    logic_.cbStudyType.index = studyType_->currentIndex();
    // The group the clerk sees marked; a click beside the names unmarks it.
    const QList<QListWidgetItem*> marked = groups_->selectedItems();
    // −1 when no group is marked.
    logic_.lbJointGroupsIndex = marked.isEmpty() ? -1 : groups_->row(marked.first());
    pushLookup(begWeek_, logic_.DBLookupComboBox1);
    pushLookup(endWeek_, logic_.DBLookupComboBox2);
    pushLookup(time_, logic_.DBLookupComboBox3);
    // The date as the OptionalDateEdit holds it, including an empty value after the clear button.
    logic_.cxDateEdit1 = date_->value();
}

void LessonEditorDialog::refreshFromLogic() {
    setWindowTitle(logic_.Caption);
    slotRow_->setVisible(logic_.slotChoiceVisible);
    show::choice(weekDay_, logic_.cbWeekDay);
    show::choice(pairNumber_, logic_.cbPairNumber);
    {
        // Blocked so neither the rebuild nor the re-marking below triggers pushToLogic through
        // itemSelectionChanged.
        const QSignalBlocker blocker(groups_);
        QStringList shown;
        for (int i = 0; i < groups_->count(); ++i)
            shown << groups_->item(i)->text();
        // The list is rebuilt only when its names differ from the logic's, so an unchanged list is
        // not cleared on each refresh.
        if (shown != logic_.lbJointGroups) {
            groups_->clear();
            groups_->addItems(logic_.lbJointGroups);
        }
        // The mark always follows the logic: cleared first, then set on lbJointGroupsIndex when it
        // is within the list; −1 or an index past the end leaves no group marked.
        groups_->clearSelection();
        if (logic_.lbJointGroupsIndex >= 0 && logic_.lbJointGroupsIndex < groups_->count())
            groups_->setCurrentRow(logic_.lbJointGroupsIndex);
    }
    show::choice(everyWeek_, logic_.cbEveryWeek);
    show::choice(subGroup_, logic_.cbSubGroup);
    showLookup(begWeek_, logic_.DBLookupComboBox1);
    showLookup(endWeek_, logic_.DBLookupComboBox2);
    showLookup(time_, logic_.DBLookupComboBox3);
    date_->setValue(logic_.cxDateEdit1);
    show::choice(subject_, logic_.cbSubject);
    // The whole subject name as a tooltip, for names wider than the combo shows.
    subject_->setToolTip(logic_.cbSubject.text());
    show::choice(studyType_, logic_.cbStudyType);
    subjectShortName_->setText(logic_.LabelSubjectShortName);
    kafedra_->setText(logic_.Label5);
    show::text(teacher_, logic_.EditEmployeeFIO);
    show::text(teacher2_, logic_.Edit2);
    show::text(auditory_, logic_.EditAuditoryName);
    auditoryType_->setText(logic_.LabelAuditoryType);
    movedTo_->setText(logic_.LabelMovedTo);
    // Hidden while empty, so with the fixed size constraint the window takes no room for it.
    movedTo_->setVisible(!logic_.LabelMovedTo.isEmpty());
}

}  // namespace tt
