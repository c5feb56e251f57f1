#include "platform/HostTreeRemoval.h"

#include "platform/HostFileSystem.h"

#include <cerrno>
#include <cstring>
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

class CTreeEraser
{
public:
    explicit CTreeEraser(std::string& error) : m_error(error) {}

    // Empties the open folder (path: its host path, for reasons); its entry
    // lastName goes last. Takes the descriptor.
    void Empty(int fd, const std::string& path, const char* lastName, int depth)
    {
        std::vector<std::string> names;
        if (!ListNames(fd, path, names))
        {
            ::close(fd);
            return;
        }
        bool bLast = false;
        for (const std::string& name : names)
        {
            if (lastName != nullptr && name == lastName)
                bLast = true;
            else
                RemoveEntry(fd, path, name, depth);
        }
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
    bool ListNames(int fd, const std::string& path, std::vector<std::string>& names)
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
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        return true;
    }

    // A folder is entered without following a link and emptied, then
    // removed; anything else (a link too) is unlinked itself.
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
                if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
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
