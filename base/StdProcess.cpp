/*
 * Starts a program with posix_spawn, waits for it to end and turns its wait status into one
 * number. Spawn hands the new pid to a CStdProcess; from then on the waits and the exit-code query
 * go through Reap, which keeps the collected status so that later calls need no system call. An
 * error text in strError works as a latch: once it is set, waiting does nothing and the exit code
 * is -1. A child not yet reaped when its object lets go of it is collected by CloseHandles, if
 * need be on a detached thread.
 */
#include "base/StdProcess.h"

#include "base/StdRunTimeInfo.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// The system's text for an error number.
CStdString SystemMessage(int nError)
{
    char buffer[256];
    // The GNU strerror_r returns the text, which may or may not be buffer.
    const char* text = strerror_r(nError, buffer, sizeof(buffer));
    return CStdString(text != nullptr ? text : "");
}

bool IsBlank(char ch)
{
    return ch == ' ' || ch == '\t';
}

// How long a cancellable wait sleeps between two looks at the child and the
// cancel flag.
constexpr auto kPollInterval = std::chrono::milliseconds(10);

} // namespace

// ---------------------------------------------------------------------------
// CStdProcess
// ---------------------------------------------------------------------------

CStdProcess::CStdProcess(CStdProcess&& src) noexcept
    : strError(std::move(src.strError)), m_pid(src.m_pid), m_bEnded(src.m_bEnded), m_nStatus(src.m_nStatus)
{
    // The source gives up the pid, so only one object reaps the child and the source's destructor
    // finds nothing to release.
    src.m_pid = 0;
    src.m_bEnded = false;
    src.m_nStatus = 0;
}

CStdProcess& CStdProcess::operator=(CStdProcess&& src) noexcept
{
    if (this != &src)
    {
        // The child held so far must be let go before its pid is overwritten, or nothing would
        // collect its status.
        CloseHandles();
        strError = std::move(src.strError);
        m_pid = src.m_pid;
        m_bEnded = src.m_bEnded;
        m_nStatus = src.m_nStatus;
        src.m_pid = 0;
        src.m_bEnded = false;
        src.m_nStatus = 0;
    }
    return *this;
}

CStdProcess::~CStdProcess()
{
    CloseHandles();
}

// True means that m_nStatus holds the final status, from this call or an earlier one. False means
// that the child still runs (only possible with bBlock false) or that waitpid failed; callers tell
// the two apart by strError. Needs a started child, as waitpid reads a pid of 0 as any child of
// the process group.
bool CStdProcess::Reap(bool bBlock)
{
    // The system may give a reaped pid to a new process, so waitpid must not be called for it
    // again.
    if (m_bEnded)
        return true;
    for (;;)
    {
        int nStatus = 0;
        const pid_t result = waitpid(m_pid, &nStatus, bBlock ? 0 : WNOHANG);
        if (result == m_pid)
        {
            // Stopped or continued children are not ends; only exit and
            // termination by a signal are, and waitpid without WUNTRACED
            // reports nothing else.
            m_nStatus = nStatus;
            m_bEnded = true;
            return true;
        }
        if (result == 0)
            return false;
        if (errno == EINTR)
            continue;
        strError.Format("WaitForExit: %s", SystemMessage(errno).GetString());
        return false;
    }
}

CStdProcess& CStdProcess::WaitForExit()
{
    // Without a store nothing can ask for cancellation: block in the wait.
    // With one, look the store up at each poll, as it may be withdrawn.
    if (CStdRunTimeInfo::s_pCurrent == nullptr)
        return WaitForExit(std::function<bool()>());
    return WaitForExit([]() { return CStdRunTimeInfo::Current().IsCancelRequested(); });
}

// Does nothing after an earlier failure, so it can be chained to Spawn without a test in between.
// With a cancel test it looks at the child first and at the test second, so a process found to
// have ended is not reported as cancelled.
CStdProcess& CStdProcess::WaitForExit(const std::function<bool()>& isCancelled)
{
    if (!strError.IsEmpty())
        return *this;
    if (m_pid == 0)
    {
        strError = "WaitForExit: no process was started";
        return *this;
    }
    if (!isCancelled)
    {
        Reap(true);
        return *this;
    }
    while (strError.IsEmpty() && !Reap(false))
    {
        // Reap also returns false when waitpid fails; going on would risk sending SIGKILL to a pid
        // that is not this object's child.
        if (!strError.IsEmpty())
            break;
        if (isCancelled())
        {
            // A cancelled run does not leave the program running behind it.
            kill(m_pid, SIGKILL);
            // SIGKILL only sets the end in motion; the blocking Reap waits for it and leaves no
            // zombie. Should Reap fail, its own message stays in strError.
            if (Reap(true))
                strError.Format("WaitForExit: the run was cancelled; process %d was killed", static_cast<int>(m_pid));
            break;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    return *this;
}

// Does not block. A child that calls exit(3) gives 3, one ended by SIGKILL (9) gives 128 + 9 =
// 137. STILL_ACTIVE (259) lies above both ranges, so it cannot be mistaken for an exit code.
std::int64_t CStdProcess::GetExitCode()
{
    if (!strError.IsEmpty())
        return -1;
    if (m_pid == 0)
    {
        strError = "GetExitCode failed: no process was started";
        return -1;
    }
    if (!Reap(false))
    {
        if (!strError.IsEmpty())
        {
            // Reap words its failures for the wait; this step has its own.
            CStdString reason = strError.Mid(static_cast<int>(std::strlen("WaitForExit: ")));
            strError.Format("GetExitCode failed: %s", reason.GetString());
            return -1;
        }
        return STILL_ACTIVE;
    }
    if (WIFEXITED(m_nStatus))
        return WEXITSTATUS(m_nStatus);
    if (WIFSIGNALED(m_nStatus))
        return 128 + WTERMSIG(m_nStatus);
    strError = "GetExitCode failed: unknown process status";
    return -1;
}

std::int64_t CStdProcess::WaitForExitCode()
{
    WaitForExit();
    return strError.IsEmpty() ? GetExitCode() : -1;
}

std::int64_t CStdProcess::WaitForExitCode(const std::function<bool()>& isCancelled)
{
    WaitForExit(isCancelled);
    return strError.IsEmpty() ? GetExitCode() : -1;
}

// Clears the pid first, so a second call, such as the destructor's after an explicit one, does
// nothing. A status already collected needs no further work, a child that has just ended is reaped
// right here, and for one still running a thread takes over the wait.
void CStdProcess::CloseHandles()
{
    if (m_pid == 0)
        return;
    const pid_t pid = m_pid;
    m_pid = 0;
    const bool bEnded = m_bEnded;
    m_bEnded = false;
    if (bEnded)
        return;
    // Collect the child's status once it ends, so it does not stay a zombie
    // for the rest of this program's life.
    int nStatus = 0;
    if (waitpid(pid, &nStatus, WNOHANG) != 0)
        return; // ended already (now reaped), or not our child
    try
    {
        std::thread([pid]() {
            int nChildStatus = 0;
            while (waitpid(pid, &nChildStatus, 0) < 0 && errno == EINTR)
            {
            }
        }).detach();
    }
    catch (const std::system_error& e)
    {
        // This also runs in the destructor and in the noexcept move assignment, where an escaping
        // exception would end the program, so a failed thread start becomes an error text.
        strError.Format("CloseHandles: cannot create a thread to reap process %d: %s", static_cast<int>(pid),
                        e.code().message().c_str());
    }
}

// ---------------------------------------------------------------------------
// CStdProcessBuilder
// ---------------------------------------------------------------------------

CStdProcessBuilder CStdProcessBuilder::WithApplication(const CStdString& application) const
{
    CStdProcessBuilder copy(*this);
    copy.m_strApplication = application;
    return copy;
}

CStdProcessBuilder CStdProcessBuilder::WithCommandLine(const CStdString& commandLine) const
{
    CStdProcessBuilder copy(*this);
    copy.m_strCommandLine = commandLine;
    copy.m_astrArguments.RemoveAll();
    copy.m_bArguments = false;
    return copy;
}

CStdProcessBuilder CStdProcessBuilder::WithArguments(const CStringArray& arguments) const
{
    CStdProcessBuilder copy(*this);
    copy.m_astrArguments = arguments;
    copy.m_bArguments = true;
    // This text serves messages and GetCommandLine; Spawn uses the array while m_bArguments is
    // set. Splitting the text again could change an argument: a"b would come back as ab.
    copy.m_strCommandLine = JoinCommandLine(arguments);
    return copy;
}

CStdProcessBuilder CStdProcessBuilder::WithWorkingDirectory(const CStdString& directory) const
{
    CStdProcessBuilder copy(*this);
    copy.m_strWorkingDirectory = directory;
    return copy;
}

// One pass with a single quote flag. In x "" y the second argument starts at a quote, the flag
// flips twice and the blank ends the loop with an empty string, which is still added; so Add must
// not depend on the argument's length.
void CStdProcessBuilder::SplitCommandLine(const CStdString& commandLine, CStringArray& arguments)
{
    arguments.RemoveAll();
    const std::string& text = commandLine.Str();
    const size_t n = text.size();
    size_t i = 0;
    for (;;)
    {
        while (i < n && IsBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string argument;
        bool bQuoted = false;
        for (; i < n; ++i)
        {
            const char ch = text[i];
            if (ch == '"')
                bQuoted = !bQuoted;
            else if (!bQuoted && IsBlank(ch))
                break;
            else
                argument += ch;
        }
        arguments.Add(CStdString(std::move(argument)));
    }
}

CStdString CStdProcessBuilder::JoinCommandLine(const CStringArray& arguments)
{
    CStdString result;
    for (int i = 0; i < arguments.GetSize(); ++i)
    {
        const CStdString& argument = arguments[i];
        if (i > 0)
            result += ' ';
        if (argument.IsEmpty() || argument.FindOneOf(" \t") >= 0)
        {
            result += '"';
            result += argument;
            result += '"';
        }
        else
            result += argument;
    }
    return result;
}

CStdProcess CStdProcessBuilder::Spawn() const
{
    CStdProcess process;

    CStringArray arguments;
    if (m_bArguments)
        arguments = m_astrArguments;
    else if (!m_strCommandLine.IsEmpty())
        SplitCommandLine(m_strCommandLine, arguments);

    // Only the text's emptiness counts here. A command line of blanks passes this test but yields
    // no arguments, so without an application it ends in the next error, which shows the text.
    const bool bHasCommandLine = m_bArguments ? !arguments.IsEmpty() : !m_strCommandLine.IsEmpty();
    if (m_strApplication.IsEmpty() && !bHasCommandLine)
    {
        process.strError = "Must call at least one of WithApplication and WithCommandLine with a non-empty string.";
        return process;
    }
    const CStdString& shownCommandLine = m_strCommandLine;
    if (m_strApplication.IsEmpty() && arguments.IsEmpty())
    {
        process.strError.Format("Error '%s' spawning '%s'", "The command line names no program",
                                shownCommandLine.GetString());
        return process;
    }

    std::string program = m_strApplication.IsEmpty() ? arguments[0].Str() : m_strApplication.Str();
    if (arguments.IsEmpty())
        arguments.Add(m_strApplication);

    // A relative program path means the caller's directory, also when the
    // program starts in another working directory.
    if (program.find('/') != std::string::npos && program[0] != '/' && !m_strWorkingDirectory.IsEmpty())
    {
        // The child changes directory before the program is opened, so a relative path would be
        // resolved from there. With the caller in /a, bin/tool becomes /a/bin/tool. getcwd
        // allocates the buffer here, hence the free below.
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr)
        {
            process.strError.Format("Error '%s' spawning '%s'", SystemMessage(errno).GetString(),
                                    shownCommandLine.GetString());
            return process;
        }
        program = std::string(cwd) + "/" + program;
        std::free(cwd);
    }

    // The entries point into the strings of arguments, which must therefore stay unchanged until
    // the spawn call has returned. The null entry marks the end of the vector.
    std::vector<char*> argv;
    argv.reserve(static_cast<size_t>(arguments.GetSize()) + 1);
    for (int i = 0; i < arguments.GetSize(); ++i)
        argv.push_back(const_cast<char*>(arguments[i].GetString()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int rc = posix_spawn_file_actions_init(&actions);
    if (rc != 0)
    {
        process.strError.Format("Error '%s' spawning '%s'", SystemMessage(rc).GetString(),
                                shownCommandLine.GetString());
        return process;
    }
    rc = posix_spawnattr_init(&attributes);
    if (rc != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        process.strError.Format("Error '%s' spawning '%s'", SystemMessage(rc).GetString(),
                                shownCommandLine.GetString());
        return process;
    }

    // From here rc keeps the first failure: the remaining setup steps and the spawn are skipped,
    // yet both destroy calls are still reached.
    if (!m_strWorkingDirectory.IsEmpty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, m_strWorkingDirectory.GetString());
    // The child inherits standard input, output and error, nothing else.
    if (rc == 0)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Signal dispositions and the mask the caller may have changed (an
    // ignored SIGPIPE, blocked signals of worker threads) are not passed on.
    if (rc == 0)
    {
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        rc = posix_spawnattr_setsigdefault(&attributes, &all);
        if (rc == 0)
            rc = posix_spawnattr_setsigmask(&attributes, &none);
        // Without these flags the spawn ignores the signal set and the mask stored above.
        if (rc == 0)
            rc = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    }

    pid_t pid = 0;
    if (rc == 0)
    {
        if (program.find('/') == std::string::npos)
            rc = posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
        else
            rc = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);

    if (rc != 0)
    {
        process.strError.Format("Error '%s' spawning '%s'", SystemMessage(rc).GetString(),
                                shownCommandLine.GetString());
        return process;
    }
    process.m_pid = pid;
    return process;
}
