// CTorvaHyperModel: registration, global numbering and the workspace file.
#include "model/hyper/TorvaHyperModel.h"

#include "base/StdArrayEx.h"
#include "base/StdPathBelow.h"
#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaLinkerView.h"

#include <algorithm>

namespace {

// Created on first use, so that a workspace constructed during another file's
// static initialisation finds it, and never destroyed (see s_aphm).
CStdArray<CTorvaHyperModel*>& LiveWorkspaces()
{
    static CStdArray<CTorvaHyperModel*>* const pList = new CStdArray<CTorvaHyperModel*>;
    return *pList;
}

// aiPathIndex is sorted by this order and saved in the workspace file, and Load does not sort it
// again. A changed order would make the binary search miss paths in existing files.
int ComparePaths(const CStdPath& a, const CStdPath& b)
{
    const int r = a.Compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

} // namespace

// This reference is itself set during static initialisation, so the constructors and the
// destructor call LiveWorkspaces() directly instead of relying on it.
CStdArray<CTorvaHyperModel*>& CTorvaHyperModel::s_aphm = LiveWorkspaces();

// ============================================================================
// Construction
// ============================================================================

CTorvaHyperModel::CTorvaHyperModel()
{
    // Every registered model's values are looked up in the workspace's.
    tabValues.SetHashed(true);
    // Brings every member to its empty state, with no linker view; InitWorkspace, Load or CopyFrom
    // makes one later.
    Reset();
    LiveWorkspaces().Add(this);
}

CTorvaHyperModel::CTorvaHyperModel(const CTorvaHyperModel& other) : CStdSerializableObject(other)
{
    tabValues.SetHashed(true);
    CopyFrom(other);
    LiveWorkspaces().Add(this);
}

CTorvaHyperModel& CTorvaHyperModel::operator=(const CTorvaHyperModel& other)
{
    if (this != &other)
    {
        // Has to come first: it saves changed models while their paths are still those of this
        // workspace, which CopyFrom then replaces.
        Reset();
        CopyFrom(other);
    }
    return *this;
}

CTorvaHyperModel::~CTorvaHyperModel()
{
    // Not the virtual one: a derived workspace is already gone.
    CTorvaHyperModel::Reset();
    // The entry must go before the object does, or code walking s_aphm would meet a dangling
    // pointer. The constructors add each workspace once, so the search stops at the first match.
    CStdArray<CTorvaHyperModel*>& live = LiveWorkspaces();
    for (int i = 0; i < live.GetSize(); ++i)
    {
        if (live[i] == this)
        {
            live.RemoveAt(i);
            break;
        }
    }
}

// Copies the numbering, paths, tables and settings, but no loaded model: the copy gets one empty
// slot per model and no changed flags. The written counts and handed-over records are cleared as
// well, since they go with the models held in memory.
void CTorvaHyperModel::CopyFrom(const CTorvaHyperModel& other)
{
    aidLanguage = other.aidLanguage;
    aidModelLanguage = other.aidModelLanguage;
    anObjects = other.anObjects;
    aiOffset = other.aiOffset;
    aaidSymbol = other.aaidSymbol;
    aaidValue = other.aaidValue;
    pathWorkspace = other.pathWorkspace;
    apathModel = other.apathModel;
    aiPathIndex = other.aiPathIndex;
    tabSymbols = other.tabSymbols;
    tabValues = other.tabValues;
    strError = other.strError;
    mgrLanguage = other.mgrLanguage;
    bCacheLimit = other.bCacheLimit;
    nCacheMax = other.nCacheMax;
    abSelected = other.abSelected;
    abKeepLoaded = other.abKeepLoaded;
    // The loaded models stay with the other workspace, and so does their
    // place in its recently-used list.
    aidRecent.RemoveAll();
    for (CTorvaModel* p : apModel)
        delete p;
    apModel.RemoveAll();
    apModel.SetSize(GetModelCount());
    abChanged.RemoveAll();
    m_mapWrittenCounts.clear();
    m_mapHandedOver.clear();
    m_nHandedOverObjects = 0;
    abChanged.SetSize(GetModelCount());
    delete pLinkerView;
    pLinkerView = NewLinkerView();
    if (other.pLinkerView != nullptr)
        pLinkerView->Assign(*other.pLinkerView);
    // Set after Assign so that the copied view uses this workspace's tables and not those of the
    // other, which may be gone sooner.
    pLinkerView->SetTables(&tabSymbols, &tabValues);
}

SStdObjectIdentity CTorvaHyperModel::GetIdentity() const
{
    return {IDENTITY_NAME, IDENTITY_VERSION};
}

CTorvaLinkerView* CTorvaHyperModel::NewLinkerView() const
{
    return new CTorvaLinkerView();
}

void CTorvaHyperModel::Reset()
{
    // Runs before anything is emptied, because saving needs the models, paths and changed flags. A
    // failure is only reported here: strError is emptied further down and the reset goes on.
    if (!SaveChangedModels())
        CStdRunTimeInfo::Current().Error("%s", strError.GetString());
    for (int i = 0; i < apModel.GetSize(); ++i)
    {
        if (apModel[i] != nullptr)
            apModel[i]->DeleteModel(apModel[i]);
        apModel[i] = nullptr;
    }
    aidLanguage.RemoveAll();
    aidModelLanguage.RemoveAll();
    anObjects.RemoveAll();
    aiOffset.RemoveAll();
    aaidSymbol.RemoveAll();
    aaidValue.RemoveAll();
    apathModel.RemoveAll();
    aiPathIndex.RemoveAll();
    apModel.RemoveAll();
    abChanged.RemoveAll();
    m_mapWrittenCounts.clear();
    m_mapHandedOver.clear();
    m_nHandedOverObjects = 0;
    mgrLanguage.RemoveAll();
    tabSymbols.RemoveAll();
    tabValues.RemoveAll();
    abSelected.RemoveAll();
    abKeepLoaded.RemoveAll();
    aidRecent.RemoveAll();
    strError.Empty();
    pathWorkspace.Clear();
    bCacheLimit = false;
    nCacheMax = 1;
    delete pLinkerView;
    pLinkerView = nullptr;
}

// ============================================================================
// Workspace set-up and languages
// ============================================================================

void CTorvaHyperModel::InitWorkspace(const CStdPath& dir)
{
    // Clears the directory too, so pathWorkspace can only be set after it. The languages are
    // emptied as well; SetLanguageMgr has to run before models are registered.
    Reset();
    pathWorkspace = dir;
    pLinkerView = NewLinkerView();
    pLinkerView->Init();
    pLinkerView->SetTables(&tabSymbols, &tabValues);
}

void CTorvaHyperModel::SetLanguageMgr(const CTorvaLanguageMgr& mgr)
{
    // aidLanguage is rebuilt to follow the manager's index order, so position i holds the id of
    // language i.
    mgrLanguage = mgr;
    aidLanguage.RemoveAll();
    for (int i = 0; i < mgrLanguage.GetCount(); ++i)
        aidLanguage.Add(mgrLanguage.GetLanguageId(i));
}

void CTorvaHyperModel::CopyLanguageMgr(CTorvaLanguageMgr& target) const
{
    target = mgrLanguage;
}

// Only languages used by models count, and their order does not matter. Models with ids 3 and 5
// match a manager holding 5, 7 and 3, but not one holding 5 and 7. A workspace without models
// matches every manager.
bool CTorvaHyperModel::MatchesLanguageMgr(const CTorvaLanguageMgr& mgr) const
{
    for (int idModelLanguage : aidModelLanguage)
    {
        bool found = false;
        for (int i = 0; i < mgr.GetCount() && !found; ++i)
            found = mgr.GetLanguageId(i) == idModelLanguage;
        if (!found)
            return false;
    }
    return true;
}

// ============================================================================
// Registration
// ============================================================================

bool CTorvaHyperModel::StaysInside(const CStdPath& relative)
{
    return CStdPathBelow::StaysInside(relative);
}

bool CTorvaHyperModel::GetModelPathFor(const CStdPath& sourcePath, CStdPath& modelPath, CStdString& error) const
{
    modelPath = sourcePath;
    // A failed MakeRelative is undone by taking the source path again; StaysInside then decides on
    // that path.
    if (!pathWorkspace.IsEmpty() && !modelPath.MakeRelative(pathWorkspace))
        modelPath = sourcePath;
    // PROG1.cbl -> PROG1.cbl.cbl -> PROG1.cbl.mod; PROG1 -> PROG1.mod.
    modelPath.SetTitle(modelPath.GetFileName());
    modelPath.SetExtension("mod");
    if (!StaysInside(modelPath))
    {
        error.Format("Model path '%s' lies outside the workspace directory '%s'!", modelPath.GetHostText().GetString(),
                     pathWorkspace.GetHostText().GetString());
        return false;
    }
    return true;
}

// Binary search over aiPathIndex, which lists model ids in path order while apathModel stays in id
// order. If id 0 is B.cbl.mod and id 1 is A.cbl.mod, the index holds 1, 0. The result is a
// position in the index, not an id, and is negative when the path is absent.
int CTorvaHyperModel::FindPathPlace(const CStdPath& path) const
{
    return FindSorted(apathModel, path, aiPathIndex, &ComparePaths);
}

// Stores a clone, so the caller keeps its model and later changes to it do not reach the
// workspace.
int CTorvaHyperModel::AddModel(CTorvaModel& model, const CStdPath& sourcePath)
{
    return RegisterModel(model, sourcePath, false);
}

// Takes ownership whatever the outcome. An id of 0 or more may belong to an earlier model with the
// same path, in which case pModel is already deleted; use the id afterwards, not the pointer.
int CTorvaHyperModel::AddTakenModel(CTorvaModel* pModel, const CStdPath& sourcePath, const CStdPath* pModelPath,
                                    std::unique_ptr<CTorvaLinkerView> prepared)
{
    if (pModel == nullptr)
    {
        strError.Format("No model for '%s'!", sourcePath.GetHostText().GetString());
        return -1;
    }
    return RegisterModel(*pModel, sourcePath, true, pModelPath, std::move(prepared));
}

// Gives the model the next id and adds one entry for it to each per-model list, all indexed by
// that id. The checks come first, so a refused model or a known path leaves the lists untouched. A
// known path returns its existing id without replacing the stored model.
int CTorvaHyperModel::RegisterModel(CTorvaModel& model, const CStdPath& sourcePath, bool bTake,
                                    const CStdPath* pModelPath, std::unique_ptr<CTorvaLinkerView> prepared)
{
    // A model handed over is deleted on every path that does not keep it.
    auto drop = [&model, bTake](int id) {
        if (bTake)
            model.DeleteModel(&model);
        return id;
    };
    if (model.GetLanguageIndex() == -1)
    {
        strError.Format("Model '%s' has no language!", sourcePath.GetHostText().GetString());
        return drop(-1);
    }
    CStdPath modelPath;
    if (pModelPath != nullptr)
        modelPath = *pModelPath;
    else if (!GetModelPathFor(sourcePath, modelPath, strError))
        return drop(-1);
    int place = FindPathPlace(modelPath);
    if (place >= 0)
    {
        // Registered before: one id per path keeps the per-model lists in
        // step with the path list.
        return drop(aiPathIndex[place]);
    }
    // For an absent path the search returns the complement of the insertion position: -3 means
    // position 2.
    place = ~place;

    // Makes room before the new model is in the list, so the new one cannot be the one evicted.
    if (IsCacheFull())
        EvictModel();

    const int id = apModel.GetSize();
    apathModel.Add(modelPath);
    aiPathIndex.InsertAt(place, id);
    anObjects.Add(model.GetObjectCount());
    // Each offset is the sum of the object counts before it: counts 10, 5 and 8 give offsets 0, 10
    // and 15.
    aiOffset.Add(id == 0 ? 0 : aiOffset[id - 1] + anObjects[id - 1]);
    CTorvaModel* pStored = bTake ? &model : model.Clone();
    apModel.Add(pStored);
    abChanged.Add(true); // the stored model is not yet in its model file
    pStored->SetModelId(id);
    // Stored as a language id, not an index, because an index holds only for one language manager.
    // GetModelLanguageIndex turns it back using the current one.
    aidModelLanguage.Add(mgrLanguage.GetLanguageId(pStored->GetLanguageIndex()));
    abKeepLoaded.Add(false);
    abSelected.Add(pStored->IsSelected());
    UpdateSymbolMap(id);
    UpdateValueMap(id);
    // A prepared view spares collecting the nodes again from the model. With m_bMergeOnRegister
    // off, neither branch runs and a prepared view is released unused on return.
    if (m_bMergeOnRegister && prepared)
    {
        if (pLinkerView != nullptr)
            AppendModelNodes(*pStored, id, *prepared);
    }
    else if (m_bMergeOnRegister)
    {
        MergeModelNodes(id);
    }
    TouchModel(id);
    return id;
}

// Registers an empty model for a source. The local model serves only as a pattern: AddModel clones
// it, so it is deleted here whether or not registration worked.
int CTorvaHyperModel::AddModelFile(int languageId, const CStdPath& sourcePath)
{
    const int index = mgrLanguage.FindIndexById(languageId);
    const CTorvaLanguage* pLanguage = mgrLanguage.GetLanguage(index);
    if (pLanguage == nullptr)
    {
        strError.Format("No language with id %d for '%s'!", languageId, sourcePath.GetHostText().GetString());
        return -1;
    }
    CTorvaModel* pModel = pLanguage->CreateModel();
    pModel->Init(CStdString());
    pModel->SetLanguageIndex(index);
    pModel->SetSourcePath(sourcePath.GetPath());
    const int id = AddModel(*pModel, sourcePath);
    pLanguage->DeleteModel(pModel);
    return id;
}

// Replaces a model by an empty one of the same language, source path and id, so ids held elsewhere
// still name it. Pointers and references to the old model are invalid afterwards. Returns false,
// changing nothing here, when the model or its language cannot be had.
bool CTorvaHyperModel::RenewModel(int id)
{
    CTorvaModel* pOld = AcquireModel(id, false);
    const CTorvaLanguage* pLanguage = pOld != nullptr ? mgrLanguage.GetLanguage(pOld->GetLanguageIndex()) : nullptr;
    if (pLanguage == nullptr)
        return false;
    CTorvaModel* pNew = pLanguage->CreateModel();
    pNew->Init(CStdString());
    // Language index and source path are read from the old model, so it is deleted only after
    // this.
    pNew->SetLanguageIndex(pOld->GetLanguageIndex());
    pNew->SetSourcePath(pOld->GetSourcePath());
    pNew->SetModelId(id);
    pOld->DeleteModel(pOld);
    apModel[id] = pNew;
    abChanged[id] = true;
    // The maps name the old tables' entries; they are made again from the
    // new ones, which start empty.
    if (id < aaidSymbol.GetSize())
        aaidSymbol[id].RemoveAll();
    if (id < aaidValue.GetSize())
        aaidValue[id].RemoveAll();
    anObjects[id] = pNew->GetObjectCount();
    // The new model usually has another object count, which moves the offsets of the models behind
    // it; global object numbers taken earlier must be looked up again.
    RecomputeOffsets(id);
    OnModelLoaded(id);
    return true;
}

// Registers a file in the same directory and language as modelId. For SRC/A.cbl.mod and the name
// B.cbl, the path SRC/B.cbl becomes SRC/B.cbl.mod on registration. An invalid modelId passes
// language id -1 on, so that AddModelFile reports the error.
int CTorvaHyperModel::AddSiblingModel(int modelId, const CStdString& fileName)
{
    CStdPath path;
    if (!GetModelPath(modelId, path))
        return AddModelFile(-1, CStdPath(fileName));
    path.SetFileName(fileName);
    return AddModelFile(GetModelLanguageId(modelId), path);
}

// Looks for a model path as stored, with its "mod" extension; a source path such as PROG1.cbl is
// not converted. With makeRelative, a path that cannot be made relative to the workspace gives -1.
int CTorvaHyperModel::FindModel(const CStdPath& path, bool makeRelative) const
{
    CStdPath key = path;
    if (makeRelative && !pathWorkspace.IsEmpty() && !key.MakeRelative(pathWorkspace))
        return -1;
    const int place = FindPathPlace(key);
    return place >= 0 ? aiPathIndex[place] : -1;
}

// ============================================================================
// Per-model queries
// ============================================================================

bool CTorvaHyperModel::GetModelPath(int id, CStdPath& out) const
{
    if (!IsValidModelId(id))
        return false;
    // The stored path is relative, so the workspace directory is put in front;
    // GetRelativeModelPath returns it without that.
    out = pathWorkspace + apathModel[id];
    return true;
}

CStdPath CTorvaHyperModel::GetRelativeModelPath(int id) const
{
    return IsValidModelId(id) ? apathModel[id] : CStdPath();
}

int CTorvaHyperModel::GetModelLanguageId(int id) const
{
    return IsValidModelId(id) && id < aidModelLanguage.GetSize() ? aidModelLanguage[id] : -1;
}

// Searches the current manager for the stored language id. The result is -1 when the manager lacks
// it, which can happen after SetLanguageMgr with another manager.
int CTorvaHyperModel::GetModelLanguageIndex(int id) const
{
    if (!IsValidModelId(id))
        return -1;
    const int idLanguage = GetModelLanguageId(id);
    for (int i = 0; i < mgrLanguage.GetCount(); ++i)
    {
        if (mgrLanguage.GetLanguageId(i) == idLanguage)
            return i;
    }
    return -1;
}

CTorvaLanguage* CTorvaHyperModel::GetModelLanguage(int id) const
{
    return mgrLanguage.GetLanguage(GetModelLanguageIndex(id));
}

int CTorvaHyperModel::GetObjectCount(int id) const
{
    return IsValidModelId(id) && id < anObjects.GetSize() ? anObjects[id] : -1;
}

int CTorvaHyperModel::GetObjectOffset(int id) const
{
    return IsValidModelId(id) && id < aiOffset.GetSize() ? aiOffset[id] : -1;
}

// ============================================================================
// Global numbering
// ============================================================================

int CTorvaHyperModel::MapEntry(const CStdArray<CIntArray>& maps, int modelId, int localId)
{
    // Checks both levels, as the list of maps may be shorter than the list of models and a map
    // shorter than the local table.
    if (modelId < 0 || modelId >= maps.GetSize() || localId < 0)
        return -1;
    const CIntArray& map = maps[modelId];
    return localId < map.GetSize() ? map[localId] : -1;
}

// Offset plus local number: with offsets 0, 10 and 15, object 3 of model 1 is 13. GetLocalObjectId
// goes the other way.
int CTorvaHyperModel::GetGlobalObjectId(int modelId, int objectId) const
{
    if (!IsValidModelId(modelId) || objectId < 0 || modelId >= aiOffset.GetSize())
        return -1;
    return aiOffset[modelId] + objectId;
}

int CTorvaHyperModel::GetGlobalSymbolId(int modelId, int localSymbolId) const
{
    return IsValidModelId(modelId) ? MapEntry(aaidSymbol, modelId, localSymbolId) : -1;
}

int CTorvaHyperModel::GetGlobalValueId(int modelId, int localValueId) const
{
    return IsValidModelId(modelId) ? MapEntry(aaidValue, modelId, localValueId) : -1;
}

// The maps run from local to global, so the way back is a linear search; avoid it inside loops
// over symbols. If several local ids share the global one, the lowest is returned.
int CTorvaHyperModel::GetLocalSymbolId(int modelId, int globalSymbolId) const
{
    if (!IsValidModelId(modelId) || modelId >= aaidSymbol.GetSize())
        return -1;
    const CIntArray& map = aaidSymbol[modelId];
    for (int k = 0; k < map.GetSize(); ++k)
    {
        if (map[k] == globalSymbolId)
            return k;
    }
    return -1;
}

int CTorvaHyperModel::GetLocalValueId(int modelId, int globalValueId) const
{
    if (!IsValidModelId(modelId) || modelId >= aaidValue.GetSize())
        return -1;
    const CIntArray& map = aaidValue[modelId];
    for (int k = 0; k < map.GetSize(); ++k)
    {
        if (map[k] == globalValueId)
            return k;
    }
    return -1;
}

bool CTorvaHyperModel::GetLocalObjectId(int globalObjectId, int& modelId, int& objectId) const
{
    modelId = objectId = -1;
    if (globalObjectId == -1 || aiOffset.IsEmpty())
        return false;
    // The last model whose offset is not above the number.
    const int* first = aiOffset.GetData();
    const int* last = first + aiOffset.GetSize();
    // upper_bound finds the first offset above the number, and the model before it holds the
    // object: with offsets 0, 10 and 15, number 13 stops at 15 and gives model 1, object 3. Empty
    // models are passed over: with offsets 0, 10 and 10, number 10 gives model 2, object 0.
    const int* it = std::upper_bound(first, last, globalObjectId);
    if (it == first)
        return false;
    modelId = static_cast<int>(it - first) - 1;
    objectId = globalObjectId - aiOffset[modelId];
    return objectId >= 0;
}

CTorvaObject& CTorvaHyperModel::GetObjectByGlobalId(int globalObjectId)
{
    int modelId = -1;
    int objectId = -1;
    if (!GetLocalObjectId(globalObjectId, modelId, objectId))
    {
        // One scratch object serves every failed lookup, so it is cleared each time and the
        // returned reference must not be kept.
        objScratch.Clear();
        return objScratch;
    }
    return GetModel(modelId).GetObject(objectId);
}

CTorvaObject& CTorvaHyperModel::GetObject(int modelId, int objectId)
{
    return GetModel(modelId).GetObject(objectId);
}

bool CTorvaHyperModel::HasSameGlobalSymbol(int modelA, int modelB, int objectA, int objectB)
{
    // Read only: the models do not count as changed.
    const CTorvaModel* pA = AcquireModel(modelA, false);
    // Reduced to a number before the second model is acquired, so pA is not used after that call.
    // Local ids differ between models; only the global ones can be compared. A missing number is
    // -1 on either side, and two of them compare equal.
    const int a = pA != nullptr ? GetGlobalSymbolId(modelA, pA->GetSymbolId(objectA)) : -1;
    const CTorvaModel* pB = AcquireModel(modelB, false);
    const int b = pB != nullptr ? GetGlobalSymbolId(modelB, pB->GetSymbolId(objectB)) : -1;
    return a == b;
}

bool CTorvaHyperModel::HasSameGlobalValue(int modelA, int modelB, int objectA, int objectB)
{
    const CTorvaModel* pA = AcquireModel(modelA, false);
    const int a = pA != nullptr ? GetGlobalValueId(modelA, pA->GetValueId(objectA)) : -1;
    const CTorvaModel* pB = AcquireModel(modelB, false);
    const int b = pB != nullptr ? GetGlobalValueId(modelB, pB->GetValueId(objectB)) : -1;
    return a == b;
}

// ============================================================================
// Workspace file
// ============================================================================

CStdPath CTorvaHyperModel::FindWorkspaceFile(const CStdPath& dir)
{
    // A given directory becomes the workspace directory and stays so after the call, also when
    // SaveWorkspace is the caller.
    if (!dir.IsEmpty())
        pathWorkspace = dir;
    CStdPathArray files;
    CStdPath scanDir = pathWorkspace;
    scanDir.ScanDir(files, "*.hm", CStdPath::SCAN_FILES, false);
    CStdPath result;
    bool found = false;
    for (const CStdPath& file : files)
    {
        // The standard name wins over other *.hm files. Without it, a single file is taken, no
        // file gives the standard name for a new workspace, and several are ambiguous, reported by
        // an empty path and strError.
        if (file.GetFileName().CompareNoCase(WORKSPACE_FILE) == 0)
        {
            result = pathWorkspace + CStdString(WORKSPACE_FILE);
            found = true;
            break;
        }
    }
    if (!found)
    {
        if (files.IsEmpty())
        {
            result = pathWorkspace + CStdString(WORKSPACE_FILE);
        }
        else if (files.GetSize() == 1)
        {
            result = pathWorkspace + files[0].GetFileName();
        }
        else
        {
            strError = "No non-ambiguous workspace file found.";
            return CStdPath();
        }
    }
    result.SetExtension("hm");
    return result;
}

// Scans the given directory without changing pathWorkspace, unlike FindWorkspaceFile.
bool CTorvaHyperModel::IsWithoutWorkspace(const CStdPath& dir) const
{
    if (GetModelCount() > 0)
        return false;
    CStdPathArray files;
    CStdPath scanDir = dir;
    scanDir.ScanDir(files, "*.hm", CStdPath::SCAN_FILES, false);
    return files.IsEmpty();
}

bool CTorvaHyperModel::OpenWorkspace(const CTorvaLanguageMgr& mgr, const CStdPath& dir)
{
    // Models already registered count as an open workspace; nothing is read, and mgr and dir are
    // ignored.
    if (GetModelCount() > 0)
        return true;
    const CStdPath file = FindWorkspaceFile(dir);
    if (file.IsEmpty())
        return false;
    CStdSerializer serializer;
    if (!serializer.Load(*this, file.GetPath()))
    {
        // Copied before Reset, which would otherwise empty strError and leave the caller without a
        // reason.
        const CStdString reason = serializer.GetError();
        // A workspace half read is no workspace.
        Reset();
        strError = reason;
        return false;
    }
    abKeepLoaded.RemoveAll();
    abKeepLoaded.SetSize(GetModelCount());
    // Replaces the directory read from the file by the one the file was found in, so a workspace
    // that was moved still finds its models.
    pathWorkspace.SetPath(file.GetDirectory());
    // Load began with a Reset that emptied the manager, and the file holds only language ids, so
    // the language objects have to be set again here.
    SetLanguageMgr(mgr);
    if (!MatchesLanguageMgr(mgr))
    {
        strError = "Language manager does not match hypermodel!";
        return false;
    }
    return true;
}

bool CTorvaHyperModel::SaveWorkspace(const CStdPath& dir)
{
    const CStdPath file = FindWorkspaceFile(dir);
    if (file.IsEmpty())
        return false;
    CStdSerializer serializer;
    if (!serializer.Save(*this, file.GetPath()))
    {
        strError = serializer.GetError();
        return false;
    }
    return true;
}

// The fields have no names in the stream, so their order is the format: every change here needs
// the same change in Load. Without a linker view, as before InitWorkspace, there is nothing valid
// to write.
bool CTorvaHyperModel::Save(CStdSerializer& s) const
{
    if (pLinkerView == nullptr)
        return false;
    if (!s.WriteBoolArray(abSelected) || !s.WriteIntArray(anObjects) || !s.WriteIntArray(aiOffset) ||
        !pathWorkspace.Save(s) || !s.WriteIntArray(aiPathIndex) || !s.WriteInt32(apathModel.GetSize()))
        return false;
    for (const CStdPath& path : apathModel)
    {
        if (!s.WriteString(path.GetPath()))
            return false;
    }
    return s.WriteIntArray(aidModelLanguage) && s.WriteIntArray(aidLanguage) && s.SaveObject(*pLinkerView) &&
           s.SaveObject(tabSymbols) && s.SaveObject(tabValues) && s.WriteIntArrayArray(aaidSymbol) &&
           s.WriteIntArrayArray(aaidValue);
}

// Reads in exactly the order Save writes. A failure may leave the members partly filled;
// OpenWorkspace resets them in that case.
bool CTorvaHyperModel::Load(CStdSerializer& s)
{
    Reset();
    pLinkerView = NewLinkerView();
    pLinkerView->SetTables(&tabSymbols, &tabValues);
    int nPaths = 0;
    if (!s.ReadBoolArray(abSelected) || !s.ReadIntArray(anObjects) || !s.ReadIntArray(aiOffset) ||
        !pathWorkspace.Load(s) || !s.ReadIntArray(aiPathIndex) || !s.ReadInt32(nPaths))
        return false;
    // Bounds the count before SetSize allocates for it, at four bytes or more per path: with 100
    // bytes left, at most 25 paths are accepted. A negative GetRemaining skips this upper limit.
    if (nPaths < 0 || (s.GetRemaining() >= 0 && nPaths > s.GetRemaining() / 4))
        return s.SetError("Could not read data!");
    apathModel.SetSize(nPaths);
    for (int i = 0; i < nPaths; ++i)
    {
        CStdString text;
        if (!s.ReadString(text))
            return false;
        apathModel[i].SetPath(text);
        // The same rule as for new models in GetModelPathFor, applied again because these paths
        // come from a file.
        if (!StaysInside(apathModel[i]))
            return s.SetError(
                CStdString::StdFormat("Model path '%s' lies outside the workspace directory!", text.GetString())
                    .GetString());
    }
    if (!s.ReadIntArray(aidModelLanguage) || !s.ReadIntArray(aidLanguage) || !s.LoadObject(*pLinkerView) ||
        !s.LoadObject(tabSymbols) || !s.LoadObject(tabValues) || !s.ReadIntArrayArray(aaidSymbol) ||
        !s.ReadIntArrayArray(aaidValue))
        return false;
    // The per-model lists must agree with the paths, and the index must name
    // every path once, or ids would point past the lists.
    const int n = nPaths;
    // The symbol and value maps may be shorter than the path list, as their lookups check the
    // size, but longer ones would name models that do not exist.
    if (abSelected.GetSize() != n || anObjects.GetSize() != n || aiOffset.GetSize() != n ||
        aidModelLanguage.GetSize() != n || !CStdArrayEx<int>::IsPermutation(aiPathIndex, n) ||
        aaidSymbol.GetSize() > n || aaidValue.GetSize() > n)
        return s.SetError("Workspace lists do not match its model paths!");
    // Only slots are made here; no model file is read while the workspace loads.
    apModel.SetSize(n);
    abChanged.SetSize(n);
    m_mapWrittenCounts.clear();
    abKeepLoaded.SetSize(n);
    pLinkerView->SetTables(&tabSymbols, &tabValues);
    return true;
}
