// CTorvaLanguage and CTorvaLanguageMgr: the source languages of a project.
//
// A language object describes one language and is the factory of everything
// language-specific: the linker that links its models, the loader that
// writes them into the analysis database and the empty model a parser fills.
// Whatever a language object creates is released through the same object
// (its matching delete operation), never deleted directly, so a language
// class that allocates differently keeps that to itself.
//
// The manager holds one owned clone of every registered language, in
// registration order; a language's index is its position there. Jobs, the
// workspace, the global linker and every worker thread keep copies of the
// project's manager (copying clones every language).
//
// Language ids: BMS 6, COBOL 12, Easytrieve 21, Java 32, JCL 33, MASM 38,
// SQL 54. An id or name that no registered language has is an error: the
// lookups answer -1 (or an empty name) and keep a message that names it.
#pragma once

class CQuarnPreprocessor;

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"

class CTorvaLinker;
class CTorvaLoader;
class CTorvaModel;
class CTorvaProducer;

enum : int
{
    TORVA_LANGUAGE_BMS = 6,
    TORVA_LANGUAGE_COBOL = 12,
    TORVA_LANGUAGE_EASYTRIEVE = 21,
    TORVA_LANGUAGE_JAVA = 32,
    TORVA_LANGUAGE_JCL = 33,
    TORVA_LANGUAGE_MASM = 38,
    TORVA_LANGUAGE_SQL = 54
};

// Hours per function point for a language level: 160 hours per staff month
// divided by the function points per staff month that the level gives
// (interpolated within its row of the level table). Level 0 gives 0.0, a
// level above 80 gives 1.6.
double HoursPerFunctionPoint(unsigned int level);

class CTorvaLanguage : public CStdSerializableObject
{
public:
    CTorvaLanguage();
    // Init with the id, name and value.
    CTorvaLanguage(int idLanguage, const CStdString& name, int value);
    CTorvaLanguage(const CTorvaLanguage& other) = default;
    CTorvaLanguage& operator=(const CTorvaLanguage& other) = default;

    // ---- virtual operations, in slot order --------------------------------------
    ~CTorvaLanguage() override;
    // The language carries no stored state of its own: nothing is read or
    // written.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // A new object of the same class, a copy of this one.
    virtual CTorvaLanguage* Clone() const;
    // Case-sensitive and lower-case off, value folding on, index, value and
    // id -1, no names.
    virtual void Reset();
    // Reset, then value, id, name, and the display name equal to the name.
    virtual void Init(int idLanguage, const CStdString& name, int value);
    // A plain linker in this class.
    virtual CTorvaLinker* CreateLinker() const;
    // Releases a linker made by CreateLinker; null is ignored.
    virtual void DeleteLinker(CTorvaLinker* pLinker) const;
    // A plain loader in this class.
    virtual CTorvaLoader* CreateLoader() const;
    virtual void DeleteLoader(CTorvaLoader* pLoader) const;
    // A new empty model with the language's case options.
    virtual CTorvaModel* CreateModel() const;
    virtual void DeleteModel(CTorvaModel* pModel) const;
    // A plain preprocessor in this class; languages with includes of their
    // own return their preprocessor.
    virtual CQuarnPreprocessor* CreatePreprocessor() const;
    virtual void DeletePreprocessor(CQuarnPreprocessor* pPreprocessor) const;
    // A plain producer in this class; languages that write source text
    // return their own.
    virtual CTorvaProducer* CreateProducer() const;
    // Releases a producer made by CreateProducer; null is ignored.
    virtual void DeleteProducer(CTorvaProducer* pProducer) const;

    // ---- members ----------------------------------------------------------------------
    bool IsCaseSensitive() const noexcept { return m_bCaseSensitive; }
    void SetCaseSensitive(bool b) noexcept { m_bCaseSensitive = b; }
    // For a language that is not case-sensitive: fold to lower (true) or
    // upper case (false).
    bool IsLowerCase() const noexcept { return m_bLowerCase; }
    void SetLowerCase(bool b) noexcept { m_bLowerCase = b; }
    // Read by the workspace when it links the models of a language that is
    // not case-sensitive.
    bool IsValueFolding() const noexcept { return m_bValueFolding; }
    void SetValueFolding(bool b) noexcept { m_bValueFolding = b; }
    int GetIndex() const noexcept { return m_iIndex; }
    void SetIndex(int index) noexcept { m_iIndex = index; }
    int GetValue() const noexcept { return m_iValue; }
    void SetValue(int value) noexcept { m_iValue = value; }
    int GetLanguageId() const noexcept { return m_idLanguage; }
    const CStdString& GetName() const noexcept { return m_strName; }
    const CStdString& GetDisplayName() const noexcept { return m_strDisplayName; }
    void SetDisplayName(const CStdString& name) { m_strDisplayName = name; }

private:
    bool m_bCaseSensitive = false;
    bool m_bLowerCase = false;
    bool m_bValueFolding = true;
    int m_iIndex = -1;
    int m_iValue = -1;
    int m_idLanguage = -1;
    CStdString m_strName;
    CStdString m_strDisplayName;
};

class CTorvaLanguageMgr : public CStdSerializableObject
{
public:
    CTorvaLanguageMgr() = default;
    // RemoveAll, then a clone of every language of the other manager in the
    // same order; each clone keeps its index.
    CTorvaLanguageMgr(const CTorvaLanguageMgr& other);
    CTorvaLanguageMgr& operator=(const CTorvaLanguageMgr& other);
    ~CTorvaLanguageMgr() override;
    // Nothing is read or written.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

    // Stores a clone at the end, gives it its position as index and returns
    // it; the caller keeps its own object.
    int Add(const CTorvaLanguage& language);
    int GetCount() const noexcept { return m_apLanguages.GetSize(); }
    bool IsEmpty() const noexcept { return m_apLanguages.IsEmpty(); }
    // The owned language; null for an index outside the list.
    CTorvaLanguage* GetLanguage(int index) const noexcept;
    // -1 for an index outside the list.
    int GetLanguageId(int index) const noexcept;
    // Index of the first language with the id; -1 and an error text naming
    // the id when none has it.
    int FindIndexById(int idLanguage);
    // Id of the first language with that name (with case); -1 when none.
    int FindIdByName(const CStdString& name) const;
    // Its index; -1 and an error text naming the name when none.
    int FindIndexByName(const CStdString& name);
    // Name of the first language with the id; empty and an error text
    // naming the id when none has it.
    CStdString GetName(int idLanguage);
    // The language of the id as a job's files name it: its name in lower
    // case ("cobol"), or the id's digits when no language has the id.
    CStdString GetFileTag(int idLanguage) const;
    // Appends every name in index order (the list is not emptied).
    void GetNames(CStdArray<CStdString>& names) const;
    // Deletes every language.
    void RemoveAll();
    // The text of the last failed lookup.
    const CStdString& GetError() const noexcept { return m_strError; }

private:
    CStdArray<CTorvaLanguage*> m_apLanguages;
    CStdString m_strError;
};
