/*
 * Backs the timetable viewer window: department, education form and group lists, a chosen teacher
 * and auditory, and a grid of week slots with the lessons of every chosen object.
 * FillOccupancyGrid reads each object's lessons, a group's straight from the view and a teacher's
 * or auditory's as ids from the lesson table and then the view rows with those ids. Each slot gets
 * its odd-week text over a hyphen line over its even-week text. Feed changes that touch a chosen
 * object refresh the grid, held back while a picker is open.
 */
#include "frmSCHEDULEView.h"

#include "shell/ChangeFeed.h"

#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSet>
#include <QSqlQuery>

namespace tt {

namespace {

// Line break inside a cell's text.
const QString kBreak = QStringLiteral("\r\n");

// The lessons of the chosen objects, in the order of the week, so that the lessons of one slot
// come out in a fixed order (subgroups in their order). The lesson view's year and semester are
// its stream groups' copies, which only the group's index leads with: asked for a teacher's or an
// auditory's lessons by them, the servers read the lessons of every year (SQLite) or join the
// whole view before they keep a few (PostgreSQL).
const QString kLessonsOrder = QStringLiteral(" ORDER BY WeekDayID, PairNumber, SubGroup, ID");

// A lesson with no FIO names its department instead.
QString teacherOf(const QueryObject& q) {
    const QString fio = q.text(QStringLiteral("FIO"));
    return fio.isEmpty() ? q.text(QStringLiteral("KafedraFullName")) : fio;
}

// One slot's two halves of text.
struct Halves {
    QString odd;
    QString even;
};

// No break goes before the first entry of a half.
void append(QString& half, const QString& entry) {
    if (!half.isEmpty())
        half += kBreak;
    half += entry;
}

}  // namespace

TformSCHEDULEView::TformSCHEDULEView(AppContext& ctx)
    : ChildWindow(ctx, kNumber, childWindowCaption(kNumber)),
      ADOQScheduleByGroup(ctx.DM, QStringLiteral("ADOQScheduleByGroup")),
      ADOQScheduleByEmployee(ctx.DM, QStringLiteral("ADOQScheduleByEmployee")),
      ADOQScheduleByAuditory(ctx.DM, QStringLiteral("ADOQScheduleByAuditory")) {}

TformSCHEDULEView::Statement TformSCHEDULEView::groupLessons(int yearId, int semesterFlag, int groupId) {
    return {QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND GroupID = ?") +
                kLessonsOrder,
            {yearId, semesterFlag, groupId}};
}

// Read from the lesson table, which is led by its own year and semester; the teacher may be the
// first or the second one.
TformSCHEDULEView::Statement TformSCHEDULEView::teacherLessonIds(int yearId, int semesterFlag, int teacherId) {
    return {QStringLiteral("SELECT ID FROM SCHSchedule WHERE (EmployeeID = ? OR EmployeeID2 = ?) AND AcadYearID = ? "
                           "AND IsSemestrAutumn = ?"),
            {teacherId, teacherId, yearId, semesterFlag}};
}

TformSCHEDULEView::Statement TformSCHEDULEView::auditoryLessonIds(int yearId, int semesterFlag, int auditoryId) {
    return {QStringLiteral("SELECT ID FROM SCHSchedule WHERE AuditoryID = ? AND AcadYearID = ? AND IsSemestrAutumn = ?"),
            {auditoryId, yearId, semesterFlag}};
}

// One mark per id; never called with no ids, since "IN ()" is not valid SQL.
TformSCHEDULEView::Statement TformSCHEDULEView::lessonsWithIds(const QVariantList& ids) {
    QStringList marks;
    marks.fill(QStringLiteral("?"), ids.size());
    return {QStringLiteral("SELECT * FROM SCHScheduleList WHERE ID IN (") + marks.join(QStringLiteral(", ")) +
                QLatin1Char(')') + kLessonsOrder,
            ids};
}

int TformSCHEDULEView::groupId() const {
    // Index 0 is the "<не выбрана>" entry, and it, like an index outside the list, gives 0,
    // meaning no group.
    return cbGroup.index > 0 && cbGroup.index < strGroupIDs.size() ? strGroupIDs.at(cbGroup.index).toInt() : 0;
}

int TformSCHEDULEView::facultyId() const {
    return cbDepartment.chosen() && cbDepartment.index < strDepartmentIDs.size() ? strDepartmentIDs.at(cbDepartment.index).toInt() : 0;
}

// Pickers open at the window's year and semester and in the building of the last auditory picked.
PickerOrigin TformSCHEDULEView::pickerOrigin() const { return PickerOrigin{yearId(), semesterFlag(), pickedBuildingId_}; }

// Departments load before education forms and forms before groups, since each list is read for the
// choice above it.
void TformSCHEDULEView::FormShow() {
    followChanges();
    cmdClearEmployeeClick();
    cmdClearAuditoryClick();
    LoadDepartments();
    LoadEducationForms();
    RestoreSemestr(ctx);
    LoadAcademicYears(ctx);
    LoadGroups();
    cbAcademicYearClick();
}

void TformSCHEDULEView::FormClose() {
    ADOQScheduleByGroup.close();
    ADOQScheduleByEmployee.close();
    ADOQScheduleByAuditory.close();
    ChildWindow::FormClose();
}

void TformSCHEDULEView::LoadDepartments() {
    cbDepartment.clear();
    strDepartmentIDs.clear();
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT id_faculty, \"p23-1\" FROM faculty ORDER BY \"p23-1\""), {},
               QStringLiteral("id_faculty"), QStringLiteral("p23-1"), cbDepartment, strDepartmentIDs);
    if (cbDepartment.items.isEmpty())
        return;
    const QString remembered = ctx.RememberedDepartmentID.trimmed();
    // A remembered department that is no longer listed falls back to the first one.
    const int at = remembered.isEmpty() ? -1 : int(strDepartmentIDs.indexOf(remembered));
    cbDepartment.index = at >= 0 ? at : 0;
}

void TformSCHEDULEView::LoadEducationForms() {
    cbEducationForm.clear();
    strEducationFormIDs.clear();
    // Without a department the forms list stays empty, so LoadGroups keeps only the placeholder
    // entry.
    if (!cbDepartment.chosen())
        return;
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT * FROM SCHEducationFormList WHERE id_faculty = ? ORDER BY p108"),
               {facultyId()}, QStringLiteral("id_f_educ"), QStringLiteral("p108"), cbEducationForm, strEducationFormIDs);
}

void TformSCHEDULEView::LoadGroups() {
    cbGroup.clear();
    strGroupIDs.clear();
    // The placeholder's empty id keeps the combo entries and strGroupIDs aligned index for index.
    cbGroup.items << QStringLiteral("<не выбрана>");
    strGroupIDs << QString();
    cbGroup.index = 0;
    if (!cbEducationForm.chosen())
        return;
    QueryObject& q = ctx.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT id_group, p20 FROM SCHGroupList WHERE id_faculty = ? AND id_f_educ = ? ORDER BY p21 DESC, p20"),
             {facultyId(), ChosenId(strEducationFormIDs, cbEducationForm).toInt()});
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        strGroupIDs << q.text(QStringLiteral("id_group"));
        cbGroup.items << q.text(QStringLiteral("p20"));
    }
    // ADOQTemp is the shared scratch query and is closed after use.
    q.close();
}

void TformSCHEDULEView::cbDepartmentClick() {
    ClearOccupancyGrid();
    LoadEducationForms();
    LoadGroups();
    FillOccupancyGrid();
}

void TformSCHEDULEView::cbEducationFormClick() {
    LoadGroups();
    FillOccupancyGrid();
}

void TformSCHEDULEView::cmdClearGroupClick() {
    if (!cbGroup.items.isEmpty())
        cbGroup.index = 0;
    FillOccupancyGrid();
}

void TformSCHEDULEView::cmdClearEmployeeClick() {
    EditEmployeeFIO.clear();
    SELECTEmployeeID = 0;
    FillOccupancyGrid();
}

void TformSCHEDULEView::cmdClearAuditoryClick() {
    EditAuditoryName.clear();
    SELECTAuditoryID = 0;
    FillOccupancyGrid();
}

void TformSCHEDULEView::ActionRefreshExecute() {
    // The focused cell is restored after the refill.
    const int row = focusedRow;
    const int column = focusedColumn;
    FillOccupancyGrid();
    focusedRow = row;
    focusedColumn = column;
}

// While the picker is open, feed changes only mark a refresh as pending; it runs once the picker
// closes, before the caller applies the pick.
bool TformSCHEDULEView::showPicker(ModalDialog& picker) {
    pickerOpen_ = true;
    const int result = ctx.ui.showModal(picker);
    pickerOpen_ = false;
    if (refreshPending)
        refreshForChange();
    return result == mrOk;
}

// Nothing chosen means nothing to refresh; an everything-change always refreshes; otherwise the
// change must be in the shown semester and name the chosen group, teacher or auditory.
bool TformSCHEDULEView::affectedBy(const Change& change) const {
    if (!chosen())
        return false;
    if (change.everything)
        return true;
    if (!change.inSemester(yearId(), semesterFlag()))
        return false;
    const int group = groupId();
    return (group != 0 && change.groups.contains(group)) ||
           (SELECTEmployeeID != 0 && change.teachers.contains(SELECTEmployeeID)) ||
           (SELECTAuditoryID != 0 && change.auditories.contains(SELECTAuditoryID));
}

void TformSCHEDULEView::refreshForChange() {
    if (pickerOpen_) {
        refreshPending = true;
        return;
    }
    refreshPending = false;
    // The live-refresh callback runs even when the read failed.
    try {
        ActionRefreshExecute();
    } catch (const SqlError&) {
        // The grid keeps what it showed; the next change or the clerk's refresh tries again.
    }
    if (onLiveRefresh)
        onLiveRefresh();
}

void TformSCHEDULEView::ActionSelectEmployeeExecute() {
    if (!objectButtonsWork())
        return;
    TformSelectEmployee picker(ctx);
    picker.openFrom(pickerOrigin());
    if (!showPicker(picker))
        return;
    // The picker leaves its choice in the context once it closes with OK.
    EditEmployeeFIO = ctx.PickedEmployeeName;
    SELECTEmployeeID = ctx.PickedEmployeeID;
    FillOccupancyGrid();
}

void TformSCHEDULEView::ActionSelectAuditoryExecute() {
    if (!objectButtonsWork())
        return;
    TformSelectAuditory picker(ctx);
    picker.openFrom(pickerOrigin());
    if (!showPicker(picker))
        return;
    // Kept so the next picker opens in this building.
    pickedBuildingId_ = picker.buildingId();
    EditAuditoryName = ctx.PickedAuditoryName;
    SELECTAuditoryID = ctx.PickedAuditoryID;
    FillOccupancyGrid();
}

void TformSCHEDULEView::ClearOccupancyGrid() {
    for (auto& row : cells_)
        row.fill(QString());
}

void TformSCHEDULEView::FillOccupancyGrid() {
    ClearOccupancyGrid();
    const int group = groupId();
    // With no object chosen the grid stays empty and no query runs.
    if (group == 0 && SELECTEmployeeID == 0 && SELECTAuditoryID == 0)
        return;
    const int year = yearId();
    const int autumn = semesterFlag();

    enum class Object { Group, Teacher, Auditory };
    struct Source {
        Object object;
        QueryObject* lessons;
    };
    QList<Source> sources;
    // Objects are added in the order group, teacher, auditory, and their lessons appear in each
    // slot in that order.
    auto open = [&](Object object, QueryObject& lessons, const Statement& statement) {
        lessons.close();
        lessons.setSql(statement.sql, statement.values);
        lessons.open();
        sources.append({object, &lessons});
    };
    if (group != 0)
        open(Object::Group, ADOQScheduleByGroup, groupLessons(year, autumn, group));
    auto openByIds = [&](Object object, QueryObject& lessons, const Statement& idStatement) {
        QVariantList ids;
        QSqlQuery& q = ctx.DM.run(idStatement.sql, idStatement.values);
        while (q.next())
            ids << q.value(0);
        // Frees the shared query before the lesson query is opened.
        q.finish();
        lessons.close();
        // With no ids the object's query stays closed and the object adds nothing to the grid.
        if (!ids.isEmpty())
            open(object, lessons, lessonsWithIds(ids));
    };
    if (SELECTEmployeeID != 0)
        openByIds(Object::Teacher, ADOQScheduleByEmployee, teacherLessonIds(year, autumn, SELECTEmployeeID));
    if (SELECTAuditoryID != 0)
        openByIds(Object::Auditory, ADOQScheduleByAuditory, auditoryLessonIds(year, autumn, SELECTAuditoryID));

    // Each object's lessons go into its slots: a lesson of every week into both halves, ahead of
    // the slot's odd-week and even-week lessons. The lesson view has a row per stream group; a
    // lesson is shown once for each object all the same.
    std::array<std::array<Halves, codes::kWeekDays>, codes::kPairs> week;
    for (const Source& source : sources) {
        // Per object, every-week entries and parity entries are gathered apart so that each slot
        // gets the every-week ones first.
        std::array<std::array<Halves, codes::kWeekDays>, codes::kPairs> everyWeek, byParity;
        // The view repeats a lesson once per stream group; within one object it is shown once.
        QSet<int> seen;
        QueryObject& q = *source.lessons;
        for (q.first(); !q.eof(); q.next()) {
            const int day = q.integer(QStringLiteral("WeekDayID"));
            const int pair = q.integer(QStringLiteral("PairNumber"));
            const int parity = q.integer(QStringLiteral("EveryWeek"));
            // Parity 0 is every week, 1 odd weeks and 2 even weeks; rows outside the grid or with
            // another parity are skipped.
            if (day < 1 || day > codes::kWeekDays || pair < 1 || pair > codes::kPairs || parity < 0 || parity > 2)
                continue;
            if (seen.contains(q.integer(QStringLiteral("ID"))))
                continue;
            seen.insert(q.integer(QStringLiteral("ID")));
            QString header;
            QString detail;
            switch (source.object) {
            case Object::Group:
                header = q.text(QStringLiteral("GroupName"));
                detail = q.text(QStringLiteral("SubjectName")) + QLatin1Char(',') + teacherOf(q) + QLatin1Char(',') +
                         q.text(QStringLiteral("AuditoryName"));
                break;
            case Object::Teacher:
                // The chosen teacher's name, also where they are the second teacher.
                header = q.integer(QStringLiteral("EmployeeID")) == SELECTEmployeeID ? q.text(QStringLiteral("FIO"))
                                                                                    : q.text(QStringLiteral("FIO2"));
                detail = q.text(QStringLiteral("Groups")) + QLatin1Char(',') + q.text(QStringLiteral("SubjectName")) +
                         QLatin1Char(',') + q.text(QStringLiteral("AuditoryName"));
                break;
            case Object::Auditory:
                header = q.text(QStringLiteral("AuditoryName"));
                detail = q.text(QStringLiteral("Groups")) + QLatin1Char(',') + q.text(QStringLiteral("SubjectName")) +
                         QLatin1Char(',') + teacherOf(q);
                break;
            }
            // "<<header>>", a line break, then the detail in brackets.
            const QString entry = QStringLiteral("<<") + header + QStringLiteral(">>") + kBreak + QLatin1Char('(') + detail +
                                  QLatin1Char(')');
            Halves& every = everyWeek[pair - 1][day - 1];
            Halves& odd = byParity[pair - 1][day - 1];
            if (parity == 0) {
                append(every.odd, entry);
                append(every.even, entry);
            } else if (parity == 1) {
                append(odd.odd, entry);
            } else {
                append(odd.even, entry);
            }
        }
        for (int p = 0; p < codes::kPairs; ++p)
            for (int d = 0; d < codes::kWeekDays; ++d) {
                Halves& slot = week[p][d];
                // Every-week entries first, then the odd-only and even-only ones.
                for (const Halves* part : {&everyWeek[p][d], &byParity[p][d]}) {
                    if (!part->odd.isEmpty())
                        append(slot.odd, part->odd);
                    if (!part->even.isEmpty())
                        append(slot.even, part->even);
                }
            }
    }

    for (int p = 0; p < codes::kPairs; ++p)
        for (int d = 0; d < codes::kWeekDays; ++d) {
            Halves& slot = week[p][d];
            if (slot.odd.isEmpty() && slot.even.isEmpty())
                continue;
            // An empty odd half becomes a break, so the hyphen line and even text keep their place
            // lower in the cell.
            if (slot.odd.isEmpty())
                slot.odd = kBreak;
            cells_[p][d] = slot.odd + kBreak + hyphenLine() + kBreak + slot.even;
        }

    // The grid holds its own texts, so the lesson queries are closed once it is filled.
    for (QueryObject* q : {&ADOQScheduleByGroup, &ADOQScheduleByEmployee, &ADOQScheduleByAuditory}) {
        q->setFiltered(false);
        q->close();
    }
}

}  // namespace tt
