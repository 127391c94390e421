#pragma once
// The clash rules of the timetable as SQL: when two lessons overlap in time, and which groups,
// teacher and auditory are busy or not working in a slot. The procedures and the lesson writer
// build their statements from these parts, so every check applies the same rules.

#include "Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <optional>

namespace tt::conflicts {

// The slot a check is about.
struct Slot {
    qint64 year = 0;
    int autumn = 0;
    qint64 day = 0;
    qint64 pair = 0;
};

// When a lesson is held: its parity and its range of teaching weeks (keys of nedeli_shedule;
// none means the whole semester). excludeId is a lesson that never counts (the edited one).
struct When {
    qint64 parity = 0;
    std::optional<qint64> begKey;
    std::optional<qint64> endKey;
    qint64 excludeId = 0;
};

// The two keys of the PostgreSQL advisory lock that serialises the writers of one slot; the
// server's own rules take the same lock.
constexpr int kSlotLockClass = 0x54540001;
int slotLockKey(const Slot& slot);

// What a part of a check found; kinds in the order the answers name them.
enum Kind { BusyGroup = 1, BusyTeacher = 2, BusyAuditory = 3, OffGroup = 4, OffTeacher = 5, OffAuditory = 6 };
struct Found {
    int kind = 0;
    qint64 id = 0;
    QString name;  // as a clerk knows the object: group name, teacher's short name, auditory number
};

// Each part is a SELECT of (k, id, name) and appends its bound values in placeholder order.
// Lessons of the given groups that overlap in time with an overlapping subgroup: one row per clash.
QString busyGroupsPart(Engine engine, const Slot& slot, const When& when, const QList<qint64>& groups, qint64 subGroup,
                       QVariantList& values);
// The first lesson that overlaps in time and has the teacher as first or second teacher.
QString busyTeacherPart(Engine engine, const Slot& slot, const When& when, qint64 teacher, QVariantList& values);
// The first lesson that overlaps in time in the auditory.
QString busyAuditoryPart(Engine engine, const Slot& slot, const When& when, qint64 auditory, QVariantList& values);
// Non-working rows of the slot.
QString offGroupsPart(const Slot& slot, const QList<qint64>& groups, QVariantList& values);
QString offTeacherPart(const Slot& slot, qint64 teacher, QVariantList& values);
QString offAuditoryPart(const Slot& slot, qint64 auditory, QVariantList& values);

// Condition "lesson o overlaps in time with the given lesson", in the form the engine runs fastest.
QString overlapCondition(Engine engine, const Slot& slot, const When& when, QVariantList& values);
// The same without the slot: "lesson o, wherever it is in the week, would overlap in time with the
// given lesson if both were in one slot". A search over the whole week reads the lessons of a
// semester once and asks this of each, so that it counts exactly what the checks of one slot count.
QString timeCondition(Engine engine, const When& when, QVariantList& values);
// "Lesson o's subgroup overlaps the given one": the whole group (0) overlaps every subgroup.
QString subGroupCondition(qint64 subGroup, QVariantList& values);

// Runs the parts as one statement; rows ordered by kind.
QList<Found> run(const QSqlDatabase& db, const QStringList& parts, const QVariantList& values);
// The same in two steps, for a caller that runs statements its own way: the statement of the
// parts (not empty), and the rows of its result.
QString statement(const QStringList& parts);
QList<Found> read(QSqlQuery& result);

}  // namespace tt::conflicts
