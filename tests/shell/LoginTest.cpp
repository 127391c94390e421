// The login through its logic and a scripted user, on both engines: success, refusals, the
// forced and the offered password change, the update notice, the local checks of a new password.

#include "server/PasswordStore.h"
#include "server/Sql.h"
#include "shell/DataMod.h"
#include "shell/frmLogin.h"
#include "support/LoginSetup.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QFile>
#include <memory>

namespace tt::test {
namespace {

// Each test runs once per engine given as the parameter. SetUp gives every test its own
// LoginSetup, database module, scripted interaction and context, so users and settings made in one
// test are not seen by the next.
class Login : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        // A PostgreSQL run without a server to administer is skipped rather than failed, so the
        // suite still passes where only the other engine is available.
        if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
            GTEST_SKIP() << "needs TT_PG_HOST";
        // setup_ must exist before ctx_, because the context is built from setup_->programPath().
        setup_ = std::make_unique<LoginSetup>(GetParam());
        ctx_ = std::make_unique<AppContext>(dm_, ui_, setup_->programPath());
    }

    // A fresh dialog, as the main window makes one for each showing.
    std::unique_ptr<TformLogin> dialog(const QString& login, const QString& password) {
        // FormCreate runs before the boxes are filled. Anything it puts there itself, such as a
        // remembered login, is then overwritten by the test's own values.
        auto d = std::make_unique<TformLogin>(*ctx_);
        d->FormCreate();
        d->Login_Edit = login;
        d->Password_Edit = password;
        return d;
    }

    // A login that succeeds with the current password.
    void expectLoggedIn(TformLogin& d) {
        // On failure the dialog's message label is printed, so a refused login shows the reason
        // the dialog gave.
        EXPECT_EQ(d.ModalResult, mrOk) << d.RzLabel1.toStdString();
        EXPECT_FALSE(ctx_->LoginFailed);
        EXPECT_TRUE(dm_.connected());
    }

    // The members are declared in this order so that dm_ and ui_ are built before ctx_, which is
    // made from them, and are destroyed after it.
    TDM dm_;
    ScriptedInteraction ui_;
    std::unique_ptr<LoginSetup> setup_;
    std::unique_ptr<AppContext> ctx_;
};

TEST_P(Login, SucceedsAndWorksWithTheSecondStageAccount) {
    // The last argument is false, so this user is not made to change the password at the first
    // login.
    const int id = setup_->addUser(QStringLiteral("ivanova"), QStringLiteral("Secret1"), false);
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("Secret1"));
    d->SpeedButton2Click();
    expectLoggedIn(*d);
    EXPECT_EQ(ctx_->CurrentUserId, id);
    EXPECT_EQ(ctx_->CurrentLogin, QStringLiteral("ivanova"));
    // This shows that the connection left open after the login can run ordinary queries.
    EXPECT_NO_THROW(dm_.run(QStringLiteral("SELECT * FROM SCHScheduleList")));
    if (GetParam() == Engine::PostgreSQL) {
        QSqlQuery& q = dm_.run(QStringLiteral("SELECT current_user"));
        ASSERT_TRUE(q.next());
        // The clerk's own server account, a member of the clerks' group.
        EXPECT_EQ(q.value(0).toString(), setup_->firstStage().DB + QStringLiteral("_u") + QString::number(id));
    }
    // A successful login shows no message at all.
    EXPECT_TRUE(ui_.shown.isEmpty()) << ui_.lastText().toStdString();
}

TEST_P(Login, WrongPasswordStaysInTheDialogWithAMessage) {
    setup_->addUser(QStringLiteral("ivanova"), QStringLiteral("Secret1"), false);
    // Only the case of the first letter differs, so this shows that password comparison is
    // case-sensitive.
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("secret1"));
    d->SpeedButton2Click();
    EXPECT_EQ(d->ModalResult, mrNone);
    EXPECT_EQ(d->RzLabel1, QStringLiteral("Неверно ввели логин или пароль."));
    // LoginFailed is set while ModalResult stays mrNone, so the dialog remains open for another
    // try.
    EXPECT_TRUE(ctx_->LoginFailed);
}

TEST_P(Login, ForcedChangeOpensThePanelAndOnlyAChangeLogsIn) {
    setup_->addUser(QStringLiteral("clerk"), QStringLiteral("OneTime1"), true);
    auto d = dialog(QStringLiteral("clerk"), QStringLiteral("OneTime1"));
    d->SpeedButton2Click();
    EXPECT_EQ(d->ModalResult, mrNone);
    // The correct one-time password does not connect. Instead it opens the change panel, and
    // SpeedButton3 is disabled, so the panel cannot be hidden to skip the change.
    EXPECT_TRUE(d->ChangePassword);
    EXPECT_EQ(d->height(), TformLogin::kPanelShownHeight);
    EXPECT_FALSE(d->SpeedButton3Enabled);
    EXPECT_TRUE(d->RzLabel1.startsWith(QStringLiteral("Вы должны поменять пароль\r")));
    EXPECT_FALSE(dm_.connected());

    // On the second press, two matching new passwords carry out the change and the login in one
    // step.
    d->Edit1 = QStringLiteral("Fresh_2026");
    d->Edit2 = QStringLiteral("Fresh_2026");
    d->SpeedButton2Click();
    expectLoggedIn(*d);

    // The change persists: the old password no longer works, the new one does without a change.
    dm_.close();
    auto old = dialog(QStringLiteral("clerk"), QStringLiteral("OneTime1"));
    old->SpeedButton2Click();
    EXPECT_EQ(old->RzLabel1, QStringLiteral("Неверно ввели логин или пароль."));
    auto again = dialog(QStringLiteral("clerk"), QStringLiteral("Fresh_2026"));
    again->SpeedButton2Click();
    expectLoggedIn(*again);
}

TEST_P(Login, OfferedChangeOnTheFirstPressThenTheSecondPressLogsIn) {
    const int id = setup_->addUser(QStringLiteral("petrov"), QStringLiteral("Secret1"), false);
    // Moving pwd_changed 80 days back, written as yyyy-MM-dd HH:mm:ss text, makes the password old
    // enough for a change to be offered but not forced. SpeedButton3 therefore stays enabled.
    exec(setup_->adminDb(), QStringLiteral("UPDATE ZUR_User SET pwd_changed = ? WHERE id_ZUR_user = ?"),
         {QDateTime::currentDateTime().addDays(-80).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), id});
    auto d = dialog(QStringLiteral("petrov"), QStringLiteral("Secret1"));
    d->SpeedButton2Click();
    EXPECT_EQ(d->ModalResult, mrNone);
    EXPECT_TRUE(d->ChangePassword);
    EXPECT_TRUE(d->SpeedButton3Enabled);
    // With the panel hidden, the next press logs in with the current password and no change.
    d->SpeedButton3Click();  // hide the panel again
    EXPECT_EQ(d->height(), TformLogin::kPanelHiddenHeight);
    d->SpeedButton2Click();
    expectLoggedIn(*d);
}

TEST_P(Login, NewerRequiredVersionEndsTheProgramAfterTheNotice) {
    setup_->addUser(QStringLiteral("ivanova"), QStringLiteral("Secret1"), false);
    // The required version is set higher than the running program's, so the notice path is taken
    // after a correct password.
    setup_->setRequiredVersion(3);
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("Secret1"));
    d->SpeedButton2Click();
    EXPECT_EQ(d->RzLabel1, QStringLiteral("Пожалуйста, скачайте новую версию с портала ZUR !"));
    EXPECT_TRUE(d->RzLabel1IsNotice);
    // The scripted interaction records the pause instead of sleeping. The dialog then closes with
    // mrCancel and asks for the program to end.
    EXPECT_EQ(ui_.slept, 5000);
    EXPECT_TRUE(d->programMustEnd());
    EXPECT_EQ(d->ModalResult, mrCancel);
    EXPECT_TRUE(ctx_->LoginFailed);
}

TEST_P(Login, LockedUserSeesTheServerMessage) {
    setup_->addUser(QStringLiteral("ivanova"), QStringLiteral("Secret1"), false);
    // The lock is set directly in the admin database. The dialog shows the refusal text and stays
    // open.
    exec(setup_->adminDb(), QStringLiteral("UPDATE ZUR_User SET locked = 1 WHERE login = 'ivanova'"));
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("Secret1"));
    d->SpeedButton2Click();
    EXPECT_EQ(d->RzLabel1, QStringLiteral("Учетная запись заблокирована. Обратитесь к администратору."));
    EXPECT_EQ(d->ModalResult, mrNone);
}

TEST_P(Login, NewPasswordIsCheckedLocallyBeforeAnythingIsSent) {
    // No user is added, because the new password is checked before any database access.
    // SpeedButton3 opens the panel without a first login.
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("Secret1"));
    d->SpeedButton3Click();
    d->Edit1 = QStringLiteral("abcde");
    d->Edit2 = QStringLiteral("abcde");
    // "abcde" has five characters, one below the minimum of six, so the length check refuses it
    // first.
    d->SpeedButton2Click();
    EXPECT_EQ(d->RzLabel1,
              QStringLiteral("Пароль должен состоять не менее чем из 6 символов!!!\rВведите новый пароль заново."));
    // After a refusal both new-password boxes are emptied, so the user types the password again.
    EXPECT_TRUE(d->Edit1.isEmpty());
    EXPECT_TRUE(d->Edit2.isEmpty());
    // Six characters pass the length check, so the mismatch between the two boxes is what gets
    // reported.
    d->Edit1 = QStringLiteral("abcdef");
    d->Edit2 = QStringLiteral("abcdeg");
    d->SpeedButton2Click();
    EXPECT_EQ(d->RzLabel1, QStringLiteral("Новый пароль подтвержден не верно!!!\rПодтвердите пароль заново."));
    EXPECT_TRUE(d->Edit1.isEmpty() && d->Edit2.isEmpty());
    EXPECT_FALSE(dm_.connected());  // nothing was sent
    EXPECT_EQ(d->ModalResult, mrNone);
}

// The digest is taken over the password's Windows-1251 bytes, where a character the code page
// lacks becomes '?': such a password would be the same as others, so it is refused.
TEST_P(Login, NewPasswordOutsideWindows1251IsRefusedBeforeAnythingIsSent) {
    setup_->addUser(QStringLiteral("clerk"), QStringLiteral("OneTime1"), true);
    auto d = dialog(QStringLiteral("clerk"), QStringLiteral("OneTime1"));
    d->SpeedButton3Click();
    // Each password holds a character outside Windows-1251: an emoji, "ö", and Chinese characters.
    // One dialog is reused to show that every refusal leaves it ready for the next try.
    for (const QString& fresh : {QStringLiteral("Пароль😀1"), QStringLiteral("Passwört_1"), QStringLiteral("密码密码密码")}) {
        d->Edit1 = fresh;
        d->Edit2 = fresh;
        d->SpeedButton2Click();
        EXPECT_EQ(d->RzLabel1, password::codePageRefusal());
        EXPECT_TRUE(d->Edit1.isEmpty() && d->Edit2.isEmpty());
        EXPECT_FALSE(dm_.connected());  // nothing was sent
        EXPECT_EQ(d->ModalResult, mrNone);
    }
    // Russian letters are in the code page.
    d->Edit1 = QStringLiteral("Пароль_2026");
    d->Edit2 = QStringLiteral("Пароль_2026");
    d->SpeedButton2Click();
    expectLoggedIn(*d);
}

// A password is stored as it was typed, punctuation and blanks included: the next login with
// the same text succeeds, and the login name is offered again at the next start.
TEST_P(Login, ANewPasswordWithPunctuationLogsInAgainAndTheLoginIsRemembered) {
    setup_->addUser(QStringLiteral("clerk"), QStringLiteral("OneTime1"), true);
    // The password mixes a hyphen, dot, comma, blanks, guillemets, "ё", "#" and "!".
    const QString fresh = QStringLiteral("my-pass.word, «ёж» #1!");
    {
        auto d = dialog(QStringLiteral("clerk"), QStringLiteral("OneTime1"));
        d->SpeedButton2Click();
        ASSERT_TRUE(d->ChangePassword);
        d->Edit1 = fresh;
        d->Edit2 = fresh;
        d->SpeedButton2Click();
        expectLoggedIn(*d);
    }
    dm_.close();
    // A new dialog, not the dialog() helper, so the login that FormCreate remembered from the last
    // success can be checked.
    auto d = std::make_unique<TformLogin>(*ctx_);
    d->FormCreate();
    EXPECT_EQ(d->Login_Edit, QStringLiteral("clerk"));
    // This near miss must be refused, which proves the stored digest covers the full typed text.
    d->Password_Edit = QStringLiteral("mypassword, «ёж» #1!");  // the characters the old boxes kept
    d->SpeedButton2Click();
    EXPECT_EQ(d->ModalResult, mrNone);
    d->Password_Edit = fresh;
    d->SpeedButton2Click();
    expectLoggedIn(*d);
}

TEST_P(Login, ConnectionErrorsNeverShowTheFirstStageLogin) {
    setup_->addUser(QStringLiteral("ivanova"), QStringLiteral("Secret1"), false);
    TFirstConnectInfo broken = setup_->firstStage();
    // Only the connection file is broken: a wrong server password on PostgreSQL, or a missing
    // database file otherwise. The clerk's own password stays correct.
    if (GetParam() == Engine::PostgreSQL)
        broken.Password = QStringLiteral("wrong-password");
    else
        broken.DB = QStringLiteral("nowhere.db");
    setup_->writeConnectionFile(broken);
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("Secret1"));
    d->SpeedButton2Click();
    EXPECT_EQ(d->ModalResult, mrNone);
    // The user sees the same message as for a wrong password, while the technical error goes to a
    // separate message box.
    EXPECT_EQ(d->RzLabel1, QStringLiteral("Неверно ввели логин или пароль."));
    ASSERT_FALSE(ui_.shown.isEmpty());
    EXPECT_EQ(ui_.shown.first().caption, QStringLiteral("Ошибка"));
    // No shown message may contain the first-stage login name.
    for (const Message& m : ui_.shown)
        EXPECT_FALSE(m.text.contains(broken.Login)) << m.text.toStdString();
    // A failed open must not leave an empty database file behind under the missing name.
    EXPECT_FALSE(QFile::exists(QDir(setup_->dataDir()).filePath(QStringLiteral("nowhere.db"))));
}

TEST_P(Login, MissingOrBrokenConnectionFileIsReportedAndTheDialogStays) {
    const QString zur = QDir(setup_->dataDir()).filePath(QStringLiteral("ZUR"));
    // Without the connection file "ZUR" in the data folder, the dialog reports it and stays open.
    QFile::remove(zur);
    auto d = dialog(QStringLiteral("ivanova"), QStringLiteral("Secret1"));
    d->SpeedButton2Click();
    EXPECT_TRUE(d->RzLabel1.contains(QStringLiteral("Не найден файл подключения")));
    EXPECT_EQ(d->ModalResult, mrNone);
    QFile f(zur);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five bytes are too few to be a readable connection file, so the second press reports the
    // file as damaged.
    f.write("short");
    f.close();
    d->SpeedButton2Click();
    EXPECT_TRUE(d->RzLabel1.contains(QStringLiteral("повреждён")));
    // One message is shown per press: first the missing file, then the damaged one.
    EXPECT_EQ(ui_.shown.size(), 2);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(Login);

// This test needs no database. The empty "ZUR Schedule.bat" is made next to the program path
// before FormCreate, which must delete it.
TEST(LoginDialog, CancelEndsTheLoginAndStartDeletesTheUpdateScript) {
    QTemporaryDir dir;
    QFile bat(dir.filePath(QStringLiteral("ZUR Schedule.bat")));
    ASSERT_TRUE(bat.open(QIODevice::WriteOnly));
    bat.close();
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, dir.filePath(QStringLiteral("timetable")));
    TformLogin d(ctx);
    d.FormCreate();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("ZUR Schedule.bat"))));
    EXPECT_TRUE(d.Label1.startsWith(QStringLiteral("V.2   [ ")));
    EXPECT_TRUE(d.Label1.endsWith(QStringLiteral(" ]")));
    // LoginFailed is cleared first, so the check after Cancel shows that the cancel itself sets
    // it.
    ctx.LoginFailed = false;
    d.SpeedButton1Click();
    EXPECT_TRUE(ctx.LoginFailed);
    EXPECT_EQ(d.ModalResult, mrCancel);
}

// Every printable character of the password's code page is taken as typed; any other change is
// refused whole, naming the character, and the box keeps what it had.
TEST(LoginDialog, NewPasswordBoxesTakeEveryPrintableCharacterOfTheCodePageAndRefuseTheRest) {
    // This test needs no database. NewPasswordEdited takes the box and its previous text; on a
    // refusal it restores the previous text and names the offending character in RzLabel1.
    QTemporaryDir dir;
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, dir.filePath(QStringLiteral("timetable")));
    TformLogin d(ctx);
    d.FormCreate();
    const struct {
        const char* typed;
        bool taken;
        const char* named;  // in the refusal
    } cases[] = {
        {"Pass-word_1", true, ""},
        {"a.b,c;d:e!f?g@h#i$j%k^l&m*n(o)p[q]r{s}t<u>v=w+x~y`z|/\\'\"", true, ""},
        {"Пароль ёЁ №1 «кавычки» — тире", true, ""},
        {"Passwört", false, "ö"},
        {"пароль😀", false, "😀"},
        {"密码", false, "密"},
        {"tab\there", false, "код 9"},
    };
    for (const auto& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        SCOPED_TRACE(c.typed);
        // The label is cleared each round, so its emptiness reflects only the current case.
        d.RzLabel1.clear();
        d.Edit1 = typed;
        d.NewPasswordEdited(d.Edit1, QStringLiteral("before"));
        EXPECT_EQ(d.Edit1, c.taken ? typed : QStringLiteral("before"));
        EXPECT_EQ(d.RzLabel1.isEmpty(), c.taken) << d.RzLabel1.toStdString();
        // For accepted cases the named text is empty, and contains("") is always true, so only the
        // refused cases really test the naming.
        EXPECT_TRUE(d.RzLabel1.contains(QString::fromUtf8(c.named))) << d.RzLabel1.toStdString();
    }
    EXPECT_TRUE(TformLogin::newPasswordRules().contains(QStringLiteral("знаки препинания")));
}

}  // namespace
}  // namespace tt::test
