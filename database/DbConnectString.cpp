#include "database/DbConnectString.h"

#include "platform/HostFileSystem.h"

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The keys whose values are secrets.
const char* const s_passwordKeys[] = {"PWD", "Password"};

// Data source keys that the bulk paths read, in the spellings of the drivers.
const char* const s_dataSourceKeys[] = {"Driver",   "Database", "Servername", "Server", "Port",
                                        "Username", "UID",      "Password",   "PWD",    "SSLmode"};

// A profile value holds at most this many bytes.
constexpr int PROFILE_VALUE_SIZE = 1024;

// Drivers that this program finds by their library file when the ODBC
// configuration does not list them: the names the packages register and
// their library files.
struct SKnownDriver
{
    const char* pszName;
    const char* pszLibrary;
};

const SKnownDriver s_knownDrivers[] = {
    {"SQLite3", "libsqlite3odbc.so"},
    {"SQLite", "libsqliteodbc.so"},
    {"PostgreSQL ANSI", "psqlodbca.so"},
    {"PostgreSQL", "psqlodbca.so"},
    {"PostgreSQL Unicode", "psqlodbcw.so"},
};

// Where the distributions put ODBC drivers, after the folder "odbc" beside
// the driver manager's own library.
const char* const s_driverFolders[] = {
    "/usr/lib/x86_64-linux-gnu/odbc/",
    "/usr/lib/aarch64-linux-gnu/odbc/",
    "/usr/lib/odbc/",
    "/usr/lib64/",
    "/usr/local/lib/odbc/",
    "/usr/local/lib/",
};

bool IsPasswordKey(const CStdString& key)
{
    for (const char* pszKey : s_passwordKeys)
        if (key.CompareNoCase(pszKey) == 0)
            return true;
    return false;
}

// What a secret is replaced by.
constexpr const char* MASK = "***";

// A part of a text: its first byte and the byte after it.
struct SSpan
{
    int nBegin;
    int nEnd;
};

// Letters (Windows-1252 ones too), digits and '_' make up a word.
bool IsWordByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return std::isalnum(byte) != 0 || c == '_' || byte >= 0x80;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The end of a key's value that starts at nValue: a braced value ("}}"
// stands for '}') and a quoted one (libpq's form; '\' escapes) end behind
// their closing character, any other at ';' or the line's end. A value cut
// off by the text's end runs to it.
int ValueEnd(const CStdString& text, int nValue)
{
    const int n = text.GetLength();
    if (nValue >= n)
        return n;
    const char open = text[nValue];
    if (open == '{')
    {
        for (int i = nValue + 1; i < n; ++i)
            if (text[i] == '}' && i + 1 < n && text[i + 1] == '}')
                ++i;
            else if (text[i] == '}')
                return i + 1;
        return n;
    }
    if (open == '\'' || open == '"')
    {
        for (int i = nValue + 1; i < n; ++i)
            if (text[i] == '\\')
                ++i;
            else if (text[i] == open)
                return i + 1;
        return n;
    }
    int i = nValue;
    while (i < n && text[i] != ';' && text[i] != '\r' && text[i] != '\n')
        ++i;
    return i;
}

// The value of a password key written as a pair ("PWD=...", "password =
// '...'"): whatever it is, also another secret than the string's own.
void AddKeyedValueSpans(const CStdString& text, std::vector<SSpan>& spans)
{
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
        for (const char* pszKey : s_passwordKeys)
        {
            const int nKey = static_cast<int>(std::strlen(pszKey));
            if (i + nKey > n || ::strncasecmp(text.GetString() + i, pszKey, static_cast<size_t>(nKey)) != 0)
                continue;
            int j = i + nKey;
            while (j < n && IsBlank(text[j]))
                ++j;
            if (j >= n || text[j] != '=')
                continue;
            ++j;
            while (j < n && IsBlank(text[j]))
                ++j;
            const int nEnd = ValueEnd(text, j);
            if (nEnd > j)
                spans.push_back({j, nEnd});
        }
}

// Each place where the value stands as a word of its own: not a part of a
// longer word, whose letters it would give away around the mask.
void AddWordSpans(const CStdString& text, const CStdString& value, std::vector<SSpan>& spans)
{
    const int nLength = value.GetLength();
    for (int i = text.Find(value.GetString()); i >= 0; i = text.Find(value.GetString(), i + 1))
    {
        const int nEnd = i + nLength;
        if ((i == 0 || !IsWordByte(text[i - 1])) && (nEnd == text.GetLength() || !IsWordByte(text[nEnd])))
            spans.push_back({i, nEnd});
    }
}

// The text with each span, overlapping ones merged, replaced by the mask.
CStdString ReplaceSpans(const CStdString& text, std::vector<SSpan>& spans, const char* pszMask)
{
    if (spans.empty())
        return text;
    std::sort(spans.begin(), spans.end(), [](const SSpan& a, const SSpan& b) { return a.nBegin < b.nBegin; });
    CStdString masked;
    int nDone = 0;
    for (size_t i = 0; i < spans.size();)
    {
        const int nBegin = spans[i].nBegin;
        int nEnd = spans[i].nEnd;
        for (++i; i < spans.size() && spans[i].nBegin <= nEnd; ++i)
            nEnd = std::max(nEnd, spans[i].nEnd);
        masked.Append(text.GetString() + nDone, nBegin - nDone);
        masked.Append(pszMask);
        nDone = nEnd;
    }
    masked.Append(text.GetString() + nDone, text.GetLength() - nDone);
    return masked;
}

bool NeedsBraces(const CStdString& value)
{
    return value.FindOneOf(";{}") >= 0 ||
           (!value.IsEmpty() && (value[0] == ' ' || value[value.GetLength() - 1] == ' '));
}

CStdString Unbraced(const CStdString& value)
{
    if (value.GetLength() >= 2 && value[0] == '{' && value[value.GetLength() - 1] == '}')
        return value.Mid(1, value.GetLength() - 2);
    return value;
}

CStdString Profile(const CStdString& section, const char* pszKey, const char* pszFile)
{
    char buffer[PROFILE_VALUE_SIZE] = {};
    const int n = SQLGetPrivateProfileString(section.GetString(), pszKey, "", buffer, sizeof(buffer), pszFile);
    return n > 0 ? CStdString(buffer, n < PROFILE_VALUE_SIZE ? n : PROFILE_VALUE_SIZE - 1) : CStdString();
}

} // namespace

void CDbConnectString::Parse(const CStdString& text)
{
    m_keys.RemoveAll();
    m_values.RemoveAll();
    if (text.FindChar('=') < 0)
    {
        CStdString name(text);
        name.Trim();
        if (!name.IsEmpty())
            Set("DSN", name, true);
        return;
    }
    int i = 0;
    const int n = text.GetLength();
    while (i < n)
    {
        const int nEquals = text.FindChar('=', i);
        if (nEquals < 0)
            break;
        CStdString key = text.Mid(i, nEquals - i);
        key.Trim();
        CStdString value;
        int j = nEquals + 1;
        if (j < n && text[j] == '{')
        {
            // A braced value runs to its closing brace; "}}" stands for "}".
            for (++j; j < n; ++j)
            {
                if (text[j] == '}' && j + 1 < n && text[j + 1] == '}')
                    value += text[j++];
                else if (text[j] == '}')
                    break;
                else
                    value += text[j];
            }
            const int nSemicolon = text.FindChar(';', j);
            i = nSemicolon < 0 ? n : nSemicolon + 1;
        }
        else
        {
            const int nSemicolon = text.FindChar(';', j);
            const int nEnd = nSemicolon < 0 ? n : nSemicolon;
            value = text.Mid(j, nEnd - j);
            i = nEnd + 1;
        }
        if (!key.IsEmpty())
            Set(key, value, false);
    }
}

CStdString CDbConnectString::Get(std::initializer_list<const char*> keys) const
{
    for (const char* pszKey : keys)
        for (int i = 0; i < m_keys.GetSize(); ++i)
            if (m_keys[i].CompareNoCase(pszKey) == 0 && !m_values[i].IsEmpty())
                return m_values[i];
    return CStdString();
}

bool CDbConnectString::Has(const char* pszKey) const
{
    for (const CStdString& key : m_keys)
        if (key.CompareNoCase(pszKey) == 0)
            return true;
    return false;
}

void CDbConnectString::Set(const CStdString& key, const CStdString& value, bool bReplace)
{
    for (int i = 0; i < m_keys.GetSize(); ++i)
        if (m_keys[i].CompareNoCase(key) == 0)
        {
            if (bReplace)
                m_values[i] = value;
            return;
        }
    m_keys.Add(key);
    m_values.Add(value);
}

void CDbConnectString::Set(const CStdString& key, const CStdString& value)
{
    Set(key, value, true);
}

CStdString CDbConnectString::Format() const
{
    CStdString text;
    for (int i = 0; i < m_keys.GetSize(); ++i)
    {
        text += m_keys[i] + "=";
        if (NeedsBraces(m_values[i]))
        {
            CStdString value(m_values[i]);
            value.Replace("}", "}}");
            text += "{" + value + "}";
        }
        else
            text += m_values[i];
        text += ";";
    }
    return text;
}

CStdString CDbConnectString::Masked() const
{
    CDbConnectString masked(*this);
    for (int i = 0; i < masked.m_keys.GetSize(); ++i)
        if (IsPasswordKey(masked.m_keys[i]))
            masked.m_values[i] = "***";
    return masked.Format();
}

CStdString CDbConnectString::MaskIn(const CStdString& text) const
{
    std::vector<SSpan> spans;
    AddKeyedValueSpans(text, spans);
    for (int i = 0; i < m_keys.GetSize(); ++i)
        if (IsPasswordKey(m_keys[i]) && !m_values[i].IsEmpty())
            AddWordSpans(text, m_values[i], spans);
    return ReplaceSpans(text, spans, MASK);
}

void CDbConnectString::AddDataSourcePairs()
{
    const CStdString dsn = Get({"DSN"});
    if (dsn.IsEmpty())
        return;
    for (const char* pszKey : s_dataSourceKeys)
    {
        const CStdString value = Profile(dsn, pszKey, "odbc.ini");
        if (!value.IsEmpty())
            Set(CStdString(pszKey), value, false);
    }
}

void CDbConnectString::GetDriverFolders(CStdString::CStringArray& folders)
{
    folders.RemoveAll();
    // The folder "odbc" beside the driver manager that this program runs with.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&SQLDriverConnect), &info) != 0 && info.dli_fname != nullptr)
    {
        CStdString library(info.dli_fname);
        const int nSlash = library.ReverseFindChar('/');
        if (nSlash > 0)
            folders.Add(library.Left(nSlash + 1) + "odbc/");
    }
    for (const char* pszFolder : s_driverFolders)
        folders.Add(CStdString(pszFolder));
}

bool CDbConnectString::ResolveDriver(CStdString& error)
{
    const CStdString driver = Unbraced(Get({"Driver"}));
    if (driver.IsEmpty() || driver.FindChar('/') >= 0)
        return true;
    if (!Profile(driver, "Driver", "ODBCINST.INI").IsEmpty())
        return true;
    for (const SKnownDriver& known : s_knownDrivers)
    {
        if (driver.CompareNoCase(known.pszName) != 0)
            continue;
        CStdString::CStringArray folders;
        GetDriverFolders(folders);
        for (const CStdString& folder : folders)
        {
            const CStdString path = folder + known.pszLibrary;
            if (CHostFileSystem::GetFileSize(path.GetString()) > 0)
            {
                Set("Driver", path);
                return true;
            }
        }
        error.Format("The ODBC driver '%s' is not installed: the ODBC configuration does not list it and its "
                     "library %s is in none of the driver folders",
                     driver.GetString(), known.pszLibrary);
        return false;
    }
    error.Format("The ODBC driver '%s' is not installed (the ODBC configuration does not list it)", driver.GetString());
    return false;
}
