// CJclParms: the settings of the JCL conversion, "JclParms.txt", as the job
// writer (VelderJclJavaCrJob.h) and the client's COBOL parameter read them.
//
// Where: the project's own file lies in the base folder of a member's
// include tree (the production environment); the file that ships with the
// program lies in the configuration tables folder. Both are read: a key the
// project's file gives takes its values from there, every other key from
// the shipped file, so a new project has the shipped settings and a
// project's file need only name what it changes. Missing files are no
// error: they give no settings.
//
// One rule for every reader: a line is KEY=VALUE, split at its first '='
// (the value may hold more); key and value lose the blanks around them;
// keys compare without case; a blank line, a line without '=' and a line
// whose first non-blank is '#' say nothing. A key given on several lines
// collects their values in order. A value is a text or a list of items
// separated by ';'. Keys: "package" (the dotted base package of the
// generated classes), "import", "importProc", "cobolImport",
// "defaultImport", "ProgramWithDefaultImport", "mustHaveSysin".
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

class CJclParms
{
public:
    static constexpr const char* FILE_NAME = "JclParms.txt";
    static constexpr char LIST_SEPARATOR = ';';
    static constexpr char COMMENT_MARK = '#';

    // One setting as a line gives it.
    struct SEntry
    {
        CStdString key;
        CStdString value;
    };

    // The project's file in the folder, then the shipped one in the
    // defaults folder for the keys the project's file does not give. Either
    // folder may be empty.
    void Load(const CStdPath& projectFolder, const CStdPath& defaultsFolder);
    // The settings of one text, added; with bNewKeysOnly a key given before
    // keeps its values.
    void AddText(const CStdString& text, bool bNewKeysOnly = false);
    void Clear() { m_entries.RemoveAll(); }

    // Every setting in the order read.
    const CStdArray<SEntry>& GetEntries() const noexcept { return m_entries; }
    bool Has(const CStdString& key) const;
    // The first value of the key; empty when absent.
    CStdString Get(const CStdString& key) const;
    // The items of every value of the key, in order, each trimmed; empty
    // items left out.
    void GetList(const CStdString& key, CStdArray<CStdString>& items) const;

private:
    // The text of the file in the folder; false when there is none.
    static bool ReadFile(const CStdPath& folder, CStdString& text);

    CStdArray<SEntry> m_entries;
};
