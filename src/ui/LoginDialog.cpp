/*
 * Implements the login window over a TformLogin logic object. The constructor lays out
 * fixed-geometry widgets, including a password-change panel that starts hidden, and then runs
 * FormCreate before the window is ever shown. Each button, Escape and each change to a
 * new-password box goes through callLogic. callLogic copies all four boxes into the logic, runs
 * the handler through RunHandler, and copies the logic's state back in refreshFromLogic. It then
 * accepts or rejects the dialog once the logic has closed. The window's height follows the logic,
 * and paintEvent draws the header band and the panel's background. registerShellDialogs lets
 * QtUserInteraction build this dialog for a TformLogin.
 */
#include "LoginDialog.h"

#include "QtUserInteraction.h"
#include "shell/frmLogin.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace tt {

namespace {

// kWidth is the fixed width of the window; kBandHeight is the height of the painted header band,
// just above the message label at y 96.
constexpr int kWidth = 490;
constexpr int kBandHeight = 92;

const QColor kTitleBlue(28, 62, 116);
const QColor kLineBlue(176, 200, 232);

// The grey boxes in front of the edits: read-only texts that keep the column of the edits.
QLineEdit* captionBox(const QString& text, QWidget* parent, const QRect& geometry) {
    // NoFocus and no context menu make these captions inert: Tab and right clicks pass them by.
    auto* box = new QLineEdit(text, parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setContextMenuPolicy(Qt::NoContextMenu);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(236, 241, 248));
    palette.setColor(QPalette::Text, QColor(40, 40, 40));
    box->setPalette(palette);
    box->setGeometry(geometry);
    return box;
}

QLineEdit* edit(const QString& name, QWidget* parent, const QRect& geometry, bool password) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    if (password) {
        box->setEchoMode(QLineEdit::Password);
        // Every typed character shows as "*", whatever the style's own mask.
        box->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    }
    box->setGeometry(geometry);
    return box;
}

// Setting an equal text would move the cursor to the end while the user types.
void showText(QLineEdit* edit, const QString& text) {
    if (edit->text() != text)
        edit->setText(text);
}

}  // namespace

// Qt::Tool gives the small title bar that mousePressEvent makes up for.
LoginDialog::LoginDialog(TformLogin& logic, AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), logic_(logic), ctx_(ctx) {
    setObjectName(logic.formName());
    setWindowTitle(TformLogin::caption());
    setModal(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QStringLiteral("Label1"));
    versionLabel_->setGeometry(22, 52, 330, 18);
    QPalette grey = versionLabel_->palette();
    grey.setColor(QPalette::WindowText, QColor(84, 98, 120));
    versionLabel_->setPalette(grey);

    // Which database the clerk is about to open; the tooltip names the connection file chosen
    // and those passed over.
    databaseLabel_ = new QLabel(this);
    databaseLabel_->setObjectName(QStringLiteral("DatabaseLabel"));
    databaseLabel_->setGeometry(22, 70, 362, 18);
    databaseLabel_->setPalette(grey);
    // Plain text makes a connection path containing "<" or "&" show as it is written, not as
    // markup.
    databaseLabel_->setTextFormat(Qt::PlainText);

    messageLabel_ = new QLabel(this);
    messageLabel_->setObjectName(QStringLiteral("RzLabel1"));
    // The message spans the width less 8 px on each side and wraps within 52 px.
    messageLabel_->setGeometry(8, 96, kWidth - 16, 52);
    messageLabel_->setAlignment(Qt::AlignCenter);
    messageLabel_->setWordWrap(true);
    messageLabel_->setTextFormat(Qt::PlainText);

    captionBox(QStringLiteral(" Пользователь:"), this, QRect(64, 152, 126, 26));
    captionBox(QStringLiteral("            Пароль:"), this, QRect(64, 184, 126, 26));
    loginEdit_ = edit(QStringLiteral("Login_Edit"), this, QRect(194, 152, 232, 26), false);
    passwordEdit_ = edit(QStringLiteral("Password_Edit"), this, QRect(194, 184, 232, 26), true);

    enterButton_ = new QPushButton(QStringLiteral("&Вход"), this);
    enterButton_->setObjectName(QStringLiteral("SpeedButton2"));
    cancelButton_ = new QPushButton(QStringLiteral("&Отмена"), this);
    cancelButton_->setObjectName(QStringLiteral("SpeedButton1"));
    moreButton_ = new QPushButton(QStringLiteral("&Дополнительно"), this);
    moreButton_->setObjectName(QStringLiteral("SpeedButton3"));
    enterButton_->setGeometry(64, 228, 110, 30);
    cancelButton_->setGeometry(182, 228, 110, 30);
    moreButton_->setGeometry(300, 228, 126, 30);
    // As the default button, Enter pressed on a focused button other than these edits still runs
    // the login.
    enterButton_->setDefault(true);
    connect(enterButton_, &QPushButton::clicked, this, &LoginDialog::enterClicked);
    connect(cancelButton_, &QPushButton::clicked, this, &LoginDialog::cancelClicked);
    connect(moreButton_, &QPushButton::clicked, this, &LoginDialog::moreClicked);

    // The panel lies below kPanelHiddenHeight, so it shows inside the window only when the logic's
    // height grows past that.
    panel_ = new QWidget(this);
    panel_->setObjectName(QStringLiteral("Panel1"));
    panel_->setGeometry(0, TformLogin::kPanelHiddenHeight, kWidth,
                        TformLogin::kPanelShownHeight - TformLogin::kPanelHiddenHeight);
    auto* panelTitle = new QLabel(QStringLiteral("Замена пароля"), panel_);
    QFont titleFont = panelTitle->font();
    titleFont.setBold(true);
    panelTitle->setFont(titleFont);
    panelTitle->setGeometry(64, 12, 362, 20);
    captionBox(QStringLiteral("Новый пароль"), panel_, QRect(64, 42, 126, 26));
    captionBox(QStringLiteral("Подтверждение"), panel_, QRect(64, 74, 126, 26));
    newPasswordEdit_ = edit(QStringLiteral("Edit1"), panel_, QRect(194, 42, 232, 26), true);
    confirmEdit_ = edit(QStringLiteral("Edit2"), panel_, QRect(194, 74, 232, 26), true);
    rulesLabel_ = new QLabel(TformLogin::newPasswordRules(), panel_);
    rulesLabel_->setObjectName(QStringLiteral("PasswordRules"));
    rulesLabel_->setWordWrap(true);
    rulesLabel_->setTextFormat(Qt::PlainText);
    QFont small = rulesLabel_->font();
    // The rules text is drawn at 85% of the normal size.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    rulesLabel_->setFont(small);
    rulesLabel_->setPalette(grey);
    rulesLabel_->setGeometry(64, 103, 362, 36);

    // eventFilter takes Enter in these four edits.
    for (QLineEdit* box : {loginEdit_, passwordEdit_, newPasswordEdit_, confirmEdit_})
        box->installEventFilter(this);
    // Typed, pasted or dropped: the logic judges every change of a new password.
    for (QLineEdit* box : {newPasswordEdit_, confirmEdit_})
        connect(box, &QLineEdit::textChanged, this, [this, box] { newPasswordEdited(box); });

    // While the panel is hidden, its edits cannot take the focus, so Tab stops at the three
    // buttons.
    setTabOrder(loginEdit_, passwordEdit_);
    setTabOrder(passwordEdit_, enterButton_);
    setTabOrder(enterButton_, cancelButton_);
    setTabOrder(cancelButton_, moreButton_);
    setTabOrder(moreButton_, newPasswordEdit_);
    setTabOrder(newPasswordEdit_, confirmEdit_);
    loginEdit_->setFocus();

    // The panel is hidden before FormCreate runs; refreshFromLogic shows it whenever
    // logic_.ChangePassword is set.
    panel_->hide();

    // FormCreate runs before the dialog is visible, so the focus rule in refreshFromLogic does not
    // apply yet; the focus is set just below instead. If FormCreate closes the logic, the dialog
    // is accepted or rejected at once.
    callLogic([this] { logic_.FormCreate(); });
    // The login remembered from the last start: the password is what to type.
    if (!logic_.Login_Edit.isEmpty())
        passwordEdit_->setFocus();
}

void LoginDialog::refreshFromLogic() {
    // This is read before setVisible so that the focus rule can tell when the panel first appears.
    // isVisibleTo works even while the dialog itself is hidden.
    const bool panelWasShown = panel_->isVisibleTo(this);
    setFixedSize(kWidth, logic_.height());
    panel_->setVisible(logic_.ChangePassword);

    versionLabel_->setText(logic_.Label1);
    // The line is elided in the middle to the label's 362 px. The tooltip carries the full line
    // and the details on a second line.
    databaseLabel_->setText(
        databaseLabel_->fontMetrics().elidedText(logic_.DatabaseLine, Qt::ElideMiddle, databaseLabel_->width()));
    databaseLabel_->setToolTip(logic_.DatabaseLine + QLatin1Char('\n') + logic_.DatabaseDetails);
    messageLabel_->setText(QtUserInteraction::displayText(logic_.RzLabel1));
    QFont font = this->font();
    font.setBold(true);
    // A notice shows bold at 10 pt in blue. Any other message shows bold in the window's own size
    // and colour.
    if (logic_.RzLabel1IsNotice)
        font.setPointSize(10);
    messageLabel_->setFont(font);
    QPalette palette = this->palette();
    if (logic_.RzLabel1IsNotice)
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    messageLabel_->setPalette(palette);

    showText(loginEdit_, logic_.Login_Edit);
    showText(passwordEdit_, logic_.Password_Edit);
    // This must be read before showText overwrites the box. It is true when the box held text and
    // the logic has emptied Edit1.
    const bool newPasswordCleared = !newPasswordEdit_->text().isEmpty() && logic_.Edit1.isEmpty();
    showText(newPasswordEdit_, logic_.Edit1);
    showText(confirmEdit_, logic_.Edit2);
    moreButton_->setEnabled(logic_.SpeedButton3Enabled);

    // When the panel appears or its boxes were emptied, the new password is what to type next.
    if (logic_.ChangePassword && (!panelWasShown || newPasswordCleared) && isVisible())
        newPasswordEdit_->setFocus();
}

// All four boxes are copied before every handler, so each handler sees the texts as they stand.
void LoginDialog::copyBoxesToLogic() {
    logic_.Login_Edit = loginEdit_->text();
    logic_.Password_Edit = passwordEdit_->text();
    logic_.Edit1 = newPasswordEdit_->text();
    logic_.Edit2 = confirmEdit_->text();
}

// Unlike LogicDialog::callLogic, this copies the boxes every time and does not check for a closed
// logic before running the handler.
void LoginDialog::callLogic(const std::function<void()>& handler) {
    // A handler that waits (the update notice) runs a local event loop; nothing may re-enter.
    if (busy_)
        return;
    busy_ = true;
    copyBoxesToLogic();
    RunHandler(ctx_, handler);
    busy_ = false;
    refreshFromLogic();
    if (!logic_.closed())
        return;
    // QDialog::reject is called directly: the overridden reject would run the cancel handler
    // again.
    if (logic_.ModalResult == mrOk)
        accept();
    else
        QDialog::reject();
}

void LoginDialog::enterClicked() { callLogic([this] { logic_.SpeedButton2Click(); }); }
void LoginDialog::cancelClicked() { callLogic([this] { logic_.SpeedButton1Click(); }); }
void LoginDialog::moreClicked() { callLogic([this] { logic_.SpeedButton3Click(); }); }
// Escape and the close box run the same handler as the cancel button.
void LoginDialog::reject() { cancelClicked(); }

bool LoginDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Enter in the login box moves on to the password. In any other watched edit, Enter presses
    // the enter button. Returning true keeps the key from QDialog's own default-button handling.
    if (enter && watched == loginEdit_) {
        passwordEdit_->setFocus();
        return true;
    }
    if (enter) {
        enterButton_->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LoginDialog::newPasswordEdited(QLineEdit* edit) {
    // A text change made while a handler is running is not sent to the logic again.
    if (busy_)
        return;
    const bool isNew = edit == newPasswordEdit_;
    QString& accepted = isNew ? acceptedNewPassword_ : acceptedConfirmation_;
    const QString typed = edit->text();
    // The cursor is counted against the last accepted text. With "abc" accepted and "abcd" typed
    // with the cursor at 4, this gives 4 - (4 - 3) = 3. If the logic restores "abc", the cursor
    // returns to 3, where it stood before the keystroke.
    const int cursor = edit->cursorPosition() - int(typed.size() - accepted.size());
    const QString before = accepted;
    // copyBoxesToLogic has just put the typed text into Edit1 or Edit2. before gives the logic the
    // text it last accepted, to compare against.
    callLogic([this, isNew, before] { logic_.NewPasswordEdited(isNew ? logic_.Edit1 : logic_.Edit2, before); });
    // The cursor is moved only when the logic changed the text, and it is clamped to the new
    // length.
    if (edit->text() != typed)
        edit->setCursorPosition(qBound(0, cursor, int(edit->text().size())));
    // The accepted text is what the logic left; it is the base of the cursor arithmetic for the
    // next change.
    accepted = edit->text();
}

void LoginDialog::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The band with the program's name.
    QLinearGradient band(0, 0, kWidth, kBandHeight);
    band.setColorAt(0.0, QColor(206, 224, 247));
    band.setColorAt(0.6, QColor(232, 241, 252));
    band.setColorAt(1.0, QColor(246, 250, 255));
    p.fillRect(QRect(0, 0, kWidth, kBandHeight), band);
    p.setPen(kLineBlue);
    p.drawLine(0, kBandHeight, kWidth, kBandHeight);

    QFont title = font();
    title.setBold(true);
    title.setPixelSize(22);
    p.setFont(title);
    p.setPen(kTitleBlue);
    p.drawText(QRect(22, 18, 330, 34), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Расписание LITE-ZUR"));

    // A wall calendar: two rings, a header strip and a week grid with a few busy days.
    const QRectF sheet(392, 14, 78, 68);
    const QColor sheetBlue(74, 118, 186);
    QPainterPath sheetPath;
    sheetPath.addRoundedRect(sheet, 6, 6);
    p.fillPath(sheetPath, Qt::white);
    QPainterPath header;
    header.addRoundedRect(QRectF(sheet.left(), sheet.top(), sheet.width(), 16), 6, 6);
    header.addRect(QRectF(sheet.left(), sheet.top() + 8, sheet.width(), 8));
    p.fillPath(header.simplified(), sheetBlue);
    p.strokePath(sheetPath, QPen(sheetBlue, 1.5));
    p.setPen(QPen(QColor(60, 72, 92), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(sheet.left() + 18, sheet.top() - 5), QPointF(sheet.left() + 18, sheet.top() + 6));
    p.drawLine(QPointF(sheet.right() - 18, sheet.top() - 5), QPointF(sheet.right() - 18, sheet.top() + 6));
    // The grid is centred on the sheet: 6 cells of 9 plus 5 gaps of 2.6 make 67, so gridLeft is
    // 392 + (78 - 67) / 2 = 397.5.
    const int columns = 6;
    const int rows = 4;
    const qreal cell = 9;
    const qreal gap = 2.6;
    const qreal gridLeft = sheet.left() + (sheet.width() - columns * cell - (columns - 1) * gap) / 2;
    const qreal gridTop = sheet.top() + 22;
    p.setPen(Qt::NoPen);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // Cells whose index leaves 1 when divided by 5 are busy, that is 1, 6, 11, 16 and 21,
            // plus row 2, column 3. Row 1, column 4 (index 10) is today and is drawn orange.
            const bool busy = (r * columns + c) % 5 == 1 || (r == 2 && c == 3);
            const bool today = r == 1 && c == 4;
            p.setBrush(today ? QColor(232, 128, 48) : busy ? QColor(120, 160, 220) : QColor(222, 232, 246));
            p.drawRoundedRect(QRectF(gridLeft + c * (cell + gap), gridTop + r * (cell + gap), cell, cell), 1.5, 1.5);
        }
    }

    // The password-change panel.
    if (logic_.ChangePassword) {
        const QRect panel(0, TformLogin::kPanelHiddenHeight, kWidth,
                          TformLogin::kPanelShownHeight - TformLogin::kPanelHiddenHeight);
        p.fillRect(panel, QColor(246, 249, 253));
        p.setPen(kLineBlue);
        p.drawLine(panel.topLeft(), panel.topRight());
    }
}

void LoginDialog::mousePressEvent(QMouseEvent* event) {
    // The window has a small title bar; the picture is the handle to move it by.
    if (event->button() == Qt::LeftButton && windowHandle()) {
        windowHandle()->startSystemMove();
        event->accept();
        return;
    }
    QDialog::mousePressEvent(event);
}

void LoginDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window is centred only on its first show: on the parent's screen, or on its own screen
    // when it has no parent.
    if (centred_)
        return;
    centred_ = true;
    const QScreen* where = parentWidget() ? parentWidget()->screen() : screen();
    if (where)
        move(where->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

void registerShellDialogs(AppContext& ctx) {
    // The factory returns null for any logic that is not a TformLogin. ctx is captured by
    // reference, so it must outlive the registration.
    QtUserInteraction::registerDialog(QStringLiteral("TformLogin"),
                                      [&ctx](ModalDialog& dialog, QWidget* parent) -> std::unique_ptr<QDialog> {
                                          auto* login = dynamic_cast<TformLogin*>(&dialog);
                                          if (!login)
                                              return nullptr;
                                          return std::make_unique<LoginDialog>(*login, ctx, parent);
                                      });
}

}  // namespace tt
