#pragma once
// The teaching calendar that turns the weekly timetable into dates: the first day of each
// semester of each academic year with the number of the week it falls in and how many teaching
// weeks the semester has, the bell times of the pairs, the university's time zone and the name
// that makes published event identifiers its own. The reference window, the admin command and
// the publishing read and write it here, so each refuses the same things with the same words.

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

class QSqlDatabase;

namespace tt {

struct SemesterStart {
    int yearId = 0;
    int autumn = 1;  // 1 autumn, 0 spring
    QDate firstDay;
    int firstWeek = 1;  // the number (nedeli_shedule.num_nedeli) of the week the first day is in
    int weekCount = 18;
    // Shown and checked, not stored.
    QString yearName;
    int yearStart = 0;  // a_year.u_god

    int lastWeek() const { return firstWeek + weekCount - 1; }
    // The Monday of the week numbered week (which may lie before the first day itself).
    QDate mondayOfWeek(int week) const { return firstDay.addDays(1 - firstDay.dayOfWeek()).addDays(7 * (week - firstWeek)); }
    // The date of a week day (1 Monday .. 6 Saturday) of a week; invalid before the first day or
    // after the last week.
    QDate dateOf(int week, int day) const;
    // The week number of a date of the semester; 0 outside it.
    int weekOf(const QDate& date) const;
};

struct BellTime {
    int pair = 0;  // 1..11
    QTime starts;
    QTime ends;
};

struct TeachingCalendar {
    QList<SemesterStart> semesters;  // by year (u_god) and then autumn before spring
    QList<BellTime> bells;           // by pair
    QString timeZone = QStringLiteral("Europe/Moscow");
    QString siteName = QStringLiteral("timetable.invalid");

    const BellTime* bell(int pair) const;
    const SemesterStart* semester(int yearId, int autumn) const;
    // The semester a date falls in, or the last one begun before it; none before every semester.
    const SemesterStart* semesterAt(const QDate& date) const;
};

// Reads the calendar (the years' names with it).
TeachingCalendar loadTeachingCalendar(const QSqlDatabase& db);

// What is wrong with the calendar, one Russian sentence each; empty when it may be stored:
// a bell time that does not end after it starts, pairs that overlap or run out of order, a
// semester whose first week or week count is out of range, semesters whose days overlap or come
// out of the order of years (autumn, then spring of the same academic year, then the next year),
// a time zone the system does not know, an empty or unusable site name.
QStringList calendarProblems(const TeachingCalendar& calendar);

// "08:30-10:05" (also "8.30-10.05") into a bell time of the pair; none when it does not read.
std::optional<BellTime> parseBellTime(int pair, const QString& text);
QString bellText(const BellTime& bell);

// Replaces the stored calendar by this one in one transaction, after calendarProblems found
// nothing (otherwise throws CalendarRefused with the problems, and nothing is written).
struct CalendarRefused {
    QStringList problems;
    QString message() const;
};
void saveTeachingCalendar(const QSqlDatabase& db, const TeachingCalendar& calendar);

}  // namespace tt
