// CDbModuleCodeDuplication: finds duplicated sources and duplicated code
// blocks in the statement-sequence hashes of a dump.
//
// The sequence writer of the loader hashes every statement sequence of an
// original source once and appends (hash, OrgSrcId) to the HashCodes file;
// the row number of a hash is the SeqId of its sequence. At the end of the
// dump the finder reads that file whole into entries (one per row, in file
// order) and looks for two things:
//
//   - duplicated sources: two original sources whose hash multisets share
//     more than half of the sequences of each (SourcePairsDup);
//   - duplicated code blocks: runs of at least MIN_BLOCK consecutive
//     sequences of one source that occur again elsewhere, found through a
//     rolling window hash over MIN_BLOCK sequences. Every pair of
//     occurrences is a block-pair record (end A, end B, length); records
//     are collected in a bounded buffer, spilled as sorted run files
//     ("Duplicates_%d.tmp" in the output directory) and merged, the
//     longest record of equal ends first, into groups (DuplicatedGroupsTmp)
//     and their occurrences (SequenceExtTmp).
//
// Both searches stay near-linear in the number of sequences: a pair of
// sources is compared only when the first halves of their multisets (in
// one global order, rarest hash first) share a hash, which every pair
// sharing more than half of each must; a block pair is extended only from
// its leftmost start, since the pair one sequence later ends on the same
// ends and the merge would drop it anyway.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

#include <cstdint>
#include <cstdio>
#include <vector>

class CDbLoader;

class CDbModuleCodeDuplication
{
public:
    // The shortest duplicated block, in sequences (the window of the hash).
    static constexpr int MIN_BLOCK = 5;
    // Block-pair records kept in memory before a run file is written.
    static constexpr int PAIR_BUFFER_RECORDS = 5000000;
    // The merge's read buffers, all run files together, in int32.
    static constexpr int MERGE_BUFFER_INTS = 10000000;
    // A window hash of -1 means that no window starts at the entry.
    static constexpr int NO_WINDOW = -1;

    // One HashCodes row and the window hash that starts at it.
    struct SEntry
    {
        int nHash = 0;
        int idSource = -1;
        int nWindow = NO_WINDOW;
    };
    // One block pair: the indexes after the last entry of the earlier and
    // of the later block, and the block length in sequences.
    struct SBlockPair
    {
        std::int32_t nEndA = 0;
        std::int32_t nEndB = 0;
        std::int32_t nLength = 0;
    };

    CDbModuleCodeDuplication() = default;
    CDbModuleCodeDuplication(const CDbModuleCodeDuplication&) = default;
    CDbModuleCodeDuplication& operator=(const CDbModuleCodeDuplication&) = default;

    // Stores the loader and runs the search.
    bool Run(CDbLoader* pLoader);
    // The whole search; false after a failure that stops it (logged).
    bool FindDuplicates();
    // Forgets the loader.
    void Reset() noexcept { m_pLoader = nullptr; }
    // The block-pair buffer's capacity (records); a smaller one spills more
    // run files.
    void SetPairBufferSize(int nRecords) noexcept { m_nPairBuffer = nRecords > 0 ? nRecords : 1; }
    // Run files written by the last search.
    int GetRunFileCount() const noexcept { return m_nRunFiles; }

    // Sorts the records and writes them as the next run file; true without
    // writing when there are none.
    bool WriteRunFile(std::vector<SBlockPair>& pairs, std::vector<CStdPath>& runFiles);
    // Merges the run files into groups and occurrences and deletes them;
    // false when there are none or one cannot be opened.
    bool MergeRunFiles(const std::vector<CStdPath>& runFiles, const std::vector<SEntry>& entries);
    // Reads as many whole records as fit into the buffer; a read that ends
    // inside a record is logged and counts as none.
    static int ReadRecords(std::FILE* pFile, std::vector<SBlockPair>& buffer);

    // The five window multipliers and the 100 group multipliers.
    static const std::vector<int>& GetWindowMultipliers();
    static const std::vector<int>& GetGroupMultipliers();
    // The window hashes of the entries (never across a change of source).
    static void ComputeWindowHashes(std::vector<SEntry>& entries);
    // Record order of the run files: end A, end B ascending, length
    // descending.
    static bool CompareBlockPairs(const SBlockPair& a, const SBlockPair& b) noexcept;

private:
    bool ReadHashCodes(std::vector<SEntry>& entries);
    void FindDuplicatedSources(const std::vector<SEntry>& entries);
    bool FindDuplicatedBlocks(const std::vector<SEntry>& entries, std::vector<CStdPath>& runFiles);
    int ExtendMatch(const std::vector<SEntry>& entries, int a, int b) const;
    bool IsLeftExtendable(const std::vector<SEntry>& entries, int a, int b) const;

    CDbLoader* m_pLoader = nullptr;
    int m_nPairBuffer = PAIR_BUFFER_RECORDS;
    int m_nRunFiles = 0;
};
