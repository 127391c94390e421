// The lists of non-working slots as the clerk opens them from the main window's "Документы"
// menu on the demo database, and the slot grid editor's window. Screenshots go to
// <build>/screenshots for a person to look at.

#include "reference/frmDayOffAuditories.h"
#include "reference/frmDayOffEmployees.h"
#include "reference/frmDayOffGroups.h"
#include "ui/DayOffWindows.h"
#include "ui/ListWindowView.h"
#include "ui/SlotGrid.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "BoardUi.h"

namespace tt::test {
namespace {

// Builds on the board fixture, so each test starts logged in with the board open, then adds the
// day-off lists.
class DayOffWindows : public BoardUi {
protected:
    void SetUp() override {
        BoardUi::SetUp();
        // Registration needs ctx_, which only the base SetUp creates.
        registerDayOffWindows(*ctx_);
    }

    // Picks the "Документы" entry and gives the window it opened.
    ListWindowView* openFromDocuments(const QString& caption) {
        // qobject_cast gives null if nothing opened or the active window is not a list view.
        return qobject_cast<ListWindowView*>(openFromMenu(QStringLiteral("Документы"), caption));
    }

    // Separators are skipped and access-key marks removed, so entries compare as plain captions.
    static QStringList entries(QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts << withoutAccessKey(a->text());
        return texts;
    }
};

TEST_F(DayOffWindows, EachListOpensFromTheDocumentsMenuWithItsRowsAndMenus) {
    // Each case gives the menu caption, the list's index in ctx_->Windows, the editor's form class
    // name for dialogScripts, and a screenshot file.
    struct Case {
        const char* caption;
        int number;
        const char* editorForm;
        const char* screenshot;
    };
    for (const Case& c : {Case{"Выходные дни преподавателей", 3, "TformAddEditDayOffEmployee", "dayoff-teachers.png"},
                          Case{"Выходные дни групп", 4, "TformAddEditDayOffGroup", "dayoff-groups.png"},
                          Case{"Нерабочие дни аудиторий", 5, "TformAddEditDayOffAuditory", "dayoff-auditories.png"}}) {
        const QString caption = QString::fromUtf8(c.caption);
        // SCOPED_TRACE labels any failure with the case's caption.
        SCOPED_TRACE(c.caption);
        ListWindowView* view = openFromDocuments(caption);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->windowTitle(), caption);
        auto* list = dynamic_cast<DayOffListWindow*>(ctx_->Windows[c.number]);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->rowCount(), 0);
        EXPECT_EQ(view->grid()->view()->model()->rowCount(), list->rowCount());
        // The count label must agree with the list's row count.
        EXPECT_EQ(view->grid()->countLabel()->text(), QStringLiteral("Всего: %1").arg(list->rowCount()));
        // Short columns (the post, the type) show every value whole; the slots' summary takes the rest.
        {
            QTableView* table = view->grid()->view();
            const QFontMetrics metrics(table->font());
            const int shortColumn = 1;  // "Должность", "Выходные дни" of a group, "Тип аудитории"
            // The group list (number 4) is left out: its column 1 holds the group's days off,
            // which are not held to the short-column width.
            for (int row = 0; c.number != 4 && row < table->model()->rowCount(); ++row) {
                const QString text = table->model()->index(row, shortColumn).data().toString();
                EXPECT_LE(metrics.horizontalAdvance(text), table->columnWidth(shortColumn)) << text.toStdString();
            }
        }
        // While a list is active, the menu bar has four menus and none of the board's.
        EXPECT_EQ(menuTitles(window_->menuBar()),
                  QStringList({QStringLiteral("Действия"), QStringLiteral("Правка"), QStringLiteral("Документы"),
                               QStringLiteral("Окна")}));
        const QList<QPair<int, QMenu*>> merged = view->mergedMenus();
        // The list merges two menus of one entry each: one for editing, one for refreshing.
        ASSERT_EQ(merged.size(), 2);
        EXPECT_EQ(entries(merged.at(0).second), QStringList{QStringLiteral("Редактировать")});
        EXPECT_EQ(entries(merged.at(1).second), QStringList{QStringLiteral("Обновить")});
        saveScreenshot(*window_, QString::fromUtf8(c.screenshot));

        // Enter on a row opens its slot editor; a refresh keeps the row.
        int opened = 0;
        // The script only counts openings and cancels, so nothing is saved.
        ui_.dialogScripts[QString::fromUtf8(c.editorForm)] = [&opened](ModalDialog&) {
            ++opened;
            return mrCancel;
        };
        QTableView* grid = view->grid()->view();
        // When the list has more than one row, choosing the last row makes the check after the
        // refresh fail if the position fell back to row 0.
        const int lastRow = list->rowCount() - 1;
        grid->setCurrentIndex(grid->model()->index(lastRow, 0));
        // Dereferencing currentKey relies on the row just made current.
        const QVariant key = *list->currentKey();
        pressKey(grid, Qt::Key_Return);
        EXPECT_EQ(opened, 1);
        view->action(QStringLiteral("ActionRefresh"))->trigger();
        EXPECT_EQ(*list->currentKey(), key);
        EXPECT_EQ(grid->currentIndex().row(), lastRow);
        // Closing the frame must also clear the list's slot in ctx_->Windows.
        window_->mdiArea()->activeSubWindow()->close();
        QCoreApplication::processEvents();
        EXPECT_EQ(ctx_->Windows[c.number], nullptr);
    }
}

TEST_F(DayOffWindows, TheSlotEditorShowsTheWeekAsCheckBoxesAndTogglesADayByItsHeader) {
    ListWindowView* view = openFromDocuments(QStringLiteral("Выходные дни преподавателей"));
    ASSERT_NE(view, nullptr);
    auto* list = dynamic_cast<TformDayOffEmployees*>(ctx_->Windows[TformDayOffEmployees::kNumber]);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(list->hasCurrentRow());
    // The editor is built over the list's current row, which hasCurrentRow confirmed.
    TformAddEditDayOffEmployee logic(*ctx_, *list);
    DayOffEditorDialog dialog(logic, *ctx_);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Редактирование: Выходные дни преподавателя"));
    EXPECT_EQ(part<QGroupBox>(dialog, QStringLiteral("GroupBox1"))->title(), list->ownerName());
    SlotGrid* grid = dialog.slotGrid();
    // The editor's grid has eleven pairs and seven columns like the board's, but its row labels
    // are digits, so row 10 reads "11".
    EXPECT_EQ(grid->rowCount(), 11);
    EXPECT_EQ(grid->columnCount(), 7);
    EXPECT_EQ(grid->horizontalHeaderItem(3)->text(), QStringLiteral("Срд"));
    EXPECT_EQ(grid->item(10, 0)->text(), QStringLiteral("11"));

    // before is taken before any edit, to compare against later.
    const SlotMarks before = logic.DBGridDayOffTV;
    const bool mondayWasMarked = before.marked(1, 1);
    // A header click sets all eleven pairs of the day opposite to the first pair's earlier state:
    // clearing the day if it was marked, marking every pair if not.
    emit grid->horizontalHeader()->sectionClicked(1);
    for (int pair = 1; pair <= 11; ++pair)
        EXPECT_EQ(grid->item(pair - 1, 1)->checkState() == Qt::Checked, !mondayWasMarked);
    // Space on a slot marks it, as a click on its box does.
    grid->setCurrentCell(3, 3);
    const bool wednesday4 = grid->item(3, 3)->checkState() == Qt::Checked;
    // The key carries the text " " because the grid toggles on a Space character, not just the key
    // code.
    pressKey(grid, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    EXPECT_NE(grid->item(3, 3)->checkState() == Qt::Checked, wednesday4);
    saveScreenshot(dialog, QStringLiteral("dayoff-editor.png"));
    // Clear must empty both the grid's marks and the logic's.
    part<QPushButton>(dialog, QStringLiteral("cmdClear"))->click();
    EXPECT_EQ(grid->marks().count(), 0);
    EXPECT_EQ(logic.DBGridDayOffTV.count(), 0);
    // Escape with changes asks first; the scripted clerk says no, so the editor stays.
    ui_.answers = {MsgResult::No};
    pressKey(&dialog, Qt::Key_Escape);
    // The check holds while the logic stays open, and also when there were no marks to begin with.
    EXPECT_FALSE(logic.closed() && before.count() > 0);
    // The dialog is closed directly, since the scripted No kept it open.
    dialog.close();
}

}  // namespace
}  // namespace tt::test
