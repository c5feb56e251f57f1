// CCblOoCrStatCall and CCblOoCrStatCancel: CALL and CANCEL become calls of
// the runtime's program functions.
#include "conversion/cobol/CblOoCrStatCall.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrArithmetic.h"
#include "conversion/engine/UvoModelAccess.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"
#include "model/lang/LangModel.h"

#include <vector>

namespace {

using M = CCobolModel;

// The words of a text, upper case, up to the count.
CStdArray<CStdString> FirstWords(const CStdString& text, int count)
{
    CStdArray<CStdString> words;
    int i = 0;
    // Stops at the count or the end of the text, whichever comes first: "BY VALUE WS-A" with a
    // count of 2 gives BY and VALUE. Blank text gives an empty array, so a caller must test the
    // size before it indexes.
    while (i < text.GetLength() && words.GetSize() < count)
    {
        // The cast matters: isspace is undefined for a negative char, which a byte above 127 is
        // where char is signed.
        while (i < text.GetLength() && isspace(static_cast<unsigned char>(text[i])))
            ++i;
        const int start = i;
        while (i < text.GetLength() && !isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // Blanks at the end of the text leave start and i both at the end; without this test they
        // would add an empty word.
        if (i > start)
        {
            CStdString word = text.Mid(start, i - start);
            word.MakeUpper();
            words.Add(word);
        }
    }
    return words;
}

// A test module's class names the programs it calls.
constexpr const char kSiblingAnnotation[] = "WithSiblings(%s.class)";
constexpr const char kSiblingImport[] = "nl.hollowbrook.junit.WithSiblings";

} // namespace

// ============================================================================
// CCblOoCrStatCall
// ============================================================================

bool CCblOoCrStatCall::Convert()
{
    // The set belongs to one main class. A name left from an earlier run would make AddSibling
    // skip the annotation on the next class.
    m_siblings.clear();
    const COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_STAT_CALL);
    if (pTarget == nullptr || symbol == -1)
        return true;
    // The walk runs over its own copy of the list, because ConvertStatement gives each statement
    // it converts another symbol. A statement it refuses keeps its COBOL symbol and does not stop
    // the others.
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(symbol);
    for (int statement : statements)
        ConvertStatement(statement);
    return true;
}

// The answer comes from the source model: the external id leads from the target object to its
// source object, whose uplink is the link to the callee. An id outside the source model counts as
// unknown, so the CALL goes by name.
bool CCblOoCrStatCall::IsKnownProgram(int program) const
{
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    const int source = GetTargetModel()->GetExternalId(program);
    return source >= 0 && source < pSource->GetObjectCount() && pSource->GetObjectConst(source).HasUplink();
}

bool CCblOoCrStatCall::IsKeptNestedProgram(int program) const
{
    // A nested program the preprocessor left in its container's source (its
    // nest has GLOBAL items) is declared in this model: it gets no class of
    // its own, so no interface names it (the program rule reports it).
    const CTorvaModel* pSource = GetSourceModel();
    const int source = GetTargetModel()->GetExternalId(program);
    if (pSource == nullptr || source < 0 || source >= pSource->GetObjectCount())
        return false;
    // A negative model id is read as a link within this model; a link to another model cannot name
    // a program nested here.
    const CTorvaHyperLink& link = pSource->GetObjectConst(source).GetUplink();
    if (link.GetModelId() >= 0 && link.GetModelId() != GetParm().GetSourceId())
        return false;
    const int callee = link.GetObjectId();
    // Nested means a program with another program above it. A CALL of the outermost program of
    // this source therefore fails this test and is not taken for a nested one.
    return callee >= 0 && callee < pSource->GetObjectCount() && pSource->GetSymbolId(callee) == M::SYM_PROGRAM &&
           pSource->FindAncestorBySymbol(callee, M::SYM_PROGRAM) != -1;
}

CCblOoConversionParm::SProgramPackages CCblOoCrStatCall::GetCalleePackages(int program)
{
    // The callee's interface and class lie in the packages of the callee's
    // own folder, which need not be the caller's.
    CCblOoConversionParm& parm = GetParm();
    const CTorvaModel* pSource = GetSourceModel();
    const int source = GetTargetModel()->GetExternalId(program);
    const int idCallee = pSource == nullptr || source < 0 || source >= pSource->GetObjectCount()
                             ? -1
                             : pSource->GetObjectConst(source).GetUplink().GetModelId();
    const int idSource = parm.GetSourceId();
    const CCblOoConversionParm::SProgramPackages own = parm.GetOwnPackages();
    // No other model is needed when the link names none or leads back to this source, as when a
    // program calls itself.
    if (idCallee < 0 || idCallee == idSource)
        return own;
    // A program of the run: its packages were taken before the threads
    // started, as another thread may be preparing its model now.
    CCblOoConversionParm::SProgramPackages packages;
    // An entry without a class package falls back to the caller's packages, so the import is not
    // built from an empty one.
    if (parm.FindProgramPackages(idCallee, packages))
        return packages.classes.IsEmpty() ? own : packages;
    // A program the run leaves alone: nothing changes its model, which
    // answers, read under its lock.
    CUvoModelReader reader(parm, idCallee);
    auto* pCallee = const_cast<CLangModel*>(reader.Get());
    if (pCallee == nullptr)
        return own;
    CTorvaModel* pCaller = parm.GetSourceModel();
    const int idTarget = parm.GetTargetId();
    CTorvaModel* pTarget = parm.GetTargetModel();
    // GetOwnPackages answers for whatever source model the parameters hold, so the callee takes
    // the caller's place for this one question. The reader lives to the end of the method and so
    // covers the whole exchange.
    parm.SetModels(idCallee, pCallee, idTarget, pTarget);
    packages = parm.GetOwnPackages();
    // The caller's model must be back before the method returns; otherwise the rest of the
    // conversion would read the callee as its source. Keep early returns out of the lines between
    // the two SetModels calls.
    parm.SetModels(idSource, pCaller, idTarget, pTarget);
    return packages;
}

void CCblOoCrStatCall::AddSibling(const CStdString& className, const CStdString& package)
{
    const int main = GetMainClass();
    // The main class is tested first, so no name is recorded without an annotation.
    // insert().second is false for a name already in the set: two CALLs of one program give one
    // annotation.
    if (main == -1 || !m_siblings.insert(className).second)
        return;
    GetTargetModel()->AddAnnotation(main, CStdString::StdFormat(kSiblingAnnotation, className.GetString()), -1);
    AddImport(kSiblingImport);
    if (package != GetParm().GetPackageName())
        AddImport(package + "." + className);
}

// Makes the call and its first argument only. ConvertStatement appends the context and the USING
// operands to the call returned here, so nothing else may be added to it in between.
int CCblOoCrStatCall::AddProgram(int statement, int program)
{
    COoModel* pTarget = GetTargetModel();
    CCblOoConversionParm& parm = GetParm();
    // The symbol tells the two kinds of CALL apart: a literal name is a program object, while a
    // data item has some other symbol and stays in the tree as the argument.
    const bool bLiteral = pTarget->GetSymbolId(program) == GetSymbolId(M::SYM_PROGRAM);
    CStdString name = pTarget->GetValueText(program);
    name.TrimChars("'\"");
    // Nested is tested before known, because a nested program has an uplink too and would
    // otherwise be called through an interface that is not generated.
    const bool bNested = bLiteral && IsKeptNestedProgram(program);
    const bool bKnown = bLiteral && !bNested && IsKnownProgram(program);
    const int call = pTarget->AddCall(statement, parm.GetMethodName(bKnown ? "call" : "call_by_name"), 0);
    if (!bLiteral)
    {
        // The name the data item holds is looked up among the converted
        // programs when the call runs.
        pTarget->MoveObject(program, call, -1);
        pTarget->InsertParent(program, pTarget->GetArgumentSymbol());
        return call;
    }
    if (bNested)
        pTarget->AddStringArgument(call, name, -1);
    else if (!bKnown)
    {
        CLegacyOoUnconverted where(Parm(), nullptr);
        CStdRunTimeInfo::Current().Warning(
            "%s: CALL '%s': no program of the portfolio has this name; the call looks it up when it runs.",
            where.Locate(program).GetString(), name.GetString());
        pTarget->AddStringArgument(call, name, -1);
    }
    else
    {
        const CStdString className = parm.GetClassName(name);
        const CStdString interfaceName = parm.GetInterfaceName(className, true);
        pTarget->AddAccess(pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol()), interfaceName, "class", -1,
                           OO_SYM_CLASS, OO_SYM_CLASS);
        const CCblOoConversionParm::SProgramPackages packages = GetCalleePackages(program);
        AddImport(packages.interfaces + "." + interfaceName);
        if (parm.IsTestModule())
            AddSibling(className, packages.classes);
    }
    // The literal goes last: the warning's location and GetCalleePackages still read it above. The
    // data item's branch has returned by then, since its object was moved into the call.
    pTarget->DeleteObject(program);
    return call;
}

bool CCblOoCrStatCall::HasOmittedArgument(int statement) const
{
    // OMITTED leaves no object in the model; passing the others would move
    // every argument after it one place forward.
    const CTorvaModel* pSource = GetSourceModel();
    if (pSource == nullptr)
        return false;
    CStdString text = pSource->GetSourceText(GetTargetModel()->GetExternalId(statement));
    text.MakeUpper();
    // Only a whole word counts: blank or start of text before it, blank, period or end after it.
    // WS-OMITTED and OMITTED-FLAG are passed over, and the search goes on one character further.
    for (int at = text.Find("OMITTED"); at != -1; at = text.Find("OMITTED", at + 1))
    {
        const bool bStart = at == 0 || isspace(static_cast<unsigned char>(text[at - 1]));
        const int end = at + 7;
        if (bStart && (end == text.GetLength() || isspace(static_cast<unsigned char>(text[end])) || text[end] == '.'))
            return true;
    }
    return false;
}

// Reads the phrase from the argument's source text. Where the text shows none, the symbol decides:
// a content node gives MODE_CONTENT, anything else keeps the mode of the argument before.
CCblOoCrStatCall::EMode CCblOoCrStatCall::ModeOf(int argument, EMode previous) const
{
    const COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const bool bContent = pTarget->GetSymbolId(argument) == GetSymbolId(M::SYM_CONTENT);
    const CStdString text =
        pSource != nullptr ? pSource->GetSourceText(pTarget->GetExternalId(argument)) : CStdString();
    const CStdArray<CStdString> words = FirstWords(text, 2);
    if (words.IsEmpty())
        return bContent ? MODE_CONTENT : previous;
    // BY VALUE is built as BY CONTENT; the words tell them apart.
    const CStdString& phrase = words[0] == "BY" && words.GetSize() > 1 ? words[1] : words[0];
    if (phrase == "VALUE")
        return MODE_VALUE;
    if (phrase == "CONTENT")
        return MODE_CONTENT;
    if (phrase == "REFERENCE")
        return MODE_REFERENCE;
    return bContent ? MODE_CONTENT : previous;
}

void CCblOoCrStatCall::AddArgument(int call, int operand, EMode mode)
{
    COoModel* pTarget = GetTargetModel();
    pTarget->MoveObject(operand, call, -1);
    pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    // The item itself is the argument here, so the called program works on the caller's storage; a
    // literal in this mode gets no converter either.
    if (mode == MODE_REFERENCE)
        return;
    const int symbol = pTarget->GetSymbolId(operand);
    const char* converter = mode == MODE_VALUE ? "byValue" : "byContent";
    // For these operands the kind replaces the converter chosen by mode: the literal 5 becomes
    // Arguments.toInt(this, 5) under BY CONTENT and BY VALUE alike.
    if (symbol == GetSymbolId(M::SYM_LIT_INTEGER) || symbol == GetSymbolId(M::SYM_EXPR_LENGTH))
        converter = "toInt";
    else if (symbol == GetSymbolId(M::SYM_LIT_STRING))
        converter = "toString";
    // Arguments.converter(this, operand)
    const int wrapper = pTarget->WrapInQualifiedCall(operand, "Arguments", converter, OO_SYM_CLASS);
    // Position 1 puts `this` in front of the operand, which is already in the wrapper.
    const int self = pTarget->CreateDefinition(wrapper, pTarget->GetArgumentSymbol(), -1, 1);
    pTarget->CreateReference(self, "this", OO_SYM_VARIABLE);
}

// Every reason to refuse is checked before the first change, so a statement that returns false is
// still whole. Keep new checks above the deletion of the candidates.
bool CCblOoCrStatCall::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int program = pTarget->GetFirstChild(statement);
    const int usingSymbol = GetSymbolId(M::SYM_USING);
    const int exception = GetSymbolId(M::SYM_EXCEPTION);
    const int overflow = GetSymbolId(M::SYM_EXCEPTION_OVERFLOW);
    bool bOverflow = false;
    bool bException = false;
    // The names a data item may hold, found where the model was built, are
    // references of the analysis: the call looks the name up when it runs.
    std::vector<int> candidates;
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = pTarget->GetSymbolId(child);
        bException = bException || symbol == exception;
        bOverflow = bOverflow || symbol == overflow;
        if (child != program && symbol == GetSymbolId(M::SYM_PROGRAM))
            candidates.push_back(child);
        // RETURNING has no argument form in the runtime's call.
        else if (child != program && symbol != usingSymbol && symbol != exception && symbol != overflow)
            return false;
    }
    // Only one handler can be built below, so a CALL with both phrases is left alone.
    if (program == -1 || (bException && bOverflow) || HasOmittedArgument(statement))
        return false;
    // Deleted only now, after the walk over the children and the last refusal.
    for (int candidate : candidates)
        pTarget->DeleteObject(candidate);
    const int uses = pTarget->FindChildBySymbol(statement, usingSymbol);
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    const int call = AddProgram(statement, program);
    // The runtime's call takes its arguments by position: program, context, then the USING
    // operands in source order. Each is appended, so the order of these steps is the order of the
    // arguments.
    const int context = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    pTarget->CreateReference(context, "ProgramContext", OO_SYM_VARIABLE);
    if (uses != -1)
    {
        // COBOL passes by reference until a phrase says otherwise. The mode lives outside the loop
        // to carry a phrase on: USING A BY CONTENT B C gives A itself, then byContent for B and
        // for C.
        EMode mode = MODE_REFERENCE;
        const CStdArray<int> arguments = pTarget->GetObjectConst(uses).GetSubObjects();
        for (int argument : arguments)
        {
            mode = ModeOf(argument, mode);
            // A copy of the list, since AddArgument moves each operand out of this node.
            const CStdArray<int> operands = pTarget->GetObjectConst(argument).GetSubObjects();
            for (int operand : operands)
                AddArgument(call, operand, mode);
        }
        // The operands have moved to the call by now; deleting the USING node earlier would take
        // them with it.
        pTarget->DeleteObject(uses);
    }
    ConvertExceptionToTryCatch(statement, bOverflow ? M::SYM_EXCEPTION_OVERFLOW : M::SYM_EXCEPTION,
                               "MethodImportNotFoundError");
    return true;
}

// ============================================================================
// CCblOoCrStatCancel
// ============================================================================

bool CCblOoCrStatCancel::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_STAT_CANCEL);
    if (pTarget == nullptr || symbol == -1)
        return true;
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(symbol);
    for (int statement : statements)
    {
        // One statement per program: cancel(a); cancel(b);
        const CStdArray<int> programs = pTarget->GetObjectConst(statement).GetSubObjects();
        int parent = -1;
        int position = -1;
        pTarget->GetParentAndIndex(statement, parent, position);
        // Starts at 1 because the original statement keeps the first program. CANCEL A B C at
        // position 4 leaves A at 4 and puts B at 5 and C at 6, so the source order holds.
        for (int i = 1; i < programs.GetSize(); ++i)
        {
            const int made = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position + i);
            TakeSourceRange(*pTarget, made, statement);
            const int call = pTarget->AddCall(made, GetParm().GetMethodName("cancel"), -1);
            pTarget->MoveObject(programs[i], call, -1);
            pTarget->InsertParent(programs[i], pTarget->GetArgumentSymbol());
        }
        SetSymbol(statement, OO_SYM_STAT_EXPR);
        const int call = pTarget->AddCall(statement, GetParm().GetMethodName("cancel"), -1);
        if (!programs.IsEmpty())
        {
            pTarget->MoveObject(programs[0], call, -1);
            pTarget->InsertParent(programs[0], pTarget->GetArgumentSymbol());
        }
    }
    return true;
}
