/*
 * Ties each numbered window to the shared change feed and to the context's window registry.
 * followChanges() subscribes once, and a change refreshes the window only if affectedBy() accepts
 * it and its batch was not already refreshed for. Closing or destroying the window empties its
 * registry slot.
 */
#include "ChildWindow.h"

#include "ChangeFeed.h"

#include "UnitCommon.h"

#include <QStringList>

namespace tt {

ChildWindow::ChildWindow(AppContext& context, int number, QString caption)
    : ctx(context), number_(number), caption_(std::move(caption)) {}

void ChildWindow::followChanges() {
    // A second call keeps the first token; with no feed there is nothing to follow.
    if (feedToken_ != 0 || !ctx.changeFeed)
        return;
    feedToken_ = ctx.changeFeed->subscribe([this](const Change& change) {
        // One refresh reads everything the window shows: the other changes of its batch too.
        if (refreshedBatch_ == ctx.changeFeed->batch() || !affectedBy(change))
            return;
        // Remembering the batch makes the rest of its changes return early, since this refresh
        // read them too.
        refreshedBatch_ = ctx.changeFeed->batch();
        refreshForChange();
    });
}

// The base accepts only changes of everything; other windows override this to accept narrower
// changes.
bool ChildWindow::affectedBy(const Change& change) const { return change.everything; }

ChildWindow::~ChildWindow() {
    if (feedToken_ != 0 && ctx.changeFeed)
        ctx.changeFeed->unsubscribe(feedToken_);
    // The slot is emptied only while it still holds this window, so a newer window in the same
    // slot stays registered.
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
    // Numbers are 1-based: 1 gives the first caption, while 0 or 10 give an empty string.
    return number >= 1 && number <= captions.size() ? captions.at(number - 1) : QString();
}

}  // namespace tt
