#pragma once
// Creating a timetable database and keeping its schema at the version this program expects.

#include "Sql.h"

#include <QString>
#include <stdexcept>

namespace tt::schema {

// The schema version this build writes and expects.
int currentVersion();

// Version recorded in the database; 0 when the database has no timetable schema at all.
int storedVersion(const QSqlDatabase& db);

// The schema text of one script for the connection's engine, tokens replaced.
QString scriptText(const QString& name, Engine engine);

// Splits a script into statements at lines holding only ';;'.
QStringList splitStatements(const QString& script);

// Creates every table, view and index of the current version in an empty database.
void create(const QSqlDatabase& db);

// Brings a database of an older version up to the current one, step by step, each step in
// its own transaction.
void upgrade(const QSqlDatabase& db);

class SchemaError : public std::runtime_error {
public:
    explicit SchemaError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Checks the database before the program uses it. An older schema is upgraded when
// mayUpgrade is set; otherwise, and for an empty database or one newer than this program,
// a SchemaError explains what to do.
void ensureUsable(const QSqlDatabase& db, bool mayUpgrade);

}  // namespace tt::schema
