// CDbConnectString: an ODBC connection string as key/value pairs.
//
// "Database Server Name" holds a data source name or a whole connection
// string ("Driver=SQLite3;Database=/data/x.db", "Driver={PostgreSQL
// ANSI};Server=...;PWD=..."). Keys compare without regard to case; a value
// in braces may hold ';' and '='. The pairs of a data source come from the
// ODBC configuration (odbc.ini) and fill what the string leaves out, so the
// bulk paths beside ODBC (the SQLite library, libpq) reach the same
// database as the connection.
//
// Secrets: the text of a connection string is never shown; Masked gives it
// with the values of the password keys replaced, for messages.
//
// Drivers: a driver named by a name that the ODBC configuration does not
// list (no odbcinst entry) is looked for by its library file in the folders
// where the ODBC driver packages put them, so the embedded database needs
// no set-up (ResolveDriver).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CDbConnectString
{
public:
    CDbConnectString() = default;
    explicit CDbConnectString(const CStdString& text) { Parse(text); }

    // A text with '=' is a connection string, any other a data source name.
    void Parse(const CStdString& text);
    // The value of the first of the keys that is set, or "".
    CStdString Get(std::initializer_list<const char*> keys) const;
    bool Has(const char* pszKey) const;
    // Sets (replaces or appends) a pair.
    void Set(const CStdString& key, const CStdString& value);
    int GetCount() const noexcept { return m_keys.GetSize(); }

    // The connection string for the driver manager (values with ';', '{' or
    // '}' or blanks at the ends in braces).
    CStdString Format() const;
    // The text with the password values replaced by "***".
    CStdString Masked() const;
    // The text (a driver's or server's message) with "***" for the value of
    // every password pair written in it ("PWD=...", braced or quoted as
    // connection strings write them, whichever secret it holds) and for the
    // string's password values where one stands as a word of its own; the
    // same letters inside other words ("port" for the password "p") stay.
    CStdString MaskIn(const CStdString& text) const;

    // The pairs of the data source named by "DSN" that the string does not
    // set, from the ODBC configuration.
    void AddDataSourcePairs();
    // When the driver is not listed in the ODBC configuration and its library
    // is one this program knows, Driver becomes that library's path. False
    // with the reason when a driver is named that neither the configuration
    // nor the library folders have.
    bool ResolveDriver(CStdString& error);
    // The library folders searched, in order.
    static void GetDriverFolders(CStdString::CStringArray& folders);

private:
    // Appends a pair, or replaces the value of its key when bReplace is set.
    void Set(const CStdString& key, const CStdString& value, bool bReplace);

    CStdString::CStringArray m_keys;
    CStdString::CStringArray m_values;
};
