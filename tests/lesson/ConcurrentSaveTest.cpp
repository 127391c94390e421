// Several clerks saving clashing lessons for the same group and slot at the same moment:
// exactly one succeeds each round, no group is ever double-booked and no lesson is left
// without its stream groups.

#include "lesson/LessonWriter.h"
#include "shell/DataMod.h"
#include "support/LockWaits.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tt::test {
namespace {

class ConcurrentSave : public EngineTest {};

struct RoundsResult {
    int saved = 0;
    int refused = 0;
    int failed = 0;
    int overlapped = 0;  // rounds in which every clerk's save was seen waiting for the others
    QStringList errors;
};

// Clerks on their own connections save, round after round, the lessons lessonOf(clerk, round)
// all at the same moment; none accepts a busy teacher or auditory. That the saves meet is not
// left to chance: each round the test holds the lock that every save of the round's pair takes,
// lets the clerks go, waits until the database shows all of them waiting for it, and only then
// lets go of it, so that they all take part in the race for it.
RoundsResult saveInRounds(TestDatabase& database, int clerks, int rounds,
                          const std::function<LessonData(int clerk, int round)>& lessonOf) {
    const DbTarget target = database.target();
    const Engine engine = database.engine();
    QSqlDatabase gate = database.openAnother();
    std::vector<std::unique_ptr<SqliteLockWaits>> sqliteWaits;  // one per clerk
    for (int i = 0; i < clerks; ++i)
        sqliteWaits.push_back(std::make_unique<SqliteLockWaits>());
    std::mutex m;
    std::condition_variable cv;
    int round = -1;
    int ready = 0;
    std::atomic<int> saved{0};
    std::atomic<int> refused{0};
    std::atomic<int> failed{0};
    RoundsResult result;

    auto clerk = [&](int index) {
        TDM dm;
        dm.setConnectionTarget(target);
        dm.open();
        if (engine == Engine::SQLite && !sqliteWaits[size_t(index)]->install(dm.connection()))
            ADD_FAILURE() << "the wait count could not be installed";
        LessonWriter writer(dm);
        for (int r = 0; r < rounds; ++r) {
            {
                std::unique_lock lock(m);
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return round >= r; });
            }
            const LessonData l = lessonOf(index, r);
            try {
                const WriteOutcome o = writer.insert(l, l.groups.value(0), QString());
                if (o.kind == WriteOutcome::Saved)
                    ++saved;
                else
                    ++refused;
            } catch (const SqlError& e) {
                ++failed;
                std::lock_guard lock(m);
                result.errors << e.message();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < clerks; ++i)
        threads.emplace_back(clerk, i);
    for (int r = 0; r < rounds; ++r) {
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return ready == clerks * (r + 1); });
        }
        const QVariantList pairLock{LessonWriter::kSlotLockClass, LessonWriter::slotLockKey(lessonOf(0, r).slot)};
        if (engine == Engine::PostgreSQL)
            exec(gate, QStringLiteral("SELECT pg_advisory_lock(?, ?)"), pairLock);
        else
            exec(gate, QStringLiteral("BEGIN IMMEDIATE"));
        std::vector<int> waitsBefore;
        for (const auto& w : sqliteWaits)
            waitsBefore.push_back(w->count());
        {
            std::lock_guard lock(m);
            round = r;
        }
        cv.notify_all();
        const bool allWaiting = waitFor(
            [&] {
                if (engine == Engine::PostgreSQL)
                    return postgresLockWaiters(gate) == clerks;
                for (size_t i = 0; i < sqliteWaits.size(); ++i)
                    if (sqliteWaits[i]->count() == waitsBefore[i])
                        return false;
                return true;
            },
            30000);
        if (allWaiting)
            ++result.overlapped;
        if (engine == Engine::PostgreSQL)
            exec(gate, QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), pairLock);
        else
            exec(gate, QStringLiteral("ROLLBACK"));
    }
    for (std::thread& t : threads)
        t.join();
    result.saved = saved.load();
    result.refused = refused.load();
    result.failed = failed.load();
    std::cout << "[ rounds ] " << rounds << " rounds of " << clerks << " clerks: " << result.saved << " saved, "
              << result.refused << " refused, " << result.failed << " failed, " << result.overlapped
              << " with every clerk waiting" << std::endl;
    return result;
}

LessonData lessonInRound(int round) {
    LessonData l;
    l.slot = {1, 1, 1 + round % 6, 1 + round / 6};
    l.studyType = 1;
    l.subject = 1;
    l.kafedra = 1;
    l.user = 1;
    return l;
}

TEST_P(ConcurrentSave, ExactlyOneOfTheClashingSavesWinsEachRound) {
    insertReferenceData(db());
    constexpr int kClerks = 4;
    constexpr int kRounds = 15;
    const RoundsResult r = saveInRounds(database(), kClerks, kRounds, [](int index, int round) {
        LessonData l = lessonInRound(round);
        l.parity = index % 2 == 0 ? 0 : 1;  // every week and odd weeks: they clash
        l.subGroup = index % 3 == 0 ? 0 : 1;
        // Clerk 0 books groups 1 and 2, the others group 1 (with group 3 for some).
        l.groups = index == 0 ? QList<qint64>{1, 2} : index == 1 ? QList<qint64>{1, 3} : QList<qint64>{1};
        return l;
    });

    EXPECT_EQ(r.failed, 0) << r.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(r.overlapped, kRounds);
    EXPECT_EQ(r.saved, kRounds);
    EXPECT_EQ(r.refused, kRounds * (kClerks - 1));
    // No group in two lessons of one slot, no lesson without its groups, no orphan group row.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM (SELECT sg.GroupID, s.WeekDayID, s.PairNumber "
                                          "FROM SCHSchedule s JOIN SCHScheduleGroups sg ON sg.ScheduleID = s.ID "
                                          "GROUP BY sg.GroupID, s.WeekDayID, s.PairNumber HAVING COUNT(*) > 1) twice"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule s WHERE NOT EXISTS "
                                          "(SELECT 1 FROM SCHScheduleGroups sg WHERE sg.ScheduleID = s.ID)"))
                  .toInt(),
              0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups sg WHERE NOT EXISTS "
                                          "(SELECT 1 FROM SCHSchedule s WHERE s.ID = sg.ScheduleID)"))
                  .toInt(),
              0);
}

// Three clerks book three different groups into one slot, each with teacher 1 as first or as
// second teacher: teacher 1 ends up in exactly one lesson of the slot.
TEST_P(ConcurrentSave, ATeacherIsNeverDoubleBookedAsSecondTeacher) {
    insertReferenceData(db());
    constexpr int kRounds = 12;
    const RoundsResult r = saveInRounds(database(), 3, kRounds, [](int index, int round) {
        LessonData l = lessonInRound(round);
        l.groups = {qint64(index + 1)};
        if (index == 0)
            l.teacher = 1;
        else
            l.teacher2 = 1;
        return l;
    });
    EXPECT_EQ(r.failed, 0) << r.errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(r.overlapped, kRounds);
    EXPECT_EQ(r.saved, kRounds);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM (SELECT WeekDayID, PairNumber FROM SCHSchedule "
                                          "WHERE EmployeeID = 1 OR EmployeeID2 = 1 GROUP BY WeekDayID, PairNumber "
                                          "HAVING COUNT(*) > 1) twice"))
                  .toInt(),
              0);
}

TEST_P(ConcurrentSave, ThirtyStreamGroupsSaveInAFixedNumberOfStatements) {
    insertReferenceData(db());
    for (int g = 10; g < 40; ++g)
        exec(db(), QStringLiteral("INSERT INTO \"group\" (id_group, p20, id_faculty, id_f_educ) VALUES (?, ?, 1, 1)"),
             {g, QStringLiteral("Г-%1").arg(g)});
    TDM dm;
    dm.setConnectionTarget(database().target());
    dm.open();
    LessonWriter writer(dm);
    LessonData l;
    l.slot = {1, 1, 2, 2};
    l.studyType = 1;
    l.subject = 1;
    l.kafedra = 1;
    l.teacher = 1;
    l.auditory = 1;
    for (int g = 10; g < 40; ++g)
        l.groups << g;
    dm.resetStatementCount();
    EXPECT_EQ(writer.insert(l, 10, QString()).kind, WriteOutcome::Saved);
    const qint64 thirty = dm.statementCount();
    l.slot.pair = 3;
    l.groups = {10};
    dm.resetStatementCount();
    writer.insert(l, 10, QString());
    EXPECT_EQ(dm.statementCount(), thirty);
    // Begin and the slot's lock (two statements on PostgreSQL, so that a lock wait that runs out
    // is reported as such; BEGIN IMMEDIATE on SQLite), the checks, the lesson, its groups and its
    // history row (one statement on PostgreSQL, three on SQLite), commit.
    EXPECT_EQ(thirty, GetParam() == Engine::PostgreSQL ? 5 : 6);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")).toInt(), 31);
}

// Another program holds SQLite's write lock longer than this session waits for it (here: not at
// all): the clerk is told that the database is busy, nothing is written, and the connection
// serves the next save.
TEST(ConcurrentSaveSqlite, AWriteLockHeldElsewhereSaysTheDatabaseIsBusyAndWritesNothing) {
    TestDatabase database(Engine::SQLite);
    insertReferenceData(database.db());
    LessonData l = lessonInRound(0);
    l.groups = {1};
    QSqlDatabase other = database.openAnother();
    exec(other, QStringLiteral("BEGIN IMMEDIATE"));

    TDM dm;
    dm.setConnectionTarget(database.target());
    dm.open();
    dm.execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    LessonWriter writer(dm);
    try {
        writer.insert(l, 1, QString());
        ADD_FAILURE() << "the save went on while another connection held the write lock";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("База данных сейчас занята сохранением другого пользователя, попробуйте ещё раз."));
    }
    EXPECT_FALSE(dm.inTransaction());
    exec(other, QStringLiteral("ROLLBACK"));
    EXPECT_EQ(scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(), 0);

    EXPECT_EQ(writer.insert(l, 1, QString()).kind, WriteOutcome::Saved);
    EXPECT_EQ(scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")).toInt(), 1);
}

// Another clerk's save holds the pair longer than this session waits for it: the clerk is told
// that the pair is busy, nothing is written, and the connection serves the next save.
TEST(ConcurrentSavePostgres, ALockWaitThatRunsOutSaysThePairIsBusyAndWritesNothing) {
    if (!postgresAdmin())
        GTEST_SKIP() << "needs TT_PG_HOST";
    for (const char* timeout : {"lock_timeout", "statement_timeout"}) {
        SCOPED_TRACE(timeout);
        TestDatabase database(Engine::PostgreSQL);
        insertReferenceData(database.db());
        LessonData l = lessonInRound(0);
        l.groups = {1};
        const int key = LessonWriter::slotLockKey(l.slot);
        QSqlDatabase other = database.openAnother();
        exec(other, QStringLiteral("SELECT pg_advisory_lock(?, ?)"), {LessonWriter::kSlotLockClass, key});

        TDM dm;
        dm.setConnectionTarget(database.target());
        dm.open();
        dm.execute(QStringLiteral("SELECT set_config(?, '300ms', false)"), {QString::fromLatin1(timeout)});
        LessonWriter writer(dm);
        try {
            writer.insert(l, 1, QString());
            ADD_FAILURE() << "the save went on while another clerk held the pair";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Пара сейчас занята сохранением другого пользователя, попробуйте ещё раз."));
        }
        EXPECT_FALSE(dm.inTransaction());
        EXPECT_EQ(scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(), 0);

        exec(other, QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), {LessonWriter::kSlotLockClass, key});
        EXPECT_EQ(writer.insert(l, 1, QString()).kind, WriteOutcome::Saved);
        EXPECT_EQ(scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")).toInt(), 1);
    }
}

// The connection drops while the save waits for its pair's lock: the clerk is told that nothing
// was saved, and the same data module saves the lesson once the pair is free.
TEST(ConcurrentSavePostgres, AConnectionLostWhileWaitingForThePairSaysNothingWasSaved) {
    if (!postgresAdmin())
        GTEST_SKIP() << "needs TT_PG_HOST";
    TestDatabase database(Engine::PostgreSQL);
    insertReferenceData(database.db());
    // Advisory locks are the whole server's: another pair than the lock-wait test above, which may run
    // at the same time on its own database.
    LessonData l = lessonInRound(7);
    l.groups = {1};
    const int key = LessonWriter::slotLockKey(l.slot);
    QSqlDatabase other = database.openAnother();
    exec(other, QStringLiteral("SELECT pg_advisory_lock(?, ?)"), {LessonWriter::kSlotLockClass, key});

    QString firstError;
    WriteOutcome::Kind second = WriteOutcome::CellTaken;
    QString secondError;
    const DbTarget target = database.target();
    std::thread clerk([&] {
        TDM dm;
        dm.setConnectionTarget(target);
        dm.open();
        LessonWriter writer(dm);
        try {
            writer.insert(l, 1, QString());
        } catch (const SqlError& e) {
            firstError = e.message();
        }
        try {
            second = writer.insert(l, 1, QString()).kind;
        } catch (const SqlError& e) {
            secondError = e.message();
        }
    });
    // The clerk's backend, once it waits for the lock.
    int waiting = 0;
    for (int i = 0; i < 300 && waiting == 0; ++i) {
        waiting = scalar(other, QStringLiteral("SELECT pid FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
                                               "AND objid = ? AND database = (SELECT oid FROM pg_database "
                                               "WHERE datname = current_database())"),
                         {key})
                      .toInt();
        if (waiting == 0)
            QThread::msleep(20);
    }
    EXPECT_NE(waiting, 0);
    exec(other, QStringLiteral("SELECT pg_terminate_backend(?)"), {waiting});
    exec(other, QStringLiteral("SELECT pg_advisory_unlock(?, ?)"), {LessonWriter::kSlotLockClass, key});
    clerk.join();

    EXPECT_EQ(firstError, QStringLiteral("Изменения не сохранены: соединение с сервером базы данных потеряно. "
                                         "Попробуйте ещё раз."));
    EXPECT_TRUE(secondError.isEmpty()) << secondError.toStdString();
    EXPECT_EQ(second, WriteOutcome::Saved);
    EXPECT_EQ(scalar(database.db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(), 1);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(ConcurrentSave);

}  // namespace
}  // namespace tt::test
