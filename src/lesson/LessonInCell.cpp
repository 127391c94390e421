#include "LessonInCell.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

LessonInCell::LessonInCell(AppContext& ctx) : lesson(ctx.DM, QStringLiteral("lesson")), ctx_(ctx) {}

TformSchedule& LessonInCell::board() const {
    auto* board = dynamic_cast<TformSchedule*>(ctx_.Windows[TformSchedule::kNumber]);
    if (!board)
        throw SqlError(QStringLiteral("Окно расписания закрыто."));
    return *board;
}

void LessonInCell::start() {
    PairN = board().focusedRow + 1;
    WeekDay = board().focusedColumn;
    FillEveryWeekList();
}

void LessonInCell::FillEveryWeekList() {
    cbEveryWeek.clear();
    strEveryWeekIDs.clear();
    TformSchedule& b = board();
    if (b.LessonExists(WeekDay, PairN, codes::kOddWeeks)) {
        cbEveryWeek.items << QStringLiteral("нечетная");
        strEveryWeekIDs << QStringLiteral("1");
    }
    if (b.LessonExists(WeekDay, PairN, codes::kEvenWeeks)) {
        cbEveryWeek.items << QStringLiteral("четная");
        strEveryWeekIDs << QStringLiteral("2");
    }
    if (cbEveryWeek.items.isEmpty() && b.LessonExists(WeekDay, PairN, codes::kEveryWeek)) {
        cbEveryWeek.items << QStringLiteral("каждая");
        strEveryWeekIDs << QStringLiteral("0");
    }
    if (!cbEveryWeek.items.isEmpty())
        cbEveryWeek.index = 0;
}

void LessonInCell::FillSubGroupList() {
    cbSubGroup.clear();
    strScheduleIDs.clear();
    if (!cbEveryWeek.chosen())
        return;
    TformSchedule& b = board();
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT ID, SubGroup FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                            "AND WeekDayID = ? AND PairNumber = ? AND EveryWeek = ? AND GroupID = ? ORDER BY SubGroup"),
             {b.academicYearId().toInt(), b.IsSemestrAutumn, WeekDay, PairN, chosenParity(), b.groupId().toInt()});
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        strScheduleIDs << q.text(QStringLiteral("ID"));
        cbSubGroup.items << codes::subGroupText(q.integer(QStringLiteral("SubGroup")));
    }
    q.close();
    if (!cbSubGroup.items.isEmpty())
        cbSubGroup.index = 0;
}

bool LessonInCell::loadChosenLesson() {
    lesson.close();
    if (!cbSubGroup.chosen())
        return false;
    lesson.setSql(QStringLiteral("SELECT * FROM SCHScheduleList WHERE ID = ?"), {chosenLessonId()});
    lesson.open();
    return !lesson.isEmpty();
}

}  // namespace tt
