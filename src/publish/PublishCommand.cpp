/*
 * Implements two admin commands on top of a database connection opened through TDM. runPublish
 * reads and checks its options, resolves the faculty and the semester, then either builds one
 * SitePublisher and writes the whole site once, or builds a SiteWatcher and runs an event loop so
 * that later saves keep the site current. runCalendar loads the teaching calendar, applies the
 * requested edits to the in-memory copy, saves it only if something changed, and prints the
 * result. publishAdminCommand and calendarAdminCommand pair each runner with its command name,
 * usage line and help text.
 */
#include "PublishCommand.h"

#include "SitePublisher.h"
#include "SiteWatcher.h"
#include "base/ScheduleCodes.h"
#include "reference/TeachingCalendar.h"
#include "server/AdminCommand.h"
#include "server/AdminOptions.h"
#include "server/UniversityRows.h"
#include "shell/DataMod.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSqlQuery>

namespace tt {

namespace {

// Returns 0 when the site was written and 1 when publication was refused (PublishRefused). Usage
// mistakes are thrown as admin::UsageError rather than returned. Every option is taken before the
// database is opened, so a bad command line fails without touching the database.
int runPublish(const DbTarget& target, admin::Options& o, QTextStream& out) {
    PublishRequest r;
    r.outputFolder = o.take(QStringLiteral("--out"));
    const QString faculty = o.take(QStringLiteral("--faculty"));
    const QString year = o.take(QStringLiteral("--year"));
    const QString semester = o.take(QStringLiteral("--semester"));
    r.templatesFolder = o.take(QStringLiteral("--templates"));
    const bool watch = o.flag(QStringLiteral("--watch"));
    o.expectNoMore();
    if (r.outputFolder.isEmpty())
        throw admin::UsageError(QStringLiteral("Укажите папку сайта: --out DIR."));
    // Year and semester come as a pair: --year alone or --semester alone is a usage error, and
    // giving neither selects the semester that holds today's date.
    if (year.isEmpty() != semester.isEmpty())
        throw admin::UsageError(QStringLiteral("--year и --semester задаются вместе."));

    TDM dm;
    dm.setConnectionTarget(target);
    dm.open();
    const QSqlDatabase& db = dm.connection();
    // Without --faculty, r.faculty keeps its default, and the publisher then treats every group as
    // in scope. A university::Refusal from the lookup is turned into a usage error, because an
    // unknown faculty is a command-line mistake.
    if (!faculty.isEmpty()) {
        try {
            r.faculty = university::facultyId(db, faculty);
        } catch (const university::Refusal& e) {
            throw admin::UsageError(e.message());
        }
    }
    try {
        if (year.isEmpty()) {
            // currentSemester throws PublishRefused when no semester in the calendar has begun by
            // today; the catch below prints that message and returns 1.
            std::tie(r.yearId, r.autumn) = currentSemester(loadTeachingCalendar(db), QDate::currentDate());
        } else {
            r.yearId = admin::academicYearOption(db, QStringLiteral("--year"), year);
            r.autumn = admin::semesterOption(QStringLiteral("--semester"), semester);
        }
        // The timer starts before the publisher or watcher is constructed, so the reported
        // milliseconds include loading the templates and writing every file.
        QElapsedTimer timer;
        timer.start();
        if (!watch) {
            SitePublisher publisher(db, r);
            const PublishCounts counts = publisher.publishAll();
            out << QStringLiteral("Сайт записан в %1: страниц и календарей %2, занятий %3 (%4 мс).")
                       .arg(publisher.request().outputFolder)
                       .arg(counts.pages)
                       .arg(counts.lessons)
                       .arg(timer.elapsed())
                << Qt::endl;
            return 0;
        }
        // With --watch, the first message is printed only after the watcher has been constructed,
        // and its time covers that construction. dm and the watcher must stay alive for as long as
        // the loop below runs.
        SiteWatcher watcher(dm, r);
        out << QStringLiteral("Сайт записан в %1 (%2 мс); слежу за сохранениями, Ctrl+C — выход.")
                   .arg(watcher.publisher().request().outputFolder)
                   .arg(timer.elapsed())
            << Qt::endl;
        // The watcher calls this after each update. A non-empty failure means the update did not
        // succeed and the counts are ignored. counts.index adds a note that the index page was
        // rewritten as well.
        watcher.reported = [&out](const PublishCounts& counts, qint64 ms, const QString& failure) {
            if (!failure.isEmpty())
                out << QStringLiteral("Не удалось обновить сайт: ") << failure << Qt::endl;
            else
                out << QStringLiteral("Обновлено страниц и календарей: %1%2 (%3 мс).")
                           .arg(counts.pages)
                           .arg(counts.index ? QStringLiteral(", и оглавление") : QString())
                           .arg(ms)
                    << Qt::endl;
        };
        // Runs until the loop is quit. The watcher's updates happen inside this loop, which is why
        // dm, watcher and out are kept in this stack frame.
        QEventLoop loop;
        loop.exec();
        return 0;
    } catch (const PublishRefused& e) {
        out << e.message() << Qt::endl;
        return 1;
    }
}

// Prints the zone and site name, then one line per semester, then the bell times as "pair: time"
// joined by commas, or "не заданы" when no bells are set.
void printCalendar(const TeachingCalendar& c, QTextStream& out) {
    out << QStringLiteral("Часовой пояс: %1; имя сайта: %2.").arg(c.timeZone, c.siteName) << Qt::endl;
    for (const SemesterStart& s : c.semesters)
        out << QStringLiteral("%1, %2 семестр: с %3, недели %4–%5.")
                   .arg(s.yearName, codes::semesterName(s.autumn).toLower(), s.firstDay.toString(Qt::ISODate))
                   .arg(s.firstWeek)
                   .arg(s.lastWeek())
            << Qt::endl;
    QStringList bells;
    for (const BellTime& b : c.bells)
        bells << QStringLiteral("%1: %2").arg(b.pair).arg(bellText(b));
    out << QStringLiteral("Пары: %1.").arg(bells.isEmpty() ? QStringLiteral("не заданы") : bells.join(QStringLiteral(", ")))
        << Qt::endl;
}

// Every option is optional. With none, the command only prints the stored calendar. Edits are made
// to the copy loaded here and reach the database through one saveTeachingCalendar call at the end.
int runCalendar(const DbTarget& target, admin::Options& o, QTextStream& out) {
    const QString year = o.take(QStringLiteral("--year"));
    const QString semester = o.take(QStringLiteral("--semester"));
    const QString firstDay = o.take(QStringLiteral("--first-day"));
    const QString firstWeek = o.take(QStringLiteral("--first-week"));
    const QString weeks = o.take(QStringLiteral("--weeks"));
    const bool remove = o.flag(QStringLiteral("--remove"));
    const QString bells = o.take(QStringLiteral("--bells"));
    const QString zone = o.take(QStringLiteral("--time-zone"));
    const QString site = o.take(QStringLiteral("--site-name"));
    o.expectNoMore();

    TDM dm;
    dm.setConnectionTarget(target);
    dm.open();
    const QSqlDatabase& db = dm.connection();
    TeachingCalendar c = loadTeachingCalendar(db);
    bool changed = false;
    // Giving either --year or --semester selects one semester entry. academicYearOption and
    // semesterOption receive both values, including an empty one, so a missing half is handled
    // there.
    if (!year.isEmpty() || !semester.isEmpty()) {
        SemesterStart s;
        s.yearId = admin::academicYearOption(db, QStringLiteral("--year"), year);
        s.autumn = admin::semesterOption(QStringLiteral("--semester"), semester);
        // The entry's year name and start year are read from a_year for the chosen year id, so the
        // saved entry matches the year row.
        const QVariant name = scalar(db, QStringLiteral("SELECT p32 FROM a_year WHERE id_a_year = ?"), {s.yearId});
        s.yearName = name.toString();
        s.yearStart = scalar(db, QStringLiteral("SELECT u_god FROM a_year WHERE id_a_year = ?"), {s.yearId}).toInt();
        // Any existing entry for the same year and semester is removed first. Setting a semester
        // therefore replaces it instead of adding a duplicate, and --remove simply leaves it out.
        c.semesters.removeIf([&](const SemesterStart& x) { return x.yearId == s.yearId && x.autumn == s.autumn; });
        if (!remove) {
            s.firstDay = QDate::fromString(firstDay, Qt::ISODate);
            if (!s.firstDay.isValid())
                throw admin::UsageError(QStringLiteral("--first-day ждёт дату ГГГГ-ММ-ДД, а не «%1».").arg(firstDay.left(40)));
            // ok starts true so that an omitted --first-week, which takes the default 1 without
            // parsing, passes the check below.
            bool ok = true;
            s.firstWeek = firstWeek.isEmpty() ? 1 : firstWeek.toInt(&ok);
            if (!ok)
                throw admin::UsageError(QStringLiteral("--first-week ждёт число, а не «%1».").arg(firstWeek.left(40)));
            // An omitted --weeks defaults to 18. ok can be reused here because a failed
            // --first-week has already thrown.
            s.weekCount = weeks.isEmpty() ? 18 : weeks.toInt(&ok);
            if (!ok)
                throw admin::UsageError(QStringLiteral("--weeks ждёт число, а не «%1».").arg(weeks.left(40)));
            c.semesters << s;
        }
        changed = true;
    } else if (!firstDay.isEmpty() || !firstWeek.isEmpty() || !weeks.isEmpty() || remove) {
        throw admin::UsageError(QStringLiteral("Для --first-day, --first-week, --weeks и --remove укажите --year и --semester."));
    }
    // --bells replaces the whole bell list. Pairs are numbered by position in the comma list, so
    // an empty part skips a number: "08:30-10:05,,12:00-13:35" sets pairs 1 and 3.
    if (!bells.isEmpty()) {
        c.bells.clear();
        const QStringList parts = bells.split(QLatin1Char(','));
        for (int i = 0; i < parts.size(); ++i) {
            if (parts.at(i).trimmed().isEmpty())
                continue;
            auto b = parseBellTime(i + 1, parts.at(i));
            if (!b)
                throw admin::UsageError(QStringLiteral("--bells: %1 пара «%2» не время (пример: 08:30-10:05).")
                                            .arg(i + 1)
                                            .arg(parts.at(i).left(20)));
            c.bells << *b;
        }
        changed = true;
    }
    if (!zone.isEmpty()) {
        c.timeZone = zone;
        changed = true;
    }
    if (!site.isEmpty()) {
        c.siteName = site;
        changed = true;
    }
    // The calendar is saved only if some option changed it. A CalendarRefused (overlapping bells
    // or out-of-order semesters, per the help text) prints its message and returns 1 with nothing
    // written. After a save, the calendar is reloaded so the printout shows what the database now
    // holds.
    if (changed) {
        try {
            saveTeachingCalendar(db, c);
        } catch (const CalendarRefused& e) {
            out << e.message() << Qt::endl;
            return 1;
        }
        c = loadTeachingCalendar(db);
    }
    printCalendar(c, out);
    return 0;
}

}  // namespace

// The runner receives the database target and the options left after the DB argument. The usage
// and help strings are what the admin tool shows for this command.
admin::ExtraCommand publishAdminCommand() {
    return {"publish",
            "publish DB --out DIR [--faculty ID|NAME] [--year Y --semester autumn|spring] [--templates DIR] [--watch]",
            "Публикует расписание семестра как сайт из обычных файлов в папке DIR: оглавление с поиском,\n"
            "страница и календарь iCalendar (.ics) каждой группы, преподавателя и аудитории. Семестр —\n"
            "текущий по календарю учебного года (см. calendar) или --year и --semester. --faculty — только\n"
            "занятия групп факультета. --watch после публикации следит за сохранениями и в течение секунд\n"
            "переписывает страницы и календари, которых коснулось сохранение (выход — Ctrl+C).",
            runPublish};
}

// Same shape as publishAdminCommand. The help text lists the defaults that runCalendar applies, 1
// for the first week and 18 for the week count.
admin::ExtraCommand calendarAdminCommand() {
    return {"calendar",
            "calendar DB [--year Y --semester autumn|spring (--first-day YYYY-MM-DD [--first-week N] [--weeks N] | --remove)]\n"
            "         [--bells HH:MM-HH:MM,...] [--time-zone ZONE] [--site-name NAME]",
            "Показывает и задаёт календарь учебного года для опубликованного расписания: первый день семестра,\n"
            "номер его первой недели и число учебных недель (по умолчанию 1 и 18), время пар (через запятую,\n"
            "по порядку с первой пары), часовой пояс (по умолчанию Europe/Moscow) и имя сайта, из которого\n"
            "составлены постоянные идентификаторы событий календарей. Пары не должны пересекаться, семестры\n"
            "идут по порядку; иначе ничего не записывается.",
            runCalendar};
}

}  // namespace tt
