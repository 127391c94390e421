/*
 * Reads a spreadsheet template package with QuaZip, lets the exports fill, copy, rename, move and
 * hide its sheets, and writes the result as a new workbook file. fromTemplate keeps every part as
 * bytes and parses only the workbook, its relationships, the content types, the document
 * properties and the styles. Each Sheet keeps its own part as text and parses it on first use, and
 * Workbook::touched keeps no more than three sheets parsed at a time. Cell writes go through
 * SheetXml, and the style variants they need (wrapping, date, border) are appended to the shared
 * StyleBook. save comes last: it rebuilds the sheet list, content types and properties from the
 * current state and writes a temporary file that is renamed to a path that must not exist yet.
 */
#include "Workbook.h"

#include "SheetNames.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <array>
#include <cmath>
#include <functional>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace tt::xlsx {

SpreadsheetError::SpreadsheetError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

namespace {

const QString kRelNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kWorksheetType = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet");
const QString kWorksheetContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
const QString kWorkbookContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
const QString kTemplateContent = QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml");
// Longest text cleanText lets into a cell, in UTF-16 units.
constexpr int kMaxText = 32767;
// Highest row height, in points, that autoFitRow sets.
constexpr double kMaxRowHeight = 409.0;

// Element names are compared without their prefix: the package is read with namespace
// processing off, which is how the parts are written back unchanged.
QString localName(const QDomElement& e) {
    // Example: "x:row" and "row" both give "row".
    const QString tag = e.tagName();
    const int colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? tag : tag.mid(colon + 1);
}

// Example: "x:row" gives "x:" with its colon and "row" gives an empty prefix, so prefix + name
// builds tags in the same form as the document's own.
QString prefixOf(const QDomElement& e) {
    const QString tag = e.tagName();
    const int colon = tag.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : tag.left(colon + 1);
}

// First direct child with that local name, or a null element; callers test isNull or read
// attributes of the null element, which come back empty.
QDomElement child(const QDomElement& parent, const QString& name) {
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            return e;
    return {};
}

QList<QDomElement> children(const QDomElement& parent, const QString& name) {
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        if (localName(e) == name)
            list << e;
    return list;
}

// The prefix (with its colon) under which an element's document declares a namespace.
QString prefixFor(const QDomElement& root, const QString& ns) {
    const QDomNamedNodeMap attrs = root.attributes();
    for (int i = 0; i < attrs.count(); ++i) {
        const QDomAttr a = attrs.item(i).toAttr();
        if (a.name().startsWith(QLatin1String("xmlns:")) && a.value() == ns)
            return a.name().mid(6) + QLatin1Char(':');
    }
    return {};
}

// The prefix of the relationship namespace as seen from an element: declared on it or on the
// document's root.
QString relPrefixAt(const QDomElement& e) {
    QString p = prefixFor(e, kRelNs);
    return p.isEmpty() ? prefixFor(e.ownerDocument().documentElement(), kRelNs) : p;
}

// Namespace processing is off, so tags keep their prefixes as written; a part that does not parse
// ends the operation with an error naming the file, the part, the parser's message and the line.
QDomDocument parse(const QByteArray& data, const QString& part, const QString& file) {
    QDomDocument doc;
    QString error;
    int line = 0;
    int column = 0;
    if (!doc.setContent(data, false, &error, &line, &column))
        throw SpreadsheetError(QStringLiteral("Файл «%1» повреждён: часть %2 не читается (%3, строка %4).")
                                   .arg(QDir::toNativeSeparators(file), part, error)
                                   .arg(line));
    return doc;
}

QByteArray serialize(const QDomDocument& doc) {
    // An indent of -1 adds no whitespace between elements; the declaration is added only when QDom
    // wrote none.
    QByteArray bytes = doc.toByteArray(-1);
    if (!bytes.startsWith("<?xml"))
        bytes.prepend("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
    return bytes;
}

// Bijective base 26: 1 gives A, 26 gives Z, and 28 gives AB (rem 1 gives B, then 27 / 26 = 1 gives
// A in front); zero or less gives an empty text.
QString columnLetters(int column) {
    QString s;
    while (column > 0) {
        const int rem = (column - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        column = (column - 1) / 26;
    }
    return s;
}

QString cellRef(int row, int column) { return columnLetters(column) + QString::number(row); }

// (row, column) of "B9"; {0, 0} when it is not a cell reference.
std::pair<int, int> parseRef(const QString& ref) {
    int column = 0;
    int i = 0;
    for (; i < ref.size() && ref.at(i).isLetter(); ++i)
        column = column * 26 + (ref.at(i).toUpper().unicode() - u'A' + 1);
    bool ok = false;
    const int row = ref.mid(i).remove(QLatin1Char('$')).toInt(&ok);
    return ok ? std::pair{row, column} : std::pair{0, 0};
}

// The directory of a part, for resolving the relative targets of its relationships.
QString resolveTarget(const QString& baseDir, const QString& target) {
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    return QDir::cleanPath(baseDir.isEmpty() ? target : baseDir + QLatin1Char('/') + target);
}

// Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part with no folder gets
// "_rels/" in front.
QString relsPathOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

// Example: "xl/workbook.xml" gives "xl"; a part at the package root gives an empty text.
QString dirOf(const QString& part) {
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : part.left(slash);
}

// Characters XML 1.0 cannot carry are dropped; a carriage return before a line feed too.
QString cleanText(const QString& text) {
    // Tabs and line feeds stay, so multi-line text keeps its breaks; the result is cut to kMaxText
    // units.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\r')
            continue;
        if (u < 0x20 && u != u'\n' && u != u'\t')
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out.left(kMaxText);
}

// The quoted form used in formulas: inner apostrophes are doubled, so O'Neil becomes 'O''Neil'.
QString quotedSheet(const QString& name) {
    QString n = name;
    return QLatin1Char('\'') + n.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

}  // namespace

// ---------------------------------------------------------------------------
// Styles: the variants of a cell's style that the writing operations need
// ---------------------------------------------------------------------------

class StyleBook {
public:
    // Takes the parsed styles part and indexes it: the cell formats (cellXfs) in order, the font
    // sizes by font index and the custom number formats by id. It must run before any other call;
    // Workbook::fromTemplate calls it while reading the template.
    void load(QDomDocument doc) {
        doc_ = std::move(doc);
        QDomElement root = doc_.documentElement();
        prefix_ = prefixOf(root);
        // A missing cellXfs is created before the first of these later elements that is present,
        // so the part keeps its element order.
        cellXfs_ = ensure(root, QStringLiteral("cellXfs"), {QStringLiteral("cellStyles"), QStringLiteral("dxfs"),
                                                            QStringLiteral("tableStyles"), QStringLiteral("colors"),
                                                            QStringLiteral("extLst")});
        xfs_ = children(cellXfs_, QStringLiteral("xf"));
        // An empty list gets one plain format, so that index 0, the fallback of at(), exists.
        if (xfs_.isEmpty()) {
            QDomElement xf = doc_.createElement(prefix_ + QStringLiteral("xf"));
            xf.setAttribute(QStringLiteral("numFmtId"), 0);
            xf.setAttribute(QStringLiteral("fontId"), 0);
            xf.setAttribute(QStringLiteral("fillId"), 0);
            xf.setAttribute(QStringLiteral("borderId"), 0);
            cellXfs_.appendChild(xf);
            xfs_ << xf;
        }
        const QDomElement fonts = child(root, QStringLiteral("fonts"));
        for (const QDomElement& font : children(fonts, QStringLiteral("font"))) {
            const double size = child(font, QStringLiteral("sz")).attribute(QStringLiteral("val")).toDouble();
            // A font without a positive size counts as 11 points; with no fonts at all the list
            // still holds one entry for fontSize and defaultFontSize to fall back on.
            fontSizes_ << (size > 0 ? size : 11.0);
        }
        if (fontSizes_.isEmpty())
            fontSizes_ << 11.0;
        for (const QDomElement& f : children(child(root, QStringLiteral("numFmts")), QStringLiteral("numFmt")))
            customFormats_.insert(f.attribute(QStringLiteral("numFmtId")).toInt(), f.attribute(QStringLiteral("formatCode")));
    }
    bool loaded() const { return !doc_.isNull(); }
    QByteArray bytes() const { return serialize(doc_); }

    // A cell format's fontId indexes fontSizes_; an id past the list falls back to the first
    // font's size.
    double fontSize(int xf) const { return fontSizes_.value(at(xf).attribute(QStringLiteral("fontId")).toInt(), fontSizes_.first()); }
    double defaultFontSize() const { return fontSizes_.first(); }
    // The attribute is accepted as "1" or "true"; a format without alignment does not wrap.
    bool wraps(int xf) const {
        return child(at(xf), QStringLiteral("alignment")).attribute(QStringLiteral("wrapText")) == QLatin1String("1") ||
               child(at(xf), QStringLiteral("alignment")).attribute(QStringLiteral("wrapText")) == QLatin1String("true");
    }

    // Returns a format like xf that wraps text: xf itself when it already wraps, otherwise a copy
    // made once per source format, with the alignment element put at the start of the copy when it
    // had none.
    int wrapping(int xf) {
        if (wraps(xf))
            return xf;
        return variant(wrapCache_, xf, [this](QDomElement& e) {
            QDomElement alignment = child(e, QStringLiteral("alignment"));
            if (alignment.isNull()) {
                alignment = doc_.createElement(prefix_ + QStringLiteral("alignment"));
                e.insertBefore(alignment, e.firstChild());
            }
            alignment.setAttribute(QStringLiteral("wrapText"), 1);
            e.setAttribute(QStringLiteral("applyAlignment"), 1);
        });
    }

    // Returns xf itself when its number format is already a date; otherwise a copy using built-in
    // format 14, which isDateFormat counts as a date.
    int dated(int xf) {
        if (isDateFormat(at(xf).attribute(QStringLiteral("numFmtId")).toInt()))
            return xf;
        return variant(dateCache_, xf, [](QDomElement& e) {
            e.setAttribute(QStringLiteral("numFmtId"), 14);
            e.setAttribute(QStringLiteral("applyNumberFormat"), 1);
        });
    }

    // Unlike the other two variants, this one always gives a copy (made once per source format),
    // whose border is replaced by the shared thin border on all four sides.
    int bordered(int xf) {
        return variant(borderCache_, xf, [this](QDomElement& e) {
            e.setAttribute(QStringLiteral("borderId"), thinBorder());
            e.setAttribute(QStringLiteral("applyBorder"), 1);
        });
    }

private:
    // Out-of-range indexes read as format 0; a cell without an s attribute gives toInt() 0 and so
    // gets the default format.
    QDomElement at(int xf) const { return xfs_.value(xf >= 0 && xf < xfs_.size() ? xf : 0); }

    // Built-in ids 14 to 22 and 45 to 47 count as dates. A custom code counts when, after quoted
    // literals and bracketed sections are removed, it still holds d or y: "dd.mm.yyyy" counts,
    // while 0.0 followed by a quoted " days" is left as "0.0" and does not.
    bool isDateFormat(int id) const {
        if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47))
            return true;
        const auto it = customFormats_.constFind(id);
        if (it == customFormats_.cend())
            return false;
        QString code = it.value();
        code.remove(QRegularExpression(QStringLiteral("\"[^\"]*\"|\\[[^\\]]*\\]")));
        return code.contains(QRegularExpression(QStringLiteral("[dDyY]")));
    }

    template <typename Change>
    int variant(QHash<int, int>& cache, int xf, Change change) {
        const auto it = cache.constFind(xf);
        if (it != cache.cend())
            return it.value();
        QDomElement copy = at(xf).cloneNode(true).toElement();
        change(copy);
        cellXfs_.appendChild(copy);
        xfs_ << copy;
        cellXfs_.setAttribute(QStringLiteral("count"), int(xfs_.size()));
        const int index = int(xfs_.size()) - 1;
        cache.insert(xf, index);
        return index;
    }

    // Added once per styles part and reused after that. Its index is its position among the border
    // elements, and borders' count is updated to match; a missing borders element is created
    // before cellStyleXfs, cellXfs or cellStyles.
    int thinBorder() {
        if (thinBorder_ >= 0)
            return thinBorder_;
        QDomElement root = doc_.documentElement();
        QDomElement borders = ensure(root, QStringLiteral("borders"),
                                     {QStringLiteral("cellStyleXfs"), QStringLiteral("cellXfs"), QStringLiteral("cellStyles")});
        QDomElement border = doc_.createElement(prefix_ + QStringLiteral("border"));
        for (const char* side : {"left", "right", "top", "bottom"}) {
            QDomElement s = doc_.createElement(prefix_ + QLatin1String(side));
            s.setAttribute(QStringLiteral("style"), QStringLiteral("thin"));
            QDomElement colour = doc_.createElement(prefix_ + QStringLiteral("color"));
            colour.setAttribute(QStringLiteral("indexed"), 64);
            s.appendChild(colour);
            border.appendChild(s);
        }
        border.appendChild(doc_.createElement(prefix_ + QStringLiteral("diagonal")));
        borders.appendChild(border);
        thinBorder_ = int(children(borders, QStringLiteral("border")).size()) - 1;
        borders.setAttribute(QStringLiteral("count"), thinBorder_ + 1);
        return thinBorder_;
    }

    // The child of that name, created before the first of the given later siblings when missing.
    QDomElement ensure(QDomElement& parent, const QString& name, const QStringList& before) {
        QDomElement e = child(parent, name);
        if (!e.isNull())
            return e;
        e = doc_.createElement(prefix_ + name);
        for (const QString& b : before) {
            const QDomElement next = child(parent, b);
            if (!next.isNull()) {
                parent.insertBefore(e, next);
                return e;
            }
        }
        parent.appendChild(e);
        return e;
    }

    QDomDocument doc_;
    QString prefix_;
    // cellXfs_ and each entry of xfs_ are handles into doc_ (QDom nodes are shared), so changes
    // made through them reach bytes().
    QDomElement cellXfs_;
    QList<QDomElement> xfs_;
    QList<double> fontSizes_;
    // Custom number format codes by their numFmtId.
    QHash<int, QString> customFormats_;
    // Per-variant caches mapping a source format index to the index of its copy.
    QHash<int, int> wrapCache_, dateCache_, borderCache_;
    // -1 until thinBorder first runs.
    int thinBorder_ = -1;
};

// ---------------------------------------------------------------------------
// A parsed sheet
// ---------------------------------------------------------------------------

struct SheetXml {
    // The parsed part; root, sheetData and the entries of rows are handles into it.
    QDomDocument doc;
    QDomElement root;
    QDomElement sheetData;
    QString prefix;
    // Rows by their r number, kept in step with sheetData so that row() can insert a new row
    // before the next higher one.
    QMap<int, QDomElement> rows;

    // Makes sure sheetData exists and numbers every row: a row without a positive r gets the
    // number after the previous row, written back. Example: a row with r = 3 followed by one with
    // none gives 3 and 4.
    explicit SheetXml(QDomDocument d) : doc(std::move(d)) {
        root = doc.documentElement();
        prefix = prefixOf(root);
        sheetData = child(root, QStringLiteral("sheetData"));
        if (sheetData.isNull()) {
            sheetData = doc.createElement(prefix + QStringLiteral("sheetData"));
            // sheetData goes before the first of these elements that is present, otherwise at the
            // end.
            insertInOrder(sheetData, {QStringLiteral("sheetCalcPr"), QStringLiteral("sheetProtection"),
                                      QStringLiteral("mergeCells"), QStringLiteral("pageMargins"),
                                      QStringLiteral("pageSetup")});
        }
        int next = 1;
        for (QDomElement r = sheetData.firstChildElement(); !r.isNull(); r = r.nextSiblingElement()) {
            if (localName(r) != QLatin1String("row"))
                continue;
            int number = r.attribute(QStringLiteral("r")).toInt();
            if (number <= 0) {
                number = next;
                r.setAttribute(QStringLiteral("r"), number);
            }
            rows.insert(number, r);
            next = number + 1;
        }
    }

    // Inserts a child of the root before the first of the named siblings present, else at the end.
    void insertInOrder(const QDomElement& e, const QStringList& before) {
        for (const QString& b : before) {
            const QDomElement next = child(root, b);
            if (!next.isNull()) {
                root.insertBefore(e, next);
                return;
            }
        }
        root.appendChild(e);
    }

    // With create, a missing row is made and placed before the first higher-numbered row
    // (upperBound), keeping rows in order, and an existing row only loses its spans. Without
    // create, a missing row gives a null element.
    QDomElement row(int number, bool create) {
        const auto it = rows.constFind(number);
        if (it != rows.cend()) {
            // The row's cell span is a hint that new cells may make wrong; it is left out.
            if (create)
                it.value().toElement().removeAttribute(QStringLiteral("spans"));
            return it.value();
        }
        if (!create)
            return {};
        QDomElement r = doc.createElement(prefix + QStringLiteral("row"));
        r.setAttribute(QStringLiteral("r"), number);
        const auto after = rows.upperBound(number);
        if (after == rows.end())
            sheetData.appendChild(r);
        else
            sheetData.insertBefore(r, after.value());
        rows.insert(number, r);
        return r;
    }

    static int columnOf(const QDomElement& c) { return parseRef(c.attribute(QStringLiteral("r"))).second; }

    // Walks the row's cells in order, numbering any cell without a column in sequence, and stops
    // at the first column at or past the wanted one. Example: for a row holding B and D, column 3
    // gets a new C inserted before D, and column 5 gets a new E at the end.
    QDomElement cell(int rowNumber, int column, bool create) {
        QDomElement r = row(rowNumber, create);
        if (r.isNull())
            return {};
        int next = 1;
        for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (localName(c) != QLatin1String("c"))
                continue;
            int col = columnOf(c);
            if (col <= 0) {
                col = next;
                c.setAttribute(QStringLiteral("r"), cellRef(rowNumber, col));
            }
            next = col + 1;
            if (col == column)
                return c;
            if (col > column) {
                if (!create)
                    return {};
                QDomElement n = newCell(rowNumber, column);
                r.insertBefore(n, c);
                return n;
            }
        }
        if (!create)
            return {};
        QDomElement n = newCell(rowNumber, column);
        r.appendChild(n);
        return n;
    }

    // The row's style wins when the row has customFormat "1" and an s. Otherwise the first cols
    // range holding the column gives its style, unless that style is 0 or absent.
    QDomElement newCell(int rowNumber, int column) {
        QDomElement c = doc.createElement(prefix + QStringLiteral("c"));
        c.setAttribute(QStringLiteral("r"), cellRef(rowNumber, column));
        // A new cell takes the style of its row or column, as a spreadsheet program would.
        const QDomElement r = rows.value(rowNumber);
        if (r.attribute(QStringLiteral("customFormat")) == QLatin1String("1") && r.hasAttribute(QStringLiteral("s"))) {
            c.setAttribute(QStringLiteral("s"), r.attribute(QStringLiteral("s")));
        } else {
            for (const QDomElement& col : children(child(root, QStringLiteral("cols")), QStringLiteral("col"))) {
                if (col.attribute(QStringLiteral("min")).toInt() <= column && column <= col.attribute(QStringLiteral("max")).toInt()) {
                    if (col.hasAttribute(QStringLiteral("style")) && col.attribute(QStringLiteral("style")) != QLatin1String("0"))
                        c.setAttribute(QStringLiteral("s"), col.attribute(QStringLiteral("style")));
                    break;
                }
            }
        }
        return c;
    }

    // Removes the value, formula and inline text together with the type, so the cell can take any
    // kind of value; its style s stays.
    static void clearValue(QDomElement& c) {
        while (!c.firstChild().isNull())
            c.removeChild(c.firstChild());
        c.removeAttribute(QStringLiteral("t"));
    }

    // With no t attribute the value is a number, which setInteger, setReal and setDate use.
    void setValue(QDomElement& c, const QString& v) {
        clearValue(c);
        QDomElement ve = doc.createElement(prefix + QStringLiteral("v"));
        ve.appendChild(doc.createTextNode(v));
        c.appendChild(ve);
    }

    // The text of an inline string cell (what this layer writes); empty for anything else.
    static QString inlineText(const QDomElement& c) {
        if (c.attribute(QStringLiteral("t")) != QLatin1String("inlineStr"))
            return {};
        QString text;
        const QDomElement is = child(c, QStringLiteral("is"));
        for (QDomElement e = is.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (localName(e) == QLatin1String("t"))
                text += e.text();
            else if (localName(e) == QLatin1String("r"))
                text += child(e, QStringLiteral("t")).text();
        }
        return text;
    }

    // Column widths in characters of the default font, per column number.
    double columnWidth(int column) const {
        for (const QDomElement& col : children(child(root, QStringLiteral("cols")), QStringLiteral("col"))) {
            if (col.attribute(QStringLiteral("min")).toInt() <= column && column <= col.attribute(QStringLiteral("max")).toInt()) {
                if (col.attribute(QStringLiteral("hidden")) == QLatin1String("1"))
                    return 0;
                const double w = col.attribute(QStringLiteral("width")).toDouble();
                if (w > 0)
                    return w;
            }
        }
        const QDomElement format = child(root, QStringLiteral("sheetFormatPr"));
        const double def = format.attribute(QStringLiteral("defaultColWidth")).toDouble();
        if (def > 0)
            return def;
        const double base = format.attribute(QStringLiteral("baseColWidth")).toDouble();
        return base > 0 ? base + 0.71 : 8.43;
    }

    // 15 points when the sheet names no positive default.
    double defaultRowHeight() const {
        const double h = child(root, QStringLiteral("sheetFormatPr")).attribute(QStringLiteral("defaultRowHeight")).toDouble();
        return h > 0 ? h : 15.0;
    }

    // The merged ranges: (first row, first column, last row, last column).
    QList<std::array<int, 4>> merges() const {
        QList<std::array<int, 4>> list;
        for (const QDomElement& m : children(child(root, QStringLiteral("mergeCells")), QStringLiteral("mergeCell"))) {
            const QStringList ends = m.attribute(QStringLiteral("ref")).split(QLatin1Char(':'));
            if (ends.size() != 2)
                continue;
            const auto a = parseRef(ends.at(0));
            const auto b = parseRef(ends.at(1));
            list.append({a.first, a.second, b.first, b.second});
        }
        return list;
    }

    // Every sheet view of the sheet loses tabSelected.
    void clearTabSelected() {
        for (QDomElement v : children(child(root, QStringLiteral("sheetViews")), QStringLiteral("sheetView")))
            v.removeAttribute(QStringLiteral("tabSelected"));
    }

    // Only the first sheet view is marked, created if missing.
    void setTabSelected() {
        QDomElement view = sheetView();
        view.setAttribute(QStringLiteral("tabSelected"), 1);
    }

    // A missing sheetViews is put before sheetFormatPr, cols or sheetData; a missing view gets
    // workbookViewId 0.
    QDomElement sheetView() {
        QDomElement views = child(root, QStringLiteral("sheetViews"));
        if (views.isNull()) {
            views = doc.createElement(prefix + QStringLiteral("sheetViews"));
            insertInOrder(views, {QStringLiteral("sheetFormatPr"), QStringLiteral("cols"), QStringLiteral("sheetData")});
        }
        QDomElement view = child(views, QStringLiteral("sheetView"));
        if (view.isNull()) {
            view = doc.createElement(prefix + QStringLiteral("sheetView"));
            view.setAttribute(QStringLiteral("workbookViewId"), 0);
            views.appendChild(view);
        }
        return view;
    }

    // Parts of the sheet that point to other parts of the package through relationships: a
    // copy does not take them (printer settings, drawings, comments, tables, links).
    void dropRelationshipReferences() {
        QList<QDomElement> doomed;
        std::function<void(QDomElement)> walk = [&](QDomElement e) {
            for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
                const QString rel = relPrefixAt(c);
                const QString idAttr = rel + QStringLiteral("id");
                if (!rel.isEmpty() && c.hasAttribute(idAttr)) {
                    if (localName(c) == QLatin1String("pageSetup"))
                        c.removeAttribute(idAttr);
                    else
                        doomed << c;
                } else {
                    walk(c);
                }
            }
        };
        walk(root);
        for (QDomElement& e : doomed) {
            QDomNode parent = e.parentNode();
            parent.removeChild(e);
            // A container left empty ("hyperlinks", "tableParts") goes too.
            if (parent.isElement() && parent.toElement().firstChildElement().isNull() && parent != root)
                parent.parentNode().removeChild(parent);
        }
    }
};

// ---------------------------------------------------------------------------
// Sheet
// ---------------------------------------------------------------------------

Sheet::Sheet(Workbook& book, QString name, QByteArray xml) : book_(book), name_(std::move(name)), bytes_(std::move(xml)) {}
Sheet::~Sheet() = default;

// Parses bytes_ on first use and then drops the text, so doc_ is the only copy. touched() may
// release other sheets but not this one, which is now the newest; the returned reference stays
// valid until three other sheets have been used after it. Each writing method calls this, which
// also refreshes the sheet's place in that order.
SheetXml& Sheet::xml() {
    if (!doc_)
        doc_ = std::make_unique<SheetXml>(parse(bytes_, part_, book_.templateFile()));
    bytes_.clear();
    book_.touched(*this);
    return *doc_;
}

// Writes the parsed tree back to text and frees it; a sheet that is not parsed is left as it is.
void Sheet::release() {
    if (!doc_)
        return;
    bytes_ = serialize(doc_->doc);
    doc_.reset();
}

// Writes the text as an inline string, cleaned for XML and cut to the cell limit. Spaces at either
// end or a line feed need xml:space="preserve" to survive, and text with a line feed also gets a
// style that wraps, so its lines show.
void Sheet::setText(int row, int column, const QString& text) {
    SheetXml& x = xml();
    QDomElement c = x.cell(row, column, true);
    SheetXml::clearValue(c);
    const QString clean = cleanText(text);
    c.setAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
    QDomElement is = x.doc.createElement(x.prefix + QStringLiteral("is"));
    QDomElement t = x.doc.createElement(x.prefix + QStringLiteral("t"));
    if (clean != clean.trimmed() || clean.contains(QLatin1Char('\n')))
        t.setAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    t.appendChild(x.doc.createTextNode(clean));
    is.appendChild(t);
    c.appendChild(is);
    if (clean.contains(QLatin1Char('\n')))
        c.setAttribute(QStringLiteral("s"), book_.styles().wrapping(c.attribute(QStringLiteral("s")).toInt()));
}

void Sheet::setInteger(int row, int column, qint64 value) {
    SheetXml& x = xml();
    QDomElement c = x.cell(row, column, true);
    x.setValue(c, QString::number(value));
}

// 17 significant digits give the same double back when read; NaN and infinities become 0.
void Sheet::setReal(int row, int column, double value) {
    SheetXml& x = xml();
    QDomElement c = x.cell(row, column, true);
    x.setValue(c, std::isfinite(value) ? QString::number(value, 'g', 17) : QStringLiteral("0"));
}

void Sheet::setDate(int row, int column, const QDate& date) {
    SheetXml& x = xml();
    QDomElement c = x.cell(row, column, true);
    // Days since 30 December 1899, the spreadsheet's day 0.
    x.setValue(c, QString::number(QDate(1899, 12, 30).daysTo(date)));
    // Example: 1 January 1900 is stored as 2. The cell's style is swapped for a date variant so
    // the number shows as a date.
    c.setAttribute(QStringLiteral("s"), book_.styles().dated(c.attribute(QStringLiteral("s")).toInt()));
}

// Creates every cell of the inclusive rectangle, empty ones too, and gives each a bordered copy of
// its own style; a first row or column past the last does nothing.
void Sheet::setBorders(int firstRow, int firstColumn, int lastRow, int lastColumn) {
    SheetXml& x = xml();
    StyleBook& styles = book_.styles();
    for (int r = firstRow; r <= lastRow; ++r) {
        for (int col = firstColumn; col <= lastColumn; ++col) {
            QDomElement c = x.cell(r, col, true);
            c.setAttribute(QStringLiteral("s"), styles.bordered(c.attribute(QStringLiteral("s")).toInt()));
        }
    }
}

// Sets the row height from the inline texts of its cells, starting from the sheet's default row
// height; a row that does not exist is left alone.
void Sheet::autoFitRow(int row) {
    SheetXml& x = xml();
    QDomElement r = x.row(row, false);
    if (r.isNull())
        return;
    const StyleBook& styles = book_.styles();
    const QList<std::array<int, 4>> merges = x.merges();
    const double baseSize = styles.defaultFontSize();
    double height = x.defaultRowHeight();
    for (QDomElement c = r.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        if (localName(c) != QLatin1String("c"))
            continue;
        const QString text = SheetXml::inlineText(c);
        if (text.isEmpty())
            continue;
        const int column = SheetXml::columnOf(c);
        double width = x.columnWidth(column);
        bool skip = false;
        // Only the first merge holding the cell is looked at; its further columns widen the space
        // the text has.
        for (const auto& m : merges) {
            if (row < m[0] || row > m[2] || column < m[1] || column > m[3])
                continue;
            // Only the first cell of a merged range shows a text; one spread over several rows
            // does not decide the height of one of them.
            if (row != m[0] || column != m[1] || m[2] != m[0])
                skip = true;
            for (int k = m[1] + 1; k <= m[3]; ++k)
                width += x.columnWidth(k);
            break;
        }
        if (skip)
            continue;
        const int xf = c.attribute(QStringLiteral("s")).toInt();
        const double size = styles.fontSize(xf);
        // Characters of this font that fit on one line: the width counts characters of the
        // default font; a little is lost to the cell's margins.
        const double perLine = std::max(1.0, (width - 1.0) * baseSize / size);
        int lines = 0;
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (styles.wraps(xf))
                lines += std::max(1, int(std::ceil(line.size() / perLine)));
            else
                ++lines;
        }
        // Example: width 20, fonts of 11 points and wrapping on give perLine 19, so a 40-character
        // line takes ceil(40 / 19) = 3 lines and the height is 3 * 11 * 1.3 + 3 = 45.9.
        height = std::max(height, lines * size * 1.3 + 3.0);
    }
    // Rounded up to a quarter point and capped at kMaxRowHeight, so 45.9 becomes 46; customHeight
    // marks the height as set.
    height = std::min(kMaxRowHeight, std::ceil(height * 4.0) / 4.0);
    r.setAttribute(QStringLiteral("ht"), QString::number(height, 'g', 6));
    r.setAttribute(QStringLiteral("customHeight"), 1);
}

// Replaces every selection of the first sheet view with one on the given cell; when the view has a
// pane with an active pane, the selection names that pane.
void Sheet::selectCell(int row, int column) {
    SheetXml& x = xml();
    QDomElement view = x.sheetView();
    for (QDomElement s : children(view, QStringLiteral("selection")))
        view.removeChild(s);
    QDomElement s = x.doc.createElement(x.prefix + QStringLiteral("selection"));
    const QDomElement pane = child(view, QStringLiteral("pane"));
    if (!pane.isNull() && pane.hasAttribute(QStringLiteral("activePane")))
        s.setAttribute(QStringLiteral("pane"), pane.attribute(QStringLiteral("activePane")));
    s.setAttribute(QStringLiteral("activeCell"), cellRef(row, column));
    s.setAttribute(QStringLiteral("sqref"), cellRef(row, column));
    view.appendChild(s);
}

// ---------------------------------------------------------------------------
// Workbook
// ---------------------------------------------------------------------------

struct Workbook::Impl {
    QString file;                   // the template, for messages
    QStringList order;              // parts in the order of the package
    QHash<QString, QByteArray> parts;  // every part but the ones kept parsed below and the sheets
    // Paths inside the package, without a leading slash.
    QString workbookPart;
    QString workbookRelsPart;
    QString stylesPart;
    QString appPart;
    // Parsed once by fromTemplate and written back by save; sheetsElement is a handle into
    // workbook.
    QDomDocument workbook, workbookRels, contentTypes, app;
    QDomElement sheetsElement;
    // Each sheet's element of the workbook's sheets list; save puts them back in the current
    // order, so a copy's element exists only here until then.
    QHash<const Sheet*, QDomElement> sheetElements;
    QList<QPair<QDomElement, const Sheet*>> localNames;  // defined names that belong to one sheet
    StyleBook styles;
    // Use counter for touched(): a sheet's lastUse_ holds its value at the sheet's last use.
    quint64 clock = 0;
    // Sheets currently parsed; at most three once touched() returns.
    QList<Sheet*> parsed;
    // Set by setActiveSheet and cleared when that sheet is hidden; null lets save choose the first
    // visible sheet.
    Sheet* active = nullptr;
    // Next free sheet file number, relationship number and sheetId, each starting one above the
    // highest found in the template.
    int nextSheetFile = 1;
    int nextRel = 1;
    int nextSheetId = 1;
};

Workbook::Workbook() : d(std::make_unique<Impl>()) {}

// The workbook owns its sheets.
Workbook::~Workbook() { qDeleteAll(sheets_); }

StyleBook& Workbook::styles() { return d->styles; }
const QString& Workbook::templateFile() const { return d->file; }

// Marks the sheet as just used and evicts the least recently used parsed sheets beyond three,
// writing each back to text. Example: with A, B and C parsed, touching D releases whichever of A,
// B and C was used longest ago.
void Workbook::touched(Sheet& sheet) {
    sheet.lastUse_ = ++d->clock;
    if (!d->parsed.contains(&sheet))
        d->parsed << &sheet;
    // Only the few sheets being written are kept parsed; the others wait as text, so that a
    // workbook of hundreds of sheets stays small in memory.
    constexpr int kParsedSheets = 3;
    while (d->parsed.size() > kParsedSheets) {
        auto oldest = std::min_element(d->parsed.begin(), d->parsed.end(),
                                       [](const Sheet* a, const Sheet* b) { return a->lastUse_ < b->lastUse_; });
        (*oldest)->release();
        d->parsed.erase(oldest);
    }
}

// Zero-based position, or -1 for a sheet not in the book.
int Workbook::indexOf(const Sheet* sheet) const { return int(sheets_.indexOf(const_cast<Sheet*>(sheet))); }

// Sheet numbers are 1-based and last is inclusive; insert positions pass sheetCount() + 1 to allow
// the end.
void Workbook::checkNumber(int number, int last) const {
    if (number < 1 || number > last)
        throw SpreadsheetError(QStringLiteral("В книге нет листа номер %1.").arg(number));
}

// Builds a workbook from the package at path. Every entry is read into parts in package order. The
// package relationships name the workbook and the document properties, the workbook's
// relationships name the sheets and styles, and each sheet listed in the workbook becomes a Sheet
// holding its own part. Any missing or unreadable piece ends with a SpreadsheetError naming the
// file.
std::unique_ptr<Workbook> Workbook::fromTemplate(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        throw SpreadsheetError(QStringLiteral("Не найден шаблон «%1».").arg(shown));
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip))
        throw SpreadsheetError(QStringLiteral("Шаблон «%1» не читается: это не книга Excel (.xltx) или к файлу нет доступа.").arg(shown));
    std::unique_ptr<Workbook> book(new Workbook);
    Impl& d = *book->d;
    d.file = path;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly))
            throw SpreadsheetError(QStringLiteral("Шаблон «%1» повреждён: не читается часть %2.").arg(shown, name));
        const QByteArray data = entry.readAll();
        entry.close();
        // The error is checked again after closing, where a damaged entry shows its read error.
        if (entry.getZipError() != UNZ_OK)
            throw SpreadsheetError(QStringLiteral("Шаблон «%1» повреждён: не читается часть %2.").arg(shown, name));
        // Folder entries hold nothing and are not kept.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        d.order << name;
        d.parts.insert(name, data);
    }
    zip.close();
    // Without content types and package relationships the file is not taken for a spreadsheet
    // package.
    if (!d.parts.contains(QStringLiteral("[Content_Types].xml")) || !d.parts.contains(QStringLiteral("_rels/.rels")))
        throw SpreadsheetError(QStringLiteral("Шаблон «%1» не является книгой Excel.").arg(shown));

    // The package's relationships name the workbook and its properties.
    const QDomDocument rootRels = parse(d.parts.value(QStringLiteral("_rels/.rels")), QStringLiteral("_rels/.rels"), path);
    for (const QDomElement& rel : children(rootRels.documentElement(), QStringLiteral("Relationship"))) {
        const QString type = rel.attribute(QStringLiteral("Type"));
        if (type.endsWith(QLatin1String("/officeDocument")))
            d.workbookPart = resolveTarget(QString(), rel.attribute(QStringLiteral("Target")));
        else if (type.endsWith(QLatin1String("/extended-properties")))
            d.appPart = resolveTarget(QString(), rel.attribute(QStringLiteral("Target")));
    }
    if (d.workbookPart.isEmpty() || !d.parts.contains(d.workbookPart))
        throw SpreadsheetError(QStringLiteral("Шаблон «%1» не является книгой Excel: в нём нет книги.").arg(shown));
    d.workbookRelsPart = relsPathOf(d.workbookPart);
    d.contentTypes = parse(d.parts.value(QStringLiteral("[Content_Types].xml")), QStringLiteral("[Content_Types].xml"), path);
    d.workbook = parse(d.parts.value(d.workbookPart), d.workbookPart, path);
    d.workbookRels = parse(d.parts.value(d.workbookRelsPart), d.workbookRelsPart, path);
    if (!d.appPart.isEmpty() && d.parts.contains(d.appPart))
        d.app = parse(d.parts.value(d.appPart), d.appPart, path);

    // The workbook's relationships: sheets, styles; the calculation chain is dropped (it is
    // rebuilt by the spreadsheet program and would not match the copied sheets).
    const QString baseDir = dirOf(d.workbookPart);
    QHash<QString, QString> targetOfRel;
    QDomElement relsRoot = d.workbookRels.documentElement();
    // children() gives a list, so removing a relationship inside the loop does not disturb the
    // iteration.
    for (QDomElement rel : children(relsRoot, QStringLiteral("Relationship"))) {
        const QString id = rel.attribute(QStringLiteral("Id"));
        const QString type = rel.attribute(QStringLiteral("Type"));
        const QString target = resolveTarget(baseDir, rel.attribute(QStringLiteral("Target")));
        // Example: rId7 makes nextRel at least 8, so new ids start above every rId number in use.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^rId(\\d+)$")).match(id);
        if (m.hasMatch())
            d.nextRel = std::max(d.nextRel, m.captured(1).toInt() + 1);
        // The calculation chain is removed from the relationships, parts and order alike, so save
        // writes nothing of it.
        if (type.endsWith(QLatin1String("/calcChain"))) {
            relsRoot.removeChild(rel);
            d.parts.remove(target);
            d.order.removeAll(target);
            continue;
        }
        if (type.endsWith(QLatin1String("/styles")))
            d.stylesPart = target;
        targetOfRel.insert(id, target);
    }
    if (d.stylesPart.isEmpty() || !d.parts.contains(d.stylesPart))
        throw SpreadsheetError(QStringLiteral("Шаблон «%1» повреждён: в нём нет стилей.").arg(shown));
    d.styles.load(parse(d.parts.value(d.stylesPart), d.stylesPart, path));

    QDomElement wbRoot = d.workbook.documentElement();
    d.sheetsElement = child(wbRoot, QStringLiteral("sheets"));
    for (const QDomElement& s : children(d.sheetsElement, QStringLiteral("sheet"))) {
        const QString relPrefix = relPrefixAt(s);
        // The sheet's relationship id is read under the prefix its document declares; without one
        // the sheet cannot be found.
        if (relPrefix.isEmpty())
            throw SpreadsheetError(QStringLiteral("Шаблон «%1» повреждён: книга не ссылается на листы.").arg(shown));
        const QString relId = s.attribute(relPrefix + QStringLiteral("id"));
        const QString part = targetOfRel.value(relId);
        if (part.isEmpty() || !d.parts.contains(part))
            throw SpreadsheetError(QStringLiteral("Шаблон «%1» повреждён: нет листа «%2».").arg(shown, s.attribute(QStringLiteral("name"))));
        // take() moves the part's text out of parts into the Sheet; save writes it in its loop
        // over the sheets, and the loop over order skips it.
        auto* sheet = new Sheet(*book, s.attribute(QStringLiteral("name")), d.parts.take(part));
        sheet->part_ = part;
        sheet->relId_ = relId;
        sheet->sheetId_ = s.attribute(QStringLiteral("sheetId")).toInt();
        const QString state = s.attribute(QStringLiteral("state"));
        sheet->hidden_ = state == QLatin1String("hidden") || state == QLatin1String("veryHidden");
        d.nextSheetId = std::max(d.nextSheetId, sheet->sheetId_ + 1);
        // Example: "xl/worksheets/sheet12.xml" makes nextSheetFile at least 13.
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("(\\d+)\\.xml$")).match(part);
        if (m.hasMatch())
            d.nextSheetFile = std::max(d.nextSheetFile, m.captured(1).toInt() + 1);
        d.sheetElements.insert(sheet, s);
        book->sheets_ << sheet;
    }
    if (book->sheets_.isEmpty())
        throw SpreadsheetError(QStringLiteral("В шаблоне «%1» нет ни одного листа.").arg(shown));
    // A name local to a sheet is tied to the Sheet object rather than to its position, so save can
    // renumber localSheetId after moves and copies; an id outside the sheet list is not tracked
    // and keeps its value.
    for (const QDomElement& n : children(child(wbRoot, QStringLiteral("definedNames")), QStringLiteral("definedName"))) {
        if (!n.hasAttribute(QStringLiteral("localSheetId")))
            continue;
        const int at = n.attribute(QStringLiteral("localSheetId")).toInt();
        if (at >= 0 && at < book->sheets_.size())
            d.localNames << qMakePair(n, static_cast<const Sheet*>(book->sheets_.at(at)));
    }
    return book;
}

// 1-based, like every sheet number in this interface.
Sheet& Workbook::sheet(int number) {
    checkNumber(number, sheetCount());
    return *sheets_.at(number - 1);
}

QStringList Workbook::sheetNames() const {
    QStringList names;
    for (const Sheet* s : sheets_)
        names << s->name_;
    return names;
}

// Inserts a copy of sheet number so that it becomes sheet before (1 to sheetCount() + 1). The copy
// gets a new free name, part, relationship and sheetId, loses what points into other parts, and
// duplicates the source's local defined names.
void Workbook::copySheet(int number, int before) {
    checkNumber(number, sheetCount());
    checkNumber(before, sheetCount() + 1);
    Sheet& source = *sheets_.at(number - 1);
    SheetXml& x = source.xml();
    // copyDoc, copyXml.doc and later the copy's doc_ are handles to one cloned tree (QDom
    // documents are shared), so the edits made through copyXml become the copy's content.
    QDomDocument copyDoc = x.doc.cloneNode(true).toDocument();
    SheetXml copyXml(copyDoc);
    copyXml.clearTabSelected();
    copyXml.dropRelationshipReferences();
    // The used range is worked out again by the spreadsheet program; a code name belongs to
    // one sheet only.
    const QDomElement dimension = child(copyXml.root, QStringLiteral("dimension"));
    if (!dimension.isNull())
        copyXml.root.removeChild(dimension);
    child(copyXml.root, QStringLiteral("sheetPr")).removeAttribute(QStringLiteral("codeName"));

    QStringList names = sheetNames();
    QString name;
    // Example: copying "План" when "План (2)" exists gives "План (3)"; the source name is cut so
    // that the name with its suffix stays within kMaxSheetName units.
    for (int n = 2;; ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        name = source.name_.left(kMaxSheetName - int(suffix.size())) + suffix;
        if (!containsName(names, name))
            break;
    }
    auto* copy = new Sheet(*this, name, QByteArray());
    // Skips file numbers still held by parts in parts; nextSheetFile already starts above the
    // number of every template sheet.
    while (d->parts.contains(QStringLiteral("xl/worksheets/sheet%1.xml").arg(d->nextSheetFile)))
        ++d->nextSheetFile;
    copy->part_ = QStringLiteral("%1/worksheets/sheet%2.xml").arg(dirOf(d->workbookPart)).arg(d->nextSheetFile++);
    // A workbook part at the package root gives an empty folder and so a leading slash, which is
    // removed here.
    if (copy->part_.startsWith(QLatin1Char('/')))
        copy->part_ = copy->part_.mid(1);
    copy->relId_ = QStringLiteral("rId%1").arg(d->nextRel++);
    copy->sheetId_ = d->nextSheetId++;
    copy->hidden_ = source.hidden_;

    QDomElement rel = d->workbookRels.createElement(prefixOf(d->workbookRels.documentElement()) + QStringLiteral("Relationship"));
    rel.setAttribute(QStringLiteral("Id"), copy->relId_);
    rel.setAttribute(QStringLiteral("Type"), kWorksheetType);
    // The target is relative to the workbook's folder and names only the file.
    rel.setAttribute(QStringLiteral("Target"), QStringLiteral("worksheets/") + copy->part_.section(QLatin1Char('/'), -1));
    d->workbookRels.documentElement().appendChild(rel);

    // A shallow clone keeps the source's attributes, such as its state, without children; name,
    // sheetId and the relationship id are then replaced.
    QDomElement element = d->sheetElements.value(&source).cloneNode(false).toElement();
    element.setAttribute(QStringLiteral("name"), copy->name_);
    element.setAttribute(QStringLiteral("sheetId"), copy->sheetId_);
    element.setAttribute(relPrefixAt(d->sheetElements.value(&source)) + QStringLiteral("id"), copy->relId_);
    d->sheetElements.insert(copy, element);

    // The sheet's own defined names (print area, print titles) go with the copy.
    const QList<QPair<QDomElement, const Sheet*>> names0 = d->localNames;
    for (const auto& [e, owner] : names0) {
        if (owner != &source)
            continue;
        QDomElement dup = e.cloneNode(true).toElement();
        // Only the quoted form is rewritten to the copy's quoted name; for example,
        // 'План'!$A$1:$F$40 becomes 'План (2)'!$A$1:$F$40.
        const QString text = dup.text().replace(quotedSheet(source.name_) + QLatin1Char('!'), quotedSheet(copy->name_) + QLatin1Char('!'));
        while (!dup.firstChild().isNull())
            dup.removeChild(dup.firstChild());
        dup.appendChild(d->workbook.createTextNode(text));
        // The duplicate goes right after its original in definedNames.
        e.parentNode().insertAfter(dup, e);
        d->localNames << qMakePair(dup, static_cast<const Sheet*>(copy));
    }
    sheets_.insert(before - 1, copy);
    // The copy is what is written next: it stays parsed.
    copy->doc_ = std::make_unique<SheetXml>(copyDoc);
    touched(*copy);
}

// Inserts the sheet at its new place, then removes its old entry, whose index has moved up by one
// when the insert came before it. Example: with A B C D, moving 3 before 1 inserts C at 0 and
// removes index 3, giving C A B D; moving 1 before 4 inserts at 3 and removes index 0, giving B C
// A D.
void Workbook::moveSheet(int number, int before) {
    checkNumber(number, sheetCount());
    checkNumber(before, sheetCount() + 1);
    Sheet* s = sheets_.at(number - 1);
    sheets_.insert(before - 1, s);
    sheets_.removeAt(before - 1 < number - 1 ? number : number - 1);
}

// Checks the new name, refuses one that another sheet already has (ignoring case), then rewrites
// the defined names that refer to the sheet. The quoted form 'Old'! is always replaced; the bare
// form Old! is replaced only when the old name is all word characters. The lookbehind skips
// matches after a word character, dot or apostrophe, so renaming Sheet1 leaves MySheet1! alone.
// Each match becomes the quoted new name.
void Workbook::renameSheet(int number, const QString& name) {
    checkNumber(number, sheetCount());
    Sheet* s = sheets_.at(number - 1);
    if (!isValidSheetName(name))
        throw SpreadsheetError(QStringLiteral("Недопустимое имя листа «%1».").arg(name));
    for (const Sheet* other : sheets_)
        if (other != s && sameSheetName(other->name_, name))
            throw SpreadsheetError(QStringLiteral("Лист с именем «%1» в книге уже есть.").arg(name));
    const QString oldRef = quotedSheet(s->name_) + QLatin1Char('!');
    const QString newRef = quotedSheet(name) + QLatin1Char('!');
    QRegularExpression bare;
    if (QRegularExpression(QStringLiteral("^\\w+$")).match(s->name_).hasMatch())
        bare = QRegularExpression(QStringLiteral("(?<![\\w.'])") + QRegularExpression::escape(s->name_) + QStringLiteral("!"));
    for (QDomElement n : children(child(d->workbook.documentElement(), QStringLiteral("definedNames")), QStringLiteral("definedName"))) {
        QString text = n.text();
        const QString before = text;
        text.replace(oldRef, newRef);
        // A default-constructed expression is valid but has an empty pattern, so the pattern test
        // tells whether a bare form was set up.
        if (bare.isValid() && !bare.pattern().isEmpty())
            text.replace(bare, newRef);
        // Names with no reference to the sheet keep their text nodes untouched.
        if (text == before)
            continue;
        while (!n.firstChild().isNull())
            n.removeChild(n.firstChild());
        n.appendChild(d->workbook.createTextNode(text));
    }
    s->name_ = name;
    d->sheetElements[s].setAttribute(QStringLiteral("name"), name);
}

void Workbook::setSheetHidden(int number, bool hidden) {
    checkNumber(number, sheetCount());
    sheets_.at(number - 1)->hidden_ = hidden;
    // Hiding the active sheet clears the choice, which leaves save to pick the first visible
    // sheet.
    if (hidden && d->active == sheets_.at(number - 1))
        d->active = nullptr;
}

void Workbook::setActiveSheet(int number) {
    checkNumber(number, sheetCount());
    if (sheets_.at(number - 1)->hidden_)
        throw SpreadsheetError(QStringLiteral("Скрытый лист «%1» не может быть текущим.").arg(sheets_.at(number - 1)->name_));
    d->active = sheets_.at(number - 1);
}

// Writes the workbook to a new file at path. The active sheet is the one set, or else the first
// visible sheet; with none visible nothing is written. The workbook, content types and properties
// are updated in memory first, then the package is written to a temporary file in the target's
// folder and renamed to path.
void Workbook::save(const QString& path) {
    const QString shown = QDir::toNativeSeparators(path);
    Sheet* active = d->active;
    if (!active || active->hidden_) {
        active = nullptr;
        for (Sheet* s : sheets_)
            if (!s->hidden_) {
                active = s;
                break;
            }
    }
    if (!active)
        throw SpreadsheetError(QStringLiteral("В книге нет ни одного видимого листа."));
    const int activeIndex = indexOf(active);

    // The workbook: its sheets in their order, names local to a sheet by its position, and the
    // view opening on the active sheet.
    QDomElement wbRoot = d->workbook.documentElement();
    // The sheets list is emptied and refilled from sheets_, so moves, copies and hidden states
    // reach the workbook part.
    while (!d->sheetsElement.firstChild().isNull())
        d->sheetsElement.removeChild(d->sheetsElement.firstChild());
    for (Sheet* s : sheets_) {
        QDomElement e = d->sheetElements.value(s);
        if (s->hidden_)
            e.setAttribute(QStringLiteral("state"), QStringLiteral("hidden"));
        else
            e.removeAttribute(QStringLiteral("state"));
        d->sheetsElement.appendChild(e);
    }
    // localSheetId becomes the owner's current zero-based position.
    for (auto& [e, owner] : d->localNames)
        e.setAttribute(QStringLiteral("localSheetId"), indexOf(owner));
    QDomElement views = child(wbRoot, QStringLiteral("bookViews"));
    if (views.isNull()) {
        views = d->workbook.createElement(prefixOf(wbRoot) + QStringLiteral("bookViews"));
        wbRoot.insertBefore(views, d->sheetsElement);
    }
    QDomElement view = child(views, QStringLiteral("workbookView"));
    if (view.isNull()) {
        view = d->workbook.createElement(prefixOf(wbRoot) + QStringLiteral("workbookView"));
        views.appendChild(view);
    }
    // activeTab is the active sheet's zero-based position among all sheets, hidden ones included.
    view.setAttribute(QStringLiteral("activeTab"), activeIndex);
    view.removeAttribute(QStringLiteral("firstSheet"));

    // Content types: every sheet part is declared; the workbook is a workbook, not a template.
    QDomElement types = d->contentTypes.documentElement();
    QSet<QString> declared;
    for (QDomElement o : children(types, QStringLiteral("Override"))) {
        // PartName starts with a slash; parts are kept without one.
        const QString part = o.attribute(QStringLiteral("PartName")).mid(1);
        if (part == d->workbookPart && o.attribute(QStringLiteral("ContentType")) == kTemplateContent)
            o.setAttribute(QStringLiteral("ContentType"), kWorkbookContent);
        if (o.attribute(QStringLiteral("ContentType")).endsWith(QLatin1String("calcChain+xml")))
            types.removeChild(o);
        declared.insert(part);
    }
    // A sheet part with no Override yet, such as a copy's, is declared as a worksheet.
    for (const Sheet* s : sheets_) {
        if (declared.contains(s->part_))
            continue;
        QDomElement o = d->contentTypes.createElement(prefixOf(types) + QStringLiteral("Override"));
        o.setAttribute(QStringLiteral("PartName"), QLatin1Char('/') + s->part_);
        o.setAttribute(QStringLiteral("ContentType"), kWorksheetContent);
        types.appendChild(o);
    }

    // The document properties list the sheet names.
    if (!d->app.isNull()) {
        QDomElement root = d->app.documentElement();
        const QString vt = prefixFor(root, QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"));
        QDomElement headings = child(root, QStringLiteral("HeadingPairs"));
        QDomElement titles = child(root, QStringLiteral("TitlesOfParts"));
        if (!vt.isEmpty() && !headings.isNull() && !titles.isNull()) {
            auto clear = [](QDomElement& e) {
                while (!e.firstChild().isNull())
                    e.removeChild(e.firstChild());
            };
            // A null text adds no text node, so container elements stay empty.
            auto element = [&](const QString& name, const QString& text = QString()) {
                QDomElement e = d->app.createElement(vt + name);
                if (!text.isNull())
                    e.appendChild(d->app.createTextNode(text));
                return e;
            };
            clear(headings);
            QDomElement hv = element(QStringLiteral("vector"));
            hv.setAttribute(QStringLiteral("size"), 2);
            hv.setAttribute(QStringLiteral("baseType"), QStringLiteral("variant"));
            QDomElement v1 = element(QStringLiteral("variant"));
            v1.appendChild(element(QStringLiteral("lpstr"), QStringLiteral("Листы")));
            QDomElement v2 = element(QStringLiteral("variant"));
            v2.appendChild(element(QStringLiteral("i4"), QString::number(sheets_.size())));
            hv.appendChild(v1);
            hv.appendChild(v2);
            headings.appendChild(hv);
            clear(titles);
            QDomElement tv = element(QStringLiteral("vector"));
            tv.setAttribute(QStringLiteral("size"), int(sheets_.size()));
            tv.setAttribute(QStringLiteral("baseType"), QStringLiteral("lpstr"));
            for (const Sheet* s : sheets_)
                tv.appendChild(element(QStringLiteral("lpstr"), s->name_));
            titles.appendChild(tv);
        }
    }

    // Only the active sheet is selected.
    auto sheetBytes = [&](Sheet* s) {
        const bool isActive = s == active;
        // The text search is a quick test; a mere mention only costs a parse, and clearing a mark
        // that is not there changes nothing.
        if (s->doc_ || isActive || s->bytes_.contains("tabSelected")) {
            SheetXml& x = s->xml();
            x.clearTabSelected();
            if (isActive)
                x.setTabSelected();
            return serialize(x.doc);
        }
        return s->bytes_;
    };

    const QFileInfo target(path);
    // An existing file at path is refused before anything is written.
    if (target.exists())
        throw SpreadsheetError(QStringLiteral("Файл «%1» уже есть; он не будет перезаписан.").arg(shown));
    // Example: for /out/Plan.xlsx the temporary file is /out/.Plan-XXXXXX.part, with the X's
    // filled in by QTemporaryFile; it stays open while the zip is written into it.
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.completeBaseName() + QStringLiteral("-XXXXXX.part"));
    if (!file.open())
        throw SpreadsheetError(QStringLiteral("Не удалось записать файл в папку «%1»: %2.")
                                   .arg(QDir::toNativeSeparators(target.absolutePath()), file.errorString()));
    {
        QuaZip zip(&file);
        if (!zip.open(QuaZip::mdCreate))
            throw SpreadsheetError(QStringLiteral("Не удалось записать файл «%1».").arg(shown));
        // Each entry gets the current time; a short write or a zip error ends the save with the
        // file's error text.
        auto write = [&](const QString& name, const QByteArray& data) {
            QuaZipFile entry(&zip);
            QuaZipNewInfo info(name);
            info.dateTime = QDateTime::currentDateTime();
            if (!entry.open(QIODevice::WriteOnly, info) || entry.write(data) != data.size())
                throw SpreadsheetError(QStringLiteral("Не удалось записать файл «%1»: %2.").arg(shown, file.errorString()));
            entry.close();
            if (entry.getZipError() != ZIP_OK)
                throw SpreadsheetError(QStringLiteral("Не удалось записать файл «%1»: %2.").arg(shown, file.errorString()));
        };
        // Content types go first, then the other parts in the template's order (with the parsed
        // ones serialized anew), then the sheets in their current order.
        write(QStringLiteral("[Content_Types].xml"), serialize(d->contentTypes));
        for (const QString& part : std::as_const(d->order)) {
            if (part == QLatin1String("[Content_Types].xml"))
                continue;
            if (part == d->workbookPart)
                write(part, serialize(d->workbook));
            else if (part == d->workbookRelsPart)
                write(part, serialize(d->workbookRels));
            else if (part == d->stylesPart)
                write(part, d->styles.bytes());
            else if (part == d->appPart && !d->app.isNull())
                write(part, serialize(d->app));
            else if (d->parts.contains(part))
                write(part, d->parts.value(part));
        }
        for (Sheet* s : sheets_)
            write(s->part_, sheetBytes(s));
        // Closing the zip writes its central directory, so its error is checked only afterwards.
        zip.close();
        if (zip.getZipError() != ZIP_OK)
            throw SpreadsheetError(QStringLiteral("Не удалось записать файл «%1».").arg(shown));
    }
    if (!file.flush())
        throw SpreadsheetError(QStringLiteral("Не удалось записать файл «%1»: %2.").arg(shown, file.errorString()));
    // The finished file takes its name only now, and never over another file.
    file.close();
    // QFile::rename does not replace an existing file, so a file created at path since the check
    // above makes this fail; the temporary file is then removed when file goes out of scope.
    if (!file.rename(path))
        throw SpreadsheetError(QStringLiteral("Не удалось сохранить файл «%1»: %2.").arg(shown, file.errorString()));
    // Auto-removal is switched off only after the rename, so the finished file stays at path.
    file.setAutoRemove(false);
}

}  // namespace tt::xlsx
