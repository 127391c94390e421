#pragma once
// Fills an empty timetable database with a fictional university: the small demo a new user can
// click through, or a large synthetic load for measuring the editor and the server on either
// engine.

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace tt::demo {

struct DemoOptions {
    // 0: the small demo university (a few hundred lessons in the current academic year);
    // otherwise the number of lessons wanted, spread over every academic year (up to 1,000,000).
    int lessons = 0;
    // The same options give the same data (within one academic year: the years are placed
    // around the academic year of the day of the load).
    quint32 seed = 20261213;
    // Optional; called now and then with a Russian line about what is being written.
    std::function<void(const QString&)> progress;
};

struct DemoSummary {
    int faculties = 0;
    int groups = 0;
    int teachers = 0;
    int auditoriums = 0;
    int lessons = 0;
    int streamLessons = 0;    // lessons of two or more groups
    int subgroupLessons = 0;  // lessons of one subgroup
    int currentYearId = 0;    // a_year id of the academic year of today
};

// db must hold the empty current schema (tt::schema::create done, no data). Everything is
// written in one transaction, so a failure leaves the database empty. Throws tt::SqlError when a
// statement fails.
DemoSummary load(const QSqlDatabase& db, const DemoOptions& options);

}  // namespace tt::demo
