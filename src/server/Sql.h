#pragma once
// Thin layer over Qt SQL shared by the database side and the data module: where a database is,
// opening it on either engine, running a statement with bound values, and errors that carry the
// engine's own code.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

namespace tt {

enum class Engine { SQLite, PostgreSQL };

// Where a database lives. For SQLite only the file path matters.
struct DbTarget {
    Engine engine = Engine::SQLite;
    QString sqlitePath;
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString password;  // never logged or shown
    bool createFile = false;  // SQLite: make the file when it is missing (only when creating a database)
    // PostgreSQL: libpq's sslmode and the root certificate that verifies the server. Empty: what
    // libpq's environment (PGSSLMODE, PGSSLROOTCERT) says, else libpq's defaults.
    QString sslMode;
    QString sslRootCert;

    static DbTarget sqlite(const QString& path);
    static DbTarget postgres(const QString& host, int port, const QString& database, const QString& user,
                             const QString& password = {});
    // Human-readable place, without any secret.
    QString describe() const;
};

// A failed statement or connection. code() is the engine's code: the SQLSTATE on PostgreSQL,
// the (extended) result code on SQLite.
class SqlError : public std::runtime_error {
public:
    SqlError(const QString& message, const QString& code = {});
    const QString& message() const { return message_; }
    const QString& code() const { return code_; }

private:
    QString message_;
    QString code_;
};

Engine engineOf(const QSqlDatabase& db);

// Opens a new named connection; throws SqlError with the server's message when it fails.
// A new SQLite file is made readable by its owner only. Every connection asks for commits that
// survive a power failure (synchronous_commit on PostgreSQL, synchronous FULL on SQLite).
QSqlDatabase openDatabase(const DbTarget& target, const QString& connectionName);

// Closes and removes a named connection.
void closeDatabase(const QString& connectionName);

// Binds the values in order to the statement's '?' placeholders and runs it. Statements with
// values are prepared once per connection and used again; the query returned is the
// connection's own and stays valid until the same statement runs again.
QSqlQuery& exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Drops the prepared statements of a connection (it is closing or was lost).
void forgetPreparedStatements(const QSqlDatabase& db);

// Statements sent on this connection so far (every exec counts one).
qint64 statementsSent(const QSqlDatabase& db);

// Runs a statement and returns the first column of its first row (null when it gave no row).
QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values = {});

// Converts the error of a failed query or connection into an SqlError.
SqlError toSqlError(const QSqlError& error);

// A transaction that rolls back unless committed. On SQLite the write lock is taken at once
// (BEGIN IMMEDIATE), so two writers queue instead of failing.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    QSqlDatabase db_;
    bool open_ = false;
};

}  // namespace tt
