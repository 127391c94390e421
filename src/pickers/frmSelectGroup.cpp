/*
 * Lets the clerk pick a study group in three steps: a faculty the current user is linked to, one
 * of its education forms, then its groups of the academic year, optionally of one course. FormShow
 * loads the three lists in that order, and each step stays empty when the one before has nothing
 * chosen. A new faculty reloads both the forms and the groups. Selecting writes the group's id and
 * name into the context.
 */
#include "frmSelectGroup.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSelectGroup::TformSelectGroup(AppContext& ctx) : ADOQGroup(ctx.DM, QStringLiteral("ADOQGroup")), ctx_(ctx) {
    // Index 0 means every course; indexes 1 to 6 carry the course number as their text.
    cbCourse.items = {QStringLiteral("<Все>"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                      QStringLiteral("4"),     QStringLiteral("5"), QStringLiteral("6")};
    cbCourse.index = 0;
}

void TformSelectGroup::FormShow() {
    LoadDepartments();
    LoadEducationForms();
    LoadGroups();
}

void TformSelectGroup::LoadDepartments() {
    cbDepartment.clear();
    strDepartmentIDs.clear();
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    // Only faculties tied to the current user through user_faculty are listed, and only while that
    // user is visible.
    q.setSql(QStringLiteral("SELECT ZUR_User.id_ZUR_user, faculty.id_faculty, faculty.\"p23-1\" FROM ZUR_User "
                            "INNER JOIN user_faculty ON ZUR_User.id_ZUR_user = user_faculty.id_login "
                            "INNER JOIN faculty ON user_faculty.faculty = faculty.id_faculty "
                            "WHERE ZUR_User.visible = 1 AND ZUR_User.id_ZUR_user = ?"),
             {ctx_.CurrentUserId});
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        cbDepartment.items << q.text(QStringLiteral("p23-1"));
        strDepartmentIDs << q.text(QStringLiteral("id_faculty"));
    }
    q.close();
    if (cbDepartment.items.isEmpty())
        return;
    // The faculty kept in the context is preselected when present; otherwise the first one is.
    const int wanted = int(strDepartmentIDs.indexOf(ctx_.GroupPickerFacultyID));
    cbDepartment.index = wanted >= 0 ? wanted : 0;
}

void TformSelectGroup::LoadEducationForms() {
    cbEducationForm.clear();
    strEducationFormIDs.clear();
    if (!cbDepartment.chosen())
        return;
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM SCHEducationFormList WHERE id_faculty = ? ORDER BY p108"),
             {strDepartmentIDs.at(cbDepartment.index).toInt()});
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        cbEducationForm.items << q.text(QStringLiteral("p108"));
        strEducationFormIDs << q.text(QStringLiteral("id_f_educ"));
    }
    q.close();
    if (!cbEducationForm.items.isEmpty())
        cbEducationForm.index = 0;
}

void TformSelectGroup::LoadGroups() {
    ADOQGroup.close();
    if (!cbDepartment.chosen() || !cbEducationForm.chosen())
        return;
    QString sql = QStringLiteral("SELECT id_group, p20, id_rate FROM SCHGroupByRateList WHERE id_faculty = ? "
                                 "AND id_f_educ = ? AND id_a_year = ?");
    // valAcadYearID is read as a number, and text that is not one gives 0.
    QVariantList values{strDepartmentIDs.at(cbDepartment.index).toInt(),
                        strEducationFormIDs.at(cbEducationForm.index).toInt(), valAcadYearID.toInt()};
    if (cbCourse.index > 0) {
        sql += QStringLiteral(" AND id_rate = ?");
        // Example: the course entry "3" adds id_rate = 3, while "<Все>" at index 0 adds nothing.
        values << cbCourse.text().toInt();
    }
    sql += QStringLiteral(" ORDER BY id_rate, p20");
    ADOQGroup.setSql(sql, values);
    ADOQGroup.open();
}

void TformSelectGroup::cbDepartmentClick() {
    ADOQGroup.close();
    LoadEducationForms();
    LoadGroups();
}

void TformSelectGroup::cmdSelectClick() {
    if (!ADOQGroup.isOpen() || ADOQGroup.isEmpty() || ADOQGroup.eof()) {
        ctx_.ShowInfoMessage(QStringLiteral("Выберите группу."));
        return;
    }
    ctx_.PickedGroupID = ADOQGroup.text(QStringLiteral("id_group"));
    ctx_.PickedGroupName = ADOQGroup.text(QStringLiteral("p20"));
    closeWith(mrOk);
}

}  // namespace tt
