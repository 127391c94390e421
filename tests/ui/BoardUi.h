#pragma once
// What the board's widget tests share: a logged-in clerk on the demo database with the main
// window open and the board showing a group whose week has lessons, and the clerk's picks.

#include "base/ScheduleCodes.h"
#include "board/frmSchedule.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "shell/DataMod.h"
#include "shell/QueryObject.h"
#include "shell/frmLogin.h"
#include "support/ScriptedInteraction.h"
#include "ui/AccessKeys.h"
#include "ui/MainWindow.h"
#include "ui/ScheduleBoardWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>

#include "DemoProgram.h"

namespace tt::test {

// The academic year of the demo's autumn lessons.
inline QString yearWithLessons(TDM& dm) {
    QueryObject q(dm, QStringLiteral("year"));
    q.setSql(QStringLiteral("SELECT y.p32 FROM SCHSchedule s JOIN a_year y ON y.id_a_year = s.AcadYearID "
                            "WHERE s.IsSemestrAutumn = 1 LIMIT 1"));
    q.open();
    return q.text(QStringLiteral("p32"));
}

inline QString firstSubject(const TformSCHEDULESetSchedule& editor) {
    return editor.cbSubject.items.isEmpty() ? QString() : editor.cbSubject.items.first();
}

// A logged-in clerk on the demo database with the main window open; the board is the child
// window the main window opens first.
class BoardUi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(program_.ok());
        ctx_ = std::make_unique<AppContext>(dm_, ui_, program_.programPath());
        registerScheduleBoardWindow();
        TformLogin login(*ctx_);
        login.Login_Edit = QStringLiteral("clerk");
        login.Password_Edit = kDemoPassword;
        login.SpeedButton2Click();
        ASSERT_FALSE(ctx_->LoginFailed) << login.RzLabel1.toStdString();
        window_ = std::make_unique<MainWindow>(*ctx_);
        window_->resize(1280, 860);
        window_->show();
        QCoreApplication::processEvents();
        board_ = dynamic_cast<TformSchedule*>(ctx_->Windows[TformSchedule::kNumber]);
        ASSERT_NE(board_, nullptr);
        QMdiSubWindow* frame = window_->mdiArea()->activeSubWindow();
        ASSERT_NE(frame, nullptr);
        view_ = qobject_cast<ScheduleBoardWindow*>(frame->widget());
        ASSERT_NE(view_, nullptr);
        ASSERT_TRUE(chooseGroupWithLessons());
    }

    void TearDown() override {
        window_.reset();
        ctx_.reset();
    }

    // The demo's lessons are in one academic year; the clerk picks it and then a group whose
    // week has lessons, as they would in the filter panel.
    bool chooseGroupWithLessons() {
        if (!pick(part<QComboBox>(*view_, QStringLiteral("cbAcademicYear")), yearWithLessons(dm_)))
            return false;
        auto* groups = part<QComboBox>(*view_, QStringLiteral("cbGroup"));
        for (int i = 0; i < groups->count() && i < 20; ++i) {
            pick(groups, groups->itemText(i));
            if (filledCells() >= 3 && emptyCell().first >= 0)
                return true;
        }
        return false;
    }

    int filledCells() const {
        int filled = 0;
        for (const auto& row : board_->cellText)
            for (const QString& cell : row)
                filled += cell.trimmed().isEmpty() ? 0 : 1;
        return filled;
    }
    // Row and column (1..6) of the first empty or filled cell among the first six pairs.
    QPair<int, int> findCell(bool filled) const {
        for (int r = 0; r < 6; ++r)
            for (int c = 1; c <= codes::kWeekDays; ++c)
                if (board_->cellText[r][c - 1].trimmed().isEmpty() != filled)
                    return {r, c};
        return {-1, -1};
    }
    QPair<int, int> emptyCell() const { return findCell(false); }
    QPair<int, int> filledCell() const { return findCell(true); }

    // Picks an entry of a menu of the main window's menu bar and gives the window it opened.
    QWidget* openFromMenu(const QString& menuTitle, const QString& caption) {
        QMenu* menu = nullptr;
        for (QAction* title : window_->menuBar()->actions())
            if (withoutAccessKey(title->text()) == menuTitle)
                menu = title->menu();
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (withoutAccessKey(a->text()) == caption) {
                EXPECT_TRUE(a->isEnabled()) << caption.toStdString();
                a->trigger();
                break;
            }
        QCoreApplication::processEvents();
        QMdiSubWindow* frame = window_->mdiArea()->activeSubWindow();
        return frame ? frame->widget() : nullptr;
    }
    QWidget* openFromWindows(const QString& caption) { return openFromMenu(QStringLiteral("Окна"), caption); }

    // As the clerk clicks a cell of the grid.
    void focusCell(QPair<int, int> cell) { view_->grid()->setCurrentCell(cell.first, cell.second); }

    int lessonCount() {
        QueryObject q(dm_, QStringLiteral("count"));
        q.setSql(QStringLiteral("SELECT COUNT(*) AS n FROM SCHSchedule"));
        q.open();
        return q.integer(QStringLiteral("n"));
    }

    DemoProgram program_;
    TDM dm_;
    ScriptedInteraction ui_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<MainWindow> window_;
    TformSchedule* board_ = nullptr;
    ScheduleBoardWindow* view_ = nullptr;
};

}  // namespace tt::test
