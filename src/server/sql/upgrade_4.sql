-- Version 4. Failed logins are counted per user on the server: after a run of failures the login
-- is locked for a while (the login procedure's settings say how many and how long), and a
-- successful login or the admin command's unlock-user clears the count.
CREATE TABLE zur_login_failure (
  id_ZUR_user INTEGER PRIMARY KEY REFERENCES ZUR_User(id_ZUR_user) ON DELETE CASCADE,
  failures INTEGER NOT NULL DEFAULT 0,
  locked_until TIMESTAMP)
;;
@LOGIN_ANSWERS@
;;
-- PostgreSQL: every clerk has a server account of their own (member of the clerks' group role,
-- which holds the rights). Kept here: its name, the scrambled name and password the login hands
-- out, and the password's SCRAM verifier, which the login puts back each time. Unused on SQLite.
ALTER TABLE zur_user_secret ADD COLUMN db_role VARCHAR(63)
;;
ALTER TABLE zur_user_secret ADD COLUMN db_stage_login VARCHAR(200)
;;
ALTER TABLE zur_user_secret ADD COLUMN db_stage_password VARCHAR(200)
;;
ALTER TABLE zur_user_secret ADD COLUMN db_verifier VARCHAR(300)
