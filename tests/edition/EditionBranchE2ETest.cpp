// End-to-end: the database jobs run beside the conversion on all cores, and
// what the run leaves behind is what a run on one processor (every job in
// list order) leaves behind.
#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "tests/common/FileTestUtil.h"
#include "tests/edition/EditionRunTestUtil.h"

namespace {

namespace fs = std::filesystem;
using edition_test::RunSample;
using edition_test::SProgramRun;

// The sample run by a program that may use one processor only: the run
// starts no branch and runs its jobs in list order.
SProgramRun RunSampleOnOneProcessor(const migrix_test::TempDir& temp)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    if (sched_getaffinity(0, sizeof(all), &all) != 0)
        return SProgramRun();
    int first = 0;
    while (first < CPU_SETSIZE && !CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // The program inherits the affinity of the thread that starts it.
    sched_setaffinity(0, sizeof(one), &one);
    SProgramRun run = RunSample(temp);
    sched_setaffinity(0, sizeof(all), &all);
    return run;
}

// The text with the run's folder (in either spelling) written over with as
// many '#'.
std::string WithoutRoot(std::string bytes, const fs::path& root)
{
    std::string slashes = root.string();
    std::string backslashes = slashes;
    std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
    for (const std::string& form : {slashes, backslashes})
    {
        for (size_t at = bytes.find(form); at != std::string::npos; at = bytes.find(form, at))
            bytes.replace(at, form.size(), std::string(form.size(), '#'));
    }
    return bytes;
}

// Every file below the production folder and the portfolio, relative path
// to bytes without the run's folder, but the logs (they carry the times of
// the run) and the conversion's target models and workspace file (the
// convert threads register the targets in the order they finish, whatever
// runs beside them).
std::map<std::string, std::string> Files(const fs::path& root)
{
    std::map<std::string, std::string> files;
    for (const fs::path& top : {root / "production", root / "samples"})
    {
        for (const auto& entry : fs::recursive_directory_iterator(top))
        {
            const std::string relative = fs::relative(entry.path(), root).string();
            if (!entry.is_regular_file() || relative.find("Logging") != std::string::npos ||
                relative.find("3.1 - Dump Conversion/JAVA/") != std::string::npos ||
                relative.find("3.1 - Dump Conversion/Workspace.hm") != std::string::npos)
                continue;
            files[relative] = WithoutRoot(migrix_test::ReadBytes(entry.path()), root);
        }
    }
    return files;
}

TEST(EditionBranchE2ETest, TheDatabaseJobsBesideTheConversionLeaveWhatARunInListOrderLeaves)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof(all), &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one processor: both runs would run in list order";
    migrix_test::TempDir sequentialTemp, parallelTemp;
    const SProgramRun sequential = RunSampleOnOneProcessor(sequentialTemp);
    const SProgramRun parallel = RunSample(parallelTemp);
    ASSERT_EQ(sequential.exitCode, parallel.exitCode) << sequential.out << parallel.out;
    // The run report: what was found, built, converted and uploaded (the
    // rows of the database's tables).
    const size_t reportAt = sequential.out.find("Run report:");
    ASSERT_NE(reportAt, std::string::npos) << sequential.out;
    ASSERT_NE(sequential.out.find("Database:", reportAt), std::string::npos) << sequential.out;
    EXPECT_EQ(WithoutRoot(parallel.out.substr(parallel.out.find("Run report:")), parallelTemp.Path()),
              WithoutRoot(sequential.out.substr(reportAt), sequentialTemp.Path()));

    const std::map<std::string, std::string> expected = Files(sequentialTemp.Path());
    const std::map<std::string, std::string> got = Files(parallelTemp.Path());
    std::string missing, different, extra;
    for (const auto& [path, bytes] : expected)
    {
        const auto it = got.find(path);
        if (it == got.end())
            missing += path + "\n";
        else if (it->second != bytes)
            different += path + "\n";
    }
    for (const auto& [path, bytes] : got)
        extra += expected.count(path) == 0 ? path + "\n" : "";
    EXPECT_EQ(missing, "");
    EXPECT_EQ(different, "");
    EXPECT_EQ(extra, "");
    // The database and the table files of the upload among them.
    EXPECT_EQ(expected.count("samples/portfolio/6 - Database/WRZ_20191017_MF.db"), 1u);
    EXPECT_EQ(expected.count("samples/portfolio/5 - Upload/Tbl_Objects.bin"), 1u);
    EXPECT_GT(expected.size(), 200u);
}

} // namespace
