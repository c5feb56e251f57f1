// COoModel: construction, the model file, the copy from a source model and
// its id maps, and the services that are not builders (type names, object
// descriptions, lookups, comments). The builders are in OoModelBuild.cpp and
// OoModelExpr.cpp, the statement analyses in OoModelFlow.cpp.
#include "languages/java/OoModel.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Both this table and the OO_SYM_ enumeration are expanded from OoSymbols.def, so the text at
// index i belongs to the symbol with id i. An entry inserted in the middle of that list shifts the
// ids and the texts together.
const char* const kSymbolNames[OO_SYMBOL_COUNT] = {
#define OO_SYMBOL(id, text) text,
#include "languages/java/OoSymbols.def"
#undef OO_SYMBOL
};

// Index and OO_VAL_ id agree in the same way, through OoValues.def.
const char* const kValueNames[OO_VALUE_COUNT] = {
#define OO_VALUE(id, text) text,
#include "languages/java/OoValues.def"
#undef OO_VALUE
};

// Sets map[index] = value, growing the map with -1 entries.
void SetMapEntry(CStdArray<int>& map, int index, int value)
{
    // An id of -1 means "no counterpart", so callers may pass one on without testing it first.
    if (index < 0)
        return;
    // Setting index 2 to 7 in an empty map gives -1, -1, 7: the gaps read as unmapped, not as id
    // 0, which is a real entry.
    while (map.GetSize() <= index)
        map.Add(-1);
    map[index] = value;
}

int MapEntry(const CStdArray<int>& map, int index)
{
    // Ids outside the map answer the same -1 as an unmapped entry, so a caller cannot tell the two
    // apart.
    return index >= 0 && index < map.GetSize() ? map[index] : -1;
}

} // namespace

COoModel::COoModel() = default;

// The base starts out default-constructed because the assignment below copies the language model
// part along with the maps.
COoModel::COoModel(const COoModel& other) : CLangModel()
{
    *this = other;
}

COoModel& COoModel::operator=(const COoModel& other)
{
    if (this != &other)
    {
        CLangModel::operator=(other);
        m_aSymbolFromSource = other.m_aSymbolFromSource;
        m_aSymbolToSource = other.m_aSymbolToSource;
        m_aValueFromSource = other.m_aValueFromSource;
        m_aValueToSource = other.m_aValueToSource;
    }
    return *this;
}

COoModel::~COoModel() = default;

SStdObjectIdentity COoModel::GetIdentity() const
{
    return {IDENTITY_NAME, IDENTITY_VERSION};
}

bool COoModel::Load(CStdSerializer& serializer)
{
    // Emptying first keeps nothing of the former content. The reads stop at the first failure, so
    // after a false result the model may be partly filled and the later maps are still empty.
    Clear();
    return CLangModel::Load(serializer) && serializer.ReadIntArray(m_aSymbolFromSource) &&
           serializer.ReadIntArray(m_aSymbolToSource) && serializer.ReadIntArray(m_aValueFromSource) &&
           serializer.ReadIntArray(m_aValueToSource);
}

bool COoModel::Save(CStdSerializer& serializer) const
{
    // The order of the four maps must match the one in Load: they are written without tags, so
    // swapped maps would be read back as each other.
    return CLangModel::Save(serializer) && serializer.WriteIntArray(m_aSymbolFromSource) &&
           serializer.WriteIntArray(m_aSymbolToSource) && serializer.WriteIntArray(m_aValueFromSource) &&
           serializer.WriteIntArray(m_aValueToSource);
}

void COoModel::Clear()
{
    CLangModel::Clear();
    // The maps speak of ids of the copy that was held until now; left in place, they would go on
    // translating for a model that no longer has those entries.
    m_aSymbolFromSource.RemoveAll();
    m_aSymbolToSource.RemoveAll();
    m_aValueFromSource.RemoveAll();
    m_aValueToSource.RemoveAll();
}

void COoModel::GetSymbolNames(CStringArray& names) const
{
    // The names go out in id order, which is what makes their positions usable as OO_SYM_ ids. A
    // language that adds names of its own has to append them after these.
    for (const char* name : kSymbolNames)
        names.Add(CStdString(name));
}

void COoModel::GetValueNames(CStringArray& names) const
{
    for (const char* name : kValueNames)
        names.Add(CStdString(name));
}

// ---- the copy from a source model ---------------------------------------------------------

namespace {

// Gives each object (ascending ids) the entry of ids at its position, as
// setting them one by one does (the object leaves the user list of the
// entry it had and joins the end of the new one's), but each list that
// loses users is read once: one by one, each would search and shift its
// old list, quadratic in the uses of one symbol or value.
template <class FCurrent, class FUsers, class FJoin>
void RebindUsers(const std::vector<CTorvaObject*>& objects, const std::vector<int>& ids, FCurrent current,
                 int entryCount, FUsers users, FJoin join)
{
    // Two sets of marks: leaving is indexed by object id, losing by symbol or value id. With them
    // the second pass reads just the lists that have something to drop.
    std::vector<char> leaving;
    std::vector<char> losing(static_cast<size_t>(std::max(entryCount, 0)), 0);
    for (size_t k = 0; k < objects.size(); ++k)
    {
        const CTorvaObject& o = *objects[k];
        const int id = o.GetObjectId();
        const int now = current(o);
        // Nothing is to be removed for an object that has no id, already carries the right entry
        // or has no entry in the table's range. The last kind can still join a new list in the
        // third pass.
        if (id < 0 || now == ids[k] || now < 0 || now >= entryCount)
            continue;
        if (leaving.size() <= static_cast<size_t>(id))
            leaving.resize(static_cast<size_t>(id) + 1, 0);
        leaving[static_cast<size_t>(id)] = 1;
        losing[static_cast<size_t>(now)] = 1;
    }
    for (int e = 0; e < entryCount; ++e)
    {
        if (losing[static_cast<size_t>(e)] == 0)
            continue;
        // The first occurrence of each leaving object goes.
        CStdArray<int>& list = users(e);
        int* p = list.GetData();
        // The list is compacted in place: kept never runs ahead of i, so no unread element is
        // overwritten. With objects 3 and 8 leaving, 3, 5, 3, 8 becomes 5, 3, because the mark of
        // 3 is cleared at its first occurrence and the second one stays.
        int kept = 0;
        for (int i = 0; i < list.GetSize(); ++i)
        {
            const int v = p[i];
            if (v >= 0 && static_cast<size_t>(v) < leaving.size() && leaving[static_cast<size_t>(v)] != 0)
            {
                leaving[static_cast<size_t>(v)] = 0;
                continue;
            }
            p[kept++] = v;
        }
        list.SetSize(kept);
    }
    // Joining waits until the old lists are cleaned. So far only lists have changed and the
    // objects still carry their old ids, so the same comparison finds the ones to move. Going
    // through them in ascending order appends them to the new lists in that order.
    for (size_t k = 0; k < objects.size(); ++k)
    {
        CTorvaObject& o = *objects[k];
        if (o.GetObjectId() != -1 && current(o) != ids[k])
            join(o, ids[k]);
    }
}

} // namespace

void COoModel::CopyFrom(const CLangModel& other, const CStdString& sourcePath, bool /*bCopyTables*/)
{
    if (&other == this)
    {
        // The maps are made from the other model's tables, which the copy
        // replaces: copy from a copy.
        const std::unique_ptr<CTorvaModel> holder(other.Clone());
        // The clone is a different object from this one, so the nested call takes the normal path
        // and the recursion ends after one step. If the clone is not a language model, nothing is
        // copied.
        if (const auto* pCopy = dynamic_cast<const CLangModel*>(holder.get()))
            CopyFrom(*pCopy, sourcePath, false);
        return;
    }
    // The kernel copy interns this model's own vocabulary; the objects come
    // with the other model's ids, which are translated below.
    CLangModel::CopyFrom(other, sourcePath, false);
    // SetMapEntry overwrites or extends but never shortens, so entries from an earlier copy with
    // larger tables would survive if the maps were not emptied here.
    m_aSymbolFromSource.RemoveAll();
    m_aSymbolToSource.RemoveAll();
    m_aValueFromSource.RemoveAll();
    m_aValueToSource.RemoveAll();
    RebindSymbolsFrom(other);
    RebindValuesFrom(other);
}

void COoModel::RebindSymbolsFrom(const CTorvaModel& other)
{
    const CTorvaSymbolTable& theirs = other.GetSymbolTable();
    CTorvaSymbolTable& ours = GetSymbolTable();
    for (int i = 0; i < theirs.GetCount(); ++i)
    {
        // If symbol 5 of the other model is found or added here as 40, the first map gets 40 at
        // index 5 and the second gets 5 at index 40. Should two of their symbols end at the same
        // entry here, the way back leads to the later one.
        const int j = ours.FindOrAddSymbol(theirs.GetName(i), theirs.GetSubname(i));
        SetMapEntry(m_aSymbolFromSource, i, j);
        SetMapEntry(m_aSymbolToSource, j, i);
    }
    // Every entry the copy did not set reads -1 up to this model's size.
    SetMapEntry(m_aSymbolToSource, ours.GetCount() - 1, MapEntry(m_aSymbolToSource, ours.GetCount() - 1));
    // All at once: object by object, each would search and shift its old
    // symbol's users, quadratic in the uses of one symbol.
    std::vector<CTorvaObject*> objects;
    std::vector<int> ids;
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        CTorvaObject& o = GetObject(id);
        if (o.IsUnused())
            continue;
        objects.push_back(&o);
        // Looking up the same id in the other model works only because the copy keeps object ids.
        // A symbol without a mapping gives -1, and the object then ends up without a symbol.
        ids.push_back(MapEntry(m_aSymbolFromSource, other.GetObjectConst(id).GetSymbolId()));
    }
    RebindUsers(
        objects, ids, [](const CTorvaObject& o) { return o.GetSymbolId(); }, ours.GetCount(),
        [&ours](int id) -> CStdArray<int>& { return ours.GetSymbol(id).aiUsers.Array(); },
        [&ours](CTorvaObject& o, int id) {
            // RebindUsers has already taken the object out of its old list, so the stale id is
            // simply dropped here before the new entry takes the object on.
            o.SetSymbolId(-1);
            if (ours.IsValidId(id))
                ours.GetSymbol(id).AddUser(o);
        });
}

void COoModel::RebindValuesFrom(const CTorvaModel& other)
{
    CTorvaValueTable& ours = GetValueTable();
    // The merge fills the map from their value ids to ours, and the loop below inverts it: 3, -1,
    // 0 becomes 2, -1, -1, 0, the -1 being ignored as an index.
    ours.Merge(other.GetValueTable(), m_aValueFromSource);
    for (int k = 0; k < m_aValueFromSource.GetSize(); ++k)
        SetMapEntry(m_aValueToSource, m_aValueFromSource[k], k);
    // Writing the last entry back to itself changes no value; the point is the growth. For a table
    // of 15 values and a map of 9 entries, indexes 9 to 14 now read -1. With an empty table the
    // index is -1 and nothing happens.
    SetMapEntry(m_aValueToSource, ours.GetCount() - 1, MapEntry(m_aValueToSource, ours.GetCount() - 1));
    std::vector<CTorvaObject*> objects;
    std::vector<int> ids;
    std::vector<int> flags;
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        CTorvaObject& o = GetObject(id);
        if (o.IsUnused())
            continue;
        objects.push_back(&o);
        ids.push_back(MapEntry(m_aValueFromSource, other.GetObjectConst(id).GetValueId()));
        // The flags have to be read before the rebinding, which alters them; they are put back at
        // the end by the same position k.
        flags.push_back(o.GetFlags());
    }
    RebindUsers(
        objects, ids, [](const CTorvaObject& o) { return o.GetValueId(); }, ours.GetCount(),
        [&ours](int id) -> CStdArray<int>& { return ours.GetValue(id).aiUsers.Array(); },
        [&ours](CTorvaObject& o, int id) {
            o.SetValueId(-1);
            if (ours.IsValidId(id))
                ours.GetValue(id).AddUser(o);
        });
    // Taking a value clears the empty-value mark; the copy keeps its flags.
    for (size_t k = 0; k < objects.size(); ++k)
        objects[k]->SetFlags(flags[k]);
}

int COoModel::MapSymbolToCopySource(int symbol) const
{
    // Takes an id of this model. A symbol interned here after the copy lies beyond the map and
    // gives -1, as does one the other model did not have.
    return MapEntry(m_aSymbolToSource, symbol);
}

int COoModel::MapSymbolFromCopySource(int symbol) const
{
    // Takes an id of the copy source, the opposite direction to MapSymbolToCopySource.
    return MapEntry(m_aSymbolFromSource, symbol);
}

int COoModel::MapValueToCopySource(int value) const
{
    return MapEntry(m_aValueToSource, value);
}

int COoModel::MapValueFromCopySource(int value) const
{
    return MapEntry(m_aValueFromSource, value);
}

// ---- hooks of the language layer -----------------------------------------------------------

bool COoModel::IsCommentable(int /*object*/)
{
    return false;
}

int COoModel::GetCallNodeKind(int /*object*/)
{
    return -1;
}

int COoModel::GetObjectCategory(int /*object*/) const
{
    return -1;
}

// ---- type names and identifiers ------------------------------------------------------------

CStdString COoModel::GetTypeName(int typeCode, bool bArray) const
{
    switch (typeCode)
    {
    case OO_TYPE_CODE_INT:
        return bArray ? "VariableElemArrayInt" : "int";
    case OO_TYPE_CODE_STRING:
        return bArray ? "VariableElemArrayString" : "String";
    case OO_TYPE_CODE_FLOAT:
        // The scalar is a double although the code is named for a float, while the array class
        // keeps Float in its name: code 10 gives "double" or "VariableElemArrayFloat".
        return bArray ? "VariableElemArrayFloat" : "double";
    case OO_TYPE_CODE_ELEMENT:
        // The array of elements has no class of its own.
        return bArray ? "VariableElemArrayString" : "VariableElem";
    default:
        return "<Unknown>";
    }
}

CStdString COoModel::ConvertIdentifier(const CStdString& text, int /*symbol*/) const
{
    return text;
}

CStdString COoModel::ConvertMethodName(const CStdString& text) const
{
    // Goes through the virtual ConvertIdentifier, so a language that overrides that one changes
    // method names as well.
    return ConvertIdentifier(text, OO_SYM_METHOD);
}

CStdString COoModel::ConvertTypeName(const CStdString& text) const
{
    return text;
}

CStdString COoModel::GetTypeNameByCode(int /*typeCode*/) const
{
    // A visible placeholder, used until a language overrides this with its own names.
    return "???";
}

CStdString COoModel::GetArrayTypeNameByCode(int typeCode) const
{
    // Without an override, an array gets the same name as its element type.
    return GetTypeNameByCode(typeCode);
}

int COoModel::GetTypeObject(int object) const
{
    return Child(object, OO_SYM_TYPE);
}

CStdString COoModel::GetConsistencyReport()
{
    CBoolArray fatal;
    CIntArray objects;
    CStringArray messages;
    // This first check is run for its messages and its result is not used; the report text is
    // built only when there is at least one message.
    IsConsistent(fatal, objects, messages);
    return messages.IsEmpty() ? CStdString() : CheckConsistency(-1);
}

// ---- object descriptions --------------------------------------------------------------------

CStdString COoModel::DescribeObject(int object, int flags) const
{
    return DescribeObjectExcept(object, flags, CStdArray<int>());
}

CStdString COoModel::DescribeObjectExcept(int object, int flags, const CStdArray<int>& skipSymbols) const
{
    CStdArray<CStdString> pieces;
    CollectObjectDescription(pieces, object, flags, skipSymbols, false);
    CStdString text;
    for (const CStdString& piece : pieces)
        text += piece;
    return text;
}

void COoModel::CollectObjectDescription(CStdArray<CStdString>& pieces, int object, int flags,
                                        const CStdArray<int>& skipSymbols, bool bComma) const
{
    // Iterative over the subtree: a damaged model cannot overflow the stack.
    struct SItem
    {
        int object;
        bool bComma;
        bool bClose; // the ")" of an object whose sub-objects are done
    };
    CStdArray<SItem> stack;
    stack.Add(SItem{object, bComma, false});
    // Each object taken from the stack costs one, a closing parenthesis nothing. A proper tree
    // never holds more objects than the model, so the budget runs out only when sub-objects form a
    // cycle or are shared; the description then breaks off, possibly with parentheses still open.
    int budget = GetObjectCount() + 1;
    while (!stack.IsEmpty() && budget >= 0)
    {
        const SItem item = stack[stack.GetSize() - 1];
        stack.RemoveAt(stack.GetSize() - 1);
        if (item.bClose)
        {
            pieces.Add(CStdString(")"));
            continue;
        }
        --budget;
        const CTorvaObject& o = GetObjectConst(item.object);
        const int symbol = o.GetSymbolId();
        bool bSkip = false;
        for (int s : skipSymbols)
            bSkip = bSkip || s == symbol;
        // The sub-objects have not been pushed yet, so skipping an object leaves out its whole
        // subtree.
        if (bSkip)
            continue;
        // The parts follow in a fixed order whatever the flags: object 12 with symbol 7 and value
        // 30, described with flags 1, 2 and 4, reads "[12]7=30".
        CStdString piece = item.bComma ? "," : "";
        if (flags & OO_DESCRIBE_ID)
            piece.AppendFormat("[%d]", item.object);
        if (flags & OO_DESCRIBE_SYMBOL_ID)
            piece.AppendFormat("%d", symbol);
        if (flags & OO_DESCRIBE_SYMBOL)
            piece.AppendFormat("'%s'", GetSymbolTable().GetSymbolText(symbol).GetString());
        if (o.IsValue())
        {
            if (flags & OO_DESCRIBE_VALUE_ID)
                piece.AppendFormat("=%d", o.GetValueId());
            if (flags & OO_DESCRIBE_VALUE)
                piece.AppendFormat("='%s'", GetValueTable().GetValueText(o.GetValueId()).GetString());
            if (flags & OO_DESCRIBE_UPLINK)
                piece.AppendFormat("&%d", o.GetUplinkObjectId());
        }
        pieces.Add(piece);
        const int n = o.GetSubObjectCount();
        if (n == 0)
            continue;
        pieces.Add(CStdString("("));
        // The stack hands items back in reverse, so the closing item goes in before the
        // sub-objects and the last sub-object before the first. For an object with two of them the
        // pops are first, second, close, which gives "(first,second)"; every one but the first
        // brings its comma.
        stack.Add(SItem{item.object, false, true});
        for (int i = n - 1; i >= 0; --i)
            stack.Add(SItem{o.GetSubObject(i), i > 0, false});
    }
}

// ---- lookups -----------------------------------------------------------------------------------

int COoModel::FindMethodByName(const CStdString& name) const
{
    // A pure lookup that does not intern the name: a text absent from the value table cannot name
    // any method, so the search can end here.
    const int value = GetValueTable().FindValue(name);
    if (value == -1)
        return -1;
    // Walks the users of the value instead of all objects. Calls and other uses of the same name
    // are passed over, since only an identifier directly under a method counts. With several
    // methods of one name, the first in user order wins.
    for (int user : GetValueTable().GetUsers(value))
    {
        if (GetObjectConst(user).IsIdentifierValue() && HasSymbol(GetParent(user), OO_SYM_METHOD))
            return GetParent(user);
    }
    return -1;
}

int COoModel::FindPropertyByName(int scope, const CStdString& name) const
{
    const int value = GetValueTable().FindValue(name);
    if (value == -1)
        return -1;
    // The same search as in FindMethodByName, narrowed by the ancestor test, so an equally named
    // property of another class is passed over when the scope is a class.
    for (int user : GetValueTable().GetUsers(value))
    {
        const int parent = GetParent(user);
        if (GetObjectConst(user).IsIdentifierValue() && HasSymbol(parent, OO_SYM_PROPERTY) && IsAncestor(scope, parent))
            return parent;
    }
    return -1;
}

// ---- comments ----------------------------------------------------------------------------------

void COoModel::AddComments(int object, const CStdArray<CStdString>& lines)
{
    // Each line passes the object check in AddComment on its own, so for an invalid or unused
    // object the whole call does nothing.
    for (const CStdString& line : lines)
        AddComment(object, line);
}

void COoModel::AddComment(int object, const CStdString& line)
{
    if (!IsValidObjectId(object) || GetObjectConst(object).IsUnused())
        return;
    CLangModel::AddComment(object, line, LANG_COMMENT_BEFORE_SINGLE);
}

// ---- small helpers -----------------------------------------------------------------------------

void COoModel::SetObjectValueId(int object, int value)
{
    if (!IsValidObjectId(object))
        return;
    CTorvaObject& o = GetObject(object);
    // Here -1 means "take the value away", which is a separate operation of the table and not an
    // id to set.
    if (value == -1)
        GetValueTable().RemoveObjectValue(o);
    else
        GetValueTable().SetObjectValue(o, value);
}

void COoModel::SetObjectSymbolId(int object, int symbol)
{
    // Unlike SetObjectValueId, there is no special case for -1: the symbol goes to the table as
    // given.
    if (IsValidObjectId(object))
        GetSymbolTable().SetObjectSymbol(GetObject(object), symbol);
}

void COoModel::AddIdentifier(int declaration, int value)
{
    // ValueOf gives -1 for an empty text, so a declaration with an empty name gets no identifier
    // child.
    if (value != -1)
        CreateIdentifierById(declaration, value, OO_SYM_NAME);
}

int COoModel::AddValueChild(int parent, int symbol, int value)
{
    // Lets the builders pass optional parts such as access or modifier without testing them: -1
    // creates no child and comes back as the result.
    return value == -1 ? -1 : CreateValueById(parent, value, symbol);
}
