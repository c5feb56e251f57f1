// CJavaModel: the clean-up of models built from a parse of Java source, and
// the data view (classes with their fields and parameters).
#include "languages/java/JavaModel.h"

// Every field and parameter is taken as one reference of this many bytes.
constexpr int kJavaReferenceSize = 8;

// ---- the clean-up of parsed models ------------------------------------------------------------------

void CJavaModel::NormalizeParsedModel()
{
    // The indirect classes come last because that pass gives its objects OO_SYM_CLASS.
    // ResolveThisReferences filters by this symbol and also climbs to it, so in the other order it
    // would meet these new class references as well.
    ResolveThisReferences();
    ResolveLessOrGeneric();
    MoveRoutinesToMembers();
    ResolveIndirectClasses();
}

// An object with the value OO_VAL_THIS takes over the value id of the class around it and from
// then on names that class. The enum is the fallback when no class stands above, and with neither
// the object keeps its value.
void CJavaModel::ResolveThisReferences()
{
    for (int user : GetValueTable().GetUsers(OO_VAL_THIS))
    {
        if (!HasSymbol(user, OO_SYM_CLASS))
            continue;
        int owner = FindAncestorBySymbol(user, OO_SYM_CLASS);
        if (owner == -1)
            owner = FindAncestorBySymbol(user, OO_SYM_ENUM);
        if (owner != -1)
            SetObjectValueId(user, GetValueId(owner));
    }
}

// Folds the second child into its parent: the parent keeps its first child, receives the children
// of the second and takes the second's symbol. An object with children a and s, where s holds b,
// ends up holding a and b under the symbol of s. With fewer than two children it stays as it is.
void CJavaModel::ResolveLessOrGeneric()
{
    for (int object : GetSymbolTable().GetUsers(JAVA_SYM_EXPR_LESS_OR_GENERIC))
    {
        const int second = GetChild(object, 1);
        if (second == -1)
            continue;
        // A list of its own, because each MoveObject below takes an entry out of the second
        // child's sub-objects while the loop runs.
        const CIntArray subs(GetObjectConst(second).GetSubObjects());
        for (int sub : subs)
            MoveObject(sub, object, -1);
        SetObjectSymbolId(object, GetSymbolId(second));
        DeleteObject(second);
    }
}

// Methods and parameter lists both end up directly under the member, however deep the parse had
// nested them. One without a member above it stays where it is.
void CJavaModel::MoveRoutinesToMembers()
{
    for (int symbol : {static_cast<int>(OO_SYM_METHOD), static_cast<int>(JAVA_SYM_PARAMETERS)})
    {
        for (int object : GetSymbolTable().GetUsers(symbol))
        {
            const int member = FindAncestorBySymbol(object, JAVA_SYM_MEMBER);
            if (member != -1)
                MoveObject(object, member, -1);
        }
    }
}

void CJavaModel::ResolveIndirectClasses()
{
    for (int resolve : GetSymbolTable().GetUsers(JAVA_SYM_RESOLVE_CLASS_INDIRECT))
        ResolveIndirectClass(resolve);
}

// Makes the object a class reference and removes a level of nesting. What happens below depends on
// the first child: with fewer than two children it is at most a wrapper to cut out, with more the
// two objects trade roles.
void CJavaModel::ResolveIndirectClass(int resolve)
{
    SetObjectSymbolId(resolve, OO_SYM_CLASS);
    // Symbol, kind and value have to be in place before SwapObjectRoles, which hands them on to
    // the first child.
    SetObjectKind(resolve, TORVA_KIND_REFERENCE, TORVA_SUB_INDIRECT);
    const int first = GetFirstChild(resolve);
    // The first object with a value down the chain of first sub-objects
    // names the class.
    for (int x = first, budget = GetObjectCount() + 1; x != -1 && budget > 0; x = GetFirstChild(x), --budget)
    {
        // The budget of one step more than there are objects ends the walk even if the chain ran
        // in a circle.
        if (GetValueId(x) != -1)
        {
            SetObjectValueId(resolve, GetValueId(x));
            GetObject(resolve).SetIdentifierId(x);
            break;
        }
    }
    if (first == -1)
        return;
    if (GetChildCount(first) < 2)
    {
        if (!IsReference(first))
            return;
        const int inner = GetFirstChild(first);
        // The inner object is moved out before its holder is deleted.
        if (inner != -1)
            MoveObject(inner, resolve, -1);
        DeleteObject(first);
        return;
    }
    // A resolve object R with child F, which holds g and m, becomes R with children F and m, and F
    // with child g. F is now the class reference and R has the symbol, kind and value that F had.
    SwapObjectRoles(resolve, first);
    const CIntArray subs(GetObjectConst(first).GetSubObjects());
    // Starts at 1, since child 0 belongs to the class reference and stays under it.
    for (int i = 1; i < subs.GetSize(); ++i)
        MoveObject(subs[i], resolve, -1);
    const int g = GetFirstChild(first);
    if (!IsReference(g))
        return;
    const int inner = GetFirstChild(g);
    if (inner != -1)
        MoveObject(inner, first, -1);
    DeleteObject(g);
}

// Only symbol, kinds, value and identifier change places. Ids, parents and children stay, so the
// caller moves sub-objects itself.
void CJavaModel::SwapObjectRoles(int a, int b)
{
    if (!IsValidObjectId(a) || !IsValidObjectId(b))
        return;
    // Copies, not references: the setters below overwrite a before b has received a's old values.
    const CTorvaObject oa = GetObjectConst(a);
    const CTorvaObject ob = GetObjectConst(b);
    SetObjectSymbolId(a, ob.GetSymbolId());
    SetObjectSymbolId(b, oa.GetSymbolId());
    SetObjectKind(a, ob.GetKind(), ob.GetSubKind());
    SetObjectKind(b, oa.GetKind(), oa.GetSubKind());
    SetObjectValueId(a, ob.GetValueId());
    SetObjectValueId(b, oa.GetValueId());
    GetObject(a).SetIdentifierId(ob.GetIdentifierId());
    GetObject(b).SetIdentifierId(oa.GetIdentifierId());
}

// ---- the data view --------------------------------------------------------------------------------

void CJavaModel::CreateDataView()
{
    CLangDataView& view = GetDataView();
    if (view.GetCarrierCount() > 0)
        return;
    view.Reset();
    CStdArray<int> symbols;
    symbols.SetValues(3, static_cast<int>(OO_SYM_CLASS), static_cast<int>(OO_SYM_VARIABLE),
                      static_cast<int>(OO_SYM_PARAMETER));
    BuildDataView(symbols, -1);
    CStdArray<int> carriers;
    view.CollectCarriers(0, LANG_WALK_PRE, carriers, true);
    // From the last to the second: members come after their class, so they
    // are under it before the class sums them up.
    int total = 0;
    for (int i = carriers.GetSize() - 1; i >= 1; --i)
    {
        const int carrier = carriers[i];
        // Carriers with a base other than 0 are neither sized nor moved here.
        if (view.GetCarrier(carrier).idBase != 0)
            continue;
        const int object = view.GetCarrier(carrier).idObj;
        if (HasSymbol(object, OO_SYM_CLASS))
        {
            LayoutClassCarrier(carrier, total);
            continue;
        }
        CLangDataCarrier& member = view.GetCarrier(carrier);
        member.nLength = kJavaReferenceSize;
        member.nLengthLog = kJavaReferenceSize;
        // Fields and parameters alike go directly under the class, so a parameter does not stay
        // below its method. Without a class carrier the member keeps its place.
        const int cls = FindAncestorBySymbol(object, OO_SYM_CLASS);
        const int classCarrier = cls == -1 ? -1 : view.FindCarrier(cls, -1);
        if (classCarrier != -1)
            view.MoveCarrier(carrier, classCarrier, -1);
    }
}

// Relative addresses start at 0 in each class, while total runs on from class to class. Three
// members of 8 bytes get 0, 8 and 16 and a class length of 24; if total was 24 on entry, their
// absolute addresses are 24, 32 and 40 and it leaves as 48.
void CJavaModel::LayoutClassCarrier(int carrier, int& total)
{
    CLangDataView& view = GetDataView();
    view.GetCarrier(carrier).iAddrAbs = total;
    view.GetCarrier(carrier).iAddrRel = 0;
    CStdArray<int> below;
    view.CollectCarriers(carrier, LANG_WALK_PRE, below, true);
    int classTotal = 0;
    for (int i = below.GetSize() - 1; i >= 0; --i)
    {
        if (below[i] == carrier)
            continue;
        CLangDataCarrier& member = view.GetCarrier(below[i]);
        member.iAddrAbs = total;
        member.iAddrRel = classTotal;
        total += member.nLength;
        classTotal += member.nLength;
    }
    view.GetCarrier(carrier).nLength = classTotal;
    view.GetCarrier(carrier).nLengthLog = classTotal;
    view.ClearLookup();
}
