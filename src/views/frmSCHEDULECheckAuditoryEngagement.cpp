#include "frmSCHEDULECheckAuditoryEngagement.h"

#include "board/frmSchedule.h"
#include "shell/DataMod.h"
#include "shell/ScheduleCodes.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSCHEDULECheckAuditoryEngagement::TformSCHEDULECheckAuditoryEngagement(AppContext& ctx)
    : ADOQSchedList(ctx.DM, QStringLiteral("ADOQSchedList")), ctx_(ctx) {}

void TformSCHEDULECheckAuditoryEngagement::FormShow() { LoadLessonsWithoutAuditory(); }

void TformSCHEDULECheckAuditoryEngagement::LoadLessonsWithoutAuditory() {
    const auto* board = dynamic_cast<TformSchedule*>(ctx_.Windows[TformSchedule::kNumber]);
    ADOQSchedList.close();
    if (!board)
        return;
    ADOQSchedList.setSql(QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                        "AND AuditoryID = 0 ORDER BY GroupName, WeekDayID, PairNumber"),
                         {board->academicYearId().toInt(), board->IsSemestrAutumn});
    ADOQSchedList.open();
}

QString TformSCHEDULECheckAuditoryEngagement::strSubGroup(int row) const {
    const int sub = ADOQSchedList.value(row, QStringLiteral("SubGroup")).toInt();
    return sub != 0 ? QString::number(sub) : QString();
}

QString TformSCHEDULECheckAuditoryEngagement::strEveryWeek(int row) const {
    return codes::everyWeekName(ADOQSchedList.value(row, QStringLiteral("EveryWeek")).toInt());
}

QString TformSCHEDULECheckAuditoryEngagement::strWeekDay(int row) const {
    return codes::weekDayListName(ADOQSchedList.value(row, QStringLiteral("WeekDayID")).toInt());
}

}  // namespace tt
