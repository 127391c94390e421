// The connection file and the password digest: written and read back, and refused clearly
// when short, overlong or corrupt.

#include "base/Ansi.h"
#include "base/md5.h"
#include "server/ConnectionFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tt::test {
namespace {

// Each pair is a text and the uppercase hex digest HashPassword must give for it. The Cyrillic
// entries are where the byte encoding matters: their UTF-8 bytes differ from their single-byte
// code-page bytes, so a digest of the wrong bytes would not match.
TEST(HashPassword, Md5OfWindows1251BytesInUppercaseHex) {
    const QList<std::pair<QString, QString>> vectors{
        {QString(), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E")},
        {QStringLiteral("abc"), QStringLiteral("900150983CD24FB0D6963F7D28E17F72")},
        {QStringLiteral("пароль"), QStringLiteral("749789E4982B0C563F6729AAC100A614")},
        {QStringLiteral("Пароль123"), QStringLiteral("AA710476E0054592EEFCAE6CA2D9136E")}};
    for (const auto& [text, digest] : vectors)
        EXPECT_EQ(HashPassword(text), digest) << text.toStdString();
}

// toAnsi converts to single-byte code-page text and reports through its optional flag whether
// every character had a byte; fromAnsi goes back.
TEST(Ansi, Windows1251RoundTripAndUnknownCharacters) {
    const QString text = QStringLiteral("Ёлка №5 «ёж» ЯяAz");
    bool ok = false;
    EXPECT_EQ(fromAnsi(toAnsi(text, &ok)), text);
    EXPECT_TRUE(ok);
    EXPECT_EQ(toAnsi(QStringLiteral("Я")), QByteArray("\xDF"));
    // A character outside the code page becomes '?' and clears ok, while one inside keeps its own
    // byte, so the output stays one byte per character.
    EXPECT_EQ(toAnsi(QStringLiteral("ä€"), &ok), QByteArray("?\x88"));
    EXPECT_FALSE(ok);
}

TEST(ConnectionFile, WrittenAndReadBack) {
    QTemporaryDir dir;
    // The Data folder does not exist in the fresh temporary folder, so the write must create it
    // before the file can be opened.
    const QString path = dir.filePath(QStringLiteral("Data/ZUR"));
    const TFirstConnectInfo info{QStringLiteral("вход_zur"), QStringLiteral("Пароль-2026"), QStringLiteral("zur"),
                                 QStringLiteral("127.0.0.1:5433")};
    writeConnectionFile(path, info);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // One connection is exactly one fixed-size record.
    ASSERT_EQ(bytes.size(), kConnectionRecordSize);
    EXPECT_FALSE(bytes.contains(toAnsi(info.Password)));  // scrambled, not in the clear
    EXPECT_FALSE(bytes.contains(toAnsi(info.Login)));
    // 11 is the character count of info.Password ("Пароль-2026"), so this fixes one byte of the
    // record layout that is not scrambled.
    EXPECT_EQ(int(static_cast<unsigned char>(bytes.at(41))), 11);
    const TFirstConnectInfo back = readConnectionFile(path);
    EXPECT_EQ(back.Login, info.Login);
    EXPECT_EQ(back.Password, info.Password);
    EXPECT_EQ(back.DB, info.DB);
    EXPECT_EQ(back.SQL, info.SQL);
    const DbTarget target = targetFor(back, dir.path());
    EXPECT_EQ(target.engine, Engine::PostgreSQL);
    EXPECT_EQ(target.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(target.port, 5433);
    EXPECT_EQ(target.user, info.Login);

    // The SQL value "SQLite" selects the embedded engine, and DB is joined to the given folder:
    // "/opt/tt/Data" + "/" + "timetable.db".
    const DbTarget embedded = targetFor({QStringLiteral("x"), {}, QStringLiteral("timetable.db"), QStringLiteral("SQLite")},
                                        QStringLiteral("/opt/tt/Data"));
    EXPECT_EQ(embedded.engine, Engine::SQLite);
    EXPECT_EQ(embedded.sqlitePath, QStringLiteral("/opt/tt/Data/timetable.db"));
}

TEST(ConnectionFile, OnlyTheFirstRecordIsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZUR"));
    writeConnectionFile(path, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // A second whole record of 0x7f bytes keeps the size a multiple of the record size, so the
    // file is accepted, and only the first record's "c" may come back.
    f.write(QByteArray(kConnectionRecordSize, '\x7f'));
    f.close();
    EXPECT_EQ(readConnectionFile(path).DB, QStringLiteral("c"));
}

TEST(ConnectionFile, BadFilesAreRefusedWithAClearMessage) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray content;
        const char* expected;
    };
    // Byte 40 set to 21 is over the 20-character field limit; the all-zero record passes the
    // length checks but names no server.
    QByteArray badLength(kConnectionRecordSize, '\0');
    badLength[40] = char(21);
    QByteArray noServer(kConnectionRecordSize, '\0');
    // Short and empty files are reported with their byte count; a size above one record that is
    // not a multiple of it gets the "не кратна" message.
    const QList<Case> cases{{"short", QByteArray(30, 'x'), "30 байт"},
                            {"empty", QByteArray(), "0 байт"},
                            {"overlong", QByteArray(kConnectionRecordSize + 5, 'x'), "не кратна"},
                            {"field_length_over_20", badLength, "длина поля"},
                            {"no_server", noServer, "не указан сервер"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        f.close();
        // Only ConnectionFileError is caught: a read that returns counts as a failure, and any
        // other exception ends the test with an error.
        try {
            readConnectionFile(path);
            ADD_FAILURE() << "accepted";
        } catch (const ConnectionFileError& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.expected))) << e.message().toStdString();
            // Every refusal names the file it came from.
            EXPECT_TRUE(e.message().contains(path));
        }
    }
    EXPECT_THROW(readConnectionFile(dir.filePath(QStringLiteral("missing"))), ConnectionFileError);
}

// 21 characters exceed the 20-character field, and the emoji has no code-page byte; both are
// refused before any file is created.
TEST(ConnectionFile, ValuesThatDoNotFitAreNotWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ZUR"));
    EXPECT_THROW(writeConnectionFile(path, {QString(21, QLatin1Char('a')), {}, QStringLiteral("d"), QStringLiteral("s")}),
                 ConnectionFileError);
    EXPECT_THROW(writeConnectionFile(path, {QStringLiteral("😀"), {}, QStringLiteral("d"), QStringLiteral("s")}),
                 ConnectionFileError);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ConnectionFile, ScrambleIsUndoneByUnscrambleAndNeverMakesANul) {
    const QString text = QStringLiteral("clerk_Диспетчер 01");
    EXPECT_NE(ScrambleText(text), text);
    EXPECT_EQ(UnscrambleText(ScrambleText(text)), text);
    QString everyCharacter;
    // Starting at 1 leaves out byte 0, so the text holds every other code-page character once, and
    // the scrambled result must contain no NUL for any of them.
    for (int b = 1; b < 256; ++b)
        everyCharacter += fromAnsi(QByteArray(1, char(b)));
    EXPECT_FALSE(ScrambleText(everyCharacter).contains(QChar(0)));
}

}  // namespace
}  // namespace tt::test
