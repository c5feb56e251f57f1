// CCobolModel: members, copying, the model file part, the construction
// passes, the embedded languages and the expansion of abbreviated
// conditions.
#include "languages/cobol/CobolModel.h"

#include "languages/cobol/CobolEmbeddedSql.h"
#include "languages/cobol/CobolLinker.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/lang/LangArrays.h"

#include <algorithm>

namespace {

// The text between the first and the last character, trimmed, when both are
// the same quote character.
bool Unquote(const CStdString& text, CStdString& inner)
{
    const int n = text.GetLength();
    // A single quote character is its own first and last character and would pass the test below;
    // Mid would then get a length of -1.
    if (n < 2)
        return false;
    const char first = text.GetAt(0);
    if ((first != '\'' && first != '"') || text.GetAt(n - 1) != first)
        return false;
    inner = text.Mid(1, n - 2);
    inner.Trim();
    return true;
}

} // namespace

// ---- lifecycle ----------------------------------------------------------------------------------

CCobolModel::CCobolModel() : m_pSql(&CCobolEmbeddedSql::Standard())
{
    CLangModel::Clear();
    SetCaseSensitive(false);
    SetLowerCase(false);
    m_iDliLanguage = -1;
    m_iSqlLanguage = -1;
}

// The SQL support is shared through the pointer, not copied, and the destructor does not delete
// it, so an installed one must outlive the models that use it. The control-flow scratch tables
// start empty in the copy.
CCobolModel::CCobolModel(const CCobolModel& other) : CLegacyModel(other), m_pSql(other.m_pSql)
{
    m_iLanguageValue = other.m_iLanguageValue;
    m_iCompSizeMode = other.m_iCompSizeMode;
    m_iDliLanguage = other.m_iDliLanguage;
    m_iSqlLanguage = other.m_iSqlLanguage;
}

CCobolModel& CCobolModel::operator=(const CCobolModel& other)
{
    if (this != &other)
    {
        CLegacyModel::operator=(other);
        m_iLanguageValue = other.m_iLanguageValue;
        m_iCompSizeMode = other.m_iCompSizeMode;
        m_iDliLanguage = other.m_iDliLanguage;
        m_iSqlLanguage = other.m_iSqlLanguage;
        m_pSql = other.m_pSql;
    }
    return *this;
}

CCobolModel::~CCobolModel() = default;

void CCobolModel::SetEmbeddedSql(const CCobolEmbeddedSql* pSql)
{
    m_pSql = pSql != nullptr ? pSql : &CCobolEmbeddedSql::Standard();
}

// Reads the four values in the order in which Save writes them; the && chain stops at the first
// failure.
bool CCobolModel::Load(CStdSerializer& serializer)
{
    if (CLangModel::Load(serializer) && serializer.ReadInt32(m_iLanguageValue) &&
        serializer.ReadInt32(m_iCompSizeMode) && serializer.ReadInt32(m_iDliLanguage) &&
        serializer.ReadInt32(m_iSqlLanguage))
        return true;
    // A file cut in the COBOL part leaves nothing of its language part.
    Clear();
    return false;
}

bool CCobolModel::Save(CStdSerializer& serializer) const
{
    return CLangModel::Save(serializer) && serializer.WriteInt32(m_iLanguageValue) &&
           serializer.WriteInt32(m_iCompSizeMode) && serializer.WriteInt32(m_iDliLanguage) &&
           serializer.WriteInt32(m_iSqlLanguage);
}

// The new model starts from the defaults, with size mode 0 and the standard SQL support whatever
// this model uses; Clone is the one that carries the settings over. The caller owns the result of
// both.
CTorvaModel* CCobolModel::CreateModel() const
{
    return new CCobolModel();
}

CTorvaModel* CCobolModel::Clone() const
{
    CCobolModel* p = new CCobolModel();
    *p = *this;
    return p;
}

void CCobolModel::Clear()
{
    CLangModel::Clear();
    SetCaseSensitive(false);
    SetLowerCase(false);
    m_iDliLanguage = -1;
    m_iSqlLanguage = -1;
}

// ---- helpers ------------------------------------------------------------------------------------

bool CCobolModel::HasSymbolName(int object, const char* name) const
{
    const CTorvaSymbolTable& table = GetSymbolTable();
    // Compares names, not symbol ids: several symbols can share one name, so a single call such as
    // the one for "stat" covers a whole family of them.
    const int nameId = table.GetSymbolConst(GetSymbolId(object)).idName;
    return table.IsNameText(nameId, name);
}

int CCobolModel::FindStatementAncestor(int object) const
{
    // No parent chain is longer than the number of objects, so the bound ends the walk even if the
    // chain should run in a circle.
    int steps = GetObjectCount() + 1;
    for (int cur = GetParent(object); cur != -1 && steps-- > 0; cur = GetParent(cur))
        if (HasSymbolName(cur, "stat"))
            return cur;
    return -1;
}

bool CCobolModel::IsExpressionSymbol(int object) const
{
    const CTorvaSymbolTable& table = GetSymbolTable();
    const int nameId = table.GetSymbolConst(GetSymbolId(object)).idName;
    // SYM_EXPR_ADD stands in for the whole family, whose symbols share its name id. The test for
    // -1 keeps two symbols without a name from counting as equal.
    return nameId != -1 && nameId == table.GetSymbolConst(SYM_EXPR_ADD).idName;
}

bool CCobolModel::IsLiteralSymbol(int object) const
{
    const CTorvaSymbolTable& table = GetSymbolTable();
    const int nameId = table.GetSymbolConst(GetSymbolId(object)).idName;
    return nameId != -1 && nameId == table.GetSymbolConst(SYM_LIT_CONSTANT).idName;
}

int CCobolModel::GetDecimalPointMode() const
{
    // The first DECIMAL-POINT clause decides, and a program without one reads its pictures with
    // the point.
    const CStdArray<int> users = Users(SYM_DECIMAL_POINT);
    if (users.IsEmpty())
        return 1;
    return GetValueId(users[0]) == VAL_COMMA ? 2 : 1;
}

// ---- construction -------------------------------------------------------------------------------

void CCobolModel::CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                                   bool bLink)
{
    // Linking is switched off in the generic build because references can be resolved only after
    // the items are nested by level and the embedded SQL has been processed. The later order
    // matters too: condition names are marked after nesting, which looks for SYM_VARIABLE, and
    // program names are resolved after linking, because AddCalledPrograms follows the links from
    // an item to its declaration.
    CTorvaModel::CreateFromParser(tree, languageIndex, sourcePath, false);
    NestDeclarationsByLevel(SYM_VARIABLE, SYM_LEVEL, 1);
    // The groups of a report nest by level as data items do.
    if (!GetSymbolTable().GetUsers(SYM_REPORT_GROUP).IsEmpty())
        NestDeclarationsByLevel(SYM_REPORT_GROUP, SYM_LEVEL, 1);
    MarkConditionNames();
    m_pSql->ProcessModel(*this, -2, false);
    // The index -2 is provisional: OnModelCreated runs the same pass again with the real index
    // once it finds the SQL language.
    AttributeEmbeddedSql(-2);
    if (bLink)
    {
        CCobolLinker linker;
        linker.LinkModel(*this);
        m_pSql->LinkModel(*this);
    }
    ResolveProgramNames();
    ResolveEntryNames();
    UpdateCommentView();
}

void CCobolModel::MarkConditionNames()
{
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_DECLARATION, 1);
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, SYM_VARIABLE);
    // Collected in full before the first symbol is changed, since the search itself goes by
    // SYM_VARIABLE.
    CStdArray<int> items;
    for (int division : Users(SYM_DIVISION_DATA))
        FindObjects(pattern, division, items, false);
    // Levels are compared by value id. If the value table has no "88" at all, no item can be of
    // that level and the pass ends here.
    const int value88 = GetValueTable().FindValue(CStdString("88"));
    if (value88 == -1)
        return;
    for (int item : items)
    {
        const int level = FindChildBySymbol(item, SYM_LEVEL);
        if (level != -1 && GetValueId(level) == value88)
            GetSymbolTable().SetObjectSymbol(GetObject(item), SYM_SYMB_COND);
    }
}

void CCobolModel::AttributeEmbeddedSql(int languageIndex)
{
    // Gives each SQL subtree to the language first and then takes the COBOL parts back out of it.
    // The two steps cannot be swapped, or the host variables would end up as SQL.
    const CTorvaSymbolTable& table = GetSymbolTable();
    const int names[] = {table.FindNameId(CStdString("plsql-stat")), table.FindNameId(CStdString("sql-stat")),
                         table.FindNameId(CStdString("cursor"))};
    if (names[0] == -1 && names[1] == -1 && names[2] == -1)
        return;
    CStdArray<int> subtree;
    for (int symbol = 0; symbol < table.GetCount(); ++symbol)
    {
        const int nameId = table.GetSymbolConst(symbol).idName;
        // The test for -1 is needed because a name missing from the pool is held as -1 in the
        // list, and every symbol without a name would match it.
        if (nameId == -1 || std::find(std::begin(names), std::end(names), nameId) == std::end(names))
            continue;
        for (int user : Users(symbol))
        {
            GetSubtreeObjects(user, TORVA_ORDER_PRE, subtree, true);
            for (int id : subtree)
                GetObject(id).SetLanguageId(languageIndex);
        }
    }
    const int own = GetLanguageIndex();
    // Host variables belong to COBOL even inside an SQL statement. The loop runs over all
    // variables of the program, so it also takes back those that another language pass has marked.
    for (int item : Users(SYM_VARIABLE))
    {
        GetObject(item).SetLanguageId(own);
        const int parent = GetParent(item);
        if (GetObjectConst(parent).IsLeftInRightReference())
            GetObject(parent).SetLanguageId(own);
    }
    // The first sub-object names the COBOL paragraph to be performed, so it gets both the language
    // and the symbol of a paragraph.
    for (int perform : Users(SYM_SQL_PERFORM))
    {
        const int first = GetFirstChild(perform);
        if (first == -1)
            continue;
        GetObject(first).SetLanguageId(own);
        GetSymbolTable().SetObjectSymbol(GetObject(first), SYM_PARAGRAPH);
    }
}

void CCobolModel::ResolveProgramNames()
{
    CStdString inner;
    // Literal names lose their quotes before AddCalledPrograms adds further program references,
    // whose names are already bare. A CALL 'SUB1' thus names the program SUB1, the form
    // ResolveEntryNames gives to entries.
    for (int program : Users(SYM_PROGRAM))
        if (Unquote(GetValueText(program), inner))
            SetValueText(program, inner);
    CStdArray<int> statements = Users(SYM_STAT_CALL);
    for (int id : Users(SYM_CICS_LINK))
        statements.Add(id);
    for (int id : Users(SYM_CICS_XCTL))
        statements.Add(id);
    for (int statement : statements)
        AddCalledPrograms(statement, statement);
    // A CICS LINK, XCTL or LOAD whose PROGRAM option names a data item calls
    // the programs the item may hold, as a CALL of the item does; the names
    // stand in the option after the item, the moves that count are those
    // before the EXEC CICS block.
    for (int command : Users(SYM_CICS_LINK))
        AddCicsProgramCall(command);
    for (int command : Users(SYM_CICS_XCTL))
        AddCicsProgramCall(command);
    // Other CICS commands share one general symbol, which the table may lack; AddCicsProgramCall
    // picks LOAD among them by its name.
    const int other = GetSymbolTable().FindSymbol(CStdString("cics-stat"), CStdString("command"));
    if (other != -1)
        for (int command : Users(other))
            AddCicsProgramCall(command);
}

void CCobolModel::AddCicsProgramCall(int command)
{
    // An item directly below the command has already been handled by ResolveProgramNames through
    // AddCalledPrograms, and going on would look at the command twice.
    if (FindChildBySymbol(command, SYM_VARIABLE) != -1)
        return;
    if (!HasSymbol(command, SYM_CICS_LINK) && !HasSymbol(command, SYM_CICS_XCTL))
    {
        const int name = FindChildBySymbol(command, SYM_NAME);
        if (name == -1 || GetValueText(name).CompareNoCase("LOAD") != 0)
            return;
    }
    const int option = FindChildBySymbol(command, SYM_PROGRAM);
    // The option and a reference to a program have the same symbol; only a definition is taken for
    // the option that holds the item.
    if (option == -1 || !GetObjectConst(option).IsDefinition())
        return;
    const int block = GetParent(command);
    // The moves before the command are siblings of the EXEC CICS block, not of the command inside
    // it, so the walk starts from the block where there is one.
    AddCalledPrograms(option, HasSymbol(block, SYM_EXEC_CICS) ? block : command);
}

void CCobolModel::AddCalledPrograms(int holder, int walk)
{
    const int item = FindChildBySymbol(holder, SYM_VARIABLE);
    if (item == -1)
        return;
    // A name without a declaration behind it cannot be followed to any value, so the reference
    // itself is turned into the program.
    if (!GetObjectConst(item).HasUplink())
    {
        GetSymbolTable().SetObjectSymbol(GetObject(item), SYM_PROGRAM);
        return;
    }
    const int declaration = GetLinkedObject(item);
    if (declaration == -1)
        return;
    // The moves that run just before the call: only moves and statements
    // without a category of their own (or file I/O) may stand between.
    CStdArray<int> preceding;
    for (int sibling = GetPreviousSibling(walk); sibling != -1; sibling = GetPreviousSibling(sibling))
    {
        if (HasSymbol(sibling, SYM_STAT_MOVE))
        {
            preceding.Add(sibling);
            continue;
        }
        const int category = GetObjectCategory(sibling);
        if (category != -1 && category != LANG_CATEGORY_STATEMENT && category != LANG_CATEGORY_OTHER)
            break;
    }
    std::vector<CStdString> names;
    // Drops the first and last character, the quotes, then trims and upper-cases, so 'pay01 ' and
    // 'PAY01' give one name PAY01. Empty names and repeats are left out.
    const auto addLiteral = [&](int literalHolder) {
        const int literal = FindChildBySymbol(literalHolder, SYM_LIT_STRING);
        const int text = GetFirstChild(literal);
        if (literal == -1 || text == -1)
            return;
        const CStdString value = GetValueText(text);
        CStdString name = value.GetLength() >= 2 ? value.Mid(1, value.GetLength() - 2) : CStdString();
        name.Trim();
        name.MakeUpper();
        if (!name.IsEmpty() && std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    // The initial value counts in every case, whatever moves are found below.
    addLiteral(FindChildBySymbol(declaration, SYM_EXPR_INIT));
    CStdArray<int> references;
    GetDownlinks(declaration, references, true);
    std::vector<int> candidates;
    bool bNear = false;
    // Moves just before the call win over all others: the first one found throws away what was
    // gathered so far, and from then on only such moves are added. With references in a far move
    // A, a near move B and a far move C, only B stays; without B, both A and C stay as possible
    // callers' values.
    for (int reference : references)
    {
        const int move = FindAncestorBySymbol(reference, SYM_STAT_MOVE);
        if (move == -1)
            continue;
        const bool bPreceding = LangFind(preceding, move) != -1;
        if (!bNear && bPreceding)
        {
            candidates.clear();
            bNear = true;
        }
        if (!bNear || bPreceding)
            candidates.push_back(move);
    }
    for (int move : candidates)
    {
        const int from = FindChildBySymbol(move, SYM_FROM);
        if (from != -1)
            addLiteral(from);
    }
    // The token range is copied out before CreateReference adds objects to the model, so v is not
    // used after the model has grown. Each new reference takes the item's range and so points to
    // the place in the source where the item is written.
    const CTorvaObject& v = GetObjectConst(item);
    const int begin = v.GetTokenBegin();
    const int end = v.GetTokenEnd();
    for (const CStdString& name : names)
    {
        const int reference = CreateReference(holder, name, SYM_PROGRAM);
        GetObject(reference).SetTokenRange(begin, end);
    }
}

void CCobolModel::ResolveEntryNames()
{
    CStdString inner;
    for (int entry : Users(SYM_ENTRY))
    {
        const CTorvaObject& o = GetObjectConst(entry);
        // The name is changed on the identifier of a declaration; entries that are not
        // declarations keep their text.
        if (!o.IsDeclaration())
            continue;
        const int identifier = o.GetIdentifierId();
        if (identifier != -1 && Unquote(GetValueText(identifier), inner))
            SetValueText(identifier, inner);
    }
}

// ---- embedded languages -------------------------------------------------------------------------

void CCobolModel::OnModelCreated(CTorvaLanguageMgr& languages)
{
    if (languages.IsEmpty())
        return;
    // The index found is checked against the id asked for, so a language the manager lacks comes
    // back as -1 and its pass is skipped.
    const auto find = [&](int id) {
        const int index = languages.FindIndexById(id);
        return languages.GetLanguageId(index) == id ? index : -1;
    };
    const int idms = find(LANGUAGE_IDMS);
    if (idms != -1)
        RunIdmsPass(idms);
    m_iDliLanguage = find(LANGUAGE_DLI);
    if (m_iDliLanguage != -1)
        RunDliPass(m_iDliLanguage);
    // SQL comes last, because its pass returns variables to COBOL, among them those inside the
    // DL/I blocks that the pass before has marked as a whole.
    m_iSqlLanguage = find(LANGUAGE_SQL);
    if (m_iSqlLanguage != -1)
        AttributeEmbeddedSql(m_iSqlLanguage);
}

void CCobolModel::RunIdmsPass(int languageIndex)
{
    CStdArray<int> symbols;
    for (int s : {SYM_AREA, SYM_SCHEMA, SYM_SET, SYM_SUBSCHEMA, SYM_MAP})
        symbols.Add(s);
    const CTorvaSymbolTable& table = GetSymbolTable();
    const int idms = table.FindNameId(CStdString("idms"));
    // Besides the five fixed symbols, every symbol named "idms" takes part; their ids are found by
    // the name because several may carry it.
    if (idms != -1)
        for (int s = 0; s < table.GetCount(); ++s)
            if (table.GetSymbolConst(s).idName == idms)
                symbols.Add(s);
    CStdArray<int> subtree;
    for (int symbol : symbols)
        for (int user : Users(symbol))
        {
            GetSubtreeObjects(user, TORVA_ORDER_POST, subtree, true);
            // An object with an uplink refers to something declared elsewhere, such as a data item
            // of the program, and keeps its language.
            for (int id : subtree)
                if (!GetObjectConst(id).HasUplink())
                    GetObject(id).SetLanguageId(languageIndex);
        }
}

void CCobolModel::RunDliPass(int languageIndex)
{
    const int dliExpr = GetSymbolTable().FindNameId(CStdString("dli-expr"));
    CStdArray<int> subtree;
    for (int exec : Users(SYM_DLI_EXEC))
    {
        // Post order is needed: the operands are visited before their expression, so the language
        // given back to the second operand below is not overwritten by the loop afterwards.
        GetSubtreeObjects(exec, TORVA_ORDER_POST, subtree, true);
        for (int id : subtree)
        {
            GetObject(id).SetLanguageId(languageIndex);
            if (dliExpr == -1 || GetSymbolTable().GetSymbolConst(GetSymbolId(id)).idName != dliExpr ||
                GetChildCount(id) != 2)
                continue;
            // In a comparison such as KEYFLD = WS-KEY the right side is a COBOL value, while the
            // left side names a field of the database and becomes SYM_FIELD.
            GetObject(GetChild(id, 1)).SetLanguageId(GetLanguageIndex());
            const int first = GetChild(id, 0);
            if (HasSymbol(first, SYM_VARIABLE))
                GetSymbolTable().SetObjectSymbol(GetObject(first), SYM_FIELD);
        }
    }
}

// ---- abbreviated combined conditions ---------------------------------------------------------------

namespace {

// Two runs of nine: positions 0 to 8 stand for AND, 9 to 17 for OR. The first of each run is the
// plain operator, and the other eight join it with the relation at the same place in kRelational,
// less one. Symbol 195 is at position 11, so 11 % 9 - 1 = 1 gives OR with relation 6. Both tables
// must keep their order together.
const int kCombined[18] = {3, 169, 170, 171, 172, 173, 174, 175, 176, 17, 194, 195, 196, 197, 198, 199, 200, 201};
const int kRelational[8] = {5, 6, 7, 10, 12, 15, 191, 192};

int CombinedPosition(int symbol)
{
    for (int k = 0; k < 18; ++k)
        if (kCombined[k] == symbol)
            return k;
    return -1;
}

bool IsRelational(int symbol)
{
    return std::find(std::begin(kRelational), std::end(kRelational), symbol) != std::end(kRelational);
}

} // namespace

bool CCobolModel::IsCondition(int object) const
{
    const int s = GetSymbolId(object);
    // Class and sign conditions (X IS NUMERIC, X NOT POSITIVE) included.
    if (s == SYM_SYMB_COND || s == SYM_EXPR_NOT || s == SYM_EXPR_OR || s == SYM_EXPR_AND || IsRelational(s) ||
        CombinedPosition(s) != -1 || s == SYM_EXPR_IS || s == SYM_EXPR_IS_NOT)
        return true;
    // A qualified or subscripted condition name is complete in itself; without these two cases it
    // would be taken for an abbreviated object and given a subject.
    if (s == SYM_OP_ACCESS)
        return HasSymbol(GetLinkedObject(object), SYM_SYMB_COND);
    if (s == SYM_OP_ARRAY)
        return HasSymbol(GetFirstChild(object), SYM_SYMB_COND);
    return false;
}

void CCobolModel::ExpandAbbreviatedConditions()
{
    for (int symbol : kCombined)
    {
        // A copy that may grow: ExpandOperand appends nodes whose symbol it changes, and the loop
        // reads the size anew in each round to reach them.
        CStdArray<int> work = Users(symbol);
        for (int i = 0; i < work.GetSize(); ++i)
        {
            const int g = work[i];
            // An entry may have been deleted since the list was made, and only nodes with two
            // operands can be expanded.
            if (GetObjectConst(g).IsUnused() || GetChildCount(g) != 2)
                continue;
            const int parent = GetParent(g);
            // The left operand is completed from the relation above. For A = (1 OR 2) the parent
            // is the relation, and the 1 becomes A = 1 below the OR; the right operand then finds
            // A = 1 on its left and becomes A = 2.
            bool bReplace = ExpandOperand(parent, GetChild(g, 0), work);
            if (GetChildCount(g) == 2 && ExpandOperand(g, GetChild(g, 1), work))
                bReplace = true;
            if (bReplace && parent != -1)
            {
                // The operands now hold copies of the subject, so the old subject is deleted and
                // the relation around the operator is dissolved: the OR of A = 1 and A = 2 takes
                // its place.
                const int first = GetFirstChild(parent);
                if (first != -1)
                    DeleteObject(first);
                DeleteObjectKeepChildren(parent);
            }
        }
    }
}

bool CCobolModel::ExpandOperand(int c, int x, CStdArray<int>& work)
{
    // NOT before an abbreviated object negates the relation the object
    // stands for: A = 1 OR NOT 2 is A = 1 OR NOT A = 2. The relation takes
    // the object's place below the NOT.
    if (x != -1 && HasSymbol(x, SYM_EXPR_NOT) && GetChildCount(x) == 1 && !IsCondition(GetFirstChild(x)))
        x = GetFirstChild(x);
    if (c == -1 || x == -1 || IsCondition(x))
        return false;
    // The subject relation, from C's first sub-object upwards.
    int a = GetFirstChild(c);
    int steps = GetObjectCount() + 1;
    // Climbs two levels at a time and takes the first sub-object there, until it meets a complete
    // condition. A root on the way means that there is no subject, and nothing is changed.
    while (!IsCondition(a))
    {
        const int grand = GetParent(GetParent(a));
        if (a == -1 || grand == -1 || steps-- <= 0)
            return false;
        a = GetFirstChild(grand);
    }
    const int cSymbol = GetSymbolId(c);
    int r = -1;
    bool bResult = false;
    if (IsRelational(cSymbol))
    {
        r = c;
        // True tells the caller that c itself was the relation supplying the subject and must be
        // removed once both operands are done.
        bResult = true;
    }
    else
    {
        // Descends from a to the relation written last. In A = 1 AND B = 2 OR 3 the search starts
        // at the AND, takes its right operand B = 2, and the 3 becomes B = 3.
        int node = a;
        steps = GetObjectCount() + 1;
        while (r == -1)
        {
            if (steps-- <= 0 || node == -1)
                return false;
            const int s = GetSymbolId(node);
            const int n = GetChildCount(node);
            if (IsRelational(s))
                r = node;
            else if (n == 0)
                return false;
            else if (s == SYM_EXPR_AND && n == 1)
                r = node;
            // The relation written last before the object: the right
            // operand of AND and OR, the operand of NOT. A right operand
            // not expanded yet takes the relation before it, on the left.
            else if (s == SYM_EXPR_NOT || !IsCondition(GetChild(node, n - 1)))
                node = GetChild(node, 0);
            else
                node = GetChild(node, n - 1);
        }
        bResult = r == c;
    }
    const int subject = GetFirstChild(r);
    int op = GetSymbolId(r);
    const int k = CombinedPosition(cSymbol);
    if (cSymbol != SYM_EXPR_AND && cSymbol != SYM_EXPR_OR && k != -1)
    {
        // An operator with a relation of its own, as in A = 1 OR > 5, overrides the one found: op
        // comes from the table and c turns into the plain AND or OR. It joins the running list
        // because the pass over the plain AND comes first and is already over by then.
        op = kRelational[(k % 9) - 1];
        GetSymbolTable().SetObjectSymbol(GetObject(c), k < 9 ? SYM_EXPR_AND : SYM_EXPR_OR);
        work.Add(c);
    }
    const int xParent = GetParent(x);
    // With at most two operands, an object that is not the first is the last, so -1 puts the
    // relation at the end.
    const int position = GetFirstChild(xParent) == x ? 0 : -1;
    const int relation = CreateDefinition(xParent, op, -1, position);
    // The subject is copied because r still needs its own, and it goes in before the object is
    // moved, so that the operands stand in the order subject, object.
    CopyObject(relation, subject, -1, true, false);
    MoveObject(x, relation, -1);
    CStdArray<int> subtree;
    // Post order sets the token range of the operands before that of the node spanning them, from
    // the start of the left one to the end of the right one.
    GetSubtreeObjects(c, TORVA_ORDER_POST, subtree, true);
    for (int id : subtree)
        if (GetChildCount(id) == 2)
        {
            CTorvaObject& o = GetObject(id);
            o.SetTokenBegin(GetObjectConst(GetChild(id, 0)).GetTokenBegin());
            o.SetTokenEnd(GetObjectConst(GetChild(id, 1)).GetTokenEnd());
        }
    return bResult;
}
