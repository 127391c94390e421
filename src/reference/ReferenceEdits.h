#pragma once
// What the reference dialogs share when they write a name: the checks before the write (empty,
// too long for its column) and telling a name another clerk took at the same moment from other
// failures.

#include <QMap>
#include <QString>

namespace tt {

class AppContext;
class SqlError;
enum class Engine;

class TDM;

// What a column of a table takes, as the database's own definition of the table declares it
// (VARCHAR(100), INTEGER, DOUBLE PRECISION): the one place the limits are kept, read the same
// way on both engines, so that a box, a grid and the server agree on them.
struct ColumnRule {
    enum Kind { Text, Integer, Real, Other };
    Kind kind = Other;
    int length = 0;  // the longest text; 0: no limit
};

// The columns of a table by their lower-case names.
QMap<QString, ColumnRule> columnRules(TDM& dm, const QString& table);
// The longest text a column takes (0: no limit).
int columnLength(TDM& dm, const QString& table, const QString& column);

// The refusal of a text longer than its column (length 0: no limit), or an empty text when it fits.
QString tooLongMessage(const QString& what, const QString& text, int length);
// The same for a column of a table, with the column's own limit.
QString tooLongMessage(TDM& dm, const QString& table, const QString& column, const QString& what, const QString& text);

// The moment of a change as the change-date columns keep it ("yyyy-MM-dd HH:mm:ss", the
// clerk's clock), the same text on both engines.
QString changeTimestamp();

// Whether the failure is a unique index refusing a name (another clerk saved it first).
bool isDuplicateName(const SqlError& error, Engine engine);
// Whether the failure is a foreign key naming a row that is gone (deleted by another clerk).
bool isMissingReference(const SqlError& error, Engine engine);

}  // namespace tt
