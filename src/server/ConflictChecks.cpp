#include "ConflictChecks.h"

#include "Sql.h"

#include <QSqlQuery>
#include <array>
#include <QStringList>

namespace tt::conflicts {

namespace {

QString placeholders(qsizetype count) {
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

QString slotCondition(const QString& alias, const Slot& slot, QVariantList& values) {
    values << slot.year << slot.autumn << slot.day << slot.pair;
    return alias + QStringLiteral(".AcadYearID = ? AND ") + alias + QStringLiteral(".IsSemestrAutumn = ? AND ") + alias +
           QStringLiteral(".WeekDayID = ? AND ") + alias + QStringLiteral(".PairNumber = ?");
}

QString wrapped(const QString& select, const char* alias) {
    return QStringLiteral("SELECT k, id, name FROM (%1) %2").arg(select, QLatin1String(alias));
}

// The overlap condition in two halves, so that each text is made once: which conditions apply
// (one of kOverlapShapes), the text of a shape, and the values it takes in order.
constexpr int kOverlapShapes = 32;

int overlapShape(Engine engine, const When& when) {
    return (engine == Engine::PostgreSQL ? 1 : 0) | (when.excludeId != 0 ? 2 : 0) | (when.parity != 0 ? 4 : 0) |
           (when.endKey ? 8 : 0) | (when.begKey ? 16 : 0);
}

// The conditions of a shape beyond the slot, each starting with " AND ".
QString timeText(int shape) {
    const bool pg = shape & 1;
    QString sql;
    // Conditions that could not exclude anything are left out: the statements stay short for the
    // common case, a new lesson held every week.
    if (shape & 2)
        sql += QStringLiteral(" AND o.ID <> ?");
    if (shape & 4)
        sql += QStringLiteral(" AND o.EveryWeek IN (0, ?)");
    // Week ranges overlap unless lesson o starts after the given one ends or ends before it
    // starts; an end that was not chosen, or a week key without a number, is open. PostgreSQL
    // gathers the week keys beyond the given range once per statement and probes a hash of them;
    // SQLite would build that set anew each time, and looks the week up by its key instead, only
    // for the lessons found in the slot.
    // "Lesson o's week in column lessonWeek is not beyond (comparison) the given week."
    auto notBeyond = [&](const QString& lessonWeek, const QString& comparison) {
        const QString beyond = QStringLiteral(" w.num_nedeli ") + comparison +
                               QStringLiteral(" (SELECT k.num_nedeli FROM nedeli_shedule k WHERE k.id_nedel_shedule = ?)");
        if (pg)
            return QStringLiteral(" AND (") + lessonWeek + QStringLiteral(" IS NULL OR ") + lessonWeek +
                   QStringLiteral(" NOT IN (SELECT w.id_nedel_shedule FROM nedeli_shedule w WHERE") + beyond + QStringLiteral("))");
        return QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM nedeli_shedule w WHERE w.id_nedel_shedule = ") + lessonWeek +
               QStringLiteral(" AND") + beyond + QStringLiteral(")");
    };
    if (shape & 8)
        sql += notBeyond(QStringLiteral("o.beg_nedeli"), QStringLiteral(">"));
    if (shape & 16)
        sql += notBeyond(QStringLiteral("o.end_nedeli"), QStringLiteral("<"));
    return sql;
}

QString overlapText(int shape) {
    return QStringLiteral("o.AcadYearID = ? AND o.IsSemestrAutumn = ? AND o.WeekDayID = ? AND o.PairNumber = ?") +
           timeText(shape);
}

const QString& overlapCondition(int shape) {
    // The text depends only on which conditions apply: each is made once, not for every check.
    static const std::array<QString, kOverlapShapes> texts = [] {
        std::array<QString, kOverlapShapes> all;
        for (int shape = 0; shape < kOverlapShapes; ++shape)
            all[std::size_t(shape)] = overlapText(shape);
        return all;
    }();
    return texts[std::size_t(shape)];
}

void appendTimeValues(const When& when, QVariantList& values) {
    if (when.excludeId != 0)
        values << when.excludeId;
    if (when.parity != 0)
        values << when.parity;
    if (when.endKey)
        values << *when.endKey;
    if (when.begKey)
        values << *when.begKey;
}

}  // namespace

QString overlapCondition(Engine engine, const Slot& slot, const When& when, QVariantList& values) {
    values << slot.year << slot.autumn << slot.day << slot.pair;
    appendTimeValues(when, values);
    return overlapCondition(overlapShape(engine, when));
}

QString timeCondition(Engine engine, const When& when, QVariantList& values) {
    appendTimeValues(when, values);
    // Made once per shape, as the whole conditions are.
    static const std::array<QString, kOverlapShapes> texts = [] {
        std::array<QString, kOverlapShapes> all;
        for (int shape = 0; shape < kOverlapShapes; ++shape)
            all[std::size_t(shape)] = QStringLiteral("1 = 1") + timeText(shape);
        return all;
    }();
    return texts[std::size_t(overlapShape(engine, when))];
}

int slotLockKey(const Slot& slot) {
    const qint64 key = ((slot.year * 2 + slot.autumn) * 8 + slot.day) * 16 + slot.pair;
    return int(key & 0x7fffffff);
}

QString subGroupCondition(qint64 subGroup, QVariantList& values) {
    values << subGroup << subGroup;
    return QStringLiteral("(? = 0 OR o.SubGroup = 0 OR o.SubGroup = ?)");
}

QString busyGroupsPart(Engine engine, const Slot& slot, const When& when, const QList<qint64>& groups, qint64 subGroup,
                       QVariantList& values) {
    QString sql = QStringLiteral("SELECT 1 AS k, sg.GroupID AS id, COALESCE(g.p20, CAST(sg.GroupID AS VARCHAR(20))) AS name "
                                 "FROM SCHSchedule o JOIN SCHScheduleGroups sg ON sg.ScheduleID = o.ID "
                                 "LEFT JOIN \"group\" g ON g.id_group = sg.GroupID ") +
                  QStringLiteral("WHERE sg.GroupID IN (%1) AND sg.AcadYearID = ? AND sg.IsSemestrAutumn = ? "
                                 "AND sg.WeekDayID = ? AND sg.PairNumber = ? AND ")
                      .arg(placeholders(groups.size()));
    for (const qint64 g : groups)
        values << g;
    values << slot.year << slot.autumn << slot.day << slot.pair;
    sql += overlapCondition(engine, slot, when, values);
    sql += QStringLiteral(" AND ") + subGroupCondition(subGroup, values);
    return wrapped(sql, "busy_groups");
}

QString busyTeacherPart(Engine engine, const Slot& slot, const When& when, qint64 teacher, QVariantList& values) {
    values << teacher << teacher << teacher << teacher << teacher;
    QString sql = QStringLiteral("SELECT 2 AS k, CAST(? AS INTEGER) AS id, COALESCE(t.FIO, CAST(? AS VARCHAR(20))) AS name "
                                 "FROM SCHSchedule o LEFT JOIN SCHTeacherName t ON t.id_teacher = ? ") +
                  QStringLiteral("WHERE (o.EmployeeID = ? OR o.EmployeeID2 = ?) AND ");
    sql += overlapCondition(engine, slot, when, values);
    sql += QStringLiteral(" LIMIT 1");
    return wrapped(sql, "busy_teacher");
}

QString busyAuditoryPart(Engine engine, const Slot& slot, const When& when, qint64 auditory, QVariantList& values) {
    values << auditory << auditory << auditory;
    QString sql = QStringLiteral("SELECT 3 AS k, CAST(? AS INTEGER) AS id, COALESCE(a.number, CAST(? AS VARCHAR(20))) AS name "
                                 "FROM SCHSchedule o LEFT JOIN Auditoriums a ON a.id_auditorium = o.AuditoryID ") +
                  QStringLiteral("WHERE o.AuditoryID = ? AND ");
    sql += overlapCondition(engine, slot, when, values);
    sql += QStringLiteral(" LIMIT 1");
    return wrapped(sql, "busy_auditory");
}

namespace {

// How the non-working rows of one kind of object are read and named.
struct OffTable {
    Kind kind;
    const char* table;
    const char* column;
    const char* nameTable;  // joined as n
    const char* nameKey;
    const char* name;
    const char* alias;
};

const OffTable kOffGroups{OffGroup, "SCHDayOffGroups", "GroupID", "\"group\"", "id_group", "p20", "off_groups"};
const OffTable kOffTeachers{OffTeacher, "SCHDayOffEmployees", "EmployeeID", "SCHTeacherName", "id_teacher", "FIO", "off_teacher"};
const OffTable kOffAuditories{OffAuditory, "SCHDayOffAuditories", "AuditoryID", "Auditoriums", "id_auditorium", "number",
                              "off_auditory"};

QString offPart(const OffTable& t, const Slot& slot, const QList<qint64>& ids, QVariantList& values) {
    for (const qint64 id : ids)
        values << id;
    QString sql = QStringLiteral("SELECT %1 AS k, d.%2 AS id, COALESCE(n.%3, CAST(d.%2 AS VARCHAR(20))) AS name FROM %4 d "
                                 "LEFT JOIN %5 n ON n.%6 = d.%2 WHERE d.%2 IN (%7) AND ")
                      .arg(QString::number(t.kind), QLatin1String(t.column), QLatin1String(t.name), QLatin1String(t.table),
                           QLatin1String(t.nameTable), QLatin1String(t.nameKey), placeholders(ids.size()));
    sql += slotCondition(QStringLiteral("d"), slot, values);
    return wrapped(sql, t.alias);
}

}  // namespace

QString offGroupsPart(const Slot& slot, const QList<qint64>& groups, QVariantList& values) {
    return offPart(kOffGroups, slot, groups, values);
}

QString offTeacherPart(const Slot& slot, qint64 teacher, QVariantList& values) {
    return offPart(kOffTeachers, slot, {teacher}, values);
}

QString offAuditoryPart(const Slot& slot, qint64 auditory, QVariantList& values) {
    return offPart(kOffAuditories, slot, {auditory}, values);
}

QList<Found> run(const QSqlDatabase& db, const QStringList& parts, const QVariantList& values) {
    if (parts.isEmpty())
        return {};
    return read(exec(db, statement(parts), values));
}

QString statement(const QStringList& parts) { return parts.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1"); }

QList<Found> read(QSqlQuery& q) {
    QList<Found> found;
    while (q.next())
        found.append({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString()});
    return found;
}

}  // namespace tt::conflicts
