#include "PickerContext.h"

#include "board/frmSchedule.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSchedule* openBoard(const AppContext& ctx) {
    return dynamic_cast<TformSchedule*>(ctx.Windows[TformSchedule::kNumber]);
}

TformSCHEDULESetSchedule* openLessonEditor(const AppContext& ctx) {
    TformSchedule* board = openBoard(ctx);
    return board ? dynamic_cast<TformSCHEDULESetSchedule*>(board->openDialog) : nullptr;
}

}  // namespace tt
