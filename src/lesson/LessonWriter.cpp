/*
 * Writes lessons to the schedule and records each change in a history table. Every change first
 * opens a transaction locked on the lesson's slot (or both slots, for a move). A save then repeats
 * the conflict check inside that lock before it writes the lesson row, its stream-group rows and
 * one history row. A Rollback guard is made before the transaction is opened, so every early
 * return or exception that comes before the commit leaves nothing written. The history keeps
 * lessons as compact JSON plus comma-wrapped id lists. revert reads that JSON back and either
 * deletes the lesson again or replays the earlier state through the same write path.
 */
#include "LessonWriter.h"

#include "shell/DataMod.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>

namespace tt {

namespace {

// An empty optional becomes a null QVariant that still carries the Int type, so the driver binds a
// typed SQL NULL rather than an untyped one.
QVariant nullable(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int)); }


// Rolls the transaction back unless it was committed.
class Rollback {
public:
    // Made before any transaction is opened. Each early return after the transaction begins (a
    // busy group, an auditory already taken) leaves through this destructor. It rolls back only
    // while the data module still reports an open transaction, so it does nothing after a commit.
    explicit Rollback(TDM& dm) : dm_(dm) {}
    ~Rollback() {
        if (dm_.inTransaction())
            dm_.rollback();
    }

private:
    TDM& dm_;
};

// Ids as the history's look-up columns keep them: ",3,17," (empty for none).
QString idList(const QList<qint64>& ids) {
    QList<qint64> sorted;
    for (const qint64 id : ids)
        if (id != 0 && !sorted.contains(id))
            sorted << id;
    if (sorted.isEmpty())
        return QString();
    std::sort(sorted.begin(), sorted.end());
    QString text = QStringLiteral(",");
    for (const qint64 id : sorted)
        text += QString::number(id) + QLatin1Char(',');
    return text;
}

// The driver may hand the date column back as text or as a date. Text keeps only its first ten
// characters, parsed as yyyy-MM-dd, so any time part after them is ignored. A NULL gives an
// invalid QDate.
QDate dateOf(const QVariant& v) {
    if (v.isNull())
        return QDate();
    if (v.metaType().id() == QMetaType::QString)
        return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
    return v.toDate();
}

// Two slots are the same only when year, semester half, weekday and pair all match.
bool sameSlot(const conflicts::Slot& a, const conflicts::Slot& b) {
    return a.year == b.year && a.autumn == b.autumn && a.day == b.day && a.pair == b.pair;
}

// NULL and invalid values stay unset instead of turning into 0, so a lesson read back keeps "no
// week bound" apart from week 0.
std::optional<int> optionalInt(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

}  // namespace

// Day and pair go in only when withSlot is set; historyValues sets it only for a move. Optional
// keys and an invalid date are left out altogether, so lessonFromValuesText can tell them apart
// from zero.
QString lessonValuesText(const LessonData& l, bool withSlot) {
    QJsonObject o;
    if (withSlot) {
        o.insert(QStringLiteral("day"), l.slot.day);
        o.insert(QStringLiteral("pair"), l.slot.pair);
    }
    o.insert(QStringLiteral("subGroup"), l.subGroup);
    o.insert(QStringLiteral("parity"), l.parity);
    o.insert(QStringLiteral("studyType"), l.studyType);
    o.insert(QStringLiteral("subject"), l.subject);
    o.insert(QStringLiteral("kafedra"), l.kafedra);
    o.insert(QStringLiteral("teacher"), l.teacher);
    o.insert(QStringLiteral("teacher2"), l.teacher2);
    o.insert(QStringLiteral("auditory"), l.auditory);
    if (l.begWeekKey)
        o.insert(QStringLiteral("begWeek"), *l.begWeekKey);
    if (l.endWeekKey)
        o.insert(QStringLiteral("endWeek"), *l.endWeekKey);
    if (l.timeKey)
        o.insert(QStringLiteral("time"), *l.timeKey);
    if (l.date.isValid())
        o.insert(QStringLiteral("date"), l.date.toString(QStringLiteral("yyyy-MM-dd")));
    o.insert(QStringLiteral("user"), l.user);
    QJsonArray groups;
    for (const qint64 g : l.groups)
        groups.append(g);
    o.insert(QStringLiteral("groups"), groups);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The given slot is the fallback. Day and pair from the text replace it only when both keys are
// present. Any other missing integer key reads as 0, and missing optional keys stay unset.
LessonData lessonFromValuesText(const QString& text, const conflicts::Slot& slot) {
    const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
    LessonData l;
    l.slot = slot;
    if (o.contains(QStringLiteral("day")) && o.contains(QStringLiteral("pair"))) {
        l.slot.day = o.value(QStringLiteral("day")).toInt();
        l.slot.pair = o.value(QStringLiteral("pair")).toInt();
    }
    l.subGroup = o.value(QStringLiteral("subGroup")).toInt();
    l.parity = o.value(QStringLiteral("parity")).toInt();
    l.studyType = o.value(QStringLiteral("studyType")).toInt();
    l.subject = o.value(QStringLiteral("subject")).toInt();
    l.kafedra = o.value(QStringLiteral("kafedra")).toInt();
    l.teacher = o.value(QStringLiteral("teacher")).toInt();
    l.teacher2 = o.value(QStringLiteral("teacher2")).toInt();
    l.auditory = o.value(QStringLiteral("auditory")).toInt();
    if (o.contains(QStringLiteral("begWeek")))
        l.begWeekKey = o.value(QStringLiteral("begWeek")).toInt();
    if (o.contains(QStringLiteral("endWeek")))
        l.endWeekKey = o.value(QStringLiteral("endWeek")).toInt();
    if (o.contains(QStringLiteral("time")))
        l.timeKey = o.value(QStringLiteral("time")).toInt();
    if (o.contains(QStringLiteral("date")))
        l.date = QDate::fromString(o.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd"));
    l.user = o.value(QStringLiteral("user")).toInt();
    for (const QJsonValue g : o.value(QStringLiteral("groups")).toArray())
        l.groups << qint64(g.toDouble());
    return l;
}

// Only parity, the week bounds and the id to exclude describe when the lesson runs. Bounds left
// unset stay at the defaults conflicts::When gives them.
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

// A valid date is bound as text with a midnight time. No date becomes a typed NULL string.
QVariant LessonWriter::dateValue(const QDate& date) {
    return date.isValid() ? QVariant(date.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
                          : QVariant(QMetaType(QMetaType::QString));
}

// The board group joins the busy-group check only. The non-working check uses the lesson's own
// groups. One UNION statement is run, and only when there is a part to run. firstBusyGroup is an
// index into l.groups, the first busy one in list order. busyObjects and offObjects are
// comma-joined names that write compares with the clerk's confirmation.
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
    // A lesson whose two teacher fields hold the same person checks that person once. A zero
    // teacher is skipped.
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
    // Only teachers and the auditory keep names. A busy group counts by id alone, and a group's
    // non-working slot only sets a flag.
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
    // The loop condition stops the scan at the first busy group, so firstBusyGroup keeps the
    // earliest index.
    for (int i = 0; i < l.groups.size() && result.firstBusyGroup < 0; ++i)
        if (busyGroups.contains(l.groups.at(i)))
            result.firstBusyGroup = i;
    result.busyObjects = names(conflicts::BusyTeacher, conflicts::BusyAuditory);
    result.offObjects = names(conflicts::OffTeacher, conflicts::OffAuditory);
    return result;
}

// For example, lock keys 42 for the new slot and 17 for the old one are taken as 17 then 42.
// Without a move, second equals first and only one lock is taken. The second lock is taken with
// pg_advisory_xact_lock, which PostgreSQL releases at commit or rollback. It is taken only on that
// engine.
void LessonWriter::beginSlotTransaction(const conflicts::Slot& slot, const std::optional<conflicts::Slot>& from) {
    // Two slots are locked smaller key first, so that two moves between the same slots in
    // opposite directions cannot wait for each other.
    int first = slotLockKey(slot);
    int second = from ? slotLockKey(*from) : first;
    if (second < first)
        std::swap(first, second);
    try {
        dm_.beginLockedTransaction(kSlotLockClass, first);
        if (second != first && dm_.engine() == Engine::PostgreSQL) {
            // A failure on the second lock rolls back the transaction that the first lock opened,
            // then rethrows, so the outer handler classifies it like a failure on the first lock.
            try {
                dm_.run(QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {kSlotLockClass, second}).finish();
            } catch (const SqlError&) {
                dm_.rollback();
                throw;
            }
        }
    } catch (const SqlError& e) {
        // Another clerk's save of the same pair held the lock longer than this session waits
        // (lock_timeout or statement_timeout); nothing was written, and trying again is all
        // the clerk can do.
        const DbErrorKind kind = classify(e, dm_.engine());
        // Only lock waits that ran out are rewritten into the clerk's message, keeping the
        // driver's error code. Every other error passes through unchanged.
        if (kind != DbErrorKind::Busy && kind != DbErrorKind::Timeout)
            throw;
        throw SqlError(dm_.engine() == Engine::PostgreSQL
                           ? QStringLiteral("Пара сейчас занята сохранением другого пользователя, попробуйте ещё раз.")
                           : QStringLiteral("База данных сейчас занята сохранением другого пользователя, "
                                            "попробуйте ещё раз."),
                       e.code());
    }
}

// A new lesson applies the group rule with its own subgroup and has no slot it moves from.
WriteOutcome LessonWriter::insert(const LessonData& lesson, qint64 boardGroup, const QString& confirmedObjects,
                                  HistoryKind kind) {
    HistoryNote note;
    note.kind = kind;
    return write(0, lesson, lesson.subGroup, boardGroup, confirmedObjects, note);
}

// An edit never checks a board cell. from is the slot the editor loaded the lesson in, and it
// makes the save a move when it differs from lesson.slot.
WriteOutcome LessonWriter::update(int lessonId, const LessonData& lesson, int checkSubGroup,
                                  const QString& confirmedObjects, const std::optional<conflicts::Slot>& from) {
    HistoryNote note;
    note.kind = HistoryKind::Edited;
    return write(lessonId, lesson, checkSubGroup, 0, confirmedObjects, note, from);
}

// Each return below leaves before any write, and the guard rolls back. Busy objects can be passed
// only when the clerk confirmed exactly the same comma-joined text: a list that changed since the
// question gets asked again. Non-working groups and objects cannot be confirmed. moves needs an
// existing lesson and a from slot that differs from the target.
WriteOutcome LessonWriter::write(int lessonId, const LessonData& l, int checkSubGroup, qint64 boardGroup,
                                 const QString& confirmedObjects, const HistoryNote& note,
                                 const std::optional<conflicts::Slot>& from) {
    Rollback guard(dm_);
    const bool moves = lessonId != 0 && from && !sameSlot(*from, l.slot);
    beginSlotTransaction(l.slot, moves ? from : std::nullopt);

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

    std::optional<LessonData> before;
    if (lessonId != 0) {
        // Read under the lock. It gives the state kept as the history's "before", and the slot the
        // lesson really occupies now.
        before = load(lessonId);
        if (!before)
            throw SqlError(QStringLiteral("Занятие уже удалено другим пользователем."));
        // Only the slots locked above may change: a lesson another clerk moved meanwhile is not
        // written from where this save believed it was.
        if (from && !sameSlot(before->slot, *from))
            throw SqlError(QStringLiteral("Занятие перенесено другим пользователем. Откройте его заново."));
    }
    // Lessons without week bounds are stored with weeks 1 to 16. stored carries those values, so
    // the history shows what the row holds.
    const int beg = l.begWeekKey.value_or(1);
    const int end = l.endWeekKey.value_or(16);
    // The history keeps the lesson as it is stored, weeks included, so that its states compare
    // field by field with the states read back from the lesson later.
    LessonData stored = l;
    stored.begWeekKey = beg;
    stored.endWeekKey = end;
    int id = lessonId;
    bool groupsWritten = false;
    if (lessonId == 0) {
        // restoreId is set only by revert, when it re-creates a deleted lesson under its old id.
        const bool withId = note.restoreId != 0;
        const QString insertLesson =
            QStringLiteral("INSERT INTO SCHSchedule (") + (withId ? QStringLiteral("ID, ") : QString()) +
            QStringLiteral("AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, SubGroup, EveryWeek, "
                           "StudyTypeID, SubjectID, EmployeeID, EmployeeID2, KafedraID, AuditoryID, beg_nedeli, end_nedeli, "
                           "ZUR_user, id_time, Sh_Date) VALUES (") +
            (withId ? QStringLiteral("?, ") : QString()) +
            QStringLiteral("?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING ID");
        QString sql = insertLesson;
        QVariantList values;
        if (withId)
            values << note.restoreId;
        // The values follow the column list above one by one. timeKey and date go through the
        // typed-NULL helpers.
        values << l.slot.year << l.slot.autumn << l.slot.day << l.slot.pair << l.subGroup << l.parity << l.studyType
               << l.subject << l.teacher << l.teacher2 << l.kafedra << l.auditory << beg << end << l.user
               << nullable(l.timeKey) << dateValue(l.date);
        // On PostgreSQL the lesson, its stream groups and its history row go in one statement:
        // two round trips fewer.
        groupsWritten = dm_.engine() == Engine::PostgreSQL;
        // The stream-group CTE is added only when there are groups. The history CTE takes the new
        // id from lesson.ID.
        if (groupsWritten) {
            sql = QStringLiteral("WITH lesson AS (") + insertLesson + QStringLiteral(")");
            if (!l.groups.isEmpty()) {
                QStringList rows;
                for (const qint64 g : l.groups) {
                    rows << QStringLiteral("(CAST(? AS INTEGER))");
                    values << g;
                }
                sql += QStringLiteral(", lesson_groups AS (INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) SELECT "
                                      "lesson.ID, g.GroupID FROM lesson CROSS JOIN (VALUES ") +
                       rows.join(QStringLiteral(", ")) + QStringLiteral(") AS g (GroupID))");
            }
            // The history row's values after its lesson id, typed as the columns are.
            const QStringList marks{QStringLiteral("CAST(? AS SMALLINT)"),
                                    QStringLiteral("(SELECT login FROM ZUR_User WHERE id_ZUR_user = ?)"),
                                    QStringLiteral("CAST(? AS INTEGER)"),   QStringLiteral("CAST(? AS SMALLINT)"),
                                    QStringLiteral("CAST(? AS INTEGER)"),   QStringLiteral("CAST(? AS SMALLINT)"),
                                    QStringLiteral("CAST(? AS VARCHAR)"),   QStringLiteral("CAST(? AS VARCHAR)"),
                                    QStringLiteral("CAST(? AS VARCHAR)"),   QStringLiteral("CAST(? AS TEXT)"),
                                    QStringLiteral("CAST(? AS TEXT)"),      QStringLiteral("CAST(? AS INTEGER)")};
            // The history row of an insert has no before state. mid(1) drops its leading lesson id
            // of 0, which lesson.ID supplies in the statement. The twelve values left match the
            // twelve marks one to one.
            values << historyValues(0, l.slot, nullptr, &stored, note, historyUser(l)).mid(1);
            sql += QStringLiteral(", history AS (INSERT INTO SCHScheduleHistory (") + historyColumns() +
                   QStringLiteral(") SELECT lesson.ID, ") + marks.join(QStringLiteral(", ")) +
                   QStringLiteral(" FROM lesson) SELECT ID FROM lesson");
        }
        // Both forms end in a SELECT or RETURNING of the new id. A statement that returns no row
        // fails the whole save.
        QSqlQuery& q = dm_.run(sql, values);
        if (!q.next())
            throw SqlError(QStringLiteral("Сервер не вернул номер нового занятия."));
        id = q.value(0).toInt();
        q.finish();
    } else {
        // The old stream groups go first: the database checks the groups a lesson has against its
        // new weeks, and the old ones may not be those of the saved lesson.
        dm_.execute(QStringLiteral("DELETE FROM SCHScheduleGroups WHERE ScheduleID = ?"), {lessonId});
        // The slot is written only by a move: the database's rules on a lesson's slot then see
        // a lesson without groups, and the new group rows are checked in the new slot.
        QVariantList values{l.studyType, l.subject, l.teacher, l.teacher2, l.kafedra, beg, end, l.auditory,
                            nullable(l.timeKey), dateValue(l.date)};
        if (moves)
            values << l.slot.day << l.slot.pair;
        values << lessonId;
        QSqlQuery& q = dm_.run(
            QStringLiteral("UPDATE SCHSchedule SET StudyTypeID = ?, SubjectID = ?, EmployeeID = ?, EmployeeID2 = ?, "
                           "KafedraID = ?, beg_nedeli = ?, end_nedeli = ?, AuditoryID = ?, id_time = ?, Sh_Date = ?") +
                (moves ? QStringLiteral(", WeekDayID = ?, PairNumber = ?") : QString()) + QStringLiteral(" WHERE ID = ?"),
            values);
        // No row changed means the lesson was deleted after load found it. Throwing lets the guard
        // undo the group delete above.
        if (q.numRowsAffected() == 0)
            throw SqlError(QStringLiteral("Занятие уже удалено другим пользователем."));
    }
    // Stream groups of an update, and of an insert on engines other than PostgreSQL, go in as one
    // multi-row insert of (lesson id, group id) pairs.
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
    // The history row for every update and every non-PostgreSQL insert. An update passes the
    // loaded state as before, and an insert passes null.
    if (!groupsWritten)
        writeHistory(id, l.slot, before ? &*before : nullptr, &stored, note, historyUser(l));
    // After the commit the guard finds no transaction and does nothing.
    dm_.commit();
    outcome.lessonId = id;
    return outcome;
}

// With a parity, only every-week lessons (EveryWeek 0) and lessons of that same parity count. For
// example, parity 2 counts rows with EveryWeek 0 or 2. Parity 0 counts every lesson in the
// auditory at that slot.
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

// Auditory 0 clears the auditory and skips the check. A taken auditory returns false, and the
// guard rolls back the empty transaction. The history keeps the loaded lesson with only the
// auditory changed, under the writer's own author.
bool LessonWriter::changeAuditory(int lessonId, const conflicts::Slot& slot, int parity, int auditory) {
    Rollback guard(dm_);
    beginSlotTransaction(slot);
    if (auditory != 0 && auditoryTaken(slot, parity, auditory))
        return false;
    const std::optional<LessonData> before = load(lessonId);
    if (!before)
        throw SqlError(QStringLiteral("Занятие уже удалено другим пользователем."));
    dm_.execute(QStringLiteral("UPDATE SCHSchedule SET AuditoryID = ? WHERE ID = ?"), {auditory, lessonId});
    LessonData after = *before;
    after.auditory = auditory;
    HistoryNote note;
    note.kind = HistoryKind::AuditoryChanged;
    writeHistory(lessonId, before->slot, &*before, &after, note, author_);
    dm_.commit();
    return true;
}

// A lesson that is already gone returns false instead of throwing, and nothing is written.
bool LessonWriter::remove(int lessonId, const conflicts::Slot& slot) {
    HistoryNote note;
    note.kind = HistoryKind::Deleted;
    Rollback guard(dm_);
    beginSlotTransaction(slot);
    const std::optional<LessonData> before = load(lessonId);
    if (!before)
        return false;
    // The lesson's stream-group rows go with it (the database cascades the delete).
    dm_.execute(QStringLiteral("DELETE FROM SCHSchedule WHERE ID = ?"), {lessonId});
    writeHistory(lessonId, before->slot, &*before, nullptr, note, author_);
    dm_.commit();
    return true;
}

// The order here is the order lessonFrom reads by offset. load reads the group column right after
// these, at index kLessonColumnCount.
QString LessonWriter::lessonColumns() {
    return QStringLiteral("s.AcadYearID, s.IsSemestrAutumn, s.WeekDayID, s.PairNumber, s.SubGroup, s.EveryWeek, "
                          "s.StudyTypeID, s.SubjectID, s.KafedraID, s.EmployeeID, s.EmployeeID2, s.AuditoryID, s.beg_nedeli, "
                          "s.end_nedeli, s.id_time, s.Sh_Date, s.ZUR_user");
}

// first lets the lesson columns start after other columns of the same query.
LessonData LessonWriter::lessonFrom(const QSqlQuery& q, int first) {
    auto at = [&](int column) { return q.value(first + column); };
    LessonData l;
    l.slot.year = at(0).toInt();
    l.slot.autumn = at(1).toInt();
    l.slot.day = at(2).toInt();
    l.slot.pair = at(3).toInt();
    l.subGroup = at(4).toInt();
    l.parity = at(5).toInt();
    l.studyType = at(6).toInt();
    l.subject = at(7).toInt();
    l.kafedra = at(8).toInt();
    l.teacher = at(9).toInt();
    l.teacher2 = at(10).toInt();
    l.auditory = at(11).toInt();
    l.begWeekKey = optionalInt(at(12));
    l.endWeekKey = optionalInt(at(13));
    l.timeKey = optionalInt(at(14));
    l.date = dateOf(at(15));
    l.user = at(16).toInt();
    return l;
}

// The LEFT JOIN gives one row per stream group, or a single row with a NULL group for a lesson
// without groups. The first row fills the fields, and every row adds its group, sorted by the
// ORDER BY. No row at all means no lesson.
std::optional<LessonData> LessonWriter::load(int lessonId) {
    QSqlQuery& q = dm_.run(QStringLiteral("SELECT ") + lessonColumns() +
                               QStringLiteral(", sg.GroupID FROM SCHSchedule s LEFT JOIN SCHScheduleGroups sg ON "
                                              "sg.ScheduleID = s.ID WHERE s.ID = ? ORDER BY sg.GroupID"),
                           {lessonId});
    std::optional<LessonData> found;
    while (q.next()) {
        if (!found)
            found = lessonFrom(q, 0);
        if (!q.value(kLessonColumnCount).isNull())
            found->groups << q.value(kLessonColumnCount).toLongLong();
    }
    q.finish();
    return found;
}

// The order must match historyValues and the PostgreSQL marks in write.
QString LessonWriter::historyColumns() {
    return QStringLiteral("ScheduleID, Kind, UserLogin, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, Groups, "
                          "Teachers, Auditories, ValuesBefore, ValuesAfter, RevertOf");
}

// Groups, teachers and auditories of both states go into the look-up lists, so a search for either
// the old or the new one finds the change. A user id of 0 falls back to the writer's author. The
// slot written is the one passed in, not read from either state.
QVariantList LessonWriter::historyValues(int lessonId, const conflicts::Slot& slot, const LessonData* before,
                                         const LessonData* after, const HistoryNote& note, int userId) const {
    QList<qint64> groups, teachers, auditories;
    for (const LessonData* l : {before, after}) {
        if (!l)
            continue;
        groups << l->groups;
        teachers << l->teacher << l->teacher2;
        auditories << l->auditory;
    }
    const QVariant noText{QMetaType(QMetaType::QString)};
    const bool moved = before && after && !sameSlot(before->slot, after->slot);
    return {lessonId,
            int(note.kind),
            userId != 0 ? userId : author_,
            slot.year,
            slot.autumn,
            slot.day,
            slot.pair,
            idList(groups),
            idList(teachers),
            idList(auditories),
            before ? QVariant(lessonValuesText(*before, moved)) : noText,
            after ? QVariant(lessonValuesText(*after, moved)) : noText,
            note.revertOf != 0 ? QVariant(note.revertOf) : QVariant(QMetaType(QMetaType::Int))};
}

// The history values of an added lesson, which has no before state, for callers that insert
// lessons themselves.
QVariantList LessonWriter::addedHistoryValues(int lessonId, const LessonData& stored, HistoryKind kind) const {
    HistoryNote note;
    note.kind = kind;
    return historyValues(lessonId, stored.slot, nullptr, &stored, note, historyUser(stored));
}

// The third placeholder takes a user id and stores that user's login.
void LessonWriter::writeHistory(int lessonId, const conflicts::Slot& slot, const LessonData* before,
                                const LessonData* after, const HistoryNote& note, int userId) {
    dm_.execute(QStringLiteral("INSERT INTO SCHScheduleHistory (") + historyColumns() +
                    QStringLiteral(") VALUES (?, ?, (SELECT login FROM ZUR_User WHERE id_ZUR_user = ?), ?, ?, ?, ?, ?, ?, "
                                   "?, ?, ?, ?)"),
                historyValues(lessonId, slot, before, after, note, userId));
}

// An empty ValuesBefore marks a change that created the lesson, so undoing it deletes the lesson
// under the slot's lock. Otherwise the earlier state is rebuilt, with the history row's slot as
// fallback. That slot is also the from slot given to write, so a recorded move goes back and write
// refuses a lesson moved since. A lesson no longer present is inserted again under its old id.
WriteOutcome LessonWriter::revert(int historyId, const QString& confirmedObjects) {
    QSqlQuery& q = dm_.run(QStringLiteral("SELECT ScheduleID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                          "ValuesBefore FROM SCHScheduleHistory WHERE ID = ?"),
                           {historyId});
    if (!q.next())
        throw SqlError(QStringLiteral("Запись истории не найдена."));
    const int lessonId = q.value(0).toInt();
    conflicts::Slot slot;
    slot.year = q.value(1).toInt();
    slot.autumn = q.value(2).toInt();
    slot.day = q.value(3).toInt();
    slot.pair = q.value(4).toInt();
    const QString beforeText = q.value(5).toString();
    q.finish();
    HistoryNote note;
    note.kind = HistoryKind::Reverted;
    note.revertOf = historyId;
    if (beforeText.isEmpty()) {
        // The change added the lesson: taking it away again.
        Rollback guard(dm_);
        beginSlotTransaction(slot);
        const std::optional<LessonData> now = load(lessonId);
        if (!now)
            throw SqlError(QStringLiteral("Занятие уже удалено."));
        dm_.execute(QStringLiteral("DELETE FROM SCHSchedule WHERE ID = ?"), {lessonId});
        writeHistory(lessonId, slot, &*now, nullptr, note, author_);
        dm_.commit();
        WriteOutcome outcome;
        outcome.lessonId = lessonId;
        return outcome;
    }
    const LessonData earlier = lessonFromValuesText(beforeText, slot);
    // Read before any transaction, this only chooses between an update and an insert. write
    // repeats its own checks under the lock.
    QSqlQuery& exists = dm_.run(QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE ID = ?"), {lessonId});
    const bool present = exists.next() && exists.value(0).toInt() > 0;
    exists.finish();
    // A move is undone by moving the lesson back from the slot the change took it to.
    if (present)
        return write(lessonId, earlier, earlier.subGroup, 0, confirmedObjects, note, slot);
    note.restoreId = lessonId;
    return write(0, earlier, earlier.subGroup, 0, confirmedObjects, note);
}

}  // namespace tt
