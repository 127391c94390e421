#pragma once
// A query that keeps the rows it read: a current row, reading by column name, client-side
// filters and lookup by key, as the windows use their data sets.

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace tt {

class TDM;

class QueryObject {
public:
    using Row = QVariantList;
    // A filter over the loaded rows, written as a predicate over a row reader.
    using Filter = std::function<bool(const QueryObject& q, int rowIndex)>;

    QueryObject(TDM& dm, QString name);

    const QString& name() const { return name_; }

    // The statement and its bound values, in the order of the '?' placeholders.
    void setSql(const QString& sql, const QVariantList& values = {});
    const QString& sql() const { return sql_; }
    const QVariantList& boundValues() const { return values_; }

    // Runs the statement and keeps every row; the first row becomes current.
    void open();
    void close();
    bool isOpen() const { return open_; }
    // Opens with rows that came from elsewhere (a server procedure's result).
    void openWith(const QStringList& columns, const QList<Row>& rows);

    // Rows that pass the filter (all rows when filtering is off).
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }

    // Navigation over the rows that pass the filter; -1 when there is none.
    int recNo() const { return current_; }
    void first();
    void next();
    bool eof() const;
    void setRecNo(int index);

    // A value of the current row by column name (case-insensitive); null when absent or no row.
    QVariant value(const QString& column) const;
    QVariant value(int visibleRow, const QString& column) const;
    QString text(const QString& column) const { return value(column).toString(); }
    int integer(const QString& column) const { return value(column).toInt(); }

    int columnIndex(const QString& column) const;
    const QStringList& columns() const { return columns_; }

    // Client-side filter; switching it changes which rows are visible and moves to the first.
    void setFilter(Filter filter);
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    // Filters on column values: equal to each given value (the common case of the windows).
    static Filter equals(const QList<QPair<QString, QVariant>>& conditions);

    // Moves to the first visible row whose column equals the value; false (and no move) when none.
    bool locate(const QString& column, const QVariant& value);

    // Raw value of a loaded row (unfiltered index), for filters.
    QVariant rawValue(int rowIndex, int column) const { return rows_.at(rowIndex).value(column); }

private:
    void rebuildVisible();

    TDM& dm_;
    QString name_;
    QString sql_;
    QVariantList values_;
    bool open_ = false;
    QStringList columns_;
    mutable QHash<QString, int> indexOfName_;  // column lookups by name, as asked
    QList<Row> rows_;
    QList<int> visible_;  // indexes into rows_
    int current_ = -1;    // index into visible_
    Filter filter_;
    bool filtered_ = false;
};

}  // namespace tt
