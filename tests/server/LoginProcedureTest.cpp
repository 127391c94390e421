// The login procedure: password states, refusals, password change; on PostgreSQL also the two
// accounts and what each may read.

#include "server/Procedures.h"
#include "server/Provisioning.h"
#include "shell/ConnectionFile.h"
#include "shell/md5.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <QUuid>

namespace tt::test {
namespace {

ProcResult login(const QSqlDatabase& db, const QString& user, const QString& password, const QString& newPassword = {}) {
    return callProcedure(db, QStringLiteral("GET_USER"),
                         {{"login", user},
                          {"password", HashPassword(password)},
                          {"new_password", newPassword.isEmpty() ? QStringLiteral("NULL") : HashPassword(newPassword)},
                          {"app", "ZUR Schedule"},
                          {"ip", "127.0.0.1"},
                          {"host", "test-host"},
                          {"login2", user},
                          {"flag", "0"},
                          {"length", newPassword.isEmpty() ? "0" : "34"}});
}

class LoginProcedure : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        insertReferenceData(db());
        provision::NewUser user;
        user.login = QStringLiteral("ivanova");
        user.password = QStringLiteral("Пароль123");
        user.mustChange = true;
        userId_ = provision::addUser(db(), user);
    }
    int userId_ = 0;
};

TEST_P(LoginProcedure, ResultsByPositionAndPasswordStates) {
    ProcResult r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"));
    ASSERT_EQ(r.rows.size(), 1);
    const QVariantList row = r.rows.first();
    ASSERT_EQ(row.size(), 6);
    EXPECT_FALSE(row.at(0).toString().isEmpty());  // scrambled second-stage login
    EXPECT_EQ(row.at(2).toInt(), userId_);
    EXPECT_EQ(row.at(3).toInt(), -1);  // one-time password: must be changed
    EXPECT_EQ(row.at(4).toString(), QString());
    EXPECT_EQ(row.at(5).toInt(), 2);

    r = login(db(), QStringLiteral("ivanova"), QStringLiteral("неверный"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QStringLiteral("Неверно ввели логин или пароль."));
    r = login(db(), QStringLiteral("nobody"), QStringLiteral("Пароль123"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QStringLiteral("Неверно ввели логин или пароль."));
    EXPECT_EQ(r.rows.first().at(0).toString(), QString());
}

TEST_P(LoginProcedure, ChangingThePasswordReplacesTheOldOne) {
    ProcResult r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"), QStringLiteral("Пароль123"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QStringLiteral("Новый пароль должен отличаться от старого."));

    r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"), QStringLiteral("Новый_пароль7"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QString());
    EXPECT_EQ(r.rows.first().at(3).toInt(), 90);

    r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QStringLiteral("Неверно ввели логин или пароль."));
    r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Новый_пароль7"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QString());
    EXPECT_EQ(r.rows.first().at(3).toInt(), 90);
    // Nothing but a slow salted hash is stored.
    const QString stored = scalar(db(), QStringLiteral("SELECT pwd_hash FROM zur_user_secret WHERE id_ZUR_user = ?"),
                                  {userId_})
                               .toString();
    EXPECT_FALSE(stored.contains(HashPassword(QStringLiteral("Новый_пароль7")), Qt::CaseInsensitive));
}

TEST_P(LoginProcedure, LockedUserIsRefusedWithAMessage) {
    provision::setLocked(db(), QStringLiteral("ivanova"), true);
    const ProcResult r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"));
    EXPECT_EQ(r.rows.first().at(4).toString(), QStringLiteral("Учетная запись заблокирована. Обратитесь к администратору."));
}

TEST_P(LoginProcedure, PasswordNearExpiryIsOffered) {
    provision::setPassword(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"), false);
    exec(db(), QStringLiteral("UPDATE ZUR_User SET pwd_changed = ? WHERE id_ZUR_user = ?"),
         {QDateTime::currentDateTime().addDays(-80).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), userId_});
    const ProcResult r = login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123"));
    EXPECT_EQ(r.rows.first().at(3).toInt(), 10);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(LoginProcedure);

// The first-stage account may only call the login function; the account it hands out works
// with the timetable but cannot read the server's secrets.
TEST(PostgresAccounts, FirstStageCallsLoginOnlyAndSecondStageWorks) {
    const std::optional<DbTarget> admin = postgresAdmin();
    if (!admin)
        GTEST_SKIP() << "needs TT_PG_HOST";
    const QString name = uniqueDatabaseName();
    const TFirstConnectInfo first = provision::createPostgres(*admin, name);
    const QString adminConn = QStringLiteral("acct-admin"), firstConn = QStringLiteral("acct-first"),
                  clerkConn = QStringLiteral("acct-clerk");
    {
        DbTarget target = *admin;
        target.database = name;
        QSqlDatabase adminDb = openDatabase(target, adminConn);
        insertReferenceData(adminDb);
        provision::NewUser user;
        user.login = QStringLiteral("clerk");
        user.password = QStringLiteral("Secret1");
        provision::addUser(adminDb, user);

        const DbTarget stageOne = targetFor(first, QString());
        QSqlDatabase firstDb = openDatabase(stageOne, firstConn);
        const ProcResult r = login(firstDb, QStringLiteral("clerk"), QStringLiteral("Secret1"));
        ASSERT_EQ(r.rows.size(), 1);
        EXPECT_EQ(r.rows.first().at(4).toString(), QString());
        for (const QString& table : {QStringLiteral("SCHSchedule"), QStringLiteral("ZUR_User"),
                                     QStringLiteral("zur_user_secret"), QStringLiteral("zur_settings")}) {
            try {
                exec(firstDb, QStringLiteral("SELECT * FROM %1").arg(table));
                ADD_FAILURE() << "first-stage account read " << table.toStdString();
            } catch (const SqlError& e) {
                EXPECT_EQ(e.code(), QStringLiteral("42501")) << e.message().toStdString();
            }
        }

        TFirstConnectInfo second = first;
        second.Login = UnscrambleText(r.rows.first().at(0).toString());
        second.Password = UnscrambleText(r.rows.first().at(1).toString());
        EXPECT_EQ(second.Login, name + QStringLiteral("_clerk"));
        QSqlDatabase clerkDb = openDatabase(targetFor(second, QString()), clerkConn);
        LessonSpec l;
        insertLesson(clerkDb, l);
        EXPECT_EQ(scalar(clerkDb, QStringLiteral("SELECT COUNT(*) FROM SCHScheduleList")).toInt(), 1);
        EXPECT_THROW(exec(clerkDb, QStringLiteral("SELECT * FROM zur_user_secret")), SqlError);
        EXPECT_THROW(exec(clerkDb, QStringLiteral("SELECT * FROM zur_settings")), SqlError);
        EXPECT_THROW(exec(clerkDb, QStringLiteral("UPDATE ZUR_User SET locked = 0")), SqlError);
    }
    closeDatabase(clerkConn);
    closeDatabase(firstConn);
    closeDatabase(adminConn);
    provision::dropPostgres(*admin, name);
}

}  // namespace
}  // namespace tt::test
