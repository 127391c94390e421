#pragma once
// Choosing one student group of a faculty, form of study and course for an academic year.

#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

namespace tt {

class AppContext;

class TformSelectGroup : public ModalDialog {
public:
    explicit TformSelectGroup(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSelectGroup"); }
    static QString caption() { return QStringLiteral("Выберите группу"); }

    // Set by the caller before showing: the academic year the groups are listed for.
    QString valAcadYearID;

    Choice cbDepartment;
    QStringList strDepartmentIDs;
    Choice cbEducationForm;
    QStringList strEducationFormIDs;
    Choice cbCourse;
    // The groups; the grid's current row is the query's current row.
    QueryObject ADOQGroup;

    void FormShow();
    void cbDepartmentClick();
    void cbEducationFormClick() { LoadGroups(); }
    void cbCourseClick() { LoadGroups(); }
    void cmdSelectClick();
    void DBGridGroupListDBTVDblClick() { cmdSelectClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    void LoadDepartments();
    void LoadEducationForms();
    void LoadGroups();
    AppContext& ctx_;
};

}  // namespace tt
