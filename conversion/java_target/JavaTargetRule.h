// CJavaTargetRule: the base of the rules that write Java from a mainframe
// member's model (the JCL job writer, the BMS display-file writer).
//
// A rule keeps the parameter of its current work item (set by Execute) and
// offers what the writers do on the two models: the source model they read,
// the Java target model they build, the map between the source's symbol
// numbers and the target's symbol ids, imports, comment lines, and messages
// that name the rule, the source file and where in it.
//
// Imports take a qualified name: "a.b.C" imports one class, "a.b.*" a whole
// package, a name that begins with "static " is a static import. A name
// that is not a Java name (a part that is not an identifier, a trailing
// ';') is never written as an import: a trailing ';' is dropped, any other
// fault is a warning that names the import, and nothing is imported.
#pragma once

#include "conversion/engine/UvoConversionRule.h"
#include "languages/java/JavaRuntime.h"

#include <cstdarg>

class CJavaTargetParm;
class CLangModel;
class COoModel;

// What an import request became.
enum EJavaImportResult : int
{
    JAVA_IMPORT_ADDED,      // a new import, or the one already there
    JAVA_IMPORT_EMPTY,      // an empty name: nothing to import
    JAVA_IMPORT_REFUSED     // not a Java name: reported, nothing imported
};

class CJavaTargetRule : public CUvoConversionRule
{
public:
    // The parallel flag is set: such a rule works on its own models only.
    explicit CJavaTargetRule(const CStdString& name);
    CJavaTargetRule(const CJavaTargetRule& other) = default;
    CJavaTargetRule& operator=(const CJavaTargetRule& other) = default;
    ~CJavaTargetRule() override;

    // Nothing to reset.
    void Reset() override;
    // Stores the parameter, then Convert.
    bool Execute(CUvoConversionParm& parm) override;
    // The rule's work on the current models.
    virtual bool Convert() = 0;

    // ---- models -----------------------------------------------------------------------------
    CUvoConversionParm* GetParm() const noexcept { return m_pParm; }
    // The parameter with the naming rules; null for another class.
    CJavaTargetParm* GetJavaParm() const;
    CLangModel* GetSourceModel() const;
    // The target as an object-oriented model; null when it is none.
    COoModel* GetTargetModel() const;
    // The target's symbol id of the source vocabulary's number, and back;
    // -1 out of range.
    int GetTargetKindSymbol(int number) const;
    int GetTargetSymbolKind(int symbol) const;

    // ---- imports ------------------------------------------------------------------------------
    EJavaImportResult ImportClass(COoModel& model, const CStdString& qualifiedName);
    EJavaImportResult ImportTargetClass(const CStdString& qualifiedName);
    // Each name in order; the result of the last (JAVA_IMPORT_EMPTY for none).
    EJavaImportResult ImportList(const CStdArray<CStdString>& names);

    // ---- building expressions on the target model ------------------------------------------------
    // The chain end becomes the receiver of a call: end.method(); returns
    // the call, the new chain end.
    int ChainCall(int chainEnd, const char* method);
    // A new argument of the call: the holder of its expression.
    int AddArgumentNode(int call);
    void AddStringArgument(int call, const CStdString& text);
    void AddIntArgument(int call, int value);
    void AddBoolArgument(int call, bool bValue);
    // An argument that is a call of its own, method(); returns that call.
    int AddCallArgument(int call, const char* method);
    // An argument Type.member of a runtime type; a member the type does
    // not list (a symbolic parameter, a value the runtime has no constant
    // for) is passed as a string instead.
    void AddMemberArgument(int call, EJavaRt type, const CStdString& member);
    // An argument Name.class.
    void AddClassLiteralArgument(int call, const CStdString& className);
    // A reference to the variable under the parent (at the position).
    int AddVariableReference(int parent, const CStdString& name, int position = -1);
    // A statement of the block that starts with a reference to the builder
    // ("builder.m1(...).m2(...);"); returns the reference, the chain's start.
    int AddBuilderStatement(int block, const CStdString& builder);

    // ---- messages ------------------------------------------------------------------------------
    // "<rule>: <text> (<source file name>)" at levels 0, 2 and 3.
    void LogAuto(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void LogError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // "line n" of the source object, for messages: the line of the member
    // as written when the model has its index map.
    CStdString LineOf(int sourceObject) const;

protected:
    CUvoConversionParm* m_pParm = nullptr; // not owned

private:
    void Log(int level, const char* format, va_list args);
};
