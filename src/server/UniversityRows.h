#pragma once
// The reference rows a new university needs before its first clerk logs in: faculties, academic
// years, semesters (with the courses and half-years they belong to) and buildings. The admin
// command lists and adds them; everything else (groups, teachers, auditories) is edited in the
// program's reference windows or loaded by the university's own tools.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace tt::university {

// A value refused before anything was written (a bad name, a row that exists already). The
// message says in Russian what is wrong.
class Refusal : public std::runtime_error {
public:
    enum Kind { BadValue, Exists, Unknown };
    Refusal(Kind kind, const QString& message);
    Kind kind() const { return kind_; }
    const QString& message() const { return message_; }

private:
    Kind kind_;
    QString message_;
};

enum class Rows { Faculties, Years, Semesters, Buildings };

// "faculties", "years", "semesters", "buildings"; false for any other word.
bool rowsFromWord(const QString& word, Rows& rows);

struct Table {
    QStringList columns;
    QList<QStringList> rows;
};

// The rows as the admin reads them, by id.
Table list(const QSqlDatabase& db, Rows rows);

// Each returns the id of the new row. Names are compared trimmed and ignoring letter case.
int addFaculty(const QSqlDatabase& db, const QString& name, const QString& fullName);
// name: "2025-2026" (two consecutive years).
int addYear(const QSqlDatabase& db, const QString& name);
int addBuilding(const QSqlDatabase& db, const QString& name, const QString& address);
// The autumn and spring half-years, courses 1..courses and their semesters 1..2*courses, where
// missing. Returns the number of semesters added.
int addSemesters(const QSqlDatabase& db, int courses);

// The faculty a text names: its id, or its name or full name (trimmed, ignoring letter case).
// An unknown or ambiguous one is refused (Unknown) naming what the database has.
int facultyId(const QSqlDatabase& db, const QString& idOrName);
bool hasFaculties(const QSqlDatabase& db);

inline constexpr int kMaxCourses = 8;

}  // namespace tt::university
