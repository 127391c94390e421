/*
 * Shows and drives the schedule board: a widget over one TformSchedule, with its actions, a tool
 * bar, six filter boxes, a speciality caption and a grid of pairs by week days. Actions, filter
 * picks, menu entries and cell moves go through run, which calls RunHandler and then
 * refreshFromLogic. After each step, therefore, the widgets mirror the logic's choices, captions,
 * enabled states and cell texts. While refreshFromLogic writes to the widgets, refreshing_ makes
 * the widget signal handlers return at once. The logic's onLiveRefresh hook is set in the
 * constructor and cleared in the destructor; mergedMenus hands four menus to the main window.
 */
#include "ScheduleBoardWindow.h"

#include "AccessKeys.h"
#include "FocusRing.h"
#include "LogicDialog.h"
#include "MainWindow.h"
#include "PublishWindows.h"
#include "QtUserInteraction.h"
#include "base/ScheduleCodes.h"
#include "board/frmSchedule.h"
#include "shell/UnitCommon.h"

#include <QAction>
#include <algorithm>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace tt {

namespace {

// kPairColumnColour fills the pair captions of column 0, and kMaroon colours the speciality
// caption's text.
const QColor kPairColumnColour(200, 210, 221);
const QColor kHeaderColour(223, 230, 228);
const QColor kMaroon(128, 0, 0);

// Group numbers passed with the merged menus in mergedMenus: the actions menu goes in the first
// group, the other three menus in the second.
constexpr int kGroupActions = 10;
constexpr int kGroupEdit = 11;
// Default and initial row height in pixels, with room for several lines of a cell; the user can
// drag it down to 24.
constexpr int kRowHeight = 96;
// The smallest width of the pairs' column; buildGrid widens it when the bold caption needs more.
constexpr int kPairColumnWidth = 34;

// The dashed line between the odd-week and the even-week lessons of a cell.
bool isRule(const QString& line) {
    // At least eight dashes and nothing else: "--------" is a rule, while seven dashes, or dashes
    // with text, are drawn as text.
    return line.size() >= 8 && std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c == QLatin1Char('-'); });
}

// Lays the lines of a cell out from the top left, wrapping long lines at word boundaries; draws
// them when a painter is given. Returns the height the text needs.
int layoutCell(const QString& text, const QFont& font, const QRect& area, QPainter* painter) {
    // Measures with the font's line spacing, not the painter's, so the same call without a painter
    // gives the height that painting would use.
    const QFontMetrics metrics(font);
    const int lineHeight = metrics.lineSpacing();
    int y = area.top();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // Blank and whitespace-only lines keep their place as one empty line.
        if (line.trimmed().isEmpty()) {
            y += lineHeight;
            continue;
        }
        if (isRule(line)) {
            // A rule takes half a line plus 2 px: with a line spacing of 16 it takes 10 px and is
            // drawn 5 px below its top.
            const int ruleHeight = lineHeight / 2 + 2;
            if (painter) {
                painter->save();
                // In the text's colour, softened, so that it shows on a selected cell as well.
                QColor colour = painter->pen().color();
                colour.setAlpha(150);
                painter->setPen(QPen(colour, 1, Qt::DashLine));
                const int middle = y + ruleHeight / 2;
                painter->drawLine(area.left(), middle, area.right(), middle);
                painter->restore();
            }
            y += ruleHeight;
            continue;
        }
        QTextLayout layout(line, font);
        QTextOption option;
        // Breaks at spaces where it can, and inside a word that is too long for the column.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal lineTop = 0;
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // Every wrapped line is as wide as the area and lineHeight apart, so wrapping advances
            // y exactly as separate lines would.
            l.setLineWidth(area.width());
            // Positions are relative to the layout; draw then places the whole block at the
            // current y.
            l.setPosition(QPointF(0, lineTop));
            lineTop += lineHeight;
        }
        layout.endLayout();
        if (painter)
            layout.draw(painter, QPointF(area.left(), y));
        y += int(lineTop);
    }
    // The height used, from the area's top; it can exceed the area, and helpEvent compares it with
    // the area.
    return y - area.top();
}

// The day cells: several lines from the top left, wrapped to the column's width, the dashed
// line drawn as a line; the whole text as a tooltip when the cell cuts it off.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // initStyleOption fills the copy with the item's state, palette and font, so selection and
        // focus are drawn as for any item.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // The option's text has its line breaks turned into Unicode line separators; the lines
        // are read from the model's text.
        const QString text = index.data(Qt::DisplayRole).toString();
        // With its text cleared, the style draws only background, selection and focus, and
        // layoutCell draws the lines over them.
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        painter->save();
        const QRect area = textArea(option.rect);
        // Clipped one pixel inside the cell, so text that does not fit is cut off at the cell's
        // edge and does not run into the next row.
        painter->setClipRect(option.rect.adjusted(1, 1, -1, -1));
        const bool selected = opt.state & QStyle::State_Selected;
        // The selected cell's text uses the highlight text colour, and the rule takes its colour
        // from this pen too.
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(opt.font);
        layoutCell(text, opt.font, area, painter);
        painter->restore();
    }

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        if (event->type() != QEvent::ToolTip)
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString text = index.data(Qt::DisplayRole).toString();
        const QRect area = textArea(option.rect);
        // The tooltip appears only when the laid-out text is taller than the text area. For a 96
        // px row the area is 92 px, so text that needs 110 px gets one. Passing the cell's
        // rectangle hides the tooltip once the cursor leaves the cell.
        if (!text.trimmed().isEmpty() && layoutCell(text, option.font, area, nullptr) > area.height()) {
            QToolTip::showText(event->globalPos(), text.trimmed(), view, option.rect);
            return true;
        }
        // Text that fits gets no tooltip; returning true keeps the base class from showing its
        // own.
        QToolTip::hideText();
        return true;
    }

private:
    // paint and helpEvent use the same padding, so the measured height matches what is drawn.
    static QRect textArea(const QRect& cell) { return cell.adjusted(4, 2, -4, -2); }
};

}  // namespace

ScheduleBoardWindow::ScheduleBoardWindow(TformSchedule& logic, AppContext& ctx, QWidget* parent)
    : QWidget(parent), logic_(logic), ctx_(ctx) {
    setObjectName(QStringLiteral("formSchedule"));
    setWindowTitle(logic.caption());

    // Access letters: unique within each menu the actions are in (Действия, Правка, the popup).
    add_ = makeAction(logic.ActionAdd, QStringLiteral("ActionAdd"), &TformSchedule::ActionAddExecute, u'Д',
                      QKeySequence(Qt::CTRL | Qt::Key_N));
    edit_ = makeAction(logic.ActionEdit, QStringLiteral("ActionEdit"), &TformSchedule::ActionEditExecute, u'Р',
                       QKeySequence(Qt::CTRL | Qt::Key_E));
    delete_ = makeAction(logic.ActionDelete, QStringLiteral("ActionDelete"), &TformSchedule::ActionDeleteExecute, u'У',
                         QKeySequence(Qt::CTRL | Qt::Key_D));
    refresh_ = makeAction(logic.ActionRefresh, QStringLiteral("ActionRefresh"), &TformSchedule::ActionRefreshExecute,
                          u'О', QKeySequence(Qt::Key_F5));
    changeAuditory_ = makeAction(logic.ActionChangeAuditory, QStringLiteral("ActionChangeAuditory"),
                                 &TformSchedule::ActionChangeAuditoryExecute, u'П', QKeySequence(Qt::CTRL | Qt::Key_M));
    // findSlot_, and below it copyEven_ and checkAuditories_, get no shortcut: they are reached
    // only through the menus or the tool bar.
    findSlot_ = makeAction(logic.ActionFindSlot, QStringLiteral("ActionFindSlot"), &TformSchedule::ActionFindSlotExecute, u'б');
    copy_ = makeAction(logic.ActionCopyLesson, QStringLiteral("ActionCopyLesson"), &TformSchedule::ActionCopyLessonExecute,
                       u'К', QKeySequence(Qt::CTRL | Qt::Key_C));
    copyEven_ = makeAction(logic.ActionCopyLesson2, QStringLiteral("ActionCopyLesson2"),
                           &TformSchedule::ActionCopyLesson2Execute, u'ч');
    paste_ = makeAction(logic.ActionPasteLesson, QStringLiteral("ActionPasteLesson"),
                        &TformSchedule::ActionPasteLessonExecute, u'В', QKeySequence(Qt::CTRL | Qt::Key_V));
    // 'В' serves both paste and the engagement check, which never share a menu: paste is in the
    // popup and Правка, the check only in Действия.
    checkAuditories_ = makeAction(logic.ActionCheckAuditoryEngagement, QStringLiteral("ActionCheckAuditoryEngagement"),
                                  &TformSchedule::ActionCheckAuditoryEngagementExecute, u'В');
    history_ = makeAction(logic.ActionHistory, QStringLiteral("ActionHistory"), &TformSchedule::ActionHistoryExecute, u'И');
    groupHistory_ = makeAction(logic.ActionGroupHistory, QStringLiteral("ActionGroupHistory"),
                               &TformSchedule::ActionGroupHistoryExecute, u'Г');
    exportByEmployees_ = makeAction(logic.ActionExportByEmployees, QStringLiteral("ActionExportByEmployees"),
                                    &TformSchedule::ActionExportByEmployeesExecute, u'Э');
    exportByGroups1_ = makeAction(logic.ActionExportByGroups1, QStringLiteral("ActionExportByGroups1"),
                                  &TformSchedule::ActionExportByGroups1Execute, u'1');
    exportByGroups2_ = makeAction(logic.ActionExportByGroups2, QStringLiteral("ActionExportByGroups2"),
                                  &TformSchedule::ActionExportByGroups2Execute, u'2');
    exportLoads_ = makeAction(logic.ActionExportNagruzkiGroups, QStringLiteral("ActionExportNagruzkiGroups"),
                              &TformSchedule::ActionExportNagruzkiGroupsExecute, u'Н');

    // The group's week on paper: Qt's print dialog, or a PDF file.
    const WeekPrintActions printing = addWeekPrintActions(this, [this] { return printedWeek(); });
    // Kept so that refreshFromLogic can enable them only while the grid is shown.
    print_ = printing.print;
    printPdf_ = printing.pdf;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Tool bar, then filters, then the grid, which takes all extra height.
    layout->addWidget(buildToolbar());
    layout->addWidget(buildFilters());
    buildGrid();
    layout->addWidget(grid_, 1);
    // While the grid is hidden (no group yet) the panels stay at the top.
    layout->addStretch(0);
    // The menus are built after every action exists, the print ones included, since the menus only
    // add those actions.
    buildMenus();
    // The widgets show the logic's state before the first show.
    refreshFromLogic();
    // Another clerk's change refreshed the logic: the grid shows it, its focus and scroll kept.
    logic_.onLiveRefresh = [this] { refreshFromLogic(); };
}

ScheduleBoardWindow::~ScheduleBoardWindow() {
    // The logic is held by reference and may outlive the board; clearing the hook stops a live
    // refresh from calling into a destroyed widget.
    logic_.onLiveRefresh = nullptr;
    // The merged menus may still be on the main window's bar; they go with the board.
    delete actionsMenu_;
    // These four menus were made without a parent, so only this destructor deletes them; the popup
    // has the board as its parent.
    delete editMenu_;
    delete referenceMenu_;
    delete reportsMenu_;
}

QAction* ScheduleBoardWindow::makeAction(const ActionState& state, const QString& objectName,
                                         void (TformSchedule::*handler)(), QChar accessKey, const QKeySequence& shortcut) {
    // The caption comes from the logic's ActionState; refreshFromLogic sets it again, together
    // with enabled and visible, as the state changes.
    auto* action = new QAction(withAccessKey(state.caption, accessKey), this);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // Only while the board (or its grid) has the focus: Ctrl+C in a lesson dialog's box
        // copies text.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    // Added to the board itself, because with WidgetWithChildrenShortcut a shortcut fires only for
    // actions that belong to a widget in the focus chain.
    addAction(action);
    // A triggered action runs through runOnGrid, which refreshes the board and returns the focus
    // to a shown grid.
    connect(action, &QAction::triggered, this, [this, handler] { runOnGrid([this, handler] { (logic_.*handler)(); }); });
    // Keeps a pointer to the state member of the logic, so the logic must outlive the board.
    actions_.append({action, &state, accessKey});
    return action;
}

QToolButton* ScheduleBoardWindow::toolButton(const QString& caption, const QString& objectName, QAction* action) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(caption);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // No focus, so a click on the tool bar leaves the focus on the grid's current cell.
    b->setFocusPolicy(Qt::NoFocus);
    if (action) {
        connect(b, &QToolButton::clicked, action, &QAction::trigger);
        // Paired with its action so that refreshFromLogic gives the button the action's enabled
        // state; buttons without an action are enabled separately.
        buttons_.append({b, action});
    }
    return b;
}

QWidget* ScheduleBoardWindow::buildToolbar() {
    // A tool bar, not a row of buttons: in a narrow window (tiled, say) the buttons that do not
    // fit move into its "»" menu instead of running over each other.
    auto* bar = new QToolBar;
    bar->setObjectName(QStringLiteral("ToolBar"));
    setPanelColour(bar);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setContentsMargins(2, 0, 2, 0);
    bar->addWidget(toolButton(QStringLiteral("Добавить"), QStringLiteral("ToolButtonAdd"), add_));
    bar->addWidget(toolButton(QStringLiteral("Редактировать"), QStringLiteral("ToolButtonEdit"), edit_));
    bar->addWidget(toolButton(QStringLiteral("Удалить"), QStringLiteral("ToolButtonDelete"), delete_));
    copyButton_ = toolButton(QStringLiteral("Копировать"), QStringLiteral("ToolButtonCopyLesson"), copy_);
    bar->addWidget(copyButton_);
    // Its caption comes from the logic and is set again in refreshFromLogic, since the logic can
    // change it.
    copyEvenButton_ = toolButton(logic_.ActionCopyLesson2.caption, QStringLiteral("ToolButtonCopyLesson2"), copyEven_);
    bar->addWidget(copyEvenButton_);
    bar->addWidget(toolButton(QStringLiteral("Вставить"), QStringLiteral("ToolButtonPasteLesson"), paste_));
    bar->addWidget(toolButton(QStringLiteral("В другую аудит."), QStringLiteral("ToolButtonChangeAuditory"), changeAuditory_));
    bar->addWidget(toolButton(QStringLiteral("Обновить"), QStringLiteral("ToolButtonRefresh"), refresh_));
    reportButton_ = toolButton(QStringLiteral("Отчет"), QStringLiteral("cxButton1"), nullptr);
    // Goes through run rather than runOnGrid, so the report does not hand the focus back to the
    // grid.
    connect(reportButton_, &QToolButton::clicked, this, [this] { run([this] { logic_.cxButton1Click(); }); });
    bar->addWidget(reportButton_);
    return bar;
}

QWidget* ScheduleBoardWindow::buildFilters() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("FilterPanel"));
    setPanelColour(panel);
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(8, 6, 8, 6);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);

    auto combo = [this](const QString& name, int minimumChars, void (TformSchedule::*handler)(), Choice TformSchedule::*member) {
        auto* box = new QComboBox;
        box->setObjectName(name);
        box->setEditable(false);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Minimum width in characters: the department and education form boxes get room for 24,
        // the group box for 9.
        box->setMinimumContentsLength(minimumChars);
        // The picked index is written into the logic's Choice member before its handler runs;
        // picks made while refreshing are ignored.
        connect(box, &QComboBox::activated, this, [this, handler, member](int index) {
            if (refreshing_)
                return;
            run([this, handler, member, index] {
                (logic_.*member).index = index;
                (logic_.*handler)();
            });
        });
        return box;
    };
    auto label = [](const QString& text) {
        auto* l = new QLabel(text);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    department_ = combo(QStringLiteral("cbDepartment"), 24, &TformSchedule::cbDepartmentClick, &TformSchedule::cbDepartment);
    academicYear_ = combo(QStringLiteral("cbAcademicYear"), 10, &TformSchedule::cbAcademicYearClick, &TformSchedule::cbAcademicYear);
    semestr_ = combo(QStringLiteral("cbSemestr"), 9, &TformSchedule::cbSemestrClick, &TformSchedule::cbSemestr);
    educationForm_ = combo(QStringLiteral("cbEducationForm"), 24, &TformSchedule::cbEducationFormClick, &TformSchedule::cbEducationForm);
    course_ = combo(QStringLiteral("cbCourse"), 10, &TformSchedule::cbCourseClick, &TformSchedule::cbCourse);
    group_ = combo(QStringLiteral("cbGroup"), 9, &TformSchedule::cbGroupClick, &TformSchedule::cbGroup);

    grid->addWidget(label(QStringLiteral("Факультет:")), 0, 0);
    grid->addWidget(department_, 0, 1);
    grid->addWidget(label(QStringLiteral("Учебный год:")), 0, 2);
    grid->addWidget(academicYear_, 0, 3);
    grid->addWidget(label(QStringLiteral("Семестр:")), 0, 4);
    grid->addWidget(semestr_, 0, 5);
    grid->addWidget(label(QStringLiteral("Форма обучения:")), 1, 0);
    grid->addWidget(educationForm_, 1, 1);
    grid->addWidget(label(QStringLiteral("Курс:")), 1, 2);
    grid->addWidget(course_, 1, 3);
    grid->addWidget(label(QStringLiteral("Группа:")), 1, 4);
    grid->addWidget(group_, 1, 5);
    // Field columns 1, 3 and 5 share the spare width 3:1:1, and the empty column 6 takes a share
    // of 2, so the fields stop short of the right edge.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(3, 1);
    grid->setColumnStretch(5, 1);
    grid->setColumnStretch(6, 2);

    speciality_ = new QLabel;
    speciality_->setObjectName(QStringLiteral("Label4"));
    speciality_->setAlignment(Qt::AlignCenter);
    // Plain text, so the logic's caption is not read as markup.
    speciality_->setTextFormat(Qt::PlainText);
    QFont bold = speciality_->font();
    bold.setBold(true);
    speciality_->setFont(bold);
    QPalette maroon = speciality_->palette();
    maroon.setColor(QPalette::WindowText, kMaroon);
    speciality_->setPalette(maroon);
    // Spans all seven columns of row 2, centred under both rows of boxes.
    grid->addWidget(speciality_, 2, 0, 1, 7);
    return panel;
}

void ScheduleBoardWindow::buildGrid() {
    // One row per pair. Column 0 holds the pair captions, so day d is column d and logic cell
    // [r][d-1].
    grid_ = new QTableWidget(codes::kPairs, codes::kWeekDays + 1);
    grid_->setObjectName(QStringLiteral("GridSchedule"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setWordWrap(true);
    // One delegate, owned by the grid, draws every day column; column 0 keeps the default drawing.
    auto* cells = new CellDelegate(grid_);
    for (int c = 1; c <= codes::kWeekDays; ++c)
        grid_->setItemDelegateForColumn(c, cells);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Per-pixel scrolling, since a 96 px row would otherwise jump a whole pair per step.
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Tab leaves the grid for the filters (see focusNextPrevChild); arrows move between cells.
    grid_->setTabKeyNavigation(false);
    // The filter catches Enter and Delete before the table acts on them.
    grid_->installEventFilter(this);

    QStringList titles{QStringLiteral("Пары")};
    for (int day = 1; day <= codes::kWeekDays; ++day)
        titles << codes::weekDayName(day);
    grid_->setHorizontalHeaderLabels(titles);
    QHeaderView* header = grid_->horizontalHeader();
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(223, 230, 228); color: navy; "
                                         "font-weight: bold; padding: 3px; border: none; "
                                         "border-right: 1px solid rgb(176, 186, 184); border-bottom: 1px solid rgb(176, 186, 184); }"
                                         // The pairs' column is headed like the occupancy view.
                                         "QHeaderView::section:first { background-color: rgb(230, 230, 230); color: black; }"));
    header->setMinimumSectionSize(kPairColumnWidth);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    // Wide enough for its bold caption.
    QFont headerFont = grid_->font();
    headerFont.setBold(true);
    // The bold caption's width plus 12 px, but at least kPairColumnWidth: for a caption 40 px wide
    // the column is 52 px.
    const int captionWidth = QFontMetrics(headerFont).horizontalAdvance(titles.first()) + 12;
    grid_->setColumnWidth(0, std::max(kPairColumnWidth, captionWidth));
    for (int c = 1; c <= codes::kWeekDays; ++c)
        header->setSectionResizeMode(c, QHeaderView::Stretch);
    header->setHighlightSections(false);

    // The row handles: a narrow header the user drags to make the rows taller or lower.
    QHeaderView* rows = grid_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Interactive);
    rows->setDefaultSectionSize(kRowHeight);
    rows->setMinimumSectionSize(24);
    // A 10 px wide header with blank labels shows no row numbers; it serves only as a handle to
    // drag row heights.
    rows->setFixedWidth(10);
    rows->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(223, 230, 228); border: none; "
                                       "border-bottom: 1px solid rgb(176, 186, 184); }"));
    QStringList blank;
    for (int r = 0; r < codes::kPairs; ++r)
        blank << QString();
    grid_->setVerticalHeaderLabels(blank);
    for (int r = 0; r < codes::kPairs; ++r)
        grid_->setRowHeight(r, kRowHeight);

    QFont bold = grid_->font();
    bold.setBold(true);
    for (int r = 0; r < codes::kPairs; ++r) {
        auto* pair = new QTableWidgetItem(codes::pairCaption(r + 1));
        // Pair captions are enabled but not selectable; day cells are both.
        pair->setFlags(Qt::ItemIsEnabled);
        pair->setFont(bold);
        pair->setBackground(kPairColumnColour);
        pair->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(r, 0, pair);
        for (int c = 1; c <= codes::kWeekDays; ++c) {
            auto* cell = new QTableWidgetItem;
            cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            grid_->setItem(r, c, cell);
        }
    }

    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // Cell moves made by the refresh itself are not reported back to the logic.
        if (refreshing_)
            return;
        // Moving the current cell by keys or mouse tells the logic which cell the actions apply
        // to.
        run([this, row, column] { logic_.setFocusedCell(row, column); });
    });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &ScheduleBoardWindow::openCell);
    connect(grid_, &QTableWidget::customContextMenuRequested, this, &ScheduleBoardWindow::showContextMenu);
}

void ScheduleBoardWindow::buildMenus() {
    // Menu titles and entries carry access letters, unique within each menu and, for the
    // titles, on the main window's bar together with the main window's own menus.
    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu"));
    popup_->addAction(add_);
    popup_->addAction(edit_);
    popup_->addAction(delete_);
    popup_->addSeparator();
    popup_->addAction(changeAuditory_);
    popup_->addAction(findSlot_);
    popup_->addSeparator();
    popup_->addAction(copy_);
    popup_->addAction(copyEven_);
    popup_->addAction(paste_);
    popup_->addSeparator();
    popup_->addAction(history_);
    popup_->addAction(groupHistory_);
    popup_->addSeparator();
    popup_->addAction(refresh_);

    // The merged menus live on the main window's bar while the board is active; they are not
    // children of the board so that they are not drawn inside it.
    actionsMenu_ = new QMenu(QStringLiteral("&Действия"));
    actionsMenu_->setObjectName(QStringLiteral("MenuActions"));
    actionsMenu_->addAction(add_);
    actionsMenu_->addAction(edit_);
    actionsMenu_->addAction(delete_);
    actionsMenu_->addSeparator();
    actionsMenu_->addAction(changeAuditory_);
    actionsMenu_->addSeparator();
    actionsMenu_->addSeparator();
    actionsMenu_->addAction(checkAuditories_);
    actionsMenu_->addAction(history_);
    actionsMenu_->addAction(groupHistory_);
    actionsMenu_->addSeparator();
    // The exports end the menu.
    actionsMenu_->addAction(print_);
    actionsMenu_->addAction(printPdf_);
    actionsMenu_->addSeparator();
    actionsMenu_->addAction(exportByEmployees_);
    actionsMenu_->addAction(exportByGroups1_);
    actionsMenu_->addAction(exportByGroups2_);
    actionsMenu_->addAction(exportLoads_);

    editMenu_ = new QMenu(QStringLiteral("&Правка"));
    editMenu_->setObjectName(QStringLiteral("MenuEdit"));
    editMenu_->addAction(copy_);
    editMenu_->addAction(copyEven_);
    editMenu_->addAction(paste_);
    editMenu_->addSeparator();
    editMenu_->addAction(refresh_);

    referenceMenu_ = new QMenu(QStringLiteral("&Справочник"));
    referenceMenu_->setObjectName(QStringLiteral("MenuReference"));
    QAction* planViewer = referenceMenu_->addAction(QStringLiteral("&Просмотр учебного план"), this,
                                                    [this] { run([this] { logic_.N11Click(); }); });
    planViewer->setObjectName(QStringLiteral("N11"));
    referenceMenu_->addSeparator();
    auto reference = [this](const QString& caption, void (TformSchedule::*handler)()) {
        referenceMenu_->addAction(caption, this, [this, handler] { run([this, handler] { (logic_.*handler)(); }); });
    };
    reference(QStringLiteral("&Аудитории"), &TformSchedule::N9Click);
    referenceMenu_->addSeparator();
    reference(QStringLiteral("&Дисциплины"), &TformSchedule::N13Click);
    reference(QStringLiteral("Дисциплины &исключения"), &TformSchedule::N22Click);
    referenceMenu_->addSeparator();
    reference(QStringLiteral("&Новые преподаватели"), &TformSchedule::N24Click);
    referenceMenu_->addSeparator();
    // The calendar entry runs through the same run wrapper, so the board is refreshed after it
    // too.
    addTeachingCalendarEntry(referenceMenu_, ctx_, [this](const std::function<void()>& handler) { run(handler); });

    reportsMenu_ = new QMenu(QStringLiteral("О&тчеты"));
    reportsMenu_->setObjectName(QStringLiteral("MenuReports"));
    auto report = [this](QMenu* menu, const QString& caption, void (TformSchedule::*handler)()) {
        menu->addAction(caption, this, [this, handler] { run([this, handler] { (logic_.*handler)(); }); });
    };
    report(reportsMenu_, QStringLiteral("&Отчет факультета данного курса"), &TformSchedule::N15Click);
    report(reportsMenu_, QStringLiteral("Расписание &кафедры"), &TformSchedule::N20Click);
    report(reportsMenu_, QStringLiteral("Расписание &преподавателя"), &TformSchedule::N16Click);
    QMenu* load = reportsMenu_->addMenu(QStringLiteral("&Загруженность аудиторий"));
    report(load, QStringLiteral("Загруженность одной &аудитории"), &TformSchedule::N18Click);
    report(load, QStringLiteral("Загруженность одного &корпуса"), &TformSchedule::N19Click);
    report(reportsMenu_, QStringLiteral("Расписание &группы"), &TformSchedule::N21Click);
}

PrintedWeek ScheduleBoardWindow::printedWeek() const {
    PrintedWeek week;
    // Only the chosen filters join the subtitle, in this order. With year and department chosen
    // and Label4 equal to ".", the subtitle has two parts joined by ", ". The semester's text is
    // lowercased to read inside the phrase.
    week.title = QStringLiteral("Расписание группы ") + logic_.groupName();
    QStringList about;
    if (logic_.cbAcademicYear.chosen())
        about << logic_.cbAcademicYear.text() + QStringLiteral(" учебный год");
    if (logic_.cbSemestr.chosen())
        about << logic_.cbSemestr.text().toLower() + QStringLiteral(" семестр");
    if (logic_.cbDepartment.chosen())
        about << logic_.cbDepartment.text();
    if (logic_.Label4 != QLatin1String("."))
        about << logic_.Label4;
    week.subtitle = about.join(QStringLiteral(", "));
    // The cell texts are copied from the logic as they are, without the grid's display conversion.
    week.cells = logic_.cellText;
    return week;
}

QList<QPair<int, QMenu*>> ScheduleBoardWindow::mergedMenus() const {
    // The actions menu goes to kGroupActions, and the edit, reference and reports menus go to
    // kGroupEdit, in this order.
    return {{kGroupActions, actionsMenu_}, {kGroupEdit, editMenu_}, {kGroupEdit, referenceMenu_}, {kGroupEdit, reportsMenu_}};
}

void ScheduleBoardWindow::run(const std::function<void()>& handler) {
    // Each caller gets a refresh after its handler, so handlers need not touch the widgets
    // themselves.
    RunHandler(ctx_, handler);
    refreshFromLogic();
}

void ScheduleBoardWindow::runOnGrid(const std::function<void()>& handler) {
    run(handler);
    // A window that is not active yet gives the grid the focus when it becomes active again.
    if (grid_->isVisible())
        grid_->setFocus(Qt::OtherFocusReason);
}

void ScheduleBoardWindow::openCell(int row, int column) {
    if (refreshing_)
        return;
    runOnGrid([this, row, column] {
        // Sets the focused cell first only when it differs, so a double click on the current cell
        // does not call setFocusedCell again; Enter and double click both end here.
        if (logic_.focusedRow != row || logic_.focusedColumn != column)
            logic_.setFocusedCell(row, column);
        logic_.GridScheduleTVDblClick();
    });
}

bool ScheduleBoardWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != grid_ || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped, so keypad Enter counts as a plain key; any other modifier leaves
    // the key to the table.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier)
        return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (grid_->currentRow() >= 0 && grid_->currentColumn() >= 0)
            openCell(grid_->currentRow(), grid_->currentColumn());
        // Consumed even without a current cell, so the table does not act on Enter.
        return true;
    case Qt::Key_Delete:
        // The action asks its question (and is disabled when the logic says so).
        delete_->trigger();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

bool ScheduleBoardWindow::focusNextPrevChild(bool next) {
    // Tab goes round the filters in their reading order and then the grid, so that the grid is
    // one stop, not eleven by six.
    return moveAlongFocusRing(window(), {department_, academicYear_, semestr_, educationForm_, course_, group_, grid_}, next) ||
           QWidget::focusNextPrevChild(next);
}

void ScheduleBoardWindow::refreshFromLogic() {
    // Set for the whole refresh: widget signals caused by the writes below reach handlers that
    // return at once.
    refreshing_ = true;
    show::choice(department_, logic_.cbDepartment);
    show::choice(academicYear_, logic_.cbAcademicYear);
    show::choice(semestr_, logic_.cbSemestr);
    show::choice(educationForm_, logic_.cbEducationForm);
    show::choice(course_, logic_.cbCourse);
    show::choice(group_, logic_.cbGroup);
    speciality_->setText(logic_.Label4);

    // Each bound action takes its caption, enabled and visible flags from its ActionState.
    for (const BoundAction& bound : actions_) {
        bound.action->setText(withAccessKey(bound.state->caption, bound.accessKey));
        bound.action->setEnabled(bound.state->enabled);
        bound.action->setVisible(bound.state->visible);
    }
    for (const auto& [b, action] : buttons_)
        b->setEnabled(action->isEnabled());
    copyButton_->setToolTip(logic_.ToolButtonCopyLessonHint);
    copyEvenButton_->setText(logic_.ActionCopyLesson2.caption);
    copyEvenButton_->setToolTip(logic_.ActionCopyLesson2.caption);
    reportButton_->setEnabled(logic_.cxButton1Enabled);
    // Printing needs a shown grid, that is, a chosen group.
    print_->setEnabled(logic_.gridVisible);
    printPdf_->setEnabled(logic_.gridVisible);

    showGrid();
    refreshing_ = false;
}

void ScheduleBoardWindow::showGrid() {
    grid_->setVisible(logic_.gridVisible);
    for (int r = 0; r < codes::kPairs; ++r)
        for (int c = 1; c <= codes::kWeekDays; ++c) {
            // Column c shows logic cell c-1, after the user interaction's display conversion.
            const QString text = QtUserInteraction::displayText(logic_.cellText[r][c - 1]);
            QTableWidgetItem* cell = grid_->item(r, c);
            // Only changed texts are set, so a live refresh leaves unchanged cells alone.
            if (cell->text() != text)
                cell->setText(text);
        }
    // Blocked from here on, so moving the current cell to the logic's focus does not emit
    // currentCellChanged and call back into the logic.
    const QSignalBlocker blocker(grid_);
    const int row = logic_.focusedRow;
    const int column = logic_.focusedColumn;
    // A row or column outside the grid, -1 for example, means the logic has no focused cell.
    if (row >= 0 && row < grid_->rowCount() && column >= 0 && column < grid_->columnCount()) {
        if (grid_->currentRow() != row || grid_->currentColumn() != column)
            grid_->setCurrentCell(row, column);
    } else if (grid_->currentRow() >= 0 && grid_->currentColumn() >= 1) {
        // The grid took a current cell while the logic had none (the first focus of the grid
        // during a refresh): the actions must follow the cell the clerk sees marked.
        QTimer::singleShot(0, this, [this] {
            if (!logic_.hasFocusedCell() && grid_->currentRow() >= 0 && grid_->currentColumn() >= 1)
                run([this] { logic_.setFocusedCell(grid_->currentRow(), grid_->currentColumn()); });
        });
    }
}

void ScheduleBoardWindow::showContextMenu(const QPoint& at) {
    const QModelIndex index = grid_->indexAt(at);
    // Right-clicking another cell makes it current first, which tells the logic through
    // currentCellChanged, so the popup's actions apply to that cell; a click outside the cells
    // keeps the old one.
    if (index.isValid() && (index.row() != logic_.focusedRow || index.column() != logic_.focusedColumn))
        grid_->setCurrentCell(index.row(), index.column());
    // The point is in the viewport's coordinates, which is where customContextMenuRequested
    // reports it for an item view.
    popup_->exec(grid_->viewport()->mapToGlobal(at));
}

void ScheduleBoardWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show does the start-up work; later shows, after a restore for example, do
    // nothing here.
    if (started_)
        return;
    started_ = true;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame) {
        // The main window runs FormShow of the children it creates (MainWindow::createChild);
        // a second run would load the board twice. The board is the main work window: it
        // fills the frame.
        refreshFromLogic();
        // Deferred so that the frame is maximised after it has been shown.
        QTimer::singleShot(0, frame, [frame] { frame->showMaximized(); });
        return;
    }
    // Shown outside a frame, the board starts its logic itself.
    run([this] { logic_.FormShow(); });
}

void registerScheduleBoardWindow() {
    registerChildWindowWidget(TformSchedule::kNumber, [](ChildWindow& logic, AppContext& ctx) -> std::unique_ptr<QWidget> {
        // Any other logic type gets no widget from this factory.
        auto* board = dynamic_cast<TformSchedule*>(&logic);
        if (!board)
            return nullptr;
        return std::make_unique<ScheduleBoardWindow>(*board, ctx);
    });
}

}  // namespace tt
