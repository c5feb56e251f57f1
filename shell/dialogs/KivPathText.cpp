#include "shell/dialogs/KivPathText.h"

#include "platform/HostFileSystem.h"

#include <string>

namespace {

// The drive letter a program path starts with ("C:..."), 0 for none.
char DriveLetter(const CStdString& path)
{
    if (path.GetLength() < 2 || path[1] != ':')
        return 0;
    const char letter = path[0];
    return (letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z') ? letter : 0;
}

} // namespace

CStdString KivShowPath(const CStdString& path)
{
    std::string host;
    if (path.IsEmpty() || !CHostFileSystem::ToHostPath(path.GetString(), host, false))
        return path;
    return CStdString(host.c_str());
}

CStdString KivShowPath(const CStdPath& path)
{
    return KivShowPath(path.GetFullPath());
}

CStdString KivTakePath(const CStdString& text, const CStdString& like)
{
    CStdString program = text;
    program.Replace('/', '\\');
    const char letter = DriveLetter(like);
    // A host path is rooted and has no drive (two separators make a network path).
    if (letter == 0 || program.IsEmpty() || program[0] != '\\' || program.StartsWith("\\\\"))
        return program;
    std::string root = CHostFileSystem::GetDriveRoot(letter);
    if (root.empty())
        return program; // the drive is not mapped
    while (!root.empty() && root.back() == '/')
        root.pop_back();
    // Below the drive's folder (every host path when it is the host's root).
    CStdString folder(root.c_str());
    folder.Replace('/', '\\');
    const int nLength = folder.GetLength();
    if (program == folder)
        return like.Left(2) + "\\";
    if (program.GetLength() > nLength && program.Left(nLength) == folder && program[nLength] == '\\')
        return like.Left(2) + program.Mid(nLength);
    return program;
}

bool KivSamePath(const CStdString& text, const CStdString& shown)
{
    return CStdPath(KivTakePath(text, shown)).IsEqual(CStdPath(shown));
}
