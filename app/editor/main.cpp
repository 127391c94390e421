// The timetable editor: the login first, then the main window.

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "ui/DayOffWindows.h"
#include "ui/OccupancyViewWindow.h"
#include "ui/StudyPlanWindows.h"
#include "ui/LessonDialogs.h"
#include "ui/OlderEditorDialogs.h"
#include "ui/ReferenceWindows.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"
#include "ui/QtUserInteraction.h"
#include "ui/ScheduleBoardWindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tt::nameEditorApplication();

    // Qt's own texts (context menus of edits, file dialogs) in Russian where the translations
    // are installed; without them they stay English.
    QTranslator qtTranslations;
    if (qtTranslations.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    tt::TDM dm;
    tt::QtUserInteraction ui;
    tt::AppContext ctx(dm, ui, QCoreApplication::applicationFilePath());
    tt::registerShellDialogs(ctx);
    tt::registerLessonDialogs(ctx);
    tt::registerScheduleBoardWindow();
    tt::registerDayOffWindows(ctx);
    tt::registerReferenceWindows(ctx);
    tt::registerOlderEditors(ctx);
    tt::registerStudyPlanWindows(ctx);
    tt::registerOccupancyViewWindow();

    tt::MainWindow window(ctx);
    ui.setParentWidget(&window);
    // A failed or cancelled login (and the update notice) ends the program before any window
    // is shown and before the settings are written.
    if (!window.formCreate())
        return 0;
    window.showMaximized();
    return app.exec();
}
