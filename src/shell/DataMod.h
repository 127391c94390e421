#pragma once
// The data module: the program's one database connection, the shared query and command
// objects, transactions, and the count of statements sent.

#include "QueryObject.h"
#include "server/Procedures.h"
#include "server/Sql.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QString>

namespace tt {

// What kind of failure a database error is, by the engine's code (never by its text).
enum class DbErrorKind { ConnectionLost, Timeout, Busy, Constraint, Permission, Other };
DbErrorKind classify(const SqlError& error, Engine engine);

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // ADOCon: where the connection goes (the login sets it) and its state.
    void setConnectionTarget(const DbTarget& target);
    const DbTarget& connectionTarget() const { return target_; }
    // The TLS settings of the program (settings.ini) for every PostgreSQL target that brings
    // none of its own; empty values leave the choice to libpq's environment.
    void setSecureConnection(const QString& sslMode, const QString& sslRootCert);
    // Opens the connection; throws SqlError with the server's message.
    void open();
    void close();
    bool connected() const;
    Engine engine() const { return target_.engine; }

    // The open connection. A connection that was lost is opened again first, as long as the
    // program runs: at once the first time, then no sooner than a growing delay after the last
    // failed attempt (reconnectDelays), so that a server that is down costs the clerk an error
    // box, not a frozen window at every click. Throws SqlError (ConnectionLost) meanwhile.
    const QSqlDatabase& connection();
    // The delay after the first failed attempt to reopen, doubled after each further one up to
    // the longest; a successful open starts again from the first.
    void setReconnectDelays(int firstMs, int longestMs);
    // Milliseconds until the next attempt to reopen a lost connection; 0 when the next use tries.
    qint64 reconnectWaitMs() const;

    // Runs one statement with bound values. A lost connection is reported with the server's
    // message (inside a transaction: that nothing was saved) and opened again at a later use.
    // The query is valid until the same statement runs again.
    QSqlQuery& run(const QString& sql, const QVariantList& values = {});
    // ADOcmd: a statement without result.
    void execute(const QString& sql, const QVariantList& values = {});
    // A server procedure by name.
    ProcResult callProcedure(const QString& name, const ProcParams& params);

    // Writers on SQLite take the write lock at once (BEGIN IMMEDIATE) and so queue behind each
    // other; on PostgreSQL a failed statement makes rollback the only way on.
    void beginTransaction();
    // A transaction that first waits for the advisory lock (space, key) on PostgreSQL; on SQLite
    // the write lock of BEGIN IMMEDIATE serialises every writer anyway. A lock wait that runs out
    // (lock_timeout, statement_timeout) is thrown with the server's code after the rollback.
    void beginLockedTransaction(int space, int key);
    // A transaction whose writes are checked against every transaction that ran beside it: on
    // PostgreSQL a conflict fails it with a serialization failure (SQLSTATE 40001), after which
    // the writer rolls back and tries again; on SQLite BEGIN IMMEDIATE lets one writer at a time.
    void beginSerializableTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return inTransaction_; }

    // The connection as it is now, without opening it again (invalid when there is none), and a
    // number that grows with every open: a listener subscribed on an earlier connection
    // subscribes again.
    const QSqlDatabase& currentConnection() const { return db_; }
    quint64 generation() const { return generation_; }

    // Statements sent on the connection since it was opened or the count was reset.
    qint64 statementCount() const;
    void resetStatementCount();

    QueryObject ADOQTemp;
    QueryObject ADOQExec;
    QueryObject ADOQ_Error;
    QueryObject ADOQ_V_time;
    QueryObject ADOQ_g_s;
    QueryObject ADOQ_beg_nedeli;
    QueryObject ADOQ_end_nedeli;
    QueryObject ADOQ_StudyType;  // the kinds of lesson, as the lesson editor lists them
    QueryObject ADOQ_Emp_Sched;

private:
    template <typename F>
    decltype(auto) guarded(F&& work);
    void reopen();
    void markLost();
    void begin(const QString& sql);
    QString lostCode() const;

    QString connectionName_;
    DbTarget target_;
    QString sslMode_;
    QString sslRootCert_;
    QSqlDatabase db_;
    bool wanted_ = false;  // opened and not closed since: a lost connection is opened again
    bool lost_ = false;
    bool inTransaction_ = false;
    bool committing_ = false;
    int firstDelayMs_ = 200;
    int longestDelayMs_ = 5000;
    int delayMs_ = 0;
    QDeadlineTimer nextAttempt_;
    qint64 countBase_ = 0;
    quint64 generation_ = 0;
};

}  // namespace tt
