/*
 * Builds the program's main frame: an MDI area holding the child windows, the frame's menus and a
 * status bar. Menu entries that open or arrange windows call the TformMDIMain logic through run,
 * which wraps the call in RunHandler and then refreshes the status panel and every open child view
 * that implements LogicView. Child windows are made by number: createChild pairs a logic object
 * from createChildWindowLogic with a widget from the factory registered under the same number, and
 * wraps both in a ChildSubWindow that owns the logic. Activating a child hands its menus to the
 * MenuMerger and rebuilds the numbered window list in "Окна". formCreate must run before the
 * window is shown; once the login succeeds it starts a ChangeFeed and publishes it in the context,
 * which the destructor withdraws after freeing the child frames.
 */
#include "MainWindow.h"

#include "PublishWindows.h"
#include "RolloverDialog.h"

#include "shell/ChangeFeed.h"

#include "MergeableWindow.h"
#include "shell/UnitCommon.h"
#include "windows/WindowCatalogue.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <utility>

namespace tt {

namespace {

// A function-local static shared by every MainWindow. registerChildWindowWidget fills it;
// createChild and canCreateChild read it. A second registration under the same number replaces the
// first, since QHash::insert overwrites.
QHash<int, ChildWidgetFactory>& childWidgetRegistry() {
    static QHash<int, ChildWidgetFactory> registry;
    return registry;
}

// Colours of the original windows are stored as 0x00BBGGRR.
QColor fromBgr(int color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

// Goes through fromBgr, so its bytes are read from low to high as red, green and blue.
constexpr int kMdiBackground = 15724527;

// Group numbers order the bar from left to right. A child menu with the same number takes the
// place of the frame's menu; OccupancyViewWindow uses 10 and 11. A child group the frame lacks is
// slotted in by number, so a group 50 would land between "Правка" and "Документы".
constexpr int kGroupActions = 10;
constexpr int kGroupEdit = 11;
constexpr int kGroupDocuments = 100;
constexpr int kGroupWindows = 200;

// The frame of one child window. It owns the logic object, which must outlive the widget that
// shows it.
class ChildSubWindow : public QMdiSubWindow {
public:
    // The title is taken once from the logic's caption here; childCaptions and
    // closeChildrenWithCaption later match against this title.
    ChildSubWindow(std::unique_ptr<ChildWindow> logic, AppContext& ctx) : logic_(std::move(logic)), ctx_(ctx) {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(logic_->caption());
    }
    // The widget refers to the logic, so it is detached and deleted first. If it were left to
    // QMdiSubWindow's own destructor, it would be deleted only after logic_, a member, had already
    // been destroyed.
    ~ChildSubWindow() override {
        QWidget* shown = widget();
        setWidget(nullptr);
        delete shown;
        logic_.reset();
    }
    ChildWindow& logic() { return *logic_; }

protected:
    void closeEvent(QCloseEvent* event) override {
        // The shown widget may refuse to close (unsaved changes); the logic hears only of a real close.
        QMdiSubWindow::closeEvent(event);
        // FormClose goes through RunHandler with the context, like every other logic call in this
        // file.
        if (event->isAccepted())
            RunHandler(ctx_, [this] { logic_->FormClose(); });
    }

private:
    std::unique_ptr<ChildWindow> logic_;
    AppContext& ctx_;
};

}  // namespace

// Must be called before createChild asks for that number. Until then, createChild returns null and
// canCreateChild returns false.
void registerChildWindowWidget(int number, ChildWidgetFactory factory) {
    childWidgetRegistry().insert(number, std::move(factory));
}

void nameEditorApplication() { QCoreApplication::setApplicationName(TformMDIMain::title()); }

// Members are built in declaration order, so logic_ receives *this as its host while mdi_ is still
// null. The MDI area and the menus exist only once the body has run.
MainWindow::MainWindow(AppContext& ctx, QWidget* parent)
    : QMainWindow(parent), ctx_(ctx), logic_(ctx, *this), menus_(menuBar()) {
    setObjectName(QStringLiteral("formMDIMain"));
    setWindowTitle(TformMDIMain::title());
    setMinimumSize(TformMDIMain::kMinimumWidth, TformMDIMain::kMinimumHeight);

    mdi_ = new QMdiArea(this);
    mdi_->setBackground(fromBgr(kMdiBackground));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    // QMdiArea also emits this signal with null when no child is active. childActivated turns that
    // into an empty child menu list, so the frame's own menus come back.
    connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::childActivated);

    buildMenus();
    buildStatusBar();
}

MainWindow::~MainWindow() {
    // The child frames own logic objects that refer to the context; free them while this
    // window's members are still alive. The feed goes after them: they leave it first.
    for (QMdiSubWindow* window : mdi_->subWindowList())
        delete window;
    // Clears the pointer only if it still names this window's feed. feed_ itself is destroyed
    // afterwards, with the members.
    if (ctx_.changeFeed == feed_.get())
        ctx_.changeFeed = nullptr;
}

// The menu is parented to this window. addFrameMenu applies it to the bar at once.
QMenu* MainWindow::frameMenu(int group, const QString& title) {
    auto* menu = new QMenu(title, this);
    menus_.addFrameMenu(group, menu);
    return menu;
}

void MainWindow::buildMenus() {
    // Access letters are unique on the bar (the board's menus take the place of the first two
    // and add "Справочник" and "Отчеты") and within each menu.
    QMenu* actions = frameMenu(kGroupActions, QStringLiteral("&Действия"));
    // A disabled placeholder, shown while no active child supplies its own menu for this group.
    actions->addAction(QStringLiteral("<нет>"))->setEnabled(false);
    QMenu* edit = frameMenu(kGroupEdit, QStringLiteral("&Правка"));
    edit->addAction(QStringLiteral("<нет>"))->setEnabled(false);

    QMenu* documents = frameMenu(kGroupDocuments, QStringLiteral("До&кументы"));
    documents->addSeparator();
    // The number is the child window that ChildWindowAvailable is asked about each time the menu
    // opens.
    addChildWindowEntry(documents, QStringLiteral("Выходные дни &преподавателей"), &TformMDIMain::NDayOffEmployeesClick, 3);
    addChildWindowEntry(documents, QStringLiteral("Выходные дни &групп"), &TformMDIMain::NDayOffGroupsClick, 4);
    addChildWindowEntry(documents, QStringLiteral("&Нерабочие дни аудиторий"), &TformMDIMain::NDayOffAuditoriesClick, 5);
    documents->addSeparator();
    // Rollover and publishing get run, so their handlers are reported and followed by a refresh
    // like the other entries.
    addRolloverEntry(documents, ctx_, [this](const std::function<void()>& handler) { run(handler); });
    addPublishEntry(documents, ctx_, [this](const std::function<void()>& handler) { run(handler); });

    windowsMenu_ = frameMenu(kGroupWindows, QStringLiteral("&Окна"));
    QMenu* windows = windowsMenu_;
    addChildWindowEntry(windows, QStringLiteral("&Корпусы"), &TformMDIMain::NBuildingListClick, 1);
    addChildWindowEntry(windows, QStringLiteral("&Аудитории"), &TformMDIMain::NAuditoryListClick, 2);
    addChildWindowEntry(windows, QStringLiteral("&Дисциплины"), &TformMDIMain::NSubjectListClick, 6);
    addChildWindowEntry(windows, QStringLiteral("&Учебный план"), &TformMDIMain::NStudyPlanClick, 7);
    addChildWindowEntry(windows, QStringLiteral("&Расписание"), &TformMDIMain::NScheduleClick, 8);
    addChildWindowEntry(windows, QStringLiteral("&Просмотр занятости"), &TformMDIMain::NScheduleViewClick, 9);
    windows->addSeparator();
    windows->addAction(QStringLiteral("Ка&скадом"), this, [this] { run([this] { logic_.NCascadeClick(); }); });
    windows->addAction(QStringLiteral("&Мозаикой по горизонтали"), this,
                       [this] { run([this] { logic_.NTileHorizontalClick(); }); });
    windows->addAction(QStringLiteral("Мозаикой по &вертикали"), this,
                       [this] { run([this] { logic_.NTileVerticalClick(); }); });
    // The two separators bracket the window list. Entries are inserted before windowListEnd_, and
    // windowListStart_ is hidden when the list is empty, so only one separator shows between the
    // tiling entries and "Выход".
    windowListStart_ = windows->addSeparator();
    windowListEnd_ = windows->addSeparator();
    windows->addAction(QStringLiteral("Вы&ход"), this, [this] { run([this] { logic_.NQuitClick(); }); });

    // Availability and the list are recomputed whenever a menu opens rather than tracked. The two
    // calls below give them a state before any menu first opens.
    connect(documents, &QMenu::aboutToShow, this, &MainWindow::updateChildWindowEntries);
    connect(windows, &QMenu::aboutToShow, this, [this] {
        updateChildWindowEntries();
        updateWindowList();
    });
    updateChildWindowEntries();
    updateWindowList();
}

void MainWindow::addChildWindowEntry(QMenu* menu, const QString& caption, void (TformMDIMain::*handler)(), int number) {
    // handler is a pointer to a TformMDIMain member called on logic_ through run; for example,
    // "Корпусы" calls logic_.NBuildingListClick(). The entry and its number are kept for
    // updateChildWindowEntries.
    QAction* entry = menu->addAction(caption, this, [this, handler] { run([this, handler] { (logic_.*handler)(); }); });
    childWindowEntries_.append({entry, number});
}

void MainWindow::updateChildWindowEntries() {
    for (const auto& [entry, number] : childWindowEntries_)
        entry->setEnabled(logic_.ChildWindowAvailable(number));
}

void MainWindow::updateWindowList() {
    if (!windowsMenu_)
        return;
    // An entry may be the one being triggered now.
    for (QAction* entry : std::as_const(windowList_)) {
        // deleteLater defers the deletion to the event loop, so an entry whose triggered signal is
        // still being emitted is not destroyed mid-emission.
        windowsMenu_->removeAction(entry);
        entry->deleteLater();
    }
    windowList_.clear();
    // The current window, not the active one: the list is right also while a menu or a dialog
    // has the activation.
    const QMdiSubWindow* current = mdi_->currentSubWindow();
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    for (int i = 0; i < windows.size(); ++i) {
        // A QPointer, so the entry's lambda finds null if the window has been closed before the
        // entry is triggered.
        QPointer<QMdiSubWindow> window = windows.at(i);
        QString caption = window->windowTitle();
        // Ampersands are doubled so they show literally instead of marking an access letter; "A&B"
        // becomes "A&&B".
        caption.replace(QLatin1Char('&'), QLatin1String("&&"));
        // Digits as access letters: they never clash with the letters of the entries above.
        const QString text = i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(caption) : caption;
        auto* entry = new QAction(text, windowsMenu_);
        entry->setCheckable(true);
        // Only the entry whose pointer equals the MDI area's current window is checked.
        entry->setChecked(window == current);
        connect(entry, &QAction::triggered, this, [this, window] {
            if (!window)
                return;
            if (window->isMinimized())
                window->showNormal();
            mdi_->setActiveSubWindow(window);
            // The entry of a window that was current already must not lose its mark.
            updateWindowList();
        });
        windowsMenu_->insertAction(windowListEnd_, entry);
        windowList_.append(entry);
    }
    windowListStart_->setVisible(!windowList_.isEmpty());
}

void MainWindow::buildStatusBar() {
    // Four fixed-width labels. Only panel 0 is written here, by refreshFromLogic from statusText;
    // statusPanelText reads any of them.
    const int widths[] = {220, 220, 220, 50};
    for (int i = 0; i < 4; ++i) {
        auto* panel = new QLabel(statusBar());
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFixedWidth(widths[i]);
        panel->setContentsMargins(4, 0, 4, 0);
        statusBar()->addWidget(panel);
        statusPanels_.append(panel);
    }
    // A permanent widget at the right end of the bar. It is hidden until ChangeFeed reports a
    // non-empty message, and hidden again when the message is empty.
    feedState_ = new QLabel(statusBar());
    feedState_->setObjectName(QStringLiteral("StatusConnection"));
    feedState_->setStyleSheet(QStringLiteral("color: #800000"));
    feedState_->setVisible(false);
    statusBar()->addPermanentWidget(feedState_);
}

QString MainWindow::statusPanelText(int panel) const {
    // An index outside 0 to 3, such as -1 or 4, yields an empty string.
    return panel >= 0 && panel < statusPanels_.size() ? statusPanels_.at(panel)->text() : QString();
}

void MainWindow::refreshFromLogic() {
    // Children whose widgets implement LogicView are refreshed as well, so they redraw after any
    // handler run from this window.
    statusPanels_.at(0)->setText(logic_.statusText());
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (auto* view = dynamic_cast<LogicView*>(window->widget()))
            view->refreshFromLogic();
}

// Every logic call made through here is followed by a full refresh of this window and its views.
void MainWindow::run(const std::function<void()>& handler) {
    RunHandler(ctx_, handler);
    refreshFromLogic();
}

bool MainWindow::formCreate() {
    run([this] { logic_.FormCreate(); });
    // false when the logic asked the program to end or the context records a failed login.
    const bool goOn = !logic_.terminateRequested() && !ctx_.LoginFailed;
    // The !feed_ test keeps a repeated successful formCreate from starting a second feed.
    if (goOn && !feed_) {
        // From the login on, the open windows follow the other clerks' changes.
        feed_ = std::make_unique<ChangeFeed>(ctx_.DM);
        connect(feed_.get(), &ChangeFeed::connectionStateChanged, this, [this](const QString& message) {
            feedState_->setText(message);
            feedState_->setVisible(!message.isEmpty());
        });
        // Published in the context so other code can reach it; the destructor clears it.
        ctx_.changeFeed = feed_.get();
        feed_->start();
    }
    return goOn;
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs only on the first show event; later show events skip it.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    run([this] { logic_.FormShow(); });
    if (logic_.terminateRequested()) {
        // The event loop may not run yet; the quit waits for it.
        hide();
        // The quit is queued, so it is processed once the event loop runs. Hiding first keeps the
        // window off the screen meanwhile.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // If the handler never sets it, the close is refused.
    bool mayClose = false;
    RunHandler(ctx_, [&] { mayClose = logic_.FormCloseQuery(); });
    if (!mayClose) {
        event->ignore();
        return;
    }
    RunHandler(ctx_, [this] { logic_.FormClose(); });
    // Each child gets its own close event, and with it its logic's FormClose, after the main
    // logic's FormClose.
    mdi_->closeAllSubWindows();
    event->accept();
}

QStringList MainWindow::childCaptions() const {
    QStringList captions;
    // Creation order matches the positions bringToFront takes, so an index into this list selects
    // the same window there.
    for (const QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder))
        captions << window->windowTitle();
    return captions;
}

void MainWindow::bringToFront(int position) {
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    if (position < 0 || position >= windows.size())
        return;
    QMdiSubWindow* window = windows.at(position);
    if (window->isMinimized())
        window->showNormal();
    mdi_->setActiveSubWindow(window);
}

ChildWindow* MainWindow::createChild(int number) {
    // Three checks in turn: a registered widget factory, a logic object for the number, and a
    // widget from the factory. If any fails, the result is null and nothing is added; in the last
    // case the logic unique_ptr frees the object on return.
    const auto factory = childWidgetRegistry().constFind(number);
    if (factory == childWidgetRegistry().constEnd())
        return nullptr;
    std::unique_ptr<ChildWindow> logic = createChildWindowLogic(number, ctx_);
    if (!logic)
        return nullptr;
    ChildWindow* created = logic.get();
    std::unique_ptr<QWidget> widget = (*factory)(*created, ctx_);
    if (!widget)
        return nullptr;
    // The frame takes the logic and the widget. Its destructor deletes the widget before the
    // logic.
    auto* frame = new ChildSubWindow(std::move(logic), ctx_);
    frame->setWidget(widget.release());
    // The frame's corner shows the program's icon, not the toolkit's.
    frame->setWindowIcon(QApplication::windowIcon());
    mdi_->addSubWindow(frame);
    frame->show();
    // FormShow runs after the frame is in the area and shown, and goes through run so the main
    // view refreshes too. The returned pointer is owned by the frame, which deletes itself on
    // close.
    run([created] { created->FormShow(); });
    return created;
}

bool MainWindow::canCreateChild(int number) const {
    // Both a registered widget and a logic object for the number are needed.
    if (!childWidgetRegistry().contains(number))
        return false;
    // The catalogue of the logic has no question of its own; making an object is cheap and
    // touches nothing until the window is shown.
    return createChildWindowLogic(number, ctx_) != nullptr;
}

// Closes every window with exactly this title, possibly several. Each one may still refuse in its
// own close event.
void MainWindow::closeChildrenWithCaption(const QString& caption) {
    for (QMdiSubWindow* window : mdi_->subWindowList())
        if (window->windowTitle() == caption)
            window->close();
}

void MainWindow::cascade() { mdi_->cascadeSubWindows(); }

// With a 600-pixel viewport and three shown windows, each is 200 high at y 0, 200 and 400. A
// 601-pixel viewport leaves one pixel empty at the bottom. Minimised and hidden windows keep their
// places. showNormal comes first so that a maximised window accepts the geometry.
void MainWindow::tileHorizontally() {
    // Full-width windows stacked from top to bottom.
    const QList<QMdiSubWindow*> windows = mdi_->subWindowList(QMdiArea::CreationOrder);
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : windows)
        if (!window->isMinimized() && window->isVisible())
            shown << window;
    if (shown.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int height = area.height() / int(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        shown.at(i)->showNormal();
        shown.at(i)->setGeometry(0, i * height, area.width(), height);
    }
}

// With a 900-pixel viewport and four shown windows, each is 225 wide at x 0, 225, 450 and 675. Any
// remainder of the division is left empty at the right.
void MainWindow::tileVertically() {
    // Full-height windows side by side.
    QList<QMdiSubWindow*> shown;
    for (QMdiSubWindow* window : mdi_->subWindowList(QMdiArea::CreationOrder))
        if (!window->isMinimized() && window->isVisible())
            shown << window;
    if (shown.isEmpty())
        return;
    const QRect area = mdi_->viewport()->rect();
    const int width = area.width() / int(shown.size());
    for (int i = 0; i < shown.size(); ++i) {
        shown.at(i)->showNormal();
        shown.at(i)->setGeometry(i * width, 0, width, area.height());
    }
}

void MainWindow::closeMain() { close(); }

// Only a widget that implements MergeableWindow brings menus. Any other widget, or no active
// window, passes an empty list, so the frame's menus show.
void MainWindow::childActivated(QMdiSubWindow* window) {
    const auto* child = window ? dynamic_cast<const MergeableWindow*>(window->widget()) : nullptr;
    menus_.setChildMenus(child ? child->mergedMenus() : MenuMerger::GroupedMenus{});
    updateWindowList();
}

}  // namespace tt
