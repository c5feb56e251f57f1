// CTorvaMdlModel and CTorvaMdlObjectSpec: building and checking the model
// of an MDL text, and reading object spec strings.
#include "model/hyper/TorvaMdlModel.h"

#include "parser/RumaParseTree.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

// ============================================================================
// CTorvaMdlObjectSpec
// ============================================================================

CTorvaMdlObjectSpec::~CTorvaMdlObjectSpec() = default;

// Puts the spec back to "nothing parsed": the ids are -1, both wildcard flags are off and the
// texts are empty. Parse starts with it, so one object can read several texts in turn without
// keeping marks of an earlier one.
void CTorvaMdlObjectSpec::Clear()
{
    CTorvaElement::Clear();
    m_nFlags = 0;
    m_strMessage.Empty();
    m_idObject = -1;
    m_strName.Empty();
    m_strSubname.Empty();
    m_bAnyObject = false;
    m_bAnySymbol = false;
    m_idName = -1;
    m_idSubname = -1;
    m_idSymbol = -1;
}

// Peels the text from the outside in: quotes, a leading "#", one kind suffix, then the split at
// "::". The quoted text "#Move::Stmt:" is lowered, sets the declaration mark, takes the definition
// kind from ":" and ends as name move with subname stmt. On failure the result is false with a
// message, and the object id stays -1. The name, subname and symbol ids are left to Resolve.
bool CTorvaMdlObjectSpec::Parse(int object, const CStdString& text)
{
    Clear();
    // The star comes without quotes, so it is handled before the cut below, which would leave
    // nothing of it.
    if (text == "*")
    {
        m_idObject = object;
        m_bAnyObject = true;
        return true;
    }
    CStdString rest = text.GetLength() >= 2 ? text.Mid(1, text.GetLength() - 2) : CStdString();
    // Lowered before the character check, so capitals are accepted in a spec, and Resolve looks up
    // the lower-case form.
    rest.MakeLower();
    if (rest.StartsWith("#", true))
    {
        SetDeclaration(true);
        rest.DeleteLeft(1);
    }
    // Tested in exactly this order: the first suffix that ends the text wins.
    static const struct
    {
        const char* suffix;
        int kind;
        int subKind;
    } suffixes[] = {
        {":", TORVA_KIND_DEFINITION, TORVA_SUB_DEFINITION},
        {"+", TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION},
        {"&", TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE},
        {"&[]", TORVA_KIND_REFERENCE, TORVA_SUB_ARRAY},
        {"&^", TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT},
        {"&<", TORVA_KIND_REFERENCE, TORVA_SUB_RIGHT_IN_LEFT},
        {"&>", TORVA_KIND_REFERENCE, TORVA_SUB_LEFT_IN_RIGHT},
        {"&...", TORVA_KIND_REFERENCE, TORVA_SUB_MULTIPLE},
        {"&$", TORVA_KIND_REFERENCE, TORVA_SUB_TYPE},
        {"&=", TORVA_KIND_REFERENCE, TORVA_SUB_VALUE_REFERENCE},
        {"=", TORVA_KIND_VALUE, TORVA_SUB_VALUE},
        {"=!", TORVA_KIND_VALUE, TORVA_SUB_IDENTIFIER},
    };
    // "&=" also ends with "=", so it has to stand before "=" in the table. Otherwise "name&="
    // would lose just its "=" and fail the character check as "name&". A text without a suffix
    // keeps the kind that Clear left.
    for (const auto& s : suffixes)
    {
        if (rest.EndsWith(s.suffix, true))
        {
            SetKind(s.kind);
            SetSubKind(s.subKind);
            rest.DeleteRight(static_cast<int>(std::char_traits<char>::length(s.suffix)));
            break;
        }
    }
    const int split = rest.Find("::");
    CStdString name = split == -1 ? rest : rest.Left(split);
    CStdString subname = split == -1 ? CStdString() : rest.Mid(split + 2);
    // A lone underscore means any symbol, but the marks taken above still hold: "_&" is any symbol
    // with the reference kind.
    if (name == "_" && subname.IsEmpty())
    {
        m_idObject = object;
        m_strName = name;
        m_bAnySymbol = true;
        return true;
    }
    const CStdString whole = name + subname;
    // A subname may be missing, a name may not: "::stmt" is refused here, while "_::stmt" passes.
    if (whole.IsEmpty() || name.IsEmpty())
    {
        m_strMessage.Format("Object spec '%s' has no symbol!", text.GetString());
        return false;
    }
    for (char c : whole.Str())
    {
        // A single colon inside the text ends up here: "a:b" has no "::" to split at, so the name
        // still holds the colon and is refused. The underscore has to pass for the sake of
        // "_::sub" and "name::_".
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
        {
            m_strMessage.Format("Object spec '%s' has invalid symbol!", text.GetString());
            return false;
        }
    }
    m_idObject = object;
    m_strName = name;
    m_strSubname = subname;
    return true;
}

// Which id is looked up depends on where the underscore stands: "_::stmt" gives the subname id,
// "move::_" the name id, and "move::stmt" or plain "move" the symbol id. The others stay -1, so
// for names and subnames -1 means either "not asked for" or "not in the pool". The ids are reset
// first, so a spec can be resolved again for another model.
void CTorvaMdlObjectSpec::Resolve(const CTorvaModel& model)
{
    m_idName = m_idSubname = m_idSymbol = -1;
    if (m_bAnyObject || m_bAnySymbol)
        return;
    const CTorvaSymbolTable& symbols = model.GetSymbolTable();
    const auto poolIndex = [&](const CStdString& text) {
        const CTorvaSymbolTable::CStringArray& pool = symbols.GetPool();
        for (int i = 0; i < pool.GetSize(); ++i)
            if (pool[i] == text)
                return i;
        return -1;
    };
    if (m_strName == "_" && m_strSubname != "_")
        m_idSubname = poolIndex(m_strSubname);
    else if (m_strSubname == "_")
        m_idName = poolIndex(m_strName);
    else
        m_idSymbol = symbols.FindSymbol(m_strName, m_strSubname);
}

// ============================================================================
// CTorvaMdlModel
// ============================================================================

CTorvaMdlModel::CTorvaMdlModel()
{
    // In a constructor this virtual call runs the Clear of this class, even when a derived object
    // is being built.
    Clear();
}

// The spare spec is not copied, as it holds nothing that belongs to the model.
CTorvaMdlModel::CTorvaMdlModel(const CTorvaMdlModel& other)
    : CTorvaModel(other), m_aRootRules(other.m_aRootRules), m_nIds(other.m_nIds), m_idError(other.m_idError),
      m_strMessage(other.m_strMessage), m_aValueIds(other.m_aValueIds), m_aSpecs(other.m_aSpecs)
{
}

CTorvaMdlModel& CTorvaMdlModel::operator=(const CTorvaMdlModel& other)
{
    if (this != &other)
    {
        // The objects and the lists below belong together, because user ids of objects are indexes
        // into m_aSpecs and m_aValueIds. Copying one without the other would make them point at
        // wrong entries.
        CTorvaModel::operator=(other);
        m_nIds = other.m_nIds;
        m_idError = other.m_idError;
        m_aSpecs = other.m_aSpecs;
        m_aRootRules = other.m_aRootRules;
        m_aValueIds = other.m_aValueIds;
        m_strMessage = other.m_strMessage;
    }
    return *this;
}

CTorvaMdlModel::~CTorvaMdlModel() = default;

void CTorvaMdlModel::Clear()
{
    CTorvaModel::Clear();
    m_nIds = 0;
    m_idError = -1;
    m_aSpecs.RemoveAll();
    m_aRootRules.RemoveAll();
    m_aValueIds.RemoveAll();
    m_strMessage.Empty();
}

// The names come from the same .def list as the SYM_ ids and in the same order, so a name's
// position is its id. Adding a name here by hand would break that match.
void CTorvaMdlModel::GetSymbolNames(CStringArray& names) const
{
    static const char* const SYMBOL_NAMES[SYMBOL_COUNT] = {
#define TORVA_MDL_SYMBOL(id, text) text,
#include "model/hyper/TorvaMdlSymbols.def"
#undef TORVA_MDL_SYMBOL
    };
    for (const char* text : SYMBOL_NAMES)
        names.Add(CStdString(text));
}

// "[root]" has to stay the first name, because VALUE_ROOT is 0 and CollectRootRules compares with
// it.
void CTorvaMdlModel::GetValueNames(CStringArray& names) const
{
    names.Add(CStdString("[root]"));
}

// Holds one error: a later call replaces both the object and the message.
void CTorvaMdlModel::ReportError(int object, const char* format, ...)
{
    m_idError = object;
    va_list args;
    va_start(args, format);
    m_strMessage.FormatV(format, args);
    va_end(args);
}

// Stops at the first check that fails. The order matters: CheckValues reads the specs through the
// user ids that ParseObjectSpecs sets, so it cannot run earlier.
bool CTorvaMdlModel::Build(const CRumaParseTree& tree)
{
    CreateFromParser(tree, -1, "", true);
    CIntArray faulty;
    if (!IsConsistent(faulty))
    {
        const int first = faulty.IsEmpty() ? -1 : faulty[0];
        ReportError(first, "MDL is invalid: %s", GetObjectConst(first).GetFlagsText().GetString());
        return false;
    }
    // This check answers true when it found an error, the opposite of the checks after it.
    if (CheckRuleReferences())
        return false;
    if (!ParseObjectSpecs() || !CheckValues() || !CheckArrayIndexes())
        return false;
    return CollectRootRules();
}

bool CTorvaMdlModel::CheckRuleReferences()
{
    // The users of this symbol include the named left sides as well. Those are declarations and
    // pass; a reference without an uplink is one whose rule name was not found.
    for (int id : GetUsersOf(SYM_RULE))
    {
        const CTorvaObject& o = GetObjectConst(id);
        if (o.IsReference() && !o.HasUplink())
        {
            ReportError(id, "Object [%d] '%s' could not be found!", id, GetValueText(id).GetString());
            return true;
        }
    }
    return false;
}

bool CTorvaMdlModel::ParseObjectSpecs()
{
    m_aSpecs.RemoveAll();
    for (int id : GetUsersOf(SYM_SYMBOL))
    {
        CTorvaMdlObjectSpec spec;
        if (!spec.Parse(id, GetValueText(id)))
        {
            ReportError(id, "%s", spec.GetMessage().GetString());
            return false;
        }
        // The index of the spec in m_aSpecs becomes the user id, which is the link GetObjectSpec
        // follows back.
        GetObject(id).SetUserId(m_aSpecs.Add(spec));
    }
    return true;
}

bool CTorvaMdlModel::CheckValues()
{
    for (int id : GetUsersOf(SYM_VALUES))
    {
        // The values stand directly after the symbol they belong to, so the previous sibling leads
        // to the spec that decides whether values are allowed.
        const int symbol = GetPreviousSibling(id);
        const CTorvaMdlObjectSpec& spec = GetObjectSpecConst(symbol);
        if (!(spec.IsValue() || spec.IsNormalReference() || spec.IsIndirectReference()))
        {
            ReportError(symbol, "Object '%s' cannot have a value!", GetValueText(symbol).GetString());
            return false;
        }
    }
    return true;
}

// The walk starts at the parent, so the object itself does not count. The guard ends it after as
// many steps as there are objects, should the parent chain run in a circle.
bool CTorvaMdlModel::IsInside(int object, int ancestorSymbol) const
{
    for (int p = GetParent(object), guard = GetObjectCount(); p != -1 && guard > 0; p = GetParent(p), --guard)
        if (GetSymbolId(p) == ancestorSymbol)
            return true;
    return false;
}

// True when an "or" above both objects holds one of them in each operand.
bool CTorvaMdlModel::SeparatedByOr(int earlier, int current) const
{
    // Trails p by one step, so at an "or" it is the operand through which the earlier object was
    // reached.
    int below = earlier;
    for (int p = GetParent(earlier), guard = GetObjectCount(); p != -1 && guard > 0;
         below = p, p = GetParent(p), --guard)
    {
        if (GetSymbolId(p) != SYM_OP_OR || !IsAncestor(p, current))
            continue;
        // In "a[0] | b[0]" the earlier object lies in operand 0, so operand 1 is tested and holds
        // the current one. When both stand in the same operand, the other one holds neither and
        // the walk goes on upwards.
        const int otherOperand = GetObjectConst(p).GetSubObject(GetObjectConst(p).FindSubObject(below) == 0 ? 1 : 0);
        if (otherOperand == current || IsAncestor(otherOperand, current))
            return true;
    }
    return false;
}

// Capture indexes may be written in any order, but the distinct numbers must run from 0 without a
// gap: "a[1], b[0]" passes and gives an id count of 2. A number shared by the operands of an "or"
// counts once.
bool CTorvaMdlModel::CheckArrayIndexes()
{
    std::vector<int> numbers; // sorted
    std::vector<int> owners;  // the "id" object that brought each number
    for (int id : GetUsersOf(SYM_ID))
    {
        if (IsInside(id, SYM_OP_PLUS))
        {
            m_strMessage.Format("Array operator [%s] cannot be used inside the scope of a + operand!",
                                GetSourceText(id).GetString());
            return false;
        }
        if (IsInside(id, SYM_OP_STAR))
        {
            m_strMessage.Format("Array operator [%s] cannot be used inside the scope of a * operand!",
                                GetSourceText(id).GetString());
            return false;
        }
        const int n = GetValueText(id).ToInt();
        // Matching reads the number from here instead of the text.
        GetObject(id).SetUserId(n);
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), n);
        // Kept as a position because the insert into numbers may invalidate the iterator, while
        // owners still needs the same place. Both vectors must stay in step.
        const auto pos = at - numbers.begin();
        if (at != numbers.end() && *at == n)
        {
            if (!SeparatedByOr(owners[static_cast<size_t>(pos)], id))
            {
                m_strMessage.Format("Array index [%d] is duplicate. This is only allowed in an or operand.", n);
                return false;
            }
            continue;
        }
        numbers.insert(at, n);
        owners.insert(owners.begin() + pos, id);
    }
    for (size_t i = 0; i < numbers.size(); ++i)
    {
        // The list is sorted and free of repeats, so position i must hold i. The numbers 0 and 2
        // fail at position 1, and a negative number fails at position 0.
        if (numbers[i] != static_cast<int>(i))
        {
            m_strMessage.Format("Expected array index %d instead of %d!", static_cast<int>(i), numbers[i]);
            return false;
        }
    }
    m_nIds = static_cast<int>(numbers.size());
    return true;
}

bool CTorvaMdlModel::CollectRootRules()
{
    m_aRootRules.RemoveAll();
    for (int rule : GetObjectConst(GetRoot()).GetSubObjects())
    {
        const int left = GetObjectConst(rule).GetSubObject(0);
        // The base class version is named on purpose: GetValueId of this class returns the id
        // bound to another model, not the value written in the rule.
        if (GetSymbolId(left) == SYM_OBJECT || CTorvaModel::GetValueId(left) == VALUE_ROOT)
            m_aRootRules.Add(rule);
    }
    if (m_aRootRules.IsEmpty())
    {
        m_strMessage = "DML has no root rules!";
        return false;
    }
    return true;
}

// Needs a model that Build accepted. It may be called again for another model, as the value list
// is emptied and the user ids are set anew; the ids hold for the model bound last.
void CTorvaMdlModel::Bind(const CTorvaModel& model)
{
    for (int i = 0; i < m_aSpecs.GetSize(); ++i)
        m_aSpecs[i].Resolve(model);
    m_aValueIds.RemoveAll();
    for (int id : GetUsersOf(SYM_VALUE))
    {
        // A double-quoted string has its escapes resolved, so that a name
        // holding a quote or backslash is found as it is in the model.
        const CStdString& written = GetValueTable().GetValueTextRef(CTorvaModel::GetValueId(id));
        CStdString text = written.GetLength() >= 2 ? written.Mid(1, written.GetLength() - 2) : CStdString();
        if (written.StartsWith("\"", true))
        {
            text = written;
            text.Unescape();
        }
        GetObject(id).SetUserId(m_aValueIds.Add(model.GetValueTable().FindValue(text)));
    }
}

CTorvaMdlObjectSpec& CTorvaMdlModel::GetObjectSpec(int symbolObject)
{
    const int index = GetObjectConst(symbolObject).GetUserId();
    if (index >= 0 && index < m_aSpecs.GetSize())
        return m_aSpecs[index];
    // An earlier caller may have written into the spare spec, so it is emptied before it is handed
    // out again.
    m_spare.Clear();
    return m_spare;
}

const CTorvaMdlObjectSpec& CTorvaMdlModel::GetObjectSpecConst(int symbolObject) const
{
    const int index = GetObjectConst(symbolObject).GetUserId();
    if (index >= 0 && index < m_aSpecs.GetSize())
        return m_aSpecs.GetData()[index];
    return m_spare;
}

// The object must be a "value" object: user ids of "symbol" and "id" objects are numbers of
// another meaning that could pass the range check. Before Bind the list is empty and the answer is
// -1.
int CTorvaMdlModel::GetValueId(int valueObject) const noexcept
{
    const int index = GetObjectConst(valueObject).GetUserId();
    return index >= 0 && index < m_aValueIds.GetSize() ? m_aValueIds.GetData()[index] : -1;
}
