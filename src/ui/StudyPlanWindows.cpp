/*
 * Builds the Qt views of two logic objects. The first is a list window for TformStudyPlan,
 * assembled from a ListWindowLayout of filters, columns and actions. The second is
 * PlanViewerDialog, a dialog over TForm5 that mirrors five look-up lists of the logic in five
 * drop-downs. The drop-downs sit at the same indexes in lists_ as the logic's
 * DBLookupComboBox1..5, so refreshFromLogic fills each one from its list and pushToLogic writes
 * the chosen rows back as keys. User actions reach the logic's handlers through callLogic, and
 * registerStudyPlanWindows makes both views available by child-window number and by the dialog
 * name "TForm5".
 */
#include "StudyPlanWindows.h"

#include "ListWindowView.h"
#include "MainWindow.h"
#include "QtUserInteraction.h"
#include "QueryGrid.h"
#include "reference/Unit5.h"
#include "reference/frmStudyPlan.h"
#include "shell/UnitCommon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

namespace tt {

namespace {

const Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignVCenter;
const Qt::Alignment kCentre = Qt::AlignCenter;

// Each filter binds one of the logic's drop-downs to the handler that runs when it is chosen. Each
// column names a field of the logic's list; the user and change-date columns use the shared
// helpers for their colour and date.
std::unique_ptr<QWidget> studyPlanWindow(TformStudyPlan& w, AppContext& ctx) {
    ListWindowLayout layout;
    layout.objectName = QStringLiteral("formStudyPlan");
    layout.filters << ListFilter{QStringLiteral("&Факультет"), QStringLiteral("cbDepartment"), &w.cbDepartment,
                                 [&w] { w.cbDepartmentClick(); }, 0, false, 20}
                   << ListFilter{QStringLiteral("Фо&рма обучения"), QStringLiteral("cbEducationForm"), &w.cbEducationForm,
                                 [&w] { w.cbEducationFormClick(); }, 0, false, 14}
                   << ListFilter{QStringLiteral("&Направление"), QStringLiteral("cbDirection"), &w.cbDirection,
                                 [&w] { w.cbDirectionClick(); }, 0, false, 20}
                   << ListFilter{QStringLiteral("С&пециальность"), QStringLiteral("cbSpeciality"), &w.cbSpeciality,
                                 [&w] { w.cbSpecialityClick(); }, 1, false, 20}
                   << ListFilter{QStringLiteral("&Учебный год"), QStringLiteral("cbAcademicYear"), &w.cbAcademicYear,
                                 [&w] { w.cbAcademicYearClick(); }, 1, false, 10}
                   << ListFilter{QStringLiteral("&Семестр"), QStringLiteral("cbSemestrN"), &w.cbSemestrN,
                                 [&w] { w.cbSemestrNClick(); }, 1, false, 12};
    layout.gridCaption = TformStudyPlan::gridCaption();
    layout.gridObjectName = QStringLiteral("DBGridStudyPlan");
    layout.columns = {GridColumn{QStringLiteral("Дисциплина"), QStringLiteral("disciplineName"), {}, kLeft, {}, 316},
                      GridColumn{QStringLiteral("Вид экзаменации"), QStringLiteral("examinationName"), {}, kLeft, {}, 150},
                      GridColumn{QStringLiteral("Кафедра"), QStringLiteral("kafedraName"), {}, kLeft, {}, 150},
                      GridColumn{QStringLiteral("Пользователь"), QStringLiteral("ZUR_user"), {}, kLeft, userLoginColour(), 130},
                      changeDateColumn(w.list(), QStringLiteral("ZUR_update"))};
    // The footer row has no totals in this window.
    layout.countColumn = -1;
    // F5 and the menu entry both run ActionRefreshExecute.
    layout.actions = {ListAction{&w.ActionRefresh, QStringLiteral("ActionRefresh"), [&w] { w.ActionRefreshExecute(); },
                                 QKeySequence(Qt::Key_F5), u'О', kEditMenu, QStringLiteral("Обновить")}};
    layout.size = QSize(1000, 600);
    return std::make_unique<ListWindowView>(w, ctx, std::move(layout));
}

// The rows of a look-up list's data set as the drop-down's items.
void showLookup(QComboBox* combo, const LookupList& list) {
    // With no source, or a closed one, the drop-down gets no items. Otherwise item i is record i's
    // listField, trimmed, so a drop-down index equals a record row, which pushToLogic relies on.
    QStringList items;
    if (list.source && list.source->isOpen())
        for (int i = 0; i < list.source->recordCount(); ++i)
            items << list.source->value(i, list.listField).toString().trimmed();
    show::choice(combo, items, list.chosenRow());
}

}  // namespace

PlanViewerDialog::PlanViewerDialog(TForm5& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TForm5::caption());
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setSizeGripEnabled(true);

    auto* lists = new QGridLayout;
    const QStringList labels{QStringLiteral("Учебный &год:"), QStringLiteral("&Семестр:"), QStringLiteral("&Факультет:"),
                             QStringLiteral("&Курс:"), QStringLiteral("Гру&ппа:")};
    // Handlers, widths and labels are indexed alike: entry i belongs to the logic's
    // DBLookupComboBox{i+1} and to lists_[i].
    const std::function<void()> handlers[] = {[this] { logic_.DBLookupComboBox1Click(); },
                                              [this] { logic_.DBLookupComboBox2Click(); },
                                              [this] { logic_.DBLookupComboBox3Click(); },
                                              [this] { logic_.DBLookupComboBox4Click(); },
                                              [this] { logic_.DBLookupComboBox5Click(); }};
    const int widths[] = {10, 10, 16, 8, 12};
    for (int i = 0; i < 5; ++i) {
        QComboBox* combo = choiceCombo(QStringLiteral("DBLookupComboBox%1").arg(i + 1));
        combo->setMinimumContentsLength(widths[i]);
        auto* label = new QLabel(labels.at(i));
        label->setBuddy(combo);
        lists->addWidget(label, 0, i);
        lists->addWidget(combo, 1, i);
        // The handlers array lives only while the constructor runs, so each connection keeps its
        // own copy of the function.
        const std::function<void()> handler = handlers[i];
        // QComboBox emits activated only for a user's choice, so filling the drop-downs in
        // refreshFromLogic does not run the handlers again.
        connect(combo, &QComboBox::activated, this, [this, handler] { callLogic(handler); });
        lists_ << combo;
    }
    auto* specialityRow = new QHBoxLayout;
    specialityRow->addWidget(new QLabel(QStringLiteral("Специальность:")));
    speciality_ = new QLabel;
    speciality_->setObjectName(QStringLiteral("Label2"));
    speciality_->setTextFormat(Qt::PlainText);
    makeMaroonBold(speciality_);
    specialityRow->addWidget(speciality_, 1);

    auto centred = [](const QString& title, const QString& field, int width) {
        return GridColumn{title, field, {}, kCentre, {}, width};
    };
    // The grid shows the logic's ADOQ_V_EDUC query with the plan's columns, in the order Ком.,
    // Блок, Дисциплина and so on, ending with Всего at index 11.
    grid_ = new QueryGrid(logic_.ADOQ_V_EDUC,
                          {GridColumn{QStringLiteral("Ком."), QStringLiteral("s_component"), {}, kLeft, {}, 40},
                           GridColumn{QStringLiteral("Блок"), QStringLiteral("s_kind"), {}, kLeft, {}, 40},
                           GridColumn{QStringLiteral("Дисциплина"), QStringLiteral("p34"), {}, kLeft, {}, 280},
                           centred(QStringLiteral("Кред."), QStringLiteral("Krdt"), 40),
                           GridColumn{QStringLiteral("Форма конт."), QStringLiteral("p30"), {}, kLeft, {}, 100},
                           GridColumn{QStringLiteral("Кафедра"), QStringLiteral("f1"), {}, kLeft, {}, 250},
                           centred(QStringLiteral("Лк."), QStringLiteral("lk"), 30),
                           centred(QStringLiteral("Лб."), QStringLiteral("lb"), 30),
                           centred(QStringLiteral("Пр."), QStringLiteral("pr"), 30),
                           centred(QStringLiteral("Сем."), QStringLiteral("seminar"), 40),
                           centred(QStringLiteral("Срс."), QStringLiteral("srs"), 30),
                           centred(QStringLiteral("Всего"), QStringLiteral("vsego"), 50)},
                          -1);
    // The total of a row in navy bold.
    grid_->setColumnText(11, QColor(0, 0, 128), true);
    grid_->setObjectName(QStringLiteral("DBGrid1"));
    grid_->setMinimumHeight(260);
    // Activating a row, as the grid reports it, runs the logic's double-click handler.
    connect(grid_, &QueryGrid::rowActivated, this, [this] { callLogic([this] { logic_.DBGrid1DblClick(); }); });

    // Shown only when the logic's cmdSelectVisible allows it; see refreshFromLogic.
    select_ = button(QStringLiteral("&Выбрать"), QStringLiteral("cmdSelect"), nullptr,
                     QStringLiteral("Взять дисциплину в занятие"));
    connect(select_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdSelectClick(); }); });
    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    // Close only rejects the dialog and does not call the logic itself.
    connect(close, &QPushButton::clicked, this, &PlanViewerDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(select_);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(specialityRow);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(1040, 560);
}

void PlanViewerDialog::startLogic() { logic_.FormCreate(); }

// Each drop-down's current index is turned back into its list's key through the same record row.
// For example, row 2 of an open source with 5 records sets key to value(2, keyField). An index of
// -1, a closed source or a row past the end clears the key instead.
void PlanViewerDialog::pushToLogic() {
    LookupList* lists[] = {&logic_.DBLookupComboBox1, &logic_.DBLookupComboBox2, &logic_.DBLookupComboBox3,
                           &logic_.DBLookupComboBox4, &logic_.DBLookupComboBox5};
    for (int i = 0; i < 5; ++i) {
        LookupList& list = *lists[i];
        const int row = lists_.at(i)->currentIndex();
        if (list.source && list.source->isOpen() && row >= 0 && row < list.source->recordCount())
            list.key = list.source->value(row, list.keyField).toInt();
        else
            list.key.reset();
    }
}

// Runs the logic's close query first and its close handler after it.
void PlanViewerDialog::cancelLogic() {
    logic_.FormCloseQuery();
    logic_.cmdCloseClick();
}

// Fills the drop-downs and the speciality label from the logic, then reloads the grid from its
// query.
void PlanViewerDialog::refreshFromLogic() {
    const LookupList* lists[] = {&logic_.DBLookupComboBox1, &logic_.DBLookupComboBox2, &logic_.DBLookupComboBox3,
                                 &logic_.DBLookupComboBox4, &logic_.DBLookupComboBox5};
    for (int i = 0; i < 5; ++i)
        showLookup(lists_.at(i), *lists[i]);
    speciality_->setText(logic_.Label2);
    select_->setVisible(logic_.cmdSelectVisible);
    // Select is the default button only while it is shown, so Enter does not press a hidden
    // button.
    select_->setDefault(logic_.cmdSelectVisible);
    grid_->refresh();
}

void registerStudyPlanWindows(AppContext& ctx) {
    // A logic object of any other type gets no widget (nullptr).
    registerChildWindowWidget(TformStudyPlan::kNumber, [](ChildWindow& logic, AppContext& c) -> std::unique_ptr<QWidget> {
        auto* window = dynamic_cast<TformStudyPlan*>(&logic);
        return window ? studyPlanWindow(*window, c) : nullptr;
    });
    // The factory keeps ctx by reference for every dialog it makes later, and returns nullptr when
    // the dialog is not a TForm5.
    QtUserInteraction::registerDialog(QStringLiteral("TForm5"), [&ctx](ModalDialog& dialog, QWidget* parent) -> std::unique_ptr<QDialog> {
        auto* logic = dynamic_cast<TForm5*>(&dialog);
        if (!logic)
            return nullptr;
        return std::make_unique<PlanViewerDialog>(*logic, ctx, parent);
    });
}

}  // namespace tt
