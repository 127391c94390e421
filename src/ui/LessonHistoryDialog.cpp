#include "LessonHistoryDialog.h"

#include "WindowRegistration.h"

#include "QtUserInteraction.h"
#include "lesson/frmLessonHistory.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tt {

LessonHistoryDialog::LessonHistoryDialog(TformLessonHistory& logic, AppContext& ctx, QWidget* parent)
    : LogicDialog(logic, ctx, parent), logic_(logic) {
    setWindowTitle(QStringLiteral("История"));
    list_ = new QTableWidget(0, 6, this);
    list_->setObjectName(QStringLiteral("GridHistory"));
    list_->setHorizontalHeaderLabels({QStringLiteral("Когда"), QStringLiteral("Кто"), QStringLiteral("Что"),
                                      QStringLiteral("Пара"), QStringLiteral("Было"), QStringLiteral("Стало")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setWordWrap(true);
    list_->verticalHeader()->setVisible(false);
    list_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    list_->horizontalHeader()->setSectionResizeMode(5, QHeaderView::Stretch);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_, &QTableWidget::currentCellChanged, this,
            [this](int row) { callLogic([this, row] { logic_.rowClick(row); }, false); });

    revert_ = button(QStringLiteral("&Вернуть"), QStringLiteral("btnRevert"), nullptr,
                     QStringLiteral("Вернуть занятие к состоянию до выбранного изменения"));
    auto* close = button(QStringLiteral("&Закрыть"), QStringLiteral("cmdClose"));
    connect(revert_, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdRevertClick(); }); });
    connect(close, &QPushButton::clicked, this, [this] { callLogic([this] { logic_.cmdCloseClick(); }); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(revert_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);
    resize(1100, 520);
}

void LessonHistoryDialog::startLogic() { logic_.FormShow(); }
void LessonHistoryDialog::cancelLogic() { logic_.cmdCloseClick(); }
void LessonHistoryDialog::pushToLogic() { logic_.rowClick(list_->currentRow()); }

void LessonHistoryDialog::refreshFromLogic() {
    if (!logic_.Caption.isEmpty())
        setWindowTitle(logic_.Caption);
    const QSignalBlocker blocker(list_);
    list_->setRowCount(int(logic_.rows.size()));
    for (int r = 0; r < logic_.rows.size(); ++r) {
        const TformLessonHistory::Row& row = logic_.rows.at(r);
        const QStringList texts{row.when, row.who, row.what, row.slot, row.before, row.after};
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem* item = list_->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                list_->setItem(r, c, item);
            }
            item->setText(texts.at(c));
            item->setToolTip(c >= 4 ? texts.at(c) : QString());
        }
    }
    // The short columns fit their texts; "Было" and "Стало" share the rest and wrap.
    for (int c = 0; c < 4; ++c)
        list_->resizeColumnToContents(c);
    list_->resizeRowsToContents();
    if (logic_.chosen >= 0)
        list_->setCurrentCell(logic_.chosen, 0);
    revert_->setEnabled(logic_.btnRevertEnabled);
}

void registerLessonHistoryDialog(AppContext& ctx) {
    registerLogicDialog<TformLessonHistory, LessonHistoryDialog>(ctx, QStringLiteral("TformLessonHistory"));
}

}  // namespace tt
