#pragma once
// The list of the lessons of the board's academic year and semester that have no auditory yet.

#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"

#include <QString>
#include <functional>

namespace tt {

class AppContext;

class TformSCHEDULECheckAuditoryEngagement : public ModalDialog {
public:
    explicit TformSCHEDULECheckAuditoryEngagement(AppContext& ctx);
    ~TformSCHEDULECheckAuditoryEngagement() override;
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

    // Another clerk's lesson write of the semester reads the list again, on the same row when it
    // is still listed; the window shows it again through this.
    std::function<void()> onLiveRefresh;

private:
    void LoadLessonsWithoutAuditory();
    void followChanges();
    AppContext& ctx_;
    int year_ = 0;
    int autumn_ = -1;
    int feedToken_ = 0;
    quint64 refreshedBatch_ = 0;
};

}  // namespace tt
