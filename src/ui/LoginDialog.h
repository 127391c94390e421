#pragma once
// The login window over tt::TformLogin: shows the logic's texts and the password-change panel,
// and forwards the buttons and keys to its handlers.

#include "LogicView.h"

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tt {

class AppContext;
class TformLogin;

class LoginDialog : public QDialog, public LogicView {
    Q_OBJECT
public:
    // Runs the logic's FormCreate and shows its result.
    LoginDialog(TformLogin& logic, AppContext& ctx, QWidget* parent = nullptr);

    TformLogin& logic() { return logic_; }
    void refreshFromLogic() override;

public slots:
    void enterClicked();       // "Вход"
    void cancelClicked();      // "Отмена"
    void moreClicked();        // "Дополнительно"
    // Escape and the window's close box: the same as "Отмена".
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void callLogic(const std::function<void()>& handler);
    void copyBoxesToLogic();
    void newPasswordEdited(QLineEdit* edit);

    TformLogin& logic_;
    AppContext& ctx_;
    bool busy_ = false;
    bool centred_ = false;

    QLabel* versionLabel_ = nullptr;
    QLabel* databaseLabel_ = nullptr;
    QLabel* rulesLabel_ = nullptr;
    // What each new-password box held when the logic last accepted it.
    QString acceptedNewPassword_;
    QString acceptedConfirmation_;
    QLabel* messageLabel_ = nullptr;
    QLineEdit* loginEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QPushButton* enterButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* moreButton_ = nullptr;
    QWidget* panel_ = nullptr;
    QLineEdit* newPasswordEdit_ = nullptr;
    QLineEdit* confirmEdit_ = nullptr;
};

// Registers the windows of the program's start (the login) with the user interaction. The
// registered windows report handler failures through ctx, which must outlive them.
void registerShellDialogs(AppContext& ctx);

}  // namespace tt
