#pragma once
// Scripts that drive the lesson dialogs through their logic, as a clerk would through the
// windows.

#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "pickers/frmSelectGroup.h"
#include "support/ScriptedInteraction.h"

#include <functional>

namespace tt::test {

// The window names the dialogs are shown under (ScriptedInteraction::dialogsShown).
inline const QString kLessonEditor = QStringLiteral("TformSCHEDULESetSchedule");
inline const QString kGroupPicker = QStringLiteral("TformSelectGroup");
inline const QString kLessonDelete = QStringLiteral("TformSCHEDULEDeleteSchedule");

// When the board opens the lesson editor, it is created and shown, then `steps` run on it.
inline void scriptEditor(ScriptedInteraction& ui, std::function<void(TformSCHEDULESetSchedule&)> steps) {
    ui.dialogScripts[kLessonEditor] = [steps](ModalDialog& d) {
        auto& editor = static_cast<TformSCHEDULESetSchedule&>(d);
        editor.FormCreate();
        editor.FormShow();
        steps(editor);
        return editor.closed() ? editor.ModalResult : mrCancel;
    };
}

// The group picker picks the group of the given name among the listed ones.
inline void scriptGroupPicker(ScriptedInteraction& ui, const QString& groupName) {
    ui.dialogScripts[kGroupPicker] = [groupName](ModalDialog& d) {
        auto& picker = static_cast<TformSelectGroup&>(d);
        picker.FormShow();
        if (picker.ADOQGroup.locate(QStringLiteral("p20"), groupName))
            picker.cmdSelectClick();
        return picker.closed() ? picker.ModalResult : mrCancel;
    };
}

// Chooses an item by its text; false when the list does not hold it.
template <typename ChoiceT>
bool choose(ChoiceT& choice, const QString& text) {
    const int at = int(choice.items.indexOf(text));
    if (at < 0)
        return false;
    choice.index = at;
    return true;
}

}  // namespace tt::test
