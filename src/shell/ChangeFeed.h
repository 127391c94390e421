#pragma once
// What other clerks changed, for the open windows to follow. On PostgreSQL every lesson write and
// every save of non-working slots announces itself with NOTIFY on the channel tt_changes from
// the writing transaction; the feed listens on a connection of its own to the data module's
// server and database (the data module's connection reads forward-only results, during which
// Qt's driver loses notifications), through the Qt driver's notifications, and sends nothing to
// the server while the connection is well. On
// SQLite the feed looks at the database's change counter (PRAGMA data_version) a few times a
// second and, when another connection has committed, reads the new rows of the change log.
// A lost server connection is reported; when it is back the feed listens again and reports a
// change of everything, since changes may have been missed meanwhile.

#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QTimer>
#include <functional>
#include <map>

namespace tt {

class TDM;

struct Change {
    bool everything = false;  // anything may have changed (changes were missed)
    int year = 0;
    int autumn = -1;
    int day = 0;   // 0: any day
    int pair = 0;  // 0: any pair
    QSet<qint64> groups;
    QSet<qint64> teachers;
    QSet<qint64> auditories;

    // Whether the change can touch the year and semester (autumn 1, spring 0).
    bool inSemester(int yearId, int autumnFlag) const {
        return everything || ((year == 0 || year == yearId) && (autumn < 0 || autumn == autumnFlag));
    }
    // The change as the notification's payload and the log's columns carry it:
    // "year|autumn|day|pair|,groups,|,teachers,|,auditories,".
    static Change fromText(const QString& text);
    static QSet<qint64> idsOf(const QString& list);
};

class ChangeFeed : public QObject {
    Q_OBJECT
public:
    explicit ChangeFeed(TDM& dm, QObject* parent = nullptr);
    ~ChangeFeed() override;

    // Starts following the data module's connection (opened already); stop() ends it.
    void start();
    void stop();
    bool started() const { return started_; }
    // How often SQLite's change counter is read, and how often the PostgreSQL connection's
    // client-side state is looked at (no server round trip).
    void setPollInterval(int sqliteMs, int postgresMs);

    // Windows subscribe to the changes; the token unsubscribes.
    int subscribe(std::function<void(const Change&)> handler);
    void unsubscribe(int token);

    // One look now, as the timer does (tests and the benchmark call it while waiting).
    void poll();
    // Whether the feed is listening now (false while the server connection is lost).
    bool listening() const { return listening_; }

signals:
    void changed(const tt::Change& change);
    // The server connection was lost (the text says so) or is back (empty text).
    void connectionStateChanged(const QString& message);

private:
    void deliver(const Change& change);
    void subscribeOnConnection();
    void pollSqlite();
    void checkPostgres();
    void setLost(bool lost);

    TDM& dm_;
    QTimer timer_;
    bool started_ = false;
    bool listening_ = false;
    bool lost_ = false;
    quint64 generation_ = 0;
    qint64 dataVersion_ = -1;
    qint64 lastLogId_ = 0;
    int sqliteMs_ = 300;
    int postgresMs_ = 1000;
    int nextToken_ = 1;
    std::map<int, std::function<void(const Change&)>> handlers_;
    QMetaObject::Connection notification_;
    QString listenerName_;
    QSqlDatabase listener_;
    void closeListener();
};

}  // namespace tt
