/*
 * Creates timetable databases on SQLite or PostgreSQL and manages their accounts: users,
 * passwords, locks, server roles and identity sequences. On PostgreSQL, createPostgres first works
 * in the maintenance database "postgres" to create the database, the shared login role and the
 * clerks' group role. It then reconnects to the new database to build the schema and run the
 * rights script in one transaction. That script run writes the clerk_role setting, which
 * clerkAccount needs before any per-clerk server account can be made. Password hashes and account
 * secrets go through execUnlogged or pg::execParams, so their values stay out of the statement
 * text.
 */
#include "Provisioning.h"

#include "ConflictChecks.h"

#include "PasswordStore.h"
#include "PgDirect.h"
#include "Schema.h"
#include "base/md5.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

namespace tt::provision {

namespace {

// Upper bound for checkDatabaseName; role names are built from the database name by appending
// suffixes such as "_login", "_clerk" or "_u" plus a user id.
constexpr int kMaxDatabaseName = 14;

// For a database "sched" these give "sched_login" and "sched_clerk".
QString loginRole(const QString& database) { return database + QStringLiteral("_login"); }
QString clerkRole(const QString& database) { return database + QStringLiteral("_clerk"); }

// A statement whose values must not reach the server log (password hashes, account passwords):
// on PostgreSQL they travel as protocol parameters, which the server does not log; Qt's driver
// would write them into the text of its EXECUTE.
void execUnlogged(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    // Other engines take the ordinary bound call unchanged.
    if (engineOf(db) != Engine::PostgreSQL) {
        exec(db, sql, values);
        return;
    }
    // Each '?' becomes $1, $2, … in order of appearance, so "SET a = ? WHERE b = ?" turns into
    // "SET a = $1 WHERE b = $2", matching values[0] and values[1].
    QString numbered;
    int n = 0;
    for (const QChar c : sql)
        numbered += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
    pg::execParams(db, numbered, values);
}

// The second-stage password is among the settings.
void setSetting(const QSqlDatabase& db, const QString& name, const QString& value) {
    // Delete followed by insert works on both engines and leaves one row for the name.
    execUnlogged(db, QStringLiteral("DELETE FROM zur_settings WHERE name = ?"), {name});
    execUnlogged(db, QStringLiteral("INSERT INTO zur_settings (name, value) VALUES (?, ?)"), {name, value});
}

// SQLite hands out the second stage from these settings; PostgreSQL gives each clerk an account
// of their own (clerkAccount below).
void writeServerSettings(const QSqlDatabase& db, const QString& stageLogin, const QString& stagePassword) {
    // Login and password are stored scrambled with ScrambleText; required_version is written as 2.
    setSetting(db, QStringLiteral("stage_two_login"), ScrambleText(stageLogin));
    setSetting(db, QStringLiteral("stage_two_password"), ScrambleText(stagePassword));
    setSetting(db, QStringLiteral("required_version"), QString::number(2));
}

// DDL takes no bound values, and its text may reach the server log: the server is given the
// password's SCRAM verifier, never the password (which would also be stored as given).
void createOrResetRole(const QSqlDatabase& admin, const QString& role, const QString& password,
                       QString verifier = {}) {
    // clerkAccount passes its own verifier, so the role and the zur_user_secret row hold the same
    // one.
    if (verifier.isEmpty())
        verifier = password::scramVerifier(password);
    // Choosing ALTER over CREATE for an existing role lets provisioning run again and reset the
    // password instead of failing.
    const bool exists = !scalar(admin, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}).isNull();
    exec(admin, QStringLiteral("%1 ROLE \"%2\" LOGIN PASSWORD '%3'")
                    .arg(exists ? QStringLiteral("ALTER") : QStringLiteral("CREATE"), role, verifier));
}

// The clerks' group role: it holds the rights and logs in nobody.
void createGroupRole(const QSqlDatabase& admin, const QString& role) {
    // The group is only created, never altered; an existing role of that name is kept as it is.
    const bool exists = !scalar(admin, QStringLiteral("SELECT 1 FROM pg_roles WHERE rolname = ?"), {role}).isNull();
    if (!exists)
        exec(admin, QStringLiteral("CREATE ROLE \"%1\" NOLOGIN").arg(role));
}

// A clerk's own server account, a member of the clerks' group. Its password is random and known
// only to the login function (scrambled, with its SCRAM verifier). Database copies (tests) keep
// the group of the database they were copied from, so the group's name is read from the settings.
void clerkAccount(const QSqlDatabase& db, qint64 userId) {
    // A missing setting yields a null value, whose string is empty, so both cases reach the
    // refusal below.
    const QString group = scalar(db, QStringLiteral("SELECT value FROM zur_settings WHERE name = 'clerk_role'")).toString();
    if (group.isEmpty())
        throw schema::SchemaError(QStringLiteral("В базе данных не записана группа диспетчеров: обновите её командой "
                                                 "timetable-admin upgrade."));
    // Database "sched" and user 7 give the role "sched_u7".
    const QString role = db.databaseName() + QStringLiteral("_u") + QString::number(userId);
    const QString secret = password::randomPassword(24);
    const QString verifier = password::scramVerifier(secret);
    createOrResetRole(db, role, secret, verifier);
    // Membership is checked first so the GRANT is issued only once per account.
    const bool member = !scalar(db,
                                QStringLiteral("SELECT 1 FROM pg_auth_members a JOIN pg_roles m ON m.oid = a.member "
                                               "JOIN pg_roles g ON g.oid = a.roleid WHERE m.rolname = ? AND g.rolname = ?"),
                                {role, group})
                             .isNull();
    if (!member)
        exec(db, QStringLiteral("GRANT \"%1\" TO \"%2\"").arg(group, role));
    // Runs through execParams directly, because this path is PostgreSQL-only and the secret must
    // not appear in statement text.
    pg::execParams(db,
                   QStringLiteral("UPDATE zur_user_secret SET db_role = $1, db_stage_login = $2, db_stage_password = $3, "
                                  "db_verifier = $4 WHERE id_zur_user = $5"),
                   {role, ScrambleText(role), ScrambleText(secret), verifier, userId});
}

// Fills the placeholders of postgres_security.sql and runs it, then gives each clerk without a
// server account one of their own.
void applyPostgresRights(const QSqlDatabase& db, const QString& database) {
    QString script = schema::scriptText(QStringLiteral("postgres_security.sql"), Engine::PostgreSQL);
    // Identifiers are substituted double-quoted; only @CLERK_ROLE_NAME@ receives the bare name.
    script.replace(QStringLiteral("@LOGIN_ROLE@"), QLatin1Char('"') + loginRole(database) + QLatin1Char('"'));
    script.replace(QStringLiteral("@CLERK_ROLE_NAME@"), clerkRole(database));
    script.replace(QStringLiteral("@CLERK_ROLE@"), QLatin1Char('"') + clerkRole(database) + QLatin1Char('"'));
    script.replace(QStringLiteral("@DATABASE@"), QLatin1Char('"') + database + QLatin1Char('"'));
    script.replace(QStringLiteral("@PASSWORD_LIFETIME_DAYS@"), QString::number(password::kLifetimeDays));
    script.replace(QStringLiteral("@BCRYPT_COST@"), QString::number(password::kDefaultBcryptCost));
    script.replace(QStringLiteral("@MAX_FAILURES@"), QString::number(password::kDefaultMaxFailures));
    script.replace(QStringLiteral("@LOCK_MINUTES@"), QString::number(password::kDefaultLockMinutes));
    script.replace(QStringLiteral("@FAILURE_DELAY_MS@"), QString::number(password::kDefaultFailureDelayMs));
    script.replace(QStringLiteral("@SLOT_LOCK_CLASS@"), QString::number(conflicts::kSlotLockClass));
    // The statements run one at a time, in script order.
    for (const QString& stmt : schema::splitStatements(script))
        exec(db, stmt);
    // Must precede the loop below, since clerkAccount reads this setting and refuses without it.
    setSetting(db, QStringLiteral("clerk_role"), clerkRole(database));
    // Clerks added before every clerk had an account of their own get one now.
    QSqlQuery& q = exec(db, QStringLiteral("SELECT id_ZUR_user FROM zur_user_secret WHERE db_role IS NULL"));
    // All ids are read and the query finished before clerkAccount issues further statements on the
    // same connection.
    QList<qint64> users;
    while (q.next())
        users << q.value(0).toLongLong();
    q.finish();
    for (const qint64 id : users)
        clerkAccount(db, id);
}

// Called before any transaction is open (see pg::keepParametersOutOfLog).
QString storedHash(const QSqlDatabase& db, const QString& digest) {
    // SQLite hashes in the program, using the password_rounds setting for the number of rounds.
    if (engineOf(db) == Engine::SQLite)
        return password::hashForStorage(
            digest, password::setting(db, QStringLiteral("password_rounds"), password::kDefaultPbkdf2Rounds));
    // PostgreSQL hashes on the server with crypt and a bcrypt salt; the cost is clamped to 4..31,
    // so a setting of 40 becomes 31 and one of 2 becomes 4.
    const int cost = password::setting(db, QStringLiteral("password_bf_cost"), password::kDefaultBcryptCost);
    pg::keepParametersOutOfLog(db);
    // The hash is the first column of the first row; with no row the result is an empty string.
    return pg::execParams(db, QStringLiteral("SELECT crypt($1, gen_salt('bf', $2::integer))"),
                          {digest, qBound(4, cost, 31)})
        .rows.value(0)
        .value(0)
        .toString();
}

qint64 userId(const QSqlDatabase& db, const QString& login) {
    const QVariant id = scalar(db, QStringLiteral("SELECT id_ZUR_user FROM ZUR_User WHERE login = ?"), {login});
    // The login is cut to 50 characters in the message.
    if (id.isNull())
        throw schema::SchemaError(QStringLiteral("Нет пользователя «%1».").arg(login.left(50)));
    return id.toLongLong();
}

}  // namespace

// Two pg_hba.conf lines: the shared login role may connect with trust, and members of the clerk
// group ("+" prefix) must use scram-sha-256.
QStringList hbaRules(const QString& database, const QString& network) {
    return {QStringLiteral("host  %1  %2  %3  trust").arg(database, loginRole(database), network),
            QStringLiteral("host  %1  +%2  %3  scram-sha-256").arg(database, clerkRole(database), network)};
}

void checkDatabaseName(const QString& name) {
    // The name must start with a lowercase letter followed by lowercase letters, digits or '_':
    // "sched_1" passes, "Sched" and "1sched" fail. The name is later spliced into quoted DDL and
    // role names.
    static const QRegularExpression re(QStringLiteral("^[a-z][a-z0-9_]*$"));
    if (!re.match(name).hasMatch() || name.size() > kMaxDatabaseName)
        throw schema::SchemaError(QStringLiteral("Имя базы данных «%1» не подходит: нужны строчные латинские буквы, "
                                                 "цифры и '_', не длиннее %2 символов.")
                                      .arg(name.left(40))
                                      .arg(kMaxDatabaseName));
}

void checkLogin(const QString& login) {
    // A login of spaces only is refused; the length limit counts the untrimmed text.
    if (login.trimmed().isEmpty() || login.size() > 50)
        throw schema::SchemaError(QStringLiteral("Логин должен быть от 1 до 50 символов."));
}

void checkPassword(const QString& password) {
    if (!password::fitsCodePage(password))
        throw schema::SchemaError(password::codePageRefusal());
}

TFirstConnectInfo createSqlite(const QString& path) {
    // An existing file is never overwritten or reused.
    if (QFileInfo::exists(path))
        throw schema::SchemaError(QStringLiteral("Файл %1 уже существует.").arg(path));
    // A UUID-based connection name keeps this connection apart from any other open one.
    const QString name = QStringLiteral("provision-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        DbTarget target = DbTarget::sqlite(path);
        target.createFile = true;
        QSqlDatabase db = openDatabase(target, name);
        schema::create(db);
        // SQLite's second stage uses the login "embedded" with an empty password.
        writeServerSettings(db, QStringLiteral("embedded"), QString());
    }
    closeDatabase(name);
    TFirstConnectInfo info;
    info.Login = QStringLiteral("embedded");
    // DB carries only the file name, not the directory.
    info.SQL = QString::fromLatin1(kEmbeddedServerName);
    info.DB = QFileInfo(path).fileName();
    return info;
}

TFirstConnectInfo createPostgres(const DbTarget& admin, const QString& database) {
    checkDatabaseName(database);
    // Random password of the shared login role; it is returned in the info and stored nowhere else
    // here.
    const QString loginPassword = password::randomPassword(16);
    const QString adminName = QStringLiteral("provision-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DbTarget maintenance = admin;
    // The target database does not exist yet, so this stage connects to "postgres".
    maintenance.database = QStringLiteral("postgres");
    {
        QSqlDatabase server = openDatabase(maintenance, adminName);
        exec(server, QStringLiteral("CREATE DATABASE \"%1\"").arg(database));
        // Every session of the new database, this program's included, keeps statement
        // parameters out of the server log (postgres_security.sql sets the same again).
        exec(server, QStringLiteral("ALTER DATABASE \"%1\" SET log_parameter_max_length = 0").arg(database));
        exec(server, QStringLiteral("ALTER DATABASE \"%1\" SET log_parameter_max_length_on_error = 0").arg(database));
        createOrResetRole(server, loginRole(database), loginPassword);
        createGroupRole(server, clerkRole(database));
        // Only the login role and the clerk group keep CONNECT; PUBLIC loses CONNECT and
        // TEMPORARY.
        exec(server, QStringLiteral("REVOKE CONNECT, TEMPORARY ON DATABASE \"%1\" FROM PUBLIC").arg(database));
        exec(server, QStringLiteral("GRANT CONNECT ON DATABASE \"%1\" TO \"%2\", \"%3\"")
                         .arg(database, loginRole(database), clerkRole(database)));
    }
    // Closed before the same connection name is opened again on the new database.
    closeDatabase(adminName);
    DbTarget target = admin;
    target.database = database;
    {
        QSqlDatabase db = openDatabase(target, adminName);
        // Set before the schema and the rights script run on this session.
        pg::keepParametersOutOfLog(db);
        schema::create(db);
        // Rights, clerk accounts and the version setting commit together.
        Transaction tx(db);
        applyPostgresRights(db, database);
        setSetting(db, QStringLiteral("required_version"), QString::number(2));
        tx.commit();
    }
    closeDatabase(adminName);
    TFirstConnectInfo info;
    info.Login = loginRole(database);
    info.Password = loginPassword;
    // The port is appended only when it differs from 5432: host "db" with port 5433 gives
    // "db:5433".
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
        // The clerks' own accounts, also those of copies of this database, are the group's members.
        QSqlQuery& q = exec(server, QStringLiteral("SELECT m.rolname FROM pg_roles m JOIN pg_auth_members a ON a.member = m.oid "
                                                  "JOIN pg_roles g ON g.oid = a.roleid WHERE g.rolname = ?"),
                            {clerkRole(database)});
        // Members are collected and the query finished before the drops below run on this
        // connection.
        QStringList members;
        while (q.next())
            members << q.value(0).toString();
        q.finish();
        // FORCE ends open sessions; dropping the database first removes the rights the roles hold
        // on it before the roles themselves are dropped.
        exec(server, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(database));
        for (const QString& member : members)
            exec(server, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(member));
        exec(server, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(loginRole(database)));
        exec(server, QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(clerkRole(database)));
    }
    closeDatabase(name);
}

// After the schema upgrade, PostgreSQL runs the rights script again, which also creates accounts
// for clerks that lack one.
void upgrade(const QSqlDatabase& db) {
    schema::upgrade(db);
    if (engineOf(db) == Engine::PostgreSQL) {
        pg::keepParametersOutOfLog(db);
        Transaction tx(db);
        applyPostgresRights(db, db.databaseName());
        tx.commit();
    }
}

int addUser(const QSqlDatabase& db, const NewUser& user) {
    checkLogin(user.login);
    checkPassword(user.password);
    // Hashed before the transaction opens, as storedHash requires.
    const QString hash = storedHash(db, HashPassword(user.password));
    Transaction tx(db);
    QSqlQuery& q = exec(db,
                       QStringLiteral("INSERT INTO ZUR_User (login, full_name, must_change, pwd_changed) "
                                      "VALUES (?, ?, ?, CURRENT_TIMESTAMP) RETURNING id_ZUR_user"),
                       {user.login, user.fullName, user.mustChange ? 1 : 0});
    q.next();
    const int id = q.value(0).toInt();
    q.finish();
    // The hash goes through execUnlogged, unlike the user row above.
    execUnlogged(db, QStringLiteral("INSERT INTO zur_user_secret (id_ZUR_user, pwd_hash) VALUES (?, ?)"), {id, hash});
    // Only PostgreSQL gives the clerk a server account; SQLite relies on the shared second-stage
    // settings.
    if (engineOf(db) == Engine::PostgreSQL)
        clerkAccount(db, id);
    // An empty list grants every existing faculty; otherwise only the listed ones are granted.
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
    checkPassword(password);
    const qint64 id = userId(db, login);
    // The password hash is computed before the transaction, as in addUser.
    const QString hash = storedHash(db, HashPassword(password));
    Transaction tx(db);
    execUnlogged(db, QStringLiteral("UPDATE zur_user_secret SET pwd_hash = ? WHERE id_ZUR_user = ?"), {hash, id});
    exec(db, QStringLiteral("UPDATE ZUR_User SET must_change = ?, pwd_changed = CURRENT_TIMESTAMP WHERE id_ZUR_user = ?"),
         {mustChange ? 1 : 0, id});
    tx.commit();
}

// After rows are inserted with explicit ids, moves each identity sequence of the current schema to
// the column's maximum, so with a maximum of 41 the next generated id is 42.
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
        // An empty table leaves its sequence untouched.
        if (maxId.isNull())
            continue;
        // pg_get_serial_sequence takes the table as a quoted identifier and the column as a bare
        // name.
        exec(db, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), ?, true)"),
             {quotedTable, column, maxId.toLongLong()});
    }
}

void setLocked(const QSqlDatabase& db, const QString& login, bool locked) {
    const qint64 id = userId(db, login);
    Transaction tx(db);
    exec(db, QStringLiteral("UPDATE ZUR_User SET locked = ? WHERE id_ZUR_user = ?"), {locked ? 1 : 0, id});
    // Unlocking also ends a lock that failed logins set, and starts their count again.
    if (!locked)
        exec(db, QStringLiteral("DELETE FROM zur_login_failure WHERE id_ZUR_user = ?"), {id});
    // A locked clerk's server account logs in nobody, and its sessions end; the next login after
    // the unlock lets it in again (get_user).
    const QString role = engineOf(db) == Engine::PostgreSQL
                             ? scalar(db, QStringLiteral("SELECT db_role FROM zur_user_secret WHERE id_ZUR_user = ?"), {id})
                                   .toString()
                             : QString();
    // Only locking changes the role; unlocking leaves it NOLOGIN until the next login restores it.
    if (locked && !role.isEmpty())
        exec(db, QStringLiteral("ALTER ROLE \"%1\" NOLOGIN").arg(role));
    tx.commit();
    // Runs after the commit, so the role is already NOLOGIN when its sessions end; COUNT folds the
    // call into one scalar.
    if (locked && !role.isEmpty())
        scalar(db, QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE usename = ?"), {role});
}

}  // namespace tt::provision
