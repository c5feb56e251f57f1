// CDbDatabase: the connection, statements, the current database and the
// statements of the dump's scripts. Creating and cleaning a database is in
// DbDatabaseCreate.cpp, loads and exports in DbDatabaseLoad.cpp.
#include "database/DbDatabase.h"

#include "database/DbBulk.h"
#include "database/DbScript.h"
#include "platform/HostFileSystem.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

namespace {

// Does the connection string name the SQLite driver?
bool IsSqliteDriver(const CDbConnectString& connect)
{
    return connect.Get({"Driver"}).FindString("sqlite", 0, false) >= 0;
}

// The embedded database's file that the connection string names: the
// "Database" value, or the path of a "file:" URI.
CStdString SqliteFileOf(const CDbConnectString& connect)
{
    const CStdString database = connect.Get({"Database"});
    if (!database.StartsWith("file:", false))
        return database;
    const int nQuery = database.FindChar('?');
    return nQuery < 0 ? database.Mid(5) : database.Mid(5, nQuery - 5);
}

} // namespace

CDbDatabase::CDbDatabase() = default;

CStdString CDbDatabase::FindSqliteFile(const CStdString& dataSource)
{
    CDbConnectString connect(dataSource);
    connect.AddDataSourcePairs();
    if (!IsSqliteDriver(connect))
        return CStdString();
    const CStdString file = SqliteFileOf(connect);
    return file.IsEmpty() || file.GetAt(0) == ':' ? CStdString() : file;
}

CDbDatabase::~CDbDatabase()
{
    Close();
}

bool CDbDatabase::Fail(const CStdString& error)
{
    CStdString text(error);
    const CStdString database = DescribeDatabase();
    const int nQuote = database.FindChar('\'');
    if (nQuote >= 0 && text.Find(database.Mid(nQuote).GetString()) < 0)
        text.AppendFormat(" (%s)", database.GetString());
    m_strError = m_connect.MaskIn(text);
    return false;
}

CStdString CDbDatabase::DescribeDatabase() const
{
    if (IsSqliteDriver(m_connect))
    {
        const CStdString file = GetSqliteFile();
        return file.IsEmpty() ? CStdString()
                              : CStdString::StdFormat("database file '%s'", file.GetPrintable().GetString());
    }
    const CStdString database = m_connect.Get({"Database", "DBName"});
    const CStdString server = m_connect.Get({"Server", "Servername", "Host"});
    const CStdString source = m_connect.Get({"DSN"});
    if (!server.IsEmpty())
        return database.IsEmpty()
                   ? CStdString::StdFormat("server '%s'", server.GetString())
                   : CStdString::StdFormat("database '%s' on server '%s'", database.GetString(), server.GetString());
    if (!source.IsEmpty())
        return CStdString::StdFormat("data source '%s'", source.GetString());
    return database.IsEmpty() ? CStdString() : CStdString::StdFormat("database '%s'", database.GetString());
}

bool CDbDatabase::MayClean(const CStdString::CStringArray& tables, bool bOverwrite, const CStdString& name,
                           CStdString& reason)
{
    reason.Empty();
    if (tables.IsEmpty())
        return true;
    bool bMarked = false;
    for (const CStdString& table : tables)
        bMarked = bMarked || table.CompareNoCase(DB_MARKER_TABLE) == 0;
    if (!bOverwrite)
    {
        reason.Format("Database '%s' is not empty and \"Overwrite Database\" is off: nothing is changed.",
                      name.GetString());
        return false;
    }
    if (!bMarked)
    {
        reason.Format("Database '%s' was not created by this program (no table %s): it is not overwritten.",
                      name.GetString(), DB_MARKER_TABLE);
        return false;
    }
    return true;
}

CStdString CDbDatabase::GetDialectName() const
{
    const SDbDialectInfo* pInfo = DbFindDialect(m_dialect);
    return CStdString(pInfo != nullptr ? pInfo->pszDisplay : "");
}

// ---- the connection ----------------------------------------------------------------------------------

CStdString CDbDatabase::GetSqliteFile() const
{
    return SqliteFileOf(m_connect);
}

bool CDbDatabase::PrepareSqlite(CStdString& error)
{
    // The driver makes the file, not its folder.
    const CStdString file = GetSqliteFile();
    const int nSlash = file.ReverseFindChar('/');
    if (nSlash <= 0)
        return true;
    CStdPath folder(file.Left(nSlash + 1), true);
    if (folder.Exists() || folder.CreateDir())
        return true;
    error = folder.GetError();
    return false;
}

CStdString CDbDatabase::DriverConnectString(ConnectMode mode)
{
    m_bReadOnlyFile = m_bMadeSideFiles = false;
    const CStdString file = m_connect.Get({"Database"});
    if (mode != CONNECT_TO_REBUILD || !IsSqliteDriver(m_connect) || file.IsEmpty() || file.GetAt(0) == ':' ||
        file.StartsWith("file:", false))
        return m_connect.Format();
    CDbConnectString readOnly(m_connect);
    std::string host;
    CHostFileSystem::ToHostPath(file.GetString(), host);
    struct stat info = {};
    if (::stat(host.c_str(), &info) != 0)
    {
        // Nothing to read, and nothing is made before the new database.
        readOnly.Set("Database", ":memory:");
        return readOnly.Format();
    }
    // A URI's path: '%', '?' and '#' are escaped, the rest stands.
    CStdString uri("file:");
    for (int i = 0; i < file.GetLength(); ++i)
    {
        const char c = file[i];
        if (c == '%' || c == '?' || c == '#')
            uri.AppendFormat("%%%02X", static_cast<unsigned char>(c));
        else
            uri += c;
    }
    readOnly.Set("Database", uri + "?mode=ro");
    m_bReadOnlyFile = true;
    m_bMadeSideFiles = ::access((host + "-wal").c_str(), F_OK) != 0 && ::access((host + "-shm").c_str(), F_OK) != 0;
    return readOnly.Format();
}

void CDbDatabase::Disconnect()
{
    m_odbc.Disconnect();
    if (m_bReadOnlyFile && m_bMadeSideFiles)
    {
        // A read-only connection cannot fold its log into the file and leaves
        // the log (empty: it wrote nothing) and its index behind.
        std::string host;
        CHostFileSystem::ToHostPath(GetSqliteFile().GetString(), host);
        struct stat info = {};
        if (::stat((host + "-wal").c_str(), &info) == 0 && info.st_size == 0)
        {
            ::unlink((host + "-wal").c_str());
            ::unlink((host + "-shm").c_str());
        }
    }
    m_bReadOnlyFile = m_bMadeSideFiles = false;
}

bool CDbDatabase::Connect(const CStdString& dataSource, ConnectMode mode)
{
    Close();
    m_connect.Parse(dataSource);
    CStdString error;
    if (!m_connect.ResolveDriver(error) || (IsSqliteDriver(m_connect) && !PrepareSqlite(error)))
        return Fail(CStdString("Cannot connect to database: ") + error);
    if (!m_odbc.Connect(DriverConnectString(mode), error))
    {
        m_bReadOnlyFile = m_bMadeSideFiles = false;
        return Fail(CStdString("Cannot connect to database: ") + error);
    }
    m_connect.AddDataSourcePairs();
    const CStdString dbms = m_odbc.GetDbmsName();
    m_dialect = DbDialectFromDbmsName(dbms.GetString());
    if (m_dialect == DBDIALECT_NONE)
    {
        Disconnect();
        return Fail(CStdString::StdFormat("The database system '%s' is not supported (SQL Server, SQLite or "
                                          "PostgreSQL)",
                                          dbms.GetString()));
    }
    // Texts are Windows-1252 bytes; the server converts them.
    // Switching the embedded database to its write-ahead log writes the
    // file's header: a file of someone else's is refused first, and a file
    // only read is left in its mode.
    bool bReady = true;
    if (m_dialect == DBDIALECT_POSTGRESQL)
        bReady = Run("SET client_encoding TO 'WIN1252'") ||
                 Fail(CStdString("Cannot set the connection's text encoding: ") + m_strError);
    else if (m_dialect == DBDIALECT_SQLITE)
        bReady = CheckSqliteOwner() &&
                 (m_bReadOnlyFile || UseWriteAheadLog() ||
                  Fail(CStdString("Cannot switch the database to its write-ahead log: ") + m_strError));
    if (!bReady)
    {
        Disconnect();
        return false;
    }
    return true;
}

bool CDbDatabase::CheckSqliteOwner()
{
    CStdString::CStringArray tables;
    if (!QueryColumn("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'", tables))
        return Fail(CStdString("Cannot read the tables of the database: ") + m_strError);
    if (tables.IsEmpty() || std::any_of(tables.begin(), tables.end(), [](const CStdString& table) {
            return table.CompareNoCase(DB_MARKER_TABLE) == 0;
        }))
        return true;
    return Fail(CStdString::StdFormat("The database file '%s' was not created by this program (it holds tables and no "
                                      "table %s): nothing is written to it; choose another database or move the file",
                                      GetSqliteFile().GetPrintable().GetString(), DB_MARKER_TABLE));
}

bool CDbDatabase::UseWriteAheadLog()
{
    // The upload runs each table, script batch and index block as a
    // statement of its own. With the default rollback journal every one of
    // them syncs the journal and the file and deletes the journal; with a
    // write-ahead log a commit appends to the log, which is synced when it is
    // folded into the file. A crash of the program loses nothing committed;
    // a crash of the machine may lose the last commits, never the file's
    // consistency, and the database is made again by the next run.
    // The index script sorts tables of hundreds of thousands of rows: with
    // a page cache of 64 MB instead of 2 MB the sorts stay in memory.
    return Run("PRAGMA journal_mode = WAL") && Run("PRAGMA synchronous = NORMAL") && Run("PRAGMA cache_size = -65536");
}

void CDbDatabase::Close()
{
    m_pBuild.reset();
    // A schema being built is left to the next build, which drops it.
    m_bPgRebuildPending = false;
    m_strBuildSchema.Empty();
    m_strRebuildName.Empty();
    CDbPgCopySink::Disconnect(m_pPgConnection);
    m_pPgConnection = nullptr;
    Disconnect();
    m_tables.RemoveAll();
    m_strSchema.Empty();
    m_dialect = DBDIALECT_NONE;
}

// ---- statements -------------------------------------------------------------------------------------

bool CDbDatabase::RunStatement(const CStdString& sql, CStdString& error)
{
    if (m_pBuild != nullptr)
        return m_pBuild->Execute(sql, error);
    return m_odbc.Execute(sql, error);
}

bool CDbDatabase::Run(const CStdString& sql)
{
    CStdString error;
    m_bFileRefused = false;
    if (RunStatement(sql, error))
        return true;
    // A build names its file itself.
    if (m_pBuild == nullptr && m_dialect == DBDIALECT_SQLITE && DbIsSqliteFileFailure(m_odbc.GetNativeError()))
    {
        m_bFileRefused = true;
        error.AppendFormat(" (database file '%s')", GetSqliteFile().GetPrintable().GetString());
    }
    return Fail(error);
}

bool CDbDatabase::QueryTexts(const CStdString& sql, CStdArray<CStdString::CStringArray>& rows, CStdString& error)
{
    rows.RemoveAll();
    CDbRecordSet records(&m_odbc);
    if (!records.Open(sql))
    {
        error = records.GetError();
        return false;
    }
    for (; records.HasRow(); records.MoveNext())
    {
        CStdString::CStringArray row;
        for (int i = 0; i < records.GetFieldCount(); ++i)
        {
            CDbVariant value;
            records.GetFieldValue(i, value);
            row.Add(value.GetText());
        }
        rows.Add(row);
    }
    error = records.GetError();
    return error.IsEmpty();
}

bool CDbDatabase::QueryColumn(const CStdString& sql, CStdString::CStringArray& texts)
{
    texts.RemoveAll();
    CStdArray<CStdString::CStringArray> rows;
    CStdString error;
    if (!QueryTexts(sql, rows, error))
        return Fail(error);
    for (const CStdString::CStringArray& row : rows)
        texts.Add(row.IsEmpty() ? CStdString() : row[0]);
    return true;
}

bool CDbDatabase::RunSqliteBatch(const CStdString& sql)
{
    // One statement at a time: the SQLite driver refuses a batch that holds
    // a query. A statement ends at a ';' that completes it.
    CStdString statement;
    for (int i = 0; i < sql.GetLength(); ++i)
    {
        statement += sql[i];
        if (sql[i] != ';' || !sqlite3_complete(statement.GetString()))
            continue;
        if (!NDbScript::IsBlank(statement) && !Run(statement))
            return false;
        statement.Empty();
    }
    statement.Trim();
    return statement.IsEmpty() || NDbScript::IsBlank(statement) || Run(statement);
}

bool CDbDatabase::ExecuteSql(const CStdString& sql)
{
    if (m_dialect == DBDIALECT_SQLITE)
        return RunSqliteBatch(sql);
    return Run(sql);
}

bool CDbDatabase::ExecuteBound(const CStdString& sql, std::initializer_list<const CDbField*> values)
{
    CStdString error;
    return m_odbc.ExecuteBound(sql, values.begin(), static_cast<int>(values.size()), error) || Fail(error);
}

bool CDbDatabase::Use(const CStdString& name)
{
    CStdString error;
    if (!NDbSql::CheckName(name, m_dialect, error))
        return Fail(error);
    switch (m_dialect)
    {
    case DBDIALECT_SQLSERVER:
        return Run(CStdString::StdFormat("USE %s", NDbSql::QuoteName(name, m_dialect).GetString()));
    case DBDIALECT_POSTGRESQL:
    {
        // While the database is built anew, its statements go to the build.
        const CStdString& schema =
            !m_strBuildSchema.IsEmpty() && name.CompareNoCase(m_strRebuildName) == 0 ? m_strBuildSchema : name;
        if (!Run(CStdString::StdFormat("SET search_path TO %s", NDbSql::QuoteName(schema, m_dialect).GetString())))
            return false;
        m_strSchema = schema;
        return true;
    }
    default:
        // The embedded database is its file.
        return true;
    }
}

CDbRecordSet* CDbDatabase::NewRecordSet()
{
    return new CDbRecordSet(&m_odbc);
}

// ---- building the embedded database anew ---------------------------------------------------------------

bool CDbDatabase::BeginRebuild()
{
    if (m_dialect == DBDIALECT_POSTGRESQL)
    {
        // The schema is built by CreateDatabase, which knows its name.
        m_bPgRebuildPending = true;
        return true;
    }
    const CStdString file = m_connect.Get({"Database"});
    if (m_dialect != DBDIALECT_SQLITE || file.IsEmpty() || file.GetAt(0) == ':' || file.StartsWith("file:"))
        return true;
    m_pBuild = std::make_unique<CDbSqliteBuild>(file);
    CStdString error;
    if (!m_pBuild->Open(error))
    {
        m_pBuild.reset();
        return Fail(error);
    }
    return true;
}

bool CDbDatabase::IsRebuilding() const noexcept
{
    return m_pBuild != nullptr || !m_strBuildSchema.IsEmpty();
}

bool CDbDatabase::IsRebuildBroken() const
{
    return m_pBuild != nullptr && !m_pBuild->GetBroken().IsEmpty();
}

bool CDbDatabase::FinishRebuild(RebuildEnd end)
{
    m_bPgRebuildPending = false;
    if (!m_strBuildSchema.IsEmpty())
        return FinishPostgresBuild(end);
    if (m_pBuild == nullptr)
        return true;
    std::unique_ptr<CDbSqliteBuild> build(std::move(m_pBuild));
    const CStdString broken = build->GetBroken();
    if (end == REBUILD_KEEP && broken.IsEmpty())
        return PutRebuildInPlace(*build);
    build->Abandon();
    if (end == REBUILD_DROP && broken.IsEmpty())
        return true;
    const CStdString file = GetSqliteFile().GetPrintable();
    // A first upload leaves no file: there was none to keep.
    std::string host;
    CHostFileSystem::ToHostPath(GetSqliteFile().GetString(), host);
    struct stat info = {};
    if (::stat(host.c_str(), &info) != 0)
        return Fail(CStdString::StdFormat(
            "No database file '%s' was made: %s", file.GetString(),
            broken.IsEmpty() ? "the upload failed before its new database was complete"
                             : (CStdString("its new database could not be written: ") + broken).GetString()));
    if (broken.IsEmpty())
        return Fail(CStdString::StdFormat("The database file '%s' stays as it was: the upload failed before its new "
                                          "database was complete",
                                          file.GetString()));
    return Fail(CStdString::StdFormat("The database file '%s' stays as it was: its new database could not be "
                                      "written: %s",
                                      file.GetString(), broken.GetString()));
}

bool CDbDatabase::PutRebuildInPlace(CDbSqliteBuild& build)
{
    // The database's connection lets go of the file first: nothing may have
    // it open while it is replaced. The new database is this program's: it
    // is opened to be written.
    Disconnect();
    CStdString error;
    const bool bReplaced = build.Replace(error);
    CStdString reconnect;
    if (!m_odbc.Connect(m_connect.Format(), reconnect) || !UseWriteAheadLog())
        return Fail(CStdString("Cannot connect to database: ") + (reconnect.IsEmpty() ? m_strError : reconnect));
    return bReplaced || Fail(error);
}

// ---- the dump's scripts -------------------------------------------------------------------------------

const CDbTable* CDbDatabase::FindTable(const CStdString& name) const
{
    for (const CDbTable& table : m_tables)
        if (table.GetName().CompareNoCase(name) == 0)
            return &table;
    return nullptr;
}

bool CDbDatabase::CreateScriptTable(const CStdString& statement)
{
    CDbTable table;
    CStdString error, text;
    if (!NDbScript::ParseCreateTable(statement, table, error))
        return Fail(CStdString("Can't read the create statement: ") + error);
    if (!NDbSql::CreateTable(table, m_dialect, text, error))
        return Fail(error);
    if (!Run(text))
        return false;
    for (CDbTable& known : m_tables)
        if (known.GetName().CompareNoCase(table.GetName()) == 0)
        {
            known = table;
            return true;
        }
    m_tables.Add(table);
    return true;
}

bool CDbDatabase::ExecuteIndexBlock(const CStdString& statement)
{
    SDbIndexStatement index;
    CStdString::CStringArray statements;
    CStdString error;
    if (!NDbScript::ParseIndexStatement(statement, index, error))
        return Fail(CStdString("Can't read the index statement: ") + error);
    if (!NDbSql::IndexStatements(index, m_dialect, statements, error))
        return Fail(error);
    for (const CStdString& text : statements)
        if (!Run(text))
            return false;
    return true;
}

bool CDbDatabase::CountRows(const CStdString& table, int& nRows)
{
    nRows = 0;
    CStdString error;
    if (!NDbSql::CheckName(table, m_dialect, error))
        return Fail(error);
    CStdArray<CStdString::CStringArray> rows;
    const CStdString query = CStdString("SELECT COUNT(*) FROM ") + NDbSql::QuoteName(table, m_dialect);
    if (!QueryTexts(query, rows, error))
        return Fail(error);
    if (rows.IsEmpty() || rows[0].IsEmpty())
        return Fail(CStdString("No count for ") + table);
    nRows = rows[0][0].ToInt();
    return true;
}
