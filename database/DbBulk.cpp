/*
 * Takes rows of a table definition into the database through one of three sinks and can build an
 * SQLite file that replaces the old one. A caller runs Begin, then Put for each row, then Finish,
 * which ends the load and gives the row count. Begin keeps a pointer to the table definition, so
 * the definition must outlive the load. An SQLite sink either opens the file itself or borrows the
 * connection of a CDbSqliteBuild, to which it reports failures of the file. The build then refuses
 * to replace the database. The PostgreSQL calls go through a table of function pointers filled on
 * first use.
 */
#include "database/DbBulk.h"

#include "database/DbDialect.h"
#include "database/DbOdbc.h"

#include <dlfcn.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// How long the SQLite library waits for a lock the ODBC connection holds.
constexpr int SQLITE_BUSY_MILLISECONDS = 10000;
// COPY data goes to the server in pieces of about this many bytes: small
// enough that the server parses rows while the next ones are encoded.
constexpr int COPY_CHUNK = 64 << 10;

// The header holds the handles as void*, so its users need neither sqlite3.h nor libpq-fe.h. This
// cast and the two after it give the handles their types back.
sqlite3* Db(void* p)
{
    return static_cast<sqlite3*>(p);
}

sqlite3_stmt* Statement(void* p)
{
    return static_cast<sqlite3_stmt*>(p);
}

PGconn* Pg(void* p)
{
    return static_cast<PGconn*>(p);
}

// Did the last call fail because the system refused the database file?
bool IsFileFailure(sqlite3* pDb)
{
    // The library keeps the code of its most recent call on the connection, so this has to be
    // asked before another statement runs there.
    return DbIsSqliteFileFailure(sqlite3_errcode(pDb));
}

// The system's error number behind the last call's failure of the file, or
// 0. The library reports a full disk as SQLITE_FULL and forgets the number;
// the number of any other failed write stays with the file, while the
// library's own record of it is errno as it was when the failure was
// reported, after the statement was rolled back.
int SystemError(sqlite3* pDb)
{
    if ((sqlite3_errcode(pDb) & 0xff) == SQLITE_FULL)
        return ENOSPC;
    int nError = 0;
    // A number of 0 means that the file recorded no failure, so the library's own record is used
    // instead.
    if (sqlite3_file_control(pDb, "main", SQLITE_FCNTL_LAST_ERRNO, &nError) == SQLITE_OK && nError != 0)
        return nError;
    return sqlite3_system_errno(pDb);
}

// "<what>: <the library's message>" (without what: the message), and where
// the system refused the file (a full disk, a limit of the file size), which
// file and the system's reason.
CStdString SqliteMessage(sqlite3* pDb, const char* pszWhat)
{
    CStdString text = pszWhat != nullptr ? CStdString::StdFormat("%s: %s", pszWhat, sqlite3_errmsg(pDb))
                                         : CStdString(sqlite3_errmsg(pDb));
    // A database without a file, such as one in memory, has an empty name here. The plain message
    // is then all there is to say.
    const char* pszFile = sqlite3_db_filename(pDb, "main");
    if (!IsFileFailure(pDb) || pszFile == nullptr || *pszFile == '\0')
        return text;
    const int nSystem = SystemError(pDb);
    if (nSystem != 0)
        text.AppendFormat(" (database file '%s': %s)", pszFile, std::strerror(nSystem));
    else
        text.AppendFormat(" (database file '%s')", pszFile);
    return text;
}

// The PostgreSQL client library is loaded when a load into a PostgreSQL
// server first connects, not when the program starts: it pulls in some twenty
// libraries (TLS, Kerberos, LDAP) that every run would map and relocate, and
// most runs never reach a PostgreSQL server.
constexpr const char* PQ_LIBRARY = "libpq.so.5";

// decltype takes the types from libpq's header without calling the functions, so the pointers
// match the library's signatures and the program needs no link to libpq. The pointers may be used
// only while strError is empty, which Connect checks before it makes a connection.
struct PqCalls
{
    decltype(&::PQconnectdbParams) connectdbParams = nullptr;
    decltype(&::PQstatus) status = nullptr;
    decltype(&::PQerrorMessage) errorMessage = nullptr;
    decltype(&::PQfinish) finish = nullptr;
    decltype(&::PQexec) exec = nullptr;
    decltype(&::PQresultStatus) resultStatus = nullptr;
    decltype(&::PQresultErrorMessage) resultErrorMessage = nullptr;
    decltype(&::PQclear) clear = nullptr;
    decltype(&::PQputCopyData) putCopyData = nullptr;
    decltype(&::PQputCopyEnd) putCopyEnd = nullptr;
    decltype(&::PQgetResult) getResult = nullptr;
    decltype(&::PQcmdTuples) cmdTuples = nullptr;
    CStdString strError; // why the library could not be used; empty when it can
};

template <typename F>
void Resolve(void* handle, const char* pszName, F& f, CStdString& error)
{
    // A missing function leaves its pointer null. Only the first missing name is kept as the
    // error, and the later lookups still run.
    f = reinterpret_cast<F>(::dlsym(handle, pszName));
    if (f == nullptr && error.IsEmpty())
        error = CStdString::StdFormat("%s has no function %s", PQ_LIBRARY, pszName);
}

// The library's calls, loaded once for the process and kept to its end.
const PqCalls& Pq()
{
    static PqCalls calls;
    static std::once_flag once;
    // The first caller loads the library while other threads wait for it. A failure also counts as
    // done: the load is not tried again, and later callers find the same strError.
    std::call_once(once, [] {
        // RTLD_NOW binds the library's symbols at once, so an unresolved one is reported here and
        // not in the middle of a load. RTLD_LOCAL keeps its symbols out of the lookups of other
        // libraries.
        void* handle = ::dlopen(PQ_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
        {
            // dlerror clears its message when it is read, so it is called once and the pointer
            // kept. It may be null.
            const char* pszWhy = ::dlerror();
            calls.strError = CStdString::StdFormat("the PostgreSQL client library %s could not be loaded: %s",
                                                   PQ_LIBRARY, pszWhy != nullptr ? pszWhy : "unknown reason");
            return;
        }
        CStdString& error = calls.strError;
        Resolve(handle, "PQconnectdbParams", calls.connectdbParams, error);
        Resolve(handle, "PQstatus", calls.status, error);
        Resolve(handle, "PQerrorMessage", calls.errorMessage, error);
        Resolve(handle, "PQfinish", calls.finish, error);
        Resolve(handle, "PQexec", calls.exec, error);
        Resolve(handle, "PQresultStatus", calls.resultStatus, error);
        Resolve(handle, "PQresultErrorMessage", calls.resultErrorMessage, error);
        Resolve(handle, "PQclear", calls.clear, error);
        Resolve(handle, "PQputCopyData", calls.putCopyData, error);
        Resolve(handle, "PQputCopyEnd", calls.putCopyEnd, error);
        Resolve(handle, "PQgetResult", calls.getResult, error);
        Resolve(handle, "PQcmdTuples", calls.cmdTuples, error);
    });
    return calls;
}

// libpq ends its messages with a line break, which is trimmed so that the text can stand inside a
// longer message.
CStdString PgMessage(PGconn* pConnection)
{
    CStdString text(Pq().errorMessage(pConnection));
    text.TrimRight();
    return text;
}

// Runs a command on the libpq connection; false with the server's message.
bool PgRun(PGconn* pConnection, const CStdString& sql, CStdString& error)
{
    PGresult* pResult = Pq().exec(pConnection, sql.GetString());
    const ExecStatusType status = Pq().resultStatus(pResult);
    // A statement without rows reports PGRES_COMMAND_OK, while a SELECT such as the setval call of
    // MoveIdentities reports PGRES_TUPLES_OK. A null result reads as a fatal error in libpq and so
    // counts as a failure.
    const bool bOk = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!bOk)
    {
        // The message belongs to the result, so it is taken before the result is cleared.
        error = Pq().resultErrorMessage(pResult);
        error.TrimRight();
    }
    Pq().clear(pResult);
    return bOk;
}

} // namespace

// Extended codes carry the detail in the higher bytes. A failed write, for example, is 778
// (0x30A), and 778 & 0xff gives 10, which is SQLITE_IOERR. Codes such as a constraint violation or
// a busy database are not failures of the file and give false.
bool DbIsSqliteFileFailure(int nResultCode)
{
    // The primary code is the low byte of an extended one.
    switch (nResultCode & 0xff)
    {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return true;
    default:
        return false;
    }
}

CDbRowSink::~CDbRowSink() = default;

// ---- SQLite -------------------------------------------------------------------------------------------

CDbSqliteSink::CDbSqliteSink(CDbSqliteBuild& build) : m_pDb(build.GetConnection()), m_bOwnDb(false), m_pBuild(&build) {}

// A load that was begun but not finished is rolled back here by Close.
CDbSqliteSink::~CDbSqliteSink()
{
    Close();
}

// Ends whatever is open, in a fixed order: the statement first, because sqlite3_close refuses a
// connection that still has one, then the transaction, then the connection if the sink opened it.
// It may be called repeatedly.
void CDbSqliteSink::Close()
{
    if (m_pStatement != nullptr)
        sqlite3_finalize(Statement(m_pStatement));
    m_pStatement = nullptr;
    if (m_pDb == nullptr)
        return;
    // Autocommit is off only inside a transaction. SQLite may already have rolled back by itself
    // after an error such as a full disk, and then there is nothing left to undo.
    if (!sqlite3_get_autocommit(Db(m_pDb)))
        sqlite3_exec(Db(m_pDb), "ROLLBACK", nullptr, nullptr, nullptr);
    // A borrowed connection stays open for its owner.
    if (m_bOwnDb)
    {
        sqlite3_close(Db(m_pDb));
        m_pDb = nullptr;
    }
}

bool CDbSqliteSink::EmptyFile(const CStdString& file, CStdString& error)
{
    sqlite3* pDb = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error and no new one is made.
    bool bOk = sqlite3_open_v2(file.GetString(), &pDb, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (bOk)
    {
        sqlite3_busy_timeout(pDb, SQLITE_BUSY_MILLISECONDS);
        // The reset needs the schema read; the vacuum then writes the empty
        // database over the old one.
        sqlite3_exec(pDb, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
        bOk = sqlite3_db_config(pDb, SQLITE_DBCONFIG_RESET_DATABASE, 1, nullptr) == SQLITE_OK &&
              sqlite3_exec(pDb, "VACUUM", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!bOk)
            error = CStdString::StdFormat("Can't empty the database file: %s", sqlite3_errmsg(pDb));
        sqlite3_db_config(pDb, SQLITE_DBCONFIG_RESET_DATABASE, 0, nullptr);
    }
    else
        error = CStdString::StdFormat("Can't open the database file: %s",
                                      pDb != nullptr ? sqlite3_errmsg(pDb) : "out of memory");
    // A failed open usually still hands out a connection that has to be closed. Closing a null one
    // does nothing.
    sqlite3_close(pDb);
    return bOk;
}

// Has to be called before Close or any further statement, since those replace the error it reads.
// On a build's connection, a failure of the file also marks the build as broken, so that a later
// Replace is refused.
CStdString CDbSqliteSink::Message(const char* pszWhat)
{
    if (m_pDb == nullptr)
        return CStdString::StdFormat("%s: no database", pszWhat);
    const CStdString text = SqliteMessage(Db(m_pDb), pszWhat);
    if (m_pBuild != nullptr && IsFileFailure(Db(m_pDb)))
        m_pBuild->NoteBroken(text);
    return text;
}

bool CDbSqliteSink::Open(CStdString& error)
{
    sqlite3* pDb = nullptr;
    // The connection is the load's alone, used by the one thread that loads
    // the table: each bind and step goes without taking a lock.
    const int rc = sqlite3_open_v2(m_strFile.GetString(), &pDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Stored before the result is checked, so that on failure Message can read the reason from it
    // and Close can release it.
    m_pDb = pDb;
    if (rc != SQLITE_OK)
    {
        error = Message("Can't open the database file");
        Close();
        return false;
    }
    sqlite3_busy_timeout(pDb, SQLITE_BUSY_MILLISECONDS);
    // The file's write-ahead log is synced when it is folded into the file,
    // as on the database's own connection, not at each table's commit.
    if (sqlite3_exec(pDb, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    error = Message("Can't start the load");
    Close();
    return false;
}

// Ends a load left open, then prepares the INSERT inside a new transaction. The statement text is
// made before the file is opened, so a table whose INSERT can't be formed fails without touching
// the database.
bool CDbSqliteSink::Begin(const CDbTable& table, CStdString& error)
{
    Close();
    m_pTable = &table;
    m_nRows = 0;
    CStdString insert;
    if (!NDbSql::InsertStatement(table, CStdString(), DBDIALECT_SQLITE, insert, error))
        return false;
    if (m_bOwnDb && !Open(error))
        return false;
    sqlite3* pDb = Db(m_pDb);
    sqlite3_stmt* pStatement = nullptr;
    // BEGIN IMMEDIATE takes the write lock now, so waiting for another connection happens here,
    // within the busy timeout, and not at the first row. If the prepare fails after it, Close
    // rolls the new transaction back.
    if (sqlite3_exec(pDb, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(pDb, insert.GetString(), -1, &pStatement, nullptr) != SQLITE_OK)
    {
        error = Message("Can't start the load");
        Close();
        return false;
    }
    m_pStatement = pStatement;
    return true;
}

bool CDbSqliteSink::Put(const CDbField* fields, CStdString& error)
{
    sqlite3_stmt* pStatement = Statement(m_pStatement);
    for (int i = 0; i < m_pTable->GetColumnCount(); ++i)
    {
        const CDbField& field = fields[i];
        // SQLite numbers the parameters from 1, the fields count from 0.
        const int n = i + 1;
        if (field.IsNull() || field.GetType() == DBFIELD_NONE)
            sqlite3_bind_null(pStatement, n);
        else if (field.IsText())
            sqlite3_bind_text(pStatement, n, field.GetString(), field.GetStringLength(), SQLITE_STATIC);
        else if (field.GetType() == DBFIELD_DOUBLE)
            sqlite3_bind_double(pStatement, n, field.GetDouble());
        else if (field.GetType() == DBFIELD_BOOL)
            sqlite3_bind_int(pStatement, n, field.GetBool() ? 1 : 0);
        else
            sqlite3_bind_int(pStatement, n, field.GetInt());
    }
    const int rc = sqlite3_step(pStatement);
    // The reset readies the statement for the next row. After a failed step it leaves that step's
    // error on the connection, so Message still finds it.
    sqlite3_reset(pStatement);
    if (rc != SQLITE_DONE)
    {
        error = Message("Can't insert the row");
        return false;
    }
    m_nRows += sqlite3_changes(Db(m_pDb));
    return true;
}

// ---- a database file built anew -------------------------------------------------------------------------

namespace {

// The files SQLite keeps beside a database in write-ahead-log mode.
constexpr const char* SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};
// A build's connection: nothing synced, the rollback journal in memory, no
// other connection, and the page cache of the database's own connection
// (64 MB; a negative size counts kibibytes).
constexpr const char* BUILD_PRAGMAS = "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF; "
                                      "PRAGMA locking_mode = EXCLUSIVE; PRAGMA cache_size = -65536";

// A file that does not exist counts as removed, so callers need not look for it first.
bool RemoveIfThere(const CStdString& file, CStdString& error)
{
    if (std::remove(file.GetString()) == 0 || errno == ENOENT)
        return true;
    error = CStdString::StdFormat("Can't remove '%s': %s", file.GetString(), std::strerror(errno));
    return false;
}

} // namespace

CDbSqliteBuild::~CDbSqliteBuild()
{
    Abandon();
}

void CDbSqliteBuild::Close()
{
    if (m_pDb != nullptr)
        sqlite3_close(Db(m_pDb));
    m_pDb = nullptr;
}

bool CDbSqliteBuild::Open(CStdString& error)
{
    // Abandon removes only the file of a build that is open here. A file left by an earlier
    // process is removed by the call below, and with it gone the new database starts empty.
    Abandon();
    m_strBroken.Empty();
    if (!RemoveIfThere(BuildFile(), error))
        return false;
    sqlite3* pDb = nullptr;
    const int rc = sqlite3_open_v2(BuildFile().GetString(), &pDb,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // Kept even when the open failed, so that Abandon can close the connection and remove the
    // file.
    m_pDb = pDb;
    if (rc == SQLITE_OK && sqlite3_exec(pDb, BUILD_PRAGMAS, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    error = CStdString::StdFormat("Can't make the database file '%s': %s", BuildFile().GetString(),
                                  pDb != nullptr ? sqlite3_errmsg(pDb) : "out of memory");
    Abandon();
    return false;
}

bool CDbSqliteBuild::Execute(const CStdString& sql, CStdString& error)
{
    if (m_pDb == nullptr)
    {
        error = "The database file is not being built";
        return false;
    }
    sqlite3* pDb = Db(m_pDb);
    if (sqlite3_exec(pDb, sql.GetString(), nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    error = SqliteMessage(pDb, nullptr);
    if (IsFileFailure(pDb))
        NoteBroken(error);
    return false;
}

void CDbSqliteBuild::NoteBroken(const CStdString& error)
{
    // Later failures are often consequences of the first one, so the first is the one that Replace
    // reports.
    if (m_strBroken.IsEmpty())
        m_strBroken = error;
}

// The order matters: the checks come while the build is still untouched, the connection is closed
// so that the file is complete, the old database's side files go, and the rename comes last. Up to
// the rename the old database file keeps its name and place.
bool CDbSqliteBuild::Replace(CStdString& error)
{
    if (m_pDb == nullptr)
    {
        error = "The database file is not being built";
        return false;
    }
    if (!m_strBroken.IsEmpty())
    {
        error = m_strBroken;
        return false;
    }
    Close();
    for (const char* pszSuffix : SIDE_FILE_SUFFIXES)
        if (!RemoveIfThere(m_strFile + pszSuffix, error))
            return false;
    // Both names lie in the same folder, so the rename swaps the file in one step and a reader
    // finds either the old database or the new one.
    if (std::rename(BuildFile().GetString(), m_strFile.GetString()) == 0)
        return true;
    error = CStdString::StdFormat("Can't put '%s' in place of the database: %s", BuildFile().GetString(),
                                  std::strerror(errno));
    return false;
}

void CDbSqliteBuild::Abandon()
{
    // Read before Close sets the pointer to null. After a successful Replace the connection is
    // gone, so the destructor's call removes nothing.
    const bool bOpen = m_pDb != nullptr;
    Close();
    // A failed removal is not reported here. The next Open removes the file again and does report
    // it.
    CStdString ignored;
    if (bOpen)
        RemoveIfThere(BuildFile(), ignored);
}

bool CDbSqliteSink::Finish(bool bCommit, int64_t& nRows, CStdString& error)
{
    nRows = 0;
    // With no connection there is no load: rolling back nothing succeeds, and committing nothing
    // fails. The other two sinks answer in the same way.
    if (m_pDb == nullptr)
        return !bCommit;
    sqlite3_finalize(Statement(m_pStatement));
    // Set to null so that Close does not finalize the statement a second time.
    m_pStatement = nullptr;
    const bool bOk = sqlite3_exec(Db(m_pDb), bCommit ? "COMMIT" : "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!bOk)
        error = Message(bCommit ? "Can't commit the load" : "Can't roll the load back");
    nRows = bOk && bCommit ? m_nRows : 0;
    // A COMMIT that failed can leave the transaction open, and Close then rolls it back. The
    // message has been read by then, and the row count is given only for a commit that succeeded.
    Close();
    return bOk;
}

// ---- PostgreSQL -------------------------------------------------------------------------------------------

void* CDbPgCopySink::Connect(const CStdString::CStringArray& keywords, const CStdString::CStringArray& values,
                             CStdString& error)
{
    // These lists hold pointers into the strings of the two arrays, which run in parallel:
    // values[i] belongs to keywords[i]. A null entry ends each list for libpq.
    std::vector<const char*> k;
    std::vector<const char*> v;
    for (int i = 0; i < keywords.GetSize(); ++i)
    {
        k.push_back(keywords[i].GetString());
        v.push_back(values[i].GetString());
    }
    // Added last because libpq lets the last value of a repeated keyword win, so an encoding given
    // by the caller does not take effect.
    k.push_back("client_encoding");
    v.push_back("WIN1252");
    k.push_back(nullptr);
    v.push_back(nullptr);
    if (!Pq().strError.IsEmpty())
    {
        error = Pq().strError;
        return nullptr;
    }
    // The 0 makes libpq take dbname as a plain name and not expand it as a connection string.
    PGconn* pConnection = Pq().connectdbParams(k.data(), v.data(), 0);
    if (pConnection != nullptr && Pq().status(pConnection) == CONNECTION_OK)
        return pConnection;
    // The message is read before finish, which frees the connection it belongs to. A failed
    // connection has to be finished too, and finish accepts null.
    error = pConnection != nullptr ? PgMessage(pConnection) : CStdString("out of memory");
    Pq().finish(pConnection);
    return nullptr;
}

void CDbPgCopySink::Disconnect(void* pConnection)
{
    // The test also keeps a null connection from loading the client library just to do nothing.
    if (pConnection != nullptr)
        Pq().finish(Pg(pConnection));
}

CDbPgCopySink::~CDbPgCopySink()
{
    Abort();
}

void CDbPgCopySink::Abort()
{
    if (!m_bCopying)
        return;
    m_bCopying = false;
    // Ending the COPY with a message makes the server fail it, so the rows already sent are
    // dropped.
    Pq().putCopyEnd(Pg(m_pConnection), "the load was given up");
    // libpq takes no new command until its results have been read up to the null one, so the
    // connection could not be used again without this loop.
    while (PGresult* pResult = Pq().getResult(Pg(m_pConnection)))
        Pq().clear(pResult);
}

bool CDbPgCopySink::Begin(const CDbTable& table, CStdString& error)
{
    Abort();
    m_pTable = &table;
    m_nPut = 0;
    m_buffer.Empty();
    CStdString columns;
    if (!NDbSql::CheckName(table.GetName(), DBDIALECT_POSTGRESQL, error) ||
        (!m_strSchema.IsEmpty() && !NDbSql::CheckName(m_strSchema, DBDIALECT_POSTGRESQL, error)) ||
        !NDbSql::ColumnList(table, DBDIALECT_POSTGRESQL, columns, error))
        return false;
    const CStdString sql = CStdString::StdFormat(
        "COPY %s (%s) FROM STDIN",
        NDbSql::QualifiedName(m_strSchema, table.GetName(), DBDIALECT_POSTGRESQL).GetString(), columns.GetString());
    PGresult* pResult = Pq().exec(Pg(m_pConnection), sql.GetString());
    // PGRES_COPY_IN means that the server now waits for rows. From here until Finish or Abort the
    // connection is in copy mode and can't run other commands.
    const bool bOk = Pq().resultStatus(pResult) == PGRES_COPY_IN;
    if (!bOk)
    {
        error = Pq().resultErrorMessage(pResult);
        error.TrimRight();
    }
    Pq().clear(pResult);
    m_bCopying = bOk;
    return bOk;
}

// NULL becomes \N, while an empty text adds nothing, so the two stay distinct. A text that itself
// reads \N has its backslash doubled and is not taken for NULL.
void CDbPgCopySink::AppendCopyField(CStdString& line, const CDbField& field)
{
    if (field.IsNull() || field.GetType() == DBFIELD_NONE)
    {
        line += "\\N";
        return;
    }
    // to_chars writes the shortest digits that read back as the same double, independent of the
    // locale. These fit well within 64 bytes, so the result's error code is not looked at.
    char number[64];
    switch (field.GetType())
    {
    case DBFIELD_BOOL:
        line += field.GetBool() ? '1' : '0';
        return;
    case DBFIELD_INT:
    case DBFIELD_DOUBLE:
    {
        const auto result = field.GetType() == DBFIELD_INT
                                ? std::to_chars(number, number + sizeof(number), field.GetInt())
                                : std::to_chars(number, number + sizeof(number), field.GetDouble());
        line.Append(number, static_cast<int>(result.ptr - number));
        return;
    }
    default:
        break;
    }
    // Text: the backslash, tab and line breaks escaped, the rest as it is.
    const char* p = field.GetString();
    const int n = field.GetStringLength();
    // Start of the run of bytes not yet copied. For a, tab, b the tab at i = 1 appends "a" and the
    // two characters \t and sets nRun to 2, and the last Append adds "b".
    int nRun = 0;
    for (int i = 0; i < n; ++i)
    {
        const char c = p[i];
        const char* pszEscape = c == '\\'   ? "\\\\"
                                : c == '\t' ? "\\t"
                                : c == '\n' ? "\\n"
                                : c == '\r' ? "\\r"
                                            : nullptr;
        if (pszEscape == nullptr)
            continue;
        line.Append(p + nRun, i - nRun);
        line += pszEscape;
        nRun = i + 1;
    }
    line.Append(p + nRun, n - nRun);
}

// Adds one line to the buffer: the fields 7, NULL and x become 7, tab, \N, tab, x and a line
// break. The buffer is sent once it holds 65536 bytes or more, so a true result may mean only that
// the row is buffered. A row the server refuses can show as late as Finish.
bool CDbPgCopySink::Put(const CDbField* fields, CStdString& error)
{
    for (int i = 0; i < m_pTable->GetColumnCount(); ++i)
    {
        if (i > 0)
            m_buffer += '\t';
        AppendCopyField(m_buffer, fields[i]);
    }
    m_buffer += '\n';
    ++m_nPut;
    return m_buffer.GetLength() < COPY_CHUNK || Send(error);
}

bool CDbPgCopySink::Send(CStdString& error)
{
    // In libpq's blocking mode 1 means that the data was taken and -1 that it failed. The buffer
    // is emptied only after success.
    if (!m_buffer.IsEmpty() && Pq().putCopyData(Pg(m_pConnection), m_buffer.GetString(), m_buffer.GetLength()) != 1)
    {
        error = PgMessage(Pg(m_pConnection));
        return false;
    }
    m_buffer.Empty();
    return true;
}

// Needs a connection that has left copy mode, so Finish calls it after the last result has been
// read.
bool CDbPgCopySink::MoveIdentities(CStdString& error)
{
    // The rows keep their identity values; the sequence goes past them.
    const CStdString table = NDbSql::QualifiedName(m_strSchema, m_pTable->GetName(), DBDIALECT_POSTGRESQL);
    for (int i = 0; i < m_pTable->GetColumnCount(); ++i)
    {
        const CDbColumn& column = m_pTable->GetColumn(i);
        if (!column.bIdentity)
            continue;
        const CStdString name = NDbSql::QuoteName(column.strName, DBDIALECT_POSTGRESQL);
        // pg_get_serial_sequence parses its first argument as an identifier but takes the second
        // as the literal column name without folding its case, so the name is lowered here.
        CStdString lowerName(column.strName);
        lowerName.MakeLower();
        // The false makes the next value the given one itself: with a highest identity of 41 the
        // sequence is set to 42 and the next row gets 42. In an empty table COALESCE gives 0, so
        // numbering starts at 1.
        const CStdString sql = CStdString::StdFormat(
            "SELECT setval(pg_get_serial_sequence(%s, %s), COALESCE(MAX(%s), 0) + 1, false) FROM %s",
            NDbSql::QuoteText(table).GetString(), NDbSql::QuoteText(lowerName).GetString(), name.GetString(),
            table.GetString());
        if (!PgRun(Pg(m_pConnection), sql, error))
            return false;
    }
    return true;
}

bool CDbPgCopySink::Finish(bool bCommit, int64_t& nRows, CStdString& error)
{
    nRows = 0;
    if (!m_bCopying)
        return !bCommit;
    // A rollback drops the buffered rows unsent. A commit first sends the rest of the buffer, and
    // if that fails the COPY is given up and the result is false.
    if (!bCommit || !Send(error))
    {
        Abort();
        return !bCommit;
    }
    m_bCopying = false;
    // A null message ends the COPY normally, unlike the text that Abort passes.
    bool bOk = Pq().putCopyEnd(Pg(m_pConnection), nullptr) == 1;
    if (!bOk)
        error = PgMessage(Pg(m_pConnection));
    // The loop reads on to the null result even after an error, which frees the connection for the
    // next command. The row count comes as text from the server's own reply, and the first error
    // is the one kept.
    while (PGresult* pResult = Pq().getResult(Pg(m_pConnection)))
    {
        if (Pq().resultStatus(pResult) == PGRES_COMMAND_OK)
            nRows += std::strtoll(Pq().cmdTuples(pResult), nullptr, 10);
        else if (bOk)
        {
            bOk = false;
            error = Pq().resultErrorMessage(pResult);
            error.TrimRight();
        }
        Pq().clear(pResult);
    }
    return bOk && MoveIdentities(error);
}

// ---- ODBC -------------------------------------------------------------------------------------------

CDbOdbcSink::CDbOdbcSink(CDbOdbcConnection* pConnection, const CStdString& schema, int nDialect)
    : m_pConnection(pConnection), m_strSchema(schema), m_nDialect(nDialect)
{
}

// The INSERT text is made before auto-commit is switched off, so a table it can't be formed for
// leaves the connection as it was. Finish is what switches auto-commit back on, so a successful
// Begin must be followed by it, also after a failed Put.
bool CDbOdbcSink::Begin(const CDbTable& table, CStdString& error)
{
    m_pTable = &table;
    m_nRows = 0;
    if (!NDbSql::InsertStatement(table, m_strSchema, static_cast<DbDialect>(m_nDialect), m_strInsert, error) ||
        !m_pConnection->SetAutoCommit(false, error))
        return false;
    m_bOpen = true;
    return true;
}

bool CDbOdbcSink::Put(const CDbField* fields, CStdString& error)
{
    // ExecuteBound takes pointers to the fields, in the order of the table's columns.
    std::vector<const CDbField*> values;
    for (int i = 0; i < m_pTable->GetColumnCount(); ++i)
        values.push_back(&fields[i]);
    if (!m_pConnection->ExecuteBound(m_strInsert, values.data(), static_cast<int>(values.size()), error))
        return false;
    ++m_nRows;
    return true;
}

bool CDbOdbcSink::Finish(bool bCommit, int64_t& nRows, CStdString& error)
{
    nRows = 0;
    if (!m_bOpen)
        return !bCommit;
    m_bOpen = false;
    // The transaction is ended before auto-commit returns, because in ODBC switching it on commits
    // a transaction that is still open.
    const bool bEnded = m_pConnection->EndTransaction(bCommit, error);
    CStdString autoCommitError;
    const bool bAuto = m_pConnection->SetAutoCommit(true, autoCommitError);
    // The error of the transaction itself takes precedence. The one from restoring auto-commit is
    // reported only when the transaction ended well.
    if (bEnded && !bAuto)
        error = autoCommitError;
    nRows = bEnded && bCommit ? m_nRows : 0;
    return bEnded && bAuto;
}
