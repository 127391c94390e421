-- Version 5. One register of buildings and auditories: the buildings and auditories the clerks
-- keep in the reference windows are those the lessons, the pickers and the non-working slots
-- use (korpus, Auditoriums). bBuilding and bAuditory become views over them; rows of the former
-- separate register are carried over where the building or auditory is not there yet.
-- Names are unique ignoring letter case and surrounding blanks: the *_fold columns hold the
-- trimmed, case-folded name (written by the program, which folds Cyrillic the same on both
-- engines) under a unique index.
ALTER TABLE korpus ADD COLUMN UpdateDate TIMESTAMP
;;
ALTER TABLE korpus ADD COLUMN UpdateUserID INTEGER
;;
ALTER TABLE korpus ADD COLUMN name_fold VARCHAR(100)
;;
ALTER TABLE Auditoriums ADD COLUMN AuditoryTypeID INTEGER
;;
ALTER TABLE Auditoriums ADD COLUMN UpdateDate TIMESTAMP
;;
ALTER TABLE Auditoriums ADD COLUMN UpdateUserID INTEGER
;;
ALTER TABLE Auditoriums ADD COLUMN number_fold VARCHAR(100)
;;
ALTER TABLE SCHSubjectShortName ADD COLUMN UpdateDate TIMESTAMP
;;
ALTER TABLE SCHSubjectShortName ADD COLUMN UpdateUserID INTEGER
;;
ALTER TABLE SCHSubjectShortName ADD COLUMN short_fold VARCHAR(100)
;;
INSERT INTO korpus (name_korpus, UpdateDate, UpdateUserID)
SELECT TRIM(b.BuildingName), b.UpdateDate, b.UpdateUserID FROM bBuilding b
WHERE NOT EXISTS (SELECT 1 FROM korpus k WHERE TRIM(k.name_korpus) = TRIM(b.BuildingName))
;;
INSERT INTO Auditoriums (id_korpus, number, AuditoryTypeID, UpdateDate, UpdateUserID)
SELECT (SELECT MIN(k.id_korpus) FROM korpus k WHERE TRIM(k.name_korpus) = TRIM(b.BuildingName)),
  TRIM(a.AuditoryName), a.AuditoryTypeID, a.UpdateDate, a.UpdateUserID
FROM bAuditory a JOIN bBuilding b ON b.ID = a.BuildingID
WHERE NOT EXISTS (SELECT 1 FROM Auditoriums x JOIN korpus k ON k.id_korpus = x.id_korpus
                  WHERE TRIM(k.name_korpus) = TRIM(b.BuildingName) AND TRIM(x.number) = TRIM(a.AuditoryName))
;;
UPDATE Auditoriums SET AuditoryTypeID = (
  SELECT MIN(a.AuditoryTypeID) FROM bAuditory a JOIN bBuilding b ON b.ID = a.BuildingID JOIN korpus k
    ON TRIM(k.name_korpus) = TRIM(b.BuildingName)
  WHERE k.id_korpus = Auditoriums.id_korpus AND TRIM(a.AuditoryName) = TRIM(Auditoriums.number))
WHERE AuditoryTypeID IS NULL
;;
DROP VIEW rAuditory
;;
DROP VIEW bAuditoryList
;;
DROP VIEW bBuildingList
;;
DROP TABLE bAuditory
;;
DROP TABLE bBuilding
;;
CREATE VIEW bBuilding AS
SELECT id_korpus AS ID, name_korpus AS BuildingName, UpdateDate, UpdateUserID FROM korpus
;;
CREATE VIEW bAuditory AS
SELECT id_auditorium AS ID, number AS AuditoryName, id_korpus AS BuildingID, AuditoryTypeID, UpdateDate, UpdateUserID
FROM Auditoriums
;;
CREATE VIEW bBuildingList AS
SELECT b.ID, b.BuildingName, b.UpdateDate, b.UpdateUserID, COALESCE(u.login, '') AS UserLogin
FROM bBuilding b LEFT JOIN ZUR_User u ON u.id_ZUR_user = b.UpdateUserID
;;
CREATE VIEW bAuditoryList AS
SELECT a.ID, a.AuditoryName, a.UpdateDate, a.UpdateUserID, COALESCE(u.login, '') AS UserLogin,
  a.AuditoryTypeID, COALESCE(t.AuditoryType, '') AS AuditoryType, a.BuildingID
FROM bAuditory a LEFT JOIN bAuditoryType t ON t.ID = a.AuditoryTypeID
  LEFT JOIN ZUR_User u ON u.id_ZUR_user = a.UpdateUserID
;;
-- Auditories registered in a building; a building with rows here cannot be deleted.
CREATE VIEW rAuditory AS
SELECT ID, BuildingID, AuditoryName FROM bAuditory
;;
DROP VIEW SCHSubjectList
;;
-- Who changed a subject last and when: the change of its short name where there was one.
CREATE VIEW SCHSubjectList AS
SELECT d.id_discipline, d.p34, COALESCE(su.login, d.ZUR_user) AS ZUR_user,
  COALESCE(ssn.UpdateDate, d.ZUR_update) AS ZUR_update, d.code_discipline,
  COALESCE(ssn.SubjectShortName, '') AS SubjectShortName
FROM discipline d LEFT JOIN SCHSubjectShortName ssn ON ssn.id_discipline = d.id_discipline
  LEFT JOIN ZUR_User su ON su.id_ZUR_user = ssn.UpdateUserID
;;
CREATE UNIQUE INDEX ux_korpus_name_fold ON korpus (name_fold)
;;
CREATE UNIQUE INDEX ux_auditoriums_number_fold ON Auditoriums (id_korpus, number_fold)
;;
CREATE UNIQUE INDEX ux_schsubjectshortname_fold ON SCHSubjectShortName (short_fold)
