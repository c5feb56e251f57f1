// CDbModuleCodeDuplication: the HashCodes input, the window hashes, the
// duplicated sources, the block pairs with their run files and the merge.
#include "database/DbModuleCodeDuplication.h"

#include "database/DbField.h"
#include "database/DbLoader.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <cmath>
#include <queue>
#include <unordered_map>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// WriteRunFile and ReadRecords move these records as raw memory. Padding or a further field would
// change the file layout and make RECORD_INTS and the buffer sizes of the merge wrong.
static_assert(sizeof(CDbModuleCodeDuplication::SBlockPair) == 12, "a run-file record is three int32");

// A HashCodes row: HashCode and SrcId, two NOT NULL int32.
constexpr long HASH_ROW_BYTES = 8;
// Window multipliers: the primes from 11^(1.5 l + 1) on, l = 0..4.
constexpr double WINDOW_BASE = 11.0;
constexpr double WINDOW_STEP = 1.5;
// Group multipliers: the 100 primes from 10000 on.
constexpr int GROUP_MULTIPLIERS = 100;
constexpr int GROUP_FIRST_CANDIDATE = 10000;
// The merge's buffers are a multiple of this many int32 (whole records).
constexpr int MERGE_BUFFER_GRANULE = 768;
constexpr int RECORD_INTS = 3;

// Trial division up to the square root plus 1; 1 and 2 count as primes.
bool IsPrime(long long n)
{
    // The added 1 makes up for a square root that was rounded down. The test d < n in the loop is
    // needed for n = 2, where the limit is 2 and the number would otherwise be divided by itself.
    const long long limit = static_cast<long long>(std::sqrt(static_cast<double>(n))) + 1;
    for (long long d = 2; d <= limit && d < n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

long long NextPrime(long long n)
{
    // A start value that is already prime is returned unchanged.
    while (!IsPrime(n))
        ++n;
    return n;
}

// Hash arithmetic wraps modulo 2^32 and is read back as signed int32.
std::uint32_t Wrap(int n) noexcept
{
    // Unsigned arithmetic is defined when it overflows, signed arithmetic is not, so the hash sums
    // convert each factor first.
    return static_cast<std::uint32_t>(n);
}

int Signed(std::uint32_t n) noexcept
{
    return static_cast<int>(n);
}

// One hash of a source as a set element: the hash and its occurrence
// number among the equal hashes of that source, so that the intersection
// of two sets is that of the two multisets.
std::uint64_t TokenKey(int nHash, int nOccurrence) noexcept
{
    // The hash fills the upper half and the occurrence the lower, so GroupBySource can read the
    // number back with a mask. A hash 7 that occurs twice gives the elements (7,0) and (7,1),
    // which are different keys.
    return (static_cast<std::uint64_t>(Wrap(nHash)) << 32) | static_cast<std::uint32_t>(nOccurrence);
}

// The sorted hashes of one source and the elements of its multiset.
struct SSourceHashes
{
    int idSource = -1;
    std::vector<int> hashes;
    // Parallel to hashes when built. FindDuplicatedSources later reorders tokens by frequency,
    // after which equal positions no longer belong together; hashes must stay sorted for
    // CountMatches.
    std::vector<std::uint64_t> tokens;
};

// Size of the intersection of two sorted hash multisets.
int CountMatches(const std::vector<int>& a, const std::vector<int>& b)
{
    int v = 0;
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size())
    {
        // Equal heads are used up on both sides, so a repeated hash counts as often as both lists
        // hold it: {3,3,5} and {3,5,5} give 2. Otherwise the smaller head moves on, which is right
        // only while both lists ascend.
        if (a[i] == b[j])
        {
            ++v;
            ++i;
            ++j;
        }
        else if (a[i] < b[j])
            ++i;
        else
            ++j;
    }
    return v;
}

std::vector<SSourceHashes> GroupBySource(const std::vector<CDbModuleCodeDuplication::SEntry>& entries)
{
    std::vector<std::pair<int, int>> sorted;
    sorted.reserve(entries.size());
    for (const auto& e : entries)
        sorted.emplace_back(e.idSource, e.nHash);
    // Sorting by source and then hash puts each source in one run with its hashes ascending. The
    // result is therefore ordered by source id, whatever the order of the entries.
    std::sort(sorted.begin(), sorted.end());
    std::vector<SSourceHashes> sources;
    for (std::size_t i = 0; i < sorted.size(); ++i)
    {
        if (i == 0 || sorted[i].first != sorted[i - 1].first)
            sources.push_back(SSourceHashes{sorted[i].first, {}, {}});
        SSourceHashes& s = sources.back();
        // While the hash repeats, the occurrence number goes on from the last element; a new hash
        // starts again at 0. This relies on hashes and tokens being extended together.
        const int k = s.hashes.empty() || s.hashes.back() != sorted[i].second
                          ? 0
                          : static_cast<int>(s.tokens.back() & 0xFFFFFFFFu) + 1;
        s.hashes.push_back(sorted[i].second);
        s.tokens.push_back(TokenKey(sorted[i].second, k));
    }
    return sources;
}

// A run file being merged: its buffer and the next record in it.
struct SRunReader
{
    std::FILE* pFile = nullptr;
    std::vector<CDbModuleCodeDuplication::SBlockPair> buffer;
    int nCount = 0;
    // When nNext reaches nCount the buffer is used up and has to be filled again. Both start at 0,
    // so the first use of a reader reads from its file.
    int nNext = 0;
};

} // namespace

// ---- vocabulary --------------------------------------------------------------------------------

const std::vector<int>& CDbModuleCodeDuplication::GetWindowMultipliers()
{
    // Built once, on the first call, and shared afterwards. There is one multiplier for each
    // position of a window, which is what ComputeWindowHashes indexes.
    static const std::vector<int> s_multipliers = [] {
        std::vector<int> m;
        for (int l = 0; l < MIN_BLOCK; ++l)
        {
            // The power is cut to an integer before the search: l = 0 starts at 11 and l = 1 at
            // 11^2.5 = 401.3, cut to 401. Both are prime and are taken as they are.
            const auto start = static_cast<long long>(std::pow(WINDOW_BASE, WINDOW_STEP * l + 1.0));
            m.push_back(static_cast<int>(NextPrime(start)));
        }
        return m;
    }();
    return s_multipliers;
}

const std::vector<int>& CDbModuleCodeDuplication::GetGroupMultipliers()
{
    static const std::vector<int> s_multipliers = [] {
        std::vector<int> q;
        // Runs until the list is full, not up to a fixed number. The first entry is 10007, as
        // 10000 to 10006 all have divisors.
        for (long long n = GROUP_FIRST_CANDIDATE; static_cast<int>(q.size()) < GROUP_MULTIPLIERS; ++n)
            if (IsPrime(n))
                q.push_back(static_cast<int>(n));
        return q;
    }();
    return s_multipliers;
}

bool CDbModuleCodeDuplication::CompareBlockPairs(const SBlockPair& a, const SBlockPair& b) noexcept
{
    // The longest of several records with the same ends must come first, because MergeRunFiles
    // keeps the first and drops the rest. The run files are sorted with this order and merged with
    // it, so both have to use the same function.
    if (a.nEndA != b.nEndA)
        return a.nEndA < b.nEndA;
    if (a.nEndB != b.nEndB)
        return a.nEndB < b.nEndB;
    return a.nLength > b.nLength;
}

// Gives each entry that has enough successors in its source a hash over the MIN_BLOCK entries
// starting there. The entries of a source must stand together, since a change of idSource is taken
// as the end of its run.
void CDbModuleCodeDuplication::ComputeWindowHashes(std::vector<SEntry>& entries)
{
    const std::vector<int>& m = GetWindowMultipliers();
    const int n = static_cast<int>(entries.size());
    int g = n - 1; // the last entry of the current source's run
    // Going backwards, the end of the current source is known before its entries are reached. With
    // a MIN_BLOCK of 5, a source at positions 0 to 6 gets windows at 0, 1 and 2; the later entries
    // keep NO_WINDOW.
    for (int k = n - 2; k >= 0; --k)
    {
        if (entries[k + 1].idSource != entries[k].idSource)
            g = k;
        if (g - k + 1 < MIN_BLOCK)
            continue;
        std::uint32_t h = 0;
        for (int i = 0; i < MIN_BLOCK; ++i)
            h += Wrap(m[i]) * Wrap(entries[k + i].nHash);
        const int nWindow = Signed(h - 1u);
        // NO_WINDOW marks entries that FindDuplicatedBlocks passes over, so a real hash of that
        // value is moved to the largest int32. Sharing that value with another window does no harm
        // to the result, because ExtendMatch compares the hashes themselves.
        entries[k].nWindow = nWindow == NO_WINDOW ? 2147483647 : nWindow;
    }
}

// ---- the search --------------------------------------------------------------------------------

bool CDbModuleCodeDuplication::Run(CDbLoader* pLoader)
{
    m_pLoader = pLoader;
    return m_pLoader != nullptr && FindDuplicates();
}

bool CDbModuleCodeDuplication::ReadHashCodes(std::vector<SEntry>& entries)
{
    CDbTable& table = m_pLoader->GetHashCodesTable();
    // The table is closed before its file is opened by path, as the size taken below has to
    // include the last row.
    table.Close();
    const CStdPath path = table.GetPath();
    std::FILE* pFile = path.IsEmpty() ? nullptr : CHostFileSystem::OpenFile(path.GetPath().GetString(), "rb");
    if (pFile == nullptr)
    {
        Store().Error("%s", "Can't open hash codes file");
        return false;
    }
    // Stays -1 when the seek fails, which the read test below treats as an error. An empty file
    // has size 0 instead and passes, with no rows.
    long nBytes = -1;
    if (std::fseek(pFile, 0, SEEK_END) == 0)
        nBytes = std::ftell(pFile);
    std::rewind(pFile);
    // Whole rows only: 20 bytes give 2 rows, and the 4 left over are not read.
    const std::size_t nRows = nBytes > 0 ? static_cast<std::size_t>(nBytes / HASH_ROW_BYTES) : 0;
    std::vector<std::int32_t> raw(2 * nRows);
    const bool bRead = nBytes >= 0 && std::fread(raw.data(), HASH_ROW_BYTES, nRows, pFile) == nRows;
    std::fclose(pFile);
    if (!bRead)
    {
        Store().Error("%s", "Can't read hash codes file");
        return false;
    }
    CStdPath removable = path;
    // From here on the hashes exist only in memory, so another search needs the table to be
    // written again. A file that cannot be deleted ends the search before entries is filled.
    if (!removable.RemoveFile())
    {
        Store().Error("Can't delete hash codes file: %s", CStdPath::GetLastErrorText().GetString());
        return false;
    }
    // Row r sits at raw[2r] and raw[2r + 1], row 3 for instance at 6 and 7. File order is kept
    // because positions in entries are used as sequence numbers up to the rows of the merge.
    entries.resize(nRows);
    for (std::size_t r = 0; r < nRows; ++r)
        entries[r] = SEntry{raw[2 * r], raw[2 * r + 1], NO_WINDOW};
    return true;
}

bool CDbModuleCodeDuplication::FindDuplicates()
{
    if (m_pLoader == nullptr)
        return false;
    m_nRunFiles = 0;
    std::vector<SEntry> entries;
    if (!ReadHashCodes(entries))
        return false;
    Store().Notify("%s", "Find duplicated sources (this may take several minutes)...");
    // Has to run before FindDuplicatedBlocks, which picks its candidates by nWindow. The search
    // for duplicated sources works on the plain hashes.
    ComputeWindowHashes(entries);
    if (!entries.empty())
        FindDuplicatedSources(entries);
    Store().Notify("%s", "Find duplicated code blocks (this may take several minutes)...");
    std::vector<CStdPath> runFiles;
    if (!FindDuplicatedBlocks(entries, runFiles))
        return false;
    Store().Notify("%s", "Merge the result (this may take several minutes)...");
    MergeRunFiles(runFiles, entries);
    for (int iTable : {DBT_DUPLICATED_GROUPS_TMP, DBT_SEQUENCE_EXT_TMP, DBT_SOURCE_PAIRS_DUP})
        m_pLoader->GetTable(iTable).Close();
    Store().Notify("%s", "Finished search for code duplication");
    return true;
}

// Duplicated sources: pairs whose multisets share more than half of each.
// Only pairs whose first halves (rarest hash first) meet are compared: a
// pair sharing v > n/2 elements of each must share one of them there.
void CDbModuleCodeDuplication::FindDuplicatedSources(const std::vector<SEntry>& entries)
{
    std::vector<SSourceHashes> sources = GroupBySource(entries);
    std::unordered_map<std::uint64_t, int> frequency;
    // An element occurs at most once in a source because of its occurrence number, so this counts
    // the sources that hold it.
    for (const auto& s : sources)
        for (std::uint64_t t : s.tokens)
            ++frequency[t];
    const CStdArray<int>& counts = m_pLoader->GetSequencesPerSource();
    // An id outside the list counts as 0 sequences. Such a source gets an empty prefix below and
    // never enters a pair.
    auto countOf = [&counts](int id) { return id >= 0 && id < counts.GetSize() ? counts[id] : 0; };

    std::unordered_map<std::uint64_t, std::vector<int>> prefixIndex;
    std::vector<int> lastSeen(sources.size(), -1);
    std::vector<std::pair<int, int>> pairs;
    for (int s = 0; s < static_cast<int>(sources.size()); ++s)
    {
        SSourceHashes& src = sources[s];
        const int n = countOf(src.idSource);
        const int m = static_cast<int>(src.tokens.size());
        // At least n / 2 + 1 shared elements: a prefix of m - (n / 2 + 1) + 1.
        const int nPrefix = n > 0 ? std::min(m, m - n / 2) : 0;
        // Every source must be sorted by the same total order, or a shared element could fall
        // outside one of the prefixes; the comparison of the elements themselves settles equal
        // frequencies. Rare elements in front keep the lists of holders short.
        std::sort(src.tokens.begin(), src.tokens.end(), [&frequency](std::uint64_t a, std::uint64_t b) {
            const int fa = frequency[a], fb = frequency[b];
            return fa != fb ? fa < fb : a < b;
        });
        // With 10 sequences and 10 elements the prefix is 5. Two such sources sharing 6 elements
        // cannot have all 6 among their last 5, so at least one turns up in the prefixes.
        for (int i = 0; i < nPrefix; ++i)
        {
            std::vector<int>& holders = prefixIndex[src.tokens[i]];
            for (int t : holders)
                if (lastSeen[t] != s)
                {
                    // Remembers that t was already paired with s, so several shared prefix
                    // elements give one pair.
                    lastSeen[t] = s;
                    pairs.emplace_back(t, s);
                }
            // Added after the holders were visited, so a source is not paired with itself and the
            // first index of a pair is the smaller one.
            holders.push_back(s);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    for (const auto& [s, t] : pairs)
    {
        // The prefixes only suggest candidates; the exact number of shared hashes is counted here
        // on the sorted lists.
        const int v = CountMatches(sources[s].hashes, sources[t].hashes);
        const int ns = countOf(sources[s].idSource), nt = countOf(sources[t].idSource);
        // With 6 matches, sources of 10 and 11 sequences reach 60 and 54.5 percent and are
        // written. With 10 and 12 the second reaches exactly 50 and the pair is dropped.
        const double dFactor1 = ns > 0 ? v * 100.0 / ns : 0.0;
        const double dFactor2 = nt > 0 ? v * 100.0 / nt : 0.0;
        if (dFactor1 > 50.0 && dFactor2 > 50.0)
            m_pLoader->Row(DBT_SOURCE_PAIRS_DUP, CDbField(sources[s].idSource), CDbField(sources[t].idSource),
                           CDbField(v), CDbField(dFactor1), CDbField(dFactor2));
    }
}

// Sequences from a and b on that match: equal hashes other than -1, each
// side within its own source.
int CDbModuleCodeDuplication::ExtendMatch(const std::vector<SEntry>& entries, int a, int b) const
{
    const int n = static_cast<int>(entries.size());
    int g = 0;
    // The bounds are tested first because the other conditions index entries. Within one source
    // the two runs may overlap, as nothing compares a + g with b.
    while (a + g < n && b + g < n && entries[a + g].nHash == entries[b + g].nHash && entries[a + g].nHash != -1 &&
           entries[a + g].idSource == entries[a].idSource && entries[b + g].idSource == entries[b].idSource)
        ++g;
    return g;
}

// True when the match also holds one sequence earlier: the pair starting
// there reaches the same ends with a greater length.
bool CDbModuleCodeDuplication::IsLeftExtendable(const std::vector<SEntry>& entries, int a, int b) const
{
    // These are the conditions of ExtendMatch, one step back, and the two must stay alike. A pair
    // may be skipped only because the earlier one matches as well, has equal windows if long
    // enough, and so comes up in the same search.
    return a > 0 && b > 0 && entries[a - 1].idSource == entries[a].idSource &&
           entries[b - 1].idSource == entries[b].idSource && entries[a - 1].nHash == entries[b - 1].nHash &&
           entries[a - 1].nHash != -1;
}

bool CDbModuleCodeDuplication::FindDuplicatedBlocks(const std::vector<SEntry>& entries, std::vector<CStdPath>& runFiles)
{
    std::vector<int> order;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (entries[i].nWindow != NO_WINDOW)
            order.push_back(i);
    // Brings equal windows together, which the inner loop below needs to stop at the first
    // different one. The position as last criterion makes the order the same on every run.
    std::sort(order.begin(), order.end(), [&entries](int a, int b) {
        if (entries[a].nWindow != entries[b].nWindow)
            return entries[a].nWindow < entries[b].nWindow;
        return entries[a].idSource != entries[b].idSource ? entries[a].idSource < entries[b].idSource : a < b;
    });
    // Room for the whole buffer at once: grown by doubling, it would take up
    // to 1.6 times the buffer, and half as much again while it moves. Pages
    // not yet written take no memory.
    std::vector<SBlockPair> pairs;
    pairs.reserve(static_cast<std::size_t>(m_nPairBuffer));
    // Each group of equal windows is compared pair by pair, so 100 equal windows mean 4950
    // comparisons.
    for (std::size_t i = 0; i < order.size(); ++i)
        for (std::size_t j = i + 1; j < order.size() && entries[order[j]].nWindow == entries[order[i]].nWindow; ++j)
        {
            const int a = order[i], b = order[j];
            if (IsLeftExtendable(entries, a, b))
                continue;
            // Equal window hashes do not prove equal content. The match is measured on the
            // entries, and one shorter than MIN_BLOCK is dropped.
            const int g = ExtendMatch(entries, a, b);
            if (g < MIN_BLOCK)
                continue;
            // The ends are exclusive and the smaller one comes first: a = 40, b = 12 and g = 6
            // give 18, 46 and 6. The start of a block is its end minus the length.
            pairs.push_back(SBlockPair{std::min(a, b) + g, std::max(a, b) + g, g});
            if (static_cast<int>(pairs.size()) >= m_nPairBuffer && !WriteRunFile(pairs, runFiles))
                return false;
        }
    // Writes what is left in the buffer; with nothing left this succeeds without a file.
    return WriteRunFile(pairs, runFiles);
}

// ---- run files and the merge ---------------------------------------------------------------------

bool CDbModuleCodeDuplication::WriteRunFile(std::vector<SBlockPair>& pairs, std::vector<CStdPath>& runFiles)
{
    if (pairs.empty())
        return true;
    CStdString name;
    // Numbered by the files listed so far, so the first is Duplicates_0.tmp. The name has to be
    // formed before the path is added to the list.
    name.Format("Duplicates_%d.tmp", static_cast<int>(runFiles.size()));
    CStdPath path = m_pLoader->GetOutputDirectory();
    path.SetFileName(name);
    runFiles.push_back(path);
    m_nRunFiles = static_cast<int>(runFiles.size());
    // Each file must be sorted by itself, since the merge looks only at the next record of every
    // file.
    std::sort(pairs.begin(), pairs.end(), CompareBlockPairs);
    std::FILE* pFile = CHostFileSystem::OpenFile(path.GetPath().GetString(), "wb");
    const size_t nBytes = pairs.size() * sizeof(SBlockPair);
    bool bWritten = pFile != nullptr && CHostFileSystem::WriteFile(pFile, pairs.data(), nBytes) == nBytes;
    // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
    // write. It stands left of && so that the file is closed even when the write has failed.
    if (pFile != nullptr)
        bWritten = std::fclose(pFile) == 0 && bWritten;
    if (!bWritten)
    {
        Store().Error("Can't open file '%s'", path.GetHostText().GetString());
        return false;
    }
    // Empties the buffer but keeps its memory, so the room reserved by FindDuplicatedBlocks serves
    // for the next run file.
    pairs.clear();
    return true;
}

int CDbModuleCodeDuplication::ReadRecords(std::FILE* pFile, std::vector<SBlockPair>& buffer)
{
    // Reads single bytes so that an incomplete record shows up as a remainder. The buffer must
    // have its size already, as that sets how much is read. At the end of the file the result is
    // 0.
    const std::size_t nBytes = std::fread(buffer.data(), 1, buffer.size() * sizeof(SBlockPair), pFile);
    if (nBytes % sizeof(SBlockPair) != 0)
    {
        Store().Error("%s", "Can't read enough elements!");
        return 0;
    }
    return static_cast<int>(nBytes / sizeof(SBlockPair));
}

bool CDbModuleCodeDuplication::MergeRunFiles(const std::vector<CStdPath>& runFiles, const std::vector<SEntry>& entries)
{
    if (runFiles.empty())
        return false;
    std::vector<SRunReader> readers(runFiles.size());
    // Readers whose file was not opened hold a null pointer and are passed over, so this also
    // serves when opening stops halfway.
    auto closeAll = [&readers] {
        for (SRunReader& r : readers)
            if (r.pFile != nullptr)
                std::fclose(r.pFile);
    };
    for (std::size_t i = 0; i < runFiles.size(); ++i)
    {
        readers[i].pFile = CHostFileSystem::OpenFile(runFiles[i].GetPath().GetString(), "rb");
        if (readers[i].pFile == nullptr)
        {
            Store().Error("Can't open file '%s'", runFiles[i].GetHostText().GetString());
            closeAll();
            return false;
        }
    }
    const long long nFiles = static_cast<long long>(runFiles.size());
    long long w = (MERGE_BUFFER_INTS + nFiles - 1) / nFiles;
    // Rounds the share of each file up to whole granules: 1000 int32 become 1536, which is 512
    // records. As 768 is divisible by 3, no record is split between two reads.
    w = (w + MERGE_BUFFER_GRANULE - 1) / MERGE_BUFFER_GRANULE * MERGE_BUFFER_GRANULE;
    if (w < RECORD_INTS)
    {
        Store().Error("%s", "Buffer is too small!");
        closeAll();
        return false;
    }
    // The heads of all files, the smallest first; equal records go to the
    // file listed first.
    using CHead = std::pair<SBlockPair, int>;
    // A priority queue puts its greatest element on top, so the comparison is reversed: it is true
    // when x has to come out after y.
    auto later = [](const CHead& x, const CHead& y) {
        if (CompareBlockPairs(x.first, y.first))
            return false;
        if (CompareBlockPairs(y.first, x.first))
            return true;
        return x.second > y.second;
    };
    std::priority_queue<CHead, std::vector<CHead>, decltype(later)> heads(later);
    // Puts the next record of file i into the heap, refilling the buffer when it is used up. The
    // heap therefore holds at most one record per file, and a file with nothing left drops out.
    auto advance = [&readers, &heads](int i) {
        SRunReader& r = readers[i];
        if (r.nNext >= r.nCount)
        {
            r.nCount = ReadRecords(r.pFile, r.buffer);
            r.nNext = 0;
        }
        if (r.nNext < r.nCount)
            heads.emplace(r.buffer[r.nNext++], i);
    };
    for (int i = 0; i < static_cast<int>(readers.size()); ++i)
    {
        // The buffer gets its size before the first advance, which would otherwise read nothing
        // and treat the file as finished.
        readers[i].buffer.resize(static_cast<std::size_t>(w / RECORD_INTS));
        advance(i);
    }

    const std::vector<int>& q = GetGroupMultipliers();
    std::unordered_map<int, int> groupIds;
    bool bPrevious = false;
    SBlockPair prev;
    while (!heads.empty())
    {
        // The record is copied out, because pop removes it from the heap. Its file has to supply a
        // successor before the next round, or a smaller record could be missed.
        const auto [rec, iFile] = heads.top();
        heads.pop();
        advance(iFile);
        // The record kept before has the same ends and is at least as long, so this one adds
        // nothing.
        if (bPrevious && rec.nEndA == prev.nEndA && rec.nEndB == prev.nEndB)
            continue;
        // Runs backwards from the last sequence of the block: a length of 3 ending at 18 uses
        // positions 17, 16 and 15. Both blocks of a pair hold the same hashes, so one side is
        // enough. The multipliers repeat after GROUP_MULTIPLIERS sequences.
        std::uint32_t h = 0;
        for (int k = 0; k < rec.nLength; ++k)
            h += Wrap(q[k % GROUP_MULTIPLIERS]) * Wrap(entries[rec.nEndA - 1 - k].nHash);
        // The size before the insertion is the new number, so groups count up from 0. A hash
        // already present keeps its number and gets no second group row.
        const auto [it, bNew] = groupIds.emplace(Signed(h), static_cast<int>(groupIds.size()));
        const int idGroup = it->second;
        if (bNew)
            m_pLoader->Row(DBT_DUPLICATED_GROUPS_TMP, CDbField(idGroup), CDbField(rec.nLength), CDbField(Signed(h)),
                           CDbField(0));
        // A side is left out when the record before had the same end and length there. After
        // (18,46,6), which writes starts 12 and 40, the record (18,70,6) writes only 64.
        if (!(bPrevious && rec.nEndA == prev.nEndA && rec.nLength == prev.nLength))
            m_pLoader->Row(DBT_SEQUENCE_EXT_TMP, CDbField(rec.nEndA - rec.nLength), CDbField(idGroup));
        if (!(bPrevious && rec.nEndB == prev.nEndB && rec.nLength == prev.nLength))
            m_pLoader->Row(DBT_SEQUENCE_EXT_TMP, CDbField(rec.nEndB - rec.nLength), CDbField(idGroup));
        prev = rec;
        bPrevious = true;
    }
    // The files are closed before they are removed, since some systems refuse to delete an open
    // file. A file that stays behind only causes a warning, as the rows are already written.
    closeAll();
    for (const CStdPath& path : runFiles)
    {
        CStdPath removable = path;
        if (!removable.RemoveFile())
            Store().Warning("Can't delete '%s': %s", path.GetHostText().GetString(),
                            CStdPath::GetLastErrorText().GetString());
    }
    Store().Notify("%s", "Finished merging.");
    return true;
}
