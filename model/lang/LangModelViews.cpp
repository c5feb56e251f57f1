// CLangModel: building the code, data and comment views, the sequence list
// and the data transfers, and nesting declarations by level.
#include "model/lang/LangModel.h"

#include "model/lang/LangArrays.h"

#include <algorithm>
#include <utility>
#include <vector>

// Rebuilds the views derived from a model's object tree, and nests level-numbered declarations
// within that tree. A full update starts with the sequence list, which first fills the code and
// data views if they hold no more than their root entry, then joins both into one tree of entries.
// Data transfers come after it because they are collected only when there is a data view, and the
// comment view comes last. The tree walks use explicit stacks and are capped by the object count,
// so a damaged tree cannot keep them running.
void CLangModel::UpdateViews()
{
    BuildSequenceList();
    BuildDataTransfers();
    UpdateCommentView();
}

void CLangModel::UpdateCommentView()
{
    m_commentView.Build(*this);
}

void CLangModel::BuildSequenceList()
{
    // Index 0 is the view's root, so a count of 1 or less means nothing has been built yet. A view
    // that already holds more is reused as it stands.
    if (m_codeView.GetStatementCount() <= 1)
        BuildCodeView();
    if (m_dataView.GetCarrierCount() <= 1)
        CreateDataView();
    const int n = GetObjectCount();
    std::vector<int> kind(static_cast<size_t>(n), -1);
    std::vector<int> number(static_cast<size_t>(n), -1);
    for (int s = 1; s < m_codeView.GetStatementCount(); ++s)
    {
        const int o = m_codeView.GetStatementConst(s).idObj;
        if (o >= 0 && o < n)
        {
            kind[static_cast<size_t>(o)] = LANG_SEQ_STATEMENT;
            number[static_cast<size_t>(o)] = s;
        }
    }
    // Carriers are noted after statements, so an object that has both gets a carrier entry.
    for (int c = 1; c < m_dataView.GetCarrierCount(); ++c)
    {
        const int o = m_dataView.GetCarrierConst(c).idObj;
        if (o >= 0 && o < n)
        {
            kind[static_cast<size_t>(o)] = LANG_SEQ_CARRIER;
            number[static_cast<size_t>(o)] = c;
        }
    }
    // The reset comes before the root check: a model without a valid root ends up with entry 0
    // alone instead of its old list.
    m_seqList.Reset();
    const int root = GetRoot();
    if (!IsValidObjectId(root))
        return;
    // Pre-order with the parent entry carried along.
    std::vector<std::pair<int, int>> pending{{root, 0}};
    long long budget = n + 1LL;
    while (!pending.empty() && budget-- > 0)
    {
        const auto [object, parentEntry] = pending.back();
        pending.pop_back();
        // An object without a statement or carrier hands its parent's entry down, so an entry
        // hangs under its nearest ancestor that has one. If statement 5 holds plain object 6 and
        // that holds statement 7, the entry of 7 goes directly under the entry of 5.
        int entry = parentEntry;
        if (IsValidObjectId(object) && kind[static_cast<size_t>(object)] != -1)
            entry = m_seqList.AddEntry(parentEntry, object, kind[static_cast<size_t>(object)],
                                       number[static_cast<size_t>(object)]);
        const CStdArray<int>& subs = GetObjectConst(object).GetSubObjects();
        // Pushed last to first, because the stack pops from the end and the first sub-object must
        // be numbered first.
        for (int i = subs.GetSize() - 1; i >= 0; --i)
            pending.emplace_back(subs.GetData()[i], entry);
    }
    BuildControlFlow();
}

void CLangModel::BuildCodeView()
{
    m_codeView.Reset();
    const int root = GetRoot();
    if (!IsValidObjectId(root))
        return;
    std::vector<std::pair<int, int>> pending{{root, 0}};
    long long budget = GetObjectCount() + 1LL;
    while (!pending.empty() && budget-- > 0)
    {
        const auto [object, parent] = pending.back();
        pending.pop_back();
        // Only scopes and statements open a new level; the children of other objects stay under
        // the statement above them.
        int below = parent;
        if (GetObjectConst(object).IsScope() || IsStatement(object))
            below = m_codeView.AddStatement(parent, GetModelId(), object, -1);
        const CStdArray<int>& subs = GetObjectConst(object).GetSubObjects();
        for (int i = subs.GetSize() - 1; i >= 0; --i)
            pending.emplace_back(subs.GetData()[i], below);
    }
}

void CLangModel::BuildDataView(const CStdArray<int>& symbols, int linkSymbol)
{
    m_dataView.Reset();
    const int root = GetRoot();
    if (!IsValidObjectId(root))
        return;
    const auto isDataDeclaration = [&](int object) {
        return IsValidObjectId(object) && GetObjectConst(object).IsDeclaration() &&
               LangFind(symbols, GetSymbolId(object)) >= 0;
    };
    CStdArray<int> objects;
    GetSubtreeObjects(root, TORVA_ORDER_PRE, objects, true);
    // The carrier made for each declaration so far: a parent comes before
    // its children in the walk, so its carrier is known when they are added
    // (asking the view would sort its lookup again after every addition).
    std::vector<int> carrierOf(static_cast<size_t>(std::max(GetObjectCount(), 0)), -1);
    for (int object : objects)
    {
        if (!isDataDeclaration(object))
            continue;
        const int parent = GetParent(object);
        // Only the direct parent counts here: a declaration whose parent is not itself a data
        // declaration goes under the root carrier 0.
        int base = 0;
        if (isDataDeclaration(parent) && carrierOf[static_cast<size_t>(parent)] != -1)
            base = carrierOf[static_cast<size_t>(parent)];
        carrierOf[static_cast<size_t>(object)] = m_dataView.AddCarrier(GetObjectConst(object), base, -1);
    }
    for (int c = 1; c < m_dataView.GetCarrierCount(); ++c)
        InitDataCarrier(c);
    // Without a link symbol there are no redefinitions to resolve. The loop below runs separately
    // from the creation of the carriers because a link can name any of them.
    if (linkSymbol == -1)
        return;
    for (int c = 1; c < m_dataView.GetCarrierCount(); ++c)
    {
        const int link = FindChildBySymbol(m_dataView.GetCarrierConst(c).idObj, linkSymbol);
        const int first = GetFirstChild(link);
        CStdArray<int> designated;
        if (first != -1)
        {
            const CTorvaObject& o = GetObjectConst(first);
            if (o.IsNormalReference())
                designated.Add(first);
            else
                CollectReferencedObjects(first, designated);
        }
        // Only the first reference found decides the target.
        if (designated.IsEmpty() || designated[0] == -1)
            continue;
        const CTorvaObject& ref = GetObjectConst(designated[0]);
        if (!ref.HasUplink())
            continue;
        // The link is kept on both sides: if carrier 5 names the object of carrier 3, carrier 5
        // gets idRedef 3 and carrier 3 lists 5 in aidRedefs. A target without a carrier leaves
        // idRedef at -1.
        const int target = m_dataView.FindCarrier(ref.GetUplinkObjectId(), -1);
        m_dataView.GetCarrier(c).idRedef = target;
        if (target != -1 && target != c)
            m_dataView.GetCarrier(target).aidRedefs.Add(c);
    }
}

// Appends to the caller's list without clearing it, in left-to-right order. For an array reference
// only sub-object 0 is followed, so references in its other sub-objects are not collected.
void CLangModel::CollectReferencedObjects(int object, CStdArray<int>& objects) const
{
    // The walk: normal references end it, inclusion and array
    // references continue with one child, anything else with every child.
    std::vector<int> pending{object};
    long long budget = GetObjectCount() + 1LL;
    while (!pending.empty() && budget-- > 0)
    {
        const int id = pending.back();
        pending.pop_back();
        if (id == -1)
            continue;
        const CTorvaObject& o = GetObjectConst(id);
        if (o.IsNormalReference())
            objects.Add(id);
        else if (o.IsRightInLeftReference())
            pending.push_back(o.GetSubObject(1));
        else if (o.IsLeftInRightReference() || o.IsArrayReference())
            pending.push_back(o.GetSubObject(0));
        else
            for (int i = o.GetSubObjectCount() - 1; i >= 0; --i)
                pending.push_back(o.GetSubObject(i));
    }
}

int CLangModel::GetFirstReferencedObject(int object) const
{
    CStdArray<int> objects;
    CollectReferencedObjects(object, objects);
    return objects.IsEmpty() ? -1 : objects[0];
}

void CLangModel::BuildDataTransfers()
{
    // Rebuilt from scratch: the list is derived from the statements, so a
    // second build must give the same list, not a doubled one.
    m_aTransfers.RemoveAll();
    if (m_dataView.IsEmpty())
        return;
    CStdArray<CLangDataTransfer> found;
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        found.RemoveAll();
        if (!CollectDataTransfers(id, found))
            continue;
        for (const CLangDataTransfer& t : found)
        {
            // The index is known only after the addition, so it is written into the stored copy,
            // not into t.
            const int index = m_aTransfers.Add(t);
            m_aTransfers[index].idTransfer = index;
        }
    }
}

bool CLangModel::RebuildDataTransfers(CTorvaLinkerView*)
{
    BuildDataTransfers();
    return true;
}

int CLangModel::GetLevelOf(int object, int levelSymbol)
{
    if (levelSymbol == -1)
        return GetDeclarationLevel(object);
    return GetValueText(FindChildBySymbol(object, levelSymbol)).ToInt();
}

bool CLangModel::NestDeclarationsByLevel(int symbol, int levelSymbol, int lowestLevel)
{
    // The declarations of the symbol in pre-order, picked out during the walk.
    CStdArray<int> declarations;
    // The ids are gathered before anything moves, since MoveObject changes the tree being walked.
    WalkSubtree(GetRoot(), TORVA_ORDER_PRE, [&](int id, int) {
        if (GetObjectConst(id).IsDeclaration() && GetSymbolId(id) == symbol)
            declarations.Add(id);
        return true;
    });
    for (int object : declarations)
    {
        const int level = GetLevelOf(object, levelSymbol);
        // Level 77 and levels up to lowestLevel stay where they are.
        if (level == 77 || level <= lowestLevel)
            continue;
        // Going in pre-order matters: earlier declarations are already nested when a later one
        // looks for its parent. With sibling levels 1, 5, 10, 5 and lowestLevel 1, the first 5
        // goes under 1, the 10 under that 5, and the second 5 under 1 again.
        const int parent = FindLevelParent(symbol, levelSymbol, object, level);
        if (parent != -1)
            MoveObject(object, parent, -1);
    }
    return true;
}

int CLangModel::FindLevelParent(int symbol, int levelSymbol, int object, int level)
{
    // Iterative descent: each round scans one parent's sub-objects backwards
    // from the object's position and enters the candidate's last sub-object.
    int result = -1;
    int steps = GetObjectCount() + 1;
    for (int cur = object; cur != -1 && steps-- > 0;)
    {
        const int parent = GetParent(cur);
        const CTorvaObject& p = GetObjectConst(parent);
        const int start = p.FindSubObject(cur);
        int candidate = -1;
        // The scan includes cur itself. In the first round that is the object, whose level is not
        // below its own; in later rounds it is a last sub-object that may well be the parent
        // sought.
        for (int i = start; i >= 0; --i)
        {
            const int sub = p.GetSubObject(i);
            if (GetObjectConst(sub).IsDeclaration() && GetSymbolId(sub) == symbol &&
                GetLevelOf(sub, levelSymbol) < level)
            {
                candidate = sub;
                break;
            }
        }
        // Nothing deeper fits, so the candidate of the previous round stands, or -1 if there was
        // none.
        if (candidate == -1)
            break;
        result = candidate;
        const int n = GetChildCount(candidate);
        cur = n > 0 ? GetObjectConst(candidate).GetSubObject(n - 1) : -1;
    }
    return result;
}
