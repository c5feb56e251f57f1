// CKivRunLocks: the output folders a run holds, so that no other run writes
// them at the same time.
//
// Two runs of one project, or of two projects that share an output folder,
// would empty and fill the same folders under each other. A run takes the
// lock of each output folder before it writes there: at its start every one
// that exists, later each one it makes. The lock is the file
// "VelderMigrix.lock" in the folder, locked through CHostFileLock: the
// system lets go of it when the process ends, however it ends, so a killed
// run leaves no folder locked, and the run deletes the file when it stops.
// The file says which process and project hold the folder, so that a run
// that finds it held can name them. A file that a run rebuilds in place (the
// database file) is locked the same way, by a lock file beside it. A lock
// file's name is never followed: a link of that name is refused.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"
#include "platform/HostFileLock.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

class CKivRunLocks
{
public:
    // The name of the lock file in each folder.
    static const char* GetFileName() noexcept;

    // A run begins: who it is, written into every lock it takes (the
    // process and the project file, with the time it started).
    void Begin(const CStdPath& projectFile);
    // Takes the folder's lock for the run. True when taken, when the run
    // holds it already, when no run has begun (a folder prepared outside a
    // run), or when no lock file can be made there (the run's writes then
    // fail with their own reasons); false, with a message that names the
    // folder, its option and the run that holds it, when another run holds
    // it; false, with a message that names the lock file, when that name is
    // a symbolic link or a file with other names (CHostFileLock refuses it:
    // nothing is written through it), and then *pbLinked is set.
    bool Lock(const CStdPath& folder, const CStdString& option, CStdString& error, bool* pbLinked = nullptr);
    // Takes the run's lock of a file that it rebuilds in place (a database
    // file), as Lock does for a folder: the lock file is the file's name,
    // where it resolves to (links and "." and ".." steps resolved, so that
    // every spelling of the file takes one lock), with GetFileSuffix
    // appended. False, with a message that names the file, what it is
    // (what) and the run that holds it, when another run holds it; or,
    // naming the lock file, when that name is a link or a file with other
    // names (*pbLinked set then).
    bool LockFile(const CStdPath& file, const CStdString& what, CStdString& error, bool* pbLinked = nullptr);
    // What a file's lock file appends to its name.
    static const char* GetFileSuffix() noexcept;
    // The run ends: it lets go of every folder and file (each lock file is
    // deleted).
    void ReleaseAll();

private:
    std::mutex m_mutex;
    std::string m_ownText;
    bool m_bBegun = false;
    std::map<std::string, std::unique_ptr<CHostFileLock>> m_locks; // by the folder's or file's place
};
