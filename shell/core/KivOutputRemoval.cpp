#include "shell/core/KivOutputRemoval.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <system_error>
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
// and the number, each in digits, joined by '-'.
bool IsAsideName(const std::string& name, const CStdString& start)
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
    ++i;
    return digits() && i == name.size();
}

// Whether no file lies anywhere below the folder (it holds only folders, or
// nothing): removing it loses nothing.
bool HoldsNoFile(const CStdString& folder)
{
    CStdPath dir(CStdPath(folder, true));
    CStdPathArray files;
    return dir.ScanDir(files, "*", CStdPath::SCAN_FILES, true) && files.IsEmpty();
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
    CStdPath dir(CStdPath(parent, true));
    CStdPathArray entries;
    if (!dir.ScanDir(entries, "*", CStdPath::SCAN_DIRS, false))
        return;
    const CStdString start = "." + m_prefix;
    for (const CStdPath& entry : entries)
    {
        std::string text;
        const size_t name = LastNameStart(entry.GetDirectory(), text);
        if (name == std::string::npos || text.compare(name, start.GetLength(), start.GetString()) != 0)
            continue;
        const CStdString folder(text.c_str());
        if (!IsAsideName(text.substr(name), start))
            continue;
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (m_known.count(text) != 0)
                continue;
        }
        // Only a folder this program moved aside: it carries the marker
        // until all else in it is deleted, so one without it holds no file
        // (a run killed before the marker was in, or before the last folder
        // was removed).
        if (CHostFileSystem::Exists(folder + "/" + m_markerName) || HoldsNoFile(folder))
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
    // holds no file at all.
    CStdPath path(folder, true);
    if (!path.CleanDir(false, m_markerName) || !path.DeleteDir(true))
    {
        reason = path.GetError();
        return false;
    }
    return true;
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
