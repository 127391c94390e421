// The connection to a shared PostgreSQL server when the server itself goes away and comes back,
// and when the university asks for an encrypted, verified connection. These tests restart the
// test cluster and switch its TLS on and off, so CTest runs them alone (RUN_SERIAL) and only on
// the throwaway cluster of scripts/pg-cluster.sh (TT_PG_STATE names it).

#include "lesson/LessonWriter.h"
#include "shell/ChangeFeed.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "support/ScriptedInteraction.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <sys/stat.h>
#include <unistd.h>

namespace tt::test {
namespace {

QString clusterState() { return QProcessEnvironment::systemEnvironment().value(QStringLiteral("TT_PG_STATE")); }

bool haveThrowawayCluster() { return postgresAdmin() && !clusterState().isEmpty() && QFileInfo::exists(clusterState()); }

#define TT_NEEDS_THROWAWAY_CLUSTER()                                                                      \
    if (!haveThrowawayCluster())                                                                          \
    GTEST_SKIP() << "needs the throwaway cluster of scripts/pg-cluster.sh (TT_PG_HOST and TT_PG_STATE; " \
                    "scripts/test.sh sets both)"

// Runs a verb of scripts/pg-cluster.sh on the cluster of this test run.
void cluster(const QString& verb) {
    QProcess p;
    p.start(QStringLiteral("bash"), {QStringLiteral(TT_SOURCE_DIR "/scripts/pg-cluster.sh"), verb});
    ASSERT_TRUE(p.waitForFinished(120000)) << verb.toStdString();
    ASSERT_EQ(p.exitCode(), 0) << verb.toStdString() << ": " << p.readAllStandardError().toStdString();
}

// Runs one statement on a connection of its own, as the admin account.
QVariant adminScalar(const DbTarget& target, const QString& sql, const QVariantList& values = {}) {
    const QString name = QStringLiteral("admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QVariant value;
    {
        QSqlDatabase db = openDatabase(target, name);
        value = scalar(db, sql, values);
    }
    closeDatabase(name);
    return value;
}

// The server stopped as a crash would stop it; started again when the test ends, whatever happens.
class ServerDown {
public:
    explicit ServerDown(const DbTarget& admin) {
        // Recovery replays the log since the last checkpoint: keep that short.
        adminScalar(admin, QStringLiteral("CHECKPOINT"));
        cluster(QStringLiteral("stop-immediate"));
        down_ = true;
    }
    ~ServerDown() { backUp(); }
    void backUp() {
        if (down_)
            cluster(QStringLiteral("start-stopped"));
        down_ = false;
    }

private:
    bool down_ = false;
};

LessonData lessonAt(int pair) {
    LessonData l;
    l.slot = {1, 1, 1, pair};
    l.studyType = 1;
    l.subject = 1;
    l.kafedra = 1;
    l.user = 1;
    l.groups = {1};
    return l;
}

class ServerRestart : public ::testing::Test {
protected:
    void SetUp() override {
        TT_NEEDS_THROWAWAY_CLUSTER();
        database_ = std::make_unique<TestDatabase>(Engine::PostgreSQL);
        insertReferenceData(database_->db());
        dm_.setConnectionTarget(database_->target());
        dm_.open();
    }
    void TearDown() override {
        dm_.close();
        database_.reset();
    }
    int count(const QString& sql) { return adminScalar(database_->target(), sql).toInt(); }
    WriteOutcome::Kind save(int pair) {
        LessonWriter writer(dm_);
        return writer.insert(lessonAt(pair), 1, QString()).kind;
    }
    // A save that must fail because the connection is gone: it says that nothing was saved.
    void expectNothingSaved(const std::function<void()>& work) {
        try {
            work();
            ADD_FAILURE() << "the save went through without a server";
        } catch (const SqlError& e) {
            EXPECT_EQ(classify(e, Engine::PostgreSQL), DbErrorKind::ConnectionLost) << e.code().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Изменения не сохранены: соединение с сервером базы "
                                                              "данных потеряно. Попробуйте ещё раз.")))
                << e.message().toStdString();
        }
        EXPECT_FALSE(dm_.inTransaction());
    }

    std::unique_ptr<TestDatabase> database_;
    TDM dm_;
};

TEST_F(ServerRestart, TheFirstSaveAfterARestartSucceedsOnTheSameDataModule) {
    ASSERT_EQ(save(1), WriteOutcome::Saved);
    cluster(QStringLiteral("restart-immediate"));
    // The connection died unnoticed; the save finds out at its BEGIN, opens anew and prepares its
    // statements again.
    ASSERT_EQ(save(2), WriteOutcome::Saved);
    ASSERT_EQ(save(3), WriteOutcome::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")), 3);
}

TEST_F(ServerRestart, WhileTheServerIsDownSavesSayNothingWasSavedAndTheConnectionComesBackLater) {
    ASSERT_EQ(save(1), WriteOutcome::Saved);
    {
        ServerDown down(*postgresAdmin());
        // The first attempts find the server gone; later ones wait for their delay or try again
        // and fail: every one of them says that nothing was saved, none gives up for good.
        for (int pair = 2; pair <= 4; ++pair) {
            expectNothingSaved([&] { save(pair); });
            QThread::msleep(100);
        }
        down.backUp();
    }
    // Whatever delay is left since the last failed attempt, the use after it opens the connection.
    QThread::msleep(dm_.reconnectWaitMs());
    ASSERT_EQ(save(5), WriteOutcome::Saved);
    EXPECT_TRUE(dm_.connected());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE PairNumber IN (1, 5)")), 2);
}

TEST_F(ServerRestart, ARestartInsideATransactionLeavesNothingAndTheNextSaveSucceeds) {
    dm_.beginTransaction();
    dm_.execute(QStringLiteral("INSERT INTO korpus (name_korpus) VALUES (?)"), {QStringLiteral("До перезапуска")});
    cluster(QStringLiteral("restart-immediate"));
    expectNothingSaved([&] {
        dm_.execute(QStringLiteral("INSERT INTO korpus (name_korpus) VALUES (?)"), {QStringLiteral("После")});
        dm_.commit();
    });
    ASSERT_EQ(save(1), WriteOutcome::Saved);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM korpus WHERE name_korpus IN ('До перезапуска', 'После')")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")), 1);
}

TEST_F(ServerRestart, TheChangeFeedReportsTheLostServerAndListensAgainWhenItIsBack) {
    ChangeFeed feed(dm_);
    feed.setPollInterval(50, 100);
    QStringList states;
    QObject::connect(&feed, &ChangeFeed::connectionStateChanged, [&](const QString& message) { states << message; });
    QList<Change> changes;
    feed.subscribe([&](const Change& c) { changes << c; });
    feed.start();
    ASSERT_TRUE(feed.listening());
    cluster(QStringLiteral("restart-immediate"));
    // The loss is reported, and once the server takes connections again the feed listens anew and
    // reports that anything may have changed meanwhile.
    ASSERT_TRUE(waitFor([&] { return !changes.isEmpty() && changes.last().everything; }, 30000));
    ASSERT_GE(states.size(), 2);
    EXPECT_FALSE(states.first().isEmpty());
    EXPECT_TRUE(states.last().isEmpty());
    EXPECT_TRUE(feed.listening());
    // And another clerk's save is heard on the new connection.
    changes.clear();
    TDM other;
    other.setConnectionTarget(database_->target());
    other.open();
    ASSERT_EQ(LessonWriter(other).insert(lessonAt(4), 1, QString()).kind, WriteOutcome::Saved);
    ASSERT_TRUE(waitFor([&] { return !changes.isEmpty(); }, 2000));
    EXPECT_EQ(changes.last().pair, 4);
    EXPECT_TRUE(changes.last().groups.contains(1));
}

// ---- TLS ----

QString openssl(const QString& dir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString::fromUtf8(p.readAllStandardError());
    return {};
}

// A certificate authority, a server certificate it signed for 127.0.0.1, and an unrelated
// authority, made afresh in a temporary folder.
struct Certificates {
    QTemporaryDir dir;
    QString error;
    Certificates() {
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        auto selfSigned = [&](const QString& name, const QString& cn) {
            return QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                   QStringList{QStringLiteral("-keyout"), name + QStringLiteral(".key"), QStringLiteral("-out"),
                               name + QStringLiteral(".crt"), QStringLiteral("-days"), QStringLiteral("2"),
                               QStringLiteral("-subj"), QStringLiteral("/CN=") + cn};
        };
        QFile ext(dir.filePath(QStringLiteral("server.ext")));
        ext.open(QIODevice::WriteOnly);
        ext.write("subjectAltName=IP:127.0.0.1\n");
        ext.close();
        for (const QStringList& args :
             {selfSigned(QStringLiteral("ca"), QStringLiteral("tt-test-ca")),
              selfSigned(QStringLiteral("wrong"), QStringLiteral("tt-other-ca")),
              QStringList{QStringLiteral("req")} + ec +
                  QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                              QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
              QStringList{QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                          QStringLiteral("-CA"), QStringLiteral("ca.crt"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                          QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.crt"),
                          QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                          QStringLiteral("server.ext")}}) {
            error = openssl(dir.path(), args);
            if (!error.isEmpty())
                return;
        }
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// TLS switched on in the test cluster with the given server certificate, off again at the end.
// The files go into the data folder under the names the server looks for by default, owned by the
// server's account, so that no path has to be written into the server's settings.
class ServerTls {
public:
    ServerTls(const DbTarget& admin, const Certificates& certs) : admin_(admin) {
        dataDir_ = adminScalar(admin, QStringLiteral("SELECT current_setting('data_directory')")).toString();
        struct stat owner {};
        if (::stat(QFile::encodeName(dataDir_).constData(), &owner) != 0) {
            error = QStringLiteral("cannot read the owner of ") + dataDir_;
            return;
        }
        for (const QString& name : {QStringLiteral("server.crt"), QStringLiteral("server.key")}) {
            const QString to = QDir(dataDir_).filePath(name);
            QFile::remove(to);
            if (!QFile::copy(certs.path(name), to)) {
                error = QStringLiteral("cannot copy ") + name + QStringLiteral(" to ") + to;
                return;
            }
            copied_ << to;
            QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            if (::geteuid() == 0 && ::chown(QFile::encodeName(to).constData(), owner.st_uid, owner.st_gid) != 0) {
                error = QStringLiteral("cannot hand ") + to + QStringLiteral(" to the server's account");
                return;
            }
        }
        adminScalar(admin, QStringLiteral("ALTER SYSTEM SET ssl = on"));
        adminScalar(admin, QStringLiteral("SELECT pg_reload_conf()"));
        // The server takes its new settings in when it gets to the signal; wait for that.
        DbTarget probe = admin;
        probe.sslMode = QStringLiteral("require");
        for (int i = 0; i < 100; ++i) {
            try {
                adminScalar(probe, QStringLiteral("SELECT 1"));
                return;
            } catch (const SqlError& e) {
                error = e.message();
            }
            QThread::msleep(100);
        }
    }
    ~ServerTls() {
        try {
            adminScalar(admin_, QStringLiteral("ALTER SYSTEM RESET ssl"));
            adminScalar(admin_, QStringLiteral("SELECT pg_reload_conf()"));
        } catch (const SqlError&) {
        }
        for (const QString& f : copied_)
            QFile::remove(f);
    }
    QString error;

private:
    DbTarget admin_;
    QString dataDir_;
    QStringList copied_;
};

class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const QString& value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }
    ~EnvironmentValue() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    const char* name_;
    QByteArray old_;
    bool had_;
};

TEST(ServerTlsConnection, AVerifiedConnectionWorksAndAWrongRootCertificateIsRefused) {
    TT_NEEDS_THROWAWAY_CLUSTER();
    const Certificates certs;
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    const DbTarget admin = *postgresAdmin();
    const ServerTls tls(admin, certs);
    ASSERT_TRUE(tls.error.isEmpty()) << tls.error.toStdString();

    const QString ca = certs.path(QStringLiteral("ca.crt"));
    const QString wrong = certs.path(QStringLiteral("wrong.crt"));
    // Where the choice comes from: the program's settings (through the data module) or libpq's
    // environment when the settings say nothing.
    struct Case {
        const char* name;
        QString settingsMode, settingsRoot, envMode, envRoot;
        bool accepted;
    } cases[] = {
        {"settings, right root", QStringLiteral("verify-full"), ca, {}, {}, true},
        {"settings, wrong root", QStringLiteral("verify-full"), wrong, {}, {}, false},
        {"settings win over the environment", QStringLiteral("verify-full"), ca, QStringLiteral("disable"), wrong, true},
        {"environment, right root", {}, {}, QStringLiteral("verify-full"), ca, true},
        {"environment, wrong root", {}, {}, QStringLiteral("verify-ca"), wrong, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EnvironmentValue mode("PGSSLMODE", c.envMode);
        const EnvironmentValue root("PGSSLROOTCERT", c.envRoot);
        TDM dm;
        dm.setSecureConnection(c.settingsMode, c.settingsRoot);
        dm.setConnectionTarget(admin);
        try {
            dm.open();
            EXPECT_TRUE(c.accepted) << "a server the root certificate does not vouch for was accepted";
            EXPECT_TRUE(scalar(dm.connection(), QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"))
                            .toBool());
        } catch (const SqlError& e) {
            EXPECT_FALSE(c.accepted) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Не удалось установить защищённое соединение с сервером")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(wrong)) << e.message().toStdString();
        }
    }
}

TEST(ServerTlsConnection, TheProgramTakesTheTlsSettingsFromSettingsIni) {
    TT_NEEDS_THROWAWAY_CLUSTER();
    const Certificates certs;
    ASSERT_TRUE(certs.error.isEmpty()) << certs.error.toStdString();
    const DbTarget admin = *postgresAdmin();
    const ServerTls tls(admin, certs);
    ASSERT_TRUE(tls.error.isEmpty()) << tls.error.toStdString();
    const EnvironmentValue mode("PGSSLMODE", QString());
    const EnvironmentValue root("PGSSLROOTCERT", QString());

    // The certificate lies next to the program and is named relative to it.
    QTemporaryDir program;
    ASSERT_TRUE(QFile::copy(certs.path(QStringLiteral("ca.crt")), program.filePath(QStringLiteral("university-ca.crt"))));
    QFile ini(program.filePath(QStringLiteral("settings.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Connection]\nSSLMode=verify-full\nSSLRootCert=university-ca.crt\n");
    ini.close();

    TDM dm;
    ScriptedInteraction ui;
    const AppContext ctx(dm, ui, program.filePath(QStringLiteral("timetable")));
    dm.setConnectionTarget(admin);  // as the login does, with the account of the connection file
    EXPECT_EQ(dm.connectionTarget().sslMode, QStringLiteral("verify-full"));
    dm.open();
    EXPECT_TRUE(scalar(dm.connection(), QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")).toBool());
}

}  // namespace
}  // namespace tt::test
