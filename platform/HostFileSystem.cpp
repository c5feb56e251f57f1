#include "platform/HostFileSystem.h"
#include "platform/HostFileSystemInternal.h"
#include "platform/HostUnusableNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

using namespace HostFileSystemInternal;

namespace {

std::atomic<CHostFileSystem::NoteHook> g_noteHook{nullptr};

// Drive letters A..Z. A letter that was never configured takes its mapping
// from the environment (MIGRIX_DRIVE_<letter>), C: defaulting to "/".
struct DriveTable
{
    std::mutex mutex;
    bool configured[26] = {};
    std::string root[26];
};

DriveTable& Drives()
{
    static DriveTable table;
    return table;
}

thread_local int t_lastError = 0;
thread_local std::string t_lastErrorText; // text of this layer; empty: strerror

// Sort order of listings: ASCII case ignored (upper-case folding, as the
// case-insensitive platforms order names), ties broken by the bytes.
bool NameLess(const std::string& a, const std::string& b) noexcept
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        const unsigned char ca = static_cast<unsigned char>(UpperAscii(a[i]));
        const unsigned char cb = static_cast<unsigned char>(UpperAscii(b[i]));
        if (ca != cb)
            return ca < cb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

int LetterIndex(char letter) noexcept
{
    const char up = UpperAscii(letter);
    return (up >= 'A' && up <= 'Z') ? up - 'A' : -1;
}

// Host path for the target of a rename or move: looked up without regard
// to case, except when that finds the source itself (a change of case only),
// where the new name is used as given.
bool ResolveTarget(const std::string& hostFrom, const char* to, std::string& hostTo)
{
    std::string literal;
    if (!CHostFileSystem::ToHostPath(to, literal, false))
        return false;
    hostTo = literal;
    ResolveCase(hostTo);
    struct stat a, b;
    if (hostTo != literal && ::lstat(hostFrom.c_str(), &a) == 0 && ::lstat(hostTo.c_str(), &b) == 0 &&
        a.st_dev == b.st_dev && a.st_ino == b.st_ino)
    {
        // Keep the resolved directory, take the name as given.
        const size_t slashResolved = hostTo.find_last_of('/', hostTo.size() > 1 ? hostTo.size() - 2 : 0);
        const size_t slashLiteral = literal.find_last_of('/', literal.size() > 1 ? literal.size() - 2 : 0);
        const std::string name = slashLiteral == std::string::npos ? literal : literal.substr(slashLiteral + 1);
        hostTo = slashResolved == std::string::npos ? name : hostTo.substr(0, slashResolved + 1) + name;
    }
    return true;
}

bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace flag: check, then rename.
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0)
    {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Tries fresh hidden names next to hostTarget (".name.tmp<pid>.<tag><n>")
// with `attempt` until one is taken; `attempt` answers true when it took
// the name and leaves errno EEXIST when the name was in use. The name
// taken is left in tempPath (empty when none was).
template <class Attempt>
bool TakeTempNameNextTo(const std::string& hostTarget, const char* tag, std::string& tempPath, Attempt attempt)
{
    static std::atomic<unsigned> counter{0};
    const size_t slash = hostTarget.find_last_of('/');
    const std::string dir = slash == std::string::npos ? std::string() : hostTarget.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? hostTarget : hostTarget.substr(slash + 1);
    for (int tries = 0; tries < 100; ++tries)
    {
        char suffix[48];
        std::snprintf(suffix, sizeof suffix, ".tmp%ld.%s%u", static_cast<long>(::getpid()), tag, counter.fetch_add(1));
        tempPath = dir + "." + name + suffix;
        if (attempt(tempPath))
            return true;
        if (errno != EEXIST)
            break;
    }
    tempPath.clear();
    return false;
}

// Creates a new temporary file next to hostTarget (mode 0666 less the
// umask, or the mode of an existing target). Returns the descriptor or -1.
int CreateTempNextTo(const std::string& hostTarget, std::string& tempPath)
{
    int fd = -1;
    const bool taken = TakeTempNameNextTo(hostTarget, "", tempPath, [&](const std::string& path) {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return fd >= 0;
    });
    if (!taken)
        return -1;
    // The mode of the file at the name, never of one a link there points at.
    struct stat st;
    if (::lstat(hostTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        (void)::fchmod(fd, st.st_mode & 07777);
    return fd;
}

// A new file without a name in the directory of hostTarget, to be linked
// under its name once complete (LinkUnnamed); -1 where the host offers no
// such files (then a named temporary file is used). The link goes through
// /proc/self/fd, which needs no privilege; without /proc they are not used.
int CreateUnnamedNextTo(const std::string& hostTarget)
{
#ifdef O_TMPFILE
    static const bool usable = ::access("/proc/self/fd", X_OK) == 0;
    if (!usable)
        return -1;
    return ::open(HostDirOf(hostTarget).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)hostTarget;
    return -1;
#endif
}

// Links an unnamed file under a fresh temporary name next to hostTarget.
bool LinkUnnamedAsTemp(int fd, const std::string& hostTarget, std::string& tempPath)
{
    return TakeTempNameNextTo(hostTarget, "u", tempPath,
                              [fd](const std::string& path) { return LinkUnnamed(fd, path); });
}

bool CopyHost(const std::string& from, const std::string& to, bool failIfExists)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st;
    const bool statOk = ::fstat(in, &st) == 0;
    if (!statOk || !S_ISREG(st.st_mode))
    {
        const int code = !statOk ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(in);
        errno = code;
        return false;
    }
    struct stat targetStat;
    if (failIfExists && ::lstat(to.c_str(), &targetStat) == 0)
    {
        ::close(in);
        errno = EEXIST;
        return false;
    }
    // A link at the target's name is replaced itself, not written through.
    const std::string& target = to;
    std::string temp;
    const int out = CreateTempNextTo(target, temp);
    if (out < 0)
    {
        const int code = errno;
        ::close(in);
        errno = code;
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;)
    {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        ssize_t done = 0;
        while (done < n)
        {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0)
            {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    int code = ok ? 0 : errno;
    if (ok)
        (void)::fchmod(out, st.st_mode & 07777);
    if (::close(out) != 0 && ok)
    {
        ok = false;
        code = errno;
    }
    ::close(in);
    if (ok)
    {
        ok = failIfExists ? RenameNoReplace(temp, target) : ::rename(temp.c_str(), target.c_str()) == 0;
        if (!ok)
            code = errno;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        errno = code;
    }
    return ok;
}

std::string RealPathOf(const std::string& hostPath)
{
    if (hostPath.empty())
        return std::string();
    char* real = ::realpath(hostPath.c_str(), nullptr);
    if (real == nullptr)
        return std::string();
    std::string result = real;
    std::free(real);
    return result;
}

} // namespace

// --- notes ------------------------------------------------------------------------

void CHostFileSystem::SetNoteHook(NoteHook hook) noexcept
{
    g_noteHook.store(hook);
}

CHostFileSystem::NoteHook CHostFileSystem::GetNoteHook() noexcept
{
    return g_noteHook.load();
}

void CHostFileSystem::Note(int level, const char* text)
{
    if (NoteHook hook = g_noteHook.load())
        hook(level, text != nullptr ? text : "");
}

// --- drives -------------------------------------------------------------------------

bool CHostFileSystem::SetDriveRoot(char letter, const char* hostDirectory)
{
    const int i = LetterIndex(letter);
    if (i < 0)
        return false;
    DriveTable& table = Drives();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.configured[i] = true;
    table.root[i] = hostDirectory != nullptr ? hostDirectory : "";
    return true;
}

std::string CHostFileSystem::GetDriveRoot(char letter)
{
    const int i = LetterIndex(letter);
    if (i < 0)
        return std::string();
    DriveTable& table = Drives();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        if (table.configured[i])
            return table.root[i];
    }
    char name[] = "MIGRIX_DRIVE_X";
    name[sizeof name - 2] = static_cast<char>('A' + i);
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0')
        return value;
    return i == 'C' - 'A' ? std::string("/") : std::string();
}

void CHostFileSystem::ResetDriveRoots()
{
    DriveTable& table = Drives();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (int i = 0; i < 26; ++i)
    {
        table.configured[i] = false;
        table.root[i].clear();
    }
}

// --- translation ----------------------------------------------------------------------

bool CHostFileSystem::ToHostPath(const char* path, std::string& hostPath, bool resolveCase)
{
    return ToHostPathOf(path, hostPath, resolveCase, nullptr);
}

bool CHostFileSystem::ToHostPathOf(const char* path, std::string& hostPath, bool resolveCase, bool* pNew)
{
    std::string text = path != nullptr ? path : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.size() >= 2 && text[0] == '/' && text[1] == '/')
    {
        SetLayerError(EINVAL, "network path '" + std::string(path) + "' cannot be used on this host");
        return false;
    }
    const size_t slash = text.find('/');
    const size_t colon = text.find(':');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash))
    {
        const std::string drive = text.substr(0, colon + 1);
        if (drive.size() != 2 || LetterIndex(drive[0]) < 0)
        {
            SetLayerError(EINVAL, "'" + drive + "' is no drive letter that maps to a host directory");
            return false;
        }
        std::string root = GetDriveRoot(drive[0]);
        if (root.empty())
        {
            const char up = UpperAscii(drive[0]);
            SetLayerError(ENOENT, std::string("drive ") + up +
                                      ": is not mapped to a host directory (set MIGRIX_DRIVE_" + up +
                                      " to the directory that stands for it)");
            return false;
        }
        while (root.size() > 1 && root.back() == '/')
            root.pop_back();
        const std::string rest = text.substr(colon + 1);
        if (rest.empty())
            text = root;
        else if (rest[0] == '/')
            text = (root == "/" ? std::string() : root) + rest;
        else
            text = (root == "/" ? std::string("/") : root + "/") + rest;
    }
    if (resolveCase)
        ResolveCase(text, pNew);
    else if (pNew != nullptr)
        *pNew = false;
    hostPath = std::move(text);
    return true;
}

// --- last error -------------------------------------------------------------------------

int CHostFileSystem::GetLastError() noexcept
{
    return t_lastError;
}

void CHostFileSystem::SetLastError(int code)
{
    t_lastError = code;
    t_lastErrorText.clear();
}

void CHostFileSystem::SetLayerError(int code, const std::string& text)
{
    t_lastError = code;
    t_lastErrorText = text;
}

std::string CHostFileSystem::ErrorText(int code)
{
    char buffer[256];
    // The GNU form returns the text, which may or may not be in buffer.
    const char* text = ::strerror_r(code, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string("Unknown error");
}

std::string CHostFileSystem::GetLastErrorText()
{
    if (!t_lastErrorText.empty())
        return t_lastErrorText;
    return ErrorText(t_lastError);
}

// --- queries ------------------------------------------------------------------------------

namespace {
// Runs a host call that returns 0 on success on the path's host form; a
// failing call leaves its errno as the last error.
template <class Call>
bool CallOnHostPath(const char* path, Call call)
{
    std::string host;
    if (!CHostFileSystem::ToHostPath(path, host))
        return false;
    if (call(host.c_str()) == 0)
        return true;
    CHostFileSystem::SetLastError(errno);
    return false;
}

// CallOnHostPath for a call that succeeds only on a name that exists (a
// query, a removal): it is tried on the name as given first, and the case
// of the names is looked up only when that finds nothing. A name that
// exists as given is the one the lookup would keep, so the result is the
// same, without the lookup's own test of the name.
template <typename Call>
bool CallOnExistingHostPath(const char* path, Call call)
{
    std::string host;
    if (!CHostFileSystem::ToHostPath(path, host, false))
        return false;
    if (call(host.c_str()) == 0)
        return true;
    const int missing = errno;
    if (missing == ENOENT || missing == ENOTDIR)
    {
        std::string resolved = host;
        HostFileSystemInternal::ResolveCase(resolved, nullptr, missing);
        if (resolved != host)
        {
            if (call(resolved.c_str()) == 0)
                return true;
            CHostFileSystem::SetLastError(errno);
            return false;
        }
    }
    CHostFileSystem::SetLastError(missing);
    return false;
}

// stat() of the path's host form; a failure is left as the last error.
bool StatHostPath(const char* path, struct stat& st)
{
    return CallOnExistingHostPath(path, [&st](const char* host) { return ::stat(host, &st); });
}
} // namespace

bool CHostFileSystem::Exists(const char* path)
{
    return CallOnExistingHostPath(path, [](const char* host) { return ::access(host, F_OK); });
}

bool CHostFileSystem::IsDirectory(const char* path)
{
    struct stat st;
    return StatHostPath(path, st) && S_ISDIR(st.st_mode);
}

int64_t CHostFileSystem::GetFileSize(const char* path)
{
    struct stat st;
    if (!StatHostPath(path, st))
        return -1;
    if (!S_ISREG(st.st_mode))
    {
        SetLastError(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

int CHostFileSystem::GetLinkCount(const char* path)
{
    struct stat st;
    if (!StatHostPath(path, st))
        return -1;
    return static_cast<int>(st.st_nlink);
}

bool CHostFileSystem::IsReadOnly(const char* path)
{
    struct stat st;
    return StatHostPath(path, st) && (st.st_mode & S_IWUSR) == 0;
}

bool CHostFileSystem::SetReadOnly(const char* path, bool readOnly)
{
    std::string host;
    if (!ToHostPath(path, host))
        return false;
    struct stat st;
    if (::lstat(host.c_str(), &st) != 0)
    {
        SetLastError(errno);
        return false;
    }
    // A link has no permissions of its own; its target is not ours to change.
    if (S_ISLNK(st.st_mode))
        return true;
    const mode_t mode =
        readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH)) : (st.st_mode | S_IWUSR);
    if ((mode & 07777) == (st.st_mode & 07777))
        return true;
    if (::chmod(host.c_str(), mode & 07777) != 0)
    {
        SetLastError(errno);
        return false;
    }
    return true;
}

// --- changes ---------------------------------------------------------------------------------

bool CHostFileSystem::MakeDirectory(const char* path, bool* alreadyExists)
{
    if (alreadyExists != nullptr)
        *alreadyExists = false;
    std::string host;
    if (!ToHostPath(path, host))
        return false;
    if (::mkdir(host.c_str(), 0777) == 0)
        return true;
    const int code = errno;
    if (code == EEXIST && alreadyExists != nullptr)
        *alreadyExists = true;
    SetLastError(code);
    return false;
}

bool CHostFileSystem::RemoveDirectory(const char* path)
{
    std::string host;
    if (!ToHostPath(path, host))
        return false;
    std::string plain = host;
    while (plain.size() > 1 && plain.back() == '/')
        plain.pop_back();
    struct stat st;
    if (::lstat(plain.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    {
        if (::unlink(plain.c_str()) == 0)
            return true;
        SetLastError(errno);
        return false;
    }
    if (::rmdir(host.c_str()) == 0)
        return true;
    SetLastError(errno);
    return false;
}

bool CHostFileSystem::RemoveFile(const char* path)
{
    return CallOnExistingHostPath(path, [](const char* host) { return ::unlink(host); });
}

bool CHostFileSystem::Rename(const char* from, const char* to, bool bExactNames)
{
    std::string hostFrom, hostTo;
    if (bExactNames)
    {
        if (!ToHostPath(from, hostFrom, false) || !ToHostPath(to, hostTo, false))
            return false;
    }
    else if (!ToHostPath(from, hostFrom) || !ResolveTarget(hostFrom, to, hostTo))
    {
        return false;
    }
    if (RenameNoReplace(hostFrom, hostTo))
        return true;
    SetLastError(errno);
    return false;
}

bool CHostFileSystem::CopyFile(const char* from, const char* to, bool failIfExists)
{
    std::string hostFrom, hostTo;
    if (!ToHostPath(from, hostFrom) || !ToHostPath(to, hostTo))
        return false;
    if (CopyHost(hostFrom, hostTo, failIfExists))
        return true;
    SetLastError(errno);
    return false;
}

bool CHostFileSystem::LinkFile(const char* from, const char* to)
{
    std::string hostFrom, hostTo;
    if (!ToHostPath(from, hostFrom) || !ToHostPath(to, hostTo))
        return false;
    if (::link(hostFrom.c_str(), hostTo.c_str()) == 0)
        return true;
    SetLastError(errno);
    return false;
}

bool CHostFileSystem::MoveFile(const char* from, const char* to)
{
    std::string hostFrom, hostTo;
    if (!ToHostPath(from, hostFrom) || !ResolveTarget(hostFrom, to, hostTo))
        return false;
    struct stat st;
    if (::lstat(hostFrom.c_str(), &st) != 0)
    {
        SetLastError(errno);
        return false;
    }
    if (RenameNoReplace(hostFrom, hostTo))
        return true;
    if (errno != EXDEV || S_ISDIR(st.st_mode))
    {
        SetLastError(errno);
        return false;
    }
    if (!CopyHost(hostFrom, hostTo, true))
    {
        SetLastError(errno);
        return false;
    }
    if (::unlink(hostFrom.c_str()) != 0)
    {
        const int code = errno;
        ::unlink(hostTo.c_str());
        SetLastError(code);
        return false;
    }
    return true;
}

// --- files ----------------------------------------------------------------------------------------

std::size_t CHostFileSystem::WriteFile(std::FILE* file, const void* data, std::size_t size)
{
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size)
    {
        const std::size_t piece = std::min(size - done, WRITE_PIECE);
        const std::size_t written = std::fwrite(p + done, 1, piece, file);
        done += written;
        if (written != piece)
            break;
    }
    return done;
}

namespace {

// How many times a writer's open tries again when a link it removed from the
// name came back (another process making links there as fast as they go).
constexpr int kRelinkTries = 8;

// Opens host for writing, never through a link at its name: "w" replaces
// the name (a symbolic link or another name of a file is removed and a new
// file made in its place, so that what the link reached keeps its bytes);
// "a" and "r+" refuse a link, as the file they would change is one other
// names reach too. A descriptor, or -1 with errno set; a refusal leaves
// refusedLink set.
int OpenForWritingNoLink(const std::string& host, char kind, bool bRead, bool& refusedLink)
{
    refusedLink = false;
    int flags = (bRead ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;
    if (kind == 'a')
        flags |= O_CREAT | O_APPEND;
    else if (kind == 'w')
        flags |= O_CREAT;
    for (int tries = 0; tries < kRelinkTries; ++tries)
    {
        const int fd = ::open(host.c_str(), flags, 0666);
        struct stat st;
        if (fd < 0)
        {
            // A symbolic link at the name: O_NOFOLLOW refuses it with ELOOP.
            const int code = errno;
            if (code != ELOOP || ::lstat(host.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            {
                errno = code;
                return -1;
            }
        }
        else
        {
            if (::fstat(fd, &st) != 0)
            {
                const int code = errno;
                ::close(fd);
                errno = code;
                return -1;
            }
            if (!S_ISREG(st.st_mode) || st.st_nlink <= 1)
            {
                if (kind == 'w' && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)
                {
                    const int code = errno;
                    ::close(fd);
                    errno = code;
                    return -1;
                }
                return fd;
            }
            // A file with other names.
            ::close(fd);
        }
        if (kind != 'w')
        {
            refusedLink = true;
            errno = fd < 0 ? ELOOP : EMLINK;
            return -1;
        }
        if (::unlink(host.c_str()) != 0 && errno != ENOENT)
            return -1;
        flags |= O_EXCL;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::FILE* CHostFileSystem::OpenFile(const char* path, const char* mode)
{
    std::string host;
    if (!ToHostPath(path, host))
        return nullptr;
    std::string hostMode;
    for (const char* p = mode != nullptr ? mode : "r"; *p != '\0'; ++p)
    {
        if (*p != 't')
            hostMode += *p;
    }
    const char kind = hostMode.empty() ? 'r' : hostMode[0];
    const bool bPlus = hostMode.find('+') != std::string::npos;
    if (kind == 'r' && !bPlus)
    {
        hostMode += 'e'; // not inherited by child processes
        std::FILE* file = std::fopen(host.c_str(), hostMode.c_str());
        if (file == nullptr)
            SetLastError(errno);
        return file;
    }
    bool refusedLink = false;
    const int fd = OpenForWritingNoLink(host, kind, bPlus, refusedLink);
    if (fd < 0)
    {
        const int code = errno;
        if (refusedLink)
            SetLayerError(code, "'" + host + "' is a link (" +
                                    (code == ELOOP ? "a symbolic link" : "a file with other names") +
                                    "): nothing is written through it");
        else
            SetLastError(code);
        return nullptr;
    }
    const std::string fdMode = std::string(1, kind) + (bPlus ? "+" : "");
    std::FILE* file = ::fdopen(fd, fdMode.c_str());
    if (file == nullptr)
    {
        SetLastError(errno);
        ::close(fd);
    }
    return file;
}

namespace {

// The kind of a file that is no regular file.
CHostFileSystem::ReadRefusal RefusalOf(mode_t mode)
{
    using Refusal = CHostFileSystem::ReadRefusal;
    if (S_ISDIR(mode))
        return Refusal::Directory;
    if (S_ISFIFO(mode))
        return Refusal::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Refusal::Device;
    if (S_ISSOCK(mode))
        return Refusal::Socket;
    return Refusal::OtherKind;
}

} // namespace

int CHostFileSystem::OpenForReading(const char* path, int64_t& size, ReadRefusal& refusal)
{
    size = -1;
    refusal = ReadRefusal::None;
    std::string host;
    if (!ToHostPath(path, host))
        return -1;
    const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        SetLastError(errno);
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0)
    {
        SetLastError(errno);
        refusal = ReadRefusal::NotExamined;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        refusal = RefusalOf(st.st_mode);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    size = static_cast<int64_t>(st.st_size);
    return fd;
}

bool CHostFileSystem::BeginReplace(const char* path, CHostReplaceFile& replace)
{
    replace = CHostReplaceFile();
    std::string host;
    bool bNew = false;
    if (!ToHostPathOf(path, host, true, &bNew))
        return false;
    // A name its directory's listing does not know, or the host does not,
    // is a new file (one that appears meanwhile is still replaced whole, see
    // CommitReplace); a directory, or a link to one, is no target. A link at
    // the name (symbolic or another name of a file) is replaced itself: the
    // rename puts a new file under the name and leaves what the link
    // reached as it was.
    int fd = -1;
    struct stat st;
    if (bNew || ::lstat(host.c_str(), &st) != 0)
    {
        const bool bMissing = bNew || errno == ENOENT;
        replace.targetPath = std::move(host);
        if (bMissing)
            fd = CreateUnnamedNextTo(replace.targetPath);
    }
    else
    {
        struct stat pointed;
        if (S_ISDIR(st.st_mode) ||
            (S_ISLNK(st.st_mode) && ::stat(host.c_str(), &pointed) == 0 && S_ISDIR(pointed.st_mode)))
        {
            SetLastError(EISDIR);
            return false;
        }
        replace.targetPath = std::move(host);
    }
    if (fd < 0)
        fd = CreateTempNextTo(replace.targetPath, replace.tempPath);
    if (fd < 0)
    {
        SetLastError(errno);
        return false;
    }
    replace.file = ::fdopen(fd, "wb");
    if (replace.file == nullptr)
    {
        const int code = errno;
        ::close(fd);
        if (!replace.tempPath.empty())
            ::unlink(replace.tempPath.c_str());
        SetLastError(code);
        return false;
    }
    return true;
}

bool CHostFileSystem::CommitReplace(CHostReplaceFile& replace)
{
    if (replace.file == nullptr)
    {
        SetLastError(EBADF);
        return false;
    }
    if (replace.tempPath.empty())
    {
        // An unnamed file: everything written out, then linked under the
        // target's name; a target that appeared meanwhile is replaced
        // through a temporary name, as an existing one would be.
        bool ok = std::fflush(replace.file) == 0;
        bool linked = false;
        const int fd = ::fileno(replace.file);
        if (ok)
        {
            linked = LinkNewListed(fd, replace.targetPath);
            if (!linked && errno == EEXIST)
            {
                std::string temp;
                linked = LinkUnnamedAsTemp(fd, replace.targetPath, temp) &&
                         ::rename(temp.c_str(), replace.targetPath.c_str()) == 0;
                if (!linked && !temp.empty())
                {
                    const int code = errno;
                    ::unlink(temp.c_str());
                    errno = code;
                }
            }
            ok = linked;
        }
        int code = ok ? 0 : errno;
        if (std::fclose(replace.file) != 0 && ok)
        {
            // The data may not have reached the file: no target at all.
            code = errno;
            ok = false;
            ::unlink(replace.targetPath.c_str());
        }
        replace.file = nullptr;
        if (!ok)
            SetLastError(code);
        return ok;
    }
    const int closed = std::fclose(replace.file);
    replace.file = nullptr;
    if (closed != 0)
    {
        SetLastError(errno);
        ::unlink(replace.tempPath.c_str());
        return false;
    }
    if (::rename(replace.tempPath.c_str(), replace.targetPath.c_str()) != 0)
    {
        SetLastError(errno);
        ::unlink(replace.tempPath.c_str());
        return false;
    }
    return true;
}

void CHostFileSystem::AbortReplace(CHostReplaceFile& replace) noexcept
{
    if (replace.file != nullptr)
    {
        std::fclose(replace.file);
        replace.file = nullptr;
    }
    if (!replace.tempPath.empty())
        ::unlink(replace.tempPath.c_str());
}

// --- directories --------------------------------------------------------------------------------

bool CHostFileSystem::MatchFinderPattern(const char* pattern, const char* name)
{
    if (pattern == nullptr || name == nullptr)
        return false;
    if (std::strcmp(pattern, "*") == 0 || std::strcmp(pattern, "*.*") == 0)
        return true;
    // Wildcard match with backtracking to the last '*'.
    const char* p = pattern;
    const char* n = name;
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*n != '\0')
    {
        if (*p == '*')
        {
            star = p++;
            resume = n;
        }
        else if (*p != '\0' && (*p == '?' || UpperAscii(*p) == UpperAscii(*n)))
        {
            ++p;
            ++n;
        }
        else if (star != nullptr)
        {
            p = star + 1;
            n = ++resume;
        }
        else
        {
            return false;
        }
    }
    while (*p == '*')
        ++p;
    if (*p == '\0')
        return true;
    // As on the case-insensitive platforms, "name.*" also takes "name".
    const size_t length = std::strlen(pattern);
    if (length >= 2 && std::strcmp(pattern + length - 2, ".*") == 0)
    {
        const std::string shorter(pattern, length - 2);
        return MatchFinderPattern(shorter.c_str(), name);
    }
    return false;
}

int CHostFileSystem::FindEntries(const char* searchText, std::vector<CHostDirEntry>& entries)
{
    entries.clear();
    const std::string search = searchText != nullptr ? searchText : "";
    const size_t cut = search.find_last_of("\\/");
    const std::string dirText = cut == std::string::npos ? std::string() : search.substr(0, cut + 1);
    const std::string pattern = cut == std::string::npos ? search : search.substr(cut + 1);

    std::string host;
    if (!dirText.empty() && !ToHostPath(dirText.c_str(), host))
        return -1;
    if (host.empty())
        host = ".";
    DIR* dir = ::opendir(host.c_str());
    if (dir == nullptr)
    {
        const int code = errno;
        SetLastError(code);
        return (code == ENOENT || code == ENOTDIR) ? 1 : -1;
    }
    const int fd = ::dirfd(dir);
    for (;;)
    {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr)
        {
            if (errno != 0)
            {
                const int code = errno;
                ::closedir(dir);
                entries.clear();
                SetLastError(code);
                return -1;
            }
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!CHostUnusableNames::IsUsable(name))
            continue;
        if (pattern.empty() || !MatchFinderPattern(pattern.c_str(), name))
            continue;
        CHostDirEntry item;
        item.name = name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN)
        {
            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = S_ISLNK(st.st_mode) ? DT_LNK : (S_ISDIR(st.st_mode) ? DT_DIR : DT_REG);
        }
        if (type == DT_LNK)
        {
            item.isLink = true;
            struct stat st;
            item.isDirectory = ::fstatat(fd, name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        else
        {
            item.isDirectory = type == DT_DIR;
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const CHostDirEntry& a, const CHostDirEntry& b) { return NameLess(a.name, b.name); });
    return 0;
}

CHostFileSystem::TreeRefusal CHostFileSystem::CheckTreeRemoval(const char* path)
{
    std::string host;
    if (!ToHostPath(path, host))
        return TREE_OK; // nothing to remove there; the operation fails on its own
    const std::string target = RealPathOf(host);
    if (target.empty())
        return TREE_OK;
    if (target == "/")
        return TREE_ROOT;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
    {
        const std::string root = GetDriveRoot(letter);
        if (!root.empty() && RealPathOf(root) == target)
            return TREE_ROOT;
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0' && RealPathOf(home) == target)
        return TREE_HOME;
    {
        struct passwd pw;
        struct passwd* found = nullptr;
        std::vector<char> buffer(16384);
        if (::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && RealPathOf(found->pw_dir) == target)
            return TREE_HOME;
    }
    std::string cwd;
    if (GetCurrentDir(cwd))
    {
        const std::string realCwd = RealPathOf(cwd);
        if (realCwd == target || (realCwd.size() > target.size() && realCwd.compare(0, target.size(), target) == 0 &&
                                  realCwd[target.size()] == '/'))
            return TREE_WORKING_DIR;
    }
    return TREE_OK;
}

bool CHostFileSystem::ResolvePlace(const char* path, std::string& place)
{
    place.clear();
    std::string host;
    if (!ToHostPath(path, host))
        return false;
    if (host.empty() || host[0] != '/')
    {
        std::string cwd;
        if (!GetCurrentDir(cwd))
            return false;
        host = JoinHost(cwd, host);
    }
    // Walk the names from the root: every step that exists is replaced by
    // its real path (links followed), a parent step goes up from the real
    // place reached so far, and names that do not exist are kept as written.
    std::string current = "/";
    size_t pos = 0;
    while (pos < host.size())
    {
        size_t next = host.find('/', pos);
        if (next == std::string::npos)
            next = host.size();
        const std::string name = host.substr(pos, next - pos);
        pos = next + 1;
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
        {
            const size_t slash = current.find_last_of('/');
            current = slash == 0 || slash == std::string::npos ? std::string("/") : current.substr(0, slash);
            continue;
        }
        current = JoinHost(current, name);
        struct stat st;
        if (::lstat(current.c_str(), &st) == 0)
        {
            const std::string real = RealPathOf(current);
            if (!real.empty())
                current = real;
        }
    }
    place = current;
    return true;
}

// --- process ---------------------------------------------------------------------------------------

bool CHostFileSystem::GetCurrentDir(std::string& hostPath)
{
    std::vector<char> buffer(512);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr)
        {
            hostPath = buffer.data();
            return true;
        }
        if (errno != ERANGE || buffer.size() > (1u << 20))
        {
            SetLastError(errno);
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool CHostFileSystem::ChangeDir(const char* path)
{
    return CallOnHostPath(path, [](const char* host) { return ::chdir(host); });
}

bool CHostFileSystem::GetModulePath(std::string& hostPath)
{
    std::vector<char> buffer(512);
    for (;;)
    {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
        {
            SetLastError(errno);
            return false;
        }
        if (static_cast<size_t>(n) < buffer.size())
        {
            hostPath.assign(buffer.data(), static_cast<size_t>(n));
            return true;
        }
        if (buffer.size() > (1u << 20))
        {
            SetLastError(ENAMETOOLONG);
            return false;
        }
        buffer.resize(buffer.size() * 2);
    }
}

void CHostFileSystem::DebugOutput(const char* text)
{
    if (text != nullptr)
        std::fputs(text, stderr);
}
