/*
 * Reaches beneath Qt's PostgreSQL driver to its libpq connection, so statements run on the very
 * session Qt uses and share its transaction and settings. Every function first takes the PGconn
 * out of the driver's handle. execParams and keepParametersOutOfLog also let a result Qt is still
 * reading finish before they talk to libpq. Those two throw SqlError when the connection is not a
 * live PostgreSQL one, while takeNotifications and connectionBroken answer empty or false instead.
 * Each libpq result is owned by a unique_ptr that calls PQclear.
 */
#include "PgDirect.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace tt::pg {

namespace {

// Refuses a connection of another driver with a plain message, and a closed or failed one with
// SQLSTATE 08003 so callers can tell a lost connection apart.
PGconn* handleOf(const QSqlDatabase& db) {
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    // Qt names the type by its typedef or by the struct behind it, depending on the build.
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        throw SqlError(QStringLiteral("Соединение не с сервером PostgreSQL."));
    // The variant holds the PGconn pointer itself; this reads it out of the variant's storage.
    PGconn* conn = *static_cast<PGconn* const*>(v.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        throw SqlError(QStringLiteral("Нет соединения с сервером."), QStringLiteral("08003"));
    return conn;
}

// Lets Result release a PGresult through PQclear on every path, including the throw in execParams.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Qt reads forward-only results row by row; a query of Qt's still being read keeps libpq busy.
// A plain query through Qt makes the driver finish it first.
void settleQtQuery(const QSqlDatabase& db, PGconn* conn) {
    // Only PQTRANS_ACTIVE means a command is still in progress. Idle, in-transaction and
    // failed-transaction states need nothing, so the extra statement is spent only when it is
    // needed.
    if (PQtransactionStatus(conn) != PQTRANS_ACTIVE)
        return;
    QSqlQuery q(db);
    q.exec(QStringLiteral("SELECT 1"));
    q.finish();
}

}  // namespace

// Parameter types are left to the server (null type array), and values and results travel as text.
// The byte arrays in texts must stay alive until PQexecParams returns, since libpq is given
// pointers into them.
Rows execParams(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    PGconn* conn = handleOf(db);
    settleQtQuery(db, conn);
    std::vector<QByteArray> texts;
    for (const QVariant& v : values) {
        // libpq takes each parameter as a NUL-terminated string, so an embedded NUL would silently
        // cut the value. Such a value is refused with SQLSTATE 22021 instead.
        if (!v.isNull() && v.toString().contains(QChar(0)))
            throw SqlError(QStringLiteral("Значение содержит символ с кодом 0."), QStringLiteral("22021"));
        texts.push_back(v.isNull() ? QByteArray() : v.toString().toUtf8());
    }
    // The pointers are taken only after texts has stopped growing. A null pointer sends SQL NULL,
    // which is how a null QVariant reaches the server.
    std::vector<const char*> pointers;
    for (size_t i = 0; i < texts.size(); ++i)
        pointers.push_back(values.at(qsizetype(i)).isNull() ? nullptr : texts[i].constData());
    const QByteArray text = sql.toUtf8();
    Result res(PQexecParams(conn, text.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                            nullptr, 0));
    // A missing result, as when memory runs out or the connection is lost, is treated as a fatal
    // error.
    const ExecStatusType status = res ? PQresultStatus(res.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
        const char* state = res ? PQresultErrorField(res.get(), PG_DIAG_SQLSTATE) : nullptr;
        const char* primary = res ? PQresultErrorField(res.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        // The primary message of the result is preferred; without one, the connection's own error
        // text is used.
        QString message = QString::fromUtf8(primary ? primary : PQerrorMessage(conn)).trimmed();
        throw SqlError(message, QString::fromLatin1(state ? state : ""));
    }
    // Every cell stays text, so an integer 5 comes back as "5" and callers convert; NULL becomes a
    // null QString variant.
    Rows out;
    const int columns = PQnfields(res.get());
    for (int c = 0; c < columns; ++c)
        out.columns << QString::fromUtf8(PQfname(res.get(), c));
    const int rows = PQntuples(res.get());
    for (int r = 0; r < rows; ++r) {
        QVariantList row;
        for (int c = 0; c < columns; ++c)
            row << (PQgetisnull(res.get(), r, c) ? QVariant(QMetaType(QMetaType::QString))
                                                 : QVariant(QString::fromUtf8(PQgetvalue(res.get(), r, c))));
        out.rows << row;
    }
    return out;
}

// Each SET's result is freed at once by the temporary Result; a refusal by a server that does not
// allow the role to change these settings is ignored.
void keepParametersOutOfLog(const QSqlDatabase& db) {
    PGconn* conn = handleOf(db);
    settleQtQuery(db, conn);
    // Inside a transaction a refused SET would spoil it; callers run this before they begin one.
    if (PQtransactionStatus(conn) != PQTRANS_IDLE)
        return;
    for (const char* stmt : {"SET log_parameter_max_length = 0", "SET log_parameter_max_length_on_error = 0"})
        Result(PQexec(conn, stmt));
}

// The handle checks repeat those of handleOf but give an empty list instead of throwing.
QStringList takeNotifications(const QSqlDatabase& db, const QString& channel) {
    QStringList payloads;
    const QVariant v = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return payloads;
    PGconn* conn = *static_cast<PGconn* const*>(v.constData());
    if (!conn || PQstatus(conn) != CONNECTION_OK)
        return payloads;
    // PQconsumeInput reads only what has already reached the socket and does not block.
    PQconsumeInput(conn);
    const QByteArray name = channel.toUtf8();
    // Every queued notification is taken and freed, so those of other channels are dropped, not
    // kept for a later call.
    while (PGnotify* n = PQnotifies(conn)) {
        if (name == n->relname)
            payloads << QString::fromUtf8(n->extra);
        PQfreemem(n);
    }
    return payloads;
}

// This only reads the status libpq already has; a dead peer that libpq has not yet noticed still
// counts as connected.
bool connectionBroken(const QSqlDatabase& db) {
    const QVariant v = db.isValid() && db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || (qstrcmp(v.typeName(), "PGconn*") != 0 && qstrcmp(v.typeName(), "pg_conn*") != 0))
        return false;
    PGconn* conn = *static_cast<PGconn* const*>(v.constData());
    return !conn || PQstatus(conn) != CONNECTION_OK;
}

}  // namespace tt::pg
