// CTorvaHyperModel: models on demand, the loaded-model cache and the
// per-model bookkeeping (counts, offsets, selected flags, symbol and value
// maps) refreshed from a model.
#include "model/hyper/TorvaHyperModel.h"

#include "model/hyper/TorvaLinkPipeline.h"

#include <algorithm>
#include <vector>

// ============================================================================
// Handing out and loading
// ============================================================================

CTorvaModel& CTorvaHyperModel::GetModel(int id, bool refresh)
{
    // AcquireModel gives null for an invalid id or a failed read and leaves the reason in
    // strError.
    CTorvaModel* p = AcquireModel(id, refresh);
    if (p == nullptr)
    {
        // Callers get a reference, so a failure needs a model to refer to. The scratch model is
        // shared: the next failing call clears it again, and nothing written to it is saved.
        modelScratch.Clear();
        return modelScratch;
    }
    // Handed out for change: unloading saves it first.
    abChanged[id] = true;
    return *p;
}

// The workspace keeps ownership of the model. The pointer holds until the id is unloaded, evicted
// or saved through the link pipeline, and loading another model can evict this one.
CTorvaModel* CTorvaHyperModel::AcquireModel(int id, bool refresh)
{
    if (!IsValidModelId(id))
    {
        strError.Format("Model id (%d) is invalid!\n", id);
        return nullptr;
    }
    if (apModel[id] != nullptr)
    {
        if (refresh)
            RefillModelTables(*apModel[id]);
        TouchModel(id);
        return apModel[id];
    }
    // Room is made before the read. The result is not checked, so the load goes ahead even when
    // nothing could be evicted, for example because all listed models are kept loaded.
    if (IsCacheFull())
        EvictModel();
    return ReadModel(id, refresh) ? apModel[id] : nullptr;
}

// LoadModel followed by TouchModel, so an id joins the recent list only after its load succeeded.
bool CTorvaHyperModel::ReadModel(int id, bool refresh)
{
    if (!IsValidModelId(id))
        return false;
    if (!LoadModel(id, refresh))
        return false;
    TouchModel(id);
    return true;
}

// Puts a fresh copy from the file into the slot. A model already there is deleted unsaved, unless
// it was handed over to the linking pass.
bool CTorvaHyperModel::LoadModel(int id, bool refresh)
{
    if (IsHandedOver(id) && apModel[id] != nullptr)
    {
        // The model handed over stands for its file, which is not yet
        // written (or is a run's before): it is what a read would give.
        if (refresh)
            RefillModelTables(*apModel[id]);
        return true;
    }
    // Also clears the changed flag. From here on a failure leaves the id without a loaded model.
    if (!ReleaseModel(id))
    {
        strError.Format("Can't initialize model %d!\n", id);
        return false;
    }
    if (mgrLanguage.IsEmpty())
    {
        strError = "Language manager is empty!\n";
        return false;
    }
    const int idLanguage = GetModelLanguageId(id);
    const CTorvaLanguage* pLanguage = mgrLanguage.GetLanguage(mgrLanguage.FindIndexById(idLanguage));
    if (pLanguage == nullptr)
    {
        strError.Format("Model %d has language id %d, which the language manager does not hold!\n", id, idLanguage);
        return false;
    }
    CTorvaModel* pModel = pLanguage->CreateModel();
    // The slot is filled before the read, so that after a failed read ReleaseModel finds the model
    // there and deletes it.
    apModel[id] = pModel;
    abChanged[id] = false;
    CStdPath path;
    GetModelPath(id, path);
    // A file the linking pass's writer still holds is read once written.
    if (m_pLinkPipeline != nullptr)
        m_pLinkPipeline->WaitWritten(id);
    CStdSerializer serializer;
    if (!serializer.Load(*pModel, path.GetPath()))
    {
        // A partly read model must never reach its file again: it goes now.
        strError = serializer.GetError();
        ReleaseModel(id);
        return false;
    }
    if (refresh)
        RefillModelTables(*pModel);
    OnModelLoaded(id);
    return true;
}

// Called once a file has been read and its tables refilled; a handed-over model that stays in
// place does not reach it.
void CTorvaHyperModel::OnModelLoaded(int /*id*/) {}

// Writes the model directly or through the link pipeline. On the pipeline path true means only
// that the model was passed on, and the slot is empty afterwards, so pointers taken earlier must
// not be used.
bool CTorvaHyperModel::SaveModel(int id)
{
    strError.Empty();
    if (!IsValidModelId(id))
    {
        strError.Format("Model id %d is invalid!", id);
        return false;
    }
    const bool wasLoaded = apModel[id] != nullptr;
    if (!wasLoaded)
    {
        // A model read just for this save stays in the cache after a direct write.
        if (IsCacheFull())
            EvictModel();
        if (!ReadModel(id, false))
            return false; // nothing valid to write; the reason is kept
    }
    // Must run while the model is in its slot: it copies the counts and maps from there, and with
    // an empty slot it would read the file instead.
    if (!UpdateModelInfo(id))
        return false;
    CTorvaModel& model = *apModel[id];
    CStdPath path;
    GetModelPath(id, path);
    // A kept-loaded model has to stay in memory, so it is written directly even in the linking
    // pass.
    if (m_pLinkPipeline != nullptr && !IsKeptLoaded(id))
    {
        // In the linking pass the writer writes the file while the pass goes
        // on; the model leaves the workspace now, as the pass's unload would
        // take it after the save.
        CTorvaModel* pModel = apModel[id];
        apModel[id] = nullptr;
        abChanged[id] = false;
        RemoveFromRecent(id);
        EndHandOver(id);
        // Counted before Write, since the model belongs to the pipeline after that call.
        m_mapWrittenCounts[id] = CountReferences(*pModel, id);
        m_pLinkPipeline->Write(id, pModel, path);
        return true;
    }
    CStdPath dir(path.GetDirectory(), true);
    if (!dir.IsEmpty() && !dir.Exists())
        dir.CreateDir();
    CStdSerializer serializer;
    if (!serializer.Save(model, path.GetPath()))
    {
        strError = serializer.DescribeError(path.GetHostText());
        // After a failed write the file may no longer match the noted counts. The changed flag is
        // left as it was, so a changed model is tried again at the next save.
        m_mapWrittenCounts.erase(id);
        return false;
    }
    abChanged[id] = false;
    EndHandOver(id);
    m_mapWrittenCounts[id] = CountReferences(model, id);
    return true;
}

// Moves a loaded model out of the workspace without reading or writing a file. The caller then
// owns it and can write it with WriteTakenModel or give it back with ReturnModel. Null means
// nothing was taken.
CTorvaModel* CTorvaHyperModel::TakeModel(int id, CStdPath& path)
{
    strError.Empty();
    if (!IsValidModelId(id) || apModel[id] == nullptr || IsKeptLoaded(id) || !UpdateModelInfo(id))
        return nullptr;
    GetModelPath(id, path);
    CTorvaModel* pModel = apModel[id];
    apModel[id] = nullptr;
    abChanged[id] = false;
    RemoveFromRecent(id);
    EndHandOver(id);
    // What the taker writes; a model that comes back unwritten (ReturnModel)
    // drops the note.
    m_mapWrittenCounts[id] = CountReferences(*pModel, id);
    return pModel;
}

// Works on its arguments alone and reports through error, leaving strError and the cache
// untouched. The model is not deleted here.
bool CTorvaHyperModel::WriteTakenModel(CTorvaModel& model, const CStdPath& path, CStdString& error)
{
    CStdPath dir(path.GetDirectory(), true);
    if (!dir.IsEmpty() && !dir.Exists())
        dir.CreateDir();
    CStdSerializer serializer;
    if (!serializer.Save(model, path.GetPath()))
    {
        error = serializer.DescribeError(path.GetHostText());
        return false;
    }
    return true;
}

void CTorvaHyperModel::ReturnModel(int id, CTorvaModel* pModel)
{
    if (pModel == nullptr)
        return;
    // Ownership passes back in every case. If the id is invalid or another model has filled the
    // slot meanwhile, the returned one is deleted, so the caller must not use the pointer
    // afterwards.
    if (!IsValidModelId(id) || apModel[id] != nullptr)
    {
        pModel->DeleteModel(pModel);
        return;
    }
    m_mapWrittenCounts.erase(id);
    if (IsCacheFull())
        EvictModel();
    apModel[id] = pModel;
    // Its content may not be in the file, so a later unload has to save it.
    abChanged[id] = true;
    TouchModel(id);
}

// Link targets are gathered from all objects, the other counts from references only. For id 3 with
// three references, linked to model 3, linked to model 5 and unlinked, this gives nLinked 2,
// nAcross 1 and nUnresolved 1, and idHighestLinked is at least 5.
CTorvaHyperModel::SReferenceCounts CTorvaHyperModel::CountReferences(const CTorvaModel& model, int id)
{
    SReferenceCounts counts;
    for (int o = 0; o < model.GetObjectCount(); ++o)
    {
        const CTorvaObject& object = model.GetObjectConst(o);
        counts.idHighestLinked = std::max(counts.idHighestLinked, object.GetUplink().GetModelId());
        for (const CTorvaHyperLink& link : object.GetDownlinks())
            counts.idHighestLinked = std::max(counts.idHighestLinked, link.GetModelId());
        if (!object.IsReference())
            continue;
        if (!object.HasUplink())
        {
            ++counts.nUnresolved;
            continue;
        }
        ++counts.nLinked;
        const int target = object.GetUplink().GetModelId();
        // A negative target counts as linked but not as crossing to another model.
        counts.nAcross += target >= 0 && target != id ? 1 : 0;
    }
    return counts;
}

// Asks the loaded model first, then the counts noted at the last write, then the file. An invalid
// id, an unknown language or a failed read gives default counts.
CTorvaHyperModel::SReferenceCounts CTorvaHyperModel::CountModelReferences(int id)
{
    if (!IsValidModelId(id))
        return SReferenceCounts();
    if (apModel[id] != nullptr)
        return CountReferences(*apModel[id], id);
    // SaveModel notes the counts before it passes a model to the pipeline, so they can be had
    // without reading a file that is still being written.
    const auto written = m_mapWrittenCounts.find(id);
    if (written != m_mapWrittenCounts.end())
        return written->second;
    // Read into a model of its own: the workspace's cache, its changed
    // flags and the file stay as they are.
    const CTorvaLanguage* pLanguage = mgrLanguage.GetLanguage(mgrLanguage.FindIndexById(GetModelLanguageId(id)));
    if (pLanguage == nullptr)
        return SReferenceCounts();
    CTorvaModel* pModel = pLanguage->CreateModel();
    if (pModel == nullptr)
        return SReferenceCounts();
    CStdPath path;
    GetModelPath(id, path);
    CStdSerializer serializer;
    SReferenceCounts counts;
    if (serializer.Load(*pModel, path.GetPath()))
        counts = CountReferences(*pModel, id);
    pLanguage->DeleteModel(pModel);
    return counts;
}

bool CTorvaHyperModel::UpdateModelInfo(int id)
{
    if (!IsValidModelId(id))
        return false;
    if (apModel[id] == nullptr && !ReadModel(id, false))
        return false;
    CTorvaModel& model = *apModel[id];
    abSelected[id] = model.IsSelected();
    // The offsets of later models depend on this count, so they are recomputed only when it
    // changes.
    if (model.GetObjectCount() != anObjects[id])
    {
        anObjects[id] = model.GetObjectCount();
        RecomputeOffsets(id);
    }
    UpdateSymbolMap(id);
    UpdateValueMap(id);
    return true;
}

void CTorvaHyperModel::RecomputeOffsets(int fromId)
{
    // Running sum: each offset is the number of objects before that model. With counts 4, 2, 5 the
    // offsets are 0, 4, 6, 11. If model 1 grows to 3, the loop starts at k = 1 and sets 7 and 12;
    // offsets up to fromId do not depend on its count.
    for (int k = std::max(fromId, 0); k + 1 < aiOffset.GetSize(); ++k)
        aiOffset[k + 1] = aiOffset[k] + anObjects[k];
}

// ============================================================================
// Unloading and the cache
// ============================================================================

bool CTorvaHyperModel::ReleaseModel(int id)
{
    // Deletes without saving and leaves aidRecent alone; UnloadModel is the call that saves first
    // and delists the id.
    if (!IsValidModelId(id))
        return false;
    if (CTorvaModel* p = apModel[id])
    {
        p->DeleteModel(p);
        apModel[id] = nullptr;
    }
    abChanged[id] = false;
    EndHandOver(id);
    return true;
}

// ============================================================================
// Models handed over to the linking pass
// ============================================================================

bool CTorvaHyperModel::HandOverModel(int id)
{
    // Keeps the model in memory for the linking pass instead of having it written and read again.
    // False means it was not handed over and stays as it was in the cache.
    if (IsHandedOver(id))
        return true;
    if (!m_bHandOverToLink || !IsModelLoaded(id) || IsKeptLoaded(id))
        return false;
    const long long objects = apModel[id]->GetObjectCount();
    // The limit is on objects held in total: with a limit of 1000 and 900 held, a model of 150 is
    // refused. UpdateModelInfo comes last, so it runs only for a model that fits.
    if (m_nHandedOverObjects + objects > m_nLinkHoldObjects || !UpdateModelInfo(id))
        return false;
    // The count is stored with the id so that EndHandOver subtracts exactly what was added, even
    // if the model has grown since.
    m_mapHandedOver[id] = objects;
    m_nHandedOverObjects += objects;
    // Not in its file: unloading or evicting it writes it.
    abChanged[id] = true;
    return true;
}

bool CTorvaHyperModel::WriteHandedOverModels()
{
    bool ok = true;
    CStdString firstError;
    // The ids are copied first because unloading calls EndHandOver, which erases from the map and
    // would invalidate an iterator over it.
    std::vector<int> ids;
    for (const auto& handed : m_mapHandedOver)
        ids.push_back(handed.first);
    for (int id : ids)
    {
        if (!IsModelLoaded(id))
        {
            EndHandOver(id);
            continue;
        }
        // A model that can't be saved stays loaded and handed over, and the loop goes on. The
        // first error is kept aside because each SaveModel empties strError.
        if (!UnloadModel(id))
        {
            if (ok)
                firstError = strError;
            ok = false;
        }
    }
    if (!ok)
        strError = firstError;
    return ok;
}

void CTorvaHyperModel::EndHandOver(int id)
{
    const auto it = m_mapHandedOver.find(id);
    if (it == m_mapHandedOver.end())
        return;
    m_nHandedOverObjects -= it->second;
    m_mapHandedOver.erase(it);
}

bool CTorvaHyperModel::UnloadModel(int id)
{
    if (!IsValidModelId(id))
        return false;
    // The save must succeed before the release; otherwise the only copy of the changes would be
    // deleted.
    if (IsModelChanged(id) && !SaveModel(id))
    {
        strError = CStdString::StdFormat("Can't save model %d before unloading it: %s", id, strError.GetString());
        return false;
    }
    // After a save through the pipeline the slot is already empty, and this only resets the flags.
    ReleaseModel(id);
    RemoveFromRecent(id);
    return true;
}

bool CTorvaHyperModel::EvictModel()
{
    if (!bCacheLimit)
        return false;
    // TouchModel appends, so the front is the least recently used. With 7, 3, 9 listed and 7 kept
    // loaded, 3 is unloaded. If that save fails no other id is tried.
    for (int i = 0; i < aidRecent.GetSize(); ++i)
    {
        const int id = aidRecent[i];
        if (!IsKeptLoaded(id))
            return UnloadModel(id);
    }
    return false;
}

void CTorvaHyperModel::TouchModel(int id)
{
    if (!bCacheLimit)
        return;
    // Removing before adding keeps each id in the list once, with the latest at the end: touching
    // 7 in 7, 3, 9 gives 3, 9, 7.
    RemoveFromRecent(id);
    aidRecent.Add(id);
}

void CTorvaHyperModel::RemoveFromRecent(int id)
{
    if (!bCacheLimit)
        return;
    for (int i = 0; i < aidRecent.GetSize(); ++i)
    {
        if (aidRecent[i] == id)
        {
            aidRecent.RemoveAt(i);
            return;
        }
    }
}

// Kept-loaded models are unloaded too: that flag holds off eviction, not an explicit unload.
bool CTorvaHyperModel::UnloadAll()
{
    if (bCacheLimit)
    {
        // From the back; an id whose unload fails stays listed.
        for (int i = aidRecent.GetSize() - 1; i >= 0; --i)
        {
            if (i < aidRecent.GetSize())
                UnloadModel(aidRecent[i]);
        }
        return aidRecent.IsEmpty();
    }
    bool ok = true;
    for (int id = 0; id < apModel.GetSize(); ++id)
    {
        if (apModel[id] != nullptr && !UnloadModel(id))
            ok = false;
    }
    return ok;
}

bool CTorvaHyperModel::SaveLoadedModels()
{
    bool ok = true;
    for (int id = 0; id < apModel.GetSize(); ++id)
    {
        // Unlike SaveChangedModels this writes unchanged models as well. One failure does not stop
        // the rest.
        if (apModel[id] != nullptr && !SaveModel(id))
            ok = false;
    }
    return ok;
}

bool CTorvaHyperModel::SaveChangedModels()
{
    bool ok = true;
    // SaveModel empties strError at its start, so the first failure would be lost in a later save
    // without this copy.
    CStdString firstError;
    for (int id = 0; id < apModel.GetSize(); ++id)
    {
        if (IsModelChanged(id) && !SaveModel(id))
        {
            if (ok)
                firstError = CStdString::StdFormat("Can't save changed model %d: %s", id, strError.GetString());
            ok = false;
        }
    }
    if (!ok)
        strError = firstError;
    return ok;
}

bool CTorvaHyperModel::IsModelLoaded(int id) const
{
    return IsValidModelId(id) && apModel[id] != nullptr;
}

CTorvaModel* CTorvaHyperModel::GetLoadedModel(int id) const
{
    return IsValidModelId(id) ? apModel[id] : nullptr;
}

bool CTorvaHyperModel::IsModelChanged(int id) const
{
    return IsModelLoaded(id) && abChanged[id];
}

bool CTorvaHyperModel::SetModelChanged(int id, bool changed)
{
    if (!IsModelLoaded(id))
        return false;
    // Clearing the flag means that UnloadModel drops the model without writing it.
    abChanged[id] = changed;
    return true;
}

bool CTorvaHyperModel::IsKeptLoaded(int id) const
{
    // The flag array may be shorter than the model list; an id beyond its end counts as not kept.
    return IsValidModelId(id) && id < abKeepLoaded.GetSize() && abKeepLoaded[id];
}

bool CTorvaHyperModel::SetKeepLoaded(int id, bool keep)
{
    if (!IsValidModelId(id) || id >= abKeepLoaded.GetSize())
        return false;
    abKeepLoaded[id] = keep;
    return true;
}

bool CTorvaHyperModel::IsSelected(int id) const
{
    // Shows the state at the last UpdateModelInfo, so it also answers for models that are not
    // loaded.
    return IsValidModelId(id) && id < abSelected.GetSize() && abSelected[id];
}

bool CTorvaHyperModel::SetCacheMax(int max)
{
    if (!bCacheLimit)
        return false;
    // At least one model must fit, so 0 or a negative max becomes 1.
    nCacheMax = std::max(max, 1);
    while (aidRecent.GetSize() > nCacheMax)
    {
        // Each successful eviction shortens the list, which ends the loop. On failure the new
        // limit stands although the list is still longer.
        if (!EvictModel())
            return false;
    }
    return true;
}

// ============================================================================
// Symbol and value maps
// ============================================================================

void CTorvaHyperModel::UpdateSymbolMap(int id)
{
    if (!IsModelLoaded(id))
        return;
    const CTorvaSymbolTable& local = apModel[id]->GetSymbolTable();
    const int n = local.GetCount();
    // An empty local table leaves the earlier map in place, and RefillModelTables can still fill
    // the model from it.
    if (n == 0)
        return;
    if (aaidSymbol.GetSize() <= id)
        aaidSymbol.SetSize(id + 1);
    CIntArray& map = aaidSymbol[id];
    // Symbols are only ever added to a model's table: an equal count means
    // an unchanged table.
    if (map.GetSize() == n)
        return;
    map.SetSize(n);
    for (int k = 0; k < n; ++k)
    {
        const CStdString name = local.GetName(k);
        // The map leads from local index to workspace index; an unnamed symbol gets -1. Local
        // names "a", "" and "b" might give 12, -1, 7.
        map[k] = name.IsEmpty() ? -1 : tabSymbols.FindOrAddSymbol(name, local.GetSubname(k));
    }
}

void CTorvaHyperModel::UpdateValueMap(int id)
{
    if (!IsModelLoaded(id))
        return;
    if (aaidValue.GetSize() <= id)
        aaidValue.SetSize(id + 1);
    const CTorvaValueTable& local = apModel[id]->GetValueTable();
    const int n = local.GetCount();
    // As with symbols, an equal count is taken as an unchanged table, and an empty one keeps the
    // earlier map.
    if (n == 0 || aaidValue[id].GetSize() == n)
        return;
    tabValues.Merge(local, aaidValue[id]);
}

// The reverse of the two update methods: gives a model back its symbols and values from the
// workspace tables, by way of the maps stored for its id.
void CTorvaHyperModel::RefillModelTables(CTorvaModel& model)
{
    const int id = model.GetModelId();
    if (id < 0)
        return;
    CTorvaSymbolTable& symbols = model.GetSymbolTable();
    // Only an empty table is filled, so entries the model already has are neither replaced nor
    // mixed with the workspace's.
    if (symbols.GetCount() == 0 && id < aaidSymbol.GetSize())
    {
        for (int global : aaidSymbol[id])
            symbols.FindOrAddSymbol(tabSymbols.GetName(global), tabSymbols.GetSubname(global));
    }
    CTorvaValueTable& values = model.GetValueTable();
    if (values.GetCount() == 0 && id < aaidValue.GetSize())
    {
        CStdArray<CStdString> texts;
        for (int global : aaidValue[id])
            texts.Add(tabValues.GetValueText(global));
        values.SetValueNames(texts);
    }
}

// ============================================================================
// Lists of model ids
// ============================================================================

void CTorvaHyperModel::GetModelIds(CIntArray& out, int languageId, bool byPath) const
{
    out.RemoveAll();
    std::vector<int> ids;
    for (int id = 0; id < GetModelCount(); ++id)
    {
        // Language id -1 stands for all languages.
        if (languageId == -1 || GetModelLanguageId(id) == languageId)
            ids.push_back(id);
    }
    if (byPath)
    {
        // Case is ignored, and the stable sort leaves equal paths in id order: paths "b", "A", "a"
        // for ids 0, 1, 2 give 1, 2, 0.
        std::stable_sort(ids.begin(), ids.end(), [this](int a, int b) {
            return apathModel[a].GetPath().CompareNoCase(apathModel[b].GetPath()) < 0;
        });
    }
    for (int id : ids)
        out.Add(id);
}

void CTorvaHyperModel::GetSelectedModelIds(CIntArray& out, int languageId) const
{
    out.RemoveAll();
    for (int id = 0; id < GetModelCount(); ++id)
    {
        // Uses the stored flags, so no model is loaded for the list; the ids come out ascending.
        if (IsSelected(id) && (languageId == -1 || GetModelLanguageId(id) == languageId))
            out.Add(id);
    }
}
