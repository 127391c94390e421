/*
 * Turns the timetable's numeric codes into the texts shown for them. Weekday and pair lists are
 * plain tables read through pick, which takes a 1-based code and gives an empty string for
 * anything outside the table. everyWeekName maps the three parity constants and leaves every other
 * code empty. subGroupText and subGroupOfText convert in both directions between a subgroup number
 * and the text shown in a subgroup list. The whole group has the special text "<нет>" in both.
 */
#include "ScheduleCodes.h"

#include <QStringList>

namespace tt::codes {

namespace {

// Codes start at 1 and the list starts at 0, so code 1 reads element 0. For the six weekdays, code
// 7 or code 0 fails the range test and gives an empty QString instead of reading past the list.
QString pick(const QStringList& names, int oneBased) {
    return oneBased >= 1 && oneBased <= names.size() ? names.at(oneBased - 1) : QString();
}

}  // namespace

QString weekDayName(int day) {
    static const QStringList names{QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                                   QStringLiteral("Четверг"),     QStringLiteral("Пятница"), QStringLiteral("Суббота")};
    return pick(names, day);
}

QString weekDayShortName(int day) {
    static const QStringList names{QStringLiteral("Пн"), QStringLiteral("Вт"), QStringLiteral("Ср"),
                                   QStringLiteral("Чт"), QStringLiteral("Пт"), QStringLiteral("Сб")};
    return pick(names, day);
}

QString weekDayListName(int day) {
    static const QStringList names{QStringLiteral("ПНД"), QStringLiteral("ВТН"), QStringLiteral("СРД"),
                                   QStringLiteral("ЧТВ"), QStringLiteral("ПТН"), QStringLiteral("СБТ")};
    return pick(names, day);
}

// Each case is one of the three parity constants, so -1 or 3 falls to the default and gives an
// empty string.
QString everyWeekName(int parity) {
    switch (parity) {
    case kEveryWeek:
        return QStringLiteral("каждая");
    case kOddWeeks:
        return QStringLiteral("нечетная");
    case kEvenWeeks:
        return QStringLiteral("четная");
    default:
        return {};
    }
}

QString pairCaption(int pair) {
    static const QStringList names{QStringLiteral("I"),   QStringLiteral("II"),   QStringLiteral("III"),
                                   QStringLiteral("IV"),  QStringLiteral("V"),    QStringLiteral("VI"),
                                   QStringLiteral("VII"), QStringLiteral("VIII"), QStringLiteral("IX"),
                                   QStringLiteral("X"),   QStringLiteral("XI")};
    return pick(names, pair);
}

QString subGroupText(int subGroup) {
    // Every other value is written as its decimal number, so 2 gives "2".
    return subGroup == kWholeGroup ? QStringLiteral("<нет>") : QString::number(subGroup);
}

// Reverses subGroupText. "<нет>" gives kWholeGroup and "2" gives 2. Any other text goes through
// toInt, which gives 0 for text that is not a number.
int subGroupOfText(const QString& text) { return text == subGroupText(kWholeGroup) ? kWholeGroup : text.toInt(); }

// Only flag 1 gives the autumn name. Every other value, 0 included, gives the spring name.
QString semesterName(int autumnFlag) {
    return autumnFlag == 1 ? QStringLiteral("Осенний") : QStringLiteral("Весенний");
}

}  // namespace tt::codes
