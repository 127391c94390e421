// The registers of buildings, auditories and subjects as the clerk opens them from the main
// window's "Окна" menu on the demo database, and their dialogs. Screenshots go to
// <build>/screenshots for a person to look at.

#include "reference/frmAuditoryList.h"
#include "reference/frmBuildingList.h"
#include "reference/frmSubject.h"
#include "ui/ListWindowView.h"
#include "ui/ReferenceWindows.h"

#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "BoardUi.h"

namespace tt::test {
namespace {

// The fixture adds the register windows to the board's context, so the "Окна" menu can open them.
// Every test still starts from BoardUi's set-up.
class ReferenceWindows : public BoardUi {
protected:
    void SetUp() override {
        BoardUi::SetUp();
        // Registration needs ctx_, so it runs after the base set-up.
        registerReferenceWindows(*ctx_);
    }

    // qobject_cast gives nullptr when the opened widget is not a ListWindowView, and each caller
    // asserts against that.
    ListWindowView* openFromWindowsMenu(const QString& caption) {
        return qobject_cast<ListWindowView*>(openFromWindows(caption));
    }
};

TEST_F(ReferenceWindows, EachRegisterOpensFromTheWindowsMenuWithItsRows) {
    // number is the slot in ctx_->Windows that holds the register's logic object. actions lists
    // the expected entries of its first merged menu, without access letters or separators.
    struct Case {
        const char* caption;
        int number;
        QStringList actions;
        const char* screenshot;
    };
    for (const Case& c : {Case{"Корпусы", 1, {"Новый корпус", "Редактировать корпус", "Удалить корпус"}, "buildings.png"},
                          Case{"Аудитории", 2, {"Добавить аудиторию", "Редактировать аудиторию", "Удалить аудиторию"}, "auditories.png"},
                          Case{"Дисциплины", 6, {"Добавить предмет", "Редактировать предмет", "Удалить предмет"}, "subjects.png"}}) {
        SCOPED_TRACE(c.caption);
        ListWindowView* view = openFromWindowsMenu(QString::fromUtf8(c.caption));
        ASSERT_NE(view, nullptr);
        // A wrong slot or a logic object of another type gives nullptr here, so the case stops
        // before reading rows.
        auto* list = dynamic_cast<ListWindow*>(ctx_->Windows[c.number]);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->rowCount(), 0);
        // The grid's count label must report the logic's row count; for example, 12 rows give
        // "Всего: 12".
        EXPECT_EQ(view->grid()->countLabel()->text(), QStringLiteral("Всего: %1").arg(list->rowCount()));
        QStringList actions;
        // Only the first merged menu is compared. Separators are dropped and access letters
        // removed so the captions compare as plain text.
        for (QAction* a : view->mergedMenus().at(0).second->actions())
            if (!a->isSeparator())
                actions << withoutAccessKey(a->text());
        EXPECT_EQ(actions, c.actions);
        saveScreenshot(*window_, QString::fromUtf8(c.screenshot));
    }
    // Subjects: adding and deleting are not offered; the Filter button shows a filter applied.
    ListWindowView* subjects = openFromWindowsMenu(QStringLiteral("Дисциплины"));
    ASSERT_NE(subjects, nullptr);
    EXPECT_FALSE(subjects->action(QStringLiteral("ActionAddSubject"))->isEnabled());
    EXPECT_FALSE(subjects->action(QStringLiteral("ActionDeleteSubject"))->isEnabled());
    auto* logic = dynamic_cast<TformSubject*>(ctx_->Windows[TformSubject::kNumber]);
    ASSERT_NE(logic, nullptr);
    // While the subjects' filter dialog is shown modally, this script runs in place of the user.
    // It types part of a name, presses Filter and hands back the dialog's own result.
    ui_.dialogScripts[QStringLiteral("TformFilterSubject")] = [](ModalDialog& d) {
        auto& f = static_cast<TformFilterSubject&>(d);
        f.EditSubjectName = QStringLiteral("ИСТОР");
        f.cmdFilterClick();
        return f.ModalResult;
    };
    // Triggering the action runs the scripted dialog before it returns, so the checks below
    // already see the filter applied.
    subjects->action(QStringLiteral("ActionFilter"))->trigger();
    EXPECT_TRUE(logic->fltFiltered);
    EXPECT_TRUE(subjects->action(QStringLiteral("ActionFilter"))->isChecked());
    // The grid's model must shrink to the filtered logic's row count.
    EXPECT_EQ(subjects->grid()->view()->model()->rowCount(), logic->rowCount());
    saveScreenshot(*window_, QStringLiteral("subjects-filtered.png"));
}

// The add dialog is built directly on a TformAddEditAuditory bound to the open list. The saved
// auditory therefore shows in the list only after a refresh.
TEST_F(ReferenceWindows, TheAuditoryDialogAddsAnAuditoryThatThePickerOffers) {
    ListWindowView* view = openFromWindowsMenu(QStringLiteral("Аудитории"));
    ASSERT_NE(view, nullptr);
    auto* list = dynamic_cast<TformAuditoryList*>(ctx_->Windows[TformAuditoryList::kNumber]);
    ASSERT_NE(list, nullptr);
    const int before = list->rowCount();
    TformAddEditAuditory logic(*ctx_, *list);
    logic.Tag = TformAddEditAuditory::kAdd;
    AuditoryDialog dialog(logic, *ctx_);
    dialog.show();
    // Letting events run lets the shown dialog fill its fields from the logic before they are
    // read.
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление: Аудитория"));
    // The building field starts with the building chosen in the list's combo.
    EXPECT_EQ(part<QLineEdit>(dialog, QStringLiteral("EditBuildingName"))->text(), list->cbBuilding.text());
    auto* name = part<QLineEdit>(dialog, QStringLiteral("EditAuditoryName"));
    // A pasted name longer than the column is taken whole and refused with the column's limit.
    name->setText(QString(300, QChar(0x0416)));
    EXPECT_EQ(name->text().size(), 300);
    part<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
    QCoreApplication::processEvents();
    // A refused OK leaves the dialog open; the refusal is the last text shown through the
    // fixture's UI.
    EXPECT_FALSE(logic.closed());
    EXPECT_EQ(ui_.lastText(), QStringLiteral("Название аудитории длиннее 100 символов (введено 300)."));
    name->setText(QStringLiteral("999-Н"));
    saveScreenshot(dialog, QStringLiteral("auditory-dialog.png"));
    part<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
    QCoreApplication::processEvents();
    // On failure, the last shown text is printed to explain why saving was refused.
    EXPECT_EQ(logic.ModalResult, mrOk) << ui_.lastText().toStdString();
    // Refresh re-reads the list, and the count must grow by exactly one.
    view->action(QStringLiteral("ActionRefresh"))->trigger();
    EXPECT_EQ(list->rowCount(), before + 1);
}

TEST_F(ReferenceWindows, TheFoundSubjectIsTheListsCurrentRowWhileTheSearchIsOpen) {
    ListWindowView* view = openFromWindowsMenu(QStringLiteral("Дисциплины"));
    ASSERT_NE(view, nullptr);
    auto* list = dynamic_cast<TformSubject*>(ctx_->Windows[TformSubject::kNumber]);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->rowCount(), 20);
    // The last subject of the list: far below the rows the window shows at first.
    const int last = list->rowCount() - 1;
    // p34 is the column the search compares against; wanted is the last row's value in it.
    const QString wanted = list->list().value(last, QStringLiteral("p34")).toString();
    int expected = -1;
    // The expected row is the first one whose value contains wanted, ignoring case, because the
    // search can stop at an earlier row holding the same text. For example, if rows 3 and 40 both
    // contain it, row 3 is expected.
    for (int row = 0; row < list->rowCount() && expected < 0; ++row)
        if (list->list().value(row, QStringLiteral("p34")).toString().contains(wanted, Qt::CaseInsensitive))
            expected = row;
    ASSERT_GT(expected, 0);
    // A window 400 pixels high shows only the top rows, so the match starts out of sight and
    // scrolling to it is part of the test.
    view->window()->resize(880, 400);
    QCoreApplication::processEvents();

    TformSearchSubject logic(*ctx_, *list);
    SubjectSearchDialog dialog(logic, *ctx_);
    dialog.show();
    QCoreApplication::processEvents();
    // The upper-cased text checks that the search ignores case.
    part<QLineEdit>(dialog, QStringLiteral("EditSubjectName"))->setText(wanted.toUpper());
    part<QPushButton>(dialog, QStringLiteral("cmdFindNext"))->click();
    QCoreApplication::processEvents();
    // Find Next must leave the search dialog open.
    ASSERT_TRUE(dialog.isVisible());
    EXPECT_EQ(list->list().recNo(), expected);
    // The grid shows the found row as its current row, scrolled into sight, before "Закрыть".
    QTableView* grid = view->grid()->view();
    const QModelIndex current = grid->currentIndex();
    ASSERT_TRUE(current.isValid());
    // queryRow maps the grid's row back to a row of the list's query before it is compared with
    // the found row.
    EXPECT_EQ(view->grid()->queryRow(current.row()), expected);
    // The current cell's rectangle must overlap the viewport, that is, the cell must be scrolled
    // into view.
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(current)));
    // The first column shows the value without its surrounding spaces.
    EXPECT_EQ(grid->model()->data(grid->model()->index(current.row(), 0)).toString(), wanted.trimmed());
}

TEST_F(ReferenceWindows, TheSubjectListsToolBarAndMenusKeepTheirOrder) {
    ListWindowView* view = openFromWindowsMenu(QStringLiteral("Дисциплины"));
    ASSERT_NE(view, nullptr);
    auto* bar = view->findChild<QWidget*>(QStringLiteral("ToolBar"));
    ASSERT_NE(bar, nullptr);
    QStringList buttons;
    // Tool buttons are recorded by their text and widgets named ToolSeparator as "|". Any other
    // layout item is skipped.
    for (int i = 0; i < bar->layout()->count(); ++i) {
        QWidget* w = bar->layout()->itemAt(i)->widget();
        if (auto* b = qobject_cast<QToolButton*>(w))
            buttons << b->text();
        else if (w && w->objectName() == QStringLiteral("ToolSeparator"))
            buttons << QStringLiteral("|");
    }
    EXPECT_EQ(buttons, (QStringList{"Добавить", "Редактировать", "Удалить", "|", "Обновить", "|", "Найти", "Фильтр"}));

    // entries flattens a menu to text: a separator becomes "|", and a submenu becomes
    // "Title[a,b,c]" from its entries. Access letters are removed throughout.
    auto entries = [](const QMenu* menu) {
        QStringList texts;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                texts << QStringLiteral("|");
            } else if (a->menu()) {
                QStringList inner;
                for (QAction* b : a->menu()->actions())
                    inner << withoutAccessKey(b->text());
                texts << withoutAccessKey(a->text()) + QLatin1Char('[') + inner.join(QLatin1Char(',')) + QLatin1Char(']');
            } else {
                texts << withoutAccessKey(a->text());
            }
        }
        return texts;
    };
    EXPECT_EQ(entries(view->popupMenu()),
              (QStringList{"Действия[Добавить предмет,Редактировать предмет,Удалить предмет]", "Найти", "Фильтр", "Обновить"}));
    const QList<QPair<int, QMenu*>> merged = view->mergedMenus();
    // The subject list merges exactly two menus into the main window: first the actions, then
    // search, filter and refresh.
    ASSERT_EQ(merged.size(), 2);
    EXPECT_EQ(entries(merged.at(0).second), (QStringList{"Добавить предмет", "Редактировать предмет", "Удалить предмет"}));
    EXPECT_EQ(entries(merged.at(1).second), (QStringList{"Найти", "Фильтр", "|", "Обновить"}));
}

}  // namespace
}  // namespace tt::test
