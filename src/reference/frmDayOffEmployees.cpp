/*
 * Shows the non-working slots of the teachers of one of the user's faculties, keyed by id_teacher
 * and shown by FIO. Showing it loads the user's faculties, the semester and the years, then reads
 * the list through a stored procedure with the faculty, year and autumn flag. Picking a faculty
 * reads the list again and stores that faculty in the shared context.
 */
#include "frmDayOffEmployees.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformDayOffEmployees::TformDayOffEmployees(AppContext& ctx)
    : DayOffListWindow(ctx, kNumber, DayOffKind::Employee, QStringLiteral("ADOQDayOffEmployees"),
                       QStringLiteral("id_teacher"), QStringLiteral("FIO")) {}

void TformDayOffEmployees::FormShow() {
    LoadUserFaculties(ctx, cbDepartment);
    RestoreSemestr(ctx);
    LoadAcademicYears(ctx);
    OpenDayOffList();
}

// Gives an empty string when no faculty is chosen or the index lies past ctx.UserFacultyIDs, so
// readList then sends toInt() of it, which is 0.
QString TformDayOffEmployees::facultyId() const {
    return cbDepartment.chosen() && cbDepartment.index < ctx.UserFacultyIDs.size() ? ctx.UserFacultyIDs.at(cbDepartment.index)
                                                                                   : QString();
}

void TformDayOffEmployees::cbDepartmentClick() {
    OpenDayOffList();
    // Only a real choice is remembered, so clearing the choice keeps the previous
    // RememberedDepartmentID.
    if (cbDepartment.chosen())
        ctx.RememberedDepartmentID = facultyId();
}

ProcResult TformDayOffEmployees::readList() {
    return ctx.DM.callProcedure(QStringLiteral("SCHDayOffEmployeesList"),
                                {{QStringLiteral("id_faculty"), facultyId().toInt()},
                                 {QStringLiteral("AcadYearID"), yearId()},
                                 {QStringLiteral("IsSemestrAutumn"), semesterFlag()}});
}

std::unique_ptr<TformAddEditDayOff> TformDayOffEmployees::makeEditor() {
    return std::make_unique<TformAddEditDayOffEmployee>(ctx, *this);
}

}  // namespace tt
