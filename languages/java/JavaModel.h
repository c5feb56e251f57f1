// CJavaModel: the Java target model.
//
// A COoModel with the Java vocabulary (the object-oriented ids 0-101, then
// JavaSymbols.def and JavaValues.def), the Java answers to the
// language-specific ids (imports are "stat::import" objects whose parts are
// "package" references, arguments are "parameter" definitions), the Java
// form of the builders that depend on the language, the conversion of
// legacy names into Java identifiers, and the answers of the language
// layer's hooks (comments, statements, data view, metrics). Names are
// case-sensitive whatever the language object says.
//
// A Java model can also be built from a parse of Java source
// (CreateFromParser), followed by a clean-up of the shapes the Java grammar
// builds (NormalizeParsedModel).
#pragma once

#include "languages/java/OoModel.h"

// Positions of the Java symbols and values within their own lists.
enum : int
{
#define JAVA_SYMBOL(id, text) JAVA_SYM_OFFSET_##id,
#include "languages/java/JavaSymbols.def"
#undef JAVA_SYMBOL
    JAVA_SYMBOL_OWN_COUNT
};

enum : int
{
#define JAVA_VALUE(id, text) JAVA_VAL_OFFSET_##id,
#include "languages/java/JavaValues.def"
#undef JAVA_VALUE
    JAVA_VALUE_OWN_COUNT
};

// Symbol and value ids of every Java model.
enum : int
{
#define JAVA_SYMBOL(id, text)                                                                                          \
    JAVA_SYM_##id = static_cast<int>(OO_SYMBOL_COUNT) + static_cast<int>(JAVA_SYM_OFFSET_##id),
#include "languages/java/JavaSymbols.def"
#undef JAVA_SYMBOL
    JAVA_SYMBOL_COUNT = static_cast<int>(OO_SYMBOL_COUNT) + static_cast<int>(JAVA_SYMBOL_OWN_COUNT)
};

enum : int
{
#define JAVA_VALUE(id, text) JAVA_VAL_##id = static_cast<int>(OO_VALUE_COUNT) + static_cast<int>(JAVA_VAL_OFFSET_##id),
#include "languages/java/JavaValues.def"
#undef JAVA_VALUE
    JAVA_VALUE_COUNT = static_cast<int>(OO_VALUE_COUNT) + static_cast<int>(JAVA_VALUE_OWN_COUNT)
};

static_assert(JAVA_SYM_CONST == 102 && JAVA_SYM_THROWS == 117 && JAVA_SYMBOL_COUNT == 118, "Java symbol ids are fixed");
static_assert(JAVA_VAL_ENUM == 15 && JAVA_VAL_TRIM == 24 && JAVA_VALUE_COUNT == 25, "Java value ids are fixed");

// Object categories of the metrics (GetObjectCategory).
enum : int
{
    JAVA_CATEGORY_NONE = -1,
    JAVA_CATEGORY_STATEMENT = 0,
    JAVA_CATEGORY_IF = 1,
    JAVA_CATEGORY_ELSE = 2,
    JAVA_CATEGORY_LOOP = 3,
    JAVA_CATEGORY_SWITCH = 4,
    JAVA_CATEGORY_CASE = 5,
    JAVA_CATEGORY_LOCAL_CALL = 8,
    JAVA_CATEGORY_REMOTE_CALL = 9,
    JAVA_CATEGORY_DECLARATION = 10
};

class CJavaModel : public COoModel
{
public:
    CJavaModel();
    CJavaModel(const CJavaModel& other);
    CJavaModel& operator=(const CJavaModel& other);
    // A plain kernel model: reset, then its kernel part only.
    CJavaModel& operator=(const CTorvaModel& other);
    ~CJavaModel() override;

    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    // COoModel::Clear, then case-sensitive names without folding.
    void Clear() override;
    // The kernel build without linking, NormalizeParsedModel, the local
    // Java linker when bLink, the comment pass.
    void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                          bool bLink) override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    // A filtered linker view of a Java model keeps none of the leaves.
    bool IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter) override;
    // Class declarations, members, declarations and statements.
    bool IsCommentable(int object) override;
    // "T_COMMA", "T_SEMI_COLON" and "T_PACKAGE".
    void AddIgnoredCommentTokens() override;
    // The name part of the symbol is "stat".
    bool IsStatement(int object) const override;
    // Classes with their fields and parameters, 8 bytes each (see
    // JavaModelParse.cpp); nothing when the view holds any carrier.
    void CreateDataView() override;
    int GetParameterCount(int object) override;
    bool IsDecision(int object) override;
    // 0 class, 1 constructor or method, -1 otherwise.
    int GetCallNodeKind(int object) override;
    int GetObjectCategory(int object) const override;

    bool IsTypeDeclaration(int object) const;
    bool IsRoutineDeclaration(int object) const;

    // ---- the Java form of the language-specific builders ---------------------------------
    int AddExtends(int cls, const CStdString& supertype) override;
    int AddImplements(int cls, const CStdString& interfaceName) override;
    // definition "type" holding a reference "class" by the value.
    int SetType(int object, int typeValue, int position, bool bFlag) override;
    // "static final" outside methods, "final" inside one.
    int AddConstant(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                    int position) override;
    // The annotation "Override".
    void SetOverride(int method) override;
    // Imports go into the root's first package.
    int AddImport(const CStdString& qualifiedName) override;
    int GetSuperclassReference(int cls) override;
    // SetType under another name, and a "parameter" declaration with its
    // type. Both are kept for the class's interface; the program itself does
    // not call them.
    int AddTypeById(int object, int typeValue, int position);
    int AddTypedParameter(int parent, const CStdString& name, const CStdString& type, int position);

    // The Java identifier for a legacy name (see JavaModel.cpp); the class
    // symbol gives a type name.
    CStdString ConvertIdentifier(const CStdString& text, int symbol) const override;

    int GetPackageSymbol() const override { return JAVA_SYM_PACKAGE; }
    int GetImportSymbol() const override { return OO_SYM_STAT_IMPORT; }
    int GetArgumentSymbol() const override { return OO_SYM_PARAMETER; }
    int GetInstanceOfSymbol() const override { return JAVA_SYM_EXPR_INSTANCEOF; }
    int GetConstSymbol() const override { return JAVA_SYM_CONST; }
    int GetSuperValue() const override { return JAVA_VAL_SUPER; }
    int GetConstantModifierValue() const override { return JAVA_VAL_STATIC_FINAL; }

    // ---- the clean-up of parsed models (JavaModelParse.cpp) --------------------------------
    virtual void NormalizeParsedModel();
    void ResolveThisReferences();
    void ResolveLessOrGeneric();
    void MoveRoutinesToMembers();
    void ResolveIndirectClasses();
    // Exchanges symbol, kind, sub-kind, value and identifier of two objects.
    void SwapObjectRoles(int a, int b);

private:
    void SetCaseOptions();
    CStdString GetSymbolNamePart(int object) const;
    void ResolveIndirectClass(int resolve);
    void LayoutClassCarrier(int carrier, int& total);
};
