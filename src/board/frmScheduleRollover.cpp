/*
 * The rollover window fills its year, department, course and group choices from the database,
 * builds a RolloverRequest from them and asks LessonRollover for a plan before anything is
 * written. FormShow loads the years and semesters and then calls cbDepartmentClick, which reloads
 * the courses and calls cbCourseClick, which reloads the groups and ends in OptionsChange; so any
 * filter change drops the preview. btnApplyClick runs a preview itself when none holds, then
 * applies the held plan_ and reacts to the outcome. btnReportClick writes the rows of the last
 * preview into a new workbook built from a template.
 */
#include "frmScheduleRollover.h"

#include "views/ScheduleExports.h"
#include "shell/DataMod.h"
#include "base/ProgramPlaces.h"
#include "base/ScheduleCodes.h"
#include "shell/UnitCommon.h"
#include "spreadsheet/Workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace tt {

using xlsx::Sheet;
using xlsx::SpreadsheetError;
using xlsx::Workbook;

namespace {

// The id parallel to the chosen item, or an empty id when nothing is chosen; the callers turn it
// into an int with toInt.
QString at(const QStringList& ids, const Choice& choice) { return choice.chosen() ? ids.value(choice.index) : QString(); }

// showPlan never passes Copy items here, so any decision other than Skip reads as copied without
// its auditory.
QString decisionText(RolloverItem::Decision d) {
    return d == RolloverItem::Skip ? QStringLiteral("пропущено") : QStringLiteral("без аудитории");
}

}  // namespace

TformScheduleRollover::TformScheduleRollover(AppContext& ctx) : ctx_(ctx) {}

QStringList TformScheduleRollover::gridColumns() {
    return {QStringLiteral("День"),          QStringLiteral("Пара"),      QStringLiteral("Группы"),
            QStringLiteral("Дисциплина"),    QStringLiteral("Преподаватель"), QStringLiteral("Аудитория"),
            QStringLiteral("Итог"),          QStringLiteral("Причина")};
}

// The department is the remembered one, or the first when the remembered id is not among the
// user's faculties (indexOf gives -1, and qMax raises it to 0); it is left unchosen only when the
// user has no faculties.
void TformScheduleRollover::FormShow() {
    cbDepartment.items = ctx_.UserFacultyNames;
    cbDepartment.index = ctx_.UserFacultyIDs.isEmpty() ? -1 : qMax(0, int(ctx_.UserFacultyIDs.indexOf(ctx_.RememberedDepartmentID)));
    cbFromYear.clear();
    strYearIDs.clear();
    // The years are ordered by u_god, then by id, so the item just before a year in the list is
    // the one sorting just before it; the index arithmetic below relies on that order.
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT id_a_year, p32 FROM a_year ORDER BY u_god, id_a_year"));
    while (q.next()) {
        strYearIDs << q.value(0).toString();
        cbFromYear.items << q.value(1).toString();
    }
    q.finish();
    cbToYear.items = cbFromYear.items;
    // Last year's timetable into the remembered (current) year, the usual case.
    const int current = int(strYearIDs.indexOf(ctx_.RememberedAcadYearID));
    // The target year is the remembered year, or the last year loaded; the source is the year
    // before it, never below index 0. Example: with years [A, B, C] and B remembered, the target
    // is B (1) and the source is A (0); with no match, the target is C (2) and the source is B
    // (1).
    cbToYear.index = current >= 0 ? current : int(strYearIDs.size()) - 1;
    cbFromYear.index = qMax(0, cbToYear.index - 1);
    cbFromSemestr.items = cbToSemestr.items = {codes::semesterName(1), codes::semesterName(0)};
    // Index 0 is autumn and index 1 is spring; a remembered "0" selects spring, and request()
    // turns index 1 back into the flag 0.
    cbFromSemestr.index = cbToSemestr.index = ctx_.RememberedSemestr == QLatin1String("0") ? 1 : 0;
    cbDepartmentClick();
}

// Lists the courses that the department's groups have in the source year, after a fixed first
// entry with id "0" for all courses. It ends in cbCourseClick, so the group list and the preview
// follow.
void TformScheduleRollover::cbDepartmentClick() {
    cbCourse.items = {QStringLiteral("<все курсы>")};
    strCourseIDs = {QStringLiteral("0")};
    cbCourse.index = 0;
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT DISTINCT r.id_rate, t.p22 FROM g_r_y r JOIN rate t ON t.id_rate = r.id_rate "
                                              "JOIN \"group\" g ON g.id_group = r.id_group WHERE g.id_faculty = ? "
                                              "AND r.id_a_year = ? ORDER BY r.id_rate"),
                               {at(ctx_.UserFacultyIDs, cbDepartment).toInt(), at(strYearIDs, cbFromYear).toInt()});
    while (q.next()) {
        strCourseIDs << q.value(0).toString();
        cbCourse.items << q.value(1).toString();
    }
    q.finish();
    cbCourseClick();
}

void TformScheduleRollover::cbCourseClick() {
    cbGroup.items = {QStringLiteral("<все группы>")};
    strGroupIDs = {QStringLiteral("0")};
    cbGroup.index = 0;
    const int course = at(strCourseIDs, cbCourse).toInt();
    // With course 0, the "? = 0" test lets every group of the faculty through. Otherwise only
    // groups with a g_r_y row at that course in the source year are listed. The course is bound
    // twice because the statement reads it twice.
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT g.id_group, g.p20 FROM \"group\" g WHERE g.id_faculty = ? AND (? = 0 OR "
                                              "EXISTS (SELECT 1 FROM g_r_y r WHERE r.id_group = g.id_group AND r.id_a_year = ? "
                                              "AND r.id_rate = ?)) ORDER BY g.p20"),
                               {at(ctx_.UserFacultyIDs, cbDepartment).toInt(), course, at(strYearIDs, cbFromYear).toInt(), course});
    while (q.next()) {
        strGroupIDs << q.value(0).toString();
        cbGroup.items << q.value(1).toString();
    }
    q.finish();
    // Called last, so a rebuilt group list never keeps an earlier preview.
    OptionsChange();
}

// Clears the preview flag, both buttons and the shown rows. plan_ itself stays, but with
// previewed_ false btnApplyClick previews again before it writes.
void TformScheduleRollover::OptionsChange() {
    previewed_ = false;
    btnApplyEnabled = false;
    btnReportEnabled = false;
    LabelCounts.clear();
    gridRows.clear();
}

RolloverRequest TformScheduleRollover::request() const {
    RolloverRequest r;
    r.fromYear = at(strYearIDs, cbFromYear).toInt();
    r.toYear = at(strYearIDs, cbToYear).toInt();
    // Maps the choice index to the semester flag: index 1 (spring) gives 0, index 0 (autumn) gives
    // 1.
    r.fromAutumn = cbFromSemestr.index == 1 ? 0 : 1;
    r.toAutumn = cbToSemestr.index == 1 ? 0 : 1;
    r.faculty = at(ctx_.UserFacultyIDs, cbDepartment).toInt();
    r.course = at(strCourseIDs, cbCourse).toInt();
    // The "<все группы>" entry has id 0 and adds nothing, which leaves groups empty.
    if (const int group = at(strGroupIDs, cbGroup).toInt(); group != 0)
        r.groups << group;
    r.copyOutsidePlan = chkCopyOutsidePlan;
    // The request's flag is the inverse of the window's skip box.
    r.dropBusyAuditory = !chkSkipBusyAuditory;
    r.user = ctx_.CurrentUserId;
    // Every faculty of the user is passed, not only the chosen one.
    QList<int> faculties;
    for (const QString& id : ctx_.UserFacultyIDs)
        faculties << id.toInt();
    r.allowedFaculties = faculties;
    return r;
}

void TformScheduleRollover::showPlan() {
    gridRows.clear();
    // Counts to be written are copied plus withoutAuditory. Example: 40 copied, 3 without an
    // auditory and 2 skipped read as "43, из них без аудитории: 3 … 2".
    LabelCounts = QStringLiteral("Будет перенесено занятий: %1, из них без аудитории: %2. Будет пропущено: %3.")
                      .arg(plan_.copied + plan_.withoutAuditory)
                      .arg(plan_.withoutAuditory)
                      .arg(plan_.skipped);
    for (const RolloverItem& item : plan_.items)
        if (item.decision != RolloverItem::Copy)
            gridRows << QStringList{codes::weekDayName(int(item.lesson.slot.day)), QString::number(item.lesson.slot.pair),
                                    item.groupNames, item.subjectName, item.teacherNames, item.auditoryName,
                                    decisionText(item.decision), item.reason};
    // Apply is enabled only when something would be written, and Report only when some row is
    // listed.
    btnApplyEnabled = plan_.copied + plan_.withoutAuditory > 0;
    btnReportEnabled = !gridRows.isEmpty();
}

void TformScheduleRollover::btnPreviewClick() {
    // Clearing first means a failed or refused preview leaves previewed_ false and both buttons
    // disabled.
    OptionsChange();
    try {
        plan_ = LessonRollover(ctx_.DM).preview(request());
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("Ошибка при чтении данных:\r\n<<") + e.message() + QStringLiteral(">>"));
        return;
    }
    if (plan_.refused()) {
        ctx_.ShowInfoMessage(plan_.refusal);
        return;
    }
    previewed_ = true;
    showPlan();
}

void TformScheduleRollover::btnApplyClick() {
    // Without a valid preview, it previews first and stops if that preview failed or was refused.
    if (!previewed_) {
        btnPreviewClick();
        if (!previewed_)
            return;
    }
    if (!ctx_.ui.confirmYesNo(QStringLiteral("Перенести %1 занятий в %2, %3 семестр?")
                                  .arg(plan_.copied + plan_.withoutAuditory)
                                  .arg(cbToYear.text(), cbToSemestr.text().toLower())))
        return;
    RolloverOutcome outcome;
    try {
        // The request is rebuilt from the current choices, which OptionsChange keeps in step with
        // plan_. ctx_.ui is passed for the progress display and the way to stop.
        outcome = LessonRollover(ctx_.DM).apply(request(), plan_, &ctx_.ui);
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("Ошибка при попытке записи данных, ничего не перенесено:\r\n<<") + e.message() +
                              QStringLiteral(">>"));
        return;
    }
    switch (outcome.kind) {
    case RolloverOutcome::Done:
        // Apply stays disabled after a success until the next preview. The count shown is the
        // number of new ids, while the other two numbers come from the plan.
        btnApplyEnabled = false;
        ctx_.ShowInfoMessage(QStringLiteral("Перенесено занятий: %1, из них без аудитории: %2. Пропущено: %3.")
                                 .arg(outcome.newIds.size())
                                 .arg(plan_.withoutAuditory)
                                 .arg(plan_.skipped));
        return;
    case RolloverOutcome::Cancelled:
        ctx_.ShowInfoMessage(QStringLiteral("Перенос остановлен, ничего не перенесено."));
        return;
    case RolloverOutcome::Refused:
    case RolloverOutcome::Changed:
        ctx_.ShowInfoMessage(outcome.message);
        // After a refusal or a change found while writing, the message is shown and a new preview
        // replaces the plan.
        btnPreviewClick();
        return;
    }
}

QString TformScheduleRollover::btnReportClick() {
    // An explicit templatesFolder wins. Otherwise the template is looked up with
    // places::findTemplate, and an empty result falls back to a path under the program's
    // "templates" folder.
    QString templateFile = templatesFolder.isEmpty() ? places::findTemplate(ctx_.programDir(), templateFileName())
                                                     : templatesFolder + QLatin1Char('/') + templateFileName();
    if (templateFile.isEmpty())
        templateFile = ctx_.programDir() + QStringLiteral("/templates/") + templateFileName();
    const QString folder = outputFolder.isEmpty() ? ScheduleExport::defaultOutputFolder() : outputFolder;
    try {
        std::unique_ptr<Workbook> book = Workbook::fromTemplate(templateFile);
        book->renameSheet(1, QStringLiteral("Пропущенные"));
        Sheet& sheet = book->sheet(1);
        // The title goes in row 2, column 1, and the listed rows start at row 5, one cell per grid
        // column.
        sheet.setText(2, 1, QStringLiteral("%1, %2 семестр → %3, %4 семестр; %5%6. %7")
                                .arg(cbFromYear.text(), cbFromSemestr.text().toLower(), cbToYear.text(),
                                     cbToSemestr.text().toLower(), cbDepartment.text(),
                                     cbGroup.index > 0 ? QStringLiteral(", ") + cbGroup.text() : QString(), LabelCounts));
        int row = 5;
        for (const QStringList& cells : gridRows) {
            for (int c = 0; c < cells.size(); ++c)
                sheet.setText(row, c + 1, cells.at(c));
            sheet.autoFitRow(row);
            ++row;
        }
        if (row > 5)
            sheet.setBorders(5, 1, row - 1, int(gridColumns().size()));
        if (!QDir().mkpath(folder))
            throw SpreadsheetError(QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder)));
        // A new file every time: an earlier report is never written over.
        const QString base = folder + QStringLiteral("/Перенос расписания, ") +
                             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
        QString path = base + QStringLiteral(".xlsx");
        // A name that is already taken gets a counter from 2 upward, for example "… (2).xlsx",
        // then "… (3).xlsx".
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = base + QStringLiteral(" (%1).xlsx").arg(n);
        book->save(path);
        // When the file cannot be opened, the path is shown so the clerk can open it.
        if (!ctx_.ui.openFile(path))
            ctx_.ShowInfoMessage(QStringLiteral("Книга сохранена в файл\n%1\nОткройте её программой электронных таблиц.")
                                     .arg(QDir::toNativeSeparators(path)));
        return path;
    } catch (const SpreadsheetError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("<<") + e.message() + QStringLiteral(">>"));
    }
    return {};
}

}  // namespace tt
