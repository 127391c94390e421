/*
 * Fills a test database with a fixed set of reference rows whose ids match the defaults in Ids. It
 * also gives tests helpers that insert lessons with their groups and non-working slots. On SQLite,
 * allowStoredClashes drops the group-rule triggers so that clashing rows can be stored. Every
 * write goes through exec on the connection passed in.
 */
#include "TestData.h"

#include "server/Provisioning.h"
#include "server/Schema.h"
#include "server/Sql.h"

namespace tt::test {

Ids insertReferenceData(const QSqlDatabase& db) {
    // The ids are explicit so that Ids{} can describe them. Parent rows come before the rows that
    // reference them, for example faculty before kafedra and direction. "group" is quoted because
    // GROUP is an SQL keyword, and the hyphenated column names are quoted so they parse as names.
    const QStringList statements{
        "INSERT INTO a_year (id_a_year, p32, u_god) VALUES (1, '2026-2027', 2026), (2, '2027-2028', 2027)",
        "INSERT INTO w_s (id_w_s, p42, ws_sort) VALUES (1, 'Осенний', 1), (2, 'Весенний', 2)",
        "INSERT INTO faculty (id_faculty, \"p23-1\", \"p23-2\") VALUES (1, 'ФИТ', 'Факультет информационных технологий')",
        "INSERT INTO kafedra (id_kafedra, f1, sn_f1, id_faculty) VALUES (1, 'Кафедра прикладной математики', 'ПМ', 1)",
        "INSERT INTO f_educ (id_f_educ, p108) VALUES (1, 'очная')",
        "INSERT INTO direction (id_direction, \"p24-2\", id_faculty, id_f_educ) VALUES (1, 'Информатика', 1, 1)",
        "INSERT INTO speciality (id_speciality, \"p25-2\", spec, sh_spec, id_direction) "
        "VALUES (1, 'ИВТ', 'Информатика и вычислительная техника', '09.03.01', 1)",
        "INSERT INTO com_gspe (id_com_gspe, id_speciality) VALUES (1, 1)",
        "INSERT INTO rate (id_rate, p22) VALUES (1, '1 курс'), (2, '2 курс')",
        "INSERT INTO \"group\" (id_group, p20, p21, id_faculty, id_f_educ, id_com_gspe) "
        "VALUES (1, 'ИВТ-11', 2026, 1, 1, 1), (2, 'ИВТ-12', 2026, 1, 1, 1), (3, 'ПМ-11', 2026, 1, 1, 1)",
        "INSERT INTO g_r_y (id_group, id_rate, id_a_year) VALUES (1, 1, 1), (2, 1, 1), (3, 1, 1)",
        "INSERT INTO teacher (id_teacher, p26, p27, p28) VALUES (1, 'Петров', 'Пётр', 'Петрович'), "
        "(2, 'Сидорова', 'Анна', 'Ивановна')",
        "INSERT INTO teacher_job (id_job, id_teacher, id_kafedra, post) VALUES (1, 1, 1, 'доцент'), (2, 2, 1, 'ассистент')",
        "INSERT INTO discipline (id_discipline, p34) VALUES (1, 'Математический анализ'), (2, 'Программирование')",
        "INSERT INTO semester (id_semester, p43, id_rate, id_w_s) VALUES (1, '1 семестр', 1, 1), (2, '2 семестр', 1, 2)",
        "INSERT INTO educ_sh (id_educ_sh, id_speciality, id_a_year, id_semester, id_kafedra, id_discipline, lk, lb, pr) "
        "VALUES (1, 1, 1, 1, 1, 1, 36, 0, 18), (2, 1, 1, 1, 1, 2, 18, 36, 0)",
        "INSERT INTO korpus (id_korpus, name_korpus) VALUES (1, 'Главный корпус')",
        "INSERT INTO Auditoriums (id_auditorium, id_korpus, number, note) VALUES (1, 1, '101', 'лекционная'), "
        "(2, 1, '102', 'компьютерный класс')",
        "INSERT INTO SCHStudyType (ID, StudyTypeName, StudyTypeName_Full, LoadColumn) VALUES "
        "(1, 'лек', 'лекция', 'Lc'), (2, 'пр', 'практика', 'Pr'), (3, 'лаб', 'лабораторная', 'Lb')",
        "INSERT INTO ZUR_User (id_ZUR_user, login, must_change) VALUES (1, 'tester', 0)",
        "INSERT INTO user_faculty (id_login, faculty) VALUES (1, 1)",
    };
    for (const QString& s : statements)
        exec(db, s);
    // Weeks 1 to 18 are stored with their key equal to the week number, so a test's begWeek or
    // endWeek value is both.
    for (int w = 1; w <= 18; ++w)
        exec(db, QStringLiteral("INSERT INTO nedeli_shedule (id_nedel_shedule, num_nedeli) VALUES (?, ?)"), {w, w});
    // Both calls run only after every reference row is in place.
    provision::syncIdentities(db);
    schema::fillNameFolds(db);
    // No ids are read back: the default members of Ids equal the literal ids inserted above.
    return Ids{};
}

void allowStoredClashes(const QSqlDatabase& db) {
    // PostgreSQL needs no change here, so only SQLite drops the triggers.
    if (engineOf(db) != Engine::SQLite)
        return;
    // IF EXISTS lets a repeated call, or a database lacking one of these triggers, pass without
    // error.
    for (const char* trigger : {"tr_schschedulegroups_rules", "tr_schschedule_group_rules", "tr_schschedulegroups_slot"})
        exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1String(trigger)));
}

int insertLesson(const QSqlDatabase& db, const LessonSpec& l) {
    // A missing week is bound as a NULL typed as int, rather than as an untyped null QVariant.
    auto weekValue = [](const std::optional<int>& w) { return w ? QVariant(*w) : QVariant(QMetaType(QMetaType::Int)); };
    // StudyTypeID, SubjectID, KafedraID and ZUR_user are fixed at 1. The 11 placeholders take, in
    // order, year, autumn, day, pair, subGroup, parity (stored as EveryWeek), teacher, teacher2,
    // auditory and the two weeks. A teacher or auditory of 0 is stored as 0, not NULL. RETURNING
    // ID works on both engines.
    QSqlQuery& q = exec(db,
                       QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                      "SubGroup, EveryWeek, StudyTypeID, SubjectID, KafedraID, EmployeeID, EmployeeID2, "
                                      "AuditoryID, beg_nedeli, end_nedeli, ZUR_user) "
                                      "VALUES (?, ?, ?, ?, ?, ?, 1, 1, 1, ?, ?, ?, ?, ?, 1) RETURNING ID"),
                       {l.year, l.autumn, l.day, l.pair, l.subGroup, l.parity, l.teacher, l.teacher2, l.auditory,
                        weekValue(l.begWeek), weekValue(l.endWeek)});
    // The query is moved to its single returned row, and finish() frees that result before the
    // group inserts reuse the connection.
    q.next();
    const int id = q.value(0).toInt();
    q.finish();
    // Each listed group becomes one SCHScheduleGroups row; an empty list leaves the lesson with no
    // groups.
    for (const int g : l.groups)
        exec(db, QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES (?, ?)"), {id, g});
    return id;
}

void insertDayOff(const QSqlDatabase& db, const QString& table, int objectId, int day, int pair, int autumn, int year) {
    // Any table name other than the first two falls through to AuditoryID.
    const QString column = table == QLatin1String("SCHDayOffGroups")      ? QStringLiteral("GroupID")
                           : table == QLatin1String("SCHDayOffEmployees") ? QStringLiteral("EmployeeID")
                                                                           : QStringLiteral("AuditoryID");
    exec(db, QStringLiteral("INSERT INTO %1 (AcadYearID, IsSemestrAutumn, %2, WeekDayID, PairNumber) VALUES (?, ?, ?, ?, ?)")
                 .arg(table, column),
         {year, autumn, objectId, day, pair});
}

}  // namespace tt::test
