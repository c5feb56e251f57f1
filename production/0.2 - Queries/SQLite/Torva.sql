-- Torva.sql: the enhanced queries of the analysis database, SQLite version.
--
-- Each batch runs on its own, in file order, after the upload: views that
-- answer what a migration engineer asks of a portfolio, the query tools'
-- job tables, and CSV exports of the main lists (written into the logging
-- folder). A batch is a "-- Begin Name --" line, statements, and an
-- "-- End Name --" line; an export is a "--BEGIN_CSV: Name" line, one query
-- and an "--END_CSV" line. The PostgreSQL and SQL Server versions have the
-- same batches.

-- Begin Sources --
DROP VIEW IF EXISTS V_Sources;
CREATE VIEW V_Sources AS
SELECT s.Fld_SrcId AS SrcId, s.Fld_SourceName AS Source, s.Fld_LangId AS LangId, s.Fld_Loc AS Lines,
       s.Fld_Objects AS Objects, s.Fld_McCabe AS McCabe
FROM Tbl_Sources s;
-- End Sources --

-- Begin Calls --
-- Every call of a program, job or procedure, with the source it is in and
-- the source of what it calls (none when the call is not resolved).
DROP VIEW IF EXISTS V_Calls;
CREATE VIEW V_Calls AS
SELECT c.Fld_FromName AS Caller, s.Fld_SourceName AS CallerSource, c.Fld_ToName AS Called,
       t.Fld_SourceName AS CalledSource, CASE WHEN c.Fld_ToId = -1 THEN 0 ELSE 1 END AS Resolved
FROM Tbl_CallTreeExt c
JOIN Tbl_Sources s ON s.Fld_SrcId = c.Fld_SrcId
LEFT JOIN Tbl_Objects o ON o.Fld_ObjId = c.Fld_ToId
LEFT JOIN Tbl_Sources t ON t.Fld_SrcId = o.Fld_SrcId;
-- End Calls --

-- Begin Callers --
-- Programs and what calls them: the calls and the distinct callers of each.
DROP VIEW IF EXISTS V_Callers;
CREATE VIEW V_Callers AS
SELECT Called AS Program, COUNT(*) AS Calls, COUNT(DISTINCT Caller) AS Callers
FROM V_Calls
WHERE Resolved = 1
GROUP BY Called;
-- End Callers --

-- Begin Copybook use --
-- Copybooks and where they are used: every inclusion with the file that
-- includes it and the source it was expanded into.
DROP VIEW IF EXISTS V_CopybookUse;
CREATE VIEW V_CopybookUse AS
SELECT i.Fld_Path AS Copybook, i.Fld_PathBase AS IncludedIn, s.Fld_SourceName AS Source
FROM Tbl_Includes i
JOIN Tbl_Sources s ON s.Fld_SrcId = i.Fld_SrcId
WHERE i.Fld_OrgSrcIdBase <> -1;
-- End Copybook use --

-- Begin Table access --
-- Tables and views of the DDL and the statements that read or write them.
DROP VIEW IF EXISTS V_TableAccess;
CREATE VIEW V_TableAccess AS
SELECT tv.Fld_Value AS TableName, s.Fld_SourceName AS Source,
       CASE a.Fld_CrudType WHEN 1 THEN 'insert' WHEN 2 THEN 'delete' WHEN 4 THEN 'select' WHEN 5 THEN 'update'
            ELSE 'other' END AS Access
FROM Tbl_Sql_Actions a
JOIN Tbl_Objects r ON r.Fld_ObjId = a.Fld_ObjIdDt
JOIN Tbl_Symbols sym ON sym.Fld_SymId = r.Fld_SymId
JOIN Tbl_Sources s ON s.Fld_SrcId = r.Fld_SrcId
JOIN Tbl_Objects d ON d.Fld_ObjId = a.Fld_ObjIdDecl
JOIN Tbl_Values tv ON tv.Fld_ValId = d.Fld_ValId
WHERE sym.Fld_Name IN ('table', 'view');
-- End Table access --

-- Begin Job step data sets --
-- Files and data sets by job step: the DD names of each step with the data
-- set they name, and whether the step's programs read it, write it (write,
-- rewrite or delete) or both. A step is named by its label. The access comes
-- from the file statements of the programs whose files the DD feeds (the
-- step's program and those of its run unit).
DROP VIEW IF EXISTS V_JobStepDataSets;
CREATE VIEW V_JobStepDataSets AS
SELECT j.Fld_JobName AS Job, lv.Fld_Value AS Step, st.Fld_ProgName AS Program, d.Fld_LfName AS DdName,
       pf.Fld_PfName AS DataSet,
       CASE d.Reads + 2 * d.Writes WHEN 1 THEN 'read' WHEN 2 THEN 'write' WHEN 3 THEN 'read/write' END AS Access
FROM (SELECT ds.Fld_JobObjId, ds.Fld_StepObjId, ds.Fld_LfName, ds.Fld_PfId,
             CASE WHEN EXISTS (SELECT 1 FROM Tbl_Jcl_LogicalFilesRef lr
                               JOIN Tbl_Objects fo ON fo.Fld_ObjId = lr.Fld_LfObjIdRef
                               JOIN Tbl_Jcl_PhysicalFilesCrud c ON c.Fld_PfId = ds.Fld_PfId AND c.Fld_CrudType = 4
                               JOIN Tbl_Objects so ON so.Fld_ObjId = c.Fld_StatObjId AND so.Fld_SrcId = fo.Fld_SrcId
                               WHERE lr.Fld_LfObjId = ds.Fld_LfObjId) THEN 1 ELSE 0 END AS Reads,
             CASE WHEN EXISTS (SELECT 1 FROM Tbl_Jcl_LogicalFilesRef lr
                               JOIN Tbl_Objects fo ON fo.Fld_ObjId = lr.Fld_LfObjIdRef
                               JOIN Tbl_Jcl_PhysicalFilesCrud c ON c.Fld_PfId = ds.Fld_PfId AND c.Fld_CrudType IN (1, 2, 5)
                               JOIN Tbl_Objects so ON so.Fld_ObjId = c.Fld_StatObjId AND so.Fld_SrcId = fo.Fld_SrcId
                               WHERE lr.Fld_LfObjId = ds.Fld_LfObjId) THEN 1 ELSE 0 END AS Writes
      FROM Tbl_Jcl_DataSets ds) d
JOIN Tbl_Jcl_Jobs j ON j.Fld_JobObjId = d.Fld_JobObjId
JOIN Tbl_Jcl_Steps st ON st.Fld_StepObjId = d.Fld_StepObjId
LEFT JOIN Tbl_Objects lo ON lo.Fld_ObjIdBase = st.Fld_StepObjId
  AND lo.Fld_SymId IN (SELECT ls.Fld_SymId FROM Tbl_Symbols ls WHERE ls.Fld_Name = 'label')
LEFT JOIN Tbl_Values lv ON lv.Fld_ValId = lo.Fld_ValId
LEFT JOIN Tbl_Jcl_PhysicalFiles pf ON pf.Fld_PfId = d.Fld_PfId;
-- End Job step data sets --

-- Begin Unresolved --
-- References that the linking found no declaration for.
DROP VIEW IF EXISTS V_Unresolved;
CREATE VIEW V_Unresolved AS
SELECT s.Fld_SourceName AS Source, sym.Fld_Name AS Kind, v.Fld_Value AS Name, o.Fld_ExpLineNr AS Line
FROM Tbl_Objects o
JOIN Tbl_Sources s ON s.Fld_SrcId = o.Fld_SrcId
JOIN Tbl_Symbols sym ON sym.Fld_SymId = o.Fld_SymId
LEFT JOIN Tbl_Values v ON v.Fld_ValId = o.Fld_ValId
WHERE o.Fld_Type = 2 AND o.Fld_ObjIdDecl = -1;
-- End Unresolved --

-- Begin Jobs --
-- The questions of the query tools, each a job with one step whose source
-- query lists the answer.
DROP TABLE IF EXISTS Tbl_JobSteps;
DROP TABLE IF EXISTS Tbl_Jobs;
CREATE TABLE Tbl_Jobs(Fld_JobId INTEGER NOT NULL PRIMARY KEY, Fld_Name VARCHAR(100) NOT NULL, Fld_Text VARCHAR(500) NULL);
CREATE TABLE Tbl_JobSteps(Fld_StepId INTEGER NOT NULL PRIMARY KEY, Fld_JobId INTEGER NOT NULL, Fld_SeqNr INTEGER NOT NULL,
    Fld_Name VARCHAR(100) NOT NULL, Fld_SourceQuery TEXT NULL, Fld_ControlQuery TEXT NULL, Fld_NavigationQuery TEXT NULL);
INSERT INTO Tbl_Jobs VALUES(1, 'Programs and their callers', 'Which programs are called, how often and by how many callers');
INSERT INTO Tbl_Jobs VALUES(2, 'Copybook use', 'Which copybooks are used, and where');
INSERT INTO Tbl_Jobs VALUES(3, 'Table access', 'Which programs read or write which tables');
INSERT INTO Tbl_Jobs VALUES(4, 'Job step data sets', 'Which data sets each job step uses, under which DD names');
INSERT INTO Tbl_Jobs VALUES(5, 'Unresolved references', 'What the linking could not resolve');
INSERT INTO Tbl_JobSteps VALUES(1, 1, 1, 'Callers', 'SELECT Program, Calls, Callers FROM V_Callers ORDER BY Program', NULL,
    'SELECT Caller, CallerSource FROM V_Calls WHERE Called = ? ORDER BY Caller');
INSERT INTO Tbl_JobSteps VALUES(2, 2, 1, 'Copybooks', 'SELECT Copybook, IncludedIn, Source FROM V_CopybookUse ORDER BY Copybook, Source', NULL, NULL);
INSERT INTO Tbl_JobSteps VALUES(3, 3, 1, 'Tables', 'SELECT TableName, Source, Access FROM V_TableAccess ORDER BY TableName, Source', NULL, NULL);
INSERT INTO Tbl_JobSteps VALUES(4, 4, 1, 'Data sets', 'SELECT Job, Step, Program, DdName, DataSet, Access FROM V_JobStepDataSets ORDER BY Job, Step, DdName', NULL, NULL);
INSERT INTO Tbl_JobSteps VALUES(5, 5, 1, 'Unresolved', 'SELECT Source, Kind, Name, Line FROM V_Unresolved ORDER BY Source, Line', NULL, NULL);
-- End Jobs --

-- Begin Export sources --
--BEGIN_CSV: Sources
SELECT Source, LangId, Lines, Objects, McCabe FROM V_Sources ORDER BY Source
--END_CSV
-- End Export sources --

-- Begin Export callers --
--BEGIN_CSV: Callers
SELECT Program, Calls, Callers FROM V_Callers ORDER BY Program
--END_CSV
-- End Export callers --

-- Begin Export copybook use --
--BEGIN_CSV: CopybookUse
SELECT Copybook, IncludedIn, Source FROM V_CopybookUse ORDER BY Copybook, IncludedIn, Source
--END_CSV
-- End Export copybook use --

-- Begin Export table access --
--BEGIN_CSV: TableAccess
SELECT TableName, Source, Access FROM V_TableAccess ORDER BY TableName, Source, Access
--END_CSV
-- End Export table access --

-- Begin Export job step data sets --
--BEGIN_CSV: JobStepDataSets
SELECT Job, Step, Program, DdName, DataSet, Access FROM V_JobStepDataSets ORDER BY Job, Step, DdName
--END_CSV
-- End Export job step data sets --

-- Begin Export unresolved --
--BEGIN_CSV: Unresolved
SELECT Source, Kind, Name, Line FROM V_Unresolved ORDER BY Source, Line, Name
--END_CSV
-- End Export unresolved --
