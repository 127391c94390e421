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
    const QString host = env.value(QStringLiteral("TT_PG_HOST"));
    if (host.isEmpty())
        return std::nullopt;
    return DbTarget::postgres(host, env.value(QStringLiteral("TT_PG_PORT"), QStringLiteral("5432")).toInt(),
                              QStringLiteral("postgres"),
                              env.value(QStringLiteral("TT_PG_USER"), QStringLiteral("postgres")));
}

QString uniqueDatabaseName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("t%1_%2")
        .arg(QCoreApplication::applicationPid() % 1000000)
        .arg(counter.fetch_add(1) % 10000);
}

namespace {

QString connectionName() { return QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

QString& templateName() {
    static QString name;
    return name;
}

// The template database every PostgreSQL test database is copied from. A database with open
// connections cannot serve as a template; createPostgres closes its own.
QString postgresTemplate(const DbTarget& admin) {
    static std::once_flag once;
    std::call_once(once, [&] {
        templateName() = uniqueDatabaseName();
        provision::createPostgres(admin, templateName());
    });
    return templateName();
}

}  // namespace

void useQuickPasswordHashes(const QSqlDatabase& db) {
    for (const auto& [name, value] : {std::pair{"password_rounds", "1000"}, std::pair{"password_bf_cost", "4"},
                                      std::pair{"login_failure_delay_ms", "0"}}) {
        exec(db, QStringLiteral("DELETE FROM zur_settings WHERE name = ?"), {QString::fromLatin1(name)});
        exec(db, QStringLiteral("INSERT INTO zur_settings (name, value) VALUES (?, ?)"),
             {QString::fromLatin1(name), QString::fromLatin1(value)});
    }
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    const QString name = connectionName();
    if (engine == Engine::SQLite) {
        dir_ = std::make_unique<QTemporaryDir>();
        target_ = DbTarget::sqlite(dir_->filePath(QStringLiteral("test.db")));
        provision::createSqlite(target_.sqlitePath);
    } else {
        const std::optional<DbTarget> admin = postgresAdmin();
        if (!admin)
            throw SqlError(QStringLiteral("TT_PG_HOST is not set"));
        const QString tmpl = postgresTemplate(*admin);
        pgName_ = uniqueDatabaseName();
        {
            QSqlDatabase server = openDatabase(*admin, name);
            exec(server, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(pgName_, tmpl));
        }
        closeDatabase(name);
        target_ = *admin;
        target_.database = pgName_;
    }
    db_ = openDatabase(target_, name);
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
    db_ = QSqlDatabase();
    for (const QString& c : connections_)
        closeDatabase(c);
    if (engine_ == Engine::PostgreSQL && !pgName_.isEmpty()) {
        const QString name = connectionName();
        try {
            QSqlDatabase server = openDatabase(*postgresAdmin(), name);
            exec(server, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(pgName_));
        } catch (const SqlError&) {
        }
        closeDatabase(name);
    }
}

void dropPostgresTemplate() {
    const std::optional<DbTarget> admin = postgresAdmin();
    if (!admin || templateName().isEmpty())
        return;
    try {
        provision::dropPostgres(*admin, templateName());
    } catch (const std::exception&) {
    }
}

void EngineTest::SetUp() {
    if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
        GTEST_SKIP() << "PostgreSQL tests need TT_PG_HOST (scripts/test.sh starts a cluster and sets it)";
    database_ = std::make_unique<TestDatabase>(GetParam());
}

void EngineTest::TearDown() { database_.reset(); }

std::string engineName(const ::testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace tt::test
