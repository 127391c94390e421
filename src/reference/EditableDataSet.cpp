/*
 * Keeps one table's rows in a QSqlTableModel whose edits stay cached until post() writes them with
 * submitAll inside a transaction on the program's connection. Every call shares the current row
 * index, the pending flags and the set of edited columns. setValue and cellEdited mark the row
 * pending, and moving, inserting, refreshing and deleting post it first. Before a write, typed
 * numbers are converted and the required columns and text lengths are checked. A refusal or server
 * failure is shown and leaves the row pending; after a write the rows are read to their end and
 * the written row is found again by its key.
 */
#include "EditableDataSet.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlTableModel>

namespace tt {

namespace {

// A table model whose rows come in the order of several columns.
class OrderedTableModel : public QSqlTableModel {
public:
    OrderedTableModel(const QSqlDatabase& db, QStringList order) : QSqlTableModel(nullptr, db), order_(std::move(order)) {}

protected:
    // Replaces the model's own sort. Each column given is escaped by the driver as a field name,
    // and the names are joined after ORDER BY. With no columns there is no ORDER BY clause at all.
    QString orderByClause() const override {
        if (order_.isEmpty())
            return {};
        QStringList columns;
        for (const QString& c : order_)
            columns << database().driver()->escapeIdentifier(c, QSqlDriver::FieldName);
        return QStringLiteral("ORDER BY ") + columns.join(QStringLiteral(", "));
    }

private:
    QStringList order_;
};

}  // namespace

// Keys are compared as text, so an integer key from the table matches a string key among the
// items. A null key, or one not among the items, shows as empty text. With duplicate keys the
// first item's name wins.
QString LookupColumn::text(const QVariant& key) const {
    if (key.isNull())
        return {};
    for (const auto& [k, name] : items)
        if (k.toString() == key.toString())
            return name;
    return {};
}

EditableDataSet::EditableDataSet(AppContext& ctx, QString name, QString table, QString key)
    : ctx_(ctx), name_(std::move(name)), table_(std::move(table)), key_(std::move(key)) {}

EditableDataSet::~EditableDataSet() = default;

void EditableDataSet::open() {
    // Reopening starts from nothing: the former model and any unposted changes are dropped before
    // the new select.
    close();
    const QSqlDatabase& db = ctx_.DM.connection();
    QStringList order;
    // On PostgreSQL the table and its columns go by their lower-case names, so both the order
    // columns and the table name are lowered there; other engines take them as given.
    for (const QString& c : order_)
        order << (ctx_.DM.engine() == Engine::PostgreSQL ? c.toLower() : c);
    auto model = std::make_unique<OrderedTableModel>(db, order);
    // Edits stay in the model's cache until post() calls submitAll, so a whole row is written at
    // once and can still be reverted.
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(ctx_.DM.engine() == Engine::PostgreSQL ? table_.toLower() : table_);
    model->setFilter(where_);
    QObject::connect(model.get(), &QSqlTableModel::beforeInsert, [this](QSqlRecord& row) {
        // For a new row only the columns set through setValue or cellEdited are marked generated,
        // so the INSERT names just those and the table supplies the rest.
        for (int i = 0; i < row.count(); ++i)
            row.setGenerated(i, editedColumns_.contains(i));
        if (beforePost)
            beforePost(row, true);
    });
    QObject::connect(model.get(), &QSqlTableModel::beforeUpdate, [this](int, QSqlRecord& row) {
        if (beforePost)
            beforePost(row, false);
    });
    // A failed select throws before model_ is set, so the data set stays closed.
    if (!model->select())
        throw toSqlError(model->lastError());
    // The model reads rows in batches; fetching to the end makes rowCount the whole table, which
    // locate and the search after a post rely on.
    while (model->canFetchMore())
        model->fetchMore();
    // What the columns take comes from the table's definition, on either engine.
    rules_ = columnRules(ctx_.DM, table_);
    maxLengths.clear();
    const QSqlRecord columns = model->record();
    for (int c = 0; c < columns.count(); ++c) {
        // Rules are keyed by lower-case column name, so the look-up works whatever case the engine
        // reports. Only text columns with a positive declared length get a limit.
        const ColumnRule rule = rules_.value(columns.fieldName(c).toLower());
        if (rule.kind == ColumnRule::Text && rule.length > 0)
            maxLengths.insert(columns.fieldName(c), rule.length);
    }
    model_ = std::move(model);
    current_ = model_->rowCount() > 0 ? 0 : -1;
    pending_ = false;
    pendingIsNew_ = false;
}

void EditableDataSet::close() {
    model_.reset();
    current_ = -1;
    pending_ = false;
    pendingIsNew_ = false;
}

int EditableDataSet::rowCount() const { return model_ ? model_->rowCount() : 0; }

int EditableDataSet::columnIndex(const QString& column) const { return model_ ? model_->record().indexOf(column) : -1; }

QVariant EditableDataSet::value(int row, const QString& column) const {
    if (!model_ || row < 0 || row >= model_->rowCount())
        return {};
    return model_->record(row).value(column);
}

bool EditableDataSet::setValue(const QString& column, const QVariant& value) {
    const int c = columnIndex(column);
    // Nothing changes when the data set is closed, no row is current, the column is unknown or it
    // is listed read-only in any letter case.
    if (!model_ || current_ < 0 || c < 0 || readOnlyColumns.contains(column, Qt::CaseInsensitive))
        return false;
    if (!model_->setData(model_->index(current_, c), value))
        return false;
    pending_ = true;
    editedColumns_.insert(c);
    return true;
}

void EditableDataSet::cellEdited(int row, int column) {
    if (row != current_ || !model_)
        return;
    // Only the current row's edits count; pending_ follows whether the model still holds any
    // unsubmitted change.
    pending_ = model_->isDirty();
    editedColumns_.insert(column);
}

bool EditableDataSet::locate(const QString& column, const QVariant& value) {
    // The first row that matches as text wins. The move goes through setCurrentRow, so a pending
    // row that cannot be posted makes locate return false and keeps the current row.
    for (int row = 0; row < rowCount(); ++row)
        if (this->value(row, column).toString() == value.toString())
            return setCurrentRow(row);
    return false;
}

bool EditableDataSet::setCurrentRow(int row) {
    // Staying on the same row posts nothing, so an unposted row is kept while it is still being
    // edited.
    if (row == current_)
        return true;
    // The post comes before the range check. A successful post may already have moved current_ to
    // the written row, and an out-of-range target then returns false from there.
    if (!post())
        return false;
    if (row < 0 || row >= rowCount())
        return false;
    current_ = row;
    return true;
}

bool EditableDataSet::insert() {
    if (!model_ || !post())
        return false;
    // New rows go at the end of the model. Clearing editedColumns_ restarts the set of columns the
    // INSERT will name.
    const int row = model_->rowCount();
    if (!model_->insertRow(row))
        return false;
    current_ = row;
    pending_ = true;
    pendingIsNew_ = true;
    editedColumns_.clear();
    return true;
}

QString EditableDataSet::caption(const QString& column) const {
    for (auto it = captions.cbegin(); it != captions.cend(); ++it)
        if (it.key().compare(column, Qt::CaseInsensitive) == 0)
            return it.value();
    return column;
}

QString EditableDataSet::normaliseNumbers() {
    // Works on the current row in the model cache. In a Real column "3,5" becomes 3.5. In an
    // Integer column " 12 " becomes 12 and "12a" is refused. Blank text becomes a typed null,
    // which is written as NULL. The first refused column stops the loop, and columns converted
    // before it keep their new values.
    const QSqlRecord row = model_->record(current_);
    for (int c = 0; c < row.count(); ++c) {
        const ColumnRule rule = rules_.value(row.fieldName(c).toLower());
        if (rule.kind != ColumnRule::Integer && rule.kind != ColumnRule::Real)
            continue;
        const QVariant value = row.value(c);
        if (value.isNull())
            continue;
        const QString text = value.toString().trimmed();
        QVariant number;
        if (text.isEmpty()) {
            number = QVariant(QMetaType(rule.kind == ColumnRule::Integer ? QMetaType::LongLong : QMetaType::Double));
        } else if (rule.kind == ColumnRule::Integer) {
            bool ok = false;
            const qlonglong n = text.toLongLong(&ok);
            if (!ok)
                return QStringLiteral("Поле «%1» должно быть целым числом (введено «%2»).").arg(caption(row.fieldName(c)), text);
            number = n;
        } else {
            bool ok = false;
            // A decimal comma, as the clerks write it, or a point.
            const double n = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                return QStringLiteral("Поле «%1» должно быть числом (введено «%2»).").arg(caption(row.fieldName(c)), text);
            number = n;
        }
        // Only values that came in as text, or blanks turned into nulls, are written back; a value
        // that is already numeric is left as it was read.
        if (value.typeId() == QMetaType::QString || number.isNull())
            model_->setData(model_->index(current_, c), number);
    }
    return {};
}

QString EditableDataSet::checkBeforePost(const QSqlRecord& row) const {
    // Required columns are checked before lengths, and only the first fault is reported; a value
    // of spaces counts as empty.
    for (const QString& column : requiredColumns)
        if (row.value(column).toString().trimmed().isEmpty())
            return QStringLiteral("Значение поля не введено - %1.").arg(caption(column));
    for (auto it = maxLengths.cbegin(); it != maxLengths.cend(); ++it) {
        const QString text = row.value(it.key()).toString();
        // The length is counted on the untrimmed text. A limit of 10 with 12 characters typed
        // gives the message with 10 and 12.
        if (text.size() > it.value())
            return QStringLiteral("Поле «%1» длиннее %2 символов (введено %3).")
                .arg(caption(it.key()))
                .arg(it.value())
                .arg(text.size());
    }
    return {};
}

void EditableDataSet::showFailure(const SqlError& error) {
    QString text = explainFailure ? explainFailure(error) : QString();
    if (text.isEmpty())
        text = QStringLiteral("Не удалось записать данные: ") + error.message();
    ctx_.ShowErrorMessage(text);
}

bool EditableDataSet::post() {
    // A closed data set, no current row or nothing pending counts as success, so callers can post
    // before any move without checking first.
    if (!model_ || !pending_ || current_ < 0)
        return true;
    // A row marked pending whose edits were all undone needs no write; only the flags are cleared.
    if (!model_->isDirty()) {
        pending_ = pendingIsNew_ = false;
        return true;
    }
    // Conversion runs first so that the required and length checks see converted values. A refusal
    // is shown as information, and the row stays pending for correction.
    QString refusal = normaliseNumbers();
    if (refusal.isEmpty())
        refusal = checkBeforePost(model_->record(current_));
    if (!refusal.isEmpty()) {
        ctx_.ShowInfoMessage(refusal);
        return false;
    }
    const bool wasNew = pendingIsNew_;
    // The key is read before the write because submitAll reads the table again and row positions
    // can change; a new row has no key yet.
    const QVariant key = wasNew ? QVariant() : value(current_, key_);
    TDM& dm = ctx_.DM;
    try {
        // On a refused submit or a thrown SqlError the transaction is rolled back and the model
        // still holds the edited row for correction.
        dm.beginTransaction();
        if (!model_->submitAll()) {
            const SqlError error = toSqlError(model_->lastError());
            dm.rollback();
            showFailure(error);
            return false;
        }
        dm.commit();
    } catch (const SqlError& e) {
        dm.rollback();
        showFailure(e);
        return false;
    }
    // After a successful submitAll the manual strategy selects the table again, so the rows are
    // fetched to the end once more.
    while (model_->canFetchMore())
        model_->fetchMore();
    pending_ = pendingIsNew_ = false;
    editedColumns_.clear();
    // The written row stays current: by its key, or a new row as the newest.
    int at = -1;
    // An existing row is found by its key as text, stopping at the first match. A new row is taken
    // to be the one with the largest integer key: with keys 3, 7 and 5 it is the row with 7. When
    // nothing is found, the first row, or none, becomes current.
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant k = value(row, key_);
        if (wasNew ? (at < 0 || k.toLongLong() > value(at, key_).toLongLong()) : k.toString() == key.toString())
            at = row;
        if (!wasNew && at >= 0)
            break;
    }
    current_ = at >= 0 ? at : (rowCount() > 0 ? 0 : -1);
    return true;
}

void EditableDataSet::cancel() {
    if (!model_)
        return;
    const bool wasNew = pendingIsNew_;
    // revertAll drops every unsubmitted change. An inserted row leaves the model, so current moves
    // to the last row, while an existing row keeps its position.
    model_->revertAll();
    pending_ = pendingIsNew_ = false;
    if (wasNew || current_ >= rowCount())
        current_ = rowCount() > 0 ? rowCount() - 1 : -1;
}

bool EditableDataSet::refresh() {
    if (!model_)
        return false;
    if (!post())
        return false;
    // With no current row value() gives an invalid QVariant and the list stays on its first row; a
    // key that is gone also leaves it there.
    const QVariant key = value(current_, key_);
    if (!model_->select())
        throw toSqlError(model_->lastError());
    while (model_->canFetchMore())
        model_->fetchMore();
    current_ = rowCount() > 0 ? 0 : -1;
    if (key.isValid())
        locate(key_, key);
    return true;
}

bool EditableDataSet::remove() {
    if (!model_ || current_ < 0)
        return false;
    // A new row not yet written exists only in the model, so dropping it is the whole delete.
    if (pendingIsNew_) {
        cancel();
        return true;
    }
    const QSqlRecord row = model_->record(current_);
    // A row in use is refused before the question: there is nothing to confirm.
    if (const QString used = usedBy ? usedBy(row) : QString(); !used.isEmpty()) {
        ctx_.ShowInfoMessage(used);
        return false;
    }
    const QString question = deleteQuestion ? deleteQuestion(row) : QStringLiteral("Удалить запись?");
    if (!ctx_.ui.confirmYesNo(question))
        return false;
    const QVariant key = row.value(key_);
    TDM& dm = ctx_.DM;
    try {
        dm.beginTransaction();
        // Asked inside the transaction: what started to use the row meanwhile counts too.
        if (const QString used = usedBy ? usedBy(row) : QString(); !used.isEmpty()) {
            dm.rollback();
            model_->revertAll();
            ctx_.ShowInfoMessage(used);
            return false;
        }
        // The statements that go with the row run first, each with the key bound, inside the same
        // transaction, so a later failure rolls them back together with the row.
        for (const QString& sql : deleteAlongWith)
            dm.execute(sql, {key});
        if (!model_->removeRow(current_) || !model_->submitAll()) {
            const SqlError error = toSqlError(model_->lastError());
            dm.rollback();
            // After the rollback, revertAll puts the removed row back into the model so the grid
            // matches the table again.
            model_->revertAll();
            showFailure(error);
            return false;
        }
        dm.commit();
    } catch (const SqlError& e) {
        dm.rollback();
        model_->revertAll();
        showFailure(e);
        return false;
    }
    while (model_->canFetchMore())
        model_->fetchMore();
    pending_ = pendingIsNew_ = false;
    // The current row keeps its position or moves to the new last row; deleting the only row
    // leaves -1.
    current_ = std::min(current_, rowCount() - 1);
    return true;
}

}  // namespace tt
