/*
 * Implements the base of the modal dialogs over a ModalDialog logic object, plus the helpers the
 * dialogs share to build and fill their widgets. Every handler goes through callLogic: it refuses
 * re-entry and runs nothing once the logic has closed, copies the user's picks into the logic when
 * asked, runs the handler through RunHandler, shows the logic's state again, and then closes the
 * dialog if the logic has closed. The start handlers run once, from the first showEvent. Escape
 * and the close box reach the logic's cancel handler through reject.
 */
#include "LogicDialog.h"

#include "board/frmSchedule.h"
#include "shell/UnitCommon.h"
#include "shell/UserInteraction.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

namespace tt {

// The window flags give a title bar with only a close box.
LogicDialog::LogicDialog(ModalDialog& logic, AppContext& ctx, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), ctx_(ctx), modal_(logic) {
    setObjectName(logic.formName());
    setModal(true);
}

void LogicDialog::callLogic(const std::function<void()>& handler, bool push) {
    // A handler that shows a message box or another dialog runs a local event loop: clicks that
    // reach this window meanwhile must not start a second handler.
    if (busy_ || modal_.closed())
        return;
    busy_ = true;
    if (push)
        pushToLogic();
    RunHandler(ctx_, handler);
    busy_ = false;
    // The state is shown again before the close check, so a dialog that closes still shows the
    // logic's final state; the check comes last because any handler may close the logic.
    refreshFromLogic();
    closeIfLogicClosed();
}

void LogicDialog::closeIfLogicClosed() {
    if (!modal_.closed())
        return;
    // mrOk maps to Accepted; any other ModalResult maps to Rejected.
    const int result = modal_.ModalResult == mrOk ? QDialog::Accepted : QDialog::Rejected;
    if (showing_) {
        // Closing from inside the first show would hide the window before exec() starts its
        // loop, which then never ends.
        QTimer::singleShot(0, this, [this, result] { done(result); });
        return;
    }
    done(result);
}

void LogicDialog::reject() {
    // Once the logic has closed, callLogic would return at once, so reject must go straight to
    // QDialog or the dialog would never close.
    if (modal_.closed()) {
        QDialog::reject();
        return;
    }
    callLogic([this] { cancelLogic(); });
}

void LogicDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // started_ keeps the start handlers to the first show, so hiding and showing the window again
    // does not rerun them.
    if (started_)
        return;
    started_ = true;
    showing_ = true;
    // The widgets are not copied into the logic, because the start handlers run before the user
    // could pick anything; showing_ makes a close from inside them deferred.
    callLogic([this] { startLogic(); }, false);
    showing_ = false;
}

namespace show {

// Items are rebuilt only when they differ from those shown. An index outside the items selects
// nothing: with 3 items, index 3 or -1 gives -1.
void choice(QComboBox* combo, const QStringList& items, int index) {
    const QSignalBlocker blocker(combo);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i)
        shown << combo->itemText(i);
    if (shown != items) {
        combo->clear();
        combo->addItems(items);
    }
    combo->setCurrentIndex(index >= 0 && index < items.size() ? index : -1);
}

void choice(QComboBox* combo, const Choice& c) { choice(combo, c.items, c.index); }

void text(QLineEdit* edit, const QString& value) {
    // Setting an equal text would move the cursor while the user types.
    if (edit->text() == value)
        return;
    const QSignalBlocker blocker(edit);
    edit->setText(value);
    // The cursor goes to 0 so that a long value shows from its start.
    edit->setCursorPosition(0);
}

}  // namespace show

QLineEdit* readOnlyBox(const QString& objectName, QWidget* parent) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setReadOnly(true);
    // ClickFocus lets Tab pass the box by, while a click can still focus it to select its text.
    box->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, QColor(236, 236, 236));
    box->setPalette(palette);
    return box;
}

QComboBox* choiceCombo(const QString& objectName, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setEditable(false);
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(6);
    return combo;
}

QPushButton* button(const QString& text, const QString& objectName, QWidget* parent, const QString& toolTip) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // With autoDefault off, the button does not become the default when it has the focus, so Enter
    // does not press it.
    b->setAutoDefault(false);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

void setPanelColour(QWidget* panel) {
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(186, 209, 218));
    panel->setPalette(palette);
}

void makeMaroonBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(128, 0, 0));
    label->setPalette(palette);
}

}  // namespace tt
