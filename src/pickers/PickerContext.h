#pragma once
// What a picker reads of the window that opened it: the board and, when one is open, the lesson
// editor. Opened from elsewhere (the occupancy view) there is no editor, and the pickers offer
// what they can without one. The board and the editor sit above the pickers and hand themselves
// over through the small interfaces here, so nothing below the board knows its class.

#include <QString>
#include <optional>

namespace tt {

class AppContext;
class ModalDialog;

// The board's slot in the window registry, where the dialogs below it find it.
inline constexpr int kScheduleBoardNumber = 8;

// What a window other than the lesson editor (the occupancy view) hands a picker it opens: the
// academic year and semester it shows and the building it last picked from. A picker given
// these works in them, never in the board's, which may be closed or show another semester.
struct PickerOrigin {
    int yearId = 0;
    int semesterFlag = 1;  // 1 autumn, 0 spring
    QString buildingId;    // the building chosen first; empty: the first one
};

// The board as the pickers and the lists it opens read it: the academic year and semester it
// shows, and the dialog it shows now.
class BoardContext {
public:
    virtual ~BoardContext() = default;
    virtual bool academicYearChosen() const = 0;
    virtual QString academicYearId() const = 0;
    virtual int semesterFlag() const = 0;  // 1 autumn, 0 spring
    // The dialog the board shows now; the pickers read the open lesson editor through it.
    virtual ModalDialog* shownDialog() const = 0;
};

// The lesson being edited as a picker reads it: its slot, parity and teaching weeks (for the
// free auditories) and the department of its subject (for the teachers).
class LessonEditorContext {
public:
    virtual ~LessonEditorContext() = default;
    virtual int lessonWeekDay() const = 0;
    virtual int lessonPair() const = 0;
    virtual QString chosenParityCode() const = 0;
    virtual QString chosenKafedraID() const = 0;
    // Keys of the first and last teaching week; unset when none is chosen.
    virtual std::optional<int> firstWeekKey() const = 0;
    virtual std::optional<int> lastWeekKey() const = 0;
};

// The board, or nothing when it is closed.
const BoardContext* openBoard(const AppContext& ctx);
// The lesson editor the board shows now, or nothing.
const LessonEditorContext* openLessonEditor(const AppContext& ctx);

}  // namespace tt
