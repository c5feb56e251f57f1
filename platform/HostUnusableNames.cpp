/*
 * Finds the directory entries whose names hold a backslash and words the warning for such a path.
 * Collect turns the program path into a host path, opens the folder and hands its descriptor to
 * CollectIn, which calls itself for the folders below and appends to one shared list. An entry
 * that IsUsable turns down is reported but not entered, so what lies below such a folder is not
 * listed. A folder that cannot be opened adds nothing.
 */
#include "platform/HostUnusableNames.h"

#include "platform/HostFileSystem.h"

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Folders below the one asked for are entered this deep at most, as each
// level holds a descriptor while it is read.
constexpr int kMaxDepth = 512;

void CollectIn(int fd, const std::string& path, bool recursive, int depth, std::vector<std::string>& hostPaths)
{
    // On success the stream owns the descriptor and closedir closes it; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr)
    {
        ::close(fd);
        return;
    }
    std::vector<std::string> unusable;
    std::vector<std::string> folders;
    while (const dirent* entry = ::readdir(dir))
    {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        if (!CHostUnusableNames::IsUsable(name))
        {
            unusable.emplace_back(name);
            continue;
        }
        if (!recursive || depth >= kMaxDepth)
            continue;
        // The listing tells an entry's kind where the file system says it.
        bool bFolder = entry->d_type == DT_DIR;
        struct stat st;
        if (entry->d_type == DT_UNKNOWN)
            bFolder = ::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
        if (bFolder)
            folders.emplace_back(name);
    }
    // readdir promises no order, so each folder's names are sorted. Its own entries come before
    // those of its subfolders.
    std::sort(unusable.begin(), unusable.end());
    for (const std::string& name : unusable)
        hostPaths.push_back(path + "/" + name);
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : folders)
    {
        // Opened relative to the stream's descriptor, so dir stays open until the loop ends.
        // O_NOFOLLOW refuses a name that has become a link since the listing.
        const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub >= 0)
            CollectIn(sub, path + "/" + name, recursive, depth + 1, hostPaths);
    }
    ::closedir(dir);
}

} // namespace

bool CHostUnusableNames::IsUsable(const char* name)
{
    return name != nullptr && std::strchr(name, '\\') == nullptr;
}

void CHostUnusableNames::Collect(const char* folder, bool recursive, std::vector<std::string>& hostPaths)
{
    hostPaths.clear();
    std::string host;
    if (folder == nullptr || !CHostFileSystem::ToHostPath(folder, host))
        return;
    while (host.size() > 1 && host.back() == '/')
        host.pop_back();
    const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The root is passed as an empty string, so that joining gives "/name" and not "//name".
    if (fd >= 0)
        CollectIn(fd, host == "/" ? std::string() : host, recursive, 0, hostPaths);
}

std::string CHostUnusableNames::Warning(const std::string& hostPath)
{
    const size_t slash = hostPath.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : hostPath.substr(0, slash));
    const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    return "'" + name + "' in folder '" + folder +
           "' is skipped: a name that holds a backslash cannot be read as one name.";
}
