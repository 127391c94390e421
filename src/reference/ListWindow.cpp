/*
 * Implements the shared part of the list windows over a QueryObject, plus the helpers that fill
 * the year, semester, faculty and speciality drop-downs. The focused row's key is read before the
 * list is reopened and used to find that row again afterwards. The speciality lists are read top
 * to bottom, and each loader uses the choices above it. After a choice changes, the loaders below
 * it must run again in that order.
 */
#include "ListWindow.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

ListWindow::ListWindow(AppContext& context, int number, const QString& listName, QString keyField)
    : ChildWindow(context, number, childWindowCaption(number)), list_(context.DM, listName), keyField_(std::move(keyField)) {}

std::optional<QVariant> ListWindow::currentKey() const {
    if (!hasCurrentRow())
        return std::nullopt;
    return list_.value(keyField_);
}

bool ListWindow::focusKey(const QVariant& key) { return list_.isOpen() && list_.locate(keyField_, key); }

void ListWindow::reopenKeepingRow() {
    // The key is taken before openList because reopening moves the focus. If the row is gone, or
    // openList left the list closed, focusKey finds nothing and the focus stays where opening put
    // it.
    const std::optional<QVariant> key = currentKey();
    openList();
    if (key)
        focusKey(*key);
}

void ListWindow::ActionRefreshExecute() { reopenKeepingRow(); }

void ListWindow::showRowEditor(ModalDialog& editor, int mode) {
    // The dialog reads its mode from Tag. The list is read again only when the dialog ends with
    // mrOk, so a cancelled dialog leaves the list as it was.
    editor.Tag = mode;
    if (ctx.ui.showModal(editor) == mrOk)
        reopenKeepingRow();
}

void ListWindow::enableRowActions(ActionState& add, ActionState& edit, ActionState& remove) const {
    add.enabled = list_.isOpen();
    edit.enabled = hasCurrentRow();
    remove.enabled = hasCurrentRow();
}

void ListWindow::FormClose() {
    list_.close();
    ChildWindow::FormClose();
}

YearSemesterChoice::YearSemesterChoice() {
    // Autumn is index 0 and spring index 1, which semesterFlag turns into the server flags 1 and
    // 0.
    cbSemestr.items = {QStringLiteral("Осенний"), QStringLiteral("Весенний")};
    cbSemestr.index = 0;
}

void YearSemesterChoice::LoadAcademicYears(AppContext& ctx) { tt::LoadAcademicYears(ctx, cbAcademicYear, strAcadYearIDs); }

void YearSemesterChoice::RestoreSemestr(const AppContext& ctx) {
    // The remembered value is the drop-down index that rememberSemestr stores, not the server
    // flag, so "0" chooses autumn. Any other text keeps the autumn default.
    const QString remembered = ctx.RememberedSemestr.trimmed();
    if (remembered == QLatin1String("0") || remembered == QLatin1String("1"))
        cbSemestr.index = remembered.toInt();
}

void YearSemesterChoice::rememberYear(AppContext& ctx) const {
    // Guarded against an index past the id list, so a stale choice stores nothing.
    if (cbAcademicYear.chosen() && cbAcademicYear.index < strAcadYearIDs.size())
        ctx.RememberedAcadYearID = strAcadYearIDs.at(cbAcademicYear.index);
}

void YearSemesterChoice::rememberSemestr(AppContext& ctx) const {
    if (cbSemestr.chosen())
        ctx.RememberedSemestr = QString::number(cbSemestr.index);
}

int YearSemesterChoice::yearId() const { return chosen() ? strAcadYearIDs.at(cbAcademicYear.index).toInt() : 0; }

void LoadUserFaculties(const AppContext& ctx, Choice& faculties) {
    faculties.clear();
    // Names and ids are parallel lists in the context. The remembered id is looked up among the
    // ids and its position is chosen. An empty or unknown id falls back to the first faculty, and
    // with no faculties the choice stays cleared.
    faculties.items = ctx.UserFacultyNames;
    if (faculties.items.isEmpty())
        return;
    const QString remembered = ctx.RememberedDepartmentID.trimmed();
    const int at = remembered.isEmpty() ? -1 : int(ctx.UserFacultyIDs.indexOf(remembered));
    faculties.index = at >= 0 ? at : 0;
}

QString ChosenId(const QStringList& ids, const Choice& choice) {
    // The result is also empty when the index points past the ids, so toInt on it gives 0.
    return choice.chosen() && choice.index < ids.size() ? ids.at(choice.index) : QString();
}

QString SpecialityChoice::facultyId(const AppContext& ctx) const { return ChosenId(ctx.UserFacultyIDs, cbDepartment); }

void SpecialityChoice::LoadEducationForms(AppContext& ctx) {
    // The list is cleared first, so with no faculty chosen it is empty rather than still holding
    // the forms of a former faculty.
    strEducationFormIDs.clear();
    cbEducationForm.clear();
    if (!cbDepartment.chosen())
        return;
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT * FROM SCHEducationFormList WHERE id_faculty = ? ORDER BY p108"),
               {facultyId(ctx).toInt()}, QStringLiteral("id_f_educ"), QStringLiteral("p108"), cbEducationForm,
               strEducationFormIDs);
}

void SpecialityChoice::LoadDirections(AppContext& ctx) {
    strDirectionIDs.clear();
    cbDirection.clear();
    if (!cbDepartment.chosen() || !cbEducationForm.chosen())
        return;
    // The hyphenated column names are double-quoted so that the SQL reads them as identifiers.
    FillChoice(ctx.DM.ADOQTemp,
               QStringLiteral("SELECT * FROM SCHDirectionList WHERE id_faculty = ? AND id_f_educ = ? ORDER BY \"p24-2\""),
               {facultyId(ctx).toInt(), ChosenId(strEducationFormIDs, cbEducationForm).toInt()},
               QStringLiteral("id_direction"), QStringLiteral("p24-2"), cbDirection, strDirectionIDs);
}

void SpecialityChoice::LoadSpecialities(AppContext& ctx) {
    strSpecialityIDs.clear();
    cbSpeciality.clear();
    if (!cbDepartment.chosen() || !cbEducationForm.chosen() || !cbDirection.chosen())
        return;
    FillChoice(ctx.DM.ADOQTemp,
               QStringLiteral("SELECT * FROM SCHSpecialityList WHERE id_faculty = ? AND id_f_educ = ? AND id_direction = ? "
                              "ORDER BY \"p25-2\""),
               {facultyId(ctx).toInt(), ChosenId(strEducationFormIDs, cbEducationForm).toInt(),
                ChosenId(strDirectionIDs, cbDirection).toInt()},
               QStringLiteral("id_speciality"), QStringLiteral("p25-2"), cbSpeciality, strSpecialityIDs);
}

}  // namespace tt
