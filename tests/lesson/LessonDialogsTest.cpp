// Deleting a lesson and moving it to another auditory, through the dialogs' logic.

#include "support/BoardFixture.h"
#include "support/EditorScript.h"

namespace tt::test {
namespace {

class LessonDialogs : public BoardTest {};

// Cell (1,1) of group 1 holds three lessons: the whole group every week, subgroup 1 in odd weeks
// and subgroup 2 in odd weeks. Deletion must pick the third lesson through parity and subgroup
// alone.
TEST_P(LessonDialogs, DeleteChoosesTheLessonByParityAndSubgroupAndRemovesItsGroups) {
    allowStoredClashes(db());  // the whole group every week and its subgroups in odd weeks
    LessonSpec every;
    every.groups = {1, 2};
    insertLesson(db(), every);
    LessonSpec odd1;
    odd1.parity = 1;
    odd1.subGroup = 1;
    odd1.teacher = 1;
    insertLesson(db(), odd1);
    // odd2 starts as a copy of odd1, so it shares parity 1 and differs only in subgroup, teacher
    // and auditory. Subgroup is then the only field that tells the two odd lessons apart.
    LessonSpec odd2 = odd1;
    odd2.subGroup = 2;
    odd2.teacher = 2;
    odd2.auditory = 2;
    // target is the id that the checks after the dialog expect to be gone.
    const int target = insertLesson(db(), odd2);
    TformSchedule& b = openBoard();
    focus(1, 1);
    // This script runs when the board shows the dialog of this class name. The value it returns is
    // the dialog's result for the board.
    ui.dialogScripts[QStringLiteral("TformSCHEDULEDeleteSchedule")] = [&](ModalDialog& d) {
        auto& dlg = static_cast<TformSCHEDULEDeleteSchedule&>(d);
        dlg.FormShow();
        // Every parity that has a lesson is offered, so the every-week lesson can be reached too.
        EXPECT_EQ(dlg.cell.cbEveryWeek.items, (QStringList{"нечетная", "каждая"}));
        EXPECT_EQ(dlg.cell.cbSubGroup.items, (QStringList{"1", "2"}));
        EXPECT_EQ(dlg.EditFIO, QStringLiteral("Петров Пётр Петрович"));
        // Index 1 is the second subgroup in the list, "2". The click handler is called by hand,
        // and the teacher and auditory fields are expected to follow it.
        dlg.cell.cbSubGroup.index = 1;
        dlg.cbSubGroupClick();
        EXPECT_EQ(dlg.EditFIO, QStringLiteral("Сидорова Анна Ивановна"));
        EXPECT_EQ(dlg.EditAuditoryName, QStringLiteral("102"));
        // A No to the confirmation must leave the dialog open and delete nothing. The Yes queued
        // after it lets the second OK go through.
        ui.answers = {MsgResult::No};
        dlg.cmdOKClick();
        EXPECT_FALSE(dlg.closed());
        EXPECT_EQ(ui.lastText(), QStringLiteral("Вы действительно хотите УДАЛИТЬ текущее занятие с расписания?"));
        ui.answers = {MsgResult::Yes};
        dlg.cmdOKClick();
        return dlg.ModalResult;
    };
    b.ActionDeleteExecute();
    // Only the chosen lesson is gone, with every SCHScheduleGroups row of its own. The other two
    // of the three inserted lessons remain.
    EXPECT_TRUE(scalar(db(), QStringLiteral("SELECT ID FROM SCHSchedule WHERE ID = ?"), {target}).isNull());
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE ScheduleID = ?"), {target}).toInt(), 0);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(), 2);
}

// Another connection deletes the lesson after the board has focused it but before FormShow. The
// dialog then finds no lesson to list, and OK stops at the missing subgroup.
TEST_P(LessonDialogs, DeleteOfALessonAnotherClerkRemovedAsksForASubgroup) {
    LessonSpec l;
    const int id = insertLesson(db(), l);
    TformSchedule& b = openBoard();
    focus(1, 1);
    ui.dialogScripts[QStringLiteral("TformSCHEDULEDeleteSchedule")] = [&](ModalDialog& d) {
        auto& dlg = static_cast<TformSCHEDULEDeleteSchedule&>(d);
        // database().openAnother() is a second connection and stands for a second clerk working at
        // the same time.
        exec(database().openAnother(), QStringLiteral("DELETE FROM SCHSchedule WHERE ID = ?"), {id});
        dlg.FormShow();
        dlg.cmdOKClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Значение поля не введено - Подгруппа."));
        // OK was refused and the dialog is still open, so the script closes it with mrCancel
        // itself.
        return mrCancel;
    };
    b.ActionDeleteExecute();
    // Only the delete dialog was opened; the refusal opened no other dialog.
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonDelete});
}

// The lesson sits in auditory 101 in odd weeks. The free list must leave out 101 and keep 102,
// whose only lesson is even. A room taken after the list was built must be refused at OK.
TEST_P(LessonDialogs, ChangeAuditoryOffersFreeRoomsAndRefusesOneTakenMeanwhile) {
    LessonSpec mine;
    mine.parity = 1;
    mine.auditory = 1;
    const int id = insertLesson(db(), mine);
    // A third auditory gives the list two candidates, so that choosing one row or the other means
    // something.
    exec(db(), QStringLiteral("INSERT INTO Auditoriums (id_auditorium, id_korpus, number, note) VALUES (3, 1, '103', NULL)"));
    LessonSpec evenElsewhere;  // an even lesson of another group in 102: free for odd weeks
    evenElsewhere.groups = {3};
    evenElsewhere.parity = 2;
    evenElsewhere.auditory = 2;
    insertLesson(db(), evenElsewhere);
    TformSchedule& b = openBoard();
    focus(1, 1);
    ui.dialogScripts[QStringLiteral("TformSCHEDULEChangeAuditory")] = [&](ModalDialog& d) {
        auto& dlg = static_cast<TformSCHEDULEChangeAuditory&>(d);
        dlg.FormShow();
        EXPECT_EQ(dlg.EditOldAuditoryName, QStringLiteral("101"));
        EXPECT_EQ(dlg.EditSubGroup, QStringLiteral("<нет>"));
        // The numbers are collected in row order, so the check also fixes the order of the list.
        QStringList rooms;
        for (int i = 0; i < dlg.ADOQFreeAuditory.recordCount(); ++i)
            rooms << dlg.ADOQFreeAuditory.value(i, QStringLiteral("number")).toString();
        EXPECT_EQ(rooms, (QStringList{"102", "103"}));  // its own auditory is not free
        // Another clerk takes 103 between the list and OK.
        LessonSpec thief;
        thief.groups = {2};
        thief.auditory = 3;
        // The thief has the default every-week parity, so it meets the odd lesson's weeks in 103.
        insertLesson(database().openAnother(), thief);
        // Rows are counted from zero: row 1 is 103, the room just taken. Row 0 below is 102.
        dlg.ADOQFreeAuditory.setRecNo(1);
        dlg.cmdOKClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Выбранная аудитория уже не свободна! Похоже, данную аудиторию уже "
                                                "выбрали для другого занятия."));
        EXPECT_FALSE(dlg.closed());
        dlg.ADOQFreeAuditory.setRecNo(0);
        ui.answers = {MsgResult::Yes};
        dlg.cmdOKClick();
        return dlg.ModalResult;
    };
    b.ActionChangeAuditoryExecute();
    // AuditoryID 2 is auditory 102, the row chosen before the accepted OK.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AuditoryID FROM SCHSchedule WHERE ID = ?"), {id}).toInt(), 2);
}

// Ticking the unset box hides the room grid. OK then asks only the removal question, and its Yes
// leaves the lesson with no auditory.
TEST_P(LessonDialogs, UnsetAuditoryAsksOnlyItsOwnQuestion) {
    LessonSpec mine;
    mine.auditory = 1;
    const int id = insertLesson(db(), mine);
    TformSchedule& b = openBoard();
    focus(1, 1);
    ui.dialogScripts[QStringLiteral("TformSCHEDULEChangeAuditory")] = [&](ModalDialog& d) {
        auto& dlg = static_cast<TformSCHEDULEChangeAuditory&>(d);
        dlg.FormShow();
        dlg.chkUnsetAuditory = true;
        EXPECT_FALSE(dlg.gridVisible());
        ui.answers = {MsgResult::Yes};
        dlg.cmdOKClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Вы действительно хотите СНЯТЬ аудиторию для текущего занятия?"));
        return dlg.ModalResult;
    };
    b.ActionChangeAuditoryExecute();
    // A NULL and a 0 both read back as 0 through toInt, so either one passes.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AuditoryID FROM SCHSchedule WHERE ID = ?"), {id}).toInt(), 0);
}

// The picker is built straight from the shared context and not through the board. Its faculty id
// is set to 99, which does not match the faculty offered. The department list still holds the
// user's single faculty, preselected.
TEST_P(LessonDialogs, GroupPickerListsTheUsersFacultiesAndRefusesAnEmptyChoice) {
    openBoard();
    ctx->GroupPickerFacultyID = QStringLiteral("99");
    TformSelectGroup picker(*ctx);
    picker.valAcadYearID = QStringLiteral("1");
    picker.FormShow();
    EXPECT_EQ(picker.cbDepartment.items, QStringList{"ФИТ"});
    EXPECT_EQ(picker.cbDepartment.index, 0);
    // The first course shows the three groups of the fixture. Course index 2 shows none, and
    // pressing select with no row must refuse and keep the picker open.
    EXPECT_EQ(picker.ADOQGroup.recordCount(), 3);
    picker.cbCourse.index = 2;
    picker.cbCourseClick();
    EXPECT_EQ(picker.ADOQGroup.recordCount(), 0);
    picker.cmdSelectClick();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Выберите группу."));
    EXPECT_FALSE(picker.closed());
    picker.cbCourse.index = 1;
    picker.cbCourseClick();
    // Record 2 is the third group, id 3. A double-click acts as select: it writes the id and name
    // into the shared context and closes with mrOk.
    picker.ADOQGroup.setRecNo(2);
    picker.DBGridGroupListDBTVDblClick();
    EXPECT_EQ(ctx->PickedGroupID, QStringLiteral("3"));
    EXPECT_EQ(ctx->PickedGroupName, QStringLiteral("ПМ-11"));
    EXPECT_EQ(picker.ModalResult, mrOk);
}

// The suite runs once per database engine, and GetParam() tells the engine.
TT_INSTANTIATE_ON_BOTH_ENGINES(LessonDialogs);

}  // namespace
}  // namespace tt::test
