/*
 * Takes lock files for the folders and files a run writes and holds them until the run ends. Begin
 * comes first: it composes the text that identifies the run, and before it Lock and LockFile
 * return true without locking. Both reduce their argument to a resolved place, pass if the map has
 * that place already, and otherwise let CHostFileLock::Take decide. The map owns the taken locks
 * until ReleaseAll destroys them. One mutex guards the text, the flag and the map.
 */
#include "shell/core/KivRunLocks.h"

#include "base/StdRunTimeInfo.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivIoStructure.h"

#include <unistd.h>

namespace {

const char kLockFile[] = "VelderMigrix.lock";
const char kFileLockSuffix[] = "-lock";

// The keys of the lines "<key> <value>" of a lock file.
const char kProcessKey[] = "process ";
const char kProjectKey[] = "project ";
const char kStartedKey[] = "started ";

// The value of the line that starts with key; empty when there is none.
CStdString ValueOf(const std::string& text, const char* key)
{
    // The key includes its trailing blank and must stand at the start of a line, so the same word
    // inside a project path is not found. In "process 412\nproject /data/a.xml\n" the key "project
    // " fails at 0, then matches at 12 and yields "/data/a.xml".
    const std::string head = key;
    for (size_t start = 0; start < text.size();)
    {
        size_t end = text.find('\n', start);
        // A last line without a line break ends with the text; start then passes the size and the
        // loop stops.
        if (end == std::string::npos)
            end = text.size();
        if (text.compare(start, head.size(), head) == 0)
            return CStdString(text.substr(start + head.size(), end - start - head.size()).c_str()).GetPrintable();
        start = end + 1;
    }
    return CStdString();
}

// Who holds a lock, as its file says.
CStdString DescribeHolder(const std::string& text)
{
    const CStdString process = ValueOf(text, kProcessKey);
    if (process.IsEmpty())
        return "a run that has not yet said which";
    return CStdString::StdFormat("process %s of the project '%s', started %s", process.GetString(),
                                 ValueOf(text, kProjectKey).GetString(), ValueOf(text, kStartedKey).GetString());
}

} // namespace

const char* CKivRunLocks::GetFileName() noexcept
{
    return kLockFile;
}

void CKivRunLocks::Begin(const CStdPath& projectFile)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_bBegun = true;
    const CStdString project = projectFile.IsEmpty() ? CStdString("(not saved)") : CKivConsole::PathText(projectFile);
    // DescribeHolder in another run takes these lines apart again through ValueOf, so keys and
    // layout have to change on both sides together. The text is made once, which gives all locks
    // of the run the same start time.
    m_ownText = CStdString::StdFormat("%s%ld\n%s%s\n%s%s\n", kProcessKey, static_cast<long>(::getpid()), kProjectKey,
                                      project.GetString(), kStartedKey,
                                      CStdRunTimeMessage::FormatTimeText(CStdRunTimeMessage::Now()).GetString())
                    .Str();
}

bool CKivRunLocks::Lock(const CStdPath& folder, const CStdString& option, CStdString& error, bool* pbLinked)
{
    error.Empty();
    const std::string place = CKivIoStructure::ResolveFolderPlace(folder).Str();
    if (place.empty())
        return true;
    // Held through Take, so that when two threads ask for one folder the second waits and then
    // finds the place in the map.
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bBegun || m_locks.count(place) != 0)
        return true;
    auto pLock = std::make_unique<CHostFileLock>();
    std::string text;
    // The name is appended with nothing between, so GetDirectory has to end with a separator.
    const CStdString file = folder.GetDirectory() + kLockFile;
    // What text means depends on the result: the holder's lines when the lock is held, the reason
    // when it is refused.
    switch (pLock->Take(file.GetString(), m_ownText, text))
    {
    case CHostFileLock::LOCK_TAKEN:
        // Ownership moves to the map, which keeps the lock alive. In the other cases pLock dies on
        // return and nothing is recorded, so a later call tries again.
        m_locks.emplace(place, std::move(pLock));
        return true;
    case CHostFileLock::LOCK_HELD:
        error.Format("Folder '%s' of '%s' is in use by another run: %s!", CKivConsole::PathText(folder).GetString(),
                     option.GetString(), DescribeHolder(text).GetString());
        return false;
    case CHostFileLock::LOCK_REFUSED:
        error.Format("The lock file '%s' of the folder '%s' of '%s' is not taken: %s; nothing is written through it, "
                     "and the folder is not used until it is removed!",
                     CKivConsole::PathText(CStdPath(file)).GetString(), CKivConsole::PathText(folder).GetString(),
                     option.GetString(), text.c_str());
        // Only ever set to true; the caller has to initialise it to false.
        if (pbLinked != nullptr)
            *pbLinked = true;
        return false;
    default:
        return true;
    }
}

const char* CKivRunLocks::GetFileSuffix() noexcept
{
    return kFileLockSuffix;
}

bool CKivRunLocks::LockFile(const CStdPath& file, const CStdString& what, CStdString& error, bool* pbLinked)
{
    error.Empty();
    const CStdString place = file.ResolvePlace();
    if (place.IsEmpty())
        return true;
    // Apart from the folders' places: a folder and a file may share one.
    const std::string key = std::string("file:") + place.Str();
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_bBegun || m_locks.count(key) != 0)
        return true;
    auto pLock = std::make_unique<CHostFileLock>();
    std::string text;
    // Built from the resolved place, not from the spelling passed in: a file that resolves to
    // /data/out.db is locked by /data/out.db-lock.
    const CStdString lockFile = place + kFileLockSuffix;
    switch (pLock->Take(lockFile.GetString(), m_ownText, text))
    {
    case CHostFileLock::LOCK_TAKEN:
        m_locks.emplace(key, std::move(pLock));
        return true;
    case CHostFileLock::LOCK_HELD:
        error.Format("The %s '%s' is in use by another run: %s!", what.GetString(),
                     CKivConsole::PathText(file).GetString(), DescribeHolder(text).GetString());
        return false;
    case CHostFileLock::LOCK_REFUSED:
        error.Format("The lock file '%s' of the %s '%s' is not taken: %s; nothing is written through it, and the "
                     "file is not used until it is removed!",
                     lockFile.GetString(), what.GetString(), CKivConsole::PathText(file).GetString(), text.c_str());
        if (pbLinked != nullptr)
            *pbLinked = true;
        return false;
    default:
        return true;
    }
}

void CKivRunLocks::ReleaseAll()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Destroying the lock objects is what lets go of them. With the flag cleared, later Lock calls
    // pass without locking until Begin writes a new text.
    m_locks.clear();
    m_bBegun = false;
}
