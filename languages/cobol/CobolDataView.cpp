// CCobolModel: the data view with storage sizes, the data transfers of
// COBOL statements and the parameters of calls and programs.
#include "languages/cobol/CobolModel.h"

#include "languages/cobol/CobolEmbeddedSql.h"
#include "languages/cobol/CobolMemoryHandler.h"
#include "model/kernel/TorvaHyperPath.h"
#include "model/lang/LangParms.h"

// Builds the model's view of COBOL data and reports how data moves through a program.
// CreateDataView resets the view, fills it from variable declarations, adds a carrier for each
// declared file, and links records that overlay one another once their carriers exist. The
// parameter collectors clear the list they are given and pair CALL arguments with program
// parameters by position. CollectDataTransfers takes one statement, branches on its symbol and
// appends source-to-target records without clearing the list. Its helpers first gather the
// referenced objects, then resolve them to the linked data items.
void CCobolModel::CreateDataView()
{
    CLangDataView& view = GetDataView();
    view.Reset();
    CStdArray<int> symbols;
    symbols.Add(SYM_VARIABLE);
    BuildDataView(symbols, SYM_REDEFINES);
    for (int file : Users(SYM_FILE))
    {
        if (!IsDeclaration(file))
            continue;
        const int carrier = view.AddCarrier(GetObjectConst(file), 0, -1);
        InitDataCarrier(carrier);
    }
    // The records of a file description share the first record's storage,
    // and so do the records of a communication description (CD), which
    // the COMMUNICATION SECTION holds after its CD entry. Only records do:
    // the carrier of a later file entry would otherwise redefine the first
    // record of the file before it.
    const CTorvaSymbolTable& table = GetSymbolTable();
    // Either lookup can yield -1 when the symbol is not in the table. The loop then treats no
    // record as a communication record and applies only the file rules.
    const int sectionCommunication = table.FindSymbol(CStdString("section"), CStdString("communication"));
    const int cd = table.FindSymbol(CStdString("cd"), CStdString());
    for (int i = 1; i < view.GetCarrierCount(); ++i)
    {
        const int object = view.GetCarrierConst(i).idObj;
        const int parent = GetParent(object);
        const bool bCd = cd != -1 && sectionCommunication != -1 && HasSymbol(parent, sectionCommunication);
        if (!HasSymbol(object, SYM_VARIABLE) ||
            (!bCd && !HasSymbol(parent, SYM_FILE) && !HasSymbol(parent, SYM_SECTION_FILE)))
            continue;
        const int entrySymbol = bCd ? cd : static_cast<int>(SYM_FILE);
        int fileEntry = -1;
        // Walks back to the nearest preceding entry, so with several files under one parent a
        // record is tied to its own file. For siblings F1, R1, R2, F2, R3 the walk from R2 stops
        // at F1, and the walk from R3 stops at F2.
        for (int s = GetPreviousSibling(object); s != -1; s = GetPreviousSibling(s))
            if (HasSymbol(s, entrySymbol))
            {
                fileEntry = s;
                break;
            }
        if (fileEntry == -1)
            continue;
        const int first = GetNextSibling(fileEntry);
        // The first record owns the storage and must not redefine itself. In F1, R1, R2 only R2
        // passes this test, and it is then linked to R1.
        if (first == object || !HasSymbol(first, SYM_VARIABLE))
            continue;
        const int f = view.FindCarrier(first, -1);
        if (f == -1)
            continue;
        // The link is kept in both directions: the later record holds the index of the first one,
        // and the first one lists every record laid over it. Change both sides together.
        view.GetCarrier(i).idRedef = f;
        view.GetCarrier(f).aidRedefs.Add(i);
    }
}

// Leaves the storage computation to a handler created for this one call, so no handler state
// carries over from one carrier to the next. CreateDataView calls it for each file carrier right
// after adding it.
void CCobolModel::InitDataCarrier(int carrier)
{
    CCobolMemoryHandler handler;
    handler.ComputeStorage(*this, carrier);
}

// ---- parameters -----------------------------------------------------------------------------------

void CCobolModel::CollectActualParameters(CStdArray<CLangParmActual>& parms)
{
    parms.RemoveAll();
    for (int call : Users(SYM_STAT_CALL))
    {
        const int program = FindChildBySymbol(call, SYM_PROGRAM);
        const CTorvaObject& p = GetObjectConst(program);
        // A call yields parameters only when its program child has an uplink, because the uplink
        // supplies the model and object ids of the called program.
        if (program == -1 || !p.HasUplink())
            continue;
        const int usingList = FindChildBySymbol(call, SYM_USING);
        if (usingList == -1)
            continue;
        for (int j = 0; j < GetChildCount(usingList); ++j)
        {
            const int item = GetLinkedObject(GetFirstChild(GetChild(usingList, j)));
            // A skipped argument still uses up its position. If the second of three arguments
            // resolves to no item, the other two are recorded at positions 0 and 2, which keeps
            // them in step with the formal parameters.
            if (item == -1)
                continue;
            CLangParmActual record;
            record.idModelCalled = p.GetUplink().GetModelId();
            record.idObjCalled = p.GetUplink().GetObjectId();
            record.iPosition = j;
            record.idModelItem = GetModelId();
            record.idObjItem = item;
            record.iKind = 2;
            record.iReserved = 0;
            record.idModelStat = GetModelId();
            record.idObjStat = call;
            parms.Add(record);
        }
    }
}

void CCobolModel::CollectFormalParameters(CStdArray<CLangParmFormal>& parms)
{
    parms.RemoveAll();
    // Only the first procedure division found is read for formal parameters. Without one the list
    // stays empty, since it was cleared above.
    const CStdArray<int> divisions = Users(SYM_DIVISION_PROCEDURE);
    if (divisions.IsEmpty())
        return;
    const int program = FindChildBySymbol(GetRoot(), SYM_PROGRAM);
    CStdArray<int> formals;
    FindChildrenBySymbol(divisions[0], SYM_PARM_FORMAL, formals, true);
    for (int i = 0; i < formals.GetSize(); ++i)
    {
        const int item = GetLinkedObject(GetFirstChild(formals[i]));
        if (item == -1)
            continue;
        CLangParmFormal record;
        record.idModelProgram = GetModelId();
        record.idObjProgram = program;
        // Zero-based like the position of an actual parameter, and likewise counted over
        // unresolved entries, so the two lists can be matched by this number.
        record.iPosition = i;
        record.idModelItem = GetModelId();
        record.idObjItem = item;
        record.iKind = 2;
        parms.Add(record);
    }
}

// ---- data transfers ---------------------------------------------------------------------------------

namespace {

// Fills a complete transfer record. In this code kind 0 is used for MOVE, READ INTO and WRITE
// FROM, kind 1 for arithmetic, and kind 2, which CollectMoveTransfers sets itself, for a MOVE into
// a substring.
CLangDataTransfer MakeTransfer(int kind, int statement, int modelFrom, int from, int modelTo, int to)
{
    CLangDataTransfer t;
    t.iType = kind;
    t.idStat = statement;
    t.idModelFrom = modelFrom;
    t.idObjFrom = from;
    t.idModelTo = modelTo;
    t.idObjTo = to;
    return t;
}

} // namespace

// Records every source against every target, so two sources and three targets give six transfers,
// and an empty list on either side gives none. Links are resolved here, so callers pass the
// referenced objects as they found them.
void CCobolModel::AddTransferPairs(int statement, int kind, const CStdArray<int>& sources,
                                   const CStdArray<int>& targets, CStdArray<CLangDataTransfer>& transfers)
{
    for (int source : sources)
        for (int target : targets)
            transfers.Add(MakeTransfer(kind, statement, GetModelId(), GetLinkedObject(source), GetModelId(),
                                       GetLinkedObject(target)));
}

// Pairs the items of two groups by name for arithmetic with CORRESPONDING. Only variables declared
// directly under each group are compared, unlike the MOVE case, which descends through all levels.
// If either group cannot be resolved, nothing is added.
void CCobolModel::CollectCorrespondingPairs(int statement, int fromSymbol, int toSymbol, int kind,
                                            CStdArray<CLangDataTransfer>& transfers)
{
    const int g1 = GetLinkedObject(GetFirstReferencedObject(FindChildBySymbol(statement, fromSymbol)));
    const int g2 = GetLinkedObject(GetFirstReferencedObject(FindChildBySymbol(statement, toSymbol)));
    if (g1 == -1 || g2 == -1)
        return;
    for (int s : GetObjectConst(g1).GetSubObjects())
    {
        if (!IsDeclaration(s) || !HasSymbol(s, SYM_VARIABLE))
            continue;
        for (int t : GetObjectConst(g2).GetSubObjects())
            if (IsDeclaration(t) && HasSymbol(t, SYM_VARIABLE) && HaveEqualNames(s, t))
                transfers.Add(MakeTransfer(kind, statement, GetModelId(), s, GetModelId(), t));
    }
}

// Shared by ADD and SUBTRACT, which differ only in the symbols that mark the operands and the
// targets. It returns true even when no pair results, for example when all operands are literals.
bool CCobolModel::CollectArithmeticTransfers(int x, int operandSymbol, int targetSymbol,
                                             CStdArray<CLangDataTransfer>& transfers)
{
    if (FindChildBySymbol(x, SYM_CORRESPONDING) != -1)
    {
        CollectCorrespondingPairs(x, operandSymbol, targetSymbol, 1, transfers);
        return true;
    }
    CStdArray<int> sources;
    CStdArray<int> targets;
    CollectReferencedObjects(FindChildBySymbol(x, operandSymbol), sources);
    CStdArray<int> givings;
    FindChildrenBySymbol(x, SYM_GIVING, givings, true);
    if (givings.IsEmpty())
        CollectReferencedObjects(FindChildBySymbol(x, targetSymbol), targets);
    else
    {
        // With GIVING, the item after TO or FROM is only read, so it becomes a source. ADD A TO B
        // GIVING C records A to C and B to C, while ADD A TO B records A to B.
        const int extra = GetFirstReferencedObject(FindChildBySymbol(x, targetSymbol));
        if (extra != -1)
            sources.Add(extra);
        for (int giving : givings)
        {
            const int t = GetFirstReferencedObject(giving);
            if (t != -1)
                targets.Add(t);
        }
    }
    AddTransferPairs(x, 1, sources, targets, transfers);
    return true;
}

bool CCobolModel::CollectMoveTransfers(int s, CStdArray<CLangDataTransfer>& transfers)
{
    if (FindChildBySymbol(s, SYM_CORRESPONDING) != -1)
    {
        const int b = GetLinkedObject(GetFirstReferencedObject(FindChildBySymbol(s, SYM_FROM)));
        const int k = GetLinkedObject(GetFirstReferencedObject(FindChildBySymbol(s, SYM_TO)));
        if (b == -1 || k == -1)
            return true;
        // Collects the path of each declared variable below a group, relative to that group.
        // Removing the group's own path makes items of differently named groups comparable: X in A
        // in G1 and X in A in G2 both become A, X.
        const auto collect = [&](int group, CStdArray<CTorvaHyperPath>& paths) {
            CTorvaHyperPath prefix;
            prefix.Build(group, *this, false);
            CStdArray<int> items;
            FindDescendantsBySymbol(group, SYM_VARIABLE, items, true);
            for (int item : items)
            {
                if (item == group || !IsDeclaration(item))
                    continue;
                CTorvaHyperPath path;
                path.Build(item, *this, false);
                path.RemovePrefix(prefix);
                paths.Add(path);
            }
        };
        CStdArray<CTorvaHyperPath> pb;
        CStdArray<CTorvaHyperPath> pc;
        collect(b, pb);
        collect(k, pc);
        for (const CTorvaHyperPath& from : pb)
            for (const CTorvaHyperPath& to : pc)
            {
                // Equal lengths are required before the names are compared level by level, as the
                // loop below uses one index for both paths.
                if (from.GetCount() != to.GetCount() || from.IsEmpty())
                    continue;
                bool bEqual = true;
                for (int i = 0; i < from.GetCount() && bEqual; ++i)
                    bEqual = HaveEqualNames(from.GetIds()[i], to.GetIds()[i]);
                if (!bEqual)
                    continue;
                const int last1 = from.GetLastId();
                const int last2 = to.GetLastId();
                // When both items have variables below them they are groups, and their matching
                // members form pairs of their own. A transfer for the groups too would count the
                // same data twice. A pair with only one group is kept.
                if (FindChildBySymbol(last1, SYM_VARIABLE) != -1 && FindChildBySymbol(last2, SYM_VARIABLE) != -1)
                    continue;
                transfers.Add(MakeTransfer(0, s, GetModelId(), last1, GetModelId(), last2));
            }
        return true;
    }
    if (GetChildCount(s) == 0)
        return false;
    // The caller's list may already hold transfers of other statements. Remembering its size lets
    // the later steps complete or drop only the entries added here: with 5 entries before, MOVE A
    // TO B C works on indexes 5 and 6.
    const int start = transfers.GetSize();
    int source = -1;
    for (int sub : GetObjectConst(s).GetSubObjects())
    {
        if (HasSymbol(sub, SYM_FROM))
            source = GetLinkedObject(GetFirstReferencedObject(GetFirstChild(sub)));
        else if (HasSymbol(sub, SYM_TO))
        {
            const int first = GetFirstChild(sub);
            const int target = GetFirstReferencedObject(first);
            if (target == -1)
                continue;
            CLangDataTransfer t;
            // The kind depends on the outermost object of the target, while the recorded item is
            // the variable referenced within it. A substring target therefore names the whole
            // item, and kind 2 marks the difference.
            t.iType = HasSymbol(first, SYM_OP_SUBSTRING) ? 2 : 0;
            t.idObjTo = GetLinkedObject(target);
            t.idModelTo = GetModelId();
            transfers.Add(t);
        }
    }
    if (source == -1)
    {
        // A move from a literal or an unknown item moves no data item:
        // the half-made transfers go again.
        transfers.SetSize(start);
        return false;
    }
    // The source is filled in only after all children have been visited, so the result does not
    // depend on whether FROM or TO comes first among them.
    for (int i = start; i < transfers.GetSize(); ++i)
    {
        CLangDataTransfer& t = transfers[i];
        t.idStat = s;
        t.idModelFrom = GetModelId();
        t.idObjFrom = source;
    }
    return true;
}

// Appends the transfers of one statement. A true result does not promise that anything was added:
// a COMPUTE from literals alone returns true with no new entry.
bool CCobolModel::CollectDataTransfers(int x, CStdArray<CLangDataTransfer>& transfers)
{
    // Embedded SQL statements are recognised by their language id and handled by the SQL helper
    // before the COBOL symbols are looked at. An id of -1 switches this branch off.
    if (m_iSqlLanguage != -1 && GetObjectConst(x).GetLanguageId() == m_iSqlLanguage)
        return m_pSql->CollectDataTransfers(*this, x, transfers);
    switch (GetSymbolId(x))
    {
    case SYM_STAT_ADD:
        return CollectArithmeticTransfers(x, SYM_ADD, SYM_TO, transfers);
    case SYM_STAT_SUBTRACT:
        return CollectArithmeticTransfers(x, SYM_SUBTRACT, SYM_FROM, transfers);
    case SYM_STAT_COMPUTE:
    {
        CStdArray<int> sources;
        CollectReferencedObjects(FindChildBySymbol(x, SYM_EXPR_RHS), sources);
        CStdArray<int> lhs;
        FindChildrenBySymbol(x, SYM_EXPR_LHS, lhs, true);
        CStdArray<int> targets;
        // Each left-hand side contributes one target, its first referenced object, so COMPUTE A B
        // = C + D gives four transfers: C and D each to A and to B.
        for (int l : lhs)
            if (GetFirstReferencedObject(l) != -1)
                targets.Add(GetFirstReferencedObject(l));
        AddTransferPairs(x, 1, sources, targets, transfers);
        return true;
    }
    case SYM_STAT_DIVIDE:
    case SYM_STAT_MULTIPLY:
    {
        const bool bDivide = GetSymbolId(x) == SYM_STAT_DIVIDE;
        const int operand = FindChildBySymbol(x, bDivide ? SYM_DIVIDE : SYM_MULTIPLY);
        const int other = FindChildBySymbol(x, bDivide ? SYM_INTO : SYM_BY);
        CStdArray<int> givings;
        FindChildrenBySymbol(x, SYM_GIVING, givings, true);
        CStdArray<int> sources;
        CStdArray<int> targets;
        const auto addFirst = [&](CStdArray<int>& list, int child) {
            const int r = GetFirstReferencedObject(child);
            if (child != -1 && r != -1)
                list.Add(r);
        };
        addFirst(sources, operand);
        // Without GIVING the second operand is overwritten: DIVIDE A INTO B records A to B.
        if (givings.IsEmpty())
            CollectReferencedObjects(other, targets);
        else
        {
            if (bDivide)
            {
                // The second operand of a DIVIDE may follow either BY or INTO, so both are tried,
                // and addFirst ignores the one that is absent.
                addFirst(sources, FindChildBySymbol(x, SYM_BY));
                addFirst(sources, FindChildBySymbol(x, SYM_INTO));
            }
            else
                addFirst(sources, FindChildBySymbol(x, SYM_BY));
            for (int giving : givings)
                addFirst(targets, giving);
            // The remainder is a further result of the same operands. DIVIDE A BY B GIVING C
            // REMAINDER D records A and B each to C and to D.
            if (bDivide)
                addFirst(targets, FindChildBySymbol(x, SYM_REMAINDER));
        }
        AddTransferPairs(x, 1, sources, targets, transfers);
        return true;
    }
    case SYM_STAT_MOVE:
        return CollectMoveTransfers(x, transfers);
    case SYM_STAT_READ:
    {
        const int into = FindChildBySymbol(x, SYM_INTO);
        if (into == -1)
            return false;
        const int description = GetLinkedObject(GetFirstChild(x));
        // The source of READ INTO is the record directly after the file description, the same
        // first record whose storage CreateDataView lets the later ones share.
        const int record = GetNextSibling(description);
        if (description == -1 || !HasSymbol(record, SYM_VARIABLE))
            return false;
        const int target = GetLinkedObject(GetFirstReferencedObject(into));
        transfers.Add(MakeTransfer(0, x, GetObjectConst(record).GetModelId(), record,
                                   GetObjectConst(target).GetModelId(), target));
        return true;
    }
    case SYM_STAT_WRITE:
    {
        const int from = FindChildBySymbol(x, SYM_FROM);
        if (from == -1)
            return false;
        const int source = GetLinkedObject(GetFirstReferencedObject(from));
        // WRITE names the record itself, so the first child leads straight to the target. The
        // model ids come from the linked objects rather than from this model, as for READ.
        const int target = GetLinkedObject(GetFirstChild(x));
        transfers.Add(MakeTransfer(0, x, GetObjectConst(source).GetModelId(), source,
                                   GetObjectConst(target).GetModelId(), target));
        return true;
    }
    default:
        return false;
    }
}
