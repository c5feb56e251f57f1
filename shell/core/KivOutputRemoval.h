// CKivOutputRemoval: deleting what output folders held before a run, off
// the run's path.
//
// Emptying an output folder deletes every file in it, and deleting a file
// waits on the disk for its blocks to be freed: the thousands of files of a
// large portfolio took a large part of a second, while the run waited with
// nothing to do. Instead the folder's entries are moved into a new folder
// beside it (renames, which touch no file's blocks), and a thread of its own
// deletes that folder while the run goes on. The run waits for the
// deletions before it ends, so nothing it moved aside stays behind.
//
// A folder moved aside is named ".<prefix><process id>-<n>" and carries the
// output marker from the start to the end of its deletion, which deletes
// the marker last. One left by a run that was killed is deleted by the next
// run (QueueLeftovers): a folder of that name with the marker, or one that
// holds no file at all (killed before the marker was in, or while its last
// folders were removed); a folder of another name, or one that holds files
// and no marker, is never touched. Nor is one whose process still runs
// (another project's run whose output folders share the parent, or this
// process's own), nor a link of such a name: only a folder itself is
// deleted, and the deletion removes a link below it as a link, never what
// it leads to (CHostTreeRemoval). The project has the program's one
// (CKivProject::GetOutputRemoval).
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class CKivOutputRemoval
{
public:
    // markerName: the output marker's file name; prefix: the start of the
    // names of the folders moved aside (after the leading '.'); markerText:
    // what a folder moved aside carries in its marker; lockName: a file that
    // stays in the folder with the marker (the run's lock), or null.
    CKivOutputRemoval(const char* markerName, const char* prefix, const char* markerText,
                      const char* lockName = nullptr);
    CKivOutputRemoval(const CKivOutputRemoval&) = delete;
    CKivOutputRemoval& operator=(const CKivOutputRemoval&) = delete;
    // Waits for every deletion queued.
    ~CKivOutputRemoval();

    // Moves every entry of the directory but the marker and the lock
    // (directly in it) into a new folder beside it, and queues that folder
    // for deletion, with any folder left beside it by an earlier run. False,
    // with the reason,
    // when not every entry could be moved: those not moved are still in the
    // directory (the caller deletes them there), those moved are deleted all
    // the same.
    bool MoveAside(const CStdPath& directory, CStdString& error);
    // Queues every folder directly in parent that an earlier run moved aside
    // and left there, as the header says; none this process queued.
    void QueueLeftovers(const CStdString& parent);
    // QueueLeftovers of the folder that holds the directory.
    void QueueLeftoversBeside(const CStdPath& directory);
    // Waits until every folder queued is deleted; failures gets the reason
    // of each one that could not be and is still there (one someone else
    // removed meanwhile is gone all the same).
    void Wait(CStdString::CStringArray& failures);

private:
    void Queue(const CStdString& folder);
    // Deletes the folder, its marker last; false with the reason.
    bool Delete(const CStdString& folder, CStdString& reason) const;
    void Run();

    const CStdString m_markerName;
    const CStdString m_prefix;
    const CStdString m_markerText;
    const CStdString m_lockName;
    int m_nNext = 0;

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<CStdString> m_queue;
    std::set<std::string> m_known; // queued or deleted by this process
    bool m_bBusy = false;
    bool m_bStop = false;
    // The folders that could not be deleted, with the reason each.
    std::vector<std::pair<CStdString, CStdString>> m_failures;
    std::thread m_thread;
};
