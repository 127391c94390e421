// The registers of buildings, auditories and subjects as the clerk opens them from the main
// window's "Окна" menu on the demo database, and their dialogs. Screenshots go to
// <build>/screenshots for a person to look at.

#include "reference/frmAuditoryList.h"
#include "reference/frmBuildingList.h"
#include "reference/frmSubject.h"
#include "ui/ListWindowView.h"
#include "ui/ReferenceWindows.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "BoardUi.h"

namespace tt::test {
namespace {

class ReferenceWindows : public BoardUi {
protected:
    void SetUp() override {
        BoardUi::SetUp();
        registerReferenceWindows(*ctx_);
    }

    ListWindowView* openFromWindowsMenu(const QString& caption) {
        return qobject_cast<ListWindowView*>(openFromWindows(caption));
    }
};

TEST_F(ReferenceWindows, EachRegisterOpensFromTheWindowsMenuWithItsRows) {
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
        auto* list = dynamic_cast<ListWindow*>(ctx_->Windows[c.number]);
        ASSERT_NE(list, nullptr);
        ASSERT_GT(list->rowCount(), 0);
        EXPECT_EQ(view->grid()->countLabel()->text(), QStringLiteral("Всего: %1").arg(list->rowCount()));
        QStringList actions;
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
    ui_.dialogScripts[QStringLiteral("TformFilterSubject")] = [](ModalDialog& d) {
        auto& f = static_cast<TformFilterSubject&>(d);
        f.EditSubjectName = QStringLiteral("ИСТОР");
        f.cmdFilterClick();
        return f.ModalResult;
    };
    subjects->action(QStringLiteral("ActionFilter"))->trigger();
    EXPECT_TRUE(logic->fltFiltered);
    EXPECT_TRUE(subjects->action(QStringLiteral("ActionFilter"))->isChecked());
    EXPECT_EQ(subjects->grid()->view()->model()->rowCount(), logic->rowCount());
    saveScreenshot(*window_, QStringLiteral("subjects-filtered.png"));
}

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
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Добавление: Аудитория"));
    EXPECT_EQ(part<QLineEdit>(dialog, QStringLiteral("EditBuildingName"))->text(), list->cbBuilding.text());
    auto* name = part<QLineEdit>(dialog, QStringLiteral("EditAuditoryName"));
    EXPECT_EQ(name->maxLength(), 100);
    name->setText(QStringLiteral("999-Н"));
    saveScreenshot(dialog, QStringLiteral("auditory-dialog.png"));
    part<QPushButton>(dialog, QStringLiteral("cmdOK"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(logic.ModalResult, mrOk) << ui_.lastText().toStdString();
    view->action(QStringLiteral("ActionRefresh"))->trigger();
    EXPECT_EQ(list->rowCount(), before + 1);
}

}  // namespace
}  // namespace tt::test
