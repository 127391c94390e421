#pragma once
// A table's rows as the older reference editors edit them in a grid: read through Qt's own
// QSqlTableModel, changed cell by cell, and written one row at a time when posted (the post
// button or leaving the row), in a transaction. A post checks the required columns and the
// columns' lengths first; a failed post says why in plain words, keeps the unposted row for
// correction and leaves the table as it was. A delete asks first and is refused, with the
// reason, for a row that other data uses. Look-up columns show the name of the row they refer to.

#include "ReferenceEdits.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QSqlTableModel;

namespace tt {

class AppContext;
class SqlError;

// A column that holds the key of another table's row and shows that row's name.
struct LookupColumn {
    QList<QPair<QVariant, QString>> items;  // key and name, in the order offered
    QString text(const QVariant& key) const;
};

class EditableDataSet {
public:
    // table: as created (the PostgreSQL name is its lower case); key: the table's key column.
    EditableDataSet(AppContext& ctx, QString name, QString table, QString key);
    ~EditableDataSet();
    EditableDataSet(const EditableDataSet&) = delete;
    EditableDataSet& operator=(const EditableDataSet&) = delete;

    const QString& name() const { return name_; }

    // The rows read: those of the condition (the program's own values only, never typed text),
    // in the order of the columns given.
    void setCondition(const QString& where) { where_ = where; }
    void setOrder(const QStringList& columns) { order_ = columns; }

    // What a post checks, and the captions its messages name the columns by.
    QMap<QString, QString> captions;        // column -> caption
    QStringList requiredColumns;            // must not be empty
    // column -> longest text the column holds, as the table declares it (read when opened)
    QMap<QString, int> maxLengths;
    QStringList readOnlyColumns;            // the grid does not let them be typed into
    QMap<QString, LookupColumn> lookups;    // column -> the rows it refers to
    // Runs before a row is written, new or changed: it may set columns of its own.
    std::function<void(QSqlRecord& row, bool isNew)> beforePost;
    // Says in plain words why a refused write failed; empty: the server's own message.
    std::function<QString(const SqlError& error)> explainFailure;
    // What uses the row (a sentence), so that it may not be deleted; empty when nothing does.
    std::function<QString(const QSqlRecord& row)> usedBy;
    // Rows of other tables that belong to the row and go with it (statements with one bound
    // value, the row's key).
    QStringList deleteAlongWith;
    // The question before a delete; the row's values are at hand.
    std::function<QString(const QSqlRecord& row)> deleteQuestion;

    // The grid's model. Valid while open.
    QSqlTableModel* model() const { return model_.get(); }
    bool isOpen() const { return model_ != nullptr; }
    void open();
    void close();
    // Reads the rows again (after posting a pending row); the current row keeps its key.
    bool refresh();

    int rowCount() const;
    int currentRow() const { return current_; }
    // Moves to a row; a pending row is posted first, and when that fails the move does not happen.
    bool setCurrentRow(int row);
    QVariant value(int row, const QString& column) const;
    QVariant value(const QString& column) const { return value(current_, column); }
    // Sets a cell of the current row (the row becomes pending). False for a read-only column.
    bool setValue(const QString& column, const QVariant& value);
    int columnIndex(const QString& column) const;
    bool locate(const QString& column, const QVariant& value);

    bool hasPendingRow() const { return pending_; }
    // A new empty row at the end, current and pending (a pending row is posted first).
    bool insert();
    // Writes the pending row; true when there was nothing to write or it was written.
    bool post();
    // Drops the pending row's changes.
    void cancel();
    // Asks, refuses a row in use, and deletes the current row with what belongs to it.
    bool remove();

    // The grid changed a cell through the model (not through setValue).
    void cellEdited(int row, int column);

private:
    QString checkBeforePost(const QSqlRecord& row) const;
    QString caption(const QString& column) const;
    // Numbers typed as text become numbers, an empty one no value; the refusal of a text that
    // is not a number, or empty.
    QString normaliseNumbers();
    void showFailure(const SqlError& error);

    AppContext& ctx_;
    QString name_;
    QString table_;
    QString key_;
    QMap<QString, ColumnRule> rules_;
    QString where_;
    QStringList order_;
    std::unique_ptr<QSqlTableModel> model_;
    int current_ = -1;
    bool pending_ = false;
    bool pendingIsNew_ = false;
    // Columns the clerk set in the pending new row: only they are written, the others take the
    // table's defaults.
    QSet<int> editedColumns_;
};

}  // namespace tt
