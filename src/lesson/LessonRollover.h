#pragma once
// Copying a semester's timetable of a faculty, a course or chosen groups into another academic
// year and semester. Every lesson goes through the clash rules of a save (LessonWriter), against
// what the target holds and against the lessons copied before it; the rules are evaluated in
// memory over a few bulk reads, so that a faculty of thousands of lessons costs a handful of
// statements, not several per lesson. Nothing is written before the clerk has seen the preview,
// and the copy is one transaction: all of it or nothing.

#include "LessonWriter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tt {

class TDM;
class UserInteraction;

struct RolloverRequest {
    int fromYear = 0;
    int fromAutumn = 1;
    int toYear = 0;
    int toAutumn = 1;
    int faculty = 0;        // 0: every faculty
    int course = 0;         // 0: every course; a course of the groups in the source year
    QList<qint64> groups;   // empty: every group of the faculty and course
    bool copyOutsidePlan = false;   // false: a subject outside the group's target plan skips the lesson
    bool dropBusyAuditory = true;   // false: a busy auditory skips the lesson
    int user = 0;                   // the clerk named as the copies' author
    // The faculties a clerk may work on; none for the database's administrator.
    std::optional<QList<int>> allowedFaculties;
};

struct RolloverItem {
    enum Decision { Copy, CopyWithoutAuditory, Skip };
    int sourceId = 0;
    LessonData lesson;  // as it is written into the target (its slot is the target's)
    Decision decision = Copy;
    QString reason;     // Skip: why; CopyWithoutAuditory: which auditory was busy
    // The source lesson as the clerk knows it.
    QString groupNames;
    QString subjectName;
    QString teacherNames;
    QString auditoryName;
    // StudyTypeID, SubjectID, KafedraID and Sh_Date as the source stores them (NULL stays NULL).
    QVariantList storedColumns;
};

struct RolloverPlan {
    QString refusal;  // not empty: nothing can be copied, and why
    QList<RolloverItem> items;
    int copied = 0;            // with their auditory
    int withoutAuditory = 0;
    int skipped = 0;
    bool refused() const { return !refusal.isEmpty(); }
    // Whether both plans decide every lesson alike.
    bool sameDecisions(const RolloverPlan& other) const;
};

struct RolloverOutcome {
    enum Kind { Done, Refused, Cancelled, Changed } kind = Done;
    QString message;     // Refused, Changed: for the clerk
    QList<int> newIds;   // Done: the copies, in the order of the plan's copied items
};

class LessonRollover {
public:
    explicit LessonRollover(TDM& dm);

    // The preview: what a copy would do now. Reads only.
    RolloverPlan preview(const RolloverRequest& request);

    // Copies what the preview promised. Inside the writing transaction (the lock that serialises
    // rollovers of the target semester, then the slot locks of the saves, in key order) the plan
    // is made again; when it differs from the preview (another clerk wrote meanwhile) nothing is
    // written and the outcome is Changed. ui shows progress and may cancel (nothing is written
    // then); it may be null. A database failure rolls everything back and is thrown as SqlError.
    RolloverOutcome apply(const RolloverRequest& request, const RolloverPlan& previewed, UserInteraction* ui);

    // Lessons per written statement (tests make it small to fail between statements).
    void setChunkSize(int lessons) { chunk_ = qMax(1, lessons); }

    // The lock space of the PostgreSQL advisory lock that serialises rollovers into one semester.
    static constexpr int kRolloverLockClass = 0x54540002;

    // The reasons, as the lesson editor words them.
    static QString groupBusyText(const QString& group);
    static QString groupOffText(const QString& groups);
    static QString objectsBusyText(const QString& names);
    static QString objectOffText(const QString& names);

private:
    struct Loaded;
    RolloverPlan plan(const RolloverRequest& request);
    TDM& dm_;
    int chunk_ = 200;
};

}  // namespace tt
