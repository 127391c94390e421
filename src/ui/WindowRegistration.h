#pragma once
// How the widget layer tells the program which window shows which logic object: numbered child
// windows of the main window, and modal dialogs found by their logic's form name.

#include "MainWindow.h"
#include "QtUserInteraction.h"

#include <QDialog>
#include <memory>

namespace tt {

// Child window Logic::kNumber is shown by the widget make(logic, ctx) returns.
template <typename Logic, typename Make>
void registerChildWindow(Make make) {
    registerChildWindowWidget(Logic::kNumber, [make](ChildWindow& logic, AppContext& ctx) -> std::unique_ptr<QWidget> {
        auto* window = dynamic_cast<Logic*>(&logic);
        return window ? make(*window, ctx) : nullptr;
    });
}

// The dialog of the form name is a Window(logic, ctx, parent); it reports handler failures
// through ctx, which must outlive it.
template <typename Logic, typename Window>
void registerLogicDialog(AppContext& ctx, const QString& formName) {
    QtUserInteraction::registerDialog(formName, [&ctx](ModalDialog& dialog, QWidget* parent) -> std::unique_ptr<QDialog> {
        auto* logic = dynamic_cast<Logic*>(&dialog);
        return logic ? std::make_unique<Window>(*logic, ctx, parent) : nullptr;
    });
}

}  // namespace tt
