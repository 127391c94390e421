#pragma once
// A program folder as a clerk's machine has it: Data/ZUR naming a fresh database of either
// engine, with reference rows, ready for the login.

#include "server/ConnectionFile.h"
#include "server/Sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

namespace tt::test {

class LoginSetup {
public:
    explicit LoginSetup(Engine engine);
    ~LoginSetup();
    LoginSetup(const LoginSetup&) = delete;
    LoginSetup& operator=(const LoginSetup&) = delete;

    // The (pretended) executable; Data/ and settings.ini are next to it.
    QString programPath() const;
    QString dataDir() const;
    // The database owner's connection, for preparing and checking data.
    const QSqlDatabase& adminDb() const { return admin_; }
    // Where the owner's connection goes, for programs and data modules of the owner's own.
    const DbTarget& adminTarget() const { return adminTarget_; }
    const TFirstConnectInfo& firstStage() const { return firstStage_; }
    Engine engine() const { return engine_; }

    int addUser(const QString& login, const QString& password, bool mustChange);
    // Where a clerk's writes go after the login: on PostgreSQL the server account the login hands
    // out (the clerk must exist), on SQLite the file.
    DbTarget clerkTarget(const QString& login, const QString& password);
    void setRequiredVersion(int version);
    // Rewrites Data/ZUR.
    void writeConnectionFile(const TFirstConnectInfo& info);

private:
    Engine engine_;
    QTemporaryDir dir_;
    QString pgName_;
    QString connectionName_;
    QSqlDatabase admin_;
    DbTarget adminTarget_;
    TFirstConnectInfo firstStage_;
};

}  // namespace tt::test
