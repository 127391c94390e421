// The names of the export sheets: the ordinary rule, then what the file format demands.

#include "spreadsheet/SheetNames.h"

#include <QSet>
#include <QString>
#include <gtest/gtest.h>

namespace tt::test {
namespace {

using xlsx::SheetNamer;

struct NameCase {
    const char* what;
    QStringList entities;  // the names, in the order the export meets them
    QStringList sheets;    // the sheet names they get
};

const QString k31 = QStringLiteral("Абвгдеёжзийклмнопрстуфхцчшщъыь");  // 30 characters
const QString kLong1 = k31 + QStringLiteral("э-1");                  // 33
const QString kLong2 = k31 + QStringLiteral("э-2");

TEST(SheetNames, EveryNameIsValidShortAndUnique) {
    const QString x31 = k31 + QStringLiteral("э");
    const QList<NameCase> cases{
        {"names sharing the first 31 characters", {kLong1, kLong2}, {x31, x31.mid(1) + QStringLiteral("_")}},
        {"a third such name gets a number", {x31, x31, x31}, {x31, x31.mid(1) + QStringLiteral("_"), x31.left(27) + QStringLiteral(" (2)")}},
        {"forbidden characters", {QStringLiteral("Ин[ф]орм:ат/ик?а*\\")}, {QStringLiteral("Ин_ф_орм_ат_ик_а__")}},
        {"names differing in case only", {QStringLiteral("Иванов И.И."), QStringLiteral("ИВАНОВ И.И.")},
         {QStringLiteral("Иванов И.И."), QStringLiteral("ИВАНОВ И.И._")}},
        {"Cyrillic ё against Ё", {QStringLiteral("Ёлкин"), QStringLiteral("ёлкин")}, {QStringLiteral("Ёлкин"), QStringLiteral("ёлкин_")}},
        {"empty and blank names", {QString(), QStringLiteral("  ")}, {QStringLiteral("Лист"), QStringLiteral("Лист_")}},
        {"apostrophes at the ends", {QStringLiteral("'Кавычка'")}, {QStringLiteral("_Кавычка_")}},
        {"the reserved name", {QStringLiteral("history")}, {QStringLiteral("history_")}},
        {"control characters", {QStringLiteral("ИВТ\t11\n")}, {QStringLiteral("ИВТ_11_")}},
        {"a surrogate pair is never cut", {QString(30, u'а') + QStringLiteral("😀")}, {QString(30, u'а')}},
        {"the model sheet's name is taken", {QStringLiteral("образец")}, {QStringLiteral("образец_")}},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        SheetNamer namer;
        namer.reserve(QStringLiteral("Образец"));
        QStringList got;
        for (const QString& e : c.entities)
            got << namer.next(e);
        EXPECT_EQ(got, c.sheets);
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_TRUE(xlsx::isValidSheetName(got.at(i))) << got.at(i).toStdString();
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(xlsx::sameSheetName(got.at(i), got.at(j)));
        }
    }
}

// What the workbook format demands of a sheet name, written out here rather than taken from the
// code under test: 1 to 31 characters, none of : \ / ? * [ ] or a control character, no
// apostrophe at either end, not "History"; names are compared ignoring letter case.
bool formatAcceptsSheetName(const QString& name) {
    if (name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\'')) || name.endsWith(QLatin1Char('\'')) ||
        name.compare(QLatin1String("History"), Qt::CaseInsensitive) == 0)
        return false;
    for (const QChar c : name)
        if (QStringLiteral(":\\/?*[]").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

TEST(SheetNames, HostileNamesInBulkStayValid) {
    // Any mix of long, forbidden and repeated names: never an invalid or repeated sheet name.
    SheetNamer namer;
    QStringList got;
    const QStringList seeds{QStringLiteral("[]:*?/\\"), QString(40, u'Я'), QStringLiteral("'"), QString(31, u'_'),
                            QStringLiteral("Группа ИВТ-11 (очная, бюджет, 2026)"), QStringLiteral("History"), QString()};
    for (int round = 0; round < 40; ++round)
        for (const QString& s : seeds)
            got << namer.next(round % 2 ? s.toLower() : s);
    ASSERT_EQ(got.size(), 40 * seeds.size());
    QSet<QString> folded;
    for (const QString& name : got) {
        ASSERT_TRUE(formatAcceptsSheetName(name)) << name.toStdString();
        ASSERT_FALSE(folded.contains(name.toCaseFolded())) << name.toStdString();
        folded.insert(name.toCaseFolded());
    }
}

}  // namespace
}  // namespace tt::test
