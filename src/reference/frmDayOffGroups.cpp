#include "frmDayOffGroups.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

namespace {

QString idAt(const QStringList& ids, const Choice& choice) {
    return choice.chosen() && choice.index < ids.size() ? ids.at(choice.index) : QString();
}

// Fills a drop-down and its ids from a statement and chooses the first item.
void fill(QueryObject& q, const QString& sql, const QVariantList& values, const QString& idField,
          const QString& textField, Choice& choice, QStringList& ids) {
    q.close();
    q.setSql(sql, values);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        ids << q.text(idField);
        choice.items << q.text(textField);
    }
    q.close();
    if (!choice.items.isEmpty())
        choice.index = 0;
}

}  // namespace

TformDayOffGroups::TformDayOffGroups(AppContext& ctx)
    : DayOffListWindow(ctx, kNumber, DayOffKind::Group, QStringLiteral("ADOQDayOffGroups"), QStringLiteral("id_group"),
                       QStringLiteral("GroupName")) {}

QString TformDayOffGroups::facultyId() const { return idAt(ctx.UserFacultyIDs, cbDepartment); }

void TformDayOffGroups::FormShow() {
    LoadUserFaculties(ctx, cbDepartment);
    LoadEducationForms();
    LoadDirections();
    LoadSpecialities();
    RestoreSemestr(ctx);
    LoadAcademicYears(ctx);
    OpenDayOffList();
}

void TformDayOffGroups::LoadEducationForms() {
    strEducationFormIDs.clear();
    cbEducationForm.clear();
    if (!cbDepartment.chosen())
        return;
    fill(ctx.DM.ADOQTemp, QStringLiteral("SELECT * FROM SCHEducationFormList WHERE id_faculty = ? ORDER BY p108"),
         {facultyId().toInt()}, QStringLiteral("id_f_educ"), QStringLiteral("p108"), cbEducationForm, strEducationFormIDs);
}

void TformDayOffGroups::LoadDirections() {
    strDirectionIDs.clear();
    cbDirection.clear();
    if (!cbDepartment.chosen() || !cbEducationForm.chosen())
        return;
    fill(ctx.DM.ADOQTemp,
         QStringLiteral("SELECT * FROM SCHDirectionList WHERE id_faculty = ? AND id_f_educ = ? ORDER BY \"p24-2\""),
         {facultyId().toInt(), idAt(strEducationFormIDs, cbEducationForm).toInt()}, QStringLiteral("id_direction"),
         QStringLiteral("p24-2"), cbDirection, strDirectionIDs);
}

void TformDayOffGroups::LoadSpecialities() {
    strSpecialityIDs.clear();
    cbSpeciality.clear();
    if (!cbDepartment.chosen() || !cbEducationForm.chosen() || !cbDirection.chosen())
        return;
    fill(ctx.DM.ADOQTemp,
         QStringLiteral("SELECT * FROM SCHSpecialityList WHERE id_faculty = ? AND id_f_educ = ? AND id_direction = ? "
                        "ORDER BY \"p25-2\""),
         {facultyId().toInt(), idAt(strEducationFormIDs, cbEducationForm).toInt(),
          idAt(strDirectionIDs, cbDirection).toInt()},
         QStringLiteral("id_speciality"), QStringLiteral("p25-2"), cbSpeciality, strSpecialityIDs);
}

void TformDayOffGroups::cbDepartmentClick() {
    list().close();
    LoadEducationForms();
    LoadDirections();
    LoadSpecialities();
    OpenDayOffList();
    if (cbDepartment.chosen())
        ctx.RememberedDepartmentID = facultyId();
}

void TformDayOffGroups::cbEducationFormClick() {
    LoadDirections();
    LoadSpecialities();
    OpenDayOffList();
}

void TformDayOffGroups::cbDirectionClick() {
    LoadSpecialities();
    OpenDayOffList();
}

void TformDayOffGroups::cbSpecialityClick() { OpenDayOffList(); }

ProcResult TformDayOffGroups::readList() {
    return ctx.DM.callProcedure(QStringLiteral("SCHDayOffGroupsList"),
                                {{QStringLiteral("id_speciality"), idAt(strSpecialityIDs, cbSpeciality).toInt()},
                                 {QStringLiteral("AcadYearID"), yearId()},
                                 {QStringLiteral("IsSemestrAutumn"), semesterFlag()}});
}

std::unique_ptr<TformAddEditDayOff> TformDayOffGroups::makeEditor() {
    return std::make_unique<TformAddEditDayOffGroup>(ctx, *this);
}

}  // namespace tt
