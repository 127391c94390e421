// Hostile text through every parameter of every procedure: a clear refusal or a normal answer,
// never a database error, and the tables stay as they were.

#include "server/Procedures.h"
#include "server/Sql.h"
#include "support/TestData.h"
#include "support/HostileTexts.h"
#include "support/TestDatabase.h"

namespace tt::test {
namespace {

// A valid value for each parameter name, so that only the parameter under test is hostile.
QVariant validValue(const QString& parameter) {
    // Numbers and strings are mixed as the procedures accept them; the password value is a
    // digest-shaped string, and "NULL" for new_password means no change.
    static const QMap<QString, QVariant> values{
        {"acadyearid", 1},          {"isstudysessionwinter", 1}, {"issemestrautumn", 1}, {"weekday", 1},
        {"weekdayid", 1},           {"pairnumber", 1},           {"groupid", "1"},       {"everyweek", 0},
        {"subgroup", 0},            {"beg_nedeli", 1},           {"end_nedeli", 16},     {"employeeid", "1"},
        {"auditoryid", "1"},        {"scheduleid", 1},           {"id_korpus", 1},       {"id_zur_login", 1},
        {"id_faculty", 1},          {"id_speciality", 1},        {"buildingid", "1"},    {"id_w_s", 1},
        {"login", "tester"},        {"password", "D495655882F9D46F63A4F23FEACB0C09"},    {"new_password", "NULL"},
        {"app", "ZUR Schedule"},    {"ip", "127.0.0.1"},         {"host", "test"},       {"login2", "tester"},
        {"flag", "0"},              {"length", "0"}};
    // Keys are lowercase, so procedure parameter names match in any case; an unknown name gives an
    // invalid QVariant.
    return values.value(parameter.toLower());
}


// The table name is spliced into the SQL text, so only the fixed names below are passed; "group"
// is quoted there because it is an SQL keyword.
int rowCount(const QSqlDatabase& db, const QString& table) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

class HostileInput : public EngineTest {};

TEST_P(HostileInput, EveryTextParameterRefusesOrAnswersAndNothingChanges) {
    // A lesson with two groups puts rows in the schedule tables, so a hostile call that deleted or
    // added rows would change a count.
    insertReferenceData(db());
    LessonSpec l;
    l.teacher = 1;
    l.auditory = 1;
    l.groups = {1, 2};
    insertLesson(db(), l);
    const QStringList tables{QStringLiteral("SCHSchedule"), QStringLiteral("SCHScheduleGroups"), QStringLiteral("\"group\""),
                             QStringLiteral("ZUR_User"), QStringLiteral("teacher")};
    QMap<QString, int> before;
    for (const QString& t : tables)
        before[t] = rowCount(db(), t);
    int refused = 0;
    int answered = 0;
    for (const QString& procedure : procedureNames()) {
        const QStringList parameters = procedureParameters(procedure);
        for (const QString& hostileParameter : parameters) {
            for (const QString& text : hostileTexts()) {
                SCOPED_TRACE((procedure + QStringLiteral(" @") + hostileParameter + QStringLiteral(" = ") + text.left(30))
                                 .toStdString());
                // All other parameters get valid values, so a refusal or error comes from the one
                // hostile parameter alone.
                ProcParams params;
                for (const QString& p : parameters)
                    params.insert(p, p == hostileParameter ? QVariant(text) : validValue(p));
                // A ProcedureError is the expected refusal and must carry a message; an SqlError
                // means the text reached the database unchecked; any other exception ends the
                // test.
                try {
                    callProcedure(db(), procedure, params);
                    ++answered;
                } catch (const ProcedureError& e) {
                    EXPECT_FALSE(e.message().isEmpty());
                    ++refused;
                } catch (const SqlError& e) {
                    ADD_FAILURE() << "database error: " << e.message().toStdString();
                }
            }
        }
    }
    // Both outcomes must occur, so the texts are neither all turned away nor all passed through.
    EXPECT_GT(refused, 0);
    EXPECT_GT(answered, 0);
    // After every call on every procedure, each table must hold as many rows as before.
    for (const QString& t : tables)
        EXPECT_EQ(rowCount(db(), t), before[t]) << t.toStdString();
}

TEST_P(HostileInput, UnknownProcedureOrParameterIsRefused) {
    EXPECT_THROW(callProcedure(db(), QStringLiteral("xp_cmdshell"), {}), ProcedureError);
    // An unknown parameter name is refused even when the valid one is also given; no parameters at
    // all is refused too.
    EXPECT_THROW(callProcedure(db(), QStringLiteral("GetFaculty"), {{"id_zur_login", 1}, {"'; DROP", 1}}), ProcedureError);
    EXPECT_THROW(callProcedure(db(), QStringLiteral("GetFaculty"), {}), ProcedureError);
}

// Every test here runs once on SQLite and once on PostgreSQL.
TT_INSTANTIATE_ON_BOTH_ENGINES(HostileInput);

}  // namespace
}  // namespace tt::test
