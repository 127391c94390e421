/*
 * Prepares the program before its first window: it installs Qt's own Russian texts when they can
 * be found, and registers each group of windows and dialogs through the registration function of
 * its file.
 */
#include "EditorProgram.h"

#include "DayOffWindows.h"
#include "LessonDialogs.h"
#include "LoginDialog.h"
#include "OccupancyViewWindow.h"
#include "OlderEditorDialogs.h"
#include "ReferenceWindows.h"
#include "PublishWindows.h"
#include "RolloverDialog.h"
#include "ScheduleBoardWindow.h"
#include "StudyPlanWindows.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tt {

bool installQtTranslations() {
    // Owned by the application: it must live as long as any window shows a text.
    auto* translations = new QTranslator(qApp);
    // For the Russian locale this looks for files such as qtbase_ru_RU and then qtbase_ru in Qt's
    // translations directory.
    const bool loaded = translations->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    // A translator that loaded nothing is deleted rather than left installed.
    if (loaded)
        QApplication::installTranslator(translations);
    else
        delete translations;
    return loaded;
}

void registerEditorWindows(AppContext& ctx) {
    registerShellDialogs(ctx);
    registerLessonDialogs(ctx);
    registerScheduleBoardWindow();
    registerDayOffWindows(ctx);
    registerReferenceWindows(ctx);
    registerOlderEditors(ctx);
    registerStudyPlanWindows(ctx);
    registerOccupancyViewWindow();
    registerRolloverDialog(ctx);
    registerPublishWindows(ctx);
}

}  // namespace tt
