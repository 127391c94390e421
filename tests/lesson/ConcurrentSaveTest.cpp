// Several clerks saving clashing lessons for the same group and slot at the same moment:
// exactly one succeeds each round, no group is ever double-booked and no lesson is left
// without its stream groups.

#include "lesson/LessonWriter.h"
#include "shell/DataMod.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tt::test {
namespace {

class ConcurrentSave : public EngineTest {};

struct RoundsResult {
    int saved = 0;
    int refused = 0;
    int failed = 0;
    QStringList errors;
};

// Clerks on their own connections save, round after round, the lessons lessonOf(clerk, round)
// all at the same moment; none accepts a busy teacher or auditory.
RoundsResult saveInRounds(const DbTarget& target, int clerks, int rounds,
                          const std::function<LessonData(int clerk, int round)>& lessonOf) {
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
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready == clerks * (r + 1); });
        round = r;
        cv.notify_all();
    }
    for (std::thread& t : threads)
        t.join();
    result.saved = saved.load();
    result.refused = refused.load();
    result.failed = failed.load();
    std::cout << "[ rounds ] " << rounds << " rounds of " << clerks << " clerks: " << result.saved << " saved, "
              << result.refused << " refused, " << result.failed << " failed" << std::endl;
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
    const RoundsResult r = saveInRounds(database().target(), kClerks, kRounds, [](int index, int round) {
        LessonData l = lessonInRound(round);
        l.parity = index % 2 == 0 ? 0 : 1;  // every week and odd weeks: they clash
        l.subGroup = index % 3 == 0 ? 0 : 1;
        // Clerk 0 books groups 1 and 2, the others group 1 (with group 3 for some).
        l.groups = index == 0 ? QList<qint64>{1, 2} : index == 1 ? QList<qint64>{1, 3} : QList<qint64>{1};
        return l;
    });

    EXPECT_EQ(r.failed, 0) << r.errors.join(QStringLiteral(" | ")).toStdString();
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
    const RoundsResult r = saveInRounds(database().target(), 3, kRounds, [](int index, int round) {
        LessonData l = lessonInRound(round);
        l.groups = {qint64(index + 1)};
        if (index == 0)
            l.teacher = 1;
        else
            l.teacher2 = 1;
        return l;
    });
    EXPECT_EQ(r.failed, 0) << r.errors.join(QStringLiteral(" | ")).toStdString();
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
