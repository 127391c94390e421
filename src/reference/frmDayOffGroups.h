#pragma once
// Non-working slots of the groups of one speciality (child window 4), chosen through faculty,
// form of study and direction.

#include "DayOffList.h"

namespace tt {

class TformDayOffGroups : public DayOffListWindow {
public:
    static constexpr int kNumber = 4;
    explicit TformDayOffGroups(AppContext& ctx);

    Choice cbDepartment;
    Choice cbEducationForm;
    Choice cbDirection;
    Choice cbSpeciality;
    QStringList strEducationFormIDs;
    QStringList strDirectionIDs;
    QStringList strSpecialityIDs;
    QueryObject& ADOQDayOffGroups = list();
    ActionState& ActionEditDayOffGroups = ActionEdit;

    void FormShow() override;
    void cbDepartmentClick();
    void cbEducationFormClick();
    void cbDirectionClick();
    void cbSpecialityClick();
    void ActionEditDayOffGroupsExecute() { ActionEditExecute(); }
    void DBGridDayOffGroupsTVDblClick() { ActionEditExecute(); }

    QString facultyId() const;

protected:
    bool ownFiltersChosen() const override { return cbSpeciality.chosen(); }
    ProcResult readList() override;
    std::unique_ptr<TformAddEditDayOff> makeEditor() override;

private:
    void LoadEducationForms();
    void LoadDirections();
    void LoadSpecialities();
};

}  // namespace tt
