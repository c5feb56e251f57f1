// CTorvaHyperModel: the workspace of all models of one project run.
//
// The workspace registers every saved model under its model file path and
// gives it a model id (0, 1, ... in registration order; ids are never
// removed, only Reset empties the workspace). Per model it keeps the
// language id, the object count, a global object offset (model i starts
// where model i-1 ends, so (model, object) pairs number all objects of the
// portfolio), the selected flag and two maps that translate the model's
// local symbol and value ids into the ids of one global symbol table and one
// global value table. One workspace linker view holds the linkable nodes of
// all models with global ids; the linking pass resolves references across
// models on it.
//
// A model path is the source path relative to the workspace directory with
// ".mod" appended to the whole file name (PROG1.cbl gives PROG1.cbl.mod). A
// path that would leave the workspace directory ("..", a root, a drive) is
// refused, both when a model is registered and when a workspace file is
// read, so nothing is ever read from or written to a file outside it.
//
// Models are kept in memory only while needed (TorvaHyperModelCache.cpp):
// GetModel loads a model file on demand; an optional cache limit evicts the
// least recently used model that is not kept loaded. A model that was
// handed out for change (GetModel) or registered and not yet written counts
// as changed: unloading, eviction and Reset save it first, and unloading
// fails (the model stays) when that save fails. A model whose file cannot
// be read is released at once, so it can never be saved over its file.
//
// The workspace file "Workspace.hm" (binary object stream, header
// "TorvaHyperModel" 20161124) holds, in order: selected flags, object
// counts, offsets, the workspace directory, the sorted path index, the
// paths, the model language ids, the manager's language ids, the linker
// view, the global symbol and value tables, the symbol maps and the value
// maps. Loaded models, keep-loaded flags, the recently-used list, the cache
// settings and the last error are not stored.
//
// The workspace has no lock; callers on several threads serialise through
// the language layer's handler. Every instance is listed in s_aphm so the
// debugging helpers can address a workspace by its position.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaHyperLink.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "model/kernel/TorvaValueTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class CTorvaLinkerGlobal;
class CTorvaLinkerView;
class CTorvaLinkPipeline;

class CTorvaHyperModel : public CStdSerializableObject
{
public:
    using CIntArray = CStdArray<int>;
    // Per model id, (node id, object id) pairs sorted by object id; each
    // pair is one 64-bit value, node id in the low, object id in the high
    // 32 bits.
    using CObjectNodeMap = CStdArray<CStdArray<std::int64_t>>;
    // Per node of the workspace view, links to reference objects of other
    // models that were found to refer to it.
    using CDownlinkLists = CStdArray<CStdArray<CTorvaHyperLink>>;

    static constexpr const char* IDENTITY_NAME = "TorvaHyperModel";
    static constexpr int IDENTITY_VERSION = 20161124;
    // File name of the workspace in the workspace directory.
    static constexpr const char* WORKSPACE_FILE = "Workspace.hm";

    // Every live instance in construction order (debugging helpers). The list
    // is never destroyed: a workspace owned by a global object (the
    // application's project) may outlive this file's statics, and its
    // destructor still takes itself off the list.
    static CStdArray<CTorvaHyperModel*>& s_aphm;

    CTorvaHyperModel();
    // Everything but the loaded models; the linker view is a new one of this
    // workspace's view class holding a copy of the other's.
    CTorvaHyperModel(const CTorvaHyperModel& other);
    CTorvaHyperModel& operator=(const CTorvaHyperModel& other);

    // ---- virtual operations, in slot order ------------------------------------------
    ~CTorvaHyperModel() override;
    // "TorvaHyperModel", 20161124.
    SStdObjectIdentity GetIdentity() const override;
    // The body of the workspace file.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // A new empty view of the workspace's view class.
    virtual CTorvaLinkerView* NewLinkerView() const;
    // Changed models are saved (a failure is reported), then every model is
    // released and every list, the manager, the tables and the view emptied;
    // cache limit off, cache maximum 1.
    virtual void Reset();
    // The model, loaded on demand; the reset scratch model (model id -1) for
    // an invalid or unreadable id. The model counts as changed from now on.
    virtual CTorvaModel& GetModel(int id, bool refresh = false);
    // Registers a clone of the model under the source path; the id, the id
    // registered before for the same path, or -1 (no language, or a path
    // that leaves the workspace directory).
    virtual int AddModel(CTorvaModel& model, const CStdPath& sourcePath);
    // AddModel for a model the caller built for the workspace: the model
    // itself is registered, without a clone. The workspace owns it in every
    // case: it is deleted when the path was registered before or on failure.
    // pModelPath: the model path GetModelPathFor gave for sourcePath, when
    // the caller made it beforehand. The model is taken as it is: in a
    // language workspace the caller gives it the workspace's MDL first
    // (CLangHyperModel::GiveMdl). prepared: the model's nodes as
    // PrepareModelNodes built them; the registration then only appends them
    // to the workspace view instead of building them (null: built here).
    int AddTakenModel(CTorvaModel* pModel, const CStdPath& sourcePath, const CStdPath* pModelPath = nullptr,
                      std::unique_ptr<CTorvaLinkerView> prepared = nullptr);
    // The nodes a model not yet registered (model id -1) adds to the
    // workspace view when it is registered: its filtered linker view, with
    // what the language adds to it. Built from the model alone, touching no
    // state of the workspace, so that workers build it side by side while
    // another thread registers models; the registration (AddTakenModel) then
    // gives the nodes their model id and workspace-wide symbol and value ids.
    // Null for a model that has an id already or gives no view.
    virtual std::unique_ptr<CTorvaLinkerView> PrepareModelNodes(CTorvaModel& model) const;
    // The model path a source path is registered under: made relative to
    // the workspace directory, with ".mod" appended to the file name. False,
    // with the error text, when it would leave the workspace directory. It
    // reads only the workspace directory, so workers may ask side by side
    // while another thread registers models.
    bool GetModelPathFor(const CStdPath& sourcePath, CStdPath& modelPath, CStdString& error) const;
    // Registers an empty model of the language for the file; -1 without a
    // language.
    virtual int AddModelFile(int languageId, const CStdPath& sourcePath);
    // Registers the file named fileName next to the given model's file.
    virtual int AddSiblingModel(int modelId, const CStdString& fileName);
    // Replaces the registered model's content by an empty model of its
    // language and source path, as AddModelFile made it (loaded, counted as
    // changed; its symbol and value maps follow its tables when it is
    // written). False for an invalid id or a model that cannot be read.
    bool RenewModel(int id);
    // LoadModel and, on success, marks the model most recently used.
    virtual bool ReadModel(int id, bool refresh);
    // Saves a changed model, then releases it and drops it from the
    // recently-used list; false (the model stays) for an invalid id or when
    // the save fails.
    virtual bool UnloadModel(int id);
    // Refreshes the bookkeeping from the model and writes its file.
    virtual bool SaveModel(int id);
    // Discards a loaded copy and reads the model file again; a file that
    // cannot be read leaves the model not loaded.
    virtual bool LoadModel(int id, bool refresh);
    // Linking pass (TorvaHyperModelLink.cpp).
    // pOwnView: the model's own filtered linker view, built ahead from the
    // model as it stands (null: built here).
    virtual void AddModelNodes(int modelId, CObjectNodeMap& map, CIntArray& newNodes,
                               CTorvaLinkerView* pOwnView = nullptr);
    virtual void MergeModelNodes(int modelId);
    virtual bool AdoptDeclarationSymbol(int modelId, int nodeId);
    virtual void OnModelLinked(int modelId);
    virtual void BeforeSaveLinkedModel(int modelId);
    // The part of BeforeSaveLinkedModel that works on the linked model alone
    // (its data layout and what follows from it): it reads and writes
    // nothing of the workspace, so the pass may run it on a thread of its
    // own while it goes on with other models.
    virtual void LayOutLinkedModel(CTorvaModel& model) const;

    // ---- workspace --------------------------------------------------------------------
    // Reset, the directory, a new view with its root on the global tables.
    void InitWorkspace(const CStdPath& dir);
    void SetLanguageMgr(const CTorvaLanguageMgr& mgr);
    void CopyLanguageMgr(CTorvaLanguageMgr& target) const;
    CTorvaLanguageMgr& GetLanguageMgr() noexcept { return mgrLanguage; }
    const CTorvaLanguageMgr& GetLanguageMgr() const noexcept { return mgrLanguage; }
    void GetLanguageIds(CIntArray& out) const { out = aidLanguage; }
    // Every registered model's language id is one of the manager's.
    bool MatchesLanguageMgr(const CTorvaLanguageMgr& mgr) const;
    // The registered id of the path ("as passed": ".mod" is not added); with
    // makeRelative the path is first made relative to the workspace
    // directory. -1 when none.
    int FindModel(const CStdPath& path, bool makeRelative) const;
    int GetModelCount() const noexcept { return apathModel.GetSize(); }
    bool IsValidModelId(int id) const noexcept { return id >= 0 && id < GetModelCount(); }
    // The workspace directory joined with the model path.
    bool GetModelPath(int id, CStdPath& out) const;
    // The stored relative model path; empty for an invalid id.
    CStdPath GetRelativeModelPath(int id) const;
    int GetModelLanguageId(int id) const;
    int GetModelLanguageIndex(int id) const;
    CTorvaLanguage* GetModelLanguage(int id) const;
    int GetObjectCount(int id) const;
    int GetObjectOffset(int id) const;
    const CStdPath& GetWorkspaceDir() const noexcept { return pathWorkspace; }
    bool IsWorkspaceDirEmpty() const { return pathWorkspace.IsEmpty(); }
    CTorvaLinkerView* GetLinkerView() const noexcept { return pLinkerView; }
    CTorvaSymbolTable& GetSymbolTable() noexcept { return tabSymbols; }
    const CTorvaSymbolTable& GetSymbolTable() const noexcept { return tabSymbols; }
    CTorvaValueTable& GetValueTable() noexcept { return tabValues; }
    const CTorvaValueTable& GetValueTable() const noexcept { return tabValues; }

    // ---- global numbering ------------------------------------------------------------------
    int GetGlobalObjectId(int modelId, int objectId) const;
    int GetGlobalSymbolId(int modelId, int localSymbolId) const;
    int GetGlobalValueId(int modelId, int localValueId) const;
    int GetLocalSymbolId(int modelId, int globalSymbolId) const;
    int GetLocalValueId(int modelId, int globalValueId) const;
    // Of models sharing an offset (models without objects) the last one,
    // the one that can hold objects, is given.
    bool GetLocalObjectId(int globalObjectId, int& modelId, int& objectId) const;
    CTorvaObject& GetObjectByGlobalId(int globalObjectId);
    CTorvaObject& GetObject(int modelId, int objectId);
    bool HasSameGlobalSymbol(int modelA, int modelB, int objectA, int objectB);
    bool HasSameGlobalValue(int modelA, int modelB, int objectA, int objectB);

    // ---- workspace file ------------------------------------------------------------------------
    CStdString GetLastError() const { return strError; }
    // "Workspace.hm" in the directory, else the only "*.hm" file; an empty
    // path when several "*.hm" files leave the choice open.
    CStdPath FindWorkspaceFile(const CStdPath& dir);
    // No model of the run is registered and the directory holds no "*.hm"
    // file: no model job wrote a workspace there, now or before (every
    // program was refused before modelling). A job that would open it has
    // nothing to do.
    bool IsWithoutWorkspace(const CStdPath& dir) const;
    bool OpenWorkspace(const CTorvaLanguageMgr& mgr, const CStdPath& dir);
    bool SaveWorkspace(const CStdPath& dir);

    // ---- models on demand (TorvaHyperModelCache.cpp) -----------------------------------
    bool WriteModel(int id) { return SaveModel(id); }
    // Writing a new model's file outside the caller's lock, in three steps.
    // TakeModel refreshes the bookkeeping of a loaded model that is not kept
    // loaded, gives its file path and hands the model over: from then on it
    // counts as saved and not loaded, as after SaveModel and UnloadModel.
    // Null (nothing changed) for any other id. WriteTakenModel writes the
    // file (creating its directory) and touches no member, so it needs no
    // lock; then the caller deletes the model (DeleteModel) or, when the
    // write failed, gives it back with ReturnModel (loaded and changed, so
    // that a later save writes it).
    CTorvaModel* TakeModel(int id, CStdPath& path);
    static bool WriteTakenModel(CTorvaModel& model, const CStdPath& path, CStdString& error);
    void ReturnModel(int id, CTorvaModel* pModel);
    // Deletes a loaded model without saving it; false for an invalid id.
    bool ReleaseModel(int id);
    bool EvictModel();
    void TouchModel(int id);
    void RemoveFromRecent(int id);
    bool UnloadAll();
    // Saves every loaded model, changed or not; false when any failed (all
    // are attempted). Kept for the class's interface; the program itself
    // does not call it.
    bool SaveLoadedModels();
    // Saves every loaded model that counts as changed; false when any
    // failed (all are attempted).
    bool SaveChangedModels();
    bool IsModelLoaded(int id) const;
    // The model when it is loaded, else null; neither loads it nor counts
    // it as changed, so readers that share the workspace may ask side by
    // side.
    CTorvaModel* GetLoadedModel(int id) const;
    // A loaded model that was handed out for change or never written.
    bool IsModelChanged(int id) const;
    // For callers that only read a model they got from GetModel: false
    // marks it as unchanged again. False for a model that is not loaded.
    bool SetModelChanged(int id, bool changed);
    bool IsKeptLoaded(int id) const;
    bool SetKeepLoaded(int id, bool keep);

    // The references of a model: linked to a declaration (and of those, to
    // one of another model) and left unresolved.
    struct SReferenceCounts
    {
        int nLinked = 0;
        int nAcross = 0;
        int nUnresolved = 0;
        // The highest model id a link of any object (uplink or downlink)
        // names; -1 when none names a model by its id.
        int idHighestLinked = -1;
    };
    static SReferenceCounts CountReferences(const CTorvaModel& model, int id);
    // The references of the model with the id as it stands, counted without
    // changing anything: a loaded model as it is in memory, else the model
    // its file holds, as noted when this workspace last wrote that file, or
    // read into a model of its own, never into the workspace; none for an
    // invalid id or an unreadable file. No model is loaded into the
    // workspace, marked changed or written: a report reads the workspace
    // without ever rewriting it.
    SReferenceCounts CountModelReferences(int id);
    bool IsSelected(int id) const;
    void SetCacheLimit(bool on) noexcept { bCacheLimit = on; }
    bool IsCacheLimitOn() const noexcept { return bCacheLimit; }
    // Whether registering a model merges its nodes into the workspace's
    // linker view (on by default). A conversion registers its target models
    // with it off: converting does not change the view.
    bool IsMergeOnRegister() const noexcept { return m_bMergeOnRegister; }
    void SetMergeOnRegister(bool bMerge) noexcept { m_bMergeOnRegister = bMerge; }
    int GetCacheMax() const noexcept { return nCacheMax; }
    bool SetCacheMax(int max);
    // How many objects of linked models the linking pass may keep loaded
    // between its two walks, to write and read their files once (0: none).
    // A loaded object costs its own 160 bytes and its share of the model's
    // links, values, comments and tokens. Holding more saves little: at 768
    // generated units (382,000 lines), when an object took 280 bytes of its
    // own, twice the default held 120 MB more for 5% fewer bytes written, and
    // the run was no faster, on one processor or on all.
    static constexpr long long DEFAULT_LINK_HOLD_OBJECTS = 200000;
    void SetLinkHoldObjects(long long objects) { m_nLinkHoldObjects = objects; }
    // The threads the linking pass builds models' own linker views and data
    // layouts on ahead of its walks (0: none, every step on the pass's
    // thread; -1, the default: one fewer than the processors, at most
    // three). The files written are the same bytes either way.
    void SetLinkAheadThreads(int threads) noexcept { m_nLinkAheadThreads = threads; }
    // Handing models over to the linking pass of the same run, which writes
    // every model it links: with hand-over on, a model the model job
    // registers stays loaded instead of having its file written, while the
    // models handed over stay within the same budget of objects the pass
    // holds models in (beyond it the file is written as before). The pass
    // takes such a model as it is, without reading a file, so the model is
    // written once per run. Until its file is written a model handed over
    // counts as changed: unloading, eviction and Reset save it. Whatever
    // ends the run (the link job switched off, failed or cancelled),
    // WriteHandedOverModels writes every one not yet written.
    void SetHandOverToLink(bool on) noexcept { m_bHandOverToLink = on; }
    bool IsHandOverToLinkOn() const noexcept { return m_bHandOverToLink; }
    // Keeps a registered, loaded model that is not kept loaded as handed
    // over (its bookkeeping refreshed as for a write); false, leaving the
    // model to be written, when hand-over is off or the budget is full.
    bool HandOverModel(int id);
    // A model handed over whose file is not yet written.
    bool IsHandedOver(int id) const { return m_mapHandedOver.count(id) != 0; }
    int GetHandedOverCount() const { return static_cast<int>(m_mapHandedOver.size()); }
    // Writes and unloads every model handed over and not yet written, in id
    // order; false when any failed (all are attempted, the first reason
    // kept, the failed ones stay loaded and changed).
    bool WriteHandedOverModels();
    bool IsCacheFull() const noexcept { return bCacheLimit && aidRecent.GetSize() >= nCacheMax; }
    const CIntArray& GetRecentModelIds() const noexcept { return aidRecent; }
    bool UpdateModelInfo(int id);
    void UpdateSymbolMap(int id);
    void UpdateValueMap(int id);
    void RefillModelTables(CTorvaModel& model);
    void GetModelIds(CIntArray& out, int languageId, bool byPath) const;
    void GetSelectedModelIds(CIntArray& out, int languageId) const;

    // ---- settling a run's numbering (TorvaHyperModelSettle.cpp) ---------------------
    // What the workspace held when a run began: its models, and the entries
    // of its global tables (symbols, the symbols' texts, values).
    struct SRunStart
    {
        int nModels = 0;
        int nSymbols = 0;
        int nSymbolTexts = 0;
        int nValues = 0;
    };
    SRunStart GetRunStart() const;
    // Numbers what a run added in an order of the run's choosing instead of
    // the order its threads registered and wrote it in, so that two runs of
    // the same input leave the same workspace and the same model files: the
    // models from start.nModels on take the ids that order gives them
    // (order[k] becomes start.nModels + k), every model whose file names a
    // moved id is read, renumbered and written again, and the global
    // symbols and values the run added are numbered in the order of the
    // models that use them. The loaded models are saved and unloaded first.
    // A model this workspace has not written since it was opened is taken
    // to name no model of the run. False (the last error says why, nothing
    // renumbered) when order is not an order of the run's models, a model
    // of the run has nodes in the workspace's views or is handed over; false
    // too when a model cannot be read or written (then the models are
    // renumbered, and those not rewritten still name their old ids).
    bool SettleRun(const SRunStart& start, const CIntArray& order);

    // ---- linking pass (TorvaHyperModelLink.cpp) -----------------------------------------
    // How a linking pass ended: a failed save counts as an error; a pass
    // stopped by the cancel request is cancelled, whatever it saved before.
    enum class ELinkResult : int
    {
        Done,
        NothingToLink,
        Error,
        Cancelled
    };
    // The pass runs in phases: prepare (link the merged view), link walk
    // (each model linked with the nodes the merge left out), write walk (the
    // downlinks and adopted values written into the models), value pass (the
    // view takes the adopted values) and save (the workspace file). The model files are read and written on threads of their
    // own (CTorvaLinkPipeline) while the pass links model after model: the
    // models the pass takes next are read ahead, and while the pass runs
    // SaveModel hands a model's file to the writer and unloads the model (a
    // model whose file cannot be written comes back loaded and changed, and
    // the save counts as failed).
    ELinkResult LinkModels(CTorvaLinkerGlobal& linker, const CStdPath& dumpDir, bool dump);
    // The workspace file the last linking pass wrote as it ended (empty when
    // it wrote none), given once: the link job's finish step need not write
    // the same workspace into the same file again.
    CStdPath TakeLinkedWorkspaceFile();
    ELinkResult LinkAll();
    void WriteLinkerView(const CStdPath& dumpDir, bool dump, const CStdString& stage);
    void CollectDeclarationValues(int modelId, CIntArray& values);
    void AdoptDeclarationValues(int modelId, const CIntArray& values);
    // One-loop write-back of the whole view; false at the first failed load
    // or save. Kept for the class's interface; the linking pass writes back
    // in its own two loops.
    bool ApplyLinkerViewToModels();
    // True when the model's language is not case-sensitive and adopts values.
    bool AdoptsValues(int modelId) const;
    // A model file the pass cannot read: an error naming the file (host
    // form) and the reason (the last error); the model's links are lost.
    void ReportUnreadable(const CStdPath& path) const;

    static void BuildObjectNodeMap(const CTorvaLinkerView& view, CObjectNodeMap& map);
    static int CompareObjectNode(const void* a, const void* b);
    static bool SearchObjectNode(const CObjectNodeMap& map, int modelId, int objectId, int& position);
    static int FindObjectNode(const CObjectNodeMap& map, int modelId, int objectId);
    static void InsertObjectNode(CObjectNodeMap& map, int modelId, int objectId, int nodeId);

protected:
    // What the phases of a linking pass share (TorvaHyperModelLink.cpp).
    struct SLinkPass;
    // Prepare: checks the workspace, links the merged view and finds the
    // references that took a declaration from it; Done when there is
    // something to link.
    ELinkResult PrepareLink(CTorvaLinkerGlobal& linker, SLinkPass& pass);
    // Link walk: each model linked with its own nodes and held or saved; Cancelled
    // when the cancel request stops it.
    ELinkResult LinkWalk(CTorvaLinkerGlobal& linker, SLinkPass& pass);
    void LinkOneModel(CTorvaLinkerGlobal& linker, SLinkPass& pass, int id, CIntArray& newNodes);
    // Write walk: the downlinks and adopted values written into each model
    // and saved; Cancelled when the cancel request stops it.
    ELinkResult WriteWalk(SLinkPass& pass);
    void WriteOneModel(SLinkPass& pass, int id, const CStdPath& path);
    // Starts building, on the pass's threads ahead, the own linker views of
    // the models after id that the link walk takes as they stand.
    void StartOwnViews(SLinkPass& pass, int id);
    // The write walk's models laid out ahead, finished and saved in their
    // order until at most `keep` wait.
    void SaveLaidOutModels(SLinkPass& pass, size_t keep);
    // Saves and unloads a linked model; a failed save is reported and kept.
    void SaveLinkedModel(SLinkPass& pass, int id);
    // What one model's step of the link walk changed in that model.
    struct SLinkStep;
    // The link walk's end of a model: left loaded for the write walk while
    // the models held stay within m_nLinkHoldObjects, else released
    // unwritten with its step kept for the write walk, or saved where the
    // step cannot be applied again.
    void HoldOrSaveLinkedModel(SLinkPass& pass, int id, SLinkStep&& step);
    // Whether OnModelLinked changes the model (the model then cannot be
    // released unwritten by the link walk); false here.
    virtual bool ChangesModelWhenLinked(int modelId) const;
    // For a model the link walk released unwritten: reads it and applies its
    // step again; false (the reason in strError) when its file cannot be
    // read or is not the one the step read. True for any other model.
    bool RelinkUnwrittenModel(SLinkPass& pass, int id);
    // The workspace's maps of a model's tables as the step found them.
    void RestoreStepMaps(int id, const SLinkStep& step);
    // The references of newNodes that took a declaration, as the step
    // records them.
    void RecordNewNodeLinks(int modelId, const CIntArray& newNodes, SLinkStep& step) const;
    // Writes a step's links and adopted symbols into the loaded model; the
    // downlinks of declarations outside the model go to pDownlinks when
    // given (the link walk), else nowhere (they were collected then).
    void ApplyLinkStep(int modelId, const SLinkStep& step, CDownlinkLists* pDownlinks);
    // The declaration symbol for the model's direct object r (an object of
    // the model the declaration symbol does not reach yet): added to the
    // model's table and the workspace's map of it where missing.
    bool AdoptSymbol(int modelId, int r, int declSymbol);
    // A case-insensitive model's declarations take their source case again,
    // and the workspace's value map follows the model's table.
    void RestoreLinkedValues(int modelId);
    // Value pass: the view's declarations and their references take the
    // adopted values.
    void AdoptViewValues(const CIntArray& values);
    // Save: the workspace file, written once every model is; Error after a
    // failed save of a model or of the workspace.
    ELinkResult SaveLinkedWorkspace(bool saveFailed);
    // Called once a model was read from its file into the workspace (by
    // LoadModel or read ahead by the linking pass); nothing here.
    virtual void OnModelLoaded(int id);
    // Whether the workspace's views hold anything of the models from idFirst
    // on (here: nodes of the linker view).
    virtual bool ViewsHoldModelsFrom(int idFirst) const;
    // SettleRun's steps: the per-model lists in the new order; the files
    // that name a moved id written anew; the run's global entries numbered
    // in model order.
    void PermuteModelLists(const std::vector<int>& newIds);
    bool RewriteRenumberedModels(const std::vector<int>& newIds, int idFirst);
    // One model file to read, renumber and write again, and what came of it.
    struct SRewrite
    {
        int id = -1;
        CStdPath path;
        const CTorvaLanguage* pLanguage = nullptr;
        bool bWritten = false;
        CStdString error;
        SReferenceCounts counts;
    };
    // Touches no member of the workspace: runs beside other rewrites.
    static void RewriteRenumbered(SRewrite& rewrite, const std::vector<int>& newIds);
    void RenumberRunEntries(const SRunStart& start);
    // What a model read by the linking pass's reader gets before its own
    // linker view is built there (the language workspace's MDL); it only
    // reads the workspace. Nothing here.
    virtual void PrepareReadModel(CTorvaModel& model) const;
    // The model read ahead by the linking pass for the id, made the loaded
    // one (with bReplace also over a loaded copy, as LoadModel does; without
    // it a loaded model stays and the copy read ahead is dropped). False
    // when the pass has no copy of it. pOwnView, when given, receives the
    // model's own linker view its reader built (null when none).
    bool TakeReadAhead(int id, bool bReplace, std::unique_ptr<CTorvaLinkerView>* pOwnView = nullptr);
    // The models the pass (and its reader) will read, in id order: every
    // model with a path that is not loaded (bAll, the link walk's reading,
    // on more readers: loaded ones too) and not marked in `skip`; with
    // bOwnViews each reader also builds the model's own linker view
    // (GetLinkerView(true, false)) after PrepareReadModel.
    void ReadAheadModels(const CStdArray<bool>& skip, bool bAll, bool bOwnViews = false);
    // The models whose file the pass's writer could not write come back
    // loaded and changed; each is reported and counts as a failed save.
    void TakeBackFailedWrites(bool& saveFailed);
    // Appends the nodes PrepareModelNodes built for the model, registered
    // now under modelId, to the workspace view: nodes made from its objects
    // take the model id, every used node's symbol and value ids are made
    // workspace-wide.
    virtual void AppendModelNodes(CTorvaModel& model, int modelId, CTorvaLinkerView& view);
    // The model loaded when needed, without counting it as changed; null
    // (last error set) for an invalid or unreadable id.
    CTorvaModel* AcquireModel(int id, bool refresh);
    void CopyFrom(const CTorvaHyperModel& other);
    // AddModel and AddTakenModel: with bTake registers the model itself (a
    // heap model, deleted when it is not kept), a clone of it otherwise.
    int RegisterModel(CTorvaModel& model, const CStdPath& sourcePath, bool bTake, const CStdPath* pModelPath = nullptr,
                      std::unique_ptr<CTorvaLinkerView> prepared = nullptr);
    // A relative path that stays below its base: no drive, no root, no ".."
    // step that climbs above the start.
    static bool StaysInside(const CStdPath& relative);
    // Binary search of the path index: the place of an equal path, or the
    // ones' complement of the insertion place.
    int FindPathPlace(const CStdPath& path) const;
    // Offsets of the models after id recomputed from the counts.
    void RecomputeOffsets(int fromId);
    // The local id of an entry of a map (symbol or value), -1 beyond it.
    static int MapEntry(const CStdArray<CIntArray>& maps, int modelId, int localId);
    void SetError(const CStdString& text) { strError = text; }
    // The model's file is written or the model is gone: no longer handed over.
    void EndHandOver(int id);

    CIntArray aidLanguage;
    CIntArray aidModelLanguage;
    CIntArray anObjects;
    CIntArray aiOffset;
    CStdArray<CIntArray> aaidSymbol;
    CStdArray<CIntArray> aaidValue;
    CStdPath pathWorkspace;
    // Model paths by id, and their ids in ascending path order.
    CStdArray<CStdPath> apathModel;
    CIntArray aiPathIndex;
    CTorvaLinkerView* pLinkerView = nullptr;
    CTorvaSymbolTable tabSymbols;
    CTorvaValueTable tabValues;
    CStdString strError;
    CStdArray<CTorvaModel*> apModel;
    CTorvaLanguageMgr mgrLanguage;
    bool bCacheLimit = false;
    int nCacheMax = 1;
    CStdArray<bool> abSelected;
    CStdArray<bool> abKeepLoaded;
    CIntArray aidRecent;
    CTorvaObject objScratch;
    CTorvaModel modelScratch;
    // Per model: loaded and possibly different from its file.
    CStdArray<bool> abChanged;
    // Per model id: the reference counts of its file, as this workspace last
    // wrote it (CountModelReferences); emptied with the model lists.
    std::unordered_map<int, SReferenceCounts> m_mapWrittenCounts;
    // The object-node map of a running linking pass: per-model steps find
    // the nodes of their model through it instead of walking the view.
    const CObjectNodeMap* m_pNodeMap = nullptr;
    // The reader and writer of a running linking pass; null outside it.
    CTorvaLinkPipeline* m_pLinkPipeline = nullptr;
    // The objects of the models the linking pass may hold loaded from its
    // link walk to its write walk (0: none).
    long long m_nLinkHoldObjects = DEFAULT_LINK_HOLD_OBJECTS;
    int m_nLinkAheadThreads = -1;
    // Models handed over to the linking pass and not yet written: id ->
    // objects (their sum stays within m_nLinkHoldObjects).
    std::map<int, long long> m_mapHandedOver;
    long long m_nHandedOverObjects = 0;
    // The workspace file the last linking pass wrote as it ended.
    CStdPath m_linkedWorkspaceFile;
    bool m_bHandOverToLink = false;
    bool m_bMergeOnRegister = true;
};
