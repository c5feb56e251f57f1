/*
 * Builds the module's path from the program's own, loads it and passes the caller's arguments on
 * to its entry, whose result becomes the return value.
 */
#include "app/DesktopModule.h"

#include "platform/HostFileSystem.h"
#include "shell/core/KivApplication.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

bool RunDesktopModule(CKivApplication& app, int argc, char** argv, int nIconId, int nBitmapId)
{
    if (!CKivApplication::DisplayAvailable() || app.GetProject() == nullptr)
        return false;
    std::string path;
    if (!CHostFileSystem::GetModulePath(path))
    {
        std::fprintf(stderr, "The program's own path could not be read: the desktop module is not loaded.\n");
        return false;
    }
    // Keeps the slash: "/opt/m/prog" becomes "/opt/m/", ready for the file name.
    path.erase(path.find_last_of('/') + 1);
    path += DESKTOP_MODULE_FILE;
    // Kept loaded until the process ends: the toolkit registers handlers
    // that outlive the window.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds all functions during the load, so an unresolved symbol ends here and not
    // later inside a dialog.
    if (handle == nullptr)
    {
        // Read once into a variable, since dlerror clears its message when called.
        const char* reason = ::dlerror();
        std::fprintf(stderr, "The desktop module '%s' could not be loaded: %s\n", path.c_str(),
                     reason != nullptr ? reason : "unknown reason");
        return false;
    }
    // The lookup is by plain name, which works because the entry is extern "C"; dlsym checks no
    // signature, so the cast must match it.
    const auto run = reinterpret_cast<CKivApplication::DesktopRunner>(::dlsym(handle, DESKTOP_MODULE_ENTRY));
    if (run == nullptr)
    {
        std::fprintf(stderr, "The desktop module '%s' has no entry '%s'.\n", path.c_str(), DESKTOP_MODULE_ENTRY);
        return false;
    }
    return run(app, argc, argv, nIconId, nBitmapId);
}
