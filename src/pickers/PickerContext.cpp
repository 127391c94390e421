/*
 * Finds the board in the window registry and, through the dialog the board shows, the lesson
 * editor; each comes back null when that window is absent or not of the expected kind.
 */
#include "PickerContext.h"

#include "shell/ChildWindow.h"
#include "shell/UnitCommon.h"
#include "shell/UserInteraction.h"

namespace tt {

const BoardContext* openBoard(const AppContext& ctx) {
    return dynamic_cast<const BoardContext*>(ctx.Windows[kScheduleBoardNumber]);
}

const LessonEditorContext* openLessonEditor(const AppContext& ctx) {
    const BoardContext* board = openBoard(ctx);
    return board ? dynamic_cast<const LessonEditorContext*>(board->shownDialog()) : nullptr;
}

}  // namespace tt
