#include "platform/HostFileLock.h"

#include "platform/HostFileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// How often a taker opens the name again when the file it locked was
// deleted meanwhile (a holder releasing it at that very moment).
constexpr int kTakeAttempts = 8;
// The most of a holder's text that is read back.
constexpr size_t kHolderTextLimit = 4096;

// The text in the file, read from its start.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[512];
    off_t offset = 0;
    while (text.size() < kHolderTextLimit)
    {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

// Whether the name itself (not what a link there leads to) is still the
// open file.
bool NameLeadsTo(const std::string& hostPath, int fd)
{
    struct stat open, named;
    return ::fstat(fd, &open) == 0 && ::lstat(hostPath.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

// Why the open file is no lock file of its own: a file that is not plain,
// or one with other names (a hard link to a file somewhere else, which the
// holder's text would overwrite); empty when it is one.
std::string RefusalOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return CHostFileSystem::ErrorText(errno);
    if (!S_ISREG(st.st_mode))
        return "it is no plain file";
    if (st.st_nlink > 1)
        return "it is a file with other names (a hard link)";
    return std::string();
}

} // namespace

CHostFileLock::~CHostFileLock()
{
    Release();
}

CHostFileLock::Result CHostFileLock::Take(const char* path, const std::string& ownText, std::string& text)
{
    Release();
    text.clear();
    std::string host;
    if (!CHostFileSystem::ToHostPath(path, host))
    {
        text = CHostFileSystem::GetLastErrorText();
        return LOCK_FAILED;
    }
    for (int attempt = 0; attempt < kTakeAttempts; ++attempt)
    {
        // Never through a link: a link of the lock's name would have the
        // holder's text written over its target, or a new file made there.
        const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            const int code = errno;
            if (code == ELOOP)
            {
                text = "it is a symbolic link";
                return LOCK_REFUSED;
            }
            text = CHostFileSystem::ErrorText(code);
            return LOCK_FAILED;
        }
        text = RefusalOf(fd);
        if (!text.empty())
        {
            ::close(fd);
            return LOCK_REFUSED;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            const int code = errno;
            text = code == EWOULDBLOCK ? ReadAll(fd) : CHostFileSystem::ErrorText(code);
            ::close(fd);
            return code == EWOULDBLOCK ? LOCK_HELD : LOCK_FAILED;
        }
        if (!NameLeadsTo(host, fd))
        {
            ::close(fd);
            continue;
        }
        // Who holds it, for a taker that finds it held; a text that cannot
        // be written leaves the lock as good.
        if (::ftruncate(fd, 0) == 0 && !ownText.empty())
        {
            const ssize_t n = ::pwrite(fd, ownText.data(), ownText.size(), 0);
            (void)n;
        }
        m_fd = fd;
        m_hostPath = std::move(host);
        return LOCK_TAKEN;
    }
    text = "the file was deleted each time it was locked";
    return LOCK_FAILED;
}

bool CHostFileLock::IsPlainSingleFile(const char* path)
{
    std::string host;
    struct stat st;
    return CHostFileSystem::ToHostPath(path, host) && ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_nlink == 1;
}

void CHostFileLock::Release() noexcept
{
    if (m_fd < 0)
        return;
    // Deleted while still held: no taker locks the file that goes.
    ::unlink(m_hostPath.c_str());
    ::close(m_fd);
    m_fd = -1;
    m_hostPath.clear();
}
