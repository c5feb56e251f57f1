// Bulk loads: rows of a table definition into a table of the database, each
// backend by its own fast path, all rows in one transaction.
//
//  - SQLite: the SQLite library on the database file of the connection, one
//    prepared INSERT bound row by row (the ODBC driver prepares every
//    statement again and is several times slower);
//  - PostgreSQL: COPY ... FROM STDIN through libpq's copy protocol, the rows
//    in COPY's text format (never COPY through the ODBC driver, which hangs
//    on it); identity columns keep the values of the rows and their
//    sequences are moved past them;
//  - any other system: a prepared INSERT over the ODBC connection.
//
// A sink counts the rows the database took; the caller compares that with
// the rows it put. A failure rolls the whole load back, so a table is loaded
// whole or not at all. Texts travel as Windows-1252 bytes (PostgreSQL's
// client encoding WIN1252).
#pragma once

#include "base/StdString.h"
#include "database/DbField.h"
#include "database/DbTable.h"

#include <cstdint>

class CDbOdbcConnection;
class CDbSqliteBuild;

// Is an SQLite result code (basic or extended) a refusal of the database
// file by the system (an I/O error, a full disk, a file that cannot be opened
// or reads back damaged) rather than a fault of the statement?
bool DbIsSqliteFileFailure(int nResultCode);

class CDbRowSink
{
public:
    virtual ~CDbRowSink();
    // Starts the load into the table (the definition's name and columns).
    virtual bool Begin(const CDbTable& table, CStdString& error) = 0;
    // One row: one field per column.
    virtual bool Put(const CDbField* fields, CStdString& error) = 0;
    // Commits (or, without bCommit, rolls back); the rows the database took.
    virtual bool Finish(bool bCommit, int64_t& nRows, CStdString& error) = 0;
};

// The SQLite library on a database file.
class CDbSqliteSink : public CDbRowSink
{
public:
    // Empties the database file on a connection of its own: no table, view,
    // index or trigger left, its pages given back, its journal mode kept.
    // Much faster than dropping each object, whose pages are each read to be
    // freed; a connection open on the file reads the empty schema at its next
    // statement.
    static bool EmptyFile(const CStdString& file, CStdString& error);

    explicit CDbSqliteSink(const CStdString& file) : m_strFile(file) {}
    // A load into a database built anew, on the build's connection; a
    // failure of its file breaks the build.
    explicit CDbSqliteSink(CDbSqliteBuild& build);
    ~CDbSqliteSink() override;
    bool Begin(const CDbTable& table, CStdString& error) override;
    bool Put(const CDbField* fields, CStdString& error) override;
    bool Finish(bool bCommit, int64_t& nRows, CStdString& error) override;

private:
    void Close();
    // The reason of the last call's failure (noted by the build when the
    // system refused its file).
    CStdString Message(const char* pszWhat);

    bool Open(CStdString& error);

    CStdString m_strFile;
    const CDbTable* m_pTable = nullptr;
    void* m_pDb = nullptr;              // sqlite3*
    bool m_bOwnDb = true;               // opened on the file by the sink itself
    CDbSqliteBuild* m_pBuild = nullptr; // the build loaded into, not owned
    void* m_pStatement = nullptr;       // sqlite3_stmt*
    int64_t m_nRows = 0;
};

// The embedded database made anew in a file beside the one it replaces. The
// upload builds every table, row and index of a run into it, with nothing
// synced and the rollback journal in memory (a failed statement still rolls
// back), and puts it in the place of the database only once it is complete:
// each page is written once, not first into a log. The database is made
// again by every run, so the file needs no safety against a crash while it
// is built; a run that breaks off leaves the database of the run before,
// and the next build starts its file afresh.
//
// A build whose file the system refused once (an I/O error, a full disk, a
// limit of the file size) is broken: whatever later statements do, it never
// takes the database's place.
class CDbSqliteBuild
{
public:
    // The database file to replace (a host path).
    explicit CDbSqliteBuild(const CStdString& file) : m_strFile(file) {}
    CDbSqliteBuild(const CDbSqliteBuild&) = delete;
    CDbSqliteBuild& operator=(const CDbSqliteBuild&) = delete;
    // Gives the build up: its file goes.
    ~CDbSqliteBuild();

    // Starts the file afresh and opens the connection on it.
    bool Open(CStdString& error);
    // A statement on the build's connection.
    bool Execute(const CStdString& sql, CStdString& error);
    void* GetConnection() const noexcept { return m_pDb; } // sqlite3*
    // Closes the connection and renames the file over the database. Nothing
    // may have the database open: its write-ahead log and shared-memory
    // index, which would be taken for the new file's, are removed first. A
    // broken build is refused with the failure that broke it.
    bool Replace(CStdString& error);
    // The first failure of the file that the system caused, naming the file
    // and the system's reason; empty while the build is whole.
    const CStdString& GetBroken() const noexcept { return m_strBroken; }
    // Breaks the build with that failure (the first one is kept).
    void NoteBroken(const CStdString& error);
    // Closes the connection and removes the file.
    void Abandon();
    // The file the database is built in: the database's name with this suffix.
    static constexpr const char* BUILD_SUFFIX = "-build";

private:
    void Close();
    CStdString BuildFile() const { return m_strFile + BUILD_SUFFIX; }

    CStdString m_strFile;
    void* m_pDb = nullptr; // sqlite3*
    CStdString m_strBroken;
};

// libpq's copy protocol on a PostgreSQL connection beside the ODBC one.
class CDbPgCopySink : public CDbRowSink
{
public:
    // Opens a libpq connection (PGconn*) with libpq's keywords and values
    // (host, port, dbname, user, password, ...) and the client encoding
    // WIN1252; null with the reason (the password never in it).
    static void* Connect(const CStdString::CStringArray& keywords, const CStdString::CStringArray& values,
                         CStdString& error);
    static void Disconnect(void* pConnection);

    // A load on the open connection into a table of the schema (empty: the
    // search path).
    CDbPgCopySink(void* pConnection, const CStdString& schema) : m_pConnection(pConnection), m_strSchema(schema) {}
    ~CDbPgCopySink() override;
    bool Begin(const CDbTable& table, CStdString& error) override;
    bool Put(const CDbField* fields, CStdString& error) override;
    bool Finish(bool bCommit, int64_t& nRows, CStdString& error) override;

    // The COPY text of one field (escaped; \N for NULL) appended to a line.
    static void AppendCopyField(CStdString& line, const CDbField& field);

private:
    bool Send(CStdString& error);
    bool MoveIdentities(CStdString& error);
    // Ends a COPY that is still open with an error, so nothing of it stays.
    void Abort();

    void* m_pConnection; // PGconn*, not owned
    CStdString m_strSchema;
    const CDbTable* m_pTable = nullptr;
    bool m_bCopying = false;
    CStdString m_buffer;
    int64_t m_nPut = 0;
};

// Prepared INSERTs over the ODBC connection, in one transaction.
class CDbOdbcSink : public CDbRowSink
{
public:
    CDbOdbcSink(CDbOdbcConnection* pConnection, const CStdString& schema, int nDialect);
    bool Begin(const CDbTable& table, CStdString& error) override;
    bool Put(const CDbField* fields, CStdString& error) override;
    bool Finish(bool bCommit, int64_t& nRows, CStdString& error) override;

private:
    CDbOdbcConnection* m_pConnection;
    CStdString m_strSchema;
    int m_nDialect;
    const CDbTable* m_pTable = nullptr;
    CStdString m_strInsert;
    int64_t m_nRows = 0;
    bool m_bOpen = false;
};
