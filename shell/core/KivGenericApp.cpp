/*
 * Supplies a fixed identity and a plain project to the base application, and has each command-line
 * run record its message store on disk as it stops.
 */
#include "shell/core/KivGenericApp.h"

#include "shell/core/KivRunTimeInfo.h"
#include "shell/core/KivSummaryFile.h"

void CKivGenericProject::StopApplication(bool bCompleted)
{
    // Goes first so that anything the base stop adds to the store can still reach the summary.
    CKivProject::StopApplication(bCompleted);
    const CStdPath summary = CKivSummaryFile::GetDefaultPath();
    // A project input at this path is kept, since writing would overwrite it. bCompleted is not
    // tested, so a run stopped with false gets a summary too.
    if (IsFromCommandLine() && !IsProjectInput(summary))
        CKivSummaryFile::Write(summary, GetName(), CKivRunTimeInfo::GetShell());
}

CKivGenericApp::CKivGenericApp(const CStdString& name, const CStdString& description, const CStdString& version,
                               int nIconId, int nBitmapId)
    : m_name(name), m_description(description), m_version(version), m_nIconId(nIconId), m_nBitmapId(nBitmapId)
{
}

CKivProject* CKivGenericApp::CreateProject()
{
    return new CKivGenericProject();
}

void CKivGenericApp::GetApplicationInfo(CStdString& name, CStdString& description, CStdString& version, int& nIconId,
                                        int& nBitmapId)
{
    name = m_name;
    description = m_description;
    version = m_version;
    nIconId = m_nIconId;
    nBitmapId = m_nBitmapId;
}
