#pragma once
// Non-working slots of the groups of one speciality (child window 4), chosen through faculty,
// form of study and direction.

#include "DayOffList.h"

namespace tt {

class TformDayOffGroups : public DayOffListWindow, public SpecialityChoice {
public:
    static constexpr int kNumber = 4;
    explicit TformDayOffGroups(AppContext& ctx);

    QueryObject& ADOQDayOffGroups = list();
    ActionState& ActionEditDayOffGroups = ActionEdit;

    void FormShow() override;
    void cbDepartmentClick();
    void cbEducationFormClick();
    void cbDirectionClick();
    void cbSpecialityClick();
    void ActionEditDayOffGroupsExecute() { ActionEditExecute(); }
    void DBGridDayOffGroupsTVDblClick() { ActionEditExecute(); }

    QString facultyId() const { return SpecialityChoice::facultyId(ctx); }

protected:
    bool ownFiltersChosen() const override { return cbSpeciality.chosen(); }
    ProcResult readList() override;
    std::unique_ptr<TformAddEditDayOff> makeEditor() override;
};

}  // namespace tt
