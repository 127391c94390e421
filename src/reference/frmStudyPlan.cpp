#include "frmStudyPlan.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

// Shows the study plan, read-only, for one speciality, academic year and numbered semester. The
// speciality comes from the shared faculty, form, direction and speciality cascade. The years and
// semesters are loaded into parallel choice and ID lists. The query opens only when all three are
// chosen. The academic year is remembered in the context: loading selects it, and only the clerk's
// own pick changes it.
TformStudyPlan::TformStudyPlan(AppContext& ctx)
    : ListWindow(ctx, kNumber, QStringLiteral("ADOQStudyPlan"), QStringLiteral("id_educ_sh")) {}

void TformStudyPlan::FormShow() {
    LoadUserFaculties(ctx, cbDepartment);
    LoadEducationForms(ctx);
    LoadDirections(ctx);
    LoadSpecialities(ctx);
    LoadAcademicYears();
    LoadSemestrs();
    // Opening reads the remembered year; only the clerk's own pick writes it.
    OpenStudyPlan();
}

void TformStudyPlan::LoadAcademicYears() {
    cbAcademicYear.clear();
    strAcadYearIDs.clear();
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT id_a_year, p32 FROM a_year ORDER BY u_god"), {},
               QStringLiteral("id_a_year"), QStringLiteral("p32"), cbAcademicYear, strAcadYearIDs);
    const QString remembered = ctx.RememberedAcadYearID.trimmed();
    // Example: remembered " 7 " trims to "7"; with IDs ["5","7"] the index becomes 1. An empty or
    // unknown ID leaves the index as FillChoice set it.
    const int at = remembered.isEmpty() ? -1 : int(strAcadYearIDs.indexOf(remembered));
    if (at >= 0)
        cbAcademicYear.index = at;
}

void TformStudyPlan::LoadSemestrs() {
    cbSemestrN.clear();
    strSemestrIDs.clear();
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT id_semester, p43 FROM semester ORDER BY id_semester"), {},
               QStringLiteral("id_semester"), QStringLiteral("p43"), cbSemestrN, strSemestrIDs);
}

void TformStudyPlan::OpenStudyPlan() {
    // Closing first means a missing choice leaves an empty grid rather than the previous plan.
    ADOQStudyPlan.close();
    if (!cbSpeciality.chosen() || !cbAcademicYear.chosen() || !cbSemestrN.chosen())
        return;
    // The parameters follow the order of the placeholders: speciality, then year, then semester.
    ADOQStudyPlan.setSql(QStringLiteral("SELECT * FROM SCHStudyPlanList WHERE id_speciality = ? AND id_a_year = ? "
                                        "AND id_semester = ? ORDER BY disciplineName, examinationName"),
                         {specialityId(), yearId(), semesterId()});
    ADOQStudyPlan.open();
}

void TformStudyPlan::cbDepartmentClick() {
    // Closed before the lower choices reload, the same as in the groups window.
    ADOQStudyPlan.close();
    LoadEducationForms(ctx);
    LoadDirections(ctx);
    LoadSpecialities(ctx);
    OpenStudyPlan();
    if (cbDepartment.chosen())
        ctx.RememberedDepartmentID = facultyId(ctx);
}

void TformStudyPlan::cbEducationFormClick() {
    LoadDirections(ctx);
    LoadSpecialities(ctx);
    OpenStudyPlan();
}

void TformStudyPlan::cbDirectionClick() {
    LoadSpecialities(ctx);
    OpenStudyPlan();
}

void TformStudyPlan::cbAcademicYearClick() {
    OpenStudyPlan();
    if (cbAcademicYear.chosen())
        ctx.RememberedAcadYearID = ChosenId(strAcadYearIDs, cbAcademicYear);
}

}  // namespace tt
