/*
 * Keeps one named database connection that reopens itself after a loss, and sends every statement,
 * procedure call and transaction step through guarded, which turns a dropped connection into a
 * coded SqlError. connection() calls reopen() when the connection is marked lost, and reopen()
 * spaces failed attempts with a doubling delay. The flags wanted_, lost_, inTransaction_ and
 * committing_ are shared by these paths and decide which message reports a loss. classify() maps
 * engine codes to kinds, and guarded and begin depend on it to recognise a lost connection.
 */
#include "DataMod.h"

#include <QSqlDriver>
#include <QUuid>

namespace tt {

DbErrorKind classify(const SqlError& error, Engine engine) {
    const QString code = error.code();
    // PostgreSQL codes are SQLSTATE text; the classes 08 and 23 are matched by prefix, the rest
    // one code at a time.
    if (engine == Engine::PostgreSQL) {
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") || code == QLatin1String("57P02") ||
            code == QLatin1String("57P03"))
            return DbErrorKind::ConnectionLost;
        if (code == QLatin1String("57014"))
            return DbErrorKind::Timeout;
        if (code == QLatin1String("40001") || code == QLatin1String("40P01") || code == QLatin1String("55P03"))
            return DbErrorKind::Busy;
        if (code.startsWith(QLatin1String("23")))
            return DbErrorKind::Constraint;
        if (code == QLatin1String("42501"))
            return DbErrorKind::Permission;
        return DbErrorKind::Other;
    }
    // Any other engine is read as SQLite, whose code is a number; text that is not a number, empty
    // included, counts as Other.
    bool ok = false;
    const int extended = code.toInt(&ok);
    if (!ok)
        return DbErrorKind::Other;
    // Only the low byte, the primary result code, decides: an extended code of 261 gives 261 &
    // 0xFF = 5, which is Busy.
    switch (extended & 0xFF) {
    case 5:  // SQLITE_BUSY
    case 6:  // SQLITE_LOCKED
        return DbErrorKind::Busy;
    case 19:  // SQLITE_CONSTRAINT
        return DbErrorKind::Constraint;
    case 3:   // SQLITE_PERM
    case 8:   // SQLITE_READONLY
    case 23:  // SQLITE_AUTH
        return DbErrorKind::Permission;
    case 10:  // SQLITE_IOERR
    case 14:  // SQLITE_CANTOPEN
    case 26:  // SQLITE_NOTADB
        return DbErrorKind::ConnectionLost;
    default:
        return DbErrorKind::Other;
    }
}

// Each query object holds a reference back to this module, and the connection name carries a new
// UUID, so each TDM has its own entry in Qt's registry of named connections.
TDM::TDM()
    : ADOQTemp(*this, QStringLiteral("ADOQTemp")),
      ADOQExec(*this, QStringLiteral("ADOQExec")),
      ADOQ_Error(*this, QStringLiteral("ADOQ_Error")),
      ADOQ_V_time(*this, QStringLiteral("ADOQ_V_time")),
      ADOQ_g_s(*this, QStringLiteral("ADOQ_g_s")),
      ADOQ_beg_nedeli(*this, QStringLiteral("ADOQ_beg_nedeli")),
      ADOQ_end_nedeli(*this, QStringLiteral("ADOQ_end_nedeli")),
      ADOQ_StudyType(*this, QStringLiteral("ADOQ_StudyType")),
      ADOQ_Emp_Sched(*this, QStringLiteral("ADOQ_Emp_Sched")),
      connectionName_(QStringLiteral("ADOCon-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    ADOQ_V_time.setSql(QStringLiteral("SELECT * FROM V_time"));
    ADOQ_StudyType.setSql(QStringLiteral("SELECT * FROM SCHStudyType ORDER BY ID"));
}

TDM::~TDM() { close(); }

namespace {

const QString kNotSaved = QStringLiteral(
    "Изменения не сохранены: соединение с сервером базы данных потеряно. Попробуйте ещё раз.");
const QString kCommitLost = QStringLiteral(
    "Соединение с сервером базы данных потеряно при подтверждении изменений: проверьте, сохранились ли они.");

}  // namespace

void TDM::setConnectionTarget(const DbTarget& target) {
    target_ = target;
    // Only a PostgreSQL target takes the program's TLS settings, and only for values it leaves
    // empty, so a target's own settings win.
    if (target_.engine == Engine::PostgreSQL) {
        if (target_.sslMode.isEmpty())
            target_.sslMode = sslMode_;
        if (target_.sslRootCert.isEmpty())
            target_.sslRootCert = sslRootCert_;
    }
}

void TDM::setSecureConnection(const QString& sslMode, const QString& sslRootCert) {
    sslMode_ = sslMode;
    sslRootCert_ = sslRootCert;
    // Reapplying the stored target fills only its still empty TLS values; values copied from
    // earlier settings stay.
    setConnectionTarget(target_);
}

void TDM::setReconnectDelays(int firstMs, int longestMs) {
    // Both bounds are clamped: (0, -5) gives a first and a longest delay of 1 ms.
    firstDelayMs_ = qMax(1, firstMs);
    longestDelayMs_ = qMax(firstDelayMs_, longestMs);
}

qint64 TDM::reconnectWaitMs() const {
    if (!wanted_ || !lost_)
        return 0;
    return qMax<qint64>(0, nextAttempt_.remainingTime());
}

void TDM::open() {
    // close() clears wanted_; if openDatabase throws, the lines below are skipped and connection()
    // refuses rather than retrying.
    close();
    db_ = openDatabase(target_, connectionName_);
    ++generation_;
    wanted_ = true;
    lost_ = false;
    inTransaction_ = false;
    delayMs_ = 0;
    countBase_ = 0;
}

void TDM::close() {
    wanted_ = false;
    lost_ = false;
    inTransaction_ = false;
    if (!db_.isValid())
        return;
    // The handle held here is dropped before closeDatabase, so this object keeps no reference to
    // the named connection while it goes.
    forgetPreparedStatements(db_);
    db_ = QSqlDatabase();
    closeDatabase(connectionName_);
}

bool TDM::connected() const { return db_.isValid() && db_.isOpen() && !lost_; }

QString TDM::lostCode() const {
    // Codes that classify() reads as a lost connection on each engine.
    return engine() == Engine::PostgreSQL ? QStringLiteral("08006") : QStringLiteral("14");
}

void TDM::markLost() {
    // The next use opens the connection again, with its statements prepared anew; a transaction
    // in progress is gone with it.
    if (!lost_) {
        lost_ = true;
        delayMs_ = 0;
        nextAttempt_ = QDeadlineTimer(0);
    }
    inTransaction_ = false;
}

void TDM::reopen() {
    // Before the deadline no attempt is made; lostCode() makes classify read the error as
    // ConnectionLost.
    if (!nextAttempt_.hasExpired())
        throw SqlError(QStringLiteral("Нет соединения с сервером базы данных. Повторите попытку через несколько секунд."),
                       lostCode());
    // The statement count goes on across the new connection.
    if (db_.isValid()) {
        // With 10 statements sent and a base of 0, the base becomes -10, so statementCount stays
        // 10 above what the new connection reports.
        countBase_ -= statementsSent(db_);
        forgetPreparedStatements(db_);
        db_ = QSqlDatabase();
    }
    try {
        db_ = openDatabase(target_, connectionName_);
    } catch (const SqlError& e) {
        lost_ = true;
        // With the defaults the waits after successive failures are 200, 400, 800, 1600, 3200 ms,
        // then 5000 ms each time.
        delayMs_ = delayMs_ == 0 ? firstDelayMs_ : qMin(delayMs_ * 2, longestDelayMs_);
        nextAttempt_ = QDeadlineTimer(delayMs_);
        throw SqlError(QStringLiteral("Нет соединения с сервером базы данных: %1").arg(e.message()),
                       e.code().isEmpty() ? lostCode() : e.code());
    }
    ++generation_;
    lost_ = false;
    delayMs_ = 0;
}

const QSqlDatabase& TDM::connection() {
    if (!wanted_)
        throw SqlError(QStringLiteral("Нет соединения с базой данных."));
    if (lost_ || !db_.isValid() || !db_.isOpen())
        reopen();
    return db_;
}

template <typename F>
decltype(auto) TDM::guarded(F&& work) {
    // An SqlError from reopening is thrown here, outside the try, and is not rewritten below.
    connection();
    try {
        return work();
    } catch (const SqlError& e) {
        // Other errors pass through unchanged while the connection is open; a closed connection
        // counts as lost whatever the code.
        if (classify(e, engine()) != DbErrorKind::ConnectionLost && db_.isOpen())
            throw;
        // Read before markLost, which clears inTransaction_.
        const bool inTransaction = inTransaction_;
        markLost();
        // A dropped connection often comes without any code; give it one, so that callers can
        // tell it from a refused statement.
        const QString code = e.code().isEmpty() ? lostCode() : e.code();
        if (committing_)
            throw SqlError(kCommitLost, code);
        if (inTransaction)
            throw SqlError(kNotSaved, code);
        throw SqlError(e.message(), code);
    }
}

QSqlQuery& TDM::run(const QString& sql, const QVariantList& values) {
    // The explicit reference return makes guarded's decltype(auto) hand back the query that exec
    // gives, not a copy.
    return guarded([&]() -> QSqlQuery& { return exec(db_, sql, values); });
}

void TDM::execute(const QString& sql, const QVariantList& values) { run(sql, values); }

ProcResult TDM::callProcedure(const QString& name, const ProcParams& params) {
    return guarded([&] { return tt::callProcedure(db_, name, params); });
}

void TDM::begin(const QString& sql) {
    // Taken before running, because a failed run marks the connection lost.
    const bool believedOpen = wanted_ && !lost_ && db_.isValid() && db_.isOpen();
    try {
        run(sql);
    } catch (const SqlError& e) {
        if (classify(e, engine()) != DbErrorKind::ConnectionLost)
            throw;
        // A connection that died unnoticed (the server restarted meanwhile) shows it at the first
        // statement; nothing of the transaction was sent yet, so open anew and begin once more.
        // A connection already known to be lost waits for its delay instead.
        if (!believedOpen)
            throw SqlError(kNotSaved + QLatin1Char(' ') + e.message(), e.code());
        // One retry: guarded has just marked the connection lost with an expired deadline, so this
        // run reopens at once.
        try {
            run(sql);
        } catch (const SqlError& again) {
            if (classify(again, engine()) == DbErrorKind::ConnectionLost)
                throw SqlError(kNotSaved + QLatin1Char(' ') + again.message(), again.code());
            throw;
        }
    }
    // Set only after BEGIN succeeded, so after a failed begin rollback() does nothing.
    inTransaction_ = true;
}

void TDM::beginTransaction() {
    begin(engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

void TDM::beginSerializableTransaction() {
    begin(engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN ISOLATION LEVEL SERIALIZABLE"));
}

void TDM::beginLockedTransaction(int space, int key) {
    beginTransaction();
    if (engine() != Engine::PostgreSQL)
        return;
    // The lock has a statement of its own: sent together with BEGIN in one text, its failure
    // (a lock wait that ran out) would not be reported, and the next statement would only say
    // that the transaction is aborted.
    try {
        QSqlQuery& q = run(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {space, key});
        q.finish();
    } catch (const SqlError&) {
        // rollback() swallows its own SqlError, so the lock failure is what gets thrown.
        rollback();
        throw;
    }
}

void TDM::commit() {
    committing_ = true;
    try {
        run(QStringLiteral("COMMIT"));
    } catch (const SqlError&) {
        // On a failure other than a lost connection inTransaction_ stays true, so a later
        // rollback() still sends ROLLBACK.
        committing_ = false;
        throw;
    }
    committing_ = false;
    inTransaction_ = false;
}

void TDM::rollback() {
    if (!inTransaction_)
        return;
    // Cleared before sending, so a ROLLBACK that meets a lost connection is not reported as
    // unsaved changes; its error is swallowed anyway.
    inTransaction_ = false;
    try {
        run(QStringLiteral("ROLLBACK"));
    } catch (const SqlError&) {
        // A lost connection has rolled back by itself.
    }
}

qint64 TDM::statementCount() const {
    if (!db_.isValid())
        return 0;
    return statementsSent(db_) - countBase_;
}

// The current total becomes the base, so statementCount reads 0 until more statements go out.
void TDM::resetStatementCount() { countBase_ = db_.isValid() ? statementsSent(db_) : 0; }

}  // namespace tt
