/*
 * Builds two LogicDialog windows: one over TformTeachingCalendar (semesters, bell times, time
 * zone, site name) and one over TformPublish (faculty, year, semester, output folder). Each
 * constructor lays out the widgets, refreshFromLogic copies the logic's fields into them, and
 * pushToLogic writes the edits back. The action buttons reach the logic only through callLogic,
 * and Close is a plain reject. The registration and menu functions tie both windows to
 * ctx.ui.showModal, which finds the dialog class by the logic's formName.
 */
#include "PublishWindows.h"

#include "WindowRegistration.h"
#include "publish/frmPublish.h"
#include "reference/frmTeachingCalendar.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tt {

TeachingCalendarDialog::TeachingCalendarDialog(TformTeachingCalendar& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformTeachingCalendar::caption());
    // The number of columns follows semesterColumns(), while refreshFromLogic fills five cells per
    // row: year, season, first day, first week and week count.
    semesters_ = new QTableWidget(0, int(TformTeachingCalendar::semesterColumns().size()));
    semesters_->setObjectName(QStringLiteral("gridSemesters"));
    semesters_->setHorizontalHeaderLabels(TformTeachingCalendar::semesterColumns());
    semesters_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    semesters_->setMinimumSize(620, 220);
    // The bell grid is fixed at 11 rows, "1 пара" to "11 пара". Both refresh and push stop at the
    // smaller of 11 and bellRows.size().
    bells_ = new QTableWidget(11, 1);
    bells_->setObjectName(QStringLiteral("gridBells"));
    bells_->setHorizontalHeaderLabels({QStringLiteral("Время пары")});
    QStringList pairs;
    for (int p = 1; p <= 11; ++p)
        pairs << QStringLiteral("%1 пара").arg(p);
    bells_->setVerticalHeaderLabels(pairs);
    bells_->horizontalHeader()->setStretchLastSection(true);
    bells_->setMinimumWidth(200);
    timeZone_ = new QLineEdit;
    timeZone_->setObjectName(QStringLiteral("edTimeZone"));
    siteName_ = new QLineEdit;
    siteName_->setObjectName(QStringLiteral("edSiteName"));
    problems_ = new QLabel;
    problems_->setObjectName(QStringLiteral("LabelProblems"));
    problems_->setWordWrap(true);
    makeMaroonBold(problems_);

    auto* form = new QFormLayout;
    // Setting the label's buddy makes the & mnemonic in its text move focus to the field, so Alt+Ч
    // reaches the time zone.
    auto labelled = [form](const QString& text, QWidget* field) {
        auto* label = new QLabel(text);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    labelled(QStringLiteral("&Часовой пояс"), timeZone_);
    labelled(QStringLiteral("&Имя сайта (для календарей)"), siteName_);

    auto* grids = new QHBoxLayout;
    auto* semLabel = new QLabel(QStringLiteral("&Семестры: первый день (ДД.ММ.ГГГГ), номер первой недели, учебных недель"));
    semLabel->setBuddy(semesters_);
    auto* left = new QVBoxLayout;
    left->addWidget(semLabel);
    left->addWidget(semesters_, 1);
    auto* bellLabel = new QLabel(QStringLiteral("&Звонки (ЧЧ:ММ-ЧЧ:ММ)"));
    bellLabel->setBuddy(bells_);
    auto* right = new QVBoxLayout;
    right->addWidget(bellLabel);
    right->addWidget(bells_, 1);
    // The stretch factors give the semester grid three parts of the width for each part given to
    // the bell grid.
    grids->addLayout(left, 3);
    grids->addLayout(right, 1);

    auto* save = button(QStringLiteral("С&охранить"), QStringLiteral("btnSave"));
    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    // Save runs btnSaveClick inside callLogic. Close only rejects the dialog and makes no logic
    // call here.
    connect(save, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.btnSaveClick(); }); });
    connect(close, &QPushButton::clicked, this, &TeachingCalendarDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grids, 1);
    layout->addLayout(form);
    layout->addWidget(problems_);
    layout->addLayout(buttons);
}

void TeachingCalendarDialog::startLogic() { logic_.FormShow(); }
void TeachingCalendarDialog::cancelLogic() { logic_.cmdCloseClick(); }

void TeachingCalendarDialog::pushToLogic() {
    // A cell the user never filled has no item, so it reads as an empty string rather than a null
    // dereference.
    auto cell = [](QTableWidget* grid, int r, int c) {
        const QTableWidgetItem* item = grid->item(r, c);
        return item ? item->text() : QString();
    };
    // Only columns 2 to 4 are written back, because year and season are read-only. The loop stops
    // at whichever of the two row counts is smaller.
    for (int r = 0; r < logic_.semesterRows.size() && r < semesters_->rowCount(); ++r) {
        logic_.semesterRows[r].firstDay = cell(semesters_, r, 2);
        logic_.semesterRows[r].firstWeek = cell(semesters_, r, 3);
        logic_.semesterRows[r].weekCount = cell(semesters_, r, 4);
    }
    for (int r = 0; r < logic_.bellRows.size() && r < bells_->rowCount(); ++r)
        logic_.bellRows[r] = cell(bells_, r, 0);
    logic_.timeZone = timeZone_->text();
    logic_.siteName = siteName_->text();
}

void TeachingCalendarDialog::refreshFromLogic() {
    // The semester table emits no change signals while it is rebuilt, so filling cells is not seen
    // as user edits.
    const QSignalBlocker blockSemesters(semesters_);
    // The row count follows the logic. setItem replaces any previous item in a cell, and the table
    // deletes the replaced one.
    semesters_->setRowCount(int(logic_.semesterRows.size()));
    for (int r = 0; r < logic_.semesterRows.size(); ++r) {
        const auto& row = logic_.semesterRows.at(r);
        const QStringList texts{row.yearName, row.autumn ? QStringLiteral("Осенний") : QStringLiteral("Весенний"), row.firstDay,
                                row.firstWeek, row.weekCount};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts.at(c));
            // Columns 0 and 1 (year name and season) lose ItemIsEditable, so only the three dates
            // and counts can be typed into.
            if (c < 2)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            semesters_->setItem(r, c, item);
        }
    }
    const QSignalBlocker blockBells(bells_);
    // The row count is not reset here, so grid rows beyond bellRows.size() keep whatever item they
    // already had.
    for (int r = 0; r < logic_.bellRows.size() && r < bells_->rowCount(); ++r)
        bells_->setItem(r, 0, new QTableWidgetItem(logic_.bellRows.at(r)));
    show::text(timeZone_, logic_.timeZone);
    show::text(siteName_, logic_.siteName);
    problems_->setText(logic_.LabelProblems);
}

PublishDialog::PublishDialog(TformPublish& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(TformPublish::caption());
    department_ = choiceCombo(QStringLiteral("cbDepartment"));
    year_ = choiceCombo(QStringLiteral("cbYear"));
    semestr_ = choiceCombo(QStringLiteral("cbSemestr"));
    folder_ = new QLineEdit;
    folder_->setObjectName(QStringLiteral("edFolder"));
    folder_->setMinimumWidth(420);
    auto* browse = button(QStringLiteral("&Обзор..."), QStringLiteral("btnBrowse"));
    // The folder chooser opens at the current text. A cancelled chooser returns an empty string,
    // which leaves the field as it was.
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Папка сайта"), folder_->text());
        if (!dir.isEmpty())
            folder_->setText(dir);
    });
    result_ = new QLabel;
    result_->setObjectName(QStringLiteral("LabelResult"));
    result_->setWordWrap(true);
    // The result text can be selected with the mouse so the clerk can copy it, for example a path.
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* form = new QFormLayout;
    // A separate buddy is needed because the folder row is a container widget, so "&Папка сайта"
    // must focus the line edit inside it.
    auto labelled = [form](const QString& text, QWidget* field, QWidget* buddy) {
        auto* label = new QLabel(text);
        label->setBuddy(buddy);
        form->addRow(label, field);
    };
    labelled(QStringLiteral("&Факультет"), department_, department_);
    labelled(QStringLiteral("Учебный &год"), year_, year_);
    labelled(QStringLiteral("&Семестр"), semestr_, semestr_);
    auto* folderRow = new QWidget;
    auto* folderLayout = new QHBoxLayout(folderRow);
    // Zero margins keep the folder row's edit aligned with the combo boxes above it.
    folderLayout->setContentsMargins(0, 0, 0, 0);
    folderLayout->addWidget(folder_, 1);
    folderLayout->addWidget(browse);
    labelled(QStringLiteral("&Папка сайта"), folderRow, folder_);

    auto* publish = button(QStringLiteral("Оп&убликовать"), QStringLiteral("btnPublish"));
    // Making Publish the default button means Enter in the window publishes.
    publish->setDefault(true);
    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    connect(publish, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.btnPublishClick(); }); });
    connect(close, &QPushButton::clicked, this, &PublishDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(publish);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(result_);
    layout->addLayout(buttons);
}

void PublishDialog::startLogic() { logic_.FormShow(); }
void PublishDialog::cancelLogic() { logic_.cmdCloseClick(); }

void PublishDialog::pushToLogic() {
    // Only the combo indexes are handed over, and the logic resolves them to values. An empty
    // combo gives -1.
    logic_.cbDepartment.index = department_->currentIndex();
    logic_.cbYear.index = year_->currentIndex();
    logic_.cbSemestr.index = semestr_->currentIndex();
    logic_.edFolder = folder_->text();
}

void PublishDialog::refreshFromLogic() {
    show::choice(department_, logic_.cbDepartment);
    show::choice(year_, logic_.cbYear);
    show::choice(semestr_, logic_.cbSemestr);
    show::text(folder_, logic_.edFolder);
    result_->setText(logic_.LabelResult);
}

void registerPublishWindows(AppContext& ctx) {
    // A temporary logic object is built only to read its formName. showModal looks the dialog up
    // under that key and shows an "unavailable" error if it is missing.
    registerLogicDialog<TformTeachingCalendar, TeachingCalendarDialog>(ctx, TformTeachingCalendar(ctx).formName());
    registerLogicDialog<TformPublish, PublishDialog>(ctx, TformPublish(ctx).formName());
}

void addPublishEntry(QMenu* documents, AppContext& ctx, const std::function<void(const std::function<void()>&)>& run) {
    // The action captures ctx by reference, so ctx must outlive the menu. run is captured by copy,
    // and the connection ends when the menu is destroyed.
    documents->addAction(QStringLiteral("Оп&убликовать расписание..."), documents, [&ctx, run] {
        run([&ctx] {
            // The logic object lives on the stack only for the call, because showModal runs the
            // window's exec and closes the logic before returning.
            TformPublish window(ctx);
            ctx.ui.showModal(window);
        });
    });
}

void addTeachingCalendarEntry(QMenu* reference, AppContext& ctx, const std::function<void(const std::function<void()>&)>& run) {
    reference->addAction(QStringLiteral("&Календарь учебного года..."), reference, [&ctx, run] {
        run([&ctx] {
            // This follows the same pattern as the publish entry: a fresh TformTeachingCalendar is
            // made for each click, so no state carries over between openings.
            TformTeachingCalendar window(ctx);
            ctx.ui.showModal(window);
        });
    });
}

}  // namespace tt
