#pragma once
// What the editor sets up before its first window: Qt's own texts in Russian and the table of
// the windows and dialogs the program can open. main() and the real-display tests share it, so
// the tests run the program's windows exactly as the program registers them.

namespace tt {

class AppContext;

// Loads Qt's Russian translations (file, print and colour dialogs, the edit boxes' context
// menus); false when they are not installed, and then Qt's texts stay English.
bool installQtTranslations();

// Registers every window and dialog of the program with the main window and the user interaction.
void registerEditorWindows(AppContext& ctx);

}  // namespace tt
