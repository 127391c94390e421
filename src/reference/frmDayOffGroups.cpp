/*
 * Shows the non-working slots of the groups of one speciality. The speciality is reached through a
 * cascade of choices: faculty, form of study, direction, speciality. A change at any level reloads
 * every level below it and then reads the list again. The list is read through a stored procedure
 * with the speciality, academic year and autumn flag, and the faculty pick is stored in the shared
 * context.
 */
#include "frmDayOffGroups.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformDayOffGroups::TformDayOffGroups(AppContext& ctx)
    : DayOffListWindow(ctx, kNumber, DayOffKind::Group, QStringLiteral("ADOQDayOffGroups"), QStringLiteral("id_group"),
                       QStringLiteral("GroupName")) {}

void TformDayOffGroups::FormShow() {
    LoadUserFaculties(ctx, cbDepartment);
    LoadEducationForms(ctx);
    LoadDirections(ctx);
    LoadSpecialities(ctx);
    RestoreSemestr(ctx);
    LoadAcademicYears(ctx);
    OpenDayOffList();
}

void TformDayOffGroups::cbDepartmentClick() {
    // Closes the list before the cascade, so the previous speciality's rows are not left in the
    // grid while the lower choices reload.
    list().close();
    LoadEducationForms(ctx);
    LoadDirections(ctx);
    LoadSpecialities(ctx);
    OpenDayOffList();
    if (cbDepartment.chosen())
        ctx.RememberedDepartmentID = facultyId();
}

void TformDayOffGroups::cbEducationFormClick() {
    // The form of study narrows directions and directions narrow specialities, so both are
    // reloaded in that order.
    LoadDirections(ctx);
    LoadSpecialities(ctx);
    OpenDayOffList();
}

void TformDayOffGroups::cbDirectionClick() {
    LoadSpecialities(ctx);
    OpenDayOffList();
}

void TformDayOffGroups::cbSpecialityClick() { OpenDayOffList(); }

ProcResult TformDayOffGroups::readList() {
    return ctx.DM.callProcedure(QStringLiteral("SCHDayOffGroupsList"),
                                {{QStringLiteral("id_speciality"), specialityId()},
                                 {QStringLiteral("AcadYearID"), yearId()},
                                 {QStringLiteral("IsSemestrAutumn"), semesterFlag()}});
}

std::unique_ptr<TformAddEditDayOff> TformDayOffGroups::makeEditor() {
    return std::make_unique<TformAddEditDayOffGroup>(ctx, *this);
}

}  // namespace tt
