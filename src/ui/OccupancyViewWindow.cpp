/*
 * Shows the logic of TformSCHEDULEView as a child window of the main frame, titled "Просмотр
 * занятости". It has filter drop-downs and the chosen group, lecturer and room above, and a
 * read-only grid of pairs by weekdays below. Each user action stores its choice in the logic's
 * fields and calls the matching handler through run, which then copies the logic's state back into
 * the widgets in refreshFromLogic. The refreshing_ flag stops signals raised during that copy from
 * reaching the logic. The window offers the main frame a "Действия" and a "Правка" menu through
 * mergedMenus, and registerOccupancyViewWindow makes it the widget for the logic's window number.
 */
#include "OccupancyViewWindow.h"

#include "AccessKeys.h"
#include "LogicDialog.h"
#include "MainWindow.h"
#include "base/ScheduleCodes.h"
#include "shell/UnitCommon.h"
#include "views/frmSCHEDULEView.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tt {

namespace {

const QColor kPairColumnColour(200, 210, 221);
const QColor kCellColour(230, 230, 230);

// A 28-pixel-wide button with no slot attached here; each caller connects its own.
QPushButton* smallButton(const QString& text, const QString& objectName, const QString& hint) {
    auto* b = button(text, objectName, nullptr, hint);
    b->setFixedWidth(28);
    return b;
}

}  // namespace

OccupancyViewWindow::OccupancyViewWindow(TformSCHEDULEView& logic, AppContext& ctx, QWidget* parent)
    : QWidget(parent), logic_(logic), ctx_(ctx) {
    setObjectName(QStringLiteral("formSCHEDULEView"));
    setWindowTitle(logic.caption());

    // state refers to the logic's own ActionState, so the enabled and visible test reads the
    // logic's flags at the moment of triggering. refreshFromLogic mirrors the same flags onto the
    // action.
    auto makeAction = [this](ActionState& state, const QString& name, QChar accessKey, const QKeySequence& key,
                             std::function<void()> handler) {
        auto* a = new QAction(withAccessKey(state.caption, accessKey), this);
        a->setObjectName(name);
        a->setShortcut(key);
        // Only while this window has the focus: the board's own shortcuts stay the board's.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        connect(a, &QAction::triggered, this, [this, &state, handler] {
            if (state.enabled && state.visible)
                run(handler);
        });
        return a;
    };
    selectGroup_ = makeAction(logic_.ActionSelectGroup, QStringLiteral("ActionSelectGroup"), u'г',
                              QKeySequence(Qt::CTRL | Qt::Key_G), [] {});
    selectEmployee_ = makeAction(logic_.ActionSelectEmployee, QStringLiteral("ActionSelectEmployee"), u'П',
                                 QKeySequence(Qt::CTRL | Qt::Key_E), [this] { logic_.ActionSelectEmployeeExecute(); });
    selectAuditory_ = makeAction(logic_.ActionSelectAuditory, QStringLiteral("ActionSelectAuditory"), u'А',
                                 QKeySequence(Qt::CTRL | Qt::Key_A), [this] { logic_.ActionSelectAuditoryExecute(); });
    refresh_ = makeAction(logic_.ActionRefresh, QStringLiteral("ActionRefresh"), u'О', QKeySequence(Qt::Key_F5),
                          [this] { logic_.ActionRefreshExecute(); });

    // Filters, top left: labels above the drop-downs.
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("FilterPanel"));
    setPanelColour(panel);
    auto* filters = new QGridLayout;
    filters->setVerticalSpacing(1);
    // The number is the minimum content length in characters, which sets the drop-down's width.
    department_ = filter(QStringLiteral("cbDepartment"), 24);
    year_ = filter(QStringLiteral("cbAcademicYear"), 10);
    semester_ = filter(QStringLiteral("cbSemestr"), 9);
    educationForm_ = filter(QStringLiteral("cbEducationForm"), 12);
    const QList<QPair<QString, QComboBox*>> labelled{{QStringLiteral("&Факультет"), department_},
                                                     {QStringLiteral("&Учебный год"), year_},
                                                     {QStringLiteral("&Семестр"), semester_},
                                                     {QStringLiteral("Фо&рма обучения"), educationForm_}};
    // A two-by-two grid with each label above its box: i=0 gives the label at row 0, column 0 and
    // the box at row 1, column 0. i=3 gives the label at row 2, column 1 and the box at row 3,
    // column 1.
    for (int i = 0; i < labelled.size(); ++i) {
        auto* label = new QLabel(labelled.at(i).first);
        label->setBuddy(labelled.at(i).second);
        filters->addWidget(label, (i / 2) * 2, i % 2);
        filters->addWidget(labelled.at(i).second, (i / 2) * 2 + 1, i % 2);
    }
    // activated is emitted only on the user's choice, not on setCurrentIndex, so refreshFromLogic
    // setting the box does not call back. The index is stored in the logic before its handler
    // runs.
    connect(department_, &QComboBox::activated, this, [this](int i) {
        run([this, i] {
            logic_.cbDepartment.index = i;
            logic_.cbDepartmentClick();
        });
    });
    connect(year_, &QComboBox::activated, this, [this](int i) {
        run([this, i] {
            logic_.cbAcademicYear.index = i;
            logic_.cbAcademicYearClick();
        });
    });
    connect(semester_, &QComboBox::activated, this, [this](int i) {
        run([this, i] {
            logic_.cbSemestr.index = i;
            logic_.cbSemestrClick();
        });
    });
    connect(educationForm_, &QComboBox::activated, this, [this](int i) {
        run([this, i] {
            logic_.cbEducationForm.index = i;
            logic_.cbEducationFormClick();
        });
    });

    // Objects, top right.
    auto* objects = new QGridLayout;
    objects->setVerticalSpacing(3);
    group_ = filter(QStringLiteral("cbGroup"), 16);
    connect(group_, &QComboBox::activated, this, [this](int i) {
        run([this, i] {
            logic_.cbGroup.index = i;
            logic_.cbGroupClick();
        });
    });
    auto* clearGroup = smallButton(QStringLiteral("-"), QStringLiteral("cmdClearGroup"), QStringLiteral("Очистить группу"));
    connect(clearGroup, &QPushButton::clicked, this, [this] { run([this] { logic_.cmdClearGroupClick(); }); });
    employee_ = readOnlyBox(QStringLiteral("EditEmployeeFIO"));
    employee_->setMinimumWidth(200);
    auto* pickEmployee = smallButton(QStringLiteral("..."), QStringLiteral("cmdSelectEmployee"), QStringLiteral("Выбрать преподавателя"));
    // The "..." buttons trigger the actions, so the button, the menu entry and the shortcut share
    // one handler and one enabled and visible test.
    connect(pickEmployee, &QPushButton::clicked, selectEmployee_, &QAction::trigger);
    auto* clearEmployee = smallButton(QStringLiteral("-"), QStringLiteral("cmdClearEmployee"), QStringLiteral("Очистить преподавателя"));
    connect(clearEmployee, &QPushButton::clicked, this, [this] { run([this] { logic_.cmdClearEmployeeClick(); }); });
    auditory_ = readOnlyBox(QStringLiteral("EditAuditoryName"));
    auto* pickAuditory = smallButton(QStringLiteral("..."), QStringLiteral("cmdSelectAuditory"), QStringLiteral("Выбрать аудиторию"));
    connect(pickAuditory, &QPushButton::clicked, selectAuditory_, &QAction::trigger);
    auto* clearAuditory = smallButton(QStringLiteral("-"), QStringLiteral("cmdClearAuditory"), QStringLiteral("Очистить аудиторию"));
    connect(clearAuditory, &QPushButton::clicked, this, [this] { run([this] { logic_.cmdClearAuditoryClick(); }); });
    // The button calls cmdRefreshClick; F5 and the "Правка" entry go through ActionRefreshExecute
    // instead.
    auto* refreshButton = button(QStringLiteral("Обновить [F5]"), QStringLiteral("cmdRefresh"));
    connect(refreshButton, &QPushButton::clicked, this, [this] { run([this] { logic_.cmdRefreshClick(); }); });
    auto* groupLabel = new QLabel(QStringLiteral("&Группа:"));
    groupLabel->setObjectName(QStringLiteral("Label3"));
    groupLabel->setBuddy(group_);
    auto* employeeLabel = new QLabel(QStringLiteral("Преподаватель:"));
    employeeLabel->setObjectName(QStringLiteral("Label4"));
    auto* auditoryLabel = new QLabel(QStringLiteral("Аудитория:"));
    auditoryLabel->setObjectName(QStringLiteral("Label5"));
    objects->addWidget(groupLabel, 0, 0);
    objects->addWidget(group_, 0, 1, 1, 2);
    objects->addWidget(clearGroup, 0, 3);
    objects->addWidget(employeeLabel, 1, 0);
    objects->addWidget(employee_, 1, 1);
    objects->addWidget(pickEmployee, 1, 2);
    objects->addWidget(clearEmployee, 1, 3);
    objects->addWidget(auditoryLabel, 2, 0);
    objects->addWidget(auditory_, 2, 1);
    objects->addWidget(pickAuditory, 2, 2);
    objects->addWidget(clearAuditory, 2, 3);
    // The refresh button sits at the right of the first row, beside the group.
    objects->addWidget(refreshButton, 0, 4);

    auto* top = new QHBoxLayout(panel);
    top->setContentsMargins(8, 6, 8, 6);
    top->addLayout(filters);
    top->addSpacing(24);
    top->addLayout(objects);
    top->addStretch(1);

    // The week: a pair column and six day columns of multi-line text.
    grid_ = new QTableWidget(codes::kPairs, codes::kWeekDays + 1);
    grid_->setObjectName(QStringLiteral("GridScheduleView"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setTabKeyNavigation(false);
    grid_->setWordWrap(true);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setStyleSheet(QStringLiteral("QTableWidget { gridline-color: navy; }"));
    QStringList titles{QStringLiteral("Пары")};
    for (int day = 1; day <= codes::kWeekDays; ++day)
        titles << codes::weekDayName(day);
    grid_->setHorizontalHeaderLabels(titles);
    QHeaderView* header = grid_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setSectionsMovable(false);
    header->setSectionsClickable(false);
    header->setFixedHeight(20);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    for (int day = 1; day <= codes::kWeekDays; ++day)
        header->setSectionResizeMode(day, QHeaderView::Stretch);
    // The pair column stays 40 pixels wide while the day columns share the rest.
    grid_->setColumnWidth(0, 40);
    // The row indicator; the clerk may make rows higher or lower.
    QHeaderView* rows = grid_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(96);
    rows->setFixedWidth(14);
    // Empty labels leave the vertical header as a bare 14-pixel row indicator; the pair numbers
    // live in column 0.
    QStringList indicators;
    for (int pair = 1; pair <= codes::kPairs; ++pair)
        indicators << QString();
    grid_->setVerticalHeaderLabels(indicators);
    QFont bold = grid_->font();
    bold.setBold(true);
    for (int pair = 1; pair <= codes::kPairs; ++pair) {
        auto* number = new QTableWidgetItem(QString::number(pair));
        // Pair-number items are enabled but not selectable, so the selection can land only on day
        // cells.
        number->setFlags(Qt::ItemIsEnabled);
        number->setTextAlignment(Qt::AlignCenter);
        number->setBackground(kPairColumnColour);
        number->setFont(bold);
        grid_->setItem(pair - 1, 0, number);
        for (int day = 1; day <= codes::kWeekDays; ++day) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            cell->setBackground(kCellColour);
            cell->setForeground(Qt::black);
            cell->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            grid_->setItem(pair - 1, day, cell);
        }
    }
    // Row -1 means no current cell, and column 0 is the pair column; both are ignored, as are
    // moves made during a refresh. The 0-based row and column are stored as they are, and
    // refreshFromLogic sets the current cell from them directly.
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        if (refreshing_ || row < 0 || column < 1)
            return;
        logic_.focusedRow = row;
        logic_.focusedColumn = column;
    });
    auto* frame = new QGroupBox(QStringLiteral("Просмотр занятости"));
    frame->setObjectName(QStringLiteral("GroupBox1"));
    auto* inFrame = new QVBoxLayout(frame);
    inFrame->setContentsMargins(4, 4, 4, 4);
    inFrame->addWidget(grid_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(panel);
    column->addWidget(frame, 1);

    // Tab goes through the filters, the objects, the refresh button and the grid in reading order.
    QWidget* order[] = {department_, year_, semester_, educationForm_, group_, clearGroup, pickEmployee, clearEmployee,
                        pickAuditory, clearAuditory, refreshButton, grid_};
    // Each widget is linked to the next; the i + 1 bound stops before the last, so twelve widgets
    // give eleven links.
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);

    // The shown week on paper: Qt's print dialog, or a PDF file.
    const WeekPrintActions printing = addWeekPrintActions(this, [this] { return printedWeek(); });
    print_ = printing.print;
    printPdf_ = printing.pdf;

    // Not children of the window, so that they are not drawn inside it while on the main window's bar.
    actionsMenu_ = new QMenu(QStringLiteral("&Действия"));
    actionsMenu_->setObjectName(QStringLiteral("MenuActions"));
    actionsMenu_->addAction(selectGroup_);
    actionsMenu_->addAction(selectEmployee_);
    actionsMenu_->addAction(selectAuditory_);
    actionsMenu_->addSeparator();
    actionsMenu_->addAction(print_);
    actionsMenu_->addAction(printPdf_);
    editMenu_ = new QMenu(QStringLiteral("&Правка"));
    editMenu_->setObjectName(QStringLiteral("MenuEdit"));
    editMenu_->addAction(refresh_);
    // Fills the widgets from the logic before the logic is given its callback.
    refreshFromLogic();
    // Lets the logic redraw this window on its own. The destructor clears the callback, since the
    // logic is deleted after this widget.
    logic_.onLiveRefresh = [this] { refreshFromLogic(); };
}

OccupancyViewWindow::~OccupancyViewWindow() {
    // Cleared first, so the logic cannot call into a window being destroyed.
    logic_.onLiveRefresh = nullptr;
    // The two menus have no parent, so they are deleted here.
    delete actionsMenu_;
    delete editMenu_;
}

QComboBox* OccupancyViewWindow::filter(const QString& objectName, int minimumChars) {
    QComboBox* combo = choiceCombo(objectName);
    combo->setMinimumContentsLength(minimumChars);
    return combo;
}

// Finds one of the six actions by object name, so "ActionRefresh" yields refresh_. Any other name
// yields null.
QAction* OccupancyViewWindow::action(const QString& objectName) const {
    for (QAction* a : {selectGroup_, selectEmployee_, selectAuditory_, refresh_, print_, printPdf_})
        if (a->objectName() == objectName)
            return a;
    return nullptr;
}

// Groups 10 and 11 match the main window's "Действия" and "Правка", so these menus replace the
// frame's placeholders while this window is active.
QList<QPair<int, QMenu*>> OccupancyViewWindow::mergedMenus() const { return {{10, actionsMenu_}, {11, editMenu_}}; }

// With a group and a lecturer chosen and no room, the title reads "Занятость: группа G,
// преподаватель P". The subtitle joins the year, the lower-cased semester and the department, for
// whichever are chosen. Cells are copied to cells[pair-1][day-1], 0-based in both indices, unlike
// the grid's day columns.
PrintedWeek OccupancyViewWindow::printedWeek() const {
    PrintedWeek week;
    QStringList whose;
    if (logic_.cbGroup.index > 0)
        whose << QStringLiteral("группа ") + logic_.cbGroup.text();
    if (!logic_.EditEmployeeFIO.isEmpty())
        whose << QStringLiteral("преподаватель ") + logic_.EditEmployeeFIO;
    if (!logic_.EditAuditoryName.isEmpty())
        whose << QStringLiteral("аудитория ") + logic_.EditAuditoryName;
    week.title = QStringLiteral("Занятость");
    if (!whose.isEmpty())
        week.title += QStringLiteral(": ") + whose.join(QStringLiteral(", "));
    QStringList about;
    if (logic_.cbAcademicYear.chosen())
        about << logic_.cbAcademicYear.text() + QStringLiteral(" учебный год");
    if (logic_.cbSemestr.chosen())
        about << logic_.cbSemestr.text().toLower() + QStringLiteral(" семестр");
    if (logic_.cbDepartment.chosen())
        about << logic_.cbDepartment.text();
    week.subtitle = about.join(QStringLiteral(", "));
    for (int pair = 1; pair <= codes::kPairs; ++pair)
        for (int day = 1; day <= codes::kWeekDays; ++day)
            week.cells[pair - 1][day - 1] = logic_.cell(pair, day);
    return week;
}

void OccupancyViewWindow::run(const std::function<void()>& handler) {
    // Ignores handlers while a refresh is running, so a widget updated mid-refresh cannot start
    // logic calls.
    if (refreshing_)
        return;
    RunHandler(ctx_, handler);
    refreshFromLogic();
}

void OccupancyViewWindow::refreshFromLogic() {
    // Set for the whole copy; run and the current-cell handler both check it.
    refreshing_ = true;
    show::choice(department_, logic_.cbDepartment);
    show::choice(year_, logic_.cbAcademicYear);
    show::choice(semester_, logic_.cbSemestr);
    show::choice(educationForm_, logic_.cbEducationForm);
    show::choice(group_, logic_.cbGroup);
    show::text(employee_, logic_.EditEmployeeFIO);
    show::text(auditory_, logic_.EditAuditoryName);
    for (int pair = 1; pair <= codes::kPairs; ++pair)
        for (int day = 1; day <= codes::kWeekDays; ++day) {
            QString text = logic_.cell(pair, day);
            // A lone carriage return is no line break on screen.
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QTableWidgetItem* cell = grid_->item(pair - 1, day);
            // Only cells whose text differs are written.
            if (cell->text() != text)
                cell->setText(text);
        }
    // Mirrors each logic ActionState onto its QAction. The two print actions are not in this list
    // and keep whatever addWeekPrintActions gave them.
    for (const auto& [a, state] : {std::pair{selectGroup_, &logic_.ActionSelectGroup},
                                   std::pair{selectEmployee_, &logic_.ActionSelectEmployee},
                                   std::pair{selectAuditory_, &logic_.ActionSelectAuditory},
                                   std::pair{refresh_, &logic_.ActionRefresh}}) {
        a->setEnabled(state->enabled);
        a->setVisible(state->visible);
    }
    // The current cell is moved only when it differs. The resulting currentCellChanged arrives
    // while refreshing_ is still true, so nothing is written back to the logic.
    if (grid_->currentRow() != logic_.focusedRow || grid_->currentColumn() != logic_.focusedColumn)
        grid_->setCurrentCell(logic_.focusedRow, logic_.focusedColumn);
    refreshing_ = false;
}

void OccupancyViewWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sizing happens only on the first show, and only when the parent is an MDI frame. With a 1280
    // by 700 viewport the frame becomes 1100 by 700.
    if (sized_)
        return;
    sized_ = true;
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        QSize size(1100, 760);
        if (QMdiArea* area = frame->mdiArea())
            size = size.boundedTo(area->viewport()->size());
        frame->resize(size);
    }
}

// Maps the logic's window number to a factory. If the logic passed in is not a TformSCHEDULEView,
// the cast gives null, the factory returns null, and createChild then opens nothing.
void registerOccupancyViewWindow() {
    registerChildWindowWidget(TformSCHEDULEView::kNumber, [](ChildWindow& logic, AppContext& ctx) -> std::unique_ptr<QWidget> {
        auto* window = dynamic_cast<TformSCHEDULEView*>(&logic);
        return window ? std::make_unique<OccupancyViewWindow>(*window, ctx) : nullptr;
    });
}

}  // namespace tt
