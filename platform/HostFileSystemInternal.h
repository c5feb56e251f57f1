#pragma once

// What the files that implement CHostFileSystem share and nobody else uses:
// ASCII case folding, the pieces of host paths, the link of an unnamed file
// under its name, and the case-insensitive lookup of names with its kept
// directory listings (HostCaseLookup.cpp).

#include <cstdio>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace HostFileSystemInternal {

inline char UpperAscii(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline bool EqualNoCase(const std::string& a, const char* b) noexcept
{
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (b[i] == '\0' || UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return b[n] == '\0';
}

// The directory a host path names its file in ("." for a bare name).
inline std::string HostDirOf(const std::string& hostPath)
{
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : hostPath.substr(0, slash));
}

inline std::string JoinHost(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

inline std::string UpperName(std::string_view name)
{
    std::string up(name);
    for (char& c : up)
        c = UpperAscii(c);
    return up;
}

// Links the unnamed file fd (opened with O_TMPFILE) under hostPath; false
// with errno where the name exists or the host refuses.
inline bool LinkUnnamed(int fd, const std::string& hostPath)
{
    char proc[48];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, hostPath.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Looks up every component that does not exist with its exact case without
// regard to ASCII case. Components after the first one that cannot be found
// stay as they are (they may be about to be created). With pNew, a path
// whose directory has a kept listing is resolved from that listing alone,
// and *pNew tells whether the listing holds the name in no case at all.
// missing: the errno of a test that just found the path missing as given
// (ENOENT or ENOTDIR), which is then not tested again; 0 tests it.
void ResolveCase(std::string& path, bool* pNew = nullptr, int missing = 0);

// LinkUnnamed, and the new name added to its directory's kept listing.
bool LinkNewListed(int fd, const std::string& hostPath);

} // namespace HostFileSystemInternal
