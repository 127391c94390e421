#pragma once
// Printing a week grid (the board's group, the occupancy view's choice): one landscape page with
// a heading, the day columns and the pair rows; every cell's text is set as large as fits its
// cell. On a printer through Qt's print dialog, or into a PDF file.

#include "base/ScheduleCodes.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class QAction;
class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QRectF;
class QWidget;

namespace tt {

struct PrintedWeek {
    QString title;     // the heading: whose week it is
    QString subtitle;  // the year and semester, and what else the window shows
    // Row = pair - 1, column = day - 1; lines are separated by "\n" or "\r\n". A line of
    // hyphens only is the border between the odd and the even week and is drawn as a line.
    std::array<std::array<QString, codes::kWeekDays>, codes::kPairs> cells;
};

// Lays the week out on the painter's page rectangle.
void paintWeek(QPainter& painter, const QRectF& page, const PrintedWeek& week);

// One landscape A4 page into a new PDF file. False when the file cannot be written.
bool printWeekToPdf(const PrintedWeek& week, const QString& path);

// One page on the printer (turned to landscape before the dialog).
void printWeek(QPrinter& printer, const PrintedWeek& week);

// What the "Печать" entries do: Qt's print dialog, or a file dialog for the PDF, asking before
// an existing file is replaced. The title names the PDF file proposed.
void printWeekWithDialog(QWidget* parent, const PrintedWeek& week);
void saveWeekAsPdfWithDialog(QWidget* parent, const PrintedWeek& week);

// The window's "Печать..." (Ctrl+P while the window has the focus) and "Сохранить в PDF..."
// entries, printing the week the function gives at the moment they are chosen.
struct WeekPrintActions {
    QAction* print = nullptr;
    QAction* pdf = nullptr;
};
WeekPrintActions addWeekPrintActions(QWidget* window, std::function<PrintedWeek()> week);

}  // namespace tt
