/*
 * Supplies the bad-input corpus: hostileTexts returns the fixed list, and hostileNames turns that
 * list into values a name column can hold, keeping the first-seen order.
 */
#include "HostileTexts.h"

namespace tt::test {

QStringList hostileTexts() {
    return {QStringLiteral("'"),
            QStringLiteral("1'; DROP TABLE SCHSchedule; --"),
            QStringLiteral("1 OR 1=1"),
            QStringLiteral("%"),
            QStringLiteral("_"),
            QStringLiteral("1") + QChar(0) + QStringLiteral("2"),
            QString(10000, QLatin1Char('9')),
            QString(10000, QLatin1Char('x')),
            QStringLiteral("Группа №1 «ИВТ»"),
            QStringLiteral("😀📅"),
            QStringLiteral("\"; DELETE FROM \"group\""),
            QStringLiteral("-1"),
            QStringLiteral("99999999999999999999"),
            QStringLiteral("<script>alert(1)</script>"),
            QStringLiteral("\"><img src=x onerror=alert(1)>"),
            QStringLiteral("{{name}} {{{name}}} {{#kinds}}"),
            QStringLiteral("a;b,c\\d\r\nEND:VEVENT\r\nBEGIN:VEVENT"),
            QStringLiteral("&amp; &lt;b&gt;")};
}

QStringList hostileNames(int length) {
    QStringList names;
    // The loop variable is a copy, so trimming it leaves the corpus untouched.
    for (QString text : hostileTexts()) {
        // The embedded NUL is stripped, so "1", NUL, "2" becomes "12".
        text.remove(QChar(0));
        text = text.left(length);
        // Trimming can make two texts equal: with length 5, the 10000 nines and the twenty-digit
        // number both become "99999", and only the first is kept.
        if (!names.contains(text))
            names << text;
    }
    return names;
}

}  // namespace tt::test
