// CTorvaModel: binding objects to the include tree, and linker views.
//
// Every object knows the include tree node of the file its text comes from
// (copybook, include member or the source itself), and every node knows the
// first object that comes from it. The tree is built from the index map the
// preprocessor wrote for the source; objects are bound by their token
// offsets.
//
// For linking, the model hands out linker views: one node per linkable
// object (declarations, scopes, references, connections), nested like the
// objects, with the links the model already holds inside itself.
#include "model/kernel/TorvaModel.h"

#include "base/StdArrayEx.h"

#include "model/kernel/TorvaLinkerView.h"
#include "preprocessor/QuarnIndexMap.h"

// ---- include tree ----------------------------------------------------------------------------

bool CTorvaModel::BuildIncludeTree(const CStdPath& baseDir)
{
    CStdString error;
    return BuildIncludeTree(baseDir, error);
}

bool CTorvaModel::BuildIncludeTree(const CStdPath& baseDir, CStdString& error)
{
    error.Empty();
    if (!m_indexMapPath.IsEmpty())
    {
        CQuarnIndexMap map;
        map.SetBasePath(baseDir);
        if (map.Import(m_indexMapPath))
        {
            m_includeTree.BuildFromIndexMap(map);
            return AssignIncludeNodes();
        }
        error = map.GetMessage();
        error.TrimRight();
        if (error.IsEmpty())
            error.Format("Could not import '%s'!", m_indexMapPath.GetHostText().GetString());
    }
    // The source alone: one node for the whole text. A model whose index map
    // cannot be read gets the same tree, and the failure is reported.
    m_includeTree.InitRoot(baseDir, CStdPath(m_strSourcePath));
    const int root = m_includeTree.GetRoot();
    if (CTorvaIncludeNode* item = m_includeTree.GetIncludeNode(root))
    {
        item->idObj = IsValidObjectId(0) ? 0 : -1;
        item->iStart = 0;
        item->nLength = m_tokenStream.strText.GetLength();
    }
    for (CTorvaObject* p : m_apObjects)
    {
        if (p != nullptr)
            p->SetIncludeTreeNode(root);
    }
    return error.IsEmpty();
}

bool CTorvaModel::AssignIncludeNodes()
{
    const int root = m_includeTree.GetRoot();
    const int nTokens = m_tokenStream.GetCount();
    // 1. The deepest node whose text range holds the object's; a range that
    //    ends exactly at the node's end counts as inside.
    for (CTorvaObject* p : m_apObjects)
    {
        if (p == nullptr)
            continue;
        const int first = p->GetTokenBegin();
        const int last = p->GetTokenEnd();
        if (first < 0 || last < 0 || first >= nTokens || last >= nTokens || !m_includeTree.IsNode(root))
            continue;
        const CRumaTokElm& a = m_tokenStream.aTokens[first];
        const CRumaTokElm& z = m_tokenStream.aTokens[last];
        const long long b = a.iOffset;
        const long long e = static_cast<long long>(z.iOffset) + z.nLength;
        int node = root;
        for (int depth = m_includeTree.GetSlotCount(); depth > 0; --depth)
        {
            int next = -1;
            for (int s = m_includeTree.FirstChild(node); s != -1; s = m_includeTree.NextSibling(s))
            {
                const CTorvaIncludeNode& item = m_includeTree.ItemAt(s);
                if (item.iStart > b)
                    break; // sub-nodes are in text order
                if (static_cast<long long>(item.iStart) + item.nLength >= e)
                {
                    next = s;
                    break;
                }
            }
            if (next == -1)
                break;
            node = next;
        }
        p->SetIncludeTreeNode(node);
    }
    // 2. First objects are found anew, except the source's own.
    for (int node = 0; node < m_includeTree.GetSlotCount(); ++node)
    {
        if (node != root && m_includeTree.IsNode(node))
            m_includeTree.ItemAt(node).idObj = -1;
    }
    // 3. An object opens a node when its node differs from its parent's and
    //    from its preceding sibling's; the lowest such id is the first.
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        const CTorvaObject& o = *m_apObjects[id];
        const int node = o.GetIncludeTreeNode();
        if (!m_includeTree.IsNode(node) || node == GetObjectConst(o.GetParentId()).GetIncludeTreeNode())
            continue;
        const int previous = GetPreviousSibling(id);
        const int previousNode = previous == -1 ? -1 : GetObjectConst(previous).GetIncludeTreeNode();
        CTorvaIncludeNode& item = m_includeTree.ItemAt(node);
        if (node != previousNode && item.idObj == -1)
            item.idObj = id;
    }
    return true;
}

bool CTorvaModel::DeleteIncludeNode(int node)
{
    // A node index that names no node of the tree changes nothing.
    if (!m_includeTree.IsNode(node))
        return false;
    CIntArray children;
    for (int s = m_includeTree.FirstChild(node); s != -1; s = m_includeTree.NextSibling(s))
        children.Add(s);
    for (int child : children)
        DeleteIncludeNode(child);
    // The objects of the node: from its first object on, each followed by
    // the next object after its subtree, while they come from this node.
    CIntArray objects;
    int id = m_includeTree.ItemAt(node).idObj;
    for (int steps = GetObjectCount(); IsValidObjectId(id) && steps > 0; --steps)
    {
        if (!m_apObjects[id]->IsUsed() || m_apObjects[id]->GetIncludeTreeNode() != node)
            break;
        objects.Add(id);
        id = GetFollowingObject(id);
    }
    for (int object : objects)
        DeleteObjectRaw(object);
    m_includeTree.DeleteNode(node);
    return true;
}

void CTorvaModel::DeleteIncludedFile(const CStdString& fileName, bool bRepairFirst)
{
    if (bRepairFirst)
        RepairIncludeNodes();
    CIntArray all;
    if (m_includeTree.IsNode(m_includeTree.GetRoot()))
        m_includeTree.CollectNodes(all, TREE_PRE_ORDER, m_includeTree.GetRoot());
    CIntArray nodes;
    for (int node : all)
    {
        if (m_includeTree.GetNodeFileName(node) == fileName)
            nodes.Add(node);
    }
    for (int node : nodes)
    {
        // A nested inclusion may have gone with an outer one already.
        if (m_includeTree.IsNode(node))
            DeleteIncludeNode(node);
    }
}

void CTorvaModel::CopyIncludeNode(int to, int from)
{
    const int node = GetObjectConst(from).GetIncludeTreeNode();
    if (IsValidObjectId(to))
        m_apObjects[to]->SetIncludeTreeNode(IsValidObjectId(from) ? node : -1);
}

// ---- linking --------------------------------------------------------------------------------------

bool CTorvaModel::IsLinkable(int object) const
{
    if (!IsValidObjectId(object))
        return false;
    const CTorvaObject& o = *m_apObjects[object];
    return o.IsDeclaration() || o.IsScope() || o.IsReference() || o.IsConnection();
}

bool CTorvaModel::IsDirect(int object) const
{
    if (!IsValidObjectId(object))
        return true;
    const CTorvaObject& o = *m_apObjects[object];
    return !(o.IsMultipleReference() || o.IsRightInLeftReference() || o.IsLeftInRightReference() ||
             o.IsArrayReference());
}

void CTorvaModel::OnLinksApplied(CTorvaHyperModel* /*pHyperModel*/) {}

CTorvaLinkerView* CTorvaModel::CreateLinkerViewInstance() const
{
    return new CTorvaLinkerView();
}

bool CTorvaModel::IsProperTree() const
{
    if (!IsValidObjectId(m_idRoot))
        return true;
    // Every object reached from the root once: no sub-object listed twice,
    // no cycle, so the recursive view building ends.
    std::vector<char> seen(static_cast<size_t>(GetObjectCount()), 0);
    std::vector<int> stack{m_idRoot};
    while (!stack.empty())
    {
        const int id = stack.back();
        stack.pop_back();
        if (!IsValidObjectId(id))
            continue;
        if (seen[static_cast<size_t>(id)])
            return false;
        seen[static_cast<size_t>(id)] = 1;
        for (int sub : m_apObjects[id]->GetSubObjects())
            stack.push_back(sub);
    }
    return true;
}

CTorvaLinkerView* CTorvaModel::BuildLinkerView()
{
    CTorvaLinkerView* pView = CreateLinkerViewInstance();
    pView->Init();
    if (!IsProperTree())
    {
        if (m_logSink)
            m_logSink("Model tree is damaged: its linker view holds the root only.");
        return pView;
    }
    CIntArray table;
    table.SetSize(GetObjectCount());
    for (int& node : table)
        node = -1;
    AddObjectToLinkerView(*pView, table, 0, m_idRoot);
    // Links inside this model become declarations of the view.
    for (int node = 1; node < pView->GetNodeCount(); ++node)
    {
        const CTorvaNode& n = pView->GetNodeConst(node);
        if (!n.IsUsed() || !IsValidObjectId(n.idObj))
            continue;
        const CTorvaHyperLink& up = m_apObjects[n.idObj]->GetUplink();
        const int target = up.GetObjectId();
        if ((up.GetModelId() == m_idModel || up.GetModelId() == -1) && target >= 0 && target < table.GetSize() &&
            table[target] != -1)
        {
            pView->GetNode(node).SetDeclaration(pView->GetNode(table[target]));
        }
    }
    pView->RemoveIncompleteReferences();
    return pView;
}

void CTorvaModel::AddObjectToLinkerView(CTorvaLinkerView& view, CIntArray& table, int parentNode, int object)
{
    if (!IsValidObjectId(object))
        return;
    const CTorvaObject& o = *m_apObjects[object];
    // Objects without symbol are left out with their subtrees.
    if (o.TestBit(TORVA_ERR_NO_SYMBOL))
        return;
    int node = parentNode;
    if (IsLinkable(object))
    {
        node = view.AddNode(parentNode, o);
        if (object < table.GetSize())
            table[object] = node;
    }
    // Objects that do not link are transparent: their sub-objects hang
    // under the node of the nearest linkable ancestor.
    // Building the view changes no object: the list is read in place.
    for (int sub : o.GetSubObjects())
        AddObjectToLinkerView(view, table, node, sub);
}

CTorvaLinkerView* CTorvaModel::CreateFilteredLinkerView(bool bFlag)
{
    CTorvaLinkerView* pView = BuildLinkerView();
    CIntArray nodes;
    pView->CollectNodes(0, TORVA_NODES_POST, nodes, true);
    // Post-order: a parent whose sub-nodes all went is tested as a leaf.
    for (int node : nodes)
    {
        const CTorvaNode& n = pView->GetNodeConst(node);
        if (node != 0 && n.IsUsed() && n.GetSubNodeCount() == 0 && !IsNodeRelevant(*pView, node, bFlag))
            pView->RemoveNode(node);
    }
    // Dense ids: the survivors copied in pre-order and renumbered.
    CIntArray order;
    pView->CollectNodes(0, TORVA_NODES_PRE, order, true);
    CIntArray map;
    map.SetSize(pView->GetNodeCount());
    for (int& id : map)
        id = -1;
    for (int i = 0; i < order.GetSize(); ++i)
        map[order[i]] = i;
    const auto renumber = [&map](int id) { return id >= 0 && id < map.GetSize() ? map[id] : -1; };
    CTorvaLinkerView* pDense = CreateLinkerViewInstance();
    for (int old : order)
    {
        const int id = pDense->AppendNodeCopy(pView->GetNodeConst(old));
        CTorvaNode& n = pDense->GetNode(id);
        n.idNode = id;
        n.idNodeBase = renumber(n.idNodeBase);
        n.idNodeDecl = renumber(n.idNodeDecl);
        // Removed nodes drop out of the lists.
        CIntArray subs;
        for (int s : n.aidNodSub)
        {
            if (renumber(s) != -1)
                subs.Add(renumber(s));
        }
        n.aidNodSub = subs;
        CIntArray refs;
        for (int r : n.aidNodeRef)
        {
            if (renumber(r) != -1)
                refs.Add(renumber(r));
        }
        n.aidNodeRef = refs;
    }
    pDense->RemoveIncompleteReferences();
    delete pView;
    return pDense;
}

CTorvaLinkerView* CTorvaModel::GetLinkerView(bool bFiltered, bool bFlag)
{
    CTorvaLinkerView* pView = bFiltered ? CreateFilteredLinkerView(bFlag) : BuildLinkerView();
    if (pView != nullptr)
        pView->SetTables(&m_symbolTable, &m_valueTable);
    return pView;
}

bool CTorvaModel::IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter)
{
    const CTorvaNode& n = view.GetNodeConst(node);
    if (!view.IsValidNodeId(node) || n.idObj == -1)
        return false;
    if (!bFilter)
        return true;
    if (n.IsDeclaration() || n.IsConnection() || n.IsScope() || n.IsIndirectReference())
        return true;
    if (!n.IsReference())
        return false;
    // The outermost node of the reference tree the node belongs to.
    int top = node;
    for (int steps = view.GetNodeCount(); steps > 0; --steps)
    {
        const int parent = view.GetNodeConst(top).idNodeBase;
        if (!view.IsValidNodeId(parent) || !view.GetNodeConst(parent).IsReference())
            break;
        top = parent;
    }
    return view.HasIndirectReference(top);
}

void CTorvaModel::LinkFromLinkerView(CTorvaLinkerView& view)
{
    for (int node = 1; node < view.GetNodeCount(); ++node)
    {
        const CTorvaNode& n = view.GetNodeConst(node);
        if (!n.IsUsed() || !IsValidObjectId(n.idObj))
            continue;
        const int object = n.idObj;
        if (n.HasDeclaration())
        {
            const int target = view.GetNodeConst(n.idNodeDecl).idObj;
            const CTorvaHyperLink& up = m_apObjects[object]->GetUplink();
            // LinkObject also takes the object off an earlier target of this
            // model, so no stale back-link stays behind.
            if (IsValidObjectId(target) && (up.GetObjectId() != target || up.GetModelId() != m_idModel))
                LinkObject(object, target);
        }
        CTorvaObject& o = *m_apObjects[object];
        const CTorvaHyperLink& up = o.GetUplink();
        if (up.IsEmpty() || up.GetModelId() != m_idModel || !IsDirect(object))
            continue;
        if (!IsValidObjectId(up.GetObjectId()))
        {
            m_symbolTable.RemoveObjectSymbol(o);
            continue;
        }
        const int symbol = m_apObjects[up.GetObjectId()]->GetSymbolId();
        if (symbol != o.GetSymbolId())
            m_symbolTable.SetObjectSymbol(o, symbol);
    }
}

void CTorvaModel::ApplyLinkerView(CTorvaLinkerView& view, const CStdArray<CStdArray<CTorvaHyperLink>>& extra)
{
    CIntArray nodes;
    nodes.SetSize(view.GetNodeCount());
    for (int i = 0; i < nodes.GetSize(); ++i)
        nodes[i] = i;
    ApplyLinkerView(view, extra, nodes);
}

void CTorvaModel::ApplyLinkerView(CTorvaLinkerView& view, const CStdArray<CStdArray<CTorvaHyperLink>>& extra,
                                  const CIntArray& nodes)
{
    for (int i : nodes)
    {
        if (!view.IsValidNodeId(i) || i >= extra.GetSize())
            continue;
        const CTorvaNode& node = view.GetNodeConst(i);
        if (!node.IsUsed() || node.idMod != m_idModel || !IsValidObjectId(node.idObj))
            continue;
        CTorvaObject& object = *m_apObjects[node.idObj];
        if (node.HasDeclaration() && !object.HasUplink())
        {
            const CTorvaNode& decl = view.GetNodeConst(node.idNodeDecl);
            CTorvaHyperLink up;
            up.SetTarget(decl);
            object.SetUplink(up);
        }
        // An ordered set of links by model id and object id; the elements
        // keep the order in which they were added.
        CStdArrayEx<CTorvaHyperLink> set;
        const CStdArray<CTorvaHyperLink>& extraLinks = extra[i];
        if (object.GetDownlinkCount() > 0)
        {
            set.AddAll(object.GetDownlinks());
            for (const CTorvaHyperLink& link : extraLinks)
            {
                if (set.FindSorted(link) < 0)
                    set.AddSorted(link);
            }
        }
        else
        {
            set.AddAll(extraLinks);
        }
        for (int ref : node.aidNodeRef)
        {
            const CTorvaNode& r = view.GetNodeConst(ref);
            if (!view.IsValidNodeId(ref) || !r.IsUsed())
                continue;
            CTorvaHyperLink link;
            link.SetTarget(r);
            if (set.FindSorted(link) < 0)
                set.AddSorted(link);
        }
        if (set.GetSize() > 0 || object.GetDownlinkCount() > 0)
            object.SetDownlinks(set.aElements);
    }
}
