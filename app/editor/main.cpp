// The timetable editor: the login first, then the main window.

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "ui/EditorProgram.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"
#include "shell/ProgramPlaces.h"
#include "shell/frmLogin.h"
#include "ui/QtUserInteraction.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tt::nameEditorApplication();
    tt::dressEditorApplication();

    QCommandLineParser options;
    options.setApplicationDescription(QStringLiteral("Редактор расписания занятий."));
    options.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Показать версию программы и выйти."));
    const QCommandLineOption where(QStringLiteral("where"),
                                   QStringLiteral("Показать, где программа ищет файл подключения и шаблоны, и выйти."));
    options.addOption(version);
    options.addOption(where);
    options.process(app);
    if (options.isSet(version) || options.isSet(where)) {
        QTextStream out(stdout);
        out << QCoreApplication::applicationName() << QLatin1Char(' ')
            << tt::TformLogin::versionLine(tt::TformLogin::GetBuildDateTime(QCoreApplication::applicationFilePath()))
            << Qt::endl;
        if (options.isSet(where))
            for (const QString& line : tt::places::report(QCoreApplication::applicationDirPath()))
                out << line << Qt::endl;
        return 0;
    }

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
