#pragma once
// The connection file "Data/ZUR" next to the program: fixed 84-byte records holding the
// scrambled first-stage login, password, server and database. Only the first record is used.

#include "Sql.h"

#include <QString>
#include <stdexcept>

namespace tt {

// The four connection values in memory.
struct TFirstConnectInfo {
    QString Login;
    QString Password;
    QString DB;   // database name; for the embedded engine the database file
    QString SQL;  // server: "sqlite" for the embedded engine, else host or host:port of PostgreSQL
};

constexpr int kConnectionRecordSize = 84;
constexpr int kConnectionFieldSize = 20;

// Name of the embedded engine in the server field.
inline constexpr const char* kEmbeddedServerName = "sqlite";

// Each character of a scrambled text carries one stored byte (code 0 to 255); unscrambling
// shifts it and reads it in Windows-1251.
QString UnscrambleText(const QString& text);
// The inverse; characters outside Windows-1251 become '?'.
QString ScrambleText(const QString& text);

class ConnectionFileError : public std::runtime_error {
public:
    explicit ConnectionFileError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Reads the first record. Throws ConnectionFileError for a missing, short, overlong or corrupt file.
TFirstConnectInfo readConnectionFile(const QString& path);

// Throws ConnectionFileError when a value does not fit its 20 bytes or Windows-1251; writes nothing.
void checkConnectionValues(const TFirstConnectInfo& info);

// Writes a file of one record. Throws ConnectionFileError when a value does not fit its 20 bytes
// or the file cannot be written.
void writeConnectionFile(const QString& path, const TFirstConnectInfo& info);

// Where the database named by the connection values is. dataDir is the folder of the
// connection file, against which a relative database file name of the embedded engine is read.
DbTarget targetFor(const TFirstConnectInfo& info, const QString& dataDir);

}  // namespace tt
