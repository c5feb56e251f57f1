// CQ7VelderMigrixApp: the application object of the client edition.
//
// It tells the shell what the program is called ("Q7 | Velder Migrix",
// version "1.0", icon 128, bitmap 129) and creates the edition's project,
// CPrjVelderMigrix. The program defines exactly one instance.
#pragma once

#include "shell/core/KivApplication.h"

class CQ7VelderMigrixApp : public CKivApplication
{
public:
    // A new CPrjVelderMigrix; null when memory cannot be had.
    CKivProject* CreateProject() override;
    void GetApplicationInfo(CStdString& name, CStdString& description, CStdString& version, int& nIconId,
                            int& nBitmapId) override;
};
