#include "database/DbEnhancedQueries.h"

#include "base/StdTextFile.h"
#include "database/DbScript.h"
#include "platform/HostFileSystem.h"

#include <sys/random.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

namespace {

// The names that obfuscation never replaces: "count", the columns and the
// tables that the query tools read.
const char* const s_keptNames[] = {
    "count",
    "Fld_AddrAbs", "Fld_AddrFrom", "Fld_AddrRel", "Fld_AddrTo", "Fld_ControlQuery", "Fld_DataCarriers", "Fld_DcId",
    "Fld_DtId", "Fld_Dti", "Fld_ExpIndex", "Fld_ExpLen", "Fld_Group", "Fld_Id", "Fld_Image", "Fld_JobId",
    "Fld_JobIdTo", "Fld_Key", "Fld_LangId", "Fld_Language", "Fld_LenFrom", "Fld_LenTo", "Fld_Length",
    "Fld_LengthLog", "Fld_LocId", "Fld_LocIdPrev", "Fld_Name", "Fld_NavigationQuery", "Fld_ObjId", "Fld_ObjIdFrom",
    "Fld_ObjIdTo", "Fld_OrgIndex", "Fld_OrgLen", "Fld_OrgSrcId", "Fld_Parm", "Fld_Path", "Fld_Properties",
    "Fld_QdId", "Fld_QtId", "Fld_Query", "Fld_RelId", "Fld_SeqNr", "Fld_SourceKey", "Fld_SourceName",
    "Fld_SourceQuery", "Fld_SourceText", "Fld_SrcId", "Fld_SrcIdFrom", "Fld_SrcIdTo", "Fld_StepId",
    "Fld_StepIdFrom", "Fld_StructName", "Fld_SubName", "Fld_SubType", "Fld_SymId", "Fld_Text", "Fld_ToolTip",
    "Fld_Type", "Fld_TypeCd", "Fld_TypeId", "Fld_ValId", "Fld_Value", "Fld_Visible", "Fld_Word", "Fld_WordId",
    "Tbl_DataCarriers", "Tbl_DataTransfer", "Tbl_DataTypes", "Tbl_JobLanguages", "Tbl_JobResults",
    "Tbl_JobStepRelations", "Tbl_JobSteps", "Tbl_JobTypes", "Tbl_Jobs", "Tbl_Languages", "Tbl_NavigationFrom",
    "Tbl_NavigationTo", "Tbl_Objects", "Tbl_OrgSources", "Tbl_SequenceList", "Tbl_Sources", "Tbl_Symbols",
    "Tbl_Tokens", "Tbl_UsedDataCarriers", "Tbl_UsedDataTransfers", "Tbl_WordLocation", "Tbl_Words",
};

constexpr int KEPT_NAME_COUNT = static_cast<int>(sizeof(s_keptNames) / sizeof(s_keptNames[0]));

// The scramble key of the names and texts in the file: any fixed numbers do,
// as only this program reads the files.
const unsigned char s_scrambleKey[] = {7, 3, 11, 5, 13, 2, 17, 19, 23, 29};
constexpr int SCRAMBLE_KEY_LENGTH = static_cast<int>(sizeof(s_scrambleKey));

// What the batches' routines get in front of their AS.
constexpr const char* ENCRYPTION_CLAUSE = "WITH ENCRYPTION ";
// A random byte below this limit gives a uniform decimal digit.
constexpr unsigned UNIFORM_DIGIT_LIMIT = 250;
constexpr unsigned DIGITS = 10;

bool IsNameChar(char c)
{
    // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool IsBlankOrTab(char c)
{
    return c == ' ' || c == '\t';
}

// One decimal digit from the system's cryptographic random source.
unsigned RandomDigit()
{
    for (;;)
    {
        unsigned char byte = 0;
        const ssize_t n = getrandom(&byte, 1, 0);
        // A signal can interrupt the call before it gives a byte; that is no failure, so it is
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n != 1)
            throw std::runtime_error("the system's random source gives no bytes");
        // The 250 values from 0 to 249 hold each digit 25 times. Taking 250 to 255 as well would
        // give the digits 0 to 5 a 26th chance, so those bytes are drawn again.
        if (byte < UNIFORM_DIGIT_LIMIT)
            return byte % DIGITS;
    }
}

// Shifts each byte by the key, which repeats after its last entry; nDirection is 1 to write and -1
// to read. The sum wraps within a byte, so both directions cancel out: 250 + 11 is stored as 5,
// and 5 - 11 gives 250 again.
CStdString Scrambled(const CStdString& text, int nDirection)
{
    CStdString out(text);
    for (int i = 0; i < out.GetLength(); ++i)
    {
        const int nKey = s_scrambleKey[i % SCRAMBLE_KEY_LENGTH] * nDirection;
        out.SetAt(i, static_cast<char>(static_cast<unsigned char>(out[i]) + nKey));
    }
    return out;
}

// Strings as an int32 count, then each as an int32 length and its bytes
// (which may hold any byte, a zero too).
bool WriteStrings(CStdSerializer& serializer, const CStdString::CStringArray& strings)
{
    if (!serializer.WriteInt32(strings.GetSize()))
        return false;
    for (const CStdString& text : strings)
    {
        const CStdString scrambled = Scrambled(text, 1);
        // An empty string is stored as its length 0 alone, and ReadStrings likewise reads no bytes
        // for it.
        if (!serializer.WriteInt32(scrambled.GetLength()) ||
            (scrambled.GetLength() > 0 && !serializer.WriteBytes(scrambled.GetString(), scrambled.GetLength())))
            return false;
    }
    return true;
}

bool ReadStrings(CStdSerializer& serializer, CStdString::CStringArray& strings)
{
    strings.RemoveAll();
    int nCount = 0;
    if (!serializer.ReadInt32(nCount))
        return false;
    for (int i = 0; i < nCount; ++i)
    {
        int nLength = 0;
        if (!serializer.ReadInt32(nLength))
            return false;
        // The length comes from the file, so it is checked before a buffer of that size is made.
        // The upper bound applies only when the serializer gives a remaining size of zero or more.
        if (nLength < 0 || (serializer.GetRemaining() >= 0 && nLength > serializer.GetRemaining()))
            return serializer.SetError("A string of the query file is longer than the file!");
        CStdString text;
        if (nLength > 0 && !serializer.ReadBytes(text.GetBufferSetLength(nLength), nLength))
            return false;
        strings.Add(Scrambled(text, -1));
    }
    return true;
}

// The length of "CREATE <blanks> FUNCTION|PROCEDURE <blanks>" at the position,
// any case; 0 when there is none.
int MatchRoutineHeader(const CStdString& text, int nPos)
{
    // IsFollowedBy is given the position before the word, hence nPos - 1, which is -1 at the start
    // of the text.
    if (!text.IsFollowedBy(nPos - 1, "CREATE", false))
        return 0;
    int i = nPos + 6;
    const int nBlanks = i;
    while (i < text.GetLength() && IsBlankOrTab(text[i]))
        ++i;
    // At least one blank or tab must stand between the words. A line feed does not count, so a
    // header broken over two lines gives 0.
    if (i == nBlanks)
        return 0;
    int nWord = 0;
    if (text.IsFollowedBy(i - 1, "FUNCTION", false))
        nWord = 8;
    else if (text.IsFollowedBy(i - 1, "PROCEDURE", false))
        nWord = 9;
    if (nWord == 0)
        return 0;
    i += nWord;
    const int nBlanksAfter = i;
    while (i < text.GetLength() && IsBlankOrTab(text[i]))
        ++i;
    // For "CREATE PROCEDURE Foo" this is 6 + 1 + 9 + 1 = 17, the offset at which the name begins.
    return i > nBlanksAfter ? i - nPos : 0;
}

// The position of "AS" in a blank, tab or line feed, AS, blanks, and a tab
// or line feed, from the position on; -1 when there is none.
int FindAsClause(const CStdString& text, int nFrom)
{
    // The bound leaves room for the separator, the two letters of AS and one character after them.
    for (int i = nFrom; i + 3 < text.GetLength(); ++i)
    {
        const char c = text[i];
        if ((c != ' ' && c != '\t' && c != '\n') || !text.IsFollowedBy(i, "AS", false))
            continue;
        int j = i + 3;
        while (j < text.GetLength() && text[j] == ' ')
            ++j;
        // An alias such as "a AS b" is passed over here, because a word and not a tab or line feed
        // follows the blanks. The result is the position of the A, one past the separator, so that
        // text can be inserted right before AS.
        if (j < text.GetLength() && (text[j] == '\t' || text[j] == '\n'))
            return i + 1;
    }
    return -1;
}

} // namespace

CDbEnhancedQueries::CDbEnhancedQueries()
{
    Reset();
}

CDbEnhancedQueries::CDbEnhancedQueries(const CDbEnhancedQueries& other) : CStdSerializableObject(other)
{
    *this = other;
}

CDbEnhancedQueries& CDbEnhancedQueries::operator=(const CDbEnhancedQueries& other)
{
    if (&other == this)
        return *this;
    m_names = other.m_names;
    m_texts = other.m_texts;
    m_mapKeys = other.m_mapKeys;
    // Set again after the assignment, so that lookups ignore case whatever the source's setting
    // was. m_strError is not copied.
    m_mapKeys.SetCaseSensitive(false);
    m_mapValues = other.m_mapValues;
    m_keptNames = other.m_keptNames;
    m_keptNames.SetCaseSensitive(false);
    m_bObfuscated = other.m_bObfuscated;
    return *this;
}

CDbEnhancedQueries::~CDbEnhancedQueries() = default;

SStdObjectIdentity CDbEnhancedQueries::GetIdentity() const
{
    return {OBJECT_NAME, OBJECT_VERSION};
}

const char* const* CDbEnhancedQueries::GetKeptNames(int& nCount)
{
    nCount = KEPT_NAME_COUNT;
    return s_keptNames;
}

void CDbEnhancedQueries::Reset()
{
    m_bObfuscated = false;
    m_names.RemoveAll();
    m_texts.RemoveAll();
    m_mapKeys.RemoveAll();
    m_mapKeys.SetCaseSensitive(false);
    m_mapValues.RemoveAll();
    m_keptNames.RemoveAll();
    m_keptNames.SetCaseSensitive(false);
    // AddSorted takes the names one at a time, so the order of s_keptNames does not matter here.
    for (const char* pszName : s_keptNames)
        m_keptNames.AddSorted(CStdString(pszName));
    m_strError.Empty();
}

void CDbEnhancedQueries::SetObfuscation(bool bOn)
{
    Reset();
    m_bObfuscated = bOn;
}

// An index out of range gives an empty string, as in GetText, so callers can't tell it from an
// empty name; GetCount gives the valid range.
CStdString CDbEnhancedQueries::GetName(int i) const
{
    return i >= 0 && i < m_names.GetSize() ? m_names[i] : CStdString();
}

CStdString CDbEnhancedQueries::GetText(int i) const
{
    return i >= 0 && i < m_texts.GetSize() ? m_texts[i] : CStdString();
}

// ---- files ------------------------------------------------------------------------------------------

bool CDbEnhancedQueries::ReadSql(const CStdPath& path)
{
    // This clears the flag and the map too, even when the file then can't be read.
    Reset();
    CStdTextFile file;
    if (!file.Read(path, false, true))
    {
        m_strError.Format("Can't read '%s'", path.GetHostText().GetString());
        return false;
    }
    CStdArray<SDbScriptBlock> blocks;
    NDbScript::SplitBlocks(file.GetText(), blocks);
    // Both arrays grow together, so index i means the same batch in each; GetName, GetText and
    // WriteText rely on that.
    for (const SDbScriptBlock& block : blocks)
    {
        m_names.Add(block.strName);
        m_texts.Add(block.strText);
    }
    return true;
}

bool CDbEnhancedQueries::Save(CStdSerializer& serializer) const
{
    // Load reads these fields in exactly this order. A change here needs the same change there,
    // and files already written follow the old layout.
    return serializer.WriteChar(m_bObfuscated) && WriteStrings(serializer, m_names) &&
           WriteStrings(serializer, m_texts) && m_mapKeys.Save(serializer) && serializer.WriteArray(m_mapValues) &&
           m_keptNames.Save(serializer);
}

bool CDbEnhancedQueries::Load(CStdSerializer& serializer)
{
    Reset();
    bool bFlag = false;
    if (!serializer.ReadChar(bFlag) || !ReadStrings(serializer, m_names) || !ReadStrings(serializer, m_texts) ||
        !m_mapKeys.Load(serializer) || !serializer.ReadArray(m_mapValues) || !m_keptNames.Load(serializer))
        return false;
    // Names and texts are used by a common index, and so are map keys and values; unequal sizes
    // would make a lookup read past the shorter array.
    if (m_names.GetSize() != m_texts.GetSize() || m_mapKeys.GetSize() != m_mapValues.GetSize())
        return serializer.SetError("The query file's names, texts and map do not match!");
    // Set last, so a load that fails leaves the flag off, as Reset put it.
    m_bObfuscated = bFlag;
    return true;
}

bool CDbEnhancedQueries::LoadFile(const CStdPath& path)
{
    // Works on a copy, since SetExtension changes the path and the caller's own must stay as it
    // is.
    CStdPath file(path);
    file.SetExtension("enh");
    CStdSerializer serializer;
    if (serializer.Load(*this, file.GetPath()))
        return true;
    // Copied after the load, because Reset, which Load calls first, empties m_strError.
    m_strError = serializer.GetError();
    return false;
}

bool CDbEnhancedQueries::SaveFile(const CStdPath& path)
{
    CStdPath file(path);
    file.SetExtension("enh");
    CStdSerializer serializer;
    if (serializer.Save(*this, file.GetPath()))
        return true;
    m_strError = serializer.GetError();
    return false;
}

bool CDbEnhancedQueries::WriteText(const CStdPath& path) const
{
    CStdString text;
    // Names that map to themselves, as the kept ones do, are left out of the listing.
    for (int i = 0; i < m_mapKeys.GetSize(); ++i)
        if (m_mapKeys[i] != m_mapValues[i])
            text += "-- INSERT i125347869 VALUES('" + m_mapKeys[i] + "', '" + m_mapValues[i] + "')\n";
    for (int i = 0; i < m_texts.GetSize(); ++i)
        text += "-- Begin " + m_names[i] + " --" + m_texts[i] + "-\n\n";
    CStdTextFile file;
    file.SetText(text);
    return file.Write(path);
}

// ---- the name map -----------------------------------------------------------------------------------

void CDbEnhancedQueries::CopyMapFrom(const CDbEnhancedQueries& other)
{
    // The kept names come along, so a name registered here later is judged by the same list as in
    // the other object. The batches and the flag stay as they are.
    m_mapKeys = other.m_mapKeys;
    m_mapKeys.SetCaseSensitive(false);
    m_mapValues = other.m_mapValues;
    m_keptNames = other.m_keptNames;
    m_keptNames.SetCaseSensitive(false);
}

CStdString CDbEnhancedQueries::GenerateName(int nPosition) const
{
    CStdString name("i");
    for (int i = 0; i < RANDOM_DIGITS; ++i)
        name += static_cast<char>('0' + RandomDigit());
    // With the random digits 7, 0, 3, 9 and position 42 the name is i703900042. Five is a minimum
    // width: position 100000 adds six digits, and the name grows by one.
    name.AppendFormat("%05d", nPosition);
    return name;
}

CStdString CDbEnhancedQueries::MapName(const CStdString& name)
{
    // A name already registered, in any case, returns its first mapping, so one name never gets
    // two generated ones.
    const int nFound = m_mapKeys.Find(name);
    if (nFound >= 0)
        return m_mapValues[nFound];
    // Taken before the key is added, so the first name gets position 0.
    const int nPosition = m_mapKeys.GetSize();
    m_mapKeys.AddSorted(name);
    // A kept name is registered too, with itself as value and in the spelling of this first call.
    const CStdString value = m_keptNames.Find(name) >= 0 ? name : GenerateName(nPosition);
    m_mapValues.Add(value);
    return value;
}

void CDbEnhancedQueries::RewriteText(CStdString& text) const
{
    int i = 0;
    while (i < text.GetLength())
    {
        if (!IsNameChar(text[i]))
        {
            ++i;
            continue;
        }
        // Takes the whole run of name characters, so a registered Fld_A is not replaced inside
        // Fld_Abc. Quotes and comment marks have no special meaning here: a registered name is
        // replaced there as well.
        int nEnd = i;
        while (nEnd < text.GetLength() && IsNameChar(text[nEnd]))
            ++nEnd;
        const int nFound = m_mapKeys.Find(text.Mid(i, nEnd - i));
        if (nFound < 0)
        {
            i = nEnd;
            continue;
        }
        const CStdString& value = m_mapValues[nFound];
        text = text.Left(i) + value + text.Mid(nEnd);
        // Continues behind the inserted value, so a replacement is not looked up again. With
        // orders mapped to i481200007, "FROM orders o" is replaced at 5 and the scan goes on at
        // 15.
        i += value.GetLength();
    }
}

// Finds each routine header, registers the name after it and writes the mapped name in its place,
// then puts the encryption clause before the routine's AS. The text changes during the scan, so
// positions are worked out anew from the mapped name's length.
void CDbEnhancedQueries::MarkRoutines(CStdString& text)
{
    int i = 0;
    while (i < text.GetLength())
    {
        const int nHeader = MatchRoutineHeader(text, i);
        int nEnd = i + nHeader;
        while (nHeader > 0 && nEnd < text.GetLength() && IsNameChar(text[nEnd]))
            ++nEnd;
        // A header must be followed directly by a name character; with a bracket there, as in
        // "CREATE PROCEDURE [Foo]", the scan just moves on by one character.
        if (nHeader == 0 || nEnd == i + nHeader)
        {
            ++i;
            continue;
        }
        const int nName = i + nHeader;
        const CStdString mapped = MapName(text.Mid(nName, nEnd - nName));
        text = text.Left(nName) + mapped + text.Mid(nEnd);
        i = nName + mapped.GetLength();
        // The search starts at the character right after the new name, which may already be the
        // blank before AS. A line "AS" becomes "WITH ENCRYPTION AS"; when no fitting AS is found,
        // the text gets no clause.
        const int nAs = FindAsClause(text, i);
        if (nAs >= 0)
            text.Insert(nAs, ENCRYPTION_CLAUSE);
    }
}

// To be run once per script: a second run would take the generated routine names for new ones, map
// them again and insert the clause a second time.
void CDbEnhancedQueries::ObfuscateQueries()
{
    if (!m_bObfuscated || m_texts.IsEmpty())
        return;
    // Every routine is registered before any text is rewritten, so a batch
    // may call a routine of a later one.
    for (CStdString& text : m_texts)
        MarkRoutines(text);
    // The names that MarkRoutines has put in are looked up here too, and stay as they are as long
    // as no key equals them.
    for (CStdString& text : m_texts)
        RewriteText(text);
}
