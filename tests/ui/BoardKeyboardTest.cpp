// The lesson editor on the keyboard: Escape asks only when the clerk changed something.

#include "ui/LessonEditorDialog.h"

#include <QPushButton>

#include "BoardUi.h"

namespace tt::test {
namespace {

TEST_F(BoardUi, ClosingTheLessonEditorAsksOnlyWhenTheClerkChangedSomething) {
    focusCell(emptyCell());
    enum class Way { Escape, CloseBox, CancelButton };
    const struct {
        const char* name;
        Way way;
        bool change;
        QList<MsgResult> answers;  // none: the default button
        bool asked;
        bool closed;
    } cases[] = {
        {"Escape, nothing changed", Way::Escape, false, {}, false, true},
        {"Escape, a subject picked", Way::Escape, true, {}, true, false},
        {"the close box, a subject picked, Да", Way::CloseBox, true, {MsgResult::Yes}, true, true},
        {"Отмена, a subject picked, Нет", Way::CancelButton, true, {MsgResult::No}, true, false},
    };
    for (const auto& c : cases) {
        ui_.clear();
        ui_.answers = c.answers;
        TformSCHEDULESetSchedule editor(*ctx_);
        editor.Tag = TformSCHEDULESetSchedule::kAdd;
        LessonEditorDialog dialog(editor, *ctx_);
        dialog.show();
        if (c.change) {
            auto* subject = part<QComboBox>(dialog, QStringLiteral("cbSubject"));
            ASSERT_GT(subject->count(), 1);
            ASSERT_TRUE(pick(subject, subject->itemText(subject->currentIndex() == 0 ? 1 : 0)));
        }
        switch (c.way) {
        case Way::Escape:
            pressKey(&dialog, Qt::Key_Escape);
            break;
        case Way::CloseBox:
            dialog.close();
            break;
        case Way::CancelButton:
            part<QPushButton>(dialog, QStringLiteral("cmdCancel"))->click();
            break;
        }
        EXPECT_EQ(ui_.shown.size(), c.asked ? 1 : 0) << c.name;
        if (c.asked && !ui_.shown.isEmpty()) {
            const Message& question = ui_.shown.first();
            EXPECT_EQ(question.caption, QStringLiteral("Подтверждение"));
            EXPECT_EQ(question.text, QStringLiteral("Закрыть окно без сохранения изменений?"));
            EXPECT_EQ(question.buttons, MsgButtons::YesNo);
            EXPECT_EQ(question.defaultButton, MsgResult::No);
        }
        EXPECT_EQ(dialog.isVisible(), !c.closed) << c.name;
        EXPECT_EQ(editor.ModalResult, c.closed ? mrCancel : mrNone) << c.name;
    }
}

}  // namespace
}  // namespace tt::test
