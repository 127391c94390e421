/*
 * Builds the Qt windows for the older reference editors and registers them by form name with the
 * user interaction. Each dialog holds its logic object and turns widget signals into calls on the
 * logic's handlers through callLogic. pushToLogic copies widget values into the logic's fields,
 * and refreshFromLogic copies them back and re-reads the grids. TForm2, TForm3, TForm4 and TForm10
 * share DataSetDialog, which the lambdas in registerOlderEditors set up with a data set, columns
 * and start and close callbacks; TForm1, TForm7 and TForm11 have their own classes. Closing a grid
 * over an editable data set goes through mayClose, which deals with a row not yet posted.
 */
#include "OlderEditorDialogs.h"

#include "QtUserInteraction.h"
#include "WindowRegistration.h"
#include "QueryGrid.h"
#include "reference/OlderEditors.h"
#include "shell/UnitCommon.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tt {

namespace {

// Navigator bits combined with OR. The auditorium grid adds Refresh to these, while the subject
// short-name grid takes only Post and Cancel, so rows there can't be inserted or deleted from its
// bar.
constexpr int kAllButtons = DataSetGrid::Insert | DataSetGrid::Delete | DataSetGrid::Post | DataSetGrid::Cancel;

// Closing with a row not posted: post it, or ask before its changes are dropped.
bool mayClose(AppContext& ctx, EditableDataSet& rows) {
    // With no pending row nothing can be lost, so closing goes ahead without a question.
    if (!rows.hasPendingRow())
        return true;
    // Answering no returns false, which leaves the window open and the pending row as it was.
    if (!ctx.ui.confirmYesNo(QStringLiteral("Закрыть окно без сохранения изменений?")))
        return false;
    // On yes the pending row's changes are dropped here, before the caller closes the window.
    rows.cancel();
    return true;
}

// Lays out a row of buttons flush right: the stretch takes the free width, and the optional second
// button comes before the close button.
QHBoxLayout* closeRow(QPushButton* close, QPushButton* other = nullptr) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    if (other)
        row->addWidget(other);
    row->addWidget(close);
    return row;
}

}  // namespace

// One dialog class serves four editors. The caller supplies the data set, its columns, the
// navigator buttons and the start and close callbacks, and either callback may be empty. The close
// button sends close_ through callLogic, while cancelLogic asks mayClose first.
DataSetDialog::DataSetDialog(ModalDialog& logic, EditableDataSet& rows, AppContext& ctx, const QString& caption,
                             QList<DataSetColumn> columns, int buttons, std::function<void()> start, std::function<void()> close,
                             QWidget* parent)
    : LogicDialog(logic, ctx, parent), rows_(rows), start_(std::move(start)), close_(std::move(close)) {
    setWindowTitle(caption);
    grid_ = new DataSetGrid(rows, ctx, std::move(columns), buttons);
    auto* closeButton = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    connect(closeButton, &QPushButton::clicked, this, [this] { callLogic(close_); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid_, 1);
    layout->addLayout(closeRow(closeButton));
    resize(760, 480);
}

void DataSetDialog::startLogic() {
    // TForm2, TForm3 and TForm4 register no start callback, so start_ is empty for them and
    // nothing runs.
    if (start_)
        start_();
}
void DataSetDialog::cancelLogic() {
    // close_ runs only when mayClose agrees. An empty close_ makes this do nothing, which is why
    // the ternary ends in void().
    if (mayClose(ctx_, rows_))
        close_ ? close_() : void();
}
void DataSetDialog::refreshFromLogic() { grid_->refresh(); }

// ---------------------------------------------------------------------------

AuditoriesByBuildingDialog::AuditoriesByBuildingDialog(TForm1& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TForm1::caption());
    auto* menu = new QMenuBar(this);
    QMenu* reference = menu->addMenu(QStringLiteral("&Справочник"));
    // The three menu entries call the logic's N2Click, N3Click and N4Click, each wrapped in
    // callLogic like every other handler in this file.
    reference->addAction(QStringLiteral("&Корпусы и адреса"), this, [this] { callLogic([this] { logic_.N2Click(); }); });
    reference->addAction(QStringLiteral("&Специфика аудиторий"), this, [this] { callLogic([this] { logic_.N3Click(); }); });
    reference->addAction(QStringLiteral("К&афедры"), this, [this] { callLogic([this] { logic_.N4Click(); }); });

    building_ = choiceCombo(QStringLiteral("DBLookupComboBox1"));
    building_->setMinimumContentsLength(24);
    // Choosing a building calls the logic's click handler; the logic's lookup index is the one
    // pushToLogic copies from this box.
    connect(building_, &QComboBox::activated, this, [this] { callLogic([this] { logic_.DBLookupComboBox1Click(); }); });
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Корп&усы:"));
    label->setBuddy(building_);
    top->addWidget(label);
    top->addWidget(building_);
    top->addStretch(1);

    // The auditorium grid edits the logic's ADOQ_Auditorium data set directly, with the full
    // navigator plus Refresh.
    grid_ = new DataSetGrid(logic.ADOQ_Auditorium, ctx,
                            {{QStringLiteral("number"), 100}, {QStringLiteral("contain"), 0}, {QStringLiteral("square"), 80},
                             {QStringLiteral("specific"), 150}, {QStringLiteral("id_faculty"), 100}, {QStringLiteral("id_kafedra"), 250},
                             {QStringLiteral("note"), 200}},
                            kAllButtons | DataSetGrid::Refresh);
    auto* closeButton = button(QStringLiteral("&Закрыть"), QStringLiteral("RzBitBtn1"));
    connect(closeButton, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.RzBitBtn1Click(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(closeRow(closeButton));
    resize(1000, 540);
}

void AuditoriesByBuildingDialog::startLogic() { logic_.FormCreate(); }
// Only the building choice is copied to the logic; the grid works on the data set itself.
void AuditoriesByBuildingDialog::pushToLogic() { logic_.DBLookupComboBox1.index = building_->currentIndex(); }
void AuditoriesByBuildingDialog::cancelLogic() {
    // If an auditorium row is pending, the user must first agree to drop it before the logic is
    // closed with mrCancel. A no answer closes nothing.
    if (mayClose(ctx_, logic_.ADOQ_Auditorium))
        logic_.closeWith(mrCancel);
}
void AuditoriesByBuildingDialog::refreshFromLogic() {
    // The combo box is redrawn from the logic's lookup before the grid is re-read.
    show::choice(building_, logic_.DBLookupComboBox1);
    grid_->refresh();
}

// ---------------------------------------------------------------------------

SubjectShortNamesDialog::SubjectShortNamesDialog(TForm7& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TForm7::caption());
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("Edit1"));
    // textEdited fires only when the user types, not when refreshFromLogic writes the logic's
    // Edit1 back into the box, so that write doesn't call Edit1Change again.
    connect(search_, &QLineEdit::textEdited, this, [this] { callLogic([this] { logic_.Edit1Change(); }); });
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("&Поиск:"));
    label->setBuddy(search_);
    top->addWidget(label);
    top->addWidget(search_, 1);
    grid_ = new DataSetGrid(logic.ADOQ_discipline, ctx, {{QStringLiteral("p34"), 385}, {QStringLiteral("rasp_code_discipline"), 222}},
                            DataSetGrid::Post | DataSetGrid::Cancel);
    // The grid asks the logic, row by row, whether to show each row; rows it rejects are hidden.
    grid_->setRowShown([this](int row) { return logic_.rowShown(row); });
    auto* closeButton = button(QStringLiteral("&Закрыть"), QStringLiteral("cxButton1"));
    auto* refresh = button(QStringLiteral("&Обновить"), QStringLiteral("cxButton2"));
    connect(closeButton, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cxButton1Click(); }); });
    connect(refresh, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cxButton2Click(); }); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grid_, 1);
    layout->addLayout(closeRow(closeButton, refresh));
    resize(700, 560);
}

void SubjectShortNamesDialog::startLogic() { logic_.FormCreate(); }
void SubjectShortNamesDialog::pushToLogic() { logic_.Edit1 = search_->text(); }
void SubjectShortNamesDialog::cancelLogic() {
    if (mayClose(ctx_, logic_.ADOQ_discipline))
        logic_.closeWith(mrCancel);
}
void SubjectShortNamesDialog::refreshFromLogic() {
    show::text(search_, logic_.Edit1);
    grid_->refresh();
}

// ---------------------------------------------------------------------------

NewTeachersDialog::NewTeachersDialog(TForm11& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TForm11::caption());
    auto* menu = new QMenuBar(this);
    menu->addAction(QStringLiteral("&Новые данные"), this, [this] { callLogic([this] { logic_.N2Click(); }); });
    menu->addAction(QStringLiteral("&Сохранить данные"), this, [this] { callLogic([this] { logic_.N1Click(); }); });

    auto* searchBox = new QGroupBox(QStringLiteral("Поиск преподавателя по:"));
    auto* searchRow = new QHBoxLayout(searchBox);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("Edit1"));
    auto* findLabel = new QLabel(QStringLiteral("На&йти:"));
    findLabel->setBuddy(search_);
    searchRow->addWidget(findLabel);
    searchRow->addWidget(search_, 1);
    // The radio buttons are kept in this order, so an index of 0, 1 or 2 in the logic's searchBy
    // means surname, first name or patronymic.
    for (const QString& caption : {QStringLiteral("&Фамилии"), QStringLiteral("&Имени"), QStringLiteral("&Отчеству")}) {
        auto* radio = new QRadioButton(caption);
        searchBy_ << radio;
        searchRow->addWidget(radio);
    }
    auto* find = button(QStringLiteral("&Поиск"), QStringLiteral("RzBitBtn1"));
    // As the default button, Поиск also answers Enter pressed in the dialog.
    find->setDefault(true);
    connect(find, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.RzBitBtn1Click(); }); });
    searchRow->addWidget(find);

    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    grid_ = new QueryGrid(logic.ADOQ_teacher,
                          {GridColumn{QStringLiteral("Фамилия"), QStringLiteral("p26"), {}, left, {}, 140},
                           GridColumn{QStringLiteral("Имя"), QStringLiteral("p27"), {}, left, {}, 140},
                           GridColumn{QStringLiteral("Отчество"), QStringLiteral("p28"), {}, left, {}, 140}},
                          0);
    grid_->setObjectName(QStringLiteral("DBGridTeacher"));

    // refreshFromLogic shows or hides this box and enables or disables its inputs from the logic's
    // flags.
    newTeacher_ = new QGroupBox(QStringLiteral("Новый преподаватель"));
    newTeacher_->setObjectName(QStringLiteral("GroupBox1"));
    auto* form = new QFormLayout(newTeacher_);
    surname_ = new QLineEdit;
    surname_->setObjectName(QStringLiteral("Edit2"));
    firstName_ = new QLineEdit;
    firstName_->setObjectName(QStringLiteral("Edit3"));
    patronymic_ = new QLineEdit;
    patronymic_->setObjectName(QStringLiteral("Edit4"));
    kafedra_ = choiceCombo(QStringLiteral("cbKafedra"));
    kafedra_->setMinimumContentsLength(30);
    form->addRow(QStringLiteral("Фамилия:"), surname_);
    form->addRow(QStringLiteral("Имя:"), firstName_);
    form->addRow(QStringLiteral("Отчество:"), patronymic_);
    form->addRow(QStringLiteral("Кафедра:"), kafedra_);
    auto* cancel = button(QStringLiteral("Отмена"), QStringLiteral("Button2"));
    connect(cancel, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.Button2Click(); }); });
    form->addRow(QString(), cancel);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(searchBox);
    layout->addWidget(grid_, 1);
    layout->addWidget(newTeacher_);
    resize(640, 560);
}

void NewTeachersDialog::startLogic() { logic_.FormCreate(); }
void NewTeachersDialog::pushToLogic() {
    logic_.Edit1 = search_->text();
    // searchBy takes the index of the checked radio button; if none is checked, it keeps its old
    // value.
    for (int i = 0; i < searchBy_.size(); ++i)
        if (searchBy_.at(i)->isChecked())
            logic_.searchBy = i;
    logic_.Edit2 = surname_->text();
    logic_.Edit3 = firstName_->text();
    logic_.Edit4 = patronymic_->text();
    logic_.cbKafedra.index = kafedra_->currentIndex();
}
void NewTeachersDialog::cancelLogic() {
    // There is no pending-row question here: the logic's FormClose runs first, then the window
    // closes with mrCancel.
    logic_.FormClose();
    logic_.closeWith(mrCancel);
}
void NewTeachersDialog::refreshFromLogic() {
    show::text(search_, logic_.Edit1);
    // An out-of-range searchBy, such as -1, leaves the radio buttons as they are instead of
    // indexing past the list.
    if (logic_.searchBy >= 0 && logic_.searchBy < searchBy_.size())
        searchBy_.at(logic_.searchBy)->setChecked(true);
    grid_->refresh();
    newTeacher_->setVisible(logic_.GroupBox1Visible);
    show::text(surname_, logic_.Edit2);
    show::text(firstName_, logic_.Edit3);
    show::text(patronymic_, logic_.Edit4);
    show::choice(kafedra_, logic_.cbKafedra);
    // Only the four inputs follow newTeacherEnabled; the Отмена button in the same box stays
    // enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{surname_, firstName_, patronymic_, kafedra_})
        w->setEnabled(logic_.newTeacherEnabled);
}

// ---------------------------------------------------------------------------

namespace {

// Adapts a factory written for one logic type to the user interaction's factory, which receives
// the logic as a ModalDialog.
template <typename Logic>
void registerFactory(const QString& formName, std::function<std::unique_ptr<QDialog>(Logic&, QWidget*)> make) {
    QtUserInteraction::registerDialog(formName, [make](ModalDialog& dialog, QWidget* parent) -> std::unique_ptr<QDialog> {
        // When the dialog's logic isn't a Logic, the cast yields null and the factory returns no
        // window instead of a mismatched one.
        auto* logic = dynamic_cast<Logic*>(&dialog);
        return logic ? make(*logic, parent) : nullptr;
    });
}

}  // namespace

void registerOlderEditors(AppContext& ctx) {
    // The lambdas keep a pointer to ctx, so ctx must outlive every window they make. Each callback
    // captures its logic by reference, and that reference is tied to the dialog that holds the
    // logic.
    AppContext* c = &ctx;
    registerLogicDialog<TForm1, AuditoriesByBuildingDialog>(ctx, QStringLiteral("TForm1"));
    registerFactory<TForm2>(QStringLiteral("TForm2"), [c](TForm2& l, QWidget* p) {
        return std::make_unique<DataSetDialog>(l, l.ADOQ_korpus, *c, TForm2::caption(),
                                               QList<DataSetColumn>{{QStringLiteral("name_korpus"), 120}, {QStringLiteral("adress"), 500}},
                                               kAllButtons, nullptr, [&l] { l.closeClick(); }, p);
    });
    registerFactory<TForm3>(QStringLiteral("TForm3"), [c](TForm3& l, QWidget* p) {
        return std::make_unique<DataSetDialog>(l, l.ADOQ_specifics, *c, TForm3::caption(),
                                               QList<DataSetColumn>{{QStringLiteral("specifics"), 400}, {QStringLiteral("short_specifics"), 0}},
                                               kAllButtons, nullptr, [&l] { l.closeClick(); }, p);
    });
    registerFactory<TForm4>(QStringLiteral("TForm4"), [c](TForm4& l, QWidget* p) {
        return std::make_unique<DataSetDialog>(l, l.ADOQ_kafedra, *c, TForm4::caption(),
                                               QList<DataSetColumn>{{QStringLiteral("sn_f1"), 130}, {QStringLiteral("f1"), 400},
                                                                    {QStringLiteral("id_faculty"), 120}},
                                               kAllButtons, nullptr, [&l] { l.closeClick(); }, p);
    });
    registerLogicDialog<TForm7, SubjectShortNamesDialog>(ctx, QStringLiteral("TForm7"));
    // TForm10 is the only shared editor with a start callback, so its FormCreate runs when the
    // dialog starts.
    registerFactory<TForm10>(QStringLiteral("TForm10"), [c](TForm10& l, QWidget* p) {
        return std::make_unique<DataSetDialog>(l, l.ADOQ_SCHSchedule_discp_pasp, *c, TForm10::caption(),
                                               QList<DataSetColumn>{{QStringLiteral("p34"), 350}, {QStringLiteral("s_p34"), 120}},
                                               kAllButtons, [&l] { l.FormCreate(); }, [&l] { l.closeClick(); }, p);
    });
    registerLogicDialog<TForm11, NewTeachersDialog>(ctx, QStringLiteral("TForm11"));
}

}  // namespace tt
