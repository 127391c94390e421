#pragma once
// The main window: program start after the login, the numbered child-window dispatcher, the
// remembered values and the exit question.

#include "ChildWindow.h"
#include "UnitCommon.h"
#include "base/ProgramPlaces.h"

#include <QString>
#include <QStringList>

namespace tt {

// What the dispatcher needs of the multiple-document frame that shows the child windows.
class WindowHost {
public:
    virtual ~WindowHost() = default;
    // Captions of the open child windows in the frame's order.
    virtual QStringList childCaptions() const = 0;
    virtual void bringToFront(int position) = 0;
    // Creates and shows the numbered window; its logic object, or nothing when the program has
    // no such window.
    virtual ChildWindow* createChild(int number) = 0;
    // Whether createChild can make the numbered window (the program may not have it yet).
    virtual bool canCreateChild(int number) const {
        (void)number;
        return true;
    }
    virtual void closeChildrenWithCaption(const QString& caption) = 0;
    virtual void cascade() {}
    virtual void tileHorizontally() {}
    virtual void tileVertically() {}
    // Closes the main window (which asks the exit question).
    virtual void closeMain() {}
};

class TformMDIMain {
public:
    TformMDIMain(AppContext& ctx, WindowHost& host);

    static QString title() { return places::programName(); }
    static constexpr int kMinimumWidth = 630;
    static constexpr int kMinimumHeight = 460;

    // Runs the login; when it does not succeed the program is to end (terminateRequested).
    void FormCreate();
    void FormShow();
    // The exit question; true when the window may close (the connection is then closed).
    bool FormCloseQuery();
    void FormClose();

    void OpenChildWindow(int number);
    // Whether the numbered window is open or can be opened; the menus offer only these.
    bool ChildWindowAvailable(int number) const;
    void CreateChildWindow(int number);
    int FindChildWindowByCaption(const QString& caption) const;
    void CloseStartWindow();
    void LoadUserFaculties();
    void ShowLoginInStatusBar();

    void NDayOffEmployeesClick() { OpenChildWindow(3); }
    void NDayOffGroupsClick() { OpenChildWindow(4); }
    void NDayOffAuditoriesClick() { OpenChildWindow(5); }
    void NBuildingListClick() { OpenChildWindow(1); }
    void NAuditoryListClick() { OpenChildWindow(2); }
    void NSubjectListClick() { OpenChildWindow(6); }
    void NStudyPlanClick() { OpenChildWindow(7); }
    void NScheduleClick() { OpenChildWindow(8); }
    void NScheduleViewClick() { OpenChildWindow(9); }
    void NCascadeClick() { host_.cascade(); }
    void NTileHorizontalClick() { host_.tileHorizontally(); }
    void NTileVerticalClick() { host_.tileVertically(); }
    void NQuitClick() { host_.closeMain(); }

    // Status bar panel 0: "Логин: " + the login.
    const QString& statusText() const { return statusText_; }
    bool terminateRequested() const { return terminateRequested_; }

private:
    AppContext& ctx_;
    WindowHost& host_;
    QString statusText_;
    bool terminateRequested_ = false;
};

}  // namespace tt
