#pragma once
// What a picker reads of the window that opened it: the board and, when one is open, the lesson
// editor. Opened from elsewhere (the occupancy view) there is no editor, and the pickers offer
// what they can without one.

namespace tt {

class AppContext;
class TformSchedule;
class TformSCHEDULESetSchedule;

// The board, or nothing when it is closed.
TformSchedule* openBoard(const AppContext& ctx);
// The lesson editor the board shows now, or nothing.
TformSCHEDULESetSchedule* openLessonEditor(const AppContext& ctx);

}  // namespace tt
