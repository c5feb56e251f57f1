// CKivGenericApp and CKivGenericProject: the shell as a program of its own.
//
// The generic project has the root group only and no jobs: a run starts and
// stops the application and, for a command-line run, writes the summary file
// next to the program. The generic application takes its identity from its
// constructor. An edition replaces both with its own classes.
#pragma once

#include "base/StdString.h"
#include "shell/core/KivApplication.h"
#include "shell/core/KivProject.h"

class CKivGenericProject : public CKivProject
{
public:
    // The base stop, then the summary file of a command-line run.
    void StopApplication(bool bCompleted) override;
};

class CKivGenericApp : public CKivApplication
{
public:
    CKivGenericApp(const CStdString& name, const CStdString& description, const CStdString& version, int nIconId,
                   int nBitmapId);

    CKivProject* CreateProject() override;
    void GetApplicationInfo(CStdString& name, CStdString& description, CStdString& version, int& nIconId,
                            int& nBitmapId) override;

private:
    CStdString m_name;
    CStdString m_description;
    CStdString m_version;
    int m_nIconId;
    int m_nBitmapId;
};
