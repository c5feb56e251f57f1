#include "shell/core/KivOption.h"

#include <cerrno>
#include <cstdlib>

namespace {

const char* const s_typeTexts[] = {
#define KIV_OPTION_TYPE(id, text) text,
#include "shell/core/KivOptionTypes.def"
#undef KIV_OPTION_TYPE
};
const char* const s_groupSubtypeTexts[KIVSUB_GROUP_COUNT] = {
#define KIV_GROUP_SUBTYPE(id, text) text,
#include "shell/core/KivGroupSubtypes.def"
#undef KIV_GROUP_SUBTYPE
};
const char* const s_pathSubtypeTexts[KIVSUB_PATH_COUNT] = {
#define KIV_PATH_SUBTYPE(id, text) text,
#include "shell/core/KivPathSubtypes.def"
#undef KIV_PATH_SUBTYPE
};

bool SameTexts(const CKivStringArray& a, const CKivStringArray& b)
{
    if (a.GetSize() != b.GetSize())
        return false;
    for (int i = 0; i < a.GetSize(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

// Position of the text among the choices (exact match), -1 when absent.
int FindChoice(const CKivStringArray& choices, const CStdString& text)
{
    for (int i = 0; i < choices.GetSize(); ++i)
        if (choices[i] == text)
            return i;
    return -1;
}

// A number text as the C library reads it, consuming the whole text after
// trimming. Integers must fit 32 bits, the width of a long on the platform
// the project files come from, and of every integer the program reads.
bool IsWholeInteger(const CStdString& value)
{
    CStdString text(value);
    text.Trim();
    if (text.IsEmpty())
        return true;
    const char* begin = text.GetString();
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    const long long number = std::strtoll(begin, &end, 0);
    const bool rangeError = errno == ERANGE;
    errno = savedErrno;
    if (rangeError || number > 2147483647LL || number < -2147483647LL - 1)
        return false;
    return end == begin + text.GetLength();
}

bool IsWholeDouble(const CStdString& value)
{
    CStdString text(value);
    text.Trim();
    if (text.IsEmpty())
        return true;
    const char* begin = text.GetString();
    char* end = nullptr;
    const int savedErrno = errno;
    errno = 0;
    (void)std::strtod(begin, &end);
    const bool rangeError = errno == ERANGE;
    errno = savedErrno;
    return !rangeError && end == begin + text.GetLength();
}

} // namespace

void CKivOption::Reset()
{
    m_bArray = false;
    m_bReadOnly = false;
    m_bRelative = false;
    m_nType = KIVOPT_UNDEFINED;
    m_nSubtype = KIVSUB_NONE;
    m_strName.Empty();
    m_strValue.Empty();
    m_strDefault.Empty();
    m_astrChoices.RemoveAll();
    m_basePath.Clear();
}

bool CKivOption::IsSameDefinition(const CKivOption& other) const
{
    return m_bArray == other.m_bArray && m_bReadOnly == other.m_bReadOnly && m_bRelative == other.m_bRelative &&
           m_nType == other.m_nType && m_nSubtype == other.m_nSubtype && m_strName == other.m_strName &&
           SameTexts(m_astrChoices, other.m_astrChoices) && m_basePath == other.m_basePath;
}

bool CKivOption::operator==(const CKivOption& other) const
{
    return IsSameDefinition(other) && m_strValue == other.m_strValue && m_strDefault == other.m_strDefault;
}

// ---- definers --------------------------------------------------------------------

void CKivOption::Define(const CStdString& name, int type, int subtype, const CStdString& value)
{
    Reset();
    m_strName = name;
    m_nType = type;
    m_nSubtype = subtype;
    m_strDefault = value;
    m_strValue = value;
}

void CKivOption::SetGroup(const CStdString& name)
{
    Define(name, KIVOPT_GROUP, KIVSUB_NORMAL, CStdString());
}

void CKivOption::SetInputGroup(const CStdString& name)
{
    Define(name, KIVOPT_GROUP, KIVSUB_INPUT, CStdString());
}

void CKivOption::SetIoGroup(const CStdString& name)
{
    Define(name, KIVOPT_GROUP, KIVSUB_IO, CStdString());
}

void CKivOption::SetOutputGroup(const CStdString& name)
{
    Define(name, KIVOPT_GROUP, KIVSUB_OUTPUT, CStdString());
}

void CKivOption::SetBoolean(const CStdString& name, bool value)
{
    Define(name, KIVOPT_BOOLEAN, KIVSUB_NONE, value ? "true" : "false");
}

void CKivOption::SetInteger(const CStdString& name, int value)
{
    Define(name, KIVOPT_INTEGER, KIVSUB_NONE, CStdString::StdFormat("%d", value));
}

void CKivOption::SetFloatingPoint(const CStdString& name, double value)
{
    Define(name, KIVOPT_FLOAT, KIVSUB_NONE, CStdString::StdFormat("%f", value));
}

void CKivOption::SetString(const CStdString& name, const CStdString& value)
{
    Define(name, KIVOPT_STRING, KIVSUB_NONE, value);
}

void CKivOption::SetPath(const CStdString& name, const CKivOptionPath& basePath, const CStdString& value)
{
    Define(name, KIVOPT_PATH, KIVSUB_ANY, value);
    SetBasePath(basePath);
}

void CKivOption::SetFile(const CStdString& name, const CKivOptionPath& basePath, const CStdString& value)
{
    Define(name, KIVOPT_PATH, KIVSUB_FILE, value);
    SetBasePath(basePath);
}

void CKivOption::SetDirectory(const CStdString& name, const CKivOptionPath& basePath, const CStdString& value)
{
    Define(name, KIVOPT_PATH, KIVSUB_DIR, value);
    SetBasePath(basePath);
}

void CKivOption::SetChoice(const CStdString& name)
{
    Define(name, KIVOPT_CHOICE, KIVSUB_NONE, CStdString());
}

void CKivOption::SetChoice(const CStdString& name, const CKivStringArray& choices, const CStdString& value)
{
    Define(name, KIVOPT_CHOICE, KIVSUB_NONE, value);
    m_astrChoices = choices;
}

void CKivOption::SetChoice(const CStdString& name, const CKivStringArray& choices, int index)
{
    Define(name, KIVOPT_CHOICE, KIVSUB_NONE, CStdString());
    m_astrChoices = choices;
    if (index >= 0 && index < choices.GetSize())
    {
        m_strDefault = choices[index];
        m_strValue = choices[index];
    }
}

// ---- flags and structure -------------------------------------------------------------

void CKivOption::SetBasePath(const CKivOptionPath& basePath)
{
    if (!IsPath())
        return;
    m_basePath = basePath;
    m_bRelative = !basePath.IsEmpty();
}

void CKivOption::SetPathSubtype(int subtype)
{
    if (IsPath())
        m_nSubtype = subtype;
}

void CKivOption::SetChoices(const CKivStringArray& choices)
{
    if (!IsChoice())
        return;
    m_astrChoices = choices;
    if (!m_astrChoices.IsEmpty())
        m_strValue = m_astrChoices[0];
}

void CKivOption::SetChoicesText(const CStdString& text, char separator)
{
    if (!IsChoice())
        return;
    CKivStringArray pieces;
    text.Split(separator, pieces);
    SetChoices(pieces);
}

void CKivOption::GetChoices(CKivStringArray& choices) const
{
    choices.RemoveAll();
    if (IsChoice())
        choices = m_astrChoices;
}

CStdString CKivOption::GetChoicesText(char separator) const
{
    CStdString text;
    if (!IsChoice())
        return text;
    for (int i = 0; i < m_astrChoices.GetSize(); ++i)
    {
        if (i > 0)
            text.AppendChar(separator);
        text += m_astrChoices[i];
    }
    return text;
}

// ---- values -----------------------------------------------------------------------------

CStdString CKivOption::GetValueText() const
{
    return IsGroup() ? CStdString() : m_strValue;
}

bool CKivOption::GetValueBoolean() const
{
    return !IsGroup() && m_strValue.CompareNoCase("true") == 0;
}

int CKivOption::GetValueInteger() const
{
    if (IsGroup())
        return 0;
    if (IsChoice())
        return FindChoice(m_astrChoices, m_strValue);
    return m_strValue.ToInt();
}

double CKivOption::GetValueFloatingPoint() const
{
    if (IsGroup())
        return 0.0;
    if (IsChoice())
        return FindChoice(m_astrChoices, m_strValue);
    return m_strValue.ToDouble();
}

void CKivOption::GetValuePath(CStdPath& path) const
{
    if (IsGroup())
        path.Clear();
    else
        path.SetPath(m_strValue);
}

void CKivOption::SetValueText(const CStdString& text)
{
    if (!IsGroup())
        m_strValue = text;
}

void CKivOption::SetValueBoolean(bool value)
{
    if (!IsGroup())
        m_strValue = value ? "true" : "false";
}

void CKivOption::SetValueInteger(int value)
{
    if (IsGroup())
        return;
    if (IsChoice())
        m_strValue = value >= 0 && value < m_astrChoices.GetSize() ? m_astrChoices[value] : CStdString();
    else
        m_strValue.Format("%d", value);
}

void CKivOption::SetValueFloatingPoint(double value)
{
    if (IsGroup())
        return;
    if (IsChoice())
    {
        // The range is checked on the double, so that no value (NaN, huge)
        // reaches an int conversion it does not fit.
        if (value >= 0.0 && value < static_cast<double>(m_astrChoices.GetSize()))
            m_strValue = m_astrChoices[static_cast<int>(value)];
        else
            m_strValue.Empty();
    }
    else
        m_strValue.Format("%f", value);
}

void CKivOption::SetValuePath(const CStdPath& path)
{
    if (!IsGroup())
        m_strValue = path.GetFullPath();
}

// ---- validation and type names ---------------------------------------------------------

bool CKivOption::IsValid() const
{
    switch (m_nType)
    {
    case KIVOPT_GROUP:
        return m_strValue.IsEmpty();
    case KIVOPT_BOOLEAN:
        return m_strValue.CompareNoCase("true") == 0 || m_strValue.CompareNoCase("false") == 0;
    case KIVOPT_INTEGER:
        return IsWholeInteger(m_strValue);
    case KIVOPT_FLOAT:
        return IsWholeDouble(m_strValue);
    case KIVOPT_STRING:
    case KIVOPT_PATH:
        return true;
    case KIVOPT_CHOICE:
        return m_strValue.IsEmpty() || m_astrChoices.IsEmpty() || FindChoice(m_astrChoices, m_strValue) >= 0;
    default:
        return false;
    }
}

CStdString CKivOption::TypeText(int type, bool lower)
{
    CStdString text(type >= KIVOPT_GROUP && type <= KIVOPT_CHOICE ? s_typeTexts[type] : "Unknown");
    if (lower)
        text.MakeLower();
    return text;
}

CStdString CKivOption::SubtypeText(int type, int subtype, bool lower)
{
    CStdString text("Unknown");
    if (type == KIVOPT_GROUP && subtype >= 0 && subtype < KIVSUB_GROUP_COUNT)
        text = s_groupSubtypeTexts[subtype];
    else if (type == KIVOPT_PATH && subtype >= 0 && subtype < KIVSUB_PATH_COUNT)
        text = s_pathSubtypeTexts[subtype];
    if (lower)
        text.MakeLower();
    return text;
}

CStdString CKivOption::GetTypeText(bool lower) const
{
    return TypeText(m_nType, lower);
}

CStdString CKivOption::GetSubtypeText(bool lower) const
{
    return SubtypeText(m_nType, m_nSubtype, lower);
}

int CKivOption::ParseType(const CStdString& text)
{
    for (int i = 0; i <= KIVOPT_CHOICE; ++i)
        if (text.CompareNoCase(s_typeTexts[i]) == 0)
            return i;
    return -1;
}

int CKivOption::ParseSubtype(const CStdString& text)
{
    for (int i = 0; i < KIVSUB_GROUP_COUNT; ++i)
        if (text.CompareNoCase(s_groupSubtypeTexts[i]) == 0)
            return i;
    for (int i = 0; i < KIVSUB_PATH_COUNT; ++i)
        if (text.CompareNoCase(s_pathSubtypeTexts[i]) == 0)
            return i;
    return -1;
}
