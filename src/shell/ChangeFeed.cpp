#include "ChangeFeed.h"

#include "DataMod.h"
#include "server/PgDirect.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSqlDriver>
#include <algorithm>
#include <QSqlQuery>
#include <QUuid>

namespace tt {

namespace {
const QString kChannel = QStringLiteral("tt_changes");
const QString kLogColumns = QStringLiteral("ID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, Groups, Teachers, Auditories");
// More ids than this waiting to be read are no longer looked up one by one: every row newer
// than the last delivered ones is read instead (the log keeps about a thousand).
constexpr int kMaxNamedIds = 500;
// Delivered ids remembered, so that a notification naming one again is ignored.
constexpr int kMaxDeliveredIds = 4000;
}

QSet<qint64> Change::idsOf(const QString& list) {
    QSet<qint64> ids;
    for (const QStringView part : QStringView(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(part.toLongLong());
    return ids;
}

ChangeFeed::ChangeFeed(TDM& dm, QObject* parent)
    : QObject(parent), dm_(dm), listenerName_(QStringLiteral("changes-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    connect(&timer_, &QTimer::timeout, this, &ChangeFeed::poll);
    lookTimer_.setSingleShot(true);
    connect(&lookTimer_, &QTimer::timeout, this, &ChangeFeed::look);
}

ChangeFeed::~ChangeFeed() { stop(); }

void ChangeFeed::setPollInterval(int sqliteMs, int postgresMs) {
    sqliteMs_ = qMax(10, sqliteMs);
    postgresMs_ = qMax(10, postgresMs);
    if (timer_.isActive())
        timer_.setInterval(dm_.engine() == Engine::PostgreSQL ? postgresMs_ : sqliteMs_);
}

int ChangeFeed::subscribe(std::function<void(const Change&)> handler) {
    const int token = nextToken_++;
    handlers_.emplace(token, std::move(handler));
    return token;
}

void ChangeFeed::unsubscribe(int token) { handlers_.erase(token); }

void ChangeFeed::deliver(const QList<Change>& changes) {
    if (changes.isEmpty())
        return;
    ++batch_;
    for (const Change& change : changes) {
        // A handler may unsubscribe (its window closes) while the changes are handed out.
        std::vector<int> tokens;
        for (const auto& [token, handler] : handlers_)
            tokens.push_back(token);
        for (const int token : tokens) {
            const auto it = handlers_.find(token);
            if (it != handlers_.end())
                it->second(change);
        }
        emit changed(change);
    }
}

void ChangeFeed::deliverEverything() {
    Change all;
    all.everything = true;
    deliver({all});
}

int ChangeFeed::msUntilNextLook() const {
    if (lastLook_.isValid() && lastLook_.elapsed() < minLookGapMs_)
        return int(minLookGapMs_ - lastLook_.elapsed());
    return 0;
}

Change ChangeFeed::changeOfRow(const QSqlQuery& q) {
    Change c;
    c.year = q.value(1).toInt();
    c.autumn = q.value(2).isNull() ? -1 : q.value(2).toInt();
    c.day = q.value(3).toInt();
    c.pair = q.value(4).toInt();
    c.groups = Change::idsOf(q.value(5).toString());
    c.teachers = Change::idsOf(q.value(6).toString());
    c.auditories = Change::idsOf(q.value(7).toString());
    return c;
}

bool ChangeFeed::firstOfItsKind(const QSqlQuery& row, QSet<QString>& seen) {
    // A save of a week of non-working slots logs its owner once for each slot: windows hear it once.
    QStringList text;
    for (int column = 1; column <= 7; ++column)
        text << row.value(column).toString();
    const QString key = text.join(QLatin1Char('|'));
    if (seen.contains(key))
        return false;
    seen.insert(key);
    return true;
}

void ChangeFeed::takeHint(const QString& payload) {
    bool number = false;
    const qint64 id = payload.toLongLong(&number);
    if (!number || id <= floorId_ || deliveredIds_.contains(id))
        return;
    if (pendingIds_.size() <= kMaxNamedIds)
        pendingIds_.insert(id);
    requestLook();
}

void ChangeFeed::requestLook() {
    // Never from inside the driver's notification handler: the read waits for the event loop,
    // and for the least gap since the last read.
    if (!lookTimer_.isActive())
        lookTimer_.start(msUntilNextLook());
}

void ChangeFeed::look() {
    if (!started_)
        return;
    if (dm_.engine() == Engine::PostgreSQL) {
        readNamedRows();
        return;
    }
    if (dm_.inTransaction()) {
        lookTimer_.start(minLookGapMs_);  // the program's own write first
        return;
    }
    lastLook_.restart();
    sqliteState_ = sqliteFilesState();
    const qint64 before = dataVersion_;
    pollSqlite();
    if (dataVersion_ != before) {
        settleLooks_ = 0;
    } else if (settleLooks_ > 0) {
        --settleLooks_;
        lookTimer_.start(settleLooks_ > 0 ? 20 : 100);
    }
}

QString ChangeFeed::sqliteFilesState() const {
    QString state;
    for (const QString& path : {sqlitePath_, sqlitePath_ + QStringLiteral("-wal")}) {
        const QFileInfo info(path);
        state += QString::number(info.exists() ? info.size() : -1) + QLatin1Char('/') +
                 QString::number(info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0) + QLatin1Char(' ');
    }
    return state;
}

void ChangeFeed::watchSqliteFiles() {
    sqlitePath_ = dm_.connectionTarget().sqlitePath;
    watcher_.reset();
    if (sqlitePath_.isEmpty())
        return;
    watcher_ = std::make_unique<QFileSystemWatcher>();
    const auto watchFiles = [this] {
        QStringList paths{sqlitePath_, sqlitePath_ + QStringLiteral("-wal")};
        paths.removeIf([this](const QString& p) { return !QFileInfo::exists(p) || watcher_->files().contains(p); });
        if (!paths.isEmpty())
            watcher_->addPaths(paths);
    };
    const auto noticed = [this, watchFiles] {
        // A log removed at the last close and made again is watched anew.
        watchFiles();
        settleLooks_ = 2;
        requestLook();
    };
    connect(watcher_.get(), &QFileSystemWatcher::fileChanged, this, noticed);
    connect(watcher_.get(), &QFileSystemWatcher::directoryChanged, this, noticed);
    watchFiles();
    watcher_->addPath(QFileInfo(sqlitePath_).absolutePath());
    sqliteState_ = sqliteFilesState();
}

void ChangeFeed::readNamedRows() {
    if (!started_ || !listening_ || pendingIds_.isEmpty())
        return;
    lastLook_.restart();
    const bool tooMany = pendingIds_.size() > kMaxNamedIds;
    QStringList ids;
    if (!tooMany)
        for (const qint64 id : std::as_const(pendingIds_))
            ids << QString::number(id);
    QSqlQuery q(listener_);
    q.setForwardOnly(true);
    const bool prepared =
        q.prepare(tooMany ? QStringLiteral("SELECT %1 FROM SCHChangeLog WHERE ID > ? ORDER BY ID").arg(kLogColumns)
                          : QStringLiteral("SELECT %1 FROM SCHChangeLog WHERE ID > ? AND ID = ANY (CAST(? AS BIGINT[])) "
                                           "ORDER BY ID")
                                .arg(kLogColumns));
    q.addBindValue(floorId_);
    if (!tooMany)
        q.addBindValue(QStringLiteral("{") + ids.join(QLatin1Char(',')) + QStringLiteral("}"));
    ++logReads_;
    if (!prepared || !q.exec())
        return;  // the connection's state is looked at by the next poll; the ids wait
    pendingIds_.clear();
    QList<Change> changes;
    QSet<QString> seen;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (deliveredIds_.contains(id))
            continue;
        deliveredIds_.insert(id);
        if (firstOfItsKind(q, seen))
            changes << changeOfRow(q);
    }
    q.finish();
    if (deliveredIds_.size() > kMaxDeliveredIds) {
        // The oldest half is forgotten: their ids become old news.
        QList<qint64> sorted(deliveredIds_.cbegin(), deliveredIds_.cend());
        std::sort(sorted.begin(), sorted.end());
        const qsizetype drop = sorted.size() / 2;
        floorId_ = qMax(floorId_, sorted.at(drop - 1));
        for (qsizetype i = 0; i < drop; ++i)
            deliveredIds_.remove(sorted.at(i));
    }
    deliver(changes);
}

void ChangeFeed::start() {
    if (started_)
        return;
    started_ = true;
    lost_ = false;
    subscribeOnConnection();
    if (dm_.engine() == Engine::SQLite)
        watchSqliteFiles();
    timer_.start(dm_.engine() == Engine::PostgreSQL ? postgresMs_ : sqliteMs_);
}

void ChangeFeed::stop() {
    started_ = false;
    timer_.stop();
    lookTimer_.stop();
    watcher_.reset();
    closeListener();
    listening_ = false;
}

void ChangeFeed::closeListener() {
    QObject::disconnect(notification_);
    if (!listener_.isValid())
        return;
    listener_ = QSqlDatabase();
    closeDatabase(listenerName_);
}

void ChangeFeed::subscribeOnConnection() {
    listening_ = false;
    closeListener();
    try {
        if (dm_.engine() == Engine::PostgreSQL) {
            listener_ = openDatabase(dm_.connectionTarget(), listenerName_);
            QSqlDriver* driver = listener_.driver();
            notification_ = connect(driver, &QSqlDriver::notification, this,
                                    [this](const QString& name, QSqlDriver::NotificationSource, const QVariant& payload) {
                                        if (name == kChannel)
                                            takeHint(payload.toString());
                                    });
            if (!driver->subscribedToNotifications().contains(kChannel) && !driver->subscribeToNotification(kChannel))
                throw SqlError(QStringLiteral("Не удалось подписаться на изменения расписания."));
            // Rows already in the log are old news. (Read on the data module's connection: a statement
            // run on the listening one right after LISTEN leaves Qt's driver deaf to notifications.)
            pendingIds_.clear();
            deliveredIds_.clear();
            QSqlQuery& last = dm_.run(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM SCHChangeLog"));
            floorId_ = last.next() ? last.value(0).toLongLong() : 0;
            last.finish();
        } else {
            dm_.connection();
            generation_ = dm_.generation();
            QSqlQuery& v = dm_.run(QStringLiteral("PRAGMA data_version"));
            dataVersion_ = v.next() ? v.value(0).toLongLong() : -1;
            v.finish();
            QSqlQuery& last = dm_.run(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM SCHChangeLog"));
            lastLogId_ = last.next() ? last.value(0).toLongLong() : 0;
            last.finish();
        }
        listening_ = true;
        setLost(false);
    } catch (const SqlError&) {
        closeListener();
        setLost(true);
    }
}

void ChangeFeed::setLost(bool lost) {
    if (lost == lost_)
        return;
    lost_ = lost;
    emit connectionStateChanged(lost ? QStringLiteral("Нет соединения с сервером базы данных: изменения других "
                                                      "пользователей не показываются.")
                                     : QString());
}

void ChangeFeed::poll() {
    if (!started_ || dm_.inTransaction())
        return;
    if (dm_.engine() == Engine::PostgreSQL) {
        checkPostgres();
    } else if (sqlitePath_.isEmpty() || sqliteFilesState() != sqliteState_) {
        look();
    }
}

void ChangeFeed::checkPostgres() {
    if (listening_ && !pg::connectionBroken(listener_)) {
        // The usual case: nothing is sent to the server. A notification that reached the
        // connection while the driver was busy waits in libpq's buffer.
        for (const QString& payload : pg::takeNotifications(listener_, kChannel))
            takeHint(payload);
        return;
    }
    // The server closed the connection (libpq saw it): listen again on a new one as soon as the
    // server takes it; whatever changed meanwhile is unknown, so everything may have.
    listening_ = false;
    setLost(true);
    subscribeOnConnection();
    if (listening_)
        deliverEverything();
}

void ChangeFeed::pollSqlite() {
    try {
        QSqlQuery& v = dm_.run(QStringLiteral("PRAGMA data_version"));
        const qint64 version = v.next() ? v.value(0).toLongLong() : -1;
        v.finish();
        if (version == dataVersion_)
            return;
        dataVersion_ = version;
        ++logReads_;
        QSqlQuery& q = dm_.run(QStringLiteral("SELECT %1 FROM SCHChangeLog WHERE ID > ? ORDER BY ID").arg(kLogColumns),
                               {lastLogId_});
        QList<Change> changes;
        QSet<QString> seen;
        bool missed = false;
        bool first = true;
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            if (first && id != lastLogId_ + 1)
                missed = true;  // the log was trimmed past the rows this client had not read
            first = false;
            lastLogId_ = id;
            if (firstOfItsKind(q, seen))
                changes << changeOfRow(q);
        }
        q.finish();
        if (missed) {
            deliverEverything();
            return;
        }
        deliver(changes);
    } catch (const SqlError&) {
        // A file that cannot be read now is read at the next look.
    }
}

}  // namespace tt
