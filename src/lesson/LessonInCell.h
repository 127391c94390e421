#pragma once
// Choosing one lesson of the board's focused cell by week parity and subgroup, as the delete and
// change-auditory dialogs do, with the chosen lesson's row.

#include "LessonBoard.h"
#include "shell/QueryObject.h"
#include "shell/WindowState.h"

namespace tt {

class AppContext;

// The parity list of a cell's lessons: "нечетная", "четная", "каждая", each when the cell has a
// lesson of that parity. An every-week lesson of one subgroup can stand beside an odd-week lesson
// of another, and each must be reachable.
void fillParities(bool hasOdd, bool hasEven, bool hasEveryWeek, Choice& list, QStringList& parityCodes);
// The same, asking the board which parities have lessons of its group in the slot.
void fillParitiesWithLessons(LessonBoard& board, int weekDay, int pair, Choice& list, QStringList& parityCodes);

// The ID and SubGroup of the board's group's lessons of one parity in the slot, by subgroup.
void openLessonsOfSlot(QueryObject& query, const LessonBoard& board, int weekDay, int pair, int parity);

class LessonInCell {
public:
    explicit LessonInCell(AppContext& ctx);

    int WeekDay = 0;
    int PairN = 0;
    Choice cbEveryWeek;
    QStringList strEveryWeekIDs;
    Choice cbSubGroup;
    QStringList strScheduleIDs;
    // The chosen lesson's rows of SCHScheduleList (one per stream group); empty when it is gone.
    QueryObject lesson;

    // Takes the slot from the board's focused cell and lists the parities that have lessons.
    void start();
    void FillEveryWeekList();
    void FillSubGroupList();
    // Reads the chosen lesson's row; false when no row came back.
    bool loadChosenLesson();

    int chosenLessonId() const { return cbSubGroup.chosen() ? strScheduleIDs.value(cbSubGroup.index).toInt() : 0; }
    int chosenParity() const { return cbEveryWeek.chosen() ? strEveryWeekIDs.value(cbEveryWeek.index).toInt() : -1; }
    LessonBoard& board() const;

private:
    AppContext& ctx_;
};

}  // namespace tt
