// Program-wide helpers: the guard against SQL fragments, the settings file, dates for binding.

#include "base/IniFile.h"
#include "base/ProgramPlaces.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tt::test {
namespace {

// The cases show how the check matches. A lower-case fragment counts anywhere in the text, even
// inside a word: executive, tablet, reopen and varchar are all refused. A capitalized one such as
// Drop, Open, Kill or Char passes, and the empty text passes too.
TEST(HasDangerousSql, RefusesTheListedFragmentsCaseSensitively) {
    const QList<std::pair<const char*, bool>> cases{
        {"Иванов", false},      {"update", true},   {"Drop", false},   {"drop", true},     {"a@b", true},
        {"x -- y", true},       {"/* c", true},     {"c */", true},    {"varchar", true},  {"Char", false},
        {"O'Brien", false},     {"50%_", false},    {"executive", true}, {"tablet", true}, {"", false},
        {"Open", false},        {"reopen", true},   {"Kill", false},   {"sysobjects", true}};
    for (const auto& [text, dangerous] : cases)
        EXPECT_EQ(HasDangerousSql(QString::fromUtf8(text)), dangerous) << text;
}

TEST(Settings, RoundTripKeepsOtherSectionsAndLinesAsTheyWere) {
    QTemporaryDir dir;
    TDM dm;
    ScriptedInteraction ui;
    // A program path of dir/timetable puts the settings in dir/settings.ini. The section name is
    // "Settings-" followed by the program's file name.
    AppContext ctx(dm, ui, dir.filePath(QStringLiteral("timetable")));
    EXPECT_EQ(ctx.settingsFilePath(), dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(ctx.settingsSection(), QStringLiteral("Settings-timetable"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("AcadYearID")), QString());  // no file

    QFile f(ctx.settingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file holds a comment, a blank line and another section with the same key, AcadYearID,
    // which the round trip must leave alone.
    f.write("; comment\n[Other]\nAcadYearID=77\nx = y\n\n[Settings-timetable]\nSemestr=1\n");
    f.close();
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("Semestr")), QStringLiteral("1"));
    // The lookup stays inside the program's own section, so the AcadYearID=77 of [Other] is not
    // seen.
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("AcadYearID")), QString());
    ctx.WriteSetting(QStringLiteral("AcadYearID"), QStringLiteral("5"));
    ctx.WriteSetting(QStringLiteral("Semestr"), QStringLiteral("0"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("AcadYearID")), QStringLiteral("5"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("Semestr")), QStringLiteral("0"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An existing key is rewritten in place (Semestr=0), a new key is appended at the end of its
    // section, and every other line comes back byte for byte.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("; comment\n[Other]\nAcadYearID=77\nx = y\n\n[Settings-timetable]\nSemestr=0\nAcadYearID=5\n"));
}

TEST(Settings, MissingSectionIsCreatedAndJunkIsReadAsText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The line before any section belongs to none and is ignored.
    f.write("garbage without section\n[Settings-x]\nAcadYearID==??\n");
    f.close();
    EXPECT_EQ(ini::readValue(path, QStringLiteral("Settings-x"), QStringLiteral("AcadYearID")), QStringLiteral("=??"));
    // Writing to a section the file lacks adds that section.
    EXPECT_TRUE(ini::writeValue(path, QStringLiteral("Settings-y"), QStringLiteral("Semestr"), QStringLiteral("1")));
    EXPECT_EQ(ini::readValue(path, QStringLiteral("Settings-y"), QStringLiteral("Semestr")), QStringLiteral("1"));
    // Adding the new section leaves the existing one readable as before.
    EXPECT_EQ(ini::readValue(path, QStringLiteral("Settings-x"), QStringLiteral("AcadYearID")), QStringLiteral("=??"));
}

// A program run from a folder it cannot write keeps its settings in the user's configuration
// folder. Root may write any folder whatever its permissions (the tests run as root in CI), but
// not one under a regular file: that folder is unwritable for everyone. A folder without the
// write permission is tried as well where the tests do not run as root.
TEST(Settings, UnwritableProgramFolderUsesTheUserConfigurationFolder) {
    QTemporaryDir dir;
    const bool homeWasSet = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
    // The user configuration folder is pointed into the temporary folder. The earlier value is
    // saved so it can be restored at the end.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")).toUtf8());
    const QString userSettings = dir.filePath(QStringLiteral("home/.config/")) + places::configFolderName() +
                                 QStringLiteral("/settings.ini");
    QFile regular(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(regular.open(QIODevice::WriteOnly));
    regular.close();
    // "file/bin" lies under a regular file, so it cannot be created or written, even by root.
    QStringList programDirs{dir.filePath(QStringLiteral("file/bin"))};
    const QString readOnly = dir.filePath(QStringLiteral("read-only"));
    if (geteuid() != 0) {
        ASSERT_TRUE(QDir().mkpath(readOnly));
        QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        programDirs << readOnly;
    }
    for (const QString& programDir : programDirs) {
        SCOPED_TRACE(programDir.toStdString());
        // The user file is removed first, so the read below proves that this pass wrote it.
        QFile::remove(userSettings);
        TDM dm;
        ScriptedInteraction ui;
        AppContext ctx(dm, ui, programDir + QStringLiteral("/timetable"));
        EXPECT_EQ(ctx.settingsFilePath(), userSettings);
        ctx.WriteSetting(QStringLiteral("Login"), QStringLiteral("ivanova"));
        EXPECT_EQ(ini::readValue(userSettings, ctx.settingsSection(), QStringLiteral("Login")), QStringLiteral("ivanova"));
        // Nothing may be written into the unwritable program folder itself.
        EXPECT_FALSE(QFileInfo::exists(programDir + QStringLiteral("/settings.ini")));
    }
    // Write permission is given back so the temporary folder can be deleted. When the folder was
    // never made, the call has nothing to change.
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (homeWasSet)
        qputenv("XDG_CONFIG_HOME", savedHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

TEST(SqlDateValue, WithoutTimeIsMidnight) {
    const QDateTime t(QDate(2019, 3, 5), QTime(14, 30, 5));
    // Without time only the date is kept: 5 March 2019 14:30:05 becomes 5 March 2019 00:00. With
    // time the value passes through unchanged.
    EXPECT_EQ(SqlDateValue(false, t), QDateTime(QDate(2019, 3, 5), QTime(0, 0)));
    EXPECT_EQ(SqlDateValue(true, t), t);
}

}  // namespace
}  // namespace tt::test
