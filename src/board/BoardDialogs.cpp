/*
 * Builds a dialog from a window name. Only the auditory-engagement list is known here, and every
 * other name gives nullptr.
 */
#include "BoardDialogs.h"

#include "views/frmSCHEDULECheckAuditoryEngagement.h"

namespace tt {

std::unique_ptr<ModalDialog> createBoardDialog(const QString& formName, AppContext& ctx) {
    if (formName == QLatin1String("TformSCHEDULECheckAuditoryEngagement"))
        return std::make_unique<TformSCHEDULECheckAuditoryEngagement>(ctx);
    return nullptr;
}

}  // namespace tt
