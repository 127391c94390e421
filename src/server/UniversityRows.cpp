/*
 * Lists and adds the university's reference rows (faculties, academic years, semesters with their
 * courses and halves, buildings) over the Sql layer. Each add trims and checks its input and
 * throws a Refusal (BadValue or Exists) before anything is written, then inserts in a Transaction
 * and returns the id the database gives back through RETURNING. Duplicate checks read the whole
 * table through list and compare names with schema::nameFold, the fold the unique indexes compare
 * by. facultyId turns a number or a name typed by a user into one faculty id.
 */
#include "UniversityRows.h"

#include "Schema.h"
#include "Sql.h"

#include <QRegularExpression>
#include <QSqlQuery>

namespace tt::university {

namespace {

// A null column becomes an empty text, so every row holds exactly as many strings as columns were
// asked for.
QString text(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// Every row of a statement, as texts.
QList<QStringList> rowsOf(const QSqlDatabase& db, const QString& sql, int columns) {
    QList<QStringList> rows;
    // The query returned belongs to the connection's statement cache; reading it to the end and
    // finishing it releases the result now instead of leaving it open until the next statement on
    // the connection.
    QSqlQuery& q = exec(db, sql);
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << text(q.value(i));
        rows << row;
    }
    q.finish();
    return rows;
}

// Returns the trimmed name. The refusal for a long name quotes at most maxLength + 10 characters:
// with 50, a 300-character name shows its first 60.
QString checkedName(const QString& what, const QString& name, int maxLength) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        throw Refusal(Refusal::BadValue, QStringLiteral("%1: название не может быть пустым.").arg(what));
    if (trimmed.size() > maxLength)
        throw Refusal(Refusal::BadValue, QStringLiteral("%1: название длиннее %2 символов: «%3».")
                                             .arg(what)
                                             .arg(maxLength)
                                             .arg(trimmed.left(maxLength + 10)));
    return trimmed;
}

// Runs a single-row INSERT … RETURNING in its own transaction; next() moves onto the one returned
// row, whose first column is the new id.
int insertReturningId(const QSqlDatabase& db, const QString& sql, const QVariantList& values) {
    Transaction tx(db);
    QSqlQuery& q = exec(db, sql, values);
    q.next();
    const int id = q.value(0).toInt();
    q.finish();
    tx.commit();
    return id;
}

}  // namespace

Refusal::Refusal(Kind kind, const QString& message)
    : std::runtime_error(message.toStdString()), kind_(kind), message_(message) {}

// Exact, case-sensitive match of the command word; on an unknown word it returns false and leaves
// rows as it was.
bool rowsFromWord(const QString& word, Rows& rows) {
    static const QList<QPair<QString, Rows>> words{{QStringLiteral("faculties"), Rows::Faculties},
                                                   {QStringLiteral("years"), Rows::Years},
                                                   {QStringLiteral("semesters"), Rows::Semesters},
                                                   {QStringLiteral("buildings"), Rows::Buildings}};
    for (const auto& [w, r] : words)
        if (w == word) {
            rows = r;
            return true;
        }
    return false;
}

// Each case gives the header texts and a column count equal to the SELECT's columns. Semesters are
// inner-joined to rate and w_s, so a semester whose course or half is missing is not listed.
Table list(const QSqlDatabase& db, Rows rows) {
    switch (rows) {
    case Rows::Faculties:
        return {{QStringLiteral("id"), QStringLiteral("название"), QStringLiteral("полное название")},
                rowsOf(db, QStringLiteral("SELECT id_faculty, \"p23-1\", \"p23-2\" FROM faculty ORDER BY id_faculty"), 3)};
    case Rows::Years:
        return {{QStringLiteral("id"), QStringLiteral("учебный год"), QStringLiteral("год начала")},
                rowsOf(db, QStringLiteral("SELECT id_a_year, p32, u_god FROM a_year ORDER BY id_a_year"), 3)};
    case Rows::Semesters:
        return {{QStringLiteral("id"), QStringLiteral("семестр"), QStringLiteral("курс"), QStringLiteral("полугодие")},
                rowsOf(db,
                       QStringLiteral("SELECT s.id_semester, s.p43, r.p22, w.p42 FROM semester s "
                                      "JOIN rate r ON r.id_rate = s.id_rate JOIN w_s w ON w.id_w_s = s.id_w_s "
                                      "ORDER BY s.id_semester"),
                       4)};
    case Rows::Buildings:
        return {{QStringLiteral("id"), QStringLiteral("корпус"), QStringLiteral("адрес")},
                rowsOf(db, QStringLiteral("SELECT id_korpus, name_korpus, adress FROM korpus ORDER BY id_korpus"), 3)};
    }
    // Reached only for a value outside the enum; gives an empty table.
    return {};
}

bool hasFaculties(const QSqlDatabase& db) {
    return scalar(db, QStringLiteral("SELECT COUNT(*) FROM faculty")).toInt() > 0;
}

// An empty full name stores the short name as the full one. Only short names are checked for
// duplicates, by fold: "ФИТ" is refused when "фит" exists.
int addFaculty(const QSqlDatabase& db, const QString& name, const QString& fullName) {
    const QString shortName = checkedName(QStringLiteral("Факультет"), name, 50);
    const QString full = fullName.trimmed();
    if (full.size() > 100)
        throw Refusal(Refusal::BadValue, QStringLiteral("Полное название факультета длиннее 100 символов."));
    for (const QStringList& row : list(db, Rows::Faculties).rows)
        if (schema::nameFold(row.value(1)) == schema::nameFold(shortName))
            throw Refusal(Refusal::Exists,
                          QStringLiteral("Факультет «%1» уже есть (id %2).").arg(row.value(1), row.value(0)));
    return insertReturningId(
        db, QStringLiteral("INSERT INTO faculty (\"p23-1\", \"p23-2\") VALUES (?, ?) RETURNING id_faculty"),
        {shortName, full.isEmpty() ? shortName : full});
}

// "2025-2026" passes: the groups are 2025 and 2026, and 2026 = 2025 + 1; u_god gets 2025.
// "2025-2027" and "25-26" are refused. Duplicates are found by the exact trimmed text, not by
// fold.
int addYear(const QSqlDatabase& db, const QString& name) {
    static const QRegularExpression re(QStringLiteral("^(\\d{4})-(\\d{4})$"));
    const QString trimmed = name.trimmed();
    const QRegularExpressionMatch m = re.match(trimmed);
    if (!m.hasMatch() || m.captured(2).toInt() != m.captured(1).toInt() + 1)
        throw Refusal(Refusal::BadValue,
                      QStringLiteral("Учебный год записывается как два года подряд через дефис, например 2025-2026, "
                                     "а не «%1».")
                          .arg(trimmed.left(40)));
    for (const QStringList& row : list(db, Rows::Years).rows)
        if (row.value(1).trimmed() == trimmed)
            throw Refusal(Refusal::Exists,
                          QStringLiteral("Учебный год %1 уже есть (id %2).").arg(trimmed, row.value(0)));
    return insertReturningId(db, QStringLiteral("INSERT INTO a_year (p32, u_god) VALUES (?, ?) RETURNING id_a_year"),
                             {trimmed, m.captured(1).toInt()});
}

// The fold is written to name_fold alongside the name, since the unique index on buildings
// compares that column. A blank address is stored as a null string, not an empty one.
int addBuilding(const QSqlDatabase& db, const QString& name, const QString& address) {
    const QString trimmed = checkedName(QStringLiteral("Корпус"), name, 100);
    if (address.trimmed().size() > 250)
        throw Refusal(Refusal::BadValue, QStringLiteral("Адрес корпуса длиннее 250 символов."));
    for (const QStringList& row : list(db, Rows::Buildings).rows)
        if (schema::nameFold(row.value(1)) == schema::nameFold(trimmed))
            throw Refusal(Refusal::Exists,
                          QStringLiteral("Корпус «%1» уже есть (id %2).").arg(row.value(1), row.value(0)));
    const QVariant addressValue = address.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                              : QVariant(address.trimmed());
    return insertReturningId(db,
                             QStringLiteral("INSERT INTO korpus (name_korpus, name_fold, adress, UpdateDate) "
                                            "VALUES (?, ?, ?, CURRENT_TIMESTAMP) RETURNING id_korpus"),
                             {trimmed, schema::nameFold(trimmed), addressValue});
}

// Course c owns semesters 2c−1 and 2c; odd ones belong to half 1 (autumn) and even ones to half 2
// (spring). With courses = 2: rates 1 and 2, semesters 1 (rate 1, half 1), 2 (rate 1, half 2), 3
// (rate 2, half 1), 4 (rate 2, half 2). Rows that exist are skipped, so running it again returns
// 0. Everything runs in one transaction: any failed insert rolls back the whole set.
int addSemesters(const QSqlDatabase& db, int courses) {
    if (courses < 1 || courses > kMaxCourses)
        throw Refusal(Refusal::BadValue,
                      QStringLiteral("Число курсов должно быть от 1 до %1, а не %2.").arg(kMaxCourses).arg(courses));
    Transaction tx(db);
    auto missing = [&](const QString& table, const QString& key, int id) {
        // Table and key names come only from the literals below; just the id is bound.
        return scalar(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(table, key), {id}).toInt() == 0;
    };
    if (missing(QStringLiteral("w_s"), QStringLiteral("id_w_s"), 1))
        exec(db, QStringLiteral("INSERT INTO w_s (id_w_s, p42, ws_sort) VALUES (1, ?, 1)"), {QStringLiteral("Осенний")});
    if (missing(QStringLiteral("w_s"), QStringLiteral("id_w_s"), 2))
        exec(db, QStringLiteral("INSERT INTO w_s (id_w_s, p42, ws_sort) VALUES (2, ?, 2)"), {QStringLiteral("Весенний")});
    int added = 0;
    for (int course = 1; course <= courses; ++course) {
        if (missing(QStringLiteral("rate"), QStringLiteral("id_rate"), course))
            exec(db, QStringLiteral("INSERT INTO rate (id_rate, p22) VALUES (?, ?)"),
                 {course, QStringLiteral("%1 курс").arg(course)});
        for (const int n : {2 * course - 1, 2 * course}) {
            if (!missing(QStringLiteral("semester"), QStringLiteral("id_semester"), n))
                continue;
            exec(db, QStringLiteral("INSERT INTO semester (id_semester, p43, id_rate, id_w_s) VALUES (?, ?, ?, ?)"),
                 {n, QStringLiteral("%1 семестр").arg(n), course, n % 2 == 1 ? 1 : 2});
            ++added;
        }
    }
    tx.commit();
    return added;
}

// A text that parses as an integer is compared with ids only, so "3" never matches a faculty named
// "3". Any other text is folded and compared with both the short and the full name. Exactly one
// match returns its id. Several matches, or none, raise Refusal::Unknown; the message quotes at
// most 50 characters of the input.
int facultyId(const QSqlDatabase& db, const QString& idOrName) {
    const Table faculties = list(db, Rows::Faculties);
    const QString wanted = idOrName.trimmed();
    bool isNumber = false;
    const int number = wanted.toInt(&isNumber);
    QList<int> found;
    for (const QStringList& row : faculties.rows) {
        const bool match = isNumber ? row.value(0).toInt() == number
                                    : schema::nameFold(row.value(1)) == schema::nameFold(wanted) ||
                                          schema::nameFold(row.value(2)) == schema::nameFold(wanted);
        if (match)
            found << row.value(0).toInt();
    }
    if (found.size() == 1)
        return found.first();
    if (found.size() > 1) {
        QStringList ids;
        for (const int id : found)
            ids << QString::number(id);
        throw Refusal(Refusal::Unknown, QStringLiteral("Факультетов с названием «%1» несколько (id %2): укажите номер.")
                                            .arg(wanted.left(50), ids.join(QStringLiteral(", "))));
    }
    // With no match, the refusal lists every faculty as id and short name, or says how to add the
    // first one when the table is empty.
    QStringList names;
    for (const QStringList& row : faculties.rows)
        names << QStringLiteral("%1 «%2»").arg(row.value(0), row.value(1));
    const QString known = names.isEmpty()
                              ? QStringLiteral("В базе ещё нет ни одного факультета: добавьте его командой add-faculty.")
                              : QStringLiteral("Факультеты базы: %1.").arg(names.join(QStringLiteral(", ")));
    throw Refusal(Refusal::Unknown, QStringLiteral("Нет факультета «%1». %2").arg(wanted.left(50), known));
}

}  // namespace tt::university
