#pragma once
// The modal dialogs the board opens by window name: its lesson dialogs and lists. The lesson
// editor, below the board, opens its pickers itself.

#include "shell/UserInteraction.h"

#include <QString>
#include <memory>

namespace tt {

class AppContext;

// Nothing for a window the program does not have.
std::unique_ptr<ModalDialog> createDialog(const QString& formName, AppContext& ctx);

}  // namespace tt
