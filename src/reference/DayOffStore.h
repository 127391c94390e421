#pragma once
// The non-working slots of teachers, groups and auditories, per academic year and semester: one
// row per slot in the table of the kind. The lesson checks read the same tables.

#include "SlotMarks.h"

#include <QString>
#include <QStringList>

namespace tt {

class TDM;

enum class DayOffKind { Employee, Group, Auditory };

struct DayOffTable {
    QString table;        // SCHDayOffEmployees, SCHDayOffGroups, SCHDayOffAuditories
    QString column;       // EmployeeID, GroupID, AuditoryID
    QString ownerTable;   // where the teacher, group or auditory itself is
    QString ownerKey;
    QString ownerGone;    // said when it is no longer there
};

const DayOffTable& dayOffTable(DayOffKind kind);

// The stored slots of one teacher (group, auditory) in a year and semester (flag 1 autumn, 0
// spring). Rows outside the week are ignored.
SlotMarks loadDayOffSlots(TDM& dm, DayOffKind kind, int yearId, int semesterFlag, int ownerId);

// The lessons the teacher (group, auditory) has in the year and semester at the given slots, one
// line each, by day and pair: "Пн, 2 пара: ИВТ-11 — лек Математический анализ, Петров П.П.,
// ауд. 101". A lesson of several stream groups is one line with all its groups.
QStringList lessonsAtSlots(TDM& dm, DayOffKind kind, int yearId, int semesterFlag, int ownerId, const SlotMarks& wanted);

enum class DayOffSaveResult { Saved, OwnerGone };

// Replaces the stored slots by the marked ones in one transaction: one delete and one insert
// of every marked slot, whatever their number. Two clerks saving the same teacher at once: the
// later save replaces the earlier one whole. When the teacher (group, auditory) was deleted
// meanwhile nothing is written (OwnerGone). A failure is thrown as SqlError after the rollback.
DayOffSaveResult saveDayOffSlots(TDM& dm, DayOffKind kind, int yearId, int semesterFlag, int ownerId,
                                 const SlotMarks& marks);

}  // namespace tt
