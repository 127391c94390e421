#pragma once
// The occupancy view (child window 9): the week of up to three objects at once, a group, a
// teacher and an auditory, for one academic year and semester. Every cell lists the lessons of
// the chosen objects in the slot, odd weeks above the hyphen line and even weeks below it. It
// only reads; it works whether the board is open or not.

#include "base/ScheduleCodes.h"
#include "pickers/PickerContext.h"
#include "reference/ListWindow.h"
#include "shell/ChildWindow.h"
#include "shell/QueryObject.h"
#include "shell/WindowState.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <array>

namespace tt {

class ModalDialog;

class TformSCHEDULEView : public ChildWindow, public YearSemesterChoice {
public:
    static constexpr int kNumber = 9;
    // The line between the odd-week and the even-week half of a cell.
    static QString hyphenLine() { return QString(44, QLatin1Char('-')); }

    explicit TformSCHEDULEView(AppContext& ctx);

    Choice cbDepartment;  // all faculties, not only the user's
    QStringList strDepartmentIDs;
    Choice cbEducationForm;
    QStringList strEducationFormIDs;
    Choice cbGroup;  // item 0 is "<не выбрана>" with an empty id
    QStringList strGroupIDs;
    QString EditEmployeeFIO;
    QString EditAuditoryName;
    int SELECTEmployeeID = 0;
    int SELECTAuditoryID = 0;

    ActionState ActionSelectGroup{QStringLiteral("Выбрать группу"), true, false};  // hidden: the drop-down chooses the group
    ActionState ActionSelectEmployee{QStringLiteral("Выбрать преподавателя")};
    ActionState ActionSelectAuditory{QStringLiteral("Выбрать аудиторию")};
    ActionState ActionRefresh{QStringLiteral("Обновить")};

    QueryObject ADOQScheduleByGroup;
    QueryObject ADOQScheduleByEmployee;
    QueryObject ADOQScheduleByAuditory;

    // GridScheduleView: the text of the cell of pair 1..11 and day 1..6.
    const QString& cell(int pair, int day) const { return cells_.at(pair - 1).at(day - 1); }
    // The grid's focused cell (row = pair - 1, column = day, 0 is the pair column); the widget
    // keeps it up to date, and a refresh puts the focus back on it.
    int focusedRow = 0;
    int focusedColumn = 1;

    void FormShow() override;
    void FormClose() override;
    void cbDepartmentClick();
    void cbAcademicYearClick() { FillOccupancyGrid(); }
    void cbSemestrClick() { FillOccupancyGrid(); }
    void cbEducationFormClick();
    void cbGroupClick() { FillOccupancyGrid(); }
    void cmdClearGroupClick();
    void cmdClearEmployeeClick();
    void cmdClearAuditoryClick();
    void cmdRefreshClick() { ActionRefreshExecute(); }
    void ActionRefreshExecute();
    void ActionSelectEmployeeExecute();
    void ActionSelectAuditoryExecute();

    void ClearOccupancyGrid();
    void FillOccupancyGrid();

    // Another clerk's change of the chosen group, teacher or auditory in the chosen year and
    // semester refreshes the grid, keeping the focused cell; while a picker of the view is open
    // the refresh waits until it closes.
    bool affectedBy(const Change& change) const override;
    void refreshForChange() override;
    bool refreshPending = false;

    // The fill's statements, with their values. A group's lessons come from the lesson view at
    // once (its index leads with the group, year and semester). A teacher's (first or second) and
    // an auditory's lessons of the year and semester are found first on the lessons themselves,
    // whose indexes lead with them, and then read from the lesson view by their ids.
    struct Statement {
        QString sql;
        QVariantList values;
    };
    static Statement groupLessons(int yearId, int semesterFlag, int groupId);
    static Statement teacherLessonIds(int yearId, int semesterFlag, int teacherId);
    static Statement auditoryLessonIds(int yearId, int semesterFlag, int auditoryId);
    static Statement lessonsWithIds(const QVariantList& ids);

    int groupId() const;
    int facultyId() const;
    // What the view hands the pickers it opens.
    PickerOrigin pickerOrigin() const;

private:
    void LoadDepartments();
    void LoadEducationForms();
    void LoadGroups();
    bool showPicker(ModalDialog& picker);
    bool pickerOpen_ = false;
    bool objectButtonsWork() const { return cbAcademicYear.chosen() && cbDepartment.chosen(); }

    std::array<std::array<QString, codes::kWeekDays>, codes::kPairs> cells_;
    QString pickedBuildingId_;
};

}  // namespace tt
