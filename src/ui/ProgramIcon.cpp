/*
 * Builds the window icon from per-size resources and gives the application that icon, the desktop
 * file name and a Russian default locale.
 */
#include "ProgramIcon.h"

#include <QApplication>
#include <QLocale>

namespace tt {

QIcon programIcon() {
    QIcon icon;
    // For size 32 the file is ":/icons/32/<desktopId>.png", and the QSize lets QIcon pick the
    // nearest size.
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1/%2.png").arg(size).arg(desktopId()), QSize(size, size));
    return icon;
}

QString desktopId() { return QStringLiteral(TT_APP_ID); }

void dressEditorApplication() {
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QApplication::setWindowIcon(programIcon());
    QGuiApplication::setDesktopFileName(desktopId());
}

}  // namespace tt
