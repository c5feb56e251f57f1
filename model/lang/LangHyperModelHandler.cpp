// CLangModelRwLock, CLangHyperModelHandler and CLangModelLock.
#include "model/lang/LangHyperModelHandler.h"

#include "model/hyper/TorvaHyperModel.h"
#include "model/lang/LangHyperModel.h"
#include "platform/PlatformErrors.h"

// ============================================================================
// CLangModelRwLock
// ============================================================================

bool CLangModelRwLock::EnterNested()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_writer != std::this_thread::get_id())
        return false;
    ++m_nNested;
    return true;
}

bool CLangModelRwLock::LeaveNested()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_writer != std::this_thread::get_id() || m_nNested == 0)
        return false;
    --m_nNested;
    return true;
}

bool CLangModelRwLock::IsHeldForWritingByMe() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_writer == std::this_thread::get_id();
}

void CLangModelRwLock::LockRead()
{
    if (!EnterNested())
        m_lock.LockRead();
}

void CLangModelRwLock::UnlockRead()
{
    if (!LeaveNested())
        m_lock.UnlockRead();
}

void CLangModelRwLock::LockWrite()
{
    if (EnterNested())
        return;
    m_lock.LockWrite();
    std::lock_guard<std::mutex> guard(m_mutex);
    m_writer = std::this_thread::get_id();
    m_nNested = 0;
}

void CLangModelRwLock::UnlockWrite()
{
    if (LeaveNested())
        return;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_writer = std::thread::id();
    }
    m_lock.UnlockWrite();
}

// ============================================================================
// CLangHyperModelHandler: workspace attachment
// ============================================================================

namespace {

// Holds the handler lock for the scope.
class CReadHold
{
public:
    explicit CReadHold(CStdMultiReaderSingleWriter& lock) : m_lock(lock) { m_lock.LockRead(); }
    ~CReadHold() { m_lock.UnlockRead(); }
    CReadHold(const CReadHold&) = delete;
    CReadHold& operator=(const CReadHold&) = delete;

private:
    CStdMultiReaderSingleWriter& m_lock;
};

class CWriteHold
{
public:
    explicit CWriteHold(CStdMultiReaderSingleWriter& lock) : m_lock(lock) { m_lock.LockWrite(); }
    ~CWriteHold() { m_lock.UnlockWrite(); }
    CWriteHold(const CWriteHold&) = delete;
    CWriteHold& operator=(const CWriteHold&) = delete;

private:
    CStdMultiReaderSingleWriter& m_lock;
};

} // namespace

CLangHyperModelHandler::CLangHyperModelHandler(CTorvaHyperModel* pHyperModel)
{
    CWriteHold hold(m_lock);
    m_pHyperModel = pHyperModel;
    RebuildModelLocks();
}

CLangHyperModelHandler::CLangHyperModelHandler(const CLangHyperModelHandler& other)
{
    CWriteHold hold(m_lock);
    m_pHyperModel = other.m_pHyperModel;
    RebuildModelLocks();
}

CLangHyperModelHandler& CLangHyperModelHandler::operator=(const CLangHyperModelHandler& other)
{
    if (this != &other)
    {
        CTorvaHyperModel* pOther = other.m_pHyperModel;
        CWriteHold hold(m_lock);
        Detach();
        m_pHyperModel = pOther;
        RebuildModelLocks();
    }
    return *this;
}

CLangHyperModelHandler::~CLangHyperModelHandler()
{
    Detach();
}

void CLangHyperModelHandler::Attach(CTorvaHyperModel* pHyperModel)
{
    CWriteHold hold(m_lock);
    Detach();
    m_pHyperModel = pHyperModel;
    RebuildModelLocks();
}

void CLangHyperModelHandler::Detach()
{
    DeleteLocks();
    m_mapMakerRank.clear();
    m_pHyperModel = nullptr;
}

CStdPath CLangHyperModelHandler::ModelPathOf(const CStdPath& path)
{
    // X.cbl and X.cbl.mod name the same model.
    CStdPath modelPath = path;
    if (!(modelPath.GetExtension() == "mod"))
    {
        modelPath.SetTitle(modelPath.GetFileName());
        modelPath.SetExtension("mod");
    }
    return modelPath;
}

void CLangHyperModelHandler::DeleteLocks()
{
    for (CLangModelRwLock* p : m_apModelLocks)
        delete p;
    m_apModelLocks.RemoveAll();
}

void CLangHyperModelHandler::RebuildModelLocks()
{
    const int n = m_pHyperModel != nullptr ? m_pHyperModel->GetModelCount() : 0;
    // The workspace never shrinks while a handler is attached; locks beyond
    // its count (after a reset of the workspace) are kept, so that a thread
    // still holding one never finds it deleted.
    for (int i = m_apModelLocks.GetSize(); i < n; ++i)
        m_apModelLocks.Add(new CLangModelRwLock());
}

// ============================================================================
// Registering, loading, saving
// ============================================================================

int CLangHyperModelHandler::AddModel(CTorvaModel& model, const CStdPath& sourcePath)
{
    CWriteHold hold(m_lock);
    if (m_pHyperModel == nullptr)
        return -1;
    const int id = m_pHyperModel->AddModel(model, sourcePath);
    RebuildModelLocks();
    return id;
}

int CLangHyperModelHandler::AddModelFile(int idLanguage, const CStdPath& sourcePath)
{
    CWriteHold hold(m_lock);
    if (m_pHyperModel == nullptr)
        return -1;
    const int id = m_pHyperModel->AddModelFile(idLanguage, sourcePath);
    RebuildModelLocks();
    return id;
}

int CLangHyperModelHandler::AddSiblingModel(int idModel, const CStdString& fileName)
{
    CWriteHold hold(m_lock);
    if (m_pHyperModel == nullptr)
        return -1;
    const int id = m_pHyperModel->AddSiblingModel(idModel, fileName);
    RebuildModelLocks();
    return id;
}

int CLangHyperModelHandler::FindOrAddModel(int idLanguage, const CStdPath& path, bool& bAdded, bool bMerge)
{
    bAdded = false;
    const CStdPath modelPath = ModelPathOf(path);
    {
        CReadHold hold(m_lock);
        if (m_pHyperModel == nullptr)
            return -1;
        const int id = m_pHyperModel->FindModel(modelPath, true);
        if (id != -1)
            return id;
    }
    // No upgrade from read to write: another thread may have registered the
    // path in between, so look again under the write lock.
    CWriteHold hold(m_lock);
    return FindOrAddHeld(idLanguage, modelPath, bAdded, bMerge);
}

int CLangHyperModelHandler::FindOrAddHeld(int idLanguage, const CStdPath& modelPath, bool& bAdded, bool bMerge)
{
    bAdded = false;
    if (m_pHyperModel == nullptr)
        return -1;
    int id = m_pHyperModel->FindModel(modelPath, true);
    if (id != -1)
        return id;
    bAdded = true;
    CStdPath sourcePath = modelPath;
    sourcePath.SetFileName(modelPath.GetTitle());
    const bool bMergeBefore = m_pHyperModel->IsMergeOnRegister();
    m_pHyperModel->SetMergeOnRegister(bMerge && bMergeBefore);
    id = m_pHyperModel->AddModelFile(idLanguage, sourcePath);
    m_pHyperModel->SetMergeOnRegister(bMergeBefore);
    RebuildModelLocks();
    return id;
}

int CLangHyperModelHandler::FindOrMakeModel(int idLanguage, const CStdPath& path, int rank, EMaking& making)
{
    // One hold for finding, registering and noting the maker, so that no
    // caller sees the model before its maker's rank.
    CWriteHold hold(m_lock);
    bool bAdded = false;
    const int id = FindOrAddHeld(idLanguage, ModelPathOf(path), bAdded, false);
    making = MAKING_DONE;
    if (id == -1)
        return -1;
    const auto maker = m_mapMakerRank.find(id);
    if (bAdded)
    {
        m_mapMakerRank[id] = rank;
        making = MAKING_NEW;
    }
    else if (maker != m_mapMakerRank.end() && rank >= 0 && maker->second >= 0 && rank < maker->second)
    {
        maker->second = rank;
        making = MAKING_AGAIN;
    }
    return id;
}

bool CLangHyperModelHandler::IsMaker(int idModel, int rank)
{
    CReadHold hold(m_lock);
    const auto maker = m_mapMakerRank.find(idModel);
    return maker == m_mapMakerRank.end() || maker->second == rank;
}

bool CLangHyperModelHandler::RenewModel(int idModel)
{
    CWriteHold hold(m_lock);
    return m_pHyperModel != nullptr && m_pHyperModel->RenewModel(idModel);
}

CTorvaModel* CLangHyperModelHandler::GetModel(int idModel)
{
    CWriteHold hold(m_lock);
    return m_pHyperModel != nullptr ? &m_pHyperModel->GetModel(idModel, false) : nullptr;
}

bool CLangHyperModelHandler::SaveModel(int idModel)
{
    CWriteHold hold(m_lock);
    return m_pHyperModel != nullptr && m_pHyperModel->SaveModel(idModel);
}

bool CLangHyperModelHandler::UnloadModel(int idModel)
{
    if (idModel == -1)
        return false;
    CWriteHold hold(m_lock);
    return m_pHyperModel != nullptr && m_pHyperModel->UnloadModel(idModel);
}

bool CLangHyperModelHandler::OpenWorkspace(const CTorvaLanguageMgr& languages, const CStdPath& dir)
{
    CWriteHold hold(m_lock);
    if (m_pHyperModel == nullptr)
        return false;
    const bool ok = m_pHyperModel->OpenWorkspace(languages, dir);
    RebuildModelLocks();
    return ok;
}

bool CLangHyperModelHandler::SaveWorkspace(const CStdPath& dir)
{
    // Saving sets the workspace's stream identity and its error text, so it
    // writes: the write lock, not the read lock.
    CWriteHold hold(m_lock);
    return m_pHyperModel != nullptr && m_pHyperModel->SaveWorkspace(dir);
}

// ============================================================================
// Queries
// ============================================================================

int CLangHyperModelHandler::GetModelCount()
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetModelCount() : 0;
}

bool CLangHyperModelHandler::GetModelPath(int idModel, CStdPath& path)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr && m_pHyperModel->GetModelPath(idModel, path);
}

void CLangHyperModelHandler::GetModelIds(CStdArray<int>& ids, int idLanguage, bool bSort)
{
    CReadHold hold(m_lock);
    if (m_pHyperModel != nullptr)
        m_pHyperModel->GetModelIds(ids, idLanguage, bSort);
    else
        ids.RemoveAll();
}

int CLangHyperModelHandler::GetModelLanguageId(int idModel)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetModelLanguageId(idModel) : -1;
}

int CLangHyperModelHandler::GetModelLanguageIndex(int idModel)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetModelLanguageIndex(idModel) : -1;
}

bool CLangHyperModelHandler::IsKeptLoaded(int idModel)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr && m_pHyperModel->IsKeptLoaded(idModel);
}

int CLangHyperModelHandler::GetGlobalObjectId(int idModel, int idObject)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetGlobalObjectId(idModel, idObject) : -1;
}

int CLangHyperModelHandler::GetGlobalSymbolId(int idModel, int idSymbol)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetGlobalSymbolId(idModel, idSymbol) : -1;
}

int CLangHyperModelHandler::GetGlobalValueId(int idModel, int idValue)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetGlobalValueId(idModel, idValue) : -1;
}

CStdString CLangHyperModelHandler::GetGlobalValueText(int idGlobalValue)
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetValueTable().GetValueText(idGlobalValue) : CStdString();
}

CStdPath CLangHyperModelHandler::GetWorkspacePath()
{
    CReadHold hold(m_lock);
    return m_pHyperModel != nullptr ? m_pHyperModel->GetWorkspaceDir() : CStdPath();
}

void CLangHyperModelHandler::CopyLanguageMgr(CTorvaLanguageMgr& target)
{
    CReadHold hold(m_lock);
    if (m_pHyperModel != nullptr)
        m_pHyperModel->CopyLanguageMgr(target);
}

void CLangHyperModelHandler::GetMdlCommand(CTorvaMdlCommand& out)
{
    CReadHold hold(m_lock);
    if (const CLangHyperModel* p = dynamic_cast<const CLangHyperModel*>(m_pHyperModel))
        p->GetMdlCommand(out);
    else
        out = CTorvaMdlCommand();
}

CTorvaLinkerView* CLangHyperModelHandler::GetLinkerView() const
{
    return m_pHyperModel != nullptr ? m_pHyperModel->GetLinkerView() : nullptr;
}

int CLangHyperModelHandler::GetModelLockCount()
{
    CReadHold hold(m_lock);
    return m_apModelLocks.GetSize();
}

// ============================================================================
// Model locks
// ============================================================================

CLangModelRwLock& CLangHyperModelHandler::GetModelLock(int index)
{
    CLangModelRwLock* p = nullptr;
    {
        CReadHold hold(m_lock);
        if (index >= 0 && index < m_apModelLocks.GetSize())
            p = m_apModelLocks.GetData()[index];
    }
    // Thrown after the handler lock is released.
    if (p == nullptr)
        throw CInvalidArgException();
    return *p;
}

void CLangHyperModelHandler::ReadLockModel(int index)
{
    GetModelLock(index).LockRead();
}

void CLangHyperModelHandler::WriteLockModel(int index)
{
    GetModelLock(index).LockWrite();
}

void CLangHyperModelHandler::ReadUnlockModel(int index)
{
    GetModelLock(index).UnlockRead();
}

void CLangHyperModelHandler::WriteUnlockModel(int index)
{
    GetModelLock(index).UnlockWrite();
}

// ============================================================================
// CLangModelLock
// ============================================================================

CLangModelLock::CLangModelLock(CLangHyperModelHandler& handler, int index, bool bWrite)
    : m_bWrite(bWrite), m_index(index), m_pHandler(&handler)
{
    if (bWrite)
        handler.WriteLockModel(index);
    else
        handler.ReadLockModel(index);
}

CLangModelLock::~CLangModelLock()
{
    if (m_pHandler == nullptr)
        return;
    if (m_bWrite)
        m_pHandler->WriteUnlockModel(m_index);
    else
        m_pHandler->ReadUnlockModel(m_index);
    m_pHandler = nullptr;
}
