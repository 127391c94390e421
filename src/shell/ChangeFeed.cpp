#include "ChangeFeed.h"

#include "DataMod.h"
#include "server/PgDirect.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QUuid>

namespace tt {

namespace {
const QString kChannel = QStringLiteral("tt_changes");
}

QSet<qint64> Change::idsOf(const QString& list) {
    QSet<qint64> ids;
    for (const QStringView part : QStringView(list).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.insert(part.toLongLong());
    return ids;
}

Change Change::fromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('|'));
    Change c;
    if (parts.size() < 7) {
        c.everything = true;
        return c;
    }
    c.year = parts.at(0).toInt();
    c.autumn = parts.at(1).isEmpty() ? -1 : parts.at(1).toInt();
    c.day = parts.at(2).toInt();
    c.pair = parts.at(3).toInt();
    c.groups = idsOf(parts.at(4));
    c.teachers = idsOf(parts.at(5));
    c.auditories = idsOf(parts.at(6));
    return c;
}

ChangeFeed::ChangeFeed(TDM& dm, QObject* parent)
    : QObject(parent), dm_(dm), listenerName_(QStringLiteral("changes-") + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    connect(&timer_, &QTimer::timeout, this, &ChangeFeed::poll);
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

void ChangeFeed::deliver(const Change& change) {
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

void ChangeFeed::start() {
    if (started_)
        return;
    started_ = true;
    lost_ = false;
    subscribeOnConnection();
    timer_.start(dm_.engine() == Engine::PostgreSQL ? postgresMs_ : sqliteMs_);
}

void ChangeFeed::stop() {
    started_ = false;
    timer_.stop();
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
                                            deliver(Change::fromText(payload.toString()));
                                    });
            if (!driver->subscribedToNotifications().contains(kChannel) && !driver->subscribeToNotification(kChannel))
                throw SqlError(QStringLiteral("Не удалось подписаться на изменения расписания."));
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
    if (dm_.engine() == Engine::PostgreSQL)
        checkPostgres();
    else
        pollSqlite();
}

void ChangeFeed::checkPostgres() {
    if (listening_ && !pg::connectionBroken(listener_)) {
        // The usual case: nothing is sent to the server. A notification that reached the
        // connection while the driver was busy waits in libpq's buffer.
        for (const QString& payload : pg::takeNotifications(listener_, kChannel))
            deliver(Change::fromText(payload));
        return;
    }
    // The server closed the connection (libpq saw it): listen again on a new one as soon as the
    // server takes it; whatever changed meanwhile is unknown, so everything may have.
    listening_ = false;
    setLost(true);
    subscribeOnConnection();
    if (listening_) {
        Change all;
        all.everything = true;
        deliver(all);
    }
}

void ChangeFeed::pollSqlite() {
    try {
        QSqlQuery& v = dm_.run(QStringLiteral("PRAGMA data_version"));
        const qint64 version = v.next() ? v.value(0).toLongLong() : -1;
        v.finish();
        if (version == dataVersion_)
            return;
        dataVersion_ = version;
        QSqlQuery& q = dm_.run(QStringLiteral("SELECT ID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, Groups, "
                                              "Teachers, Auditories FROM SCHChangeLog WHERE ID > ? ORDER BY ID"),
                               {lastLogId_});
        QList<Change> changes;
        // A save of a week of non-working slots logs its owner once for each slot: windows hear it once.
        QSet<QString> seen;
        bool missed = false;
        bool first = true;
        while (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            if (first && id != lastLogId_ + 1)
                missed = true;  // the log was trimmed past the rows this client had not read
            first = false;
            lastLogId_ = id;
            QStringList text;
            for (int column = 1; column <= 7; ++column)
                text << q.value(column).toString();
            if (seen.contains(text.join(QLatin1Char('|'))))
                continue;
            seen.insert(text.join(QLatin1Char('|')));
            Change c;
            c.year = q.value(1).toInt();
            c.autumn = q.value(2).isNull() ? -1 : q.value(2).toInt();
            c.day = q.value(3).toInt();
            c.pair = q.value(4).toInt();
            c.groups = Change::idsOf(q.value(5).toString());
            c.teachers = Change::idsOf(q.value(6).toString());
            c.auditories = Change::idsOf(q.value(7).toString());
            changes << c;
        }
        q.finish();
        if (missed) {
            Change all;
            all.everything = true;
            deliver(all);
            return;
        }
        for (const Change& c : changes)
            deliver(c);
    } catch (const SqlError&) {
        // A file that cannot be read now is read at the next look.
    }
}

}  // namespace tt
