// Open windows follow what other clerks save: a lesson or non-working slots saved on another
// connection reach the board through the change feed (NOTIFY on PostgreSQL, the change counter
// and the change log on SQLite) within two seconds; the board keeps its focused cell and lesson
// clipboard, ignores changes of other groups and waits for its open dialog to close.

#include "lesson/LessonWriter.h"
#include "lesson/frmLessonHistory.h"
#include "reference/DayOffStore.h"
#include "shell/ChangeFeed.h"
#include "support/BoardFixture.h"
#include "support/WaitFor.h"
#include <QSqlDriver>

namespace tt::test {
namespace {

// The limit the clerks are promised between another clerk's commit and the refreshed board.
constexpr int kLimitMs = 2000;

class LiveBoard : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (IsSkipped())
            return;
        feed = std::make_unique<ChangeFeed>(dm);
        feed->setPollInterval(50, 200);
        ctx->changeFeed = feed.get();
        feed->start();
        other.setConnectionTarget(database().target());
        other.open();
    }
    void TearDown() override {
        other.close();
        BoardTest::TearDown();  // the board leaves the feed first
        feed.reset();
    }

    TformSchedule& openCountingBoard() {
        TformSchedule& b = openBoard();
        b.onLiveRefresh = [this] { ++refreshes; };
        return b;
    }

    // Another clerk saves a lesson of the group in the slot.
    void saveElsewhere(int group, int day, int pair) {
        LessonData l;
        l.slot = {ids.year, 1, day, pair};
        l.studyType = 1;
        l.subject = ids.subject;
        l.kafedra = ids.kafedra;
        l.user = ids.user;
        l.groups = {group};
        ASSERT_EQ(LessonWriter(other).insert(l, group, QString()).kind, WriteOutcome::Saved);
    }

    std::unique_ptr<ChangeFeed> feed;
    TDM other;
    int refreshes = 0;
};

TEST_P(LiveBoard, AnotherClerksSaveOfTheGroupRefreshesTheBoardKeepingFocusAndClipboard) {
    TformSchedule& b = openCountingBoard();
    insertLesson(db(), LessonSpec{});  // Monday, pair 1
    b.ActionRefreshExecute();
    focus(1, 1);
    b.ActionCopyLessonExecute();
    ASSERT_TRUE(b.ActionPasteLesson.enabled);
    focus(3, 4);
    // Another group's lesson: nothing to refresh here.
    saveElsewhere(ids.group3, 2, 2);
    saveElsewhere(ids.group1, 2, 2);
    int seen = 0;
    feed->subscribe([&](const Change& c) { ++seen; fprintf(stderr, "change %d groups %d\n", c.year, int(c.groups.size())); });
    ASSERT_TRUE(waitFor([&] { return !b.cellText[1][1].isEmpty(); }, kLimitMs)) << seen << " " << refreshes << " " << feed->listening() << " " << dm.currentConnection().driver()->subscribedToNotifications().join(",").toStdString() << " gen " << dm.generation();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(std::make_pair(b.focusedDay(), b.focusedPair()), std::make_pair(3, 4));
    EXPECT_TRUE(b.ActionPasteLesson.enabled);
    EXPECT_EQ(std::make_pair(b.CopyWeekDay, b.CopyPairNumber), std::make_pair(1, 1));
    // The group's non-working slots saved elsewhere refresh it too.
    SlotMarks marks;
    marks.set(5, 5, true);
    ASSERT_EQ(saveDayOffSlots(other, DayOffKind::Group, ids.year, 1, ids.group1, marks), DayOffSaveResult::Saved);
    EXPECT_TRUE(waitFor([&] { return refreshes == 2; }, kLimitMs));
}

TEST_P(LiveBoard, TheRefreshWaitsForTheBoardsDialogToClose) {
    TformSchedule& b = openCountingBoard();
    focus(2, 2);
    bool emptyWhileOpen = false;
    ui.dialogScripts[QStringLiteral("TformLessonHistory")] = [&](ModalDialog& d) {
        auto& history = static_cast<TformLessonHistory&>(d);
        history.FormShow();
        saveElsewhere(ids.group1, 2, 2);
        // The change arrives while the dialog is open: it is noted, not shown.
        EXPECT_TRUE(waitFor([&] { return b.refreshPending; }, kLimitMs));
        emptyWhileOpen = b.cellText[1][1].isEmpty() && refreshes == 0;
        return mrCancel;
    };
    b.ActionHistoryExecute();
    EXPECT_TRUE(emptyWhileOpen);
    EXPECT_FALSE(b.cellText[1][1].isEmpty());
    EXPECT_EQ(refreshes, 1);
    EXPECT_FALSE(b.refreshPending);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(LiveBoard);

}  // namespace
}  // namespace tt::test
