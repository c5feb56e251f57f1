#include "database/DbConnectString.h"

#include "platform/HostFileSystem.h"

#include <dlfcn.h>
#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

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
    CStdString masked(text);
    for (int i = 0; i < m_keys.GetSize(); ++i)
        if (IsPasswordKey(m_keys[i]) && !m_values[i].IsEmpty())
            masked.Replace(m_values[i].GetString(), "***");
    return masked;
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
