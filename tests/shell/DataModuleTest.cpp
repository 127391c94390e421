// The data module: rows kept with filters and lookup, statements counted, transactions that
// queue writers and roll back cleanly, and a lost connection opened again.

#include "shell/DataMod.h"
#include "support/LockWaits.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QThread>
#include <atomic>
#include <thread>

namespace tt::test {
namespace {

class DataModule : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // When the base fixture has skipped the test, as for a PostgreSQL run without a server, no
        // database is there to fill, so the module is left unopened.
        if (IsSkipped())
            return;
        insertReferenceData(db());
        // The module connects to the same database the fixture's own db() reads, so rows inserted
        // through either one are seen by both.
        dm_.setConnectionTarget(database().target());
        dm_.open();
    }
    TDM dm_;
};

TEST_P(DataModule, QueryKeepsRowsWithFiltersAndLookup) {
    for (const int day : {1, 1, 2}) {
        LessonSpec l;
        l.day = day;
        // The day 1 lessons get pair 1 and pair 2, since the lesson count is 0 and then 1 before
        // each insert, and the day 2 lesson gets pair 3. This makes the filter on day 1 and pair 2
        // match exactly one of the three rows.
        l.pair = day == 1 ? int(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt()) + 1 : 3;
        insertLesson(db(), l);
    }
    QueryObject& q = dm_.ADOQTemp;
    q.setSql(QStringLiteral("SELECT * FROM SCHScheduleList WHERE GroupID = ? ORDER BY WeekDayID, PairNumber"), {1});
    q.open();
    ASSERT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.integer(QStringLiteral("weekdayid")), 1);  // names read without regard to case
    q.setFilter(QueryObject::equals({{QStringLiteral("WeekDayID"), 1}, {QStringLiteral("PairNumber"), 2}}));
    q.setFiltered(true);
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.integer(QStringLiteral("PairNumber")), 2);
    q.setFiltered(false);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_TRUE(q.locate(QStringLiteral("WeekDayID"), 2));
    EXPECT_EQ(q.integer(QStringLiteral("PairNumber")), 3);
    // A failed locate leaves the cursor where it was, so it stays on the day 2 row that the
    // previous locate found.
    EXPECT_FALSE(q.locate(QStringLiteral("WeekDayID"), 6));
    EXPECT_EQ(q.integer(QStringLiteral("PairNumber")), 3);
    int seen = 0;
    for (q.first(); !q.eof(); q.next())
        ++seen;
    EXPECT_EQ(seen, 3);
    q.close();
    // Once the query is closed, reading a field gives a null value instead of the last row's
    // value.
    EXPECT_TRUE(q.value(QStringLiteral("ID")).isNull());
}

TEST_P(DataModule, CountsStatementsIncludingThoseOfProcedures) {
    dm_.resetStatementCount();
    dm_.run(QStringLiteral("SELECT 1"));
    dm_.callProcedure(QStringLiteral("SCHIsScheduleCellFull"),
                      {{"AcadYearID", 1}, {"IsStudySessionWinter", 1}, {"WeekDay", 1}, {"PairNumber", 1}, {"GroupID", 1}});
    // The plain statement and the procedure call each add one to the count, which gives 2.
    EXPECT_EQ(dm_.statementCount(), 2);
}

TEST_P(DataModule, FailedStatementInATransactionRollsBackAndTheConnectionGoesOn) {
    dm_.beginTransaction();
    dm_.execute(QStringLiteral("INSERT INTO korpus (name_korpus) VALUES ('Новый корпус')"));
    try {
        // A group row pointing at a lesson ID that does not exist must fail as a constraint error.
        // Inside the open transaction, this comes after the korpus insert has already succeeded.
        dm_.execute(QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES (999999, 1)"));
        FAIL() << "a stream-group row without its lesson was accepted";
    } catch (const SqlError& e) {
        EXPECT_EQ(classify(e, GetParam()), DbErrorKind::Constraint) << e.code().toStdString();
    }
    // After the rollback, the module must no longer be in a transaction, and the connection must
    // still answer queries.
    dm_.rollback();
    EXPECT_FALSE(dm_.inTransaction());
    EXPECT_EQ(dm_.run(QStringLiteral("SELECT COUNT(*) FROM korpus WHERE name_korpus = 'Новый корпус'")).next(), true);
    // A count of 0 shows that the korpus insert made before the failure was rolled back along with
    // the rest of the transaction.
    EXPECT_EQ(scalar(dm_.connection(), QStringLiteral("SELECT COUNT(*) FROM korpus WHERE name_korpus = 'Новый корпус'")).toInt(), 0);
}

// Two writers of the same row: the second waits until the first commits, then writes on top of
// it. The test goes on only once the database shows the second writer waiting.
TEST_P(DataModule, SecondWriterWaitsForTheFirstInsteadOfFailing) {
    // Each writer appends its own letter, so the final name shows both the order of the writes and
    // that neither write was lost.
    const QString append = QStringLiteral("UPDATE korpus SET name_korpus = name_korpus || ? WHERE id_korpus = 1");
    dm_.beginTransaction();
    dm_.execute(append, {QStringLiteral(" A")});
    std::atomic<bool> secondDone{false};
    SqliteLockWaits sqliteWaits;
    QString secondError;
    const DbTarget target = database().target();
    const Engine engine = GetParam();
    std::thread second([&] {
        try {
            TDM other;
            other.setConnectionTarget(target);
            other.open();
            // The wait counter must be installed on the second connection before it writes.
            // Otherwise its waits on the first writer's lock would not be counted.
            if (engine == Engine::SQLite && !sqliteWaits.install(other.connection()))
                throw SqlError(QStringLiteral("the wait count could not be installed"), QString());
            other.beginTransaction();
            other.execute(append, {QStringLiteral(" B")});
            other.commit();
        } catch (const SqlError& e) {
            secondError = e.message();
        }
        secondDone = true;
    });
    // PostgreSQL lists the waiting session; on SQLite the second writer's connection counts its waits.
    const auto secondWaits = [&] {
        if (engine == Engine::PostgreSQL)
            return postgresLockWaiters(db()) == 1;
        return sqliteWaits.count() == 1;
    };
    // The condition also becomes true if the second writer finishes, so a writer that did not
    // queue ends the wait early and is then caught by the next check.
    EXPECT_TRUE(waitFor([&] { return secondDone || secondWaits(); }, 30000));
    EXPECT_FALSE(secondDone.load());  // it queues behind the first writer
    dm_.commit();
    second.join();
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    // The result "Главный корпус A B" means the second writer saw the first writer's committed "
    // A" and appended " B" after it.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT name_korpus FROM korpus WHERE id_korpus = 1")).toString(),
              QStringLiteral("Главный корпус A B"));
}

// A lesson the clerk was told is saved must survive a power failure of the server or of the
// clerk's computer, whatever the server's own default (the test cluster commits without waiting).
TEST_P(DataModule, OwnSessionsAskForCommitsThatSurviveAPowerFailure) {
    auto setting = [&](const char* sql) { return scalar(dm_.connection(), QString::fromLatin1(sql)).toString(); };
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_EQ(setting("SHOW synchronous_commit"), QStringLiteral("on"));
    } else {
        EXPECT_EQ(setting("PRAGMA journal_mode"), QStringLiteral("wal"));
        EXPECT_EQ(setting("PRAGMA synchronous"), QStringLiteral("2"));  // FULL: the log is synced at every commit
    }
}

TEST(DataModulePostgres, LostConnectionIsReportedWithTheServerMessageAndOpenedAgain) {
    if (!postgresAdmin())
        GTEST_SKIP() << "needs TT_PG_HOST";
    TestDatabase database(Engine::PostgreSQL);
    TDM dm;
    dm.setConnectionTarget(database.target());
    dm.open();
    // The session's server process ID is read so that the admin connection can end that exact
    // session.
    const int pid = scalar(dm.connection(), QStringLiteral("SELECT pg_backend_pid()")).toInt();
    exec(database.db(), QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
    // The short sleep gives the server time to end the session before the module uses it again.
    QThread::msleep(100);
    try {
        dm.run(QStringLiteral("SELECT 1"));
        FAIL() << "the dropped connection was not noticed";
    } catch (const SqlError& e) {
        EXPECT_FALSE(e.message().trimmed().isEmpty());
        EXPECT_EQ(classify(e, Engine::PostgreSQL), DbErrorKind::ConnectionLost)
            << e.code().toStdString() << " " << e.message().toStdString();
    }
    // The failed statement leaves the module able to reconnect, so this next statement runs on a
    // newly opened connection.
    QSqlQuery& q = dm.run(QStringLiteral("SELECT 41 + 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 42);
}

TEST(DataModulePostgres, LockedTransactionHoldsItsAdvisoryLockUntilCommit) {
    if (!postgresAdmin())
        GTEST_SKIP() << "needs TT_PG_HOST";
    TestDatabase database(Engine::PostgreSQL);
    TDM dm;
    dm.setConnectionTarget(database.target());
    dm.open();
    auto held = [&] {
        // The classid in this query is the lock's first key, 0x54540001, written in decimal, and
        // objid is the second key. This follows PostgreSQL's placement of the two keys of a
        // two-integer advisory lock.
        return scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' "
                                                    "AND classid = 1414791169 AND objid = 4242 AND granted"))
            .toInt();
    };
    dm.beginLockedTransaction(0x54540001, 4242);
    EXPECT_TRUE(dm.inTransaction());
    EXPECT_EQ(held(), 1);
    dm.commit();
    // Commit releases the lock, so the lock lasts exactly as long as the transaction.
    EXPECT_EQ(held(), 0);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(DataModule);

}  // namespace
}  // namespace tt::test
