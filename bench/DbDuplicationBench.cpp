// The duplication search over generated sequence hashes of two portfolio
// sizes 16x apart (default 250 and 4000 sources of 200 sequences, one in
// ten a statement every program has), with planted duplicates of known
// lengths and near-copies that must not match.
//
// For each size the benchmark writes the HashCodes input a dump leaves
// (not timed) and runs the search:
//  - first use: the first search in the process for that size;
//  - warm: the best of three more searches (the input written again);
//  - sort: std::sort of as many random int32 as there are sequences, the
//    near-linear baseline, in the same run.
// Each figure is nanoseconds per sequence; the search must stay flat (the
// large portfolio within 1.5x of the small one per sequence). The found
// occurrences are checked against the planted ones.
//
// Usage: DbDuplicationBench [--sources A B] [--work DIR] (default
// build/bench-dup/, emptied first).
#include "database/DbFieldPtrArray.h"
#include "database/DbLoader.h"
#include "database/DbModuleCodeDuplication.h"
#include "model/lang/LangHyperModel.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int WARM_RUNS = 3;
constexpr int SEQUENCES_PER_SOURCE = 200;
// Every PLANT_EVERY-th source copies a block of the source before it.
constexpr int PLANT_EVERY = 5;
// One sequence in COMMON_EVERY is one of COMMON_HASHES statements every
// program has (EXIT, GOBACK, ...).
constexpr int COMMON_EVERY = 10;
constexpr int COMMON_HASHES = 20;

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The portfolio: one hash list per source, with the number of planted
// block occurrences.
struct SPortfolio
{
    std::vector<std::vector<int>> sources;
    int nPlanted = 0;
    long long nSequences = 0;
};

SPortfolio Generate(int nSources)
{
    std::mt19937 random(static_cast<unsigned>(nSources));
    SPortfolio p;
    int next = 1;
    for (int s = 0; s < nSources; ++s)
    {
        std::vector<int> hashes(SEQUENCES_PER_SOURCE);
        for (int& h : hashes)
            h = random() % COMMON_EVERY == 0 ? -1000 - static_cast<int>(random() % COMMON_HASHES) : next++;
        if (s > 0 && s % PLANT_EVERY == 0)
        {
            const std::vector<int>& from = p.sources.back();
            const int length = 5 + static_cast<int>(random() % 40);
            const int at = static_cast<int>(random() % (SEQUENCES_PER_SOURCE - length));
            std::copy_n(from.begin() + at, length, hashes.begin() + 20);
            // A near-copy: every fourth sequence differs.
            for (int i = 0; i < length; ++i)
                hashes[100 + i] = i % 4 == 3 ? next++ : from[at + i];
            p.nPlanted += 2;
        }
        p.nSequences += static_cast<long long>(hashes.size());
        p.sources.push_back(std::move(hashes));
    }
    return p;
}

// One search on a fresh loader; its time in seconds and the occurrences
// it wrote.
double Search(const SPortfolio& p, const fs::path& work, int& nOccurrences)
{
    fs::remove_all(work);
    fs::create_directories(work / "out");
    CLangHyperModel hyper;
    hyper.InitWorkspace(CStdPath(CStdString((work.string() + "/ws/").c_str()), true));
    CDbLoader loader;
    loader.SetHyperModel(&hyper);
    loader.SetOutputDirectory(CStdPath(CStdString((work.string() + "/out/").c_str()), true));
    loader.Create();
    CStdArray<int>& counts = loader.GetSequencesPerSource();
    counts.SetSize(static_cast<int>(p.sources.size()));
    for (int s = 0; s < static_cast<int>(p.sources.size()); ++s)
        for (int h : p.sources[s])
        {
            const CDbField hash(h), source(s);
            loader.GetHashCodesTable().SetValues(2, &hash, &source);
            ++counts[s];
        }
    const Clock::time_point start = Clock::now();
    CDbModuleCodeDuplication finder;
    finder.Run(&loader);
    const double dSeconds = Seconds(start);
    CDbTable& occurrences = loader.GetTable(DBT_SEQUENCE_EXT_TMP);
    occurrences.Close();
    CDbFieldPtrArray rows;
    occurrences.ReadAllRows(rows);
    nOccurrences = rows.GetRowCount();
    return dSeconds;
}

double SortBaseline(long long n)
{
    std::mt19937 random(1);
    std::vector<int> values(static_cast<std::size_t>(n));
    for (int& v : values)
        v = static_cast<int>(random());
    const Clock::time_point start = Clock::now();
    std::sort(values.begin(), values.end());
    return Seconds(start);
}

} // namespace

int main(int argc, char** argv)
{
    int sizes[2] = {250, 4000};
    fs::path work = fs::current_path() / "build" / "bench-dup";
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--sources") == 0 && i + 2 < argc)
        {
            sizes[0] = std::atoi(argv[++i]);
            sizes[1] = std::atoi(argv[++i]);
        }
        else if (std::strcmp(argv[i], "--work") == 0 && i + 1 < argc)
            work = argv[++i];
    }
    CKivRunTimeInfo::GetShell().ResetShell();
    double perSequence[2][3] = {};
    bool bFound = true;
    for (int k = 0; k < 2; ++k)
    {
        const SPortfolio p = Generate(sizes[k]);
        int nOccurrences = 0;
        const double dFirst = Search(p, work, nOccurrences);
        double dWarm = 1e300;
        for (int r = 0; r < WARM_RUNS; ++r)
            dWarm = std::min(dWarm, Search(p, work, nOccurrences));
        const double dSort = SortBaseline(p.nSequences);
        const double n = static_cast<double>(p.nSequences);
        perSequence[k][0] = dFirst * 1e9 / n;
        perSequence[k][1] = dWarm * 1e9 / n;
        perSequence[k][2] = dSort * 1e9 / n;
        bFound = bFound && nOccurrences == p.nPlanted;
        std::printf("%6d sources, %8lld sequences: first use %7.1f ns/seq, warm %7.1f ns/seq, sort %6.1f ns/seq; "
                    "occurrences %d of %d planted\n",
                    sizes[k], p.nSequences, perSequence[k][0], perSequence[k][1], perSequence[k][2], nOccurrences,
                    p.nPlanted);
    }
    std::printf("large / small per sequence: first use %.2f, warm %.2f, sort %.2f\n",
                perSequence[1][0] / perSequence[0][0], perSequence[1][1] / perSequence[0][1],
                perSequence[1][2] / perSequence[0][2]);
    fs::remove_all(work);
    CKivRunTimeInfo::GetShell().ResetShell();
    return bFound ? 0 : 1;
}
