#pragma once
// A small, known set of reference rows for database tests: one academic year, three groups,
// two teachers, two auditories in one building, teaching weeks 1 to 18, the kinds of lesson.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace tt::test {

struct Ids {
    int year = 1;
    int group1 = 1, group2 = 2, group3 = 3;  // "ИВТ-11", "ИВТ-12", "ПМ-11"
    int teacher1 = 1, teacher2 = 2;          // Петров Пётр Петрович, Сидорова Анна Ивановна
    int auditory1 = 1, auditory2 = 2;        // "101", "102" in building 1
    int building = 1;
    int subject = 1;  // "Математический анализ"; 2 is "Программирование", both in the plan of semester 1
    int kafedra = 1;
    int user = 1;
};

// Inserts the reference rows; returns their ids.
Ids insertReferenceData(const QSqlDatabase& db);

struct LessonSpec {
    int day = 1;
    int pair = 1;
    int parity = 0;
    int subGroup = 0;
    QList<int> groups{1};
    int teacher = 0;
    int teacher2 = 0;
    int auditory = 0;
    std::optional<int> begWeek;  // week number (key = number in the test data)
    std::optional<int> endWeek;
    int autumn = 1;
    int year = 1;
};

// Lets the test store lessons that the database's own group rules refuse: a group in two lessons
// of a slot that meet in time, or in a non-working slot, as an import or a database from before
// those rules may hold them. On SQLite it drops the rules' triggers from this database; on
// PostgreSQL the owner's session that the tests write with is not held to them anyway.
void allowStoredClashes(const QSqlDatabase& db);

// Inserts a lesson with its stream groups; returns its id.
int insertLesson(const QSqlDatabase& db, const LessonSpec& lesson);

// Declares a slot non-working: table is SCHDayOffGroups, SCHDayOffEmployees or SCHDayOffAuditories.
void insertDayOff(const QSqlDatabase& db, const QString& table, int objectId, int day, int pair, int autumn = 1,
                  int year = 1);

}  // namespace tt::test
