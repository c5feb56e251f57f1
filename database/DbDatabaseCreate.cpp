// CDbDatabase: creating the analysis database, or cleaning one that this
// program made, in each dialect.
#include "database/DbDatabase.h"

#include "database/DbBulk.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The procedure that drops every view of a SQL Server database.
constexpr const char* SQLSERVER_DROP_VIEWS_IF_THERE =
    "IF EXISTS (SELECT * FROM sys.objects WHERE object_id = OBJECT_ID(N'[dbo].[DropViews]') AND type in (N'P', "
    "N'PC'))\nDROP PROCEDURE [dbo].[DropViews]\n";
constexpr const char* SQLSERVER_CREATE_DROP_VIEWS =
    "CREATE PROCEDURE DropViews\nAS\nBEGIN\n   DECLARE @strSql VARCHAR(MAX)\n\n   SET @strSql = ''\n"
    "   SELECT @strSql = @strSql + 'DROP VIEW ' + name + '; '\n   FROM sys.views\n\n   EXEC (@strSql)\nEND";

// The schema a PostgreSQL database is built in: the database's name with
// this suffix (its end cut where the system's limit of a name requires).
constexpr const char* PG_BUILD_SUFFIX = "_build";

// The marker table's one column.
constexpr const char* MARKER_COLUMNS = "(Fld_Program VARCHAR(50) NULL)";

// A name from a catalogue, quoted whatever it holds.
CStdString QuoteCatalogName(const CStdString& name, DbDialect dialect)
{
    CStdString text(name);
    if (dialect == DBDIALECT_SQLSERVER)
    {
        text.Replace("]", "]]");
        return CStdString("[") + text + "]";
    }
    text.Replace("\"", "\"\"");
    return CStdString("\"") + text + "\"";
}

void WarnNotDropped(const CStdString& kind, const CStdString& name, const CStdString& reason)
{
    CKivRunTimeInfo::GetShell().Warning("Can't drop %s %s: %s", kind.GetString(), name.GetPrintable().GetString(),
                                        reason.GetString());
}

} // namespace

bool CDbDatabase::CreateDatabase(const CStdString& name, bool bOverwrite, const CStdString& directory)
{
    CStdString error;
    if (!NDbSql::CheckName(name, m_dialect, error))
        return Fail(error);
    switch (m_dialect)
    {
    case DBDIALECT_SQLSERVER:
        return CreateSqlServer(name, bOverwrite, directory);
    case DBDIALECT_SQLITE:
        return CreateSqlite(name, bOverwrite);
    case DBDIALECT_POSTGRESQL:
        return CreatePostgres(name, bOverwrite);
    default:
        return Fail("The database is not connected");
    }
}

bool CDbDatabase::CreateMarker(const CStdString& schema)
{
    CStdString table;
    if (m_dialect == DBDIALECT_SQLSERVER)
        table = schema.IsEmpty() ? CStdString(DB_MARKER_TABLE)
                                 : NDbSql::QuoteName(schema, m_dialect) + ".[dbo]." + DB_MARKER_TABLE;
    else
        table = NDbSql::QualifiedName(schema, DB_MARKER_TABLE, m_dialect);
    return Run(CStdString::StdFormat("CREATE TABLE %s%s", table.GetString(), MARKER_COLUMNS));
}

// ---- SQL Server --------------------------------------------------------------------------------------

bool CDbDatabase::DropProceduresAndFunctions()
{
    CStdArray<CStdString::CStringArray> rows;
    CStdString error;
    // Whole names: a name cut short would name nothing.
    if (!QueryTexts("SELECT name, type FROM sys.objects WHERE type IN ('P', 'FN')", rows, error))
        return Fail(error);
    for (const CStdString::CStringArray& row : rows)
    {
        if (row.GetSize() < 2)
            continue;
        CStdString type(row[1]);
        type.Trim();
        const CStdString kind = type == "P" ? "PROCEDURE" : "FUNCTION";
        const CStdString drop =
            CStdString::StdFormat("DROP %s %s", kind.GetString(), QuoteCatalogName(row[0], m_dialect).GetString());
        if (!RunStatement(drop, error))
            WarnNotDropped(kind, row[0], error);
    }
    return true;
}

bool CDbDatabase::CleanSqlServer(const CStdString& name, bool bOverwrite)
{
    CStdString::CStringArray tables;
    CStdString reason;
    if (!QueryColumn("SELECT name FROM sys.tables", tables))
        return false;
    if (!MayClean(tables, bOverwrite, name, reason))
        return Fail(reason);
    // The procedure that a cleaning before made is dropped with the others
    // at the end; one left behind is dropped here, so cleaning works again.
    if (!Run(SQLSERVER_DROP_VIEWS_IF_THERE) || !Run(SQLSERVER_CREATE_DROP_VIEWS) || !Run("EXEC DropViews") ||
        !Run("EXEC sp_MSforeachtable @command1 = \"DROP TABLE ?\""))
        return false;
    if (!DropProceduresAndFunctions())
        return false;
    return Run("DBCC ShrinkFile(1, 1)") && Run("DBCC ShrinkFile(2, 1)") && CreateMarker(CStdString());
}

bool CDbDatabase::CreateSqlServer(const CStdString& name, bool bOverwrite, const CStdString& directory)
{
    const CStdString quoted = NDbSql::QuoteName(name, m_dialect);
    CStdString error;
    const bool bExists = bOverwrite && RunStatement(CStdString::StdFormat("USE %s", quoted.GetString()), error);
    if (bExists)
    {
        if (!CleanSqlServer(name, bOverwrite))
            return false;
    }
    else
    {
        CStdString create = CStdString::StdFormat("CREATE DATABASE %s", quoted.GetString());
        const CStdPath folder(directory, true);
        if (!directory.IsEmpty() && folder.Exists())
        {
            CStdPath data(folder), log(folder);
            data.SetFileName(name + ".mdf");
            log.SetFileName(name + "_log.ldf");
            create.AppendFormat(
                " ON (NAME = %s, FILENAME = %s, FILEGROWTH = 10%%, SIZE = 100MB) LOG ON (NAME = %s, "
                "FILENAME = %s)",
                NDbSql::QuoteText(name + ".mdf").GetString(), NDbSql::QuoteText(data.GetPath()).GetString(),
                NDbSql::QuoteText(name + "_log.ldf").GetString(), NDbSql::QuoteText(log.GetPath()).GetString());
        }
        else if (!directory.IsEmpty())
            CKivRunTimeInfo::GetShell().Warning("%s", "Invalid database directory path. Continuing with default.");
        if (!Run(create))
            return false;
        if (directory.IsEmpty() &&
            !Run(CStdString::StdFormat("ALTER DATABASE %s MODIFY FILE (NAME = %s, FILEGROWTH = 10%%, SIZE = 100MB)",
                                       quoted.GetString(), quoted.GetString())))
            return false;
        if (!CreateMarker(name))
            return false;
    }
    // The recovery model of the analysis database itself (not of the data
    // source's current database, which may be master).
    return Run(CStdString::StdFormat("ALTER DATABASE %s COLLATE Latin1_General_CI_AS", quoted.GetString())) &&
           Run(CStdString::StdFormat("ALTER DATABASE %s SET RECOVERY SIMPLE", quoted.GetString())) &&
           Run(CStdString::StdFormat("ALTER DATABASE %s SET RECOVERY BULK_LOGGED", quoted.GetString()));
}

// ---- SQLite ---------------------------------------------------------------------------------------------

bool CDbDatabase::DropSqliteObjects()
{
    CStdArray<CStdString::CStringArray> objects;
    CStdString error;
    // Triggers and views before the tables they stand on.
    if (!QueryTexts("SELECT type, name FROM sqlite_master WHERE type IN ('trigger', 'view', 'table') AND name NOT "
                    "LIKE 'sqlite%' ORDER BY CASE type WHEN 'trigger' THEN 0 WHEN 'view' THEN 1 ELSE 2 END",
                    objects, error))
        return Fail(error);
    for (const CStdString::CStringArray& object : objects)
    {
        CStdString kind(object[0]);
        kind.MakeUpper();
        const CStdString drop = CStdString::StdFormat("DROP %s IF EXISTS %s", kind.GetString(),
                                                      QuoteCatalogName(object[1], m_dialect).GetString());
        if (!RunStatement(drop, error))
            WarnNotDropped(kind, object[1], error);
    }
    // The file gives its free pages back, as a server's shrink would.
    if (!objects.IsEmpty())
        RunStatement("VACUUM", error);
    return true;
}

bool CDbDatabase::CheckSqliteWritable()
{
    const CStdString file = GetSqliteFile();
    std::string host;
    CHostFileSystem::ToHostPath(file.GetString(), host);
    // A database built anew takes the place of the file, which is only read
    // until then (a write, even of nothing, changes its header and time):
    // the file system says whether the file could be written.
    if (m_pBuild != nullptr)
    {
        if (::access(host.c_str(), F_OK) != 0 || ::access(host.c_str(), W_OK) == 0)
            return true;
        return Fail(CStdString::StdFormat("The database file '%s' cannot be written: %s",
                                          file.GetPrintable().GetString(), std::strerror(errno)));
    }
    // The user version is written back as it is: a write that changes
    // nothing, which a database opened read-only refuses.
    CStdArray<CStdString::CStringArray> rows;
    CStdString error;
    if (!QueryTexts("PRAGMA user_version", rows, error))
        return Fail(error);
    const long nVersion = rows.IsEmpty() || rows[0].IsEmpty() ? 0 : std::strtol(rows[0][0].GetString(), nullptr, 10);
    if (m_odbc.Execute(CStdString::StdFormat("PRAGMA user_version = %ld", nVersion), error))
        return true;
    // The system's reason first where the file itself is not writable.
    if (::access(host.c_str(), F_OK) == 0 && ::access(host.c_str(), W_OK) != 0)
        error = CStdString(std::strerror(errno)) + " (" + error + ")";
    return Fail(CStdString::StdFormat("The database file '%s' cannot be written: %s", file.GetPrintable().GetString(),
                                      error.GetString()));
}

bool CDbDatabase::CreateSqlite(const CStdString& name, bool bOverwrite)
{
    CStdString::CStringArray tables;
    CStdString reason;
    if (!QueryColumn("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", tables))
        return false;
    if (!MayClean(tables, bOverwrite, name, reason))
        return Fail(reason);
    // Before anything is dropped or replaced: a file that cannot be written
    // would fail every drop, then the marker.
    if (!CheckSqliteWritable())
        return false;
    // A database built anew replaces this one whole: it gets the marker.
    if (m_pBuild != nullptr)
        return CreateMarker(CStdString());
    // A database of this program's is emptied whole on a connection of the
    // library's own: dropping its objects one by one reads every page of
    // them. Where that cannot be done (an in-memory database, a file the
    // library cannot open) or leaves something, the objects are dropped.
    CStdString::CStringArray left;
    CStdString error;
    const bool bEmptied = !tables.IsEmpty() && CDbSqliteSink::EmptyFile(GetSqliteFile(), error) &&
                          QueryColumn("SELECT name FROM sqlite_master", left) && left.IsEmpty();
    if (!bEmptied && !DropSqliteObjects())
        return false;
    return CreateMarker(CStdString());
}

// ---- PostgreSQL -------------------------------------------------------------------------------------------

bool CDbDatabase::CheckPostgresSchema(const CStdString& name, bool bOverwrite, bool& bExists)
{
    CStdString schema(name);
    schema.MakeLower();
    CStdString::CStringArray found, tables;
    CStdString reason;
    if (!QueryColumn(CStdString("SELECT nspname FROM pg_namespace WHERE nspname = ") + NDbSql::QuoteText(schema),
                     found))
        return false;
    bExists = !found.IsEmpty();
    if (!bExists)
        return true;
    if (!QueryColumn(CStdString("SELECT tablename FROM pg_tables WHERE schemaname = ") + NDbSql::QuoteText(schema),
                     tables))
        return false;
    return MayClean(tables, bOverwrite, name, reason) || Fail(reason);
}

bool CDbDatabase::CreatePostgres(const CStdString& name, bool bOverwrite)
{
    bool bExists = false;
    if (!CheckPostgresSchema(name, bOverwrite, bExists))
        return false;
    if (m_bPgRebuildPending)
    {
        m_bPgRebuildReplaces = bExists;
        return BeginPostgresBuild(name);
    }
    // Everything of the schema goes with it: tables, views, functions.
    if (bExists &&
        !Run(CStdString::StdFormat("DROP SCHEMA %s CASCADE", NDbSql::QuoteName(name, m_dialect).GetString())))
        return false;
    return Run(CStdString::StdFormat("CREATE SCHEMA %s", NDbSql::QuoteName(name, m_dialect).GetString())) &&
           CreateMarker(name);
}

CStdString CDbDatabase::GetPostgresBuildSchema(const CStdString& name)
{
    const SDbDialectInfo* pInfo = DbFindDialect(DBDIALECT_POSTGRESQL);
    const int nSuffix = static_cast<int>(std::strlen(PG_BUILD_SUFFIX));
    const int nKept = pInfo != nullptr ? pInfo->nMaxIdentifier - nSuffix : name.GetLength();
    return (name.GetLength() > nKept ? name.Left(nKept) : name) + PG_BUILD_SUFFIX;
}

bool CDbDatabase::BeginPostgresBuild(const CStdString& name)
{
    m_bPgRebuildPending = false;
    const CStdString build = GetPostgresBuildSchema(name);
    const CStdString quoted = NDbSql::QuoteName(build, m_dialect);
    // A build that a run before left behind carries the marker: it goes.
    bool bExists = false;
    if (!CheckPostgresSchema(build, true, bExists) ||
        (bExists && !Run(CStdString::StdFormat("DROP SCHEMA %s CASCADE", quoted.GetString()))) ||
        !Run(CStdString::StdFormat("CREATE SCHEMA %s", quoted.GetString())))
        return false;
    m_strBuildSchema = build;
    m_strRebuildName = name;
    return CreateMarker(build);
}

bool CDbDatabase::FinishPostgresBuild(RebuildEnd end)
{
    const CStdString build = m_strBuildSchema;
    const CStdString name = m_strRebuildName;
    m_strBuildSchema.Empty();
    m_strRebuildName.Empty();
    if (end == REBUILD_KEEP)
        return PutPostgresBuildInPlace(build, name);
    CStdString error;
    const bool bDropped = DropSchema(build, error);
    // Later statements read the database itself again.
    Use(name);
    if (end == REBUILD_FAILED)
        return Fail(CStdString::StdFormat(m_bPgRebuildReplaces ? "The database '%s' stays as it was: the upload "
                                                                 "failed before its new database was complete"
                                                               : "No database '%s' was made: the upload failed "
                                                                 "before its new database was complete",
                                          name.GetString()));
    return bDropped || Fail(error);
}

bool CDbDatabase::PutPostgresBuildInPlace(const CStdString& build, const CStdString& name)
{
    // The old schema goes and the new one takes its name in one transaction:
    // whoever reads the database sees the one or the other, whole.
    CStdString error, ignored;
    bool bMoved = m_odbc.SetAutoCommit(false, error);
    if (bMoved)
    {
        bMoved = RunStatement(CStdString::StdFormat("DROP SCHEMA IF EXISTS %s CASCADE",
                                                    NDbSql::QuoteName(name, m_dialect).GetString()),
                              error) &&
                 RunStatement(CStdString::StdFormat("ALTER SCHEMA %s RENAME TO %s",
                                                    NDbSql::QuoteName(build, m_dialect).GetString(),
                                                    NDbSql::QuoteName(name, m_dialect).GetString()),
                              error);
        CStdString endError;
        const bool bEnded = m_odbc.EndTransaction(bMoved, endError);
        if (bMoved && !bEnded)
        {
            bMoved = false;
            error = endError;
        }
        m_odbc.SetAutoCommit(true, ignored);
    }
    if (!bMoved)
        DropSchema(build, ignored);
    const bool bUsed = Use(name);
    if (!bMoved)
        return Fail(CStdString::StdFormat("The database '%s' stays as it was: its new database could not take its "
                                          "place: %s",
                                          name.GetString(), error.GetString()));
    return bUsed;
}

bool CDbDatabase::DropSchema(const CStdString& schema, CStdString& error)
{
    return RunStatement(
        CStdString::StdFormat("DROP SCHEMA IF EXISTS %s CASCADE", NDbSql::QuoteName(schema, m_dialect).GetString()),
        error);
}
