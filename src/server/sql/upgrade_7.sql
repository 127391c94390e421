-- Version 7. The free-auditory list asks which auditories of one building are busy in one slot.
-- Every lesson carries its auditory's building (BuildingID) and the numbers of its first and last
-- week (BegWeekNo, EndWeekNo), kept by triggers: when a lesson is written or its auditory or weeks
-- change, when an auditory is added or moves to another building, and when a week is added,
-- renumbered or deleted. The building's lessons of a slot are then one short range of an index,
-- whatever the number of years kept and of auditories in the building, and the index also holds
-- what decides whether such a lesson overlaps in time, and the auditory: neither the lesson rows
-- nor the weeks are read.
ALTER TABLE SCHSchedule ADD COLUMN BuildingID INTEGER
;;
ALTER TABLE SCHSchedule ADD COLUMN BegWeekNo INTEGER
;;
ALTER TABLE SCHSchedule ADD COLUMN EndWeekNo INTEGER
;;
UPDATE SCHSchedule SET BuildingID = (SELECT a.id_korpus FROM Auditoriums a WHERE a.id_auditorium = SCHSchedule.AuditoryID),
  BegWeekNo = (SELECT w.num_nedeli FROM nedeli_shedule w WHERE w.id_nedel_shedule = SCHSchedule.beg_nedeli),
  EndWeekNo = (SELECT w.num_nedeli FROM nedeli_shedule w WHERE w.id_nedel_shedule = SCHSchedule.end_nedeli)
;;
CREATE INDEX ix_schschedule_building ON SCHSchedule
  (BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, BegWeekNo, EndWeekNo, AuditoryID)
;;
@BUILDING_OF_LESSONS@
;;
-- The non-working auditories of one slot, for the same list.
CREATE INDEX ix_schdayoffauditories_slot ON SCHDayOffAuditories (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, AuditoryID)
