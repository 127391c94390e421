#pragma once
// A read-only grid over the rows a tt::QueryObject holds: chosen columns, whole-row selection,
// the number of rows under one column, and the grid's current row kept equal to the query's
// current row (the logic reads "the chosen row" as the query's current row). A click on a
// column's header sorts the shown rows; the query keeps its own order, so the grid maps every
// row it shows back to the query's row.

#include <QAbstractTableModel>
#include <QColor>
#include <QCollator>
#include <QHash>
#include <QList>
#include <QSortFilterProxyModel>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QTableView;

namespace tt {

class QueryObject;

struct GridColumn {
    QString title;
    QString field;  // a column of the query
    // A calculated column: the value of a visible row (used instead of field when set).
    std::function<QVariant(int row)> calculated;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QColor background;  // invalid: the grid's own
    int width = 0;      // the width the grid starts with before it has rows; then fitted to the contents
};

// Sizes the shown columns of a grid to what they show: each as wide as its title and its widest
// value (dates, numbers and short codes whole); the width left over goes to the column of the
// longest texts, and when the grid is too narrow for all, the columns of long texts share what
// the short ones leave (their whole text is a hover away).
void fitColumnsToContents(QTableView* view);

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    QueryTableModel(const QueryObject& query, QList<GridColumn> columns, QObject* parent = nullptr);

    // Rows painted on a colour of their own (invalid colour: not painted).
    void setRowBackground(std::function<QColor(int row)> colour) { rowBackground_ = std::move(colour); }
    // The query's rows changed (it was opened, closed or filtered).
    void reload();
    // The column whose values order a calculated column (a name shown for a code sorts by the code).
    void setSortField(int column, const QString& field) { sortFields_.insert(column, field); }
    // A column's text in a colour of its own, bold or not.
    void setColumnText(int column, const QColor& colour, bool bold) { textStyles_.insert(column, {colour, bold}); }

    // The value a column sorts by: the query's own value, not the trimmed text shown.
    static constexpr int SortRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QueryObject& query_;
    QList<GridColumn> columns_;
    std::function<QColor(int row)> rowBackground_;
    QHash<int, QString> sortFields_;
    QHash<int, QPair<QColor, bool>> textStyles_;
};

// The order a header click gives: numbers as numbers, texts in Russian alphabetical order (digits
// inside a text by their value, so "2-9" comes before "2-10"), empty values first.
class QuerySortModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit QuerySortModel(QObject* parent = nullptr);
    // Whether a value of a column comes before another in ascending order.
    bool valueLessThan(const QVariant& left, const QVariant& right) const;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QCollator collator_;
};

class QueryGrid : public QWidget {
    Q_OBJECT
public:
    // countColumn: the column under which the number of rows is shown (-1: none).
    QueryGrid(QueryObject& query, QList<GridColumn> columns, int countColumn, QWidget* parent = nullptr);

    QTableView* view() const { return view_; }
    // The rows as the view shows them (sorted when the clerk clicked a header).
    QAbstractItemModel* model() const { return sorted_; }
    // The rows in the query's order.
    QueryTableModel* queryModel() const { return model_; }
    QLabel* countLabel() const { return count_; }
    void setRowBackground(std::function<QColor(int row)> colour);
    // Header clicks sort unless switched off (a grid whose order is its meaning, like a week).
    void setSortingEnabled(bool on);
    void setSortField(int column, const QString& field) { model_->setSortField(column, field); }
    void setColumnText(int column, const QColor& colour, bool bold) { model_->setColumnText(column, colour, bold); }
    // The query's row shown at a row of the view, and back (-1: none).
    int queryRow(int viewRow) const;
    int viewRow(int queryRow) const;

    // Shows the query's rows again and selects its current row.
    void refresh();

signals:
    // A double click or Enter on a row; the query's current row is that row already.
    void rowActivated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCount();
    void fitColumns();
    void currentRowChanged(int viewRow);
    void showCurrentRow();

    QueryObject& query_;
    QueryTableModel* model_ = nullptr;
    QuerySortModel* sorted_ = nullptr;
    QTableView* view_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* count_ = nullptr;
    int countColumn_ = -1;
    bool refreshing_ = false;
};

}  // namespace tt
