// CDbRecordSet: the rows of one query, read one after the other.
//
// Made by CDbDatabase::NewRecordSet for one query and given back with
// Release. Open executes the query and makes the first row current; HasRow
// tells whether a row is current, MoveNext goes to the next. The values of
// the current row are read when it becomes current (every column, in
// order), so they may be asked for in any order and more than once.
//
// Typed getters: a value of another kind, or a NULL, gives false and leaves
// the output as it was. Kinds (DbVariantKind): BIT is boolean, TINYINT
// unsigned char, SMALLINT short, INTEGER long, BIGINT long when it fits
// (else its text), REAL single, FLOAT and DOUBLE double, any other type its
// text. Failures leave their reason in the error text.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "database/DbOdbc.h"

class CDbRecordSet
{
public:
    explicit CDbRecordSet(const CDbOdbcConnection* pConnection);
    CDbRecordSet(const CDbRecordSet&) = delete;
    CDbRecordSet& operator=(const CDbRecordSet&) = delete;
    ~CDbRecordSet();

    bool Open(const CStdString& query);
    void Close();
    bool IsOpen() const noexcept { return m_hStmt != nullptr; }
    bool HasRow() const noexcept { return m_bRow; }
    // The next row; false at the end or when fetching failed (GetError).
    bool MoveNext();

    int GetFieldCount() const noexcept { return m_names.GetSize(); }
    CStdString GetFieldName(int i) const;
    bool GetFieldValue(int i, CDbVariant& value) const;
    bool GetString(int i, CStdString& text) const;
    bool GetInt(int i, int& n) const;
    bool GetDouble(int i, double& d) const;
    bool GetBool(int i, bool& b) const;
    bool GetByte(int i, unsigned char& c) const;

    const CStdString& GetError() const noexcept { return m_strError; }
    // Closes the record set and deletes it.
    void Release();

private:
    bool Fetch();
    bool ReadValue(int i, CDbVariant& value);
    bool ReadText(int i, CStdString& text, bool& bNull);

    const CDbOdbcConnection* m_pConnection;
    void* m_hStmt = nullptr;
    bool m_bRow = false;
    CStdString::CStringArray m_names;
    CStdArray<int> m_types;
    CStdArray<CDbVariant> m_values;
    CStdString m_strError;
};
