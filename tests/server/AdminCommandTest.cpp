// The admin command: creating databases with demo data on both engines, calling procedures by
// name, the connection file, and clear refusals of bad arguments.

#include "server/AdminCommand.h"
#include "server/Procedures.h"
#include "server/Provisioning.h"
#include "server/Schema.h"
#include "shell/ConnectionFile.h"
#include "shell/IniFile.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace tt::test {
namespace {

int admin(const QStringList& args) { return tt::admin::run(args); }

TEST(AdminCommand, SetupDemoMakesADatabaseAConnectionFileAndAClerk) {
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("Data"));
    ASSERT_EQ(admin({"setup-demo", "--data-dir", data}), 0);
    const TFirstConnectInfo info = readConnectionFile(data + QStringLiteral("/ZUR"));
    const DbTarget target = targetFor(info, data);
    EXPECT_EQ(target.engine, Engine::SQLite);
    {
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

TEST(AdminCommand, BadArgumentsGiveANonZeroExitAndNoCrash) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.db"));
    EXPECT_EQ(admin({}), 2);
    EXPECT_EQ(admin({"frobnicate"}), 2);
    EXPECT_EQ(admin({"create"}), 2);
    EXPECT_EQ(admin({"create", "--sqlite"}), 2);
    EXPECT_EQ(admin({"create", "--sqlite", file, "--pg", "h/x"}), 2);
    EXPECT_EQ(admin({"create", "--pg", "nohost"}), 2);
    EXPECT_EQ(admin({"call", "--sqlite", dir.filePath(QStringLiteral("missing.db")), "GetFaculty"}), 2);
    ASSERT_EQ(admin({"create", "--sqlite", file}), 0);
    EXPECT_EQ(admin({"create", "--sqlite", file}), 1);
    EXPECT_EQ(admin({"call", "--sqlite", file, "NoSuchProcedure"}), 1);
    EXPECT_EQ(admin({"call", "--sqlite", file, "GetFaculty", "id_zur_login"}), 2);
    EXPECT_EQ(admin({"call", "--sqlite", file, "GetFaculty", "id_zur_login=abc"}), 1);
    EXPECT_EQ(admin({"call", "--sqlite", file, "GetFaculty", "id_zur_login=1"}), 0);
    EXPECT_EQ(admin({"add-user", "--sqlite", file}), 2);
    EXPECT_EQ(admin({"set-password", "--sqlite", file, "--login", "nobody"}), 1);
    EXPECT_EQ(admin({"load-demo", "--sqlite", file, "--size", "-5"}), 2);
    EXPECT_EQ(admin({"read-connection-file", dir.filePath(QStringLiteral("nothing"))}), 1);
    EXPECT_EQ(admin({"procedures"}), 0);
}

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
    EXPECT_EQ(admin({"write-connection-file", path, "--server", "s", "--database", "d"}), 2);
    EXPECT_EQ(admin({"write-connection-file", path, "--server", "s", "--database", "d", "--login",
                     "a-login-longer-than-twenty"}),
              1);
}

TEST(AdminCommand, CreatesAPostgresDatabaseWithDemoDataAndCallsProcedures) {
    const std::optional<DbTarget> server = postgresAdmin();
    if (!server)
        GTEST_SKIP() << "needs TT_PG_HOST";
    QTemporaryDir dir;
    const QString name = uniqueDatabaseName();
    const QString where = QStringLiteral("%1:%2/%3").arg(server->host).arg(server->port).arg(name);
    const QString zur = dir.filePath(QStringLiteral("ZUR"));
    ASSERT_EQ(admin({"create", "--pg", where, "--admin-user", server->user, "--demo", "--connection-file", zur}), 0);
    EXPECT_EQ(admin({"call", "--pg", where, "--admin-user", server->user, "SCHIsScheduleCellFull", "AcadYearID=1",
                     "IsStudySessionWinter=1", "WeekDay=1", "PairNumber=1", "GroupID=1"}),
              0);
    EXPECT_EQ(admin({"add-user", "--pg", where, "--admin-user", server->user, "--login", "clerk"}), 0);
    EXPECT_EQ(admin({"upgrade", "--pg", where, "--admin-user", server->user}), 0);
    const TFirstConnectInfo info = readConnectionFile(zur);
    EXPECT_EQ(info.Login, name + QStringLiteral("_login"));
    EXPECT_EQ(info.DB, name);
    provision::dropPostgres(*server, name);
}

}  // namespace
}  // namespace tt::test
