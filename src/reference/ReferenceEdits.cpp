#include "ReferenceEdits.h"

#include "shell/DataMod.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace tt {

QMap<QString, ColumnRule> columnRules(TDM& dm, const QString& table) {
    QMap<QString, ColumnRule> rules;
    const bool pg = dm.engine() == Engine::PostgreSQL;
    QSqlQuery& q = pg ? dm.run(QStringLiteral("SELECT column_name, data_type, character_maximum_length FROM information_schema.columns "
                                              "WHERE table_schema = current_schema() AND table_name = ?"),
                               {table.toLower()})
                      : dm.run(QStringLiteral("SELECT name, type, NULL FROM pragma_table_info(?)"), {table});
    // On SQLite the limit comes from the declared type text: "VARCHAR(100)" gives 100, while
    // "TEXT" does not match and stays 0, no limit.
    static const QRegularExpression declaredLength(QStringLiteral("\\(\\s*(\\d+)\\s*\\)"));
    while (q.next()) {
        const QString type = q.value(1).toString().toUpper();
        ColumnRule rule;
        // "CHAR" also matches VARCHAR and CHARACTER VARYING, so all character types count as text.
        if (type.contains(QLatin1String("CHAR")) || type.contains(QLatin1String("TEXT"))) {
            rule.kind = ColumnRule::Text;
            if (pg)
                rule.length = q.value(2).toInt();
            else if (const QRegularExpressionMatch m = declaredLength.match(type); m.hasMatch())
                rule.length = m.captured(1).toInt();
        } else if (type.contains(QLatin1String("INT"))) {
            rule.kind = ColumnRule::Integer;
        } else if (type.contains(QLatin1String("DOUBLE")) || type.contains(QLatin1String("REAL")) ||
                   type.contains(QLatin1String("FLOAT")) || type.contains(QLatin1String("NUMERIC")) ||
                   type.contains(QLatin1String("DECIMAL"))) {
            rule.kind = ColumnRule::Real;
        }
        // Keyed in lower case so that a column can be looked up whatever case its caller writes it
        // in.
        rules.insert(q.value(0).toString().toLower(), rule);
    }
    q.finish();
    return rules;
}

int columnLength(TDM& dm, const QString& table, const QString& column) {
    // An unknown column gets a default rule, length 0, so nothing is refused for it.
    return columnRules(dm, table).value(column.toLower()).length;
}

QString tooLongMessage(TDM& dm, const QString& table, const QString& column, const QString& what, const QString& text) {
    return tooLongMessage(what, text, columnLength(dm, table, column));
}

QString tooLongMessage(const QString& what, const QString& text, int length) {
    // Example: length 5 and "Иванов" (6 characters) give "Фамилия длиннее 5 символов (введено
    // 6)."; length 0 or a fitting text gives an empty string. Sizes are counted in UTF-16 units.
    if (length <= 0 || text.size() <= length)
        return {};
    return QStringLiteral("%1 длиннее %2 символов (введено %3).").arg(what).arg(length).arg(text.size());
}

QString changeTimestamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

bool isDuplicateName(const SqlError& error, Engine engine) {
    if (engine == Engine::PostgreSQL)
        return error.code() == QLatin1String("23505");
    // SQLITE_CONSTRAINT_UNIQUE and SQLITE_CONSTRAINT_PRIMARYKEY
    return error.code() == QLatin1String("2067") || error.code() == QLatin1String("1555");
}

bool isMissingReference(const SqlError& error, Engine engine) {
    if (engine == Engine::PostgreSQL)
        return error.code() == QLatin1String("23503");
    return error.code() == QLatin1String("787");  // SQLITE_CONSTRAINT_FOREIGNKEY
}

}  // namespace tt
