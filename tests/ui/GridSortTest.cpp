// Grids over a query sort by a click on a column's header and start in the query's own order;
// whatever the order on screen, the row the logic reads as chosen is the row the clerk sees
// chosen.

#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "reference/OlderEditors.h"
#include "ui/DataSetGrid.h"
#include "ui/LessonDialogs.h"
#include "ui/OlderEditorDialogs.h"
#include "ui/QueryGrid.h"

#include <QApplication>
#include <QFontMetrics>
#include <QCollator>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableView>
#include <algorithm>

#include "BoardUi.h"

namespace tt::test {
namespace {

TEST(GridOrder, NumbersByValueTextsInRussianOrderEmptyFirst) {
    const QuerySortModel order;
    const struct {
        QVariant left;
        QVariant right;
        bool before;
    } cases[] = {
        {9, 10, true},
        {QStringLiteral("9"), QStringLiteral("10"), true},  // a number column read as text
        {QStringLiteral("10"), 9, false},
        {QStringLiteral("2-9"), QStringLiteral("2-10"), true},  // digits inside a text by value
        {QStringLiteral("Абрамов"), QStringLiteral("Ёлкин"), true},  // Ё reads as Е, not by its code
        {QStringLiteral("Ёлкин"), QStringLiteral("Ершов"), true},
        {QStringLiteral("Ёлкин"), QStringLiteral("Жуков"), true},
        {QStringLiteral("абрамов"), QStringLiteral("Яковлев"), true},  // letter case does not lead
        {QStringLiteral("Яковлев"), QStringLiteral("абрамов"), false},
        {QString(), QStringLiteral("а"), true},
        {QStringLiteral("а"), QVariant(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(order.valueLessThan(c.left, c.right), c.before)
            << c.left.toString().toStdString() << " / " << c.right.toString().toStdString();
}

// As the clerk clicks a column's header.
void clickHeader(QHeaderView* header, int section) {
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(header->viewport(), &event);
    }
}

QStringList shownColumn(const QueryGrid& grid, int column) {
    QStringList shown;
    for (int row = 0; row < grid.model()->rowCount(); ++row)
        shown << grid.model()->index(row, column).data().toString();
    return shown;
}

TEST_F(BoardUi, AHeaderClickSortsTheFreeAuditoriesAndTheLogicReadsTheRowTheClerkSees) {
    focusCell(filledCell());
    TformSCHEDULEChangeAuditory logic(*ctx_);
    ChangeAuditoryDialog dialog(logic, *ctx_);
    dialog.show();
    QueryGrid* free = dialog.freeAuditories();
    QueryObject& query = logic.ADOQFreeAuditory;
    ASSERT_GT(query.recordCount(), 3);

    // The rows as the query gives them, and sorted by their kind: Russian order, rows of one
    // kind in the query's order.
    struct Room {
        QString number;
        QString kind;
    };
    QList<Room> rooms;
    for (int row = 0; row < query.recordCount(); ++row)
        rooms.append({query.value(row, QStringLiteral("number")).toString().trimmed(),
                      query.value(row, QStringLiteral("note")).toString().trimmed()});
    QCollator russian(QLocale(QLocale::Russian, QLocale::Russia));
    russian.setCaseSensitivity(Qt::CaseInsensitive);
    auto numbers = [](const QList<Room>& list) {
        QStringList n;
        for (const Room& r : list)
            n << r.number;
        return n;
    };
    QList<Room> up = rooms;
    std::stable_sort(up.begin(), up.end(), [&](const Room& a, const Room& b) { return russian.compare(a.kind, b.kind) < 0; });
    QList<Room> down = rooms;
    std::stable_sort(down.begin(), down.end(), [&](const Room& a, const Room& b) { return russian.compare(a.kind, b.kind) > 0; });

    ASSERT_NE(numbers(up), numbers(rooms)) << "the free rooms are all of one kind";
    const struct {
        const char* after;
        QStringList order;
    } clicks[] = {
        {"the first click: up", numbers(up)},
        {"the second click: down", numbers(down)},
        {"the third click: the query's order again", numbers(rooms)},
    };
    EXPECT_EQ(shownColumn(*free, 0), numbers(rooms)) << "before any click";
    QHeaderView* header = free->view()->horizontalHeader();
    for (const auto& click : clicks) {
        // The chosen room stays chosen through the sort.
        const QString chosen = query.text(QStringLiteral("number")).trimmed();
        clickHeader(header, 1);
        EXPECT_EQ(shownColumn(*free, 0), click.order) << click.after;
        EXPECT_EQ(free->model()->index(free->view()->currentIndex().row(), 0).data().toString(), chosen) << click.after;
        // The clerk chooses the second row on screen; the logic reads that room.
        free->view()->setCurrentIndex(free->model()->index(1, 0));
        EXPECT_EQ(query.text(QStringLiteral("number")).trimmed(), click.order.at(1)) << click.after;
        if (&click == &clicks[0])
            saveScreenshot(dialog, QStringLiteral("free-auditories-sorted.png"));
    }
}

// The older editors' grids sort by a header click like the others (departments by short name),
// and the row the clerk chooses on screen is the data set's row; the columns show their texts.
TEST_F(BoardUi, TheOlderDepartmentsGridSortsByAHeaderClickAndShowsItsTextsWhole) {
    TForm1 owner(*ctx_);
    owner.FormCreate();
    EditableDataSet& rows = owner.ADOQ_kafedra;
    ASSERT_GT(rows.rowCount(), 3);
    TForm4 logic(rows);
    DataSetDialog dialog(logic, rows, *ctx_, TForm4::caption(),
                         {{QStringLiteral("sn_f1"), 130}, {QStringLiteral("f1"), 400}, {QStringLiteral("id_faculty"), 120}},
                         DataSetGrid::Post, nullptr, [&logic] { logic.closeClick(); });
    dialog.show();
    QCoreApplication::processEvents();
    QTableView* grid = dialog.grid()->view();
    QAbstractItemModel* shown = dialog.grid()->shownRows();
    const int shortName = rows.columnIndex(QStringLiteral("sn_f1"));
    auto shownNames = [&] {
        QStringList names;
        for (int row = 0; row < shown->rowCount(); ++row)
            names << shown->index(row, shortName).data().toString();
        return names;
    };
    QStringList inOrder;
    for (int row = 0; row < rows.rowCount(); ++row)
        inOrder << rows.value(row, QStringLiteral("sn_f1")).toString();
    QCollator russian(QLocale(QLocale::Russian, QLocale::Russia));
    russian.setCaseSensitivity(Qt::CaseInsensitive);
    russian.setNumericMode(true);
    QStringList up = inOrder;
    std::stable_sort(up.begin(), up.end(), [&](const QString& a, const QString& b) { return russian.compare(a, b) < 0; });
    QStringList down = inOrder;
    std::stable_sort(down.begin(), down.end(), [&](const QString& a, const QString& b) { return russian.compare(a, b) > 0; });
    ASSERT_NE(up, inOrder) << "the departments come sorted by their short names already";
    EXPECT_EQ(shownNames(), inOrder);
    const struct {
        const char* after;
        QStringList order;
    } clicks[] = {{"up", up}, {"down", down}, {"the data set's order again", inOrder}};
    for (const auto& click : clicks) {
        clickHeader(grid->horizontalHeader(), shortName);
        EXPECT_EQ(shownNames(), click.order) << click.after;
        grid->setCurrentIndex(shown->index(1, shortName));
        QCoreApplication::processEvents();
        EXPECT_EQ(rows.value(QStringLiteral("sn_f1")).toString(), click.order.at(1)) << click.after;
    }
    // The short names show whole; no column is cut while another stands empty.
    const QFontMetrics metrics(grid->font());
    for (int row = 0; row < shown->rowCount(); ++row)
        EXPECT_LE(metrics.horizontalAdvance(shown->index(row, shortName).data().toString()), grid->columnWidth(shortName));
}

}  // namespace
}  // namespace tt::test
