/*
 * Fills the publish window's choices and writes the site. FormShow loads the faculty, year and
 * semester drop-downs and preselects the semester that the teaching calendar says is on.
 * btnPublishClick turns the choices into a PublishRequest, runs SitePublisher::publishAll and
 * shows either the counts with the index's path or the refusal. FormShow has to run first: it
 * fills strYearIDs, whose positions match cbYear's items.
 */
#include "frmPublish.h"

#include "SitePublisher.h"
#include "base/ScheduleCodes.h"
#include "server/Sql.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QStandardPaths>

namespace tt {

TformPublish::TformPublish(AppContext& ctx) : ctx_(ctx) {}

void TformPublish::FormShow() {
    cbDepartment.items = ctx_.UserFacultyNames;
    // With no faculties nothing is chosen (-1). A remembered department missing from the list
    // gives -1 from indexOf, which qMax turns into the first faculty.
    cbDepartment.index =
        ctx_.UserFacultyIDs.isEmpty() ? -1 : qMax(0, int(ctx_.UserFacultyIDs.indexOf(ctx_.RememberedDepartmentID)));
    cbYear.clear();
    strYearIDs.clear();
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT id_a_year, p32 FROM a_year ORDER BY u_god, id_a_year"));
    while (q.next()) {
        strYearIDs << q.value(0).toString();
        cbYear.items << q.value(1).toString();
    }
    q.finish();
    // Index 0 is autumn (flag 1) and index 1 is spring (flag 0); the mapping below and in
    // btnPublishClick follows that order.
    cbSemestr.items = {codes::semesterName(1), codes::semesterName(0)};
    // The semester the calendar says is on, else the board's remembered one.
    QString year = ctx_.RememberedAcadYearID;
    int autumn = ctx_.RememberedSemestr == QLatin1String("0") ? 0 : 1;
    // currentSemester refuses when the calendar has no semester, and the remembered year and
    // semester then stay.
    try {
        const auto [y, a] = currentSemester(loadTeachingCalendar(ctx_.DM.connection()), QDate::currentDate());
        year = QString::number(y);
        autumn = a;
    } catch (const PublishRefused&) {
    }
    // A year not in the list falls to the last one, the latest by u_god. With no years at all the
    // index stays -1.
    cbYear.index = strYearIDs.indexOf(year);
    if (cbYear.index < 0)
        cbYear.index = int(strYearIDs.size()) - 1;
    cbSemestr.index = autumn == 1 ? 0 : 1;
    // Only an empty folder gets the default, so a folder typed earlier survives reopening the
    // window.
    if (edFolder.isEmpty())
        edFolder = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                       .filePath(QStringLiteral("Расписание/Сайт"));
    LabelResult.clear();
}

bool TformPublish::btnPublishClick() {
    if (!cbDepartment.chosen() || !cbYear.chosen() || !cbSemestr.chosen()) {
        ctx_.ui.ShowErrorMessage(QStringLiteral("Выберите факультет, учебный год и семестр."));
        return false;
    }
    if (edFolder.trimmed().isEmpty()) {
        ctx_.ui.ShowErrorMessage(QStringLiteral("Укажите папку сайта."));
        return false;
    }
    PublishRequest r;
    r.faculty = ctx_.UserFacultyIDs.value(cbDepartment.index).toLongLong();
    r.yearId = strYearIDs.value(cbYear.index).toInt();
    r.autumn = cbSemestr.index == 0 ? 1 : 0;
    r.outputFolder = edFolder.trimmed();
    r.templatesFolder = templatesFolder;
    r.programDir = ctx_.programDir();
    // Only a refusal is caught here; any other exception goes to the caller.
    try {
        QElapsedTimer timer;
        timer.start();
        SitePublisher publisher(ctx_.DM.connection(), r);
        const PublishCounts counts = publisher.publishAll();
        LabelResult = QStringLiteral("Опубликовано: страниц и календарей %1, занятий %2 — %3")
                          .arg(counts.pages)
                          .arg(counts.lessons)
                          .arg(QDir(publisher.request().outputFolder).filePath(QStringLiteral("index.html")));
        ctx_.ui.ShowInfoMessage(LabelResult);
        return true;
    } catch (const PublishRefused& e) {
        LabelResult = e.message();
        ctx_.ui.ShowErrorMessage(e.message());
        return false;
    }
}

}  // namespace tt
