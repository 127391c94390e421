#pragma once
// A workbook made from an OOXML template (.xltx or .xlsx) and saved as a new .xlsx file: the
// operations the exports need and nothing more. Sheets are copied, moved, renamed and hidden;
// cells get texts, whole and real numbers and dates; ranges get borders; rows get the height
// their texts need. Everything else in the template (fonts, merged cells, column widths, page
// setup, shared strings, the theme) is carried over untouched.
//
// Sheets and cells are counted from 1, as (row, column).

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace tt::xlsx {

// A failure of the workbook layer, with a message for the clerk.
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

class Workbook;
class StyleBook;
struct SheetXml;

class Sheet {
public:
    ~Sheet();
    Sheet(const Sheet&) = delete;
    Sheet& operator=(const Sheet&) = delete;

    const QString& name() const { return name_; }
    bool hidden() const { return hidden_; }

    // Values. A text with line breaks ('\n') is shown on several lines: the cell gets the
    // wrapping variant of its style when it has none.
    void setText(int row, int column, const QString& text);
    void setInteger(int row, int column, qint64 value);
    void setReal(int row, int column, double value);
    // A date without time; the cell gets a date format when its style has none.
    void setDate(int row, int column, const QDate& date);

    // Thin continuous borders on every line of the rectangle.
    void setBorders(int firstRow, int firstColumn, int lastRow, int lastColumn);

    // Sets the row's height to the lines of its texts: line breaks, and long lines wrapped at the
    // width of their column (or merged columns). Never lower than the sheet's default height.
    void autoFitRow(int row);

    // The cursor of the sheet rests on this cell.
    void selectCell(int row, int column);

private:
    friend class Workbook;
    Sheet(Workbook& book, QString name, QByteArray xml);
    SheetXml& xml();
    void release();

    Workbook& book_;
    QString name_;
    bool hidden_ = false;
    int sheetId_ = 0;
    QString part_;   // the sheet's part in the package, "xl/worksheets/sheet1.xml"
    QString relId_;  // its relationship from the workbook
    QByteArray bytes_;              // the sheet's XML while it is not being edited
    std::unique_ptr<SheetXml> doc_;  // the parsed sheet while it is edited
    quint64 lastUse_ = 0;
};

class Workbook {
public:
    // Opens a template as a new, unsaved workbook. Throws SpreadsheetError naming the file when it
    // is missing, unreadable or not a workbook.
    static std::unique_ptr<Workbook> fromTemplate(const QString& path);
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    int sheetCount() const { return int(sheets_.size()); }
    Sheet& sheet(int number);
    QStringList sheetNames() const;

    // Inserts a copy of sheet `number` before sheet `before` (sheetCount() + 1: at the end);
    // the copy's name is the original's with a number added, until renamed.
    void copySheet(int number, int before);
    // Moves sheet `number` so that it stands before the sheet now at `before`.
    void moveSheet(int number, int before);
    // Names must be valid sheet names (see SheetNames.h); a name another sheet has (ignoring
    // case) is refused.
    void renameSheet(int number, const QString& name);
    void setSheetHidden(int number, bool hidden);
    // The sheet shown when the file opens; it must be visible. By default: the first visible one.
    void setActiveSheet(int number);

    // Writes the workbook to a new file; an existing file is never replaced, and nothing is left
    // behind when writing fails. Throws SpreadsheetError naming the file.
    void save(const QString& path);

private:
    friend class Sheet;
    Workbook();
    struct Impl;
    std::unique_ptr<Impl> d;
    QList<Sheet*> sheets_;
    StyleBook& styles();
    const QString& templateFile() const;
    void touched(Sheet& sheet);
    int indexOf(const Sheet* sheet) const;
    void checkNumber(int number, int last) const;
};

}  // namespace tt::xlsx
