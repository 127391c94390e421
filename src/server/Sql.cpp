#include "Sql.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcessEnvironment>
#include <QSqlDriver>
#include <array>
#include <QSqlError>
#include <QSqlRecord>
#include <sqlite3.h>

namespace tt {

DbTarget DbTarget::sqlite(const QString& path) {
    DbTarget t;
    t.engine = Engine::SQLite;
    t.sqlitePath = path;
    return t;
}

DbTarget DbTarget::postgres(const QString& host, int port, const QString& database, const QString& user,
                            const QString& password) {
    DbTarget t;
    t.engine = Engine::PostgreSQL;
    t.host = host;
    t.port = port;
    t.database = database;
    t.user = user;
    t.password = password;
    return t;
}

QString DbTarget::describe() const {
    if (engine == Engine::SQLite)
        return QStringLiteral("SQLite %1").arg(sqlitePath);
    return QStringLiteral("PostgreSQL %1:%2/%3").arg(host).arg(port).arg(database);
}

SqlError::SqlError(const QString& message, const QString& code)
    : std::runtime_error(message.toStdString()), message_(message), code_(code) {}

Engine engineOf(const QSqlDatabase& db) {
    return db.driverName() == QLatin1String("QPSQL") ? Engine::PostgreSQL : Engine::SQLite;
}

SqlError toSqlError(const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("Соединение с базой данных потеряно.");
    return SqlError(text, error.nativeErrorCode());
}

namespace {

// SQLite's own upper() and lower() know only ASCII; the timetable's names are Russian.
void sqliteCaseFunction(sqlite3_context* ctx, int, sqlite3_value** argv, bool upper) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const QString s = QString::fromUtf8(text, sqlite3_value_bytes(argv[0]));
    const QByteArray out = (upper ? s.toUpper() : s.toLower()).toUtf8();
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

void sqliteUpper(sqlite3_context* ctx, int n, sqlite3_value** argv) { sqliteCaseFunction(ctx, n, argv, true); }
void sqliteLower(sqlite3_context* ctx, int n, sqlite3_value** argv) { sqliteCaseFunction(ctx, n, argv, false); }

void prepareSqliteConnection(QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0) {
        sqlite3* raw = *static_cast<sqlite3* const*>(handle.data());
        if (raw) {
            const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
            sqlite3_create_function_v2(raw, "upper", 1, flags, nullptr, sqliteUpper, nullptr, nullptr, nullptr);
            sqlite3_create_function_v2(raw, "lower", 1, flags, nullptr, sqliteLower, nullptr, nullptr, nullptr);
        }
    }
    exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
    exec(db, QStringLiteral("PRAGMA journal_mode = WAL"));
    // In WAL mode NORMAL syncs only at checkpoints: a power failure could take back lessons the
    // clerk was told were saved. FULL syncs the log at every commit.
    exec(db, QStringLiteral("PRAGMA synchronous = FULL"));
    // A timetable of many years is hundreds of megabytes; what the board and the checks read
    // should stay in memory between two uses instead of being read from the file again.
    exec(db, QStringLiteral("PRAGMA cache_size = -65536"));
    exec(db, QStringLiteral("PRAGMA mmap_size = 268435456"));
}

}  // namespace

namespace {

// The TLS settings a PostgreSQL connection goes with: the target's own, else libpq's
// environment, so that the failure message can name what was asked for.
struct TlsChoice {
    QString mode;
    QString rootCert;
    bool required() const {
        return mode == QLatin1String("require") || mode == QLatin1String("verify-ca") ||
               mode == QLatin1String("verify-full");
    }
};

TlsChoice tlsChoiceOf(const DbTarget& target) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    TlsChoice tls;
    tls.mode = (target.sslMode.isEmpty() ? env.value(QStringLiteral("PGSSLMODE")) : target.sslMode).trimmed();
    tls.rootCert = target.sslRootCert.isEmpty() ? env.value(QStringLiteral("PGSSLROOTCERT")) : target.sslRootCert;
    static const QStringList modes{QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                   QStringLiteral("require"), QStringLiteral("verify-ca"),
                                   QStringLiteral("verify-full")};
    if (!tls.mode.isEmpty() && !modes.contains(tls.mode))
        throw SqlError(QStringLiteral("Неизвестный режим защищённого соединения sslmode=%1; допустимы: %2.")
                           .arg(tls.mode, modes.join(QStringLiteral(", "))),
                       QStringLiteral("08001"));
    if (!tls.rootCert.isEmpty() && !QFileInfo(tls.rootCert).isReadable())
        throw SqlError(QStringLiteral("Файл корневого сертификата %1 не найден или недоступен для чтения.").arg(tls.rootCert),
                       QStringLiteral("08001"));
    return tls;
}

// A value in libpq's connection string. Qt turns every ';' of the options into a separator, so a
// value holding one cannot be passed at all.
QString conninfoValue(const QString& value) {
    if (value.contains(QLatin1Char(';')))
        throw SqlError(QStringLiteral("Параметр подключения не может содержать символ «;»: %1").arg(value),
                       QStringLiteral("08001"));
    QString quoted = value;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Made before SQLite opens it, so that the database never exists with wider rights: the lessons
// and the users' password hashes are nobody else's business. SQLite gives its -wal and -shm files
// the rights of the database file.
void createOwnerOnlyFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw SqlError(QStringLiteral("Не удаётся создать файл базы данных %1: %2").arg(path, file.errorString()),
                       QStringLiteral("14"));
}

}  // namespace

QSqlDatabase openDatabase(const DbTarget& target, const QString& connectionName) {
    if (QSqlDatabase::contains(connectionName))
        closeDatabase(connectionName);
    if (target.engine == Engine::SQLite) {
        // Opening a missing file would make an empty database there; only creation may do that.
        if (!target.createFile && !QFileInfo::exists(target.sqlitePath))
            throw SqlError(QStringLiteral("Нет файла базы данных %1.").arg(target.sqlitePath), QStringLiteral("14"));
        if (target.createFile && !QFileInfo::exists(target.sqlitePath))
            createOwnerOnlyFile(target.sqlitePath);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(target.sqlitePath);
        // Writers wait for each other up to the command time-out instead of failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=60000"));
        if (!db.open()) {
            const SqlError err = toSqlError(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connectionName);
            throw err;
        }
        prepareSqliteConnection(db);
        return db;
    }
    const TlsChoice tls = tlsChoiceOf(target);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(target.host);
    db.setPort(target.port);
    db.setDatabaseName(target.database);
    db.setUserName(target.user);
    if (!target.password.isEmpty())
        db.setPassword(target.password);
    // The test cluster and some servers run with synchronous_commit off for speed; the editor's
    // own sessions still ask for commits that are on disk before the clerk is told "saved".
    QString options = QStringLiteral(
        "connect_timeout=10;options='-c statement_timeout=60000 -c plan_cache_mode=force_generic_plan "
        "-c synchronous_commit=on'");
    if (!tls.mode.isEmpty())
        options += QStringLiteral(";sslmode=") + conninfoValue(tls.mode);
    if (!tls.rootCert.isEmpty())
        options += QStringLiteral(";sslrootcert=") + conninfoValue(tls.rootCert);
    db.setConnectOptions(options);
    if (!db.open()) {
        SqlError err = toSqlError(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName);
        if (tls.required())
            err = SqlError(QStringLiteral("Не удалось установить защищённое соединение с сервером %1:%2 (sslmode=%3, "
                                          "корневой сертификат %4). Сервер недоступен или его сертификат не "
                                          "подтверждён этим корневым сертификатом; проверьте SSLMode и SSLRootCert "
                                          "в settings.ini. Ответ: %5")
                               .arg(target.host)
                               .arg(target.port)
                               .arg(tls.mode, tls.rootCert.isEmpty() ? QStringLiteral("по умолчанию libpq") : tls.rootCert,
                                    err.message()),
                           err.code());
        throw err;
    }
    return db;
}

void closeDatabase(const QString& connectionName) {
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isValid()) {
            forgetPreparedStatements(db);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
}

namespace {
// The count lives on the connection's own driver object, so connections never share it.
const char* kStatementCount = "tt_statements_sent";

void countStatement(const QSqlDatabase& db) {
    if (QSqlDriver* driver = db.driver())
        driver->setProperty(kStatementCount, driver->property(kStatementCount).toLongLong() + 1);
}

// Prepared statements of one connection, kept by their text and used again: preparing a
// statement over the lesson view costs more than running it, and on PostgreSQL every prepare
// and deallocate is a round trip of its own. Statements without values (schema changes,
// transaction control; on PostgreSQL reads too) are not prepared; the last few are kept so that
// their results outlive the next such statement.
class StatementCache : public QObject {
public:
    explicit StatementCache(QObject* parent) : QObject(parent) {}
    QHash<QString, QSqlQuery> prepared;
    std::array<QSqlQuery, 8> direct;
    std::size_t next = 0;
    // Statements that failed, freed after the next statement that succeeds: inside a failed
    // PostgreSQL transaction the server would refuse to deallocate them.
    QList<QSqlQuery> failed;
};

StatementCache* cacheOf(const QSqlDatabase& db, bool create) {
    QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    auto* cache = driver->findChild<StatementCache*>(QString(), Qt::FindDirectChildrenOnly);
    if (!cache && create)
        cache = new StatementCache(driver);
    return cache;
}

// The PostgreSQL driver cuts a text at a NUL character and leaves its quote open; the server
// stores no NUL in text anyway. Such a value is refused with the server's own code for it.
void refuseNul(const QVariantList& values) {
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            throw SqlError(QStringLiteral("Значение содержит символ с кодом 0, который нельзя сохранить в базе данных."),
                           QStringLiteral("22021"));
    }
}
}  // namespace

qint64 statementsSent(const QSqlDatabase& db) {
    const QSqlDriver* driver = db.driver();
    return driver ? driver->property(kStatementCount).toLongLong() : 0;
}

void forgetPreparedStatements(const QSqlDatabase& db) {
    if (StatementCache* cache = cacheOf(db, false))
        delete cache;
}

// An SQLite statement that is not reset keeps its read snapshot, and with it the whole
// connection would go on seeing the data of that moment. Every statement of the connection is
// therefore reset before the next one runs: a caller reads one result at a time.
static void resetOthers(StatementCache& cache) {
    for (QSqlQuery& q : cache.prepared)
        if (q.isActive())
            q.finish();
    for (QSqlQuery& q : cache.direct)
        if (q.isActive())
            q.finish();
}

QSqlQuery& exec(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    refuseNul(values);
    StatementCache* cache = cacheOf(db, true);
    if (engineOf(db) == Engine::SQLite)
        resetOthers(*cache);
    countStatement(db);
    // On SQLite a read without values is prepared like any other: the windows run the same few
    // again and again, and parsing them each time would cost more than running them. (PostgreSQL
    // sends such a text in one round trip either way.)
    const bool sqliteRead = engineOf(db) == Engine::SQLite &&
                            (sql.startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive) ||
                             sql.startsWith(QLatin1String("WITH"), Qt::CaseInsensitive));
    if (values.isEmpty() && !sqliteRead) {
        QSqlQuery& q = cache->direct[cache->next++ % cache->direct.size()];
        q = QSqlQuery(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw toSqlError(q.lastError());
        cache->failed.clear();
        return q;
    }
    auto it = cache->prepared.find(sql);
    if (it == cache->prepared.end()) {
        // Texts that differ only in the length of a value list add up; keep the cache small by
        // dropping the statements nobody is reading now.
        if (cache->prepared.size() >= 256) {
            for (auto old = cache->prepared.begin(); old != cache->prepared.end();)
                old = old->isActive() ? std::next(old) : cache->prepared.erase(old);
        }
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw toSqlError(q.lastError());
        it = cache->prepared.insert(sql, std::move(q));
    }
    QSqlQuery& q = *it;
    q.finish();
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    if (!q.exec()) {
        const SqlError error = toSqlError(q.lastError());
        // A statement that failed may be what broke (a dropped connection, a changed table):
        // prepare it again next time.
        cache->failed.append(std::move(*it));
        cache->prepared.erase(it);
        throw error;
    }
    cache->failed.clear();
    return q;
}

QVariant scalar(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    QSqlQuery& q = exec(db, sql, values);
    QVariant value = q.next() ? q.value(0) : QVariant();
    q.finish();
    return value;
}

Transaction::Transaction(QSqlDatabase db) : db_(std::move(db)) {
    exec(db_, engineOf(db_) == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
    open_ = true;
}

Transaction::~Transaction() {
    if (open_) {
        QSqlQuery q(db_);
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

void Transaction::commit() {
    exec(db_, QStringLiteral("COMMIT"));
    open_ = false;
}

void Transaction::rollback() {
    if (open_) {
        open_ = false;
        exec(db_, QStringLiteral("ROLLBACK"));
    }
}

}  // namespace tt
