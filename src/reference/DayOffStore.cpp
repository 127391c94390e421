/*
 * Reads and writes the non-working slots of a teacher, group or auditory for one year and
 * semester, and lists the lessons that stand on given slots. dayOffTable maps each kind to its
 * slot table and owner column, the owner's table and key, and the message shown when the owner is
 * gone. The other functions build their SQL from it. A save replaces all of an owner's slots in
 * one serializable transaction: a delete, then a single insert guarded by the owner's existence,
 * run again on a conflict for up to five attempts.
 */
#include "DayOffStore.h"

#include "shell/DataMod.h"

#include <QSet>
#include <QSqlQuery>

namespace tt {

namespace {

// Conflicting saves of the same slotCount are tried again this often before the failure is shown.
constexpr int kMaxSaveAttempts = 5;

bool worthRetrying(const SqlError& error, Engine engine) {
    const DbErrorKind kind = classify(error, engine);
    // A serialization failure, or on PostgreSQL the unique key of a slot that a concurrent save
    // inserted first: the other save won; this one runs again after it.
    return kind == DbErrorKind::Busy || (engine == Engine::PostgreSQL && error.code() == QLatin1String("23505"));
}

// INSERT INTO <table> (...) SELECT year, flag, owner, day, pair FROM (VALUES (day, pair), ...)
// WHERE the owner still exists: one statement for every number of slotCount, and no row when the
// owner is gone.
QString insertSql(const DayOffTable& t, int slotCount) {
    // Only the first VALUES row and the selected parameters are cast. The VALUES columns take
    // their type from the first row, and the casts give the bare placeholders an integer type.
    QString sql = QStringLiteral("INSERT INTO %1 (AcadYearID, IsSemestrAutumn, %2, WeekDayID, PairNumber) "
                                 "SELECT CAST(? AS INTEGER), CAST(? AS INTEGER), CAST(? AS INTEGER), v.column1, v.column2 "
                                 "FROM (VALUES ")
                      .arg(t.table, t.column);
    // With 3 slots the list reads (CAST(? AS INTEGER), CAST(? AS INTEGER)), (?, ?), (?, ?). The
    // statement then takes 3 + 2·3 + 1 = 10 values, in the order saveDayOffSlots binds them.
    for (int i = 0; i < slotCount; ++i)
        sql += i == 0 ? QStringLiteral("(CAST(? AS INTEGER), CAST(? AS INTEGER))") : QStringLiteral(", (?, ?)");
    sql += QStringLiteral(") v WHERE EXISTS (SELECT 1 FROM %1 o WHERE o.%2 = ?)").arg(t.ownerTable, t.ownerKey);
    return sql;
}

}  // namespace

// Auditory, and any value not listed, gets the auditory table. The group table's name is quoted
// because group is an SQL keyword.
const DayOffTable& dayOffTable(DayOffKind kind) {
    static const DayOffTable employees{QStringLiteral("SCHDayOffEmployees"), QStringLiteral("EmployeeID"),
                                       QStringLiteral("teacher"), QStringLiteral("id_teacher"),
                                       QStringLiteral("Преподаватель удалён другим пользователем. Ничего не записано.")};
    static const DayOffTable groups{QStringLiteral("SCHDayOffGroups"), QStringLiteral("GroupID"),
                                    QStringLiteral("\"group\""), QStringLiteral("id_group"),
                                    QStringLiteral("Группа удалена другим пользователем. Ничего не записано.")};
    static const DayOffTable auditories{QStringLiteral("SCHDayOffAuditories"), QStringLiteral("AuditoryID"),
                                        QStringLiteral("Auditoriums"), QStringLiteral("id_auditorium"),
                                        QStringLiteral("Аудитория удалена другим пользователем. Ничего не записано.")};
    switch (kind) {
    case DayOffKind::Employee:
        return employees;
    case DayOffKind::Group:
        return groups;
    case DayOffKind::Auditory:
        break;
    }
    return auditories;
}

SlotMarks loadDayOffSlots(TDM& dm, DayOffKind kind, int yearId, int semesterFlag, int ownerId) {
    const DayOffTable& t = dayOffTable(kind);
    // The data module's shared query is closed before it is set and again after it is read, which
    // leaves it free for its next user.
    QueryObject& q = dm.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT ID, WeekDayID, PairNumber FROM %1 WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND %2 = ?")
                 .arg(t.table, t.column),
             {yearId, semesterFlag, ownerId});
    q.open();
    SlotMarks marks;
    for (q.first(); !q.eof(); q.next())
        marks.set(q.integer(QStringLiteral("WeekDayID")), q.integer(QStringLiteral("PairNumber")), true);
    q.close();
    return marks;
}

QStringList lessonsAtSlots(TDM& dm, DayOffKind kind, int yearId, int semesterFlag, int ownerId, const SlotMarks& wanted) {
    QStringList lines;
    // With no wanted slot there is no query, and the list is empty.
    if (wanted.count() == 0)
        return lines;
    QString owner;
    QVariantList values{yearId, semesterFlag, ownerId};
    switch (kind) {
    case DayOffKind::Employee:
        // A lesson counts for a teacher when either of its two teachers is the owner, so the
        // owner's id is bound twice.
        owner = QStringLiteral("(EmployeeID = ? OR EmployeeID2 = ?)");
        values << ownerId;
        break;
    case DayOffKind::Group:
        owner = QStringLiteral("GroupID = ?");
        break;
    case DayOffKind::Auditory:
        owner = QStringLiteral("AuditoryID = ?");
        break;
    }
    // The lesson view has a row per stream group; its Groups column names them all.
    QSqlQuery& q = dm.run(QStringLiteral("SELECT ID, WeekDayID, PairNumber, Groups, StudyTypeName, SubjectName, FIO, AuditoryName "
                                         "FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND ") +
                              owner + QStringLiteral(" ORDER BY WeekDayID, PairNumber, ID"),
                          values);
    // The same lesson ID comes once per stream group, and seen keeps only its first row. The ORDER
    // BY keeps the lines by day, then pair.
    QSet<qint64> seen;
    while (q.next()) {
        const int day = q.value(1).toInt();
        const int pair = q.value(2).toInt();
        if (!wanted.marked(day, pair) || seen.contains(q.value(0).toLongLong()))
            continue;
        seen.insert(q.value(0).toLongLong());
        QStringList what;
        const QString subject = (q.value(4).toString().trimmed() + QLatin1Char(' ') + q.value(5).toString().trimmed()).trimmed();
        if (!subject.isEmpty())
            what << subject;
        if (const QString teacher = q.value(6).toString().trimmed(); !teacher.isEmpty())
            what << teacher;
        const QString auditory = q.value(7).toString().trimmed();
        what << (auditory.isEmpty() ? QStringLiteral("без аудитории") : QStringLiteral("ауд. ") + auditory);
        // Each line holds the day's short name, the pair and the lesson's groups, then the study
        // type with the subject, the teacher, and the auditory or "без аудитории". An empty
        // subject or teacher is left out.
        lines << QStringLiteral("%1, %2 пара: %3 — %4")
                     .arg(codes::weekDayShortName(day))
                     .arg(pair)
                     .arg(q.value(3).toString().trimmed(), what.join(QStringLiteral(", ")));
    }
    q.finish();
    return lines;
}

DayOffSaveResult saveDayOffSlots(TDM& dm, DayOffKind kind, int yearId, int semesterFlag, int ownerId,
                                 const SlotMarks& marks) {
    const DayOffTable& t = dayOffTable(kind);
    const QString deleteSql =
        QStringLiteral("DELETE FROM %1 WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND %2 = ?").arg(t.table, t.column);
    // The marked slots are flattened into day, pair values in day-then-pair order: 4 marks give 8
    // values and a slotCount of 4.
    QVariantList slotValues;
    for (int day = 1; day <= codes::kWeekDays; ++day)
        for (int pair = 1; pair <= codes::kPairs; ++pair)
            if (marks.marked(day, pair))
                slotValues << day << pair;
    const int slotCount = int(slotValues.size() / 2);

    // The loop runs until a commit or OwnerGone returns, or an error is thrown.
    for (int attempt = 1;; ++attempt) {
        try {
            dm.beginSerializableTransaction();
            bool ownerThere = true;
            // With no slots there is no insert to show whether the owner exists, so the owner is
            // counted instead. Clearing the slots of a removed owner reports OwnerGone and deletes
            // nothing.
            if (slotCount == 0) {
                QSqlQuery& q = dm.run(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(t.ownerTable, t.ownerKey),
                                      {ownerId});
                ownerThere = q.next() && q.value(0).toInt() > 0;
                q.finish();
                if (ownerThere)
                    dm.execute(deleteSql, {yearId, semesterFlag, ownerId});
            } else {
                dm.execute(deleteSql, {yearId, semesterFlag, ownerId});
                QVariantList values{yearId, semesterFlag, ownerId};
                values << slotValues << ownerId;
                QSqlQuery& q = dm.run(insertSql(t, slotCount), values);
                // The insert adds a row per slot only when the owner exists. With 3 slots and the
                // owner gone it affects 0 rows, 0 ≠ 3, and the rollback undoes the delete too.
                ownerThere = q.numRowsAffected() == slotCount;
                q.finish();
            }
            if (!ownerThere) {
                dm.rollback();
                return DayOffSaveResult::OwnerGone;
            }
            dm.commit();
            return DayOffSaveResult::Saved;
        } catch (const SqlError& e) {
            // The transaction is rolled back before any retry, and the retry starts a new one. A
            // non-retryable error, or any error on the fifth attempt, is thrown to the caller.
            dm.rollback();
            if (attempt < kMaxSaveAttempts && worthRetrying(e, dm.engine()))
                continue;
            throw;
        }
    }
}

}  // namespace tt
