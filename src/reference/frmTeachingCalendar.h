#pragma once
// The window "Календарь учебного года" of "Справочник": the first day, first week number and
// number of teaching weeks of every semester of every academic year, the bell times of the
// pairs, the time zone and the site name of the published calendars. The clerk edits them as
// texts; a save reads them, checks them as a whole (TeachingCalendar) and writes them together.

#include "TeachingCalendar.h"
#include "shell/UserInteraction.h"

#include <QList>
#include <QStringList>

namespace tt {

class AppContext;

class TformTeachingCalendar : public ModalDialog {
public:
    explicit TformTeachingCalendar(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformTeachingCalendar"); }
    static QString caption() { return QStringLiteral("Календарь учебного года"); }
    static QStringList semesterColumns();

    struct SemesterRow {
        int yearId = 0;
        int yearStart = 0;
        QString yearName;
        int autumn = 1;
        QString firstDay;   // "01.09.2026"; empty: the semester has no calendar
        QString firstWeek;  // "1"
        QString weekCount;  // "18"
    };
    QList<SemesterRow> semesterRows;  // every year's autumn and spring
    QStringList bellRows;             // pair 1..11: "08:30-10:05" or empty
    QString timeZone;
    QString siteName;
    // What the last save refused, shown under the grids; empty after a good save.
    QString LabelProblems;

    void FormShow();
    // Reads, checks and writes; false (and the problems in LabelProblems, and a message) when
    // something is wrong.
    bool btnSaveClick();
    void cmdCloseClick() { closeWith(mrCancel); }

    // The rows as a calendar; what does not read goes to problems.
    TeachingCalendar calendarOfRows(QStringList& problems) const;

private:
    AppContext& ctx_;
};

}  // namespace tt
