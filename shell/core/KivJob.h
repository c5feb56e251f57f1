// CKivJob: the base of every job of an execution.
//
// A job is bound to its project, to the Boolean option that switches it on
// (whose node name is the job's name in messages and progress), to the input
// and output groups it reads and writes, and to the progress side of the
// run-time store. The project runs a job with Run:
//
//   Check -> 0: the job's fixed output folders prepared
//               (PrepareFixedOutputs; a failure is 2, not executed), then
//               Execute, then Finish with its result; Run returns the result
//         -> 1 (switched off) or any other code: neither executed nor finished
//
// Result codes: 0 success and 1 not run let the next job run; 2 error and
// 3 cancelled end the run (and become the project's exit code).
//
// Derived jobs supply Execute, may extend Check (call the base first and
// return a non-zero result of it unchanged) and Finish (call the base first),
// and read their settings only through the forwarders below. Everything
// runs on the execution's worker thread.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivOptionPath.h"

class CKivProject;

// Job results.
enum : int
{
    KIVJOB_SUCCESS = 0,
    KIVJOB_NOT_RUN = 1,
    KIVJOB_ERROR = 2,
    KIVJOB_CANCELLED = 3
};

class CKivJob
{
public:
    CKivJob() = default;
    CKivJob(const CKivJob& other) = default;
    CKivJob& operator=(const CKivJob& other) = default;

    // ---- virtual operations, in slot order ------------------------------------
    virtual ~CKivJob();
    // dump false, thread count -1, dump path, project, switch, inputs and
    // outputs cleared. Overrides clear their own fields and call the base.
    virtual void Reset();
    // Reset, then binds the job when the project is not null and the switch
    // names a Boolean option of its tree; false (job stays reset) otherwise.
    virtual bool Init(CKivProject* pProject, const CKivOptionPath& switchPath, int nThreadCount);
    // The protocol above; derived jobs do not replace it.
    virtual int Run();
    // The job's work; the base returns 0.
    virtual int Execute();
    // 0 when the switch is on (the store announces the job), 1 when it is
    // off (the store announces it as skipped).
    virtual int Check();
    // Tells the store whether the job succeeded (nResult 0).
    virtual void Finish(int nResult);

    // ---- identity -----------------------------------------------------------------
    CKivProject* GetProject() const noexcept { return m_pProject; }
    const CKivOptionPath& GetSwitch() const noexcept { return m_switch; }
    // The switch option's node name; empty without a project.
    CStdString GetName() const;
    int GetThreadCount() const noexcept { return m_nThreadCount; }
    bool GetDump() const noexcept { return m_bDump; }
    const CStdPath& GetDumpPath() const noexcept { return m_dumpPath; }
    void SetDump(bool bDump) noexcept { m_bDump = bDump; }
    void SetDumpPath(const CStdPath& path) { m_dumpPath = path; }

    // ---- inputs and outputs -----------------------------------------------------------
    // Appends the path when it names a Group of subtype Input or I/O (for
    // outputs: Output or I/O); its index, or -1.
    int AddInput(const CKivOptionPath& group);
    int AddOutput(const CKivOptionPath& group);
    int GetInputCount() const noexcept { return m_inputs.GetSize(); }
    int GetOutputCount() const noexcept { return m_outputs.GetSize(); }
    // A copy of the path; the empty path outside the array.
    CKivOptionPath GetInput(int nIndex) const;
    CKivOptionPath GetOutput(int nIndex) const;
    // Every input is tested; each missing one is a warning "Input path '%s'
    // does not exist!" (an input folder the portfolio does not have is no
    // failure: the job works on the others). True when all exist.
    bool CheckInputs();
    // Every output is prepared; each failure is an error "Failed to prepare
    // '%s': %s." with the reason. True when all succeeded.
    bool PrepareOutputs();
    // Every fixed output folder of the project that is this job's (by its
    // switch, CKivProject::CollectFixedOutputs) is prepared; each failure is
    // an error as PrepareOutputs gives. True when all succeeded.
    bool PrepareFixedOutputs();
    // CheckInputs and PrepareOutputs (both always); true when every output
    // was prepared (missing inputs are only warned about).
    bool CheckIo();

    // ---- progress (to the shell's store) ---------------------------------------------------
    void SetFileCount(int nCount);
    void AddFile(const CStdPath& path);
    bool StartJob(const CKivOptionPath& switchPath);
    void SkipJob(const CKivOptionPath& switchPath);
    void StopJob(bool bSuccess);

    // ---- forwarders to the project's I/O-group operations -----------------------------------
    bool GetCleanupPath(const CKivOptionPath& group) const;
    bool GetCreatePath(const CKivOptionPath& group) const;
    CStdString GetExcludeFilter(const CKivOptionPath& group) const;
    CStdString GetIncludeFilter(const CKivOptionPath& group) const;
    CStdString GetLabel(const CKivOptionPath& group) const;
    int GetLanguageId(const CKivOptionPath& group) const;
    CStdString GetLanguageName(const CKivOptionPath& group) const;
    CStdPath GetParserFile(const CKivOptionPath& group) const;
    CStdPath GetGroupPath(const CKivOptionPath& group) const;
    bool GetQuickLoad(const CKivOptionPath& group) const;
    bool GetSubDirectories(const CKivOptionPath& group) const;
    bool CollectDirectories(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const;
    bool CollectInputFiles(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const;
    int CountDirectories(const CKivOptionPath& group) const;
    int CountFiles(const CKivOptionPath& group) const;
    void SetCleanupPath(const CKivOptionPath& group, bool bValue);
    void SetCreatePath(const CKivOptionPath& group, bool bValue);
    void SetExcludeFilter(const CKivOptionPath& group, const CStdString& text);
    void SetIncludeFilter(const CKivOptionPath& group, const CStdString& text);
    void SetLabel(const CKivOptionPath& group, const CStdString& text);
    void SetLanguages(const CKivOptionPath& group, const CKivStringArray& names);
    void SetParserFile(const CKivOptionPath& group, const CStdPath& path);
    void SetParserFileText(const CKivOptionPath& group, const CStdString& text);
    void SetGroupPath(const CKivOptionPath& group, const CStdPath& path);
    void SetGroupPath(const CKivOptionPath& group, const CStdString& text);
    void SetQuickLoad(const CKivOptionPath& group, bool bValue);
    void SetSubDirectories(const CKivOptionPath& group, bool bValue);

    // ---- forwarders to the project's single-option operations -----------------------------
    bool GetOption(const CKivOptionPath& path, CKivOption& option) const;
    bool HasOption(const CKivOptionPath& path) const;
    CStdString GetOptionName(const CKivOptionPath& path) const;
    bool GetBoolOption(const CKivOptionPath& path) const;
    int GetIntOption(const CKivOptionPath& path) const;
    double GetFloatOption(const CKivOptionPath& path) const;
    CStdString GetStringOption(const CKivOptionPath& path) const;
    CStdPath GetPathOption(const CKivOptionPath& path) const;
    void GetChoicesOption(const CKivOptionPath& path, CKivStringArray& names) const;
    int GetArrayIndex(const CKivOptionPath& path) const;
    int GetArrayCount(const CKivOptionPath& path) const;
    int InsertArrayElement(const CKivOptionPath& path);
    void DeleteArrayElement(const CKivOptionPath& path);
    void SetOption(const CKivOptionPath& path, const CKivOption& option);
    void SetBoolOption(const CKivOptionPath& path, bool bValue);
    void SetIntOption(const CKivOptionPath& path, int nValue);
    void SetFloatOption(const CKivOptionPath& path, double dValue);
    void SetStringOption(const CKivOptionPath& path, const CStdString& text);
    void SetPathOption(const CKivOptionPath& path, const CStdPath& value);
    void SetChoicesOption(const CKivOptionPath& path, const CKivStringArray& names);

    // ---- path and wildcard operations ---------------------------------------------------------
    static CStdPath MakeRelativePath(const CStdPath& base, const CStdPath& path);
    static CStdString MakeRelativeText(const CStdPath& base, const CStdPath& path);
    static CStdPath ReplaceFileName(const CStdPath& nameSource, const CStdPath& directory);
    static void FilterPaths(CStdPathArray& paths, const CStdString& includeList, const CStdString& excludeList);
    static void MatchWildcards(const CStdPathArray& paths, const CStdString& includeList, const CStdString& excludeList,
                               CStdArray<bool>& flags);

protected:
    bool m_bDump = false;
    int m_nThreadCount = -1;
    CStdPath m_dumpPath;
    CKivProject* m_pProject = nullptr; // not owned
    CKivOptionPath m_switch;
    CKivOptionPathArray m_inputs;
    CKivOptionPathArray m_outputs;
};
