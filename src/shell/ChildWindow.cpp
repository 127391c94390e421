#include "ChildWindow.h"

#include "ChangeFeed.h"

#include "UnitCommon.h"
#include "board/frmSchedule.h"
#include "reference/frmAuditoryList.h"
#include "reference/frmBuildingList.h"
#include "reference/frmDayOffAuditories.h"
#include "reference/frmDayOffEmployees.h"
#include "reference/frmDayOffGroups.h"
#include "reference/frmSubject.h"
#include "reference/frmStudyPlan.h"
#include "views/frmSCHEDULEView.h"

#include <QStringList>

namespace tt {

ChildWindow::ChildWindow(AppContext& context, int number, QString caption)
    : ctx(context), number_(number), caption_(std::move(caption)) {}

void ChildWindow::followChanges() {
    if (feedToken_ != 0 || !ctx.changeFeed)
        return;
    feedToken_ = ctx.changeFeed->subscribe([this](const Change& change) {
        // One refresh reads everything the window shows: the other changes of its batch too.
        if (refreshedBatch_ == ctx.changeFeed->batch() || !affectedBy(change))
            return;
        refreshedBatch_ = ctx.changeFeed->batch();
        refreshForChange();
    });
}

bool ChildWindow::affectedBy(const Change& change) const { return change.everything; }

ChildWindow::~ChildWindow() {
    if (feedToken_ != 0 && ctx.changeFeed)
        ctx.changeFeed->unsubscribe(feedToken_);
    if (number_ > 0 && number_ < kWindowSlots && ctx.Windows[number_] == this) {
        ctx.Windows[number_] = nullptr;
        ctx.WindowCaptions[number_].clear();
    }
}

void ChildWindow::FormClose() {
    if (number_ > 0 && number_ < kWindowSlots && ctx.Windows[number_] == this) {
        ctx.WindowCaptions[number_].clear();
        ctx.Windows[number_] = nullptr;
    }
}

QString childWindowCaption(int number) {
    static const QStringList captions{QStringLiteral("Корпусы"),
                                      QStringLiteral("Аудитории"),
                                      QStringLiteral("Выходные дни преподавателей"),
                                      QStringLiteral("Выходные дни групп"),
                                      QStringLiteral("Нерабочие дни аудиторий"),
                                      QStringLiteral("Дисциплины"),
                                      QStringLiteral("Учебный план"),
                                      QStringLiteral("РАСПИСАНИЕ"),
                                      QStringLiteral("Просмотр занятости")};
    return number >= 1 && number <= captions.size() ? captions.at(number - 1) : QString();
}

std::unique_ptr<ChildWindow> createChildWindowLogic(int number, AppContext& ctx) {
    // The windows arrive here one by one as the program grows.
    switch (number) {
    case TformBuildingList::kNumber:
        return std::make_unique<TformBuildingList>(ctx);
    case TformAuditoryList::kNumber:
        return std::make_unique<TformAuditoryList>(ctx);
    case TformSubject::kNumber:
        return std::make_unique<TformSubject>(ctx);
    case TformDayOffEmployees::kNumber:
        return std::make_unique<TformDayOffEmployees>(ctx);
    case TformDayOffGroups::kNumber:
        return std::make_unique<TformDayOffGroups>(ctx);
    case TformDayOffAuditories::kNumber:
        return std::make_unique<TformDayOffAuditories>(ctx);
    case TformStudyPlan::kNumber:
        return std::make_unique<TformStudyPlan>(ctx);
    case TformSchedule::kNumber:
        return std::make_unique<TformSchedule>(ctx);
    case TformSCHEDULEView::kNumber:
        return std::make_unique<TformSCHEDULEView>(ctx);
    default:
        return nullptr;
    }
}

}  // namespace tt
