#pragma once
// The main window over tt::TformMDIMain: the frame of the child windows, its menus and status
// bar. It is the logic's WindowHost.

#include "LogicView.h"
#include "MenuMerger.h"
#include "shell/frmMDIMain.h"
#include "shell/UnitCommon.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;

namespace tt {

class ChangeFeed;

// Makes the widget that shows a numbered child window's logic object.
using ChildWidgetFactory = std::function<std::unique_ptr<QWidget>(ChildWindow& logic, AppContext& ctx)>;
void registerChildWindowWidget(int number, ChildWidgetFactory factory);

// Names the program (its settings folder is named after it). No display name is set: the
// platform would append it to the title of every window and dialog, whose titles are their own
// captions.
void nameEditorApplication();

class MainWindow : public QMainWindow, public WindowHost, public LogicView {
    Q_OBJECT
public:
    explicit MainWindow(AppContext& ctx, QWidget* parent = nullptr);
    ~MainWindow() override;

    TformMDIMain& logic() { return logic_; }

    // The logic's FormCreate (the login) before the window is shown; false when the program is
    // to end.
    bool formCreate();

    void refreshFromLogic() override;
    QString statusPanelText(int panel) const;
    // What other clerks change, followed from the login on; none before it.
    ChangeFeed* changeFeed() const { return feed_.get(); }
    QMdiArea* mdiArea() const { return mdi_; }

    // WindowHost
    QStringList childCaptions() const override;
    void bringToFront(int position) override;
    ChildWindow* createChild(int number) override;
    bool canCreateChild(int number) const override;
    void closeChildrenWithCaption(const QString& caption) override;
    void cascade() override;
    void tileHorizontally() override;
    void tileVertically() override;
    void closeMain() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void run(const std::function<void()>& handler);
    void buildMenus();
    void buildStatusBar();
    void childActivated(QMdiSubWindow* window);
    QMenu* frameMenu(int group, const QString& title);
    // An entry that opens a numbered child window; it is disabled while the program has no such window.
    void addChildWindowEntry(QMenu* menu, const QString& caption, void (TformMDIMain::*handler)(), int number);
    void updateChildWindowEntries();
    // The open child windows at the end of "Окна", the active one checked.
    void updateWindowList();

    AppContext& ctx_;
    TformMDIMain logic_;
    QMdiArea* mdi_ = nullptr;
    MenuMerger menus_;
    QList<QLabel*> statusPanels_;
    QList<QPair<QAction*, int>> childWindowEntries_;
    QMenu* windowsMenu_ = nullptr;
    QAction* windowListStart_ = nullptr;
    QAction* windowListEnd_ = nullptr;
    QList<QAction*> windowList_;
    bool shownOnce_ = false;
    std::unique_ptr<ChangeFeed> feed_;
    QLabel* feedState_ = nullptr;
};

}  // namespace tt
