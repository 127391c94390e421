/*
 * Drives real Qt widgets for the display tests: event-pumping waits, menu entries and buttons
 * found by their visible text without access-key marks, keys sent to the focused widget, and
 * whole-screen pictures. A Clerk polls the active modal widget every 50 ms from a timer started at
 * construction. The action passed to act blocks inside the modal loops it opens, and the timer
 * keeps firing in them. Queued expectations are taken front-first when a matching window is up and
 * active. A window that is unexpected, or that stays up after its step, is reported and closed.
 */
#include "Clerk.h"

#include "ui/AccessKeys.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace tt::test {

namespace {

// The limits below count ticks: 3000/50 gives 60 ticks, and 5000/50 gives 100 ticks.
constexpr int kTickMs = 50;
// A window that is up must be active within this (the window manager gives it the focus).
constexpr int kActivationTicks = 3000 / kTickMs;
// A window nobody expected is closed after this, and so is one that stays up after its step.
constexpr int kStrayTicks = 5000 / kTickMs;
// A dynamic property set on a modal window once its step is scheduled, or once it has been closed
// as a stray. Later polls therefore never run a step on it twice.
const char* const kHandled = "clerkHandled";

// Closes the window the way Escape would: through the message box's escape button when it has one,
// otherwise by rejecting the dialog, which ends its exec, otherwise by a plain close.
void closeWindow(QWidget& window) {
    if (auto* box = qobject_cast<QMessageBox*>(&window); box && box->escapeButton())
        box->escapeButton()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(&window))
        dialog->reject();
    else
        window.close();
}

}  // namespace

// The condition is checked before any events are processed, so one that already holds returns true
// at once. Each round processes events for up to 20 ms, then sleeps 5 ms.
bool waitUntil(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qSleep(5);
    }
    return true;
}

// When no entry matches under one title, the search goes on to later titles with the same text. If
// nothing matches, a non-fatal failure is recorded and null is returned.
QAction* menuEntry(QMainWindow& window, const QString& menuTitle, const QString& entryText) {
    for (QAction* title : window.menuBar()->actions()) {
        if (!title->isVisible() || !title->menu() || withoutAccessKey(title->text()) != menuTitle)
            continue;
        // The menu fills its entries as it opens.
        emit title->menu()->aboutToShow();
        for (QAction* entry : title->menu()->actions())
            if (entry->isVisible() && withoutAccessKey(entry->text()) == entryText)
                return entry;
    }
    ADD_FAILURE() << "no entry \"" << entryText.toStdString() << "\" in the menu \"" << menuTitle.toStdString() << "\"";
    return nullptr;
}

namespace {
// Walks the menu depth-first, joining texts with " / ". Only leaf entries are collected; submenu
// headers, separators and hidden entries are skipped.
void collectEntries(QMenu& menu, const QString& path, QList<QPair<QString, QAction*>>& entries) {
    emit menu.aboutToShow();
    for (QAction* entry : menu.actions()) {
        if (entry->isSeparator() || !entry->isVisible())
            continue;
        const QString entryPath = path + QStringLiteral(" / ") + withoutAccessKey(entry->text());
        if (entry->menu())
            collectEntries(*entry->menu(), entryPath, entries);
        else
            entries.append({entryPath, entry});
    }
}
}  // namespace

QList<QPair<QString, QAction*>> allMenuEntries(QMainWindow& window) {
    QList<QPair<QString, QAction*>> entries;
    for (QAction* title : window.menuBar()->actions())
        if (title->isVisible() && title->menu())
            collectEntries(*title->menu(), withoutAccessKey(title->text()), entries);
    return entries;
}

// Returns the first match in findChildren order, or null without recording a failure, unlike
// clickButton.
QAbstractButton* buttonWithText(QWidget& window, const QString& text) {
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>())
        if (button->isVisible() && withoutAccessKey(button->text()) == text)
            return button;
    return nullptr;
}

bool clickButton(QWidget& window, const QString& text) {
    QAbstractButton* button = buttonWithText(window, text);
    if (!button) {
        ADD_FAILURE() << "no button \"" << text.toStdString() << "\" in \"" << window.windowTitle().toStdString() << "\"";
        return false;
    }
    // A disabled button is still clicked and true is still returned; only the expectation fails.
    EXPECT_TRUE(button->isEnabled()) << text.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

void typeText(const QString& text) {
    // After a window closes, the window manager gives the one below it the focus a moment later.
    waitUntil([] { return QApplication::focusWidget() != nullptr; }, 3000);
    QWidget* focused = QApplication::focusWidget();
    if (!focused) {
        ADD_FAILURE() << "no widget has the keyboard focus to type \"" << text.toStdString() << "\" into";
        return;
    }
    for (const QChar ch : text) {
        // Qt Test knows the keys of ASCII characters only; others arrive as their text, as from
        // a keyboard layout that has them.
        if (ch.unicode() < 128)
            QTest::keyClick(focused, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, focused, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void pressKey(int key, Qt::KeyboardModifiers modifiers) {
    // The wait allows for the focus moving back to a window a moment after another closes. With no
    // focus widget, the key goes to the active window.
    waitUntil([] { return QApplication::focusWidget() != nullptr; }, 3000);
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        focused = QApplication::activeWindow();
    if (!focused) {
        ADD_FAILURE() << "no active window for the key " << key;
        return;
    }
    QTest::keyClick(focused, Qt::Key(key), modifiers);
}

QString windowDescription(const QWidget& window) {
    if (const auto* box = qobject_cast<const QMessageBox*>(&window))
        return window.windowTitle() + QStringLiteral(": ") + box->text();
    return window.windowTitle();
}

void screenshot(const QString& name) {
    QCoreApplication::processEvents();
    // TT_SCREENSHOT_DIR is a compile-time string literal joined to the folder name. grabWindow(0)
    // captures the whole screen.
    const QString folder = QStringLiteral(TT_SCREENSHOT_DIR "/display");
    QDir().mkpath(folder);
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->grabWindow(0).save(folder + QLatin1Char('/') + name)) << name.toStdString();
}

Clerk::Clerk() {
    // The timer also fires inside the nested modal loops that the action opens, which is how poll
    // sees their windows.
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
    timer_.start(kTickMs);
}

Clerk::~Clerk() { timer_.stop(); }

void Clerk::expect(const QString& title, std::function<void(QWidget&)> step) {
    expected_.push_back({title, std::move(step)});
}

// "Печать: *" matches any title starting with "Печать: "; any other pattern must equal the title.
bool Clerk::matches(const QString& pattern, const QString& title) const {
    if (pattern.endsWith(QLatin1Char('*')))
        return title.startsWith(pattern.chopped(1));
    return title == pattern;
}

void Clerk::act(const std::function<void()>& action, int milliseconds) {
    action();
    // Waiting also for no active modal widget makes a window still open after the last step count
    // as unfinished.
    const bool done = waitUntil([this] { return expected_.empty() && !QApplication::activeModalWidget(); }, milliseconds);
    if (!done) {
        QStringList missing;
        for (const Expected& e : expected_)
            missing << e.title;
        ADD_FAILURE() << "these windows did not come up: " << missing.join(QStringLiteral(", ")).toStdString();
        // Cleared so that the next act does not begin with stale expectations.
        expected_.clear();
    }
}

void Clerk::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // The counter restarts whenever another modal widget, or none, becomes active, so the tick
    // limits apply to each window separately.
    if (modal != lastModal_) {
        lastModal_ = modal;
        sameModalTicks_ = 0;
    }
    if (!modal || !modal->isVisible())
        return;
    ++sameModalTicks_;
    if (modal->property(kHandled).toBool()) {
        if (sameModalTicks_ > kStrayTicks) {
            ADD_FAILURE() << "the window stays up after its step: " << windowDescription(*modal).toStdString();
            modal->setProperty(kHandled, false);
            closeWindow(*modal);
            sameModalTicks_ = 0;
        }
        return;
    }
    // Only the front expectation is compared, which keeps steps in the order they were declared.
    if (!expected_.empty() && matches(expected_.front().title, modal->windowTitle())) {
        // Waits up to 60 ticks for activation. After that the step runs anyway, with a failure
        // recorded.
        if (!modal->isActiveWindow() && sameModalTicks_ < kActivationTicks)
            return;
        EXPECT_TRUE(modal->isActiveWindow()) << "the window is up but not active: " << modal->windowTitle().toStdString();
        Expected next = std::move(expected_.front());
        expected_.pop_front();
        seen << modal->windowTitle();
        modal->setProperty(kHandled, true);
        sameModalTicks_ = 0;
        // The step may open further windows, whose own loops must still see this poll.
        QPointer<QWidget> window(modal);
        // Passing the modal as context drops the call if the window is destroyed first; the
        // QPointer check also covers a window gone by the time it runs.
        QTimer::singleShot(0, modal, [window, step = std::move(next.step)] {
            if (window)
                step(*window);
        });
        return;
    }
    // After 100 ticks an unmatched window is marked handled before it is closed. If it stays up,
    // the handled branch reports it again 100 ticks later.
    if (sameModalTicks_ > kStrayTicks) {
        ADD_FAILURE() << "a window nobody expected: " << windowDescription(*modal).toStdString()
                      << (expected_.empty() ? std::string() : " (expected \"" + expected_.front().title.toStdString() + "\")");
        seen << modal->windowTitle();
        modal->setProperty(kHandled, true);
        sameModalTicks_ = 0;
        closeWindow(*modal);
    }
}

}  // namespace tt::test
