// Program-wide helpers: the guard against SQL fragments, the settings file, dates for binding.

#include "shell/DataMod.h"
#include "shell/IniFile.h"
#include "shell/UnitCommon.h"
#include "support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tt::test {
namespace {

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
    AppContext ctx(dm, ui, dir.filePath(QStringLiteral("timetable")));
    EXPECT_EQ(ctx.settingsFilePath(), dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(ctx.settingsSection(), QStringLiteral("Settings-timetable"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("AcadYearID")), QString());  // no file

    QFile f(ctx.settingsFilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("; comment\n[Other]\nAcadYearID=77\nx = y\n\n[Settings-timetable]\nSemestr=1\n");
    f.close();
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("Semestr")), QStringLiteral("1"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("AcadYearID")), QString());
    ctx.WriteSetting(QStringLiteral("AcadYearID"), QStringLiteral("5"));
    ctx.WriteSetting(QStringLiteral("Semestr"), QStringLiteral("0"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("AcadYearID")), QStringLiteral("5"));
    EXPECT_EQ(ctx.ReadSetting(QStringLiteral("Semestr")), QStringLiteral("0"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("; comment\n[Other]\nAcadYearID=77\nx = y\n\n[Settings-timetable]\nSemestr=0\nAcadYearID=5\n"));
}

TEST(Settings, MissingSectionIsCreatedAndJunkIsReadAsText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("garbage without section\n[Settings-x]\nAcadYearID==??\n");
    f.close();
    EXPECT_EQ(ini::readValue(path, QStringLiteral("Settings-x"), QStringLiteral("AcadYearID")), QStringLiteral("=??"));
    EXPECT_TRUE(ini::writeValue(path, QStringLiteral("Settings-y"), QStringLiteral("Semestr"), QStringLiteral("1")));
    EXPECT_EQ(ini::readValue(path, QStringLiteral("Settings-y"), QStringLiteral("Semestr")), QStringLiteral("1"));
    EXPECT_EQ(ini::readValue(path, QStringLiteral("Settings-x"), QStringLiteral("AcadYearID")), QStringLiteral("=??"));
}

TEST(Settings, UnwritableProgramFolderUsesTheUserConfigurationFolder) {
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write anywhere";
    QTemporaryDir dir;
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, dir.filePath(QStringLiteral("timetable")));
    EXPECT_NE(QFileInfo(ctx.settingsFilePath()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SqlDateValue, WithoutTimeIsMidnight) {
    const QDateTime t(QDate(2019, 3, 5), QTime(14, 30, 5));
    EXPECT_EQ(SqlDateValue(false, t), QDateTime(QDate(2019, 3, 5), QTime(0, 0)));
    EXPECT_EQ(SqlDateValue(true, t), t);
}

}  // namespace
}  // namespace tt::test
