// CTorvaHyperModel: the nodes of models in the workspace linker view and the
// object-node map that finds the workspace node of a model object.
#include "model/hyper/TorvaHyperModel.h"

#include "model/kernel/TorvaLinkerView.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Packs the object id into the high 32 bits and the node id into the low 32. Node 5 of object 2
// gives 2 * 2^32 + 5 = 8589934597. The cast through uint32 stops a negative node id from spreading
// its sign bits over the object half.
std::int64_t MakePair(int nodeId, int objectId)
{
    return static_cast<std::int64_t>(static_cast<std::uint32_t>(nodeId)) | (static_cast<std::int64_t>(objectId) << 32);
}

int PairNode(std::int64_t pair)
{
    return static_cast<int>(static_cast<std::uint32_t>(pair & 0xFFFFFFFF));
}

int PairObject(std::int64_t pair)
{
    return static_cast<int>(pair >> 32);
}

} // namespace

// ============================================================================
// Object-node map
// ============================================================================

int CTorvaHyperModel::CompareObjectNode(const void* a, const void* b)
{
    // Only the object half counts, so two nodes of one object compare equal and may end up in
    // either order. Comparing instead of subtracting avoids overflow.
    const int oa = PairObject(*static_cast<const std::int64_t*>(a));
    const int ob = PairObject(*static_cast<const std::int64_t*>(b));
    return oa < ob ? -1 : (oa > ob ? 1 : 0);
}

// Builds one list of pairs per model id, each sorted by object id; SearchObjectNode relies on that
// order. Whatever the map held before is dropped.
void CTorvaHyperModel::BuildObjectNodeMap(const CTorvaLinkerView& view, CObjectNodeMap& map)
{
    map.RemoveAll();
    for (int n = 0; n < view.GetNodeCount(); ++n)
    {
        const CTorvaNode& node = view.GetNodeConst(n);
        // A negative model id cannot index the map, and a node without an object has no key to be
        // found by.
        if (node.idMod < 0 || node.idObj < 0)
            continue;
        if (map.GetSize() <= node.idMod)
            map.SetSize(node.idMod + 1);
        map[node.idMod].Add(MakePair(n, node.idObj));
    }
    for (CStdArray<std::int64_t>& list : map)
    {
        if (list.GetSize() >= 2)
            std::qsort(list.GetData(), static_cast<size_t>(list.GetSize()), sizeof(std::int64_t), &CompareObjectNode);
    }
}

// Binary search in the list of one model. On a miss, position is where the object would have to be
// inserted: with objects 2, 5, 9 and a search for 6, lo moves to 2, hi drops to 1 and position is
// 2. A model outside the map gives false and position 0.
bool CTorvaHyperModel::SearchObjectNode(const CObjectNodeMap& map, int modelId, int objectId, int& position)
{
    position = 0;
    if (modelId < 0 || modelId >= map.GetSize())
        return false;
    const CStdArray<std::int64_t>& list = map[modelId];
    int lo = 0;
    int hi = list.GetSize() - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const int o = PairObject(list.GetData()[mid]);
        if (o < objectId)
            lo = mid + 1;
        else if (o > objectId)
            hi = mid - 1;
        else
        {
            position = mid;
            return true;
        }
    }
    position = lo;
    return false;
}

int CTorvaHyperModel::FindObjectNode(const CObjectNodeMap& map, int modelId, int objectId)
{
    int position = 0;
    if (!SearchObjectNode(map, modelId, objectId, position))
        return -1;
    return PairNode(map[modelId][position]);
}

// Adds a pair without breaking the sort order, growing the map for a model it has no list for yet.
// If the object already has a node, the existing entry stays and nodeId is ignored.
void CTorvaHyperModel::InsertObjectNode(CObjectNodeMap& map, int modelId, int objectId, int nodeId)
{
    if (modelId < 0)
        return;
    if (map.GetSize() <= modelId)
        map.SetSize(modelId + 1);
    int position = 0;
    if (SearchObjectNode(map, modelId, objectId, position))
        return;
    map[modelId].InsertAt(position, MakePair(nodeId, objectId));
}

// ============================================================================
// Nodes of a model in the workspace view
// ============================================================================

void CTorvaHyperModel::MergeModelNodes(int modelId)
{
    if (!IsValidModelId(modelId) || pLinkerView == nullptr)
        return;
    CTorvaModel& model = GetModel(modelId);
    if (model.GetModelId() == -1)
        return;
    std::unique_ptr<CTorvaLinkerView> view(model.GetLinkerView(true, true));
    if (view)
        AppendModelNodes(model, modelId, *view);
}

// Counterpart of MergeModelNodes for a model that has no id yet; a model that already has one gets
// null. AppendModelNodes fills in the id once it is known.
std::unique_ptr<CTorvaLinkerView> CTorvaHyperModel::PrepareModelNodes(CTorvaModel& model) const
{
    if (model.GetModelId() != -1)
        return nullptr;
    return std::unique_ptr<CTorvaLinkerView>(model.GetLinkerView(true, true));
}

// Rewrites the nodes of the passed view in place, from the model's own symbol and value ids to
// global ones, before appending. A view must therefore pass through here only once, or global ids
// would be translated again as local ones.
void CTorvaHyperModel::AppendModelNodes(CTorvaModel& model, int modelId, CTorvaLinkerView& view)
{
    (void)model;
    for (int n = 0; n < view.GetNodeCount(); ++n)
    {
        CTorvaNode& node = view.GetNode(n);
        if (!node.IsUsed())
            continue;
        // A view built before the registration names the model -1 in the
        // nodes of its objects; the root and foreign nodes keep theirs.
        if (node.idObj != -1 && node.idMod == -1)
            node.idMod = modelId;
        // Read after the assignment above, so nodes that just received modelId are translated
        // through that model's maps too.
        const int idMod = node.idMod;
        node.idSym = idMod < 0 ? -1 : GetGlobalSymbolId(idMod, node.idSym);
        node.idVal = idMod < 0 ? -1 : GetGlobalValueId(idMod, node.idVal);
    }
    pLinkerView->AppendView(view);
}

// Copies into the workspace view those nodes of the model whose objects are not in the map yet,
// and returns their ids in newNodes. A view passed in pOwnView stays the caller's; otherwise one
// is built and freed before the links are carried over.
void CTorvaHyperModel::AddModelNodes(int modelId, CObjectNodeMap& map, CIntArray& newNodes, CTorvaLinkerView* pOwnView)
{
    newNodes.RemoveAll();
    if (!IsValidModelId(modelId) || pLinkerView == nullptr)
        return;
    CTorvaModel& model = GetModel(modelId);
    if (model.GetModelId() == -1)
        return;
    {
        std::unique_ptr<CTorvaLinkerView> built;
        CTorvaLinkerView* view = pOwnView;
        if (view == nullptr)
        {
            built.reset(model.GetLinkerView(true, false));
            view = built.get();
        }
        if (view == nullptr)
            return;
        CIntArray order;
        // Pre-order puts a base before its children, so the parent's copy is already in the map
        // when a child looks it up.
        view->CollectNodes(0, TORVA_NODES_PRE, order, true);
        for (int i = 1; i < order.GetSize(); ++i)
        {
            const CTorvaNode& r = view->GetNodeConst(order[i]);
            if (r.idNodeBase == -1 || FindObjectNode(map, r.idMod, r.idObj) != -1)
                continue;
            const CTorvaNode& base = view->GetNodeConst(r.idNodeBase);
            int parent = 0;
            // Node 0 of the model's view corresponds to node 0 of the workspace view. Any other
            // base is found through its object; if that has no workspace node, this node is left
            // out.
            if (base.idNode != 0)
            {
                parent = FindObjectNode(map, base.idMod, base.idObj);
                if (parent == -1)
                    continue;
            }
            const CTorvaNode& p = pLinkerView->GetNodeConst(parent);
            // A connection without a base but with a declaration does not take the child itself;
            // the child goes under the declaration's node.
            if (p.IsConnection() && p.idNodeBase == -1 && p.idNodeDecl != -1)
                parent = p.idNodeDecl;
            const int c = pLinkerView->AddNodeCopy(parent, r);
            CTorvaNode& copy = pLinkerView->GetNode(c);
            copy.idSym = GetGlobalSymbolId(r.idMod, r.idSym);
            copy.idVal = GetGlobalValueId(r.idMod, r.idVal);
            newNodes.Add(c);
            // Entered at once, so that later nodes of this same loop can find the copy as their
            // parent.
            InsertObjectNode(map, r.idMod, r.idObj, c);
        }
    }
    // Links the model already holds carry over to the new nodes.
    for (int c : newNodes)
    {
        CTorvaNode& node = pLinkerView->GetNode(c);
        const CTorvaObject& object = model.GetObjectConst(node.idObj);
        const CTorvaHyperLink& up = object.GetUplink();
        if (!up.IsEmpty())
        {
            // A link with model id -1 points into the model itself.
            const int upModel = up.GetModelId() == -1 ? modelId : up.GetModelId();
            const int n = FindObjectNode(map, upModel, up.GetObjectId());
            if (n != -1)
                node.SetDeclaration(pLinkerView->GetNode(n));
        }
        // Downlinks work the other way round: the linked object's node gets the new node as its
        // declaration.
        for (const CTorvaHyperLink& down : object.GetDownlinks())
        {
            const int downModel = down.GetModelId() == -1 ? modelId : down.GetModelId();
            const int m = FindObjectNode(map, downModel, down.GetObjectId());
            if (m != -1)
                pLinkerView->GetNode(m).SetDeclaration(pLinkerView->GetNode(c));
        }
    }
}

bool CTorvaHyperModel::AdoptDeclarationSymbol(int modelId, int nodeId)
{
    if (pLinkerView == nullptr || !pLinkerView->IsValidNodeId(nodeId))
        return false;
    const CTorvaNode& node = pLinkerView->GetNodeConst(nodeId);
    if (!node.HasDeclaration() || node.idMod != modelId)
        return false;
    return AdoptSymbol(modelId, node.idObj, pLinkerView->GetNodeConst(node.idNodeDecl).idSym);
}

// Gives object r the global symbol declSymbol, adding it to the model's own table and to the
// local-to-global map if needed. Returns true only if the object's symbol was set; an object that
// already has the symbol gives false and the model is not marked as changed.
bool CTorvaHyperModel::AdoptSymbol(int modelId, int r, int declSymbol)
{
    if (!IsModelLoaded(modelId))
        return false;
    CTorvaModel& model = *apModel[modelId];
    if (!model.IsValidObjectId(r) || !model.IsDirect(r))
        return false;
    if (GetGlobalSymbolId(modelId, model.GetSymbolId(r)) == declSymbol)
        return false;
    int local = GetLocalSymbolId(modelId, declSymbol);
    if (local == -1)
    {
        if (declSymbol < 0)
            return false;
        local =
            model.GetSymbolTable().FindOrAddSymbol(tabSymbols.GetName(declSymbol), tabSymbols.GetSubname(declSymbol));
        if (local < 0)
            return false;
        if (aaidSymbol.GetSize() <= modelId)
            aaidSymbol.SetSize(modelId + 1);
        CIntArray& map = aaidSymbol[modelId];
        if (map.GetSize() <= local)
        {
            // Local ids skipped by the growth must read as unmapped, not as global symbol 0. With
            // 3 entries and local 6, the map grows to 7, entries 3 to 5 become -1 and entry 6 is
            // set below.
            const int old = map.GetSize();
            map.SetSize(local + 1);
            for (int k = old; k < local; ++k)
                map[k] = -1;
        }
        map[local] = declSymbol;
    }
    model.GetSymbolTable().SetObjectSymbol(model.GetObject(r), local);
    abChanged[modelId] = true;
    return true;
}

void CTorvaHyperModel::OnModelLinked(int /*modelId*/) {}

// The layout step runs before the model is told that its links are applied. A model that is not
// loaded is skipped.
void CTorvaHyperModel::BeforeSaveLinkedModel(int modelId)
{
    if (!IsModelLoaded(modelId))
        return;
    LayOutLinkedModel(*apModel[modelId]);
    apModel[modelId]->OnLinksApplied(this);
}

void CTorvaHyperModel::LayOutLinkedModel(CTorvaModel& /*model*/) const {}
