/*
 * Builds the text and occupancy mark of one board cell from the lessons of its slot. Every-week
 * lessons take priority: when there are any, lessons for odd or even weeks are not shown.
 * Otherwise the odd-week part goes above a line of 44 dashes and the even-week part below it. A
 * parity with a single lesson uses a layout specific to that parity. A parity with several lessons
 * lists them one line each, with the subgroup number in brackets.
 */
#include "ScheduleCell.h"

#include "base/ScheduleCodes.h"

namespace tt {

namespace {

// Every break in a cell is CRLF, and the padding counts below are counted in these breaks.
const QString kBreak = QStringLiteral("\r\n");

// A lesson with no teacher name shows the department's full name instead.
QString teacherOf(const CellLesson& l) { return l.fio.isEmpty() ? l.kafedraFullName : l.fio; }

// The whole group (0) gets no prefix, and subgroup 2 gets "(2) ".
QString prefixOf(const CellLesson& l) {
    return l.subGroup != 0 ? QStringLiteral("(") + QString::number(l.subGroup) + QStringLiteral(") ") : QString();
}

// One line of a cell that lists several lessons; the subgroup is written even when it is 0.
QString listLine(const CellLesson& l) {
    return QStringLiteral("(") + QString::number(l.subGroup) + QStringLiteral(") ") + l.subjectName + QLatin1Char(' ') +
           teacherOf(l) + QStringLiteral(" [") + l.auditoryName + QStringLiteral("]") + kBreak;
}

// The two leading breaks lower a single every-week lesson in the cell. The teacher and auditory go
// on their own line after the subject.
QString singleEveryWeek(const CellLesson& l) {
    return kBreak + kBreak + prefixOf(l) + l.subjectName + QLatin1Char(' ') + kBreak + teacherOf(l) + QStringLiteral(" [") +
           l.auditoryName + QLatin1Char(']');
}

// The space after the break indents the teacher line of an odd-week lesson.
QString singleOdd(const CellLesson& l) {
    return prefixOf(l) + l.subjectName + QLatin1Char(' ') + kBreak + QLatin1Char(' ') + teacherOf(l) + QStringLiteral(" [") +
           l.auditoryName + QLatin1Char(']');
}

QString singleEven(const CellLesson& l) {
    return prefixOf(l) + l.subjectName + kBreak + teacherOf(l) + QStringLiteral(" [") + l.auditoryName + QLatin1Char(']');
}

// Keeps the input order, so lessons stay in ascending subgroup order within each parity.
QList<CellLesson> ofParity(const QList<CellLesson>& lessons, int parity) {
    QList<CellLesson> out;
    for (const CellLesson& l : lessons)
        if (l.everyWeek == parity)
            out << l;
    return out;
}

// No lessons give an empty string, one lesson gets its parity's single layout, and two or more
// become list lines that each end with a break.
QString part(const QList<CellLesson>& lessons, QString (*single)(const CellLesson&)) {
    if (lessons.isEmpty())
        return {};
    if (lessons.size() == 1)
        return single(lessons.first());
    QString text;
    for (const CellLesson& l : lessons)
        text += listLine(l);
    return text;
}

}  // namespace

CellContent buildScheduleCell(const QList<CellLesson>& lessons) {
    CellContent cell;
    if (lessons.isEmpty())
        return cell;
    const QList<CellLesson> every = ofParity(lessons, codes::kEveryWeek);
    if (!every.isEmpty()) {
        cell.mark = codes::kCellEveryWeek;
        // Several every-week lessons get one leading break and then list lines. part never calls
        // singleEveryWeek for a list of two or more.
        cell.text = every.size() == 1 ? singleEveryWeek(every.first()) : kBreak + part(every, singleEveryWeek);
        return cell;
    }
    // This is not const because it is padded below before the two parts are joined.
    QString odd = part(ofParity(lessons, codes::kOddWeeks), singleOdd);
    const QString even = part(ofParity(lessons, codes::kEvenWeeks), singleEven);
    // Both parts present give mark 3, only odd gives 1, and only even gives 2. Rows whose parity
    // is none of 0, 1 or 2 add no text, so they leave the mark at 0.
    if (!odd.isEmpty() && !even.isEmpty())
        cell.mark = codes::kCellFull;
    else if (!odd.isEmpty())
        cell.mark = codes::kCellOdd;
    else if (!even.isEmpty())
        cell.mark = codes::kCellEven;
    // An empty odd part becomes three breaks, so the dashed line stays lower in the cell. A
    // non-empty odd part only gets a closing break.
    odd = odd.isEmpty() ? kBreak + kBreak + kBreak : odd + kBreak;
    odd += QString(44, QLatin1Char('-')) + kBreak;
    // The even part follows the dashes with no break after it. When it is empty, the cell ends at
    // the dashes.
    cell.text = odd + even;
    return cell;
}

}  // namespace tt
