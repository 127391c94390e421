#pragma once
// How the embedded engine keeps passwords: a salted, slow PBKDF2 hash of the client's MD5
// digest. (The shared server uses pgcrypto's bcrypt inside its login function.)

#include <QString>

namespace tt::password {

// Days a password stays valid; the login offers a change when fewer than 20 are left.
inline constexpr int kLifetimeDays = 90;

QString hashForStorage(const QString& digest);
bool verify(const QString& digest, const QString& stored);

// A random password of letters and digits, for new accounts and one-time passwords.
QString randomPassword(int length);

}  // namespace tt::password
