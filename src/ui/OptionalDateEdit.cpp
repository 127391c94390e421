#include "OptionalDateEdit.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QSignalBlocker>

namespace tt {

// The lowest date of the box stands for "no date" and is shown as no text; no lesson is dated then.
QDate OptionalDateEdit::emptyMark() { return QDate(1900, 1, 1); }

OptionalDateEdit::OptionalDateEdit(QWidget* parent) : QDateEdit(parent) {
    setMinimumDate(emptyMark());
    setSpecialValueText(QStringLiteral(" "));
    setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    setCalendarPopup(true);
    // Month and day names in the program's language, whatever the machine's locale.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    setLocale(russian);
    calendarWidget()->setLocale(russian);
    calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    setDate(emptyMark());
    connect(this, &QDateEdit::dateChanged, this, [this] { emit valueEdited(); });
}

QDate OptionalDateEdit::value() const { return date() == emptyMark() ? QDate() : date(); }

void OptionalDateEdit::setValue(const QDate& value) {
    const QDate shown = value.isValid() && value > emptyMark() ? value : emptyMark();
    if (date() == shown)
        return;
    const QSignalBlocker blocker(this);
    setDate(shown);
}

void OptionalDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || (event->key() == Qt::Key_Backspace && value().isNull())) {
        setDate(emptyMark());
        event->accept();
        return;
    }
    // Typing into an empty box starts from today rather than from the empty mark's year.
    if (value().isNull() && !event->text().isEmpty() && event->text().at(0).isDigit()) {
        setDate(QDate::currentDate());
        selectAll();
    }
    QDateEdit::keyPressEvent(event);
}

void OptionalDateEdit::mousePressEvent(QMouseEvent* event) {
    const bool empty = value().isNull();
    QDateEdit::mousePressEvent(event);
    // The calendar of an empty box would open in the empty mark's month.
    if (empty && calendarWidget() && calendarWidget()->isVisible()) {
        const QDate today = QDate::currentDate();
        calendarWidget()->setCurrentPage(today.year(), today.month());
    }
}

}  // namespace tt
