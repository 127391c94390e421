/*
 * Reads and writes the connection file, a sequence of 84-byte records of which only the first
 * counts, and turns its values into a database target. Each record holds four text fields of up to
 * 20 bytes, stored scrambled, plus one length byte per field. Reading checks the file size,
 * decodes the first record field by field and requires a server and a database. Writing encodes
 * the same four values into a zero-filled record, refusing any value that does not fit, and saves
 * it atomically. targetFor picks the embedded engine or PostgreSQL from the server field.
 */
#include "ConnectionFile.h"

#include "base/Ansi.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tt {

namespace {

// The fixed shift of the scrambled texts; the login procedure's results use the same. 0x98 is
// the one byte Windows-1251 leaves without a character, so no character scrambles to a NUL,
// which a database text could not carry.
constexpr int kScrambleShift = 0x98;

// Where one field sits in a record: its 20 text bytes at offset and its length byte at
// lengthOffset. Login takes bytes 0–19, password 20–39, their lengths 40 and 41; server takes
// 42–61, database 62–81, their lengths 82 and 83, which fills all 84 bytes.
struct FieldLayout {
    int offset;
    int lengthOffset;
};
constexpr FieldLayout kLogin{0, 40};
constexpr FieldLayout kPassword{20, 41};
constexpr FieldLayout kServer{42, 82};
constexpr FieldLayout kDatabase{62, 83};

// Each byte becomes the character with the same code 0–255, so UnscrambleText gets the stored
// bytes back exactly.
QString bytesToText(const QByteArray& bytes) {
    QString s;
    s.reserve(bytes.size());
    for (const char c : bytes)
        s.append(QChar(static_cast<unsigned char>(c)));
    return s;
}

QString readField(const QByteArray& record, FieldLayout f, const QString& path) {
    // Read as unsigned, so a length byte of 200 counts as 200, not as a negative number, and is
    // refused before mid() uses it.
    const int length = static_cast<unsigned char>(record.at(f.lengthOffset));
    if (length > kConnectionFieldSize)
        throw ConnectionFileError(
            QStringLiteral("Файл подключения %1 повреждён: длина поля больше %2 символов.").arg(path).arg(kConnectionFieldSize));
    return UnscrambleText(bytesToText(record.mid(f.offset, length)));
}

void writeField(QByteArray& record, FieldLayout f, const QString& value, const QString& what) {
    bool encodable = true;
    // The limit applies to the encoded bytes, which are one per character in Windows-1251.
    const QByteArray ansi = toAnsi(value, &encodable);
    if (!encodable)
        throw ConnectionFileError(QStringLiteral("Поле «%1» содержит символы вне кодировки Windows-1251.").arg(what));
    if (ansi.size() > kConnectionFieldSize)
        throw ConnectionFileError(
            QStringLiteral("Поле «%1» длиннее %2 символов.").arg(what).arg(kConnectionFieldSize));
    const QString scrambled = ScrambleText(value);
    // Only the value's own bytes are written; the rest of the 20 stay NUL from recordOf's zero
    // fill.
    for (int i = 0; i < scrambled.size(); ++i)
        record[f.offset + i] = char(scrambled.at(i).unicode());
    record[f.lengthOffset] = char(ansi.size());
}

}  // namespace

ConnectionFileError::ConnectionFileError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

QString UnscrambleText(const QString& text) {
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar ch : text)
        bytes.append(char((ch.unicode() + kScrambleShift) & 0xFF));
    return fromAnsi(bytes);
}

QString ScrambleText(const QString& text) {
    const QByteArray bytes = toAnsi(text);
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes)
        out.append(QChar((static_cast<unsigned char>(c) - kScrambleShift) & 0xFF));
    return out;
}

TFirstConnectInfo readConnectionFile(const QString& path) {
    QFile file(path);
    if (!file.exists())
        throw ConnectionFileError(QStringLiteral("Не найден файл подключения %1.").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ConnectionFileError(QStringLiteral("Не удаётся прочитать файл подключения %1: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    // A file shorter than one record, or one whose size is not a whole number of records, counts
    // as corrupt.
    if (data.size() < kConnectionRecordSize)
        throw ConnectionFileError(QStringLiteral("Файл подключения %1 повреждён: в нём %2 байт вместо %3.")
                                      .arg(path)
                                      .arg(data.size())
                                      .arg(kConnectionRecordSize));
    if (data.size() % kConnectionRecordSize != 0)
        throw ConnectionFileError(
            QStringLiteral("Файл подключения %1 повреждён: его длина %2 байт не кратна длине записи %3.")
                .arg(path)
                .arg(data.size())
                .arg(kConnectionRecordSize));
    // Further records pass the size checks but are never read.
    const QByteArray record = data.left(kConnectionRecordSize);
    TFirstConnectInfo info;
    info.Login = readField(record, kLogin, path);
    info.Password = readField(record, kPassword, path);
    info.SQL = readField(record, kServer, path);
    info.DB = readField(record, kDatabase, path);
    // Login and password may be empty; server and database may not, and whitespace alone counts as
    // empty.
    if (info.SQL.trimmed().isEmpty() || info.DB.trimmed().isEmpty())
        throw ConnectionFileError(QStringLiteral("Файл подключения %1 повреждён: не указан сервер или база данных.").arg(path));
    return info;
}

namespace {

QByteArray recordOf(const TFirstConnectInfo& info) {
    QByteArray record(kConnectionRecordSize, '\0');
    writeField(record, kLogin, info.Login, QStringLiteral("логин"));
    writeField(record, kPassword, info.Password, QStringLiteral("пароль"));
    writeField(record, kServer, info.SQL, QStringLiteral("сервер"));
    writeField(record, kDatabase, info.DB, QStringLiteral("база данных"));
    return record;
}

}  // namespace

// Builds the record only for its checks and throws the same errors writeConnectionFile would,
// without touching the disk.
void checkConnectionValues(const TFirstConnectInfo& info) { recordOf(info); }

void writeConnectionFile(const QString& path, const TFirstConnectInfo& info) {
    const QByteArray record = recordOf(info);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so an open,
    // write or commit failure leaves any earlier file as it was and throws.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit())
        throw ConnectionFileError(QStringLiteral("Не удаётся записать файл подключения %1: %2").arg(path, file.errorString()));
    // Owner may read and write, the group may only read.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
}

DbTarget targetFor(const TFirstConnectInfo& info, const QString& dataDir) {
    // The embedded engine's name matches in any letter case; a relative database file is resolved
    // against dataDir.
    if (info.SQL.compare(QLatin1String(kEmbeddedServerName), Qt::CaseInsensitive) == 0) {
        const QString file = QDir::isAbsolutePath(info.DB) ? info.DB : QDir(dataDir).filePath(info.DB);
        return DbTarget::sqlite(file);
    }
    QString host = info.SQL;
    int port = 5432;
    // Only a colon after the first character and followed by a port 1–65535 splits the text:
    // "dbhost:6543" gives host dbhost and port 6543, while "dbhost:x" stays the whole host on port
    // 5432.
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok && p > 0 && p < 65536) {
            port = p;
            host = host.left(colon);
        }
    }
    return DbTarget::postgres(host, port, info.DB, info.Login, info.Password);
}

}  // namespace tt
