// The preprocess job: expanded sources and index maps mirrored below the
// output folders, the same output with 1, N and processors + 1 workers, the
// three include reports, missing includes, failures and cancel.
#include "jobs/JobPreprocess.h"
#include "preprocessor/QuarnIncludeTree.h"
#include "preprocessor/QuarnIndexMap.h"
#include "JobProjectTestUtil.h"

#include <gtest/gtest.h>

using jobtest::CJobTestProject;
using jobtest::Cobol;
using jobtest::Has;

namespace {

class JobPreprocessTest : public ::testing::Test
{
protected:
    CJobTestProject project;
    CTorvaLanguageMgr languages = jobtest::Languages();

    void SetUp() override
    {
        project.Write("Sources/PROG1.cbl", Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. PROG1.") +
                                               Cobol("DATA DIVISION.") + Cobol("WORKING-STORAGE SECTION.") +
                                               Cobol("    COPY CPYA.") + Cobol("    COPY NOWHERE."));
        project.Write("Sources/sub/PROG2.cbl", Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. PROG2.") +
                                                   Cobol("DATA DIVISION.") + Cobol("WORKING-STORAGE SECTION.") +
                                                   Cobol("    COPY CPYA.") + Cobol("    COPY CPYA.") +
                                                   Cobol("    COPY nowhere."));
        project.Write("Copy/CPYA.cpy", Cobol("       01 A PIC X."));
        project.Write("Copy/deep/CPYB.cpy", Cobol("       01 B PIC X."));
        project.Write("Copy2/CPYC.cpy", Cobol("       01 C PIC X."));
        project.SetParserFileText(CJobTestProject::Sources(), CStdString(MIGRIX_GRAMMAR_DIR "/CobolPre.xml"));
    }

    // The project's groups given to the job, which is set up with the base path.
    void SetUpJob(CJobPreprocess& job, const CStdPath& base, bool bReports = true,
                  std::initializer_list<CKivOptionPath> moreSources = {})
    {
        EXPECT_TRUE(jobtest::SetUpPreprocess(job, project, languages, base, bReports,
                                             {CJobTestProject::Copybooks(), CJobTestProject::Copybooks2()}));
        // More sources join before the run (SetUp reads no group).
        for (const CKivOptionPath& group : moreSources)
            job.AddSourceGroup(group);
    }

    int Run(CJobPreprocess& job, bool bReports = true, std::initializer_list<CKivOptionPath> moreSources = {})
    {
        SetUpJob(job, project.GetPathOption(CJobTestProject::Prod()), bReports, moreSources);
        EXPECT_NE(job.GetPreprocessor(), nullptr);
        return job.Run();
    }
};

} // namespace

TEST_F(JobPreprocessTest, WritesMirroredOutputsAndTheSameFilesWithAnyWorkerCount)
{
    std::string expanded1, expanded2, map1, reports;
    for (int threads : {1, 3, -1})
    {
        SCOPED_TRACE(threads);
        CJobPreprocess job(threads);
        EXPECT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
        EXPECT_EQ(job.GetTreatedCount(), 2);
        ASSERT_TRUE(project.Exists("Expanded/sub/PROG2.cbl"));
        ASSERT_TRUE(project.Exists("Maps/sub/PROG2.ixm"));
        EXPECT_FALSE(project.Exists("Logging/PreLogging.txt")); // read back and deleted
        const std::string all = project.Read("Logging/Cobol_MIR.txt") + project.Read("Logging/Cobol_ITR.txt") +
                                project.Read("Logging/Cobol_IUR.txt");
        if (expanded1.empty())
        {
            expanded1 = project.Read("Expanded/PROG1.cbl");
            expanded2 = project.Read("Expanded/sub/PROG2.cbl");
            map1 = project.Read("Maps/PROG1.ixm");
            reports = all;
            EXPECT_TRUE(Has(expanded1, "01 A PIC X.")) << expanded1;
        }
        else
        {
            EXPECT_EQ(project.Read("Expanded/PROG1.cbl"), expanded1);
            EXPECT_EQ(project.Read("Expanded/sub/PROG2.cbl"), expanded2);
            EXPECT_EQ(project.Read("Maps/PROG1.ixm"), map1);
            EXPECT_EQ(all, reports);
        }
        CKivRunTimeInfo::GetShell().ResetForRun();
    }
}

// A further source group (here an include folder as well) is preprocessed
// after the sources, below a folder of the outputs named like its own, so a
// file of the same name as a source keeps its own output; the job's inputs
// stay the source and include groups, and an empty group adds nothing.
TEST_F(JobPreprocessTest, FurtherSourceGroupsMirrorBelowTheirFolderName)
{
    project.Write("Copy2/PROG1.cbl", Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. OTHER1.") +
                                         Cobol("DATA DIVISION.") + Cobol("WORKING-STORAGE SECTION.") +
                                         Cobol("    COPY CPYA."));
    CJobPreprocess job(2);
    // The second group is an empty folder.
    EXPECT_EQ(Run(job, true, {CJobTestProject::Copybooks2(), CJobTestProject::Output()}), KIVJOB_SUCCESS)
        << jobtest::Messages();
    EXPECT_EQ(job.GetInputCount(), 3);
    EXPECT_EQ(job.GetTreatedCount(), 4);
    EXPECT_TRUE(Has(project.Read("Expanded/PROG1.cbl"), "PROGRAM-ID. PROG1."));
    const std::string other = project.Read("Expanded/Copy2/PROG1.cbl");
    EXPECT_TRUE(Has(other, "PROGRAM-ID. OTHER1.")) << other;
    EXPECT_TRUE(Has(other, "01 A PIC X.")) << other;
    EXPECT_TRUE(project.Exists("Expanded/Copy2/CPYC.cpy"));
    EXPECT_TRUE(project.Exists("Maps/Copy2/PROG1.ixm"));
    EXPECT_TRUE(project.Exists("Maps/Copy2/CPYC.ixm"));
    EXPECT_TRUE(project.Exists("Maps/PROG1.ixm"));
}

// Include folders given after the groups are searched last, with their
// sub-directories: a member there is found only when no group has it. What
// the preprocessor counts as an error (here a copybook that is no text) is
// an error of the run naming the program; a missing copybook is a warning.
TEST_F(JobPreprocessTest, IncludeFoldersComeLastAndPreprocessorErrorsAreErrors)
{
    project.Write("System/sub/CPYA.cpy", Cobol("       01 SYSTEM-A PIC X."));
    project.Write("System/sub/NOWHERE.cpy", Cobol("       01 SYSTEM-N PIC X."));
    CKivRunTimeInfo& shell = CKivRunTimeInfo::GetShell();
    {
        CJobPreprocess job(1);
        SetUpJob(job, project.GetPathOption(CJobTestProject::Prod()));
        job.AddIncludeFolder(project.Dir("System"));
        job.AddIncludeFolder(project.Dir("Absent"));
        ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
        const std::string expanded = project.Read("Expanded/PROG1.cbl");
        EXPECT_TRUE(Has(expanded, "01 A PIC X.")) << expanded;
        EXPECT_FALSE(Has(expanded, "SYSTEM-A")) << expanded;
        EXPECT_TRUE(Has(expanded, "01 SYSTEM-N PIC X.")) << expanded;
        EXPECT_EQ(job.GetMissingCount(), 0);
        EXPECT_EQ(shell.GetLevelCount(STDMSG_WARNING) + shell.GetLevelCount(STDMSG_ERROR), 0) << jobtest::Messages();
    }
    shell.ResetForRun();
    {
        CJobPreprocess job(1);
        ASSERT_EQ(Run(job), KIVJOB_SUCCESS);
        EXPECT_EQ(shell.GetLevelCount(STDMSG_ERROR), 0) << jobtest::Messages();
        EXPECT_EQ(shell.GetLevelCount(STDMSG_WARNING), 2) << jobtest::Messages();
    }
    shell.ResetForRun();
    project.Write("Copy/CPYA.cpy", "\x01\x02\x03 not a copybook\n");
    CJobPreprocess job(2);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS);
    const std::string messages = jobtest::Messages();
    EXPECT_EQ(shell.GetLevelCount(STDMSG_ERROR), 2) << messages;
    EXPECT_TRUE(Has(messages, "Preprocessing failed on 'PROG1.cbl'!")) << messages;
    EXPECT_TRUE(Has(messages, "CPYA.cpy' is no text file (byte 0x01 at line 1, column 1)")) << messages;
    EXPECT_TRUE(project.Exists("Expanded/PROG1.cbl"));
}

TEST_F(JobPreprocessTest, ReportsListMissingIncludesTreesAndUsage)
{
    CJobPreprocess job(2);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS);
    EXPECT_EQ(job.GetMissingCount(), 1); // NOWHERE and nowhere are one name
    const std::string prod = project.GetPathOption(CJobTestProject::Prod()).GetPath().Str();

    const std::string mir = project.Read("Logging/Cobol_MIR.txt");
    const std::string mirHead = "Report: MI (Missing Includes)\n\nOption name: 'Sources'\nSource path: '" + prod +
                                "Sources\\'\n\nNumber of missing includes: 1\n\n[Missing Includes]\n";
    EXPECT_EQ(mir.substr(0, mirHead.size()), mirHead) << mir;
    EXPECT_TRUE(Has(mir, "\n\n[Logging]\n")) << mir;
    EXPECT_TRUE(Has(mir.substr(mir.find("[Logging]")), "NOWHERE")) << mir;

    const std::string itr = project.Read("Logging/Cobol_ITR.txt");
    const std::string itrHead = "Report: IT (Include Tree)\n\nOption name: 'Sources'\nSource path: '" + prod +
                                "Sources\\'\nNumber of sources: 2\n\n[Include Trees]\n";
    EXPECT_EQ(itr.substr(0, itrHead.size()), itrHead) << itr;
    EXPECT_TRUE(Has(itr, "   Sources\\PROG1.cbl\n      Copy\\CPYA.cpy\n\n")) << itr;
    EXPECT_TRUE(Has(itr, "   Sources\\sub\\PROG2.cbl\n      Copy\\CPYA.cpy\n      Copy\\CPYA.cpy\n\n")) << itr;

    const std::string iur = project.Read("Logging/Cobol_IUR.txt");
    const std::string expected = "Report: IU (Include Usage)\n\nOption names:\n   'Copybooks'\n   'More Copybooks'\n"
                                 "Include paths:\n   '" +
                                 prod + "Copy\\'\n   '" + prod +
                                 "Copy2\\'\n"
                                 "Include counts:\n   2\n   1\n\n"
                                 "Total number of includes: 3\nTotal number of used includes: 1\n"
                                 "Total number of ununsed includes: 2\n\n[Relative Path];[Usage Count]\n";
    ASSERT_EQ(iur.substr(0, expected.size()), expected) << iur;
    const std::string rows = iur.substr(expected.size());
    EXPECT_TRUE(Has(rows, "\"Copy\\CPYA.cpy\";3\n")) << rows;
    EXPECT_TRUE(Has(rows, "\"Copy\\deep\\CPYB.cpy\";0\n")) << rows;
    EXPECT_TRUE(Has(rows, "\"Copy2\\CPYC.cpy\";0\n")) << rows;

    const std::string messages = jobtest::Messages();
    // The console names the source in the host's form.
    EXPECT_TRUE(Has(messages, "Preprocessing failed on 'sub/PROG2.cbl'!")) << messages;
    EXPECT_TRUE(Has(messages, "Missing includes report -> 'Cobol_MIR.txt'")) << messages;
    EXPECT_TRUE(Has(messages, "Include usage report -> 'Cobol_IUR.txt'")) << messages;
}

// FormatIncludeTree prints a tree from any node on, at the level given, as
// the tree report does, and counts each name in the first element of the
// include set that matches it without regard to case.
TEST_F(JobPreprocessTest, FormatIncludeTreePrintsTheReportLinesFromANode)
{
    CJobPreprocess job(1);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
    const CStdPath base = project.GetPathOption(CJobTestProject::Prod());
    CStdPath mapPath = project.Dir("Maps/sub");
    mapPath.SetFileName("PROG2.ixm");
    CQuarnIndexMap map;
    map.SetBasePath(base);
    ASSERT_TRUE(map.Import(mapPath));
    CQuarnIncludeTree tree;
    map.GetIncludeTree(tree);

    CStdArray<CStdString> includes;
    CStdArray<int> counts;
    for (const char* name : {"Copy\\deep\\CPYB.cpy", "copy\\cpya.CPY", "Copy\\CPYA.cpy"})
    {
        includes.Add(CStdString(name));
        counts.Add(0);
    }
    const std::string all =
        CJobPreprocess::FormatIncludeTree(tree, tree.GetRoot(), 0, base, includes, counts).GetString();
    EXPECT_EQ(all, "   Sources\\sub\\PROG2.cbl\n      Copy\\CPYA.cpy\n      Copy\\CPYA.cpy\n");
    EXPECT_TRUE(Has(project.Read("Logging/Cobol_ITR.txt"), all + "\n"));
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 2);
    EXPECT_EQ(counts[2], 0);

    const int child = tree.FirstChild(tree.GetRoot());
    ASSERT_GE(child, 0);
    EXPECT_EQ(std::string(CJobPreprocess::FormatIncludeTree(tree, child, 2, base, includes, counts).GetString()),
              "         Copy\\CPYA.cpy\n         Copy\\CPYA.cpy\n");
    EXPECT_EQ(counts[1], 4);
}

// The include tree report reads the maps on the workers but reports them in
// path order: a map that cannot be read is warned about in its place and the
// others are listed as always.
// The tree report reads the index maps with a pool of its own; the job's
// file list (the sources) is announced once and its progress stays complete.
TEST_F(JobPreprocessTest, TheFileListIsAnnouncedOnceWhenTheTreeReportReadsTheMaps)
{
    CJobPreprocess job(2);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
    ASSERT_TRUE(project.Exists("Logging/Cobol_ITR.txt"));
    const std::string messages = jobtest::Messages();
    size_t announced = 0;
    for (size_t at = messages.find("Setting job '"); at != std::string::npos;
         at = messages.find("Setting job '", at + 1))
        ++announced;
    EXPECT_EQ(announced, 1u) << messages;
    EXPECT_TRUE(Has(messages, "' (2 files)...")) << messages;
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetFileCount(), 2);
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetProcessedFiles(), 2);
}

TEST_F(JobPreprocessTest, AnUnreadableMapIsWarnedAboutAndTheTreeReportGoesOn)
{
    project.Write("Maps/AAA.ixm", "not an index map");
    CJobPreprocess job(3);
    ASSERT_EQ(Run(job), KIVJOB_SUCCESS) << jobtest::Messages();
    const std::string messages = jobtest::Messages();
    EXPECT_TRUE(Has(messages, "Could not read 'AAA.ixm'!")) << messages;
    const std::string itr = project.Read("Logging/Cobol_ITR.txt");
    EXPECT_TRUE(Has(itr, "Number of sources: 3\n")) << itr;
    const size_t first = itr.find("   Sources\\PROG1.cbl\n      Copy\\CPYA.cpy\n\n");
    const size_t second = itr.find("   Sources\\sub\\PROG2.cbl\n");
    EXPECT_NE(first, std::string::npos) << itr;
    EXPECT_NE(second, std::string::npos) << itr;
    EXPECT_LT(first, second) << itr;
}

TEST_F(JobPreprocessTest, ReportsSwitchedOffWriteNoReportButDropTheScratchLog)
{
    CJobPreprocess job(2);
    ASSERT_EQ(Run(job, false), KIVJOB_SUCCESS);
    EXPECT_FALSE(project.Exists("Logging/Cobol_MIR.txt"));
    EXPECT_FALSE(project.Exists("Logging/Cobol_ITR.txt"));
    EXPECT_FALSE(project.Exists("Logging/Cobol_IUR.txt"));
    EXPECT_FALSE(project.Exists("Logging/PreLogging.txt"));
    EXPECT_TRUE(project.Exists("Expanded/PROG1.cbl"));
}

TEST_F(JobPreprocessTest, EmptySourceFolderIsAWarningAndThreadCountZeroAnError)
{
    {
        CJobPreprocess job(0);
        EXPECT_EQ(Run(job), KIVJOB_ERROR);
        EXPECT_TRUE(Has(jobtest::Messages(), "Thread count 0 is not valid!")) << jobtest::Messages();
        EXPECT_FALSE(project.Exists("Logging/Cobol_MIR.txt"));
    }
    std::filesystem::remove_all(project.temp / "Sources");
    std::filesystem::create_directories(project.temp / "Sources");
    CJobPreprocess job(2);
    EXPECT_EQ(Run(job), KIVJOB_SUCCESS);
    EXPECT_TRUE(Has(jobtest::Messages(), "Nothing to do!"));
    EXPECT_FALSE(project.Exists("Logging/Cobol_MIR.txt"));
}

TEST_F(JobPreprocessTest, MissingGrammarFailsTheJob)
{
    CJobPreprocess job(2);
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    CStdArray<CKivOptionPath> includes;
    job.SetGroups(CJobTestProject::Sources(), includes, CJobTestProject::Expanded(), CJobTestProject::IndexMaps(),
                  CJobTestProject::Logging());
    job.SetUp(languages, project.GetPathOption(CJobTestProject::Prod()), true);
    // The parser file names the job tests' own mini grammar, not the
    // preprocessor's: the preprocessor cannot be made from it.
    project.SetParserFileText(CJobTestProject::Sources(), CStdString((project.temp.Path() + "/none/x.xml").c_str()));
    EXPECT_EQ(job.Run(), KIVJOB_ERROR);
    EXPECT_TRUE(Has(jobtest::Messages(), "Preprocessor creation failed ('x.xml')!")) << jobtest::Messages();
}

// The settings taken from an array option: one property per element, named
// by one sub-option and valued by the other, the last of equal names winning.
TEST_F(JobPreprocessTest, SettingsComeFromTheElementsOfAnArrayOption)
{
    const CKivOptionPath defines = project.AddGroup("\\", "Defines", true);
    ASSERT_FALSE(defines.IsEmpty());
    for (const char* name : {"Name", "Value"})
    {
        CKivOption option;
        option.SetString(name, "");
        ASSERT_FALSE(project.AddOption(defines, option, false).IsEmpty()) << name;
    }
    const char* const elements[][2] = {{"LEVEL", "2"}, {"MODE", "batch"}, {"LEVEL", "3"}};
    project.SetArrayCount(defines, 3);
    for (int i = 0; i < 3; ++i)
    {
        project.SetStringOption(defines.WithArrayIndex(i) + CKivOptionPath("Name"), elements[i][0]);
        project.SetStringOption(defines.WithArrayIndex(i) + CKivOptionPath("Value"), elements[i][1]);
    }
    CJobPreprocess job(1);
    ASSERT_TRUE(job.Init(&project, CJobTestProject::Switch(), -1));
    CStdPropValueTable earlier;
    earlier.SetValue("OLD", "x");
    job.SetSettings(earlier);
    job.SetSettings(defines, "Name", "Value");
    const CStdPropValueTable& settings = job.GetSettings();
    ASSERT_EQ(settings.GetCount(), 2);
    CStdString name, value;
    ASSERT_TRUE(settings.GetAt(0, name, value));
    EXPECT_EQ(name, "LEVEL");
    EXPECT_EQ(value, "3");
    ASSERT_TRUE(settings.GetAt(1, name, value));
    EXPECT_EQ(name, "MODE");
    EXPECT_EQ(value, "batch");

    project.SetArrayCount(defines, 0);
    job.SetSettings(defines, "Name", "Value");
    EXPECT_EQ(job.GetSettings().GetCount(), 0);
}

// The tree report takes the include trees of the maps written in the run
// from the workers and reads only the other maps found in the folder (one
// left from an earlier run, one that is no map, one that two sources wrote).
// Its text and the usage counts come out as when every map is read back
// (the job's report functions called after the run read every map), with
// the production folder as base path and with a base path that the include
// folders lie outside of.
TEST_F(JobPreprocessTest, TreesKeptFromTheRunGiveTheSameReportsAsReadingEveryMap)
{
    project.Write("Copy/CPYN.cpy", Cobol("       01 N PIC X.") + Cobol("    COPY CPYB.") + Cobol("    COPY NOWHERE."));
    project.Write("Sources/sub/deeper/PROG3.cbl", Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. PROG3.") +
                                                      Cobol("DATA DIVISION.") + Cobol("WORKING-STORAGE SECTION.") +
                                                      Cobol("    COPY CPYN.") + Cobol("    COPY cpya.") +
                                                      Cobol("    COPY CPYC."));
    project.Write("Copy2/PROG4.cbl", Cobol("IDENTIFICATION DIVISION.") + Cobol("PROGRAM-ID. PROG4.") +
                                         Cobol("DATA DIVISION.") + Cobol("WORKING-STORAGE SECTION.") +
                                         Cobol("    COPY CPYN."));
    // Two sources whose maps are one file. Which of them writes it last
    // depends on the workers' timing; both include CPYN, so the usage of
    // CPYB does not.
    project.Write("Sources/TWICE.cbl",
                  Cobol("IDENTIFICATION DIVISION.") + Cobol("    COPY CPYA.") + Cobol("    COPY CPYN."));
    project.Write("Sources/TWICE.cob", Cobol("IDENTIFICATION DIVISION.") + Cobol("    COPY CPYN."));

    const struct
    {
        const char* name;
        CStdPath base;
        const char* nested; // a nested inclusion as the tree report shows it
    } cases[] = {
        {"production folder", project.GetPathOption(CJobTestProject::Prod()),
         "      Copy\\CPYN.cpy\n         Copy\\deep\\CPYB.cpy\n"},
        {"sources folder", project.Dir("Sources"), "      ..\\Copy\\CPYN.cpy\n         ..\\Copy\\deep\\CPYB.cpy\n"},
    };
    const auto setUp = [&](CJobPreprocess& job, const CStdPath& base) {
        SetUpJob(job, base, true, {CJobTestProject::Copybooks2()});
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(project.temp / "Maps");
        // A map of an earlier run whose source is no source of this one.
        project.Write("Sources/OLD.cbl", Cobol("IDENTIFICATION DIVISION.") + Cobol("    COPY CPYN."));
        project.SetExcludeFilter(CJobTestProject::Sources(), CStdString());
        {
            CJobPreprocess earlier(2);
            setUp(earlier, c.base);
            ASSERT_EQ(earlier.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
            ASSERT_TRUE(project.Exists("Maps/OLD.ixm"));
        }
        project.SetExcludeFilter(CJobTestProject::Sources(), CStdString("OLD.cbl"));
        project.Write("Maps/AAA.ixm", "not an index map");
        CKivRunTimeInfo::GetShell().ResetForRun();

        CJobPreprocess job(3);
        setUp(job, c.base);
        ASSERT_EQ(job.Run(), KIVJOB_SUCCESS) << jobtest::Messages();
        const std::string kept = project.Read("Logging/Cobol_ITR.txt");
        const std::string keptUsage = project.Read("Logging/Cobol_IUR.txt");
        // OLD, AAA and TWICE are read; the five others were kept.
        EXPECT_EQ(job.GetImportedMapCount(), 3);
        EXPECT_TRUE(Has(kept, "Number of sources: 8\n")) << kept;
        EXPECT_TRUE(Has(kept, c.nested)) << kept;
        EXPECT_TRUE(Has(kept, "PROG4.cbl\n" + std::string(c.nested))) << kept;
        EXPECT_TRUE(Has(kept, "OLD.cbl\n" + std::string(c.nested))) << kept;
        EXPECT_TRUE(Has(jobtest::Messages(), "Could not read 'AAA.ixm'!")) << jobtest::Messages();

        CStdArray<CStdString> names;
        CStdArray<int> counts;
        ASSERT_EQ(job.WriteIncludeTreeReport(names, counts), KIVJOB_SUCCESS);
        ASSERT_EQ(job.WriteIncludeUsageReport(names, counts), KIVJOB_SUCCESS);
        EXPECT_EQ(job.GetImportedMapCount(), 8);
        EXPECT_EQ(project.Read("Logging/Cobol_ITR.txt"), kept);
        EXPECT_EQ(project.Read("Logging/Cobol_IUR.txt"), keptUsage);
        // Included by PROG3, PROG4, the TWICE source whose map was written
        // last and OLD, each through CPYN.
        EXPECT_TRUE(Has(keptUsage, "Copy\\deep\\CPYB.cpy\";4\n")) << keptUsage;

        // Cancelled: no tree report.
        std::filesystem::remove(project.temp / "Logging/Cobol_ITR.txt");
        CKivRunTimeInfo::GetShell().RequestCancel();
        EXPECT_EQ(job.WriteIncludeTreeReport(names, counts), KIVJOB_CANCELLED);
        EXPECT_FALSE(project.Exists("Logging/Cobol_ITR.txt"));
        CKivRunTimeInfo::GetShell().ResetShell();
        CKivRunTimeInfo::GetShell().StartApplication(1);
    }
}
