#pragma once
// What a picker reads of the window that opened it: the board and, when one is open, the lesson
// editor. Opened from elsewhere (the occupancy view) there is no editor, and the pickers offer
// what they can without one.

#include <QString>

namespace tt {

class AppContext;
class TformSchedule;
class TformSCHEDULESetSchedule;

// What a window other than the lesson editor (the occupancy view) hands a picker it opens: the
// academic year and semester it shows and the building it last picked from. A picker given
// these works in them, never in the board's, which may be closed or show another semester.
struct PickerOrigin {
    int yearId = 0;
    int semesterFlag = 1;  // 1 autumn, 0 spring
    QString buildingId;    // the building chosen first; empty: the first one
};

// The board, or nothing when it is closed.
TformSchedule* openBoard(const AppContext& ctx);
// The lesson editor the board shows now, or nothing.
TformSCHEDULESetSchedule* openLessonEditor(const AppContext& ctx);

}  // namespace tt
