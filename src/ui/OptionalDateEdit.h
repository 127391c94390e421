#pragma once
// A date box that may be empty: empty shows no text, the calendar opens on the current month,
// Delete or the clear button empties it.

#include <QDate>
#include <QDateEdit>

namespace tt {

class OptionalDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit OptionalDateEdit(QWidget* parent = nullptr);

    // An invalid date: empty.
    QDate value() const;
    void setValue(const QDate& date);
    void clearValue() { setValue(QDate()); }

signals:
    // The user chose a date or emptied the box.
    void valueEdited();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    static QDate emptyMark();
};

}  // namespace tt
