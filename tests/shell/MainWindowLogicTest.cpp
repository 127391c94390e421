// The main window's logic: start after the login, the window dispatcher, remembered values and
// the exit question.

#include "server/Sql.h"
#include "shell/DataMod.h"
#include "shell/frmLogin.h"
#include "shell/frmMDIMain.h"
#include "support/LoginSetup.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <memory>
#include <vector>

namespace tt::test {
namespace {

// A concrete child type for the fake host; it adds nothing to ChildWindow.
class TestChild : public ChildWindow {
public:
    using ChildWindow::ChildWindow;
};

// A frame that keeps its children in a list, in the order they were made.
class FakeHost : public WindowHost {
public:
    explicit FakeHost(AppContext& ctx) : ctx_(ctx) {}
    QStringList childCaptions() const override {
        QStringList c;
        for (const auto& w : children)
            c << w->caption();
        return c;
    }
    // Records the position asked for instead of raising a window, so the tests can see which
    // existing child was reused.
    void bringToFront(int position) override { fronted << position; }
    ChildWindow* createChild(int number) override {
        ++created;
        // The child gets the context, its number and the caption that childWindowCaption gives for
        // that number.
        children.push_back(std::make_unique<TestChild>(ctx_, number, childWindowCaption(number)));
        return children.back().get();
    }
    void closeChildrenWithCaption(const QString& caption) override { closeRequests << caption; }
    // FormClose runs before the child is removed, so the child can clear its slot in the context.
    // Erasing moves every later child down one position.
    void close(int position) {
        children.at(position)->FormClose();
        children.erase(children.begin() + position);
    }

    std::vector<std::unique_ptr<ChildWindow>> children;
    QList<int> fronted;
    QStringList closeRequests;
    int created = 0;

private:
    AppContext& ctx_;
};

TEST(Dispatcher, OneWindowPerNumberRecreatedAfterCloseAndNothingForUnknownNumbers) {
    TDM dm;
    ScriptedInteraction ui;
    AppContext ctx(dm, ui, QStringLiteral("/nonexistent/timetable"));
    FakeHost host(ctx);
    TformMDIMain main(ctx, host);

    // A second click for the same window creates nothing. It brings the existing child, at
    // position 0, to the front.
    main.NDayOffGroupsClick();
    main.NDayOffGroupsClick();
    EXPECT_EQ(host.created, 1);
    EXPECT_EQ(host.fronted, (QList<int>{0}));
    // Window number 4 is the groups' days-off window, and its caption is kept in the context's
    // slot 4.
    EXPECT_EQ(ctx.WindowCaptions[4], QStringLiteral("Выходные дни групп"));

    main.NBuildingListClick();
    main.NDayOffGroupsClick();
    EXPECT_EQ(host.created, 2);
    EXPECT_EQ(host.fronted, (QList<int>{0, 0}));

    // Closing position 0 clears slot 4 in both WindowCaptions and Windows. The building list moves
    // to position 0, so the recreated groups' window lands at position 1.
    host.close(0);  // the groups' window
    EXPECT_TRUE(ctx.WindowCaptions[4].isEmpty());
    EXPECT_EQ(ctx.Windows[4], nullptr);
    main.NDayOffGroupsClick();
    EXPECT_EQ(host.created, 3);
    EXPECT_EQ(main.FindChildWindowByCaption(QStringLiteral("Выходные дни групп")), 1);

    // Numbers outside the known set, including 0 and negative numbers, create nothing.
    for (const int number : {0, -1, 10, 20, 21, 99}) {
        main.OpenChildWindow(number);
        EXPECT_EQ(host.created, 3) << number;
    }
    // Every open or create looks for the start window to close.
    EXPECT_TRUE(host.closeRequests.contains(QStringLiteral("Стартовая форма")));
    // A caption no child has gives -1.
    EXPECT_EQ(main.FindChildWindowByCaption(QStringLiteral("Нет такого")), -1);
}

class MainStart : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        if (GetParam() == Engine::PostgreSQL && !postgresAdmin())
            GTEST_SKIP() << "needs TT_PG_HOST";
        setup_ = std::make_unique<LoginSetup>(GetParam());
        // The user is added before the context and main window are made. Login is scripted per
        // test.
        setup_->addUser(QStringLiteral("clerk"), QStringLiteral("Secret1"), false);
        ctx_ = std::make_unique<AppContext>(dm_, ui_, setup_->programPath());
        host_ = std::make_unique<FakeHost>(*ctx_);
        main_ = std::make_unique<TformMDIMain>(*ctx_, *host_);
    }
    void scriptLogin(const QString& password, bool cancel = false) {
        // The script runs later, when the main window shows the login dialog modally, so password
        // and cancel are captured by value. A dialog still open after the press, such as after a
        // wrong password, is reported as mrCancel.
        ui_.dialogScripts[QStringLiteral("TformLogin")] = [=](ModalDialog& dialog) {
            auto& login = static_cast<TformLogin&>(dialog);
            login.FormCreate();
            login.Login_Edit = QStringLiteral("clerk");
            login.Password_Edit = password;
            if (cancel)
                login.SpeedButton1Click();
            else
                login.SpeedButton2Click();
            return login.closed() ? login.ModalResult : mrCancel;
        };
    }
    QString settingsFile() const { return ctx_->settingsFilePath(); }

    TDM dm_;
    ScriptedInteraction ui_;
    std::unique_ptr<LoginSetup> setup_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<TformMDIMain> main_;
};

TEST_P(MainStart, CancelledLoginEndsTheProgramWithoutTouchingSettings) {
    scriptLogin(QStringLiteral("Secret1"), true);
    // A cancelled login makes FormCreate ask for the program to end. FormShow then opens no window
    // and writes no settings file.
    main_->FormCreate();
    EXPECT_TRUE(main_->terminateRequested());
    main_->FormShow();
    EXPECT_EQ(host_->created, 0);
    EXPECT_FALSE(QFile::exists(settingsFile()));
}

TEST_P(MainStart, AfterLoginLoadsFacultiesRestoresChoicesAndOpensTheBoard) {
    // These settings are written before FormCreate so that the start after the login reads them
    // back.
    ctx_->WriteSetting(QStringLiteral("AcadYearID"), QStringLiteral("2"));
    ctx_->WriteSetting(QStringLiteral("Semestr"), QStringLiteral("1"));
    scriptLogin(QStringLiteral("Secret1"));
    main_->FormCreate();
    // On failure, every message the program showed is printed, joined by "|".
    ASSERT_FALSE(main_->terminateRequested()) << ui_.texts().join('|').toStdString();
    main_->FormShow();
    EXPECT_EQ(main_->statusText(), QStringLiteral("Логин: clerk"));
    // The setup data links the clerk to a single faculty, id "1", named ФИТ.
    EXPECT_EQ(ctx_->UserFacultyIDs, QStringList{QStringLiteral("1")});
    EXPECT_EQ(ctx_->UserFacultyNames, QStringList{QStringLiteral("ФИТ")});
    EXPECT_EQ(ctx_->RememberedAcadYearID, QStringLiteral("2"));
    EXPECT_EQ(ctx_->RememberedSemestr, QStringLiteral("1"));
    // DepartmentID was never written, so its remembered value is empty.
    EXPECT_EQ(ctx_->RememberedDepartmentID, QString());
    // After the show, window number 8, the schedule board, is open.
    EXPECT_EQ(ctx_->WindowCaptions[8], QStringLiteral("РАСПИСАНИЕ"));

    // No keeps the program and its connection; Yes closes the connection and saves the choices.
    ui_.answers = {MsgResult::No};
    EXPECT_FALSE(main_->FormCloseQuery());
    EXPECT_TRUE(dm_.connected());
    EXPECT_EQ(ui_.shown.last().text, QStringLiteral("Выйти из программы?"));
    EXPECT_EQ(ui_.shown.last().defaultButton, MsgResult::No);
    // The department is changed after the refusal, so the saved value proves that FormClose writes
    // the current choices.
    ctx_->RememberedDepartmentID = QStringLiteral("1");
    ui_.answers = {MsgResult::Yes};
    EXPECT_TRUE(main_->FormCloseQuery());
    EXPECT_FALSE(dm_.connected());
    main_->FormClose();
    EXPECT_EQ(ctx_->ReadSetting(QStringLiteral("DepartmentID")), QStringLiteral("1"));
    EXPECT_EQ(ctx_->ReadSetting(QStringLiteral("AcadYearID")), QStringLiteral("2"));
}

TEST_P(MainStart, AUserWithoutFacultiesGetsEmptyLists) {
    // With every row of user_faculty removed, the start still succeeds and both faculty lists stay
    // empty.
    exec(setup_->adminDb(), QStringLiteral("DELETE FROM user_faculty"));
    scriptLogin(QStringLiteral("Secret1"));
    main_->FormCreate();
    main_->FormShow();
    EXPECT_TRUE(ctx_->UserFacultyIDs.isEmpty());
    EXPECT_TRUE(ctx_->UserFacultyNames.isEmpty());
}

TT_INSTANTIATE_ON_BOTH_ENGINES(MainStart);

}  // namespace
}  // namespace tt::test
