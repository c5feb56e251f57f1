/*
 * Each test lets a telemetry object write its CSV file into a temporary directory and compares the
 * resulting text, numbers and failure results with expected values. The constructor writes the
 * header, and later calls to AddStepSeconds or AddStep append one row with the step, group and
 * total seconds. The tests steer the numbering by setting m_nStepNr directly: zero makes the next
 * step open a new group. Where warnings matter, a CTestStore must exist before the telemetry
 * object, because the constructor may already report a failure to the current store.
 */
#include "base/StdRunTimeInfo.h"
#include "base/StdTelemetry.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

// The directory as the program's folder path.
CStdPath Folder(const TempDir& dir)
{
    return CStdPath(dir.Path().c_str(), true);
}

// A message store that keeps what it is told; published while it lives.
class CTestStore : public CStdRunTimeInfo
{
public:
    // The initializer saves the old store before the body replaces it. Stores must therefore end
    // in reverse order of creation, as nested scopes do, or a destructor would publish a store
    // that no longer exists.
    CTestStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CTestStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

    // Joins the texts of one level and ends each with a line feed, so a comparison with the whole
    // string also shows that there was just one message.
    std::string Texts(int nLevel) const
    {
        CStdRunTimeMessageArray messages;
        GetMessages(0, messages, true);
        std::string all;
        for (int i = 0; i < messages.GetSize(); ++i)
        {
            if (messages[i].GetLevel() == nLevel)
                all += std::string(messages[i].GetText().GetString()) + "\n";
        }
        return all;
    }

private:
    // Not owned; only put back when this store ends.
    CStdRunTimeInfo* m_pPrevious;
};

const std::string kHeader = "ThreadId;GroupNr-StepNr;StepSec;GroupSec;TotalSec;";

TEST(StdTelemetryTest, HeaderFileNameAndFirstSteps)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const fs::path file = dir / "model-0.csv";
    // The file exists beforehand to show that the constructor replaces old content instead of
    // appending to it.
    ASSERT_TRUE(WriteBytes(file, "old content that must go\n"));
    CTestStore store;
    CStdTelemetry telemetry(0, Folder(dir), "model", "File;Lines");
    // The header is complete before the first step: the fixed columns, then the caller's own
    // column titles.
    EXPECT_EQ(ReadBytes(file), kHeader + "File;Lines\n");
    EXPECT_EQ(store.GetMessageCount(), 0);

    ASSERT_TRUE(telemetry.AddStepSeconds(2.5, "a.cbl;10"));
    ASSERT_TRUE(telemetry.AddStepSeconds(0.25, "b.cbl;20"));
    // A new group: the group sum starts again, the total runs on.
    telemetry.m_nStepNr = 0;
    // The step number was zero, so this row is 002-001. Its group sum is 1.000, while the total is
    // 2.5 + 0.25 + 1.0 = 3.750.
    ASSERT_TRUE(telemetry.AddStepSeconds(1.0, "c.cbl;30"));
    // The telemetry object is still alive here, so rows must reach the file with each step and not
    // only at destruction.
    EXPECT_EQ(ReadBytes(file), kHeader + "File;Lines\n"
                                         "0;001-001;2.500;2.500;2.500;a.cbl;10\n"
                                         "0;001-002;0.250;2.750;2.750;b.cbl;20\n"
                                         "0;002-001;1.000;1.000;3.750;c.cbl;30\n");
    EXPECT_EQ(telemetry.GetGroupNr(), 2);
    EXPECT_EQ(telemetry.GetStepNr(), 1);
}

TEST(StdTelemetryTest, NumbersAreZeroPaddedButNeverCut)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    CStdTelemetry telemetry(12, Folder(dir), "rules", "BatchNr-RuleNr;Rule;Model");
    // The step number is already zero before the first pass, so that pass opens group 1, not 2,
    // and five passes end in group 5.
    for (int nGroup = 1; nGroup <= 5; ++nGroup)
    {
        telemetry.m_nStepNr = 0;
        ASSERT_TRUE(telemetry.AddStepSeconds(0.0, "x"));
    }
    // A value other than zero stays in the group: the next step is 005-123.
    telemetry.m_nStepNr = 122;
    ASSERT_TRUE(telemetry.AddStepSeconds(12345.6789, "y"));

    // Same folder and name but another thread number, so both objects write side by side into
    // separate files.
    CStdTelemetry second(3, Folder(dir), "rules", "C");
    ASSERT_TRUE(second.AddStepSeconds(0.0004, "first"));
    // Three digits are a minimum width: the step after 999 is printed as 1000.
    second.m_nStepNr = 999;
    ASSERT_TRUE(second.AddStepSeconds(0.0, "thousandth"));

    const std::string text = ReadBytes(dir / "rules-12.csv");
    // The five earlier steps took 0.0 seconds, so all three times are equal, and 12345.6789 is
    // rounded to 12345.679.
    EXPECT_NE(text.find("\n12;005-123;12345.679;12345.679;12345.679;y\n"), std::string::npos) << text;
    EXPECT_EQ(ReadBytes(dir / "rules-3.csv"), kHeader + "C\n"
                                                        "3;001-001;0.000;0.000;0.000;first\n"
                                                        "3;001-1000;0.000;0.000;0.000;thousandth\n");
}

TEST(StdTelemetryTest, StopWatchTimesTheStep)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    CStdTelemetry telemetry(1, Folder(dir), "produce", "Model");
    // AddStep takes its seconds from m_timer, so the watch has to be started and stopped before
    // the call.
    telemetry.m_timer.Restart();
    telemetry.m_timer.Stop();
    ASSERT_TRUE(telemetry.AddStep("m1"));
    const std::string text = ReadBytes(dir / "produce-1.csv");
    // Skips the header line. Without any line feed, npos + 1 wraps to 0 and the whole text is
    // checked, which then fails below.
    const std::string line = text.substr(text.find('\n') + 1);
    // "1;001-001;" then three non-negative numbers with three decimals.
    ASSERT_EQ(line.rfind("1;001-001;", 0), 0u) << line;
    double d1 = -1, d2 = -1, d3 = -1;
    char tail[16] = {};
    // Ten characters, "1;001-001;", are skipped. The width 15 leaves room for the terminating zero
    // in tail, and all four fields must be converted.
    ASSERT_EQ(std::sscanf(line.c_str() + 10, "%lf;%lf;%lf;%15[^\n]", &d1, &d2, &d3, tail), 4) << line;
    EXPECT_GE(d1, 0.0);
    EXPECT_LT(d1, 60.0);
    // For the first step of the first group, the step, group and total times are the same.
    EXPECT_EQ(d1, d2);
    EXPECT_EQ(d2, d3);
    EXPECT_STREQ(tail, "m1");
}

TEST(StdTelemetryTest, UnwritableFolderWarnsAndStepsFail)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    CTestStore store;
    // Two missing levels; telemetry must not create them, as the exists check below confirms.
    const fs::path missing = dir / "no" / "such";
    CStdTelemetry telemetry(4, CStdPath(missing.string().c_str(), true), "model", "File");
    EXPECT_FALSE(telemetry.AddStepSeconds(1.0, "a"));
    EXPECT_FALSE(fs::exists(missing));
    const std::string warnings = store.Texts(STDMSG_WARNING);
    EXPECT_EQ(warnings.rfind("Cannot write telemetry for 'model-4': ", 0), 0u) << warnings;
    EXPECT_NE(warnings.find("model-4.csv"), std::string::npos) << warnings;
    // The constructor and the failed step together give a single message.
    EXPECT_EQ(store.GetMessageCount(), 1);
}

TEST(StdTelemetryTest, StepsAreWrittenOnceTheFolderCanBeWrittenAndTheFailureIsReportedOnce)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    CTestStore store;
    const fs::path later = dir / "later";
    CStdTelemetry telemetry(2, CStdPath((later.string() + "/").c_str(), true), "run", "File");
    // Lost steps still count: these two use up numbers 001 and 002 and add 2.0 seconds, so the
    // first row written is 001-003 with sums of 2.500.
    EXPECT_FALSE(telemetry.AddStepSeconds(1.0, "lost"));
    EXPECT_FALSE(telemetry.AddStepSeconds(1.0, "lost too"));
    EXPECT_EQ(store.GetMessageCount(), 1);

    // The folder appears: the log starts with its header and goes on with
    // the numbering it has reached.
    ASSERT_TRUE(fs::create_directory(later));
    EXPECT_TRUE(telemetry.AddStepSeconds(0.5, "a"));
    EXPECT_TRUE(telemetry.AddStepSeconds(0.5, "b"));
    EXPECT_EQ(ReadBytes(later / "run-2.csv"),
              kHeader + "File\n2;001-003;0.500;2.500;2.500;a\n2;001-004;0.500;3.000;3.000;b\n");

    // The folder goes again: steps fail without another warning.
    fs::remove_all(later);
    // An open handle would still take data after its file was deleted, so this failure shows that
    // the path is looked up again for the step.
    EXPECT_FALSE(telemetry.AddStepSeconds(1.0, "c"));
    EXPECT_EQ(store.GetMessageCount(), 1);
}

TEST(StdTelemetryTest, FolderWithoutDirectoryWarnsOnceAndStillWritesTheHeader)
{
    TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    // The current directory belongs to the whole process, so it must be put back for later tests
    // and before TempDir cleans up.
    const fs::path previous = fs::current_path();
    fs::current_path(dir.Path());
    {
        CTestStore store;
        // With an empty folder path the file name is relative and lands in the current directory,
        // here the temporary one.
        CStdTelemetry telemetry(7, CStdPath(""), "plain", "A");
        EXPECT_TRUE(telemetry.AddStepSeconds(1.0, "s"));
        // The warning has no reason after the colon, and it does not stop the header or the step
        // from being written.
        EXPECT_EQ(store.Texts(STDMSG_WARNING), "Cannot write telemetry for 'plain-7': \n");
    }
    fs::current_path(previous);
    EXPECT_EQ(ReadBytes(dir / "plain-7.csv"), kHeader + "A\n7;001-001;1.000;1.000;1.000;s\n");
}

} // namespace
