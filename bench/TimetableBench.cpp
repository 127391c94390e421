// Benchmarks of the editor's own code on generated databases of growing size, on both engines.
// Every figure is a ratio measured in the same run: an operation against the bare query or
// transaction it cannot avoid, and the largest database against the smallest. See the README.

#include "BenchDatabases.h"
#include "base/md5.h"
#include "board/frmSchedule.h"
#include "lesson/LessonRollover.h"
#include "lesson/LessonSlotFinder.h"
#include "lesson/LessonWriter.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "pickers/frmSelectAuditory.h"
#include "publish/SitePublisher.h"
#include "reference/frmDayOffAuditories.h"
#include "reference/frmDayOffEmployees.h"
#include "reference/frmDayOffGroups.h"
#include "reference/frmStudyPlan.h"
#include "server/ConnectionFile.h"
#include "server/PasswordStore.h"
#include "server/Provisioning.h"
#include "shell/ChangeFeed.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "shell/frmLogin.h"
#include "shell/frmMDIMain.h"
#include "windows/WindowCatalogue.h"
#include "views/ScheduleExports.h"
#include "views/frmSCHEDULEView.h"

#include <QCoreApplication>
#include <QThread>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QProcessEnvironment>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <iomanip>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace tt::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Answers every question with its first button and keeps the last message, for error reports.
class SilentUser : public UserInteraction {
public:
    // A Yes/No question gets Yes and anything else gets Ok, so any confirmation asked during a
    // save or an export goes ahead. The text is kept so that a refused operation can be reported
    // with its reason.
    MsgResult ask(const Message& m) override {
        last = m.text;
        return m.buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::Ok;
    }
    // Every modal dialog is closed as cancelled at once, so nothing in a timed span ever waits for
    // input.
    int showModal(ModalDialog& d) override {
        d.closeWith(mrCancel);
        return mrCancel;
    }
    // Pauses the program asks for are skipped, so they never enter a measured time.
    void sleep(int) override {}
    QString last;
};

// The generated databases hold groups with about this many lessons in a semester, and a building
// of this many auditories, at every size, so that the sizes compare the same work.
constexpr int kLessonsOfTheBoardGroup = 30;
// Session picks the building whose auditory count is nearest to this number. free_auditories then
// works through about as many rooms at every database size.
constexpr int kAuditoriesOfTheBuilding = 16;

// One logged-in program on one generated database, with the board on a group of
// kLessonsOfTheBoardGroup lessons in a semester.
// On PostgreSQL the operations run as a clerk does: in the server account of a clerk's login,
// which the database's own rules hold to what they hold clerks to. The owner's connection clears
// away what the saves wrote and runs the bare statements the figures compare with.
const QString kClerkLogin = QStringLiteral("bench-clerk");
// ensureBenchClerk creates the account with this login and password, and ClerkAtLogin types the
// same pair at the login dialog. The two uses must stay equal.
const QString kClerkPassword = QStringLiteral("Bench-clerk-1");

// The clerk the benchmark logs in as, with the database's own password strength; every faculty.
void ensureBenchClerk(const QSqlDatabase& owner) {
    // The clerk is added only when no ZUR_User row has the login. Repeated sessions and clerk
    // program folders therefore reuse one account.
    if (scalar(owner, QStringLiteral("SELECT 1 FROM ZUR_User WHERE login = ?"), {kClerkLogin}).isNull()) {
        provision::NewUser user;
        user.login = kClerkLogin;
        user.password = kClerkPassword;
        user.mustChange = false;
        provision::addUser(owner, user);
    }
}

// Builds the connection target of the clerk's server account. The stage login and password are
// read through the owner's connection from zur_user_secret and unscrambled. They replace only the
// user and password of the owner's target; host, port and database stay the same.
DbTarget clerkTarget(const QSqlDatabase& owner, const DbTarget& ownerTarget) {
    const QString login = kClerkLogin;
    ensureBenchClerk(owner);
    QSqlQuery& q = exec(owner, QStringLiteral("SELECT s.db_stage_login, s.db_stage_password FROM zur_user_secret s JOIN "
                                              "ZUR_User u ON u.id_ZUR_user = s.id_zur_user WHERE u.login = ?"),
                        {login});
    q.next();
    DbTarget target = ownerTarget;
    target.user = UnscrambleText(q.value(0).toString());
    target.password = UnscrambleText(q.value(1).toString());
    // finish releases the result set before the connection is used for anything else.
    q.finish();
    return target;
}

// Holds everything for one engine and size. sessionFor builds it once, and every benchmark of that
// pair reuses it. owner is the database owner's connection. dm is the program's connection: the
// clerk's account on PostgreSQL, the same file on SQLite. The constructor picks the board's year,
// semester and group, a first lesson cell, free groups, two buildings, and a teacher and an
// auditory. Each is picked with a query, and the board is filled once at the end.
struct Session {
    TDM owner;
    TDM dm;
    SilentUser ui;
    // ctx and board are held by pointer because they are built in the constructor after dm is
    // open. As later members they are destroyed before ui, dm and owner.
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<TformSchedule> board;
    // autumn is 1 for the autumn semester and maps to semester index 0 on the board; the others
    // default until the constructor reads them.
    int year = 0, autumn = 1, group = 0, building = 0, largestBuilding = 0, lessonDay = 1, lessonPair = 1;
    QList<qint64> freeGroups;  // groups free and working in pairs 9 to 11, which the generator leaves empty
    int teacher = 0, auditory = 0;

    explicit Session(const BenchDatabase& database) {
        owner.setConnectionTarget(database.target);
        owner.open();
        // On SQLite the program uses the same file target as the owner, since SQLite has no
        // accounts.
        dm.setConnectionTarget(database.target.engine == Engine::PostgreSQL
                                   ? clerkTarget(owner.connection(), database.target)
                                   : database.target);
        dm.open();
        ctx = std::make_unique<AppContext>(dm, ui, QStringLiteral("/nonexistent/timetable"));
        ctx->CurrentUserId = 1;
        // Picks the year, semester and group whose lesson count is nearest to
        // kLessonsOfTheBoardGroup, with the lower group id on ties. For example, groups with 28
        // and 33 lessons are 2 and 3 away, so the 28-lesson group wins.
        QSqlQuery& q = dm.run(QStringLiteral("SELECT s.AcadYearID, s.IsSemestrAutumn, sg.GroupID, COUNT(*) FROM SCHSchedule s "
                                            "JOIN SCHScheduleGroups sg ON sg.ScheduleID = s.ID GROUP BY s.AcadYearID, "
                                            "s.IsSemestrAutumn, sg.GroupID ORDER BY ABS(COUNT(*) - ?), sg.GroupID LIMIT 1"),
                              {kLessonsOfTheBoardGroup});
        q.next();
        year = q.value(0).toInt();
        autumn = q.value(1).toInt();
        group = q.value(2).toInt();
        q.finish();
        // The board is registered in the context under its window number, so code that finds
        // windows through ctx->Windows reaches this instance.
        board = std::make_unique<TformSchedule>(*ctx);
        ctx->Windows[TformSchedule::kNumber] = board.get();
        // Each combo box is set to a one-item list at index 0, with its id list holding the chosen
        // year, group or faculty, as after a clerk's picks. Semester index 0 is autumn and 1 is
        // spring.
        board->strAcadYearIDs = {QString::number(year)};
        board->cbAcademicYear = {{QStringLiteral("year")}, 0};
        board->cbSemestr.index = autumn == 1 ? 0 : 1;
        board->IsSemestrAutumn = autumn;
        board->strGroupIDs = {QString::number(group)};
        board->cbGroup = {{QStringLiteral("group")}, 0};
        // These context values stay on the shared Session. The day-off benchmarks later overwrite
        // UserFacultyIDs for every benchmark that runs after them.
        ctx->UserFacultyIDs = {QStringLiteral("1")};
        board->cbDepartment = {{QStringLiteral("faculty")}, 0};
        // Finds the board group's earliest lesson, by day and then pair. free_auditories,
        // slot_search_30_groups, open_editor_edit_mode and publish_after_save work on this cell.
        QSqlQuery& first = dm.run(QStringLiteral("SELECT WeekDayID, PairNumber FROM SCHScheduleList WHERE AcadYearID = ? AND "
                                                 "IsSemestrAutumn = ? AND GroupID = ? ORDER BY WeekDayID, PairNumber LIMIT 1"),
                                  {year, autumn, group});
        first.next();
        lessonDay = first.value(0).toInt();
        lessonPair = first.value(1).toInt();
        first.finish();
        // Collects up to 30 groups of the year that have no non-working slot in pair 9 or later.
        // save_30_groups uses all of them, save_1_group and live cells only the first.
        QSqlQuery& free = dm.run(QStringLiteral("SELECT r.id_group FROM g_r_y r WHERE r.id_a_year = ? AND NOT EXISTS (SELECT 1 FROM "
                                  "SCHDayOffGroups d WHERE d.GroupID = r.id_group AND d.AcadYearID = ? AND d.PairNumber >= 9) "
                                  "ORDER BY r.id_group LIMIT 30"),
                   {year, year});
        while (free.next())
            freeGroups << free.value(0).toLongLong();
        free.finish();
        // building is the building with the auditory count nearest to kAuditoriesOfTheBuilding.
        // largestBuilding is the one with the most auditories. Both queries break ties by the
        // lower building id.
        building = scalar(dm.connection(), QStringLiteral("SELECT a.id_korpus FROM Auditoriums a GROUP BY a.id_korpus "
                                                          "ORDER BY ABS(COUNT(*) - ?), a.id_korpus LIMIT 1"),
                          {kAuditoriesOfTheBuilding})
                       .toInt();
        largestBuilding = scalar(dm.connection(), QStringLiteral("SELECT a.id_korpus FROM Auditoriums a GROUP BY a.id_korpus "
                                                                 "ORDER BY COUNT(*) DESC, a.id_korpus LIMIT 1"))
                              .toInt();
        // Picks the lowest teacher id and the lowest auditory id that have no non-working slot in
        // any year, so no save is refused for them being unavailable.
        teacher = scalar(dm.connection(), QStringLiteral("SELECT MIN(id_teacher) FROM teacher t WHERE NOT EXISTS (SELECT 1 "
                                                         "FROM SCHDayOffEmployees d WHERE d.EmployeeID = t.id_teacher)"))
                      .toInt();
        auditory = scalar(dm.connection(), QStringLiteral("SELECT MIN(id_auditorium) FROM Auditoriums a WHERE NOT EXISTS "
                                                          "(SELECT 1 FROM SCHDayOffAuditories d WHERE d.AuditoryID = a.id_auditorium)"))
                       .toInt();
        // This first fill also gives board_fill its row count, read from ADOQSchedule when that
        // benchmark starts.
        board->FillScheduleGrid();
    }

    // A lesson editor in add mode on one of the empty cells of pairs 9 to 11, ready to save for
    // the given groups. The cells take turns, as a clerk's saves spread over the week: thousands
    // of saves and deletes in one cell would fill the indexes with dead entries for exactly the
    // keys the checks look up, which no real timetable does.
    std::unique_ptr<TformSCHEDULESetSchedule> editorForNewLesson(int groups) {
        // The cells cycle through 18 slots: days 1 to 6 and pairs 9 to 11. For example, cell 7
        // gives day 1 + 7 % 6 = 2 and pair 9 + 7 / 6 = 10. cellDay and cellPair stay set, so the
        // bare insert after a save writes the same cell.
        const int cell = nextCell++ % 18;
        cellDay = 1 + cell % 6;
        cellPair = 9 + cell / 6;
        // The focused cell gets the pair less one and then the day, the same order that
        // open_editor_edit_mode uses for the first lesson.
        board->setFocusedCell(cellPair - 1, cellDay);
        auto e = std::make_unique<TformSCHEDULESetSchedule>(*ctx);
        e->Tag = TformSCHEDULESetSchedule::kAdd;
        // The board points at the editor while it is in use. Each caller sets openDialog back to
        // null before the editor is destroyed.
        board->openDialog = e.get();
        e->FormCreate();
        e->FormShow();
        // Picks the first subject and study type, then replaces the joint groups with the free
        // groups in both the id list and the shown list.
        e->cbSubject.index = 0;
        e->cbStudyType.index = 0;
        e->strJointGroupIDs.clear();
        e->lbJointGroups.clear();
        // When fewer free groups were found than asked for, fewer are used, so save_30_groups may
        // save a lesson for under 30 groups.
        for (int i = 0; i < groups && i < freeGroups.size(); ++i) {
            e->strJointGroupIDs << QString::number(freeGroups.at(i));
            e->lbJointGroups << QString::number(freeGroups.at(i));
        }
        // The teacher and auditory reach the editor through the context, as if picked in the
        // pickers.
        ctx->PickedEmployeeID = teacher;
        ctx->PickedAuditoryID = auditory;
        return e;
    }

    // The connection of the bare statements and of the clean-up. On PostgreSQL the owner's, which
    // the database's rules for clerks do not hold. On SQLite, which has no accounts, the
    // program's own: a second connection to the file would empty the program's page cache with
    // every write of its own, which no clerk's program sees between two of its saves.
    TDM& bare() { return dm.engine() == Engine::SQLite ? dm : owner; }

    // Takes away what the saves wrote; on PostgreSQL their dead rows are cleared now and then, as
    // autovacuum would.
    void deleteSavedLessons() {
        // Deletes every lesson of the semester in pair 9 or later, where the editor and
        // live_refresh_delay save. The board group's own lessons in earlier pairs stay.
        bare().execute(QStringLiteral("DELETE FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND PairNumber >= 9"),
                      {year, autumn});
        // deletes counts the calls. On PostgreSQL every 25th call vacuums the two tables the saves
        // write.
        if (owner.engine() == Engine::PostgreSQL && ++deletes % 25 == 0) {
            owner.execute(QStringLiteral("VACUUM SCHSchedule"));
            owner.execute(QStringLiteral("VACUUM SCHScheduleGroups"));
        }
    }
    int deletes = 0;
    // Until editorForNewLesson first runs, cellDay and cellPair name the last cell of the cycle.
    int nextCell = 0, cellDay = 6, cellPair = 11;
};

// Results are keyed by engine, operation and lesson count, compared in that order. Each
// operation's sizes are therefore in ascending order within one engine, which printSummary relies
// on.
struct Key {
    QString engine;
    QString operation;
    int lessons;
    // std::tie compares the three fields lexicographically, so std::map keeps the sizes of one
    // engine and operation next to each other.
    bool operator<(const Key& o) const {
        return std::tie(engine, operation, lessons) < std::tie(o.engine, o.operation, o.lessons);
    }
};
// Collected per key over all iterations of a benchmark. The sums feed the ratio counters, and the
// per-iteration vectors feed the summary's medians. statements holds only the last iteration's
// count.
struct Figures {
    double operationSeconds = 0;
    double baselineSeconds = 0;
    qint64 iterations = 0;
    // Every iteration's times: the summary takes medians, which a moment of other work on a
    // shared machine does not move.
    std::vector<double> operationTimes, baselineTimes;
    // One call per iteration, so iterations always equals the length of both vectors.
    void add(double operation, double baseline) {
        operationSeconds += operation;
        baselineSeconds += baseline;
        operationTimes.push_back(operation);
        baselineTimes.push_back(baseline);
        ++iterations;
    }
    qint64 statements = 0;
    // Rows the operation works through: the group's lessons, the building's auditories; the
    // sheets of an export.
    int rows = 1;
    // The process's peak resident memory during the operation, and how far it rose above the
    // resident memory before it, in MB (exports only).
    double peakMb = 0;
    double growthMb = 0;
};
// The benchmarks fill this map while they run, and printSummary reads it afterwards.
std::map<Key, Figures> results;

// A function-local static, so sessions are made only when first needed. main clears it before
// returning, while the QCoreApplication still exists.
std::map<QString, std::unique_ptr<Session>>& sessions() {
    static std::map<QString, std::unique_ptr<Session>> s;
    return s;
}

// One Session per engine and size, keyed by the engine's number and the size. The first benchmark
// of a pair builds it, including any database generation, before its timed loop starts.
Session& sessionFor(Engine engine, int lessons) {
    const QString key = QStringLiteral("%1-%2").arg(int(engine)).arg(lessons);
    // operator[] inserts an empty pointer for a new key, and the check below fills it once.
    auto& slot = sessions()[key];
    if (!slot) {
        const std::optional<BenchDatabase> db = benchDatabase(engine, lessons);
        // main registers PostgreSQL benchmarks only when TT_PG_HOST is set. That is the same
        // condition under which benchDatabase returns a database for that engine.
        slot = std::make_unique<Session>(*db);
    }
    return *slot;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Times op and baseline alternately, so that both see the same machine; the benchmark's own time
// is the operation's.
template <typename Op, typename Base, typename Between>
void measure(benchmark::State& state, Session& s, const Key& key, Op op, Base baseline, Between between, int rows = 1) {
    // f.rows is at least 1, so a zero count from the caller still gives a usable divisor in the
    // summary's per-sheet figures.
    Figures& f = results[key];
    f.rows = std::max(rows, 1);
    for (auto _ : state) {
        // between runs before each half and outside both timed spans, so clean-up such as the
        // rollover's delete is never timed.
        between();
        // The count is reset just before op and read right after it. f.statements therefore counts
        // only the operation's statements, not those of between or the baseline.
        s.dm.resetStatementCount();
        const auto t0 = Clock::now();
        op();
        const auto t1 = Clock::now();
        const qint64 statements = s.dm.statementCount();
        between();
        const auto t2 = Clock::now();
        baseline();
        const auto t3 = Clock::now();
        // With manual time, the library reports only the operation's span. The baseline's span
        // goes only into Figures.
        state.SetIterationTime(seconds(t1 - t0));
        f.add(seconds(t1 - t0), seconds(t3 - t2));
        f.statements = statements;
    }
    // The counter's ratio divides the summed times of all iterations, while printSummary divides
    // medians. For example, 30 ms of operation over 10 ms of baseline gives 3.
    state.counters["ratio_to_baseline"] = f.baselineSeconds > 0 ? f.operationSeconds / f.baselineSeconds : 0;
    state.counters["statements"] = double(f.statements);
    state.counters["rows"] = f.rows;
}

// Reads every value of every row, as anything that returns the rows must.
void fetchAll(QSqlQuery& q) {
    // Every value of every row is passed through DoNotOptimize, so the baseline pays for the same
    // value conversions as code that uses the rows.
    const int columns = q.record().count();
    int rows = 0;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++rows;
    }
    benchmark::DoNotOptimize(rows);
}

// Registers the per-size benchmarks of one engine, named operation/engine/lessons, for example
// board_fill/sqlite/10000. The lambdas capture engine and lessons by value and look up the Session
// only when they run, so registering opens nothing.
void registerFor(Engine engine, int lessons) {
    const QString engineName = engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    auto name = [&](const char* op) { return QStringLiteral("%1/%2/%3").arg(QLatin1String(op), engineName).arg(lessons).toStdString(); };

    // The board cannot avoid its one query over the lesson view; the baseline runs it bare.
    benchmark::RegisterBenchmark(name("board_fill").c_str(), [=](benchmark::State& state) {
        // The baseline is the board's own statement shape over SCHScheduleList for the session's
        // year, semester and group.
        Session& s = sessionFor(engine, lessons);
        measure(
            state, s, {engineName, QStringLiteral("board_fill"), lessons}, [&] { s.board->FillScheduleGrid(); },
            [&] {
                fetchAll(s.dm.run(QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                                 "AND GroupID = ? ORDER BY SubGroup"),
                                  {s.year, s.autumn, s.group}));
            },
            [] {}, s.board->ADOQSchedule.recordCount());
    })->UseManualTime()->MinTime(1.0);

    // Registers two benchmarks: a lesson of one group, and one of 30 groups (or of as many free
    // groups as the session found).
    for (const int groups : {1, 30}) {
        const std::string op = groups == 1 ? "save_1_group" : "save_30_groups";
        benchmark::RegisterBenchmark(name(op.c_str()).c_str(), [=](benchmark::State& state) {
            Session& s = sessionFor(engine, lessons);
            std::unique_ptr<TformSCHEDULESetSchedule> editor;
            // The key is built once so the results entry is looked up only once per run.
            const Key key{engineName, QString::fromStdString(op), lessons};
            Figures& f = results[key];
            for (auto _ : state) {
                // Clearing earlier saves and building the editor happen while paused. The reported
                // time comes from SetIterationTime anyway.
                state.PauseTiming();
                s.deleteSavedLessons();
                // A fresh editor each iteration, on the next cell of the cycle. The previous
                // editor is destroyed when the pointer is replaced.
                editor = s.editorForNewLesson(groups);
                s.dm.resetStatementCount();
                state.ResumeTiming();
                const auto t0 = Clock::now();
                // cmdOKClick is the save. Success is read from ModalResult: anything but mrOk
                // stops the benchmark with the message SilentUser kept.
                editor->cmdOKClick();
                const auto t1 = Clock::now();
                state.PauseTiming();
                f.statements = s.dm.statementCount();
                if (editor->ModalResult != mrOk) {
                    state.SkipWithError(("the save was refused: " + s.ui.last.toStdString()).c_str());
                    break;
                }
                // The saved lesson is deleted before the baseline, so the bare insert goes into
                // the same empty cell.
                s.deleteSavedLessons();
                // The bare transaction that writes the same rows (as the owner: no rules of the database).
                const auto t2 = Clock::now();
                // The baseline writes in one transaction on bare(): one SCHSchedule row, its group
                // rows in one multi-row insert, and one history row. All use the year, semester,
                // cell, teacher and auditory of the save.
                s.bare().beginTransaction();
                QSqlQuery& q = s.bare().run(QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                                      "SubGroup, EveryWeek, StudyTypeID, SubjectID, EmployeeID, EmployeeID2, KafedraID, "
                                                      "AuditoryID, beg_nedeli, end_nedeli, ZUR_user) VALUES (?, ?, ?, ?, 0, 0, 1, 1, ?, 0, 1, ?, 1, 16, 1) "
                                                      "RETURNING ID"),
                                       {s.year, s.autumn, s.cellDay, s.cellPair, s.teacher, s.auditory});
                // RETURNING ID gives the new lesson's id for the group rows and the history row.
                q.next();
                const int id = q.value(0).toInt();
                q.finish();
                QStringList rows;
                QVariantList values;
                // Adds one (?, ?) per group with the lesson id and the group id. For example, two
                // groups give VALUES (?, ?), (?, ?) with values id, g1, id, g2.
                for (int i = 0; i < groups && i < s.freeGroups.size(); ++i) {
                    rows << QStringLiteral("(?, ?)");
                    values << id << s.freeGroups.at(i);
                }
                s.bare().execute(QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES ") + rows.join(QStringLiteral(", ")),
                             values);
                // ...and the lesson's history row, as long as the save's.
                LessonData written;
                // written mirrors the lesson the editor saved, so lessonValuesText produces a
                // history value of the same length.
                written.slot = {s.year, s.autumn, s.cellDay, s.cellPair};
                written.studyType = written.subject = written.kafedra = written.user = 1;
                written.teacher = s.teacher;
                written.auditory = s.auditory;
                // Groups, Teachers and Auditories are stored as lists framed by commas. For
                // example, groups 5 and 7 give ,5,7,.
                QString groupList = QStringLiteral(",");
                for (int i = 0; i < groups && i < s.freeGroups.size(); ++i) {
                    written.groups << s.freeGroups.at(i);
                    groupList += QString::number(s.freeGroups.at(i)) + QLatin1Char(',');
                }
                s.bare().execute(QStringLiteral("INSERT INTO SCHScheduleHistory (ScheduleID, Kind, UserLogin, AcadYearID, "
                                            "IsSemestrAutumn, WeekDayID, PairNumber, Groups, Teachers, Auditories, ValuesAfter) "
                                            "VALUES (?, 1, 'clerk', ?, ?, ?, ?, ?, ?, ?, ?)"),
                             {id, s.year, s.autumn, s.cellDay, s.cellPair, groupList,
                              QStringLiteral(",%1,").arg(s.teacher), QStringLiteral(",%1,").arg(s.auditory),
                              lessonValuesText(written)});
                // The commit falls inside the span from t2 to t3, so the baseline pays for its
                // transaction's end.
                s.bare().commit();
                const auto t3 = Clock::now();
                state.SetIterationTime(seconds(t1 - t0));
                f.add(seconds(t1 - t0), seconds(t3 - t2));
                state.ResumeTiming();
            }
            // After the loop, the last baseline's rows are cleared. The board stops pointing at
            // the editor before the editor dies with this lambda.
            s.deleteSavedLessons();
            s.board->openDialog = nullptr;
            // The same ratio and statement counters that measure sets, computed here because this
            // loop times by hand.
            state.counters["ratio_to_baseline"] = f.baselineSeconds > 0 ? f.operationSeconds / f.baselineSeconds : 0;
            state.counters["statements"] = double(f.statements);
        })->UseManualTime()->MinTime(1.0);
    }

    // From another clerk's commit to this program's refreshed board: the other program saves a
    // lesson of the board's group (with its history row) and the board, following the change
    // feed at its default pace, refreshes. The baseline is the board's own fill, which the
    // refresh cannot avoid; the summary gives the median and the 95th percentile of the delay.
    benchmark::RegisterBenchmark(name("live_refresh_delay").c_str(), [=](benchmark::State& state) {
        // A ChangeFeed on the program's connection drives the board. The board is marked visible
        // and follows changes, and onLiveRefresh sets the flag that ends each wait.
        Session& s = sessionFor(engine, lessons);
        // The feed is local, so the context and the board's callback are detached from it at the
        // end, before it goes out of scope.
        ChangeFeed feed(s.dm);
        s.ctx->changeFeed = &feed;
        s.board->gridVisible = true;
        s.board->followChanges();
        bool refreshed = false;
        s.board->onLiveRefresh = [&] { refreshed = true; };
        feed.start();
        TDM other;
        // other uses dm's target. On PostgreSQL it is a second connection under the same clerk
        // account.
        other.setConnectionTarget(s.dm.connectionTarget());
        other.open();
        Figures& f = results[{engineName, QStringLiteral("live_refresh_delay"), lessons}];
        int cell = 0;
        for (auto _ : state) {
            state.PauseTiming();
            s.deleteSavedLessons();
            // Whatever the delete stirred up is taken in before the measured save.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            feed.poll();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // The feed reads the log at most a few times a second: the measured save is the first
            // change after a quiet moment, as a clerk's save is.
            QThread::msleep(feed.msUntilNextLook());
            // The flag is cleared only after the drain, so a refresh caused by the delete cannot
            // end the next wait.
            refreshed = false;
            LessonData l;
            // Cycles through days 1 to 6 and pairs 9 to 11, as the editor's cells do. For example,
            // cell 8 gives day 3 and pair 10.
            l.slot = {s.year, s.autumn, 1 + cell % 6, 9 + (cell / 6) % 3};
            ++cell;
            l.studyType = 1;
            l.subject = 1;
            l.kafedra = 1;
            l.user = 1;
            // The lesson belongs to the board's group, so the board has a reason to refresh.
            l.groups = {s.group};
            // The other clerk saves through LessonWriter on its own connection. The clock starts
            // once insert has returned, so the delay runs from the saved change to the refresh.
            const WriteOutcome o = LessonWriter(other).insert(l, s.group, QString());
            const auto t0 = Clock::now();
            if (o.kind != WriteOutcome::Saved) {
                state.SkipWithError("the other clerk's save was refused");
                break;
            }
            // The wait gives up after 10 s. A missed refresh then shows as a delay of about 10 s
            // instead of a hang.
            const QDeadlineTimer deadline(10000);
            while (!refreshed && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            const auto t1 = Clock::now();
            // t1 and t2 are taken back to back. The baseline is one more fill of the board, timed
            // on its own.
            const auto t2 = Clock::now();
            s.board->FillScheduleGrid();
            const auto t3 = Clock::now();
            state.SetIterationTime(seconds(t1 - t0));
            f.add(seconds(t1 - t0), seconds(t3 - t2));
            state.ResumeTiming();
        }
        // Clears the last save. The loop below lets the feed's reaction to this delete end before
        // idle reads are counted.
        s.deleteSavedLessons();
        // While nothing changes the feed reads nothing from the database (once the looks that the
        // delete above stirred up are over).
        const QDeadlineTimer settle(500);
        while (!settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        s.dm.resetStatementCount();
        const QDeadlineTimer idle(1000);
        while (!idle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.counters["idle_statements_per_s"] = double(s.dm.statementCount());
        // Stops the feed. The board's callback and the context's feed pointer are cleared before
        // feed is destroyed, and the other connection is closed.
        feed.stop();
        s.board->onLiveRefresh = nullptr;
        s.ctx->changeFeed = nullptr;
        other.close();
    })->UseManualTime()->Iterations(40);

    // The free auditories of a building of the same size at every database size, and of the
    // database's largest building, whose size grows with the university.
    for (const bool largest : {false, true}) {
        // The picker works for the first lesson's day and pair in the chosen building. rows is
        // that building's auditory count, counted once before measuring.
        const char* op = largest ? "free_auditories_largest_building" : "free_auditories";
        benchmark::RegisterBenchmark(name(op).c_str(), [=](benchmark::State& state) {
            Session& s = sessionFor(engine, lessons);
            const int building = largest ? s.largestBuilding : s.building;
            // The editor supplies the day and pair the picker asks about. It also sets the board's
            // openDialog, which is cleared after measuring.
            std::unique_ptr<TformSCHEDULESetSchedule> editor = s.editorForNewLesson(1);
            editor->WeekDay = s.lessonDay;
            editor->PairN = s.lessonPair;
            TformSelectAuditory picker(*s.ctx);
            // The picker's building combo box is a one-item list holding the chosen building, as
            // after a clerk's pick.
            picker.strBuildingIDs = {QString::number(building)};
            picker.cbBuilding = {{QStringLiteral("building")}, 0};
            measure(
                state, s, {engineName, QString::fromLatin1(op), lessons}, [&] { picker.cxRadioButton2Click(); },
                [&] {
                    fetchAll(s.dm.run(QStringLiteral("SELECT id_auditorium, id_korpus, number, note FROM Auditoriums "
                                                     "WHERE id_korpus = ? ORDER BY number"),
                                      {building}));
                },
                [] {},
                scalar(s.dm.connection(), QStringLiteral("SELECT COUNT(*) FROM Auditoriums WHERE id_korpus = ?"), {building})
                    .toInt());
            // The board stops pointing at the editor before the editor is destroyed at the end of
            // the lambda.
            s.board->openDialog = nullptr;
        })->UseManualTime()->MinTime(1.0);
    }

    // Opening the lists of non-working slots on the largest faculty (teachers), speciality
    // (groups) and building (auditories), against the list's two statements run bare: the rows
    // and the stored slots of the rows.
    for (const DayOffKind kind : {DayOffKind::Employee, DayOffKind::Group, DayOffKind::Auditory}) {
        // One benchmark per kind of non-working slot. Each gets its own opening function and its
        // own bare statements.
        const char* op = kind == DayOffKind::Employee ? "open_dayoff_teachers"
                         : kind == DayOffKind::Group  ? "open_dayoff_groups"
                                                      : "open_dayoff_auditories";
        benchmark::RegisterBenchmark(name(op).c_str(), [=](benchmark::State& state) {
            Session& s = sessionFor(engine, lessons);
            // Stores the year and the semester as strings in the context, 0 for autumn and 1 for
            // spring, for the windows to restore.
            s.ctx->RememberedAcadYearID = QString::number(s.year);
            s.ctx->RememberedSemestr = s.autumn == 1 ? QStringLiteral("0") : QStringLiteral("1");
            QString listSql, slotsSql;
            QVariantList listValues, slotsValues;
            // open builds a window and returns it. The window is destroyed right after rowCount is
            // read, inside the timed span.
            std::function<std::unique_ptr<DayOffListWindow>()> open;
            if (kind == DayOffKind::Employee) {
                // The faculty with the most SCHEmployeeList rows, lower id on ties, becomes the
                // user's only faculty and the remembered department. The teachers' window opens on
                // it.
                const int faculty = scalar(s.dm.connection(), QStringLiteral("SELECT id_faculty FROM SCHEmployeeList GROUP BY id_faculty "
                                                                             "ORDER BY COUNT(*) DESC, id_faculty LIMIT 1")).toInt();
                s.ctx->UserFacultyIDs = {QString::number(faculty)};
                s.ctx->UserFacultyNames = {QStringLiteral("faculty")};
                s.ctx->RememberedDepartmentID = QString::number(faculty);
                // The teacher list groups by id and name and keeps the smallest post, so a teacher
                // with several posts is listed once.
                listSql = QStringLiteral("SELECT e.id_teacher, e.t_fio, MIN(e.post) FROM SCHEmployeeList e WHERE e.id_faculty = ? "
                                         "GROUP BY e.id_teacher, e.t_fio ORDER BY e.t_fio, e.id_teacher");
                listValues = {faculty};
                // The teachers' slots are narrowed to the faculty with a subquery over
                // SCHEmployeeList.
                slotsSql = QStringLiteral("SELECT d.EmployeeID, d.WeekDayID, d.PairNumber FROM SCHDayOffEmployees d WHERE "
                                          "d.AcadYearID = ? AND d.IsSemestrAutumn = ? AND d.EmployeeID IN (SELECT e.id_teacher FROM "
                                          "SCHEmployeeList e WHERE e.id_faculty = ?) ORDER BY d.EmployeeID, d.WeekDayID, d.PairNumber");
                slotsValues = {s.year, s.autumn, faculty};
                open = [&s] {
                    auto w = std::make_unique<TformDayOffEmployees>(*s.ctx);
                    w->FormShow();
                    return std::unique_ptr<DayOffListWindow>(std::move(w));
                };
            } else if (kind == DayOffKind::Group) {
                // Picks the speciality with the most groups, lower id on ties.
                QSqlQuery& q = s.dm.run(QStringLiteral("SELECT c.id_speciality FROM \"group\" g JOIN com_gspe c ON c.id_com_gspe = "
                                                      "g.id_com_gspe GROUP BY c.id_speciality ORDER BY COUNT(*) DESC, c.id_speciality LIMIT 1"));
                q.next();
                const int speciality = q.value(0).toInt();
                q.finish();
                // groups is a subquery used in both bare statements. Its two parameters,
                // speciality and year, therefore come after year and semester in slotsValues.
                const QString groups = QStringLiteral("SELECT g.id_group FROM \"group\" g JOIN com_gspe c ON c.id_com_gspe = g.id_com_gspe "
                                                      "WHERE c.id_speciality = ? AND EXISTS (SELECT 1 FROM g_r_y r WHERE r.id_group = "
                                                      "g.id_group AND r.id_a_year = ?)");
                listSql = QStringLiteral("SELECT g.id_group, g.p20 FROM \"group\" g WHERE g.id_group IN (") + groups +
                          QStringLiteral(") ORDER BY g.p20, g.id_group");
                listValues = {speciality, s.year};
                slotsSql = QStringLiteral("SELECT d.GroupID, d.WeekDayID, d.PairNumber FROM SCHDayOffGroups d WHERE d.AcadYearID = ? "
                                          "AND d.IsSemestrAutumn = ? AND d.GroupID IN (") + groups +
                           QStringLiteral(") ORDER BY d.GroupID, d.WeekDayID, d.PairNumber");
                slotsValues = {s.year, s.autumn, speciality, s.year};
                // The window's filters go straight to the speciality, as after the clerk's picks.
                open = [&s, speciality] {
                    auto w = std::make_unique<TformDayOffGroups>(*s.ctx);
                    // The groups' window loads the years and restores the semester from the
                    // context before its speciality filter is set and the list opened.
                    w->LoadAcademicYears(*s.ctx);
                    w->RestoreSemestr(*s.ctx);
                    w->strSpecialityIDs = {QString::number(speciality)};
                    w->cbSpeciality = {{QStringLiteral("speciality")}, 0};
                    w->OpenDayOffList();
                    return std::unique_ptr<DayOffListWindow>(std::move(w));
                };
            } else {
                // The auditories use the largest building, whose size grows with the database.
                listSql = QStringLiteral("SELECT a.id_auditorium, a.number, a.note FROM Auditoriums a WHERE a.id_korpus = ? "
                                         "ORDER BY a.number, a.id_auditorium");
                listValues = {s.largestBuilding};
                slotsSql = QStringLiteral("SELECT d.AuditoryID, d.WeekDayID, d.PairNumber FROM SCHDayOffAuditories d JOIN Auditoriums "
                                          "a ON a.id_auditorium = d.AuditoryID WHERE d.AcadYearID = ? AND d.IsSemestrAutumn = ? AND "
                                          "a.id_korpus = ? ORDER BY d.AuditoryID, d.WeekDayID, d.PairNumber");
                slotsValues = {s.year, s.autumn, s.largestBuilding};
                open = [&s] {
                    auto w = std::make_unique<TformDayOffAuditories>(*s.ctx);
                    w->LoadAcademicYears(*s.ctx);
                    w->RestoreSemestr(*s.ctx);
                    w->strBuildingIDs = {QString::number(s.largestBuilding)};
                    w->cbBuilding = {{QStringLiteral("building")}, 0};
                    w->OpenDayOffList();
                    return std::unique_ptr<DayOffListWindow>(std::move(w));
                };
            }
            // rows ends as the row count of the last window opened.
            int rows = 0;
            measure(
                state, s, {engineName, QString::fromLatin1(op), lessons}, [&] { rows = open()->rowCount(); },
                [&] {
                    // The baseline runs three statements: the academic years list that the windows
                    // load, then the list and the slots built above.
                    fetchAll(s.dm.run(QStringLiteral("SELECT id_a_year, p32 FROM a_year ORDER BY p32")));
                    fetchAll(s.dm.run(listSql, listValues));
                    fetchAll(s.dm.run(slotsSql, slotsValues));
                },
                [] {});
            // Written after measure so it replaces the rows value of 1 that measure set.
            results[{engineName, QString::fromLatin1(op), lessons}].rows = rows;
        })->UseManualTime()->MinTime(1.0);
    }

    // Where a lesson of 30 stream groups and two teachers fits, against the reads it cannot avoid
    // run bare, in as many statements: the semester's lessons of those groups and teachers with
    // their non-working slots, and the auditories of the lesson's type with their busy and
    // non-working slots of the semester.
    benchmark::RegisterBenchmark(name("slot_search_30_groups").c_str(), [=](benchmark::State& state) {
        // The lesson sits in the first lesson's cell, with the session's teacher and auditory and
        // all the free groups.
        Session& s = sessionFor(engine, lessons);
        LessonData l;
        l.slot = {s.year, s.autumn, s.lessonDay, s.lessonPair};
        l.teacher = s.teacher;
        // teacher2 is the lowest other teacher with lessons in the semester, leaving out 0 and the
        // first teacher.
        l.teacher2 = scalar(s.dm.connection(), QStringLiteral("SELECT MIN(EmployeeID) FROM SCHSchedule WHERE AcadYearID = ? AND "
                                                              "IsSemestrAutumn = ? AND EmployeeID NOT IN (0, ?)"),
                            {s.year, s.autumn, s.teacher})
                         .toInt();
        l.auditory = s.auditory;
        QStringList marks;
        QVariantList groups;
        for (const qint64 g : s.freeGroups) {
            l.groups << g;
            marks << QStringLiteral("?");
            groups << g;
        }
        const QString in = marks.join(QStringLiteral(", "));
        // people joins five parts with UNION ALL: the groups' lessons, their non-working slots,
        // each teacher's lessons and the teachers' non-working slots. The group IN list appears
        // twice.
        const QString people =
            QStringLiteral("SELECT sg.GroupID, o.WeekDayID, o.PairNumber, o.EveryWeek, o.SubGroup, o.beg_nedeli, o.end_nedeli "
                           "FROM SCHScheduleGroups sg JOIN SCHSchedule o ON o.ID = sg.ScheduleID WHERE sg.GroupID IN (%1) "
                           "AND sg.AcadYearID = ? AND sg.IsSemestrAutumn = ? "
                           "UNION ALL SELECT x.GroupID, x.WeekDayID, x.PairNumber, 0, 0, 0, 0 FROM SCHDayOffGroups x "
                           "WHERE x.GroupID IN (%1) AND x.AcadYearID = ? AND x.IsSemestrAutumn = ? "
                           "UNION ALL SELECT o.EmployeeID, o.WeekDayID, o.PairNumber, o.EveryWeek, o.SubGroup, o.beg_nedeli, "
                           "o.end_nedeli FROM SCHSchedule o WHERE (o.EmployeeID = ? OR o.EmployeeID2 = ?) AND o.AcadYearID = ? "
                           "AND o.IsSemestrAutumn = ? "
                           "UNION ALL SELECT o.EmployeeID, o.WeekDayID, o.PairNumber, o.EveryWeek, o.SubGroup, o.beg_nedeli, "
                           "o.end_nedeli FROM SCHSchedule o WHERE (o.EmployeeID = ? OR o.EmployeeID2 = ?) AND o.AcadYearID = ? "
                           "AND o.IsSemestrAutumn = ? "
                           "UNION ALL SELECT x.EmployeeID, x.WeekDayID, x.PairNumber, 0, 0, 0, 0 FROM SCHDayOffEmployees x "
                           "WHERE x.EmployeeID IN (?, ?) AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?")
                .arg(in);
        // The values follow the parts in order. They are the groups, year and semester twice, then
        // teacher, teacher, year and semester for each teacher, then both teachers, year and
        // semester.
        QVariantList peopleValues = groups;
        peopleValues << s.year << s.autumn;
        peopleValues << groups << s.year << s.autumn;
        peopleValues << l.teacher << l.teacher << s.year << s.autumn << l.teacher2 << l.teacher2 << s.year << s.autumn;
        peopleValues << l.teacher << l.teacher2 << s.year << s.autumn;
        // rooms lists the auditories whose note equals that of the lesson's auditory, treating
        // null as empty, with their busy and non-working slots of the semester.
        const QString rooms = QStringLiteral(
            "WITH rooms AS (SELECT a.id_auditorium, a.number, a.id_korpus FROM Auditoriums a WHERE COALESCE(a.note, '') = "
            "(SELECT COALESCE(note, '') FROM Auditoriums WHERE id_auditorium = ?)) "
            "SELECT r.id_auditorium, 0, 0, r.number FROM rooms r UNION ALL SELECT o.AuditoryID, o.WeekDayID, o.PairNumber, '' "
            "FROM SCHSchedule o WHERE o.AuditoryID IN (SELECT id_auditorium FROM rooms) AND o.AcadYearID = ? AND "
            "o.IsSemestrAutumn = ? UNION ALL SELECT x.AuditoryID, x.WeekDayID, x.PairNumber, '' FROM SCHDayOffAuditories x "
            "WHERE x.AuditoryID IN (SELECT id_auditorium FROM rooms) AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?");
        const QVariantList roomValues{l.auditory, s.year, s.autumn, s.year, s.autumn};
        int fitting = 0;
        measure(
            state, s, {engineName, QStringLiteral("slot_search_30_groups"), lessons},
            [&] {
                fitting = 0;
                // fitting counts the options whose fits flag is set. The row figure is the grid's
                // cell count, codes::kWeekDays * codes::kPairs.
                for (const SlotOption& o : LessonSlotFinder(s.dm).find(l, 0, 0))
                    fitting += o.fits ? 1 : 0;
            },
            [&] {
                fetchAll(s.dm.run(people, peopleValues));
                fetchAll(s.dm.run(rooms, roomValues));
            },
            [] {}, codes::kWeekDays * codes::kPairs);
        state.counters["fitting"] = fitting;
    })->UseManualTime()->MinTime(1.0);

    // Saving a teacher's whole week of non-working slots, against a bare transaction that
    // deletes and inserts the same rows.
    benchmark::RegisterBenchmark(name("save_dayoff_full_week").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        // Every day and pair is marked, once in SlotMarks for saveDayOffSlots and once as rows of
        // one multi-row insert for the baseline.
        SlotMarks week;
        QStringList rows;
        QVariantList values;
        for (int day = 1; day <= codes::kWeekDays; ++day)
            for (int pair = 1; pair <= codes::kPairs; ++pair) {
                week.set(day, pair, true);
                rows << QStringLiteral("(?, ?, ?, ?, ?)");
                values << s.year << s.autumn << s.teacher << day << pair;
            }
        const QString insert = QStringLiteral("INSERT INTO SCHDayOffEmployees (AcadYearID, IsSemestrAutumn, EmployeeID, WeekDayID, "
                                              "PairNumber) VALUES ") + rows.join(QStringLiteral(", "));
        measure(
            state, s, {engineName, QStringLiteral("save_dayoff_full_week"), lessons},
            [&] { saveDayOffSlots(s.dm, DayOffKind::Employee, s.year, s.autumn, s.teacher, week); },
            [&] {
                // Unlike the lesson saves, this baseline runs on dm, the program's own connection.
                // It deletes the teacher's semester rows and inserts the full week.
                s.dm.beginTransaction();
                s.dm.execute(QStringLiteral("DELETE FROM SCHDayOffEmployees WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND EmployeeID = ?"),
                             {s.year, s.autumn, s.teacher});
                s.dm.execute(insert, values);
                s.dm.commit();
            },
            [] {}, week.count());
        // The teacher is free again for the lesson saves.
        saveDayOffSlots(s.dm, DayOffKind::Employee, s.year, s.autumn, s.teacher, SlotMarks());
    })->UseManualTime()->MinTime(1.0);

    // The occupancy view of the board's group, the teacher and the auditory of its first lesson at
    // once, against the fill's five statements run bare: the group's lessons, and the ids and the
    // lesson rows of the teacher's and of the auditory's.
    benchmark::RegisterBenchmark(name("occupancy_fill").c_str(), [=](benchmark::State& state) {
        // The teacher and the auditory come from the board group's earliest lesson that has both
        // set.
        Session& s = sessionFor(engine, lessons);
        QSqlQuery& first = s.dm.run(QStringLiteral("SELECT EmployeeID, AuditoryID FROM SCHScheduleList WHERE AcadYearID = ? AND "
                                                   "IsSemestrAutumn = ? AND GroupID = ? AND EmployeeID <> 0 AND AuditoryID <> 0 "
                                                   "ORDER BY WeekDayID, PairNumber LIMIT 1"),
                                    {s.year, s.autumn, s.group});
        first.next();
        const int teacher = first.value(0).toInt();
        const int auditory = first.value(1).toInt();
        first.finish();
        TformSCHEDULEView view(*s.ctx);
        view.strAcadYearIDs = {QString::number(s.year)};
        view.cbAcademicYear = {{QStringLiteral("year")}, 0};
        view.cbSemestr.index = s.autumn == 1 ? 0 : 1;
        // The group list's first entry is an empty id behind the <не выбрана> item, so index 1
        // selects the group.
        view.strGroupIDs = {QString(), QString::number(s.group)};
        view.cbGroup = {{QStringLiteral("<не выбрана>"), QStringLiteral("group")}, 1};
        view.SELECTEmployeeID = teacher;
        view.SELECTAuditoryID = auditory;
        // The ids of the teacher's and the auditory's lessons, as the fill finds them.
        auto idsOf = [&](const TformSCHEDULEView::Statement& statement) {
            QVariantList ids;
            QSqlQuery& q = s.dm.run(statement.sql, statement.values);
            while (q.next())
                ids << q.value(0);
            q.finish();
            return ids;
        };
        const TformSCHEDULEView::Statement teacherIds = TformSCHEDULEView::teacherLessonIds(s.year, s.autumn, teacher);
        const TformSCHEDULEView::Statement auditoryIds = TformSCHEDULEView::auditoryLessonIds(s.year, s.autumn, auditory);
        const TformSCHEDULEView::Statement groupRows = TformSCHEDULEView::groupLessons(s.year, s.autumn, s.group);
        const TformSCHEDULEView::Statement teacherRows = TformSCHEDULEView::lessonsWithIds(idsOf(teacherIds));
        const TformSCHEDULEView::Statement auditoryRows = TformSCHEDULEView::lessonsWithIds(idsOf(auditoryIds));
        measure(
            state, s, {engineName, QStringLiteral("occupancy_fill"), lessons}, [&] { view.FillOccupancyGrid(); },
            [&] {
                // The baseline runs the five statements in this order: the group's rows, then ids
                // and rows for the teacher and for the auditory.
                for (const TformSCHEDULEView::Statement* statement : {&groupRows, &teacherIds, &teacherRows, &auditoryIds, &auditoryRows})
                    fetchAll(s.dm.run(statement->sql, statement->values));
            },
            [] {});
        // The rows the lesson statements return.
        int rows = 0;
        // rows sums COUNT(*) over each lesson statement wrapped as a subquery. It is counted once,
        // after measuring.
        for (const TformSCHEDULEView::Statement* statement : {&groupRows, &teacherRows, &auditoryRows})
            rows += scalar(s.dm.connection(), QStringLiteral("SELECT COUNT(*) FROM (") + statement->sql + QStringLiteral(") r"),
                           statement->values)
                        .toInt();
        results[{engineName, QStringLiteral("occupancy_fill"), lessons}].rows = rows;
    })->UseManualTime()->MinTime(1.0);

    // The study plan of the speciality with the most plan rows in a semester, against its one
    // statement run bare.
    benchmark::RegisterBenchmark(name("open_study_plan").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        // Picks the speciality, year and semester with the most educ_sh rows. planRows is that
        // count and becomes the row figure.
        QSqlQuery& q = s.dm.run(QStringLiteral("SELECT id_speciality, id_a_year, id_semester, COUNT(*) FROM educ_sh GROUP BY "
                                              "id_speciality, id_a_year, id_semester ORDER BY COUNT(*) DESC, id_speciality LIMIT 1"));
        q.next();
        const int speciality = q.value(0).toInt();
        const int year = q.value(1).toInt();
        const int semester = q.value(2).toInt();
        const int planRows = q.value(3).toInt();
        q.finish();
        measure(
            state, s, {engineName, QStringLiteral("open_study_plan"), lessons},
            [&] {
                // The window's filters go straight to the speciality, as after the clerk's picks.
                TformStudyPlan w(*s.ctx);
                w.strSpecialityIDs = {QString::number(speciality)};
                w.cbSpeciality = {{QStringLiteral("speciality")}, 0};
                w.strAcadYearIDs = {QString::number(year)};
                w.cbAcademicYear = {{QStringLiteral("year")}, 0};
                w.strSemestrIDs = {QString::number(semester)};
                w.cbSemestrN = {{QStringLiteral("semester")}, 0};
                w.OpenStudyPlan();
                benchmark::DoNotOptimize(w.rowCount());
            },
            [&] {
                // The baseline is the plan view's one statement for the same speciality, year and
                // semester.
                fetchAll(s.dm.run(QStringLiteral("SELECT * FROM SCHStudyPlanList WHERE id_speciality = ? AND id_a_year = ? "
                                                 "AND id_semester = ? ORDER BY disciplineName, examinationName"),
                                  {speciality, year, semester}));
            },
            [] {}, planRows);
    })->UseManualTime()->MinTime(1.0);

    // The board is filled and focused on its first lesson's cell. Each call then builds an
    // edit-mode editor, creates and shows it, and detaches it from the board before it goes out of
    // scope.
    benchmark::RegisterBenchmark(name("open_editor_edit_mode").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        s.board->FillScheduleGrid();
        s.board->setFocusedCell(s.lessonPair - 1, s.lessonDay);
        measure(
            state, s, {engineName, QStringLiteral("open_editor_edit_mode"), lessons},
            [&] {
                TformSCHEDULESetSchedule editor(*s.ctx);
                editor.Tag = TformSCHEDULESetSchedule::kEdit;
                s.board->openDialog = &editor;
                editor.FormCreate();
                editor.FormShow();
                s.board->openDialog = nullptr;
            },
            [&] {
                // The baseline reads the group's semester lessons joined from SCHScheduleGroups to
                // SCHSchedule.
                fetchAll(s.dm.run(QStringLiteral("SELECT s.* FROM SCHScheduleGroups sg JOIN SCHSchedule s ON s.ID = sg.ScheduleID "
                                                 "WHERE sg.GroupID = ? AND s.AcadYearID = ? AND s.IsSemestrAutumn = ?"),
                                  {s.group, s.year, s.autumn}));
            },
            [] {});
    })->UseManualTime()->MinTime(1.0);
}

// Resident memory of the process (VmRSS) or its peak since the last reset (VmHWM), in MB
// (Linux; 0 elsewhere).
double residentMb(const char* field) {
    // Parses lines such as VmRSS: 204800 kB. The first number after the field name is divided by
    // 1024, so 204800 kB gives 200 MB. A missing file or field gives 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Declared here because registerStartup uses it; the body comes after the export benchmarks.
double median(std::vector<double> v);

// The one read of the groups' lessons that an export by groups cannot avoid.
struct BareRead {
    QString sql;
    QVariantList values;
};
// The values start with year and semester, then one id per group matching the ? marks. For
// example, three groups give IN (?, ?, ?).
BareRead groupsLessonsRead(const Session& s, const QStringList& groupIds) {
    BareRead read{{}, {s.year, s.autumn}};
    QStringList marks;
    for (const QString& g : groupIds) {
        read.values << g.toInt();
        marks << QStringLiteral("?");
    }
    read.sql = QStringLiteral("SELECT GroupID, WeekDayID, PairNumber, SubGroup, EveryWeek, SubjectName, FIO, KafedraFullName, "
                              "StudyTypeName, AuditoryName, ID FROM SCHScheduleList WHERE AcadYearID = ? AND "
                              "IsSemestrAutumn = ? AND GroupID IN (%1) ORDER BY GroupID, SubGroup, ID")
                   .arg(marks.join(QStringLiteral(", ")));
    return read;
}

// A clerk's program folder for a generated database: Data/ZUR names the database as a clerk's
// connection file does, and the settings are those of a clerk who last worked on the board's
// year and semester and on the faculty of the board's group.
struct ClerkProgram {
    // QTemporaryDir removes the folder, and with it the program path, when ClerkProgram is
    // destroyed.
    QTemporaryDir dir;
    QString programPath() const { return dir.filePath(QStringLiteral("timetable")); }
};

// Builds a clerk's program folder. On SQLite, Data holds a symbolic link named timetable.db to the
// cached file. On PostgreSQL, the connection file names host:port and the database, and the
// first-stage role gets a fresh password. Settings are then written for the board's year, semester
// and group faculty.
std::unique_ptr<ClerkProgram> clerkProgram(Engine engine, int lessons, Session& s) {
    auto program = std::make_unique<ClerkProgram>();
    const BenchDatabase database = *benchDatabase(engine, lessons);
    const QString data = program->dir.filePath(QStringLiteral("Data"));
    QDir().mkpath(data);
    TFirstConnectInfo info;
    if (engine == Engine::SQLite) {
        // QFile::link makes a symbolic link, so the program opens the cached database itself and
        // not a copy.
        QFile::link(database.target.sqlitePath, QDir(data).filePath(QStringLiteral("timetable.db")));
        info.Login = QStringLiteral("embedded");
        info.SQL = QString::fromLatin1(kEmbeddedServerName);
        info.DB = QStringLiteral("timetable.db");
    } else {
        // The first-stage account's password is not kept anywhere the benchmark can read: it
        // gets one of the benchmark's own.
        info.Login = database.target.database + QStringLiteral("_login");
        info.Password = password::randomPassword(16);
        // The owner sets the role's password to a SCRAM verifier of the new password. The plain
        // password reaches the program only through the connection file written below.
        s.owner.execute(QStringLiteral("ALTER ROLE %1 PASSWORD '%2'").arg(info.Login, password::scramVerifier(info.Password)));
        info.SQL = database.target.host + QLatin1Char(':') + QString::number(database.target.port);
        info.DB = database.target.database;
    }
    // The connection file is written into Data as ZUR, next to the program path.
    writeConnectionFile(QDir(data).filePath(QStringLiteral("ZUR")), info);
    // The clerk must exist before ClerkAtLogin types its login.
    ensureBenchClerk(s.owner.connection());
    // A context on a TDM that is never opened is enough to write settings under the program path.
    TDM unused;
    SilentUser quiet;
    AppContext settings(unused, quiet, program->programPath());
    settings.WriteSetting(QStringLiteral("AcadYearID"), QString::number(s.year));
    settings.WriteSetting(QStringLiteral("Semestr"), s.autumn == 1 ? QStringLiteral("0") : QStringLiteral("1"));
    // The remembered department is the faculty of the board's group, read through the owner's
    // connection.
    settings.WriteSetting(QStringLiteral("DepartmentID"),
                          scalar(s.owner.connection(), QStringLiteral("SELECT id_faculty FROM \"group\" WHERE id_group = ?"),
                                 {s.group})
                              .toString());
    return program;
}

// Types the clerk's login and password into the login dialog and presses "Вход"; the clock
// starts at the press.
class ClerkAtLogin : public SilentUser {
public:
    // Only the login dialog is handled; any other dialog gets SilentUser's cancel. pressed is
    // taken just before SpeedButton2Click, so timing starts at the press. If the dialog stays
    // open, its label text is kept as the error and the dialog is cancelled.
    int showModal(ModalDialog& d) override {
        auto* login = dynamic_cast<TformLogin*>(&d);
        if (!login)
            return SilentUser::showModal(d);
        login->FormCreate();
        login->Login_Edit = kClerkLogin;
        login->Password_Edit = kClerkPassword;
        pressed = Clock::now();
        login->SpeedButton2Click();
        if (!login->closed()) {
            last = login->RzLabel1;
            login->closeWith(mrCancel);
        }
        // ModalResult is what the caller reads to decide whether the login went through.
        return login->ModalResult;
    }
    Clock::time_point pressed;
};

// The main window's frame as far as the dispatcher needs it: it makes the numbered windows'
// logic and shows them, as the widget frame does.
class LogicOnlyFrame : public WindowHost {
public:
    explicit LogicOnlyFrame(AppContext& ctx) : ctx_(ctx) {}
    // The captions come from the frame's own children, in the order they were made.
    QStringList childCaptions() const override {
        QStringList captions;
        for (const auto& w : children)
            captions << w->caption();
        return captions;
    }
    void bringToFront(int) override {}
    // A null result from createChildWindowLogic is passed on as is. Otherwise the frame keeps
    // ownership and shows the window at once.
    ChildWindow* createChild(int number) override {
        std::unique_ptr<ChildWindow> window = createChildWindowLogic(number, ctx_);
        if (!window)
            return nullptr;
        children.push_back(std::move(window));
        children.back()->FormShow();
        return children.back().get();
    }
    void closeChildrenWithCaption(const QString&) override {}
    // Returns the first child that is a TformSchedule, or null while no board is open.
    TformSchedule* board() const {
        for (const auto& w : children)
            if (auto* b = dynamic_cast<TformSchedule*>(w.get()))
                return b;
        return nullptr;
    }
    std::vector<std::unique_ptr<ChildWindow>> children;

private:
    AppContext& ctx_;
};

// A program after the login: its connection, context, change feed and open board.
struct LoggedInProgram {
    // The member order is the construction order. ctx needs dm and ui, frame needs ctx, and main
    // needs ctx and frame.
    TDM dm;
    ClerkAtLogin ui;
    AppContext ctx;
    LogicOnlyFrame frame;
    TformMDIMain main;
    std::unique_ptr<ChangeFeed> feed;
    explicit LoggedInProgram(const QString& programPath) : ctx(dm, ui, programPath), frame(ctx), main(ctx, frame) {}
    // The windows go first and the feed next, both before main, frame, ctx and dm are destroyed.
    ~LoggedInProgram() {
        frame.children.clear();
        feed.reset();
    }
    // What the program runs from the press of "Вход" to the filled board (MainWindow: the login,
    // the change feed, the board).
    bool logIn() {
        // FormCreate runs the login through ClerkAtLogin, and terminateRequested reports a failed
        // or cancelled one. The feed is started before FormShow, so the windows FormShow opens
        // find it in the context.
        main.FormCreate();
        if (main.terminateRequested())
            return false;
        feed = std::make_unique<ChangeFeed>(dm);
        ctx.changeFeed = feed.get();
        feed->start();
        main.FormShow();
        // Success means a board window exists after FormShow.
        return frame.board() != nullptr;
    }
};

// Per-iteration totals and password checks for the medians. statements and boardLessons keep the
// last iteration's values.
struct StartupFigures {
    std::vector<double> total, passwordCheck;
    qint64 statements = 0;
    int boardLessons = 0;
};
std::map<Key, StartupFigures> startupResults;

// From the press of "Вход" in the login window to the board filled with the remembered
// faculty's first group, as a clerk who worked on the board before starts the program; against
// the password check alone (the stored hash verified once, on the database's engine), whose
// cost is deliberate. The export click: the board switched to the faculty whose list holds the
// most groups, "Экспорт" → "По группам" to the workbook on disk, against the one read of the
// lessons.
void registerStartup(Engine engine, int lessons) {
    const QString engineName = engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    auto name = [&](const char* op) { return QStringLiteral("%1/%2/%3").arg(QLatin1String(op), engineName).arg(lessons).toStdString(); };

    // Each iteration builds a whole LoggedInProgram from the clerk's folder and times from the
    // press to the filled board. The program is destroyed before the password check, which is
    // timed separately and stays out of the reported time.
    benchmark::RegisterBenchmark(name("login_to_board").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        const std::unique_ptr<ClerkProgram> program = clerkProgram(engine, lessons, s);
        const QString stored = scalar(s.owner.connection(),
                                      QStringLiteral("SELECT c.pwd_hash FROM zur_user_secret c JOIN ZUR_User u ON "
                                                     "u.id_ZUR_user = c.id_ZUR_user WHERE u.login = ?"),
                                      {kClerkLogin})
                                   .toString();
        // The check verifies HashPassword's digest of the clerk's password against the stored
        // hash, read once through the owner's connection.
        const QString digest = HashPassword(kClerkPassword);
        StartupFigures& f = startupResults[{engineName, QStringLiteral("login_to_board"), lessons}];
        for (auto _ : state) {
            double seconds = 0;
            {
                LoggedInProgram p(program->programPath());
                if (!p.logIn()) {
                    state.SkipWithError(("the login failed: " + p.ui.last.toStdString()).c_str());
                    break;
                }
                // The span runs from the press recorded by ClerkAtLogin to now, so building the
                // program before the login is not counted.
                seconds = std::chrono::duration<double>(Clock::now() - p.ui.pressed).count();
                f.statements = p.dm.statementCount();
                f.boardLessons = p.frame.board()->boardLessons().recordCount();
            }
            const auto c0 = Clock::now();
            bool verified = false;
            if (engine == Engine::SQLite)
                verified = password::verify(digest, stored);
            else
                verified = scalar(s.owner.connection(), QStringLiteral("SELECT crypt(?, ?) = ?"), {digest, stored, stored}).toBool();
            const double check = std::chrono::duration<double>(Clock::now() - c0).count();
            if (!verified) {
                state.SkipWithError("the stored password hash does not verify");
                break;
            }
            state.SetIterationTime(seconds);
            f.total.push_back(seconds);
            f.passwordCheck.push_back(check);
        }
        // password_check_ms is the median check in milliseconds.
        state.counters["password_check_ms"] = f.passwordCheck.empty() ? 0 : median(f.passwordCheck) * 1000;
        state.counters["statements"] = double(f.statements);
        state.counters["board_lessons"] = f.boardLessons;
    })->UseManualTime()->Iterations(5);

    // One login serves every iteration. Each of the user's faculties is selected in turn, and the
    // one whose board lists the most groups is kept; the strict comparison keeps the earliest on
    // ties.
    benchmark::RegisterBenchmark(name("export_click_largest_faculty").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        const std::unique_ptr<ClerkProgram> program = clerkProgram(engine, lessons, s);
        LoggedInProgram p(program->programPath());
        if (!p.logIn()) {
            state.SkipWithError(("the login failed: " + p.ui.last.toStdString()).c_str());
            return;
        }
        TformSchedule& board = *p.frame.board();
        // The faculty whose board lists the most groups.
        int largest = 0, most = -1;
        for (int i = 0; i < p.ctx.UserFacultyIDs.size(); ++i) {
            board.cbDepartment.index = i;
            board.cbDepartmentClick();
            if (board.strGroupIDs.size() > most) {
                most = int(board.strGroupIDs.size());
                largest = i;
            }
        }
        board.cbDepartment.index = largest;
        board.cbDepartmentClick();
        // TT_SOURCE_DIR must expand to a string literal, since it is joined with /templates at
        // compile time.
        board.exportTemplatesFolder = QStringLiteral(TT_SOURCE_DIR "/templates");
        // The baseline reads the lessons of exactly the board's groups on the session's
        // connection. The row figure is the number of groups, one sheet each.
        const BareRead read = groupsLessonsRead(s, board.strGroupIDs);
        Figures& f = results[{engineName, QStringLiteral("export_click_largest_faculty"), lessons}];
        f.rows = int(board.strGroupIDs.size());
        for (auto _ : state) {
            // Each iteration writes into a fresh temporary folder, removed when the iteration
            // ends.
            QTemporaryDir out;
            board.exportOutputFolder = out.path();
            p.dm.resetStatementCount();
            const auto t0 = Clock::now();
            board.ActionExportByGroups1Execute();
            const auto t1 = Clock::now();
            f.statements = p.dm.statementCount();
            // An empty or missing lastExportFile ends the benchmark with the last message the user
            // interface kept.
            if (board.lastExportFile.isEmpty() || !QFileInfo::exists(board.lastExportFile)) {
                state.SkipWithError(("the export wrote no file: " + p.ui.last.toStdString()).c_str());
                break;
            }
            const auto t2 = Clock::now();
            fetchAll(s.dm.run(read.sql, read.values));
            const auto t3 = Clock::now();
            state.SetIterationTime(seconds(t1 - t0));
            f.add(seconds(t1 - t0), seconds(t3 - t2));
        }
        state.counters["ratio_to_baseline"] = f.baselineSeconds > 0 ? f.operationSeconds / f.baselineSeconds : 0;
        state.counters["statements"] = double(f.statements);
        state.counters["sheets"] = f.rows;
    })->UseManualTime()->Iterations(3);
}

// The rollover of 50 groups' semester (about 30 lessons each) into a year of their own that the
// benchmark adds once to the database, as the clerk runs it (preview, then the copy), against a
// bare transaction that copies the same lesson rows with one INSERT ... SELECT. The copies are
// deleted between the iterations by the database owner.
void registerRollover(Engine engine, int lessons) {
    const QString engineName = engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    const std::string name = QStringLiteral("rollover_50_groups/%1/%2").arg(engineName).arg(lessons).toStdString();
    benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        // The target year 2099-2100 is found by name or added once by the owner with the next id,
        // and it stays for later runs.
        const QString yearName = QStringLiteral("2099-2100");
        QVariant target = scalar(s.owner.connection(), QStringLiteral("SELECT id_a_year FROM a_year WHERE p32 = ?"), {yearName});
        if (target.isNull()) {
            const int id = scalar(s.owner.connection(), QStringLiteral("SELECT MAX(id_a_year) + 1 FROM a_year")).toInt();
            s.owner.execute(QStringLiteral("INSERT INTO a_year (id_a_year, p32, u_god) VALUES (?, ?, 2099)"), {id, yearName});
            target = id;
        }
        RolloverRequest r;
        r.fromYear = s.year;
        r.fromAutumn = s.autumn;
        r.toYear = target.toInt();
        r.toAutumn = s.autumn;
        r.copyOutsidePlan = true;
        r.user = 1;
        // Takes the first 50 groups by id that have lessons in the source semester.
        QSqlQuery& q = s.dm.run(QStringLiteral("SELECT GroupID FROM SCHScheduleGroups WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                               "GROUP BY GroupID ORDER BY GroupID LIMIT 50"),
                                {s.year, s.autumn});
        while (q.next())
            r.groups << q.value(0).toLongLong();
        q.finish();
        QStringList marks;
        // The values begin with the target year, the source year and the semester, then one id per
        // ? mark, in the order the INSERT ... SELECT reads them.
        QVariantList values{r.toYear, s.year, s.autumn};
        for (const qint64 g : r.groups) {
            marks << QStringLiteral("?");
            values << g;
        }
        // DISTINCT ScheduleID copies a lesson shared by several chosen groups only once.
        const QString copyRows =
            QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, SubGroup, EveryWeek, "
                           "StudyTypeID, SubjectID, EmployeeID, EmployeeID2, KafedraID, AuditoryID, beg_nedeli, end_nedeli, "
                           "ZUR_user, id_time, Sh_Date) SELECT ?, IsSemestrAutumn, WeekDayID, PairNumber, SubGroup, EveryWeek, "
                           "StudyTypeID, SubjectID, EmployeeID, EmployeeID2, KafedraID, AuditoryID, beg_nedeli, end_nedeli, "
                           "ZUR_user, id_time, Sh_Date FROM (SELECT DISTINCT ScheduleID FROM SCHScheduleGroups "
                           "WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND GroupID IN (") +
            marks.join(QStringLiteral(", ")) + QStringLiteral(")) c JOIN SCHSchedule s ON s.ID = c.ScheduleID");
        int copied = 0;
        measure(
            state, s, {engineName, QStringLiteral("rollover_50_groups"), lessons},
            [&] {
                // Each call previews and then applies, both timed. copied is the number of new
                // ids.
                LessonRollover rollover(s.dm);
                const RolloverPlan plan = rollover.preview(r);
                copied = int(rollover.apply(r, plan, nullptr).newIds.size());
            },
            [&] {
                // The baseline's copy is rolled back, so only the rollover's rows need the owner's
                // delete.
                s.dm.beginTransaction();
                s.dm.execute(copyRows, values);
                s.dm.rollback();
            },
            [&] { s.owner.execute(QStringLiteral("DELETE FROM SCHSchedule WHERE AcadYearID = ?"), {r.toYear}); }, copied);
        // copied is still 0 when measure is called, so the row figure is written afterwards with
        // the last apply's count.
        results[{engineName, QStringLiteral("rollover_50_groups"), lessons}].rows = copied;
    })->UseManualTime()->MinTime(1.0);
}

// Writing to /proc/self/clear_refs resets the peak that VmHWM reports, so the peak read afterwards
// belongs to the operation that follows. Where the file cannot be opened, nothing happens.
void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// The published site. publish_semester writes the whole semester of the session's year (every
// page and calendar, the index) into a fresh folder, against the bare read of the semester's rows
// of the lesson view that it cannot avoid, with the process's peak memory. publish_after_save is
// the watcher's work after one save of the board's group (its group, teacher and auditory
// touched), against the board's own read of that group.
void registerPublish(Engine engine, int lessons) {
    const QString engineName = engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    auto name = [&](const char* op) { return QStringLiteral("%1/%2/%3").arg(QLatin1String(op), engineName).arg(lessons).toStdString(); };
    // A semester with no SCHSemesterCalendar row gets one. It starts on 1 September of the year's
    // u_god for autumn, or on 9 February of the next year for spring. Bell p starts at 8:00 plus
    // (p - 1) * 85 minutes and ends 80 minutes later, so pair 2 runs from 9:25 to 10:45.
    auto prepare = [](Session& s) {
        // Databases generated before the teaching calendar have none: the semester gets one.
        if (scalar(s.owner.connection(), QStringLiteral("SELECT 1 FROM SCHSemesterCalendar WHERE AcadYearID = ? AND IsSemestrAutumn = ?"),
                   {s.year, s.autumn})
                .isNull()) {
            TeachingCalendar c = loadTeachingCalendar(s.owner.connection());
            const int start = scalar(s.owner.connection(), QStringLiteral("SELECT u_god FROM a_year WHERE id_a_year = ?"), {s.year}).toInt();
            c.semesters.clear();
            c.semesters << SemesterStart{s.year, s.autumn, s.autumn ? QDate(start, 9, 1) : QDate(start + 1, 2, 9), 1, 18, QString(), start};
            c.bells.clear();
            for (int p = 1; p <= 11; ++p)
                c.bells << BellTime{p, QTime(8, 0).addSecs(p * 85 * 60 - 85 * 60), QTime(8, 0).addSecs(p * 85 * 60 - 5 * 60)};
            saveTeachingCalendar(s.owner.connection(), c);
        }
    };
    // The baseline reads the semester's rows of SCHScheduleList with the columns named here.
    const QString semesterRows = QStringLiteral("SELECT ID, WeekDayID, PairNumber, SubGroup, EveryWeek, GroupID, GroupName, StudyTypeName, "
                                                "SubjectName, EmployeeID, FIO, FullFIO, EmployeeID2, FIO2, AuditoryID, AuditoryName, "
                                                "beg_nedeli, end_nedeli FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                                "ORDER BY ID, GroupName");
    benchmark::RegisterBenchmark(name("publish_semester").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        prepare(s);
        const Key key{engineName, QStringLiteral("publish_semester"), lessons};
        Figures& f = results[key];
        for (auto _ : state) {
            QTemporaryDir out;
            PublishRequest r;
            r.yearId = s.year;
            r.autumn = s.autumn;
            r.outputFolder = out.path();
            r.templatesFolder = QStringLiteral(TT_SOURCE_DIR "/templates/site");
            // before is taken after the peak reset. The growth is the peak minus before, and both
            // figures keep their largest value over the iterations.
            resetPeakResident();
            const double before = residentMb("VmRSS:");
            s.dm.resetStatementCount();
            const auto t0 = Clock::now();
            const PublishCounts counts = SitePublisher(s.dm.connection(), r).publishAll();
            const auto t1 = Clock::now();
            f.statements = s.dm.statementCount();
            const double peak = residentMb("VmHWM:");
            f.peakMb = std::max(f.peakMb, peak);
            f.growthMb = std::max(f.growthMb, peak - before);
            // The row figure is the page count of the last publication.
            f.rows = counts.pages;
            const auto t2 = Clock::now();
            fetchAll(s.dm.run(semesterRows, {s.year, s.autumn}));
            const auto t3 = Clock::now();
            state.SetIterationTime(seconds(t1 - t0));
            f.add(seconds(t1 - t0), seconds(t3 - t2));
        }
        state.counters["ratio_to_baseline"] = f.baselineSeconds > 0 ? f.operationSeconds / f.baselineSeconds : 0;
        state.counters["pages"] = f.rows;
        state.counters["peak_MB"] = f.peakMb;
    })->UseManualTime()->Iterations(3);

    benchmark::RegisterBenchmark(name("publish_after_save").c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        prepare(s);
        QTemporaryDir out;
        PublishRequest r;
        r.yearId = s.year;
        r.autumn = s.autumn;
        r.outputFolder = out.path();
        r.templatesFolder = QStringLiteral(TT_SOURCE_DIR "/templates/site");
        // The publisher is built and publishes the whole site once before measuring, so
        // publishChange updates an existing site.
        SitePublisher publisher(s.dm.connection(), r);
        publisher.publishAll();
        // What the change log says of a save of one of the group's lessons.
        Change change;
        change.year = s.year;
        change.autumn = s.autumn;
        change.day = s.lessonDay;
        change.pair = s.lessonPair;
        change.groups = {s.group};
        QSqlQuery& q = s.dm.run(QStringLiteral("SELECT EmployeeID, AuditoryID FROM SCHScheduleList WHERE AcadYearID = ? AND "
                                               "IsSemestrAutumn = ? AND GroupID = ? AND EmployeeID <> 0 AND AuditoryID <> 0 LIMIT 1"),
                                {s.year, s.autumn, s.group});
        // When no lesson of the group has both a teacher and an auditory, the change carries only
        // the group.
        if (q.next()) {
            change.teachers = {q.value(0).toLongLong()};
            change.auditories = {q.value(1).toLongLong()};
        }
        q.finish();
        int pages = 0;
        measure(
            state, s, {engineName, QStringLiteral("publish_after_save"), lessons}, [&] { pages = publisher.publishChange(change).pages; },
            [&] {
                fetchAll(s.dm.run(QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                                 "AND GroupID = ? ORDER BY SubGroup"),
                                  {s.year, s.autumn, s.group}));
            },
            [] {}, 3);
        // The row figure becomes the pages the last publishChange rewrote, in place of the fixed 3
        // passed to measure.
        results[{engineName, QStringLiteral("publish_after_save"), lessons}].rows = pages;
    })->UseManualTime()->MinTime(1.0);
}

// The spreadsheet exports of the largest faculty. The groups export is run on the first 10, 100
// and 300 groups with lessons (the largest faculty first, then the next ones when it has fewer),
// so that the time per sheet can be compared, and on 500 for the peak memory; the baseline is
// the one read of the lessons that the export cannot avoid.
void registerExports(Engine engine, int lessons) {
    const QString engineName = engine == Engine::SQLite ? QStringLiteral("sqlite") : QStringLiteral("postgres");
    auto name = [&](const QString& op) { return QStringLiteral("%1/%2/%3").arg(op, engineName).arg(lessons).toStdString(); };

    // groupIds and groupNames are parallel lists of the groups with lessons in the semester.
    // Faculties with the most groups come first, then faculty id, group name and group id.
    struct Faculties {
        QString largestByTeachers;
        QStringList groupIds, groupNames;  // groups with lessons, the largest faculty's first
    };
    auto faculties = [](Session& s) {
        Faculties f;
        // The faculty with the most distinct teachers through teacher_job and kafedra, lower id on
        // ties, is the one the teachers' export runs on.
        f.largestByTeachers = scalar(s.dm.connection(),
                                     QStringLiteral("SELECT k.id_faculty FROM teacher_job j JOIN kafedra k ON k.id_kafedra = j.id_kafedra "
                                                    "GROUP BY k.id_faculty ORDER BY COUNT(DISTINCT j.id_teacher) DESC, k.id_faculty LIMIT 1"))
                                  .toString();
        QSqlQuery& q = s.dm.run(QStringLiteral("SELECT g.id_group, g.p20 FROM \"group\" g JOIN (SELECT id_faculty, COUNT(*) AS n FROM \"group\" "
                                               "GROUP BY id_faculty) f ON f.id_faculty = g.id_faculty WHERE EXISTS (SELECT 1 FROM "
                                               "SCHScheduleGroups sg WHERE sg.GroupID = g.id_group AND sg.AcadYearID = ? AND "
                                               "sg.IsSemestrAutumn = ?) ORDER BY f.n DESC, g.id_faculty, g.p20, g.id_group"),
                                {s.year, s.autumn});
        while (q.next()) {
            f.groupIds << q.value(0).toString();
            f.groupNames << q.value(1).toString();
        }
        q.finish();
        return f;
    };

    // The shared loop of the exports. Each iteration gets a fresh output folder, resets the peak
    // memory before the export and reads it after, times the export, then times the baseline on
    // its own. An empty file name ends the benchmark.
    auto runExport = [engineName, lessons](benchmark::State& state, const QString& op, ExportKind kind, const ExportRequest& request,
                                           int sheets, const std::function<void(Session&)>& baseline, Engine engine) {
        Session& s = sessionFor(engine, lessons);
        const Key key{engineName, op, lessons};
        Figures& f = results[key];
        f.rows = sheets;
        for (auto _ : state) {
            QTemporaryDir out;
            ExportRequest r = request;
            r.outputFolder = out.path();
            resetPeakResident();
            const double before = residentMb("VmRSS:");
            s.dm.resetStatementCount();
            const auto t0 = Clock::now();
            // ScheduleExport runs on the session's context, so any question it asks goes to
            // SilentUser.
            const QString file = ScheduleExport(*s.ctx, r).run(kind);
            const auto t1 = Clock::now();
            f.statements = s.dm.statementCount();
            const double peak = residentMb("VmHWM:");
            f.peakMb = std::max(f.peakMb, peak);
            f.growthMb = std::max(f.growthMb, peak - before);
            if (file.isEmpty()) {
                state.SkipWithError(("the export failed: " + s.ui.last.toStdString()).c_str());
                break;
            }
            const auto t2 = Clock::now();
            baseline(s);
            const auto t3 = Clock::now();
            state.SetIterationTime(seconds(t1 - t0));
            f.add(seconds(t1 - t0), seconds(t3 - t2));
        }
        state.counters["ratio_to_baseline"] = f.baselineSeconds > 0 ? f.operationSeconds / f.baselineSeconds : 0;
        state.counters["statements"] = double(f.statements);
        state.counters["sheets"] = f.rows;
        state.counters["peak_MB"] = f.peakMb;
        state.counters["growth_MB"] = f.growthMb;
    };

    // Request fields common to every export. The year and faculty names are fixed labels, and the
    // semester name follows autumn.
    auto request = [](Session& s) {
        ExportRequest r;
        r.acadYearId = QString::number(s.year);
        r.acadYearName = QStringLiteral("год");
        r.isSemestrAutumn = s.autumn;
        r.semesterName = s.autumn ? QStringLiteral("Осенний") : QStringLiteral("Весенний");
        r.facultyName = QStringLiteral("факультет");
        r.templatesFolder = QStringLiteral(TT_SOURCE_DIR "/templates");
        return r;
    };

    // wanted caps the group list; with fewer groups the export is smaller and the sheet figure
    // shows the real count. Runs of 300 and 500 groups do 2 iterations, smaller ones 5.
    for (const int wanted : {10, 100, 300, 500}) {
        const QString op = QStringLiteral("export_by_groups_%1").arg(wanted);
        benchmark::RegisterBenchmark(name(op).c_str(), [=](benchmark::State& state) {
            Session& s = sessionFor(engine, lessons);
            const Faculties f = faculties(s);
            ExportRequest r = request(s);
            r.groupIds = f.groupIds.mid(0, wanted);
            r.groupNames = f.groupNames.mid(0, wanted);
            // The baseline reads exactly the groups the request holds.
            const BareRead read = groupsLessonsRead(s, r.groupIds);
            runExport(state, op, ExportKind::ByGroups1, r, int(r.groupIds.size()),
                      [read](Session& s2) { fetchAll(s2.dm.run(read.sql, read.values)); }, engine);
        })->UseManualTime()->Iterations(wanted >= 300 ? 2 : 5);
    }

    benchmark::RegisterBenchmark(name(QStringLiteral("export_by_teacher_largest_faculty")).c_str(), [=](benchmark::State& state) {
        Session& s = sessionFor(engine, lessons);
        const Faculties f = faculties(s);
        ExportRequest r = request(s);
        r.facultyId = f.largestByTeachers;
        // Counts the faculty's teachers who appear as first or second teacher of a lesson in the
        // semester. That count becomes the sheet figure.
        const int teachers =
            scalar(s.dm.connection(),
                   QStringLiteral("SELECT COUNT(DISTINCT id_teacher) FROM SCHEmployeeList WHERE id_faculty = ? AND id_teacher IN "
                                  "(SELECT EmployeeID FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                  "UNION SELECT EmployeeID2 FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ?)"),
                   {r.facultyId.toInt(), s.year, s.autumn, s.year, s.autumn})
                .toInt();
        // The baseline reads the semester's lessons whose first or second teacher belongs to the
        // faculty. The faculty id is bound twice, once for each teacher column.
        const QString read = QStringLiteral("SELECT ID, WeekDayID, PairNumber, SubGroup, EveryWeek, EmployeeID, EmployeeID2, Groups, "
                                            "StudyTypeName, AuditoryName, SubjectName FROM SCHScheduleList "
                                            "WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND ID IN (SELECT s.ID FROM SCHSchedule s "
                                            "WHERE s.AcadYearID = ? AND s.IsSemestrAutumn = ? AND (s.EmployeeID IN "
                                            "(SELECT id_teacher FROM SCHEmployeeList WHERE id_faculty = ?) OR s.EmployeeID2 IN "
                                            "(SELECT id_teacher FROM SCHEmployeeList WHERE id_faculty = ?))) ORDER BY ID");
        const QVariantList values{s.year, s.autumn, s.year, s.autumn, r.facultyId.toInt(), r.facultyId.toInt()};
        runExport(state, QStringLiteral("export_by_teacher_largest_faculty"), ExportKind::ByEmployees, r, teachers,
                  [read, values](Session& s2) { fetchAll(s2.dm.run(read, values)); }, engine);
    })->UseManualTime()->Iterations(3);
}

// nth_element on the copy puts the middle element in place. For an even count it takes the upper
// of the two middle values, so four times give the third smallest.
double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    const auto middle = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    return *middle;
}

void printSummary() {
    std::cout << "\nSummary (medians of every iteration; ratios measured in this run)\n";
    std::cout << std::left << std::setw(34) << "operation" << std::setw(10) << "engine" << std::setw(10) << "lessons"
              << std::setw(12) << "ms" << std::setw(14) << "vs baseline" << std::setw(12) << "statements"
              << std::setw(8) << "rows" << "vs smallest\n";
    // Each engine and operation's first printed row sets its base for vs smallest. Key ordering
    // makes that row the smallest size.
    std::map<std::pair<QString, QString>, double> smallest;
    for (const auto& [key, f] : results) {
        if (f.iterations == 0)
            continue;
        const double operation = median(f.operationTimes);
        const double baseline = median(f.baselineTimes);
        auto& base = smallest[{key.engine, key.operation}];
        // The first row seen for an engine and operation stores its median here, and every later
        // size divides by it.
        if (base == 0)
            base = operation;  // sizes come in ascending order
        std::cout << std::setw(34) << key.operation.toStdString() << std::setw(10) << key.engine.toStdString()
                  << std::setw(10) << key.lessons << std::setw(12) << std::fixed << std::setprecision(3) << operation * 1000
                  << std::setw(14) << std::setprecision(2) << (baseline > 0 ? operation / baseline : 0) << std::setw(12)
                  << f.statements << std::setw(8) << f.rows << std::setprecision(2) << operation / base << "\n";
    }
    // The delay from another clerk's commit to the refreshed board.
    std::cout << "\nCommit to refreshed board on another connection (ms)\n";
    std::cout << std::left << std::setw(10) << "engine" << std::setw(10) << "lessons" << std::setw(12) << "median"
              << std::setw(12) << "p95" << "max\n";
    for (const auto& [key, f] : results) {
        if (f.iterations == 0 || key.operation != QLatin1String("live_refresh_delay"))
            continue;
        std::vector<double> delays = f.operationTimes;
        std::sort(delays.begin(), delays.end());
        // The p95 index is floor(n * 0.95), capped at n - 1. With 40 delays that is index 38, the
        // second largest.
        const double p95 = delays.at(std::min(delays.size() - 1, size_t(double(delays.size()) * 0.95)));
        std::cout << std::setw(10) << key.engine.toStdString() << std::setw(10) << key.lessons << std::setw(12) << std::fixed
                  << std::setprecision(1) << median(delays) * 1000 << std::setw(12) << p95 * 1000 << delays.back() * 1000
                  << "\n";
    }
    std::cout << "\nFrom the press of \"Вход\" to the filled board (ms; the password check is the stored hash\n"
                 "verified once, on the engine that keeps it)\n";
    std::cout << std::left << std::setw(10) << "engine" << std::setw(10) << "lessons" << std::setw(12) << "total"
              << std::setw(16) << "password check" << std::setw(12) << "the rest" << std::setw(12) << "statements"
              << "board lessons\n";
    for (const auto& [key, f] : startupResults) {
        if (f.total.empty())
            continue;
        // the rest is the median total minus the median password check.
        const double total = median(f.total) * 1000, check = median(f.passwordCheck) * 1000;
        std::cout << std::setw(10) << key.engine.toStdString() << std::setw(10) << key.lessons << std::setw(12) << std::fixed
                  << std::setprecision(1) << total << std::setw(16) << check << std::setw(12) << total - check
                  << std::setw(12) << f.statements << f.boardLessons << "\n";
    }
    // The published site: the whole semester's time and the process's peak memory, and the
    // watcher's rewrite after one save.
    std::cout << "\nPublished site (s; peak resident memory of the process during the publication)\n";
    std::cout << std::left << std::setw(24) << "operation" << std::setw(10) << "engine" << std::setw(10) << "lessons"
              << std::setw(8) << "pages" << std::setw(12) << "seconds" << std::setw(14) << "vs baseline" << "peak MB\n";
    for (const auto& [key, f] : results) {
        if (f.iterations == 0 || !key.operation.startsWith(QLatin1String("publish_")))
            continue;
        const double baseline = median(f.baselineTimes);
        std::cout << std::setw(24) << key.operation.toStdString() << std::setw(10) << key.engine.toStdString() << std::setw(10)
                  << key.lessons << std::setw(8) << f.rows << std::setw(12) << std::fixed << std::setprecision(3)
                  << median(f.operationTimes) << std::setw(14) << std::setprecision(2)
                  << (baseline > 0 ? median(f.operationTimes) / baseline : 0) << std::setprecision(1) << f.peakMb << "\n";
    }
    // The exports: time per sheet against the smallest export of the same kind and database.
    std::cout << "\nExports (per sheet; the process's peak resident memory during the export, and its growth\n"
                 "above the resident memory before the export)\n";
    std::cout << std::left << std::setw(36) << "operation" << std::setw(10) << "engine" << std::setw(10) << "lessons"
              << std::setw(8) << "sheets" << std::setw(12) << "ms/sheet" << std::setw(16) << "vs 10 sheets"
              << std::setw(12) << "statements" << std::setw(10) << "peak MB" << "growth MB\n";
    // The first pass finds export_by_groups_10's time per sheet for each engine and size, the
    // reference for vs 10 sheets. A size with no such run shows 0.
    std::map<std::pair<QString, int>, double> perSheet10;
    for (const auto& [key, f] : results) {
        if (f.iterations == 0 || !key.operation.startsWith(QLatin1String("export_")))
            continue;
        // Divides by the sheet count, at least 1, so a run with no sheets still prints.
        const double perSheet = median(f.operationTimes) / std::max(f.rows, 1);
        if (key.operation == QLatin1String("export_by_groups_10"))
            perSheet10[{key.engine, key.lessons}] = perSheet;
    }
    for (const auto& [key, f] : results) {
        if (f.iterations == 0 || !key.operation.startsWith(QLatin1String("export_")))
            continue;
        const double perSheet = median(f.operationTimes) / std::max(f.rows, 1);
        const double base = perSheet10[{key.engine, key.lessons}];
        std::cout << std::setw(36) << key.operation.toStdString() << std::setw(10) << key.engine.toStdString() << std::setw(10)
                  << key.lessons << std::setw(8) << f.rows << std::setw(12) << std::fixed << std::setprecision(3)
                  << perSheet * 1000 << std::setw(16) << std::setprecision(2) << (base > 0 ? perSheet / base : 0)
                  << std::setw(12) << f.statements << std::setprecision(1) << std::setw(10) << f.peakMb << f.growthMb << "\n";
    }
}

}  // namespace
}  // namespace tt::bench

// Sizes come from TT_BENCH_SIZES, a comma list that defaults to 10000, 100000 and 1000000. Engines
// come from TT_BENCH_ENGINES, matched by substring, and PostgreSQL is left out without TT_PG_HOST.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QList<int> sizes;
    for (const QString& s : env.value(QStringLiteral("TT_BENCH_SIZES"), QStringLiteral("10000,100000,1000000")).split(QLatin1Char(',')))
        sizes << s.trimmed().toInt();
    QList<tt::Engine> engines;
    const QString wanted = env.value(QStringLiteral("TT_BENCH_ENGINES"), QStringLiteral("sqlite,postgres"));
    if (wanted.contains(QLatin1String("sqlite")))
        engines << tt::Engine::SQLite;
    if (wanted.contains(QLatin1String("postgres"))) {
        if (env.value(QStringLiteral("TT_PG_HOST")).isEmpty())
            std::cerr << "PostgreSQL left out: set TT_PG_HOST, TT_PG_PORT, TT_PG_USER" << std::endl;
        else
            engines << tt::Engine::PostgreSQL;
    }
    // Everything is registered before Initialize, which then filters the benchmarks by the command
    // line. Each group is registered for every engine and size in turn, and that registration
    // order is the run order.
    for (const tt::Engine engine : engines)
        for (const int size : sizes)
            tt::bench::registerFor(engine, size);
    for (const tt::Engine engine : engines)
        for (const int size : sizes)
            tt::bench::registerRollover(engine, size);
    for (const tt::Engine engine : engines)
        for (const int size : sizes)
            tt::bench::registerStartup(engine, size);
    for (const tt::Engine engine : engines)
        for (const int size : sizes)
            tt::bench::registerExports(engine, size);
    for (const tt::Engine engine : engines)
        for (const int size : sizes)
            tt::bench::registerPublish(engine, size);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The summary is printed after all runs, from the figures the benchmarks recorded. Sessions
    // are cleared while the QCoreApplication still exists.
    tt::bench::printSummary();
    tt::bench::sessions().clear();
    return 0;
}
