// The admin command: creating databases with demo data on both engines, the reference rows of a
// new university, calling procedures by name, the connection file, clear refusals of bad
// arguments, and the README's PostgreSQL path run as it is written there.

#include "base/IniFile.h"
#include "base/ProgramPlaces.h"
#include "base/md5.h"
#include "server/AdminCommand.h"
#include "server/ConnectionFile.h"
#include "server/Procedures.h"
#include "server/Provisioning.h"
#include "server/Schema.h"
#include "shell/DataMod.h"
#include "shell/frmLogin.h"
#include "support/ScriptedInteraction.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace tt::test {
namespace {

// Returns the command's exit code as it is. The tests below read three values: 0 when the command
// did its work, 2 when arguments or option values are refused before anything is touched, and 1
// when the database or a file fails or refuses the work.
int admin(const QStringList& args) { return tt::admin::run(args); }

// Runs setup-demo into an empty folder, then follows the connection file it wrote back to the
// database. That database must be an SQLite one at the current schema version, with demo lessons
// and a clerk who must change the password. A settings.ini must appear beside the data folder.
TEST(AdminCommand, SetupDemoMakesADatabaseAConnectionFileAndAClerk) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    ASSERT_EQ(admin({"setup-demo", "--data-dir", data}), 0);
    const TFirstConnectInfo info = readConnectionFile(data + QStringLiteral("/ZUR"));
    const DbTarget target = targetFor(info, data);
    EXPECT_EQ(target.engine, Engine::SQLite);
    {
        // The block ends this handle's life before closeDatabase releases the connection named
        // "demo-check", so the name is no longer in use when it is released.
        QSqlDatabase db = openDatabase(target, QStringLiteral("demo-check"));
        EXPECT_EQ(schema::storedVersion(db), schema::currentVersion());
        EXPECT_GT(scalar(db, QStringLiteral("SELECT COUNT(*) FROM SCHScheduleList")).toInt(), 100);
        EXPECT_EQ(scalar(db, QStringLiteral("SELECT must_change FROM ZUR_User WHERE login = 'clerk'")).toInt(), 1);
    }
    closeDatabase(QStringLiteral("demo-check"));
    // The editor next to it opens on the academic year of today.
    EXPECT_FALSE(ini::readValue(dir.filePath(QStringLiteral("settings.ini")), QStringLiteral("Settings-timetable"),
                                QStringLiteral("AcadYearID"))
                     .isEmpty());
    // A second run does not overwrite the database.
    EXPECT_EQ(admin({"setup-demo", "--data-dir", data}), 1);
}

// One run of the command: its exit code with everything it wrote to stdout and to stderr.
struct Printed {
    int code;
    QString out;
    QString errors;
};

// Both gtest captures must start before the command runs, because usage text and refusals may go
// to either stream. Each Get call ends its capture, and stdout is read into a local first.
Printed adminPrinting(const QStringList& args) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = admin(args);
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    return {code, out, QString::fromStdString(testing::internal::GetCapturedStderr())};
}

// For each of the 18 commands, "--help" and "-h" must exit 0 and print a usage that starts with
// "timetable-admin <command>" followed by a blank or a line end.
TEST(AdminCommand, EveryCommandAnswersHelpWithItsOwnUsage) {
    for (const char* command : {"create", "upgrade", "load-demo", "list", "add-faculty", "add-year", "add-semesters",
                                "add-building", "add-user", "set-password", "lock-user", "unlock-user", "call",
                                "procedures", "write-connection-file", "read-connection-file", "setup-demo", "where"}) {
        SCOPED_TRACE(command);
        // The second form puts -h after a database option, so help must win over "--sqlite x.db".
        // The check below proves x.db is never created in the working folder.
        for (const QStringList& args : {QStringList{QString::fromUtf8(command), "--help"},
                                        QStringList{QString::fromUtf8(command), "--sqlite", "x.db", "-h"}}) {
            const Printed p = adminPrinting(args);
            EXPECT_EQ(p.code, 0) << p.errors.toStdString();
            EXPECT_TRUE(p.out.startsWith(QStringLiteral("timetable-admin ") + QString::fromUtf8(command) + QLatin1Char(' ')) ||
                        p.out.startsWith(QStringLiteral("timetable-admin ") + QString::fromUtf8(command) + QLatin1Char('\n')))
                << p.out.toStdString();
            EXPECT_FALSE(QFile::exists(QStringLiteral("x.db")));
        }
    }
    // The whole list names every command.
    const Printed all = adminPrinting({"--help"});
    EXPECT_EQ(all.code, 0);
    EXPECT_TRUE(all.out.contains(QStringLiteral("timetable-admin add-faculty"))) << all.out.toStdString();
}

// Calls the command with bad arguments in turn. Usage errors give 2, and failures met at run time
// give 1: a second create on the same file, an unknown login, an absent connection file, a server
// that does not answer.
TEST(AdminCommand, BadArgumentsGiveANonZeroExitAndNoCrash) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.db"));
    EXPECT_EQ(admin({}), 2);
    EXPECT_EQ(admin({"frobnicate"}), 2);
    EXPECT_EQ(admin({"create"}), 2);
    EXPECT_EQ(admin({"create", "--sqlite"}), 2);
    EXPECT_EQ(admin({"create", "--sqlite", file, "--pg", "h/x"}), 2);
    EXPECT_EQ(admin({"create", "--pg", "nohost"}), 2);
    // A missing SQLite file given to call counts as a usage error (2), not as a database failure.
    EXPECT_EQ(admin({"call", "--sqlite", dir.filePath(QStringLiteral("missing.db")), "GetFaculty"}), 2);
    ASSERT_EQ(admin({"create", "--sqlite", file}), 0);
    // The file now exists and holds a database, so creating it again is refused with 1.
    EXPECT_EQ(admin({"create", "--sqlite", file}), 1);
    // A call the procedure layer refuses before any statement is a usage error.
    EXPECT_EQ(admin({"call", "--sqlite", file, "NoSuchProcedure"}), 2);
    // An argument without "=" and one whose value is not an integer are both refused as usage. The
    // same call with id_zur_login=1 then succeeds on the fresh database.
    EXPECT_EQ(admin({"call", "--sqlite", file, "GetFaculty", "id_zur_login"}), 2);
    EXPECT_EQ(admin({"call", "--sqlite", file, "GetFaculty", "id_zur_login=abc"}), 2);
    EXPECT_EQ(admin({"call", "--sqlite", file, "GetFaculty", "id_zur_login=1"}), 0);
    EXPECT_EQ(admin({"add-user", "--sqlite", file}), 2);
    EXPECT_EQ(admin({"set-password", "--sqlite", file, "--login", "nobody"}), 1);
    EXPECT_EQ(admin({"load-demo", "--sqlite", file, "--size", "-5"}), 2);
    EXPECT_EQ(admin({"read-connection-file", dir.filePath(QStringLiteral("nothing"))}), 1);
    EXPECT_EQ(admin({"procedures"}), 0);
    // Bad values of options are usage errors too, found before anything is touched.
    EXPECT_EQ(admin({"create", "--pg", "127.0.0.1:1/Not-A-Name"}), 2);
    // A login of 51 characters is refused as a bad value.
    EXPECT_EQ(admin({"add-user", "--sqlite", file, "--login", QString(51, QLatin1Char('x'))}), 2);
    // An option given twice, or one the command does not know, is a usage error even when each
    // value alone would do.
    EXPECT_EQ(admin({"lock-user", "--sqlite", file, "--login", "a", "--login", "b"}), 2);
    EXPECT_EQ(admin({"call", "--sqlite", file, "--sqlite", file, "GetFaculty", "id_zur_login=1"}), 2);
    EXPECT_EQ(admin({"call", "--sqlite", file, "--verbose", "GetFaculty", "id_zur_login=1"}), 2);
    // An unreachable server is a database failure (nothing listens on port 1).
    EXPECT_EQ(admin({"call", "--pg", "127.0.0.1:1/zur", "GetFaculty", "id_zur_login=1"}), 1);
}

// The password reaches write-connection-file only through the variable named by --password-env,
// and it is read back from the file unchanged. The server keeps its port in the SQL field.
TEST(AdminCommand, ConnectionFileWrittenWithThePasswordFromTheEnvironment) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZUR"));
    qputenv("TT_TEST_SECRET", "Секрет1");
    ASSERT_EQ(admin({"write-connection-file", path, "--server", "db.local:5433", "--database", "zur", "--login", "zur_login",
                     "--password-env", "TT_TEST_SECRET"}),
              0);
    const TFirstConnectInfo info = readConnectionFile(path);
    EXPECT_EQ(info.Password, QStringLiteral("Секрет1"));
    EXPECT_EQ(info.SQL, QStringLiteral("db.local:5433"));
    // Leaving out --login is a usage error.
    EXPECT_EQ(admin({"write-connection-file", path, "--server", "s", "--database", "d"}), 2);
    // A value that does not fit the file is a bad value: usage error, and no file is written.
    const QString other = dir.filePath(QStringLiteral("ZUR2"));
    // The login here has 26 characters. It is refused with 2, and the check that follows proves no
    // file was written.
    EXPECT_EQ(admin({"write-connection-file", other, "--server", "s", "--database", "d", "--login",
                     "a-login-longer-than-twenty"}),
              2);
    EXPECT_FALSE(QFile::exists(other));
}

TEST(AdminCommand, CreatesAPostgresDatabaseWithDemoDataAndCallsProcedures) {
    // Without a reachable PostgreSQL admin target the test is skipped, not failed.
    const std::optional<DbTarget> server = postgresAdmin();
    if (!server)
        GTEST_SKIP() << "needs TT_PG_HOST";
    QTemporaryDir dir;
    const QString name = uniqueDatabaseName();
    const QString where = QStringLiteral("%1:%2/%3").arg(server->host).arg(server->port).arg(name);
    const QString zur = dir.filePath(QStringLiteral("ZUR"));
    // One run creates the database, loads demo data and writes the connection file. The later
    // steps call a procedure, add a user and upgrade the schema against it.
    ASSERT_EQ(admin({"create", "--pg", where, "--admin-user", server->user, "--demo", "--connection-file", zur}), 0);
    EXPECT_EQ(admin({"call", "--pg", where, "--admin-user", server->user, "SCHIsScheduleCellFull", "AcadYearID=1",
                     "IsStudySessionWinter=1", "WeekDay=1", "PairNumber=1", "GroupID=1"}),
              0);
    EXPECT_EQ(admin({"add-user", "--pg", where, "--admin-user", server->user, "--login", "clerk"}), 0);
    EXPECT_EQ(admin({"upgrade", "--pg", where, "--admin-user", server->user}), 0);
    const TFirstConnectInfo info = readConnectionFile(zur);
    // The connection file names the new database, and its login is the database name plus
    // "_login".
    EXPECT_EQ(info.Login, name + QStringLiteral("_login"));
    EXPECT_EQ(info.DB, name);
    provision::dropPostgres(*server, name);
}

// The README's commands of one section, as written: each line of its ```sh blocks that runs
// timetable-admin, with the shell's quoting undone.
struct ReadmeCommand {
    // The README line as written, before substitution. It is used in traces and compared against
    // what create printed.
    QString line;
    QMap<QString, QString> environment;  // VAR='value' before the command
    QStringList arguments;               // after "timetable-admin"
};

// Splits a shell line into words. Runs of blanks separate words, and single or double quotes group
// text and are dropped. Backslash escapes are not handled. For example "ZUR_PASSWORD='a b'
// timetable-admin x" gives "ZUR_PASSWORD=a b", "timetable-admin" and "x".
QStringList shellWords(const QString& line) {
    QStringList words;
    QString word;
    bool inWord = false;
    QChar quote;
    for (const QChar ch : line) {
        // Inside quotes only the same quote closes them, so a double quote within single quotes
        // stays in the word.
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            else
                word += ch;
        } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            quote = ch;
            // Marking the word started here makes an empty pair of quotes ('') yield an empty word
            // instead of nothing.
            inWord = true;
        } else if (ch.isSpace()) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += ch;
            inWord = true;
        }
    }
    // The last word has no blank after it and is added here.
    if (inWord)
        words << word;
    return words;
}

// Finds README.md two folders above this source file through __FILE__, and yields nothing if the
// file cannot be opened. Only lines in ```sh blocks under the exact heading are taken, and only
// those that contain "timetable-admin ". Each taken line is substituted, split into words and
// separated into leading assignments and arguments.
QList<ReadmeCommand> readmeCommands(const QString& heading, const std::function<QString(QString)>& substitute) {
    QFile readme(QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../../README.md")));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    QList<ReadmeCommand> commands;
    bool inSection = false;
    bool inBlock = false;
    for (const QString& line : lines) {
        // A "#" line counts as a heading only outside a block, so a shell comment inside a ```sh
        // block does not end the section.
        if (line.startsWith(QLatin1String("#")) && !inBlock) {
            inSection = line == heading;
            continue;
        }
        if (!inSection)
            continue;
        if (line.startsWith(QLatin1String("```"))) {
            // Any fence ends an open block. An opening fence counts only when it is exactly
            // "```sh", so the lines of a "```bash" block are skipped.
            inBlock = !inBlock && line == QLatin1String("```sh");
            continue;
        }
        if (!inBlock || !line.contains(QLatin1String("timetable-admin ")))
            continue;
        ReadmeCommand c;
        c.line = line;
        QStringList words = shellWords(substitute(line));
        // Words before the command word are taken as VAR=value. The name ends at the first "=" and
        // the value keeps the rest, so "A=b=c" gives A with "b=c".
        while (!words.isEmpty() && words.first() != QLatin1String("timetable-admin")) {
            const QString assignment = words.takeFirst();
            c.environment.insert(assignment.section(QLatin1Char('='), 0, 0), assignment.section(QLatin1Char('='), 1));
        }
        // Drops "timetable-admin" itself. If the line never had that exact word, every word was
        // taken as an assignment and the arguments are empty; the test then stops on that.
        c.arguments = words.mid(1);
        commands << c;
    }
    return commands;
}

// A configuration of its own for the user's and the system's connection files.
class ConfigFolders {
public:
    // Saves both XDG variables, then points them into a temporary folder. Connection files written
    // for the user or for the system then land under home/.config and etc/xdg of that folder.
    ConfigFolders() : home_(qgetenv("XDG_CONFIG_HOME")), dirs_(qgetenv("XDG_CONFIG_DIRS")) {
        qputenv("XDG_CONFIG_HOME", root_.filePath(QStringLiteral("home/.config")).toUtf8());
        qputenv("XDG_CONFIG_DIRS", root_.filePath(QStringLiteral("etc/xdg")).toUtf8());
    }
    // The variables are restored in the destructor body, which runs before the members are
    // destroyed, so this happens before the temporary folder is removed.
    ~ConfigFolders() {
        qputenv("XDG_CONFIG_HOME", home_);
        qputenv("XDG_CONFIG_DIRS", dirs_);
    }
    // A path inside the temporary folder, e.g. "etc/xdg/" for the system's configuration.
    QString path(const QString& relative) const { return root_.filePath(relative); }

private:
    QTemporaryDir root_;
    QByteArray home_;
    QByteArray dirs_;
};

// A new university's administrator follows the README: a PostgreSQL database, its faculty, year,
// semesters and building, a clerk of that faculty, and the connection file written with exactly
// what `create` printed; the clerk then logs in from a computer with that file, changes the
// one-time password to one with punctuation and logs in with it again.
TEST(AdminCommand, TheReadmesPostgresPathWorksAsWritten) {
    // Like the other PostgreSQL test, this one is skipped when no admin target is available.
    const std::optional<DbTarget> server = postgresAdmin();
    if (!server)
        GTEST_SKIP() << "needs TT_PG_HOST";
    ConfigFolders folders;
    const QString name = uniqueDatabaseName();
    const QString hostPort = QStringLiteral("%1:%2").arg(server->host).arg(server->port);
    // Rewrites the README's example server, database and login names into the test server and a
    // unique database. The order matters: "db.univ.local:5432/zur" must be replaced before the
    // bare host and port, or the shorter match would leave "/zur" behind.
    auto substitute = [&](QString line) {
        return line.replace(QStringLiteral("db.univ.local:5432/zur"), hostPort + QLatin1Char('/') + name)
            .replace(QStringLiteral("db.univ.local:5432"), hostPort)
            .replace(QStringLiteral("--database zur "), QStringLiteral("--database %1 ").arg(name))
            .replace(QStringLiteral("zur_login"), name + QStringLiteral("_login"))
            .replace(QStringLiteral("--admin-user postgres"), QStringLiteral("--admin-user ") + server->user);
    };
    const QList<ReadmeCommand> commands = readmeCommands(QStringLiteral("### A university's PostgreSQL server"), substitute);
    // The README section must yield at least 8 commands, so an unreadable README or a renamed
    // heading fails here.
    ASSERT_GE(commands.size(), 8);
    QString printedCommand;
    QString oneTimePassword;
    QString firstStagePassword;
    for (const ReadmeCommand& c : commands) {
        SCOPED_TRACE(c.line.toStdString());
        ASSERT_FALSE(c.arguments.isEmpty());
        const QString command = c.arguments.first();
        // Each variable named on a line is set to the password create printed, whatever value the
        // README gives it. Before create has run, that password is still empty.
        for (auto it = c.environment.cbegin(); it != c.environment.cend(); ++it)
            qputenv(it.key().toUtf8(), firstStagePassword.toUtf8());  // what create printed
        // After substitution, the README's line must equal the command create printed, once every
        // ='…' value is masked on both sides.
        if (command == QLatin1String("write-connection-file")) {
            // The README's line is the one create printed, but for the password itself.
            static const QRegularExpression quoted(QStringLiteral("='[^']*'"));
            EXPECT_EQ(substitute(c.line).replace(quoted, QStringLiteral("='…'")),
                      QString(printedCommand).replace(quoted, QStringLiteral("='…'")));
        }
        const Printed p = adminPrinting(c.arguments);
        ASSERT_EQ(p.code, 0) << p.out.toStdString() << p.errors.toStdString();
        // create prints the connection command starting with ZUR_PASSWORD='. The last such line is
        // kept, and its password is the text between the first two single quotes.
        if (command == QLatin1String("create")) {
            for (const QString& line : p.out.split(QLatin1Char('\n')))
                if (line.trimmed().startsWith(QLatin1String("ZUR_PASSWORD='")))
                    printedCommand = line.trimmed();
            firstStagePassword = printedCommand.section(QLatin1Char('\''), 1, 1);
            ASSERT_FALSE(firstStagePassword.isEmpty()) << p.out.toStdString();
        }
        if (command == QLatin1String("add-user")) {
            // The one-time password is whatever non-blank run follows the printed label in
            // add-user's output.
            static const QRegularExpression printed(QStringLiteral("Одноразовый пароль: (\\S+)"));
            oneTimePassword = printed.match(p.out).captured(1);
        }
        if (command == QLatin1String("list")) {
            EXPECT_TRUE(p.out.contains(QStringLiteral("Факультет экономики и управления"))) << p.out.toStdString();
        }
    }
    // Only the variables named on the last README command are unset here.
    for (auto it = commands.last().environment.cbegin(); it != commands.last().environment.cend(); ++it)
        qunsetenv(it.key().toUtf8());
    ASSERT_FALSE(oneTimePassword.isEmpty());
    // The README's write-connection-file must have put the file into the system configuration,
    // under the temporary etc/xdg.
    ASSERT_TRUE(QFileInfo::exists(folders.path(QStringLiteral("etc/xdg/")) + places::configFolderName() +
                                  QStringLiteral("/Data/ZUR")));

    // A clerk's computer: the program in a folder of its own, the connection file the system's.
    QTemporaryDir program;
    TDM dm;
    ScriptedInteraction ui;
    // The program lives in a fresh folder with no connection file of its own, so the login window
    // has to use the system one.
    AppContext ctx(dm, ui, program.filePath(QStringLiteral("timetable")));
    const QString fresh = QStringLiteral("Мой-пароль, 2026!");
    {
        TformLogin login(ctx);
        login.FormCreate();
        // The login window's line shows the database and server read from that connection file.
        EXPECT_EQ(login.DatabaseLine, QStringLiteral("База данных: %1 на сервере %2").arg(name, hostPort));
        login.Login_Edit = QStringLiteral("ivanova");
        login.Password_Edit = oneTimePassword;
        // The one-time password must be accepted but force a password change. RzLabel1 carries the
        // window's reason when it is not.
        login.SpeedButton2Click();
        ASSERT_TRUE(login.ChangePassword) << login.RzLabel1.toStdString();
        // The new password holds a comma, a blank and an exclamation mark. It is typed twice, and
        // the second click must end the window with mrOk.
        login.Edit1 = fresh;
        login.Edit2 = fresh;
        login.SpeedButton2Click();
        ASSERT_EQ(login.ModalResult, mrOk) << login.RzLabel1.toStdString();
    }
    // Closing the data module makes the second login connect from scratch with the new password.
    dm.close();
    {
        TformLogin again(ctx);
        again.FormCreate();
        EXPECT_EQ(again.Login_Edit, QStringLiteral("ivanova"));  // remembered
        again.Password_Edit = fresh;
        again.SpeedButton2Click();
        EXPECT_EQ(again.ModalResult, mrOk) << again.RzLabel1.toStdString();
        // The clerk's faculty is the one the README named.
        QSqlQuery& q = dm.run(QStringLiteral("SELECT id_faculty, \"p23-1\" FROM faculty"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("ФЭУ"));
    }
    dm.close();
    // Removes the test database from the server.
    provision::dropPostgres(*server, name);
}

// The call command against a database of either engine.
class AdminCall : public EngineTest {
protected:
    // The base SetUp may skip the test, for example when no server is set up for the engine.
    // Otherwise reference data and one lesson with teacher 1 and auditory 1 are inserted, so the
    // procedures have rows to find.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        insertReferenceData(db());
        LessonSpec l;
        l.teacher = 1;
        l.auditory = 1;
        insertLesson(db(), l);
    }

    // The database options of the command for this test's database.
    QStringList where() {
        // Builds the command's database options for this test's target, adding --admin-user only
        // for PostgreSQL.
        const DbTarget& t = database().target();
        if (t.engine == Engine::SQLite)
            return {QStringLiteral("--sqlite"), t.sqlitePath};
        return {QStringLiteral("--pg"), QStringLiteral("%1:%2/%3").arg(t.host).arg(t.port).arg(t.database),
                QStringLiteral("--admin-user"), t.user};
    }

    struct Outcome {
        int code;
        QString errors;
    };

    // Only stderr is captured, because the cases check the refusal text and not the printed rows.
    Outcome call(const QString& procedure, const QStringList& arguments) {
        testing::internal::CaptureStderr();
        const int code = admin(QStringList{QStringLiteral("call")} + where() + QStringList{procedure} + arguments);
        return {code, QString::fromStdString(testing::internal::GetCapturedStderr())};
    }

    // What a refused call must leave as it was: the rows and the users' login marks.
    QString snapshot() {
        QStringList parts;
        for (const char* sql : {"SELECT COUNT(*) FROM SCHSchedule", "SELECT COUNT(*) FROM SCHScheduleGroups",
                                "SELECT COUNT(*) FROM ZUR_User", "SELECT COUNT(*) FROM SCHDayOffGroups",
                                "SELECT MAX(last_login) FROM ZUR_User"})
            parts << scalar(db(), QString::fromLatin1(sql)).toString();
        return parts.join(QLatin1Char('|'));
    }
};

// A valid call of each procedure the cases use; a case replaces one of its arguments.
const QMap<QString, QStringList>& validCalls() {
    // Each list is a full set of name=value arguments the procedure accepts. For a name missing
    // from the map, value() gives an empty list.
    static const QMap<QString, QStringList> calls{
        {"SCHObjectsEngaged",
         {"AcadYearID=1", "IsStudySessionWinter=1", "WeekDay=1", "PairNumber=1", "GroupID=1", "EmployeeID=1",
          "AuditoryID=1", "EveryWeek=0", "SubGroup=0", "beg_nedeli=1", "end_nedeli=16"}},
        {"USP_SvobodnyeAuditorii",
         {"AcadYearID=1", "IsSemestrAutumn=1", "WeekDayID=1", "PairNumber=1", "id_korpus=1", "everyWeek=0"}},
        {"SCHLessonExists",
         {"AcadYearID=1", "IsStudySessionWinter=1", "WeekDay=1", "PairNumber=1", "GroupID=1", "EveryWeek=0"}},
        {"SP_Schedule_teacher_Select", {"AcadYearID=1", "id_w_s=1", "EmployeeID=1"}},
    };
    return calls;
}

// One argument replaced in a valid call, and whether the procedure must refuse it.
struct ValueCase {
    const char* procedure;
    const char* parameter;
    const char* value;
    bool refused;
};

// Most cases come in boundary pairs. WeekDay 6 passes and 7 fails, PairNumber 11 passes and 12
// fails, and 2147483647 passes where 2147483648 and 99999999999 fail.
const ValueCase kValueCases[] = {
    {"SCHObjectsEngaged", "WeekDay", "0", true},
    {"SCHObjectsEngaged", "WeekDay", "7", true},
    {"SCHObjectsEngaged", "WeekDay", "Пн", true},
    {"SCHObjectsEngaged", "WeekDay", "6", false},
    {"SCHObjectsEngaged", "PairNumber", "0", true},
    {"SCHObjectsEngaged", "PairNumber", "12", true},
    {"SCHObjectsEngaged", "PairNumber", "11", false},
    {"SCHObjectsEngaged", "EveryWeek", "-1", true},
    {"SCHObjectsEngaged", "EveryWeek", "3", true},
    {"SCHObjectsEngaged", "EveryWeek", "2", false},
    {"SCHObjectsEngaged", "SubGroup", "-1", true},
    {"SCHObjectsEngaged", "SubGroup", "10", true},
    {"SCHObjectsEngaged", "SubGroup", "9", false},
    {"SCHObjectsEngaged", "IsStudySessionWinter", "2", true},
    {"SCHObjectsEngaged", "IsStudySessionWinter", "false", false},
    {"SCHObjectsEngaged", "AcadYearID", "99999999999", true},
    {"SCHObjectsEngaged", "AcadYearID", "2147483647", false},
    {"SCHObjectsEngaged", "AcadYearID", "1.5", true},
    {"SCHObjectsEngaged", "GroupID", "x", true},
    {"SCHObjectsEngaged", "GroupID", "", false},  // an empty id: the call does not concern a group
    {"SCHObjectsEngaged", "EmployeeID", "2147483648", true},
    {"SCHObjectsEngaged", "AuditoryID", "-2147483649", true},
    {"SCHObjectsEngaged", "beg_nedeli", "99999999999999999999", true},
    {"USP_SvobodnyeAuditorii", "WeekDayID", "7", true},
    {"USP_SvobodnyeAuditorii", "everyWeek", "3", true},
    {"USP_SvobodnyeAuditorii", "IsSemestrAutumn", "-1", true},
    {"USP_SvobodnyeAuditorii", "id_korpus", "99999999999", true},
    {"SCHLessonExists", "EveryWeek", "-1", false},  // the board asks about a lesson of any parity
    {"SCHLessonExists", "EveryWeek", "-2", true},
    {"SP_Schedule_teacher_Select", "id_w_s", "3", true},
    {"SP_Schedule_teacher_Select", "id_w_s", "2", false},
};

// Each value goes in as the command line's text and, where it is a number, as the 64-bit integer
// the editor passes: both are refused alike, naming the parameter, before any statement runs.
TEST_P(AdminCall, ValuesOutsideTheirRangeAreRefusedNamingTheParameter) {
    const QString before = snapshot();
    for (const ValueCase& c : kValueCases) {
        const QString procedure = QString::fromUtf8(c.procedure);
        const QString parameter = QString::fromUtf8(c.parameter);
        const QString value = QString::fromUtf8(c.value);
        SCOPED_TRACE((procedure + QLatin1Char(' ') + parameter + QLatin1Char('=') + value).toStdString());
        QStringList arguments;
        ProcParams typed;
        // Every argument keeps its valid text except the one named by the case. For the typed map,
        // non-numeric text becomes 0 through toLongLong.
        for (const QString& a : validCalls().value(procedure)) {
            const QString name = a.section(QLatin1Char('='), 0, 0);
            const QString text = name == parameter ? value : a.section(QLatin1Char('='), 1);
            arguments << name + QLatin1Char('=') + text;
            typed.insert(name, text.toLongLong());
        }
        // Makes sure the case really named a parameter of the call, or the test would only check a
        // valid call.
        ASSERT_TRUE(arguments.contains(parameter + QLatin1Char('=') + value));
        const Outcome o = call(procedure, arguments);
        if (c.refused) {
            EXPECT_EQ(o.code, 2);
            EXPECT_TRUE(o.errors.contains(QLatin1Char('@') + parameter)) << o.errors.toStdString();
        } else {
            EXPECT_EQ(o.code, 0) << o.errors.toStdString();
        }
        bool isNumber = false;
        // "1.5", "x", "", "Пн" and the 20-digit value do not parse as a 64-bit integer. They are
        // checked only as command-line text.
        const qint64 number = value.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        typed.insert(parameter, number);
        // The statement counter must not move on a refusal, which shows the check happens before
        // anything is sent.
        const qint64 sent = statementsSent(db());
        if (c.refused) {
            try {
                callProcedure(db(), procedure, typed);
                ADD_FAILURE() << "a typed value was not refused";
            } catch (const ProcedureError& e) {
                EXPECT_TRUE(e.message().contains(QLatin1Char('@') + parameter)) << e.message().toStdString();
            }
            EXPECT_EQ(statementsSent(db()), sent);
        } else {
            EXPECT_NO_THROW(callProcedure(db(), procedure, typed));
        }
    }
    // Accepted calls must not change the snapshot either.
    EXPECT_EQ(snapshot(), before);
}

// A second WeekDay, the same name in another case with "@", and an unknown name are each refused
// with 2. The message must name the parameter.
TEST_P(AdminCall, RepeatedOrUnknownArgumentsAreUsageErrorsNamingThem) {
    const QStringList valid = validCalls().value(QStringLiteral("SCHLessonExists"));
    const struct {
        QStringList extra;
        const char* named;
    } cases[] = {
        {{"WeekDay=2"}, "WeekDay"},
        {{"@weekday=2"}, "WeekDay"},  // the same parameter for the procedure
        {{"Bogus=1"}, "Bogus"},
    };
    const QString before = snapshot();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extra.join(QLatin1Char(' ')).toStdString());
        const Outcome o = call(QStringLiteral("SCHLessonExists"), valid + c.extra);
        EXPECT_EQ(o.code, 2);
        EXPECT_TRUE(o.errors.contains(QString::fromUtf8(c.named))) << o.errors.toStdString();
    }
    EXPECT_EQ(snapshot(), before);
    // The editor's maps may hold names that differ only in case; they are refused as well.
    EXPECT_THROW(callProcedure(db(), QStringLiteral("GetFaculty"), {{"id_zur_login", 1}, {"ID_ZUR_LOGIN", 2}}),
                 ProcedureError);
}

// Support staff may call the login procedure to see why a clerk cannot log in; the password of
// the clerk's server account, which it hands out, is not printed.
TEST_P(AdminCall, TheLoginsSecondStagePasswordIsNotPrinted) {
    // Adds a clerk with a known password and no forced change, then calls GET_USER through the
    // command with its ten arguments. The stage password column must print as a placeholder.
    provision::NewUser user;
    user.login = QStringLiteral("ivanova");
    user.password = QStringLiteral("Secret1");
    user.mustChange = false;
    provision::addUser(db(), user);
    // On SQLite a stage_two_password setting is written so that the procedure hands out a
    // non-empty password to hide.
    if (GetParam() == Engine::SQLite) {
        // An embedded database has no server account and hands out an empty password; one that
        // holds a password in its settings must not have it printed either.
        exec(db(), QStringLiteral("DELETE FROM zur_settings WHERE name = 'stage_two_password'"));
        exec(db(), QStringLiteral("INSERT INTO zur_settings (name, value) VALUES ('stage_two_password', 'Kq7-zV2x9')"));
    }
    testing::internal::CaptureStdout();
    const int code = admin(QStringList{QStringLiteral("call")} + where() +
                           QStringList{QStringLiteral("GET_USER"), QStringLiteral("login=ivanova"),
                                       QStringLiteral("password=") + HashPassword(QStringLiteral("Secret1")),
                                       QStringLiteral("new_password=NULL"), QStringLiteral("app=x"), QStringLiteral("ip="),
                                       QStringLiteral("host="), QStringLiteral("login2="), QStringLiteral("flag=0"),
                                       QStringLiteral("length=0")});
    const QString printed = QString::fromStdString(testing::internal::GetCapturedStdout());
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(printed.contains(QStringLiteral("(не показывается)"))) << printed.toStdString();
    // What the procedure hands out to the login window, which the command would print.
    const ProcResult handedOut =
        callProcedure(db(), QStringLiteral("GET_USER"),
                      {{"login", QStringLiteral("ivanova")}, {"password", HashPassword(QStringLiteral("Secret1"))},
                       {"new_password", QStringLiteral("NULL")}, {"app", QStringLiteral("x")}, {"ip", QString()},
                       {"host", QString()}, {"login2", QString()}, {"flag", 0}, {"length", 0}});
    ASSERT_EQ(handedOut.rows.size(), 1);
    // The password must be non-empty: contains() of an empty string is always true, and the check
    // below could not pass.
    const QString stagePassword = handedOut.value(0, QStringLiteral("stage_password")).toString();
    ASSERT_FALSE(stagePassword.isEmpty());
    EXPECT_FALSE(printed.contains(stagePassword)) << printed.toStdString();
    // The rest of the row is printed: the clerk's id beside the hidden password.
    EXPECT_TRUE(printed.contains(QStringLiteral("(не показывается)\t") + handedOut.value(0, QStringLiteral("user_id")).toString()))
        << printed.toStdString();
}

// What a new university adds before its first clerk: each row once (a name that differs only in
// letter case or blanks is the same row), a bad value refused in words before anything is written.
TEST_P(AdminCall, ReferenceRowsAreAddedOnceListedAndBadValuesRefusedInWords) {
    // The cases run in order and depend on one another. " фэу " is a duplicate only after ФЭУ, and
    // the second add-semesters finds all 8 already there. The expected text is read from stdout
    // when the code is 0 and from stderr otherwise.
    const struct {
        QStringList arguments;
        int code;
        const char* says;  // on stdout for 0, on stderr otherwise
    } cases[] = {
        {{"add-faculty", "--name", "ФЭУ", "--full-name", "Факультет экономики и управления"}, 0, "Добавлен факультет «ФЭУ»"},
        {{"add-faculty", "--name", " фэу "}, 1, "уже есть"},
        {{"add-faculty", "--name", "Факультет информационных технологий и ещё пятьдесят знаков"}, 2, "длиннее 50"},
        {{"add-faculty"}, 2, "--name"},
        {{"add-year", "--name", "2030-2031"}, 0, "Добавлен учебный год 2030-2031"},
        {{"add-year", "--name", "2030-2031"}, 1, "уже есть"},
        {{"add-year", "--name", "2030-2032"}, 2, "два года подряд"},
        {{"add-year", "--name", "2030/31"}, 2, "например 2025-2026"},
        {{"add-building", "--name", "Лабораторный корпус", "--address", "ул. Ленина, 5"}, 0, "Добавлен корпус"},
        {{"add-building", "--name", "ГЛАВНЫЙ КОРПУС"}, 1, "уже есть"},
        {{"add-semesters", "--courses", "5"}, 0, "Добавлено семестров: 8."},  // 1 and 2 were there
        {{"add-semesters", "--courses", "5"}, 0, "Добавлено семестров: 0."},
        {{"add-semesters", "--courses", "0"}, 2, "от 1 до 8"},
        {{"list", "faculties"}, 0, "Факультет экономики и управления"},
        {{"list", "years"}, 0, "2030-2031"},
        {{"list", "semesters"}, 0, "10 семестр\t5 курс\tВесенний"},
        {{"list", "buildings"}, 0, "ул. Ленина, 5"},
        {{"list", "teachers"}, 2, "faculties, years, semesters или buildings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        // The database options go right after the command word, before the command's own options.
        const Printed p = adminPrinting(QStringList{c.arguments.first()} + where() + c.arguments.mid(1));
        EXPECT_EQ(p.code, c.code) << p.out.toStdString() << p.errors.toStdString();
        EXPECT_TRUE((c.code == 0 ? p.out : p.errors).contains(QString::fromUtf8(c.says)))
            << p.out.toStdString() << p.errors.toStdString();
    }
    // Two faculties: the reference one and ФЭУ. The duplicate and the over-long name added
    // nothing.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM faculty")).toInt(), 2);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT u_god FROM a_year WHERE p32 = '2030-2031'")).toInt(), 2030);
    // Five courses give five spring semesters. The building's name is kept with a lower-case fold
    // used for matching.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM semester WHERE id_w_s = 2")).toInt(), 5);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT name_fold FROM korpus WHERE adress = 'ул. Ленина, 5'")).toString(),
              QStringLiteral("лабораторный корпус"));
}

// A faculty can be given by short name ignoring case, by full name ignoring edge blanks, or by id.
// An unknown faculty is refused with 2, listing the database's faculties, and no user row is left.
TEST_P(AdminCall, AddUserTakesAFacultyByNameOrIdAndRefusesAnUnknownOneInWords) {
    ASSERT_EQ(adminPrinting(QStringList{"add-faculty"} + where() + QStringList{"--name", "ФЭУ", "--full-name", "Экономический"}).code, 0);
    qputenv("TT_TEST_SECRET", "Секрет1");
    const QStringList secret{"--password-env", "TT_TEST_SECRET"};
    const struct {
        const char* login;
        QStringList faculties;
        int code;
        const char* faculty;  // the one the clerk gets, or the words of the refusal
    } cases[] = {
        {"by_short_name", {"--faculty", "фэу"}, 0, "ФЭУ"},
        {"by_full_name", {"--faculty", " Факультет информационных технологий "}, 0, "ФИТ"},
        {"by_id", {"--faculty", "1"}, 0, "ФИТ"},
        {"unknown_name", {"--faculty", "Химфак"}, 2, "Нет факультета «Химфак». Факультеты базы: 1 «ФИТ»"},
        {"unknown_id", {"--faculty", "99"}, 2, "Нет факультета «99»"},
        {"one_unknown", {"--faculty", "ФЭУ", "--faculty", "Химфак"}, 2, "Нет факультета «Химфак»"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        const QString login = QString::fromUtf8(c.login);
        const Printed p = adminPrinting(QStringList{"add-user"} + where() + QStringList{"--login", login} + c.faculties + secret);
        EXPECT_EQ(p.code, c.code) << p.errors.toStdString();
        // MIN picks one name when the clerk has several faculties. It yields an empty text when
        // there is no such user.
        const QString faculty = scalar(db(),
                                       QStringLiteral("SELECT MIN(f.\"p23-1\") FROM user_faculty uf JOIN faculty f ON "
                                                      "f.id_faculty = uf.faculty JOIN ZUR_User u ON u.id_ZUR_user = uf.id_login "
                                                      "WHERE u.login = ?"),
                                       {login})
                                    .toString();
        if (c.code == 0) {
            EXPECT_EQ(faculty, QString::fromUtf8(c.faculty));
        } else {
            EXPECT_TRUE(p.errors.contains(QString::fromUtf8(c.faculty))) << p.errors.toStdString();
            // A refusal here is worded by the command and is not reported as a database error.
            EXPECT_FALSE(p.errors.contains(QStringLiteral("Ошибка базы данных")));
            EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ZUR_User WHERE login = ?"), {login}).toInt(), 0);
        }
    }
}

TEST_P(AdminCall, ADatabaseFailureExitsWithOne) {
    // A valid call succeeds first, so the failure that follows comes from the INSERT and not from
    // the connection.
    EXPECT_EQ(call(QStringLiteral("SCHLessonExists"), validCalls().value(QStringLiteral("SCHLessonExists"))).code, 0);
    // The login is taken already: the INSERT fails on the database's unique index.
    qputenv("TT_TEST_SECRET", "Секрет1");
    testing::internal::CaptureStderr();
    // "tester" already exists, so the database's unique index refuses the new row. The command
    // must report that with 1 and its database-error text.
    const int code = admin(QStringList{QStringLiteral("add-user")} + where() +
                           QStringList{QStringLiteral("--login"), QStringLiteral("tester"), QStringLiteral("--password-env"),
                                       QStringLiteral("TT_TEST_SECRET")});
    const QString errors = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(code, 1) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("Ошибка базы данных"))) << errors.toStdString();
}

// Each AdminCall test runs once for each engine, and GetParam() gives the engine inside a test.
TT_INSTANTIATE_ON_BOTH_ENGINES(AdminCall);

}  // namespace
}  // namespace tt::test
