// Entry point of the workbench: the client edition.
//
// Started with a project file, the program runs the project in batch on the
// console and ends with the project's exit code; without one it opens the
// main dialog when a display is available.
#include "app/DesktopModule.h"
#include "edition/Q7VelderMigrixApp.h"
#include "platform/HostMemory.h"

namespace {

CQ7VelderMigrixApp theApp;

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: every thread's heap is then created whole,
    // as the run's workers need.
    host_memory::SetUpHeaps();
    host_memory::SetUpThreadStacks();
    // Without a project file, and with a display, the main dialog opens
    // from the desktop module.
    CKivApplication::SetDesktopRunner(&RunDesktopModule);
    return theApp.Main(argc, argv);
}
