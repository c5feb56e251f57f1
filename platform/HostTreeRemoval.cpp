#include "platform/HostTreeRemoval.h"

#include "platform/HostFileSystem.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders nest at most this deep below the one removed; deeper ones are
// left, with a reason (each level holds a descriptor while it is emptied).
constexpr int kMaxDepth = 512;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The host path without trailing separators ("/" stays).
std::string Trimmed(std::string host)
{
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    return host;
}

// Names compared as the listings of this layer do: ASCII case ignored.
bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Removing a file can wait on the disk (a file system that discards the
// blocks it frees waits for each file's discard), so the files of a folder
// that holds many are unlinked by a few threads at once and the waits
// overlap.
constexpr size_t kFilesPerRemover = 16;
constexpr size_t kMaxRemovers = 8;

class CTreeEraser
{
public:
    explicit CTreeEraser(std::string& error, bool bFilesOnly = false) : m_error(error), m_bFilesOnly(bFilesOnly) {}

    // Empties the open folder (path: its host path, for reasons); its entry
    // lastName goes last, the entries that are no folder named in keepNames
    // (if any) stay. Takes the descriptor.
    void Empty(int fd, const std::string& path, const char* lastName, int depth,
               const std::vector<std::string>* keepNames = nullptr)
    {
        std::vector<std::pair<std::string, unsigned char>> names;
        if (!ListNames(fd, path, names))
        {
            ::close(fd);
            return;
        }
        bool bLast = false;
        std::vector<std::string> files;
        std::vector<std::string> folders;
        for (auto& [name, type] : names)
        {
            if (lastName != nullptr && name == lastName)
            {
                bLast = true;
                continue;
            }
            if (type == DT_UNKNOWN)
            {
                struct stat st;
                if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                {
                    if (errno != ENOENT)
                        Fail(path + "/" + name, errno);
                    continue;
                }
                type = S_ISDIR(st.st_mode) ? DT_DIR : (S_ISLNK(st.st_mode) ? DT_LNK : DT_REG);
            }
            // A folder is looked at again when its turn comes (RemoveEntry).
            if (type == DT_DIR)
            {
                folders.push_back(std::move(name));
                continue;
            }
            // (The fuzzing build's clang lets no lambda capture a structured binding.)
            const std::string& entry = name;
            if (keepNames != nullptr &&
                std::any_of(keepNames->begin(), keepNames->end(),
                            [&entry](const std::string& keep) { return SameNameNoCase(keep, entry); }))
                continue;
            // Files only: a link that leads to a folder stays, as the folders do.
            struct stat st;
            if (m_bFilesOnly && type == DT_LNK && ::fstatat(fd, name.c_str(), &st, 0) == 0 && S_ISDIR(st.st_mode))
                continue;
            files.push_back(std::move(name));
        }
        UnlinkFiles(fd, path, files);
        for (const std::string& folder : folders)
            RemoveEntry(fd, path, folder, depth);
        if (bLast)
            RemoveEntry(fd, path, lastName, depth);
        ::close(fd);
    }

    void Fail(const std::string& path, int code)
    {
        if (m_error.empty())
            m_error = "Unable to delete '" + path + "': " + CHostFileSystem::ErrorText(code);
    }

private:
    // The names of the open folder, each with its kind as the listing
    // gives it (DT_UNKNOWN where the file system does not say).
    bool ListNames(int fd, const std::string& path, std::vector<std::pair<std::string, unsigned char>>& names)
    {
        const int listed = ::dup(fd);
        DIR* dir = listed < 0 ? nullptr : ::fdopendir(listed);
        if (dir == nullptr)
        {
            Fail(path, errno);
            if (listed >= 0)
                ::close(listed);
            return false;
        }
        while (const dirent* entry = ::readdir(dir))
        {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name, entry->d_type);
        }
        ::closedir(dir);
        return true;
    }

    // Unlinks each name of the open folder (no folder among them).
    void UnlinkFiles(int fd, const std::string& path, const std::vector<std::string>& names)
    {
        std::atomic<size_t> next{0};
        std::mutex lock;
        const auto work = [&] {
            for (;;)
            {
                const size_t i = next.fetch_add(1);
                if (i >= names.size())
                    return;
                if (::unlinkat(fd, names[i].c_str(), 0) != 0 && errno != ENOENT)
                {
                    const int code = errno;
                    const std::lock_guard<std::mutex> guard(lock);
                    Fail(path + "/" + names[i], code);
                }
            }
        };
        const size_t threads = std::min(kMaxRemovers, names.size() / kFilesPerRemover);
        std::vector<std::thread> removers;
        for (size_t t = 1; t < threads; ++t)
        {
            try
            {
                removers.emplace_back(work);
            }
            catch (const std::system_error&)
            {
                break; // fewer threads
            }
        }
        work();
        for (std::thread& remover : removers)
            remover.join();
    }

    // A folder is entered without following a link and emptied, then
    // removed (kept when only files go); anything else (a link too) is
    // unlinked itself.
    void RemoveEntry(int fd, const std::string& path, const std::string& name, int depth)
    {
        const std::string entryPath = path + "/" + name;
        struct stat st;
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        {
            if (errno != ENOENT)
                Fail(entryPath, errno);
            return;
        }
        if (S_ISDIR(st.st_mode))
        {
            if (depth >= kMaxDepth)
            {
                if (m_error.empty())
                    m_error = "Unable to delete '" + entryPath + "': its folders nest too deep";
                return;
            }
            const int sub = ::openat(fd, name.c_str(), kFolderFlags);
            if (sub >= 0)
            {
                Empty(sub, entryPath, nullptr, depth + 1);
                if (!m_bFilesOnly && ::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
                    Fail(entryPath, errno);
                return;
            }
            // Swapped for a link or a file since it was looked at: that
            // name goes itself, below.
            if (errno != ELOOP && errno != ENOTDIR)
            {
                if (errno != ENOENT)
                    Fail(entryPath, errno);
                return;
            }
        }
        if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT)
            Fail(entryPath, errno);
    }

    std::string& m_error;
    bool m_bFilesOnly;
};

} // namespace

bool CHostTreeRemoval::IsRealFolder(const char* path)
{
    std::string host;
    struct stat st;
    return CHostFileSystem::ToHostPath(path, host) && ::lstat(Trimmed(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CHostTreeRemoval::Remove(const char* path, const char* lastName, std::string& error)
{
    error.clear();
    std::string host;
    if (!CHostFileSystem::ToHostPath(path, host))
    {
        error = "Unable to delete '" + std::string(path) + "': " + CHostFileSystem::GetLastErrorText();
        return false;
    }
    host = Trimmed(host);
    const int fd = ::open(host.c_str(), kFolderFlags);
    if (fd < 0)
    {
        const int code = errno;
        if (code == ELOOP || code == ENOTDIR)
            error = "Unable to delete '" + host + "': it is a link or no folder, and is left as it is";
        else
            error = "Unable to delete '" + host + "': " + CHostFileSystem::ErrorText(code);
        return false;
    }
    CTreeEraser eraser(error);
    eraser.Empty(fd, host, lastName != nullptr && *lastName != '\0' ? lastName : nullptr, 0);
    // rmdir never follows a link of the folder's name.
    if (::rmdir(host.c_str()) != 0 && errno != ENOENT)
        eraser.Fail(host, errno);
    return error.empty();
}

bool CHostTreeRemoval::Empty(const char* path, bool filesOnly, const std::vector<std::string>& keepNames,
                             std::string& error)
{
    error.clear();
    std::string host;
    if (!CHostFileSystem::ToHostPath(path, host))
    {
        error = "Unable to empty '" + std::string(path) + "': " + CHostFileSystem::GetLastErrorText();
        return false;
    }
    host = Trimmed(host);
    // The folder named is opened as it is (a link there is the caller's
    // choice); nothing below it is reached through a link.
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
    {
        error = "Unable to empty '" + host + "': " + CHostFileSystem::ErrorText(errno);
        return false;
    }
    CTreeEraser eraser(error, filesOnly);
    eraser.Empty(fd, host, nullptr, 0, &keepNames);
    return error.empty();
}
