// What the clerk sees around the work: every menu entry and button has its own access letter,
// and the lesson editor keeps its width for a long department name.

#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "pickers/frmSelectGroup.h"
#include "ui/AccessKeys.h"
#include "ui/LessonDialogs.h"
#include "ui/LessonEditorDialog.h"
#include "ui/LoginDialog.h"
#include "ui/PickerDialogs.h"
#include "views/frmSCHEDULECheckAuditoryEngagement.h"

#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <algorithm>

#include "BoardUi.h"

namespace tt::test {
namespace {

// Every caption with Russian letters has an access letter, and no letter is taken twice.
void expectAccessKeys(const QString& where, const QStringList& captions) {
    QSet<QChar> taken;
    for (const QString& caption : captions) {
        const bool words = std::any_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
        const QChar key = accessKey(caption);
        if (words) {
            EXPECT_FALSE(key.isNull()) << where.toStdString() << ": " << caption.toStdString();
        }
        if (key.isNull())
            continue;
        EXPECT_TRUE(key.script() == QChar::Script_Cyrillic || key.isDigit()) << where.toStdString() << ": " << caption.toStdString();
        EXPECT_FALSE(taken.contains(key)) << where.toStdString() << ": " << caption.toStdString();
        taken.insert(key);
    }
}

QStringList entryCaptions(const QMenu& menu) {
    QStringList captions;
    for (const QAction* action : menu.actions())
        // "<нет>" stands in an empty menu; it is never chosen.
        if (!action->isSeparator() && action->text() != QStringLiteral("<нет>"))
            captions << action->text();
    return captions;
}

QStringList buttonCaptions(const QWidget& window) {
    QStringList captions;
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        if (qobject_cast<const QPushButton*>(b) || qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
            captions << b->text();
    return captions;
}

TEST_F(BoardUi, EveryMenuEntryAndButtonHasAnAccessLetterOfItsOwn) {
    QStringList titles;
    QList<QMenu*> menus;
    for (QAction* action : window_->menuBar()->actions()) {
        titles << action->text();
        menus << action->menu();
    }
    expectAccessKeys(QStringLiteral("menu bar"), titles);
    menus << part<QMenu>(*view_, QStringLiteral("PopupMenu"));
    for (qsizetype i = 0; i < menus.size(); ++i) {
        emit menus.at(i)->aboutToShow();
        expectAccessKeys(menus.at(i)->title().isEmpty() ? QStringLiteral("popup") : menus.at(i)->title(),
                         entryCaptions(*menus.at(i)));
        for (const QAction* action : menus.at(i)->actions())
            if (action->menu())
                menus << action->menu();
    }

    focusCell(filledCell());
    TformSCHEDULESetSchedule editor(*ctx_);
    TformSCHEDULEDeleteSchedule remove(*ctx_);
    TformSCHEDULEChangeAuditory move(*ctx_);
    TformSCHEDULECheckAuditoryEngagement unplaced(*ctx_);
    TformSelectGroup group(*ctx_);
    TformSelectAuditory auditory(*ctx_);
    TformSelectEmployee teacher(*ctx_);
    TformFindEmployee search(*ctx_);
    TformLogin login(*ctx_);
    const std::unique_ptr<QWidget> dialogs[] = {
        std::make_unique<LessonEditorDialog>(editor, *ctx_),
        std::make_unique<DeleteLessonDialog>(remove, *ctx_),
        std::make_unique<ChangeAuditoryDialog>(move, *ctx_),
        std::make_unique<LessonsWithoutAuditoryDialog>(unplaced, *ctx_),
        std::make_unique<SelectGroupDialog>(group, *ctx_),
        std::make_unique<SelectAuditoryDialog>(auditory, *ctx_),
        std::make_unique<SelectEmployeeDialog>(teacher, *ctx_),
        std::make_unique<FindEmployeeDialog>(search, *ctx_),
        std::make_unique<LoginDialog>(login, *ctx_),
    };
    for (const auto& dialog : dialogs)
        expectAccessKeys(dialog->windowTitle(), buttonCaptions(*dialog));
}

// A changed text reaches the window's size through layout requests posted level by level.
void settleLayouts() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

TEST_F(BoardUi, ALongDepartmentNameWrapsInsteadOfWideningTheLessonEditor) {
    focusCell(emptyCell());
    TformSCHEDULESetSchedule editor(*ctx_);
    editor.Tag = TformSCHEDULESetSchedule::kAdd;
    LessonEditorDialog dialog(editor, *ctx_);
    dialog.show();
    auto* subject = part<QComboBox>(dialog, QStringLiteral("cbSubject"));
    ASSERT_TRUE(pick(subject, firstSubject(editor)));
    settleLayouts();
    const int width = dialog.width();

    editor.Label5 = QStringLiteral("Кафедра теоретической и прикладной механики, робототехники и мехатроники "
                                   "имени первого ректора университета");
    dialog.refreshFromLogic();
    settleLayouts();
    auto* department = part<QLabel>(dialog, QStringLiteral("Label5"));
    EXPECT_EQ(dialog.width(), width);
    EXPECT_EQ(department->text(), editor.Label5);
    // Wrapped, and every line shown.
    EXPECT_GE(department->height(), 3 * department->fontMetrics().lineSpacing());
    EXPECT_GE(department->height(), department->heightForWidth(department->width()));
    saveScreenshot(dialog, QStringLiteral("lesson-editor-long-department.png"));
}

}  // namespace
}  // namespace tt::test
