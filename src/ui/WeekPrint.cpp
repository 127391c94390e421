/*
 * Draws a PrintedWeek with a QPainter onto any page rectangle, and sends that drawing to a printer
 * or into a PDF file. paintWeek sets out the heading and the grid, then hands each day cell's text
 * to paintCell. paintCell splits the text with blocksOf into blocks separated by hyphen lines, and
 * shrinks the font step by step, measuring with blocksHeight, until the blocks fit. printWeekToPdf
 * and printWeek open a painter on their device and pass its paint rectangle in device pixels. The
 * dialog functions ask where to send the week first, and addWeekPrintActions ties both to window
 * actions that build the week only when chosen.
 */
#include "WeekPrint.h"

#include "AccessKeys.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>

namespace tt {

namespace {

// Fill of the header row, fill of the pair column, and the colour of grid lines and block
// separators.
const QColor kHeaderFill(223, 230, 228);
const QColor kPairFill(236, 240, 239);
const QColor kLineColour(96, 96, 96);

// A cell's text as blocks of lines; a line of hyphens ends a block.
QList<QStringList> blocksOf(const QString& text) {
    // Turns Windows and lone carriage-return line ends into "\n" before splitting.
    QString normal = text;
    normal.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normal.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // A separator is a line of three or more hyphens with nothing else but spaces; "--" stays
    // ordinary text.
    static const QRegularExpression hyphens(QStringLiteral("^\\s*-{3,}\\s*$"));
    // Starts with one empty block, so text without a separator gives one block. For example,
    // "A\n---\nB" gives [["A"], ["B"]], and a leading separator gives an empty first block.
    QList<QStringList> blocks{{}};
    for (const QString& line : normal.split(QLatin1Char('\n'))) {
        if (hyphens.match(line).hasMatch())
            blocks.append(QStringList());
        else
            blocks.last() << line;
    }
    // Empty lines at either end of a block take room for nothing.
    for (QStringList& b : blocks) {
        while (!b.isEmpty() && b.first().trimmed().isEmpty())
            b.removeFirst();
        while (!b.isEmpty() && b.last().trimmed().isEmpty())
            b.removeLast();
    }
    return blocks;
}

// The same flags are used to measure and to draw, so the heights measured match the text drawn.
constexpr int kTextFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

// The height the blocks take at this font in a cell of that width, separators included.
qreal blocksHeight(const QList<QStringList>& blocks, const QFont& font, QPaintDevice* device, qreal width, qreal gap) {
    // Metrics are taken on the device, so heights come in that device's pixels.
    const QFontMetricsF metrics(font, device);
    qreal height = 0;
    // The gap comes before every block after the first, even an empty one, so each separator
    // always costs its gap.
    for (int i = 0; i < blocks.size(); ++i) {
        if (i > 0)
            height += gap;
        const QString text = blocks.at(i).join(QLatin1Char('\n'));
        // Measuring inside a box of the cell's width and a huge height gives the height of the
        // text once word-wrapped.
        if (!text.isEmpty())
            height += metrics.boundingRect(QRectF(0, 0, width, 1e6), kTextFlags, text).height();
    }
    return height;
}

void paintCell(QPainter& p, const QRectF& cell, const QString& text, const QFont& base) {
    const QList<QStringList> blocks = blocksOf(text);
    // With no text in any block nothing is drawn, not even separators; "---" alone gives two empty
    // blocks and leaves the cell blank.
    bool any = false;
    for (const QStringList& b : blocks)
        any = any || !b.isEmpty();
    if (!any)
        return;
    // Padding is 4% of the cell's height on every side; a row 200 pixels high gets 8.
    const qreal pad = cell.height() * 0.04;
    const QRectF inner = cell.adjusted(pad, pad, -pad, -pad);
    // As large as fits, from 9 points down to 4; below that it is clipped at the cell's edge.
    QFont font = base;
    qreal gap = 0;
    // Tries 9, 8.5 and so on down to 4 points, eleven sizes in all, with a gap of half a line. If
    // none fits, the loop ends with the font and gap of 4 points.
    for (qreal size = 9.0; size >= 4.0; size -= 0.5) {
        font.setPointSizeF(size);
        gap = QFontMetricsF(font, p.device()).height() * 0.5;
        if (blocksHeight(blocks, font, p.device(), inner.width(), gap) <= inner.height())
            break;
    }
    p.save();
    p.setClipRect(cell);
    p.setFont(font);
    const QFontMetricsF metrics(font, p.device());
    const qreal used = blocksHeight(blocks, font, p.device(), inner.width(), gap);
    // The blocks are centred vertically; when they are taller than the cell, they start at its top
    // instead.
    qreal y = inner.top() + std::max<qreal>(0, (inner.height() - used) / 2);
    for (int i = 0; i < blocks.size(); ++i) {
        if (i > 0) {
            // A cosmetic dashed line (width 0) across the middle 80% of the cell, halfway down the
            // gap.
            p.setPen(QPen(kLineColour, 0, Qt::DashLine));
            p.drawLine(QPointF(inner.left() + inner.width() * 0.1, y + gap / 2),
                       QPointF(inner.right() - inner.width() * 0.1, y + gap / 2));
            y += gap;
        }
        const QString blockText = blocks.at(i).join(QLatin1Char('\n'));
        // An empty block adds only its separator.
        if (blockText.isEmpty())
            continue;
        const QRectF r(inner.left(), y, inner.width(),
                       metrics.boundingRect(QRectF(0, 0, inner.width(), 1e6), kTextFlags, blockText).height());
        p.setPen(Qt::black);
        p.drawText(r, kTextFlags, blockText);
        y += r.height();
    }
    p.restore();
}

// Proposes Documents/Расписание/<title>.pdf, with the home folder used when no documents folder is
// known. Characters that file names reject become "_", so a title "Группа 1/2" becomes "Группа
// 1_2.pdf".
QString defaultPdfPath(const PrintedWeek& week) {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    QString name = week.title;
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    return QDir(documents + QStringLiteral("/Расписание")).filePath(name.trimmed() + QStringLiteral(".pdf"));
}

}  // namespace

void paintWeek(QPainter& p, const QRectF& page, const PrintedWeek& week) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));

    // The heading.
    font.setPointSizeF(14);
    font.setBold(true);
    qreal y = page.top();
    const qreal titleHeight = QFontMetricsF(font, p.device()).height();
    p.setFont(font);
    p.setPen(Qt::black);
    p.drawText(QRectF(page.left(), y, page.width(), titleHeight), Qt::AlignLeft | Qt::AlignVCenter, week.title);
    y += titleHeight;
    font.setPointSizeF(10);
    font.setBold(false);
    const qreal subtitleHeight = QFontMetricsF(font, p.device()).height();
    if (!week.subtitle.isEmpty()) {
        p.setFont(font);
        p.drawText(QRectF(page.left(), y, page.width(), subtitleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   week.subtitle);
        y += subtitleHeight;
    }
    // Half a subtitle line of space follows the heading, even when there is no subtitle.
    y += subtitleHeight * 0.5;

    // The grid: a narrow pair column, six day columns, a header row and eleven pair rows.
    font.setPointSizeF(10);
    font.setBold(true);
    // The header row is 1.6 bold 10-point lines high.
    const qreal headerHeight = QFontMetricsF(font, p.device()).height() * 1.6;
    // The pair column takes 4.5% of the page width; on a page 1000 pixels wide it is 45, and the
    // days share the other 955 equally.
    const qreal pairWidth = page.width() * 0.045;
    const qreal dayWidth = (page.width() - pairWidth) / codes::kWeekDays;
    // The height left below the header is shared equally by the pair rows.
    const qreal rowHeight = (page.bottom() - y - headerHeight) / codes::kPairs;
    const QPen line(kLineColour, 0);

    // The left edge of column c: the pair column first, then the day columns one after another.
    auto column = [&](int c) { return c == 0 ? page.left() : page.left() + pairWidth + (c - 1) * dayWidth; };
    auto width = [&](int c) { return c == 0 ? pairWidth : dayWidth; };

    p.setFont(font);
    for (int c = 0; c <= codes::kWeekDays; ++c) {
        const QRectF r(column(c), y, width(c), headerHeight);
        p.fillRect(r, kHeaderFill);
        p.setPen(line);
        p.drawRect(r);
        p.setPen(Qt::black);
        p.drawText(r, Qt::AlignCenter, c == 0 ? QStringLiteral("Пары") : codes::weekDayName(c));
    }
    y += headerHeight;

    // Only the family is set here; paintCell chooses the size for each cell on its own.
    QFont cellFont(QStringLiteral("DejaVu Sans"));
    for (int pair = 1; pair <= codes::kPairs; ++pair) {
        const qreal top = y + (pair - 1) * rowHeight;
        const QRectF pairCell(column(0), top, pairWidth, rowHeight);
        p.fillRect(pairCell, kPairFill);
        p.setPen(line);
        p.drawRect(pairCell);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(pairCell, Qt::AlignCenter, codes::pairCaption(pair));
        for (int day = 1; day <= codes::kWeekDays; ++day) {
            const QRectF cell(column(day), top, dayWidth, rowHeight);
            p.setPen(line);
            p.drawRect(cell);
            paintCell(p, cell, week.cells[pair - 1][day - 1], cellFont);
        }
    }
    p.restore();
}

// A4 landscape at 300 dpi with 10 mm margins leaves a paint rectangle of 277 by 190 mm, about 3272
// by 2244 pixels. The painter's origin is at that rectangle's corner, so the page is passed from
// (0,0).
bool printWeekToPdf(const PrintedWeek& week, const QString& path) {
    QPdfWriter writer(path);
    writer.setTitle(week.title);
    writer.setCreator(QStringLiteral("Расписание LITE-ZUR"));
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    QPainter painter;
    // When the file cannot be opened, begin fails and false is returned; otherwise the result of
    // end() is returned.
    if (!painter.begin(&writer))
        return false;
    const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
    paintWeek(painter, QRectF(0, 0, paint.width(), paint.height()), week);
    return painter.end();
}

void printWeek(QPrinter& printer, const PrintedWeek& week) {
    QPainter painter;
    // A printer that will not start leaves nothing printed and nothing reported.
    if (!painter.begin(&printer))
        return;
    const QRect paint = printer.pageLayout().paintRectPixels(printer.resolution());
    paintWeek(painter, QRectF(0, 0, paint.width(), paint.height()), week);
    painter.end();
}

void printWeekWithDialog(QWidget* parent, const PrintedWeek& week) {
    // Set to landscape before the dialog, which the user may still change.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setDocName(week.title);
    // A range of 1 to 1 with the page-range option turned off: the week is always one page.
    printer.setFromTo(1, 1);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Печать: ") + week.title);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printWeek(printer, week);
}

void saveWeekAsPdfWithDialog(QWidget* parent, const PrintedWeek& week) {
    const QString proposed = defaultPdfPath(week);
    // Creates the Расписание folder first so the dialog can open in it; an existing folder is left
    // as it is.
    QDir().mkpath(QFileInfo(proposed).absolutePath());
    // The file dialog asks before an existing file is replaced, also when it adds the ".pdf".
    QFileDialog dialog(parent, QStringLiteral("Сохранить в PDF"), QFileInfo(proposed).absolutePath(),
                       QStringLiteral("Документ PDF (*.pdf)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.selectFile(QFileInfo(proposed).fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    // The warning shows the path with the platform's own separators.
    if (!printWeekToPdf(week, path))
        QMessageBox::warning(parent, QStringLiteral("Сохранить в PDF"),
                             QStringLiteral("Не удалось записать файл %1.").arg(QDir::toNativeSeparators(path)));
}

WeekPrintActions addWeekPrintActions(QWidget* window, std::function<PrintedWeek()> week) {
    WeekPrintActions actions;
    // Both actions are children of the window and go away with it.
    actions.print = new QAction(withAccessKey(QStringLiteral("Печать..."), u'ч'), window);
    actions.print->setObjectName(QStringLiteral("ActionPrint"));
    actions.print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // The shortcut works only while the focus is inside this window, so several windows can each
    // have their own Ctrl+P.
    actions.print->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(actions.print);
    // The function is copied into each connection and called only when the action is chosen, so
    // the output shows the week as it is at that moment.
    QObject::connect(actions.print, &QAction::triggered, window, [window, week] { printWeekWithDialog(window, week()); });
    actions.pdf = new QAction(withAccessKey(QStringLiteral("Сохранить в PDF..."), u'С'), window);
    actions.pdf->setObjectName(QStringLiteral("ActionPrintPdf"));
    QObject::connect(actions.pdf, &QAction::triggered, window, [window, week] { saveWeekAsPdfWithDialog(window, week()); });
    return actions;
}

}  // namespace tt
