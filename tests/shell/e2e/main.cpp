// The shell as a program with the test project: started with a project file
// it runs the test jobs the file's plan names, as the real program runs its
// edition's jobs.
#include "shell/core/KivApplication.h"
#include "tests/shell/fixtures/KivProjectTestUtil.h"

namespace {

class CKivTestApp : public CKivApplication
{
public:
    CKivProject* CreateProject() override { return new CKivTestProject(); }
    void GetApplicationInfo(CStdString& name, CStdString& description, CStdString& version, int& nIconId,
                            int& nBitmapId) override
    {
        name = CKivTestProject::NAME;
        description = CKivTestProject::DESCRIPTION;
        version = CKivTestProject::VERSION;
        nIconId = -1;
        nBitmapId = -1;
    }
};

CKivTestApp theApp;

} // namespace

int main(int argc, char** argv)
{
    return theApp.Main(argc, argv);
}
