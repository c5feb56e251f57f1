// CDbTable: a table of the analysis database and its table file.
//
// The analysis database is not filled row by row over a connection. Every
// table is first written to a file of its own (the table name with the
// extension "bin") in the native bulk format of the SQL Server tools, and
// described by two scripts: "create.sql" (one CREATE TABLE per table, from
// GetCreateScript) and "indices.sql" (primary keys and indexes, from
// GetIndexScript). The upload reads the scripts and the files back (in any
// backend's dialect, see CDbDialect) and loads them.
//
// A table file has no header, no row separator and no trailer: rows follow
// each other as they were written, each one field per column in column
// order, numbers little-endian. A field is encoded by its column's type:
//
//   type          nullable column          NOT NULL column        NULL
//   BIT           0x01, then 0 or 1        the same               0xFF
//   INT           0x04, then int32         int32 alone            0xFF (nullable only)
//   FLOAT         0x08, then double        double alone           0xFF (nullable only)
//   CHAR(n)       int16 n, n bytes: the text padded with blanks or cut to n    0xFF 0xFF
//   VARCHAR(n)    int16 L, the L bytes of the text (not cut to n)              0xFF 0xFF
//   VARCHAR(MAX)  int32 L, 4 zero bytes, the L bytes                           8 x 0xFF
//
// Rows are encoded into a write buffer (this object's CStdBlob) and written
// to the file one buffer at a time; the file holds every row only after
// Flush or Close. Write errors are reported to the run-time message store
// (level 3) and by the result; the other operations leave their reason in
// the error text (GetError).
//
// Reading back (ReadRows, or CDbTableReader row by row) uses a window of at
// most 1,000,000 bytes that grows only for a single field larger than it, so
// a row of any size is read whatever the window.
//
// A table is used by one thread at a time; nothing here locks.
#pragma once

#include "base/StdArray.h"
#include "base/StdBlob.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "database/DbField.h"

#include <cstdio>
#include <functional>
#include <initializer_list>

class CDbFieldPtrArray;
class CDbTableReader;

// Column types (the codes of stored table definitions), from one list.
enum DbColumnType : int
{
    DBCOL_NONE = -1,
#define DB_COLUMN_TYPE(id, code, tsql, sized, width, sqlite, postgresql, pgSized) DBCOL_##id = code,
#include "database/DbColumnTypes.def"
#undef DB_COLUMN_TYPE
};

// What the list says about one column type.
struct SDbColumnTypeInfo
{
    DbColumnType type;
    const char* pszId;          // the enum name without DBCOL_
    const char* pszTsql;        // type word of the create scripts
    bool bSized;                // takes (n) in the scripts and the embedded database
    int nWidth;                 // storage width; 0: the declared size
    const char* pszSqlite;
    const char* pszPostgres;
    bool bPgSized;
};

// Every column type, in code order; null for a code outside the list.
const SDbColumnTypeInfo* DbGetColumnTypes(int& nCount);
const SDbColumnTypeInfo* DbFindColumnType(int nType);

// Index kinds.
enum DbIndexKind : int
{
    DBINDEX_CLUSTERED = 0,
    DBINDEX_UNIQUE = 1,
    DBINDEX_NONCLUSTERED = 2
};

// The word of an index kind in the create text ("CLUSTERED" for any other).
const char* DbIndexKindWord(int nKind);

// The read window and the buffer of a table rewritten by an analysis.
constexpr int DB_READ_WINDOW = 1000000;

// One column.
class CDbColumn
{
public:
    bool bIdentity = false;  // IDENTITY(1,1)
    bool bInlineKey = false; // PRIMARY KEY stands in the column text
    bool bNullable = true;
    bool bPrimaryKey = false;
    int nType = DBCOL_NONE;
    int nWidth = 0;             // storage width in the table file
    int nSize = 0;              // the n of CHAR(n) and VARCHAR(n)
    CStdString strName;         // with the prefix "Fld_"

    // "<name> <type>[IDENTITY(1,1) ][NOT ]NULL[ PRIMARY KEY]".
    CStdString GetDefinition() const;
    // The type text of the create scripts: "VARCHAR(80) COLLATE ... ".
    CStdString GetTypeText() const;
};

// One index; field names without the prefix "Fld_".
class CDbIndex
{
public:
    int nKind = DBINDEX_NONCLUSTERED;
    CStdString strName;
    CStdString::CStringArray keys;
    CStdString::CStringArray includes;

    // "CREATE <kind> INDEX <name> ON <table>(...) ... WITH (...)\n".
    CStdString GetCreateText(const CStdString& table) const;
};

class CDbTable : public CStdBlob
{
public:
    CDbTable() = default;
    CDbTable(const CDbTable& other);
    CDbTable& operator=(const CDbTable& other);
    ~CDbTable() override;

    // Reset, then name and path (directory, name, "bin"), the file opened
    // "wb" and a write buffer of the given size.
    bool Create(const CStdString& name, const CStdPath& directory, int nBufferSize);
    // Reopens the table's path with the stdio mode and a new buffer; false
    // when a file is open already.
    bool Open(int nBufferSize, const char* pszMode);
    // A definition without a file (read back from a script).
    void SetName(const CStdString& name) { m_strName = name; }
    void SetPath(const CStdPath& path) { m_path = path; }

    // Appends a column "Fld_" + name; its index.
    int AddColumn(const CStdString& name, int nType, bool bNullable, int nSize, bool bIdentity);
    // Appends a column as it stands (a definition read back from a script).
    int AddColumnDefinition(const CDbColumn& column);
    // Appends an index on the fields, named "Ix_" + the fields; its index.
    int AddIndex(int nKind, std::initializer_list<const char*> fields);
    int AddIndex(int nKind, const CStdString::CStringArray& fields);
    // A NONCLUSTERED index on the key with INCLUDE fields, named "Ix_" +
    // key + includes.
    void AddIndexInclude(const CStdString& key, std::initializer_list<const char*> includes);
    void AddIndexObject(const CDbIndex& index) { m_indexes.Add(index); }
    // Marks the first column named "Fld_" + field as primary key.
    void SetPrimaryKey(const CStdString& field, bool bInline);

    // Writes one row: one field per column in column order (nCount is the
    // column count). A NULL for a NOT NULL INT or FLOAT column, or a text
    // longer than a 16-bit length holds, cannot be encoded and fails.
    template <class... F>
    bool SetValues(int nCount, const F*... values)
    {
        const CDbField* row[] = {values...};
        return SetRow(row, nCount);
    }
    bool SetRow(const CDbField* const* row, int nCount);

    void Flush();
    void Close();
    void Reset();

    // Reads the file back (see the class comment); selection: column
    // indexes, row hint: a row count or -1.
    bool ReadRows(CDbFieldPtrArray& out, const CStdArray<int>& selection, int nRowHint, int nWindow = DB_READ_WINDOW);
    // The same rows one at a time, without holding them: each is handed to
    // onRow as one field per selected column (a row cut short by the end of
    // the file with its missing fields empty). False when the file cannot be
    // read; the rows handed over so far stay handed over.
    bool ReadEachRow(const CStdArray<int>& selection, const std::function<void(const CDbField*)>& onRow,
                     int nWindow = DB_READ_WINDOW);
    bool ReadAllRows(CDbFieldPtrArray& out, int nWindow = DB_READ_WINDOW);

    CStdString GetCreateScript() const;
    CStdString GetIndexScript() const;
    const CStdString& GetError() const noexcept { return m_strError; }
    int EstimateRowSize() const;
    // Overwrites one INT value in place (all columns NOT NULL and fixed width).
    bool UpdateInt(int nRow, int nColumn, int nValue);

    // The operator= copy that also takes the other's open file.
    void MoveFrom(CDbTable& other);

    const CStdString& GetName() const noexcept { return m_strName; }
    const CStdPath& GetPath() const noexcept { return m_path; }
    int GetColumnCount() const noexcept { return m_nColumns; }
    const CDbColumn& GetColumn(int i) const { return m_columns[i]; }
    int GetIndexCount() const noexcept { return m_indexes.GetSize(); }
    const CDbIndex& GetIndex(int i) const { return m_indexes[i]; }
    // The column's index (name with "Fld_", ASCII case ignored), or -1.
    int FindColumn(const CStdString& name) const;
    bool IsOpen() const noexcept { return m_pFile != nullptr; }

private:
    bool PutValue(int iColumn, const CDbField& value);
    bool PutText(const CDbColumn& column, const CDbField& value);
    bool WriteBuffer();
    bool Fail(const char* pszWhat, const CDbColumn& column);
    // Closes the file being written, drops its buffer and opens the reader
    // on it.
    bool OpenToRead(CDbTableReader& reader, int nWindow);
    bool AllocateBuffer(int nBufferSize);

    int m_nColumns = 0;
    CStdPath m_path;
    CStdString m_strName;
    CStdArray<CDbColumn> m_columns;
    CStdArray<CDbIndex> m_indexes;
    std::FILE* m_pFile = nullptr;
    CStdString m_strError;
};

// Reads a table file row by row with the columns of a table definition.
class CDbTableReader
{
public:
    enum ReadResult
    {
        READ_ROW = 0,   // a row was read
        READ_END = 1,   // the file ended after the last row
        READ_CUT = 2,   // the file ended inside a row (the fields read so far are set)
        READ_FAILED = 3 // the file could not be read, or memory ran out (GetError)
    };

    CDbTableReader() = default;
    CDbTableReader(const CDbTableReader&) = delete;
    CDbTableReader& operator=(const CDbTableReader&) = delete;
    ~CDbTableReader();

    // Opens the file; false with the error text when it cannot be opened.
    bool Open(const CDbTable& definition, const CStdPath& file, int nWindow = DB_READ_WINDOW);
    void Close();
    // Reads the next row into one field per column (fields[i] for column i;
    // with a map, fields[map[i]] and columns mapped to -1 dropped).
    ReadResult ReadRow(CDbField* fields, const int* pMap = nullptr);
    int64_t GetFileSize() const noexcept { return m_nFileSize; }
    int GetRowCount() const noexcept { return m_nRows; }
    const CStdString& GetError() const noexcept { return m_strError; }

private:
    enum NeedResult
    {
        NEED_OK = 0,
        NEED_EOF = 1,
        NEED_FAILED = 2
    };
    NeedResult Need(int64_t nBytes);
    NeedResult ReadField(const CDbColumn& column, CDbField& field);
    NeedResult ReadText(CDbField& field, int64_t nLength);

    const CDbTable* m_pDefinition = nullptr;
    std::FILE* m_pFile = nullptr;
    unsigned char* m_pWindow = nullptr;
    int64_t m_nCapacity = 0;
    int64_t m_nStart = 0; // first unread byte
    int64_t m_nEnd = 0;   // end of the bytes read
    int64_t m_nFileSize = 0;
    int64_t m_nConsumed = 0; // bytes of the file decoded so far
    int m_nRows = 0;
    CStdString m_strError;
};
