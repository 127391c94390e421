/*
 * Loads a statement's rows through the data module into memory and serves them through visible_,
 * the indexes of the rows_ that pass the filter, with current_ pointing into visible_. open and
 * openWith both close first and end in rebuildVisible, which recomputes visible_ and moves to the
 * first visible row. setFilter, when filtering is on, and setFiltered rebuild as well. Column
 * names resolve case-insensitively through a cache that close empties.
 */
#include "QueryObject.h"

#include "DataMod.h"

#include <QSqlRecord>

namespace tt {

QueryObject::QueryObject(TDM& dm, QString name) : dm_(dm), name_(std::move(name)) {}

void QueryObject::setSql(const QString& sql, const QVariantList& values) {
    sql_ = sql;
    values_ = values;
}

void QueryObject::open() {
    close();
    // run's query is valid only until the same statement runs again, so every value is copied out
    // here.
    QSqlQuery& q = dm_.run(sql_, values_);
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        columns_ << rec.fieldName(i);
    while (q.next()) {
        Row row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        rows_ << row;
    }
    open_ = true;
    rebuildVisible();
}

void QueryObject::openWith(const QStringList& columns, const QList<Row>& rows) {
    close();
    columns_ = columns;
    rows_ = rows;
    open_ = true;
    rebuildVisible();
}

void QueryObject::close() {
    open_ = false;
    columns_.clear();
    indexOfName_.clear();
    rows_.clear();
    visible_.clear();
    current_ = -1;
}

int QueryObject::recordCount() const { return int(visible_.size()); }

void QueryObject::first() { current_ = visible_.isEmpty() ? -1 : 0; }

// From the last row next moves to visible_.size(), where eof turns true; at -1 it stays.
void QueryObject::next() {
    if (current_ >= 0 && current_ < visible_.size())
        ++current_;
}

bool QueryObject::eof() const { return current_ < 0 || current_ >= visible_.size(); }

void QueryObject::setRecNo(int index) { current_ = (index >= 0 && index < visible_.size()) ? index : -1; }

int QueryObject::columnIndex(const QString& column) const {
    // Windows read the same few columns by name for every row: remember where each name was found
    // rather than comparing it, ignoring case, with every column name again.
    const auto known = indexOfName_.constFind(column);
    if (known != indexOfName_.cend())
        return *known;
    // Misses are cached as -1 too; the key is the name as asked, so "ID" and "id" are stored apart
    // but find the same column.
    int found = -1;
    for (int i = 0; i < columns_.size() && found < 0; ++i)
        if (columns_.at(i).compare(column, Qt::CaseInsensitive) == 0)
            found = i;
    indexOfName_.insert(column, found);
    return found;
}

QVariant QueryObject::value(const QString& column) const { return value(current_, column); }

QVariant QueryObject::value(int visibleRow, const QString& column) const {
    if (visibleRow < 0 || visibleRow >= visible_.size())
        return {};
    const int c = columnIndex(column);
    if (c < 0)
        return {};
    return rows_.at(visible_.at(visibleRow)).value(c);
}

void QueryObject::setFilter(Filter filter) {
    filter_ = std::move(filter);
    if (filtered_)
        rebuildVisible();
}

void QueryObject::setFiltered(bool on) {
    filtered_ = on;
    rebuildVisible();
}

QueryObject::Filter QueryObject::equals(const QList<QPair<QString, QVariant>>& conditions) {
    return [conditions](const QueryObject& q, int rowIndex) {
        for (const auto& [column, expected] : conditions) {
            const int c = q.columnIndex(column);
            if (c < 0)
                return false;
            const QVariant v = q.rawValue(rowIndex, c);
            // Comparison is by text: an expected 5 matches a stored "5"; a null value or a missing
            // column never matches.
            if (v.isNull() || v.toString() != expected.toString())
                return false;
        }
        return true;
    };
}

bool QueryObject::locate(const QString& column, const QVariant& value) {
    const int c = columnIndex(column);
    if (c < 0)
        return false;
    for (int i = 0; i < visible_.size(); ++i) {
        const QVariant v = rows_.at(visible_.at(i)).value(c);
        // As in equals, a null value never matches, and values compare as text.
        if (!v.isNull() && v.toString() == value.toString()) {
            current_ = i;
            return true;
        }
    }
    return false;
}

void QueryObject::rebuildVisible() {
    visible_.clear();
    for (int i = 0; i < rows_.size(); ++i)
        if (!filtered_ || !filter_ || filter_(*this, i))
            visible_ << i;
    current_ = visible_.isEmpty() ? -1 : 0;
}

}  // namespace tt
