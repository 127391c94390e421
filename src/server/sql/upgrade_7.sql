-- Version 7. The free-auditory list asks which auditories of one building are busy in one slot.
-- Every lesson carries its auditory's building (BuildingID, kept by triggers: when a lesson is
-- written or its auditory changes, and when an auditory is added or moves to another building),
-- so the building's lessons of a slot are one short range of an index, whatever the number of
-- years kept and of auditories in the building. The index also holds what decides whether such
-- a lesson overlaps in time, and the auditory, so the lesson rows are not read.
ALTER TABLE SCHSchedule ADD COLUMN BuildingID INTEGER
;;
UPDATE SCHSchedule SET BuildingID = (SELECT a.id_korpus FROM Auditoriums a WHERE a.id_auditorium = SCHSchedule.AuditoryID)
;;
CREATE INDEX ix_schschedule_building ON SCHSchedule
  (BuildingID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, beg_nedeli, end_nedeli, AuditoryID)
;;
@BUILDING_OF_LESSONS@
;;
-- The non-working auditories of one slot, for the same list.
CREATE INDEX ix_schdayoffauditories_slot ON SCHDayOffAuditories (AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, AuditoryID)
