#pragma once
// Everything the logic says to the user or asks of them goes through this interface: message
// boxes, questions and modal dialogs. The widget layer implements it with real windows; tests
// implement it with a script.

#include <QString>

namespace tt {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgResult { Ok, Cancel, Yes, No, Extra };

struct Message {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    MsgResult defaultButton = MsgResult::Ok;
    // A further button after the usual ones (empty: none); pressing it answers Extra.
    QString extraButton;
};

// Modal results of dialogs.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

// The logic object of a modal dialog: the caller sets Tag, shows it through the user
// interaction and reads ModalResult when it has closed.
class ModalDialog {
public:
    virtual ~ModalDialog() = default;
    // The class name of the window, by which the widget layer (or a test script) finds what shows it.
    virtual QString formName() const = 0;

    int Tag = 0;
    int ModalResult = mrNone;
    bool closed() const { return ModalResult != mrNone; }
    void closeWith(int result) { ModalResult = result; }
};

class UserInteraction {
public:
    virtual ~UserInteraction() = default;

    // Shows a message box and gives the button pressed (Ok for a box with one button).
    virtual MsgResult ask(const Message& message) = 0;

    // Shows a dialog modally until its logic closes it; returns its ModalResult (mrCancel when the
    // user closed the window).
    virtual int showModal(ModalDialog& dialog) = 0;

    // Opens an address in the desktop's default browser; false when nothing could open it.
    virtual bool openUrl(const QString& url) { (void)url; return false; }

    // Opens a file with the desktop's default program for its type; false when nothing opened it.
    virtual bool openFile(const QString& path) { (void)path; return false; }

    // Long work in steps: a progress window with the title and a way to stop. progress() says
    // how far the work got (done of the total steps, what is being done) and gives false when the
    // user asked to stop; endProgress() closes the window.
    virtual void beginProgress(const QString& title, int steps) { (void)title; (void)steps; }
    // Once the work knows how many steps it has: the same window counts to the new total.
    virtual void setProgressSteps(int steps) { (void)steps; }
    virtual bool progress(int done, const QString& what) { (void)done; (void)what; return true; }
    virtual void endProgress() {}

    // Lets the screen show what was just set (a long wait follows).
    virtual void repaint() {}
    // Waits, keeping the screen painted.
    virtual void sleep(int milliseconds) = 0;

    // The message boxes of the program, with their fixed captions and icons.
    void ShowErrorMessage(const QString& text);
    void ShowInfoMessage(const QString& text);
    // "Подтверждение", question icon, Yes and No with No as the default; true for Yes.
    bool confirmYesNo(const QString& text);
    // "Внимание!!!", no icon, OK and Cancel; true for OK.
    bool confirmOkCancel(const QString& text);
    // ShowInfoMessage and confirmOkCancel with one more button, offer: Extra when it was pressed.
    MsgResult infoWithOffer(const QString& text, const QString& offer);
    MsgResult confirmOkCancelWithOffer(const QString& text, const QString& offer);
    // A box with one OK button and an information icon under the given caption.
    void notice(const QString& text, const QString& caption);
};

}  // namespace tt
