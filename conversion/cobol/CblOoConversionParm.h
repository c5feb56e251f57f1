// CCblOoConversionParm and CCblJavaConversionParm: the parameters of the
// COBOL-to-OO and COBOL-to-Java conversions; CCblOoLibrary and
// CCblJavaLibrary: their runtime library descriptors.
//
// The COBOL parameters specialise the legacy-to-OO parameters for COBOL
// sources: comment lines embedded in a text (EXEC SQL blocks) are removed,
// the module base class follows the dialect ("Procedure", "Cobol400Procedure"
// for COBOL/400, "Module" for a test module), the base of a reference
// modification needs no value access, an item of the USING list is a formal
// parameter, a paragraph or section is a procedure, and the runtime's member
// names of length, dump and setter. They own a COBOL type evaluator.
//
// The Java parameters fix the Java side: names (a class name loses its
// braces and gets "c" before a leading digit, a method name "M", a variable
// name "v"; interfaces may get "I"), package segments in lower case below
// "com\db\quillanber\" (or "nl\hollowbrook\" for a module that calls the
// runtime's assembler routines), the import lists of generated classes
// (CblJavaImports.def), the unit-test annotations and assertions, and the
// Java runtime library descriptor.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoLibrary.h"

#include <map>
#include <memory>
#include <utility>

class CCblOoLibrary : public CLegacyOoLibrary
{
public:
    using CLegacyOoLibrary::CLegacyOoLibrary;

    // target.set(value) in the target's place.
    int MakeSetCall(int target, int value) override;
    // The object carries the COBOL value FILLER.
    bool IsFiller(int object) override;
};

class CCblJavaLibrary : public CCblOoLibrary
{
public:
    using CCblOoLibrary::CCblOoLibrary;
};

// The kinds of unit-test assertions (AddAssertionCall).
enum ECblAssertionKind : int
{
    ASSERTION_EQUALS = 0,
    ASSERTION_MEM_DUMP = 1,
    ASSERTION_MEM_DUMP_PREFIX = 2,
    ASSERTION_TRUE = 4
};

class CCblOoConversionParm : public CLegacyOoConversionParm
{
public:
    // The language value of the COBOL/400 dialect.
    static constexpr int LANGUAGE_VALUE_AS400 = 11;

    CCblOoConversionParm();
    CCblOoConversionParm(const CCblOoConversionParm& other) = default;
    CCblOoConversionParm& operator=(const CCblOoConversionParm& other) = default;
    ~CCblOoConversionParm() override;

    void ConvertCommentText(CStdString& text) override;
    CStdString GetModuleBaseClass() override;
    bool DecideValueContext(int object, bool& bValueNeeded) override;
    bool IsFormalParameter(int sourceObject) override;
    bool IsProcedure(int sourceObject) override;

    virtual CStdString GetLengthName(bool bElement);
    virtual CStdString GetDumpName();
    // The setter's name and the symbol of its kind ("property" or "method").
    virtual CStdString GetSetterName(int& symbolKind);

    // target = value in the target's place (its kind by GetSetterName).
    int MakeAssignment(int target, int value);
    // The language value of the source model's language.
    int GetLanguageValue();

    // ---- the packages of the programs of the run -----------------------------------------
    // The packages of a program's interface and of its class: those of the
    // folder its source lies in. Empty when its model could not be read.
    struct SProgramPackages
    {
        CStdString interfaces;
        CStdString classes;
    };
    // By source model id: every program of the run, each taken from its own
    // model before the converter threads start (CCblOoConverter's survey),
    // so that a rule never reads another program's model while its thread
    // prepares it. Shared, unchanged, by every copy of the parameter.
    using CProgramPackages = std::map<int, SProgramPackages>;
    void SetProgramPackages(std::shared_ptr<const CProgramPackages> pPackages) { m_pPackages = std::move(pPackages); }
    // False for a model that is no program of the run (or without a survey).
    bool FindProgramPackages(int idSource, SProgramPackages& out) const;
    // The packages of the current source model's program.
    SProgramPackages GetOwnPackages();

private:
    std::shared_ptr<const CProgramPackages> m_pPackages;
};

class CCblJavaConversionParm : public CCblOoConversionParm
{
public:
    CCblJavaConversionParm();
    CCblJavaConversionParm(const CCblJavaConversionParm& other);
    CCblJavaConversionParm& operator=(const CCblJavaConversionParm& other);
    ~CCblJavaConversionParm() override;

    CUvoConversionParm* Clone() const override;
    CLegacyOoLibrary& GetLibrary() override;
    int GetDefaultTypeCode() const override;
    CStdPath GetBasePackageFolder() override;
    void GetCopybookImports(CStdArray<CStdString>& imports) override;
    void GetImports(CStdArray<CStdString>& imports) override;
    void GetInterfaceImports(CStdArray<CStdString>& imports) override;
    // An assertion of an unknown kind is reported and gives no call (-1).
    int AddAssertionCall(int parent, int kind) override;
    CStdString GetTestClassAnnotation() override;
    CStdString GetTestMethodAnnotation() override;
    CStdString GetClassName(const CStdString& name) override;
    CStdString GetInterfaceName(const CStdString& name, bool bPrefix) override;
    CStdString GetMethodName(const CStdString& name) override;
    CStdString GetPackageSegment(const CStdString& folderName) override;
    CStdString GetDataClassName(const CStdString& name) override;
    CStdString GetVariableName(const CStdString& name) override;
    int MakeValueAccess(int object) override;
    CStdString GetLengthName(bool bElement) override;
    CStdString GetDumpName() override;
    CStdString GetSetterName(int& symbolKind) override;

private:
    CCblJavaLibrary m_library;
};
