/*
 * Builds the shared fixture for schedule-board tests on top of the engine fixture. SetUp fills in
 * the reference rows, opens a data module on the test database and builds a logged-in AppContext.
 * openBoard then creates the board on that context, registers it and shows it. TearDown takes the
 * pieces down in reverse order, and lessonIn fills a LessonData from the ids that SetUp stored.
 */
#include "BoardFixture.h"

namespace tt::test {

void BoardTest::SetUp() {
    EngineTest::SetUp();
    // When the engine fixture has skipped the test, return before anything touches a database that
    // was never made.
    if (IsSkipped())
        return;
    ids = insertReferenceData(db());
    dm.setConnectionTarget(database().target());
    dm.open();
    // The program path lies under a folder that does not exist, so the context has no settings
    // file of its own to start from.
    ctx = std::make_unique<AppContext>(dm, ui, QStringLiteral("/nonexistent/timetable"));
    ctx->CurrentUserId = ids.user;
    ctx->CurrentLogin = QStringLiteral("tester");
    ctx->UserFacultyIDs = {QStringLiteral("1")};
    ctx->UserFacultyNames = {QStringLiteral("ФИТ")};
}

void BoardTest::TearDown() {
    // The board was built from *ctx, so it goes first; the data module is closed only after both
    // are gone.
    board_.reset();
    ctx.reset();
    dm.close();
    EngineTest::TearDown();
}

TformSchedule& BoardTest::openBoard() {
    board_ = std::make_unique<TformSchedule>(*ctx);
    // The board is registered in the context's window tables under its number before FormShow, as
    // the main window does.
    ctx->Windows[TformSchedule::kNumber] = board_.get();
    ctx->WindowCaptions[TformSchedule::kNumber] = board_->caption();
    board_->FormShow();
    return *board_;
}

LessonData BoardTest::lessonIn(int day, int pair, const QList<qint64>& groups) const {
    LessonData l;
    // The second field of the slot is 1, the autumn the header speaks of; year, subject,
    // department and clerk all come from the ids stored in SetUp.
    l.slot = {ids.year, 1, day, pair};
    l.studyType = 1;
    l.subject = ids.subject;
    l.kafedra = ids.kafedra;
    l.user = ids.user;
    l.groups = groups;
    return l;
}

}  // namespace tt::test
