#pragma once
// Writing a lesson and its stream groups in one transaction. Inside the transaction, under a
// lock that serialises the writers of the same slot, the hard rules are checked again: no group
// of the lesson may be busy and the slot must be a working one; a teacher or auditory clash that
// the clerk did not confirm is reported instead of written. Two clerks saving into one slot at
// the same moment can therefore never both succeed.

#include "server/ConflictChecks.h"

#include <QDate>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <optional>

namespace tt {

class TDM;

struct LessonData {
    conflicts::Slot slot;
    int subGroup = 0;
    int parity = 0;
    int studyType = 0;
    int subject = 0;
    int kafedra = 0;
    int teacher = 0;
    int teacher2 = 0;
    int auditory = 0;
    // Keys of the chosen teaching weeks and time; unset when none was chosen.
    std::optional<int> begWeekKey;
    std::optional<int> endWeekKey;
    std::optional<int> timeKey;
    QDate date;  // null when none
    int user = 0;
    QList<qint64> groups;  // the stream groups in list order
};

// The time of a lesson as the clash checks compare it; excludeId is a lesson that never counts
// against it (the edited one, 0 for none).
conflicts::When whenOf(const LessonData& lesson, int excludeId);

// What the checks of a lesson found, in the order the editor reports them.
struct CheckResult {
    bool boardGroupBusy = false;  // the board's own group cannot take the lesson in the cell
    int firstBusyGroup = -1;      // the first busy stream group in list order
    QString busyObjects;          // the busy teacher and auditory, as named to the clerk
    bool groupNotWorking = false;  // the slot is not working for a stream group
    QString offObjects;           // the teacher and auditory for whom the slot is not working
};

// What a write did to a lesson, as its history row says.
enum class HistoryKind { Added = 1, Edited = 2, AuditoryChanged = 3, Deleted = 4, Pasted = 5, Reverted = 6, RolledOver = 7 };

// A lesson's values as a history row keeps them (JSON text), and back; the slot is the row's own.
// A move keeps the slot in the text too (withSlot), so that a revert can take the lesson back.
QString lessonValuesText(const LessonData& lesson, bool withSlot = false);
LessonData lessonFromValuesText(const QString& text, const conflicts::Slot& slot);

// The answer of a write.
struct WriteOutcome {
    enum Kind { Saved, CellTaken, GroupBusy, GroupNotWorking, ObjectNotWorking, ObjectsBusy } kind = Saved;
    int groupIndex = -1;  // GroupBusy: the first busy group in list order
    QString name;         // ObjectNotWorking, ObjectsBusy: the names the check gave
    int lessonId = 0;     // Saved: the lesson's id
};

class LessonWriter {
public:
    explicit LessonWriter(TDM& dm);

    // The clerk whose login the history rows of deletes and auditory changes name (a save names
    // the lesson's own user). On PostgreSQL the server names the clerk of the session anyway.
    void setAuthor(int userId) { author_ = userId; }

    // Inserts a new lesson. confirmedObjects is the teacher/auditory clash the clerk accepted
    // (empty when none). Database errors are thrown after the transaction is rolled back.
    // kind is Added or Pasted, as the history should say.
    WriteOutcome insert(const LessonData& lesson, qint64 boardGroup, const QString& confirmedObjects,
                        HistoryKind kind = HistoryKind::Added);
    // Rewrites an existing lesson (its subgroup and parity stay). from is the slot the lesson is
    // stored in when lesson.slot is another one: the lesson moves there, under the locks of both
    // slots. Without it the lesson stays in its slot.
    WriteOutcome update(int lessonId, const LessonData& lesson, int checkSubGroup, const QString& confirmedObjects,
                        const std::optional<conflicts::Slot>& from = std::nullopt);

    // Whether another lesson of the slot with an overlapping parity uses the auditory.
    bool auditoryTaken(const conflicts::Slot& slot, int parity, int auditory);

    // Changes the auditory of one lesson (0 takes it away) when no other lesson of the slot with
    // an overlapping parity uses it; false when it was taken meanwhile.
    bool changeAuditory(int lessonId, const conflicts::Slot& slot, int parity, int auditory);

    // Deletes a lesson with its stream groups; false when it was deleted meanwhile.
    bool remove(int lessonId, const conflicts::Slot& slot);

    // Brings a lesson back to what it was before the change of history row historyId, through
    // the same checks as a save: an add is undone by deleting the lesson, an edit or auditory
    // change by writing the earlier values, a delete by adding the lesson again under its own
    // id. The revert is a history row of its own. A lesson deleted or brought back meanwhile is
    // thrown as SqlError with a message for the clerk.
    WriteOutcome revert(int historyId, const QString& confirmedObjects);

    // The two keys of the PostgreSQL advisory lock that serialises the writers of one slot.
    static constexpr int kSlotLockClass = conflicts::kSlotLockClass;
    static int slotLockKey(const conflicts::Slot& slot) { return conflicts::slotLockKey(slot); }

    // The bound form of a date: text "yyyy-MM-dd 00:00:00", or NULL.
    static QVariant dateValue(const QDate& date);

    // A lesson's own columns (of SCHSchedule s), in the order lessonFrom reads them from column
    // `first` of a row on; every reader of whole lessons reads them so. The groups are not among
    // them.
    static QString lessonColumns();
    static constexpr int kLessonColumnCount = 17;
    static LessonData lessonFrom(const QSqlQuery& row, int first);

    // For writers of many new lessons at once: the columns of a history row, and the values of
    // the row that records adding the lesson stored as it is (weeks included) under lessonId;
    // the user subquery takes the third value.
    static QString historyColumns();
    QVariantList addedHistoryValues(int lessonId, const LessonData& stored, HistoryKind kind) const;

private:
    // Every check of a lesson in one statement, made by a write under the slot's lock: the board's
    // group in the cell (boardGroup, 0 for none), the stream groups, the teacher and the auditory,
    // busy or not working. lessonId is an edited lesson that never counts against itself (0 for a
    // new one); checkSubGroup is the subgroup the group checks are made for.
    CheckResult check(const LessonData& lesson, int lessonId, int checkSubGroup, qint64 boardGroup);
    struct HistoryNote {
        HistoryKind kind = HistoryKind::Added;
        int restoreId = 0;  // a deleted lesson added again under its own id
        int revertOf = 0;   // the history row a revert undoes
    };
    WriteOutcome write(int lessonId, const LessonData& lesson, int checkSubGroup, qint64 boardGroup,
                       const QString& confirmedObjects, const HistoryNote& note,
                       const std::optional<conflicts::Slot>& from = std::nullopt);
    // The lesson as stored now, read inside the writing transaction; none when it is gone.
    std::optional<LessonData> load(int lessonId);
    // The history row of a write: its values (the columns are historyColumns()).
    // Whom the history row of a save names: the author when one is set, else the lesson's user.
    int historyUser(const LessonData& lesson) const { return author_ != 0 ? author_ : lesson.user; }
    QVariantList historyValues(int lessonId, const conflicts::Slot& slot, const LessonData* before,
                               const LessonData* after, const HistoryNote& note, int userId) const;
    void writeHistory(int lessonId, const conflicts::Slot& slot, const LessonData* before, const LessonData* after,
                      const HistoryNote& note, int userId);
    // Begins the writing transaction holding the lock that serialises the writers of the slot
    // (and of the slot a lesson moves from, when there is one).
    void beginSlotTransaction(const conflicts::Slot& slot, const std::optional<conflicts::Slot>& from = std::nullopt);
    TDM& dm_;
    int author_ = 0;
};

}  // namespace tt
