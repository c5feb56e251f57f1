// CSqlAddIn: post-parse repair, data carriers and data transfers.
#include "languages/sql/SqlAddIn.h"

#include "languages/sql/SqlLanguage.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaModel.h"
#include "model/lang/LangModel.h"

#include <algorithm>

namespace {

// Bits per declared character of a column length.
constexpr int kBitsPerChar = 8;
// Length of a carrier without a declared length (bits).
constexpr int kDefaultLength = 32;
// Length of a date column (ten characters, in bits).
constexpr int kDateLength = 80;

// Looks up a symbol that has a main name only; two-part symbols such as expr with associate are
// searched directly in the symbol table. A miss gives -1, which callers test or hand on to
// UsersOf.
int FindSymbol(const CTorvaModel& model, const char* text)
{
    return model.GetSymbolTable().FindSymbol(CStdString(text), CStdString());
}

CStdArray<int> UsersOf(const CTorvaModel& model, int symbol)
{
    // A symbol missing from the vocabulary gives an empty list, so callers can loop over the
    // result without a test of their own.
    if (symbol < 0)
        return CStdArray<int>();
    return model.GetSymbolTable().GetUsers(symbol);
}

// Takes the -1 that GetChild gives for a missing sub-object: the id is tested before the object is
// read. The collectors call this on both ends before AddTransfer.
bool IsLinked(const CTorvaModel& model, int object)
{
    return model.IsValidObjectId(object) && model.GetObjectConst(object).HasUplink();
}

// The object that receives or gives a host value: the variable of a host
// variable with indicator, else the object itself.
int HostTarget(const CTorvaModel& model, int object, int symHost)
{
    // Without a host symbol in the vocabulary each object stands for itself. A host object without
    // sub-objects yields -1, which IsLinked then rejects.
    if (symHost != -1 && model.IsValidObjectId(object) && model.GetSymbolId(object) == symHost)
        return model.GetChild(object, 0);
    return object;
}

// Both objects must have an uplink, because the transfer records what they are linked to and not
// the objects written in the statement. The two ends carry their own model ids, so they may lie in
// different models; only idStat is an id of the model passed in.
void AddTransfer(const CTorvaModel& model, int stat, int from, int to, CStdArray<CLangDataTransfer>& out)
{
    CLangDataTransfer transfer;
    transfer.Clear();
    transfer.idStat = stat;
    const CTorvaHyperLink& source = model.GetObjectConst(from).GetUplink();
    const CTorvaHyperLink& target = model.GetObjectConst(to).GetUplink();
    transfer.idModelFrom = source.GetModelId();
    transfer.idObjFrom = source.GetObjectId();
    transfer.idModelTo = target.GetModelId();
    transfer.idObjTo = target.GetObjectId();
    out.Add(transfer);
}

// The integer of the first sub-object of the first sub-object of the
// holder's sub-object with the symbol; 0 when the chain breaks.
bool Contains(const CStdArray<int>& list, int value)
{
    for (int v : list)
        if (v == value)
            return true;
    return false;
}

// Goes down three levels: the part with the symbol, its first sub-object, and the first sub-object
// of that, whose text is converted. A value text "10" gives 10. A missing part and a written 0
// give the same result, so callers can't tell them apart.
int ChainInteger(const CTorvaModel& model, int holder, int symbol)
{
    if (symbol == -1)
        return 0;
    const int part = model.FindChildBySymbol(holder, symbol);
    const int literal = part != -1 ? model.GetChild(part, 0) : -1;
    const int value = literal != -1 ? model.GetChild(literal, 0) : -1;
    if (value == -1)
        return 0;
    return model.GetValueText(value).ToInt();
}

} // namespace

CSqlAddIn::~CSqlAddIn() = default;

void CSqlAddIn::ProcessModel(CTorvaModel& model, int languageIndex, bool bDeclareDatabases)
{
    // Stored before the steps run, since DeclareMissingDatabases stamps this index on the objects
    // it creates. Calling that step on its own before any ProcessModel would stamp the initial -1.
    m_iLangIndex = languageIndex;
    ResolveAliasValues(model);
    ResolveAttributeNames(model);
    NormalizeAssociations(model);
    MarkLoopVariableSources(model);
    if (bDeclareDatabases)
        DeclareMissingDatabases(model);
}

bool CSqlAddIn::IsSqlStatement(const CTorvaModel& model, int object)
{
    if (!model.IsValidObjectId(object))
        return false;
    // The name read in the table's pool, not copied: this runs for every object.
    const CTorvaSymbolTable& table = model.GetSymbolTable();
    const int symbol = model.GetSymbolId(object);
    if (!table.IsValidId(symbol))
        return false;
    // Only the main name of the symbol is compared, so sql-stat::update and sql-stat::insert both
    // count without being listed. The id is an index into the name pool and is checked against its
    // size before use.
    const int nameId = table.GetSymbolConst(symbol).idName;
    if (nameId < 0 || nameId >= table.GetPool().GetSize())
        return false;
    const CStdString& name = table.GetPool()[nameId];
    return name.CompareNoCase("sql-stat") == 0 || name.CompareNoCase("plsql-stat") == 0;
}

// Aliases whose name is empty take the name of what they stand for. A
// broken chain skips that alias only: the aliases after it are still
// resolved (the walk used to stop at the first miss).
void CSqlAddIn::ResolveAliasValues(CTorvaModel& model)
{
    const int symAlias = FindSymbol(model, "alias");
    for (int alias : UsersOf(model, symAlias))
    {
        if (!model.IsDeclaration(alias))
            continue;
        const int identifier = model.GetObjectConst(alias).GetIdentifierId();
        // An alias that already has a name keeps it. An alias without a valid identifier object
        // goes on, and then only the alias object itself receives a value.
        if (model.IsValidObjectId(identifier) && model.GetValueId(identifier) != -1)
            continue;
        // The second sub-object is what the alias stands for. A left-in-right reference is
        // followed through sub-object 0 and a right-in-left reference through sub-object 1, until
        // an object is reached that is neither and whose own value serves as the name.
        int current = model.GetChild(alias, 1);
        while (current != -1)
        {
            const CTorvaObject& o = model.GetObjectConst(current);
            if (o.IsLeftInRightReference())
                current = model.GetChild(current, 0);
            else if (o.IsRightInLeftReference())
                current = model.GetChild(current, 1);
            else
                break;
        }
        if (current == -1)
            continue;
        const int value = model.GetValueId(current);
        // The identifier and the alias object both carry the value id, so both are set to keep
        // them in agreement.
        if (model.IsValidObjectId(identifier))
            model.GetValueTable().SetObjectValue(model.GetObject(identifier), value);
        model.GetValueTable().SetObjectValue(model.GetObject(alias), value);
    }
}

void CSqlAddIn::ResolveAttributeNames(CTorvaModel& model)
{
    const int symAttribute = FindSymbol(model, "attribute");
    const int symColumns = FindSymbol(model, "columns");
    const int symName = FindSymbol(model, "name");
    if (symAttribute == -1 || symName == -1)
        return;
    for (int column : UsersOf(model, symAttribute))
    {
        // The expression is read as sub-object 1 below, so a column needs at least two
        // sub-objects. Columns that lost their declaration mark in an earlier run are passed over
        // here.
        if (!model.IsDeclaration(column) || model.GetChildCount(column) < 2)
            continue;
        const int parent = model.GetParent(column);
        // The attribute symbol is also used outside select lists, for instance directly under a
        // view; only attributes whose parent is a columns list are repaired.
        if (parent == -1 || model.GetSymbolId(parent) != symColumns)
            continue;
        const int name = model.FindChildBySymbol(column, symName);
        // A column that was given a name in the source keeps it; only an empty name is filled or
        // excused.
        if (name == -1 || model.GetValueId(name) != -1)
            continue;
        // Only right-in-left references are descended here. Whatever stands at the end decides the
        // case: a reference or nothing means a plain column, anything else lends its value as the
        // name.
        int current = model.GetChild(column, 1);
        while (current != -1 && model.GetObjectConst(current).IsRightInLeftReference())
            current = model.GetChild(current, 1);
        CTorvaObject& c = model.GetObject(column);
        if (current == -1 || model.GetObjectConst(current).IsReference())
        {
            // A plain column keeps the column's name: its own empty name is
            // no error.
            c.SetDeclaration(false);
            model.GetObject(name).SetErrorBit(TORVA_ERR_VAL_EMPTY, false);
        }
        else
        {
            const int value = model.GetValueId(current);
            model.GetValueTable().SetObjectValue(c, value);
            CTorvaObject& n = model.GetObject(name);
            model.GetValueTable().SetObjectValue(n, value);
            // The name object becomes a proper identifier and the column points to it, so that the
            // column is a named declaration like one with a written name.
            n.SetKind(TORVA_KIND_VALUE);
            n.SetSubKind(TORVA_SUB_IDENTIFIER);
            c.SetIdentifierId(name);
        }
        c.SetErrorBit(TORVA_ERR_NO_ID_VAL, false);
        // A plain column is named by the column it selects, an expression
        // without a value (A + 1) leaves its column unnamed: either way the
        // empty name is no fault of the source.
        if (model.GetValueId(name) == -1)
            model.GetObject(name).SetErrorBit(TORVA_ERR_VAL_EMPTY, false);
    }
}

void CSqlAddIn::NormalizeAssociations(CTorvaModel& model)
{
    const int symAssociate = model.GetSymbolTable().FindSymbol(CStdString("expr"), CStdString("associate"));
    for (int user : UsersOf(model, symAssociate))
    {
        // Only the first sub-object is converted, and only when it is a normal reference; other
        // kinds in that place, and the sub-objects after it, stay as they are.
        const int first = model.GetChild(user, 0);
        if (first != -1 && model.GetObjectConst(first).IsNormalReference())
            model.SetObjectKind(first, TORVA_KIND_DEFINITION, TORVA_SUB_DEFINITION);
    }
}

void CSqlAddIn::MarkLoopVariableSources(CTorvaModel& model)
{
    const int symIdent = FindSymbol(model, "ident");
    const int symLoop = model.GetSymbolTable().FindSymbol(CStdString("plsql-stat"), CStdString("loop"));
    const int symCall = model.GetSymbolTable().FindSymbol(CStdString("sql-op"), CStdString("call"));
    const int symVariable = FindSymbol(model, "variable");
    // The ident symbol is left out of this test because it is needed only for loops without a
    // call; its absence is handled where the source is chosen.
    if (symLoop == -1 || symCall == -1 || symVariable == -1)
        return;
    for (int loop : UsersOf(model, symLoop))
    {
        const int variable = model.FindChildBySymbol(loop, symVariable);
        if (variable == -1 || !model.IsDeclaration(variable))
            continue;
        const int call = model.FindChildBySymbol(variable, symCall);
        // A call under the loop variable takes precedence, and its first sub-object is the source.
        // Without a call the ident sub-object is the source, or -1 if the vocabulary lacks that
        // symbol.
        const int source =
            call != -1 ? model.GetChild(call, 0) : (symIdent != -1 ? model.FindChildBySymbol(variable, symIdent) : -1);
        if (source != -1 && model.GetObjectConst(source).IsNormalReference())
            model.SetObjectKind(source, TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT);
    }
}

void CSqlAddIn::DeclareMissingDatabases(CTorvaModel& model)
{
    const int symDatabase = FindSymbol(model, "database");
    if (symDatabase == -1)
        return;
    // The symbol is added when it is missing, because the identifiers created below need it. This
    // happens even when no database turns out to be undeclared.
    const int symName = model.GetSymbolTable().FindOrAddSymbol(CStdString("name"), CStdString());
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, symDatabase).SetEqual(TORVA_ATTR_DECLARATION, 1);
    CStdArray<int> declarations;
    model.FindMatchingSlots(pattern, declarations, true);
    CStdArray<int> declared;
    // Names are compared by value id and not by text, and each id is kept once.
    for (int d : declarations)
        if (!Contains(declared, model.GetValueId(d)))
            declared.Add(model.GetValueId(d));
    CStdArray<int> missing;
    for (int user : UsersOf(model, symDatabase))
    {
        const CTorvaObject& o = model.GetObjectConst(user);
        // Declarations are also users of the symbol; only references and connections count as a
        // use that may lack a declaration.
        if (!o.IsReference() && !o.IsConnection())
            continue;
        const int value = o.GetValueId();
        // Testing the missing list too gives one entry per name: a database used three times and
        // never declared is created once.
        if (value != -1 && !Contains(declared, value) && !Contains(missing, value))
            missing.Add(value);
    }
    const int root = model.GetRoot();
    if (root == -1)
        return;
    // Objects are created only after the walk over the users has ended, so the new connections,
    // which carry the database symbol themselves, don't take part in the search.
    for (int value : missing)
    {
        const int connection =
            model.CreateObject(root, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, symDatabase, value, -1, -1);
        const int name = model.CreateIdentifierById(connection, value, symName);
        model.GetObject(connection).SetLanguageId(m_iLangIndex);
        model.GetObject(name).SetLanguageId(m_iLangIndex);
    }
}

int CSqlAddIn::FindDataType(const CStdString& text)
{
    // The position found is the type code, so the name list must keep the order of the SQL_TYPE_
    // constants and hold SQL_TYPE_COUNT entries. SetCarrierType relies on this when it compares
    // the result with SQL_TYPE_DATE.
    const char* const* names = CSqlLanguage::GetDataTypeNames();
    for (int i = 0; i < SQL_TYPE_COUNT; ++i)
        if (text.CompareNoCase(names[i]) == 0)
            return i;
    return -1;
}

// The type text is compared without case: the parse keeps the source's
// spelling ("DATE"), the list holds "date".
void CSqlAddIn::SetCarrierType(CLangModel& model, int carrier)
{
    CLangDataView& view = model.GetDataView();
    if (!view.IsValidCarrier(carrier))
        return;
    CLangDataCarrier& c = view.GetCarrier(carrier);
    // The defaults are set first, so each early return below leaves a usable length of 32 bits.
    // The length and decimals symbols aren't required: ChainInteger gives 0 for them.
    c.nLength = kDefaultLength;
    c.nLengthLog = kDefaultLength;
    const int symDatatype = FindSymbol(model, "datatype");
    const int symDecimals = FindSymbol(model, "decimals");
    const int symLength = FindSymbol(model, "length");
    const int symType = FindSymbol(model, "type");
    if (symDatatype == -1 || symType == -1 || !model.IsValidObjectId(c.idObj))
        return;
    const int datatype = model.FindChildBySymbol(c.idObj, symDatatype);
    if (datatype == -1)
        return;
    const int type = model.FindChildBySymbol(datatype, symType);
    // A type text that is not in the list sets the type to -1, whereas a missing type leaves the
    // carrier's type as it was.
    if (type != -1 && model.GetValueId(type) != -1)
        c.iType = FindDataType(model.GetValueText(type));
    const int length = ChainInteger(model, datatype, symLength);
    const int decimals = ChainInteger(model, datatype, symDecimals);
    // A date has a fixed length, so a declared length is ignored for it.
    if (c.iType == SQL_TYPE_DATE)
    {
        c.nLength = kDateLength;
        c.nLengthLog = kDateLength;
    }
    else if (length > 0)
    {
        // The declared length counts characters and the carrier counts bits: a length of 20 gives
        // 160. Decimals are taken over only together with a positive length; with length 0 the 32
        // bits set above remain.
        c.nLength = length * kBitsPerChar;
        c.nLengthLog = length * kBitsPerChar;
        c.nDecimals = decimals;
    }
}

// Each cursor, table and view declaration gets a carrier, with one level of member carriers below
// it. ResolveAttributeNames should have run before, because it decides which select columns are
// still declarations.
void CSqlAddIn::BuildSqlDataView(CLangModel& model)
{
    const int symAttribute = FindSymbol(model, "attribute");
    const int symColumns = FindSymbol(model, "columns");
    const int symField = FindSymbol(model, "field");
    const int symSelect = FindSymbol(model, "select");
    const int symTableDef = FindSymbol(model, "table-def");
    const int symCursor = FindSymbol(model, "cursor");
    const int symTable = FindSymbol(model, "table");
    const int symView = FindSymbol(model, "view");
    CLangDataView& view = model.GetDataView();
    // Hands a -1 through, so lookups can be nested and a break at any level simply ends in -1.
    auto child = [&](int object, int symbol) {
        return object != -1 && symbol != -1 ? model.FindChildBySymbol(object, symbol) : -1;
    };
    for (int symbol : {symCursor, symTable, symView})
    {
        for (int decl : UsersOf(model, symbol))
        {
            if (!model.IsDeclaration(decl))
                continue;
            const int carrier = view.AddCarrier(model.GetObjectConst(decl), 0, -1);
            // The container is the object whose sub-objects are the members, and member is the
            // symbol they must have: field for tables, attribute for cursors and views.
            int container = -1;
            int member = symAttribute;
            if (symbol == symTable)
            {
                container = decl;
                member = symField;
            }
            else if (symbol == symCursor)
            {
                container = child(child(decl, symSelect), symColumns);
            }
            else
            {
                // A view with attributes of its own directly below it is described by those.
                // Otherwise its columns come from the select inside its table definition.
                container = child(decl, symAttribute) != -1
                                ? decl
                                : child(child(child(decl, symTableDef), symSelect), symColumns);
            }
            // The declaration keeps its carrier even when no member list is found.
            if (container == -1 || member == -1)
                continue;
            for (int i = 0; i < model.GetChildCount(container); ++i)
            {
                const int m = model.GetChild(container, i);
                if (!model.IsDeclaration(m) || model.GetSymbolId(m) != member)
                    continue;
                const int sub = view.AddCarrier(model.GetObjectConst(m), carrier, -1);
                // Only member carriers get a type and length here; the carrier of the declaration
                // stays as AddCarrier made it.
                SetCarrierType(model, sub);
            }
        }
    }
}

bool CSqlAddIn::CollectDataTransfers(CTorvaModel& model, int object, CStdArray<CLangDataTransfer>& out)
{
    if (model.IsValidObjectId(object))
    {
        // Each comparison below also tests for -1, since an object without a symbol would
        // otherwise match a symbol that the vocabulary lacks.
        const int symbol = model.GetSymbolId(object);
        const CTorvaSymbolTable& table = model.GetSymbolTable();
        // SELECT INTO: the query carries the columns and the INTO list, so
        // it alone answers; its statement (sql-stat::select) has none of its
        // own, or every transfer of the model would be recorded twice.
        if (symbol != -1 && symbol == FindSymbol(model, "select"))
            CollectSelectTransfers(model, object, out);
        else if (symbol != -1 && symbol == table.FindSymbol(CStdString("sql-stat"), CStdString("update")))
            CollectUpdateTransfers(model, object, out);
        else if (symbol != -1 && symbol == table.FindSymbol(CStdString("sql-stat"), CStdString("insert")))
            CollectInsertTransfers(model, object, out);
        else if (symbol != -1 && symbol == table.FindSymbol(CStdString("plsql-stat"), CStdString("fetch")))
            CollectFetchTransfers(model, object, out);
    }
    // The list is never cleared here, so transfers from earlier calls with the same list also make
    // the result true.
    return !out.IsEmpty();
}

// A select column moves its value whether or not it names itself: a plain
// column reference stops being a declaration after the parse, yet
// SELECT A INTO :H moves A to H (only named columns used to count).
void CSqlAddIn::CollectSelectTransfers(CTorvaModel& model, int select, CStdArray<CLangDataTransfer>& out)
{
    const int symAttribute = FindSymbol(model, "attribute");
    const int symHost = FindSymbol(model, "host");
    const int into = model.FindChildBySymbol(select, FindSymbol(model, "into"));
    const int columns = model.FindChildBySymbol(select, FindSymbol(model, "columns"));
    if (into == -1 || columns == -1)
        return;
    // Columns and INTO targets are paired by position, and the surplus of the longer list is
    // ignored: three columns and two targets give at most two transfers.
    const int n = std::min(model.GetChildCount(into), model.GetChildCount(columns));
    for (int i = 0; i < n; ++i)
    {
        const int column = model.GetChild(columns, i);
        const int host = HostTarget(model, model.GetChild(into, i), symHost);
        const int expression = model.GetChild(column, 1);
        // An unlinked pair is left out without shifting the later ones, because the index advances
        // through both lists together.
        if (model.GetSymbolId(column) == symAttribute && IsLinked(model, host) && IsLinked(model, expression))
            AddTransfer(model, select, expression, host, out);
    }
}

void CSqlAddIn::CollectUpdateTransfers(CTorvaModel& model, int stat, CStdArray<CLangDataTransfer>& out)
{
    const int set = model.FindChildBySymbol(stat, FindSymbol(model, "set"));
    const int symSet = model.GetSymbolTable().FindSymbol(CStdString("sql-expr"), CStdString("set"));
    const int symHost = FindSymbol(model, "host");
    if (set == -1 || symSet == -1)
        return;
    for (int i = 0; i < model.GetChildCount(set); ++i)
    {
        const int assignment = model.GetChild(set, i);
        // Sub-objects of the SET clause that aren't assignments are passed over.
        if (model.GetSymbolId(assignment) != symSet)
            continue;
        const int target = HostTarget(model, model.GetChild(assignment, 0), symHost);
        const int value = HostTarget(model, model.GetChild(assignment, 1), symHost);
        // The value is the source and the assigned column the target: SET A = :H is recorded as a
        // move from H to A. An assignment with an unlinked side gives no transfer.
        if (IsLinked(model, target) && IsLinked(model, value))
            AddTransfer(model, stat, value, target, out);
    }
}

// An unlinked pair is skipped; the pairs after it still give transfers
// (the collection used to end at the first unlinked pair).
void CSqlAddIn::CollectInsertTransfers(CTorvaModel& model, int stat, CStdArray<CLangDataTransfer>& out)
{
    const int values = model.FindChildBySymbol(stat, FindSymbol(model, "values"));
    const int into = model.FindChildBySymbol(stat, FindSymbol(model, "into"));
    const int symHost = FindSymbol(model, "host");
    // Without a written column list the values can't be paired with columns by position, so
    // nothing is recorded unless the INTO part is a multiple reference.
    if (values == -1 || into == -1 || !model.GetObjectConst(into).IsMultipleReference())
        return;
    // The columns start at sub-object 1 of the INTO part, hence the offset and the count less one.
    // With three sub-objects there are two columns, and value 0 goes with sub-object 1, value 1
    // with sub-object 2.
    for (int i = 0; i < model.GetChildCount(values) && i < model.GetChildCount(into) - 1; ++i)
    {
        const int value = HostTarget(model, model.GetChild(values, i), symHost);
        const int column = model.GetChild(into, i + 1);
        if (IsLinked(model, value) && IsLinked(model, column))
            AddTransfer(model, stat, value, column, out);
    }
}

// As for INSERT, an unlinked host variable skips its pair only; as for
// SELECT INTO, plain column references count.
void CSqlAddIn::CollectFetchTransfers(CTorvaModel& model, int stat, CStdArray<CLangDataTransfer>& out)
{
    const int into = model.FindChildBySymbol(stat, FindSymbol(model, "into"));
    const int from = model.FindChildBySymbol(stat, FindSymbol(model, "from"));
    const int cursor = from != -1 ? model.FindChildBySymbol(from, FindSymbol(model, "cursor")) : -1;
    const int symAttribute = FindSymbol(model, "attribute");
    const int symHost = FindSymbol(model, "host");
    if (into == -1 || cursor == -1)
        return;
    // The FETCH itself names no columns. They are found through the cursor reference: its uplink
    // leads to the cursor declaration, whose select holds the columns list. The cursor must
    // therefore be linked before transfers are collected.
    const int declaration = model.GetObjectConst(cursor).GetUplinkObjectId();
    if (!model.IsValidObjectId(declaration))
        return;
    const int select = model.FindChildBySymbol(declaration, FindSymbol(model, "select"));
    const int columns = select != -1 ? model.FindChildBySymbol(select, FindSymbol(model, "columns")) : -1;
    if (columns == -1)
        return;
    const int n = std::min(model.GetChildCount(columns), model.GetChildCount(into));
    for (int i = 0; i < n; ++i)
    {
        const int column = model.GetChild(columns, i);
        if (model.GetSymbolId(column) != symAttribute)
            continue;
        const int expression = model.GetChild(column, 1);
        const int host = HostTarget(model, model.GetChild(into, i), symHost);
        if (IsLinked(model, expression) && IsLinked(model, host))
            AddTransfer(model, stat, expression, host, out);
    }
}
