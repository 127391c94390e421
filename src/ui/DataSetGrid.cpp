/*
 * Shows an EditableDataSet as a table with a row of navigator buttons under it. The view reads the
 * data set's model through a sort proxy. configure() hides every column but the listed ones, puts
 * them in their listed order and gives each a look-up or text delegate. refresh() re-attaches the
 * model when it changed, then syncs hidden rows, the current row and the buttons' states. Button
 * clicks and row changes call the data set through RunHandler and then refresh. While refresh
 * runs, refreshing_ keeps the view's own signals from being passed back to the data set.
 */
#include "DataSetGrid.h"

#include "QueryGrid.h"
#include "reference/EditableDataSet.h"
#include "shell/UnitCommon.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace tt {

namespace {

// Shows a look-up column's name and offers the rows it may refer to in a drop-down.
class LookupDelegate : public QStyledItemDelegate {
public:
    // Only a reference to the data set is kept, so the delegate must not outlive it.
    LookupDelegate(const EditableDataSet& rows, QString column, QObject* parent)
        : QStyledItemDelegate(parent), rows_(rows), column_(std::move(column)) {}

    QString displayText(const QVariant& value, const QLocale&) const override { return lookup().text(value); }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        // The empty first entry with a null key lets the clerk clear the reference. setEditorData
        // falls back to it.
        combo->addItem(QString(), QVariant());
        for (const auto& [key, name] : lookup().items)
            combo->addItem(name, key);
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        // The cell's key is looked up as text. An empty cell, or a key that is not among the
        // items, selects the empty entry.
        const int at = combo->findData(index.data(Qt::EditRole).toString());
        combo->setCurrentIndex(at >= 0 ? at : 0);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* combo = static_cast<QComboBox*>(editor);
        model->setData(index, combo->currentData(), Qt::EditRole);
    }

private:
    // Read afresh on each call, so the names shown follow any change to the data set's look-ups.
    LookupColumn lookup() const { return rows_.lookups.value(column_); }
    const EditableDataSet& rows_;
    QString column_;
};

// A column that is typed into, or one that is not. A text longer than its column is taken as
// typed or pasted, and refused with the column's limit when the row is posted.
class TextDelegate : public QStyledItemDelegate {
public:
    TextDelegate(bool readOnly, QObject* parent) : QStyledItemDelegate(parent), readOnly_(readOnly) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // Without an editor the cell stays read-only, even though the view's edit triggers fire.
        if (readOnly_)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    bool readOnly_;
};

}  // namespace

DataSetGrid::DataSetGrid(EditableDataSet& rows, AppContext& ctx, QList<DataSetColumn> columns, int buttons, QWidget* parent)
    : QWidget(parent), rows_(rows), ctx_(ctx), columns_(std::move(columns)) {
    view_ = new QTableView(this);
    view_->setObjectName(rows.name());
    view_->setSelectionBehavior(QAbstractItemView::SelectItems);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    // With AnyKeyPressed, typing on a selected cell starts editing it.
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->horizontalHeader()->setStretchLastSection(true);
    QFont bold = view_->horizontalHeader()->font();
    bold.setBold(true);
    view_->horizontalHeader()->setFont(bold);
    // The rows in the data set's order; a header click sorts them up, a second down and a third
    // gives the data set's order back. Rows do not jump while a cell is typed into.
    sorted_ = new QuerySortModel(this);
    // Sorting uses the stored values, not the texts a delegate shows, so a look-up column sorts by
    // its keys.
    sorted_->setSortRole(Qt::EditRole);
    sorted_->setDynamicSortFilter(false);
    view_->setModel(sorted_);
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->horizontalHeader()->setSortIndicatorClearable(true);
    view_->setSortingEnabled(true);
    // Watches viewport resizes so that the columns are fitted again (see eventFilter).
    view_->viewport()->installEventFilter(this);
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(current.isValid() ? current.row() : -1); });

    auto* bar = new QHBoxLayout;
    bar->setSpacing(2);
    const struct {
        Button which;
        const char* caption;
        const char* hint;
        std::function<void()> handler;
    } navigator[] = {
        {Insert, "Добавить", "Новая запись", [this] { rows_.insert(); }},
        {Delete, "Удалить", "Удалить запись", [this] { rows_.remove(); }},
        {Post, "Записать", "Записать изменения записи", [this] { rows_.post(); }},
        {Cancel, "Отменить", "Отменить изменения записи", [this] { rows_.cancel(); }},
        {Refresh, "Обновить", "Прочитать записи заново", [this] { rows_.refresh(); }},
    };
    // Button values are tested as bit flags of `buttons`. A button that is not asked for is never
    // created.
    for (const auto& n : navigator) {
        if (!(buttons & n.which))
            continue;
        auto* b = new QToolButton;
        b->setText(QString::fromUtf8(n.caption));
        b->setToolTip(QString::fromUtf8(n.hint));
        b->setObjectName(QStringLiteral("Navigator") + QString::number(int(n.which)));
        // The click leaves the focus where it is; run() moves it to the view itself.
        b->setFocusPolicy(Qt::NoFocus);
        // Copied into the slot because the navigator array ends with the constructor.
        const std::function<void()> handler = n.handler;
        connect(b, &QToolButton::clicked, this, [this, handler] { run(handler); });
        bar->addWidget(b);
        buttons_.append({n.which, b});
    }
    bar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_, 1);
    layout->addLayout(bar);
}

QToolButton* DataSetGrid::button(Button which) const {
    for (const auto& [b, w] : buttons_)
        if (b == which)
            return w;
    // Null when that button was not asked for in the constructor.
    return nullptr;
}

void DataSetGrid::run(const std::function<void()>& handler) {
    // The cell being typed into is committed first: its editor loses the focus.
    view_->setFocus();
    RunHandler(ctx_, handler);
    // Brings the buttons and the current row in line with the data set after the operation.
    refresh();
}

QAbstractItemModel* DataSetGrid::shownRows() const { return sorted_; }

// Maps a proxy row to the model's row. Gives -1 without a model or for a row outside the proxy.
int DataSetGrid::sourceRow(int viewRow) const {
    if (!sorted_->sourceModel() || viewRow < 0 || viewRow >= sorted_->rowCount())
        return -1;
    return sorted_->mapToSource(sorted_->index(viewRow, 0)).row();
}

int DataSetGrid::viewRow(int sourceRow) const {
    QAbstractItemModel* model = sorted_->sourceModel();
    if (!model || sourceRow < 0 || sourceRow >= model->rowCount())
        return -1;
    return sorted_->mapFromSource(model->index(sourceRow, 0)).row();
}

bool DataSetGrid::eventFilter(QObject* watched, QEvent* event) {
    // Skipped during refresh(), which fits the columns itself once the rows are settled.
    if (watched == view_->viewport() && event->type() == QEvent::Resize && !refreshing_)
        fitColumnsToContents(view_);
    return QWidget::eventFilter(watched, event);
}

void DataSetGrid::configure() {
    QSqlTableModel* model = rows_.model();
    shownModel_ = model;
    sorted_->setSourceModel(model);
    // Without a model the proxy shows nothing, and no columns or delegates are set up.
    if (!model)
        return;
    const QSqlRecord record = model->record();
    // Only the listed columns, in their order.
    for (int c = 0; c < record.count(); ++c)
        view_->setColumnHidden(c, true);
    QHeaderView* header = view_->horizontalHeader();
    int visual = 0;
    for (const DataSetColumn& col : columns_) {
        // A listed column that the record lacks is skipped and takes no visual position.
        const int c = record.indexOf(col.column);
        if (c < 0)
            continue;
        view_->setColumnHidden(c, false);
        // The column is placed at the next visual position: for the listed columns "b", "a", b
        // goes to 0 and a to 1.
        header->moveSection(header->visualIndex(c), visual++);
        // The caption falls back to the column's own name.
        model->setHeaderData(c, Qt::Horizontal, rows_.captions.value(col.column, col.column));
        if (col.width > 0)
            view_->setColumnWidth(c, col.width);
        if (rows_.lookups.contains(col.column))
            view_->setItemDelegateForColumn(c, new LookupDelegate(rows_, col.column, view_));
        else
            view_->setItemDelegateForColumn(
                c, new TextDelegate(rows_.readOnlyColumns.contains(col.column, Qt::CaseInsensitive), view_));
    }
    // Edits are reported with the model's own row and column, since the signal comes from the
    // source model, not the proxy.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from) {
        if (!refreshing_)
            rows_.cellEdited(from.row(), from.column());
    });
}

void DataSetGrid::currentRowChanged(int viewRow) {
    const int row = sourceRow(viewRow);
    // Ignores the moves refresh() makes itself, rows outside the model, and a move to the row the
    // data set already has.
    if (refreshing_ || row < 0 || row == rows_.currentRow())
        return;
    bool moved = false;
    RunHandler(ctx_, [&] { moved = rows_.setCurrentRow(row); });
    // A refused post keeps the clerk on the row; the view follows after this signal is done.
    QTimer::singleShot(0, this, [this] { refresh(); });
    (void)moved;
}

void DataSetGrid::refresh() {
    refreshing_ = true;
    // A new model object from the data set, for example after it is opened again, needs columns
    // and delegates set up anew.
    if (shownModel_ != rows_.model())
        configure();
    if (sorted_->sourceModel()) {
        for (int row = 0; row < sorted_->rowCount(); ++row)
            view_->setRowHidden(row, rowShown_ && !rowShown_(sourceRow(row)));
        const int current = viewRow(rows_.currentRow());
        // The current index is only moved when it differs, which keeps the clerk's cell when the
        // row already matches.
        if (current >= 0 && view_->currentIndex().row() != current) {
            int column = view_->currentIndex().column();
            // The clerk's column is kept. With none, or a hidden one, the column at the first
            // visual position is used.
            if (column < 0 || view_->isColumnHidden(column))
                column = view_->horizontalHeader()->logicalIndex(0);
            view_->setCurrentIndex(sorted_->index(current, column));
        }
        if (sorted_->rowCount() > 0)
            fitColumnsToContents(view_);
    }
    for (const auto& [which, b] : buttons_) {
        const bool open = rows_.isOpen();
        // A closed data set disables every button. Delete needs a current row; Post and Cancel
        // need a pending row.
        b->setEnabled(open && (which == Insert || which == Refresh || (which == Delete && rows_.currentRow() >= 0) ||
                               ((which == Post || which == Cancel) && rows_.hasPendingRow())));
    }
    refreshing_ = false;
}

}  // namespace tt
