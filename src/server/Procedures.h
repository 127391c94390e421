#pragma once
// The server procedures of the timetable, implemented once over portable SQL and called by
// name with named parameters, as the editor and the admin command call them.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <stdexcept>

namespace tt {

// Rows and output values of one call. Output names carry no '@' ("Res", "ResErrMSG").
struct ProcResult {
    QStringList columns;
    QList<QVariantList> rows;
    QVariantMap outputs;

    int columnIndex(const QString& name) const;  // case-insensitive, -1 when absent
    QVariant value(int row, const QString& column) const;
    QVariant output(const QString& name) const;
};

// Parameter names are matched case-insensitively, with or without a leading '@'.
using ProcParams = QVariantMap;

// A call refused before it reached the data: unknown procedure or parameter, a missing, repeated,
// malformed or out-of-range argument.
class ProcedureError : public std::runtime_error {
public:
    explicit ProcedureError(const QString& message);
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Names of every procedure, as the program calls them.
QStringList procedureNames();

// Parameters a procedure takes, in their declared order (without '@').
QStringList procedureParameters(const QString& name);

// Refuses, with a ProcedureError naming the procedure or the parameter, a call that cannot run:
// an unknown procedure or parameter, a parameter given twice (names differing only in case or
// '@'), or an integer value outside its range. callProcedure makes the same checks first.
void checkProcedureCall(const QString& name, const ProcParams& params);

// Runs a procedure. The name may carry a ";1" suffix. Throws ProcedureError or SqlError.
ProcResult callProcedure(const QSqlDatabase& db, const QString& name, const ProcParams& params);

}  // namespace tt
