/*
 * Builds the windows of three reference lists and the modal dialogs their logic objects open, then
 * registers them. Each list window is a ListWindowLayout of grid columns, filter boxes and actions
 * with shortcuts and menu places, handed with its logic object to ListWindowView. Each dialog is a
 * LogicDialog subclass that lays out its widgets and supplies four overrides: startLogic runs the
 * logic's FormShow, pushToLogic copies widget values into the logic's fields, refreshFromLogic
 * copies the logic's fields back into the widgets, and cancelLogic runs the logic's cancel or
 * close handler. Buttons that run logic handlers do so through callLogic.
 */
#include "ReferenceWindows.h"

#include "ListWindowView.h"
#include "WindowRegistration.h"
#include "reference/ReferenceEdits.h"
#include "reference/frmAuditoryList.h"
#include "reference/frmBuildingList.h"
#include "reference/frmSubject.h"
#include "shell/UnitCommon.h"

#include <QComboBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tt {

namespace {

// The default GridColumn alignment, spelt out because the aggregate initialisers below list every
// field up to the width.
const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
// Computed once when the file's statics are set up and shared as the user-login column's
// background by all three lists.
const QColor kUserLoginColour = userLoginColour();

// A box of a name. It takes a text of any length, pasted too: a text longer than its column is
// refused with the column's limit when the dialog writes, never cut without a word.
QLineEdit* nameBox(const QString& objectName) {
    auto* box = new QLineEdit;
    box->setObjectName(objectName);
    box->setMinimumWidth(320);
    return box;
}

QHBoxLayout* okCancelRow(QPushButton* ok, QPushButton* cancel) {
    auto* row = new QHBoxLayout;
    // The stretch goes first so that the buttons sit at the right edge.
    row->addStretch(1);
    row->addWidget(ok);
    row->addWidget(cancel);
    return row;
}

QPushButton* okButton() {
    QPushButton* ok = button(QStringLiteral("OK"), QStringLiteral("cmdOK"));
    // As the default button, OK is pressed by Enter in any box of the dialog.
    ok->setDefault(true);
    return ok;
}

std::unique_ptr<QWidget> buildingsWindow(TformBuildingList& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formBuildingList");
    layout.gridCaption = QStringLiteral("Список корпусов");
    layout.gridObjectName = QStringLiteral("DBGridBuildingList");
    // GridColumn fields in order: title, query field, no calculated value, alignment, background
    // ({} keeps the grid's own) and the width used before the grid has rows.
    layout.columns = {GridColumn{QStringLiteral("Название корпуса"), QStringLiteral("BuildingName"), {}, kLeft, {}, 283},
                      changeDateColumn(w.ADOQBuildingList, QStringLiteral("UpdateDate")),
                      GridColumn{QStringLiteral("Пользователь"), QStringLiteral("UserLogin"), {}, kLeft, kUserLoginColour, 130}};
    // Each ListAction ties a logic action, by address, to an object name, a handler that runs the
    // matching Execute method, a shortcut, a character, a menu and a text; its position in this
    // list is the index that openAction and deleteAction refer to.
    layout.actions = {
        ListAction{&w.ActionAddBuilding, QStringLiteral("ActionAddBuilding"), [&w] { w.ActionAddBuildingExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_N), u'Н', kActionsMenu, QStringLiteral("Новый")},
        ListAction{&w.ActionEditBuilding, QStringLiteral("ActionEditBuilding"), [&w] { w.ActionEditBuildingExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_E), u'Р', kActionsMenu, QStringLiteral("Редактировать")},
        ListAction{&w.ActionDeleteBuilding, QStringLiteral("ActionDeleteBuilding"), [&w] { w.ActionDeleteBuildingExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_D), u'У', kActionsMenu, QStringLiteral("Удалить")},
        ListAction{&w.ActionRefresh, QStringLiteral("ActionRefresh"), [&w] { w.ActionRefreshExecute(); },
                   QKeySequence(Qt::Key_F5), u'О', kEditMenu, QStringLiteral("Обновить")}};
    // Index 1 is the Edit action and index 2 the Delete action.
    layout.openAction = 1;
    layout.deleteAction = 2;
    layout.size = QSize(640, 480);
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

std::unique_ptr<QWidget> auditoriesWindow(TformAuditoryList& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formAuditoryList");
    // ListFilter binds the logic's cbBuilding to a labelled box named cbBuilding, with
    // cbBuildingClick as its handler; the & marks the label's mnemonic.
    layout.filters << ListFilter{QStringLiteral("&Корпус"), QStringLiteral("cbBuilding"), &w.cbBuilding,
                                 [&w] { w.cbBuildingClick(); }, 0, false, 28};
    layout.gridCaption = QStringLiteral("Список аудиторий");
    layout.gridObjectName = QStringLiteral("DBGridAuditoryList");
    // The auditory grid adds the type column between the name and the change date.
    layout.columns = {GridColumn{QStringLiteral("Название аудитории"), QStringLiteral("AuditoryName"), {}, kLeft, {}, 230},
                      GridColumn{QStringLiteral("Тип аудитории"), QStringLiteral("AuditoryType"), {}, kLeft, {}, 147},
                      changeDateColumn(w.ADOQAuditoryList, QStringLiteral("UpdateDate")),
                      GridColumn{QStringLiteral("Пользователь"), QStringLiteral("UserLogin"), {}, kLeft, kUserLoginColour, 130}};
    layout.actions = {
        ListAction{&w.ActionAddAuditory, QStringLiteral("ActionAddAuditory"), [&w] { w.ActionAddAuditoryExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_N), u'Д', kActionsMenu, QStringLiteral("Добавить")},
        ListAction{&w.ActionEditAuditory, QStringLiteral("ActionEditAuditory"), [&w] { w.ActionEditAuditoryExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_E), u'Р', kActionsMenu, QStringLiteral("Редактировать")},
        ListAction{&w.ActionDeleteAuditory, QStringLiteral("ActionDeleteAuditory"), [&w] { w.ActionDeleteAuditoryExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_D), u'У', kActionsMenu, QStringLiteral("Удалить")},
        ListAction{&w.ActionRefresh, QStringLiteral("ActionRefresh"), [&w] { w.ActionRefreshExecute(); },
                   QKeySequence(Qt::Key_F5), u'О', kEditMenu, QStringLiteral("Обновить")}};
    // As in the buildings list, index 1 is Edit and index 2 Delete.
    layout.openAction = 1;
    layout.deleteAction = 2;
    layout.size = QSize(760, 520);
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

std::unique_ptr<QWidget> subjectsWindow(TformSubject& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formSubject");
    layout.gridCaption = QStringLiteral("Список дисциплин");
    layout.gridObjectName = QStringLiteral("DBGridSubject");
    // The subject grid reads its own field names, p34, ZUR_user and ZUR_update, and puts the user
    // before the change date.
    layout.columns = {GridColumn{QStringLiteral("Дисциплина"), QStringLiteral("p34"), {}, kLeft, {}, 327},
                      GridColumn{QStringLiteral("Краткое название"), QStringLiteral("SubjectShortName"), {}, kLeft, {}, 175},
                      GridColumn{QStringLiteral("Пользователь"), QStringLiteral("ZUR_user"), {}, kLeft, kUserLoginColour, 110},
                      changeDateColumn(w.ADOQSubject, QStringLiteral("ZUR_update"))};
    // Indexes here: 0 Add, 1 Edit, 2 Delete, 3 Search, 4 Filter, 5 Refresh; the toolbar and menu
    // lists below refer to them. Only the Filter action is also given the logic's fltFiltered.
    layout.actions = {
        ListAction{&w.ActionAddSubject, QStringLiteral("ActionAddSubject"), [] {}, QKeySequence(Qt::CTRL | Qt::Key_N), u'Д',
                   kActionsMenu, QStringLiteral("Добавить")},
        ListAction{&w.ActionEditSubject, QStringLiteral("ActionEditSubject"), [&w] { w.ActionEditSubjectExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_E), u'Р', kActionsMenu, QStringLiteral("Редактировать")},
        ListAction{&w.ActionDeleteSubject, QStringLiteral("ActionDeleteSubject"), [] {}, QKeySequence(Qt::CTRL | Qt::Key_D), u'У',
                   kActionsMenu, QStringLiteral("Удалить")},
        ListAction{&w.ActionSearch, QStringLiteral("ActionSearch"), [&w] { w.ActionSearchExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_F), u'Н', kEditMenu, QStringLiteral("Найти")},
        ListAction{&w.ActionFilter, QStringLiteral("ActionFilter"), [&w] { w.ActionFilterExecute(); },
                   QKeySequence(Qt::CTRL | Qt::Key_G), u'Ф', kEditMenu, QStringLiteral("Фильтр"), &w.fltFiltered},
        ListAction{&w.ActionRefresh, QStringLiteral("ActionRefresh"), [&w] { w.ActionRefreshExecute(); },
                   QKeySequence(Qt::Key_F5), u'О', kEditMenu, QStringLiteral("Обновить")}};
    // Add, Edit, Delete | Refresh | Search, Filter; the popup gathers the first three in "Действия".
    layout.toolbar = {0, 1, 2, kSeparator, 5, kSeparator, 3, 4};
    // The Edit menu holds Search and Filter, a separator, then Refresh.
    layout.editMenu = {3, 4, kSeparator, 5};
    layout.popupSubmenu = {0, 1, 2};
    layout.popup = {3, 4, 5};
    // The subjects list sets an open action but no delete action.
    layout.openAction = 1;
    layout.size = QSize(880, 560);
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

}  // namespace

// ---------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------

BuildingDialog::BuildingDialog(TformAddEditBuilding& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    name_ = nameBox(QStringLiteral("EditBuildingName"));
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("&Корпус"));
    // The buddy makes the label's mnemonic move focus into the name box.
    label->setBuddy(name_);
    form->addRow(label, name_);
    QPushButton* ok = okButton();
    QPushButton* cancel = button(QStringLiteral("Отмена"), QStringLiteral("cmdCancel"));
    // OK runs the logic's cmdOKClick through callLogic, while Cancel goes to the dialog's reject
    // and not straight to the logic.
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &BuildingDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(ok, cancel));
}

void BuildingDialog::startLogic() { logic_.FormShow(); }
// Only the name goes back to the logic; the title is read from the logic's Caption on each
// refresh.
void BuildingDialog::pushToLogic() { logic_.EditBuildingName = name_->text(); }
void BuildingDialog::cancelLogic() { logic_.cmdCancelClick(); }
void BuildingDialog::refreshFromLogic() {
    setWindowTitle(logic_.Caption);
    show::text(name_, logic_.EditBuildingName);
}

// ---------------------------------------------------------------------------
// Auditory
// ---------------------------------------------------------------------------

AuditoryDialog::AuditoryDialog(TformAddEditAuditory& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    name_ = nameBox(QStringLiteral("EditAuditoryName"));
    // The building is shown read-only, and pushToLogic never writes it back.
    building_ = readOnlyBox(QStringLiteral("EditBuildingName"));
    type_ = choiceCombo(QStringLiteral("cbAuditoryType"));
    auto* form = new QFormLayout;
    auto* nameLabel = new QLabel(QStringLiteral("&Аудитория"));
    nameLabel->setBuddy(name_);
    auto* typeLabel = new QLabel(QStringLiteral("&Тип аудитории"));
    typeLabel->setBuddy(type_);
    form->addRow(nameLabel, name_);
    form->addRow(QStringLiteral("Корпус"), building_);
    form->addRow(typeLabel, type_);
    QPushButton* ok = okButton();
    QPushButton* cancel = button(QStringLiteral("Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &AuditoryDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(ok, cancel));
}

void AuditoryDialog::startLogic() { logic_.FormShow(); }
void AuditoryDialog::pushToLogic() {
    logic_.EditAuditoryName = name_->text();
    // The combo's current index is stored as the logic's choice index, so the combo's items must
    // keep the order of the logic's list.
    logic_.cbAuditoryType.index = type_->currentIndex();
}
void AuditoryDialog::cancelLogic() { logic_.cmdCancelClick(); }
void AuditoryDialog::refreshFromLogic() {
    setWindowTitle(logic_.Caption);
    show::text(name_, logic_.EditAuditoryName);
    show::text(building_, logic_.EditBuildingName);
    show::choice(type_, logic_.cbAuditoryType);
}

// ---------------------------------------------------------------------------
// Subjects
// ---------------------------------------------------------------------------

SubjectShortNameDialog::SubjectShortNameDialog(TformAddEditSubjectOfSpeciality& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    // The full subject name is shown read-only and wider than the name box, since subject names
    // run long.
    subject_ = readOnlyBox(QStringLiteral("EditSubjectName"));
    subject_->setMinimumWidth(420);
    shortName_ = nameBox(QStringLiteral("EditSubjectShortName"));
    // Labels sit above their boxes here instead of beside them in a form layout.
    auto* form = new QVBoxLayout;
    form->addWidget(new QLabel(QStringLiteral("Название дисциплины")));
    form->addWidget(subject_);
    auto* shortLabel = new QLabel(QStringLiteral("&Краткое название дисциплины"));
    shortLabel->setBuddy(shortName_);
    form->addWidget(shortLabel);
    form->addWidget(shortName_);
    QPushButton* ok = okButton();
    QPushButton* cancel = button(QStringLiteral("Отмена"), QStringLiteral("cmdCancel"));
    connect(ok, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdOKClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &SubjectShortNameDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(okCancelRow(ok, cancel));
}

void SubjectShortNameDialog::startLogic() { logic_.FormShow(); }
// Only the short name is written back; the subject itself is not edited in this dialog.
void SubjectShortNameDialog::pushToLogic() { logic_.EditSubjectShortName = shortName_->text(); }
void SubjectShortNameDialog::cancelLogic() { logic_.cmdCancelClick(); }
void SubjectShortNameDialog::refreshFromLogic() {
    setWindowTitle(logic_.Caption);
    show::text(subject_, logic_.EditSubjectName);
    show::text(shortName_, logic_.EditSubjectShortName);
}

SubjectFilterDialog::SubjectFilterDialog(TformFilterSubject& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    // The title is set once from the logic class's static caption, and refreshFromLogic does not
    // change it, unlike the dialogs whose title follows the logic's Caption.
    setWindowTitle(TformFilterSubject::caption());
    name_ = nameBox(QStringLiteral("EditSubjectName"));
    auto* frame = new QGroupBox(QStringLiteral("Данные фильтрации"));
    auto* form = new QFormLayout(frame);
    auto* label = new QLabel(QStringLiteral("&Дисциплина"));
    label->setBuddy(name_);
    form->addRow(label, name_);
    QPushButton* clear = button(QStringLiteral("О&чистить"), QStringLiteral("cmdClear"));
    QPushButton* filter = button(QStringLiteral("&Фильтр"), QStringLiteral("cmdFilter"));
    filter->setDefault(true);
    QPushButton* cancel = button(QStringLiteral("Отмена"), QStringLiteral("cmdCancel"));
    // Clear and Filter both run through callLogic; Filter is the default, so Enter filters.
    connect(clear, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdClearClick(); }); });
    connect(filter, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdFilterClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &SubjectFilterDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(filter);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
}

void SubjectFilterDialog::startLogic() { logic_.FormShow(); }
void SubjectFilterDialog::pushToLogic() { logic_.EditSubjectName = name_->text(); }
void SubjectFilterDialog::cancelLogic() { logic_.cmdCancelClick(); }
void SubjectFilterDialog::refreshFromLogic() { show::text(name_, logic_.EditSubjectName); }

SubjectSearchDialog::SubjectSearchDialog(TformSearchSubject& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    // As in the filter dialog, the title is fixed at construction.
    setWindowTitle(TformSearchSubject::caption());
    name_ = nameBox(QStringLiteral("EditSubjectName"));
    auto* frame = new QGroupBox(QStringLiteral("Поиск предмета"));
    auto* inFrame = new QVBoxLayout(frame);
    auto* form = new QFormLayout;
    auto* label = new QLabel(QStringLiteral("&Дисциплина"));
    label->setBuddy(name_);
    form->addRow(label, name_);
    inFrame->addLayout(form);
    auto* help = new QLabel(QStringLiteral("В строках поиска не обязательно вводить полностью название дисциплины. Достаточно "
                                           "ввести часть слова. Строка поиска не чувствительна к регистру."));
    help->setWordWrap(true);
    QPalette grey = help->palette();
    grey.setColor(QPalette::WindowText, QColor(110, 110, 110));
    help->setPalette(grey);
    inFrame->addWidget(help);
    // textEdited, unlike textChanged, is not emitted when the text is set from code, so only the
    // user's typing runs EditSubjectNameChange.
    connect(name_, &QLineEdit::textEdited, this, [this] { callLogic([this] { logic_.EditSubjectNameChange(); }); });
    QPushButton* clear = button(QStringLiteral("О&чистить"), QStringLiteral("cmdClear"));
    QPushButton* next = button(QStringLiteral("&Найти далее"), QStringLiteral("cmdFindNext"));
    next->setDefault(true);
    QPushButton* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    connect(clear, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdClearClick(); }); });
    // Find Next is the default, so Enter searches again from the current row.
    connect(next, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdFindNextClick(); }); });
    connect(close, &QPushButton::clicked, this, &SubjectSearchDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(clear);
    buttons->addStretch(1);
    buttons->addWidget(next);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // The wrapped help text would let the dialog change its height as it is moved between
    // screens or fonts; the dialog keeps the one size its contents need.
    help->setMinimumWidth(420);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void SubjectSearchDialog::startLogic() { logic_.FormShow(); }
void SubjectSearchDialog::pushToLogic() { logic_.EditSubjectName = name_->text(); }
// Closing the search runs the logic's cmdCloseClick; this dialog has no separate cancel handler.
void SubjectSearchDialog::cancelLogic() { logic_.cmdCloseClick(); }
void SubjectSearchDialog::refreshFromLogic() {
    show::text(name_, logic_.EditSubjectName);
    // The found row is the list's current row: the list shows it behind the dialog at once.
    ListWindowView::refreshViewsOf(logic_.list());
}

// Dialogs are registered under form names equal to their logic class names; these are the keys by
// which a logic object's dialog is looked up, so each string must match the logic's form name
// exactly.
void registerReferenceWindows(AppContext& ctx) {
    // List windows are registered by logic type alone; the dialogs below also receive the context.
    registerChildWindow<TformBuildingList>(&buildingsWindow);
    registerChildWindow<TformAuditoryList>(&auditoriesWindow);
    registerChildWindow<TformSubject>(&subjectsWindow);
    registerLogicDialog<TformAddEditBuilding, BuildingDialog>(ctx, QStringLiteral("TformAddEditBuilding"));
    registerLogicDialog<TformAddEditAuditory, AuditoryDialog>(ctx, QStringLiteral("TformAddEditAuditory"));
    registerLogicDialog<TformAddEditSubjectOfSpeciality, SubjectShortNameDialog>(ctx, QStringLiteral("TformAddEditSubjectOfSpeciality"));
    registerLogicDialog<TformFilterSubject, SubjectFilterDialog>(ctx, QStringLiteral("TformFilterSubject"));
    registerLogicDialog<TformSearchSubject, SubjectSearchDialog>(ctx, QStringLiteral("TformSearchSubject"));
}

}  // namespace tt
