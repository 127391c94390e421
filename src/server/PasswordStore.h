#pragma once
// How passwords are kept: on the embedded engine a salted, slow PBKDF2 hash of the client's MD5
// digest (the shared server uses pgcrypto's bcrypt inside its login function); the verifiers of
// the server's own accounts; the rules a new password must meet.

#include <QSqlDatabase>
#include <QString>

namespace tt::password {

// Days a password stays valid; the login offers a change when fewer than 20 are left.
inline constexpr int kLifetimeDays = 90;

// Strength of stored hashes, unless the database's settings (zur_settings) say otherwise: tests
// lower them, so that hundreds of logins do not take minutes. A stored hash weaker than the
// setting is replaced at the user's next successful login.
inline constexpr int kDefaultPbkdf2Rounds = 600000;  // setting "password_rounds" (SQLite)
inline constexpr int kDefaultBcryptCost = 12;        // setting "password_bf_cost" (PostgreSQL)

// After this many failed logins in a row a login is locked for a while; each attempt refused
// then also waits a moment. Settings "login_max_failures", "login_lock_minutes",
// "login_failure_delay_ms".
inline constexpr int kDefaultMaxFailures = 5;
inline constexpr int kDefaultLockMinutes = 15;
inline constexpr int kDefaultFailureDelayMs = 1000;

// A number from zur_settings, or the fallback when it is absent or not a number.
int setting(const QSqlDatabase& db, const QString& name, int fallback);

QString hashForStorage(const QString& digest, int rounds = kDefaultPbkdf2Rounds);
bool verify(const QString& digest, const QString& stored);
// The rounds of a stored PBKDF2 hash; 0 when it is not one.
int roundsOf(const QString& stored);

// A random password of letters and digits, for new accounts and one-time passwords.
QString randomPassword(int length);

// The SCRAM-SHA-256 verifier of a server account's password, in the form PostgreSQL stores: the
// server is given this instead of the password, so no statement text ever holds the password.
QString scramVerifier(const QString& password);

// The digest is taken over the password's Windows-1251 bytes; a character the code page lacks
// would become '?', and two different passwords would then be the same one.
bool fitsCodePage(const QString& password);
QString codePageRefusal();

}  // namespace tt::password
