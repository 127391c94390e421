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

// The trimmed, case-folded names under the unique indexes of buildings, auditories and subject
// short names: fills them where rows were written without them (an upgrade, a bulk load). A
// name that folds to one already taken keeps no fold: rows that were there are never refused.
void fillNameFolds(const QSqlDatabase& db);

// The fold of a name as the unique indexes compare names.
QString nameFold(const QString& name);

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
