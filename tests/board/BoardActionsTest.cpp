// The board's actions: their common checks and messages, the lesson clipboard and the captions
// of the copy actions.

#include "support/BoardFixture.h"

namespace tt::test {
namespace {

// An empty subclass gives the suite its own name, so that the last line can run it on both
// engines.
class BoardActions : public BoardTest {};

// The checks come in a fixed order. A missing focus, or focus on the pair column, is answered
// before the cell is looked at. Only then does an empty cell get its own message, except that
// delete asks for a lesson instead.
TEST_P(BoardActions, CommonChecksAndCellAnswers) {
    TformSchedule& b = openBoard();
    EXPECT_FALSE(b.ActionCopyLesson.enabled);  // nothing focused yet
    EXPECT_FALSE(b.ActionCopyLesson2.enabled);
    b.setFocusedCell(-1, -1);
    b.ActionEditExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не выбрана ячейка."));
    focus(0, 1);  // the pair column is no cell
    b.ActionDeleteExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не выбрана ячейка."));

    focus(1, 1);
    b.ActionEditExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Выбранная ячейка пуста."));
    b.ActionDeleteExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не выбрано занятие."));
    b.ActionChangeAuditoryExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Выбранная ячейка пуста."));
    b.ActionCopyLessonExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Выбранная ячейка пуста."));

    // An odd and an even lesson in the default slot fill both halves of the cell, so adding there
    // must be refused with a message and no dialog.
    LessonSpec odd;
    odd.parity = 1;
    insertLesson(db(), odd);
    LessonSpec even;
    even.parity = 2;
    insertLesson(db(), even);
    b.ActionRefreshExecute();
    // Cleared so that the checks below see only what the add produced.
    ui.clear();
    b.ActionAddExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не удастся в выбранную ячейку установить занятие, т.к. она заполнена."));
    EXPECT_TRUE(ui.dialogsShown.isEmpty());
    for (const QString& caption : ui.texts())
        EXPECT_FALSE(caption.isEmpty());
}

// Copy takes the odd half or the every-week lesson, and copy 2 takes the even half. The caption
// changes, to the odd or the plain one, only when copy is enabled; otherwise it keeps the previous
// caption, so Tuesday leaves Monday's odd caption.
TEST_P(BoardActions, CopyStateFollowsTheFocusedCellsMark) {
    // Monday: odd only; Tuesday: even only; Wednesday: both; Thursday: every week; Friday: none.
    for (const auto& [day, parity] : QList<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 1}, {3, 2}, {4, 0}}) {
        LessonSpec l;
        l.day = day;
        l.parity = parity;
        insertLesson(db(), l);
    }
    TformSchedule& b = openBoard();
    struct Expect {
        int day;
        bool copy;
        bool copyEven;
        const char* caption;
    };
    for (const Expect& e : {Expect{1, true, false, "Копировать нечетное занятие"}, Expect{2, false, true, nullptr},
                            Expect{3, true, true, "Копировать нечетное занятие"},
                            Expect{4, true, false, "Копировать занятие"}, Expect{5, false, false, nullptr}}) {
        SCOPED_TRACE(e.day);
        const QString before = b.ActionCopyLesson.caption;
        focus(e.day, 1);
        EXPECT_EQ(b.ActionCopyLesson.enabled, e.copy);
        EXPECT_EQ(b.ActionCopyLesson2.enabled, e.copyEven);
        EXPECT_EQ(b.ActionCopyLesson.caption, e.caption ? QString::fromUtf8(e.caption) : before);
        // The tool button's hint is kept equal to the caption on every focus.
        EXPECT_EQ(b.ToolButtonCopyLessonHint, b.ActionCopyLesson.caption);
    }
    // Focusing the pair column changes nothing.
    focus(0, 1);
    EXPECT_FALSE(b.ActionCopyLesson.enabled);
}

// Copying the odd half of Monday pair 1 puts day 1, pair 1, week 1 on the clipboard. The even copy
// changes only the week, to 2. A refresh refills the grid and so empties the clipboard back to
// zeros.
TEST_P(BoardActions, CopyFillsTheClipboardAndEveryFillEmptiesIt) {
    LessonSpec both;
    both.parity = 1;
    insertLesson(db(), both);
    both.parity = 2;
    insertLesson(db(), both);
    TformSchedule& b = openBoard();
    EXPECT_FALSE(b.ActionPasteLesson.enabled);  // the first fill disabled it
    focus(1, 1);
    b.ActionCopyLessonExecute();
    EXPECT_EQ(std::make_tuple(b.CopyWeekDay, b.CopyPairNumber, b.CopyEveryWeek), std::make_tuple(1, 1, 1));
    EXPECT_TRUE(b.ActionPasteLesson.enabled);
    b.ActionCopyLesson2Execute();
    EXPECT_EQ(b.CopyEveryWeek, 2);
    b.ActionRefreshExecute();
    EXPECT_EQ(std::make_tuple(b.CopyWeekDay, b.CopyPairNumber, b.CopyEveryWeek), std::make_tuple(0, 0, 0));
    EXPECT_FALSE(b.ActionPasteLesson.enabled);
    EXPECT_EQ(b.focusedRow, 0);  // refresh keeps the focused cell
    EXPECT_EQ(b.focusedColumn, 1);
}

// A second connection turns the every-week lesson into an odd one, so the row the grid shows no
// longer matches the table. The copy ends in an error box and the clipboard is left empty.
TEST_P(BoardActions, CopyingALessonAnotherClerkDeletedIsRefused) {
    LessonSpec l;
    l.parity = 0;
    const int id = insertLesson(db(), l);
    TformSchedule& b = openBoard();
    focus(1, 1);
    exec(database().openAnother(), QStringLiteral("UPDATE SCHSchedule SET EveryWeek = 1 WHERE ID = ?"), {id});
    b.ActionCopyLessonExecute();  // the grid still shows an every-week lesson
    EXPECT_EQ(ui.shown.last().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(ui.lastText(), QStringLiteral("Скопированная ячейка уже не существует в таблице расписания.\r\n"
                                            "Похоже она была удалена другим пользоватедем."));
    EXPECT_EQ(std::make_tuple(b.CopyWeekDay, b.CopyPairNumber, b.CopyEveryWeek), std::make_tuple(0, 0, 0));
    EXPECT_FALSE(b.ActionPasteLesson.enabled);
}

// Paste checks the clipboard before the focus, and the focus before the cell. With nothing copied
// even an empty cell is refused; after a copy, no focus is refused, a full cell is refused, and an
// empty one opens the editor.
TEST_P(BoardActions, PasteChecksTheClipboardTheCellAndThenOpensTheEditor) {
    LessonSpec l;
    insertLesson(db(), l);
    TformSchedule& b = openBoard();
    focus(2, 1);
    b.ActionPasteLessonExecute();
    EXPECT_EQ(ui.lastText(),
              QStringLiteral("Скопированная ячейка не может быть вставлена. Попробуйте скопировать ячейку заново."));
    focus(1, 1);
    b.ActionCopyLessonExecute();
    EXPECT_TRUE(b.ActionPasteLesson.enabled);
    b.setFocusedCell(-1, -1);
    b.ActionPasteLessonExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не выбрана ячейка."));
    LessonSpec odd;
    odd.day = 3;
    odd.parity = 1;
    insertLesson(db(), odd);
    odd.parity = 2;
    insertLesson(db(), odd);
    // No refresh runs after day 3 gains both halves, yet the paste still finds the cell full.
    focus(3, 1);
    b.ActionPasteLessonExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не удастся в выбранную ячейку установить занятие, т.к. она заполнена."));
    // The script answers the editor by its name: it checks that the Tag is 2 and cancels.
    ui.dialogScripts[QStringLiteral("TformSCHEDULESetSchedule")] = [](ModalDialog& d) {
        EXPECT_EQ(d.Tag, 2);
        return mrCancel;
    };
    focus(2, 1);
    b.ActionPasteLessonExecute();
    EXPECT_EQ(ui.dialogsShown.last(), QStringLiteral("TformSCHEDULESetSchedule"));
    EXPECT_TRUE(b.ActionPasteLesson.enabled);  // a cancelled paste keeps the clipboard
}

TT_INSTANTIATE_ON_BOTH_ENGINES(BoardActions);

}  // namespace
}  // namespace tt::test
