#pragma once
// Moving one lesson of the board's focused cell to a free auditory, or taking its auditory away.

#include "LessonInCell.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"

namespace tt {

class TformSCHEDULEChangeAuditory : public ModalDialog {
public:
    explicit TformSCHEDULEChangeAuditory(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSCHEDULEChangeAuditory"); }
    static QString caption() { return QStringLiteral("Сменить аудиторию"); }

    LessonInCell cell;
    QString EditOldAuditoryName;
    QString EditGroups;
    QString EditSubjectName;
    QString EditFIO;
    QString EditStudyTypeName;
    QString EditSubGroup;
    QString EditKafedraName;
    // The free auditories; the grid's current row is the query's current row.
    QueryObject ADOQFreeAuditory;
    bool chkUnsetAuditory = false;
    bool gridVisible() const { return !chkUnsetAuditory; }

    void FormShow();
    void cbEveryWeekClick();
    void cbSubGroupClick();
    void LoadFreeAuditories();
    void chkUnsetAuditoryClick() {}
    void cmdOKClick();
    void DBGridAuditoryTVDblClick() { cmdOKClick(); }
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    AppContext& ctx_;
};

}  // namespace tt
