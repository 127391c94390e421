/*
 * Checks and builds sheet names. isValidSheetName tests a finished name, cleanSheetName replaces
 * forbidden characters one by one, and SheetNamer::next applies the cut-and-append rule against
 * the names it has handed out or reserved. Every comparison folds case, so "Лист" and "лист"
 * collide.
 */
#include "SheetNames.h"

namespace tt::xlsx {

namespace {

bool forbidden(QChar c) {
    switch (c.unicode()) {
    case u':':
    case u'\\':
    case u'/':
    case u'?':
    case u'*':
    case u'[':
    case u']':
        return true;
    default:
        return c.unicode() < 0x20 || c.unicode() == 0x7F;
    }
}

// The first `count` UTF-16 units, without cutting a surrogate pair in two.
QString leftUnits(const QString& s, int count) {
    if (s.size() <= count)
        return s;
    QString left = s.left(count);
    if (!left.isEmpty() && left.back().isHighSurrogate())
        left.chop(1);
    return left;
}

}  // namespace

bool isValidSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxSheetName || name.trimmed().isEmpty())
        return false;
    if (name.front() == QLatin1Char('\'') || name.back() == QLatin1Char('\''))
        return false;
    if (sameSheetName(name, QStringLiteral("History")))
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (forbidden(c))
            return false;
        if (c.isHighSurrogate() && (i + 1 >= name.size() || !name.at(i + 1).isLowSurrogate()))
            return false;
        if (c.isLowSurrogate() && (i == 0 || !name.at(i - 1).isHighSurrogate()))
            return false;
    }
    return true;
}

bool sameSheetName(const QString& a, const QString& b) { return a.toCaseFolded() == b.toCaseFolded(); }

bool containsName(const QStringList& names, const QString& name) {
    const QString folded = name.toCaseFolded();
    for (const QString& n : names)
        if (n.toCaseFolded() == folded)
            return true;
    return false;
}

QString cleanSheetName(const QString& name) {
    QString clean;
    clean.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        const bool brokenPair = (c.isHighSurrogate() && (i + 1 >= name.size() || !name.at(i + 1).isLowSurrogate())) ||
                                (c.isLowSurrogate() && (i == 0 || !name.at(i - 1).isHighSurrogate()));
        // Each forbidden character or broken surrogate becomes one "_", so the cleaned name keeps
        // its length.
        clean += forbidden(c) || brokenPair ? QChar(u'_') : c;
    }
    if (clean.trimmed().isEmpty())
        return QStringLiteral("Лист");
    // Apostrophes are replaced only at the ends, where isValidSheetName refuses them; inner ones
    // stay.
    if (clean.front() == QLatin1Char('\''))
        clean.front() = QLatin1Char('_');
    if (clean.back() == QLatin1Char('\''))
        clean.back() = QLatin1Char('_');
    if (sameSheetName(clean, QStringLiteral("History")))
        clean += QLatin1Char('_');
    return clean;
}

// Example: with "Иванов" already used, next("Иванов") gives "Иванов_". A taken 31-character name
// first grows to 32 characters with the underscore, then loses its first character, and the result
// is checked again. Every name returned is added to used_.
QString SheetNamer::next(const QString& entityName) {
    const QString clean = cleanSheetName(entityName);
    QString name = leftUnits(clean, kMaxSheetName);
    while (taken(name))
        name += QLatin1Char('_');
    while (name.size() > kMaxSheetName)
        name.remove(0, name.front().isHighSurrogate() ? 2 : 1);
    while (taken(name))
        name += QLatin1Char('_');
    // The numbered fallback starts at 2 and cuts the base so that the name with its suffix fits,
    // trying "Name (2)", "Name (3)" and so on until one is free and valid.
    if (name.size() > kMaxSheetName || taken(name) || !isValidSheetName(name)) {
        const QString base = leftUnits(clean, kMaxSheetName);
        for (int n = 2;; ++n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            name = leftUnits(base, kMaxSheetName - int(suffix.size())) + suffix;
            if (!taken(name) && isValidSheetName(name))
                break;
        }
    }
    used_ << name;
    return name;
}

}  // namespace tt::xlsx
