// CCblOoCrCopybooks: REPLACING suffixes, the REDEFINES guard, the code after
// a code copybook and the program interface.
#include "conversion/cobol/CblOoCrCopybooks.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangHyperModelHandler.h"

#include <cstdint>

namespace {

using M = CCobolModel;

// The parameter through which a code copybook reaches its program.
constexpr const char* kProgramParameter = "prg";
// Its place among the run method's sub-objects.
constexpr int kProgramParameterPosition = 3;

// Removes the delimiter from both ends when the text has it at both.
void StripDelimiters(CStdString& text, const char* delimiter)
{
    const int length = static_cast<int>(CStdString(delimiter).GetLength());
    if (text.GetLength() >= 2 * length && text.StartsWith(delimiter) && text.EndsWith(delimiter))
        text = text.Mid(length, text.GetLength() - 2 * length);
}

// FNV-1a of the text: the same in every run.
std::uint32_t HashText(const CStdString& text)
{
    std::uint32_t hash = 2166136261u;
    for (char ch : text.Str())
    {
        hash ^= static_cast<unsigned char>(ch);
        hash *= 16777619u;
    }
    return hash;
}

// The operands of a COPY statement in order: pseudo-text with its "=="
// delimiters, literals with their quotes, and words; blanks, commas and
// semicolons separate them.
void SplitOperands(const CStdString& text, CStdArray<CStdString>& operands)
{
    const int length = text.GetLength();
    int at = 0;
    while (at < length)
    {
        const char ch = text[at];
        if (ch == ' ' || ch == ',' || ch == ';' || ch == '\t' || ch == '\n' || ch == '\r')
        {
            ++at;
            continue;
        }
        int end = at + 1;
        if (text.Mid(at, 2) == "==")
        {
            const int close = text.FindString("==", at + 2);
            end = close == -1 ? length : close + 2;
        }
        else if (ch == '\'' || ch == '"')
        {
            const int close = text.Find(ch, at + 1);
            end = close == -1 ? length : close + 1;
        }
        else
        {
            while (end < length && text[end] != ' ' && text[end] != ',' && text[end] != ';' && text[end] != '\t' &&
                   text[end] != '\n' && text[end] != '\r')
                ++end;
        }
        operands.Add(text.Mid(at, end - at));
        at = end;
    }
}

} // namespace

CStdString CCblOoCrCopybooks::GetReplacementText(const CStdString& statement)
{
    CStdString text(statement);
    text.Trim();
    if (text.EndsWith("."))
        text.DeleteRight(1);
    CStdArray<CStdString> operands;
    SplitOperands(text, operands);
    int first = 0;
    while (first < operands.GetSize() && operands[first].CompareNoCase("REPLACING") != 0)
        ++first;
    CStdString phrase;
    CStdString replacement;
    for (int i = first + 1; i < operands.GetSize(); ++i)
    {
        phrase += (phrase.IsEmpty() ? "" : " ") + operands[i];
        if (operands[i].CompareNoCase("BY") != 0 || i + 1 >= operands.GetSize())
            continue;
        CStdString operand = operands[i + 1];
        StripDelimiters(operand, "==");
        operand.Trim();
        if (operand.EndsWith("-"))
            operand.DeleteRight(1);
        StripDelimiters(operand, "\"");
        StripDelimiters(operand, "'");
        if (!replacement.IsEmpty() && !operand.IsEmpty())
            replacement += "-";
        replacement += operand;
    }
    if (phrase.IsEmpty())
        return CStdString();
    // The BY operands alone would give copies that replace different texts
    // by the same one the same class (and the same shared model): the hash
    // of the whole phrase tells them apart.
    return replacement + CStdString::StdFormat("_%08x", static_cast<unsigned>(HashText(phrase)));
}

bool CCblOoCrCopybooks::IsRedefiningOutside(int node)
{
    return HasOutsideRedefines(node);
}

bool CCblOoCrCopybooks::HasOutsideRedefines(int node)
{
    const COoModel* pTarget = GetTargetModel();
    const int redefines = GetSymbolId(M::SYM_REDEFINES);
    const int mark = pTarget->GetValueTable().FindValue(DELETE_MARK);
    CStdArray<int> objects;
    CollectIncludeObjects(node, objects);
    for (int object : objects)
    {
        CStdArray<int> found;
        pTarget->FindDescendantsBySymbol(object, redefines, found, true);
        for (int r : found)
        {
            const int item = pTarget->FindAncestorBySymbol(r, OO_SYM_VARIABLE);
            const bool bDropped = mark != -1 && pTarget->FindChildByValue(item, mark, OO_SYM_PROPERTY) != -1;
            const int previous = pTarget->GetPreviousSibling(item);
            if (item != -1 && !bDropped && previous != -1 &&
                pTarget->GetIncludeTreeNode(previous) != pTarget->GetIncludeTreeNode(item))
                return true;
        }
    }
    return false;
}

void CCblOoCrCopybooks::CreateRunMethod(int body)
{
    int last = -1;
    MoveStatementsToRun(body, last);
    if (last == -1)
        return;
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const int node = pTarget->GetIncludeTreeNode(last);
    // The paragraphs the copybook begins after its statements.
    for (int next = pSource->GetFollowingObject(pTarget->GetExternalId(last));
         next != -1 && pTarget->IsValidObjectId(next) && pTarget->GetIncludeTreeNode(next) == node;
         next = pSource->GetFollowingObject(next))
        pTarget->MoveObject(next, body, -1);
}

void CCblOoCrCopybooks::OnCodeCopybookMember(int /*node*/, int cls, int member)
{
    COoModel* pTarget = GetTargetModel();
    const int body = pTarget->FindChildBySymbol(cls, OO_SYM_CODE_BLOCK);
    CStdArray<int> methods;
    pTarget->FindChildrenBySymbol(body, OO_SYM_METHOD, methods, true);
    if (methods.IsEmpty())
        return;
    const int first = methods[0];
    const int run = pTarget->GetValueText(first).CompareNoCase(Parm().GetMethodName("run")) == 0 ? first : -1;
    // The program's own sections and paragraphs that the copybook's code
    // performs or jumps to: from its statements (the run method) and from
    // the paragraphs the copybook begins, which are methods of the class.
    CStdArray<int> references;
    for (int method : methods)
    {
        const int code = pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK);
        pTarget->FindDescendantsBySymbol(code, GetSymbolId(M::SYM_SECTION), references, false);
        pTarget->FindDescendantsBySymbol(code, GetSymbolId(M::SYM_PARAGRAPH), references, false);
    }
    CStdArray<int> declarations;
    for (int reference : references)
    {
        const int declaration = pTarget->GetLinkedObject(reference);
        if (declaration != -1 && pTarget->GetIncludeTreeNode(declaration) == 0 &&
            std::find(declarations.begin(), declarations.end(), declaration) == declarations.end())
            declarations.Add(declaration);
    }
    if (declarations.IsEmpty())
        return;
    const CStdString className = pTarget->GetValueText(cls);
    for (int declaration : declarations)
    {
        const int access = pTarget->FindChildBySymbol(declaration, OO_SYM_ACCESS);
        if (access != -1)
            pTarget->SetValueAndLinked(access, OO_VAL_PUBLIC);
    }
    // The run method takes the program here; the paragraph methods that
    // need it take it when the copybook's class leaves the program model,
    // where their calls have their final form.
    if (run != -1)
    {
        pTarget->AddParameter(run, kProgramParameter, Parm().GetInterfaceName(className, true),
                              kProgramParameterPosition);
        CTorvaModel::CIntArray users;
        pTarget->GetDownlinks(member, users, true);
        for (int user : users)
        {
            const int call = pTarget->FindAncestorBySymbol(user, OO_SYM_OP_CALL);
            if (call != -1)
                pTarget->CreateReferenceById(pTarget->CreateDefinition(call, OO_SYM_PARAMETER), OO_VAL_THIS,
                                             OO_SYM_VARIABLE);
        }
    }
    CreateProgramInterface(className, declarations);
}

bool CCblOoCrCopybooks::CreateProgramInterface(const CStdString& className, const CStdArray<int>& declarations)
{
    COoModel* pTarget = GetTargetModel();
    CLegacyOoConversionParm& parm = Parm();
    const CStdString name = parm.GetInterfaceName(className, true);
    const CStdString package = parm.GetInterfacesPackage();
    const int id = CreateSiblingModel(name, true);
    // A second program that includes the copybook uses the interface the
    // first one made.
    if (id >= 0)
    {
        auto* pModel = dynamic_cast<COoModel*>(GetModel(id));
        if (pModel != nullptr)
        {
            const int root = pModel->CreateDefinition(-1, OO_SYM_SOURCE);
            const int packageObject = pModel->AddPackageById(root, pModel->ValueOf(package), -1);
            const int body = pModel->CreateDefinition(
                pModel->FindOrAddInterface(packageObject, name, OO_VAL_PUBLIC, -1, -1), OO_SYM_CODE_BLOCK);
            CStdArray<CStdString> imports;
            GetInterfaceImportsWithoutIncludes(imports);
            AddImportsToModel(id, imports);
            for (int declaration : declarations)
                pModel->AddMethodById(body, pTarget->GetValueText(declaration), OO_VAL_VOID, -1, -1, -1);
        }
        CLangHyperModelHandler* pHandler = parm.GetHandler();
        pHandler->SaveModel(id);
        pHandler->UnloadModel(id);
        pHandler->WriteUnlockModel(id);
    }
    AddImport(package + "." + name);
    pTarget->AddImplements(GetMainClass(), name);
    return true;
}
