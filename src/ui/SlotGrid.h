#pragma once
// A week of slots as check boxes: a column of pair numbers and six day columns by eleven pair
// rows. Space or a click marks a slot; a click on a day's header asks to toggle the whole day.

#include "reference/SlotMarks.h"

#include <QTableWidget>

namespace tt {

class SlotGrid : public QTableWidget {
    Q_OBJECT
public:
    explicit SlotGrid(QWidget* parent = nullptr);

    SlotMarks marks() const;
    // Shows the marks without announcing them as the user's.
    void setMarks(const SlotMarks& marks);

signals:
    // A click on the header of day 1..6.
    void dayHeaderClicked(int day);
    // The user marked or unmarked a slot.
    void marksEdited();

private:
    bool settingMarks_ = false;
};

}  // namespace tt
