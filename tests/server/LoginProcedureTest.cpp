// The login procedure: password states, refusals, password change; on PostgreSQL also the two
// accounts and what each may read.

#include "base/md5.h"
#include "lesson/LessonWriter.h"
#include "server/ConnectionFile.h"
#include "server/PasswordStore.h"
#include "server/PgDirect.h"
#include "server/Procedures.h"
#include "server/Provisioning.h"
#include "server/Schema.h"
#include "shell/DataMod.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlError>
#include <QThread>
#include <QUuid>
#include <functional>

namespace tt::test {
namespace {

// A lesson of one group as the program writes it in a clerk's session: with its stream group and
// its history row, in one statement.
int clerkWritesLesson(const QSqlDatabase& db, const LessonSpec& l) {
    return scalar(db,
                  QStringLiteral("WITH l AS (INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                 "StudyTypeID, SubjectID, KafedraID, ZUR_user) VALUES (?, ?, ?, ?, 1, 1, 1, 1) RETURNING ID), "
                                 "g AS (INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) SELECT ID, CAST(? AS INTEGER) FROM l), "
                                 "h AS (INSERT INTO SCHScheduleHistory (ScheduleID, Kind, AcadYearID, IsSemestrAutumn, WeekDayID, "
                                 "PairNumber) SELECT ID, 1, CAST(? AS INTEGER), CAST(? AS SMALLINT), CAST(? AS INTEGER), "
                                 "CAST(? AS SMALLINT) FROM l) SELECT ID FROM l"),
                  {l.year, l.autumn, l.day, l.pair, l.groups.first(), l.year, l.autumn, l.day, l.pair})
        .toInt();
}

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

// Failed logins are counted on the server: the fifth in a row locks the login, and while it is
// locked the right password gets the locked answer too. A success starts the count again;
// unlock-user ends the lock.
TEST_P(LoginProcedure, FailedLoginsLockTheLoginUntilUnlocked) {
    const QString right = QStringLiteral("Пароль123"), wrong = QStringLiteral("неверный");
    const QString refused = QStringLiteral("Неверно ввели логин или пароль.");
    const QString locked = QStringLiteral("Учетная запись заблокирована. Обратитесь к администратору.");
    const QString unlock = QStringLiteral("unlock");
    struct Step {
        QString password;  // or "unlock": the admin command's unlock-user
        QString message;
    };
    const QList<Step> steps = {
        {wrong, refused}, {wrong, refused}, {wrong, refused}, {wrong, refused},
        {right, QString()},  // a success after four failures: the count starts again
        {wrong, refused}, {wrong, refused}, {wrong, refused}, {wrong, refused}, {wrong, refused},
        {right, locked},  {wrong, locked},  {right, locked},
        {unlock, QString()},
        {right, QString()},
        {wrong, refused},  // one failure after the unlock does not lock
        {right, QString()},
    };
    for (int i = 0; i < steps.size(); ++i) {
        if (steps.at(i).password == unlock) {
            provision::setLocked(db(), QStringLiteral("ivanova"), false);
            continue;
        }
        const ProcResult r = login(db(), QStringLiteral("ivanova"), steps.at(i).password);
        ASSERT_EQ(r.rows.size(), 1) << "step " << i;
        EXPECT_EQ(r.rows.first().at(4).toString(), steps.at(i).message) << "step " << i;
    }
}

// Hashes made at a lower strength than the database's setting are made again at the next
// successful login, and work afterwards; the programs' own default is the strong one.
TEST_P(LoginProcedure, WeakerHashIsUpgradedAtTheNextLogin) {
    const bool pg = GetParam() == Engine::PostgreSQL;
    const auto stored = [&] {
        return scalar(db(), QStringLiteral("SELECT pwd_hash FROM zur_user_secret WHERE id_ZUR_user = ?"), {userId_})
            .toString();
    };
    const auto strength = [&](const QString& hash) {
        return pg ? hash.mid(4, 2).toInt() : password::roundsOf(hash);
    };
    const QString setting = pg ? QStringLiteral("password_bf_cost") : QStringLiteral("password_rounds");
    const int before = strength(stored());
    EXPECT_EQ(before, pg ? 4 : 1000);  // made at the tests' quick strength
    const int stronger = pg ? 5 : 2000;
    exec(db(), QStringLiteral("UPDATE zur_settings SET value = ? WHERE name = ?"), {QString::number(stronger), setting});

    const QString wrongHash = stored();
    EXPECT_EQ(login(db(), QStringLiteral("ivanova"), QStringLiteral("неверный")).rows.first().at(4).toString(),
              QStringLiteral("Неверно ввели логин или пароль."));
    EXPECT_EQ(stored(), wrongHash);  // a wrong password upgrades nothing

    EXPECT_EQ(login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123")).rows.first().at(4).toString(), QString());
    const QString upgraded = stored();
    EXPECT_EQ(strength(upgraded), stronger);
    EXPECT_EQ(login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123")).rows.first().at(4).toString(), QString());
    EXPECT_EQ(stored(), upgraded);  // made once, not at every login

    // Without the setting a new hash has today's full strength.
    exec(db(), QStringLiteral("DELETE FROM zur_settings WHERE name = ?"), {setting});
    provision::setPassword(db(), QStringLiteral("ivanova"), QStringLiteral("Другой_пароль9"), false);
    EXPECT_EQ(strength(stored()), pg ? 12 : 600000);
}

TEST_P(LoginProcedure, PasswordsOutsideWindows1251AreRefused) {
    for (const QString& password : {QStringLiteral("Пароль😀1"), QStringLiteral("Passwört1"), QStringLiteral("密码密码密码")}) {
        provision::NewUser user;
        user.login = QStringLiteral("petrov");
        user.password = password;
        try {
            provision::addUser(db(), user);
            ADD_FAILURE() << "accepted " << password.toStdString();
        } catch (const schema::SchemaError& e) {
            EXPECT_EQ(e.message(), password::codePageRefusal());
        }
        EXPECT_THROW(provision::setPassword(db(), QStringLiteral("ivanova"), password, false), schema::SchemaError);
    }
    EXPECT_TRUE(scalar(db(), QStringLiteral("SELECT id_ZUR_user FROM ZUR_User WHERE login = 'petrov'")).isNull());
    EXPECT_EQ(login(db(), QStringLiteral("ivanova"), QStringLiteral("Пароль123")).rows.first().at(4).toString(), QString());
}

TT_INSTANTIATE_ON_BOTH_ENGINES(LoginProcedure);

// A database made by createPostgres, its admin connection and the first-stage account's one;
// dropped at the end.
class PostgresAccountsTest : public ::testing::Test {
protected:
    void SetUp() override {
        admin_ = postgresAdmin();
        if (!admin_)
            GTEST_SKIP() << "needs TT_PG_HOST";
        name_ = uniqueDatabaseName();
        first_ = provision::createPostgres(*admin_, name_);
        DbTarget target = *admin_;
        target.database = name_;
        adminDb_ = openDatabase(target, adminConn_);
        useQuickPasswordHashes(adminDb_);
        insertReferenceData(adminDb_);
        provision::NewUser user;
        user.login = QStringLiteral("clerk");
        user.password = QStringLiteral("Secret1");
        user.mustChange = false;
        provision::addUser(adminDb_, user);
        firstDb_ = openDatabase(targetFor(first_, QString()), firstConn_);
    }
    void TearDown() override {
        if (!admin_)
            return;
        adminDb_ = QSqlDatabase();
        firstDb_ = QSqlDatabase();
        closeDatabase(firstConn_);
        closeDatabase(adminConn_);
        provision::dropPostgres(*admin_, name_);
    }

    std::optional<DbTarget> admin_;
    QString name_;
    TFirstConnectInfo first_;
    const QString adminConn_ = QStringLiteral("acct-admin2"), firstConn_ = QStringLiteral("acct-first2");
    QSqlDatabase adminDb_, firstDb_;
};

// The first-stage account's password is in every clerk's connection file. It may log in and
// call nothing else: no advisory lock that would stop the saves, no notification, no sleeping,
// no hashing at will. The clerks' account still takes the saves' locks.
TEST_F(PostgresAccountsTest, FirstStageAccountCanCallNothingButTheLogin) {
    const QStringList refused = {
        QStringLiteral("SELECT pg_advisory_lock(1)"),
        QStringLiteral("SELECT pg_advisory_xact_lock(1, 2)"),
        QStringLiteral("SELECT pg_try_advisory_lock(1)"),
        QStringLiteral("SELECT pg_advisory_lock_shared(1)"),
        QStringLiteral("SELECT pg_try_advisory_xact_lock_shared(1, 2)"),
        QStringLiteral("SELECT pg_notify('zur', 'x')"),
        QStringLiteral("SELECT pg_sleep(0)"),
        QStringLiteral("SELECT pg_terminate_backend(1)"),
        QStringLiteral("SELECT lo_create(0)"),
        QStringLiteral("SELECT gen_salt('bf', 4)"),
        QStringLiteral("SELECT crypt('a', 'b')"),
        QStringLiteral("SELECT zur_setting_int('required_version', 0)"),
        QStringLiteral("SELECT upper('a')"),
    };
    for (const QString& sql : refused) {
        try {
            exec(firstDb_, sql);
            ADD_FAILURE() << "first-stage account ran " << sql.toStdString();
        } catch (const SqlError& e) {
            EXPECT_EQ(e.code(), QStringLiteral("42501")) << sql.toStdString() << ": " << e.message().toStdString();
        }
    }
    const ProcResult r = login(firstDb_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
    ASSERT_EQ(r.rows.size(), 1);
    EXPECT_EQ(r.rows.first().at(4).toString(), QString());

    TFirstConnectInfo second = first_;
    second.Login = UnscrambleText(r.rows.first().at(0).toString());
    second.Password = UnscrambleText(r.rows.first().at(1).toString());
    {
        QSqlDatabase clerkDb = openDatabase(targetFor(second, QString()), QStringLiteral("acct-clerk2"));
        EXPECT_TRUE(scalar(clerkDb, QStringLiteral("SELECT pg_try_advisory_lock(1)")).toBool());
        EXPECT_NO_THROW(exec(clerkDb, QStringLiteral("SELECT pg_advisory_unlock_all()")));
    }
    closeDatabase(QStringLiteral("acct-clerk2"));
}

// Wrapping the login in a transaction that is then rolled back would undo the failure count:
// the answer is given only to a later transaction, after the count is committed.
TEST_F(PostgresAccountsTest, LoginAnswerIsWithheldFromTheAttemptsOwnTransaction) {
    const QVariantList args = {QStringLiteral("clerk"), HashPassword(QStringLiteral("Secret1")),
                               QVariant(QMetaType(QMetaType::QString)), QStringLiteral("x"), QString(), QString(),
                               QString(), QString(), QString()};
    pg::execParams(firstDb_, QStringLiteral("BEGIN"));
    pg::execParams(firstDb_, QStringLiteral("SELECT get_user($1, $2, $3, $4, $5, $6, $7, $8, $9)"), args);
    try {
        pg::execParams(firstDb_, QStringLiteral("SELECT * FROM get_user_answer()"));
        ADD_FAILURE() << "the answer came inside the attempt's transaction";
    } catch (const SqlError& e) {
        EXPECT_EQ(e.code(), QStringLiteral("42501")) << e.message().toStdString();
    }
    pg::execParams(firstDb_, QStringLiteral("ROLLBACK"));
    // The answer of a rolled-back attempt is gone with it.
    EXPECT_TRUE(pg::execParams(firstDb_, QStringLiteral("SELECT * FROM get_user_answer()")).rows.isEmpty());
}

// The second stage a login hands out, through the given first-stage connection.
TFirstConnectInfo secondStage(const QSqlDatabase& firstDb, const TFirstConnectInfo& first, const QString& user,
                              const QString& password) {
    const ProcResult r = login(firstDb, user, password);
    EXPECT_EQ(r.rows.value(0).value(4).toString(), QString()) << user.toStdString();
    TFirstConnectInfo second = first;
    second.Login = UnscrambleText(r.rows.value(0).value(0).toString());
    second.Password = UnscrambleText(r.rows.value(0).value(1).toString());
    return second;
}

// Lines put at the top of the test cluster's pg_hba.conf while the object lives.
class HbaRules {
public:
    HbaRules(const QSqlDatabase& superuser, const QStringList& lines) : db_(superuser) {
        path_ = scalar(db_, QStringLiteral("SHOW hba_file")).toString();
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly))
            throw SqlError(QStringLiteral("cannot read ") + path_);
        original_ = f.readAll();
        f.close();
        write(lines.join(QLatin1Char('\n')).toUtf8() + "\n" + original_);
    }
    ~HbaRules() { write(original_); }

private:
    void write(const QByteArray& text) {
        QFile f(path_);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(text);
        f.close();
        exec(db_, QStringLiteral("SELECT pg_reload_conf()"));
    }
    QSqlDatabase db_;
    QString path_;
    QByteArray original_;
};

// Opens a connection, trying again while the server has not yet read a new pg_hba.conf.
QSqlDatabase openWhenLetIn(const DbTarget& target, const QString& name) {
    for (int i = 0;; ++i) {
        try {
            return openDatabase(target, name);
        } catch (const SqlError&) {
            if (i >= 100)
                throw;
            QThread::msleep(20);
        }
    }
}

// Every clerk logs in with a server account of their own. Neither a clerk nor anyone with the
// connection file can lock the others out by changing a password: the first-stage account is let
// in without its password (the pg_hba.conf rules the admin command prints), a clerk's account
// gets its password back at the clerk's next login, and the clerks' group logs in nobody.
TEST_F(PostgresAccountsTest, NoPasswordChangeLocksAnotherClerkOut) {
    provision::NewUser other;
    other.login = QStringLiteral("clerk2");
    other.password = QStringLiteral("Secret2");
    other.mustChange = false;
    provision::addUser(adminDb_, other);
    QSqlDatabase server = openDatabase(*admin_, QStringLiteral("acct-server"));
    {
        HbaRules hba(server, provision::hbaRules(name_, QStringLiteral("127.0.0.1/32")));

        const TFirstConnectInfo one = secondStage(firstDb_, first_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
        const TFirstConnectInfo two = secondStage(firstDb_, first_, QStringLiteral("clerk2"), QStringLiteral("Secret2"));
        EXPECT_NE(one.Login, two.Login);
        {
            QSqlDatabase db = openDatabase(targetFor(one, QString()), QStringLiteral("acct-one"));
            exec(db, QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD 'changed-by-clerk-one'"));
            for (const QString& role : {two.Login, name_ + QStringLiteral("_clerk"), name_ + QStringLiteral("_login")})
                EXPECT_THROW(exec(db, QStringLiteral("ALTER ROLE \"%1\" PASSWORD 'x'").arg(role)), SqlError)
                    << role.toStdString();
            EXPECT_THROW(exec(db, QStringLiteral("SET ROLE \"%1\"").arg(two.Login)), SqlError);
        }
        closeDatabase(QStringLiteral("acct-one"));
        exec(firstDb_, QStringLiteral("ALTER ROLE CURRENT_USER PASSWORD 'changed-by-anyone'"));

        // Clerk two logs in through a new first-stage session, with the file's password, and saves.
        {
            QSqlDatabase first = openWhenLetIn(targetFor(first_, QString()), QStringLiteral("acct-first-again"));
            const TFirstConnectInfo again = secondStage(first, first_, QStringLiteral("clerk2"), QStringLiteral("Secret2"));
            QSqlDatabase db = openDatabase(targetFor(again, QString()), QStringLiteral("acct-two"));
            LessonSpec l;
            EXPECT_GT(clerkWritesLesson(db, l), 0);
            // Clerk one's next login puts their account's password back.
            const TFirstConnectInfo oneAgain =
                secondStage(first, first_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
            EXPECT_NO_THROW(openDatabase(targetFor(oneAgain, QString()), QStringLiteral("acct-one-again")));
        }
        closeDatabase(QStringLiteral("acct-one-again"));
        closeDatabase(QStringLiteral("acct-two"));
        closeDatabase(QStringLiteral("acct-first-again"));
        // Nobody logs in with the clerks' group role.
        EXPECT_EQ(scalar(server, QStringLiteral("SELECT rolcanlogin FROM pg_roles WHERE rolname = ?"),
                         {name_ + QStringLiteral("_clerk")})
                      .toBool(),
                  false);
    }
    server = QSqlDatabase();
    closeDatabase(QStringLiteral("acct-server"));
}

// Clerks of a database made before every clerk had an account of their own are told to ask the
// administrator; timetable-admin upgrade gives them their accounts.
TEST_F(PostgresAccountsTest, UpgradeGivesEarlierClerksTheirOwnAccounts) {
    exec(adminDb_, QStringLiteral("UPDATE zur_user_secret SET db_role = NULL, db_stage_login = NULL, "
                                  "db_stage_password = NULL, db_verifier = NULL"));
    EXPECT_EQ(login(firstDb_, QStringLiteral("clerk"), QStringLiteral("Secret1")).rows.first().at(4).toString(),
              QStringLiteral("У пользователя нет своей учетной записи на сервере. Обратитесь к администратору."));
    provision::upgrade(adminDb_);
    const TFirstConnectInfo one = secondStage(firstDb_, first_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
    EXPECT_NO_THROW(openDatabase(targetFor(one, QString()), QStringLiteral("acct-upgraded")));
    closeDatabase(QStringLiteral("acct-upgraded"));
}

// A locked clerk cannot go on with the server account the login handed out before.
TEST_F(PostgresAccountsTest, LockingAClerkEndsTheirServerAccountsSessions) {
    const TFirstConnectInfo one = secondStage(firstDb_, first_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
    QSqlDatabase session = openDatabase(targetFor(one, QString()), QStringLiteral("acct-locked"));
    provision::setLocked(adminDb_, QStringLiteral("clerk"), true);
    EXPECT_THROW(exec(session, QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")), SqlError);
    session = QSqlDatabase();
    closeDatabase(QStringLiteral("acct-locked"));
    EXPECT_THROW(openDatabase(targetFor(one, QString()), QStringLiteral("acct-locked")), SqlError);
    closeDatabase(QStringLiteral("acct-locked"));
    EXPECT_EQ(login(firstDb_, QStringLiteral("clerk"), QStringLiteral("Secret1")).rows.first().at(4).toString(),
              QStringLiteral("Учетная запись заблокирована. Обратитесь к администратору."));

    provision::setLocked(adminDb_, QStringLiteral("clerk"), false);
    const TFirstConnectInfo again = secondStage(firstDb_, first_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
    EXPECT_NO_THROW(openDatabase(targetFor(again, QString()), QStringLiteral("acct-locked")));
    closeDatabase(QStringLiteral("acct-locked"));
}

// Who made a lesson is set by the server from the clerk's own account: a clerk can neither give
// another author when saving nor rewrite it later. A clerk's session changes a lesson only with
// its history row in the same transaction, and the history row names the clerk.
TEST_F(PostgresAccountsTest, TheServerRecordsWhichClerkMadeALessonAndKeepsItsHistory) {
    const int clerkId =
        scalar(adminDb_, QStringLiteral("SELECT id_ZUR_user FROM ZUR_User WHERE login = 'clerk'")).toInt();
    const TFirstConnectInfo one = secondStage(firstDb_, first_, QStringLiteral("clerk"), QStringLiteral("Secret1"));
    {
        QSqlDatabase db = openDatabase(targetFor(one, QString()), QStringLiteral("acct-author"));
        const auto refusedWithoutHistory = [&](const QString& sql, const QVariantList& values) {
            try {
                exec(db, sql, values);
                ADD_FAILURE() << "a clerk changed a lesson without its history: " << sql.toStdString();
            } catch (const SqlError& e) {
                EXPECT_EQ(e.code(), QStringLiteral("42501")) << e.message().toStdString();
            }
        };
        refusedWithoutHistory(QStringLiteral("WITH l AS (INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, "
                                             "PairNumber, ZUR_user) VALUES (1, 1, 2, 3, 999) RETURNING ID) INSERT INTO "
                                             "SCHScheduleGroups (ScheduleID, GroupID) SELECT ID, 7 FROM l"),
                              {});
        // The lesson, its group and its history row in one statement, as the program writes them.
        const int lesson =
            scalar(db, QStringLiteral("WITH l AS (INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                      "ZUR_user) VALUES (1, 1, 2, 3, 999) RETURNING ID), g AS (INSERT INTO SCHScheduleGroups "
                                      "(ScheduleID, GroupID) SELECT ID, 7 FROM l), h AS (INSERT INTO SCHScheduleHistory "
                                      "(ScheduleID, Kind, UserLogin, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber) "
                                      "SELECT ID, 1, 'someone else', 1, 1, 2, 3 FROM l) SELECT ID FROM l"))
                .toInt();
        const auto author = [&] {
            return scalar(adminDb_, QStringLiteral("SELECT ZUR_user FROM SCHSchedule WHERE ID = ?"), {lesson}).toInt();
        };
        EXPECT_EQ(author(), clerkId);
        EXPECT_EQ(scalar(adminDb_, QStringLiteral("SELECT UserLogin FROM SCHScheduleHistory WHERE ScheduleID = ?"), {lesson})
                      .toString(),
                  QStringLiteral("clerk"));
        try {
            exec(db, QStringLiteral("UPDATE SCHSchedule SET ZUR_user = 999 WHERE ID = ?"), {lesson});
            ADD_FAILURE() << "a clerk rewrote the author";
        } catch (const SqlError& e) {
            EXPECT_EQ(e.code(), QStringLiteral("42501")) << e.message().toStdString();
        }
        refusedWithoutHistory(QStringLiteral("UPDATE SCHSchedule SET PairNumber = 4 WHERE ID = ?"), {lesson});
        refusedWithoutHistory(QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES (?, 1)"), {lesson});
        refusedWithoutHistory(QStringLiteral("DELETE FROM SCHSchedule WHERE ID = ?"), {lesson});
        EXPECT_EQ(scalar(adminDb_, QStringLiteral("SELECT PairNumber FROM SCHSchedule WHERE ID = ?"), {lesson}).toInt(), 3);
        ASSERT_TRUE(db.transaction());
        exec(db, QStringLiteral("UPDATE SCHSchedule SET PairNumber = 4 WHERE ID = ?"), {lesson});
        exec(db, QStringLiteral("INSERT INTO SCHScheduleHistory (ScheduleID, Kind, AcadYearID, IsSemestrAutumn, WeekDayID, "
                                "PairNumber) VALUES (?, 2, 1, 1, 2, 4)"),
             {lesson});
        ASSERT_TRUE(db.commit()) << db.lastError().text().toStdString();
        EXPECT_EQ(scalar(adminDb_, QStringLiteral("SELECT PairNumber FROM SCHSchedule WHERE ID = ?"), {lesson}).toInt(), 4);
        EXPECT_EQ(author(), clerkId);
        // Nor is history changed or deleted by a clerk, nor are the busy auditories written but by the server.
        EXPECT_THROW(exec(db, QStringLiteral("DELETE FROM SCHScheduleHistory WHERE ScheduleID = ?"), {lesson}), SqlError);
        EXPECT_THROW(exec(db, QStringLiteral("INSERT INTO SCHAuditoryBusy (BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, "
                                             "PairNumber, EveryWeek, AuditoryID) VALUES (1, 1, 1, 1, 1, 0, 1)")),
                     SqlError);
    }
    closeDatabase(QStringLiteral("acct-author"));

    // Every write of the program passes, each with its history row naming the clerk.
    TDM dm;
    dm.setConnectionTarget(targetFor(one, QString()));
    dm.open();
    LessonWriter writer(dm);
    LessonData l;
    l.slot = {1, 1, 5, 6};
    l.studyType = 1;
    l.groups = {7};
    const WriteOutcome added = writer.insert(l, 7, QString());
    ASSERT_EQ(added.kind, WriteOutcome::Saved);
    l.groups = {7, 8};
    EXPECT_EQ(writer.update(added.lessonId, l, 0, QString()).kind, WriteOutcome::Saved);
    EXPECT_TRUE(writer.changeAuditory(added.lessonId, l.slot, 0, 1));
    // The lesson's auditory is busy for the clerk's free list (the server wrote it as the owner).
    const ProcResult free = dm.callProcedure(QStringLiteral("USP_SvobodnyeAuditorii"),
                                             {{QStringLiteral("AcadYearID"), 1},
                                              {QStringLiteral("IsSemestrAutumn"), 1},
                                              {QStringLiteral("WeekDayID"), 5},
                                              {QStringLiteral("PairNumber"), 6},
                                              {QStringLiteral("id_korpus"), 1},
                                              {QStringLiteral("everyWeek"), 0}});
    QStringList freeRooms;
    for (int i = 0; i < free.rows.size(); ++i)
        freeRooms << free.value(i, QStringLiteral("number")).toString();
    EXPECT_EQ(freeRooms, QStringList{"102"});
    EXPECT_TRUE(writer.remove(added.lessonId, l.slot));
    const int deleted = scalar(adminDb_, QStringLiteral("SELECT MAX(ID) FROM SCHScheduleHistory WHERE ScheduleID = ?"),
                               {added.lessonId})
                            .toInt();
    EXPECT_EQ(writer.revert(deleted, QString()).kind, WriteOutcome::Saved);
    EXPECT_EQ(scalar(adminDb_, QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE ScheduleID = ?"), {added.lessonId})
                  .toInt(),
              2);
    EXPECT_EQ(scalar(adminDb_, QStringLiteral("SELECT COUNT(*) FROM SCHScheduleHistory WHERE ScheduleID = ? AND "
                                              "UserLogin = 'clerk'"),
                     {added.lessonId})
                  .toInt(),
              5);
    dm.close();
}

// The server log, from a given offset: the file the server writes its messages to.
class ServerLog {
public:
    explicit ServerLog(const QSqlDatabase& superuser) : db_(superuser) {
        QString file = scalar(db_, QStringLiteral("SELECT pg_current_logfile()")).toString();
        const QString dataDir = scalar(db_, QStringLiteral("SHOW data_directory")).toString();
        if (file.isEmpty())
            file = dataDir + QStringLiteral("/../postgres.log");  // pg_ctl -l of scripts/pg-cluster.sh
        else if (!file.startsWith(QLatin1Char('/')))
            file = dataDir + QLatin1Char('/') + file;
        path_ = file;
        start_ = size();
    }
    qint64 size() const {
        return scalar(db_, QStringLiteral("SELECT (pg_stat_file(?)).size"), {path_}).toLongLong();
    }
    QByteArray sinceStart() const {
        return scalar(db_, QStringLiteral("SELECT pg_read_binary_file(?, ?, ?)"), {path_, start_, size() - start_})
            .toByteArray();
    }
    const QString& path() const { return path_; }

private:
    QSqlDatabase db_;
    QString path_;
    qint64 start_ = 0;
};

// The cluster logs every statement with its parameters while the test runs, as an administrator
// chasing a problem might set it; whatever the accounts and the admin command do, no password,
// digest, stored hash or account password reaches the log.
TEST(PostgresServerLog, NoPasswordDigestOrAccountPasswordIsLogged) {
    const std::optional<DbTarget> admin = postgresAdmin();
    if (!admin)
        GTEST_SKIP() << "needs TT_PG_HOST";
    const QString serverConn = QStringLiteral("log-server");
    QSqlDatabase server = openDatabase(*admin, serverConn);
    const QStringList settings = {QStringLiteral("log_statement = 'all'"), QStringLiteral("log_min_duration_statement = 0"),
                                  QStringLiteral("log_parameter_max_length = -1"),
                                  QStringLiteral("log_parameter_max_length_on_error = -1"),
                                  QStringLiteral("log_min_error_statement = 'debug5'")};
    const auto restore = [&] {
        for (const QString& s : settings)
            exec(server, QStringLiteral("ALTER SYSTEM RESET %1").arg(s.section(QLatin1Char(' '), 0, 0)));
        exec(server, QStringLiteral("SELECT pg_reload_conf()"));
    };
    ServerLog log(server);
    for (const QString& s : settings)
        exec(server, QStringLiteral("ALTER SYSTEM SET %1").arg(s));
    exec(server, QStringLiteral("SELECT pg_reload_conf()"));
    // New sessions see the new settings once the server has read them again.
    bool logging = false;
    for (int i = 0; i < 200 && !logging; ++i) {
        {
            QSqlDatabase probe = openDatabase(*admin, QStringLiteral("log-probe"));
            logging = scalar(probe, QStringLiteral("SHOW log_statement")).toString() == QLatin1String("all");
        }
        closeDatabase(QStringLiteral("log-probe"));
        if (!logging)
            QThread::msleep(20);
    }
    if (!logging) {
        restore();
        FAIL() << "the server did not take log_statement = 'all'";
    }

    const QString name = uniqueDatabaseName();
    const QString password = QStringLiteral("Тайна_777"), wrong = QStringLiteral("Догадка_1"),
                  changed = QStringLiteral("Новая_тайна_8"), reset = QStringLiteral("Сброс_пароля_5");
    QString clerkPassword, scrambledClerkPassword;
    // The stored hashes are secrets too: with them a password can be guessed offline.
    QStringList storedHashes;
    const TFirstConnectInfo first = provision::createPostgres(*admin, name);
    {
        DbTarget target = *admin;
        target.database = name;
        QSqlDatabase adminDb = openDatabase(target, QStringLiteral("log-admin"));
        useQuickPasswordHashes(adminDb);
        insertReferenceData(adminDb);
        provision::NewUser user;
        user.login = QStringLiteral("clerk");
        user.password = password;
        user.mustChange = false;
        provision::addUser(adminDb, user);
        storedHashes << scalar(adminDb, QStringLiteral("SELECT pwd_hash FROM zur_user_secret")).toString();
        scrambledClerkPassword =
            scalar(adminDb, QStringLiteral("SELECT db_stage_password FROM zur_user_secret")).toString();
        clerkPassword = UnscrambleText(scrambledClerkPassword);

        QSqlDatabase firstDb = openDatabase(targetFor(first, QString()), QStringLiteral("log-first"));
        EXPECT_EQ(login(firstDb, QStringLiteral("clerk"), wrong).rows.first().at(4).toString(),
                  QStringLiteral("Неверно ввели логин или пароль."));
        EXPECT_EQ(login(firstDb, QStringLiteral("clerk"), password, changed).rows.first().at(4).toString(), QString());
        // A login that fails inside the server: the statement is logged with its error.
        pg::execParams(firstDb, QStringLiteral("BEGIN"));
        EXPECT_THROW(pg::execParams(firstDb, QStringLiteral("SELECT 1 / 0")), SqlError);
        EXPECT_THROW(pg::execParams(firstDb, QStringLiteral("SELECT get_user($1, $2, $3, $4, $5, $6, $7, $8, $9)"),
                                    {QStringLiteral("clerk"), HashPassword(changed), HashPassword(reset), QString(),
                                     QString(), QString(), QString(), QString(), QString()}),
                     SqlError);
        pg::execParams(firstDb, QStringLiteral("ROLLBACK"));
        provision::setPassword(adminDb, QStringLiteral("clerk"), reset, false);
        storedHashes << scalar(adminDb, QStringLiteral("SELECT pwd_hash FROM zur_user_secret")).toString();
    }
    closeDatabase(QStringLiteral("log-first"));
    closeDatabase(QStringLiteral("log-admin"));
    // A session without those protections shows that parameters were being logged meanwhile.
    const QString marker = QStringLiteral("marker-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    pg::execParams(server, QStringLiteral("SELECT $1::text"), {marker});
    const QByteArray text = log.sinceStart();
    restore();
    provision::dropPostgres(*admin, name);
    server = QSqlDatabase();
    closeDatabase(serverConn);

    EXPECT_TRUE(text.contains("get_user")) << "nothing logged in " << log.path().toStdString();
    EXPECT_TRUE(text.contains(marker.toUtf8())) << "parameters were not logged at all";
    QStringList secrets = {first.Password, clerkPassword, scrambledClerkPassword};
    secrets << storedHashes;
    for (const QString& p : {password, wrong, changed, reset})
        secrets << p << HashPassword(p) << HashPassword(p).toLower();
    for (const QString& secret : secrets) {
        ASSERT_FALSE(secret.isEmpty());
        EXPECT_FALSE(text.contains(secret.toUtf8())) << "the server log holds a secret";
    }
}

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
        const int id = provision::addUser(adminDb, user);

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
        EXPECT_EQ(second.Login, name + QStringLiteral("_u") + QString::number(id));
        QSqlDatabase clerkDb = openDatabase(targetFor(second, QString()), clerkConn);
        LessonSpec l;
        clerkWritesLesson(clerkDb, l);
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
