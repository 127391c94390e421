-- Version 8. What keeps an auditory busy in a slot, its lessons and its non-working slots alike,
-- is one table (SCHAuditoryBusy) with one index by building, slot, parity, week numbers and
-- auditory: the free-auditory list reads one short range of it for a building and a slot. A
-- lesson's row carries what the lesson carries (its auditory's building and the numbers of its
-- weeks, kept by the triggers of version 7); a non-working slot's row is busy every week. Rows are
-- kept by triggers when lessons, non-working slots or auditories change, and are never written
-- otherwise.
CREATE TABLE SCHAuditoryBusy (ScheduleID INTEGER, DayOffID INTEGER, BuildingID INTEGER NOT NULL,
  AcadYearID INTEGER NOT NULL, IsSemestrAutumn SMALLINT NOT NULL, WeekDayID INTEGER NOT NULL, PairNumber INTEGER NOT NULL,
  EveryWeek INTEGER NOT NULL, BegWeekNo INTEGER, EndWeekNo INTEGER, AuditoryID INTEGER NOT NULL)
;;
INSERT INTO SCHAuditoryBusy (ScheduleID, BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek,
  BegWeekNo, EndWeekNo, AuditoryID)
SELECT ID, BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, BegWeekNo, EndWeekNo, AuditoryID
FROM SCHSchedule WHERE BuildingID IS NOT NULL
;;
INSERT INTO SCHAuditoryBusy (DayOffID, BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, AuditoryID)
SELECT d.ID, a.id_korpus, d.AcadYearID, d.IsSemestrAutumn, d.WeekDayID, d.PairNumber, 0, d.AuditoryID
FROM SCHDayOffAuditories d JOIN Auditoriums a ON a.id_auditorium = d.AuditoryID
;;
CREATE INDEX ix_schauditorybusy_slot ON SCHAuditoryBusy
  (BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, BegWeekNo, EndWeekNo, AuditoryID)
;;
CREATE UNIQUE INDEX ux_schauditorybusy_lesson ON SCHAuditoryBusy (ScheduleID) WHERE ScheduleID IS NOT NULL
;;
CREATE UNIQUE INDEX ux_schauditorybusy_dayoff ON SCHAuditoryBusy (DayOffID) WHERE DayOffID IS NOT NULL
;;
@AUDITORY_BUSY@
;;
-- The lessons' and the non-working auditories' own indexes for the list are not read any more.
DROP INDEX ix_schschedule_building
;;
DROP INDEX ix_schdayoffauditories_slot
