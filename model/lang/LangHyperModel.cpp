// CLangHyperModel.
#include "model/lang/LangHyperModel.h"

#include "model/lang/LangNode.h"

#include <cstdint>
#include <memory>

// Specialises the workspace for language models: it swaps in the language linker view, returns
// language models from lookups and passes each model the shared command and spec. Nodes of a model
// are prepared first, when its data view is built and carrier addresses and lengths are written
// into its declaration nodes, and appended to the workspace afterwards, when carriers still naming
// model -1 receive the real id. Linking hands the workspace view to the model, which lays out its
// data and rebuilds its transfers. Parsers must be created before models receive their copies of
// the command and spec.
CLangHyperModel::CLangHyperModel() : CTorvaHyperModel()
{
    // The base made its view with its own class while it was being built.
    InitLinkerViewClass();
}

CLangHyperModel::CLangHyperModel(const CLangHyperModel& other)
    : CTorvaHyperModel(other), m_globalDataView(other.m_globalDataView)
{
    InitLinkerViewClass();
}

// Assignment leaves the target's MDL command, spec and scratch model as they were; models copied
// in do not change them.
CLangHyperModel& CLangHyperModel::operator=(const CLangHyperModel& other)
{
    if (this != &other)
    {
        CTorvaHyperModel::operator=(other);
        m_globalDataView = other.m_globalDataView;
        InitLinkerViewClass();
    }
    return *this;
}

CLangHyperModel::~CLangHyperModel() = default;

// Does nothing when there is no view or it already has the language class, so it can be called
// after every construction or assignment.
void CLangHyperModel::InitLinkerViewClass()
{
    if (pLinkerView == nullptr || dynamic_cast<CLangLinkerView*>(pLinkerView) != nullptr)
        return;
    CTorvaLinkerView* pView = NewLinkerView();
    // The old view is the source of the nodes, so it is deleted only after Assign; the new one is
    // bound to this workspace's own tables.
    pView->Assign(*pLinkerView);
    pView->SetTables(&GetSymbolTable(), &GetValueTable());
    delete pLinkerView;
    pLinkerView = pView;
}

SStdObjectIdentity CLangHyperModel::GetIdentity() const
{
    return {IDENTITY_NAME, LANG_IDENTITY_VERSION};
}

CTorvaLinkerView* CLangHyperModel::NewLinkerView() const
{
    return new CLangLinkerView();
}

void CLangHyperModel::Reset()
{
    CTorvaHyperModel::Reset();
    m_globalDataView.Clear();
}

CLangModel& CLangHyperModel::GetModel(int id, bool refresh)
{
    CTorvaModel& model = CTorvaHyperModel::GetModel(id, refresh);
    if (model.GetModelId() == -1)
    {
        // One scratch model serves all failed lookups: each failure clears it, so anything written
        // through an earlier scratch reference is lost. Callers here recognise it by model id -1.
        m_scratchModel.Clear();
        return m_scratchModel;
    }
    if (CLangModel* p = dynamic_cast<CLangModel*>(&model))
        return *p;
    m_scratchModel.Clear();
    return m_scratchModel;
}

void CLangHyperModel::MergeModelNodes(int modelId)
{
    if (!IsValidModelId(modelId) || GetLinkerView() == nullptr)
        return;
    CLangModel& model = GetModel(modelId);
    if (model.GetModelId() == -1)
        return;
    // The view is owned here and freed on return, after its nodes have been appended.
    std::unique_ptr<CTorvaLinkerView> view(model.GetLinkerView(true, true));
    if (!view)
        return;
    AddCarriersToNodes(model, *view);
    AppendModelNodes(model, modelId, *view);
}

std::unique_ptr<CTorvaLinkerView> CLangHyperModel::PrepareModelNodes(CTorvaModel& model) const
{
    std::unique_ptr<CTorvaLinkerView> view = CTorvaHyperModel::PrepareModelNodes(model);
    auto* pModel = dynamic_cast<CLangModel*>(&model);
    if (view && pModel != nullptr)
        AddCarriersToNodes(*pModel, *view);
    return view;
}

void CLangHyperModel::AppendModelNodes(CTorvaModel& model, int modelId, CTorvaLinkerView& view)
{
    // The carriers of a data view built before the registration name the
    // model -1, as its objects did then.
    if (auto* pModel = dynamic_cast<CLangModel*>(&model))
    {
        CLangDataView& data = pModel->GetDataView();
        bool bChanged = false;
        for (int i = 0; i < data.GetCarrierCount(); ++i)
        {
            CLangDataCarrier& carrier = data.GetCarrier(i);
            if (carrier.idObj != -1 && carrier.idModel == -1)
            {
                carrier.idModel = modelId;
                bChanged = true;
            }
        }
        // The object lookup is sorted by model and object id, so writing idModel directly makes it
        // stale. Registering as model 5 turns the key (-1, 12) into (5, 12).
        if (bChanged)
            data.ClearLookup();
    }
    CTorvaHyperModel::AppendModelNodes(model, modelId, view);
}

void CLangHyperModel::AddCarriersToNodes(CLangModel& model, CTorvaLinkerView& view)
{
    model.CreateDataView();
    CLangDataView& data = model.GetDataView();
    for (int n = 0; n < view.GetNodeCount(); ++n)
    {
        CTorvaNode& node = view.GetNode(n);
        if (!node.IsUsed() || !node.IsDeclaration())
            continue;
        if (auto* pNode = dynamic_cast<CLangNode*>(&node))
        {
            // A declaration without a carrier yields -1 from FindCarrier, and the node then takes
            // the scratch carrier's values instead of an exception being raised.
            const CLangDataCarrier& c = data.GetCarrierConst(data.FindCarrier(node.idObj, node.idMod));
            pNode->iCarrierOffset = c.iAddrAbs;
            pNode->nCarrierSize = c.nLength;
        }
    }
}

void CLangHyperModel::OnModelLinked(int modelId)
{
    CLangModel& model = GetModel(modelId);
    if (model.GetModelId() != -1)
        model.OnLinked(GetLinkerView());
}

bool CLangHyperModel::ChangesModelWhenLinked(int modelId) const
{
    const auto* pModel = dynamic_cast<const CLangModel*>(GetLoadedModel(modelId));
    // A null model, whether from GetLoadedModel or from the cast, counts as changing, the cautious
    // answer.
    return pModel == nullptr || pModel->ChangesWhenLinked();
}

void CLangHyperModel::LayOutLinkedModel(CTorvaModel& model) const
{
    CLangModel* pModel = dynamic_cast<CLangModel*>(&model);
    if (pModel == nullptr || pModel->GetModelId() == -1)
        return;
    pModel->LayoutDataView();
    pModel->RebuildDataTransfers(GetLinkerView());
}

int CLangHyperModel::AddModel(CTorvaModel& model, const CStdPath& sourcePath)
{
    const int id = CTorvaHyperModel::AddModel(model, sourcePath);
    // The copies go in only after registration succeeds, because ApplyMdlToModel finds the model
    // by its id.
    if (id != -1)
        ApplyMdlToModel(id);
    return id;
}

void CLangHyperModel::GiveMdl(CTorvaModel& model) const
{
    if (CLangModel* p = dynamic_cast<CLangModel*>(&model))
    {
        p->GetMdlCommand() = m_mdlCommand;
        p->GetSpec() = m_spec;
    }
}

void CLangHyperModel::OnModelLoaded(int id)
{
    ApplyMdlToModel(id);
}

void CLangHyperModel::PrepareReadModel(CTorvaModel& model) const
{
    GiveMdl(model);
}

bool CLangHyperModel::CreateParsers()
{
    m_mdlCommand.CreateParser();
    return m_spec.CreateParser();
}

void CLangHyperModel::ApplyMdlToModel(int modelId)
{
    // The loaded model itself: fetching it through GetModel would mark it
    // changed, and a model that was only loaded is not.
    if (IsModelLoaded(modelId))
        GiveMdl(*apModel[modelId]);
}

int CLangHyperModel::GetSubtreeChecksum(const CStdArray<int>& weights, int modelId, int objectId)
{
    const int n = weights.GetSize();
    // With fewer than two weights the modulus n - 1 below would be zero or negative.
    if (n < 2)
        return 0;
    CLangModel& model = GetModel(modelId);
    CStdArray<int> ids;
    model.GetSubtreeObjects(objectId, TORVA_ORDER_PRE, ids, true);
    std::uint32_t sum = 0;
    for (int i = 0; i < ids.GetSize(); ++i)
    {
        // The last weight is never used: weights 3, 5, 7 give 3, 5, 3 to three objects in
        // pre-order. With global symbol ids 10, 20, 30 and no values the sum is 30 + 100 + 90 =
        // 220. Unsigned arithmetic keeps the wrap well defined.
        const std::uint32_t w = static_cast<std::uint32_t>(weights[i % (n - 1)]);
        const CTorvaObject& o = model.GetObjectConst(ids[i]);
        sum += static_cast<std::uint32_t>(GetGlobalSymbolId(modelId, o.GetSymbolId())) * w;
        if (o.GetValueId() != -1)
            sum += static_cast<std::uint32_t>(GetGlobalValueId(modelId, o.GetValueId())) * w;
    }
    return static_cast<int>(sum);
}
