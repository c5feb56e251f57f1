// CDbLoader: settings, the tables and their scripts, the workspace access
// of the two dump threads, and the finish.
#include "database/DbLoader.h"

#include "database/BmsLoader.h"
#include "database/DbMetricsEngine.h"
#include "database/DbModuleCodeDuplication.h"
#include "database/DbModulePropagation.h"
#include "database/JclLoader.h"
#include "database/SqlLoader.h"

#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaLoader.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangLanguage.h"
#include "base/StdTextFile.h"
#include "platform/HostMemory.h"
#include "shell/core/KivRunTimeInfo.h"

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

const char* const s_industries[] = {"Banking", "Insurrance", "Retail", "Other"};
constexpr int INDUSTRY_COUNT = static_cast<int>(sizeof(s_industries) / sizeof(s_industries[0]));

// Every table keeps its file open while the models stream past: the
// process may need more open files than a default limit gives.
constexpr rlim_t OPEN_FILES_WANTED = 2048;

// The buffer of every table while the finish appends its last rows, after
// the buffers of the model rows were flushed and freed.
constexpr int FINISH_BUFFER = 1000;

// Capacities reserved from the model count n: n * 2^(8 - log10 n), at most
// this many.
constexpr double CAPACITY_HINT_MAX = 1000000.0;
constexpr double CAPACITY_HINT_EXPONENT = 8.0;

// Raises only the soft limit and no higher than the hard one: from a soft limit of 1024, a hard
// limit of 4096 gives 2048 and one of 1500 gives 1500. A limit that cannot be read or is already
// high enough stays as it is.
void RaiseOpenFileLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= OPEN_FILES_WANTED)
        return;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? OPEN_FILES_WANTED : std::min(OPEN_FILES_WANTED, limit.rlim_max);
    setrlimit(RLIMIT_NOFILE, &limit);
}

// The factor halves with each tenfold rise in models: 100 models give 100 * 2^6 = 6400, 10000 give
// 10000 * 2^4 = 160000, and 1000000 would give 4000000 and is cut to 1000000. Zero or fewer models
// return 0 before the logarithm is taken.
int CapacityHint(int nModels)
{
    if (nModels <= 0)
        return 0;
    const double n = nModels;
    return static_cast<int>(std::min(CAPACITY_HINT_MAX, n * std::pow(2.0, CAPACITY_HINT_EXPONENT - std::log10(n))));
}

} // namespace

const char* CDbLoader::GetIndustryName(int nIndex)
{
    return nIndex >= 0 && nIndex < INDUSTRY_COUNT ? s_industries[nIndex] : "";
}

CDbLoader::CDbLoader()
{
    // Qualified because a virtual call in a constructor reaches no override of a derived class
    // anyway. Clear also sets defaults the member initializers lack, such as the owner "dbo".
    CDbLoader::Clear();
}

CDbLoader::~CDbLoader()
{
    DeleteTables();
}

CStdString CDbLoader::GetOrgSourcePath(int idOrgSource) const
{
    return idOrgSource >= 0 && idOrgSource < m_orgSourcePaths.GetSize() ? m_orgSourcePaths.GetAt(idOrgSource)
                                                                        : CStdString();
}

CTorvaLoader* CDbLoader::CreateLanguageLoader(const CTorvaLanguage& language) const
{
    switch (language.GetLanguageId())
    {
    case TORVA_LANGUAGE_SQL:
        return new CSqlLoader();
    case TORVA_LANGUAGE_JCL:
        return new CJclLoader();
    case TORVA_LANGUAGE_BMS:
        return new CBmsLoader();
    default:
        return CTorvaHyperLoader::CreateLanguageLoader(language);
    }
}

void CDbLoader::Clear()
{
    CTorvaHyperLoader::Clear();
    // A model handed back stays with its workspace, which owns it.
    {
        std::lock_guard<std::mutex> lock(m_deferredLock);
        m_aidDeferred.clear();
    }
    m_pHyper = nullptr;
    m_pMetrics.reset();
    m_bScriptsAppend = m_bObfuscation = false;
    m_bDuplication = m_bPropagation = true;
    // Index 3 is "Other" in s_industries.
    m_nIndustry = 3;
    m_nProjectNumber = 0;
    m_strOwner = "dbo";
    m_strProjectName.Empty();
    m_baseDir = m_createScript = m_indexScript = m_outputDir = CStdPath();
    m_strError.Empty();
    DeleteTables();
    m_extraTable.Reset();
    m_hashCodes.Reset();
    m_nFailedRows = 0;
    m_nRowsWritten = 0;
    m_nNextLocation = 0;
    m_nDataCarriers = 0;
    m_nSequenceOffset = m_nOrgSequences = 0;
    ReleaseWorkingState();
}

// Shared by Clear, Finish and Abandon. It leaves m_apTables alone, since Finish still takes the
// scripts from the table objects afterwards.
void CDbLoader::ReleaseWorkingState()
{
    DeleteLoaders();
    m_languageTableNames.RemoveAll();
    m_aiLanguageTables.RemoveAll();
    m_aObjectPositions.RemoveAll();
    m_orgSourcePaths.RemoveAll();
    m_words.RemoveAll();
    m_abDataTypesWritten.RemoveAll();
    m_abIdentifier.RemoveAll();
    m_aAliasNames.RemoveAll();
    m_anTransferIds.RemoveAll();
    m_anModelOrgSource.RemoveAll();
    m_aActuals.RemoveAll();
    m_aFormals.RemoveAll();
    m_commentTexts.RemoveAll();
    m_anCommentCounts.RemoveAll();
    m_anCommentSources.RemoveAll();
    m_anSequencesPerSource.RemoveAll();
    m_processedSources.RemoveAll();
    m_aiCallTreeLanguages.RemoveAll();
    m_startUnits.RemoveAll();
    m_rootStartUnits.RemoveAll();
    m_anEdgeCallers.RemoveAll();
    m_anEdgeCallees.RemoveAll();
    m_anRunOfStart.RemoveAll();
    m_aRuns.RemoveAll();
}

void CDbLoader::SetHyperModel(CLangHyperModel* pHyperModel)
{
    CTorvaHyperLoader::SetHyperModel(pHyperModel);
    // Stored after the base call, so that a Clear run inside that call cannot set the pointer back
    // to null.
    m_pHyper = pHyperModel;
}

void CDbLoader::SetScriptPaths(const CStdPath& create, const CStdPath& indices)
{
    m_createScript = create;
    m_indexScript = indices;
}

void CDbLoader::SetProject(int nNumber, const CStdString& name, int nIndustry)
{
    m_nProjectNumber = nNumber;
    m_strProjectName = name;
    m_nIndustry = nIndustry;
}

// ---- tables ------------------------------------------------------------------------------------

void CDbLoader::DeleteTables()
{
    for (CDbTable* pTable : m_apTables)
        delete pTable;
    m_apTables.RemoveAll();
}

// Returns -1 when memory is short; GetTable turns that index into the extra table, so callers can
// go on without a check.
int CDbLoader::NewTable()
{
    CDbTable* pTable = new (std::nothrow) CDbTable();
    if (pTable == nullptr)
        return -1;
    return m_apTables.Add(pTable);
}

CDbTable& CDbLoader::GetTable(int index)
{
    return index >= 0 && index < m_apTables.GetSize() ? *m_apTables[index] : m_extraTable;
}

// The prefix goes on before the mapping, so the map sees the full name, "Tbl_Words" for "Words".
// On failure the error is reported and the table is returned all the same, which lets
// DbDefineTable be chained to the call.
CDbTable& CDbLoader::CreateTable(CDbTable& table, const CStdString& name, int nBuffer)
{
    CStdString full = CStdString("Tbl_") + name;
    if (m_bObfuscation)
        full = m_nameMap.MapName(full);
    if (!table.Create(full, m_outputDir, nBuffer))
        Store().Error("Can't create table %s (#table = %d): %s", full.GetString(), m_apTables.GetSize(),
                      table.GetError().GetString());
    return table;
}

int CDbLoader::AppendTable(const SDbTableSpec& spec)
{
    const int index = NewTable();
    CDbTable& table = CreateTable(GetTable(index), CStdString(spec.pszName), spec.nBuffer);
    if (!DbDefineTable(table, spec))
        Store().Error("Table %s has a description the schema does not read!", table.GetName().GetString());
    if (m_bObfuscation)
        RegisterTableNames(index);
    return index;
}

// The mapped names are not used here: the calls enter the column and index names into the map,
// which WriteScripts later applies to the script texts.
void CDbLoader::RegisterTableNames(int index)
{
    CDbTable& table = GetTable(index);
    for (int i = 0; i < table.GetColumnCount(); ++i)
        m_nameMap.MapName(table.GetColumn(i).strName);
    for (int i = 0; i < table.GetIndexCount(); ++i)
        m_nameMap.MapName(table.GetIndex(i).strName);
}

void CDbLoader::DefineTables()
{
    int nCore = 0;
    const SDbTableSpec* pCore = DbGetCoreTables(nCore);
    DeleteTables();
    for (int i = 0; i < nCore; ++i)
        NewTable();
    // The files are made in the order of creation, the tables keep their
    // index order.
    CStdArray<int> order;
    for (int i = 0; i < nCore; ++i)
        order.Add(i);
    // With iCreated values 2, 0, 1 the order becomes 1, 2, 0: the file of table 1 is made first,
    // while each table stays at its own index.
    std::sort(order.begin(), order.end(), [pCore](int a, int b) { return pCore[a].iCreated < pCore[b].iCreated; });
    for (int i : order)
    {
        CDbTable& table = CreateTable(GetTable(i), CStdString(pCore[i].pszName), pCore[i].nBuffer);
        DbDefineTable(table, pCore[i]);
    }
    // The hash codes stay outside m_apTables, so they have no table index and WriteScripts does
    // not see them.
    if (m_bDuplication)
    {
        const SDbTableSpec& hash = DbGetHashCodesTable();
        DbDefineTable(CreateTable(m_hashCodes, CStdString(hash.pszName), hash.nBuffer), hash);
    }
    if (m_nameMap.IsObfuscated())
        for (int i = 0; i < m_apTables.GetSize(); ++i)
            RegisterTableNames(i);
}

// m_nRowsWritten goes up before the write, so it counts failed rows too, and m_nFailedRows tells
// how many those were. m_strError keeps only the latest failure.
bool CDbLoader::PutRow(int iTable, const CDbField* const* row, int nCount)
{
    ++m_nRowsWritten;
    if (GetTable(iTable).SetRow(row, nCount))
        return true;
    ++m_nFailedRows;
    m_strError.Format("Table %s: a row could not be written", GetTable(iTable).GetName().GetString());
    return false;
}

// ---- a dump ------------------------------------------------------------------------------------

bool CDbLoader::Create()
{
    if (m_pHyper == nullptr)
    {
        m_strError = "No hyper model is set!";
        return false;
    }
    // Must come before DefineTables, which opens a file for every core table.
    RaiseOpenFileLimit();
    // Each dump's log tells its own phases.
    m_aTimers.fill(CStdTimeIt());
    m_nameMap.SetObfuscation(m_bObfuscation);
    const int nModels = m_pHyper->GetModelCount();
    const int nLanguages = m_pHyper->GetLanguageMgr().GetCount();
    m_abDataTypesWritten.SetSize(nLanguages);
    m_aAliasNames.SetSize(nLanguages);
    m_anSequencesPerSource.SetSize(nModels);
    m_anTransferIds.SetSize(nModels);
    m_anModelOrgSource.SetSize(nModels);
    // 0 is a valid OrgSrcId, so a model not yet written is marked -1.
    for (int& id : m_anModelOrgSource)
        id = -1;
    m_words.SetCaseSensitive(false);
    // DefineTables begins by deleting every table, so it has to run before CreateLoaders, whose
    // loaders append theirs behind the core ones.
    DefineTables();
    ReserveCapacities();
    CreateLoaders();
    m_pMetrics = std::make_unique<CDbMetricsEngine>();
    m_pMetrics->SetLoader(this);
    m_pMetrics->SetProject(m_nProjectNumber, m_strProjectName, CStdString(GetIndustryName(m_nIndustry)));
    m_pMetrics->Init(m_pHyper);
    return true;
}

void CDbLoader::ReserveCapacities()
{
    const int nHint = CapacityHint(m_pHyper->GetModelCount());
    if (nHint > 0)
    {
        m_anCommentCounts.AddCapacity(nHint);
        m_anCommentSources.AddCapacity(nHint);
        m_commentTexts.Reserve(nHint);
    }
    int nPrograms = 0;
    for (int id = 0; id < m_pHyper->GetModelCount(); ++id)
    {
        // The cast yields null for a model without a language or with one of another class; such
        // models do not count as programs.
        const auto* pLanguage = dynamic_cast<const CLangLanguage*>(m_pHyper->GetModelLanguage(id));
        nPrograms += pLanguage != nullptr && pLanguage->GetCategory() == 1 ? 1 : 0;
    }
    if (nPrograms > 0)
    {
        m_anEdgeCallers.AddCapacity(nPrograms);
        m_anEdgeCallees.AddCapacity(nPrograms);
        m_aActuals.AddCapacity(2 * nPrograms);
        m_aFormals.AddCapacity(nPrograms);
    }
}

// Holds the workspace lock for the whole load, so the other thread would wait in ReleaseModel or
// GetModelPath, but not in DeferRelease. The reason for a failure goes to the caller's string,
// because m_strError belongs to the consumer thread.
CLangModel* CDbLoader::FetchModel(int idModel, CStdString& error)
{
    std::lock_guard<std::mutex> lock(m_workspaceLock);
    UnloadDeferred();
    if (m_pHyper == nullptr || !m_pHyper->IsValidModelId(idModel))
    {
        error.Format("Model id (%d) is invalid!", idModel);
        return nullptr;
    }
    CLangModel& model = m_pHyper->GetModel(idModel);
    // The dump only reads: the model must never be written back.
    m_pHyper->SetModelChanged(idModel, false);
    // GetModel hands out a reference even when the loading failed, so success is tested on the
    // workspace afterwards.
    if (!m_pHyper->IsModelLoaded(idModel))
    {
        error = m_pHyper->GetLastError();
        error.TrimRight();
        return nullptr;
    }
    return &model;
}

void CDbLoader::ReleaseModel(int idModel)
{
    std::lock_guard<std::mutex> lock(m_workspaceLock);
    if (m_pHyper != nullptr && m_pHyper->IsModelLoaded(idModel))
    {
        m_pHyper->SetModelChanged(idModel, false);
        m_pHyper->UnloadModel(idModel);
    }
}

// Takes only the list's own lock, which is held just for the push here and the swap in
// UnloadDeferred, so the consumer does not wait for a model to load.
void CDbLoader::DeferRelease(int idModel)
{
    std::lock_guard<std::mutex> lock(m_deferredLock);
    m_aidDeferred.push_back(idModel);
}

void CDbLoader::ReleaseDeferred()
{
    std::lock_guard<std::mutex> lock(m_workspaceLock);
    UnloadDeferred();
}

// The caller must already hold m_workspaceLock; std::mutex is not recursive, so it cannot be taken
// again here. Code that needs both locks takes the workspace lock first, since the opposite order
// could deadlock with this one.
void CDbLoader::UnloadDeferred()
{
    std::vector<int> ids;
    {
        std::lock_guard<std::mutex> lock(m_deferredLock);
        // Swapping empties the shared list at once, so the unloads run without m_deferredLock.
        ids.swap(m_aidDeferred);
    }
    // An id handed back twice is unloaded once: the second time the model is no longer loaded.
    for (int idModel : ids)
        if (m_pHyper != nullptr && m_pHyper->IsValidModelId(idModel) && m_pHyper->IsModelLoaded(idModel))
        {
            m_pHyper->SetModelChanged(idModel, false);
            m_pHyper->UnloadModel(idModel);
        }
}

bool CDbLoader::GetModelPath(int idModel, CStdPath& path)
{
    std::lock_guard<std::mutex> lock(m_workspaceLock);
    return m_pHyper != nullptr && m_pHyper->GetModelPath(idModel, path);
}

// ---- the finish --------------------------------------------------------------------------------

bool CDbLoader::ReopenTables()
{
    m_aObjectPositions.RemoveAll();
    // Every table is closed before the first is reopened, so the buffers of the model rows are
    // given back before the finish buffers are allocated.
    for (CDbTable* pTable : m_apTables)
        pTable->Close();
    // Closed but not opened again: the finish adds no hash codes, and the duplication search needs
    // the completed file.
    m_hashCodes.Close();
    host_memory::ReleaseFreedBlocks();
    for (CDbTable* pTable : m_apTables)
    {
        if (pTable->GetPath().IsEmpty())
            continue;
        // Mode "ab" appends, so the rows written while the models passed are kept.
        if (!pTable->Open(FINISH_BUFFER, "ab"))
        {
            m_strError.Format("Can't reopen table %s: %s", pTable->GetName().GetString(),
                              pTable->GetError().GetString());
            return false;
        }
    }
    return true;
}

void CDbLoader::CloseTables()
{
    for (CDbTable* pTable : m_apTables)
        pTable->Close();
    m_hashCodes.Close();
}

bool CDbLoader::WriteScripts()
{
    CStdString create, indices;
    for (CDbTable* pTable : m_apTables)
    {
        create += pTable->GetCreateScript();
        indices += pTable->GetIndexScript();
    }
    if (m_bObfuscation)
    {
        m_nameMap.RewriteText(create);
        m_nameMap.RewriteText(indices);
    }
    const std::pair<const CStdPath*, const CStdString*> scripts[] = {{&m_createScript, &create},
                                                                     {&m_indexScript, &indices}};
    for (const auto& [pPath, pText] : scripts)
    {
        CStdTextFile file;
        file.SetText(*pText);
        // The create script is written first; if that fails, the index script is not written.
        if (!file.Write(*pPath, false, false, m_bScriptsAppend))
        {
            m_strError = file.GetError();
            return false;
        }
    }
    return true;
}

bool CDbLoader::Finish()
{
    ReleaseDeferred();
    if (!ReopenTables())
        return false;
    if (m_pMetrics != nullptr)
        m_pMetrics->WriteProjectRows();
    // Run units come first because the per-language loaders may use them when they finish.
    Timed(DBPHASE_RUN_UNITS, [this] { BuildRunUnits(); });
    Store().Notify("%s", "Handle language platforms...");
    Timed(DBPHASE_LANGUAGE_TABLES, [this] {
        for (int i = 0; i < GetLoaderCount(); ++i)
            if (CTorvaLoader* pLoader = GetLoader(i); pLoader != nullptr && pLoader->IsActive())
                pLoader->Finish();
    });
    Timed(DBPHASE_PORTFOLIO_ROWS, [this] {
        WriteParameterTransfers();
        WriteSymbols();
        WriteValues();
        WriteCommentStrings();
        WriteWords();
    });
    if (m_bDuplication)
    {
        // Reads and deletes the hash codes; its failures are logged and the
        // finish goes on.
        Timed(DBPHASE_DUPLICATION, [this] {
            CDbModuleCodeDuplication finder;
            finder.Run(this);
        });
    }
    // Completes the data transfers; with propagation on, the memory
    // elements and groups.
    Timed(DBPHASE_PROPAGATION, [this] {
        CDbModulePropagation propagation;
        propagation.Run(this, m_bPropagation);
    });
    // Closing comes after the last step that adds rows; nothing below writes to a table.
    CloseTables();
    ReleaseWorkingState();
    if (m_pHyper != nullptr)
        m_pHyper->Reset();
    RemoveHashCodes();
    // Kept in a variable so that the freed blocks are released even when a script fails.
    const bool bScripts = WriteScripts();
    host_memory::ReleaseFreedBlocks();
    return bScripts;
}

const char* CDbLoader::GetPhaseText(int iPhase) noexcept
{
    switch (iPhase)
    {
// The .def file expands to one case per phase, so a timer number without an entry falls to the
// default. Two entries with the same timer would give a duplicate case label and not compile.
#define DB_LOADER_PHASE(id, timer, text)                                                                               \
    case DBPHASE_##id:                                                                                                 \
        return text;
#include "database/DbLoaderPhases.def"
#undef DB_LOADER_PHASE
    default:
        return nullptr;
    }
}

double CDbLoader::GetPhaseSeconds(int iPhase) const noexcept
{
    // Doubles as the range check for m_aTimers: an index with no phase text, -1 for example,
    // returns NaN before the array is read. NaN stays distinct from 0, a phase that took no time.
    if (GetPhaseText(iPhase) == nullptr)
        return std::nan("");
    return m_aTimers[static_cast<size_t>(iPhase)].Seconds();
}

void CDbLoader::Abandon()
{
    // Handed-back models are unloaded while the loader still has its workspace; unlike Finish, no
    // table is reopened and no portfolio row is written.
    ReleaseDeferred();
    CloseTables();
    ReleaseWorkingState();
    RemoveHashCodes();
}

void CDbLoader::RemoveHashCodes()
{
    // The hash codes are the input of the duplication search and no table
    // of the database: the upload must not find the file.
    m_hashCodes.Close();
    CStdPath path = m_hashCodes.GetPath();
    // An empty path means there is no file to remove.
    if (!path.IsEmpty() && path.Exists())
        path.RemoveFile();
}

// The list is built on the first call and shared afterwards; C++ guarantees that two threads
// calling at once build it only once. It runs from 11 to 251.
const CStdArray<int>& CDbLoader::GetHashMultipliers()
{
    // The 50 smallest primes above 10, found by trial division.
    static const CStdArray<int> s_primes = [] {
        constexpr int COUNT = 50;
        constexpr int FIRST_CANDIDATE = 11;
        CStdArray<int> primes;
        for (int n = FIRST_CANDIDATE; primes.GetSize() < COUNT; ++n)
        {
            bool bPrime = true;
            // A composite n has a divisor no larger than its root; the 1 added covers a root
            // rounded down. For n = 25 the limit is 6 and d = 5 divides; for n = 11 the limit is 4
            // and no d from 2 to 4 does.
            const int limit = static_cast<int>(std::sqrt(static_cast<double>(n))) + 1;
            for (int d = 2; d <= limit && d < n && bPrime; ++d)
                bPrime = n % d != 0;
            if (bPrime)
                primes.Add(n);
        }
        return primes;
    }();
    return s_primes;
}
