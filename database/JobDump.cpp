/*
 * Writes the models of a workspace into table files through the database loader, then compiles the
 * query script beside them. Execute checks the groups and links, opens the workspace on the shared
 * hyper model, configures the loader and hands over to Dump. Dump runs a pipe in which
 * ProduceItems prepares models by index and ConsumeItem writes and frees them. Unused copybooks
 * are registered after that, before the loader finishes, and the queries come last because they
 * take over the loader's name map. SetGroups and SetLinks have to be called before Execute, which
 * stops with an error without them.
 */
#include "database/JobDump.h"

#include "base/StdPipe.h"
#include "base/StdTextFile.h"
#include "database/DbEnhancedQueries.h"
#include "database/DbLoader.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"

#include <cmath>
#include <new>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// The line of an include-usage report after which the copybooks follow.
constexpr const char* REPORT_LIST_HEADER = "[Relative Path]";
// The report of a language, named after its display name.
constexpr const char* USAGE_REPORT_FORMAT = "%s_IUR.txt";
// Kept in lower case, because CompileQueries lowers a path's extension before comparing it with
// this one.
constexpr const char* QUERY_FILE_EXTENSION = "enh";

bool IsCancelled()
{
    return Store().IsCancelRequested();
}

} // namespace

CJobDump::CJobDump()
{
    // Virtual dispatch inside a constructor would reach this class's version anyway; the qualified
    // call makes that plain.
    CJobDump::Reset();
}

CJobDump::~CJobDump() = default;

// Restores the values of the member initialisers. The three linked objects are only forgotten, not
// deleted, so SetLinks is needed again before the next Execute.
void CJobDump::Reset()
{
    CKivJob::Reset();
    m_bDuplication = true;
    m_bObfuscation = false;
    m_bPropagation = false;
    m_bUnusedCopybooks = true;
    m_nIndustry = 3;
    m_nProjectNumber = 0;
    m_baseDirectory = m_queries = CStdPath();
    m_strProjectName.Empty();
    m_pLanguages = nullptr;
    m_pHyperModel = nullptr;
    m_pLoader = nullptr;
    m_nWritten = m_nFailed = 0;
}

// The order of the outputs matters: output 0 is used as the folder of the table files and the
// query file, output 1 as the folder of the usage reports.
void CJobDump::SetGroups(const CKivOptionPath& input, const CKivOptionPath& output, const CKivOptionPath& logging)
{
    AddInput(input);
    AddOutput(output);
    AddOutput(logging);
}

// The job keeps the bare pointers, so the three objects must outlive the run.
void CJobDump::SetLinks(CTorvaLanguageMgr* pLanguages, CLangHyperModel* pHyperModel, CDbLoader* pLoader,
                        const CStdPath& baseDirectory, const CStdPath& queries)
{
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
    m_pLoader = pLoader;
    m_baseDirectory = baseDirectory;
    m_queries = queries;
}

void CJobDump::SetSwitches(bool bObfuscation, bool bDuplication, bool bPropagation, bool bUnusedCopybooks)
{
    m_bObfuscation = bObfuscation;
    m_bDuplication = bDuplication;
    m_bPropagation = bPropagation;
    m_bUnusedCopybooks = bUnusedCopybooks;
}

void CJobDump::SetProject(int nNumber, const CStdString& name, int nIndustry)
{
    m_nProjectNumber = nNumber;
    m_strProjectName = name;
    m_nIndustry = nIndustry;
}

// ---- execution -----------------------------------------------------------------------------------

// True when the hyper model is open on the workspace file of the folder.
// Looking for a workspace file points the hyper model at the folder looked
// in, so it is pointed back at its own folder afterwards.
static bool IsWorkspaceOf(CTorvaHyperModel& hyperModel, const CStdPath& dir)
{
    // Taken before the first lookup, since the lookups below move the hyper model to another
    // folder.
    const CStdPath openDir = hyperModel.GetWorkspaceDir();
    const CStdPath openFile = hyperModel.FindWorkspaceFile(openDir);
    const CStdPath wantedFile = hyperModel.FindWorkspaceFile(dir);
    hyperModel.FindWorkspaceFile(openDir);
    // Without the test for an empty path, two folders that both lack a workspace file could
    // compare as equal.
    return !openFile.IsEmpty() && openFile.IsEqual(wantedFile);
}

int CJobDump::Execute()
{
    // Cleared for each run, so the counts don't add up when the same job object is executed again.
    m_nWritten = m_nFailed = 0;
    if (GetOutputCount() < 1)
    {
        Store().Error("%s", "No output is specified!");
        return KIVJOB_ERROR;
    }
    if (GetInputCount() < 1)
    {
        Store().Error("%s", "No input is specified!");
        return KIVJOB_ERROR;
    }
    if (!CheckIo())
    {
        Store().Error("%s", "I/O integrity error!");
        return KIVJOB_ERROR;
    }
    if (m_pHyperModel == nullptr || m_pLanguages == nullptr)
    {
        Store().Error("%s", "No hyper model is set!");
        return KIVJOB_ERROR;
    }
    if (m_pLoader == nullptr)
    {
        Store().Error("%s", "No loader is set!");
        return KIVJOB_ERROR;
    }
    const CStdPath input = GetGroupPath(GetInput(0));
    // A job before this one may have left the hyper model open on another
    // workspace (a convert job leaves it on the conversion's copy, with its
    // Java targets): the database holds the workspace of the input folder.
    if (m_pHyperModel->GetModelCount() > 0 && !IsWorkspaceOf(*m_pHyperModel, input))
        m_pHyperModel->Reset();
    if (!m_pHyperModel->OpenWorkspace(*m_pLanguages, input))
    {
        // When the hyper model gives no reason, the message names the folder instead, so that the
        // log doesn't get an empty error.
        const CStdString reason = m_pHyperModel->GetLastError();
        if (reason.IsEmpty())
            Store().Error("No workspace in '%s'!", input.GetHostText().GetString());
        else
            Store().Error("%s", reason.GetString());
        return KIVJOB_ERROR;
    }
    const CStdPath output = GetGroupPath(GetOutput(0));
    if (!ConfigureLoader(output))
        return KIVJOB_ERROR;
    // The total for the progress display; ProduceItems calls AddFile once for each model it
    // reaches.
    SetFileCount(m_pHyperModel->GetModelCount());
    Store().Notify("%s", "Dump hypermodel...");
    return Dump();
}

// Everything is handed over before Create is called. On failure the loader's own text is logged
// and Execute ends with an error before a model is fetched.
bool CJobDump::ConfigureLoader(const CStdPath& outputDirectory)
{
    CDbLoader& loader = *m_pLoader;
    loader.SetHyperModel(m_pHyperModel);
    loader.SetScriptsAppend(false);
    loader.SetObfuscation(m_bObfuscation);
    loader.SetDuplication(m_bDuplication);
    // The propagation analysis only completes addresses in this edition.
    loader.SetPropagation(false);
    loader.SetBaseDirectory(m_baseDirectory);
    loader.SetOutputDirectory(outputDirectory);
    // Copies, because SetFileName changes the path it is called on. An output folder "out" gives
    // "out/create.sql" and "out/indices.sql".
    CStdPath create(outputDirectory), indices(outputDirectory);
    create.SetFileName(CREATE_SCRIPT);
    indices.SetFileName(INDEX_SCRIPT);
    loader.SetScriptPaths(create, indices);
    loader.SetProject(m_nProjectNumber, m_strProjectName, m_nIndustry);
    if (loader.Create())
        return true;
    Store().Error("Can't create loader: %s.", loader.GetLastError().GetString());
    return false;
}

int CJobDump::Dump()
{
    // A model fetched never evicts another: each is released by the
    // consumer once written.
    m_pHyperModel->SetCacheLimit(false);
    CStdPipe pipe;
    if (!pipe.Run(this, &CJobDump::ProduceItems, &CJobDump::ConsumeItem, PIPE_CAPACITY))
        Store().Error("%s", pipe.GetError().GetString());
    // Also done for a cancelled dump, before the loader is either abandoned or finished.
    m_pLoader->ReleaseDeferred();
    if (!IsCancelled() && m_bUnusedCopybooks)
        DumpUnusedCopybooks();
    // Asked a second time, as the request may have come while the usage reports were being read. A
    // cancelled dump takes the Abandon path, never Finish, and compiles no queries.
    if (IsCancelled())
    {
        m_pLoader->Abandon();
        return KIVJOB_CANCELLED;
    }
    // The result is kept rather than tested at once, so the phase times are logged for a failed
    // finish too.
    const bool bFinished = m_pLoader->Finish();
    LogPhases();
    if (!bFinished)
    {
        Store().Error("Loader finalization failed: %s", m_pLoader->GetLastError().GetString());
        return KIVJOB_ERROR;
    }
    return CompileQueries(GetGroupPath(GetOutput(0)));
}

void CJobDump::LogPhases() const
{
    for (int iPhase = 0; iPhase < DBPHASE_TIMER_COUNT; ++iPhase)
    {
        const char* pszText = CDbLoader::GetPhaseText(iPhase);
        const double seconds = m_pLoader->GetPhaseSeconds(iPhase);
        // A phase without a text or with NaN as its time gets no line. A time of 1.5 is logged as
        // "1.500 s".
        if (pszText != nullptr && !std::isnan(seconds))
            Store().Notify("Dump phase '%s': %.3f s", pszText, seconds);
    }
}

void CJobDump::ProduceItems(CStdPipe* pPipe, void* pContext)
{
    // The context is the job that Dump passed to Run; the pipe's callbacks are static and reach
    // the members through it.
    CJobDump& job = *static_cast<CJobDump*>(pContext);
    const int nModels = job.m_pHyperModel->GetModelCount();
    for (int i = 0; i < nModels; ++i)
    {
        if (IsCancelled())
            return;
        CStdPath path;
        if (!job.m_pLoader->GetModelPath(i, path))
        {
            Store().Error("Can't get path of model (%d)", i);
            return;
        }
        job.AddFile(path);
        // The nothrow form turns a lack of memory into a null pointer that can be logged here,
        // instead of an exception leaving the callback.
        SDbDumpItem* pItem = new (std::nothrow) SDbDumpItem();
        if (pItem == nullptr)
        {
            Store().Error("Can't allocate memory for model (%d)", i);
            return;
        }
        pItem->idModel = i;
        // Ownership splits here: a pushed item belongs to ConsumeItem, which deletes it, so it
        // must not be touched after Push. An item that isn't pushed is deleted by the producer.
        if (job.m_pLoader->PrepareModel(*pItem) == DBMODEL_DONE)
            pPipe->Push(pItem);
        else
            delete pItem;
    }
}

void CJobDump::ConsumeItem(void* pItem, void* pContext)
{
    CJobDump& job = *static_cast<CJobDump*>(pContext);
    SDbDumpItem* pDumpItem = static_cast<SDbDumpItem*>(pItem);
    if (job.m_pLoader->LoadModel(*pDumpItem) == DBMODEL_DONE)
        ++job.m_nWritten;
    else
    {
        ++job.m_nFailed;
        Store().Error("Can't save model: %s", job.m_pLoader->GetLastError().GetString());
    }
    // Reached for written and failed models alike, so each consumed item is freed exactly once.
    delete pDumpItem;
}

// ---- copybooks no program uses -----------------------------------------------------------------------

void CJobDump::DumpUnusedCopybooks()
{
    // Without the second output there is no report folder, and the step is skipped without a
    // message.
    if (GetOutputCount() < 2)
        return;
    const CStdPath reports = GetGroupPath(GetOutput(1));
    const CTorvaLanguageMgr& languages = m_pHyperModel->GetLanguageMgr();
    for (int i = 0; i < languages.GetCount() && !IsCancelled(); ++i)
    {
        CStdPath report(reports);
        report.SetFileName(
            CStdString::StdFormat(USAGE_REPORT_FORMAT, languages.GetLanguage(i)->GetDisplayName().GetString()));
        // A language without a report is passed over and is not an error.
        if (report.Exists())
            RegisterUnusedCopybooks(report, i);
    }
}

// Reads the lines after the list header as a path, a semicolon and a number, and registers the
// paths whose number is 0. The line "copy/A.cpy";0 gives the path copy/A.cpy below the base
// directory and is registered; with ;3 it only counts as progress. Returns how many were
// registered, and 0 for an unreadable report.
int CJobDump::RegisterUnusedCopybooks(const CStdPath& report, int iLanguage)
{
    CStdTextFile file;
    if (!file.Read(report, false, true))
    {
        Store().Error("Can't read %s", report.GetHostText().GetString());
        return 0;
    }
    const int nLines = file.GetLineCount();
    int first = 0;
    while (first < nLines && !file.GetLine(first).StartsWith(REPORT_LIST_HEADER))
        ++first;
    // Steps past the header and detects a missing one. With 10 lines and no header, first goes
    // from 10 to 11 and the method returns. With the header on the last line it goes from 9 to 10,
    // and the loop below has nothing to do.
    if (++first > nLines)
        return 0;
    Store().Notify("%s", "Dump unused copybooks...");
    SetFileCount(nLines - first);
    int nRegistered = 0;
    for (int n = first; n < nLines && !IsCancelled(); ++n)
    {
        const CStdString line = file.GetLine(n);
        // The last semicolon is the separator, so a path that contains semicolons stays whole.
        const int separator = line.ReverseFindChar(';');
        if (separator < 0)
            continue;
        CStdString relative = line.Left(separator);
        relative.TrimChars(" \t\"");
        CStdPath path(m_baseDirectory);
        path.Append(CStdPath(relative));
        AddFile(path);
        if (line.Mid(separator + 1).ToInt() == 0)
        {
            m_pLoader->RegisterUnusedCopybook(path, iLanguage);
            ++nRegistered;
        }
    }
    return nRegistered;
}

// ---- the query file ----------------------------------------------------------------------------------

int CJobDump::CompileQueries(const CStdPath& outputDirectory)
{
    // A script that is already compiled is loaded as it is, and any other extension is read as SQL
    // text. Both ways lead through the same steps below.
    CDbEnhancedQueries queries;
    CStdString extension = m_queries.GetExtension();
    extension.MakeLower();
    if (extension == QUERY_FILE_EXTENSION)
    {
        if (!queries.LoadFile(m_queries))
        {
            Store().Error("%s", queries.GetError().GetString());
            return KIVJOB_ERROR;
        }
    }
    else if (!queries.ReadSql(m_queries))
    {
        Store().Error("Can't read queries: %s", queries.GetError().GetString());
        return KIVJOB_ERROR;
    }
    queries.SetFlag(m_bObfuscation);
    queries.CopyMapFrom(m_pLoader->GetNameMap());
    queries.ObfuscateQueries();
    CStdPath target(outputDirectory);
    // Keeps the script's name and changes folder and extension: "Main.sql" becomes "Main.enh" in
    // the output folder, the name that CJobEnhance::Check builds too.
    target.SetFileName(m_queries.GetFileName());
    target.SetExtension(QUERY_FILE_EXTENSION);
    if (!queries.SaveFile(target))
    {
        Store().Error("%s", queries.GetError().GetString());
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}
