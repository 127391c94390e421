-- Version 9. The database itself refuses what must never be stored, and change notices are hints.
-- On SQLite the rules of a lesson's stream groups are triggers that refuse a write at once: no
-- group in two lessons of one slot that meet in time (parity, week numbers, subgroups as the save
-- compares them), no group in a slot that is not working for it, no group row whose slot is not
-- its lesson's. (On PostgreSQL the same rules hold for clerks' sessions, at the end of each
-- statement and at commit: postgres_security.sql.)
-- On PostgreSQL the change log now keeps its rows, as on SQLite, and a notification names only
-- the row's id: a client takes what changed from the row, which only the server's own triggers
-- write, and ignores a notification that names none.
@GROUP_RULES@
;;
@CHANGE_LOG_ROWS@
