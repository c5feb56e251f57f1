// A bounded fuzz pass over every loader: the seeds the seed writer makes,
// every cut of them (in steps) and byte mutations from a fixed random seed,
// each run through the same entry as the loader's libFuzzer target. A seed
// must load; any input must be refused with a message or load soundly.
// Under the sanitizer build this checks memory safety too.
#include "fuzz/FuzzLoaders.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Inputs per seed: about this many cuts and as many mutations.
constexpr size_t kCutsPerSeed = 64;
constexpr int kMutationsPerSeed = 96;

std::vector<std::string> SeedsOf(const FuzzLoaders::STarget& target, const std::string& folder)
{
    std::string error;
    EXPECT_TRUE(target.writeSeeds(folder, error)) << error;
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        seeds.push_back(migrix_test::ReadBytes(entry.path().string()));
    std::sort(seeds.begin(), seeds.end());
    return seeds;
}

::testing::AssertionResult Holds(const FuzzLoaders::STarget& target, const std::string& input, const char* what)
{
    if (const char* fault = target.run(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
        return ::testing::AssertionFailure() << what << " of " << input.size() << " bytes: " << fault;
    return ::testing::AssertionSuccess();
}

class LoaderFuzzTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(LoaderFuzzTest, SeedsLoadAndTheirCutsAndMutationsAreRefusedOrSound)
{
    const FuzzLoaders::STarget* target = FuzzLoaders::FindTarget(GetParam());
    ASSERT_NE(target, nullptr);
    migrix_test::TempDir dir("loader-fuzz-");
    ASSERT_TRUE(dir.IsValid());
    const std::vector<std::string> seeds = SeedsOf(*target, dir.Path() + "/");
    ASSERT_FALSE(seeds.empty());

    FuzzLoaders::SetSeedCheck(true);
    for (const std::string& seed : seeds)
        EXPECT_TRUE(Holds(*target, seed, "seed"));
    FuzzLoaders::SetSeedCheck(false);

    std::mt19937 random(20261214);
    for (const std::string& seed : seeds)
    {
        const size_t step = std::max<size_t>(1, seed.size() / kCutsPerSeed);
        for (size_t n = 0; n < seed.size(); n += step)
            EXPECT_TRUE(Holds(*target, seed.substr(0, n), "a cut"));
        for (int i = 0; i < kMutationsPerSeed && !seed.empty(); ++i)
        {
            std::string mutated = seed;
            // One to four bytes: a random value, or a small or large number
            // written over four bytes (the counts and indexes of the files).
            const int changes = 1 + static_cast<int>(random() % 4);
            for (int c = 0; c < changes; ++c)
            {
                const size_t at = random() % mutated.size();
                switch (random() % 3)
                {
                case 0:
                    mutated[at] = static_cast<char>(random());
                    break;
                case 1:
                    mutated[at] = static_cast<char>(mutated[at] ^ (1 << (random() % 8)));
                    break;
                default:
                {
                    const uint32_t values[] = {0, 1, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 721420287u};
                    const uint32_t value = values[random() % 6];
                    for (size_t b = 0; b < 4 && at + b < mutated.size(); ++b)
                        mutated[at + b] = static_cast<char>(value >> (8 * b));
                    break;
                }
                }
            }
            EXPECT_TRUE(Holds(*target, mutated, "a mutation"));
        }
    }
}

std::vector<const char*> TargetNames()
{
    int count = 0;
    const FuzzLoaders::STarget* targets = FuzzLoaders::GetTargets(count);
    std::vector<const char*> names;
    for (int i = 0; i < count; ++i)
        names.push_back(targets[i].name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryLoader, LoaderFuzzTest, ::testing::ValuesIn(TargetNames()),
                         [](const ::testing::TestParamInfo<const char*>& paramInfo) {
                             return std::string(paramInfo.param);
                         });

} // namespace
