// The older reference editors driven through their logic: rows added, changed and deleted
// through the editable data sets, the posts that are refused and keep the row, what the rest of
// the program sees, and two clerks changing one row.

#include "reference/OlderEditors.h"
#include "server/Provisioning.h"
#include "support/BoardFixture.h"

#include <QSqlTableModel>

namespace tt::test {
namespace {

class OlderEditors : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (IsSkipped())
            return;
        exec(db(), QStringLiteral("INSERT INTO Specifics (id_specifics, specifics, short_specifics) VALUES (1, 'Лекционная', 'лек'), "
                                  "(2, 'Лаборатория', 'лаб')"));
        exec(db(), QStringLiteral("UPDATE Auditoriums SET specific = 1 WHERE id_auditorium = 1"));
        provision::syncIdentities(db());
    }
    int count(const QString& sql) { return scalar(db(), sql).toInt(); }
};

// The older "Аудитории" showing the first building's rooms, and the extra subjects' editor.
void openAuditoriesAndExtraSubjects(TForm1& auditories, TForm10& extra) {
    auditories.FormCreate();
    auditories.DBLookupComboBox1.index = 0;
    auditories.DBLookupComboBox1Click();
    extra.FormCreate();
}

TEST_P(OlderEditors, AuditoriesAreAddedToTheChosenBuildingAndPostedOneRowAtATime) {
    exec(db(), QStringLiteral("INSERT INTO korpus (id_korpus, name_korpus, name_fold) VALUES (3, 'Корпус 3', 'корпус 3')"));
    provision::syncIdentities(db());
    TForm1 form(*ctx);
    form.FormCreate();
    EXPECT_EQ(form.DBLookupComboBox1.items, (QStringList{"Главный корпус", "Корпус 3"}));
    // No building chosen yet: no auditories listed, and none can be added.
    EXPECT_FALSE(form.DBLookupComboBox1.chosen());
    EXPECT_FALSE(form.ADOQ_Auditorium.isOpen());
    EXPECT_FALSE(form.ADOQ_Auditorium.insert());
    form.DBLookupComboBox1.index = 0;
    form.DBLookupComboBox1Click();
    EXPECT_EQ(form.ADOQ_Auditorium.rowCount(), 2);
    EXPECT_EQ(form.ADOQ_Auditorium.lookups.value(QStringLiteral("specific")).text(1), QStringLiteral("Лекционная"));
    form.DBLookupComboBox1.index = 1;
    form.DBLookupComboBox1Click();
    EXPECT_EQ(form.ADOQ_Auditorium.rowCount(), 0);

    // A new room with a specific and a department: it belongs to building 3 without a building column.
    ASSERT_TRUE(form.ADOQ_Auditorium.insert());
    ASSERT_TRUE(form.ADOQ_Auditorium.setValue(QStringLiteral("number"), QStringLiteral("  3-101 ")));
    form.ADOQ_Auditorium.setValue(QStringLiteral("specific"), 2);
    form.ADOQ_Auditorium.setValue(QStringLiteral("id_kafedra"), 1);
    form.ADOQ_Auditorium.setValue(QStringLiteral("contain"), 30);
    // Required columns are asked for by name before the post: a refused post keeps the row.
    ASSERT_TRUE(form.ADOQ_Auditorium.insert());  // posts the first row
    EXPECT_FALSE(form.ADOQ_Auditorium.post());
    EXPECT_EQ(ui.lastText(), QStringLiteral("Значение поля не введено - Аудитория."));
    EXPECT_TRUE(form.ADOQ_Auditorium.hasPendingRow());
    // The same name in another letter case: the database refuses it, the row stays for correction.
    form.ADOQ_Auditorium.setValue(QStringLiteral("number"), QStringLiteral("3-101"));
    EXPECT_FALSE(form.ADOQ_Auditorium.post());
    EXPECT_EQ(ui.lastText(), QStringLiteral("Аудитория с таким названием в текущем корпусе уже существует!"));
    EXPECT_TRUE(form.ADOQ_Auditorium.hasPendingRow());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Auditoriums WHERE id_korpus = 3")), 1);
    form.ADOQ_Auditorium.setValue(QStringLiteral("number"), QStringLiteral("3-102"));
    EXPECT_TRUE(form.ADOQ_Auditorium.post());
    EXPECT_EQ(form.ADOQ_Auditorium.value(QStringLiteral("number")).toString(), QStringLiteral("3-102"));
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT number, number_fold, COALESCE(CAST(specific AS VARCHAR(9)), '-'), "
                                             "COALESCE(CAST(id_kafedra AS VARCHAR(9)), '-'), COALESCE(CAST(contain AS VARCHAR(9)), '-') FROM Auditoriums "
                                             "WHERE id_korpus = 3 ORDER BY number"));
    QStringList rooms;
    while (q.next())
        rooms << QStringLiteral("%1|%2|%3|%4|%5").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                                       q.value(3).toString(), q.value(4).toString());
    q.finish();
    EXPECT_EQ(rooms, (QStringList{"3-101|3-101|2|1|30", "3-102|3-102|-|-|-"}));

    // A text longer than its column is refused before the post.
    form.ADOQ_Auditorium.setValue(QStringLiteral("note"), QString(101, QLatin1Char('n')));
    EXPECT_FALSE(form.ADOQ_Auditorium.post());
    EXPECT_EQ(ui.lastText(), QStringLiteral("Поле «Информация» длиннее 100 символов (введено 101)."));
    form.ADOQ_Auditorium.cancel();
    EXPECT_FALSE(form.ADOQ_Auditorium.hasPendingRow());

    // Deleting asks first; No keeps the row.
    ui.answers = {MsgResult::No};
    EXPECT_FALSE(form.ADOQ_Auditorium.remove());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Auditoriums WHERE id_korpus = 3")), 2);
    ui.answers = {MsgResult::Yes};
    EXPECT_TRUE(form.ADOQ_Auditorium.remove());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Auditoriums WHERE id_korpus = 3")), 1);
}

// What a cell takes is what its column takes: a text longer than the column is refused with the
// column's limit (never cut), a number column takes numbers only (a decimal comma too), and an
// emptied number is no value. A refused post writes nothing.
TEST_P(OlderEditors, CellsTakeWhatTheirColumnsTakeOrAreRefusedWithTheReason) {
    TForm1 form(*ctx);
    TForm10 extra(*ctx);
    openAuditoriesAndExtraSubjects(form, extra);
    ASSERT_TRUE(extra.ADOQ_SCHSchedule_discp_pasp.insert());
    ASSERT_TRUE(extra.ADOQ_SCHSchedule_discp_pasp.setValue(QStringLiteral("p34"), QStringLiteral("Практика")));
    ASSERT_TRUE(extra.ADOQ_SCHSchedule_discp_pasp.post());
    const QString long300(300, QChar(0x0416));  // "Ж" × 300
    struct Case {
        EditableDataSet* rows;
        const char* table;
        const char* key;
        const char* column;
        QVariant typed;
        QString refusal;   // empty: written
        QString stored;    // the column as stored afterwards ("-": no value)
    };
    for (const Case& c : {
             Case{&form.ADOQ_Auditorium, "Auditoriums", "id_auditorium", "contain", QStringLiteral("abc"),
                  QStringLiteral("Поле «Вместимость» должно быть целым числом (введено «abc»)."), QStringLiteral("-")},
             Case{&form.ADOQ_Auditorium, "Auditoriums", "id_auditorium", "contain", QStringLiteral(" 45 "), {}, QStringLiteral("45")},
             Case{&form.ADOQ_Auditorium, "Auditoriums", "id_auditorium", "square", QStringLiteral("12,5"), {}, QStringLiteral("12.5")},
             Case{&form.ADOQ_Auditorium, "Auditoriums", "id_auditorium", "square", QStringLiteral("двенадцать"),
                  QStringLiteral("Поле «Площадь» должно быть числом (введено «двенадцать»)."), QStringLiteral("12.5")},
             Case{&form.ADOQ_Auditorium, "Auditoriums", "id_auditorium", "square", QString(), {}, QStringLiteral("-")},
             Case{&form.ADOQ_Auditorium, "Auditoriums", "id_auditorium", "number", long300,
                  QStringLiteral("Поле «Аудитория» длиннее 100 символов (введено 300)."), QStringLiteral("101")},
             Case{&form.ADOQ_korpus, "korpus", "id_korpus", "adress", long300,
                  QStringLiteral("Поле «Адресс (расположение данного корпуса)» длиннее 250 символов (введено 300)."), QStringLiteral("-")},
             Case{&form.ADOQ_kafedra, "kafedra", "id_kafedra", "f1", long300,
                  QStringLiteral("Поле «Полное название кафедры» длиннее 200 символов (введено 300)."),
                  QStringLiteral("Кафедра прикладной математики")},
             Case{&extra.ADOQ_SCHSchedule_discp_pasp, "SCHSchedule_discp_pasp", "id_discip_rast", "p34", long300,
                  QStringLiteral("Поле «Название дисциплины» длиннее 150 символов (введено 300)."), QStringLiteral("Практика")},
         }) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QString::fromLatin1(c.column), c.typed.toString().left(12)).toStdString());
        const QVariant key = c.rows->value(QString::fromLatin1(c.key));
        ASSERT_TRUE(key.isValid());
        ui.clear();
        ASSERT_TRUE(c.rows->setValue(QString::fromLatin1(c.column), c.typed));
        EXPECT_EQ(c.rows->post(), c.refusal.isEmpty());
        EXPECT_EQ(ui.lastText(), c.refusal);
        EXPECT_EQ(c.rows->hasPendingRow(), !c.refusal.isEmpty());
        c.rows->cancel();
        const QString stored = scalar(db(), QStringLiteral("SELECT COALESCE(CAST(%1 AS VARCHAR(300)), '-') FROM %2 WHERE %3 = ?")
                                                .arg(QString::fromLatin1(c.column), QString::fromLatin1(c.table), QString::fromLatin1(c.key)),
                                            {key})
                                   .toString();
        EXPECT_EQ(stored, c.stored);
    }
}

// A row that other data uses is not deleted, and the message says what uses it.
TEST_P(OlderEditors, RowsInUseAreNotDeleted) {
    LessonSpec lesson;
    lesson.auditory = 1;
    insertLesson(db(), lesson);
    exec(db(), QStringLiteral("INSERT INTO SCHSchedule_discp_pasp (id_discip_rast, p34) VALUES (900000001, 'Практика')"));
    LessonSpec practice;
    practice.day = 2;
    const int practiceLesson = insertLesson(db(), practice);
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET SubjectID = 900000001 WHERE ID = ?"), {practiceLesson});
    TForm1 form(*ctx);
    TForm10 extra(*ctx);
    openAuditoriesAndExtraSubjects(form, extra);
    struct Case {
        EditableDataSet* rows;
        const char* key;
        QVariant id;
        QString refusal;
    };
    for (const Case& c :
         {Case{&form.ADOQ_Auditorium, "id_auditorium", 1, QStringLiteral("Аудиторию 101 нельзя удалить: в ней стоят занятия расписания (1).")},
          Case{&form.ADOQ_korpus, "id_korpus", 1, QStringLiteral("Корпус Главный корпус нельзя удалить: в нём есть аудитории (2).")},
          Case{&form.ADOQ_specifics, "id_specifics", 1, QStringLiteral("Специфику Лекционная нельзя удалить: её имеют аудитории (1).")},
          Case{&form.ADOQ_kafedra, "id_kafedra", 1,
               QStringLiteral("Кафедру Кафедра прикладной математики нельзя удалить: в ней работают преподаватели (2), её ведут "
                              "занятия расписания (2), она есть в учебных планах (2).")},
          Case{&extra.ADOQ_SCHSchedule_discp_pasp, "id_discip_rast", 900000001,
               QStringLiteral("Дисциплину Практика нельзя удалить: по ней стоят занятия расписания (1).")}}) {
        SCOPED_TRACE(c.rows->name().toStdString());
        ASSERT_TRUE(c.rows->locate(QString::fromLatin1(c.key), c.id));
        const int before = c.rows->rowCount();
        ui.clear();
        ui.answers = {MsgResult::Yes};
        EXPECT_FALSE(c.rows->remove());
        // Refused at once: no question comes before the refusal.
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.lastText(), c.refusal);
        EXPECT_EQ(c.rows->rowCount(), before);
    }
    // Unused ones go: a specific and an extra subject without lessons.
    ASSERT_TRUE(form.ADOQ_specifics.locate(QStringLiteral("id_specifics"), 2));
    ui.answers = {MsgResult::Yes};
    EXPECT_TRUE(form.ADOQ_specifics.remove());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM Specifics")), 1);
}

TEST_P(OlderEditors, TheTimetableShortNameOfASubjectIsFoundInAnyCaseAndShownOnTheBoard) {
    exec(db(), QStringLiteral("INSERT INTO discipline (id_discipline, p34) VALUES (3, 'МАТЕМАТИЧЕСКАЯ логика')"));
    LessonSpec lesson;
    insertLesson(db(), lesson);
    TForm7 form(*ctx);
    form.FormCreate();
    EXPECT_EQ(form.shownRows().size(), 3);
    form.Edit1 = QStringLiteral("математич");
    form.Edit1Change();
    QStringList shown;
    for (int row : form.shownRows())
        shown << form.ADOQ_discipline.value(row, QStringLiteral("p34")).toString();
    EXPECT_EQ(shown, (QStringList{"МАТЕМАТИЧЕСКАЯ логика", "Математический анализ"}));
    // The subject's name is not typed into; its timetable short name is.
    ASSERT_TRUE(form.ADOQ_discipline.locate(QStringLiteral("id_discipline"), 1));
    EXPECT_FALSE(form.ADOQ_discipline.setValue(QStringLiteral("p34"), QStringLiteral("x")));
    ASSERT_TRUE(form.ADOQ_discipline.setValue(QStringLiteral("rasp_code_discipline"), QStringLiteral("Мат. ан.")));
    form.cxButton1Click();
    EXPECT_TRUE(form.closed());
    TformSchedule& b = openBoard();
    EXPECT_TRUE(b.cellText[0][0].contains(QStringLiteral("Мат. ан."))) << b.cellText[0][0].toStdString();
}

TEST_P(OlderEditors, ANewTeacherNeedsASearchANameAndADepartmentAndThenThePickersOfferThem) {
    TForm11 form(*ctx);
    form.FormCreate();
    EXPECT_EQ(form.Edit2, TForm11::startText());
    EXPECT_EQ(form.ADOQ_teacher.recordCount(), 2);
    form.N2Click();
    form.N1Click();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Сначала найдите преподавателя кнопкой «Поиск»: возможно, он уже есть в списке."));
    // The search ignores letter case.
    form.Edit1 = QStringLiteral("ПЕТР");
    form.RzBitBtn1Click();
    EXPECT_EQ(form.ADOQ_teacher.recordCount(), 1);
    EXPECT_TRUE(form.Edit2.isEmpty());
    struct Step {
        QString surname, firstName;
        int kafedra;
        QString refusal;
    };
    for (const Step& s : {Step{QString(), QStringLiteral("Иван"), 0, QStringLiteral("Значение поля не введено - Фамилия.")},
                          Step{QStringLiteral("Петрова"), QStringLiteral("  "), 0, QStringLiteral("Значение поля не введено - Имя.")},
                          Step{QStringLiteral("Петрова"), QStringLiteral("Мария"), -1,
                               QStringLiteral("Выберите кафедру преподавателя: без кафедры он не появится в списках выбора преподавателя.")}}) {
        form.Edit2 = s.surname;
        form.Edit3 = s.firstName;
        form.cbKafedra.index = s.kafedra;
        form.N1Click();
        EXPECT_EQ(ui.lastText(), s.refusal);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM teacher")), 2);
    form.cbKafedra.index = 0;
    QString question;
    ui.onAsk = [&question](const Message& m) { question = m.text; };
    ui.answers = {MsgResult::Ok};
    form.N1Click();
    EXPECT_EQ(question, QStringLiteral("Вы хотите создать новые данные !\rПетрова Мария"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM teacher")), 3);
    // The last search is shown again: the new teacher matches it.
    EXPECT_EQ(form.ADOQ_teacher.recordCount(), 2);
    EXPECT_TRUE(form.Edit2.isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM SCHEmployeeList WHERE t_fio LIKE 'Петрова Мария%' AND id_faculty = 1")), 1);
    form.FormClose();

    // Opened again, the window shows the last search's teachers; new ones still need a search.
    TForm11 again(*ctx);
    again.FormCreate();
    QStringList shown;
    for (again.ADOQ_teacher.first(); !again.ADOQ_teacher.eof(); again.ADOQ_teacher.next())
        shown << again.ADOQ_teacher.text(QStringLiteral("p26"));
    EXPECT_EQ(shown, (QStringList{"Петров", "Петрова"}));
    EXPECT_FALSE(again.newTeacherEnabled);
    EXPECT_EQ(again.Edit2, TForm11::startText());
}

// Two clerks on their own connections change one building at the same time: the later post
// wins whole; a name the other just took is refused clearly.
TEST_P(OlderEditors, TwoClerksChangingOneRowNeverLeaveAHalfRow) {
    TDM otherDm;
    otherDm.setConnectionTarget(database().target());
    otherDm.open();
    ScriptedInteraction otherUi;
    AppContext other(otherDm, otherUi, QStringLiteral("/nonexistent/timetable"));
    TForm1 mine(*ctx);
    TForm1 theirs(other);
    mine.FormCreate();
    theirs.FormCreate();
    ASSERT_TRUE(mine.ADOQ_korpus.locate(QStringLiteral("id_korpus"), 1));
    ASSERT_TRUE(theirs.ADOQ_korpus.locate(QStringLiteral("id_korpus"), 1));
    mine.ADOQ_korpus.setValue(QStringLiteral("adress"), QStringLiteral("ул. Первая, 1"));
    mine.ADOQ_korpus.setValue(QStringLiteral("name_korpus"), QStringLiteral("Корпус А"));
    theirs.ADOQ_korpus.setValue(QStringLiteral("adress"), QStringLiteral("ул. Вторая, 2"));
    theirs.ADOQ_korpus.setValue(QStringLiteral("name_korpus"), QStringLiteral("Корпус Б"));
    EXPECT_TRUE(mine.ADOQ_korpus.post());
    EXPECT_TRUE(theirs.ADOQ_korpus.post());
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT name_korpus, name_fold, adress FROM korpus WHERE id_korpus = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("Корпус Б"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("корпус б"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral("ул. Вторая, 2"));
    q.finish();
    // A new building of a name the other clerk just gave is refused, and the row waits for a new name.
    ASSERT_TRUE(mine.ADOQ_korpus.insert());
    mine.ADOQ_korpus.setValue(QStringLiteral("name_korpus"), QStringLiteral("КОРПУС Б"));
    EXPECT_FALSE(mine.ADOQ_korpus.post());
    EXPECT_EQ(ui.lastText(), QStringLiteral("Корпус с таким названием уже существует!"));
    EXPECT_TRUE(mine.ADOQ_korpus.hasPendingRow());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM korpus")), 1);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(OlderEditors);

}  // namespace
}  // namespace tt::test
