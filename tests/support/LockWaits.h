#pragma once
// Seeing writers wait for one another, so that a test of concurrent writers shows that they met
// instead of hoping that a pause was long enough for it.

#include "server/Sql.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <atomic>
#include <sqlite3.h>

namespace tt::test {

// PostgreSQL: the sessions of db's database that wait for a lock another session holds.
inline int postgresLockWaiters(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT COUNT(DISTINCT l.pid) FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                                     "WHERE NOT l.granted AND a.datname = current_database()"))
        .toInt();
}

// SQLite: counts the times the connections it is installed on found the file locked by another
// writer and began to wait for it. It takes the place of the driver's busy time-out on them and
// waits as that does: it tries again until the lock is free, for up to a minute. It must outlive
// the connections.
class SqliteLockWaits {
public:
    SqliteLockWaits() = default;
    // Installs the count on db (a connection of the calling thread); false when db is not SQLite.
    bool install(const QSqlDatabase& db) {
        const QVariant handle = db.driver()->handle();
        if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
            return false;
        sqlite3* raw = *static_cast<sqlite3* const*>(handle.data());
        return raw && sqlite3_busy_handler(raw, &SqliteLockWaits::onBusy, this) == SQLITE_OK;
    }
    SqliteLockWaits(const SqliteLockWaits&) = delete;
    SqliteLockWaits& operator=(const SqliteLockWaits&) = delete;

    // Waits begun so far (a wait counts once, however often it tries again).
    int count() const { return count_.load(); }

private:
    static int onBusy(void* self, int tries) {
        if (tries == 0)
            ++static_cast<SqliteLockWaits*>(self)->count_;
        if (tries >= 60000)
            return 0;  // given up: the statement fails with SQLITE_BUSY
        sqlite3_sleep(1);
        return 1;
    }

    std::atomic<int> count_{0};
};

}  // namespace tt::test
