// The lesson editor through its logic and a scripted clerk, on both engines: what it offers in
// each mode, every refusal, and what it writes.

#include "support/BoardFixture.h"
#include "support/EditorScript.h"
#include "server/Provisioning.h"

#include <QSqlError>
#include <QSqlQuery>

namespace tt::test {
namespace {

// Adds two teaching times to the board fixture, so the editor's time list has something to offer.
class LessonEditor : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // When the base setup skipped the test, there is no database to insert into, so the rest
        // is not run.
        if (IsSkipped())
            return;
        // Time 2, '09:40-11:10', is the one that later tests put on stored lessons and expect back
        // in DBLookupComboBox3.
        exec(db(), QStringLiteral("INSERT INTO SCHTime (id_time, Time_, sort) VALUES (1, '08:00-09:30', 1), (2, '09:40-11:10', 2)"));
        provision::syncIdentities(db());
    }

    // Picks the minimum a save needs: the subject and the kind of lesson.
    static void fillRequired(TformSCHEDULESetSchedule& e) {
        ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Математический анализ")));
        e.cbSubjectClick();
        ASSERT_TRUE(choose(e.cbStudyType, QStringLiteral("лекция")));
    }

    // Both counts take the whole table, so tests that clear SCHSchedule get totals of their own
    // rows only.
    int lessonCount() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(); }
    int groupRowCount() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups")).toInt(); }
};

// Adding to an empty cell should store the defaults. Those are every week, no subgroup, subject 1
// with its department 1, and weeks 1 to 16. There is no time, no date, no teacher and no auditory,
// and the current user is the writer.
TEST_P(LessonEditor, AddOnAnEmptyCellWritesTheLessonWithItsDefaults) {
    TformSchedule& b = openBoard();
    // focus takes the day first, then the pair, as the WeekDay and PairN check below shows.
    focus(2, 3);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        EXPECT_EQ(e.Caption, QStringLiteral("Добавление: Занятие"));
        EXPECT_EQ(e.cbEveryWeek.items, (QStringList{"каждая", "нечетная", "четная"}));
        // Ten subgroup entries, with "<нет>" (no subgroup) selected on a new lesson.
        EXPECT_EQ(e.cbSubGroup.items.size(), 10);
        EXPECT_EQ(e.cbSubGroup.text(), QStringLiteral("<нет>"));
        EXPECT_EQ(e.lbJointGroups, QStringList{"ИВТ-11"});
        EXPECT_EQ(e.cbSubject.items, (QStringList{"Математический анализ", "Программирование"}));
        EXPECT_EQ(e.cbStudyType.items, (QStringList{"лекция", "практика", "лабораторная"}));
        EXPECT_EQ(std::make_pair(e.WeekDay, e.PairN), std::make_pair(2, 3));
        EXPECT_FALSE(e.DBLookupComboBox1.chosen());  // the group had no lesson, so no current row
        fillRequired(e);
        EXPECT_EQ(e.Label5, QStringLiteral("Кафедра прикладной математики"));
        e.cmdOKClick();
    });
    b.ActionAddExecute();
    // No message box at all was shown; on failure the last text is printed.
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
    // The columns are read by position, so the expected values below follow this column order.
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT WeekDayID, PairNumber, EveryWeek, SubGroup, SubjectID, KafedraID, "
                                            "beg_nedeli, end_nedeli, id_time, Sh_Date, ZUR_user, EmployeeID, AuditoryID "
                                            "FROM SCHSchedule"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 0);
    EXPECT_EQ(q.value(3).toInt(), 0);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(q.value(5).toInt(), 1);
    EXPECT_EQ(q.value(6).toInt(), 1);
    EXPECT_EQ(q.value(7).toInt(), 16);
    EXPECT_TRUE(q.value(8).isNull());
    EXPECT_TRUE(q.value(9).isNull());
    EXPECT_EQ(q.value(10).toInt(), ids.user);
    EXPECT_EQ(q.value(11).toInt(), 0);
    EXPECT_EQ(q.value(12).toInt(), 0);
    // mark takes the pair first, then the day, the reverse of focus. Cell (day 2, pair 3) is read
    // here as mark(3, 2).
    EXPECT_EQ(b.mark(3, 2), 4);  // the board was refreshed
}

// A subgroup-1 lesson of one parity leaves only the parities still open in the cell. Existing odd
// offers even, existing even offers odd, and existing every-week offers every-week again, for
// another subgroup.
TEST_P(LessonEditor, ParityListFollowsTheCellsAnswer) {
    struct Case {
        QList<int> existing;
        QStringList offered;
    };
    for (const Case& c : {Case{{1}, {"четная"}}, Case{{2}, {"нечетная"}}, Case{{0}, {"каждая"}}}) {
        // Each case starts from an empty schedule, and the board is reopened so it reads the new
        // cell.
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        for (const int parity : c.existing) {
            LessonSpec l;
            l.parity = parity;
            l.subGroup = 1;
            insertLesson(db(), l);
        }
        TformSchedule& b = openBoard();
        focus(1, 1);
        QStringList offered;
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) { offered = e.cbEveryWeek.items; });
        b.ActionAddExecute();
        EXPECT_EQ(offered, c.offered);
    }
}

// The checks are walked in the order the editor makes them: week, subgroup, group, kind of lesson,
// subject, duplicate groups, busy group, non-working slot of a group, busy teacher and auditory,
// and non-working slot of the teacher. Each refusal must leave the dialog open.
TEST_P(LessonEditor, EveryRefusalBeforeWritingLeavesTheDialogOpen) {
    LessonSpec busy;
    busy.groups = {2};
    busy.teacher = 1;
    busy.auditory = 1;
    insertLesson(db(), busy);
    // Marks slot (1,1) as non-working for group 3, the id coming first.
    insertDayOff(db(), QStringLiteral("SCHDayOffGroups"), 3, 1, 1);
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        // Presses OK, requires the dialog to stay open, and returns the refusal text.
        auto save = [&] {
            e.cmdOKClick();
            EXPECT_FALSE(e.closed());
            return ui.lastText();
        };
        // Index -1 means nothing is selected in the combo.
        e.cbEveryWeek.index = -1;
        EXPECT_EQ(save(), QStringLiteral("Значение поля не введено - Неделя."));
        e.cbEveryWeek.index = 0;
        e.cbSubGroup.index = -1;
        EXPECT_EQ(save(), QStringLiteral("Значение поля не введено - Подгруппа."));
        e.cbSubGroup.index = 0;
        // The joint group lists are saved here and restored after the empty-group refusal, so that
        // the later steps have the board's group again.
        const QStringList groups = e.strJointGroupIDs;
        const QStringList names = e.lbJointGroups;
        e.strJointGroupIDs.clear();
        e.lbJointGroups.clear();
        EXPECT_EQ(save(), QStringLiteral("Значение поля не введено - Группа."));
        e.strJointGroupIDs = groups;
        e.lbJointGroups = names;
        // With groups back, the kind of lesson is still unset, which shows it is checked before
        // the subject.
        EXPECT_EQ(save(), QStringLiteral("Значение поля не введено - Вид занятий."));
        e.cbStudyType.index = 0;
        EXPECT_EQ(save(), QStringLiteral("Значение поля не введено - Дисциплина."));
        fillRequired(e);
        // The board's group 1 is added a second time. The duplicate is refused with no statement
        // sent to the server.
        e.strJointGroupIDs << QStringLiteral("1");
        e.lbJointGroups << QStringLiteral("ИВТ-11");
        const int sent = int(dm.statementCount());
        EXPECT_EQ(save(), QStringLiteral("В списке поточных групп существуют повторяющиеся группы. Пожалуйста, удалите их."));
        EXPECT_EQ(int(dm.statementCount()), sent);  // refused before any server call
        e.strJointGroupIDs = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
        e.lbJointGroups = {QStringLiteral("ИВТ-11"), QStringLiteral("ИВТ-12"), QStringLiteral("ПМ-11")};
        // ИВТ-12 (group 2) holds the busy lesson in this slot.
        EXPECT_EQ(save(), QStringLiteral("Группа ИВТ-12 в указанный день и пару занята!"));
        e.strJointGroupIDs = {QStringLiteral("1"), QStringLiteral("3")};
        e.lbJointGroups = {QStringLiteral("ИВТ-11"), QStringLiteral("ПМ-11")};
        // Without group 2, the non-working slot of group 3 refuses the save. The message lists the
        // groups of the list.
        EXPECT_EQ(save(), QStringLiteral("Выбранный день недели и пара указаны для группы ИВТ-11\r\nПМ-11\r\n как неучебный!!"));
        e.strJointGroupIDs = {QStringLiteral("1")};
        e.lbJointGroups = {QStringLiteral("ИВТ-11")};
        // A busy teacher and auditory: Cancel stores nothing. The clerk is asked with no
        // transaction open, so no other clerk waits on the answer.
        ctx->PickedEmployeeID = 1;
        ctx->PickedAuditoryID = 1;
        ui.answers = {MsgResult::Cancel};
        int asked = 0;
        ui.onAsk = [&](const Message&) {
            ++asked;
            EXPECT_FALSE(ctx->DM.inTransaction());
        };
        save();
        ui.onAsk = nullptr;
        EXPECT_EQ(asked, 1);
        // The question joins the teacher's short name and the room, then the holding lesson's
        // subject and group.
        EXPECT_EQ(ui.shown.last().caption, QStringLiteral("Внимание!!!"));
        EXPECT_EQ(ui.lastText(), QStringLiteral("Объект \"Петров П.П., 101\" в указанный день и пару занят! \r \r "
                                                "Математический анализ (ИВТ-12) \r \r  Вы все равно хотите добавить??? "));
        // Still only the busy lesson: the Cancel wrote nothing.
        EXPECT_EQ(lessonCount(), 1);
        // OK goes on to the non-working checks of the teacher.
        insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 1, 1);
        ui.answers = {MsgResult::Ok};
        EXPECT_EQ(save(), QStringLiteral("Выбранный день недели и пара указаны для объекта \"Петров П.П.\" как нерабочий!!"));
        // Once the clerk accepts the clash and the teacher works, the lesson is written.
        exec(db(), QStringLiteral("DELETE FROM SCHDayOffEmployees"));
        ui.answers = {MsgResult::Ok};
        e.cmdOKClick();
        EXPECT_TRUE(e.closed());
    });
    b.ActionAddExecute();
    EXPECT_EQ(lessonCount(), 2);
}

// The server refuses a cell that cannot take the lesson even when the editor's own lists are got
// round. Subgroup 1 in odd weeks is taken, and subgroup 2 is not.
TEST_P(LessonEditor, CellThatCannotTakeTheLessonIsRefused) {
    LessonSpec sub;
    sub.subGroup = 1;
    sub.parity = 1;
    insertLesson(db(), sub);
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        // The cell holds an odd lesson of subgroup 1; only even weeks are offered. Move to the
        // odd parity by hand to see the server refuse the cell.
        e.cbEveryWeek.items = {QStringLiteral("нечетная")};
        // strEveryWeekIDs runs parallel to cbEveryWeek.items, so both are replaced to keep one id
        // per entry.
        e.strEveryWeekIDs = {QStringLiteral("1")};
        e.cbEveryWeek.index = 0;
        // Index 1 is subgroup "1", the same as the stored odd lesson; index 2 below is subgroup
        // "2".
        e.cbSubGroup.index = 1;
        fillRequired(e);
        e.cmdOKClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Не удается установить на текущий день недели и текущую пару выбранное "
                                                "занятие, т.к. выбранная ячейка в расписании уже занята!"));
        e.cbSubGroup.index = 2;  // subgroup 2 fits
        e.cmdOKClick();
        EXPECT_TRUE(e.closed());
    });
    b.ActionAddExecute();
    EXPECT_EQ(lessonCount(), 2);
}

// A group added through the picker joins the board's group. The first group cannot be removed.
// Saving writes one SCHScheduleGroups row per group.
TEST_P(LessonEditor, StreamGroupsAreAddedThroughThePickerAndWrittenInOneInsert) {
    TformSchedule& b = openBoard();
    focus(1, 1);
    // The scripted picker answers with ПМ-11 (group 3) when the editor opens it.
    scriptGroupPicker(ui, QStringLiteral("ПМ-11"));
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        e.cmdSelectGroupsClick();
        EXPECT_EQ(e.lbJointGroups, (QStringList{"ИВТ-11", "ПМ-11"}));
        // The editor hands its faculty to the picker through the shared context before opening it.
        EXPECT_EQ(ctx->GroupPickerFacultyID, QStringLiteral("1"));
        e.lbJointGroupsIndex = 0;
        e.cmdDeleteGroupsClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Нельзя удалить первую в списке группу!"));
        fillRequired(e);
        dm.resetStatementCount();
        e.cmdOKClick();
        EXPECT_TRUE(e.closed());
    });
    b.ActionAddExecute();
    // Two group rows belong to the one lesson. The schedule list view for group 3 shows both group
    // names joined by ", ".
    EXPECT_EQ(groupRowCount(), 2);
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT Groups FROM SCHScheduleList WHERE GroupID = 3"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ИВТ-11, ПМ-11"));
}

// The joint group list holds at most 30 entries, and a 31st is refused before the picker opens.
// Removing a group asks first with No as the default, and a Yes moves the selection back to 0.
TEST_P(LessonEditor, GroupListLimitAndRemovalQuestion) {
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptGroupPicker(ui, QStringLiteral("ИВТ-12"));
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        // i runs from 1 to 28, adding 28 fillers with ids 101 to 128 to the board's group: 29 in
        // all.
        for (int i = 1; i < 29; ++i) {
            e.lbJointGroups << QStringLiteral("X");
            e.strJointGroupIDs << QString::number(100 + i);
        }
        e.cmdSelectGroupsClick();  // 29 rows: one more may be added
        EXPECT_EQ(e.lbJointGroups.size(), 30);
        e.cmdSelectGroupsClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Количество поточных групп не должно быть больше 30!"));
        EXPECT_EQ(e.lbJointGroups.size(), 30);
        // Index 29 is the group the picker has just added, the last of 30.
        e.lbJointGroupsIndex = 29;
        ui.answers = {MsgResult::No};
        e.cmdDeleteGroupsClick();
        EXPECT_EQ(e.lbJointGroups.size(), 30);
        EXPECT_EQ(ui.shown.last().defaultButton, MsgResult::No);
        ui.answers = {MsgResult::Yes};
        e.cmdDeleteGroupsClick();
        EXPECT_EQ(e.lbJointGroups.size(), 29);
        EXPECT_EQ(e.lbJointGroupsIndex, 0);
    });
    b.ActionAddExecute();
    // The picker opened once: the refused 31st group did not open it.
    EXPECT_EQ(ui.takeDialogsShown(), (QStringList{kLessonEditor, kGroupPicker}));
}

// A copied lesson with teacher 2, auditory 2 and groups {3, 1} is pasted into cell (day 4, pair
// 2). Subgroup 3 comes across, and subgroup 6 shows as "<нет>". The board's group ИВТ-11 leads the
// list even though the stored order puts group 3 first.
TEST_P(LessonEditor, PasteTakesTheCopiedLessonAndItsSubgroupUpToFour) {
    for (const int subGroup : {3, 6}) {
        SCOPED_TRACE(subGroup);
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        LessonSpec l;
        l.subGroup = subGroup;
        l.teacher = 2;
        l.auditory = 2;
        l.groups = {3, 1};
        insertLesson(db(), l);
        TformSchedule& b = openBoard();
        focus(1, 1);
        b.ActionCopyLessonExecute();
        focus(4, 2);
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
            // The two cases split on the limit of four: 3 keeps its subgroup, and 6 shows "<нет>".
            EXPECT_EQ(e.cbSubGroup.text(), subGroup == 3 ? QStringLiteral("3") : QStringLiteral("<нет>"));
            EXPECT_EQ(e.EditEmployeeFIO, QStringLiteral("Сидорова Анна Ивановна"));
            EXPECT_EQ(e.EditAuditoryName, QStringLiteral("102"));
            EXPECT_EQ(e.cbSubject.text(), QStringLiteral("Математический анализ"));
            EXPECT_EQ(e.lbJointGroups, (QStringList{"ИВТ-11", "ПМ-11"}));
            e.cmdOKClick();
            EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
        });
        b.ActionPasteLessonExecute();
        EXPECT_EQ(b.mark(2, 4), 4);
        EXPECT_FALSE(b.ActionPasteLesson.enabled);  // the refresh emptied the clipboard
    }
}

// A pasted lesson keeps the board's group first and locked, and carries the copied lesson's
// teaching weeks and time, whatever lesson the board's current row is.
TEST_P(LessonEditor, PasteKeepsTheBoardsGroupFirstAndTheCopiedWeeksAndTime) {
    // A stream group whose name sorts before the board's group (a second-year group, so that the
    // board still opens on ИВТ-11).
    exec(db(), QStringLiteral("UPDATE \"group\" SET p20 = 'АБ-11' WHERE id_group = 3"));
    // The pasted lesson must keep its first week 3 and last week 9 and its time 2 from the copied
    // lesson. The current row of the board at (4,2) has weeks 1 to 16 and no time.
    exec(db(), QStringLiteral("UPDATE g_r_y SET id_rate = 2 WHERE id_group = 3"));
    LessonSpec copied;
    copied.groups = {3, 1};
    copied.begWeek = 3;
    copied.endWeek = 9;
    const int copiedId = insertLesson(db(), copied);
    // A time that only the copied lesson has, so the check can tell whose time was carried.
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET id_time = 2 WHERE ID = ?"), {copiedId});
    // An odd lesson at (4,2). The pasted every-week lesson then becomes the even one there, which
    // the query below selects with EveryWeek = 2.
    LessonSpec current;
    current.day = 4;
    current.pair = 2;
    current.parity = 1;
    current.begWeek = 1;
    current.endWeek = 16;
    insertLesson(db(), current);
    TformSchedule& b = openBoard();
    focus(1, 1);
    b.ActionCopyLessonExecute();
    focus(4, 2);  // the board stands on the other lesson, which has other weeks and no time
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        EXPECT_EQ(e.lbJointGroups, (QStringList{"ИВТ-11", "АБ-11"}));
        e.lbJointGroupsIndex = 0;
        e.cmdDeleteGroupsClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Нельзя удалить первую в списке группу!"));
        // DBLookupComboBox1 and DBLookupComboBox2 hold the first and last week, and
        // DBLookupComboBox3 holds the time.
        EXPECT_EQ(e.DBLookupComboBox1.text(), QStringLiteral("3"));
        EXPECT_EQ(e.DBLookupComboBox2.text(), QStringLiteral("9"));
        EXPECT_EQ(e.DBLookupComboBox3.text(), QStringLiteral("09:40-11:10"));
        e.cmdOKClick();
        EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
    });
    b.ActionPasteLessonExecute();
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT beg_nedeli, end_nedeli, id_time FROM SCHSchedule WHERE WeekDayID = 4 "
                                            "AND EveryWeek = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 3);
    EXPECT_EQ(q.value(1).toInt(), 9);
    EXPECT_EQ(q.value(2).toInt(), 2);
}

// An every-week lesson of one subgroup beside an odd-week lesson of another: both can be edited.
TEST_P(LessonEditor, EditOffersEveryParityThatHasALesson) {
    // Subgroup 1 every week, with no teacher, beside subgroup 2 in odd weeks with teacher 2. The
    // editor opens on the odd lesson, and switching to every week loads the other lesson.
    LessonSpec every;
    every.subGroup = 1;
    insertLesson(db(), every);
    LessonSpec odd;
    odd.subGroup = 2;
    odd.parity = 1;
    odd.teacher = 2;
    insertLesson(db(), odd);
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        EXPECT_EQ(e.cbEveryWeek.items, (QStringList{"нечетная", "каждая"}));
        EXPECT_EQ(e.EditEmployeeFIO, QStringLiteral("Сидорова Анна Ивановна"));
        ASSERT_TRUE(choose(e.cbEveryWeek, QStringLiteral("каждая")));
        e.cbEveryWeekClick();
        EXPECT_EQ(e.cbSubGroup.items, QStringList{"1"});
        // The every-week lesson has no teacher, so the name is empty after the switch.
        EXPECT_EQ(e.EditEmployeeFIO, QString());
        ctx->PickedEmployeeID = 1;
        e.cmdOKClick();
        EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
    });
    b.ActionEditExecute();
    // Only the every-week lesson, subgroup 1, got teacher 1.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT EmployeeID FROM SCHSchedule WHERE SubGroup = 1")).toInt(), 1);
}

// The cell holds an odd lesson and two even subgroup lessons. Switching between the even ones must
// load each lesson's own date, weeks and time, with nothing left over from the other. Saving
// subgroup 2 rewrites only that lesson.
TEST_P(LessonEditor, EditListsTheCellsLessonsAndRewritesTheChosenOne) {
    LessonSpec odd;
    odd.parity = 1;
    odd.begWeek = 3;
    odd.endWeek = 9;
    insertLesson(db(), odd);
    LessonSpec even1;
    even1.parity = 2;
    even1.subGroup = 1;
    const int first = insertLesson(db(), even1);
    LessonSpec even2;
    even2.parity = 2;
    even2.subGroup = 2;
    even2.begWeek = 5;
    even2.endWeek = 12;
    even2.teacher = 2;
    insertLesson(db(), even2);
    // Gives the first even lesson a date and time 2, which the second lesson lacks. Its weeks stay
    // NULL, as with every LessonSpec that leaves them unset.
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET Sh_Date = '2026-12-01 00:00:00', id_time = 2 WHERE ID = ?"), {first});
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        EXPECT_EQ(e.Caption, QStringLiteral("Редактирование: Занятие"));
        // The edit mode hides the slot choice.
        EXPECT_FALSE(e.slotChoiceVisible);
        EXPECT_EQ(e.cbEveryWeek.items, (QStringList{"нечетная", "четная"}));
        e.cbEveryWeek.index = 1;
        e.cbEveryWeekClick();
        EXPECT_EQ(e.cbSubGroup.items, (QStringList{"1", "2"}));
        // The first lesson is loaded with its own date, weeks and time; saving it unchanged must
        // not take another lesson's weeks.
        EXPECT_EQ(e.cxDateEdit1, QDate(2026, 12, 1));
        EXPECT_FALSE(e.DBLookupComboBox1.chosen());
        EXPECT_FALSE(e.DBLookupComboBox2.chosen());
        EXPECT_EQ(e.DBLookupComboBox3.text(), QStringLiteral("09:40-11:10"));
        // Right after loading, the fields equal the stored lesson, so nothing counts as changed.
        EXPECT_FALSE(e.hasUnsavedChanges());
        e.cbSubGroup.index = 1;
        e.cbSubGroupClick();
        EXPECT_FALSE(e.cxDateEdit1.isValid());  // a lesson without a date clears the box
        EXPECT_EQ(e.DBLookupComboBox1.text(), QStringLiteral("5"));
        EXPECT_EQ(e.DBLookupComboBox2.text(), QStringLiteral("12"));
        EXPECT_FALSE(e.DBLookupComboBox3.chosen());  // nor does it keep the other lesson's time
        EXPECT_EQ(e.EditEmployeeFIO, QStringLiteral("Сидорова Анна Ивановна"));
        e.cmdClearEmployeeClick();
        ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Программирование")));
        e.cmdOKClick();
        EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
    });
    b.ActionEditExecute();
    // The rewritten lesson has subject 2, no teacher, its own weeks 5 to 12, and still no time.
    // The three group rows are unchanged.
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT SubjectID, EmployeeID, beg_nedeli, end_nedeli, id_time FROM SCHSchedule "
                                            "WHERE SubGroup = 2"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 0);
    EXPECT_EQ(q.value(2).toInt(), 5);
    EXPECT_EQ(q.value(3).toInt(), 12);
    EXPECT_TRUE(q.value(4).isNull());
    EXPECT_EQ(groupRowCount(), 3);
}

// Teacher 2 already teaches group 3 in odd weeks of this slot, and the edited every-week lesson
// meets those weeks. Editing asks the short question, without the holding lesson's place, and
// Cancel keeps the editor open.
TEST_P(LessonEditor, EditOfALessonWithAnotherTeacherAsksM10) {
    LessonSpec mine;
    mine.teacher = 1;
    insertLesson(db(), mine);
    LessonSpec other;
    other.groups = {3};
    other.teacher = 2;
    other.parity = 1;
    insertLesson(db(), other);
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        ctx->PickedEmployeeID = 2;
        ui.answers = {MsgResult::Cancel};
        e.cmdOKClick();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Объект \"Сидорова А.И.\" в указанный день и пару занят! \r Вы все равно хотите добавить??? "));
        EXPECT_FALSE(e.closed());
    });
    b.ActionEditExecute();
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
}

// An edited lesson's groups are checked for its own subgroup: beside another subgroup's lesson
// it saves unchanged, beside a lesson of the same subgroup or of the whole group it clashes.
TEST_P(LessonEditor, EditChecksTheGroupsForTheLessonsOwnSubgroup) {
    // Each case is an edited every-week lesson with subgroup edited, beside an odd lesson of
    // groups 1 and 2 with subgroup neighbour.
    allowStoredClashes(db());  // the neighbours clash with the edited lesson as stored
    struct Case {
        int edited;
        int neighbour;
        bool clashes;
    };
    // Different subgroups pass, as in 4/1, 5/1, 9/2 and 2/1. The same subgroup (5/5) clashes, and
    // so does a neighbour of the whole group (7 against 0).
    for (const Case c : {Case{4, 1, false}, Case{5, 1, false}, Case{9, 2, false}, Case{2, 1, false}, Case{5, 5, true},
                         Case{7, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "edited " << c.edited << ", neighbour " << c.neighbour);
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        LessonSpec edited;  // every week, so that it meets the neighbour's odd weeks
        edited.subGroup = c.edited;
        insertLesson(db(), edited);
        LessonSpec neighbour;
        neighbour.subGroup = c.neighbour;
        neighbour.groups = {1, 2};
        neighbour.parity = 1;  // another parity, so that the editor lists the edited lesson alone
        insertLesson(db(), neighbour);
        TformSchedule& b = openBoard();
        focus(1, 1);
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
            ASSERT_TRUE(choose(e.cbEveryWeek, QStringLiteral("каждая")));
            e.cbEveryWeekClick();
            // codes::subGroupText gives the combo text for a subgroup code, so the editor must
            // have loaded the edited lesson.
            ASSERT_EQ(e.cbSubGroup.text(), codes::subGroupText(c.edited));
            fillRequired(e);
            e.cmdOKClick();
            EXPECT_EQ(e.closed(), !c.clashes) << ui.lastText().toStdString();
            if (c.clashes) {
                EXPECT_EQ(ui.lastText(), QStringLiteral("Группа ИВТ-11 в указанный день и пару занята!"));
            }
        });
        b.ActionEditExecute();
        EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
    }
}

// Both teachers of a new lesson are checked against both teachers of the lessons of the slot.
TEST_P(LessonEditor, SecondTeacherIsCheckedLikeTheFirst) {
    // Each case gives the existing lesson's first and second teacher and the new lesson's first
    // and second teacher. It also gives the name list the busy question must start with, or an
    // empty one when the save must pass.
    struct Case {
        int existingFirst, existingSecond, newFirst, newSecond;
        QString named;
    };
    const QString petrov = QStringLiteral("Петров П.П."), sidorova = QStringLiteral("Сидорова А.И.");
    // The cases cover new second against old first, second against second, new first against old
    // second, and a crossing of both. In the crossing the names follow the new lesson's order,
    // teacher 2 then teacher 1. Teachers 2 and 1 with no shared teacher pass.
    for (const Case& c : {Case{1, 0, 0, 1, petrov}, Case{0, 1, 0, 1, petrov}, Case{2, 1, 1, 0, petrov},
                          Case{1, 2, 2, 1, sidorova + ", " + petrov}, Case{0, 2, 1, 0, QString()}}) {
        SCOPED_TRACE(c.named.toStdString());
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        LessonSpec existing;
        existing.groups = {3};
        existing.teacher = c.existingFirst;
        existing.teacher2 = c.existingSecond;
        // The existing lesson belongs to group 3, so only the teachers can clash with the board's
        // group 1.
        insertLesson(db(), existing);
        TformSchedule& b = openBoard();
        focus(1, 1);
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
            fillRequired(e);
            ctx->PickedEmployeeID = c.newFirst;
            ctx->PickedEmployee2ID = c.newSecond;
            ui.answers = {MsgResult::Cancel};
            e.cmdOKClick();
            if (c.named.isEmpty()) {
                EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
                return;
            }
            EXPECT_FALSE(e.closed());
            EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("Объект \"") + c.named + QStringLiteral("\" в указанный")))
                << ui.lastText().toStdString();
        });
        b.ActionAddExecute();
        EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
    }
    // A slot that is not working for the second teacher is refused, naming them.
    exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
    // Teacher 2, who is only the second teacher of the new lesson, has slot (1,1) marked as
    // non-working.
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 2, 1, 1);
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        fillRequired(e);
        ctx->PickedEmployeeID = 1;
        ctx->PickedEmployee2ID = 2;
        e.cmdOKClick();
        EXPECT_FALSE(e.closed());
        EXPECT_EQ(ui.lastText(), QStringLiteral("Выбранный день недели и пара указаны для объекта \"Сидорова А.И.\" как нерабочий!!"));
    });
    b.ActionAddExecute();
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
    EXPECT_EQ(lessonCount(), 0);
}

// The busy question names the lesson that holds the chosen auditory at the new lesson's time:
// not one of another parity or of other teaching weeks.
TEST_P(LessonEditor, BusyQuestionNamesTheLessonThatHoldsTheAuditory) {
    // The holder keeps auditory 101 with the given parity and weeks. The new lesson is odd, in
    // weeks 1 to 10, with teacher 1 and auditory 1.
    struct Case {
        int holderParity;
        int holderBeg, holderEnd;
        bool named;
    };
    // The teacher is busy in every case, so the question is always asked; the auditory and its
    // lesson are in it only when that lesson meets the new one (the question of an added lesson
    // keeps the lesson's place, empty then).
    const QString teacherOnly = QStringLiteral("Объект \"Петров П.П.\" в указанный день и пару занят! \r \r  \r \r  "
                                               "Вы все равно хотите добавить??? ");
    const QString withAuditory = QStringLiteral("Объект \"Петров П.П., 101\" в указанный день и пару занят! \r \r "
                                                "Математический анализ (ИВТ-12) \r \r  Вы все равно хотите добавить??? ");
    // An odd holder in weeks 1 to 16 and an every-week holder both meet the new lesson. An even
    // holder does not, and an odd holder in weeks 12 to 16 lies past week 10.
    for (const Case c : {Case{1, 1, 16, true}, Case{0, 1, 16, true}, Case{2, 1, 16, false}, Case{1, 12, 16, false}}) {
        SCOPED_TRACE(testing::Message() << "parity " << c.holderParity << ", weeks " << c.holderBeg << "-" << c.holderEnd);
        exec(db(), QStringLiteral("DELETE FROM SCHSchedule"));
        LessonSpec teacherBusy;  // makes the teacher busy in every week, in another auditory
        teacherBusy.groups = {3};
        teacherBusy.teacher = 1;
        teacherBusy.auditory = 2;
        insertLesson(db(), teacherBusy);
        LessonSpec holder;
        holder.groups = {2};
        holder.auditory = 1;
        holder.parity = c.holderParity;
        holder.begWeek = c.holderBeg;
        holder.endWeek = c.holderEnd;
        insertLesson(db(), holder);
        TformSchedule& b = openBoard();
        focus(1, 1);
        // Earlier boxes are cleared, so the size check below counts only this attempt's question.
        ui.clear();
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
            ASSERT_TRUE(choose(e.cbEveryWeek, QStringLiteral("нечетная")));
            fillRequired(e);
            // Weeks 1 to 10; the last case's holder starts in week 12 and so misses them.
            e.DBLookupComboBox1.key = 1;
            e.DBLookupComboBox2.key = 10;
            ctx->PickedEmployeeID = 1;
            ctx->PickedAuditoryID = 1;
            ui.answers = {MsgResult::Cancel};
            e.cmdOKClick();
            EXPECT_FALSE(e.closed());
        });
        b.ActionAddExecute();
        EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
        ASSERT_EQ(ui.shown.size(), 1) << ui.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(ui.shown.last().caption, QStringLiteral("Внимание!!!"));
        EXPECT_EQ(ui.lastText(), c.named ? withAuditory : teacherOnly);
    }
}

// While other clerks keep changing the slot, every answer is overtaken; after five questions the
// clerk is told that nothing was saved.
TEST_P(LessonEditor, SaveOvertakenFiveTimesSaysNothingWasSaved) {
    // Teacher 1 is always busy, so every attempt asks the busy question. After each answer another
    // connection adds or removes a lesson in auditory 1. The state answered is then never the
    // state found on the next check.
    LessonSpec teacherBusy;
    teacherBusy.groups = {3};
    teacherBusy.teacher = 1;
    insertLesson(db(), teacherBusy);
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        fillRequired(e);
        ctx->PickedEmployeeID = 1;
        ctx->PickedAuditoryID = 1;
        int asked = 0;
        int auditoryLesson = 0;
        // Each answer is overtaken: the auditory is taken, then freed, then taken again...
        ui.onAsk = [&](const Message& m) {
            // Only the busy question, with this caption, changes the slot; other boxes are left
            // alone.
            if (m.caption != QStringLiteral("Внимание!!!"))
                return;
            ++asked;
            if (auditoryLesson == 0) {
                LessonSpec other;
                other.groups = {2};
                other.auditory = 1;
                auditoryLesson = insertLesson(database().openAnother(), other);
            } else {
                exec(database().openAnother(), QStringLiteral("DELETE FROM SCHSchedule WHERE ID = ?"), {auditoryLesson});
                auditoryLesson = 0;
            }
        };
        // Ten OK answers are more than the five questions asked, so the stop comes from the editor
        // and not from running out of answers.
        ui.answers = QList<MsgResult>(10, MsgResult::Ok);
        e.cmdOKClick();
        ui.onAsk = nullptr;
        EXPECT_EQ(asked, 5);
        EXPECT_FALSE(e.closed());
        EXPECT_TRUE(ui.lastText().contains(QStringLiteral("Занятие не сохранено"))) << ui.lastText().toStdString();
    });
    b.ActionAddExecute();
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
    // Still only the busy lesson with teacher 1: nothing was saved.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE EmployeeID = 1")).toInt(), 1);
}

// A first week after the last one is refused by the editor before anything is sent, and by the
// database for any other writer.
TEST_P(LessonEditor, BackwardsWeekRangeIsRefused) {
    // The stored lesson has no weeks, NULL both. The database checks below run on its row.
    const int lesson = insertLesson(db(), LessonSpec{});
    TformSchedule& b = openBoard();
    // An empty cell apart from the stored lesson, so a save there makes two lessons.
    focus(2, 2);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        fillRequired(e);
        // Both pairs are refused before any statement is sent: 10 to 3, and a first week of 17
        // with no last week chosen.
        for (const auto& [beg, end] : {std::pair{std::optional<int>(10), std::optional<int>(3)},
                                       std::pair{std::optional<int>(17), std::optional<int>()}}) {
            e.DBLookupComboBox1.key = beg;
            e.DBLookupComboBox2.key = end;
            const qint64 sent = dm.statementCount();
            e.cmdOKClick();
            EXPECT_FALSE(e.closed());
            EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("Неделя «С» позже недели «По»."))) << ui.lastText().toStdString();
            EXPECT_EQ(dm.statementCount(), sent);
        }
        e.DBLookupComboBox1.key = 3;
        e.DBLookupComboBox2.key = 3;  // one week is a range
        e.cmdOKClick();
        EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
    });
    b.ActionAddExecute();
    EXPECT_EQ(lessonCount(), 2);
    // Past the editor, the database itself refuses a first week after the last one, on update and
    // on insert alike, and names the rule in its error text.
    QSqlQuery update(db());
    update.prepare(QStringLiteral("UPDATE SCHSchedule SET beg_nedeli = 9, end_nedeli = 2 WHERE ID = ?"));
    update.addBindValue(lesson);
    QSqlQuery insert(db());
    insert.prepare(QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, beg_nedeli, "
                                  "end_nedeli) VALUES (1, 1, 3, 3, 5, 4)"));
    for (QSqlQuery* q : {&update, &insert}) {
        EXPECT_FALSE(q->exec()) << q->lastQuery().toStdString();
        EXPECT_TRUE(q->lastError().text().contains(QStringLiteral("Неделя начала занятий"))) << q->lastError().text().toStdString();
    }
    // The refused update left the stored lesson's weeks as they were.
    EXPECT_TRUE(scalar(db(), QStringLiteral("SELECT beg_nedeli FROM SCHSchedule WHERE ID = ?"), {lesson}).isNull());
}

TEST_P(LessonEditor, FailingStreamGroupInsertRollsTheLessonBackAndShowsTheError) {
    // A trigger makes only the SCHScheduleGroups insert of group 3 fail. The lesson row written
    // before it in the same save must be rolled back with it.
    if (GetParam() == Engine::SQLite) {
        exec(db(), QStringLiteral("CREATE TRIGGER refuse_group_3 BEFORE INSERT ON SCHScheduleGroups WHEN NEW.GroupID = 3 "
                                  "BEGIN SELECT RAISE(ABORT, 'группа 3 не принимается'); END"));
    } else {
        // In plpgsql a trigger needs a function of its own. Unquoted identifiers fold to lower
        // case in PostgreSQL, hence NEW.groupid.
        exec(db(), QStringLiteral("CREATE FUNCTION refuse_group_3() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                  "IF NEW.groupid = 3 THEN RAISE EXCEPTION 'группа 3 не принимается'; END IF; RETURN NEW; END $$"));
        exec(db(), QStringLiteral("CREATE TRIGGER refuse_group_3 BEFORE INSERT ON SCHScheduleGroups FOR EACH ROW "
                                  "EXECUTE FUNCTION refuse_group_3()"));
    }
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        fillRequired(e);
        e.strJointGroupIDs << QStringLiteral("3");
        e.lbJointGroups << QStringLiteral("ПМ-11");
        e.cmdOKClick();
        EXPECT_FALSE(e.closed());
        EXPECT_EQ(ui.shown.last().caption, QStringLiteral("Ошибка"));
        // The server's error text is carried inside the editor's write-error message.
        EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("Ошибка при попытке записи данных:\r\n<<")));
        EXPECT_TRUE(ui.lastText().contains(QStringLiteral("группа 3 не принимается")));
        // Neither the lesson nor any group row survived the failed save.
        EXPECT_EQ(lessonCount(), 0);
        EXPECT_EQ(groupRowCount(), 0);
        // A second attempt starts from the checks again and works without the refused group.
        e.strJointGroupIDs.removeLast();
        e.lbJointGroups.removeLast();
        e.cmdOKClick();
        EXPECT_TRUE(e.closed());
    });
    b.ActionAddExecute();
    EXPECT_EQ(lessonCount(), 1);
    EXPECT_EQ(groupRowCount(), 1);
}

// Pressing select-teacher with no subject shows two notices in turn: the week range and the
// subject. The first notice sets the weeks to 1 and 16, and the picker stays closed. The auditory
// type label follows the picked auditory and empties when it is cleared.
TEST_P(LessonEditor, TeacherNoticesBeforeThePickerOpens) {
    TformSchedule& b = openBoard();
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        e.cmdSelectEmployeeClick();
        ASSERT_EQ(ui.shown.size(), 2);
        EXPECT_EQ(ui.shown.at(0).text, QStringLiteral("Выберите продолжительность недели!!!"));
        EXPECT_EQ(ui.shown.at(0).caption, QStringLiteral("Уведомление"));
        EXPECT_EQ(ui.shown.at(1).text, QStringLiteral("Выберите дисциплину !!!"));
        EXPECT_EQ(e.DBLookupComboBox1.text(), QStringLiteral("1"));
        EXPECT_EQ(e.DBLookupComboBox2.text(), QStringLiteral("16"));
        ctx->PickedAuditoryID = 2;
        // ShowAuditoryType reads the auditory picked in the shared context, here auditory 2.
        e.ShowAuditoryType();
        EXPECT_EQ(e.LabelAuditoryType, QStringLiteral("Тип: компьютерный класс"));
        e.cmdClearAuditoryClick();
        EXPECT_EQ(e.LabelAuditoryType, QStringLiteral("Тип: "));
    });
    b.ActionAddExecute();
    // Without a subject the teacher picker is not opened.
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
}

// The suite runs once on each engine, like the dialog tests.
TT_INSTANTIATE_ON_BOTH_ENGINES(LessonEditor);

}  // namespace
}  // namespace tt::test
