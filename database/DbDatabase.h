// CDbDatabase: the program's one connection to the analysis database.
//
// The database is reached through ODBC with the project's "Database Server
// Name": a data source name or a whole connection string. The connection
// takes its dialect from the driver's name of the system (CDbDialect):
//
//  - SQLite, the embedded default: a database file (the connection string's
//    "Database"; its folder is made when missing). "Database Name" only
//    names it in messages.
//  - PostgreSQL, a server a team shares: "Database Name" is a schema in the
//    database the connection opens; Use sets the search path to it.
//  - SQL Server: the T-SQL of the scripts (CREATE DATABASE, USE, BULK
//    INSERT), as its texts stand.
//
// Over this connection the upload creates or cleans the database, creates
// the tables of "create.sql" and the keys and indexes of "indices.sql" (in
// the dialect: CreateScriptTable, ExecuteIndexBlock), loads table files and
// CSV files (each backend's bulk path, see CDbRowSink; the definitions come
// from the create script run before), and the enhance job runs query
// batches, exports query results as CSV files and reads rows
// (NewRecordSet).
//
// "Overwrite Database" cleans only a database that this program made: one
// that holds the marker table DB_MARKER_TABLE (or no table at all); every
// database it makes gets the marker. Cleaning drops every view, table,
// procedure and function, works on a database cleaned before, and warns
// about each object it could not drop.
//
// Every operation reports failure by a false result and leaves the reason in
// the error text (the last failure's; success does not clear it); apart from
// warnings about the database directory and what cleaning could not drop,
// nothing is written to the run-time message store. The connection string
// is never shown: messages name the system and the database only, and a
// password a driver repeats in its message is masked.
//
// The connection is used by the job thread of a run only; it has no lock.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "database/DbConnectString.h"
#include "database/DbDialect.h"
#include "database/DbOdbc.h"
#include "database/DbRecordSet.h"
#include "database/DbTable.h"

#include <cstdint>
#include <initializer_list>
#include <memory>

class CDbRowSink;
class CDbSqliteBuild;

// The table every database this program makes carries.
constexpr const char* DB_MARKER_TABLE = "Tbl_VelderMigrixMarker";

class CDbDatabase
{
public:
    CDbDatabase();
    CDbDatabase(const CDbDatabase&) = delete;
    CDbDatabase& operator=(const CDbDatabase&) = delete;
    virtual ~CDbDatabase();

    // May the database whose tables are listed be cleaned? True when it has
    // no table or holds the marker table and overwrite is on; else false
    // with the reason.
    static bool MayClean(const CStdString::CStringArray& tables, bool bOverwrite, const CStdString& name,
                         CStdString& reason);
    // The file of the embedded database that a data source (as Connect
    // takes it) names: its "Database" value, or the path of a "file:" URI;
    // empty when it names another system, no file or a database in memory.
    static CStdString FindSqliteFile(const CStdString& dataSource);

    // ---- the connection ----------------------------------------------------------------------
    // How Connect opens an embedded database's file.
    enum ConnectMode
    {
        CONNECT_READ_WRITE,
        // For an upload that builds the database anew (BeginRebuild): the
        // last good database is only read, so that a run that fails or is
        // refused leaves its file byte for byte and its time as they were.
        // The file is opened read-only; a file that does not exist is not
        // made (an empty database in memory stands for it). Putting the new
        // database in place connects read-write.
        CONNECT_TO_REBUILD
    };
    // A data source name, or a connection string (a text with '='). An
    // embedded database file that holds tables and not the marker table is
    // refused before anything is written to it; a server that does not
    // answer within the login time-out is refused with a message that says
    // so.
    bool Connect(const CStdString& dataSource, ConnectMode mode = CONNECT_READ_WRITE);
    // What the connection reaches, for messages: "database file '<path>'",
    // "database '<name>' on server '<host>'" or "data source '<name>'"
    // (empty before a connection was tried). Every error of this class
    // names it, where the error does not name the file already.
    CStdString DescribeDatabase() const;
    // The seconds a connection waits for the server to answer
    // (CDbOdbcConnection::DEFAULT_LOGIN_TIMEOUT unless set; 0: for ever).
    void SetLoginTimeout(int nSeconds) { m_odbc.SetLoginTimeout(nSeconds); }
    virtual bool IsOpen() const { return m_odbc.IsOpen(); }
    void SetQueryTimeout(int nSeconds) { m_odbc.SetTimeout(nSeconds); }
    void Close();
    DbDialect GetDialect() const noexcept { return m_dialect; }
    CStdString GetDialectName() const;
    const CStdString& GetError() const noexcept { return m_strError; }

    // ---- statements ---------------------------------------------------------------------------
    // A statement or batch as it stands; result rows are dropped. SQLite runs
    // the statements of a batch one after the other.
    bool ExecuteSql(const CStdString& sql);
    // A statement with '?' marks and one bound value each.
    bool ExecuteBound(const CStdString& sql, std::initializer_list<const CDbField*> values);
    // Did the last statement fail because the system refused the embedded
    // database's file (an I/O error, a full disk)? Its error then names the
    // file.
    bool IsFileRefused() const noexcept { return m_bFileRefused; }
    // Makes the database (schema, file) the one later statements use.
    bool Use(const CStdString& name);
    // Creates the database, or cleans it when overwrite is set and it
    // exists (and may be cleaned); does not switch to it.
    bool CreateDatabase(const CStdString& name, bool bOverwrite, const CStdString& directory);
    // Drops the procedures and functions of the current database (SQL
    // Server); each failure is a warning. False when they cannot be listed.
    bool DropProceduresAndFunctions();

    // ---- building the embedded database anew ------------------------------------------------------
    // How a build ends: put in place, given up quietly (cancelled, or nothing
    // was built yet), or given up because the upload failed.
    enum RebuildEnd
    {
        REBUILD_KEEP,
        REBUILD_DROP,
        REBUILD_FAILED
    };
    // The upload builds the database anew beside the last good one, which
    // stays whole until the new one takes its place:
    //  - SQLite: in a file of its own (CDbSqliteBuild): from BeginRebuild on,
    //    statements, table definitions, loads and index blocks go to that
    //    file, and CreateDatabase only checks that the database may be
    //    cleaned and marks the new file as this program's. FinishRebuild puts
    //    the file in the place of the database (the connection then reopens
    //    on it) or removes it. Queries still read the database until then.
    //  - PostgreSQL: in a schema of its own, the name with "_build"
    //    (GetPostgresBuildSchema), which CreateDatabase makes once it has
    //    checked that the database may be cleaned, and which Use of the
    //    database's name then means. FinishRebuild drops the database's
    //    schema and renames the build to it in one transaction, or drops the
    //    build.
    // A build the upload failed in, or whose file the system refused
    // (IsRebuildBroken), never takes the database's place: FinishRebuild then
    // fails with an error that names the database (its file), says that it
    // stays as it was, and gives the system's reason where the system refused
    // the build. Both do nothing (and succeed) for a SQL Server, for an
    // embedded database that is no file, and, FinishRebuild, when no build
    // was begun.
    bool BeginRebuild();
    bool FinishRebuild(RebuildEnd end);
    bool IsRebuilding() const noexcept;
    bool IsRebuildBroken() const;
    // The schema a PostgreSQL database of the name is built in.
    static CStdString GetPostgresBuildSchema(const CStdString& name);

    // ---- the scripts of a dump ------------------------------------------------------------------
    // A CREATE TABLE of "create.sql", in the dialect; the definition is kept
    // for the loads of the table's file.
    bool CreateScriptTable(const CStdString& statement);
    // The statement of an index block of "indices.sql", in the dialect.
    bool ExecuteIndexBlock(const CStdString& statement);
    // The definition of a table made by CreateScriptTable, or null.
    const CDbTable* FindTable(const CStdString& name) const;

    // ---- loads and exports ------------------------------------------------------------------------
    // Loads a table file into the table of that name; the order column is
    // for the SQL Server's BULK INSERT. Every row or none: a file cut inside
    // a row, or rows the database did not take, fail the load.
    bool BulkInsertNative(const CStdPath& file, const CStdString& table, const CStdString& orderColumn);
    // A delimited text file (SQL Server only).
    bool BulkInsertText(const CStdString& table, const CStdPath& file, const CStdString& fieldTerminator,
                        const CStdString& rowTerminator);
    // Creates a table named by the file's title from a CSV file and loads
    // its rows.
    bool LoadCsv(const CStdPath& file);
    // Writes the result of a query as a CSV file.
    bool ExportCsv(const CStdString& query, const CStdPath& file);
    // The rows the last load put into its table.
    int64_t GetLoadedRows() const noexcept { return m_nLoadedRows; }

    // A record set on this connection; the caller gives it back with
    // CDbRecordSet::Release.
    CDbRecordSet* NewRecordSet();
    // The number of rows of a table of the current database; false (the
    // reason in the error text) for a name the dialect refuses or a table
    // that cannot be read.
    bool CountRows(const CStdString& table, int& nRows);

protected:
    // The statement on the connection (test doubles replace these two and
    // IsOpen).
    virtual bool RunStatement(const CStdString& sql, CStdString& error);
    // The rows of a query as texts (NULL as "").
    virtual bool QueryTexts(const CStdString& sql, CStdArray<CStdString::CStringArray>& rows, CStdString& error);
    void SetDialect(DbDialect dialect) noexcept { m_dialect = dialect; }

private:
    // The error, naming the database (DescribeDatabase) when it does not.
    bool Fail(const CStdString& error);
    bool Run(const CStdString& sql);
    bool QueryColumn(const CStdString& sql, CStdString::CStringArray& texts);
    bool CreateSqlServer(const CStdString& name, bool bOverwrite, const CStdString& directory);
    bool CleanSqlServer(const CStdString& name, bool bOverwrite);
    bool CreateSqlite(const CStdString& name, bool bOverwrite);
    // Drops every table, view and trigger of the embedded database, one by one.
    bool DropSqliteObjects();
    bool CreatePostgres(const CStdString& name, bool bOverwrite);
    // Does the schema exist (bExists), and may it be cleaned? False, with
    // the reason, when it may not.
    bool CheckPostgresSchema(const CStdString& name, bool bOverwrite, bool& bExists);
    // Makes the build schema of the database (a leftover one dropped first).
    bool BeginPostgresBuild(const CStdString& name);
    bool FinishPostgresBuild(RebuildEnd end);
    bool PutPostgresBuildInPlace(const CStdString& build, const CStdString& name);
    bool DropSchema(const CStdString& schema, CStdString& error);
    // Renames the build over the database and reconnects to it.
    bool PutRebuildInPlace(CDbSqliteBuild& build);
    bool CreateMarker(const CStdString& schema);
    bool RunSqliteBatch(const CStdString& sql);
    bool PrepareSqlite(CStdString& error);
    // The embedded database's file: the "Database" value, or the path of a
    // "file:" URI (whose query, such as "?mode=ro", the library reads).
    CStdString GetSqliteFile() const;
    // A write that changes nothing; false, with one error naming the file
    // and the reason, for a database that cannot be written.
    bool CheckSqliteWritable();
    // Refuses (false, with the reason) an embedded database file that holds
    // tables and not the marker table, reading it only.
    bool CheckSqliteOwner();
    bool UseWriteAheadLog();
    // The connection string the driver gets: for CONNECT_TO_REBUILD and a
    // plain file of the embedded database, that file read-only (or memory).
    CStdString DriverConnectString(ConnectMode mode);
    // Closes the ODBC connection; the side files a read-only connection made
    // beside a file that had none (an empty log, its index) go with it.
    void Disconnect();
    CDbRowSink* NewSink(CStdString& error);
    bool Load(CDbRowSink& sink, const CDbTable& table, const CStdPath& file);

    CDbOdbcConnection m_odbc;
    CDbConnectString m_connect;
    DbDialect m_dialect = DBDIALECT_NONE;
    CStdString m_strSchema;                   // PostgreSQL: the schema of Use
    void* m_pPgConnection = nullptr;          // the libpq connection of the loads
    CStdArray<CDbTable> m_tables;             // the definitions of the create script
    std::unique_ptr<CDbSqliteBuild> m_pBuild; // the database built anew, between the two calls
    bool m_bPgRebuildPending = false;         // PostgreSQL: CreateDatabase makes a build schema
    CStdString m_strBuildSchema;              // PostgreSQL: the schema being built
    CStdString m_strRebuildName;              // PostgreSQL: the database it is to replace
    bool m_bPgRebuildReplaces = false;        // PostgreSQL: and that database exists
    int64_t m_nLoadedRows = 0;
    bool m_bFileRefused = false; // the last statement failed on the file
    bool m_bReadOnlyFile = false;  // the embedded database's file is open read-only
    bool m_bMadeSideFiles = false; // and its log and index were not there before
    CStdString m_strError;
};
