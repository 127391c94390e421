/*
 * Picks one lesson of the board's group in the focused cell. start reads the cell from the board
 * and lists only the parities that have a lesson there. FillSubGroupList lists the lessons of the
 * chosen parity, with their ids alongside, and loadChosenLesson opens the full row of the chosen
 * one. Each step reads the choice the previous one left, so they run in that order.
 */
#include "LessonInCell.h"

#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

LessonInCell::LessonInCell(AppContext& ctx) : lesson(ctx.DM, QStringLiteral("lesson")), ctx_(ctx) {}

LessonBoard& LessonInCell::board() const { return openLessonBoard(ctx_); }

void LessonInCell::start() {
    PairN = board().focusedPair();
    WeekDay = board().focusedDay();
    FillEveryWeekList();
}

void fillParities(bool hasOdd, bool hasEven, bool hasEveryWeek, Choice& list, QStringList& parityCodes) {
    list.clear();
    parityCodes.clear();
    // The order is fixed (odd, even, every week), and parityCodes stays parallel to the list
    // items, so an index into one selects the same entry in the other.
    const std::pair<bool, int> rows[] = {{hasOdd, codes::kOddWeeks}, {hasEven, codes::kEvenWeeks}, {hasEveryWeek, codes::kEveryWeek}};
    for (const auto& [has, parity] : rows) {
        if (!has)
            continue;
        list.items << codes::everyWeekName(parity);
        parityCodes << QString::number(parity);
    }
}

void fillParitiesWithLessons(LessonBoard& b, int weekDay, int pair, Choice& list, QStringList& parityCodes) {
    // Makes three server checks, one per parity.
    fillParities(b.LessonExists(weekDay, pair, codes::kOddWeeks), b.LessonExists(weekDay, pair, codes::kEvenWeeks),
                 b.LessonExists(weekDay, pair, codes::kEveryWeek), list, parityCodes);
}

void openLessonsOfSlot(QueryObject& q, const LessonBoard& b, int weekDay, int pair, int parity) {
    q.close();
    q.setSql(QStringLiteral("SELECT ID, SubGroup FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                            "AND WeekDayID = ? AND PairNumber = ? AND EveryWeek = ? AND GroupID = ? ORDER BY SubGroup"),
             {b.academicYearId().toInt(), b.semesterFlag(), weekDay, pair, parity, b.groupId().toInt()});
    q.open();
}

void LessonInCell::FillEveryWeekList() {
    fillParitiesWithLessons(board(), WeekDay, PairN, cbEveryWeek, strEveryWeekIDs);
    // When the cell has no lesson the list stays empty and unchosen, so FillSubGroupList then
    // returns with empty lists.
    if (!cbEveryWeek.items.isEmpty())
        cbEveryWeek.index = 0;
}

void LessonInCell::FillSubGroupList() {
    cbSubGroup.clear();
    strScheduleIDs.clear();
    if (!cbEveryWeek.chosen())
        return;
    // Uses the data module's shared temporary query and closes it after reading.
    QueryObject& q = ctx_.DM.ADOQTemp;
    openLessonsOfSlot(q, board(), WeekDay, PairN, chosenParity());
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
    // Returns false when no subgroup is chosen or when the id no longer matches a row.
    return !lesson.isEmpty();
}

}  // namespace tt
