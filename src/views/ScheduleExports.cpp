/*
 * Writes timetables into a workbook built from a template: by teacher for a faculty, by chosen
 * groups with one or two groups to a sheet, and the chosen groups' loads. ScheduleExport::run
 * picks the template and output folder, opens a progress window, builds an ExportWriter on the
 * template and passes both in an ExportJob to one export function. Each function reads its data,
 * then, for each teacher or group, has the writer copy the model sheet, fills the copy and puts it
 * behind the model. A cancel travels as Cancelled and a read failure as Failure; run catches both,
 * then saves under an unused name and opens the file.
 */
#include "ScheduleExports.h"

#include "base/ProgramPlaces.h"
#include "base/ScheduleCodes.h"
#include "server/Procedures.h"
#include "server/Sql.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "spreadsheet/SheetNames.h"
#include "spreadsheet/Workbook.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <map>
#include <optional>

namespace tt {

using xlsx::Sheet;
using xlsx::SheetNamer;
using xlsx::SpreadsheetError;
using xlsx::Workbook;

namespace {

// One lesson row as the exports read it.
struct Lesson {
    int id = 0;
    int day = 0;
    int pair = 0;
    int subGroup = 0;
    // The parity code, compared with codes::kEveryWeek, kOddWeeks and kEvenWeeks.
    int everyWeek = 0;
    int teacher = 0;
    // 0 when the lesson has no second teacher; the by-teacher export files the lesson under both
    // teachers.
    int teacher2 = 0;
    // Only the group export sets this; the teacher export reads the groups as one text instead.
    int groupId = 0;
    QString groups;
    QString studyType;
    QString auditory;
    QString subject;
    QString fio;
    QString kafedraFullName;
};

// The lessons of one teacher or group, by slot (day, pair) in the order read.
using Slots = QMap<std::pair<int, int>, QList<const Lesson*>>;

// The separator lines between a slot's odd-week and even-week halves: 36 for a teacher cell, 83
// and 21 for the subject and detail cells of the one-group layout, 56 and 14 for the two-group
// layout.
const QString kHyphens36 = QString(36, u'-');
const QString kHyphens83 = QString(83, u'-');
const QString kHyphens21 = QString(21, u'-');
const QString kHyphens56 = QString(56, u'-');
const QString kHyphens14 = QString(14, u'-');

// The user stopped the export.
struct Cancelled {};

// A failure with the message for the clerk.
struct Failure {
    QString message;
};

// The sheet row of a slot in the group templates: each day takes codes::kPairs rows below row 1,
// so with kPairs 6, day 2 pair 3 is row 1 + 6 + 3 = 10.
int rowOfSlot(int day, int pair) { return 1 + codes::kPairs * (day - 1) + pair; }

// Keeps the read order, so the first lesson of a parity is the one read first.
QList<const Lesson*> withParity(const QList<const Lesson*>& lessons, int parity) {
    QList<const Lesson*> list;
    for (const Lesson* l : lessons)
        if (l->everyWeek == parity)
            list << l;
    return list;
}

// "ИВТ-11 [лек, 101]\n(2) Программирование"
QString teacherLessonText(const Lesson& l) {
    QString subject = l.subject;
    // A subgroup of 0 means the whole group, and the subject then gets no prefix.
    if (l.subGroup != 0)
        subject.prepend(QLatin1Char('(') + QString::number(l.subGroup) + QStringLiteral(") "));
    return l.groups + QStringLiteral(" [") + l.studyType + QStringLiteral(", ") + l.auditory + QStringLiteral("]\n") + subject;
}

// An every-week lesson fills the cell below two blank lines and hides any odd or even lesson of
// the slot; otherwise the odd lesson stands over the hyphen line and the even lesson under it.
// Only the first lesson of each parity is shown.
QString teacherCellText(const QList<const Lesson*>& lessons) {
    const QList<const Lesson*> every = withParity(lessons, codes::kEveryWeek);
    if (!every.isEmpty())
        return QStringLiteral("\n\n") + teacherLessonText(*every.first());
    const QList<const Lesson*> odd = withParity(lessons, codes::kOddWeeks);
    const QList<const Lesson*> even = withParity(lessons, codes::kEvenWeeks);
    QString oddText = odd.isEmpty() ? QString() : teacherLessonText(*odd.first());
    const QString evenText = even.isEmpty() ? QString() : teacherLessonText(*even.first());
    // A lesson text is two lines; an empty odd half becomes one line break so that, with the break
    // added below, the hyphen line still lands on the third line.
    if (oddText.isEmpty())
        oddText = QStringLiteral("\n");
    return oddText + QLatin1Char('\n') + kHyphens36 + QLatin1Char('\n') + evenText;
}

// The subject text goes into the group's column and the detail text into the column to its right.
struct GroupTexts {
    QString subject;
    QString detail;
};

// The texts of one parity of a group's slot; twoPerPage picks the variant's separator and teacher.
GroupTexts groupTexts(const QList<const Lesson*>& lessons, bool twoPerPage) {
    GroupTexts t;
    const QString separator = twoPerPage ? QStringLiteral(" //") : QStringLiteral(" // ");
    // The two-group layout always takes the FIO, even when it is empty; the one-group layout falls
    // back to the department's full name when there is no FIO.
    auto teacher = [twoPerPage](const Lesson& l) { return twoPerPage || !l.fio.isEmpty() ? l.fio : l.kafedraFullName; };
    if (lessons.size() == 1) {
        const Lesson& l = *lessons.first();
        if (l.subGroup != 0)
            t.subject = QLatin1Char('(') + QString::number(l.subGroup) + QStringLiteral(") ");
        t.subject += l.subject + separator + teacher(l);
        t.detail = l.studyType + QLatin1Char(' ') + l.auditory;
        return t;
    }
    // Several lessons in one parity of a slot come one per line, each with its subgroup in
    // brackets even when it is 0, and the detail lines match the subject lines one for one.
    for (int i = 0; i < lessons.size(); ++i) {
        const Lesson& l = *lessons.at(i);
        if (i > 0) {
            t.subject += QLatin1Char('\n');
            t.detail += QLatin1Char('\n');
        }
        t.subject += QLatin1Char('(') + QString::number(l.subGroup) + QStringLiteral(") ") + l.subject + separator + teacher(l);
        t.detail += l.studyType + QLatin1Char(' ') + l.auditory;
    }
    return t;
}

// A piece of a file name: what file systems refuse becomes "_".
QString fileNamePiece(const QString& text) {
    QString s;
    for (const QChar c : text)
        s += (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c)) ? QChar(u'_') : c;
    s = s.trimmed().left(60);
    while (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

QString databaseMessage(const QString& message) {
    return QStringLiteral("Не удалось прочитать расписание из базы данных: ") + message;
}

// Closes the progress window however the export ends.
class ProgressWindow {
public:
    // The window starts with no steps until setSteps; the destructor closes it, so any exception
    // out of an export closes the window too.
    ProgressWindow(UserInteraction& ui, QString title) : ui_(ui), title_(std::move(title)) { ui_.beginProgress(title_, 0); }
    ~ProgressWindow() { ui_.endProgress(); }
    // Once the teachers or groups are known: one step each.
    void setSteps(int steps) { ui_.setProgressSteps(steps); }
    void step(int done, const QString& what) {
        // A false answer from the interaction means the user stopped; the throw unwinds through
        // the export to run, which returns an empty path.
        if (!ui_.progress(done, what))
            throw Cancelled{};
    }

private:
    UserInteraction& ui_;
    QString title_;
};


// The frame every export shares: a copy of the model sheet per entity, filled while it is the
// first sheet, then put behind the model; at the end the model is hidden.
class ExportWriter {
public:
    // Loading the template can throw SpreadsheetError, which run reports.
    explicit ExportWriter(const QString& templatePath) : book(Workbook::fromTemplate(templatePath)) {
        // A sheet of the template keeps its name: no entity's sheet may take it.
        for (const QString& name : book->sheetNames())
            namer.reserve(name);
    }

    // Between startSheet and finishSheet, the sheet being filled is sheet 1 and the model sheet is
    // sheet 2; at other times the model is sheet 1. A startSheet without the matching finishSheet
    // would copy the filled sheet instead of the model. The namer turns the entity name into a
    // sheet name that is not taken.
    Sheet& startSheet(const QString& entityName) {
        book->copySheet(1, 1);
        book->renameSheet(1, namer.next(entityName));
        return book->sheet(1);
    }

    void finishSheet() {
        // Leaves the cursor at the top-left before the sheet moves behind the model.
        book->sheet(1).selectCell(1, 1);
        book->moveSheet(2, 1);
    }

    // More than one sheet means at least one entity sheet was written: the model is hidden and
    // sheet 2, the one finished last, becomes active. With no entity sheet the model stays visible
    // and active.
    void finishBook() {
        if (book->sheetCount() > 1) {
            book->setSheetHidden(1, true);
            book->setActiveSheet(2);
        } else {
            book->setActiveSheet(1);
        }
    }

    std::unique_ptr<Workbook> book;
    SheetNamer namer;
};

// What one export needs of the program.
struct ExportJob {
    // References only: a job lives inside run, no longer than the context, request, writer and
    // progress it names.
    AppContext& ctx;
    const ExportRequest& request;
    ExportWriter& writer;
    ProgressWindow& progress;
    // A year id that is not a number gives 0 and so matches no lessons.
    int year() const { return request.acadYearId.toInt(); }
    int autumn() const { return request.isSemestrAutumn; }
};

// Lessons outside the grid, such as day 0, are left out of every sheet.
bool validSlot(const Lesson& l) { return l.day >= 1 && l.day <= codes::kWeekDays && l.pair >= 1 && l.pair <= codes::kPairs; }

void exportByEmployees(const ExportJob& job) {
    // The faculty's teachers with a lesson in the year and semester, as first or second teacher,
    // from the last name to the first: each new sheet goes right behind the model, so the
    // workbook lists them alphabetically.
    QList<std::pair<int, QString>> teachers;
    // Keyed by teacher id; a lesson with two teachers is copied into both lists.
    std::map<int, QList<Lesson>> lessonsOf;
    const int faculty = job.request.facultyId.toInt();
    try {
        QSqlQuery& q = job.ctx.DM.run(
            QStringLiteral("SELECT DISTINCT id_teacher, t_fio FROM SCHEmployeeList WHERE id_faculty = ? AND id_teacher IN "
                           "(SELECT EmployeeID FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                           "UNION SELECT EmployeeID2 FROM SCHSchedule WHERE AcadYearID = ? AND IsSemestrAutumn = ?) "
                           "ORDER BY t_fio DESC, id_teacher"),
            {faculty, job.year(), job.autumn(), job.year(), job.autumn()});
        while (q.next())
            teachers.append({q.value(0).toInt(), q.value(1).toString()});
        // Every lesson of these teachers in one read; a lesson of several stream groups comes
        // once per group and is taken once. The lessons are picked in the lesson table by its
        // own year and semester (indexed) before the view adds their names.
        QSqlQuery& l = job.ctx.DM.run(
            QStringLiteral("SELECT ID, WeekDayID, PairNumber, SubGroup, EveryWeek, EmployeeID, EmployeeID2, Groups, "
                           "StudyTypeName, AuditoryName, SubjectName FROM SCHScheduleList "
                           "WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND ID IN (SELECT s.ID FROM SCHSchedule s "
                           "WHERE s.AcadYearID = ? AND s.IsSemestrAutumn = ? AND (s.EmployeeID IN "
                           "(SELECT id_teacher FROM SCHEmployeeList WHERE id_faculty = ?) OR s.EmployeeID2 IN "
                           "(SELECT id_teacher FROM SCHEmployeeList WHERE id_faculty = ?))) ORDER BY ID"),
            {job.year(), job.autumn(), job.year(), job.autumn(), faculty, faculty});
        // The query orders by ID, so the repeated rows of a lesson read for several stream groups
        // are adjacent and only the first is kept.
        int lastId = -1;
        while (l.next()) {
            const int id = l.value(0).toInt();
            if (id == lastId)
                continue;
            lastId = id;
            Lesson x;
            x.id = id;
            x.day = l.value(1).toInt();
            x.pair = l.value(2).toInt();
            x.subGroup = l.value(3).toInt();
            x.everyWeek = l.value(4).toInt();
            x.teacher = l.value(5).toInt();
            x.teacher2 = l.value(6).toInt();
            x.groups = l.value(7).toString();
            x.studyType = l.value(8).toString();
            x.auditory = l.value(9).toString();
            x.subject = l.value(10).toString();
            lessonsOf[x.teacher] << x;
            // A second teacher equal to the first is skipped, so the lesson appears once on that
            // teacher's sheet.
            if (x.teacher2 != 0 && x.teacher2 != x.teacher)
                lessonsOf[x.teacher2] << x;
        }
    } catch (const SqlError& e) {
        throw Failure{databaseMessage(e.message())};
    }

    // One step per teacher, with a last step for writing the file.
    job.progress.setSteps(int(teachers.size()));
    const QDate today = QDate::currentDate();
    const QString semesterLine =
        job.request.semesterName + QStringLiteral(" семестр, ") + job.request.acadYearName + QStringLiteral(" учебный год");
    for (int i = 0; i < teachers.size(); ++i) {
        const auto& [teacherId, name] = teachers.at(i);
        // Each step shows the name being written and lets the user stop before that sheet is made.
        job.progress.step(i, name);
        Sheet& sheet = job.writer.startSheet(name);
        sheet.setDate(2, 1, today);
        sheet.setText(3, 1, job.request.facultyName);
        // The template's header cells: date in row 2, faculty in row 3, teacher in row 5, semester
        // in row 6, all in column 1.
        sheet.setText(5, 1, name);
        sheet.setText(6, 1, semesterLine);
        // QMap orders the slots by day, then pair; each holds pointers into lessonsOf, which stays
        // unchanged while the sheet is filled.
        Slots bySlot;
        for (const Lesson& l : lessonsOf[teacherId])
            if (validSlot(l))
                bySlot[{l.day, l.pair}] << &l;
        QSet<int> filledRows;
        for (auto it = bySlot.cbegin(); it != bySlot.cend(); ++it) {
            const auto [day, pair] = it.key();
            // Pairs go down from row 9 and days across from column 2: day 2, pair 3 is row 11,
            // column 3.
            sheet.setText(pair + 8, day + 1, teacherCellText(it.value()));
            filledRows.insert(pair + 8);
        }
        // A set, so a row shared by several days is fitted once.
        for (const int row : filledRows)
            sheet.autoFitRow(row);
        job.writer.finishSheet();
    }
    job.progress.step(int(teachers.size()), QStringLiteral("Запись файла"));
}

void exportByGroups(const ExportJob& job, bool twoPerPage) {
    const QStringList& ids = job.request.groupIds;
    // Every lesson of the listed groups in one read, in subgroup order within a group.
    QHash<int, QList<Lesson>> lessonsOf;
    // With no groups nothing is read, since an empty "IN ()" list is not valid SQL.
    if (!ids.isEmpty()) {
        try {
            // The values follow the placeholders: year, semester, then one group id per "?" mark.
            QVariantList values{job.year(), job.autumn()};
            QStringList marks;
            for (const QString& g : ids) {
                values << g.toInt();
                marks << QStringLiteral("?");
            }
            // Only "?" marks are pasted into the text; the group ids are bound. The order by
            // subgroup keeps each slot's lessons in subgroup order.
            QSqlQuery& q = job.ctx.DM.run(
                QStringLiteral("SELECT GroupID, WeekDayID, PairNumber, SubGroup, EveryWeek, SubjectName, FIO, "
                               "KafedraFullName, StudyTypeName, AuditoryName, ID FROM SCHScheduleList "
                               "WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND GroupID IN (%1) "
                               "ORDER BY GroupID, SubGroup, ID")
                    .arg(marks.join(QStringLiteral(", "))),
                values);
            while (q.next()) {
                Lesson x;
                x.groupId = q.value(0).toInt();
                x.day = q.value(1).toInt();
                x.pair = q.value(2).toInt();
                x.subGroup = q.value(3).toInt();
                x.everyWeek = q.value(4).toInt();
                x.subject = q.value(5).toString();
                x.fio = q.value(6).toString();
                x.kafedraFullName = q.value(7).toString();
                x.studyType = q.value(8).toString();
                x.auditory = q.value(9).toString();
                x.id = q.value(10).toInt();
                lessonsOf[x.groupId] << x;
            }
        } catch (const SqlError& e) {
            throw Failure{databaseMessage(e.message())};
        }
    }

    job.progress.setSteps(int(ids.size()));
    const QString& subjectLine = twoPerPage ? kHyphens56 : kHyphens83;
    const QString& detailLine = twoPerPage ? kHyphens14 : kHyphens21;
    // 1 fills columns 3 and 4, 2 fills columns 5 and 6.
    int position = 0;  // two groups per page: the pair of columns being filled, 0 when none
    int sheetNumber = 0;
    for (int i = 0; i < ids.size(); ++i) {
        // A missing name gives an empty text.
        const QString name = job.request.groupNames.value(i);
        job.progress.step(i, name);
        const QList<Lesson>& lessons = lessonsOf[ids.at(i).toInt()];
        // A group without lessons gets no sheet and, in the two-group layout, takes no column; its
        // progress step is still counted.
        if (lessons.isEmpty())
            continue;
        int c = 3;
        if (!twoPerPage) {
            job.writer.startSheet(name);
        } else {
            if (position == 0) {
                position = 1;
                ++sheetNumber;
                // Shared sheets are named by their running number, not by their groups.
                job.writer.startSheet(QStringLiteral("Группы %1").arg(sheetNumber));
            }
            c = position == 1 ? 3 : 5;
        }
        // The sheet startSheet made, still first while it is being filled.
        Sheet& sheet = job.writer.book->sheet(1);
        // The group's name heads its column in row 1.
        sheet.setText(1, c, name);
        Slots bySlot;
        for (const Lesson& l : lessons)
            if (validSlot(l))
                bySlot[{l.day, l.pair}] << &l;
        for (auto it = bySlot.cbegin(); it != bySlot.cend(); ++it) {
            const auto [day, pair] = it.key();
            const int row = rowOfSlot(day, pair);
            const QList<const Lesson*> every = withParity(it.value(), codes::kEveryWeek);
            // Every-week lessons take the whole cell, and the slot's odd and even lessons are then
            // not shown.
            if (!every.isEmpty()) {
                const GroupTexts t = groupTexts(every, twoPerPage);
                sheet.setText(row, c, t.subject);
                sheet.setText(row, c + 1, t.detail);
            } else {
                const QList<const Lesson*> odd = withParity(it.value(), codes::kOddWeeks);
                const QList<const Lesson*> even = withParity(it.value(), codes::kEvenWeeks);
                GroupTexts o = odd.isEmpty() ? GroupTexts{} : groupTexts(odd, twoPerPage);
                const GroupTexts e = even.isEmpty() ? GroupTexts{} : groupTexts(even, twoPerPage);
                // The odd half always ends with the separator line, even with no odd lesson, so
                // the even text always sits under the line.
                o.subject += QLatin1Char('\n') + subjectLine + QLatin1Char('\n');
                o.detail += QLatin1Char('\n') + detailLine + QLatin1Char('\n');
                sheet.setText(row, c, o.subject + e.subject);
                sheet.setText(row, c + 1, o.detail + e.detail);
            }
            sheet.autoFitRow(row);
        }
        if (!twoPerPage) {
            job.writer.finishSheet();
        } else if (++position == 3) {
            position = 0;
            job.writer.finishSheet();
        }
    }
    // An odd count of groups leaves the last shared sheet open with only its left half filled; it
    // is finished here so it too goes behind the model.
    if (twoPerPage && position != 0)
        job.writer.finishSheet();
    job.progress.step(int(ids.size()), QStringLiteral("Запись файла"));
}

// The load comes from one procedure call per group, so a failure stops the export at that group.
void exportGroupLoads(const ExportJob& job) {
    const QStringList& ids = job.request.groupIds;
    job.progress.setSteps(int(ids.size()));
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = job.request.groupNames.value(i);
        job.progress.step(i, name);
        ProcResult load;
        try {
            // The semester flag is passed as the procedure's IsStudySessionWinter parameter.
            load = job.ctx.DM.callProcedure(QStringLiteral("SCHNagruzkiGroups"),
                                            {{QStringLiteral("AcadYearID"), job.year()},
                                             {QStringLiteral("IsStudySessionWinter"), job.autumn()},
                                             {QStringLiteral("GroupID"), ids.at(i).toInt()}});
        } catch (const SqlError& e) {
            throw Failure{databaseMessage(e.message())};
        } catch (const ProcedureError& e) {
            throw Failure{databaseMessage(e.message())};
        }
        // Every group gets a sheet, also one without load.
        Sheet& sheet = job.writer.startSheet(name);
        sheet.setText(3, 1, name);
        // Row 6 is the template's heading; the first load row goes to row 7 with number 1.
        int row = 6;
        for (int r = 0; r < load.rows.size(); ++r) {
            ++row;
            sheet.setInteger(row, 1, r + 1);
            sheet.setText(row, 2, load.value(r, QStringLiteral("SubjectName")).toString());
            const int subGroup = load.value(r, QStringLiteral("SubGroup")).toInt();
            // Subgroup 0 leaves the cell empty.
            if (subGroup != 0)
                sheet.setInteger(row, 3, subGroup);
            sheet.setReal(row, 4, load.value(r, QStringLiteral("Lc")).toDouble());
            sheet.setReal(row, 5, load.value(r, QStringLiteral("Lb")).toDouble());
            sheet.setReal(row, 6, load.value(r, QStringLiteral("Pr")).toDouble());
        }
        // Borders frame rows 6 to the last written row, columns 1 to 6; with no load only the
        // heading row.
        sheet.setBorders(6, 1, row, 6);
        job.writer.finishSheet();
    }
    job.progress.step(int(ids.size()), QStringLiteral("Запись файла"));
}

}  // namespace

ScheduleExport::ScheduleExport(AppContext& ctx, ExportRequest request) : ctx_(ctx), request_(std::move(request)) {}

QString ScheduleExport::templateFileName(ExportKind kind) {
    switch (kind) {
    case ExportKind::ByEmployees:
        return QStringLiteral("Расписание по преподавателю.xltx");
    case ExportKind::ByGroups1:
        return QStringLiteral("Расписание по группам (1 стр.).xltx");
    case ExportKind::ByGroups2:
        return QStringLiteral("Расписание по группам (2 стр.).xltx");
    case ExportKind::NagruzkiGroups:
        return QStringLiteral("Нагрузки групп.xltx");
    }
    // Reached only for a value outside the enumeration; an empty name makes the template path a
    // folder.
    return {};
}

QString ScheduleExport::title(ExportKind kind) {
    switch (kind) {
    case ExportKind::ByEmployees:
        return QStringLiteral("Расписание по преподавателям");
    case ExportKind::ByGroups1:
        return QStringLiteral("Расписание по группам (по 1 гр.)");
    case ExportKind::ByGroups2:
        return QStringLiteral("Расписание по группам (по 2 гр.)");
    case ExportKind::NagruzkiGroups:
        return QStringLiteral("Нагрузки групп");
    }
    return {};
}

QString ScheduleExport::defaultOutputFolder() {
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the system names no documents folder, the home folder is used.
    if (documents.isEmpty())
        documents = QDir::homePath();
    return documents + QStringLiteral("/Расписание");
}

// Pieces that clean down to nothing are left out. The result has the form "title, faculty, year,
// semester семестр, yyyy-MM-dd HH-mm-ss", with hyphens in the time because file names may not hold
// ":".
QString ScheduleExport::fileBaseName(ExportKind kind, const QDateTime& at) const {
    QStringList pieces{title(kind)};
    for (const QString& p : {request_.facultyName, request_.acadYearName})
        if (!fileNamePiece(p).isEmpty())
            pieces << fileNamePiece(p);
    if (!fileNamePiece(request_.semesterName).isEmpty())
        pieces << fileNamePiece(request_.semesterName).toLower() + QStringLiteral(" семестр");
    pieces << at.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    return pieces.join(QStringLiteral(", "));
}

QString ScheduleExport::run(ExportKind kind) {
    // A template restyled in the user's configuration folder wins over the one installed with the
    // program; when none is found the message names the place next to the program.
    QString templateFile;
    // A templates folder set by the user is taken as it is, without checking that the file exists
    // there; the loader's error then names that path.
    if (!request_.templatesFolder.isEmpty())
        templateFile = request_.templatesFolder + QLatin1Char('/') + templateFileName(kind);
    else
        templateFile = places::findTemplate(ctx_.programDir(), templateFileName(kind));
    // When no template is found, the path next to the program goes to the loader, so its error
    // names the place where the template belongs.
    if (templateFile.isEmpty())
        templateFile = ctx_.programDir() + QStringLiteral("/templates/") + templateFileName(kind);
    const QString folder = request_.outputFolder.isEmpty() ? defaultOutputFolder() : request_.outputFolder;
    try {
        // An optional, so the window can be closed before the workbook is opened, and its
        // destructor still runs on every exception.
        std::optional<ProgressWindow> progress;
        progress.emplace(ctx_.ui, title(kind));
        ExportWriter writer(templateFile);
        const ExportJob job{ctx_, request_, writer, *progress};
        switch (kind) {
        case ExportKind::ByEmployees:
            exportByEmployees(job);
            break;
        case ExportKind::ByGroups1:
        case ExportKind::ByGroups2:
            exportByGroups(job, kind == ExportKind::ByGroups2);
            break;
        case ExportKind::NagruzkiGroups:
            exportGroupLoads(job);
            break;
        }
        writer.finishBook();
        // The folder is made only after the export, so a stopped or failed export creates no
        // folder.
        if (!QDir().mkpath(folder))
            throw Failure{QStringLiteral("Не удалось создать папку «%1».").arg(QDir::toNativeSeparators(folder))};
        const QString base = folder + QLatin1Char('/') + fileBaseName(kind, QDateTime::currentDateTime());
        QString path = base + QStringLiteral(".xlsx");
        // " (2)", " (3)" and so on are tried until a name is free, so no earlier workbook is
        // overwritten.
        for (int n = 2; QFileInfo::exists(path); ++n)
            path = base + QStringLiteral(" (%1).xlsx").arg(n);
        writer.book->save(path);
        // The progress window is closed before the file opens in another program.
        progress.reset();
        // When the desktop cannot open the file, the clerk is told its path.
        if (!ctx_.ui.openFile(path))
            ctx_.ShowInfoMessage(QStringLiteral("Книга сохранена в файл\n%1\nОткройте её программой электронных таблиц.")
                                     .arg(QDir::toNativeSeparators(path)));
        return path;
    } catch (const Cancelled&) {
        // A stop by the user is not a failure and shows no message.
        return {};
    } catch (const Failure& f) {
        ctx_.ShowErrorMessage(QStringLiteral("<<") + f.message + QStringLiteral(">>"));
    } catch (const SpreadsheetError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("<<") + e.message() + QStringLiteral(">>"));
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("<<") + databaseMessage(e.message()) + QStringLiteral(">>"));
    }
    // Reached after every failure, which has already been shown.
    return {};
}

}  // namespace tt
