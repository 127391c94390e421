#pragma once
// What other clerks changed, for the open windows to follow. Every lesson write and every save of
// non-working slots leaves a row in the change log (SCHChangeLog), written only by the database's
// own triggers. On PostgreSQL the writing transaction also sends a notification on the channel
// tt_changes that names the row's id; the feed listens on a connection of its own to the data
// module's server and database (the data module's connection reads forward-only results, during
// which Qt's driver loses notifications), through the Qt driver's notifications, and sends
// nothing to the server while the connection is well. A notification is only a hint: anyone who
// can connect may send one, so the feed reads the rows it names and delivers what they say,
// ignoring a name that no row has or that was delivered already. On SQLite the feed watches the
// database's files (the write-ahead log a commit appends to, the file itself and its folder,
// through the system's file notifications): when they change it reads the database's change
// counter (PRAGMA data_version) and, when another connection has committed, the new rows of the
// change log. While nothing changes it reads nothing; a few times a second it compares the
// files' sizes and times, in case the system's notifications do not reach it (a network disk).
// The log is read at most a few times a second whatever arrives, and the changes of one read
// are one batch, after which a window refreshes once.
// A lost server connection is reported; when it is back the feed listens again and reports a
// change of everything, since changes may have been missed meanwhile.

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <functional>
#include <map>
#include <memory>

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
    // The ids of a list as the change log's columns carry them: ",3,17,".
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
    // How often SQLite's files are compared with what they were (no database read), and how often
    // the PostgreSQL connection's client-side state is looked at (no server round trip).
    void setPollInterval(int sqliteMs, int postgresMs);

    // Windows subscribe to the changes; the token unsubscribes.
    int subscribe(std::function<void(const Change&)> handler);
    void unsubscribe(int token);

    // One look now, as the timer does (tests and the benchmark call it while waiting).
    void poll();
    // Whether the feed is listening now (false while the server connection is lost).
    bool listening() const { return listening_; }

    // The number of the batch being delivered (or last delivered): a window that refreshed for one
    // change of a batch has read the others too.
    quint64 batch() const { return batch_; }
    // The least time between two reads of the change log, and how long until the next may be.
    void setMinimumLookGap(int ms) { minLookGapMs_ = qMax(0, ms); }
    int msUntilNextLook() const;
    // How many times the change log was read (the benchmark and the tests count them).
    int logReads() const { return logReads_; }

signals:
    void changed(const tt::Change& change);
    // The server connection was lost (the text says so) or is back (empty text).
    void connectionStateChanged(const QString& message);

private:
    void deliver(const QList<Change>& changes);
    void deliverEverything();
    // A PostgreSQL notification's text: the id of a change-log row, as far as anyone can tell.
    void takeHint(const QString& payload);
    void requestLook();
    // A look the timer or a notice asked for: the rows named (PostgreSQL), the change counter (SQLite).
    void look();
    void watchSqliteFiles();
    // SQLite: the sizes and times of the database's files; a change means someone wrote.
    QString sqliteFilesState() const;
    void readNamedRows();
    static Change changeOfRow(const QSqlQuery& row);
    // Whether no row of this read said the same before (seen keeps what was said).
    static bool firstOfItsKind(const QSqlQuery& row, QSet<QString>& seen);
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
    QTimer lookTimer_;
    QElapsedTimer lastLook_;
    int minLookGapMs_ = 200;
    int logReads_ = 0;
    quint64 batch_ = 0;
    // SQLite: the watched database file, what its files were at the last look, and the looks
    // still to make after a notice that found no commit yet (the log is written before the
    // commit is marked in the shared index, which the system does not report).
    std::unique_ptr<QFileSystemWatcher> watcher_;
    QString sqlitePath_;
    QString sqliteState_;
    int settleLooks_ = 0;
    // PostgreSQL: the ids named by notifications and not read yet, those delivered, and the id at
    // or below which every row is old news.
    QSet<qint64> pendingIds_;
    QSet<qint64> deliveredIds_;
    qint64 floorId_ = 0;
    std::map<int, std::function<void(const Change&)>> handlers_;
    QMetaObject::Connection notification_;
    QString listenerName_;
    QSqlDatabase listener_;
    void closeListener();
};

}  // namespace tt
