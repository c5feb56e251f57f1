#include "shell/core/KivApplication.h"

#include "base/StdPath.h"
#include "shell/core/KivBatchRun.h"
#include "shell/core/KivProject.h"

#include <cstdio>

CKivApplication::CKivApplication() = default;

CKivApplication::~CKivApplication()
{
    delete m_pProject;
    m_pProject = nullptr;
}

int CKivApplication::Main(int argc, char** argv)
{
    m_argc = argc;
    m_argv = argv;
    InitInstance();
    return ExitInstance();
}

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

bool CKivApplication::InitInstance()
{
    CStdString name;
    CStdString description;
    CStdString version;
    int nIconId = -1;
    int nBitmapId = -1;
    GetApplicationInfo(name, description, version, nIconId, nBitmapId);

    CStdPath module;
    if (module.SetModulePath())
        m_appName = module.GetTitle();
    else if (m_argc > 0 && m_argv != nullptr && m_argv[0] != nullptr)
        m_appName = CStdPath(m_argv[0]).GetTitle();
    m_commandLineFile = ParseCommandLine(m_argc, m_argv);

    delete m_pProject;
    m_pProject = CreateProject();
    if (m_pProject == nullptr)
    {
        std::fprintf(stderr, "No project defined!\n");
        SetExitCode(KIVEXIT_FAILED);
        return false;
    }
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

int CKivApplication::ExitInstance()
{
    if (m_nExitCode >= 0)
        return m_nExitCode;
    return m_pProject != nullptr ? m_pProject->GetExitCode() : 0;
}

void CKivApplication::RunCommandLine()
{
    CKivBatchRun run(*m_pProject, m_appName);
    const int nExitCode = run.Run();
    // Failures before any execution (the file could not be opened, no run
    // could start) are not in the project's exit code.
    if (nExitCode != m_pProject->GetExitCode())
        SetExitCode(nExitCode);
}

void CKivApplication::RunDesktop(int nIconId, int nBitmapId)
{
    if (s_desktopRunner != nullptr && s_desktopRunner(*this, m_argc, m_argv, nIconId, nBitmapId))
        return;
    std::fprintf(stderr, "Usage: %s PROJECT-FILE\n", m_appName.IsEmpty() ? "program" : m_appName.GetString());
    SetExitCode(2);
}
