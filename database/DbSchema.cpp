// The analysis schema: the core table list and the reading of a table
// description into a table definition.
#include "database/DbSchema.h"

namespace {

// DbSchema.def is expanded here and in the DbCoreTable enum, so the row at index DBT_x describes
// table x. The id itself is dropped from the row.
const SDbTableSpec s_coreTables[] = {
#define DB_TABLE(id, created, name, buffer, columns, key, indexes) {created, name, buffer, columns, key, indexes},
#include "database/DbSchema.def"
#undef DB_TABLE
};

static_assert(sizeof(s_coreTables) / sizeof(s_coreTables[0]) == DBT_CORE_COUNT);

// The hash codes of the duplication finder: two int32 a row, read back in
// one pass.
const SDbTableSpec s_hashCodes = {45, "HashCodes", 1000000, "HashCode,SrcId", "", ""};

// Marks of the notation (see DbSchema.h).
constexpr char TYPE_MARK = ':';
constexpr const char* INLINE_KEY_MARK = "!";
constexpr char JOIN_MARK = '+';
constexpr char INCLUDE_OPEN = '(';
constexpr char INCLUDE_CLOSE = ')';

// Splits the text at the separator; an empty text gives no item.
CStdString::CStringArray Items(const char* pszText, char separator)
{
    // An empty text must give an empty list. HashCodes, for example, has no key and no indexes,
    // and an empty item would be looked up as a column and refused.
    CStdString::CStringArray items;
    CStdString text(pszText);
    if (!text.IsEmpty())
        text.Split(separator, items);
    return items;
}

// The column type of a type text and the size of a VARCHAR(n); false for a
// text the notation does not know.
bool ReadType(const CStdString& type, int& nType, int& nSize, bool& bIdentity)
{
    // -1 stands for "no declared size" and stays for the types other than V<n>. AddColumn replaces
    // it where the type has a fixed width.
    nSize = -1;
    bIdentity = false;
    // No type text means a plain INT, "ID" the same INT with the identity flag.
    if (type.IsEmpty() || type == "ID")
    {
        nType = DBCOL_INT;
        bIdentity = !type.IsEmpty();
        return true;
    }
    if (type == "B" || type == "F" || type == "M")
    {
        nType = type == "B" ? DBCOL_BIT : type == "F" ? DBCOL_FLOAT : DBCOL_VARCHAR_MAX;
        return true;
    }
    if (type.GetLength() < 2 || type[0] != 'V')
        return false;
    // Digits only after the V: "V255" gives VARCHAR with size 255, while "V", "V2x" and "V0" are
    // refused, the last by the test of the size at the end.
    for (int i = 1; i < type.GetLength(); ++i)
        if (type[i] < '0' || type[i] > '9')
            return false;
    nType = DBCOL_VARCHAR;
    nSize = type.Mid(1).ToInt();
    return nSize > 0;
}

bool DefineColumns(CDbTable& table, const SDbTableSpec& spec)
{
    for (const CStdString& item : Items(spec.pszColumns, ','))
    {
        // "Name:V20" has its mark at 4, which gives the name "Name" and the type text "V20".
        // Without a mark the whole item is the name and the type is INT.
        const int mark = item.FindChar(TYPE_MARK);
        const CStdString name = mark < 0 ? item : item.Left(mark);
        int nType = DBCOL_NONE, nSize = -1;
        bool bIdentity = false;
        if (name.IsEmpty() || !ReadType(mark < 0 ? CStdString() : item.Mid(mark + 1), nType, nSize, bIdentity))
            return false;
        table.AddColumn(name, nType, false, nSize, bIdentity);
    }
    return table.GetColumnCount() > 0;
}

bool DefineKey(CDbTable& table, const SDbTableSpec& spec)
{
    // "Id!" is an inline key on Id, "A,B" a two-column key for the index script. An empty text
    // defines no key and succeeds.
    CStdString key(spec.pszKey);
    const bool bInline = key.EndsWith(INLINE_KEY_MARK);
    if (bInline)
        key = key.Left(key.GetLength() - 1);
    const CStdString::CStringArray fields = Items(key.GetString(), ',');
    // A column definition can carry PRIMARY KEY for itself alone, so an inline key needs exactly
    // one field.
    if (bInline && fields.GetSize() != 1)
        return false;
    for (const CStdString& field : fields)
    {
        // SetPrimaryKey reports nothing for an unknown field, so the name is checked here, with
        // the prefix that FindColumn expects.
        if (table.FindColumn(CStdString("Fld_") + field) < 0)
            return false;
        table.SetPrimaryKey(field, bInline);
    }
    return true;
}

bool DefineIndex(CDbTable& table, const CStdString& text)
{
    // "A+B" becomes keys A and B with the name Ix_AB; "A(B,C)" becomes key A, includes B and C and
    // the name Ix_ABC.
    CDbIndex index;
    index.nKind = DBINDEX_NONCLUSTERED;
    const int open = text.FindChar(INCLUDE_OPEN);
    const CStdString keys = open < 0 ? text : text.Left(open);
    keys.Split(JOIN_MARK, index.keys);
    if (open >= 0)
    {
        // The first closing parenthesis must be the last character, so "A(B)C" and "A(B)(C)" are
        // refused.
        if (!text.EndsWith(")") || text.FindChar(INCLUDE_CLOSE) != text.GetLength() - 1)
            return false;
        text.Mid(open + 1, text.GetLength() - open - 2).Split(',', index.includes);
    }
    if (index.keys.IsEmpty())
        return false;
    index.strName = "Ix_";
    for (const CStdString::CStringArray* pList : {&index.keys, &index.includes})
        for (const CStdString& field : *pList)
        {
            if (table.FindColumn(CStdString("Fld_") + field) < 0)
                return false;
            index.strName += field;
        }
    // The index is added after the last check, so a refused text leaves no half-built index in the
    // table.
    table.AddIndexObject(index);
    return true;
}

} // namespace

const SDbTableSpec* DbGetCoreTables(int& nCount)
{
    nCount = DBT_CORE_COUNT;
    return s_coreTables;
}

const SDbTableSpec& DbGetHashCodesTable()
{
    return s_hashCodes;
}

// Columns come first because the key and the indexes look their fields up in the table. The name
// and the buffer size of the description are not applied here, and nothing already in the table is
// removed.
bool DbDefineTable(CDbTable& table, const SDbTableSpec& spec)
{
    if (!DefineColumns(table, spec) || !DefineKey(table, spec))
        return false;
    for (const CStdString& index : Items(spec.pszIndexes, ';'))
        if (!DefineIndex(table, index))
            return false;
    return true;
}

// The name is compared without "Fld_". Items without a type mark are INT and can be passed over,
// since their answer is 0 as well.
int DbGetColumnWidth(const SDbTableSpec& spec, const char* pszColumn)
{
    for (const CStdString& item : Items(spec.pszColumns, ','))
    {
        const int mark = item.FindChar(TYPE_MARK);
        if (mark < 0 || !(item.Left(mark) == pszColumn))
            continue;
        int nType = DBCOL_NONE, nSize = -1;
        bool bIdentity = false;
        return ReadType(item.Mid(mark + 1), nType, nSize, bIdentity) && nType == DBCOL_VARCHAR ? nSize : 0;
    }
    return 0;
}
