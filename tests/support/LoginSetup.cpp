/*
 * Builds a pretend program folder in a temporary directory, with a Data/ subfolder, a fresh
 * database on either engine and a connection file naming it, as a clerk's machine would have it.
 * The constructor opens the owner's connection and keeps it in admin_ for later seeding, and
 * addUser and setRequiredVersion act through it. clerkTarget instead logs in with the first-stage
 * account and turns the account returned by GET_USER into a target. The destructor drops the
 * owner's handle before closing the connection by name, and on PostgreSQL it then drops the copied
 * database.
 */
#include "LoginSetup.h"

#include "TestData.h"
#include "TestDatabase.h"
#include "server/Procedures.h"
#include "server/Provisioning.h"
#include "base/md5.h"

#include <QDir>
#include <QUuid>

namespace tt::test {

// The UUID suffix keeps each setup's connection name distinct, since Qt's connection names are
// shared by the whole process.
LoginSetup::LoginSetup(Engine engine)
    : engine_(engine), connectionName_(QStringLiteral("login-admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // The Data folder must exist before the SQLite file and the connection file are written into
    // it.
    QDir().mkpath(dataDir());
    DbTarget target;
    if (engine == Engine::SQLite) {
        const QString file = QDir(dataDir()).filePath(QStringLiteral("timetable.db"));
        // On SQLite the owner and the clerk use the same file, so the owner target is just that
        // path.
        firstStage_ = provision::createSqlite(file);
        target = DbTarget::sqlite(file);
    } else {
        const std::optional<DbTarget> server = postgresAdmin();
        if (!server)
            throw SqlError(QStringLiteral("TT_PG_HOST is not set"));
        pgName_ = uniqueDatabaseName();
        // The copy comes from the per-process template, so firstStage_ holds the template's
        // first-stage account with DB switched to pgName_.
        firstStage_ = createPostgresCopy(*server, pgName_);
        target = *server;
        target.database = pgName_;
    }
    // The connection file records the first-stage account, which is what clerkTarget later logs in
    // with.
    tt::writeConnectionFile(QDir(dataDir()).filePath(QStringLiteral("ZUR")), firstStage_);
    adminTarget_ = target;
    admin_ = openDatabase(target, connectionName_);
    // This runs before any addUser call, so every stored password is hashed at test strength.
    useQuickPasswordHashes(admin_);
    insertReferenceData(admin_);
}

LoginSetup::~LoginSetup() {
    // The handle is released first so that no QSqlDatabase copy of the connection is still alive
    // when it is closed by name.
    admin_ = QSqlDatabase();
    closeDatabase(connectionName_);
    if (!pgName_.isEmpty()) {
        // pgName_ is only filled on PostgreSQL, so a SQLite setup skips this.
        dropPostgresCopy(*postgresAdmin(), pgName_);
    }
}

QString LoginSetup::programPath() const { return dir_.filePath(QStringLiteral("timetable")); }

QString LoginSetup::dataDir() const { return dir_.filePath(QStringLiteral("Data")); }

int LoginSetup::addUser(const QString& login, const QString& password, bool mustChange) {
    provision::NewUser user;
    user.login = login;
    user.password = password;
    user.mustChange = mustChange;
    return provision::addUser(admin_, user);
}

DbTarget LoginSetup::clerkTarget(const QString& login, const QString& password) {
    // SQLite has no login step, so the clerk writes to the same file as the owner.
    if (engine_ == Engine::SQLite)
        return DbTarget::sqlite(QDir(dataDir()).filePath(QStringLiteral("timetable.db")));
    const QString name = connectionName_ + QStringLiteral("-first");
    // The first-stage connection has its own name, derived from the owner's, so both can be open
    // at once.
    QSqlDatabase first = openDatabase(targetFor(firstStage_, dataDir()), name);
    const ProcResult r = callProcedure(first, QStringLiteral("GET_USER"),
                                       {{"login", login},
                                        {"password", HashPassword(password)},
                                        {"new_password", QStringLiteral("NULL")},
                                        {"app", "ZUR Schedule"},
                                        {"ip", "127.0.0.1"},
                                        {"host", "test-host"},
                                        {"login2", login},
                                        {"flag", "0"},
                                        {"length", "0"}});
    // The handle is dropped before closeDatabase for the same reason as in the destructor.
    first = QSqlDatabase();
    closeDatabase(name);
    // Column 4 of the first row must be empty. With no row at all, value() yields defaults, so the
    // check passes and the login and password below come out empty.
    EXPECT_EQ(r.rows.value(0).value(4).toString(), QString());
    // The result starts from the first-stage info and replaces only Login and Password, taken from
    // columns 0 and 1 through UnscrambleText.
    TFirstConnectInfo second = firstStage_;
    second.Login = UnscrambleText(r.rows.value(0).value(0).toString());
    second.Password = UnscrambleText(r.rows.value(0).value(1).toString());
    return targetFor(second, dataDir());
}

void LoginSetup::setRequiredVersion(int version) {
    // The version is bound as text, because the settings table stores its values as strings.
    exec(admin_, QStringLiteral("UPDATE zur_settings SET value = ? WHERE name = 'required_version'"), {QString::number(version)});
}

void LoginSetup::writeConnectionFile(const TFirstConnectInfo& info) {
    tt::writeConnectionFile(QDir(dataDir()).filePath(QStringLiteral("ZUR")), info);
}

}  // namespace tt::test
