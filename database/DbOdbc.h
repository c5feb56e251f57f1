// CDbOdbcConnection: one ODBC connection (unixODBC), and CDbVariant, a value
// of a result column.
//
// A thin layer over the ODBC calls that the database objects make: connect
// with a connection string, execute a statement (its result rows are
// discarded), execute a statement with bound parameter values, and the
// transaction switches. Every failure is a false result and a text made of
// the driver's diagnostics ("[state] message", the records joined with
// "; "); nothing here writes to the run-time message store.
//
// The process has one ODBC environment, made on first use. A connection is
// used by one thread at a time.
#pragma once

#include "base/StdString.h"
#include "database/DbField.h"

// Kinds of a result value; the codes of the record set's typed values.
enum DbVariantKind : int
{
    DBVAR_NULL = 0,
    DBVAR_BOOL = 1,
    DBVAR_UCHAR = 2,
    DBVAR_SHORT = 3,
    DBVAR_LONG = 4,
    DBVAR_SINGLE = 5,
    DBVAR_DOUBLE = 6,
    DBVAR_DATE = 7,
    DBVAR_STRING = 8,
    DBVAR_BINARY = 9,
    DBVAR_ASTRING = 10
};

class CDbVariant
{
public:
    DbVariantKind nKind = DBVAR_NULL;
    long lValue = 0;        // BOOL, UCHAR, SHORT, LONG
    double dValue = 0;      // SINGLE, DOUBLE
    CStdString strValue;    // STRING, ASTRING, DATE, BINARY

    // The value as a CSV export writes it: integers in decimal, numbers in
    // their shortest exact form, texts as they are, NULL as nothing.
    CStdString GetText() const;
};

class CDbOdbcConnection
{
public:
    CDbOdbcConnection() = default;
    CDbOdbcConnection(const CDbOdbcConnection&) = delete;
    CDbOdbcConnection& operator=(const CDbOdbcConnection&) = delete;
    ~CDbOdbcConnection();

    // The seconds a connection waits for the server by default: a server
    // that takes the connection and never answers must not hold the run.
    static constexpr int DEFAULT_LOGIN_TIMEOUT = 30;

    // Opens the connection string without prompting. A server that has not
    // answered within the login time-out ends the attempt, with an error
    // that says so.
    bool Connect(const CStdString& connectString, CStdString& error);
    void Disconnect();
    bool IsOpen() const noexcept { return m_hDbc != nullptr; }
    // The driver's name of the database system (SQL_DBMS_NAME).
    CStdString GetDbmsName() const;
    // The statements' time-out in seconds (0: none).
    void SetTimeout(int nSeconds) noexcept { m_nTimeout = nSeconds; }
    int GetTimeout() const noexcept { return m_nTimeout; }
    // The login time-out in seconds (0: none), for the connections to come.
    void SetLoginTimeout(int nSeconds) noexcept { m_nLoginTimeout = nSeconds; }
    int GetLoginTimeout() const noexcept { return m_nLoginTimeout; }

    // Executes a statement (or batch); every result is read through and
    // dropped.
    bool Execute(const CStdString& sql, CStdString& error);
    // Executes a statement with one bound parameter per value ('?' marks).
    bool ExecuteBound(const CStdString& sql, const CDbField* const* values, int nValues, CStdString& error);
    // The driver's own number for the failure of the last Execute or
    // ExecuteBound (its first diagnostic record's); 0 after one that
    // succeeded. The SQLite driver gives the library's result code.
    int GetNativeError() const noexcept { return m_nNativeError; }
    // Autocommit on or off; Commit and Rollback end a transaction.
    bool SetAutoCommit(bool bOn, CStdString& error);
    bool EndTransaction(bool bCommit, CStdString& error);

    // The connection handle (an SQLHDBC) for the record sets.
    void* GetHandle() const noexcept { return m_hDbc; }

    // The diagnostics of an ODBC handle as one text, and the native number
    // of the first record.
    static CStdString Diagnostics(int nHandleType, void* hHandle);
    static CStdString Diagnostics(int nHandleType, void* hHandle, int& nNative);
    // The process's ODBC environment; null when ODBC cannot start.
    static void* GetEnvironment();

private:
    // A statement's failure: its diagnostics as the error text, its native
    // number kept.
    bool StatementFailed(void* hStmt, CStdString& error);

    void* m_hDbc = nullptr;
    int m_nNativeError = 0;
    int m_nTimeout = 0;
    int m_nLoginTimeout = DEFAULT_LOGIN_TIMEOUT;
};
