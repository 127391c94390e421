/*
 * Turns a window number into a new logic object for that window, owned by the caller. Each case
 * label is the window class's own kNumber, so every number is written once, beside its window, and
 * a number that no case matches gives nullptr.
 */
#include "WindowCatalogue.h"

#include "board/frmSchedule.h"
#include "reference/frmAuditoryList.h"
#include "reference/frmBuildingList.h"
#include "reference/frmDayOffAuditories.h"
#include "reference/frmDayOffEmployees.h"
#include "reference/frmDayOffGroups.h"
#include "reference/frmStudyPlan.h"
#include "reference/frmSubject.h"
#include "views/frmSCHEDULEView.h"

namespace tt {

// Two windows with the same kNumber would be duplicate case labels, which fails to compile, so the
// switch also keeps the numbers distinct.
std::unique_ptr<ChildWindow> createChildWindowLogic(int number, AppContext& ctx) {
    // The windows arrive here one by one as the program grows.
    switch (number) {
    case TformBuildingList::kNumber:
        return std::make_unique<TformBuildingList>(ctx);
    case TformAuditoryList::kNumber:
        return std::make_unique<TformAuditoryList>(ctx);
    case TformSubject::kNumber:
        return std::make_unique<TformSubject>(ctx);
    case TformDayOffEmployees::kNumber:
        return std::make_unique<TformDayOffEmployees>(ctx);
    case TformDayOffGroups::kNumber:
        return std::make_unique<TformDayOffGroups>(ctx);
    case TformDayOffAuditories::kNumber:
        return std::make_unique<TformDayOffAuditories>(ctx);
    case TformStudyPlan::kNumber:
        return std::make_unique<TformStudyPlan>(ctx);
    case TformSchedule::kNumber:
        return std::make_unique<TformSchedule>(ctx);
    case TformSCHEDULEView::kNumber:
        return std::make_unique<TformSCHEDULEView>(ctx);
    default:
        return nullptr;
    }
}

}  // namespace tt
