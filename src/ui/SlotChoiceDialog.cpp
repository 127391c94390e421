/*
 * A dialog over TformSlotChoice that lets the user pick one of the logic's candidate slots in a
 * sortable table and a free auditory from a list beside it. The constructor only builds and wires
 * the widgets; the first refreshFromLogic with a non-empty `places` fills the table once, tagging
 * every item with its logic row. Selection changes and header sorts translate the current table
 * row back to that logic row through logicRow before calling gridSlotsClick. The auditory list is
 * rebuilt on every refresh, and pushToLogic copies its chosen row back into the logic.
 */
#include "SlotChoiceDialog.h"

#include "WindowRegistration.h"
#include "lesson/frmSlotChoice.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tt {

namespace {

// A cell that sorts by a number of its own (day, pair, fitting first), not by its text.
class SortedItem : public QTableWidgetItem {
public:
    // The sort key goes in UserRole + 1 so that UserRole stays free for the logic row index.
    SortedItem(const QString& text, int key) : QTableWidgetItem(text) { setData(Qt::UserRole + 1, key); }
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant mine = data(Qt::UserRole + 1);
        const QVariant theirs = other.data(Qt::UserRole + 1);
        // Numeric order is used only when both items carry a key; otherwise the text comparison
        // decides.
        if (mine.isValid() && theirs.isValid())
            return mine.toInt() < theirs.toInt();
        return QTableWidgetItem::operator<(other);
    }
};

}  // namespace

SlotChoiceDialog::SlotChoiceDialog(TformSlotChoice& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformSlotChoice::caption());
    rule_ = new QLabel;
    rule_->setObjectName(QStringLiteral("LabelRankingRule"));
    rule_->setWordWrap(true);
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("LabelSummary"));
    makeMaroonBold(summary_);

    table_ = new QTableWidget(0, int(TformSlotChoice::columns().size()));
    table_->setObjectName(QStringLiteral("GridSlots"));
    table_->setHorizontalHeaderLabels(TformSlotChoice::columns());
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setSortingEnabled(true);
    table_->setMinimumSize(620, 360);
    connect(table_, &QTableWidget::currentCellChanged, this, [this] {
        // Until the table has been filled, no row maps to a logic row, so cell changes are
        // ignored.
        if (filled_)
            callLogic([this] { logic_.gridSlotsClick(logicRow(table_->currentRow())); });
    });
    // Sorting moves the rows under the current cell without a signal of its own.
    connect(table_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
        if (filled_)
            callLogic([this] { logic_.gridSlotsClick(logicRow(table_->currentRow())); });
    });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { callLogic([this] { logic_.gridSlotsDblClick(); }); });

    auditories_ = new QListWidget;
    auditories_->setObjectName(QStringLiteral("ListAuditories"));
    auditories_->setMinimumWidth(200);
    auto* auditoryLabel = new QLabel(QStringLiteral("Свободные &аудитории:"));
    auditoryLabel->setBuddy(auditories_);

    auto* apply = button(QStringLiteral("&Применить"), QStringLiteral("cmdApply"));
    apply->setDefault(true);
    apply->setAutoDefault(true);
    auto* cancel = button(QStringLiteral("&Отмена"), QStringLiteral("cmdCancel"));
    connect(apply, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdApplyClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &SlotChoiceDialog::reject);

    auto* right = new QVBoxLayout;
    right->addWidget(auditoryLabel);
    right->addWidget(auditories_, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(table_, 3);
    middle->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rule_);
    layout->addWidget(summary_);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    resize(900, 520);
}

// Reads the logic row stored at fill time, so the answer survives any header sort. Returns -1 when
// there is no current row or no item in column 0.
int SlotChoiceDialog::logicRow(int tableRow) const {
    const QTableWidgetItem* item = tableRow >= 0 ? table_->item(tableRow, 0) : nullptr;
    return item ? item->data(Qt::UserRole).toInt() : -1;
}

void SlotChoiceDialog::startLogic() { logic_.FormShow(); }
void SlotChoiceDialog::cancelLogic() { logic_.cmdCancelClick(); }

// currentRow is -1 when no auditory is chosen.
void SlotChoiceDialog::pushToLogic() { logic_.auditoryIndex = auditories_->currentRow(); }

void SlotChoiceDialog::refreshFromLogic() {
    rule_->setText(logic_.rankingRule);
    summary_->setText(logic_.summary);
    // The table is filled only once; later refreshes update the labels and the auditory list only.
    if (!filled_ && !logic_.places.isEmpty()) {
        // The rows come in the logic's order, best first; a header click sorts them otherwise.
        const QSignalBlocker blocker(table_);
        table_->setSortingEnabled(false);
        table_->setRowCount(int(logic_.places.size()));
        for (int row = 0; row < logic_.places.size(); ++row) {
            const QStringList texts = logic_.rowTexts(row);
            const SlotOption& o = logic_.places.at(row);
            // Keys for the first four columns: day 2, pair 3 gives 203 for day-then-pair order and
            // 302 for pair-then-day order. The last two columns keep the logic's order.
            const int keys[] = {o.day * 100 + o.pair, o.pair * 100 + o.day, row, row};
            for (int column = 0; column < texts.size(); ++column) {
                auto* item = new SortedItem(texts.at(column), keys[column]);
                item->setData(Qt::UserRole, row);
                // Slots that do not fit stay selectable but are drawn in the disabled text colour.
                if (!o.fits)
                    item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
                table_->setItem(row, column, item);
            }
        }
        table_->resizeColumnsToContents();
        table_->horizontalHeader()->setStretchLastSection(true);
        table_->setSortingEnabled(true);
        // The blocker covers the table, not its header, so this emits sortIndicatorChanged. The
        // slot ignores it because filled_ is still false.
        table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        // Signals are blocked here, so the logic is not told about this first selection.
        table_->setCurrentCell(0, 0);
        filled_ = true;
    }
    // Blocking keeps clearing and refilling the list from emitting selection signals.
    const QSignalBlocker blocker(auditories_);
    auditories_->clear();
    auditories_->addItems(logic_.auditoryTexts);
    auditories_->setCurrentRow(logic_.auditoryIndex);
}

void registerSlotChoiceDialog(AppContext& ctx) {
    // A temporary TformSlotChoice is built only to obtain the form name to register under.
    registerLogicDialog<TformSlotChoice, SlotChoiceDialog>(ctx, TformSlotChoice(ctx).formName());
}

}  // namespace tt
