#pragma once
// Sheet names: what the file format accepts, and the rule by which the exports name one sheet per
// teacher or group.

#include <QString>
#include <QStringList>

namespace tt::xlsx {

inline constexpr int kMaxSheetName = 31;

// 1 to 31 characters, none of : \ / ? * [ ], no control character, no apostrophe at either end,
// not "History" (reserved by Excel), no broken surrogate pair.
bool isValidSheetName(const QString& name);
// Sheet names are compared ignoring case, as the spreadsheet programs compare them.
bool sameSheetName(const QString& a, const QString& b);
bool containsName(const QStringList& names, const QString& name);

// The name with what the format forbids replaced by "_"; "Лист" for a name with nothing left.
QString cleanSheetName(const QString& name);

// Names the sheets of one export. The ordinary rule: the first 31 characters of the entity's
// name; while the name is taken, "_" is appended; while it is longer than 31 characters, its
// first character is deleted; while it is taken, "_" is appended again. Before the rule the
// characters the format forbids are replaced; when the rule still gives a name that is too long,
// taken or invalid, the name's first characters get a number: "Name (2)", "Name (3)", ...
class SheetNamer {
public:
    QString next(const QString& entityName);
    // A name no sheet of this run may take (the template's own sheets).
    void reserve(const QString& name) { used_ << name; }
    const QStringList& used() const { return used_; }

private:
    bool taken(const QString& name) const { return containsName(used_, name); }
    QStringList used_;
};

}  // namespace tt::xlsx
