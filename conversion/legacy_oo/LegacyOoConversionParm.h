// CLegacyOoConversionParm: the parameter object of every conversion of a
// legacy source model (COBOL in this system) into an object-oriented target
// model.
//
// A legacy-to-OO converter thread creates one and hands it to every rule it
// runs (the engine's CUvoConversionParm carries the model ids and the
// handler). This class adds what every rule needs to turn legacy names and
// constructs into Java-like ones:
//  - naming: class, constant, method, variable, interface and package names
//    made from legacy names (MakeIdentifier). Every name it gives is a valid
//    identifier of the target language: characters that cannot stand in one
//    become '_', a name that would start with a digit gets a prefix, and a
//    reserved word (the language's whole list, LegacyOoReservedWords.def)
//    gets "my" in front. Separators that stand in a row keep all but one
//    underscore, so A-B and A--B stay apart (aB, a_B). Names that must be
//    unique within one scope go through CLegacyOoNameScope;
//  - runtime method keys: rules name runtime methods by snake_case keys
//    ("execute_query_update") and GetMethodName makes the identifier
//    (executeQueryUpdate);
//  - package folders of generated classes (GetPackageFolder), the module
//    classification (unit-test module, caller of the runtime's assembler
//    routines) and the two configuration tables of the configuration folder
//    (LegacyOoConfigTables.cpp): "StoredProcedures.csv" and "JNA.csv";
//  - the EXEC SQL DECLARE pattern and three small builders of the target
//    model (value access, clone call, trim call);
//  - the owned type evaluator (CLegacyOoTypeEvaluator).
//
// Copies (copy construction, assignment, Clone) take the engine part, the
// reserved words, the configuration folder and the pattern, and a new clone
// of the type evaluator bound to the copy; the tables of the configuration
// folder are read again by every copy on first use. Each converter thread
// owns its own copy, so nothing here is locked.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdRecord.h"
#include "base/StdString.h"
#include "conversion/engine/UvoConversionRule.h"
#include "parser/RumaRegEx.h"

#include <set>
#include <string>

class CLegacyOoLibrary;
class CLegacyOoTypeEvaluator;
class COoModel;

class CLegacyOoConversionParm : public CUvoConversionParm
{
public:
    // The files of the configuration folder.
    static constexpr const char* STORED_PROCEDURES_FILE = "StoredProcedures.csv";
    static constexpr const char* JNA_FILE = "JNA.csv";
    // Their field separator.
    static constexpr char CONFIG_SEPARATOR = ';';
    // The prefix of a name that is a reserved word.
    static constexpr const char* RESERVED_PREFIX = "my";
    // The EXEC SQL DECLARE pattern of GetDeclaredTableName.
    static constexpr const char* TABLE_DECLARATION_PATTERN =
        "(EXEC[ \\t]+SQL[ \\t]+DECLARE[ \\t]+):([A-Za-z0-9@#$._]+)/([ \\t]+TABLE)";

    // Takes the evaluator (owned; null: a plain CLegacyOoTypeEvaluator bound
    // to this object); fills the reserved words and compiles the pattern.
    explicit CLegacyOoConversionParm(CLegacyOoTypeEvaluator* pEvaluator);
    CLegacyOoConversionParm(const CLegacyOoConversionParm& other);
    CLegacyOoConversionParm& operator=(const CLegacyOoConversionParm& other);
    ~CLegacyOoConversionParm() override;

    // ---- naming and the target language (virtual, in slot order) ----------------------------
    virtual CLegacyOoLibrary& GetLibrary() = 0;
    // The modifier of generated record classes; -1 for none.
    virtual int GetDefaultTypeCode() const;
    virtual CStdString GetIncludesPackage();
    virtual CStdString GetInterfacesPackage();
    virtual CStdString GetPackageName();
    // "nl\hollowbrook\" for a test module, else "com\customer\".
    virtual CStdPath GetBasePackageFolder();
    virtual void GetCopybookImports(CStdArray<CStdString>& imports) = 0;
    virtual void GetImports(CStdArray<CStdString>& imports) = 0;
    virtual void GetInterfaceImports(CStdArray<CStdString>& imports) = 0;
    virtual CStdString GetDataClassImport();
    virtual int AddAssertionCall(int parent, int kind) = 0;
    virtual CStdString GetTestClassAnnotation() = 0;
    virtual CStdString GetTestMethodAnnotation() = 0;
    virtual CStdString GetClassName(const CStdString& name);
    virtual CStdString GetConstantName(const CStdString& name);
    virtual CStdString MakeIdentifier(const CStdString& name, bool bCapitalise);
    virtual CStdString GetInterfaceName(const CStdString& name, bool bPrefix);
    virtual CStdString GetMethodName(const CStdString& name);
    virtual CStdString GetRunMethodName();
    virtual CStdString GetPackageSegment(const CStdString& folderName);
    virtual CStdString GetDataClassName(const CStdString& name);
    virtual CStdString GetMemberName(const CStdString& name);
    virtual CStdString GetTypeName(const CStdString& name);
    virtual CStdString GetVariableName(const CStdString& name);
    virtual bool IsReservedWord(const CStdString& word) const;
    virtual void ConvertCommentText(CStdString& text);
    virtual int MakeValueAccess(int object);
    virtual int MakeCloneCall(int object);
    virtual CStdString GetModuleBaseClass();
    virtual int MakeTrimCall(int object);
    virtual bool HasModuleInterface(int idSource);
    virtual bool DecideValueContext(int object, bool& bValueNeeded);
    virtual bool IsFormalParameter(int sourceObject);
    // Whether the source object is a procedure of the legacy language (a
    // COBOL paragraph or section); false here.
    virtual bool IsProcedure(int sourceObject);
    virtual CStdString GetDeclaredTableName(const CStdString& text);
    // The table an EXEC SQL DECLARE ... TABLE declares in the text of a
    // copybook: the source's include node (not the root, with no nested
    // include) and its stretch of the expanded text. False without one.
    bool GetIncludeTableName(int node, CStdString& name);
    virtual void InitReservedWords();

    // ---- models and owned parts --------------------------------------------------------------
    // The target model as an object-oriented model; null when it is none.
    COoModel* GetOoTarget();
    CLegacyOoTypeEvaluator& GetTypeEvaluator() noexcept { return *m_pEvaluator; }
    void SetConfigFolder(const CStdPath& folder) { m_configFolder = folder; }
    const CStdPath& GetConfigFolder() const noexcept { return m_configFolder; }

    // ---- classification of the source module ---------------------------------------------
    // The module calls the runtime's test start routine ("Q7Start" or
    // "Q7START" is a value some object of the source model carries).
    bool IsTestModule();
    // The module calls one of the runtime's assembler routines.
    bool CallsAsmRuntime();
    // Whether some object of the source model carries the value text.
    bool SourceHasValue(const char* text);

    // ---- packages --------------------------------------------------------------------------
    // "a\b\" -> "a.b".
    static CStdString FolderToPackage(const CStdPath& folder);
    // The package folder of the source module (see the .cpp).
    CStdPath GetPackageFolder();
    // An ancestor of the target object is a method or stems from a
    // procedure of the source.
    bool IsInCode(int object);
    bool HasSpecialFields(const CStdString& tableName) const;

    // ---- configuration tables (LegacyOoConfigTables.cpp) -------------------------------------
    bool LoadStoredProcedures();
    bool IsStoredProcedure();
    bool IsJnaItem(int includeNode, const CStdString& scopeName, const CStdString& itemName, bool bAllocated);

    const CStdArray<CStdString>& GetReservedWords() const noexcept { return m_aReservedWords; }

protected:
    // The text with every '{'...'}' part (braces included) removed once.
    static CStdString RemoveBracedPart(const CStdString& name);
    // The copy part of copying (not the engine part).
    void CopyOwnPart(const CLegacyOoConversionParm& other);
    // MakeIdentifier with the test-module rule (a name beginning "test"
    // gets a word break after it) applied or not. A package segment names
    // a folder, which the test modules and the programs in it share, so it
    // takes the same form whichever module asks.
    CStdString MakeIdentifier(const CStdString& name, bool bCapitalise, bool bTestModule);

private:
    // Reads "JNA.csv" into the key set; false (reported) when it cannot be read.
    bool LoadJnaKeys();

    CStdPath m_configFolder;
    std::set<std::string> m_storedProcedureNames;
    std::set<std::string> m_specialFieldTables;
    std::set<std::string> m_jnaKeys;
    CStdArray<CStdString> m_aReservedWords; // sorted, exact comparison
    CStdRecordTable m_storedProcedures;
    CRumaRegEx m_tableDeclaration;
    CLegacyOoTypeEvaluator* m_pEvaluator = nullptr; // owned
};

// Names that must be unique within one scope (the members of a class):
// a name met again gets "_2", "_3" ... until it is new.
class CLegacyOoNameScope
{
public:
    // The name itself when it is new, else the first free numbered form; the
    // result is taken.
    CStdString Take(const CStdString& name);
    // Marks the name as taken; false when it was already.
    bool Add(const CStdString& name);
    bool Contains(const CStdString& name) const { return m_names.count(name.Str()) != 0; }

private:
    std::set<std::string> m_names;
};
