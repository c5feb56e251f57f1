// CTorvaNode and CTorvaLinkerView.
#include "model/kernel/TorvaLinkerView.h"

#include "base/StdTextFile.h"
#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaHyperPath.h"
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "model/kernel/TorvaValueTable.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace {

// Source of the change stamps of every view: a new stamp is always larger
// than every stamp handed out before.
std::atomic<unsigned long long> s_nNextStamp{1};

// The counter starts at 1 and fetch_add returns the value before the addition, so the first stamp
// is 1. That leaves 0 free for the entries TouchSubNodes fills in without a change. Relaxed order
// is enough, since the atomic addition alone keeps two callers from getting the same stamp and no
// other data is published through it.
unsigned long long NewStamp()
{
    return s_nNextStamp.fetch_add(1, std::memory_order_relaxed);
}

// Walks the used sub-nodes below id in order. visit(sub, child, descend) sees
// each one; calling descend(sub) enters its sub-nodes next and is false (and
// enters nothing) once the walk has taken as many steps as the table has
// nodes, so a damaged view cannot make it run on. pWalked, when given,
// receives id and every node entered with its stamp.
template <class Visit>
void WalkSubNodes(const CTorvaLinkerView& view, int id, CTorvaLinkerView::CWalkedNodes* pWalked, Visit visit)
{
    // Explicit stack over the sub-node lists, in order.
    std::vector<std::pair<int, int>> stack{{id, 0}};
    // An intact tree enters each node at most once and so cannot use this up; only links that loop
    // back reach the limit. The walk then still finishes the lists already on the stack, but goes
    // no deeper.
    long long budget = view.GetNodeCount() + 1LL;
    if (pWalked != nullptr)
        pWalked->emplace_back(id, view.GetSubStamp(id));
    // Only pushes a frame, so the sub-nodes are visited after the visit callback has returned. The
    // stamp is noted here because a later change to this node's sub-list would make the collected
    // result out of date.
    const auto descend = [&](int sub) {
        if (--budget < 0)
            return false;
        if (pWalked != nullptr)
            pWalked->emplace_back(sub, view.GetSubStamp(sub));
        stack.emplace_back(sub, 0);
        return true;
    };
    while (!stack.empty())
    {
        // These are references into the stack, and descend may reallocate it. The position is
        // therefore advanced before visit is called, and neither name is used after it.
        auto& [node, pos] = stack.back();
        const CTorvaNode& current = view.GetNodeConst(node);
        if (pos >= current.GetSubNodeCount())
        {
            stack.pop_back();
            continue;
        }
        const int sub = current.aidNodSub[pos++];
        const CTorvaNode& child = view.GetNodeConst(sub);
        if (!view.IsValidNodeId(sub) || !child.IsUsed())
            continue;
        visit(sub, child, descend);
    }
}

} // namespace

// ============================================================================
// CTorvaNode
// ============================================================================

CTorvaNode::CTorvaNode(const CTorvaNode& other)
    : CTorvaElement(other), idLang(other.idLang), idNode(other.idNode), idNodeBase(other.idNodeBase),
      idNodeDecl(other.idNodeDecl), idMod(other.idMod), idObj(other.idObj), idSym(other.idSym), idVal(other.idVal),
      aidNodeRef(other.aidNodeRef), aidNodSub(other.aidNodSub)
{
}

// Copies the ids as they are, idNode, parent and both lists included. A node copied to another
// table position or another view therefore still speaks in the source's ids until the caller
// renumbers it, as AppendView does.
CTorvaNode& CTorvaNode::operator=(const CTorvaNode& other)
{
    if (this != &other)
    {
        CTorvaElement::operator=(other);
        idLang = other.idLang;
        idNode = other.idNode;
        idNodeBase = other.idNodeBase;
        idNodeDecl = other.idNodeDecl;
        idMod = other.idMod;
        idObj = other.idObj;
        idSym = other.idSym;
        idVal = other.idVal;
        aidNodeRef = other.aidNodeRef;
        aidNodSub = other.aidNodSub;
    }
    return *this;
}

CTorvaNode::~CTorvaNode() = default;

// Sets every id to -1, meaning none, and empties both lists, but leaves the flags alone. Callers
// that need clean flags set them separately, as Init, Load and GetNode do.
void CTorvaNode::Clear()
{
    idLang = idNode = idNodeBase = idNodeDecl = idMod = idObj = idSym = idVal = -1;
    aidNodeRef.RemoveAll();
    aidNodSub.RemoveAll();
}

CTorvaNode* CTorvaNode::Clone() const
{
    return new CTorvaNode(*this);
}

void CTorvaNode::CopyNode(const CTorvaNode& other)
{
    *this = other;
}

bool CTorvaNode::Load(CStdSerializer& serializer)
{
    // Clearing first means that a read failing halfway leaves the remaining ids at -1 and not at
    // old values. The fields must be read in exactly the order in which Save writes them.
    Clear();
    int flags = 0;
    if (!serializer.ReadInt32(flags))
        return false;
    SetFlags(flags);
    return serializer.ReadInt32(idLang) && serializer.ReadInt32(idNode) && serializer.ReadInt32(idNodeBase) &&
           serializer.ReadInt32(idNodeDecl) && serializer.ReadInt32(idMod) && serializer.ReadInt32(idObj) &&
           serializer.ReadInt32(idSym) && serializer.ReadInt32(idVal) && serializer.ReadIntArray(aidNodeRef) &&
           serializer.ReadIntArray(aidNodSub);
}

bool CTorvaNode::Save(CStdSerializer& serializer) const
{
    // A record is nine 32-bit numbers (36 bytes) and two arrays. CTorvaLinkerView::Load counts on
    // at least 44 bytes per record, which leaves 4 for each empty array. If a field is dropped
    // here, that minimum must drop too, or Load would refuse valid data.
    return serializer.WriteInt32(GetFlags()) && serializer.WriteInt32(idLang) && serializer.WriteInt32(idNode) &&
           serializer.WriteInt32(idNodeBase) && serializer.WriteInt32(idNodeDecl) && serializer.WriteInt32(idMod) &&
           serializer.WriteInt32(idObj) && serializer.WriteInt32(idSym) && serializer.WriteInt32(idVal) &&
           serializer.WriteIntArray(aidNodeRef) && serializer.WriteIntArray(aidNodSub);
}

// The parent id is only noted in this node; the parent's sub-list is not touched. A caller that
// passes a real parent must add the other half of the link itself, while AddNode passes -1 and
// leaves both halves to SetParent.
void CTorvaNode::Init(int id, int parentId, const CTorvaObject& object)
{
    Clear();
    SetFlags(object.GetFlags());
    idNode = id;
    idLang = object.GetLanguageId();
    idNodeBase = parentId;
    idMod = object.GetModelId();
    idObj = object.GetObjectId();
    idSym = object.GetSymbolId();
    idVal = object.GetValueId();
}

// Keeps the link in both directions: the declaration's id here, this node's id in the
// declaration's reference list. An earlier declaration is not told, so undo that link with
// ClearDeclaration first, and a second call with the same declaration lists the node twice.
void CTorvaNode::SetDeclaration(CTorvaNode& declaration)
{
    idNodeDecl = declaration.idNode;
    declaration.aidNodeRef.Add(idNode);
}

// Must be given the declaration that was set. The id here is reset whatever is passed, but the
// back reference is taken only from the node given, and only its first occurrence.
void CTorvaNode::ClearDeclaration(CTorvaNode& declaration)
{
    idNodeDecl = -1;
    TorvaRemoveFirst(declaration.aidNodeRef, idNode);
}

bool CTorvaNode::Matches(const CTorvaCompareSpec& pattern) const
{
    return pattern.MatchesNode(*this);
}

// ============================================================================
// CTorvaLinkerView: construction
// ============================================================================

CTorvaLinkerView::CTorvaLinkerView() : m_pNodeScratch(new CTorvaNode()), m_nEpoch(NewStamp()) {}

CTorvaLinkerView::CTorvaLinkerView(const CTorvaLinkerView& other)
    : CStdSerializableObject(), m_pNodeScratch(new CTorvaNode()), m_nEpoch(NewStamp())
{
    // The source also acts as the maker of the nodes: while this constructor runs, the object is
    // only a plain CTorvaLinkerView, whereas the source can supply nodes of its own class.
    CopyFrom(other, other);
}

CTorvaLinkerView& CTorvaLinkerView::operator=(const CTorvaLinkerView& other)
{
    if (this != &other)
        CopyFrom(other, *this);
    return *this;
}

CTorvaLinkerView* CTorvaLinkerView::Clone() const
{
    return new CTorvaLinkerView(*this);
}

void CTorvaLinkerView::Assign(const CTorvaLinkerView& other)
{
    if (this != &other)
        CopyFrom(other, *this);
}

CTorvaLinkerView::~CTorvaLinkerView()
{
    DeleteNodes();
    delete m_pNodeScratch;
    m_pNodeScratch = nullptr;
}

// The nodes are copied one by one, but the symbol and value tables are shared by pointer. This
// view's nodes are deleted before anything is read from the other view, so the two must differ;
// operator= and Assign check that.
void CTorvaLinkerView::CopyFrom(const CTorvaLinkerView& other, const CTorvaLinkerView& maker)
{
    DeleteNodes();
    m_aidNodeFree = other.m_aidNodeFree;
    m_pSymTab = other.m_pSymTab;
    m_pValTab = other.m_pValTab;
    const int n = other.GetNodeCount();
    m_apNode.SetSize(n);
    for (int i = 0; i < n; ++i)
    {
        // The view's own node class, filled whole, so a derived view keeps
        // its nodes and their fields.
        CTorvaNode* p = maker.NewNode();
        // An empty entry in the source still gets a fresh node here, so each id keeps its table
        // position and the copied links stay right.
        if (const CTorvaNode* q = other.Entry(i))
            p->CopyNode(*q);
        m_apNode[i] = p;
        NoteBorn(i);
    }
}

void CTorvaLinkerView::DeleteNodes()
{
    for (CTorvaNode* p : m_apNode)
        delete p;
    m_apNode.RemoveAll();
    m_anSubStamp.clear();
    m_aidBorn.clear();
    // The list of born nodes starts again from nothing, so a reader's count of entries already
    // read no longer fits it. The new epoch tells the reader to drop its index and begin again.
    m_nEpoch = NewStamp();
}

void CTorvaLinkerView::NoteBorn(int id)
{
    // Nodes are made and removed again all along a linking pass: once the
    // list is much longer than the table, a new epoch starts it afresh (its
    // readers then look at the whole table again, once).
    constexpr size_t kSlack = 1024;
    // With 100 nodes the limit is 4 * 100 + 1024 = 1424 entries, so the call that finds 1425 of
    // them starts a new epoch. The clearing comes before the push below, so the id being noted
    // belongs to the new list.
    if (m_aidBorn.size() > 4 * static_cast<size_t>(GetNodeCount()) + kSlack)
    {
        m_aidBorn.clear();
        m_nEpoch = NewStamp();
    }
    m_aidBorn.push_back(id);
}

// Must follow every change to a node's sub-list, because lists kept with the old stamp are
// recognised as out of date only through the new one. A negative id stands for no parent and is
// ignored.
void CTorvaLinkerView::TouchSubNodes(int id)
{
    if (id < 0)
        return;
    if (m_anSubStamp.size() <= static_cast<size_t>(id))
        m_anSubStamp.resize(static_cast<size_t>(id) + 1, 0);
    m_anSubStamp[static_cast<size_t>(id)] = NewStamp();
}

// Leaves a view with no entries at all, not even a root. Init adds the root; Load relies on the
// empty table, both before reading and after a failure.
void CTorvaLinkerView::Clear()
{
    DeleteNodes();
    m_aidNodeFree.RemoveAll();
    m_pSymTab = nullptr;
    m_pValTab = nullptr;
}

void CTorvaLinkerView::Init()
{
    Clear();
    CTorvaNode* root = NewNode();
    root->Reset(0);
    // The table was just emptied, so the root lands in entry 0. That position is fixed: SetParent
    // and DetachNode leave id 0 alone, and AppendView hangs the other view's top nodes below it.
    NoteBorn(m_apNode.Add(root));
}

// The caller owns the result until it is put into the table, whose entries DeleteNodes later
// deletes.
CTorvaNode* CTorvaLinkerView::NewNode() const
{
    return new CTorvaNode();
}

CTorvaNode& CTorvaLinkerView::GetNode(int id)
{
    if (CTorvaNode* p = Entry(id))
        return *p;
    // An id without an entry gets the scratch node, reset on each such call. Anything written to
    // it is lost, and two references obtained for bad ids are the same object.
    m_pNodeScratch->Clear();
    m_pNodeScratch->SetFlags(0);
    return *m_pNodeScratch;
}

// ============================================================================
// Stored form
// ============================================================================

bool CTorvaLinkerView::Save(CStdSerializer& serializer) const
{
    // Stored are the count, the node records in id order and the free list. The symbol and value
    // tables are not part of it, and Load leaves both pointers null, so they have to be set again
    // after loading.
    if (!serializer.WriteInt32(GetNodeCount()))
        return false;
    for (const CTorvaNode* p : m_apNode)
    {
        if (p == nullptr)
            return serializer.SetError("Linker view has an empty node entry!");
        if (!p->Save(serializer))
            return false;
    }
    return serializer.WriteIntArray(m_aidNodeFree);
}

bool CTorvaLinkerView::Load(CStdSerializer& serializer)
{
    Clear();
    int n = 0;
    if (!serializer.ReadInt32(n))
        return false;
    // A node record takes at least 44 bytes: refuse a count the file cannot
    // hold before anything is allocated.
    const long long remaining = serializer.GetRemaining();
    // The factor 44LL widens the product: a count of 100 million gives 4.4 billion, which does not
    // fit an int. When the remaining size is negative, the comparison is skipped and only the sign
    // of the count is checked.
    if (n < 0 || (remaining >= 0 && 44LL * n > remaining))
        return serializer.SetError("Could not read data!");
    bool ok = true;
    for (int i = 0; ok && i < n; ++i)
    {
        CTorvaNode* p = NewNode();
        // The node goes into the table before it is read, so when its record fails the Clear below
        // deletes it with the others.
        NoteBorn(m_apNode.Add(p));
        ok = p->Load(serializer);
    }
    ok = ok && serializer.ReadIntArray(m_aidNodeFree);
    // The check has to wait for the free list, which it also examines. It guards the later code,
    // which follows stored ids straight into the table.
    if (ok && !IsSound())
        ok = serializer.SetError("Invalid linker view data!");
    if (!ok)
        Clear();
    return ok;
}

// Checks in time linear in the stored data that links agree in both directions, that parents form
// no cycle and that the free list is usable. It dereferences each entry without a null test, so it
// may run only on a table whose entries all exist, as after Load's reading loop.
bool CTorvaLinkerView::IsSound() const
{
    const int n = GetNodeCount();
    const auto inRange = [n](int id) { return id >= 0 && id < n; };
    std::vector<char> listed(static_cast<size_t>(n), 0);
    int nChildren = 0;
    for (int i = 0; i < n; ++i)
    {
        const CTorvaNode& node = *m_apNode[i];
        if (!node.IsUsed())
        {
            // Removed entries are cleared: no parent, no sub-nodes.
            if (node.idNodeBase != -1 || node.GetSubNodeCount() != 0)
                return false;
            continue;
        }
        if (node.idNode != i)
            return false;
        if (node.idNodeBase != -1)
        {
            // Entry 0 is the root and may have no parent. Other used nodes may have none either:
            // those are the detached ones.
            if (!inRange(node.idNodeBase) || !m_apNode[node.idNodeBase]->IsUsed() || i == 0)
                return false;
            ++nChildren;
        }
        if (node.idNodeDecl != -1 && !inRange(node.idNodeDecl))
            return false;
        for (int r : node.aidNodeRef)
        {
            if (!inRange(r))
                return false;
        }
        // An unused entry has -1 as parent, so the parent comparison below refuses it as well and
        // no separate test for use is needed.
        for (int s : node.aidNodSub)
        {
            // Every sub-node is used, names this node as parent and is
            // listed only once in the whole view.
            if (!inRange(s) || listed[static_cast<size_t>(s)] || m_apNode[s]->idNodeBase != i)
                return false;
            listed[static_cast<size_t>(s)] = 1;
        }
    }
    // Each node with a parent is listed by it exactly once.
    int nListed = 0;
    for (char c : listed)
        nListed += c;
    // Each listed node was found to name its lister as parent and to be listed once, so equal
    // counts prove the reverse direction too. With three nodes that have a parent and only two
    // listed, one names a parent that does not know it.
    if (nListed != nChildren)
        return false;
    // No parent cycles: each walk up ends at a node without parent; nodes
    // known to end well stop later walks.
    std::vector<char> state(static_cast<size_t>(n), 0); // 0 unknown, 1 on the walk, 2 ends well
    std::vector<int> walk;
    for (int i = 0; i < n; ++i)
    {
        walk.clear();
        int id = i;
        // Walks up until it meets the top or a node already looked at, so each node is stepped on
        // once over all walks. With parents 2 -> 1 -> 0, the walk from 1 stops at 0, already known
        // to end well, and the walk from 2 stops at 1.
        while (id != -1 && state[static_cast<size_t>(id)] == 0)
        {
            state[static_cast<size_t>(id)] = 1;
            walk.push_back(id);
            id = m_apNode[id]->idNodeBase;
        }
        // Earlier walks have turned their marks to 2, so a 1 met here was set by this same walk:
        // it has come back to itself.
        if (id != -1 && state[static_cast<size_t>(id)] == 1)
            return false;
        for (int w : walk)
            state[static_cast<size_t>(w)] = 2;
    }
    // The free list names distinct unused entries.
    std::vector<char> freed(static_cast<size_t>(n), 0);
    // An id listed twice would be handed out twice by TakeNodeId, and a used one would be
    // overwritten by the next node added.
    for (int f : m_aidNodeFree)
    {
        if (!inRange(f) || m_apNode[f]->IsUsed() || freed[static_cast<size_t>(f)])
            return false;
        freed[static_cast<size_t>(f)] = 1;
    }
    return true;
}

// ============================================================================
// Building
// ============================================================================

int CTorvaLinkerView::TakeNodeId()
{
    if (!m_aidNodeFree.IsEmpty())
    {
        // Takes the id freed last. RemoveNode clears such an entry but leaves its old flags, so
        // whoever fills the node must set them; Init and AddNodeCopy do.
        const int id = m_aidNodeFree[m_aidNodeFree.GetSize() - 1];
        m_aidNodeFree.SetSize(m_aidNodeFree.GetSize() - 1);
        if (Entry(id) == nullptr && IsValidNodeId(id))
            m_apNode[id] = NewNode();
        // A reused id is noted as born again, because the node will carry a new value and an index
        // by value would otherwise know it only under the old one.
        NoteBorn(id);
        return id;
    }
    const int id = m_apNode.Add(NewNode());
    NoteBorn(id);
    return id;
}

int CTorvaLinkerView::AddNode(int parentId, const CTorvaObject& object)
{
    const int id = TakeNodeId();
    CTorvaNode& node = *m_apNode[id];
    // Starts without a parent so that SetParent makes both halves of the link. If SetParent
    // refuses the parent, the node stays in the table detached and its id is returned all the
    // same.
    node.Init(id, -1, object);
    SetParent(id, parentId);
    return id;
}

// Takes over what the node stands for, not its place in the tree: the copy has no sub-nodes, no
// declaration and no references, whatever the source had.
int CTorvaLinkerView::AddNodeCopy(int parentId, const CTorvaNode& other)
{
    // The source may be a node of this view whose entry the table growth
    // below would not move, but copy its values first all the same.
    const int flags = other.GetFlags();
    const int lang = other.idLang;
    const int mod = other.idMod;
    const int obj = other.idObj;
    const int sym = other.idSym;
    const int val = other.idVal;
    const int id = TakeNodeId();
    CTorvaNode& node = *m_apNode[id];
    node.Clear();
    node.idNode = id;
    node.SetFlags(flags);
    node.idLang = lang;
    node.idMod = mod;
    node.idObj = obj;
    node.idSym = sym;
    node.idVal = val;
    SetParent(id, parentId);
    return id;
}

// Unlike AddNodeCopy, this keeps everything, the source's own idNode, parent and lists included,
// and links the copy to no parent. The returned position may thus differ from the copy's idNode
// until the caller adjusts it.
int CTorvaLinkerView::AppendNodeCopy(const CTorvaNode& node)
{
    CTorvaNode* p = NewNode();
    *p = node;
    const int id = m_apNode.Add(p);
    NoteBorn(id);
    return id;
}

void CTorvaLinkerView::SetParent(int id, int parentId)
{
    if (id == 0)
        return;
    // Detaching comes first, so the old parent's list never keeps a node that has moved. It also
    // means that a refused new parent leaves the node detached and not where it was. Only the node
    // itself is refused as its own parent, so the caller must not pass one of its descendants.
    DetachNode(id);
    CTorvaNode* node = Entry(id);
    CTorvaNode* parent = Entry(parentId);
    // A parent that is no used node, or the node itself, would give a link
    // nobody can follow back: the node stays detached then.
    if (node == nullptr || parent == nullptr || !parent->IsUsed() || parentId == id)
        return;
    node->idNodeBase = parentId;
    parent->aidNodSub.Add(id);
    TouchSubNodes(parentId);
}

// Cuts the node from its parent but keeps it in the table, with its sub-nodes still below it. Its
// id is not freed; that is RemoveNode's work.
void CTorvaLinkerView::DetachNode(int id)
{
    if (id == 0)
        return;
    CTorvaNode* node = Entry(id);
    if (node == nullptr)
        return;
    if (CTorvaNode* parent = Entry(node->idNodeBase))
    {
        TorvaRemoveFirst(parent->aidNodSub, id);
        TouchSubNodes(node->idNodeBase);
    }
    node->idNodeBase = -1;
}

void CTorvaLinkerView::RemoveNode(int id)
{
    if (!IsValidNodeId(id))
        throw CInvalidArgException();
    CTorvaNode* top = Entry(id);
    if (top == nullptr || !top->IsUsed())
        return;
    // Last sub-node first, each subtree before its parent; iterative, and
    // bounded by the table so that no damaged link can make it run on.
    std::vector<int> stack{id};
    // Each pass either pushes one node or pops one, so an intact tree needs at most two passes per
    // node. A chain of three nodes takes two pushes and three pops, five passes, where a table of
    // three allows eight.
    long long budget = 2LL * GetNodeCount() + 2;
    while (!stack.empty() && --budget >= 0)
    {
        const int current = stack.back();
        CTorvaNode& node = *m_apNode[current];
        bool descended = false;
        while (node.GetSubNodeCount() > 0)
        {
            const int sub = node.aidNodSub[node.GetSubNodeCount() - 1];
            CTorvaNode* child = Entry(sub);
            // A child is entered only if it names this node as its parent and is not already on
            // the stack. Without these tests a stale entry could remove a node that belongs
            // elsewhere, or a cycle could lead back to an ancestor.
            if (child != nullptr && child->IsUsed() && child->idNodeBase == current &&
                std::find(stack.begin(), stack.end(), sub) == stack.end())
            {
                stack.push_back(sub);
                descended = true;
                break;
            }
            // A stale entry: drop it from the list.
            node.aidNodSub.RemoveAt(node.GetSubNodeCount() - 1);
        }
        if (descended)
            continue;
        stack.pop_back();
        // Detaching takes the node off its parent's list, and this is what lets the loop above
        // move on to the next sub-node when the parent is on top again.
        DetachNode(current);
        node.Clear();
        TouchSubNodes(current);
        // Parents are freed after their sub-nodes, so they are reused first: removing node 5 with
        // sub-nodes 6 and 7 frees 7, 6, 5, and TakeNodeId then gives 5, 6, 7.
        m_aidNodeFree.Add(current);
    }
}

// The moved nodes follow the target's own sub-nodes and keep their order. Source and target must
// differ, because otherwise the loop would add to the very list it runs over.
void CTorvaLinkerView::MoveSubNodes(int fromId, int toId)
{
    CTorvaNode* from = Entry(fromId);
    CTorvaNode* to = Entry(toId);
    if (from == nullptr || to == nullptr || from == to)
        return;
    for (int sub : from->aidNodSub)
    {
        if (CTorvaNode* child = Entry(sub))
            child->idNodeBase = toId;
        to->aidNodSub.Add(sub);
    }
    from->aidNodSub.RemoveAll();
    TouchSubNodes(fromId);
    TouchSubNodes(toId);
}

void CTorvaLinkerView::MergeConnection(int id)
{
    CTorvaNode* node = Entry(id);
    if (node == nullptr || !node->IsUsed() || !node->IsResolvedConnection())
        return;
    // The connection's content becomes part of the definition it continues. The emptied node is
    // then only detached: it stays in the table with its id and its declaration link, but walks
    // from the root no longer meet it.
    MoveSubNodes(id, node->idNodeDecl);
    DetachNode(id);
}

void CTorvaLinkerView::AppendView(const CTorvaLinkerView& other)
{
    // Ids of the other view are shifted by this count. With 10 nodes here, its node 3 under node 2
    // becomes 13 under 12, while a node directly under its root is put under root 0 of this view.
    // The other root leaves a cleared entry at 10, so the shift stays the same for all nodes.
    const int base = GetNodeCount();
    const int n = other.GetNodeCount();
    for (int i = 0; i < n; ++i)
    {
        // Nodes of this view's class, so a derived view holds only its own.
        CTorvaNode* p = NewNode();
        if (const CTorvaNode* q = other.Entry(i))
            p->CopyNode(*q);
        NoteBorn(m_apNode.Add(p));
    }
    for (int i = 0; i < n; ++i)
    {
        CTorvaNode& node = *m_apNode[base + i];
        if (node.idNodeBase == -1)
        {
            // The other root, its detached nodes and its unused entries.
            node.Clear();
            continue;
        }
        if (node.idNodeBase == 0)
        {
            if (CTorvaNode* root = Entry(0))
            {
                root->aidNodSub.Add(base + i);
                TouchSubNodes(0);
            }
        }
        else
        {
            node.idNodeBase += base;
        }
        if (node.idNodeDecl != -1)
            node.idNodeDecl += base;
        for (int& s : node.aidNodSub)
            s += base;
        for (int& r : node.aidNodeRef)
            r += base;
        node.idNode = base + i;
    }
}

int CTorvaLinkerView::RemoveIncompleteReferences()
{
    CIntArray ids;
    CollectNodes(0, TORVA_NODES_PRE, ids, true);
    int removed = 0;
    // Backwards through pre-order means operands before the references that hold them. An
    // inclusion reference with two operands, one of them an array reference without sub-nodes,
    // first loses that operand, then has one sub-node left and goes too. The result counts 2, one
    // for each RemoveNode call, not the other nodes of a removed subtree.
    for (int i = ids.GetSize() - 1; i >= 0; --i)
    {
        const CTorvaNode* node = Entry(ids[i]);
        if (node == nullptr || !node->IsUsed())
            continue;
        const int subs = node->GetSubNodeCount();
        if ((node->IsArrayReference() && subs == 0) || (node->IsInclusionReference() && subs != 2) ||
            (node->IsMultipleReference() && subs == 0))
        {
            RemoveNode(ids[i]);
            ++removed;
        }
    }
    return removed;
}

// ============================================================================
// Queries
// ============================================================================

int CTorvaLinkerView::FindSubNode(int id, int symbol) const
{
    const CTorvaNode& node = GetNodeConst(id);
    if (!IsValidNodeId(id))
        return -1;
    for (int sub : node.aidNodSub)
    {
        // A symbol of -1 accepts any sub-node, so the first in the list is returned.
        if (symbol == -1 || GetNodeConst(sub).idSym == symbol)
            return sub;
    }
    return -1;
}

int CTorvaLinkerView::CollectSubNodes(int id, CIntArray& ids, int symbol) const
{
    ids.RemoveAll();
    if (!IsValidNodeId(id))
        return 0;
    for (int sub : GetNodeConst(id).aidNodSub)
    {
        if (symbol == -1 || GetNodeConst(sub).idSym == symbol)
            ids.Add(sub);
    }
    return ids.GetSize();
}

int CTorvaLinkerView::FindMatchingSubNode(int id, const CTorvaCompareSpec& pattern) const
{
    if (!IsValidNodeId(id))
        return -1;
    for (int sub : GetNodeConst(id).aidNodSub)
    {
        if (IsValidNodeId(sub) && GetNodeConst(sub).Matches(pattern))
            return sub;
    }
    return -1;
}

// The node itself is tested along with its subtree. Without clearing, matches are appended and the
// result counts the whole list, earlier entries included.
int CTorvaLinkerView::CollectMatching(const CTorvaCompareSpec& pattern, int id, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    CIntArray subtree;
    CollectNodes(id, TORVA_NODES_PRE, subtree, true);
    for (int node : subtree)
    {
        if (GetNodeConst(node).Matches(pattern))
            ids.Add(node);
    }
    return ids.GetSize();
}

// Looks at the parent first, then at the full subtrees of the siblings in their order. The node's
// own subtree is left out, and of the parent only the node itself is tested, not its ancestors.
int CTorvaLinkerView::CollectMatchingRelatives(const CTorvaCompareSpec& pattern, int id, CIntArray& ids) const
{
    ids.RemoveAll();
    if (!IsValidNodeId(id))
        return 0;
    const int parent = GetNodeConst(id).idNodeBase;
    if (!IsValidNodeId(parent))
        return 0;
    if (GetNodeConst(parent).Matches(pattern))
        ids.Add(parent);
    for (int sub : GetNodeConst(parent).aidNodSub)
    {
        if (sub != id)
            CollectMatching(pattern, sub, ids, false);
    }
    return ids.GetSize();
}

int CTorvaLinkerView::FindAncestorWithSymbol(int id, int symbol) const
{
    if (!IsValidNodeId(id))
        return -1;
    int current = GetNodeConst(id).idNodeBase;
    // Stops before id 0, so the root is not reported even if it has the symbol. The search starts
    // at the parent, and the step count ends it if the parent links loop.
    for (int steps = GetNodeCount(); current >= 1 && steps > 0; --steps)
    {
        const CTorvaNode& node = GetNodeConst(current);
        if (node.idSym == symbol)
            return current;
        current = node.idNodeBase;
    }
    return -1;
}

// Starts with the node itself, so a node of a wanted kind is its own answer. With nothing found,
// or an id outside the table, the root's id 0 is returned and not -1, so a caller cannot tell
// failure from the root.
int CTorvaLinkerView::FindEnclosing(int id, int flags) const
{
    int current = id;
    for (int steps = GetNodeCount(); IsValidNodeId(current) && steps > 0; --steps)
    {
        const CTorvaNode& node = GetNodeConst(current);
        if (((flags & TORVA_ENCLOSING_DECLARATION) != 0 && node.IsDeclaration()) ||
            ((flags & TORVA_ENCLOSING_SCOPE) != 0 && node.IsScope()))
            return current;
        current = node.idNodeBase;
    }
    return 0;
}

// Gives the outermost declarations only: one that is found is not entered. Definitions that are
// neither declarations nor scopes are passed through, and scopes are neither listed nor entered.
void CTorvaLinkerView::CollectDeclarations(int id, CIntArray& ids, CWalkedNodes* pWalked) const
{
    if (!IsValidNodeId(id))
        return;
    WalkSubNodes(*this, id, pWalked, [&](int sub, const CTorvaNode& child, const auto& descend) {
        if (child.IsDeclaration())
            ids.Add(sub);
        else if (child.IsDefinition() && !child.IsScope())
            descend(sub);
    });
}

void CTorvaLinkerView::CollectDeclarationsAndScopes(int id, CIntArray& ids, CWalkedNodes* pWalked) const
{
    if (!IsValidNodeId(id))
        return;
    WalkSubNodes(*this, id, pWalked, [&](int sub, const CTorvaNode& child, const auto& descend) {
        if (child.IsDeclaration() || child.IsScope())
            ids.Add(sub);
        else if (child.IsDefinition())
            descend(sub);
    });
}

void CTorvaLinkerView::CollectIndirectReferences(int id, CIntArray& ids, CWalkedNodes* pWalked) const
{
    if (!IsValidNodeId(id))
        return;
    if (GetNodeConst(id).IsIndirectReference())
        ids.Add(id);
    WalkSubNodes(*this, id, pWalked, [&](int sub, const CTorvaNode& child, const auto& descend) {
        // Declarations and scopes end the walk, as their content is collected on its own. All
        // other nodes are entered, whether listed or not, and since descend only queues the
        // sub-nodes, a node is listed before the references below it.
        if (child.IsDeclaration() || child.IsScope() || !descend(sub))
            return;
        if (child.IsIndirectReference())
            ids.Add(sub);
    });
}

void CTorvaLinkerView::CollectNodes(int id, int order, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    if (!IsValidNodeId(id) || !GetNodeConst(id).IsUsed())
        return;
    struct SFrame
    {
        int node;
        int pos;      // next sub-node to enter
        bool emitted; // in-order: the node itself was appended
    };
    // Iterative and bounded by the table, so a damaged view cannot make the
    // walk run on or overflow the stack.
    std::vector<SFrame> stack;
    long long budget = GetNodeCount() + 1LL;
    const auto enter = [&](int node) {
        if (order == TORVA_NODES_PRE)
            ids.Add(node);
        stack.push_back({node, 0, false});
    };
    enter(id);
    while (!stack.empty())
    {
        SFrame& f = stack.back();
        const CTorvaNode& current = GetNodeConst(f.node);
        const int n = current.GetSubNodeCount();
        // In-order places a node after its first sub-node, and a node without sub-nodes at once.
        // For node 1 with sub-nodes 2 and 3, pre-order gives 1 2 3, in-order 2 1 3 and post-order
        // 2 3 1.
        if (order == TORVA_NODES_IN && !f.emitted && f.pos >= (n < 1 ? n : 1))
        {
            f.emitted = true;
            ids.Add(f.node);
        }
        if (f.pos < n)
        {
            // The position moves on before enter pushes a frame, because the push may reallocate
            // the stack and leave f dangling.
            const int sub = current.aidNodSub[f.pos++];
            if (IsValidNodeId(sub) && GetNodeConst(sub).IsUsed() && --budget >= 0)
                enter(sub);
            continue;
        }
        const int done = f.node;
        stack.pop_back();
        if (order == TORVA_NODES_POST)
            ids.Add(done);
    }
}

bool CTorvaLinkerView::HasUnresolvedReference(int id) const
{
    CIntArray subtree;
    CollectNodes(id, TORVA_NODES_PRE, subtree, true);
    for (int node : subtree)
    {
        const CTorvaNode& n = GetNodeConst(node);
        // An indirect reference counts as unresolved even when it has a declaration; other
        // references count only while they have none.
        if (n.IsIndirectReference() || (n.IsReference() && !n.HasDeclaration()))
            return true;
    }
    return false;
}

bool CTorvaLinkerView::HasIndirectReference(int id) const
{
    CIntArray subtree;
    CollectNodes(id, TORVA_NODES_PRE, subtree, true);
    for (int node : subtree)
    {
        if (GetNodeConst(node).IsIndirectReference())
            return true;
    }
    return false;
}

void CTorvaLinkerView::GetPath(int id, CTorvaHyperPath& path) const
{
    CIntArray ids;
    int current = id;
    for (int steps = GetNodeCount(); IsValidNodeId(current) && steps > 0; --steps)
    {
        // Inserting at the front turns the walk up into a path that starts at the topmost ancestor
        // and ends with the node. An id outside the table gives an empty path.
        ids.InsertAt(0, current);
        current = GetNodeConst(current).idNodeBase;
    }
    path.SetPath(ids);
}

int CTorvaLinkerView::FindNodeByObject(int objectId, int modelId) const
{
    for (int i = 0; i < GetNodeCount(); ++i)
    {
        const CTorvaNode& node = GetNodeConst(i);
        if (node.idObj == objectId && (modelId == -1 || node.idMod == modelId))
            return i;
    }
    return -1;
}

// Lists the ids of the whole table, unused entries included, by model and then by object, for
// FindNode to search. The list is a snapshot: once nodes are added, removed or renumbered, it must
// be made again. Nodes equal in both keys come in no fixed order.
void CTorvaLinkerView::SortNodeArray(CIntArray& ids) const
{
    const int n = GetNodeCount();
    ids.SetSize(n);
    for (int i = 0; i < n; ++i)
        ids[i] = i;
    std::sort(ids.begin(), ids.end(), [this](int a, int b) {
        const CTorvaNode& x = GetNodeConst(a);
        const CTorvaNode& y = GetNodeConst(b);
        if (x.idMod != y.idMod)
            return x.idMod < y.idMod;
        return x.idObj < y.idObj;
    });
}

// Binary search that requires the order SortNodeArray made. When several nodes share model and
// object, any one of them may be returned.
int CTorvaLinkerView::FindNode(const CIntArray& sortedIds, int modelId, int objectId) const
{
    int lo = 0;
    int hi = sortedIds.GetSize() - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const CTorvaNode& node = GetNodeConst(sortedIds[mid]);
        if (node.idMod == modelId && node.idObj == objectId)
            return sortedIds[mid];
        if (node.idMod < modelId || (node.idMod == modelId && node.idObj < objectId))
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// ============================================================================
// Dump
// ============================================================================

namespace {

// The first test that holds decides, so the order matters for a node that answers more than one.
// That is why identifier values are asked for before plain values.
const char* NodeMark(const CTorvaNode& node)
{
    if (node.IsConnection())
        return "+";
    if (node.IsNormalReference())
        return "&";
    if (node.IsArrayReference())
        return "&[]";
    if (node.IsIndirectReference())
        return "&^";
    if (node.IsLeftInRightReference())
        return "&>";
    if (node.IsRightInLeftReference())
        return "&<";
    if (node.IsMultipleReference())
        return "&...";
    if (node.IsTypeReference())
        return "&$";
    if (node.IsIdentifierValue())
        return "=!";
    if (node.IsValue())
        return "=";
    return "";
}

} // namespace

// Tables passed as null are replaced by the view's own, and if those are null too, the texts stay
// empty while the ids are still written. Only nodes reachable from the root appear, so detached
// ones are missing.
CStdString CTorvaLinkerView::DumpText(const CTorvaSymbolTable* pSymTab, const CTorvaValueTable* pValTab) const
{
    if (pSymTab == nullptr)
        pSymTab = m_pSymTab;
    if (pValTab == nullptr)
        pValTab = m_pValTab;
    CStdString text;
    text += "// Format: Declarations: symbol [value] (idNode, idNodeBase, idMod:idObj, idVal, |aidNodeRef|) "
            "[idNodSub...]\n";
    text += "// Format: Others:       symbol [value] (idNode, idNodeBase, idMod:idObj, idVal, idNodeDecl) []\n";
    CIntArray ids;
    CollectNodes(0, TORVA_NODES_PRE, ids, true);
    for (int id : ids)
    {
        const CTorvaNode& node = GetNodeConst(id);
        int depth = 0;
        // The depth is counted by walking up to the top, so a node two levels below the root is
        // indented by six spaces. The step limit ends the walk if the parent links loop.
        for (int p = node.idNodeBase, steps = GetNodeCount(); IsValidNodeId(p) && steps > 0; --steps)
        {
            ++depth;
            p = GetNodeConst(p).idNodeBase;
        }
        CStdString indent;
        for (int i = 0; i < depth; ++i)
            indent += "   ";
        const CStdString symbol = pSymTab != nullptr ? pSymTab->GetSymbolText(node.idSym) : CStdString();
        const CStdString value =
            pValTab != nullptr && node.idVal != -1 ? pValTab->GetValueText(node.idVal) : CStdString();
        CStdString mark(NodeMark(node));
        if (node.IsScope())
            mark += ":";
        text.AppendFormat("%s%s%s%s [%s] (%d, %d, %d:%d, %d, %d) [", indent.GetString(),
                          node.IsDeclaration() ? "#" : "", symbol.GetString(), mark.GetString(), value.GetString(),
                          node.idNode, node.idNodeBase, node.idMod, node.idObj, node.idVal,
                          node.IsDeclaration() ? node.aidNodeRef.GetSize() : node.idNodeDecl);
        for (int i = 0; i < node.GetSubNodeCount(); ++i)
            text.AppendFormat("%s%d", i == 0 ? "" : ", ", node.aidNodSub[i]);
        text += "]\n";
    }
    return text;
}

bool CTorvaLinkerView::Dump(const CStdString& path, const CTorvaSymbolTable* pSymTab,
                            const CTorvaValueTable* pValTab) const
{
    CStdTextFile file;
    file.SetText(DumpText(pSymTab, pValTab));
    return file.WriteFile(path, false, false, false);
}
