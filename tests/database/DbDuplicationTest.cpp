// The duplication search: its multipliers, duplicated code blocks through
// the run files and the merge, duplicated sources, and a generated
// portfolio with planted duplicates.
#include "database/DbFieldPtrArray.h"
#include "database/DbLoader.h"
#include "database/DbModuleCodeDuplication.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"
#include "tests/database/DbLoaderTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

// A loader on an empty workspace; the test writes the hash codes a dump
// would have written and runs the search.
class DbDuplicationTest : public dbtest::EmptyWorkspaceLoaderTest
{
protected:
    DbDuplicationTest() : EmptyWorkspaceLoaderTest("migrix-dbdup-") {}

    // Starts far above the hashes that tests write by hand, such as -2 to 2, so a value from Fresh
    // cannot equal one of those.
    int nextHash = 1000000;

    // Appends the sequences of one original source.
    void AddSource(int idSource, const std::vector<int>& hashes)
    {
        // The increments below count up from what SetSize leaves in the new elements, so these
        // must start at 0. The array grows even when hashes is empty, which gives such a source a
        // place with no sequences.
        CStdArray<int>& counts = loader.GetSequencesPerSource();
        if (idSource >= counts.GetSize())
            counts.SetSize(idSource + 1);
        for (int h : hashes)
        {
            // A row holds the hash and its source but no SeqId. The tests number sequences from 0
            // in the order of the rows, so sources have to be added in ascending order for the
            // expected ids to hold.
            const CDbField hash(h), source(idSource);
            ASSERT_TRUE(loader.GetHashCodesTable().SetValues(2, &hash, &source));
            ++counts[idSource];
        }
    }
    // n hashes that occur nowhere else.
    std::vector<int> Fresh(int n)
    {
        // The counter lives in the fixture and moves on with each value, so two calls within one
        // test never return the same hash.
        std::vector<int> out;
        for (int i = 0; i < n; ++i)
            out.push_back(nextHash++);
        return out;
    }
    static std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
    {
        // Parts keep their order, so a part starts at the sum of the sizes before it. The tests
        // derive their expected SeqIds from that.
        std::vector<int> out;
        for (const auto& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    bool Search(int nPairBuffer = CDbModuleCodeDuplication::PAIR_BUFFER_RECORDS, int* pRunFiles = nullptr)
    {
        // A new finder for each call, so no state of an earlier search is carried over. A small
        // nPairBuffer forces pairs out to run files, whose number is read after Run.
        CDbModuleCodeDuplication finder;
        finder.SetPairBufferSize(nPairBuffer);
        const bool bDone = finder.Run(&loader);
        if (pRunFiles != nullptr)
            *pRunFiles = finder.GetRunFileCount();
        return bDone;
    }
    // The rows of a table, values joined by '|' (floating point as integers).
    Rows TableRows(int iTable)
    {
        CDbTable& table = loader.GetTable(iTable);
        // Closed before the read, so that writing to the table has ended when its rows are
        // fetched.
        table.Close();
        CDbFieldPtrArray rows;
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failed read the loop goes on with whatever rows there are.
        EXPECT_TRUE(table.ReadAllRows(rows)) << table.GetError().Str();
        Rows out;
        for (int r = 0; r < rows.GetRowCount(); ++r)
        {
            std::string line;
            for (int c = 0; c < table.GetColumnCount(); ++c)
            {
                const CDbField& field = rows.GetRow(r)[c];
                line += c > 0 ? "|" : "";
                // The cast cuts the fraction off: 66.67 becomes "66". Expected values must be cut
                // the same way, not rounded.
                line += field.GetType() == DBFIELD_DOUBLE ? std::to_string(static_cast<int>(field.GetDouble()))
                                                          : std::to_string(field.GetInt());
            }
            out.push_back(line);
        }
        return out;
    }
    // Statements of every group, and the occurrences as "SeqId:Statements".
    std::multiset<std::string> Occurrences()
    {
        std::map<int, int> statements;
        for (const std::string& row : TableRows(DBT_DUPLICATED_GROUPS_TMP))
        {
            const auto bar = row.find('|');
            // The second stoi stops at the next bar, so later columns are ignored: "0|7|123" gives
            // statements[0] = 7.
            statements[std::stoi(row.substr(0, bar))] = std::stoi(row.substr(bar + 1));
        }
        std::multiset<std::string> out;
        for (const std::string& row : TableRows(DBT_SEQUENCE_EXT_TMP))
        {
            const auto bar = row.find('|');
            // With 7 statements in group 0, the row "3|0" becomes "3:7". An occurrence whose group
            // has no row would show up as "3:0", as operator[] adds a zero. The multiset drops the
            // row order but keeps repeated occurrences.
            out.insert(row.substr(0, bar) + ":" + std::to_string(statements[std::stoi(row.substr(bar + 1))]));
        }
        return out;
    }
    // No hash-code file and no run file stays behind.
    void ExpectNoTemporaryFiles()
    {
        for (const auto& entry : std::filesystem::directory_iterator(temp / "out"))
        {
            const std::string name = entry.path().filename().string();
            // A search backwards from position 0 can match nowhere but at the start, so this tests
            // for a prefix.
            EXPECT_TRUE(name.rfind("Duplicates_", 0) != 0 && name.rfind("HashCodes", 0) != 0) << name;
        }
    }
};

TEST_F(DbDuplicationTest, MultipliersAreThePrimesOfTheWindowAndGroupSteps)
{
    EXPECT_EQ(CDbModuleCodeDuplication::GetWindowMultipliers(), (std::vector<int>{11, 401, 14653, 534167, 19487191}));
    const std::vector<int>& q = CDbModuleCodeDuplication::GetGroupMultipliers();
    // Fatal on a wrong size, because the lines below index up to 99.
    ASSERT_EQ(q.size(), 100u);
    EXPECT_EQ(q[0], 10007);
    EXPECT_EQ(q[1], 10009);
    EXPECT_EQ(q[2], 10037);
    EXPECT_EQ(q[99], 10939);
}

// Covers the three cases of a window of five entries: complete, cut short by the next source, and
// complete with a sum that would give the value reserved for "none".
TEST_F(DbDuplicationTest, WindowsStopAtAChangeOfSourceAndNeverMeanNone)
{
    std::vector<CDbModuleCodeDuplication::SEntry> entries;
    for (int i = 0; i < 6; ++i)
        entries.push_back({i + 1, 0, -1});
    for (int i = 0; i < 4; ++i)
        entries.push_back({i + 1, 1, -1});
    // Chosen so that the weighted sum is 0, the hash -1.
    entries.push_back({0, 2, -1});
    for (int i = 0; i < 4; ++i)
        entries.push_back({0, 2, -1});
    CDbModuleCodeDuplication::ComputeWindowHashes(entries);
    // The sum is 11 + 802 + 43959 + 2136668 + 97435955 = 99617395, and the hash is one less,
    // 99617394.
    const int expected0 = 11 * 1 + 401 * 2 + 14653 * 3 + 534167 * 4 + 19487191 * 5 - 1;
    EXPECT_EQ(entries[0].nWindow, expected0);
    EXPECT_NE(entries[1].nWindow, -1);
    // Entries 2 to 5 have fewer than five entries of source 0 from their place on, and source 1
    // has four in all, so none of these starts a window.
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(entries[i].nWindow, -1) << i;
    // A computed -1 would read as "no window", so the largest int takes its place.
    EXPECT_EQ(entries[10].nWindow, 2147483647);
}

TEST_F(DbDuplicationTest, AnEmptyInputWritesNothingAndSucceeds)
{
    EXPECT_TRUE(Search());
    EXPECT_TRUE(TableRows(DBT_DUPLICATED_GROUPS_TMP).empty());
    EXPECT_TRUE(TableRows(DBT_SEQUENCE_EXT_TMP).empty());
    EXPECT_TRUE(TableRows(DBT_SOURCE_PAIRS_DUP).empty());
    ExpectNoTemporaryFiles();
}

// Seven equal sequences hold three windows of five, starting at offsets 0, 1 and 2. They have to
// come out as a single group of 7, not as three groups of 5. The block is 7 of 20 and 7 of 21
// sequences, below half, so the sources form no pair.
TEST_F(DbDuplicationTest, ARunOfSevenGivesOneGroupAndTwoOccurrences)
{
    const std::vector<int> block = Fresh(7);
    AddSource(0, Join({Fresh(3), block, Fresh(10)})); // SeqIds 0..19, the block at 3
    AddSource(1, Join({Fresh(12), block, Fresh(2)})); // SeqIds 20..40, the block at 32
    ASSERT_TRUE(Search());
    const Rows groups = TableRows(DBT_DUPLICATED_GROUPS_TMP);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].substr(0, 4), "0|7|");
    EXPECT_EQ(TableRows(DBT_SEQUENCE_EXT_TMP), (Rows{"3|0", "32|0"}));
    EXPECT_TRUE(TableRows(DBT_SOURCE_PAIRS_DUP).empty());
    ExpectNoTemporaryFiles();
}

// All three copies lie in one source, at 0, 6 and 12, so duplicates inside a source count too. The
// repeated row means that the number of rows is not the number of distinct occurrences.
TEST_F(DbDuplicationTest, ABlockOccurringThreeTimesListsItsMiddleOccurrenceTwice)
{
    const std::vector<int> block = Fresh(5);
    AddSource(0, Join({block, Fresh(1), block, Fresh(1), block}));
    ASSERT_TRUE(Search());
    EXPECT_EQ(TableRows(DBT_DUPLICATED_GROUPS_TMP).size(), 1u);
    EXPECT_EQ(TableRows(DBT_SEQUENCE_EXT_TMP), (Rows{"0|0", "6|0", "12|0", "6|0"}));
}

TEST_F(DbDuplicationTest, AHashOfMinusOneEndsABlock)
{
    std::vector<int> block = Fresh(8);
    std::vector<int> broken = block;
    // Both copies hold -1 at the same place, yet it does not count as equal. Six sequences remain
    // before it and one after it, too few for a window. Source 1 starts at SeqId 11, so its copy
    // begins at 14.
    block[6] = broken[6] = -1;
    AddSource(0, Join({block, Fresh(3)}));
    AddSource(1, Join({Fresh(3), broken}));
    ASSERT_TRUE(Search());
    EXPECT_EQ(Occurrences(), (std::multiset<std::string>{"0:6", "14:6"}));
}

// A row gives both source ids, the number of shared sequences and the percentage of each source.
// The limit is strict: 6 of 12 is exactly 50 and gives no row. Source 3 has no sequences at all
// and must not disturb the search.
TEST_F(DbDuplicationTest, SourcesShareMoreThanHalfOfEachOrNoRow)
{
    const std::vector<int> common = Fresh(6);
    AddSource(0, common);
    AddSource(1, common);
    AddSource(2, Join({common, Fresh(6)})); // half of it: 50, no row with 0 or 1
    AddSource(3, {});
    ASSERT_TRUE(Search());
    EXPECT_EQ(TableRows(DBT_SOURCE_PAIRS_DUP), (Rows{"0|1|6|100|100"}));
}

// Random small sources over few hashes against the comparison of every
// pair: the pruned search finds the same pairs.
TEST_F(DbDuplicationTest, DuplicatedSourcesAreThoseOfTheComparisonOfEveryPair)
{
    // A fixed seed and plain remainders instead of a library distribution give the same sources on
    // each platform.
    std::mt19937 random(42);
    std::vector<std::vector<int>> sources;
    for (int s = 0; s < 60; ++s)
    {
        std::vector<int> hashes(1 + random() % 9);
        // Values run from -2 to 2. The -1 among them ends a block elsewhere, but here it counts as
        // an ordinary shared hash.
        for (int& h : hashes)
            h = static_cast<int>(random() % 5) - 2;
        sources.push_back(hashes);
        AddSource(s, hashes);
    }
    Rows expected;
    for (int s = 0; s < 60; ++s)
        for (int t = s + 1; t < 60; ++t)
        {
            // Copied anew for each pair, since matching uses its elements up. For {1,1,2} and
            // {1,1,1} v becomes 2, which is 66 percent of both.
            std::multiset<int> a(sources[s].begin(), sources[s].end());
            int v = 0;
            for (int h : sources[t])
                if (auto it = a.find(h); it != a.end())
                {
                    // Erasing by iterator removes one element; erasing by value would remove all
                    // equal ones and count repeated hashes too low.
                    a.erase(it);
                    ++v;
                }
            // Each source has at least one hash, so neither division is by zero.
            const double f1 = v * 100.0 / sources[s].size(), f2 = v * 100.0 / sources[t].size();
            if (f1 > 50.0 && f2 > 50.0)
                expected.push_back(std::to_string(s) + "|" + std::to_string(t) + "|" + std::to_string(v) + "|" +
                                   std::to_string(static_cast<int>(f1)) + "|" + std::to_string(static_cast<int>(f2)));
        }
    ASSERT_TRUE(Search());
    // Makes sure the comparison below is not one of two nearly empty lists.
    EXPECT_GT(expected.size(), 10u);
    EXPECT_EQ(TableRows(DBT_SOURCE_PAIRS_DUP), expected);
}

// A portfolio of fresh sequences with planted duplicates of known lengths
// and near-copies that differ in every fourth sequence.
class DbPlantedDuplicatesTest : public DbDuplicationTest
{
protected:
    // Written as "SeqId:length", the form Occurrences returns, so that the two can be compared
    // directly.
    std::multiset<std::string> planted;
    // The SeqId of the next source's first sequence. Build reads it for planting and moves it on
    // once the source is complete.
    int nextSeqId = 0;

    // Every odd source holds a block that the next source copies, followed
    // by a near-copy of the block.
    void Build()
    {
        std::mt19937 random(7);
        std::vector<int> block, near;
        // The count is odd so that the last block, made by source 39, still gets its copy in
        // source 40. This makes 20 blocks and 40 planted occurrences.
        for (int s = 0; s < 41; ++s)
        {
            const std::vector<int> hashes = Fresh(20 + static_cast<int>(random() % 30));
            std::vector<int> all = hashes;
            if (!block.empty())
            {
                Plant(nextSeqId + static_cast<int>(hashes.size()), static_cast<int>(block.size()));
                all = Join({hashes, block, near});
                // The empty block tells the next odd source to make a new one.
                block.clear();
            }
            else if (s % 2 == 1)
            {
                // Lengths run from 5, the size of one window, to 24.
                const int length = 5 + static_cast<int>(random() % 20);
                block = Fresh(length);
                near = block;
                // Changing places 3, 7, 11 and so on leaves at most three equal sequences in a
                // row, too few for a window, so the near-copy must not be reported.
                for (int i = 3; i < length; i += 4)
                    near[i] = nextHash++;
                Plant(nextSeqId + 2, length);
                all = Join({Fresh(2), block, Fresh(3), hashes});
            }
            AddSource(s, all);
            nextSeqId += static_cast<int>(all.size());
        }
    }
    void Plant(int idSeq, int nLength) { planted.insert(std::to_string(idSeq) + ":" + std::to_string(nLength)); }
};

TEST_F(DbPlantedDuplicatesTest, EveryPlantedDuplicateIsFoundAndNothingElse)
{
    Build();
    ASSERT_TRUE(Search());
    EXPECT_EQ(Occurrences(), planted);
    // A pair of sources shares at most the block. Even the longest block with the fewest other
    // sequences is 24 of 49, just below half.
    EXPECT_TRUE(TableRows(DBT_SOURCE_PAIRS_DUP).empty());
}

TEST_F(DbPlantedDuplicatesTest, ASmallPairBufferSpillsRunFilesAndGivesTheSameRows)
{
    Build();
    int nRunFiles = 0;
    // Each of the 20 blocks gives at least one pair of equal windows, far more than a buffer of 3
    // records holds, so the search has to spill and merge.
    ASSERT_TRUE(Search(3, &nRunFiles));
    EXPECT_GE(nRunFiles, 5);
    EXPECT_EQ(Occurrences(), planted);
    ExpectNoTemporaryFiles();
}

} // namespace
