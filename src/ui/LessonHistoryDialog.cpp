/*
 * Shows a lesson's change history as a six-column table over a TformLessonHistory object, and
 * registers the dialog under the name "TformLessonHistory". refreshFromLogic copies logic_.rows
 * into the table: each cell gets its plain text, and the two state columns also get, under
 * kMarkedTextRole, a rich-text copy with the changed parts in bold. StateDelegate paints and sizes
 * those two columns from that role, so their row heights follow the wrapped text. Moving the
 * current row calls logic_.rowClick, and the two buttons call cmdRevertClick and cmdCloseClick
 * through callLogic; the chosen row and btnRevertEnabled come back on the next refresh.
 */
#include "LessonHistoryDialog.h"

#include "WindowRegistration.h"

#include "QtUserInteraction.h"
#include "lesson/frmLessonHistory.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tt {

namespace {

// The role of a state's text with the parts the change altered in bold (rich text).
constexpr int kMarkedTextRole = Qt::UserRole + 1;

// Splits the state on "; ", HTML-escapes each part, bolds the parts that appear exactly in
// changed, and joins them again; "A; B" with changed {"B"} gives "A; <b>B</b>". The escaping is
// needed because the result is read as HTML. An empty state gives an empty string.
QString markedText(const QString& joined, const QStringList& changed) {
    if (joined.isEmpty())
        return {};
    QStringList parts;
    for (const QString& part : joined.split(QStringLiteral("; "))) {
        const QString escaped = part.toHtmlEscaped();
        parts << (changed.contains(part) ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped);
    }
    return parts.join(QStringLiteral("; "));
}

// "Было" and "Стало": the whole state, wrapped to the column's width, the altered parts in bold.
class StateDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the background and selection with the text cleared, so the plain text is not
    // drawn under the rich text. The document is then laid out at the cell's width and drawn inset
    // by kMargin.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString html = index.data(kMarkedTextRole).toString();
        item.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        QTextDocument text;
        prepare(text, html, option);
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette = option.palette;
        // On a selected row the text takes the highlighted-text colour so it stays readable on the
        // selection.
        if (option.state & QStyle::State_Selected)
            context.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
        painter->save();
        painter->translate(option.rect.topLeft() + QPoint(kMargin, kMargin));
        painter->setClipRect(QRect(QPoint(), option.rect.size()));
        text.documentLayout()->draw(painter, context);
        painter->restore();
    }

    // Since prepare wraps to the cell's width, a narrower column gives a taller hint;
    // resizeRowsToContents reads this height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTextDocument text;
        prepare(text, index.data(kMarkedTextRole).toString(), option);
        return {int(text.idealWidth()) + 2 * kMargin, int(text.size().height()) + 2 * kMargin};
    }

private:
    static constexpr int kMargin = 3;
    // paint and sizeHint both go through here with the same font, zero document margin and wrap
    // width, so the measured height matches the painted one. The width has a floor of 40 so that a
    // 20-pixel cell still wraps at 40 rather than at 14.
    static void prepare(QTextDocument& text, const QString& html, const QStyleOptionViewItem& option) {
        text.setDefaultFont(option.font);
        text.setDocumentMargin(0);
        text.setHtml(html);
        text.setTextWidth(std::max(40, option.rect.width() - 2 * kMargin));
    }
};

}  // namespace

LessonHistoryDialog::LessonHistoryDialog(TformLessonHistory& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(QStringLiteral("История"));
    list_ = new QTableWidget(0, 6, this);
    list_->setObjectName(QStringLiteral("GridHistory"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Кто"), QStringLiteral("Что"),
                                      QStringLiteral("Пара"), QStringLiteral("Было"), QStringLiteral("Стало")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(true);
    list_->verticalHeader()->setVisible(false);
    // The two state columns share whatever width is left, and with no horizontal scroll bar they
    // wrap instead of widening the table.
    list_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One delegate serves both state columns; the table is its parent.
    auto* states = new StateDelegate(list_);
    list_->setItemDelegateForColumn(4, states);
    list_->setItemDelegateForColumn(5, states);
    // The rows grow with the wrapped states whenever the columns change their width.
    connect(list_->horizontalHeader(), &QHeaderView::sectionResized, list_,
            [this] { QTimer::singleShot(0, list_, [this] { list_->resizeRowsToContents(); }); });
    // Each new current row goes to the logic as rowClick. refreshFromLogic blocks the table's
    // signals, so its own setCurrentCell does not come back here.
    connect(list_, &QTableWidget::currentCellChanged, this,
            [this](int row) { callLogic([this, row] { logic_.rowClick(row); }, false); });

    revert_ = button(QStringLiteral("&Вернуть"), QStringLiteral("btnRevert"), nullptr,
                     QStringLiteral("Вернуть занятие к состоянию до выбранного изменения"));
    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    connect(revert_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdRevertClick(); }); });
    connect(close, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdCloseClick(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(revert_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(1100, 520);
}

void LessonHistoryDialog::startLogic() { logic_.FormShow(); }
// Closing the dialog any other way counts as "Закрыть".
void LessonHistoryDialog::cancelLogic() { logic_.cmdCloseClick(); }
// currentRow is -1 when no row is current.
void LessonHistoryDialog::pushToLogic() { logic_.rowClick(list_->currentRow()); }

void LessonHistoryDialog::refreshFromLogic() {
    // An empty Caption keeps the title set in the constructor.
    if (!logic_.Caption.isEmpty())
        setWindowTitle(logic_.Caption);
    const QSignalBlocker blocker(list_);
    // Existing items are reused, and rows beyond the new count are dropped.
    list_->setRowCount(int(logic_.rows.size()));
    for (int r = 0; r < logic_.rows.size(); ++r) {
        const TformLessonHistory::Row& row = logic_.rows.at(r);
        const QStringList texts{row.when, row.who, row.what, row.slot, row.before, row.after};
        // Only the two state columns get marked text; the other four have no delegate and show
        // their plain text.
        const QStringList marked{{}, {}, {}, {}, markedText(row.before, row.changedBefore),
                                 markedText(row.after, row.changedAfter)};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem* item = list_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                list_->setItem(r, c, item);
            }
            item->setText(texts.at(c));
            item->setData(kMarkedTextRole, marked.at(c));
            // The state columns, which wrap, also carry their full text as a tooltip.
            item->setToolTip(c >= 4 ? texts.at(c) : QString());
        }
    }
    // The short columns fit their texts; "Было" and "Стало" share the rest and wrap.
    for (int c = 0; c < 4; ++c)
        list_->resizeColumnToContents(c);
    // This runs after the column widths are settled, so the heights match the final wrap.
    list_->resizeRowsToContents();
    // chosen -1 leaves no row current.
    if (logic_.chosen >= 0)
        list_->setCurrentCell(logic_.chosen, 0);
    revert_->setEnabled(logic_.btnRevertEnabled);
}

void registerLessonHistoryDialog(AppContext& ctx) {
    registerLogicDialog<TformLessonHistory, LessonHistoryDialog>(ctx, QStringLiteral("TformLessonHistory"));
}

}  // namespace tt
