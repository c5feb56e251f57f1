// Entry point of the workbench.
//
// Started with a project file, the program runs the project in batch on the
// console and ends with the project's exit code; without one it opens the
// main dialog when a display is available. The client edition's
// application and project are not part of this build yet, so the shell's
// generic application stands in: it carries the program's identity, and its
// project has no jobs.
#include "shell/core/KivGenericApp.h"
#include "shell/dialogs/KivDesktop.h"

namespace {

CKivGenericApp theApp("Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0", 128, 129);

} // namespace

int main(int argc, char** argv)
{
    // Without a project file, and with a display, the main dialog opens.
    CKivApplication::SetDesktopRunner(&KivRunDesktop);
    return theApp.Main(argc, argv);
}
