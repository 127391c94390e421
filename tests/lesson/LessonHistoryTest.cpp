// Every write of a lesson leaves a history row in its own transaction (who, when, what kind, the
// lesson before and after with its stream groups); the history window lists them readably and
// "Вернуть" brings an earlier version back through the checked save, as a history row itself.

#include "lesson/LessonWriter.h"
#include "lesson/frmLessonHistory.h"
#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "support/BoardFixture.h"


namespace tt::test {
namespace {

// Fixture for the history tests. It builds two-group lessons, makes writers that stamp the test
// user as author, counts history rows and scripts the history window around the board's history
// actions.
class LessonHistory : public BoardTest {
protected:
    // A lesson for both test groups, with the first teacher and auditory. Being a stream of two
    // groups, its history rows carry ",1,2," as their groups.
    LessonData lesson(int day, int pair) const {
        LessonData l = lessonIn(day, pair, {ids.group1, ids.group2});
        l.teacher = ids.teacher1;
        l.auditory = ids.auditory1;
        return l;
    }
    // The author set here is the one whose login each history row stores; the first test compares
    // that login with the user's.
    LessonWriter writer() {
        LessonWriter w(dm);
        w.setAuthor(ids.user);
        return w;
    }
    int historyRows() { return scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleHistory")).toInt(); }

    // Opens the history of the focused cell (or of the semester) and runs steps on it.
    void inHistory(bool wholeSemester, const std::function<void(TformLessonHistory&)>& steps) {
        // Stands in for the modal run: show the window, run the steps, close it and return its
        // result. It is registered under the window's name before the action runs, so the action
        // finds it.
        ui.dialogScripts[QStringLiteral("TformLessonHistory")] = [steps](ModalDialog& d) {
            auto& h = static_cast<TformLessonHistory&>(d);
            h.FormShow();
            steps(h);
            h.cmdCloseClick();
            return h.ModalResult;
        };
        // The semester-wide action lists every lesson's history, while the cell action needs a
        // focused cell first.
        if (wholeSemester)
            board().ActionGroupHistoryExecute();
        else
            board().ActionHistoryExecute();
        // Exactly one dialog, the history window, must have been shown, so a missing script or a
        // stray dialog fails here.
        EXPECT_EQ(ui.takeDialogsShown(), QStringList{QStringLiteral("TformLessonHistory")});
    }
};

TEST_P(LessonHistory, EveryKindOfWriteLeavesAHistoryRowWithTheLessonBeforeAndAfter) {
    LessonWriter w = writer();
    const LessonData added = lesson(1, 1);
    const int id = w.insert(added, ids.group1, QString()).lessonId;
    // Five writes in order (add, paste, edit, auditory change, delete) should leave exactly five
    // history rows, in the order of the expected list below.
    const int pasted = w.insert(lesson(2, 1), ids.group1, QString(), HistoryKind::Pasted).lessonId;
    LessonData edited = added;
    edited.teacher = ids.teacher2;
    // The edit also drops the second group, so the edit's row has different groups before and
    // after.
    edited.groups = {ids.group1};
    ASSERT_EQ(w.update(id, edited, 0, QString()).kind, WriteOutcome::Saved);
    ASSERT_TRUE(w.changeAuditory(id, added.slot, 0, ids.auditory2));
    ASSERT_TRUE(w.remove(pasted, lesson(2, 1).slot));

    // One expected history row: its lesson, its kind, whether values before and after are stored,
    // and the comma-wrapped id lists. Each list holds the ids of the before and after values
    // together; for the edit, teacher 1 became 2, so teachers read ",1,2,".
    struct Expected {
        int lesson;
        HistoryKind kind;
        bool before, after;
        const char* groups;
        const char* teachers;
        const char* auditories;
    };
    const QList<Expected> expected{
        {id, HistoryKind::Added, false, true, ",1,2,", ",1,", ",1,"},
        {pasted, HistoryKind::Pasted, false, true, ",1,2,", ",1,", ",1,"},
        {id, HistoryKind::Edited, true, true, ",1,2,", ",1,2,", ",1,"},
        {id, HistoryKind::AuditoryChanged, true, true, ",1,", ",2,", ",1,2,"},
        {pasted, HistoryKind::Deleted, true, false, ",1,2,", ",1,", ",1,"},
    };
    // The join with the one user row only supplies the expected login. Ordering by ID gives the
    // rows in the order they were written.
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT h.ScheduleID, h.Kind, h.ValuesBefore, h.ValuesAfter, h.Groups, "
                                             "h.Teachers, h.Auditories, h.UserLogin, h.ChangedAt, u.login "
                                             "FROM SCHScheduleHistory h, ZUR_User u WHERE u.id_ZUR_user = ? ORDER BY h.ID"),
                        {ids.user});
    for (const Expected& e : expected) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), e.lesson);
        EXPECT_EQ(q.value(1).toInt(), int(e.kind));
        // An addition has no values before and a deletion none after, which the before and after
        // flags encode.
        EXPECT_EQ(!q.value(2).isNull(), e.before);
        EXPECT_EQ(!q.value(3).isNull(), e.after);
        EXPECT_EQ(q.value(4).toString(), QString::fromLatin1(e.groups));
        EXPECT_EQ(q.value(5).toString(), QString::fromLatin1(e.teachers));
        EXPECT_EQ(q.value(6).toString(), QString::fromLatin1(e.auditories));
        EXPECT_EQ(q.value(7).toString(), q.value(9).toString());
        EXPECT_FALSE(q.value(8).isNull());
    }
    EXPECT_FALSE(q.next());
    // Ends the result set before the next queries use the same connection.
    q.finish();
    // The values after the edit are the lesson as written, stream groups included.
    const LessonData after = lessonFromValuesText(
        scalar(db(), QStringLiteral("SELECT ValuesAfter FROM SCHScheduleHistory WHERE Kind = ?"), {int(HistoryKind::Edited)})
            .toString(),
        edited.slot);
    EXPECT_EQ(after.teacher, ids.teacher2);
    EXPECT_EQ(after.groups, (QList<qint64>{ids.group1}));
    // A refused save writes no history.
    const int before = historyRows();
    // Cell (1,1) already holds the first lesson, so this insert comes back CellTaken. The
    // unchanged count shows a refusal leaves no row.
    EXPECT_EQ(w.insert(lesson(1, 1), ids.group1, QString()).kind, WriteOutcome::CellTaken);
    EXPECT_EQ(historyRows(), before);
}

TEST_P(LessonHistory, HistoryIsNeverChangedOrDeleted) {
    writer().insert(lesson(1, 1), ids.group1, QString());
    QSqlQuery change(db());
    // The database itself refuses to update or delete history rows on both engines, so both
    // statements fail and the one row stays.
    EXPECT_FALSE(change.exec(QStringLiteral("UPDATE SCHScheduleHistory SET UserLogin = 'someone'")));
    QSqlQuery remove(db());
    EXPECT_FALSE(remove.exec(QStringLiteral("DELETE FROM SCHScheduleHistory")));
    EXPECT_EQ(historyRows(), 1);
}

TEST_P(LessonHistory, TheWindowShowsReadableChangesAndRevertsAnEdit) {
    LessonWriter w = writer();
    LessonData l = lesson(1, 1);
    const int id = w.insert(l, ids.group1, QString()).lessonId;
    // Only the teacher changes, first to second, so the edit row shows the first teacher's name
    // before and the second's after.
    l.teacher = ids.teacher2;
    ASSERT_EQ(w.update(id, l, 0, QString()).kind, WriteOutcome::Saved);
    openBoard();
    focus(1, 1);
    inHistory(false, [&](TformLessonHistory& h) {
        // Rows come newest first: the edit at index 0 and the addition at index 1.
        ASSERT_EQ(h.rows.size(), 2);
        EXPECT_EQ(h.rows[0].what, QStringLiteral("Изменено"));
        EXPECT_EQ(h.rows[1].what, QStringLiteral("Добавлено"));
        EXPECT_EQ(h.rows[0].slot, QStringLiteral("Понедельник, 1 пара"));
        EXPECT_TRUE(h.rows[0].before.contains(QStringLiteral("Петров"))) << h.rows[0].before.toStdString();
        EXPECT_TRUE(h.rows[0].after.contains(QStringLiteral("Сидорова"))) << h.rows[0].after.toStdString();
        EXPECT_TRUE(h.rows[0].after.contains(QStringLiteral("ИВТ-11, ИВТ-12"))) << h.rows[0].after.toStdString();
        EXPECT_TRUE(h.rows[1].before.isEmpty());
        // Selects the edit row and answers Yes to the confirmation before reverting. A revert is
        // itself a history row and lands on top as "Возврат".
        h.rowClick(0);
        ui.answers = {MsgResult::Yes};
        h.cmdRevertClick();
        EXPECT_TRUE(h.reverted);
        ASSERT_EQ(h.rows.size(), 3);
        EXPECT_EQ(h.rows[0].what, QStringLiteral("Возврат"));
    });
    // The revert restored the first teacher in the database and on the board. Cell [0][0] is day
    // 1, pair 1.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT EmployeeID FROM SCHSchedule WHERE ID = ?"), {id}).toInt(), ids.teacher1);
    EXPECT_TRUE(board().cellText[0][0].contains(QStringLiteral("Петров"))) << board().cellText[0][0].toStdString();
}

TEST_P(LessonHistory, ADeletedLessonComesBackUnderItsOwnIdWithItsStreamGroups) {
    LessonWriter w = writer();
    const LessonData l = lesson(2, 3);
    const int id = w.insert(l, ids.group1, QString()).lessonId;
    ASSERT_TRUE(w.remove(id, l.slot));
    openBoard();
    // The deleted lesson is reached through the semester-wide history.
    inHistory(true, [&](TformLessonHistory& h) {
        ASSERT_EQ(h.rows.size(), 2);
        EXPECT_EQ(h.rows[0].what, QStringLiteral("Удалено"));
        EXPECT_TRUE(h.rows[0].after.isEmpty());
        h.rowClick(0);
        ui.answers = {MsgResult::Yes};
        h.cmdRevertClick();
        EXPECT_TRUE(h.reverted) << ui.lastText().toStdString();
    });
    // The lesson returns under its old id with both stream groups, which makes two group rows.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE ScheduleID = ?"), {id}).toInt(), 2);
    // The board's cells are indexed by pair, then day: day 2, pair 3 is [2][1].
    EXPECT_FALSE(board().cellText[2][1].isEmpty());
    // Reverting the revert (which added the lesson back) deletes it again.
    const int revertRow =
        scalar(db(), QStringLiteral("SELECT MAX(ID) FROM SCHScheduleHistory WHERE Kind = ?"), {int(HistoryKind::Reverted)})
            .toInt();
    // The revert row recorded an addition, so reverting it deletes the lesson again.
    w.revert(revertRow, QString());
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE ID = ?"), {id}).toInt(), 0);
}

TEST_P(LessonHistory, ARevertThatClashesNowIsRefusedWithTheUsualMessage) {
    LessonWriter w = writer();
    const LessonData l = lesson(1, 2);
    const int id = w.insert(l, ids.group1, QString()).lessonId;
    ASSERT_TRUE(w.remove(id, l.slot));
    // Another lesson of the first group took the slot meanwhile.
    LessonData other = l;
    other.groups = {ids.group1};
    other.teacher = ids.teacher2;
    other.auditory = ids.auditory2;
    ASSERT_EQ(w.insert(other, ids.group1, QString()).kind, WriteOutcome::Saved);
    const int rows = historyRows();
    openBoard();
    focus(1, 2);
    inHistory(false, [&](TformLessonHistory& h) {
        // Three rows, newest first: the other lesson's addition, the deletion (index 1) and the
        // original addition.
        ASSERT_EQ(h.rows.size(), 3);
        EXPECT_EQ(h.rows[1].what, QStringLiteral("Удалено"));
        h.rowClick(1);
        ui.answers = {MsgResult::Yes};
        h.cmdRevertClick();
        EXPECT_FALSE(h.reverted);
        EXPECT_EQ(ui.lastText(), QStringLiteral("Группа ИВТ-11 в указанный день и пару занята!"));
    });
    // The refused revert writes no history and leaves the lesson deleted.
    EXPECT_EQ(historyRows(), rows);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE ID = ?"), {id}).toInt(), 0);
}

TEST_P(LessonHistory, TheBoardsDeleteGoesThroughTheHistory) {
    // Inserted straight into the database, so no history exists before the board's delete.
    const int id = insertLesson(db(), LessonSpec{});
    TformSchedule& b = openBoard();
    focus(1, 1);
    // The delete dialog is confirmed with Yes. A Deleted history row for the lesson shows the
    // board's delete writes through the history.
    ui.dialogScripts[QStringLiteral("TformSCHEDULEDeleteSchedule")] = [&](ModalDialog& d) {
        auto& dlg = static_cast<TformSCHEDULEDeleteSchedule&>(d);
        dlg.FormShow();
        ui.answers = {MsgResult::Yes};
        dlg.cmdOKClick();
        return dlg.ModalResult;
    };
    b.ActionDeleteExecute();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Kind FROM SCHScheduleHistory WHERE ScheduleID = ?"), {id}).toInt(),
              int(HistoryKind::Deleted));
}

// Runs every test of the fixture on both engines.
TT_INSTANTIATE_ON_BOTH_ENGINES(LessonHistory);

}  // namespace
}  // namespace tt::test
