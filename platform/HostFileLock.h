// CHostFileLock: a lock on a file that one holder at a time takes, and that
// the system lets go when the holding process ends, however it ends.
//
// The lock is the host's lock on the whole open file (flock), taken without
// waiting: a process killed while it holds one leaves the file behind but
// never the lock, so the next taker finds it free. The holder writes a text
// of its own into the file (who it is), which a taker that finds the lock
// held reads back for its message. Releasing deletes the file, then lets go
// of the lock; a taker that opened the file just before it was deleted
// sees that the name no longer leads to the file it locked and takes the
// lock anew on the name, so two takers never both hold it.
//
// The name is never followed: a symbolic link of that name, or a file with
// other names (a hard link), is refused and left as it is, so that no
// other file is written, truncated or made through the lock.
#pragma once

#include <string>

class CHostFileLock
{
public:
    enum Result : int
    {
        LOCK_TAKEN = 0,  // held by this object now
        LOCK_HELD = 1,   // held by another: its text is in text
        LOCK_FAILED = 2, // the file cannot be made or locked: the reason is in text
        LOCK_REFUSED = 3 // the name is a link or a file with other names: why, in text
    };

    CHostFileLock() = default;
    CHostFileLock(const CHostFileLock&) = delete;
    CHostFileLock& operator=(const CHostFileLock&) = delete;
    // Releases a lock still held.
    ~CHostFileLock();

    // Takes the lock on the file (a program path; made when missing) and
    // writes ownText into it. See Result for what text gets.
    Result Take(const char* path, const std::string& ownText, std::string& text);
    // Deletes the file and lets go of the lock; nothing when none is held.
    void Release() noexcept;
    bool IsHeld() const noexcept { return m_fd >= 0; }
    // Whether the name (a program path) is a plain file with no other name,
    // as a lock file is: false for a symbolic link (also one that leads to
    // such a file), a file with other names, anything else or nothing.
    static bool IsPlainSingleFile(const char* path);

private:
    int m_fd = -1;
    std::string m_hostPath;
};
