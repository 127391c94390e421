// The schema: every object the program reads exists on both engines, and the recorded version
// guards against databases of another version.

#include "server/Procedures.h"
#include "server/Provisioning.h"
#include "server/Schema.h"
#include "support/TestDatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace tt::test {
namespace {

// Uses EngineTest's database as it is. The first check of RecordsItsVersionAndRefusesANewerOne
// shows that it holds the current schema version.
class Schema : public EngineTest {};

TEST_P(Schema, EveryTableAndViewTheProgramReadsExists) {
    const QStringList objects{
        "SCHSchedule", "SCHScheduleGroups", "SCHScheduleList", "SCHStudyType", "nedeli_shedule", "V_time",
        "a_year", "faculty", "kafedra", "teacher", "t_fio", "discipline", "group", "group_t", "com_gspe", "g_s",
        "g_r_y", "rate", "semester", "w_s", "educ_sh", "SCHEducationFormList", "SCHGroupByRateList", "SCHGroupList",
        "SCHDirectionList", "SCHSpecialityList", "SCHEmployeeList", "SCHStudyPlanList", "SCHStudyPlanList_a",
        "SCHStudyPlanList_b", "V_SCHSchedule_discp_pasp", "SCHSchedule_discp_pasp", "V_SCHShedule_Error_aud",
        "V_ EDUC_SH", "SCHDayOffEmployees", "SCHDayOffGroups", "SCHDayOffAuditories", "SCHSubjectShortName",
        "SCHSubjectList", "Auditoriums", "korpus", "Specifics", "VuzDefaults", "ZUR_User", "user_faculty",
        "bBuilding", "bBuildingList", "bAuditory", "bAuditoryList", "bAuditoryType", "rAuditory"};
    // AllTables includes views. Names are lowered because PostgreSQL stores unquoted names in
    // lower case while SQLite keeps the written case.
    QStringList present = db().tables(QSql::AllTables);
    for (QString& name : present)
        name = name.toLower();
    for (const QString& object : objects)
        EXPECT_TRUE(present.contains(object.toLower())) << object.toStdString();
    // Every view can be read.
    for (const QString& object : objects) {
        // PostgreSQL objects created unquoted are stored in lower case, so the quoted lookup must
        // use lower case. "V_ EDUC_SH" contains a space, so it can only have been created quoted
        // and keeps its case. SQLite matches names without regard to case, so the name is used as
        // written.
        const QString quoted = QLatin1Char('"') + (GetParam() == Engine::PostgreSQL && object != QLatin1String("V_ EDUC_SH")
                                                       ? object.toLower()
                                                       : object) +
                               QLatin1Char('"');
        // "WHERE 1 = 0" reads no rows but still makes the engine resolve each view's query, so a
        // view over a missing column fails here.
        EXPECT_NO_THROW(exec(db(), QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(quoted))) << object.toStdString();
    }
}

TEST_P(Schema, RecordsItsVersionAndRefusesANewerOne) {
    EXPECT_EQ(schema::storedVersion(db()), schema::currentVersion());
    // The second argument permits an upgrade. With the current version none is needed, so false
    // passes.
    EXPECT_NO_THROW(schema::ensureUsable(db(), false));
    // Creating the schema over an existing one is refused.
    EXPECT_THROW(schema::create(db()), schema::SchemaError);
    exec(db(), QStringLiteral("UPDATE schema_version SET version = ?"), {schema::currentVersion() + 1});
    try {
        // Even with upgrades allowed, a newer stored version is refused. The message names that
        // version and advises a newer program.
        schema::ensureUsable(db(), true);
        FAIL() << "a newer schema was accepted";
    } catch (const schema::SchemaError& e) {
        EXPECT_TRUE(e.message().contains(QString::number(schema::currentVersion() + 1)));
        EXPECT_TRUE(e.message().contains(QStringLiteral("новую версию программы")));
    }
}

// Builds an old database by undoing each version's changes, newest first (9, 8, 7, 5, then 1),
// then stores version 1. The order matters: triggers go before the functions and tables they use,
// and indexes go before the columns they cover.
TEST_P(Schema, AnOlderDatabaseIsUpgradedStepByStep) {
    // The database as version 9 left it: no teaching calendar.
    for (const char* table : {"SCHSemesterCalendar", "SCHBellTime", "SCHCalendarSite"})
        exec(db(), QStringLiteral("DROP TABLE %1").arg(QLatin1String(table)));
    // The database as version 8 left it: the rules of a lesson's groups were the program's alone.
    if (GetParam() == Engine::SQLite) {
        for (const char* trigger : {"tr_schschedulegroups_rules", "tr_schschedule_group_rules", "tr_schschedulegroups_slot"})
            exec(db(), QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    }
    // The database as version 7 left it: no table of busy auditories, but an index of the lessons
    // by building and one of the non-working auditories by slot.
    if (GetParam() == Engine::SQLite) {
        for (const char* trigger : {"tr_schschedule_busy_update", "tr_schschedule_busy_delete", "tr_schdayoffauditories_busy_insert",
                                    "tr_schdayoffauditories_busy_update", "tr_schdayoffauditories_busy_delete",
                                    "tr_auditoriums_busy_insert", "tr_auditoriums_busy_update"})
            exec(db(), QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    } else {
        // On PostgreSQL each trigger is dropped before its function, since a function still used
        // by a trigger cannot be dropped without CASCADE.
        exec(db(), QStringLiteral("DROP TRIGGER tr_schschedule_busy ON SCHSchedule"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_schdayoffauditories_busy ON SCHDayOffAuditories"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_auditoriums_busy_insert ON Auditoriums"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_auditoriums_busy_update ON Auditoriums"));
        for (const char* function : {"schschedule_busy()", "schdayoffauditories_busy()", "auditoriums_busy()"})
            exec(db(), QStringLiteral("DROP FUNCTION %1").arg(QLatin1String(function)));
    }
    exec(db(), QStringLiteral("DROP TABLE SCHAuditoryBusy"));
    // Recreates the version 7 indexes over BuildingID and the week numbers, which the upgrade has
    // to replace.
    exec(db(), QStringLiteral("CREATE INDEX ix_schschedule_building ON SCHSchedule (BuildingID, AcadYearID, IsSemestrAutumn, "
                              "WeekDayID, PairNumber, EveryWeek, BegWeekNo, EndWeekNo, AuditoryID)"));
    exec(db(), QStringLiteral("CREATE INDEX ix_schdayoffauditories_slot ON SCHDayOffAuditories (AcadYearID, IsSemestrAutumn, "
                              "WeekDayID, PairNumber, AuditoryID)"));
    // The database as version 5 left it: lessons without their auditory's building, non-working
    // auditories without the index of their slot.
    if (GetParam() == Engine::SQLite) {
        for (const char* trigger : {"tr_schschedule_building_insert", "tr_schschedule_building_update",
                                    "tr_auditoriums_building_insert", "tr_auditoriums_building_update",
                                    "tr_nedeli_shedule_lessons_insert", "tr_nedeli_shedule_lessons_update",
                                    "tr_nedeli_shedule_lessons_delete"})
            exec(db(), QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(trigger)));
    } else {
        exec(db(), QStringLiteral("DROP TRIGGER tr_schschedule_building ON SCHSchedule"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_auditoriums_building_insert ON Auditoriums"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_auditoriums_building_update ON Auditoriums"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_nedeli_shedule_lessons ON nedeli_shedule"));
        exec(db(), QStringLiteral("DROP FUNCTION schschedule_building()"));
        exec(db(), QStringLiteral("DROP FUNCTION auditoriums_building()"));
        exec(db(), QStringLiteral("DROP FUNCTION nedeli_shedule_lessons()"));
    }
    // These indexes cover the columns dropped next. SQLite refuses to drop an indexed column, so
    // the indexes go first.
    exec(db(), QStringLiteral("DROP INDEX ix_schschedule_building"));
    exec(db(), QStringLiteral("DROP INDEX ix_schdayoffauditories_slot"));
    // The upgrade must add these columns back and fill them for rows written before it. The lesson
    // inserted below checks that.
    for (const char* column : {"BuildingID", "BegWeekNo", "EndWeekNo"})
        exec(db(), QStringLiteral("ALTER TABLE SCHSchedule DROP COLUMN %1").arg(QLatin1String(column)));
    // A lesson in the main building's auditory 101, Monday, pair 1, every week, in week 2.
    for (const char* sql : {"INSERT INTO nedeli_shedule (id_nedel_shedule, num_nedeli) VALUES (1, 1), (2, 2)",
                            "INSERT INTO a_year (id_a_year, p32, u_god) VALUES (1, '2026-2027', 2026)",
                            "INSERT INTO korpus (name_korpus) VALUES ('Главный корпус')",
                            "INSERT INTO Auditoriums (id_korpus, number) SELECT id_korpus, '101' FROM korpus",
                            "INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, AuditoryID, "
                            "beg_nedeli, end_nedeli) SELECT 1, 1, 1, 1, id_auditorium, 2, 2 FROM Auditoriums",
                            // ...which does not work on Monday, pair 2.
                            "INSERT INTO SCHDayOffAuditories (AcadYearID, IsSemestrAutumn, AuditoryID, WeekDayID, PairNumber) "
                            "SELECT 1, 1, id_auditorium, 1, 2 FROM Auditoriums"})
        exec(db(), QString::fromUtf8(sql));
    // The database as version 1 left it: the auditory index without the lesson's time columns,
    // no index of a building's auditories nor of a speciality's study plan.
    exec(db(), QStringLiteral("DROP INDEX ix_auditoriums_building"));
    exec(db(), QStringLiteral("DROP INDEX ix_educ_sh_speciality"));
    exec(db(), QStringLiteral("DROP INDEX ix_schspecialitysubject_speciality"));
    exec(db(), QStringLiteral("DROP INDEX ix_schschedule_auditory"));
    // The auditory index without the week columns. The check after the upgrade expects end_nedeli
    // to be in it again.
    exec(db(), QStringLiteral("CREATE INDEX ix_schschedule_auditory ON SCHSchedule (AuditoryID, AcadYearID, "
                              "IsSemestrAutumn, WeekDayID, PairNumber)"));
    // ...and without the check of a lesson's week range.
    if (GetParam() == Engine::SQLite) {
        exec(db(), QStringLiteral("DROP TRIGGER tr_schschedule_week_range_insert"));
        exec(db(), QStringLiteral("DROP TRIGGER tr_schschedule_week_range_update"));
    } else {
        exec(db(), QStringLiteral("DROP TRIGGER tr_schschedule_week_range ON SCHSchedule"));
        exec(db(), QStringLiteral("DROP FUNCTION schschedule_week_range()"));
        exec(db(), QStringLiteral("DROP TABLE zur_login_answer"));
    }
    // ...and without the lessons' history and the change log.
    for (const char* table : {"schdayoffemployees", "schdayoffgroups", "schdayoffauditories"}) {
        if (GetParam() == Engine::PostgreSQL) {
            exec(db(), QStringLiteral("DROP TRIGGER tr_%1_notify ON %1").arg(QLatin1String(table)));
        } else {
            for (const char* event : {"insert", "update", "delete"})
                exec(db(), QStringLiteral("DROP TRIGGER tr_%1_log_%2").arg(QLatin1String(table), QLatin1String(event)));
        }
    }
    exec(db(), QStringLiteral("DROP TABLE SCHScheduleHistory"));
    exec(db(), QStringLiteral("DROP TABLE SCHChangeLog"));
    // ...and without the count of failed logins and the clerks' own accounts.
    exec(db(), QStringLiteral("DROP TABLE zur_login_failure"));
    for (const char* column : {"db_role", "db_stage_login", "db_stage_password", "db_verifier"})
        exec(db(), QStringLiteral("ALTER TABLE zur_user_secret DROP COLUMN %1").arg(QLatin1String(column)));
    // ...and with the separate register of buildings and auditories, holding a building of the
    // lessons' register under other blanks and a building of its own.
    for (const char* view : {"rAuditory", "bAuditoryList", "bBuildingList", "bAuditory", "bBuilding", "SCHSubjectList"})
        exec(db(), QStringLiteral("DROP VIEW %1").arg(QLatin1String(view)));
    for (const char* index : {"ux_korpus_name_fold", "ux_auditoriums_number_fold", "ux_schsubjectshortname_fold"})
        exec(db(), QStringLiteral("DROP INDEX %1").arg(QLatin1String(index)));
    for (const char* column : {"korpus.UpdateDate", "korpus.UpdateUserID", "korpus.name_fold", "Auditoriums.AuditoryTypeID",
                               "Auditoriums.UpdateDate", "Auditoriums.UpdateUserID", "Auditoriums.number_fold",
                               "SCHSubjectShortName.UpdateDate", "SCHSubjectShortName.UpdateUserID", "SCHSubjectShortName.short_fold"}) {
        // Each entry is "table.column".
        const QStringList parts = QString::fromLatin1(column).split(QLatin1Char('.'));
        exec(db(), QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(parts.at(0), parts.at(1)));
    }
    // The old separate register. Its building 1 is the lessons' "Главный корпус" padded with
    // blanks, and building 2 exists only there. Auditory 101 already exists in Auditoriums, while
    // 102 and Л-1 do not.
    for (const char* sql : {
             "CREATE TABLE bBuilding (ID INTEGER PRIMARY KEY, BuildingName VARCHAR(30) NOT NULL, UpdateDate TIMESTAMP, "
             "UpdateUserID INTEGER)",
             "CREATE TABLE bAuditory (ID INTEGER PRIMARY KEY, AuditoryName VARCHAR(20) NOT NULL, BuildingID INTEGER NOT NULL "
             "REFERENCES bBuilding(ID), AuditoryTypeID INTEGER, UpdateDate TIMESTAMP, UpdateUserID INTEGER)",
             "CREATE VIEW bBuildingList AS SELECT ID, BuildingName FROM bBuilding",
             "CREATE VIEW bAuditoryList AS SELECT ID, AuditoryName FROM bAuditory",
             "CREATE VIEW rAuditory AS SELECT ID, BuildingID, AuditoryName FROM bAuditory",
             "CREATE VIEW SCHSubjectList AS SELECT id_discipline FROM discipline",
             "INSERT INTO bBuilding (ID, BuildingName) VALUES (1, ' Главный корпус '), (2, 'Лабораторный корпус')",
             "INSERT INTO bAuditory (ID, AuditoryName, BuildingID, AuditoryTypeID) VALUES (1, '101', 1, 2), (2, '102', 1, 1), "
             "(3, 'Л-1', 2, 1)"})
        exec(db(), QString::fromUtf8(sql));
    exec(db(), QStringLiteral("UPDATE schema_version SET version = 1"));
    // Version 1 is older than the current one, so without permission to upgrade it is refused.
    EXPECT_THROW(schema::ensureUsable(db(), false), schema::SchemaError);
    schema::ensureUsable(db(), true);
    EXPECT_EQ(schema::storedVersion(db()), schema::currentVersion());
    // The calendar starts with the university's default time zone and no semesters or bells.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT TimeZone FROM SCHCalendarSite")).toString(), QStringLiteral("Europe/Moscow"));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHSemesterCalendar")).toInt(), 0);
    const QString columns = GetParam() == Engine::SQLite
                                ? scalar(db(), QStringLiteral("SELECT group_concat(name) FROM pragma_index_info('ix_schschedule_auditory')")).toString()
                                : scalar(db(), QStringLiteral("SELECT indexdef FROM pg_indexes WHERE indexname = 'ix_schschedule_auditory'")).toString();
    // SQLite lists the index's columns, and PostgreSQL gives its definition text. Either way,
    // end_nedeli must appear.
    EXPECT_TRUE(columns.contains(QStringLiteral("end_nedeli"))) << columns.toStdString();
    // One register: the old register's rows are the lessons' buildings and auditories now.
    QStringList rooms;
    // After the upgrade the two registers are one. The padded building is merged into the existing
    // one instead of duplicated, 101 takes type 2 from the old register, and the fold columns hold
    // lower-cased names.
    QSqlQuery& q = exec(db(), QStringLiteral("SELECT k.name_korpus, k.name_fold, a.number, a.number_fold, a.AuditoryTypeID "
                                             "FROM Auditoriums a JOIN korpus k ON k.id_korpus = a.id_korpus ORDER BY a.number"));
    while (q.next())
        rooms << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                             q.value(4).toString()}
                     .join(QLatin1Char('|'));
    // The active result is finished before further statements run on the same connection.
    q.finish();
    EXPECT_EQ(rooms, (QStringList{"Главный корпус|главный корпус|101|101|2", "Главный корпус|главный корпус|102|102|1",
                                  "Лабораторный корпус|лабораторный корпус|Л-1|л-1|1"}));
    // Two buildings, not three, shows that the padded name was matched to the existing building.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM bBuildingList")).toInt(), 2);
    // The lesson written before the upgrade keeps its auditory busy in its week, and only there;
    // the non-working slot stored before it keeps the auditory out of its pair in every week.
    const QVariant main = scalar(db(), QStringLiteral("SELECT id_korpus FROM korpus WHERE name_korpus = ?"),
                                 {QStringLiteral("Главный корпус")});
    // Free auditories of the main building on Monday for one week, at pair 1 unless given.
    const auto freeRoomsIn = [&](int week, int pair = 1) {
        const ProcResult free = callProcedure(db(), QStringLiteral("USP_SvobodnyeAuditorii"),
                                              {{QStringLiteral("AcadYearID"), 1},
                                               {QStringLiteral("IsSemestrAutumn"), 1},
                                               {QStringLiteral("WeekDayID"), 1},
                                               {QStringLiteral("PairNumber"), pair},
                                               {QStringLiteral("id_korpus"), main},
                                               {QStringLiteral("everyWeek"), 0},
                                               {QStringLiteral("beg_nedeli"), week},
                                               {QStringLiteral("end_nedeli"), week}});
        QStringList rooms;
        for (int i = 0; i < free.rows.size(); ++i)
            rooms << free.value(i, QStringLiteral("number")).toString();
        return rooms;
    };
    // In week 2 the lesson occupies 101, leaving 102.
    EXPECT_EQ(freeRoomsIn(2), QStringList{"102"});
    // In week 1 the lesson does not apply, so both auditories are free.
    EXPECT_EQ(freeRoomsIn(1), (QStringList{"101", "102"}));
    // At pair 2 the non-working slot removes 101, whatever the week.
    EXPECT_EQ(freeRoomsIn(1, 2), QStringList{"102"});
    // A plain QSqlQuery reports failure as false instead of throwing. The range 2 to 1 must be
    // rejected by the week range check the upgrade restored.
    QSqlQuery backwards(db());
    EXPECT_FALSE(backwards.exec(QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
                                               "beg_nedeli, end_nedeli) VALUES (1, 1, 1, 1, 2, 1)")));
}

TEST_P(Schema, StreamGroupRowsCarryTheLessonsSemester) {
    exec(db(), QStringLiteral("INSERT INTO a_year (id_a_year, p32, u_god) VALUES (1, '2026-2027', 2026), (2, '2027-2028', 2027)"));
    QSqlQuery& q = exec(db(), QStringLiteral("INSERT INTO SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber) "
                                             "VALUES (1, 1, 1, 1) RETURNING ID"));
    q.next();
    const int id = q.value(0).toInt();
    q.finish();
    exec(db(), QStringLiteral("INSERT INTO SCHScheduleGroups (ScheduleID, GroupID) VALUES (?, 7), (?, 8)"), {id, id});
    auto semesterOfRows = [&] {
        // Each row is encoded as AcadYearID * 10 + IsSemestrAutumn, and the minimum and maximum
        // are packed as min * 100 + max. Year 1 autumn is 11 for every row, giving 1111. After the
        // update, year 2 spring gives 2020.
        return scalar(db(), QStringLiteral("SELECT MIN(AcadYearID * 10 + IsSemestrAutumn) FROM SCHScheduleGroups")).toInt() * 100 +
               scalar(db(), QStringLiteral("SELECT MAX(AcadYearID * 10 + IsSemestrAutumn) FROM SCHScheduleGroups")).toInt();
    };
    EXPECT_EQ(semesterOfRows(), 1111);
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET AcadYearID = 2, IsSemestrAutumn = 0 WHERE ID = ?"), {id});
    EXPECT_EQ(semesterOfRows(), 2020);
    exec(db(), QStringLiteral("UPDATE SCHSchedule SET WeekDayID = 5, PairNumber = 3 WHERE ID = ?"), {id});
    // Moving the lesson's slot also moves both of its group rows.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHScheduleGroups WHERE WeekDayID = 5 AND PairNumber = 3")).toInt(), 2);
}

TT_INSTANTIATE_ON_BOTH_ENGINES(Schema);

TEST(SchemaFile, EmptyDatabaseIsRefusedWithAnAdviceAndAnExistingFileIsNotOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.db"));
    {
        // createFile lets this open create the file. The empty database then reports version 0,
        // and the refusal advises the create command.
        DbTarget target = DbTarget::sqlite(path);
        target.createFile = true;
        // The handle lives in this block, so it is gone before closeDatabase closes the named
        // connection.
        QSqlDatabase db = openDatabase(target, QStringLiteral("empty"));
        EXPECT_EQ(schema::storedVersion(db), 0);
        try {
            schema::ensureUsable(db, true);
            FAIL() << "an empty database was accepted";
        } catch (const schema::SchemaError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("timetable-admin create")));
        }
    }
    closeDatabase(QStringLiteral("empty"));
    // Provisioning refuses a file that already exists instead of overwriting it.
    EXPECT_THROW(provision::createSqlite(path), schema::SchemaError);
    // Opening a missing file does not make one.
    const QString missing = dir.filePath(QStringLiteral("typo.db"));
    // Without createFile, opening a missing path throws and leaves no file behind.
    EXPECT_THROW(openDatabase(DbTarget::sqlite(missing), QStringLiteral("typo")), SqlError);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(SchemaText, StatementsSplitAtDoubleSemicolonLines) {
    // Only a line holding ";;" (blanks around it allowed) ends a statement. The single ";" stays
    // in "CREATE A;". The "-- note" line, the blank lines and the trailing whitespace are dropped,
    // leaving two statements.
    const QStringList parts = schema::splitStatements(QStringLiteral("-- note\nCREATE A;\n;;\nCREATE B\n  ;;  \n\n"));
    EXPECT_EQ(parts, (QStringList{"CREATE A;", "CREATE B"}));
}

}  // namespace
}  // namespace tt::test
