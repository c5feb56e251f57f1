// CCblOoCrCics: procedure and program arguments of the CICS call chains.
#include "conversion/cobol/CblOoCrCics.h"

#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoProcedureFlow.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

#include <vector>

namespace {

using M = CCobolModel;

} // namespace

// Works in two passes around the inherited conversion: the object ids of the option values are
// collected first, the base class then builds the call chain, and each collected value is
// rewritten where it now stands. This relies on the values keeping their ids when they move into
// the chain.
void CCblOoCrCics::ConvertCommand(int statement)
{
    const COoModel& target = *GetTargetModel();
    // The values, taken before the options go: the chain holds them after.
    std::vector<int> values;
    const int command = target.GetFirstChild(statement);
    for (int i = 0; i < target.GetChildCount(command); ++i)
    {
        const int option = target.GetChild(command, i);
        if (!GetOptionMethodName(option).IsEmpty() && GetOptionValue(option) >= 0)
            values.push_back(GetOptionValue(option));
    }
    CLegacyOoCrCics::ConvertCommand(statement);
    // Any other symbol means the statement did not become an expression statement, so its values
    // are no chain arguments and keep their COBOL form.
    if (target.GetSymbolId(statement) != OO_SYM_STAT_EXPR)
        return;
    for (int value : values)
        ConvertArgument(value);
}

// Uses the same lookup as ConvertArgument, so both agree on what counts as a procedure. A program
// name is ruled out first because ConvertArgument turns it into a string.
bool CCblOoCrCics::IsProcedureValue(int value) const
{
    const COoModel& target = *GetTargetModel();
    return value >= 0 && target.IsReference(value) && target.GetSymbolId(value) != GetSymbolId(M::SYM_PROGRAM) &&
           FindProcedureMethod(value) >= 0;
}

// Tries the forms in a fixed order: program name, then dispatch label, then method reference.
// MakeDispatchLabel changes nothing when it answers false, so the value is still whole for
// MakeMethodReference. A reference that is neither program nor procedure stays as it is.
void CCblOoCrCics::ConvertArgument(int value)
{
    const COoModel& target = *GetTargetModel();
    if (!target.IsReference(value))
        return;
    if (target.GetSymbolId(value) == GetSymbolId(M::SYM_PROGRAM))
    {
        MakeProgramName(value);
        return;
    }
    const int method = FindProcedureMethod(value);
    if (method >= 0 && !MakeDispatchLabel(value, method))
        MakeMethodReference(value, method);
}

// Every test that can answer false comes before the first change to the model; the caller depends
// on that to fall back to a method reference.
bool CCblOoCrCics::MakeDispatchLabel(int value, int method)
{
    COoModel& target = *GetTargetModel();
    const auto* pSource = dynamic_cast<const CCblOoCobolModel*>(GetSourceModel());
    const int dispatch = CCblOoProcedureFlow::FindDispatchMethod(target, GetMainClassBody());
    if (pSource == nullptr || !CCblOoProcedureFlow::IsBesideDispatch(target, value, dispatch))
        return false;
    const CCblOoProcedureFlow flow(*pSource);
    // The flow is built from the source model, so the method is first traced back to its source
    // procedure by its external id. With entry 7 and a count of 12 the call becomes perform(7,
    // 12).
    const int entry = flow.EntryOf(target.GetExternalId(method));
    if (entry == -1)
        return false;
    // () -> perform(label, end): from the label on, as a GO TO goes there.
    int parent = -1;
    int position = -1;
    target.GetParentAndIndex(value, parent, position);
    // The lambda takes the value's index while the value still exists, and only then is the value
    // deleted, so the argument keeps its place among its siblings.
    const int lambda = target.CreateDefinition(parent, OO_SYM_EXPR_LAMBDA, -1, position);
    CCblOoProcedureFlow::AddPerformCall(target, lambda, dispatch, entry, flow.GetCount());
    target.DeleteObject(value);
    return true;
}

// Resolves in two ways: a paragraph or section reference through its link in the target model, and
// an unresolved variable by searching the source model for a procedure of that name.
int CCblOoCrCics::FindProcedureMethod(int value) const
{
    const COoModel& target = *GetTargetModel();
    const int symbol = target.GetSymbolId(value);
    if (symbol == GetSymbolId(M::SYM_PARAGRAPH) || symbol == GetSymbolId(M::SYM_SECTION))
    {
        // A procedure that stayed what it was (one of the DECLARATIVES) has
        // no method to refer to.
        const int method = target.GetLinkedObject(value);
        const bool bMethod = method >= 0 && target.GetObjectConst(method).IsUsed() &&
                             target.GetSymbolId(method) == OO_SYM_METHOD && target.IsDeclaration(method);
        return bMethod ? method : -1;
    }
    const CTorvaModel* pSource = GetSourceModel();
    // An uplink means the name was resolved to a declaration, so it is a real data item and must
    // not be taken for a label, even if a procedure has the same name.
    if (symbol != GetSymbolId(M::SYM_VARIABLE) || target.GetObjectConst(value).HasUplink() || pSource == nullptr)
        return -1;
    // HANDLE AID PF3(P1): the model reads the label as a data name it cannot
    // resolve; a procedure of that name is the label.
    const CStdString name = target.GetValueText(value);
    for (int position : {M::SYM_PARAGRAPH, M::SYM_SECTION})
    {
        for (int procedure : pSource->GetSymbolTable().GetUsers(position))
        {
            if (!pSource->GetObjectConst(procedure).IsUsed() || !pSource->IsDeclaration(procedure))
                continue;
            const int nameObject = pSource->FindChildBySymbol(procedure, M::SYM_NAME);
            // COBOL names ignore case, so pf3-para finds PF3-PARA. Paragraphs are searched before
            // sections, and the first match decides, even when FindMethodOf then gives -1 for it.
            if (pSource->GetValueText(nameObject).CompareNoCase(name) == 0)
                return FindMethodOf(procedure);
        }
    }
    return -1;
}

int CCblOoCrCics::FindMethodOf(int procedure) const
{
    const COoModel& target = *GetTargetModel();
    for (int method : target.GetSymbolTable().GetUsers(OO_SYM_METHOD))
    {
        // A method made from a procedure carries the source object's id as its external id; the
        // name is not compared, so a renamed method is still found.
        if (target.GetObjectConst(method).IsUsed() && target.IsDeclaration(method) &&
            target.GetExternalId(method) == procedure)
            return method;
    }
    return -1;
}

// The method's parameter list decides the form: with a parameter the value is replaced by a lambda
// that supplies the argument, without one the value object itself is kept and turned into the
// method name.
void CCblOoCrCics::MakeMethodReference(int value, int method)
{
    COoModel& target = *GetTargetModel();
    if (target.FindChildBySymbol(method, OO_SYM_PARAMETER) != -1)
    {
        // The method takes the count of its PERFORM THRU ranges, which no
        // Runnable passes: () -> method(UNLIMITED_COUNT).
        int parent = -1;
        int position = -1;
        target.GetParentAndIndex(value, parent, position);
        const int lambda = target.CreateDefinition(parent, OO_SYM_EXPR_LAMBDA, -1, position);
        const int call = target.AddCall(lambda, target.GetValueText(method), -1);
        target.LinkObject(call, method);
        CCblOoCrSource::AddUnlimitedCount(target, call);
        target.DeleteObject(value);
        return;
    }
    // this::method, the method the procedure became.
    SetSymbol(value, OO_SYM_METHOD);
    SetValueId(value, target.GetValueId(method));
    target.LinkObject(value, method);
    // The wrapper must exist before "this" is added at index 0, in front of the method name, which
    // gives the order this::method.
    const int reference = target.InsertParent(value, OO_SYM_EXPR_METHOD_REFERENCE);
    target.CreateReference(reference, "this", OO_SYM_VARIABLE, -1, 0);
}

void CCblOoCrCics::MakeProgramName(int value)
{
    COoModel& target = *GetTargetModel();
    CStdString name = target.GetValueText(value);
    // The source text still has its COBOL quotes, of either kind; 'PGMB' is cut to PGMB before it
    // is made a Java string literal.
    name.TrimChars("'\"");
    int parent = -1;
    int position = -1;
    target.GetParentAndIndex(value, parent, position);
    target.AddStringLiteral(parent, name, position);
    target.DeleteObject(value);
}
