/*
 * Builds the Qt windows of the group, auditory and teacher pickers and of the teacher search. Each
 * dialog keeps its logic object and forwards widget signals to the logic's handlers through
 * callLogic. pushToLogic copies the boxes' values into the logic's fields, and refreshFromLogic
 * writes the logic's fields back into the widgets and re-reads the grids. startLogic runs the
 * logic's FormShow and cancelLogic its cmdCancelClick, while the Отмена buttons call reject
 * directly. The teacher picker also shows a week taken from the shared data module, and the search
 * dialog intercepts Enter in its name box to either search or choose.
 */
#include "PickerDialogs.h"

#include "QueryGrid.h"
#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "pickers/frmSelectGroup.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace tt {

namespace {

// Default alignment of text columns in every grid here.
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// Background of the two organisation columns in the search results, which sets them apart from the
// teacher's own columns.
const QColor kPaleGreen(192, 220, 192);
// Background of the week rows that the logic marks as shaded; all other rows keep the grid's own
// colour.
const QColor kShadedDay(230, 242, 242);

// Fills a GridColumn from title, field, width, alignment and background, leaving its third member
// empty; left alignment and no background are the defaults.
GridColumn column(const QString& title, const QString& field, int width = 0, Qt::Alignment alignment = kLeft,
                  const QColor& background = {}) {
    return GridColumn{title, field, {}, alignment, background, width};
}

// Puts the two buttons at the right edge, with the choosing button before Отмена.
QHBoxLayout* okCancelRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

}  // namespace

// ---------------------------------------------------------------------------
// Group
// ---------------------------------------------------------------------------

SelectGroupDialog::SelectGroupDialog(TformSelectGroup& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSelectGroup::caption());
    department_ = choiceCombo(QStringLiteral("cbDepartment"));
    department_->setMinimumContentsLength(26);
    educationForm_ = choiceCombo(QStringLiteral("cbEducationForm"));
    course_ = choiceCombo(QStringLiteral("cbCourse"));
    // Each filter box calls its own click handler when the user picks an entry; the logic's
    // indexes are the ones pushToLogic copies from these boxes.
    connect(department_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbDepartmentClick(); }); });
    connect(educationForm_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbEducationFormClick(); }); });
    connect(course_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbCourseClick(); }); });
    auto* filters = new QFormLayout;
    filters->addRow(QStringLiteral("Факультет:"), department_);
    filters->addRow(QStringLiteral("Форма обучения:"), educationForm_);
    filters->addRow(QStringLiteral("Курс:"), course_);

    auto* box = new QGroupBox(QStringLiteral("Список групп"));
    auto* boxLayout = new QVBoxLayout(box);
    // The group list shows the logic's ADOQGroup query, with the course centred in an 80-wide
    // column.
    grid_ = new QueryGrid(logic_.ADOQGroup,
                          {column(QStringLiteral("Курс"), QStringLiteral("id_rate"), 80, Qt::AlignCenter),
                           column(QStringLiteral("Группа"), QStringLiteral("p20"))},
                          0);
    grid_->setObjectName(QStringLiteral("DBGridGroupList"));
    grid_->setMinimumSize(340, 280);
    // Activating a row chooses it through the logic's double-click handler, the same way Выбрать
    // does.
    connect(grid_, &QueryGrid::rowActivated, this, [this] { callLogic([this] { logic_.DBGridGroupListDBTVDblClick(); }); });
    boxLayout->addWidget(grid_);

    auto* ok = button(QStringLiteral("&Выбрать"), QStringLiteral("cmdSelect"));
    ok->setDefault(true);
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectClick(); }); });
    // Отмена bypasses callLogic and the logic and simply rejects the dialog.
    connect(cancel, &QPushButton::clicked, this, &SelectGroupDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(box, 1);
    layout->addLayout(okCancelRow(ok, cancel));
    // SetFixedSize keeps the dialog at its layout's size hint, so the user can't resize it and the
    // grid's minimum size decides its extent.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SelectGroupDialog::startLogic() { logic_.FormShow(); }
void SelectGroupDialog::cancelLogic() { logic_.cmdCancelClick(); }

// Only the three filter indexes are copied to the logic; the chosen row stays in the query.
void SelectGroupDialog::pushToLogic() {
    logic_.cbDepartment.index = department_->currentIndex();
    logic_.cbEducationForm.index = educationForm_->currentIndex();
    logic_.cbCourse.index = course_->currentIndex();
}

void SelectGroupDialog::refreshFromLogic() {
    show::choice(department_, logic_.cbDepartment);
    show::choice(educationForm_, logic_.cbEducationForm);
    show::choice(course_, logic_.cbCourse);
    grid_->refresh();
}

// ---------------------------------------------------------------------------
// Auditory
// ---------------------------------------------------------------------------

SelectAuditoryDialog::SelectAuditoryDialog(TformSelectAuditory& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSelectAuditory::caption());
    building_ = choiceCombo(QStringLiteral("cbBuilding"));
    building_->setMinimumContentsLength(22);
    connect(building_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbBuildingClick(); }); });
    all_ = new QRadioButton(QStringLiteral(" Все &аудитории"));
    all_->setObjectName(QStringLiteral("cxRadioButton1"));
    free_ = new QRadioButton(QStringLiteral(" &Свободные аудитории"));
    free_->setObjectName(QStringLiteral("cxRadioButton2"));
    // The click handler sets both flags itself, so the logic sees exactly one mode chosen whatever
    // was checked before; pushToLogic never copies the radio buttons.
    connect(all_, &QRadioButton::clicked, this, [this] {
        callLogic([this] {
            logic_.cxRadioButton1 = true;
            logic_.cxRadioButton2 = false;
            logic_.cxRadioButton1Click();
        });
    });
    connect(free_, &QRadioButton::clicked, this, [this] {
        callLogic([this] {
            logic_.cxRadioButton1 = false;
            logic_.cxRadioButton2 = true;
            logic_.cxRadioButton2Click();
        });
    });

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Корпус")));
    top->addWidget(building_, 1);
    auto* modes = new QHBoxLayout;
    modes->addWidget(all_);
    modes->addWidget(free_);
    modes->addStretch(1);

    auto* box = new QGroupBox(QStringLiteral("Список аудиторий"));
    auto* boxLayout = new QVBoxLayout(box);
    grid_ = new QueryGrid(logic_.ADOQAuditoryList,
                          {column(QStringLiteral("Аудитория"), QStringLiteral("number"), 100),
                           column(QStringLiteral("Тип аудитории"), QStringLiteral("note"))},
                          0);
    grid_->setObjectName(QStringLiteral("DBGridAuditoryList"));
    grid_->setMinimumSize(360, 320);
    connect(grid_, &QueryGrid::rowActivated, this, [this] { callLogic([this] { logic_.DBGridAuditoryListDBTVDblClick(); }); });
    boxLayout->addWidget(grid_);

    auto* ok = button(QStringLiteral("&Выбрать"), QStringLiteral("cmdSelect"));
    ok->setDefault(true);
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &SelectAuditoryDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(modes);
    layout->addWidget(box, 1);
    layout->addLayout(okCancelRow(ok, cancel));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SelectAuditoryDialog::startLogic() { logic_.FormShow(); }
void SelectAuditoryDialog::cancelLogic() { logic_.cmdCancelClick(); }

void SelectAuditoryDialog::pushToLogic() { logic_.cbBuilding.index = building_->currentIndex(); }

void SelectAuditoryDialog::refreshFromLogic() {
    show::choice(building_, logic_.cbBuilding);
    {
        // The blockers keep the radio buttons silent while the logic's flags are written into
        // them, so this update triggers no handler.
        const QSignalBlocker a(all_);
        const QSignalBlocker f(free_);
        all_->setChecked(logic_.cxRadioButton1);
        free_->setChecked(logic_.cxRadioButton2);
    }
    // Free mode can be picked only while the logic's freeModeAvailable allows it; its check state
    // still follows cxRadioButton2.
    free_->setEnabled(logic_.freeModeAvailable);
    grid_->refresh();
}

// ---------------------------------------------------------------------------
// Teacher
// ---------------------------------------------------------------------------

SelectEmployeeDialog::SelectEmployeeDialog(TformSelectEmployee& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSelectEmployee::caption());
    // Unlike the group and auditory pickers, the teacher picker can be maximised and resized by
    // its grip.
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    department_ = choiceCombo(QStringLiteral("cbDepartment"));
    department_->setMinimumContentsLength(30);
    connect(department_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbDepartmentClick(); }); });
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("EditEmployeeFIO"));
    name_->setClearButtonEnabled(true);
    // textChanged calls the logic's EditEmployeeFIOChange on every change of the name box.
    connect(name_, &QLineEdit::textChanged, this, [this] { callLogic([this] { logic_.EditEmployeeFIOChange(); }); });
    find_ = button(QStringLiteral("&Поиск"), QStringLiteral("cmdFindEmployee"), nullptr, QStringLiteral("Поиск преподавателя"));
    connect(find_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdFindEmployeeClick(); }); });
    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Кафедра:")), 0, 0);
    filters->addWidget(department_, 0, 1, 1, 2);
    filters->addWidget(new QLabel(QStringLiteral("Найти преподавателя:")), 1, 0);
    filters->addWidget(name_, 1, 1);
    filters->addWidget(find_, 1, 2);
    filters->setColumnStretch(1, 1);

    teachers_ = new QueryGrid(logic_.ADOQEmployeePPS,
                              {column(QStringLiteral("ФИО сотрудника"), QStringLiteral("t_fio"), 320),
                               column(QStringLiteral("Должность"), QStringLiteral("post"))},
                              0);
    teachers_->setObjectName(QStringLiteral("DBGridEmployeeJobs"));
    teachers_->setMinimumHeight(200);
    connect(teachers_, &QueryGrid::rowActivated, this,
            [this] { callLogic([this] { logic_.DBGridEmployeeJobsDBTVDblClick(); }); });

    auto* ok = button(QStringLiteral("&Выбрать"), QStringLiteral("cmdOK"));
    ok->setDefault(true);
    // The second-teacher button is kept as a member so refreshFromLogic can show or hide it.
    auto* second = second_ = button(QStringLiteral("Выбрать в&торого преподавателя"), QStringLiteral("cxButton1"));
    auto* showWeek = button(QStringLiteral("По&казать"), QStringLiteral("cxButton2"), nullptr,
                            QStringLiteral("Показать расписание преподавателя"));
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(second, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cxButton1Click(); }); });
    connect(showWeek, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cxButton2Click(); }); });
    connect(cancel, &QPushButton::clicked, this, &SelectEmployeeDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(second);
    buttons->addWidget(showWeek);
    buttons->addStretch(1);
    buttons->addWidget(cancel);

    whose_ = new QLabel;
    whose_->setObjectName(QStringLiteral("Label3"));
    // Plain text keeps the logic's Label3 from being interpreted as markup.
    whose_->setTextFormat(Qt::PlainText);
    makeMaroonBold(whose_);

    // The week comes from the shared data module's ADOQ_Emp_Sched, not from the picker's logic.
    // The row-colour lambda captures it by reference, so it stays valid only as long as ctx does.
    QueryObject& week = ctx.DM.ADOQ_Emp_Sched;
    timetable_ = new QueryGrid(week,
                               {column(QStringLiteral("День"), QStringLiteral("Day_name"), 100, Qt::AlignCenter),
                                column(QStringLiteral("Время"), QStringLiteral("Time_"), 100, Qt::AlignCenter),
                                column(QStringLiteral("Дисциплина / Группы"), QStringLiteral("SubjectName"), 330),
                                column(QStringLiteral("Аудитория"), QStringLiteral("AuditoryName"), 0, Qt::AlignCenter)},
                               -1);
    timetable_->setObjectName(QStringLiteral("DBGridEmpSched"));
    timetable_->setMinimumHeight(180);
    // Nothing is chosen in the week: a selection would hide the day shading.
    timetable_->view()->setSelectionMode(QAbstractItemView::NoSelection);
    timetable_->view()->setFocusPolicy(Qt::NoFocus);
    // The week is read day by day; its shading marks the days, so its order is not the clerk's to change.
    timetable_->setSortingEnabled(false);
    // Rows that isShadedRow marks get the pale day colour; the rest get an invalid QColor.
    timetable_->setRowBackground([&week](int row) {
        return TformSelectEmployee::isShadedRow(week, row) ? kShadedDay : QColor();
    });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    // Extra height is split 3 to 2 between the teacher list and the week.
    layout->addWidget(teachers_, 3);
    layout->addLayout(buttons);
    layout->addWidget(whose_);
    layout->addWidget(timetable_, 2);
    resize(780, 680);
}

void SelectEmployeeDialog::startLogic() { logic_.FormShow(); }

void SelectEmployeeDialog::cancelLogic() { logic_.cmdCancelClick(); }

void SelectEmployeeDialog::pushToLogic() {
    logic_.cbDepartment.index = department_->currentIndex();
    logic_.EditEmployeeFIO = name_->text();
}

void SelectEmployeeDialog::refreshFromLogic() {
    show::choice(department_, logic_.cbDepartment);
    show::text(name_, logic_.EditEmployeeFIO);
    // Both button visibilities are reset from the logic's flags on every refresh.
    find_->setVisible(logic_.cmdFindEmployeeVisible);
    second_->setVisible(logic_.cxButton1Visible);
    whose_->setText(logic_.Label3);
    teachers_->refresh();
    // Both grids are re-read: the teacher list from the logic's query and the week from the data
    // module.
    timetable_->refresh();
}

// ---------------------------------------------------------------------------
// Teacher search
// ---------------------------------------------------------------------------

FindEmployeeDialog::FindEmployeeDialog(TformFindEmployee& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformFindEmployee::caption());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("EditFIO"));
    // The dialog filters the name box's keys so that eventFilter sees Enter before the box or the
    // default button does.
    name_->installEventFilter(this);
    faculty_ = choiceCombo(QStringLiteral("cbDepartment"));
    faculty_->setMinimumContentsLength(30);
    department_ = choiceCombo(QStringLiteral("cbSubDepartment"));
    department_->setMinimumContentsLength(30);
    connect(faculty_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.cbDepartmentClick(); }); });
    // Choosing a department calls no handler; it only copies the boxes' values into the logic.
    connect(department_, &QComboBox::activated, this, [this] { pushToLogic(); });
    // Kept as a member so that eventFilter can press it.
    findButton_ = button(QStringLiteral("&Найти"), QStringLiteral("cmdFind"));
    auto* clear = button(QStringLiteral("О&чистить"), QStringLiteral("cmdClear"));
    connect(findButton_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdFindClick(); }); });
    connect(clear, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdClearClick(); }); });

    auto* page = new QWidget;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("ФИО сотрудника"), name_);
    form->addRow(QStringLiteral("Отдел / Факультет"), faculty_);
    form->addRow(QStringLiteral("Подотдел / Кафедра"), department_);
    auto* searchButtons = new QVBoxLayout;
    searchButtons->addWidget(findButton_);
    searchButtons->addWidget(clear);
    searchButtons->addStretch(1);
    auto* pageLayout = new QHBoxLayout(page);
    pageLayout->addLayout(form, 1);
    pageLayout->addLayout(searchButtons);
    auto* tabs = new QTabWidget;
    tabs->addTab(page, QStringLiteral("  Основные "));
    auto* criteria = new QGroupBox(QStringLiteral("Критерии поиска"));
    auto* criteriaLayout = new QVBoxLayout(criteria);
    criteriaLayout->addWidget(tabs);

    auto* list = new QGroupBox(QStringLiteral("Список преподавателей"));
    auto* listLayout = new QVBoxLayout(list);
    grid_ = new QueryGrid(logic_.ADOQFoundRecords,
                          {column(QStringLiteral("ФИО сотрудника"), QStringLiteral("t_fio"), 240),
                           column(QStringLiteral("Должность"), QStringLiteral("post"), 150),
                           column(QStringLiteral("Отдел/Факультет"), QStringLiteral("p23-1"), 190, kLeft, kPaleGreen),
                           column(QStringLiteral("Подотдел/Кафедра"), QStringLiteral("f1"), 0, kLeft, kPaleGreen)},
                          0);
    grid_->setObjectName(QStringLiteral("DBGridFoundRecords"));
    grid_->setMinimumHeight(220);
    connect(grid_, &QueryGrid::rowActivated, this, [this] { callLogic([this] { logic_.DBGridFoundRecordsDBTVDblClick(); }); });
    listLayout->addWidget(grid_);

    auto* ok = button(QStringLiteral("&Выбрать"), QStringLiteral("cmdSelect"));
    ok->setDefault(true);
    // Kept so that eventFilter can press Выбрать.
    selectButton_ = ok;
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &FindEmployeeDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(criteria);
    layout->addWidget(list, 1);
    layout->addLayout(okCancelRow(ok, cancel));
    resize(860, 600);
}

void FindEmployeeDialog::startLogic() { logic_.FormShow(); }
void FindEmployeeDialog::cancelLogic() { logic_.cmdCancelClick(); }

// The two box indexes go to cbDepartment and cbSubDepartment, matching the object names given to
// the boxes.
void FindEmployeeDialog::pushToLogic() {
    logic_.EditFIO = name_->text();
    logic_.cbDepartment.index = faculty_->currentIndex();
    logic_.cbSubDepartment.index = department_->currentIndex();
}

void FindEmployeeDialog::refreshFromLogic() {
    show::text(name_, logic_.EditFIO);
    show::choice(faculty_, logic_.cbDepartment);
    show::choice(department_, logic_.cbSubDepartment);
    grid_->refresh();
}

bool FindEmployeeDialog::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the name box searches for a name not searched yet; once the list shows what was
    // found for it, Enter chooses the found teacher as the dialog's default button does.
    if (watched == name_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The three values are joined by newlines. For example, after a search for Иванов in
            // faculty A and department B, searched_ holds "Иванов\nA\nB"; typing Иваново changes
            // the string, so the next Enter searches again.
            const QString criteria = name_->text() + QLatin1Char('\n') + faculty_->currentText() + QLatin1Char('\n') +
                                     department_->currentText();
            // Identical criteria with rows found choose the teacher; changed criteria or an empty
            // result search again. searched_ changes only here, so after a search made with the
            // Найти button, the first Enter repeats that search.
            if (criteria != searched_ || logic_.ADOQFoundRecords.isEmpty()) {
                searched_ = criteria;
                findButton_->click();
            } else {
                selectButton_->click();
            }
            // Consuming the key stops the dialog's default button from also firing on the same
            // Enter.
            return true;
        }
    }
    // Other keys and events go through the base class unchanged.
    return LogicDialog::eventFilter(watched, event);
}

}  // namespace tt
