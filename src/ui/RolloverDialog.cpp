/*
 * Builds the rollover window over a TformScheduleRollover and keeps the two in step. The seven
 * combo boxes, two check boxes and three action buttons each hand their handler to callLogic.
 * pushToLogic copies the widgets' indices and checks into the logic's fields. refreshFromLogic
 * writes the logic's choices, counts text, table rows and button states back.
 * registerRolloverDialog ties the logic type to this dialog under the logic's form name, and
 * addRolloverEntry adds a menu entry that creates the logic and shows it modally through ctx.ui.
 */
#include "RolloverDialog.h"

#include "WindowRegistration.h"
#include "shell/UnitCommon.h"
#include "board/frmScheduleRollover.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tt {

RolloverDialog::RolloverDialog(TformScheduleRollover& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformScheduleRollover::caption());
    // Each box comes from the base's choiceCombo and calls its handler through callLogic on
    // activated, which Qt emits for the user's picks, also when the same item is picked again, but
    // not for index changes made in code.
    auto combo = [this](const QString& name, const std::function<void()>& handler) {
        QComboBox* c = choiceCombo(name);
        connect(c, &QComboBox::activated, this, [this, handler] { callLogic(handler); });
        return c;
    };
    department_ = combo(QStringLiteral("cbDepartment"), [this] { logic_.cbDepartmentClick(); });
    course_ = combo(QStringLiteral("cbCourse"), [this] { logic_.cbCourseClick(); });
    group_ = combo(QStringLiteral("cbGroup"), [this] { logic_.OptionsChange(); });
    fromYear_ = combo(QStringLiteral("cbFromYear"), [this] { logic_.cbDepartmentClick(); });
    fromSemestr_ = combo(QStringLiteral("cbFromSemestr"), [this] { logic_.OptionsChange(); });
    toYear_ = combo(QStringLiteral("cbToYear"), [this] { logic_.OptionsChange(); });
    toSemestr_ = combo(QStringLiteral("cbToSemestr"), [this] { logic_.OptionsChange(); });
    copyOutsidePlan_ = new QCheckBox(QStringLiteral("Переносить дисциплины &не из учебного плана группы"));
    skipBusyAuditory_ = new QCheckBox(QStringLiteral("Пропускать занятие, если &аудитория занята (иначе — без аудитории)"));
    // Both option boxes call the same OptionsChange, like the group, source semester and
    // destination boxes.
    for (QCheckBox* box : {copyOutsidePlan_, skipBusyAuditory_})
        connect(box, &QCheckBox::toggled, this, [this] { callLogic([this] { logic_.OptionsChange(); }); });

    auto* form = new QFormLayout;
    auto labelled = [form](const QString& text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    labelled(QStringLiteral("&Факультет"), department_);
    labelled(QStringLiteral("&Курс"), course_);
    labelled(QStringLiteral("&Группа"), group_);
    // Year and semester share one row at equal stretch; the zero margins keep the pair aligned
    // with the single fields above it.
    auto pair = [](QComboBox* year, QComboBox* semestr) {
        auto* row = new QHBoxLayout;
        row->addWidget(year, 1);
        row->addWidget(semestr, 1);
        auto* w = new QWidget;
        w->setLayout(row);
        row->setContentsMargins(0, 0, 0, 0);
        return w;
    };
    auto* from = pair(fromYear_, fromSemestr_);
    auto* to = pair(toYear_, toSemestr_);
    auto* fromLabel = new QLabel(QStringLiteral("&Откуда: год, семестр"));
    // The access letter moves the focus to the year box, the first of the pair.
    fromLabel->setBuddy(fromYear_);
    form->addRow(fromLabel, from);
    // "Курс" has К: "Куда" takes У.
    auto* toLabel = new QLabel(QStringLiteral("К&уда: год, семестр"));
    toLabel->setBuddy(toYear_);
    form->addRow(toLabel, to);

    counts_ = new QLabel;
    counts_->setObjectName(QStringLiteral("LabelCounts"));
    counts_->setWordWrap(true);
    // Starts with zero rows; the column count and captions come from the logic's static list, so
    // refreshFromLogic only has to set the rows.
    grid_ = new QTableWidget(0, int(TformScheduleRollover::gridColumns().size()));
    grid_->setObjectName(QStringLiteral("gridSkipped"));
    grid_->setHorizontalHeaderLabels(TformScheduleRollover::gridColumns());
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setMinimumSize(820, 260);

    auto* preview = button(QStringLiteral("&Предпросмотр"), QStringLiteral("btnPreview"));
    // Enter in the dialog presses preview rather than the apply button.
    preview->setDefault(true);
    apply_ = button(QStringLiteral("П&еренести"), QStringLiteral("btnApply"));
    report_ = button(QStringLiteral("Отчё&т"), QStringLiteral("btnReport"));
    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    connect(preview, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.btnPreviewClick(); }); });
    connect(apply_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.btnApplyClick(); }); });
    connect(report_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.btnReportClick(); }); });
    connect(close, &QPushButton::clicked, this, &RolloverDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {preview, apply_, report_, close})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(copyOutsidePlan_);
    layout->addWidget(skipBusyAuditory_);
    layout->addWidget(counts_);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
}

void RolloverDialog::startLogic() { logic_.FormShow(); }
void RolloverDialog::cancelLogic() { logic_.cmdCloseClick(); }

// Copies the widget state into the logic; an empty combo box gives the index -1.
void RolloverDialog::pushToLogic() {
    logic_.cbDepartment.index = department_->currentIndex();
    logic_.cbCourse.index = course_->currentIndex();
    logic_.cbGroup.index = group_->currentIndex();
    logic_.cbFromYear.index = fromYear_->currentIndex();
    logic_.cbFromSemestr.index = fromSemestr_->currentIndex();
    logic_.cbToYear.index = toYear_->currentIndex();
    logic_.cbToSemestr.index = toSemestr_->currentIndex();
    logic_.chkCopyOutsidePlan = copyOutsidePlan_->isChecked();
    logic_.chkSkipBusyAuditory = skipBusyAuditory_->isChecked();
}

void RolloverDialog::refreshFromLogic() {
    show::choice(department_, logic_.cbDepartment);
    show::choice(course_, logic_.cbCourse);
    show::choice(group_, logic_.cbGroup);
    show::choice(fromYear_, logic_.cbFromYear);
    show::choice(fromSemestr_, logic_.cbFromSemestr);
    show::choice(toYear_, logic_.cbToYear);
    show::choice(toSemestr_, logic_.cbToSemestr);
    // Signals are blocked while each box is set, because a toggled signal here would run
    // OptionsChange from inside a refresh.
    for (auto [box, value] : {std::pair{copyOutsidePlan_, logic_.chkCopyOutsidePlan},
                              std::pair{skipBusyAuditory_, logic_.chkSkipBusyAuditory}}) {
        const QSignalBlocker blocker(box);
        box->setChecked(value);
    }
    counts_->setText(logic_.LabelCounts);
    // The table is resized to the logic's row count, so surplus rows from a previous refresh are
    // dropped; each cell gets a new item, which the table takes over.
    grid_->setRowCount(int(logic_.gridRows.size()));
    for (int r = 0; r < logic_.gridRows.size(); ++r)
        for (int c = 0; c < logic_.gridRows.at(r).size(); ++c)
            grid_->setItem(r, c, new QTableWidgetItem(logic_.gridRows.at(r).at(c)));
    apply_->setEnabled(logic_.btnApplyEnabled);
    report_->setEnabled(logic_.btnReportEnabled);
}

void registerRolloverDialog(AppContext& ctx) {
    // A temporary logic object is built only to read the form name that the dialog is registered
    // under.
    registerLogicDialog<TformScheduleRollover, RolloverDialog>(ctx, TformScheduleRollover(ctx).formName());
}

void addRolloverEntry(QMenu* documents, AppContext& ctx, const std::function<void(const std::function<void()>&)>& run) {
    // ctx is captured by reference and must outlive the menu; run is copied into the action's
    // slot.
    documents->addAction(QStringLiteral("П&еренос расписания..."), documents, [&ctx, run] {
        run([&ctx] {
            // The logic object is local to this call, so it exists only while showModal runs.
            TformScheduleRollover window(ctx);
            ctx.ui.showModal(window);
        });
    });
}

}  // namespace tt
