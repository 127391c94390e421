// The login window and the main window over their logic, on the demo database: typing, the
// buttons and keys reaching the logic, the password-change panel, the main window after the
// login, and menu merging. Screenshots of the windows go to <build>/screenshots for a person
// to look at.

#include "server/AdminCommand.h"
#include "server/Provisioning.h"
#include "server/Sql.h"
#include "shell/DataMod.h"
#include "shell/frmLogin.h"
#include "support/ScriptedInteraction.h"
#include "ui/LoginDialog.h"
#include "ui/MainWindow.h"
#include "ui/MergeableWindow.h"
#include "ui/QtUserInteraction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QStyle>
#include <QTimer>
#include <gtest/gtest.h>

#include "DemoProgram.h"

namespace tt::test {
namespace {


// Sends one press of the key with no modifier; text is the character carried by the event, so a
// box that takes typed text receives this text, whatever the key code.
void key(QWidget* target, int code, const QString& text = {}) { pressKey(target, code, Qt::NoModifier, text); }

// Each ASCII letter or digit goes as its uppercase key code with the character as text (for
// example 'c' becomes Qt::Key_C with text "c"). Anything else, such as Cyrillic, a space, '-', '.'
// or '!', goes as Qt::Key_unknown, so what reaches the box comes from the event text alone. Typing
// this way drives the same key handling a clerk's keyboard does, where setText would skip it.
void type(QWidget* target, const QString& text) {
    for (const QChar ch : text)
        key(target, ch.isLetterOrNumber() && ch.unicode() < 128 ? ch.toUpper().unicode() : int(Qt::Key_unknown), ch);
}

// Members are destroyed in reverse order, so ctx_ goes first, before folder_, ui_ and dm_, which
// it was built from.
class UiSmoke : public ::testing::Test {
protected:
    // Must run before a test touches ctx_. mustChange is passed to DemoProgram; the
    // one-time-password test passes true and expects the login to demand a new password.
    void open(bool mustChange) {
        folder_ = std::make_unique<DemoProgram>(mustChange);
        ASSERT_TRUE(folder_->ok());
        ctx_ = std::make_unique<AppContext>(dm_, ui_, folder_->programPath());
    }

    TDM dm_;
    ScriptedInteraction ui_;
    std::unique_ptr<DemoProgram> folder_;
    std::unique_ptr<AppContext> ctx_;
};

TEST_F(UiSmoke, LoginThroughTheWindowThenTheMainWindowShowsTheUser) {
    open(false);
    TformLogin login(*ctx_);
    LoginDialog dialog(login, *ctx_);
    dialog.show();
    // 275 is the collapsed height; the same dialog grows to 416 once the password-change panel
    // opens, and returns to 275 when it closes.
    EXPECT_EQ(dialog.size(), QSize(490, 275));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Аутентификация"));
    EXPECT_TRUE(part<QLabel>(dialog, QStringLiteral("Label1"))->text().startsWith(QStringLiteral("V.")));
    // The database it is about to open, and in the tooltip the connection file that names it.
    auto* database = part<QLabel>(dialog, QStringLiteral("DatabaseLabel"));
    EXPECT_TRUE(database->text().startsWith(QStringLiteral("База данных: файл "))) << database->text().toStdString();
    EXPECT_TRUE(database->toolTip().contains(QStringLiteral("/Data/ZUR"))) << database->toolTip().toStdString();

    type(part<QLineEdit>(dialog, QStringLiteral("Login_Edit")), QStringLiteral("clerk"));
    auto* password = part<QLineEdit>(dialog, QStringLiteral("Password_Edit"));
    type(password, kDemoPassword);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, password), int('*'));
    saveScreenshot(dialog, QStringLiteral("login.png"));

    // Return in the password box submits the login. If it fails, RzLabel1 holds the logic's
    // message and is printed.
    key(password, Qt::Key_Return);
    EXPECT_EQ(login.ModalResult, mrOk) << login.RzLabel1.toStdString();
    EXPECT_FALSE(ctx_->LoginFailed);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());

    MainWindow window(*ctx_);
    window.resize(1100, 720);
    window.show();
    EXPECT_FALSE(window.logic().terminateRequested());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Расписание LITE-ZUR"));
    EXPECT_EQ(window.statusPanelText(0), QStringLiteral("Логин: clerk"));
    EXPECT_EQ(window.mdiArea()->background().color(), QColor(239, 239, 239));
    EXPECT_EQ(menuTitles(window.menuBar()),
              QStringList({QStringLiteral("Действия"), QStringLiteral("Правка"), QStringLiteral("Документы"),
                           QStringLiteral("Окна")}));
    // The scripted interaction recorded no message box through the login and the main window's
    // start; otherwise its last text is printed.
    EXPECT_TRUE(ui_.shown.isEmpty()) << ui_.lastText().toStdString();
    saveScreenshot(window, QStringLiteral("main-window.png"));

    // The "Окна" menu is the last action of the menu bar. It is popped up only long enough for the
    // screenshot, then hidden.
    QMenu* windows = window.menuBar()->actions().last()->menu();
    windows->popup(window.mapToGlobal(QPoint(40, 40)));
    saveScreenshot(*windows, QStringLiteral("menu-windows.png"));
    windows->hide();
}

TEST_F(UiSmoke, OneTimePasswordOpensThePanelAndTheNewPasswordLogsIn) {
    open(true);
    TformLogin login(*ctx_);
    LoginDialog dialog(login, *ctx_);
    dialog.show();
    type(part<QLineEdit>(dialog, QStringLiteral("Login_Edit")), QStringLiteral("clerk"));
    type(part<QLineEdit>(dialog, QStringLiteral("Password_Edit")), kDemoPassword);
    // With the one-time password, the login button does not close the dialog: ModalResult stays
    // mrNone, the dialog opens to 416 and SpeedButton3, which otherwise toggles the panel, is
    // disabled.
    part<QPushButton>(dialog, QStringLiteral("SpeedButton2"))->click();

    EXPECT_EQ(login.ModalResult, mrNone);
    EXPECT_EQ(dialog.height(), 416);
    EXPECT_FALSE(part<QPushButton>(dialog, QStringLiteral("SpeedButton3"))->isEnabled());
    const QString message = part<QLabel>(dialog, QStringLiteral("RzLabel1"))->text();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Вы должны поменять пароль\n"))) << message.toStdString();

    auto* newPassword = part<QLineEdit>(dialog, QStringLiteral("Edit1"));
    auto* confirm = part<QLineEdit>(dialog, QStringLiteral("Edit2"));
    EXPECT_TRUE(newPassword->isVisible());
    EXPECT_TRUE(part<QLabel>(dialog, QStringLiteral("PasswordRules"))->isVisible());
    // The new password mixes capitals, punctuation and spaces, so most of it travels as
    // Key_unknown with text. Comparing the box with the whole string shows that no character was
    // dropped on the way.
    const QString fresh = QStringLiteral("New-pass.1, ok!");
    type(newPassword, fresh);
    type(confirm, fresh);
    EXPECT_EQ(newPassword->text(), fresh);
    saveScreenshot(dialog, QStringLiteral("login-password-change.png"));

    // The keypad Enter, not Return, also submits the change, so both keys reach the logic.
    key(confirm, Qt::Key_Enter);
    EXPECT_EQ(login.ModalResult, mrOk) << login.RzLabel1.toStdString();
    EXPECT_FALSE(dialog.isVisible());
    // Closing the data module makes the next login open the database again and check the changed
    // password there.
    dm_.close();

    // The next start offers the login and takes the password exactly as it was typed.
    TformLogin next(*ctx_);
    LoginDialog again(next, *ctx_);
    again.show();
    EXPECT_EQ(part<QLineEdit>(again, QStringLiteral("Login_Edit"))->text(), QStringLiteral("clerk"));
    auto* password = part<QLineEdit>(again, QStringLiteral("Password_Edit"));
    type(password, fresh);
    key(password, Qt::Key_Return);
    EXPECT_EQ(next.ModalResult, mrOk) << next.RzLabel1.toStdString();
}

// Needs no demo database: the context points at a path inside an empty temporary folder, and only
// the dialog's panel is exercised.
TEST(LoginWindow, MoreShowsThePanelWhoseBoxesTakePunctuationAndRefuseWhatTheCodePageLacks) {
    QTemporaryDir dir;
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, dir.filePath(QStringLiteral("timetable")));
    TformLogin login(ctx);
    LoginDialog dialog(login, ctx);
    dialog.show();
    auto* more = part<QPushButton>(dialog, QStringLiteral("SpeedButton3"));
    more->click();
    EXPECT_EQ(dialog.height(), 416);

    auto* newPassword = part<QLineEdit>(dialog, QStringLiteral("Edit1"));
    auto* message = part<QLabel>(dialog, QStringLiteral("RzLabel1"));
    EXPECT_TRUE(newPassword->isVisible());
    // A Cyrillic letter, a hyphen and a space are taken, and the message names no refused sign
    // ("Знак").
    type(newPassword, QStringLiteral("a-1 Я"));
    EXPECT_EQ(newPassword->text(), QStringLiteral("a-1 Я"));
    EXPECT_FALSE(message->text().contains(QStringLiteral("Знак"))) << message->text().toStdString();
    // Each refused character leaves the box unchanged, and the message shows that character.
    for (const QString& refused : {QStringLiteral("ä"), QStringLiteral("😀")}) {
        key(newPassword, Qt::Key_unknown, refused);
        EXPECT_EQ(newPassword->text(), QStringLiteral("a-1 Я"));
        EXPECT_TRUE(message->text().contains(refused)) << message->text().toStdString();
    }
    // Inserted text is taken whole or not at all: one refused character ("ä") drops the whole
    // insert, and the next insert is appended with the cursor at the end.
    newPassword->insert(QStringLiteral("-b ä2"));  // as a paste does: refused whole
    EXPECT_EQ(newPassword->text(), QStringLiteral("a-1 Я"));
    newPassword->insert(QStringLiteral("-b.2"));
    EXPECT_EQ(newPassword->text(), QStringLiteral("a-1 Я-b.2"));
    EXPECT_EQ(newPassword->cursorPosition(), newPassword->text().size());

    // A second click on SpeedButton3 collapses the panel back to 275.
    more->click();
    EXPECT_EQ(dialog.height(), 275);
    EXPECT_FALSE(newPassword->isVisible());
}

// A child window with menus of its own.
class MenuChild : public QWidget, public MergeableWindow {
public:
    MenuChild() : actions_(QStringLiteral("Занятие"), this), view_(QStringLiteral("Вид"), this) {}
    // Group 10 holds "Занятие" and group 50 holds "Вид". The const_cast is needed because the
    // menus are members and the method is const.
    QList<QPair<int, QMenu*>> mergedMenus() const override {
        return {{10, const_cast<QMenu*>(&actions_)}, {50, const_cast<QMenu*>(&view_)}};
    }

private:
    QMenu actions_;
    QMenu view_;
};

TEST_F(UiSmoke, ActiveChildMenusTakeThePlaceOfTheFramesMenusOfTheirGroup) {
    open(false);
    TformLogin login(*ctx_);
    // Logs in through the logic's fields and handler directly, with no dialog.
    login.Login_Edit = QStringLiteral("clerk");
    login.Password_Edit = kDemoPassword;
    login.SpeedButton2Click();
    ASSERT_FALSE(ctx_->LoginFailed);

    MainWindow window(*ctx_);
    window.show();
    QMdiSubWindow* child = window.mdiArea()->addSubWindow(new MenuChild);
    child->show();
    window.mdiArea()->setActiveSubWindow(child);
    // The child's group-10 menu takes the place of "Действия", and its group-50 "Вид" goes in
    // after "Правка". Closing and deleting the child brings back the frame's own four menus.
    EXPECT_EQ(menuTitles(window.menuBar()),
              QStringList({QStringLiteral("Занятие"), QStringLiteral("Правка"), QStringLiteral("Вид"),
                           QStringLiteral("Документы"), QStringLiteral("Окна")}));
    child->close();
    delete child;
    EXPECT_EQ(menuTitles(window.menuBar()),
              QStringList({QStringLiteral("Действия"), QStringLiteral("Правка"), QStringLiteral("Документы"),
                           QStringLiteral("Окна")}));
}

// The editor's own path: the main window's FormCreate shows the registered login window through
// the real user interaction.
TEST(EditorStart, TheLoginWindowComesFromTheRegistryAndLetsTheClerkIn) {
    DemoProgram folder(false);
    ASSERT_TRUE(folder.ok());
    TDM dm;
    QtUserInteraction ui;
    AppContext ctx(dm, ui, folder.programPath());
    registerShellDialogs(ctx);
    MainWindow window(ctx);
    ui.setParentWidget(&window);

    QString seen;
    // Runs once the modal login's event loop starts, finds the dialog as the active modal widget
    // and types into it as a clerk. If something other than a LoginDialog is up, seen stays empty
    // and the check on the title fails.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<LoginDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->windowTitle();
        type(part<QLineEdit>(*dialog, QStringLiteral("Login_Edit")), QStringLiteral("clerk"));
        type(part<QLineEdit>(*dialog, QStringLiteral("Password_Edit")), kDemoPassword);
        part<QPushButton>(*dialog, QStringLiteral("SpeedButton2"))->click();
    });
    // Should anything else come up modally, close it so that the test ends.
    QTimer guard;
    // Every ten seconds, whatever is modal gets closed, so a dialog the timer above did not handle
    // cannot hold formCreate open forever.
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    guard.start(10000);

    // formCreate returns only after the modal login is closed. The context then carries the login
    // typed into the dialog.
    EXPECT_TRUE(window.formCreate());
    EXPECT_EQ(seen, QStringLiteral("Аутентификация"));
    EXPECT_EQ(ctx.CurrentLogin, QStringLiteral("clerk"));
}

}  // namespace
}  // namespace tt::test
