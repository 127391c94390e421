#pragma once
// Choosing one auditory of a building: all of its auditories, or those free in the slot and
// weeks of the lesson being edited.

#include "board/frmSchedule.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"

namespace tt {

class AppContext;

class TformSelectAuditory : public ModalDialog {
public:
    explicit TformSelectAuditory(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSelectAuditory"); }
    static QString caption() { return QStringLiteral("Выбрать аудиторию"); }

    Choice cbBuilding;
    QStringList strBuildingIDs;
    bool cxRadioButton1 = false;  // " Все аудитории"
    bool cxRadioButton2 = false;  // " Свободные аудитории"
    // The free mode needs a lesson editor to know the slot; without one it is not offered.
    bool freeModeAvailable = true;
    QueryObject ADOQAuditoryList;
    int rowCount() const { return ADOQAuditoryList.isOpen() ? ADOQAuditoryList.recordCount() : 0; }

    void FormShow();
    void cbBuildingClick();
    void cxRadioButton1Click();
    void cxRadioButton2Click();
    void cmdSelectClick();
    void DBGridAuditoryListDBTVDblClick() { cmdSelectClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    void LoadBuildings();
    QString buildingId() const { return cbBuilding.chosen() ? strBuildingIDs.value(cbBuilding.index) : QString(); }
    AppContext& ctx_;
};

}  // namespace tt
