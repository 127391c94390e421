#include "Provisioning.h"

#include "PasswordStore.h"
#include "Schema.h"
#include "shell/md5.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace tt::provision {

namespace {

constexpr int kMaxDatabaseName = 14;

QString loginRole(const QString& database) { return database + QStringLiteral("_login"); }
QString clerkRole(const QString& database) { return database + QStringLiteral("_clerk"); }

void setSetting(const QSqlDatabase& db, const QString& name, const QString& value) {
    exec(db, QStringLiteral("DELETE FROM zur_settings WHERE name = ?"), {name});
    exec(db, QStringLiteral("INSERT INTO zur_settings (name, value) VALUES (?, ?)"), {name, value});
}

void writeServerSettings(const QSqlDatabase& db, const QString& stageLogin, const QString& stagePassword) {
    setSetting(db, QStringLiteral("stage_two_login"), ScrambleText(stageLogin));
    setSetting(db, QStringLiteral("stage_two_password"), ScrambleText(stagePassword));
    setSetting(db, QStringLiteral("required_version"), QString::number(2));
}

// Role passwords go into DDL text, which takes no bound values: they are ours and hold only
// letters and digits.
void createOrResetRole(const QSqlDatabase& admin, const QString& role, const QString& password) {
    const bool exists = !scalar(admin, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}).isNull();
    exec(admin, QStringLiteral("%1 ROLE \"%2\" LOGIN PASSWORD '%3'")
                    .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), role, password));
}

void applyPostgresRights(const QSqlDatabase& db, const QString& database) {
    QString script = schema::scriptText(QStringLiteral("postgres_security.sql"), Engine::PostgreSQL);
    script.replace(QStringLiteral("@LOGIN_ROLE@"), QLatin1Char('"') + loginRole(database) + QLatin1Char('"'));
    script.replace(QStringLiteral("@CLERK_ROLE@"), QLatin1Char('"') + clerkRole(database) + QLatin1Char('"'));
    script.replace(QStringLiteral("@PASSWORD_LIFETIME_DAYS@"), QString::number(password::kLifetimeDays));
    for (const QString& stmt : schema::splitStatements(script))
        exec(db, stmt);
}

QString storedHash(const QSqlDatabase& db, const QString& digest) {
    if (engineOf(db) == Engine::SQLite)
        return password::hashForStorage(digest);
    return scalar(db, QStringLiteral("SELECT crypt(?, gen_salt('bf', 8))"), {digest}).toString();
}

qint64 userId(const QSqlDatabase& db, const QString& login) {
    const QVariant id = scalar(db, QStringLiteral("SELECT id_ZUR_user FROM ZUR_User WHERE login = ?"), {login});
    if (id.isNull())
        throw schema::SchemaError(QStringLiteral("Нет пользователя «%1».").arg(login.left(50)));
    return id.toLongLong();
}

}  // namespace

void checkDatabaseName(const QString& name) {
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]*$"));
    if (!re.match(name).hasMatch() || name.size() > kMaxDatabaseName)
        throw schema::SchemaError(QStringLiteral("Имя базы данных «%1» не подходит: нужны строчные латинские буквы, "
                                                 "цифры и '_', не длиннее %2 символов.")
                                      .arg(name.left(40))
                                      .arg(kMaxDatabaseName));
}

void checkLogin(const QString& login) {
    if (login.trimmed().isEmpty() || login.size() > 50)
        throw schema::SchemaError(QStringLiteral("Логин должен быть от 1 до 50 символов."));
}

TFirstConnectInfo createSqlite(const QString& path) {
    if (QFileInfo::exists(path))
        throw schema::SchemaError(QStringLiteral("Файл %1 уже существует.").arg(path));
    const QString name = QStringLiteral("provision-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        DbTarget target = DbTarget::sqlite(path);
        target.createFile = true;
        QSqlDatabase db = openDatabase(target, name);
        schema::create(db);
        writeServerSettings(db, QStringLiteral("embedded"), QString());
    }
    closeDatabase(name);
    TFirstConnectInfo info;
    info.Login = QStringLiteral("embedded");
    info.SQL = QString::fromLatin1(kEmbeddedServerName);
    info.DB = QFileInfo(path).fileName();
    return info;
}

TFirstConnectInfo createPostgres(const DbTarget& admin, const QString& database) {
    checkDatabaseName(database);
    const QString loginPassword = password::randomPassword(16);
    const QString clerkPassword = password::randomPassword(16);
    const QString adminName = QStringLiteral("provision-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DbTarget maintenance = admin;
    maintenance.database = QStringLiteral("postgres");
    {
        QSqlDatabase server = openDatabase(maintenance, adminName);
        exec(server, QStringLiteral("CREATE DATABASE \"%1\"").arg(database));
        createOrResetRole(server, loginRole(database), loginPassword);
        createOrResetRole(server, clerkRole(database), clerkPassword);
        exec(server, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE \"%1\" FROM PUBLIC").arg(database));
        exec(server, QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO \"%2\", \"%3\"")
                         .arg(database, loginRole(database), clerkRole(database)));
    }
    closeDatabase(adminName);
    DbTarget target = admin;
    target.database = database;
    {
        QSqlDatabase db = openDatabase(target, adminName);
        schema::create(db);
        Transaction tx(db);
        applyPostgresRights(db, database);
        writeServerSettings(db, clerkRole(database), clerkPassword);
        tx.commit();
    }
    closeDatabase(adminName);
    TFirstConnectInfo info;
    info.Login = loginRole(database);
    info.Password = loginPassword;
    info.SQL = admin.port == 5432 ? admin.host : admin.host + QLatin1Char(':') + QString::number(admin.port);
    info.DB = database;
    return info;
}

void dropPostgres(const DbTarget& admin, const QString& database) {
    checkDatabaseName(database);
    const QString name = QStringLiteral("provision-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DbTarget maintenance = admin;
    maintenance.database = QStringLiteral("postgres");
    {
        QSqlDatabase server = openDatabase(maintenance, name);
        exec(server, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
        exec(server, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(loginRole(database)));
        exec(server, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(clerkRole(database)));
    }
    closeDatabase(name);
}

void upgrade(const QSqlDatabase& db) {
    schema::upgrade(db);
    if (engineOf(db) == Engine::PostgreSQL) {
        Transaction tx(db);
        applyPostgresRights(db, db.databaseName());
        tx.commit();
    }
}

int addUser(const QSqlDatabase& db, const NewUser& user) {
    checkLogin(user.login);
    Transaction tx(db);
    QSqlQuery& q = exec(db,
                       QStringLiteral("INSERT INTO ZUR_User (login, full_name, must_change, pwd_changed) "
                                      "VALUES (?, ?, ?, CURRENT_TIMESTAMP) RETURNING id_ZUR_user"),
                       {user.login, user.fullName, user.mustChange ? 1 : 0});
    q.next();
    const int id = q.value(0).toInt();
    q.finish();
    exec(db, QStringLiteral("INSERT INTO zur_user_secret (id_ZUR_user, pwd_hash) VALUES (?, ?)"),
         {id, storedHash(db, HashPassword(user.password))});
    if (user.facultyIds.isEmpty()) {
        exec(db, QStringLiteral("INSERT INTO user_faculty (id_login, faculty) SELECT ?, id_faculty FROM faculty"), {id});
    } else {
        for (const int faculty : user.facultyIds)
            exec(db, QStringLiteral("INSERT INTO user_faculty (id_login, faculty) VALUES (?, ?)"), {id, faculty});
    }
    tx.commit();
    return id;
}

void setPassword(const QSqlDatabase& db, const QString& login, const QString& password, bool mustChange) {
    const qint64 id = userId(db, login);
    Transaction tx(db);
    exec(db, QStringLiteral("UPDATE zur_user_secret SET pwd_hash = ? WHERE id_ZUR_user = ?"),
         {storedHash(db, HashPassword(password)), id});
    exec(db, QStringLiteral("UPDATE ZUR_User SET must_change = ?, pwd_changed = CURRENT_TIMESTAMP WHERE id_ZUR_user = ?"),
         {mustChange ? 1 : 0, id});
    tx.commit();
}

void syncIdentities(const QSqlDatabase& db) {
    if (engineOf(db) != Engine::PostgreSQL)
        return;
    QSqlQuery& q = exec(db, QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                                          "WHERE table_schema = current_schema() AND is_identity = 'YES'"));
    QList<QPair<QString, QString>> identities;
    while (q.next())
        identities.append({q.value(0).toString(), q.value(1).toString()});
    q.finish();
    for (const auto& [table, column] : identities) {
        const QString quotedTable = QLatin1Char('"') + table + QLatin1Char('"');
        const QString quotedColumn = QLatin1Char('"') + column + QLatin1Char('"');
        const QVariant maxId = scalar(db, QStringLiteral("SELECT MAX(%1) FROM %2").arg(quotedColumn, quotedTable));
        if (maxId.isNull())
            continue;
        exec(db, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, true)"),
             {quotedTable, column, maxId.toLongLong()});
    }
}

void setLocked(const QSqlDatabase& db, const QString& login, bool locked) {
    exec(db, QStringLiteral("UPDATE ZUR_User SET locked = ? WHERE id_ZUR_user = ?"), {locked ? 1 : 0, userId(db, login)});
}

}  // namespace tt::provision
