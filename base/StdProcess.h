// Starting external programs and waiting for their exit code.
//
// CStdProcessBuilder describes what to start (program, arguments, working
// directory); Spawn starts it and returns a CStdProcess, which the caller
// waits for and asks for the exit code. Every failure becomes an error text
// in the process object, never an exception; numeric results are -1 then.
//
// Programs are started directly from an argument vector, never through a
// shell: a command-line text is cut into arguments once, by the rules of
// SplitCommandLine, and nothing inside an argument (spaces, quotes, ';',
// '|', '$' ...) can change which program runs or what it is given. Callers
// that put outside values into a command template split the template first,
// substitute inside the arguments and hand the result to WithArguments.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

#include <sys/types.h>

#include <cstdint>
#include <functional>

class CStdProcess
{
public:
    // The code GetExitCode reports for a process that has not ended yet.
    static constexpr std::int64_t STILL_ACTIVE = 259;

    CStdProcess() = default;
    // A process object owns its child: it moves, it does not copy.
    CStdProcess(CStdProcess&& src) noexcept;
    CStdProcess& operator=(CStdProcess&& src) noexcept;
    CStdProcess(const CStdProcess&) = delete;
    CStdProcess& operator=(const CStdProcess&) = delete;
    // Releases the child (CloseHandles); does not wait for it or end it.
    ~CStdProcess();

    // Waits without time-out for the process to end. While the run-time
    // message store exists, its cancel request is polled: a cancelled run
    // kills the process and leaves an error text. Does nothing once the error
    // text is set. Returns this object for chaining.
    CStdProcess& WaitForExit();
    // The same with the caller's cancel test instead of the store's (an
    // empty function waits without cancellation).
    CStdProcess& WaitForExit(const std::function<bool()>& isCancelled);

    // The exit code (0..255 from exit(), 128 + the signal number for a
    // process ended by a signal), STILL_ACTIVE while the process runs, -1
    // with an error text set.
    std::int64_t GetExitCode();

    // WaitForExit, then GetExitCode; -1 when either failed.
    std::int64_t WaitForExitCode();
    std::int64_t WaitForExitCode(const std::function<bool()>& isCancelled);

    // Lets go of the child: one that has not been waited for is reaped in
    // the background so that it leaves no zombie behind. The program itself
    // runs on. Afterwards the object refers to no process.
    void CloseHandles();

    // The child's process id; 0 when no process was started (or released).
    pid_t GetProcessId() const noexcept { return m_pid; }
    const CStdString& GetError() const noexcept { return strError; }

    // Empty while no step has failed. Read by the caller after any step.
    CStdString strError;

private:
    friend class CStdProcessBuilder;

    // Collects the child's status; true when it has ended.
    bool Reap(bool bBlock);

    pid_t m_pid = 0;            // the child, 0 for none
    bool m_bEnded = false;      // the child's status has been collected
    int m_nStatus = 0;          // its wait status
};

class CStdProcessBuilder
{
public:
    using CStringArray = CStdString::CStringArray;

    CStdProcessBuilder() = default;

    // Each With operation returns a new builder with one setting replaced.
    // The program to run. Without a command line it is run with no further
    // arguments; with one, the command line gives the whole argument vector
    // (its first argument is passed as the program's name).
    CStdProcessBuilder WithApplication(const CStdString& application) const;
    // The command line, cut into arguments by SplitCommandLine when the
    // process is spawned. Without an application its first argument names
    // the program. Replaces arguments given by WithArguments.
    CStdProcessBuilder WithCommandLine(const CStdString& commandLine) const;
    // The argument vector itself, taken as it is (argument 0 names the
    // program unless an application is set). Replaces a command line.
    CStdProcessBuilder WithArguments(const CStringArray& arguments) const;
    // The directory the program starts in; empty keeps the caller's.
    CStdProcessBuilder WithWorkingDirectory(const CStdString& directory) const;

    // Starts the program at once. A program name without a slash is looked
    // up along PATH; a relative one with a slash is taken relative to the
    // caller's current directory (not the working directory). Errors:
    //  "Must call at least one of WithApplication and WithCommandLine with a
    //   non-empty string."
    //  "Error '%s' spawning '%s'" (system reason, command line).
    CStdProcess Spawn() const;

    const CStdString& GetApplication() const noexcept { return m_strApplication; }
    // The command line as given, or the arguments joined by JoinCommandLine.
    const CStdString& GetCommandLine() const noexcept { return m_strCommandLine; }
    const CStdString& GetWorkingDirectory() const noexcept { return m_strWorkingDirectory; }

    // Cuts a command line into arguments: blanks (space, tab) separate
    // arguments outside double quotes; a double quote starts or ends a quoted
    // run, which may hold blanks and is joined with whatever touches it (so
    // "a b"c is the one argument `a bc`, and "" alone is an empty argument);
    // a quote left open runs to the end of the text. Backslashes are ordinary
    // characters. Nothing else is special.
    static void SplitCommandLine(const CStdString& commandLine, CStringArray& arguments);
    // The inverse for display: arguments separated by one space, those that
    // are empty or hold a blank put in double quotes.
    static CStdString JoinCommandLine(const CStringArray& arguments);

private:
    CStdString m_strApplication;
    CStdString m_strCommandLine;
    CStdString m_strWorkingDirectory;
    CStringArray m_astrArguments; // used when m_bArguments
    bool m_bArguments = false;
};
