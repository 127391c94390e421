#pragma once
// The list of the lessons of the board's academic year and semester that have no auditory yet.

#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"

#include <QString>

namespace tt {

class AppContext;

class TformSCHEDULECheckAuditoryEngagement : public ModalDialog {
public:
    explicit TformSCHEDULECheckAuditoryEngagement(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformSCHEDULECheckAuditoryEngagement"); }
    static QString caption() { return QStringLiteral("Список занятий с неустановленными аудиториями"); }

    QueryObject ADOQSchedList;

    void FormShow();
    void cmdCancelClick() { closeWith(mrCancel); }

    // The calculated fields of a row of the list.
    QString strSubGroup(int row) const;
    QString strEveryWeek(int row) const;
    QString strWeekDay(int row) const;
    int rowCount() const { return ADOQSchedList.recordCount(); }

private:
    void LoadLessonsWithoutAuditory();
    AppContext& ctx_;
};

}  // namespace tt
