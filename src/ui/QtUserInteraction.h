#pragma once
// The user interaction of the program with real windows: message boxes and the modal dialogs,
// which are found by the logic object's form name in a registry filled at program start.

#include "shell/UserInteraction.h"

#include <QDialog>
#include <QProgressDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

namespace tt {

class QtUserInteraction : public UserInteraction {
public:
    // Makes the window of a modal dialog's logic object; the window calls the logic's handlers
    // and closes itself when the logic has closed.
    using DialogFactory = std::function<std::unique_ptr<QDialog>(ModalDialog& dialog, QWidget* parent)>;
    static void registerDialog(const QString& formName, DialogFactory factory);
    static bool hasDialog(const QString& formName);

    explicit QtUserInteraction(QWidget* parent = nullptr);

    // The window boxes and dialogs belong to when no modal window is active.
    void setParentWidget(QWidget* parent) { parent_ = parent; }
    QWidget* parentWidget() const { return parent_; }

    MsgResult ask(const Message& message) override;
    int showModal(ModalDialog& dialog) override;
    bool openUrl(const QString& url) override;
    bool openFile(const QString& path) override;
    void beginProgress(const QString& title, int steps) override;
    void setProgressSteps(int steps) override;
    bool progress(int done, const QString& what) override;
    void endProgress() override;
    void repaint() override;
    void sleep(int milliseconds) override;

    // The logic writes line breaks as "\r" (sometimes "\r\n"); Qt breaks lines at "\n" only.
    static QString displayText(const QString& text);
    // The text with break opportunities in runs too long for one line of a message box (the label
    // cannot wrap inside a word, and cuts what does not fit).
    static QString wrappableText(const QString& text);

private:
    QWidget* ownerForNewWindow() const;

    QPointer<QWidget> parent_;
    std::unique_ptr<QProgressDialog> progress_;
};

}  // namespace tt
