#include "shell/core/KivConsole.h"

CStdString CKivConsole::PathText(const CStdPath& path)
{
    // No case lookup: the console shows the path that was asked for.
    return path.GetHostText();
}
