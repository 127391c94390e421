#include "DataMod.h"

#include <QSqlDriver>
#include <QUuid>

namespace tt {

DbErrorKind classify(const SqlError& error, Engine engine) {
    const QString code = error.code();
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
    bool ok = false;
    const int extended = code.toInt(&ok);
    if (!ok)
        return DbErrorKind::Other;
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

TDM::TDM()
    : ADOQTemp(*this, QStringLiteral("ADOQTemp")),
      ADOQExec(*this, QStringLiteral("ADOQExec")),
      ADOQ_Error(*this, QStringLiteral("ADOQ_Error")),
      ADOQ_V_time(*this, QStringLiteral("ADOQ_V_time")),
      ADOQ_g_s(*this, QStringLiteral("ADOQ_g_s")),
      ADOQ_beg_nedeli(*this, QStringLiteral("ADOQ_beg_nedeli")),
      ADOQ_end_nedeli(*this, QStringLiteral("ADOQ_end_nedeli")),
      ADOQ_Emp_Sched(*this, QStringLiteral("ADOQ_Emp_Sched")),
      connectionName_(QStringLiteral("ADOCon-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    ADOQ_V_time.setSql(QStringLiteral("SELECT * FROM V_time"));
}

TDM::~TDM() { close(); }

void TDM::setConnectionTarget(const DbTarget& target) { target_ = target; }

void TDM::open() {
    close();
    db_ = openDatabase(target_, connectionName_);
    lost_ = false;
    inTransaction_ = false;
    countBase_ = 0;
}

void TDM::close() {
    if (!db_.isValid())
        return;
    forgetPreparedStatements(db_);
    db_ = QSqlDatabase();
    closeDatabase(connectionName_);
    inTransaction_ = false;
}

bool TDM::connected() const { return db_.isValid() && db_.isOpen() && !lost_; }

const QSqlDatabase& TDM::connection() {
    if (!db_.isValid())
        throw SqlError(QStringLiteral("Нет соединения с базой данных."));
    if (lost_ || !db_.isOpen())
        open();
    return db_;
}

template <typename F>
decltype(auto) TDM::guarded(F&& work) {
    connection();
    try {
        return work();
    } catch (const SqlError& e) {
        if (classify(e, engine()) == DbErrorKind::ConnectionLost || !db_.isOpen()) {
            // The next use opens the connection again, with its statements prepared anew; a
            // transaction in progress is gone with it.
            lost_ = true;
            inTransaction_ = false;
        }
        throw;
    }
}

QSqlQuery& TDM::run(const QString& sql, const QVariantList& values) {
    return guarded([&]() -> QSqlQuery& { return exec(db_, sql, values); });
}

void TDM::execute(const QString& sql, const QVariantList& values) { run(sql, values); }

ProcResult TDM::callProcedure(const QString& name, const ProcParams& params) {
    return guarded([&] { return tt::callProcedure(db_, name, params); });
}

void TDM::beginTransaction() {
    run(engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    inTransaction_ = true;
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
        rollback();
        throw;
    }
}

void TDM::commit() {
    run(QStringLiteral("COMMIT"));
    inTransaction_ = false;
}

void TDM::rollback() {
    if (!inTransaction_)
        return;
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

void TDM::resetStatementCount() { countBase_ = db_.isValid() ? statementsSent(db_) : 0; }

}  // namespace tt
