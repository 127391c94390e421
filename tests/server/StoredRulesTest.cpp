// What the database itself refuses to store, whoever writes: a group in two lessons of one slot
// that meet in time, a group in a slot that is not working for it, a group row in another slot
// than its lesson, and on PostgreSQL a lesson without groups. On PostgreSQL the writer is a
// clerk's own server account, whose password reaches the client; on SQLite anyone with the file.

#include "lesson/LessonWriter.h"
#include "server/Procedures.h"
#include "server/ConnectionFile.h"
#include "shell/DataMod.h"
#include "base/md5.h"
#include "support/LockWaits.h"
#include "support/LoginSetup.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSqlError>
#include <QThread>
#include <atomic>

namespace tt::test {
namespace {

// The slot of the lessons below: year 1, autumn, Tuesday.
constexpr int kDay = 2;

class StoredRules : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
            GTEST_SKIP() << "needs TT_PG_HOST";
        setup_ = std::make_unique<LoginSetup>(GetParam());
        if (GetParam() == Engine::PostgreSQL) {
            setup_->addUser(QStringLiteral("clerk"), QStringLiteral("Secret1"), false);
            clerk_ = clerkTarget(QStringLiteral("clerk"), QStringLiteral("Secret1"));
        } else {
            clerk_ = DbTarget::sqlite(QDir(setup_->dataDir()).filePath(QStringLiteral("timetable.db")));
        }
        db_ = openDatabase(clerk_, QStringLiteral("rules-clerk"));
    }
    void TearDown() override {
        db_ = QSqlDatabase();
        closeDatabase(QStringLiteral("rules-clerk"));
        setup_.reset();
    }
    const QSqlDatabase& admin() const { return setup_->adminDb(); }

    DbTarget clerkTarget(const QString& login, const QString& password) { return setup_->clerkTarget(login, password); }

    // A lesson of the given groups with its group rows: on PostgreSQL with its history row in one
    // statement (what the program sends, and a clerk's own tool could), on SQLite one row at a time.
    struct Lesson {
        int pair = 3;
        QList<int> groups{1};
        int parity = 0;
        int subGroup = 0;
        int beg = 1;
        int end = 16;
    };
    QStringList insertStatements(const Lesson& l) const {
        const QString lesson = QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                              "EveryWeek, SubGroup, beg_nedeli, end_nedeli, StudyTypeID, SubjectID, KafedraID, "
                                              "ZUR_user) VALUES (1, 1, %1, %2, %3, %4, %5, %6, 1, 1, 1, 1)")
                                   .arg(kDay)
                                   .arg(l.pair)
                                   .arg(l.parity)
                                   .arg(l.subGroup)
                                   .arg(l.beg)
                                   .arg(l.end);
        if (GetParam() == Engine::SQLite) {
            QStringList statements{lesson};
            for (const int g : l.groups)
                statements << QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) SELECT MAX(ID), %1 FROM "
                                             "SCHSchedule")
                                  .arg(g);
            return statements;
        }
        QString groups;
        for (const int g : l.groups)
            groups += QStringLiteral(", g%1 AS (INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) SELECT ID, %1 FROM l)").arg(g);
        return {QStringLiteral("WITH l AS (%1 RETURNING ID)%2, h AS (INSERT INTO SCHScheduleHistory (ScheduleID, Kind, "
                               "AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber) SELECT ID, 1, 1, 1, %3, %4 FROM l) "
                               "SELECT ID FROM l")
                    .arg(lesson, groups)
                    .arg(kDay)
                    .arg(l.pair)};
    }
    static QString history(int lesson, int pair = 3) {
        return QStringLiteral("INSERT INTO SCHScheduleHistory (ScheduleID, Kind, AcadYearID, IsSemestrAutumn, WeekDayID, "
                              "PairNumber) VALUES (%1, 2, 1, 1, %2, %3)")
            .arg(lesson)
            .arg(kDay)
            .arg(pair);
    }

    // Runs the statements in one transaction of db; the refusal's text, empty when it committed.
    static QString attempt(const QSqlDatabase& db, const QStringList& statements) {
        QSqlDatabase d = db;
        if (!d.transaction())
            return d.lastError().text();
        try {
            for (const QString& sql : statements)
                exec(db, sql);
        } catch (const SqlError& e) {
            d.rollback();
            return e.message();
        }
        if (!d.commit()) {
            // A refused commit ends the transaction on the server.
            const QString text = d.lastError().text();
            return text.isEmpty() ? QStringLiteral("commit failed") : text;
        }
        return {};
    }

    int lessons() const { return scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(); }
    int groupRows() const { return scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")).toInt(); }

    std::unique_ptr<LoginSetup> setup_;
    DbTarget clerk_;
    QSqlDatabase db_;
};

TEST_P(StoredRules, ClashingOrNonWorkingGroupsAreNeverStored) {
    // In pair 3: ИВТ-11 every week in weeks 3 to 6. In pair 4: ИВТ-11, odd weeks, subgroup 1.
    // ИВТ-12 does not study in pair 3.
    ASSERT_EQ(attempt(db_, insertStatements({3, {1}, 0, 0, 3, 6})), QString());
    ASSERT_EQ(attempt(db_, insertStatements({4, {1}, 1, 1, 1, 16})), QString());
    insertDayOff(admin(), QStringLiteral("SCHDayOffGroups"), 2, kDay, 3);
    const bool pg = GetParam() == Engine::PostgreSQL;
    // SQLite's refusals cannot name the group.
    const QString busy = pg ? QStringLiteral("Группа ИВТ-11 в указанный день и пару занята!")
                            : QStringLiteral("Группа в указанный день и пару занята!");
    const QString off = pg ? QStringLiteral("Выбранный день недели и пара указаны для группы ИВТ-12 как неучебный!!")
                           : QStringLiteral("Выбранный день недели и пара указаны для группы как неучебный!!");
    struct Case {
        const char* name;
        Lesson lesson;
        QString refusal;  // empty: stored
    };
    const QList<Case> cases{
        {"same weeks", {3, {1}}, busy},
        {"one parity within every week", {3, {1}, 2}, busy},
        {"weeks that touch", {3, {1}, 0, 0, 6, 9}, busy},
        {"weeks before", {3, {1}, 0, 0, 1, 2}, QString()},
        {"weeks after", {3, {1}, 0, 0, 7, 16}, QString()},
        {"a subgroup within the whole group", {3, {1}, 0, 2}, busy},
        {"a stream group of several", {3, {3, 1}}, busy},
        {"other parity", {4, {1}, 2, 1}, QString()},
        {"other subgroup", {4, {1}, 1, 2}, QString()},
        {"every week, other subgroup", {4, {1}, 0, 2}, QString()},
        {"same parity and subgroup", {4, {1}, 1, 1}, busy},
        {"non-working slot of a group", {3, {2}}, off},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int before = lessons();
        const int rowsBefore = groupRows();
        const QString refusal = attempt(db_, insertStatements(c.lesson));
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(refusal, QString());
            exec(admin(), QStringLiteral("DELETE FROM SCHSchedule WHERE ID = (SELECT MAX(ID) FROM SCHSchedule)"));
        } else {
            EXPECT_TRUE(refusal.contains(c.refusal)) << refusal.toStdString();
        }
        EXPECT_EQ(lessons(), before);
        EXPECT_EQ(groupRows(), rowsBefore);
    }

    // A lesson whose time changes into a clash, and a group row moved away from its lesson's slot.
    ASSERT_EQ(attempt(db_, insertStatements({3, {1}, 0, 0, 7, 9})), QString());
    const int later = scalar(admin(), QStringLiteral("SELECT MAX(ID) FROM SCHSchedule")).toInt();
    EXPECT_TRUE(attempt(db_, {QStringLiteral("UPDATE SCHSchedule SET beg_nedeli = 5 WHERE ID = %1").arg(later), history(later)})
                    .contains(busy));
    EXPECT_TRUE(attempt(db_, {QStringLiteral("UPDATE SCHSchedule SET EveryWeek = 1, SubGroup = 0, beg_nedeli = 1 WHERE ID = %1")
                                  .arg(later),
                              history(later)})
                    .contains(busy));
    EXPECT_TRUE(attempt(db_, {QStringLiteral("UPDATE SCHScheduleGroups SET PairNumber = 5 WHERE ScheduleID = %1").arg(later),
                              history(later)})
                    .contains(QStringLiteral("День и пара строки группы отличаются от дня и пары её занятия.")));
    // Moving the whole lesson takes its groups along, and is checked in the new slot.
    EXPECT_TRUE(attempt(db_, {QStringLiteral("UPDATE SCHSchedule SET PairNumber = 4, EveryWeek = 1, SubGroup = 1 WHERE ID = %1")
                                  .arg(later),
                              history(later, 4)})
                    .contains(busy));
    EXPECT_EQ(attempt(db_, {QStringLiteral("UPDATE SCHSchedule SET PairNumber = 5 WHERE ID = %1").arg(later), history(later, 5)}),
              QString());
    EXPECT_EQ(scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE ScheduleID = ? AND PairNumber = 5"),
                     {later})
                  .toInt(),
              1);
    EXPECT_EQ(scalar(admin(), QStringLiteral("SELECT beg_nedeli FROM SCHSchedule WHERE ID = ?"), {later}).toInt(), 7);
}

// The program's own writes pass the database's rules: add, paste, edit with other weeks and
// other groups, auditory change, delete and revert, a move to another pair and its revert.
TEST_P(StoredRules, TheProgramsOwnWritesPass) {
    TDM dm;
    dm.setConnectionTarget(clerk_);
    dm.open();
    LessonWriter writer(dm);
    LessonData l;
    l.slot = {1, 1, kDay, 6};
    l.studyType = 1;
    l.subject = 1;
    l.kafedra = 1;
    l.user = 1;
    l.groups = {1, 2};
    l.begWeekKey = 1;
    l.endWeekKey = 8;
    const WriteOutcome added = writer.insert(l, 1, QString());
    ASSERT_EQ(added.kind, WriteOutcome::Saved);
    LessonData pasted = l;
    pasted.begWeekKey = 9;
    pasted.endWeekKey = 16;
    pasted.groups = {1};
    ASSERT_EQ(writer.insert(pasted, 1, QString(), HistoryKind::Pasted).kind, WriteOutcome::Saved);
    // Edited into weeks that meet the pasted lesson's, with ИВТ-11 no longer among its groups.
    l.groups = {2, 3};
    l.endWeekKey = 12;
    EXPECT_EQ(writer.update(added.lessonId, l, 0, QString()).kind, WriteOutcome::Saved);
    EXPECT_TRUE(writer.changeAuditory(added.lessonId, l.slot, 0, 1));
    EXPECT_TRUE(writer.remove(added.lessonId, l.slot));
    const int deleted =
        scalar(admin(), QStringLiteral("SELECT MAX(ID) FROM SCHScheduleHistory WHERE ScheduleID = ?"), {added.lessonId}).toInt();
    EXPECT_EQ(writer.revert(deleted, QString()).kind, WriteOutcome::Saved);
    EXPECT_EQ(scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE ScheduleID = ?"), {added.lessonId})
                  .toInt(),
              2);
    // Moved to another pair, and back by reverting the move: the group rows follow the lesson.
    LessonData moved = l;
    moved.auditory = 1;
    moved.slot.pair = 5;
    EXPECT_EQ(writer.update(added.lessonId, moved, 0, QString(), l.slot).kind, WriteOutcome::Saved);
    auto groupRowsIn = [&](int pair) {
        return scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE ScheduleID = ? AND PairNumber = ?"),
                      {added.lessonId, pair})
            .toInt();
    };
    EXPECT_EQ(groupRowsIn(5), 2);
    const int move =
        scalar(admin(), QStringLiteral("SELECT MAX(ID) FROM SCHScheduleHistory WHERE ScheduleID = ?"), {added.lessonId}).toInt();
    EXPECT_EQ(writer.revert(move, QString()).kind, WriteOutcome::Saved);
    EXPECT_EQ(groupRowsIn(6), 2);
    // A write that would double-book is refused by the program before the database sees it.
    LessonData clash = pasted;
    clash.groups = {1};
    EXPECT_EQ(writer.insert(clash, 1, QString()).kind, WriteOutcome::CellTaken);
    dm.close();
}

TT_INSTANTIATE_ON_BOTH_ENGINES(StoredRules);

// PostgreSQL only: a lesson stored without groups, and two clerks double-booking a group at
// the same moment without the program's lock: the second waits for the first and is refused.
class StoredRulesOnServer : public StoredRules {};

TEST_P(StoredRulesOnServer, ALessonWithoutGroupsOrAConcurrentDoubleBookingIsRefusedAtCommit) {
    const int before = lessons();
    EXPECT_TRUE(attempt(db_, insertStatements({3, {}})).contains(QStringLiteral("У занятия не указана ни одна группа.")));
    ASSERT_EQ(attempt(db_, insertStatements({3, {1}})), QString());
    const int lesson = scalar(admin(), QStringLiteral("SELECT MAX(ID) FROM SCHSchedule")).toInt();
    EXPECT_TRUE(attempt(db_, {QStringLiteral("DELETE FROM SCHScheduleGroups WHERE ScheduleID = %1").arg(lesson), history(lesson)})
                    .contains(QStringLiteral("У занятия не указана ни одна группа.")));
    EXPECT_EQ(lessons(), before + 1);

    // Clerk one writes ИВТ-12 into pair 5 and keeps the transaction open; clerk two, on a thread
    // of its own, writes ИВТ-12 into the same pair and waits; clerk one commits.
    QSqlDatabase one = db_;
    ASSERT_TRUE(one.transaction());
    exec(db_, insertStatements({5, {2}}).first());
    std::atomic<bool> done{false};
    QString secondRefusal;
    QThread* second = QThread::create([&] {
        {
            QSqlDatabase two = openDatabase(clerk_, QStringLiteral("rules-clerk-two"));
            secondRefusal = attempt(two, insertStatements({5, {2}}));
        }
        closeDatabase(QStringLiteral("rules-clerk-two"));
        done = true;
    });
    second->start();
    ASSERT_TRUE(waitFor([&] { return postgresLockWaiters(admin()) > 0; }, 20000));
    ASSERT_TRUE(one.commit());
    second->wait(30000);
    delete second;
    ASSERT_TRUE(done);
    EXPECT_TRUE(secondRefusal.contains(QStringLiteral("Группа ИВТ-12 в указанный день и пару занята!")))
        << secondRefusal.toStdString();
    EXPECT_EQ(scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE PairNumber = 5")).toInt(), 1);
}

INSTANTIATE_TEST_SUITE_P(Engines, StoredRulesOnServer, ::testing::Values(Engine::PostgreSQL), engineName);

}  // namespace
}  // namespace tt::test
