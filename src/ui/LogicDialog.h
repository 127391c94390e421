#pragma once
// The common part of the modal dialogs over a logic object (tt::ModalDialog): the logic's start
// handlers on the first show, every other handler through RunHandler with the user's picks
// handed to the logic first and the window shown again after, and the window closing when the
// logic has closed. Escape and the close box are the dialog's "Отмена".

#include "LogicView.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tt {

class AppContext;
class ModalDialog;
struct Choice;

class LogicDialog : public QDialog, public LogicView {
    Q_OBJECT
public:
    LogicDialog(ModalDialog& logic, AppContext& ctx, QWidget* parent);

    // Escape, the close box and "Отмена".
    void reject() override;

protected:
    // Runs a handler of the logic. With push set the user's picks reach the logic first.
    void callLogic(const std::function<void()>& handler, bool push = true);
    // The logic's handlers run when the window is first shown (FormShow and the like).
    virtual void startLogic() = 0;
    // What the user chose in the window (indexes, keys, typed text) into the logic's members.
    virtual void pushToLogic() {}
    // The logic's own cancel handler.
    virtual void cancelLogic() = 0;

    void showEvent(QShowEvent* event) override;

    AppContext& ctx_;

private:
    void closeIfLogicClosed();

    ModalDialog& modal_;
    bool busy_ = false;
    bool started_ = false;
    bool showing_ = false;
};

// The shared ways the dialogs show the logic's members. None of them calls a handler: the
// widgets' signals are blocked while the logic's state is copied in.
namespace show {

void choice(QComboBox* combo, const Choice& choice);
void choice(QComboBox* combo, const QStringList& items, int index);
void text(QLineEdit* edit, const QString& text);

}  // namespace show

// A read-only box for a value the logic fills (light grey, never focused by Tab).
QLineEdit* readOnlyBox(const QString& objectName, QWidget* parent = nullptr);
// A non-editable drop-down whose user picks (not the logic's refreshes) reach `picked`.
QComboBox* choiceCombo(const QString& objectName, QWidget* parent = nullptr);
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent = nullptr,
                    const QString& toolTip = {});
// Bold text in the maroon the original windows used for notes that matter.
void makeMaroonBold(QLabel* label);
// The blue-grey background of the windows' filter panels and tool bars.
void setPanelColour(QWidget* panel);

}  // namespace tt
