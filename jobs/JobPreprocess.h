// CJobPreprocess: expands every source of one source kind on a pool of
// workers and writes the include reports.
//
// Groups (SetGroups): input 0 the sources, inputs 1.. the include folders;
// output 0 the expanded sources, output 1 the index maps, output 2 the
// logging folder (scratch log "PreLogging.txt" and the reports
// "<Language>_MIR.txt", "<Language>_ITR.txt", "<Language>_IUR.txt").
//
// Further include folders (AddIncludeFolder) come after the include groups
// in the search order, each with its sub-directories: the folders of the
// configuration that hold the members a platform supplies (the CICS
// copybooks of the COBOL preprocessor), found only when the project's own
// folders have no member of that name. A missing one adds nothing.
//
// Further source groups (AddSourceGroup) are no inputs of the job: their
// files are preprocessed after those of input 0, each group's into a folder
// of the expanded and index-map folders named like the group's own folder.
//
// Each worker (CJobPreprocessThread) owns a clone of the job's preprocessor;
// the workers share only the queue, the message store and, through AddLog,
// the job's scratch log and missing-include set under the job's lock. Every
// source is announced to the shell as it is taken.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdPath.h"
#include "base/StdPropValueTable.h"
#include "base/StdString.h"
#include "base/StdTextFile.h"
#include "base/StdThread.h"
#include "jobs/JobWorkQueue.h"
#include "shell/core/KivJob.h"

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class CQuarnPreprocessor;
class CQuarnIncludeTree;
class CQuarnIndexMap;
class CTorvaLanguage;
class CTorvaLanguageMgr;
class CKivRunTimeInfo;
class CJobPreprocess;

class CJobPreprocessThread : public CStdThread
{
public:
    CJobPreprocessThread() = default;
    ~CJobPreprocessThread() override;
    void Reset() override {}
    CStdThread* Clone() const override;
    uint32_t Run() override;
    void ProcessFile(const CStdPath& source);

    CStdPath m_expandedDir;
    CStdPath m_sourceDir;
    CStdPath m_indexMapDir;
    // Sources of further groups: the list index of each group's first
    // source, and the group's source, expanded and index-map folders.
    CStdArray<int> m_aGroupStarts;
    CStdPathArray m_aGroupSourceDirs, m_aGroupExpandedDirs, m_aGroupIndexMapDirs;
    CQuarnPreprocessor* m_pPreprocessor = nullptr; // owned
    // The store the worker reports to: m_pInfo, the job's, or the shell's
    // when none is set.
    CKivRunTimeInfo& GetStore() const;

    CKivRunTimeInfo* m_pInfo = nullptr;
    CJobPreprocess* m_pJob = nullptr;
    SJobWorkQueue* m_pQueue = nullptr;
    int m_nTreated = 0; // sources this worker treated
    int m_nItem = -1;   // list index of the current source

private:
    CJobPreprocessThread(const CJobPreprocessThread&) = delete;
    CJobPreprocessThread& operator=(const CJobPreprocessThread&) = delete;
};

// One line of the include tree report: a node's level in its tree and its
// file's path relative to the base path.
struct SJobIncludeLine
{
    int level = 0;
    CStdString name;
};
// The lines of one include tree, depth first (the order they are printed in).
using CJobIncludeOutline = std::vector<SJobIncludeLine>;
// The include set by name in lower case (CStdString::MakeLower, as
// CompareNoCase compares): the position of the first element of each name.
using CJobIncludeIndex = std::unordered_map<std::string, int>;

class CJobPreprocess : public CKivJob
{
public:
    // Group slots (SetGroups): input 0 the sources, the include groups from
    // input 1 on; outputs the expanded texts, the index maps and the logs.
    static constexpr int INPUT_SOURCES = 0;
    static constexpr int INPUT_FIRST_INCLUDE = 1;
    static constexpr int OUTPUT_EXPANDED = 0;
    static constexpr int OUTPUT_INDEX_MAPS = 1;
    static constexpr int OUTPUT_LOGGING = 2;

    // The set of include names: sorted, unique, compared without case.
    using CIncludeSet = CStdStringArrayEx;

    explicit CJobPreprocess(int nThreadCount = -1);
    ~CJobPreprocess() override;
    CJobPreprocess(const CJobPreprocess&) = delete;
    CJobPreprocess& operator=(const CJobPreprocess&) = delete;

    void Reset() override;
    int Execute() override;

    void SetGroups(const CKivOptionPath& source, const CStdArray<CKivOptionPath>& includes,
                   const CKivOptionPath& expanded, const CKivOptionPath& indexMaps, const CKivOptionPath& logging);
    // Language from input group 0's "Language" option; its preprocessor is
    // created here and owned by the job.
    void SetUp(CTorvaLanguageMgr& languages, const CStdPath& basePath, bool bReports);
    void SetBasePath(const CStdPath& path) { m_basePath = path; }
    void SetSettings(const CStdPropValueTable& settings) { m_settings = settings; }
    // The settings from an array option of the project: for each element in
    // order, the value of its sub-option nameOption becomes a property with
    // the value of its sub-option valueOption as value.
    void SetSettings(const CKivOptionPath& array, const CStdString& nameOption, const CStdString& valueOption);
    const CStdPropValueTable& GetSettings() const noexcept { return m_settings; }
    void SetReports(bool b) { m_bReports = b; }
    void SetWriteAlways(bool b) { m_bWriteAlways = b; }
    void SetOutputSwitch(bool b) { m_bOutputSwitch = b; }
    // The same from the value of a Path or Boolean option of the project.
    void SetBasePath(const CKivOptionPath& option) { m_basePath = GetPathOption(option); }
    void SetWriteAlways(const CKivOptionPath& option) { m_bWriteAlways = GetBoolOption(option); }
    void SetOutputSwitch(const CKivOptionPath& option) { m_bOutputSwitch = GetBoolOption(option); }
    // Takes ownership; the previous one is deleted.
    void SetPreprocessor(CQuarnPreprocessor* pPreprocessor);
    CQuarnPreprocessor* GetPreprocessor() const { return m_pPreprocessor; }
    void SetThreadCount(int n) { m_nWorkers = n; }
    // Another group whose files are sources of the job as well (not an input:
    // it may be an include location of the job too).
    void AddSourceGroup(const CKivOptionPath& group) { m_moreSources.Add(group); }
    const CStdArray<CKivOptionPath>& GetSourceGroups() const { return m_moreSources; }
    // A folder searched after the include groups, with its sub-directories.
    void AddIncludeFolder(const CStdPath& folder) { m_moreIncludes.Add(folder); }
    const CStdPathArray& GetIncludeFolders() const { return m_moreIncludes; }
    int GetMissingCount() const { return m_missing.GetSize(); }
    const CIncludeSet& GetMissing() const { return m_missing; }
    // The sources of the last run that name the missing include (names
    // relative to their source folder, sorted); empty for a name not missing.
    CStdString::CStringArray GetMissingSources(const CStdString& name) const;
    // Sources treated by the workers of the last run.
    int GetTreatedCount() const { return m_nTreated; }

    bool CreatePreprocessor();
    // nItem: the source's index in the run's list (its log text is kept
    // there as well, for the report's source order); sourceName: the source
    // as the run report names it.
    void AddLog(const CStdString& text, const CStdStringArrayEx& missing, int nItem = -1,
                const CStdString& sourceName = CStdString());
    int WriteMissingIncludesReport(const CStdString& logText);
    int WriteIncludeTreeReport(CStdArray<CStdString>& includes, CStdArray<int>& counts);
    int WriteIncludeUsageReport(const CStdArray<CStdString>& includes, const CStdArray<int>& counts);
    static CStdString FormatIncludeTree(const CQuarnIncludeTree& tree, int node, int level, const CStdPath& basePath,
                                        const CStdArray<CStdString>& includes, CStdArray<int>& counts);
    // The lines FormatIncludeTree prints, without the include counts.
    static void OutlineIncludeTree(const CQuarnIncludeTree& tree, int node, int level, const CStdPath& basePath,
                                   CJobIncludeOutline& lines);
    // The lines of the include tree of an index map, from its root on.
    static void OutlineIndexMap(CQuarnIndexMap& map, const CStdPath& basePath, CJobIncludeOutline& lines);
    // The text of the lines; every name found in the include set (without
    // regard to case) raises the counter of its first element.
    static CStdString FormatIncludeOutline(const CJobIncludeOutline& lines, const CStdArray<CStdString>& includes,
                                           CStdArray<int>& counts);
    // The same, given the set's index: made once for a report, a name is
    // then found at once however many includes the portfolio has.
    static CJobIncludeIndex IndexIncludes(const CStdArray<CStdString>& includes);
    static CStdString FormatIncludeOutline(const CJobIncludeOutline& lines, const CJobIncludeIndex& index,
                                           CStdArray<int>& counts);

    // Called by a worker right after its preprocessor exported the index map
    // of the source with list index nItem to mapPath: keeps the lines of the
    // map's include tree, so that the tree report need not read that map
    // again, with the files the source names without their being expanded
    // (referenced, CQuarnPreprocessor::GetReferencedIncludes) as includes of
    // its root. A map whose file would not be read as it is kept (another
    // base path, a map its own check refuses) is left to the report to
    // import, without the referenced files.
    void KeepIncludeTree(int nItem, const CStdPath& mapPath, CQuarnIndexMap& map,
                         const CStdPathArray& referenced = CStdPathArray());
    // Index maps the last tree report read from their files (those it had no
    // kept tree for). The kept trees serve one report only: Execute drops
    // them when its reports are written.
    int GetImportedMapCount() const { return m_nImportedMaps; }

private:
    bool WriteReport(const char* suffix, const char* announce, const CStdString& text);
    CStdString ReportPath(const char* suffix) const;
    static CStdString DoublePercent(const CStdString& text);
    int TotalLogLength() const;
    // The key of an index-map file in the kept trees: its path text, ASCII
    // letters in upper case (paths compare without case).
    static std::string MapKey(const CStdPath& path);
    static std::string MissingKey(const CStdString& name);

    // The include tree of each source's map as exported in this run, by the
    // source's list index (each entry written by the one worker that took
    // the source, read after the pool has ended). An empty key: no tree
    // kept for that source.
    struct SKeptTree
    {
        std::string key;
        CJobIncludeOutline lines;
    };

    bool m_bReports = true;
    bool m_bOutputSwitch = false;
    bool m_bWriteAlways = true;
    int m_nWorkers = -1;
    int m_nTreated = 0;
    CStdPath m_basePath;
    CStdPropValueTable m_settings;
    CIncludeSet m_missing;
    // Per missing include (its name upper-cased): the sources that name it.
    std::map<std::string, std::set<std::string>> m_missingSources;
    CStdTextFile m_log;
    CStdArray<CStdString> m_logTexts;   // per source, in list order
    std::vector<SKeptTree> m_keptTrees; // per source, in list order; empty: none kept
    int m_nImportedMaps = 0;
    CStdArray<CKivOptionPath> m_moreSources;         // source groups after input 0
    CStdPathArray m_moreIncludes;                    // include folders after the include groups
    CQuarnPreprocessor* m_pPreprocessor = nullptr;   // owned
    CTorvaLanguage* m_pLanguage = nullptr;           // not owned
    std::mutex m_lock;
};
