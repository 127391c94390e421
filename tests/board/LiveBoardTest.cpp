// Open windows follow what other clerks save: a lesson or non-working slots saved on another
// connection reach the board through the change feed (NOTIFY on PostgreSQL, the change counter
// and the change log on SQLite) within two seconds; the board keeps its focused cell and lesson
// clipboard, ignores changes of other groups and waits for its open dialog to close.

#include "lesson/LessonWriter.h"
#include "lesson/frmLessonHistory.h"
#include "views/frmSCHEDULECheckAuditoryEngagement.h"
#include "reference/DayOffStore.h"
#include "shell/ChangeFeed.h"
#include "support/BoardFixture.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>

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
        ASSERT_EQ(LessonWriter(other).insert(lessonIn(day, pair, {group}), group, QString()).kind, WriteOutcome::Saved);
    }

    std::unique_ptr<ChangeFeed> feed;
    TDM other;
    int refreshes = 0;
};

// Anyone with a clerk's connection file can send notifications on the feed's channel; they are
// hints, and the board refreshes only for what the change log says. However many arrive, the log
// is read a few times a second.
TEST_P(LiveBoard, ForgedNotificationsRefreshNothingAndAreReadAFewTimesASecond) {
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "notifications are PostgreSQL's";
    openCountingBoard();
    saveElsewhere(ids.group1, 2, 2);
    ASSERT_TRUE(waitFor([&] { return refreshes == 1; }, kLimitMs));
    const int logRow = scalar(db(), QStringLiteral("SELECT MAX(ID) FROM SCHChangeLog")).toInt();
    const int readsBefore = feed->logReads();
    QElapsedTimer flood;
    flood.start();
    {
        QSqlDatabase forger = openDatabase(targetFor(database().firstStage(), QString()), QStringLiteral("forger"));
        const QStringList payloads{QString::number(logRow),      QString::number(logRow + 1000), QStringLiteral("1|1|2|2|,1,||"),
                                   QStringLiteral("-5"),          QStringLiteral("everything"),   QString::number(logRow - 1)};
        for (int i = 0; i < 300; ++i)
            exec(forger, QStringLiteral("NOTIFY tt_changes, '%1'").arg(payloads.at(i % payloads.size())));
        // The forger may not write the log itself, nor may a clerk.
        EXPECT_THROW(exec(forger, QStringLiteral("INSERT INTO SCHChangeLog (Groups) VALUES (',1,')")), SqlError);
    }
    closeDatabase(QStringLiteral("forger"));
    QCoreApplication::processEvents();
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(refreshes, 1);
    EXPECT_LE(feed->logReads() - readsBefore, 2 + int(flood.elapsed() / 200)) << flood.elapsed() << " ms";
    // A real save afterwards is heard as before.
    saveElsewhere(ids.group1, 3, 3);
    EXPECT_TRUE(waitFor([&] { return refreshes == 2; }, kLimitMs));
}

// SQLite: the feed learns of another program's commit from the database's files, without waiting
// for its look at them, and reads nothing from the database while nothing changes.
TEST_P(LiveBoard, OnSQLiteACommitIsNoticedThroughTheFilesAndNothingIsReadWhileNothingChanges) {
    if (GetParam() != Engine::SQLite)
        GTEST_SKIP() << "the files are SQLite's";
    feed->setPollInterval(600000, 600000);
    feed->stop();
    feed->start();
    openCountingBoard();
    waitFor([] { return false; }, 300);  // whatever opening the board stirred up settles
    dm.resetStatementCount();
    waitFor([] { return false; }, 1000);
    EXPECT_EQ(dm.statementCount(), 0);
    saveElsewhere(ids.group1, 2, 2);
    EXPECT_TRUE(waitFor([&] { return refreshes == 1; }, kLimitMs));
}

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
    ASSERT_TRUE(waitFor([&] { return !b.cellText[1][1].isEmpty(); }, kLimitMs));
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(std::make_pair(b.focusedDay(), b.focusedPair()), std::make_pair(3, 4));
    EXPECT_TRUE(b.ActionPasteLesson.enabled);
    EXPECT_EQ(std::make_pair(b.CopyWeekDay, b.CopyPairNumber), std::make_pair(1, 1));
    // The group's non-working slots saved elsewhere refresh it too, once for the whole save.
    SlotMarks marks;
    for (int pair = 1; pair <= 11; ++pair)
        marks.set(5, pair, true);
    ASSERT_EQ(saveDayOffSlots(other, DayOffKind::Group, ids.year, 1, ids.group1, marks), DayOffSaveResult::Saved);
    ASSERT_TRUE(waitFor([&] { return refreshes >= 2; }, kLimitMs));
    marks.set(6, 1, true);
    ASSERT_EQ(saveDayOffSlots(other, DayOffKind::Group, ids.year, 1, ids.group1, marks), DayOffSaveResult::Saved);
    ASSERT_TRUE(waitFor([&] { return refreshes >= 3; }, kLimitMs));
    saveElsewhere(ids.group1, 4, 4);
    ASSERT_TRUE(waitFor([&] { return !b.cellText[3][3].isEmpty(); }, kLimitMs));
    EXPECT_EQ(refreshes, 4);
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

TEST_P(LiveBoard, TheListOfLessonsWithoutAuditoryFollowsOtherClerksKeepingItsRow) {
    TformSchedule& b = openCountingBoard();
    saveElsewhere(ids.group1, 1, 1);
    saveElsewhere(ids.group3, 3, 3);
    int before = 0, after = 0;
    QVariant focusedLesson, stillFocused;
    ui.dialogScripts[QStringLiteral("TformSCHEDULECheckAuditoryEngagement")] = [&](ModalDialog& d) {
        auto& list = static_cast<TformSCHEDULECheckAuditoryEngagement&>(d);
        list.FormShow();
        before = list.rowCount();
        list.ADOQSchedList.setRecNo(before - 1);
        focusedLesson = list.ADOQSchedList.value(QStringLiteral("ID"));
        // A lesson without auditory saved elsewhere joins the open list; the clerk's row stays.
        saveElsewhere(ids.group1, 2, 5);
        EXPECT_TRUE(waitFor([&] { return list.rowCount() == before + 1; }, kLimitMs));
        after = list.rowCount();
        stillFocused = list.ADOQSchedList.value(QStringLiteral("ID"));
        return mrCancel;
    };
    b.ActionCheckAuditoryEngagementExecute();
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(stillFocused, focusedLesson);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(LiveBoard);

}  // namespace
}  // namespace tt::test
