/*
 * Leads the process from its arguments to its exit code. Main stores the arguments, InitInstance
 * reads them, creates the project and carries out the whole batch or desktop run, and ExitInstance
 * then picks the code. The return value of InitInstance says nothing about success: the outcome
 * travels in the application's own exit code, which outranks the one the project keeps.
 */
#include "shell/core/KivApplication.h"

#include "base/StdPath.h"
#include "shell/core/KivBatchRun.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRecentProjects.h"
#include "shell/core/KivSummaryFile.h"
#include "platform/HostFileSystem.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

CKivApplication::CKivApplication() = default;

// The application owns the project that CreateProject returned, so pointers to it must not be used
// beyond this point.
CKivApplication::~CKivApplication()
{
    delete m_pProject;
    m_pProject = nullptr;
}

int CKivApplication::Main(int argc, char** argv)
{
    // A file that grows past the process's file-size limit (ulimit -f)
    // would end the program by a signal, without a word; ignored, the write
    // fails (EFBIG) and the writer names the file, as for a full disk.
    std::signal(SIGXFSZ, SIG_IGN);
    m_argc = argc;
    m_argv = argv;
    // The result is ignored on purpose: InitInstance returns false on each path, after a good run
    // as well.
    InitInstance();
    return ExitInstance();
}

// A lenient reading that returns the first argument that is neither empty nor starts with "-", and
// judges nothing. It gives "--" no special meaning, so a file name starting with "-" is found by
// ReadCommandLine only.
CStdString CKivApplication::ParseCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] == '\0' || argument[0] == '-')
            continue;
        return CStdString(argument);
    }
    return CStdString();
}

// Reads all arguments in one pass. For "--foo a b --help", "--foo" is refused, "a" becomes the
// file, "b" changes nothing because a refusal already stands, and "--help" then replaces the
// refusal.
SKivCommandLine CKivApplication::ReadCommandLine(int argc, char** argv)
{
    SKivCommandLine line;
    bool bOptions = true;
    for (int i = 1; i < argc && argv != nullptr; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr || argument[0] == '\0')
            continue;
        if (bOptions && argument[0] == '-')
        {
            if (std::strcmp(argument, "--") == 0)
            {
                // From here on each argument is a file name, so "-- -x" names the file "-x", and
                // even "--help" would be taken as a name.
                bOptions = false;
                continue;
            }
            if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)
            {
                line.nAction = KIVCMDLINE_HELP;
                // Drops the reason of an earlier refusal, which no longer applies once help is
                // asked for.
                line.strReason.Empty();
                return line;
            }
            // The first refusal is the one reported; a later "--help" still wins.
            if (line.nAction != KIVCMDLINE_REFUSED)
            {
                line.nAction = KIVCMDLINE_REFUSED;
                line.strReason.Format("unknown option '%s'", argument);
            }
            continue;
        }
        if (line.file.IsEmpty())
            line.file = argument;
        else if (line.nAction != KIVCMDLINE_REFUSED)
        {
            line.nAction = KIVCMDLINE_REFUSED;
            line.strReason.Format("only one project file can be given ('%s' is one too many)", argument);
        }
    }
    return line;
}

// Makes a relative argument absolute and tidies its "." and ".." steps. An empty text, a path with
// a drive letter such as "C:", and a relative path whose working directory cannot be found come
// back unchanged.
CStdString CKivApplication::ResolveCommandLinePath(const CStdString& argument)
{
    const std::string text = argument.Str();
    const bool bRooted = !text.empty() && (text[0] == '/' || text[0] == '\\');
    const bool bDrive = text.size() >= 2 && text[1] == ':' &&
                        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    if (text.empty() || bDrive)
        return argument;
    std::filesystem::path path(text);
    if (!bRooted)
    {
        std::string cwd;
        if (!CHostFileSystem::GetCurrentDir(cwd))
            return argument;
        path = std::filesystem::path(cwd) / path;
    }
    // lexically_normal works on the text alone: the file need not exist and links are not
    // followed. In "/work" the argument "sub/.." becomes "/work/", and the step below makes it
    // "/work". The size test keeps a bare "/" whole.
    std::string normal = path.lexically_normal().string();
    // A trailing separator after ".." steps would turn a file into a folder.
    if (normal.size() > 1 && normal.back() == '/' && text.back() != '/' && text.back() != '\\')
        normal.pop_back();
    return CStdString(normal.c_str());
}

CStdString CKivApplication::GetUsageLine() const
{
    return CStdString::StdFormat("Usage: %s [--help] PROJECT-FILE",
                                 m_appName.IsEmpty() ? "program" : m_appName.GetString());
}

// Must work without a project, as InitInstance calls it before creating one. The lines about the
// summary and the recent projects appear only when their paths can be determined.
CStdString CKivApplication::GetHelpText() const
{
    CStdString text = GetUsageLine() + "\n";
    text += "Runs the project file's jobs in batch on the console and prints the run's\n"
            "messages. A relative PROJECT-FILE is taken from the working directory.\n\n";
    const CStdPath summary = CKivSummaryFile::GetDefaultPath();
    if (!summary.IsEmpty())
        text.AppendFormat("The summary of a run is written to %s.\n", CKivConsole::PathText(summary).GetString());
    CKivRecentProjects recent;
    if (recent.InitFilePath(m_appName))
        text.AppendFormat("The recent projects are kept in %s.\n",
                          CKivConsole::PathText(recent.GetFilePath()).GetString());
    text += "\nExit codes:\n"
            "  0  the run gave at most warnings\n"
            "  1  the run gave errors\n"
            "  2  the run gave fatal errors or a job failed, the project file could not\n"
            "     be opened, or the command line was refused\n"
            "  3  the run was cancelled (Ctrl+C)\n";
    return text;
}

bool CKivApplication::InitInstance()
{
    CStdString name;
    CStdString description;
    CStdString version;
    int nIconId = -1;
    int nBitmapId = -1;
    GetApplicationInfo(name, description, version, nIconId, nBitmapId);

    CStdPath module;
    // The name has to be known before the command line is judged, because the help and refusal
    // texts print it. The program's own path comes first, and argv[0] serves only if that fails.
    if (module.SetModulePath())
        m_appName = module.GetTitle();
    else if (m_argc > 0 && m_argv != nullptr && m_argv[0] != nullptr)
        m_appName = CStdPath(m_argv[0]).GetTitle();
    const SKivCommandLine line = ReadCommandLine(m_argc, m_argv);
    if (line.nAction == KIVCMDLINE_HELP)
    {
        std::fputs(GetHelpText().GetString(), stdout);
        std::fflush(stdout);
        SetExitCode(0);
        return false;
    }
    if (line.nAction == KIVCMDLINE_REFUSED)
    {
        std::fprintf(stderr, "%s: %s\n%s\n", m_appName.IsEmpty() ? "program" : m_appName.GetString(),
                     line.strReason.GetString(), GetUsageLine().GetString());
        SetExitCode(KIVEXIT_FAILED);
        return false;
    }
    // An empty file stays empty here, and that is what selects the desktop run further down.
    m_commandLineFile = ResolveCommandLinePath(line.file);

    // Frees the project of an earlier call, so calling this again does not leak it.
    delete m_pProject;
    m_pProject = CreateProject();
    if (m_pProject == nullptr)
    {
        std::fprintf(stderr, "No project defined!\n");
        SetExitCode(KIVEXIT_FAILED);
        return false;
    }
    // The project gets its name and version before either kind of run starts.
    m_pProject->Init(KIVPRJ_EXECPRO, name, description, version);
    if (!m_commandLineFile.IsEmpty())
    {
        m_pProject->SetCommandLineFile(m_commandLineFile);
        RunCommandLine();
    }
    else
        RunDesktop(nIconId, nBitmapId);
    return false;
}

// A negative code means that none was set here, and then the project's code counts. A code set by
// a refusal or a failed start therefore wins over the project's.
int CKivApplication::ExitInstance()
{
    if (m_nExitCode >= 0)
        return m_nExitCode;
    return m_pProject != nullptr ? m_pProject->GetExitCode() : 0;
}

void CKivApplication::RunCommandLine()
{
    // The summary of an earlier run must not pass for this one's: it goes
    // once the project is read (unless the project reads it), and the
    // project writes a new one when its run stops.
    CKivBatchRun run(*m_pProject, m_appName);
    // Has to be set before Run, which does the whole batch run in one call.
    run.SetStaleSummary(CKivSummaryFile::GetDefaultPath());
    // The code is copied only when it differs from the project's; otherwise ExitInstance reads it
    // from the project itself.
    const int nExitCode = run.Run();
    // Failures before any execution (the file could not be opened, no run
    // could start) are not in the project's exit code.
    if (nExitCode != m_pProject->GetExitCode())
        SetExitCode(nExitCode);
}

// Looks at environment variables only and opens no connection. A variable that is set but empty
// does not count, while QT_QPA_PLATFORM=offscreen does, although it needs no screen.
bool CKivApplication::DisplayAvailable()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(name);
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

void CKivApplication::RunDesktop(int nIconId, int nBitmapId)
{
    // Without a registered runner, or when the runner returns false, the call ends like a missing
    // argument: usage line and failure code. After a successful runner no code is set here.
    if (s_desktopRunner != nullptr && s_desktopRunner(*this, m_argc, m_argv, nIconId, nBitmapId))
        return;
    std::fprintf(stderr, "%s\n", GetUsageLine().GetString());
    SetExitCode(KIVEXIT_FAILED);
}
