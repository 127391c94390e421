// "Печать" of the board: the chosen group's week as one landscape page, every lesson on it.

#include "ui/ScheduleBoardWindow.h"
#include "ui/WeekPrint.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "BoardUi.h"
#include "PdfText.h"

namespace tt::test {
namespace {

// The week is read from the board's view and must carry the chosen group, the academic year and
// the cell grid unchanged. Only then is it printed to a PDF in a temporary folder, so a failure in
// the gathering is not blamed on the printing.
TEST_F(BoardUi, TheGroupsWeekPrintsOnOneLandscapePageWithEveryLesson) {
    const PrintedWeek week = view_->printedWeek();
    EXPECT_EQ(week.title, QStringLiteral("Расписание группы ") + board_->cbGroup.text());
    EXPECT_TRUE(week.subtitle.contains(board_->cbAcademicYear.text()));
    EXPECT_EQ(week.cells, board_->cellText);
    auto* print = view_->findChild<QAction*>(QStringLiteral("ActionPrint"));
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isEnabled());

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("неделя.pdf"));
    // printWeekToPdf reports failure by returning false, which the last check relies on. The
    // ASSERT stops here so the page check never opens a file that was not written.
    ASSERT_TRUE(printWeekToPdf(week, pdf));
    expectOnePageWithEveryLesson(pdf, week);
    // For a person to look at, beside the screenshots.
    QDir().mkpath(QStringLiteral(TT_SCREENSHOT_DIR));
    // QFile::copy does not overwrite an existing file, so the copy from an earlier run is removed
    // first.
    QFile::remove(QStringLiteral(TT_SCREENSHOT_DIR "/board-week.pdf"));
    QFile::copy(pdf, QStringLiteral(TT_SCREENSHOT_DIR "/board-week.pdf"));
    // A folder that cannot be written is a refusal, not a crash.
    EXPECT_FALSE(printWeekToPdf(week, dir.filePath(QStringLiteral("нет/такой/папки.pdf"))));
}

// Every cell of the kPairs by kWeekDays grid gets six long lines plus a 44-hyphen separator, so
// fitting on one page is tried at its heaviest. The %1-%2 numbering makes each lesson's text
// different, which lets the every-lesson check tell the cells apart.
TEST(WeekPrint, AWeekFullOfLongLessonsStillFitsOnePage) {
    PrintedWeek week;
    week.title = QStringLiteral("Расписание группы ПРОБА-1");
    for (int pair = 1; pair <= codes::kPairs; ++pair)
        for (int day = 1; day <= codes::kWeekDays; ++day)
            week.cells[pair - 1][day - 1] =
                QStringLiteral("Теоретическая механика и сопротивление материалов %1-%2\r\nлекц. доц. Иванова-Петрова А.Б.\r\n"
                               "ауд. 1-%1%2 (корпус главный)\r\n%3\r\nИнженерная графика\r\nпр. ст. преп. Сидоров В.Г.")
                    .arg(pair)
                    .arg(day)
                    .arg(QString(44, QLatin1Char('-')));
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("full.pdf"));
    ASSERT_TRUE(printWeekToPdf(week, pdf));
    expectOnePageWithEveryLesson(pdf, week);
    QFile::remove(QStringLiteral(TT_SCREENSHOT_DIR "/full-week.pdf"));
    QFile::copy(pdf, QStringLiteral(TT_SCREENSHOT_DIR "/full-week.pdf"));
}

}  // namespace
}  // namespace tt::test
