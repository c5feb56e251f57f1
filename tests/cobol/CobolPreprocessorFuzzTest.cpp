// A bounded fuzz pass over the COBOL preprocessor: the seeds of its fuzz
// target, every cut of them (in steps) and byte mutations from a fixed random
// seed, each run through the target's entry (fuzz/FuzzCobolPreprocessor.cpp).
// Under the sanitizer build this checks memory safety too.
#include "fuzz/FuzzCobolPreprocessor.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kCutsPerSeed = 32;
constexpr int kMutationsPerSeed = 48;

::testing::AssertionResult Holds(const std::string& input, const char* what)
{
    if (const char* fault = FuzzCobolPreprocessor::Run(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
        return ::testing::AssertionFailure() << what << " of " << input.size() << " bytes: " << fault;
    return ::testing::AssertionSuccess();
}

TEST(CobolPreprocessorFuzz, SeedsTheirCutsAndMutationsKeepEveryProperty)
{
    std::vector<std::string> seeds;
    for (const auto& entry : std::filesystem::directory_iterator(MIGRIX_FUZZ_SEEDS_DIR "/CobolPreprocessorFuzz"))
        seeds.push_back(migrix_test::ReadBytes(entry.path().string()));
    std::sort(seeds.begin(), seeds.end());
    ASSERT_GE(seeds.size(), 5u);
    std::mt19937 random(20261215);
    for (const std::string& seed : seeds)
    {
        EXPECT_TRUE(Holds(seed, "a seed"));
        const size_t step = std::max<size_t>(1, seed.size() / kCutsPerSeed);
        for (size_t n = 0; n < seed.size(); n += step)
            EXPECT_TRUE(Holds(seed.substr(0, n), "a cut"));
        for (int i = 0; i < kMutationsPerSeed; ++i)
        {
            std::string mutated = seed;
            for (int c = 1 + static_cast<int>(random() % 4); c > 0; --c)
            {
                const size_t at = random() % mutated.size();
                mutated[at] = random() % 2 == 0 ? static_cast<char>(random())
                                                : static_cast<char>(mutated[at] ^ (1 << (random() % 8)));
            }
            EXPECT_TRUE(Holds(mutated, "a mutation"));
        }
    }
}

} // namespace
