#pragma once
// "Подобрать время": the places of the week where the lesson of the open editor fits, best first,
// then those where it does not, each with its reason; the free auditories of the chosen place.
// Applying hands the place and the auditory back to the editor, which saves nothing until its OK.

#include "LessonSlotFinder.h"
#include "shell/UserInteraction.h"

#include <QStringList>

namespace tt {

class AppContext;

class TformSlotChoice : public ModalDialog {
public:
    explicit TformSlotChoice(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSlotChoice"); }
    static QString caption() { return QStringLiteral("Подобрать время"); }

    // What the opener sets before showing the window: the lesson as it would be saved, the edited
    // lesson (0 for a new one) and the subgroup its group checks are made for.
    LessonData lesson;
    int lessonId = 0;
    int checkSubGroup = 0;

    // The list: one row per slot, with its columns' texts.
    QList<SlotOption> places;
    static QStringList columns();
    QStringList rowTexts(int row) const;
    int slotIndex = -1;
    // The free auditories of the chosen slot, and the one chosen.
    QStringList auditoryTexts;
    int auditoryIndex = -1;
    QString rankingRule;
    QString summary;  // how many places fit

    // Set when the clerk applied a place.
    int pickedDay = 0;
    int pickedPair = 0;
    int pickedAuditoryId = 0;
    QString pickedAuditoryName;

    void FormShow();
    void gridSlotsClick(int row);
    void gridAuditoriesClick(int row) { auditoryIndex = row; }
    void cmdApplyClick();
    void gridSlotsDblClick() { cmdApplyClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    AppContext& ctx_;
};

}  // namespace tt
