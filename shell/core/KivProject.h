// CKivProject: everything one run of the tool needs.
//
// The option tree with all settings, the identity of the application that
// owns the project (type, name, description, version), the project XML file
// it was loaded from or saved to, and the list of jobs an execution runs.
// The application creates one project through its factory and keeps it
// until the process ends.
//
// The shell defines the frame: initialisation, the execution loop and its
// exit code, the option and I/O-group accessors that jobs use and the
// tree-building helpers. Derived projects supply the concrete option tree
// (BuildOptionTree), its defaults (SetDefaults), the job list (CreateJobs)
// and what a run needs around the jobs (StartApplication, StopApplication).
//
// Execute runs on the execution's worker thread; the option tree and the job
// list have no lock (the GUI does not change them while a run is active).
// Progress and messages go through the shell's run-time store.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "shell/core/KivIoGroup.h"
#include "shell/core/KivIoStructure.h"
#include "shell/core/KivOption.h"
#include "shell/core/KivOptionPath.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivRunLocks.h"

class CKivJob;
class CKivOutputRemoval;
using CKivJobArray = CStdArray<CKivJob*>;

// Project types.
enum : int
{
    KIVPRJ_UNDEFINED = -1,
    KIVPRJ_NOEXEC = 0,
    KIVPRJ_EXEC = 1,
    KIVPRJ_EXECPRO = 2
};

// Exit codes of an execution (and of the process after a command-line run).
enum : int
{
    KIVEXIT_SUCCESS = 0,    // no message above a warning
    KIVEXIT_ERRORS = 1,     // an error message, no job ended the run
    KIVEXIT_FAILED = 2,     // a fatal message, a job failed or the application could not start
    KIVEXIT_CANCELLED = 3   // the run was cancelled
};

// A file a run writes outside its output folders (CollectOutputFiles).
struct SKivOutputFile
{
    CStdString kind;       // what the file is, as a message names it ("Database file")
    CStdPath file;         // the file
    CStdString optionText; // the option that names it, as the user finds it
};
using CKivOutputFileArray = CStdArray<SKivOutputFile>;

class CKivProject
{
public:
    // Empty members, then Reset.
    CKivProject();
    CKivProject(const CKivProject&) = delete;
    CKivProject& operator=(const CKivProject&) = delete;
    // Deletes every job, then its members.
    virtual ~CKivProject();

    // ---- virtual operations, in slot order ----------------------------------
    // Reset, stores the identity, then makes the standard streams unbuffered
    // (the console of a command-line run needs no attaching on this
    // platform). The result carries no meaning.
    virtual int Init(int type, const CStdString& name, const CStdString& description, const CStdString& version);
    // Reads the project XML file: on success the project holds a freshly
    // built and defaulted tree with the file's values, report lists the
    // missing and obsolete options (or is empty) and the file is path. On
    // failure report holds the reason and nothing changed.
    virtual bool Load(const CStdPath& path, CStdString& report);
    // Empties the tree and creates its root group "Options". Overrides call
    // the base first, then add their groups and options.
    virtual void BuildOptionTree();
    // modified := false, file emptied. Overrides set every option to its
    // default, then call the base.
    virtual void SetDefaults();
    // Creates the jobs in execution order (the base creates none).
    virtual void CreateJobs();
    // Runs one execution on the calling (worker) thread; see the exit codes.
    virtual void Execute();
    // The store's StartApplication, then the check of the output folders
    // (CKivIoStructure::CheckOutputFolders, CheckOutputsSet): a clash is an
    // error message each and stops the application before anything is
    // written. A run that goes on takes the locks of its output folders
    // (CKivRunLocks): one that another run holds stops it the same way.
    // Then it deletes what a killed run left moved aside beside its output
    // folders (QueueOutputLeftovers). An
    // override calls the base and does nothing more when the run is no
    // longer active (IsRunActive); when its own start fails it adds an error
    // message and calls StopApplication (false), so that the run state
    // becomes Stopped and no job runs.
    virtual void StartApplication(int nJobCount);
    // The store's StopApplication. An override releases what the start
    // acquired and calls the base.
    virtual void StopApplication(bool bCompleted);
    virtual int GetExitCode() const;
    // A branch of jobs that Execute runs on a thread of its own: once job
    // iAfter has run (or was switched off), the jobs iFirst to iLast run in
    // their order beside the other jobs after iAfter, each message, file and
    // progress line stamped with the branch's own current job (the store's
    // lane 1). The run waits for the branch before it ends and ends with the
    // worse result of the two. A process that may use one processor only
    // runs every job in list order. None here (false).
    virtual bool GetJobBranch(int& iAfter, int& iFirst, int& iLast) const;
    // The path options of the folders and files a run reads besides its
    // input groups (grammars, built-ins, configuration tables): the check of
    // the output folders counts their folders as input folders. None here.
    virtual void CollectConfigurationOptions(CKivOptionPathArray& options) const;
    // The files a run that starts now writes outside its output folders
    // (a database file): the check of the output folders refuses one that
    // lies in an input folder, where the next run would read it as a
    // source. None here.
    virtual void CollectOutputFiles(CKivOutputFileArray& files) const;
    // True when a run reads the file, so that nothing the program writes
    // for itself (the summary) takes its place: here the project file (its
    // name in its folder, a link of that name not followed).
    virtual bool IsProjectInput(const CStdPath& file) const;

    // ---- identity and state ------------------------------------------------------
    int GetType() const noexcept { return m_nType; }
    bool IsUndefined() const noexcept { return m_nType == KIVPRJ_UNDEFINED; }
    // "NoExec", "Exec", "ExecPro" or "Unknown", lower-cased when asked.
    CStdString GetTypeText(bool bLower = false) const;
    const CStdString& GetName() const noexcept { return m_name; }
    const CStdString& GetDescription() const noexcept { return m_description; }
    const CStdString& GetVersion() const noexcept { return m_version; }
    const CStdPath& GetFile() const noexcept { return m_file; }
    bool IsModified() const noexcept { return m_bModified; }
    void SetModified(bool bModified) noexcept { m_bModified = bModified; }
    bool IsFromCommandLine() const noexcept { return m_bFromCommandLine; }
    const CStdString& GetLastError() const noexcept { return m_lastError; }
    // The four texts the about box shows. Kept for the class's interface;
    // the program itself never sets them (the box shows its defaults).
    void SetAboutTexts(const CStdString& text1, const CStdString& text2, const CStdString& text3,
                       const CStdString& text4);
    // Index 0..3; empty outside.
    CStdString GetAboutText(int nIndex) const;

    CKivOptionTree& GetOptionTree() noexcept { return m_tree; }
    const CKivOptionTree& GetOptionTree() const noexcept { return m_tree; }
    const CKivJobArray& GetJobs() const noexcept { return m_jobs; }
    // Appends a job to the list; the project owns it from then on.
    void AddJob(CKivJob* pJob);

    // True when the last Execute ended because the application could not
    // start (no job ran).
    bool HasStartFailed() const noexcept { return m_bStartFailed; }
    // The run state is Running or CancelRequested.
    static bool IsRunActive();

    // Warnings to add to the next execution's messages right after the
    // store is reset for it (a command-line run reports the differences
    // between the project file and the project's options this way).
    void AddRunWarning(const CStdString& text);

    // The closing text of the last execution (a command-line run's report),
    // handed over once: the thread that waited for the execution prints it
    // after the run's last message. Empty when the run left none.
    CStdString TakeRunReport();

    // ---- lifecycle ---------------------------------------------------------------------
    // Flags false, exit code 0, type -1, file, identity and about texts
    // emptied, tree emptied, then the store's ResetShell. Only while the
    // project holds no jobs.
    void Reset();
    // Marks the project as named on the command line and takes the text as
    // its file; a bare file name refers to the executable's directory.
    void SetCommandLineFile(const CStdString& text);
    // Writes the project XML file; on success the project's file is path.
    bool Save(const CStdPath& path);

    // ---- tree building (each returns the new node's option path; a parent
    // path that names no node means the root group; empty without a root) --
    CKivOptionPath AddGroup(const CKivOptionPath& parent, const CStdString& name, bool bArray);
    CKivOptionPath AddIoGroup(const CKivOptionPath& parent, const CKivIoGroup& group, bool bArray);
    CKivOptionPath AddOption(const CKivOptionPath& parent, const CKivOption& option, bool bArray);

    // ---- I/O groups (group = option path of an input, I/O or output group) --
    CStdPath GetGroupPath(const CKivOptionPath& group) const;      // absolute; empty when missing
    CStdPath GetGroupPathValue(const CKivOptionPath& group) const; // the plain value
    // The path option's value is not empty as written (".\" is set).
    bool IsGroupPathSet(const CKivOptionPath& group) const;
    bool GetSubDirectories(const CKivOptionPath& group) const;
    CStdString GetIncludeFilter(const CKivOptionPath& group) const;
    CStdString GetExcludeFilter(const CKivOptionPath& group) const;
    CStdString GetLabel(const CKivOptionPath& group) const;
    int GetLanguage(const CKivOptionPath& group) const; // -1 when missing
    CStdString GetLanguageName(const CKivOptionPath& group) const;
    CStdPath GetParserFile(const CKivOptionPath& group) const; // extension "xml"
    bool GetQuickLoad(const CKivOptionPath& group) const;
    bool GetCreatePath(const CKivOptionPath& group) const;
    bool GetCleanupPath(const CKivOptionPath& group) const;

    void SetGroupPath(const CKivOptionPath& group, const CStdPath& path);
    void SetGroupPath(const CKivOptionPath& group, const CStdString& text);
    void SetSubDirectories(const CKivOptionPath& group, bool bValue);
    void SetQuickLoad(const CKivOptionPath& group, bool bValue);
    void SetCreatePath(const CKivOptionPath& group, bool bValue);
    void SetCleanupPath(const CKivOptionPath& group, bool bValue);
    void SetIncludeFilter(const CKivOptionPath& group, const CStdString& text);
    void SetExcludeFilter(const CKivOptionPath& group, const CStdString& text);
    void SetLabel(const CKivOptionPath& group, const CStdString& text);
    void SetLanguage(const CKivOptionPath& group, int nLanguage);
    void SetLanguages(const CKivOptionPath& group, const CKivStringArray& names);
    void SetParserFile(const CKivOptionPath& group, const CStdPath& path);
    void SetParserFileText(const CKivOptionPath& group, const CStdString& text);

    // Files of the group's directory (filtered, into sub-directories when
    // asked) or the group's file itself; false when the group has no path.
    bool CollectFiles(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const;
    bool CollectDirectories(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const;
    int CountFiles(const CKivOptionPath& group) const;
    int CountDirectories(const CKivOptionPath& group) const;
    // The group's path is not empty and exists.
    bool InputExists(const CKivOptionPath& group) const;
    // Creates or cleans the group's directory as its options say; false
    // with the reason in GetLastError. A directory this program creates or
    // empties gets the marker file (GetOutputMarkerName); an existing one is
    // emptied only when it is empty or carries the marker, so that files
    // this program did not write are never deleted. In a run its old
    // entries are moved into a folder beside it that is deleted while the
    // run goes on (GetOutputRemoval), where that folder lies in no folder of
    // the project's groups; otherwise they are deleted in place.
    bool PrepareOutput(const CKivOptionPath& group);
    // PrepareOutput for a job, which may run beside another job: one
    // folder is prepared at a time, and the reason is copied into error.
    bool PrepareJobOutput(const CKivOptionPath& group, CStdString& error);
    // The output folders of the jobs that will run (their switches on) that
    // no group names; none here. Each follows the rules of an output
    // group's folder with "Create Path" and "Cleanup Path" on: checked at
    // the start, locked, and prepared by its job (PrepareFixedOutput).
    virtual void CollectFixedOutputs(CKivFixedOutputArray& outputs) const;
    // PrepareJobOutput of a fixed output folder: made when missing, marked,
    // emptied (only when empty or marked) and locked; false with the reason.
    bool PrepareFixedOutput(const SKivFixedOutput& output, CStdString& error);
    // The deletion of the folders that old outputs were moved into; the run
    // waits for it when it stops (StopApplication).
    static CKivOutputRemoval& GetOutputRemoval();
    // The file that marks a folder as written by this program. It is never
    // an input file of a group (CollectFiles leaves it out), and neither is
    // the lock file of a run (CKivRunLocks).
    static const char* GetOutputMarkerName() noexcept;
    // The option path of the group's path option (its first member), as
    // the user finds it in the settings and the project file; empty when
    // the group does not exist.
    CKivOptionPath GetGroupPathOption(const CKivOptionPath& group) const;

    // ---- single options ------------------------------------------------------------------
    bool GetOption(const CKivOptionPath& path, CKivOption& option) const;
    bool HasOption(const CKivOptionPath& path) const;
    CStdString GetNodeName(const CKivOptionPath& path) const;
    bool GetBoolOption(const CKivOptionPath& path) const;
    int GetIntOption(const CKivOptionPath& path) const;
    double GetFloatOption(const CKivOptionPath& path) const;
    CStdString GetStringOption(const CKivOptionPath& path) const;
    CStdPath GetPathOption(const CKivOptionPath& path) const; // absolute form
    void GetChoicesOption(const CKivOptionPath& path, CKivStringArray& names) const;
    int GetArrayIndex(const CKivOptionPath& path) const;               // position in its array
    int GetArrayCount(const CKivOptionPath& path) const;               // elements of its array
    int InsertArrayElement(const CKivOptionPath& path);                // new element's position, or -1
    void DeleteArrayElement(const CKivOptionPath& path);
    // Appends copies of the end-of-array node or deletes elements from
    // position nCount on, until the array has nCount elements.
    void SetArrayCount(const CKivOptionPath& path, int nCount);
    void SetOption(const CKivOptionPath& path, const CKivOption& option);
    void SetBoolOption(const CKivOptionPath& path, bool bValue);
    void SetIntOption(const CKivOptionPath& path, int nValue);
    void SetFloatOption(const CKivOptionPath& path, double dValue);
    void SetStringOption(const CKivOptionPath& path, const CStdString& text);
    void SetPathOption(const CKivOptionPath& path, const CStdPath& value);
    void SetChoicesOption(const CKivOptionPath& path, const CKivStringArray& names);

    // ---- path operations (no project state) ----------------------------------------------
    static CStdPath MakeRelativePath(const CStdPath& base, const CStdPath& path);
    static CStdString MakeRelativeText(const CStdPath& base, const CStdPath& path);
    // A copy of the directory path with the file name of the name source.
    static CStdPath ReplaceFileName(const CStdPath& nameSource, const CStdPath& directory);

    // ---- job control (used by CKivJob::Check and Finish) -------------------------------------
    // Reads the switch's Boolean value (false when missing); when true the
    // store starts the job under the switch's node name. Returns the value.
    bool StartJob(const CKivOptionPath& switchPath);
    void SkipJob(const CKivOptionPath& switchPath);
    void StopJob(bool bSuccess);

protected:
    // Deletes every job and empties the list.
    void DeleteJobs();
    // Set on the execution's thread before it ends (StopApplication);
    // Execute empties it at the start of every run.
    void SetRunReport(const CStdString& text) { m_runReport = text; }
    // Takes the run's lock of a file it rebuilds in place, as the output
    // folders are locked (CKivRunLocks::LockFile); held until the run
    // stops. False with the message when another run holds it or its lock
    // file is a link (*pbLinked set then).
    bool LockRunFile(const CStdPath& file, const CStdString& what, CStdString& error, bool* pbLinked = nullptr)
    {
        return m_runLocks.LockFile(file, what, error, pbLinked);
    }

    bool m_bFromCommandLine = false;
    bool m_bModified = false;
    int m_nType = KIVPRJ_UNDEFINED;
    CStdPath m_file;
    CStdString m_lastError;
    CStdString m_name;
    CStdString m_description;
    CStdString m_version;
    CStdString m_aboutTexts[4];
    CKivOptionTree m_tree;
    int m_nExitCode = 0;
    CKivJobArray m_jobs;

private:
    // The project's file; relative Path values without a base are taken
    // from its folder (CKivOptionTree::SetAnchor).
    void SetFile(const CStdPath& path);
    // The absolute value of a path option's node; a folder option's value
    // names a folder, whether it ends in a separator or not.
    CStdPath AbsolutePathOf(int node) const;
    // The group's path option is a folder option.
    bool NamesFolder(const CKivOptionPath& group) const;
    // One message for each output group of a job that will run (its switch
    // on) whose value is empty: it would stand for the folder it is
    // relative to.
    void CheckOutputsSet(CStdString::CStringArray& problems) const;
    // Queues for deletion the folders an earlier run moved aside beside the
    // output folders and left (CKivOutputRemoval::QueueLeftovers).
    void QueueOutputLeftovers();
    // Takes the run's lock of every output folder that exists and that it
    // may write (one it does not empty, or one that is empty or carries
    // the marker): one message into problems for each that another run
    // holds or whose lock file is refused (a link, a file with other
    // names). False when a lock file was refused.
    bool LockOutputFolders(CStdString::CStringArray& problems);
    // In a run (one this project started), takes the lock of the group's
    // folder before it is written; false with the reason in the last error
    // when another run holds it.
    bool LockOutputFolder(const CStdString& option, const CStdPath& directory);
    // PrepareOutput of a folder value (path) that names its folder, with
    // the option text for messages and the group's "Create Path" and
    // "Cleanup Path".
    bool PrepareOutputFolder(CStdPath path, const CStdString& option, bool bCreate, bool bCleanup);
    // Whether the directory carries the marker, and how many of its entries
    // are neither the marker nor the lock file (a link of the lock file's
    // name, or a file of that name with other names, counts); false with
    // the reason when it cannot be listed.
    static bool CountOutputEntries(const CStdPath& directory, bool& bMarked, int& nOthers, CStdString& error);
    // The node of a group member ("Sub-directories", ...), or -1.
    int FindMember(const CKivOptionPath& group, const char* member) const;
    // Empties the existing directory of a group (its option text given) as
    // PrepareOutput does.
    bool CleanOutput(const CStdString& option, CStdPath& path);
    // True when a folder beside the directory lies in no folder of the
    // project's groups (nothing of the run reads or scans it).
    bool MayMoveOutputAside(const CStdPath& directory);
    // Writes the marker file into the directory; false with the reason.
    bool WriteOutputMarker(const CStdPath& directory);
    bool GetMemberBool(const CKivOptionPath& group, const char* member) const;
    CStdString GetMemberText(const CKivOptionPath& group, const char* member) const;
    // Reads the member, lets change alter the copy and stores it back.
    template <class CHANGE>
    void ChangeNode(int node, CHANGE&& change);

    bool m_bStartFailed = false;
    CStdString::CStringArray m_runWarnings;
    // The resolved places of the groups' folders, once per run (empty:
    // not known yet).
    CStdString::CStringArray m_ioPlaces;
    bool m_bIoPlacesKnown = false;
    CStdString m_runReport;
    // The output folders this run holds (LockOutputFolders, LockOutputFolder).
    CKivRunLocks m_runLocks;
};
