/*
 * Holds the group lookups shared by the dialogs' statements, finds the open board in the window
 * registry, and derives the plan viewer's start from the board's year, semester, faculty and
 * group.
 */
#include "LessonBoard.h"

#include "base/ScheduleCodes.h"
#include "server/Sql.h"
#include "shell/ChildWindow.h"
#include "shell/UnitCommon.h"

namespace tt {

QString LessonBoard::specialityOfGroupSql() {
    return QStringLiteral("SELECT com_gspe.id_speciality FROM group_t group_t "
                          "INNER JOIN com_gspe com_gspe ON group_t.id_com_gspe = com_gspe.id_com_gspe "
                          "WHERE group_t.id_group = ?");
}

QString LessonBoard::courseOfGroupSql() {
    return QStringLiteral("SELECT id_rate FROM SCHGroupByRateList WHERE id_a_year = ? AND id_group = ?");
}

LessonBoard& openLessonBoard(const AppContext& ctx) {
    // dynamic_cast yields null both for an empty registry slot and for a window that is not a
    // LessonBoard, and either case throws.
    auto* board = dynamic_cast<LessonBoard*>(ctx.Windows[kScheduleBoardNumber]);
    if (!board)
        throw SqlError(QStringLiteral("Окно расписания закрыто."));
    return *board;
}

TForm5::Start planViewerStart(const LessonBoard& board) {
    return TForm5::Start{board.academicYearId().toInt(),
                         board.semesterFlag() == 1 ? codes::kAutumnHalfYearId : codes::kSpringHalfYearId,
                         board.facultyId().toInt(), board.groupId().toInt()};
}

}  // namespace tt
