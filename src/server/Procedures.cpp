/*
 * Runs a fixed set of named procedures for the editor on either database engine. Their arguments
 * are checked against declared names and integer ranges before any statement runs, and each
 * answers in one result shape of rows, columns and named outputs. A call goes from callProcedure
 * to prepare: find looks up the registry without regard to case, Args matches the arguments to the
 * declared names and range-checks integers through kIntRules, and then the procedure's function
 * runs its SQL. The cell and save checks build their conditions through the conflicts functions.
 * The login checks the stored hash here on SQLite and calls the server's get_user through libpq
 * parameters on PostgreSQL.
 */
#include "Procedures.h"

#include <QHash>

#include "ConflictChecks.h"
#include "PasswordStore.h"
#include "PgDirect.h"
#include "Sql.h"
#include "base/ScheduleCodes.h"

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QThread>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>
#include <map>
#include <optional>

namespace tt {

namespace {

// Names of parameters and columns are matched regardless of case; a different length, or the
// same text, answers without the slower comparison (the program spells the names as declared).
template <typename Name>
bool sameName(const QString& a, const Name& b) {
    // For example, "weekday" and "WeekDay" have the same length of 7 and differ exactly, so the
    // case-insensitive comparison decides and finds them equal; a name of another length is
    // rejected without comparing.
    return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
}

}  // namespace

// Keeps the QString as given alongside the std::string that what() returns, so Cyrillic text need
// not be converted back.
ProcedureError::ProcedureError(const QString& message)
    : std::runtime_error(message.toStdString()), message_(message) {}

// The first matching column wins; -1 when there is none.
int ProcResult::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (sameName(columns.at(i), name))
            return i;
    return -1;
}

// An unknown column, or a row outside 0..rows-1, gives an invalid QVariant. A row shorter than the
// columns gives an invalid QVariant too, through QList::value.
QVariant ProcResult::value(int row, const QString& column) const {
    const int c = columnIndex(column);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows.at(row).value(c);
}

// The outputs are scanned one by one because the stored keys are exact spellings, while the caller
// may write any case.
QVariant ProcResult::output(const QString& name) const {
    for (auto it = outputs.cbegin(); it != outputs.cend(); ++it)
        if (sameName(it.key(), name))
            return it.value();
    return {};
}

namespace {

// Keeps a shown value short and free of control characters.
QString shown(const QString& raw) {
    // A 45-character value becomes its first 40 characters followed by "…"; each control
    // character, such as a newline, is replaced with U+FFFD.
    QString s = raw.left(40);
    for (QChar& ch : s)
        if (ch.unicode() < 0x20)
            ch = QChar(0xFFFD);
    if (raw.size() > 40)
        s += QStringLiteral("…");
    return s;
}

// The values an integer parameter may take. A parameter with no rule of its own may take any
// value of its column (a 32-bit INTEGER on both engines): larger numbers would be refused by
// PostgreSQL and silently kept by SQLite, so the two engines would answer differently.
struct IntRule {
    // Compared with sameName against the procedure being called.
    const char* procedure;  // the one procedure the rule is for; nullptr: every procedure
    const char* parameter;
    qint64 min;
    qint64 max;
    // Inserted into the refusal after the parameter's and the procedure's names.
    const char* expected;  // how the refusal describes a good value
};

// The range of a 32-bit INTEGER column, widened to qint64 so that out-of-range values can be
// compared without overflow.
constexpr qint64 kColumnMin = std::numeric_limits<qint32>::min();
constexpr qint64 kColumnMax = std::numeric_limits<qint32>::max();

// Rules for one procedure come before the rule for every procedure of the same name. The board
// asks SCHLessonExists about a lesson of any parity with -1.
constexpr IntRule kIntRules[] = {
    {"SCHLessonExists", "EveryWeek", -1, codes::kEvenWeeks,
     "чётность недель должна быть -1 (любая), 0 (каждая неделя), 1 (нечётные) или 2 (чётные)"},
    {nullptr, "EveryWeek", codes::kEveryWeek, codes::kEvenWeeks,
     "чётность недель должна быть 0 (каждая неделя), 1 (нечётные) или 2 (чётные)"},
    {nullptr, "WeekDay", 1, codes::kWeekDays, "день недели должен быть целым числом от 1 до 6"},
    {nullptr, "WeekDayID", 1, codes::kWeekDays, "день недели должен быть целым числом от 1 до 6"},
    {nullptr, "PairNumber", 1, codes::kPairs, "номер пары должен быть целым числом от 1 до 11"},
    {nullptr, "SubGroup", codes::kWholeGroup, 9, "подгруппа должна быть целым числом от 0 (вся группа) до 9"},
    {nullptr, "IsStudySessionWinter", 0, 1, "семестр должен быть 1 (осенний) или 0 (весенний)"},
    {nullptr, "IsSemestrAutumn", 0, 1, "семестр должен быть 1 (осенний) или 0 (весенний)"},
    {nullptr, "id_w_s", codes::kAutumnHalfYearId, codes::kSpringHalfYearId,
     "полугодие должно быть 1 (осеннее) или 2 (весеннее)"},
};

// The rule for any integer parameter that kIntRules does not name.
const IntRule kColumnRule{nullptr, nullptr, kColumnMin, kColumnMax,
                          "значение должно быть целым числом от -2147483648 до 2147483647"};

// The first rule that fits wins. For example, ("SCHAllowLessonArrange", "everyweek") skips the
// first rule because its procedure differs, then matches the general EveryWeek rule. For
// SCHLessonExists the first rule matches, so -1 is allowed there only.
const IntRule& ruleFor(const QString& procedure, const QString& parameter) {
    for (const IntRule& rule : kIntRules) {
        if (rule.procedure && !sameName(procedure, QLatin1String(rule.procedure)))
            continue;
        if (sameName(parameter, QLatin1String(rule.parameter)))
            return rule;
    }
    return kColumnRule;
}

// An integer argument as the procedures read it: absent, NULL or blank text gives nothing (an id
// passed as text that the call does not concern). Typed numbers and text go through the same
// range check, so the editor and the admin command are refused alike.
std::optional<qint64> checkedInt(const QString& procedure, const QString& parameter, const QVariant& v) {
    // A null value gives nothing, and no range check applies to it.
    if (v.isNull())
        return std::nullopt;
    const IntRule& rule = ruleFor(procedure, parameter);
    std::optional<qint64> n;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
        n = v.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::UChar:
        // An unsigned value above the qint64 maximum leaves n empty and is refused below.
        if (v.toULongLong() <= quint64(std::numeric_limits<qint64>::max()))
            n = v.toLongLong();
        break;
    // A bool becomes 1 or 0 and still goes through the range check, so false given for WeekDay is
    // refused as 0.
    case QMetaType::Bool:
        n = v.toBool() ? 1 : 0;
        break;
    default: {
        // Every other type, including doubles and text, is read as trimmed text. A double 2.0
        // reads as "2" and passes, while 2.5 fails to parse and is refused.
        const QString text = v.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        // A yes/no parameter may come as the text of a bool.
        if (rule.min == 0 && rule.max == 1 && text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            n = 1;
        else if (rule.min == 0 && rule.max == 1 && text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            n = 0;
        else {
            // For example, " 7 " given as PairNumber trims to "7" and parses to 7.
            bool ok = false;
            const qint64 parsed = text.toLongLong(&ok);
            if (ok)
                n = parsed;
        }
        break;
    }
    }
    // A value that did not parse and a value out of range get the same refusal, quoting the value
    // through shown().
    if (!n || *n < rule.min || *n > rule.max)
        throw ProcedureError(QStringLiteral("Параметр @%1 процедуры %2: %3, а получено «%4».")
                                 .arg(parameter, procedure, QString::fromUtf8(rule.expected), shown(v.toString())));
    return n;
}

// Named arguments of one call. Names are those the procedure declares (whatever case the caller
// wrote); integer values are checked against their rules when the call is made, before any
// statement runs.
class Args {
public:
    // Each key is trimmed and loses a leading '@', then takes the declared spelling. So "@groupid"
    // is stored as GroupID, and a second key that maps to the same name, such as "GroupID", is
    // refused as a duplicate. Unknown names are refused with the list of the declared ones. With
    // textParameters no range check runs, and number stays empty.
    Args(QString procedure, const QStringList& declared, bool textParameters, const ProcParams& params)
        : procedure_(std::move(procedure)) {
        for (auto it = params.cbegin(); it != params.cend(); ++it) {
            QString key = it.key().trimmed();
            if (key.startsWith(QLatin1Char('@')))
                key.remove(0, 1);
            const qsizetype i = indexOf(declared, key);
            if (i < 0)
                throw ProcedureError(QStringLiteral("%1: нет параметра @%2. Параметры: %3.")
                                         .arg(procedure_, shown(key), declared.join(QStringLiteral(", "))));
            const QString& name = declared.at(i);
            if (find(name))
                throw ProcedureError(QStringLiteral("%1: параметр @%2 задан дважды.").arg(procedure_, name));
            Value value{name, it.value(), std::nullopt};
            if (!textParameters)
                value.number = checkedInt(procedure_, name, it.value());
            values_.append(value);
        }
    }

    // An argument that was not passed gives an invalid QVariant.
    QVariant raw(const QString& name) const {
        const Value* v = find(name);
        return v ? v->raw : QVariant();
    }

    // An integer argument, already checked; nothing when it is absent, NULL or blank.
    std::optional<qint64> optionalInt(const QString& name) const {
        const Value* v = find(name);
        return v ? v->number : std::nullopt;
    }

    // Refuses an argument that is absent, NULL or blank, naming the procedure and the declared
    // parameter.
    qint64 requiredInt(const QString& name) const {
        const std::optional<qint64> v = optionalInt(name);
        if (!v)
            throw ProcedureError(QStringLiteral("%1: не задан параметр @%2.").arg(procedure_, name));
        return *v;
    }

    // An id passed as text: empty text (or absent) means that the call does not concern it.
    qint64 idText(const QString& name) const { return optionalInt(name).value_or(0); }

    // The semester flag: 1 autumn, 0 spring (its rule allows nothing else).
    int semesterFlag(const QString& name) const { return int(requiredInt(name)); }

    // A free text, cut to maxLength characters, without control characters.
    QString text(const QString& name, int maxLength) const {
        // Control characters are removed before cutting. For example, "ab\ncd" with maxLength 3
        // becomes "abc", not "ab".
        QString s = raw(name).toString();
        s.removeIf([](QChar ch) { return ch.unicode() < 0x20; });
        return s.left(maxLength);
    }

    const QString& procedure() const { return procedure_; }

private:
    // number holds the checked integer and is empty for null or blank values and for
    // text-parameter procedures; raw keeps the value as passed.
    struct Value {
        QString name;
        QVariant raw;
        std::optional<qint64> number;
    };

    // Finds the position of the declared name that matches; -1 sends the constructor to its
    // unknown-parameter refusal.
    static qsizetype indexOf(const QStringList& names, const QString& name) {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (sameName(names.at(i), name))
                return i;
        return -1;
    }

    // A call has a handful of arguments: a list searched without regard to case costs less than
    // lower-cased copies of every name.
    const Value* find(const QString& name) const {
        for (const Value& v : values_)
            if (sameName(v.name, name))
                return &v;
        return nullptr;
    }

    // The canonical procedure name, used in every refusal.
    QString procedure_;
    // Values appear in the order the caller's parameters were iterated; lookups go by name only.
    QList<Value> values_;
};

using conflicts::Slot;
using conflicts::When;

// The names of the semester, day and pair parameters differ between procedures (WeekDay against
// WeekDayID, for example), so the caller passes them; the year is always AcadYearID.
Slot readSlot(const Args& a, const QString& semesterName, const QString& dayName, const QString& pairName) {
    return {a.requiredInt(QStringLiteral("AcadYearID")), a.semesterFlag(semesterName), a.requiredInt(dayName),
            a.requiredInt(pairName)};
}

// The names of the busy (or not working) objects, once each, in the order group, teacher, auditory.
QStringList namesOf(const QSqlDatabase& db, const QStringList& parts, const QVariantList& values) {
    // Keeps the first found of each run of consecutive results of the same kind. With results
    // grouped by kind, this gives one name per kind.
    QStringList names;
    int lastKind = 0;
    for (const conflicts::Found& f : conflicts::run(db, parts, values)) {
        if (f.kind == lastKind)
            continue;
        lastKind = f.kind;
        names << f.name;
    }
    return names;
}

// With no names, ResErrMSG is a null string and Res is 0. With a busy group and a busy teacher,
// ResErrMSG is their two names joined by ", " and Res is 2.
ProcResult messageResult(const QStringList& names) {
    ProcResult r;
    r.outputs.insert(QStringLiteral("ResErrMSG"), names.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                                  : QVariant(names.join(QStringLiteral(", "))));
    r.outputs.insert(QStringLiteral("Res"), int(names.size()));
    return r;
}

// The answer of the yes/no checks, given as a bool in Res.
ProcResult flagResult(bool value) {
    ProcResult r;
    r.outputs.insert(QStringLiteral("Res"), value);
    return r;
}

// Column names come from the query's record, even when it has no rows; all rows are read before
// the function returns.
ProcResult rowsOf(QSqlQuery& q) {
    ProcResult r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.columns << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows << row;
    }
    return r;
}

// The parity is required; beg_nedeli and end_nedeli stay empty when blank, which leaves that side
// of the week range open.
When readWhen(const Args& a, const QString& parityName) {
    When w;
    w.parity = a.requiredInt(parityName);
    w.begKey = a.optionalInt(QStringLiteral("beg_nedeli"));
    w.endKey = a.optionalInt(QStringLiteral("end_nedeli"));
    return w;
}

// ---------------------------------------------------------------------------
// Cell checks of the board
// ---------------------------------------------------------------------------

const char* kGroupLessonsInSlot =
    "FROM SCHSchedule o JOIN SCHScheduleGroups sg ON sg.ScheduleID = o.ID "
    "WHERE sg.GroupID = ? AND sg.AcadYearID = ? AND sg.IsSemestrAutumn = ? AND sg.WeekDayID = ? AND sg.PairNumber = ?";

// The order of values matches the placeholders of kGroupLessonsInSlot: group, year, autumn, day,
// pair.
QVariantList groupSlotValues(qint64 group, const Slot& s) { return {group, s.year, s.autumn, s.day, s.pair}; }

// The parity is bound twice, once for the "? = -1" test and once for the EveryWeek comparison, so
// -1 matches a lesson of any parity. LIMIT 1 gives a null scalar when there is no lesson at all.
ProcResult schLessonExists(const QSqlDatabase& db, const Args& a) {
    const Slot slot = readSlot(a, QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"), QStringLiteral("PairNumber"));
    const qint64 group = a.requiredInt(QStringLiteral("GroupID"));
    const qint64 parity = a.requiredInt(QStringLiteral("EveryWeek"));
    QVariantList values = groupSlotValues(group, slot);
    values << parity << parity;
    const QVariant found = scalar(db,
                                  QStringLiteral("SELECT 1 ") + QLatin1String(kGroupLessonsInSlot) +
                                      QStringLiteral(" AND (? = -1 OR o.EveryWeek = ?) LIMIT 1"),
                                  values);
    return flagResult(!found.isNull());
}

// An aggregate without GROUP BY always gives one row, with NULLs (read as 0) when the cell is
// empty. Res is 4 when an every-week lesson exists, and otherwise 1 for an odd-week lesson plus 2
// for an even-week one. For example, both odd and even lessons give 3, an even one alone gives 2,
// and an empty cell gives 0.
ProcResult schIsScheduleCellFull(const QSqlDatabase& db, const Args& a) {
    const Slot slot = readSlot(a, QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"), QStringLiteral("PairNumber"));
    const qint64 group = a.requiredInt(QStringLiteral("GroupID"));
    QSqlQuery& q = exec(db,
                       QStringLiteral("SELECT MAX(CASE WHEN o.EveryWeek = 0 THEN 1 ELSE 0 END), "
                                      "MAX(CASE WHEN o.EveryWeek = 1 THEN 1 ELSE 0 END), "
                                      "MAX(CASE WHEN o.EveryWeek = 2 THEN 1 ELSE 0 END) ") +
                           QLatin1String(kGroupLessonsInSlot),
                       groupSlotValues(group, slot));
    int res = 0;
    if (q.next()) {
        if (q.value(0).toInt() == 1)
            res = 4;
        else
            res = q.value(1).toInt() + 2 * q.value(2).toInt();
    }
    ProcResult r;
    r.outputs.insert(QStringLiteral("Res"), res);
    return r;
}

// True when the busy-groups condition finds nothing for this group, subgroup and weeks.
ProcResult schAllowLessonArrange(const QSqlDatabase& db, const Args& a) {
    const Slot slot = readSlot(a, QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"), QStringLiteral("PairNumber"));
    const qint64 group = a.requiredInt(QStringLiteral("GroupID"));
    const When when = readWhen(a, QStringLiteral("EveryWeek"));
    const qint64 subGroup = a.requiredInt(QStringLiteral("SubGroup"));
    QVariantList values;
    const QString part = conflicts::busyGroupsPart(engineOf(db), slot, when, {group}, subGroup, values);
    return flagResult(namesOf(db, {part}, values).isEmpty());
}

// ---------------------------------------------------------------------------
// Save-time checks of the lesson editor
// ---------------------------------------------------------------------------

ProcResult engagedResult(const QSqlDatabase& db, const Args& a, const When& when, qint64 subGroup) {
    const Slot slot = readSlot(a, QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"), QStringLiteral("PairNumber"));
    const qint64 group = a.idText(QStringLiteral("GroupID"));
    const qint64 teacher = a.idText(QStringLiteral("EmployeeID"));
    const qint64 auditory = a.idText(QStringLiteral("AuditoryID"));
    QStringList parts;
    QVariantList values;
    if (group != 0)
        parts << conflicts::busyGroupsPart(engineOf(db), slot, when, {group}, subGroup, values);
    if (teacher != 0)
        parts << conflicts::busyTeacherPart(engineOf(db), slot, when, teacher, values);
    if (auditory != 0)
        parts << conflicts::busyAuditoryPart(engineOf(db), slot, when, auditory, values);
    return messageResult(namesOf(db, parts, values));
}

// SubGroup is optional here; without it the check uses 0.
ProcResult schObjectsEngaged(const QSqlDatabase& db, const Args& a) {
    const When when = readWhen(a, QStringLiteral("EveryWeek"));
    return engagedResult(db, a, when, a.optionalInt(QStringLiteral("SubGroup")).value_or(0));
}

// The lesson being edited is left out by its ScheduleID, so it does not clash with itself.
ProcResult schObjectsEngagedInEditMode(const QSqlDatabase& db, const Args& a) {
    When when = readWhen(a, QStringLiteral("EveryWeek"));
    when.excludeId = a.requiredInt(QStringLiteral("ScheduleID"));
    return engagedResult(db, a, when, a.optionalInt(QStringLiteral("SubGroup")).value_or(0));
}

// Checks the non-working slots of the objects, not their lessons, so no parity or weeks are read.
ProcResult schAllowObjectsArrangeThisTime(const QSqlDatabase& db, const Args& a) {
    const Slot slot = readSlot(a, QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"), QStringLiteral("PairNumber"));
    const qint64 group = a.idText(QStringLiteral("GroupID"));
    const qint64 teacher = a.idText(QStringLiteral("EmployeeID"));
    const qint64 auditory = a.idText(QStringLiteral("AuditoryID"));
    QStringList parts;
    QVariantList values;
    if (group != 0)
        parts << conflicts::offGroupsPart(slot, {group}, values);
    if (teacher != 0)
        parts << conflicts::offTeacherPart(slot, teacher, values);
    if (auditory != 0)
        parts << conflicts::offAuditoryPart(slot, auditory, values);
    return messageResult(namesOf(db, parts, values));
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

ProcResult uspSvobodnyeAuditorii(const QSqlDatabase& db, const Args& a) {
    // The same slot as the other checks, under this procedure's names for the semester and the
    // day.
    const Slot slot = readSlot(a, QStringLiteral("IsSemestrAutumn"), QStringLiteral("WeekDayID"), QStringLiteral("PairNumber"));
    const qint64 building = a.requiredInt(QStringLiteral("id_korpus"));
    When when;
    when.parity = a.requiredInt(QStringLiteral("everyWeek"));
    when.begKey = a.optionalInt(QStringLiteral("beg_nedeli"));
    when.endKey = a.optionalInt(QStringLiteral("end_nedeli"));
    // What keeps an auditory busy, its lessons and its non-working slots, is one table kept by the
    // database's triggers, and a building's busy auditories in a slot are one range of its index
    // (a lesson's row carries its auditory's building and its week numbers; a non-working slot is
    // busy every week): nothing is looked up once per auditory, which a large building would pay
    // for every one of its rows, and the weeks are read for the asked lesson's own two only. Week
    // ranges overlap unless the lesson starts after the asked one ends or ends before it starts; a
    // week not chosen, or a key without a number, is open on its side. The text is made once for
    // each shape of the asked time (the list is asked for at every opening of the auditory
    // picker).
    //
    // SQLite reads the range once into a set that the building's auditories are checked against.
    // PostgreSQL is given the same question as an anti-join (it hashes the range and keeps the
    // building's own auditories only, where with NOT IN it probes the set for every auditory of
    // the university) and the values by number, each once: the statement runs as EXECUTE with its
    // values written out, and every value is parsed anew.
    enum Shape { kParity = 1, kEnd = 2, kBeg = 4, kShapes = 8 };
    // Builds all eight statements for one engine. The bits of a shape say which of parity, end
    // week and begin week take part. Placeholders are numbered in the order parity, end, beg,
    // which must match the order in which the values are appended below.
    auto makeStatements = [](Engine engine) {
        const bool pg = engine == Engine::PostgreSQL;
        std::array<QString, kShapes> all;
        for (int shape = 0; shape < kShapes; ++shape) {
            // PostgreSQL: $1 building, $2..$5 the slot, then the asked time's values in order.
            int next = 6;
            // On SQLite every use is a bare "?", so a value used twice must be bound twice.
            auto value = [&](int number) { return pg ? QStringLiteral("$%1").arg(number) : QStringLiteral("?"); };
            // SQLite is given the building through a subquery, evaluated once; PostgreSQL
            // connections plan every statement once for any values anyway.
            const QString building = pg ? value(1) : QStringLiteral("(SELECT CAST(? AS INTEGER))");
            QString busy = QStringLiteral("o.BuildingID = %1 AND o.AcadYearID = %2 AND "
                                          "o.IsSemestrAutumn = %3 AND o.WeekDayID = %4 AND o.PairNumber = %5")
                               .arg(building, value(2), value(3), value(4), value(5));
            // For an asked parity p, a lesson held every week (0) or of parity p keeps the
            // auditory busy; an asked every-week lesson has no parity filter, so a lesson of any
            // parity blocks it.
            if (shape & kParity)
                busy += QStringLiteral(" AND o.EveryWeek IN (0, %1)").arg(value(next++));
            if (shape & kEnd)
                busy += QStringLiteral(" AND (o.BegWeekNo > (SELECT k.num_nedeli FROM nedeli_shedule k WHERE "
                                       "k.id_nedel_shedule = %1)) IS NOT TRUE")
                            .arg(value(next++));
            if (shape & kBeg)
                busy += QStringLiteral(" AND (o.EndWeekNo < (SELECT k.num_nedeli FROM nedeli_shedule k WHERE "
                                       "k.id_nedel_shedule = %1)) IS NOT TRUE")
                            .arg(value(next++));
            // The building appears in the outer WHERE before the busy condition. That is why
            // SQLite's values begin with the building twice, while PostgreSQL reuses $1.
            QString sql = QStringLiteral("SELECT a.id_auditorium, a.id_korpus, a.number, COALESCE(a.note, '') AS note FROM Auditoriums a "
                                         "WHERE a.id_korpus = %1 AND ")
                              .arg(building);
            if (pg)
                sql += QStringLiteral("NOT EXISTS (SELECT 1 FROM SCHAuditoryBusy o WHERE o.AuditoryID = a.id_auditorium AND ") + busy +
                       QLatin1Char(')');
            else
                sql += QStringLiteral("a.id_auditorium NOT IN (SELECT o.AuditoryID FROM SCHAuditoryBusy o WHERE ") + busy +
                       QLatin1Char(')');
            all[std::size_t(shape)] = sql + QStringLiteral(" ORDER BY a.number");
        }
        return all;
    };
    // Function-local statics are built on first use, once for each engine, even under concurrent
    // first calls.
    static const std::array<QString, kShapes> sqliteStatements = makeStatements(Engine::SQLite);
    static const std::array<QString, kShapes> postgresStatements = makeStatements(Engine::PostgreSQL);
    const bool pg = engineOf(db) == Engine::PostgreSQL;
    QVariantList values{building};
    if (!pg)
        values << building;
    values << slot.year << slot.autumn << slot.day << slot.pair;
    // For example, parity 1 with only end_nedeli given makes shape 3. SQLite is bound building,
    // building, year, autumn, day, pair, 1 and the end key. PostgreSQL is bound $1 to $5, then $6
    // = 1 and $7 = the end key.
    int shape = 0;
    if (when.parity != 0) {
        shape |= kParity;
        values << when.parity;
    }
    if (when.endKey) {
        shape |= kEnd;
        values << *when.endKey;
    }
    if (when.begKey) {
        shape |= kBeg;
        values << *when.begKey;
    }
    QSqlQuery& q = exec(db, (pg ? postgresStatements : sqliteStatements)[std::size_t(shape)], values);
    return rowsOf(q);
}

// Only visible users are listed. The column "p23-1" needs double quotes because of its hyphen, and
// it is also the first sort key.
ProcResult getFaculty(const QSqlDatabase& db, const Args& a) {
    const qint64 user = a.requiredInt(QStringLiteral("id_zur_login"));
    QSqlQuery& q = exec(db,
                       QStringLiteral("SELECT f.id_faculty, f.\"p23-1\" FROM user_faculty uf "
                                      "JOIN ZUR_User u ON u.id_ZUR_user = uf.id_login "
                                      "JOIN faculty f ON f.id_faculty = uf.faculty "
                                      "WHERE u.visible = 1 AND uf.id_login = ? ORDER BY f.\"p23-1\", f.id_faculty"),
                       {user});
    return rowsOf(q);
}

// "Пн 1,2; Пт 11" from the (day, pair) rows of one object, ordered by day and pair.
QString dayOffSummary(const QList<QPair<int, int>>& offSlots) {
    // Day numbers outside 1..6 are skipped. Flushing with currentDay still 0 adds nothing, and the
    // input must be sorted by day, or a day would appear twice. For example, (2,3), (2,4), (7,1)
    // gives only day 2's short name followed by "3,4".
    QStringList days;
    int currentDay = 0;
    QStringList pairs;
    auto flush = [&]() {
        if (currentDay != 0)
            days << codes::weekDayShortName(currentDay) + QLatin1Char(' ') + pairs.join(QLatin1Char(','));
        pairs.clear();
    };
    for (const auto& [day, pair] : offSlots) {
        if (day < 1 || day > 6)
            continue;
        if (day != currentDay) {
            flush();
            currentDay = day;
        }
        pairs << QString::number(pair);
    }
    flush();
    return days.join(QStringLiteral("; "));
}

// The list of objects with a DayOff column built from their non-working rows.
ProcResult withDayOff(const QSqlDatabase& db, const QString& listSql, const QVariantList& listValues,
                      const QString& slotsSql, const QVariantList& slotsValues) {
    // The first column of the list must be the object's id, because the slots are matched on it.
    // The list is read to the end by rowsOf before the second statement runs.
    QSqlQuery& list = exec(db, listSql, listValues);
    ProcResult r = rowsOf(list);
    QMap<qint64, QList<QPair<int, int>>> offSlots;
    QSqlQuery& q = exec(db, slotsSql, slotsValues);
    while (q.next())
        offSlots[q.value(0).toLongLong()].append({q.value(1).toInt(), q.value(2).toInt()});
    r.columns << QStringLiteral("DayOff");
    for (QVariantList& row : r.rows)
        row << dayOffSummary(offSlots.value(row.at(0).toLongLong()));
    return r;
}

// MIN over the post gives one row per teacher even when the teacher has several rows in
// SCHEmployeeList.
ProcResult schDayOffEmployeesList(const QSqlDatabase& db, const Args& a) {
    const qint64 faculty = a.requiredInt(QStringLiteral("id_faculty"));
    const qint64 year = a.requiredInt(QStringLiteral("AcadYearID"));
    const int autumn = a.semesterFlag(QStringLiteral("IsSemestrAutumn"));
    return withDayOff(db,
                      QStringLiteral("SELECT e.id_teacher, e.t_fio AS FIO, MIN(COALESCE(e.post, '')) AS Occupation "
                                     "FROM SCHEmployeeList e WHERE e.id_faculty = ? "
                                     "GROUP BY e.id_teacher, e.t_fio ORDER BY e.t_fio, e.id_teacher"),
                      {faculty},
                      QStringLiteral("SELECT d.EmployeeID, d.WeekDayID, d.PairNumber FROM SCHDayOffEmployees d "
                                     "WHERE d.AcadYearID = ? AND d.IsSemestrAutumn = ? AND d.EmployeeID IN "
                                     "(SELECT e.id_teacher FROM SCHEmployeeList e WHERE e.id_faculty = ?) "
                                     "ORDER BY d.EmployeeID, d.WeekDayID, d.PairNumber"),
                      {year, autumn, faculty});
}

// groups binds the speciality and then the year. So the list gets {speciality, year}, and the
// slots get year and autumn first, then the same pair again for the embedded subquery.
ProcResult schDayOffGroupsList(const QSqlDatabase& db, const Args& a) {
    const qint64 speciality = a.requiredInt(QStringLiteral("id_speciality"));
    const qint64 year = a.requiredInt(QStringLiteral("AcadYearID"));
    const int autumn = a.semesterFlag(QStringLiteral("IsSemestrAutumn"));
    const QString groups = QStringLiteral(
        "SELECT g.id_group FROM \"group\" g JOIN com_gspe c ON c.id_com_gspe = g.id_com_gspe "
        "WHERE c.id_speciality = ? AND EXISTS (SELECT 1 FROM g_r_y r WHERE r.id_group = g.id_group AND r.id_a_year = ?)");
    return withDayOff(db,
                      QStringLiteral("SELECT g.id_group, g.p20 AS GroupName FROM \"group\" g WHERE g.id_group IN (") +
                          groups + QStringLiteral(") ORDER BY g.p20, g.id_group"),
                      {speciality, year},
                      QStringLiteral("SELECT d.GroupID, d.WeekDayID, d.PairNumber FROM SCHDayOffGroups d "
                                     "WHERE d.AcadYearID = ? AND d.IsSemestrAutumn = ? AND d.GroupID IN (") +
                          groups + QStringLiteral(") ORDER BY d.GroupID, d.WeekDayID, d.PairNumber"),
                      {year, autumn, speciality, year});
}

// The slots are limited to the building through Auditoriums, because SCHDayOffAuditories rows
// carry only the auditory.
ProcResult schDayOffAuditoriesList(const QSqlDatabase& db, const Args& a) {
    const qint64 building = a.requiredInt(QStringLiteral("BuildingID"));
    const qint64 year = a.requiredInt(QStringLiteral("AcadYearID"));
    const int autumn = a.semesterFlag(QStringLiteral("IsSemestrAutumn"));
    return withDayOff(db,
                      // The type's name as the auditories' register shows it: one view gives both.
                      QStringLiteral("SELECT a.ID, a.AuditoryName, a.AuditoryType FROM bAuditoryList a "
                                     "WHERE a.BuildingID = ? ORDER BY a.AuditoryName, a.ID"),
                      {building},
                      QStringLiteral("SELECT d.AuditoryID, d.WeekDayID, d.PairNumber FROM SCHDayOffAuditories d "
                                     "JOIN Auditoriums a ON a.id_auditorium = d.AuditoryID "
                                     "WHERE d.AcadYearID = ? AND d.IsSemestrAutumn = ? AND a.id_korpus = ? "
                                     "ORDER BY d.AuditoryID, d.WeekDayID, d.PairNumber"),
                      {year, autumn, building});
}

// Academic hours of one lesson: two per teaching week on which it is held.
int lessonHours(int parity, int firstWeek, int lastWeek) {
    // For example, odd weeks from 1 to 5 count weeks 1, 3 and 5 and give 6 hours. A parity that
    // matches none of the three codes counts no weeks, and a first week after the last gives 0.
    int weeks = 0;
    for (int w = firstWeek; w <= lastWeek; ++w) {
        if (parity == codes::kEveryWeek || (parity == codes::kOddWeeks && w % 2 == 1) ||
            (parity == codes::kEvenWeeks && w % 2 == 0))
            ++weeks;
    }
    return 2 * weeks;
}

// A lesson without its own weeks runs from the first to the last week in nedeli_shedule. A study
// type without a load column gives an empty text, which adds no hours, but its (subject, subgroup)
// row still appears with zeros.
ProcResult schNagruzkiGroups(const QSqlDatabase& db, const Args& a) {
    const qint64 year = a.requiredInt(QStringLiteral("AcadYearID"));
    const int autumn = a.semesterFlag(QStringLiteral("IsStudySessionWinter"));
    const qint64 group = a.requiredInt(QStringLiteral("GroupID"));
    QSqlQuery& q = exec(db,
                       QStringLiteral("SELECT l.SubjectName, l.SubGroup, COALESCE(st.LoadColumn, ''), l.EveryWeek, "
                                      "COALESCE(l.beg_nedeli, (SELECT MIN(num_nedeli) FROM nedeli_shedule)), "
                                      "COALESCE(l.end_nedeli, (SELECT MAX(num_nedeli) FROM nedeli_shedule)) "
                                      "FROM SCHScheduleList l LEFT JOIN SCHStudyType st ON st.ID = l.StudyTypeID "
                                      "WHERE l.AcadYearID = ? AND l.IsSemestrAutumn = ? AND l.GroupID = ?"),
                       {year, autumn, group});
    struct Load {
        double lc = 0, lb = 0, pr = 0;
    };
    // The std::map sorts the rows by subject and then by subgroup, and sums every lesson of the
    // same pair into one Load.
    std::map<std::pair<QString, int>, Load> loads;
    while (q.next()) {
        Load& load = loads[{q.value(0).toString(), q.value(1).toInt()}];
        const int hours = lessonHours(q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt());
        const QString column = q.value(2).toString();
        if (column == QLatin1String("Lc"))
            load.lc += hours;
        else if (column == QLatin1String("Lb"))
            load.lb += hours;
        else if (column == QLatin1String("Pr"))
            load.pr += hours;
    }
    ProcResult r;
    r.columns = {QStringLiteral("SubjectName"), QStringLiteral("SubGroup"), QStringLiteral("Lc"), QStringLiteral("Lb"),
                 QStringLiteral("Pr")};
    for (const auto& [key, load] : loads)
        r.rows << QVariantList{key.first, key.second, load.lc, load.lb, load.pr};
    return r;
}

// Only the two half-year ids pass the id_w_s rule; the autumn one gives autumn 1, and the other
// gives 0.
ProcResult spScheduleTeacherSelect(const QSqlDatabase& db, const Args& a) {
    const qint64 year = a.requiredInt(QStringLiteral("AcadYearID"));
    const qint64 halfYear = a.requiredInt(QStringLiteral("id_w_s"));
    const qint64 teacher = a.requiredInt(QStringLiteral("EmployeeID"));
    const int autumn = halfYear == codes::kAutumnHalfYearId ? 1 : 0;
    // The teacher is bound twice, to match a lesson whether they are its first or its second
    // teacher. The time is the lesson's own, else the earliest time whose sort equals the pair
    // number, else ''. DISTINCT collapses identical rows.
    QSqlQuery& q = exec(db,
                       QStringLiteral("SELECT DISTINCT l.ID, l.WeekDayID, l.PairNumber, l.EveryWeek, l.SubjectName, l.Groups, "
                                      "l.FullFIO, l.AuditoryName, COALESCE(tl.Time_, "
                                      "(SELECT MIN(tp.Time_) FROM V_time tp WHERE tp.sort = l.PairNumber), '') AS Time_ "
                                      "FROM SCHScheduleList l LEFT JOIN V_time tl ON tl.id_time = l.id_time "
                                      "WHERE l.AcadYearID = ? AND l.IsSemestrAutumn = ? "
                                      "AND (l.EmployeeID = ? OR l.EmployeeID2 = ?) "
                                      "ORDER BY l.WeekDayID, l.PairNumber, l.EveryWeek, l.ID"),
                       {year, autumn, teacher, teacher});
    ProcResult r;
    r.columns = {QStringLiteral("isOdd"),       QStringLiteral("Day_name"), QStringLiteral("Time_"),
                 QStringLiteral("EveryWeek"),   QStringLiteral("SubjectName"), QStringLiteral("FullFIO"),
                 QStringLiteral("AuditoryName")};
    // isOdd is day % 2, so Monday (1) gives 1. A non-weekly parity with a known name is added to
    // the subject in brackets.
    while (q.next()) {
        const int day = q.value(1).toInt();
        const int parity = q.value(3).toInt();
        QString subject = q.value(4).toString() + QStringLiteral(" / ") + q.value(5).toString();
        const QString parityText = codes::everyWeekName(parity);
        if (parity != codes::kEveryWeek && !parityText.isEmpty())
            subject += QStringLiteral(" (") + parityText + QLatin1Char(')');
        r.rows << QVariantList{day % 2, codes::weekDayName(day), q.value(8).toString().trimmed(), parity, subject,
                               q.value(6).toString(), q.value(7).toString()};
    }
    return r;
}

// ---------------------------------------------------------------------------
// Login
// ---------------------------------------------------------------------------

QString settingValue(const QSqlDatabase& db, const QString& name) {
    // A missing setting reads as a null value whose text is empty.
    return scalar(db, QStringLiteral("SELECT value FROM zur_settings WHERE name = ?"), {name}).toString();
}

// One row with the columns of the server's get_user answer, so both engines answer the client
// alike.
ProcResult loginRow(const QString& stageLogin, const QString& stagePassword, qint64 userId, int state,
                    const QString& message, int requiredVersion) {
    ProcResult r;
    r.columns = {QStringLiteral("stage_login"), QStringLiteral("stage_password"), QStringLiteral("user_id"),
                 QStringLiteral("password_state"), QStringLiteral("message"), QStringLiteral("required_version")};
    r.rows << QVariantList{stageLogin, stagePassword, userId, state, message, requiredVersion};
    return r;
}

// Exactly 32 hex digits in either case; anything else is not taken as an MD5 digest.
bool isDigest(const QString& s) {
    static const QRegularExpression re(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    return re.match(s).hasMatch();
}

// The embedded engine has no accounts: the login procedure runs here and checks the stored hash.
// The rules are those of the server's get_user (postgres_security.sql).
ProcResult getUserEmbedded(const QSqlDatabase& db, const QString& login, const QString& digest,
                           const QVariant& newDigest, const QString& ip, const QString& host) {
    const QString requiredText = settingValue(db, QStringLiteral("required_version"));
    // An empty setting gives the program's own version; text that is not a number gives 0.
    const int required = requiredText.isEmpty() ? codes::kProgramVersion : requiredText.toInt();
    const QString refused = QStringLiteral("Неверно ввели логин или пароль.");
    const QString lockedMessage = QStringLiteral("Учетная запись заблокирована. Обратитесь к администратору.");
    // Malformed input is refused before the database is read, and it adds to no failure count.
    if (login.isEmpty() || login.size() > 50 || login.contains(QChar(0)) || !isDigest(digest))
        return loginRow({}, {}, 0, 0, refused, required);
    const int rounds = password::setting(db, QStringLiteral("password_rounds"), password::kDefaultPbkdf2Rounds);
    // Clamped so that the limit is at least one failure, and the lock time and the delay are never
    // negative.
    const int maxFailures =
        std::max(1, password::setting(db, QStringLiteral("login_max_failures"), password::kDefaultMaxFailures));
    const int lockMinutes =
        std::max(0, password::setting(db, QStringLiteral("login_lock_minutes"), password::kDefaultLockMinutes));
    const int delayMs =
        std::max(0, password::setting(db, QStringLiteral("login_failure_delay_ms"), password::kDefaultFailureDelayMs));
    const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QDateTime now = QDateTime::currentDateTime();

    // The count and the check are one write transaction, so parallel attempts take turns.
    Transaction tx(db);
    // Hidden users, and users without a secret row, find no row and get the same refusal as
    // unknown logins.
    QSqlQuery& q = exec(db,
                       QStringLiteral("SELECT u.id_ZUR_user, u.locked, u.must_change, u.pwd_changed, s.pwd_hash, "
                                      "f.failures, f.locked_until "
                                      "FROM ZUR_User u JOIN zur_user_secret s ON s.id_ZUR_user = u.id_ZUR_user "
                                      "LEFT JOIN zur_login_failure f ON f.id_ZUR_user = u.id_ZUR_user "
                                      "WHERE u.login = ? AND u.visible = 1"),
                       {login});
    if (!q.next()) {
        q.finish();
        return loginRow({}, {}, 0, 0, refused, required);
    }
    const qint64 id = q.value(0).toLongLong();
    const bool locked = q.value(1).toInt() != 0;
    bool mustChange = q.value(2).toInt() != 0;
    QDateTime changed = q.value(3).toDateTime();
    const QString stored = q.value(4).toString();
    int failures = q.value(5).toInt();
    const QDateTime lockedUntil = q.value(6).toDateTime();
    q.finish();
    // While a lock lasts, nothing is written. The attempt is rolled back, waits delayMs, and
    // returns the user's id with the locked message, without checking the password.
    if (lockedUntil.isValid() && lockedUntil > now) {
        tx.rollback();
        QThread::msleep(ulong(delayMs));
        return loginRow({}, {}, id, 0, lockedMessage, required);
    }
    if (lockedUntil.isValid())
        failures = 0;  // the lock has run out: a fresh run of attempts
    // Replacing the failure row records the new count. For example, with maxFailures 5, a fifth
    // wrong password in a row sets locked_until to now plus lockMinutes. Only that attempt waits
    // delayMs, after the commit, so the lock is already visible.
    if (!password::verify(digest.toUpper(), stored)) {
        ++failures;
        const QVariant until = failures >= maxFailures ? QVariant(now.addSecs(qint64(lockMinutes) * 60).toString(timeFormat))
                                                       : QVariant(QMetaType(QMetaType::QString));
        exec(db, QStringLiteral("DELETE FROM zur_login_failure WHERE id_ZUR_user = ?"), {id});
        exec(db, QStringLiteral("INSERT INTO zur_login_failure (id_ZUR_user, failures, locked_until) VALUES (?, ?, ?)"),
             {id, failures, until});
        tx.commit();
        if (failures >= maxFailures)
            QThread::msleep(ulong(delayMs));
        return loginRow({}, {}, 0, 0, refused, required);
    }
    // A correct password clears the failures, even for an account an administrator has locked.
    // That account learns it is locked only after giving the right password.
    exec(db, QStringLiteral("DELETE FROM zur_login_failure WHERE id_ZUR_user = ?"), {id});
    if (locked) {
        tx.commit();
        return loginRow({}, {}, id, 0, lockedMessage, required);
    }
    // Both refusals of the new digest commit, keeping the cleared failures while changing nothing
    // else. A new digest equal to the old one in any case is refused.
    if (!newDigest.isNull()) {
        const QString fresh = newDigest.toString();
        if (!isDigest(fresh)) {
            tx.commit();
            return loginRow({}, {}, id, 0, QStringLiteral("Неверный формат нового пароля."), required);
        }
        if (fresh.compare(digest, Qt::CaseInsensitive) == 0) {
            tx.commit();
            return loginRow({}, {}, id, 0, QStringLiteral("Новый пароль должен отличаться от старого."), required);
        }
        changed = now;
        mustChange = false;
        // The new digest is upper-cased, as verify does, and hashed with the current rounds; the
        // change date becomes today.
        exec(db, QStringLiteral("UPDATE zur_user_secret SET pwd_hash = ? WHERE id_ZUR_user = ?"),
             {password::hashForStorage(fresh.toUpper(), rounds), id});
        exec(db, QStringLiteral("UPDATE ZUR_User SET must_change = 0, pwd_changed = ? WHERE id_ZUR_user = ?"),
             {changed.toString(timeFormat), id});
    } else if (password::roundsOf(stored) < rounds) {
        // A hash made with fewer rounds than today's is made again now that the password is known.
        exec(db, QStringLiteral("UPDATE zur_user_secret SET pwd_hash = ? WHERE id_ZUR_user = ?"),
             {password::hashForStorage(digest.toUpper(), rounds), id});
    }
    // -1 when a change is required, no change date is known, or the lifetime is over. Otherwise it
    // is the days left, so a password changed 80 days ago gives 10.
    int state = -1;
    if (!mustChange && changed.isValid()) {
        state = password::kLifetimeDays - int(changed.date().daysTo(QDate::currentDate()));
        if (state < 0)
            state = -1;
    }
    // The last login, host and IP are written before the commit, in the same transaction as the
    // check.
    exec(db, QStringLiteral("UPDATE ZUR_User SET last_login = ?, last_host = ?, last_ip = ? WHERE id_ZUR_user = ?"),
         {now.toString(timeFormat), host, ip, id});
    tx.commit();
    // The second-stage credentials are read after the commit and given only on success.
    return loginRow(settingValue(db, QStringLiteral("stage_two_login")),
                    settingValue(db, QStringLiteral("stage_two_password")), id, state, QString(), required);
}

// A new_password of "NULL" in any case, or an empty one, counts as no new password on both
// engines.
ProcResult getUser(const QSqlDatabase& db, const Args& a) {
    const QString login = a.raw(QStringLiteral("login")).toString();
    const QString digest = a.raw(QStringLiteral("password")).toString();
    QVariant newDigest = a.raw(QStringLiteral("new_password"));
    if (newDigest.toString().compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 || newDigest.toString().isEmpty())
        newDigest = QVariant(QMetaType(QMetaType::QString));
    const QString app = a.text(QStringLiteral("app"), 100);
    const QString ip = a.text(QStringLiteral("ip"), 50);
    const QString host = a.text(QStringLiteral("host"), 100);
    if (engineOf(db) == Engine::SQLite)
        return getUserEmbedded(db, login, digest, newDigest, ip, host);
    // Names longer than the server accepts, or holding a NUL, are refused there as unknown users,
    // and a malformed new digest as a malformed new password.
    const bool sendable = login.size() <= 50 && !login.contains(QChar(0)) && isDigest(digest);
    // A malformed new digest is sent as "-", a value that is not a digest.
    if (!newDigest.isNull() && !isDigest(newDigest.toString()))
        newDigest = QStringLiteral("-");
    // Digests travel as protocol parameters, never in statement text. The answer is fetched by a
    // second statement, after the attempt's transaction has committed its count.
    pg::execParams(db, QStringLiteral("SELECT get_user($1, $2, $3, $4, $5, $6, $7, $8, $9)"),
                   {sendable ? login : QString(), sendable ? digest : QString(), newDigest, app, ip, host,
                    a.text(QStringLiteral("login2"), 50), a.text(QStringLiteral("flag"), 10),
                    a.text(QStringLiteral("length"), 10)});
    // The answer columns arrive as text from execParams.
    const pg::Rows answer = pg::execParams(db, QStringLiteral("SELECT stage_login, stage_password, user_id, "
                                                              "password_state, message, required_version "
                                                              "FROM get_user_answer()"));
    ProcResult r;
    r.columns = answer.columns;
    for (const QVariantList& row : answer.rows) {
        QVariantList typed = row;
        // user_id, password_state and required_version are turned back into integers, the types
        // the embedded engine's loginRow gives.
        for (const int i : {2, 3, 5})
            typed[i] = row.at(i).toInt();
        r.rows << typed;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Registry
// ---------------------------------------------------------------------------

struct Procedure {
    // The declared names, in the spelling that Args matches against and that procedureParameters
    // reports.
    QStringList parameters;
    std::function<ProcResult(const QSqlDatabase&, const Args&)> run;
    // Only GET_USER sets this.
    bool textParameters = false;  // the login's parameters are texts; every other one is an integer
};

const std::map<QString, Procedure>& registry() {
    // Built once on first use. The five cell parameters are shared by the three board checks, and
    // two of them add their own parameters.
    static const std::map<QString, Procedure> procedures = [] {
        const QStringList cell{QStringLiteral("AcadYearID"), QStringLiteral("IsStudySessionWinter"),
                               QStringLiteral("WeekDay"), QStringLiteral("PairNumber"), QStringLiteral("GroupID")};
        std::map<QString, Procedure> m;
        m[QStringLiteral("SCHLessonExists")] = {cell + QStringList{QStringLiteral("EveryWeek")}, schLessonExists};
        m[QStringLiteral("SCHAllowLessonArrange")] = {
            cell + QStringList{QStringLiteral("EveryWeek"), QStringLiteral("SubGroup"), QStringLiteral("beg_nedeli"),
                               QStringLiteral("end_nedeli")},
            schAllowLessonArrange};
        m[QStringLiteral("SCHIsScheduleCellFull")] = {cell, schIsScheduleCellFull};
        m[QStringLiteral("SCHObjectsEngaged")] = {
            {QStringLiteral("AcadYearID"), QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"),
             QStringLiteral("PairNumber"), QStringLiteral("EmployeeID"), QStringLiteral("AuditoryID"),
             QStringLiteral("GroupID"), QStringLiteral("EveryWeek"), QStringLiteral("SubGroup"),
             QStringLiteral("beg_nedeli"), QStringLiteral("end_nedeli")},
            schObjectsEngaged};
        m[QStringLiteral("SCHObjectsEngagedInEditMode")] = {
            {QStringLiteral("AcadYearID"), QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"),
             QStringLiteral("PairNumber"), QStringLiteral("EveryWeek"), QStringLiteral("EmployeeID"),
             QStringLiteral("AuditoryID"), QStringLiteral("GroupID"), QStringLiteral("SubGroup"),
             QStringLiteral("ScheduleID"), QStringLiteral("beg_nedeli"), QStringLiteral("end_nedeli")},
            schObjectsEngagedInEditMode};
        m[QStringLiteral("SCHAllowObjectsArrangeThisTime")] = {
            {QStringLiteral("AcadYearID"), QStringLiteral("IsStudySessionWinter"), QStringLiteral("WeekDay"),
             QStringLiteral("PairNumber"), QStringLiteral("EmployeeID"), QStringLiteral("AuditoryID"),
             QStringLiteral("GroupID")},
            schAllowObjectsArrangeThisTime};
        m[QStringLiteral("USP_SvobodnyeAuditorii")] = {
            {QStringLiteral("AcadYearID"), QStringLiteral("IsSemestrAutumn"), QStringLiteral("WeekDayID"),
             QStringLiteral("PairNumber"), QStringLiteral("id_korpus"), QStringLiteral("everyWeek"),
             QStringLiteral("beg_nedeli"), QStringLiteral("end_nedeli")},
            uspSvobodnyeAuditorii};
        m[QStringLiteral("GetFaculty")] = {{QStringLiteral("id_zur_login")}, getFaculty};
        m[QStringLiteral("SCHDayOffEmployeesList")] = {
            {QStringLiteral("id_faculty"), QStringLiteral("AcadYearID"), QStringLiteral("IsSemestrAutumn")},
            schDayOffEmployeesList};
        m[QStringLiteral("SCHDayOffGroupsList")] = {
            {QStringLiteral("id_speciality"), QStringLiteral("AcadYearID"), QStringLiteral("IsSemestrAutumn")},
            schDayOffGroupsList};
        m[QStringLiteral("SCHDayOffAuditoriesList")] = {
            {QStringLiteral("BuildingID"), QStringLiteral("AcadYearID"), QStringLiteral("IsSemestrAutumn")},
            schDayOffAuditoriesList};
        m[QStringLiteral("SCHNagruzkiGroups")] = {
            {QStringLiteral("AcadYearID"), QStringLiteral("IsStudySessionWinter"), QStringLiteral("GroupID")},
            schNagruzkiGroups};
        m[QStringLiteral("SP_Schedule_teacher_Select")] = {
            {QStringLiteral("AcadYearID"), QStringLiteral("id_w_s"), QStringLiteral("EmployeeID")},
            spScheduleTeacherSelect};
        m[QStringLiteral("GET_USER")] = {
            {QStringLiteral("login"), QStringLiteral("password"), QStringLiteral("new_password"), QStringLiteral("app"),
             QStringLiteral("ip"), QStringLiteral("host"), QStringLiteral("login2"), QStringLiteral("flag"),
             QStringLiteral("length")},
            getUser,
            true};
        return m;
    }();
    return procedures;
}

// For example, " DBO.schlessonexists;1 " is trimmed, cut at ';', loses the "dbo." prefix in any
// case, and is found as SCHLessonExists, the spelling written to canonical.
const Procedure* find(const QString& name, QString* canonical) {
    QString bare = name.trimmed();
    const int semicolon = bare.indexOf(QLatin1Char(';'));
    if (semicolon >= 0)
        bare = bare.left(semicolon);
    if (bare.startsWith(QLatin1String("dbo."), Qt::CaseInsensitive))
        bare = bare.mid(4);
    // Names are matched regardless of case; the program calls some procedures many times a minute.
    static const QHash<QString, std::pair<QString, const Procedure*>> byLowerName = [] {
        QHash<QString, std::pair<QString, const Procedure*>> h;
        for (const auto& [key, proc] : registry())
            h.insert(key.toLower(), {key, &proc});
        return h;
    }();
    // The lower-cased table is built once, so each call costs one lower-casing and one hash
    // lookup.
    const auto it = byLowerName.constFind(bare.toLower());
    if (it == byLowerName.cend())
        return nullptr;
    if (canonical)
        *canonical = it->first;
    return it->second;
}

}  // namespace

// The names come in std::map order, a case-sensitive sort of QString.
QStringList procedureNames() {
    QStringList names;
    for (const auto& entry : registry())
        names << entry.first;
    return names;
}

QStringList procedureParameters(const QString& name) {
    // An unknown name gives an empty list, the same as a procedure with no parameters.
    const Procedure* p = find(name, nullptr);
    return p ? p->parameters : QStringList{};
}

namespace {

// The procedure and its arguments, or a ProcedureError: everything a call can be refused for
// without looking at the data.
std::pair<const Procedure*, Args> prepare(const QString& name, const ProcParams& params) {
    // Args is given the canonical name, so every refusal shows the declared spelling.
    QString canonical;
    const Procedure* p = find(name, &canonical);
    if (!p)
        throw ProcedureError(QStringLiteral("Нет процедуры «%1».").arg(shown(name)));
    return {p, Args(canonical, p->parameters, p->textParameters, params)};
}

}  // namespace

// Makes every check that needs no data (the name, the parameter names, duplicates and integer
// ranges) without touching a database.
void checkProcedureCall(const QString& name, const ProcParams& params) { prepare(name, params); }

// A call either throws ProcedureError from prepare, before any statement runs, or runs the
// procedure with checked arguments.
ProcResult callProcedure(const QSqlDatabase& db, const QString& name, const ProcParams& params) {
    const auto [procedure, args] = prepare(name, params);
    return procedure->run(db, args);
}

}  // namespace tt
