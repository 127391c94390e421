#pragma once
// The timetable's codes and the texts shown for them.

#include <QString>

namespace tt::codes {

inline constexpr int kProgramVersion = 2;

// Week parity of a lesson.
inline constexpr int kEveryWeek = 0;
inline constexpr int kOddWeeks = 1;
inline constexpr int kEvenWeeks = 2;

// Cell occupancy marks and the server's answer about a cell.
inline constexpr int kCellEmpty = 0;
inline constexpr int kCellOdd = 1;
inline constexpr int kCellEven = 2;
inline constexpr int kCellFull = 3;
inline constexpr int kCellEveryWeek = 4;

inline constexpr int kWeekDays = 6;
inline constexpr int kPairs = 11;
inline constexpr int kWholeGroup = 0;

// Half-year ids of w_s: 1 autumn, 2 spring.
inline constexpr int kAutumnHalfYearId = 1;
inline constexpr int kSpringHalfYearId = 2;

// "Понедельник" … "Суббота"; empty outside 1..6.
QString weekDayName(int day);
// "Пн" … "Сб" of the non-working-slot summaries.
QString weekDayShortName(int day);
// "ПНД" … "СБТ" of the list of lessons without auditory.
QString weekDayListName(int day);
// "каждая", "нечетная", "четная"; empty for any other code.
QString everyWeekName(int parity);
// "I" … "XI"; empty outside 1..11.
QString pairCaption(int pair);
// "<нет>" for the whole group, else the number.
QString subGroupText(int subGroup);
// The subgroup a row of a subgroup list stands for: 0 for "<нет>", else its number.
int subGroupOfText(const QString& text);
// "Осенний" for flag 1, "Весенний" for 0.
QString semesterName(int autumnFlag);

}  // namespace tt::codes
