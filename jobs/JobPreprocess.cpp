/*
 * Runs the sources of a job through a language's preprocessor on a pool of threads and then writes
 * text reports on missing includes, include trees and include usage. Execute collects the file
 * list, has CreatePreprocessor set up one configured preprocessor, and gives clones of it to the
 * workers through an SJobWorkQueue. Workers send messages, missing names and include trees back
 * through AddLog and KeepIncludeTree. After the pool, the clones are merged into the job's own
 * preprocessor and the reports are built from the collected data. The groups must be set before
 * SetUp, which reads the language from the source group.
 */
#include "jobs/JobPreprocess.h"

#include "base/StdPathBelow.h"
#include "model/hyper/TorvaLanguage.h"
#include "preprocessor/QuarnIncludeTree.h"
#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnPreprocessor.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <optional>
#include <memory>
#include <vector>
#include <string>
#include <unordered_map>

namespace {

// The text of a path relative to a base; a relative path stays as it is.
CStdString RelativeText(const CStdPath& base, const CStdPath& path)
{
    // A path counts as relative here when it has neither a root nor a drive. With one of the two
    // it goes through MakeRelativeText, so names of include files and names in the trees end up in
    // the same form and can be compared.
    if (!path.IsRooted() && path.IsDriveEmpty())
        return path.GetPath();
    return CKivJob::MakeRelativeText(base, path);
}

} // namespace

// ============================================================================
// CJobPreprocessThread
// ============================================================================

CJobPreprocessThread::~CJobPreprocessThread()
{
    // The thread must have ended before its preprocessor is freed, since Run uses it until the
    // last file is done.
    Wait();
    delete m_pPreprocessor;
}

// Makes a worker from the prototype. The preprocessor is cloned, because it holds the state of the
// file in work and the copy deletes it in its destructor; store, job and queue are shared pointers
// that are not owned. The treated count is not copied, so Execute can add up the workers' counts
// without counting anything twice.
CStdThread* CJobPreprocessThread::Clone() const
{
    auto* pCopy = new CJobPreprocessThread();
    pCopy->m_expandedDir = m_expandedDir;
    pCopy->m_sourceDir = m_sourceDir;
    pCopy->m_indexMapDir = m_indexMapDir;
    pCopy->m_aGroupStarts = m_aGroupStarts;
    pCopy->m_aGroupSourceDirs = m_aGroupSourceDirs;
    pCopy->m_aGroupExpandedDirs = m_aGroupExpandedDirs;
    pCopy->m_aGroupIndexMapDirs = m_aGroupIndexMapDirs;
    pCopy->m_pPreprocessor = m_pPreprocessor != nullptr ? m_pPreprocessor->Clone() : nullptr;
    pCopy->m_pInfo = m_pInfo;
    pCopy->m_pJob = m_pJob;
    pCopy->m_pQueue = m_pQueue;
    return pCopy;
}

CKivRunTimeInfo& CJobPreprocessThread::GetStore() const
{
    return m_pInfo != nullptr ? *m_pInfo : CKivRunTimeInfo::GetShell();
}

// Takes files until the queue is empty or the run is cancelled. The cancel check comes after the
// take, so an item taken at that moment is left unprocessed and is not counted. TakeNext also sets
// m_nItem, the list position by which ProcessFile finds the source's group and the job files its
// results.
uint32_t CJobPreprocessThread::Run()
{
    CStdPath source;
    while (m_pQueue != nullptr && m_pQueue->TakeNext(source, &m_nItem))
    {
        if (GetStore().IsCancelRequested())
            break;
        ProcessFile(source);
        ++m_nTreated;
    }
    return 1;
}

// Preprocesses one source and passes its results to the job. A source whose output path is refused
// gets an error message and leaves early, so it adds no log text and no missing names, though Run
// still counts it as treated.
void CJobPreprocessThread::ProcessFile(const CStdPath& source)
{
    GetStore().AddFile(source);
    if (m_pPreprocessor == nullptr)
        return;
    // Finds the additional source group of the item; the starts ascend, so the last start not
    // above the item wins. With 5 files in the main group and starts 5 and 8, item 3 stays at -1
    // (the main folders), item 6 gives group 0 and item 9 gives group 1.
    int group = -1;
    for (int g = 0; g < m_aGroupStarts.GetSize(); ++g)
        if (m_nItem >= m_aGroupStarts[g])
            group = g;
    const CStdPath& sourceDir = group < 0 ? m_sourceDir : m_aGroupSourceDirs[group];
    // Each output lies below its folder, whatever the source's path holds.
    CStdPath expanded;
    CStdPath indexMap;
    CStdString refusal;
    if (!CStdPathBelow::Mirror(sourceDir, source, group < 0 ? m_expandedDir : m_aGroupExpandedDirs[group], expanded,
                               refusal) ||
        !CStdPathBelow::Mirror(sourceDir, source, group < 0 ? m_indexMapDir : m_aGroupIndexMapDirs[group], indexMap,
                               refusal))
    {
        GetStore().Error("%s: it is not preprocessed", refusal.GetString());
        return;
    }
    // The worker uses one preprocessor for file after file, so the messages of the previous source
    // are dropped before they could be reported again under this one.
    m_pPreprocessor->ClearMessages();
    CStdPath sourcePath(source);
    // The count of exported maps is compared before and after the call, as the result of
    // Preprocess alone does not tell whether a map was written. When it is unchanged, the map in
    // hand is not offered to the job as this source's tree.
    const int nExported = m_pPreprocessor->GetExportedMapCount();
    const bool bDone = m_pPreprocessor->Preprocess(sourcePath, expanded, indexMap);
    // A map written now: its include tree is taken from the map in hand.
    if (m_pJob != nullptr && m_pPreprocessor->GetExportedMapCount() != nExported)
        m_pJob->KeepIncludeTree(m_nItem, m_pPreprocessor->GetExportedMapPath(), m_pPreprocessor->GetIndexMap(),
                                m_pPreprocessor->GetReferencedIncludes());
    CKivRunTimeInfo& store = GetStore();
    // The name relative to the source's own group folder, used in the messages and recorded by
    // AddLog as the source that misses an include.
    const CStdString name = CStdPath(CKivJob::MakeRelativeText(sourceDir, source)).GetHostText();
    if (!bDone)
    {
        // Errors (a program given up, a file that is no text, ...) fail the
        // run; findings such as a missing copybook are warnings.
        if (m_pPreprocessor->GetErrorCount() > 0)
            store.Error("Preprocessing failed on '%s'!", name.GetString());
        else
            store.Warning("Preprocessing failed on '%s'!", name.GetString());
        store.Notify("%s", m_pPreprocessor->GetMessage().GetString());
    }
    for (const CStdString& warning : m_pPreprocessor->GetWarnings())
        store.Warning("%s", warning.GetString());
    // Reached after a failed preprocessing too, so the missing includes of such a source still get
    // into the report.
    if (m_pJob != nullptr)
        m_pJob->AddLog(m_pPreprocessor->GetMessage(), m_pPreprocessor->GetMissing(), m_nItem, name);
}

// ============================================================================
// CJobPreprocess
// ============================================================================

CJobPreprocess::CJobPreprocess(int nThreadCount) : m_nWorkers(nThreadCount)
{
    // The qualified name makes plain that this class's Reset runs, as virtual calls in a
    // constructor do not reach a derived class. Reset leaves m_nWorkers alone, so the thread count
    // given here survives it.
    CJobPreprocess::Reset();
}

CJobPreprocess::~CJobPreprocess()
{
    delete m_pPreprocessor;
}

// Puts the settings back to their defaults: reports on, no base path, no language. The missing
// names and their sources are not cleared here but at the start of Execute, so they stay readable
// until the next run.
void CJobPreprocess::Reset()
{
    CKivJob::Reset();
    m_bReports = true;
    m_bOutputSwitch = false;
    m_bWriteAlways = true;
    m_basePath.Clear();
    m_settings = CStdPropValueTable();
    m_pPreprocessor = nullptr; // a job that owned one deletes it in its destructor only
    m_pLanguage = nullptr;
    m_moreSources.RemoveAll();
    m_moreIncludes.RemoveAll();
    m_log.Reset();
    m_nTreated = 0;
}

// Replaces the settings with those of an option array: the element at each index gives one name
// and one value, read from the two sub-options named by the caller. An empty array leaves an empty
// table.
void CJobPreprocess::SetSettings(const CKivOptionPath& array, const CStdString& nameOption,
                                 const CStdString& valueOption)
{
    m_settings = CStdPropValueTable();
    const int count = GetArrayCount(array);
    for (int i = 0; i < count; ++i)
    {
        const CKivOptionPath element = array.WithArrayIndex(i);
        m_settings.SetValue(GetStringOption(element + CKivOptionPath(nameOption)),
                            GetStringOption(element + CKivOptionPath(valueOption)));
    }
}

// Takes ownership: the preprocessor held before is deleted, and the new one is deleted by the
// destructor or by the next call. Passing the pointer already held changes nothing, which the
// comparison ensures, as otherwise the job would keep a freed object.
void CJobPreprocess::SetPreprocessor(CQuarnPreprocessor* pPreprocessor)
{
    if (pPreprocessor != m_pPreprocessor)
        delete m_pPreprocessor;
    m_pPreprocessor = pPreprocessor;
}

// The order of these calls decides the slots that the INPUT_ and OUTPUT_ constants name: sources
// first, then the include groups from INPUT_FIRST_INCLUDE on, and for the outputs the expanded
// sources, the index maps and the logging folder. A changed order would send files to the wrong
// folders.
void CJobPreprocess::SetGroups(const CKivOptionPath& source, const CStdArray<CKivOptionPath>& includes,
                               const CKivOptionPath& expanded, const CKivOptionPath& indexMaps,
                               const CKivOptionPath& logging)
{
    AddInput(source);
    for (const CKivOptionPath& group : includes)
        AddInput(group);
    AddOutput(expanded);
    AddOutput(indexMaps);
    AddOutput(logging);
}

// Needs the source group in place, since the language is read from it. The base path set here is
// the one that include names and trees are made relative to, and without it Execute keeps no
// trees.
void CJobPreprocess::SetUp(CTorvaLanguageMgr& languages, const CStdPath& basePath, bool bReports)
{
    m_basePath = basePath;
    m_bReports = bReports;
    // A source group without a language gets no preprocessor: another
    // language's would read its sources as if they were its own.
    const int index = GetLanguageId(GetInput(INPUT_SOURCES));
    m_pLanguage = index >= 0 ? languages.GetLanguage(index) : nullptr;
    if (m_pLanguage != nullptr)
        SetPreprocessor(m_pLanguage->CreatePreprocessor());
}

// Hands the grammar, the include directories with their labels and the settings to the job's
// preprocessor. Execute clones the workers' preprocessors from it afterwards, so this has to
// succeed first. Returns false with a message when there is no language or preprocessor, or when
// Init fails.
bool CJobPreprocess::CreatePreprocessor()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    if (m_pLanguage == nullptr && m_pPreprocessor == nullptr)
    {
        store.AddFormat(STDMSG_NOTIFY, "No language!");
        return false;
    }
    if (m_pPreprocessor == nullptr)
    {
        store.AddFormat(STDMSG_NOTIFY, "No preprocessor!");
        return false;
    }
    const CKivOptionPath source = GetInput(INPUT_SOURCES);
    store.Notify("Creating preprocessor (language: '%s')...", GetLanguageName(source).GetString());
    CStdPath parserPath = GetParserFile(source);
    // The extension of the configured parser file is replaced: a group that names "X.dat" loads
    // "X.xml".
    parserPath.SetExtension("xml");
    const bool bQuick = GetQuickLoad(source);

    // Two parallel lists: labels[i] belongs to dirs[i], so an entry must be added to both.
    // Subdirectories take over the labels of their group; a group labelled "A;B" with two
    // subdirectories gives three directories, each with the list A, B.
    CStdArray<CStdString> dirs;
    CStdArray<CStdArray<CStdString>> labels;
    for (int g = INPUT_FIRST_INCLUDE; g < GetInputCount(); ++g)
    {
        const CKivOptionPath group = GetInput(g);
        CStdString::CStringArray groupLabels;
        const CStdString labelText = GetLabel(group);
        if (!labelText.IsEmpty())
            labelText.Split(';', groupLabels);
        CStdArray<CStdString> list;
        for (const CStdString& label : groupLabels)
            list.Add(label);
        CStdPathArray groupDirs;
        groupDirs.Add(GetGroupPath(group));
        if (GetSubDirectories(group))
        {
            CStdPath top = GetGroupPath(group);
            CStdPathArray below;
            top.ScanDir(below, "*", CStdPath::SCAN_DIRS, true);
            groupDirs.Append(below);
        }
        for (const CStdPath& dir : groupDirs)
        {
            CStdPath d(dir);
            d.MakeDirPath();
            dirs.Add(d.GetPath());
            labels.Add(list);
        }
    }
    // Folders added outside the groups come after the group directories. They are searched with
    // their subfolders whatever the group options say and carry no labels; an empty entry is still
    // added to keep the two lists in step. A folder that does not exist is skipped without a
    // message.
    for (const CStdPath& folder : m_moreIncludes)
    {
        if (folder.IsEmpty() || !folder.Exists())
            continue;
        CStdPathArray folderDirs;
        folderDirs.Add(folder);
        CStdPath top(folder);
        CStdPathArray below;
        top.ScanDir(below, "*", CStdPath::SCAN_DIRS, true);
        folderDirs.Append(below);
        for (const CStdPath& dir : folderDirs)
        {
            CStdPath d(dir);
            d.MakeDirPath();
            dirs.Add(d.GetPath());
            labels.Add(CStdArray<CStdString>());
        }
    }
    m_pPreprocessor->SetAuxDir(GetGroupPath(GetOutput(OUTPUT_LOGGING)));
    m_pPreprocessor->SetBasePath(m_basePath);
    CStdString grammar = parserPath.GetPath();
    if (m_pPreprocessor->Init(grammar, dirs, labels, m_settings, bQuick, !m_bOutputSwitch, m_bWriteAlways))
    {
        m_pPreprocessor->SetBasePath(m_basePath);
        store.Notify("Preprocessor created");
        return true;
    }
    store.Error("Preprocessor creation failed ('%s')!", parserPath.GetFileName().GetString());
    store.Notify("%s", m_pPreprocessor->parser.GetMessage().GetString());
    return false;
}

// Called by the workers side by side, hence the lock around the log file, the missing names and
// their sources. The text is stored twice: in the scratch file in finishing order, and in
// m_logTexts at the source's list position, from which Execute builds the log in source order.
void CJobPreprocess::AddLog(const CStdString& text, const CStdStringArrayEx& missing, int nItem,
                            const CStdString& sourceName)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_log.IsOpen() && !text.IsEmpty())
        m_log.WriteString(text);
    if (nItem >= 0 && nItem < m_logTexts.GetSize())
        m_logTexts[nItem] = text;
    for (int i = 0; i < missing.GetSize(); ++i)
    {
        // m_missing ignores case, so "Abc" and "ABC" share one entry. Of the spellings met, the
        // one that compares lowest is kept, which makes the entry independent of the order in
        // which the workers arrive.
        const int at = m_missing.Find(missing[i]);
        if (at < 0)
            m_missing.AddSorted(missing[i]);
        else if (missing[i].Compare(m_missing[at].GetString()) < 0)
            m_missing.SetAt(at, missing[i]); // the same spelling whichever worker came first
        if (!sourceName.IsEmpty())
            m_missingSources[MissingKey(missing[i])].insert(sourceName.Str());
    }
}

// Folds the case so that m_missingSources groups names just as the case-insensitive m_missing
// does; both the insertion in AddLog and the lookup in GetMissingSources must go through it.
std::string CJobPreprocess::MissingKey(const CStdString& name)
{
    CStdString key(name);
    key.MakeUpper();
    return key.Str();
}

// Takes no lock, so it is meant for the time after the run, when no worker calls AddLog any more.
// A name that was not missing gives an empty list, and the next Execute clears the data.
CStdString::CStringArray CJobPreprocess::GetMissingSources(const CStdString& name) const
{
    CStdString::CStringArray sources;
    const auto found = m_missingSources.find(MissingKey(name));
    if (found != m_missingSources.end())
    {
        for (const std::string& source : found->second)
            sources.Add(CStdString(source));
    }
    return sources;
}

// Runs the steps in a fixed order: check the groups, collect the files, create the preprocessor,
// run the pool, merge the workers, write the reports. Returns KIVJOB_ERROR for bad groups, a
// failed creation or a pool that did not run, and KIVJOB_CANCELLED after a cancel, in which case
// the remaining steps are left out. The results of single files do not change the return value
// here; they are reported through the store.
int CJobPreprocess::Execute()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    m_missing.RemoveAll();
    m_missing.SetCaseSensitive(false);
    m_missingSources.clear();
    m_nTreated = 0;
    // The trees kept by the workers serve this run's tree report only.
    struct SDropKeptTrees
    {
        std::vector<SKeptTree>& trees;
        // Runs on each return path below. Swapping with a temporary vector also gives the memory
        // back, whereas clear() would keep the capacity.
        ~SDropKeptTrees() { std::vector<SKeptTree>().swap(trees); }
    } dropKeptTrees{m_keptTrees};
    // The slots are counted before anything reads them, as the code below takes the source group
    // and the three outputs by index.
    if (GetInputCount() <= INPUT_SOURCES || GetOutputCount() <= OUTPUT_LOGGING)
    {
        store.Error("%s", GetInputCount() <= INPUT_SOURCES
                              ? "No input is specified!"
                              : "The expanded, index map and logging outputs are not all specified!");
        store.Error("I/O integrity error!");
        return KIVJOB_ERROR;
    }
    if (!CheckIo())
    {
        store.Error("I/O integrity error!");
        return KIVJOB_ERROR;
    }
    CStdPathArray files;
    CollectInputFiles(GetInput(INPUT_SOURCES), files, true);
    CStdArray<int> groupStarts;
    CStdPathArray groupDirs;
    for (const CKivOptionPath& group : m_moreSources)
    {
        const CStdPath dir = GetGroupPath(group);
        if (dir.IsEmpty() || !dir.Exists())
            continue;
        CStdPathArray more;
        CollectInputFiles(group, more, true);
        if (more.IsEmpty())
            continue;
        // The start is noted before the group's files are appended, so it is the list position of
        // its first file. Groups without files were skipped above; the starts therefore rise
        // strictly and groupStarts and groupDirs stay parallel, as ProcessFile expects.
        groupStarts.Add(files.GetSize());
        groupDirs.Add(dir);
        files.Append(more);
    }
    // Checked after the additional groups, so an empty main folder does not end the run when one
    // of those has files.
    if (files.IsEmpty())
    {
        // An empty source folder is no failure of the run: said as a warning.
        store.Warning("Nothing to do!");
        return KIVJOB_SUCCESS;
    }
    if (!CreatePreprocessor())
        return KIVJOB_ERROR;

    CStdPath logPath = GetGroupPath(GetOutput(OUTPUT_LOGGING));
    logPath.SetFileName("PreLogging.txt");
    // A scratch file left by an earlier run is removed first, so that its text cannot get into
    // this run's log.
    if (logPath.Exists())
        logPath.RemoveFile();
    m_log.Reset();
    m_log.Open(logPath, CStdTextFile::MODE_WRITE_READ);
    m_logTexts.RemoveAll();
    // Sized before the workers start: AddLog assigns by list position and ignores a position
    // outside the array, so a source without messages simply keeps an empty text.
    m_logTexts.SetSize(files.GetSize());
    // Without a base path the report cannot read any map (nor place the
    // files a map names): nothing is kept for it.
    if (m_bReports && !m_basePath.IsEmpty())
        m_keptTrees.resize(static_cast<size_t>(files.GetSize()));

    int nResult = KIVJOB_SUCCESS;
    {
        // The queue holds the worker threads, and their counts and preprocessors are read after
        // the pool has ended. The merging and the reports therefore stay within this block, where
        // the queue is still alive.
        SJobWorkQueue queue;
        // Each source gives its own files: taken folder by folder in turn,
        // the workers write into different output folders at a time.
        queue.bSpreadFolders = true;
        CJobPreprocessThread prototype;
        prototype.m_expandedDir = GetGroupPath(GetOutput(OUTPUT_EXPANDED));
        prototype.m_sourceDir = GetGroupPath(GetInput(INPUT_SOURCES));
        prototype.m_indexMapDir = GetGroupPath(GetOutput(OUTPUT_INDEX_MAPS));
        prototype.m_aGroupStarts = groupStarts;
        prototype.m_aGroupSourceDirs = groupDirs;
        // Gives each additional group its own subfolder, named after the group's directory, below
        // both output folders. Files of the same relative path in two differently named groups
        // thus do not overwrite each other. A group directory "lib" writes to "lib\" below the
        // expanded and the index-map folder.
        for (const CStdPath& dir : groupDirs)
        {
            for (const CStdPath* pTop : {&prototype.m_expandedDir, &prototype.m_indexMapDir})
            {
                CStdPath below(*pTop);
                below.MakeDirPath();
                below = CStdPath(below.GetPath() + dir.GetDirName() + "\\", true);
                (pTop == &prototype.m_expandedDir ? prototype.m_aGroupExpandedDirs : prototype.m_aGroupIndexMapDirs)
                    .Add(below);
            }
        }
        // The prototype gets a clone as well, because its destructor deletes what it holds; the
        // job's own preprocessor stays with the job and later takes in the workers' results.
        prototype.m_pPreprocessor = m_pPreprocessor->Clone();
        prototype.m_pInfo = &store;
        prototype.m_pJob = this;
        prototype.m_pQueue = &queue;
        CStdString error;
        const int nRan = queue.Run(*this, prototype, m_nWorkers, files, error);
        if (!error.IsEmpty())
            store.Error("%s", error.GetString());
        if (nRan == 0)
            nResult = KIVJOB_ERROR;

        // Closed before it is read back, so that buffered text is in the file. The scratch file is
        // removed here, ahead of the error and cancel returns below, so those paths do not leave
        // it behind.
        m_log.Close();
        CStdTextFile readBack;
        CStdString logText;
        if (readBack.Read(logPath))
            logText = readBack.GetText();
        logPath.RemoveFile();
        // The scratch file holds the sources' messages in the order the
        // workers finished them; the report lists them in source order, so
        // that every run with any number of workers writes the same report.
        if (readBack.GetText().GetLength() == TotalLogLength())
        {
            logText.Empty();
            for (const CStdString& part : m_logTexts)
                logText += part;
        }

        for (int i = 0; i < queue.GetWorkerCount(); ++i)
            m_nTreated += static_cast<CJobPreprocessThread*>(queue.GetThread(i))->m_nTreated;
        if (nResult != KIVJOB_SUCCESS)
            return nResult;
        // After a cancel the workers' results cover just a part of the sources, so neither the
        // merge nor the reports are made from them.
        if (store.IsCancelRequested())
            return KIVJOB_CANCELLED;
        for (int i = 0; i < queue.GetWorkerCount(); ++i)
        {
            auto* pWorker = static_cast<CJobPreprocessThread*>(queue.GetThread(i));
            // What the clones gathered goes into the job's preprocessor one after the other on
            // this thread, and Finish follows once the last of them is in.
            if (pWorker->m_pPreprocessor != nullptr)
                pWorker->m_pPreprocessor->MergeInto(*m_pPreprocessor);
        }
        m_pPreprocessor->Finish();

        // The tree report must come before the usage report: it fills includes and counts, which
        // the usage report prints.
        nResult = WriteMissingIncludesReport(logText);
        CStdArray<CStdString> includes;
        CStdArray<int> counts;
        if (nResult == KIVJOB_SUCCESS)
            nResult = WriteIncludeTreeReport(includes, counts);
        if (nResult == KIVJOB_SUCCESS)
            nResult = WriteIncludeUsageReport(includes, counts);
    }
    return nResult;
}

int CJobPreprocess::TotalLogLength() const
{
    int n = 0;
    for (const CStdString& part : m_logTexts)
        n += part.GetLength();
    return n;
}

// ---- reports -------------------------------------------------------------------------------------

CStdString CJobPreprocess::DoublePercent(const CStdString& text)
{
    CStdString copy(text);
    copy.Replace("%", "%%");
    return copy;
}

// Builds the path in the logging folder from the language name and the suffix: a language named
// "COBOL" and "_MIR.txt" give "COBOL_MIR.txt".
CStdString CJobPreprocess::ReportPath(const char* suffix) const
{
    CStdPath path = GetGroupPath(GetOutput(OUTPUT_LOGGING));
    path.SetFileName(GetLanguageName(GetInput(INPUT_SOURCES)) + suffix);
    return path.GetPath();
}

// Writes a finished text and announces it with its path relative to the logging folder. A failed
// write is announced here as an error, so the callers need not report it again.
bool CJobPreprocess::WriteReport(const char* suffix, const char* announce, const CStdString& text)
{
    const CStdPath path(ReportPath(suffix));
    CStdTextFile file;
    file.SetText(text);
    if (!file.Write(path))
    {
        CKivRunTimeInfo::GetShell().Error("Could not write report '%s'!",
                                          DoublePercent(path.GetHostText()).GetString());
        return false;
    }
    CKivRunTimeInfo::GetShell().Notify(
        "%s -> '%s'", announce,
        CStdPath(MakeRelativeText(GetGroupPath(GetOutput(OUTPUT_LOGGING)), path)).GetHostText().GetString());
    return true;
}

int CJobPreprocess::WriteMissingIncludesReport(const CStdString& logText)
{
    if (!m_bReports)
        return KIVJOB_SUCCESS;
    CKivRunTimeInfo::GetShell().Notify("Generate missing includes report");
    const CKivOptionPath source = GetInput(INPUT_SOURCES);
    CStdString text = "Report: MI (Missing Includes)\n\n";
    text += CStdString::StdFormat("Option name: '%s'\n", GetOptionName(source).GetString());
    text += CStdString::StdFormat("Source path: '%s'\n\n", DoublePercent(GetGroupPath(source).GetPath()).GetString());
    text += CStdString::StdFormat("Number of missing includes: %d\n\n[Missing Includes]\n", m_missing.GetSize());
    for (int i = 0; i < m_missing.GetSize(); ++i)
        text += m_missing.GetSortedAt(i) + "\n";
    text += "\n[Logging]\n";
    text += logText;
    WriteReport("_MIR.txt", "Missing includes report", text);
    return KIVJOB_SUCCESS;
}

// The two halves in one call, for a single tree: outline it, then format it and count. It builds
// the include lookup anew on each call, which is why the report's workers use the overload with a
// ready index.
CStdString CJobPreprocess::FormatIncludeTree(const CQuarnIncludeTree& tree, int node, int level,
                                             const CStdPath& basePath, const CStdArray<CStdString>& includes,
                                             CStdArray<int>& counts)
{
    CJobIncludeOutline lines;
    OutlineIncludeTree(tree, node, level, basePath, lines);
    return FormatIncludeOutline(lines, includes, counts);
}

// Walks the tree depth first, parent before children: siblings in the loop, children by recursion
// one level deeper. A root A with the children B and D, where B includes C, gives A at 0, B at 1,
// C at 2 and D at 1. A negative node number ends a chain, so an empty tree adds no line.
void CJobPreprocess::OutlineIncludeTree(const CQuarnIncludeTree& tree, int node, int level, const CStdPath& basePath,
                                        CJobIncludeOutline& lines)
{
    for (int n = node; n >= 0; n = tree.NextSibling(n))
    {
        CQuarnIncludeNode item;
        if (!tree.GetItem(item, n))
            break;
        lines.push_back(SJobIncludeLine{level, RelativeText(basePath, item.path)});
        const int child = tree.FirstChild(n);
        if (child >= 0)
            OutlineIncludeTree(tree, child, level + 1, basePath, lines);
    }
}

void CJobPreprocess::OutlineIndexMap(CQuarnIndexMap& map, const CStdPath& basePath, CJobIncludeOutline& lines)
{
    CQuarnIncludeTree tree;
    map.GetIncludeTree(tree);
    OutlineIncludeTree(tree, tree.GetRoot(), 0, basePath, lines);
}

CStdString CJobPreprocess::FormatIncludeOutline(const CJobIncludeOutline& lines, const CStdArray<CStdString>& includes,
                                                CStdArray<int>& counts)
{
    return FormatIncludeOutline(lines, IndexIncludes(includes), counts);
}

// Maps the lower-case name to its position in the list. emplace keeps the first entry of a key, so
// of two names that differ just in case, the one listed first receives the uses of both.
CJobIncludeIndex CJobPreprocess::IndexIncludes(const CStdArray<CStdString>& includes)
{
    CJobIncludeIndex index;
    index.reserve(static_cast<size_t>(includes.GetSize()));
    for (int i = 0; i < includes.GetSize(); ++i)
        index.emplace(CStdString(includes[i]).MakeLower().Str(), i);
    return index;
}

// Formats the lines and adds each use to the caller's counts, which are not cleared here. Both
// sides must be relative to the same base path, or the lookup finds nothing.
CStdString CJobPreprocess::FormatIncludeOutline(const CJobIncludeOutline& lines, const CJobIncludeIndex& index,
                                                CStdArray<int>& counts)
{
    CStdString text;
    for (const SJobIncludeLine& line : lines)
    {
        // The width pads a single blank, giving three spaces per level plus three: level 0 is
        // indented by 3, level 2 by 9.
        text += CStdString::StdFormat("%*s%s\n", 3 * line.level + 3, " ", line.name.GetString());
        // A name is compared up to its first zero byte, as a C text.
        const auto found = index.find(CStdString(line.name.GetString()).MakeLower().Str());
        // Names that are not in the include list, such as the source itself at the root, are
        // printed but not counted. The size check protects a caller whose counts are shorter than
        // the list.
        if (found != index.end() && found->second < counts.GetSize())
            ++counts[found->second];
    }
    return text;
}

// Folds the case of the whole path, so that the path a worker exported to and the path found by
// the folder scan match even if they are spelled differently.
std::string CJobPreprocess::MapKey(const CStdPath& path)
{
    return path.GetPath().MakeUpper().Str();
}

// Keeps the outline of a map just exported, which spares the tree report from importing the file
// again. A tree that is not kept is no error: its key stays empty and the report imports that map.
// Without reports or a base path the list has no entries, and the first check turns the call away.
void CJobPreprocess::KeepIncludeTree(int nItem, const CStdPath& mapPath, CQuarnIndexMap& map,
                                     const CStdPathArray& referenced)
{
    if (nItem < 0 || static_cast<size_t>(nItem) >= m_keptTrees.size())
        return;
    // The report gives every map it imports the job's base path: the paths
    // the map holds mean the same only when the map was made with it.
    if (map.GetBasePath().GetPath() != m_basePath.GetPath())
        return;
    // A map that its own check refuses is not read by the import either.
    if (!map.CheckConsistency().IsEmpty())
        return;
    // No lock is needed: the vector was sized before the pool started, and each list item is taken
    // by one worker, which writes its own entry.
    SKeptTree& kept = m_keptTrees[static_cast<size_t>(nItem)];
    kept.key = MapKey(mapPath);
    kept.lines.clear();
    OutlineIndexMap(map, m_basePath, kept.lines);
    // What the source names without its being expanded is included by the
    // source itself: one level below the root.
    if (!kept.lines.empty())
        for (const CStdPath& file : referenced)
            kept.lines.push_back(SJobIncludeLine{kept.lines.front().level + 1, RelativeText(m_basePath, file)});
    // The outlines stay in memory until the end of the run, one for each source, so the spare
    // capacity is given back.
    kept.lines.shrink_to_fit();
}

namespace {

// Formats the include trees for the include tree report on a pool: each
// worker takes the next index map, imports it unless the tree of the map
// was kept when it was exported, and formats the tree (kept by list
// position, so that the report is then put together in list order),
// counting the uses of each include in its own counts.
class CIncludeTreeReader : public CStdThread
{
public:
    // The pointers lead to data of WriteIncludeTreeReport that the workers share. Texts and kept
    // trees are indexed by list position, so two workers do not touch the same entry, and the
    // include index is just read.
    SJobWorkQueue* pQueue = nullptr;
    std::vector<std::optional<CStdString>>* pTexts = nullptr;      // empty entry: not readable
    const std::vector<const CJobIncludeOutline*>* pKept = nullptr; // per map; null: import it
    const CJobIncludeIndex* pIncludes = nullptr;
    CStdArray<int> counts; // this worker's uses of each include
    int nImported = 0;     // maps this worker imported
    CStdPath basePath;
    CKivRunTimeInfo* pInfo = nullptr;

    CStdThread* Clone() const override
    {
        auto* p = new CIncludeTreeReader;
        p->pQueue = pQueue;
        p->pTexts = pTexts;
        p->pKept = pKept;
        p->pIncludes = pIncludes;
        // The prototype's counts are all zero but have the length of the include list. That length
        // is what matters: uses beyond the end of the counts would be ignored.
        p->counts = counts;
        p->basePath = basePath;
        p->pInfo = pInfo;
        return p;
    }

    uint32_t Run() override
    {
        CStdPath file;
        int index = -1;
        while (!pInfo->IsCancelRequested() && pQueue->TakeNext(file, &index))
        {
            const CJobIncludeOutline* pLines = (*pKept)[static_cast<size_t>(index)];
            // Declared outside the branch, because pLines may point to it until the text has been
            // formatted.
            CJobIncludeOutline imported;
            if (pLines == nullptr)
            {
                ++nImported;
                CQuarnIndexMap map;
                map.SetBasePath(basePath);
                // The entry in the text list stays empty after a failed import, which the report
                // turns into a warning for that map. The import is counted in nImported all the
                // same.
                if (!map.Import(file))
                    continue;
                CJobPreprocess::OutlineIndexMap(map, basePath, imported);
                pLines = &imported;
            }
            (*pTexts)[static_cast<size_t>(index)] = CJobPreprocess::FormatIncludeOutline(*pLines, *pIncludes, counts);
        }
        return 0;
    }
};

} // namespace

// Lists the include files, formats the tree of each index map on a pool and joins the texts in
// list order. The caller's includes and counts are filled as parallel arrays for the usage report.
// With reports switched off both stay as they were passed in.
int CJobPreprocess::WriteIncludeTreeReport(CStdArray<CStdString>& includes, CStdArray<int>& counts)
{
    if (!m_bReports)
        return KIVJOB_SUCCESS;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    store.Notify("Generate include trees report");
    includes.RemoveAll();
    counts.RemoveAll();
    for (int g = INPUT_FIRST_INCLUDE; g < GetInputCount(); ++g)
    {
        CStdPathArray files;
        CollectInputFiles(GetInput(g), files, true);
        for (const CStdPath& file : files)
        {
            // Made relative to the base path, as the names in the outlines are; the uses are found
            // by comparing the two.
            includes.Add(MakeRelativeText(m_basePath, file));
            counts.Add(0);
        }
    }
    // The maps are taken from the folder and its subfolders, not from this run's file list, so
    // maps of the additional groups are found, and so are maps that were already there.
    CStdPath mapDir = GetGroupPath(GetOutput(OUTPUT_INDEX_MAPS));
    CStdPathArray maps;
    mapDir.ScanDir(maps, "*.ixm", CStdPath::SCAN_FILES, true);
    // The scan's order is the file system's; sorted so that every run lists
    // the sources alike.
    {
        std::vector<std::pair<std::string, int>> keys;
        keys.reserve(static_cast<size_t>(maps.GetSize()));
        for (int i = 0; i < maps.GetSize(); ++i)
            keys.emplace_back(maps[i].GetPath().Str(), i);
        // The index travels with the path, so the sorted list can be built by copying from the
        // scan's positions.
        std::sort(keys.begin(), keys.end());
        CStdPathArray sorted;
        for (const auto& key : keys)
            sorted.Add(maps[key.second]);
        maps = sorted;
    }

    const CKivOptionPath source = GetInput(INPUT_SOURCES);
    CStdString text = "Report: IT (Include Tree)\n\n";
    text += CStdString::StdFormat("Option name: '%s'\n", GetOptionName(source).GetString());
    text += CStdString::StdFormat("Source path: '%s'\n", DoublePercent(GetGroupPath(source).GetPath()).GetString());
    text += CStdString::StdFormat("Number of sources: %d\n\n[Include Trees]\n", maps.GetSize());
    std::vector<std::optional<CStdString>> texts(static_cast<size_t>(maps.GetSize()));
    // The trees kept from this run's exports, by the files the scan found.
    // Two sources that wrote the same file leave it to be imported: which
    // of them wrote last is not known.
    std::vector<const CJobIncludeOutline*> kept(static_cast<size_t>(maps.GetSize()), nullptr);
    if (!m_keptTrees.empty())
    {
        std::unordered_map<std::string, int> byKey; // -1: written twice
        for (size_t k = 0; k < m_keptTrees.size(); ++k)
        {
            if (m_keptTrees[k].key.empty())
                continue;
            // emplace does not replace an existing key. If items 4 and 9 wrote the same file, 4 is
            // stored first and 9 turns the entry into -1; a third one leaves it at -1. The lookup
            // below then skips the key and the map is imported.
            const auto [at, bNew] = byKey.emplace(m_keptTrees[k].key, static_cast<int>(k));
            if (!bNew)
                at->second = -1;
        }
        for (int i = 0; i < maps.GetSize(); ++i)
        {
            const auto at = byKey.find(MapKey(maps[i]));
            if (at != byKey.end() && at->second >= 0)
                kept[static_cast<size_t>(i)] = &m_keptTrees[static_cast<size_t>(at->second)].lines;
        }
    }
    m_nImportedMaps = 0;
    SJobWorkQueue queue;
    // The maps are no files of the job: its file list was announced by the
    // preprocess pool and its progress stays that of the sources.
    queue.bAnnounceFiles = false;
    CIncludeTreeReader reader;
    reader.pQueue = &queue;
    reader.pTexts = &texts;
    reader.pKept = &kept;
    // Built once and shared by the workers, which just read it, so it needs no lock.
    const CJobIncludeIndex includeIndex = IndexIncludes(includes);
    reader.pIncludes = &includeIndex;
    // Zeros at this point. Each worker starts from its own copy, and the sums are added to the
    // original below.
    reader.counts = counts;
    reader.basePath = m_basePath;
    reader.pInfo = &store;
    CStdString error;
    if (queue.Run(*this, reader, m_nWorkers, maps, error) == 0)
    {
        store.Error("%s", error.GetString());
        return KIVJOB_ERROR;
    }
    // With a result above zero the pool did run, so an error text is passed on as a warning and
    // the report is still made.
    if (!error.IsEmpty())
        store.Warning("%s", error.GetString());
    for (int w = 0; w < queue.GetWorkerCount(); ++w)
    {
        const auto* pReader = static_cast<CIncludeTreeReader*>(queue.GetThread(w));
        m_nImportedMaps += pReader->nImported;
        const CStdArray<int>& used = pReader->counts;
        // Adds up the workers' separate counts: an include used 2, 0 and 1 times by three workers
        // ends at 3.
        for (int i = 0; i < counts.GetSize() && i < used.GetSize(); ++i)
            counts[i] += used[i];
    }
    for (int i = 0; i < maps.GetSize(); ++i)
    {
        // Comes before the check for an empty text: after a cancel, maps that no worker took have
        // empty entries too and would be reported as unreadable.
        if (store.IsCancelRequested())
            return KIVJOB_CANCELLED;
        const std::optional<CStdString>& tree = texts[static_cast<size_t>(i)];
        if (!tree)
        {
            const CStdPath relative(MakeRelativeText(mapDir, maps[i]));
            store.Warning("Could not read '%s'!", relative.GetHostText().GetString());
            continue;
        }
        text += *tree;
        text += "\n";
    }
    WriteReport("_ITR.txt", "Include tree report", text);
    return KIVJOB_SUCCESS;
}

// Expects includes and counts as WriteIncludeTreeReport filled them, one count for each include,
// since both are read with the same index.
int CJobPreprocess::WriteIncludeUsageReport(const CStdArray<CStdString>& includes, const CStdArray<int>& counts)
{
    if (!m_bReports)
        return KIVJOB_SUCCESS;
    CKivRunTimeInfo::GetShell().Notify("Generate include usage report");
    CStdString text = "Report: IU (Include Usage)\n\nOption names:\n";
    for (int g = INPUT_FIRST_INCLUDE; g < GetInputCount(); ++g)
        text += CStdString::StdFormat("   '%s'\n", GetOptionName(GetInput(g)).GetString());
    text += "Include paths:\n";
    for (int g = INPUT_FIRST_INCLUDE; g < GetInputCount(); ++g)
        text += CStdString::StdFormat("   '%s'\n", DoublePercent(GetGroupPath(GetInput(g)).GetPath()).GetString());
    text += "Include counts:\n";
    for (int g = INPUT_FIRST_INCLUDE; g < GetInputCount(); ++g)
    {
        CStdPathArray files;
        CollectInputFiles(GetInput(g), files, true);
        text += CStdString::StdFormat("   %d\n", files.GetSize());
    }
    // Counts the includes used at least once, not their uses: the counts 3, 0 and 1 give 2 used
    // and 1 unused.
    int nUsed = 0;
    for (int c : counts)
        nUsed += c != 0 ? 1 : 0;
    text += CStdString::StdFormat("\nTotal number of includes: %d\n", includes.GetSize());
    text += CStdString::StdFormat("Total number of used includes: %d\n", nUsed);
    text += CStdString::StdFormat("Total number of ununsed includes: %d\n\n", includes.GetSize() - nUsed);
    text += "[Relative Path];[Usage Count]\n";
    for (int i = 0; i < includes.GetSize(); ++i)
        text += CStdString::StdFormat("\"%s\";%d\n", includes[i].GetString(), counts[i]);
    WriteReport("_IUR.txt", "Include usage report", text);
    return KIVJOB_SUCCESS;
}
