// The filter row of the board: loaders, cascades and remembered values.

#include "support/BoardFixture.h"

namespace tt::test {
namespace {

class BoardFilters : public BoardTest {
protected:
    // The g_r_y rows give each group its course in each year. In year 1, ИВТ-21 is in course 2 and
    // ЭК-11 in course 1; in year 2, group 1 and ИВТ-21 are both in course 2.
    void SetUp() override {
        BoardTest::SetUp();
        // Nothing is inserted once the base setup has skipped the test.
        if (IsSkipped())
            return;
        // A second faculty the user may work on, a second-year group and the next academic year.
        for (const char* sql : {
                 "INSERT INTO faculty (id_faculty, \"p23-1\") VALUES (2, 'ЭФ')",
                 "INSERT INTO direction (id_direction, \"p24-2\", id_faculty, id_f_educ) VALUES (2, 'Экономика', 2, 1)",
                 "INSERT INTO \"group\" (id_group, p20, p21, id_faculty, id_f_educ, id_com_gspe) "
                 "VALUES (4, 'ИВТ-21', 2025, 1, 1, 1), (5, 'ЭК-11', 2026, 2, 1, NULL)",
                 "INSERT INTO g_r_y (id_group, id_rate, id_a_year) VALUES (4, 2, 1), (5, 1, 1), (1, 2, 2), (4, 2, 2)"})
            exec(db(), QString::fromUtf8(sql));
        // The order of these lists is the faculty combo's order, so index 0 is faculty 1 and index
        // 1 is faculty 2.
        ctx->UserFacultyIDs = {QStringLiteral("1"), QStringLiteral("2")};
        ctx->UserFacultyNames = {QStringLiteral("ФИТ"), QStringLiteral("ЭФ")};
    }
};

// A remembered faculty missing from the user's list falls back to index 0, whose year-1 groups
// include the second-year ИВТ-21. A remembered 2 selects index 1, leaving only ЭК-11.
TEST_P(BoardFilters, RememberedFacultyNotAllowedFallsBackToTheFirst) {
    ctx->RememberedDepartmentID = QStringLiteral("9");
    TformSchedule& b = openBoard();
    EXPECT_EQ(b.cbDepartment.index, 0);
    EXPECT_EQ(b.cbGroup.items, (QStringList{"ИВТ-11", "ИВТ-12", "ПМ-11", "ИВТ-21"}));
    ctx->RememberedDepartmentID = QStringLiteral("2");
    TformSchedule& again = openBoard();
    EXPECT_EQ(again.cbDepartment.index, 1);
    EXPECT_EQ(again.cbGroup.items, QStringList{"ЭК-11"});
}

// The course filter survives the faculty change. ЭФ has only a first-course group, so the list
// comes back empty and the speciality label falls back to a dot.
TEST_P(BoardFilters, CourseFilterAndChoosingAFacultyRemembersIt) {
    TformSchedule& b = openBoard();
    b.cbCourse.index = 2;  // "2"
    b.cbCourseClick();
    EXPECT_EQ(b.cbGroup.items, QStringList{"ИВТ-21"});
    EXPECT_EQ(b.strGroupIDs, QStringList{"4"});
    EXPECT_EQ(b.Label4, QStringLiteral("Cпециальность: Информатика и вычислительная техника"));
    b.cbDepartment.index = 1;
    b.cbDepartmentClick();
    EXPECT_EQ(ctx->RememberedDepartmentID, QStringLiteral("2"));
    EXPECT_TRUE(b.cbGroup.items.isEmpty());  // course 2 of ЭФ has no group
    EXPECT_FALSE(b.cbGroup.chosen());
    EXPECT_EQ(b.Label4, QStringLiteral("."));  // no group, so no speciality of another faculty's group
}

// The board opens on the remembered spring semester. Switching to autumn shows the year-1 Monday
// lesson, and switching the year to 2 moves the only mark to Tuesday, where the year-2 lesson is,
// without reloading the groups.
TEST_P(BoardFilters, YearChangeKeepsTheGroupAndSemesterIsRemembered) {
    LessonSpec autumn;
    insertLesson(db(), autumn);
    LessonSpec nextYear;
    nextYear.year = 2;
    nextYear.day = 2;
    insertLesson(db(), nextYear);
    ctx->RememberedSemestr = QStringLiteral("1");
    TformSchedule& b = openBoard();
    EXPECT_EQ(b.cbSemestr.index, 1);
    EXPECT_EQ(b.IsSemestrAutumn, 0);
    b.cbSemestr.index = 0;
    b.cbSemestrClick();
    EXPECT_EQ(ctx->RememberedSemestr, QStringLiteral("0"));
    EXPECT_EQ(b.mark(1, 1), 4);
    const QStringList groupsBefore = b.cbGroup.items;
    b.cbAcademicYear.index = 1;
    b.cbAcademicYearClick();
    EXPECT_EQ(ctx->RememberedAcadYearID, QStringLiteral("2"));
    EXPECT_EQ(b.cbGroup.items, groupsBefore);  // the group list is not reloaded
    EXPECT_EQ(b.mark(1, 1), 0);
    EXPECT_EQ(b.mark(1, 2), 4);
}

// The semester number follows the group's course in the chosen year: course 2 gives 3 in autumn
// and 4 in spring. A group outside the shown list has speciality "0".
TEST_P(BoardFilters, RememberedYearIsChosenAndSemesterNumberFollowsTheCourse) {
    ctx->RememberedAcadYearID = QStringLiteral("2");
    TformSchedule& b = openBoard();
    EXPECT_EQ(b.academicYearId(), QStringLiteral("2"));
    EXPECT_EQ(b.cbGroup.items, (QStringList{"ИВТ-11", "ИВТ-21"}));
    EXPECT_EQ(b.GetSemestrN(QStringLiteral("1")), 3);  // course 2, autumn
    b.cbSemestr.index = 1;
    b.cbSemestrClick();
    EXPECT_EQ(b.GetSemestrN(QStringLiteral("1")), 4);
    EXPECT_EQ(b.GetSpecialityID(QStringLiteral("1")), QStringLiteral("1"));
    EXPECT_EQ(b.GetSpecialityID(QStringLiteral("5")), QStringLiteral("0"));
}

// With no faculties the board has no groups, so each group-bound action stops at the same message,
// and refresh adds none.
TEST_P(BoardFilters, NoFacultiesLeaveTheGridHiddenAndActionsAskForAGroup) {
    ctx->UserFacultyIDs.clear();
    ctx->UserFacultyNames.clear();
    TformSchedule& b = openBoard();
    EXPECT_FALSE(b.gridVisible);
    EXPECT_TRUE(b.cbGroup.items.isEmpty());
    b.ActionAddExecute();
    b.ActionPasteLessonExecute();
    b.ActionCheckAuditoryEngagementExecute();
    EXPECT_EQ(ui.texts(), (QStringList{"Не выбрана группа!", "Не выбрана группа!", "Не выбрана группа!"}));
    b.ActionRefreshExecute();  // just clears the grid
    EXPECT_EQ(ui.shown.size(), 3);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(BoardFilters);

}  // namespace
}  // namespace tt::test
