#include "LessonWriter.h"

#include "shell/DataMod.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace tt {

namespace {

QVariant nullable(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int)); }


// Rolls the transaction back unless it was committed.
class Rollback {
public:
    explicit Rollback(TDM& dm) : dm_(dm) {}
    ~Rollback() {
        if (dm_.inTransaction())
            dm_.rollback();
    }

private:
    TDM& dm_;
};

}  // namespace

conflicts::When whenOf(const LessonData& l, int excludeId) {
    conflicts::When w;
    w.parity = l.parity;
    if (l.begWeekKey)
        w.begKey = *l.begWeekKey;
    if (l.endWeekKey)
        w.endKey = *l.endWeekKey;
    w.excludeId = excludeId;
    return w;
}

LessonWriter::LessonWriter(TDM& dm) : dm_(dm) {}

QVariant LessonWriter::dateValue(const QDate& date) {
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
                          : QVariant(QMetaType(QMetaType::QString));
}

CheckResult LessonWriter::check(const LessonData& l, int lessonId, int checkSubGroup, qint64 boardGroup) {
    const conflicts::When when = whenOf(l, lessonId);
    QList<qint64> groups = l.groups;
    if (boardGroup != 0 && !groups.contains(boardGroup))
        groups << boardGroup;
    QStringList parts;
    QVariantList values;
    if (!groups.isEmpty())
        parts << conflicts::busyGroupsPart(dm_.engine(), l.slot, when, groups, checkSubGroup, values);
    if (!l.groups.isEmpty())
        parts << conflicts::offGroupsPart(l.slot, l.groups, values);
    // Both teachers are checked alike: a teacher may not be in two lessons of one time, whether
    // as first or as second teacher of either.
    QList<qint64> teachers;
    for (const int t : {l.teacher, l.teacher2})
        if (t != 0 && !teachers.contains(t))
            teachers << t;
    for (const qint64 t : teachers) {
        parts << conflicts::busyTeacherPart(dm_.engine(), l.slot, when, t, values);
        parts << conflicts::offTeacherPart(l.slot, t, values);
    }
    if (l.auditory != 0) {
        parts << conflicts::busyAuditoryPart(dm_.engine(), l.slot, when, l.auditory, values);
        parts << conflicts::offAuditoryPart(l.slot, l.auditory, values);
    }
    QSet<qint64> busyGroups;
    QHash<int, QHash<qint64, QString>> named;  // busy or not-working teachers and auditory by kind, then id
    CheckResult result;
    // Through the data module, so that a connection lost here counts as lost in the middle of the
    // save (nothing saved, opened again at the next use).
    const QList<conflicts::Found> rows =
        parts.isEmpty() ? QList<conflicts::Found>() : conflicts::read(dm_.run(conflicts::statement(parts), values));
    for (const conflicts::Found& f : rows) {
        if (f.kind == conflicts::BusyGroup)
            busyGroups.insert(f.id);
        else if (f.kind == conflicts::OffGroup)
            result.groupNotWorking = true;
        else
            named[f.kind].insert(f.id, f.name);
    }
    // Named in a fixed order, whatever order the rows came in: first teacher, second teacher, auditory.
    auto names = [&](int teacherKind, int auditoryKind) {
        QStringList list;
        for (const qint64 t : teachers)
            if (named.value(teacherKind).contains(t))
                list << named.value(teacherKind).value(t);
        if (named.value(auditoryKind).contains(l.auditory))
            list << named.value(auditoryKind).value(l.auditory);
        return list.join(QStringLiteral(", "));
    };
    result.boardGroupBusy = boardGroup != 0 && busyGroups.contains(boardGroup);
    for (int i = 0; i < l.groups.size() && result.firstBusyGroup < 0; ++i)
        if (busyGroups.contains(l.groups.at(i)))
            result.firstBusyGroup = i;
    result.busyObjects = names(conflicts::BusyTeacher, conflicts::BusyAuditory);
    result.offObjects = names(conflicts::OffTeacher, conflicts::OffAuditory);
    return result;
}

int LessonWriter::slotLockKey(const conflicts::Slot& slot) {
    const qint64 key = ((slot.year * 2 + slot.autumn) * 8 + slot.day) * 16 + slot.pair;
    return int(key & 0x7fffffff);
}

void LessonWriter::beginSlotTransaction(const conflicts::Slot& slot) {
    try {
        dm_.beginLockedTransaction(kSlotLockClass, slotLockKey(slot));
    } catch (const SqlError& e) {
        // Another clerk's save of the same pair held the lock longer than this session waits
        // (lock_timeout or statement_timeout); nothing was written, and trying again is all
        // the clerk can do.
        const DbErrorKind kind = classify(e, dm_.engine());
        if (kind != DbErrorKind::Busy && kind != DbErrorKind::Timeout)
            throw;
        throw SqlError(dm_.engine() == Engine::PostgreSQL
                           ? QStringLiteral("Пара сейчас занята сохранением другого пользователя, попробуйте ещё раз.")
                           : QStringLiteral("База данных сейчас занята сохранением другого пользователя, "
                                            "попробуйте ещё раз."),
                       e.code());
    }
}

WriteOutcome LessonWriter::insert(const LessonData& lesson, qint64 boardGroup, const QString& confirmedObjects) {
    return write(0, lesson, lesson.subGroup, boardGroup, confirmedObjects);
}

WriteOutcome LessonWriter::update(int lessonId, const LessonData& lesson, int checkSubGroup,
                                  const QString& confirmedObjects) {
    return write(lessonId, lesson, checkSubGroup, 0, confirmedObjects);
}

WriteOutcome LessonWriter::write(int lessonId, const LessonData& l, int checkSubGroup, qint64 boardGroup,
                                 const QString& confirmedObjects) {
    Rollback guard(dm_);
    beginSlotTransaction(l.slot);

    // The checks again, now that no other writer of the slot can come between them and the write.
    const CheckResult found = check(l, lessonId, checkSubGroup, boardGroup);
    WriteOutcome outcome;
    if (found.boardGroupBusy) {
        outcome.kind = WriteOutcome::CellTaken;
        return outcome;
    }
    if (found.firstBusyGroup >= 0) {
        outcome.kind = WriteOutcome::GroupBusy;
        outcome.groupIndex = found.firstBusyGroup;
        return outcome;
    }
    if (!found.busyObjects.isEmpty() && found.busyObjects != confirmedObjects) {
        outcome.kind = WriteOutcome::ObjectsBusy;
        outcome.name = found.busyObjects;
        return outcome;
    }
    if (found.groupNotWorking) {
        outcome.kind = WriteOutcome::GroupNotWorking;
        return outcome;
    }
    if (!found.offObjects.isEmpty()) {
        outcome.kind = WriteOutcome::ObjectNotWorking;
        outcome.name = found.offObjects;
        return outcome;
    }

    const int beg = l.begWeekKey.value_or(1);
    const int end = l.endWeekKey.value_or(16);
    int id = lessonId;
    bool groupsWritten = false;
    if (lessonId == 0) {
        const QString insertLesson = QStringLiteral(
            "INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, SubGroup, EveryWeek, "
            "StudyTypeID, SubjectID, EmployeeID, EmployeeID2, KafedraID, AuditoryID, beg_nedeli, end_nedeli, "
            "ZUR_user, id_time, Sh_Date) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID");
        QString sql = insertLesson;
        QVariantList values{l.slot.year, l.slot.autumn, l.slot.day, l.slot.pair, l.subGroup, l.parity, l.studyType,
                            l.subject, l.teacher, l.teacher2, l.kafedra, l.auditory, beg, end, l.user,
                            nullable(l.timeKey), dateValue(l.date)};
        // On PostgreSQL the lesson and its stream groups go in one statement: one round trip fewer.
        groupsWritten = dm_.engine() == Engine::PostgreSQL && !l.groups.isEmpty();
        if (groupsWritten) {
            QStringList rows;
            for (const qint64 g : l.groups) {
                rows << QStringLiteral("(CAST(? AS INTEGER))");
                values << g;
            }
            sql = QStringLiteral("WITH lesson AS (") + insertLesson +
                  QStringLiteral(") INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) SELECT lesson.ID, g.GroupID FROM "
                                 "lesson CROSS JOIN (VALUES ") +
                  rows.join(QStringLiteral(", ")) + QStringLiteral(") AS g (GroupID) RETURNING ScheduleID");
        }
        QSqlQuery& q = dm_.run(sql, values);
        if (!q.next())
            throw SqlError(QStringLiteral("Сервер не вернул номер нового занятия."));
        id = q.value(0).toInt();
        q.finish();
    } else {
        QSqlQuery& q = dm_.run(
            QStringLiteral("UPDATE SCHSchedule SET StudyTypeID = ?, SubjectID = ?, EmployeeID = ?, EmployeeID2 = ?, "
                           "KafedraID = ?, beg_nedeli = ?, end_nedeli = ?, AuditoryID = ?, id_time = ?, Sh_Date = ? "
                           "WHERE ID = ?"),
            {l.studyType, l.subject, l.teacher, l.teacher2, l.kafedra, beg, end, l.auditory, nullable(l.timeKey),
             dateValue(l.date), lessonId});
        if (q.numRowsAffected() == 0)
            throw SqlError(QStringLiteral("Занятие уже удалено другим пользователем."));
        dm_.execute(QStringLiteral("DELETE FROM SCHScheduleGroups WHERE ScheduleID = ?"), {lessonId});
    }
    if (!groupsWritten && !l.groups.isEmpty()) {
        QStringList rows;
        QVariantList groupValues;
        for (const qint64 g : l.groups) {
            rows << QStringLiteral("(?, ?)");
            groupValues << id << g;
        }
        dm_.execute(QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES ") +
                        rows.join(QStringLiteral(", ")),
                    groupValues);
    }
    dm_.commit();
    outcome.lessonId = id;
    return outcome;
}

bool LessonWriter::auditoryTaken(const conflicts::Slot& slot, int parity, int auditory) {
    QString sql = QStringLiteral("SELECT COUNT(*) AS Cnt FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                 "AND WeekDayID = ? AND PairNumber = ? AND AuditoryID = ?");
    QVariantList values{slot.year, slot.autumn, slot.day, slot.pair, auditory};
    if (parity != 0) {
        sql += QStringLiteral(" AND EveryWeek IN (0, ?)");
        values << parity;
    }
    QSqlQuery& q = dm_.run(sql, values);
    const bool taken = q.next() && q.value(0).toInt() > 0;
    q.finish();
    return taken;
}

bool LessonWriter::changeAuditory(int lessonId, const conflicts::Slot& slot, int parity, int auditory) {
    Rollback guard(dm_);
    beginSlotTransaction(slot);
    if (auditory != 0 && auditoryTaken(slot, parity, auditory))
        return false;
    QSqlQuery& q = dm_.run(QStringLiteral("UPDATE SCHSchedule SET AuditoryID = ? WHERE ID = ?"), {auditory, lessonId});
    if (q.numRowsAffected() == 0)
        throw SqlError(QStringLiteral("Занятие уже удалено другим пользователем."));
    dm_.commit();
    return true;
}

}  // namespace tt
