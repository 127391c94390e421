#pragma once
// The common part of the reference windows: a list of rows read from the server with a key
// column, filters above it, a refresh that keeps the focused row, and actions that work on the
// focused row only when there is one.

#include "shell/ChildWindow.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

namespace tt {

class AppContext;

class ListWindow : public ChildWindow {
public:
    // listName: the data set's name; keyField: the column that identifies a row.
    ListWindow(AppContext& ctx, int number, const QString& listName, QString keyField);

    ActionState ActionRefresh{QStringLiteral("Обновить")};

    // The rows as the grid shows them; its current row is the focused one.
    QueryObject& list() { return list_; }
    const QueryObject& list() const { return list_; }
    const QString& keyField() const { return keyField_; }
    int rowCount() const { return list_.isOpen() ? list_.recordCount() : 0; }
    // Whether a row is focused (an open list that has rows).
    bool hasCurrentRow() const { return list_.isOpen() && list_.recNo() >= 0 && list_.recNo() < list_.recordCount(); }
    // The key of the focused row; none when no row is focused.
    std::optional<QVariant> currentKey() const;
    // Focuses the row with the key; false (and no move) when the list has no such row.
    bool focusKey(const QVariant& key);

    // Reads the list again and focuses the row that was focused, when it is still there.
    void ActionRefreshExecute();
    void FormClose() override;

protected:
    // Reads the list for the current filters, or leaves it closed when a filter has no choice.
    virtual void openList() = 0;
    void reopenKeepingRow();
    // Shows the add (or edit) dialog of a row; when it saved, the list is read again on the row
    // that was focused.
    void showRowEditor(ModalDialog& editor, int mode);
    // Add needs an open list; edit and delete need a focused row.
    void enableRowActions(ActionState& add, ActionState& edit, ActionState& remove) const;

private:
    QueryObject list_;
    QString keyField_;
};

// The academic year and semester drop-downs of the windows that have them, with the values the
// program remembers between runs. Opening a window only reads the remembered values; the
// clerk's own picks write them.
struct YearSemesterChoice {
    YearSemesterChoice();

    Choice cbAcademicYear;
    Choice cbSemestr;  // "Осенний" (flag 1), "Весенний" (flag 0)
    QStringList strAcadYearIDs;

    // Fills the years (ordered by their text) and chooses the remembered one, else the first.
    void LoadAcademicYears(AppContext& ctx);
    // Chooses the remembered semester when it is "0" or "1".
    void RestoreSemestr(const AppContext& ctx);
    void rememberYear(AppContext& ctx) const;
    void rememberSemestr(AppContext& ctx) const;

    bool chosen() const { return cbAcademicYear.chosen() && cbSemestr.chosen() && cbAcademicYear.index < strAcadYearIDs.size(); }
    // The chosen year's id (0 when none) and the semester flag sent to the server (1 autumn, 0 spring).
    int yearId() const;
    int semesterFlag() const { return cbSemestr.index == 0 ? 1 : 0; }
};

// Chooses the remembered faculty among the user's faculties, else the first.
void LoadUserFaculties(const AppContext& ctx, Choice& faculties);

// The id at the chosen item of a drop-down, empty when nothing is chosen.
QString ChosenId(const QStringList& ids, const Choice& choice);
// The way to a speciality of the windows that list by one: the user's faculty, a form of study,
// a direction, a speciality. Each list is read only when the lists above it have a choice, and
// chooses its first item.
struct SpecialityChoice {
    Choice cbDepartment;
    Choice cbEducationForm;
    Choice cbDirection;
    Choice cbSpeciality;
    QStringList strEducationFormIDs;
    QStringList strDirectionIDs;
    QStringList strSpecialityIDs;

    QString facultyId(const AppContext& ctx) const;
    int specialityId() const { return ChosenId(strSpecialityIDs, cbSpeciality).toInt(); }
    void LoadEducationForms(AppContext& ctx);
    void LoadDirections(AppContext& ctx);
    void LoadSpecialities(AppContext& ctx);
};

}  // namespace tt
