/*
 * Provides real databases for tests. A PostgreSQL cluster is found through environment variables,
 * and one template database per process is made lazily under call_once. Each test database is a
 * copy made with CREATE DATABASE … TEMPLATE and dropped with FORCE together with its clerks'
 * roles. TestDatabase owns its connections and cleans up in its destructor. EngineTest wraps it
 * for tests parameterized by engine and skips PostgreSQL when no cluster is configured.
 */
#include "TestDatabase.h"

#include "server/Provisioning.h"
#include "server/Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <QUuid>
#include <atomic>
#include <mutex>

namespace tt::test {

std::optional<DbTarget> postgresAdmin() {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty or unset host means no cluster, and EngineTest then skips the PostgreSQL cases.
    const QString host = env.value(QStringLiteral("TT_PG_HOST"));
    if (host.isEmpty())
        return std::nullopt;
    // The port defaults to 5432; a value that is not a number becomes 0 through toInt. The
    // connection goes to the cluster's postgres database, from which CREATE and DROP DATABASE can
    // be issued.
    return DbTarget::postgres(host, env.value(QStringLiteral("TT_PG_PORT"), QStringLiteral("5432")).toInt(),
                              QStringLiteral("postgres"),
                              env.value(QStringLiteral("TT_PG_USER"), QStringLiteral("postgres")));
}

QString uniqueDatabaseName() {
    // The pid separates concurrent processes and the atomic counter separates calls within one
    // process. The modulos cap the name at "t" plus 6 digits, "_" and 4 digits, 12 characters in
    // all: pid 12345678 with counter 10003 gives "t345678_3". The counter repeats names after
    // 10000 calls.
    static std::atomic<int> counter{0};
    return QStringLiteral("t%1_%2")
        .arg(QCoreApplication::applicationPid() % 1000000)
        .arg(counter.fetch_add(1) % 10000);
}

namespace {

QString connectionName() { return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Function-local statics are initialised on first use, so both exist before postgresTemplate
// assigns them.
QString& templateName() {
    static QString name;
    return name;
}

TFirstConnectInfo& templateFirstStage() {
    static TFirstConnectInfo info;
    return info;
}

// The template database every PostgreSQL test database is copied from. A database with open
// connections cannot serve as a template; createPostgres closes its own.
QString postgresTemplate(const DbTarget& admin) {
    static std::once_flag once;
    // If createPostgres throws, std::call_once leaves the flag unset, so a later call tries again
    // with a new name.
    std::call_once(once, [&] {
        templateName() = uniqueDatabaseName();
        templateFirstStage() = provision::createPostgres(admin, templateName());
    });
    return templateName();
}

}  // namespace

void useQuickPasswordHashes(const QSqlDatabase& db) {
    // Each setting is deleted and then inserted, so the result is the same whether or not a row
    // already exists, with no engine-specific upsert syntax.
    for (const auto& [name, value] : {std::pair{"password_rounds", "1000"}, std::pair{"password_bf_cost", "4"},
                                      std::pair{"login_failure_delay_ms", "0"}}) {
        exec(db, QStringLiteral("DELETE FROM zur_settings WHERE name = ?"), {QString::fromLatin1(name)});
        exec(db, QStringLiteral("INSERT INTO zur_settings (name, value) VALUES (?, ?)"),
             {QString::fromLatin1(name), QString::fromLatin1(value)});
    }
}

TFirstConnectInfo createPostgresCopy(const DbTarget& admin, const QString& name) {
    const QString tmpl = postgresTemplate(admin);
    const QString conn = connectionName();
    {
        QSqlDatabase server = openDatabase(admin, conn);
        exec(server, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(name, tmpl));
    }
    closeDatabase(conn);
    // The copy keeps the template's first-stage account; only the database name changes.
    TFirstConnectInfo info = templateFirstStage();
    info.DB = name;
    return info;
}

void dropPostgresCopy(const DbTarget& admin, const QString& name) {
    const QString conn = connectionName();
    // Every SQL error is swallowed, so cleanup from destructors never throws, and closeDatabase
    // still runs.
    try {
        QSqlDatabase server = openDatabase(admin, conn);
        // WITH (FORCE) makes PostgreSQL end any sessions still on the copy before dropping it.
        exec(server, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        // The clerks' own accounts are named after the database (provision::addUser).
        QSqlQuery& q = exec(server, QStringLiteral("SELECT rolname FROM pg_roles WHERE starts_with(rolname, ?)"),
                            {name + QStringLiteral("_u")});
        QStringList roles;
        while (q.next())
            roles << q.value(0).toString();
        q.finish();
        for (const QString& role : roles)
            exec(server, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(role));
    } catch (const SqlError&) {
    }
    closeDatabase(conn);
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    const QString name = connectionName();
    if (engine == Engine::SQLite) {
        dir_ = std::make_unique<QTemporaryDir>();
        target_ = DbTarget::sqlite(dir_->filePath(QStringLiteral("test.db")));
        // On SQLite the first-stage info is not kept, so firstStage_ stays default-constructed.
        provision::createSqlite(target_.sqlitePath);
    } else {
        const std::optional<DbTarget> admin = postgresAdmin();
        if (!admin)
            throw SqlError(QStringLiteral("TT_PG_HOST is not set"));
        pgName_ = uniqueDatabaseName();
        firstStage_ = createPostgresCopy(*admin, pgName_);
        target_ = *admin;
        target_.database = pgName_;
    }
    db_ = openDatabase(target_, name);
    // Every connection name is recorded so that the destructor closes it.
    connections_ << name;
    useQuickPasswordHashes(db_);
}

QSqlDatabase TestDatabase::openAnother() {
    const QString name = connectionName();
    QSqlDatabase db = openDatabase(target_, name);
    connections_ << name;
    return db;
}

TestDatabase::~TestDatabase() {
    // db_ is emptied first so that its handle is not alive while its connection is closed.
    db_ = QSqlDatabase();
    for (const QString& c : connections_)
        closeDatabase(c);
    if (engine_ == Engine::PostgreSQL && !pgName_.isEmpty())
        dropPostgresCopy(*postgresAdmin(), pgName_);
}

void dropPostgresTemplate() {
    const std::optional<DbTarget> admin = postgresAdmin();
    // Nothing is dropped when no template was ever made in this process.
    if (!admin || templateName().isEmpty())
        return;
    try {
        provision::dropPostgres(*admin, templateName());
    } catch (const std::exception&) {
    }
}

void EngineTest::SetUp() {
    // GTEST_SKIP in SetUp skips the test body, and no database is created.
    if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
        GTEST_SKIP() << "PostgreSQL tests need TT_PG_HOST (scripts/test.sh starts a cluster and sets it)";
    database_ = std::make_unique<TestDatabase>(GetParam());
}

// The database is closed and dropped before the next test sets up its own.
void EngineTest::TearDown() { database_.reset(); }

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    // These strings become the parameter suffix in the names of the instantiated tests.
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace tt::test
