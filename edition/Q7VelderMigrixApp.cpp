/*
 * Names the client edition for the shell and supplies its project; a failed allocation comes back
 * as null instead of an exception, so callers must check.
 */
#include "edition/Q7VelderMigrixApp.h"

#include <new>

#include "edition/PrjVelderMigrix.h"

CKivProject* CQ7VelderMigrixApp::CreateProject()
{
    return new (std::nothrow) CPrjVelderMigrix();
}

void CQ7VelderMigrixApp::GetApplicationInfo(CStdString& name, CStdString& description, CStdString& version,
                                            int& nIconId, int& nBitmapId)
{
    name = "Q7 | Velder Migrix";
    description = "Q7 Velder Cobol To Java Converter";
    version = "1.0";
    nIconId = 128;
    nBitmapId = 129;
}
