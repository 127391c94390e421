#pragma once
// A read-only grid over the rows a tt::QueryObject holds: chosen columns, whole-row selection,
// the number of rows under one column, and the grid's current row kept equal to the query's
// current row (the logic reads "the chosen row" as the query's current row).

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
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
    int width = 0;      // 0: fitted to the contents
};

class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    QueryTableModel(const QueryObject& query, QList<GridColumn> columns, QObject* parent = nullptr);

    // Rows painted on a colour of their own (invalid colour: not painted).
    void setRowBackground(std::function<QColor(int row)> colour) { rowBackground_ = std::move(colour); }
    // The query's rows changed (it was opened, closed or filtered).
    void reload();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QueryObject& query_;
    QList<GridColumn> columns_;
    std::function<QColor(int row)> rowBackground_;
};

class QueryGrid : public QWidget {
    Q_OBJECT
public:
    // countColumn: the column under which the number of rows is shown (-1: none).
    QueryGrid(QueryObject& query, QList<GridColumn> columns, int countColumn, QWidget* parent = nullptr);

    QTableView* view() const { return view_; }
    QueryTableModel* model() const { return model_; }
    QLabel* countLabel() const { return count_; }
    void setRowBackground(std::function<QColor(int row)> colour);

    // Shows the query's rows again and selects its current row.
    void refresh();

signals:
    // A double click or Enter on a row; the query's current row is that row already.
    void rowActivated();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeCount();
    void currentRowChanged(int row);

    QueryObject& query_;
    QueryTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    QWidget* footer_ = nullptr;
    QLabel* count_ = nullptr;
    int countColumn_ = -1;
    bool refreshing_ = false;
};

}  // namespace tt
