/*
 * Implements the timetable-admin command line, which creates, upgrades and fills timetable
 * databases, manages clerk accounts, calls server procedures, and writes or reads connection
 * files. run looks up the first argument, answers --help from the kCommands table or from commands
 * registered through addCommand, and otherwise builds Options from the remaining words and hands
 * them to one cmd function. Each cmd function takes its options and calls expectNoMore before it
 * opens a Connection, so a bad command line fails without touching a database. Exceptions are
 * turned into exit codes in run: usage and procedure refusals give 2, and database, schema,
 * connection-file and other failures give 1.
 */
#include "AdminCommand.h"

#include "AdminOptions.h"
#include "ConnectionFile.h"
#include "DemoData.h"
#include "PasswordStore.h"
#include "Procedures.h"
#include "Provisioning.h"
#include "Schema.h"
#include "Sql.h"
#include "UniversityRows.h"
#include "base/IniFile.h"
#include "base/ProgramPlaces.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTextStream>
#include <QUuid>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tt::admin {

namespace {

// Every command: its synopsis and what it does, for "--help" of the command and of the whole.
struct CommandHelp {
    // Command word matched exactly, with case, by findCommand and run.
    const char* name;
    // One-line form shown in help; an embedded newline starts a continuation line, which usage and
    // commandUsage indent under the text that follows the program name.
    const char* synopsis;
    const char* description;
};

// Built-in commands in the order the general help lists them; commands added through addCommand
// follow them.
const CommandHelp kCommands[] = {
    {"create", "create   DB [--demo | --size N] [--connection-file PATH]",
     "Создаёт базу данных с текущей схемой (--demo: с демонстрационными данными). На PostgreSQL печатает\n"
     "строки pg_hba.conf, пароль учётной записи первого этапа входа и команду write-connection-file,\n"
     "которая записывает файл подключения для компьютеров диспетчеров."},
    {"upgrade", "upgrade  DB", "Обновляет схему базы данных до версии этой программы."},
    {"load-demo", "load-demo DB [--size N] [--seed N]", "Загружает демонстрационные данные в пустую базу."},
    {"list", "list     DB (faculties | years | semesters | buildings)",
     "Перечисляет факультеты, учебные годы, семестры или корпуса базы с их номерами (id)."},
    {"add-faculty", "add-faculty DB --name NAME [--full-name TEXT]",
     "Добавляет факультет: краткое название (до 50 символов) и полное (до 100)."},
    {"add-year", "add-year DB --name YYYY-YYYY", "Добавляет учебный год, например 2025-2026."},
    {"add-semesters", "add-semesters DB [--courses N]",
     "Добавляет осеннее и весеннее полугодия, курсы с 1 по N (по умолчанию 4) и их семестры с 1 по 2N,\n"
     "которых ещё нет."},
    {"add-building", "add-building DB --name NAME [--address TEXT]", "Добавляет корпус."},
    {"add-user", "add-user DB --login LOGIN [--full-name TEXT] [--faculty ID|NAME]... [--password-env VAR]",
     "Добавляет диспетчера. --faculty — номер или название факультета (можно несколько раз); без него\n"
     "диспетчеру доступны все факультеты, которые есть в базе сейчас."},
    {"set-password", "set-password DB --login LOGIN [--password-env VAR]", "Задаёт пользователю новый пароль."},
    {"lock-user", "lock-user DB --login LOGIN", "Блокирует пользователя."},
    {"unlock-user", "unlock-user DB --login LOGIN",
     "Снимает блокировку пользователя, также блокировку после неудачных попыток входа."},
    {"call", "call     DB PROCEDURE [NAME=VALUE]...",
     "Вызывает процедуру сервера по имени и печатает её ответ (procedures перечисляет процедуры)."},
    {"procedures", "procedures", "Перечисляет процедуры сервера и их параметры."},
    {"write-connection-file",
     "write-connection-file (PATH | --user | --system) --server SERVER --database NAME --login LOGIN\n"
     "                      [--password-env VAR] [--replace]",
     "Записывает файл подключения: в PATH, в папку настроек пользователя (--user) или для всех\n"
     "пользователей компьютера (--system, от имени root). Существующий файл заменяется только с --replace."},
    {"read-connection-file", "read-connection-file (PATH | --user | --system)",
     "Показывает сервер, базу данных и логин файла подключения (пароль не показывается)."},
    {"setup-demo", "setup-demo (--data-dir DIR | --user)",
     "Создаёт демонстрационную базу SQLite, файл подключения к ней и диспетчера clerk с одноразовым паролем."},
    {"where", "where", "Показывает, где редактор ищет файл подключения и шаблоны, и какой файл он выберет."},
};

// The commands that higher floors add (addCommand).
std::vector<ExtraCommand>& addedCommands() {
    // A function-local static is built on first use, so it already exists when addCommand is first
    // called, whenever that happens.
    static std::vector<ExtraCommand> commands;
    return commands;
}

// Shared description of the DB options, printed after the general usage and after the usage of any
// command whose synopsis contains " DB".
const char* kDatabaseHelp = R"(DB is one of:
  --sqlite FILE                 the embedded database file
  --pg HOST[:PORT]/NAME         a PostgreSQL database; --admin-user USER (default postgres),
                                the password from PGPASSWORD
)";

// Closing part of the general help; its exit-code list matches the codes that run and the cmd
// functions return.
const char* kUsageTail = R"(
--user is the user's configuration folder (~/.config/Расписание LITE-ZUR/Data/ZUR), --system the
system's (/etc/xdg/Расписание LITE-ZUR/Data/ZUR, readable by every user); the editor looks for
Data/ZUR next to itself first, then there ("where" prints the places). An existing connection
file is replaced only with --replace.

Without --password-env a one-time password is made, printed, and must be changed at the
first login.

Procedure arguments are text, each name once; an empty value is written NAME= (an id left empty
means the call does not concern it). Integer values must fit their column (-2147483648 to
2147483647); narrower ranges: WeekDay/WeekDayID 1 to 6, PairNumber 1 to 11, EveryWeek/everyWeek
0 to 2 (-1 "any" for SCHLessonExists), SubGroup 0 to 9, IsStudySessionWinter/IsSemestrAutumn 0 or 1,
id_w_s 1 or 2. A value outside its range is refused naming the parameter; nothing is run.

Every command answers --help with its own usage.

Exit codes:
  0  done
  1  the database refused or failed: a failing statement, an unreachable server, a database, user
     or reference row that exists already or is missing, a connection file that cannot be read or
     written
  2  usage error, nothing was done: an unknown command, option or parameter, a missing option or
     value, an option or argument given twice, a bad value, an unknown faculty, a missing --sqlite file
)";

QString usage() {
    // Builds the general help: a heading, then one "  timetable-admin SYNOPSIS" line per command,
    // then the DB help and the tail.
    QString text = QStringLiteral("timetable-admin: базы данных расписания.\n\n");
    std::vector<CommandHelp> all(std::begin(kCommands), std::end(kCommands));
    // Added commands are listed after the built-ins, in the order they were registered.
    for (const ExtraCommand& c : addedCommands())
        all.push_back({c.name, c.synopsis, c.description});
    // A continuation line is indented by 18 spaces, which is the length of the "  timetable-admin
    // " prefix, so the wrapped synopsis of write-connection-file lines up under its first word.
    for (const CommandHelp& c : all)
        text += QStringLiteral("  timetable-admin ") +
                QString::fromUtf8(c.synopsis).replace(QLatin1Char('\n'), QStringLiteral("\n                  ")) +
                QLatin1Char('\n');
    return text + QLatin1Char('\n') + QString::fromUtf8(kDatabaseHelp) + QString::fromUtf8(kUsageTail);
}

// Built-ins are searched first, so an added command that reuses a built-in name never has its own
// help shown.
std::optional<CommandHelp> findCommand(const QString& name) {
    for (const CommandHelp& c : kCommands)
        if (name == QLatin1String(c.name))
            return c;
    for (const ExtraCommand& c : addedCommands())
        if (name == QLatin1String(c.name))
            return CommandHelp{c.name, c.synopsis, c.description};
    return std::nullopt;
}

QString commandUsage(const CommandHelp& c) {
    // The prefix here is "timetable-admin " (16 characters) with no leading spaces, so
    // continuation lines get 16 spaces instead of the 18 used in the general list.
    QString text = QStringLiteral("timetable-admin ") +
                   QString::fromUtf8(c.synopsis).replace(QLatin1Char('\n'), QStringLiteral("\n                ")) +
                   QStringLiteral("\n\n") +
                   QString::fromUtf8(c.description) + QLatin1Char('\n');
    // Commands such as procedures or where take no database, so they get no DB help.
    if (QString::fromUtf8(c.synopsis).contains(QLatin1String(" DB")))
        text += QLatin1Char('\n') + QString::fromUtf8(kDatabaseHelp);
    return text;
}

// Shared stdout stream; output is written with Qt::endl or Qt::flush, so it appears line by line
// and is not lost when run returns.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

// Shared stderr stream for the messages that go with non-zero exit codes.
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// A check of the logic library run on the command line's values before anything is touched: its
// refusal is a usage error, not a failure of the database.
template <typename Error, typename Check>
void checkValue(Check check) {
    // Only Error is caught and turned into a UsageError, so run reports it with exit code 2; any
    // other exception passes through unchanged.
    try {
        check();
    } catch (const Error& e) {
        throw UsageError(e.message());
    }
}

struct Target {
    // Connection settings passed to openDatabase, to provision and to added commands.
    DbTarget db;
    QString pgName;  // PostgreSQL database name, empty for SQLite
};

// Takes --sqlite, --pg and --admin-user whatever the command, so these options never reach
// expectNoMore as unknown options.
Target takeTarget(Options& o) {
    const QString file = o.take(QStringLiteral("--sqlite"));
    const QString pg = o.take(QStringLiteral("--pg"));
    const QString adminUser = o.take(QStringLiteral("--admin-user"));
    // Exactly one of --sqlite and --pg must be given: both empty or both set gives equal isEmpty
    // results and is refused.
    if (file.isEmpty() == pg.isEmpty())
        throw UsageError(QStringLiteral("Укажите базу данных: --sqlite FILE или --pg HOST[:PORT]/NAME."));
    if (!file.isEmpty())
        return {DbTarget::sqlite(file), {}};
    const int slash = pg.indexOf(QLatin1Char('/'));
    // A slash at position 0 ("/tt"), a slash as the last character ("host/") or no slash (-1)
    // leaves the host or the name empty, so it is refused.
    if (slash <= 0 || slash == pg.size() - 1)
        throw UsageError(QStringLiteral("--pg ждёт HOST[:PORT]/NAME, а не «%1».").arg(pg.left(60)));
    QString host = pg.left(slash);
    const QString name = pg.mid(slash + 1);
    // Default PostgreSQL port, used when the host part has no ":PORT".
    int port = 5432;
    // Example: "db.local:6543/tt" gives host "db.local", port 6543, name "tt"; "db.local:x/tt"
    // fails toInt and is refused; a colon at index 0 is not taken as a port separator.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        port = host.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw UsageError(QStringLiteral("Неверный порт в «%1».").arg(pg.left(60)));
        host = host.left(colon);
    }
    // An empty --admin-user falls back to postgres; the database name is also kept apart in pgName
    // for create.
    return {DbTarget::postgres(host, port, name, adminUser.isEmpty() ? QStringLiteral("postgres") : adminUser), name};
}

// A named connection closed when the scope ends.
class Connection {
public:
    explicit Connection(const DbTarget& target)
        : name_(QStringLiteral("admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        // The SQLite file is checked before opening, so a mistyped path is a usage error (exit 2)
        // and is not opened as a new, empty database.
        if (target.engine == Engine::SQLite && !QFileInfo::exists(target.sqlitePath))
            throw UsageError(QStringLiteral("Нет файла базы данных %1.").arg(target.sqlitePath));
        db_ = openDatabase(target, name_);
    }
    ~Connection() {
        // Releases this object's handle first, so the named connection is no longer in use when
        // closeDatabase runs.
        db_ = QSqlDatabase();
        closeDatabase(name_);
    }
    const QSqlDatabase& db() const { return db_; }

private:
    QString name_;
    QSqlDatabase db_;
};

// Returns an empty string only when --password-env is absent; callers read that as "make a
// one-time password".
QString secretFromEnv(Options& o) {
    const QString var = o.take(QStringLiteral("--password-env"));
    if (var.isEmpty())
        return {};
    const QString value = QProcessEnvironment::systemEnvironment().value(var);
    // A variable that is named but unset or empty is refused, so it never silently becomes a
    // one-time password.
    if (value.isEmpty())
        throw UsageError(QStringLiteral("Переменная окружения %1 пуста.").arg(var));
    return value;
}

demo::DemoSummary loadDemo(const QSqlDatabase& db, int lessons, int seed) {
    demo::DemoOptions options;
    options.lessons = lessons;
    // A seed of 0 or less leaves the seed in DemoOptions as it is; only a positive --seed sets it.
    if (seed > 0)
        options.seed = quint32(seed);
    // Progress lines from the demo loader go straight to stdout as they come.
    options.progress = [](const QString& line) { out() << line << Qt::endl; };
    const demo::DemoSummary s = demo::load(db, options);
    out() << QStringLiteral("Загружено: факультетов %1, групп %2, преподавателей %3, аудиторий %4, занятий %5.")
                 .arg(s.faculties)
                 .arg(s.groups)
                 .arg(s.teachers)
                 .arg(s.auditoriums)
                 .arg(s.lessons)
          << Qt::endl;
    return s;
}

// Prints the login and the generated password; this output is the only place the password appears.
void printOneTimePassword(const QString& login, const QString& password) {
    out() << QStringLiteral("Пользователь: %1").arg(login) << Qt::endl;
    out() << QStringLiteral("Одноразовый пароль: %1 (его нужно сменить при первом входе)").arg(password) << Qt::endl;
}

// Option order matters: everything is taken and checked before provisioning, so a usage error
// creates nothing.
int cmdCreate(Options& o) {
    Target t = takeTarget(o);
    const bool demoData = o.flag(QStringLiteral("--demo"));
    const int size = o.number(QStringLiteral("--size"), 0);
    const QString connectionFile = o.take(QStringLiteral("--connection-file"));
    o.expectNoMore();
    // The PostgreSQL database name is checked before the server is contacted; a refusal becomes
    // exit code 2.
    if (t.db.engine == Engine::PostgreSQL)
        checkValue<schema::SchemaError>([&] { provision::checkDatabaseName(t.pgName); });
    TFirstConnectInfo info;
    // A copy of the target is kept for the demo load that follows creation.
    DbTarget opened = t.db;
    if (t.db.engine == Engine::SQLite) {
        info = provision::createSqlite(t.db.sqlitePath);
    } else {
        info = provision::createPostgres(t.db, t.pgName);
    }
    out() << QStringLiteral("Создана база данных: %1 (схема версии %2).").arg(t.db.describe()).arg(schema::currentVersion())
          << Qt::endl;
    // On PostgreSQL the administrator gets the pg_hba.conf lines, the first-stage credentials and
    // a ready write-connection-file command, all built from the TFirstConnectInfo that
    // createPostgres returned.
    if (t.db.engine == Engine::PostgreSQL) {
        out() << QStringLiteral("Добавьте в pg_hba.conf перед общими правилами (СЕТЬ — сеть компьютеров диспетчеров, "
                                "например 10.0.0.0/8) и перечитайте настройки сервера (SELECT pg_reload_conf()):")
              << Qt::endl;
        for (const QString& line : provision::hbaRules(t.pgName, QStringLiteral("СЕТЬ")))
            out() << QStringLiteral("  ") << line << Qt::endl;
        // The first-stage account's password is in every clerk's connection file and lets in
        // nobody but the login function: it is printed so that the administrator can write
        // those files.
        out() << QStringLiteral("Учётная запись первого этапа входа: %1, пароль: %2").arg(info.Login, info.Password)
              << Qt::endl;
        out() << QStringLiteral("Она может только вызвать функцию входа; её пароль хранится в файле подключения каждого "
                                "компьютера и по правилам выше сервером не проверяется. Файл подключения для всех "
                                "пользователей компьютера диспетчера (от имени root; SERVER — имя сервера, как его "
                                "видят компьютеры диспетчеров, если оно другое):")
              << Qt::endl;
        // The printed command passes the password through the ZUR_PASSWORD environment variable
        // because write-connection-file reads secrets only through --password-env.
        out() << QStringLiteral("  ZUR_PASSWORD='%1' timetable-admin write-connection-file --system --server %2:%3 "
                                "--database %4 --login %5 --password-env ZUR_PASSWORD")
                     .arg(info.Password, t.db.host)
                     .arg(t.db.port)
                     .arg(t.pgName, info.Login)
              << Qt::endl;
    }
    // Demo data is loaded when --demo is given or --size is positive, so --size alone also loads
    // it.
    if (demoData || size > 0) {
        Connection c(opened);
        loadDemo(c.db(), size, 0);
    }
    if (!connectionFile.isEmpty()) {
        // The connection file receives the same info that creation returned, so it names the
        // first-stage account on PostgreSQL.
        writeConnectionFile(connectionFile, info);
        out() << QStringLiteral("Записан файл подключения: %1").arg(connectionFile) << Qt::endl;
    }
    return 0;
}

int cmdUpgrade(Options& o) {
    const Target t = takeTarget(o);
    o.expectNoMore();
    Connection c(t.db);
    // The stored version is read before upgrading, so the message shows the version it came from
    // and the version it went to.
    const int before = schema::storedVersion(c.db());
    provision::upgrade(c.db());
    out() << QStringLiteral("Схема: версия %1 → %2.").arg(before).arg(schema::currentVersion()) << Qt::endl;
    return 0;
}

int cmdLoadDemo(Options& o) {
    const Target t = takeTarget(o);
    const int size = o.number(QStringLiteral("--size"), 0);
    const int seed = o.number(QStringLiteral("--seed"), 0);
    o.expectNoMore();
    Connection c(t.db);
    // The database must already hold a usable schema before demo rows are loaded into it.
    schema::ensureUsable(c.db(), false);
    loadDemo(c.db(), size, seed);
    return 0;
}

int cmdAddUser(Options& o) {
    const Target t = takeTarget(o);
    provision::NewUser user;
    user.login = o.take(QStringLiteral("--login"));
    user.fullName = o.take(QStringLiteral("--full-name"));
    // --faculty may be repeated; a blank value is refused here, before connecting, because it
    // cannot name a faculty.
    const QStringList faculties = o.takeAll(QStringLiteral("--faculty"));
    for (const QString& f : faculties)
        if (f.trimmed().isEmpty())
            throw UsageError(QStringLiteral("--faculty ждёт номер или название факультета."));
    user.password = secretFromEnv(o);
    o.expectNoMore();
    if (user.login.isEmpty())
        throw UsageError(QStringLiteral("Укажите --login."));
    // Login and password rules are checked before connecting, and their refusals give exit code 2;
    // an empty password is passed to the check as it is.
    checkValue<schema::SchemaError>([&] { provision::checkLogin(user.login); });
    checkValue<schema::SchemaError>([&] { provision::checkPassword(user.password); });
    // Without --password-env the user gets a random 10-character password and must change it at
    // the first login.
    user.mustChange = user.password.isEmpty();
    if (user.mustChange)
        user.password = password::randomPassword(10);
    Connection c(t.db);
    schema::ensureUsable(c.db(), false);
    for (const QString& f : faculties)
        checkValue<university::Refusal>([&] { user.facultyIds << university::facultyId(c.db(), f); });
    // Computed before addUser, so the warning below covers a user given no --faculty in a database
    // that has no faculties at this moment.
    const bool noFaculties = user.facultyIds.isEmpty() && !university::hasFaculties(c.db());
    const int id = provision::addUser(c.db(), user);
    out() << QStringLiteral("Добавлен пользователь %1 (id %2).").arg(user.login).arg(id) << Qt::endl;
    if (noFaculties)
        out() << QStringLiteral("В базе ещё нет факультетов, поэтому пользователю не доступен ни один. Добавьте "
                                "факультет (add-faculty) и затем пользователя заново, или дайте его факультеты "
                                "в окнах программы.")
              << Qt::endl;
    if (user.mustChange)
        printOneTimePassword(user.login, user.password);
    return 0;
}

int cmdSetPassword(Options& o) {
    const Target t = takeTarget(o);
    const QString login = o.take(QStringLiteral("--login"));
    QString secret = secretFromEnv(o);
    o.expectNoMore();
    if (login.isEmpty())
        throw UsageError(QStringLiteral("Укажите --login."));
    // The same password check as add-user; an empty secret leads to a one-time password that must
    // be changed.
    checkValue<schema::SchemaError>([&] { provision::checkPassword(secret); });
    const bool oneTime = secret.isEmpty();
    if (oneTime)
        secret = password::randomPassword(10);
    Connection c(t.db);
    // The last argument tells setPassword whether the new password is a one-time one.
    provision::setPassword(c.db(), login, secret, oneTime);
    if (oneTime)
        printOneTimePassword(login, secret);
    else
        out() << QStringLiteral("Пароль пользователя %1 изменён.").arg(login) << Qt::endl;
    return 0;
}

// Serves both lock-user and unlock-user; locked chooses which, and it also chooses the message.
int cmdLock(Options& o, bool locked) {
    const Target t = takeTarget(o);
    const QString login = o.take(QStringLiteral("--login"));
    o.expectNoMore();
    if (login.isEmpty())
        throw UsageError(QStringLiteral("Укажите --login."));
    Connection c(t.db);
    provision::setLocked(c.db(), login, locked);
    out() << (locked ? QStringLiteral("Пользователь %1 заблокирован.") : QStringLiteral("Пользователь %1 разблокирован."))
                 .arg(login)
          << Qt::endl;
    return 0;
}

// Formats one value: SQL NULL prints as NULL, so it can be told apart from an empty string, and
// booleans print as 1 or 0 instead of QVariant's true and false.
QString cellText(const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

int cmdCall(Options& o) {
    const Target t = takeTarget(o);
    // After the DB options are taken, the remaining words are the procedure name followed by
    // NAME=VALUE pairs.
    const QStringList words = o.rest();
    if (words.isEmpty())
        throw UsageError(QStringLiteral("Укажите имя процедуры."));
    // Any word still starting with "--" is an option this command does not know.
    for (const QString& w : words)
        if (w.startsWith(QLatin1String("--")))
            throw UsageError(QStringLiteral("Неизвестный параметр %1.").arg(w.left(40)));
    const QString procedure = words.first();
    ProcParams params;
    for (const QString& w : words.mid(1)) {
        const int eq = w.indexOf(QLatin1Char('='));
        // An index of -1 (no '=') or 0 (empty name, "=x") is refused; "A=b=c" gives the name A and
        // the value "b=c", and "A=" gives an empty value.
        if (eq <= 0)
            throw UsageError(QStringLiteral("Аргумент «%1» должен иметь вид NAME=VALUE.").arg(w.left(60)));
        // The map would keep only the last of two equal names; the procedure layer refuses names
        // that differ only in case or '@'.
        const QString name = w.left(eq);
        if (params.contains(name))
            throw UsageError(QStringLiteral("Параметр %1 задан дважды.").arg(name.left(60)));
        params.insert(name, w.mid(eq + 1));
    }
    // Refused calls exit before connecting, so a wrong value is reported as such whatever the
    // state of the server.
    checkProcedureCall(procedure, params);
    Connection c(t.db);
    schema::ensureUsable(c.db(), false);
    const ProcResult r = callProcedure(c.db(), procedure, params);
    // The login procedure hands out the password of the clerk's server account: never shown.
    const int hidden = r.columnIndex(QStringLiteral("stage_password"));
    // A result set prints as tab-separated column names, then rows, then a row count; output
    // parameters always follow as @NAME=VALUE lines.
    if (!r.columns.isEmpty()) {
        out() << r.columns.join(QLatin1Char('\t')) << Qt::endl;
        for (const QVariantList& row : r.rows) {
            QStringList cells;
            for (const QVariant& v : row)
                cells << (cells.size() == hidden ? QStringLiteral("(не показывается)") : cellText(v));
            out() << cells.join(QLatin1Char('\t')) << Qt::endl;
        }
        out() << QStringLiteral("(строк: %1)").arg(r.rows.size()) << Qt::endl;
    }
    for (auto it = r.outputs.cbegin(); it != r.outputs.cend(); ++it)
        out() << QLatin1Char('@') << it.key() << QLatin1Char('=') << cellText(it.value()) << Qt::endl;
    return 0;
}

int cmdProcedures(Options& o) {
    // Needs no database; it lists the procedures and parameters known to this program.
    o.expectNoMore();
    for (const QString& name : procedureNames()) {
        QStringList params;
        // Parameters are printed with an '@' prefix, as in "NAME @A, @B".
        for (const QString& p : procedureParameters(name))
            params << QLatin1Char('@') + p;
        out() << name << QLatin1Char(' ') << params.join(QStringLiteral(", ")) << Qt::endl;
    }
    return 0;
}

// PATH, --user or --system: where a connection file is written or read, and whether every user
// of the machine is to read it.
struct ConnectionPlace {
    // File path to write or read.
    QString path;
    // Set only for --system; the writer then makes the file readable by every user of the machine.
    bool shared = false;
};

// Exactly one of --user, --system or a first leftover word not starting with "--" must be given,
// so two places, or none, is a usage error.
ConnectionPlace takeConnectionPlace(Options& o) {
    const bool user = o.flag(QStringLiteral("--user"));
    const bool system = o.flag(QStringLiteral("--system"));
    const QStringList words = o.rest();
    const bool path = !words.isEmpty() && !words.first().startsWith(QLatin1String("--"));
    if (int(user) + int(system) + int(path) != 1)
        throw UsageError(QStringLiteral("Укажите путь к файлу подключения, --user или --system."));
    if (user)
        return {QDir(places::userConfigDir()).filePath(QStringLiteral("Data/ZUR")), false};
    if (system) {
        // --system uses the first system configuration folder and is refused when none is known.
        const QStringList dirs = places::systemConfigDirs();
        if (dirs.isEmpty())
            throw UsageError(QStringLiteral("Системная папка настроек не известна (XDG_CONFIG_DIRS)."));
        return {QDir(dirs.first()).filePath(QStringLiteral("Data/ZUR")), true};
    }
    // For a plain path, the word is left among the rest; callers remove it before expectNoMore.
    return {words.first(), false};
}

int cmdWriteConnectionFile(Options& o) {
    const ConnectionPlace place = takeConnectionPlace(o);
    const bool replace = o.flag(QStringLiteral("--replace"));
    TFirstConnectInfo info;
    info.SQL = o.take(QStringLiteral("--server"));
    info.DB = o.take(QStringLiteral("--database"));
    info.Login = o.take(QStringLiteral("--login"));
    info.Password = secretFromEnv(o);
    QStringList rest = o.rest();
    // The path word is removed, and a fresh Options built from what is left must be empty, so a
    // second path or stray word is a usage error.
    rest.removeOne(place.path);
    Options(rest).expectNoMore();
    if (info.SQL.isEmpty() || info.DB.isEmpty() || info.Login.isEmpty())
        throw UsageError(QStringLiteral("Нужны --server, --database и --login."));
    // Values the connection file cannot hold are refused as a usage error before any file is
    // touched.
    checkValue<ConnectionFileError>([&] { checkConnectionValues(info); });
    // An existing file is kept unless --replace is given; this exits with 1 and nothing is
    // written.
    if (QFileInfo::exists(place.path) && !replace) {
        err() << QStringLiteral("Файл подключения %1 уже есть; --replace заменяет его.").arg(place.path) << Qt::endl;
        return 1;
    }
    writeConnectionFile(place.path, info);
    // The system's file is read by every clerk of the machine: it holds the first-stage account
    // only, which may call the login procedure and nothing else.
    if (place.shared)
        QFile::setPermissions(place.path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                              QFileDevice::ReadOther);
    out() << QStringLiteral("Записан файл подключения: %1").arg(place.path) << Qt::endl;
    return 0;
}

int cmdReadConnectionFile(Options& o) {
    // The same place rules as writing, and no other words are allowed after the path.
    const ConnectionPlace place = takeConnectionPlace(o);
    QStringList rest = o.rest();
    rest.removeOne(place.path);
    Options(rest).expectNoMore();
    const TFirstConnectInfo info = readConnectionFile(place.path);
    out() << QStringLiteral("Сервер: %1").arg(info.SQL) << Qt::endl;
    out() << QStringLiteral("База данных: %1").arg(info.DB) << Qt::endl;
    out() << QStringLiteral("Логин: %1").arg(info.Login) << Qt::endl;
    // Only whether a password is stored is printed, never the password itself.
    out() << QStringLiteral("Пароль: %1").arg(info.Password.isEmpty() ? QStringLiteral("не задан")
                                                                      : QStringLiteral("задан (не показывается)"))
          << Qt::endl;
    return 0;
}

int cmdWhere(Options& o) {
    o.expectNoMore();
    // The editor is installed beside this command.
    for (const QString& line : places::report(QCoreApplication::applicationDirPath()))
        out() << line << Qt::endl;
    return 0;
}

// Builds a ready-to-use SQLite demo: a database file, demo data, a clerk account, the editor's
// year setting and finally the connection file.
int cmdSetupDemo(Options& o) {
    QString dir = o.take(QStringLiteral("--data-dir"));
    const bool user = o.flag(QStringLiteral("--user"));
    o.expectNoMore();
    // Exactly one of --data-dir and --user: both missing (true == true) or both given (false ==
    // false) is refused.
    if (dir.isEmpty() == !user)
        throw UsageError(QStringLiteral("Укажите --data-dir DIR или --user."));
    if (user)
        dir = QDir(places::userConfigDir()).filePath(QStringLiteral("Data"));
    // A connection file already there may name another database: it stays as it is.
    const QString connectionFile = QDir(dir).filePath(QStringLiteral("ZUR"));
    // An existing ZUR file stops the command with exit code 1 before anything is created.
    if (QFileInfo::exists(connectionFile)) {
        err() << QStringLiteral("Файл подключения %1 уже есть; демонстрационная база не создана.").arg(connectionFile)
              << Qt::endl;
        return 1;
    }
    QDir().mkpath(dir);
    const QString dbFile = QDir(dir).filePath(QStringLiteral("timetable.db"));
    const TFirstConnectInfo info = provision::createSqlite(dbFile);
    provision::NewUser clerk;
    clerk.login = QStringLiteral("clerk");
    clerk.fullName = QStringLiteral("Диспетчер учебного отдела");
    clerk.password = password::randomPassword(10);
    clerk.mustChange = true;
    // Holds the id of the current academic year that the demo load reports, for the settings file
    // below.
    int currentYear = 0;
    {
        Connection c(DbTarget::sqlite(dbFile));
        currentYear = loadDemo(c.db(), 0, 0).currentYearId;
        // The clerk is added after the demo data, in the same connection.
        provision::addUser(c.db(), clerk);
    }
    // The editor next to the data folder opens on the academic year of today, not on the oldest.
    const QString settings = QFileInfo(dir).absoluteDir().filePath(QStringLiteral("settings.ini"));
    const QString section = QStringLiteral("Settings-timetable");
    if (ini::readValue(settings, section, QStringLiteral("AcadYearID")).isEmpty())
        ini::writeValue(settings, section, QStringLiteral("AcadYearID"), QString::number(currentYear));
    // Written last: if an earlier step throws, there is no connection file, and the check above
    // does not refuse a new run.
    writeConnectionFile(connectionFile, info);
    out() << QStringLiteral("Демонстрационная база данных: %1").arg(dbFile) << Qt::endl;
    printOneTimePassword(clerk.login, clerk.password);
    return 0;
}

int cmdList(Options& o) {
    const Target t = takeTarget(o);
    const QStringList words = o.rest();
    university::Rows rows{};
    // Exactly one word naming what to list is needed; when it is missing, extra or not recognised,
    // a word starting with "--" is first reported as an unknown option, which gives a more precise
    // message.
    if (words.size() != 1 || !university::rowsFromWord(words.first(), rows)) {
        for (const QString& w : words)
            if (w.startsWith(QLatin1String("--")))
                throw UsageError(QStringLiteral("Неизвестный параметр %1.").arg(w.left(40)));
        throw UsageError(QStringLiteral("Укажите, что перечислить: faculties, years, semesters или buildings."));
    }
    Connection c(t.db);
    schema::ensureUsable(c.db(), false);
    const university::Table table = university::list(c.db(), rows);
    // Tab-separated header and rows, followed by a row count.
    out() << table.columns.join(QLatin1Char('\t')) << Qt::endl;
    for (const QStringList& row : table.rows)
        out() << row.join(QLatin1Char('\t')) << Qt::endl;
    out() << QStringLiteral("(строк: %1)").arg(table.rows.size()) << Qt::endl;
    return 0;
}

// Adds one reference row: the name options are taken first, so that a wrong command line is a
// usage error before anything is opened.
int cmdAddRow(Options& o, const QString& command) {
    const Target t = takeTarget(o);
    const QString name = o.take(QStringLiteral("--name"));
    QString extra;
    // Number of courses for add-semesters; 4 unless --courses is given.
    int courses = 4;
    if (command == QLatin1String("add-faculty"))
        extra = o.take(QStringLiteral("--full-name"));
    else if (command == QLatin1String("add-building"))
        extra = o.take(QStringLiteral("--address"));
    else if (command == QLatin1String("add-semesters"))
        courses = o.number(QStringLiteral("--courses"), 4);
    o.expectNoMore();
    // add-semesters is the only one of these commands that needs no --name.
    if (command != QLatin1String("add-semesters") && name.isEmpty())
        throw UsageError(QStringLiteral("Укажите --name."));
    Connection c(t.db);
    schema::ensureUsable(c.db(), false);
    try {
        if (command == QLatin1String("add-faculty")) {
            const int id = university::addFaculty(c.db(), name, extra);
            out() << QStringLiteral("Добавлен факультет «%1» (id %2).").arg(name.trimmed()).arg(id) << Qt::endl;
        } else if (command == QLatin1String("add-year")) {
            const int id = university::addYear(c.db(), name);
            out() << QStringLiteral("Добавлен учебный год %1 (id %2).").arg(name.trimmed()).arg(id) << Qt::endl;
        } else if (command == QLatin1String("add-building")) {
            const int id = university::addBuilding(c.db(), name, extra);
            out() << QStringLiteral("Добавлен корпус «%1» (id %2).").arg(name.trimmed()).arg(id) << Qt::endl;
        } else {
            const int added = university::addSemesters(c.db(), courses);
            out() << QStringLiteral("Добавлено семестров: %1.").arg(added) << Qt::endl;
        }
    } catch (const university::Refusal& e) {
        // A row that already exists counts as a database refusal (exit 1, message on stderr); any
        // other refusal is a bad value and becomes a usage error (exit 2).
        if (e.kind() == university::Refusal::Exists) {
            err() << e.message() << Qt::endl;
            return 1;
        }
        throw UsageError(e.message());
    }
    return 0;
}

}  // namespace

// Registers a command after the built-ins; it appears in the general help and is dispatched by run
// only if no built-in has the same name.
void addCommand(const ExtraCommand& command) { addedCommands().push_back(command); }

// Empties the registry, so later help and dispatch see only the built-in commands.
void clearAddedCommands() { addedCommands().clear(); }

int run(const QStringList& arguments) {
    // No arguments print usage and exit with 2, as a usage error; --help or -h as the first word
    // print it and exit with 0.
    if (arguments.isEmpty() || arguments.first() == QLatin1String("--help") || arguments.first() == QLatin1String("-h")) {
        out() << usage() << Qt::flush;
        return arguments.isEmpty() ? 2 : 0;
    }
    const QString command = arguments.first();
    // Every command answers --help with its own usage, whatever else the line holds (an
    // argument of call named --help would be refused anyway).
    if (const std::optional<CommandHelp> help = findCommand(command);
        help && (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h")))) {
        out() << commandUsage(*help) << Qt::flush;
        return 0;
    }
    // The command word is dropped; each cmd function takes its own options from the rest.
    Options o(arguments.mid(1));
    try {
        if (command == QLatin1String("create"))
            return cmdCreate(o);
        if (command == QLatin1String("upgrade"))
            return cmdUpgrade(o);
        if (command == QLatin1String("load-demo"))
            return cmdLoadDemo(o);
        if (command == QLatin1String("add-user"))
            return cmdAddUser(o);
        if (command == QLatin1String("set-password"))
            return cmdSetPassword(o);
        if (command == QLatin1String("lock-user"))
            return cmdLock(o, true);
        if (command == QLatin1String("unlock-user"))
            return cmdLock(o, false);
        if (command == QLatin1String("call"))
            return cmdCall(o);
        if (command == QLatin1String("procedures"))
            return cmdProcedures(o);
        if (command == QLatin1String("write-connection-file"))
            return cmdWriteConnectionFile(o);
        if (command == QLatin1String("read-connection-file"))
            return cmdReadConnectionFile(o);
        if (command == QLatin1String("where"))
            return cmdWhere(o);
        if (command == QLatin1String("setup-demo"))
            return cmdSetupDemo(o);
        if (command == QLatin1String("list"))
            return cmdList(o);
        if (command == QLatin1String("add-faculty") || command == QLatin1String("add-year") ||
            command == QLatin1String("add-building") || command == QLatin1String("add-semesters"))
            return cmdAddRow(o, command);
        // Added commands are tried only after every built-in name has failed to match.
        for (const ExtraCommand& c : addedCommands())
            if (command == QLatin1String(c.name)) {
                // The target is taken before the command runs, so the command receives the
                // DbTarget and the remaining options.
                const Target t = takeTarget(o);
                {
                    // This connection only checks that the database exists and has a usable
                    // schema; it is closed before the command runs, and the command opens what it
                    // needs.
                    Connection check(t.db);  // a missing --sqlite file is a usage error
                    schema::ensureUsable(check.db(), false);
                }
                return c.run(t.db, o, out());
            }
        // The command word is cut to 40 characters in the message.
        throw UsageError(QStringLiteral("Неизвестная команда «%1». timetable-admin --help перечисляет команды.")
                             .arg(command.left(40)));
    } catch (const UsageError& e) {
        err() << e.message() << Qt::endl;
        return 2;
    } catch (const ProcedureError& e) {
        // Refused before any statement ran: the arguments were wrong.
        err() << e.message() << Qt::endl;
        return 2;
    } catch (const SqlError& e) {
        err() << QStringLiteral("Ошибка базы данных: ") << e.message() << Qt::endl;
        return 1;
    } catch (const schema::SchemaError& e) {
        err() << e.message() << Qt::endl;
        return 1;
    } catch (const ConnectionFileError& e) {
        err() << e.message() << Qt::endl;
        return 1;
    } catch (const std::exception& e) {
        err() << QString::fromLocal8Bit(e.what()) << Qt::endl;
        return 1;
    }
}

// Resolves an academic year option given by name or by id, for use by the added commands; an empty
// value is a usage error naming the option.
int academicYearOption(const QSqlDatabase& db, const QString& option, const QString& value) {
    if (value.isEmpty())
        throw UsageError(QStringLiteral("Укажите %1.").arg(option));
    // Rows are read in u_god order, then by id, so the list of names in the error message comes
    // out in that order.
    QSqlQuery& q = exec(db, QStringLiteral("SELECT id_a_year, p32, u_god FROM a_year ORDER BY u_god, id_a_year"));
    int byNumber = 0;
    QStringList names;
    while (q.next()) {
        const int id = q.value(0).toInt();
        // A match on p32 or u_god returns at once, so text matches come before an id match: "7"
        // returns id 7 only when no row has "7" in either column.
        if (q.value(1).toString() == value.trimmed() || q.value(2).toString() == value.trimmed()) {
            q.finish();
            return id;
        }
        // An id match is only remembered, and the scan goes on looking for a text match.
        if (QString::number(id) == value.trimmed())
            byNumber = id;
        // Every p32 value is collected so a refusal can list the years that exist.
        names << q.value(1).toString();
    }
    q.finish();
    // The id match is used only after every row has been checked and none matched by text.
    if (byNumber != 0)
        return byNumber;
    throw UsageError(QStringLiteral("%1: учебного года «%2» нет. Есть: %3.")
                         .arg(option, value.left(40), names.join(QStringLiteral(", "))));
}

// Maps the exact, case-sensitive words autumn to 1 and spring to 0; anything else is a usage error
// naming the option.
int semesterOption(const QString& option, const QString& value) {
    if (value == QLatin1String("autumn"))
        return 1;
    if (value == QLatin1String("spring"))
        return 0;
    throw UsageError(QStringLiteral("%1 ждёт autumn или spring, а не «%2».").arg(option, value.left(40)));
}

}  // namespace tt::admin
