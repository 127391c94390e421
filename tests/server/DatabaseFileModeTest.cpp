// An embedded database holds the timetable and the users' password hashes: the program makes its
// files readable and writable by their owner only, whichever way the database is created.

#include "server/AdminCommand.h"
#include "server/Provisioning.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>

namespace tt::test {
namespace {

int modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

TEST(DatabaseFileMode, NewSqliteFilesAreTheOwnersOnly) {
    struct Case {
        const char* name;
        QString file;  // relative to the temporary folder
        std::function<bool(const QString& dir)> create;
    } cases[] = {
        {"provisioning", QStringLiteral("p.db"),
         [](const QString& dir) { return !provision::createSqlite(dir + QStringLiteral("/p.db")).DB.isEmpty(); }},
        {"timetable-admin create", QStringLiteral("c.db"),
         [](const QString& dir) { return admin::run({"create", "--sqlite", dir + QStringLiteral("/c.db")}) == 0; }},
        {"timetable-admin setup-demo", QStringLiteral("Data/timetable.db"),
         [](const QString& dir) { return admin::run({"setup-demo", "--data-dir", dir + QStringLiteral("/Data")}) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(c.create(dir.path()));
        const QString file = dir.filePath(c.file);
        EXPECT_EQ(modeOf(file), 0600);
        // The log and the shared-memory index exist while a connection is open; SQLite gives
        // them the rights of the database file.
        {
            QSqlDatabase db = openDatabase(DbTarget::sqlite(file), QStringLiteral("mode-check"));
            exec(db, QStringLiteral("BEGIN IMMEDIATE"));
            exec(db, QStringLiteral("UPDATE schema_version SET version = version"));
            exec(db, QStringLiteral("COMMIT"));
            for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                ASSERT_TRUE(QFile::exists(file + suffix)) << suffix.toStdString();
                EXPECT_EQ(modeOf(file + suffix), 0600) << suffix.toStdString();
            }
        }
        closeDatabase(QStringLiteral("mode-check"));
    }
}

}  // namespace
}  // namespace tt::test
