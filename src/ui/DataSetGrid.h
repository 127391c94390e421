#pragma once
// A grid over an editable data set (tt::EditableDataSet) with the navigator bar of the buttons a
// window shows: cells are typed into in place (look-up columns as drop-downs, texts no longer
// than their column), the row is posted when the clerk leaves it or presses "Записать", and a
// refused post keeps the clerk on the row. A click on a column's header sorts the shown rows as
// the other grids do (the data set keeps its order; look-up columns sort by their key), and the
// columns are as wide as what they show.

#include <QWidget>
#include <functional>

class QTableView;
class QToolButton;
class QAbstractItemModel;

namespace tt {

class AppContext;
class EditableDataSet;
class QuerySortModel;

struct DataSetColumn {
    QString column;
    int width = 0;  // 0: fitted
};

class DataSetGrid : public QWidget {
    Q_OBJECT
public:
    enum Button { Insert = 1, Delete = 2, Post = 4, Cancel = 8, Refresh = 16 };

    DataSetGrid(EditableDataSet& rows, AppContext& ctx, QList<DataSetColumn> columns, int buttons, QWidget* parent = nullptr);

    // The rows as the view shows them (sorted when the clerk clicked a header).
    QAbstractItemModel* shownRows() const;

    QTableView* view() const { return view_; }
    QToolButton* button(Button which) const;
    // Rows the window shows (all when not set).
    void setRowShown(std::function<bool(int row)> shown) { rowShown_ = std::move(shown); }
    // Shows the data set again: its rows (a new model after it was opened again) and current row.
    void refresh();

private:
    void run(const std::function<void()>& handler);
    void configure();
    void currentRowChanged(int viewRow);
    // The data set's row at a row of the view, and back (-1: none).
    int sourceRow(int viewRow) const;
    int viewRow(int sourceRow) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditableDataSet& rows_;
    AppContext& ctx_;
    QList<DataSetColumn> columns_;
    QTableView* view_ = nullptr;
    QAbstractItemModel* shownModel_ = nullptr;
    QuerySortModel* sorted_ = nullptr;
    QList<QPair<Button, QToolButton*>> buttons_;
    std::function<bool(int)> rowShown_;
    bool refreshing_ = false;
};

}  // namespace tt
