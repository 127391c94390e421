/*
 * Shows the non-working slots of the auditories of one building. The window is built on
 * DayOffListWindow with the auditory kind, the query name, the ID key column and AuditoryName as
 * the display column. Showing it fills the building choice, then the semester and academic years,
 * then reads the list. readList passes the chosen building's ID, the year and the autumn flag to a
 * stored procedure, and makeEditor gives the auditory editor.
 */
#include "frmDayOffAuditories.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformDayOffAuditories::TformDayOffAuditories(AppContext& ctx)
    : DayOffListWindow(ctx, kNumber, DayOffKind::Auditory, QStringLiteral("ADOQDayOffAuditories"), QStringLiteral("ID"),
                       QStringLiteral("AuditoryName")) {}

void TformDayOffAuditories::FormShow() {
    // Buildings come first because readList takes the building ID from strBuildingIDs at the
    // chosen index.
    LoadBuildings();
    RestoreSemestr(ctx);
    LoadAcademicYears(ctx);
    OpenDayOffList();
}

void TformDayOffAuditories::LoadBuildings() {
    // Both are cleared together so that position i in cbBuilding stays matched to
    // strBuildingIDs[i].
    strBuildingIDs.clear();
    cbBuilding.clear();
    // The buildings the auditories of the lessons belong to.
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT id_korpus, name_korpus FROM korpus ORDER BY name_korpus"), {},
               QStringLiteral("id_korpus"), QStringLiteral("name_korpus"), cbBuilding, strBuildingIDs);
}

ProcResult TformDayOffAuditories::readList() {
    return ctx.DM.callProcedure(QStringLiteral("SCHDayOffAuditoriesList"),
                                {{QStringLiteral("BuildingID"), strBuildingIDs.at(cbBuilding.index).toInt()},
                                 {QStringLiteral("AcadYearID"), yearId()},
                                 {QStringLiteral("IsSemestrAutumn"), semesterFlag()}});
}

std::unique_ptr<TformAddEditDayOff> TformDayOffAuditories::makeEditor() {
    return std::make_unique<TformAddEditDayOffAuditory>(ctx, *this);
}

}  // namespace tt
