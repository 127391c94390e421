/*
 * Shows the rows of a QueryObject in a read-only, sortable table. QueryTableModel keeps no copy of
 * the rows: it reads every count and cell from the query by row and field name, so a reload is
 * only a model reset. QuerySortModel sits between that model and the QTableView and orders rows by
 * a number-aware comparison under a fixed locale. QueryGrid wires the three together, keeps the
 * view's current row and the query's current record in step by mapping rows through the proxy, and
 * places a row-count label under one chosen column. fitColumnsToContents is a free helper that
 * works on any table view.
 */
#include "QueryGrid.h"

#include "shell/QueryObject.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace tt {

// The model holds only a reference to the query, so the query must outlive the model; the columns
// are moved in and never change afterwards.
QueryTableModel::QueryTableModel(const QueryObject& query, QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), query_(query), columns_(std::move(columns)) {}

void QueryTableModel::reload() {
    // An empty begin/end pair is enough because nothing is cached here: attached views drop their
    // rows and selection and ask the query again.
    beginResetModel();
    endResetModel();
}

int QueryTableModel::rowCount(const QModelIndex& parent) const {
    // A closed query shows no rows, whatever recordCount would return; a valid parent asks for
    // children, which a flat table never has.
    if (parent.isValid() || !query_.isOpen())
        return 0;
    return query_.recordCount();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant QueryTableModel::data(const QModelIndex& index, int role) const {
    // An index past the column list returns no data instead of reading out of range, and any role
    // not handled below returns an invalid QVariant so the view uses its defaults.
    if (!index.isValid() || index.column() >= columns_.size())
        return {};
    const GridColumn& column = columns_.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
        // A calculated column wins even when field is also set; it receives the source row, so its
        // value belongs to the query's row and not to the sorted position.
        const QVariant value =
            column.calculated ? column.calculated(index.row()) : query_.value(index.row(), column.field);
        if (role == Qt::DisplayRole)
            return value.toString().trimmed();
        // Long names are cut by the column; the whole text is a hover away.
        const QString text = value.toString().trimmed();
        // Example: a 30-character name gets a tooltip, while a 10-character code gets an invalid
        // variant and shows none.
        return text.size() > 24 ? QVariant(text) : QVariant();
    }
    case SortRole: {
        // The raw query value is used, not the trimmed text, so numbers reach QuerySortModel as
        // numbers; a calculated column with a sort field sorts by that query field, and a missing
        // entry gives an empty name.
        const QString sortField = sortFields_.value(index.column());
        if (!sortField.isEmpty())
            return query_.value(index.row(), sortField);
        return column.calculated ? column.calculated(index.row()) : query_.value(index.row(), column.field);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::ForegroundRole: {
        const auto style = textStyles_.constFind(index.column());
        // An invalid colour in the style means only bold was asked for, so the view's own text
        // colour stays.
        if (style == textStyles_.cend() || !style->first.isValid())
            return {};
        return style->first;
    }
    case Qt::FontRole: {
        const auto style = textStyles_.constFind(index.column());
        // A style entry whose flag is false leaves the view's font.
        if (style == textStyles_.cend() || !style->second)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::BackgroundRole: {
        // A column's own background beats the row colour.
        if (column.background.isValid())
            return column.background;
        if (rowBackground_) {
            const QColor colour = rowBackground_(index.row());
            if (colour.isValid())
                return colour;
        }
        return {};
    }
    default:
        return {};
    }
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal titles are answered.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

QuerySortModel::QuerySortModel(QObject* parent)
    : QSortFilterProxyModel(parent), collator_(QLocale(QLocale::Russian, QLocale::Russia)) {
    setSortRole(QueryTableModel::SortRole);
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool QuerySortModel::valueLessThan(const QVariant& left, const QVariant& right) const {
    // Number columns of one engine arrive as integers and of the other as texts ("101"); both
    // sort by value.
    auto number = [](const QVariant& value, double& out) {
        switch (value.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            out = value.toDouble();
            return true;
        case QMetaType::QString: {
            bool ok = false;
            out = value.toString().trimmed().toDouble(&ok);
            return ok;
        }
        default:
            return false;
        }
    };
    // Emptiness is judged on trimmed text, so a value of only spaces counts as empty.
    const QString l = left.toString().trimmed();
    const QString r = right.toString().trimmed();
    // Empty values come first: "" before "5" gives true, "5" before "" false, two empties false,
    // which keeps the ordering strict.
    if (l.isEmpty() || r.isEmpty())
        return l.isEmpty() && !r.isEmpty();
    double a = 0;
    double b = 0;
    if (number(left, a) && number(right, b))
        return a < b;
    return collator_.compare(l, r) < 0;
}

bool QuerySortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    // Both indexes are source indexes; their SortRole values are compared.
    return valueLessThan(left.data(sortRole()), right.data(sortRole()));
}

void fitColumnsToContents(QTableView* view) {
    // A null view or a view without a model is left as it is.
    QAbstractItemModel* model = view ? view->model() : nullptr;
    if (!model)
        return;
    QHeaderView* header = view->horizontalHeader();
    // A stretched last section would override the widths set at the end.
    header->setStretchLastSection(false);
    // Room for the cell's margins and, in the title, for the sort arrow.
    const int padding = 2 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 10;
    const int arrow = view->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header) + 6;
    const QFontMetrics titleMetrics(header->font());
    // Enough rows to see how wide a column's values are; a long list shows the same kinds of value.
    const int rows = std::min(model->rowCount(), 500);
    QList<int> columns;
    QList<int> need;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (view->isColumnHidden(c))
            continue;
        // Each column starts at its title's width plus the padding and room for the sort arrow, so
        // no column ends narrower than its title.
        int width = titleMetrics.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + padding + arrow;
        // Values are measured as the delegate would display them, falling back to the view's
        // delegate when the column has none of its own.
        auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForColumn(c));
        if (!delegate)
            delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegate());
        for (int r = 0; r < rows; ++r) {
            if (view->isRowHidden(r))
                continue;
            const QModelIndex index = model->index(r, c);
            const QVariant value = index.data(Qt::DisplayRole);
            if (!value.isValid())
                continue;
            const QString text = delegate ? delegate->displayText(value, view->locale()) : value.toString();
            const QVariant font = index.data(Qt::FontRole);
            // Bold cells are measured with their FontRole font, since bold text is wider.
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
            width = std::max(width, metrics.horizontalAdvance(text) + padding);
        }
        columns << c;
        need << width;
    }
    if (columns.isEmpty())
        return;
    const int available = view->viewport()->width();
    int total = 0;
    for (int w : need)
        total += w;
    // Example with room to spare: a viewport of 800 and needs of 100, 250 and 200 total 550, so
    // the 250 column grows by 250 to 500.
    if (total <= available) {
        // The column of the longest texts takes the rest.
        const auto widest = std::max_element(need.begin(), need.end());
        *widest += available - total;
    } else {
        // Short values (dates, codes, numbers) keep their width; the long texts share the rest.
        constexpr int kShort = 170;
        int fixed = 0;
        int longTotal = 0;
        for (int w : need)
            (w <= kShort ? fixed : longTotal) += w;
        // Example: a viewport of 600 and needs of 100, 300 and 400 give fixed 100, longTotal 700,
        // room 500; the long columns become 300*500/700 = 214 and 400*500/700 = 285, never below
        // 170. The qint64 keeps w * room from overflowing int, and when the short columns alone
        // overflow, room is 0 and every long column gets 170.
        const int room = std::max(available - fixed, 0);
        if (longTotal > 0 && room < longTotal)
            for (int& w : need)
                if (w > kShort)
                    w = std::max(kShort, int(qint64(w) * room / longTotal));
    }
    for (int i = 0; i < columns.size(); ++i)
        header->resizeSection(columns.at(i), need.at(i));
}

QueryGrid::QueryGrid(QueryObject& query, QList<GridColumn> columns, int countColumn, QWidget* parent)
    : QWidget(parent), query_(query), countColumn_(countColumn) {
    // The starting widths are read before the columns are moved into the model.
    QList<int> widths;
    for (const GridColumn& c : columns)
        widths << c.width;
    model_ = new QueryTableModel(query, std::move(columns), this);
    sorted_ = new QuerySortModel(this);
    sorted_->setSourceModel(model_);

    view_ = new QTableView(this);
    view_->setModel(sorted_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setAlternatingRowColors(false);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 8);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    // A width of 0 keeps the view's default width.
    for (int i = 0; i < widths.size(); ++i)
        if (widths.at(i) > 0)
            view_->setColumnWidth(i, widths.at(i));
    // The view's filter re-places the count label on resize and show; the viewport's filter refits
    // the columns when the visible width changes.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    // The rows come in the query's order; a header click sorts them up, a second down and a
    // third gives the query's order back.
    view_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    view_->horizontalHeader()->setSortIndicatorClearable(true);
    // This calls QueryGrid::setSortingEnabled, which also makes the header clickable.
    setSortingEnabled(true);

    footer_ = new QWidget(this);
    // The label inside is placed by placeCount instead of a layout, so it can follow its column.
    footer_->setFixedHeight(view_->fontMetrics().height() + 6);
    count_ = new QLabel(footer_);
    count_->setObjectName(QStringLiteral("RowCount"));
    count_->setVisible(countColumn_ >= 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);

    connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit rowActivated();
    });
    // The signal gives a view row; currentRowChanged maps it to the query's row.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { currentRowChanged(current.isValid() ? current.row() : -1); });
    QHeaderView* header = view_->horizontalHeader();
    // The label is re-placed whenever the counted column may have moved: a section resize, a
    // header geometry change or a horizontal scroll.
    connect(header, &QHeaderView::sectionResized, this, &QueryGrid::placeCount);
    // The chosen row stays chosen through a sort; it should stay in sight too.
    connect(header, &QHeaderView::sortIndicatorChanged, this, &QueryGrid::showCurrentRow);
    connect(header, &QHeaderView::geometriesChanged, this, &QueryGrid::placeCount);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, &QueryGrid::placeCount);
}

void QueryGrid::setRowBackground(std::function<QColor(int row)> colour) {
    model_->setRowBackground(std::move(colour));
    // The reset makes the view ask for BackgroundRole again, so the new colours show at once.
    model_->reload();
}

void QueryGrid::setSortingEnabled(bool on) {
    view_->setSortingEnabled(on);
    view_->horizontalHeader()->setSectionsClickable(on);
    if (!on)
        view_->sortByColumn(-1, Qt::AscendingOrder);
}

int QueryGrid::queryRow(int viewRow) const {
    // A view row is mapped to a source row through the proxy; out-of-range rows give -1.
    if (viewRow < 0 || viewRow >= sorted_->rowCount())
        return -1;
    return sorted_->mapToSource(sorted_->index(viewRow, 0)).row();
}

int QueryGrid::viewRow(int queryRow) const {
    if (queryRow < 0 || queryRow >= model_->rowCount())
        return -1;
    return sorted_->mapFromSource(model_->index(queryRow, 0)).row();
}

void QueryGrid::refresh() {
    // refreshing_ stays set through the reset and the selection below, so currentRowChanged does
    // not write those rows back into the query.
    refreshing_ = true;
    model_->reload();
    // A closed query maps to -1, which clears the selection.
    const int row = viewRow(query_.isOpen() ? query_.recNo() : -1);
    if (row >= 0) {
        view_->setCurrentIndex(sorted_->index(row, 0));
        view_->scrollTo(sorted_->index(row, 0));
    } else {
        view_->clearSelection();
    }
    refreshing_ = false;
    // The count is the source model's row count.
    count_->setText(QStringLiteral("Всего: %1").arg(model_->rowCount()));
    fitColumns();
    placeCount();
}

void QueryGrid::fitColumns() {
    // Before the first rows the columns keep the widths they were given.
    if (model_->rowCount() == 0)
        return;
    fitColumnsToContents(view_);
}

void QueryGrid::currentRowChanged(int viewRow) {
    // The model is reset while the logic's rows are shown again: that is no pick of the user.
    if (refreshing_ || viewRow < 0)
        return;
    const int row = queryRow(viewRow);
    if (row >= 0)
        query_.setRecNo(row);
}

void QueryGrid::showCurrentRow() {
    const QModelIndex current = view_->currentIndex();
    if (current.isValid())
        view_->scrollTo(current);
}

void QueryGrid::placeCount() {
    // Nothing is placed without a count column or when the index is past the columns.
    if (countColumn_ < 0 || countColumn_ >= model_->columnCount())
        return;
    const QHeaderView* header = view_->horizontalHeader();
    // sectionViewportPosition goes negative when the column is scrolled off to the left; the label
    // is clamped to the left edge, and its width is at least its size hint so a narrow column does
    // not cut the count.
    const int x = view_->frameWidth() + header->sectionViewportPosition(countColumn_);
    const int width = std::max(header->sectionSize(countColumn_), count_->sizeHint().width());
    count_->setGeometry(std::max(0, x) + 4, 0, width, footer_->height());
}

bool QueryGrid::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        placeCount();
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event always goes on to the base class; nothing is consumed here.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tt
