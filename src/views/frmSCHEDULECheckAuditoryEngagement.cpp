/*
 * Backs the dialog that lists the lessons of the board's year and semester that have no auditory.
 * FormShow reads the list, then subscribes to the change feed, so a lesson write of the semester
 * reads the list again and keeps the row the clerk was on while that lesson is still listed. The
 * destructor drops the subscription.
 */
#include "frmSCHEDULECheckAuditoryEngagement.h"

#include "base/ScheduleCodes.h"
#include "pickers/PickerContext.h"
#include "shell/ChangeFeed.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSCHEDULECheckAuditoryEngagement::TformSCHEDULECheckAuditoryEngagement(AppContext& ctx)
    : ADOQSchedList(ctx.DM, QStringLiteral("ADOQSchedList")), ctx_(ctx) {}

TformSCHEDULECheckAuditoryEngagement::~TformSCHEDULECheckAuditoryEngagement() {
    // A token of 0 means no subscription was made.
    if (feedToken_ != 0 && ctx_.changeFeed)
        ctx_.changeFeed->unsubscribe(feedToken_);
}

void TformSCHEDULECheckAuditoryEngagement::FormShow() {
    LoadLessonsWithoutAuditory();
    followChanges();
}

void TformSCHEDULECheckAuditoryEngagement::followChanges() {
    // A second FormShow does not subscribe twice.
    if (feedToken_ != 0 || !ctx_.changeFeed)
        return;
    feedToken_ = ctx_.changeFeed->subscribe([this](const Change& change) {
        // Non-working slots (no day) never add or take a lesson of the list.
        if (closed() || !ADOQSchedList.isOpen() || refreshedBatch_ == ctx_.changeFeed->batch() ||
            !(change.everything || (change.day != 0 && change.inSemester(year_, autumn_))))
            return;
        refreshedBatch_ = ctx_.changeFeed->batch();
        // The view has a row per stream group, so a row is found again by its lesson ID together
        // with its group.
        const int row = ADOQSchedList.recNo();
        const QVariant lesson = row >= 0 ? ADOQSchedList.value(row, QStringLiteral("ID")) : QVariant();
        const QVariant group = row >= 0 ? ADOQSchedList.value(row, QStringLiteral("GroupID")) : QVariant();
        try {
            ADOQSchedList.close();
            ADOQSchedList.open();
        } catch (const SqlError&) {
            // The list stays closed until the next change; the clerk can open it again.
            return;
        }
        if (lesson.isValid()) {
            for (ADOQSchedList.first(); !ADOQSchedList.eof(); ADOQSchedList.next())
                if (ADOQSchedList.value(QStringLiteral("ID")) == lesson && ADOQSchedList.value(QStringLiteral("GroupID")) == group)
                    break;
            // When the lesson has left the list, the cursor keeps its row number, clamped to the
            // list's last row.
            if (ADOQSchedList.eof())
                ADOQSchedList.setRecNo(qMin(row, ADOQSchedList.recordCount() - 1));
        }
        if (onLiveRefresh)
            onLiveRefresh();
    });
}

void TformSCHEDULECheckAuditoryEngagement::LoadLessonsWithoutAuditory() {
    const BoardContext* board = openBoard(ctx_);
    ADOQSchedList.close();
    // With no open board the list stays closed, and year_ and autumn_ keep their earlier values.
    if (!board)
        return;
    year_ = board->academicYearId().toInt();
    autumn_ = board->semesterFlag();
    ADOQSchedList.setSql(QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                        "AND AuditoryID = 0 ORDER BY GroupName, WeekDayID, PairNumber"),
                         {year_, autumn_});
    ADOQSchedList.open();
}

QString TformSCHEDULECheckAuditoryEngagement::strSubGroup(int row) const {
    const int sub = ADOQSchedList.value(row, QStringLiteral("SubGroup")).toInt();
    // Subgroup 0 means the whole group and shows as blank.
    return sub != 0 ? QString::number(sub) : QString();
}

QString TformSCHEDULECheckAuditoryEngagement::strEveryWeek(int row) const {
    return codes::everyWeekName(ADOQSchedList.value(row, QStringLiteral("EveryWeek")).toInt());
}

QString TformSCHEDULECheckAuditoryEngagement::strWeekDay(int row) const {
    return codes::weekDayListName(ADOQSchedList.value(row, QStringLiteral("WeekDayID")).toInt());
}

}  // namespace tt
