/*
 * Lets the clerk pick a teacher from a department's list, narrowed by a name filter, and look at
 * that teacher's week. A second dialog searches all employees and hands a teacher id back for
 * preselection. FormShow fills the departments, choosing the subject's department when an editor
 * is open, then loads its teachers and locates the teacher id kept in the context. The department
 * query, the name filter and the located row all act on one query object, so the filter is
 * reapplied after each reload. Picking writes the first or second teacher's id and name into the
 * context.
 */
#include "frmSelectEmployee.h"

#include "PickerContext.h"
#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSelectEmployee::TformSelectEmployee(AppContext& ctx)
    : ADOQEmployeePPS(ctx.DM, QStringLiteral("ADOQEmployeePPS")), ctx_(ctx) {}

void TformSelectEmployee::openFrom(const PickerOrigin& origin) {
    origin_ = origin;
    cxButton1Visible = false;
}

QString TformSelectEmployee::subjectDepartmentId() const {
    if (origin_)
        return {};
    const LessonEditorContext* editor = openLessonEditor(ctx_);
    return editor ? editor->chosenKafedraID() : QString();
}

void TformSelectEmployee::FormShow() {
    LoadSubjectDepartments();
    PreselectEmployee();
}

void TformSelectEmployee::LoadSubjectDepartments() {
    cbDepartment.clear();
    strDepartmentIDs.clear();
    // Index 0 is the "<нет>" entry with id -1, so each department sits one index past its query
    // row.
    strDepartmentIDs << QStringLiteral("-1");
    cbDepartment.items << QStringLiteral("<нет>");
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    const QString subjectDepartment = subjectDepartmentId();
    if (!subjectDepartment.isEmpty()) {
        // The subject's department first, then every department that has study plan rows.
        q.setSql(QStringLiteral("SELECT id_kafedra, f1, sort FROM (SELECT id_kafedra, f1, 0 AS sort FROM kafedra "
                                "WHERE (id_kafedra = ?) UNION ALL SELECT kafedra_1.id_kafedra, kafedra_1.f1, 1 AS sort "
                                "FROM kafedra AS kafedra_1 INNER JOIN educ_sh ON kafedra_1.id_kafedra = educ_sh.id_kafedra "
                                "GROUP BY kafedra_1.id_kafedra, kafedra_1.f1) AS KAF ORDER BY sort, f1"),
                 {subjectDepartment.toInt()});
    } else {
        // Without a lesson there is no subject: every department, none chosen first.
        q.setSql(QStringLiteral("SELECT id_kafedra, f1 FROM kafedra ORDER BY f1"));
    }
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        strDepartmentIDs << q.text(QStringLiteral("id_kafedra"));
        cbDepartment.items << q.text(QStringLiteral("f1"));
    }
    q.close();
    // Row 1 is the subject's own department, since its branch sorts first; the same department may
    // appear again among the study-plan ones.
    if (cbDepartment.items.size() > 1 && !subjectDepartment.isEmpty()) {
        cbDepartment.index = 1;
        cbDepartmentClick();
    }
}

void TformSelectEmployee::PreselectEmployee() {
    if (!cbDepartment.items.isEmpty()) {
        // indexOf finds the first match, so a subject department listed twice resolves to index 1.
        // With no subject, the empty id matches nothing and "<нет>" is chosen.
        const int at = int(strDepartmentIDs.indexOf(subjectDepartmentId()));
        cbDepartment.index = at >= 0 ? at : 0;
        cbDepartmentClick();
    }
    // With no id kept from a search, nothing is located.
    if (!ctx_.EmployeePickerTeacherID.isEmpty())
        ADOQEmployeePPS.locate(QStringLiteral("id_teacher"), ctx_.EmployeePickerTeacherID);
}

void TformSelectEmployee::cbDepartmentClick() {
    // Example: "<нет>" carries -1, which becomes 0, so the query asks for department 0.
    QString id = cbDepartment.chosen() ? strDepartmentIDs.value(cbDepartment.index) : QString();
    if (id.isEmpty() || id.toInt() < 0)
        id = QStringLiteral("0");
    ADOQEmployeePPS.close();
    // The department's teachers come first (sort 1). Every row of t_fio follows (sort 2), with
    // department 0, post "-" and an upper-cased name, each part ordered by name, so a teacher may
    // appear in both parts.
    ADOQEmployeePPS.setSql(QStringLiteral("SELECT id_teacher, id_kafedra, t_fio, post, sort FROM (SELECT SCHEmployeeList.id_teacher, "
                                          "SCHEmployeeList.id_kafedra, SCHEmployeeList.t_fio, SCHEmployeeList.post, 1 AS sort "
                                          "FROM SCHEmployeeList INNER JOIN kafedra ON SCHEmployeeList.id_kafedra = kafedra.id_kafedra "
                                          "WHERE (SCHEmployeeList.id_kafedra = ?) UNION ALL SELECT id_teacher, 0 AS id_kafedra, "
                                          "UPPER(t_fio) AS t_fio, '-' AS post, 2 AS sort FROM t_fio) AS Emp ORDER BY sort, t_fio"),
                           {id.toInt()});
    ADOQEmployeePPS.open();
    EditEmployeeFIOChange();  // a name filter in force stays in force
}

void TformSelectEmployee::EditEmployeeFIOChange() {
    if (!ADOQEmployeePPS.isOpen())
        return;
    // Filtering is switched off first, so emptying the box shows every row again.
    ADOQEmployeePPS.setFiltered(false);
    if (EditEmployeeFIO.trimmed().isEmpty())
        return;
    // The typed text as it stands, blanks included; letter case does not matter.
    const QString typed = EditEmployeeFIO;
    // The typed text is captured by value, so later typing needs a new call. Example: "иван"
    // matches "ИВАНОВ", but a leading blank in " иван" must match a blank in the name too.
    ADOQEmployeePPS.setFilter([typed](const QueryObject& q, int row) {
        return q.rawValue(row, q.columnIndex(QStringLiteral("t_fio"))).toString().contains(typed, Qt::CaseInsensitive);
    });
    ADOQEmployeePPS.setFiltered(true);
}

bool TformSelectEmployee::pick(bool second) {
    // An empty, closed or past-the-end list picks nothing and leaves the dialog open.
    if (!ADOQEmployeePPS.isOpen() || ADOQEmployeePPS.isEmpty() || ADOQEmployeePPS.eof()) {
        ctx_.ShowInfoMessage(QStringLiteral("Не выбрано ни одной записи."));
        return false;
    }
    const int id = ADOQEmployeePPS.integer(QStringLiteral("id_teacher"));
    const QString name = ADOQEmployeePPS.text(QStringLiteral("t_fio"));
    if (second) {
        ctx_.PickedEmployee2ID = id;
        ctx_.PickedEmployee2Name = name;
    } else {
        ctx_.PickedEmployeeID = id;
        ctx_.PickedEmployeeName = name;
    }
    closeWith(mrOk);
    return true;
}

void TformSelectEmployee::cmdOKClick() { pick(false); }
void TformSelectEmployee::cxButton1Click() {
    // The button is hidden for an origin, and this guard keeps a call then from setting a second
    // teacher.
    if (cxButton1Visible)
        pick(true);
}

void TformSelectEmployee::cxButton2Click() {
    if (!ADOQEmployeePPS.isOpen() || ADOQEmployeePPS.eof())
        return;
    Label3 = ADOQEmployeePPS.text(QStringLiteral("t_fio"));
    QueryObject& timetable = ctx_.DM.ADOQ_Emp_Sched;
    timetable.close();
    // The teacher's week in the academic year and semester of the window that opened the picker:
    // the opener's own, else the board's.
    int year = 0;
    int autumn = 1;
    // Example: an origin with yearId 0, or a board with no year chosen, leaves year 0 and the
    // timetable closed.
    if (origin_) {
        year = origin_->yearId;
        autumn = origin_->semesterFlag;
    } else if (const BoardContext* board = openBoard(ctx_); board && board->academicYearChosen()) {
        year = board->academicYearId().toInt();
        autumn = board->semesterFlag();
    }
    if (year == 0)
        return;
    // A semester flag of 1 maps to the autumn half-year id; any other value takes the spring one.
    const ProcResult r = ctx_.DM.callProcedure(
        QStringLiteral("SP_Schedule_teacher_Select"),
        {{QStringLiteral("AcadYearID"), year},
         {QStringLiteral("id_w_s"), autumn == 1 ? codes::kAutumnHalfYearId : codes::kSpringHalfYearId},
         {QStringLiteral("EmployeeID"), ADOQEmployeePPS.integer(QStringLiteral("id_teacher"))}});
    timetable.openWith(r.columns, r.rows);
}

bool TformSelectEmployee::isShadedRow(const QueryObject& timetable, int row) {
    // Only an isOdd of exactly 1 shades the row.
    return timetable.value(row, QStringLiteral("isOdd")).toInt() == 1;
}

void TformSelectEmployee::cmdFindEmployeeClick() {
    // The name filter is cleared first, so the teacher the search returns is not hidden by it.
    EditEmployeeFIO.clear();
    EditEmployeeFIOChange();
    TformFindEmployee search(ctx_);
    // Only an OK reselects the department and locates the found teacher; a cancel leaves the list
    // as it is.
    if (ctx_.ui.showModal(search) == mrOk)
        PreselectEmployee();
}

// ---------------------------------------------------------------------------
// Search
// ---------------------------------------------------------------------------

TformFindEmployee::TformFindEmployee(AppContext& ctx)
    : ADOQFoundRecords(ctx.DM, QStringLiteral("ADOQFoundRecords")), ctx_(ctx) {}

void TformFindEmployee::FormShow() {
    LoadFaculties();
    LoadSubDepartments();
}

void TformFindEmployee::LoadFaculties() {
    cbDepartment.clear();
    strDepartmentIDs.clear();
    // A blank entry heads the list at index 0 and stands for no condition, since cmdFindClick
    // filters only on an index above 0.
    cbDepartment.items << QStringLiteral(" ");
    strDepartmentIDs << QStringLiteral(" ");
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT id_faculty, \"p23-1\" FROM faculty ORDER BY \"p23-1\""));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        cbDepartment.items << q.text(QStringLiteral("p23-1"));
        strDepartmentIDs << q.text(QStringLiteral("id_faculty"));
    }
    q.close();
    cbDepartment.index = 0;
}

void TformFindEmployee::LoadSubDepartments() {
    cbSubDepartment.clear();
    strSubDepartmentIDs.clear();
    cbSubDepartment.items << QStringLiteral(" ");
    strSubDepartmentIDs << QString();
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT id_kafedra, f1 FROM kafedra ORDER BY f1"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        cbSubDepartment.items << q.text(QStringLiteral("f1"));
        strSubDepartmentIDs << q.text(QStringLiteral("id_kafedra"));
    }
    q.close();
    cbSubDepartment.index = 0;
}

void TformFindEmployee::cmdClearClick() {
    ADOQFoundRecords.close();
    cbDepartment.index = cbDepartment.items.isEmpty() ? -1 : 0;
    cbSubDepartment.index = cbSubDepartment.items.isEmpty() ? -1 : 0;
    EditFIO.clear();
}

void TformFindEmployee::cmdFindClick() {
    ADOQFoundRecords.close();
    QStringList conditions;
    QVariantList values;
    // Conditions and their values are added in step, so the i-th placeholder gets the i-th value.
    if (cbDepartment.index > 0) {
        conditions << QStringLiteral("id_faculty = ?");
        values << strDepartmentIDs.value(cbDepartment.index).toInt();
    }
    if (cbSubDepartment.index > 0) {
        conditions << QStringLiteral("id_kafedra = ?");
        values << strSubDepartmentIDs.value(cbSubDepartment.index).toInt();
    }
    if (!EditFIO.trimmed().isEmpty()) {
        // Letter case does not matter, as in the picker's filter.
        conditions << QStringLiteral("UPPER(t_fio) LIKE UPPER(?)");
        // Example: "петр" becomes "%петр%", and with both sides upper-cased, "ПЕТРОВ" matches.
        values << QStringLiteral("%") + EditFIO + QStringLiteral("%");
    }
    // The check runs on the raw name text; when it fails, the found list stays closed and no query
    // runs.
    if (HasDangerousSql(EditFIO)) {
        ctx_.ShowErrorMessage(QStringLiteral("Запрос содержит недопустимые символы (потенциально опасный код),\r\n"
                                             " поэтому не может быть выполнен."));
        return;
    }
    QString sql = QStringLiteral("SELECT * FROM SCHEmployeeList");
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += QStringLiteral(" ORDER BY t_fio");
    ADOQFoundRecords.setSql(sql, values);
    ADOQFoundRecords.open();
}

void TformFindEmployee::cmdSelectClick() {
    if (!ADOQFoundRecords.isOpen() || ADOQFoundRecords.isEmpty() || ADOQFoundRecords.eof())
        return;
    // Only the teacher id goes back; the picker uses it to locate the row after reloading its
    // list.
    ctx_.EmployeePickerTeacherID = ADOQFoundRecords.text(QStringLiteral("id_teacher"));
    closeWith(mrOk);
}

}  // namespace tt
