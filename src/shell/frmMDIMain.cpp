/*
 * Main-window logic. FormCreate runs the login dialog modally; FormShow, once logged in, loads the
 * user's faculties, restores the remembered year, semester and department and opens window 8 (the
 * one NScheduleClick opens). FormClose writes those values back. Child windows are tracked by
 * number in ctx_.Windows and ctx_.WindowCaptions, and every menu handler goes through
 * OpenChildWindow, which either brings an open window to the front or creates it through the
 * WindowHost.
 */
#include "frmMDIMain.h"

#include "DataMod.h"
#include "frmLogin.h"

namespace tt {

TformMDIMain::TformMDIMain(AppContext& ctx, WindowHost& host) : ctx_(ctx), host_(host) {}

void TformMDIMain::FormCreate() {
    // Set before the dialog so that closing its window, which ends the modal without either
    // button, still counts as a failed login.
    ctx_.LoginFailed = true;
    TformLogin login(ctx_);
    ctx_.ui.showModal(login);
    if (ctx_.LoginFailed)
        terminateRequested_ = true;
}

void TformMDIMain::FormShow() {
    if (ctx_.LoginFailed) {
        terminateRequested_ = true;
        return;
    }
    ShowLoginInStatusBar();
    // A failure here ends the handler: the window stays open and empty.
    if (!RunHandler(ctx_, [&] { LoadUserFaculties(); }))
        return;
    ctx_.RememberedAcadYearID = ctx_.ReadSetting(QStringLiteral("AcadYearID"));
    ctx_.RememberedSemestr = ctx_.ReadSetting(QStringLiteral("Semestr"));
    ctx_.RememberedDepartmentID = ctx_.ReadSetting(QStringLiteral("DepartmentID"));
    OpenChildWindow(8);
}

void TformMDIMain::ShowLoginInStatusBar() { statusText_ = QStringLiteral("Логин: ") + ctx_.CurrentLogin; }

void TformMDIMain::LoadUserFaculties() {
    ctx_.UserFacultyIDs.clear();
    ctx_.UserFacultyNames.clear();
    const ProcResult r = ctx_.DM.callProcedure(QStringLiteral("GetFaculty"), {{QStringLiteral("id_zur_login"), ctx_.CurrentUserId}});
    for (int i = 0; i < r.rows.size(); ++i) {
        ctx_.UserFacultyIDs << r.value(i, QStringLiteral("id_faculty")).toString();
        ctx_.UserFacultyNames << r.value(i, QStringLiteral("p23-1")).toString();
    }
}

void TformMDIMain::OpenChildWindow(int number) {
    // A number outside the slots or never opened (no caption stored) goes to CreateChildWindow,
    // which creates only windows 1 to 9 but closes the start window in any case. A stored caption
    // that the frame no longer shows does nothing.
    if (number < 1 || number >= kWindowSlots || ctx_.WindowCaptions[number].isEmpty()) {
        CreateChildWindow(number);
        return;
    }
    const int position = FindChildWindowByCaption(ctx_.WindowCaptions[number]);
    if (position >= 0) {
        host_.bringToFront(position);
        CloseStartWindow();
    }
}

bool TformMDIMain::ChildWindowAvailable(int number) const {
    if (number < 1 || number > 9)
        return false;
    // Window 0 and numbers above 9 are never offered.
    return ctx_.Windows[number] != nullptr || host_.canCreateChild(number);
}

void TformMDIMain::CreateChildWindow(int number) {
    if (number >= 1 && number <= 9) {
        if (ChildWindow* window = host_.createChild(number)) {
            ctx_.Windows[number] = window;
            ctx_.WindowCaptions[number] = window->caption();
        }
    }
    CloseStartWindow();
}

int TformMDIMain::FindChildWindowByCaption(const QString& caption) const {
    const QStringList captions = host_.childCaptions();
    for (int i = 0; i < captions.size() && i < kWindowSlots; ++i)
        if (captions.at(i) == caption)
            return i;
    return -1;
}

void TformMDIMain::CloseStartWindow() { host_.closeChildrenWithCaption(QStringLiteral("Стартовая форма")); }

bool TformMDIMain::FormCloseQuery() {
    // Declining the question keeps both the window and the connection open.
    if (!ctx_.ui.confirmYesNo(QStringLiteral("Выйти из программы?")))
        return false;
    ctx_.DM.close();
    return true;
}

void TformMDIMain::FormClose() {
    ctx_.WriteSetting(QStringLiteral("AcadYearID"), ctx_.RememberedAcadYearID);
    ctx_.WriteSetting(QStringLiteral("Semestr"), ctx_.RememberedSemestr);
    ctx_.WriteSetting(QStringLiteral("DepartmentID"), ctx_.RememberedDepartmentID);
}

}  // namespace tt
