// CCblOoCrStatSet and CCblOoCrStatSearch: SET becomes calls on its
// receiving items, SEARCH a loop over the table's index.
#include "conversion/cobol/CblOoCrStatSet.h"

#include "base/StdRunTimeInfo.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/legacy_oo/LegacyOoUnconverted.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

// ============================================================================
// CCblOoCrStatSet
// ============================================================================

bool CCblOoCrStatSet::Convert()
{
    // The list is copied before the loop because conversion edits the model that it was read from.
    const CStdArray<int> statements =
        GetTargetModel()->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_SET));
    for (int statement : statements)
    {
        // A statement that fails the check is not touched. ReportSwitch then speaks up only for TO
        // ON and TO OFF and passes over the other forms without a message.
        if (CanConvert(statement))
            ConvertStatement(statement);
        else
            ReportSwitch(statement);
    }
    return true;
}

// Gives the constant written after TO, such as "ON" for SET SW TO ON. The phrase is taken to be
// the last child of the statement, after the receiving items. For UP BY and DOWN BY the result is
// empty, so ReportSwitch ignores those.
CStdString CCblOoCrStatSet::GetSetValue(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const int phrase = pTarget->GetChild(statement, pTarget->GetChildCount(statement) - 1);
    return Is(phrase, "to") ? ConstantText(pTarget->GetFirstChild(phrase)) : CStdString();
}

void CCblOoCrStatSet::ReportSwitch(int statement)
{
    // A switch of SPECIAL-NAMES is no data item: the runtime has no field
    // to set, and the statement stays as it is (reported with the others).
    const CStdString value = GetSetValue(statement);
    if (value != "ON" && value != "OFF")
        return;
    CLegacyOoUnconverted where(Parm(), nullptr);
    CStdRunTimeInfo::Current().Notify(
        "%s: SET ... TO %s sets a switch, which the runtime has no field for; not converted.",
        where.Locate(statement).GetString(), value.GetString());
}

// Receiving items, then TO with a value (or TRUE, FALSE, NULL, ADDRESS OF
// an item), UP BY or DOWN BY; or ADDRESS OF one item, then TO a pointer.
bool CCblOoCrStatSet::CanConvert(int statement) const
{
    const COoModel* pTarget = GetTargetModel();
    const int count = pTarget->GetChildCount(statement);
    const int phrase = pTarget->GetChild(statement, count - 1);
    // At least one receiving item and the phrase are needed, hence two children or more.
    if (count < 2 || !(Is(phrase, "to") || Is(phrase, "expr::up-by") || Is(phrase, "expr::down-by")))
        return false;
    const int value = pTarget->GetFirstChild(phrase);
    // The ADDRESS OF receiver is judged on its own: it must stand alone, with TO, and the value
    // must be a plain reference or again ADDRESS OF one item. SET ADDRESS OF L TO ADDRESS OF W
    // passes, SET ADDRESS OF L UP BY 4 does not.
    if (IsAddressOfItem(pTarget->GetChild(statement, 0)))
        return count == 2 && Is(phrase, "to") && value != -1 &&
               (pTarget->GetObjectConst(value).IsReference() || IsAddressOfItem(value));
    // The bound i + 1 < count leaves out the last child, which is the phrase and not a receiving
    // item.
    for (int i = 0; i + 1 < count; ++i)
    {
        if (!pTarget->GetObjectConst(pTarget->GetChild(statement, i)).IsReference())
            return false;
    }
    // TO ON/OFF: a switch, no field to set. TO NULL: the null address,
    // which the expression rule writes.
    const CStdString constant = ConstantText(value);
    // Of the constants only TRUE, FALSE, NULL and NULLS pass, since ConvertItem has a form for
    // them; ON and OFF fail here and so reach ReportSwitch. An address passes only when it is that
    // of one item.
    return value != -1 && (!Is(value, "expr::address") || IsAddressOfItem(value)) &&
           (!Is(value, "lit::constant") || constant == "TRUE" || constant == "FALSE" || constant == "NULL" ||
            constant == "NULLS");
}

// Accepts -1 and answers false for it, so a caller may pass the first child of an empty phrase.
bool CCblOoCrStatSet::IsAddressOfItem(int object) const
{
    const COoModel* pTarget = GetTargetModel();
    return object != -1 && Is(object, "expr::address") && pTarget->GetChildCount(object) == 1 &&
           pTarget->GetObjectConst(pTarget->GetFirstChild(object)).IsReference();
}

// Splits one SET into one statement per receiving item. SET A B C TO 5 at position 3 leaves A at 3
// and puts B at 4 and C at 5, so the written order is kept.
void CCblOoCrStatSet::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    // The parts are copied first, as the loop moves items out of the statement and the child
    // numbers shift.
    const CStdArray<int> parts = pTarget->GetObjectConst(statement).GetSubObjects();
    const int phrase = parts[parts.GetSize() - 1];
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    // Every item after the first gets a statement of its own after it.
    for (int i = 1; i + 1 < parts.GetSize(); ++i)
    {
        const int next = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position + i);
        pTarget->MoveObject(parts[i], next, -1);
        // Each further item works on its own copy of the phrase, because ConvertItem deletes the
        // phrase it is given.
        ConvertItem(next, parts[i], pTarget->CopyObject(next, phrase, -1, true, false));
    }
    // The first item comes last: it uses up the original phrase, from which the copies above are
    // made.
    ConvertItem(statement, parts[0], phrase);
}

// Turns one item and its phrase into one call. The order of the tests matters: an ADDRESS OF
// receiver, TRUE and FALSE also come with a TO phrase and would otherwise end as a plain
// assignment. TRUE gives set() without an argument, FALSE gives set(false), and NULL goes through
// the assignment.
void CCblOoCrStatSet::ConvertItem(int statement, int item, int phrase)
{
    COoModel* pTarget = GetTargetModel();
    MakeExpressionStatement(statement);
    const int value = pTarget->GetFirstChild(phrase);
    const CStdString constant = ConstantText(value);
    if (IsAddressOfItem(item))
    {
        // SET ADDRESS OF L TO P: the item is based on the address P holds.
        const int based = pTarget->GetFirstChild(item);
        // Only the ADDRESS OF node goes; the item below it stays and becomes the receiver of the
        // call.
        pTarget->DeleteObjectKeepChildren(item);
        AddArgument(Chain(based, "set_address_of"), value);
    }
    else if (constant == "TRUE")
        pTarget->AppendMethodCall(item, Parm().GetMethodName("set"));
    else if (constant == "FALSE")
        pTarget->AddBoolArgument(pTarget->AppendMethodCall(item, Parm().GetMethodName("set")), false, -1);
    else if (Is(phrase, "to"))
        GetParm().MakeAssignment(item, value);
    else
        AddArgument(Chain(item, Is(phrase, "expr::up-by") ? "add" : "subtract"), value);
    // The phrase is deleted only after the calls are built, because value starts out as its child.
    pTarget->DeleteObject(phrase);
}

// ============================================================================
// CCblOoCrStatSearch
// ============================================================================

bool CCblOoCrStatSearch::Convert()
{
    const CStdArray<int> statements =
        GetTargetModel()->GetSymbolTable().GetUsers(GetSymbolId(CCobolModel::SYM_STAT_SEARCH));
    for (int statement : statements)
        ConvertStatement(statement);
    return true;
}

// Collects the indexes declared in the table's OCCURS clause, in written order. They are looked up
// in the source model, so the ids added are source ids. A variable that the clause merely refers
// to is skipped, and without an OCCURS clause the list stays empty.
void CCblOoCrStatSearch::GetIndexes(int table, CStdArray<int>& indexes) const
{
    const CTorvaModel* pSource = GetSourceModel();
    const int declaration = pSource->GetLinkedObject(GetTargetModel()->GetExternalId(table));
    const int occurs = pSource->FindChildBySymbol(declaration, CCobolModel::SYM_EXPR_OCCURS);
    if (occurs == -1)
        return;
    for (int part : pSource->GetObjectConst(occurs).GetSubObjects())
    {
        if (pSource->GetSymbolId(part) == CCobolModel::SYM_VARIABLE && pSource->GetObjectConst(part).IsDeclaration())
            indexes.Add(part);
    }
}

// The declaration is an id of the source model, as GetIndexes delivers it. A new reference is made
// for each use, because an object has one place in the tree.
int CCblOoCrStatSearch::AddItemReference(int parent, int declaration, int position)
{
    COoModel* pTarget = GetTargetModel();
    // The target keeps the declaration's id under the field's Java name.
    const int reference = pTarget->CreateReference(parent, pTarget->GetValueText(declaration),
                                                   GetSymbolId(CCobolModel::SYM_VARIABLE), -1, position);
    pTarget->LinkObject(reference, declaration);
    return reference;
}

void CCblOoCrStatSearch::AddStep(int block, int item, const char* method, int number, int position)
{
    COoModel* pTarget = GetTargetModel();
    const int step = pTarget->CreateDefinition(block, OO_SYM_STAT_EXPR, -1, position);
    AddNumberArgument(pTarget->AppendMethodCall(AddItemReference(step, item), method), number);
}

// Wraps the table reference in an array access when the table lies inside other indexed tables, so
// that the bound is asked of the current outer entry. For CELL inside COL (index C) inside ROW
// (index R) the walk meets C, then R, and the result is CELL(R, C). The walk starts at the parent,
// so the searched table's own index is not among the subscripts.
void CCblOoCrStatSearch::SubscriptOuterLevels(int table)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const int declaration = pSource->GetLinkedObject(pTarget->GetExternalId(table));
    CStdArray<int> outer;
    for (int level = pSource->GetParent(declaration);
         level >= 0 && pSource->GetSymbolId(level) == CCobolModel::SYM_VARIABLE; level = pSource->GetParent(level))
    {
        const int occurs = pSource->FindChildBySymbol(level, CCobolModel::SYM_EXPR_OCCURS);
        for (int part : occurs == -1 ? CStdArray<int>() : pSource->GetObjectConst(occurs).GetSubObjects())
        {
            if (pSource->GetSymbolId(part) == CCobolModel::SYM_VARIABLE &&
                pSource->GetObjectConst(part).IsDeclaration())
            {
                // Inserting at the front puts the outermost level first, as subscripts are
                // written. Only the first index of a level counts, hence the break.
                outer.InsertAt(0, part);
                break;
            }
        }
    }
    if (outer.GetSize() == 0)
        return;
    // TABLE (OUTER-IX): the written subscripts belong to the outer levels.
    const int array = pTarget->InsertParent(table, GetSymbolId(CCobolModel::SYM_OP_ARRAY));
    pTarget->SetObjectKind(array, TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY);
    for (int index : outer)
        AddItemReference(array, index);
}

// Makes the THEN branch of an if inside the search loop and sees to it that the branch leaves the
// loop. With -1 for the block a new one is made, which then holds just the break.
void CCblOoCrStatSearch::FillBranch(int ifStatement, int block)
{
    COoModel* pTarget = GetTargetModel();
    const int branch = pTarget->CreateDefinition(ifStatement, OO_SYM_THEN);
    if (block == -1)
        block = pTarget->CreateDefinition(branch, OO_SYM_CODE_BLOCK);
    else
        pTarget->MoveObject(block, branch, -1);
    // COBOL's CONTINUE does nothing; as Java's continue it would search on
    // for ever instead of ending the search.
    const CStdArray<int> statements = pTarget->GetObjectConst(block).GetSubObjects();
    for (int statement : statements)
    {
        // Both models are asked, so a Java continue that comes from another COBOL statement is
        // kept.
        if (pTarget->GetSymbolId(statement) == OO_SYM_STAT_CONTINUE &&
            GetSourceModel()->GetSymbolId(pTarget->GetExternalId(statement)) == CCobolModel::SYM_STAT_CONTINUE)
            pTarget->DeleteObject(statement);
    }
    // A branch that leaves the method needs no break.
    const int last = pTarget->GetChild(block, pTarget->GetChildCount(block) - 1);
    // An empty block has no last statement and gets the break. After a return a break would be
    // unreachable, which Java rejects.
    if (last == -1 || pTarget->GetSymbolId(last) != OO_SYM_STAT_RETURN)
        pTarget->CreateDefinition(block, OO_SYM_STAT_BREAK);
}

// Rebuilds SEARCH as while (true) with, in this order, the end test, the WHEN tests and the step
// of the index. A plain SEARCH starts from the index's present value; SEARCH ALL first sets the
// index to 1 and then runs through the same loop entry by entry.
void CCblOoCrStatSearch::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const CStdArray<int> parts = pTarget->GetObjectConst(statement).GetSubObjects();
    const bool bAll = parts.GetSize() > 0 && Is(parts[0], "all");
    // With ALL the table is the second part, otherwise the first.
    const int table = parts.GetSize() > (bAll ? 1 : 0) ? parts[bAll ? 1 : 0] : -1;
    const int varying = FindChild(statement, "varying");
    if (table == -1 || !pTarget->GetObjectConst(table).IsNormalReference())
        return;
    CStdArray<int> indexes;
    GetIndexes(table, indexes);
    const int other =
        varying == -1 ? -1 : pSource->GetLinkedObject(pTarget->GetExternalId(pTarget->GetFirstChild(varying)));
    int index = indexes.GetSize() > 0 ? indexes[0] : other;
    // The VARYING item drives the loop when it is one of the table's own indexes. With indexes I1
    // and I2, VARYING I2 picks I2, while VARYING N keeps I1 and N is stepped beside it. A table
    // without indexes is searched with the VARYING item itself.
    for (int own : indexes)
        index = own == other ? own : index;
    // This is the last way out before the model is changed, so a statement given up here is still
    // whole.
    if (index < 0 || (varying != -1 && other < 0))
        return;
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    if (bAll)
    {
        // Created at the position of the SEARCH, the set(1) comes to stand before the loop.
        const int start = pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, position);
        AddNumberArgument(pTarget->AppendMethodCall(AddItemReference(start, index), "set"), 1);
    }

    // The statement object itself becomes the loop. Its old parts stay below it, behind the new
    // condition and body, until they are moved or deleted.
    SetSymbol(statement, OO_SYM_STAT_WHILE);
    pTarget->CreateValue(pTarget->CreateDefinition(statement, OO_SYM_EXPR_CONDITION, -1, 0), "true",
                         OO_SYM_LITERAL_BOOLEAN);
    const int body = pTarget->CreateDefinition(statement, OO_SYM_CODE_BLOCK, -1, 1);

    // The end of the table: index > table.upperBound().
    const int endTest = pTarget->CreateDefinition(body, OO_SYM_STAT_IF);
    const int greater =
        pTarget->CreateDefinition(pTarget->CreateDefinition(endTest, OO_SYM_EXPR_CONDITION), OO_SYM_EXPR_GREATER_THAN);
    AddItemReference(greater, index);
    pTarget->MoveObject(table, greater, -1);
    SubscriptOuterLevels(table);
    // The right operand is fetched again by its place, since SubscriptOuterLevels may have put an
    // array node above the table.
    Chain(pTarget->GetChild(greater, 1), "upper_bound");
    const int atEnd = FindChild(statement, "exception::at-end");
    FillBranch(endTest, atEnd == -1 ? -1 : pTarget->FindChildBySymbol(atEnd, OO_SYM_CODE_BLOCK));

    // Each WHEN in order, its statements ending the search.
    for (int when : parts)
    {
        if (!Is(when, "when"))
            continue;
        const int block = pTarget->FindChildBySymbol(when, OO_SYM_CODE_BLOCK);
        SetSymbol(when, OO_SYM_STAT_IF);
        pTarget->InsertParent(pTarget->GetFirstChild(when), OO_SYM_EXPR_CONDITION);
        // The WHEN tests follow the end test, so a condition is not evaluated with an index past
        // the table's last entry.
        pTarget->MoveObject(when, body, -1);
        FillBranch(when, block);
    }
    // The step is reached only when no branch has left the loop, so after a hit the index still
    // points at the entry found.
    AddStep(body, index, "add", 1);
    // A VARYING item that is the loop's index is left out here; otherwise it would advance by two
    // per round.
    if (other >= 0 && other != index)
        AddStep(body, other, "add", 1);
    for (int part : parts)
    {
        // The table and the WHEN parts have new parents by now and are kept. What still hangs
        // directly below the statement, such as the VARYING phrase, is deleted; the new condition
        // and body are not in parts, which was copied earlier.
        if (pTarget->GetParent(part) == statement)
            pTarget->DeleteObject(part);
    }
}
