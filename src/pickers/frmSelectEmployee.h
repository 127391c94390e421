#pragma once
// Choosing the teacher (or the second teacher) of a lesson from the teachers of a department,
// with a name filter and the teacher's week timetable.

#include "PickerContext.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <optional>

namespace tt {

class AppContext;

class TformSelectEmployee : public ModalDialog {
public:
    explicit TformSelectEmployee(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSelectEmployee"); }
    static QString caption() { return QStringLiteral("Выбор преподавателя"); }

    Choice cbDepartment;
    QStringList strDepartmentIDs;
    QString EditEmployeeFIO;  // the name filter
    QueryObject ADOQEmployeePPS;
    QString Label3;  // whose timetable is shown
    // The search is offered: a clerk who cannot find a teacher by department needs it.
    bool cmdFindEmployeeVisible = true;
    // "Выбрать второго преподавателя": only a lesson has a second teacher.
    bool cxButton1Visible = true;
    int rowCount() const { return ADOQEmployeePPS.isOpen() ? ADOQEmployeePPS.recordCount() : 0; }

    // Opened by a window other than the lesson editor: no subject heads the list, the week shown
    // is of the opener's year and semester, and no second teacher is offered.
    void openFrom(const PickerOrigin& origin);

    void FormShow();
    void cbDepartmentClick();
    void EditEmployeeFIOChange();
    void cmdOKClick();   // "Выбрать": the first teacher
    void cxButton1Click();  // "Выбрать второго преподавателя"
    void cxButton2Click();  // "Показать": the focused teacher's week
    void cmdFindEmployeeClick();
    void DBGridEmployeeJobsDBTVDblClick() { cmdOKClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

    // Rows of the timetable painted on the odd-day colour (RGB 230, 242, 242).
    static bool isShadedRow(const QueryObject& timetable, int row);

private:
    void LoadSubjectDepartments();
    void PreselectEmployee();
    bool pick(bool second);
    QString subjectDepartmentId() const;
    AppContext& ctx_;
    std::optional<PickerOrigin> origin_;
};

// Searching all teachers by faculty, department and a part of the name.
class TformFindEmployee : public ModalDialog {
public:
    explicit TformFindEmployee(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformFindEmployee"); }
    static QString caption() { return QStringLiteral("Поиск сотрудника"); }

    QString EditFIO;
    Choice cbDepartment;  // faculties
    QStringList strDepartmentIDs;
    Choice cbSubDepartment;  // departments
    QStringList strSubDepartmentIDs;
    QueryObject ADOQFoundRecords;
    int rowCount() const { return ADOQFoundRecords.isOpen() ? ADOQFoundRecords.recordCount() : 0; }

    void FormShow();
    void cbDepartmentClick() { LoadSubDepartments(); }
    void cmdFindClick();
    void cmdClearClick();
    void cmdSelectClick();
    void DBGridFoundRecordsDBTVDblClick() { cmdSelectClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    void LoadFaculties();
    void LoadSubDepartments();
    AppContext& ctx_;
};

}  // namespace tt
