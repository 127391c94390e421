// The board's report links and the list of lessons without auditory.

#include "support/BoardFixture.h"
#include "views/ReportLinks.h"
#include "views/frmSCHEDULECheckAuditoryEngagement.h"

namespace tt::test {
namespace {

class BoardViews : public BoardTest {};

TEST_P(BoardViews, ReportLinksUseTheBaseFromTheDatabaseForEveryEntry) {
    // Until VuzDefaults holds a row, the report entry opens nothing and its message names the
    // table instead.
    TformSchedule& b = openBoard();
    b.N21Click();
    EXPECT_TRUE(ui.openedUrls.isEmpty());
    EXPECT_TRUE(ui.lastText().contains(QStringLiteral("VuzDefaults")));

    // The row with id 22 holds the base address; each report address below is that base, then the
    // fixed viewer path, then the report name.
    exec(db(), QStringLiteral("INSERT INTO VuzDefaults (id_vuz_defaults, n_field) VALUES (22, 'http://rs.local')"));
    const QString base = QStringLiteral("http://rs.local/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2f");
    // Each pair is a handler to call through its member pointer and the report name it must open;
    // N15Click and cxButton1Click both open s_rasp.
    const QList<std::pair<void (TformSchedule::*)(), const char*>> entries{
        {&TformSchedule::N15Click, "s_rasp"},          {&TformSchedule::cxButton1Click, "s_rasp"},
        {&TformSchedule::N20Click, "raspisanie_kaf"},  {&TformSchedule::N16Click, "rasp_techer"},
        {&TformSchedule::N18Click, "rasp_auditoriy"},  {&TformSchedule::N19Click, "raspisanie_aud_full"},
        {&TformSchedule::N21Click, "raspisanie_group"}};
    // Each entry opens its own address, once.
    for (const auto& [handler, report] : entries) {
        SCOPED_TRACE(report);
        // Cleared before each call, so the equality checks that this handler opened exactly one
        // address.
        ui.openedUrls.clear();
        (b.*handler)();
        EXPECT_EQ(ui.openedUrls, QStringList{base + QString::fromLatin1(report) + QStringLiteral("&rs:Command=Render")});
    }
    // The base is read anew each time; no browser is reported with the address.
    exec(db(), QStringLiteral("UPDATE VuzDefaults SET n_field = 'https://other' WHERE id_vuz_defaults = 22"));
    // With no browser reported, the board must still record the address and show it in a single
    // message that contains the address.
    ui.browserAvailable = false;
    ui.openedUrls.clear();
    ui.clear();
    b.N21Click();
    const QString other = QStringLiteral("https://other/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fraspisanie_group"
                                         "&rs:Command=Render");
    EXPECT_EQ(ui.openedUrls, QStringList{other});
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.lastText().contains(other)) << ui.lastText().toStdString();
}

// Of the four lessons, the one with auditory 1 and the one with autumn 0 are left out. The Friday
// lesson of group 1 comes before the Tuesday lesson of group 3, so the rows are not ordered by
// day.
TEST_P(BoardViews, LessonsWithoutAuditoryOfAllGroupsOrderedWithCalculatedColumns) {
    LessonSpec a;
    a.groups = {3};
    a.day = 2;
    a.parity = 1;
    a.subGroup = 2;
    insertLesson(db(), a);
    LessonSpec b1;
    b1.groups = {1};
    b1.day = 5;
    insertLesson(db(), b1);
    LessonSpec withRoom;
    withRoom.auditory = 1;
    withRoom.day = 1;
    insertLesson(db(), withRoom);
    LessonSpec spring;
    spring.autumn = 0;
    insertLesson(db(), spring);
    openBoard();
    TformSCHEDULECheckAuditoryEngagement list(*ctx);
    list.FormShow();
    ASSERT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.ADOQSchedList.value(0, QStringLiteral("GroupName")).toString(), QStringLiteral("ИВТ-11"));
    // Day 5 reads "ПТН". The default parity reads "каждая" and the default subgroup is empty; row
    // 1 maps day 2, parity 1 and subgroup 2 to "ВТН", "нечетная" and "2".
    EXPECT_EQ(list.strWeekDay(0), QStringLiteral("ПТН"));
    EXPECT_EQ(list.strEveryWeek(0), QStringLiteral("каждая"));
    EXPECT_EQ(list.strSubGroup(0), QString());
    EXPECT_EQ(list.ADOQSchedList.value(1, QStringLiteral("GroupName")).toString(), QStringLiteral("ПМ-11"));
    EXPECT_EQ(list.strWeekDay(1), QStringLiteral("ВТН"));
    EXPECT_EQ(list.strEveryWeek(1), QStringLiteral("нечетная"));
    EXPECT_EQ(list.strSubGroup(1), QStringLiteral("2"));
    list.cmdCancelClick();
    EXPECT_EQ(list.ModalResult, mrCancel);
}

// A plain test of the URL function, needing no database or board.
TEST(ReportUrl, BaseThenTheFixedPathAndTheReportName) {
    EXPECT_EQ(serverReportUrl(QStringLiteral("http://x"), QStringLiteral("raspisanie_group")),
              QStringLiteral("http://x/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2fraspisanie_group&rs:Command=Render"));
}

TT_INSTANTIATE_ON_BOTH_ENGINES(BoardViews);

}  // namespace
}  // namespace tt::test
