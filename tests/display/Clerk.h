#pragma once
// Drives the program's real windows on a real X display as a clerk does: windows are found by
// their captions, menu entries and buttons by their texts, keys go to the widget that has the
// focus. A window that comes up modally blocks the code that opened it, so what to do in it is
// said beforehand (expect) and done when the window is up and active.

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

namespace tt::test {

// Keeps the program running until done() holds or the time is up; gives done().
bool waitUntil(const std::function<bool()>& done, int milliseconds = 10000);

// The entry of a menu of the window's menu bar, by the texts the clerk reads (no access-letter marks).
QAction* menuEntry(QMainWindow& window, const QString& menuTitle, const QString& entryText);
// Every entry of the menu bar's menus, submenus included, with its path ("Окна / Корпусы").
QList<QPair<QString, QAction*>> allMenuEntries(QMainWindow& window);

QAbstractButton* buttonWithText(QWidget& window, const QString& text);
// Clicks the visible button of the window whose text is this (without its access-letter mark).
bool clickButton(QWidget& window, const QString& text);

// Keys to the widget that has the keyboard focus now, as typing does.
void typeText(const QString& text);
void pressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The text of a message box, or the caption of any other window.
QString windowDescription(const QWidget& window);

// A picture of the whole screen, window manager's frames included, for a person to look at.
void screenshot(const QString& name);

class Clerk : public QObject {
public:
    Clerk();
    ~Clerk() override;

    // When a window titled `title` (or starting with it, when it ends in "*") comes up modally and
    // is active, `step` is done in it. Steps are met in the order they were said.
    void expect(const QString& title, std::function<void(QWidget&)> step);

    // Does what opens the windows (it returns when their work is over) and then waits until every
    // expected window has come; a window that was not expected, or one that stays up when its step
    // is done, is a failure of the test and is closed so that the run goes on.
    void act(const std::function<void()>& action, int milliseconds = 30000);

    // The captions of the modal windows that came up while acting, in order.
    QStringList seen;

private:
    struct Expected {
        QString title;
        std::function<void(QWidget&)> step;
    };
    void poll();
    bool matches(const QString& pattern, const QString& title) const;

    QTimer timer_;
    std::deque<Expected> expected_;
    QWidget* lastModal_ = nullptr;
    int sameModalTicks_ = 0;
};

}  // namespace tt::test
