/*
 * The timetable board for one group. Combo boxes choose the faculty, education form, course,
 * academic year, semester and group, and the board fills a grid of 6 weekdays by 11 pairs from
 * SCHScheduleList. Each combo is loaded from the choices before it, so their loading order
 * matters. Lesson actions check the cell on the server before opening a dialog, and they refill
 * the grid after OK. Copy and paste share the Copy* fields, which every fill clears. Another
 * clerk's change refreshes the grid, and that refresh waits while a dialog is open.
 */
#include "frmSchedule.h"

#include "DialogCatalogue.h"
#include "lesson/frmLessonHistory.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "reference/OlderEditors.h"
#include "shell/ChangeFeed.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "views/ReportLinks.h"
#include "views/ScheduleExports.h"

#include <QMap>

namespace tt {

namespace {

const QString kNoGroup = QStringLiteral("Не выбрана группа!");
const QString kNoCell = QStringLiteral("Не выбрана ячейка.");
const QString kCellFull = QStringLiteral("Не удастся в выбранную ячейку установить занятие, т.к. она заполнена.");
const QString kCellEmpty = QStringLiteral("Выбранная ячейка пуста.");

// ids runs parallel to the combo's items by index. With no choice, or an index past the ids, the
// result is an empty string, and toInt turns that into 0.
QString at(const QStringList& ids, const Choice& choice) {
    return choice.chosen() && choice.index < ids.size() ? ids.at(choice.index) : QString();
}

}  // namespace

// Semester index 0 means autumn. Course index 0 is "<Все>", which means no course filter in
// LoadGroups.
TformSchedule::TformSchedule(AppContext& context)
    : ChildWindow(context, kNumber, childWindowCaption(kNumber)), ADOQSchedule(context.DM, QStringLiteral("ADOQSchedule")) {
    cbSemestr.items = {QStringLiteral("Осенний"), QStringLiteral("Весенний")};
    cbSemestr.index = 0;
    cbCourse.items = {QStringLiteral("<Все>"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4"),     QStringLiteral("5"), QStringLiteral("6")};
    cbCourse.index = 0;
    // Paste stays off until CopyLesson confirms a copied lesson on the server.
    ActionPasteLesson.enabled = false;
    // Nothing to copy until a cell with a lesson is focused.
    ActionCopyLesson.enabled = false;
    ActionCopyLesson2.enabled = false;
}

QString TformSchedule::academicYearId() const { return at(strAcadYearIDs, cbAcademicYear); }
QString TformSchedule::groupId() const { return at(strGroupIDs, cbGroup); }
// UserFacultyIDs runs parallel to UserFacultyNames, which LoadDepartments puts into cbDepartment.
QString TformSchedule::facultyId() const { return at(ctx.UserFacultyIDs, cbDepartment); }

void TformSchedule::N11Click() {
    TForm5 viewer(ctx);
    // The viewer's start comes from the board's current state through planViewerStart.
    viewer.startAt(planViewerStart(*this));
    ctx.ui.showModal(viewer);
}

// ---------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------

void TformSchedule::FormShow() {
    // Follows changes before loading. IsSemestrAutumn is then set from the combo's initial index,
    // RestoreSemestr may replace that index, and the combos load in order because each query needs
    // the earlier choices.
    followChanges();
    IsSemestrAutumn = cbSemestr.index == 0 ? 1 : 0;
    LoadDepartments();
    LoadEducationForms();
    RestoreSemestr();
    LoadAcademicYears();
    LoadGroups();
    // Fills the grid for the first group of the fresh list.
    cbGroupClick();
    // Closing and reopening re-reads the time slots.
    ctx.DM.ADOQ_V_time.close();
    ctx.DM.ADOQ_V_time.open();
    // The teaching weeks and the kinds of lesson, like the time slots, are read afresh for each
    // opening of the board: the lesson editor reads them when it first needs them and then keeps
    // them.
    ctx.DM.ADOQ_beg_nedeli.close();
    ctx.DM.ADOQ_end_nedeli.close();
    ctx.DM.ADOQ_StudyType.close();
}

void TformSchedule::LoadDepartments() {
    cbDepartment.clear();
    cbDepartment.items = ctx.UserFacultyNames;
    if (cbDepartment.items.isEmpty())
        return;
    // A blank remembered id, or one not among the user's faculties, selects the first faculty. For
    // example, a remembered "12" found at index 2 selects index 2.
    const int remembered = ctx.RememberedDepartmentID.trimmed().isEmpty()
                               ? -1
                               : int(ctx.UserFacultyIDs.indexOf(ctx.RememberedDepartmentID.trimmed()));
    cbDepartment.index = remembered >= 0 ? remembered : 0;
}

void TformSchedule::LoadEducationForms() {
    strEducationFormIDs.clear();
    cbEducationForm.clear();
    // With no faculty both lists stay empty, so LoadGroups also stops early.
    if (!cbDepartment.chosen())
        return;
    QueryObject& q = ctx.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM SCHEducationFormList WHERE id_faculty = ? ORDER BY p108"), {facultyId().toInt()});
    q.open();
    // The ids and the names are appended together, so index i of each belongs to the same form.
    for (q.first(); !q.eof(); q.next()) {
        strEducationFormIDs << q.text(QStringLiteral("id_f_educ"));
        cbEducationForm.items << q.text(QStringLiteral("p108"));
    }
    q.close();
    if (!cbEducationForm.items.isEmpty())
        cbEducationForm.index = 0;
}

void TformSchedule::RestoreSemestr() {
    // Only "0" or "1" is accepted. Any other stored text keeps the current index.
    if (ctx.RememberedSemestr == QLatin1String("0") || ctx.RememberedSemestr == QLatin1String("1"))
        cbSemestr.index = ctx.RememberedSemestr.toInt();
    // Index 0 gives flag 1 (autumn), and index 1 gives 0.
    IsSemestrAutumn = cbSemestr.index == 0 ? 1 : 0;
}

void TformSchedule::LoadAcademicYears() { tt::LoadAcademicYears(ctx, cbAcademicYear, strAcadYearIDs); }

void TformSchedule::LoadGroups() {
    cbGroup.clear();
    strGroupIDs.clear();
    // If any of the four choices is missing, the group list is left empty.
    if (!cbDepartment.chosen() || !cbEducationForm.chosen() || !cbAcademicYear.chosen() || !cbCourse.chosen())
        return;
    QString sql = QStringLiteral("SELECT * FROM SCHGroupByRateList WHERE id_faculty = ? AND id_f_educ = ? AND id_a_year = ?");
    QVariantList values{facultyId().toInt(), at(strEducationFormIDs, cbEducationForm).toInt(), academicYearId().toInt()};
    // "<Все>" adds no course filter. Index 3 reads its text "3" and filters on id_rate = 3.
    if (cbCourse.index > 0) {
        sql += QStringLiteral(" AND id_rate = ?");
        values << cbCourse.text().toInt();
    }
    // Groups are ordered by course, then by name.
    sql += QStringLiteral(" ORDER BY id_rate, p20");
    QueryObject& q = ctx.DM.ADOQTemp;
    q.close();
    q.setSql(sql, values);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        strGroupIDs << q.text(QStringLiteral("id_group"));
        cbGroup.items << q.text(QStringLiteral("p20"));
    }
    q.close();
    if (!cbGroup.items.isEmpty())
        cbGroup.index = 0;
}

void TformSchedule::cbDepartmentClick() {
    // Clears first, so if the fill fails the old faculty's lessons are not left on screen.
    ClearScheduleGrid();
    LoadEducationForms();
    LoadGroups();
    ShowSpeciality();
    FillScheduleGrid();
    // The department is remembered only when one is chosen.
    if (cbDepartment.chosen())
        ctx.RememberedDepartmentID = facultyId();
}

void TformSchedule::cbEducationFormClick() {
    // A new form or course changes the group list, so the speciality label and the grid follow it.
    LoadGroups();
    ShowSpeciality();
    FillScheduleGrid();
}

void TformSchedule::cbCourseClick() {
    LoadGroups();
    ShowSpeciality();
    FillScheduleGrid();
}

void TformSchedule::cbAcademicYearClick() {
    FillScheduleGrid();
    if (cbAcademicYear.chosen())
        ctx.RememberedAcadYearID = academicYearId();
}

// The index is stored as "0" or "1", which is the form RestoreSemestr accepts.
void TformSchedule::cbSemestrClick() {
    IsSemestrAutumn = cbSemestr.index == 0 ? 1 : 0;
    FillScheduleGrid();
    ctx.RememberedSemestr = QString::number(cbSemestr.index);
}

void TformSchedule::cbGroupClick() {
    // With no group, nothing changes: the grid, the button and gridVisible keep their state.
    if (!cbGroup.chosen())
        return;
    ShowSpeciality();
    cxButton1Enabled = true;
    // gridVisible gates affectedBy, so live refreshes start only once a group has been shown.
    gridVisible = true;
    FillScheduleGrid();
}

void TformSchedule::ShowSpeciality() {
    // A new group list chooses its first group; the label follows it instead of naming the
    // speciality of a group no longer shown.
    QueryObject& gs = ctx.DM.ADOQ_g_s;
    // Closed first, so that with no group the query stays closed.
    gs.close();
    if (!cbGroup.chosen()) {
        Label4 = QStringLiteral(".");
        return;
    }
    gs.setSql(QStringLiteral("SELECT id_group, id_speciality, spec FROM g_s WHERE id_group = ?"), {groupId().toInt()});
    gs.open();
    // The first letter is the Latin capital C, as the label has always been written.
    Label4 = QStringLiteral("Cпециальность: ") + gs.text(QStringLiteral("spec"));
}

// ---------------------------------------------------------------------------
// Grid
// ---------------------------------------------------------------------------

void TformSchedule::EmptyClipboard() {
    // Zero is outside 1..6 and 1..11, so ActionPasteLessonExecute treats an empty clipboard as
    // unusable.
    CopyWeekDay = 0;
    CopyPairNumber = 0;
    CopyEveryWeek = 0;
    ActionPasteLesson.enabled = false;
}

void TformSchedule::ClearScheduleGrid() {
    for (auto& row : cellText)
        for (QString& cell : row)
            cell.clear();
    // Mark 0 is kCellEmpty for every slot.
    ArrLessons.fill(0);
}

void TformSchedule::FillScheduleGrid() {
    EmptyClipboard();
    // Without a year or a group, the grid is emptied and the query is closed.
    if (!cbAcademicYear.chosen() || !cbGroup.chosen()) {
        ClearScheduleGrid();
        ADOQSchedule.close();
        return;
    }
    // One statement per fill; the cells are built from its rows. When it fails the grid keeps
    // what it showed.
    ADOQSchedule.setSql(QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                       "AND GroupID = ? ORDER BY SubGroup"),
                        {academicYearId().toInt(), IsSemestrAutumn, groupId().toInt()});
    // Opens before clearing, so a failing open throws before any cell is touched.
    ADOQSchedule.open();
    ClearScheduleGrid();
    // For example, day 3 and pair 2 give key (2-1)*6+(3-1) = 8.
    QMap<int, QList<CellLesson>> bySlot;  // key: (pair - 1) * days + (day - 1)
    for (ADOQSchedule.first(); !ADOQSchedule.eof(); ADOQSchedule.next()) {
        const int day = ADOQSchedule.integer(QStringLiteral("WeekDayID"));
        const int pair = ADOQSchedule.integer(QStringLiteral("PairNumber"));
        // Rows outside the 6 by 11 grid are skipped and do not reach any cell.
        if (day < 1 || day > codes::kWeekDays || pair < 1 || pair > codes::kPairs)
            continue;
        CellLesson l;
        l.subGroup = ADOQSchedule.integer(QStringLiteral("SubGroup"));
        l.everyWeek = ADOQSchedule.integer(QStringLiteral("EveryWeek"));
        l.subjectName = ADOQSchedule.text(QStringLiteral("SubjectName"));
        l.fio = ADOQSchedule.text(QStringLiteral("FIO"));
        l.kafedraFullName = ADOQSchedule.text(QStringLiteral("KafedraFullName"));
        l.auditoryName = ADOQSchedule.text(QStringLiteral("AuditoryName"));
        // Rows come ordered by SubGroup, so each slot's list is in ascending subgroup order, as
        // buildScheduleCell expects.
        bySlot[(pair - 1) * codes::kWeekDays + (day - 1)] << l;
    }
    for (auto it = bySlot.cbegin(); it != bySlot.cend(); ++it) {
        const CellContent cell = buildScheduleCell(it.value());
        // key / 6 is pair-1, the row, and key % 6 is day-1, the column. Key 8 lands on row 1,
        // column 2. ArrLessons uses the key itself.
        cellText[it.key() / codes::kWeekDays][it.key() % codes::kWeekDays] = cell.text;
        ArrLessons[it.key()] = quint8(cell.mark);
    }
    // Leaves the query on its first row after the scan.
    ADOQSchedule.first();
    // Updates the copy actions to match the marks just built for the focused cell.
    GridScheduleTVFocusedItemChanged();
}

// ---------------------------------------------------------------------------
// Server checks
// ---------------------------------------------------------------------------

namespace {

ProcParams cellParams(const TformSchedule& board, int weekDay, int pairNumber) {
    // The semester flag is passed under the name IsStudySessionWinter. The year goes as a number
    // and the group id as text.
    return {{QStringLiteral("AcadYearID"), board.academicYearId().toInt()},
            {QStringLiteral("IsStudySessionWinter"), board.IsSemestrAutumn},
            {QStringLiteral("WeekDay"), weekDay},
            {QStringLiteral("PairNumber"), pairNumber},
            {QStringLiteral("GroupID"), board.groupId()}};
}

}  // namespace

bool TformSchedule::LessonExists(int weekDay, int pairNumber, int everyWeek) {
    ProcParams p = cellParams(*this, weekDay, pairNumber);
    p.insert(QStringLiteral("EveryWeek"), everyWeek);
    // Callers pass -1 as everyWeek when they check the cell without naming a parity.
    return ctx.DM.callProcedure(QStringLiteral("SCHLessonExists;1"), p).output(QStringLiteral("Res")).toBool();
}

bool TformSchedule::AllowLessonArrange(int weekDay, int pairNumber, int everyWeek, int subGroup,
                                       std::optional<int> begWeekKey, std::optional<int> endWeekKey) {
    ProcParams p = cellParams(*this, weekDay, pairNumber);
    p.insert(QStringLiteral("EveryWeek"), everyWeek);
    p.insert(QStringLiteral("SubGroup"), subGroup);
    // The week bounds are added only when given, otherwise the parameters are left out.
    if (begWeekKey)
        p.insert(QStringLiteral("beg_nedeli"), *begWeekKey);
    if (endWeekKey)
        p.insert(QStringLiteral("end_nedeli"), *endWeekKey);
    return ctx.DM.callProcedure(QStringLiteral("SCHAllowLessonArrange;1"), p).output(QStringLiteral("Res")).toBool();
}

int TformSchedule::IsScheduleCellFull(int weekDay, int pairNumber) {
    // Callers compare Res with the kCell codes: kCellFull refuses adding, and kCellEmpty means
    // there is nothing to copy or edit.
    return ctx.DM.callProcedure(QStringLiteral("SCHIsScheduleCellFull;1"), cellParams(*this, weekDay, pairNumber))
        .output(QStringLiteral("Res"))
        .toInt();
}

QString TformSchedule::GetSpecialityID(const QString& group) {
    QueryObject& q = ctx.DM.ADOQTemp;
    q.close();
    q.setSql(specialityOfGroupSql(), {group.toInt()});
    q.open();
    // A group with no speciality row gives "0".
    const QString id = q.isEmpty() ? QStringLiteral("0") : q.text(QStringLiteral("id_speciality"));
    q.close();
    return id;
}

int TformSchedule::GetSemestrN(const QString& group) {
    QueryObject& q = ctx.DM.ADOQTemp;
    q.close();
    q.setSql(courseOfGroupSql(), {academicYearId().toInt(), group.toInt()});
    q.open();
    const int course = q.integer(QStringLiteral("id_rate"));
    q.close();
    // The course is read for the chosen academic year, and semesterShift() sets the offset from
    // twice the course.
    return 2 * course - semesterShift();
}

// ---------------------------------------------------------------------------
// Actions
// ---------------------------------------------------------------------------

bool TformSchedule::CheckYearGroupCell() {
    // With no year, it returns false without a message. A missing group or cell is reported to the
    // clerk.
    if (!cbAcademicYear.chosen())
        return false;
    if (!cbGroup.chosen()) {
        ctx.ShowInfoMessage(kNoGroup);
        return false;
    }
    if (!hasFocusedCell()) {
        ctx.ShowInfoMessage(kNoCell);
        return false;
    }
    return true;
}

bool TformSchedule::ShowDialog(ModalDialog& dialog) {
    // Marks a dialog as open, so refreshForChange only records a refresh as pending. One pending
    // refresh runs after the dialog closes, whatever the result.
    openDialog = &dialog;
    const int result = ctx.ui.showModal(dialog);
    openDialog = nullptr;
    if (refreshPending)
        refreshForChange();
    return result == mrOk;
}

bool TformSchedule::affectedBy(const Change& change) const {
    // A hidden grid, or a missing year or group, is never affected. Otherwise a change applies if
    // it covers everything, or if it is in this semester and lists the group shown.
    if (!gridVisible || !cbAcademicYear.chosen() || !cbGroup.chosen())
        return false;
    return change.everything ||
           (change.inSemester(academicYearId().toInt(), IsSemestrAutumn) && change.groups.contains(groupId().toLongLong()));
}

void TformSchedule::refreshForChange() {
    // ShowDialog runs the deferred refresh once the dialog has closed.
    if (openDialog) {
        refreshPending = true;
        return;
    }
    refreshPending = false;
    // The fill empties the lesson clipboard; another clerk's change does not.
    const int copyDay = CopyWeekDay, copyPair = CopyPairNumber, copyParity = CopyEveryWeek;
    const bool pasteEnabled = ActionPasteLesson.enabled;
    try {
        ActionRefreshExecute();
    } catch (const SqlError&) {
        // The grid keeps what it showed; the next change or the clerk's refresh tries again.
    }
    CopyWeekDay = copyDay;
    CopyPairNumber = copyPair;
    CopyEveryWeek = copyParity;
    ActionPasteLesson.enabled = pasteEnabled;
    // Runs after the clipboard is restored, so the callback sees the refreshed grid with the copy
    // still available.
    if (onLiveRefresh)
        onLiveRefresh();
}

void TformSchedule::ActionHistoryExecute() {
    if (!CheckYearGroupCell())
        return;
    ShowHistory(false);
}

void TformSchedule::ActionGroupHistoryExecute() {
    if (!cbAcademicYear.chosen() || !cbGroup.chosen()) {
        ctx.ShowInfoMessage(kNoGroup);
        return;
    }
    ShowHistory(true);
}

void TformSchedule::ShowHistory(bool wholeSemester) {
    TformLessonHistory history(ctx);
    history.yearId = academicYearId().toInt();
    history.autumn = IsSemestrAutumn;
    history.groupId = groupId().toLongLong();
    history.groupName = groupName();
    // For the whole semester, day and pair are 0. Otherwise the history is for the focused cell.
    history.day = wholeSemester ? 0 : focusedDay();
    history.pair = wholeSemester ? 0 : focusedPair();
    if (ShowDialog(history))
        ActionRefreshExecute();
}

// tag tells the dialog its mode: callers pass 1 to add, 0 to edit or delete, and 2 to paste. An
// unknown name shows a message and returns false.
bool TformSchedule::ShowLessonDialog(const QString& formName, int tag) {
    std::unique_ptr<ModalDialog> dialog = createDialog(formName, ctx);
    if (!dialog) {
        ctx.ShowInfoMessage(QStringLiteral("Это окно пока недоступно."));
        return false;
    }
    dialog->Tag = tag;
    return ShowDialog(*dialog);
}

void TformSchedule::ActionAddExecute() {
    if (!CheckYearGroupCell())
        return;
    // Asks the server rather than the local mark, so a cell another clerk filled since the last
    // fill is also refused.
    if (IsScheduleCellFull(focusedDay(), focusedPair()) == codes::kCellFull) {
        ctx.ShowInfoMessage(kCellFull);
        return;
    }
    if (ShowLessonDialog(QStringLiteral("TformSCHEDULESetSchedule"), 1))
        ActionRefreshExecute();
}

void TformSchedule::ActionEditExecute() {
    if (!CheckYearGroupCell())
        return;
    if (!LessonExists(focusedDay(), focusedPair(), -1)) {
        ctx.ShowInfoMessage(kCellEmpty);
        return;
    }
    if (ShowLessonDialog(QStringLiteral("TformSCHEDULESetSchedule"), 0))
        ActionRefreshExecute();
}

void TformSchedule::ActionDeleteExecute() {
    if (!CheckYearGroupCell())
        return;
    if (!LessonExists(focusedDay(), focusedPair(), -1)) {
        ctx.ShowInfoMessage(QStringLiteral("Не выбрано занятие."));
        return;
    }
    if (ShowLessonDialog(QStringLiteral("TformSCHEDULEDeleteSchedule"), 0))
        ActionRefreshExecute();
}

void TformSchedule::ActionFindSlotExecute() {
    if (!CheckYearGroupCell())
        return;
    // An occupied cell opens the editor to edit. An empty one opens it to add, unless the server
    // reports the cell full.
    const bool edit = LessonExists(focusedDay(), focusedPair(), -1);
    if (!edit && IsScheduleCellFull(focusedDay(), focusedPair()) == codes::kCellFull) {
        ctx.ShowInfoMessage(kCellFull);
        return;
    }
    TformSCHEDULESetSchedule editor(ctx);
    editor.Tag = edit ? TformSCHEDULESetSchedule::kEdit : TformSCHEDULESetSchedule::kAdd;
    editor.findSlotOnShow = true;
    if (ShowDialog(editor))
        ActionRefreshExecute();
}

void TformSchedule::ActionChangeAuditoryExecute() {
    if (!CheckYearGroupCell())
        return;
    if (!LessonExists(focusedDay(), focusedPair(), -1)) {
        ctx.ShowInfoMessage(kCellEmpty);
        return;
    }
    if (ShowLessonDialog(QStringLiteral("TformSCHEDULEChangeAuditory"), 0))
        ActionRefreshExecute();
}

void TformSchedule::ActionCheckAuditoryEngagementExecute() {
    // Needs a year and a group but no focused cell.
    if (!cbAcademicYear.chosen())
        return;
    if (!cbGroup.chosen()) {
        ctx.ShowInfoMessage(kNoGroup);
        return;
    }
    ShowLessonDialog(QStringLiteral("TformSCHEDULECheckAuditoryEngagement"), 0);
}

void TformSchedule::ActionRefreshExecute() {
    // Keeps the focused position across the refill. setFocusedCell then updates the copy actions
    // again.
    const int row = focusedRow;
    const int column = focusedColumn;
    FillScheduleGrid();
    setFocusedCell(row, column);
}

void TformSchedule::GridScheduleTVDblClick() {
    if (!CheckYearGroupCell())
        return;
    // Any non-empty answer, a partly filled cell included, opens editing. Only an empty cell opens
    // adding.
    if (IsScheduleCellFull(focusedDay(), focusedPair()) != codes::kCellEmpty)
        ActionEditExecute();
    else
        ActionAddExecute();
}

void TformSchedule::CopyLesson(bool evenOnly) {
    if (!CheckYearGroupCell())
        return;
    const int day = focusedDay();
    const int pair = focusedPair();
    if (IsScheduleCellFull(day, pair) == codes::kCellEmpty) {
        ctx.ShowInfoMessage(kCellEmpty);
        return;
    }
    // Copy2 always takes the even lesson. Otherwise the local mark decides: odd or full gives odd,
    // and every week gives every week. An even-only mark leaves CopyEveryWeek as it was, since the
    // focus handler disables this copy for such a cell.
    if (evenOnly) {
        CopyEveryWeek = codes::kEvenWeeks;
    } else {
        const int m = mark(pair, day);
        if (m == codes::kCellOdd || m == codes::kCellFull)
            CopyEveryWeek = codes::kOddWeeks;
        else if (m == codes::kCellEveryWeek)
            CopyEveryWeek = codes::kEveryWeek;
    }
    CopyWeekDay = day;
    CopyPairNumber = pair;
    // The server confirms the lesson still exists. If it does not, the clipboard is cleared and
    // paste keeps its previous state.
    if (LessonExists(day, pair, CopyEveryWeek)) {
        ActionPasteLesson.enabled = true;
    } else {
        CopyWeekDay = 0;
        CopyPairNumber = 0;
        CopyEveryWeek = 0;
        ctx.ShowErrorMessage(QStringLiteral("Скопированная ячейка уже не существует в таблице расписания.\r\n"
                                            "Похоже она была удалена другим пользоватедем."));
    }
}

void TformSchedule::ActionCopyLessonExecute() { CopyLesson(false); }
void TformSchedule::ActionCopyLesson2Execute() { CopyLesson(true); }

void TformSchedule::ActionPasteLessonExecute() {
    if (!cbAcademicYear.chosen())
        return;
    if (!cbGroup.chosen()) {
        ctx.ShowInfoMessage(kNoGroup);
        return;
    }
    // A clipboard outside the grid, such as the zeros left by EmptyClipboard, is cleared and
    // refused.
    if (CopyWeekDay < 1 || CopyWeekDay > codes::kWeekDays || CopyPairNumber < 1 || CopyPairNumber > codes::kPairs) {
        EmptyClipboard();
        ctx.ShowInfoMessage(
            QStringLiteral("Скопированная ячейка не может быть вставлена. Попробуйте скопировать ячейку заново."));
        return;
    }
    if (!hasFocusedCell()) {
        ctx.ShowInfoMessage(kNoCell);
        return;
    }
    // The target cell is checked on the server. The paste dialog opens with tag 2.
    if (IsScheduleCellFull(focusedDay(), focusedPair()) == codes::kCellFull) {
        ctx.ShowInfoMessage(kCellFull);
        return;
    }
    if (ShowLessonDialog(QStringLiteral("TformSCHEDULESetSchedule"), 2))
        ActionRefreshExecute();
}

void TformSchedule::SetCopyCaption(const QString& caption) {
    ActionCopyLesson.caption = caption;
    ToolButtonCopyLessonHint = caption;
}

void TformSchedule::setFocusedCell(int row, int column) {
    focusedRow = row;
    focusedColumn = column;
    GridScheduleTVFocusedItemChanged();
}

void TformSchedule::GridScheduleTVFocusedItemChanged() {
    if (!hasFocusedCell())
        return;
    // An even-only cell enables only Copy2 and keeps the previous caption. A full cell enables
    // both actions.
    switch (mark(focusedPair(), focusedDay())) {
    case codes::kCellOdd:
        SetCopyCaption(QStringLiteral("Копировать нечетное занятие"));
        ActionCopyLesson.enabled = true;
        ActionCopyLesson2.enabled = false;
        break;
    case codes::kCellEven:
        ActionCopyLesson.enabled = false;
        ActionCopyLesson2.enabled = true;
        break;
    case codes::kCellFull:
        SetCopyCaption(QStringLiteral("Копировать нечетное занятие"));
        ActionCopyLesson.enabled = true;
        ActionCopyLesson2.enabled = true;
        break;
    case codes::kCellEveryWeek:
        SetCopyCaption(QStringLiteral("Копировать занятие"));
        ActionCopyLesson.enabled = true;
        ActionCopyLesson2.enabled = false;
        break;
    default:
        ActionCopyLesson.enabled = false;
        ActionCopyLesson2.enabled = false;
        break;
    }
}

// ---------------------------------------------------------------------------
// Spreadsheet exports
// ---------------------------------------------------------------------------

void TformSchedule::RunExport(int kind) {
    ExportRequest r;
    r.facultyId = facultyId();
    r.facultyName = cbDepartment.text();
    r.acadYearId = academicYearId();
    r.acadYearName = cbAcademicYear.text();
    r.isSemestrAutumn = IsSemestrAutumn;
    r.semesterName = cbSemestr.text();
    // Exports get every group listed in the combo, not only the chosen one.
    r.groupIds = strGroupIDs;
    r.groupNames = cbGroup.items;
    r.templatesFolder = exportTemplatesFolder;
    r.outputFolder = exportOutputFolder;
    // lastExportFile takes whatever run returns.
    lastExportFile = ScheduleExport(ctx, r).run(static_cast<ExportKind>(kind));
}

void TformSchedule::ActionExportByEmployeesExecute() {
    // Cleared first, so an export that is refused leaves no stale file name. By employees needs a
    // faculty, ByGroups1 needs a group, and ByGroups2 needs only the year.
    lastExportFile.clear();
    if (!ctx.DM.connected() || !cbAcademicYear.chosen() || !cbDepartment.chosen())
        return;
    RunExport(int(ExportKind::ByEmployees));
}

void TformSchedule::ActionExportByGroups1Execute() {
    lastExportFile.clear();
    if (!ctx.DM.connected() || !cbAcademicYear.chosen() || !cbGroup.chosen())
        return;
    RunExport(int(ExportKind::ByGroups1));
}

void TformSchedule::ActionExportByGroups2Execute() {
    lastExportFile.clear();
    if (!ctx.DM.connected() || !cbAcademicYear.chosen())
        return;
    RunExport(int(ExportKind::ByGroups2));
}

void TformSchedule::ActionExportNagruzkiGroupsExecute() {
    lastExportFile.clear();
    // This export does not check the connection, unlike the other three.
    if (!cbAcademicYear.chosen() || !cbGroup.chosen())
        return;
    RunExport(int(ExportKind::NagruzkiGroups));
}

// ---------------------------------------------------------------------------
// Report links
// ---------------------------------------------------------------------------

void TformSchedule::OpenReport(const QString& reportName) { openServerReport(ctx, reportName); }

void TformSchedule::N15Click() { OpenReport(QStringLiteral("s_rasp")); }
// Both entry points open the same s_rasp report.
void TformSchedule::cxButton1Click() { OpenReport(QStringLiteral("s_rasp")); }
void TformSchedule::N20Click() { OpenReport(QStringLiteral("raspisanie_kaf")); }
void TformSchedule::N16Click() { OpenReport(QStringLiteral("rasp_techer")); }
void TformSchedule::N18Click() { OpenReport(QStringLiteral("rasp_auditoriy")); }
void TformSchedule::N19Click() { OpenReport(QStringLiteral("raspisanie_aud_full")); }
void TformSchedule::N21Click() { OpenReport(QStringLiteral("raspisanie_group")); }

// ---------------------------------------------------------------------------
// Older reference editors
// ---------------------------------------------------------------------------

void TformSchedule::N9Click() {
    // Each editor is built on the stack, shown modally and destroyed when it closes. The board is
    // not refreshed afterwards.
    TForm1 form(ctx);
    ctx.ui.showModal(form);
}

void TformSchedule::N13Click() {
    TForm7 form(ctx);
    ctx.ui.showModal(form);
}

void TformSchedule::N22Click() {
    TForm10 form(ctx);
    ctx.ui.showModal(form);
}

void TformSchedule::N24Click() {
    TForm11 form(ctx);
    ctx.ui.showModal(form);
}

}  // namespace tt
