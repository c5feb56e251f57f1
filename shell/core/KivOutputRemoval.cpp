#include "shell/core/KivOutputRemoval.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"
#include "platform/HostTreeRemoval.h"
#include "platform/HostUnusableNames.h"

#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <system_error>
#include <vector>
#include <unistd.h>

namespace {

// The folder text without its trailing separator, and where its last name
// starts; npos for a folder without a parent.
size_t LastNameStart(const CStdString& folder, std::string& text)
{
    text = folder.GetString();
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\'))
        text.pop_back();
    const size_t slash = text.find_last_of("/\\");
    if (slash == std::string::npos || slash + 1 >= text.size())
        return std::string::npos;
    return slash + 1;
}

// Whether the name is one MoveAside gives: the start, then the process id
// and the number, each in digits, joined by '-'. processId gets the
// process id as written.
bool IsAsideName(const std::string& name, const CStdString& start, std::string& processId)
{
    const std::string head = start.GetString();
    if (name.compare(0, head.size(), head) != 0)
        return false;
    size_t i = head.size();
    const auto digits = [&]() {
        const size_t from = i;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9')
            ++i;
        return i > from;
    };
    if (!digits() || i >= name.size() || name[i] != '-')
        return false;
    processId = name.substr(head.size(), i - head.size());
    ++i;
    return digits() && i == name.size();
}

// Whether the process of the id (digits) still runs: then the folder is
// still being emptied or deleted by it (another project's run whose output
// folders share this parent), and this process's own id is its own run's.
// An id no process can have runs not.
bool ProcessRuns(const std::string& processId)
{
    if (processId.size() > 9)
        return false;
    const long id = std::strtol(processId.c_str(), nullptr, 10);
    if (id <= 0)
        return false;
    if (id == static_cast<long>(::getpid()))
        return true;
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno == EPERM;
}

// Whether no file lies anywhere below the folder (it holds only folders, or
// nothing): removing it loses nothing.
bool HoldsNoFile(const CStdString& folder)
{
    CStdPath dir(CStdPath(folder, true));
    CStdPathArray files;
    if (!dir.ScanDir(files, "*", CStdPath::SCAN_FILES, true) || !files.IsEmpty())
        return false;
    // A name the listing leaves out is looked for only where it found none.
    std::vector<std::string> unusable;
    CHostUnusableNames::Collect(folder, true, unusable);
    return unusable.empty();
}

} // namespace

CKivOutputRemoval::CKivOutputRemoval(const char* markerName, const char* prefix, const char* markerText,
                                     const char* lockName)
    : m_markerName(markerName), m_prefix(prefix), m_markerText(markerText), m_lockName(lockName)
{
}

CKivOutputRemoval::~CKivOutputRemoval()
{
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
        m_bStop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

bool CKivOutputRemoval::MoveAside(const CStdPath& directory, CStdString& error)
{
    error.Empty();
    std::string text;
    const size_t start = LastNameStart(directory.GetDirectory(), text);
    if (start == std::string::npos || CHostFileSystem::CheckTreeRemoval(text.c_str()) != CHostFileSystem::TREE_OK)
    {
        error = "the folder has no parent to move its entries into, or is one that is never emptied";
        return false;
    }
    const CStdString parent(text.substr(0, start).c_str());
    QueueLeftovers(parent);

    // A new folder beside the directory, the marker in it first.
    CStdString aside;
    for (int attempt = 0;; ++attempt)
    {
        int n = 0;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            n = ++m_nNext;
        }
        aside = parent + "." + m_prefix + CStdString::StdFormat("%ld-%d", static_cast<long>(::getpid()), n);
        bool bExists = false;
        if (CHostFileSystem::MakeDirectory(aside, &bExists))
            break;
        if (!bExists || attempt >= 100)
        {
            error.Format("Unable to create folder '%s': %s", aside.GetString(),
                         CHostFileSystem::GetLastErrorText().c_str());
            return false;
        }
    }
    CStdTextFile marker;
    marker.SetText(m_markerText);
    if (!marker.Write(CStdPath(aside + "/" + m_markerName)))
    {
        error = marker.GetError();
        CHostFileSystem::RemoveDirectory(aside);
        return false;
    }

    CStdPath dir(directory);
    CStdPathArray entries;
    bool bAll = dir.ScanDir(entries, "*", CStdPath::SCAN_ALL, false);
    if (!bAll)
        error = dir.GetError();
    // Each entry is moved by its name as the folder listed it, between the
    // two folders as the host spells them: no name is looked up in another
    // case (the folder beside is new, and two entries that differ in case
    // only keep their names).
    std::string hostDir, hostAside;
    if (bAll && (!CHostFileSystem::ToHostPath(text.c_str(), hostDir) || !CHostFileSystem::ToHostPath(aside, hostAside)))
    {
        error.Format("Unable to move the entries of '%s' aside: %s", text.c_str(),
                     CHostFileSystem::GetLastErrorText().c_str());
        bAll = false;
    }
    for (int i = 0; bAll && i < entries.GetSize(); ++i)
    {
        const CStdPath& entry = entries[i];
        const bool bFile = entry.IsFilePath();
        if (bFile && (entry.GetFileName().CompareNoCase(m_markerName) == 0 ||
                      (!m_lockName.IsEmpty() && entry.GetFileName().CompareNoCase(m_lockName) == 0)))
            continue;
        std::string from;
        const size_t name = LastNameStart(bFile ? entry.GetPath() : entry.GetDirectory(), from);
        if (name == std::string::npos)
            continue;
        const std::string entryName = from.substr(name);
        if (!CHostFileSystem::Rename((hostDir + "/" + entryName).c_str(), (hostAside + "/" + entryName).c_str(), true))
        {
            error.Format("Unable to move '%s' aside: %s", from.c_str(), CHostFileSystem::GetLastErrorText().c_str());
            bAll = false;
        }
    }
    Queue(aside);
    // An entry whose name holds a backslash has no path here to move it
    // by: it stays, for the caller to delete in place by its name.
    std::vector<std::string> unusable;
    CHostUnusableNames::Collect(text.c_str(), false, unusable);
    if (bAll && !unusable.empty())
    {
        error.Format("Unable to move '%s' aside: its name holds a backslash", unusable.front().c_str());
        bAll = false;
    }
    return bAll;
}

void CKivOutputRemoval::QueueLeftoversBeside(const CStdPath& directory)
{
    std::string text;
    const size_t start = LastNameStart(directory.GetDirectory(), text);
    if (start != std::string::npos)
        QueueLeftovers(CStdString(text.substr(0, start).c_str()));
}

void CKivOutputRemoval::QueueLeftovers(const CStdString& parent)
{
    CStdString dir(parent);
    if (!dir.EndsWith("/") && !dir.EndsWith("\\"))
        dir += "/";
    const CStdString start = "." + m_prefix;
    std::vector<CHostDirEntry> entries;
    if (CHostFileSystem::FindEntries(dir + start + "*", entries) != 0)
        return;
    for (const CHostDirEntry& entry : entries)
    {
        // Only a folder itself: a link of such a name (to another
        // project's output folder, say) is never followed nor removed.
        std::string processId;
        if (!entry.isDirectory || entry.isLink || !IsAsideName(entry.name, start, processId) || ProcessRuns(processId))
            continue;
        const std::string text = (dir + CStdString(entry.name.c_str())).GetString();
        const CStdString folder(text.c_str());
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_known.count(text) != 0)
                continue;
        }
        // Only a folder this program moved aside: it carries the marker
        // until all else in it is deleted, so one without it holds no file
        // (a run killed before the marker was in, or before the last folder
        // was removed).
        if (CHostTreeRemoval::IsRealFolder(folder) &&
            (CHostFileSystem::Exists(folder + "/" + m_markerName) || HoldsNoFile(folder)))
            Queue(folder);
    }
}

void CKivOutputRemoval::Queue(const CStdString& folder)
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_known.insert(std::string(folder.GetString()));
        m_queue.push_back(folder);
        if (!m_thread.joinable())
        {
            try
            {
                m_thread = std::thread([this] { Run(); });
            }
            catch (const std::system_error&)
            {
                // No thread: the folder is deleted now, on the caller's.
                m_queue.pop_back();
            }
        }
        if (m_thread.joinable())
        {
            m_changed.notify_all();
            return;
        }
    }
    CStdString reason;
    if (!Delete(folder, reason))
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_failures.emplace_back(folder, reason);
    }
}

bool CKivOutputRemoval::Delete(const CStdString& folder, CStdString& reason) const
{
    // The marker goes last: a deletion that breaks off (the program killed)
    // leaves a folder that still says it is this program's, or one that
    // holds no file at all. Nothing below it is followed through a link.
    if (CHostFileSystem::CheckTreeRemoval(folder) != CHostFileSystem::TREE_OK)
    {
        reason.Format("Directory '%s' is one that is never deleted", folder.GetString());
        return false;
    }
    std::string error;
    if (CHostTreeRemoval::Remove(folder, m_markerName, error))
        return true;
    reason = CStdString(error.c_str());
    return false;
}

void CKivOutputRemoval::Wait(CStdString::CStringArray& failures)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_queue.empty() && !m_bBusy; });
    failures.RemoveAll();
    for (const auto& failure : m_failures)
    {
        if (CHostFileSystem::Exists(failure.first))
            failures.Add(failure.second);
    }
    m_failures.clear();
}

void CKivOutputRemoval::Run()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        m_changed.wait(lock, [this] { return m_bStop || !m_queue.empty(); });
        if (m_queue.empty())
            return;
        const CStdString folder = m_queue.front();
        m_queue.pop_front();
        m_bBusy = true;
        lock.unlock();
        CStdString reason;
        // A second pass takes what the first left (an entry that went
        // while it was listed fails the first).
        const bool bDeleted = Delete(folder, reason) || !CHostFileSystem::Exists(folder) || Delete(folder, reason);
        lock.lock();
        if (!bDeleted)
            m_failures.emplace_back(folder, reason);
        m_bBusy = false;
        m_changed.notify_all();
    }
}
