#pragma once
// The modal dialogs the program opens by window name: the board's lesson dialogs and lists,
// and the pickers those dialogs open.

#include "shell/UserInteraction.h"

#include <QString>
#include <memory>

namespace tt {

class AppContext;

// Nothing for a window the program does not have.
std::unique_ptr<ModalDialog> createDialog(const QString& formName, AppContext& ctx);

}  // namespace tt
