// The board's spreadsheet exports, read back with an independent reader (openpyxl), and opened
// by LibreOffice Calc.

#include "lesson/frmSCHEDULESetSchedule.h"
#include "support/BoardFixture.h"
#include "support/EditorScript.h"
#include "views/ScheduleExports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <iostream>

// Readable lists of Russian texts in the messages of failed checks.
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << list.join(QStringLiteral(" | ")).toStdString(); }

namespace tt::test {
namespace {

// Expected texts shared by the tests: the subject and the two teachers' full names as the exports
// print them; k36 is a run of 36 hyphens, the separator a teacher sheet puts between the odd-week
// top and the even-week bottom of a cell (see C10 and D11 below).
const QString kMath = QStringLiteral("Математический анализ");
const QString kPetrov = QStringLiteral("Петров Пётр Петрович");
const QString kSidorova = QStringLiteral("Сидорова Анна Ивановна");
const QString k36 = QString(36, u'-');

// A workbook as openpyxl sees it.
struct SheetSeen {
    // Sheet name exactly as the reader reports it; BookSeen::sheet matches on it with exact,
    // case-sensitive comparison.
    QString name;
    // Visibility as the reader reports it; the tests compare it against "visible" and "hidden".
    QString state;
    // Keyed by cell reference such as "B9"; each value is an object whose "v" holds the value and
    // "t" a type code ("d" for a date and "n" for a number in the checks below).
    QJsonObject cells;
    // References of the cells the reader reports as having borders.
    QStringList boxed;
    QStringList wrapped;
    // Row heights keyed by the row number written as a string, e.g. "11".
    QJsonObject heights;
    // An absent cell gives an empty string here, because QJsonObject::value returns Undefined; use
    // has() to tell an absent cell from an empty one.
    QString text(const QString& cell) const { return cells.value(cell).toObject().value(QStringLiteral("v")).toString(); }
    QString type(const QString& cell) const { return cells.value(cell).toObject().value(QStringLiteral("t")).toString(); }
    // Gives 0 both for an absent cell and for a non-numeric one, so checks that expect 0 also need
    // type() or has() to prove the cell is there.
    double number(const QString& cell) const { return cells.value(cell).toObject().value(QStringLiteral("v")).toDouble(); }
    bool has(const QString& cell) const { return cells.contains(cell); }
};

// Whole workbook as the reader sees it: the active sheet's name, plus the sheets in file order,
// the hidden model sheet included.
struct BookSeen {
    QString active;
    QList<SheetSeen> sheets;
    // Kept in file order, so comparing this list checks both which sheets exist and the order in
    // which the export placed them.
    QStringList names() const {
        QStringList n;
        for (const SheetSeen& s : sheets)
            n << s.name;
        return n;
    }
    QStringList states() const {
        QStringList n;
        for (const SheetSeen& s : sheets)
            n << s.state;
        return n;
    }
    // Looks a sheet up by exact name. When none matches it records a non-fatal failure and returns
    // a static empty sheet, so the caller's later checks fail one by one instead of reading a
    // dangling reference.
    const SheetSeen& sheet(const QString& name) const {
        for (const SheetSeen& s : sheets)
            if (s.name == name)
                return s;
        static const SheetSeen none;
        ADD_FAILURE() << "no sheet " << name.toStdString();
        return none;
    }
};

// Prefers the system interpreter at its usual path and otherwise leaves the lookup of python3 to
// the PATH.
QString python() { return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3"); }

// Runs the helper script on the workbook and parses the JSON it prints. It waits at most 60 s. A
// non-zero exit is a non-fatal failure that quotes the script's stderr. Output that does not parse
// yields an empty object, so the book comes back with no sheets and an empty active name.
BookSeen readBook(const QString& path) {
    QProcess p;
    // TT_SOURCE_DIR is a string macro pasted in front of the literal, so the script is found in
    // the source tree whatever the build folder is.
    p.start(python(), {QStringLiteral(TT_SOURCE_DIR "/tests/support/read_workbook.py"), path});
    p.waitForFinished(60000);
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 0) << "the reader (python3-openpyxl) failed: " << p.readAllStandardError().toStdString();
    const QJsonObject root = QJsonDocument::fromJson(out).object();
    BookSeen book;
    book.active = root.value(QStringLiteral("active")).toString();
    for (const QJsonValue v : root.value(QStringLiteral("sheets")).toArray()) {
        const QJsonObject o = v.toObject();
        SheetSeen s;
        s.name = o.value(QStringLiteral("name")).toString();
        s.state = o.value(QStringLiteral("state")).toString();
        s.cells = o.value(QStringLiteral("cells")).toObject();
        // The JSON key is "boxed" here and "wrap" below; the field names do not all match their
        // keys.
        for (const QJsonValue b : o.value(QStringLiteral("boxed")).toArray())
            s.boxed << b.toString();
        for (const QJsonValue b : o.value(QStringLiteral("wrap")).toArray())
            s.wrapped << b.toString();
        s.heights = o.value(QStringLiteral("heights")).toObject();
        book.sheets << s;
    }
    return book;
}

// Files of a folder, hidden ones too.
QStringList filesIn(const QString& folder) {
    // Returns bare file names, not paths. Hidden entries are included so that a leftover hidden
    // partial or lock file also breaks the "no file left" checks.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Fixture for the export tests, parameterised on the database engine. open() must come before
// run(), because run() acts on the board that open() created and configured.
class Exports : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // When the base fixture skips the test, output stays empty and nothing else is prepared.
        if (IsSkipped())
            return;
        // A subfolder of the temporary folder that does not exist yet, so every export must create
        // its own output folder.
        output = out_.path() + QStringLiteral("/Расписание");
        // To look at the workbooks of a run: TT_KEEP_EXPORTS=1 keeps them (the folder is printed).
        if (qEnvironmentVariableIsSet("TT_KEEP_EXPORTS")) {
            // Turns off removal, so the temporary folder outlives the fixture and can be inspected
            // after the run.
            out_.setAutoRemove(false);
            std::cout << "workbooks in " << output.toStdString() << std::endl;
        }
    }

    // Opens the board and sends its exports to the source-tree templates and the temporary output
    // folder; tests may change both fields on the returned board afterwards.
    TformSchedule& open() {
        TformSchedule& b = openBoard();
        b.exportTemplatesFolder = templates;
        b.exportOutputFolder = output;
        return b;
    }

    // Calls the given export action through a member pointer and returns the board's
    // lastExportFile; the tests read an empty result as a failed or cancelled export.
    QString run(void (TformSchedule::*action)()) {
        (board().*action)();
        return board().lastExportFile;
    }

    // Lessons of two teachers: an every-week lesson of a stream, an odd-week lesson of subgroup
    // 2, an even-week lesson whose second teacher is Петров, and a spring lesson.
    void insertTeacherLessons() {
        LessonSpec every;
        every.teacher = 1;
        every.groups = {1, 2};
        every.auditory = 1;
        // On the first teacher's sheet this lesson lands in B9 with both groups named; comparing
        // it with the lessons below gives the cell rule column = day + 1, row = pair + 8.
        insertLesson(db(), every);
        LessonSpec odd;
        odd.day = 2;
        odd.pair = 2;
        // Per the tests' own comments, parity 1 is odd weeks and 2 is even weeks; an odd lesson
        // fills the top half of a cell, above the separator.
        odd.parity = 1;
        odd.subGroup = 2;
        odd.teacher = 1;
        odd.auditory = 2;
        insertLesson(db(), odd);
        LessonSpec even;
        even.day = 3;
        even.pair = 3;
        even.parity = 2;
        even.teacher = 2;
        // teacher2 = 1 makes this lesson show in D11 both on its first teacher's sheet and on the
        // second teacher's sheet.
        even.teacher2 = 1;
        even.groups = {3};
        even.auditory = 1;
        insertLesson(db(), even);
        LessonSpec spring;
        spring.day = 4;
        spring.pair = 4;
        spring.teacher = 1;
        // autumn = 0 marks a spring lesson, so the autumn-semester export leaves its cell, E12,
        // empty.
        spring.autumn = 0;
        insertLesson(db(), spring);
    }

    // ИВТ-11: an every-week lesson and two odd-week subgroups, one without teacher; ИВТ-12:
    // nothing; ПМ-11: an even-week lesson and a whole-group lesson beside a subgroup lesson.
    void insertGroupLessons() {
        allowStoredClashes(db());  // a whole group and its subgroup in one cell, as older timetables have
        LessonSpec every;
        every.teacher = 1;
        every.auditory = 1;
        insertLesson(db(), every);
        LessonSpec odd1;
        odd1.day = 2;
        odd1.pair = 2;
        odd1.parity = 1;
        odd1.subGroup = 1;
        odd1.teacher = 1;
        odd1.auditory = 1;
        insertLesson(db(), odd1);
        // Copying odd1 keeps the day, pair and parity, so both subgroups share cell C14. With
        // teacher 0 and auditory 0 the group sheet prints the department's name where the teacher
        // goes and "лек " with an empty room.
        LessonSpec odd2 = odd1;
        odd2.subGroup = 2;
        odd2.teacher = 0;
        odd2.auditory = 0;
        insertLesson(db(), odd2);
        LessonSpec even;
        even.groups = {3};
        even.day = 3;
        even.pair = 3;
        even.parity = 2;
        even.teacher = 2;
        insertLesson(db(), even);
        LessonSpec whole;
        whole.groups = {3};
        whole.day = 4;
        whole.teacher = 1;
        whole.auditory = 2;
        // The subgroup lesson is inserted before the whole-group one, yet cell C35 lists "(0)"
        // (the whole group) before "(1)". The cell's order therefore does not follow insertion
        // order.
        LessonSpec sub = whole;
        sub.subGroup = 1;
        insertLesson(db(), sub);
        insertLesson(db(), whole);
    }

    // The real templates from the source tree; individual tests switch to other folders to test
    // failures and re-saved templates.
    QString templates = QStringLiteral(TT_SOURCE_DIR "/templates");
    QString output;

private:
    // Removed together with the fixture, unless TT_KEEP_EXPORTS turned that off in SetUp.
    QTemporaryDir out_;
};

TEST_P(Exports, ByTeacherGivesEveryTeacherOfTheSemesterASheetWithFirstAndSecondTeacherLessons) {
    insertTeacherLessons();
    open();
    const QString file = run(&TformSchedule::ActionExportByEmployeesExecute);
    ASSERT_FALSE(file.isEmpty()) << ui.lastText().toStdString();
    // The finished workbook is handed to the file opener exactly once.
    EXPECT_EQ(ui.openedFiles, QStringList{file});
    const BookSeen book = readBook(file);
    EXPECT_EQ(book.names(), (QStringList{"Образец", kPetrov, kSidorova}));
    // The model sheet "Образец" stays first and hidden; each teacher's sheet is a visible copy of
    // it.
    EXPECT_EQ(book.states(), (QStringList{"hidden", "visible", "visible"}));
    EXPECT_EQ(book.active, kPetrov);

    const QString every = QStringLiteral("ИВТ-11, ИВТ-12 [лек, 101]\n") + kMath;
    const QString odd = QStringLiteral("ИВТ-11 [лек, 102]\n(2) ") + kMath;
    const QString even = QStringLiteral("ПМ-11 [лек, 101]\n") + kMath;
    const SheetSeen& p = book.sheet(kPetrov);
    // Type "d" shows that A2 holds a real date, not text; the reader renders it as an ISO date,
    // which here equals today.
    EXPECT_EQ(p.type(QStringLiteral("A2")), QStringLiteral("d"));
    EXPECT_EQ(p.text(QStringLiteral("A2")), QDate::currentDate().toString(Qt::ISODate));
    EXPECT_EQ(p.text(QStringLiteral("A3")), QStringLiteral("ФИТ"));
    EXPECT_EQ(p.text(QStringLiteral("A5")), kPetrov);
    EXPECT_EQ(p.text(QStringLiteral("A6")), QStringLiteral("Осенний семестр, 2026-2027 учебный год"));
    // Cell rule on teacher sheets: column = day + 1 and row = pair + 8. The every-week lesson has
    // day 1 and pair 1, so it lands in B9. It has no separator and starts with two empty lines.
    EXPECT_EQ(p.text(QStringLiteral("B9")), QStringLiteral("\n\n") + every);
    EXPECT_EQ(p.text(QStringLiteral("C10")), odd + QStringLiteral("\n") + k36 + QStringLiteral("\n"));
    EXPECT_EQ(p.text(QStringLiteral("D11")), QStringLiteral("\n\n") + k36 + QStringLiteral("\n") + even);
    EXPECT_FALSE(p.has(QStringLiteral("E12")));  // the spring lesson
    EXPECT_EQ(p.number(QStringLiteral("A9")), 1);
    // The written cells keep the template's borders and wrap their lines; the rows fit them.
    for (const char* cell : {"B9", "C10", "D11"}) {
        EXPECT_TRUE(p.boxed.contains(QLatin1String(cell))) << cell;
        EXPECT_TRUE(p.wrapped.contains(QLatin1String(cell))) << cell;
    }
    // D11 holds five lines: two empty ones, the separator, the group line and the subject. The row
    // must be at least 5 × 8 × 1.2 = 48 points high.
    EXPECT_GE(p.heights.value(QStringLiteral("11")).toDouble(), 5 * 8 * 1.2);

    const SheetSeen& s = book.sheet(kSidorova);
    EXPECT_EQ(s.text(QStringLiteral("D11")), QStringLiteral("\n\n") + k36 + QStringLiteral("\n") + even);
    // On this sheet only the even-week lesson appears; the every-week lesson belongs to the other
    // teacher.
    EXPECT_FALSE(s.has(QStringLiteral("B9")));
    EXPECT_EQ(s.text(QStringLiteral("A5")), kSidorova);
}

TEST_P(Exports, ByGroupsOnePerPageSkipsGroupsWithoutLessons) {
    insertGroupLessons();
    open();
    const QString file = run(&TformSchedule::ActionExportByGroups1Execute);
    ASSERT_FALSE(file.isEmpty()) << ui.lastText().toStdString();
    const BookSeen book = readBook(file);
    // Each new sheet goes right behind the model: the last group listed comes first.
    EXPECT_EQ(book.names(), (QStringList{"Образец", "ПМ-11", "ИВТ-11"}));
    EXPECT_EQ(book.states(), (QStringList{"hidden", "visible", "visible"}));
    EXPECT_EQ(book.active, QStringLiteral("ПМ-11"));
    // Group sheets use longer separators: 83 hyphens in the subject column and 21 in the room
    // column.
    const QString h83 = QString(83, u'-');
    const QString h21 = QString(21, u'-');
    // Cell rule on the one-per-page sheets: row = 2 + 11 × (day − 1) + (pair − 1). Day 2, pair 2
    // gives 14; day 3, pair 3 gives 26; day 4, pair 1 gives 35.
    const SheetSeen& g = book.sheet(QStringLiteral("ИВТ-11"));
    EXPECT_EQ(g.text(QStringLiteral("C1")), QStringLiteral("ИВТ-11"));
    EXPECT_EQ(g.text(QStringLiteral("C2")), kMath + QStringLiteral(" // Петров П.П."));
    EXPECT_EQ(g.text(QStringLiteral("D2")), QStringLiteral("лек 101"));
    // Two odd-week subgroups share the top half of the cell. The subgroup without a teacher shows
    // the department's name, and a separator follows because the even-week half is empty.
    EXPECT_EQ(g.text(QStringLiteral("C14")), QStringLiteral("(1) ") + kMath + QStringLiteral(" // Петров П.П.\n(2) ") + kMath +
                                                 QStringLiteral(" // Кафедра прикладной математики\n") + h83 + QStringLiteral("\n"));
    EXPECT_EQ(g.text(QStringLiteral("D14")), QStringLiteral("лек 101\nлек \n") + h21 + QStringLiteral("\n"));
    EXPECT_GE(g.heights.value(QStringLiteral("14")).toDouble(), 3 * 8 * 1.2);
    // Nothing is written to empty pair cells, so the reader does not list them at all.
    EXPECT_FALSE(g.has(QStringLiteral("C3")));
    const SheetSeen& pm = book.sheet(QStringLiteral("ПМ-11"));
    // An even-week lesson sits below the separator, after one empty top line.
    EXPECT_EQ(pm.text(QStringLiteral("C26")), QStringLiteral("\n") + h83 + QStringLiteral("\n") + kMath + QStringLiteral(" // Сидорова А.И."));
    EXPECT_EQ(pm.text(QStringLiteral("D26")), QStringLiteral("\n") + h21 + QStringLiteral("\nлек "));
    EXPECT_EQ(pm.text(QStringLiteral("C35")),
              QStringLiteral("(0) ") + kMath + QStringLiteral(" // Петров П.П.\n(1) ") + kMath + QStringLiteral(" // Петров П.П."));
    EXPECT_EQ(pm.text(QStringLiteral("A2")), QStringLiteral("Понедельник"));  // the template's labels stay
}

TEST_P(Exports, ByGroupsTwoPerPageFillsTheColumnsOfGroupsWithLessons) {
    insertGroupLessons();
    open();
    const QString file = run(&TformSchedule::ActionExportByGroups2Execute);
    ASSERT_FALSE(file.isEmpty()) << ui.lastText().toStdString();
    const BookSeen book = readBook(file);
    // All groups that have lessons share one sheet here, so only one copy of the model is made.
    EXPECT_EQ(book.names(), (QStringList{"Образец", "Группы 1"}));
    EXPECT_EQ(book.states(), (QStringList{"hidden", "visible"}));
    const QString h56 = QString(56, u'-');
    const QString h14 = QString(14, u'-');
    const SheetSeen& g = book.sheet(QStringLiteral("Группы 1"));
    EXPECT_EQ(g.text(QStringLiteral("C1")), QStringLiteral("ИВТ-11"));
    // Each group takes two adjacent columns (subject, room): ИВТ-11 gets C and D, and ПМ-11
    // follows directly in E and F.
    EXPECT_EQ(g.text(QStringLiteral("E1")), QStringLiteral("ПМ-11"));  // ИВТ-12 has no lessons: no column
    // This layout writes " //" with no space after it, and for a lesson without a teacher it
    // writes nothing after "//".
    EXPECT_EQ(g.text(QStringLiteral("C2")), kMath + QStringLiteral(" //Петров П.П."));
    EXPECT_EQ(g.text(QStringLiteral("C14")), QStringLiteral("(1) ") + kMath + QStringLiteral(" //Петров П.П.\n(2) ") + kMath +
                                                 QStringLiteral(" //\n") + h56 + QStringLiteral("\n"));
    EXPECT_EQ(g.text(QStringLiteral("D14")), QStringLiteral("лек 101\nлек \n") + h14 + QStringLiteral("\n"));
    EXPECT_EQ(g.text(QStringLiteral("E26")), QStringLiteral("\n") + h56 + QStringLiteral("\n") + kMath + QStringLiteral(" //Сидорова А.И."));
    // The room column of ПМ-11 for day 4, pair 1: both lessons there are in room 102.
    EXPECT_EQ(g.text(QStringLiteral("F35")), QStringLiteral("лек 102\nлек 102"));
}

TEST_P(Exports, GroupLoadGivesEveryListedGroupASheetWithNumbersAndBorders) {
    insertGroupLessons();
    open();
    const QString file = run(&TformSchedule::ActionExportNagruzkiGroupsExecute);
    ASSERT_FALSE(file.isEmpty()) << ui.lastText().toStdString();
    const BookSeen book = readBook(file);
    // Unlike the timetables, the load export gives a sheet even to ИВТ-12, which has no lessons;
    // the group sheets still come in reverse list order.
    EXPECT_EQ(book.names(), (QStringList{"Образец", "ПМ-11", "ИВТ-12", "ИВТ-11"}));
    EXPECT_EQ(book.states(), (QStringList{"hidden", "visible", "visible", "visible"}));
    const SheetSeen& g = book.sheet(QStringLiteral("ИВТ-11"));
    EXPECT_EQ(g.text(QStringLiteral("A3")), QStringLiteral("ИВТ-11"));
    // Whole group 36 hours of lectures (every week of 18), subgroups 1 and 2 half of it.
    const QList<std::tuple<int, QString, int, double>> rows{{7, kMath, 0, 36}, {8, kMath, 1, 18}, {9, kMath, 2, 18}};
    for (const auto& [row, subject, subGroup, lectures] : rows) {
        const QString r = QString::number(row);
        EXPECT_EQ(g.type(QStringLiteral("A") + r), QStringLiteral("n"));
        EXPECT_EQ(g.number(QStringLiteral("A") + r), row - 6);
        EXPECT_EQ(g.text(QStringLiteral("B") + r), subject);
        EXPECT_EQ(g.has(QStringLiteral("C") + r), subGroup != 0);
        if (subGroup != 0) {
            EXPECT_EQ(g.number(QStringLiteral("C") + r), subGroup);
        }
        EXPECT_EQ(g.type(QStringLiteral("D") + r), QStringLiteral("n"));
        EXPECT_EQ(g.number(QStringLiteral("D") + r), lectures);
        EXPECT_EQ(g.number(QStringLiteral("E") + r), 0);
        EXPECT_EQ(g.number(QStringLiteral("F") + r), 0);
    }
    // The header row (6) and the filled rows up to 9 are bordered; row 10 below the data is not.
    for (const char* cell : {"A6", "F6", "A9", "F9", "C7"})
        EXPECT_TRUE(g.boxed.contains(QLatin1String(cell))) << cell;
    EXPECT_FALSE(g.boxed.contains(QStringLiteral("A10")));
    const SheetSeen& empty = book.sheet(QStringLiteral("ИВТ-12"));
    EXPECT_EQ(empty.text(QStringLiteral("A3")), QStringLiteral("ИВТ-12"));
    EXPECT_FALSE(empty.has(QStringLiteral("A7")));
    // A sheet without lessons keeps the header borders of its template but gets no bordered data
    // rows.
    EXPECT_TRUE(empty.boxed.contains(QStringLiteral("F6")));
    EXPECT_FALSE(empty.boxed.contains(QStringLiteral("A7")));
}

TEST_P(Exports, HostileGroupNamesBecomeValidDistinctSheets) {
    const QString long1 = QStringLiteral("Группа с очень длинным названием №1");
    const QString long2 = QStringLiteral("Группа с очень длинным названием №2");
    // Three hostile names: two 35-character names that are equal in their first 31 characters, and
    // one with apostrophes at both ends and the characters / * [ ] ?.
    const QStringList names{long1, long2, QStringLiteral("'ИВТ/11*[вечер]?'")};
    for (int g = 1; g <= 3; ++g) {
        // Renames groups 1 to 3 and gives each one a lesson, so each of them gets a sheet.
        exec(db(), QStringLiteral("UPDATE \"group\" SET p20 = ? WHERE id_group = ?"), {names.at(g - 1), g});
        LessonSpec l;
        l.groups = {g};
        l.teacher = 1;
        insertLesson(db(), l);
    }
    open();
    const QString file = run(&TformSchedule::ActionExportByGroups1Execute);
    ASSERT_FALSE(file.isEmpty()) << ui.lastText().toStdString();
    const BookSeen book = readBook(file);
    // The two long names share their first 31 characters: the later one loses its first.
    QStringList sheets = book.names();
    ASSERT_EQ(sheets.size(), 4);
    EXPECT_EQ(sheets.takeFirst(), QStringLiteral("Образец"));
    sheets.sort();
    // Each forbidden character and each end apostrophe becomes "_". The first long name is cut to
    // 31 characters; the second, to stay distinct, drops its first character and appends "_". Both
    // lists are sorted, so the check does not depend on sheet order.
    QStringList expected{QStringLiteral("_ИВТ_11__вечер___"), long1.mid(1, 30) + QStringLiteral("_"), long1.left(31)};
    expected.sort();
    EXPECT_EQ(sheets, expected);
    // The sheet keeps the group's own name in its cell.
    EXPECT_EQ(book.sheet(QStringLiteral("_ИВТ_11__вечер___")).text(QStringLiteral("C1")), names.at(2));
}

TEST_P(Exports, AFacultyWithoutLessonsGivesTheVisibleModelOnly) {
    open();
    const QString file = run(&TformSchedule::ActionExportByEmployeesExecute);
    ASSERT_FALSE(file.isEmpty());
    const BookSeen book = readBook(file);
    // With no teacher sheet added, the model is the workbook's only sheet and is left visible.
    EXPECT_EQ(book.names(), QStringList{"Образец"});
    EXPECT_EQ(book.states(), QStringList{"visible"});
}

TEST_P(Exports, TheWorkbookIsANewFileNamedAfterTheExportAndNeverReplacesOne) {
    insertTeacherLessons();
    open();
    // Makes the test UI report that no program can open files, so the export must tell the user
    // the path instead.
    ui.fileOpenerAvailable = false;
    const QString first = run(&TformSchedule::ActionExportByEmployeesExecute);
    const QString second = run(&TformSchedule::ActionExportByEmployeesExecute);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Two exports run back to back still get different file names, and both files remain in the
    // folder.
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).absolutePath(), output);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("Расписание по преподавателям, ФИТ, 2026-2027, осенний семестр, ")));
    EXPECT_EQ(filesIn(output).size(), 2);
    // With no program to open it, the clerk is told where the file is.
    EXPECT_TRUE(ui.lastText().contains(QDir::toNativeSeparators(second))) << ui.lastText().toStdString();
}

TEST_P(Exports, AFailureIsNamedAndLeavesNoFile) {
    insertTeacherLessons();
    QTemporaryDir scratch;
    // A file that bears a template's name but is not a workbook, used for the "unreadable
    // template" case.
    QFile notAWorkbook(scratch.path() + QStringLiteral("/bad/Расписание по преподавателю.xltx"));
    QDir().mkpath(scratch.path() + QStringLiteral("/bad"));
    ASSERT_TRUE(notAWorkbook.open(QIODevice::WriteOnly));
    notAWorkbook.write("not a workbook");
    notAWorkbook.close();
    // A plain file; the "folder cannot be made" case asks for a folder beneath it, which cannot be
    // created.
    QFile blocker(scratch.path() + QStringLiteral("/file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    struct FailureCase {
        const char* what;
        QString templates;
        QString output;
        bool dropTeacherView;
        QString message;
    };
    // The database case stays last because dropping the view is permanent: any case after it would
    // fail on the database first.
    const QList<FailureCase> cases{
        {"missing template", scratch.path(), output, false, QStringLiteral("Не найден шаблон «")},
        {"unreadable template", scratch.path() + QStringLiteral("/bad"), output, false, QStringLiteral("не читается")},
        {"folder cannot be made", templates, scratch.path() + QStringLiteral("/file/Расписание"), false,
         QStringLiteral("Не удалось создать папку")},
        {"database error", templates, output, true, QStringLiteral("Не удалось прочитать расписание из базы данных")},
    };
    TformSchedule& b = open();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.dropTeacherView)
            exec(db(), QStringLiteral("DROP VIEW SCHEmployeeList"));
        b.exportTemplatesFolder = c.templates;
        b.exportOutputFolder = c.output;
        // Cleared for each case, so the check for exactly one message and the opened-files check
        // see only this attempt.
        ui.clear();
        EXPECT_TRUE(run(&TformSchedule::ActionExportByEmployeesExecute).isEmpty());
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_EQ(ui.shown.first().icon, MsgIcon::Error);
        EXPECT_TRUE(ui.lastText().contains(c.message)) << ui.lastText().toStdString();
        if (QString(c.what) == QLatin1String("missing template")) {
            EXPECT_TRUE(ui.lastText().contains(QStringLiteral("Расписание по преподавателю.xltx")));
        }
        // Every failure must leave the output folder empty, the folder the fixture uses, not the
        // case's own folder.
        EXPECT_TRUE(filesIn(output).isEmpty());
        EXPECT_TRUE(ui.openedFiles.isEmpty());
    }
}

TEST_P(Exports, ProgressGoesByEntityAndCancelLeavesNoFile) {
    insertTeacherLessons();
    open();
    // Cancels at the second progress step. Steps run once per teacher, in the reverse of the final
    // sheet order, and the export stops with no message and no file.
    ui.stopAtStep = 2;
    EXPECT_TRUE(run(&TformSchedule::ActionExportByEmployeesExecute).isEmpty());
    EXPECT_EQ(ui.progressReports, (QStringList{kSidorova, kPetrov}));
    EXPECT_TRUE(ui.shown.isEmpty());
    EXPECT_TRUE(filesIn(output).isEmpty());
    // The progress display must be closed even when the export is cancelled.
    EXPECT_GE(ui.progressEnded, 1);

    ui.stopAtStep = -1;
    ui.progressReports.clear();
    EXPECT_FALSE(run(&TformSchedule::ActionExportByGroups1Execute).isEmpty());
    // Three steps, one per group. ИВТ-12 is reported even though it gets no sheet, and writing the
    // file is reported after the counted steps.
    EXPECT_EQ(ui.progressSteps, 3);
    EXPECT_EQ(ui.progressReports, (QStringList{"ИВТ-11", "ИВТ-12", "ПМ-11", "Запись файла"}));
}

TEST_P(Exports, AnEditRightAfterAnExportKeepsTheLessonsWeeksAndTime) {
    LessonSpec lesson;
    lesson.teacher = 1;
    lesson.begWeek = 3;
    lesson.endWeek = 9;
    const int id = insertLesson(db(), lesson);
    // Two time slots; the lesson is moved to the second one, so the editor later has to show
    // "09:40-11:10" and not the first slot.
    exec(db(), QStringLiteral("INSERT INTO SCHTime (id_time, Time_, sort) VALUES (1, '08:00-09:30', 1), (2, '09:40-11:10', 2)"));
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET id_time = 2 WHERE ID = ?"), {id});
    TformSchedule& b = open();
    // Runs all four exports in a row; any of them could change the board's state before the edits
    // below.
    focus(1, 1);
    for (auto action : {&TformSchedule::ActionExportByEmployeesExecute, &TformSchedule::ActionExportByGroups1Execute,
                        &TformSchedule::ActionExportByGroups2Execute, &TformSchedule::ActionExportNagruzkiGroupsExecute})
        ASSERT_FALSE(run(action).isEmpty()) << ui.lastText().toStdString();
    // The board's lesson rows are as the last refresh left them: a new lesson starts with the
    // weeks of the board's current lesson.
    focus(2, 1);
    // Registers the script that runs when the lesson editor opens; ActionAddExecute right after it
    // opens the editor and triggers the script.
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        EXPECT_EQ(e.DBLookupComboBox1.text(), QStringLiteral("3"));
        EXPECT_EQ(e.DBLookupComboBox2.text(), QStringLiteral("9"));
        e.cmdCancelClick();
    });
    b.ActionAddExecute();
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
    focus(1, 1);
    scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
        EXPECT_EQ(e.DBLookupComboBox1.text(), QStringLiteral("3"));
        EXPECT_EQ(e.DBLookupComboBox2.text(), QStringLiteral("9"));
        EXPECT_EQ(e.DBLookupComboBox3.text(), QStringLiteral("09:40-11:10"));
        ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Программирование")));
        e.cmdOKClick();
        EXPECT_TRUE(e.closed()) << ui.lastText().toStdString();
    });
    b.ActionEditExecute();
    EXPECT_EQ(ui.takeDialogsShown(), QStringList{kLessonEditor});
    // The edit saved the chosen subject (id 2) and left weeks 3 to 9 and time slot 2 as they were.
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT SubjectID, beg_nedeli, end_nedeli, id_time FROM SCHSchedule WHERE ID = ?"), {id});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 3);
    EXPECT_EQ(q.value(2).toInt(), 9);
    EXPECT_EQ(q.value(3).toInt(), 2);
}

// Runs every Exports test once for each database engine.
TT_INSTANTIATE_ON_BOTH_ENGINES(Exports);

// LibreOffice Calc opens every export, and a template re-saved by it still works. Runs on
// SQLite only: the workbooks do not depend on the engine.
class ExportsInLibreOffice : public Exports {
protected:
    // Converts the files into `folder` with the given filter; false when soffice failed.
    static bool convert(const QStringList& files, const QString& filter, const QString& folder) {
        // A fresh profile folder for each call keeps soffice from using, or being blocked by, a
        // shared user profile.
        QTemporaryDir profile;
        QProcess p;
        p.start(QStringLiteral("soffice"), QStringList{QStringLiteral("-env:UserInstallation=file://") + profile.path(),
                                                       QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                                                       QStringLiteral("--outdir"), folder} +
                                               files);
        // Returns false after 180 s without finishing, on a crash, or on a non-zero exit code.
        return p.waitForFinished(180000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
};

TEST_P(ExportsInLibreOffice, OpensEveryExportAndWorksWithItsOwnResavedTemplates) {
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: scripts/install-deps.sh installs libreoffice-calc-nogui";
    insertTeacherLessons();
    insertGroupLessons();
    open();
    const QList<void (TformSchedule::*)()> actions{
        &TformSchedule::ActionExportByEmployeesExecute, &TformSchedule::ActionExportByGroups1Execute,
        &TformSchedule::ActionExportByGroups2Execute, &TformSchedule::ActionExportNagruzkiGroupsExecute};
    QStringList files;
    for (auto action : actions)
        files << run(action);
    // An empty path in the list means one of the exports failed; the board's last message says
    // why.
    ASSERT_FALSE(files.contains(QString())) << ui.lastText().toStdString();

    // Calc reads each workbook and writes it again with the same sheets and texts.
    QTemporaryDir converted;
    ASSERT_TRUE(convert(files, QStringLiteral("xlsx:Calc MS Excel 2007 XML"), converted.path()));
    for (const QString& f : files) {
        SCOPED_TRACE(f.toStdString());
        const BookSeen ours = readBook(f);
        // soffice keeps the base name and swaps the extension; since the exports are already
        // .xlsx, the converted file has the same name in the other folder.
        const BookSeen calc = readBook(converted.path() + QLatin1Char('/') + QFileInfo(f).fileName());
        EXPECT_EQ(calc.names(), ours.names());
        EXPECT_EQ(calc.states(), ours.states());
        EXPECT_EQ(calc.active, ours.active);
        // Starts at 1 to skip the model sheet. value(i) returns an empty sheet when Calc wrote
        // fewer sheets, so a missing sheet shows up as text mismatches instead of a crash.
        for (int i = 1; i < ours.sheets.size(); ++i)
            for (const QString& cell : ours.sheets.at(i).cells.keys())
                EXPECT_EQ(calc.sheets.value(i).text(cell), ours.sheets.at(i).text(cell)) << cell.toStdString();
    }

    // The templates as Calc saves them give the same workbooks.
    QTemporaryDir resaved;
    QStringList originals;
    for (const QString& name : QDir(templates).entryList({QStringLiteral("*.xltx")}))
        originals << templates + QLatin1Char('/') + name;
    // Exactly five templates are expected; a different count stops the test before anything is
    // converted.
    ASSERT_EQ(originals.size(), 5);  // the four exports' and the rollover report's
    ASSERT_TRUE(convert(originals, QStringLiteral("xltx:Calc MS Excel 2007 XML Template"), resaved.path()));
    // From here on every export uses the templates Calc re-saved; the results are compared with
    // the first run's files.
    board().exportTemplatesFolder = resaved.path();
    for (int i = 0; i < actions.size(); ++i) {
        const QString again = run(actions.at(i));
        ASSERT_FALSE(again.isEmpty()) << ui.lastText().toStdString();
        const BookSeen ours = readBook(files.at(i));
        const BookSeen fromResaved = readBook(again);
        EXPECT_EQ(fromResaved.names(), ours.names());
        EXPECT_EQ(fromResaved.states(), ours.states());
        for (int s = 1; s < ours.sheets.size(); ++s)
            for (const QString& cell : ours.sheets.at(s).cells.keys())
                EXPECT_EQ(fromResaved.sheets.value(s).text(cell), ours.sheets.at(s).text(cell)) << cell.toStdString();
    }
}

// Instantiated for SQLite alone, so the slow LibreOffice run happens once.
INSTANTIATE_TEST_SUITE_P(SQLite, ExportsInLibreOffice, ::testing::Values(::tt::Engine::SQLite), ::tt::test::engineName);

}  // namespace
}  // namespace tt::test
