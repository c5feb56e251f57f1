// COoModel: control flow of statements (which statements can never run),
// integer adjustment, assignment targets and unique names.
//
// Whether a statement "ends abruptly" follows the rules by which the Java
// compiler decides that a statement cannot complete normally: code that
// the compiler calls unreachable is removed (the compiler refuses it), and
// code that it can reach is never removed.
#include "languages/java/OoModel.h"

#include <climits>
#include <cstdlib>

namespace {

// The statements that own the breaks and continues inside them.
bool IsLoop(int symbol)
{
    return symbol == OO_SYM_STAT_DO_WHILE || symbol == OO_SYM_STAT_FOR || symbol == OO_SYM_STAT_FOREACH ||
           symbol == OO_SYM_STAT_WHILE;
}

// A decimal int ("-12", "007"), as the producer writes an int literal;
// false for any other text and for numbers outside the int range.
bool ParseInt(const CStdString& text, long long& number)
{
    const char* p = text.GetString();
    if (*p == '\0')
        return false;
    char* end = nullptr;
    number = std::strtoll(p, &end, 10);
    // strtoll would also take leading blanks or a plus sign, so the first character is tested
    // apart. A lone "-" fails because end stays at the start, and a number too long comes back
    // clamped to limits outside the int range.
    return end != nullptr && *end == '\0' && (p[0] == '-' || (p[0] >= '0' && p[0] <= '9')) && number >= INT_MIN &&
           number <= INT_MAX;
}

} // namespace

// ---- statements that end abruptly ----------------------------------------------------------------

bool COoModel::EndsAbruptly(int statement, bool bCountBreaks)
{
    // With bCountBreaks true, a break or continue ends the statement as a return does, which
    // answers whether the next sibling can run. Loops and switches ask about their bodies with
    // false and look for a break themselves, since it leads to the code after them.
    switch (GetSymbolId(statement))
    {
    case OO_SYM_CODE_BLOCK:
    {
        const CTorvaObject& block = GetObjectConst(statement);
        for (int i = block.GetSubObjectCount() - 1; i >= 0; --i)
        {
            const int sub = block.GetSubObject(i);
            // The last abrupt statement settles the result. With bCountBreaks false it must not
            // contain a break: for try { break; } finally { return; } the block gives false, so
            // the code after it is kept.
            if (EndsAbruptly(sub, bCountBreaks))
                return bCountBreaks || !ContainsBreak(sub);
        }
        return false;
    }
    case OO_SYM_STAT_BREAK:
    case OO_SYM_STAT_CONTINUE:
        return bCountBreaks;
    case OO_SYM_STAT_DO_WHILE:
    {
        // The condition is never reached when the body cannot end and
        // nothing continues the loop.
        const int body = Child(statement, OO_SYM_CODE_BLOCK);
        if (ContainsBreak(body))
            return false;
        // do { return; } while (x) never gets to its test and is abrupt. In do { if (a) continue;
        // return; } while (x) the continue leads to the test, which may fail, so the loop can end.
        return IsLoopExitFree(statement) || (EndsAbruptly(body, false) && !ContainsContinue(body));
    }
    case OO_SYM_STAT_WHILE:
    case OO_SYM_STAT_FOR:
        // A loop ends only through its condition or a break.
        return IsLoopExitFree(statement) && !ContainsBreak(Child(statement, OO_SYM_CODE_BLOCK));
    case OO_SYM_STAT_IF:
    {
        // The test is not evaluated: if (true) return; without an else counts as ending normally,
        // as the Java rules have it.
        const int elsePart = Child(statement, OO_SYM_ELSE);
        return elsePart != -1 && EndsAbruptly(GetFirstChild(Child(statement, OO_SYM_THEN)), bCountBreaks) &&
               EndsAbruptly(GetFirstChild(elsePart), bCountBreaks);
    }
    case OO_SYM_STAT_RETURN:
    case OO_SYM_STAT_THROW:
        return true;
    case OO_SYM_STAT_SWITCH:
        return SwitchEndsAbruptly(statement);
    case OO_SYM_STAT_TRY:
        return TryEndsAbruptly(statement, bCountBreaks);
    default:
        return false;
    }
}

bool COoModel::IsLoopExitFree(int statement)
{
    // Without a condition (for (;;)) or with the literal true.
    const int condition = Child(statement, OO_SYM_EXPR_CONDITION);
    const int test = GetFirstChild(condition);
    // Only a for is endless without a test; for the other loops a lacking test gives false, which
    // keeps the code after them.
    if (condition == -1 || test == -1)
        return HasSymbol(statement, OO_SYM_STAT_FOR);
    return GetValueId(test) == OO_VAL_TRUE;
}

bool COoModel::SwitchEndsAbruptly(int statement)
{
    // The cases stand in the switch's code-block or in the switch itself.
    const int block = Child(statement, OO_SYM_CODE_BLOCK);
    const int holder = block != -1 && Child(statement, OO_SYM_CASE) == -1 ? block : statement;
    bool bDefault = false;
    for (int item : GetObjectConst(holder).GetSubObjects())
    {
        const int symbol = GetSymbolId(item);
        if (symbol != OO_SYM_CASE && symbol != OO_SYM_DEFAULT)
            continue;
        bDefault = bDefault || symbol == OO_SYM_DEFAULT;
        const int body = Child(item, OO_SYM_CODE_BLOCK);
        if (body == -1)
            continue;
        // A case that falls out of the switch or breaks out of it.
        if (!EndsAbruptly(body, false) || ContainsBreak(body))
            return false;
    }
    // Without a default, a value that matches no case goes past the switch even if each case
    // returns.
    return bDefault;
}

bool COoModel::TryEndsAbruptly(int statement, bool bCountBreaks)
{
    // The try's own block first, the finally block (a second block) last.
    CIntArray blocks;
    FindChildrenBySymbol(statement, OO_SYM_CODE_BLOCK, blocks, true);
    // The finally block runs last on each way out, so when it is abrupt the handlers no longer
    // matter.
    if (blocks.GetSize() > 1 && EndsAbruptly(blocks[blocks.GetSize() - 1], bCountBreaks))
        return true;
    if (blocks.IsEmpty() || !EndsAbruptly(blocks[0], bCountBreaks))
        return false;
    CIntArray catches;
    FindChildrenBySymbol(statement, OO_SYM_CATCH, catches, true);
    for (int handler : catches)
    {
        // One handler that ends normally is enough to go on after the try; without handlers the
        // try's own block decides.
        if (!EndsAbruptly(Child(handler, OO_SYM_CODE_BLOCK), bCountBreaks))
            return false;
    }
    return true;
}

bool COoModel::ContainsBreak(int object)
{
    // Iterative: a break inside a nested loop or switch belongs to it.
    CIntArray pending;
    pending.Add(object);
    // The budget keeps a damaged tree with a cycle from hanging the search; when it runs out, the
    // answer is false. The start object is tested too, so to ask about a loop, pass its body.
    for (int budget = GetObjectCount() + 1; !pending.IsEmpty() && budget > 0; --budget)
    {
        const int current = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        const int symbol = GetSymbolId(current);
        if (symbol == OO_SYM_STAT_BREAK)
            return true;
        if (IsLoop(symbol) || symbol == OO_SYM_STAT_SWITCH)
            continue;
        for (int sub : GetObjectConst(current).GetSubObjects())
            pending.Add(sub);
    }
    return false;
}

bool COoModel::ContainsContinue(int object)
{
    CIntArray pending;
    pending.Add(object);
    for (int budget = GetObjectCount() + 1; !pending.IsEmpty() && budget > 0; --budget)
    {
        const int current = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        const int symbol = GetSymbolId(current);
        if (symbol == OO_SYM_STAT_CONTINUE)
            return true;
        // A switch does not own a continue; a loop does.
        if (IsLoop(symbol))
            continue;
        for (int sub : GetObjectConst(current).GetSubObjects())
            pending.Add(sub);
    }
    return false;
}

void COoModel::RemoveUnreachableCode()
{
    const auto deleteFollowing = [this](int statement) {
        int deleted = 0;
        // The next sibling is asked for anew each time, because a deleted object cannot lead to
        // the one behind it.
        for (int next = GetNextSibling(statement); next != -1; next = GetNextSibling(statement))
        {
            DeleteObject(next);
            ++deleted;
        }
        return deleted;
    };
    CIntArray statements;
    for (int symbol : {OO_SYM_STAT_BREAK, OO_SYM_STAT_CONTINUE, OO_SYM_STAT_RETURN, OO_SYM_STAT_THROW})
        statements.Append(GetSymbolTable().GetUsers(symbol));
    for (int jump : statements)
    {
        // In break; return; both are listed and the break deletes the return, whose id is then out
        // of use.
        if (GetObjectConst(jump).IsUsed())
            deleteFollowing(jump);
    }
    for (int symbol : {OO_SYM_STAT_DO_WHILE, OO_SYM_STAT_FOR, OO_SYM_STAT_IF, OO_SYM_STAT_SWITCH, OO_SYM_STAT_TRY,
                       OO_SYM_STAT_WHILE})
        statements.Append(GetSymbolTable().GetUsers(symbol));
    SortByTreeOrder(statements);
    // Later and inner statements first.
    CIntArray order;
    // Deleting dead code can make an outer statement abrupt. In while (true) { if (a) return; else
    // return; break; } the if removes the break, so the loop has none left and what follows it
    // goes too. Inner before outer does this within one round.
    for (int i = statements.GetSize() - 1; i >= 0; --i)
        order.Add(statements[i]);
    for (int deleted = 1; deleted > 0;)
    {
        deleted = 0;
        for (int& entry : order)
        {
            // The list may still hold jumps deleted above and statements removed in an earlier
            // round.
            if (entry == -1 || !IsValidObjectId(entry) || GetObjectConst(entry).IsUnused())
            {
                entry = -1;
                continue;
            }
            if (EndsAbruptly(entry, true))
            {
                deleted += deleteFollowing(entry);
                entry = -1;
            }
        }
    }
}

// ---- integer expressions --------------------------------------------------------------------------

void COoModel::AddToIntegerExpression(int expression, int delta)
{
    // Walks down to one operand that can take the delta, so i + 3 plus 1 becomes i + 4. At each
    // step delta is what the current object must gain for the whole expression to change by the
    // wanted amount; a delta of 0 changes nothing.
    int object = expression;
    for (int budget = GetObjectCount() + 1; delta != 0 && budget > 0; --budget)
    {
        const int symbol = GetSymbolId(object);
        const int first = GetChild(object, 0);
        const int second = GetChild(object, 1);
        if (symbol == GetArgumentSymbol() && first != -1)
        {
            object = first;
        }
        else if (symbol == OO_SYM_EXPR_ADD)
        {
            object = HasSymbol(second, OO_SYM_LITERAL_INT) || !HasSymbol(first, OO_SYM_LITERAL_INT) ? second : first;
        }
        else if (symbol == OO_SYM_EXPR_NEGATIVE)
        {
            object = first;
            // -x plus 1 is -(x - 1), so the sign turns on the way down.
            delta = -delta;
        }
        else if (symbol == OO_SYM_EXPR_SUBTRACT)
        {
            // For 10 - 3 plus 1, the literal 3 takes -1, giving 10 - 2. For 5 - x plus 1, the 5
            // takes the delta as it stands, giving 6 - x.
            const bool bLiteral = HasSymbol(second, OO_SYM_LITERAL_INT);
            object = bLiteral ? second : first;
            delta = bLiteral ? -delta : delta;
        }
        else if ((symbol == OO_SYM_INTEGER || symbol == OO_SYM_LITERAL_INT) && first != -1)
        {
            object = first;
        }
        else
        {
            AddToIntegerLiteral(object, delta);
            return;
        }
    }
}

// Returns the literal, the new operation or the negation, or -1 when the term vanished. In the
// last two cases the old literal is deleted.
int COoModel::AddToIntegerLiteral(int literal, int delta)
{
    const int symbol = GetSymbolId(literal);
    long long number = 0;
    const bool bLiteral = symbol == OO_SYM_INTEGER || symbol == OO_SYM_LITERAL_INT;
    // The sum is taken in long long and cannot overflow. 2147483647 plus 1 leaves the int range,
    // so an addition is put around the literal instead.
    if (!bLiteral || !ParseInt(GetValueText(literal), number) || number + delta < INT_MIN || number + delta > INT_MAX)
    {
        // Any other expression: expression + delta, or expression - |delta|.
        const int operation = InsertParent(literal, delta > 0 ? OO_SYM_EXPR_ADD : OO_SYM_EXPR_SUBTRACT);
        CreateValue(operation, CStdString::StdFormat("%lld", std::llabs(static_cast<long long>(delta))),
                    OO_SYM_LITERAL_INT);
        return operation;
    }
    number += delta;
    SetObjectValueId(literal, ValueOf(CStdString::StdFormat("%lld", number)));
    int object = literal;
    int parent = GetParent(literal);
    if (HasSymbol(parent, OO_SYM_LITERAL_INT))
    {
        object = parent;
        parent = GetParent(parent);
    }
    // A zero is dropped only as an operand: the 0 in a[0] stays, while x + 1 less 1 becomes x.
    if (number != 0 || !(HasSymbol(parent, OO_SYM_EXPR_ADD) || HasSymbol(parent, OO_SYM_EXPR_SUBTRACT)))
        return literal;
    if (HasSymbol(parent, OO_SYM_EXPR_SUBTRACT) && GetChildIndex(object) == 0)
    {
        // 0 - x is -x, not x.
        DeleteObject(object);
        SetObjectSymbolId(parent, OO_SYM_EXPR_NEGATIVE);
        return parent;
    }
    // The literal goes first, so that only the other operand is left to take the operation's
    // place.
    DeleteObject(object);
    DeleteObjectKeepChildren(parent);
    return -1;
}

// ---- assignment targets ---------------------------------------------------------------------------

bool COoModel::FindAssignmentOfTarget(int object, int& assignment)
{
    assignment = -1;
    int current = object;
    int parent = GetParent(current);
    for (int budget = GetObjectCount() + 1; parent != -1 && budget > 0; --budget)
    {
        const CTorvaObject& p = GetObjectConst(parent);
        const int position = p.FindSubObject(current);
        // Climbs while the object is still what gets written. In a.b[i] = 1, b goes up through a.b
        // and the array reference to the assignment; a stands first in its reference and i second
        // in the array's, so neither is a target.
        if (!((p.IsRightInLeftReference() && position == 1) || (p.IsArrayReference() && position == 0)))
            break;
        current = parent;
        parent = GetParent(current);
    }
    const int symbol = GetSymbolId(parent);
    // The range test needs the assignment symbols numbered together, with no other kind between
    // them. In x = y, y is child 1 and fails.
    if (parent == -1 || GetChildIndex(current) != 0 || symbol < OO_SYM_EXPR_ASSIGN_ADD || symbol > OO_SYM_EXPR_ASSIGN)
        return false;
    assignment = parent;
    return true;
}

bool COoModel::IsAssignmentTarget(int object)
{
    int assignment = -1;
    return FindAssignmentOfTarget(object, assignment);
}

// ---- unique names ---------------------------------------------------------------------------------

namespace {

// The ids from the root down to the object.
CStdArray<int> PathFromRoot(const COoModel& model, int object)
{
    CStdArray<int> up;
    for (int x = object, budget = model.GetObjectCount() + 1; x != -1 && budget > 0; x = model.GetParent(x), --budget)
        up.Add(x);
    CStdArray<int> path;
    for (int i = up.GetSize() - 1; i >= 0; --i)
        path.Add(up[i]);
    return path;
}

} // namespace

int COoModel::NameConflicts(const CStdArray<int>& objectPath, int value)
{
    for (int user : GetValueTable().GetUsers(value))
    {
        if (!GetObjectConst(user).IsDeclaration())
            continue;
        const CStdArray<int> path = PathFromRoot(*this, user);
        int k = 0;
        while (k < path.GetSize() && k < objectPath.GetSize() && path[k] == objectPath[k])
            ++k;
        // The object itself, an ancestor or a descendant.
        if (k == path.GetSize() || k == objectPath.GetSize())
            return user;
        // A declared method or a block between the shared ancestor and the declaration hides it,
        // so equal names in sibling blocks do not clash. The block of a case hides nothing,
        // because the cases of a switch share one scope.
        bool bHidden = false;
        for (int i = k; i < path.GetSize() && !bHidden; ++i)
        {
            const int x = path[i];
            bHidden = (HasSymbol(x, OO_SYM_METHOD) && GetObjectConst(x).IsDeclaration()) ||
                      (HasSymbol(x, OO_SYM_CODE_BLOCK) && !HasSymbol(GetParent(x), OO_SYM_CASE));
        }
        if (!bHidden)
            return user;
    }
    return -1;
}

void COoModel::MakeUniqueName(int object, CStdString& name)
{
    // Ask before the object takes the name: a declaration that already has it conflicts with
    // itself and gets a number.
    const CStdArray<int> objectPath = PathFromRoot(*this, object);
    const CStdString base = name;
    // The number follows the first name each time: item, item1, item2, not item12. As an object
    // carries one value, count + 1 different names cannot all be taken.
    for (int counter = 1; counter <= GetObjectCount() + 1; ++counter)
    {
        const int value = GetValueTable().FindValue(name);
        if (value == -1 || NameConflicts(objectPath, value) == -1)
            return;
        name = CStdString::StdFormat("%s%d", base.GetString(), counter);
    }
}
