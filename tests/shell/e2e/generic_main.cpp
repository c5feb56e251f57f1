// The shell as a program of its own: the generic application, with the
// workbench's identity and a project without jobs. The end-to-end tests of
// the command line and of the batch run start it under the program's name.
#include "shell/core/KivGenericApp.h"

namespace {

CKivGenericApp theApp("Q7 | Velder Migrix", "Q7 Velder Cobol To Java Converter", "1.0", 128, 129);

} // namespace

int main(int argc, char** argv)
{
    return theApp.Main(argc, argv);
}
