#pragma once
// What the lesson dialogs read of the board: its group, the focused cell, the checks of a cell,
// its lesson rows and the lesson clipboard. The board implements it; the dialogs find it in the
// window registry and never see the board's class, which sits above them.

#include "pickers/PickerContext.h"
#include "reference/Unit5.h"

#include <QString>

namespace tt {

class AppContext;
class QueryObject;

class LessonBoard : public BoardContext {
public:
    virtual QString groupId() const = 0;
    virtual QString groupName() const = 0;
    virtual QString facultyId() const = 0;
    virtual int focusedDay() const = 0;
    virtual int focusedPair() const = 0;
    // 1 in spring, 0 in autumn: the semester number is twice the course, less this.
    virtual int semesterShift() const = 0;

    // Server checks of a cell of the board's group.
    virtual bool LessonExists(int weekDay, int pairNumber, int everyWeek) = 0;
    virtual int IsScheduleCellFull(int weekDay, int pairNumber) = 0;

    // The board's lesson rows, as its last fill left them.
    virtual const QueryObject& boardLessons() const = 0;

    // The cell and parity of the copied lesson.
    virtual int copiedWeekDay() const = 0;
    virtual int copiedPairNumber() const = 0;
    virtual int copiedEveryWeek() const = 0;

    // The lookups of a group's speciality (bound value: the group id) and of its course (bound
    // values: the year, the group), for statements that make them themselves.
    static QString specialityOfGroupSql();
    static QString courseOfGroupSql();
};

// The open board. Throws SqlError when it is closed: a lesson dialog cannot work without it.
LessonBoard& openLessonBoard(const AppContext& ctx);

// Where the plan viewer opened from the board (or its lesson editor) starts: the board's year,
// half-year, faculty and group.
TForm5::Start planViewerStart(const LessonBoard& board);

}  // namespace tt
