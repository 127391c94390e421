#pragma once
// One running editor as main() makes it: its data module, real user interaction, program
// context, the table of its windows and the main window, in a program folder made by
// `timetable-admin setup-demo`. Several may run on the same folder (and so the same database),
// as two clerks' programs do.

#include "Clerk.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"
#include "ui/MainWindow.h"
#include "ui/QtUserInteraction.h"
#include "ui/DemoProgram.h"

#include <QPair>
#include <memory>

namespace tt {
class TformSchedule;
class ScheduleBoardWindow;
}

namespace tt::test {

class DisplayProgram {
public:
    // A new program folder with the demo database; the clerk's password is kDemoPassword, to be
    // changed at the first login when mustChange.
    explicit DisplayProgram(bool mustChange);
    // Another program on the same folder.
    explicit DisplayProgram(const DisplayProgram& sameFolder, int = 0);
    ~DisplayProgram();

    bool ok() const { return folder_->ok(); }
    // The start of the program: the login window (which the clerk must answer), then the main window
    // maximised; false when the program ends instead.
    bool logIn();
    void close();

    AppContext& ctx() { return *ctx_; }
    MainWindow* window() { return window_.get(); }
    TformSchedule* board();
    ScheduleBoardWindow* boardView();
    void activateBoard();

    // The clerk picks the demo's year with lessons and the first group whose week has some
    // filled and some empty cells.
    bool showGroupWithLessons();
    bool showGroup(const QString& group, const QString& year);
    QPair<int, int> emptyCell();
    QString cellText(QPair<int, int> cell);

private:
    std::shared_ptr<DemoProgram> folder_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<QtUserInteraction> ui_;
    std::unique_ptr<AppContext> ctx_;
    std::unique_ptr<MainWindow> window_;
};

// What the desktop was asked to open (files and addresses), recorded instead of starting programs;
// with nothing set the desktop opens everything, else it has no program for anything.
QStringList openedFiles();
QStringList openedUrls();
void desktopOpensNothing(bool nothing);
QString documentsFolder();
// Read by openpyxl: a workbook with at least one visible sheet.
bool isWorkbook(const QString& path);

}  // namespace tt::test
