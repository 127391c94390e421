// The real-display tests: the program's windows on the X display that tests/display/run.sh
// starts with a window manager. They refuse to run off screen, where no window is ever active.

#include "DisplayProgram.h"

#include "support/TestDatabase.h"
#include "ui/EditorProgram.h"
#include "ui/MainWindow.h"
#include "ui/ProgramIcon.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The clerk's own folders (documents, configuration) are made for the run.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) {
        std::fprintf(stderr, "display tests: they need an X display (tests/display/run.sh starts one)\n");
        return 1;
    }
    tt::nameEditorApplication();
    tt::dressEditorApplication();
    if (!tt::installQtTranslations()) {
        std::fprintf(stderr, "display tests: Qt's Russian translations are not installed (qt6-translations-l10n)\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    tt::test::dropPostgresTemplate();
    return result;
}
