// CJavaTargetRule: models, symbol maps, imports and messages of the Java
// writers.
#include "conversion/java_target/JavaTargetRule.h"

#include "base/StdRunTimeInfo.h"
#include "languages/java/JavaText.h"
#include "languages/java/OoModel.h"
#include "conversion/java_target/JavaTargetParm.h"
#include "model/lang/LangSourceError.h"
#include "preprocessor/QuarnIndexMap.h"

namespace {

// Message levels of the rule's log operations.
enum ELogLevel : int
{
    // Log tests for the first two levels by name and sends any other value to the error output.
    LOG_AUTO,
    LOG_WARNING,
    LOG_ERROR
};

constexpr const char* kStaticPrefix = "static ";
constexpr const char* kWholePackage = "*";

} // namespace

CJavaTargetRule::CJavaTargetRule(const CStdString& name) : CUvoConversionRule(name, true) {}

CJavaTargetRule::~CJavaTargetRule() = default;

// Nothing is cleared: the parameter of the last Execute stays in place until the next one replaces
// it.
void CJavaTargetRule::Reset() {}

bool CJavaTargetRule::Execute(CUvoConversionParm& parm)
{
    // The address is kept, not a copy, so the parameter must outlive every later use of the rule's
    // getters and messages. It is set before Convert because they all read it.
    m_pParm = &parm;
    return Convert();
}

CJavaTargetParm* CJavaTargetRule::GetJavaParm() const
{
    // Null both without a parameter and when the parameter is of another class, so callers have to
    // test the result.
    return dynamic_cast<CJavaTargetParm*>(m_pParm);
}

CLangModel* CJavaTargetRule::GetSourceModel() const
{
    return m_pParm != nullptr ? m_pParm->GetSourceLangModel() : nullptr;
}

COoModel* CJavaTargetRule::GetTargetModel() const
{
    // A target model that is not a COoModel gives null just like a missing one.
    return m_pParm != nullptr ? dynamic_cast<COoModel*>(m_pParm->GetTargetLangModel()) : nullptr;
}

int CJavaTargetRule::GetTargetKindSymbol(int number) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->MapSymbolFromCopySource(number) : -1;
}

int CJavaTargetRule::GetTargetSymbolKind(int symbol) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget != nullptr ? pTarget->MapSymbolToCopySource(symbol) : -1;
}

// ---- imports ------------------------------------------------------------------------------------

EJavaImportResult CJavaTargetRule::ImportClass(COoModel& model, const CStdString& qualifiedName)
{
    CStdString name = qualifiedName;
    name.Trim();
    // The prefix includes its blank, so a name that merely begins with the letters "static" is not
    // cut. "static a.b.C.d;" becomes "a.b.C.d", with last "d" and package "a.b.C".
    const bool bStatic = name.StartsWith(kStaticPrefix);
    if (bStatic)
    {
        name = name.Mid(static_cast<int>(CStdString(kStaticPrefix).GetLength()));
        name.Trim();
    }
    // A name written with its statement's end.
    name.TrimRight(';');
    // Trimmed again for a blank that stood before the semicolon, as in "a.b.C ;".
    name.TrimRight();
    if (name.IsEmpty())
        return JAVA_IMPORT_EMPTY;
    const int dot = name.ReverseFind('.');
    const CStdString last = dot < 0 ? name : name.Mid(dot + 1);
    const CStdString package = dot < 0 ? CStdString() : name.Left(dot);
    const bool bPackage = last == kWholePackage;
    // The star is not a Java name, so for "a.b.*" only "a.b" is checked. A lone "*" leaves no
    // package and is refused below.
    const CStdString checked = bPackage ? package : name;
    if (!IsJavaPackageName(checked) || (bPackage && package.IsEmpty()))
    {
        LogWarning("'%s' is no Java name: not imported", qualifiedName.GetString());
        return JAVA_IMPORT_REFUSED;
    }
    int import = -1;
    if (bPackage)
        import = model.AddImport(package);
    else if (!bStatic)
        import = model.AddClassImportF(last, "%s", package.GetString());
    else
    {
        // The last part names a member of a class, not a package.
        import = model.AddImport(name);
        CStdArray<int> parts;
        // Collects the package nodes below the new import; the last one found is relabelled as a
        // class, and if none is found the import stays as it was built.
        model.FindDescendantsBySymbol(import, model.GetPackageSymbol(), parts, true);
        if (!parts.IsEmpty())
            model.SetObjectSymbolId(parts[parts.GetSize() - 1], OO_SYM_CLASS);
    }
    // Reached by "static a.b.C.*" as well, which is imported through the package branch. The
    // search avoids a second modifier on an import that already has one.
    if (bStatic && model.FindChildBySymbol(import, OO_SYM_MODIFIER) == -1)
        model.CreateValue(import, "static", OO_SYM_MODIFIER, -1, 0);
    return JAVA_IMPORT_ADDED;
}

EJavaImportResult CJavaTargetRule::ImportTargetClass(const CStdString& qualifiedName)
{
    COoModel* pTarget = GetTargetModel();
    // Without a Java target model the import is refused with no message, unlike a malformed name,
    // which is logged.
    return pTarget != nullptr ? ImportClass(*pTarget, qualifiedName) : JAVA_IMPORT_REFUSED;
}

EJavaImportResult CJavaTargetRule::ImportList(const CStdArray<CStdString>& names)
{
    // A refused name does not stop the loop. The result is that of the last name, or
    // JAVA_IMPORT_EMPTY for an empty list.
    EJavaImportResult result = JAVA_IMPORT_EMPTY;
    for (const CStdString& name : names)
        result = ImportTargetClass(name);
    return result;
}

// ---- building expressions -------------------------------------------------------------------------

int CJavaTargetRule::ChainCall(int chainEnd, const char* method)
{
    // This and the following building helpers use the target model without a null test, so they
    // may be called only while the parameter holds a COoModel target.
    return GetTargetModel()->AppendMethodCall(chainEnd, method);
}

int CJavaTargetRule::AddArgumentNode(int call)
{
    COoModel& target = *GetTargetModel();
    // Returns the id of the empty argument node; the caller hangs the argument's expression below
    // it.
    return target.CreateDefinition(call, target.GetArgumentSymbol());
}

void CJavaTargetRule::AddStringArgument(int call, const CStdString& text)
{
    GetTargetModel()->AddStringArgument(call, text, -1);
}

void CJavaTargetRule::AddIntArgument(int call, int value)
{
    GetTargetModel()->AddIntArgument(call, value, -1);
}

void CJavaTargetRule::AddBoolArgument(int call, bool bValue)
{
    GetTargetModel()->AddBoolArgument(call, bValue, -1);
}

int CJavaTargetRule::AddCallArgument(int call, const char* method)
{
    // The argument node is created first and the call placed inside it, so the result is a call
    // nested in the other call's argument list.
    return GetTargetModel()->AddCall(AddArgumentNode(call), method, -1);
}

void CJavaTargetRule::AddMemberArgument(int call, EJavaRt type, const CStdString& member)
{
    // A member the runtime type does not have is passed as a string literal, so the generated code
    // does not refer to a name that is missing from that type.
    if (!JavaRtHasMember(type, member))
    {
        AddStringArgument(call, member);
        return;
    }
    GetTargetModel()->AddAccess(AddArgumentNode(call), JavaRt(type), member, -1, OO_SYM_CLASS, OO_SYM_VARIABLE);
}

void CJavaTargetRule::AddClassLiteralArgument(int call, const CStdString& className)
{
    COoModel& target = *GetTargetModel();
    // Builds the argument from the outside in: argument node, type-of expression, then the class
    // reference, which together stand for a literal such as C.class.
    const int typeOf = target.CreateDefinition(AddArgumentNode(call), OO_SYM_EXPR_TYPE_OF);
    target.CreateReference(typeOf, className, OO_SYM_CLASS);
}

int CJavaTargetRule::AddVariableReference(int parent, const CStdString& name, int position)
{
    return GetTargetModel()->CreateReference(parent, name, OO_SYM_VARIABLE, -1, position);
}

int CJavaTargetRule::AddBuilderStatement(int block, const CStdString& builder)
{
    COoModel& target = *GetTargetModel();
    // The result is the id of the builder's reference, not that of the statement around it.
    return AddVariableReference(target.CreateDefinition(block, OO_SYM_STAT_EXPR), builder);
}

// ---- messages -------------------------------------------------------------------------------------

void CJavaTargetRule::LogAuto(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Log consumes the argument list but does not end it; va_end has to stay in the function that
    // called va_start.
    Log(LOG_AUTO, format, args);
    va_end(args);
}

void CJavaTargetRule::LogWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(LOG_WARNING, format, args);
    va_end(args);
}

void CJavaTargetRule::LogError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Log(LOG_ERROR, format, args);
    va_end(args);
}

void CJavaTargetRule::Log(int level, const char* format, va_list args)
{
    CStdString text;
    // The caller's format is expanded first and the result passed on as a %s argument, so a
    // percent sign in the finished text is not read as a format again.
    text.FormatV(format, args);
    const CLangModel* pSource = GetSourceModel();
    // Without a source model the message still goes out, with empty parentheses in place of the
    // file name.
    const CStdString file = pSource != nullptr ? pSource->GetSourceFileName() : CStdString();
    CStdRunTimeInfo& store = CStdRunTimeInfo::Current();
    if (level == LOG_AUTO)
        store.Auto("%s: %s (%s)", GetName().GetString(), text.GetString(), file.GetString());
    else if (level == LOG_WARNING)
        store.Warning("%s: %s (%s)", GetName().GetString(), text.GetString(), file.GetString());
    else
        store.Error("%s: %s (%s)", GetName().GetString(), text.GetString(), file.GetString());
}

CStdString CJavaTargetRule::LineOf(int sourceObject) const
{
    const CLangModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return "an unknown line";
    // A member normalised by its preprocessor is named at its own line, as
    // written, through its index map.
    const int offset = pSource->IsValidObjectId(sourceObject) ? pSource->GetSourceOffset(sourceObject) : -1;
    const CStdPath& mapPath = pSource->GetIndexMapPath();
    if (offset >= 0 && !mapPath.IsEmpty() && mapPath.Exists())
    {
        CQuarnIndexMap map;
        map.SetBasePath(pSource->GetIncludeTree().GetBaseDir());
        if (map.Import(mapPath))
        {
            std::string file;
            int line = 0;
            int column = 0;
            // The map turns the offset in the token stream's text into a position in the member as
            // written; only the line is used, the file and column are discarded.
            LocateTextOffset(std::string(), pSource->GetTokenStream().strText, offset, &map, file, line, column);
            return CStdString::StdFormat("line %d", line);
        }
    }
    // The fallback for an unknown offset, a missing map file and a map that cannot be imported.
    return pSource->GetLineDescription(sourceObject);
}
