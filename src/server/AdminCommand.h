#pragma once
// The admin command, callable from tests: arguments in, exit code out, text on stdout/stderr.

#include "Sql.h"

#include <QStringList>
#include <QTextStream>
#include <functional>

namespace tt::admin {

class Options;

int run(const QStringList& arguments);

// A command whose work lives on a floor above the database side: the program's main adds it before
// run(). run() takes the database options (--sqlite or --pg with --admin-user) and hands the
// database and the rest of the line over; the command throws UsageError for a wrong line and
// SqlError for a failing database, as the others do, and writes its answer to out.
struct ExtraCommand {
    const char* name;
    const char* synopsis;     // as "name DB [options]" for the usage lists
    const char* description;  // for "name --help"
    std::function<int(const DbTarget& db, Options& options, QTextStream& out)> run;
};
void addCommand(const ExtraCommand& command);
// Forgets the added commands (tests add their own).
void clearAddedCommands();

}  // namespace tt::admin
