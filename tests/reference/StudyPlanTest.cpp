// The study plan list and the plan viewer of a group, driven through their logic: the cascades of
// choices, the plan rows on both engines, and the viewer handing a subject to the lesson editor.

#include "reference/Unit5.h"
#include "reference/frmStudyPlan.h"
#include "support/BoardFixture.h"
#include "support/EditorScript.h"

namespace tt::test {
namespace {

class StudyPlan : public BoardTest {
protected:
    QStringList planSubjects(const QueryObject& plan, const QString& field) {
        QStringList names;
        for (int i = 0; plan.isOpen() && i < plan.recordCount(); ++i)
            names << plan.value(i, field).toString();
        return names;
    }
};

TEST_P(StudyPlan, ListWindowGoesDownToTheSpecialityAndKeepsTheFocusedRowOnRefresh) {
    ctx->RememberedAcadYearID = QStringLiteral("1");
    TformStudyPlan w(*ctx);
    w.FormShow();
    EXPECT_EQ(w.cbDepartment.text(), QStringLiteral("ФИТ"));
    EXPECT_EQ(w.cbSpeciality.text(), QStringLiteral("ИВТ"));
    EXPECT_EQ(w.cbAcademicYear.items, (QStringList{"2026-2027", "2027-2028"}));
    EXPECT_EQ(w.cbSemestrN.text(), QStringLiteral("1 семестр"));
    EXPECT_EQ(planSubjects(w.ADOQStudyPlan, QStringLiteral("disciplineName")),
              (QStringList{"Математический анализ", "Программирование"}));
    EXPECT_EQ(w.ADOQStudyPlan.value(0, QStringLiteral("kafedraName")).toString(), QStringLiteral("Кафедра прикладной математики"));

    // Refresh: a subject added meanwhile shows, the focus stays on the row it was on.
    w.ADOQStudyPlan.setRecNo(1);
    exec(db(), QStringLiteral("INSERT INTO discipline (id_discipline, p34) VALUES (3, 'Алгебра')"));
    exec(db(), QStringLiteral("INSERT INTO educ_sh (id_educ_sh, id_speciality, id_a_year, id_semester, id_kafedra, "
                              "id_discipline) VALUES (3, 1, 1, 1, 1, 3)"));
    w.ActionRefreshExecute();
    EXPECT_EQ(w.rowCount(), 3);
    EXPECT_EQ(w.ADOQStudyPlan.text(QStringLiteral("disciplineName")), QStringLiteral("Программирование"));

    // Another semester of study: an empty plan; the year the clerk picks is remembered.
    w.cbSemestrN.index = 1;
    w.cbSemestrNClick();
    EXPECT_TRUE(w.ADOQStudyPlan.isOpen());
    EXPECT_EQ(w.rowCount(), 0);
    w.cbAcademicYear.index = 1;
    w.cbAcademicYearClick();
    EXPECT_EQ(ctx->RememberedAcadYearID, QStringLiteral("2"));

    // A direction without specialities: no speciality, the plan closed.
    exec(db(), QStringLiteral("INSERT INTO direction (id_direction, \"p24-2\", id_faculty, id_f_educ) VALUES (2, 'Физика', 1, 1)"));
    w.cbEducationFormClick();
    ASSERT_TRUE(choose(w.cbDirection, QStringLiteral("Физика")));
    w.cbDirectionClick();
    EXPECT_TRUE(w.cbSpeciality.items.isEmpty());
    EXPECT_FALSE(w.ADOQStudyPlan.isOpen());
    w.ActionRefreshExecute();
    EXPECT_FALSE(w.ADOQStudyPlan.isOpen());
}

TEST_P(StudyPlan, ViewerYearsCountBackThreeYearsFromTheCurrentOne) {
    struct Case {
        int currentYear;
        QStringList years;
    };
    for (const Case& c : {Case{2026, {"2026-2027", "2027-2028"}}, Case{2029, {"2026-2027", "2027-2028"}},
                          Case{2030, {"2027-2028"}}, Case{2031, {}}}) {
        TForm5 viewer(*ctx);
        viewer.currentYear = c.currentYear;
        viewer.FormCreate();
        EXPECT_EQ(planSubjects(viewer.ADOQ_year, QStringLiteral("p32")), c.years) << c.currentYear;
    }
}

TEST_P(StudyPlan, ViewerCascadeEmptiesEveryLevelBelowAChangedChoice) {
    TForm5 viewer(*ctx);
    viewer.currentYear = 2026;
    viewer.FormCreate();
    EXPECT_FALSE(viewer.ADOQ_WS.isOpen());
    viewer.DBLookupComboBox1.key = 1;
    viewer.DBLookupComboBox1Click();
    EXPECT_EQ(planSubjects(viewer.ADOQ_WS, QStringLiteral("p42")), (QStringList{"Осенний", "Весенний"}));
    // A faculty without a half-year is refused, with the viewer's own box, and nothing is read.
    ui.clear();
    viewer.DBLookupComboBox3.key = 1;
    viewer.DBLookupComboBox3Click();
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.shown.first().text, QStringLiteral("Выберите семестр"));
    EXPECT_EQ(ui.shown.first().caption, QStringLiteral("Внимание !!!"));
    EXPECT_EQ(ui.shown.first().buttons, MsgButtons::Ok);
    EXPECT_FALSE(viewer.ADOQ_rate.isOpen());

    auto walk = [&](int halfYear) {
        viewer.DBLookupComboBox2.key = halfYear;
        viewer.DBLookupComboBox2Click();
        viewer.DBLookupComboBox3.key = 1;
        viewer.DBLookupComboBox3Click();
        EXPECT_EQ(planSubjects(viewer.ADOQ_rate, QStringLiteral("p22")), QStringList{"1 курс"});
        viewer.DBLookupComboBox4.key = 1;
        viewer.DBLookupComboBox4Click();
        EXPECT_EQ(planSubjects(viewer.ADOQ_group, QStringLiteral("p20")), (QStringList{"ИВТ-11", "ИВТ-12", "ПМ-11"}));
        viewer.DBLookupComboBox5.key = 2;
        viewer.DBLookupComboBox5Click();
    };
    walk(1);
    EXPECT_EQ(planSubjects(viewer.ADOQ_V_EDUC, QStringLiteral("p34")), (QStringList{"Математический анализ", "Программирование"}));
    EXPECT_EQ(viewer.ADOQ_V_EDUC.value(0, QStringLiteral("lk")).toInt(), 36);
    EXPECT_EQ(viewer.Label2, QStringLiteral("09.03.01 Информатика и вычислительная техника"));

    // A new half-year: course, group and plan are gone until a faculty is chosen again.
    viewer.DBLookupComboBox2.key = 2;
    viewer.DBLookupComboBox2Click();
    EXPECT_FALSE(viewer.ADOQ_rate.isOpen());
    EXPECT_FALSE(viewer.ADOQ_group.isOpen());
    EXPECT_FALSE(viewer.ADOQ_V_EDUC.isOpen());
    EXPECT_FALSE(viewer.DBLookupComboBox4.key.has_value());
    EXPECT_TRUE(viewer.Label2.isEmpty());
    // Spring has no plan rows for the group: an empty grid and only the blank in the label.
    walk(2);
    EXPECT_TRUE(viewer.ADOQ_V_EDUC.isOpen());
    EXPECT_EQ(viewer.rowCount(), 0);
    EXPECT_EQ(viewer.Label2, QStringLiteral(" "));
    EXPECT_TRUE(viewer.FormCloseQuery());
    EXPECT_FALSE(viewer.ADOQ_V_EDUC.isOpen());
}

TEST_P(StudyPlan, ViewerOpensOnTheBoardsGroupAndHandsASubjectToTheLessonEditor) {
    TformSchedule& b = openBoard();
    // From the board's menu: the board's group at once, nothing to hand over.
    ui.dialogScripts[QStringLiteral("TForm5")] = [](ModalDialog& d) {
        auto& viewer = static_cast<TForm5&>(d);
        viewer.currentYear = 2026;
        viewer.FormCreate();
        EXPECT_FALSE(viewer.cmdSelectVisible);
        EXPECT_EQ(viewer.DBLookupComboBox5.text(), QStringLiteral("ИВТ-11"));
        EXPECT_EQ(viewer.rowCount(), 2);
        viewer.cmdSelectClick();
        return viewer.closed() ? viewer.ModalResult : mrCancel;
    };
    b.N11Click();
    EXPECT_EQ(ui.dialogsShown, QStringList{"TForm5"});

    // From the lesson editor's button: the subject taken from the plan becomes the lesson's.
    ui.dialogScripts[QStringLiteral("TForm5")] = [](ModalDialog& d) {
        auto& viewer = static_cast<TForm5&>(d);
        viewer.currentYear = 2026;
        viewer.FormCreate();
        EXPECT_TRUE(viewer.cmdSelectVisible);
        EXPECT_TRUE(viewer.ADOQ_V_EDUC.locate(QStringLiteral("p34"), QStringLiteral("Программирование")));
        viewer.DBGrid1DblClick();
        return viewer.closed() ? viewer.ModalResult : mrCancel;
    };
    QString subject, kafedra;
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        e.RzBitBtn1Click();
        subject = e.cbSubject.text();
        kafedra = e.Label5;
    });
    focus(2, 3);
    b.ActionAddExecute();
    EXPECT_EQ(subject, QStringLiteral("Программирование"));
    EXPECT_EQ(kafedra, QStringLiteral("Кафедра прикладной математики"));
}

TT_INSTANTIATE_ON_BOTH_ENGINES(StudyPlan);

}  // namespace
}  // namespace tt::test
