// The older reference editors' windows on the demo database: the board's "Справочник" menu
// offers them, the grids show look-up names, the navigator adds and posts a row, the subject
// search hides the rows that do not match. Screenshots go to <build>/screenshots.

#include "reference/OlderEditors.h"
#include "ui/DataSetGrid.h"
#include "ui/OlderEditorDialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>

#include "BoardUi.h"

namespace tt::test {
namespace {

// Registers the older editors after the board is set up, so the board's menus can offer them.
class OlderEditorWindows : public BoardUi {
protected:
    void SetUp() override {
        BoardUi::SetUp();
        registerOlderEditors(*ctx_);
    }
};

TEST_F(OlderEditorWindows, TheBoardsReferenceMenuOffersTheEditors) {
    // The "Справочник" menu is either a direct child of the board's view or one of the menus the
    // view merges into the frame.
    QMenu* reference = view_->findChild<QMenu*>(QStringLiteral("MenuReference"), Qt::FindDirectChildrenOnly);
    if (!reference)
        for (const auto& [group, menu] : view_->mergedMenus())
            if (menu->objectName() == QStringLiteral("MenuReference"))
                reference = menu;
    ASSERT_NE(reference, nullptr);
    // Only enabled entries that are not separators count, with their access keys removed. The
    // expected texts are compared exactly as the menu shows them.
    QStringList enabled;
    for (QAction* a : reference->actions())
        if (!a->isSeparator() && a->isEnabled())
            enabled << withoutAccessKey(a->text());
    EXPECT_EQ(enabled, (QStringList{"Просмотр учебного план", "Аудитории", "Дисциплины", "Дисциплины исключения",
                                    "Новые преподаватели", "Календарь учебного года..."}));
}

TEST_F(OlderEditorWindows, AuditoriesShowLookupNamesAndTheNavigatorAddsARow) {
    TForm1 logic(*ctx_);
    AuditoriesByBuildingDialog dialog(logic, *ctx_);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Аудитории"));
    QTableView* grid = dialog.grid()->view();
    // The rooms are listed once a building is chosen.
    auto* building = part<QComboBox>(dialog, QStringLiteral("DBLookupComboBox1"));
    // No building is chosen at first, so the room grid has no rows.
    EXPECT_EQ(building->currentIndex(), -1);
    EXPECT_EQ(grid->model()->rowCount(), 0);
    ASSERT_GT(building->count(), 0);
    building->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the test
    // emits it to load the building's rooms.
    emit building->activated(0);
    QCoreApplication::processEvents();
    QAbstractItemModel* model = grid->model();
    ASSERT_NE(model, nullptr);
    ASSERT_GT(model->rowCount(), 0);
    const int specific = logic.ADOQ_Auditorium.columnIndex(QStringLiteral("specific"));
    EXPECT_EQ(model->headerData(specific, Qt::Horizontal).toString(), QStringLiteral("Специфика"));
    EXPECT_TRUE(grid->isColumnHidden(logic.ADOQ_Auditorium.columnIndex(QStringLiteral("id_auditorium"))));
    // The specific shows its name, not its number.
    auto* delegate = qobject_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(specific));
    ASSERT_NE(delegate, nullptr);
    const QString shown = delegate->displayText(model->index(0, specific).data(), QLocale());
    EXPECT_EQ(shown, logic.ADOQ_Auditorium.lookups.value(QStringLiteral("specific")).text(model->index(0, specific).data()));
    EXPECT_FALSE(shown.isEmpty());
    saveScreenshot(dialog, QStringLiteral("older-auditories.png"));

    const int before = logic.ADOQ_Auditorium.rowCount();
    // Insert adds a pending row and enables Post. After Post no row is pending, the new number
    // reads back, and the grid's current row follows the data set's.
    dialog.grid()->button(DataSetGrid::Insert)->click();
    EXPECT_EQ(logic.ADOQ_Auditorium.rowCount(), before + 1);
    EXPECT_TRUE(dialog.grid()->button(DataSetGrid::Post)->isEnabled());
    logic.ADOQ_Auditorium.setValue(QStringLiteral("number"), QStringLiteral("999-Т"));
    dialog.grid()->button(DataSetGrid::Post)->click();
    EXPECT_FALSE(logic.ADOQ_Auditorium.hasPendingRow()) << ui_.lastText().toStdString();
    EXPECT_EQ(logic.ADOQ_Auditorium.value(QStringLiteral("number")).toString(), QStringLiteral("999-Т"));
    EXPECT_EQ(grid->currentIndex().row(), logic.ADOQ_Auditorium.currentRow());
}

TEST_F(OlderEditorWindows, TheSubjectSearchHidesOtherSubjects) {
    TForm7 logic(*ctx_);
    SubjectShortNamesDialog dialog(logic, *ctx_);
    dialog.show();
    QCoreApplication::processEvents();
    auto* search = part<QLineEdit>(dialog, QStringLiteral("Edit1"));
    search->setText(QStringLiteral("ИСТОР"));
    // setText does not emit textEdited, so the test emits it to run the search the way typing
    // would.
    emit search->textEdited(search->text());
    QTableView* grid = dialog.grid()->view();
    int shown = 0;
    for (int row = 0; row < grid->model()->rowCount(); ++row)
        shown += grid->isRowHidden(row) ? 0 : 1;
    // The rows left visible are exactly those the logic reports as shown: at least one, and fewer
    // than all.
    EXPECT_EQ(shown, logic.shownRows().size());
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, grid->model()->rowCount());
    saveScreenshot(dialog, QStringLiteral("older-subjects.png"));
}

TEST_F(OlderEditorWindows, TheNewTeacherFieldsOpenAfterASearch) {
    TForm11 logic(*ctx_);
    NewTeachersDialog dialog(logic, *ctx_);
    dialog.show();
    QCoreApplication::processEvents();
    auto* surname = part<QLineEdit>(dialog, QStringLiteral("Edit2"));
    // The surname box stays disabled until a search. N2Click and refreshFromLogic prepare the
    // form; searching for "а" with RzBitBtn1 opens an empty surname box.
    EXPECT_FALSE(surname->isEnabled());
    logic.N2Click();
    dialog.refreshFromLogic();
    part<QLineEdit>(dialog, QStringLiteral("Edit1"))->setText(QStringLiteral("а"));
    part<QPushButton>(dialog, QStringLiteral("RzBitBtn1"))->click();
    EXPECT_TRUE(surname->isEnabled());
    EXPECT_TRUE(surname->text().isEmpty());
    saveScreenshot(dialog, QStringLiteral("older-teachers.png"));
}

}  // namespace
}  // namespace tt::test
