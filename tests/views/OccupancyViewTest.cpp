// The occupancy view: the week of a group, a teacher and an auditory read from the lessons on both
// engines, and the view working alone, without the board.

#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "support/BoardFixture.h"
#include "support/EditorScript.h"
#include "views/frmSCHEDULEView.h"

#include <map>

namespace tt::test {
namespace {

const QString kBreak = QStringLiteral("\r\n");

// A cell as the view writes it: the odd-week entries, the hyphen line, the even-week entries.
QString cellOf(const QStringList& odd, const QStringList& even) {
    const QString top = odd.isEmpty() ? kBreak : odd.join(kBreak);
    return top + kBreak + TformSCHEDULEView::hyphenLine() + kBreak + even.join(kBreak);
}

QString entry(const QString& header, const QString& detail) {
    return QStringLiteral("<<") + header + QStringLiteral(">>") + kBreak + QLatin1Char('(') + detail + QLatin1Char(')');
}

struct Lesson {
    int day, pair, parity, subGroup;
    QList<int> groups;
    int teacher, teacher2, auditory;
    int autumn = 1;
    int year = 1;
};

void insert(const QSqlDatabase& db, const Lesson& l) {
    LessonSpec spec;
    spec.day = l.day;
    spec.pair = l.pair;
    spec.parity = l.parity;
    spec.subGroup = l.subGroup;
    spec.groups = l.groups;
    spec.teacher = l.teacher;
    spec.teacher2 = l.teacher2;
    spec.auditory = l.auditory;
    spec.autumn = l.autumn;
    spec.year = l.year;
    insertLesson(db, spec);
}

class OccupancyView : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        if (IsSkipped())
            return;
        // Monday 1, every week: a stream of ИВТ-11 and ИВТ-12, Петров in 101.
        insert(db(), {1, 1, 0, 0, {1, 2}, 1, 0, 1});
        // Monday 2, odd weeks: ИВТ-11 with Петров and Сидорова as second teacher, in 102.
        insert(db(), {1, 2, 1, 0, {1}, 1, 2, 2});
        // Tuesday 3, even weeks: ИВТ-11 without a teacher (the department stands in), in 101.
        insert(db(), {2, 3, 2, 0, {1}, 0, 0, 1});
        // Wednesday 4, odd weeks: both subgroups of ИВТ-11, Сидорова in 102 and Петров in 101.
        insert(db(), {3, 4, 1, 1, {1}, 2, 0, 2});
        insert(db(), {3, 4, 1, 2, {1}, 1, 0, 1});
        // Spring and the other year are not shown.
        insert(db(), {6, 6, 0, 0, {1}, 1, 2, 1, 0, 1});
        insert(db(), {6, 7, 0, 0, {1}, 1, 2, 1, 1, 2});
        ctx->RememberedAcadYearID = QStringLiteral("1");
        ctx->RememberedSemestr = QStringLiteral("0");
    }

    std::unique_ptr<TformSCHEDULEView> openView() {
        auto view = std::make_unique<TformSCHEDULEView>(*ctx);
        ctx->Windows[TformSCHEDULEView::kNumber] = view.get();
        view->FormShow();
        return view;
    }

    // The teacher picker, opened by the view, picks the teacher of the given id.
    void scriptTeacherPicker(int teacher) {
        ui.dialogScripts[QStringLiteral("TformSelectEmployee")] = [this, teacher](ModalDialog& d) {
            auto& picker = static_cast<TformSelectEmployee&>(d);
            picker.FormShow();
            EXPECT_FALSE(picker.cxButton1Visible);  // no second teacher outside a lesson
            picker.cxButton1Click();
            EXPECT_FALSE(picker.closed());
            if (picker.cbDepartment.items.size() > 1) {
                picker.cbDepartment.index = 1;
                picker.cbDepartmentClick();
            }
            if (picker.ADOQEmployeePPS.locate(QStringLiteral("id_teacher"), teacher)) {
                picker.cxButton2Click();
                pickerWeekRows = ctx->DM.ADOQ_Emp_Sched.isOpen() ? ctx->DM.ADOQ_Emp_Sched.recordCount() : -1;
                picker.cmdOKClick();
            }
            return picker.closed() ? picker.ModalResult : mrCancel;
        };
    }

    void scriptAuditoryPicker(const QString& number) {
        ui.dialogScripts[QStringLiteral("TformSelectAuditory")] = [number](ModalDialog& d) {
            auto& picker = static_cast<TformSelectAuditory&>(d);
            picker.FormShow();
            EXPECT_FALSE(picker.freeModeAvailable);
            EXPECT_TRUE(picker.cxRadioButton1);
            if (picker.ADOQAuditoryList.locate(QStringLiteral("number"), number))
                picker.cmdSelectClick();
            return picker.closed() ? picker.ModalResult : mrCancel;
        };
    }

    // The cells that are not empty, by day * 100 + pair.
    static std::map<int, QString> filledCells(const TformSCHEDULEView& view) {
        std::map<int, QString> cells;
        for (int pair = 1; pair <= 11; ++pair)
            for (int day = 1; day <= 6; ++day)
                if (!view.cell(pair, day).isEmpty())
                    cells[day * 100 + pair] = view.cell(pair, day);
        return cells;
    }

    int pickerWeekRows = -2;
};

TEST_P(OccupancyView, ShowsEveryLessonOfTheChosenGroupTeacherAndAuditory) {
    const QString math = QStringLiteral("Математический анализ");
    const QString kafedra = QStringLiteral("Кафедра прикладной математики");
    const QString petrov = QStringLiteral("Петров П.П.");
    const QString sidorova = QStringLiteral("Сидорова А.И.");
    const QString ivt11 = QStringLiteral("ИВТ-11");
    const QString stream = QStringLiteral("ИВТ-11, ИВТ-12");
    struct Case {
        const char* name;
        bool group;
        int teacher;
        QString auditory;
        std::map<int, QString> cells;
    };
    const QList<Case> cases{
        {"group ИВТ-11",
         true,
         0,
         {},
         {{101, cellOf({entry(ivt11, math + ',' + petrov + ",101")}, {entry(ivt11, math + ',' + petrov + ",101")})},
          {102, cellOf({entry(ivt11, math + ',' + petrov + ",102")}, {})},
          {203, cellOf({}, {entry(ivt11, math + ',' + kafedra + ",101")})},
          {304, cellOf({entry(ivt11, math + ',' + sidorova + ",102"), entry(ivt11, math + ',' + petrov + ",101")}, {})}}},
        {"Сидорова, second teacher on Monday 2",
         false,
         2,
         {},
         {{102, cellOf({entry(sidorova, ivt11 + ',' + math + ",102")}, {})},
          {304, cellOf({entry(sidorova, ivt11 + ',' + math + ",102")}, {})}}},
        {"auditory 101, the stream shown once",
         false,
         0,
         QStringLiteral("101"),
         {{101, cellOf({entry(QStringLiteral("101"), stream + ',' + math + ',' + petrov)},
                       {entry(QStringLiteral("101"), stream + ',' + math + ',' + petrov)})},
          {203, cellOf({}, {entry(QStringLiteral("101"), ivt11 + ',' + math + ',' + kafedra)})},
          {304, cellOf({entry(QStringLiteral("101"), ivt11 + ',' + math + ',' + petrov)}, {})}}},
        {"group and teacher Петров together",
         true,
         1,
         {},
         {{101, cellOf({entry(ivt11, math + ',' + petrov + ",101"), entry(petrov, stream + ',' + math + ",101")},
                       {entry(ivt11, math + ',' + petrov + ",101"), entry(petrov, stream + ',' + math + ",101")})},
          {102, cellOf({entry(ivt11, math + ',' + petrov + ",102"), entry(petrov, ivt11 + ',' + math + ",102")}, {})},
          {203, cellOf({}, {entry(ivt11, math + ',' + kafedra + ",101")})},
          {304, cellOf({entry(ivt11, math + ',' + sidorova + ",102"), entry(ivt11, math + ',' + petrov + ",101"),
                        entry(petrov, ivt11 + ',' + math + ",101")},
                       {})}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = openView();
        ASSERT_TRUE(choose(view->cbEducationForm, QStringLiteral("очная")));
        if (c.group) {
            ASSERT_TRUE(choose(view->cbGroup, QStringLiteral("ИВТ-11")));
            view->cbGroupClick();
        }
        if (c.teacher != 0) {
            scriptTeacherPicker(c.teacher);
            view->ActionSelectEmployeeExecute();
            EXPECT_EQ(view->SELECTEmployeeID, c.teacher);
        }
        if (!c.auditory.isEmpty()) {
            scriptAuditoryPicker(c.auditory);
            view->ActionSelectAuditoryExecute();
            EXPECT_EQ(view->EditAuditoryName, c.auditory);
        }
        EXPECT_EQ(filledCells(*view), c.cells);
        EXPECT_FALSE(view->ADOQScheduleByGroup.isOpen());  // the lessons are read for the fill only
    }
}

TEST_P(OccupancyView, WorksWithTheBoardClosedInItsOwnYearAndSemester) {
    ASSERT_EQ(ctx->Windows[TformSchedule::kNumber], nullptr);
    auto view = openView();
    EXPECT_EQ(view->cbSemestr.index, 0);
    EXPECT_EQ(view->yearId(), 1);
    EXPECT_EQ(view->cbGroup.text(), QStringLiteral("<не выбрана>"));
    // Nothing chosen: an empty grid and no lesson statement.
    dm.resetStatementCount();
    view->ActionRefreshExecute();
    EXPECT_EQ(dm.statementCount(), 0);
    EXPECT_TRUE(filledCells(*view).empty());

    // The teacher picker shows the teacher's week of the view's year and semester (there is no
    // board to take them from) and hands the teacher back.
    scriptTeacherPicker(1);
    view->ActionSelectEmployeeExecute();
    EXPECT_EQ(pickerWeekRows, 3);
    EXPECT_EQ(view->EditEmployeeFIO, QStringLiteral("Петров Пётр Петрович"));
    EXPECT_EQ(filledCells(*view).size(), 3u);
    // Spring: the view's own semester, the teacher's spring lesson only, where Сидорова is second.
    view->cbSemestr.index = 1;
    view->cbSemestrClick();
    EXPECT_EQ(filledCells(*view), (std::map<int, QString>{
                                      {606, cellOf({entry(QStringLiteral("Петров П.П."),
                                                          QStringLiteral("ИВТ-11,Математический анализ,101"))},
                                                   {entry(QStringLiteral("Петров П.П."),
                                                          QStringLiteral("ИВТ-11,Математический анализ,101"))})}}));
    // Refresh keeps the focused cell; the view never writes the remembered choices.
    view->focusedRow = 5;
    view->focusedColumn = 6;
    view->cmdRefreshClick();
    EXPECT_EQ(view->focusedRow, 5);
    EXPECT_EQ(view->focusedColumn, 6);
    EXPECT_EQ(ctx->RememberedSemestr, QStringLiteral("0"));
    // Changing the faculty keeps the teacher; clearing it empties the grid.
    view->cbDepartmentClick();
    EXPECT_EQ(view->SELECTEmployeeID, 1);
    view->cmdClearEmployeeClick();
    EXPECT_TRUE(filledCells(*view).empty());
    // Cancel in a picker changes nothing.
    ui.dialogScripts[QStringLiteral("TformSelectAuditory")] = [](ModalDialog& d) {
        static_cast<TformSelectAuditory&>(d).cmdCancelClick();
        return d.ModalResult;
    };
    view->ActionSelectAuditoryExecute();
    EXPECT_EQ(view->SELECTAuditoryID, 0);
    view->FormClose();
    EXPECT_EQ(ctx->Windows[TformSCHEDULEView::kNumber], nullptr);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(OccupancyView);

}  // namespace
}  // namespace tt::test
