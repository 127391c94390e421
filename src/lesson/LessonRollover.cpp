/*
 * Plans and performs the copy of a semester's lessons into another year and semester. plan() reads
 * the lookup tables, the chosen source lessons with all their groups and display names, the
 * target's lessons, its non-working slots and, when needed, its study plans, each in one bulk
 * statement. It then decides each source lesson in order with an in-memory copy of the save's
 * clash rules, and adds every lesson it would copy as an occupant so later lessons are checked
 * against it. apply() takes the semester lock and, on PostgreSQL, the slot locks, plans again, and
 * writes only if the decisions match the preview. It inserts in chunks and commits once at the
 * end.
 */
#include "LessonRollover.h"

#include "shell/DataMod.h"
#include "base/ScheduleCodes.h"
#include "shell/UserInteraction.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace tt {

namespace {

// A null QVariant that still has the Int type, so a bound parameter is written as an integer NULL.
QVariant nullInt() { return QVariant(QMetaType(QMetaType::Int)); }

// Null and invalid variants both count as "no value"; anything else is converted with toInt.
std::optional<int> optionalInt(const QVariant& v) {
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    return v.toInt();
}

// Placeholder list for IN lists and VALUES rows: 3 gives "?, ?, ?", and 0 gives an empty string.
QString marks(int count) {
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("?");
    return list.join(QStringLiteral(", "));
}

// A lesson of the target as the clash rules compare it: its time and what it occupies.
struct Occupant {
    int day = 0;
    int pair = 0;
    int subGroup = 0;
    // 0 means every week; overlaps() only separates two lessons when both parities are non-zero
    // and differ.
    int parity = 0;
    std::optional<int> begNo;  // week numbers; none: that end of the range is open
    std::optional<int> endNo;
    // 0 means no teacher; check() never records 0 as busy.
    qint64 teacher = 0;
    qint64 teacher2 = 0;
    qint64 auditory = 0;
    QList<qint64> groups;
};

// What the rules found for one lesson, in the order a save reports it.
struct Found {
    // Index into the lesson's groups of the first busy group, in group order; -1 when none is
    // busy.
    int firstBusyGroup = -1;
    QStringList busyTeachers;
    bool auditoryBusy = false;
    QStringList offGroups;
    QStringList offObjects;
};

// Packs a slot into one key; day 3, pair 2 gives 3*16+2 = 50. Keys stay distinct only while pair
// is below 16.
int slotOf(int day, int pair) { return day * 16 + pair; }

}  // namespace

// Everything the rules need, read in a few statements.
struct LessonRollover::Loaded {
    // Maps a nedeli_shedule key to its week number. Overlap tests compare these numbers, not the
    // keys.
    QHash<int, int> weekNumbers;  // nedeli_shedule: key -> number
    QSet<int> times;
    QHash<int, QString> years;
    // Target: the lessons of the semester by slot, and the non-working slots.
    QList<Occupant> occupants;
    // Maps a slotOf key to indexes into occupants, so check() only visits lessons of the same day
    // and pair.
    QHash<int, QList<int>> bySlot;
    // Keys built by offKey from the three day-off tables of the target semester.
    QSet<qint64> offSlots;
    // The target year's plans: (speciality, semester, subject), (speciality, subject), subject.
    QSet<QString> planRows;
    QSet<QString> specialitySubjects;
    QSet<qint64> everyoneSubjects;

    // A key that is unset or unknown in weekNumbers gives no number, so that end of the range is
    // treated as open.
    std::optional<int> numberOf(const std::optional<int>& key) const {
        if (!key || !weekNumbers.contains(*key))
            return std::nullopt;
        return weekNumbers.value(*key);
    }
    // Packs kind, id, day and pair into one number: kind 1, id 5, day 2, pair 3 gives
    // ((5*4+1)*8+2)*16+3 = 2723. Keys stay distinct while kind < 4, day < 8 and pair < 16.
    static qint64 offKey(int kind, qint64 id, int day, int pair) { return ((id * 4 + kind) * 8 + day) * 16 + pair; }
    // The index is taken before the append, so it equals the new occupant's position in occupants.
    void add(const Occupant& o) {
        bySlot[slotOf(o.day, o.pair)] << int(occupants.size());
        occupants << o;
    }
};

namespace {

// A source lesson with the names and plan facts of its groups.
struct Source {
    int id = 0;
    LessonData lesson;
    // StudyTypeID, SubjectID and KafedraID as stored (NULL kept as a typed null), then the
    // lesson's date value.
    QVariantList raw;  // see RolloverItem::storedColumns
    // groupNames, specialities and courses run parallel to lesson.groups, one entry per group row
    // read.
    QStringList groupNames;
    QList<int> specialities;
    QList<int> courses;  // in the target year, 0 when none
    QString subjectName;
    QString teacherName;
    QString teacher2Name;
    QString auditoryName;
};

// The overlap in time of "When two lessons clash" (docs/database.md), as the save's statement
// evaluates it: a week end that is not set or not numbered never excludes.
bool overlaps(const LessonData& l, const std::optional<int>& begNo, const std::optional<int>& endNo, const Occupant& o) {
    // Lessons of two different set parities never share a week.
    if (l.parity != 0 && o.parity != 0 && o.parity != l.parity)
        return false;
    // The occupant starts after this lesson ends, for example this lesson runs weeks 5–10 and the
    // occupant starts at 12. Both numbers must be known.
    if (l.endWeekKey && endNo && o.begNo && *o.begNo > *endNo)
        return false;
    // The occupant ends before this lesson begins; an unknown number on either side keeps the
    // clash.
    if (l.begWeekKey && begNo && o.endNo && *o.endNo < *begNo)
        return false;
    return true;
}

}  // namespace

// Compares the refusal and, item by item in order, the source id, decision and reason. The
// lessons' columns and the totals are not compared.
bool RolloverPlan::sameDecisions(const RolloverPlan& other) const {
    if (refusal != other.refusal || items.size() != other.items.size())
        return false;
    for (qsizetype i = 0; i < items.size(); ++i)
        if (items.at(i).sourceId != other.items.at(i).sourceId || items.at(i).decision != other.items.at(i).decision ||
            items.at(i).reason != other.items.at(i).reason)
            return false;
    return true;
}

LessonRollover::LessonRollover(TDM& dm) : dm_(dm) {}

QString LessonRollover::groupBusyText(const QString& group) {
    return QStringLiteral("Группа ") + group + QStringLiteral(" в указанный день и пару занята!");
}

QString LessonRollover::groupOffText(const QString& groups) {
    return QStringLiteral("Выбранный день недели и пара указаны для группы ") + groups + QStringLiteral(" как неучебный!!");
}

QString LessonRollover::objectsBusyText(const QString& names) {
    return QStringLiteral("Объект \"") + names + QStringLiteral("\" в указанный день и пару занят!");
}

QString LessonRollover::objectOffText(const QString& names) {
    return QStringLiteral("Выбранный день недели и пара указаны для объекта \"") + names +
           QStringLiteral("\" как нерабочий!!");
}

// The preview is the plan itself; only apply() writes.
RolloverPlan LessonRollover::preview(const RolloverRequest& request) { return plan(request); }

RolloverPlan LessonRollover::plan(const RolloverRequest& r) {
    RolloverPlan result;
    // Copying a semester onto itself is refused before any read.
    if (r.fromYear == r.toYear && r.fromAutumn == r.toAutumn) {
        result.refusal = QStringLiteral("Расписание переносится в тот же учебный год и семестр, откуда берётся. "
                                        "Выберите другой год или семестр.");
        return result;
    }
    // A faculty outside the clerk's list is refused up front. Faculty 0 passes here and is
    // narrowed later by the IN list on allowedFaculties.
    if (r.allowedFaculties && r.faculty != 0 && !r.allowedFaculties->contains(r.faculty)) {
        result.refusal = QStringLiteral("Вы не работаете с расписанием этого факультета.");
        return result;
    }
    Loaded d;
    QHash<int, QString> faculties;
    {
        // Four lookups in one statement: column k tags the source table, and the name column is
        // filled only for years and faculties.
        QSqlQuery& q = dm_.run(QStringLiteral(
            "SELECT 1 AS k, id_nedel_shedule AS id, num_nedeli AS n, '' AS name FROM nedeli_shedule "
            "UNION ALL SELECT 2, id_time, 0, '' FROM SCHTime UNION ALL SELECT 3, id_a_year, 0, p32 FROM a_year "
            "UNION ALL SELECT 4, id_faculty, 0, \"p23-1\" FROM faculty"));
        while (q.next()) {
            const int id = q.value(1).toInt();
            switch (q.value(0).toInt()) {
            case 1: d.weekNumbers.insert(id, q.value(2).toInt()); break;
            case 2: d.times.insert(id); break;
            case 3: d.years.insert(id, q.value(3).toString()); break;
            // Every tag other than 1–3, that is the faculty rows (k = 4), lands here.
            default: faculties.insert(id, q.value(3).toString()); break;
            }
        }
        // finish releases the result set before the next statement runs through dm_.
        q.finish();
    }
    // Both the source and the target year must exist; the first one missing is named.
    for (const int year : {r.fromYear, r.toYear})
        if (!d.years.contains(year)) {
            result.refusal = QStringLiteral("Учебного года с кодом %1 нет в базе.").arg(year);
            return result;
        }
    if (r.faculty != 0 && !faculties.contains(r.faculty)) {
        result.refusal = QStringLiteral("Факультета с кодом %1 нет в базе.").arg(r.faculty);
        return result;
    }

    // The source lessons: every lesson of the semester that has one of the chosen groups, with
    // all of its stream groups.
    QList<Source> sources;
    {
        // Inner query: the ids of source-semester lessons that have at least one group passing the
        // filters. Each filter appends its placeholders and its values in the same order.
        QString chosen =
            QStringLiteral("SELECT DISTINCT c.ScheduleID FROM SCHScheduleGroups c JOIN \"group\" cg ON cg.id_group = c.GroupID ");
        QVariantList chosenValues;
        if (r.course != 0) {
            // The course is the group's id_rate in the source year, joined on the lesson's own
            // AcadYearID.
            chosen += QStringLiteral("JOIN g_r_y cr ON cr.id_group = c.GroupID AND cr.id_a_year = c.AcadYearID AND cr.id_rate = ? ");
            chosenValues << r.course;
        }
        chosen += QStringLiteral("WHERE c.AcadYearID = ? AND c.IsSemestrAutumn = ?");
        chosenValues << r.fromYear << r.fromAutumn;
        if (r.faculty != 0) {
            chosen += QStringLiteral(" AND cg.id_faculty = ?");
            chosenValues << r.faculty;
        }
        // An empty allowed list still gets one placeholder, bound to 0, so the SQL reads "IN (?)"
        // rather than "IN ()".
        if (r.allowedFaculties) {
            chosen += QStringLiteral(" AND cg.id_faculty IN (%1)").arg(marks(qMax<int>(1, int(r.allowedFaculties->size()))));
            if (r.allowedFaculties->isEmpty())
                chosenValues << 0;
            for (const int f : *r.allowedFaculties)
                chosenValues << f;
        }
        // No group list means no group filter; faculty and course still apply.
        if (!r.groups.isEmpty()) {
            chosen += QStringLiteral(" AND c.GroupID IN (%1)").arg(marks(int(r.groups.size())));
            for (const qint64 g : r.groups)
                chosenValues << g;
        }
        // The outer query returns every group of each chosen lesson, not only the chosen ones,
        // with names that fall back to the ids as text. tr reads the course in the target year.
        // ORDER BY s.ID keeps each lesson's rows together.
        const QString sql = QStringLiteral(
            "SELECT s.ID, ") + LessonWriter::lessonColumns() + QStringLiteral(", sg.GroupID, "
            "COALESCE(g.p20, CAST(sg.GroupID AS VARCHAR(20))), COALESCE(cs.id_speciality, 0), COALESCE(tr.id_rate, 0), "
            "COALESCE(d.p34, dp.p34, ''), COALESCE(t1.FIO, CAST(s.EmployeeID AS VARCHAR(20))), "
            "COALESCE(t2.FIO, CAST(s.EmployeeID2 AS VARCHAR(20))), COALESCE(a.number, CAST(s.AuditoryID AS VARCHAR(20))) "
            "FROM (") + chosen + QStringLiteral(") chosen JOIN SCHSchedule s ON s.ID = chosen.ScheduleID "
            "JOIN SCHScheduleGroups sg ON sg.ScheduleID = s.ID "
            "LEFT JOIN \"group\" g ON g.id_group = sg.GroupID LEFT JOIN com_gspe cs ON cs.id_com_gspe = g.id_com_gspe "
            "LEFT JOIN g_r_y tr ON tr.id_group = sg.GroupID AND tr.id_a_year = ? "
            "LEFT JOIN discipline d ON d.id_discipline = s.SubjectID "
            "LEFT JOIN SCHSchedule_discp_pasp dp ON d.id_discipline IS NULL AND dp.id_discip_rast = s.SubjectID "
            "LEFT JOIN SCHTeacherName t1 ON t1.id_teacher = s.EmployeeID "
            "LEFT JOIN SCHTeacherName t2 ON t2.id_teacher = s.EmployeeID2 "
            "LEFT JOIN Auditoriums a ON a.id_auditorium = s.AuditoryID "
            "ORDER BY s.ID, sg.GroupID");
        // The chosen lessons come first, as a table of their own: as "s.ID IN (...)" PostgreSQL
        // joined every lesson of the database before it looked at the few chosen ones.
        QSqlQuery& q = dm_.run(sql, chosenValues + QVariantList{r.toYear});
        while (q.next()) {
            const int id = q.value(0).toInt();
            // The lesson's columns from 1 on, then its group and the names.
            constexpr int g = 1 + LessonWriter::kLessonColumnCount;
            // A new Source starts whenever the id changes, which relies on the rows being ordered
            // by s.ID.
            if (sources.isEmpty() || sources.last().id != id) {
                Source s;
                s.id = id;
                LessonData& l = s.lesson;
                l = LessonWriter::lessonFrom(q, 1);
                // Only year and semester are moved to the target; day, pair and the other columns
                // come from the source.
                l.slot.year = r.toYear;
                l.slot.autumn = r.toAutumn;
                l.user = r.user;
                // Lesson column n sits at query column 1+n; a NULL there becomes a typed null int.
                auto stored = [&](int column) { return q.value(1 + column).isNull() ? nullInt() : q.value(1 + column); };
                // The order of raw is the order apply() binds storedColumns: 0 StudyTypeID, 1
                // SubjectID, 2 KafedraID, 3 Sh_Date.
                s.raw = {stored(6), stored(7), stored(8), LessonWriter::dateValue(l.date)};
                s.subjectName = q.value(g + 4).toString();
                s.teacherName = q.value(g + 5).toString();
                s.teacher2Name = q.value(g + 6).toString();
                s.auditoryName = q.value(g + 7).toString();
                sources << s;
            }
            Source& s = sources.last();
            // Each row adds one group and its facts, keeping the four lists index-aligned.
            s.lesson.groups << q.value(g).toLongLong();
            s.groupNames << q.value(g + 1).toString();
            s.specialities << q.value(g + 2).toInt();
            s.courses << q.value(g + 3).toInt();
        }
        q.finish();
    }
    // When no lesson matches, the refusal names the source year and semester.
    if (sources.isEmpty()) {
        result.refusal = QStringLiteral("В учебном году %1, %2 семестр, у выбранных групп нет занятий: переносить нечего.")
                             .arg(d.years.value(r.fromYear), codes::semesterName(r.fromAutumn).toLower());
        return result;
    }

    // The target must know every week and time the lessons use.
    QList<int> missingWeeks, missingTimes;
    // Collects, once each, the week and time keys of the sources that are absent from the loaded
    // nedeli_shedule and SCHTime keys.
    for (const Source& s : sources) {
        for (const std::optional<int>& w : {s.lesson.begWeekKey, s.lesson.endWeekKey})
            if (w && !d.weekNumbers.contains(*w) && !missingWeeks.contains(*w))
                missingWeeks << *w;
        if (s.lesson.timeKey && !d.times.contains(*s.lesson.timeKey) && !missingTimes.contains(*s.lesson.timeKey))
            missingTimes << *s.lesson.timeKey;
    }
    QStringList missing;
    // Sorts a copy and joins it: {12, 3} gives "3, 12".
    auto listed = [](QList<int> keys) {
        std::sort(keys.begin(), keys.end());
        QStringList texts;
        for (const int k : keys)
            texts << QString::number(k);
        return texts.join(QStringLiteral(", "));
    };
    // An empty table gets its own wording instead of a list of every key.
    if (d.weekNumbers.isEmpty())
        missing << QStringLiteral("учебных недель (справочник недель пуст)");
    else if (!missingWeeks.isEmpty())
        missing << QStringLiteral("учебных недель с кодами ") + listed(missingWeeks);
    if (d.times.isEmpty())
        missing << QStringLiteral("времени пар (справочник времени пуст)");
    else if (!missingTimes.isEmpty())
        missing << QStringLiteral("времени пар с кодами ") + listed(missingTimes);
    if (!missing.isEmpty()) {
        result.refusal = QStringLiteral("Для учебного года %1 нет %2, которые указаны у переносимых занятий. "
                                        "Перенос невозможен.")
                             .arg(d.years.value(r.toYear), missing.join(QStringLiteral(" и ")));
        return result;
    }

    // The target semester: its lessons, its non-working slots and, unless subjects outside the
    // plan are copied anyway, its study plans.
    {
        // The LEFT JOIN keeps lessons without groups as one row with a NULL GroupID. Rows are
        // folded per ID: an occupant is flushed when the ID changes, and once more after the loop
        // for the last lesson.
        QSqlQuery& q = dm_.run(
            QStringLiteral("SELECT s.ID, s.WeekDayID, s.PairNumber, s.SubGroup, s.EveryWeek, s.EmployeeID, s.EmployeeID2, "
                           "s.AuditoryID, s.beg_nedeli, s.end_nedeli, sg.GroupID FROM SCHSchedule s "
                           "LEFT JOIN SCHScheduleGroups sg ON sg.ScheduleID = s.ID "
                           "WHERE s.AcadYearID = ? AND s.IsSemestrAutumn = ? ORDER BY s.ID"),
            {r.toYear, r.toAutumn});
        // 0 means no lesson has been read yet.
        int last = 0;
        Occupant o;
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (id != last) {
                if (last != 0)
                    d.add(o);
                last = id;
                o = Occupant();
                o.day = q.value(1).toInt();
                o.pair = q.value(2).toInt();
                o.subGroup = q.value(3).toInt();
                o.parity = q.value(4).toInt();
                o.teacher = q.value(5).toLongLong();
                o.teacher2 = q.value(6).toLongLong();
                o.auditory = q.value(7).toLongLong();
                // Week keys become numbers here, so unknown keys act as open ends, as in
                // overlaps().
                o.begNo = d.numberOf(optionalInt(q.value(8)));
                o.endNo = d.numberOf(optionalInt(q.value(9)));
            }
            // The NULL GroupID of a lesson without groups adds no group.
            if (!q.value(10).isNull())
                o.groups << q.value(10).toLongLong();
        }
        if (last != 0)
            d.add(o);
        q.finish();
    }
    {
        // The three day-off tables in one read, tagged with the conflicts kinds. Year and semester
        // are bound once per table, six values in all.
        QSqlQuery& q = dm_.run(
            QStringLiteral("SELECT %1 AS k, GroupID AS id, WeekDayID, PairNumber FROM SCHDayOffGroups "
                           "WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                           "UNION ALL SELECT %2, EmployeeID, WeekDayID, PairNumber FROM SCHDayOffEmployees "
                           "WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                           "UNION ALL SELECT %3, AuditoryID, WeekDayID, PairNumber FROM SCHDayOffAuditories "
                           "WHERE AcadYearID = ? AND IsSemestrAutumn = ?")
                .arg(conflicts::OffGroup)
                .arg(conflicts::OffTeacher)
                .arg(conflicts::OffAuditory),
            {r.toYear, r.toAutumn, r.toYear, r.toAutumn, r.toYear, r.toAutumn});
        while (q.next())
            d.offSlots.insert(Loaded::offKey(q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toInt(),
                                             q.value(3).toInt()));
        q.finish();
    }
    // Plans are read only when subjects outside the plan are to be skipped. Only educ_sh is
    // filtered by the target year.
    if (!r.copyOutsidePlan) {
        QSqlQuery& q = dm_.run(
            QStringLiteral("SELECT 1 AS k, id_speciality, id_semester, id_discipline FROM educ_sh WHERE id_a_year = ? "
                           "UNION ALL SELECT 2, id_speciality, 0, id_discipline FROM SCHSpecialitySubject "
                           "UNION ALL SELECT 3, 0, 0, id_discip_rast FROM SCHSchedule_discp_pasp"),
            {r.toYear});
        while (q.next()) {
            const QString subject = q.value(3).toString();
            switch (q.value(0).toInt()) {
            // The key joins speciality, semester and subject as text with "/", matching the key
            // built in the plan test below.
            case 1: d.planRows.insert(q.value(1).toString() + u'/' + q.value(2).toString() + u'/' + subject); break;
            case 2: d.specialitySubjects.insert(q.value(1).toString() + u'/' + subject); break;
            // Tag 3: subjects allowed for every group; their lessons skip the plan test.
            default: d.everyoneSubjects.insert(q.value(3).toLongLong()); break;
            }
        }
        q.finish();
    }

    // The target year's name, the lower-cased semester name and "семестр", for skip reasons.
    const QString targetName = d.years.value(r.toYear) + QStringLiteral(", ") +
                               codes::semesterName(r.toAutumn).toLower() + QStringLiteral(" семестр");
    // The rules of a save (LessonWriter::check) over the loaded target.
    auto check = [&d](const Source& s, const LessonData& l) {
        Found f;
        const std::optional<int> begNo = d.numberOf(l.begWeekKey);
        const std::optional<int> endNo = d.numberOf(l.endWeekKey);
        QSet<qint64> busyGroups;
        QSet<qint64> busyTeachers;
        for (const int index : d.bySlot.value(slotOf(int(l.slot.day), int(l.slot.pair)))) {
            const Occupant& o = d.occupants.at(index);
            if (!overlaps(l, begNo, endNo, o))
                continue;
            if (l.subGroup == 0 || o.subGroup == 0 || o.subGroup == l.subGroup)
                for (const qint64 g : o.groups)
                    busyGroups.insert(g);
            for (const qint64 t : {o.teacher, o.teacher2})
                if (t != 0)
                    busyTeachers.insert(t);
            if (l.auditory != 0 && o.auditory == l.auditory)
                f.auditoryBusy = true;
        }
        // The loop stops at the first busy group, which becomes the reported one.
        for (int i = 0; i < l.groups.size() && f.firstBusyGroup < 0; ++i)
            if (busyGroups.contains(l.groups.at(i)))
                f.firstBusyGroup = i;
        const int day = int(l.slot.day), pair = int(l.slot.pair);
        for (int i = 0; i < l.groups.size(); ++i)
            if (d.offSlots.contains(Loaded::offKey(conflicts::OffGroup, l.groups.at(i), day, pair)))
                f.offGroups << s.groupNames.at(i);
        // A second teacher equal to the first is skipped, so one person is never reported twice.
        const QList<std::pair<int, QString>> teachers{{l.teacher, s.teacherName}, {l.teacher2, s.teacher2Name}};
        for (qsizetype i = 0; i < teachers.size(); ++i) {
            const auto& [t, name] = teachers.at(i);
            if (t == 0 || (i == 1 && t == l.teacher))
                continue;
            if (busyTeachers.contains(t))
                f.busyTeachers << name;
            // Off-duty teachers and an off auditory share offObjects and are reported in one
            // message.
            if (d.offSlots.contains(Loaded::offKey(conflicts::OffTeacher, t, day, pair)))
                f.offObjects << name;
        }
        if (l.auditory != 0 && d.offSlots.contains(Loaded::offKey(conflicts::OffAuditory, l.auditory, day, pair)))
            f.offObjects << s.auditoryName;
        return f;
    };

    // Sources are decided in read order, ascending source ID; each decision already sees the
    // lessons accepted before it.
    for (const Source& s : sources) {
        RolloverItem item;
        item.sourceId = s.id;
        item.lesson = s.lesson;
        item.groupNames = s.groupNames.join(QStringLiteral(", "));
        item.subjectName = s.subjectName;
        QStringList teacherNames;
        if (s.lesson.teacher != 0)
            teacherNames << s.teacherName;
        // Mirrors check(): a second teacher equal to the first is not listed again.
        if (s.lesson.teacher2 != 0 && s.lesson.teacher2 != s.lesson.teacher)
            teacherNames << s.teacher2Name;
        item.teacherNames = teacherNames.join(QStringLiteral(", "));
        item.auditoryName = s.lesson.auditory != 0 ? s.auditoryName : QString();
        auto skip = [&](const QString& reason) {
            item.decision = RolloverItem::Skip;
            item.reason = reason;
        };
        // The plan test: every group must have the subject through its speciality or through a
        // plan row of its target semester. The first group that fails gives the reason and ends
        // the loop.
        if (!r.copyOutsidePlan && !d.everyoneSubjects.contains(s.lesson.subject)) {
            const QString subject = QString::number(s.lesson.subject);
            for (int i = 0; i < s.lesson.groups.size() && item.reason.isEmpty(); ++i) {
                const QString speciality = QString::number(s.specialities.at(i));
                // Course 2 gives semester 3 in autumn and 4 otherwise; course 0 has no semester,
                // so only the speciality test can pass it.
                const QString semester = QString::number(2 * s.courses.at(i) - (r.toAutumn != 0 ? 1 : 0));
                const bool inPlan = d.specialitySubjects.contains(speciality + u'/' + subject) ||
                                    (s.courses.at(i) != 0 &&
                                     d.planRows.contains(speciality + u'/' + semester + u'/' + subject));
                if (!inPlan)
                    skip(QStringLiteral("Дисциплины «%1» нет в учебном плане группы %2 на %3.")
                             .arg(s.subjectName, s.groupNames.at(i), targetName));
            }
        }
        // As a save decides: a busy group, then a busy teacher or auditory (the clerk is not
        // there to confirm it), then a non-working slot.
        for (int attempt = 0; attempt < 2 && item.reason.isEmpty(); ++attempt) {
            // At most two passes. When only the auditory is busy and busy auditories may be
            // dropped, the auditory is cleared and the lesson checked again, so an off group or
            // off teacher can still skip it.
            const Found f = check(s, item.lesson);
            if (f.firstBusyGroup >= 0) {
                skip(groupBusyText(s.groupNames.at(f.firstBusyGroup)));
            } else if (!f.busyTeachers.isEmpty() || f.auditoryBusy) {
                // A busy teacher always skips the lesson; the auditory is dropped only when it is
                // the sole busy object.
                if (f.busyTeachers.isEmpty() && r.dropBusyAuditory) {
                    item.decision = RolloverItem::CopyWithoutAuditory;
                    item.lesson.auditory = 0;
                    continue;
                }
                QStringList names = f.busyTeachers;
                if (f.auditoryBusy)
                    names << s.auditoryName;
                skip(objectsBusyText(names.join(QStringLiteral(", "))));
            } else if (!f.offGroups.isEmpty()) {
                skip(groupOffText(f.offGroups.join(QStringLiteral(", "))));
            } else if (!f.offObjects.isEmpty()) {
                skip(objectOffText(f.offObjects.join(QStringLiteral(", "))));
            }
            // The first pass that does not drop the auditory ends the checks.
            break;
        }
        // skip() sets the decision to Skip, so this applies only when the lesson survived the
        // second pass without its auditory.
        if (item.decision == RolloverItem::CopyWithoutAuditory && item.reason.isEmpty())
            item.reason = QStringLiteral("Аудитория %1 в указанный день и пару занята: занятие переносится без аудитории.")
                              .arg(s.auditoryName);
        // Copied lessons, with the auditory already cleared if it was dropped, become occupants
        // for the lessons decided after them.
        if (item.decision != RolloverItem::Skip) {
            // Later lessons are checked against this one as if it were saved already.
            Occupant o;
            o.day = int(item.lesson.slot.day);
            o.pair = int(item.lesson.slot.pair);
            o.subGroup = item.lesson.subGroup;
            o.parity = item.lesson.parity;
            o.begNo = d.numberOf(item.lesson.begWeekKey);
            o.endNo = d.numberOf(item.lesson.endWeekKey);
            o.teacher = item.lesson.teacher;
            o.teacher2 = item.lesson.teacher2;
            o.auditory = item.lesson.auditory;
            o.groups = item.lesson.groups;
            d.add(o);
        }
        switch (item.decision) {
        case RolloverItem::Copy: ++result.copied; break;
        case RolloverItem::CopyWithoutAuditory: ++result.withoutAuditory; break;
        case RolloverItem::Skip: ++result.skipped; break;
        }
        // The raw source columns travel with the item so apply() writes them exactly as stored.
        item.storedColumns = s.raw;
        result.items << item;
    }
    return result;
}

RolloverOutcome LessonRollover::apply(const RolloverRequest& r, const RolloverPlan& previewed, UserInteraction* ui) {
    RolloverOutcome out;
    // A refused preview ends before any lock or transaction.
    if (previewed.refused()) {
        out.kind = RolloverOutcome::Refused;
        out.message = previewed.refusal;
        return out;
    }
    // Whatever ends the copy before its commit (a cancel, a refusal, a failure) takes all of it back.
    struct Rollback {
        // On every exit before the commit (a return of Refused, Changed or Cancelled, or a throw),
        // a still-open transaction is rolled back.
        TDM& dm;
        ~Rollback() {
            if (dm.inTransaction())
                dm.rollback();
        }
    } rollback{dm_};
    try {
        // One lock per target semester: year 15, autumn 1 gives 15*2+1 = 31. The mask keeps the
        // key non-negative.
        dm_.beginLockedTransaction(kRolloverLockClass, int((qint64(r.toYear) * 2 + r.toAutumn) & 0x7fffffff));
        // Sorting and removing duplicates makes every rollover take the slot locks in the same
        // order. The class is LessonWriter's, so a save of any of these slots waits.
        if (dm_.engine() == Engine::PostgreSQL) {
            // The locks of the saves of every slot written, in key order, so that no save comes
            // between the checks below and the writes.
            QList<int> keys;
            for (const RolloverItem& item : previewed.items)
                keys << LessonWriter::slotLockKey(item.lesson.slot);
            std::sort(keys.begin(), keys.end());
            keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
            QStringList calls;
            QVariantList values;
            for (const int key : keys) {
                calls << QStringLiteral("pg_advisory_xact_lock(?, ?)");
                values << LessonWriter::kSlotLockClass << key;
            }
            dm_.run(QStringLiteral("SELECT ") + calls.join(QStringLiteral(", ")), values).finish();
        }
    } catch (const SqlError& e) {
        const DbErrorKind kind = classify(e, dm_.engine());
        if (kind != DbErrorKind::Busy && kind != DbErrorKind::Timeout)
            throw;
        throw SqlError(QStringLiteral("Расписание этого семестра сейчас переносит или сохраняет другой пользователь. "
                                      "Ничего не перенесено, попробуйте ещё раз."),
                       e.code());
    }
    // Planning again under the locks makes the decisions reflect what is committed now.
    const RolloverPlan now = plan(r);
    if (now.refused()) {
        out.kind = RolloverOutcome::Refused;
        out.message = now.refusal;
        return out;
    }
    if (!now.sameDecisions(previewed)) {
        out.kind = RolloverOutcome::Changed;
        out.message = QStringLiteral("Пока вы смотрели предпросмотр, расписание этого семестра изменил другой пользователь "
                                     "(возможно, он уже перенёс эти занятия). Ничего не перенесено: посмотрите "
                                     "предпросмотр ещё раз.");
        return out;
    }

    // Pointers into now.items, which lives until the function returns.
    QList<const RolloverItem*> written;
    for (const RolloverItem& item : now.items)
        if (item.decision != RolloverItem::Skip)
            written << &item;
    // Ceiling division: 450 lessons in chunks of 200 give 3 statements (200, 200, 50); nothing to
    // write gives 0 chunks and an empty commit.
    const int chunks = int((written.size() + chunk_ - 1) / chunk_);
    // Closes the progress display on every exit, including throws.
    struct Progress {
        UserInteraction* ui;
        ~Progress() {
            if (ui)
                ui->endProgress();
        }
    } progress{ui};
    if (ui)
        ui->beginProgress(QStringLiteral("Перенос расписания"), int(written.size()));
    LessonWriter writer(dm_);
    writer.setAuthor(r.user);
    // One history row of thirteen places; the third is the login looked up from the user id.
    const QString historyRow = QStringLiteral("(?, ?, (SELECT login FROM ZUR_User WHERE id_ZUR_user = ?), ?, ?, ?, ?, ?, ?, "
                                              "?, ?, ?, ?)");
    for (int c = 0; c < chunks; ++c) {
        const QList<const RolloverItem*> part = written.mid(qsizetype(c) * chunk_, chunk_);
        QStringList rows;
        QVariantList values;
        for (const RolloverItem* item : part) {
            const LessonData& l = item->lesson;
            // Seventeen places per row, bound in the order of the INSERT's column list.
            rows << QStringLiteral("(") + marks(17) + QStringLiteral(")");
            values << l.slot.year << l.slot.autumn << l.slot.day << l.slot.pair << l.subGroup << l.parity
                   << item->storedColumns.value(0) << item->storedColumns.value(1) << l.teacher << l.teacher2
                   << item->storedColumns.value(2) << l.auditory
                   << (l.begWeekKey ? QVariant(*l.begWeekKey) : nullInt())
                   << (l.endWeekKey ? QVariant(*l.endWeekKey) : nullInt()) << r.user
                   << (l.timeKey ? QVariant(*l.timeKey) : nullInt()) << item->storedColumns.value(3);
        }
        // One multi-row INSERT per chunk; RETURNING gives the new IDs.
        QSqlQuery& q = dm_.run(
            QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, SubGroup, "
                           "EveryWeek, StudyTypeID, SubjectID, EmployeeID, EmployeeID2, KafedraID, AuditoryID, beg_nedeli, "
                           "end_nedeli, ZUR_user, id_time, Sh_Date) VALUES ") +
                rows.join(QStringLiteral(", ")) + QStringLiteral(" RETURNING ID"),
            values);
        QList<int> ids;
        while (q.next())
            ids << q.value(0).toInt();
        q.finish();
        // A count mismatch throws, which rolls back every chunk written so far.
        if (ids.size() != part.size())
            throw SqlError(QStringLiteral("Сервер не вернул номера новых занятий."));
        // The rows of one statement take their ids in the order they are listed.
        std::sort(ids.begin(), ids.end());
        QStringList groupRows, historyRows;
        QVariantList groupValues, historyValues;
        // Each new id is paired with its part item by position and written once per group, plus
        // one history row marked RolledOver.
        for (qsizetype i = 0; i < part.size(); ++i) {
            for (const qint64 g : part.at(i)->lesson.groups) {
                groupRows << QStringLiteral("(?, ?)");
                groupValues << ids.at(i) << g;
            }
            historyRows << historyRow;
            historyValues << writer.addedHistoryValues(ids.at(i), part.at(i)->lesson, HistoryKind::RolledOver);
        }
        // A chunk whose lessons have no groups skips this statement, which would otherwise have an
        // empty VALUES list.
        if (!groupRows.isEmpty())
            dm_.execute(QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES ") +
                            groupRows.join(QStringLiteral(", ")),
                        groupValues);
        dm_.execute(QStringLiteral("INSERT INTO SCHScheduleHistory (") + LessonWriter::historyColumns() +
                        QStringLiteral(") VALUES ") + historyRows.join(QStringLiteral(", ")),
                    historyValues);
        out.newIds << ids;
        // A false return from progress means cancel: the ids are cleared and the return rolls
        // everything back.
        if (ui && !ui->progress(int(out.newIds.size()),
                                QStringLiteral("Перенесено занятий: %1 из %2").arg(out.newIds.size()).arg(written.size()))) {
            out.kind = RolloverOutcome::Cancelled;
            out.newIds.clear();
            return out;
        }
    }
    // The commit comes only after the last chunk, so the copy is all or nothing.
    dm_.commit();
    return out;
}

}  // namespace tt
