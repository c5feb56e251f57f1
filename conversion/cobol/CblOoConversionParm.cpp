// CCblOoConversionParm, CCblJavaConversionParm and their library
// descriptors.
#include "conversion/cobol/CblOoConversionParm.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoTypeEvaluator.h"
#include "languages/java/OoModel.h"

#include <cctype>

namespace {

// The list column of CblJavaImports.def is pasted onto the prefix IMPORTS_, so an entry there can
// name just COPYBOOK, MODULE or INTERFACE; a new list needs its enumerator here first.
enum ECblImportList : int
{
    IMPORTS_COPYBOOK,
    IMPORTS_MODULE,
    IMPORTS_INTERFACE
};

// Pasted from the condition column in the same way. Only GetImports evaluates it; the copybook and
// interface lists take their entries whatever their condition.
enum ECblImportCondition : int
{
    IMPORT_ALWAYS,
    IMPORT_ASM,
    IMPORT_TEST
};

struct SCblImport
{
    ECblImportList list;
    ECblImportCondition condition;
    const char* text;
};

constexpr SCblImport kImports[] = {
#define CBL_JAVA_IMPORT(list, condition, text) {IMPORTS_##list, IMPORT_##condition, text},
#include "conversion/cobol/CblJavaImports.def"
#undef CBL_JAVA_IMPORT
};

// The name of a runtime assertion by its kind.
struct SAssertion
{
    int kind;
    const char* name;
};
// The kinds are not contiguous: 3 has no entry, so AddAssertionCall looks the kind up by
// comparison and must not use it as an index.
constexpr SAssertion kAssertions[] = {{ASSERTION_EQUALS, "assertEquals"},
                                      {ASSERTION_MEM_DUMP, "assertMemDump"},
                                      {ASSERTION_MEM_DUMP_PREFIX, "assertMemDumpPrefix"},
                                      {ASSERTION_TRUE, "assertTrue"}};

// The empty test comes first because name[0] needs a character. The cast is needed because isdigit
// is undefined for negative char values.
bool StartsWithDigit(const CStdString& name)
{
    return !name.IsEmpty() && std::isdigit(static_cast<unsigned char>(name[0])) != 0;
}

} // namespace

// ============================================================================
// CCblOoLibrary
// ============================================================================

int CCblOoLibrary::MakeSetCall(int target, int value)
{
    // Without a target model of the OO kind, or without a parameter, the tree stays untouched and
    // the caller gets -1.
    auto* pTarget = dynamic_cast<COoModel*>(GetTargetModel());
    if (pTarget == nullptr || GetParm() == nullptr)
        return -1;
    const int call = pTarget->AppendMethodCall(target, GetParm()->GetMethodName("set"));
    // The value becomes a child of the call first and is then wrapped where it stands, so the
    // argument node ends up between call and value.
    pTarget->MoveObject(value, call, -1);
    pTarget->InsertParent(value, pTarget->GetArgumentSymbol());
    return call;
}

bool CCblOoLibrary::IsFiller(int object)
{
    auto* pTarget = dynamic_cast<COoModel*>(GetTargetModel());
    if (pTarget == nullptr)
        return false;
    // FILLER has a number of the COBOL model, while the object lies in the target, so the number
    // is mapped before the comparison. A result of -1 means the target has no such value, and then
    // nothing counts as filler.
    const int filler = pTarget->MapValueFromCopySource(CCobolModel::VAL_FILLER);
    return filler != -1 && pTarget->GetValueId(object) == filler;
}

// ============================================================================
// CCblOoConversionParm
// ============================================================================

CCblOoConversionParm::CCblOoConversionParm() : CLegacyOoConversionParm(new CCblOoTypeEvaluator(this)) {}

CCblOoConversionParm::~CCblOoConversionParm() = default;

// Cuts each comment line together with the newline before it and keeps the newline after it. For
// "A\n*note\nB", p is 1 and next is 7, so 6 characters go and "A\nB" remains.
void CCblOoConversionParm::ConvertCommentText(CStdString& text)
{
    int p = text.Find("\n*");
    while (p != -1)
    {
        // The search starts behind the asterisk, so the newline at p is not found again and a
        // comment line holding nothing but the asterisk still ends correctly.
        const int next = text.Find('\n', p + 2);
        // A comment on the last line has no closing newline; everything from p on goes, including
        // the newline before it.
        if (next == -1)
            text.Truncate(p);
        else
            text.Delete(p, next - p);
        // Resumes at p, not behind it: the newline that closed the deleted comment now stands
        // there and may itself open the next comment line, as in "\n*a\n*b".
        p = text.Find("\n*", p);
    }
}

// Gives -1 when the source is not a COBOL model, which differs from LANGUAGE_VALUE_AS400, so
// GetModuleBaseClass then falls back to "Procedure".
int CCblOoConversionParm::GetLanguageValue()
{
    const auto* pSource = dynamic_cast<const CCobolModel*>(GetSourceModel());
    return pSource != nullptr ? pSource->GetLanguageValue() : -1;
}

// On false, out keeps what the caller had in it, so the result must be tested before out is read.
bool CCblOoConversionParm::FindProgramPackages(int idSource, SProgramPackages& out) const
{
    if (m_pPackages == nullptr)
        return false;
    const auto it = m_pPackages->find(idSource);
    if (it == m_pPackages->end())
        return false;
    out = it->second;
    return true;
}

CCblOoConversionParm::SProgramPackages CCblOoConversionParm::GetOwnPackages()
{
    return SProgramPackages{GetInterfacesPackage(), GetPackageName()};
}

CStdString CCblOoConversionParm::GetModuleBaseClass()
{
    // The test module is asked for before the dialect, so a COBOL/400 test module also gets
    // "Module".
    if (IsTestModule())
        return "Module";
    return GetLanguageValue() == LANGUAGE_VALUE_AS400 ? "Cobol400Procedure" : "Procedure";
}

// The return value says whether this method decided at all; bValueNeeded is written only together
// with true. It decides for the first child of a substring operation, the base, and leaves the
// position and length operands to the caller.
bool CCblOoConversionParm::DecideValueContext(int object, bool& bValueNeeded)
{
    const COoModel* pTarget = GetOoTarget();
    const CTorvaModel* pSource = GetSourceModel();
    if (pTarget == nullptr || pSource == nullptr)
        return false;
    const int parent = pTarget->GetParent(object);
    const int substring = pTarget->MapSymbolFromCopySource(CCobolModel::SYM_OP_SUBSTRING);
    // The test for -1 must come first: if the target has no counterpart of the substring symbol, a
    // parent without a symbol could otherwise compare equal to it.
    if (substring == -1 || pTarget->GetSymbolId(parent) != substring || pTarget->GetFirstChild(parent) != object)
        return false;
    bValueNeeded = false;
    return true;
}

// Looks from the data item to the objects linked to it: the item is formal as soon as one of these
// users sits directly below a SYM_PARM_FORMAL node.
bool CCblOoConversionParm::IsFormalParameter(int sourceObject)
{
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    CTorvaModel::CIntArray users;
    pSource->GetDownlinks(sourceObject, users, true);
    for (int user : users)
    {
        if (pSource->GetSymbolId(pSource->GetParent(user)) == CCobolModel::SYM_PARM_FORMAL)
            return true;
    }
    return false;
}

bool CCblOoConversionParm::IsProcedure(int sourceObject)
{
    const CTorvaModel* pSource = GetSourceModel();
    // A missing source model reads as symbol -1, which matches neither kind of procedure.
    const int symbol = pSource != nullptr ? pSource->GetSymbolId(sourceObject) : -1;
    return symbol == CCobolModel::SYM_PARAGRAPH || symbol == CCobolModel::SYM_SECTION;
}

CStdString CCblOoConversionParm::GetLengthName(bool bElement)
{
    return bElement ? "ElementLength" : "Length";
}

CStdString CCblOoConversionParm::GetDumpName()
{
    return "AsDump";
}

// Name and kind belong together: MakeAssignment builds a property assignment or a method call
// according to the kind set here, so an override must set both.
CStdString CCblOoConversionParm::GetSetterName(int& symbolKind)
{
    symbolKind = OO_SYM_PROPERTY;
    return "Value";
}

int CCblOoConversionParm::MakeAssignment(int target, int value)
{
    COoModel* pTarget = GetOoTarget();
    if (pTarget == nullptr)
        return -1;
    int kind = OO_SYM_PROPERTY;
    const CStdString setter = GetSetterName(kind);
    if (kind == OO_SYM_PROPERTY)
    {
        // The assignment first takes the target's place and holds the target as its left side. The
        // property is then added to the target, and the value, moved in last, becomes the right
        // side.
        const int assign = pTarget->InsertParent(target, OO_SYM_EXPR_ASSIGN);
        pTarget->AppendMemberByName(target, setter, OO_SYM_PROPERTY);
        pTarget->MoveObject(value, assign, -1);
        return assign;
    }
    const int call = pTarget->AppendMethodCall(target, setter);
    // Here the argument node is created empty and the value moved into it; MakeSetCall reaches the
    // same shape by wrapping the value afterwards.
    const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    pTarget->MoveObject(value, argument, -1);
    return call;
}

// ============================================================================
// CCblJavaConversionParm
// ============================================================================

CCblJavaConversionParm::CCblJavaConversionParm() : m_library(this) {}

// The library is constructed on the new object, not copied from other, so that each parameter's
// library is bound to its own parameter and not to the one it was cloned from.
CCblJavaConversionParm::CCblJavaConversionParm(const CCblJavaConversionParm& other)
    : CCblOoConversionParm(other), m_library(this)
{
}

CCblJavaConversionParm& CCblJavaConversionParm::operator=(const CCblJavaConversionParm& other)
{
    // m_library is left out on purpose: it was bound to this object at construction, and
    // assignment does not change which object that is.
    if (this != &other)
        CCblOoConversionParm::operator=(other);
    return *this;
}

CCblJavaConversionParm::~CCblJavaConversionParm() = default;

CUvoConversionParm* CCblJavaConversionParm::Clone() const
{
    return new CCblJavaConversionParm(*this);
}

CLegacyOoLibrary& CCblJavaConversionParm::GetLibrary()
{
    return m_library;
}

int CCblJavaConversionParm::GetDefaultTypeCode() const
{
    return OO_VAL_STATIC;
}

CStdPath CCblJavaConversionParm::GetBasePackageFolder()
{
    return CStdPath(CallsAsmRuntime() ? "nl\\hollowbrook\\" : "com\\db\\quillanber\\", true);
}

void CCblJavaConversionParm::GetCopybookImports(CStdArray<CStdString>& imports)
{
    for (const SCblImport& import : kImports)
    {
        // The condition column is not consulted, so marking a copybook entry as ASM or TEST has no
        // effect here.
        if (import.list == IMPORTS_COPYBOOK)
            imports.Add(import.text);
    }
}

void CCblJavaConversionParm::GetImports(CStdArray<CStdString>& imports)
{
    const bool bAsm = CallsAsmRuntime();
    const bool bTest = IsTestModule();
    for (const SCblImport& import : kImports)
    {
        // An entry marked ASM is wanted only if the module calls the assembler runtime, one marked
        // TEST only in a test module. A module that is both gets both groups.
        const bool bWanted = import.condition == IMPORT_ALWAYS || (import.condition == IMPORT_ASM && bAsm) ||
                             (import.condition == IMPORT_TEST && bTest);
        if (import.list == IMPORTS_MODULE && bWanted)
            imports.Add(import.text);
    }
}

void CCblJavaConversionParm::GetInterfaceImports(CStdArray<CStdString>& imports)
{
    for (const SCblImport& import : kImports)
    {
        if (import.list == IMPORTS_INTERFACE)
            imports.Add(import.text);
    }
    // The includes package depends on the run and cannot stand in the constant table, so its
    // wildcard import follows the fixed ones.
    imports.Add(GetIncludesPackage() + ".*");
}

int CCblJavaConversionParm::AddAssertionCall(int parent, int kind)
{
    COoModel* pTarget = GetOoTarget();
    for (const SAssertion& assertion : kAssertions)
    {
        // A known kind without a target model gives -1 silently; the error below is reported for
        // unknown kinds only.
        if (assertion.kind == kind)
            return pTarget != nullptr ? pTarget->AddCall(parent, assertion.name, -1) : -1;
    }
    CStdRunTimeInfo::Current().Error("'%s': unknown kind of assertion %d!",
                                     pTarget != nullptr ? pTarget->GetSourceFileName().GetString() : "", kind);
    return -1;
}

CStdString CCblJavaConversionParm::GetTestClassAnnotation()
{
    return "RunWith(ModuleJUnitClassRunner.class)";
}

CStdString CCblJavaConversionParm::GetTestMethodAnnotation()
{
    return "Test";
}

// The braces go before the digit test, since a brace could hide a leading digit: "{1AB}" becomes
// "1AB", then "c1AB", and only then goes to MakeIdentifier.
CStdString CCblJavaConversionParm::GetClassName(const CStdString& name)
{
    CStdString text(name);
    text.Remove('{');
    text.Remove('}');
    if (StartsWithDigit(text))
        text.Insert(0, 'c');
    return MakeIdentifier(text, true);
}

CStdString CCblJavaConversionParm::GetInterfaceName(const CStdString& name, bool bPrefix)
{
    const CStdString text = MakeIdentifier(name, true);
    // The "I" is put before the finished identifier, so MakeIdentifier cannot change its case.
    return bPrefix ? "I" + text : text;
}

CStdString CCblJavaConversionParm::GetMethodName(const CStdString& name)
{
    // The prefix is added before the base class converts the name: "100-INIT" is passed on as
    // "M100-INIT". MakeSetCall gets its "set" through this method too.
    return CCblOoConversionParm::GetMethodName(StartsWithDigit(name) ? "M" + name : name);
}

CStdString CCblJavaConversionParm::GetPackageSegment(const CStdString& folderName)
{
    return MakeIdentifier(folderName, false, false);
}

CStdString CCblJavaConversionParm::GetDataClassName(const CStdString& name)
{
    return name + "Data";
}

CStdString CCblJavaConversionParm::GetVariableName(const CStdString& name)
{
    return CCblOoConversionParm::GetVariableName(StartsWithDigit(name) ? "v" + name : name);
}

int CCblJavaConversionParm::MakeValueAccess(int object)
{
    COoModel* pTarget = GetOoTarget();
    return pTarget != nullptr ? pTarget->AppendMethodCall(object, "get") : -1;
}

// The runtime uses one name for both, so the element flag is ignored.
CStdString CCblJavaConversionParm::GetLengthName(bool)
{
    return "sizeOf";
}

CStdString CCblJavaConversionParm::GetDumpName()
{
    return "MemDump";
}

CStdString CCblJavaConversionParm::GetSetterName(int& symbolKind)
{
    // Selects the method branch of MakeAssignment, so Java assignments become calls of set and not
    // property assignments.
    symbolKind = OO_SYM_METHOD;
    return "set";
}
