#include "shell/core/KivConsole.h"

#include "platform/HostFileSystem.h"

#include <string>

CStdString CKivConsole::PathText(const CStdPath& path)
{
    const CStdString text = path.GetPath();
    std::string host;
    // No case lookup: the console shows the path that was asked for.
    if (text.IsEmpty() || !CHostFileSystem::ToHostPath(text.GetString(), host, false))
        return text;
    return CStdString(host.c_str());
}
