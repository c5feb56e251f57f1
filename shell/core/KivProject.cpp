/*
 * Holds the state of a migration project (option tree, project file, job list, exit code) and
 * drives a run of its jobs. Execute creates the jobs, and StartApplication checks and locks the
 * output folders before a job runs. The jobs then run in list order, with an optional branch on a
 * second thread, and StopApplication waits for old output to be deleted before it releases the
 * locks. The accessors address options by path and work on the one tree. Output preparation shares
 * m_lastError and the cached I/O places, so jobs reach it through functions that take a mutex.
 */
#include "shell/core/KivProject.h"

#include "shell/core/KivConsole.h"

#include "base/StdTextFile.h"
#include "base/StdThread.h"
#include "base/StdWildCard.h"
#include "platform/HostFileSystem.h"
#include "platform/HostUnusableNames.h"
#include "shell/core/KivIoStructure.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivOutputRemoval.h"
#include "shell/core/KivProjectFile.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace {

// FindMember appends these names to a group's path to find the option, so they must match the node
// names in the tree exactly. A name that differs raises no error: the getters return false, empty
// text or -1, and the setters change nothing.
const char kSubDirectories[] = "Sub-directories";
const char kIncludeFilter[] = "Include Filter";
const char kExcludeFilter[] = "Exclude Filter";
const char kLanguage[] = "Language";
const char kParserFile[] = "Parser File";
const char kQuickLoad[] = "Quick-load";
const char kCreatePath[] = "Create Path";
const char kCleanupPath[] = "Cleanup Path";
const char kLabel[] = "Label";

// The file that marks a folder as this program's output. Its name does not
// change with the program file's name, so that a renamed program still
// knows its folders.
const char kOutputMarker[] = "VelderMigrix.marker";
// Text for a person who opens the folder. CountOutputEntries recognises the folder by the marker's
// name alone, so this wording can change without old folders becoming unknown.
const char kOutputMarkerText[] =
    "This folder holds output of Velder Migrix. The program empties it at the start of the job that writes it.\n";
// The folders old outputs are moved into to be deleted.
const char kOutputAsidePrefix[] = "VelderMigrix-old-";
const char kOutputAsideText[] =
    "This folder holds old output of Velder Migrix, moved aside to be deleted. The program deletes it.\n";
// A folder that is emptied lies deeper than this (C:\a\b\ has depth 3).
constexpr int kShallowestCleanedDepth = 3;

} // namespace

CKivProject::CKivProject()
{
    // Reset also resets the shell's run-time store, which is shared by the whole program. Creating
    // a project while another one runs would therefore wipe the state of that run.
    Reset();
}

CKivProject::~CKivProject()
{
    DeleteJobs();
}

// The project owns its jobs through raw pointers. The list is emptied after the loop, so a second
// call, such as the destructor's after a Reset, finds nothing left to delete.
void CKivProject::DeleteJobs()
{
    for (CKivJob* pJob : m_jobs)
        delete pJob;
    m_jobs.RemoveAll();
}

// Takes ownership: the job must come from new and be added once, or DeleteJobs would delete it
// twice. Null is dropped here because the loops over m_jobs use each pointer without a test. The
// order of the calls is the order of the run, and the index is what GetJobBranch refers to.
void CKivProject::AddJob(CKivJob* pJob)
{
    if (pJob != nullptr)
        m_jobs.Add(pJob);
}

// Keeps a warning found before a run, when the store would still lose it. Execute resets the store
// first and then moves these texts into it, so each one is shown in one run. Reset drops those not
// yet shown.
void CKivProject::AddRunWarning(const CStdString& text)
{
    m_runWarnings.Add(text);
}

// Hands the report over once: the member is emptied, so a second call returns empty text until a
// report is set again.
CStdString CKivProject::TakeRunReport()
{
    CStdString report = m_runReport;
    m_runReport.Empty();
    return report;
}

// ---- lifecycle --------------------------------------------------------------------

void CKivProject::Reset()
{
    m_bFromCommandLine = false;
    m_bModified = false;
    m_nExitCode = 0;
    m_nType = KIVPRJ_UNDEFINED;
    // Goes through SetFile rather than emptying m_file, so that the anchor of the option tree is
    // emptied with it.
    SetFile(CStdPath());
    m_name.Empty();
    m_description.Empty();
    m_version.Empty();
    for (CStdString& text : m_aboutTexts)
        text.Empty();
    m_tree.RemoveAll();
    DeleteJobs();
    m_bStartFailed = false;
    m_runWarnings.RemoveAll();
    CKivRunTimeInfo::GetShell().ResetShell();
}

int CKivProject::Init(int type, const CStdString& name, const CStdString& description, const CStdString& version)
{
    // Must come before the assignments, since Reset empties the name, the description and the
    // version and sets the type to undefined.
    Reset();
    m_nType = type;
    m_name = name;
    m_description = description;
    m_version = version;
    // A console program always has its console; what a command-line run
    // prints must reach it at once, also when it is piped or redirected.
    std::fflush(stdout);
    std::fflush(stderr);
    std::setvbuf(stdin, nullptr, _IONBF, 0);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return 0;
}

// Sets m_file directly, so the tree's anchor stays as it was until Load or Save calls SetFile. A
// bare name such as "a.prj" is taken to lie in the program's own folder, while "sub/a.prj" is kept
// as given. If the module path can't be found, the bare name stays.
void CKivProject::SetCommandLineFile(const CStdString& text)
{
    m_bFromCommandLine = true;
    m_file = CStdPath(text);
    if (m_file.IsDirectoryEmpty() && !m_file.IsFileNameEmpty())
    {
        CStdPath module;
        if (module.SetModulePath())
            m_file = CStdPath(module.GetDirectory() + m_file.GetFileName());
    }
}

bool CKivProject::Load(const CStdPath& pathIn, CStdString& report)
{
    // The caller may pass the project's own file, which SetDefaults empties.
    const CStdPath path(pathIn);
    report.Empty();
    // The file is read into a tree of its own first. When the reading fails, the project still has
    // its old options and its old file, and only the report has changed.
    CKivOptionTree imported;
    if (!CKivProjectFile::Read(path, m_nType, m_name, m_version, imported, report))
        return false;
    // The tree is rebuilt with its defaults before the merge, so that no value of the project
    // loaded before survives in an option the new file doesn't mention.
    BuildOptionTree();
    SetDefaults();
    CKivProjectFile::Merge(m_tree, imported, report);
    // Must follow SetDefaults, which empties the file and the anchor.
    SetFile(path);
    return true;
}

// A failed save leaves the project with its old file and puts the reason in m_lastError. A
// successful one makes the path the project's file, which also moves the tree's anchor to the new
// folder.
bool CKivProject::Save(const CStdPath& path)
{
    m_lastError.Empty();
    if (!CKivProjectFile::Save(path, m_tree, m_nType, m_name, m_version, m_description, &m_lastError))
        return false;
    SetFile(path);
    return true;
}

// Keeps the file and the tree's anchor in step: the anchor is the full path of the folder that
// holds the project file, or empty when there is no file. Assigning m_file alone would leave the
// tree with the folder of the previous file.
void CKivProject::SetFile(const CStdPath& path)
{
    m_file = path;
    CStdPath folder(path.GetDirectory(), true);
    if (!path.IsEmpty() && !folder.IsRooted())
        folder.MakeAbsolute(CStdPath());
    m_tree.SetAnchor(path.IsEmpty() ? CStdString() : folder.GetFullPath());
}

void CKivProject::BuildOptionTree()
{
    m_tree.CreateRoot();
}

void CKivProject::SetDefaults()
{
    m_bModified = false;
    SetFile(CStdPath());
}

// Adds no job. Execute calls it right after the old jobs are deleted and passes the number of jobs
// then in the list to StartApplication, so all jobs of a run must be added in this call.
void CKivProject::CreateJobs() {}

void CKivProject::StartApplication(int nJobCount)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.StartApplication(nJobCount);
    // Begun before the checks, so that both ways out have a matching end: a refused start goes
    // through StopApplication, which releases whatever was locked up to then.
    m_runLocks.Begin(m_file);
    // Before any job or the application's own start writes anything: an
    // output folder that overlaps the sources or holds the project file
    // would lose them when it is emptied.
    CStdString::CStringArray problems;
    CKivIoStructure::CheckOutputFolders(*this, problems);
    CheckOutputsSet(problems);
    const char* refusal = "No job is run: an output folder may not be an input folder, contain one or lie inside "
                          "one, nor be another output folder or lie inside one that is emptied; one that is emptied "
                          "may not hold the project file, a database file may not lie in an input folder, and a "
                          "job that runs needs its output folders set!";
    // Nor may another run write the folders meanwhile.
    if (problems.IsEmpty())
    {
        // The call fills problems, which are tested again below. Its result only selects the text:
        // true means that no lock file was a link, so a problem comes from another run. If
        // problems stays empty, neither text is printed.
        refusal = LockOutputFolders(problems)
                      ? "No job is run: another run holds an output folder of the project; run it again once that "
                        "run has ended!"
                      : "No job is run: the lock file of an output folder of the project is a link or a file with "
                        "other names; remove it and run again!";
    }
    if (problems.IsEmpty())
    {
        // Only after the locks are held, so a refused run queues nothing for deletion.
        QueueOutputLeftovers();
        return;
    }
    for (const CStdString& problem : problems)
        store.Error("%s", problem.GetString());
    store.Error("%s", refusal);
    // Takes the store out of its running state. This function returns nothing, so Execute learns
    // of the refusal by reading the run state afterwards.
    StopApplication(false);
}

// Locks the output folders that exist at the start, those of the groups first and then the fixed
// ones. A folder that is still missing is passed over and locked by PrepareOutputFolder once it is
// created. The loops go on after a failed lock, so one run reports all folders that are held.
// False means that at least one lock file was a link or had other names.
bool CKivProject::LockOutputFolders(CStdString::CStringArray& problems)
{
    bool bLinked = false;
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(*this, entries);
    for (const SKivIoEntry& entry : entries)
    {
        if (entry.nSubtype == KIVSUB_INPUT || !entry.directory.Exists())
            continue;
        // A folder of someone else's is left as it is: the job that would
        // empty it refuses to.
        bool bMarked = false;
        int nOthers = 0;
        CStdString error;
        // Applies only to folders that are to be emptied. With cleanup on, a folder that holds
        // just notes.txt gives bMarked false and nOthers 1 and gets no lock file. With cleanup
        // off, the same folder is locked.
        if (GetCleanupPath(entry.optionPath) &&
            (!CountOutputEntries(entry.directory, bMarked, nOthers, error) || (!bMarked && nOthers > 0)))
            continue;
        if (!m_runLocks.Lock(entry.directory, GetGroupPathOption(entry.optionPath).GetText(), error, &bLinked))
            problems.Add(error);
    }
    CKivFixedOutputArray fixed;
    CollectFixedOutputs(fixed);
    for (const SKivFixedOutput& output : fixed)
    {
        bool bMarked = false;
        int nOthers = 0;
        CStdString error;
        // Without the test of a cleanup option that the groups have, because PrepareFixedOutput
        // always asks for cleaning.
        if (!output.directory.Exists() || !CountOutputEntries(output.directory, bMarked, nOthers, error) ||
            (!bMarked && nOthers > 0))
            continue;
        if (!m_runLocks.Lock(output.directory, output.name, error, &bLinked))
            problems.Add(error);
    }
    return !bLinked;
}

// Locks a folder when a job prepares it. A folder locked at the start comes through here again, so
// m_runLocks must accept one this run already holds. The reason for a failure goes to m_lastError,
// which the prepare functions hand on to the job.
bool CKivProject::LockOutputFolder(const CStdString& option, const CStdPath& directory)
{
    CStdString error;
    if (m_runLocks.Lock(directory, option, error))
        return true;
    m_lastError = error;
    return false;
}

// Looks at the entries directly in the folder, not below it. The marker and a plain lock file
// don't count as others: a folder with the marker, the lock file, a.csv and a folder sub gives
// bMarked true and nOthers 2. A folder that bears the marker's name is counted as another entry.
// When the listing fails, the result is false and the counts stay at zero, so callers must test
// the result first.
bool CKivProject::CountOutputEntries(const CStdPath& directory, bool& bMarked, int& nOthers, CStdString& error)
{
    bMarked = false;
    nOthers = 0;
    CStdPath dir(directory.GetDirectory(), true);
    CStdPathArray entries;
    if (!dir.ScanDir(entries, "*", CStdPath::SCAN_ALL, false))
    {
        error = dir.GetError();
        return false;
    }
    // An entry whose name holds a backslash is not the program's either.
    std::vector<std::string> unusable;
    CHostUnusableNames::Collect(dir.GetDirectory(), false, unusable);
    // Counted apart because the listing doesn't return these names. Without them, a folder that
    // holds nothing else would pass for an empty one and get the marker.
    nOthers += static_cast<int>(unusable.size());
    for (const CStdPath& entry : entries)
    {
        const bool bFile = entry.IsFilePath();
        if (bFile && entry.GetFileName().CompareNoCase(kOutputMarker) == 0)
            bMarked = true;
        // A lock file is a plain file of one name; a link of its name (or a
        // file with other names) is someone else's.
        else if (!bFile || entry.GetFileName().CompareNoCase(CKivRunLocks::GetFileName()) != 0 ||
                 !CHostFileLock::IsPlainSingleFile(entry.GetPath()))
            ++nOthers;
    }
    return true;
}

// Looks beside each output folder, so a folder that doesn't exist yet needs no test. Two outputs
// /w/out/a and /w/out/b both lead to a search of /w/out; the second search passes over what the
// first one queued, as the removal remembers those names.
void CKivProject::QueueOutputLeftovers()
{
    // What a killed run moved aside lies beside the output folders; the
    // deletion waits on its thread, as the run's own does.
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(*this, entries);
    for (const SKivIoEntry& entry : entries)
    {
        if (entry.nSubtype != KIVSUB_INPUT)
            GetOutputRemoval().QueueLeftoversBeside(entry.directory);
    }
    CKivFixedOutputArray fixed;
    CollectFixedOutputs(fixed);
    for (const SKivFixedOutput& output : fixed)
        GetOutputRemoval().QueueLeftoversBeside(output.directory);
}

void CKivProject::CollectConfigurationOptions(CKivOptionPathArray& options) const
{
    options.RemoveAll();
}

// Reports no files, but still empties the array, so that a caller who reuses one doesn't keep
// entries of an earlier call.
void CKivProject::CollectOutputFiles(CKivOutputFileArray& files) const
{
    files.RemoveAll();
}

bool CKivProject::IsProjectInput(const CStdPath& file) const
{
    const CStdString place = CKivIoStructure::ResolveNamePlace(file);
    // Compares resolved places rather than texts, so that two spellings of one file match. An
    // empty place never matches, which keeps an unresolved file from being taken for an unresolved
    // project file.
    return !place.IsEmpty() && !m_file.IsEmpty() && place == CKivIoStructure::ResolveNamePlace(m_file);
}

// Looks only at jobs whose switch is on, so an unused job may leave its folders unset. An output
// shared by several jobs is reported once.
void CKivProject::CheckOutputsSet(CStdString::CStringArray& problems) const
{
    CKivOptionPathArray reported;
    for (const CKivJob* pJob : m_jobs)
    {
        if (!GetBoolOption(pJob->GetSwitch()))
            continue;
        for (int i = 0; i < pJob->GetOutputCount(); ++i)
        {
            const CKivOptionPath output = pJob->GetOutput(i);
            // The index FindOrAdd returns tells whether the output is new. With 2 entries before,
            // a new one gets index 2 and is reported, while a known one gets 0 or 1 and is
            // skipped.
            const int nBefore = reported.GetSize();
            if (IsGroupPathSet(output) || reported.FindOrAdd(output) < nBefore)
                continue;
            problems.Add(CStdString::StdFormat("Output folder of '%s' is not set!",
                                               GetGroupPathOption(output).GetText().GetString()));
        }
    }
}

bool CKivProject::IsRunActive()
{
    const int nState = CKivRunTimeInfo::GetShell().GetRunState();
    // A run whose cancel was requested still counts as active: its jobs may still be preparing
    // output, and StopApplication has yet to wait for the deletions.
    return nState == CStdRunTimeInfo::Running || nState == CStdRunTimeInfo::CancelRequested;
}

// Ends a run, refused ones included. The order matters: the failed deletions are reported while
// the store's run is still open, the locks are held until the old output has been dealt with, and
// the store is stopped last.
void CKivProject::StopApplication(bool bCompleted)
{
    // The old outputs moved aside are gone before the run ends.
    CStdString::CStringArray failures;
    GetOutputRemoval().Wait(failures);
    for (const CStdString& failure : failures)
        CKivRunTimeInfo::GetShell().Warning("Old output moved aside could not be deleted: %s", failure.GetString());
    m_runLocks.ReleaseAll();
    CKivRunTimeInfo::GetShell().StopApplication(bCompleted);
}

CKivOutputRemoval& CKivProject::GetOutputRemoval()
{
    // One object for the program, created on first use and shared by all projects. Its destructor
    // waits for the queue too, so the program can't exit in the middle of a deletion. The lock's
    // name is passed so that MoveAside leaves the lock file in the output folder.
    static CKivOutputRemoval removal(kOutputMarker, kOutputAsidePrefix, kOutputAsideText, CKivRunLocks::GetFileName());
    return removal;
}

int CKivProject::GetExitCode() const
{
    return m_nExitCode;
}

// Names no branch. To give one, the function returns true and sets iAfter, the job after which the
// branch starts, and iFirst to iLast, the jobs in it. Execute ignores a branch unless 0 <= iAfter
// < iFirst <= iLast and iLast is in the list.
bool CKivProject::GetJobBranch(int& /*iAfter*/, int& /*iFirst*/, int& /*iLast*/) const
{
    return false;
}

namespace {

// The store's lane of the branch's jobs.
constexpr int kBranchLane = 1;

// The run goes on after a job with this result.
bool GoesOn(int nResult)
{
    return nResult == KIVJOB_SUCCESS || nResult == KIVJOB_NOT_RUN;
}

// A failure is worse than a cancel, a cancel worse than going on.
int Severity(int nResult)
{
    if (GoesOn(nResult))
        return 0;
    return nResult == KIVJOB_CANCELLED ? 1 : 2;
}

// Runs the jobs iFirst to iLast in order for a lane, each numbered by its
// place in the list; the result of the job that stopped them (a cancel
// request between two jobs is a cancel), else success.
int RunJobs(const CKivJobArray& jobs, int iFirst, int iLast, int nLane)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    for (int i = iFirst; i <= iLast; ++i)
    {
        if (store.IsCancelRequested())
            return KIVJOB_CANCELLED;
        // Set before each job to one less than its index, so 2 before job 3. Execute uses the same
        // offset for its own lane, and the two must stay alike for the numbers of both lanes to
        // fit one list.
        store.SetLaneJob(nLane, i - 1);
        const int nResult = jobs[i]->Run();
        if (!GoesOn(nResult))
            return nResult;
    }
    return KIVJOB_SUCCESS;
}

// The branch's jobs on a worker thread of their own, reporting for the
// branch's lane; waited for before it goes.
class CJobBranchThread : public CStdThread
{
public:
    // Keeps a reference to the list, not a copy, so the list must not change or go before Join
    // returns. Execute builds this object even when there is no branch, with indexes of -1; that
    // does no work, as the indexes are used only in Run.
    CJobBranchThread(const CKivJobArray& jobs, int iFirst, int iLast) : m_jobs(jobs), m_iFirst(iFirst), m_iLast(iLast)
    {
    }
    CStdThread* Clone() const override { return new CJobBranchThread(m_jobs, m_iFirst, m_iLast); }
    uint32_t Run() override
    {
        // Must be called in Run, which is on the new thread. Called in the constructor, it would
        // set the lane of the thread that runs the other jobs.
        CStdRunTimeInfo::SetThreadLane(kBranchLane);
        return static_cast<uint32_t>(RunJobs(m_jobs, m_iFirst, m_iLast, kBranchLane));
    }
    // Waits for the branch; its result (success when it never started).
    int Join()
    {
        Wait();
        return static_cast<int>(GetExitCode());
    }

private:
    const CKivJobArray& m_jobs;
    int m_iFirst;
    int m_iLast;
};

// Guards output preparation, since a job of the branch and one of the main lane may prepare their
// folders at the same time. Both write m_lastError, and both may fill the list of I/O places.
// PrepareOutput itself doesn't lock, so jobs must come through PrepareJobOutput or
// PrepareFixedOutput.
std::mutex& JobOutputMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool CKivProject::PrepareJobOutput(const CKivOptionPath& group, CStdString& error)
{
    std::lock_guard<std::mutex> lock(JobOutputMutex());
    const bool bPrepared = PrepareOutput(group);
    // Copied while the mutex is still held; after that, the other lane's job may replace
    // m_lastError. The text is empty when the folder was prepared.
    error = m_lastError;
    return bPrepared;
}

void CKivProject::CollectFixedOutputs(CKivFixedOutputArray& outputs) const
{
    outputs.RemoveAll();
}

bool CKivProject::PrepareFixedOutput(const SKivFixedOutput& output, CStdString& error)
{
    std::lock_guard<std::mutex> lock(JobOutputMutex());
    // PrepareOutputFolder doesn't empty the text itself, so an error of an earlier call would
    // otherwise be returned with a success.
    m_lastError.Empty();
    // A fixed output has no options for creating and cleaning, so both are on: a missing folder is
    // created, an existing one is emptied, and the refusals of CleanOutput and the depth limit
    // apply to it as to a group.
    const bool bPrepared = PrepareOutputFolder(output.directory, output.name, true, true);
    error = m_lastError;
    return bPrepared;
}

namespace {

// One warning for each entry of the input groups' folders that no listing
// gives, as its name holds a backslash (a folder shared by two groups is
// looked at once).
void WarnUnusableNames(const CKivProject& project, CKivRunTimeInfo& store)
{
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(project, entries);
    std::vector<std::string> warned;
    for (const SKivIoEntry& entry : entries)
    {
        // Passes over outputs, missing folders and groups that name a single file, where no folder
        // is listed.
        if (entry.nSubtype != KIVSUB_INPUT || !entry.bExists ||
            !project.GetGroupPath(entry.optionPath).IsFileNameEmpty())
            continue;
        std::vector<std::string> unusable;
        // Goes as deep as the group's own listing does, so that no warning is given for a folder
        // the group doesn't read.
        CHostUnusableNames::Collect(entry.directory.GetDirectory(), project.GetSubDirectories(entry.optionPath),
                                    unusable);
        for (const std::string& hostPath : unusable)
        {
            if (std::find(warned.begin(), warned.end(), hostPath) != warned.end())
                continue;
            warned.push_back(hostPath);
            store.AddMessage(CStdString(CHostUnusableNames::Warning(hostPath)), STDMSG_WARNING);
        }
    }
}

} // namespace

// Runs the project once and leaves the result in m_nExitCode. Whatever the last run left is
// cleared first, then the jobs are created, the start is checked, and the jobs run. Once the start
// has succeeded, every way out passes through StopApplication, which must happen for the locks to
// be released.
void CKivProject::Execute()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    DeleteJobs();
    store.ResetForRun();
    m_bStartFailed = false;
    // The places are cached for one run only; the folder options may have changed since the last
    // one, and MayMoveOutputAside would then judge by old folders.
    m_bIoPlacesKnown = false;
    m_ioPlaces.RemoveAll();
    m_runReport.Empty();
    for (const CStdString& warning : m_runWarnings)
        store.AddMessage(warning, STDMSG_WARNING);
    m_runWarnings.RemoveAll();

    CreateJobs();
    StartApplication(m_jobs.GetSize());
    const int nState = store.GetRunState();
    if (nState != CStdRunTimeInfo::Running && nState != CStdRunTimeInfo::CancelRequested)
    {
        // The start failed and stopped the application: nothing ran, and the
        // run must not look like a success.
        m_bStartFailed = true;
        m_nExitCode = KIVEXIT_FAILED;
        return;
    }

    m_nExitCode = KIVEXIT_SUCCESS;
    WarnUnusableNames(*this, store);
    int iAfter = -1, iFirst = -1, iLast = -1;
    // With 6 jobs, iAfter 1, iFirst 3 and iLast 4, jobs 0 and 1 run first; then 3 and 4 run on the
    // branch's thread while 2 and 5 run here. The jobs beside the branch must therefore not need
    // its results. On a single processor there is no branch, and all jobs run in list order.
    const bool bBranch = GetJobBranch(iAfter, iFirst, iLast) && iAfter >= 0 && iAfter < iFirst && iFirst <= iLast &&
                         iLast < m_jobs.GetSize() && CStdThread::GetProcessorCount() > 1;
    CJobBranchThread branch(m_jobs, iFirst, iLast);
    int nResult = KIVJOB_SUCCESS;
    for (int i = 0; i < m_jobs.GetSize(); ++i)
    {
        if (bBranch && i >= iFirst && i <= iLast)
            continue;
        // A cancel request that arrives between two jobs ends the run here;
        // the next job would otherwise start (the store no longer announces
        // it) and run to its end if it does not poll the request.
        if (store.IsCancelRequested())
        {
            nResult = KIVJOB_CANCELLED;
            break;
        }
        // Beside a branch, each job keeps the number of its place in the list.
        if (bBranch)
            store.SetLaneJob(0, i - 1);
        nResult = m_jobs[i]->Run();
        if (!GoesOn(nResult))
            break;
        // Without a thread the branch's jobs run here, in list order.
        if (bBranch && i == iAfter && !branch.Start())
        {
            // Takes the branch's place at the point where it would have started: with iAfter 1 and
            // a branch of 3 to 4, the order becomes 0, 1, 3, 4, 2, 5. Lane 0 is used because this
            // is the main thread.
            nResult = RunJobs(m_jobs, iFirst, iLast, 0);
            if (!GoesOn(nResult))
                break;
        }
    }
    // Reached on each way out of the loop, also after a failed job here. Nothing tells the branch
    // to stop then: it goes on to its own end, and the jobs it uses must stay alive until it has.
    const int nBranch = branch.Join();
    // The worse result wins. If the main lane was cancelled (1) and a job of the branch failed
    // (2), the run counts as failed. With equal severity, the main lane's result stays.
    if (Severity(nBranch) > Severity(nResult))
        nResult = nBranch;
    if (!GoesOn(nResult))
    {
        m_nExitCode = nResult == KIVJOB_CANCELLED ? KIVEXIT_CANCELLED : KIVEXIT_FAILED;
        StopApplication(false);
        return;
    }
    // Catches a request that came during the last job. All jobs went through, but the run is still
    // reported as cancelled.
    if (store.IsCancelRequested())
    {
        m_nExitCode = KIVEXIT_CANCELLED;
        StopApplication(false);
        return;
    }
    // A job can return success and still have logged errors, so the exit code follows the worst
    // message: fatal gives failed, error gives errors, and a warning still counts as success. It
    // is read before StopApplication, whose warnings about old output don't change it.
    const int nMaxLevel = store.GetMaxLevel();
    if (nMaxLevel >= STDMSG_FATAL)
        m_nExitCode = KIVEXIT_FAILED;
    else if (nMaxLevel == STDMSG_ERROR)
        m_nExitCode = KIVEXIT_ERRORS;
    else
        m_nExitCode = KIVEXIT_SUCCESS;
    StopApplication(true);
}

// ---- identity ------------------------------------------------------------------------

CStdString CKivProject::GetTypeText(bool bLower) const
{
    CStdString text = CKivProjectFile::TypeText(m_nType);
    if (bLower)
        text.MakeLower();
    return text;
}

void CKivProject::SetAboutTexts(const CStdString& text1, const CStdString& text2, const CStdString& text3,
                                const CStdString& text4)
{
    m_aboutTexts[0] = text1;
    m_aboutTexts[1] = text2;
    m_aboutTexts[2] = text3;
    m_aboutTexts[3] = text4;
}

CStdString CKivProject::GetAboutText(int nIndex) const
{
    // An index outside 0 to 3 gives empty text instead of reading past the array.
    return nIndex >= 0 && nIndex < 4 ? m_aboutTexts[nIndex] : CStdString();
}

// ---- tree building ---------------------------------------------------------------------

CKivOptionPath CKivProject::AddGroup(const CKivOptionPath& parent, const CStdString& name, bool bArray)
{
    const int node = m_tree.AddGroup(name, KIVSUB_NORMAL, bArray, m_tree.FindNode(parent));
    return node < 0 ? CKivOptionPath() : m_tree.GetPath(node);
}

CKivOptionPath CKivProject::AddIoGroup(const CKivOptionPath& parent, const CKivIoGroup& group, bool bArray)
{
    const int node = m_tree.AddIoGroup(group, bArray, m_tree.FindNode(parent));
    return node < 0 ? CKivOptionPath() : m_tree.GetPath(node);
}

CKivOptionPath CKivProject::AddOption(const CKivOptionPath& parent, const CKivOption& option, bool bArray)
{
    int parentNode = m_tree.FindNode(parent);
    // A parent that isn't found, an empty path for instance, means the root. The second test is
    // for a tree without a root, where nothing can be added and the empty path returned tells the
    // caller so.
    if (parentNode < 0)
        parentNode = m_tree.GetRoot();
    if (parentNode < 0 || m_tree.IsEmpty())
        return CKivOptionPath();
    CKivOption copy(option);
    // The bArray argument decides, whatever the option passed in says of itself; the copy keeps
    // the caller's option unchanged.
    copy.SetArray(bArray);
    const int node = m_tree.AddChild(copy, parentNode);
    return node < 0 ? CKivOptionPath() : m_tree.GetPath(node);
}

// ---- node helpers ------------------------------------------------------------------------

template <class CHANGE>
void CKivProject::ChangeNode(int node, CHANGE&& change)
{
    // The item is copied out, changed and written back, so the change isn't in the tree until
    // SetItem. A node that doesn't exist is skipped without an error, which lets the setters be
    // called for a member that a group doesn't have.
    CKivOption option;
    if (node < 0 || !m_tree.GetItem(node, option))
        return;
    change(option);
    m_tree.SetItem(option, node);
}

int CKivProject::FindMember(const CKivOptionPath& group, const char* member) const
{
    return m_tree.FindNode(group + CKivOptionPath(member));
}

bool CKivProject::GetMemberBool(const CKivOptionPath& group, const char* member) const
{
    CKivOption option;
    const int node = FindMember(group, member);
    return node >= 0 && m_tree.GetItem(node, option) && option.GetValueBoolean();
}

CStdString CKivProject::GetMemberText(const CKivOptionPath& group, const char* member) const
{
    CKivOption option;
    const int node = FindMember(group, member);
    return node >= 0 && m_tree.GetItem(node, option) ? option.GetValueText() : CStdString();
}

// ---- I/O groups ------------------------------------------------------------------------------

CStdPath CKivProject::GetGroupPath(const CKivOptionPath& group) const
{
    const int node = m_tree.FindNode(group);
    // The path of a group is its first child node, whatever its name. The other functions for a
    // group's path rely on this too, so nothing may be added to a group before its path option. A
    // missing group passes -1 and gives an empty path.
    return AbsolutePathOf(node < 0 ? -1 : m_tree.FirstChild(node));
}

// For a folder option with the value /w/out, the text alone reads as a file out in /w. If no such
// file exists, or if it is a folder, the path is rebuilt as the folder out. An existing file stays
// a file path, which PrepareOutput uses to refuse it as an output.
CStdPath CKivProject::AbsolutePathOf(int node) const
{
    if (!m_tree.IsNode(node))
        return CStdPath();
    const CStdString text = m_tree.GetValueText(node, KIVTEXT_ABSOLUTE);
    CStdPath path(text);
    // A folder's value names that folder with or without its trailing
    // separator: "out" must never stand for the folder that holds out. Only
    // an existing file keeps its name (a group may name one file to read).
    if (m_tree.ItemAt(node).IsDir() && path.IsFilePath() &&
        (!path.Exists() || CHostFileSystem::IsDirectory(text.GetString())))
        path = CStdPath(text, true);
    return path;
}

bool CKivProject::NamesFolder(const CKivOptionPath& group) const
{
    const int node = m_tree.FindNode(group);
    const int pathNode = node < 0 ? -1 : m_tree.FirstChild(node);
    return m_tree.IsNode(pathNode) && m_tree.ItemAt(pathNode).IsDir();
}

bool CKivProject::IsGroupPathSet(const CKivOptionPath& group) const
{
    // The text as written: ".\" is set (CStdPath drops it to nothing).
    const int node = m_tree.FindNode(group);
    const int pathNode = node < 0 ? -1 : m_tree.FirstChild(node);
    return m_tree.IsNode(pathNode) && !m_tree.GetValueText(pathNode, KIVTEXT_PLAIN).IsEmpty();
}

// The path as written in the option, not made absolute, unlike GetGroupPath; use it to show or
// copy the setting, not to open files.
CStdPath CKivProject::GetGroupPathValue(const CKivOptionPath& group) const
{
    const int node = m_tree.FindNode(group);
    const int pathNode = node < 0 ? -1 : m_tree.FirstChild(node);
    return pathNode < 0 ? CStdPath() : CStdPath(m_tree.GetValueText(pathNode, KIVTEXT_PLAIN));
}

bool CKivProject::GetSubDirectories(const CKivOptionPath& group) const { return GetMemberBool(group, kSubDirectories); }
CStdString CKivProject::GetIncludeFilter(const CKivOptionPath& group) const { return GetMemberText(group, kIncludeFilter); }
CStdString CKivProject::GetExcludeFilter(const CKivOptionPath& group) const { return GetMemberText(group, kExcludeFilter); }
CStdString CKivProject::GetLabel(const CKivOptionPath& group) const { return GetMemberText(group, kLabel); }
bool CKivProject::GetQuickLoad(const CKivOptionPath& group) const { return GetMemberBool(group, kQuickLoad); }
bool CKivProject::GetCreatePath(const CKivOptionPath& group) const { return GetMemberBool(group, kCreatePath); }
bool CKivProject::GetCleanupPath(const CKivOptionPath& group) const { return GetMemberBool(group, kCleanupPath); }
CStdString CKivProject::GetLanguageName(const CKivOptionPath& group) const { return GetMemberText(group, kLanguage); }

int CKivProject::GetLanguage(const CKivOptionPath& group) const
{
    CKivOption option;
    const int node = FindMember(group, kLanguage);
    // Returns -1 when the group has no such option, so that callers can tell this from a stored 0.
    return node >= 0 && m_tree.GetItem(node, option) ? option.GetValueInteger() : -1;
}

CStdPath CKivProject::GetParserFile(const CKivOptionPath& group) const
{
    const int node = FindMember(group, kParserFile);
    if (node < 0)
        return CStdPath();
    // Whatever extension the option has is replaced: rules.txt is returned as rules.xml. An empty
    // value stays empty, so that "no parser file" doesn't turn into a name made of the extension
    // alone.
    CStdPath path(m_tree.GetValueText(node, KIVTEXT_ABSOLUTE));
    if (!path.IsEmpty())
        path.SetExtension("xml");
    return path;
}

void CKivProject::SetGroupPath(const CKivOptionPath& group, const CStdPath& path)
{
    SetGroupPath(group, path.GetPath());
}

void CKivProject::SetGroupPath(const CKivOptionPath& group, const CStdString& text)
{
    const int node = m_tree.FindNode(group);
    const int pathNode = node < 0 ? -1 : m_tree.FirstChild(node);
    if (pathNode >= 0)
        m_tree.SetValueText(pathNode, text, KIVTEXT_ABSOLUTE);
}

void CKivProject::SetSubDirectories(const CKivOptionPath& group, bool bValue)
{
    ChangeNode(FindMember(group, kSubDirectories), [bValue](CKivOption& o) { o.SetValueBoolean(bValue); });
}

void CKivProject::SetQuickLoad(const CKivOptionPath& group, bool bValue)
{
    ChangeNode(FindMember(group, kQuickLoad), [bValue](CKivOption& o) { o.SetValueBoolean(bValue); });
}

void CKivProject::SetCreatePath(const CKivOptionPath& group, bool bValue)
{
    ChangeNode(FindMember(group, kCreatePath), [bValue](CKivOption& o) { o.SetValueBoolean(bValue); });
}

void CKivProject::SetCleanupPath(const CKivOptionPath& group, bool bValue)
{
    ChangeNode(FindMember(group, kCleanupPath), [bValue](CKivOption& o) { o.SetValueBoolean(bValue); });
}

void CKivProject::SetIncludeFilter(const CKivOptionPath& group, const CStdString& text)
{
    ChangeNode(FindMember(group, kIncludeFilter), [&text](CKivOption& o) { o.SetValueText(text); });
}

void CKivProject::SetExcludeFilter(const CKivOptionPath& group, const CStdString& text)
{
    ChangeNode(FindMember(group, kExcludeFilter), [&text](CKivOption& o) { o.SetValueText(text); });
}

void CKivProject::SetLabel(const CKivOptionPath& group, const CStdString& text)
{
    ChangeNode(FindMember(group, kLabel), [&text](CKivOption& o) { o.SetValueText(text); });
}

void CKivProject::SetLanguage(const CKivOptionPath& group, int nLanguage)
{
    ChangeNode(FindMember(group, kLanguage), [nLanguage](CKivOption& o) { o.SetValueInteger(nLanguage); });
}

void CKivProject::SetLanguages(const CKivOptionPath& group, const CKivStringArray& names)
{
    ChangeNode(FindMember(group, kLanguage), [&names](CKivOption& o) { o.SetChoices(names); });
}

void CKivProject::SetParserFile(const CKivOptionPath& group, const CStdPath& path)
{
    SetParserFileText(group, path.GetPath());
}

void CKivProject::SetParserFileText(const CKivOptionPath& group, const CStdString& text)
{
    const int node = FindMember(group, kParserFile);
    if (node >= 0)
        m_tree.SetValueText(node, text, KIVTEXT_ABSOLUTE);
}

// ---- files of a group --------------------------------------------------------------------------

bool CKivProject::CollectFiles(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const
{
    // With bClear false, the files are added to those already in the array, so that several groups
    // can be gathered in one list.
    if (bClear)
        out.RemoveAll();
    CStdPath path = GetGroupPath(group);
    // The one case that returns false. A folder that is empty or couldn't be listed returns true
    // with no files added, so the result doesn't tell whether there is any input.
    if (path.IsEmpty())
        return false;
    if (path.IsFileNameEmpty())
    {
        CStdPathArray found;
        path.ScanDir(found, "*.*", CStdPath::SCAN_FILES, GetSubDirectories(group), CStdPath::SORT_NONE);
        CStdWildCardEx::FilterPaths(found, GetIncludeFilter(group), GetExcludeFilter(group));
        // The marker and the lock file are left out at any depth. An output folder of one job can
        // be read as input by a later one, which would otherwise take them for source files. A
        // group that names a single file skips this step and the filters.
        for (const CStdPath& file : found)
            if (file.GetFileName().CompareNoCase(kOutputMarker) != 0 &&
                file.GetFileName().CompareNoCase(CKivRunLocks::GetFileName()) != 0)
                out.Add(file);
    }
    else
        out.Add(path);
    return true;
}

bool CKivProject::CollectDirectories(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const
{
    if (bClear)
        out.RemoveAll();
    CStdPath path = GetGroupPath(group);
    if (path.IsEmpty())
        return false;
    // A group that names a single file has no folders to give: the result is true and nothing is
    // added. The include and exclude filters aren't applied to folders.
    if (path.IsFileNameEmpty())
    {
        CStdPathArray found;
        path.ScanDir(found, "*", CStdPath::SCAN_DIRS, GetSubDirectories(group), CStdPath::SORT_NONE);
        for (const CStdPath& dir : found)
            out.Add(dir);
    }
    return true;
}

int CKivProject::CountFiles(const CKivOptionPath& group) const
{
    CStdPathArray files;
    // Lists the folder anew on each call and keeps no count, so this can be slow on a large tree.
    // A group without a path counts as 0.
    CollectFiles(group, files, true);
    return files.GetSize();
}

int CKivProject::CountDirectories(const CKivOptionPath& group) const
{
    CStdPathArray dirs;
    CollectDirectories(group, dirs, true);
    return dirs.GetSize();
}

bool CKivProject::InputExists(const CKivOptionPath& group) const
{
    const CStdPath path = GetGroupPath(group);
    return !path.IsEmpty() && path.Exists();
}

bool CKivProject::PrepareOutput(const CKivOptionPath& group)
{
    m_lastError.Empty();
    CStdPath path = GetGroupPath(group);
    // Checks both the resolved path and the text as written, so that an option left empty is
    // refused even if it should resolve to some folder.
    if (path.IsEmpty() || !IsGroupPathSet(group))
    {
        m_lastError = "Path is empty";
        return false;
    }
    // A folder value that names an existing file: its folder is no output.
    if (path.IsFilePath() && NamesFolder(group))
    {
        m_lastError.Format("Path %s is a file, not a folder!", CKivConsole::PathText(path).GetString());
        return false;
    }
    return PrepareOutputFolder(path, GetGroupPathOption(group).GetText(), GetCreatePath(group), GetCleanupPath(group));
}

// Makes a folder ready in a fixed order: create it, lock it, then mark or empty it. The option's
// text is only used in messages. The path is taken by value because creating and cleaning work on
// a path object that isn't const.
bool CKivProject::PrepareOutputFolder(CStdPath path, const CStdString& option, bool bCreate, bool bCleanup)
{
    const CStdPath directory(path.GetDirectory());
    bool bCreated = false;
    if (directory.IsEmpty() || !directory.Exists())
    {
        if (!bCreate)
        {
            m_lastError.Format("Path %s does not exist!", CKivConsole::PathText(path).GetString());
            return false;
        }
        if (!path.CreateDir())
        {
            m_lastError = path.GetError();
            return false;
        }
        bCreated = true;
    }
    // Without cleaning, just a folder created here gets the marker. One that already existed stays
    // unmarked, so that switching cleaning on later doesn't empty a folder whose files may be the
    // user's.
    if (!bCleanup)
        return LockOutputFolder(option, directory) && (!bCreated || WriteOutputMarker(directory));
    // Cleaning deletes every file below the directory: a directory close
    // to the root is refused, counted where its spelling leads ("a\b\..\").
    if (std::min(path.GetDirDepth(), CKivIoStructure::FolderDepth(directory)) <= kShallowestCleanedDepth)
    {
        m_lastError.Format("Path %s should have extra sub-directory!", CKivConsole::PathText(path).GetString());
        return false;
    }
    return CleanOutput(option, path);
}

// Decides by the marker and the other entries. Unmarked and empty: the marker is written. Marked
// and empty: nothing to do. Marked with entries: they are moved aside or deleted. Unmarked with
// entries: refused. The marker stays in place throughout, so a run that breaks off halfway leaves
// a folder the next run may still empty.
bool CKivProject::CleanOutput(const CStdString& option, CStdPath& path)
{
    CStdPath directory(path.GetDirectory());
    bool bMarked = false;
    int nOthers = 0;
    if (!CountOutputEntries(directory, bMarked, nOthers, m_lastError))
        return false;
    // Nothing is written before the folder is the run's.
    if ((bMarked || nOthers == 0) && !LockOutputFolder(option, directory))
        return false;
    if (nOthers == 0)
        return bMarked || WriteOutputMarker(directory);
    if (!bMarked)
    {
        // Not this program's folder: a mistyped option must not delete
        // what the user keeps there.
        m_lastError.Format("Folder %s is not empty and this program did not write it (it has no %s), so it is not "
                           "emptied; empty it or choose another folder for '%s'",
                           CKivConsole::PathText(directory).GetString(), kOutputMarker, option.GetString());
        return false;
    }
    // The entries go into a folder beside it, deleted while the run goes
    // on; what could not be moved is deleted here.
    if (MayMoveOutputAside(directory))
    {
        // Not reported: a failed move isn't a failed job, since what stayed in the folder is
        // deleted by the code below.
        CStdString reason;
        if (GetOutputRemoval().MoveAside(directory, reason))
            return true;
    }
    if (!path.CleanDir(true, {kOutputMarker, CKivRunLocks::GetFileName()}))
    {
        m_lastError = path.GetError();
        return false;
    }
    // Only the pass before decides about success; the result of this one is ignored. Both spare
    // the marker and the lock file, without which the folder would no longer be known as output or
    // held by this run.
    path.CleanDir(false, {kOutputMarker, CKivRunLocks::GetFileName()});
    return true;
}

// Tells whether a new folder may appear beside the directory. False is no error; CleanOutput then
// deletes in place, which is slower but creates nothing outside the folder.
bool CKivProject::MayMoveOutputAside(const CStdPath& directory)
{
    // Only within a run, which waits for the deletions before it stops.
    if (!IsRunActive())
        return false;
    if (!m_bIoPlacesKnown)
    {
        CKivIoEntryArray entries;
        CKivIoStructure::Collect(*this, entries);
        // Inputs are included as well as outputs: a folder moved aside into an input folder could
        // be read as source by a job.
        for (const SKivIoEntry& entry : entries)
            m_ioPlaces.Add(CKivIoStructure::ResolveFolderPlace(entry.directory));
        CKivFixedOutputArray fixed;
        CollectFixedOutputs(fixed);
        for (const SKivFixedOutput& output : fixed)
            m_ioPlaces.Add(CKivIoStructure::ResolveFolderPlace(output.directory));
        m_bIoPlacesKnown = true;
    }
    // For /w/out/a/ the trailing separator is dropped, the last one is then at index 6, and the
    // parent is /w/out/. For /a it is at index 0, so the parent would be the root, and the move is
    // refused.
    CStdString text = directory.GetDirectory();
    while (text.GetLength() > 1 && (text.EndsWith("/") || text.EndsWith("\\")))
        text = text.Left(text.GetLength() - 1);
    const int slash = std::max(text.ReverseFind('/'), text.ReverseFind('\\'));
    if (slash <= 0)
        return false;
    const CStdString parent = CKivIoStructure::ResolveFolderPlace(CStdPath(text.Left(slash + 1), true));
    if (parent.IsEmpty())
        return false;
    for (const CStdString& place : m_ioPlaces)
    {
        // The directory itself always lies inside its parent, so a place below the parent is no
        // obstacle. What counts is a parent that is an I/O folder or lies in one: for the output
        // /w/out/sub with /w/out as another output, the new folder would turn up among the entries
        // of /w/out.
        const int nPlace = CKivIoStructure::RelatePlaces(parent, place);
        if (nPlace == CKivIoStructure::PLACE_SAME || nPlace == CKivIoStructure::PLACE_INSIDE)
            return false;
    }
    return true;
}

bool CKivProject::WriteOutputMarker(const CStdPath& directory)
{
    CStdTextFile file;
    file.SetText(kOutputMarkerText);
    // The name is appended directly, so the directory's path must end with a separator; otherwise
    // the marker would land beside the folder under a joined name.
    if (file.Write(CStdPath(directory.GetPath() + kOutputMarker)))
        return true;
    m_lastError = file.GetError();
    return false;
}

const char* CKivProject::GetOutputMarkerName() noexcept
{
    return kOutputMarker;
}

CKivOptionPath CKivProject::GetGroupPathOption(const CKivOptionPath& group) const
{
    const int node = m_tree.FindNode(group);
    const int pathNode = node < 0 ? -1 : m_tree.FirstChild(node);
    return pathNode < 0 ? CKivOptionPath() : m_tree.GetPath(pathNode);
}

// ---- single options --------------------------------------------------------------------------------

bool CKivProject::GetOption(const CKivOptionPath& path, CKivOption& option) const
{
    const int node = m_tree.FindNode(path);
    return node >= 0 && m_tree.GetItem(node, option);
}

// The typed getters below return false, 0 or empty text for an option that doesn't exist, just as
// for one with that value. Use this to tell the two apart.
bool CKivProject::HasOption(const CKivOptionPath& path) const
{
    return m_tree.FindNode(path) >= 0;
}

CStdString CKivProject::GetNodeName(const CKivOptionPath& path) const
{
    return m_tree.GetNodeName(m_tree.FindNode(path));
}

bool CKivProject::GetBoolOption(const CKivOptionPath& path) const
{
    CKivOption option;
    return GetOption(path, option) && option.GetValueBoolean();
}

int CKivProject::GetIntOption(const CKivOptionPath& path) const
{
    CKivOption option;
    return GetOption(path, option) ? option.GetValueInteger() : 0;
}

double CKivProject::GetFloatOption(const CKivOptionPath& path) const
{
    CKivOption option;
    return GetOption(path, option) ? option.GetValueFloatingPoint() : 0.0;
}

CStdString CKivProject::GetStringOption(const CKivOptionPath& path) const
{
    CKivOption option;
    return GetOption(path, option) ? option.GetValueText() : CStdString();
}

CStdPath CKivProject::GetPathOption(const CKivOptionPath& path) const
{
    return AbsolutePathOf(m_tree.FindNode(path));
}

void CKivProject::GetChoicesOption(const CKivOptionPath& path, CKivStringArray& names) const
{
    names.RemoveAll();
    CKivOption option;
    if (GetOption(path, option))
        option.GetChoices(names);
}

// The position in the array, counted from 0. It is -1 for the end-of-array node, which belongs to
// the array but is no element, and for a path that isn't found.
int CKivProject::GetArrayIndex(const CKivOptionPath& path) const
{
    int nPosition = -1;
    int nCount = 0;
    m_tree.GetArrayIndex(m_tree.FindNode(path), nPosition, nCount);
    return nPosition;
}

int CKivProject::GetArrayCount(const CKivOptionPath& path) const
{
    int nPosition = -1;
    int nCount = 0;
    m_tree.GetArrayIndex(m_tree.FindNode(path), nPosition, nCount);
    return nCount;
}

int CKivProject::InsertArrayElement(const CKivOptionPath& path)
{
    const int node = m_tree.FindNode(path);
    if (node < 0 || !m_tree.IsArrayNode(node))
        return -1;
    // The copy takes its values from the node given. Called on the end-of-array node of an array
    // with 3 elements, it adds one with the defaults at the end, and the function returns 3. -1
    // means that nothing was inserted.
    const int copy = m_tree.DuplicateArrayElement(node);
    if (copy < 0)
        return -1;
    int nPosition = -1;
    int nCount = 0;
    m_tree.GetArrayIndex(copy, nPosition, nCount);
    return nPosition;
}

void CKivProject::DeleteArrayElement(const CKivOptionPath& path)
{
    const int node = m_tree.FindNode(path);
    if (node >= 0 && m_tree.IsArrayNode(node))
        m_tree.DeleteArrayElement(node);
}

// Grows or shrinks an array at its end, so the elements that stay keep their positions and values.
// A count of 0 leaves the end-of-array node alone. If the tree refuses a step, the function stops
// there, and the array keeps the size it has reached.
void CKivProject::SetArrayCount(const CKivOptionPath& path, int nCount)
{
    const int node = m_tree.FindNode(path);
    if (node < 0 || !m_tree.IsArrayNode(node) || nCount < 0)
        return;
    // The run of the array: its elements, then the end-of-array node.
    CKivNodeArray nodes;
    m_tree.GetArrayNodes(nodes, node);
    int endNode = -1;
    int nElements = 0;
    for (int member : nodes)
    {
        int nPosition = -1;
        int nTotal = 0;
        m_tree.GetArrayIndex(member, nPosition, nTotal);
        // The tree gives the same total for each member, so whichever comes last is right. The
        // end-of-array node isn't counted as an element.
        nElements = nTotal;
        if (nPosition < 0)
            endNode = member;
    }
    if (endNode < 0)
        return;
    // New elements are copies of the end-of-array node, so they carry the
    // array's defaults; each goes just before that node, at the end.
    for (; nElements < nCount; ++nElements)
        if (m_tree.DuplicateArrayElement(endNode) < 0)
            return;
    // Deletes the element at position nCount until the size fits. From 5 to 2, position 2 is
    // deleted three times, as the elements behind it move up each time.
    while (nElements > nCount)
    {
        // Read anew in each round, since the list of the last round still names the node that was
        // deleted.
        m_tree.GetArrayNodes(nodes, endNode);
        int victim = -1;
        for (int member : nodes)
        {
            int nPosition = -1;
            int nTotal = 0;
            m_tree.GetArrayIndex(member, nPosition, nTotal);
            if (nPosition == nCount)
                victim = member;
        }
        if (victim < 0 || m_tree.DeleteArrayElement(victim) < 0)
            return;
        --nElements;
    }
}

void CKivProject::SetOption(const CKivOptionPath& path, const CKivOption& option)
{
    const int node = m_tree.FindNode(path);
    if (node >= 0)
        m_tree.SetItem(option, node);
}

void CKivProject::SetBoolOption(const CKivOptionPath& path, bool bValue)
{
    ChangeNode(m_tree.FindNode(path), [bValue](CKivOption& o) { o.SetValueBoolean(bValue); });
}

void CKivProject::SetIntOption(const CKivOptionPath& path, int nValue)
{
    ChangeNode(m_tree.FindNode(path), [nValue](CKivOption& o) { o.SetValueInteger(nValue); });
}

void CKivProject::SetFloatOption(const CKivOptionPath& path, double dValue)
{
    ChangeNode(m_tree.FindNode(path), [dValue](CKivOption& o) { o.SetValueFloatingPoint(dValue); });
}

void CKivProject::SetStringOption(const CKivOptionPath& path, const CStdString& text)
{
    ChangeNode(m_tree.FindNode(path), [&text](CKivOption& o) { o.SetValueText(text); });
}

void CKivProject::SetPathOption(const CKivOptionPath& path, const CStdPath& value)
{
    ChangeNode(m_tree.FindNode(path), [&value](CKivOption& o) { o.SetValueText(value.GetPath()); });
}

void CKivProject::SetChoicesOption(const CKivOptionPath& path, const CKivStringArray& names)
{
    ChangeNode(m_tree.FindNode(path), [&names](CKivOption& o) { o.SetChoices(names); });
}

// ---- path operations ------------------------------------------------------------------------------

CStdPath CKivProject::MakeRelativePath(const CStdPath& base, const CStdPath& path)
{
    CStdPath result(path);
    result.MakeRelative(base);
    return result;
}

CStdString CKivProject::MakeRelativeText(const CStdPath& base, const CStdPath& path)
{
    return MakeRelativePath(base, path).GetPath();
}

CStdPath CKivProject::ReplaceFileName(const CStdPath& nameSource, const CStdPath& directory)
{
    // Any file name in the directory argument is replaced: /in/a.txt and /out/ give /out/a.txt,
    // and so would /out/b.txt as the second argument.
    CStdPath result(directory);
    result.SetFileName(nameSource.GetFileName());
    return result;
}

// ---- job control --------------------------------------------------------------------------------------

bool CKivProject::StartJob(const CKivOptionPath& switchPath)
{
    // Tells the store of the job only when its switch is on. False means that nothing was started,
    // so the caller must not call StopJob for it; SkipJob is there to record it as skipped. Both
    // name the job by its switch's node, so the store shows the same name either way.
    const bool bOn = GetBoolOption(switchPath);
    if (bOn)
        CKivRunTimeInfo::GetShell().StartJob(GetNodeName(switchPath));
    return bOn;
}

void CKivProject::SkipJob(const CKivOptionPath& switchPath)
{
    CKivRunTimeInfo::GetShell().SkipJob(GetNodeName(switchPath));
}

void CKivProject::StopJob(bool bSuccess)
{
    CKivRunTimeInfo::GetShell().StopJob(bSuccess);
}
