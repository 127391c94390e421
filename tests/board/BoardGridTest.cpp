// The texts and occupancy marks of the board's cells, over real lessons on both engines.

#include "support/BoardFixture.h"

namespace tt::test {
namespace {

// Pieces of the expected texts: the subject, the teacher, the department shown when a lesson has
// no teacher, the auditory, the line break, and the 44-hyphen line between the odd and even
// halves.
const QString S = QStringLiteral("Математический анализ");
const QString T = QStringLiteral("Петров П.П.");
const QString K = QStringLiteral("Кафедра прикладной математики");
const QString R = QStringLiteral("101");
const QString N = QStringLiteral("\r\n");
const QString Line = QString(44, QLatin1Char('-'));

struct CellCase {
    const char* name;
    QList<LessonSpec> lessons;  // all in Monday, pair 1, group 1
    QString expectedText;
    int expectedMark;
};

// Builds a Monday pair 1 lesson of group 1 with the given week parity and subgroup. Teacher 0
// means none and auditory 0 an empty one, as the cases show.
LessonSpec at(int parity, int subGroup, int teacher = 1, int auditory = 1) {
    LessonSpec l;
    l.parity = parity;
    l.subGroup = subGroup;
    l.teacher = teacher;
    l.auditory = auditory;
    return l;
}

// The marks read 1 for odd only, 2 for even only, 3 for both halves, 4 for every week and 0 for a
// parity the grid does not know. Subgroups are listed in order, so inserting 2 before 1 still
// shows (1) first. An every-week lesson hides an odd one in the same cell.
QList<CellCase> cellCases() {
    return {
        {"two_every_week_subgroups", {at(0, 2), at(0, 1)},
         N + "(1) " + S + " " + T + " [" + R + "]" + N + "(2) " + S + " " + T + " [" + R + "]" + N, 4},
        {"lone_whole_group", {at(0, 0)}, N + N + S + " " + N + T + " [" + R + "]", 4},
        {"whole_group_with_subgroup", {at(0, 0), at(0, 2)},
         N + "(0) " + S + " " + T + " [" + R + "]" + N + "(2) " + S + " " + T + " [" + R + "]" + N, 4},
        {"every_week_hides_odd", {at(0, 1), at(1, 2)}, N + N + "(1) " + S + " " + N + T + " [" + R + "]", 4},
        {"no_teacher_shows_department", {at(0, 0, 0)}, N + N + S + " " + N + K + " [" + R + "]", 4},
        {"empty_auditory", {at(0, 0, 1, 0)}, N + N + S + " " + N + T + " []", 4},
        {"odd_only", {at(1, 1)}, "(1) " + S + " " + N + " " + T + " [" + R + "]" + N + Line + N, 1},
        {"even_only", {at(2, 0)}, N + N + N + Line + N + S + N + T + " [" + R + "]", 2},
        {"odd_and_even", {at(1, 0), at(2, 0, 2, 2)},
         S + " " + N + " " + T + " [" + R + "]" + N + Line + N + S + N + "Сидорова А.И. [102]", 3},
        {"two_odd_lessons", {at(1, 1), at(1, 2, 2, 2)},
         "(1) " + S + " " + T + " [" + R + "]" + N + "(2) " + S + " Сидорова А.И. [102]" + N + N + Line + N, 1},
        {"unknown_parity", {at(7, 0)}, N + N + N + Line + N, 0},
    };
}

class BoardGrid : public BoardTest {};

// Each case starts from an empty lesson table and a refresh, then reads the text of pair 1,
// Monday, at cellText[0][0].
TEST_P(BoardGrid, CellTextsAndMarks) {
    allowStoredClashes(db());  // some cells show clashes an older database may hold
    TformSchedule& b = openBoard();
    for (const CellCase& c : cellCases()) {
        SCOPED_TRACE(c.name);
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        for (const LessonSpec& l : c.lessons)
            insertLesson(db(), l);
        b.ActionRefreshExecute();
        EXPECT_EQ(b.cellText[0][0], c.expectedText);
        EXPECT_EQ(b.mark(1, 1), c.expectedMark);
    }
}

// Of the four lessons only the last belongs to group 1 in the autumn semester within pairs 1..11.
// It lands at cellText[10][5], which is pair 11, Saturday.
TEST_P(BoardGrid, OneStatementPerFillAndOnlyTheGroupsLessonsInTheSemester) {
    TformSchedule& b = openBoard();
    LessonSpec other = at(0, 0);
    other.groups = {2};
    other.day = 2;
    insertLesson(db(), other);
    LessonSpec spring = at(0, 0);
    spring.autumn = 0;
    spring.day = 3;
    insertLesson(db(), spring);
    LessonSpec late = at(0, 0);
    late.pair = 12;  // never shown
    insertLesson(db(), late);
    LessonSpec mine = at(0, 0);
    mine.day = 6;
    mine.pair = 11;
    insertLesson(db(), mine);
    // Counting starts here so that only the fill's statements are measured.
    dm.resetStatementCount();
    b.FillScheduleGrid();
    EXPECT_EQ(dm.statementCount(), 1);
    int filled = 0;
    for (const auto& row : b.cellText)
        for (const QString& cell : row)
            filled += cell.isEmpty() ? 0 : 1;
    EXPECT_EQ(filled, 1);
    EXPECT_FALSE(b.cellText[10][5].isEmpty());
    EXPECT_EQ(b.mark(11, 6), 4);
    EXPECT_TRUE(b.gridVisible);
    EXPECT_EQ(b.Label4, QStringLiteral("Cпециальность: Информатика и вычислительная техника"));
    EXPECT_TRUE(b.Label4.startsWith(QLatin1Char('C')));  // Latin C
}

TT_INSTANTIATE_ON_BOTH_ENGINES(BoardGrid);

}  // namespace
}  // namespace tt::test
