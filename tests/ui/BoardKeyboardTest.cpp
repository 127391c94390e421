// The board and the lesson editor on the keyboard: Tab goes between the filters and the grid,
// arrows between the cells, Enter opens a cell's lesson as a double click does, Delete asks
// before a lesson goes, the grid has the focus again after a dialog, and Escape in the editor
// asks only when the clerk changed something.

#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "ui/LessonDialogs.h"
#include "ui/LessonEditorDialog.h"

#include <QAction>
#include <QPushButton>

#include "BoardUi.h"

namespace tt::test {
namespace {

// focusWidget reports the widget that took focus even when the window is not the active one, so
// the checks work without a real window manager.
QWidget* focused(QWidget& window) { return window.focusWidget(); }

TEST_F(BoardUi, TabAndShiftTabLeaveTheGridForTheFiltersAndComeBackArrowsMoveBetweenCells) {
    QTableWidget* grid = view_->grid();
    focusCell(filledCell());
    // The current cell is recorded before any key press, to show afterwards that Tab did not move
    // it.
    const int row = grid->currentRow();
    const int column = grid->currentColumn();

    // Each step focuses from, presses the key and checks where focus lands. Together they put the
    // grid between cbGroup and cbDepartment in tab order. Backtab is sent with Shift, as Qt
    // delivers it.
    const struct {
        const char* from;
        int key;
        const char* to;
    } steps[] = {
        {"GridSchedule", Qt::Key_Tab, "cbDepartment"},
        {"cbDepartment", Qt::Key_Tab, "cbAcademicYear"},
        {"cbDepartment", Qt::Key_Backtab, "GridSchedule"},
        {"GridSchedule", Qt::Key_Backtab, "cbGroup"},
        {"cbGroup", Qt::Key_Tab, "GridSchedule"},
    };
    for (const auto& step : steps) {
        QWidget* from = part<QWidget>(*view_, QString::fromUtf8(step.from));
        from->setFocus();
        // The step stops if focus did not land where expected, since the key press would then test
        // the wrong widget.
        ASSERT_EQ(focused(*window_), from) << step.from;
        pressKey(from, step.key, step.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        ASSERT_NE(focused(*window_), nullptr);
        EXPECT_EQ(focused(*window_)->objectName().toStdString(), step.to) << step.from << " " << step.key;
    }
    // Tab never walked the cells.
    EXPECT_EQ(grid->currentRow(), row);
    EXPECT_EQ(grid->currentColumn(), column);

    // The arrows do, and the board's focused cell follows them.
    grid->setFocus();
    // From row 0, column 1, Right gives column 2 and Down gives row 1.
    focusCell({0, 1});
    pressKey(grid, Qt::Key_Right);
    pressKey(grid, Qt::Key_Down);
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 2);
    EXPECT_EQ(board_->focusedRow, 1);
    EXPECT_EQ(board_->focusedColumn, 2);
}

TEST_F(BoardUi, EnterOnACellAddsOnAnEmptyCellAndEditsAFullOneAsADoubleClickDoes) {
    int tag = -1;
    // The script records the editor's Tag and cancels, so no lesson is saved in any case.
    ui_.dialogScripts[QStringLiteral("TformSCHEDULESetSchedule")] = [&](ModalDialog& d) {
        tag = d.Tag;
        return mrCancel;
    };
    const struct {
        const char* cell;
        QPair<int, int> at;
        int key;
        Qt::KeyboardModifiers modifiers;
        int tag;
    } cases[] = {
        {"empty cell, Return", emptyCell(), Qt::Key_Return, Qt::NoModifier, TformSCHEDULESetSchedule::kAdd},
        {"empty cell, Enter of the keypad", emptyCell(), Qt::Key_Enter, Qt::KeypadModifier, TformSCHEDULESetSchedule::kAdd},
        {"full cell, Return", filledCell(), Qt::Key_Return, Qt::NoModifier, TformSCHEDULESetSchedule::kEdit},
    };
    for (const auto& c : cases) {
        // The tag is reset for each case, so a key that opens no editor leaves -1 and fails the
        // check.
        tag = -1;
        focusCell(c.at);
        view_->grid()->setFocus();
        pressKey(view_->grid(), c.key, c.modifiers);
        EXPECT_EQ(tag, c.tag) << c.cell;
    }
    // No message box may appear on the way.
    EXPECT_TRUE(ui_.shown.isEmpty()) << ui_.lastText().toStdString();
}

TEST_F(BoardUi, DeleteOnACellAsksBeforeTheLessonGoes) {
    // The script drives the real delete dialog and clicks OK, and the queued answer replies to its
    // confirmation. After No the dialog stays open, so it is rejected to close it before its
    // result is returned.
    ui_.dialogScripts[QStringLiteral("TformSCHEDULEDeleteSchedule")] = [&](ModalDialog& d) {
        auto& logic = static_cast<TformSCHEDULEDeleteSchedule&>(d);
        DeleteLessonDialog dialog(logic, *ctx_);
        dialog.show();
        part<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
        if (dialog.isVisible())
            dialog.reject();
        return logic.ModalResult;
    };
    const struct {
        MsgResult answer;
        int deleted;
    } cases[] = {{MsgResult::No, 0}, {MsgResult::Yes, 1}};
    for (const auto& c : cases) {
        // shown is cleared and exactly one answer queued, so each case sees only its own question.
        ui_.clear();
        ui_.answers = {c.answer};
        const int before = lessonCount();
        focusCell(filledCell());
        view_->grid()->setFocus();
        pressKey(view_->grid(), Qt::Key_Delete);
        ASSERT_EQ(ui_.shown.size(), 1) << ui_.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(ui_.shown.first().caption, QStringLiteral("Подтверждение"));
        EXPECT_TRUE(ui_.shown.first().text.contains(QStringLiteral("УДАЛИТЬ"))) << ui_.lastText().toStdString();
        EXPECT_EQ(lessonCount(), before - c.deleted);
    }
}

TEST_F(BoardUi, ClosingTheLessonEditorAsksOnlyWhenTheClerkChangedSomething) {
    focusCell(emptyCell());
    enum class Way { Escape, CloseBox, CancelButton };
    const struct {
        const char* name;
        Way way;
        bool change;
        // With an empty list the default button answers, and the checks below expect that to be
        // No.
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
        // Each case gets a fresh editor and dialog, so no change or result carries over.
        TformSCHEDULESetSchedule editor(*ctx_);
        editor.Tag = TformSCHEDULESetSchedule::kAdd;
        LessonEditorDialog dialog(editor, *ctx_);
        dialog.show();
        if (c.change) {
            auto* subject = part<QComboBox>(dialog, QStringLiteral("cbSubject"));
            ASSERT_GT(subject->count(), 1);
            // The picked item always differs from the current one (item 1 when index 0 is current,
            // otherwise item 0), so the subject really changes.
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
        // A closed editor reports mrCancel; one kept open still reports mrNone.
        EXPECT_EQ(editor.ModalResult, c.closed ? mrCancel : mrNone) << c.name;
    }
}

}  // namespace
}  // namespace tt::test
