#pragma once
// A logged-in program on a fresh database of either engine, with the reference rows, and the
// schedule board open on faculty 1, the first year, autumn, group "ИВТ-11".

#include "board/frmSchedule.h"
#include "lesson/LessonWriter.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "support/ScriptedInteraction.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <memory>

namespace tt::test {

class BoardTest : public EngineTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the board as the main window does, after the remembered values are set.
    TformSchedule& openBoard();
    // Focuses a cell of the grid (day 1..6, pair 1..11).
    void focus(int day, int pair) { board().setFocusedCell(pair - 1, day); }
    TformSchedule& board() { return *board_; }
    // A lesson of the test data's subject, department and clerk, in the autumn of its year.
    LessonData lessonIn(int day, int pair, const QList<qint64>& groups) const;

    Ids ids;
    TDM dm;
    ScriptedInteraction ui;
    std::unique_ptr<AppContext> ctx;

private:
    std::unique_ptr<TformSchedule> board_;
};

}  // namespace tt::test
