#pragma once
// The modal dialogs the board opens, by window name.

#include "shell/UserInteraction.h"

#include <QString>
#include <memory>

namespace tt {

class AppContext;

// Nothing for a window the program does not have.
std::unique_ptr<ModalDialog> createBoardDialog(const QString& formName, AppContext& ctx);

}  // namespace tt
