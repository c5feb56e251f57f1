/*
 * Binds one job to a project and a boolean switch option and runs it. Init has to succeed first;
 * Run then goes through Check, PrepareFixedOutputs, Execute and Finish, and stops early when the
 * job is switched off or a fixed output cannot be prepared. Groups registered with AddInput and
 * AddOutput are not touched by Run itself but by CheckInputs, PrepareOutputs and CheckIo. Option
 * access is forwarded to the project, while messages and progress go to the shell's
 * CKivRunTimeInfo.
 */
#include "shell/core/KivJob.h"

#include "shell/core/KivConsole.h"

#include "base/StdWildCard.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"

CKivJob::~CKivJob() = default;

void CKivJob::Reset()
{
    m_bDump = false;
    m_nThreadCount = -1;
    m_dumpPath = CStdPath();
    // The pointer is dropped and the project is not deleted, so the project must outlive the job's
    // use of it.
    m_pProject = nullptr;
    m_switch.Clear();
    m_inputs.RemoveAll();
    m_outputs.RemoveAll();
}

bool CKivJob::Init(CKivProject* pProject, const CKivOptionPath& switchPath, int nThreadCount)
{
    // Done before any test, so a failed Init leaves the job unbound even if it was bound before.
    // It also empties both group lists, which is why AddInput and AddOutput belong after Init.
    Reset();
    if (pProject == nullptr)
        return false;
    CKivOption option;
    // The switch must exist and be boolean, since StartJob, SkipJob and GetName later rely on this
    // path without testing it again.
    if (!pProject->GetOption(switchPath, option) || !option.IsBoolean())
        return false;
    m_pProject = pProject;
    m_switch = switchPath;
    m_nThreadCount = nThreadCount;
    return true;
}

int CKivJob::Run()
{
    // The order matters: fixed outputs are emptied when they are prepared, so this must wait until
    // Check has confirmed that the job is to run. A switched-off job leaves its folders alone.
    int nResult = Check();
    if (nResult == KIVJOB_SUCCESS && !PrepareFixedOutputs())
        nResult = KIVJOB_ERROR;
    if (nResult == KIVJOB_SUCCESS)
    {
        // The result goes to Finish as it is, so a failed Execute is also reported to the project,
        // and Run still returns the original code.
        nResult = Execute();
        Finish(nResult);
    }
    return nResult;
}

int CKivJob::Execute()
{
    // Does no work and reports success, so a plain CKivJob still passes through the start and stop
    // steps.
    return KIVJOB_SUCCESS;
}

int CKivJob::Check()
{
    // A job that was never bound to a project cannot run; it is an error of
    // the job builder, not a switched-off job.
    if (m_pProject == nullptr)
        return KIVJOB_ERROR;
    // The project decides by the switch. On refusal the job is recorded as skipped, and
    // KIVJOB_NOT_RUN keeps Run from preparing or executing anything.
    if (m_pProject->StartJob(m_switch))
        return KIVJOB_SUCCESS;
    m_pProject->SkipJob(m_switch);
    return KIVJOB_NOT_RUN;
}

void CKivJob::Finish(int nResult)
{
    // The project learns only success or failure: any code other than KIVJOB_SUCCESS arrives as
    // false.
    if (m_pProject != nullptr)
        m_pProject->StopJob(nResult == KIVJOB_SUCCESS);
}

CStdString CKivJob::GetName() const
{
    return m_pProject != nullptr ? m_pProject->GetNodeName(m_switch) : CStdString();
}

// ---- inputs and outputs ---------------------------------------------------------

int CKivJob::AddInput(const CKivOptionPath& group)
{
    CKivOption option;
    if (m_pProject == nullptr || !m_pProject->GetOption(group, option))
        return -1;
    // An I/O group passes here and in AddOutput, so the same group may be registered on both
    // sides. A missing group, a wrong kind or a missing project gives -1 and leaves the list as it
    // was.
    if (!option.IsInputGroup() && !option.IsIoGroup())
        return -1;
    return m_inputs.Add(group);
}

int CKivJob::AddOutput(const CKivOptionPath& group)
{
    CKivOption option;
    if (m_pProject == nullptr || !m_pProject->GetOption(group, option))
        return -1;
    if (!option.IsOutputGroup() && !option.IsIoGroup())
        return -1;
    // Duplicates are not filtered: a group added twice is prepared twice by PrepareOutputs.
    return m_outputs.Add(group);
}

CKivOptionPath CKivJob::GetInput(int nIndex) const
{
    // An index outside the list gives an empty path rather than an array access out of bounds.
    return nIndex >= 0 && nIndex < m_inputs.GetSize() ? m_inputs[nIndex] : CKivOptionPath();
}

CKivOptionPath CKivJob::GetOutput(int nIndex) const
{
    return nIndex >= 0 && nIndex < m_outputs.GetSize() ? m_outputs[nIndex] : CKivOptionPath();
}

bool CKivJob::CheckInputs()
{
    // Without a project nothing can be looked up, so the answer is true only when there is nothing
    // to check.
    if (m_pProject == nullptr)
        return m_inputs.IsEmpty();
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    // The loop goes on after a miss, so one run names every missing input and not just the first.
    bool bAll = true;
    for (const CKivOptionPath& input : m_inputs)
    {
        if (m_pProject->InputExists(input))
            continue;
        // A warning, not an error: whether a missing input stops the job is left to the caller,
        // and CheckIo lets it go on.
        store.Warning("Input path '%s' does not exist!",
                      CKivConsole::PathText(m_pProject->GetGroupPath(input)).GetString());
        bAll = false;
    }
    return bAll;
}

bool CKivJob::PrepareOutputs()
{
    if (m_pProject == nullptr)
        return m_outputs.IsEmpty();
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    bool bAll = true;
    for (const CKivOptionPath& output : m_outputs)
    {
        // Declared inside the loop, so each output starts with an empty text and cannot show the
        // reason of the one before.
        CStdString error;
        if (m_pProject->PrepareJobOutput(output, error))
            continue;
        store.Error("Failed to prepare '%s': %s.", CKivConsole::PathText(m_pProject->GetGroupPath(output)).GetString(),
                    error.GetString());
        // The remaining outputs are still prepared after a failure; the result is true only if all
        // of them succeeded.
        bAll = false;
    }
    return bAll;
}

bool CKivJob::PrepareFixedOutputs()
{
    // Unlike PrepareOutputs this needs no look at a list: fixed outputs come from the project, so
    // without one there are none.
    if (m_pProject == nullptr)
        return true;
    CKivFixedOutputArray outputs;
    m_pProject->CollectFixedOutputs(outputs);
    bool bAll = true;
    for (const SKivFixedOutput& output : outputs)
    {
        CStdString error;
        // The switch is compared first, and the short circuit keeps PrepareFixedOutput from
        // running for another job's folder. With outputs of jobs A and B, job A prepares its own
        // and passes over B's, which would otherwise be emptied.
        if (output.jobSwitch != m_switch || m_pProject->PrepareFixedOutput(output, error))
            continue;
        CKivRunTimeInfo::GetShell().Error("Failed to prepare '%s': %s.",
                                          CKivConsole::PathText(output.directory).GetString(), error.GetString());
        bAll = false;
    }
    return bAll;
}

bool CKivJob::CheckIo()
{
    // The result is dropped on purpose of the rule above: missing inputs are only warned about,
    // and the outputs alone decide what is returned.
    CheckInputs();
    return PrepareOutputs();
}

// ---- progress ---------------------------------------------------------------------

void CKivJob::SetFileCount(int nCount)
{
    // Progress goes to the shell's store and not through the project, so this works for an unbound
    // job too.
    CKivRunTimeInfo::GetShell().SetFileCount(nCount);
}

void CKivJob::AddFile(const CStdPath& path)
{
    CKivRunTimeInfo::GetShell().AddFile(path);
}

bool CKivJob::StartJob(const CKivOptionPath& switchPath)
{
    // Starts a job under another switch than the job's own. Unlike Check it does not call SkipJob
    // on refusal; a caller that wants the skip recorded has to do so itself.
    return m_pProject != nullptr && m_pProject->StartJob(switchPath);
}

void CKivJob::SkipJob(const CKivOptionPath& switchPath)
{
    if (m_pProject != nullptr)
        m_pProject->SkipJob(switchPath);
}

void CKivJob::StopJob(bool bSuccess)
{
    // No switch is passed, so the project has to know by itself which job ends; nested jobs should
    // therefore be stopped before the one around them.
    if (m_pProject != nullptr)
        m_pProject->StopJob(bSuccess);
}

// ---- forwarders ----------------------------------------------------------------------
// A job whose Init failed has no project: its getters give the neutral
// results and its setters do nothing.

#define KIV_GET(expr, fallback) return m_pProject != nullptr ? m_pProject->expr : fallback
// Expands to an if without braces, so it must stand as the whole body of a setter, with the
// semicolon supplied where it is used. KIV_GET contains the return itself and evaluates its
// fallback only when there is no project.
#define KIV_SET(expr)                                                                                                  \
    if (m_pProject != nullptr)                                                                                         \
    m_pProject->expr

bool CKivJob::GetCleanupPath(const CKivOptionPath& group) const { KIV_GET(GetCleanupPath(group), false); }
bool CKivJob::GetCreatePath(const CKivOptionPath& group) const { KIV_GET(GetCreatePath(group), false); }
CStdString CKivJob::GetExcludeFilter(const CKivOptionPath& group) const { KIV_GET(GetExcludeFilter(group), CStdString()); }
CStdString CKivJob::GetIncludeFilter(const CKivOptionPath& group) const { KIV_GET(GetIncludeFilter(group), CStdString()); }
CStdString CKivJob::GetLabel(const CKivOptionPath& group) const { KIV_GET(GetLabel(group), CStdString()); }
// The fallback is -1 and not 0, because 0 is a valid position in a list of choices.
int CKivJob::GetLanguageId(const CKivOptionPath& group) const { KIV_GET(GetLanguage(group), -1); }
CStdString CKivJob::GetLanguageName(const CKivOptionPath& group) const { KIV_GET(GetLanguageName(group), CStdString()); }
CStdPath CKivJob::GetParserFile(const CKivOptionPath& group) const { KIV_GET(GetParserFile(group), CStdPath()); }
CStdPath CKivJob::GetGroupPath(const CKivOptionPath& group) const { KIV_GET(GetGroupPath(group), CStdPath()); }
bool CKivJob::GetQuickLoad(const CKivOptionPath& group) const { KIV_GET(GetQuickLoad(group), false); }
bool CKivJob::GetSubDirectories(const CKivOptionPath& group) const { KIV_GET(GetSubDirectories(group), false); }

bool CKivJob::CollectDirectories(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const
{
    // Without a project out is left untouched even if bClear is true, so the caller must look at
    // the result before using the array.
    KIV_GET(CollectDirectories(group, out, bClear), false);
}

bool CKivJob::CollectInputFiles(const CKivOptionPath& group, CStdPathArray& out, bool bClear) const
{
    // The project's method is called CollectFiles; the group argument alone decides where the
    // files are looked for.
    KIV_GET(CollectFiles(group, out, bClear), false);
}

int CKivJob::CountDirectories(const CKivOptionPath& group) const { KIV_GET(CountDirectories(group), 0); }
int CKivJob::CountFiles(const CKivOptionPath& group) const { KIV_GET(CountFiles(group), 0); }

void CKivJob::SetCleanupPath(const CKivOptionPath& group, bool bValue) { KIV_SET(SetCleanupPath(group, bValue)); }
void CKivJob::SetCreatePath(const CKivOptionPath& group, bool bValue) { KIV_SET(SetCreatePath(group, bValue)); }
void CKivJob::SetExcludeFilter(const CKivOptionPath& group, const CStdString& text) { KIV_SET(SetExcludeFilter(group, text)); }
void CKivJob::SetIncludeFilter(const CKivOptionPath& group, const CStdString& text) { KIV_SET(SetIncludeFilter(group, text)); }
void CKivJob::SetLabel(const CKivOptionPath& group, const CStdString& text) { KIV_SET(SetLabel(group, text)); }
void CKivJob::SetLanguages(const CKivOptionPath& group, const CKivStringArray& names) { KIV_SET(SetLanguages(group, names)); }
void CKivJob::SetParserFile(const CKivOptionPath& group, const CStdPath& path) { KIV_SET(SetParserFile(group, path)); }
void CKivJob::SetParserFileText(const CKivOptionPath& group, const CStdString& text) { KIV_SET(SetParserFileText(group, text)); }
void CKivJob::SetGroupPath(const CKivOptionPath& group, const CStdPath& path) { KIV_SET(SetGroupPath(group, path)); }
// The text overload hands the string on unparsed, while the one above takes a finished path; a
// string literal or CStdString should be passed on purpose.
void CKivJob::SetGroupPath(const CKivOptionPath& group, const CStdString& text) { KIV_SET(SetGroupPath(group, text)); }
void CKivJob::SetQuickLoad(const CKivOptionPath& group, bool bValue) { KIV_SET(SetQuickLoad(group, bValue)); }
void CKivJob::SetSubDirectories(const CKivOptionPath& group, bool bValue) { KIV_SET(SetSubDirectories(group, bValue)); }

// On false from a missing project the option keeps what the caller had in it, which is why
// AddInput and AddOutput test the result first.
bool CKivJob::GetOption(const CKivOptionPath& path, CKivOption& option) const { KIV_GET(GetOption(path, option), false); }
bool CKivJob::HasOption(const CKivOptionPath& path) const { KIV_GET(HasOption(path), false); }
CStdString CKivJob::GetOptionName(const CKivOptionPath& path) const { KIV_GET(GetNodeName(path), CStdString()); }
bool CKivJob::GetBoolOption(const CKivOptionPath& path) const { KIV_GET(GetBoolOption(path), false); }
int CKivJob::GetIntOption(const CKivOptionPath& path) const { KIV_GET(GetIntOption(path), 0); }
double CKivJob::GetFloatOption(const CKivOptionPath& path) const { KIV_GET(GetFloatOption(path), 0.0); }
CStdString CKivJob::GetStringOption(const CKivOptionPath& path) const { KIV_GET(GetStringOption(path), CStdString()); }
CStdPath CKivJob::GetPathOption(const CKivOptionPath& path) const { KIV_GET(GetPathOption(path), CStdPath()); }

void CKivJob::GetChoicesOption(const CKivOptionPath& path, CKivStringArray& names) const
{
    // Cleared before the project is tested, so an unbound job gives an empty list and never names
    // left from an earlier call.
    names.RemoveAll();
    if (m_pProject != nullptr)
        m_pProject->GetChoicesOption(path, names);
}

// -1 stands for no position, as 0 is the first element; the count below falls back to 0, so a loop
// over the elements does not run.
int CKivJob::GetArrayIndex(const CKivOptionPath& path) const { KIV_GET(GetArrayIndex(path), -1); }
int CKivJob::GetArrayCount(const CKivOptionPath& path) const { KIV_GET(GetArrayCount(path), 0); }
// Changes the project but returns a value, hence KIV_GET; -1 tells that nothing was inserted.
int CKivJob::InsertArrayElement(const CKivOptionPath& path) { KIV_GET(InsertArrayElement(path), -1); }
void CKivJob::DeleteArrayElement(const CKivOptionPath& path) { KIV_SET(DeleteArrayElement(path)); }
void CKivJob::SetOption(const CKivOptionPath& path, const CKivOption& option) { KIV_SET(SetOption(path, option)); }
void CKivJob::SetBoolOption(const CKivOptionPath& path, bool bValue) { KIV_SET(SetBoolOption(path, bValue)); }
void CKivJob::SetIntOption(const CKivOptionPath& path, int nValue) { KIV_SET(SetIntOption(path, nValue)); }
void CKivJob::SetFloatOption(const CKivOptionPath& path, double dValue) { KIV_SET(SetFloatOption(path, dValue)); }
void CKivJob::SetStringOption(const CKivOptionPath& path, const CStdString& text) { KIV_SET(SetStringOption(path, text)); }
void CKivJob::SetPathOption(const CKivOptionPath& path, const CStdPath& value) { KIV_SET(SetPathOption(path, value)); }
void CKivJob::SetChoicesOption(const CKivOptionPath& path, const CKivStringArray& names) { KIV_SET(SetChoicesOption(path, names)); }

#undef KIV_GET
#undef KIV_SET

CStdPath CKivJob::MakeRelativePath(const CStdPath& base, const CStdPath& path)
{
    // This and the next two helpers call static functions of CKivProject, so they work without a
    // successful Init.
    return CKivProject::MakeRelativePath(base, path);
}

CStdString CKivJob::MakeRelativeText(const CStdPath& base, const CStdPath& path)
{
    return CKivProject::MakeRelativeText(base, path);
}

CStdPath CKivJob::ReplaceFileName(const CStdPath& nameSource, const CStdPath& directory)
{
    return CKivProject::ReplaceFileName(nameSource, directory);
}

void CKivJob::FilterPaths(CStdPathArray& paths, const CStdString& includeList, const CStdString& excludeList)
{
    // Works on the caller's array itself; pass a copy if the full list is needed afterwards, or
    // use MatchWildcards.
    CStdWildCardEx::FilterPaths(paths, includeList, excludeList);
}

void CKivJob::MatchWildcards(const CStdPathArray& paths, const CStdString& includeList, const CStdString& excludeList,
                             CStdArray<bool>& flags)
{
    // Leaves paths unchanged and gives its answer in flags, for callers that need to know about
    // the paths that did not match as well.
    CStdWildCardEx::MatchPaths(paths, includeList, excludeList, flags);
}
