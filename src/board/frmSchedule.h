#pragma once
// The schedule board: the filter row, the week grid of one group, the server checks of a cell,
// the lesson actions and the lesson clipboard. It is the context every lesson dialog reads, which
// they see only as a LessonBoard.

#include "ScheduleCell.h"
#include "base/ScheduleCodes.h"
#include "lesson/LessonBoard.h"
#include "shell/ChildWindow.h"
#include "shell/QueryObject.h"
#include "shell/WindowState.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tt {

class AppContext;
class ModalDialog;

class TformSchedule : public ChildWindow, public LessonBoard {
public:
    static constexpr int kNumber = kScheduleBoardNumber;
    explicit TformSchedule(AppContext& ctx);

    // Filter panel.
    Choice cbDepartment;
    Choice cbAcademicYear;
    Choice cbSemestr;
    Choice cbEducationForm;
    Choice cbCourse;
    Choice cbGroup;
    QStringList strEducationFormIDs;
    QStringList strAcadYearIDs;
    QStringList strGroupIDs;
    int IsSemestrAutumn = 1;
    QString Label4 = QStringLiteral(".");
    bool gridVisible = false;

    // The grid: texts of the day cells (row = pair - 1, column = day - 1), the occupancy marks
    // (pair-major) and the focused cell (column 0 is the pair column).
    std::array<std::array<QString, codes::kWeekDays>, codes::kPairs> cellText;
    std::array<quint8, codes::kPairs * codes::kWeekDays> ArrLessons{};
    int focusedRow = -1;
    int focusedColumn = -1;
    int mark(int pair, int day) const { return ArrLessons[(pair - 1) * codes::kWeekDays + (day - 1)]; }

    // The board's lesson rows; after a fill they stay loaded without a filter.
    QueryObject ADOQSchedule;

    // The lesson clipboard.
    int CopyWeekDay = 0;
    int CopyPairNumber = 0;
    int CopyEveryWeek = 0;

    // Actions and the report button.
    ActionState ActionAdd{QStringLiteral("Добавить занятие")};
    ActionState ActionEdit{QStringLiteral("Редактировать занятие")};
    ActionState ActionDelete{QStringLiteral("Удалить занятие")};
    ActionState ActionRefresh{QStringLiteral("Обновить")};
    ActionState ActionChangeAuditory{QStringLiteral("Переместить занятие в другую аудиторию")};
    ActionState ActionFindSlot{QStringLiteral("Подобрать время...")};
    ActionState ActionCopyLesson{QStringLiteral("Копировать занятие")};
    ActionState ActionCopyLesson2{QStringLiteral("Копировать четное занятие")};
    ActionState ActionPasteLesson{QStringLiteral("Вставить занятие")};
    ActionState ActionHistory{QStringLiteral("История занятий в ячейке")};
    ActionState ActionGroupHistory{QStringLiteral("История занятий группы за семестр")};
    ActionState ActionCheckAuditoryEngagement{QStringLiteral("Вывести список занятий с неустановленными аудиториями")};
    ActionState ActionExportByEmployees{QStringLiteral("Экспорт расписания по преподавателям")};
    ActionState ActionExportByGroups1{QStringLiteral("Экспорт расписания по группам факультета (по 1 гр.)")};
    ActionState ActionExportByGroups2{QStringLiteral("Экспорт расписания по группам факультета (по 2 гр.)")};
    ActionState ActionExportNagruzkiGroups{QStringLiteral("Экспорт нагрузок групп")};
    QString ToolButtonCopyLessonHint = QStringLiteral("Копировать");
    bool cxButton1Enabled = false;  // "Отчет"

    // Window events and filter handlers.
    void FormShow() override;
    void cbDepartmentClick();
    void cbEducationFormClick();
    void cbCourseClick();
    void cbAcademicYearClick();
    void cbSemestrClick();
    void cbGroupClick();

    void FillScheduleGrid();
    void ClearScheduleGrid();

    // Server checks of a cell of the chosen group.
    bool LessonExists(int weekDay, int pairNumber, int everyWeek) override;
    bool AllowLessonArrange(int weekDay, int pairNumber, int everyWeek, int subGroup,
                            std::optional<int> begWeekKey = std::nullopt, std::optional<int> endWeekKey = std::nullopt);
    int IsScheduleCellFull(int weekDay, int pairNumber) override;
    QString GetSpecialityID(const QString& groupId);
    int GetSemestrN(const QString& groupId);
    // The lookups behind the two above are LessonBoard::specialityOfGroupSql() and
    // courseOfGroupSql(). The semester number is twice the course, less semesterShift().
    int semesterShift() const override { return cbSemestr.index == 0 ? 1 : 0; }

    // Actions.
    void ActionAddExecute();
    void ActionEditExecute();
    void ActionDeleteExecute();
    void ActionRefreshExecute();
    void ActionChangeAuditoryExecute();
    // The lesson editor for the cell's lesson (a new one on an empty cell), opening with the
    // places where the lesson fits.
    void ActionFindSlotExecute();
    void ActionCopyLessonExecute();
    void ActionCopyLesson2Execute();
    void ActionPasteLessonExecute();
    void ActionCheckAuditoryEngagementExecute();
    // "История": the changes of the focused cell's lessons of the group, or of the group's whole
    // semester; the board refreshes when a change was reverted there.
    void ActionHistoryExecute();
    void ActionGroupHistoryExecute();

    // Another clerk's change of the board's group in its year and semester refreshes the grid,
    // keeping the focused cell and the lesson clipboard; while a dialog of the board is open the
    // refresh waits until it closes.
    bool affectedBy(const Change& change) const override;
    void refreshForChange() override;
    bool refreshPending = false;
    // The spreadsheet exports. They read their own rows: the board's lessons stay as they are.
    void ActionExportByEmployeesExecute();
    void ActionExportByGroups1Execute();
    void ActionExportByGroups2Execute();
    void ActionExportNagruzkiGroupsExecute();
    // Where the exports find their templates and write their workbooks; empty: the program's
    // template folders (base/ProgramPlaces.h), and the "Расписание" folder of the user's documents.
    QString exportTemplatesFolder;
    QString exportOutputFolder;
    // The file the last export wrote; empty when it wrote none.
    QString lastExportFile;
    void GridScheduleTVDblClick();
    // The focused cell changed (row or column): updates the copy actions.
    void GridScheduleTVFocusedItemChanged();
    void setFocusedCell(int row, int column);

    // Report links.
    void N15Click();  // "Отчет факультета данного курса"
    void N20Click();  // "Расписание кафедры"
    void N16Click();  // "Расписание преподавателя"
    void N18Click();  // "Загруженность одной аудитории"
    void N19Click();  // "Загруженность одного корпуса"
    void N21Click();  // "Расписание группы"
    void cxButton1Click();  // "Отчет"

    // "Справочник".
    void N11Click();  // "Просмотр учебного план": the plan viewer, on the board's group

    // The older reference editors of the "Справочник" menu.
    void N9Click();   // "Аудитории"
    void N13Click();  // "Дисциплины"
    void N22Click();  // "Дисциплины исключения"
    void N24Click();  // "Новые преподаватели"

    // The board as the dialogs read it.
    bool academicYearChosen() const override { return cbAcademicYear.chosen(); }
    QString academicYearId() const override;
    int semesterFlag() const override { return IsSemestrAutumn; }
    QString groupId() const override;
    QString groupName() const override { return cbGroup.text(); }
    QString facultyId() const override;
    int focusedDay() const override { return focusedColumn; }
    int focusedPair() const override { return focusedRow + 1; }
    bool hasFocusedCell() const { return focusedRow >= 0 && focusedRow < codes::kPairs && focusedColumn >= 1 && focusedColumn <= codes::kWeekDays; }

    // The dialog the board shows now; the pickers read the open lesson editor through it.
    ModalDialog* openDialog = nullptr;
    ModalDialog* shownDialog() const override { return openDialog; }
    const QueryObject& boardLessons() const override { return ADOQSchedule; }
    int copiedWeekDay() const override { return CopyWeekDay; }
    int copiedPairNumber() const override { return CopyPairNumber; }
    int copiedEveryWeek() const override { return CopyEveryWeek; }

private:
    void LoadDepartments();
    void LoadEducationForms();
    void RestoreSemestr();
    void LoadAcademicYears();
    void LoadGroups();
    void ShowSpeciality();
    void EmptyClipboard();
    void CopyLesson(bool evenOnly);
    // The common checks of the lesson actions; false when the action stops.
    bool CheckYearGroupCell();
    // Shows a dialog of the board modally; true when it ended with OK.
    bool ShowDialog(ModalDialog& dialog);
    bool ShowLessonDialog(const QString& formName, int tag);
    void ShowHistory(bool wholeSemester);
    void OpenReport(const QString& reportName);
    void SetCopyCaption(const QString& caption);
    void RunExport(int kind);
};

}  // namespace tt
