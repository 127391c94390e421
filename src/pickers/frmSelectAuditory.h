#pragma once
// Choosing one auditory of a building: all of its auditories, or those free in the slot and
// weeks of the lesson being edited.

#include "PickerContext.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <optional>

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
    // The chosen building's id (empty when none), for the opener to hand back next time.
    QString buildingId() const { return cbBuilding.chosen() ? strBuildingIDs.value(cbBuilding.index) : QString(); }

    // Opened by a window other than the lesson editor: there is no lesson whose slot could be
    // free, so all auditories are listed, starting at the opener's building.
    void openFrom(const PickerOrigin& origin) { origin_ = origin; }

    void FormShow();
    void cbBuildingClick();
    void cxRadioButton1Click();
    void cxRadioButton2Click();
    void cmdSelectClick();
    void DBGridAuditoryListDBTVDblClick() { cmdSelectClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    void LoadBuildings();
    AppContext& ctx_;
    std::optional<PickerOrigin> origin_;
};

}  // namespace tt
