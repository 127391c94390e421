#pragma once
// The catalogue of the numbered windows that the main window's dispatcher opens. It sits above
// every window so that the dispatcher itself (shell/) knows none of them.

#include "shell/ChildWindow.h"

#include <memory>

namespace tt {

class AppContext;

// Makes the logic object of a numbered window; nothing for a number whose window the program
// does not have.
std::unique_ptr<ChildWindow> createChildWindowLogic(int number, AppContext& ctx);

}  // namespace tt
