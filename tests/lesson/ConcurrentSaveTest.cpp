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
#include <mutex>
#include <thread>

namespace tt::test {
namespace {

class ConcurrentSave : public EngineTest {};

TEST_P(ConcurrentSave, ExactlyOneOfTheClashingSavesWinsEachRound) {
    insertReferenceData(db());
    constexpr int kClerks = 4;
    constexpr int kRounds = 15;
    const DbTarget target = database().target();
    std::mutex m;
    std::condition_variable cv;
    int round = -1;
    int ready = 0;
    std::atomic<int> saved{0};
    std::atomic<int> refused{0};
    std::atomic<int> failed{0};
    QStringList errors;

    auto clerk = [&](int index) {
        TDM dm;
        dm.setConnectionTarget(target);
        dm.open();
        LessonWriter writer(dm);
        for (int r = 0; r < kRounds; ++r) {
            {
                std::unique_lock lock(m);
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return round >= r; });
            }
            LessonData l;
            l.slot = {1, 1, 1 + r % 6, 1 + r / 6};
            l.parity = index % 2 == 0 ? 0 : 1;  // every week and odd weeks: they clash
            l.subGroup = index % 3 == 0 ? 0 : 1;
            l.studyType = 1;
            l.subject = 1;
            l.kafedra = 1;
            l.user = 1;
            // Clerk 0 books groups 1 and 2, the others group 1 (with group 3 for some).
            l.groups = index == 0 ? QList<qint64>{1, 2} : index == 1 ? QList<qint64>{3, 1} : QList<qint64>{1};
            try {
                const WriteOutcome o = writer.insert(l, 1, QString());
                if (o.kind == WriteOutcome::Saved)
                    ++saved;
                else
                    ++refused;
            } catch (const SqlError& e) {
                ++failed;
                std::lock_guard lock(m);
                errors << e.message();
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClerks; ++i)
        threads.emplace_back(clerk, i);
    for (int r = 0; r < kRounds; ++r) {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return ready == kClerks * (r + 1); });
        round = r;
        cv.notify_all();
    }
    for (std::thread& t : threads)
        t.join();

    EXPECT_EQ(failed.load(), 0) << errors.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(saved.load(), kRounds);
    EXPECT_EQ(refused.load(), kRounds * (kClerks - 1));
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
    std::cout << "[ rounds ] " << kRounds << " rounds of " << kClerks << " clerks: " << saved.load() << " saved, "
              << refused.load() << " refused, " << failed.load() << " failed" << std::endl;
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
    // Begin with the slot's lock, the checks, the lesson and its groups (one statement on
    // PostgreSQL, two on SQLite), commit.
    EXPECT_EQ(thirty, GetParam() == Engine::PostgreSQL ? 4 : 5);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")).toInt(), 31);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(ConcurrentSave);

}  // namespace
}  // namespace tt::test
