-- Version 6. The history of every lesson and the log of changes that open windows follow.
-- SCHScheduleHistory: one row per write of a lesson (added, edited, pasted, auditory changed,
-- deleted, brought back), written by the program in the writing transaction itself. Groups,
-- Teachers and Auditories list the ids the write touched, before and after, as ",3,17,": a
-- window finds the rows of a group by them. ValuesBefore and ValuesAfter hold the lesson's
-- values as JSON text (NULL before an add and after a delete). ChangedAt is the server's time.
-- History rows are never changed or deleted. TxID is the writing transaction on PostgreSQL (set by
-- the server), by which it knows that a clerk's lesson write came with its history row.
CREATE TABLE SCHScheduleHistory (ID @AUTOID@,
  ScheduleID INTEGER NOT NULL,
  Kind SMALLINT NOT NULL,
  ChangedAt TIMESTAMP NOT NULL DEFAULT @NOW@,
  UserLogin VARCHAR(50),
  AcadYearID INTEGER NOT NULL,
  IsSemestrAutumn SMALLINT NOT NULL,
  WeekDayID INTEGER NOT NULL,
  PairNumber SMALLINT NOT NULL,
  Groups VARCHAR(2000),
  Teachers VARCHAR(200),
  Auditories VARCHAR(200),
  ValuesBefore TEXT,
  ValuesAfter TEXT,
  RevertOf INTEGER,
  TxID BIGINT)
;;
CREATE INDEX ix_schschedulehistory_lesson ON SCHScheduleHistory (ScheduleID, ID)
;;
CREATE INDEX ix_schschedulehistory_semester ON SCHScheduleHistory (AcadYearID, IsSemestrAutumn, ID)
;;
-- What changed, for the windows of other clerks: the slot (NULL day and pair: any slot of the
-- semester) and the ids it touched, as in the history. On SQLite the clients read new rows by
-- id when the database's change counter moved; the log keeps its last thousand rows. On
-- PostgreSQL a row is never stored: it becomes a notification on the channel tt_changes.
CREATE TABLE SCHChangeLog (ID @AUTOID@,
  AcadYearID INTEGER,
  IsSemestrAutumn SMALLINT,
  WeekDayID INTEGER,
  PairNumber SMALLINT,
  Groups VARCHAR(2000),
  Teachers VARCHAR(200),
  Auditories VARCHAR(200))
;;
@HISTORY_TRIGGERS@
