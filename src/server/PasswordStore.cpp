/*
 * Turns a client's MD5 digest into a stored string of the form scheme$rounds$salt-hex$key-hex, and
 * checks a digest against such a string. It also reads numeric settings, makes random passwords
 * and builds the SCRAM-SHA-256 verifiers that PostgreSQL stores for accounts. hashForStorage and
 * verify share derive, which upper-cases the digest before hashing, so a digest written in either
 * case of hex gives the same key. roundsOf parses the same four-part form that verify relies on,
 * and all random bytes come from the system generator.
 */
#include "PasswordStore.h"

#include "Sql.h"
#include "base/Ansi.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace tt::password {

namespace {

// Length of the PBKDF2 key in bytes; it is stored as 64 hex characters.
constexpr int kKeyLength = 32;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// Upper-casing here makes a lower-case and an upper-case spelling of one digest the same password;
// toLatin1 is exact because a digest holds only hex digits.
QByteArray derive(const QString& digest, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, digest.toUpper().toLatin1(), salt,
                                              iterations, kKeyLength);
}

// Fills size / 4 whole 32-bit words, so size should be a multiple of four; both callers pass 16,
// which is four words.
QByteArray randomBytes(int size) {
    QByteArray bytes(size, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

QByteArray hmac(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

}  // namespace

// The stored value is read as text and parsed. A missing row gives a null value whose text is
// empty, and text such as "12abc" fails to parse; both return the fallback.
int setting(const QSqlDatabase& db, const QString& name, int fallback) {
    const QVariant v = scalar(db, QStringLiteral("SELECT value FROM zur_settings WHERE name = ?"), {name});
    bool ok = false;
    const int n = v.toString().toInt(&ok);
    return ok ? n : fallback;
}

// The salt is 16 bytes, which becomes 32 hex characters. For example, with 600000 rounds the
// result is "pbkdf2-sha256$600000$" followed by the 32-character salt, a '$' and the 64-character
// key.
QString hashForStorage(const QString& digest, int rounds) {
    const QByteArray salt = randomBytes(16);
    return QStringList{kScheme, QString::number(rounds), QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(derive(digest, salt, rounds).toHex())}
        .join(QLatin1Char('$'));
}

// Anything that is not exactly four '$'-separated parts beginning with the scheme, or whose rounds
// are zero, negative or not a number, gives 0. The embedded login then sees 0 as weaker than any
// setting.
int roundsOf(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != kScheme)
        return 0;
    bool ok = false;
    const int rounds = parts.at(1).toInt(&ok);
    return ok && rounds > 0 ? rounds : 0;
}

// roundsOf has already proved the four parts, so the indexes 2 and 3 below exist.
bool verify(const QString& digest, const QString& stored) {
    const int iterations = roundsOf(stored);
    if (iterations <= 0)
        return false;
    const QStringList parts = stored.split(QLatin1Char('$'));
    const QByteArray expected = QByteArray::fromHex(parts.at(3).toLatin1());
    const QByteArray actual = derive(digest, QByteArray::fromHex(parts.at(2).toLatin1()), iterations);
    // Malformed hex in the stored key decodes to a different length and is refused here.
    if (expected.size() != actual.size())
        return false;
    // OR-ing the XOR of every byte pair inspects all 32 bytes, however early the keys differ, so
    // the time taken does not reveal where they differ.
    unsigned char diff = 0;
    for (int i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(expected.at(i) ^ actual.at(i));
    return diff == 0;
}

// The alphabet has 56 characters and leaves out l, o, I, O, 0 and 1. Each character is drawn on
// its own and uniformly through bounded().
QString randomPassword(int length) {
    static const QString alphabet = QStringLiteral("abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    QString out;
    for (int i = 0; i < length; ++i)
        out += alphabet.at(int(QRandomGenerator::system()->bounded(quint32(alphabet.size()))));
    return out;
}

// This is the SCRAM chain: SaltedPassword is PBKDF2 over the UTF-8 password, StoredKey is the
// SHA-256 of the HMAC with "Client Key", and ServerKey is the HMAC with "Server Key". The result
// reads "SCRAM-SHA-256$4096:salt$StoredKey:ServerKey" in base64, and it contains no form of the
// password from which a login could be made directly.
QString scramVerifier(const QString& password) {
    // RFC 5802 / 7677, as PostgreSQL computes it. Our account passwords are ASCII letters and
    // digits, which SASLprep leaves as they are.
    constexpr int kIterations = 4096;
    const QByteArray salt = randomBytes(16);
    const QByteArray salted =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, kIterations, 32);
    const QByteArray clientKey = hmac(salted, QByteArrayLiteral("Client Key"));
    const QByteArray storedKey = QCryptographicHash::hash(clientKey, QCryptographicHash::Sha256);
    const QByteArray serverKey = hmac(salted, QByteArrayLiteral("Server Key"));
    return QStringLiteral("SCRAM-SHA-256$%1:%2$%3:%4")
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(storedKey.toBase64()),
             QString::fromLatin1(serverKey.toBase64()));
}

// toAnsi reports through its flag whether every character had a place in the code page; the
// converted text itself is dropped.
bool fitsCodePage(const QString& password) {
    bool all = true;
    toAnsi(password, &all);
    return all;
}

// The user-facing refusal that goes with a false answer from fitsCodePage.
QString codePageRefusal() {
    return QStringLiteral("Пароль содержит знаки, которых нет в кодировке Windows-1251 (например, эмодзи или "
                          "буквы других алфавитов). Используйте русские и латинские буквы, цифры и обычные знаки "
                          "препинания.");
}

}  // namespace tt::password
