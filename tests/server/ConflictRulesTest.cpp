// The rules by which the server procedures find a group, teacher or auditory busy, a slot
// non-working and a cell full, as one table of cases run on both engines.

#include "server/Procedures.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <QList>
#include <functional>

namespace tt::test {
namespace {

// The slot asked about in every case unless a case says otherwise: year 1, autumn, Monday, pair 1.
ProcParams slotParams() {
    return {{QStringLiteral("AcadYearID"), 1},
            {QStringLiteral("IsStudySessionWinter"), 1},
            {QStringLiteral("WeekDay"), 1},
            {QStringLiteral("PairNumber"), 1}};
}

// Returns a copy of base with every entry of more inserted over it, so a key present in both takes
// more's value. Cases use this to add to the fixed slot or to override part of it without changing
// slotParams itself.
ProcParams with(ProcParams base, const ProcParams& more) {
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// One row of the busy table: the lessons and non-working slots to create, the procedure to call
// with its parameters, and the ResErrMSG text it must return for the asked slot.
struct BusyCase {
    const char* name;
    QList<LessonSpec> existing;
    QList<std::pair<QString, int>> dayOffs;  // table, object id (Monday, pair 1)
    const char* procedure;
    ProcParams params;  // besides the slot
    QVariant expected;  // @ResErrMSG: a null QVariant means free
};

// A default QVariant is null, which the test loop reads as "the procedure must report nothing
// busy".
QVariant freeAnswer() { return {}; }

// Starts from a default LessonSpec and lets the case change only the fields it is about. The cases
// rely on a default lesson sitting in the asked slot for group 1, every week, with no week range,
// as every_vs_every shows by finding group 1 busy.
LessonSpec lesson(std::function<void(LessonSpec&)> change) {
    LessonSpec l;
    change(l);
    return l;
}

// The table is rebuilt on each call, and every case is run against freshly cleared schedule and
// day-off tables. The order of cases therefore does not matter.
QList<BusyCase> busyCases() {
    const QString engaged = QStringLiteral("SCHObjectsEngaged");
    const QString allow = QStringLiteral("SCHAllowObjectsArrangeThisTime");
    // Parameters that ask about group g alone: an empty teacher and auditory 0 keep the other
    // objects out of the question. Default week bounds are null QVariants, which stand for a
    // lesson with no week range.
    auto group = [](int g, int parity, int subGroup, QVariant beg = {}, QVariant end = {}) {
        return ProcParams{{QStringLiteral("GroupID"), QString::number(g)},
                          {QStringLiteral("EmployeeID"), QString()},
                          {QStringLiteral("AuditoryID"), 0},
                          {QStringLiteral("EveryWeek"), parity},
                          {QStringLiteral("SubGroup"), subGroup},
                          {QStringLiteral("beg_nedeli"), beg},
                          {QStringLiteral("end_nedeli"), end}};
    };
    // Parameters that ask about a teacher and/or an auditory with no group and the whole of it
    // (subgroup 0), so only those objects can be found busy.
    auto objects = [](const QString& teacher, int auditory, int parity) {
        return ProcParams{{QStringLiteral("GroupID"), QString()},
                          {QStringLiteral("EmployeeID"), teacher},
                          {QStringLiteral("AuditoryID"), auditory},
                          {QStringLiteral("EveryWeek"), parity},
                          {QStringLiteral("SubGroup"), 0}};
    };
    // Expected answers for group 1, employee 1 and auditory 1 as the procedures name them.
    // second_teacher shows employee 1 is found whether it is the lesson's first or second teacher.
    const QVariant g1 = QStringLiteral("ИВТ-11");
    const QVariant teacher = QStringLiteral("Петров П.П.");
    const QVariant room = QStringLiteral("101");
    // Worked examples: weeks_touching has the existing lesson on weeks 1 to 8 and asks 8 to 16, so
    // the shared week 8 makes it busy (ranges are inclusive). weeks_missing_is_whole_semester asks
    // 17 to 18 against a lesson with no weeks and is still busy. teacher_and_auditory lists both
    // busy objects joined by a comma and a space.
    return {
        // Parities: every week overlaps both, odd and even do not overlap each other.
        {"every_vs_every", {LessonSpec{}}, {}, "SCHObjectsEngaged", group(1, 0, 0), g1},
        {"odd_vs_even", {lesson([](auto& l) { l.parity = 1; })}, {}, "SCHObjectsEngaged", group(1, 2, 0), freeAnswer()},
        {"odd_vs_odd", {lesson([](auto& l) { l.parity = 1; })}, {}, "SCHObjectsEngaged", group(1, 1, 0), g1},
        {"every_vs_odd", {LessonSpec{}}, {}, "SCHObjectsEngaged", group(1, 1, 0), g1},
        {"even_vs_every", {lesson([](auto& l) { l.parity = 2; })}, {}, "SCHObjectsEngaged", group(1, 0, 0), g1},
        // Subgroups: the whole group overlaps every subgroup, subgroups only themselves.
        {"subgroup1_vs_subgroup2", {lesson([](auto& l) { l.subGroup = 1; })}, {}, "SCHObjectsEngaged", group(1, 0, 2),
         freeAnswer()},
        {"subgroup1_vs_subgroup1", {lesson([](auto& l) { l.subGroup = 1; })}, {}, "SCHObjectsEngaged", group(1, 0, 1), g1},
        {"whole_vs_subgroup", {LessonSpec{}}, {}, "SCHObjectsEngaged", group(1, 0, 2), g1},
        {"subgroup_vs_whole", {lesson([](auto& l) { l.subGroup = 2; })}, {}, "SCHObjectsEngaged", group(1, 0, 0), g1},
        // Teaching weeks: ranges apart do not overlap, touching ranges do, no range is the whole semester.
        {"weeks_apart", {lesson([](auto& l) { l.begWeek = 1; l.endWeek = 8; })}, {}, "SCHObjectsEngaged",
         group(1, 0, 0, 9, 16), freeAnswer()},
        {"weeks_touching", {lesson([](auto& l) { l.begWeek = 1; l.endWeek = 8; })}, {}, "SCHObjectsEngaged",
         group(1, 0, 0, 8, 16), g1},
        {"weeks_missing_is_whole_semester", {LessonSpec{}}, {}, "SCHObjectsEngaged", group(1, 0, 0, 17, 18), g1},
        {"new_lesson_without_weeks", {lesson([](auto& l) { l.begWeek = 17; l.endWeek = 18; })}, {},
         "SCHObjectsEngaged", group(1, 0, 0), g1},
        // Other slot, semester or group.
        {"other_day", {lesson([](auto& l) { l.day = 2; })}, {}, "SCHObjectsEngaged", group(1, 0, 0), freeAnswer()},
        {"other_pair", {lesson([](auto& l) { l.pair = 2; })}, {}, "SCHObjectsEngaged", group(1, 0, 0), freeAnswer()},
        {"other_semester", {lesson([](auto& l) { l.autumn = 0; })}, {}, "SCHObjectsEngaged", group(1, 0, 0), freeAnswer()},
        {"other_group", {LessonSpec{}}, {}, "SCHObjectsEngaged", group(2, 0, 0), freeAnswer()},
        // Stream groups: every group of a stream lesson is busy.
        {"stream_second_group", {lesson([](auto& l) { l.groups = {1, 2}; })}, {}, "SCHObjectsEngaged", group(2, 0, 0),
         QStringLiteral("ИВТ-12")},
        // Teachers, first or second, and auditories; 0 means none and is never busy.
        {"first_teacher", {lesson([](auto& l) { l.teacher = 1; l.groups = {3}; })}, {}, "SCHObjectsEngaged",
         objects("1", 0, 0), teacher},
        {"second_teacher", {lesson([](auto& l) { l.teacher = 2; l.teacher2 = 1; l.groups = {3}; })}, {},
         "SCHObjectsEngaged", objects("1", 0, 0), teacher},
        {"teacher_zero", {LessonSpec{}}, {}, "SCHObjectsEngaged", objects("0", 0, 0), freeAnswer()},
        {"teacher_other_parity", {lesson([](auto& l) { l.teacher = 1; l.parity = 1; })}, {}, "SCHObjectsEngaged",
         objects("1", 0, 2), freeAnswer()},
        {"auditory", {lesson([](auto& l) { l.auditory = 1; })}, {}, "SCHObjectsEngaged", objects("", 1, 0), room},
        {"auditory_zero", {LessonSpec{}}, {}, "SCHObjectsEngaged", objects("", 0, 0), freeAnswer()},
        {"other_auditory", {lesson([](auto& l) { l.auditory = 2; })}, {}, "SCHObjectsEngaged", objects("", 1, 0),
         freeAnswer()},
        {"teacher_and_auditory", {lesson([](auto& l) { l.teacher = 1; l.auditory = 1; })}, {}, "SCHObjectsEngaged",
         objects("1", 1, 0), QStringLiteral("Петров П.П., 101")},
        // Non-working slots of a group, a teacher, an auditory.
        {"dayoff_group", {}, {{"SCHDayOffGroups", 1}}, "SCHAllowObjectsArrangeThisTime",
         {{QStringLiteral("GroupID"), QStringLiteral("1")}, {QStringLiteral("EmployeeID"), QString()},
          {QStringLiteral("AuditoryID"), QString()}},
         g1},
        {"dayoff_teacher", {}, {{"SCHDayOffEmployees", 1}}, "SCHAllowObjectsArrangeThisTime",
         {{QStringLiteral("GroupID"), QString()}, {QStringLiteral("EmployeeID"), QStringLiteral("1")},
          {QStringLiteral("AuditoryID"), QStringLiteral("2")}},
         teacher},
        {"dayoff_auditory", {}, {{"SCHDayOffAuditories", 2}}, "SCHAllowObjectsArrangeThisTime",
         {{QStringLiteral("GroupID"), QString()}, {QStringLiteral("EmployeeID"), QStringLiteral("1")},
          {QStringLiteral("AuditoryID"), QStringLiteral("2")}},
         QStringLiteral("102")},
        {"dayoff_other_group", {}, {{"SCHDayOffGroups", 2}}, "SCHAllowObjectsArrangeThisTime",
         {{QStringLiteral("GroupID"), QStringLiteral("1")}, {QStringLiteral("EmployeeID"), QString()},
          {QStringLiteral("AuditoryID"), QString()}},
         freeAnswer()},
    };
}

// Parameterised fixture; db() gives the connection of the engine under test, and the instantiation
// at the end runs every test here on both engines.
class ConflictRules : public EngineTest {};

TEST_P(ConflictRules, BusyAndNonWorkingAnswersFollowTheRules) {
    // Reference data is inserted once per test. The loop clears only the schedule and day-off
    // tables, so groups, teachers and auditories stay shared by all cases.
    insertReferenceData(db());
    for (const BusyCase& c : busyCases()) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty schedule and no non-working slots, so lessons or slots of
        // an earlier case cannot make a later one busy.
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        exec(db(), QStringLiteral("DELETE FROM SCHDayOffGroups"));
        exec(db(), QStringLiteral("DELETE FROM SCHDayOffEmployees"));
        exec(db(), QStringLiteral("DELETE FROM SCHDayOffAuditories"));
        for (const LessonSpec& l : c.existing)
            insertLesson(db(), l);
        // Every non-working slot is put on Monday, pair 1, the slot that slotParams asks about.
        for (const auto& [table, id] : c.dayOffs)
            insertDayOff(db(), table, id, 1, 1);
        // The procedure name is an ASCII literal. The case parameters are laid over the fixed
        // slot, so a case could also change the slot.
        const ProcResult r = callProcedure(db(), QString::fromLatin1(c.procedure), with(slotParams(), c.params));
        const QVariant answer = r.output(QStringLiteral("ResErrMSG"));
        // A null expectation demands a null answer; the answer is streamed into the failure
        // message so an unexpected busy text is visible.
        if (c.expected.isNull())
            EXPECT_TRUE(answer.isNull()) << answer.toString().toStdString();
        else
            EXPECT_EQ(answer.toString(), c.expected.toString());
    }
}

// The edit-mode procedure gets the ScheduleID of the lesson being edited and must not report that
// lesson as its own conflict.
TEST_P(ConflictRules, EditedLessonDoesNotConflictWithItself) {
    insertReferenceData(db());
    // The edited lesson: teacher 1, auditory 1 and group 1 in the asked slot, every week.
    const int self = insertLesson(db(), lesson([](auto& l) { l.teacher = 1; l.auditory = 1; l.groups = {1}; }));
    // Asks the edit-mode procedure about one lesson id with the whole group, every week, for the
    // given group, teacher and auditory strings; an empty string leaves that object out.
    auto edit = [&](int scheduleId, const QString& groupId, const QString& teacher, const QString& auditory) {
        return callProcedure(db(), QStringLiteral("SCHObjectsEngagedInEditMode"),
                             with(slotParams(), {{QStringLiteral("EveryWeek"), 0},
                                                 {QStringLiteral("GroupID"), groupId},
                                                 {QStringLiteral("EmployeeID"), teacher},
                                                 {QStringLiteral("AuditoryID"), auditory},
                                                 {QStringLiteral("SubGroup"), 0},
                                                 {QStringLiteral("ScheduleID"), scheduleId}}))
            .output(QStringLiteral("ResErrMSG"));
    };
    // Group 1 is busy only with the edited lesson itself, so the answer is free.
    EXPECT_TRUE(edit(self, QStringLiteral("1"), QString(), QString()).isNull());
    // Likewise the teacher and auditory of the edited lesson do not count against it.
    EXPECT_TRUE(edit(self, QString(), QStringLiteral("1"), QStringLiteral("1")).isNull());
    // A second lesson, odd weeks only, for group 2 in the same slot.
    const int other = insertLesson(db(), lesson([](auto& l) { l.parity = 1; l.groups = {2}; }));
    // Moving the edited lesson to group 2 every week overlaps the odd lesson there, so group 2's
    // name comes back.
    EXPECT_EQ(edit(self, QStringLiteral("2"), QString(), QString()).toString(), QStringLiteral("ИВТ-12"));
    // Editing the odd lesson into group 3: group 3 has no lesson in the slot, and the odd lesson
    // is skipped as the one being edited.
    EXPECT_TRUE(edit(other, QStringLiteral("3"), QString(), QString()).isNull());
}

TEST_P(ConflictRules, CellFullnessCountsParitiesOfTheGroupOnly) {
    insertReferenceData(db());
    struct Case {
        const char* name;
        QList<int> parities;
        int expected;
    };
    // Worked numbers for Res: an odd lesson gives 1, an even one 2, both together 3, an every-week
    // lesson 4, and 4 again when an odd one sits beside it. A lesson of parity 7 counts for
    // nothing, giving 0.
    const QList<Case> cases{{"empty", {}, 0},         {"odd", {1}, 1},        {"even", {2}, 2},
                            {"odd_and_even", {1, 2}, 3}, {"every", {0}, 4},   {"every_and_odd", {0, 1}, 4},
                            {"unknown_parity", {7}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        // Each lesson of a case gets its own subgroup, 1 then 2, so two lessons of group 1 can
        // share the cell.
        int sub = 0;
        for (const int parity : c.parities)
            insertLesson(db(), lesson([&](auto& l) { l.parity = parity; l.subGroup = ++sub; }));
        // An every-week lesson of group 2 in the same cell. The empty case still expecting 0 shows
        // other groups' lessons are not counted.
        insertLesson(db(), lesson([](auto& l) { l.parity = 0; l.groups = {2}; }));
        const ProcResult r =
            callProcedure(db(), QStringLiteral("SCHIsScheduleCellFull;1"), with(slotParams(), {{QStringLiteral("GroupID"), 1}}));
        EXPECT_EQ(r.output(QStringLiteral("Res")).toInt(), c.expected);
    }
}

TEST_P(ConflictRules, LessonExistsAndAllowLessonArrangeAgree) {
    insertReferenceData(db());
    // One lesson of group 1: odd weeks, subgroup 1, weeks 1 to 8.
    insertLesson(db(), lesson([](auto& l) { l.parity = 1; l.subGroup = 1; l.begWeek = 1; l.endWeek = 8; }));
    // Asks SCHLessonExists for group 1 in the slot with the given parity only; no subgroup or
    // weeks are passed.
    auto exists = [&](int parity) {
        return callProcedure(db(), QStringLiteral("SCHLessonExists"),
                             with(slotParams(), {{QStringLiteral("GroupID"), QStringLiteral("1")},
                                                 {QStringLiteral("EveryWeek"), parity}}))
            .output(QStringLiteral("Res"))
            .toBool();
    };
    // The asked parity is matched as given: -1 and 1 find the odd lesson, while 2 and even 0
    // (every week) do not.
    EXPECT_TRUE(exists(-1));
    EXPECT_TRUE(exists(1));
    EXPECT_FALSE(exists(2));
    EXPECT_FALSE(exists(0));
    // Asks SCHAllowLessonArrange whether a lesson of group 1 with this parity, subgroup and week
    // range may be placed in the slot; true means allowed.
    auto allowed = [&](int parity, int subGroup, QVariant beg = {}, QVariant end = {}) {
        return callProcedure(db(), QStringLiteral("SCHAllowLessonArrange"),
                             with(slotParams(), {{QStringLiteral("GroupID"), 1},
                                                 {QStringLiteral("EveryWeek"), parity},
                                                 {QStringLiteral("SubGroup"), subGroup},
                                                 {QStringLiteral("beg_nedeli"), beg},
                                                 {QStringLiteral("end_nedeli"), end}}))
            .output(QStringLiteral("Res"))
            .toBool();
    };
    // The same parity and subgroup is refused, and so is the whole group every week. An even
    // lesson, another subgroup, or weeks 9 to 16 (apart from 1 to 8) are each allowed.
    EXPECT_FALSE(allowed(1, 1));
    EXPECT_FALSE(allowed(0, 0));
    EXPECT_TRUE(allowed(2, 1));
    EXPECT_TRUE(allowed(1, 2));
    EXPECT_TRUE(allowed(1, 1, 9, 16));
}

// The numbers of the auditories USP_SvobodnyeAuditorii lists as free in the building, in its order.
// begWeek and endWeek: the asked lesson's week keys, none when unset.
QStringList freeRooms(const QSqlDatabase& db, int building, int parity, QVariant begWeek = {}, QVariant endWeek = {}) {
    // This procedure takes its own key names, and sends the year, semester, building and parity as
    // strings.
    ProcParams params{{QStringLiteral("AcadYearID"), QStringLiteral("1")},
                      {QStringLiteral("IsSemestrAutumn"), QStringLiteral("1")},
                      {QStringLiteral("WeekDayID"), 1},
                      {QStringLiteral("PairNumber"), 1},
                      {QStringLiteral("id_korpus"), QString::number(building)},
                      {QStringLiteral("everyWeek"), QString::number(parity)}};
    // A default QVariant is invalid, so an unset side is left out of the parameters entirely
    // rather than sent as null.
    if (begWeek.isValid())
        params.insert(QStringLiteral("beg_nedeli"), begWeek);
    if (endWeek.isValid())
        params.insert(QStringLiteral("end_nedeli"), endWeek);
    const ProcResult r = callProcedure(db, QStringLiteral("USP_SvobodnyeAuditorii"), params);
    // Checks the result's column names and order on every call, before reading the number column.
    EXPECT_EQ(r.columns, (QStringList{"id_auditorium", "id_korpus", "number", "note"}));
    QStringList rooms;
    // Keeps the rows in the order the procedure returns them, so expectations compare order as
    // well as content.
    for (int i = 0; i < r.rows.size(); ++i)
        rooms << r.value(i, QStringLiteral("number")).toString();
    return rooms;
}

TEST_P(ConflictRules, FreeAuditoriesLeaveOutBusyAndNonWorkingRooms) {
    insertReferenceData(db());
    // An odd-weeks lesson in auditory 1, which the expectations below show is 101 of building 1.
    insertLesson(db(), lesson([](auto& l) { l.parity = 1; l.auditory = 1; }));
    auto freeRoomsOfMain = [&](int parity) { return freeRooms(db(), 1, parity); };
    // Asking for even weeks leaves 101 free, since odd and even do not overlap. Asking for odd or
    // every week finds it busy.
    EXPECT_EQ(freeRoomsOfMain(2), (QStringList{"101", "102"}));
    EXPECT_EQ(freeRoomsOfMain(1), (QStringList{"102"}));
    EXPECT_EQ(freeRoomsOfMain(0), (QStringList{"102"}));
    // A non-working slot for auditory 2 on Monday, pair 1 removes 102 even though no lesson uses
    // it.
    insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 2, 1, 1);
    EXPECT_EQ(freeRoomsOfMain(2), (QStringList{"101"}));
}

// Changes made after auditory 101 of the main building was made busy in the asked slot, and the
// free auditories of the main building and of the annex after them.
struct BusyMoveCase {
    const char* name;
    // SQL statements run in order after 101 is made busy, one exec each.
    QStringList changes;
    QStringList freeInMain;
    QStringList freeInAnnex;
};

// Runs every case on fresh auditories 101 and 102 (main building) and 201 (annex), after clearing
// `busyTable` and making 101 busy with `makeBusy`.
void expectFreeRoomsAfterMoves(const QSqlDatabase& db, const QString& busyTable, const std::function<void()>& makeBusy,
                               const QList<BusyMoveCase>& cases) {
    // The annex is inserted once, before the loop, because each case clears and refills only
    // busyTable and Auditoriums.
    exec(db, QStringLiteral("INSERT INTO korpus (id_korpus, name_korpus) VALUES (2, 'Лабораторный корпус')"));
    for (const BusyMoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing and refilling both tables undoes whatever the previous case moved or deleted.
        // makeBusy runs after the auditories exist.
        exec(db, QStringLiteral("DELETE FROM %1").arg(busyTable));
        exec(db, QStringLiteral("DELETE FROM Auditoriums"));
        exec(db, QStringLiteral("INSERT INTO Auditoriums (id_auditorium, id_korpus, number) VALUES (1, 1, '101'), (2, 1, '102'), "
                                "(3, 2, '201')"));
        makeBusy();
        for (const QString& change : c.changes)
            exec(db, change);
        // Both buildings are asked for every week, parity 0.
        EXPECT_EQ(freeRooms(db, 1, 0), c.freeInMain);
        EXPECT_EQ(freeRooms(db, 2, 0), c.freeInAnnex);
    }
}

// The free list finds a building's busy auditories through the building its lessons carry, which
// the database keeps when a lesson changes its auditory and when an auditory changes its building.
TEST_P(ConflictRules, FreeAuditoriesFollowLessonsAndAuditoriesThatMove) {
    insertReferenceData(db());
    // Worked example: lesson_to_another_building moves the lesson to auditory 3 (201, annex),
    // leaving both main rooms free and none in the annex. busy_auditory_there_and_back ends with
    // 101 busy in the main building again.
    const QList<BusyMoveCase> cases{
        {"as_written", {}, {"102"}, {"201"}},
        {"lesson_to_another_auditory", {"UPDATE SCHSchedule SET AuditoryID = 2"}, {"101"}, {"201"}},
        {"lesson_to_another_building", {"UPDATE SCHSchedule SET AuditoryID = 3"}, {"101", "102"}, {}},
        {"lesson_without_auditory", {"UPDATE SCHSchedule SET AuditoryID = 0"}, {"101", "102"}, {"201"}},
        {"busy_auditory_to_another_building", {"UPDATE Auditoriums SET id_korpus = 2 WHERE id_auditorium = 1"}, {"102"}, {"201"}},
        {"free_auditory_to_another_building", {"UPDATE Auditoriums SET id_korpus = 2 WHERE id_auditorium = 2"}, {}, {"102", "201"}},
        {"busy_auditory_there_and_back",
         {"UPDATE Auditoriums SET id_korpus = 2 WHERE id_auditorium = 1", "UPDATE Auditoriums SET id_korpus = 1 WHERE id_auditorium = 1"},
         {"102"}, {"201"}},
        {"auditory_made_again_in_another_building",
         {"DELETE FROM Auditoriums WHERE id_auditorium = 1",
          "INSERT INTO Auditoriums (id_auditorium, id_korpus, number) VALUES (1, 2, '101')"},
         {"102"}, {"201"}},
    };
    // Called once per case after SCHSchedule is cleared: a default-slot lesson in auditory 1.
    expectFreeRoomsAfterMoves(db(), QStringLiteral("SCHSchedule"), [&] { insertLesson(db(), lesson([](auto& l) { l.auditory = 1; })); },
                              cases);
}

// The free list compares the week numbers its lessons carry, which the database keeps when a
// lesson's weeks change and when the week table is renumbered; a week without a number is open.
TEST_P(ConflictRules, FreeAuditoriesFollowTheWeeksOfLessonsAndOfTheWeekTable) {
    insertReferenceData(db());
    struct Case {
        const char* name;
        QStringList changes;  // made after a lesson of weeks 1 to 8 was put in auditory 101
        QStringList freeInWeeks9To16;
        QStringList freeInWeeks5To6;
    };
    // Worked numbers, with the lesson keyed to weeks 1 and 8: renumbering week 8 as 30 makes it
    // cover 9 to 16, so 101 is busy there. Renumbering week 1 as 7 leaves it on weeks 7 to 8, free
    // for both questions. Deleting week 8 leaves its end open, busy from week 9 on. Remaking week
    // 8 as 4 shrinks it to 1 to 4, so 5 to 6 is free.
    const QList<Case> cases{
        {"as_written", {}, {"101", "102"}, {"102"}},
        {"lesson_to_weeks_9_to_16", {"UPDATE SCHSchedule SET end_nedeli = 16, beg_nedeli = 9"}, {"102"}, {"101", "102"}},
        {"lesson_open_at_its_end", {"UPDATE SCHSchedule SET end_nedeli = NULL"}, {"102"}, {"102"}},
        {"week_8_renumbered_as_30", {"UPDATE nedeli_shedule SET num_nedeli = 30 WHERE id_nedel_shedule = 8"}, {"102"}, {"102"}},
        {"week_1_renumbered_as_7", {"UPDATE nedeli_shedule SET num_nedeli = 7 WHERE id_nedel_shedule = 1"}, {"101", "102"}, {"101", "102"}},
        {"week_8_deleted", {"DELETE FROM nedeli_shedule WHERE id_nedel_shedule = 8"}, {"102"}, {"102"}},
        {"week_8_made_again_as_4",
         {"DELETE FROM nedeli_shedule WHERE id_nedel_shedule IN (4, 8)",
          "INSERT INTO nedeli_shedule (id_nedel_shedule, num_nedeli) VALUES (8, 4)"},
         {"101", "102"}, {"101", "102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The week table is rebuilt each case with id equal to number for weeks 1 to 18, since
        // cases renumber or delete its rows.
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        exec(db(), QStringLiteral("DELETE FROM nedeli_shedule"));
        for (int w = 1; w <= 18; ++w)
            exec(db(), QStringLiteral("INSERT INTO nedeli_shedule (id_nedel_shedule, num_nedeli) VALUES (?, ?)"), {w, w});
        // Week 7 is free for renumbering week 1.
        exec(db(), QStringLiteral("DELETE FROM nedeli_shedule WHERE id_nedel_shedule = 7"));
        // The lesson's week keys 1 and 8 refer to rows of the week table rebuilt above.
        insertLesson(db(), lesson([](auto& l) {
            l.auditory = 1;
            l.begWeek = 1;
            l.endWeek = 8;
        }));
        for (const QString& change : c.changes)
            exec(db(), change);
        // Both questions ask every week, once for weeks 9 to 16 and once for 5 to 6.
        EXPECT_EQ(freeRooms(db(), 1, 0, 9, 16), c.freeInWeeks9To16);
        EXPECT_EQ(freeRooms(db(), 1, 0, 5, 6), c.freeInWeeks5To6);
    }
}

// A non-working slot keeps its auditory out of the free list whatever becomes of the slot's row
// or of the auditory.
TEST_P(ConflictRules, FreeAuditoriesFollowNonWorkingSlotsAndTheirAuditories) {
    insertReferenceData(db());
    // slot_moved_to_pair_2 frees 101 because the question is for pair 1. slot_given_to_102 moves
    // the busy status from 101 to 102.
    const QList<BusyMoveCase> cases{
        {"as_written", {}, {"102"}, {"201"}},
        {"slot_deleted", {"DELETE FROM SCHDayOffAuditories"}, {"101", "102"}, {"201"}},
        {"slot_moved_to_pair_2", {"UPDATE SCHDayOffAuditories SET PairNumber = 2"}, {"101", "102"}, {"201"}},
        {"slot_given_to_102", {"UPDATE SCHDayOffAuditories SET AuditoryID = 2"}, {"101"}, {"201"}},
        {"auditory_to_another_building", {"UPDATE Auditoriums SET id_korpus = 2 WHERE id_auditorium = 1"}, {"102"}, {"201"}},
        {"auditory_made_again_in_another_building",
         {"DELETE FROM Auditoriums WHERE id_auditorium = 1",
          "INSERT INTO Auditoriums (id_auditorium, id_korpus, number) VALUES (1, 2, '101')"},
         {"102"}, {"201"}},
    };
    // Called once per case after SCHDayOffAuditories is cleared: auditory 1 made non-working on
    // Monday, pair 1.
    expectFreeRoomsAfterMoves(db(), QStringLiteral("SCHDayOffAuditories"),
                              [&] { insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 1, 1, 1); }, cases);
}

// An asked lesson may leave one side of its weeks open and ask for one parity: each part of the
// question is taken on its own (a lesson of weeks 1 to 8, every week, in auditory 101).
TEST_P(ConflictRules, FreeAuditoriesTakeAnOpenSideAndAParityTogether) {
    insertReferenceData(db());
    // One every-week lesson in auditory 1 on weeks 1 to 8, shared by all cases below since none of
    // them changes the database.
    insertLesson(db(), lesson([](auto& l) {
        l.auditory = 1;
        l.begWeek = 1;
        l.endWeek = 8;
    }));
    struct Case {
        const char* name;
        int parity;
        QVariant begWeek, endWeek;
        QStringList free;
    };
    // Worked cases: odd until week 6 overlaps weeks 1 to 8 and every week overlaps odd, so 101 is
    // busy. Even from week 9 lies apart and is free. Even from week 8 touches week 8 and is busy.
    // Ending at week 99, named as a week without a number, still leaves 101 busy.
    const QList<Case> cases{
        {"odd_until_week_6", 1, {}, 6, {"102"}},
        {"even_from_week_9", 2, 9, {}, {"101", "102"}},
        {"even_from_week_8", 2, 8, {}, {"102"}},
        {"odd_until_a_week_without_number", 1, {}, 99, {"102"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(freeRooms(db(), 1, c.parity, c.begWeek, c.endWeek), c.free);
    }
}

TT_INSTANTIATE_ON_BOTH_ENGINES(ConflictRules);

}  // namespace
}  // namespace tt::test
