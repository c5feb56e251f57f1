// CDbTable: the table file, written through the buffer and read back; and
// CDbTableReader, which reads it row by row.
#include "database/DbFieldPtrArray.h"
#include "database/DbTable.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The NULL marks: a one-byte length of 0xFF, a two-byte length of 0xFFFF, an
// eight-byte length of 0xFF bytes (its first four read as -1).
constexpr unsigned char NULL_LENGTH_BYTE = 0xFF;
constexpr unsigned short NULL_LENGTH_SHORT = 0xFFFF;
constexpr int NULL_LENGTH_LONG = -1;
// The largest text a two-byte length holds (0xFFFF is the NULL mark).
constexpr int MAX_SHORT_TEXT = 0xFFFE;
// Room kept free behind a value for its length prefix.
constexpr int LENGTH_PREFIX_ROOM = 8;
// The source lines that the memory messages of ReadRows have always named.
constexpr int LINE_FIRST_ALLOCATION = 561;
constexpr int LINE_GROWTH = 579;
// The row matrix grows by this factor when the row estimate was too small.
constexpr double ROW_GROWTH = 1.2;

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

} // namespace

// ---- life -----------------------------------------------------------------------------------------

CDbTable::CDbTable(const CDbTable& other) : CStdBlob(other)
{
    // The file handle is not copied: m_pFile keeps its default null in the new object, so two
    // tables cannot both close one FILE. The copy has the definition and path and can read the
    // file back or reopen it.
    m_nColumns = other.m_nColumns;
    m_path = other.m_path;
    m_strName = other.m_strName;
    m_columns = other.m_columns;
    m_indexes = other.m_indexes;
    m_strError = other.m_strError;
}

CDbTable& CDbTable::operator=(const CDbTable& other)
{
    // Like the copy constructor this takes the definition, but a file already open in this table
    // is neither closed nor replaced. MoveFrom therefore calls Close before it assigns.
    if (&other == this)
        return *this;
    CStdBlob::operator=(other);
    m_nColumns = other.m_nColumns;
    m_path = other.m_path;
    m_strName = other.m_strName;
    m_columns = other.m_columns;
    m_indexes = other.m_indexes;
    m_strError = other.m_strError;
    // The file stays with the other table.
    return *this;
}

void CDbTable::MoveFrom(CDbTable& other)
{
    if (&other == this)
        return;
    // Rows still buffered here belong to this table's own file and definition, so they are written
    // out before the assignment replaces both.
    Close();
    *this = other;
    m_pFile = other.m_pFile;
    // With the handle gone, the other table's Close and destructor leave the file alone. Exactly
    // one object may close it.
    other.m_pFile = nullptr;
}

CDbTable::~CDbTable()
{
    // Destroying an open table still completes its file, because Close writes the buffered rows
    // first. A write error at this point shows up only in the message store.
    Close();
}

void CDbTable::Reset()
{
    // Unlike Close, nothing is written here: the buffer is dropped before the file is closed, so
    // rows not yet flushed are discarded. Call Close or Flush first if they matter.
    Clear();
    m_columns.RemoveAll();
    m_indexes.RemoveAll();
    m_nColumns = 0;
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    m_path = CStdPath();
    m_strName.Empty();
    m_strError.Empty();
}

// Needs m_pFile to be open, since the failure path closes it without a test; Create and Open call
// it right after opening. After a failure IsOpen is false, while name, path and columns remain.
bool CDbTable::AllocateBuffer(int nBufferSize)
{
    if (Allocate(nBufferSize))
        return true;
    m_strError.Format("Can't create buffer of %d bytes", nBufferSize);
    std::fclose(m_pFile);
    m_pFile = nullptr;
    return false;
}

bool CDbTable::Create(const CStdString& name, const CStdPath& directory, int nBufferSize)
{
    // Reset empties the columns and indexes, so they have to be added after Create. Opening with
    // "wb" also truncates a file of the same name at once.
    Reset();
    m_strName = name;
    m_path = directory;
    m_path.SetFileName(name + ".bin");
    m_pFile = CHostFileSystem::OpenFile(m_path.GetPath().GetString(), "wb");
    if (m_pFile == nullptr)
    {
        m_strError.Format("Can't open file '%s' for table %s: %s", m_path.GetHostText().GetString(), name.GetString(),
                          CHostFileSystem::GetLastErrorText().c_str());
        return false;
    }
    return AllocateBuffer(nBufferSize);
}

// Keeps the name, columns and indexes, unlike Create, and relies on the path set earlier by Create
// or SetPath. If a file is open already, the call leaves that file and its buffer as they are.
bool CDbTable::Open(int nBufferSize, const char* pszMode)
{
    if (m_pFile != nullptr)
    {
        m_strError.Format("Table %s is already open", m_strName.GetString());
        return false;
    }
    m_pFile = CHostFileSystem::OpenFile(m_path.GetPath().GetString(), pszMode);
    if (m_pFile == nullptr)
    {
        m_strError.Format("Can't open file '%s' for table %s: %s", m_path.GetHostText().GetString(),
                          m_strName.GetString(), CHostFileSystem::GetLastErrorText().c_str());
        return false;
    }
    return AllocateBuffer(nBufferSize);
}

// ---- writing -----------------------------------------------------------------------------------

bool CDbTable::Fail(const char* pszWhat, const CDbColumn& column)
{
    // Goes to the message store and not to m_strError, so GetError does not show encoding
    // failures. The constant false lets callers end with "return Fail(...)". A bad field is
    // reported by PutValue with its cause and once more by SetRow.
    Store().Error("%s: %s.%s", pszWhat, m_strName.GetString(), column.strName.GetString());
    return false;
}

bool CDbTable::WriteBuffer()
{
    if (m_pFile == nullptr)
    {
        Store().Error("File pointer is not set: %s", m_strName.GetString());
        return false;
    }
    if (m_pCursor < m_pStart)
    {
        Store().Error("Current buffer position is incorrect: %s", m_strName.GetString());
        return false;
    }
    // Writes what lies between the buffer's start and the cursor. Nothing pending counts as
    // success, so Close directly after Flush is fine. The cursor is rewound only after a complete
    // write; after a failure the bytes are still in the buffer.
    const size_t nBytes = static_cast<size_t>(m_pCursor - m_pStart);
    if (nBytes == 0)
        return true;
    if (CHostFileSystem::WriteFile(m_pFile, m_pStart, nBytes) != nBytes)
    {
        Store().Error("Can't write buffer: %s, %s", m_strName.GetString(), std::strerror(errno));
        return false;
    }
    Rewind();
    return true;
}

// The count argument is not used: the loop runs over m_nColumns, so the array must hold at least
// that many valid field pointers.
bool CDbTable::SetRow(const CDbField* const* row, int)
{
    // There is no buffer before Create or Open, nor after Close, UpdateInt or a read, so each of
    // these states refuses rows until the file is opened again.
    if (GetData() == nullptr)
    {
        Store().Error("Table %s is not initialized!", m_strName.GetString());
        return false;
    }
    for (int i = 0; i < m_nColumns; ++i)
    {
        // Most fields of a dump are integers with room left in the buffer:
        // their bytes go in here, as PutValue would put them.
        const CDbColumn& column = m_columns[i];
        const CDbField& value = *row[i];
        // The room asked for is the same as in PutValue (a width of 4 needs 4 + 8 = 12 free
        // bytes), so this path is taken only when the buffer needs neither writing nor growing.
        // NULLs go to PutValue, which writes the mark or rejects them. Any change to the INT
        // encoding must be made in both places and in ReadField.
        if (column.nType == DBCOL_INT && !value.IsNull() && column.nWidth >= 0 &&
            m_pEnd - m_pCursor >= column.nWidth + LENGTH_PREFIX_ROOM)
        {
            if (column.bNullable)
                *m_pCursor++ = 4;
            const int32_t n = value.GetInt();
            // Fields are packed without padding, so the cursor may stand at any address; memcpy
            // avoids an unaligned store.
            std::memcpy(m_pCursor, &n, sizeof n);
            m_pCursor += sizeof n;
        }
        else if (!PutValue(i, value))
            return Fail("Can't set value", column);
    }
    return true;
}

bool CDbTable::PutText(const CDbColumn& column, const CDbField& value)
{
    const char* pText = value.GetString();
    const int nLength = value.GetStringLength();
    if (column.nType == DBCOL_VARCHAR_MAX)
        return PutInt(nLength) && PutInt(0) && PutBytes(pText, nLength);
    // The cast keeps the 16 bits of longer texts: 40000 becomes -25536 as a short, and ReadField
    // takes the same bits as an unsigned 40000 again.
    if (column.nType == DBCOL_VARCHAR)
        return PutShort(static_cast<short>(nLength)) && PutBytes(pText, nLength);
    // CHAR(n): the first n characters, padded with blanks.
    const int nCopy = nLength < column.nSize ? nLength : column.nSize;
    // The length written is the declared size, not the text's own. For CHAR(5), "abc" is stored as
    // 5 and "abc" with two blanks, "abcdefg" as 5 and "abcde". Reading back therefore returns the
    // padding too.
    if (!PutShort(static_cast<short>(column.nSize)) || !PutBytes(pText, nCopy))
        return false;
    for (int i = nCopy; i < column.nSize; ++i)
        if (!PutByte(' '))
            return false;
    return true;
}

// Works in three steps: refuse what the format cannot express, make room for the whole field, then
// encode it. The order matters because the bytes of a refused value must not reach the buffer.
bool CDbTable::PutValue(int iColumn, const CDbField& value)
{
    const CDbColumn& column = m_columns[iColumn];
    const bool bText = column.nType == DBCOL_CHAR || column.nType == DBCOL_VARCHAR || column.nType == DBCOL_VARCHAR_MAX;
    const bool bNull = value.IsNull();
    const bool bVariable = column.nType == DBCOL_VARCHAR || column.nType == DBCOL_VARCHAR_MAX;
    // The payload size used for reserving room: the real text length for the VARCHAR types, the
    // storage width for the rest. A NULL text counts as 0.
    const int nLength = bVariable ? (bNull ? 0 : value.GetStringLength()) : column.nWidth;
    // What the format cannot hold: a NULL where no NULL mark exists, a text
    // longer than its two-byte length.
    const bool bFixedNotNull = !column.bNullable && (column.nType == DBCOL_INT || column.nType == DBCOL_FLOAT);
    // A NOT NULL INT or FLOAT has no length byte, so a 0xFF written for NULL would be read as the
    // first byte of a number. A text of 65534 bytes passes; 65535 would read back as the NULL
    // mark. The last bound keeps nNeeded from overflowing an int.
    if ((bNull && bFixedNotNull) || (bText && column.nType != DBCOL_VARCHAR_MAX && nLength > MAX_SHORT_TEXT) ||
        nLength < 0 || nLength > 2147483647 - LENGTH_PREFIX_ROOM)
        return Fail("Can't put value", column);
    const int nNeeded = nLength + LENGTH_PREFIX_ROOM;
    // Emptying the buffer comes before growing it. With a buffer of 100 bytes filled to 60, a text
    // of 50 needs 58: the 60 bytes are written and the text then fits. A text of 200 needs 208, so
    // the emptied buffer grows by 108. A write may end in the middle of a row, which the format
    // allows because rows have no separators.
    if (GetRemaining() < nNeeded && GetOffset() > 0 && !WriteBuffer())
        return Fail("Can't write buffer", column);
    // A NULL writes at most eight bytes whatever the column's width, so the buffer is not enlarged
    // for it.
    if (!bNull && GetSize() < nNeeded && !Grow(nNeeded - GetSize()))
        return Fail("Can't resize buffer", column);

    bool bPut = true;
    if (bNull)
    {
        if (column.nType == DBCOL_VARCHAR_MAX)
            bPut = PutInt(NULL_LENGTH_LONG) && PutInt(NULL_LENGTH_LONG);
        else if (bText)
            bPut = PutShort(static_cast<short>(NULL_LENGTH_SHORT));
        else
            bPut = PutByte(NULL_LENGTH_BYTE);
    }
    else
    {
        switch (column.nType)
        {
        case DBCOL_BIT:
            // The length byte is written even for a NOT NULL column, which is why BIT is absent
            // from the NULL check above and ReadField does not look at bNullable for it.
            bPut = PutByte(1) && PutByte(value.GetBool() ? 1 : 0);
            break;
        case DBCOL_INT:
            // For a NOT NULL column the left side is true without calling PutByte, so the bare
            // value is written; otherwise the length byte comes first. FLOAT works the same way.
            bPut = (!column.bNullable || PutByte(4)) && PutInt(value.GetInt());
            break;
        case DBCOL_FLOAT:
            bPut = (!column.bNullable || PutByte(8)) && PutDouble(value.GetDouble());
            break;
        case DBCOL_CHAR:
        case DBCOL_VARCHAR:
        case DBCOL_VARCHAR_MAX:
            bPut = PutText(column, value);
            break;
        default:
            bPut = false;
            break;
        }
    }
    return bPut || Fail("Can't put value", column);
}

// Leaves the file open and the buffer ready for more rows. The result of the write is dropped, so
// a failure is seen only in the message store.
void CDbTable::Flush()
{
    if (GetData() != nullptr)
        WriteBuffer();
}

void CDbTable::Close()
{
    if (m_pFile != nullptr)
    {
        // The buffer can be gone while the file is still open, after UpdateInt; there is then
        // nothing left to write.
        if (GetData() != nullptr)
            WriteBuffer();
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    // The definition and path survive, so the table can be read back or reopened afterwards. A
    // second Close does nothing harmful.
    Clear();
}

bool CDbTable::UpdateInt(int nRow, int nColumn, int nValue)
{
    if (nColumn < 0 || nColumn >= m_nColumns)
        return false;
    // Pending rows have to be in the file before a value is overwritten by position. The buffer is
    // then dropped, so SetRow refuses further rows until the table is closed and opened again.
    if (m_pFile != nullptr && GetData() != nullptr)
        WriteBuffer();
    Clear();
    // Every row has the same width only without nullable and text columns.
    int nRowWidth = 0;
    int nOffset = 0;
    for (int i = 0; i < m_nColumns; ++i)
    {
        const CDbColumn& column = m_columns[i];
        if (column.bNullable || column.nType == DBCOL_VARCHAR || column.nType == DBCOL_VARCHAR_MAX)
            return false;
        if (i == nColumn)
            nOffset = nRowWidth;
        // These widths must match what PutValue writes for NOT NULL columns: BIT is a length byte
        // and a value, CHAR(n) a two-byte length and n characters, INT and FLOAT the bare number.
        nRowWidth += column.nType == DBCOL_BIT ? 2 : column.nType == DBCOL_CHAR ? column.nSize + 2 : column.nWidth;
    }
    if (m_pFile == nullptr || m_columns[nColumn].nType != DBCOL_INT)
        return false;
    // For the columns BIT, CHAR(10), INT a row takes 2 + 12 + 4 = 18 bytes and the INT starts at
    // 14, so row 3 is patched at 3 * 18 + 14 = 68. The 64-bit product allows files beyond 2 GB.
    // The open mode must permit writing at the sought position, as "r+b" does; "ab" would append
    // instead.
    const long long nPosition = static_cast<long long>(nRow) * nRowWidth + nOffset;
    const int32_t n = nValue;
    return fseeko(m_pFile, static_cast<off_t>(nPosition), SEEK_SET) == 0 && std::fwrite(&n, 4, 1, m_pFile) == 1;
}

// ---- reading back ------------------------------------------------------------------------------

bool CDbTable::ReadAllRows(CDbFieldPtrArray& out, int nWindow)
{
    CStdArray<int> selection;
    for (int i = 0; i < m_nColumns; ++i)
        selection.Add(i);
    // The hint -1 makes ReadRows estimate the row count from the file size.
    return ReadRows(out, selection, -1, nWindow);
}

namespace {

// For each column of the table, its place among the selected fields (-1:
// not selected).
CStdArray<int> SelectionMap(int nColumns, const CStdArray<int>& selection)
{
    // With 4 columns, the selection {2, 0} gives {1, -1, 0, -1}. Every entry must be a valid
    // column index. If a column is listed twice, the later place wins and the earlier field is not
    // filled.
    CStdArray<int> map;
    map.SetSize(nColumns);
    for (int i = 0; i < nColumns; ++i)
        map[i] = -1;
    for (int i = 0; i < selection.GetSize(); ++i)
        map[selection[i]] = i;
    return map;
}

} // namespace

bool CDbTable::OpenToRead(CDbTableReader& reader, int nWindow)
{
    // Close writes the buffered rows, so the reader sees them as well. Reading thus ends the
    // writing: more rows need a new Open, with a mode that keeps the existing content.
    if (m_pFile != nullptr)
        Close();
    Clear();
    return reader.Open(*this, m_path, nWindow);
}

bool CDbTable::ReadEachRow(const CStdArray<int>& selection, const std::function<void(const CDbField*)>& onRow,
                           int nWindow)
{
    const CStdArray<int> map = SelectionMap(m_nColumns, selection);
    CDbTableReader reader;
    if (!OpenToRead(reader, nWindow))
        return false;
    std::vector<CDbField> fields(static_cast<size_t>(selection.GetSize()));
    for (;;)
    {
        // The same fields serve every row, so without this a row cut short would show values of
        // the row before. It also means that onRow must copy whatever it wants to keep after it
        // returns.
        for (CDbField& field : fields)
            field.Clear();
        const CDbTableReader::ReadResult result = reader.ReadRow(fields.data(), map.GetData());
        if (result == CDbTableReader::READ_END)
            return true;
        if (result == CDbTableReader::READ_FAILED)
            return false;
        onRow(fields.data());
        // A row cut short by the end of the file counts, its missing fields empty.
        if (result == CDbTableReader::READ_CUT)
            return true;
    }
}

bool CDbTable::ReadRows(CDbFieldPtrArray& out, const CStdArray<int>& selection, int nRowHint, int nWindow)
{
    const CStdArray<int> map = SelectionMap(m_nColumns, selection);
    CDbTableReader reader;
    if (!OpenToRead(reader, nWindow))
        return false;
    if (reader.GetFileSize() == 0)
        return true;
    out.Clear();
    const int nEstimate = EstimateRowSize() > 0 ? EstimateRowSize() : 1;
    // A file of 10,000 bytes with an estimated row of 40 gives 251 rows. The estimate need not be
    // right: the matrix grows in the loop and is trimmed after it.
    int nCapacity = nRowHint >= 0 ? nRowHint : static_cast<int>(reader.GetFileSize() / nEstimate + 1);
    if (nCapacity < 1)
        nCapacity = 1;
    const int nAllocated = out.Allocate(nCapacity, selection.GetSize());
    if (nAllocated != 0)
    {
        Store().Error("Can't allocate memory (code = %d, linenr = %d)!", nAllocated, LINE_FIRST_ALLOCATION);
        return false;
    }
    int nRows = 0;
    for (;;)
    {
        // Decodes straight into the matrix, so row nRows must exist before each call, even the one
        // that finds the end of the file. With an exact hint of 100, the matrix therefore grows
        // once to 121 before READ_END comes, and the final Resize brings it back to 100.
        const CDbTableReader::ReadResult result = reader.ReadRow(out.GetRow(nRows), map.GetData());
        if (result == CDbTableReader::READ_END)
            break;
        if (result == CDbTableReader::READ_FAILED)
        {
            // Rows read before the failure are discarded, unlike in ReadEachRow, where they have
            // already been handed over.
            out.Clear();
            return false;
        }
        ++nRows;
        // A row cut short by the end of the file counts, its missing fields empty.
        if (result == CDbTableReader::READ_CUT)
            break;
        if (nRows == nCapacity)
        {
            // The added 1 guarantees progress for small capacities: 1.2 * 1 is truncated to 1, so
            // without it a matrix of one row would not grow.
            nCapacity = 1 + static_cast<int>(ROW_GROWTH * nCapacity);
            const int nGrown = out.Resize(nCapacity);
            if (nGrown != 0)
            {
                Store().Error("Can't allocate memory (code = %d, linenr = %d)!", nGrown, LINE_GROWTH);
                out.Clear();
                return false;
            }
        }
    }
    out.Resize(nRows);
    return true;
}

// ---- the row reader --------------------------------------------------------------------------------

CDbTableReader::~CDbTableReader()
{
    Close();
}

// Leaves the error text, file size and row count in place, so they can still be asked for after
// closing; Open relies on this when it closes after a failed allocation.
void CDbTableReader::Close()
{
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
    std::free(m_pWindow);
    m_pWindow = nullptr;
    m_nCapacity = m_nStart = m_nEnd = 0;
}

bool CDbTableReader::Open(const CDbTable& definition, const CStdPath& file, int nWindow)
{
    Close();
    // Only the pointer is kept, so the definition must outlive the reading and its columns must
    // not change meanwhile.
    m_pDefinition = &definition;
    m_nRows = 0;
    m_nConsumed = 0;
    m_strError.Empty();
    const CStdString path = file.GetPath();
    m_nFileSize = CHostFileSystem::GetFileSize(path.GetString());
    m_pFile = m_nFileSize >= 0 ? CHostFileSystem::OpenFile(path.GetString(), "rb") : nullptr;
    if (m_pFile == nullptr)
    {
        m_strError.Format("Can't open table file '%s': %s", path.GetString(),
                          CHostFileSystem::GetLastErrorText().c_str());
        return false;
    }
    // A small file gets a window of just its own size. The minimum of 1 covers the empty file,
    // because malloc(0) may return null, which would be taken for lack of memory.
    m_nCapacity = m_nFileSize < nWindow ? m_nFileSize : nWindow;
    if (m_nCapacity < 1)
        m_nCapacity = 1;
    m_pWindow = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(m_nCapacity)));
    if (m_pWindow == nullptr)
    {
        m_strError.Format("Can't allocate a window of %lld bytes for '%s'", static_cast<long long>(m_nCapacity),
                          path.GetString());
        Close();
        return false;
    }
    return true;
}

// On NEED_OK, at least nBytes unread bytes lie in one piece from m_nStart on. Pointers taken into
// the window earlier are invalid afterwards, since the bytes may move or the window be
// reallocated. On NEED_EOF the remaining bytes stay between m_nStart and m_nEnd, and ReadRow uses
// them to recognise a cut row.
CDbTableReader::NeedResult CDbTableReader::Need(int64_t nBytes)
{
    if (m_nEnd - m_nStart >= nBytes)
        return NEED_OK;
    // The unread bytes move to the front; a field larger than the window
    // makes the window grow to hold it.
    const int64_t nUnread = m_nEnd - m_nStart;
    if (nUnread > 0 && m_nStart > 0)
        std::memmove(m_pWindow, m_pWindow + m_nStart, static_cast<size_t>(nUnread));
    m_nStart = 0;
    m_nEnd = nUnread;
    if (nBytes > m_nCapacity)
    {
        // If realloc fails, the old window remains valid and owned by m_pWindow, so Close still
        // frees it.
        auto* pGrown = static_cast<unsigned char*>(std::realloc(m_pWindow, static_cast<size_t>(nBytes)));
        if (pGrown == nullptr)
        {
            m_strError.Format("Can't allocate a window of %lld bytes", static_cast<long long>(nBytes));
            return NEED_FAILED;
        }
        m_pWindow = pGrown;
        m_nCapacity = nBytes;
    }
    while (m_nEnd < nBytes)
    {
        // Asks for as much as the window can take, not just nBytes, so that following fields come
        // from memory. The requested size is above zero here, so a result of 0 means end of file
        // or an error.
        const size_t nRead = std::fread(m_pWindow + m_nEnd, 1, static_cast<size_t>(m_nCapacity - m_nEnd), m_pFile);
        m_nEnd += static_cast<int64_t>(nRead);
        if (nRead == 0)
        {
            if (std::ferror(m_pFile) == 0)
                return NEED_EOF;
            m_strError.Format("Can't read table file: %s", std::strerror(errno));
            return NEED_FAILED;
        }
    }
    return NEED_OK;
}

CDbTableReader::NeedResult CDbTableReader::ReadText(CDbField& field, int64_t nLength)
{
    // The whole text must be available before the field is set; a text cut off by the end of the
    // file leaves the field untouched and its bytes unconsumed.
    const NeedResult result = Need(nLength);
    if (result == NEED_OK)
    {
        field.SetString(reinterpret_cast<const char*>(m_pWindow + m_nStart), static_cast<int>(nLength), false);
        m_nStart += nLength;
        m_nConsumed += nLength;
    }
    return result;
}

// The counterpart of PutValue and PutText: any change of the encoding has to be made on both
// sides, since the file says nothing about its own layout.
CDbTableReader::NeedResult CDbTableReader::ReadField(const CDbColumn& column, CDbField& field)
{
    NeedResult result = NEED_OK;
    const unsigned char* p = nullptr;
    // Takes n bytes from the window into p.
    auto take = [&](int64_t n) {
        // p may be read only when this succeeds, and only until the next take, which can move the
        // window.
        result = Need(n);
        p = m_pWindow + m_nStart;
        m_nStart += result == NEED_OK ? n : 0;
        m_nConsumed += result == NEED_OK ? n : 0;
        return result == NEED_OK;
    };
    switch (column.nType)
    {
    case DBCOL_BIT:
        // The else branch is reached both when the mark is not 0xFF and when the file has ended;
        // testing result tells the two apart.
        if (take(1) && *p == NULL_LENGTH_BYTE)
            field.SetNull(true);
        else if (result == NEED_OK && take(1))
            field.SetBool(*p != 0);
        return result;
    case DBCOL_INT:
    case DBCOL_FLOAT:
        // For a NOT NULL column no length byte is taken and result is still NEED_OK, so the value
        // is read directly.
        if (column.bNullable && take(1) && *p == NULL_LENGTH_BYTE)
            field.SetNull(true);
        else if (result == NEED_OK && take(column.nType == DBCOL_INT ? 4 : 8))
        {
            if (column.nType == DBCOL_INT)
            {
                int32_t n;
                std::memcpy(&n, p, 4);
                field.SetInt(n);
            }
            else
            {
                double d;
                std::memcpy(&d, p, 8);
                field.SetDouble(d);
            }
        }
        return result;
    case DBCOL_CHAR:
    case DBCOL_VARCHAR:
    {
        if (!take(2))
            return result;
        unsigned short nLength;
        std::memcpy(&nLength, p, 2);
        if (nLength == NULL_LENGTH_SHORT)
        {
            field.SetNull(true);
            return NEED_OK;
        }
        return ReadText(field, nLength);
    }
    case DBCOL_VARCHAR_MAX:
    {
        // Takes the whole eight-byte prefix, but only its first four bytes are evaluated as the
        // length.
        if (!take(8))
            return result;
        int32_t nLength;
        std::memcpy(&nLength, p, 4);
        if (nLength == NULL_LENGTH_LONG)
        {
            field.SetNull(true);
            return NEED_OK;
        }
        if (nLength < 0)
        {
            m_strError.Format("Invalid text length %d in column %s", nLength, column.strName.GetString());
            return NEED_FAILED;
        }
        return ReadText(field, nLength);
    }
    default:
        m_strError.Format("Column %s has no type", column.strName.GetString());
        return NEED_FAILED;
    }
}

CDbTableReader::ReadResult CDbTableReader::ReadRow(CDbField* fields, const int* pMap)
{
    if (m_pFile == nullptr || m_pDefinition == nullptr)
    {
        m_strError = "No table file is open";
        return READ_FAILED;
    }
    // Receives the columns that were not selected. They must be decoded all the same, because the
    // next field's position is known only once this one has been read.
    CDbField scratch;
    const int64_t nRowStart = m_nConsumed;
    const int nColumns = m_pDefinition->GetColumnCount();
    for (int i = 0; i < nColumns; ++i)
    {
        const int iTarget = pMap != nullptr ? pMap[i] : i;
        CDbField& field = iTarget >= 0 ? fields[iTarget] : scratch;
        const NeedResult result = ReadField(m_pDefinition->GetColumn(i), field);
        if (result == NEED_FAILED)
            return READ_FAILED;
        // With two NOT NULL INT columns and 6 bytes left, the first field is set and the second
        // meets the end: READ_CUT. With 2 bytes left nothing is decoded, but the unread bytes
        // still make it a cut row and not READ_END.
        if (result == NEED_EOF)
        {
            // Nothing left at the start of a row is the end of the file.
            if (m_nConsumed == nRowStart && m_nEnd == m_nStart)
                return READ_END;
            ++m_nRows;
            return READ_CUT;
        }
    }
    ++m_nRows;
    return READ_ROW;
}
