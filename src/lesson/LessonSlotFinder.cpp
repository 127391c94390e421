#include "LessonSlotFinder.h"

#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <QCollator>
#include <array>
#include <bit>
#include <map>

namespace tt {

namespace {

using conflicts::Kind;

// The kinds of rows the reading statements return beyond the clash kinds: a lesson of a group
// or teacher that does not overlap in time (it still shapes the day), an auditory of the type.
constexpr int kAuditoryOfType = 7;
// Names, read once each for the reasons that need them.
constexpr int kGroupName = 8;
constexpr int kTeacherName = 9;
constexpr int kBuildingName = 10;
constexpr int kSubjectName = 11;

QString marks(qsizetype count) {
    QStringList list;
    for (qsizetype i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// The name of a lesson in a reason: its subject and parity.
QString lessonText(const QString& subject, int parity) {
    const QString weeks = parity == codes::kEveryWeek ? QStringLiteral("каждая неделя") : codes::everyWeekName(parity);
    return subject.isEmpty() ? weeks : subject + QStringLiteral(", ") + weeks;
}

// The pairs of a day that have lessons, one bit each (bit p for pair p).
using DayPairs = quint32;

// Empty pairs between the first and the last lesson of a day.
int gapsOf(DayPairs pairs) {
    if (pairs == 0)
        return 0;
    const int first = std::countr_zero(pairs);
    const int last = 31 - std::countl_zero(pairs);
    return last - first + 1 - std::popcount(pairs);
}

int gapsAdded(DayPairs pairs, int pair) {
    const DayPairs bit = DayPairs(1) << pair;
    if (pairs == 0 || (pairs & bit) != 0)
        return 0;
    return gapsOf(pairs | bit) - gapsOf(pairs);
}

struct Row {
    int kind = 0;
    qint64 id = 0;
    QString name;  // names rows only
    int day = 0;
    int pair = 0;
    bool clash = false;
    int parity = 0;
    int building = 0;
    qint64 subject = 0;
};

// Rows of (k, id, day, pair, clash, parity, building, subject), numbers only: the lesson rows are
// many and their names are needed for a few reasons.
void readRows(QSqlQuery& q, QList<Row>& rows) {
    while (q.next())
        rows.append({q.value(0).toInt(), q.value(1).toLongLong(), QString(), q.value(2).toInt(), q.value(3).toInt(),
                     q.value(4).toInt() != 0, q.value(5).toInt(), q.value(6).toInt(), q.value(7).toLongLong()});
    q.finish();
}

// Rows of (k, id, name).
void readNames(QSqlQuery& q, QList<Row>& rows) {
    while (q.next()) {
        Row r;
        r.kind = q.value(0).toInt();
        r.id = q.value(1).toLongLong();
        r.name = q.value(2).toString();
        rows.append(r);
    }
    q.finish();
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
    // Every part returns (k, id, day, pair, clash, parity, building, subject): the groups, teachers
    // and subjects that a reason names are named afterwards, by a statement of their own.
    const QString lesson = QStringLiteral(" THEN 1 ELSE 0 END AS clash, o.EveryWeek AS parity, COALESCE(o.BuildingID, 0) AS building, "
                                          "COALESCE(o.SubjectID, 0) AS subject");
    const QString noLesson = QStringLiteral("0 AS clash, 0 AS parity, 0 AS building, 0 AS subject");

    // The people: the semester's lessons of the groups and teachers, each marked whether it
    // overlaps in time (with an overlapping subgroup, for a group), and their non-working slots.
    QStringList parts;
    QVariantList values;
    auto idsIn = [&](const QList<qint64>& ids) {
        for (const qint64 id : ids)
            values << id;
        return marks(ids.size());
    };
    if (!l.groups.isEmpty()) {
        QString sql = QStringLiteral("SELECT 1 AS k, sg.GroupID AS id, sg.WeekDayID AS day, sg.PairNumber AS pair, CASE WHEN ");
        // One call after the other: each appends its values in the order of its placeholders.
        sql += conflicts::subGroupCondition(checkSubGroup, values);
        sql += QStringLiteral(" AND ") + conflicts::timeCondition(engine, when, values);
        sql += lesson + QStringLiteral(" FROM SCHScheduleGroups sg JOIN SCHSchedule o ON o.ID = sg.ScheduleID WHERE sg.GroupID IN (");
        sql += idsIn(l.groups) + QStringLiteral(") AND sg.AcadYearID = ? AND sg.IsSemestrAutumn = ? AND o.ID <> ?");
        values << l.slot.year << l.slot.autumn << lessonId;
        parts << sql;
        parts << QStringLiteral("SELECT 4, x.GroupID, x.WeekDayID, x.PairNumber, ") + noLesson +
                     QStringLiteral(" FROM SCHDayOffGroups x WHERE x.GroupID IN (") + idsIn(l.groups) +
                     QStringLiteral(") AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?");
        values << l.slot.year << l.slot.autumn;
    }
    for (const qint64 t : teachers) {
        QString sql = QStringLiteral("SELECT 2, CAST(? AS INTEGER), o.WeekDayID, o.PairNumber, CASE WHEN ");
        values << t;
        sql += conflicts::timeCondition(engine, when, values);
        sql += lesson + QStringLiteral(" FROM SCHSchedule o WHERE (o.EmployeeID = ? OR o.EmployeeID2 = ?) AND o.AcadYearID = ? "
                                       "AND o.IsSemestrAutumn = ? AND o.ID <> ?");
        values << t << t << l.slot.year << l.slot.autumn << lessonId;
        parts << sql;
    }
    if (!teachers.isEmpty()) {
        parts << QStringLiteral("SELECT 5, x.EmployeeID, x.WeekDayID, x.PairNumber, ") + noLesson +
                     QStringLiteral(" FROM SCHDayOffEmployees x WHERE x.EmployeeID IN (") + idsIn(teachers) +
                     QStringLiteral(") AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?");
        values << l.slot.year << l.slot.autumn;
    }
    QList<Row> rows;
    rows.reserve(1024);
    if (!parts.isEmpty())
        readRows(dm_.run(parts.join(QStringLiteral(" UNION ALL ")), values), rows);

    // The auditories of the lesson's auditory type (its type when it has one, else its note),
    // with the slots in which a lesson that overlaps in time uses them or they do not work.
    if (l.auditory != 0) {
        QVariantList rv{l.auditory, l.auditory};
        // The lesson's auditory is looked up twice, each time once for the whole statement.
        QString sql = QStringLiteral(
            "WITH rooms AS (SELECT a.id_auditorium, a.number, a.id_korpus FROM Auditoriums a WHERE "
            "COALESCE(a.AuditoryTypeID, -1) = (SELECT COALESCE(AuditoryTypeID, -1) FROM Auditoriums WHERE id_auditorium = ?) "
            "AND (a.AuditoryTypeID IS NOT NULL OR COALESCE(a.note, '') = "
            "(SELECT COALESCE(note, '') FROM Auditoriums WHERE id_auditorium = ?))) "
            "SELECT 7 AS k, r.id_auditorium AS id, COALESCE(r.id_korpus, 0) AS day, 0 AS pair, 0 AS clash, 0 AS parity, "
            "0 AS building, 0 AS subject, r.number AS name FROM rooms r "
            "UNION ALL SELECT 10, b.id_korpus, 0, 0, 0, 0, 0, 0, b.name_korpus FROM korpus b "
            "WHERE b.id_korpus IN (SELECT id_korpus FROM rooms) "
            "UNION ALL SELECT 3, o.AuditoryID, o.WeekDayID, o.PairNumber, 1, 0, 0, 0, '' FROM SCHSchedule o "
            "WHERE o.AuditoryID IN (SELECT id_auditorium FROM rooms) AND o.AcadYearID = ? AND o.IsSemestrAutumn = ? "
            "AND o.ID <> ? AND ");
        rv << l.slot.year << l.slot.autumn << lessonId;
        sql += conflicts::timeCondition(engine, when, rv);
        sql += QStringLiteral(" UNION ALL SELECT 6, x.AuditoryID, x.WeekDayID, x.PairNumber, 1, 0, 0, 0, '' "
                              "FROM SCHDayOffAuditories x WHERE x.AuditoryID IN (SELECT id_auditorium FROM rooms) "
                              "AND x.AcadYearID = ? AND x.IsSemestrAutumn = ?");
        rv << l.slot.year << l.slot.autumn;
        // The auditories' rows carry a name after the numbers (and their building as the day).
        QSqlQuery& q = dm_.run(sql, rv);
        while (q.next()) {
            Row r{q.value(0).toInt(), q.value(1).toLongLong(), q.value(8).toString(), q.value(2).toInt(), q.value(3).toInt(),
                  true, 0, 0, 0};
            if (r.kind == kAuditoryOfType || r.kind == kBuildingName) {
                r.building = r.day;
                r.day = 0;
            }
            rows.append(r);
        }
        q.finish();
    }

    // Sorting the rows into the week.
    auto at = [](int day, int pair) { return (day - 1) * codes::kPairs + (pair - 1); };
    std::array<SlotFacts, codes::kWeekDays * codes::kPairs> facts;
    // Pairs of each day that a group or a teacher already has lessons in: [day][object].
    std::array<QHash<qint64, DayPairs>, codes::kWeekDays + 1> groupDays, teacherDays;
    std::array<QSet<int>, codes::kWeekDays + 1> dayBuildings;  // the groups' buildings of the day
    std::array<std::map<int, QSet<int>>, codes::kWeekDays + 1> pairBuildings;
    QList<SlotAuditory> rooms;
    QString currentNumber;
    QHash<qint64, QString> buildingNames;
    for (const Row& r : rows) {
        if (r.kind == kBuildingName)
            buildingNames.insert(r.building, r.name);
        if (r.kind != kAuditoryOfType)
            continue;
        rooms.append({int(r.id), r.name, r.building, QString()});
        if (r.id == l.auditory)
            currentNumber = r.name;
    }
    for (SlotAuditory& a : rooms)
        a.buildingName = buildingNames.value(a.building);
    for (const Row& r : rows) {
        if (r.kind >= kAuditoryOfType)
            continue;
        if (r.day < 1 || r.day > codes::kWeekDays || r.pair < 1 || r.pair > codes::kPairs)
            continue;
        SlotFacts& f = facts[std::size_t(at(r.day, r.pair))];
        switch (r.kind) {
        case conflicts::BusyGroup:
            groupDays[std::size_t(r.day)][r.id] |= DayPairs(1) << r.pair;
            if (r.building != 0) {
                dayBuildings[std::size_t(r.day)].insert(r.building);
                pairBuildings[std::size_t(r.day)][r.pair].insert(r.building);
            }
            if (r.clash)
                f.busyGroups << r;
            break;
        case conflicts::BusyTeacher:
            teacherDays[std::size_t(r.day)][r.id] |= DayPairs(1) << r.pair;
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

    // In the order a clerk reads numbers ("99" before "101"), sorted once for the whole week.
    QCollator collator;
    collator.setNumericMode(true);
    std::stable_sort(rooms.begin(), rooms.end(),
                     [&](const SlotAuditory& a, const SlotAuditory& b) { return collator.compare(a.number, b.number) < 0; });

    // The reasons that name a group or teacher, and the lesson in the way when it is busy: named
    // below, once the names are read.
    struct Named {
        int option, obstacle;
        qint64 subject;
        int parity;
    };
    QList<Named> named;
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
                        named << Named{int(options.size()), int(o.obstacles.size()), r.subject, r.parity};
                        o.obstacles.append({conflicts::BusyGroup, g, {}, {}});
                        break;
                    }
            }
            for (const qint64 t : teachers)
                for (const Row& r : f.busyTeachers)
                    if (r.id == t) {
                        named << Named{int(options.size()), int(o.obstacles.size()), r.subject, r.parity};
                        o.obstacles.append({conflicts::BusyTeacher, t, {}, {}});
                        break;
                    }
            // The free auditories: the lesson's own first, then those in a building the groups
            // are in that day, then the rest, each by number.
            const QSet<int>& buildings = dayBuildings[std::size_t(day)];
            for (const SlotAuditory& a : rooms)
                if (!f.busyRooms.contains(a.id) && !f.offRooms.contains(a.id))
                    o.auditories << a;
            // The rooms are in number order already: only the rank moves them.
            std::stable_sort(o.auditories.begin(), o.auditories.end(), [&](const SlotAuditory& a, const SlotAuditory& b) {
                auto rank = [&](const SlotAuditory& x) { return x.id == l.auditory ? 0 : buildings.contains(x.building) ? 1 : 2; };
                return rank(a) < rank(b);
            });
            const bool noRoom = l.auditory != 0 && o.auditories.isEmpty();
            if (noRoom && f.busyRooms.contains(l.auditory))
                o.obstacles.append({conflicts::BusyAuditory, l.auditory, currentNumber,
                                    QStringLiteral("аудитория %1 занята, свободных аудиторий этого типа нет").arg(currentNumber)});
            for (const qint64 g : l.groups)
                for (const Row& r : f.offGroups)
                    if (r.id == g) {
                        named << Named{int(options.size()), int(o.obstacles.size()), 0, 0};
                        o.obstacles.append({conflicts::OffGroup, g, {}, {}});
                    }
            for (const qint64 t : teachers)
                for (const Row& r : f.offTeachers)
                    if (r.id == t) {
                        named << Named{int(options.size()), int(o.obstacles.size()), 0, 0};
                        o.obstacles.append({conflicts::OffTeacher, t, {}, {}});
                    }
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
    // The names those reasons need, in a third statement: the groups and teachers in the way and
    // the subjects of the lessons that hold them.
    QList<qint64> ids[3];  // groups, teachers, subjects
    for (const Named& n : named) {
        const SlotObstacle& o = options.at(n.option).obstacles.at(n.obstacle);
        QList<qint64>& list = ids[o.kind == conflicts::BusyGroup || o.kind == conflicts::OffGroup ? 0 : 1];
        if (!list.contains(o.id))
            list << o.id;
        if (n.subject != 0 && !ids[2].contains(n.subject))
            ids[2] << n.subject;
    }
    QHash<qint64, QString> names[3];
    QStringList nameParts;
    QVariantList nameValues;
    auto nameList = [&](const QList<qint64>& list) {
        for (const qint64 id : list)
            nameValues << id;
        return marks(list.size()) + QLatin1Char(')');
    };
    if (!ids[0].isEmpty())
        nameParts << QStringLiteral("SELECT 8, g.id_group, g.p20 FROM \"group\" g WHERE g.id_group IN (") + nameList(ids[0]);
    if (!ids[1].isEmpty())
        nameParts << QStringLiteral("SELECT 9, t.id_teacher, t.FIO FROM SCHTeacherName t WHERE t.id_teacher IN (") +
                         nameList(ids[1]);
    if (!ids[2].isEmpty())
        nameParts << QStringLiteral("SELECT 11, d.id_discipline, COALESCE(NULLIF(ssn.SubjectShortName, ''), d.p34, '') "
                                    "FROM discipline d LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = "
                                    "d.id_discipline WHERE d.id_discipline IN (") +
                         nameList(ids[2]);
    if (!nameParts.isEmpty()) {
        QList<Row> read;
        readNames(dm_.run(nameParts.join(QStringLiteral(" UNION ALL ")), nameValues), read);
        for (const Row& r : read)
            names[r.kind == kGroupName ? 0 : r.kind == kSubjectName ? 2 : 1].insert(r.id, r.name);
    }
    for (const Named& n : named) {
        SlotObstacle& o = options[n.option].obstacles[n.obstacle];
        const bool group = o.kind == conflicts::BusyGroup || o.kind == conflicts::OffGroup;
        o.name = names[group ? 0 : 1].value(o.id, QString::number(o.id));
        const QString lesson = lessonText(names[2].value(n.subject), n.parity);
        switch (o.kind) {
        case conflicts::BusyGroup:
            o.text = QStringLiteral("группа %1 занята: %2").arg(o.name, lesson);
            break;
        case conflicts::BusyTeacher:
            o.text = QStringLiteral("преподаватель %1 занят: %2").arg(o.name, lesson);
            break;
        case conflicts::OffGroup:
            o.text = QStringLiteral("группа %1: нерабочее время").arg(o.name);
            break;
        default:
            o.text = QStringLiteral("%1: нерабочее время").arg(o.name);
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
