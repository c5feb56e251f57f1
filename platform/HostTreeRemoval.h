// CHostTreeRemoval: deleting a folder with everything below it, without
// ever walking through a link.
//
// The folder and each folder below it are opened without following a link
// and emptied through their descriptors (openat, unlinkat): a symbolic
// link anywhere below is removed itself, never what it leads to, and a
// folder that is swapped for a link while the deletion runs is not entered.
// The folder itself must be a folder, not a link to one: a link is refused
// and left as it is, with whatever it leads to.
#pragma once

#include <string>
#include <vector>

class CHostTreeRemoval
{
public:
    // Deletes the folder (a program path) and all below it; the entry
    // lastName directly in it (null or empty: none) goes last, just before
    // the folder itself. False with the reason of the first failure (the
    // rest is still tried), or when the folder is a link or no folder.
    static bool Remove(const char* path, const char* lastName, std::string& error);
    // Whether the path names a folder itself, not a symbolic link (also
    // not one that leads to a folder).
    static bool IsRealFolder(const char* path);
    // Empties the folder (a program path) by its entries as the host lists
    // them, each taken as the one name it is: a name that holds a backslash
    // or any other byte is never read as a path, nothing outside the folder
    // is reached, and no link below it is followed. The folder itself is the
    // one the caller named (a link to a folder there is followed). With
    // filesOnly the folders below stay and only what is no folder goes (a
    // link that leads to a folder stays too). An entry directly in the
    // folder that is no folder and whose name is one of keepNames (ASCII
    // case ignored) stays. False with the reason of the first failure (the
    // rest is still tried).
    static bool Empty(const char* path, bool filesOnly, const std::vector<std::string>& keepNames, std::string& error);
};
