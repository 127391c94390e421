#pragma once
// Statements sent to PostgreSQL with real protocol parameters, through the Qt connection's own
// libpq handle. Qt's driver writes bound values into the text of its EXECUTE, where the server
// log can show them; statements that carry a password digest or an account's password go here.

#include "Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tt::pg {

struct Rows {
    QStringList columns;
    QList<QVariantList> rows;  // every value as text, NULL as a null QVariant
};

// Runs one statement with $1, $2, ... placeholders; values travel as text parameters (a null
// QVariant as NULL). Throws SqlError with the SQLSTATE.
Rows execParams(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Asks the server not to write statement parameters into its log for the rest of this session.
// Only a superuser (or a role granted SET on those settings) may; for others it does nothing, and
// the database's and the accounts' own settings (postgres_security.sql) still apply.
void keepParametersOutOfLog(const QSqlDatabase& db);

// The payloads of the notifications on the channel that libpq has received on the connection and
// nobody has taken yet; reads only what the socket already holds (no round trip to the server).
// Qt's driver misses notifications that arrive while it reads a forward-only result.
QStringList takeNotifications(const QSqlDatabase& db, const QString& channel);

// Whether libpq already knows the connection is gone (the server closed it); asks nothing of the
// server. False for a connection that is not to PostgreSQL.
bool connectionBroken(const QSqlDatabase& db);

}  // namespace tt::pg
