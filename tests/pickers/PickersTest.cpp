// The auditory and teacher pickers and the teacher search, through their logic.

#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "server/Provisioning.h"
#include "support/BoardFixture.h"
#include "support/EditorScript.h"

#include <memory>

namespace tt::test {
namespace {

// Drives the auditory picker, the teacher picker and the teacher search through their handlers, on
// both engines. SetUp adds hall 103 to the main building, a second building with lab 2-201, a
// history department and two teachers with jobs. openEditor opens a lesson editor in add mode on a
// board cell, and the pickers read the lesson's slot and weeks from it. Choices come back through
// ctx fields such as PickedAuditoryID, PickedEmployeeID and EmployeePickerTeacherID. The last test
// chains search, teacher picker and auditory picker through scripted dialogs to a saved lesson.
class Pickers : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (IsSkipped())
            return;
        for (const char* sql : {
                 "INSERT INTO Auditoriums (id_auditorium, id_korpus, number, note) VALUES (3, 1, '103', NULL)",
                 "INSERT INTO korpus (id_korpus, name_korpus) VALUES (2, 'Учебный корпус №2')",
                 "INSERT INTO Auditoriums (id_auditorium, id_korpus, number, note) VALUES (4, 2, '2-201', 'лаборатория')",
                 "INSERT INTO kafedra (id_kafedra, f1, sn_f1, id_faculty) VALUES (2, 'Кафедра истории', 'ИСТ', 1)",
                 "INSERT INTO teacher (id_teacher, p26, p27, p28) VALUES (3, 'Андреев', 'Олег', 'Ильич'), "
                 "(4, 'Бойко', 'Ирина', 'Петровна')",
                 "INSERT INTO teacher_job (id_job, id_teacher, id_kafedra, post) VALUES (3, 3, 2, 'профессор'), "
                 "(4, 4, 1, 'старший преподаватель')"})
            exec(db(), QString::fromUtf8(sql));
        provision::syncIdentities(db());
    }

    // A lesson editor open on the board for the given cell, as the board shows it.
    TformSCHEDULESetSchedule& openEditor(int day, int pair) {
        TformSchedule& b = openBoard();
        focus(day, pair);
        editor_ = std::make_unique<TformSCHEDULESetSchedule>(*ctx);
        editor_->Tag = TformSCHEDULESetSchedule::kAdd;
        // Makes the editor the board's open dialog; without one, as the second test shows, the
        // auditory picker offers no free mode.
        b.openDialog = editor_.get();
        editor_->FormCreate();
        editor_->FormShow();
        return *editor_;
    }

    static QStringList column(const QueryObject& q, const char* name) {
        QStringList values;
        for (int i = 0; i < q.recordCount(); ++i)
            values << q.value(i, QString::fromLatin1(name)).toString();
        return values;
    }

    // Keeps the editor alive for the whole test, since openEditor hands out only a reference.
    std::unique_ptr<TformSCHEDULESetSchedule> editor_;
};

TEST_P(Pickers, FreeAuditoriesFollowTheClashRulesAndTheModesSwitch) {
    // An odd-week lesson in 101 for weeks 1 to 8, against which each week choice below is judged.
    LessonSpec oddIn101;
    oddIn101.groups = {2};
    oddIn101.parity = 1;
    oddIn101.auditory = 1;
    oddIn101.begWeek = 1;
    oddIn101.endWeek = 8;
    insertLesson(db(), oddIn101);
    insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 3, 1, 1);
    TformSCHEDULESetSchedule& e = openEditor(1, 1);
    TformSelectAuditory picker(*ctx);
    picker.FormShow();
    EXPECT_TRUE(picker.cxRadioButton2);
    EXPECT_EQ(picker.cbBuilding.items, (QStringList{"Главный корпус", "Учебный корпус №2"}));
    // Every week: 101 is busy in odd weeks, 103 does not work in this slot.
    EXPECT_EQ(column(picker.ADOQAuditoryList, "number"), QStringList{"102"});
    struct Case {
        const char* parity;
        std::optional<int> beg, end;
        QStringList expected;
    };
    // Even weeks leave 101 free; odd weeks make it busy; odd weeks 9 to 16 miss weeks 1 to 8;
    // every week from 8 to 16 overlaps at week 8; 103 is absent throughout because it is off in
    // this slot.
    for (const Case& c : {Case{"2", {}, {}, {"101", "102"}}, Case{"1", {}, {}, {"102"}},
                          Case{"1", 9, 16, {"101", "102"}}, Case{"0", 8, 16, {"102"}}}) {
        SCOPED_TRACE(c.parity);
        // The editor's week box gets one item whose id is the parity under test.
        e.cbEveryWeek.items = {QStringLiteral("x")};
        e.strEveryWeekIDs = {QString::fromLatin1(c.parity)};
        e.cbEveryWeek.index = 0;
        e.DBLookupComboBox1.key = c.beg;
        e.DBLookupComboBox2.key = c.end;
        picker.cxRadioButton2Click();
        EXPECT_EQ(column(picker.ADOQAuditoryList, "number"), c.expected);
    }
    picker.cxRadioButton1 = true;
    picker.cxRadioButton2 = false;
    picker.cxRadioButton1Click();
    // The all-auditories mode ignores clashes and days off, listing 101, 102 and 103.
    EXPECT_EQ(column(picker.ADOQAuditoryList, "number"), (QStringList{"101", "102", "103"}));
    picker.cbBuilding.index = 1;
    picker.cbBuildingClick();  // reloads in the current mode
    EXPECT_EQ(column(picker.ADOQAuditoryList, "number"), QStringList{"2-201"});
    EXPECT_EQ(picker.ADOQAuditoryList.text(QStringLiteral("note")), QStringLiteral("лаборатория"));
    // Cancel keeps what was picked before; Выбрать hands the row over.
    ctx->PickedAuditoryID = 77;
    picker.cmdCancelClick();
    EXPECT_EQ(ctx->PickedAuditoryID, 77);
    picker.cmdSelectClick();
    EXPECT_EQ(ctx->PickedAuditoryID, 4);
    EXPECT_EQ(ctx->PickedAuditoryName, QStringLiteral("2-201"));
}

TEST_P(Pickers, WithoutAnEditorOnlyAllAuditoriesAreOfferedAndAnEmptyListIsRefused) {
    openBoard();
    TformSelectAuditory picker(*ctx);
    picker.FormShow();
    EXPECT_FALSE(picker.freeModeAvailable);
    EXPECT_TRUE(picker.cxRadioButton1);
    // Without an editor the list starts in all mode with the three halls of the main building.
    EXPECT_EQ(picker.rowCount(), 3);
    // Emptying the second building makes its list empty, so choosing is refused.
    exec(db(), QStringLiteral("DELETE FROM Auditoriums WHERE id_korpus = 2"));
    picker.cbBuilding.index = 1;
    picker.cbBuildingClick();
    EXPECT_EQ(picker.rowCount(), 0);
    picker.cmdSelectClick();
    EXPECT_EQ(ui.shown.last().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(ui.lastText(), QStringLiteral("Ошибка! Выберите аудиторию."));
    // With no building chosen the reload is refused with a required-field message.
    picker.cbBuilding.index = -1;
    picker.cbBuildingClick();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Значение поля не введено - Корпус."));
}

TEST_P(Pickers, TeacherListFilterAndBothChooseButtons) {
    TformSCHEDULESetSchedule& e = openEditor(1, 1);
    ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Математический анализ")));
    TformSelectEmployee picker(*ctx);
    picker.FormShow();
    // The subject's department first, then the departments with study plan rows (it again).
    EXPECT_EQ(picker.cbDepartment.items,
              (QStringList{"<нет>", "Кафедра прикладной математики", "Кафедра прикладной математики"}));
    // The subject's department is chosen when the picker opens.
    EXPECT_EQ(picker.cbDepartment.index, 1);
    QStringList names = column(picker.ADOQEmployeePPS, "t_fio");
    EXPECT_EQ(names.mid(0, 3), (QStringList{"Бойко Ирина Петровна", "Петров Пётр Петрович", "Сидорова Анна Ивановна"}));
    EXPECT_EQ(names.at(3), QStringLiteral("АНДРЕЕВ ОЛЕГ ИЛЬИЧ"));  // then every person in capitals
    EXPECT_EQ(picker.ADOQEmployeePPS.value(3, QStringLiteral("post")).toString(), QStringLiteral("-"));

    picker.EditEmployeeFIO = QStringLiteral("  ");
    picker.EditEmployeeFIOChange();
    // A text of blanks only leaves all seven rows: three teacher jobs and four persons.
    EXPECT_EQ(picker.rowCount(), 7);  // only blanks: no filter
    picker.EditEmployeeFIO = QStringLiteral("петров п");
    picker.EditEmployeeFIOChange();
    // The pattern matches both Петров's job row and his capitalised person row.
    EXPECT_EQ(column(picker.ADOQEmployeePPS, "t_fio"), (QStringList{"Петров Пётр Петрович", "ПЕТРОВ ПЁТР ПЕТРОВИЧ"}));
    picker.EditEmployeeFIO = QStringLiteral(" Анна");
    picker.EditEmployeeFIOChange();
    EXPECT_EQ(picker.rowCount(), 2);
    picker.EditEmployeeFIO = QStringLiteral("Анна ");  // a trailing blank is part of the pattern
    picker.EditEmployeeFIOChange();
    EXPECT_EQ(picker.rowCount(), 2);
    // This button fills the second-teacher fields and leaves the first teacher unset.
    picker.cxButton1Click();
    EXPECT_EQ(ctx->PickedEmployee2ID, 2);
    EXPECT_EQ(ctx->PickedEmployee2Name, QStringLiteral("Сидорова Анна Ивановна"));
    EXPECT_EQ(ctx->PickedEmployeeID, 0);

    TformSelectEmployee again(*ctx);
    again.FormShow();
    again.cbDepartment.index = 0;  // "<нет>": only the persons, in capitals
    again.cbDepartmentClick();
    // With no department only the four persons are listed.
    EXPECT_EQ(again.rowCount(), 4);
    again.EditEmployeeFIO = QStringLiteral("нет такого");
    again.EditEmployeeFIOChange();
    // With the filter matching nothing, OK is refused with a message.
    again.cmdOKClick();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не выбрано ни одной записи."));
    again.EditEmployeeFIO.clear();
    again.EditEmployeeFIOChange();
    // After the filter is cleared the current row is Андреев, id 3.
    again.DBGridEmployeeJobsDBTVDblClick();
    EXPECT_EQ(ctx->PickedEmployeeID, 3);
}

TEST_P(Pickers, ShowTheTeachersWeekOfTheBoardsYearAndSemester) {
    LessonSpec autumn;
    autumn.teacher = 1;
    insertLesson(db(), autumn);
    LessonSpec spring;
    spring.teacher = 1;
    // The spring lesson is on Wednesday, the autumn one on Monday, so the semester picks which day
    // is listed.
    spring.autumn = 0;
    spring.day = 3;
    insertLesson(db(), spring);
    TformSCHEDULESetSchedule& e = openEditor(2, 1);
    ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Математический анализ")));
    TformSelectEmployee picker(*ctx);
    picker.FormShow();
    ASSERT_TRUE(picker.ADOQEmployeePPS.locate(QStringLiteral("id_teacher"), 1));
    picker.cxButton2Click();
    EXPECT_EQ(picker.Label3, QStringLiteral("Петров Пётр Петрович"));
    EXPECT_EQ(column(ctx->DM.ADOQ_Emp_Sched, "Day_name"), QStringList{"Понедельник"});
    EXPECT_TRUE(TformSelectEmployee::isShadedRow(ctx->DM.ADOQ_Emp_Sched, 0));
    // Switching the board to the other semester makes the same button list the spring lesson.
    board().cbSemestr.index = 1;
    board().cbSemestrClick();
    picker.cxButton2Click();
    EXPECT_EQ(column(ctx->DM.ADOQ_Emp_Sched, "Day_name"), QStringList{"Среда"});
}

TEST_P(Pickers, SearchConditionsTheGuardAndHandingTheTeacherBack) {
    openBoard();
    TformFindEmployee search(*ctx);
    search.FormShow();
    EXPECT_EQ(search.cbDepartment.items.first(), QStringLiteral(" "));
    EXPECT_EQ(search.cbSubDepartment.items, (QStringList{" ", "Кафедра истории", "Кафедра прикладной математики"}));
    search.cmdFindClick();
    // Find with no criteria lists all four teachers.
    EXPECT_EQ(search.rowCount(), 4);  // no criteria: every teacher
    search.cbSubDepartment.index = 1;
    search.cmdFindClick();
    EXPECT_EQ(column(search.ADOQFoundRecords, "t_fio"), QStringList{"Андреев Олег Ильич"});
    search.cmdClearClick();
    // Each text is searched as given; only the lone underscore lists all four teachers, the rest
    // find none.
    for (const char* text : {"O'Brien", "50%", "_", "\"; DROP TABLE teacher"}) {
        search.EditFIO = QString::fromUtf8(text);
        search.cmdFindClick();
        EXPECT_EQ(search.rowCount(), QString::fromUtf8(text) == QLatin1String("_") ? 4 : 0) << text;
    }
    const int shownBefore = int(ui.shown.size());
    // Texts with these words or characters are refused with a message and the list is not opened.
    for (const char* text : {"update", "a@b", "x--", "drop"}) {
        search.EditFIO = QString::fromUtf8(text);
        search.cmdFindClick();
        EXPECT_FALSE(search.ADOQFoundRecords.isOpen());
        EXPECT_EQ(ui.lastText(), QStringLiteral("Запрос содержит недопустимые символы (потенциально опасный код),\r\n"
                                                " поэтому не может быть выполнен."));
    }
    // One message is shown for each of the four refused texts.
    EXPECT_EQ(int(ui.shown.size()), shownBefore + 4);
    search.EditFIO = QStringLiteral("бойко");
    search.cmdFindClick();
    ASSERT_EQ(search.rowCount(), 1);
    EXPECT_EQ(search.ADOQFoundRecords.text(QStringLiteral("p23-1")), QStringLiteral("ФИТ"));
    search.cmdSelectClick();
    // The chosen teacher's id is handed back as text.
    EXPECT_EQ(ctx->EmployeePickerTeacherID, QStringLiteral("4"));
    // The teacher table still has its four rows after all the searches.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM teacher")).toInt(), 4);
}

TEST_P(Pickers, FromTheEditorThroughBothPickersToASavedLesson) {
    // 102 is taken in this slot, so the auditory picker must not offer it.
    LessonSpec busy102;
    busy102.groups = {2};
    busy102.auditory = 2;
    insertLesson(db(), busy102);
    TformSchedule& b = openBoard();
    focus(1, 1);
    ui.dialogScripts[QStringLiteral("TformFindEmployee")] = [](ModalDialog& d) {
        auto& search = static_cast<TformFindEmployee&>(d);
        search.FormShow();
        search.EditFIO = QStringLiteral("Бойко");
        search.cmdFindClick();
        search.cmdSelectClick();
        return search.ModalResult;
    };
    ui.dialogScripts[QStringLiteral("TformSelectEmployee")] = [](ModalDialog& d) {
        auto& picker = static_cast<TformSelectEmployee&>(d);
        picker.FormShow();
        // Opens the scripted search, whose chosen teacher is then the current row of the list.
        picker.cmdFindEmployeeClick();  // the found teacher is focused in the reloaded list
        picker.cmdOKClick();
        return picker.ModalResult;
    };
    ui.dialogScripts[QStringLiteral("TformSelectAuditory")] = [](ModalDialog& d) {
        auto& picker = static_cast<TformSelectAuditory&>(d);
        picker.FormShow();
        EXPECT_FALSE(picker.ADOQAuditoryList.locate(QStringLiteral("number"), QStringLiteral("102")));  // busy: not offered
        picker.ADOQAuditoryList.locate(QStringLiteral("number"), QStringLiteral("101"));
        picker.cmdSelectClick();
        return picker.ModalResult;
    };
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Программирование")));
        e.cbSubjectClick();
        e.cbStudyType.index = 2;
        e.cmdSelectEmployeeClick();
        EXPECT_EQ(e.EditEmployeeFIO, QStringLiteral("Бойко Ирина Петровна"));
        e.cmdSelectAuditoryClick();
        EXPECT_EQ(e.EditAuditoryName, QStringLiteral("101"));
        EXPECT_EQ(e.LabelAuditoryType, QStringLiteral("Тип: лекционная"));
        e.cmdOKClick();
        EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
    });
    b.ActionAddExecute();
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT EmployeeID, AuditoryID, SubjectID, StudyTypeID FROM SCHSchedule "
                                            "WHERE AuditoryID = 1"));
    ASSERT_TRUE(q.next());
    // The saved lesson holds Бойко (4), the chosen subject (2) and the study type at index 2 (3).
    EXPECT_EQ(q.value(0).toInt(), 4);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toInt(), 3);
    // The board cell shows the teacher's short name with the auditory.
    EXPECT_TRUE(b.cellText[0][0].contains(QStringLiteral("Бойко И.П. [101]")));
}

TT_INSTANTIATE_ON_BOTH_ENGINES(Pickers);

}  // namespace
}  // namespace tt::test
