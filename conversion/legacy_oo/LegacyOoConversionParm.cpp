// CLegacyOoConversionParm: naming, packages, classification and builders.
// The configuration tables are in LegacyOoConfigTables.cpp.
#include "conversion/legacy_oo/LegacyOoConversionParm.h"

#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/JavaText.h"
#include "languages/java/OoModel.h"

#include <algorithm>
#include <cctype>

namespace {

// Runtime names that generated identifiers must not take.
constexpr const char* kRuntimeReservedWords[] = {
#define LEGACY_OO_RESERVED(text) text,
#include "conversion/legacy_oo/LegacyOoReservedWords.def"
#undef LEGACY_OO_RESERVED
};

// The values whose use marks a module as a caller of the runtime's
// assembler routines, in the order they are looked up.
constexpr const char* kAsmRuntimeValues[] = {"Q7ASDIFF", "Q7ASEQBI", "Q7ASEQC1", "Q7ASEQC2", "Q7ASEQC5", "Q7ASEQDI",
                                             "Q7ASEQFW", "Q7ASEQHX", "Q7ASEQPD", "Q7ASFAI",  "Q7ASPTR",  "Q7ASSUC"};
// The values of the runtime's test start routine.
constexpr const char* kTestStartValues[] = {"Q7Start", "Q7START"};

// The spelled form of the legacy name characters that cannot stand in an
// identifier as they are.
struct SCharSpelling
{
    char ch;
    const char* spelling;
};
constexpr SCharSpelling kSpellings[] = {{'@', "at_"}, {'#', "hash_"}, {'$', "dlr_"}, {'-', "_"}};

const char* SpellingOf(char ch)
{
    for (const SCharSpelling& s : kSpellings)
    {
        if (s.ch == ch)
            return s.spelling;
    }
    return nullptr;
}

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// The per-thread answer of a classification: which model it was for.
struct SModuleAnswer
{
    const void* pModel = nullptr;
    int idModel = 2147483647;
    bool bAnswer = false;
};

// Removes the underscores that separate words and upper-cases the letter
// after them; an underscore before a digit or at the end stays. Of a run of
// underscores all but one stay, so doubled separators keep the name apart.
void JoinWords(CStdString& text)
{
    int f = text.Find('_');
    while (f != -1)
    {
        int end = f;
        while (end < text.GetLength() && text[end] == '_')
            ++end;
        if (end >= text.GetLength())
            break;
        if (IsDigit(text[end]))
        {
            f = text.Find('_', end);
            continue;
        }
        text.Delete(end - 1, 1);
        const int next = end - 1;
        text.SetAt(next, static_cast<char>(std::toupper(static_cast<unsigned char>(text[next]))));
        f = text.Find('_', next);
    }
}

} // namespace

// ============================================================================
// Construction
// ============================================================================

CLegacyOoConversionParm::CLegacyOoConversionParm(CLegacyOoTypeEvaluator* pEvaluator)
    : m_pEvaluator(pEvaluator != nullptr ? pEvaluator : new CLegacyOoTypeEvaluator(this))
{
    CLegacyOoConversionParm::InitReservedWords();
    m_tableDeclaration = TABLE_DECLARATION_PATTERN;
    m_tableDeclaration.bCaseSensitive = false;
}

CLegacyOoConversionParm::CLegacyOoConversionParm(const CLegacyOoConversionParm& other) : CUvoConversionParm(other)
{
    CopyOwnPart(other);
}

CLegacyOoConversionParm& CLegacyOoConversionParm::operator=(const CLegacyOoConversionParm& other)
{
    if (this == &other)
        return *this;
    CUvoConversionParm::operator=(other);
    CopyOwnPart(other);
    return *this;
}

void CLegacyOoConversionParm::CopyOwnPart(const CLegacyOoConversionParm& other)
{
    m_aReservedWords = other.m_aReservedWords;
    m_configFolder = other.m_configFolder;
    m_tableDeclaration = other.m_tableDeclaration;
    // The tables of the configuration folder are read again by the copy.
    m_storedProcedureNames.clear();
    m_specialFieldTables.clear();
    m_jnaKeys.clear();
    m_storedProcedures.Clear();
    CLegacyOoTypeEvaluator* pEvaluator = other.m_pEvaluator->CloneFor(this);
    delete m_pEvaluator;
    m_pEvaluator = pEvaluator;
}

CLegacyOoConversionParm::~CLegacyOoConversionParm()
{
    delete m_pEvaluator;
}

// ============================================================================
// Names
// ============================================================================

void CLegacyOoConversionParm::InitReservedWords()
{
    m_aReservedWords.RemoveAll();
    int count = 0;
    const char* const* words = JavaReservedWords(count);
    for (int i = 0; i < count; ++i)
        m_aReservedWords.Add(CStdString(words[i]));
    for (const char* word : kRuntimeReservedWords)
        m_aReservedWords.Add(CStdString(word));
    std::sort(m_aReservedWords.begin(), m_aReservedWords.end());
}

bool CLegacyOoConversionParm::IsReservedWord(const CStdString& word) const
{
    return std::binary_search(m_aReservedWords.begin(), m_aReservedWords.end(), word);
}

CStdString CLegacyOoConversionParm::MakeIdentifier(const CStdString& name, bool bCapitalise)
{
    return MakeIdentifier(name, bCapitalise, IsTestModule());
}

CStdString CLegacyOoConversionParm::MakeIdentifier(const CStdString& name, bool bCapitalise, bool bTestModule)
{
    if (name.IsEmpty())
        return CStdString();
    CStdString text;
    for (char ch : name.Str())
    {
        if (const char* spelling = SpellingOf(ch))
            text += spelling;
        else
            text += IsJavaIdentifierPart(ch) ? ch : '_';
    }
    text.MakeLower();
    if (text.StartsWith("test") && bTestModule)
        text.Insert(4, '_');
    JoinWords(text);
    if (bCapitalise)
        text.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
    // A name that would begin with a digit could not be an identifier.
    if (IsDigit(text[0]))
        text.Insert(0, '_');
    if (IsReservedWord(text))
    {
        text.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
        text.Insert(0, RESERVED_PREFIX);
    }
    return text;
}

CStdString CLegacyOoConversionParm::GetClassName(const CStdString& name)
{
    return MakeIdentifier(name, true);
}

CStdString CLegacyOoConversionParm::GetConstantName(const CStdString& name)
{
    CStdString upper(name);
    upper.MakeUpper();
    if (!(upper == name))
        return MakeIdentifier(name, false).MakeUpper();
    // An upper-case name keeps its form, with the characters that cannot
    // stand in an identifier spelled out.
    CStdString text;
    for (char ch : name.Str())
    {
        if (const char* spelling = SpellingOf(ch); spelling != nullptr && ch != '$')
            text += CStdString(spelling).MakeUpper();
        else
            text += IsJavaIdentifierPart(ch) ? ch : '_';
    }
    if (IsDigit(text[0]))
        text.Insert(0, '_');
    return text;
}

CStdString CLegacyOoConversionParm::GetInterfaceName(const CStdString& name, bool)
{
    return MakeIdentifier(name, true);
}

CStdString CLegacyOoConversionParm::GetMethodName(const CStdString& name)
{
    // A method named like one of Object's would override it (or fail to):
    // TO-STRING must not become toString().
    static const char* const kObjectMethods[] = {"clone",  "equals",    "finalize", "getClass", "hashCode",
                                                 "notify", "notifyAll", "toString", "wait"};
    // Nor may a paragraph hide a runtime method the produced code calls
    // unqualified beside it: SQL-ERROR must not become sqlError(), the
    // test of WHENEVER SQLERROR.
    static const EJavaRt kUnqualifiedCalls[] = {JRT_BUILTIN_SQL_ERROR, JRT_BUILTIN_SQL_WARNING,
                                                JRT_BUILTIN_SQL_NOT_FOUND};
    CStdString text = MakeIdentifier(name, false);
    const bool bTaken = std::any_of(std::begin(kObjectMethods), std::end(kObjectMethods),
                                    [&](const char* method) { return text == method; }) ||
                        std::any_of(std::begin(kUnqualifiedCalls), std::end(kUnqualifiedCalls),
                                    [&](EJavaRt method) { return text == JavaRt(method); });
    if (bTaken)
    {
        text.SetAt(0, static_cast<char>(std::toupper(static_cast<unsigned char>(text[0]))));
        text.Insert(0, RESERVED_PREFIX);
    }
    return text;
}

CStdString CLegacyOoConversionParm::GetRunMethodName()
{
    return GetMethodName("run");
}

CStdString CLegacyOoConversionParm::GetPackageSegment(const CStdString& folderName)
{
    return MakeIdentifier(folderName, true, false);
}

CStdString CLegacyOoConversionParm::GetDataClassName(const CStdString& name)
{
    return name;
}

CStdString CLegacyOoConversionParm::GetMemberName(const CStdString& name)
{
    return GetVariableName(name);
}

CStdString CLegacyOoConversionParm::GetTypeName(const CStdString& name)
{
    return GetClassName(name);
}

CStdString CLegacyOoConversionParm::RemoveBracedPart(const CStdString& name)
{
    const int open = name.Find('{');
    if (open == -1)
        return name;
    const int close = name.Find('}', open);
    if (close == -1)
        return name;
    CStdString text(name);
    text.Delete(open, close - open + 1);
    return text;
}

CStdString CLegacyOoConversionParm::GetVariableName(const CStdString& name)
{
    return MakeIdentifier(RemoveBracedPart(name), false);
}

void CLegacyOoConversionParm::ConvertCommentText(CStdString&) {}

CStdString CLegacyOoConversionParm::GetDeclaredTableName(const CStdString& text)
{
    int start = 0;
    int length = 0;
    if (text.IsEmpty() || !m_tableDeclaration.Find(text, start, length) || length <= 0)
        return CStdString();
    const CStdString name = text.Mid(start, length);
    const int dot = name.Find('.');
    return dot == -1 ? name : name.Mid(dot + 1);
}

bool CLegacyOoConversionParm::GetIncludeTableName(int node, CStdString& name)
{
    name.Empty();
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    const CTorvaIncludeTree& tree = pSource->GetIncludeTree();
    const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
    if (node == tree.GetRoot() || !tree.IsNode(node) || pNode == nullptr || tree.FirstChild(node) != -1 ||
        pNode->iStart < 0 || pNode->nLength <= 0)
        return false;
    const CStdString& text = pSource->GetTokenStream().strText;
    if (pNode->iStart >= text.GetLength())
        return false;
    name = GetDeclaredTableName(text.Mid(pNode->iStart, pNode->nLength));
    return !name.IsEmpty();
}

// ============================================================================
// Packages and the target language
// ============================================================================

int CLegacyOoConversionParm::GetDefaultTypeCode() const
{
    return -1;
}

CStdPath CLegacyOoConversionParm::GetBasePackageFolder()
{
    return CStdPath(IsTestModule() ? "nl\\hollowbrook\\" : "com\\customer\\", true);
}

CStdString CLegacyOoConversionParm::GetIncludesPackage()
{
    CStdPath folder = GetBasePackageFolder();
    folder.AddDir(GetPackageSegment("includes"));
    return FolderToPackage(folder);
}

CStdString CLegacyOoConversionParm::GetInterfacesPackage()
{
    CStdPath folder = GetBasePackageFolder();
    folder.AddDir(GetPackageSegment("interfaces"));
    return FolderToPackage(folder);
}

CStdString CLegacyOoConversionParm::GetPackageName()
{
    return FolderToPackage(GetPackageFolder());
}

CStdString CLegacyOoConversionParm::GetDataClassImport()
{
    return CStdString();
}

CStdString CLegacyOoConversionParm::FolderToPackage(const CStdPath& folder)
{
    CStdString text = folder.GetPath();
    text.Replace('\\', '.');
    text.Replace('/', '.');
    text.TrimRight('.');
    return text;
}

CStdPath CLegacyOoConversionParm::GetPackageFolder()
{
    CTorvaModel* pSource = GetSourceModel();
    CStdPath main;
    if (pSource != nullptr)
        main = pSource->GetIncludeTree().GetFilePath(0, false);
    main.RemoveLeadingDirs(1);
    main.SetFileName(CStdString());
    CStdString text = GetBasePackageFolder().GetPath() + main.GetPath();
    text.MakeLower();
    const CStdPath lowered(text, true);
    CStdPath folder;
    folder.SetDrive(lowered.GetDrive());
    const int depth = lowered.GetDirDepth();
    for (int level = depth - 1; level >= 0; --level)
    {
        const CStdString segment = GetPackageSegment(lowered.GetDirName(level));
        if (!segment.IsEmpty())
            folder.AddDir(segment);
    }
    return folder;
}

CStdString CLegacyOoConversionParm::GetModuleBaseClass()
{
    return "Module";
}

bool CLegacyOoConversionParm::HasModuleInterface(int)
{
    return false;
}

bool CLegacyOoConversionParm::DecideValueContext(int, bool&)
{
    return false;
}

bool CLegacyOoConversionParm::IsFormalParameter(int)
{
    return false;
}

bool CLegacyOoConversionParm::IsProcedure(int)
{
    return false;
}

bool CLegacyOoConversionParm::HasSpecialFields(const CStdString& tableName) const
{
    CStdString upper(tableName);
    upper.MakeUpper();
    return m_specialFieldTables.count(upper.Str()) != 0;
}

COoModel* CLegacyOoConversionParm::GetOoTarget()
{
    return dynamic_cast<COoModel*>(GetTargetModel());
}

bool CLegacyOoConversionParm::IsInCode(int object)
{
    COoModel* pTarget = GetOoTarget();
    if (pTarget == nullptr)
        return false;
    for (int o = pTarget->GetParent(object); o != -1; o = pTarget->GetParent(o))
    {
        if (pTarget->GetSymbolId(o) == OO_SYM_METHOD)
            return true;
        const int source = pTarget->GetExternalId(o);
        if (source != -1 && IsProcedure(source))
            return true;
    }
    return false;
}

// ============================================================================
// Classification of the source module
// ============================================================================

bool CLegacyOoConversionParm::SourceHasValue(const char* text)
{
    const CTorvaModel* pSource = GetSourceModel();
    return pSource != nullptr && pSource->GetValueTable().HasUsersByText(text);
}

bool CLegacyOoConversionParm::IsTestModule()
{
    thread_local SModuleAnswer answer;
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    if (answer.pModel == pSource && answer.idModel == pSource->GetModelId())
        return answer.bAnswer;
    bool bAnswer = false;
    for (const char* value : kTestStartValues)
        bAnswer = bAnswer || SourceHasValue(value);
    answer = SModuleAnswer{pSource, pSource->GetModelId(), bAnswer};
    return bAnswer;
}

bool CLegacyOoConversionParm::CallsAsmRuntime()
{
    thread_local SModuleAnswer answer;
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    if (answer.pModel == pSource && answer.idModel == pSource->GetModelId())
        return answer.bAnswer;
    bool bAnswer = false;
    for (const char* value : kAsmRuntimeValues)
    {
        if (SourceHasValue(value))
        {
            bAnswer = true;
            break;
        }
    }
    answer = SModuleAnswer{pSource, pSource->GetModelId(), bAnswer};
    return bAnswer;
}

// ============================================================================
// Builders on the target model
// ============================================================================

int CLegacyOoConversionParm::MakeValueAccess(int object)
{
    COoModel* pTarget = GetOoTarget();
    return pTarget != nullptr ? pTarget->AppendMemberByName(object, "Value", OO_SYM_PROPERTY) : -1;
}

int CLegacyOoConversionParm::MakeCloneCall(int object)
{
    COoModel* pTarget = GetOoTarget();
    return pTarget != nullptr ? pTarget->AppendMethodCall(object, "clone") : -1;
}

int CLegacyOoConversionParm::MakeTrimCall(int object)
{
    COoModel* pTarget = GetOoTarget();
    if (pTarget == nullptr)
        return -1;
    // The argument of the built-in call.
    const int operand = pTarget->GetFirstChild(pTarget->GetFirstChild(pTarget->GetChild(object, 1)));
    if (operand == -1)
        return -1;
    pTarget->MoveObjectAfter(operand, object);
    const int call = pTarget->AppendMethodCall(operand, "trim");
    const int external = pTarget->GetExternalId(object);
    pTarget->DeleteObject(object);
    pTarget->GetObject(call).SetExternalId(external);
    return call;
}

// ============================================================================
// CLegacyOoNameScope
// ============================================================================

bool CLegacyOoNameScope::Add(const CStdString& name)
{
    return m_names.insert(name.Str()).second;
}

CStdString CLegacyOoNameScope::Take(const CStdString& name)
{
    if (Add(name))
        return name;
    for (int n = 2;; ++n)
    {
        const CStdString numbered = CStdString::StdFormat("%s_%d", name.GetString(), n);
        if (Add(numbered))
            return numbered;
    }
}
