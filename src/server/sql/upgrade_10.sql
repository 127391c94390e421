-- Version 10. The calendar that the published timetable needs and the board does not: the first
-- day of each semester of each academic year with the number of its first week and the number of
-- teaching weeks, the bell times of each pair, and the university's time zone and the name that
-- makes the published events' identifiers its own. The program checks the rules a clerk expects
-- (pairs in order without overlap, semesters in order) before it writes; the database keeps the
-- plain ranges.
CREATE TABLE SCHSemesterCalendar (
  AcadYearID INTEGER NOT NULL REFERENCES a_year(id_a_year) ON DELETE CASCADE,
  IsSemestrAutumn SMALLINT NOT NULL CHECK (IsSemestrAutumn IN (0, 1)),
  FirstDay DATE NOT NULL,
  FirstWeek INTEGER NOT NULL CHECK (FirstWeek BETWEEN 1 AND 60),
  WeekCount INTEGER NOT NULL CHECK (WeekCount BETWEEN 1 AND 30),
  PRIMARY KEY (AcadYearID, IsSemestrAutumn))
;;
CREATE TABLE SCHBellTime (
  PairNumber SMALLINT PRIMARY KEY CHECK (PairNumber BETWEEN 1 AND 11),
  StartsAt VARCHAR(5) NOT NULL,
  EndsAt VARCHAR(5) NOT NULL,
  CHECK (StartsAt < EndsAt))
;;
CREATE TABLE SCHCalendarSite (
  ID INTEGER PRIMARY KEY CHECK (ID = 1),
  TimeZone VARCHAR(64) NOT NULL,
  SiteName VARCHAR(100) NOT NULL)
;;
INSERT INTO SCHCalendarSite (ID, TimeZone, SiteName) VALUES (1, 'Europe/Moscow', 'timetable.invalid')
