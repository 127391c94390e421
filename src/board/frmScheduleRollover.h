#pragma once
// The window "Перенос расписания": a faculty's timetable of one academic year and semester (all
// of it, a course or a group) copied into another year and semester through LessonRollover. The
// clerk sees the preview (counts and every lesson skipped or copied without its auditory, with
// the reason) before anything is written, copies with progress and a way to stop, and writes
// the list into a workbook.

#include "lesson/LessonRollover.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <QList>
#include <QStringList>

namespace tt {

class AppContext;

class TformScheduleRollover : public ModalDialog {
public:
    explicit TformScheduleRollover(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformScheduleRollover"); }
    static QString caption() { return QStringLiteral("Перенос расписания"); }
    static QString templateFileName() { return QStringLiteral("Перенос расписания.xltx"); }
    // The grid's columns.
    static QStringList gridColumns();

    // The choices, with the ids parallel to their items.
    Choice cbDepartment;
    Choice cbCourse;  // "<все курсы>" first
    QStringList strCourseIDs;
    Choice cbGroup;  // "<все группы>" first
    QStringList strGroupIDs;
    Choice cbFromYear, cbToYear;
    QStringList strYearIDs;
    Choice cbFromSemestr, cbToSemestr;  // "Осенний", "Весенний"
    bool chkCopyOutsidePlan = false;
    bool chkSkipBusyAuditory = false;

    // What the window shows after a preview.
    QString LabelCounts;
    QList<QStringList> gridRows;
    bool btnApplyEnabled = false;
    bool btnReportEnabled = false;

    // Where the report goes (empty: the "Расписание" folder of the user's documents) and where its
    // template is found (empty: the program's template folders).
    QString outputFolder;
    QString templatesFolder;

    void FormShow();
    void cbDepartmentClick();
    void cbCourseClick();
    // Any other choice changed: the preview no longer holds.
    void OptionsChange();
    void btnPreviewClick();
    void btnApplyClick();
    // The path of the written workbook, or empty.
    QString btnReportClick();
    void cmdCloseClick() { closeWith(mrCancel); }

private:
    RolloverRequest request() const;
    void showPlan();
    AppContext& ctx_;
    RolloverPlan plan_;
    bool previewed_ = false;
};

}  // namespace tt
