#pragma once
// Deleting one lesson of the board's focused cell, chosen by week parity and subgroup.

#include "LessonInCell.h"
#include "shell/UserInteraction.h"

namespace tt {

class TformSCHEDULEDeleteSchedule : public ModalDialog {
public:
    explicit TformSCHEDULEDeleteSchedule(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSCHEDULEDeleteSchedule"); }
    static QString caption() { return QStringLiteral("Удалить занятие"); }

    LessonInCell cell;
    // The read-only boxes.
    QString EditGroups;
    QString EditSubjectName;
    QString EditStudyTypeName;
    QString EditKafedraName;
    QString EditFIO;
    QString EditAuditoryName;

    void FormShow();
    void cbEveryWeekClick();
    void cbSubGroupClick();
    void cmdOKClick();
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    AppContext& ctx_;
};

}  // namespace tt
