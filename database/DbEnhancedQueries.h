// CDbEnhancedQueries: the project's query script, compiled, and the name map
// of name obfuscation.
//
// A query script is a text of named batches ("-- Begin Name --" ...
// "-- End Name --" blocks, NDbScript::SplitBlocks): views, tables, rows of
// the job-step tables, CSV exports. This object reads one (ReadSql), keeps
// its batches with the name map in a file with the extension "enh"
// (SaveFile, LoadFile), and hands the batches to the enhance job.
//
// Name obfuscation ("Encrypt Database"): a delivered database may have every
// table, column, index, procedure and function name replaced by a generated
// name, "i" and nine digits: four digits drawn from the system's
// cryptographic random source and the name's position in the map as five
// digits, so generated names are unique and differ from run to run. This is
// obfuscation, not encryption: anyone with the map reads the database as
// before. A fixed set of kept names (the columns and tables that the query
// tools read, and "count") keeps its own name. The map is applied to the
// create and index scripts and to the batches (RewriteText), and the
// batches' procedures and functions are marked WITH ENCRYPTION
// (ObfuscateQueries), which a SQL Server alone knows.
//
// The "enh" file: the object stream's header ("CDbEnhancedQueries",
// 20110126), the obfuscation flag (1 byte), the names and the texts (each
// an int32 count, then per string an int32 length and its bytes, scrambled
// with a fixed key so the file is no plain text), the map keys (the sorted
// string set's stored form), the map values (an int32 count and strings)
// and the kept names (a string set).
//
// An object is used by one thread.
#pragma once

#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"

class CDbEnhancedQueries : public CStdSerializableObject
{
public:
    static constexpr const char* OBJECT_NAME = "CDbEnhancedQueries";
    static constexpr int OBJECT_VERSION = 20110126;
    // Generated names: "i", four random digits, the map position in five.
    static constexpr int RANDOM_DIGITS = 4;
    static constexpr int POSITION_DIGITS = 5;

    CDbEnhancedQueries();
    CDbEnhancedQueries(const CDbEnhancedQueries& other);
    CDbEnhancedQueries& operator=(const CDbEnhancedQueries& other);
    ~CDbEnhancedQueries() override;

    SStdObjectIdentity GetIdentity() const override;
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

    // Obfuscation off, no queries, an empty map, the kept names.
    void Reset();
    // Reset, then the flag.
    void SetObfuscation(bool bOn);
    void SetFlag(bool bOn) noexcept { m_bObfuscated = bOn; }
    bool IsObfuscated() const noexcept { return m_bObfuscated; }

    // Reads a query script; false with "Can't read '%s'".
    bool ReadSql(const CStdPath& path);
    // The object from / to the path with the extension "enh"; false with the
    // reason.
    bool LoadFile(const CStdPath& path);
    bool SaveFile(const CStdPath& path);

    int GetCount() const noexcept { return m_texts.GetSize(); }
    CStdString GetName(int i) const;
    CStdString GetText(int i) const;
    const CStdString& GetError() const noexcept { return m_strError; }

    // Registers a name and returns its mapped name.
    CStdString MapName(const CStdString& name);
    // Replaces every registered name (a run of letters, digits and '_', any
    // case) in the text by its mapped name.
    void RewriteText(CStdString& text) const;
    // The routines of every batch registered and marked, then every name
    // replaced; nothing without obfuscation.
    void ObfuscateQueries();
    // The map and the batches as a readable script.
    bool WriteText(const CStdPath& path) const;

    // The map of another object (the loader's), taken over whole.
    void CopyMapFrom(const CDbEnhancedQueries& other);
    int GetMapCount() const noexcept { return m_mapKeys.GetSize(); }
    const CStdString& GetMapKey(int i) const { return m_mapKeys[i]; }
    const CStdString& GetMapValue(int i) const { return m_mapValues[i]; }
    // Every kept name, in list order.
    static const char* const* GetKeptNames(int& nCount);

private:
    CStdString GenerateName(int nPosition) const;
    void MarkRoutines(CStdString& text);

    CStdString::CStringArray m_names;
    CStdString::CStringArray m_texts;
    CStdStringArrayEx m_mapKeys;
    CStdString::CStringArray m_mapValues;
    CStdStringArrayEx m_keptNames;
    bool m_bObfuscated = false;
    CStdString m_strError;
};
