#pragma once
// Keeps a published site current: follows the change feed of the data module's database and,
// after each batch of changes, rewrites the pages and calendars of the groups, teachers and
// auditories the changes name (SitePublisher::publishChange). A moved lesson's change log row
// names its owners before and after the move, so both pages follow it.

#include "SitePublisher.h"

#include <QObject>
#include <QTextStream>
#include <functional>
#include <memory>

namespace tt {

class ChangeFeed;
class TDM;

class SiteWatcher : public QObject {
    Q_OBJECT
public:
    // Publishes the whole site first, then follows the feed (made here when feed is null).
    SiteWatcher(TDM& dm, PublishRequest request, ChangeFeed* feed = nullptr);
    ~SiteWatcher() override;

    SitePublisher& publisher() { return *publisher_; }
    // Called after each rewrite, with what it wrote and how long it took (ms), or with the
    // failure's text (a Russian sentence) when it failed; the watcher goes on either way.
    std::function<void(const PublishCounts& counts, qint64 ms, const QString& failure)> reported;

private:
    void onChange(const Change& change);
    TDM& dm_;
    std::unique_ptr<ChangeFeed> ownFeed_;
    ChangeFeed* feed_ = nullptr;
    int token_ = 0;
    std::unique_ptr<SitePublisher> publisher_;
};

}  // namespace tt
