// CCblOoStatementRule: the helpers of the statement rules that build call
// chains over the flat shapes of COBOL statements.
#include "conversion/cobol/CblOoCrStatChain.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "languages/java/OoModel.h"

// The match is on the text of the object's symbol, so a rule can test for keyword nodes by name. A
// negative object gives false, so the -1 of a search that found nothing can be passed straight in.
bool CCblOoStatementRule::Is(int object, const char* symbolName) const
{
    const COoModel* pTarget = GetTargetModel();
    if (object < 0)
        return false;
    return pTarget->GetSymbolTable().GetSymbolText(pTarget->GetSymbolId(object)) == CStdString(symbolName);
}

// Only direct children are tested, in the order written, so a match deeper in the tree is not
// found and the first of two equal keywords wins.
int CCblOoStatementRule::FindChild(int object, const char* symbolName) const
{
    if (object < 0)
        return -1;
    for (int part : GetTargetModel()->GetObjectConst(object).GetSubObjects())
    {
        if (Is(part, symbolName))
            return part;
    }
    return -1;
}

CStdString CCblOoStatementRule::ConstantText(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    if (!Is(object, "lit::constant"))
        return CStdString();
    // The word is read from the last child, so an ALL before it is passed over: ALL SPACES gives
    // "SPACES". A constant whose last child is ALL itself gives "".
    const int value = pTarget->GetChild(object, pTarget->GetChildCount(object) - 1);
    if (value < 0 || !pTarget->GetObjectConst(value).IsValue() || Is(value, "all"))
        return CStdString();
    CStdString text = pTarget->GetValueText(value);
    text.MakeUpper();
    return text;
}

bool CCblOoStatementRule::IsSpaces(int object) const
{
    const CStdString text = ConstantText(object);
    return text == "SPACE" || text == "SPACES";
}

int CCblOoStatementRule::Chain(int current, const char* key)
{
    return GetTargetModel()->AppendMethodCall(current, Parm().GetMethodName(key));
}

int CCblOoStatementRule::AddArgument(int call, int object)
{
    COoModel* pTarget = GetTargetModel();
    const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    // The object itself moves, not a copy, so it leaves its old place in the statement.
    pTarget->MoveObject(object, argument, -1);
    return argument;
}

bool CCblOoStatementRule::IsZeroNumber(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    return Is(object, "lit::integer") && pTarget->GetChildCount(object) == 1 &&
           pTarget->GetValueText(pTarget->GetFirstChild(object)) == "0";
}

int CCblOoStatementRule::AddTextArgument(int call, int object)
{
    COoModel* pTarget = GetTargetModel();
    // This test comes before the move because the branch replaces the operand and deletes it; the
    // caller must not use its id after the call.
    if (IsZeroNumber(object))
    {
        // The character "0": the runtime's constant ZERO.
        const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
        pTarget->CreateReference(argument, Parm().GetConstantName("zero"), OO_SYM_CLASS, -1, -1);
        pTarget->DeleteObject(object);
        return argument;
    }
    const int argument = AddArgument(call, object);
    // The id still names the operand after the move, but the conversion is handed the argument
    // around it.
    if (IsSpaces(object))
        ConvertSpacesOperand(argument);
    return argument;
}

int CCblOoStatementRule::AddNumberArgument(int call, int number)
{
    return GetTargetModel()->AddIntArgument(call, number, -1);
}

void CCblOoStatementRule::MakeExpressionStatement(int statement)
{
    SetSymbol(statement, OO_SYM_STAT_EXPR);
}
