/*
 * Declares the teachers' day-off window, which filters by one of the user's faculties. It reuses
 * the base class's list query and edit action under its own names, and its grid double click runs
 * that edit.
 */
#pragma once
// Non-working slots of the teachers of one faculty (child window 3).

#include "DayOffList.h"

namespace tt {

class TformDayOffEmployees : public DayOffListWindow {
public:
    static constexpr int kNumber = 3;
    explicit TformDayOffEmployees(AppContext& ctx);

    Choice cbDepartment;  // the user's faculties
    QueryObject& ADOQDayOffEmployees = list();
    ActionState& ActionEditDayOffEmployees = ActionEdit;

    void FormShow() override;
    void cbDepartmentClick();
    void ActionEditDayOffEmployeesExecute() { ActionEditExecute(); }
    void DBGridDayOffEmployeesTVDblClick() { ActionEditExecute(); }

    // Empty when no faculty is chosen or the index lies past ctx.UserFacultyIDs.
    QString facultyId() const;

protected:
    bool ownFiltersChosen() const override { return cbDepartment.chosen(); }
    ProcResult readList() override;
    std::unique_ptr<TformAddEditDayOff> makeEditor() override;
};

}  // namespace tt
