-- PostgreSQL only: the login function and the rights of the accounts.
-- @LOGIN_ROLE@ is the first-stage account named by the connection file: it may call the login
-- functions and nothing else. @CLERK_ROLE@ is the clerks' group role, which holds their rights;
-- every clerk logs in with a server account of their own that is a member of it (get_user hands
-- it out). @CLERK_ROLE_NAME@ is its name as text. @DATABASE@ is this database. The script runs
-- again at every upgrade.
-- Statements are separated by lines holding a single ';;'.
CREATE EXTENSION IF NOT EXISTS pgcrypto
;;
CREATE OR REPLACE FUNCTION zur_setting_int(p_name text, p_default integer) RETURNS integer
LANGUAGE sql STABLE SET search_path = public, pg_temp AS $fn$
  SELECT COALESCE((SELECT value::integer FROM zur_settings WHERE name = p_name), p_default)
$fn$
;;
-- Earlier versions answered from get_user itself; a function's result type cannot be replaced.
DO $do$
BEGIN
  IF (SELECT prorettype FROM pg_proc
       WHERE oid = to_regprocedure('get_user(text, text, text, text, text, text, text, text, text)'))
     <> 'void'::regtype THEN
    DROP FUNCTION get_user(text, text, text, text, text, text, text, text, text);
  END IF;
END
$do$
;;
-- Checks a login and leaves the answer for get_user_answer(), which the client calls next, in a
-- transaction of its own: the failure count is then committed before anyone learns whether the
-- password was right. While a login is locked after too many failures every attempt gets the
-- locked answer, right password or not, so guessing on learns nothing.
CREATE OR REPLACE FUNCTION get_user(p_login text, p_hash text, p_new_hash text, p_app text, p_ip text,
    p_host text, p_login2 text, p_flag text, p_len text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $fn$
DECLARE
  v_id integer;
  v_locked smallint;
  v_must smallint;
  v_changed timestamp;
  v_hash text;
  v_role text;
  v_stage_login text;
  v_stage_password text;
  v_verifier text;
  v_failures integer;
  v_until timestamp;
  v_required integer;
  v_cost integer;
  v_max_failures integer;
  v_lock_minutes integer;
  v_delay_ms integer;
  v_session timestamptz;
  v_refused constant text := 'Неверно ввели логин или пароль.';
  v_locked_message constant text := 'Учетная запись заблокирована. Обратитесь к администратору.';
  -- the answer
  a_login text := '';
  a_password text := '';
  a_id integer := 0;
  a_state integer := 0;
  a_message text := v_refused;
BEGIN
  v_required := zur_setting_int('required_version', 2);
  v_cost := GREATEST(4, LEAST(31, zur_setting_int('password_bf_cost', @BCRYPT_COST@)));
  v_max_failures := GREATEST(1, zur_setting_int('login_max_failures', @MAX_FAILURES@));
  v_lock_minutes := GREATEST(0, zur_setting_int('login_lock_minutes', @LOCK_MINUTES@));
  v_delay_ms := GREATEST(0, zur_setting_int('login_failure_delay_ms', @FAILURE_DELAY_MS@));
  v_session := COALESCE((SELECT backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid()), 'epoch');
  DELETE FROM zur_login_answer WHERE pid = pg_backend_pid();
  <<answer>>
  BEGIN
    IF p_login IS NULL OR length(p_login) > 50 OR p_hash IS NULL OR p_hash !~ '^[0-9A-Fa-f]{32}$' THEN
      EXIT answer;
    END IF;
    SELECT u.id_zur_user, u.locked, u.must_change, u.pwd_changed, s.pwd_hash, s.db_role, s.db_stage_login,
           s.db_stage_password, s.db_verifier
      INTO v_id, v_locked, v_must, v_changed, v_hash, v_role, v_stage_login, v_stage_password, v_verifier
      FROM zur_user u JOIN zur_user_secret s ON s.id_zur_user = u.id_zur_user
     WHERE u.login = p_login AND u.visible = 1;
    IF v_id IS NULL THEN
      EXIT answer;
    END IF;
    -- Attempts at one login wait for each other here, so a burst of parallel guesses cannot
    -- slip past the count.
    INSERT INTO zur_login_failure (id_zur_user, failures) VALUES (v_id, 0) ON CONFLICT (id_zur_user) DO NOTHING;
    SELECT f.failures, f.locked_until INTO v_failures, v_until
      FROM zur_login_failure f WHERE f.id_zur_user = v_id FOR UPDATE;
    IF v_until IS NOT NULL AND v_until > localtimestamp THEN
      PERFORM pg_sleep(v_delay_ms / 1000.0);
      a_id := v_id;
      a_message := v_locked_message;
      EXIT answer;
    END IF;
    IF v_until IS NOT NULL THEN
      v_failures := 0;  -- the lock has run out: a fresh run of attempts
    END IF;
    IF crypt(upper(p_hash), v_hash) <> v_hash THEN
      v_failures := v_failures + 1;
      UPDATE zur_login_failure
         SET failures = v_failures,
             locked_until = CASE WHEN v_failures >= v_max_failures
                                 THEN localtimestamp + make_interval(mins => v_lock_minutes) END
       WHERE id_zur_user = v_id;
      IF v_failures >= v_max_failures THEN
        PERFORM pg_sleep(v_delay_ms / 1000.0);
      END IF;
      EXIT answer;
    END IF;
    UPDATE zur_login_failure SET failures = 0, locked_until = NULL WHERE id_zur_user = v_id;
    IF v_locked <> 0 THEN
      a_id := v_id;
      a_message := v_locked_message;
      EXIT answer;
    END IF;
    IF v_role IS NULL OR v_verifier IS NULL THEN
      a_id := v_id;
      a_message := 'У пользователя нет своей учетной записи на сервере. Обратитесь к администратору.';
      EXIT answer;
    END IF;
    IF p_new_hash IS NOT NULL THEN
      IF p_new_hash !~ '^[0-9A-Fa-f]{32}$' THEN
        a_id := v_id;
        a_message := 'Неверный формат нового пароля.';
        EXIT answer;
      END IF;
      IF upper(p_new_hash) = upper(p_hash) THEN
        a_id := v_id;
        a_message := 'Новый пароль должен отличаться от старого.';
        EXIT answer;
      END IF;
      UPDATE zur_user_secret SET pwd_hash = crypt(upper(p_new_hash), gen_salt('bf', v_cost)) WHERE id_zur_user = v_id;
      v_must := 0;
      v_changed := localtimestamp;
      UPDATE zur_user SET must_change = 0, pwd_changed = v_changed WHERE id_zur_user = v_id;
    ELSIF v_hash !~ '^\$2[abxy]\$[0-9]{2}\$' OR substr(v_hash, 5, 2)::integer < v_cost THEN
      -- A hash made at a lower cost than today's is made again now that the password is known.
      UPDATE zur_user_secret SET pwd_hash = crypt(upper(p_hash), gen_salt('bf', v_cost)) WHERE id_zur_user = v_id;
    END IF;
    IF v_must <> 0 OR v_changed IS NULL THEN
      a_state := -1;
    ELSE
      a_state := @PASSWORD_LIFETIME_DAYS@ - (current_date - v_changed::date);
      IF a_state < 0 THEN a_state := -1; END IF;
    END IF;
    UPDATE zur_user SET last_login = localtimestamp, last_host = left(p_host, 100), last_ip = left(p_ip, 50)
     WHERE id_zur_user = v_id;
    -- Any account may change its own password. A clerk who changed theirs would lock only
    -- themselves out; the stored one is put back at every login.
    EXECUTE format('ALTER ROLE %I LOGIN PASSWORD %L', v_role, v_verifier);
    a_login := v_stage_login;
    a_password := v_stage_password;
    a_id := v_id;
    a_message := '';
  END answer;
  INSERT INTO zur_login_answer (pid, session_start, stage_login, stage_password, user_id, password_state, message,
                                required_version)
  VALUES (pg_backend_pid(), v_session, a_login, a_password, a_id, a_state, a_message, v_required);
END
$fn$
;;
-- The answer of this session's last get_user, once. Refused inside a transaction that has
-- written anything, which is how a get_user in the same transaction shows.
CREATE OR REPLACE FUNCTION get_user_answer()
RETURNS TABLE (stage_login text, stage_password text, user_id integer, password_state integer,
               message text, required_version integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $fn$
BEGIN
  IF pg_current_xact_id_if_assigned() IS NOT NULL THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = 'Ответ процедуры входа выдаётся только в отдельной транзакции.';
  END IF;
  RETURN QUERY
    WITH taken AS (
      DELETE FROM zur_login_answer a
       WHERE a.pid = pg_backend_pid()
         AND a.session_start = COALESCE((SELECT backend_start FROM pg_stat_activity WHERE pid = pg_backend_pid()),
                                        'epoch')
      RETURNING a.stage_login, a.stage_password, a.user_id, a.password_state, a.message, a.required_version)
    SELECT * FROM taken;
END
$fn$
;;
-- Whether the session is a clerk's: a member of the clerks' group that is no superuser. The
-- database owner's own tools (demo data, imports, benchmarks) are not.
CREATE OR REPLACE FUNCTION clerk_session() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $fn$
  SELECT NOT r.rolsuper AND pg_has_role(r.oid, '@CLERK_ROLE_NAME@', 'MEMBER') FROM pg_roles r WHERE r.rolname = session_user
$fn$
;;
-- Who made a lesson is the clerk of the session, whatever the client sends, and stays so when
-- the lesson is edited. Sessions of the database owner's own tools (demo data, imports), which
-- are no clerk's, name the author themselves.
CREATE OR REPLACE FUNCTION schschedule_author() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $fn$
DECLARE
  v_id integer;
BEGIN
  SELECT s.id_zur_user INTO v_id FROM zur_user_secret s WHERE s.db_role = session_user;
  IF v_id IS NULL AND NOT clerk_session() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' THEN
    NEW.ZUR_user := OLD.ZUR_user;
  ELSE
    NEW.ZUR_user := v_id;
  END IF;
  RETURN NEW;
END
$fn$
;;
CREATE OR REPLACE TRIGGER tr_schschedule_author BEFORE INSERT OR UPDATE ON SCHSchedule
  FOR EACH ROW EXECUTE FUNCTION schschedule_author()
;;
-- A history row names the clerk of the session and the server's time, whatever the client sends.
-- Sessions of the database owner's own tools, which are no clerk's, name the author themselves.
CREATE OR REPLACE FUNCTION schschedulehistory_author() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $fn$
DECLARE
  v_login text;
BEGIN
  NEW.ChangedAt := localtimestamp;
  NEW.TxID := pg_current_xact_id()::text::bigint;
  SELECT u.login INTO v_login FROM zur_user_secret s JOIN zur_user u ON u.id_zur_user = s.id_zur_user
   WHERE s.db_role = session_user;
  IF v_login IS NULL AND NOT clerk_session() THEN
    RETURN NEW;
  END IF;
  NEW.UserLogin := v_login;
  RETURN NEW;
END
$fn$
;;
CREATE OR REPLACE TRIGGER tr_schschedulehistory_author BEFORE INSERT ON SCHScheduleHistory
  FOR EACH ROW EXECUTE FUNCTION schschedulehistory_author()
;;
-- A clerk's session changes a lesson or its stream groups only together with the lesson's
-- history row in the same transaction (the program writes both); checked at the commit. The
-- owner's own tools (demo data, imports) are not held to it. Columns the server keeps by itself
-- are not a change of the lesson.
CREATE OR REPLACE FUNCTION schschedule_history_required() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  SET plan_cache_mode = force_generic_plan AS $fn$
DECLARE
  v_lesson integer;
BEGIN
  IF NOT clerk_session() THEN
    RETURN NULL;
  END IF;
  IF TG_OP = 'DELETE' THEN
    v_lesson := (to_jsonb(OLD) ->> TG_ARGV[0])::integer;
  ELSE
    v_lesson := (to_jsonb(NEW) ->> TG_ARGV[0])::integer;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM SCHScheduleHistory h WHERE h.ScheduleID = v_lesson
                   AND h.TxID = pg_current_xact_id()::text::bigint) THEN
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = 'Занятие изменяется только вместе с записью в истории занятий.';
  END IF;
  RETURN NULL;
END
$fn$
;;
-- (A constraint trigger cannot be replaced: it is made once.)
DO $do$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tr_schschedule_history_required') THEN
    CREATE CONSTRAINT TRIGGER tr_schschedule_history_required
      AFTER INSERT OR DELETE OR UPDATE OF AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, SubGroup, EveryWeek,
        StudyTypeID, SubjectID, KafedraID, EmployeeID, EmployeeID2, AuditoryID, beg_nedeli, end_nedeli, id_time,
        Sh_Date, ZUR_user
      ON SCHSchedule DEFERRABLE INITIALLY DEFERRED
      FOR EACH ROW EXECUTE FUNCTION schschedule_history_required('id');
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tr_schschedulegroups_history_required') THEN
    CREATE CONSTRAINT TRIGGER tr_schschedulegroups_history_required
      AFTER INSERT OR DELETE OR UPDATE OF ScheduleID, GroupID
      ON SCHScheduleGroups DEFERRABLE INITIALLY DEFERRED
      FOR EACH ROW EXECUTE FUNCTION schschedule_history_required('scheduleid');
  END IF;
END
$do$
;;
-- What must never be stored, whatever a clerk's session sends: a group in two lessons of one slot
-- that meet in time (parity, week numbers and subgroups as the save compares them), a group in a
-- slot that is not working for it, a group row whose slot is not its lesson's, and (at commit) a
-- lesson without groups. The rows a statement wrote are checked at its end, under the lock that
-- serialises the writers of their slots (the program's saves hold it already), so that two
-- sessions cannot both pass. A busy teacher or auditory stays the clerk's decision.
-- The checks of every save run their statements with generic plans: planned afresh for each
-- call's arrays (the default, as their generic plans look dearer), they cost a clerk's save more
-- than a millisecond of planning for a few microseconds of reading by index.
CREATE OR REPLACE FUNCTION schschedule_group_rules(p_lessons integer[], p_groups integer[])
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  SET plan_cache_mode = force_generic_plan AS $fn$
DECLARE
  v_name text;
  v_lessons integer[];
  v_groups integer[];
  v_moved boolean;
BEGIN
  IF current_setting('transaction_isolation') <> 'read committed' THEN
    -- A check in an older snapshot would not see a lesson committed while it waited for the lock.
    RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',
      MESSAGE = 'Занятия записываются только в транзакциях с уровнем изоляции READ COMMITTED.';
  END IF;
  PERFORM pg_advisory_xact_lock(@SLOT_LOCK_CLASS@,
           ((((k.AcadYearID::bigint * 2 + k.IsSemestrAutumn) * 8 + k.WeekDayID) * 16 + k.PairNumber) & 2147483647)::integer)
    FROM (SELECT DISTINCT s.AcadYearID, s.IsSemestrAutumn, s.WeekDayID, s.PairNumber
            FROM SCHSchedule s WHERE s.ID = ANY (p_lessons) ORDER BY 1, 2, 3, 4) k;
  -- The rows as they are now, which a later trigger of the statement may have changed.
  SELECT array_agg(g.ScheduleID), array_agg(g.GroupID),
         bool_or((g.AcadYearID, g.IsSemestrAutumn, g.WeekDayID, g.PairNumber)
                 IS DISTINCT FROM (s.AcadYearID, s.IsSemestrAutumn, s.WeekDayID, s.PairNumber))
    INTO v_lessons, v_groups, v_moved
    FROM SCHScheduleGroups g
    JOIN (SELECT DISTINCT u.l, u.g FROM unnest(p_lessons, p_groups) AS u (l, g)) w
      ON g.ScheduleID = w.l AND (w.g IS NULL OR g.GroupID = w.g)
    JOIN SCHSchedule s ON s.ID = g.ScheduleID;
  IF v_lessons IS NULL THEN
    RETURN;
  END IF;
  IF v_moved THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation',
      MESSAGE = 'День и пара строки группы отличаются от дня и пары её занятия.';
  END IF;
  SELECT COALESCE(gr.p20, c.GroupID::text) INTO v_name
    FROM unnest(v_lessons, v_groups) AS c (ScheduleID, GroupID)
    JOIN SCHSchedule s ON s.ID = c.ScheduleID
    JOIN SCHScheduleGroups og ON og.GroupID = c.GroupID AND og.AcadYearID = s.AcadYearID
     AND og.IsSemestrAutumn = s.IsSemestrAutumn AND og.WeekDayID = s.WeekDayID AND og.PairNumber = s.PairNumber
     AND og.ScheduleID <> s.ID
    JOIN SCHSchedule o ON o.ID = og.ScheduleID
    LEFT JOIN "group" gr ON gr.id_group = c.GroupID
   WHERE (s.EveryWeek = 0 OR o.EveryWeek = 0 OR s.EveryWeek = o.EveryWeek)
     AND (s.SubGroup = 0 OR o.SubGroup = 0 OR s.SubGroup = o.SubGroup)
     AND (s.BegWeekNo IS NULL OR o.EndWeekNo IS NULL OR o.EndWeekNo >= s.BegWeekNo)
     AND (s.EndWeekNo IS NULL OR o.BegWeekNo IS NULL OR o.BegWeekNo <= s.EndWeekNo)
   LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation',
      MESSAGE = 'Группа ' || v_name || ' в указанный день и пару занята!';
  END IF;
  SELECT COALESCE(gr.p20, c.GroupID::text) INTO v_name
    FROM unnest(v_lessons, v_groups) AS c (ScheduleID, GroupID)
    JOIN SCHSchedule s ON s.ID = c.ScheduleID
    JOIN SCHDayOffGroups d ON d.GroupID = c.GroupID AND d.AcadYearID = s.AcadYearID
     AND d.IsSemestrAutumn = s.IsSemestrAutumn AND d.WeekDayID = s.WeekDayID AND d.PairNumber = s.PairNumber
    LEFT JOIN "group" gr ON gr.id_group = c.GroupID
   LIMIT 1;
  IF FOUND THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation',
      MESSAGE = 'Выбранный день недели и пара указаны для группы ' || v_name || ' как неучебный!!';
  END IF;
END
$fn$
;;
CREATE OR REPLACE FUNCTION schschedulegroups_rules() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  SET plan_cache_mode = force_generic_plan AS $fn$
DECLARE
  v_lessons integer[];
  v_groups integer[];
BEGIN
  IF NOT clerk_session() THEN
    RETURN NULL;
  END IF;
  SELECT array_agg(n.ScheduleID), array_agg(n.GroupID) INTO v_lessons, v_groups FROM new_rows n;
  IF v_lessons IS NOT NULL THEN
    PERFORM schschedule_group_rules(v_lessons, v_groups);
  END IF;
  RETURN NULL;
END
$fn$
;;
CREATE OR REPLACE TRIGGER tr_schschedulegroups_rules_insert AFTER INSERT ON SCHScheduleGroups
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION schschedulegroups_rules()
;;
CREATE OR REPLACE TRIGGER tr_schschedulegroups_rules_update AFTER UPDATE ON SCHScheduleGroups
  REFERENCING NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION schschedulegroups_rules()
;;
-- A lesson whose time changes is checked with all its groups; other changes of a lesson (its
-- building when an auditory moves, say) are not a new clash.
CREATE OR REPLACE FUNCTION schschedule_rules() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  SET plan_cache_mode = force_generic_plan AS $fn$
DECLARE
  v_lessons integer[];
BEGIN
  IF NOT clerk_session() THEN
    RETURN NULL;
  END IF;
  SELECT array_agg(n.ID) INTO v_lessons FROM new_rows n JOIN old_rows o ON o.ID = n.ID
   WHERE (n.AcadYearID, n.IsSemestrAutumn, n.WeekDayID, n.PairNumber, n.SubGroup, n.EveryWeek, n.beg_nedeli, n.end_nedeli)
         IS DISTINCT FROM (o.AcadYearID, o.IsSemestrAutumn, o.WeekDayID, o.PairNumber, o.SubGroup, o.EveryWeek,
                           o.beg_nedeli, o.end_nedeli);
  IF v_lessons IS NOT NULL THEN
    PERFORM schschedule_group_rules(v_lessons, array_fill(NULL::integer, ARRAY[cardinality(v_lessons)]));
  END IF;
  RETURN NULL;
END
$fn$
;;
CREATE OR REPLACE TRIGGER tr_schschedule_rules_update AFTER UPDATE ON SCHSchedule
  REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows FOR EACH STATEMENT EXECUTE FUNCTION schschedule_rules()
;;
-- A lesson that still exists at commit has at least one group.
CREATE OR REPLACE FUNCTION schschedule_groups_required() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp
  SET plan_cache_mode = force_generic_plan AS $fn$
DECLARE
  v_lesson integer;
BEGIN
  IF TG_OP = 'INSERT' THEN
    v_lesson := NEW.ID;
  ELSE
    v_lesson := OLD.ScheduleID;
  END IF;
  IF EXISTS (SELECT 1 FROM SCHSchedule s WHERE s.ID = v_lesson)
     AND NOT EXISTS (SELECT 1 FROM SCHScheduleGroups g WHERE g.ScheduleID = v_lesson)
     AND clerk_session() THEN
    RAISE EXCEPTION USING ERRCODE = 'check_violation', MESSAGE = 'У занятия не указана ни одна группа.';
  END IF;
  RETURN NULL;
END
$fn$
;;
DO $do$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tr_schschedule_groups_required') THEN
    CREATE CONSTRAINT TRIGGER tr_schschedule_groups_required AFTER INSERT ON SCHSchedule
      DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION schschedule_groups_required();
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tr_schschedulegroups_groups_required') THEN
    CREATE CONSTRAINT TRIGGER tr_schschedulegroups_groups_required AFTER DELETE OR UPDATE OF ScheduleID
      ON SCHScheduleGroups DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION schschedule_groups_required();
  END IF;
END
$do$
;;
-- The clerks' group holds the rights; nobody logs in with it. (Before schema version 4 all
-- clerks shared it, and any of them could change its password for everyone.)
ALTER ROLE @CLERK_ROLE@ NOLOGIN PASSWORD NULL
;;
DELETE FROM zur_settings WHERE name IN ('stage_two_login', 'stage_two_password')
;;
-- Functions run only for those granted them. The first-stage account's password is in every
-- clerk's connection file: it may log in and nothing more, so it cannot take the saves' advisory
-- locks, send notifications, sleep, or make the server hash at will. The clerks' account gets
-- the built-in functions back.
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC
;;
ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC
;;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA pg_catalog, information_schema FROM PUBLIC
;;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA pg_catalog, information_schema TO @CLERK_ROLE@
;;
-- The Qt driver asks the server's version when it connects.
GRANT EXECUTE ON FUNCTION pg_catalog.version() TO @LOGIN_ROLE@
;;
GRANT EXECUTE ON FUNCTION get_user(text, text, text, text, text, text, text, text, text), get_user_answer()
  TO @LOGIN_ROLE@
;;
GRANT USAGE ON SCHEMA public TO @LOGIN_ROLE@, @CLERK_ROLE@
;;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO @CLERK_ROLE@
;;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO @CLERK_ROLE@
;;
REVOKE ALL ON zur_settings, zur_user_secret, schema_version, zur_login_failure, zur_login_answer FROM @CLERK_ROLE@
;;
GRANT SELECT ON schema_version TO @CLERK_ROLE@
;;
-- The author of a lesson is the trigger's to set: clerks may update every other column.
REVOKE UPDATE ON SCHSchedule FROM @CLERK_ROLE@
;;
DO $do$
BEGIN
  EXECUTE (SELECT format('GRANT UPDATE (%s) ON SCHSchedule TO @CLERK_ROLE@', string_agg(quote_ident(a.attname), ', '))
             FROM pg_attribute a
            WHERE a.attrelid = 'schschedule'::regclass AND a.attnum > 0 AND NOT a.attisdropped
              AND a.attname <> 'zur_user');
END
$do$
;;
REVOKE INSERT, UPDATE, DELETE ON zur_user, user_faculty FROM @CLERK_ROLE@
;;
-- The busy auditories of the free-auditory list are written by the server's triggers only.
REVOKE INSERT, UPDATE, DELETE ON SCHAuditoryBusy FROM @CLERK_ROLE@
;;
-- Clerks add history rows (with every lesson write) and read them; they never change or delete one.
REVOKE UPDATE, DELETE ON SCHScheduleHistory FROM @CLERK_ROLE@
;;
-- The change log is the server's: its triggers write it, clerks read it.
REVOKE INSERT, UPDATE, DELETE ON SCHChangeLog FROM @CLERK_ROLE@
;;
-- Parameters of statements are never written to the server log from this database or by these
-- accounts, whatever the log settings: the login's parameters are password digests.
ALTER DATABASE @DATABASE@ SET log_parameter_max_length = 0
;;
ALTER DATABASE @DATABASE@ SET log_parameter_max_length_on_error = 0
;;
ALTER ROLE @LOGIN_ROLE@ SET log_parameter_max_length = 0
;;
ALTER ROLE @LOGIN_ROLE@ SET log_parameter_max_length_on_error = 0
;;
ALTER ROLE @CLERK_ROLE@ SET log_parameter_max_length = 0
;;
ALTER ROLE @CLERK_ROLE@ SET log_parameter_max_length_on_error = 0
