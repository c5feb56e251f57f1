// The case-insensitive lookup of names: a name that does not exist with its
// exact case is looked up in its directory's listing without regard to
// ASCII case; the listings are kept per directory while the directory
// stays unchanged.
#include "platform/HostFileSystem.h"
#include "platform/HostFileSystemInternal.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

using namespace HostFileSystemInternal;

namespace {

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
    static std::atomic<unsigned long> s_reads; // listings read into the cache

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
        Listing stale; // an outdated listing, freed after the lock is let go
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
            ++shard.links[key].readers; // links ending from now on are noted for this listing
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
        std::swap(shard.listings[key], listing); // a listing stored meanwhile is freed after the lock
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
            Listing stale; // freed after the lock is let go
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
        Clock::time_point expires; // read again from then on
        // Links of ours have ended whose change of the directory's times the
        // listing has not taken yet (the last of them takes it next).
        bool bLinksEnded = false;
        unsigned long nLinkEnds = 0;                                     // last links ended so far (EndLink)
        std::unordered_map<std::string, std::vector<std::string>> names; // upper-case name -> entries
    };

    // Links of ours into one directory: those under way, and those ended
    // while the directory was being listed.
    struct Links
    {
        std::vector<std::string> underWay;
        std::vector<std::string> ended; // kept while readers > 0
        int readers = 0;                // listings of the directory being read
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
        Listing stale; // freed after the lock is let go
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
        Listing stale; // freed after the lock is let go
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
                                 (directory.empty() ? std::string(".") : directory) + "' that differ only in case; '" +
                                 matches.front() + "' is used.";
        CHostFileSystem::Note(1, note.c_str());
    }
    return JoinHost(directory, matches.front());
}

} // namespace

void HostFileSystemInternal::ResolveCase(std::string& path, bool* pNew, int knownMissing)
{
    struct stat st;
    if (pNew != nullptr && knownMissing == 0)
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
    if (path.empty() || (knownMissing == 0 && ::lstat(path.c_str(), &st) == 0))
        return;
    const int missing = knownMissing != 0 ? knownMissing : errno;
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
            if (missing == ENOENT && CListingCache::Get().FindNoCase(parent, parts.back(), matches) && !matches.empty())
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

bool HostFileSystemInternal::LinkNewListed(int fd, const std::string& hostPath)
{
    return CListingCache::Get().LinkNew(fd, hostPath);
}

void CHostFileSystem::SetListingSettleSeconds(int seconds) noexcept
{
    CListingCache::s_settleSeconds = seconds < 0 ? CListingCache::kSettleSeconds : seconds;
}

unsigned long CHostFileSystem::GetListingReadCount() noexcept
{
    return CListingCache::s_reads.load(std::memory_order_relaxed);
}
