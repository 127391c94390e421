/*
 * Reads and writes single values in an INI file by working on its whole text as a list of lines.
 * readLines loads the file, findSection and findKey locate a section's line range and a key's line
 * within it, and readValue and writeValue build on these. Section and key names match without
 * regard to case. Writing replaces the whole file in one commit through QSaveFile, with every line
 * ending written as '\n'.
 */
#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace tt::ini {

namespace {

QStringList readLines(const QString& path, bool* readable) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *readable = !f.exists();
        return {};
    }
    *readable = true;
    QString text = QString::fromUtf8(f.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final newline leaves one empty piece after the split, which is dropped so rewriting does
    // not add a blank line each time.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSectionLine(const QString& line, QString* name) {
    const QString t = line.trimmed();
    // "[]" passes and yields an empty name.
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Position of the key's line within the section [begin, end), or -1.
int findKey(const QStringList& lines, int begin, int end, const QString& key) {
    for (int i = begin; i < end; ++i) {
        const int eq = lines.at(i).indexOf(QLatin1Char('='));
        // Requiring eq > 0 skips lines that start with '=', which have no key; the key part is
        // trimmed, so "  Port = 5" matches "port".
        if (eq > 0 && lines.at(i).left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The lines of the section: [first line after its header, first line of the next section).
bool findSection(const QStringList& lines, const QString& section, int* begin, int* end) {
    // Only the first header with a matching name is used; later sections of the same name are
    // never searched.
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (!isSectionLine(lines.at(i), &name) || name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        *begin = i + 1;
        *end = int(lines.size());
        for (int j = i + 1; j < lines.size(); ++j) {
            if (isSectionLine(lines.at(j), &name)) {
                *end = j;
                break;
            }
        }
        return true;
    }
    return false;
}

}  // namespace

QString readValue(const QString& path, const QString& section, const QString& key) {
    bool readable = false;
    const QStringList lines = readLines(path, &readable);
    int begin = 0, end = 0;
    if (!findSection(lines, section, &begin, &end))
        return {};
    const int at = findKey(lines, begin, end, key);
    if (at < 0)
        return {};
    const QString& line = lines.at(at);
    // Everything after the first '=' is the value, so "Path = a=b " gives "a=b".
    return line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
}

bool writeValue(const QString& path, const QString& section, const QString& key, const QString& value) {
    bool readable = false;
    QStringList lines = readLines(path, &readable);
    if (!readable)
        return false;
    const QString entry = key + QLatin1Char('=') + value;
    int begin = 0, end = 0;
    if (findSection(lines, section, &begin, &end)) {
        const int at = findKey(lines, begin, end, key);
        if (at >= 0) {
            // The whole line is replaced with the caller's spelling of the key and no spaces
            // around '=', so "Port = 5" becomes "port=7".
            lines[at] = entry;
        } else {
            int insertAt = end;
            // The entry goes above the blank lines that end the section: for a section whose lines
            // are "a=1", "", "" before the next header, it lands right after "a=1", keeping the
            // gap before the next header.
            while (insertAt > begin && lines.at(insertAt - 1).trimmed().isEmpty())
                --insertAt;
            lines.insert(insertAt, entry);
        }
    } else {
        // A new section is set off from earlier text by one blank line, unless the file already
        // ends with one or is empty.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
    }
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    // Until commit succeeds the old file stays as it was; a failed commit returns false.
    return f.commit();
}

}  // namespace tt::ini
