-- Version 4. Failed logins are counted per user on the server: after a run of failures the login
-- is locked for a while (the login procedure's settings say how many and how long), and a
-- successful login or the admin command's unlock-user clears the count.
CREATE TABLE zur_login_failure (
  id_ZUR_user INTEGER PRIMARY KEY REFERENCES ZUR_User(id_ZUR_user) ON DELETE CASCADE,
  failures INTEGER NOT NULL DEFAULT 0,
  locked_until TIMESTAMP)
;;
@LOGIN_ANSWERS@
