// CTorvaModel: moves, links, symbols and values, include nodes, tree edits,
// copies and deletion.
#include "model/kernel/TorvaModel.h"

#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaHyperPath.h"

#include <algorithm>
#include <memory>
#include <vector>

// ---- moving objects ------------------------------------------------------------------------

void CTorvaModel::MoveObject(int object, int parent, int position)
{
    // Bad ids, unused slots and an object moved under itself are ignored without any sign to the
    // caller. The position counts in the parent's list as it is after the object has left it, and
    // -1 appends. Callers that take an index from the list beforehand must correct it, as
    // MoveObjectBefore does.
    if (!IsValidObjectId(object) || !IsValidObjectId(parent) || object == parent)
        return;
    CTorvaObject& o = *m_apObjects[object];
    CTorvaObject& p = *m_apObjects[parent];
    if (o.IsUnused() || p.IsUnused())
        return;
    if (p.GetParentId() == object)
    {
        // The new parent is a direct sub-object: it leaves the object's list
        // first and hangs outside the tree until the caller places it.
        o.RemoveSubObject(p);
    }
    else if (!IsNearAboveOrBeside(parent, object) && IsAncestor(object, parent))
    {
        // Under a deeper descendant the object would become its own ancestor.
        return;
    }
    // The object leaves its old list before it enters the new one. In the other order a move
    // within one parent would have it listed twice for a moment, and the removal could hit the new
    // entry.
    if (o.GetParentId() != -1)
        GetObject(o.GetParentId()).RemoveSubObject(o);
    p.AddSubObject(o, position);
}

void CTorvaModel::MoveObjectBefore(int object, int sibling)
{
    int parent, position;
    GetParentAndIndex(sibling, parent, position);
    if (parent == -1)
        return;
    // When the object stands before the sibling under the same parent, its removal shifts the
    // sibling down by one. In A, B, C, D, moving A before D starts with position 3, which becomes
    // 2: without A the list is B, C, D, and inserting at 2 gives B, C, A, D.
    if (GetParent(object) == parent && GetObjectConst(parent).FindSubObject(object) < position)
        --position;
    MoveObject(object, parent, position);
}

void CTorvaModel::MoveObjectAfter(int object, int sibling)
{
    int parent, position;
    GetParentAndIndex(sibling, parent, position);
    if (parent == -1)
        return;
    // The index behind the sibling is needed unless removing the object already shifts the sibling
    // down. In A, B, C, D, moving A after C keeps position 2 and gives B, C, A, D; moving D after
    // B uses 1 + 1 = 2 and gives A, B, D, C.
    if (!(GetParent(object) == parent && GetObjectConst(parent).FindSubObject(object) < position))
        ++position;
    MoveObject(object, parent, position);
}

void CTorvaModel::MoveObjects(const CIntArray& objects, int parent, int position)
{
    // Fixed before the loop, which runs backwards and puts each object in front of the one moved
    // before it, so the list order is kept. Passing -1 on to each move would append them in
    // reverse order.
    const int at = position == -1 ? GetChildCount(parent) : position;
    for (int i = objects.GetSize() - 1; i >= 0; --i)
        MoveObject(objects[i], parent, at);
}

// Has the same outcome as moving the objects one at a time to the end of the parent's list, but
// each old parent's list is filtered once instead of being searched for every object. That only
// holds for a plain list of distinct, movable objects, so the loop below looks for exceptions
// before anything is changed.
void CTorvaModel::AppendObjects(const CIntArray& objects, int parent)
{
    if (!IsValidObjectId(parent) || m_apObjects[parent]->IsUnused())
        return;
    // A few objects cost no more one at a time, and what a move at a time
    // does differently (a bad or unused id, the parent itself or one of its
    // ancestors, an object named twice) goes that way.
    bool bOneByOne = objects.GetSize() < 16;
    int maxId = -1;
    for (int object : objects)
        maxId = std::max(maxId, object);
    // Sized by the largest id named, cut to the ids that exist. An id outside the range fails the
    // validity test first and is never used as an index.
    std::vector<char> moving(bOneByOne ? 0 : static_cast<size_t>(std::min(maxId, GetObjectCount() - 1) + 1), 0);
    std::vector<int> leftParents;
    for (int i = 0; i < objects.GetSize() && !bOneByOne; ++i)
    {
        const int object = objects[i];
        if (!IsValidObjectId(object) || m_apObjects[object]->IsUnused() || object == parent ||
            moving[static_cast<size_t>(object)] != 0 || IsAncestor(object, parent))
        {
            bOneByOne = true;
            break;
        }
        moving[static_cast<size_t>(object)] = 1;
        const int from = m_apObjects[object]->GetParentId();
        // Comparing with the last entry spares most repeats when neighbours in the list share a
        // parent; the sort and unique below remove the others.
        if (IsValidObjectId(from) && (leftParents.empty() || leftParents.back() != from))
            leftParents.push_back(from);
    }
    if (bOneByOne)
    {
        for (int object : objects)
            MoveObject(object, parent, -1);
        return;
    }
    std::sort(leftParents.begin(), leftParents.end());
    leftParents.erase(std::unique(leftParents.begin(), leftParents.end()), leftParents.end());
    for (int from : leftParents)
        m_apObjects[from]->RemoveMarkedSubObjects(moving);
    CTorvaObject& p = *m_apObjects[parent];
    for (int object : objects)
        p.AddSubObject(*m_apObjects[object], -1);
}

// Swaps two sub-objects of one parent without touching parent ids or other siblings. The
// siblingPosition is a hint that saves a search: it is used only if that place really holds the
// sibling, so an outdated or negative value costs time but not correctness. Returns false and
// changes nothing if the two do not share a valid parent or one is not listed.
bool CTorvaModel::ExchangeObjects(int object, int sibling, int siblingPosition)
{
    if (!IsValidObjectId(object) || !IsValidObjectId(sibling) || m_apObjects[object]->IsUnused() ||
        m_apObjects[sibling]->IsUnused())
        return false;
    const int parent = m_apObjects[object]->GetParentId();
    if (!IsValidObjectId(parent) || m_apObjects[sibling]->GetParentId() != parent)
        return false;
    CTorvaObject& p = *m_apObjects[parent];
    const bool bKnown = siblingPosition >= 0 && siblingPosition < p.GetSubObjectCount() &&
                        p.GetSubObjects()[siblingPosition] == sibling;
    const int to = bKnown ? siblingPosition : p.FindSubObject(sibling);
    // An object made to take a sibling's place was just appended.
    const int last = p.GetSubObjectCount() - 1;
    const int at = last >= 0 && p.GetSubObjects()[last] == object ? last : p.FindSubObject(object);
    if (at < 0 || to < 0)
        return false;
    p.ExchangeSubObjectsAt(to, at);
    return true;
}

// Works from the last object to the first and makes each one the anchor for the next. For x, y, z
// before S, z goes before S, y before z and x before y, which gives x, y, z, S.
void CTorvaModel::MoveObjectsBefore(const CIntArray& objects, int sibling)
{
    int before = sibling;
    for (int i = objects.GetSize() - 1; i >= 0; --i)
    {
        MoveObjectBefore(objects[i], before);
        before = objects[i];
    }
}

// The anchor stays the same here, and the backward walk keeps the order: z, then y, then x are put
// right after S, which ends as S, x, y, z.
void CTorvaModel::MoveObjectsAfter(const CIntArray& objects, int sibling)
{
    for (int i = objects.GetSize() - 1; i >= 0; --i)
        MoveObjectAfter(objects[i], sibling);
}

// Takes the object with its whole subtree out of its parent's list and leaves it parentless. It
// keeps its links, symbol and value. Until it is attached again, a model check sees it as a second
// root.
void CTorvaModel::DetachObject(int object)
{
    CTorvaObject& o = GetObject(object);
    if (o.GetParentId() != -1)
        GetObject(o.GetParentId()).RemoveSubObject(o);
    o.SetParentId(-1);
}

void CTorvaModel::ReattachObject(int object, int parent)
{
    // A bad or deleted id would be listed under the parent; under its own
    // subtree the object would become its own ancestor.
    if (!IsValidObjectId(object) || m_apObjects[object]->IsUnused())
        return;
    if (parent != -1 &&
        (!IsValidObjectId(parent) || m_apObjects[parent]->IsUnused() || parent == object || IsAncestor(object, parent)))
        return;
    // Detaching comes first, so the object is in no list when it is appended to the new parent.
    // With parent -1 the work ends there and the object stays outside the tree.
    DetachObject(object);
    if (parent == -1)
        return;
    CTorvaObject& o = GetObject(object);
    o.SetParentId(parent);
    GetObject(parent).InsertSubObjectId(-1, o.GetObjectId());
}

// ---- links ---------------------------------------------------------------------------------------

void CTorvaModel::LinkObject(int source, int target)
{
    // From the scratch object the target would get a back-link to id -1.
    if (!IsValidObjectId(source))
        return;
    // An uplink and its back-link are kept as a pair. The old target must lose its entry for this
    // source before the new link is made, or it would keep a downlink that nobody answers. An
    // invalid target such as -1 therefore just removes the present uplink.
    CTorvaObject& s = *m_apObjects[source];
    const CTorvaHyperLink& up = s.GetUplink();
    // A link to -1 names the model that holds it as well.
    if (!up.IsEmpty() && up.IsInModel(m_idModel) && IsValidObjectId(up.GetObjectId()))
        s.UnlinkFrom(*m_apObjects[up.GetObjectId()]);
    if (!IsValidObjectId(target))
    {
        // A link to the scratch object would be lost: the source stays
        // without uplink.
        s.ResetUplink();
        return;
    }
    s.LinkTo(*m_apObjects[target]);
}

// Ends the uplink on both sides if its target is in this model; otherwise only this side can be
// cleared. The objects that link to this one are unlinked afterwards.
void CTorvaModel::RemoveLinks(int object)
{
    if (!IsValidObjectId(object))
        return;
    CTorvaObject& o = *m_apObjects[object];
    const CTorvaHyperLink& up = o.GetUplink();
    if (!up.IsEmpty() && up.IsInModel(m_idModel) && IsValidObjectId(up.GetObjectId()))
        o.UnlinkFrom(*m_apObjects[up.GetObjectId()]);
    else
        o.ResetUplink();
    RemoveDownlinks(object);
}

void CTorvaModel::RemoveDownlinks(int object)
{
    CTorvaObject& o = *m_apObjects[object];
    // Iterates over a copy, because UnlinkFrom and SetDownlinks both change the object's own list.
    // Entries that name another model or an invalid id are passed over and remain in the list.
    const CStdArray<CTorvaHyperLink> downlinks(o.GetDownlinks());
    for (const CTorvaHyperLink& link : downlinks)
    {
        if (!link.IsInModel(m_idModel) || !IsValidObjectId(link.GetObjectId()))
            continue;
        CTorvaObject& linked = *m_apObjects[link.GetObjectId()];
        if (linked.GetUplinkObjectId() == object && linked.GetUplink().IsInModel(m_idModel))
        {
            linked.UnlinkFrom(o);
        }
        else
        {
            // A back-link whose source points elsewhere: drop the back-link
            // only, the source keeps its own uplink.
            CStdArray<CTorvaHyperLink> rest(o.GetDownlinks());
            for (int i = 0; i < rest.GetSize(); ++i)
            {
                // One equal entry is taken out per round of the outer loop. A back-link that is
                // listed twice comes up twice in the copied list, so both entries go.
                if (rest[i] == link)
                {
                    rest.RemoveAt(i);
                    break;
                }
            }
            o.SetDownlinks(rest);
        }
    }
}

// ---- kinds, symbols and values ---------------------------------------------------------------

void CTorvaModel::SetObjectKind(int object, int kind, int subKind)
{
    // For either argument -1 means keep the present value, so kind and sub-kind can be set
    // separately.
    CTorvaObject& o = GetObject(object);
    if (kind != -1)
        o.SetKind(kind);
    if (subKind != -1)
        o.SetSubKind(subKind);
}

int CTorvaModel::SetSymbolByName(int object, const CStdString& name, const CStdString& subname)
{
    const int symbol = m_symbolTable.FindOrAddSymbol(name, subname);
    m_symbolTable.SetObjectSymbol(GetObject(object), symbol);
    return symbol;
}

// Gives the symbol to the object and to the objects of this model that link to it, so that a
// renamed declaration and its references agree. Links marked as compound references are left out
// and keep their own symbol. A link with model id -1 counts as one within this model.
void CTorvaModel::SetSymbolAndLinked(int object, int symbol)
{
    CTorvaObject& o = GetObject(object);
    m_symbolTable.SetObjectSymbol(o, symbol);
    const CStdArray<CTorvaHyperLink> downlinks(o.GetDownlinks());
    for (const CTorvaHyperLink& link : downlinks)
    {
        if ((link.GetModelId() == -1 || link.GetModelId() == o.GetModelId()) &&
            !link.GetElement().IsCompoundReference() && IsValidObjectId(link.GetObjectId()))
            m_symbolTable.SetObjectSymbol(*m_apObjects[link.GetObjectId()], symbol);
    }
}

int CTorvaModel::SetSymbolByNameAndLinked(int object, const CStdString& name, const CStdString& subname)
{
    const int symbol = m_symbolTable.FindOrAddSymbol(name, subname);
    SetSymbolAndLinked(object, symbol);
    return symbol;
}

bool CTorvaModel::IsBuiltInValueText(const CStdString& text)
{
    return text.StartsWith("<") && text.EndsWith(">");
}

// Changes text in place, and only in a model that ignores case and for references and identifier
// values. Other values keep their spelling.
void CTorvaModel::NormalizeCase(int object, CStdString& text)
{
    if (m_bCaseSensitive)
        return;
    const CTorvaObject& o = GetObject(object);
    if (!o.IsReference() && !o.IsIdentifierValue())
        return;
    if (m_bLowerCase)
        text.MakeLower();
    else
        text.MakeUpper();
}

// Returns the value id, or -1 if the object does not exist or cannot have a value. Text in angle
// brackets is stored as written; other text first goes through NormalizeCase, so in a model folded
// to upper case an identifier given as abc is stored as ABC.
int CTorvaModel::SetValueText(int object, const CStdString& text)
{
    if (!IsValidObjectId(object) || !m_apObjects[object]->CanHaveValue())
        return -1;
    CStdString value(text);
    if (!IsBuiltInValueText(value))
        NormalizeCase(object, value);
    CTorvaObject& o = *m_apObjects[object];
    m_valueTable.RemoveObjectValue(o);
    const int id = m_valueTable.FindOrAddValue(value);
    m_valueTable.SetObjectValue(o, id);
    // An identifier value carries the name of the declaration or connection above it, so the
    // parent receives the same value id. Otherwise the two would show different names.
    if (o.IsIdentifierValue() && IsValidObjectId(o.GetParentId()))
    {
        CTorvaObject& base = *m_apObjects[o.GetParentId()];
        if (base.IsDeclaration() || base.IsConnection())
            m_valueTable.SetObjectValue(base, id);
    }
    return id;
}

// The text is entered as given: unlike SetValueText, this path does not fold case, so the caller
// has to pass it in the form the model uses.
int CTorvaModel::SetValueTextAndLinked(int object, const CStdString& text)
{
    const int id = m_valueTable.FindOrAddValue(text);
    SetValueAndLinked(object, id);
    return id;
}

// For an object that is no declaration this sets its own value and ends. For a declaration the
// value also goes to its identifier object and to the objects of this model that link to it, which
// keeps the name and its references equal.
void CTorvaModel::SetValueAndLinked(int object, int value)
{
    CTorvaObject& o = GetObject(object);
    m_valueTable.SetObjectValue(o, value);
    if (!o.IsDeclaration())
        return;
    if (IsValidObjectId(o.GetIdentifierId()))
        m_valueTable.SetObjectValue(*m_apObjects[o.GetIdentifierId()], value);
    for (const CTorvaHyperLink& link : o.GetDownlinks())
    {
        if ((link.GetModelId() == -1 || link.GetModelId() == o.GetModelId()) && IsValidObjectId(link.GetObjectId()))
            m_valueTable.SetObjectValue(*m_apObjects[link.GetObjectId()], value);
    }
}

int CTorvaModel::ReplaceSymbol(int oldSymbol, int newSymbol)
{
    if (oldSymbol == newSymbol)
        return 0;
    // The users are copied because each SetObjectSymbol call moves an object from the old symbol's
    // user list to the new one, changing the list that would be iterated. The result is the number
    // of objects changed; equal ids change none.
    const CIntArray users = m_symbolTable.GetUsers(oldSymbol);
    for (int user : users)
        m_symbolTable.SetObjectSymbol(GetObject(user), newSymbol);
    return users.GetSize();
}

int CTorvaModel::ReplaceValueText(const CStdString& oldText, const CStdString& newText)
{
    const int oldId = m_valueTable.FindValue(oldText);
    // The new text enters the value table even if the old text is not found and 0 is returned.
    const int newId = m_valueTable.FindOrAddValue(newText);
    if (oldId == -1 || oldId == newId)
        return 0;
    const CIntArray users = m_valueTable.GetUsers(oldId);
    for (int user : users)
        m_valueTable.SetObjectValue(GetObject(user), newId);
    return users.GetSize();
}

// ---- include tree nodes ----------------------------------------------------------------------------

void CTorvaModel::SetIncludeTreeNode(int object, int node, bool bRecursive)
{
    // Without recursion one object is set. With it, an invalid object ends the call before the
    // walk starts, and the walk visits the object itself along with its descendants.
    if (!bRecursive)
    {
        GetObject(object).SetIncludeTreeNode(node);
        return;
    }
    if (!IsValidObjectId(object))
        return;
    WalkSubtree(object, TORVA_ORDER_PRE, [&](int id, int) {
        if (IsValidObjectId(id))
            m_apObjects[id]->SetIncludeTreeNode(node);
        return true;
    });
}

void CTorvaModel::SetIncludeNodeProperty(int node, const CStdString& property, const CStdString& value)
{
    CTorvaIncludeNode* item = m_includeTree.GetIncludeNode(node);
    if (item != nullptr)
        item->properties.SetValue(property, value);
}

// Runs in an order that matters: objects first get a node where they have none, then the nodes
// learn their first objects from that, and last the nodes without a live first object are removed.
// Removing them earlier would drop nodes that the third step can still repair.
void CTorvaModel::RepairIncludeNodes()
{
    // 1, 2: objects without node take their previous sibling's or parent's.
    if (IsValidObjectId(m_idRoot))
    {
        CIntArray ids;
        GetSubtreeObjects(m_idRoot, TORVA_ORDER_PRE, ids, true);
        for (int id : ids)
        {
            if (!IsValidObjectId(id) || m_apObjects[id]->GetIncludeTreeNode() != -1)
                continue;
            // The ids come in pre-order, so the previous sibling and the parent have been handled
            // before and a node found once passes on to a whole run of objects that had none.
            const int previous = GetPreviousSibling(id);
            const int from = previous != -1 ? previous : GetParent(id);
            m_apObjects[id]->SetIncludeTreeNode(GetIncludeTreeNode(from));
        }
    }
    // 3: an object whose node differs from its parent's and lies outside the
    // nodes above its previous sibling's is where that include begins.
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        const CTorvaObject& o = *m_apObjects[id];
        const int node = o.GetIncludeTreeNode();
        if (o.IsUnused() || node == GetIncludeTreeNode(o.GetParentId()))
            continue;
        const int previous = GetPreviousSibling(id);
        const int previousNode = previous == -1 ? -1 : GetIncludeTreeNode(previous);
        if (node == previousNode || node == -1)
            continue;
        bool bMet = false;
        int steps = m_includeTree.GetSlotCount() + 1;
        // Climbs from the previous sibling's node to see whether this object merely returns to an
        // including file. If the sibling lies in node 5 under node 2 and this object in node 2,
        // the climb meets 2 and nothing is set; an object in an unrelated node 7 becomes the first
        // object of 7. The step limit ends the climb if node parents form a loop.
        for (int n = previousNode; n != -1 && steps-- > 0; n = m_includeTree.GetParent(n))
        {
            if (n == node)
            {
                bMet = true;
                break;
            }
        }
        CTorvaIncludeNode* item = m_includeTree.GetIncludeNode(node);
        // Objects are visited by ascending id, so if several qualify for one node the last one
        // stands.
        if (!bMet && item != nullptr)
            item->idObj = id;
    }
    // 4: nodes whose first object is gone leave the tree with their subtrees.
    for (int n = 0; n < m_includeTree.GetSlotCount(); ++n)
    {
        const CTorvaIncludeNode* item = m_includeTree.GetIncludeNode(n);
        if (item == nullptr)
            continue;
        const int first = item->idObj;
        if (!IsValidObjectId(first) || m_apObjects[first]->IsUnused())
            m_includeTree.DeleteNode(n);
    }
}

// ---- inserting a parent ------------------------------------------------------------------------

int CTorvaModel::InsertParentObject(int object, int symbol)
{
    if (!IsValidObjectId(object))
        return CreateDefinition(-1, symbol, -1, -1);
    if (object == m_idRoot)
    {
        // The new definition is first made as a sub-object of the old root. The move then takes it
        // out of the old root's list and hangs the old root under it, which is the case MoveObject
        // treats specially for a direct sub-object.
        const int id = CreateDefinition(object, symbol, -1, -1);
        m_idRoot = id;
        MoveObject(object, id, -1);
        m_apObjects[id]->SetIncludeTreeNode(m_apObjects[object]->GetIncludeTreeNode());
        return id;
    }
    const int parent = GetParent(object);
    const int position = GetChildIndex(object);
    // The new object is created at the object's own index, pushing it one place to the right.
    // Wrapping b in a, b, c gives a, n, b, c and, after the move, a, n, c with b under n, so the
    // neighbours keep their order.
    const int id = CreateDefinition(parent, symbol, -1, position);
    if (id == -1)
        return -1;
    MoveObject(object, id, -1);
    CTorvaObject& n = *m_apObjects[id];
    const CTorvaObject& o = *m_apObjects[object];
    n.SetTokenRange(o.GetTokenBegin(), o.GetTokenEnd());
    n.SetIncludeTreeNode(o.GetIncludeTreeNode());
    return id;
}

// ---- copying ---------------------------------------------------------------------------------------

int CTorvaModel::CopyObject(int parent, int source, int position, bool bRecursive, bool bKeepIncludeNode)
{
    if (!IsValidObjectId(parent) || !IsValidObjectId(source))
        return -1;
    // A deleted slot is neither copied nor given sub-objects.
    if (m_apObjects[parent]->IsUnused() || m_apObjects[source]->IsUnused())
        return -1;
    // The path from parent upwards is searched for the source: copying an object to a place below
    // itself is refused with -1.
    CTorvaHyperPath chain;
    chain.Build(parent, *this, false);
    if (chain.Contains(source))
        return -1;

    // The subtree as it is now, in pre-order with depths: the copies are made
    // from this list, so nothing made during the copy is copied again.
    std::vector<std::pair<int, int>> sources;
    if (bRecursive)
    {
        WalkSubtree(source, TORVA_ORDER_PRE, [&](int id, int depth) {
            sources.emplace_back(id, depth);
            return true;
        });
    }
    else
    {
        sources.emplace_back(source, 0);
    }

    std::vector<int> copyAtDepth;
    int first = -1;
    for (const auto& [id, depth] : sources)
    {
        if (!IsValidObjectId(id))
            continue;
        // copyAtDepth holds the latest copy at each depth, and in pre-order the parent of an
        // object is the latest one a level up. For depths 0, 1, 2, 1 the fourth object takes
        // copyAtDepth[0], the copy of the top. The caller's position applies to the top copy;
        // those below are appended, which keeps their order.
        const int target = depth == 0 ? parent : copyAtDepth[static_cast<size_t>(depth - 1)];
        // A copy of the record: the steps below must see the source as it was.
        const CTorvaObject src(*m_apObjects[id]);
        const int copy = CreateObject(target, src.GetKind(), src.GetSubKind(), src.GetSymbolId(), src.GetValueId(),
                                      src.GetExternalId(), depth == 0 ? position : -1);
        // If a slot cannot be had, the copies made so far stay in the model. The caller gets the
        // id of the top copy, or -1 if there is none.
        if (copy == -1)
            return first;
        CTorvaObject& c = *m_apObjects[copy];
        // The copy links to the same target as its source, and through LinkTo the target also gets
        // a back-link for it. Downlinks are not copied: the objects that link to the source go on
        // linking to the source.
        const CTorvaHyperLink& up = src.GetUplink();
        if (!up.IsEmpty())
        {
            if (!up.IsInModel(m_idModel))
                c.SetUplink(up);
            else if (IsValidObjectId(up.GetObjectId()))
                c.LinkTo(*m_apObjects[up.GetObjectId()]);
        }
        // Set after the value and the link, because taking a value can change the flags.
        c.SetFlags(src.GetFlags());
        c.SetTokenRange(src.GetTokenBegin(), src.GetTokenEnd());
        // The parent's identifier id must name the copy under it, not the object in the source
        // subtree.
        if (src.IsIdentifierValue())
            m_apObjects[target]->SetIdentifierId(copy);
        if (bKeepIncludeNode)
            c.SetIncludeTreeNode(src.GetIncludeTreeNode());
        if (static_cast<size_t>(depth) >= copyAtDepth.size())
            copyAtDepth.resize(static_cast<size_t>(depth) + 1);
        copyAtDepth[static_cast<size_t>(depth)] = copy;
        if (depth == 0)
            first = copy;
    }
    return first;
}

int CTorvaModel::CopyObjectAfter(int source, int sibling, bool bRecursive, bool bKeepIncludeNode)
{
    int parent, position;
    GetParentAndIndex(sibling, parent, position);
    return CopyObject(parent, source, position + 1, bRecursive, bKeepIncludeNode);
}

int CTorvaModel::CopyObjectBefore(int source, int sibling, bool bRecursive, bool bKeepIncludeNode)
{
    int parent, position;
    GetParentAndIndex(sibling, parent, position);
    return CopyObject(parent, source, position, bRecursive, bKeepIncludeNode);
}

void CTorvaModel::CopyObjectsAfter(const CIntArray& sources, int sibling, bool bRecursive, bool bKeepIncludeNode)
{
    // The anchor moves on to each new copy, so the copies stand in list order behind the sibling.
    // If a copy fails, the next one is placed behind the last that succeeded.
    int after = sibling;
    for (int source : sources)
    {
        const int copy = CopyObjectAfter(source, after, bRecursive, bKeepIncludeNode);
        if (copy != -1)
            after = copy;
    }
}

void CTorvaModel::CopyObjectsBefore(const CIntArray& sources, int sibling, bool bRecursive, bool bKeepIncludeNode)
{
    // Each copy goes directly before the same sibling and thus behind the copies made earlier, so
    // a forward walk keeps the order.
    for (int source : sources)
        CopyObjectBefore(source, sibling, bRecursive, bKeepIncludeNode);
}

void CTorvaModel::CopyTokenRange(int from, int to)
{
    // Takes the include tree node along with the token range, so that both describe the same place
    // in the source. The record is copied before the other object is fetched for writing.
    const CTorvaObject src(GetObject(from));
    CTorvaObject& dst = GetObject(to);
    dst.SetTokenRange(src.GetTokenBegin(), src.GetTokenEnd());
    dst.SetIncludeTreeNode(src.GetIncludeTreeNode());
}

// Symbol and value ids are valid only within their own model's tables, so names, subnames and
// value texts are looked up or added here and the copies get the ids of this model. Links are not
// carried over. The external id of each copy records the id of its source object, which lets a
// caller find the way back.
int CTorvaModel::CopyObjectFromModel(const CTorvaModel& source, int sourceObject, int parent, bool bRecursive,
                                     bool bKeepIncludeNode)
{
    std::vector<std::pair<int, int>> sources;
    if (bRecursive)
    {
        source.WalkSubtree(sourceObject, TORVA_ORDER_PRE, [&](int id, int depth) {
            sources.emplace_back(id, depth);
            return true;
        });
    }
    else
    {
        sources.emplace_back(sourceObject, 0);
    }
    std::vector<int> copyAtDepth;
    int first = -1;
    for (const auto& [id, depth] : sources)
    {
        // Everything needed from the source object is read into locals before this model's tables
        // and objects change, which matters if both are the same model.
        const CTorvaObject& src = source.GetObjectConst(id);
        const int sym = src.GetSymbolId();
        const CStdString name = source.m_symbolTable.GetName(sym);
        const CStdString subname = source.m_symbolTable.GetSubname(sym);
        const CStdString valueText = source.m_valueTable.GetValueText(src.GetValueId());
        const int kind = src.GetKind();
        const int subKind = src.GetSubKind();
        const bool bDeclaration = src.IsDeclaration();
        const int userId = src.GetUserId();
        const int sourceNode = src.GetIncludeTreeNode();
        const bool bIdentifier = src.IsIdentifierValue();

        const int symbol = m_symbolTable.FindOrAddSymbol(name, subname);
        const int value = m_valueTable.FindOrAddValue(valueText);
        const int target = depth == 0 ? parent : copyAtDepth[static_cast<size_t>(depth - 1)];
        const int copy = AllocateObject(target, -1);
        CTorvaObject& c = GetObject(copy);
        c.SetKind(kind);
        c.SetSubKind(subKind);
        c.SetExternalId(id);
        m_symbolTable.SetObjectSymbol(c, symbol);
        if (value != -1)
            m_valueTable.SetObjectValue(c, value);
        // By default a copy takes the include node of the object it hangs under. With
        // bKeepIncludeNode the source's node id replaces it below, which makes sense only if both
        // include trees number their nodes alike.
        if (target != -1)
            c.SetIncludeTreeNode(GetIncludeTreeNode(target));
        c.SetUserId(userId);
        c.SetDeclaration(bDeclaration);
        if (bIdentifier && target != -1)
            GetObject(target).SetIdentifierId(copy);
        if (bKeepIncludeNode)
            c.SetIncludeTreeNode(sourceNode);
        if (copy == -1)
            return first;
        if (static_cast<size_t>(depth) >= copyAtDepth.size())
            copyAtDepth.resize(static_cast<size_t>(depth) + 1);
        copyAtDepth[static_cast<size_t>(depth)] = copy;
        if (depth == 0)
            first = copy;
    }
    return first;
}

int CTorvaModel::InitFromObject(const CTorvaModel& other, int object, const CStdString& sourcePath)
{
    Init(sourcePath);
    return CopyObjectFromModel(other, object, -1, true, false);
}

// Copies slot by slot, so an object keeps its id, free slots included. Parent ids, sub-object
// lists and links can therefore be taken over unchanged, and links within the model stay so
// because the model id is copied too. Token ranges are cleared, and the external id of each object
// is set to its slot number.
void CTorvaModel::InitFromModel(const CTorvaModel& other, const CStdString& sourcePath, bool bCopyTables)
{
    // The other model may be this one: then it is copied first.
    std::unique_ptr<CTorvaModel> holder;
    if (&other == this)
        holder.reset(new CTorvaModel(other));
    const CTorvaModel& copy = holder ? *holder : other;
    Init(sourcePath.IsEmpty() ? copy.m_strSourcePath : sourcePath);
    m_idModel = copy.m_idModel;
    m_idRoot = copy.m_idRoot;
    // The free ids are copied as a list of their own, so reading starts again at index 0.
    m_aiFreeIds = copy.GetFreeObjectIds();
    m_nFreeHead = 0;
    m_includeTree = copy.m_includeTree;
    const int n = copy.GetObjectCount();
    m_apObjects.SetSize(n);
    for (int i = 0; i < n; ++i)
    {
        CTorvaObject* p = CreateObjectInstance();
        *p = *copy.m_apObjects[i];
        p->SetTokenRange(-1, -1);
        p->SetExternalId(i);
        m_apObjects[i] = p;
    }
    if (bCopyTables)
    {
        // The user lists in the copied tables name objects by id, and since the slots are the
        // same, they fit without any change.
        m_symbolTable = copy.m_symbolTable;
        m_valueTable = copy.m_valueTable;
        return;
    }
    // The objects keep their ids into the vocabulary Init interned: enter
    // them as users there, so tables and objects agree. An id the
    // vocabulary does not have is dropped.
    for (CTorvaObject* p : m_apObjects)
    {
        const int symbol = p->GetSymbolId();
        const int value = p->GetValueId();
        // Both ids are cleared first, so the object holds no symbol or value when the tables enter
        // it as a new user. Unused slots stop here and stay without both.
        p->SetSymbolId(-1);
        p->SetValueId(-1);
        if (p->IsUnused())
            continue;
        const int flags = p->GetFlags();
        m_symbolTable.SetObjectSymbol(*p, symbol);
        m_valueTable.SetObjectValue(*p, value);
        // Taking a value clears the empty-value mark; the copy keeps its flags.
        p->SetFlags(flags);
    }
}

// ---- deletion ----------------------------------------------------------------------------------

void CTorvaModel::FreeObjectSlot(int id)
{
    // Ends what other objects and the tables know of this one, then releases the slot for reuse.
    // It does not take the id out of the parent's list and does not look after the sub-objects, so
    // callers have to deal with both. Links and table entries go first, while the object still
    // holds the ids needed to find them.
    CTorvaObject& o = *m_apObjects[id];
    RemoveLinks(id);
    m_symbolTable.RemoveObjectSymbol(o);
    m_valueTable.RemoveObjectValue(o);
    o.SetParentId(-1);
    o.RemoveAllSubObjects();
    o.MarkUnused();
    m_aiFreeIds.Add(id);
    // A deleted root leaves the model without root.
    if (id == m_idRoot)
        m_idRoot = -1;
}

void CTorvaModel::DeleteObjectRaw(int object)
{
    if (!IsValidObjectId(object) || m_apObjects[object]->IsUnused())
        return;
    CIntArray ids;
    // The subtree is listed before anything is freed, because freeing an object empties its
    // sub-object list and the ids below could no longer be reached.
    GetSubtreeObjects(object, TORVA_ORDER_PRE, ids, true);
    CTorvaObject& o = *m_apObjects[object];
    if (o.GetParentId() != -1)
        GetObject(o.GetParentId()).RemoveSubObject(o);
    for (int id : ids)
    {
        if (IsValidObjectId(id) && m_apObjects[id]->IsUsed())
            FreeObjectSlot(id);
    }
}

// In addition to DeleteObjectRaw this keeps the include tree right. If the object is the first one
// of its node, that role passes to the next sibling when it lies in the same node, and otherwise
// the node gets -1. This has to happen before the deletion, while the sibling can still be found.
// Node 0 and below are left alone.
void CTorvaModel::DeleteObject(int object)
{
    if (IsValidObjectId(object))
    {
        const int node = m_apObjects[object]->GetIncludeTreeNode();
        CTorvaIncludeNode* item = node > 0 ? m_includeTree.GetIncludeNode(node) : nullptr;
        if (item != nullptr && item->idObj == object)
        {
            const int next = GetNextSibling(object);
            item->idObj = next != -1 && GetIncludeTreeNode(next) == node ? next : -1;
        }
    }
    DeleteObjectRaw(object);
}

namespace {

// Removes from the list the first entry of each id the pending counts hold
// (an id counted twice loses two entries), in one pass; the counts are used
// up.
void RemovePendingIds(CStdArray<int>& list, std::vector<int>& pending)
{
    // Kept entries are moved forward over the removed ones, so their order stays. With the list 4,
    // 7, 4, 9 and one pending 4, the first 4 goes and the result is 7, 4, 9.
    int kept = 0;
    int* data = list.GetData();
    for (int i = 0, n = list.GetSize(); i < n; ++i)
    {
        const int id = data[i];
        if (id >= 0 && id < static_cast<int>(pending.size()) && pending[id] > 0)
        {
            --pending[id];
            continue;
        }
        data[kept++] = id;
    }
    list.SetSize(kept);
}

// For each owner of the (list owner, object) pairs, first come first: the
// pending counts hold how many entries of each object leave that owner's
// list while filter(owner) runs, and are cleared after it.
template <typename Filter>
void FilterEachOwner(std::vector<std::pair<int, int>>& pairs, std::vector<int>& pending, Filter filter)
{
    // Sorting groups the pairs by owner and keeps their order within a group. The pairs (3,8),
    // (1,5), (3,6) lead to filter(1) with 5 pending and then filter(3) with 8 and 6 pending. Only
    // the counts that were raised are reset, so a group costs its own size and not that of the
    // whole array.
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < pairs.size();)
    {
        const int owner = pairs[i].first;
        size_t end = i;
        for (; end < pairs.size() && pairs[end].first == owner; ++end)
            ++pending[pairs[end].second];
        filter(owner);
        for (; i < end; ++i)
            pending[pairs[i].second] = 0;
    }
}

} // namespace

// Collects all objects that leave, cleans the lists that name them in bulk and frees the slots
// last. Deleting one by one would search the same sub-object, downlink and user lists again for
// each object. The leaving marks stand in for deletions that have not happened yet, so code before
// the last loop must test them and not rely on IsUsed alone.
void CTorvaModel::DeleteObjects(const CIntArray& objects)
{
    const int count = GetObjectCount();
    std::vector<char> leaving(count, 0);
    std::vector<int> tops;
    std::vector<int> freed; // in the order DeleteObject one by one frees them
    for (int object : objects)
    {
        if (!IsValidObjectId(object) || m_apObjects[object]->IsUnused() || leaving[object])
            continue;
        const int node = m_apObjects[object]->GetIncludeTreeNode();
        CTorvaIncludeNode* item = node > 0 ? m_includeTree.GetIncludeNode(node) : nullptr;
        if (item != nullptr && item->idObj == object)
        {
            // The next sibling not deleted before this object.
            int next = GetNextSibling(object);
            // Siblings named earlier in the list are still in the tree at this point, so they are
            // skipped by their mark. Otherwise the node could end up pointing to an object about
            // to be freed.
            while (next != -1 && leaving[next])
                next = GetNextSibling(next);
            item->idObj = next != -1 && GetIncludeTreeNode(next) == node ? next : -1;
        }
        CIntArray subtree;
        GetSubtreeObjects(object, TORVA_ORDER_PRE, subtree, true);
        for (int id : subtree)
        {
            if (IsValidObjectId(id) && m_apObjects[id]->IsUsed() && !leaving[id])
            {
                leaving[id] = 1;
                freed.push_back(id);
            }
        }
        tops.push_back(object);
    }
    if (freed.empty())
        return;

    // The parents that stay lose the objects deleted from under them.
    std::vector<int> parents;
    for (int object : tops)
    {
        const int parent = m_apObjects[object]->GetParentId();
        // A top can have a parent that leaves as well: if a child is named before its parent, both
        // become tops. The parent's list is then dropped with its slot and needs no filtering.
        if (IsValidObjectId(parent) && !leaving[parent])
            parents.push_back(parent);
    }
    std::sort(parents.begin(), parents.end());
    parents.erase(std::unique(parents.begin(), parents.end()), parents.end());
    for (int parent : parents)
    {
        CStdArray<int> kept;
        for (int id : m_apObjects[parent]->GetSubObjects())
        {
            if (id < 0 || id >= count || !leaving[id])
                kept.Add(id);
        }
        m_apObjects[parent]->SetSubObjects(kept);
    }

    // Links: each uplink's back-link is taken off its target afterwards,
    // the objects linked to a deleted one are unlinked as RemoveLinks does.
    std::vector<std::pair<int, int>> backLinks;
    std::vector<std::pair<int, int>> symbolUsers;
    std::vector<std::pair<int, int>> valueUsers;
    for (int id : freed)
    {
        CTorvaObject& o = *m_apObjects[id];
        const CTorvaHyperLink& up = o.GetUplink();
        // The pair is noted while the uplink is still there. If the target is leaving too,
        // RemoveDownlinks may take its entry off before the filter runs; the filter then finds
        // nothing to remove and the unused count is cleared by FilterEachOwner.
        if (!up.IsEmpty() && up.IsInModel(m_idModel) && IsValidObjectId(up.GetObjectId()))
            backLinks.emplace_back(up.GetObjectId(), id);
        o.ResetUplink();
        RemoveDownlinks(id);
        // The object's own id is cleared now and its entry in the user list is removed below, so
        // that a symbol used by many of the leaving objects has its list rewritten once.
        if (m_symbolTable.IsValidId(o.GetSymbolId()))
        {
            symbolUsers.emplace_back(o.GetSymbolId(), id);
            o.SetSymbolId(-1);
        }
        if (o.GetValueId() != -1)
        {
            if (m_valueTable.IsValidId(o.GetValueId()))
                valueUsers.emplace_back(o.GetValueId(), id);
            o.SetValueId(-1);
        }
    }
    std::vector<int> pending(count, 0);
    FilterEachOwner(backLinks, pending, [&](int target) {
        // A back-link names the object by its id and its model (or none).
        CStdArray<CTorvaHyperLink> kept;
        for (const CTorvaHyperLink& link : m_apObjects[target]->GetDownlinks())
        {
            const int source = link.GetObjectId();
            if (source >= 0 && source < count && pending[source] > 0 &&
                (link.GetModelId() == -1 || link.GetModelId() == m_apObjects[source]->GetModelId()))
            {
                --pending[source];
                continue;
            }
            kept.Add(link);
        }
        m_apObjects[target]->SetDownlinks(kept);
    });
    FilterEachOwner(symbolUsers, pending,
                    [&](int symbol) { RemovePendingIds(m_symbolTable.GetSymbol(symbol).aiUsers.Array(), pending); });
    FilterEachOwner(valueUsers, pending,
                    [&](int value) { RemovePendingIds(m_valueTable.GetValue(value).aiUsers.Array(), pending); });

    // Slots are released after the filters, which still read the model ids of the leaving objects.
    for (int id : freed)
    {
        CTorvaObject& o = *m_apObjects[id];
        o.SetParentId(-1);
        o.RemoveAllSubObjects();
        o.MarkUnused();
        m_aiFreeIds.Add(id);
        if (id == m_idRoot)
            m_idRoot = -1;
    }
}

// Removes one object and lets its sub-objects move up into its place. Returns false without a
// change if the object is missing or is parentless and not a root with exactly one sub-object.
// With bViaInclude the deletion also updates the first object of an include node.
bool CTorvaModel::DeleteKeepingChildren(int object, bool bViaInclude)
{
    if (!IsValidObjectId(object) || m_apObjects[object]->IsUnused())
        return false;
    CTorvaObject& o = *m_apObjects[object];
    const int parent = o.GetParentId();
    if (parent == -1)
    {
        // A root can only hand its place to a single sub-object: with several
        // the model would get several roots. A detached object has no parent
        // to take its sub-objects.
        if (object != m_idRoot || o.GetSubObjectCount() != 1)
            return false;
        const int child = o.GetSubObject(0);
        if (!IsValidObjectId(child))
            return false;
        m_apObjects[child]->SetParentId(-1);
        // The list is emptied before the deletion, since deleting takes everything below the
        // object along and would free the new root too.
        o.RemoveAllSubObjects();
        const bool bRoot = object == m_idRoot;
        if (bViaInclude)
            DeleteObject(object);
        else
            DeleteObjectRaw(object);
        // Set after the deletion, because freeing the old root sets m_idRoot to -1.
        if (bRoot)
            m_idRoot = child;
        return true;
    }
    const int position = GetObjectConst(parent).FindSubObject(object);
    const CIntArray children(o.GetSubObjects());
    // The children enter at the object's own index and push it to the right. With a, o, b and o
    // holding x and y, the steps give a, x, o, b and then a, x, y, o, b; deleting o leaves a, x,
    // y, b. The child list is a copy because each move takes an entry out of the original.
    for (int i = 0; i < children.GetSize(); ++i)
        MoveObject(children[i], parent, position + i);
    if (bViaInclude)
        DeleteObject(object);
    else
        DeleteObjectRaw(object);
    return true;
}

bool CTorvaModel::DeleteObjectKeepChildren(int object)
{
    return DeleteKeepingChildren(object, false);
}

bool CTorvaModel::DeleteParentKeepChildren(int object)
{
    // For a root or an invalid object there is no parent, the id passed on is -1, and the result
    // is false.
    return DeleteKeepingChildren(GetParent(object), true);
}

bool CTorvaModel::DeleteChildKeepChildren(int object, int position)
{
    return DeleteKeepingChildren(GetChild(object, position), true);
}

// Frees this one slot and leaves the parent's list and the sub-objects' parent ids as they are. It
// is for callers that have settled or are about to settle the tree around the object themselves.
void CTorvaModel::DeleteSingleObject(int object)
{
    if (!IsValidObjectId(object) || m_apObjects[object]->IsUnused())
        return;
    FreeObjectSlot(object);
}

void CTorvaModel::DeleteObjectsBySymbol(int symbol)
{
    // Works on a copy, as each deletion takes users off the symbol's list. A user lying below
    // another one is gone by the time its turn comes, and DeleteObjectRaw skips unused slots.
    const CIntArray users = m_symbolTable.GetUsers(symbol);
    for (int user : users)
        DeleteObjectRaw(user);
}
