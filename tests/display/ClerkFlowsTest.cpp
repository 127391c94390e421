// The program as a clerk runs it, on a real X display with a window manager: the login window,
// the board, the lesson editor, every window of every menu, every export to its file, printing,
// the history window, and a second program on the same database. Windows come up, become active
// and modal here as they do on a clerk's desktop, which the off-screen widget tests cannot show.

#include "DisplayProgram.h"

#include "board/frmSchedule.h"
#include "shell/QueryObject.h"
#include "ui/AccessKeys.h"
#include "ui/ScheduleBoardWindow.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPrintDialog>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tt::test {
namespace {

// The clerk's one-time password is replaced at the first login by one they type.
TEST(ClerkOnTheScreen, TheFirstLoginAsksForANewPasswordThatLogsInTheNextTime) {
    DisplayProgram program(true);
    ASSERT_TRUE(program.ok());
    Clerk clerk;
    // Punctuation and Cyrillic letters are kept as typed.
    const QString newPassword = QStringLiteral("Новый-пароль, 7!");
    clerk.expect(QStringLiteral("Аутентификация"), [&](QWidget& login) {
        EXPECT_EQ(QApplication::focusWidget(), login.findChild<QWidget*>(QStringLiteral("Login_Edit")))
            << "the login box has the focus when the window opens";
        typeText(QStringLiteral("clerk"));
        pressKey(Qt::Key_Tab);
        typeText(kDemoPassword);
        pressKey(Qt::Key_Return);
        // The panel for the new password opens in the same window.
        auto* first = login.findChild<QLineEdit*>(QStringLiteral("Edit1"));
        ASSERT_TRUE(waitUntil([&] { return first && first->isVisible(); }, 5000));
        screenshot(QStringLiteral("login-new-password.png"));
        first->setFocus();
        typeText(newPassword);
        pressKey(Qt::Key_Tab);
        typeText(newPassword);
        pressKey(Qt::Key_Return);
    });
    clerk.act([&] { EXPECT_TRUE(program.logIn()); });
    ASSERT_TRUE(program.window());
    EXPECT_EQ(program.ctx().CurrentLogin, QStringLiteral("clerk"));
    EXPECT_TRUE(waitUntil([&] { return program.window()->isActiveWindow(); }));
    screenshot(QStringLiteral("board-after-first-login.png"));
    program.close();

    // The next start remembers the login, waits for the password in its box, and takes the one
    // typed at the first start.
    DisplayProgram again(program);
    clerk.expect(QStringLiteral("Аутентификация"), [&](QWidget& login) {
        EXPECT_EQ(login.findChild<QLineEdit*>(QStringLiteral("Login_Edit"))->text(), QStringLiteral("clerk"));
        EXPECT_EQ(QApplication::focusWidget(), login.findChild<QWidget*>(QStringLiteral("Password_Edit")));
        typeText(newPassword);
        pressKey(Qt::Key_Return);
    });
    clerk.act([&] { EXPECT_TRUE(again.logIn()); });
    EXPECT_EQ(again.ctx().CurrentLogin, QStringLiteral("clerk"));
}

class ClerkAtTheBoard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program_.ok());
        clerk_.expect(QStringLiteral("Аутентификация"), [](QWidget&) {
            typeText(QStringLiteral("clerk"));
            pressKey(Qt::Key_Tab);
            typeText(kDemoPassword);
            pressKey(Qt::Key_Return);
        });
        clerk_.act([&] { ASSERT_TRUE(program_.logIn()); });
        ASSERT_TRUE(program_.window());
        ASSERT_TRUE(program_.showGroupWithLessons());
    }

    DisplayProgram program_{false};
    Clerk clerk_;
};

// Every entry of every menu either opens its window, which closes again with Escape, or does its
// work; none ends the program.
TEST_F(ClerkAtTheBoard, EveryMenuEntryOpensItsWindowAndEscapeClosesIt) {
    MainWindow& window = *program_.window();
    // Entries that end the program, write files or print are run by the tests below.
    const QStringList elsewhere{QStringLiteral("Выход"), QStringLiteral("Печать..."), QStringLiteral("Сохранить в PDF...")};
    QStringList paths;
    for (const auto& [path, entry] : allMenuEntries(window))
        paths << path;
    QStringList tried;
    for (const QString& path : paths) {
        // The menus are built again as windows come and go: the entry is looked up anew each time.
        QAction* entry = nullptr;
        for (const auto& [now, action] : allMenuEntries(window))
            if (now == path)
                entry = action;
        if (!entry)
            continue;
        const QString text = withoutAccessKey(entry->text());
        if (!entry->isEnabled() || elsewhere.contains(text) || text.startsWith(QStringLiteral("Экспорт")) ||
            (path.startsWith(QStringLiteral("Окна / ")) && text.front().isDigit()))
            continue;
        tried << path;
        const int children = int(window.mdiArea()->subWindowList().size());
        // A window that comes up modally is closed the way a clerk closes it: Escape.
        bool modalSeen = false;
        QTimer escape;
        QObject::connect(&escape, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isActiveWindow())
                return;
            modalSeen = true;
            screenshot(QStringLiteral("menu-%1.png").arg(tried.size()));
            pressKey(Qt::Key_Escape);
        });
        escape.start(300);
        entry->trigger();
        EXPECT_TRUE(waitUntil([] { return !QApplication::activeModalWidget(); }, 15000))
            << path.toStdString() << ": Escape did not close its window";
        escape.stop();
        QCoreApplication::processEvents();
        const QList<QMdiSubWindow*> open = window.mdiArea()->subWindowList();
        if (open.size() > children) {
            screenshot(QStringLiteral("menu-%1.png").arg(tried.size()));
            // The new child window is closed again; the board stays.
            QMdiSubWindow* added = window.mdiArea()->activeSubWindow();
            ASSERT_TRUE(added);
            added->close();
            EXPECT_TRUE(waitUntil([&] { return int(window.mdiArea()->subWindowList().size()) == children; }))
                << path.toStdString();
        }
        (void)modalSeen;
        ASSERT_TRUE(program_.window()) << path.toStdString();
        program_.activateBoard();
    }
    EXPECT_GE(tried.size(), 20) << tried.join(QStringLiteral("\n")).toStdString();
}

// Each export shows its progress, writes its workbook into the documents folder and hands it to
// the desktop's spreadsheet program.
TEST_F(ClerkAtTheBoard, EveryExportWritesItsWorkbook) {
    MainWindow& window = *program_.window();
    const QStringList exports{
        QStringLiteral("Экспорт расписания по преподавателям"), QStringLiteral("Экспорт расписания по группам факультета (по 1 гр.)"),
        QStringLiteral("Экспорт расписания по группам факультета (по 2 гр.)"), QStringLiteral("Экспорт нагрузок групп")};
    for (const QString& name : exports) {
        QAction* entry = menuEntry(window, QStringLiteral("Действия"), name);
        ASSERT_TRUE(entry);
        const int opened = int(openedFiles().size());
        clerk_.act([&] { entry->trigger(); });
        ASSERT_EQ(openedFiles().size(), opened + 1) << name.toStdString() << ": no workbook was opened";
        const QString file = openedFiles().last();
        EXPECT_TRUE(file.startsWith(documentsFolder() + QStringLiteral("/Расписание/"))) << file.toStdString();
        EXPECT_TRUE(isWorkbook(file)) << file.toStdString();
        // The window manager gives the focus back once the progress window is gone.
        EXPECT_TRUE(waitUntil([&] { return window.isActiveWindow(); }, 5000))
            << name.toStdString() << ": the main window lost the focus";
    }
}

// A report the desktop has no program for is not lost: its address is shown for the clerk to copy.
TEST_F(ClerkAtTheBoard, AReportTheDesktopCannotOpenShowsItsAddressToCopy) {
    QAction* report = menuEntry(*program_.window(), QStringLiteral("Отчеты"), QStringLiteral("Отчет факультета данного курса"));
    ASSERT_TRUE(report);
    desktopOpensNothing(true);
    QString shown;
    clerk_.expect(QStringLiteral("Информация"), [&](QWidget& box) {
        auto& message = static_cast<QMessageBox&>(box);
        shown = message.text();
        EXPECT_TRUE(message.textInteractionFlags() & Qt::TextSelectableByMouse);
        screenshot(QStringLiteral("report-not-opened.png"));
        pressKey(Qt::Key_Return);
    });
    clerk_.act([&] { report->trigger(); });
    desktopOpensNothing(false);
    ASSERT_FALSE(openedUrls().isEmpty());
    EXPECT_TRUE(shown.contains(openedUrls().last())) << shown.toStdString();
}

// A question naming a long object without spaces wraps inside the screen instead of running off it.
TEST_F(ClerkAtTheBoard, AQuestionAboutALongNameStaysOnTheScreen) {
    const QString name = QStringLiteral("Лаборатория_").repeated(30);
    QRect shown;
    clerk_.expect(QStringLiteral("Подтверждение"), [&](QWidget& box) {
        shown = box.frameGeometry();
        // Every line of the wrapped text fits the label: nothing is cut at its right edge.
        auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        QTextDocument laidOut;
        laidOut.setDefaultFont(label->font());
        laidOut.setDocumentMargin(0);
        QTextOption wrap = laidOut.defaultTextOption();
        wrap.setWrapMode(QTextOption::WordWrap);
        laidOut.setDefaultTextOption(wrap);
        laidOut.setPlainText(label->text());
        laidOut.setTextWidth(label->contentsRect().width());
        EXPECT_LE(laidOut.idealWidth(), label->contentsRect().width() + 1) << "the question's text is cut";
        EXPECT_LE(laidOut.size().height(), label->contentsRect().height() + 1) << "the question's text is cut";
        screenshot(QStringLiteral("long-question.png"));
        pressKey(Qt::Key_Escape);
    });
    clerk_.act([&] { program_.ctx().ui.confirmYesNo(QStringLiteral("Удалить «%1»?").arg(name)); });
    const QRect screen = program_.window()->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(shown)) << shown.width() << " wide at " << shown.x() << ", the screen " << screen.width();
}

// Tiled, the board's tool bar keeps its buttons apart (those that do not fit go into its menu);
// a maximised occupancy view covers the whole frame.
TEST_F(ClerkAtTheBoard, TiledWindowsKeepTheirButtonsApartAndAMaximisedViewCoversTheFrame) {
    MainWindow& window = *program_.window();
    menuEntry(window, QStringLiteral("Окна"), QStringLiteral("Просмотр занятости"))->trigger();
    ASSERT_TRUE(waitUntil([&] { return window.mdiArea()->subWindowList().size() == 2; }));
    menuEntry(window, QStringLiteral("Окна"), QStringLiteral("Мозаикой по вертикали"))->trigger();
    QCoreApplication::processEvents();
    screenshot(QStringLiteral("tiled.png"));
    auto* bar = program_.boardView()->findChild<QWidget*>(QStringLiteral("ToolBar"));
    ASSERT_TRUE(bar);
    QList<QRect> buttons;
    for (QToolButton* button : bar->findChildren<QToolButton*>())
        if (button->isVisible() && button->parentWidget() == bar)
            buttons << button->geometry();
    for (int i = 0; i < buttons.size(); ++i)
        for (int j = i + 1; j < buttons.size(); ++j)
            EXPECT_FALSE(buttons[i].intersects(buttons[j])) << "tool bar buttons " << i << " and " << j << " overlap";
    for (const QRect& b : buttons)
        EXPECT_TRUE(bar->rect().contains(b)) << "a button runs out of the tool bar";

    QMdiSubWindow* occupancy = window.mdiArea()->activeSubWindow();
    ASSERT_TRUE(occupancy);
    occupancy->showMaximized();
    QCoreApplication::processEvents();
    screenshot(QStringLiteral("occupancy-maximised.png"));
    EXPECT_EQ(occupancy->geometry(), window.mdiArea()->viewport()->rect());
}

// Print: Qt's print dialog speaks Russian; "Сохранить в PDF..." asks for the file in Qt's file
// dialog and writes the week there.
TEST_F(ClerkAtTheBoard, ThePrintDialogSpeaksRussianAndTheWeekIsSavedAsPdf) {
    MainWindow& window = *program_.window();
    clerk_.expect(QStringLiteral("Печать: *"), [](QWidget& dialog) {
        screenshot(QStringLiteral("print-dialog.png"));
        EXPECT_TRUE(buttonWithText(dialog, QStringLiteral("Печать"))) << "the print dialog is not in Russian";
        EXPECT_TRUE(buttonWithText(dialog, QStringLiteral("Отмена")));
        pressKey(Qt::Key_Escape);
    });
    clerk_.act([&] { menuEntry(window, QStringLiteral("Действия"), QStringLiteral("Печать..."))->trigger(); });

    const QString pdf = documentsFolder() + QStringLiteral("/неделя группы.pdf");
    clerk_.expect(QStringLiteral("Сохранить в PDF"), [&](QWidget& dialog) {
        screenshot(QStringLiteral("pdf-dialog.png"));
        EXPECT_TRUE(buttonWithText(dialog, QStringLiteral("Сохранить"))) << "the file dialog is not in Russian";
        auto* name = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(name) << "the file name box does not have the focus";
        name->selectAll();
        typeText(pdf);
        pressKey(Qt::Key_Return);
    });
    clerk_.act([&] { menuEntry(window, QStringLiteral("Действия"), QStringLiteral("Сохранить в PDF..."))->trigger(); });
    QFile written(pdf);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << pdf.toStdString();
    EXPECT_TRUE(written.read(5) == "%PDF-");
}

// A lesson added on the board reaches another clerk's open board; "Вернуть" in the history
// window takes it back, and the other board follows again.
TEST_F(ClerkAtTheBoard, ALessonAddedAndTakenBackReachesASecondProgram) {
    DisplayProgram second(program_);
    // The login is remembered from the first program's.
    clerk_.expect(QStringLiteral("Аутентификация"), [](QWidget&) {
        typeText(kDemoPassword);
        pressKey(Qt::Key_Return);
    });
    clerk_.act([&] { ASSERT_TRUE(second.logIn()); });
    ASSERT_TRUE(second.showGroup(program_.board()->groupName(), program_.board()->cbAcademicYear.text()));
    program_.window()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return program_.window()->isActiveWindow(); }));

    const QPair<int, int> cell = program_.emptyCell();
    ASSERT_GE(cell.first, 0);
    program_.boardView()->grid()->setCurrentCell(cell.first, cell.second);
    program_.boardView()->grid()->setFocus();
    QString subject;
    clerk_.expect(QStringLiteral("Добавление: Занятие"), [&](QWidget& editor) {
        screenshot(QStringLiteral("lesson-editor.png"));
        auto* subjects = editor.findChild<QComboBox*>(QStringLiteral("cbSubject"));
        auto* kinds = editor.findChild<QComboBox*>(QStringLiteral("cbStudyType"));
        ASSERT_TRUE(subjects && kinds && subjects->count() > 0 && kinds->count() > 0);
        subjects->setFocus();
        QTest::keyClick(subjects, Qt::Key_Down);
        subject = subjects->currentText();
        kinds->setFocus();
        QTest::keyClick(kinds, Qt::Key_Down);
        clickButton(editor, QStringLiteral("Сохранить данные"));
    });
    // Enter on an empty cell adds a lesson there.
    clerk_.act([] { pressKey(Qt::Key_Return); });
    ASSERT_FALSE(subject.isEmpty());
    const QString lesson = program_.cellText(cell);
    EXPECT_FALSE(lesson.trimmed().isEmpty()) << "the board does not show the new lesson";
    EXPECT_TRUE(waitUntil([&] { return second.cellText(cell) == lesson; }, 5000))
        << "the second program's board did not follow: " << second.cellText(cell).toStdString();
    EXPECT_TRUE(program_.window()->isActiveWindow());
    EXPECT_EQ(QApplication::focusWidget(), program_.boardView()->grid()) << "the grid lost the focus to the editor";

    // Ctrl+E from the filters opens the editor of the focused lesson, owned by the main window;
    // Escape closes it (nothing changed, nothing asked) and the grid has the focus again.
    program_.boardView()->findChild<QComboBox*>(QStringLiteral("cbGroup"))->setFocus();
    clerk_.expect(QStringLiteral("Редактирование: Занятие"), [&](QWidget& editor) {
        EXPECT_EQ(editor.parentWidget() ? editor.parentWidget()->window() : nullptr, program_.window());
        pressKey(Qt::Key_Escape);
    });
    clerk_.act([] { pressKey(Qt::Key_E, Qt::ControlModifier); });
    EXPECT_TRUE(waitUntil([&] { return QApplication::focusWidget() == program_.boardView()->grid(); }, 3000))
        << "the focus is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");

    clerk_.expect(QStringLiteral("История: *"), [&](QWidget& history) {
        auto* list = history.findChild<QTableWidget*>();
        ASSERT_TRUE(list);
        ASSERT_TRUE(waitUntil([&] { return list->rowCount() > 0; }));
        list->setFocus();
        list->setCurrentCell(0, 0);
        screenshot(QStringLiteral("history.png"));
        clickButton(history, QStringLiteral("Вернуть"));
        // Back from the question: the list shows the revert; Escape closes the window.
        EXPECT_TRUE(waitUntil([&] { return list->rowCount() > 1; }));
        pressKey(Qt::Key_Escape);
    });
    clerk_.expect(QStringLiteral("Подтверждение"), [](QWidget& question) { clickButton(question, QStringLiteral("Да")); });
    clerk_.act([&] {
        menuEntry(*program_.window(), QStringLiteral("Действия"), QStringLiteral("История занятий в ячейке"))->trigger();
    });
    EXPECT_TRUE(program_.cellText(cell).trimmed().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return second.cellText(cell).trimmed().isEmpty(); }, 5000));
}

// "Документы" → "Опубликовать расписание...": the clerk names a folder and the faculty's site is
// written there, its index and the pages of its groups.
TEST_F(ClerkAtTheBoard, TheFacultysTimetableIsPublishedFromTheMenu) {
    QAction* entry = menuEntry(*program_.window(), QStringLiteral("Документы"), QStringLiteral("Опубликовать расписание..."));
    ASSERT_TRUE(entry);
    QTemporaryDir site;
    QString told;
    clerk_.expect(QStringLiteral("Публикация расписания"), [&](QWidget& dialog) {
        auto* folder = dialog.findChild<QLineEdit*>(QStringLiteral("edFolder"));
        ASSERT_TRUE(folder);
        folder->setFocus();
        folder->selectAll();
        typeText(site.path());
        screenshot(QStringLiteral("publish-dialog.png"));
        clickButton(dialog, QStringLiteral("Опубликовать"));
        clickButton(dialog, QStringLiteral("Закрыть"));
    });
    clerk_.expect(QStringLiteral("Информация"), [&](QWidget& box) {
        told = static_cast<QMessageBox&>(box).text();
        pressKey(Qt::Key_Return);
    });
    clerk_.act([&] { entry->trigger(); });
    EXPECT_TRUE(told.startsWith(QStringLiteral("Опубликовано: "))) << told.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(site.path()).filePath(QStringLiteral("index.html"))));
    EXPECT_FALSE(QDir(site.path()).entryList({QStringLiteral("group-*.html")}).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return program_.window()->isActiveWindow(); }));
}

}  // namespace
}  // namespace tt::test
