// The lesson row view and the list procedures: the columns and texts the windows read.

#include "server/Procedures.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

namespace tt::test {
namespace {

// Fixture for the list procedures. After the engine's own setup it loads the shared reference
// data: groups, teachers, auditories, faculties and weeks. The base setup may skip the test, and
// then nothing is inserted into a database that will not be used.
class ProcedureLists : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!IsSkipped())
            insertReferenceData(db());
    }
};

// One lesson taught to two groups gives one row per group in the view. Every row carries the names
// resolved from the lesson's keys and the joined names of all its groups.
TEST_P(ProcedureLists, LessonRowsComeOncePerStreamGroupWithResolvedNames) {
    // A short name for subject 1 takes precedence in SubjectName. The next test, which has no
    // short name, shows the full name instead.
    exec(db(), QStringLiteral("INSERT INTO SCHSubjectShortName (id_discipline, SubjectShortName) VALUES (1, 'Матан')"));
    LessonSpec l;
    // The groups are given in descending order, so the joined "Groups" text and the ORDER BY below
    // show that the view sorts them rather than keeping insertion order.
    l.groups = {2, 1};
    l.teacher = 1;
    l.teacher2 = 2;
    l.auditory = 2;
    l.begWeek = 3;
    l.endWeek = 12;
    const int id = insertLesson(db(), l);
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT * FROM SCHScheduleList WHERE ID = ? ORDER BY GroupID"), {id});
    QStringList groupNames;
    while (q.next()) {
        // Reads a column by its name, so the checks do not depend on the view's column order.
        auto v = [&](const char* column) { return q.value(QString::fromLatin1(column)); };
        groupNames << v("GroupName").toString();
        EXPECT_EQ(v("Groups").toString(), QStringLiteral("ИВТ-11, ИВТ-12"));
        EXPECT_EQ(v("SubjectName").toString(), QStringLiteral("Матан"));
        EXPECT_EQ(v("FIO").toString(), QStringLiteral("Петров П.П."));
        EXPECT_EQ(v("FullFIO").toString(), QStringLiteral("Петров Пётр Петрович"));
        EXPECT_EQ(v("FIO2").toString(), QStringLiteral("Сидорова А.И."));
        EXPECT_EQ(v("KafedraName").toString(), QStringLiteral("ПМ"));
        EXPECT_EQ(v("KafedraFullName").toString(), QStringLiteral("Кафедра прикладной математики"));
        EXPECT_EQ(v("AuditoryName").toString(), QStringLiteral("102"));
        EXPECT_EQ(v("StudyTypeName").toString(), QStringLiteral("лек"));
        EXPECT_EQ(v("beg_nedeli").toInt(), 3);
        EXPECT_EQ(v("end_nedeli").toInt(), 12);
        EXPECT_TRUE(v("Date").isNull());
    }
    // Checked after the loop, so a view that returns no rows fails here instead of passing the
    // empty loop.
    EXPECT_EQ(groupNames, (QStringList{"ИВТ-11", "ИВТ-12"}));
}

TEST_P(ProcedureLists, LessonWithoutTeacherOrShortNameShowsWhatItHas) {
    // Shifts every week number by 100 so that week keys and week numbers differ. Key 1, stored in
    // the lesson, must then read as number 101.
    exec(db(), QStringLiteral("UPDATE nedeli_shedule SET num_nedeli = num_nedeli + 100"));
    LessonSpec l;
    l.begWeek = 1;
    const int id = insertLesson(db(), l);
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT FIO, FullFIO, SubjectName, AuditoryName, beg_nedeli, end_nedeli "
                                            "FROM SCHScheduleList WHERE ID = ?"),
                       {id});
    ASSERT_TRUE(q.next());
    // QVariant::toString gives an empty string for NULL, so a missing teacher passes whether the
    // view yields NULL or an empty text.
    EXPECT_EQ(q.value(0).toString(), QString());
    EXPECT_EQ(q.value(1).toString(), QString());
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("Математический анализ"));
    EXPECT_EQ(q.value(3).toString(), QString());
    // The view gives week numbers, while lessons store week keys.
    EXPECT_EQ(q.value(4).toInt(), 101);
    // The lesson sets no end week, and its end number stays NULL.
    EXPECT_TRUE(q.value(5).isNull());
}

TEST_P(ProcedureLists, NonWorkingListsSummariseSlotsByDay) {
    // The slots are inserted out of order (Fri 11, Mon 2, Mon 1). The expected "Пн 1,2; Пт 11"
    // shows that days are sorted, pairs are sorted within a day, days are joined by "; " and pairs
    // by ",".
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 5, 11);
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 1, 2);
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 1, 1);
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 2, 6, 1, 0);  // spring: not listed in autumn
    const ProcResult teachers = callProcedure(db(), QStringLiteral("SCHDayOffEmployeesList"),
                                              {{"id_faculty", 1}, {"AcadYearID", 1}, {"IsSemestrAutumn", 1}});
    ASSERT_EQ(teachers.rows.size(), 2);
    EXPECT_EQ(teachers.value(0, QStringLiteral("FIO")).toString(), QStringLiteral("Петров Пётр Петрович"));
    EXPECT_EQ(teachers.value(0, QStringLiteral("Occupation")).toString(), QStringLiteral("доцент"));
    EXPECT_EQ(teachers.value(0, QStringLiteral("DayOff")).toString(), QStringLiteral("Пн 1,2; Пт 11"));
    // The second teacher has no days off and is still listed with an empty DayOff. The list covers
    // the faculty's teachers, not only those with slots.
    EXPECT_EQ(teachers.value(1, QStringLiteral("DayOff")).toString(), QString());

    insertDayOff(db(), QStringLiteral("SCHDayOffGroups"), 3, 2, 4);
    const ProcResult groups = callProcedure(db(), QStringLiteral("SCHDayOffGroupsList"),
                                            {{"id_speciality", 1}, {"AcadYearID", 1}, {"IsSemestrAutumn", 1}});
    ASSERT_EQ(groups.rows.size(), 3);
    // Speciality 1 has three groups, and the third row is group 3 with its single Tuesday slot.
    EXPECT_EQ(groups.value(2, QStringLiteral("GroupName")).toString(), QStringLiteral("ПМ-11"));
    EXPECT_EQ(groups.value(2, QStringLiteral("DayOff")).toString(), QStringLiteral("Вт 4"));

    insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 2, 3, 5);
    // The type is the auditory's type from the register of types, as the auditories' list shows it
    // (not the free note); an auditory whose type is gone shows none.
    exec(db(), QStringLiteral("INSERT INTO bAuditoryType (ID, AuditoryType) VALUES (1, 'Лекционная'), (2, 'Компьютерный класс')"));
    exec(db(), QStringLiteral("UPDATE Auditoriums SET AuditoryTypeID = 2 WHERE id_auditorium = 2"));
    // Type 9 is not in bAuditoryType, so auditory 1 must show an empty type instead of failing the
    // join or dropping the row.
    exec(db(), QStringLiteral("UPDATE Auditoriums SET AuditoryTypeID = 9 WHERE id_auditorium = 1"));
    const ProcResult rooms = callProcedure(db(), QStringLiteral("SCHDayOffAuditoriesList"),
                                           {{"BuildingID", QStringLiteral("1")}, {"AcadYearID", 1}, {"IsSemestrAutumn", 1}});
    // Column names are compared in lower case because PostgreSQL folds unquoted identifiers to
    // lower case.
    EXPECT_EQ(rooms.columns.join(QLatin1Char(',')).toLower(), QStringLiteral("id,auditoryname,auditorytype,dayoff"));
    ASSERT_EQ(rooms.rows.size(), 2);
    EXPECT_EQ(rooms.value(0, QStringLiteral("AuditoryType")).toString(), QString());
    EXPECT_EQ(rooms.value(1, QStringLiteral("AuditoryType")).toString(), QStringLiteral("Компьютерный класс"));
    EXPECT_EQ(rooms.value(1, QStringLiteral("DayOff")).toString(), QStringLiteral("Ср 5"));
}

TEST_P(ProcedureLists, GroupLoadSumsHoursByKindOfLesson) {
    // 16 weeks times 2 hours per pair gives 32 hours of lectures.
    LessonSpec lecture;  // every week, weeks 1..16: 32 hours of lectures
    lecture.begWeek = 1;
    lecture.endWeek = 16;
    insertLesson(db(), lecture);
    // The odd weeks among 1..16 are 1, 3, …, 15. That is 8 weeks at 2 hours, giving 16.
    LessonSpec lab;  // odd weeks 1..16, subgroup 2, kind "лабораторная": 8 weeks, 16 hours
    lab.pair = 2;
    lab.parity = 1;
    lab.subGroup = 2;
    lab.begWeek = 1;
    lab.endWeek = 16;
    const int labId = insertLesson(db(), lab);
    // Kind 3 is the lab kind whose hours land in Lb. Pr staying 0 shows they do not leak into
    // practicals.
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET StudyTypeID = 3 WHERE ID = ?"), {labId});
    const ProcResult r = callProcedure(db(), QStringLiteral("SCHNagruzkiGroups"),
                                       {{"AcadYearID", 1}, {"IsStudySessionWinter", 1}, {"GroupID", 1}});
    // Rows are per subgroup: subgroup 0 for the lecture, then subgroup 2 for the lab.
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.value(0, QStringLiteral("SubGroup")).toInt(), 0);
    EXPECT_DOUBLE_EQ(r.value(0, QStringLiteral("Lc")).toDouble(), 32.0);
    EXPECT_EQ(r.value(1, QStringLiteral("SubGroup")).toInt(), 2);
    EXPECT_DOUBLE_EQ(r.value(1, QStringLiteral("Lb")).toDouble(), 16.0);
    EXPECT_DOUBLE_EQ(r.value(1, QStringLiteral("Pr")).toDouble(), 0.0);
}

TEST_P(ProcedureLists, TeacherTimetableListsFirstAndSecondTeacherLessonsOnce) {
    // Pair times are taken from SCHTime by their sort order, which gives the Time_ text of each
    // row.
    exec(db(), QStringLiteral("INSERT INTO SCHTime (Time_, sort) VALUES ('08:00-09:30', 1), ('09:40-11:10', 2)"));
    LessonSpec a;
    a.teacher = 1;
    a.groups = {1, 2};
    insertLesson(db(), a);
    LessonSpec b;
    b.day = 2;
    b.pair = 2;
    b.parity = 2;
    b.teacher = 2;
    // Employee 1 is only the second teacher of lesson b, yet the lesson must still appear once in
    // his timetable.
    b.teacher2 = 1;
    insertLesson(db(), b);
    const ProcResult r = callProcedure(db(), QStringLiteral("SP_Schedule_teacher_Select"),
                                       {{"AcadYearID", 1}, {"id_w_s", 1}, {"EmployeeID", 1}});
    EXPECT_EQ(r.columns, (QStringList{"isOdd", "Day_name", "Time_", "EveryWeek", "SubjectName", "FullFIO", "AuditoryName"}));
    ASSERT_EQ(r.rows.size(), 2);
    EXPECT_EQ(r.value(0, QStringLiteral("Day_name")).toString(), QStringLiteral("Понедельник"));
    EXPECT_EQ(r.value(0, QStringLiteral("isOdd")).toInt(), 1);
    EXPECT_EQ(r.value(0, QStringLiteral("Time_")).toString(), QStringLiteral("08:00-09:30"));
    // The subject text joins the subject and the lesson's group names with " / ".
    EXPECT_EQ(r.value(0, QStringLiteral("SubjectName")).toString(), QStringLiteral("Математический анализ / ИВТ-11, ИВТ-12"));
    EXPECT_EQ(r.value(1, QStringLiteral("isOdd")).toInt(), 0);
    // Lesson b has parity 2. It reads isOdd 0, and "(четная)" is appended after its group.
    EXPECT_EQ(r.value(1, QStringLiteral("SubjectName")).toString(), QStringLiteral("Математический анализ / ИВТ-11 (четная)"));
    // The same teacher with id_w_s 2 gets no rows, so the semester filters the lessons.
    const ProcResult spring = callProcedure(db(), QStringLiteral("SP_Schedule_teacher_Select"),
                                            {{"AcadYearID", 1}, {"id_w_s", 2}, {"EmployeeID", 1}});
    EXPECT_TRUE(spring.rows.isEmpty());
}

TEST_P(ProcedureLists, FacultiesOfTheUser) {
    // The column name holds a hyphen and must be quoted.
    exec(db(), QStringLiteral("INSERT INTO faculty (\"p23-1\") VALUES ('ЭФ')"));
    // The parameter is passed with "@" here and without it below, so callProcedure accepts both
    // spellings. User 1 sees only faculty 1, although a second faculty exists.
    const ProcResult r = callProcedure(db(), QStringLiteral("GetFaculty"), {{"@id_zur_login", 1}});
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.value(0, QStringLiteral("id_faculty")).toInt(), 1);
    EXPECT_EQ(r.value(0, QStringLiteral("p23-1")).toString(), QStringLiteral("ФИТ"));
    EXPECT_TRUE(callProcedure(db(), QStringLiteral("GetFaculty"), {{"id_zur_login", 99}}).rows.isEmpty());
}

// Each TEST_P above runs once per engine parameter, and GetParam() tells the tests which engine
// they are on.
TT_INSTANTIATE_ON_BOTH_ENGINES(ProcedureLists);

}  // namespace
}  // namespace tt::test
