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

// An academic year given to an option by its name ("2026-2027"), its first calendar year (2026)
// or its number; UsageError naming the option and the years there are when there is none such.
int academicYearOption(const QSqlDatabase& db, const QString& option, const QString& value);
// A semester given to an option: "autumn" (1) or "spring" (0).
int semesterOption(const QString& option, const QString& value);

}  // namespace tt::admin
