/*
 * Runs one external command built from a template. Execute cuts the template into arguments,
 * expands the directory parameters through ExpandArguments and ExpandParameters, checks that a
 * program given by path exists, and leaves the start and the wait to RunCommand. GetDirectoryText
 * supplies both the parameter values and the working directory, so SetCommand has to come before
 * Execute.
 */
#include "jobs/JobSpawn.h"

#include "base/StdPath.h"
#include "base/StdProcess.h"
#include "parser/RumaRegEx.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <string>
#include <sys/stat.h>

CJobSpawn::CJobSpawn()
{
    CKivJob::Reset();
}

CJobSpawn::~CJobSpawn() = default;

void CJobSpawn::SetCommand(const CKivOptionPath& directoryOption, const CStdString& command)
{
    m_directoryOption = directoryOption;
    m_command = command;
}

CStdString CJobSpawn::GetDirectoryText(bool bParent) const
{
    CStdPath dir = GetPathOption(m_directoryOption);
    if (dir.IsEmpty())
        return CStdString();
    dir.MakeDirPath();
    if (bParent)
    {
        // A directory with no parent to name gives an empty text, which ExpandParameters turns
        // into an error.
        if (dir.GetDirDepth() < 2)
            return CStdString();
        dir.RemoveTrailingDirs(1);
    }
    std::string host;
    if (!CHostFileSystem::ToHostPath(dir.GetPath().GetString(), host, true))
        return CStdString();
    // Without the final slash, "$proddir/x.sh" does not get a double one. A lone "/" is kept.
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    return CStdString(host.c_str());
}

bool CJobSpawn::ExpandParameters(CStdString& text) const
{
    const CRumaRegEx pattern("\\$[a-z]+");
    int position = 0;
    while (position < text.GetLength())
    {
        int start = position;
        int length = 0;
        if (!pattern.Find(text.Mid(0), start, length) || start < 0 || length <= 0)
            break;
        // In "$$proddir" the match starts at the second '$', at index 1; the search goes on at
        // index 9 and both signs stay in the text.
        if (start > 0 && text[start - 1] == '$')
        {
            position = start + length;
            continue;
        }
        const CStdString name = text.Mid(start, length);
        CStdString replacement;
        if (name == "$proddir")
            replacement = GetDirectoryText(false);
        else if (name == "$projdir")
            replacement = GetDirectoryText(true);
        // An unknown name and a known one without a directory both arrive here empty. The pattern
        // takes all lower-case letters that follow, so "$proddirs" is unknown too.
        if (replacement.IsEmpty())
        {
            CKivRunTimeInfo::GetShell().Error("Shell command parameter '%s' is unknown!", name.GetString());
            return false;
        }
        text = text.Left(start) + replacement + text.Mid(start + length);
        // Goes on behind the inserted text, so a '$' in a directory name is not expanded again.
        // With "/w/prod", "$proddir/x.sh" becomes "/w/prod/x.sh" and the search resumes at 7.
        position = start + replacement.GetLength();
    }
    return true;
}

bool CJobSpawn::ExpandArguments(CStdString::CStringArray& arguments) const
{
    arguments.RemoveAll();
    CStdProcessBuilder::SplitCommandLine(m_command, arguments);
    for (int i = 0; i < arguments.GetSize(); ++i)
    {
        if (!ExpandParameters(arguments[i]))
            return false;
    }
    return true;
}

int CJobSpawn::RunCommand(const CStdString::CStringArray& arguments)
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    const CStdString commandLine = CStdProcessBuilder::JoinCommandLine(arguments);
    store.Notify("Running '%s'...", commandLine.GetString());
    CStdProcessBuilder builder = CStdProcessBuilder().WithArguments(arguments);
    const CStdString dir = GetDirectoryText(false);
    if (!dir.IsEmpty())
        builder = builder.WithWorkingDirectory(dir);
    CStdProcess process = builder.Spawn();
    const std::int64_t exitCode = process.WaitForExitCode();
    const CStdString error = process.GetError();
    process.CloseHandles();
    // Asked before the exit code is judged, so a command ended by the cancel is not reported as a
    // failed one.
    if (store.IsCancelRequested())
        return KIVJOB_CANCELLED;
    // A failed command is an error of the run (its exit code says so), not
    // of the chain: the jobs after it still run.
    if (!error.IsEmpty() || exitCode != 0)
        store.Error("JobSpawn failed: exit-code=%lld; error='%s'", static_cast<long long>(exitCode), error.GetString());
    return KIVJOB_SUCCESS;
}

int CJobSpawn::Execute()
{
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    if (!PrepareOutputs())
    {
        store.Error("I/O integrity error!");
        return KIVJOB_ERROR;
    }
    CStdString::CStringArray arguments;
    if (!ExpandArguments(arguments))
        return KIVJOB_ERROR;
    if (arguments.IsEmpty() || arguments[0].IsEmpty())
    {
        store.Error("JobSpawn failed: exit-code=-1; error='%s'", "The patch command is empty.");
        return KIVJOB_SUCCESS;
    }
    SetFileCount(1);
    // A script named by its path that is not there: the project has no
    // patches to apply.
    const std::string program = arguments[0].Str();
    // Only a program with a slash is looked up here; a bare name such as "sh" goes straight to the
    // start.
    if (program.find('/') != std::string::npos)
    {
        std::string host = program;
        // A relative path is taken from the production directory, the same one RunCommand makes
        // the working directory.
        if (program[0] != '/')
            host = GetDirectoryText(false).Str() + "/" + program;
        struct stat info
        {
        };
        if (::stat(host.c_str(), &info) != 0)
        {
            store.Warning("Patch command '%s' does not exist; the job is skipped.", program.c_str());
            return KIVJOB_SUCCESS;
        }
    }
    AddFile(CStdPath(arguments[0]));
    return RunCommand(arguments);
}
