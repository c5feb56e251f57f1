// CStdPathBelow: paths joined from a folder and a name that stay in the
// folder.
//
// A name that a run joins to one of its folders (a source's place below
// its input folder, carried over below an output folder, say) may hold
// parent steps, whatever put them there. Each such join is checked where
// the path is made, so that what the run reads or writes lies in the
// folder the path was joined to.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

class CStdPathBelow
{
public:
    // A relative path that stays below whatever folder it is joined to: no
    // drive, no root, no ".." step that climbs above the start, and a file
    // name that is neither empty nor "..".
    static bool StaysInside(const CStdPath& relative);
    // Whether the path, its "." and ".." steps taken as written, is the
    // folder or lies below it: the same drive, the folder's levels first
    // (ASCII case ignored) and no step that climbs back out of them. The
    // folder's file name, if any, is not one of its levels. Neither is
    // looked up on the disk.
    static bool LiesBelow(const CStdPath& folder, const CStdPath& path);
    // The folder with the relative name joined, when the result lies below
    // the folder; else false with a message that names the name and the
    // folder as the host writes them.
    static bool Join(const CStdPath& folder, const CStdPath& name, CStdPath& joined, CStdString& error);
    // The file's place below sourceRoot, carried over below targetRoot (an
    // empty targetRoot: the place itself), its directory created; false with
    // a message, and nothing created, when the file does not lie below
    // sourceRoot or its place would not lie below targetRoot.
    static bool Mirror(const CStdPath& sourceRoot, const CStdPath& file, const CStdPath& targetRoot, CStdPath& result,
                       CStdString& error);
};
