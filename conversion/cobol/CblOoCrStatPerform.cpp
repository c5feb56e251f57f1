// CCblOoCrStatPerform: PERFORM becomes calls of the procedures' methods and
// Java loops.
#include "conversion/cobol/CblOoCrStatPerform.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoProcedureFlow.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

#include <cstdlib>

namespace {

using M = CCobolModel;

// The name of the loop variable of a TIMES loop: TIMES is a COBOL reserved
// word, so no data item has it.
constexpr const char* kTimesVariable = "times";

} // namespace

// PERFORM statements become method calls, Java loops or plain statements, depending on the phrases
// they carry. Convert first fills m_dispatch, m_pFlow and m_positions, which the helpers read, and
// clears them at the end. CanConvert turns away what cannot be expressed, and ConvertStatement
// picks the form. The loop forms get their body from TakeBody, which still needs the procedure and
// THRU phrases, and call DeletePhrases last. When the statements are done, empty procedures give
// up their calls in the dispatch switch, and empty methods without links are deleted.
bool CCblOoCrStatPerform::Convert()
{
    COoModel* pTarget = GetTargetModel();
    m_dispatch = CCblOoProcedureFlow::FindDispatchMethod(*pTarget, GetMainClassBody());
    // Without a dispatch method or a COBOL source m_pFlow stays null, and AppendProcedureCall then
    // writes plain method calls.
    if (m_dispatch != -1 && GetCobolSource() != nullptr)
        m_pFlow = std::make_shared<const CCblOoProcedureFlow>(*GetCobolSource());
    // The places of the methods in the class body, which the statements
    // leave as they are: a THRU range is counted by its ends' places.
    m_positions.clear();
    if (GetMainClassBody() != -1)
    {
        const CStdArray<int>& members = pTarget->GetObjectConst(GetMainClassBody()).GetSubObjects();
        for (int i = 0; i < members.GetSize(); ++i)
            m_positions[members[i]] = i;
    }
    // The loop works on its own copy of the list, because converting a statement changes its
    // symbol or deletes it.
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(GetSymbolId(M::SYM_STAT_PERFORM));
    for (int statement : statements)
    {
        // An object in the list may be gone by the time its turn comes, so it is checked before
        // use.
        if (pTarget->GetObjectConst(statement).IsUsed() && CanConvert(statement))
            ConvertStatement(statement);
    }
    // This has to come before the removal of methods: it deletes calls to empty procedures, and a
    // method still linked from a call would be kept.
    if (m_dispatch != -1)
        DropEmptyProcedures();
    RemoveUncalledEmptyMethods();
    m_positions.clear();
    m_pFlow.reset();
    m_dispatch = -1;
    return true;
}

// VARYING is tested first, since its UNTIL belongs to the phrase, and a plain call comes after the
// loop forms, since a loop can name a procedure too. A statement that fits no form is left as it
// is.
void CCblOoCrStatPerform::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> phrases;
    pTarget->FindChildrenBySymbol(statement, GetSymbolId(M::SYM_VARYING), phrases, true);
    if (phrases.GetSize() > 0)
    {
        // The first phrase is the VARYING, the others its AFTER phrases.
        CStdArray<SVarying> parts;
        for (int phrase : phrases)
        {
            SVarying one;
            // All phrases are read before the first change, so one incomplete AFTER phrase leaves
            // the whole PERFORM untouched.
            if (!ReadVarying(phrase, one))
                return;
            parts.Add(one);
        }
        if (IsTestAfter(statement))
            ConvertVaryingAfter(statement, parts);
        else
            ConvertVarying(statement, parts);
    }
    else if (pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_UNTIL)) != -1)
        ConvertUntil(statement);
    else if (pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_TIMES)) != -1)
        ConvertTimes(statement);
    else if (FindProcedure(statement) != -1)
        ConvertCall(statement);
    else if (pTarget->GetChildCount(statement) == 1 && pTarget->GetFirstChild(statement) != -1 &&
             pTarget->GetSymbolId(pTarget->GetFirstChild(statement)) == OO_SYM_CODE_BLOCK)
    {
        // PERFORM ... END-PERFORM alone: its statements take its place.
        const int block = pTarget->GetFirstChild(statement);
        // Two levels dissolve here, first the PERFORM and then its block, so that the statements
        // end up directly in the parent. An empty block has nothing to leave behind and is
        // deleted.
        pTarget->DeleteObjectKeepChildren(statement);
        if (pTarget->GetChildCount(block) == 0)
            pTarget->DeleteObject(block);
        else
            pTarget->DeleteObjectKeepChildren(block);
    }
}

// ---- the parts of a PERFORM ----------------------------------------------------------------------------

int CCblOoCrStatPerform::FindProcedure(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const int section = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_SECTION));
    // A result of -1 means that the PERFORM names no procedure, which CanConvert takes for the
    // inline form.
    return section != -1 ? section : pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_PARAGRAPH));
}

int CCblOoCrStatPerform::RangeEnd(int procedure) const
{
    const COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    // The method's id is looked up in the source model as well, which tells whether the method
    // came from a section. A paragraph is its own end.
    if (pSource == nullptr || pSource->GetSymbolId(procedure) != M::SYM_SECTION)
        return procedure;
    // A range up to a section runs to the end of its last paragraph: the
    // methods of its paragraphs follow the section's own.
    int end = procedure;
    // For a section S with the paragraphs P1 and P2, followed by a section T, the walk goes over
    // P1 and P2 and stops at T, whose source parent is not S. The result is P2.
    for (int next = pTarget->GetNextSibling(end);
         next != -1 && pTarget->GetSymbolId(next) == OO_SYM_METHOD && pSource->GetParent(next) == procedure;
         next = pTarget->GetNextSibling(next))
        end = next;
    return end;
}

int CCblOoCrStatPerform::RangeCount(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const int first = pTarget->GetLinkedObject(FindProcedure(statement));
    // Zero means that the method takes no count, so the call gets no argument. It differs from -1
    // below, which says that the range cannot be counted.
    if (pTarget->FindChildBySymbol(first, OO_SYM_PARAMETER) == -1)
        return 0;
    // The method counts the procedures it runs: those of the range, in the
    // order of the class body, up to the end of its last.
    const int through = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_THROUGH));
    const int last = through == -1 ? first : RangeEnd(pTarget->GetLinkedObject(pTarget->GetFirstChild(through)));
    const auto from = m_positions.find(first);
    const auto to = m_positions.find(last);
    // An end that stands before its start, or a method outside the main class body, gives -1, and
    // CanConvert then leaves the statement alone.
    if (from == m_positions.end() || to == m_positions.end() || to->second < from->second)
        return -1;
    // Both ends count: a range from place 4 to place 6 runs 6 - 4 + 1 = 3 procedures.
    return to->second - from->second + 1;
}

bool CCblOoCrStatPerform::CanConvert(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const int procedure = FindProcedure(statement);
    if (procedure == -1)
        return pTarget->FindChildBySymbol(statement, OO_SYM_CODE_BLOCK) != -1;
    // The link is checked first, so RangeCount runs only for a procedure that became a method.
    return pTarget->GetSymbolId(pTarget->GetLinkedObject(procedure)) == OO_SYM_METHOD && RangeCount(statement) >= 0;
}

// Adds the call of the performed procedure or range to the end of the block. The statement must
// still have its procedure and THRU phrases, which are read here but not removed.
void CCblOoCrStatPerform::AppendProcedureCall(int block, int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int procedure = FindProcedure(statement);
    const int method = pTarget->GetLinkedObject(procedure);
    const int holder = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR);
    pTarget->CopyTokenRange(statement, holder);
    if (m_pFlow && CCblOoProcedureFlow::IsBesideDispatch(*pTarget, statement, m_dispatch))
    {
        // The loop runs the range: from the procedure's first number to the
        // end of the last procedure.
        const int through = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_THROUGH));
        const int last = through == -1 ? method : pTarget->GetLinkedObject(pTarget->GetFirstChild(through));
        // Both ends need a number. If either is -1, control goes on to the plain call below.
        if (m_pFlow->EntryOf(method) != -1 && m_pFlow->ExitOf(last) != -1)
        {
            CCblOoProcedureFlow::AddPerformCall(*pTarget, holder, m_dispatch, m_pFlow->EntryOf(method),
                                                m_pFlow->ExitOf(last));
            return;
        }
    }
    const int call = pTarget->AddCall(holder, pTarget->GetValueText(procedure), -1);
    // The links count as uses of the method, so RemoveUncalledEmptyMethods keeps a method that is
    // called here even when it is empty.
    pTarget->LinkObject(call, method);
    pTarget->LinkObject(pTarget->GetFirstChild(call), method);
    const int count = RangeCount(statement);
    if (count > 0)
        pTarget->AddIntArgument(call, count, -1);
}

// Returns the inline block if there is one, else a new block with the procedure's call. Callers
// use it before they add blocks of their own under the statement, which would be taken for the
// inline one.
int CCblOoCrStatPerform::TakeBody(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int inline_ = pTarget->FindChildBySymbol(statement, OO_SYM_CODE_BLOCK);
    if (inline_ != -1)
        return inline_;
    const int block = pTarget->CreateDefinition(statement, OO_SYM_CODE_BLOCK);
    AppendProcedureCall(block, statement);
    return block;
}

bool CCblOoCrStatPerform::ReadVarying(int phrase, SVarying& parts) const
{
    const COoModel* pTarget = GetTargetModel();
    parts.variable = pTarget->GetFirstChild(phrase);
    parts.from = pTarget->GetFirstChild(pTarget->FindChildBySymbol(phrase, GetSymbolId(M::SYM_FROM)));
    parts.by = pTarget->GetFirstChild(pTarget->FindChildBySymbol(phrase, GetSymbolId(M::SYM_BY)));
    parts.until = pTarget->GetFirstChild(pTarget->FindChildBySymbol(phrase, GetSymbolId(M::SYM_UNTIL)));
    const int symbol = pTarget->GetSymbolId(parts.variable);
    // If the phrase has no variable, its first child is the FROM, BY or UNTIL part, which the
    // symbol checks catch.
    return parts.from != -1 && parts.by != -1 && parts.until != -1 && symbol != GetSymbolId(M::SYM_FROM) &&
           symbol != GetSymbolId(M::SYM_BY) && symbol != GetSymbolId(M::SYM_UNTIL);
}

bool CCblOoCrStatPerform::IsTestAfter(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const int test = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_PERFORM_TEST));
    // Without a TEST phrase the answer is false, in line with COBOL's default of testing before
    // the body.
    return test != -1 && pTarget->GetValueText(pTarget->GetFirstChild(test)).CompareNoCase("AFTER") == 0;
}

// Removes what is left of the COBOL phrases, with everything still under them. Operands the loop
// needs must have been moved or copied out before; the code block is not in the list and stays.
void CCblOoCrStatPerform::DeletePhrases(int statement)
{
    COoModel* pTarget = GetTargetModel();
    for (int position : {M::SYM_VARYING, M::SYM_UNTIL, M::SYM_TIMES, M::SYM_THROUGH, M::SYM_PERFORM_TEST,
                         M::SYM_SECTION, M::SYM_PARAGRAPH})
    {
        CStdArray<int> phrases;
        pTarget->FindChildrenBySymbol(statement, GetSymbolId(position), phrases, true);
        for (int phrase : phrases)
            pTarget->DeleteObject(phrase);
    }
}

void CCblOoCrStatPerform::AddAssignment(int parent, int variable, int value, int position)
{
    COoModel* pTarget = GetTargetModel();
    // The variable is copied because the step, and for an AFTER phrase the reset, need it again.
    // The original stays in its phrase until DeletePhrases.
    const int target = pTarget->CopyObject(parent, variable, position, true, true);
    GetParm().MakeAssignment(target, value);
}

void CCblOoCrStatPerform::AddStep(int parent, int variable, int by)
{
    COoModel* pTarget = GetTargetModel();
    const char* method = "add";
    const int sign = pTarget->GetFirstChild(by);
    const CStdString step = pTarget->GetValueText(sign);
    // BY -2 thus gives subtract with the literal 2. A field after BY is no definition and keeps
    // add, since its sign is known only at run time.
    if (pTarget->GetObjectConst(by).IsDefinition() && step.StartsWith("-"))
    {
        // BY -1: the literal loses its sign, the step goes down.
        SetValue(sign, step.Mid(1));
        method = "subtract";
    }
    const int target = pTarget->CopyObject(parent, variable, -1, true, true);
    const int call = pTarget->AppendMethodCall(target, GetParm().GetMethodName(method));
    pTarget->MoveObject(by, pTarget->CreateDefinition(call, OO_SYM_PARAMETER), -1);
}

CStdString CCblOoCrStatPerform::TimesVariable(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    // The TIMES loops around this one, converted or not yet.
    int depth = 1;
    // A loop inside two other TIMES loops reaches depth 3 and is named times3, so it does not
    // redeclare a variable of the loops around it.
    const int times = GetSymbolId(M::SYM_TIMES);
    for (int up = pTarget->GetParent(statement); up >= 0 && pTarget->GetSymbolId(up) != OO_SYM_METHOD;
         up = pTarget->GetParent(up))
    {
        const int init = pTarget->FindChildBySymbol(up, OO_SYM_EXPR_INIT);
        // A converted TIMES loop is known by the variable declared in its init part. The for of a
        // VARYING assigns a field there and does not count.
        const bool bDeclares = pTarget->GetSymbolId(up) == OO_SYM_STAT_FOR &&
                               pTarget->GetSymbolId(pTarget->GetFirstChild(init)) == OO_SYM_VARIABLE &&
                               pTarget->GetObjectConst(pTarget->GetFirstChild(init)).IsDeclaration();
        if (bDeclares || (pTarget->GetSymbolId(up) == GetSymbolId(M::SYM_STAT_PERFORM) &&
                          pTarget->FindChildBySymbol(up, times) != -1))
            ++depth;
    }
    // A name a field of the program has is skipped.
    for (;; ++depth)
    {
        const CStdString name =
            depth == 1 ? CStdString(kTimesVariable) : CStdString::StdFormat("%s%d", kTimesVariable, depth);
        // If the program has a field named times, the outermost loop takes times2 instead, or the
        // next free number.
        if (!IsFieldName(name))
            return name;
    }
}

bool CCblOoCrStatPerform::IsFieldName(const CStdString& name) const
{
    const COoModel* pTarget = GetTargetModel();
    const int value = pTarget->GetValueTable().FindValue(name);
    if (value == -1)
        return false;
    for (int user : pTarget->GetValueTable().GetUsers(value))
    {
        // The name of a declaration that is no loop variable.
        const int declaration = pTarget->GetParent(user);
        const int symbol = pTarget->GetSymbolId(declaration);
        // Variables declared in the init part of a for are left out, so that loops standing one
        // after the other can all use the same name.
        if (pTarget->GetObjectConst(user).IsUsed() && (symbol == OO_SYM_VARIABLE || symbol == OO_SYM_PROPERTY) &&
            pTarget->GetSymbolId(pTarget->GetParent(declaration)) != OO_SYM_EXPR_INIT)
            return true;
    }
    return false;
}

// ---- the forms ----------------------------------------------------------------------------------------

void CCblOoCrStatPerform::ConvertCall(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int procedure = FindProcedure(statement);
    // This only reports the case; the conversion goes on below.
    if (pTarget->HasSymbol(procedure, GetSymbolId(M::SYM_SECTION)) &&
        pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_THROUGH)) != -1)
    {
        // Named as the source names the section, at the statement's file
        // and line.
        CLegacyOoUnconverted where(Parm(), nullptr);
        CStdRunTimeInfo::Current().Notify(
            "%s: %s: Perform-thru statement DOES apply to a section.", where.Locate(statement).GetString(),
            GetSourceModel()->GetValueText(pTarget->GetExternalId(procedure)).GetString());
    }
    // The call goes into the statement's place.
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    // AppendProcedureCall writes into a block, so a temporary one holds the statement's place and
    // dissolves at the end. The old statement is deleted only after its phrases have been read and
    // its comment passed on.
    const int block = pTarget->CreateDefinition(parent, OO_SYM_CODE_BLOCK, -1, position);
    AppendProcedureCall(block, statement);
    pTarget->GetCommentView().TransferComment(statement, pTarget->GetFirstChild(block), -1, false);
    pTarget->DeleteObject(statement);
    pTarget->DeleteObjectKeepChildren(block);
}

void CCblOoCrStatPerform::ConvertUntil(int statement)
{
    COoModel* pTarget = GetTargetModel();
    SetSymbol(statement, IsTestAfter(statement) ? OO_SYM_STAT_DO_WHILE : OO_SYM_STAT_WHILE);
    const int until = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_UNTIL));
    const int condition = pTarget->CreateDefinition(statement, OO_SYM_EXPR_CONDITION);
    const int expression = pTarget->GetFirstChild(until);
    pTarget->MoveObject(expression, condition, -1);
    // UNTIL names the condition that ends the loop, while Java's names the one that keeps it
    // running. UNTIL I > 5 therefore runs as long as I > 5 is false.
    pTarget->NegateCondition(expression);
    TakeBody(statement);
    DeletePhrases(statement);
}

void CCblOoCrStatPerform::ConvertTimes(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const CStdString name = TimesVariable(statement);
    const int times = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_TIMES));
    const int count = pTarget->GetFirstChild(times);
    // The symbol is still that of a PERFORM here, so a statement without a count stays
    // unconverted.
    if (count == -1)
        return;
    SetSymbol(statement, OO_SYM_STAT_FOR);
    // for (int times = count; times > 0; times--): the count is read once.
    const int variable =
        pTarget->AddVariable(pTarget->CreateDefinition(statement, OO_SYM_EXPR_INIT), name, "int", CStdString(), -1);
    // A count of 3 runs the body with 3, 2 and 1. Zero or a negative count fails the test at once,
    // and the body does not run, as in COBOL.
    pTarget->MoveObject(count, pTarget->CreateDefinition(variable, OO_SYM_EXPR_INIT), -1);
    // The loop variable is an int, so anything but an integer literal has its value read out.
    if (pTarget->GetSymbolId(count) != GetSymbolId(M::SYM_LIT_INTEGER))
        GetParm().MakeValueAccess(count);
    const int test = pTarget->CreateDefinition(pTarget->CreateDefinition(statement, OO_SYM_EXPR_CONDITION),
                                               OO_SYM_EXPR_GREATER_THAN);
    pTarget->CreateReference(test, name, OO_SYM_VARIABLE);
    pTarget->AddIntLiteral(test, 0, -1);
    const int step =
        pTarget->CreateDefinition(pTarget->CreateDefinition(statement, OO_SYM_ITERATOR), OO_SYM_EXPR_DECREMENT);
    pTarget->CreateReference(step, name, OO_SYM_VARIABLE);
    TakeBody(statement);
    DeletePhrases(statement);
}

void CCblOoCrStatPerform::ConvertVarying(int statement, const CStdArray<SVarying>& phrases)
{
    COoModel* pTarget = GetTargetModel();
    // The body is taken before the AFTER loops add blocks under the statement; TakeBody would
    // otherwise find one of those.
    const int body = TakeBody(statement);
    int loop = statement;
    SetSymbol(statement, OO_SYM_STAT_FOR);
    for (int i = 0; i < phrases.GetSize(); ++i)
    {
        const SVarying& phrase = phrases[i];
        if (i > 0)
        {
            // AFTER: a loop in the loop before, and the field set to its
            // FROM value again after it.
            const int block = pTarget->CreateDefinition(loop, OO_SYM_CODE_BLOCK);
            loop = pTarget->CreateDefinition(block, OO_SYM_STAT_FOR);
            const int reset = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR);
            // The FROM value is needed twice, so the reset gets a copy and the original goes into
            // the loop's init part.
            AddAssignment(reset, phrase.variable, pTarget->CopyObject(reset, phrase.from, -1, true, true), -1);
        }
        AddAssignment(pTarget->CreateDefinition(loop, OO_SYM_EXPR_INIT), phrase.variable, phrase.from, -1);
        const int condition = pTarget->CreateDefinition(loop, OO_SYM_EXPR_CONDITION);
        pTarget->MoveObject(phrase.until, condition, -1);
        pTarget->NegateCondition(phrase.until);
        AddStep(pTarget->CreateDefinition(loop, OO_SYM_ITERATOR), phrase.variable, phrase.by);
    }
    // With AFTER phrases the body belongs in the innermost loop. With VARYING alone it is already
    // under the statement.
    if (loop != statement)
        pTarget->MoveObject(body, loop, -1);
    DeletePhrases(statement);
}

void CCblOoCrStatPerform::ConvertVaryingAfter(int statement, const CStdArray<SVarying>& phrases)
{
    COoModel* pTarget = GetTargetModel();
    const int body = TakeBody(statement);
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    // The VARYING field gets its FROM value once, before the loop.
    const int start = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
    pTarget->CopyTokenRange(statement, start);
    AddAssignment(start, phrases[0].variable, phrases[0].from, -1);
    SetSymbol(statement, OO_SYM_STAT_DO_WHILE);
    // One block per loop, from the outside in: for VARYING I AFTER J, blocks[0] holds the reset of
    // J and its loop, and blocks[1] is the body.
    CStdArray<int> blocks;
    int loop = statement;
    for (int i = 0; i < phrases.GetSize(); ++i)
    {
        if (i > 0)
        {
            // AFTER: the field gets its FROM value, then its loop runs.
            const int block = pTarget->CreateDefinition(loop, OO_SYM_CODE_BLOCK);
            blocks.Add(block);
            const int reset = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR);
            AddAssignment(reset, phrases[i].variable, phrases[i].from, -1);
            loop = pTarget->CreateDefinition(block, OO_SYM_STAT_DO_WHILE);
        }
        // The loop's own condition is constant; the break added below ends it.
        pTarget->CreateValue(pTarget->CreateDefinition(loop, OO_SYM_EXPR_CONDITION), "true", OO_SYM_LITERAL_BOOLEAN);
    }
    pTarget->MoveObject(body, loop, -1);
    blocks.Add(body);
    // Each loop ends with: if (!(c)) { v.add(b); } else { break; }
    for (int i = 0; i < phrases.GetSize(); ++i)
    {
        const SVarying& phrase = phrases[i];
        // The test is appended after all else in its block, so in an outer block it runs once the
        // inner loop has ended. Its break leaves just that one loop.
        const int test = pTarget->CreateDefinition(blocks[i], OO_SYM_STAT_IF);
        const int condition = pTarget->CreateDefinition(test, OO_SYM_EXPR_CONDITION);
        pTarget->MoveObject(phrase.until, condition, -1);
        pTarget->NegateCondition(phrase.until);
        const int then = pTarget->CreateDefinition(pTarget->CreateDefinition(test, OO_SYM_THEN), OO_SYM_CODE_BLOCK);
        AddStep(pTarget->CreateDefinition(then, OO_SYM_STAT_EXPR), phrase.variable, phrase.by);
        const int otherwise =
            pTarget->CreateDefinition(pTarget->CreateDefinition(test, OO_SYM_ELSE), OO_SYM_CODE_BLOCK);
        pTarget->CreateDefinition(otherwise, OO_SYM_STAT_BREAK);
    }
    DeletePhrases(statement);
}

int CCblOoCrStatPerform::CaseNumber(int item) const
{
    const COoModel* pTarget = GetTargetModel();
    int literal = pTarget->GetFirstChild(pTarget->Child(item, OO_SYM_EXPR_CONDITION));
    // The number is the text of the innermost first child under the condition; text that does not
    // start with a number reads as 0.
    while (pTarget->GetFirstChild(literal) != -1)
        literal = pTarget->GetFirstChild(literal);
    return std::atoi(pTarget->GetValueText(literal).GetString());
}

bool CCblOoCrStatPerform::IsIdleCase(int item) const
{
    const COoModel* pTarget = GetTargetModel();
    const int block = pTarget->Child(item, OO_SYM_CODE_BLOCK);
    // A case does nothing when it has no block, and so falls through, or when its block starts
    // with a break. The default branch is no case and does not count.
    return pTarget->HasSymbol(item, OO_SYM_CASE) &&
           (block == -1 || pTarget->HasSymbol(pTarget->GetFirstChild(block), OO_SYM_STAT_BREAK));
}

void CCblOoCrStatPerform::DropEmptyProcedures()
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> switches;
    pTarget->FindDescendantsBySymbol(m_dispatch, OO_SYM_STAT_SWITCH, switches, true);
    if (switches.IsEmpty())
        return;
    for (int item : pTarget->GetObjectConst(switches[0]).GetSubObjects())
    {
        // A procedure without statements (a section whose code stands in
        // its paragraphs) joins the numbers that do nothing, in order: the
        // end of its section follows it there.
        const int block = pTarget->Child(item, OO_SYM_CODE_BLOCK);
        const int call = pTarget->GetFirstChild(pTarget->GetFirstChild(block));
        const int method = pTarget->GetLinkedObject(call);
        // Left alone are branches that do not start with a call, calls that link to no method, and
        // methods with statements in them.
        if (!pTarget->HasSymbol(call, OO_SYM_OP_CALL) || !pTarget->HasSymbol(method, OO_SYM_METHOD) ||
            pTarget->GetChildCount(pTarget->Child(method, OO_SYM_CODE_BLOCK)) != 0)
            continue;
        for (int later : pTarget->GetObjectConst(switches[0]).GetSubObjects())
        {
            // With idle cases 3 and 8, an empty procedure at 5 goes before 8, the first idle case
            // above it. If there is none, the case keeps its place and its call.
            if (later != item && IsIdleCase(later) && CaseNumber(later) > CaseNumber(item))
            {
                // Without its block the case falls through to the idle case it is put in front of,
                // so its number still has an entry in the switch.
                pTarget->DeleteObject(block);
                pTarget->MoveObjectBefore(item, later);
                break;
            }
        }
    }
}

void CCblOoCrStatPerform::RemoveUncalledEmptyMethods()
{
    COoModel* pTarget = GetTargetModel();
    const int run = GetRunMethod();
    // A copy of the member list, since methods are deleted from the class body while the loop
    // runs.
    const CStdArray<int> members = pTarget->GetObjectConst(GetMainClassBody()).GetSubObjects();
    for (int method : members)
    {
        // The run method is the program's entry: it stays, even empty.
        if (pTarget->GetSymbolId(method) != OO_SYM_METHOD || method == run)
            continue;
        const int first = pTarget->GetFirstChild(pTarget->FindChildBySymbol(method, OO_SYM_CODE_BLOCK));
        // A method that returns at once counts as empty, whatever follows the return. Both tests
        // are needed: an empty method that is still linked has to stay, or its calls would name
        // nothing.
        if ((first == -1 || pTarget->GetSymbolId(first) == OO_SYM_STAT_RETURN) &&
            pTarget->GetObjectConst(method).GetDownlinks().GetSize() == 0)
            pTarget->DeleteObject(method);
    }
}
