// CHostUnusableNames: the entries of a folder whose names the program's
// paths cannot hold.
//
// A path of the program keeps '\' as its separator, while on this host '\'
// is an ordinary byte of a name: an entry named "..\..\x" would become
// parent steps once joined to its folder. Such an entry is never listed
// (CHostFileSystem::FindEntries leaves it out) and never reached by a path;
// this class names them, so that a run can say which it skipped.
#pragma once

#include <string>
#include <vector>

class CHostUnusableNames
{
public:
    // Whether a name read from a folder can be one name of a program path.
    static bool IsUsable(const char* name);
    // The entries of the folder (a program path) whose names are not
    // usable, each as the host writes its path ("<folder>/<name>"), sorted;
    // with recursive also those below it, in the folders a listing of the
    // program enters (usable names, no links). Nothing when the folder
    // cannot be read.
    static void Collect(const char* folder, bool recursive, std::vector<std::string>& hostPaths);
    // The warning that names such an entry (a host path from Collect): the
    // entry and its folder as the host writes them.
    static std::string Warning(const std::string& hostPath);
};
