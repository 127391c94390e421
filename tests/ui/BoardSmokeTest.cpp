// The schedule board and its lesson dialogs as widgets over their logic, on the demo database:
// the board a clerk sees after the login, adding a lesson through the editor's window, the
// change-auditory window and the teacher picker. Screenshots go to <build>/screenshots for a
// person to look at.

#include "base/ScheduleCodes.h"
#include "board/frmSchedule.h"
#include "lesson/LessonWriter.h"
#include "lesson/frmLessonHistory.h"
#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "lesson/LessonSlotFinder.h"
#include "lesson/frmSlotChoice.h"
#include "pickers/frmSelectEmployee.h"
#include "server/AdminCommand.h"
#include "server/Provisioning.h"
#include "server/Sql.h"
#include "shell/DataMod.h"
#include "shell/frmLogin.h"
#include "support/ScriptedInteraction.h"
#include "ui/LessonDialogs.h"
#include "ui/LessonEditorDialog.h"
#include "ui/LessonHistoryDialog.h"
#include "ui/MainWindow.h"
#include "ui/PickerDialogs.h"
#include "ui/QtUserInteraction.h"
#include "ui/QueryGrid.h"
#include "ui/ScheduleBoardWindow.h"
#include "ui/SlotChoiceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "BoardUi.h"
#include "DemoProgram.h"

namespace tt::test {
namespace {

// The subject as the board writes it (its short name where it has one) of the newest lesson.
QString newestLessonSubject(TDM& dm) {
    // SCHScheduleList supplies the subject text the board shows. The subquery takes the highest ID
    // in SCHSchedule, so right after a single insert this reads the lesson just added.
    QueryObject q(dm, QStringLiteral("newest"));
    q.setSql(QStringLiteral("SELECT SubjectName FROM SCHScheduleList WHERE ID = (SELECT MAX(ID) FROM SCHSchedule)"));
    q.open();
    return q.text(QStringLiteral("SubjectName"));
}

// The fixture has already logged the clerk in and picked a group whose first six pairs hold at
// least three filled cells and one empty cell, so the tests can rely on both kinds of cell.
TEST_F(BoardUi, TheBoardShowsTheGroupsWeekWithItsMenusMergedIntoTheMainWindow) {
    EXPECT_EQ(view_->windowTitle(), QStringLiteral("РАСПИСАНИЕ"));
    EXPECT_EQ(menuTitles(window_->menuBar()),
              QStringList({QStringLiteral("Действия"), QStringLiteral("Правка"), QStringLiteral("Справочник"),
                           QStringLiteral("Отчеты"), QStringLiteral("Документы"), QStringLiteral("Окна")}));

    QTableWidget* grid = view_->grid();
    ASSERT_TRUE(grid->isVisible());
    // There are eleven rows, one per pair, and seven columns. Column 0 labels the pair (row 10
    // reads "XI") and columns 1 to 6 are the days, which is why cellText is indexed with the
    // column minus one.
    EXPECT_EQ(grid->rowCount(), 11);
    EXPECT_EQ(grid->columnCount(), 7);
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Понедельник"));
    EXPECT_EQ(grid->item(10, 0)->text(), QStringLiteral("XI"));
    EXPECT_EQ(grid->rowHeight(0), 96);
    // Every day column gets a readable share of the width.
    EXPECT_GT(grid->columnWidth(1), 140);
    // filledCell gives -1,-1 when no cell qualifies, so the assertion stops the test before the
    // grid is indexed with -1.
    const QPair<int, int> filled = filledCell();
    ASSERT_GE(filled.first, 0);
    const QString shown = grid->item(filled.first, filled.second)->text();
    // The grid shows the logic's cellText after displayText. The two checks below pin that line
    // breaks reach the widget as "\n" alone, never with a carriage return.
    EXPECT_EQ(shown, QtUserInteraction::displayText(board_->cellText[filled.first][filled.second - 1]));
    EXPECT_TRUE(shown.contains(QLatin1Char('\n')));
    EXPECT_FALSE(shown.contains(QLatin1Char('\r')));
    EXPECT_EQ(part<QLabel>(*view_, QStringLiteral("Label4"))->text(), board_->Label4);
    EXPECT_TRUE(board_->Label4.startsWith(QStringLiteral("Cпециальность: ")));

    // The copy actions follow the focused cell: on a filled cell copying becomes possible.
    focusCell(filled);
    // focusCell only sets the grid's current cell. These checks show the view passes it to the
    // logic in the grid's own numbering, with column 0 still counted.
    EXPECT_EQ(board_->focusedRow, filled.first);
    EXPECT_EQ(board_->focusedColumn, filled.second);
    auto* copy = part<QAction>(*view_, QStringLiteral("ActionCopyLesson"));
    EXPECT_TRUE(copy->isEnabled());
    // The widget's text carries an access-key mark, so it is compared with the logic's caption
    // only after withoutAccessKey strips it.
    EXPECT_EQ(withoutAccessKey(copy->text()), board_->ActionCopyLesson.caption);
    EXPECT_EQ(copy->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_C));
    // An empty shown list means the scripted interaction was asked to show no message. lastText
    // supplies the message for the failure output if one was.
    EXPECT_TRUE(ui_.shown.isEmpty()) << ui_.lastText().toStdString();
    saveScreenshot(*window_, QStringLiteral("board.png"));

    // Menu-bar index 3 is "Отчеты" in the order checked above. The menu is popped up only to be
    // grabbed for the screenshot, then hidden so it does not stay open.
    QMenu* reports = window_->menuBar()->actions().at(3)->menu();
    reports->popup(window_->mapToGlobal(QPoint(200, 40)));
    saveScreenshot(*reports, QStringLiteral("menu-reports.png"));
    reports->hide();
}

// The exports are at the end of "Действия"; one of them writes a workbook and hands it to the
// desktop's program.
TEST_F(BoardUi, TheBoardOffersTheFourExportsAndAnExportOpensItsWorkbook) {
    // Index 0 is "Действия". The four exports are expected to be its last entries.
    QMenu* actions = window_->menuBar()->actions().at(0)->menu();
    QStringList captions;
    for (QAction* a : actions->actions())
        captions << withoutAccessKey(a->text());
    const QStringList exports{board_->ActionExportByEmployees.caption, board_->ActionExportByGroups1.caption,
                              board_->ActionExportByGroups2.caption, board_->ActionExportNagruzkiGroups.caption};
    // mid(size - 4) takes the last four captions, so the exports must end the menu, in exactly
    // this order.
    EXPECT_EQ(captions.mid(captions.size() - 4), exports);
    for (QAction* a : actions->actions().mid(actions->actions().size() - 4))
        EXPECT_TRUE(a->isVisible() && a->isEnabled()) << a->text().toStdString();
    QTemporaryDir out;
    // Templates come from the build's TT_TEMPLATES_DIR. The workbook is written into a temporary
    // folder that is removed when out leaves scope.
    board_->exportTemplatesFolder = QStringLiteral(TT_TEMPLATES_DIR);
    board_->exportOutputFolder = out.path();
    part<QAction>(*view_, QStringLiteral("ActionExportByGroups1"))->trigger();
    // openedFiles collects the paths the board asks the desktop to open. Exactly one entry means
    // the export handed over one file.
    ASSERT_EQ(ui_.openedFiles.size(), 1) << ui_.lastText().toStdString();
    EXPECT_TRUE(QFile::exists(ui_.openedFiles.first()));
    EXPECT_TRUE(ui_.openedFiles.first().endsWith(QStringLiteral(".xlsx")));
}

// Adding through the board: Ctrl+N's action opens the editor (here its window, driven as the
// clerk would), the clerk picks a subject and a kind of lesson and saves, and the board shows it.
TEST_F(BoardUi, AClerkAddsALessonThroughTheEditorWindow) {
    // The fixture guarantees an empty cell among the first six pairs, so the new lesson lands
    // where nothing is shown yet.
    const QPair<int, int> cell = emptyCell();
    focusCell(cell);
    QString subject;
    // Scripts are keyed by the logic's class name. When the board runs that modal form, this
    // lambda drives a real window over it and returns the logic's ModalResult as the modal
    // outcome.
    ui_.dialogScripts[QStringLiteral("TformSCHEDULESetSchedule")] = [&](ModalDialog& d) {
        // The static_cast is sound only because the script's key names this class.
        auto& logic = static_cast<TformSCHEDULESetSchedule&>(d);
        LessonEditorDialog dialog(logic, *ctx_);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление: Занятие"));
        // Index 0 of cbWeekDay is the first day, matching grid column 1, hence column minus one.
        EXPECT_EQ(part<QComboBox>(dialog, QStringLiteral("cbWeekDay"))->currentIndex(), cell.second - 1);
        EXPECT_EQ(part<QListWidget>(dialog, QStringLiteral("lbJointGroups"))->item(0)->text(), board_->groupName());
        EXPECT_EQ(part<QComboBox>(dialog, QStringLiteral("cbEveryWeek"))->currentText(), QStringLiteral("каждая"));
        // If the editor's subject list is empty, subject stays empty; the check after the add
        // catches that.
        subject = firstSubject(logic);
        EXPECT_TRUE(pick(part<QComboBox>(dialog, QStringLiteral("cbSubject")), subject));
        // Label5 fills once a subject is picked. The teacher picker test compares this label with
        // the picker's department.
        EXPECT_FALSE(part<QLabel>(dialog, QStringLiteral("Label5"))->text().isEmpty());
        auto* studyType = part<QComboBox>(dialog, QStringLiteral("cbStudyType"));
        EXPECT_TRUE(pick(studyType, studyType->itemText(0)));
        // Weeks 1 to 16, picked in the boxes, reach the logic as keys.
        EXPECT_TRUE(pick(part<QComboBox>(dialog, QStringLiteral("DBLookupComboBox1")), QStringLiteral("1")));
        EXPECT_TRUE(pick(part<QComboBox>(dialog, QStringLiteral("DBLookupComboBox2")), QStringLiteral("16")));
        EXPECT_TRUE(logic.DBLookupComboBox1.chosen());
        saveScreenshot(dialog, QStringLiteral("lesson-editor.png"));
        // Clicking OK must both close the window and accept it, and the logic's result then goes
        // back to the board.
        part<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return logic.ModalResult;
    };
    // The count is taken before the action so the add can be checked as exactly one new row.
    const int before = lessonCount();
    part<QAction>(*view_, QStringLiteral("ActionAdd"))->trigger();
    EXPECT_TRUE(ui_.shown.isEmpty()) << ui_.lastText().toStdString();
    EXPECT_EQ(lessonCount(), before + 1);
    const QString shown = view_->grid()->item(cell.first, cell.second)->text();
    EXPECT_FALSE(subject.isEmpty());
    // The comparison uses the newest row's subject rather than subject, since the board writes the
    // short name where there is one.
    EXPECT_TRUE(shown.contains(newestLessonSubject(dm_))) << shown.toStdString();
    // The focused cell stays where it was.
    EXPECT_EQ(view_->grid()->currentRow(), cell.first);
    EXPECT_EQ(view_->grid()->currentColumn(), cell.second);
}

// "Подобрать время" from the board's menu: the editor opens with the window of places, which lists
// every slot of the week with the ranking rule; Enter applies the chosen place to the editor.
TEST_F(BoardUi, TheSlotChoiceWindowAppliesAPlaceToTheEditor) {
    focusCell(emptyCell());
    // appliedDay stays 0 unless the chosen place fits; only then is the editor expected to show
    // the applied day.
    int appliedDay = 0;
    // Both forms are scripted because the action runs both. The expected list at the end names the
    // editor before the slot window.
    ui_.dialogScripts[QStringLiteral("TformSlotChoice")] = [&](ModalDialog& d) {
        auto& logic = static_cast<TformSlotChoice&>(d);
        SlotChoiceDialog dialog(logic, *ctx_);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Подобрать время"));
        auto* table = part<QTableWidget>(dialog, QStringLiteral("GridSlots"));
        // The table has one row for each day and pair, whether or not the place fits.
        EXPECT_EQ(table->rowCount(), codes::kWeekDays * codes::kPairs);
        EXPECT_EQ(part<QLabel>(dialog, QStringLiteral("LabelRankingRule"))->text(), LessonSlotFinder::rankingRule());
        // A header click sorts by the day; the row the clerk then sees chosen is the logic's row.
        table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        table->setCurrentCell(0, 0);
        EXPECT_EQ(logic.places.at(logic.slotIndex).day, codes::kWeekDays);
        saveScreenshot(dialog, QStringLiteral("slot-choice.png"));
        appliedDay = logic.places.at(logic.slotIndex).fits ? codes::kWeekDays : 0;
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // Return goes to the dialog itself, as a key press from the clerk would.
        QApplication::sendEvent(&dialog, &enter);
        // If Enter did not close the logic, rejecting ends the window so the script can return.
        if (!logic.closed())
            dialog.reject();
        return logic.ModalResult;
    };
    ui_.dialogScripts[QStringLiteral("TformSCHEDULESetSchedule")] = [&](ModalDialog& d) {
        auto& logic = static_cast<TformSCHEDULESetSchedule&>(d);
        LessonEditorDialog dialog(logic, *ctx_);
        dialog.show();
        // With no fitting place nothing is applied, so the day is left unchecked.
        if (appliedDay != 0) {
            EXPECT_EQ(part<QComboBox>(dialog, QStringLiteral("cbWeekDay"))->currentIndex(), appliedDay - 1);
        }
        EXPECT_NE(part<QPushButton>(dialog, QStringLiteral("cmdFindSlot")), nullptr);
        dialog.reject();
        return logic.ModalResult;
    };
    part<QAction>(*view_, QStringLiteral("ActionFindSlot"))->trigger();
    // Each expected form must appear exactly once in the dialogs the scripted interaction records.
    EXPECT_EQ(ui_.takeDialogsShown(), (QStringList{QStringLiteral("TformSCHEDULESetSchedule"), QStringLiteral("TformSlotChoice")}));
}

TEST_F(BoardUi, ChangeAuditoryListsFreeAuditoriesOfTheFocusedLesson) {
    focusCell(filledCell());
    // The logic and its window are built directly, without the board's action, over the cell
    // focused just before.
    TformSCHEDULEChangeAuditory logic(*ctx_);
    ChangeAuditoryDialog dialog(logic, *ctx_);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Сменить аудиторию"));
    EXPECT_FALSE(part<QLineEdit>(dialog, QStringLiteral("EditSubjectName"))->text().isEmpty());
    QueryGrid* free = dialog.freeAuditories();
    ASSERT_GT(free->model()->rowCount(), 0);
    // The count label reads "Всего: " followed by the free-auditory query's record count.
    EXPECT_EQ(free->countLabel()->text(), QStringLiteral("Всего: %1").arg(logic.ADOQFreeAuditory.recordCount()));
    // The grid's current row is the query's.
    free->view()->setCurrentIndex(free->model()->index(2, 0));
    // Selecting model row 2 must make the query's record number 2, so grid rows and record numbers
    // use the same base.
    EXPECT_EQ(logic.ADOQFreeAuditory.recNo(), 2);
    saveScreenshot(dialog, QStringLiteral("change-auditory.png"));

    auto* unset = part<QCheckBox>(dialog, QStringLiteral("chkUnsetAuditory"));
    // Ticking "unset" sets the logic's flag and hides the free-auditory grid, since no auditory
    // will be chosen.
    unset->click();
    EXPECT_TRUE(logic.chkUnsetAuditory);
    EXPECT_FALSE(free->isVisible());
    dialog.reject();
    // reject leaves the logic with mrCancel.
    EXPECT_EQ(logic.ModalResult, mrCancel);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(BoardUi, TheHistoryWindowListsAChangeAndBringsTheLessonBack) {
    const QPair<int, int> cell = filledCell();
    focusCell(cell);
    QueryObject q(dm_, QStringLiteral("focused"));
    // The focused cell's column is WeekDayID and its row plus one is PairNumber. ORDER BY ID takes
    // the lowest ID when one cell holds several lessons.
    q.setSql(QStringLiteral("SELECT ID, EveryWeek, AuditoryID FROM SCHScheduleList WHERE GroupID = ? AND AcadYearID = ? AND "
                            "IsSemestrAutumn = ? AND WeekDayID = ? AND PairNumber = ? ORDER BY ID"),
             {board_->groupId().toInt(), board_->academicYearId().toInt(), board_->IsSemestrAutumn, cell.second,
              cell.first + 1});
    q.open();
    const int lesson = q.integer(QStringLiteral("ID"));
    const int auditory = q.integer(QStringLiteral("AuditoryID"));
    // The lesson needs an auditory so that removing it is a visible change and the revert can
    // restore a non-zero value.
    ASSERT_NE(auditory, 0);
    const conflicts::Slot slot{board_->academicYearId().toInt(), board_->IsSemestrAutumn, cell.second, cell.first + 1};
    LessonWriter writer(dm_);
    // The author is the logged-in user, which the history then lists as "clerk".
    writer.setAuthor(ctx_->CurrentUserId);
    // Auditory 0 takes the lesson's auditory away while keeping its EveryWeek value; the history
    // describes this as "без аудитории".
    ASSERT_TRUE(writer.changeAuditory(lesson, slot, q.integer(QStringLiteral("EveryWeek")), 0));

    TformLessonHistory logic(*ctx_);
    // The history window is given the same group, semester, day and pair the change was written
    // for.
    logic.yearId = slot.year;
    logic.autumn = slot.autumn;
    logic.groupId = board_->groupId().toLongLong();
    logic.groupName = board_->groupName();
    logic.day = slot.day;
    logic.pair = slot.pair;
    LessonHistoryDialog dialog(logic, *ctx_);
    dialog.show();
    // Queued events are processed before the list is read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.windowTitle().startsWith(QStringLiteral("История: ") + board_->groupName()));
    QTableWidget* list = dialog.list();
    // The demo's history for this slot holds only the change just made.
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("Смена аудитории"));
    EXPECT_EQ(list->item(0, 1)->text(), QStringLiteral("clerk"));
    EXPECT_TRUE(list->item(0, 5)->text().contains(QStringLiteral("без аудитории")));
    list->setCurrentCell(0, 0);
    saveScreenshot(dialog, QStringLiteral("history.png"));
    // The revert asks a question first; the scripted Yes lets it go ahead.
    ui_.answers = {MsgResult::Yes};
    part<QPushButton>(dialog, QStringLiteral("btnRevert"))->click();
    // The revert adds its own entry rather than removing the change, and the newest entry is
    // listed first.
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->item(0, 2)->text(), QStringLiteral("Возврат"));
    QueryObject after(dm_, QStringLiteral("after"));
    after.setSql(QStringLiteral("SELECT AuditoryID FROM SCHSchedule WHERE ID = ?"), {lesson});
    after.open();
    // The lesson's auditory is back to the value read before the change.
    EXPECT_EQ(after.integer(QStringLiteral("AuditoryID")), auditory);
    dialog.reject();
    EXPECT_EQ(logic.ModalResult, mrOk);  // the board reads the cell again
}

TEST_F(BoardUi, TheTeacherPickerListsTheSubjectsDepartmentAndShowsATeachersWeek) {
    focusCell(emptyCell());
    TformSCHEDULESetSchedule editor(*ctx_);
    editor.Tag = TformSCHEDULESetSchedule::kAdd;
    // The editor gets a window so the subject is picked the way a clerk would pick it.
    LessonEditorDialog editorWindow(editor, *ctx_);
    editorWindow.show();
    ASSERT_TRUE(pick(part<QComboBox>(editorWindow, QStringLiteral("cbSubject")), firstSubject(editor)));
    // The picker reads the board's open editor; it is cleared at the end because editor is a local
    // that goes away with the test.
    board_->openDialog = &editor;

    TformSelectEmployee logic(*ctx_);
    SelectEmployeeDialog dialog(logic, *ctx_);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Выбор преподавателя"));
    EXPECT_EQ(part<QComboBox>(dialog, QStringLiteral("cbDepartment"))->currentText(), editor.Label5);
    QueryGrid* teachers = dialog.teachers();
    ASSERT_GT(teachers->model()->rowCount(), 0);
    // The first teacher of the department with lessons this semester.
    bool shown = false;
    // cxButton2 loads the current teacher's week. At most 30 teachers are tried, stopping at the
    // first with lessons.
    for (int row = 0; row < teachers->model()->rowCount() && row < 30 && !shown; ++row) {
        teachers->view()->setCurrentIndex(teachers->model()->index(row, 0));
        part<QPushButton>(dialog, QStringLiteral("cxButton2"))->click();
        shown = dialog.timetable()->model()->rowCount() > 0;
    }
    ASSERT_TRUE(shown);
    // Label3 names the teacher at the query's current record.
    EXPECT_EQ(part<QLabel>(dialog, QStringLiteral("Label3"))->text(), logic.ADOQEmployeePPS.text(QStringLiteral("t_fio")));

    // Typing filters the list as the logic does.
    auto* name = part<QLineEdit>(dialog, QStringLiteral("EditEmployeeFIO"));
    const QString fio = logic.ADOQEmployeePPS.text(QStringLiteral("t_fio"));
    // The first five letters of the shown teacher's name serve as the filter, so that teacher
    // stays in the list.
    name->setText(fio.left(5));
    EXPECT_EQ(logic.EditEmployeeFIO, fio.left(5));
    // The grid's rows follow the logic's filtered row count.
    EXPECT_EQ(teachers->model()->rowCount(), logic.rowCount());
    saveScreenshot(dialog, QStringLiteral("teacher-picker.png"));

    part<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
    EXPECT_EQ(logic.ModalResult, mrOk);
    // OK hands the picked teacher's name to the shared context.
    EXPECT_FALSE(ctx_->PickedEmployeeName.isEmpty());
    board_->openDialog = nullptr;
}


}  // namespace
}  // namespace tt::test
