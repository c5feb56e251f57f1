// CJobSpawn: runs the project's output patch command.
//
// The command text is a template: it is cut into arguments once (the rules
// of CStdProcessBuilder::SplitCommandLine), the parameters "$proddir" (the
// production environment directory) and "$projdir" (its parent) are
// replaced inside each argument, and the program is started from that
// argument vector in the production directory, never through a shell: a
// directory name holding blanks, quotes or ';' stays one argument. "$$name"
// is left as it is; any other "$name" is an error.
//
// The command is logged before it starts and a cancel request ends it
// (result 3). A command that is empty, cannot start or ends with a non-zero
// exit code is an error message, which gives the run its exit code, but the
// job ends with 0, so the jobs after it still run; an unknown parameter
// fails the job (result 2). A patch script named by path that does not exist
// is a warning and the job is skipped (result 0): the project has no
// patches.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "shell/core/KivJob.h"
#include "shell/core/KivOptionPath.h"

class CJobSpawn : public CKivJob
{
public:
    static constexpr const char* DEFAULT_COMMAND = "\"$proddir/apply_output_patches.sh\"";

    CJobSpawn();
    CJobSpawn(const CJobSpawn&) = default;
    CJobSpawn& operator=(const CJobSpawn&) = default;
    ~CJobSpawn() override;

    void SetCommand(const CKivOptionPath& directoryOption, const CStdString& command);
    const CStdString& GetCommand() const noexcept { return m_command; }
    int Execute() override;

    // Replaces the parameters in one text; false (error logged) at an unknown
    // parameter or a known one whose directory is empty.
    bool ExpandParameters(CStdString& text) const;
    // The template cut into arguments with the parameters replaced in each.
    bool ExpandArguments(CStdString::CStringArray& arguments) const;
    // Starts the program and waits; the job result (0, also when the
    // command failed, which is an error message; 3 when the run was
    // cancelled while it ran).
    int RunCommand(const CStdString::CStringArray& arguments);

private:
    // The host form of the production directory, without a final slash;
    // empty when the option has no value.
    CStdString GetDirectoryText(bool bParent) const;

    CStdString m_command;
    CKivOptionPath m_directoryOption;
};
