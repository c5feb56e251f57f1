// The desktop program's module.
//
// The main dialog and the window toolkit it needs are in a module of their
// own, beside the program, loaded only when the program starts without a
// project file and a display is available. A batch run then loads none of
// the toolkit's libraries: their loading and binding was a tenth of a small
// portfolio's run.
//
// The module holds the dialogs alone; everything else it uses (the shell,
// the project, the base library) is the program's own, which exports its
// symbols to it, so both share one application, one project and one set of
// the shell's static data.
#pragma once

class CKivApplication;

// The file name of the module, looked for in the program's folder.
inline constexpr const char* DESKTOP_MODULE_FILE = "VelderMigrixDesktop.so";
// The module's entry: a CKivApplication::DesktopRunner.
inline constexpr const char* DESKTOP_MODULE_ENTRY = "MigrixRunDesktop";

// The program's desktop runner: without a display, or with no project,
// false, without loading anything; otherwise loads the module and runs its
// entry. A module that cannot be loaded is reported on standard error with
// the loader's reason, and false is returned (the application then prints
// its usage and ends with a failure).
bool RunDesktopModule(CKivApplication& app, int argc, char** argv, int nIconId, int nBitmapId);
