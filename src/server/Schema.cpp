#include "Schema.h"

#include <QFile>
#include <QSet>
#include <QRegularExpression>
#include <QSqlRecord>

namespace tt::schema {

namespace {

// Upgrade steps: entry i brings version i + 1 to version i + 2. Each names a script of the
// resource folder; scripts hold statements for both engines, like the schema itself.
const QStringList kUpgradeScripts = {QStringLiteral("upgrade_2.sql"), QStringLiteral("upgrade_3.sql"),
                                     QStringLiteral("upgrade_4.sql"), QStringLiteral("upgrade_5.sql"),
                                     QStringLiteral("upgrade_6.sql"), QStringLiteral("upgrade_7.sql"),
                                     QStringLiteral("upgrade_8.sql"), QStringLiteral("upgrade_9.sql"),
                                     QStringLiteral("upgrade_10.sql")};
// The version whose upgrade brings the name folds; they are computed by the program.
constexpr int kNameFoldsVersion = 5;

QString readResource(const QString& name) {
    QFile f(QStringLiteral(":/sql/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw SchemaError(QStringLiteral("Нет текста схемы %1 в программе.").arg(name));
    return QString::fromUtf8(f.readAll());
}

const char* semesterOfGroupRowsSqlite =
    "CREATE TRIGGER tr_schschedulegroups_semester AFTER INSERT ON SCHScheduleGroups BEGIN "
    "UPDATE SCHScheduleGroups SET (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber) = "
    "(SELECT s.AcadYearID, s.IsSemestrAutumn, s.WeekDayID, s.PairNumber FROM SCHSchedule s WHERE s.ID = NEW.ScheduleID) "
    "WHERE ScheduleID = NEW.ScheduleID AND GroupID = NEW.GroupID; END\n;;\n"
    "CREATE TRIGGER tr_schschedule_semester AFTER UPDATE OF AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber "
    "ON SCHSchedule BEGIN UPDATE SCHScheduleGroups SET AcadYearID = NEW.AcadYearID, IsSemestrAutumn = NEW.IsSemestrAutumn, "
    "WeekDayID = NEW.WeekDayID, PairNumber = NEW.PairNumber WHERE ScheduleID = NEW.ID; END";
const char* semesterOfGroupRowsPostgres =
    "CREATE FUNCTION schschedulegroups_semester() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN "
    "SELECT s.AcadYearID, s.IsSemestrAutumn, s.WeekDayID, s.PairNumber "
    "INTO NEW.AcadYearID, NEW.IsSemestrAutumn, NEW.WeekDayID, NEW.PairNumber FROM SCHSchedule s "
    "WHERE s.ID = NEW.ScheduleID; RETURN NEW; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedulegroups_semester BEFORE INSERT OR UPDATE OF ScheduleID ON SCHScheduleGroups "
    "FOR EACH ROW EXECUTE FUNCTION schschedulegroups_semester()\n;;\n"
    "CREATE FUNCTION schschedule_semester() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN "
    "UPDATE SCHScheduleGroups SET AcadYearID = NEW.AcadYearID, IsSemestrAutumn = NEW.IsSemestrAutumn, "
    "WeekDayID = NEW.WeekDayID, PairNumber = NEW.PairNumber WHERE ScheduleID = NEW.ID; RETURN NEW; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedule_semester AFTER UPDATE OF AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber "
    "ON SCHSchedule FOR EACH ROW EXECUTE FUNCTION schschedule_semester()";
// A lesson's BuildingID is its auditory's building, and BegWeekNo and EndWeekNo the numbers of its
// first and last week (NULL for a week not chosen or a key without a number: open on that side).
// SQLite cannot change the row being written, so its triggers update the lesson after the write,
// in one statement. An auditory added under an id that lessons already name (an import) counts as
// a move as well; so does a week added under a key that lessons already name.
#define TT_BUILDING_OF_AUDITORY "(SELECT a.id_korpus FROM Auditoriums a WHERE a.id_auditorium = NEW.AuditoryID)"
#define TT_NUMBER_OF_WEEK(key) "(SELECT w.num_nedeli FROM nedeli_shedule w WHERE w.id_nedel_shedule = " key ")"
#define TT_LESSONS_OF_AUDITORY "UPDATE SCHSchedule SET BuildingID = NEW.id_korpus WHERE AuditoryID = NEW.id_auditorium"
#define TT_AUDITORY_MOVED "NEW.id_korpus IS DISTINCT FROM OLD.id_korpus OR NEW.id_auditorium <> OLD.id_auditorium"
#define TT_LESSONS_OF_WEEK(KEY)                                                                                   \
    "UPDATE SCHSchedule SET BegWeekNo = " TT_NUMBER_OF_WEEK("SCHSchedule.beg_nedeli") " WHERE beg_nedeli = " KEY "; " \
    "UPDATE SCHSchedule SET EndWeekNo = " TT_NUMBER_OF_WEEK("SCHSchedule.end_nedeli") " WHERE end_nedeli = " KEY ";"
const char* buildingOfLessonsSqlite =
    "CREATE TRIGGER tr_schschedule_building_insert AFTER INSERT ON SCHSchedule BEGIN "
    "UPDATE SCHSchedule SET BuildingID = " TT_BUILDING_OF_AUDITORY ", BegWeekNo = " TT_NUMBER_OF_WEEK("NEW.beg_nedeli")
    ", EndWeekNo = " TT_NUMBER_OF_WEEK("NEW.end_nedeli") " WHERE ID = NEW.ID; END\n;;\n"
    "CREATE TRIGGER tr_schschedule_building_update AFTER UPDATE OF AuditoryID, beg_nedeli, end_nedeli ON SCHSchedule BEGIN "
    "UPDATE SCHSchedule SET BuildingID = " TT_BUILDING_OF_AUDITORY ", BegWeekNo = " TT_NUMBER_OF_WEEK("NEW.beg_nedeli")
    ", EndWeekNo = " TT_NUMBER_OF_WEEK("NEW.end_nedeli") " WHERE ID = NEW.ID; END\n;;\n"
    "CREATE TRIGGER tr_auditoriums_building_insert AFTER INSERT ON Auditoriums BEGIN " TT_LESSONS_OF_AUDITORY "; END\n;;\n"
    "CREATE TRIGGER tr_auditoriums_building_update AFTER UPDATE OF id_auditorium, id_korpus ON Auditoriums WHEN "
    TT_AUDITORY_MOVED " BEGIN " TT_LESSONS_OF_AUDITORY "; END\n;;\n"
    "CREATE TRIGGER tr_nedeli_shedule_lessons_insert AFTER INSERT ON nedeli_shedule BEGIN "
    TT_LESSONS_OF_WEEK("NEW.id_nedel_shedule") " END\n;;\n"
    "CREATE TRIGGER tr_nedeli_shedule_lessons_update AFTER UPDATE OF id_nedel_shedule, num_nedeli ON nedeli_shedule BEGIN "
    TT_LESSONS_OF_WEEK("OLD.id_nedel_shedule") " " TT_LESSONS_OF_WEEK("NEW.id_nedel_shedule") " END\n;;\n"
    "CREATE TRIGGER tr_nedeli_shedule_lessons_delete AFTER DELETE ON nedeli_shedule BEGIN "
    TT_LESSONS_OF_WEEK("OLD.id_nedel_shedule") " END";
// The auditories' and the weeks' triggers write the lessons with the rights of the schema's owner:
// the clerks' rights on the lesson columns are granted column by column, possibly before these
// columns existed.
const char* buildingOfLessonsPostgres =
    "CREATE FUNCTION schschedule_building() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN "
    "NEW.BuildingID := " TT_BUILDING_OF_AUDITORY "; NEW.BegWeekNo := " TT_NUMBER_OF_WEEK("NEW.beg_nedeli")
    "; NEW.EndWeekNo := " TT_NUMBER_OF_WEEK("NEW.end_nedeli") "; RETURN NEW; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedule_building BEFORE INSERT OR UPDATE OF AuditoryID, beg_nedeli, end_nedeli ON SCHSchedule "
    "FOR EACH ROW EXECUTE FUNCTION schschedule_building()\n;;\n"
    "CREATE FUNCTION auditoriums_building() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN " TT_LESSONS_OF_AUDITORY "; RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_auditoriums_building_insert AFTER INSERT ON Auditoriums "
    "FOR EACH ROW EXECUTE FUNCTION auditoriums_building()\n;;\n"
    "CREATE TRIGGER tr_auditoriums_building_update AFTER UPDATE OF id_auditorium, id_korpus ON Auditoriums "
    "FOR EACH ROW WHEN (" TT_AUDITORY_MOVED ") EXECUTE FUNCTION auditoriums_building()\n;;\n"
    "CREATE FUNCTION nedeli_shedule_lessons() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN IF TG_OP <> 'INSERT' THEN " TT_LESSONS_OF_WEEK("OLD.id_nedel_shedule")
    " END IF; IF TG_OP <> 'DELETE' THEN " TT_LESSONS_OF_WEEK("NEW.id_nedel_shedule") " END IF; RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_nedeli_shedule_lessons AFTER INSERT OR DELETE OR UPDATE OF id_nedel_shedule, num_nedeli "
    "ON nedeli_shedule FOR EACH ROW EXECUTE FUNCTION nedeli_shedule_lessons()";
#undef TT_LESSONS_OF_WEEK
#undef TT_LESSONS_OF_AUDITORY
#undef TT_NUMBER_OF_WEEK
#undef TT_BUILDING_OF_AUDITORY
// The busy rows of the free-auditory list follow the lessons and the non-working auditories. A
// lesson's row is written again whenever what it holds changes: its slot, parity, auditory or
// weeks, or the building and week numbers the lesson carries (which the triggers above keep, also
// when an auditory moves or a week is renumbered; PostgreSQL fires on the columns an UPDATE names,
// not on those a BEFORE trigger sets). SQLite's row is read from the lesson as it stands, since
// the lesson's own triggers may run before or after this one. A non-working slot's row takes
// its auditory's building, and is written again when the auditory is added or moves.
#define TT_BUSY_COLUMNS "BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, BegWeekNo, EndWeekNo, AuditoryID"
#define TT_LESSON_BUSY_ON                                                                                   \
    "AuditoryID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, beg_nedeli, end_nedeli, BuildingID, " \
    "BegWeekNo, EndWeekNo"
#define TT_DAYOFF_BUSY_OF(WHERE)                                                                                          \
    "INSERT INTO SCHAuditoryBusy (DayOffID, " TT_BUSY_COLUMNS ") SELECT d.ID, a.id_korpus, d.AcadYearID, d.IsSemestrAutumn, " \
    "d.WeekDayID, d.PairNumber, 0, NULL, NULL, d.AuditoryID FROM SCHDayOffAuditories d JOIN Auditoriums a ON "          \
    "a.id_auditorium = d.AuditoryID WHERE " WHERE ";"
#define TT_AUDITORY_DAYOFFS_AGAIN(KEY) \
    "DELETE FROM SCHAuditoryBusy WHERE DayOffID IS NOT NULL AND AuditoryID = " KEY "; " TT_DAYOFF_BUSY_OF("d.AuditoryID = " KEY)
const char* auditoryBusySqlite =
    "CREATE TRIGGER tr_schschedule_busy_update AFTER UPDATE OF " TT_LESSON_BUSY_ON " ON SCHSchedule BEGIN "
    "DELETE FROM SCHAuditoryBusy WHERE ScheduleID = OLD.ID; "
    "INSERT INTO SCHAuditoryBusy (ScheduleID, " TT_BUSY_COLUMNS ") SELECT s.ID, s.BuildingID, s.AcadYearID, s.IsSemestrAutumn, "
    "s.WeekDayID, s.PairNumber, s.EveryWeek, s.BegWeekNo, s.EndWeekNo, s.AuditoryID FROM SCHSchedule s "
    "WHERE s.ID = NEW.ID AND s.BuildingID IS NOT NULL; END\n;;\n"
    "CREATE TRIGGER tr_schschedule_busy_delete AFTER DELETE ON SCHSchedule BEGIN "
    "DELETE FROM SCHAuditoryBusy WHERE ScheduleID = OLD.ID; END\n;;\n"
    "CREATE TRIGGER tr_schdayoffauditories_busy_insert AFTER INSERT ON SCHDayOffAuditories BEGIN "
    TT_DAYOFF_BUSY_OF("d.ID = NEW.ID") " END\n;;\n"
    "CREATE TRIGGER tr_schdayoffauditories_busy_update AFTER UPDATE ON SCHDayOffAuditories BEGIN "
    "DELETE FROM SCHAuditoryBusy WHERE DayOffID = OLD.ID; " TT_DAYOFF_BUSY_OF("d.ID = NEW.ID") " END\n;;\n"
    "CREATE TRIGGER tr_schdayoffauditories_busy_delete AFTER DELETE ON SCHDayOffAuditories BEGIN "
    "DELETE FROM SCHAuditoryBusy WHERE DayOffID = OLD.ID; END\n;;\n"
    "CREATE TRIGGER tr_auditoriums_busy_insert AFTER INSERT ON Auditoriums BEGIN "
    TT_AUDITORY_DAYOFFS_AGAIN("NEW.id_auditorium") " END\n;;\n"
    "CREATE TRIGGER tr_auditoriums_busy_update AFTER UPDATE OF id_auditorium, id_korpus ON Auditoriums WHEN "
    TT_AUDITORY_MOVED " BEGIN " TT_AUDITORY_DAYOFFS_AGAIN("OLD.id_auditorium") " "
    TT_AUDITORY_DAYOFFS_AGAIN("NEW.id_auditorium") " END";
// The triggers write the busy rows with the rights of the schema's owner: clerks only read them.
const char* auditoryBusyPostgres =
    "CREATE FUNCTION schschedule_busy() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN DELETE FROM SCHAuditoryBusy WHERE ScheduleID = OLD.ID; END IF; "
    "IF TG_OP <> 'DELETE' AND NEW.BuildingID IS NOT NULL THEN "
    "INSERT INTO SCHAuditoryBusy (ScheduleID, " TT_BUSY_COLUMNS ") VALUES (NEW.ID, NEW.BuildingID, NEW.AcadYearID, "
    "NEW.IsSemestrAutumn, NEW.WeekDayID, NEW.PairNumber, NEW.EveryWeek, NEW.BegWeekNo, NEW.EndWeekNo, NEW.AuditoryID); "
    "END IF; RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedule_busy AFTER INSERT OR DELETE OR UPDATE OF " TT_LESSON_BUSY_ON " ON SCHSchedule "
    "FOR EACH ROW EXECUTE FUNCTION schschedule_busy()\n;;\n"
    "CREATE FUNCTION schdayoffauditories_busy() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN "
    "IF TG_OP <> 'INSERT' THEN DELETE FROM SCHAuditoryBusy WHERE DayOffID = OLD.ID; END IF; "
    "IF TG_OP <> 'DELETE' THEN " TT_DAYOFF_BUSY_OF("d.ID = NEW.ID") " END IF; RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schdayoffauditories_busy AFTER INSERT OR UPDATE OR DELETE ON SCHDayOffAuditories "
    "FOR EACH ROW EXECUTE FUNCTION schdayoffauditories_busy()\n;;\n"
    "CREATE FUNCTION auditoriums_busy() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN "
    "IF TG_OP = 'UPDATE' THEN " TT_AUDITORY_DAYOFFS_AGAIN("OLD.id_auditorium") " END IF; "
    TT_AUDITORY_DAYOFFS_AGAIN("NEW.id_auditorium") " RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_auditoriums_busy_insert AFTER INSERT ON Auditoriums FOR EACH ROW EXECUTE FUNCTION auditoriums_busy()\n;;\n"
    "CREATE TRIGGER tr_auditoriums_busy_update AFTER UPDATE OF id_auditorium, id_korpus ON Auditoriums "
    "FOR EACH ROW WHEN (" TT_AUDITORY_MOVED ") EXECUTE FUNCTION auditoriums_busy()";
#undef TT_AUDITORY_DAYOFFS_AGAIN
#undef TT_DAYOFF_BUSY_OF
#undef TT_LESSON_BUSY_ON
#undef TT_BUSY_COLUMNS
#undef TT_AUDITORY_MOVED
const char* groupsOfLessonSqlite =
    "(SELECT group_concat(gn.p20, ', ') FROM (SELECT g2.p20 FROM SCHScheduleGroups sg2 "
    "JOIN \"group\" g2 ON g2.id_group = sg2.GroupID WHERE sg2.ScheduleID = s.ID ORDER BY g2.p20) gn)";
const char* groupsOfLessonPostgres =
    "(SELECT string_agg(g2.p20, ', ' ORDER BY g2.p20) FROM SCHScheduleGroups sg2 "
    "JOIN \"group\" g2 ON g2.id_group = sg2.GroupID WHERE sg2.ScheduleID = s.ID)";

// Week keys are compared by their week numbers; a lesson without a first or last week is open
// on that side and always passes.
#define TT_WEEK_NUMBER(key) "(SELECT w.num_nedeli FROM nedeli_shedule w WHERE w.id_nedel_shedule = " key ")"
#define TT_WEEKS_BACKWARDS TT_WEEK_NUMBER("NEW.beg_nedeli") " > " TT_WEEK_NUMBER("NEW.end_nedeli")
#define TT_WEEKS_BACKWARDS_MESSAGE "Неделя начала занятий (С) позже недели их окончания (По)."
const char* weekRangeCheckSqlite =
    "CREATE TRIGGER tr_schschedule_week_range_insert BEFORE INSERT ON SCHSchedule WHEN " TT_WEEKS_BACKWARDS
    " BEGIN SELECT RAISE(ABORT, '" TT_WEEKS_BACKWARDS_MESSAGE "'); END\n;;\n"
    "CREATE TRIGGER tr_schschedule_week_range_update BEFORE UPDATE OF beg_nedeli, end_nedeli ON SCHSchedule WHEN "
    TT_WEEKS_BACKWARDS " BEGIN SELECT RAISE(ABORT, '" TT_WEEKS_BACKWARDS_MESSAGE "'); END";
const char* weekRangeCheckPostgres =
    "CREATE FUNCTION schschedule_week_range() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN "
    "IF " TT_WEEKS_BACKWARDS " THEN RAISE EXCEPTION USING ERRCODE = 'check_violation', "
    "MESSAGE = '" TT_WEEKS_BACKWARDS_MESSAGE "'; END IF; RETURN NEW; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedule_week_range BEFORE INSERT OR UPDATE OF beg_nedeli, end_nedeli ON SCHSchedule "
    "FOR EACH ROW EXECUTE FUNCTION schschedule_week_range()";
// PostgreSQL only: the login function leaves its answer here and a second call, in a later
// transaction, takes it. A caller who wraps the login in a transaction and rolls it back, to
// guess passwords without the failures being counted, therefore never sees an answer. The row
// belongs to one server session: its process id and start time.
const char* loginAnswersPostgres =
    "CREATE TABLE zur_login_answer (pid INTEGER NOT NULL, session_start TIMESTAMPTZ NOT NULL, "
    "stage_login TEXT, stage_password TEXT, user_id INTEGER, password_state INTEGER, message TEXT, "
    "required_version INTEGER, PRIMARY KEY (pid, session_start))";
// A history row goes on to the change log; history is never changed or deleted. On PostgreSQL a
// change-log row is not stored but sent to the listening clients.
#define TT_HISTORY_TO_LOG                                                                                   \
    "INSERT INTO SCHChangeLog (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, Groups, Teachers, Auditories) " \
    "VALUES (NEW.AcadYearID, NEW.IsSemestrAutumn, NEW.WeekDayID, NEW.PairNumber, NEW.Groups, NEW.Teachers, "     \
    "NEW.Auditories);"
// A changed non-working slot goes on to the change log as its owner in any slot of the semester.
#define TT_DAYOFF_TO_LOG_ROW(ROW, TABLE_COLUMN, KEY)                                                      \
    "INSERT INTO SCHChangeLog (AcadYearID, IsSemestrAutumn, " TABLE_COLUMN ") VALUES (" ROW ".AcadYearID, " \
    ROW ".IsSemestrAutumn, ',' || " ROW "." KEY " || ',');"
#define TT_DAYOFF_TO_LOG_SQLITE(NAME, TABLE, TABLE_COLUMN, KEY)                                            \
    "CREATE TRIGGER tr_" NAME "_log_insert AFTER INSERT ON " TABLE " BEGIN "                            \
    TT_DAYOFF_TO_LOG_ROW("NEW", TABLE_COLUMN, KEY) " END\n;;\n"                                          \
    "CREATE TRIGGER tr_" NAME "_log_update AFTER UPDATE ON " TABLE " BEGIN "                            \
    TT_DAYOFF_TO_LOG_ROW("OLD", TABLE_COLUMN, KEY) " " TT_DAYOFF_TO_LOG_ROW("NEW", TABLE_COLUMN, KEY) " END\n;;\n" \
    "CREATE TRIGGER tr_" NAME "_log_delete AFTER DELETE ON " TABLE " BEGIN "                            \
    TT_DAYOFF_TO_LOG_ROW("OLD", TABLE_COLUMN, KEY) " END"
#define TT_HISTORY_FIXED_MESSAGE "История занятий не изменяется и не удаляется."
const char* historyTriggersSqlite =
    "CREATE TRIGGER tr_schschedulehistory_log AFTER INSERT ON SCHScheduleHistory BEGIN " TT_HISTORY_TO_LOG " END\n;;\n"
    "CREATE TRIGGER tr_schschedulehistory_update BEFORE UPDATE ON SCHScheduleHistory BEGIN "
    "SELECT RAISE(ABORT, '" TT_HISTORY_FIXED_MESSAGE "'); END\n;;\n"
    "CREATE TRIGGER tr_schschedulehistory_delete BEFORE DELETE ON SCHScheduleHistory BEGIN "
    "SELECT RAISE(ABORT, '" TT_HISTORY_FIXED_MESSAGE "'); END\n;;\n"
    "CREATE TRIGGER tr_schchangelog_trim AFTER INSERT ON SCHChangeLog BEGIN "
    "DELETE FROM SCHChangeLog WHERE ID <= NEW.ID - 1000; END\n;;\n"
    TT_DAYOFF_TO_LOG_SQLITE("schdayoffemployees", "SCHDayOffEmployees", "Teachers", "EmployeeID") "\n;;\n"
    TT_DAYOFF_TO_LOG_SQLITE("schdayoffgroups", "SCHDayOffGroups", "Groups", "GroupID") "\n;;\n"
    TT_DAYOFF_TO_LOG_SQLITE("schdayoffauditories", "SCHDayOffAuditories", "Auditories", "AuditoryID");
const char* historyTriggersPostgres =
    "CREATE OR REPLACE FUNCTION schschedulehistory_log() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN " TT_HISTORY_TO_LOG
    " RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedulehistory_log AFTER INSERT ON SCHScheduleHistory FOR EACH ROW "
    "EXECUTE FUNCTION schschedulehistory_log()\n;;\n"
    "CREATE OR REPLACE FUNCTION schschedulehistory_fixed() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN "
    "RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege', MESSAGE = '" TT_HISTORY_FIXED_MESSAGE "'; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schschedulehistory_fixed BEFORE UPDATE OR DELETE ON SCHScheduleHistory FOR EACH ROW "
    "EXECUTE FUNCTION schschedulehistory_fixed()\n;;\n"
    "CREATE OR REPLACE FUNCTION schchangelog_notify() RETURNS trigger LANGUAGE plpgsql AS $fn$ BEGIN "
    "PERFORM pg_notify('tt_changes', concat_ws('|', COALESCE(NEW.AcadYearID::text, ''), "
    "COALESCE(NEW.IsSemestrAutumn::text, ''), COALESCE(NEW.WeekDayID::text, ''), COALESCE(NEW.PairNumber::text, ''), "
    "COALESCE(NEW.Groups, ''), COALESCE(NEW.Teachers, ''), COALESCE(NEW.Auditories, ''))); RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schchangelog_notify BEFORE INSERT ON SCHChangeLog FOR EACH ROW "
    "EXECUTE FUNCTION schchangelog_notify()\n;;\n"
    // A changed non-working slot announces its owner for any slot of the semester. The server
    // sends one notification of identical text per transaction, so a save of a whole week is
    // heard once.
    "CREATE OR REPLACE FUNCTION schdayoff_notify() RETURNS trigger LANGUAGE plpgsql AS $fn$ DECLARE r record; "
    "owner text; BEGIN IF TG_OP = 'DELETE' THEN r := OLD; ELSE r := NEW; END IF; "
    "owner := ',' || (to_jsonb(r) ->> TG_ARGV[1]) || ','; "
    "PERFORM pg_notify('tt_changes', concat_ws('|', r.AcadYearID::text, r.IsSemestrAutumn::text, '', '', "
    "CASE WHEN TG_ARGV[0] = 'groups' THEN owner ELSE '' END, CASE WHEN TG_ARGV[0] = 'teachers' THEN owner ELSE '' END, "
    "CASE WHEN TG_ARGV[0] = 'auditories' THEN owner ELSE '' END)); "
    "IF TG_OP = 'UPDATE' THEN owner := ',' || (to_jsonb(OLD) ->> TG_ARGV[1]) || ','; "
    "PERFORM pg_notify('tt_changes', concat_ws('|', OLD.AcadYearID::text, OLD.IsSemestrAutumn::text, '', '', "
    "CASE WHEN TG_ARGV[0] = 'groups' THEN owner ELSE '' END, CASE WHEN TG_ARGV[0] = 'teachers' THEN owner ELSE '' END, "
    "CASE WHEN TG_ARGV[0] = 'auditories' THEN owner ELSE '' END)); END IF; RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schdayoffemployees_notify AFTER INSERT OR UPDATE OR DELETE ON SCHDayOffEmployees FOR EACH ROW "
    "EXECUTE FUNCTION schdayoff_notify('teachers', 'employeeid')\n;;\n"
    "CREATE TRIGGER tr_schdayoffgroups_notify AFTER INSERT OR UPDATE OR DELETE ON SCHDayOffGroups FOR EACH ROW "
    "EXECUTE FUNCTION schdayoff_notify('groups', 'groupid')\n;;\n"
    "CREATE TRIGGER tr_schdayoffauditories_notify AFTER INSERT OR UPDATE OR DELETE ON SCHDayOffAuditories FOR EACH ROW "
    "EXECUTE FUNCTION schdayoff_notify('auditories', 'auditoryid')";
// Whether lessons o and s of one slot meet in time: either is held every week or both in the same
// parity, either is for the whole group or both for the same subgroup, and their weeks overlap
// (a week not chosen, or without a number, is open on that side).
#define TT_LESSONS_MEET(S, O)                                                                          \
    "(" S ".EveryWeek = 0 OR " O ".EveryWeek = 0 OR " S ".EveryWeek = " O ".EveryWeek) AND "       \
    "(" S ".SubGroup = 0 OR " O ".SubGroup = 0 OR " S ".SubGroup = " O ".SubGroup) AND "           \
    "(" S ".BegWeekNo IS NULL OR " O ".EndWeekNo IS NULL OR " O ".EndWeekNo >= " S ".BegWeekNo) AND " \
    "(" S ".EndWeekNo IS NULL OR " O ".BegWeekNo IS NULL OR " O ".BegWeekNo <= " S ".EndWeekNo)"
// Another lesson of lesson S's slot that has group GROUP and meets S in time.
#define TT_GROUP_BUSY(S, GROUP)                                                                               \
    "EXISTS (SELECT 1 FROM SCHScheduleGroups og JOIN SCHSchedule o ON o.ID = og.ScheduleID WHERE og.GroupID = " GROUP \
    " AND og.AcadYearID = " S ".AcadYearID AND og.IsSemestrAutumn = " S ".IsSemestrAutumn AND og.WeekDayID = " S     \
    ".WeekDayID AND og.PairNumber = " S ".PairNumber AND og.ScheduleID <> " S ".ID AND " TT_LESSONS_MEET(S, "o") ")"
#define TT_GROUP_OFF(S, GROUP)                                                                                       \
    "EXISTS (SELECT 1 FROM SCHDayOffGroups d WHERE d.GroupID = " GROUP " AND d.AcadYearID = " S ".AcadYearID AND "     \
    "d.IsSemestrAutumn = " S ".IsSemestrAutumn AND d.WeekDayID = " S ".WeekDayID AND d.PairNumber = " S ".PairNumber)"
#define TT_GROUP_BUSY_MESSAGE "Группа в указанный день и пару занята!"
#define TT_GROUP_OFF_MESSAGE "Выбранный день недели и пара указаны для группы как неучебный!!"
#define TT_GROUP_ROW_SLOT_MESSAGE "День и пара строки группы отличаются от дня и пары её занятия."
// SQLite names no group in its refusals: its RAISE takes only fixed text.
const char* groupRulesSqlite =
    "CREATE TRIGGER tr_schschedulegroups_rules AFTER INSERT ON SCHScheduleGroups BEGIN "
    "SELECT RAISE(ABORT, '" TT_GROUP_BUSY_MESSAGE "') FROM SCHSchedule s WHERE s.ID = NEW.ScheduleID AND "
    TT_GROUP_BUSY("s", "NEW.GroupID") "; "
    "SELECT RAISE(ABORT, '" TT_GROUP_OFF_MESSAGE "') FROM SCHSchedule s WHERE s.ID = NEW.ScheduleID AND "
    TT_GROUP_OFF("s", "NEW.GroupID") "; END\n;;\n"
    // Week numbers are the lesson's own columns, kept by the triggers of version 7 in an update of
    // their own: a changed week is checked when its number is written.
    "CREATE TRIGGER tr_schschedule_group_rules AFTER UPDATE OF AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, "
    "SubGroup, EveryWeek, BegWeekNo, EndWeekNo ON SCHSchedule BEGIN "
    "SELECT RAISE(ABORT, '" TT_GROUP_BUSY_MESSAGE "') FROM SCHScheduleGroups g WHERE g.ScheduleID = NEW.ID AND "
    TT_GROUP_BUSY("NEW", "g.GroupID") "; "
    "SELECT RAISE(ABORT, '" TT_GROUP_OFF_MESSAGE "') FROM SCHScheduleGroups g WHERE g.ScheduleID = NEW.ID AND "
    TT_GROUP_OFF("NEW", "g.GroupID") "; END\n;;\n"
    "CREATE TRIGGER tr_schschedulegroups_slot BEFORE UPDATE OF AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber "
    "ON SCHScheduleGroups WHEN NOT EXISTS (SELECT 1 FROM SCHSchedule s WHERE s.ID = NEW.ScheduleID AND "
    "s.AcadYearID IS NEW.AcadYearID AND s.IsSemestrAutumn IS NEW.IsSemestrAutumn AND s.WeekDayID IS NEW.WeekDayID AND "
    "s.PairNumber IS NEW.PairNumber) BEGIN SELECT RAISE(ABORT, '" TT_GROUP_ROW_SLOT_MESSAGE "'); END";
// On PostgreSQL the rules are those of clerks' sessions (postgres_security.sql): the owner's own
// tools (imports, demo data) write what they are given.
const char* changeLogRowsPostgres =
    "DROP TRIGGER tr_schchangelog_notify ON SCHChangeLog\n;;\n"
    "CREATE OR REPLACE FUNCTION schchangelog_notify() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN "
    "PERFORM pg_notify('tt_changes', NEW.ID::text); "
    // The log keeps at least its last thousand rows, trimmed now and then.
    "IF NEW.ID % 100 = 0 THEN DELETE FROM SCHChangeLog WHERE ID <= NEW.ID - 1000; END IF; RETURN NULL; END $fn$\n;;\n"
    "CREATE TRIGGER tr_schchangelog_notify AFTER INSERT ON SCHChangeLog FOR EACH ROW "
    "EXECUTE FUNCTION schchangelog_notify()\n;;\n"
    // Clerks may not write the log themselves: the history's and the non-working slots' triggers do.
    "CREATE OR REPLACE FUNCTION schschedulehistory_log() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ BEGIN " TT_HISTORY_TO_LOG " RETURN NULL; END $fn$\n;;\n"
    "CREATE OR REPLACE FUNCTION schdayoff_notify() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER "
    "SET search_path = public, pg_temp AS $fn$ DECLARE r record; owner text; BEGIN "
    "IF TG_OP = 'DELETE' THEN r := OLD; ELSE r := NEW; END IF; "
    "owner := ',' || (to_jsonb(r) ->> TG_ARGV[1]) || ','; "
    "INSERT INTO SCHChangeLog (AcadYearID, IsSemestrAutumn, Groups, Teachers, Auditories) VALUES (r.AcadYearID, "
    "r.IsSemestrAutumn, CASE WHEN TG_ARGV[0] = 'groups' THEN owner END, CASE WHEN TG_ARGV[0] = 'teachers' THEN owner END, "
    "CASE WHEN TG_ARGV[0] = 'auditories' THEN owner END); "
    "IF TG_OP = 'UPDATE' THEN owner := ',' || (to_jsonb(OLD) ->> TG_ARGV[1]) || ','; "
    "INSERT INTO SCHChangeLog (AcadYearID, IsSemestrAutumn, Groups, Teachers, Auditories) VALUES (OLD.AcadYearID, "
    "OLD.IsSemestrAutumn, CASE WHEN TG_ARGV[0] = 'groups' THEN owner END, CASE WHEN TG_ARGV[0] = 'teachers' THEN owner END, "
    "CASE WHEN TG_ARGV[0] = 'auditories' THEN owner END); END IF; RETURN NULL; END $fn$";
#undef TT_GROUP_ROW_SLOT_MESSAGE
#undef TT_GROUP_OFF_MESSAGE
#undef TT_GROUP_BUSY_MESSAGE
#undef TT_GROUP_OFF
#undef TT_GROUP_BUSY
#undef TT_LESSONS_MEET
#undef TT_HISTORY_FIXED_MESSAGE
#undef TT_DAYOFF_TO_LOG_SQLITE
#undef TT_DAYOFF_TO_LOG_ROW
#undef TT_HISTORY_TO_LOG
#undef TT_WEEKS_BACKWARDS_MESSAGE
#undef TT_WEEKS_BACKWARDS
#undef TT_WEEK_NUMBER

}  // namespace

SchemaError::SchemaError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}

int currentVersion() { return 1 + int(kUpgradeScripts.size()); }

QString scriptText(const QString& name, Engine engine) {
    QString text = readResource(name);
    const bool pg = engine == Engine::PostgreSQL;
    text.replace(QStringLiteral("@AUTOID_HIGH@"),
                 pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY (START WITH 900000001) PRIMARY KEY")
                    : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    text.replace(QStringLiteral("@AUTOID@"), pg ? QStringLiteral("INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                                                : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"));
    text.replace(QStringLiteral("@SEMESTER_OF_GROUP_ROWS@"),
                 QString::fromLatin1(pg ? semesterOfGroupRowsPostgres : semesterOfGroupRowsSqlite));
    text.replace(QStringLiteral("@WEEK_RANGE_CHECK@"),
                 QString::fromUtf8(pg ? weekRangeCheckPostgres : weekRangeCheckSqlite));
    text.replace(QStringLiteral("@LOGIN_ANSWERS@"), pg ? QString::fromLatin1(loginAnswersPostgres) : QString());
    text.replace(QStringLiteral("@NOW@"), pg ? QStringLiteral("LOCALTIMESTAMP") : QStringLiteral("(datetime('now', 'localtime'))"));
    text.replace(QStringLiteral("@HISTORY_TRIGGERS@"),
                 QString::fromUtf8(pg ? historyTriggersPostgres : historyTriggersSqlite));
    text.replace(QStringLiteral("@BUILDING_OF_LESSONS@"),
                 QString::fromLatin1(pg ? buildingOfLessonsPostgres : buildingOfLessonsSqlite));
    text.replace(QStringLiteral("@AUDITORY_BUSY@"), QString::fromLatin1(pg ? auditoryBusyPostgres : auditoryBusySqlite));
    text.replace(QStringLiteral("@GROUPS_OF_LESSON@"),
                 QString::fromLatin1(pg ? groupsOfLessonPostgres : groupsOfLessonSqlite));
    text.replace(QStringLiteral("@GROUP_RULES@"), pg ? QString() : QString::fromUtf8(groupRulesSqlite));
    text.replace(QStringLiteral("@CHANGE_LOG_ROWS@"), pg ? QString::fromUtf8(changeLogRowsPostgres) : QString());
    return text;
}

QStringList splitStatements(const QString& script) {
    QStringList out;
    QString current;
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (line.trimmed() == QLatin1String(";;")) {
            if (!current.trimmed().isEmpty())
                out << current.trimmed();
            current.clear();
            continue;
        }
        if (line.trimmed().startsWith(QLatin1String("--")) && current.trimmed().isEmpty())
            continue;
        current += line + QLatin1Char('\n');
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

int storedVersion(const QSqlDatabase& db) {
    const QStringList tables = db.tables(QSql::Tables);
    if (!tables.contains(QStringLiteral("schema_version"), Qt::CaseInsensitive))
        return 0;
    const QVariant v = scalar(db, QStringLiteral("SELECT MAX(version) FROM schema_version"));
    return v.isNull() ? 0 : v.toInt();
}

static void runScript(const QSqlDatabase& db, const QString& name) {
    for (const QString& stmt : splitStatements(scriptText(name, engineOf(db))))
        exec(db, stmt);
}

void create(const QSqlDatabase& db) {
    if (storedVersion(db) != 0)
        throw SchemaError(QStringLiteral("В базе данных уже есть таблицы расписания."));
    Transaction tx(db);
    runScript(db, QStringLiteral("schema.sql"));
    for (const QString& step : kUpgradeScripts)
        runScript(db, step);
    fillNameFolds(db);
    exec(db, QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {currentVersion()});
    if (engineOf(db) == Engine::SQLite)
        exec(db, QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES ('SCHSchedule_discp_pasp', 900000000)"));
    tx.commit();
}

void upgrade(const QSqlDatabase& db) {
    int version = storedVersion(db);
    if (version <= 0)
        throw SchemaError(QStringLiteral("В базе данных нет таблиц расписания: создайте её командой администратора."));
    while (version < currentVersion()) {
        Transaction tx(db);
        runScript(db, kUpgradeScripts.at(version - 1));
        if (version + 1 == kNameFoldsVersion)
            fillNameFolds(db);
        exec(db, QStringLiteral("UPDATE schema_version SET version = ?"), {version + 1});
        tx.commit();
        ++version;
    }
}

QString nameFold(const QString& name) { return name.trimmed().toCaseFolded(); }

void fillNameFolds(const QSqlDatabase& db) {
    struct Folded {
        const char* table;
        const char* key;
        const char* scope;  // names are unique within this column's value ("" for the whole table)
        const char* name;
        const char* fold;
    };
    for (const Folded& f : {Folded{"korpus", "id_korpus", "", "name_korpus", "name_fold"},
                            Folded{"Auditoriums", "id_auditorium", "id_korpus", "number", "number_fold"},
                            Folded{"SCHSubjectShortName", "id_discipline", "", "SubjectShortName", "short_fold"}}) {
        const QString table = QLatin1String(f.table);
        const QString key = QLatin1String(f.key);
        const QString scope = QLatin1String(f.scope);
        const QString name = QLatin1String(f.name);
        const QString fold = QLatin1String(f.fold);
        // The folds already taken, then the rows without one in key order: the oldest row keeps
        // its name's fold.
        QSet<QString> taken;
        const QString scopeColumn = scope.isEmpty() ? QStringLiteral("0") : scope;
        QSqlQuery& have = exec(db, QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NOT NULL").arg(scopeColumn, fold, table));
        while (have.next())
            taken.insert(have.value(0).toString() + QLatin1Char('\n') + have.value(1).toString());
        have.finish();
        QList<QPair<qint64, QString>> updates;
        QSqlQuery& missing = exec(db, QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 IS NULL ORDER BY %1")
                                          .arg(key, scopeColumn, name, table, fold));
        while (missing.next()) {
            const QString folded = nameFold(missing.value(2).toString());
            const QString scoped = missing.value(1).toString() + QLatin1Char('\n') + folded;
            if (folded.isEmpty() || taken.contains(scoped))
                continue;
            taken.insert(scoped);
            updates.append({missing.value(0).toLongLong(), folded});
        }
        missing.finish();
        for (const auto& [id, folded] : updates)
            exec(db, QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = ?").arg(table, fold, key), {folded, id});
    }
}

void ensureUsable(const QSqlDatabase& db, bool mayUpgrade) {
    const int version = storedVersion(db);
    if (version == 0)
        throw SchemaError(QStringLiteral("В базе данных нет таблиц расписания: создайте её командой "
                                         "администратора (timetable-admin create)."));
    if (version > currentVersion())
        throw SchemaError(QStringLiteral("База данных имеет версию схемы %1, а программа знает только версии до %2. "
                                         "Установите новую версию программы.")
                              .arg(version)
                              .arg(currentVersion()));
    if (version < currentVersion()) {
        if (!mayUpgrade)
            throw SchemaError(QStringLiteral("База данных имеет старую версию схемы %1 (нужна %2). Обновите её "
                                             "командой администратора (timetable-admin upgrade).")
                                  .arg(version)
                                  .arg(currentVersion()));
        upgrade(db);
    }
}

}  // namespace tt::schema
