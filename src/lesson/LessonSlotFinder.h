#pragma once
// Where a lesson can go: every slot of the week, whether the save would take the lesson there
// without a question, and why not. The week is read at once (the semester's lessons of the
// lesson's groups and teachers with their non-working slots, then the auditories of the lesson's
// auditory type with their busy and non-working slots), and every lesson read is judged by the
// same SQL condition the save's checks use, so the list and the save never disagree.

#include "LessonWriter.h"

#include <QList>
#include <QString>

namespace tt {

class TDM;

// An auditory offered in a slot.
struct SlotAuditory {
    int id = 0;
    QString number;
    int building = 0;
    QString buildingName;
};

// Why a slot does not take the lesson: the object, as the save's messages name it, and the text
// the clerk reads.
struct SlotObstacle {
    int kind = 0;  // conflicts::Kind
    qint64 id = 0;
    QString name;
    QString text;
};

struct SlotOption {
    int day = 0;
    int pair = 0;
    bool fits = false;
    bool current = false;  // the slot the lesson is in now
    // Fitting slots: the free auditories of the lesson's type, the one to take first.
    QList<SlotAuditory> auditories;
    // Slots that do not fit: what stands in the way, in the order the save would report it.
    QList<SlotObstacle> obstacles;
    // The ranking: new gaps in the groups' day, in the teachers' day, neighbouring lessons in
    // another building than the first auditory offered.
    int groupGaps = 0;
    int teacherGaps = 0;
    int otherBuildings = 0;
    QString reason() const;
};

class LessonSlotFinder {
public:
    explicit LessonSlotFinder(TDM& dm);

    // Every slot of the week (6 days by the board's pairs) for the lesson as the editor would save
    // it. lessonId is the edited lesson (0 for a new one): it never stands in its own way.
    // checkSubGroup is the subgroup the group rule is applied for, as the save applies it.
    // Fitting slots come first, best first; the others follow by day and pair.
    QList<SlotOption> find(const LessonData& lesson, int lessonId, int checkSubGroup);

    // The ranking in one line, for the window.
    static QString rankingRule();

private:
    TDM& dm_;
};

}  // namespace tt
