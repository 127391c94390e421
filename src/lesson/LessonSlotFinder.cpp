#include "LessonSlotFinder.h"

#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <map>

namespace tt {

namespace {

using conflicts::Kind;

// The kinds of rows the reading statements return beyond the clash kinds: a lesson of a group
// or teacher that does not overlap in time (it still shapes the day), an auditory of the type.
constexpr int kAuditoryOfType = 7;

QString marks(qsizetype count) {
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// The lesson's name in a reason: its subject and parity.
QString lessonText(const QString& subject, int parity) {
    const QString weeks = parity == codes::kEveryWeek ? QStringLiteral("каждая неделя") : codes::everyWeekName(parity);
    return subject.isEmpty() ? weeks : subject + QStringLiteral(", ") + weeks;
}

// Empty pairs between the first and the last lesson of a day.
int gapsOf(const QSet<int>& pairs) {
    if (pairs.isEmpty())
        return 0;
    const auto [lo, hi] = std::minmax_element(pairs.cbegin(), pairs.cend());
    return int(*hi - *lo + 1 - pairs.size());
}

int gapsAdded(const QSet<int>& pairs, int pair) {
    if (pairs.isEmpty() || pairs.contains(pair))
        return 0;
    QSet<int> with = pairs;
    with.insert(pair);
    return gapsOf(with) - gapsOf(pairs);
}

struct Row {
    int kind = 0;
    qint64 id = 0;
    QString name;
    int day = 0;
    int pair = 0;
    bool clash = false;
    QString subject;
    int parity = 0;
    int building = 0;
};

QList<Row> readRows(QSqlQuery& q) {
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toInt(),
                     q.value(4).toInt(), q.value(5).toInt() != 0, q.value(6).toString(), q.value(7).toInt(),
                     q.value(8).toInt()});
    q.finish();
    return rows;
}

// What the week holds for the lesson, slot by slot.
struct SlotFacts {
    QList<Row> busyGroups, busyTeachers, offGroups, offTeachers;
    QSet<qint64> busyRooms, offRooms;
    QList<int> neighbourBuildings;  // of the groups' and teachers' lessons one pair before or after
};

}  // namespace

QString SlotOption::reason() const {
    QStringList texts;
    for (const SlotObstacle& o : obstacles)
        texts << o.text;
    return texts.join(QStringLiteral("; "));
}

LessonSlotFinder::LessonSlotFinder(TDM& dm) : dm_(dm) {}

QString LessonSlotFinder::rankingRule() {
    return QStringLiteral("Сначала места без новых окон у групп, затем без окон у преподавателей, затем в корпусе "
                          "соседних пар; при равенстве — по дню и паре.");
}

QList<SlotOption> LessonSlotFinder::find(const LessonData& l, int lessonId, int checkSubGroup) {
    const Engine engine = dm_.engine();
    // The edited lesson leaves its slot: it is left out of everything read, not only of the clashes.
    conflicts::When when = whenOf(l, 0);
    QList<qint64> teachers;
    for (const int t : {l.teacher, l.teacher2})
        if (t != 0 && !teachers.contains(t))
            teachers << t;
    const QString subject = QStringLiteral("COALESCE(NULLIF(ssn.SubjectShortName, ''), d.p34, '')");
    const QString subjectJoins = QStringLiteral(" LEFT JOIN discipline d ON d.id_discipline = o.SubjectID "
                                                "LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = o.SubjectID");
    const QString noLesson = QStringLiteral("0 AS clash, CAST('' AS VARCHAR(300)) AS subject, 0 AS parity, 0 AS building");

    // The people: the semester's lessons of the groups and teachers, each marked whether it
    // overlaps in time (with an overlapping subgroup, for a group), and their non-working slots.
    QStringList parts;
    QVariantList values;
    if (!l.groups.isEmpty()) {
        QString sql = QStringLiteral("SELECT 1 AS k, sg.GroupID AS id, COALESCE(g.p20, CAST(sg.GroupID AS VARCHAR(20))) AS name, "
                                     "sg.WeekDayID AS day, sg.PairNumber AS pair, CASE WHEN ");
        // One call after the other: each appends its values in the order of its placeholders.
        sql += conflicts::subGroupCondition(checkSubGroup, values);
        sql += QStringLiteral(" AND ") + conflicts::timeCondition(engine, when, values);
        sql += QStringLiteral(" THEN 1 ELSE 0 END AS clash, ") + subject +
               QStringLiteral(" AS subject, o.EveryWeek AS parity, COALESCE(o.BuildingID, 0) AS building "
                              "FROM SCHScheduleGroups sg JOIN SCHSchedule o ON o.ID = sg.ScheduleID "
                              "LEFT JOIN \"group\" g ON g.id_group = sg.GroupID") +
               subjectJoins +
               QStringLiteral(" WHERE sg.GroupID IN (%1) AND sg.AcadYearID = ? AND sg.IsSemestrAutumn = ? AND o.ID <> ?")
                   .arg(marks(l.groups.size()));
        for (const qint64 g : l.groups)
            values << g;
        values << l.slot.year << l.slot.autumn << lessonId;
        parts << sql;
        QString off = QStringLiteral("SELECT 4 AS k, x.GroupID AS id, COALESCE(g.p20, CAST(x.GroupID AS VARCHAR(20))) AS name, "
                                     "x.WeekDayID AS day, x.PairNumber AS pair, ") +
                      noLesson +
                      QStringLiteral(" FROM SCHDayOffGroups x LEFT JOIN \"group\" g ON g.id_group = x.GroupID "
                                     "WHERE x.GroupID IN (%1) AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?")
                          .arg(marks(l.groups.size()));
        for (const qint64 g : l.groups)
            values << g;
        values << l.slot.year << l.slot.autumn;
        parts << off;
    }
    for (const qint64 t : teachers) {
        QString sql = QStringLiteral("SELECT 2 AS k, CAST(? AS INTEGER) AS id, COALESCE(t.FIO, CAST(? AS VARCHAR(20))) AS name, "
                                     "o.WeekDayID AS day, o.PairNumber AS pair, CASE WHEN ");
        values << t << t;
        sql += conflicts::timeCondition(engine, when, values);
        sql += QStringLiteral(" THEN 1 ELSE 0 END AS clash, ") + subject +
               QStringLiteral(" AS subject, o.EveryWeek AS parity, COALESCE(o.BuildingID, 0) AS building "
                              "FROM SCHSchedule o LEFT JOIN SCHTeacherName t ON t.id_teacher = ?") +
               subjectJoins +
               QStringLiteral(" WHERE (o.EmployeeID = ? OR o.EmployeeID2 = ?) AND o.AcadYearID = ? "
                              "AND o.IsSemestrAutumn = ? AND o.ID <> ?");
        values << t << t << t << l.slot.year << l.slot.autumn << lessonId;
        parts << sql;
        parts << QStringLiteral("SELECT 5 AS k, x.EmployeeID AS id, COALESCE(t.FIO, CAST(x.EmployeeID AS VARCHAR(20))) AS name, "
                                "x.WeekDayID AS day, x.PairNumber AS pair, ") +
                     noLesson +
                     QStringLiteral(" FROM SCHDayOffEmployees x LEFT JOIN SCHTeacherName t ON t.id_teacher = x.EmployeeID "
                                    "WHERE x.EmployeeID = ? AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?");
        values << t << l.slot.year << l.slot.autumn;
    }
    QList<Row> rows;
    if (!parts.isEmpty())
        rows = readRows(dm_.run(parts.join(QStringLiteral(" UNION ALL ")), values));

    // The auditories of the lesson's auditory type (its type when it has one, else its note),
    // with the slots in which a lesson that overlaps in time uses them or they do not work.
    if (l.auditory != 0) {
        QVariantList rv{l.auditory};
        QString sql = QStringLiteral(
            "WITH kind AS (SELECT AuditoryTypeID AS tid, COALESCE(note, '') AS note FROM Auditoriums WHERE id_auditorium = ?), "
            "rooms AS (SELECT a.id_auditorium, a.number, a.id_korpus FROM Auditoriums a JOIN kind ON "
            "(kind.tid IS NOT NULL AND a.AuditoryTypeID = kind.tid) OR (kind.tid IS NULL AND COALESCE(a.note, '') = kind.note)) "
            "SELECT 7 AS k, r.id_auditorium AS id, r.number AS name, 0 AS day, 0 AS pair, 0 AS clash, "
            "COALESCE(b.name_korpus, '') AS subject, 0 AS parity, COALESCE(r.id_korpus, 0) AS building "
            "FROM rooms r LEFT JOIN korpus b ON b.id_korpus = r.id_korpus "
            "UNION ALL SELECT 3, o.AuditoryID, '', o.WeekDayID, o.PairNumber, 1, '', 0, 0 FROM SCHSchedule o "
            "WHERE o.AuditoryID IN (SELECT id_auditorium FROM rooms) AND o.AcadYearID = ? AND o.IsSemestrAutumn = ? "
            "AND o.ID <> ? AND ");
        rv << l.slot.year << l.slot.autumn << lessonId;
        sql += conflicts::timeCondition(engine, when, rv);
        sql += QStringLiteral(" UNION ALL SELECT 6, x.AuditoryID, '', x.WeekDayID, x.PairNumber, 1, '', 0, 0 "
                              "FROM SCHDayOffAuditories x WHERE x.AuditoryID IN (SELECT id_auditorium FROM rooms) "
                              "AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?");
        rv << l.slot.year << l.slot.autumn;
        rows << readRows(dm_.run(sql, rv));
    }

    // Sorting the rows into the week.
    auto at = [](int day, int pair) { return (day - 1) * codes::kPairs + (pair - 1); };
    std::array<SlotFacts, codes::kWeekDays * codes::kPairs> facts;
    // Pairs of each day that a group or a teacher already has lessons in: [day][object].
    std::array<QHash<qint64, QSet<int>>, codes::kWeekDays + 1> groupDays, teacherDays;
    std::array<QSet<int>, codes::kWeekDays + 1> dayBuildings;  // the groups' buildings of the day
    std::array<std::map<int, QSet<int>>, codes::kWeekDays + 1> pairBuildings;
    QList<SlotAuditory> rooms;
    QString currentNumber;
    for (const Row& r : rows) {
        if (r.kind == kAuditoryOfType) {
            rooms.append({int(r.id), r.name, r.building, r.subject});
            if (r.id == l.auditory)
                currentNumber = r.name;
            continue;
        }
        if (r.day < 1 || r.day > codes::kWeekDays || r.pair < 1 || r.pair > codes::kPairs)
            continue;
        SlotFacts& f = facts[std::size_t(at(r.day, r.pair))];
        switch (r.kind) {
        case conflicts::BusyGroup:
            groupDays[std::size_t(r.day)][r.id].insert(r.pair);
            if (r.building != 0) {
                dayBuildings[std::size_t(r.day)].insert(r.building);
                pairBuildings[std::size_t(r.day)][r.pair].insert(r.building);
            }
            if (r.clash)
                f.busyGroups << r;
            break;
        case conflicts::BusyTeacher:
            teacherDays[std::size_t(r.day)][r.id].insert(r.pair);
            if (r.building != 0)
                pairBuildings[std::size_t(r.day)][r.pair].insert(r.building);
            if (r.clash)
                f.busyTeachers << r;
            break;
        case conflicts::BusyAuditory:
            f.busyRooms.insert(r.id);
            break;
        case conflicts::OffGroup:
            f.offGroups << r;
            break;
        case conflicts::OffTeacher:
            f.offTeachers << r;
            break;
        case conflicts::OffAuditory:
            f.offRooms.insert(r.id);
            break;
        default:
            break;
        }
    }

    QList<SlotOption> options;
    for (int day = 1; day <= codes::kWeekDays; ++day) {
        for (int pair = 1; pair <= codes::kPairs; ++pair) {
            const SlotFacts& f = facts[std::size_t(at(day, pair))];
            SlotOption o;
            o.day = day;
            o.pair = pair;
            o.current = lessonId != 0 && day == l.slot.day && pair == l.slot.pair;
            // The obstacles in the order the save reports them: a busy group (the first in list
            // order), a busy teacher, the auditory when none of its type is free, a group's
            // non-working slot, a teacher's.
            for (const qint64 g : l.groups) {
                for (const Row& r : f.busyGroups)
                    if (r.id == g) {
                        o.obstacles.append({conflicts::BusyGroup, g, r.name,
                                            QStringLiteral("группа %1 занята: %2").arg(r.name, lessonText(r.subject, r.parity))});
                        break;
                    }
            }
            for (const qint64 t : teachers)
                for (const Row& r : f.busyTeachers)
                    if (r.id == t) {
                        o.obstacles.append({conflicts::BusyTeacher, t, r.name,
                                            QStringLiteral("преподаватель %1 занят: %2").arg(r.name, lessonText(r.subject, r.parity))});
                        break;
                    }
            // The free auditories: the lesson's own first, then those in a building the groups
            // are in that day, then the rest, each by number.
            const QSet<int>& buildings = dayBuildings[std::size_t(day)];
            for (const SlotAuditory& a : rooms)
                if (!f.busyRooms.contains(a.id) && !f.offRooms.contains(a.id))
                    o.auditories << a;
            std::stable_sort(o.auditories.begin(), o.auditories.end(), [&](const SlotAuditory& a, const SlotAuditory& b) {
                auto rank = [&](const SlotAuditory& x) { return x.id == l.auditory ? 0 : buildings.contains(x.building) ? 1 : 2; };
                if (rank(a) != rank(b))
                    return rank(a) < rank(b);
                return a.number.localeAwareCompare(b.number) < 0;
            });
            const bool noRoom = l.auditory != 0 && o.auditories.isEmpty();
            if (noRoom && f.busyRooms.contains(l.auditory))
                o.obstacles.append({conflicts::BusyAuditory, l.auditory, currentNumber,
                                    QStringLiteral("аудитория %1 занята, свободных аудиторий этого типа нет").arg(currentNumber)});
            for (const qint64 g : l.groups)
                for (const Row& r : f.offGroups)
                    if (r.id == g)
                        o.obstacles.append({conflicts::OffGroup, g, r.name, QStringLiteral("группа %1: нерабочее время").arg(r.name)});
            for (const qint64 t : teachers)
                for (const Row& r : f.offTeachers)
                    if (r.id == t)
                        o.obstacles.append({conflicts::OffTeacher, t, r.name, QStringLiteral("%1: нерабочее время").arg(r.name)});
            if (noRoom && !f.busyRooms.contains(l.auditory))
                o.obstacles.append({conflicts::OffAuditory, l.auditory, currentNumber,
                                    QStringLiteral("аудитория %1: нерабочее время, свободных аудиторий этого типа нет")
                                        .arg(currentNumber)});
            o.fits = o.obstacles.isEmpty();
            if (!o.fits)
                o.auditories.clear();
            for (const qint64 g : l.groups)
                o.groupGaps += gapsAdded(groupDays[std::size_t(day)].value(g), pair);
            for (const qint64 t : teachers)
                o.teacherGaps += gapsAdded(teacherDays[std::size_t(day)].value(t), pair);
            if (!o.auditories.isEmpty()) {
                const int building = o.auditories.first().building;
                for (const int next : {pair - 1, pair + 1}) {
                    const auto it = pairBuildings[std::size_t(day)].find(next);
                    if (it != pairBuildings[std::size_t(day)].end())
                        for (const int b : it->second)
                            if (b != building)
                                ++o.otherBuildings;
                }
            }
            options << o;
        }
    }
    std::stable_sort(options.begin(), options.end(), [](const SlotOption& a, const SlotOption& b) {
        if (a.fits != b.fits)
            return a.fits;
        if (!a.fits)
            return false;  // by day and pair, as made
        return std::tie(a.groupGaps, a.teacherGaps, a.otherBuildings) < std::tie(b.groupGaps, b.teacherGaps, b.otherBuildings);
    });
    return options;
}

}  // namespace tt
