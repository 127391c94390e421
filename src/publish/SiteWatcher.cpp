/*
 * Keeps a published site current: the constructor builds a SitePublisher on the data module's
 * connection, takes the given change feed or makes its own, starts it, subscribes and publishes
 * the whole site. Each change the feed then delivers goes to publishChange, and its outcome goes
 * to reported.
 */
#include "SiteWatcher.h"

#include "server/Sql.h"
#include "shell/ChangeFeed.h"
#include "shell/DataMod.h"

#include <QElapsedTimer>

namespace tt {

SiteWatcher::SiteWatcher(TDM& dm, PublishRequest request, ChangeFeed* feed) : dm_(dm), feed_(feed) {
    publisher_ = std::make_unique<SitePublisher>(dm_.connection(), std::move(request));
    if (!feed_) {
        ownFeed_ = std::make_unique<ChangeFeed>(dm_);
        feed_ = ownFeed_.get();
    }
    // The feed starts before the first publish: a save committed meanwhile is not lost.
    if (!feed_->started())
        feed_->start();
    token_ = feed_->subscribe([this](const Change& change) { onChange(change); });
    publisher_->publishAll();
}

SiteWatcher::~SiteWatcher() {
    if (feed_)
        feed_->unsubscribe(token_);
}

void SiteWatcher::onChange(const Change& change) {
    QElapsedTimer timer;
    timer.start();
    try {
        const PublishCounts counts = publisher_->publishChange(change);
        // A rewrite that wrote no page and not the index is not reported. A refusal or an SqlError
        // is always reported, with empty counts.
        if (reported && (counts.pages > 0 || counts.index))
            reported(counts, timer.elapsed(), QString());
    } catch (const PublishRefused& e) {
        if (reported)
            reported({}, timer.elapsed(), e.message());
    } catch (const SqlError& e) {
        if (reported)
            reported({}, timer.elapsed(), e.message());
    }
}

}  // namespace tt
