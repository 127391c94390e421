// The lists of non-working slots of teachers, groups and auditories and their slot grid
// editor, driven through their logic as a clerk drives the windows; and what the declared
// slots do to the lesson saves.

#include "reference/frmDayOffAuditories.h"
#include "reference/frmDayOffEmployees.h"
#include "reference/frmDayOffGroups.h"
#include "support/BoardFixture.h"
#include "support/EditorScript.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace tt::test {
namespace {

class DayOff : public BoardTest {
protected:
    template <typename Window>
    std::unique_ptr<Window> openWindow() {
        auto w = std::make_unique<Window>(*ctx);
        w->FormShow();
        return w;
    }

    // The list whose editor is the slot editor of this form name.
    std::unique_ptr<DayOffListWindow> openListOf(const QString& editorForm) {
        if (editorForm.endsWith(QLatin1String("Employee")))
            return openWindow<TformDayOffEmployees>();
        if (editorForm.endsWith(QLatin1String("Group")))
            return openWindow<TformDayOffGroups>();
        return openWindow<TformDayOffAuditories>();
    }

    // The editor opened by the list's Edit runs `steps`, then ends with OK when they leave it open.
    void scriptSlotEditor(const QString& formName, std::function<void(TformAddEditDayOff&)> steps) {
        ui.dialogScripts[formName] = [steps](ModalDialog& d) {
            auto& editor = static_cast<TformAddEditDayOff&>(d);
            editor.FormShow();
            steps(editor);
            return editor.closed() ? editor.ModalResult : mrCancel;
        };
    }

    // day*100 + pair of the stored slots of one teacher, group or auditory, in order.
    QList<int> storedSlots(const QString& table, const QString& column, int owner, int autumn = 1) {
        QList<int> found;
        QSqlQuery& q = exec(db(), QStringLiteral("SELECT WeekDayID, PairNumber FROM %1 WHERE %2 = ? AND AcadYearID = 1 "
                                                 "AND IsSemestrAutumn = ? ORDER BY WeekDayID, PairNumber")
                                      .arg(table, column),
                           {owner, autumn});
        while (q.next())
            found << q.value(0).toInt() * 100 + q.value(1).toInt();
        q.finish();
        return found;
    }
};

TEST(SlotMarks, AClickOnADayHeaderTogglesTheDayByItsFirstPair) {
    struct Case {
        QList<int> markedPairs;
        bool wholeDayAfter;
    };
    for (const Case& c : {Case{{}, true}, Case{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false}, Case{{1}, false},
                          Case{{2}, true}, Case{{1, 5, 11}, false}}) {
        SlotMarks marks;
        for (int pair : c.markedPairs)
            marks.set(1, pair, true);
        marks.set(2, 4, true);  // another day is left alone
        marks.toggleDay(1);
        for (int pair = 1; pair <= 11; ++pair)
            EXPECT_EQ(marks.marked(1, pair), c.wholeDayAfter) << "pair " << pair;
        EXPECT_TRUE(marks.marked(2, 4));
        EXPECT_EQ(marks.count(), (c.wholeDayAfter ? 11 : 0) + 1);
    }
}

TEST_P(DayOff, TeachersListSummarisesTheirSlotsAndTheEditorRewritesThemInFourStatements) {
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 1, 1);
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 1, 3);
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 5, 11);
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 3, 4, 0);  // spring: not in the autumn list
    auto w = openWindow<TformDayOffEmployees>();
    ASSERT_EQ(w->rowCount(), 2);
    EXPECT_TRUE(w->ActionEditDayOffEmployees.enabled);
    EXPECT_EQ(w->ADOQDayOffEmployees.value(0, QStringLiteral("FIO")).toString(), QStringLiteral("Петров Пётр Петрович"));
    EXPECT_EQ(w->ADOQDayOffEmployees.value(0, QStringLiteral("Occupation")).toString(), QStringLiteral("доцент"));
    EXPECT_EQ(w->ADOQDayOffEmployees.value(0, QStringLiteral("DayOff")).toString(), QStringLiteral("Пн 1,3; Пт 11"));
    EXPECT_EQ(w->ADOQDayOffEmployees.value(1, QStringLiteral("DayOff")).toString(), QString());

    // The second teacher: an empty grid; Monday as a whole and Wednesday pair 4 are marked.
    w->ADOQDayOffEmployees.setRecNo(1);
    qint64 sent = -1;
    scriptSlotEditor(QStringLiteral("TformAddEditDayOffEmployee"), [&](TformAddEditDayOff& e) {
        EXPECT_EQ(e.GroupBox1, QStringLiteral("Сидорова Анна Ивановна"));
        EXPECT_EQ(e.DBGridDayOffTV.count(), 0);
        EXPECT_FALSE(e.hasUnsavedChanges());
        e.DBGridDayOffDayHeaderClick(1);
        e.DBGridDayOffTV.set(3, 4, true);
        EXPECT_TRUE(e.hasUnsavedChanges());
        dm.resetStatementCount();
        e.cmdOKClick();
        sent = dm.statementCount();
        EXPECT_TRUE(e.closed());
    });
    w->ActionEditDayOffEmployeesExecute();
    // One read of the lessons in the newly declared slots, then the save's four.
    EXPECT_LE(sent, 5);
    QList<int> expected;
    for (int pair = 1; pair <= 11; ++pair)
        expected << 100 + pair;
    expected << 304;
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 2), expected);
    // The list was read again, on the same teacher, with the new summary; the other is untouched.
    EXPECT_EQ(w->ADOQDayOffEmployees.integer(QStringLiteral("id_teacher")), 2);
    EXPECT_EQ(w->ADOQDayOffEmployees.text(QStringLiteral("DayOff")), QStringLiteral("Пн 1,2,3,4,5,6,7,8,9,10,11; Ср 4"));
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1), (QList<int>{101, 103, 511}));
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1, 0), QList<int>{304});

    // The first teacher: the stored marks are shown; Clear and OK delete them all, in as few statements.
    w->ADOQDayOffEmployees.setRecNo(0);
    scriptSlotEditor(QStringLiteral("TformAddEditDayOffEmployee"), [&](TformAddEditDayOff& e) {
        EXPECT_TRUE(e.DBGridDayOffTV.marked(1, 1));
        EXPECT_TRUE(e.DBGridDayOffTV.marked(1, 3));
        EXPECT_TRUE(e.DBGridDayOffTV.marked(5, 11));
        EXPECT_EQ(e.DBGridDayOffTV.count(), 3);
        e.cmdClearClick();
        dm.resetStatementCount();
        e.cmdOKClick();
        sent = dm.statementCount();
    });
    w->ActionEditDayOffEmployeesExecute();
    EXPECT_LE(sent, 4);
    EXPECT_TRUE(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1).isEmpty());
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1, 0), QList<int>{304});
    EXPECT_EQ(w->ADOQDayOffEmployees.integer(QStringLiteral("id_teacher")), 1);

    // Cancel writes nothing and does not read the list again.
    scriptSlotEditor(QStringLiteral("TformAddEditDayOffEmployee"), [&](TformAddEditDayOff& e) {
        e.DBGridDayOffTV.set(6, 6, true);
        dm.resetStatementCount();
        e.cmdCancelClick();
    });
    w->ActionEditDayOffEmployeesExecute();
    EXPECT_EQ(dm.statementCount(), 0);
    EXPECT_TRUE(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1).isEmpty());
}

TEST_P(DayOff, EditAndRefreshWithoutAFocusedRowDoNothing) {
    exec(db(), QStringLiteral("DELETE FROM teacher_job"));
    auto w = openWindow<TformDayOffEmployees>();
    EXPECT_TRUE(w->ADOQDayOffEmployees.isOpen());
    EXPECT_EQ(w->rowCount(), 0);
    EXPECT_FALSE(w->ActionEditDayOffEmployees.enabled);  // shown disabled
    dm.resetStatementCount();
    w->ActionEditDayOffEmployeesExecute();
    w->DBGridDayOffEmployeesTVDblClick();
    EXPECT_TRUE(ui.dialogsShown.isEmpty());
    EXPECT_EQ(dm.statementCount(), 0);
    // A closed list (no academic years at all): the same.
    for (const char* table : {"g_r_y", "educ_sh", "a_year"})
        exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    auto closed = openWindow<TformDayOffEmployees>();
    EXPECT_FALSE(closed->ADOQDayOffEmployees.isOpen());
    closed->ActionEditDayOffEmployeesExecute();
    closed->ActionRefreshExecute();
    EXPECT_TRUE(ui.dialogsShown.isEmpty());
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHDayOffEmployees")).toInt(), 0);
}

TEST_P(DayOff, OpeningReadsTheRememberedChoicesAndOnlyTheClerksPicksWriteThem) {
    ctx->RememberedAcadYearID = QStringLiteral("2");
    ctx->RememberedSemestr = QStringLiteral("1");
    ctx->RememberedDepartmentID = QStringLiteral("9");  // not one of the user's: the first is chosen, nothing written
    auto w = openWindow<TformDayOffEmployees>();
    EXPECT_EQ(w->yearId(), 2);
    EXPECT_EQ(w->cbSemestr.index, 1);
    EXPECT_EQ(w->cbDepartment.index, 0);
    EXPECT_EQ(ctx->RememberedDepartmentID, QStringLiteral("9"));
    auto groups = openWindow<TformDayOffGroups>();
    auto auditories = openWindow<TformDayOffAuditories>();
    EXPECT_EQ(ctx->RememberedAcadYearID, QStringLiteral("2"));
    EXPECT_EQ(ctx->RememberedSemestr, QStringLiteral("1"));
    EXPECT_EQ(ctx->RememberedDepartmentID, QStringLiteral("9"));

    // Spring of the first year, picked by the clerk: remembered, and the editor reads and writes flag 0.
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 1, 2, 2, 0, 1);
    w->cbAcademicYear.index = 0;
    w->cbAcademicYearClick();
    w->cbSemestr.index = 1;
    w->cbSemestrClick();
    w->cbDepartmentClick();
    EXPECT_EQ(ctx->RememberedAcadYearID, QStringLiteral("1"));
    EXPECT_EQ(ctx->RememberedSemestr, QStringLiteral("1"));
    EXPECT_EQ(ctx->RememberedDepartmentID, QStringLiteral("1"));
    EXPECT_EQ(w->ADOQDayOffEmployees.value(0, QStringLiteral("DayOff")).toString(), QStringLiteral("Вт 2"));
    scriptSlotEditor(QStringLiteral("TformAddEditDayOffEmployee"), [&](TformAddEditDayOff& e) {
        EXPECT_TRUE(e.DBGridDayOffTV.marked(2, 2));
        e.DBGridDayOffTV.set(4, 7, true);
        e.cmdOKClick();
    });
    w->ActionEditDayOffEmployeesExecute();
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1, 0), (QList<int>{202, 407}));
    EXPECT_TRUE(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 1, 1).isEmpty());
    // The building of the auditories is not remembered.
    auditories->cbBuildingClick();
    EXPECT_EQ(ctx->RememberedAcadYearID, QStringLiteral("1"));
}

TEST_P(DayOff, GroupsAreChosenThroughFacultyFormDirectionAndSpeciality) {
    for (const char* sql : {
             "INSERT INTO faculty (id_faculty, \"p23-1\") VALUES (2, 'ЭФ')",
             "INSERT INTO f_educ (id_f_educ, p108) VALUES (2, 'заочная')",
             "INSERT INTO direction (id_direction, \"p24-2\", id_faculty, id_f_educ) VALUES (2, 'Безопасность', 1, 2), "
             "(3, 'Автоматика', 1, 2)",
             "INSERT INTO speciality (id_speciality, \"p25-2\", spec, id_direction) VALUES (2, 'ИБ', 'Информационная "
             "безопасность', 2), (3, 'АУ', 'Автоматизация', 3)",
             "INSERT INTO com_gspe (id_com_gspe, id_speciality) VALUES (2, 2), (3, 3)",
             "INSERT INTO \"group\" (id_group, p20, p21, id_faculty, id_f_educ, id_com_gspe) VALUES "
             "(4, 'ИБ-11з', 2026, 1, 2, 2), (5, 'АУ-11з', 2026, 1, 2, 3)",
             "INSERT INTO g_r_y (id_group, id_rate, id_a_year) VALUES (4, 1, 1), (5, 1, 1)"})
        exec(db(), QString::fromUtf8(sql));
    ctx->UserFacultyIDs = {QStringLiteral("1"), QStringLiteral("2")};
    ctx->UserFacultyNames = {QStringLiteral("ФИТ"), QStringLiteral("ЭФ")};
    insertDayOff(db(), QStringLiteral("SCHDayOffGroups"), 2, 6, 1);
    auto w = openWindow<TformDayOffGroups>();
    EXPECT_EQ(w->cbEducationForm.items, (QStringList{"заочная", "очная"}));
    EXPECT_EQ(w->cbDirection.items, (QStringList{"Автоматика", "Безопасность"}));
    EXPECT_EQ(w->cbSpeciality.items, QStringList{"АУ"});
    ASSERT_EQ(w->rowCount(), 1);
    EXPECT_EQ(w->ADOQDayOffGroups.text(QStringLiteral("GroupName")), QStringLiteral("АУ-11з"));

    // Another form of study: the first direction and speciality of it, and their groups.
    w->cbEducationForm.index = 1;
    w->cbEducationFormClick();
    EXPECT_EQ(w->cbDirection.items, QStringList{"Информатика"});
    EXPECT_EQ(w->cbSpeciality.items, QStringList{"ИВТ"});
    ASSERT_EQ(w->rowCount(), 3);
    EXPECT_EQ(w->ADOQDayOffGroups.value(1, QStringLiteral("DayOff")).toString(), QStringLiteral("Сб 1"));

    // Saving one group leaves the other groups of the speciality alone.
    insertDayOff(db(), QStringLiteral("SCHDayOffGroups"), 1, 3, 3);
    w->ADOQDayOffGroups.setRecNo(2);  // ПМ-11
    scriptSlotEditor(QStringLiteral("TformAddEditDayOffGroup"), [&](TformAddEditDayOff& e) {
        EXPECT_EQ(e.GroupBox1, QStringLiteral("ПМ-11"));
        e.DBGridDayOffTV.set(1, 1, true);
        e.cmdOKClick();
    });
    w->ActionEditDayOffGroupsExecute();
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffGroups"), QStringLiteral("GroupID"), 3), QList<int>{101});
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffGroups"), QStringLiteral("GroupID"), 1), QList<int>{303});
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffGroups"), QStringLiteral("GroupID"), 2), QList<int>{601});
    EXPECT_EQ(w->ADOQDayOffGroups.text(QStringLiteral("GroupName")), QStringLiteral("ПМ-11"));

    // A faculty without forms of study: every lower level empty and the list closed.
    w->cbDepartment.index = 1;
    w->cbDepartmentClick();
    EXPECT_TRUE(w->cbEducationForm.items.isEmpty());
    EXPECT_TRUE(w->cbDirection.items.isEmpty());
    EXPECT_TRUE(w->cbSpeciality.items.isEmpty());
    EXPECT_FALSE(w->ADOQDayOffGroups.isOpen());
    EXPECT_EQ(ctx->RememberedDepartmentID, QStringLiteral("2"));
}

// Declaring a slot where the teacher (group, auditory) already has a lesson asks first, listing
// the lessons: No writes nothing and keeps the editor open, Yes saves the slots.
TEST_P(DayOff, DeclaringASlotWhereLessonsStandListsThemAndAsksFirst) {
    LessonSpec lesson;
    lesson.day = 2;
    lesson.pair = 3;
    lesson.teacher = 1;
    lesson.auditory = 1;
    insertLesson(db(), lesson);
    LessonSpec elsewhere = lesson;  // another slot: not listed
    elsewhere.day = 5;
    insertLesson(db(), elsewhere);
    const QString question = QStringLiteral(
        "В объявляемые нерабочие дни уже стоят занятия (1):\r\n"
        "Вт, 3 пара: ИВТ-11 — лек Математический анализ, Петров П.П., ауд. 101\r\n\r\n"
        "Сохранить нерабочие дни всё равно? Занятия останутся на своих местах.");
    struct Case {
        const char* form;
        const char* table;
        const char* column;
    };
    for (const Case& c : {Case{"TformAddEditDayOffEmployee", "SCHDayOffEmployees", "EmployeeID"},
                          Case{"TformAddEditDayOffGroup", "SCHDayOffGroups", "GroupID"},
                          Case{"TformAddEditDayOffAuditory", "SCHDayOffAuditories", "AuditoryID"}}) {
        SCOPED_TRACE(c.form);
        const QString form = QString::fromLatin1(c.form);
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        std::unique_ptr<DayOffListWindow> w = openListOf(form);
        ASSERT_TRUE(w->hasCurrentRow());  // the first row: Петров, ИВТ-11, 101
        ui.clear();
        bool scriptRan = false;
        scriptSlotEditor(form, [&](TformAddEditDayOff& e) {
            e.DBGridDayOffTV.set(2, 3, true);  // the lesson's slot
            e.DBGridDayOffTV.set(4, 1, true);  // a free one
            ui.answers = {MsgResult::No};
            e.cmdOKClick();
            EXPECT_FALSE(e.closed());
            ASSERT_EQ(ui.shown.size(), 1);
            EXPECT_EQ(ui.lastText(), question);
            EXPECT_TRUE(storedSlots(table, column, 1).isEmpty());
            ui.answers = {MsgResult::Yes};
            e.cmdOKClick();
            EXPECT_TRUE(e.closed());
            EXPECT_EQ(ui.shown.size(), 2);
            scriptRan = true;
        });
        w->ActionEditExecute();
        EXPECT_EQ(ui.dialogsShown, QStringList{form});
        EXPECT_TRUE(scriptRan);
        EXPECT_EQ(storedSlots(table, column, 1), (QList<int>{203, 401}));
        // Saved again unchanged, the declared slots are not asked about again.
        ui.clear();
        scriptSlotEditor(form, [](TformAddEditDayOff& e) { e.cmdOKClick(); });
        w->ActionEditExecute();
        EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
        EXPECT_EQ(storedSlots(table, column, 1), (QList<int>{203, 401}));
    }
}

// A slot declared through each window refuses a lesson there, naming the teacher, group or auditory.
TEST_P(DayOff, ADeclaredSlotRefusesALessonThere) {
    struct Case {
        const char* form;
        QString refusal;
    };
    for (const Case& c :
         {Case{"TformAddEditDayOffEmployee",
               QStringLiteral("Выбранный день недели и пара указаны для объекта \"Петров П.П.\" как нерабочий!!")},
          Case{"TformAddEditDayOffGroup", QStringLiteral("Выбранный день недели и пара указаны для группы ИВТ-11\r\n как неучебный!!")},
          Case{"TformAddEditDayOffAuditory",
               QStringLiteral("Выбранный день недели и пара указаны для объекта \"101\" как нерабочий!!")}}) {
        SCOPED_TRACE(c.form);
        for (const char* table : {"SCHDayOffEmployees", "SCHDayOffGroups", "SCHDayOffAuditories"})
            exec(db(), QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        ui.clear();
        const QString form = QString::fromLatin1(c.form);
        std::unique_ptr<DayOffListWindow> w = openListOf(form);
        ASSERT_TRUE(w->hasCurrentRow());  // the first row: Петров, ИВТ-11, 101
        scriptSlotEditor(form, [](TformAddEditDayOff& e) {
            e.DBGridDayOffTV.set(3, 4, true);  // Wednesday, pair 4
            e.cmdOKClick();
        });
        w->ActionEditExecute();
        ASSERT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();

        TformSchedule& b = openBoard();
        focus(3, 4);
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
            ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Математический анализ")));
            e.cbSubjectClick();
            ASSERT_TRUE(choose(e.cbStudyType, QStringLiteral("лекция")));
            ctx->PickedEmployeeID = 1;
            ctx->PickedAuditoryID = 1;
            e.cmdOKClick();
            EXPECT_FALSE(e.closed());
        });
        b.ActionAddExecute();
        EXPECT_EQ(ui.lastText(), c.refusal);
        EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule")).toInt(), 0);
    }
}

TEST_P(DayOff, ATeacherDeletedWhileTheEditorIsOpenIsNotWrittenFor) {
    insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 2, 1, 1);
    auto w = openWindow<TformDayOffEmployees>();
    w->ADOQDayOffEmployees.setRecNo(1);
    bool scriptRan = false;
    for (const bool clearAll : {false, true}) {
        SCOPED_TRACE(clearAll ? "cleared grid" : "marked grid");
        ui.clear();
        scriptSlotEditor(QStringLiteral("TformAddEditDayOffEmployee"), [&](TformAddEditDayOff& e) {
            // Another clerk deletes the teacher meanwhile (the slot rows stay behind as they would
            // in a database without a cascade).
            exec(db(), QStringLiteral("DELETE FROM teacher_job WHERE id_teacher = 2"));
            exec(db(), QStringLiteral("DELETE FROM teacher WHERE id_teacher = 2"));
            if (clearAll)
                e.cmdClearClick();
            else
                e.DBGridDayOffTV.set(2, 2, true);
            e.cmdOKClick();
            EXPECT_FALSE(e.closed());
            EXPECT_EQ(ui.lastText(), QStringLiteral("Преподаватель удалён другим пользователем. Ничего не записано."));
            scriptRan = true;
        });
        scriptRan = false;
        w->ActionEditDayOffEmployeesExecute();
        // The editor was shown and its script ran to the end: the checks above were made.
        EXPECT_EQ(ui.dialogsShown, QStringList{QStringLiteral("TformAddEditDayOffEmployee")});
        EXPECT_TRUE(scriptRan);
        EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"), 2), QList<int>{101});
    }
}

TEST_P(DayOff, AFailedWriteRollsBackAndKeepsTheEditorOpen) {
    insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 1, 4, 4);
    // The server refuses pair 11 for auditories.
    if (GetParam() == Engine::SQLite) {
        exec(db(), QStringLiteral("CREATE TRIGGER no_pair_11 BEFORE INSERT ON SCHDayOffAuditories WHEN NEW.PairNumber = 11 "
                                  "BEGIN SELECT RAISE(ABORT, 'пара 11 запрещена'); END"));
    } else {
        exec(db(), QStringLiteral("CREATE FUNCTION no_pair_11() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                  "IF NEW.PairNumber = 11 THEN RAISE EXCEPTION 'пара 11 запрещена'; END IF; RETURN NEW; END $$"));
        exec(db(), QStringLiteral("CREATE TRIGGER no_pair_11 BEFORE INSERT ON SCHDayOffAuditories FOR EACH ROW "
                                  "EXECUTE FUNCTION no_pair_11()"));
    }
    exec(db(), QStringLiteral("INSERT INTO bAuditoryType (ID, AuditoryType) VALUES (1, 'Лекционная')"));
    exec(db(), QStringLiteral("UPDATE Auditoriums SET AuditoryTypeID = 1 WHERE id_auditorium = 1"));
    auto w = openWindow<TformDayOffAuditories>();
    ASSERT_EQ(w->ADOQDayOffAuditories.text(QStringLiteral("AuditoryName")), QStringLiteral("101"));
    // The type as the auditories' register names it.
    EXPECT_EQ(w->ADOQDayOffAuditories.text(QStringLiteral("AuditoryType")), QStringLiteral("Лекционная"));
    bool scriptRan = false;
    scriptSlotEditor(QStringLiteral("TformAddEditDayOffAuditory"), [&](TformAddEditDayOff& e) {
        e.DBGridDayOffTV.set(1, 11, true);
        const SlotMarks marks = e.DBGridDayOffTV;
        e.cmdOKClick();
        EXPECT_FALSE(e.closed());
        EXPECT_TRUE(ui.lastText().startsWith(QStringLiteral("Ошибка при попытке записи данных:\r\n<<"))) << ui.lastText().toStdString();
        EXPECT_TRUE(ui.lastText().contains(QStringLiteral("пара 11 запрещена")));
        EXPECT_TRUE(ui.lastText().endsWith(QStringLiteral(">>")));
        EXPECT_EQ(e.DBGridDayOffTV, marks);
        scriptRan = true;
    });
    ui.clear();
    w->ActionEditDayOffAuditoriesExecute();
    // The editor was shown and its script ran to the end: the checks above were made.
    EXPECT_EQ(ui.dialogsShown, QStringList{QStringLiteral("TformAddEditDayOffAuditory")});
    EXPECT_TRUE(scriptRan);
    EXPECT_EQ(storedSlots(QStringLiteral("SCHDayOffAuditories"), QStringLiteral("AuditoryID"), 1), QList<int>{404});
    EXPECT_FALSE(dm.inTransaction());
}

// Clerks on their own connections save different slot sets of one teacher at the same moment,
// round after round: the stored set is always exactly one clerk's, and no clerk sees an error.
TEST_P(DayOff, ConcurrentSavesOfOneTeacherLeaveOneWholeSet) {
    constexpr int kClerks = 4;
    constexpr int kRounds = 12;
    auto setOf = [](int clerk, int round) {
        SlotMarks marks;
        // Sets of different sizes that overlap: Monday pairs 1..n and a slot of the clerk's own.
        for (int pair = 1; pair <= 1 + (clerk + round) % 11; ++pair)
            marks.set(1, pair, true);
        marks.set(2 + clerk, 1 + round % 11, true);
        return marks;
    };
    std::mutex m;
    std::condition_variable cv;
    int round = -1;
    int ready = 0;
    int done = 0;
    QStringList errors;
    auto clerk = [&](int index) {
        TDM own;
        own.setConnectionTarget(database().target());
        own.open();
        for (int r = 0; r < kRounds; ++r) {
            {
                std::unique_lock lock(m);
                ++ready;
                cv.notify_all();
                cv.wait(lock, [&] { return round >= r; });
            }
            try {
                if (saveDayOffSlots(own, DayOffKind::Employee, 1, 1, 1, setOf(index, r)) != DayOffSaveResult::Saved) {
                    std::lock_guard lock(m);
                    errors << QStringLiteral("not saved");
                }
            } catch (const SqlError& e) {
                std::lock_guard lock(m);
                errors << e.message();
            }
            std::lock_guard lock(m);
            ++done;
            cv.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kClerks; ++i)
        threads.emplace_back(clerk, i);
    for (int r = 0; r < kRounds; ++r) {
        {
            std::unique_lock lock(m);
            cv.wait(lock, [&] { return ready == kClerks * (r + 1); });
            round = r;
            cv.notify_all();
            cv.wait(lock, [&] { return done == kClerks * (r + 1); });
        }
        const SlotMarks stored = loadDayOffSlots(dm, DayOffKind::Employee, 1, 1, 1);
        bool oneClerks = false;
        for (int c = 0; c < kClerks; ++c)
            oneClerks = oneClerks || stored == setOf(c, r);
        EXPECT_TRUE(oneClerks) << "round " << r << ": " << stored.count() << " slots";
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QStringLiteral(" | ")).toStdString();
}

TT_INSTANTIATE_ON_BOTH_ENGINES(DayOff);

}  // namespace
}  // namespace tt::test
