// CCobolModel: the answers to the kernel's and the language layer's
// questions (linkable objects, relevant nodes, statements, decisions,
// categories, files, records and accesses).
#include "languages/cobol/CobolModel.h"

#include "languages/cobol/CobolEmbeddedSql.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangArrays.h"

// Answers questions about a COBOL model from the symbol of an object, its place in the tree and
// its links. The simpler queries test or switch on the symbol and pass what they don't settle to a
// base class, to the SQL helper or to a neutral answer such as -1 or false. The file queries work
// from a SYM_LOG_FILE object, which CollectLogicalFiles gathers program by program. From it they
// look for a SYM_FILE beside it and follow that link to a description whose records are its next
// siblings. Without a SYM_FILE they go by the statements that refer to the logical file.
bool CCobolModel::IsLinkable(int object) const
{
    const CTorvaObject& o = GetObjectConst(object);
    // Only references are refused here; a declaration with one of these symbols still gets the
    // base class's answer.
    if (o.IsReference() && (o.GetSymbolId() == SYM_VARIABLE || o.GetSymbolId() == SYM_OP_ACCESS))
        return false;
    return CTorvaModel::IsLinkable(object);
}

void CCobolModel::NormalizeCase(int object, CStdString& text)
{
    // The first character alone decides, and the emptiness test must come before it is read.
    const bool bLiteral = !text.IsEmpty() && (text[0] == '\'' || text[0] == '"');
    // A quoted name directly under a SYM_LOG_FILE keeps its case as written. Unquoted names and
    // literals anywhere else go through the base class's normalization.
    if (bLiteral && GetObjectConst(object).IsIdentifierValue() && GetSymbolId(GetParent(object)) == SYM_LOG_FILE)
        return;
    CLegacyModel::NormalizeCase(object, text);
}

bool CCobolModel::IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter)
{
    const CTorvaNode& n = view.GetNodeConst(node);
    // With the filter on, this answer is final: none of the language, scope or reference tests
    // below can add a node.
    if (bFilter)
        return n.IsDeclaration() && (n.idSym == SYM_PROGRAM || n.idSym == SYM_ENTRY || n.idSym == SYM_LOG_FILE);
    // The test against -1 keeps a node without a language from matching a language index that is
    // itself -1.
    if (n.idLang != -1 && (n.idLang == m_iSqlLanguage || n.idLang == m_iDliLanguage))
        return true;
    if (n.IsReference() || n.IsScope())
    {
        // This stands before the test for a missing declaration, so within these two scopes a
        // reference counts even when it is resolved.
        const int scope = view.GetNodeConst(view.FindScopeNode(node)).idSym;
        if (scope == SYM_UNISYS_FIND || scope == SYM_UNISYS_FIND_KEY)
            return true;
    }
    // From here on only references that found no declaration can be relevant.
    if (!n.IsReference() || n.HasDeclaration())
        return false;
    switch (n.idSym)
    {
    case SYM_PROGRAM:
    case SYM_RECORD:
    case SYM_AREA:
    case SYM_SCHEMA:
    case SYM_SET:
    case SYM_SUBSCHEMA:
    case SYM_MAP:
        return true;
    case SYM_VARIABLE:
        // An unresolved variable matters only in a model whose symbol table has SYM_SCHEMA in use;
        // otherwise it is passed over.
        return GetSymbolTable().GetSymbolConst(SYM_SCHEMA).IsUsed();
    default:
        return false;
    }
}

bool CCobolModel::IsCommentable(int object)
{
    return GetObjectConst(object).IsDeclaration() || IsStatement(object);
}

bool CCobolModel::IsStatement(int object) const
{
    const int s = GetSymbolId(object);
    if (s == SYM_EXEC_CICS || s == SYM_EXEC_SQL)
        return true;
    // The branches are ruled out before the name test, so they are no statements whatever their
    // symbol's name is. IsCommentable therefore refuses them too unless they are declarations,
    // while IsDecision still counts them.
    if (s == SYM_WHEN || s == SYM_WHEN_OTHER)
        return false;
    // The table lookup needs a real symbol index, so an object without a symbol goes straight to
    // the SQL helper.
    if (s != -1)
    {
        if (s == SYM_DLI_EXEC)
            return true;
        // The symbol's name looked up once for the four names.
        const CTorvaSymbolTable& table = GetSymbolTable();
        const int nameId = table.GetSymbolConst(s).idName;
        if (table.IsNameText(nameId, "stat") || table.IsNameText(nameId, "cics-stat") ||
            table.IsNameText(nameId, "idms") || table.IsNameText(nameId, "supra"))
            return true;
    }
    return m_pSql->IsSqlStatement(*this, object);
}

int CCobolModel::GetParameterCount(int object)
{
    return IsProgramUnit(object) ? GetSymbolTable().GetSymbolConst(SYM_PARM_FORMAL).GetUserCount() : 0;
}

bool CCobolModel::IsDecision(int object)
{
    switch (GetSymbolId(object))
    {
    case SYM_STAT_IF:
    case SYM_WHEN:
    case SYM_WHEN_OTHER:
        return true;
    case SYM_STAT_PERFORM:
        // A PERFORM decides something only when it loops on a condition: one with neither an UNTIL
        // nor a VARYING child gives false.
        return FindChildBySymbol(object, SYM_UNTIL) != -1 || FindChildBySymbol(object, SYM_VARYING) != -1;
    default:
        return false;
    }
}

bool CCobolModel::IsIndentedUnder(int object, int enclosing)
{
    const int parent = GetParent(object);
    // Recognizes an IF that stands alone in an ELSE, two levels below it, and answers true
    // whatever the enclosing object is. With a second statement beside the IF the child count is 2
    // and the base class decides.
    if (HasSymbol(object, SYM_STAT_IF) && GetChildCount(parent) == 1 && HasSymbol(GetParent(parent), SYM_ELSE))
        return true;
    return CLangModel::IsIndentedUnder(object, enclosing);
}

bool CCobolModel::IsProgramUnit(int object)
{
    return GetObjectConst(object).IsDeclaration() && HasSymbol(object, SYM_PROGRAM);
}

bool CCobolModel::IsNonEmptyBlock(int object)
{
    const CTorvaObject& o = GetObjectConst(object);
    if (!o.IsDeclaration() || (o.GetSymbolId() != SYM_PARAGRAPH && o.GetSymbolId() != SYM_SECTION))
        return false;
    // Only direct sub-objects are looked at. A paragraph holding nothing but EXIT counts as empty,
    // and the first other statement settles the answer.
    for (int sub : o.GetSubObjects())
        if (IsStatement(sub) && !HasSymbol(sub, SYM_STAT_EXIT))
            return true;
    return false;
}

int CCobolModel::GetCallNodeKind(int object)
{
    switch (GetSymbolId(object))
    {
    case SYM_PROGRAM:
    case SYM_ENTRY:
        return 0;
    case SYM_PARAGRAPH:
    case SYM_SECTION:
        return 1;
    default:
        return -1;
    }
}

int CCobolModel::GetObjectCategory(int object) const
{
    const CTorvaObject& o = GetObjectConst(object);
    switch (o.GetSymbolId())
    {
    case SYM_STAT_MOVE:
        return LANG_CATEGORY_STATEMENT;
    case SYM_STAT_IF:
        return LANG_CATEGORY_IF;
    case SYM_ELSE:
        // An ELSE under any parent other than an IF gets no category.
        return HasSymbol(o.GetParentId(), SYM_STAT_IF) ? LANG_CATEGORY_ELSE : -1;
    case SYM_STAT_EVALUATE:
        return LANG_CATEGORY_VARIANT;
    case SYM_WHEN:
    case SYM_WHEN_OTHER:
        return LANG_CATEGORY_HANDLER;
    case SYM_PARAGRAPH:
    case SYM_SECTION:
        // A paragraph is a loop body (L), a section a block (B); a reference
        // is a jump (J) inside a GO TO, else a call (C) of a PERFORM.
        if (o.IsDeclaration())
            return o.GetSymbolId() == SYM_PARAGRAPH ? LANG_CATEGORY_LOOP : LANG_CATEGORY_BLOCK;
        if (o.IsReference())
            return FindAncestorBySymbol(object, SYM_STAT_GOTO) != -1 ? LANG_CATEGORY_JUMP : LANG_CATEGORY_CALL;
        return -1;
    case SYM_PROGRAM:
    case SYM_ENTRY:
        // A called program or entry: a call that leaves the model (G).
        return o.IsReference() ? LANG_CATEGORY_GOTO : -1;
    case SYM_STAT_OPEN:
    case SYM_STAT_REWRITE:
    case SYM_STAT_READ:
    case SYM_STAT_WRITE:
        return LANG_CATEGORY_OTHER;
    case SYM_STAT_DISPLAY:
        return LANG_CATEGORY_UNIT;
    default:
        return -1;
    }
}

void CCobolModel::GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners)
{
    // Each path below leaves exactly one entry in the array, -1 where there is no owner to name,
    // so a caller can read the first entry without testing the size.
    owners.RemoveAll();
    if (pLinkerView == nullptr)
    {
        owners.Add(-1);
        return;
    }
    // The workspace's view numbers its symbols in its own table: compare by
    // text there, by position in a view of this model.
    const CTorvaSymbolTable* pTable = pLinkerView->GetSymbolTable();
    const bool bOwnTable = pTable == nullptr || pTable == &GetSymbolTable();
    const int viewSymbol = pLinkerView->GetNodeConst(node).idSym;
    const int symbol = bOwnTable
                           ? viewSymbol
                           : GetSymbolTable().FindSymbol(pTable->GetName(viewSymbol), pTable->GetSubname(viewSymbol));
    // The ancestor search compares symbols in the view's numbering, so the program symbol has to
    // be looked up in the view's table when that is not this model's. The lookup may give -1,
    // which is tested before the search.
    const int program =
        bOwnTable ? static_cast<int>(SYM_PROGRAM) : pTable->FindSymbol(CStdString("program"), CStdString());
    switch (viewSymbol == -1 ? -1 : symbol)
    {
    case SYM_VARIABLE:
    case SYM_FILE:
    case SYM_LOG_FILE:
    case SYM_PARAGRAPH:
    case SYM_SECTION:
    case SYM_SYMB_COND:
        owners.Add(program == -1 ? -1 : pLinkerView->FindAncestorWithSymbol(node, program));
        break;
    default:
        owners.Add(-1);
        break;
    }
}

void CCobolModel::CollectLogicalFiles(CStdArray<int>& owners, CStdArray<int>& files)
{
    owners.RemoveAll();
    files.RemoveAll();
    CStdArray<int> found;
    for (int program : Users(SYM_PROGRAM))
    {
        // The users of the symbol include references to a program, such as calls; only a
        // declaration has files of its own.
        if (!GetObjectConst(program).IsDeclaration())
            continue;
        GetSubtreeObjects(program, TORVA_ORDER_PRE, found, true);
        for (int id : found)
            if (id != program && HasSymbol(id, SYM_LOG_FILE))
            {
                // The two arrays run in step: owners[i] is the program under which files[i] was
                // found.
                files.Add(id);
                owners.Add(program);
            }
    }
}

void CCobolModel::CollectFileRecords(int file, CStdArray<int>& records)
{
    records.RemoveAll();
    // The SYM_FILE is sought among the children of the logical file's parent, so it is a sibling
    // of the object passed in.
    const int f = FindChildBySymbol(GetParent(file), SYM_FILE);
    if (f != -1)
    {
        const int description = GetLinkedObject(f);
        // A SYM_FILE whose link leads nowhere leaves the result empty; the search through
        // statements below is not tried instead.
        if (description == -1)
            return;
        // The records are the unbroken run of variable declarations after the description. With
        // the siblings description, A, B, paragraph, C the result is A and B, since the paragraph
        // ends the run.
        for (int r = GetNextSibling(description); r != -1; r = GetNextSibling(r))
        {
            if (!GetObjectConst(r).IsDeclaration() || !HasSymbol(r, SYM_VARIABLE))
                break;
            records.Add(r);
        }
        return;
    }
    CStdArray<int> references;
    GetDownlinks(file, references, true);
    for (int reference : references)
    {
        // The reference stands two levels below its statement, and the FROM or INTO is sought as a
        // direct child of that statement. FROM wins when both are there.
        const int statement = GetParent(GetParent(reference));
        int holder = FindChildBySymbol(statement, SYM_FROM);
        if (holder == -1)
            holder = FindChildBySymbol(statement, SYM_INTO);
        const int record = GetLinkedObject(GetFirstChild(holder));
        // A record used by several statements is listed once, at its first appearance.
        if (holder != -1 && record != -1 && LangFind(records, record) == -1)
            records.Add(record);
    }
}

void CCobolModel::CollectFileAccesses(int file, CStdArray<int>& statements, CStdArray<int>& kinds,
                                      CStdArray<int>& records)
{
    // The three arrays run in step, one row per access. The kinds are 0 close, 1 write, 2 delete,
    // 3 open, 4 read, 5 rewrite and -1 for a statement of another sort, which still gets its row.
    statements.RemoveAll();
    kinds.RemoveAll();
    records.RemoveAll();
    const int f = FindChildBySymbol(GetParent(file), SYM_FILE);
    if (f == -1)
    {
        CStdArray<int> references;
        GetDownlinks(file, references, true);
        for (int reference : references)
        {
            const int statement = GetParent(GetParent(reference));
            int holder = FindChildBySymbol(statement, SYM_FROM);
            if (holder == -1)
                holder = FindChildBySymbol(statement, SYM_INTO);
            const int record = GetLinkedObject(GetFirstChild(holder));
            // A statement gives no row when it has neither FROM nor INTO, or when the object named
            // there is linked to no record.
            if (holder == -1 || record == -1)
                continue;
            int kind = -1;
            switch (GetSymbolId(statement))
            {
            case SYM_CICS_DELETE:
                kind = 2;
                break;
            case SYM_CICS_READ:
            case SYM_CICS_READ_NEXT:
                kind = 4;
                break;
            case SYM_CICS_REWRITE:
                kind = 5;
                break;
            case SYM_CICS_WRITE:
                kind = 1;
                break;
            default:
                break;
            }
            statements.Add(statement);
            kinds.Add(kind);
            records.Add(record);
        }
        return;
    }
    const int description = GetLinkedObject(f);
    if (description == -1)
        return;
    CStdArray<int> list;
    for (int r = GetNextSibling(description); r != -1 && HasSymbol(r, SYM_VARIABLE); r = GetNextSibling(r))
        list.Add(r);
    // Must be taken before the description joins the list. A file without records uses the
    // description itself as its record.
    const int firstRecord = list.IsEmpty() ? description : list[0];
    // The description goes last so that the loop can tell it from the records by its index alone.
    list.Add(description);
    for (int i = 0; i < list.GetSize(); ++i)
    {
        const int e = list[i];
        // The downlinks of every model: the statement is the linking
        // object's parent in this model only when the link stays here.
        for (const CTorvaHyperLink& link : GetObjectConst(e).GetDownlinks())
        {
            if (!link.IsInModel(GetModelId()))
                continue;
            // Here the linking object is a direct child of its statement, one level up rather than
            // the two of the branch above.
            const int statement = GetParent(link.GetObjectId());
            int kind = -1;
            switch (GetSymbolId(statement))
            {
            case SYM_STAT_CLOSE:
                kind = 0;
                break;
            case SYM_STAT_WRITE:
                kind = 1;
                break;
            case SYM_STAT_DELETE:
                kind = 2;
                break;
            case SYM_STAT_OPEN:
                kind = 3;
                break;
            case SYM_STAT_READ:
                kind = 4;
                break;
            case SYM_STAT_REWRITE:
                kind = 5;
                break;
            default:
                break;
            }
            statements.Add(statement);
            kinds.Add(kind);
            // An access that names the file rather than a record is booked on the first record.
            // With the list A, B, description, a link to B gives B, while one to the description,
            // at index 2, gives A.
            records.Add(i == list.GetSize() - 1 ? firstRecord : e);
        }
    }
}
