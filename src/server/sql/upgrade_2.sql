-- Version 2. The free-auditory list and the save's auditory check ask, for every auditory of a
-- building, whether a lesson of the slot uses it. The index now also holds what decides whether
-- that lesson overlaps in time (parity, teaching weeks, the lesson itself), so the answer comes
-- from the index without reading the lesson rows.
DROP INDEX ix_schschedule_auditory
;;
CREATE INDEX ix_schschedule_auditory ON SCHSchedule
  (AuditoryID, AcadYearID, IsSemestrAutumn, WeekDayID, PairNumber, EveryWeek, beg_nedeli, end_nedeli, ID)
;;
-- The auditories of one building, in the order the pickers list them.
CREATE INDEX ix_auditoriums_building ON Auditoriums (id_korpus, number)
;;
