// What the clerk sees around the work: the "Окна" menu lists the open windows and offers only
// windows the program has, every menu entry and button has its own access letter, windows are
// titled with their own captions, the build date reads the Russian way, and the lesson editor
// keeps its width for a long department name.

#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "pickers/frmSelectGroup.h"
#include "reference/Unit5.h"
#include "ui/AccessKeys.h"
#include "ui/DayOffWindows.h"
#include "ui/ReferenceWindows.h"
#include "ui/LessonDialogs.h"
#include "ui/LessonEditorDialog.h"
#include "ui/LoginDialog.h"
#include "ui/OccupancyViewWindow.h"
#include "ui/PickerDialogs.h"
#include "ui/ProgramIcon.h"
#include "ui/StudyPlanWindows.h"
#include "views/frmSCHEDULECheckAuditoryEngagement.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <algorithm>

#include "BoardUi.h"

namespace tt::test {
namespace {

// The menu is found by its caption with the access letter removed. A miss is recorded as a test
// failure and gives nullptr for the caller's ASSERT.
QMenu* barMenu(QMainWindow& window, const QString& title) {
    for (QAction* action : window.menuBar()->actions())
        if (withoutAccessKey(action->text()) == title)
            return action->menu();
    ADD_FAILURE() << "no menu " << title.toStdString();
    return nullptr;
}

// Matches entries the same way as barMenu, by caption without the access letter. A miss fails the
// test and returns nullptr.
QAction* entry(QMenu* menu, const QString& caption) {
    for (QAction* action : menu->actions())
        if (withoutAccessKey(action->text()) == caption)
            return action;
    ADD_FAILURE() << "no entry " << caption.toStdString();
    return nullptr;
}

// The open windows' entries of "Окна": caption and check mark.
QList<QPair<QString, bool>> windowList(QMenu* windows) {
    // Emitting aboutToShow makes the menu rebuild its entries as it would just before opening.
    // Only the checkable entries are collected, and these are the open windows.
    emit windows->aboutToShow();
    QList<QPair<QString, bool>> list;
    for (const QAction* action : windows->actions())
        if (action->isCheckable())
            list.append({action->text(), action->isChecked()});
    return list;
}

TEST_F(BoardUi, TheWindowsMenuListsTheOpenWindowsWithTheActiveOneCheckedAndOffersOnlyBuiltWindows) {
    QMdiArea* mdi = window_->mdiArea();
    // The board's subwindow is current at first. A second one is added and made active, so the
    // list has two entries with the check on the new one.
    QMdiSubWindow* boardFrame = mdi->currentSubWindow();
    QMdiSubWindow* other = mdi->addSubWindow(new QWidget);
    other->setWindowTitle(QStringLiteral("Заметки"));
    other->show();
    mdi->setActiveSubWindow(other);

    QMenu* windows = barMenu(*window_, QStringLiteral("Окна"));
    ASSERT_NE(windows, nullptr);
    using Entries = QList<QPair<QString, bool>>;
    // The entries are numbered in window order with "&1" and "&2" as access keys, and only the
    // active window is checked.
    EXPECT_EQ(windowList(windows), Entries({{QStringLiteral("&1 РАСПИСАНИЕ"), false}, {QStringLiteral("&2 Заметки"), true}}));
    for (QAction* action : windows->actions())
        if (action->text() == QStringLiteral("&1 РАСПИСАНИЕ"))
            action->trigger();
    // Triggering an entry activates its window, and the rebuilt list moves the check mark to it.
    EXPECT_EQ(mdi->currentSubWindow(), boardFrame);
    EXPECT_EQ(windowList(windows), Entries({{QStringLiteral("&1 РАСПИСАНИЕ"), true}, {QStringLiteral("&2 Заметки"), false}}));
    saveScreenshot(*window_, QStringLiteral("two-windows.png"));
    windows->popup(window_->mapToGlobal(QPoint(300, 30)));
    saveScreenshot(*windows, QStringLiteral("menu-windows-list.png"));
    windows->hide();

    // The entries of the windows the program does not have yet say so by being grey.
    registerDayOffWindows(*ctx_);
    registerReferenceWindows(*ctx_);
    registerStudyPlanWindows(*ctx_);
    registerOccupancyViewWindow();
    QMenu* documents = barMenu(*window_, QStringLiteral("Документы"));
    ASSERT_NE(documents, nullptr);
    emit documents->aboutToShow();
    const struct {
        QMenu* menu;
        const char* caption;
        bool enabled;
    } entries[] = {
        {windows, "Корпусы", true},
        {windows, "Аудитории", true},
        {windows, "Дисциплины", true},
        {windows, "Учебный план", true},
        {windows, "Расписание", true},
        {windows, "Просмотр занятости", true},
        {windows, "Каскадом", true},
        {windows, "Выход", true},
        {documents, "Выходные дни преподавателей", true},
        {documents, "Выходные дни групп", true},
        {documents, "Нерабочие дни аудиторий", true},
    };
    for (const auto& e : entries) {
        QAction* action = entry(e.menu, QString::fromUtf8(e.caption));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isEnabled(), e.enabled) << e.caption;
    }
    // The extra subwindow is closed and deleted so it does not stay in the MDI area after the
    // test.
    other->close();
    delete other;
}

// Every caption with Russian letters has an access letter, and no letter is taken twice.
void expectAccessKeys(const QString& where, const QStringList& captions) {
    // taken collects keys across all captions of one menu or dialog, so a letter used in two
    // captions fails the second one.
    QSet<QChar> taken;
    for (const QString& caption : captions) {
        // A caption counts as words when any of its characters is Cyrillic. Captions with no
        // Cyrillic letters may go without a key.
        const bool words = std::any_of(caption.cbegin(), caption.cend(), [](QChar c) { return c.script() == QChar::Script_Cyrillic; });
        const QChar key = accessKey(caption);
        if (words) {
            EXPECT_FALSE(key.isNull()) << where.toStdString() << ": " << caption.toStdString();
        }
        if (key.isNull())
            continue;
        // A key must be a Cyrillic letter or a digit, as in the numbered "&1" window entries.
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

// Only push buttons, check boxes and radio buttons are checked; other kinds of QAbstractButton,
// such as tool buttons, are left out.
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
    // The menu-bar titles are checked together as one set, and their menus are collected to be
    // visited below.
    for (QAction* action : window_->menuBar()->actions()) {
        titles << action->text();
        menus << action->menu();
    }
    expectAccessKeys(QStringLiteral("menu bar"), titles);
    QMenu* popup = part<QMenu>(*view_, QStringLiteral("PopupMenu"));
    menus << popup;
    popup->popup(window_->mapToGlobal(QPoint(300, 300)));
    saveScreenshot(*popup, QStringLiteral("menu-board-popup.png"));
    popup->hide();
    // menus grows while this loop runs: submenus found in an entry are appended and visited later
    // in the same pass. Indexing by i keeps the loop valid while items are added.
    for (qsizetype i = 0; i < menus.size(); ++i) {
        emit menus.at(i)->aboutToShow();
        expectAccessKeys(menus.at(i)->title().isEmpty() ? QStringLiteral("popup") : menus.at(i)->title(),
                         entryCaptions(*menus.at(i)));
        for (const QAction* action : menus.at(i)->actions())
            if (action->menu())
                menus << action->menu();
    }

    // A filled cell is focused before the lesson dialogs below are built from the context.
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
    TForm5 plan(*ctx_);
    // Each dialog is built on a logic object declared above it. The array is destroyed first, so
    // every dialog goes before its logic.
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
        std::make_unique<PlanViewerDialog>(plan, *ctx_),
    };
    for (const auto& dialog : dialogs)
        expectAccessKeys(dialog->windowTitle(), buttonCaptions(*dialog));
}

TEST_F(BoardUi, WindowsAreTitledWithTheirOwnCaptions) {
    // An empty cell with the kAdd tag gives the editor its "Добавление" title.
    focusCell(emptyCell());
    TformSCHEDULESetSchedule editor(*ctx_);
    editor.Tag = TformSCHEDULESetSchedule::kAdd;
    LessonEditorDialog editorWindow(editor, *ctx_);
    editorWindow.show();
    TformSelectEmployee teacher(*ctx_);
    SelectEmployeeDialog teacherWindow(teacher, *ctx_);
    const struct {
        QWidget* window;
        QString title;
    } windows[] = {
        {window_->mdiArea()->currentSubWindow(), QStringLiteral("РАСПИСАНИЕ")},
        {&editorWindow, QStringLiteral("Добавление: Занятие")},
        {&teacherWindow, QStringLiteral("Выбор преподавателя")},
    };
    for (const auto& w : windows)
        EXPECT_EQ(w.window->windowTitle(), w.title);

    // The platform appends the application's display name to every title once one is set; the
    // editor names itself without one.
    const QString name = QCoreApplication::applicationName();
    nameEditorApplication();
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("Расписание LITE-ZUR"));
    // With no display name set, the display name follows the application name, as "probe" shows.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(name);
}

TEST(VersionLine, TheBuildDateReadsTheRussianWayWhateverTheLocale) {
    // The default locale is saved and restored so other tests are unaffected. Setting US English
    // checks that the version line still writes day and month as two digits, separated by dots.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString line = TformLogin::versionLine(QDateTime(QDate(2024, 3, 5), QTime(14, 7)));
    QLocale::setDefault(before);
    EXPECT_EQ(line, QStringLiteral("V.%1   [ 05.03.2024 14:07 ]").arg(codes::kProgramVersion));
}

TEST(ProgramIcon, EveryWindowHasTheProgramsIconAndDatesReadTheRussianWay) {
    // The locale and the application icon are both restored at the end, since each is
    // process-wide.
    const QLocale before;
    const QIcon iconBefore = QApplication::windowIcon();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // After dressEditorApplication the icon must offer the 16, 48 and 256 pixel sizes, and still
    // draw at 32 pixels. A new widget shares the same icon, shown by the matching cacheKey.
    dressEditorApplication();
    const QList<QSize> sizes = QApplication::windowIcon().availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(48, 48)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
    EXPECT_FALSE(QApplication::windowIcon().pixmap(32, 32).isNull());
    QWidget window;
    EXPECT_EQ(window.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("ru.litezur.Timetable"));
    // Although US English was set just before, the default locale now writes a long date in
    // Russian.
    EXPECT_EQ(QLocale().toString(QDate(2024, 3, 5), QLocale::LongFormat), QStringLiteral("вторник, 5 марта 2024 г."));
    QLocale::setDefault(before);
    QApplication::setWindowIcon(iconBefore);
}

// A changed text reaches the window's size through layout requests posted level by level.
void settleLayouts() {
    // Each round delivers the layout requests posted by the round before, one nesting level at a
    // time. Ten rounds cover up to ten levels.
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
    // A subject is picked first, and the dialog's width in that state is the baseline.
    ASSERT_TRUE(pick(subject, firstSubject(editor)));
    settleLayouts();
    const int width = dialog.width();

    editor.Label5 = QStringLiteral("Кафедра теоретической и прикладной механики, робототехники и мехатроники "
                                   "имени первого ректора университета");
    // refreshFromLogic copies logic fields such as Label5 into the widgets.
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
