// The entry of the desktop module (see DesktopModule.h): the main dialog's
// runner under the name the program looks up.
#include "shell/core/KivApplication.h"
#include "shell/dialogs/KivDesktop.h"

extern "C" [[gnu::visibility("default")]] bool MigrixRunDesktop(CKivApplication& app, int argc, char** argv,
                                                                int nIconId, int nBitmapId)
{
    return KivRunDesktop(app, argc, argv, nIconId, nBitmapId);
}

// The entry has the runner's type, which the program casts it to.
[[maybe_unused]] static constexpr CKivApplication::DesktopRunner s_entry = &MigrixRunDesktop;
