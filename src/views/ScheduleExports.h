#pragma once
// The board's spreadsheet exports: the timetable by teacher, by groups (one or two groups per
// page) and the load of groups. Each fills a copy of its template's first sheet per teacher or
// group, hides the model sheet, writes the workbook to a new file and opens it with the desktop's
// default program.

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tt {

class AppContext;

enum class ExportKind { ByEmployees, ByGroups1, ByGroups2, NagruzkiGroups };

// What the board hands to an export: its choices as ids and as the texts it shows.
struct ExportRequest {
    QString facultyId;
    QString facultyName;
    QString acadYearId;
    QString acadYearName;
    int isSemestrAutumn = 1;
    QString semesterName;  // "Осенний" or "Весенний"
    QStringList groupIds;  // the board's group list, in its order
    QStringList groupNames;
    // Where the templates are (empty: the program's template folders, see base/ProgramPlaces.h) and where the workbook
    // is written (empty: the "Расписание" folder in the user's documents).
    QString templatesFolder;
    QString outputFolder;
};

class ScheduleExport {
public:
    ScheduleExport(AppContext& ctx, ExportRequest request);

    // Runs the export to its end: the path of the written workbook, or empty when the user
    // stopped it or it failed (the failure is shown, and no file is left behind).
    QString run(ExportKind kind);

    static QString templateFileName(ExportKind kind);
    // The export's name, the start of the file name.
    static QString title(ExportKind kind);
    static QString defaultOutputFolder();
    // The file name of a workbook written at that moment, before any " (2)" that keeps it new.
    QString fileBaseName(ExportKind kind, const QDateTime& at) const;

private:
    AppContext& ctx_;
    ExportRequest request_;
};

}  // namespace tt
