#pragma once
// Non-working slots of the auditories of one building (child window 5).

#include "DayOffList.h"

namespace tt {

class TformDayOffAuditories : public DayOffListWindow {
public:
    static constexpr int kNumber = 5;
    explicit TformDayOffAuditories(AppContext& ctx);

    Choice cbBuilding;
    QStringList strBuildingIDs;
    QueryObject& ADOQDayOffAuditories = list();
    ActionState& ActionEditDayOffAuditories = ActionEdit;

    void FormShow() override;
    // The building is not remembered between runs.
    void cbBuildingClick() { OpenDayOffList(); }
    void ActionEditDayOffAuditoriesExecute() { ActionEditExecute(); }
    void DBGridDayOffAuditoriesTVDblClick() { ActionEditExecute(); }

protected:
    bool ownFiltersChosen() const override { return cbBuilding.chosen() && cbBuilding.index < strBuildingIDs.size(); }
    ProcResult readList() override;
    std::unique_ptr<TformAddEditDayOff> makeEditor() override;

private:
    void LoadBuildings();
};

}  // namespace tt
