// CDbTable: definitions (columns, indexes, keys) and the texts of the create
// and index scripts. The table file itself is in DbTableFile.cpp.
#include "database/DbTable.h"

namespace {

// One row for each entry of DbColumnTypes.def. The code argument is not stored; the type is
// reached through its DBCOL_ constant. Both the script writer here and the type parser in
// NDbScript work from these rows.
const SDbColumnTypeInfo s_columnTypes[] = {
#define DB_COLUMN_TYPE(id, code, tsql, sized, width, sqlite, postgresql, pgSized)                                      \
    {DBCOL_##id, #id, tsql, sized, width, sqlite, postgresql, pgSized},
#include "database/DbColumnTypes.def"
#undef DB_COLUMN_TYPE
};

constexpr int COLUMN_TYPE_COUNT = static_cast<int>(sizeof(s_columnTypes) / sizeof(s_columnTypes[0]));

// The collation every text column of the create scripts carries.
constexpr const char* TEXT_COLLATION = "COLLATE Latin1_General_CI_AS ";

// Column names carry this prefix, index names "Ix_".
constexpr const char* FIELD_PREFIX = "Fld_";
// Must equal the length of FIELD_PREFIX, as SetPrimaryKey compares names from this position on.
constexpr int FIELD_PREFIX_LENGTH = 4;

// Takes names without the prefix: A and B give "Fld_A, Fld_B". An empty list gives an empty text.
CStdString JoinFields(const CStdString::CStringArray& fields)
{
    CStdString text;
    for (int i = 0; i < fields.GetSize(); ++i)
    {
        if (i > 0)
            text += ", ";
        text += FIELD_PREFIX;
        text += fields[i];
    }
    return text;
}

} // namespace

const SDbColumnTypeInfo* DbGetColumnTypes(int& nCount)
{
    nCount = COLUMN_TYPE_COUNT;
    return s_columnTypes;
}

// Gives nullptr for a type without a row, so callers have to test the result. The pointer refers
// to the static table and stays valid.
const SDbColumnTypeInfo* DbFindColumnType(int nType)
{
    for (const SDbColumnTypeInfo& info : s_columnTypes)
        if (info.type == nType)
            return &info;
    return nullptr;
}

// Any value other than the two named kinds is written as CLUSTERED.
const char* DbIndexKindWord(int nKind)
{
    switch (nKind)
    {
    case DBINDEX_UNIQUE:
        return "UNIQUE";
    case DBINDEX_NONCLUSTERED:
        return "NONCLUSTERED";
    default:
        return "CLUSTERED";
    }
}

// ---- columns and indexes --------------------------------------------------------------------

CStdString CDbColumn::GetTypeText() const
{
    const SDbColumnTypeInfo* pInfo = DbFindColumnType(nType);
    // A type without a row gives an empty text, not an error, so the mistake would first show in
    // the finished script.
    if (pInfo == nullptr)
        return CStdString();
    CStdString text(pInfo->pszTsql);
    if (pInfo->bSized)
        text.AppendFormat("(%d)", nSize);
    // The text ends with a blank on both paths, with or without collation; GetDefinition appends
    // the next word directly.
    text += ' ';
    if (nType == DBCOL_CHAR || nType == DBCOL_VARCHAR || nType == DBCOL_VARCHAR_MAX)
        text += TEXT_COLLATION;
    return text;
}

// An inline identity key reads "Fld_Id INT IDENTITY(1,1) NOT NULL PRIMARY KEY". NDbScript's
// ParseColumn expects this order of clauses, so a change here needs the same change there.
CStdString CDbColumn::GetDefinition() const
{
    CStdString text(strName);
    text += ' ';
    text += GetTypeText();
    if (bIdentity)
        text += "IDENTITY(1,1) ";
    if (!bNullable)
        text += "NOT ";
    text += "NULL";
    // A key that is not inline is left out here and written by GetIndexScript; writing it in both
    // places would declare two primary keys.
    if (bPrimaryKey && bInlineKey)
        text += " PRIMARY KEY";
    return text;
}

CStdString CDbIndex::GetCreateText(const CStdString& table) const
{
    CStdString text;
    text.Format("CREATE %s INDEX %s ON %s(", DbIndexKindWord(nKind), strName.GetString(), table.GetString());
    text += JoinFields(keys);
    // The parenthesis of the key list is closed here if includes follow, otherwise by the ") WITH
    // (" below, which closes whichever list is open.
    if (!includes.IsEmpty())
    {
        text += ") INCLUDE (";
        text += JoinFields(includes);
    }
    text += ") WITH (";
    text += "PAD_INDEX = ON, FILLFACTOR = 100, STATISTICS_NORECOMPUTE = ON, ";
    // The line feed at the end is needed by GetIndexScript, which puts its "-- End" mark directly
    // behind this text.
    text += "SORT_IN_TEMPDB = ON)\n";
    return text;
}

// ---- definitions -------------------------------------------------------------------------------

int CDbTable::AddColumn(const CStdString& name, int nType, bool bNullable, int nSize, bool bIdentity)
{
    CDbColumn column;
    column.strName = CStdString(FIELD_PREFIX) + name;
    column.nType = nType;
    column.bNullable = bNullable;
    column.bIdentity = bIdentity;
    // A type with a fixed width ignores nSize, so a caller may pass -1 for it. For the others
    // nSize becomes both size and width.
    const SDbColumnTypeInfo* pInfo = DbFindColumnType(nType);
    if (pInfo != nullptr && pInfo->nWidth > 0)
        column.nWidth = column.nSize = pInfo->nWidth;
    else
        column.nWidth = column.nSize = nSize;
    // The position equals the number of columns so far.
    m_columns.SetAtGrow(m_nColumns, column);
    return m_nColumns++;
}

// Takes the definition unchanged: the name must already carry its prefix, and size and width must
// be set. Returns the position of the column, as AddColumn does.
int CDbTable::AddColumnDefinition(const CDbColumn& column)
{
    m_columns.SetAtGrow(m_nColumns, column);
    return m_nColumns++;
}

int CDbTable::AddIndex(int nKind, std::initializer_list<const char*> fields)
{
    CStdString::CStringArray names;
    for (const char* pszField : fields)
        names.Add(CStdString(pszField));
    return AddIndex(nKind, names);
}

// The name is built from the fields in order: A and B give Ix_AB. Whether the table has such
// columns is not checked here, unlike in DbDefineTable.
int CDbTable::AddIndex(int nKind, const CStdString::CStringArray& fields)
{
    CDbIndex index;
    index.nKind = nKind;
    index.strName = "Ix_";
    for (const CStdString& field : fields)
    {
        index.keys.Add(field);
        index.strName += field;
    }
    return m_indexes.Add(index);
}

// Always non-clustered, with a single key. The included fields go into the name too: key A with B
// and C gives Ix_ABC.
void CDbTable::AddIndexInclude(const CStdString& key, std::initializer_list<const char*> includes)
{
    CDbIndex index;
    index.nKind = DBINDEX_NONCLUSTERED;
    index.strName = CStdString("Ix_") + key;
    index.keys.Add(key);
    for (const char* pszField : includes)
    {
        index.includes.Add(CStdString(pszField));
        index.strName += pszField;
    }
    m_indexes.Add(index);
}

// Takes the name without "Fld_", and the column must have been added before; an unknown field
// changes nothing. Further calls mark further columns, which makes a key of several columns.
void CDbTable::SetPrimaryKey(const CStdString& field, bool bInline)
{
    for (int i = 0; i < m_nColumns; ++i)
    {
        CDbColumn& column = m_columns[i];
        // The length test leaves out names that have nothing behind the prefix.
        if (column.strName.GetLength() > FIELD_PREFIX_LENGTH && column.strName.Mid(FIELD_PREFIX_LENGTH) == field)
        {
            column.bPrimaryKey = true;
            column.bInlineKey = bInline;
            return;
        }
    }
}

// Expects the full name with "Fld_", unlike SetPrimaryKey, and ignores case. Gives -1 when there
// is no such column.
int CDbTable::FindColumn(const CStdString& name) const
{
    for (int i = 0; i < m_nColumns; ++i)
        if (m_columns[i].strName.CompareNoCase(name) == 0)
            return i;
    return -1;
}

int CDbTable::EstimateRowSize() const
{
    // Per column: 1 for a nullable column's length byte, and the value's
    // expected bytes (half the declared size of a VARCHAR(n)).
    int nSize = 0;
    for (int i = 0; i < m_nColumns; ++i)
    {
        const CDbColumn& column = m_columns[i];
        nSize += column.bNullable ? 1 : 0;
        // INT NOT NULL, VARCHAR(255) NOT NULL and a nullable BIT add 4, 127 and 1 + 1, together
        // 133. An unknown type adds nothing beyond its nullable byte.
        switch (column.nType)
        {
        case DBCOL_BIT:
            nSize += 1;
            break;
        case DBCOL_INT:
            nSize += 4;
            break;
        case DBCOL_FLOAT:
            nSize += 8;
            break;
        case DBCOL_CHAR:
            nSize += column.nSize;
            break;
        case DBCOL_VARCHAR:
            nSize += column.nSize / 2;
            break;
        case DBCOL_VARCHAR_MAX:
            // A VARCHAR(MAX) has no declared size to halve, so a flat figure is assumed. One such
            // column outweighs the rest of a usual row.
            nSize += 50000;
            break;
        default:
            break;
        }
    }
    return nSize;
}

// ---- scripts -------------------------------------------------------------------------------------

CStdString CDbTable::GetCreateScript() const
{
    CStdString text;
    text.Format("CREATE TABLE %s(\n   ", m_strName.GetString());
    for (int i = 0; i < m_nColumns; ++i)
    {
        if (i > 0)
            text += ",\n   ";
        text += m_columns[i].GetDefinition();
    }
    text += "\n)\n";
    // The GO line lets SplitBatches separate the tables when the scripts are joined into one text.
    text += "GO\n\n";
    return text;
}

CStdString CDbTable::GetIndexScript() const
{
    CStdString text;
    CStdString keyColumns;
    // Collects the key columns in the order of the table's columns, whatever the order of the
    // SetPrimaryKey calls. Inline keys are skipped because the create script already declares
    // them.
    for (int i = 0; i < m_nColumns; ++i)
    {
        const CDbColumn& column = m_columns[i];
        if (!column.bPrimaryKey || column.bInlineKey)
            continue;
        if (!keyColumns.IsEmpty())
            keyColumns += ", ";
        keyColumns += column.strName;
    }
    const char* pszName = m_strName.GetString();
    // Without collected columns there is no key block. The constraint is named after the table,
    // "Pk_" and its name, and all key columns go into one statement.
    if (!keyColumns.IsEmpty())
        text.AppendFormat("-- Begin Primary Index: %s\nALTER TABLE %s WITH NOCHECK ADD\n"
                          "CONSTRAINT Pk_%s PRIMARY KEY CLUSTERED(%s) WITH FILLFACTOR = 100\n"
                          "-- End Primary Index %s\n\n",
                          pszName, pszName, pszName, keyColumns.GetString(), pszName);
    for (const CDbIndex& index : m_indexes)
    {
        const char* pszIndex = index.strName.GetString();
        // No line feed stands before "-- End" because GetCreateText ends with one. The mark has to
        // begin a line, or SplitBlocks would not find the end of the block.
        text.AppendFormat("-- Begin Index: %s (%s)\n%s-- End Index %s (%s)\n\n", pszName, pszIndex,
                          index.GetCreateText(m_strName).GetString(), pszName, pszIndex);
    }
    return text;
}
