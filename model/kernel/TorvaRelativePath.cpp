/*
 * Checks a path without touching the disk, by counting folder depth from left to right.
 */
#include "model/kernel/TorvaRelativePath.h"

bool TorvaStaysInside(const CStdPath& relative)
{
    if (!relative.IsSplit() || !relative.IsDriveEmpty() || relative.IsRooted())
        return false;
    CStdString dir = relative.GetDirPart();
    dir.Replace('/', '\\');
    CStdString::CStringArray parts;
    dir.Split('\\', parts);
    // Every ".." step must close a level opened before it.
    int depth = 0;
    for (const CStdString& part : parts)
    {
        if (part == "..")
        {
            // For "a\..\..\b" the depth runs 1, 0, -1, so the path is refused although it ends in
            // a normal name.
            if (--depth < 0)
                return false;
        }
        else if (!part.IsEmpty() && part != ".")
        {
            ++depth;
        }
    }
    const CStdString name = relative.GetFileName();
    return !name.IsEmpty() && name != "..";
}
