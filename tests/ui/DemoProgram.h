#pragma once
// What the widget tests share: a program folder made by `timetable-admin setup-demo` with a
// known password for the demo clerk, finding a window's parts by name, the menu bar's titles, key
// presses and screenshots for a person to look at.

#include "server/AdminCommand.h"
#include "server/Provisioning.h"
#include "server/Sql.h"
#include "ui/AccessKeys.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenuBar>
#include <QObject>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace tt::test {

inline const QString kDemoPassword = QStringLiteral("Secret1");

class DemoProgram {
public:
    explicit DemoProgram(bool mustChange = false) {
        const QString data = dir_.filePath(QStringLiteral("Data"));
        // The version line shows the executable's date, so there must be a file.
        QFile executable(programPath());
        EXPECT_TRUE(executable.open(QIODevice::WriteOnly));
        ok_ = admin::run({QStringLiteral("setup-demo"), QStringLiteral("--data-dir"), data}) == 0;
        if (!ok_)
            return;
        const QString name = QStringLiteral("ui-demo-setup");
        {
            const QSqlDatabase db = openDatabase(DbTarget::sqlite(data + QStringLiteral("/timetable.db")), name);
            provision::setPassword(db, QStringLiteral("clerk"), kDemoPassword, mustChange);
        }
        closeDatabase(name);
    }
    bool ok() const { return ok_; }
    // A pretended executable: Data/ and settings.ini are next to it.
    QString programPath() const { return dir_.filePath(QStringLiteral("timetable")); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

// As the user picks an entry of a drop-down (programmatic changes do not count as picks).
inline bool pick(QComboBox* combo, const QString& text) {
    const int at = combo ? combo->findText(text) : -1;
    if (at < 0)
        return false;
    combo->setCurrentIndex(at);
    emit combo->activated(at);
    return true;
}

template <typename T>
T* part(const QObject& window, const QString& name) {
    T* found = window.findChild<T*>(name);
    if (!found)
        ADD_FAILURE() << "no " << name.toStdString();
    return found;
}

// As the clerk presses and releases a key; the press passes the application's shortcuts first.
inline void pressKey(QWidget* target, int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
    QApplication::sendEvent(target, &release);
}

inline void saveScreenshot(QWidget& widget, const QString& fileName) {
    QCoreApplication::processEvents();
    QDir().mkpath(QStringLiteral(TT_SCREENSHOT_DIR));
    EXPECT_TRUE(widget.grab().save(QStringLiteral(TT_SCREENSHOT_DIR "/") + fileName)) << fileName.toStdString();
}

// The titles as the clerk reads them, without the access letters' marks.
inline QStringList menuTitles(QMenuBar* bar) {
    QStringList titles;
    for (const QAction* action : bar->actions())
        titles << withoutAccessKey(action->text());
    return titles;
}

}  // namespace tt::test
