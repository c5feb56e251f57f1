// CSqlModel: vocabulary and the SQL answers to the language-model hooks.
#include "languages/sql/SqlModel.h"

#include "languages/sql/SqlAddIn.h"
#include "languages/sql/SqlLinker.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangNode.h"

namespace {

// Builds SQL models from parse trees and answers questions about their objects and linker nodes,
// mainly by comparing symbol ids. CreateFromParser sets the order of work: base build, repair by
// CSqlAddIn, then CSqlLinker if asked. IsLinkable, IsNodeRelevant and GetOwnerNodes tell which
// objects and nodes count and who owns them, while OnLinked follows the finished links to size the
// columns of views. The two name arrays are indexed by the same ids that the comparisons use, so
// the order of their entries matters as much as their text. Object tests such as IsDecision answer
// false for an invalid id.
const char* const kSymbols[SQL_SYMBOL_COUNT] = {
#define SQL_SYMBOL(id, text) text,
#include "languages/sql/SqlSymbols.def"
#undef SQL_SYMBOL
};

// The SQL_VAL_ constants come from the same list, so entry n here is the text of the constant with
// value n. The assertion below notices an added or removed line, but not two lines that changed
// places.
const char* const kValues[SQL_VALUE_COUNT] = {
#define SQL_VALUE(id, text) text,
#include "languages/sql/SqlValues.def"
#undef SQL_VALUE
};

// Saved models hold ids into these lists: their lengths are fixed.
static_assert(SQL_SYMBOL_COUNT == 128 && SQL_VALUE_COUNT == 19, "the SQL vocabulary has 128 symbols and 19 values");

} // namespace

CSqlModel::CSqlModel()
{
    // Clear runs before the two setters, so the case options hold whatever the base leaves in
    // them. Clear() below repeats these steps and has to stay in step with them.
    CLangModel::Clear();
    SetCaseSensitive(false);
    SetLowerCase(false);
}

// The base is default-constructed and then assigned, so copy construction, assignment and Clone
// all copy through CLangModel::operator=.
CSqlModel::CSqlModel(const CSqlModel& other) : CLangModel()
{
    CLangModel::operator=(other);
}

CSqlModel& CSqlModel::operator=(const CSqlModel& other)
{
    if (this != &other)
        CLangModel::operator=(other);
    return *this;
}

CSqlModel::~CSqlModel() = default;

// Returns a new, empty model of the same class; the caller owns it.
CTorvaModel* CSqlModel::CreateModel() const
{
    return new CSqlModel();
}

CTorvaModel* CSqlModel::Clone() const
{
    // Built empty first and then assigned, so the copy takes its content from operator=. The
    // caller owns the result.
    CSqlModel* pCopy = new CSqlModel();
    *pCopy = *this;
    return pCopy;
}

void CSqlModel::Clear()
{
    CLangModel::Clear();
    SetCaseSensitive(false);
    SetLowerCase(false);
}

// Appends in array order; that order is what makes a name's position equal to its SQL_SYM_
// constant.
void CSqlModel::GetSymbolNames(CStringArray& names) const
{
    for (const char* s : kSymbols)
        names.Add(CStdString(s));
}

void CSqlModel::GetValueNames(CStringArray& names) const
{
    for (const char* s : kValues)
        names.Add(CStdString(s));
}

void CSqlModel::CreateFromParser(const CRumaParseTree& tree, int languageId, const CStdString& sourcePath, bool bLink)
{
    // The last argument keeps the base from linking. The repair below changes the model, and links
    // have to be made on the repaired tree.
    CLangModel::CreateFromParser(tree, languageId, sourcePath, false);
    CSqlAddIn addIn;
    addIn.ProcessModel(*this, languageId, true);
    // A model without a root has nothing to link, so the linker is not even created.
    if (bLink && GetRoot() != -1)
    {
        CSqlLinker linker;
        linker.LinkModel(*this);
    }
}

// For a symbol such as "sql-stat::create" this gives "sql-stat", which lets one comparison cover a
// whole family of statements or expressions.
CStdString CSqlModel::GetSymbolNamePart(int object) const
{
    return GetSymbolTable().GetName(GetSymbolId(object));
}

bool CSqlModel::IsLinkable(int object) const
{
    if (!IsValidObjectId(object))
        return false;
    const int symbol = GetSymbolId(object);
    if (symbol == SQL_SYM_ORDER_BY)
        return true;
    // A function or procedure declared inside a package without a code block is only a heading, so
    // it takes no part in linking. The same declaration with a code block, or outside a package,
    // goes on to the base rule.
    if (IsDeclaration(object) && (symbol == SQL_SYM_FUNCTION || symbol == SQL_SYM_PROCEDURE) &&
        FindAncestorBySymbol(object, SQL_SYM_PACKAGE) != -1 && FindChildBySymbol(object, SQL_SYM_CODE_BLOCK) == -1)
        return false;
    return CLangModel::IsLinkable(object);
}

bool CSqlModel::IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter)
{
    const CTorvaNode& n = view.GetNodeConst(node);
    if (n.idSym == SQL_SYM_ORDER_BY)
        return true;
    // The SQL rules below are for connections, and for declarations when bFilter is set. Any other
    // node, for example a declaration without the filter, is judged by the base class.
    if (!n.IsConnection() && !(n.IsDeclaration() && bFilter))
        return CLangModel::IsNodeRelevant(view, node, bFilter);
    // Gives -1 for a node without a valid base, so the comparisons below simply fail at the top of
    // the tree.
    auto symbolOf = [&](int id) { return view.IsValidNodeId(id) ? view.GetNodeConst(id).idSym : -1; };
    const int base = n.idNodeBase;
    const int baseBase = view.IsValidNodeId(base) ? view.GetNodeConst(base).idNodeBase : -1;
    switch (n.idSym)
    {
    case SQL_SYM_ATTRIBUTE:
        if (symbolOf(base) == SQL_SYM_VIEW)
            return true;
        if (symbolOf(base) == SQL_SYM_SELECT && symbolOf(baseBase) == SQL_SYM_CURSOR)
            return true;
        // A column two levels below a view counts only if the view names no columns itself. In
        // CREATE VIEW V (A) AS SELECT B, the attribute A directly under V counts and B does not;
        // without the list (A), B does. GetOwnerNodes applies the same test.
        if (symbolOf(baseBase) == SQL_SYM_VIEW)
            return view.FindSubNode(baseBase, SQL_SYM_ATTRIBUTE) == -1;
        return false;
    case SQL_SYM_CONSTANT:
    case SQL_SYM_VARIABLE:
    {
        // Members of a package or type count at once. Any other constant or variable must have a
        // valid object with a property child that marks it as a system variable.
        if (symbolOf(base) == SQL_SYM_PACKAGE || symbolOf(base) == SQL_SYM_TYPE)
            return true;
        if (!IsValidObjectId(n.idObj))
            return false;
        CIntArray properties;
        FindChildrenBySymbol(n.idObj, SQL_SYM_PROPERTY, properties, true);
        for (int p : properties)
            if (GetValueId(p) == SQL_VAL_SYSTEM_VARIABLE)
                return true;
        return false;
    }
    case SQL_SYM_CURSOR:
    case SQL_SYM_DATABASE:
    case SQL_SYM_DATABASE_LINK:
    case SQL_SYM_FIELD:
    case SQL_SYM_FUNCTION:
    case SQL_SYM_PACKAGE:
    case SQL_SYM_PROCEDURE:
    case SQL_SYM_SEGMENT:
    case SQL_SYM_SEQUENCE:
    case SQL_SYM_TABLE:
    case SQL_SYM_TRIGGER:
    case SQL_SYM_VIEW:
    case SQL_SYM_TYPE:
        return true;
    default:
        return false;
    }
}

bool CSqlModel::IsCommentable(int object)
{
    if (!IsValidObjectId(object))
        return false;
    if (IsDeclaration(object))
        return true;
    const CStdString name = GetSymbolNamePart(object);
    return name == "sql-stat" || name == "plsql-stat";
}

bool CSqlModel::IsStatement(int object) const
{
    if (!IsValidObjectId(object))
        return false;
    const CStdString name = GetSymbolNamePart(object);
    return name == "sql-stat" || name == "plsql-stat";
}

void CSqlModel::CreateDataView()
{
    // Reset comes first so that carriers of an earlier data view do not mix with the new ones.
    GetDataView().Reset();
    CSqlAddIn().BuildSqlDataView(*this);
}

void CSqlModel::InitDataCarrier(int carrier)
{
    CSqlAddIn().SetCarrierType(*this, carrier);
}

int CSqlModel::GetParameterCount(int object)
{
    if (!IsValidObjectId(object))
        return 0;
    CIntArray parms;
    // The answer is the count that the search returns; the collected list itself is not used.
    return FindChildrenBySymbol(object, SQL_SYM_PARM, parms, true);
}

bool CSqlModel::IsDecision(int object)
{
    if (!IsValidObjectId(object))
        return false;
    switch (GetSymbolId(object))
    {
    // ELSE is a decision of its own, so an IF with an ELSE counts as two.
    case SQL_SYM_ELSE:
    case SQL_SYM_STAT_FOR:
    case SQL_SYM_STAT_FORALL:
    case SQL_SYM_PLSQL_IF:
    case SQL_SYM_STAT_LOOP:
    case SQL_SYM_STAT_WHENEVER:
    case SQL_SYM_STAT_WHILE:
        return true;
    default:
        return false;
    }
}

bool CSqlModel::IsProgramUnit(int object)
{
    if (!IsValidObjectId(object))
        return false;
    const CTorvaObject& o = GetObjectConst(object);
    // A reference to a package is not a unit; the object has to be a declaration or a connection.
    return GetSymbolId(object) == SQL_SYM_PACKAGE && (o.IsConnection() || o.IsDeclaration());
}

bool CSqlModel::IsNonEmptyBlock(int object)
{
    if (!IsValidObjectId(object) || !IsDeclaration(object))
        return false;
    const int symbol = GetSymbolId(object);
    return symbol == SQL_SYM_FUNCTION || symbol == SQL_SYM_PROCEDURE || symbol == SQL_SYM_TRIGGER;
}

bool CSqlModel::IsExpression(int object) const
{
    return IsValidObjectId(object) && GetSymbolNamePart(object) == "sql-expr";
}

int CSqlModel::GetCallNodeKind(int object)
{
    if (!IsValidObjectId(object))
        return -1;
    const int symbol = GetSymbolId(object);
    return symbol == SQL_SYM_FUNCTION || symbol == SQL_SYM_PROCEDURE || symbol == SQL_SYM_TRIGGER ? 1 : -1;
}

bool CSqlModel::CollectDataTransfers(int object, CStdArray<CLangDataTransfer>& transfers)
{
    return CSqlAddIn().CollectDataTransfers(*this, object, transfers);
}

int CSqlModel::GetObjectCategory(int object) const
{
    if (!IsValidObjectId(object))
        return -1;
    const CTorvaObject& o = GetObjectConst(object);
    switch (GetSymbolId(object))
    {
    case SQL_SYM_FUNCTION:
    case SQL_SYM_PROCEDURE:
        if (o.IsDeclaration())
            return LANG_CATEGORY_BLOCK;
        return o.IsReference() ? LANG_CATEGORY_CALL : -1;
    case SQL_SYM_PACKAGE:
    case SQL_SYM_SCRIPT:
        return o.IsDeclaration() ? LANG_CATEGORY_BLOCK : -1;
    case SQL_SYM_ELSE:
    {
        const int parent = GetParent(object);
        // An ELSE gets its category only directly below a PL/SQL IF; under another parent it has
        // none.
        return IsValidObjectId(parent) && GetSymbolId(parent) == SQL_SYM_PLSQL_IF ? LANG_CATEGORY_ELSE : -1;
    }
    case SQL_SYM_STAT_ASSIGN:
    case SQL_SYM_STAT_CLOSE:
    case SQL_SYM_STAT_FETCH:
    case SQL_SYM_STAT_OPEN:
    case SQL_SYM_STAT_RETURN:
        return LANG_CATEGORY_STATEMENT;
    case SQL_SYM_STAT_DELETE:
    case SQL_SYM_STAT_INSERT:
    case SQL_SYM_STAT_LOAD:
    case SQL_SYM_STAT_SELECT:
    case SQL_SYM_STAT_UPDATE:
        return LANG_CATEGORY_OTHER;
    case SQL_SYM_STAT_FOR:
    case SQL_SYM_STAT_FORALL:
    case SQL_SYM_STAT_LOOP:
    case SQL_SYM_STAT_WHILE:
        return LANG_CATEGORY_WHILE;
    case SQL_SYM_PLSQL_IF:
    case SQL_SYM_STAT_WHENEVER:
        return LANG_CATEGORY_IF;
    default:
        return -1;
    }
}

// Always leaves one entry in owners, with -1 standing for no owner, so the caller can read
// owners[0] without testing the size.
void CSqlModel::GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners)
{
    owners.RemoveAll();
    if (pLinkerView == nullptr || !pLinkerView->IsValidNodeId(node))
    {
        owners.Add(-1);
        return;
    }
    const CTorvaLinkerView& view = *pLinkerView;
    const int base = view.GetNodeConst(node).idNodeBase;
    const int symBase = view.IsValidNodeId(base) ? view.GetNodeConst(base).idSym : -1;
    const int baseBase = view.IsValidNodeId(base) ? view.GetNodeConst(base).idNodeBase : -1;
    const int symBaseBase = view.IsValidNodeId(baseBase) ? view.GetNodeConst(baseBase).idSym : -1;
    owners.Add(symBase == SQL_SYM_PACKAGE || symBase == SQL_SYM_TABLE ? base : -1);
    if (view.GetNodeConst(node).idSym != SQL_SYM_ATTRIBUTE)
        return;
    if (symBase == SQL_SYM_VIEW)
        owners[0] = base;
    // Without a column list of its own, the view owns the columns of its query, which lie two
    // levels below it. This replaces the -1 entered above.
    if (symBaseBase == SQL_SYM_VIEW && view.FindSubNode(baseBase, SQL_SYM_ATTRIBUTE) == -1)
        owners[0] = baseBase;
}

void CSqlModel::OnLinked(CTorvaLinkerView* pLinkerView)
{
    if (pLinkerView == nullptr)
        return;
    // The view's nodes are sorted for the first lookup only: most models
    // define no view, and the workspace's view is large.
    CIntArray sorted;
    bool bSorted = false;
    CLangDataView& data = GetDataView();
    for (int c = 0; c < data.GetCarrierCount(); ++c)
    {
        CLangDataCarrier& carrier = data.GetCarrier(c);
        const int o = carrier.idObj;
        // Only a carrier with a valid base carrier goes on; the test below then keeps just
        // attributes whose base carrier stands for a view.
        if (!IsValidObjectId(o) || !data.IsValidCarrier(carrier.idBase))
            continue;
        const int p = data.GetCarrier(carrier.idBase).idObj;
        if (!IsValidObjectId(p) || GetSymbolId(o) != SQL_SYM_ATTRIBUTE || GetSymbolId(p) != SQL_SYM_VIEW)
            continue;
        const int parent = GetParent(o);
        if (!IsValidObjectId(parent))
            continue;
        int column = -1;
        if (GetSymbolId(parent) == SQL_SYM_COLUMNS)
        {
            column = o;
        }
        else if (GetSymbolId(parent) == SQL_SYM_VIEW)
        {
            // The view's named columns are matched to the select list by position: an attribute at
            // child position 1 takes column 0, one at position 2 takes column 1. Position 0 and
            // positions past the end of the select list are skipped.
            const int k = FindChildPosition(parent, o);
            const int def = FindChildBySymbol(parent, SQL_SYM_TABLE_DEF);
            const int select = def != -1 ? FindChildBySymbol(def, SQL_SYM_SELECT) : -1;
            const int columns = select != -1 ? FindChildBySymbol(select, SQL_SYM_COLUMNS) : -1;
            if (columns == -1 || k < 1 || k - 1 >= GetChildCount(columns))
                continue;
            column = GetChild(columns, k - 1);
        }
        else
        {
            continue;
        }
        // Child 1 of a column is its expression. Only an expression with a link leads to a
        // declaration, so computed columns without one keep their length.
        const int expression = GetChild(column, 1);
        if (!IsValidObjectId(expression) || !GetObjectConst(expression).HasUplink())
            continue;
        int idModel = -1;
        const int target = GetUplink(expression, idModel);
        if (!bSorted)
        {
            pLinkerView->SortNodeArray(sorted);
            bSorted = true;
        }
        // FindNode searches the sorted array by model and object, so the array must have been
        // filled by SortNodeArray before this call.
        const int found = pLinkerView->FindNode(sorted, idModel, target);
        if (found == -1)
            continue;
        const CLangNode* pNode = dynamic_cast<const CLangNode*>(&pLinkerView->GetNodeConst(found));
        // The column takes the size held by the node it links to. If that node is not a CLangNode,
        // the length stays as it was.
        if (pNode != nullptr)
            carrier.nLength = pNode->nCarrierSize;
    }
}
