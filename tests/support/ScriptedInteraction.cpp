#include "ScriptedInteraction.h"

#include <gtest/gtest.h>

namespace tt::test {

MsgResult ScriptedInteraction::ask(const Message& message) {
    shown << message;
    if (onAsk)
        onAsk(message);
    // A box's further button is pressed only when the script says so: a queued answer for a later
    // question is never taken by it.
    if (!message.extraButton.isEmpty() && !answers.isEmpty() && answers.first() == MsgResult::Extra)
        return answers.takeFirst();
    if (message.buttons == MsgButtons::Ok)
        return MsgResult::Ok;
    if (!answers.isEmpty())
        return answers.takeFirst();
    return message.defaultButton;
}

int ScriptedInteraction::showModal(ModalDialog& dialog) {
    dialogsShown << dialog.formName();
    const auto script = dialogScripts.constFind(dialog.formName());
    if (script == dialogScripts.cend()) {
        ADD_FAILURE() << "no script for dialog " << dialog.formName().toStdString();
        dialog.closeWith(mrCancel);
        return mrCancel;
    }
    const int result = (*script)(dialog);
    if (dialog.ModalResult == mrNone)
        dialog.closeWith(result);
    return dialog.ModalResult;
}

QStringList ScriptedInteraction::texts() const {
    QStringList out;
    for (const Message& m : shown)
        out << m.text;
    return out;
}

}  // namespace tt::test
