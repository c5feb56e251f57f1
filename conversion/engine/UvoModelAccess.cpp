// CUvoModelAccess and CUvoModelReader.
#include "conversion/engine/UvoModelAccess.h"

#include "base/StdStream.h"
#include "conversion/engine/UvoConversionRule.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "platform/PlatformErrors.h"

namespace {

// Holds the handler's read lock for the scope.
class CHandlerRead
{
public:
    explicit CHandlerRead(CLangHyperModelHandler& handler) : m_handler(handler) { m_handler.LockRead(); }
    ~CHandlerRead() { m_handler.UnlockRead(); }
    // A copy would release the same lock a second time in its destructor.
    CHandlerRead(const CHandlerRead&) = delete;
    CHandlerRead& operator=(const CHandlerRead&) = delete;

private:
    CLangHyperModelHandler& m_handler;
};

// Holds the handler's write lock for the scope.
class CHandlerWrite
{
public:
    explicit CHandlerWrite(CLangHyperModelHandler& handler) : m_handler(handler) { m_handler.LockWrite(); }
    ~CHandlerWrite() { m_handler.UnlockWrite(); }
    CHandlerWrite(const CHandlerWrite&) = delete;
    CHandlerWrite& operator=(const CHandlerWrite&) = delete;

private:
    CLangHyperModelHandler& m_handler;
};

// The loaded model as GetModel hands it out; unless bMarkChanged, a model
// that was unchanged stays unchanged. Called under the handler's lock.
CTorvaModel* HandOut(CTorvaHyperModel& hm, int idModel, bool bMarkChanged)
{
    // The changed mark is read before GetModel is called, because the step after it puts the mark
    // back to this earlier state.
    const bool wasChanged = hm.IsModelChanged(idModel);
    CTorvaModel& model = hm.GetModel(idModel, false);
    // Only a model that was unchanged has its mark cleared. One with changes still to be saved
    // keeps its mark even when it is fetched just for reading.
    if (!bMarkChanged && !wasChanged)
        hm.SetModelChanged(idModel, false);
    // An object with model id -1 does not count as a model, so the caller gets null instead of the
    // object.
    return model.GetModelId() == -1 ? nullptr : &model;
}

// The workspace's copies of the model definitions for a model it did not
// load itself (they only read the workspace).
void GiveMdl(const CTorvaHyperModel& hm, CTorvaModel& model)
{
    if (const auto* pLang = dynamic_cast<const CLangHyperModel*>(&hm))
        pLang->GiveMdl(model);
}

} // namespace

// The result tells the caller who makes the model. A plain id, say 12, means the caller fills it
// and holds its write lock; ~12, which is -13, means model 12 is there already, and the caller
// applies ~ again to get 12.
int CUvoModelAccess::MakeModel(CUvoConversionParm& parm, const CStdPath& path, bool bShared)
{
    CLangHyperModelHandler* pHandler = parm.GetHandler();
    if (pHandler == nullptr)
        return -1;
    // Models that are not shared pass rank -1, both when registering and in the later question of
    // who the maker is.
    const int rank = bShared ? parm.GetItemRank() : -1;
    CLangHyperModelHandler::EMaking making = CLangHyperModelHandler::MAKING_DONE;
    const int id = pHandler->FindOrMakeModel(pHandler->GetModelLanguageId(parm.GetTargetId()), path, rank, making);
    if (id == -1)
        return -1;
    // Nothing is left to make, so the id goes back as its complement and no model lock is taken.
    if (making == CLangHyperModelHandler::MAKING_DONE)
        return ~id;
    // The lock is taken only after registering, so the maker has to be asked for again once it is
    // held. RenewModel runs only for a caller that is still the maker and was told to make the
    // model again.
    pHandler->WriteLockModel(id);
    // An item before this one may have come between registering and the
    // lock: then it makes the model.
    if (!pHandler->IsMaker(id, rank) || (making == CLangHyperModelHandler::MAKING_AGAIN && !pHandler->RenewModel(id)))
    {
        // Complement ids are returned without a lock, so it has to be released on this path.
        pHandler->WriteUnlockModel(id);
        return ~id;
    }
    // The write lock is still held here; releasing it is up to the caller.
    return id;
}

// Works in stages: a look under the read lock, preparation under the write lock, the file read
// with no handler lock, then installation under the write lock. Other threads can act between the
// stages, so each locked stage checks again whether the model is loaded.
CTorvaModel* CUvoModelAccess::Fetch(CLangHyperModelHandler& handler, int idModel, bool bMarkChanged, CStdString& error)
{
    CTorvaHyperModel* pHm = handler.GetHyperModel();
    if (pHm == nullptr)
    {
        error = "No hyper model is set!";
        return nullptr;
    }
    {
        // A loaded model that needs no change of the bookkeeping is handed
        // out under the read lock, side by side with other readers.
        CHandlerRead hold(handler);
        CTorvaModel* pLoaded = pHm->GetLoadedModel(idModel);
        // Setting the changed mark alters shared bookkeeping and needs the write lock. A model
        // already marked has nothing to alter, so it can be handed out here even when bMarkChanged
        // is set.
        if (pLoaded != nullptr && (!bMarkChanged || pHm->IsModelChanged(idModel)))
            return pLoaded->GetModelId() == -1 ? nullptr : pLoaded;
    }
    CTorvaModel* pNew = nullptr;
    CStdPath path;
    {
        CHandlerWrite hold(handler);
        if (!pHm->IsValidModelId(idModel))
        {
            error.Format("Model id (%d) is invalid!", idModel);
            return nullptr;
        }
        // Reached when another thread loaded the model after the read lock was released, or when a
        // loaded, unchanged model is to be marked.
        if (pHm->IsModelLoaded(idModel))
            return HandOut(*pHm, idModel, bMarkChanged);
        const CTorvaLanguage* pLanguage = pHm->GetModelLanguage(idModel);
        if (pLanguage == nullptr)
        {
            error.Format("Model %d has language id %d, which the language manager does not hold!", idModel,
                         pHm->GetModelLanguageId(idModel));
            return nullptr;
        }
        pNew = pLanguage->CreateModel();
        // The path is copied out under the lock, so the file can be read after the lock is gone.
        pHm->GetModelPath(idModel, path);
    }
    CStdSerializer serializer;
    if (!serializer.Load(*pNew, path.GetPath()))
    {
        error = serializer.GetError();
        // The model is not installed yet, so it still belongs to this call and must be deleted
        // here.
        pNew->DeleteModel(pNew);
        return nullptr;
    }
    GiveMdl(*pHm, *pNew);
    CHandlerWrite hold(handler);
    if (pHm->IsModelLoaded(idModel))
    {
        // Another reader was faster: its copy is the workspace's.
        pNew->DeleteModel(pNew);
        return HandOut(*pHm, idModel, bMarkChanged);
    }
    // From here on the workspace holds the model, and this call must not delete it.
    pHm->ReturnModel(idModel, pNew);
    // Just read from its file: unchanged until someone asks for a change.
    pHm->SetModelChanged(idModel, false);
    // The mark was cleared first because HandOut takes it as the earlier state; a mark left set
    // would survive a fetch for reading.
    return HandOut(*pHm, idModel, bMarkChanged);
}

// Takes the model out of the workspace, writes it without the handler's lock and then deletes it.
// In between the workspace does not hold the model, so the caller's own model lock has to keep
// others away.
bool CUvoModelAccess::SaveAndUnload(CLangHyperModelHandler& handler, int idModel, CStdString& error)
{
    CTorvaHyperModel* pHm = handler.GetHyperModel();
    if (pHm == nullptr)
    {
        error = "No hyper model is set!";
        return false;
    }
    CTorvaModel* pModel = nullptr;
    CStdPath path;
    {
        CHandlerWrite hold(handler);
        if (!pHm->IsModelLoaded(idModel))
            return true;
        // Such a model is saved under the write lock and never taken out, so a true result does
        // not mean that it was unloaded.
        if (pHm->IsKeptLoaded(idModel))
        {
            // A model the workspace keeps is written where it stays.
            if (pHm->SaveModel(idModel))
                return true;
            error = pHm->GetLastError();
            return false;
        }
        // TakeModel also fills in the path, which the write below needs once the lock is released.
        pModel = pHm->TakeModel(idModel, path);
        if (pModel == nullptr)
        {
            error = pHm->GetLastError();
            return false;
        }
    }
    if (CTorvaHyperModel::WriteTakenModel(*pModel, path, error))
    {
        pModel->DeleteModel(pModel);
        return true;
    }
    // The write failed, so the same object goes back into the workspace and its changes are not
    // lost.
    CHandlerWrite hold(handler);
    pHm->ReturnModel(idModel, pModel);
    return false;
}

void CUvoModelAccess::Discard(CLangHyperModelHandler& handler, int idModel)
{
    CTorvaHyperModel* pHm = handler.GetHyperModel();
    if (pHm == nullptr)
        return;
    // Both calls run under one lock, so no thread that takes the lock finds only the first of them
    // done.
    CHandlerWrite hold(handler);
    pHm->ReleaseModel(idModel);
    pHm->RemoveFromRecent(idModel);
}

bool CUvoModelAccess::IsLoaded(CLangHyperModelHandler& handler, int idModel)
{
    CTorvaHyperModel* pHm = handler.GetHyperModel();
    if (pHm == nullptr)
        return false;
    // The answer is true for the moment of the call only, as the lock is released on return.
    CHandlerRead hold(handler);
    return pHm->IsModelLoaded(idModel);
}

int CUvoModelAccess::Register(CLangHyperModelHandler& handler, CTorvaModel* pModel, const CStdPath& sourcePath,
                              CStdString& error)
{
    CTorvaHyperModel* pHm = handler.GetHyperModel();
    if (pHm == nullptr || pModel == nullptr)
    {
        error = "No hyper model is set!";
        if (pModel != nullptr)
            pModel->DeleteModel(pModel);
        return -1;
    }
    CStdPath modelPath;
    if (!pHm->GetModelPathFor(sourcePath, modelPath, error))
    {
        pModel->DeleteModel(pModel);
        return -1;
    }
    // Done before the write lock is taken, while no other thread can reach the new model.
    GiveMdl(*pHm, *pModel);
    CHandlerWrite hold(handler);
    // The search and the adding below share one write lock; otherwise two threads could both find
    // the path free and register it twice.
    if (pHm->FindModel(modelPath, false) != -1)
    {
        error.Format("The target model '%s' is registered already!", modelPath.GetHostText().GetString());
        pModel->DeleteModel(pModel);
        return -1;
    }
    // The merge setting belongs to the shared workspace. It is switched off for this one call and
    // put back to its earlier value before the lock is released.
    const bool bMerge = pHm->IsMergeOnRegister();
    pHm->SetMergeOnRegister(false);
    const int id = pHm->AddTakenModel(pModel, sourcePath, &modelPath);
    pHm->SetMergeOnRegister(bMerge);
    if (id == -1)
        error = pHm->GetLastError();
    // Runs after a failed adding too, and still under the write lock.
    handler.RebuildModelLocks();
    return id;
}

// ============================================================================
// CUvoModelReader
// ============================================================================

CUvoModelReader::CUvoModelReader(CUvoConversionParm& parm, int idModel)
{
    CLangHyperModelHandler* pHandler = parm.GetHandler();
    if (pHandler == nullptr)
        return;
    try
    {
        pHandler->ReadLockModel(idModel);
    }
    catch (const CInvalidArgException&)
    {
        // No model of that id: nothing to read.
        return;
    }
    // Set only once the lock is held, since the destructor takes a non-null handler as the sign
    // that there is a lock to release.
    m_pHandler = pHandler;
    m_idModel = idModel;
    // The model may be null here with the lock held; the destructor releases it all the same.
    m_pModel = parm.ReadModel(idModel);
}

CUvoModelReader::~CUvoModelReader()
{
    // The pointer from Get must not be used after this point, as the read lock no longer protects
    // the model.
    if (m_pHandler != nullptr)
        m_pHandler->ReadUnlockModel(m_idModel);
}
