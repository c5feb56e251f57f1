// The copies of the sample and the program for the end-to-end tests: the
// one source of the tests' runs that is given the paths of the checkout and
// the build.
#include "tests/edition/EditionRunTestUtil.h"

#include "tests/common/WaitTestUtil.h"

#include <chrono>

namespace edition_test {

// Copies the sample portfolio and the shipped grammars, built-ins, queries
// and configuration tables into the checkout's layout below the temporary
// folder: the copy's project file finds them as the sample's does. Returns
// the copy of the portfolio, whose project file a test may run without
// touching the checkout or another test's run.
fs::path CopySamplePortfolio(const migrix_test::TempDir& temp)
{
    const fs::path portfolio = temp / "samples" / "portfolio";
    migrix_test::CopyPortfolioSources(fs::path(KIV_SAMPLES_DIR) / "portfolio", portfolio);
    fs::create_directories(temp / "production");
    fs::copy(fs::path(KIV_GRAMMARS_DIR), temp / "production" / "0.1 - Grammars", fs::copy_options::recursive);
    fs::copy(fs::path(KIV_BUILTINS_DIR), temp / "production" / "0.3 - Builtins", fs::copy_options::recursive);
    fs::copy(fs::path(MIGRIX_QUERIES_DIR), temp / "production" / "0.2 - Queries", fs::copy_options::recursive);
    fs::copy(fs::path(KIV_CONFIG_TABLES_DIR), temp / "production" / "0.5 - Configuration Tables",
             fs::copy_options::recursive);
    return portfolio;
}

// Copies the program beside the sample (CopySamplePortfolio); change may
// alter the copy of the portfolio (and of the production folder beside it)
// afterwards.
void CopySample(const migrix_test::TempDir& temp, const std::function<void(const fs::path&)>& change)
{
    fs::create_directories(temp / "bin");
    const std::string program = temp / "bin" / "VelderMigrix";
    fs::copy_file(KIV_MAIN_APP, program);
    const fs::path portfolio = CopySamplePortfolio(temp);
    // The change comes last: it may replace a configuration table too.
    if (change)
        change(portfolio);
}

void HoldInPatchCommand(const fs::path& portfolio, const fs::path& started, const fs::path& go)
{
    // The 50 ms ticks of the hang limit.
    const auto ticks = migrix_test::kHangLimit / std::chrono::milliseconds(50);
    const fs::path script = portfolio / "apply_output_patches.sh";
    ASSERT_TRUE(migrix_test::WriteBytes(script, "#!/bin/sh\n: > '" + started.string() + "'\ni=0\nwhile [ ! -f '" +
                                                    go.string() + "' ] && [ $i -lt " + std::to_string(ticks) +
                                                    " ]; do sleep 0.05; i=$((i+1)); done\n"));
    fs::permissions(script, fs::perms::owner_all);
}

} // namespace edition_test
