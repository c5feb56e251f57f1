// CCblOoCrStatEvaluate: EVALUATE becomes a switch or a chain of ifs.
#include "conversion/cobol/CblOoCrStatEvaluate.h"

#include "conversion/legacy_oo/LegacyOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/JavaRuntime.h"
#include "languages/java/OoModel.h"

#include <climits>
#include <set>
#include <string>

namespace {

using M = CCobolModel;

// The text of a string literal without the spaces before its closing
// quote: 'A  ' is 'A'.
CStdString TrimLiteral(const CStdString& text)
{
    // A text this short cannot hold both an opening and a closing quote.
    if (text.GetLength() < 2)
        return text;
    const char quote = text[text.GetLength() - 1];
    CStdString inner = text.Mid(1, text.GetLength() - 2);
    // Only the end is trimmed: ' A ' keeps its leading space and becomes ' A', and a literal of
    // spaces alone becomes ''.
    inner.TrimRight(" ");
    return text.Left(1) + inner + CStdString(quote);
}

// The text of an integer literal as a number that fits an int.
bool ParseInt(const CStdString& text, long long& number)
{
    const std::string digits = text.Str();
    // The limit leaves room for the sign and ten digits of the smallest int, and a longer text is
    // refused without parsing, even if leading zeros make it long.
    if (digits.empty() || digits.size() > 12)
        return false;
    size_t used = 0;
    try
    {
        number = std::stoll(digits, &used);
    }
    catch (...)
    {
        return false;
    }
    // The parser stops at the first character that is no digit, so 12A would give 12; comparing
    // the length used with the whole length refuses it.
    return used == digits.size() && number >= INT_MIN && number <= INT_MAX;
}

} // namespace

// Works in two passes. The EVALUATE statements come first, because a CONTINUE still in its block
// is what tells a WHEN that does nothing from one that shares the next statements. The CONTINUE
// statements that were kept are deleted afterwards.
bool CCblOoCrStatEvaluate::Convert()
{
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(M::SYM_STAT_EVALUATE);
    if (pTarget == nullptr || symbol == -1)
        return true;
    const CStdArray<int> statements = pTarget->GetSymbolTable().GetUsers(symbol);
    for (int statement : statements)
    {
        if (pTarget->GetObjectConst(statement).IsUsed())
            ConvertStatement(statement);
    }
    const int continueSymbol = GetSymbolId(M::SYM_STAT_CONTINUE);
    if (continueSymbol != -1)
    {
        const CStdArray<int> kept = pTarget->GetSymbolTable().GetUsers(continueSymbol);
        for (int statement : kept)
        {
            if (pTarget->GetObjectConst(statement).IsUsed())
                pTarget->DeleteObject(statement);
        }
    }
    return true;
}

// Sorts the parts into subjects, WHENs and WHEN OTHER, and tests for the cases to refuse before it
// changes anything. A switch is tried first. Otherwise the WHEN values become conditions, empty
// WHENs are merged into the next one, and BuildIfChain nests the rest.
void CCblOoCrStatEvaluate::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    SEvaluate e;
    e.statement = statement;
    const int when = GetSymbolId(M::SYM_WHEN);
    const int whenOther = GetSymbolId(M::SYM_WHEN_OTHER);
    for (int part : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        const int symbol = pTarget->GetSymbolId(part);
        if (symbol == when)
            e.whens.Add(part);
        else if (symbol == whenOther)
            e.other = part;
        else if (e.whens.IsEmpty() && e.other == -1)
            e.subjects.Add(part);
    }
    // A subject or a WHEN value with a copybook's code in it: the EVALUATE
    // stays COBOL and is reported as not converted.
    for (int subject : e.subjects)
    {
        if (HoldsStatements(subject))
            return;
    }
    for (int w : e.whens)
    {
        for (int value : GetValues(w))
        {
            if (HoldsStatements(value))
                return;
        }
    }
    if (e.subjects.IsEmpty() || ConvertToSwitch(e))
        return;
    // The conditions must be complete before the merge below, which takes the first child of a
    // WHEN as its whole condition.
    for (int w : e.whens)
        ConvertWhenCondition(e, w);
    // A WHEN without statements shares those of the next WHEN: one
    // condition, the two joined by OR. The last WHEN keeps its own.
    CStdArray<int> kept;
    // With WHEN 1 and WHEN 2 empty and WHEN 3 holding statements, the first round gives (c1 || c2)
    // under WHEN 2 and the second ((c1 || c2) || c3) under WHEN 3. The earlier condition goes in
    // at position 0, so the tests keep their written order.
    for (int i = 0; i < e.whens.GetSize(); ++i)
    {
        const int w = e.whens[i];
        const int block = pTarget->Child(w, OO_SYM_CODE_BLOCK);
        // A block holding just a CONTINUE counts as having statements, so that WHEN stays a branch
        // of its own.
        if (i + 1 == e.whens.GetSize() || (block != -1 && pTarget->GetChildCount(block) > 0))
        {
            kept.Add(w);
            continue;
        }
        const int next = e.whens[i + 1];
        const int either = pTarget->InsertParent(pTarget->GetFirstChild(next), OO_SYM_EXPR_OR);
        pTarget->MoveObject(pTarget->GetFirstChild(w), either, 0);
        pTarget->DeleteObject(w);
    }
    // The merged WHENs are deleted by now, so the chain may be built only from those kept.
    e.whens = kept;
    BuildIfChain(e);
}

// Everything but the code block counts as a value, in written order, so value k belongs to subject
// k.
CStdArray<int> CCblOoCrStatEvaluate::GetValues(int when) const
{
    const COoModel* pTarget = GetTargetModel();
    CStdArray<int> values;
    for (int part : pTarget->GetObjectConst(when).GetSubObjects())
    {
        if (pTarget->GetSymbolId(part) != OO_SYM_CODE_BLOCK)
            values.Add(part);
    }
    return values;
}

// Adds an empty block when there is none, so it changes the tree; use Child to find out whether a
// WHEN has a block.
int CCblOoCrStatEvaluate::GetBlock(int when)
{
    COoModel* pTarget = GetTargetModel();
    const int block = pTarget->Child(when, OO_SYM_CODE_BLOCK);
    return block != -1 ? block : pTarget->CreateDefinition(when, OO_SYM_CODE_BLOCK);
}

bool CCblOoCrStatEvaluate::IsConstant(int object, const char* text) const
{
    const COoModel* pTarget = GetTargetModel();
    return pTarget->GetSymbolId(object) == GetSymbolId(M::SYM_LIT_CONSTANT) &&
           pTarget->GetValueText(pTarget->GetFirstChild(object)).CompareNoCase(text) == 0;
}

// Only the last direct statement counts. A jump inside a nested if does not, since control may
// pass it by, and an empty block gives false.
bool CCblOoCrStatEvaluate::EndsWithJump(int block) const
{
    const COoModel* pTarget = GetTargetModel();
    const int count = pTarget->GetChildCount(block);
    if (count == 0)
        return false;
    const int symbol = pTarget->GetSymbolId(pTarget->GetChild(block, count - 1));
    return symbol == OO_SYM_STAT_GOTO || symbol == OO_SYM_STAT_RETURN || symbol == OO_SYM_STAT_BREAK ||
           symbol == OO_SYM_STAT_THROW || symbol == GetSymbolId(M::SYM_STAT_GO_BACK);
}

// Decides without changing the tree, so that a refusal leaves the statement ready for the if
// chain. Needed are one subject that is a reference of type int or String and, in each WHEN, a
// single literal that fits it. ANY, TRUE, NOT and THRU values fail the literal test. bString has a
// meaning only when the result is true.
bool CCblOoCrStatEvaluate::CanSwitch(const SEvaluate& e, bool& bString) const
{
    const COoModel* pTarget = GetTargetModel();
    if (e.subjects.GetSize() != 1 || !pTarget->GetObjectConst(e.subjects[0]).IsReference() || e.whens.IsEmpty())
        return false;
    // Java switches on int and String only: a long or decimal field, or a
    // table, takes the if chain.
    const int type = Parm().GetTypeEvaluator().GetTargetType(e.subjects[0]);
    if (type != EXPR_TYPE_INT && type != EXPR_TYPE_STRING)
        return false;
    bString = type == EXPR_TYPE_STRING;
    const int integer = GetSymbolId(M::SYM_LIT_INTEGER);
    const int string = GetSymbolId(M::SYM_LIT_STRING);
    // Labels are compared in the form the switch will give them. On an int field 01 and 1 are both
    // "1" and refuse the switch; on a String field they stay different. 'A' and 'A  ' are equal
    // there, since the trailing spaces go.
    std::set<std::string> labels;
    for (int when : e.whens)
    {
        const CStdArray<int> values = GetValues(when);
        if (values.GetSize() != 1)
            return false;
        const int symbol = pTarget->GetSymbolId(values[0]);
        const CStdString text = pTarget->GetValueText(pTarget->GetFirstChild(values[0]));
        long long number = 0;
        std::string label;
        // On a String field the digits stay as written, leading zeros included, because
        // ConvertToSwitch puts its quotes around that same text.
        if (symbol == integer && ParseInt(text, number))
            label = bString ? text.Str() : std::to_string(number);
        else if (symbol == string && bString && text.GetLength() >= 2 && (text[0] == '\'' || text[0] == '"'))
            label = TrimLiteral(text).Mid(1, TrimLiteral(text).GetLength() - 2).Str();
        else
            return false;
        // Two equal labels: COBOL takes the first WHEN, Java rejects them.
        if (!labels.insert(label).second)
            return false;
    }
    return true;
}

// False means that nothing was changed; true means that the statement is finished, WHEN OTHER
// included.
bool CCblOoCrStatEvaluate::ConvertToSwitch(const SEvaluate& e)
{
    bool bString = false;
    if (!CanSwitch(e, bString))
        return false;
    COoModel* pTarget = GetTargetModel();
    SetSymbol(e.statement, OO_SYM_STAT_SWITCH);
    pTarget->InsertParent(e.subjects[0], OO_SYM_EXPR_CONDITION);
    if (bString)
    {
        // The field without its trailing spaces, as its text.
        const int trimmed = pTarget->AppendMethodCall(e.subjects[0], JavaRt(JRT_FIELD_STRING_RTRIM));
        pTarget->AppendMethodCall(trimmed, JavaRt(JRT_FIELD_STRING_GET));
    }
    const int integer = GetSymbolId(M::SYM_LIT_INTEGER);
    for (int i = 0; i < e.whens.GetSize(); ++i)
    {
        const int when = e.whens[i];
        SetSymbol(when, OO_SYM_CASE);
        const int value = GetValues(when)[0];
        const int text = pTarget->GetFirstChild(value);
        // A number compared with a String needs a string label: 5 becomes '5', and both the
        // literal and the text under it change their symbols.
        if (bString && pTarget->GetSymbolId(value) == integer)
        {
            SetSymbol(value, GetSymbolId(M::SYM_LIT_STRING));
            SetSymbol(text, GetSymbolId(M::SYM_STRING));
            SetValue(text, CStdString("'") + pTarget->GetValueText(text) + "'");
        }
        else if (bString)
            SetValue(text, TrimLiteral(pTarget->GetValueText(text)));
        pTarget->InsertParent(value, OO_SYM_EXPR_CONDITION);
        const int block = pTarget->Child(when, OO_SYM_CODE_BLOCK);
        const bool bLast = i + 1 == e.whens.GetSize();
        // An empty block is removed so that control falls through: WHEN 1 without statements
        // before WHEN 2 gives two case labels over one block. A WHEN that has statements, or is
        // the last, gets a break unless it already ends with a jump.
        if (block != -1 && pTarget->GetChildCount(block) == 0 && !bLast)
            pTarget->DeleteObject(block);
        else if (block == -1 && !bLast)
            continue;
        // The last WHEN without statements does nothing: it must not run
        // into the statements of WHEN OTHER.
        else if (!EndsWithJump(GetBlock(when)))
            pTarget->CreateDefinition(GetBlock(when), OO_SYM_STAT_BREAK);
    }
    if (e.other != -1)
    {
        SetSymbol(e.other, OO_SYM_DEFAULT);
        const int block = GetBlock(e.other);
        if (!EndsWithJump(block))
            pTarget->CreateDefinition(block, OO_SYM_STAT_BREAK);
    }
    return true;
}

// Leaves the WHEN with one condition as its first child, which the merging of empty WHENs and
// BuildIfChain both rely on.
void CCblOoCrStatEvaluate::ConvertWhenCondition(const SEvaluate& e, int when)
{
    COoModel* pTarget = GetTargetModel();
    CStdArray<int> values = GetValues(when);
    // ConvertValue may replace the value's node, so its result has to be stored before the values
    // are joined.
    for (int k = 0; k < values.GetSize() && k < e.subjects.GetSize(); ++k)
        values[k] = ConvertValue(values[k], e.subjects[k]);
    if (values.IsEmpty())
    {
        // Without a value the WHEN still needs a condition, put at position 0 ahead of the block.
        pTarget->CreateValue(when, "true", OO_SYM_LITERAL_BOOLEAN, -1, 0);
        return;
    }
    // ((c1 && c2) && c3)
    int joined = values[0];
    for (int k = 1; k < values.GetSize(); ++k)
    {
        joined = pTarget->InsertParent(joined, OO_SYM_EXPR_AND);
        pTarget->MoveObject(values[k], joined, -1);
    }
}

// Returns the root of the condition that now stands in the value's place under the WHEN. ANY is
// tested first, so it is true whatever the subject is.
int CCblOoCrStatEvaluate::ConvertValue(int value, int subject)
{
    COoModel* pTarget = GetTargetModel();
    int parent = -1;
    int position = -1;
    // The place is noted now, because some branches below delete the value or put a new node
    // there.
    pTarget->GetParentAndIndex(value, parent, position);
    if (IsConstant(value, "ANY"))
    {
        pTarget->DeleteObject(value);
        return pTarget->CreateValue(parent, "true", OO_SYM_LITERAL_BOOLEAN, -1, position);
    }
    // The subject TRUE: each value is a condition; FALSE: its negation.
    if (IsConstant(subject, "TRUE"))
        return value;
    if (IsConstant(subject, "FALSE"))
    {
        pTarget->NegateCondition(value);
        // The negation may put another node in the value's place, so the result is read back by
        // position.
        return pTarget->GetChild(parent, position);
    }
    // The subject is itself a condition here, so WHEN TRUE becomes a copy of it and WHEN FALSE the
    // negated copy. The subject is copied because the other WHENs need it too.
    if (IsConstant(value, "TRUE") || IsConstant(value, "FALSE"))
    {
        // Has to be read before the value is deleted.
        const bool bFalse = IsConstant(value, "FALSE");
        pTarget->DeleteObject(value);
        const int copy = pTarget->CopyObject(parent, subject, position, true, false);
        if (bFalse)
            pTarget->NegateCondition(copy);
        return pTarget->GetChild(parent, position);
    }
    if (pTarget->GetSymbolId(value) == GetSymbolId(M::SYM_EXPR_INTERVAL) && pTarget->GetChildCount(value) == 2)
    {
        // low THRU high: (low <= subject) && (subject <= high)
        const int low = pTarget->InsertParent(pTarget->GetChild(value, 0), OO_SYM_EXPR_LESS_EQUAL);
        pTarget->CopyObject(low, subject, -1, true, false);
        // Wrapping the low bound left its comparison at index 0, so index 1 is still the high
        // bound. For 1 THRU 5 and a subject X the result is (1 <= X) && (X <= 5).
        const int high = pTarget->InsertParent(pTarget->GetChild(value, 1), OO_SYM_EXPR_LESS_EQUAL);
        pTarget->CopyObject(high, subject, 0, true, false);
        // The interval node itself becomes the AND over the two comparisons, so the value's id
        // stays good as the result.
        SetSymbol(value, OO_SYM_EXPR_AND);
        return value;
    }
    // NOT value: the subject is not equal to it.
    int compared = value;
    // The comparison is built beneath the NOT: for NOT 5 and a subject X this gives !(X == 5), and
    // the NOT stays the root. For a plain value the new comparison is the root.
    if (pTarget->GetSymbolId(value) == OO_SYM_EXPR_NOT && pTarget->GetChildCount(value) == 1)
        compared = pTarget->GetFirstChild(value);
    const int equal = pTarget->InsertParent(compared, OO_SYM_EXPR_EQUAL);
    pTarget->CopyObject(equal, subject, 0, true, false);
    return value == compared ? equal : value;
}

void CCblOoCrStatEvaluate::BuildIfChain(const SEvaluate& e)
{
    COoModel* pTarget = GetTargetModel();
    // The subjects can go now, since the conditions hold copies of them; if they stayed, they
    // would be children of the if.
    for (int subject : e.subjects)
        pTarget->DeleteObject(subject);
    if (e.whens.IsEmpty())
    {
        // WHEN OTHER alone: its statements always run.
        SetSymbol(e.statement, OO_SYM_CODE_BLOCK);
        const int block = e.other == -1 ? -1 : pTarget->Child(e.other, OO_SYM_CODE_BLOCK);
        if (block != -1)
        {
            // A copy of the list, because moving the statements empties the block they are read
            // from.
            const CStdArray<int> statements = pTarget->GetObjectConst(block).GetSubObjects();
            pTarget->MoveObjects(statements, e.statement, -1);
        }
        pTarget->DeleteObject(e.other);
        return;
    }
    // The statement becomes the outermost if, and current follows the innermost one. WHEN 1, WHEN
    // 2 and WHEN OTHER give if (c1) ... else { if (c2) ... else ... }.
    SetSymbol(e.statement, OO_SYM_STAT_IF);
    int current = e.statement;
    for (int i = 0; i < e.whens.GetSize(); ++i)
    {
        const int when = e.whens[i];
        if (i > 0)
        {
            // The WHEN becomes the only statement of the previous if's else.
            const int inner = pTarget->InsertParent(when, OO_SYM_STAT_IF);
            const int block = pTarget->InsertParent(inner, OO_SYM_CODE_BLOCK);
            const int otherwise = pTarget->InsertParent(block, OO_SYM_ELSE);
            // The else was wrapped around the WHEN where it stood; now it goes to the end of the
            // previous if, after its condition and its then branch.
            pTarget->MoveObject(otherwise, current, -1);
            current = inner;
        }
        SetSymbol(when, OO_SYM_THEN);
        // Called for its effect: a last WHEN without statements gets an empty block for its then
        // branch.
        GetBlock(when);
        const int condition = pTarget->InsertParent(pTarget->GetFirstChild(when), OO_SYM_EXPR_CONDITION);
        // The condition leaves the then branch and becomes the first child of the if, ahead of
        // that branch.
        pTarget->MoveObject(condition, current, 0);
    }
    // WHEN OTHER hangs on the innermost if, so it runs only when all the conditions have failed.
    if (e.other != -1)
    {
        pTarget->MoveObject(e.other, current, -1);
        SetSymbol(e.other, OO_SYM_ELSE);
        GetBlock(e.other);
    }
}
