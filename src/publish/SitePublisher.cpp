/*
 * Renders one semester's timetable as a static site: for every group, teacher and auditory that
 * has lessons, an HTML page and an iCalendar file, plus an index page and copied assets. The
 * constructor checks the calendar entry, the time zone, the templates and the output folder, and
 * parses the templates once. publishAll rebuilds the in-memory Model from the lesson view and
 * writes every file. publishChange rereads only the lessons of the owners a change touched,
 * rewrites their files, and rewrites the index only when the set of owners that have lessons
 * changes. In Model, lessons maps a lesson id to its data and byOwner maps an owner to its lesson
 * ids; byOwner decides which pages and links exist. Every file goes through writeFile, which
 * writes a temporary file and renames it into place.
 */
#include "SitePublisher.h"

#include "base/ProgramPlaces.h"
#include "base/ScheduleCodes.h"
#include "server/Sql.h"
#include "shell/ChangeFeed.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QSqlQuery>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <kainjow/mustache.hpp>
#include <libical/ical.h>

namespace tt {

namespace mu = kainjow::mustache;

namespace {

// Indexed by int(owner.kind). Each entry is both the file-name prefix and the CSS kind class, so a
// group with id 42 gets group-42.html and group-42.ics.
const char* kKindFile[] = {"group", "teacher", "auditory"};

QString kindTitle(OwnerKind k) {
    switch (k) {
    case OwnerKind::Group: return QStringLiteral("Группа");
    case OwnerKind::Teacher: return QStringLiteral("Преподаватель");
    case OwnerKind::Auditory: return QStringLiteral("Аудитория");
    }
    return {};
}

QString kindPlural(OwnerKind k) {
    switch (k) {
    case OwnerKind::Group: return QStringLiteral("Группы");
    case OwnerKind::Teacher: return QStringLiteral("Преподаватели");
    case OwnerKind::Auditory: return QStringLiteral("Аудитории");
    }
    return {};
}

// mustache and libical take std::string and char data; QString::toStdString produces UTF-8.
std::string u8(const QString& s) { return s.toStdString(); }

// A text that may be missing: a section that shows nothing when it is.
mu::data optional(const QString& s) { return s.isEmpty() ? mu::data(false) : mu::data(u8(s)); }

// iCalendar's TEXT has no place for control characters; libical escapes the rest.
QByteArray icalText(const QString& s) {
    // Each character below 0x20, and DEL, becomes a space, so a line break inside a subject name
    // ends up as a single space in SUMMARY.
    QString clean = s;
    for (QChar& c : clean)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return clean.toUtf8();
}

// Any template or asset that cannot be opened throws PublishRefused, so construction stops before
// anything is written.
QString readText(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw PublishRefused(QStringLiteral("Нет шаблона сайта %1.").arg(path));
    return QString::fromUtf8(f.readAll());
}

// Every-week lessons get an empty text, which optional() turns into a hidden section.
QString parityText(int everyWeek) {
    switch (everyWeek) {
    case codes::kOddWeeks: return QStringLiteral("нечётные недели");
    case codes::kEvenWeeks: return QStringLiteral("чётные недели");
    default: return {};
    }
}

// Unlike parityText, this always returns a class, with "every" as the fallback, so the markup can
// style all three cases.
QString parityClass(int everyWeek) {
    switch (everyWeek) {
    case codes::kOddWeeks: return QStringLiteral("odd");
    case codes::kEvenWeeks: return QStringLiteral("even");
    default: return QStringLiteral("every");
    }
}

// Builds SQL placeholders for an IN list, e.g. idList(3) gives "?,?,?". The values are bound
// separately.
QString idList(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

// The weeks a lesson is held on in the semester: its range clipped to the semester's weeks, on
// the weeks of its parity.
QList<int> weeksOf(const PublishedLesson& l, const SemesterStart& s) {
    // A week bound of 0 or less means the semester's own bound. For example, with a semester
    // running from week 1 to 18, a lesson on weeks 3 to 10 every odd week gives 3, 5, 7 and 9.
    const int from = qMax(l.begWeek > 0 ? l.begWeek : s.firstWeek, s.firstWeek);
    const int to = qMin(l.endWeek > 0 ? l.endWeek : s.lastWeek(), s.lastWeek());
    QList<int> weeks;
    for (int w = from; w <= to; ++w) {
        if (l.everyWeek == codes::kOddWeeks && w % 2 == 0)
            continue;
        if (l.everyWeek == codes::kEvenWeeks && w % 2 != 0)
            continue;
        // A week is kept only if dateOf gives a valid date for that week and the lesson's weekday.
        if (s.dateOf(w, l.day).isValid())
            weeks << w;
    }
    return weeks;
}

}  // namespace

// Id 0 means no teacher or no auditory. A second teacher equal to the first is listed only once,
// so that owner gets the lesson id a single time and is not linked twice.
QList<OwnerKey> PublishedLesson::owners() const {
    QList<OwnerKey> out;
    for (qint64 g : groups)
        out << OwnerKey{OwnerKind::Group, g};
    if (teacher1 != 0)
        out << OwnerKey{OwnerKind::Teacher, teacher1};
    if (teacher2 != 0 && teacher2 != teacher1)
        out << OwnerKey{OwnerKind::Teacher, teacher2};
    if (auditory != 0)
        out << OwnerKey{OwnerKind::Auditory, auditory};
    return out;
}

// Returns the year id and the autumn flag of the semester the calendar places today in. It throws
// PublishRefused when there is none.
std::pair<int, int> currentSemester(const TeachingCalendar& calendar, const QDate& today) {
    const SemesterStart* s = calendar.semesterAt(today);
    if (!s)
        throw PublishRefused(QStringLiteral("В календаре учебного года нет семестра, начавшегося до %1: задайте первые "
                                            "дни семестров (Справочник → Календарь учебного года) или укажите год и семестр.")
                                 .arg(today.toString(QStringLiteral("dd.MM.yyyy"))));
    return {s->yearId, s->autumn};
}

// The UID depends only on the lesson id and the site name, so each publication gives the same
// event the same UID, e.g. lesson-15@<site name>. Calendar clients can then update the event
// instead of adding a copy.
QString lessonUid(qint64 lessonId, const QString& siteName) {
    return QStringLiteral("lesson-%1@%2").arg(lessonId).arg(siteName);
}

struct SitePublisher::Model {
    // The templates, parsed once for every page.
    std::shared_ptr<mu::mustache> ownerPage, indexPage;
    // Keyed by lesson id. Inserting a lesson with an existing id replaces the stored one.
    QHash<qint64, PublishedLesson> lessons;
    // An owner may keep an empty set after publishChange removes its lessons; the index, the links
    // and the before/after checks treat an empty set as no page.
    QHash<OwnerKey, QSet<qint64>> byOwner;
    // Filled both from SCHTeacherName and from lesson rows. teacherShort supplies the names shown
    // in links and calendars, and teacherFull supplies the page title when it is known.
    QHash<qint64, QString> groupNames, teacherShort, teacherFull, auditoryNames;
    // Filled only when a faculty is requested.
    QSet<qint64> facultyGroups;
    // A faculty id of 0 means the whole university. Otherwise a lesson is in scope if at least one
    // of its groups belongs to the faculty, so a stream shared with another faculty stays, while
    // addLessons still gives no page to the other faculty's groups.
    bool inScope(const PublishedLesson& l, qint64 faculty) const {
        if (faculty == 0)
            return true;
        for (qint64 g : l.groups)
            if (facultyGroups.contains(g))
                return true;
        return false;
    }
};

// The checks run in order: the calendar entry for the requested semester, the time zone, the
// templates, then the output folder. Each failure throws PublishRefused before any file is
// written.
SitePublisher::SitePublisher(const QSqlDatabase& db, PublishRequest request)
    : db_(db), request_(std::move(request)), model_(std::make_unique<Model>()) {
    calendar_ = loadTeachingCalendar(db_);
    const SemesterStart* s = calendar_.semester(request_.yearId, request_.autumn);
    if (!s)
        throw PublishRefused(QStringLiteral("У этого учебного года и семестра нет календаря: задайте первый день семестра "
                                            "(Справочник → Календарь учебного года или timetable-admin set-calendar)."));
    semester_ = *s;
    // The zone is checked once here. writeOwner looks it up again and relies on this check having
    // passed.
    if (!icaltimezone_get_builtin_timezone(calendar_.timeZone.toUtf8().constData()))
        throw PublishRefused(QStringLiteral("Часовой пояс «%1» неизвестен библиотеке календарей.").arg(calendar_.timeZone));

    // Without an explicit templates folder, the folder that holds the site/owner.html.mustache
    // found among the program's template folders is used, and the remaining templates and assets
    // are read from that same folder.
    QString templates = request_.templatesFolder;
    if (templates.isEmpty()) {
        const QString found = places::findTemplate(
            request_.programDir.isEmpty() ? QCoreApplication::applicationDirPath() : request_.programDir, QStringLiteral("site/owner.html.mustache"));
        if (found.isEmpty())
            throw PublishRefused(QStringLiteral("Нет шаблонов сайта (site/owner.html.mustache) в папках шаблонов программы."));
        templates = QFileInfo(found).absolutePath();
    }
    const QDir t(templates);
    ownerTemplate_ = readText(t.filePath(QStringLiteral("owner.html.mustache")));
    indexTemplate_ = readText(t.filePath(QStringLiteral("index.html.mustache")));
    for (const QString& asset : {QStringLiteral("style.css"), QStringLiteral("site.js")})
        assets_.append({asset, readText(t.filePath(asset)).toUtf8()});
    // The lesson's markup is shared by the grid and the day columns.
    ownerTemplate_.replace(QStringLiteral("{{> lesson}}"), readText(t.filePath(QStringLiteral("lesson.html.mustache"))));
    // Each template is parsed once and held through shared_ptr, so the fresh Model built in
    // publishAll can take over the parsed templates without parsing them again.
    model_->ownerPage = std::make_shared<mu::mustache>(u8(ownerTemplate_));
    model_->indexPage = std::make_shared<mu::mustache>(u8(indexTemplate_));
    // A template with a syntax error refuses the whole publication and names the file and the
    // parser's message.
    for (const auto& [file, parsed] : {std::pair{QStringLiteral("owner.html.mustache"), model_->ownerPage},
                                       std::pair{QStringLiteral("index.html.mustache"), model_->indexPage}})
        if (!parsed->is_valid())
            throw PublishRefused(QStringLiteral("Шаблон сайта %1 с ошибкой: %2").arg(file, QString::fromStdString(parsed->error_message())));

    if (request_.outputFolder.isEmpty())
        throw PublishRefused(QStringLiteral("Не указана папка сайта."));
    QDir out(request_.outputFolder);
    // An existing path that is not a directory is refused. A missing folder is created together
    // with any missing parents.
    if (QFileInfo(request_.outputFolder).exists() && !QFileInfo(request_.outputFolder).isDir())
        throw PublishRefused(QStringLiteral("«%1» — не папка.").arg(request_.outputFolder));
    if (!out.exists() && !QDir().mkpath(out.absolutePath()))
        throw PublishRefused(QStringLiteral("Не удалось создать папку сайта «%1».").arg(request_.outputFolder));
    // The stored folder is the canonical absolute path. writeFile and the command's messages
    // (through request()) use it, so a relative --out keeps naming the same folder.
    request_.outputFolder = QFileInfo(out.absolutePath()).canonicalFilePath();
    if (!QFileInfo(request_.outputFolder).isWritable())
        throw PublishRefused(QStringLiteral("В папку сайта «%1» нельзя писать.").arg(request_.outputFolder));
}

SitePublisher::~SitePublisher() = default;

QString SitePublisher::pageName(const OwnerKey& owner) {
    return QStringLiteral("%1-%2.html").arg(QLatin1String(kKindFile[int(owner.kind)])).arg(owner.id);
}

QString SitePublisher::calendarName(const OwnerKey& owner) {
    return QStringLiteral("%1-%2.ics").arg(QLatin1String(kKindFile[int(owner.kind)])).arg(owner.id);
}

// Loads the full and short names of every teacher, and the faculty's groups when a faculty is set.
// publishAll calls it after resetting the model and before the lessons are read, which inScope
// needs.
void SitePublisher::readNames() {
    Model& m = *model_;
    QSqlQuery& t = exec(db_, QStringLiteral("SELECT id_teacher, FIO, FullFIO FROM SCHTeacherName"));
    while (t.next()) {
        m.teacherShort.insert(t.value(0).toLongLong(), t.value(1).toString());
        m.teacherFull.insert(t.value(0).toLongLong(), t.value(2).toString());
    }
    // finish ends the result set before the next statement runs on the same connection.
    t.finish();
    if (request_.faculty != 0) {
        QSqlQuery& g = exec(db_, QStringLiteral("SELECT id_group FROM \"group\" WHERE id_faculty = ?"), {request_.faculty});
        while (g.next())
            m.facultyGroups.insert(g.value(0).toLongLong());
        g.finish();
    }
}

// The view has one row per group of a lesson, ordered by ID, so the rows of one lesson are
// adjacent. A new PublishedLesson starts whenever the id changes, and later rows only add their
// group. For example, lesson 7 for groups A and B comes back as two rows and becomes one lesson
// with groups [A, B]. condition is appended after the semester filter, and values are bound after
// the year and the autumn flag.
QList<PublishedLesson> SitePublisher::readLessons(const QString& condition, const QVariantList& values) {
    Model& m = *model_;
    QVariantList bound{request_.yearId, request_.autumn};
    bound += values;
    // The board's own reader: the lesson view, one row per stream group.
    QSqlQuery& q = exec(db_,
                        QStringLiteral("SELECT ID, WeekDayID, PairNumber, SubGroup, EveryWeek, GroupID, GroupName, StudyTypeName, "
                                       "SubjectName, EmployeeID, FIO, FullFIO, EmployeeID2, FIO2, AuditoryID, AuditoryName, "
                                       "beg_nedeli, end_nedeli FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ?") +
                            condition + QStringLiteral(" ORDER BY ID, GroupName"),
                        bound);
    QList<PublishedLesson> out;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        // Everything except the group is read from the lesson's first row, because it is the same
        // in every row of that lesson.
        if (out.isEmpty() || out.last().id != id) {
            PublishedLesson l;
            l.id = id;
            l.day = q.value(1).toInt();
            l.pair = q.value(2).toInt();
            l.subGroup = q.value(3).toInt();
            l.everyWeek = q.value(4).toInt();
            l.studyType = q.value(7).toString();
            l.subject = q.value(8).toString();
            l.teacher1 = q.value(9).toLongLong();
            l.teacher2 = q.value(12).toLongLong();
            l.auditory = q.value(14).toLongLong();
            l.auditoryName = q.value(15).toString();
            l.begWeek = q.value(16).toInt();
            l.endWeek = q.value(17).toInt();
            // The first teacher's names from the row overwrite what readNames loaded. The second
            // teacher's short name is used only if no name is known yet, and the row has no full
            // name for that teacher.
            if (l.teacher1 != 0) {
                m.teacherShort.insert(l.teacher1, q.value(10).toString());
                m.teacherFull.insert(l.teacher1, q.value(11).toString());
            }
            if (l.teacher2 != 0 && !m.teacherShort.contains(l.teacher2))
                m.teacherShort.insert(l.teacher2, q.value(13).toString());
            if (l.auditory != 0)
                m.auditoryNames.insert(l.auditory, l.auditoryName);
            out << l;
        }
        const qint64 group = q.value(5).toLongLong();
        out.last().groups << group;
        out.last().groupNames << q.value(6).toString();
        m.groupNames.insert(group, q.value(6).toString());
    }
    q.finish();
    return out;
}

// Lessons with a weekday or pair outside 1..kWeekDays and 1..kPairs, or outside the faculty scope,
// are dropped. Of a kept lesson, only the groups outside the faculty get no byOwner entry, and
// therefore no page; its teachers and auditory always get one.
void SitePublisher::addLessons(const QList<PublishedLesson>& lessons) {
    Model& m = *model_;
    for (const PublishedLesson& l : lessons) {
        if (l.day < 1 || l.day > codes::kWeekDays || l.pair < 1 || l.pair > codes::kPairs || !m.inScope(l, request_.faculty))
            continue;
        m.lessons.insert(l.id, l);
        for (const OwnerKey& o : l.owners()) {
            if (o.kind == OwnerKind::Group && request_.faculty != 0 && !m.facultyGroups.contains(o.id))
                continue;
            m.byOwner[o].insert(l.id);
        }
    }
}

// For teachers the full name is preferred and the short one is the fallback. An owner whose name
// is unknown gets an empty string.
QString SitePublisher::ownerName(const OwnerKey& o) const {
    const Model& m = *model_;
    switch (o.kind) {
    case OwnerKind::Group: return m.groupNames.value(o.id);
    case OwnerKind::Teacher: {
        const QString full = m.teacherFull.value(o.id);
        return full.isEmpty() ? m.teacherShort.value(o.id) : full;
    }
    case OwnerKind::Auditory: return m.auditoryNames.value(o.id);
    }
    return {};
}

PublishCounts SitePublisher::publishAll() {
    Model fresh;
    fresh.ownerPage = model_->ownerPage;
    fresh.indexPage = model_->indexPage;
    *model_ = std::move(fresh);
    readNames();
    addLessons(readLessons(QString(), {}));
    PublishCounts counts;
    for (const auto& [name, content] : std::as_const(assets_))
        writeFile(name, content);
    for (auto it = model_->byOwner.cbegin(); it != model_->byOwner.cend(); ++it) {
        writeOwner(it.key());
        ++counts.pages;
    }
    writeIndex();
    counts.index = true;
    counts.lessons = int(model_->lessons.size());
    return counts;
}

// A change that covers everything falls back to a full publication. A change in another year or
// semester writes nothing and returns zero counts.
PublishCounts SitePublisher::publishChange(const Change& change) {
    if (change.everything)
        return publishAll();
    if (!change.inSemester(request_.yearId, request_.autumn))
        return {};
    Model& m = *model_;
    QList<OwnerKey> touched;
    // Touched groups outside the faculty are dropped because they have no page. Teacher and
    // auditory id 0 means none and is skipped.
    for (qint64 id : change.groups)
        if (request_.faculty == 0 || m.facultyGroups.contains(id))
            touched << OwnerKey{OwnerKind::Group, id};
    for (qint64 id : change.teachers)
        if (id != 0)
            touched << OwnerKey{OwnerKind::Teacher, id};
    for (qint64 id : change.auditories)
        if (id != 0)
            touched << OwnerKey{OwnerKind::Auditory, id};
    if (touched.isEmpty())
        return {};

    // The lessons the touched owners have now, by id (docs/database.md: the lesson view asked by a
    // subquery is joined whole on PostgreSQL).
    QSet<qint64> ids;
    // Runs one statement with an IN list sized to the owners, binding the year, the autumn flag,
    // then each owner id, and adds every lesson id it returns to ids. An empty owner list runs
    // nothing.
    auto collect = [&](const QString& sql, const QList<qint64>& owners) {
        if (owners.isEmpty())
            return;
        QVariantList values{request_.yearId, request_.autumn};
        for (qint64 o : owners)
            values << o;
        QString text = sql;
        text.replace(QStringLiteral("@IDS@"), idList(int(owners.size())));
        QSqlQuery& q = exec(db_, text, values);
        while (q.next())
            ids.insert(q.value(0).toLongLong());
        q.finish();
    };
    QList<qint64> groups, teachers, auditories;
    // Splits the touched owners by kind, so that each kind's query gets only its own ids.
    for (const OwnerKey& o : touched)
        (o.kind == OwnerKind::Group ? groups : o.kind == OwnerKind::Teacher ? teachers : auditories) << o.id;
    collect(QStringLiteral("SELECT ScheduleID FROM SCHScheduleGroups WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND GroupID IN (@IDS@)"),
            groups);
    // A teacher's lessons as first and as second teacher take a statement each, so that each finds
    // them by its own index (one with OR reads the whole table on SQLite).
    collect(QStringLiteral("SELECT ID FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND EmployeeID IN (@IDS@)"),
            teachers);
    collect(QStringLiteral("SELECT ID FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND EmployeeID2 IN (@IDS@)"),
            teachers);
    collect(QStringLiteral("SELECT ID FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND AuditoryID IN (@IDS@)"),
            auditories);

    // Records which owners had lessons before the change. It is compared with the set after the
    // change to decide whether the index must be rewritten.
    QSet<OwnerKey> before;
    for (auto it = m.byOwner.cbegin(); it != m.byOwner.cend(); ++it)
        if (!it.value().isEmpty())
            before.insert(it.key());
    // Take the touched owners' lessons out of the model; those still there come back below.
    for (const OwnerKey& o : touched)
        for (qint64 id : m.byOwner.value(o)) {
            // Taking a lesson out also removes its id from every one of its owners, including
            // untouched ones. A lesson that moved from auditory X to a touched teacher's other
            // room thus leaves X. Lessons that still exist are put back from ids below.
            const PublishedLesson l = m.lessons.take(id);
            for (const OwnerKey& other : l.owners())
                m.byOwner[other].remove(id);
        }
    // The ids are sorted and read in chunks of 500 to keep the number of placeholders per
    // statement bounded: 1200 ids take three statements, of 500, 500 and 200.
    if (!ids.isEmpty()) {
        QList<qint64> list(ids.cbegin(), ids.cend());
        std::sort(list.begin(), list.end());
        QVariantList values;
        for (qint64 id : list)
            values << id;
        for (int i = 0; i < values.size(); i += 500) {
            const QVariantList part = values.mid(i, 500);
            const QList<PublishedLesson> lessons =
                readLessons(QStringLiteral(" AND ID IN (") + idList(int(part.size())) + QStringLiteral(")"), part);
            // A reread lesson may still be in the model under an untouched owner, for example when
            // it moved into a touched auditory. Its old owner entries are cleared before
            // addLessons inserts it with its current owners.
            for (const PublishedLesson& l : lessons)
                if (m.lessons.contains(l.id))
                    for (const OwnerKey& other : l.owners())
                        m.byOwner[other].remove(l.id);
            addLessons(lessons);
        }
    }
    // A second teacher seen first here has only the short name from the lesson row.
    for (qint64 t : teachers)
        if (!m.teacherFull.contains(t)) {
            const QVariant full = scalar(db_, QStringLiteral("SELECT FullFIO FROM SCHTeacherName WHERE id_teacher = ?"), {t});
            if (!full.isNull())
                m.teacherFull.insert(t, full.toString());
        }

    PublishCounts counts;
    // A touched owner's files are rewritten if it has lessons now or had some before. The second
    // case replaces the page of an owner that lost its last lesson with an empty one. An owner
    // with lessons neither before nor after gets no file.
    for (const OwnerKey& o : touched) {
        if (!m.byOwner.value(o).isEmpty() || before.contains(o)) {
            writeOwner(o);
            ++counts.pages;
        }
    }
    QSet<OwnerKey> after;
    for (auto it = m.byOwner.cbegin(); it != m.byOwner.cend(); ++it)
        if (!it.value().isEmpty())
            after.insert(it.key());
    // The index lists only owners that have lessons, so it is rewritten only when that set
    // changes, for example when a new teacher gets a first lesson or an auditory loses its last
    // one.
    if (after != before) {
        writeIndex();
        counts.index = true;
    }
    // Here lessons counts the lessons reread for this change, not all the lessons of the semester.
    counts.lessons = int(ids.size());
    return counts;
}

void SitePublisher::writeOwner(const OwnerKey& owner) {
    const Model& m = *model_;
    QList<PublishedLesson> lessons;
    for (qint64 id : m.byOwner.value(owner))
        lessons << m.lessons.value(id);
    // byOwner holds a QSet, so the order is fixed here by day, pair, subgroup, parity, then id.
    // Each slot's lessons therefore appear in a set order, and so does the event order in the
    // calendar.
    std::sort(lessons.begin(), lessons.end(), [](const PublishedLesson& a, const PublishedLesson& b) {
        return std::tie(a.day, a.pair, a.subGroup, a.everyWeek, a.id) < std::tie(b.day, b.pair, b.subGroup, b.everyWeek, b.id);
    });
    const QString name = ownerName(owner);

    // What a lesson shows besides the subject: the other kinds of owner, each a link to its page.
    auto lessonData = [&](const PublishedLesson& l) {
        mu::data d;
        d.set("subject", u8(l.subject));
        d.set("type", optional(l.studyType));
        d.set("parity", optional(parityText(l.everyWeek)));
        d.set("parityClass", u8(parityClass(l.everyWeek)));
        d.set("subgroup", optional(l.subGroup != codes::kWholeGroup ? QStringLiteral("подгруппа %1").arg(l.subGroup) : QString()));
        QString weeks;
        // The week range is shown only when the lesson sets its own bound, and the missing side
        // takes the semester's bound. For example, begWeek 5 and endWeek 0 in a semester ending at
        // week 18 give "недели 5–18". fromWeek and toWeek are always filled for the script.
        if (l.begWeek > 0 || l.endWeek > 0)
            weeks = QStringLiteral("недели %1–%2")
                        .arg(l.begWeek > 0 ? l.begWeek : semester_.firstWeek)
                        .arg(l.endWeek > 0 ? l.endWeek : semester_.lastWeek());
        d.set("weeks", optional(weeks));
        d.set("fromWeek", u8(QString::number(l.begWeek > 0 ? l.begWeek : semester_.firstWeek)));
        d.set("toWeek", u8(QString::number(l.endWeek > 0 ? l.endWeek : semester_.lastWeek())));
        mu::data links{mu::data::type::list};
        // The page's own owner is not linked. An owner without lessons in the model, such as
        // another faculty's group in a stream, is shown with no href.
        auto link = [&](const OwnerKey& o, const QString& text, const char* cls) {
            if (o == owner)
                return;
            mu::data a;
            // A faculty's site has no page of another faculty's group.
            a.set("href", m.byOwner.value(o).isEmpty() ? mu::data(false) : mu::data(u8(pageName(o))));
            a.set("name", u8(text));
            a.set("class", cls);
            links.push_back(a);
        };
        for (int i = 0; i < l.groups.size(); ++i)
            link(OwnerKey{OwnerKind::Group, l.groups.at(i)}, l.groupNames.value(i), "group");
        for (qint64 t : {l.teacher1, l.teacher2})
            if (t != 0)
                link(OwnerKey{OwnerKind::Teacher, t}, m.teacherShort.value(t), "teacher");
        if (l.auditory != 0)
            link(OwnerKey{OwnerKind::Auditory, l.auditory}, l.auditoryName, "auditory");
        d.set("links", links);
        return d;
    };

    // The grid runs from pair 1 to the highest pair used, and has at least one row, so an owner
    // whose lessons were all removed still renders a grid.
    int lastPair = 0;
    // Day 3 pair 4 gives key 304. addLessons keeps pairs between 1 and kPairs, so keys stay
    // distinct as long as kPairs is below 100.
    QHash<int, mu::data> slotLessons;  // key: day * 100 + pair, the slot's lessons in order
    for (const PublishedLesson& l : lessons) {
        lastPair = qMax(lastPair, l.pair);
        auto it = slotLessons.find(l.day * 100 + l.pair);
        if (it == slotLessons.end())
            it = slotLessons.insert(l.day * 100 + l.pair, mu::data(mu::data::type::list));
        it->push_back(lessonData(l));
    }
    const mu::data noLessons{mu::data::type::list};
    mu::data rows{mu::data::type::list};
    mu::data days{mu::data::type::list};
    for (int pair = 1; pair <= qMax(lastPair, 1); ++pair) {
        mu::data row;
        row.set("pair", u8(codes::pairCaption(pair)));
        const BellTime* bell = calendar_.bell(pair);
        row.set("bell", optional(bell ? bellText(*bell) : QString()));
        mu::data cells{mu::data::type::list};
        // Every row has a cell for each weekday, with an empty lesson list where nothing is held,
        // so the grid columns line up.
        for (int day = 1; day <= codes::kWeekDays; ++day) {
            mu::data cell;
            cell.set("day", u8(QString::number(day)));
            cell.set("pairNumber", u8(QString::number(pair)));
            cell.set("lessons", slotLessons.value(day * 100 + pair, noLessons));
            cells.push_back(cell);
        }
        row.set("cells", cells);
        rows.push_back(row);
    }
    // The day view, unlike the grid, lists only the slots that have lessons, in pair order up to
    // kPairs.
    mu::data heads{mu::data::type::list};
    for (int day = 1; day <= codes::kWeekDays; ++day) {
        mu::data head;
        head.set("day", u8(QString::number(day)));
        head.set("name", u8(codes::weekDayName(day)));
        heads.push_back(head);
        mu::data slotList{mu::data::type::list};
        for (int pair = 1; pair <= codes::kPairs; ++pair) {
            const auto found = slotLessons.constFind(day * 100 + pair);
            if (found == slotLessons.cend())
                continue;
            const mu::data& list = *found;
            mu::data slot;
            slot.set("pair", u8(codes::pairCaption(pair)));
            slot.set("pairNumber", u8(QString::number(pair)));
            const BellTime* bell = calendar_.bell(pair);
            slot.set("bell", optional(bell ? bellText(*bell) : QString()));
            slot.set("lessons", list);
            slotList.push_back(slot);
        }
        mu::data d;
        d.set("day", u8(QString::number(day)));
        d.set("name", u8(codes::weekDayName(day)));
        d.set("slots", slotList);
        days.push_back(d);
    }

    mu::data page;
    page.set("kind", u8(kindTitle(owner.kind)));
    page.set("kindClass", kKindFile[int(owner.kind)]);
    page.set("name", u8(name));
    page.set("year", u8(semester_.yearName));
    page.set("semester", u8(codes::semesterName(semester_.autumn).toLower()));
    page.set("firstDay", u8(semester_.firstDay.toString(Qt::ISODate)));
    page.set("firstWeek", u8(QString::number(semester_.firstWeek)));
    page.set("lastWeek", u8(QString::number(semester_.lastWeek())));
    page.set("calendar", u8(calendarName(owner)));
    page.set("heads", heads);
    page.set("rows", rows);
    page.set("days", days);
    const std::string html = m.ownerPage->render(page);
    writeFile(pageName(owner), QByteArray::fromStdString(html));

    // The calendar: one recurring event per lesson on the weeks of its range and parity.
    icaltimezone* zone = icaltimezone_get_builtin_timezone(calendar_.timeZone.toUtf8().constData());
    // The same zone name is used for X-WR-TIMEZONE, for the VTIMEZONE's TZID, and for the TZID
    // parameter of every start and end, so the three always match.
    const QByteArray zoneId = calendar_.timeZone.toUtf8();
    icalcomponent* cal = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
    icalcomponent_add_property(cal, icalproperty_new_version("2.0"));
    icalcomponent_add_property(cal, icalproperty_new_prodid("-//LITE-ZUR//Timetable//RU"));
    icalcomponent_add_property(cal, icalproperty_new_calscale("GREGORIAN"));
    icalproperty* calName = icalproperty_new_x(icalText(kindTitle(owner.kind) + QLatin1Char(' ') + name).constData());
    icalproperty_set_x_name(calName, "X-WR-CALNAME");
    icalcomponent_add_property(cal, calName);
    icalproperty* calZone = icalproperty_new_x(zoneId.constData());
    icalproperty_set_x_name(calZone, "X-WR-TIMEZONE");
    icalcomponent_add_property(cal, calZone);
    // The built-in zone's component belongs to libical, so a clone goes into the calendar.
    // icalcomponent_free(cal) later frees that clone together with the events.
    icalcomponent* vtz = icalcomponent_new_clone(icaltimezone_get_component(zone));
    // The zone is named as the system names it, which every reader knows.
    if (icalproperty* tzid = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY))
        icalproperty_set_tzid(tzid, zoneId.constData());
    icalcomponent_add_component(cal, vtz);
    // DTSTAMP is pinned to the semester's first day at midnight UTC rather than the publication
    // time, so republishing unchanged lessons gives byte-identical .ics files.
    const icaltimetype stamp = icaltime_from_timet_with_zone(
        time_t(QDateTime(semester_.firstDay, QTime(0, 0), Qt::UTC).toSecsSinceEpoch()), 0, icaltimezone_get_utc_timezone());
    // A lesson with no bell time for its pair, or with no week in range, is left out of the
    // calendar while still appearing on the page.
    for (const PublishedLesson& l : lessons) {
        const BellTime* bell = calendar_.bell(l.pair);
        const QList<int> weeks = weeksOf(l, semester_);
        if (!bell || weeks.isEmpty())
            continue;
        // The event starts on the date of the first week the lesson is held.
        const QDate first = semester_.dateOf(weeks.first(), l.day);
        // Builds a local date and time with no zone of its own. The TZID parameter added to
        // DTSTART and DTEND places it in the calendar's zone.
        auto at = [&](const QTime& t) {
            icaltimetype v = icaltime_null_time();
            v.year = first.year();
            v.month = first.month();
            v.day = first.day();
            v.hour = t.hour();
            v.minute = t.minute();
            v.is_date = 0;
            return v;
        };
        icalcomponent* ev = icalcomponent_new(ICAL_VEVENT_COMPONENT);
        icalcomponent_add_property(ev, icalproperty_new_uid(lessonUid(l.id, calendar_.siteName).toUtf8().constData()));
        icalcomponent_add_property(ev, icalproperty_new_dtstamp(stamp));
        icalproperty* start = icalproperty_new_dtstart(at(bell->starts));
        icalproperty_add_parameter(start, icalparameter_new_tzid(zoneId.constData()));
        icalcomponent_add_property(ev, start);
        icalproperty* end = icalproperty_new_dtend(at(bell->ends));
        icalproperty_add_parameter(end, icalparameter_new_tzid(zoneId.constData()));
        icalcomponent_add_property(ev, end);
        // A lesson held in a single week gets no rule. Otherwise it repeats weekly, every second
        // week for odd or even lessons, for as many times as weeksOf found weeks: odd weeks 3, 5,
        // 7 and 9 give an interval of 2 and a count of 4, starting in week 3.
        if (weeks.size() > 1) {
            icalrecurrencetype rule;
            icalrecurrencetype_clear(&rule);
            rule.freq = ICAL_WEEKLY_RECURRENCE;
            rule.interval = short(l.everyWeek == codes::kOddWeeks || l.everyWeek == codes::kEvenWeeks ? 2 : 1);
            rule.count = int(weeks.size());
            icalcomponent_add_property(ev, icalproperty_new_rrule(rule));
        }
        QString summary = l.subject;
        if (!l.studyType.isEmpty())
            summary += QStringLiteral(" (%1)").arg(l.studyType);
        icalcomponent_add_property(ev, icalproperty_new_summary(icalText(summary).constData()));
        if (!l.auditoryName.isEmpty())
            icalcomponent_add_property(ev, icalproperty_new_location(icalText(l.auditoryName).constData()));
        // The description gathers the groups, teachers, subgroup and parity, joined with "; ".
        // Each part is added only when it has a value, except the groups line, which is always
        // present.
        QStringList about;
        about << QStringLiteral("Группы: ") + l.groupNames.join(QStringLiteral(", "));
        QStringList teachers;
        for (qint64 t : {l.teacher1, l.teacher2})
            if (t != 0)
                teachers << m.teacherShort.value(t);
        if (!teachers.isEmpty())
            about << QStringLiteral("Преподаватель: ") + teachers.join(QStringLiteral(", "));
        if (l.subGroup != codes::kWholeGroup)
            about << QStringLiteral("Подгруппа %1").arg(l.subGroup);
        if (!parityText(l.everyWeek).isEmpty())
            about << parityText(l.everyWeek);
        icalcomponent_add_property(ev, icalproperty_new_description(icalText(about.join(QStringLiteral("; "))).constData()));
        icalcomponent_add_component(cal, ev);
    }
    // libical allocates the returned string for the caller, so it is copied into a QByteArray and
    // freed before the whole calendar tree is freed.
    char* text = icalcomponent_as_ical_string_r(cal);
    const QByteArray ics(text);
    free(text);
    icalcomponent_free(cal);
    writeFile(calendarName(owner), ics);
}

// Lists only owners with lessons, grouped by kind, in the fixed order group, teacher, auditory.
// Each kind keeps its section even when it is empty. Names sort locale-aware, and equal names are
// ordered by id, so the order stays the same from one run to the next.
void SitePublisher::writeIndex() {
    const Model& m = *model_;
    QHash<int, QList<std::pair<QString, OwnerKey>>> byKind;
    for (auto it = m.byOwner.cbegin(); it != m.byOwner.cend(); ++it)
        if (!it.value().isEmpty())
            byKind[int(it.key().kind)].append({ownerName(it.key()), it.key()});
    mu::data kinds{mu::data::type::list};
    for (OwnerKind k : {OwnerKind::Group, OwnerKind::Teacher, OwnerKind::Auditory}) {
        auto owners = byKind.value(int(k));
        std::sort(owners.begin(), owners.end(), [](const auto& a, const auto& b) {
            const int c = QString::localeAwareCompare(a.first, b.first);
            return c != 0 ? c < 0 : a.second.id < b.second.id;
        });
        mu::data list{mu::data::type::list};
        for (const auto& [name, key] : owners) {
            mu::data o;
            o.set("name", u8(name));
            o.set("href", u8(pageName(key)));
            o.set("calendar", u8(calendarName(key)));
            list.push_back(o);
        }
        mu::data kind;
        kind.set("title", u8(kindPlural(k)));
        kind.set("kindClass", kKindFile[int(k)]);
        kind.set("owners", list);
        kinds.push_back(kind);
    }
    mu::data page;
    page.set("year", u8(semester_.yearName));
    page.set("semester", u8(codes::semesterName(semester_.autumn).toLower()));
    page.set("kinds", kinds);
    const std::string html = m.indexPage->render(page);
    writeFile(QStringLiteral("index.html"), QByteArray::fromStdString(html));
}

void SitePublisher::writeFile(const QString& name, const QByteArray& content) {
    // Only the site's own names, in the site's own folder.
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9][a-z0-9.-]*$"));
    if (!plain.match(name).hasMatch())
        throw PublishRefused(QStringLiteral("Недопустимое имя файла сайта: %1").arg(name.left(40)));
    // Written beside its place under a hidden name and renamed over it: a reader opens the old
    // file or the new one. Not synced to the disk one by one (thousands of files would wait for
    // the disk each): after a crash the next publication writes them again.
    const QDir dir(request_.outputFolder);
    const QString target = dir.filePath(name);
    // The temporary file is created in the target's own folder, so the rename stays on one file
    // system. QTemporaryFile replaces XXXXXX with a unique suffix.
    QTemporaryFile file(dir.filePath(QStringLiteral(".") + name + QStringLiteral(".XXXXXX")));
    // A QTemporaryFile is created readable by its owner only, so the permissions are widened to
    // owner read/write plus read for group and others, which lets a web server serve the file. Any
    // failed step throws, and the temporary file is then removed on destruction.
    if (!file.open() || file.write(content) != content.size() || !file.flush() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther))
        throw PublishRefused(QStringLiteral("Не удалось записать %1: %2").arg(target, file.errorString()));
    // std::rename replaces an existing target. If it fails, autoRemove is still on, and the
    // temporary file is deleted when file goes out of scope.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
        throw PublishRefused(QStringLiteral("Не удалось заменить %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(errno))));
    // After a successful rename, the temporary name no longer exists. Turning autoRemove off keeps
    // the destructor from acting on it.
    file.setAutoRemove(false);
}

}  // namespace tt
