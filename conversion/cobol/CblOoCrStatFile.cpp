// The file statement rules: OPEN, CLOSE, READ, RETURN, WRITE, REWRITE,
// RELEASE, START and DELETE become calls on the file fields.
#include "conversion/cobol/CblOoCrStatFile.h"

#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrStatDisplay.h"
#include "languages/cobol/CobolModel.h"
#include "languages/java/OoModel.h"

namespace {

using M = CCobolModel;

// The open modes by their COBOL value and the IOMode constants.
struct SOpenMode
{
    // Compared with the number of the value that the statement's mode object carries, not with its
    // text.
    int value;
    const char* constant;
};

// A value that matches no row leaves the mode as it was, so an unknown mode word does not clear
// the one read before it.
constexpr SOpenMode kOpenModes[] = {
    {M::VAL_INPUT, "INPUT"},
    {M::VAL_OUTPUT, "OUTPUT"},
    {M::VAL_INPUT_OUTPUT, "IO"},
    {M::VAL_EXTEND, "EXTEND"},
};

// The START comparisons the runtime offers, by the relation's name.
struct SStartComparison
{
    // Must equal the value text of the relation in the KEY phrase exactly; the comparison is
    // case-sensitive as far as this table is concerned.
    const char* relation;
    // The key handed to GetConstantName, not the Java name itself: "greater-than" gives
    // "keygreater", and the name for that comes from the conversion parameters.
    const char* constant;
};

// The table also decides which START statements are converted: a relation without a row leaves the
// comparison empty, and the statement is then left alone.
constexpr SStartComparison kStartComparisons[] = {
    {"equal", "keyequal"},
    {"greater-than", "keygreater"},
    {"greater-equal", "keygreateroreq"},
};

// Class.MEMBER as a new argument of the call; the class alone without member.
void AddConstantArgument(COoModel* pTarget, int call, const char* className, const CStdString& member)
{
    // The new argument goes behind those the call already has, so the order of the calls to this
    // function and to MovePhraseOperand is the order of the Java arguments.
    const int argument = pTarget->CreateDefinition(call, pTarget->GetArgumentSymbol());
    if (member.IsEmpty())
    {
        pTarget->CreateReference(argument, className, OO_SYM_VARIABLE);
        return;
    }
    // The member is created first and the class is then put around it as its qualifier: IOMode and
    // INPUT give IOMode.INPUT.
    const int constant = pTarget->CreateReference(argument, member, OO_SYM_VARIABLE);
    pTarget->WrapInAccess(constant, OO_SYM_CLASS, pTarget->ValueOf(className));
}

} // namespace

// ============================================================================
// CCblOoCrFileStatement
// ============================================================================

bool CCblOoCrFileStatement::Convert()
{
    // Without a target model or without the statement's symbol there is nothing to convert, which
    // counts as success and not as a failure of the rule.
    COoModel* pTarget = GetTargetModel();
    const int symbol = GetSymbolId(m_nStatementSymbol);
    if (pTarget == nullptr || symbol == -1)
        return true;
    // Each ConvertStatement makes its checks before its first change to the tree. A new check has
    // to keep to that, or a statement that is turned down stays behind half converted.
    for (int statement : pTarget->GetSymbolTable().GetUsers(symbol))
        ConvertStatement(statement);
    return true;
}

// Turns the reference into a variable in place: the object keeps its id and only its symbol and
// text change. Callers therefore go on using the same id as the object of the method call they
// append.
void CCblOoCrFileStatement::MakeFileVariable(COoModel* pTarget, CLegacyOoConversionParm& parm, int reference)
{
    // The declaration of the file is its field by now, named as Java names it.
    const int field = pTarget->GetLinkedObject(reference);
    CStdString name = field == -1 ? CStdString() : pTarget->GetValueText(field);
    // The field's own name wins because it may differ from what the COBOL name alone would give.
    // The name is worked out from the COBOL text only when there is no link, when the linked
    // object is not a variable, or when it has no name.
    if (field == -1 || !pTarget->HasSymbol(field, OO_SYM_VARIABLE) || name.IsEmpty())
        name = parm.GetVariableName(pTarget->GetValueText(reference));
    pTarget->SetObjectSymbolId(reference, OO_SYM_VARIABLE);
    pTarget->SetValueText(reference, name);
}

// One unknown sub-object is enough to turn the statement down. A statement without sub-objects
// passes, so a rule that needs a file or a record has to test for it separately.
bool CCblOoCrFileStatement::HasOnly(int statement, std::initializer_list<int> symbols) const
{
    const COoModel* pTarget = GetTargetModel();
    for (int child : pTarget->GetObjectConst(statement).GetSubObjects())
    {
        bool bKnown = false;
        for (int symbol : symbols)
            bKnown = bKnown || HasSourceSymbol(child, symbol);
        if (!bKnown)
            return false;
    }
    return true;
}

// Finds the file by position in the source tree, since the statement names only a record. The
// record must be the first sub-object of the statement, and its external id leads to the source
// object whose link is the declaration. Nothing is added when the result is -1, so callers can
// still give up without undoing anything.
int CCblOoCrFileStatement::AddFileOfRecord(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const CTorvaModel* pSource = GetSourceModel();
    const int record = pTarget->GetFirstChild(statement);
    if (pSource == nullptr || record == -1 || pTarget->GetExternalId(record) == -1)
        return -1;
    // The FD or SD stands before its records: among the record's earlier
    // siblings, or those of a group around it.
    int file = -1;
    // The inner loop walks backwards and the outer one climbs a level when it finds nothing, so
    // the nearest file above the record wins. With FD A, record RA, FD B, record RB, the search
    // from RB meets B first and stops before A.
    for (int level = pSource->GetLinkedObject(pTarget->GetExternalId(record)); level != -1 && file == -1;
         level = pSource->GetParent(level))
    {
        for (int sibling = pSource->GetPreviousSibling(level); sibling != -1 && file == -1;
             sibling = pSource->GetPreviousSibling(sibling))
        {
            // A mere mention of a file carries the same symbol, so only a declaration counts.
            if (pSource->GetSymbolId(sibling) == M::SYM_FILE && pSource->IsDeclaration(sibling))
                file = sibling;
        }
    }
    if (file == -1)
        return -1;
    const CStdString name = Parm().GetVariableName(pSource->GetValueText(file));
    // Position 0 makes the file the first sub-object and pushes the record to index 1. The loops
    // that end the WRITE, REWRITE and RELEASE conversions depend on this: they keep index 0 and
    // delete the rest.
    const int reference = pTarget->CreateReference(statement, name, OO_SYM_VARIABLE, -1, 0);
    // The source id is tried as an id in the target model. It is linked only if that object
    // exists, is in use and bears the same name; otherwise the link could lead to an unrelated
    // object, and the reference stays without one.
    if (file < pTarget->GetObjectCount() && pTarget->GetObjectConst(file).IsUsed() &&
        pTarget->GetValueText(file) == name)
        pTarget->LinkObject(reference, file);
    return reference;
}

void CCblOoCrFileStatement::MovePhraseOperand(int phrase, int call)
{
    COoModel* pTarget = GetTargetModel();
    const int operand = pTarget->GetFirstChild(phrase);
    // A phrase without an operand is left under the statement, and the call gets no argument from
    // it.
    if (operand == -1)
        return;
    // The operand has to leave the phrase before the phrase is deleted. It is appended behind the
    // arguments the call already has, and only then wrapped as an argument.
    pTarget->MoveObject(operand, call, -1);
    pTarget->InsertParent(operand, pTarget->GetArgumentSymbol());
    pTarget->DeleteObject(phrase);
}

// Takes the file so that the question goes to the same field as the call. It has to run while the
// outcome phrases are still sub-objects of the statement.
void CCblOoCrFileStatement::ConvertOutcomes(int statement, int file)
{
    ConvertExceptionToIf(statement, M::SYM_EXCEPTION_AT_END, file, "isReadEof");
    ConvertExceptionToIf(statement, M::SYM_EXCEPTION_INVALID, file, "isInvalidKey");
}

// ============================================================================
// OPEN and CLOSE: one call per file
// ============================================================================

CCblOoCrStatOpen::CCblOoCrStatOpen() : CCblOoCrFileStatement(NAME, M::SYM_STAT_OPEN) {}

// A mode holds for the files after it until the next mode. OPEN INPUT A B OUTPUT C keeps
// a.open(IOMode.INPUT) in the original statement and adds one statement for B, again with INPUT,
// and one for C with OUTPUT.
void CCblOoCrStatOpen::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    if (!HasOnly(statement, {M::SYM_USAGE, M::SYM_FILE}))
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    CStdString mode;
    bool bFirst = true;
    // A copy of the list, because the loop deletes the modes and moves files out of the statement
    // while it runs.
    const CStdArray<int> children = pTarget->GetObjectConst(statement).GetSubObjects();
    for (int child : children)
    {
        if (HasSourceSymbol(child, M::SYM_USAGE))
        {
            const int value = GetValueNumber(pTarget->GetValueId(child));
            for (const SOpenMode& open : kOpenModes)
                mode = value == open.value ? CStdString(open.constant) : mode;
            pTarget->DeleteObject(child);
            continue;
        }
        // The first file stays in the original statement. Each further one gets a new statement
        // one place later, so the COBOL order is kept: with the original at 4, the second file
        // goes to 5 and the third to 6.
        if (!bFirst)
            pTarget->MoveObject(child, pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, ++position), -1);
        bFirst = false;
        MakeFileVariable(pTarget, Parm(), child);
        const int call = pTarget->AppendMethodCall(child, GetParm().GetMethodName("open"));
        AddConstantArgument(pTarget, call, "IOMode", mode);
    }
}

CCblOoCrStatClose::CCblOoCrStatClose() : CCblOoCrFileStatement(NAME, M::SYM_STAT_CLOSE) {}

void CCblOoCrStatClose::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    if (!HasOnly(statement, {M::SYM_FILE}))
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    int parent = -1;
    int position = -1;
    pTarget->GetParentAndIndex(statement, parent, position);
    // Copied for the same reason as in OPEN: moving a file to its own statement changes the list
    // of sub-objects.
    const CStdArray<int> files = pTarget->GetObjectConst(statement).GetSubObjects();
    for (int i = 0; i < files.GetSize(); ++i)
    {
        // As in OPEN, the first file keeps the original statement and the others follow it in
        // order.
        if (i > 0)
            pTarget->MoveObject(files[i], pTarget->CreateDefinition(parent, OO_SYM_STAT_EXPR, -1, ++position), -1);
        MakeFileVariable(pTarget, Parm(), files[i]);
        pTarget->AppendMethodCall(files[i], GetParm().GetMethodName("close"));
    }
}

// ============================================================================
// READ and RETURN: the next record, into an area when the statement has one
// ============================================================================

CCblOoCrStatRead::CCblOoCrStatRead() : CCblOoCrFileStatement(NAME, M::SYM_STAT_READ) {}

void CCblOoCrStatRead::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    if (!HasOnly(statement, {M::SYM_FILE, M::SYM_NEXT, M::SYM_INTO, M::SYM_KEY, M::SYM_EXCEPTION_AT_END,
                             M::SYM_EXCEPTION_INVALID}))
        return;
    const int file = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FILE));
    if (file == -1)
        return;
    // Both phrases are looked up before the call is made, since together they choose the method;
    // they are deleted only afterwards.
    const int next = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_NEXT));
    const int key = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_KEY));
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    MakeFileVariable(pTarget, Parm(), file);
    // A read by key reads the record of the key's value, NEXT or not.
    const int call =
        pTarget->AppendMethodCall(file, GetParm().GetMethodName(next != -1 && key == -1 ? "read_next" : "read"));
    // Neither phrase has a counterpart in the call: NEXT is expressed by the method name, and the
    // key item is not passed as an argument.
    for (int phrase : {next, key})
    {
        if (phrase != -1)
            pTarget->DeleteObject(phrase);
    }
    const int into = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_INTO));
    if (into != -1)
        MovePhraseOperand(into, call);
    ConvertOutcomes(statement, file);
}

CCblOoCrStatReturn::CCblOoCrStatReturn() : CCblOoCrFileStatement(NAME, M::SYM_STAT_RETURN) {}

void CCblOoCrStatReturn::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int file = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FILE));
    // INVALID KEY is not among the accepted phrases here, so of the two tests in ConvertOutcomes
    // only the one for AT END can apply.
    if (file == -1 || !HasOnly(statement, {M::SYM_FILE, M::SYM_INTO, M::SYM_EXCEPTION_AT_END}))
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    MakeFileVariable(pTarget, Parm(), file);
    const int call = pTarget->AppendMethodCall(file, GetParm().GetMethodName("return_output"));
    const int into = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_INTO));
    if (into != -1)
        MovePhraseOperand(into, call);
    ConvertOutcomes(statement, file);
}

// ============================================================================
// WRITE, REWRITE and RELEASE: the record's file writes
// ============================================================================

CCblOoCrStatWrite::CCblOoCrStatWrite() : CCblOoCrFileStatement(NAME, M::SYM_STAT_WRITE) {}

void CCblOoCrStatWrite::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    CCblOoConversionParm& parm = GetParm();
    if (!HasOnly(statement, {M::SYM_VARIABLE, M::SYM_FROM, M::SYM_AFTER_ADVANCING, M::SYM_BEFORE_ADVANCING,
                             M::SYM_EXCEPTION_INVALID}))
        return;
    int phrase = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_AFTER_ADVANCING));
    // Also true when the statement has neither phrase. That does no harm, because the flag is read
    // only where a phrase was found.
    const bool bBefore = phrase == -1;
    if (bBefore)
        phrase = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_BEFORE_ADVANCING));
    // The chain after writeWithOptions: the method and whether the phrase's
    // operand is its argument.
    CStdString advancing;
    bool bCount = false;
    if (phrase != -1)
    {
        const int operand = pTarget->GetFirstChild(phrase);
        // Only a constant such as PAGE has its word one level down; for any other operand the text
        // stays empty and the PAGE test fails.
        const CStdString text = HasSourceSymbol(operand, M::SYM_LIT_CONSTANT)
                                    ? pTarget->GetValueText(pTarget->GetFirstChild(operand))
                                    : CStdString();
        // A variable linked to a declaration in the source is a data item that holds a line count.
        // One without such a link may still be a mnemonic name and is resolved further down.
        const bool bItem = HasSourceSymbol(operand, M::SYM_VARIABLE) && GetSourceModel() != nullptr &&
                           GetSourceModel()->GetLinkedObject(pTarget->GetExternalId(operand)) != -1;
        if (text.CompareNoCase("PAGE") == 0)
            advancing = "advancing_page";
        else if (HasSourceSymbol(operand, M::SYM_LIT_INTEGER) || bItem)
        {
            advancing = "advancing_line";
            bCount = true;
        }
        else if (HasSourceSymbol(operand, M::SYM_VARIABLE) &&
                 cbl_statements::ResolveMnemonic(GetSourceModel(), pTarget->GetValueText(operand)) == "C01")
            advancing = "advancing_C01";
        // Other channels and mnemonic names have no call of the runtime.
        if (advancing.IsEmpty())
            return;
    }
    // Comes after the phrase has been checked because it adds a sub-object: a return for an
    // unsupported phrase must leave the statement untouched.
    const int file = AddFileOfRecord(statement);
    if (file == -1)
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    // The plain method is enough without an ADVANCING phrase. With one, this call is the start of
    // a chain that the code below continues.
    int call = pTarget->AppendMethodCall(file, parm.GetMethodName(phrase == -1 ? "write" : "write_with_options"));
    const int from = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FROM));
    if (from != -1)
        MovePhraseOperand(from, call);
    if (phrase != -1)
    {
        // The key is put together from two parts, as in "after_" and "advancing_line". The
        // variable call moves on to the new link of the chain, so the line count becomes its
        // argument, while the FROM item already belongs to writeWithOptions.
        call =
            pTarget->AppendMethodCall(call, parm.GetMethodName(CStdString(bBefore ? "before_" : "after_") + advancing));
        // For PAGE and C01 the method name says it all; their phrase stays in the statement and
        // goes with the remaining sub-objects at the end.
        if (bCount)
            MovePhraseOperand(phrase, call);
        pTarget->AppendMethodCall(call, parm.GetMethodName("exec"));
    }
    // Must stand before the loop below, which deletes everything behind the first sub-object and
    // would take an INVALID KEY phrase with it.
    ConvertOutcomes(statement, file);
    // The record reference and the phrases converted above.
    while (pTarget->GetChildCount(statement) > 1)
        pTarget->DeleteObject(pTarget->GetChild(statement, 1));
}

CCblOoCrStatRewrite::CCblOoCrStatRewrite() : CCblOoCrFileStatement(NAME, M::SYM_STAT_REWRITE) {}

void CCblOoCrStatRewrite::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    if (!HasOnly(statement, {M::SYM_VARIABLE, M::SYM_FROM, M::SYM_EXCEPTION_INVALID}))
        return;
    const int file = AddFileOfRecord(statement);
    if (file == -1)
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    const int call = pTarget->AppendMethodCall(file, GetParm().GetMethodName("rewrite"));
    const int from = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FROM));
    if (from != -1)
        MovePhraseOperand(from, call);
    // INVALID KEY is the outcome of the rewrite (no record of the key): it
    // is kept as the test after the call, as for WRITE and DELETE.
    ConvertOutcomes(statement, file);
    // Index 0 holds the call built on the file that AddFileOfRecord put in front; what follows is
    // the record reference, which Java does not need.
    while (pTarget->GetChildCount(statement) > 1)
        pTarget->DeleteObject(pTarget->GetChild(statement, 1));
}

CCblOoCrStatRelease::CCblOoCrStatRelease() : CCblOoCrFileStatement(NAME, M::SYM_STAT_RELEASE) {}

void CCblOoCrStatRelease::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    if (!HasOnly(statement, {M::SYM_VARIABLE, M::SYM_FROM}))
        return;
    // The same search serves the sort file, as an SD is found like an FD. RELEASE has no outcome
    // phrase, so ConvertOutcomes is not called.
    const int file = AddFileOfRecord(statement);
    if (file == -1)
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    const int call = pTarget->AppendMethodCall(file, GetParm().GetMethodName("release"));
    const int from = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FROM));
    if (from != -1)
        MovePhraseOperand(from, call);
    while (pTarget->GetChildCount(statement) > 1)
        pTarget->DeleteObject(pTarget->GetChild(statement, 1));
}

// ============================================================================
// START and DELETE
// ============================================================================

CCblOoCrStatStart::CCblOoCrStatStart() : CCblOoCrFileStatement(NAME, M::SYM_STAT_START) {}

void CCblOoCrStatStart::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    const int file = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FILE));
    if (file == -1 || !HasOnly(statement, {M::SYM_FILE, M::SYM_KEY, M::SYM_EXCEPTION_INVALID}))
        return;
    const int key = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_KEY));
    CStdString comparison;
    // Without a KEY phrase the comparison stays empty and is never used: the call becomes start()
    // with no arguments.
    if (key != -1)
    {
        // KEY IS > K: the key item, then its relation; KEY K alone is equal.
        const int type = pTarget->FindChildBySymbol(key, GetSymbolId(M::SYM_TYPE));
        // For KEY > K the type object holds the relation, and "greater-than" selects "keygreater".
        // Without a type object the relation is taken as equal.
        const CStdString relation = type == -1 ? CStdString("equal") : pTarget->GetValueText(type);
        for (const SStartComparison& start : kStartComparisons)
            comparison = relation == start.relation ? GetParm().GetConstantName(start.constant) : comparison;
        // The runtime starts on no other relation (less than, not equal).
        if (comparison.IsEmpty() || pTarget->GetChildCount(key) != (type == -1 ? 1 : 2))
            return;
        // Deleted only once the statement is sure to be converted. The key item is then the sole
        // sub-object left, which MovePhraseOperand needs because it takes the first one.
        if (type != -1)
            pTarget->DeleteObject(type);
    }
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    MakeFileVariable(pTarget, Parm(), file);
    const int call = pTarget->AppendMethodCall(file, GetParm().GetMethodName("start"));
    if (key != -1)
    {
        // The key item has to come before the comparison, as the runtime's start takes them in
        // that order.
        MovePhraseOperand(key, call);
        AddConstantArgument(pTarget, call, "StartComparison", comparison);
    }
    ConvertOutcomes(statement, file);
}

CCblOoCrStatDelete::CCblOoCrStatDelete() : CCblOoCrFileStatement(NAME, M::SYM_STAT_DELETE) {}

void CCblOoCrStatDelete::ConvertStatement(int statement)
{
    COoModel* pTarget = GetTargetModel();
    // DELETE names the file itself and not a record, so the file is looked up directly and no
    // search through the source is needed.
    const int file = pTarget->FindChildBySymbol(statement, GetSymbolId(M::SYM_FILE));
    if (file == -1 || !HasOnly(statement, {M::SYM_FILE, M::SYM_EXCEPTION_INVALID}))
        return;
    SetSymbol(statement, OO_SYM_STAT_EXPR);
    MakeFileVariable(pTarget, Parm(), file);
    pTarget->AppendMethodCall(file, GetParm().GetMethodName("delete"));
    ConvertOutcomes(statement, file);
}
