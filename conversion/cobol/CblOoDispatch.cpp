// CCblOoCrSource: the dispatch form of a program's procedures.
//
// Every section and paragraph becomes a method as in the method form, but
// none calls its successor: the loop method runs them by the numbers of
// CCblOoProcedureFlow,
//
//   private int goTo;
//
//   public void run() { perform(1, N); }
//
//   private void perform(int first, int last) {
//      int next = first;
//      while (true) {
//         goTo = 0;
//         switch (next) {
//         case 1: mainSec(); break;        // a section's own statements
//         case 2: pLoop(); break;          // its paragraphs
//         case 4: case 7: break;           // the ends of the sections
//         default: goBack(); return;       // past the last procedure
//         }
//         if (goTo != 0) next = goTo;
//         else if (next == last) return;
//         else next++;
//      }
//   }
//
// A test module (no run method: the test runner calls the tests) gets the
// same loop; each test's method performs its procedures, from the one the
// main line performed up to its THRU procedure, and the procedure's own
// method is named with "Procedure" after it:
//
//   @ASCII @Test public void t1() { perform(2, 4); }
//   private void t1Procedure() { ... }
//
// A GO TO becomes "goTo = n; return;" (CCblOoCrStatGoto), EXIT SECTION
// the same to its section's end (CCblOoCrStatGoback), a PERFORM a call
// perform(first, last) (CCblOoCrStatPerform, CCblOoCrStatSort), and EXIT
// PARAGRAPH before the end of its paragraph a return (here). Falling past
// the last procedure ends the program as COBOL does, with goBack().
#include "conversion/cobol/CblOoCobolModel.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoProcedureFlow.h"
#include "languages/java/OoModel.h"

#include <map>

namespace {

using M = CCobolModel;
using F = CCblOoProcedureFlow;

// The program a test module calls first: its main line follows the CALL.
constexpr const char* kTestStart = "Q7START";
// What the method of a test's procedure is named after in a test module of
// the dispatch form, where the test's own name goes to the method the test
// runner calls.
constexpr const char* kTestProcedureSuffix = "Procedure";

// The letters of a name that make its identifier: GO-TO, go_to and GoTo
// all become goTo.
CStdString Letters(const CStdString& name)
{
    CStdString letters;
    for (char c : name.Str())
    {
        if (c != '-' && c != '_')
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return letters;
}

} // namespace

void CCblOoCrSource::ConvertDispatchForm(const CCblOoProcedureFlow& flow, int runBody, const CStdArray<int>& sections)
{
    COoModel* pTarget = GetTargetModel();
    // The field and the loop open the class body, around the run method (a
    // test module has none).
    const int run = runBody != -1 ? pTarget->GetParent(runBody) : -1;
    const int position = run != -1 ? pTarget->GetChildIndex(run) : 0;
    const int field = AddJumpField(position);
    m_methodNames.Add(F::DISPATCH_METHOD);
    const int method = AddDispatchMethod(run != -1 ? position + 2 : position + 1);
    for (int g = 0; g < sections.GetSize(); ++g)
    {
        CStdArray<int> paragraphs;
        pTarget->FindChildrenBySymbol(sections[g], GetSymbolId(M::SYM_PARAGRAPH), paragraphs, true);
        const CStdString name = ConvertSectionNamed(sections[g], g);
        for (int paragraph : paragraphs)
        {
            pTarget->MoveObject(paragraph, GetMainClassBody(), -1);
            MakeParagraphMethod(paragraph, name, false);
        }
    }
    AddTestEntries(flow, method);
    FillDispatchLoop(flow, method, field);
    if (runBody == -1)
        return;
    const int call = pTarget->AddCall(pTarget->CreateDefinition(runBody, OO_SYM_STAT_EXPR), F::DISPATCH_METHOD, -1);
    pTarget->LinkObject(call, method);
    pTarget->LinkObject(pTarget->GetFirstChild(call), method);
    pTarget->AddIntArgument(call, 1, -1);
    pTarget->AddIntArgument(call, flow.GetCount(), -1);
}

void CCblOoCrSource::AddTestEntries(const CCblOoProcedureFlow& flow, int dispatch)
{
    COoModel* pTarget = GetTargetModel();
    const std::map<int, int> ranges = CollectTestRanges();
    const CStdArray<int> members = pTarget->GetObjectConst(GetMainClassBody()).GetSubObjects();
    for (int member : members)
    {
        if (!pTarget->HasSymbol(member, OO_SYM_METHOD) || !HasTestAnnotation(member))
            continue;
        // The test runner calls the test's method: it runs the procedures
        // the main line performed, as the PERFORM did, and the procedure's
        // own method becomes one of the loop's.
        const int first = pTarget->GetExternalId(member);
        const auto range = ranges.find(first);
        const int entry = flow.EntryOf(first);
        const int exit = flow.ExitOf(range != ranges.end() ? range->second : first);
        if (entry == -1 || exit == -1)
            continue;
        const CStdString name = pTarget->GetValueText(member);
        SetValue(member, m_methodNames.Take(name + kTestProcedureSuffix));
        pTarget->SetValueAndLinked(pTarget->Child(member, OO_SYM_ACCESS), OO_VAL_PRIVATE);
        const int test = pTarget->AddMethod(GetMainClassBody(), name, "void", "public", CStdString(),
                                            pTarget->GetChildIndex(member));
        CStdArray<int> annotations;
        pTarget->FindChildrenBySymbol(member, OO_SYM_ANNOTATION, annotations, true);
        pTarget->AppendObjects(annotations, test);
        const int body = pTarget->CreateDefinition(test, OO_SYM_CODE_BLOCK);
        CCblOoProcedureFlow::AddPerformCall(*pTarget, pTarget->CreateDefinition(body, OO_SYM_STAT_EXPR), dispatch,
                                            entry, exit);
    }
}

std::map<int, int> CCblOoCrSource::CollectTestRanges() const
{
    // The main line of a test module, in the source: CALL 'Q7START', then
    // one PERFORM per test (the rule "unittest" removed it from the
    // target). Each test runs from its procedure to its THRU procedure.
    std::map<int, int> ranges;
    const CTorvaModel* pSource = GetSourceModel();
    const int value = pSource->GetValueTable().FindValue(kTestStart);
    for (int user : value == -1 ? CStdArray<int>() : pSource->GetValueTable().GetUsers(value))
    {
        const int call = pSource->GetParent(user);
        if (pSource->GetSymbolId(call) != M::SYM_STAT_CALL || pSource->GetFirstChild(call) != user)
            continue;
        for (int perform = pSource->GetNextSibling(call);
             perform != -1 && pSource->GetSymbolId(perform) == M::SYM_STAT_PERFORM;
             perform = pSource->GetNextSibling(perform))
        {
            const int first = pSource->GetLinkedObject(pSource->GetFirstChild(perform));
            const int through = pSource->FindChildBySymbol(perform, M::SYM_THROUGH);
            const int last = through != -1 ? pSource->GetLinkedObject(pSource->GetFirstChild(through)) : first;
            ranges.emplace(first, last);
        }
        break;
    }
    return ranges;
}

int CCblOoCrSource::AddJumpField(int position)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    // A name no data item of the program has: its words, as the parameter
    // joins them, differ from every name of the source.
    CStdString name(F::JUMP_FIELD);
    for (int n = 1;; ++n)
    {
        bool bTaken = false;
        const CStdString letters = Letters(name);
        for (int value = 0; value < pSource->GetValueTable().GetCount() && !bTaken; ++value)
        {
            const CStdString& text = pSource->GetValueTable().GetValueTextRef(value);
            bTaken = Letters(text) == letters && Parm().GetVariableName(text) == name;
        }
        if (!bTaken)
            break;
        name.Format("%s%d", F::JUMP_FIELD, n);
    }
    const int field = pTarget->AddVariable(GetMainClassBody(), name, "int", "private", position);
    pTarget->AddComment(field, "The procedure a GO TO goes to; 0 when the last one ran to its end.");
    return field;
}

int CCblOoCrSource::AddDispatchMethod(int position)
{
    COoModel* pTarget = GetTargetModel();
    const int method =
        pTarget->AddMethod(GetMainClassBody(), F::DISPATCH_METHOD, "void", "private", CStdString(), position);
    pTarget->AddParameter(method, F::FIRST_PARAMETER, "int", -1);
    pTarget->AddParameter(method, F::LAST_PARAMETER, "int", -1);
    pTarget->CreateDefinition(method, OO_SYM_CODE_BLOCK);
    pTarget->AddComment(method, "Runs the procedures from first on as COBOL does, up to the end of last.");
    return method;
}

int CCblOoCrSource::AddReference(int parent, int declaration)
{
    COoModel* pTarget = GetTargetModel();
    const int reference = pTarget->CreateReference(parent, pTarget->GetValueText(declaration), OO_SYM_VARIABLE);
    pTarget->LinkObject(reference, declaration);
    return reference;
}

int CCblOoCrSource::AddAssignment(int block, int variable, int value, int source)
{
    COoModel* pTarget = GetTargetModel();
    const int statement = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR);
    const int assign = pTarget->CreateDefinition(statement, OO_SYM_EXPR_ASSIGN);
    AddReference(assign, variable);
    if (source != -1)
        AddReference(assign, source);
    else
        pTarget->AddIntLiteral(assign, value, -1);
    return statement;
}

void CCblOoCrSource::FillDispatchLoop(const CCblOoProcedureFlow& flow, int method, int field)
{
    COoModel* pTarget = GetTargetModel();
    const int body = GetBody(method);
    CStdArray<int> parameters;
    pTarget->FindChildrenBySymbol(method, OO_SYM_PARAMETER, parameters, true);
    // int next = first;
    const int next = pTarget->AddVariable(body, F::NEXT_VARIABLE, "int", CStdString(), -1);
    AddReference(pTarget->CreateDefinition(next, OO_SYM_EXPR_INIT), parameters[0]);
    const int loop = pTarget->CreateDefinition(body, OO_SYM_STAT_WHILE);
    pTarget->CreateValueById(pTarget->CreateDefinition(loop, OO_SYM_EXPR_CONDITION), OO_VAL_TRUE,
                             OO_SYM_LITERAL_BOOLEAN);
    const int block = pTarget->CreateDefinition(loop, OO_SYM_CODE_BLOCK);
    AddAssignment(block, field, 0, -1);
    AddDispatchSwitch(flow, block, next);
    // if (goTo != 0) { next = goTo; } else if (next == last) { return; } else { next++; }
    const int jumped = pTarget->CreateDefinition(block, OO_SYM_STAT_IF);
    const int differs =
        pTarget->CreateDefinition(pTarget->CreateDefinition(jumped, OO_SYM_EXPR_CONDITION), OO_SYM_EXPR_NOT_EQUAL);
    AddReference(differs, field);
    pTarget->AddIntLiteral(differs, 0, -1);
    AddAssignment(pTarget->CreateDefinition(pTarget->CreateDefinition(jumped, OO_SYM_THEN), OO_SYM_CODE_BLOCK), next,
                  -1, field);
    const int ended = pTarget->CreateDefinition(pTarget->CreateDefinition(jumped, OO_SYM_ELSE), OO_SYM_STAT_IF);
    const int equal =
        pTarget->CreateDefinition(pTarget->CreateDefinition(ended, OO_SYM_EXPR_CONDITION), OO_SYM_EXPR_EQUAL);
    AddReference(equal, next);
    AddReference(equal, parameters[1]);
    pTarget->CreateDefinition(
        pTarget->CreateDefinition(pTarget->CreateDefinition(ended, OO_SYM_THEN), OO_SYM_CODE_BLOCK),
        OO_SYM_STAT_RETURN);
    const int step = pTarget->CreateDefinition(pTarget->CreateDefinition(ended, OO_SYM_ELSE), OO_SYM_CODE_BLOCK);
    AddReference(pTarget->CreateDefinition(pTarget->CreateDefinition(step, OO_SYM_STAT_EXPR), OO_SYM_EXPR_INCREMENT),
                 next);
}

int CCblOoCrSource::AddDispatchSwitch(const CCblOoProcedureFlow& flow, int block, int next)
{
    COoModel* pTarget = GetTargetModel();
    const int choice = pTarget->CreateDefinition(block, OO_SYM_STAT_SWITCH);
    AddReference(pTarget->CreateDefinition(choice, OO_SYM_EXPR_CONDITION), next);
    int lastEnd = -1;
    // A procedure with no method does nothing there: an end, or the main
    // line of a test module, which the rule "unittest" removed.
    const auto isIdle = [pTarget, &flow](int number) {
        const CCblOoProcedureFlow::SUnit& unit = flow.GetUnit(number);
        return unit.bEnd || !pTarget->GetObjectConst(unit.procedure).IsUsed() ||
               pTarget->GetExternalId(unit.procedure) != unit.procedure ||
               !pTarget->HasSymbol(unit.procedure, OO_SYM_METHOD);
    };
    for (int number = 1; number <= flow.GetCount(); ++number)
    {
        const CCblOoProcedureFlow::SUnit& unit = flow.GetUnit(number);
        if (isIdle(number))
            continue;
        const int item = pTarget->CreateDefinition(choice, OO_SYM_CASE);
        pTarget->AddIntLiteral(pTarget->CreateDefinition(item, OO_SYM_EXPR_CONDITION), number, -1);
        const int body = pTarget->CreateDefinition(item, OO_SYM_CODE_BLOCK);
        const int call = pTarget->AddCall(pTarget->CreateDefinition(body, OO_SYM_STAT_EXPR),
                                          pTarget->GetValueText(unit.procedure), -1);
        pTarget->LinkObject(call, unit.procedure);
        pTarget->LinkObject(pTarget->GetFirstChild(call), unit.procedure);
        pTarget->CreateDefinition(body, OO_SYM_STAT_BREAK);
    }
    // The ends of the sections share one case that does nothing.
    for (int number = 1; number <= flow.GetCount(); ++number)
    {
        if (!isIdle(number))
            continue;
        lastEnd = pTarget->CreateDefinition(choice, OO_SYM_CASE);
        pTarget->AddIntLiteral(pTarget->CreateDefinition(lastEnd, OO_SYM_EXPR_CONDITION), number, -1);
    }
    pTarget->CreateDefinition(pTarget->CreateDefinition(lastEnd, OO_SYM_CODE_BLOCK), OO_SYM_STAT_BREAK);
    const int otherwise =
        pTarget->CreateDefinition(pTarget->CreateDefinition(choice, OO_SYM_DEFAULT), OO_SYM_CODE_BLOCK);
    pTarget->AddCall(pTarget->CreateDefinition(otherwise, OO_SYM_STAT_EXPR), Parm().GetMethodName("go_back"), -1);
    pTarget->CreateDefinition(otherwise, OO_SYM_STAT_RETURN);
    return choice;
}

void CCblOoCrSource::ConvertExitParagraphs()
{
    COoModel* pTarget = GetTargetModel();
    const CCblOoCobolModel* pSource = dynamic_cast<const CCblOoCobolModel*>(GetSourceModel());
    if (pSource == nullptr)
        return;
    for (int statement : pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_STAT_EXIT)))
    {
        // At the end of its paragraph it does nothing, and goes with the
        // other EXIT statements.
        const int external = pTarget->GetExternalId(statement);
        const bool bLast = pSource->GetSymbolId(pSource->GetParent(external)) == M::SYM_PARAGRAPH &&
                           pSource->GetNextSibling(external) == -1;
        if (pSource->IsExitParagraphStatement(external) && !bLast)
            SetSymbol(statement, OO_SYM_STAT_RETURN);
    }
}
