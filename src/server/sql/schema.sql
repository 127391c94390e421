-- Timetable database, schema version 1.
-- One text for both engines; the loader replaces the @TOKENS@ by the engine's spelling
-- (see Schema.cpp). Names that need quoting are quoted the same way on both engines.
-- Statements are separated by lines holding a single ';;'.

-- ---------------------------------------------------------------------------
-- Bookkeeping
-- ---------------------------------------------------------------------------
CREATE TABLE schema_version (version INTEGER NOT NULL)
;;
-- Values the server keeps for itself (stage-two account, required program version).
-- On PostgreSQL only the owner may read it.
CREATE TABLE zur_settings (name VARCHAR(50) PRIMARY KEY, value VARCHAR(200))
;;

-- ---------------------------------------------------------------------------
-- Administration data (read by the timetable)
-- ---------------------------------------------------------------------------
CREATE TABLE a_year (id_a_year @AUTOID@, p32 VARCHAR(10) NOT NULL, u_god INTEGER NOT NULL)
;;
CREATE TABLE w_s (id_w_s INTEGER PRIMARY KEY, p42 VARCHAR(24) NOT NULL, ws_sort INTEGER NOT NULL)
;;
CREATE TABLE faculty (id_faculty @AUTOID@, "p23-1" VARCHAR(50) NOT NULL, "p23-2" VARCHAR(100))
;;
CREATE TABLE kafedra (id_kafedra @AUTOID@, f1 VARCHAR(200) NOT NULL, sn_f1 VARCHAR(100),
  id_faculty INTEGER REFERENCES faculty(id_faculty))
;;
CREATE TABLE f_educ (id_f_educ @AUTOID@, p108 VARCHAR(50) NOT NULL)
;;
CREATE TABLE direction (id_direction @AUTOID@, "p24-2" VARCHAR(200) NOT NULL,
  id_faculty INTEGER NOT NULL REFERENCES faculty(id_faculty),
  id_f_educ INTEGER NOT NULL REFERENCES f_educ(id_f_educ))
;;
CREATE TABLE speciality (id_speciality @AUTOID@, "p25-2" VARCHAR(200) NOT NULL, spec VARCHAR(454) NOT NULL,
  sh_spec VARCHAR(50), id_direction INTEGER NOT NULL REFERENCES direction(id_direction))
;;
-- A speciality as taught in a form of study; groups belong to one.
CREATE TABLE com_gspe (id_com_gspe @AUTOID@, id_speciality INTEGER NOT NULL REFERENCES speciality(id_speciality))
;;
CREATE TABLE rate (id_rate INTEGER PRIMARY KEY, p22 VARCHAR(50) NOT NULL)
;;
CREATE TABLE "group" (id_group @AUTOID@, p20 VARCHAR(56) NOT NULL, p21 INTEGER,
  id_faculty INTEGER NOT NULL REFERENCES faculty(id_faculty),
  id_f_educ INTEGER NOT NULL REFERENCES f_educ(id_f_educ),
  id_com_gspe INTEGER REFERENCES com_gspe(id_com_gspe))
;;
-- Course of a group in an academic year.
CREATE TABLE g_r_y (id_group INTEGER NOT NULL REFERENCES "group"(id_group), id_rate INTEGER NOT NULL REFERENCES rate(id_rate),
  id_a_year INTEGER NOT NULL REFERENCES a_year(id_a_year), PRIMARY KEY (id_group, id_a_year))
;;
-- Numbered semester of study: course and half-year.
CREATE TABLE semester (id_semester INTEGER PRIMARY KEY, p43 VARCHAR(50) NOT NULL,
  id_rate INTEGER NOT NULL REFERENCES rate(id_rate), id_w_s INTEGER NOT NULL REFERENCES w_s(id_w_s))
;;
CREATE TABLE discipline (id_discipline @AUTOID@, p34 VARCHAR(300) NOT NULL, code_discipline VARCHAR(100),
  rasp_code_discipline VARCHAR(250), ZUR_user VARCHAR(20), ZUR_update TIMESTAMP)
;;
CREATE TABLE examination (id_examination @AUTOID@, p30 VARCHAR(50) NOT NULL)
;;
CREATE TABLE component (id_component @AUTOID@, s_component VARCHAR(10) NOT NULL)
;;
CREATE TABLE kind (id_kind @AUTOID@, s_kind VARCHAR(10) NOT NULL)
;;
-- Study plan rows: a subject of a speciality in a numbered semester of an academic year.
CREATE TABLE educ_sh (id_educ_sh @AUTOID@,
  id_speciality INTEGER NOT NULL REFERENCES speciality(id_speciality),
  id_a_year INTEGER NOT NULL REFERENCES a_year(id_a_year),
  id_semester INTEGER NOT NULL REFERENCES semester(id_semester),
  id_kafedra INTEGER NOT NULL REFERENCES kafedra(id_kafedra),
  id_discipline INTEGER NOT NULL REFERENCES discipline(id_discipline),
  id_examination INTEGER REFERENCES examination(id_examination),
  id_component INTEGER REFERENCES component(id_component),
  id_kind INTEGER REFERENCES kind(id_kind),
  Krdt DOUBLE PRECISION, lk INTEGER, lb INTEGER, pr INTEGER, seminar INTEGER, srs INTEGER, vsego INTEGER,
  ZUR_user VARCHAR(20), ZUR_update TIMESTAMP)
;;
CREATE TABLE teacher (id_teacher @AUTOID@, p26 VARCHAR(50) NOT NULL, p27 VARCHAR(50), p28 VARCHAR(50))
;;
-- A teacher's position in a department.
CREATE TABLE teacher_job (id_job @AUTOID@, id_teacher INTEGER NOT NULL REFERENCES teacher(id_teacher),
  id_kafedra INTEGER NOT NULL REFERENCES kafedra(id_kafedra), post VARCHAR(70),
  id_leave INTEGER NOT NULL DEFAULT 0, id_base_over INTEGER NOT NULL DEFAULT 0, Num INTEGER NOT NULL DEFAULT 1,
  id_structure INTEGER)
;;
CREATE TABLE ZUR_User (id_ZUR_user @AUTOID@, login VARCHAR(50) NOT NULL UNIQUE, full_name VARCHAR(150),
  visible SMALLINT NOT NULL DEFAULT 1, locked SMALLINT NOT NULL DEFAULT 0,
  must_change SMALLINT NOT NULL DEFAULT 1, pwd_changed TIMESTAMP,
  last_login TIMESTAMP, last_host VARCHAR(100), last_ip VARCHAR(50))
;;
-- Salted slow hashes of the clients' password digests; only the server reads them.
CREATE TABLE zur_user_secret (id_ZUR_user INTEGER PRIMARY KEY REFERENCES ZUR_User(id_ZUR_user) ON DELETE CASCADE,
  pwd_hash VARCHAR(200) NOT NULL)
;;
CREATE TABLE user_faculty (id_login INTEGER NOT NULL REFERENCES ZUR_User(id_ZUR_user) ON DELETE CASCADE,
  faculty INTEGER NOT NULL REFERENCES faculty(id_faculty), PRIMARY KEY (id_login, faculty))
;;
CREATE TABLE korpus (id_korpus @AUTOID@, name_korpus VARCHAR(100) NOT NULL, adress VARCHAR(250))
;;
CREATE TABLE Specifics (id_specifics @AUTOID@, specifics VARCHAR(100) NOT NULL, short_specifics VARCHAR(30))
;;
CREATE TABLE Auditoriums (id_auditorium @AUTOID@, id_korpus INTEGER REFERENCES korpus(id_korpus),
  number VARCHAR(100) NOT NULL, contain INTEGER, specific INTEGER, note VARCHAR(100), square DOUBLE PRECISION,
  id_faculty INTEGER, id_kafedra INTEGER)
;;
CREATE TABLE VuzDefaults (id_vuz_defaults INTEGER PRIMARY KEY, n_field VARCHAR(250))
;;

-- ---------------------------------------------------------------------------
-- Timetable data
-- ---------------------------------------------------------------------------
CREATE TABLE SCHStudyType (ID INTEGER PRIMARY KEY, StudyTypeName VARCHAR(20) NOT NULL,
  StudyTypeName_Full VARCHAR(50) NOT NULL,
  LoadColumn VARCHAR(2) CHECK (LoadColumn IN ('Lc', 'Lb', 'Pr')))
;;
CREATE TABLE nedeli_shedule (id_nedel_shedule INTEGER PRIMARY KEY, num_nedeli INTEGER NOT NULL UNIQUE)
;;
CREATE TABLE SCHTime (id_time @AUTOID@, Time_ VARCHAR(15) NOT NULL, sort INTEGER NOT NULL,
  prov_time INTEGER NOT NULL DEFAULT 0, vid_time INTEGER NOT NULL DEFAULT 0)
;;
CREATE TABLE SCHSchedule (ID @AUTOID@,
  AcadYearID INTEGER NOT NULL REFERENCES a_year(id_a_year),
  IsSemestrAutumn SMALLINT NOT NULL CHECK (IsSemestrAutumn IN (0, 1)),
  WeekDayID INTEGER NOT NULL,
  PairNumber SMALLINT NOT NULL,
  SubGroup INTEGER NOT NULL DEFAULT 0,
  EveryWeek INTEGER NOT NULL DEFAULT 0,
  StudyTypeID INTEGER,
  SubjectID INTEGER,
  KafedraID INTEGER,
  EmployeeID INTEGER NOT NULL DEFAULT 0,
  EmployeeID2 INTEGER NOT NULL DEFAULT 0,
  AuditoryID INTEGER NOT NULL DEFAULT 0,
  beg_nedeli INTEGER,
  end_nedeli INTEGER,
  id_time INTEGER,
  Sh_Date TIMESTAMP,
  ZUR_user INTEGER)
;;
CREATE INDEX ix_schschedule_slot ON SCHSchedule (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber)
;;
-- The clash checks look for a teacher's or an auditory's lessons in one slot.
CREATE INDEX ix_schschedule_employee ON SCHSchedule (EmployeeID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber)
;;
CREATE INDEX ix_schschedule_employee2 ON SCHSchedule (EmployeeID2, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber)
;;
CREATE INDEX ix_schschedule_auditory ON SCHSchedule (AuditoryID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber)
;;
-- AcadYearID, IsSemestrAutumn, WeekDayID and PairNumber repeat the lesson's, kept by triggers: a
-- group's lessons of one semester, or of one slot, are then found by the index alone, however
-- many years the database keeps and however full the group's week is.
CREATE TABLE SCHScheduleGroups (
  ScheduleID INTEGER NOT NULL REFERENCES SCHSchedule(ID) ON DELETE CASCADE,
  GroupID INTEGER NOT NULL,
  AcadYearID INTEGER,
  IsSemestrAutumn SMALLINT,
  WeekDayID INTEGER,
  PairNumber SMALLINT,
  PRIMARY KEY (ScheduleID, GroupID))
;;
CREATE INDEX ix_schschedulegroups_group ON SCHScheduleGroups
  (GroupID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, ScheduleID)
;;
@SEMESTER_OF_GROUP_ROWS@
;;
CREATE TABLE SCHDayOffEmployees (ID @AUTOID@, AcadYearID INTEGER NOT NULL,
  IsSemestrAutumn SMALLINT NOT NULL CHECK (IsSemestrAutumn IN (0, 1)), EmployeeID INTEGER NOT NULL,
  WeekDayID INTEGER NOT NULL, PairNumber INTEGER NOT NULL,
  UNIQUE (EmployeeID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber))
;;
CREATE TABLE SCHDayOffGroups (ID @AUTOID@, AcadYearID INTEGER NOT NULL,
  IsSemestrAutumn SMALLINT NOT NULL CHECK (IsSemestrAutumn IN (0, 1)), GroupID INTEGER NOT NULL,
  WeekDayID INTEGER NOT NULL, PairNumber INTEGER NOT NULL,
  UNIQUE (GroupID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber))
;;
CREATE TABLE SCHDayOffAuditories (ID @AUTOID@, AcadYearID INTEGER NOT NULL,
  IsSemestrAutumn SMALLINT NOT NULL CHECK (IsSemestrAutumn IN (0, 1)), AuditoryID INTEGER NOT NULL,
  WeekDayID INTEGER NOT NULL, PairNumber INTEGER NOT NULL,
  UNIQUE (AuditoryID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber))
;;
CREATE TABLE SCHSubjectShortName (id_discipline INTEGER PRIMARY KEY, SubjectShortName VARCHAR(100) NOT NULL)
;;
-- Subjects the editor offers to every group besides the study plan; id_discip_rast is the
-- subject id a lesson stores. Their ids start above 900000000 so that they never meet a
-- discipline id.
CREATE TABLE SCHSchedule_discp_pasp (id_discip_rast @AUTOID_HIGH@, p34 VARCHAR(150) NOT NULL, s_p34 VARCHAR(50),
  code_discipline VARCHAR(50), rasp_code_discipline VARCHAR(50))
;;
-- Subjects a speciality may be given in any year (practices, electives), besides its plan.
CREATE TABLE SCHSpecialitySubject (ID @AUTOID@, id_speciality INTEGER NOT NULL REFERENCES speciality(id_speciality),
  id_discipline INTEGER NOT NULL REFERENCES discipline(id_discipline),
  id_kafedra INTEGER NOT NULL REFERENCES kafedra(id_kafedra))
;;
CREATE TABLE bBuilding (ID @AUTOID@, BuildingName VARCHAR(30) NOT NULL, UpdateDate TIMESTAMP, UpdateUserID INTEGER)
;;
CREATE TABLE bAuditoryType (ID @AUTOID@, AuditoryType VARCHAR(25) NOT NULL)
;;
CREATE TABLE bAuditory (ID @AUTOID@, AuditoryName VARCHAR(20) NOT NULL,
  BuildingID INTEGER NOT NULL REFERENCES bBuilding(ID), AuditoryTypeID INTEGER,
  UpdateDate TIMESTAMP, UpdateUserID INTEGER)
;;

-- ---------------------------------------------------------------------------
-- Views
-- ---------------------------------------------------------------------------
CREATE VIEW V_time AS
SELECT id_time, Time_, sort, prov_time, vid_time FROM SCHTime
;;
-- A teacher's names as the timetable writes them: "Surname I.P." and the full name.
CREATE VIEW SCHTeacherName AS
SELECT id_teacher,
  p26 || CASE WHEN COALESCE(p27, '') = '' THEN '' ELSE ' ' || substr(p27, 1, 1) || '.' ||
    CASE WHEN COALESCE(p28, '') = '' THEN '' ELSE substr(p28, 1, 1) || '.' END END AS FIO,
  p26 || ' ' || COALESCE(p27, '') || ' ' || COALESCE(p28, '') AS FullFIO
FROM teacher
;;
CREATE VIEW t_fio AS
SELECT id_teacher, FullFIO AS t_fio FROM SCHTeacherName
;;
CREATE VIEW group_t AS
SELECT id_group, p20, id_com_gspe FROM "group"
;;
CREATE VIEW g_s AS
SELECT g.id_group, c.id_speciality, s.spec
FROM "group" g JOIN com_gspe c ON c.id_com_gspe = g.id_com_gspe JOIN speciality s ON s.id_speciality = c.id_speciality
;;
CREATE VIEW SCHEducationFormList AS
SELECT DISTINCT d.id_faculty, f.id_f_educ, f.p108 FROM direction d JOIN f_educ f ON f.id_f_educ = d.id_f_educ
;;
CREATE VIEW SCHDirectionList AS
SELECT d.id_faculty, d.id_f_educ, d.id_direction, d."p24-2" FROM direction d
;;
CREATE VIEW SCHSpecialityList AS
SELECT d.id_faculty, d.id_f_educ, d.id_direction, s.id_speciality, s."p25-2", s.spec, s.sh_spec
FROM speciality s JOIN direction d ON d.id_direction = s.id_direction
;;
CREATE VIEW SCHGroupList AS
SELECT id_group, p20, p21, id_faculty, id_f_educ FROM "group"
;;
CREATE VIEW SCHGroupByRateList AS
SELECT g.id_faculty, g.id_f_educ, r.id_a_year, r.id_rate, g.id_group, g.p20
FROM g_r_y r JOIN "group" g ON g.id_group = r.id_group
;;
CREATE VIEW SCHEmployeeList AS
SELECT j.id_teacher, j.id_kafedra, t.FullFIO AS t_fio,
  j.post, k.id_faculty, j.id_leave, f."p23-1", k.f1, j.id_base_over, j.Num, j.id_structure
FROM teacher_job j JOIN SCHTeacherName t ON t.id_teacher = j.id_teacher
  JOIN kafedra k ON k.id_kafedra = j.id_kafedra LEFT JOIN faculty f ON f.id_faculty = k.id_faculty
;;
-- One row per lesson and stream group.
CREATE VIEW SCHScheduleList AS
SELECT s.ID, sg.AcadYearID, sg.IsSemestrAutumn, s.WeekDayID, s.PairNumber, s.SubGroup, s.EveryWeek,
  sg.GroupID, COALESCE(g.p20, '') AS GroupName,
  @GROUPS_OF_LESSON@ AS Groups,
  s.StudyTypeID, COALESCE(st.StudyTypeName, '') AS StudyTypeName,
  s.SubjectID,
  COALESCE(NULLIF(ssn.SubjectShortName, ''), NULLIF(d.rasp_code_discipline, ''), d.p34,
           NULLIF(dp.s_p34, ''), dp.p34, '') AS SubjectName,
  s.EmployeeID, COALESCE(t1.FIO, '') AS FIO, COALESCE(t1.FullFIO, '') AS FullFIO,
  s.EmployeeID2, COALESCE(t2.FIO, '') AS FIO2,
  s.KafedraID, COALESCE(k.sn_f1, k.f1, '') AS KafedraName, COALESCE(k.f1, '') AS KafedraFullName,
  s.AuditoryID, COALESCE(a.number, '') AS AuditoryName,
  wb.num_nedeli AS beg_nedeli, we.num_nedeli AS end_nedeli,
  s.id_time, s.Sh_Date AS Date, s.ZUR_user
FROM SCHSchedule s
  JOIN SCHScheduleGroups sg ON sg.ScheduleID = s.ID
  LEFT JOIN "group" g ON g.id_group = sg.GroupID
  LEFT JOIN SCHStudyType st ON st.ID = s.StudyTypeID
  LEFT JOIN discipline d ON d.id_discipline = s.SubjectID
  LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = s.SubjectID
  LEFT JOIN SCHSchedule_discp_pasp dp ON d.id_discipline IS NULL AND dp.id_discip_rast = s.SubjectID
  LEFT JOIN SCHTeacherName t1 ON t1.id_teacher = s.EmployeeID
  LEFT JOIN SCHTeacherName t2 ON t2.id_teacher = s.EmployeeID2
  LEFT JOIN kafedra k ON k.id_kafedra = s.KafedraID
  LEFT JOIN Auditoriums a ON a.id_auditorium = s.AuditoryID
  LEFT JOIN nedeli_shedule wb ON wb.id_nedel_shedule = s.beg_nedeli
  LEFT JOIN nedeli_shedule we ON we.id_nedel_shedule = s.end_nedeli
;;
-- The lessons that use an auditory, for the busy-auditory question of the lesson editor.
CREATE VIEW V_SCHShedule_Error_aud AS
SELECT s.ID, s.AcadYearID, s.IsSemestrAutumn, s.WeekDayID, s.PairNumber, s.EveryWeek, s.AuditoryID,
  COALESCE(NULLIF(ssn.SubjectShortName, ''), NULLIF(d.rasp_code_discipline, ''), d.p34,
           NULLIF(dp.s_p34, ''), dp.p34, '') || ' (' || COALESCE(@GROUPS_OF_LESSON@, '') || ')' AS discipline
FROM SCHSchedule s
  LEFT JOIN discipline d ON d.id_discipline = s.SubjectID
  LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = s.SubjectID
  LEFT JOIN SCHSchedule_discp_pasp dp ON d.id_discipline IS NULL AND dp.id_discip_rast = s.SubjectID
WHERE s.AuditoryID <> 0
;;
CREATE VIEW SCHStudyPlanList_a AS
SELECT e.id_educ_sh, e.id_speciality, e.id_a_year, e.id_semester, e.id_kafedra, e.id_discipline,
  e.id_examination, e.ZUR_user, k.f1 AS kafedraName, d.p34 AS discipline,
  COALESCE(x.p30, '') AS examinationName, d.p34 AS disciplineName, 0 AS sort,
  COALESCE(ssn.SubjectShortName, '') AS SubjectShortName
FROM educ_sh e JOIN discipline d ON d.id_discipline = e.id_discipline
  JOIN kafedra k ON k.id_kafedra = e.id_kafedra
  LEFT JOIN examination x ON x.id_examination = e.id_examination
  LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = e.id_discipline
;;
CREATE VIEW SCHStudyPlanList_b AS
SELECT 0 AS id_educ_sh, ps.id_speciality, 0 AS id_a_year, 0 AS id_semester, ps.id_kafedra, ps.id_discipline,
  0 AS id_examination, '' AS ZUR_user, k.f1 AS kafedraName, d.p34 AS discipline,
  '' AS examinationName, d.p34 AS disciplineName, 1 AS sort,
  COALESCE(ssn.SubjectShortName, '') AS SubjectShortName
FROM SCHSpecialitySubject ps JOIN discipline d ON d.id_discipline = ps.id_discipline
  JOIN kafedra k ON k.id_kafedra = ps.id_kafedra
  LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = ps.id_discipline
;;
CREATE VIEW V_SCHSchedule_discp_pasp AS
SELECT 0 AS id_educ_sh, 0 AS id_speciality, 0 AS id_a_year, 0 AS id_semester, 0 AS id_kafedra,
  p.id_discip_rast AS id_discipline, 0 AS id_examination, '' AS ZUR_user, '' AS kafedraName,
  p.p34 AS discipline, '' AS examinationName, p.p34 AS disciplineName, 2 AS sort,
  COALESCE(p.s_p34, '') AS SubjectShortName
FROM SCHSchedule_discp_pasp p
;;
CREATE VIEW SCHStudyPlanList AS
SELECT e.id_educ_sh, e.id_speciality, e.id_a_year, e.id_semester, e.id_kafedra, e.id_discipline,
  e.id_examination, e.ZUR_user, e.ZUR_update, k.f1 AS kafedraName, d.p34 AS disciplineName,
  COALESCE(x.p30, '') AS examinationName
FROM educ_sh e JOIN discipline d ON d.id_discipline = e.id_discipline
  JOIN kafedra k ON k.id_kafedra = e.id_kafedra
  LEFT JOIN examination x ON x.id_examination = e.id_examination
;;
CREATE VIEW "V_ EDUC_SH" AS
SELECT e.id_a_year, y.p32 AS god, ws.id_w_s, ws.p42, g.id_faculty, f."p23-1" AS fac,
  e.id_speciality, sp.sh_spec, sp.spec, r.id_rate, r.p22, g.id_group, g.p20,
  e.id_component, COALESCE(cp.s_component, '') AS s_component, e.id_kind, COALESCE(kd.s_kind, '') AS s_kind,
  e.id_discipline, d.p34, e.id_kafedra, k.sn_f1, k.f1, e.id_examination, COALESCE(x.p30, '') AS p30,
  e.Krdt, e.lk, e.lb, e.pr, e.seminar, e.srs, e.vsego
FROM educ_sh e
  JOIN semester sm ON sm.id_semester = e.id_semester
  JOIN w_s ws ON ws.id_w_s = sm.id_w_s
  JOIN a_year y ON y.id_a_year = e.id_a_year
  JOIN speciality sp ON sp.id_speciality = e.id_speciality
  JOIN com_gspe c ON c.id_speciality = sp.id_speciality
  JOIN "group" g ON g.id_com_gspe = c.id_com_gspe
  JOIN g_r_y gry ON gry.id_group = g.id_group AND gry.id_a_year = e.id_a_year AND gry.id_rate = sm.id_rate
  JOIN rate r ON r.id_rate = gry.id_rate
  JOIN faculty f ON f.id_faculty = g.id_faculty
  JOIN discipline d ON d.id_discipline = e.id_discipline
  JOIN kafedra k ON k.id_kafedra = e.id_kafedra
  LEFT JOIN examination x ON x.id_examination = e.id_examination
  LEFT JOIN component cp ON cp.id_component = e.id_component
  LEFT JOIN kind kd ON kd.id_kind = e.id_kind
;;
CREATE VIEW SCHSubjectList AS
SELECT d.id_discipline, d.p34, d.ZUR_user, d.ZUR_update, d.code_discipline,
  COALESCE(ssn.SubjectShortName, '') AS SubjectShortName
FROM discipline d LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = d.id_discipline
;;
CREATE VIEW bBuildingList AS
SELECT b.ID, b.BuildingName, b.UpdateDate, b.UpdateUserID, COALESCE(u.login, '') AS UserLogin
FROM bBuilding b LEFT JOIN ZUR_User u ON u.id_ZUR_user = b.UpdateUserID
;;
CREATE VIEW bAuditoryList AS
SELECT a.ID, a.AuditoryName, a.UpdateDate, a.UpdateUserID, COALESCE(u.login, '') AS UserLogin,
  a.AuditoryTypeID, COALESCE(t.AuditoryType, '') AS AuditoryType, a.BuildingID
FROM bAuditory a LEFT JOIN bAuditoryType t ON t.ID = a.AuditoryTypeID
  LEFT JOIN ZUR_User u ON u.id_ZUR_user = a.UpdateUserID
;;
-- Auditories registered in a building; a building with rows here cannot be deleted.
CREATE VIEW rAuditory AS
SELECT ID, BuildingID, AuditoryName FROM bAuditory
