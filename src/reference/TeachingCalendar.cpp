/*
 * Loads, checks and saves the teaching calendar: semester starts joined with their academic years,
 * the bell times of the pairs, and the site's time zone and name. SemesterStart converts a week
 * number and weekday to a date and back, and TeachingCalendar finds bells and semesters by linear
 * search. saveTeachingCalendar runs calendarProblems first and throws CalendarRefused with every
 * problem instead of writing; otherwise it replaces all semester and bell rows and updates the
 * site row in one transaction.
 */
#include "TeachingCalendar.h"

#include "base/ScheduleCodes.h"
#include "server/Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTimeZone>
#include <algorithm>

namespace tt {

QDate SemesterStart::dateOf(int week, int day) const {
    // A week outside firstWeek..lastWeek or a day outside 1..7 gives an invalid date.
    if (week < firstWeek || week > lastWeek() || day < 1 || day > 7)
        return {};
    const QDate date = mondayOfWeek(week).addDays(day - 1);
    // Day d is d-1 days after the week's Monday; a date before firstDay, such as the Monday of a
    // first week that starts midweek, is invalid.
    return date < firstDay ? QDate() : date;
}

int SemesterStart::weekOf(const QDate& date) const {
    if (!date.isValid() || date < firstDay)
        return 0;
    // Whole weeks counted from the first week's Monday: with firstWeek 1, a date 10 days after
    // that Monday is week 2; a week past lastWeek gives 0.
    const qint64 week = firstWeek + mondayOfWeek(firstWeek).daysTo(date) / 7;
    return week > lastWeek() ? 0 : int(week);
}

const BellTime* TeachingCalendar::bell(int pair) const {
    for (const BellTime& b : bells)
        if (b.pair == pair)
            return &b;
    return nullptr;
}

const SemesterStart* TeachingCalendar::semester(int yearId, int autumn) const {
    for (const SemesterStart& s : semesters)
        if (s.yearId == yearId && s.autumn == autumn)
            return &s;
    return nullptr;
}

// Picks the semester with the latest firstDay on or before the date; there is no end check, and of
// equal first days the first one listed is kept.
const SemesterStart* TeachingCalendar::semesterAt(const QDate& date) const {
    const SemesterStart* found = nullptr;
    for (const SemesterStart& s : semesters)
        if (s.firstDay <= date && (!found || found->firstDay < s.firstDay))
            found = &s;
    return found;
}

TeachingCalendar loadTeachingCalendar(const QSqlDatabase& db) {
    TeachingCalendar c;
    QSqlQuery& q = exec(db, QStringLiteral("SELECT c.AcadYearID, c.IsSemestrAutumn, c.FirstDay, c.FirstWeek, c.WeekCount, "
                                           "y.p32, y.u_god FROM SCHSemesterCalendar c JOIN a_year y ON y.id_a_year = c.AcadYearID "
                                           "ORDER BY y.u_god, y.id_a_year, c.IsSemestrAutumn DESC"));
    while (q.next()) {
        SemesterStart s;
        s.yearId = q.value(0).toInt();
        s.autumn = q.value(1).toInt();
        s.firstDay = q.value(2).toDate();
        // Some drivers return the date as text; its first ten characters are read as an ISO date,
        // which drops a trailing time.
        if (!s.firstDay.isValid())
            s.firstDay = QDate::fromString(q.value(2).toString().left(10), Qt::ISODate);
        s.firstWeek = q.value(3).toInt();
        s.weekCount = q.value(4).toInt();
        s.yearName = q.value(5).toString();
        s.yearStart = q.value(6).toInt();
        c.semesters << s;
    }
    q.finish();
    QSqlQuery& b = exec(db, QStringLiteral("SELECT PairNumber, StartsAt, EndsAt FROM SCHBellTime ORDER BY PairNumber"));
    while (b.next()) {
        // Start and end are joined with a hyphen so stored bells go through the same parser as
        // typed ones; rows that do not parse are skipped.
        if (auto bell = parseBellTime(b.value(0).toInt(), b.value(1).toString() + QLatin1Char('-') + b.value(2).toString()))
            c.bells << *bell;
    }
    b.finish();
    // Only site row 1 is read; without it the time zone and site name stay empty.
    QSqlQuery& s = exec(db, QStringLiteral("SELECT TimeZone, SiteName FROM SCHCalendarSite WHERE ID = 1"));
    if (s.next()) {
        c.timeZone = s.value(0).toString();
        c.siteName = s.value(1).toString();
    }
    s.finish();
    return c;
}

std::optional<BellTime> parseBellTime(int pair, const QString& text) {
    // Accepts ":" or "." between hours and minutes and a hyphen or en dash between times, e.g.
    // "8.30 – 10:05" gives 08:30 and 10:05.
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{1,2})[:.](\\d{2})\\s*[-–]\\s*(\\d{1,2})[:.](\\d{2})\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    BellTime b;
    b.pair = pair;
    b.starts = QTime(m.captured(1).toInt(), m.captured(2).toInt());
    b.ends = QTime(m.captured(3).toInt(), m.captured(4).toInt());
    // The pattern lets through hours such as 25; QTime marks those invalid and the text is
    // refused.
    if (!b.starts.isValid() || !b.ends.isValid())
        return std::nullopt;
    return b;
}

QString bellText(const BellTime& bell) {
    return bell.starts.toString(QStringLiteral("HH:mm")) + QLatin1Char('-') + bell.ends.toString(QStringLiteral("HH:mm"));
}

QStringList calendarProblems(const TeachingCalendar& calendar) {
    QStringList problems;
    QList<BellTime> bells = calendar.bells;
    // Sorted by pair, so duplicates and overlaps end up next to each other.
    std::sort(bells.begin(), bells.end(), [](const BellTime& a, const BellTime& b) { return a.pair < b.pair; });
    for (int i = 0; i < bells.size(); ++i) {
        const BellTime& b = bells.at(i);
        if (b.pair < 1 || b.pair > codes::kPairs)
            problems << QStringLiteral("Пары %1 нет: пары бывают с 1 по %2.").arg(b.pair).arg(codes::kPairs);
        else if (i > 0 && bells.at(i - 1).pair == b.pair)
            problems << QStringLiteral("Время %1 пары задано дважды.").arg(b.pair);
        if (!b.starts.isValid() || !b.ends.isValid() || b.ends <= b.starts)
            problems << QStringLiteral("%1 пара должна кончаться позже, чем начинается.").arg(b.pair);
        else if (i > 0 && bells.at(i - 1).pair != b.pair && bells.at(i - 1).ends > b.starts)
            problems << QStringLiteral("%1 пара (%2) начинается раньше, чем кончается %3 пара (%4).")
                            .arg(b.pair)
                            .arg(bellText(b))
                            .arg(bells.at(i - 1).pair)
                            .arg(bellText(bells.at(i - 1)));
    }

    QList<SemesterStart> semesters = calendar.semesters;
    // Ordered by year start, then year id, with autumn before spring, so each semester's
    // predecessor is the one just before it in time.
    std::sort(semesters.begin(), semesters.end(), [](const SemesterStart& a, const SemesterStart& b) {
        return a.yearStart != b.yearStart ? a.yearStart < b.yearStart
                                          : (a.yearId != b.yearId ? a.yearId < b.yearId : a.autumn > b.autumn);
    });
    auto name = [](const SemesterStart& s) {
        return QStringLiteral("%1, %2 семестр").arg(s.yearName, codes::semesterName(s.autumn).toLower());
    };
    for (int i = 0; i < semesters.size(); ++i) {
        const SemesterStart& s = semesters.at(i);
        if (!s.firstDay.isValid())
            problems << QStringLiteral("%1: не задан первый день.").arg(name(s));
        if (s.firstWeek < 1 || s.firstWeek > 60)
            problems << QStringLiteral("%1: номер первой недели должен быть от 1 до 60.").arg(name(s));
        if (s.weekCount < 1 || s.weekCount > 30)
            problems << QStringLiteral("%1: число учебных недель должно быть от 1 до 30.").arg(name(s));
        if (i > 0 && semesters.at(i - 1).yearId == s.yearId && semesters.at(i - 1).autumn == s.autumn) {
            problems << QStringLiteral("%1 задан дважды.").arg(name(s));
            // A repeated semester is reported once and skips the ordering checks against its twin.
            continue;
        }
        if (i == 0 || !s.firstDay.isValid() || !semesters.at(i - 1).firstDay.isValid())
            continue;
        const SemesterStart& before = semesters.at(i - 1);
        // The previous semester ends on the Sunday of its last teaching week, six days after that
        // week's Monday.
        const QDate beforeEnds = before.mondayOfWeek(before.lastWeek()).addDays(6);
        if (s.firstDay <= before.firstDay)
            problems << QStringLiteral("%1 начинается (%2) не позже, чем %3 (%4): семестры идут по порядку.")
                            .arg(name(s), s.firstDay.toString(QStringLiteral("dd.MM.yyyy")), name(before),
                                 before.firstDay.toString(QStringLiteral("dd.MM.yyyy")));
        else if (s.firstDay <= beforeEnds)
            problems << QStringLiteral("%1 начинается (%2) до конца учебных недель семестра «%3» (%4).")
                            .arg(name(s), s.firstDay.toString(QStringLiteral("dd.MM.yyyy")), name(before),
                                 beforeEnds.toString(QStringLiteral("dd.MM.yyyy")));
    }

    // An empty or unknown zone id is refused; the message shows at most 64 characters of it.
    if (calendar.timeZone.isEmpty() || !QTimeZone(calendar.timeZone.toUtf8()).isValid())
        problems << QStringLiteral("Часовой пояс «%1» неизвестен (пример: Europe/Moscow).").arg(calendar.timeZone.left(64));
    // A site name of 1 to 100 Latin letters, digits, dots and hyphens that starts and ends with a
    // letter or digit; an empty name fails.
    static const QRegularExpression siteRe(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,98}[A-Za-z0-9])?$"));
    if (!siteRe.match(calendar.siteName).hasMatch())
        problems << QStringLiteral("Имя сайта «%1» должно быть доменным именем: латинские буквы, цифры, точки и дефисы.")
                        .arg(calendar.siteName.left(100));
    return problems;
}

QString CalendarRefused::message() const {
    return QStringLiteral("Календарь не сохранён:\n") + problems.join(QLatin1Char('\n'));
}

void saveTeachingCalendar(const QSqlDatabase& db, const TeachingCalendar& calendar) {
    const QStringList problems = calendarProblems(calendar);
    // Any problem stops the save before the database is touched, and the exception carries the
    // whole list.
    if (!problems.isEmpty())
        throw CalendarRefused{problems};
    // Nothing is committed unless every statement below has run up to tx.commit().
    Transaction tx(db);
    // The tables are replaced as a whole, so semesters and bells missing from the calendar are
    // deleted.
    exec(db, QStringLiteral("DELETE FROM SCHSemesterCalendar"));
    for (const SemesterStart& s : calendar.semesters)
        exec(db, QStringLiteral("INSERT INTO SCHSemesterCalendar (AcadYearID, IsSemestrAutumn, FirstDay, FirstWeek, WeekCount) "
                                "VALUES (?, ?, ?, ?, ?)"),
             {s.yearId, s.autumn, s.firstDay, s.firstWeek, s.weekCount});
    exec(db, QStringLiteral("DELETE FROM SCHBellTime"));
    for (const BellTime& b : calendar.bells)
        exec(db, QStringLiteral("INSERT INTO SCHBellTime (PairNumber, StartsAt, EndsAt) VALUES (?, ?, ?)"),
             {b.pair, b.starts.toString(QStringLiteral("HH:mm")), b.ends.toString(QStringLiteral("HH:mm"))});
    // An update only: row 1 must already exist for the time zone and site name to be kept.
    exec(db, QStringLiteral("UPDATE SCHCalendarSite SET TimeZone = ?, SiteName = ? WHERE ID = 1"),
         {calendar.timeZone, calendar.siteName});
    tx.commit();
}

}  // namespace tt
