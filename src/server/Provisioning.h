#pragma once
// Creating and upgrading timetable databases and their accounts, for the admin command and
// the tests.

#include "ConnectionFile.h"
#include "Sql.h"

#include <QList>
#include <QString>

namespace tt::provision {

// Refuse, with a SchemaError, a database name or a login the functions below would refuse, so a
// caller can check its input before it connects.
void checkDatabaseName(const QString& name);
void checkLogin(const QString& login);
// A password whose characters Windows-1251 cannot hold (the login's digest is taken over those
// bytes) is refused.
void checkPassword(const QString& password);

// Creates a new SQLite database file with the current schema. Returns the connection values
// of a connection file placed in the same folder as the database.
TFirstConnectInfo createSqlite(const QString& path);

// Creates a PostgreSQL database `database` (letters, digits and '_', at most 14 characters)
// with the current schema, the first-stage account "<database>_login" that may only call the
// login function, and the clerks' group role "<database>_clerk" that holds their rights (each
// clerk added gets an account "<database>_u<id>" of their own in it). admin must be a superuser.
// Returns the connection values of the first-stage account.
TFirstConnectInfo createPostgres(const DbTarget& admin, const QString& database);

// The pg_hba.conf lines a university puts before its general rules: the first-stage account is
// let in without its password (which every clerk's connection file holds, so changing it must not
// lock anyone out), the clerks' own accounts with theirs. network is the clerks' computers.
QStringList hbaRules(const QString& database, const QString& network);

// Drops a database created by createPostgres, its accounts and its clerks' accounts (tests use it).
void dropPostgres(const DbTarget& admin, const QString& database);

// Brings the schema of an existing database up to date; on PostgreSQL also renews the rights.
void upgrade(const QSqlDatabase& db);

struct NewUser {
    QString login;
    QString fullName;
    QString password;          // typed by the user, or a one-time password
    bool mustChange = true;    // password state below 0 until changed
    QList<int> facultyIds;     // empty: every faculty
};

// Adds a clerk; returns the user id.
int addUser(const QSqlDatabase& db, const NewUser& user);

// Sets a new password (a one-time one when mustChange).
void setPassword(const QSqlDatabase& db, const QString& login, const QString& password, bool mustChange);

// Unlocking also clears the lock and the count of failed logins. Locking a clerk on PostgreSQL
// also stops their server account from logging in and ends its sessions.
void setLocked(const QSqlDatabase& db, const QString& login, bool locked);

// After rows were inserted with explicit ids, moves every identity of a PostgreSQL database past
// the largest id in use, so that later inserts get fresh ids. Does nothing on SQLite, whose
// AUTOINCREMENT follows explicit ids by itself.
void syncIdentities(const QSqlDatabase& db);

}  // namespace tt::provision
