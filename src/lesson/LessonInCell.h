#pragma once
// Choosing one lesson of the board's focused cell by week parity and subgroup, as the delete and
// change-auditory dialogs do, with the chosen lesson's row.

#include "board/frmSchedule.h"
#include "shell/QueryObject.h"

namespace tt {

class AppContext;

// The parities that have lessons of the board's group in the slot: "нечетная", then "четная",
// and "каждая" only when neither of them has one.
void fillParitiesWithLessons(TformSchedule& board, int weekDay, int pair, Choice& list, QStringList& parityCodes);

// The ID and SubGroup of the board's group's lessons of one parity in the slot, by subgroup.
void openLessonsOfSlot(QueryObject& query, const TformSchedule& board, int weekDay, int pair, int parity);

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
    TformSchedule& board() const;

private:
    AppContext& ctx_;
};

}  // namespace tt
