#include "platform/HostFileSystem.h"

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
thread_local std::string t_lastErrorText;   // text of this layer; empty: strerror

char UpperAscii(char c) noexcept
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualNoCase(const std::string& a, const char* b) noexcept
{
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (b[i] == '\0' || UpperAscii(a[i]) != UpperAscii(b[i]))
            return false;
    }
    return b[n] == '\0';
}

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

// The directory a host path names its file in ("." for a bare name).
std::string HostDirOf(const std::string& hostPath)
{
    const size_t slash = hostPath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : hostPath.substr(0, slash));
}

std::string JoinHost(const std::string& dir, const std::string& name)
{
    if (dir.empty())
        return name;
    if (dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

std::string UpperName(std::string_view name)
{
    std::string up(name);
    for (char& c : up)
        c = UpperAscii(c);
    return up;
}

bool LinkUnnamed(int fd, const std::string& hostPath);

// Case-insensitive lookups of names in directories, kept per directory so
// that a directory is listed once and not for every name looked up in it.
//
// A directory is known by device and inode; its listing stays valid while
// its change and modification times stay as they were when it was listed.
// Any entry created, removed or renamed in it (by this program or another)
// moves both times, so the next lookup lists it again. Time stamps of a file
// system can be coarse (down to seconds), so that a change soon after the
// listing could keep the times: the listing of a directory changed less than
// kSettleSeconds before it is listed is kept only for kSettleSeconds, then
// read again.
//
// A new file that this layer links into a directory (CommitReplace) is added
// to the directory's listing instead of dropping it, when the directory had
// not changed since the listing; otherwise a folder that many workers write
// into would be listed again for every file. Links into one directory are
// not made one at a time: while any is under way the listing is trusted
// whatever the times say, and the last to end gives it the directory's
// times. Such a listing too is read again kSettleSeconds after the first
// link, as a change by another program while links were under way could
// have been missed.
class CListingCache
{
public:
    static constexpr int kSettleSeconds = 2;
    static constexpr size_t kMaxDirectories = 4096;
    static std::atomic<int> s_settleSeconds;
    static std::atomic<unsigned long> s_reads;   // listings read into the cache

    static CListingCache& Get()
    {
        static CListingCache cache;
        return cache;
    }

    // The entries of the directory whose names equal `name` without regard
    // to ASCII case, in byte order. False when the directory cannot be read.
    // bKeptOnly: only from a listing that is kept and still valid, false when
    // there is none (the directory is not read then). A name about to be
    // created is looked up this way, as asking the host for a name it does
    // not know waits for every link under way into the directory.
    bool FindNoCase(const std::string& directory, const std::string& name, std::vector<std::string>& matches,
                    bool bKeptOnly = false)
    {
        matches.clear();
        const char* host = directory.empty() ? "." : directory.c_str();
        struct stat st;
        if (::stat(host, &st) != 0 || !S_ISDIR(st.st_mode))
            return !bKeptOnly && ReadMatches(host, name, matches);
        const Key key{st.st_dev, st.st_ino};
        Shard& shard = ShardOf(key);
        const std::string upper = UpperName(name);
        const Clock::time_point now = Clock::now();
        Listing stale;   // an outdated listing, freed after the lock is let go
        {
            std::lock_guard<std::mutex> lock(shard.mutex);
            auto it = shard.listings.find(key);
            if (it != shard.listings.end())
            {
                // While links of ours are under way the times move with
                // them, and the names are added by the links.
                if (IsTrusted(shard, key, it->second, st) && now < it->second.expires)
                {
                    auto hit = it->second.names.find(upper);
                    if (hit != it->second.names.end())
                        matches = hit->second;
                    return true;
                }
                if (bKeptOnly)
                    return false;
                stale = std::move(it->second);
                shard.listings.erase(it);
            }
            if (bKeptOnly)
                return false;
            ++shard.links[key].readers;   // links ending from now on are noted for this listing
        }
        // The times the listing starts from are taken once links ending
        // are noted: a link that ended before is in the times and in what
        // is read, one that ends after is noted.
        struct stat read;
        if (::stat(host, &read) != 0 || read.st_dev != st.st_dev || read.st_ino != st.st_ino)
            read = st;
        Listing listing;
        listing.mtime = read.st_mtim;
        listing.ctime = read.st_ctim;
        listing.expires = IsSettled(read) ? Clock::time_point::max() : now + SettleTime();
        s_reads.fetch_add(1, std::memory_order_relaxed);
        DIR* dir = ::opendir(host);
        if (dir != nullptr)
        {
            while (const dirent* entry = ::readdir(dir))
                listing.names[UpperName(entry->d_name)].emplace_back(entry->d_name);
            ::closedir(dir);
        }
        std::lock_guard<std::mutex> lock(shard.mutex);
        // Links of ours that ended while the directory was read, or are
        // still under way, may be missing from what was read: their names
        // are added.
        Links& links = shard.links[key];
        if (!links.ended.empty() || !links.underWay.empty())
        {
            // The times read before the listing may already be behind
            // those links: they explain the difference until the next last
            // link gives the listing the directory's times.
            listing.expires = std::min(listing.expires, now + SettleTime());
            listing.bLinksEnded = true;
        }
        for (const std::vector<std::string>* pNames : {&links.ended, &links.underWay})
        {
            for (const std::string& added : *pNames)
                AddName(listing, added);
        }
        if (--links.readers == 0)
        {
            links.ended.clear();
            if (links.underWay.empty())
                shard.links.erase(key);
        }
        if (dir == nullptr)
            return false;
        for (auto& named : listing.names)
            std::sort(named.second.begin(), named.second.end());
        auto hit = listing.names.find(upper);
        if (hit != listing.names.end())
            matches = hit->second;
        if (shard.listings.size() >= kMaxDirectories / kShards)
            shard.listings.clear();
        std::swap(shard.listings[key], listing);   // a listing stored meanwhile is freed after the lock
        return true;
    }

    // Links the unnamed file fd as hostPath (LinkUnnamed) and adds the name
    // to its directory's listing. Links into one directory run side by side:
    // a listing that matched the directory when the first of them began
    // stays trusted while any is under way (each adds its name), and takes
    // the directory's times when the last has ended. A change by another
    // program meanwhile is seen once the listing expires, kSettleSeconds
    // after the first link.
    bool LinkNew(int fd, const std::string& hostPath)
    {
        const size_t slash = hostPath.find_last_of('/');
        const std::string directory = HostDirOf(hostPath);
        const std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
        struct stat before;
        if (::stat(directory.c_str(), &before) != 0)
            return LinkUnnamed(fd, hostPath);
        const Key key{before.st_dev, before.st_ino};
        Shard& shard = ShardOf(key);
        BeginLink(key, before, name);
        const bool linked = LinkUnnamed(fd, hostPath);
        const int code = errno;
        unsigned long ends = 0;
        if (EndLink(key, name, linked, ends))
        {
            // The last link under way: the listing takes the times the
            // directory has now, unless a link ended after this one (its
            // times are newer, and it gives them).
            struct stat after;
            const bool known =
                ::stat(directory.c_str(), &after) == 0 && after.st_dev == key.dev && after.st_ino == key.ino;
            Listing stale;   // freed after the lock is let go
            std::lock_guard<std::mutex> lock(shard.mutex);
            auto it = shard.listings.find(key);
            if (it != shard.listings.end() && !IsLinking(shard, key) && it->second.nLinkEnds == ends)
            {
                if (known)
                {
                    it->second.mtime = after.st_mtim;
                    it->second.ctime = after.st_ctim;
                    it->second.bLinksEnded = false;
                }
                else
                {
                    stale = std::move(it->second);
                    shard.listings.erase(it);
                }
            }
        }
        errno = code;
        return linked;
    }

private:
    using Clock = std::chrono::steady_clock;

    struct Key
    {
        dev_t dev;
        ino_t ino;
        bool operator==(const Key& other) const noexcept { return dev == other.dev && ino == other.ino; }
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const noexcept
        {
            return std::hash<unsigned long long>()(static_cast<unsigned long long>(key.ino) * 1000003ULL ^
                                                   static_cast<unsigned long long>(key.dev));
        }
    };
    struct Listing
    {
        timespec mtime{};
        timespec ctime{};
        Clock::time_point expires;   // read again from then on
        // Links of ours have ended whose change of the directory's times the
        // listing has not taken yet (the last of them takes it next).
        bool bLinksEnded = false;
        unsigned long nLinkEnds = 0;   // last links ended so far (EndLink)
        std::unordered_map<std::string, std::vector<std::string>> names;   // upper-case name -> entries
    };

    // Links of ours into one directory: those under way, and those ended
    // while the directory was being listed.
    struct Links
    {
        std::vector<std::string> underWay;
        std::vector<std::string> ended;   // kept while readers > 0
        int readers = 0;                  // listings of the directory being read
    };

    // Directories are spread over shards, each with its own lock, so that
    // workers writing into different directories do not wait for each other.
    struct Shard
    {
        std::mutex mutex;
        std::unordered_map<Key, Listing, KeyHash> listings;
        std::unordered_map<Key, Links, KeyHash> links;
    };
    static constexpr size_t kShards = 16;
    Shard& ShardOf(const Key& key) { return m_shards[KeyHash()(key) % kShards]; }

    static bool IsLinking(const Shard& shard, const Key& key)
    {
        auto it = shard.links.find(key);
        return it != shard.links.end() && !it->second.underWay.empty();
    }

    // A listing stands for the directory while its times are the
    // directory's, or while links of ours explain the change: under way, or
    // ended a moment ago with the times not taken yet. Otherwise, with many
    // workers linking into one directory, the listing of a large directory
    // would be read again whenever one link ended just before another began.
    // st may be older than the listing: taken before the last link of ours
    // gave the listing the directory's newer times.
    static bool IsTrusted(const Shard& shard, const Key& key, const Listing& listing, const struct stat& st)
    {
        return listing.bLinksEnded || IsLinking(shard, key) || IsNotOlder(listing, st);
    }

    static void AddName(Listing& listing, const std::string& name)
    {
        std::vector<std::string>& named = listing.names[UpperName(name)];
        const auto place = std::lower_bound(named.begin(), named.end(), name);
        if (place == named.end() || *place != name)
            named.insert(place, name);
    }

    // Notes a link under way; a listing that no longer matches the directory
    // (with no link of ours under way to explain it) is dropped.
    void BeginLink(const Key& key, const struct stat& before, const std::string& name)
    {
        Shard& shard = ShardOf(key);
        Listing stale;   // freed after the lock is let go
        std::lock_guard<std::mutex> lock(shard.mutex);
        Links& links = shard.links[key];
        auto it = shard.listings.find(key);
        if (it != shard.listings.end())
        {
            if (links.underWay.empty() && !it->second.bLinksEnded && !IsNotOlder(it->second, before))
            {
                stale = std::move(it->second);
                shard.listings.erase(it);
            }
            else
            {
                it->second.expires = std::min(it->second.expires, Clock::now() + SettleTime());
            }
        }
        links.underWay.push_back(name);
    }

    // Ends a link noted by BeginLink: its name joins the listing (one
    // failed drops it); true when no other link is under way and there is
    // a listing to take the directory's times, with ends set to the
    // listing's count of such ends, this one included.
    bool EndLink(const Key& key, const std::string& name, bool bLinked, unsigned long& ends)
    {
        Shard& shard = ShardOf(key);
        Listing stale;   // freed after the lock is let go
        std::lock_guard<std::mutex> lock(shard.mutex);
        Links& links = shard.links[key];
        auto mine = std::find(links.underWay.begin(), links.underWay.end(), name);
        if (mine != links.underWay.end())
            links.underWay.erase(mine);
        if (bLinked && links.readers > 0)
            links.ended.push_back(name);
        auto it = shard.listings.find(key);
        if (it != shard.listings.end())
        {
            if (bLinked)
            {
                AddName(it->second, name);
            }
            else
            {
                stale = std::move(it->second);
                shard.listings.erase(it);
                it = shard.listings.end();
            }
        }
        const bool bLast = links.underWay.empty();
        if (bLast && it != shard.listings.end())
        {
            it->second.bLinksEnded = true;
            ends = ++it->second.nLinkEnds;
        }
        if (bLast && links.readers == 0)
            shard.links.erase(key);
        return bLast && it != shard.listings.end();
    }

    static Clock::duration SettleTime() noexcept { return std::chrono::seconds(s_settleSeconds.load()); }
    static bool NotBefore(const timespec& a, const timespec& b) noexcept
    {
        return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
    }
    // The listing's times are those of st or later ones. A listing that
    // took later times did so after links of ours, so it is kept for
    // kSettleSeconds at most.
    static bool IsNotOlder(const Listing& listing, const struct stat& st) noexcept
    {
        return NotBefore(listing.mtime, st.st_mtim) && NotBefore(listing.ctime, st.st_ctim);
    }
    static bool IsSettled(const struct stat& st) noexcept
    {
        timespec now{};
        if (::clock_gettime(CLOCK_REALTIME, &now) != 0)
            return false;
        const time_t limit = now.tv_sec - s_settleSeconds.load();
        return st.st_mtim.tv_sec < limit && st.st_ctim.tv_sec < limit;
    }
    // One listing read for this lookup only.
    static bool ReadMatches(const char* host, const std::string& name, std::vector<std::string>& matches)
    {
        DIR* dir = ::opendir(host);
        if (dir == nullptr)
            return false;
        while (const dirent* entry = ::readdir(dir))
        {
            if (EqualNoCase(name, entry->d_name))
                matches.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        std::sort(matches.begin(), matches.end());
        return true;
    }

    Shard m_shards[kShards];
};

std::atomic<int> CListingCache::s_settleSeconds{CListingCache::kSettleSeconds};
std::atomic<unsigned long> CListingCache::s_reads{0};

// The first of the entries of directory that match name in another case;
// more than one is noted for the user.
std::string FirstMatch(const std::string& directory, const std::string& name, const std::vector<std::string>& matches)
{
    if (matches.size() > 1)
    {
        const std::string note = "Name '" + name + "' matches " + std::to_string(matches.size()) + " entries of '" +
                                 (directory.empty() ? std::string(".") : directory) +
                                 "' that differ only in case; '" + matches.front() + "' is used.";
        CHostFileSystem::Note(1, note.c_str());
    }
    return JoinHost(directory, matches.front());
}

// Looks up every component that does not exist with its exact case without
// regard to ASCII case. Components after the first one that cannot be found
// stay as they are (they may be about to be created). With pNew, a path
// whose directory has a kept listing is resolved from that listing alone,
// and *pNew tells whether the listing holds the name in no case at all.
void ResolveCase(std::string& path, bool* pNew = nullptr)
{
    struct stat st;
    if (pNew != nullptr)
    {
        *pNew = false;
        const size_t slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && slash + 1 < path.size())
        {
            const std::string parent = path.substr(0, slash);
            const std::string name = path.substr(slash + 1);
            std::vector<std::string> matches;
            if (name != "." && name != ".." && CListingCache::Get().FindNoCase(parent, name, matches, true))
            {
                *pNew = matches.empty();
                if (!matches.empty() && std::find(matches.begin(), matches.end(), name) == matches.end())
                    path = FirstMatch(parent, name, matches);
                return;
            }
        }
    }
    if (path.empty() || ::lstat(path.c_str(), &st) == 0)
        return;
    const int missing = errno;
    const bool absolute = path[0] == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';

    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos <= path.size())
    {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        if (next > pos)
            parts.push_back(path.substr(pos, next - pos));
        pos = next + 1;
    }

    // Mostly only the last name is missing: when the directory holding it
    // exists as given (so every name before it does) and the path is already
    // in the form the walk below gives, only that name is looked up, which
    // saves testing each leading directory.
    if (parts.size() > 1 && parts.back() != "." && parts.back() != "..")
    {
        std::string parent = absolute ? "/" : "";
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            parent = JoinHost(parent, parts[i]);
        std::string whole = JoinHost(parent, parts.back());
        if (trailing)
            whole += '/';
        if (whole == path && ::lstat(parent.c_str(), &st) == 0)
        {
            std::vector<std::string> matches;
            if (missing == ENOENT && CListingCache::Get().FindNoCase(parent, parts.back(), matches) &&
                !matches.empty())
            {
                path = FirstMatch(parent, parts.back(), matches);
                if (trailing)
                    path += '/';
            }
            return;
        }
    }

    std::string current = absolute ? "/" : "";
    bool resolving = true;
    for (const std::string& part : parts)
    {
        std::string candidate = JoinHost(current, part);
        if (resolving && part != "." && part != "..")
        {
            if (::lstat(candidate.c_str(), &st) != 0)
            {
                resolving = false;
                if (errno == ENOENT)
                {
                    std::vector<std::string> matches;
                    if (CListingCache::Get().FindNoCase(current, part, matches))
                    {
                        if (!matches.empty())
                        {
                            candidate = FirstMatch(current, part, matches);
                            resolving = true;
                        }
                    }
                }
            }
        }
        current = candidate;
    }
    if (trailing && !current.empty() && current.back() != '/')
        current += '/';
    if (current.empty())
        current = path;
    path = current;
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
        std::snprintf(suffix, sizeof suffix, ".tmp%ld.%s%u", static_cast<long>(::getpid()), tag,
                      counter.fetch_add(1));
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
    struct stat st;
    if (::stat(hostTarget.c_str(), &st) == 0 && S_ISREG(st.st_mode))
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

bool LinkUnnamed(int fd, const std::string& hostPath)
{
    char proc[48];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    return ::linkat(AT_FDCWD, proc, AT_FDCWD, hostPath.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Links an unnamed file under a fresh temporary name next to hostTarget.
bool LinkUnnamedAsTemp(int fd, const std::string& hostTarget, std::string& tempPath)
{
    return TakeTempNameNextTo(hostTarget, "u", tempPath,
                              [fd](const std::string& path) { return LinkUnnamed(fd, path); });
}

// A target that is a symbolic link is replaced where the link points.
std::string ReplaceTarget(const std::string& hostTarget)
{
    struct stat st;
    if (::lstat(hostTarget.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    {
        if (char* real = ::realpath(hostTarget.c_str(), nullptr))
        {
            std::string result = real;
            std::free(real);
            return result;
        }
    }
    return hostTarget;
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
    const std::string target = ReplaceTarget(to);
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
            SetLayerError(ENOENT, std::string("drive ") + up + ": is not mapped to a host directory (set MIGRIX_DRIVE_" +
                                      up + " to the directory that stands for it)");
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

void CHostFileSystem::SetListingSettleSeconds(int seconds) noexcept
{
    CListingCache::s_settleSeconds = seconds < 0 ? CListingCache::kSettleSeconds : seconds;
}

unsigned long CHostFileSystem::GetListingReadCount() noexcept
{
    return CListingCache::s_reads.load(std::memory_order_relaxed);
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

// stat() of the path's host form; a failure is left as the last error.
bool StatHostPath(const char* path, struct stat& st)
{
    std::string host;
    if (!CHostFileSystem::ToHostPath(path, host))
        return false;
    if (::stat(host.c_str(), &st) == 0)
        return true;
    CHostFileSystem::SetLastError(errno);
    return false;
}
} // namespace

bool CHostFileSystem::Exists(const char* path)
{
    return CallOnHostPath(path, [](const char* host) { return ::access(host, F_OK); });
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
    const mode_t mode = readOnly ? (st.st_mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH))
                                 : (st.st_mode | S_IWUSR);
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
    return CallOnHostPath(path, [](const char* host) { return ::unlink(host); });
}

bool CHostFileSystem::Rename(const char* from, const char* to)
{
    std::string hostFrom, hostTo;
    if (!ToHostPath(from, hostFrom) || !ResolveTarget(hostFrom, to, hostTo))
        return false;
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
    hostMode += 'e';   // not inherited by child processes
    std::FILE* file = std::fopen(host.c_str(), hostMode.c_str());
    if (file == nullptr)
        SetLastError(errno);
    return file;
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
    // CommitReplace); a directory, or a link to one, is no target; a link is
    // replaced where it points.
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
        replace.targetPath = S_ISLNK(st.st_mode) ? ReplaceTarget(host) : std::move(host);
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
            linked = CListingCache::Get().LinkNew(fd, replace.targetPath);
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
        return TREE_OK;   // nothing to remove there; the operation fails on its own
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
