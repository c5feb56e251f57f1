/*
 * Runs a query and holds one row of its result at a time as typed values. Open executes the
 * statement, notes the columns and already reads the first row; MoveNext replaces it through
 * Fetch, and the getters read only the held row. Driver errors are kept in m_strError, which tells
 * a failure from the plain end of the rows, since MoveNext gives false for both. The connection
 * must stay open as long as the set's statement is in use.
 */
#include "database/DbRecordSet.h"

#include <sql.h>
#include <sqlext.h>

#include <climits>

namespace {

// Texts are read in pieces of this many bytes.
constexpr int TEXT_CHUNK = 8192;
// A result column's name holds at most this many bytes.
constexpr int NAME_SIZE = 512;

} // namespace

CDbRecordSet::CDbRecordSet(const CDbOdbcConnection* pConnection) : m_pConnection(pConnection) {}

CDbRecordSet::~CDbRecordSet()
{
    Close();
}

void CDbRecordSet::Release()
{
    // The object must have been made with new, and nothing may touch it after this call.
    delete this;
}

void CDbRecordSet::Close()
{
    // Leaves m_strError alone, so Open can record an error and then close. A repeated call finds
    // the handle null and frees nothing.
    if (m_hStmt != nullptr)
        SQLFreeHandle(SQL_HANDLE_STMT, m_hStmt);
    m_hStmt = nullptr;
    m_bRow = false;
    m_names.RemoveAll();
    m_types.RemoveAll();
    m_values.RemoveAll();
}

bool CDbRecordSet::Open(const CStdString& query)
{
    Close();
    m_strError.Empty();
    if (m_pConnection == nullptr || !m_pConnection->IsOpen())
    {
        m_strError = "The database is not connected";
        return false;
    }
    SQLHDBC hDbc = m_pConnection->GetHandle();
    SQLHSTMT hStmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, hDbc, &hStmt)))
    {
        m_strError = CDbOdbcConnection::Diagnostics(SQL_HANDLE_DBC, hDbc);
        return false;
    }
    // Stored before the execution, so that Close frees it on every later way out.
    m_hStmt = hStmt;
    if (m_pConnection->GetTimeout() > 0)
        SQLSetStmtAttr(hStmt, SQL_ATTR_QUERY_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_pConnection->GetTimeout())), 0);
    const SQLRETURN rc =
        SQLExecDirect(hStmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.GetString())), SQL_NTS);
    SQLSMALLINT nColumns = 0;
    // No data is accepted, as for a statement that changed no row. The diagnostics must be read
    // before Close frees the handle that holds them.
    if ((!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) || !SQL_SUCCEEDED(SQLNumResultCols(hStmt, &nColumns)))
    {
        m_strError = CDbOdbcConnection::Diagnostics(SQL_HANDLE_STMT, hStmt);
        Close();
        return false;
    }
    for (SQLSMALLINT i = 1; i <= nColumns; ++i)
    {
        SQLCHAR name[NAME_SIZE] = {};
        SQLSMALLINT nNameLength = 0, nType = 0, nDigits = 0, nNullable = 0;
        SQLULEN nSize = 0;
        SQLDescribeCol(hStmt, i, name, sizeof(name), &nNameLength, &nType, &nSize, &nDigits, &nNullable);
        m_names.Add(CStdString(reinterpret_cast<const char*>(name)));
        m_types.Add(nType);
    }
    m_values.SetSize(nColumns);
    // A statement without columns, such as an UPDATE, succeeds without a fetch, which would be an
    // error there. An empty result also succeeds: Fetch gives false but leaves the error empty.
    // Only a failed first fetch makes Open false.
    return nColumns == 0 || Fetch() || m_strError.IsEmpty();
}

bool CDbRecordSet::MoveNext()
{
    // Once the rows have ended or a fetch has failed, the statement is not fetched from again.
    return m_bRow && Fetch();
}

bool CDbRecordSet::Fetch()
{
    // Set again only after every column is read, so the getters never show a half-read row or the
    // leftovers of the previous one.
    m_bRow = false;
    const SQLRETURN rc = SQLFetch(m_hStmt);
    if (rc == SQL_NO_DATA)
        return false;
    if (!SQL_SUCCEEDED(rc))
    {
        m_strError = CDbOdbcConnection::Diagnostics(SQL_HANDLE_STMT, m_hStmt);
        return false;
    }
    // Goes from left to right because many drivers let SQLGetData read columns only in ascending
    // order.
    for (int i = 0; i < m_values.GetSize(); ++i)
        if (!ReadValue(i, m_values[i]))
            return false;
    m_bRow = true;
    return true;
}

bool CDbRecordSet::ReadText(int i, CStdString& text, bool& bNull)
{
    text.Empty();
    bNull = false;
    char chunk[TEXT_CHUNK];
    // Each further call for the same column continues where the last one stopped, until a piece
    // fits or no data is left.
    for (;;)
    {
        SQLLEN nIndicator = 0;
        const SQLRETURN rc =
            SQLGetData(m_hStmt, static_cast<SQLUSMALLINT>(i + 1), SQL_C_CHAR, chunk, sizeof(chunk), &nIndicator);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc))
        {
            m_strError = CDbOdbcConnection::Diagnostics(SQL_HANDLE_STMT, m_hStmt);
            return false;
        }
        if (nIndicator == SQL_NULL_DATA)
        {
            bNull = true;
            return true;
        }
        // A piece that did not fit fills the buffer but its terminator.
        const bool bMore = rc == SQL_SUCCESS_WITH_INFO &&
                           (nIndicator == SQL_NO_TOTAL || nIndicator >= static_cast<SQLLEN>(sizeof(chunk)));
        // The indicator tells the bytes left before this call. A text of 10000 bytes first gives
        // 10000, so 8191 are taken, the last byte of the buffer being the terminator; the second
        // call gives 1809, which fits and ends the loop.
        const int nBytes = bMore ? static_cast<int>(sizeof(chunk)) - 1 : static_cast<int>(nIndicator);
        text.Append(chunk, nBytes);
        if (!bMore)
            return true;
    }
}

bool CDbRecordSet::ReadValue(int i, CDbVariant& value)
{
    value = CDbVariant();
    SQLLEN nIndicator = 0;
    const auto column = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc = SQL_SUCCESS;
    switch (m_types[i])
    {
    case SQL_BIT:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    {
        SQLINTEGER n = 0;
        // The driver converts all four types to a 32-bit integer. The kind still records the
        // column's own type, because the getters check it.
        rc = SQLGetData(m_hStmt, column, SQL_C_SLONG, &n, 0, &nIndicator);
        value.lValue = n;
        value.nKind = m_types[i] == SQL_BIT        ? DBVAR_BOOL
                      : m_types[i] == SQL_TINYINT  ? DBVAR_UCHAR
                      : m_types[i] == SQL_SMALLINT ? DBVAR_SHORT
                                                   : DBVAR_LONG;
        break;
    }
    case SQL_BIGINT:
    {
        SQLBIGINT n = 0;
        rc = SQLGetData(m_hStmt, column, SQL_C_SBIGINT, &n, 0, &nIndicator);
        // Values outside 32 bits become decimal text so that no digit is lost: 2147483647 is a
        // LONG, 2147483648 the text "2147483648". The kind can thus differ between rows of one
        // column, and GetInt refuses the larger value while GetString takes it.
        if (n >= LONG_MIN && n <= LONG_MAX && n >= INT_MIN && n <= INT_MAX)
        {
            value.nKind = DBVAR_LONG;
            value.lValue = static_cast<long>(n);
        }
        else
        {
            value.nKind = DBVAR_ASTRING;
            value.strValue.Format("%lld", static_cast<long long>(n));
        }
        break;
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        rc = SQLGetData(m_hStmt, column, SQL_C_DOUBLE, &value.dValue, 0, &nIndicator);
        // The value is read as a double either way; SINGLE lets GetText print it with a float's
        // digits.
        value.nKind = m_types[i] == SQL_REAL ? DBVAR_SINGLE : DBVAR_DOUBLE;
        break;
    // Everything else, dates and decimals included, is read as the driver's text. ReadText has
    // already dealt with errors and NULL, so this returns without the checks below.
    default:
    {
        bool bNull = false;
        if (!ReadText(i, value.strValue, bNull))
            return false;
        value.nKind = bNull ? DBVAR_NULL : DBVAR_ASTRING;
        return true;
    }
    }
    if (!SQL_SUCCEEDED(rc))
    {
        m_strError = CDbOdbcConnection::Diagnostics(SQL_HANDLE_STMT, m_hStmt);
        return false;
    }
    // A NULL leaves the number at 0 with its kind already set; the reset keeps it apart from a
    // real 0.
    if (nIndicator == SQL_NULL_DATA)
        value = CDbVariant();
    return true;
}

CStdString CDbRecordSet::GetFieldName(int i) const
{
    // Names stay available after the last row, until Close; an index out of range gives an empty
    // one.
    return i >= 0 && i < m_names.GetSize() ? m_names[i] : CStdString();
}

bool CDbRecordSet::GetFieldValue(int i, CDbVariant& value) const
{
    if (!m_bRow || i < 0 || i >= m_values.GetSize())
        return false;
    value = m_values[i];
    return true;
}

bool CDbRecordSet::GetString(int i, CStdString& text) const
{
    CDbVariant value;
    // Numbers are not turned into text here. As in the other typed getters, a false result leaves
    // the caller's variable unchanged.
    if (!GetFieldValue(i, value) || (value.nKind != DBVAR_STRING && value.nKind != DBVAR_ASTRING))
        return false;
    text = value.strValue;
    return true;
}

bool CDbRecordSet::GetInt(int i, int& n) const
{
    CDbVariant value;
    // Booleans and bytes are refused although they too are held in lValue; GetBool and GetByte
    // read those.
    if (!GetFieldValue(i, value) || (value.nKind != DBVAR_SHORT && value.nKind != DBVAR_LONG))
        return false;
    n = static_cast<int>(value.lValue);
    return true;
}

bool CDbRecordSet::GetDouble(int i, double& d) const
{
    CDbVariant value;
    // Integers are not widened: a LONG gives false here.
    if (!GetFieldValue(i, value) || (value.nKind != DBVAR_SINGLE && value.nKind != DBVAR_DOUBLE))
        return false;
    d = value.dValue;
    return true;
}

bool CDbRecordSet::GetBool(int i, bool& b) const
{
    CDbVariant value;
    if (!GetFieldValue(i, value) || value.nKind != DBVAR_BOOL)
        return false;
    b = value.lValue == 1;
    return true;
}

bool CDbRecordSet::GetByte(int i, unsigned char& c) const
{
    CDbVariant value;
    // Only TINYINT columns give this kind, so a small number from an INTEGER column is refused.
    if (!GetFieldValue(i, value) || value.nKind != DBVAR_UCHAR)
        return false;
    c = static_cast<unsigned char>(value.lValue);
    return true;
}
