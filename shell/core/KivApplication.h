// CKivApplication: the application object of the shell.
//
// An edition derives its application class from it, supplies the project
// factory (CreateProject) and its identity (GetApplicationInfo), and defines
// exactly one static instance; main() hands the process's arguments to Main.
//
// Start-up (InitInstance): the identity is asked for, the command line is
// read (ReadCommandLine: "--help", or one project file; anything else is
// refused with the usage line and exit code 2), the project is created and
// initialised as ExecPro and, when a file was named, marked as a
// command-line project with the file's path resolved against the working
// directory. A command-line project is run in batch on the console
// (CKivBatchRun) after the summary of an earlier run has been removed, so
// that a run that cannot start leaves none. Without a file the desktop
// window opens (RunDesktop). The process exit code (ExitInstance) is the
// project's exit code of its last execution, or the failure code of the
// start-up.
#pragma once

#include "base/StdString.h"

class CKivProject;

// What the command line asks for.
enum : int
{
    KIVCMDLINE_RUN = 0,     // run the project file (none: the desktop)
    KIVCMDLINE_HELP = 1,    // print the help text on standard output, exit code 0
    KIVCMDLINE_REFUSED = 2  // print the reason and the usage line on standard error, exit code 2
};

struct SKivCommandLine
{
    int nAction = KIVCMDLINE_RUN;
    CStdString file;      // the project file as given; empty when none
    CStdString strReason; // why the command line was refused
};

class CKivApplication
{
public:
    CKivApplication();
    CKivApplication(const CKivApplication&) = delete;
    CKivApplication& operator=(const CKivApplication&) = delete;
    // Deletes the project.
    virtual ~CKivApplication();

    // The program: keeps the arguments, InitInstance, then ExitInstance's
    // result.
    int Main(int argc, char** argv);

    // ---- virtual operations, in slot order ---------------------------------------
    // The start-up above; returns false (no message loop follows).
    virtual bool InitInstance();
    // The process exit code.
    virtual int ExitInstance();
    // The edition's project (new, default-constructed); the application owns it.
    virtual CKivProject* CreateProject() = 0;
    // The edition's name, description, version and the resource ids of its
    // icon and of the bitmap the main window shows.
    virtual void GetApplicationInfo(CStdString& name, CStdString& description, CStdString& version, int& nIconId,
                                    int& nBitmapId) = 0;

    CKivProject* GetProject() const noexcept { return m_pProject; }
    // The executable's file name without its extension.
    const CStdString& GetAppName() const noexcept { return m_appName; }
    // The project file named on the command line; empty when none.
    const CStdString& GetCommandLineFile() const noexcept { return m_commandLineFile; }

    // The desktop program: runs the main window for a start without a
    // project file and returns true, or returns false when it cannot (no
    // display). Set once by the program before Main.
    using DesktopRunner = bool (*)(CKivApplication& app, int argc, char** argv, int nIconId, int nBitmapId);
    static void SetDesktopRunner(DesktopRunner runner) noexcept { s_desktopRunner = runner; }
    // A display the window toolkit can use: QT_QPA_PLATFORM, DISPLAY or
    // WAYLAND_DISPLAY set and not empty.
    static bool DisplayAvailable();

    // The first argument after the program name that is not a flag (a flag
    // starts with '-'); empty when there is none.
    static CStdString ParseCommandLine(int argc, char** argv);
    // The whole command line: "--help" (or "-h") asks for the help text;
    // "--" ends the options; one project file; an unknown option or a second
    // file refuses the command line.
    static SKivCommandLine ReadCommandLine(int argc, char** argv);
    // A relative host path joined onto the working directory (a path that
    // starts with a separator or a drive letter is left as it is), with "."
    // and ".." steps resolved, so the program's path names the file the user
    // meant wherever the program lives.
    static CStdString ResolveCommandLinePath(const CStdString& argument);
    // "Usage: <name> [--help] PROJECT-FILE".
    CStdString GetUsageLine() const;
    // The usage line, what the program does, where the summary goes, where
    // the recent projects are kept and the exit codes.
    CStdString GetHelpText() const;

protected:
    // Runs the command-line project in batch.
    virtual void RunCommandLine();
    // Runs the desktop window for a start without a project file. Without a
    // desktop runner, or when it finds no display, it prints the usage line
    // and ends with exit code 2.
    virtual void RunDesktop(int nIconId, int nBitmapId);

    // A process exit code that replaces the project's (start-up failures);
    // -1 lets the project's exit code stand.
    void SetExitCode(int nExitCode) noexcept { m_nExitCode = nExitCode; }

private:
    CKivProject* m_pProject = nullptr;
    CStdString m_appName;
    CStdString m_commandLineFile;
    int m_argc = 0;
    char** m_argv = nullptr;
    int m_nExitCode = -1;
    static inline DesktopRunner s_desktopRunner = nullptr;
};
