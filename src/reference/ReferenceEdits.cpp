#include "ReferenceEdits.h"

#include "shell/DataMod.h"

#include <QDateTime>

namespace tt {

QString tooLongMessage(const QString& what, const QString& text, int length) {
    if (text.size() <= length)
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
