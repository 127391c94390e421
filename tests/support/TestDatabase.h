#pragma once
// A fresh real database for one test, on either engine.

#include "server/ConnectionFile.h"
#include "server/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>

// Readable Russian texts in the messages of failed checks.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace tt::test {

// The PostgreSQL cluster of the test run, from TT_PG_HOST, TT_PG_PORT and TT_PG_USER; none when
// the variables are not set.
std::optional<DbTarget> postgresAdmin();

// Drops the template database of this process; called once when the tests end.
void dropPostgresTemplate();

// A unique PostgreSQL database name of at most 14 characters.
QString uniqueDatabaseName();

// A new PostgreSQL database copied from the template of this process (made once with
// createPostgres: its accounts and rights). Returns the template's first-stage account, which may
// log in to the copy. dropPostgresCopy drops the copy and the accounts of its clerks.
TFirstConnectInfo createPostgresCopy(const DbTarget& admin, const QString& name);
void dropPostgresCopy(const DbTarget& admin, const QString& name);

// Stored password hashes at test strength (few PBKDF2 rounds, the lowest bcrypt cost) and no
// wait after failed logins, so that the many logins of the tests take no time. The programs'
// defaults are the strong values; tests of the strength itself delete these settings.
void useQuickPasswordHashes(const QSqlDatabase& db);

// A database with the current schema and nothing in it. SQLite: a file in a temporary folder.
// PostgreSQL: a new database copied from a template made once per test process.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const QSqlDatabase& db() const { return db_; }
    Engine engine() const { return engine_; }
    // Where the database is, for opening more connections to it (as the admin account).
    const DbTarget& target() const { return target_; }
    // Opens another connection to the same database; closed with this object.
    QSqlDatabase openAnother();
    // PostgreSQL: the first-stage account, which anyone with a clerk's connection file has.
    const TFirstConnectInfo& firstStage() const { return firstStage_; }

private:
    Engine engine_;
    DbTarget target_;
    TFirstConnectInfo firstStage_;
    QString pgName_;
    std::unique_ptr<QTemporaryDir> dir_;
    QStringList connections_;
    QSqlDatabase db_;
};

// Base of tests that run on both engines.
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    const QSqlDatabase& db() const { return database_->db(); }
    TestDatabase& database() { return *database_; }

private:
    std::unique_ptr<TestDatabase> database_;
};

std::string engineName(const ::testing::TestParamInfo<Engine>& info);

}  // namespace tt::test

#define TT_INSTANTIATE_ON_BOTH_ENGINES(Suite)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(::tt::Engine::SQLite, ::tt::Engine::PostgreSQL), \
                             ::tt::test::engineName)
