// The published timetable as students and teachers get it: the teaching calendar's rules, the
// calendars read back by Python's icalendar, the pages opened in Chromium (hostile names
// included), and the site following a clerk's save within seconds, on both engines.

#include "lesson/LessonWriter.h"
#include "publish/PublishCommand.h"
#include "publish/SitePublisher.h"
#include "publish/SiteWatcher.h"
#include "reference/TeachingCalendar.h"
#include "reference/frmTeachingCalendar.h"
#include "shell/UnitCommon.h"
#include "support/ScriptedInteraction.h"
#include "shell/DataMod.h"
#include "support/HostileTexts.h"
#include "support/LoginSetup.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace tt::test {
namespace {

const QString kSite = QStringLiteral("timetable.example.edu");

// Joins a path onto the source tree root, so the tests find the site templates, the Python readers
// and the README wherever the build directory is.
QString sourcePath(const QString& relative) { return QDir(QStringLiteral(TT_SOURCE_DIR)).filePath(relative); }

// Three semesters of 18 weeks each, plus three bells of 90 minutes each. Worked dates: autumn's
// week 1 Monday is 31.08.2026, so its 18 weeks end on Sunday 03.01.2027. Spring, from Monday
// 08.02.2027, ends on 13.06.2027. The refusal texts below quote these ends.
TeachingCalendar testCalendar() {
    TeachingCalendar c;
    // 1 September 2026 is a Tuesday: the Monday of week 1 is not a teaching day.
    c.semesters = {SemesterStart{1, 1, QDate(2026, 9, 1), 1, 18, QStringLiteral("2026-2027"), 2026},
                   SemesterStart{1, 0, QDate(2027, 2, 8), 1, 18, QStringLiteral("2026-2027"), 2026},
                   SemesterStart{2, 1, QDate(2027, 9, 1), 1, 18, QStringLiteral("2027-2028"), 2027}};
    // Pair 1 ends at 10:00 and pair 2 starts at 10:10. The cases below shift these two edges to
    // test the overlap rule.
    c.bells = {BellTime{1, QTime(8, 30), QTime(10, 0)}, BellTime{2, QTime(10, 10), QTime(11, 40)},
               BellTime{3, QTime(12, 10), QTime(13, 40)}};
    // The lesson UIDs are built from this name, so a change here changes every expected UID.
    c.siteName = kSite;
    return c;
}

// Each case breaks one rule of a good calendar; the refusal names what is wrong.
struct CalendarCase {
    // Passed to SCOPED_TRACE, so a failing expectation names the case.
    const char* what;
    std::function<void(TeachingCalendar&)> change;
    // The refusal text is compared with the whole problem list. Each bad case must therefore yield
    // exactly this one problem and no other.
    QString problem;  // empty: stored
};

// Each case starts from a fresh testCalendar(), so changes never pile up between cases.
TEST(TeachingCalendarRules, RefusesWhatAClerkWouldNotMean) {
    // "pairs touching" moves pair 2's start to 10:00, equal to pair 1's end, and expects no
    // problem. Only a start strictly before the previous end counts as an overlap.
    const QList<CalendarCase> cases{
        {"good", [](TeachingCalendar&) {}, {}},
        {"pairs touching", [](TeachingCalendar& c) { c.bells[1].starts = QTime(10, 0); }, {}},
        {"pair ends before it starts", [](TeachingCalendar& c) { c.bells[0].ends = QTime(8, 0); },
         QStringLiteral("1 пара должна кончаться позже, чем начинается.")},
        {"overlapping pairs", [](TeachingCalendar& c) { c.bells[1].starts = QTime(9, 50); },
         QStringLiteral("2 пара (09:50-11:40) начинается раньше, чем кончается 1 пара (08:30-10:00).")},
        {"spring before autumn", [](TeachingCalendar& c) { c.semesters[1].firstDay = QDate(2026, 8, 1); },
         QStringLiteral("2026-2027, весенний семестр начинается (01.08.2026) не позже, чем 2026-2027, осенний семестр "
                        "(01.09.2026): семестры идут по порядку.")},
        {"spring inside autumn's weeks", [](TeachingCalendar& c) { c.semesters[1].firstDay = QDate(2026, 12, 28); },
         QStringLiteral("2026-2027, весенний семестр начинается (28.12.2026) до конца учебных недель семестра "
                        "«2026-2027, осенний семестр» (03.01.2027).")},
        {"next year before this spring", [](TeachingCalendar& c) { c.semesters[2].firstDay = QDate(2027, 3, 1); },
         QStringLiteral("2027-2028, осенний семестр начинается (01.03.2027) до конца учебных недель семестра "
                        "«2026-2027, весенний семестр» (13.06.2027).")},
        {"no weeks", [](TeachingCalendar& c) { c.semesters[0].weekCount = 0; },
         QStringLiteral("2026-2027, осенний семестр: число учебных недель должно быть от 1 до 30.")},
        {"unknown zone", [](TeachingCalendar& c) { c.timeZone = QStringLiteral("Europe/Atlantis"); },
         QStringLiteral("Часовой пояс «Europe/Atlantis» неизвестен (пример: Europe/Moscow).")},
        {"markup as site name", [](TeachingCalendar& c) { c.siteName = QStringLiteral("<b>x</b>"); },
         QStringLiteral("Имя сайта «<b>x</b>» должно быть доменным именем: латинские буквы, цифры, точки и дефисы.")},
    };
    for (const CalendarCase& c : cases) {
        SCOPED_TRACE(c.what);
        TeachingCalendar calendar = testCalendar();
        c.change(calendar);
        const QStringList problems = calendarProblems(calendar);
        if (c.problem.isEmpty())
            EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        else
            EXPECT_EQ(problems, QStringList{c.problem});
    }
}

// Runs a Python reader from tests/publish and parses the JSON it prints to standard output. A
// timeout, a non-zero exit or bad JSON yields an empty object, and the lookups on it then return
// empty values. The failure is then recorded by the expectations rather than by a crash.
QJsonObject runPython(const QString& script, const QStringList& arguments) {
    QProcess p;
    // Debian's own Python, which has the readers the tests install (python3-icalendar, -selenium).
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    p.start(python, QStringList{sourcePath(QStringLiteral("tests/publish/") + script)} + arguments);
    // The three-minute limit leaves room for the browser script to start Chromium and open all the
    // pages.
    if (!p.waitForFinished(180000) || p.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Turns a JSON array into strings. A missing key gives an empty list, so a comparison reports it
// plainly.
QStringList texts(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray())
        out << v.toString();
    return out;
}

// Finds one event by UID in one calendar file. It returns an empty object when the file or the UID
// is absent, and the callers then compare against empty values.
QJsonObject eventOf(const QJsonObject& calendars, const QString& file, const QString& uid) {
    for (const QJsonValue& e : calendars.value(file).toObject().value(QStringLiteral("events")).toArray())
        if (e.toObject().value(QStringLiteral("uid")).toString() == uid)
            return e.toObject();
    return {};
}

// Parameterised over both database engines. Each test gets a fresh login setup, the test calendar
// and three lessons, and writes its site into its own temporary directory.
class PublishSite : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // PostgreSQL runs need an admin server connection. Without one the case is skipped rather
        // than failed.
        if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
            GTEST_SKIP() << "needs TT_PG_HOST";
        setup_ = std::make_unique<LoginSetup>(GetParam());
        saveTeachingCalendar(db(), testCalendar());
        // A lesson with every field left at its default. The Chromium test finds such a lesson in
        // cell 1/1 of group 1's page.
        LessonSpec monday;
        monday.teacher = 1;
        monday.auditory = 1;
        mondayId_ = insertLesson(db(), monday);
        // Odd parity from week 3 to week 12, shared by groups 1 and 2. Worked dates: the odd weeks
        // 3, 5, 7, 9 and 11 give Wednesdays from 16.09.2026 to 11.11.2026.
        LessonSpec odd;
        odd.day = 3;
        odd.pair = 2;
        odd.parity = 1;
        odd.groups = {1, 2};
        odd.teacher = 2;
        odd.auditory = 2;
        odd.begWeek = 3;
        odd.endWeek = 12;
        oddId_ = insertLesson(db(), odd);
        // Group 3's only lesson, with no id kept. It gives the watcher test a page that a save to
        // group 1 must leave alone.
        LessonSpec sub;
        sub.day = 5;
        sub.pair = 3;
        sub.subGroup = 2;
        sub.groups = {3};
        sub.teacher = 1;
        insertLesson(db(), sub);
    }
    const QSqlDatabase& db() const { return setup_->adminDb(); }
    PublishRequest request() const {
        PublishRequest r;
        r.yearId = 1;
        r.autumn = 1;
        r.outputFolder = site_.path();
        r.templatesFolder = sourcePath(QStringLiteral("templates/site"));
        return r;
    }
    // Publishes the autumn semester of year 1 from the admin connection into site_, rewriting the
    // whole site.
    void publish() { SitePublisher(db(), request()).publishAll(); }
    // Returns an empty string when the file does not exist yet. Polling conditions therefore keep
    // waiting instead of failing on the first miss.
    QString read(const QString& name) const {
        QFile f(QDir(site_.path()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    std::unique_ptr<LoginSetup> setup_;
    QTemporaryDir site_;
    // Kept so the tests can rebuild the lesson UIDs and edit these rows directly.
    int mondayId_ = 0;
    int oddId_ = 0;
};

TEST_P(PublishSite, CalendarsReadBackWithTheirDatesTimesZoneAndStableUids) {
    publish();
    QJsonObject cals = runPython(QStringLiteral("read_calendars.py"), {site_.path()});
    // Group 1 has two lessons, the default one and the odd one. The sub-group lesson belongs to
    // group 3, hence two events.
    const QJsonObject group = cals.value(QStringLiteral("group-1.ics")).toObject();
    EXPECT_EQ(group.value(QStringLiteral("version")).toString(), QStringLiteral("2.0"));
    EXPECT_EQ(group.value(QStringLiteral("name")).toString(), QStringLiteral("Группа ИВТ-11"));
    EXPECT_EQ(texts(group.value(QStringLiteral("zones"))), QStringList{QStringLiteral("Europe/Moscow")});
    EXPECT_EQ(group.value(QStringLiteral("events")).toArray().size(), 2);

    // Odd weeks 3 to 12 on Wednesdays, second pair: weeks 3, 5, 7, 9 and 11.
    const QString oddUid = lessonUid(oddId_, kSite);
    const QJsonObject odd = eventOf(cals, QStringLiteral("group-1.ics"), oddUid);
    EXPECT_EQ(texts(odd.value(QStringLiteral("dates"))),
              (QStringList{QStringLiteral("2026-09-16T10:10"), QStringLiteral("2026-09-30T10:10"), QStringLiteral("2026-10-14T10:10"),
                           QStringLiteral("2026-10-28T10:10"), QStringLiteral("2026-11-11T10:10")}));
    EXPECT_EQ(odd.value(QStringLiteral("minutes")).toInt(), 90);
    EXPECT_EQ(odd.value(QStringLiteral("tzid")).toString(), QStringLiteral("Europe/Moscow"));
    // Europe/Moscow has no daylight saving, so every date reads back with an offset of three
    // hours.
    EXPECT_EQ(odd.value(QStringLiteral("utcoffset")).toDouble(), 3.0);
    EXPECT_EQ(odd.value(QStringLiteral("summary")).toString(), QStringLiteral("Математический анализ (лек)"));
    EXPECT_EQ(odd.value(QStringLiteral("location")).toString(), QStringLiteral("102"));
    // The same event in the other group's, the teacher's and the auditory's calendars.
    for (const QString& file : {QStringLiteral("group-2.ics"), QStringLiteral("teacher-2.ics"), QStringLiteral("auditory-2.ics")})
        EXPECT_EQ(eventOf(cals, file, oddUid).value(QStringLiteral("dates")), odd.value(QStringLiteral("dates"))) << file.toStdString();

    // Every week from the first day (a Tuesday): the Monday before it is not a date of the lesson.
    const QStringList monday = texts(eventOf(cals, QStringLiteral("group-1.ics"), lessonUid(mondayId_, kSite)).value(QStringLiteral("dates")));
    // Worked count: week 1's Monday, 31.08.2026, is before the first day, so weeks 2 to 18 give 17
    // Mondays. The last is 31.08 plus 17 weeks, which is 28.12.2026.
    ASSERT_EQ(monday.size(), 17);
    EXPECT_EQ(monday.first(), QStringLiteral("2026-09-07T08:30"));
    EXPECT_EQ(monday.last(), QStringLiteral("2026-12-28T08:30"));

    // Moved to Thursday's first pair and published again: the same event, on its new dates.
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET WeekDayID = 4, PairNumber = 1 WHERE ID = ?"), {oddId_});
    publish();
    cals = runPython(QStringLiteral("read_calendars.py"), {site_.path()});
    const QJsonObject moved = eventOf(cals, QStringLiteral("group-1.ics"), oddUid);
    // Worked date: week 3's Thursday at the first pair's 08:30 is 17.09.2026.
    EXPECT_EQ(texts(moved.value(QStringLiteral("dates"))).value(0), QStringLiteral("2026-09-17T08:30"));
    // Still two events, so the old Wednesday dates did not survive as a separate event.
    EXPECT_EQ(cals.value(QStringLiteral("group-1.ics")).toObject().value(QStringLiteral("events")).toArray().size(), 2);
}

TEST_P(PublishSite, WatcherRewritesOnlyWhatAClerksSaveTouchedWithinSeconds) {
    // The watcher uses the owner's connection while the clerk writes through a separate one. The
    // watcher must therefore see changes made by another session.
    TDM ownerDm;
    ownerDm.setConnectionTarget(setup_->adminTarget());
    ownerDm.open();
    // No publish() call comes before this. The pages checked next must already exist once the
    // watcher is constructed.
    SiteWatcher watcher(ownerDm, request());
    const QString page = QDir(site_.path()).filePath(QStringLiteral("group-1.html"));
    const QString untouched = QDir(site_.path()).filePath(QStringLiteral("group-3.html"));
    struct stat before {};
    // The inode and modification time of group 3's page are recorded. A rewrite, or a replacement
    // through a new file, would change one of them.
    ASSERT_EQ(stat(untouched.toLocal8Bit().constData(), &before), 0);
    ASSERT_FALSE(read(QStringLiteral("group-1.html")).contains(QStringLiteral("Программирование")));

    // A clerk saves a lesson of ИВТ-11 through the program's writer.
    const int clerk = setup_->addUser(QStringLiteral("clerk"), QStringLiteral("Secret1"), false);
    TDM clerkDm;
    clerkDm.setConnectionTarget(setup_->clerkTarget(QStringLiteral("clerk"), QStringLiteral("Secret1")));
    clerkDm.open();
    LessonData lesson;
    lesson.slot = conflicts::Slot{1, 1, 2, 3};
    lesson.studyType = 1;
    lesson.subject = 2;
    lesson.kafedra = 1;
    lesson.teacher = 2;
    lesson.user = clerk;
    lesson.groups = {1};
    // The save goes through the clerk's own account. The watcher must notice it without any call
    // from the test.
    const WriteOutcome saved = LessonWriter(clerkDm).insert(lesson, 1, QString());
    ASSERT_EQ(saved.kind, WriteOutcome::Saved);
    EXPECT_TRUE(waitFor([&] {
        return read(QStringLiteral("group-1.html")).contains(QStringLiteral("Программирование")) &&
               read(QStringLiteral("group-1.ics")).contains(lessonUid(saved.lessonId, kSite));
    }, 5000)) << "the saved lesson is not in the group's page and calendar within 5 s";
    // The lesson's teacher is 2, so the teacher's calendar must also carry the new UID. It is
    // checked once the group's files have caught up.
    EXPECT_TRUE(read(QStringLiteral("teacher-2.ics")).contains(lessonUid(saved.lessonId, kSite)));
    struct stat after {};
    ASSERT_EQ(stat(untouched.toLocal8Bit().constData(), &after), 0);
    // All three fields must match, including nanoseconds. Group 3's page must be neither replaced
    // nor touched.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    // A move to another day, pair and auditory: the old auditory's calendar loses the event, the new
    // one's has it under the same UID.
    LessonData moved;
    moved.slot = conflicts::Slot{1, 1, 4, 3};
    moved.parity = 1;
    moved.studyType = 1;
    moved.subject = 1;
    moved.kafedra = 1;
    moved.teacher = 2;
    moved.auditory = 1;
    moved.begWeekKey = 3;
    moved.endWeekKey = 12;
    moved.user = clerk;
    moved.groups = {1, 2};
    // The last argument is the slot the lesson is moving from. Its numbers 3 and 2 are the day and
    // pair the odd lesson was inserted with in SetUp.
    ASSERT_EQ(LessonWriter(clerkDm).update(oddId_, moved, 0, QString(), conflicts::Slot{1, 1, 3, 2}).kind, WriteOutcome::Saved);
    const QString uid = lessonUid(oddId_, kSite);
    EXPECT_TRUE(waitFor([&] {
        // Both halves must hold together. A site that only adds the event to auditory 1 and leaves
        // the stale copy in auditory 2 keeps the poll failing.
        return read(QStringLiteral("auditory-1.ics")).contains(uid) && !read(QStringLiteral("auditory-2.ics")).contains(uid);
    }, 5000)) << "the moved lesson did not follow its auditory within 5 s";
}

// The window "Календарь учебного года" as a clerk uses it (on PostgreSQL in the clerk's own server
// account): texts typed into its grids are stored, a bell time that does not read or pairs that
// overlap are refused with the reason and nothing is written.
TEST_P(PublishSite, TheCalendarWindowStoresWhatTheClerkTypesAndRefusesWhatIsWrong) {
    setup_->addUser(QStringLiteral("clerk"), QStringLiteral("Secret1"), false);
    TDM dm;
    dm.setConnectionTarget(setup_->clerkTarget(QStringLiteral("clerk"), QStringLiteral("Secret1")));
    dm.open();
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, setup_->programPath());
    TformTeachingCalendar window(ctx);
    window.FormShow();
    // The calendar has three semesters but the window shows four rows. The fourth row, spring of
    // the second year, starts empty and is filled in below.
    ASSERT_EQ(window.semesterRows.size(), 4);  // two years, autumn and spring
    EXPECT_EQ(window.semesterRows.at(0).firstDay, QStringLiteral("01.09.2026"));
    EXPECT_EQ(window.bellRows.value(1), QStringLiteral("10:10-11:40"));
    // Row 3 is spring of year 2, stored as semester(2, 0). The bell row index is zero-based, so
    // bellRows[3] becomes pair 4.
    window.semesterRows[3].firstDay = QStringLiteral("07.02.2028");
    window.semesterRows[3].weekCount = QStringLiteral("17");
    // Typed with dots. The stored bell reads back with colons, so both separators are accepted.
    window.bellRows[3] = QStringLiteral("13.50-15.20");
    window.timeZone = QStringLiteral("Asia/Yekaterinburg");
    ASSERT_TRUE(window.btnSaveClick()) << window.LabelProblems.toStdString();
    const TeachingCalendar stored = loadTeachingCalendar(db());
    ASSERT_TRUE(stored.semester(2, 0));
    EXPECT_EQ(stored.semester(2, 0)->firstDay, QDate(2028, 2, 7));
    EXPECT_EQ(stored.semester(2, 0)->weekCount, 17);
    ASSERT_TRUE(stored.bell(4));
    EXPECT_EQ(bellText(*stored.bell(4)), QStringLiteral("13:50-15:20"));
    EXPECT_EQ(stored.timeZone, QStringLiteral("Asia/Yekaterinburg"));

    // Reloads the grids from what was just stored. The refused edits below then start from the
    // saved state.
    window.FormShow();
    // Two faults in one save. Both are reported, one per line, in the order the expected text
    // gives.
    window.bellRows[4] = QStringLiteral("после обеда");
    window.bellRows[2] = QStringLiteral("11:30-13:00");
    EXPECT_FALSE(window.btnSaveClick());
    EXPECT_EQ(window.LabelProblems, QStringLiteral("5 пара: «после обеда» не время (пример: 08:30-10:05).\n"
                                                   "3 пара (11:30-13:00) начинается раньше, чем кончается 2 пара (10:10-11:40)."));
    EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("Календарь не сохранён:")));
    // Pair 3 still has its old times, so the refusal left the stored calendar untouched.
    EXPECT_EQ(bellText(*loadTeachingCalendar(db()).bell(3)), QStringLiteral("12:10-13:40"));
}

// The name generator labels each instantiation with its engine in the test names.
INSTANTIATE_TEST_SUITE_P(Engines, PublishSite, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const auto& info) { return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL"; });

// Chromium, as a student opens the site: the search, the board's lessons in their cells, a phone's
// one column of days, and hostile names shown as text on the pages and in the calendars.
TEST(PublishedPages, ReadInChromiumWithHostileNamesAsText) {
    // Only SQLite, since the browser check concerns the files written, not the engine that fed
    // them.
    LoginSetup setup(Engine::SQLite);
    const QSqlDatabase& db = setup.adminDb();
    saveTeachingCalendar(db, testCalendar());
    LessonSpec monday;
    monday.teacher = 1;
    monday.auditory = 1;
    insertLesson(db, monday);
    LessonSpec odd;
    odd.day = 3;
    odd.pair = 2;
    odd.parity = 1;
    odd.groups = {1, 2};
    odd.teacher = 2;
    odd.auditory = 2;
    insertLesson(db, odd);
    // Every hostile name is a group of its own with one lesson; the teacher and the auditory of the
    // lessons have hostile names too.
    const QStringList names = hostileNames(56);
    // Name 13 goes to teacher 2 and name 14 to auditory 2. Every loop lesson uses both, so each
    // page and calendar also carries these two names.
    exec(db, QStringLiteral("UPDATE teacher SET p26 = ? WHERE id_teacher = 2"), {names.value(13)});
    exec(db, QStringLiteral("UPDATE Auditoriums SET number = ? WHERE id_auditorium = 2"), {names.value(14)});
    QStringList pages;
    for (int i = 0; i < names.size(); ++i) {
        const int id = 100 + i;
        exec(db, QStringLiteral("INSERT INTO \"group\" (id_group, p20, p21, id_faculty, id_f_educ, id_com_gspe) VALUES (?, ?, 2026, 1, 1, 1)"),
             {id, names.at(i)});
        LessonSpec l;
        // Spreads the 56 lessons over days 1 to 6 and pairs 1 to 3, with sub-groups 1 to 4. For
        // example, i = 55 gives day 2, pair 3 and sub-group 4.
        l.day = 1 + i % 6;
        l.pair = 1 + (i / 6) % 3;
        l.groups = {id};
        l.teacher = 2;
        l.auditory = 2;
        l.subGroup = 1 + i / 18;
        insertLesson(db, l);
        pages << QStringLiteral("group-%1.html").arg(id);
    }
    QTemporaryDir site;
    PublishRequest r;
    r.yearId = 1;
    r.autumn = 1;
    r.outputFolder = site.path();
    r.templatesFolder = sourcePath(QStringLiteral("templates/site"));
    SitePublisher(db, r).publishAll();

    // The browser script receives the site, a search text, the board page to inspect and every
    // hostile group's page.
    const QJsonObject seen = runPython(QStringLiteral("browse_site.py"),
                                       QStringList{site.path(), QStringLiteral("ИВТ-11"), QStringLiteral("group-1.html")} + pages);
    EXPECT_EQ(texts(seen.value(QStringLiteral("found"))), QStringList{QStringLiteral("ИВТ-11")});
    const QJsonObject pagesSeen = seen.value(QStringLiteral("pages")).toObject();
    const QJsonObject wide = pagesSeen.value(QStringLiteral("group-1.html")).toObject().value(QStringLiteral("wide")).toObject();
    EXPECT_TRUE(wide.value(QStringLiteral("gridShown")).toBool());
    const QJsonObject cells = wide.value(QStringLiteral("cells")).toObject();
    // Keys are day/pair. Group 1 has the default lesson on day 1, pair 1 and the odd lesson on day
    // 3, pair 2.
    EXPECT_EQ(cells.keys(), (QStringList{QStringLiteral("1/1"), QStringLiteral("3/2")}));
    EXPECT_EQ(texts(cells.value(QStringLiteral("3/2"))), QStringList{QStringLiteral("Математический анализ")});
    // The narrow view is the phone layout: the grid is hidden and the six days are shown.
    const QJsonObject narrow = pagesSeen.value(QStringLiteral("group-1.html")).toObject().value(QStringLiteral("narrow")).toObject();
    EXPECT_FALSE(narrow.value(QStringLiteral("gridShown")).toBool());
    const QJsonArray days = narrow.value(QStringLiteral("days")).toArray();
    ASSERT_EQ(days.size(), 6);
    // Compares each day with the one before it. All six must share one x and go strictly down the
    // page.
    for (int i = 1; i < days.size(); ++i) {
        const QJsonObject a = days.at(i - 1).toObject(), b = days.at(i).toObject();
        EXPECT_TRUE(b.value(QStringLiteral("visible")).toBool());
        EXPECT_EQ(b.value(QStringLiteral("x")).toDouble(), a.value(QStringLiteral("x")).toDouble()) << "one column of days";
        EXPECT_GT(b.value(QStringLiteral("y")).toDouble(), a.value(QStringLiteral("y")).toDouble());
    }

    // The page text reports line breaks as newlines, so the expected name has CR LF and CR turned
    // into LF before comparing.
    auto asText = [](QString s) { return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n')); };
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).left(40).toStdString());
        const QJsonObject page = pagesSeen.value(pages.at(i)).toObject().value(QStringLiteral("wide")).toObject();
        EXPECT_EQ(page.value(QStringLiteral("name")).toString(), asText(names.at(i)));
        // One script per page and no event handlers or injected nodes. A name's markup must
        // therefore have stayed text.
        EXPECT_EQ(page.value(QStringLiteral("scripts")).toInt(), 1);
        EXPECT_EQ(page.value(QStringLiteral("handlers")).toInt(), 0);
        EXPECT_EQ(page.value(QStringLiteral("injected")).toInt(), 0);
    }

    const QJsonObject cals = runPython(QStringLiteral("read_calendars.py"), {site.path()});
    // A calendar name is one line of text. Every control character, newlines included, is expected
    // to read back as a space.
    auto oneLine = [](QString s) {
        for (QChar& c : s)
            if (c.unicode() < 0x20)
                c = QLatin1Char(' ');
        return s;
    };
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).left(40).toStdString());
        const QJsonObject cal = cals.value(QStringLiteral("group-%1.ics").arg(100 + i)).toObject();
        EXPECT_EQ(cal.value(QStringLiteral("name")).toString(), QStringLiteral("Группа ") + oneLine(names.at(i)));
        const QJsonArray events = cal.value(QStringLiteral("events")).toArray();
        ASSERT_EQ(events.size(), 1);
        // Each hostile group's lesson is in auditory 2, so its location is name 14.
        EXPECT_EQ(events.at(0).toObject().value(QStringLiteral("location")).toString(), oneLine(names.value(14)));
    }
}

// The README's publishing commands, as written, on a SQLite database: the calendar, the site,
// and --watch following a save of another program.
TEST(PublishReadme, CommandsRunAsWritten) {
    // A fresh SQLite database. A lesson for group 3 gives the watch step a page that must not
    // change.
    LoginSetup setup(Engine::SQLite);
    LessonSpec monday;
    monday.teacher = 1;
    insertLesson(setup.adminDb(), monday);
    LessonSpec other;
    other.groups = {3};
    insertLesson(setup.adminDb(), other);
    QTemporaryDir site;
    QFile readme(sourcePath(QStringLiteral("README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QList<QStringList> commands;
    bool inSection = false, inBlock = false;
    // A heading outside a code block opens or closes the publishing section. Headings inside a
    // block are skipped, so a shell comment line cannot end the section.
    for (const QString& line : QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1Char('#')) && !inBlock) {
            inSection = line == QLatin1String("## Publishing the timetable");
            continue;
        }
        if (inSection && line.startsWith(QLatin1String("```"))) {
            // Only a block opened with ```sh is read, and any fence line closes an open block.
            inBlock = !inBlock && line == QLatin1String("```sh");
            continue;
        }
        if (inSection && inBlock && line.startsWith(QLatin1String("timetable-admin "))) {
            // A trailing shell comment is cut off. The README's database and site paths are
            // replaced with this test's own. The program name is then dropped, leaving only its
            // arguments. Arguments are split on spaces, so a quoted argument containing spaces
            // would break apart.
            QString l = line.section(QLatin1Char('#'), 0, 0).trimmed();
            l.replace(QStringLiteral("build-release/bin/Data/timetable.db"), setup.adminTarget().sqlitePath);
            l.replace(QStringLiteral("/var/www/html/timetable"), site.path());
            commands << l.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1);
        }
    }
    ASSERT_GE(commands.size(), 4);
    const QString admin = QStringLiteral(TT_ADMIN_PROGRAM);
    for (const QStringList& args : commands) {
        // The watch command never exits by itself. It is started on its own at the end.
        if (args.contains(QStringLiteral("--watch")))
            continue;
        QProcess p;
        p.start(admin, args);
        ASSERT_TRUE(p.waitForFinished(120000));
        EXPECT_EQ(p.exitCode(), 0) << args.join(QLatin1Char(' ')).toStdString() << "\n"
                                   << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
    }
    // The site commands must have produced an index page in the substituted folder.
    ASSERT_TRUE(QFileInfo::exists(QDir(site.path()).filePath(QStringLiteral("index.html"))));
    // Refusals say what is wrong, and the exit code tells a refusal (1) from a wrong line (2).
    struct Refusal {
        QStringList args;
        int code;
        QString says;
    };
    const QString db = setup.adminTarget().sqlitePath;
    // Three refusals. The first has overlapping bells (exit 1). The second lacks the site folder
    // (exit 2). The third names a year and semester with no calendar (exit 1).
    for (const Refusal& r : {Refusal{{QStringLiteral("calendar"), QStringLiteral("--sqlite"), db, QStringLiteral("--bells"),
                                      QStringLiteral("09:00-10:30,10:00-11:00")},
                                     1, QStringLiteral("2 пара (10:00-11:00) начинается раньше, чем кончается 1 пара (09:00-10:30).")},
                             Refusal{{QStringLiteral("publish"), QStringLiteral("--sqlite"), db}, 2, QStringLiteral("Укажите папку сайта: --out DIR.")},
                             Refusal{{QStringLiteral("publish"), QStringLiteral("--sqlite"), db, QStringLiteral("--out"), site.path(),
                                      QStringLiteral("--year"), QStringLiteral("2027-2028"), QStringLiteral("--semester"), QStringLiteral("spring")},
                                     1, QStringLiteral("У этого учебного года и семестра нет календаря")}}) {
        QProcess p;
        p.start(admin, r.args);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), r.code) << r.args.join(QLatin1Char(' ')).toStdString();
        // The text is looked for in standard output and standard error together, so either stream
        // may carry it.
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_TRUE(said.contains(r.says)) << said.toStdString();
    }

    QStringList watch;
    // If several README lines use --watch, the last one is run.
    for (const QStringList& args : commands)
        if (args.contains(QStringLiteral("--watch")))
            watch = args;
    ASSERT_FALSE(watch.isEmpty());
    QProcess watcher;
    watcher.start(admin, watch);
    ASSERT_TRUE(watcher.waitForStarted(10000));
    // Waits for the first line, or for the process to end. A watcher that dies early then fails on
    // the line check instead of hanging.
    ASSERT_TRUE(waitFor([&] { return watcher.canReadLine() || watcher.state() == QProcess::NotRunning; }, 60000));
    const QByteArray started = watcher.readLine();
    ASSERT_TRUE(QString::fromUtf8(started).contains(QStringLiteral("слежу"))) << started.toStdString();
    const QString untouched = QDir(site.path()).filePath(QStringLiteral("group-3.html"));
    // Taken after the watcher has started, so only a later rewrite of group 3's page would change
    // it.
    const QDateTime before = QFileInfo(untouched).lastModified();
    // Another program saves a lesson of ИВТ-11 (the change log has it from the history row).
    TDM writer;
    writer.setConnectionTarget(setup.adminTarget());
    writer.open();
    LessonData lesson;
    lesson.slot = conflicts::Slot{1, 1, 2, 2};
    lesson.studyType = 1;
    lesson.subject = 2;
    lesson.kafedra = 1;
    lesson.teacher = 2;
    lesson.user = 1;
    lesson.groups = {1};
    const WriteOutcome saved = LessonWriter(writer).insert(lesson, 1, QString());
    ASSERT_EQ(saved.kind, WriteOutcome::Saved);
    const int id = saved.lessonId;
    EXPECT_TRUE(waitFor([&] {
        QFile f(QDir(site.path()).filePath(QStringLiteral("group-1.ics")));
        // The calendar is read as bytes, and the UID prefix is matched in UTF-8.
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(QStringLiteral("lesson-%1@").arg(id).toUtf8());
    }, 5000));
    EXPECT_EQ(QFileInfo(untouched).lastModified(), before);
    // Stopped explicitly, since otherwise the process would outlive the test and its temporary
    // site.
    watcher.terminate();
    watcher.waitForFinished(10000);
}

}  // namespace
}  // namespace tt::test
