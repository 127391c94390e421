// The timetable editor: the login first, then the main window.

#include "base/ProgramPlaces.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "shell/frmLogin.h"
#include "ui/EditorProgram.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"
#include "ui/QtUserInteraction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

namespace {

void describeOptions(QCommandLineParser& options) {
    options.setApplicationDescription(QStringLiteral("Редактор расписания занятий."));
    options.addHelpOption();
    options.addOption({QStringLiteral("version"), QStringLiteral("Показать версию программы и выйти.")});
    options.addOption({QStringLiteral("where"), QStringLiteral("Показать, где программа ищет файл подключения, настройки и "
                                                                "шаблоны, что выбрано и что пропущено, и выйти.")});
}

}  // namespace

int main(int argc, char** argv) {
    // --version, --where and --help print and end: they need no display, so they are answered
    // before any QApplication exists, on a QCoreApplication of their own.
    for (int i = 1; i < argc; ++i) {
        const QByteArray word(argv[i]);
        if (word != "--version" && word != "--where" && word != "--help" && word != "-h" && word != "--help-all")
            continue;
        QCoreApplication core(argc, argv);
        tt::nameEditorApplication();
        QCommandLineParser options;
        describeOptions(options);
        QTextStream out(stdout);
        if (!options.parse(QCoreApplication::arguments())) {
            QTextStream(stderr) << options.errorText() << Qt::endl;
            return 2;
        }
        if (options.isSet(QStringLiteral("help")) || options.isSet(QStringLiteral("help-all"))) {
            out << options.helpText();
            return 0;
        }
        out << QCoreApplication::applicationName() << QLatin1Char(' ')
            << tt::TformLogin::versionLine(tt::TformLogin::GetBuildDateTime(QCoreApplication::applicationFilePath()))
            << Qt::endl;
        if (options.isSet(QStringLiteral("where")))
            for (const QString& line : tt::places::report(QCoreApplication::applicationDirPath()))
                out << line << Qt::endl;
        return 0;
    }

    QApplication app(argc, argv);
    tt::nameEditorApplication();
    tt::dressEditorApplication();

    // Any other option of ours is refused here, after Qt has taken its own (-platform, -style).
    QCommandLineParser options;
    describeOptions(options);
    options.process(app);

    // Qt's own texts (context menus of edits, file and print dialogs) in Russian where the
    // translations are installed; without them they stay English.
    tt::installQtTranslations();

    tt::TDM dm;
    tt::QtUserInteraction ui;
    tt::AppContext ctx(dm, ui, QCoreApplication::applicationFilePath());
    tt::registerEditorWindows(ctx);

    tt::MainWindow window(ctx);
    ui.setParentWidget(&window);
    // A failed or cancelled login (and the update notice) ends the program before any window
    // is shown and before the settings are written.
    if (!window.formCreate())
        return 0;
    window.showMaximized();
    return app.exec();
}
