// Where an installed program finds its connection file and its export templates: next to the
// program first, then the user's configuration folder, then the system's; and the admin command
// writing the connection file into those folders.

#include "base/ProgramPlaces.h"
#include "server/AdminCommand.h"
#include "server/ConnectionFile.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "shell/frmLogin.h"
#include "support/ScriptedInteraction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tt::test {
namespace {

// A machine of its own: an installed program in <root>/usr/bin with its templates in
// <root>/usr/share/timetable/templates, the user's configuration in <root>/home/.config and the
// system's in <root>/etc/xdg.
class Places : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        savedHome_ = qgetenv("XDG_CONFIG_HOME");
        savedDirs_ = qgetenv("XDG_CONFIG_DIRS");
        qputenv("XDG_CONFIG_HOME", path("home/.config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("etc/xdg").toUtf8());
        QDir().mkpath(path("usr/bin"));
    }
    void TearDown() override {
        qputenv("XDG_CONFIG_HOME", savedHome_);
        qputenv("XDG_CONFIG_DIRS", savedDirs_);
    }

    QString path(const QString& relative) const { return root_.filePath(relative); }
    QString programDir() const { return path("usr/bin"); }
    QString userDir() const { return path("home/.config/") + places::configFolderName(); }
    QString systemDir() const { return path("etc/xdg/") + places::configFolderName(); }

    static void touch(const QString& file) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    static void writeConnection(const QString& file, const QString& database) {
        writeConnectionFile(file, {QStringLiteral("zur_login"), {}, database, QStringLiteral("sqlite")});
    }

    QTemporaryDir root_;
    QByteArray savedHome_;
    QByteArray savedDirs_;
};

TEST_F(Places, TheConnectionFileNextToTheProgramWinsThenTheUsersThenTheSystems) {
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, programDir() + QStringLiteral("/timetable"));
    EXPECT_EQ(places::findConnectionFile(programDir()), QString());
    EXPECT_EQ(places::connectionFileCandidates(programDir()),
              QStringList({programDir() + "/Data/ZUR", userDir() + "/Data/ZUR", systemDir() + "/Data/ZUR"}));

    writeConnection(systemDir() + "/Data/ZUR", QStringLiteral("system.db"));
    EXPECT_EQ(places::findConnectionFile(programDir()), systemDir() + "/Data/ZUR");
    EXPECT_EQ(ctx.dataDir(), systemDir() + "/Data");
    // A relative database file is read against the folder of the file found.
    EXPECT_EQ(targetFor(readConnectionFile(places::findConnectionFile(programDir())), ctx.dataDir()).sqlitePath,
              systemDir() + "/Data/system.db");

    writeConnection(userDir() + "/Data/ZUR", QStringLiteral("user.db"));
    EXPECT_EQ(ctx.dataDir(), userDir() + "/Data");

    writeConnection(programDir() + "/Data/ZUR", QStringLiteral("local.db"));
    EXPECT_EQ(ctx.dataDir(), programDir() + "/Data");
    // What won and what was passed over, for `--where` and the login window.
    EXPECT_EQ(places::passedOverConnectionFiles(programDir()),
              QStringList({userDir() + "/Data/ZUR", systemDir() + "/Data/ZUR"}));
    const QStringList report = places::report(programDir());
    EXPECT_TRUE(report.contains(QStringLiteral("Файл подключения: ") + programDir() + "/Data/ZUR"));
    EXPECT_TRUE(report.contains(QStringLiteral("  ") + programDir() + "/Data/ZUR  — выбран"));
    for (const QString& other : {userDir() + "/Data/ZUR", systemDir() + "/Data/ZUR"}) {
        EXPECT_TRUE(report.contains(QStringLiteral("  ") + other + "  — пропущен: выбран файл выше"));
        EXPECT_TRUE(report.contains(QStringLiteral("Пропущен файл подключения: ") + other));
    }

    // The login window says the same before anything is sent.
    TformLogin login(ctx);
    login.FormCreate();
    EXPECT_EQ(login.DatabaseLine, QStringLiteral("База данных: файл ") + programDir() + "/Data/local.db");
    EXPECT_TRUE(login.DatabaseDetails.contains(userDir() + "/Data/ZUR")) << login.DatabaseDetails.toStdString();
    EXPECT_TRUE(login.RzLabel1.contains(QStringLiteral("пропущен"))) << login.RzLabel1.toStdString();
    EXPECT_TRUE(login.RzLabel1.contains(systemDir() + "/Data/ZUR"));
    EXPECT_FALSE(dm.connected());
}

// An installed program (PREFIX/bin beside PREFIX/share/timetable) keeps settings.ini in the
// user's configuration folder even where it could write its own folder (root can write /usr/bin);
// a program run from its build folder keeps it next to itself.
TEST_F(Places, AnInstalledProgramKeepsItsSettingsInTheUsersFolderOnly) {
    const QString buildBin = path("src/build-release/bin");
    QDir().mkpath(buildBin);
    QDir().mkpath(path("usr/share/timetable/templates"));
    TDM dm;
    ScriptedInteraction ui;
    {
        AppContext installed(dm, ui, programDir() + QStringLiteral("/timetable"));
        EXPECT_TRUE(QFileInfo(programDir()).isWritable());
        EXPECT_EQ(installed.settingsFilePath(), userDir() + "/settings.ini");
        installed.WriteSetting(QStringLiteral("Login"), QStringLiteral("ivanova"));
        EXPECT_EQ(installed.ReadSetting(QStringLiteral("Login")), QStringLiteral("ivanova"));
        EXPECT_FALSE(QFileInfo::exists(programDir() + "/settings.ini"));
        EXPECT_TRUE(places::report(programDir()).contains(QStringLiteral("Настройки: ") + userDir() +
                                                          "/settings.ini (программа установлена: настройки в папке пользователя)"));
    }
    AppContext built(dm, ui, buildBin + QStringLiteral("/timetable"));
    EXPECT_EQ(built.settingsFilePath(), buildBin + "/settings.ini");
}

TEST_F(Places, ATemplateRestyledByTheUserWinsOverTheInstalledOne) {
    const QString name = QStringLiteral("Нагрузки групп.xltx");
    EXPECT_EQ(places::findTemplate(programDir(), name), QString());
    touch(path("usr/share/timetable/templates/") + name);
    EXPECT_EQ(places::findTemplate(programDir(), name), path("usr/share/timetable/templates/") + name);
    touch(systemDir() + "/templates/" + name);
    EXPECT_EQ(places::findTemplate(programDir(), name), systemDir() + "/templates/" + name);
    touch(userDir() + "/templates/" + name);
    EXPECT_EQ(places::findTemplate(programDir(), name), userDir() + "/templates/" + name);
    touch(programDir() + "/templates/" + name);
    EXPECT_EQ(places::findTemplate(programDir(), name), programDir() + "/templates/" + name);
    EXPECT_TRUE(places::report(programDir()).contains(QStringLiteral("Шаблон: ") + programDir() + "/templates/" + name));
}

TEST_F(Places, TheAdminCommandWritesTheConnectionFileForTheUserOrForEveryUser) {
    const QStringList values{"--server", "db.local:5433", "--database", "zur", "--login", "zur_login"};
    ASSERT_EQ(admin::run(QStringList{"write-connection-file", "--user"} + values), 0);
    EXPECT_EQ(readConnectionFile(userDir() + "/Data/ZUR").SQL, QStringLiteral("db.local:5433"));
    // An existing file is replaced only when asked to.
    EXPECT_EQ(admin::run(QStringList{"write-connection-file", "--user", "--server", "other", "--database", "zur",
                                     "--login", "zur_login"}),
              1);
    EXPECT_EQ(readConnectionFile(userDir() + "/Data/ZUR").SQL, QStringLiteral("db.local:5433"));
    EXPECT_EQ(admin::run(QStringList{"write-connection-file", "--user", "--replace", "--server", "other", "--database",
                                     "zur", "--login", "zur_login"}),
              0);
    EXPECT_EQ(readConnectionFile(userDir() + "/Data/ZUR").SQL, QStringLiteral("other"));

    // The system's file is for every clerk of the machine to read.
    ASSERT_EQ(admin::run(QStringList{"write-connection-file", "--system"} + values), 0);
    EXPECT_TRUE(QFileInfo(systemDir() + "/Data/ZUR").permissions().testFlag(QFileDevice::ReadOther));
    EXPECT_EQ(admin::run({"read-connection-file", "--system"}), 0);

    EXPECT_EQ(admin::run(QStringList{"write-connection-file", "--user", "--system"} + values), 2);
    EXPECT_EQ(admin::run(QStringList{"write-connection-file"} + values), 2);
}

TEST_F(Places, TheDemoForTheUserIsFoundByAnInstalledProgram) {
    ASSERT_EQ(admin::run({"setup-demo", "--user"}), 0);
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, programDir() + QStringLiteral("/timetable"));
    EXPECT_EQ(ctx.dataDir(), userDir() + "/Data");
    EXPECT_TRUE(QFileInfo::exists(userDir() + "/Data/timetable.db"));
    EXPECT_EQ(admin::run({"setup-demo", "--user", "--data-dir", path("x")}), 2);
    // A connection file of the user's own is never replaced by a demo's.
    QDir(userDir()).removeRecursively();
    writeConnection(userDir() + "/Data/ZUR", QStringLiteral("mine.db"));
    EXPECT_EQ(admin::run({"setup-demo", "--user"}), 1);
    EXPECT_EQ(readConnectionFile(userDir() + "/Data/ZUR").DB, QStringLiteral("mine.db"));
    EXPECT_FALSE(QFileInfo::exists(userDir() + "/Data/timetable.db"));
}

}  // namespace
}  // namespace tt::test
