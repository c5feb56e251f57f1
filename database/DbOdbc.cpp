/*
 * Turns ODBC calls into true or false results with a readable error text. One process-wide
 * environment is made on first use, connection handles are allocated from it, and Execute and
 * ExecuteBound each run on a statement handle that lives only for the call. Both read through
 * every result, so an error raised late in a batch still reaches the caller. Driver failures go
 * through Diagnostics, which must run while the failed handle still exists, because ODBC keeps the
 * records on it.
 */
#include "database/DbOdbc.h"

#include <sql.h>
#include <sqlext.h>

#include <charconv>
#include <chrono>
#include <mutex>
#include <vector>

namespace {

// A diagnostic message holds at most this many bytes.
constexpr int DIAGNOSTIC_SIZE = 2048;
// The driver's name of the system holds at most this many bytes.
constexpr int INFO_SIZE = 256;

// A statement handle freed when it goes.
class CStatement
{
public:
    explicit CStatement(SQLHDBC hDbc, int nTimeout)
    {
        // A failed allocation leaves the handle null, so callers must test Get() before use. The
        // result of setting the time-out is not checked: a driver that cannot take it runs the
        // statement without one.
        if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &m_hStmt)) && nTimeout > 0)
            SQLSetStmtAttr(m_hStmt, SQL_ATTR_QUERY_TIMEOUT,
                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(nTimeout)), 0);
    }
    // A copy would free the same handle twice.
    CStatement(const CStatement&) = delete;
    CStatement& operator=(const CStatement&) = delete;
    ~CStatement()
    {
        if (m_hStmt != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
    }
    SQLHSTMT Get() const { return m_hStmt; }

private:
    SQLHSTMT m_hStmt = SQL_NULL_HSTMT;
};

// SQL_NO_DATA counts as success because ODBC 3 returns it for an UPDATE or DELETE that touched no
// row.
bool Succeeded(SQLRETURN rc)
{
    return SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
}

// Reads every further result of an executed statement; false at the first
// that failed, its diagnostics on the statement.
bool DrainResults(SQLHSTMT hStmt)
{
    for (;;)
    {
        // Moving on discards the rows left in the current result. The later statements of a batch
        // may report their errors only here.
        const SQLRETURN rc = SQLMoreResults(hStmt);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
            return false;
    }
}

} // namespace

// ---- values --------------------------------------------------------------------------------------

CStdString CDbVariant::GetText() const
{
    switch (nKind)
    {
    case DBVAR_NULL:
        return CStdString();
    case DBVAR_BOOL:
    case DBVAR_UCHAR:
    case DBVAR_SHORT:
    case DBVAR_LONG:
        return CStdString::StdFormat("%ld", lValue);
    // Without a precision, to_chars writes the fewest digits that read back to the same value. A
    // SINGLE is narrowed first: 0.1f prints as 0.1, but held as a double it would print as
    // 0.10000000149011612.
    case DBVAR_SINGLE:
    case DBVAR_DOUBLE:
    {
        char buffer[64];
        const auto result = nKind == DBVAR_SINGLE
                                ? std::to_chars(buffer, buffer + sizeof(buffer), static_cast<float>(dValue))
                                : std::to_chars(buffer, buffer + sizeof(buffer), dValue);
        return CStdString(buffer, static_cast<int>(result.ptr - buffer));
    }
    default:
        return strValue;
    }
}

// ---- the environment and diagnostics -------------------------------------------------------------------

void* CDbOdbcConnection::GetEnvironment()
{
    static SQLHENV s_hEnv = SQL_NULL_HENV;
    static std::once_flag s_once;
    // Threads that arrive together wait for the one that runs this. A failure returns normally and
    // so uses up the flag: it is not tried again, and later calls keep getting null.
    std::call_once(s_once, [] {
        SQLHENV hEnv = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &hEnv)))
            return;
        // The version must be set before a connection handle can be allocated from the
        // environment.
        if (!SQL_SUCCEEDED(SQLSetEnvAttr(hEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        {
            SQLFreeHandle(SQL_HANDLE_ENV, hEnv);
            return;
        }
        s_hEnv = hEnv;
    });
    return s_hEnv;
}

CStdString CDbOdbcConnection::Diagnostics(int nHandleType, void* hHandle)
{
    int nNative = 0;
    return Diagnostics(nHandleType, hHandle, nNative);
}

CStdString CDbOdbcConnection::Diagnostics(int nHandleType, void* hHandle, int& nNative)
{
    nNative = 0;
    CStdString text;
    // Diagnostic records are numbered from 1, and the call stops succeeding past the last one. A
    // message too long for the buffer comes back as success with info, so its cut text is still
    // used.
    for (SQLSMALLINT i = 1;; ++i)
    {
        SQLCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLCHAR message[DIAGNOSTIC_SIZE] = {};
        SQLINTEGER nNativeRecord = 0;
        SQLSMALLINT nLength = 0;
        const SQLRETURN rc = SQLGetDiagRec(static_cast<SQLSMALLINT>(nHandleType), hHandle, i, state, &nNativeRecord,
                                           message, sizeof(message), &nLength);
        if (!SQL_SUCCEEDED(rc))
            break;
        CStdString line(reinterpret_cast<const char*>(message));
        line.TrimRight();
        // The text is empty only before the first record, since each record adds at least its
        // brackets. That keeps the first record's number and puts the separator only between
        // records.
        if (text.IsEmpty())
            nNative = static_cast<int>(nNativeRecord);
        else
            text += "; ";
        text.AppendFormat("[%s] %s", reinterpret_cast<const char*>(state), line.GetString());
    }
    // A handle with no records still gives a text, so a failure never reaches the caller with an
    // empty error.
    return text.IsEmpty() ? CStdString("the ODBC call failed without a message") : text;
}

// ---- the connection ---------------------------------------------------------------------------------

CDbOdbcConnection::~CDbOdbcConnection()
{
    Disconnect();
}

bool CDbOdbcConnection::Connect(const CStdString& connectString, CStdString& error)
{
    // Reconnecting drops the old connection first, so its handle is not lost, and a failed attempt
    // leaves the object closed.
    Disconnect();
    SQLHENV hEnv = GetEnvironment();
    if (hEnv == SQL_NULL_HENV)
    {
        error = "The ODBC driver manager cannot start";
        return false;
    }
    SQLHDBC hDbc = SQL_NULL_HDBC;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, hEnv, &hDbc)))
    {
        // A failed allocation leaves its records on the parent handle, here the environment.
        error = Diagnostics(SQL_HANDLE_ENV, hEnv);
        return false;
    }
    // The driver passes the login time-out on to the connection it makes
    // (the PostgreSQL driver as libpq's connect_timeout); one that cannot
    // take it connects without.
    if (m_nLoginTimeout > 0)
        SQLSetConnectAttr(hDbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_nLoginTimeout)), 0);
    // The completed connection string is not wanted. A driver that cuts it to this small buffer
    // reports success with info, which the test below accepts.
    SQLCHAR out[4] = {};
    SQLSMALLINT nOut = 0;
    const auto start = std::chrono::steady_clock::now();
    const SQLRETURN rc =
        SQLDriverConnect(hDbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(connectString.GetString())),
                         SQL_NTS, out, sizeof(out), &nOut, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc))
    {
        // Read before the handle is freed. With a limit of 30, a failure after 31 seconds is
        // reworded with the driver's text in brackets, while a refusal after 1 second keeps the
        // driver's text alone.
        error = Diagnostics(SQL_HANDLE_DBC, hDbc);
        // A failure at the time-out is the server's silence, whatever the
        // driver calls it.
        const auto waited = std::chrono::steady_clock::now() - start;
        if (m_nLoginTimeout > 0 && waited >= std::chrono::seconds(m_nLoginTimeout))
            error = CStdString::StdFormat("the server did not answer within %d seconds (%s)", m_nLoginTimeout,
                                          error.GetString());
        SQLFreeHandle(SQL_HANDLE_DBC, hDbc);
        return false;
    }
    // Stored only once connected, so a non-null member means an opened connection and Disconnect
    // never meets a half-made one.
    m_hDbc = hDbc;
    return true;
}

void CDbOdbcConnection::Disconnect()
{
    if (m_hDbc == nullptr)
        return;
    // ODBC refuses to free a handle that is still connected, so the disconnect comes first.
    SQLDisconnect(m_hDbc);
    SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
    m_hDbc = nullptr;
}

CStdString CDbOdbcConnection::GetDbmsName() const
{
    if (m_hDbc == nullptr)
        return CStdString();
    char name[INFO_SIZE] = {};
    SQLSMALLINT nLength = 0;
    // A closed connection and a driver that cannot answer both give an empty name.
    if (!SQL_SUCCEEDED(SQLGetInfo(m_hDbc, SQL_DBMS_NAME, name, sizeof(name), &nLength)))
        return CStdString();
    return CStdString(name);
}

// Returns false in every case, so callers can end a return expression with it.
bool CDbOdbcConnection::StatementFailed(void* hStmt, CStdString& error)
{
    error = Diagnostics(SQL_HANDLE_STMT, hStmt, m_nNativeError);
    return false;
}

bool CDbOdbcConnection::Execute(const CStdString& sql, CStdString& error)
{
    // Cleared before anything can fail, so a number from an earlier statement does not linger.
    m_nNativeError = 0;
    if (m_hDbc == nullptr)
    {
        error = "The database is not connected";
        return false;
    }
    CStatement statement(m_hDbc, m_nTimeout);
    if (statement.Get() == SQL_NULL_HSTMT)
    {
        error = Diagnostics(SQL_HANDLE_DBC, m_hDbc);
        return false;
    }
    const SQLRETURN rc =
        SQLExecDirect(statement.Get(), reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.GetString())), SQL_NTS);
    if (!Succeeded(rc))
        return StatementFailed(statement.Get(), error);
    // Evaluated left to right: with no data there is nothing to drain, otherwise the results are
    // drained, and only a failed drain reaches StatementFailed, which fills the error and makes
    // the whole false.
    return rc == SQL_NO_DATA || DrainResults(statement.Get()) || StatementFailed(statement.Get(), error);
}

// Prepares the statement, binds one value to each mark, then executes and drains as Execute does.
// The array must hold nValues valid pointers, and the fields must stay unchanged until the return,
// because texts are bound in place.
bool CDbOdbcConnection::ExecuteBound(const CStdString& sql, const CDbField* const* values, int nValues,
                                     CStdString& error)
{
    m_nNativeError = 0;
    if (m_hDbc == nullptr)
    {
        error = "The database is not connected";
        return false;
    }
    CStatement statement(m_hDbc, m_nTimeout);
    SQLHSTMT hStmt = statement.Get();
    if (hStmt == SQL_NULL_HSTMT ||
        !SQL_SUCCEEDED(SQLPrepare(hStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.GetString())), SQL_NTS)))
    {
        error = hStmt == SQL_NULL_HSTMT ? Diagnostics(SQL_HANDLE_DBC, m_hDbc) : Diagnostics(SQL_HANDLE_STMT, hStmt);
        return false;
    }
    // SQLBindParameter keeps addresses that the driver reads only at SQLExecute. The vectors
    // therefore get their full size here and must not grow afterwards, or the bound pointers would
    // dangle.
    std::vector<SQLINTEGER> ints(static_cast<size_t>(nValues));
    std::vector<SQLDOUBLE> doubles(static_cast<size_t>(nValues));
    std::vector<SQLLEN> indicators(static_cast<size_t>(nValues));
    for (int i = 0; i < nValues; ++i)
    {
        const CDbField& field = *values[i];
        // ODBC counts parameters from 1: values[0] belongs to the first mark.
        const auto n = static_cast<SQLUSMALLINT>(i + 1);
        SQLLEN* pIndicator = &indicators[static_cast<size_t>(i)];
        SQLRETURN rc;
        // The indicator alone carries the NULL, so no data pointer is needed. It is bound as
        // VARCHAR whatever the target column's type.
        if (field.IsNull() || field.GetType() == DBFIELD_NONE)
        {
            *pIndicator = SQL_NULL_DATA;
            rc = SQLBindParameter(hStmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, pIndicator);
        }
        else if (field.IsText())
        {
            *pIndicator = field.GetStringLength();
            // Drivers may refuse a column size of 0, so an empty text declares 1. Its indicator
            // stays 0, which sends an empty string and not NULL. A text of 3 bytes gives 3 for
            // both.
            const SQLULEN nSize = field.GetStringLength() > 0 ? static_cast<SQLULEN>(field.GetStringLength()) : 1;
            rc = SQLBindParameter(hStmt, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, nSize, 0,
                                  const_cast<char*>(field.GetString()), *pIndicator, pIndicator);
        }
        else if (field.GetType() == DBFIELD_DOUBLE)
        {
            // A copy is needed because the driver wants an address that lasts until the execution.
            // The null indicator pointer says the value is not NULL.
            doubles[static_cast<size_t>(i)] = field.GetDouble();
            rc = SQLBindParameter(hStmt, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                  &doubles[static_cast<size_t>(i)], 0, nullptr);
        }
        else
        {
            // Takes every type the branches above left over; booleans go as 1 or 0.
            ints[static_cast<size_t>(i)] = field.GetType() == DBFIELD_BOOL ? (field.GetBool() ? 1 : 0) : field.GetInt();
            rc = SQLBindParameter(hStmt, n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &ints[static_cast<size_t>(i)], 0, nullptr);
        }
        if (!SQL_SUCCEEDED(rc))
        {
            error = Diagnostics(SQL_HANDLE_STMT, hStmt);
            return false;
        }
    }
    const SQLRETURN rc = SQLExecute(hStmt);
    if (!Succeeded(rc))
        return StatementFailed(hStmt, error);
    return rc == SQL_NO_DATA || DrainResults(hStmt) || StatementFailed(hStmt, error);
}

// With autocommit off, the next statement opens a transaction by itself, and EndTransaction closes
// it. Switching back on commits a transaction still open, as ODBC defines it.
bool CDbOdbcConnection::SetAutoCommit(bool bOn, CStdString& error)
{
    const SQLRETURN rc = SQLSetConnectAttr(
        m_hDbc, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(bOn ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)), 0);
    if (SQL_SUCCEEDED(rc))
        return true;
    error = Diagnostics(SQL_HANDLE_DBC, m_hDbc);
    return false;
}

bool CDbOdbcConnection::EndTransaction(bool bCommit, CStdString& error)
{
    // Acts on the connection, so it ends the work of all statements run on it, not just the last.
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_hDbc, bCommit ? SQL_COMMIT : SQL_ROLLBACK);
    if (SQL_SUCCEEDED(rc))
        return true;
    error = Diagnostics(SQL_HANDLE_DBC, m_hDbc);
    return false;
}
