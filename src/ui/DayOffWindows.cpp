/*
 * Builds the three list windows of non-working slots (teachers, groups, auditories) and the
 * slot-grid dialog they open, and registers both kinds with the program. Each list window is a
 * ListWindowLayout of filters, grid columns and actions, handed with its logic object to
 * ListWindowView. Every filter and action lambda captures that logic object by reference, so it
 * must outlive the view. The dialog keeps its marks in a SlotGrid: refreshFromLogic copies the
 * logic's frame title and marks into the widgets, pushToLogic copies the grid's marks back, and
 * each button or header click runs a logic handler through callLogic. One dialog class serves all
 * three editor form names.
 */
#include "DayOffWindows.h"

#include "ListWindowView.h"
#include "SlotGrid.h"
#include "WindowRegistration.h"
#include "reference/frmDayOffAuditories.h"
#include "reference/frmDayOffEmployees.h"
#include "reference/frmDayOffGroups.h"
#include "shell/UnitCommon.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tt {

namespace {

// Left and vertically centred; every column of the three lists uses it, since each shows text.
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;

// The actions every list of non-working slots has: edit the focused row's slots, read the list again.
QList<ListAction> dayOffActions(DayOffListWindow& w, const QString& editName) {
    // Ctrl+E runs the edit handler and F5 reads the list again; the edit action goes in
    // kActionsMenu and the refresh action in kEditMenu. editName is the object name that tells the
    // three lists' edit actions apart. Both lambdas hold w by reference, so the logic object must
    // outlive the actions.
    return {ListAction{&w.ActionEdit, editName, [&w] { w.ActionEditExecute(); }, QKeySequence(Qt::CTRL | Qt::Key_E), u'Р',
                       kActionsMenu, QStringLiteral("Редактировать")},
            ListAction{&w.ActionRefresh, QStringLiteral("ActionRefresh"), [&w] { w.ActionRefreshExecute(); },
                       QKeySequence(Qt::Key_F5), u'О', kEditMenu, QStringLiteral("Обновить")}};
}

// Both filters go on the layout row the caller gives. The teachers' and auditories' lists put them
// on row 0 beside their one other filter; the groups' list puts them on row 0 and its four other
// filters on row 1.
QList<ListFilter> yearAndSemester(DayOffListWindow& w, int row) {
    return {ListFilter{QStringLiteral("&Учебный год"), QStringLiteral("cbAcademicYear"), &w.cbAcademicYear,
                       [&w] { w.cbAcademicYearClick(); }, row, true, 10},
            ListFilter{QStringLiteral("&Семестр"), QStringLiteral("cbSemestr"), &w.cbSemestr, [&w] { w.cbSemestrClick(); },
                       row, true, 9}};
}

// The department filter comes first, then year and semester, all on row 0; the grid shows name,
// occupation and the non-working slots.
std::unique_ptr<QWidget> employeesWindow(TformDayOffEmployees& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formDayOffEmployees");
    layout.filters << ListFilter{QStringLiteral("&Факультет"), QStringLiteral("cbDepartment"), &w.cbDepartment,
                                 [&w] { w.cbDepartmentClick(); }, 0, false, 28};
    layout.filters << yearAndSemester(w, 0);
    layout.gridCaption = QStringLiteral("Выходние дни преподавателей");
    layout.gridObjectName = QStringLiteral("DBGridDayOffEmployees");
    layout.columns = {GridColumn{QStringLiteral("ФИО преподавателя"), QStringLiteral("FIO"), {}, kLeft, {}, 250},
                      GridColumn{QStringLiteral("Должность"), QStringLiteral("Occupation"), {}, kLeft, {}, 160},
                      GridColumn{QStringLiteral("Выходные дни"), QStringLiteral("DayOff"), {}, kLeft, {}, 400}};
    layout.actions = dayOffActions(w, QStringLiteral("ActionEditDayOffEmployees"));
    layout.openAction = 0;
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

// Year and semester fill row 0; department, education form, direction and speciality fill row 1,
// so this window has two filter rows.
std::unique_ptr<QWidget> groupsWindow(TformDayOffGroups& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formDayOffGroups");
    layout.filters << yearAndSemester(w, 0);
    layout.filters << ListFilter{QStringLiteral("&Факультет"), QStringLiteral("cbDepartment"), &w.cbDepartment,
                                 [&w] { w.cbDepartmentClick(); }, 1, false, 20}
                   << ListFilter{QStringLiteral("Фо&рма обучения"), QStringLiteral("cbEducationForm"), &w.cbEducationForm,
                                 [&w] { w.cbEducationFormClick(); }, 1, false, 14}
                   << ListFilter{QStringLiteral("&Направление"), QStringLiteral("cbDirection"), &w.cbDirection,
                                 [&w] { w.cbDirectionClick(); }, 1, false, 20}
                   << ListFilter{QStringLiteral("С&пециальность"), QStringLiteral("cbSpeciality"), &w.cbSpeciality,
                                 [&w] { w.cbSpecialityClick(); }, 1, false, 20};
    layout.gridCaption = QStringLiteral("Выходние дни групп");
    layout.gridObjectName = QStringLiteral("DBGridDayOffGroups");
    layout.columns = {GridColumn{QStringLiteral("Группа"), QStringLiteral("GroupName"), {}, kLeft, {}, 254},
                      GridColumn{QStringLiteral("Выходные дни"), QStringLiteral("DayOff"), {}, kLeft, {}, 400}};
    layout.actions = dayOffActions(w, QStringLiteral("ActionEditDayOffGroups"));
    layout.openAction = 0;
    // Only this list sets its size (1000×580); the other two leave the layout's default.
    layout.size = QSize(1000, 580);
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

// The building filter comes first, then year and semester, all on row 0.
std::unique_ptr<QWidget> auditoriesWindow(TformDayOffAuditories& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formDayOffAuditories");
    layout.filters << ListFilter{QStringLiteral("&Корпус"), QStringLiteral("cbBuilding"), &w.cbBuilding,
                                 [&w] { w.cbBuildingClick(); }, 0, false, 20};
    layout.filters << yearAndSemester(w, 0);
    layout.gridCaption = QStringLiteral("Нерабочие дни аудиторий");
    layout.gridObjectName = QStringLiteral("DBGridDayOffAuditories");
    layout.columns = {GridColumn{QStringLiteral("Аудитория"), QStringLiteral("AuditoryName"), {}, kLeft, {}, 120},
                      GridColumn{QStringLiteral("Тип аудитории"), QStringLiteral("AuditoryType"), {}, kLeft, {}, 180},
                      GridColumn{QStringLiteral("Нерабочие дни"), QStringLiteral("DayOff"), {}, kLeft, {}, 400}};
    layout.actions = dayOffActions(w, QStringLiteral("ActionEditDayOffAuditories"));
    layout.openAction = 0;
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

}  // namespace

// The grid sits inside frame_, whose title refreshFromLogic sets from logic_.GroupBox1. A click on
// a day's header passes that day's number to the logic's header handler.
DayOffEditorDialog::DayOffEditorDialog(TformAddEditDayOff& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(logic.caption());
    frame_ = new QGroupBox;
    frame_->setObjectName(QStringLiteral("GroupBox1"));
    grid_ = new SlotGrid;
    auto* inFrame = new QVBoxLayout(frame_);
    inFrame->addWidget(grid_);
    connect(grid_, &SlotGrid::dayHeaderClicked, this,
            [this](int day) { callLogic([this, day] { logic_.DBGridDayOffDayHeaderClick(day); }); });

    auto* clear = button(QStringLiteral("О&чистить"), QStringLiteral("cmdClear"));
    auto* ok = button(QStringLiteral("OK"), QStringLiteral("cmdOK"));
    ok->setDefault(true);
    auto* cancel = button(QStringLiteral("Отмена"), QStringLiteral("cmdCancel"));
    connect(clear, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdClearClick(); }); });
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &DayOffEditorDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame_, 1);
    layout->addLayout(buttons);
    // The dialog takes exactly the size its frame, grid and buttons need and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The keyboard starts in the slot grid rather than on the first button.
    grid_->setFocus();
}

void DayOffEditorDialog::startLogic() { logic_.FormShow(); }

// The reverse of refreshFromLogic: the grid's current marks become the logic's DBGridDayOffTV.
void DayOffEditorDialog::pushToLogic() { logic_.DBGridDayOffTV = grid_->marks(); }

void DayOffEditorDialog::cancelLogic() {
    // Escape, the close box and "Отмена": marks the clerk set are not thrown away without asking.
    if (logic_.hasUnsavedChanges() && !ctx_.ui.confirmYesNo(QStringLiteral("Закрыть окно без сохранения изменений?")))
        return;
    // Reached only when nothing is unsaved or the clerk said yes; a "no" returns before this, so
    // the logic is not told to cancel.
    logic_.cmdCancelClick();
}

void DayOffEditorDialog::refreshFromLogic() {
    frame_->setTitle(logic_.GroupBox1);
    grid_->setMarks(logic_.DBGridDayOffTV);
}

// The three lists are child windows built by the functions above; the three editor form names all
// map to TformAddEditDayOff shown in DayOffEditorDialog.
void registerDayOffWindows(AppContext& ctx) {
    registerChildWindow<TformDayOffEmployees>(&employeesWindow);
    registerChildWindow<TformDayOffGroups>(&groupsWindow);
    registerChildWindow<TformDayOffAuditories>(&auditoriesWindow);
    for (const char* form : {"TformAddEditDayOffEmployee", "TformAddEditDayOffGroup", "TformAddEditDayOffAuditory"})
        registerLogicDialog<TformAddEditDayOff, DayOffEditorDialog>(ctx, QString::fromLatin1(form));
}

}  // namespace tt
