-- PostgreSQL only: the login function and the rights of the two accounts.
-- @LOGIN_ROLE@ is the first-stage account named by the connection file: it may call get_user and
-- read nothing. @CLERK_ROLE@ is the account get_user hands out for the rest of the session.
-- Statements are separated by lines holding a single ';;'.
CREATE EXTENSION IF NOT EXISTS pgcrypto
;;
CREATE OR REPLACE FUNCTION get_user(p_login text, p_hash text, p_new_hash text, p_app text, p_ip text,
    p_host text, p_login2 text, p_flag text, p_len text)
RETURNS TABLE (stage_login text, stage_password text, user_id integer, password_state integer,
               message text, required_version integer)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public, pg_temp AS $fn$
DECLARE
  v_id integer;
  v_locked smallint;
  v_must smallint;
  v_changed timestamp;
  v_hash text;
  v_required integer;
  v_state integer;
  v_refused constant text := 'Неверно ввели логин или пароль.';
BEGIN
  v_required := COALESCE((SELECT value::integer FROM zur_settings WHERE name = 'required_version'), 2);
  IF p_login IS NULL OR length(p_login) > 50 OR p_hash IS NULL OR p_hash !~ '^[0-9A-Fa-f]{32}$' THEN
    RETURN QUERY SELECT ''::text, ''::text, 0, 0, v_refused, v_required;
    RETURN;
  END IF;
  SELECT u.id_zur_user, u.locked, u.must_change, u.pwd_changed, s.pwd_hash
    INTO v_id, v_locked, v_must, v_changed, v_hash
    FROM zur_user u JOIN zur_user_secret s ON s.id_zur_user = u.id_zur_user
   WHERE u.login = p_login AND u.visible = 1;
  IF v_id IS NULL OR crypt(upper(p_hash), v_hash) <> v_hash THEN
    RETURN QUERY SELECT ''::text, ''::text, 0, 0, v_refused, v_required;
    RETURN;
  END IF;
  IF v_locked <> 0 THEN
    RETURN QUERY SELECT ''::text, ''::text, v_id, 0,
      'Учетная запись заблокирована. Обратитесь к администратору.'::text, v_required;
    RETURN;
  END IF;
  IF p_new_hash IS NOT NULL THEN
    IF p_new_hash !~ '^[0-9A-Fa-f]{32}$' THEN
      RETURN QUERY SELECT ''::text, ''::text, v_id, 0, 'Неверный формат нового пароля.'::text, v_required;
      RETURN;
    END IF;
    IF upper(p_new_hash) = upper(p_hash) THEN
      RETURN QUERY SELECT ''::text, ''::text, v_id, 0,
        'Новый пароль должен отличаться от старого.'::text, v_required;
      RETURN;
    END IF;
    UPDATE zur_user_secret SET pwd_hash = crypt(upper(p_new_hash), gen_salt('bf', 8)) WHERE id_zur_user = v_id;
    v_must := 0;
    v_changed := localtimestamp;
    UPDATE zur_user SET must_change = 0, pwd_changed = v_changed WHERE id_zur_user = v_id;
  END IF;
  IF v_must <> 0 OR v_changed IS NULL THEN
    v_state := -1;
  ELSE
    v_state := @PASSWORD_LIFETIME_DAYS@ - (current_date - v_changed::date);
    IF v_state < 0 THEN v_state := -1; END IF;
  END IF;
  UPDATE zur_user SET last_login = localtimestamp, last_host = left(p_host, 100), last_ip = left(p_ip, 50)
   WHERE id_zur_user = v_id;
  RETURN QUERY SELECT COALESCE((SELECT value FROM zur_settings WHERE name = 'stage_two_login'), '')::text,
                      COALESCE((SELECT value FROM zur_settings WHERE name = 'stage_two_password'), '')::text,
                      v_id, v_state, ''::text, v_required;
END
$fn$
;;
REVOKE ALL ON FUNCTION get_user(text, text, text, text, text, text, text, text, text) FROM PUBLIC
;;
GRANT EXECUTE ON FUNCTION get_user(text, text, text, text, text, text, text, text, text) TO @LOGIN_ROLE@
;;
GRANT USAGE ON SCHEMA public TO @LOGIN_ROLE@, @CLERK_ROLE@
;;
GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA public TO @CLERK_ROLE@
;;
GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO @CLERK_ROLE@
;;
REVOKE ALL ON zur_settings, zur_user_secret, schema_version FROM @CLERK_ROLE@
;;
GRANT SELECT ON schema_version TO @CLERK_ROLE@
;;
REVOKE INSERT, UPDATE, DELETE ON zur_user, user_faculty FROM @CLERK_ROLE@
