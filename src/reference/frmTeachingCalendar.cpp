/*
 * Edits the teaching calendar as plain texts. FormShow loads the stored calendar and makes two
 * rows for each academic year, autumn then spring. It fills each row's first day, first week and
 * week count where a stored semester matches, and gives one bell text per pair. calendarOfRows
 * parses the rows back into a TeachingCalendar and collects what does not read. btnSaveClick adds
 * the whole-calendar checks and writes only when no problem is found.
 */
#include "frmTeachingCalendar.h"

#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSqlQuery>

namespace tt {

TformTeachingCalendar::TformTeachingCalendar(AppContext& ctx) : ctx_(ctx) {}

QStringList TformTeachingCalendar::semesterColumns() {
    return {QStringLiteral("Учебный год"), QStringLiteral("Семестр"), QStringLiteral("Первый день"),
            QStringLiteral("Номер первой недели"), QStringLiteral("Учебных недель")};
}

void TformTeachingCalendar::FormShow() {
    const TeachingCalendar stored = loadTeachingCalendar(ctx_.DM.connection());
    semesterRows.clear();
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT id_a_year, p32, u_god FROM a_year ORDER BY u_god, id_a_year"));
    while (q.next())
        for (int autumn : {1, 0}) {
            SemesterRow r;
            r.yearId = q.value(0).toInt();
            r.yearName = q.value(1).toString();
            r.yearStart = q.value(2).toInt();
            r.autumn = autumn;
            semesterRows << r;
        }
    q.finish();
    for (SemesterRow& r : semesterRows)
        if (const SemesterStart* s = stored.semester(r.yearId, r.autumn)) {
            r.firstDay = s->firstDay.toString(QStringLiteral("dd.MM.yyyy"));
            r.firstWeek = QString::number(s->firstWeek);
            r.weekCount = QString::number(s->weekCount);
        }
    bellRows.clear();
    // Index i holds pair i+1; a pair with no stored bell gets an empty text.
    for (int pair = 1; pair <= codes::kPairs; ++pair) {
        const BellTime* b = stored.bell(pair);
        bellRows << (b ? bellText(*b) : QString());
    }
    timeZone = stored.timeZone;
    siteName = stored.siteName;
    LabelProblems.clear();
}

TeachingCalendar TformTeachingCalendar::calendarOfRows(QStringList& problems) const {
    TeachingCalendar c;
    c.timeZone = timeZone.trimmed();
    c.siteName = siteName.trimmed();
    for (const SemesterRow& r : semesterRows) {
        const QString where = QStringLiteral("%1, %2 семестр").arg(r.yearName, codes::semesterName(r.autumn).toLower());
        // An empty first day means the semester has no calendar. It is a problem only when a week
        // field was filled in.
        if (r.firstDay.trimmed().isEmpty()) {
            if (!r.firstWeek.trimmed().isEmpty() || !r.weekCount.trimmed().isEmpty())
                problems << QStringLiteral("%1: не задан первый день.").arg(where);
            continue;
        }
        SemesterStart s;
        s.yearId = r.yearId;
        s.yearName = r.yearName;
        s.yearStart = r.yearStart;
        s.autumn = r.autumn;
        // Example: "01.09.2026" reads in the first format; "2026-09-01" reads only as ISO.
        s.firstDay = QDate::fromString(r.firstDay.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (!s.firstDay.isValid())
            s.firstDay = QDate::fromString(r.firstDay.trimmed(), Qt::ISODate);
        if (!s.firstDay.isValid()) {
            problems << QStringLiteral("%1: первый день «%2» не дата (пример: 01.09.2026).").arg(where, r.firstDay.left(20));
            continue;
        }
        bool ok = true;
        // An empty first week defaults to 1 and an empty week count to 18; a text that is not a
        // number becomes 0 here and gives no message.
        s.firstWeek = r.firstWeek.trimmed().isEmpty() ? 1 : r.firstWeek.trimmed().toInt(&ok);
        if (!ok)
            s.firstWeek = 0;
        s.weekCount = r.weekCount.trimmed().isEmpty() ? 18 : r.weekCount.trimmed().toInt(&ok);
        if (!ok)
            s.weekCount = 0;
        c.semesters << s;
    }
    for (int i = 0; i < bellRows.size(); ++i) {
        if (bellRows.at(i).trimmed().isEmpty())
            continue;
        // The pair number is i+1. The echoed text is cut to 20 characters so that a long entry
        // cannot swamp the message.
        if (auto b = parseBellTime(i + 1, bellRows.at(i)))
            c.bells << *b;
        else
            problems << QStringLiteral("%1 пара: «%2» не время (пример: 08:30-10:05).").arg(i + 1).arg(bellRows.at(i).left(20));
    }
    return c;
}

bool TformTeachingCalendar::btnSaveClick() {
    QStringList problems;
    const TeachingCalendar c = calendarOfRows(problems);
    // Parse problems and whole-calendar checks are gathered together, so one message lists them
    // all.
    problems << calendarProblems(c);
    if (!problems.isEmpty()) {
        LabelProblems = problems.join(QLatin1Char('\n'));
        ctx_.ui.ShowErrorMessage(CalendarRefused{problems}.message());
        return false;
    }
    // Reached only with no problems, so a refused save writes nothing and keeps the problem label.
    saveTeachingCalendar(ctx_.DM.connection(), c);
    LabelProblems.clear();
    ctx_.ui.ShowInfoMessage(QStringLiteral("Календарь сохранён."));
    return true;
}

}  // namespace tt
