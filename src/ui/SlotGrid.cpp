/*
 * Shows a week of slots as a table: column 0 holds the pair numbers and every other column holds
 * one check box per day and pair, with row = pair - 1 and column = day. The constructor creates
 * every item once; marks() and setMarks() later only read and flip their check states. A private
 * delegate draws each check box centred and turns a click, Space or Select into a setData on the
 * check state, which raises itemChanged. That handler reports marksEdited only for day columns,
 * and only while setMarks is not running.
 */
#include "SlotGrid.h"

#include "base/ScheduleCodes.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace tt {

namespace {

// Background of the pair-number column, so that it reads as a header beside the slots.
const QColor kPairColumnColour(200, 210, 221);
// Captions of the day columns in day order; the constructor puts "Пары" in front of them for
// column 0.
const QStringList kDayCaptions{QStringLiteral("Пнд"), QStringLiteral("Втн"), QStringLiteral("Срд"),
                               QStringLiteral("Чтв"), QStringLiteral("Птн"), QStringLiteral("Сбт")};

// A slot's check box in the middle of its cell; a click anywhere in the cell, Space or Select
// turns the mark over.
class CentredCheckDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Cells without a check indicator, such as the pair numbers, are painted the usual way. For a
    // slot, the item is first drawn without its indicator, so the style still draws the
    // background, selection and focus. The indicator is then drawn alone at checkRect, showing On
    // or Off together with the cell's enabled state.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem cell = option;
        initStyleOption(&cell, index);
        if (!(cell.features & QStyleOptionViewItem::HasCheckIndicator)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const Qt::CheckState state = cell.checkState;
        cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
        QStyleOptionViewItem box = option;
        box.rect = checkRect(option, style, widget);
        box.state = (option.state & QStyle::State_Enabled) | (state == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
    }

    // Only enabled, user-checkable items react, so the pair-number column passes every event on to
    // the view. The toggle writes the flipped state through the model, and setData's result tells
    // the view whether the event was handled.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (!(index.flags() & Qt::ItemIsUserCheckable) || !(index.flags() & Qt::ItemIsEnabled))
            return false;
        bool toggle = false;
        // A release counts only for the left button, and only inside this cell's rectangle;
        // dragging out of the cell before releasing leaves the mark as it was.
        if (event->type() == QEvent::MouseButtonRelease) {
            toggle = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        } else if (event->type() == QEvent::MouseButtonDblClick || event->type() == QEvent::MouseButtonPress) {
            // The press selects the cell; the release marks it. A double click is two marks, not an edit.
            return event->type() == QEvent::MouseButtonDblClick;
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            toggle = key == Qt::Key_Space || key == Qt::Key_Select;
        }
        if (!toggle)
            return false;
        // Reads the stored state from the model rather than from the option, so each toggle flips
        // what is kept: Checked becomes Unchecked and any other state becomes Checked.
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    }

private:
    // Centres an indicator of the style's size in the cell. For a 70 by 30 cell at (0,0),
    // QRect::center() gives (34,14); a 13 by 13 indicator then starts at x = 34 - 6 + 1 = 29 and y
    // = 14 - 6 + 1 = 9.
    static QRect checkRect(const QStyleOptionViewItem& option, QStyle* style, const QWidget* widget) {
        const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
        const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
        return QRect(option.rect.center().x() - w / 2 + 1, option.rect.center().y() - h / 2 + 1, w, h);
    }
};

}  // namespace

// One row per pair, and one column more than there are days, for the pair numbers. No edit trigger
// is set, so check states change only through the delegate or setMarks.
SlotGrid::SlotGrid(QWidget* parent) : QTableWidget(codes::kPairs, codes::kWeekDays + 1, parent) {
    setObjectName(QStringLiteral("DBGridDayOffTV"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows move between the slots; Tab leaves the grid.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    QStringList titles{QStringLiteral("Пары")};
    titles << kDayCaptions;
    setHorizontalHeaderLabels(titles);
    QHeaderView* header = horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    setItemDelegate(new CentredCheckDelegate(this));
    setColumnWidth(0, 45);
    for (int day = 1; day <= codes::kWeekDays; ++day)
        setColumnWidth(day, 70);
    // The text is 15% larger than the widget's font, and the default row height is that enlarged
    // font's height plus 8 pixels, so rows follow the font.
    QFont large = font();
    large.setPointSizeF(large.pointSizeF() * 1.15);
    setFont(large);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);

    QFont bold = font();
    bold.setBold(true);
    for (int pair = 1; pair <= codes::kPairs; ++pair) {
        auto* number = new QTableWidgetItem(QString::number(pair));
        // Pair numbers are enabled but neither selectable nor checkable, which makes the delegate
        // ignore them.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        number->setBackground(kPairColumnColour);
        number->setFont(bold);
        setItem(pair - 1, 0, number);
        for (int day = 1; day <= codes::kWeekDays; ++day) {
            auto* mark = new QTableWidgetItem;
            mark->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            mark->setCheckState(Qt::Unchecked);
            mark->setToolTip(QStringLiteral("%1, пара %2").arg(codes::weekDayName(day)).arg(pair));
            setItem(pair - 1, day, mark);
        }
    }
    // The minimum size adds up every column width, every row height, the header's height and the
    // frame on both sides, so the whole week shows at once; with the scroll bars off, no part can
    // be scrolled to.
    int width = frameWidth() * 2;
    for (int c = 0; c < columnCount(); ++c)
        width += columnWidth(c);
    int height = frameWidth() * 2 + header->sizeHint().height();
    for (int r = 0; r < rowCount(); ++r)
        height += rowHeight(r);
    setMinimumSize(width, height);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Starts on pair 1 of the first day rather than on a pair number.
    setCurrentCell(0, 1);

    // Column 0's header can be clicked too, but it sends nothing; a day section's number is its
    // day number.
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) {
        if (section >= 1 && section <= codes::kWeekDays)
            emit dayHeaderClicked(section);
    });
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* changed) {
        if (!settingMarks_ && changed->column() >= 1)
            emit marksEdited();
    });
}

SlotMarks SlotGrid::marks() const {
    SlotMarks marks;
    for (int pair = 1; pair <= codes::kPairs; ++pair)
        for (int day = 1; day <= codes::kWeekDays; ++day)
            marks.set(day, pair, item(pair - 1, day)->checkState() == Qt::Checked);
    return marks;
}

// Cells already in the wanted state are left alone, so they raise no itemChanged at all.
void SlotGrid::setMarks(const SlotMarks& marks) {
    settingMarks_ = true;
    for (int pair = 1; pair <= codes::kPairs; ++pair)
        for (int day = 1; day <= codes::kWeekDays; ++day) {
            const Qt::CheckState state = marks.marked(day, pair) ? Qt::Checked : Qt::Unchecked;
            QTableWidgetItem* mark = item(pair - 1, day);
            if (mark->checkState() != state)
                mark->setCheckState(state);
        }
    settingMarks_ = false;
}

}  // namespace tt
