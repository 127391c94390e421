// The connection to a shared PostgreSQL server when the server itself goes away and comes back.
// These tests restart the test cluster, so CTest runs them alone (RUN_SERIAL) and only on the
// throwaway cluster of scripts/pg-cluster.sh (TT_PG_STATE names it).

#include "lesson/LessonWriter.h"
#include "shell/DataMod.h"
#include "support/TestData.h"
#include "support/TestDatabase.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QUuid>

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

}  // namespace
}  // namespace tt::test
