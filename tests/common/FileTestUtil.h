// Files for the tests: a unique temporary directory that removes itself, and
// whole-file byte reading and writing on host paths.
#pragma once

#include "base/StdString.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace migrix_test {

// A directory of its own below the system's temporary directory, removed
// with everything in it when the object goes (or earlier, by Remove).
class TempDir
{
public:
    explicit TempDir(const char* prefix = "migrix-")
    {
        std::error_code ec;
        const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
        std::string pattern = (temp / (std::string(prefix) + "XXXXXX")).lexically_normal().string();
        if (!ec && ::mkdtemp(pattern.data()) != nullptr)
            m_path = pattern;
        else
            ADD_FAILURE() << "cannot create a temporary directory like " << pattern;
    }
    ~TempDir() { Remove(); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    // The directory's host path, without a trailing slash.
    const std::string& Path() const { return m_path; }
    // A path inside the directory.
    std::filesystem::path operator/(const std::filesystem::path& name) const
    {
        return std::filesystem::path(m_path) / name;
    }
    // A path inside the directory, as the program's string.
    CStdString File(const std::string& name) const { return CStdString((*this / name).string()); }

    // Removes the directory and its contents now; true when nothing is left.
    // Directories a test made read-only are opened again first; links are
    // removed, never followed.
    bool Remove()
    {
        if (m_path.empty())
            return true;
        GrantOwner(m_path);
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
        return !ec;
    }

private:
    static void GrantOwner(const std::filesystem::path& dir)
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (fs::symlink_status(dir, ec).type() != fs::file_type::directory)
            return;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            GrantOwner(it->path());
    }

    std::string m_path;
};

// A file path given as host text, std::filesystem::path or the program's
// string.
struct AnyPath
{
    AnyPath(const std::filesystem::path& path) : host(path) {}
    AnyPath(const std::string& path) : host(path) {}
    AnyPath(const char* path) : host(path) {}
    AnyPath(const CStdString& path) : host(path.Str()) {}

    std::filesystem::path host;
};

// The file's whole content; empty when it cannot be read. Bytes may be
// std::string or a vector of a byte type.
// Read in blocks, not a character at a time: the snapshots of a test's
// folder read the program's own copy too, hundreds of megabytes in a
// sanitizer build.
template <class Bytes = std::string>
Bytes ReadBytes(const AnyPath& path)
{
    std::ifstream in(path.host, std::ios::binary);
    Bytes bytes;
    char block[1 << 16];
    while (in)
    {
        in.read(block, sizeof block);
        const auto count = static_cast<std::size_t>(in.gcount());
        bytes.insert(bytes.end(), block, block + count);
    }
    return bytes;
}

// Every file below the folder by its path relative to it, with its bytes:
// two folders compare as two maps.
inline std::map<std::string, std::string> ReadFolder(const std::filesystem::path& dir)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    {
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), dir).string()] = ReadBytes(entry.path());
    }
    return files;
}

// Every entry below the folder (links not followed) by its path relative to
// it: a file with its bytes, a link with its target, a folder as "<dir>";
// two states compare as two maps. An entry the filter leaves out is passed
// over with all it holds.
template <class LeaveOut>
std::map<std::string, std::string> TreeState(const std::filesystem::path& root, LeaveOut leaveOut)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> state;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
    {
        const fs::path& path = it->path();
        if (leaveOut(*it))
        {
            it.disable_recursion_pending();
            continue;
        }
        const std::string key = path.lexically_relative(root).string();
        if (it->is_symlink())
            state[key] = "<link " + fs::read_symlink(path).string() + ">";
        else if (it->is_directory())
            state[key] = "<dir>";
        else
            state[key] = ReadBytes(path);
    }
    return state;
}

// Writes a fresh file of exactly these bytes, making missing parent
// directories. What stood at the path is removed first (a link is replaced,
// not written through): replacing is also cheaper than truncating on
// some file systems, and the truncation tests write thousands of files.
inline bool WriteBytes(const AnyPath& path, std::string_view bytes)
{
    std::error_code ec;
    if (path.host.has_parent_path())
        std::filesystem::create_directories(path.host.parent_path(), ec);
    std::filesystem::remove(path.host, ec);
    std::ofstream out(path.host, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// The same for the first count bytes of a vector (all of them by default).
template <class Byte>
bool WriteBytes(const AnyPath& path, const std::vector<Byte>& bytes, std::size_t count = static_cast<std::size_t>(-1))
{
    static_assert(sizeof(Byte) == 1, "bytes only");
    const char* data = reinterpret_cast<const char*>(bytes.data());
    return WriteBytes(path, std::string_view(data, count < bytes.size() ? count : bytes.size()));
}

// Copies a portfolio's source folders (their names begin with "1.") and its
// files (the project file, the JCL parameters), nothing else: a run of the
// portfolio where it stands (scripts/run.sh, a desktop test) may be
// cleaning and filling its output folders, and the folders it stages their
// old contents in, while the copy is made.
inline void CopyPortfolioSources(const std::filesystem::path& from, const std::filesystem::path& to)
{
    std::filesystem::create_directories(to);
    for (const auto& entry : std::filesystem::directory_iterator(from))
    {
        const std::string name = entry.path().filename().string();
        const bool bSources = entry.is_directory() && name.rfind("1.", 0) == 0;
        const bool bFile = entry.is_regular_file() && name[0] != '.';
        if (bSources || bFile)
            std::filesystem::copy(entry.path(), to / name, std::filesystem::copy_options::recursive);
    }
}

} // namespace migrix_test
