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
-- The lesson editor lists the subjects of a speciality's semester from the study plan, which
-- grows by every speciality every year.
CREATE INDEX ix_educ_sh_speciality ON educ_sh (id_speciality, id_a_year, id_semester)
;;
CREATE INDEX ix_schspecialitysubject_speciality ON SCHSpecialitySubject (id_speciality)
;;
