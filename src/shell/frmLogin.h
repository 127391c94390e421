#pragma once
// The login dialog: two-stage connection through the login procedure, and the password change.

#include "server/ConnectionFile.h"
#include "MachineInfo.h"
#include "UnitCommon.h"
#include "UserInteraction.h"

#include <QDateTime>
#include <QString>

namespace tt {

class TformLogin : public ModalDialog {
public:
    explicit TformLogin(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformLogin"); }

    static QString caption() { return QStringLiteral("Аутентификация"); }
    static constexpr int kPanelHiddenHeight = 275;
    static constexpr int kPanelShownHeight = 416;

    // Typed values of the dialog's boxes.
    QString Login_Edit;
    QString Password_Edit;
    QString Edit1;  // new password
    QString Edit2;  // its confirmation

    // Shown state.
    QString Label1;   // version line
    // The database the connection file found opens: "База данных: zur на сервере db:5432" or the
    // SQLite file; and in full, with the connection file chosen and those passed over.
    QString DatabaseLine;
    QString DatabaseDetails;
    QString RzLabel1; // message line
    bool RzLabel1IsNotice = false;  // the update notice, in blue
    bool SpeedButton3Enabled = true;
    bool ChangePassword = false;
    int RepeatCount = 0;
    int height() const { return ChangePassword ? kPanelShownHeight : kPanelHiddenHeight; }

    // The update notice ended the program.
    bool programMustEnd() const { return programMustEnd_; }

    void FormCreate();
    void SpeedButton1Click();  // "Отмена"
    void SpeedButton2Click();  // "Вход"
    void SpeedButton3Click();  // "Дополнительно"

    bool GetLoginPasswordDB(const QString& newPasswordOrNull);

    // A new-password box changed from `before` to `box` (typed or pasted). A text holding a
    // character the password's digest cannot hold (Windows-1251 has no such character, or it
    // is not printable) is refused whole: the box gets `before` back and the message line says
    // which character and why. Nothing else is ever stored instead of what was typed.
    void NewPasswordEdited(QString& box, const QString& before);
    // A character a new password may hold: every printable character of Windows-1251.
    static bool acceptsNewPasswordChar(QChar ch);
    // The rules shown beside the new-password boxes.
    static QString newPasswordRules();
    // When the program was built: the executable's modification time.
    static QDateTime GetBuildDateTime(const QString& programPath);
    static QString versionLine(const QDateTime& built);

    // The computer name and local address reported to the server (tests may set them).
    MachineInfo machine;

private:
    QString withoutStageOneLogin(QString text) const;
    void describeDatabase();

    AppContext& ctx_;
    QString stageOneLogin_;
    bool programMustEnd_ = false;
};

}  // namespace tt
