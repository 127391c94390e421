#pragma once
// The user, as a script: answers questions from a queue (or with the default button), records
// every message, and drives nested dialogs through scripts registered by window name.

#include "shell/UserInteraction.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <functional>
#include <utility>

namespace tt::test {

class ScriptedInteraction : public UserInteraction {
public:
    MsgResult ask(const Message& message) override;
    int showModal(ModalDialog& dialog) override;
    void repaint() override { ++repaints; }
    void sleep(int milliseconds) override { slept += milliseconds; }
    bool openUrl(const QString& url) override {
        openedUrls << url;
        return browserAvailable;
    }
    bool openFile(const QString& path) override {
        openedFiles << path;
        return fileOpenerAvailable;
    }
    void beginProgress(const QString& title, int steps) override {
        progressTitles << title;
        progressSteps = steps;
    }
    void setProgressSteps(int steps) override { progressSteps = steps; }
    // Stops the work when it reports step stopAtStep (a count of progress reports, from 1).
    bool progress(int done, const QString& what) override {
        progressReports << what;
        lastProgress = done;
        return stopAtStep < 0 || int(progressReports.size()) < stopAtStep;
    }
    void endProgress() override { ++progressEnded; }

    // Answers for the next questions, in order; when empty the default button is pressed.
    QList<MsgResult> answers;
    // Called with every message before it is answered, to look at the program's state then.
    std::function<void(const Message&)> onAsk;
    // A script per window name: it calls the dialog's handlers and returns its modal result.
    QMap<QString, std::function<int(ModalDialog&)>> dialogScripts;

    QList<Message> shown;
    QStringList dialogsShown;
    QStringList openedUrls;
    bool browserAvailable = true;
    QStringList openedFiles;
    bool fileOpenerAvailable = true;
    QStringList progressTitles;
    QStringList progressReports;
    int progressSteps = 0;
    int lastProgress = -1;
    int progressEnded = 0;
    int stopAtStep = -1;
    int repaints = 0;
    int slept = 0;

    QStringList texts() const;
    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    // The window names of the dialogs shown since the last call, in order, nested ones included;
    // the record starts afresh. A script's checks run only when its dialog is shown: a test
    // compares this after each action, so that it fails when the action stops opening the dialog.
    QStringList takeDialogsShown() { return std::exchange(dialogsShown, QStringList()); }
    void clear() { shown.clear(); dialogsShown.clear(); }
};

}  // namespace tt::test
