// A semester's timetable copied into the next year: every lesson is copied exactly (its groups,
// its history row "Перенос") or reported with the reason a save would give; each decision is the
// save's own; a cancel, a failure midway or a rival rollover leave the target as it was. On
// PostgreSQL the copy runs as a clerk, whom the server holds to its rules.

#include "lesson/LessonRollover.h"
#include "lesson/RolloverCommand.h"
#include "lesson/frmLessonHistory.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "board/frmScheduleRollover.h"
#include "support/LockWaits.h"
#include "support/LoginSetup.h"
#include "support/ScriptedInteraction.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace tt::test {
namespace {

constexpr int kFrom = 1;  // 2026-2027
constexpr int kTo = 2;    // 2027-2028

using D = RolloverItem::Decision;

// A source lesson, what stands in its way in the target, and what becomes of it with the default
// options (drop a busy auditory, skip a subject outside the plan) and with the other two.
struct Case {
    using DayOff = std::optional<std::pair<QString, int>>;
    // With the defaults, a case is a lesson that both option sets copy and nothing blocks.
    // `decision` is the outcome under the default options, and `otherDecision` under copying
    // outside the plan while skipping on a busy auditory.
    Case(LessonSpec source, int subject = 1, std::optional<LessonSpec> targetLesson = std::nullopt,
         DayOff dayOff = std::nullopt, D decision = D::Copy, QString reason = {}, D otherDecision = D::Copy)
        : source(std::move(source)), subject(subject), targetLesson(std::move(targetLesson)), dayOff(std::move(dayOff)),
          decision(decision), reason(std::move(reason)), otherDecision(otherDecision) {}
    LessonSpec source;
    int subject;
    std::optional<LessonSpec> targetLesson;  // in year kTo, the source's slot
    DayOff dayOff;                           // table and object, year kTo, the source's slot
    D decision;
    QString reason;  // Skip
    D otherDecision;
};

// A lesson over weeks 1 to 16. A teacher or auditory of 0 leaves that column 0, as a copy without
// auditory has. Target lessons pass 0 for both so that only the group clashes.
LessonSpec at(int day, int pair, QList<int> groups = {1}, int teacher = 1, int auditory = 1) {
    LessonSpec l;
    l.day = day;
    l.pair = pair;
    l.groups = groups;
    l.teacher = teacher;
    l.auditory = auditory;
    l.begWeek = 1;
    l.endWeek = 16;
    return l;
}

// Returns a changed copy, so one base lesson can vary inline in the case list.
LessonSpec with(LessonSpec l, const std::function<void(LessonSpec&)>& change) {
    change(l);
    return l;
}

const QString kGroupBusy = QStringLiteral("Группа ИВТ-11 в указанный день и пару занята!");

// The cases are inserted in this order, and the plan is checked to list them in the same order.
// With the defaults they give 6 plain copies, 1 copy without auditory (Tuesday, pair 2) and 8
// skips, 15 in all.
QList<Case> cases() {
    return {
        // Copied as they are: a plain lesson, a stream of two groups every odd week in weeks 1 to 8.
        {at(1, 1)},
        {with(at(1, 2, {1, 2}, 2, 2), [](LessonSpec& l) { l.parity = 1; l.endWeek = 8; })},
        // The group is busy in the target...
        {at(1, 3), 1, at(1, 3, {1}, 0, 0), std::nullopt, D::Skip, kGroupBusy, D::Skip},
        // ... but not in the other weeks' parity, nor in later weeks, nor in another subgroup.
        {with(at(1, 4), [](LessonSpec& l) { l.parity = 1; }), 1,
         with(at(1, 4, {1}, 0, 0), [](LessonSpec& l) { l.parity = 2; })},
        {with(at(1, 5), [](LessonSpec& l) { l.endWeek = 8; }), 1,
         with(at(1, 5, {1}, 0, 0), [](LessonSpec& l) { l.begWeek = 9; })},
        {with(at(1, 6), [](LessonSpec& l) { l.subGroup = 1; }), 1,
         with(at(1, 6, {1}, 0, 0), [](LessonSpec& l) { l.subGroup = 2; })},
        // A busy teacher is never confirmed; a busy auditory is dropped or skips, as chosen.
        {at(2, 1, {1}, 1, 0), 1, at(2, 1, {3}, 1, 0), std::nullopt, D::Skip,
         QStringLiteral("Объект \"Петров П.П.\" в указанный день и пару занят!"), D::Skip},
        {at(2, 2, {1}, 2, 1), 1, at(2, 2, {3}, 0, 1), std::nullopt, D::CopyWithoutAuditory, QString(), D::Skip},
        {at(4, 1, {1}, 1, 1), 1, at(4, 1, {3}, 1, 1), std::nullopt, D::Skip,
         QStringLiteral("Объект \"Петров П.П., 101\" в указанный день и пару занят!"), D::Skip},
        // Non-working slots of the target year.
        {at(2, 3), 1, std::nullopt, std::pair{QStringLiteral("SCHDayOffGroups"), 1}, D::Skip,
         QStringLiteral("Выбранный день недели и пара указаны для группы ИВТ-11 как неучебный!!"), D::Skip},
        {at(2, 4, {1}, 2, 0), 1, std::nullopt, std::pair{QStringLiteral("SCHDayOffEmployees"), 2}, D::Skip,
         QStringLiteral("Выбранный день недели и пара указаны для объекта \"Сидорова А.И.\" как нерабочий!!"), D::Skip},
        {at(2, 5, {1}, 0, 2), 1, std::nullopt, std::pair{QStringLiteral("SCHDayOffAuditories"), 2}, D::Skip,
         QStringLiteral("Выбранный день недели и пара указаны для объекта \"102\" как нерабочий!!"), D::Skip},
        // "Программирование" is in the group's plan of 2026-2027, not of 2027-2028.
        {at(3, 1, {1}, 0, 0), 2, std::nullopt, std::nullopt, D::Skip,
         QStringLiteral("Дисциплины «Программирование» нет в учебном плане группы ИВТ-11 на 2027-2028, осенний семестр."),
         D::Copy},
        // Two lessons of one teacher in one slot: the second meets the first one's copy.
        {at(3, 2, {1}, 1, 0)},
        {at(3, 2, {2}, 1, 0), 1, std::nullopt, std::nullopt, D::Skip,
         QStringLiteral("Объект \"Петров П.П.\" в указанный день и пару занят!"), D::Skip},
    };
}

class LessonRolloverTest : public ::testing::TestWithParam<Engine> {
protected:
    // PostgreSQL runs need a server; without one the test is skipped rather than failed.
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
            GTEST_SKIP() << "needs TT_PG_HOST";
        setup_ = std::make_unique<LoginSetup>(GetParam());
        const QSqlDatabase& db = admin();
        // The groups are in their first course in both years; the plan of 2027-2028 keeps only
        // "Математический анализ". Two time slots.
        exec(db, QStringLiteral("INSERT INTO g_r_y (id_group, id_rate, id_a_year) VALUES (1, 1, 2), (2, 1, 2), (3, 1, 2)"));
        exec(db, QStringLiteral("INSERT INTO educ_sh (id_educ_sh, id_speciality, id_a_year, id_semester, id_kafedra, "
                                "id_discipline) VALUES (3, 1, 2, 1, 1, 1)"));
        exec(db, QStringLiteral("INSERT INTO SCHTime (id_time, Time_, sort) VALUES (1, '08:30-10:00', 1), (2, '10:10-11:40', 2)"));
        for (const Case& c : cases()) {
            const int id = insertLesson(db, c.source);
            // Alternates the time slot by id parity (even ids get 1, odd ids get 2), so both time
            // rows are in use by the lessons.
            exec(db, QStringLiteral("UPDATE SCHSchedule SET SubjectID = ?, id_time = ? WHERE ID = ?"),
                 {c.subject, 1 + id % 2, id});
            sourceIds_ << id;
            // Target lessons sit in year kTo in the source's slot and are what a copy meets there.
            if (c.targetLesson) {
                LessonSpec t = *c.targetLesson;
                t.year = kTo;
                insertLesson(db, t);
            }
            if (c.dayOff)
                insertDayOff(db, c.dayOff->first, c.dayOff->second, c.source.day, c.source.pair, 1, kTo);
        }
        // The rollover runs through dm_ as this clerk, while every check reads through the owner's
        // connection.
        clerkId_ = setup_->addUser(QStringLiteral("clerk"), QStringLiteral("Secret1"), false);
        clerk_ = setup_->clerkTarget(QStringLiteral("clerk"), QStringLiteral("Secret1"));
        dm_.setConnectionTarget(clerk_);
        dm_.open();
    }
    // The owner's connection sees every row, whatever the clerk may read.
    const QSqlDatabase& admin() const { return setup_->adminDb(); }

    // Leaves every other option at its default. The allowed faculties include the requested one,
    // so no faculty refusal happens.
    RolloverRequest request() const {
        RolloverRequest r;
        r.fromYear = kFrom;
        r.toYear = kTo;
        r.faculty = 1;
        r.user = clerkId_;
        r.allowedFaculties = QList<int>{1};
        return r;
    }

    // What the target semester holds: lessons, group rows, history rows.
    QList<int> target() const {
        // Lessons, group rows and history rows of year kTo. Comparing the whole list shows that
        // nothing of any kind was written.
        return {scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE AcadYearID = ?"), {kTo}).toInt(),
                scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE AcadYearID = ?"), {kTo}).toInt(),
                scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleHistory WHERE AcadYearID = ?"), {kTo}).toInt()};
    }

    std::unique_ptr<LoginSetup> setup_;
    QList<int> sourceIds_;
    int clerkId_ = 0;
    DbTarget clerk_;
    TDM dm_;
    ScriptedInteraction ui_;
};

// The columns a copy keeps from its source, and its groups.
QString lessonRow(const QSqlDatabase& db, int id) {
    // A copy must match its source in all 14 columns and in its groups, so no column may be left
    // out here.
    QSqlQuery& q = exec(db, QStringLiteral("SELECT WeekDayID, PairNumber, SubGroup, EveryWeek, StudyTypeID, SubjectID, "
                                           "KafedraID, EmployeeID, EmployeeID2, AuditoryID, beg_nedeli, end_nedeli, id_time, "
                                           "Sh_Date FROM SCHSchedule WHERE ID = ?"),
                        {id});
    QStringList values;
    // A missing lesson contributes no columns, only its group rows, if any.
    if (q.next())
        for (int i = 0; i < 14; ++i)
            values << q.value(i).toString();
    q.finish();
    // Groups are sorted and marked "g", so they compare in the same order however they were
    // written.
    QSqlQuery& g = exec(db, QStringLiteral("SELECT GroupID FROM SCHScheduleGroups WHERE ScheduleID = ? ORDER BY GroupID"), {id});
    while (g.next())
        values << QStringLiteral("g") + g.value(0).toString();
    g.finish();
    return values.join(u'|');
}

TEST_P(LessonRolloverTest, EveryLessonIsCopiedExactlyOrReportedWithItsReason) {
    const QList<Case> table = cases();
    // The false pass sets the non-default options (copy outside the plan, skip on a busy
    // auditory); the true pass sets the defaults.
    for (const bool defaults : {false, true}) {
        RolloverRequest r = request();
        r.copyOutsidePlan = !defaults;
        r.dropBusyAuditory = defaults;
        const RolloverPlan plan = LessonRollover(dm_).preview(r);
        ASSERT_FALSE(plan.refused()) << plan.refusal.toStdString();
        ASSERT_EQ(plan.items.size(), table.size());
        for (qsizetype i = 0; i < table.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(plan.items.at(i).sourceId, sourceIds_.at(i));
            EXPECT_EQ(plan.items.at(i).decision, defaults ? table.at(i).decision : table.at(i).otherDecision);
            // Reasons are compared only for skips under the default options.
            if (defaults && table.at(i).decision == D::Skip) {
                EXPECT_EQ(plan.items.at(i).reason, table.at(i).reason);
            }
        }
    }
    // request() keeps the defaults, so this plan has exactly one copy without auditory: the
    // Tuesday, pair 2 lesson.
    const RolloverPlan plan = LessonRollover(dm_).preview(request());
    EXPECT_EQ(plan.copied + plan.withoutAuditory + plan.skipped, int(table.size()));
    EXPECT_EQ(plan.withoutAuditory, 1);
    const QList<int> before = target();

    const RolloverOutcome done = LessonRollover(dm_).apply(request(), plan, &ui_);
    ASSERT_EQ(done.kind, RolloverOutcome::Done) << done.message.toStdString();
    // newIds holds one id per non-skipped item in plan order, which the loop below relies on when
    // taking them one by one.
    ASSERT_EQ(done.newIds.size(), plan.copied + plan.withoutAuditory);
    EXPECT_EQ(target().at(0), before.at(0) + int(done.newIds.size()));
    EXPECT_EQ(ui_.progressEnded, 1);
    int n = 0;
    for (const RolloverItem& item : plan.items) {
        if (item.decision == D::Skip)
            continue;
        SCOPED_TRACE(item.sourceId);
        const int copy = done.newIds.at(n++);
        QString expected = lessonRow(admin(), item.sourceId);
        if (item.decision == D::CopyWithoutAuditory)
            expected.replace(QStringLiteral("|1|1|16|"), QStringLiteral("|0|1|16|"));
        EXPECT_EQ(lessonRow(admin(), copy), expected);
        // Packs year and season into one number: year 2, autumn gives 21.
        EXPECT_EQ(scalar(admin(), QStringLiteral("SELECT AcadYearID * 10 + IsSemestrAutumn FROM SCHSchedule WHERE ID = ?"),
                         {copy}).toInt(), kTo * 10 + 1);
        QSqlQuery& h = exec(admin(), QStringLiteral("SELECT Kind, UserLogin, ValuesBefore FROM SCHScheduleHistory "
                                                    "WHERE ScheduleID = ?"), {copy});
        ASSERT_TRUE(h.next());
        EXPECT_EQ(TformLessonHistory::kindName(h.value(0).toInt()), QStringLiteral("Перенос"));
        EXPECT_EQ(h.value(1).toString(), QStringLiteral("clerk"));
        // A copy's history row is like an addition's: kind "Перенос", the clerk's login and no
        // values before.
        EXPECT_TRUE(h.value(2).isNull());
        h.finish();
    }
    // "Вернуть" on a copy's history row takes the copy away, as for an added lesson.
    const int historyId = scalar(admin(), QStringLiteral("SELECT ID FROM SCHScheduleHistory WHERE ScheduleID = ?"),
                                 {done.newIds.first()}).toInt();
    LessonWriter writer(dm_);
    writer.setAuthor(clerkId_);
    // Reverting the copy's history row removes the copy, as it would for an added lesson.
    EXPECT_EQ(writer.revert(historyId, QString()).kind, WriteOutcome::Saved);
    EXPECT_EQ(scalar(admin(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE ID = ?"), {done.newIds.first()}).toInt(), 0);
}

// The same lessons saved one by one through the lesson writer, in the rollover's order, with no
// busy object confirmed: every save's answer is the rollover's decision.
TEST_P(LessonRolloverTest, EveryDecisionIsTheSavesOwn) {
    const RolloverPlan plan = LessonRollover(dm_).preview(request());
    ASSERT_FALSE(plan.refused()) << plan.refusal.toStdString();
    LessonWriter writer(dm_);
    writer.setAuthor(clerkId_);
    auto name = [&](const char* sql, qint64 id) { return scalar(admin(), QLatin1String(sql), {id}).toString(); };
    for (const RolloverItem& item : plan.items) {
        SCOPED_TRACE(item.sourceId);
        // The plan check belongs to the rollover alone, so the saves have no counterpart for it.
        if (item.reason.startsWith(QStringLiteral("Дисциплины")))
            continue;  // the plan is the rollover's own rule, before any save
        LessonData l = item.lesson;
        // The plan's lesson may already lack its auditory, so the source's auditory is restored to
        // replay the decision from the start.
        l.auditory = scalar(admin(), QStringLiteral("SELECT AuditoryID FROM SCHSchedule WHERE ID = ?"), {item.sourceId}).toInt();
        D decision = D::Copy;
        QString reason;
        // First try with the auditory. If the only busy object is that auditory, retry without it,
        // which gives CopyWithoutAuditory. For Thursday, pair 1 the busy name is "Петров П.П.,
        // 101", not "101", so there is no retry and the lesson is skipped.
        for (int attempt = 0; attempt < 2; ++attempt) {
            const WriteOutcome o = writer.insert(l, 0, QString(), HistoryKind::RolledOver);
            if (o.kind == WriteOutcome::ObjectsBusy && l.auditory != 0 &&
                o.name == name("SELECT number FROM Auditoriums WHERE id_auditorium = ?", l.auditory)) {
                decision = D::CopyWithoutAuditory;
                l.auditory = 0;
                continue;
            }
            if (o.kind != WriteOutcome::Saved)
                decision = D::Skip;
            if (o.kind == WriteOutcome::GroupBusy)
                reason = LessonRollover::groupBusyText(name("SELECT p20 FROM \"group\" WHERE id_group = ?", l.groups.at(o.groupIndex)));
            else if (o.kind == WriteOutcome::ObjectsBusy)
                reason = LessonRollover::objectsBusyText(o.name);
            else if (o.kind == WriteOutcome::ObjectNotWorking)
                reason = LessonRollover::objectOffText(o.name);
            else if (o.kind == WriteOutcome::GroupNotWorking)
                reason = LessonRollover::groupOffText(name("SELECT p20 FROM \"group\" WHERE id_group = ?", l.groups.first()));
            break;
        }
        EXPECT_EQ(item.decision, decision);
        if (decision == D::Skip) {
            EXPECT_EQ(item.reason, reason);
        }
    }
}

TEST_P(LessonRolloverTest, ACancelLeavesTheTargetAsItWas) {
    LessonRollover rollover(dm_);
    // With chunks of two lessons, stopping at the second progress report cancels after a chunk was
    // already written. The unchanged target shows that chunk was rolled back.
    rollover.setChunkSize(2);
    const RolloverPlan plan = rollover.preview(request());
    const QList<int> before = target();
    ui_.stopAtStep = 2;
    EXPECT_EQ(rollover.apply(request(), plan, &ui_).kind, RolloverOutcome::Cancelled);
    // Two progress reports were made before the cancel, and the progress ended once.
    EXPECT_EQ(ui_.progressReports.size(), 2);
    EXPECT_EQ(ui_.progressEnded, 1);
    EXPECT_EQ(target(), before);
}

TEST_P(LessonRolloverTest, AFailureMidwayLeavesNothing) {
    // The database refuses the history row of a lesson of the last written statement.
    if (GetParam() == Engine::SQLite) {
        // Refuses only history rows on day 3. The one day-3 copy under the defaults is the
        // Wednesday, pair 2 lesson near the end of the list, so earlier chunks are written first.
        exec(admin(), QStringLiteral("CREATE TRIGGER tr_refuse AFTER INSERT ON SCHScheduleHistory WHEN NEW.WeekDayID = 3 "
                                     "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    } else {
        exec(admin(), QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                     "IF NEW.WeekDayID = 3 THEN RAISE EXCEPTION 'refused by the test'; END IF; RETURN NEW; END $$"));
        exec(admin(), QStringLiteral("CREATE TRIGGER tr_refuse AFTER INSERT ON SCHScheduleHistory FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    LessonRollover rollover(dm_);
    rollover.setChunkSize(2);
    const RolloverPlan plan = rollover.preview(request());
    const QList<int> before = target();
    // The error propagates, yet the connection is out of its transaction and every count is back
    // where it was.
    EXPECT_THROW(rollover.apply(request(), plan, &ui_), SqlError);
    EXPECT_FALSE(dm_.inTransaction());
    EXPECT_GE(ui_.progressReports.size(), 2);  // the failure came after lessons were written
    EXPECT_EQ(target(), before);
}

TEST_P(LessonRolloverTest, WhatCannotBeRolledOverIsRefusedNamingWhy) {
    struct Refusal {
        std::function<void(RolloverRequest&)> change;
        const char* sql;  // run by the database owner first, or null
        QString expected;
    };
    // The statements accumulate: the weeks deleted stay deleted when the times are removed, so the
    // last message names both the missing weeks and the missing times.
    const QList<Refusal> refusals{
        {[](RolloverRequest& r) { r.toYear = kFrom; }, nullptr,
         QStringLiteral("Расписание переносится в тот же учебный год и семестр, откуда берётся. Выберите другой год или семестр.")},
        {[](RolloverRequest& r) { r.faculty = 2; r.allowedFaculties = QList<int>{1}; }, nullptr,
         QStringLiteral("Вы не работаете с расписанием этого факультета.")},
        {[](RolloverRequest& r) { r.fromAutumn = 0; }, nullptr,
         QStringLiteral("В учебном году 2026-2027, весенний семестр, у выбранных групп нет занятий: переносить нечего.")},
        {[](RolloverRequest&) {}, "DELETE FROM nedeli_shedule WHERE id_nedel_shedule IN (8, 16)",
         QStringLiteral("Для учебного года 2027-2028 нет учебных недель с кодами 8, 16, которые указаны у переносимых "
                        "занятий. Перенос невозможен.")},
        {[](RolloverRequest&) {}, "DELETE FROM SCHTime",
         QStringLiteral("Для учебного года 2027-2028 нет учебных недель с кодами 8, 16 и времени пар (справочник времени "
                        "пуст), которые указаны у переносимых занятий. Перенос невозможен.")},
    };
    const QList<int> before = target();
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.expected.toStdString());
        if (refusal.sql)
            exec(admin(), QLatin1String(refusal.sql));
        RolloverRequest r = request();
        refusal.change(r);
        // A refused preview has no items, and applying it returns Refused with the same message,
        // writing nothing.
        const RolloverPlan plan = LessonRollover(dm_).preview(r);
        EXPECT_EQ(plan.refusal, refusal.expected);
        EXPECT_TRUE(plan.items.isEmpty());
        const RolloverOutcome outcome = LessonRollover(dm_).apply(r, plan, &ui_);
        EXPECT_EQ(outcome.kind, RolloverOutcome::Refused);
        EXPECT_EQ(outcome.message, refusal.expected);
    }
    EXPECT_EQ(target(), before);
}

// Two clerks roll the same groups over at once: the second waits for the first one's locks,
// finds the target changed since its preview and writes nothing.
class HeldProgress : public ScriptedInteraction {
public:
    std::function<void()> whileHeld;
    // The first progress report comes while the first rollover holds its transaction. The exchange
    // runs the hook only once and clears it.
    bool progress(int done, const QString& what) override {
        if (whileHeld)
            std::exchange(whileHeld, nullptr)();
        return ScriptedInteraction::progress(done, what);
    }
};

TEST_P(LessonRolloverTest, OfTwoRolloversAtOnceOneWinsWholeAndTheOtherIsTold) {
    const RolloverPlan plan = LessonRollover(dm_).preview(request());
    const QList<int> before = target();
    RolloverOutcome second;
    std::unique_ptr<std::thread> rival;
    SqliteLockWaits sqliteWaits;
    std::atomic<bool> rivalReady{false};
    HeldProgress ui;
    ui.whileHeld = [&] {
        // The rival opens its own connection as the same clerk. On SQLite its lock waits are
        // counted, so the wait can be observed.
        rival = std::make_unique<std::thread>([&] {
            TDM other;
            other.setConnectionTarget(clerk_);
            other.open();
            if (GetParam() == Engine::SQLite)
                sqliteWaits.install(other.connection());
            LessonRollover rollover(other);
            const RolloverPlan seen = rollover.preview(request());
            // Set after the preview, so the waiters counted below belong to the rival's apply.
            rivalReady = true;
            // No interaction is passed to the rival, so it runs without progress reports or
            // questions.
            second = rollover.apply(request(), seen, nullptr);
        });
        // The first keeps its transaction open until the second is seen waiting for it.
        EXPECT_TRUE(waitFor(
            [&] {
                if (!rivalReady)
                    return false;
                // The first continues only once the rival is seen blocked on its locks, or after
                // 30000 ms, which fails the expectation.
                return GetParam() == Engine::PostgreSQL ? postgresLockWaiters(admin()) > 0 : sqliteWaits.count() > 0;
            },
            30000));
    };
    const RolloverOutcome first = LessonRollover(dm_).apply(request(), plan, &ui);
    // The rival's outcome is read only after its thread has finished.
    rival->join();
    EXPECT_EQ(first.kind, RolloverOutcome::Done);
    EXPECT_EQ(second.kind, RolloverOutcome::Changed);
    EXPECT_EQ(second.message,
              QStringLiteral("Пока вы смотрели предпросмотр, расписание этого семестра изменил другой пользователь "
                             "(возможно, он уже перенёс эти занятия). Ничего не перенесено: посмотрите предпросмотр ещё раз."));
    // Only the first rollover's copies reached the target.
    EXPECT_EQ(target().at(0), before.at(0) + plan.copied + plan.withoutAuditory);
}

TEST_P(LessonRolloverTest, TheAdminCommandPrintsTheCountsAndTheSkippedLessons) {
    admin::clearAddedCommands();
    // Registers the rollover command anew so that each run starts from the same command list.
    admin::addCommand(rolloverAdminCommand());
    QStringList database;
    if (GetParam() == Engine::SQLite) {
        // The command reaches the database by file on SQLite, and on PostgreSQL by host, port and
        // name as the owner.
        database = {QStringLiteral("--sqlite"), admin().databaseName()};
    } else {
        const DbTarget server = *postgresAdmin();
        database = {QStringLiteral("--pg"),
                    QStringLiteral("%1:%2/%3").arg(server.host).arg(server.port).arg(admin().databaseName()),
                    QStringLiteral("--admin-user"), server.user};
    }
    auto rollover = [&](const QStringList& more) {
        testing::internal::CaptureStdout();
        const int code = admin::run(QStringList{QStringLiteral("rollover")} + database +
                                    QStringList{"--from-year", "2026-2027", "--from-semester", "autumn", "--to-year", "2027",
                                                "--to-semester", "autumn", "--faculty", "ФИТ"} +
                                    more);
        return std::pair{code, QString::fromStdString(testing::internal::GetCapturedStdout())};
    };
    const QList<int> before = target();
    // Only ИВТ-12 is selected: the stream lesson and the Wednesday, pair 2 lesson of group 2.
    // Without group 1's same-slot lesson to copy first, the second one has no teacher clash, so 2
    // are copied and 0 skipped. A dry run writes nothing.
    const auto [dryCode, dry] = rollover({QStringLiteral("--groups"), QStringLiteral("ИВТ-12"), QStringLiteral("--dry-run")});
    EXPECT_EQ(dryCode, 0);
    EXPECT_EQ(dry, QStringLiteral(
                       "Перенос расписания (факультет ФИТ, групп: 1): 2026-2027 autumn -> 2027 autumn.\n"
                       "Будет перенесено (проверка, ничего не записано): 2 (из них без аудитории: 0), пропущено: 0.\n"));
    EXPECT_EQ(target(), before);
    // Skipping on a busy auditory turns the Tuesday, pair 2 copy into a skip: 6 copied, 0 without
    // auditory, 9 skipped. The subject outside the plan is still skipped.
    const auto [code, done] = rollover({QStringLiteral("--skip-busy-auditory")});
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(done.startsWith(QStringLiteral("Перенос расписания (факультет ФИТ): 2026-2027 autumn -> 2027 autumn.\n"
                                               "Перенесено: 6 (из них без аудитории: 0), пропущено: 9.\n")))
        << done.toStdString();
    EXPECT_TRUE(done.contains(QStringLiteral("  пропущено: Вторник, 2 пара, ИВТ-11, Математический анализ, "
                                             "Сидорова А.И.: Объект \"101\" в указанный день и пару занят!\n")));
    EXPECT_EQ(target().at(0), before.at(0) + 6);
    // Refused, nothing done: the same semester, an unknown option.
    EXPECT_EQ(admin::run(QStringList{QStringLiteral("rollover")} + database +
                         QStringList{"--from-year", "2026", "--from-semester", "autumn", "--to-year", "2026", "--to-semester",
                                     "autumn"}),
              2);
    EXPECT_EQ(admin::run(QStringList{QStringLiteral("rollover")} + database + QStringList{"--from-year", "2026", "--bogus"}), 2);
    testing::internal::CaptureStdout();
    // Help needs no database and exits with 0.
    EXPECT_EQ(admin::run({QStringLiteral("rollover"), QStringLiteral("--help")}), 0);
    EXPECT_TRUE(QString::fromStdString(testing::internal::GetCapturedStdout())
                    .startsWith(QStringLiteral("timetable-admin rollover DB --from-year Y")));
}

// The window: its choices start on last year into the remembered year, the preview lists what is
// not copied as it is, the report is a new workbook every time, and the copy asks first.
TEST_P(LessonRolloverTest, TheWindowPreviewsCopiesAndWritesTheReport) {
    AppContext ctx(dm_, ui_, setup_->programPath());
    ctx.CurrentUserId = clerkId_;
    ctx.UserFacultyIDs = {QStringLiteral("1")};
    ctx.UserFacultyNames = {QStringLiteral("ФИТ")};
    // The remembered year kTo selects the target year, and the source year starts one year
    // earlier.
    ctx.RememberedAcadYearID = QString::number(kTo);
    TformScheduleRollover window(ctx);
    window.FormShow();
    EXPECT_EQ(window.cbFromYear.text(), QStringLiteral("2026-2027"));
    EXPECT_EQ(window.cbToYear.text(), QStringLiteral("2027-2028"));
    EXPECT_EQ(window.cbGroup.items, (QStringList{"<все группы>", "ИВТ-11", "ИВТ-12", "ПМ-11"}));
    // Copying stays disabled until a preview has been made.
    EXPECT_FALSE(window.btnApplyEnabled);
    window.btnPreviewClick();
    EXPECT_EQ(window.LabelCounts, QStringLiteral("Будет перенесено занятий: 7, из них без аудитории: 1. Будет пропущено: 8."));
    // The grid lists what is not copied as it is: the 8 skips and the 1 copy without auditory, 9
    // rows. The first is Monday, pair 3, where the group is busy.
    ASSERT_EQ(window.gridRows.size(), 9);
    EXPECT_EQ(window.gridRows.first(),
              (QStringList{"Понедельник", "3", "ИВТ-11", "Математический анализ", "Петров П.П.", "101", "пропущено", kGroupBusy}));
    QTemporaryDir out;
    window.outputFolder = out.path();
    window.templatesFolder = QStringLiteral(TT_SOURCE_DIR "/templates");
    // Each report goes to a new file that is also opened, so two clicks give two different paths.
    const QString first = window.btnReportClick();
    const QString second = window.btnReportClick();
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(ui_.openedFiles, (QStringList{first, second}));

    const QList<int> before = target();
    // Answering No to the confirmation leaves the target untouched. Yes copies the 7 lessons and
    // disables copying again.
    ui_.answers = {MsgResult::No};
    window.btnApplyClick();
    EXPECT_EQ(target(), before);
    ui_.answers = {MsgResult::Yes};
    window.btnApplyClick();
    EXPECT_EQ(ui_.lastText(), QStringLiteral("Перенесено занятий: 7, из них без аудитории: 1. Пропущено: 8."));
    EXPECT_EQ(target().at(0), before.at(0) + 7);
    EXPECT_FALSE(window.btnApplyEnabled);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(LessonRolloverTest);

}  // namespace
}  // namespace tt::test
