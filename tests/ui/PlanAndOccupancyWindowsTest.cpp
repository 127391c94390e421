// The occupancy view and the study plan list as the clerk opens them from the main window's
// "Окна" menu on the demo database, and the plan viewer of the board's group. Screenshots go to
// <build>/screenshots for a person to look at.

#include "pickers/frmSelectEmployee.h"
#include "reference/Unit5.h"
#include "reference/frmStudyPlan.h"
#include "ui/ListWindowView.h"
#include "ui/OccupancyViewWindow.h"
#include "ui/QueryGrid.h"
#include "ui/StudyPlanWindows.h"
#include "views/frmSCHEDULEView.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include "BoardUi.h"
#include "PdfText.h"

namespace tt::test {
namespace {

class PlanAndOccupancyWindows : public BoardUi {
protected:
    void SetUp() override {
        BoardUi::SetUp();
        registerStudyPlanWindows(*ctx_);
        registerOccupancyViewWindow();
    }

    static QStringList visibleEntries(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                texts << withoutAccessKey(a->text());
        return texts;
    }
};

TEST_F(PlanAndOccupancyWindows, OccupancyViewShowsTheGroupsWeekWithTheBoardClosed) {
    const QString group = board_->cbGroup.text();
    const QString facultyId = board_->facultyId();
    window_->mdiArea()->activeSubWindow()->close();
    QCoreApplication::processEvents();
    ASSERT_EQ(ctx_->Windows[TformSchedule::kNumber], nullptr);

    auto* view = qobject_cast<OccupancyViewWindow*>(openFromWindows(QStringLiteral("Просмотр занятости")));
    ASSERT_NE(view, nullptr);
    auto* logic = dynamic_cast<TformSCHEDULEView*>(ctx_->Windows[TformSCHEDULEView::kNumber]);
    ASSERT_NE(logic, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Просмотр занятости"));
    const QList<QPair<int, QMenu*>> merged = view->mergedMenus();
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(visibleEntries(merged.at(0).second),
              (QStringList{"Выбрать преподавателя", "Выбрать аудиторию", "Печать...", "Сохранить в PDF..."}));
    EXPECT_EQ(visibleEntries(merged.at(1).second), QStringList{"Обновить"});

    ASSERT_TRUE(pick(part<QComboBox>(*view, QStringLiteral("cbAcademicYear")), yearWithLessons(dm_)));
    auto* faculties = part<QComboBox>(*view, QStringLiteral("cbDepartment"));
    const int faculty = int(logic->strDepartmentIDs.indexOf(facultyId));
    ASSERT_GE(faculty, 0);
    ASSERT_TRUE(pick(faculties, faculties->itemText(faculty)));
    ASSERT_TRUE(pick(part<QComboBox>(*view, QStringLiteral("cbGroup")), group));
    int filled = 0;
    for (int row = 0; row < view->grid()->rowCount(); ++row)
        for (int column = 1; column < view->grid()->columnCount(); ++column)
            if (!view->grid()->item(row, column)->text().isEmpty()) {
                ++filled;
                EXPECT_TRUE(view->grid()->item(row, column)->text().contains(TformSCHEDULEView::hyphenLine()));
                EXPECT_FALSE(view->grid()->item(row, column)->text().contains(QLatin1Char('\r')));
            }
    EXPECT_GE(filled, 3);

    // "Печать": the group's week on one landscape page, every lesson on it.
    const PrintedWeek week = view->printedWeek();
    EXPECT_EQ(week.title, QStringLiteral("Занятость: группа ") + group);
    QTemporaryDir printed;
    ASSERT_TRUE(printWeekToPdf(week, printed.filePath(QStringLiteral("occupancy.pdf"))));
    expectOnePageWithEveryLesson(printed.filePath(QStringLiteral("occupancy.pdf")), week);

    // Ctrl+E on the grid opens the teacher picker without the second teacher's choice.
    bool secondOffered = true;
    ui_.dialogScripts[QStringLiteral("TformSelectEmployee")] = [&secondOffered](ModalDialog& d) {
        auto& picker = static_cast<TformSelectEmployee&>(d);
        picker.FormShow();
        secondOffered = picker.cxButton1Visible;
        return mrCancel;
    };
    view->grid()->setFocus();
    view->grid()->setCurrentCell(2, 3);
    pressKey(view->grid(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(ui_.dialogsShown, QStringList{"TformSelectEmployee"});
    EXPECT_FALSE(secondOffered);
    // F5 keeps the focused cell.
    pressKey(view->grid(), Qt::Key_F5);
    EXPECT_EQ(view->grid()->currentRow(), 2);
    EXPECT_EQ(view->grid()->currentColumn(), 3);
    saveScreenshot(*window_, QStringLiteral("occupancy-view.png"));
}

// Whether every value of a grid's column shows whole in the column's width.
bool columnShowsItsValues(QTableView* grid, int column) {
    const QFontMetrics metrics(grid->font());
    QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, column);
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics shown = font.isValid() ? QFontMetrics(font.value<QFont>()) : metrics;
        if (shown.horizontalAdvance(index.data().toString()) > grid->columnWidth(column))
            return false;
    }
    return true;
}

TEST_F(PlanAndOccupancyWindows, StudyPlanListAndThePlanViewerOfTheBoardsGroup) {
    // The viewer from the board's "Справочник" menu is the board's group's plan at once.
    TForm5 logic(*ctx_);
    logic.startAt(planViewerStart(*board_));
    PlanViewerDialog dialog(logic, *ctx_);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Просмотр учебного плана"));
    EXPECT_EQ(part<QComboBox>(dialog, QStringLiteral("DBLookupComboBox5"))->currentText(), board_->cbGroup.text());
    EXPECT_GT(dialog.plan()->view()->model()->rowCount(), 0);
    EXPECT_FALSE(part<QPushButton>(dialog, QStringLiteral("cmdSelect"))->isVisible());
    EXPECT_FALSE(part<QLabel>(dialog, QStringLiteral("Label2"))->text().trimmed().isEmpty());
    // No totals under the plan; "Всего" in navy bold; short columns show their values whole.
    EXPECT_FALSE(dialog.plan()->countLabel()->isVisibleTo(&dialog));
    QAbstractItemModel* rows = dialog.plan()->view()->model();
    EXPECT_EQ(rows->index(0, 11).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 128));
    EXPECT_TRUE(rows->index(0, 11).data(Qt::FontRole).value<QFont>().bold());
    for (const int column : {0, 1, 3, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(columnShowsItsValues(dialog.plan()->view(), column)) << column;
    saveScreenshot(dialog, QStringLiteral("plan-viewer.png"));
    dialog.reject();

    // The list window, on the speciality of the first direction that has a plan.
    auto* view = qobject_cast<ListWindowView*>(openFromWindows(QStringLiteral("Учебный план")));
    ASSERT_NE(view, nullptr);
    auto* plan = dynamic_cast<TformStudyPlan*>(ctx_->Windows[TformStudyPlan::kNumber]);
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(part<QGroupBox>(*view, QStringLiteral("GroupBox"))->title(), TformStudyPlan::gridCaption());
    auto* semesters = part<QComboBox>(*view, QStringLiteral("cbSemestrN"));
    auto* years = part<QComboBox>(*view, QStringLiteral("cbAcademicYear"));
    ASSERT_TRUE(pick(years, yearWithLessons(dm_)));
    for (int i = 0; i < semesters->count() && plan->rowCount() == 0; ++i)
        pick(semesters, semesters->itemText(i));
    ASSERT_GT(plan->rowCount(), 0);
    // The footer row has no totals; who changed a row and when are on the user-login colour, the
    // date as the other lists show it, whole.
    EXPECT_FALSE(view->grid()->countLabel()->isVisibleTo(view));
    QTableView* grid = view->grid()->view();
    const QRegularExpression shownDate(QStringLiteral("^(\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d)?$"));
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        EXPECT_EQ(grid->model()->index(row, 3).data(Qt::BackgroundRole).value<QColor>(), userLoginColour());
        EXPECT_EQ(grid->model()->index(row, 4).data(Qt::BackgroundRole).value<QColor>(), userLoginColour());
        EXPECT_TRUE(shownDate.match(grid->model()->index(row, 4).data().toString()).hasMatch())
            << grid->model()->index(row, 4).data().toString().toStdString();
    }
    for (const int column : {1, 3, 4})
        EXPECT_TRUE(columnShowsItsValues(grid, column)) << column;
    grid->setCurrentIndex(grid->model()->index(plan->rowCount() - 1, 0));
    const QVariant key = *plan->currentKey();
    pressKey(grid, Qt::Key_F5);
    EXPECT_EQ(*plan->currentKey(), key);
    saveScreenshot(*window_, QStringLiteral("study-plan.png"));
}

}  // namespace
}  // namespace tt::test
