#pragma once
// The marks of a week's slots: six days by eleven pairs, each marked or not.

#include "base/ScheduleCodes.h"

#include <array>

namespace tt {

class SlotMarks {
public:
    // day 1..6, pair 1..11; outside them nothing is marked and nothing changes.
    bool marked(int day, int pair) const { return inside(day, pair) && marks_[index(day, pair)]; }
    void set(int day, int pair, bool on) {
        if (inside(day, pair))
            marks_[index(day, pair)] = on;
    }
    void clear() { marks_.fill(false); }
    // A day whose first pair is marked becomes wholly unmarked; any other day wholly marked.
    void toggleDay(int day) {
        if (day < 1 || day > codes::kWeekDays)
            return;
        const bool on = !marked(day, 1);
        for (int pair = 1; pair <= codes::kPairs; ++pair)
            set(day, pair, on);
    }
    int count() const {
        int n = 0;
        for (bool m : marks_)
            n += m ? 1 : 0;
        return n;
    }
    bool operator==(const SlotMarks& other) const = default;

    static bool inside(int day, int pair) {
        return day >= 1 && day <= codes::kWeekDays && pair >= 1 && pair <= codes::kPairs;
    }

private:
    static int index(int day, int pair) { return (pair - 1) * codes::kWeekDays + (day - 1); }
    std::array<bool, codes::kPairs * codes::kWeekDays> marks_{};
};

}  // namespace tt
