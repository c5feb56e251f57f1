// COoModel: the language-neutral object-oriented target model.
//
// The model the conversions build and the Java producer writes: packages,
// imports, classes, interfaces, constructors, methods, fields, properties,
// statements and expressions, all held as objects of one CLangModel. A
// target model starts as a copy of its source model (CopyFrom), so the
// legacy objects keep their ids and the conversion rules reshape them in
// place through the builder operations declared here; the four id maps
// translate symbol and value ids between the two models.
//
// Vocabulary: symbols and values are addressed by fixed ids, their positions
// in OoSymbols.def and OoValues.def (OO_SYM_*, OO_VAL_*). A target language
// appends its own entries and answers the few ids that differ between
// languages (GetPackageSymbol ... GetConstantModifierValue).
//
// Shapes the builders create (children in creation order, [] when given):
//  - root: definition "source" holding the package declaration;
//  - package: declaration with the package symbol, valued with the dotted
//    name; its imports first, identifier "name", then classes, interfaces;
//  - import: definition with the import symbol; a single-part name is one
//    reference with the package symbol, a.b.C is
//    import(access(a, access(b, C))), every part a package reference except
//    a class part (symbol "class") that names one class;
//  - class / interface: declaration valued with the name: identifier,
//    [access], [modifier], extends, implements, annotations, "code-block"
//    holding the members;
//  - method: declaration "method": identifier, [access], [modifier], [type],
//    parameters, "code-block"; constructor likewise with the class's name;
//  - field "variable", property "property", parameter "parameter":
//    identifier, [access], [type], [modifier];
//  - type: definition "type" holding a reference "class" to the type name;
//  - a.b: right-in-left reference "op::access" (left, right); m(args): array
//    reference "op::call" (method reference or access to it, then one
//    argument object per argument); a[i]: array reference "op::array";
//    cast: definition "op::cast" (type, operand); argument: definition with
//    the argument symbol holding one expression;
//  - literal: value with a "literal::" symbol; a string or char literal's
//    value is its text as it is (the producer escapes it); integers "%d";
//  - statements: "stat::expr" (one expression), "stat::return" ([result]),
//    "stat::if" ("expr::condition", "then", ["else"]), loops with an
//    "expr::condition" and a "code-block", "stat::switch" (cases with an
//    optional "code-block", optional "default"), "stat::try" ("code-block",
//    "catch" parts each holding a caught type or variable and a
//    "code-block", then optionally a second "code-block": the finally
//    block);
//  - two-operand expressions: definition "expr::..." (left, right).
//
// Builders report nothing: an invalid id reaches the kernel, which answers
// with its scratch object or -1, so a call on -1 creates nothing useful but
// never stops a conversion.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/lang/LangModel.h"

#include <cstdarg>

// Symbol ids of every target model.
enum : int
{
#define OO_SYMBOL(id, text) OO_SYM_##id,
#include "languages/java/OoSymbols.def"
#undef OO_SYMBOL
    OO_SYMBOL_COUNT
};

// Value ids of every target model.
enum : int
{
#define OO_VALUE(id, text) OO_VAL_##id,
#include "languages/java/OoValues.def"
#undef OO_VALUE
    OO_VALUE_COUNT
};

static_assert(OO_SYMBOL_COUNT == 102 && OO_SYM_VARIABLE == 101, "the symbol ids are fixed");
static_assert(OO_VALUE_COUNT == 15 && OO_VAL_VOID == 14, "the value ids are fixed");

// Source data type codes that GetTypeName maps to target types.
enum : int
{
    OO_TYPE_CODE_INT = 4,
    OO_TYPE_CODE_STRING = 8,
    OO_TYPE_CODE_FLOAT = 10,
    OO_TYPE_CODE_ELEMENT = 20
};

// Flags of DescribeObject: what each object's piece shows.
enum : int
{
    OO_DESCRIBE_ID = 1,             // "[%d]" object id
    OO_DESCRIBE_SYMBOL_ID = 2,      // "%d" symbol id
    OO_DESCRIBE_VALUE_ID = 4,       // "=%d" value id (values only)
    OO_DESCRIBE_UPLINK = 8,         // "&%d" linked object (values only)
    OO_DESCRIBE_SYMBOL = 16,        // "'%s'" symbol text
    OO_DESCRIBE_VALUE = 32          // "='%s'" value text (values only)
};

class COoModel : public CLangModel
{
public:
    static constexpr const char* IDENTITY_NAME = "OoModel";
    static constexpr int IDENTITY_VERSION = 20130718;

    COoModel();
    COoModel(const COoModel& other);
    // The language model part and the four maps.
    COoModel& operator=(const COoModel& other);

    // ---- operations of the language model replaced here ----------------------------------
    ~COoModel() override;
    // "OoModel", 20130718.
    SStdObjectIdentity GetIdentity() const override;
    // The language model body, then the four maps (int32 count and values
    // each): symbols from and to the copy source, values from and to it.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // A target language makes its own models.
    CTorvaModel* CreateModel() const override = 0;
    CTorvaModel* Clone() const override = 0;
    // The language model's Clear, then the four maps emptied.
    void Clear() override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    // Becomes a copy of the other model (of any language): its objects under
    // their ids and its views; every symbol and value of the other model is
    // interned here and the objects carry this model's ids, recorded in the
    // maps both ways. The tables are never copied, whatever bCopyTables says.
    void CopyFrom(const CLangModel& other, const CStdString& sourcePath, bool bCopyTables) override;
    // No comment rows unless the language says otherwise.
    bool IsCommentable(int object) override;
    int GetCallNodeKind(int object) override;
    int GetObjectCategory(int object) const override;

    // ---- language-specific ids -----------------------------------------------------------------
    virtual int GetPackageSymbol() const = 0;
    virtual int GetImportSymbol() const = 0;
    virtual int GetArgumentSymbol() const = 0;
    virtual int GetInstanceOfSymbol() const = 0;
    virtual int GetConstSymbol() const = 0;
    virtual int GetSuperValue() const = 0;
    virtual int GetConstantModifierValue() const = 0;

    // ---- declarations (OoModelBuild.cpp) ---------------------------------------------------------
    int AddPackageById(int parent, int nameValue, int position);
    // The parent's first class with that name, else a new one; -1 ids leave
    // access and modifier out.
    int FindOrAddClass(int parent, const CStdString& name, int accessValue, int modifierValue, int position);
    // As FindOrAddClass (looking for classes), then the symbol "interface".
    int FindOrAddInterface(int parent, const CStdString& name, int accessValue, int modifierValue, int position);
    int AddConstructor(int cls, int accessValue);
    virtual int AddExtends(int cls, const CStdString& supertype) = 0;
    virtual int AddImplements(int cls, const CStdString& interfaceName) = 0;
    int AddAnnotation(int parent, const CStdString& typeName, int position);
    // Appends the modifier "override"; a language may annotate instead.
    virtual void SetOverride(int method);
    int AddMethod(int parent, const CStdString& name, const CStdString& returnType, const CStdString& access,
                  const CStdString& modifier, int position);
    int AddMethodById(int parent, const CStdString& name, int returnTypeValue, int accessValue, int modifierValue,
                      int position);
    virtual int AddParameter(int parent, const CStdString& name, const CStdString& type, int position);
    virtual int AddVariable(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                            int position);
    // AddVariable, then the constant modifier.
    virtual int AddConstant(int parent, const CStdString& name, const CStdString& type, const CStdString& access,
                            int position);
    virtual int AddPropertyVariable(int parent, const CStdString& name, const CStdString& type,
                                    const CStdString& access, int position, int includeNode);
    // A property with its data type, getter and setter parts.
    virtual int AddProperty(int parent, const CStdString& name, const CStdString& typeName, const CStdString& access,
                            const CStdString& getterVariable, const CStdString& setterVariable, int position);
    int AddImplementsProperty(int parent, const CStdString& interfaceName, const CStdString& propertyName);
    virtual int SetTypeByName(int object, const CStdString& typeName, int position, bool bFlag);
    // Creates nothing here; a language gives the object its type.
    virtual int SetType(int object, int typeValue, int position, bool bFlag);

    // ---- imports ------------------------------------------------------------------------------------
    // The import of the formatted qualified name (found or added).
    int AddImportF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The same with the name given; the language chooses the parent.
    virtual int AddImport(const CStdString& qualifiedName);
    // An import of package.class; an import of the class or of its whole
    // package is reused.
    int AddClassImportF(const CStdString& className, const char* packageFormat, ...)
        __attribute__((format(printf, 3, 4)));
    // The imports of package[i].classNames[i] in turn, each as
    // AddClassImportF adds it; the import of the last.
    int AddClassImports(const CStdArray<CStdString>& packages, const CStdArray<CStdString>& classNames);
    int FindOrAddImport(int parent, const CStdString& qualifiedName);
    // The imports and their names (names sorted, ids in the same order).
    int CollectImports(CStdArray<int>& imports, CStdArray<CStdString>& names);

private:
    // A new import of the qualified name at the position in the container.
    int CreateImport(int container, int position, const CStdString& qualifiedName);
    // The import's last name becomes the package before the class.
    void QualifyWithClass(int import, const CStdString& className);

public:
    // ---- literals and arguments --------------------------------------------------------------------
    int AddStringLiteral(int parent, const CStdString& text, int position);
    int AddIntLiteral(int parent, int number, int position);
    int AddStringArgument(int parent, const CStdString& text, int position);
    // The same; kept for the class's interface (the conversion rules name
    // both), the program itself does not call it.
    int AddStringArgumentAt(int parent, const CStdString& text, int position);
    int AddIntArgument(int parent, int number, int position);
    // The number as it is, unsigned: up to the largest int an int literal,
    // above it a long literal (a Java int cannot hold it).
    int AddUnsignedArgument(int parent, unsigned int number, int position);
    int AddBoolArgument(int parent, bool bValue, int position);
    int AddBoolArgumentAt(int parent, bool bValue, int position);

    // ---- expressions (OoModelExpr.cpp) ---------------------------------------------------------------
    int CreateAccess(int parent, int position, int value);
    int AddAccess(int parent, const CStdString& name, const CStdString& member, int position, int nameSymbol,
                  int memberSymbol);
    int AddArrayAccess(int parent, const CStdString& arrayName, const CStdString& indexName, int position,
                       int arraySymbol, int indexSymbol);
    int AddCall(int parent, const CStdString& methodName, int position);
    int AddQualifiedCall(int parent, const CStdString& qualifier, const CStdString& methodName, int position,
                         int qualifierSymbol);
    // variable = new Class(); returns the "stat::expr".
    int AddNewAssignment(int parent, const CStdString& variable, const CStdString& className, int position);
    // property.Init(); returns the "stat::expr".
    int AddInitCall(const CStdString& propertyName, int parent, int position);

    // ---- rewrites in place (the object keeps its id and subtree) ---------------------------------
    int WrapInAccess(int object, int symbol, int value);
    int AppendMember(int object, int memberValue, int memberSymbol);
    int AppendMemberByName(int object, const CStdString& member, int memberSymbol);
    // object.method()
    int AppendMethodCall(int object, const CStdString& method);
    // qualifier.method(object)
    int WrapInQualifiedCall(int object, const CStdString& qualifier, const CStdString& method, int qualifierSymbol);
    // method(object)
    int WrapInCall(int object, const CStdString& method);
    int WrapInCast(int object, const CStdString& typeName);
    // WrapInCast with the type named by its code (GetTypeNameByCode, or
    // GetArrayTypeNameByCode for an array). Kept for the class's interface;
    // the program itself does not call it.
    int WrapInCastByTypeCode(int object, int typeCode, bool bArray);
    int WrapInElementCast(int object, int unused, int typeCode);
    void MakeAccess(int object);
    // The object becomes a call of the method; returns the new method
    // reference, -1 without method value.
    int MakeCall(int object, int methodValue);
    // Negates a condition in place.
    void NegateCondition(int condition);

    // ---- services ---------------------------------------------------------------------------------
    // The object's first "type" child; -1.
    int GetTypeObject(int object) const;
    // The first sub-object of the class's "extends" object; -1 without one.
    virtual int GetSuperclassReference(int cls) = 0;
    // Translated ids; -1 for a negative id or one beyond the map.
    int MapSymbolToCopySource(int symbol) const;
    int MapSymbolFromCopySource(int symbol) const;
    int MapValueToCopySource(int value) const;
    int MapValueFromCopySource(int value) const;
    const CStdArray<int>& GetSymbolMapFromSource() const noexcept { return m_aSymbolFromSource; }
    const CStdArray<int>& GetSymbolMapToSource() const noexcept { return m_aSymbolToSource; }
    const CStdArray<int>& GetValueMapFromSource() const noexcept { return m_aValueFromSource; }
    const CStdArray<int>& GetValueMapToSource() const noexcept { return m_aValueToSource; }
    // The target type of a source data type code (OO_TYPE_CODE_*),
    // "<Unknown>" for any other code.
    virtual CStdString GetTypeName(int typeCode, bool bArray) const;
    // The identifier for a name of the kind the symbol says; here unchanged.
    virtual CStdString ConvertIdentifier(const CStdString& text, int symbol) const;
    CStdString ConvertMethodName(const CStdString& text) const;
    // The text unchanged (no target language replaces it). Kept for the
    // class's interface; the program itself does not call it.
    virtual CStdString ConvertTypeName(const CStdString& text) const;
    virtual CStdString GetTypeNameByCode(int typeCode) const;
    virtual CStdString GetArrayTypeNameByCode(int typeCode) const;
    // The consistency report, empty when the model is consistent.
    CStdString GetConsistencyReport();
    // A one-line description of the subtree (OO_DESCRIBE_* flags).
    CStdString DescribeObject(int object, int flags) const;
    CStdString DescribeObjectExcept(int object, int flags, const CStdArray<int>& skipSymbols) const;
    void CollectObjectDescription(CStdArray<CStdString>& pieces, int object, int flags,
                                  const CStdArray<int>& skipSymbols, bool bComma) const;
    // The method whose identifier has the name, and the property inside the
    // scope whose identifier has it; -1 when none.
    int FindMethodByName(const CStdString& name) const;
    int FindPropertyByName(int scope, const CStdString& name) const;
    // Comment lines on the object's comment row (made when missing).
    void AddComments(int object, const CStdArray<CStdString>& lines);
    // GetSuperclassReference, FindMethodByName, FindPropertyByName and
    // AddComments are kept for the class's interface (the conversion rules
    // use them); the program itself does not call them yet.
    using CLangModel::AddComment;
    void AddComment(int object, const CStdString& line);

    // ---- analyses and rewrites of statements (OoModelFlow.cpp) -----------------------------------
    // Deletes every statement that can never run.
    void RemoveUnreachableCode();
    // True when control never falls through the end of the statement; with
    // bCountBreaks a break or continue counts as leaving.
    bool EndsAbruptly(int statement, bool bCountBreaks);
    // A break inside the object would leave the object itself.
    bool ContainsBreak(int object);
    // A continue inside the object would go to a loop enclosing it.
    bool ContainsContinue(int object);
    // Adds delta to an integer expression in place.
    void AddToIntegerExpression(int expression, int delta);
    // The object is the target of an assignment (plain or compound).
    bool IsAssignmentTarget(int object);
    bool FindAssignmentOfTarget(int object, int& assignment);
    // A numeric suffix until no declaration visible from the object has
    // the name.
    void MakeUniqueName(int object, CStdString& name);

    // ---- small helpers used by the builders and the producer --------------------------------------
    // The object's first child with the symbol; -1.
    int Child(int object, int symbol) const noexcept { return FindChildBySymbol(object, symbol); }
    bool HasSymbol(int object, int symbol) const noexcept { return GetSymbolId(object) == symbol; }
    // Interns the text; -1 for the empty text.
    int ValueOf(const CStdString& text) { return GetValueTable().FindOrAddValue(text); }
    // Gives any object the value, whatever its kind (compound references
    // carry the member's name).
    void SetObjectValueId(int object, int value);
    void SetObjectSymbolId(int object, int symbol);
    // A new definition with the symbol in the object's place; the object is
    // moved under it.
    int InsertParent(int object, int symbol) { return InsertParentObject(object, symbol); }

protected:
    // The identifier "name" of a declaration, when the value is not -1.
    void AddIdentifier(int declaration, int value);
    // A value child ("access", "modifier") by id, when the id is not -1.
    int AddValueChild(int parent, int symbol, int value);

private:
    int AddArgument(int parent, int literalSymbol, const CStdString& text, int position);
    void CollectImportNames(int import, CStdString& name) const;
    void RebindSymbolsFrom(const CTorvaModel& other);
    void RebindValuesFrom(const CTorvaModel& other);
    int AddToIntegerLiteral(int literal, int delta);
    bool IsLoopExitFree(int statement);
    bool SwitchEndsAbruptly(int statement);
    bool TryEndsAbruptly(int statement, bool bCountBreaks);
    // A declaration of the value that the object would see; -1.
    int NameConflicts(const CStdArray<int>& objectPath, int value);

    CStdArray<int> m_aSymbolFromSource;
    CStdArray<int> m_aSymbolToSource;
    CStdArray<int> m_aValueFromSource;
    CStdArray<int> m_aValueToSource;
};
