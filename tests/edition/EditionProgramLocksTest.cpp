// End-to-end: the client program on a copy of the sample where links and
// other runs stand in the way of its output folders, their lock files, the
// folders moved aside, the card files and the database file. Whatever is
// there, no source and no file outside the output folders changes, and a
// run that is refused says what refused it.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

#include "tests/common/FileTestUtil.h"
#include "tests/common/WaitTestUtil.h"
#include "tests/edition/EditionRunTestUtil.h"

namespace {

namespace fs = std::filesystem;
using edition_test::RunSample;
using edition_test::SProgramRun;

const char kConvertJcl[] = "card files of \\Jobs\\Conversion\\Convert JCL\\";

// The sources of the copy's portfolio (every input folder), file by file.
std::map<std::string, std::string> Sources(const fs::path& portfolio)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(portfolio))
    {
        const std::string name = entry.path().filename().string();
        if (entry.is_directory() && name.rfind("1.", 0) == 0)
            for (auto& [file, bytes] : migrix_test::ReadFolder(entry.path()))
                files[name + "/" + file] = bytes;
    }
    return files;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// A job with an e-mail step whose in-stream data goes to a card file, and
// the database jobs off (they have nothing to do with the cards).
void AddMailJob(const fs::path& portfolio)
{
    ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.3 - JCL Jobs" / "MAILJOB.jcl",
                                        "//MAILJOB  JOB (ACCT),'MAIL',CLASS=A\n//MAIL     EXEC PGM=IEBGENER\n"
                                        "//SYSPRINT DD SYSOUT=*\n//SYSUT1   DD DATA,DLM=$$\nHELO THERE\n$$\n"
                                        "//SYSUT2   DD SYSOUT=(A,SMTPD)\n//SYSIN    DD DUMMY\n"));
    for (const char* job : {"Dump", "Upload", "Enhance"})
        edition_test::SetProjectSwitch(portfolio, job, false);
}

} // namespace

// A link named like the lock file in an output folder, or a file of that
// name with another name elsewhere, is not followed: the source it leads to
// keeps its bytes and the run is refused, naming the lock file; alone in
// the folder it makes the folder one that is not empty.
TEST(EditionProgramLocks, ALinkNamedLikeTheLockFileIsRefusedAndTheSourceKept)
{
    const struct
    {
        const char* name;
        bool bHard;
        bool bMarked;
        const char* said;
    } cases[] = {
        {"a symbolic link in a marked folder", false, true, "' is not taken: it is a symbolic link"},
        {"a hard link in a marked folder", true, true, "' is not taken: it is a file with other names"},
        {"a symbolic link alone", false, false, "3 - Dump/ is not empty and this program did not write it"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        migrix_test::TempDir temp;
        std::map<std::string, std::string> before;
        const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
            const fs::path source = portfolio / "1.1 - COBOL Programs" / "batch" / "ACCTCALC.cbl";
            fs::create_directories(portfolio / "3 - Dump");
            if (c.bMarked)
            {
                ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "3 - Dump" / "VelderMigrix.marker", "m"));
            }
            if (c.bHard)
                fs::create_hard_link(source, portfolio / "3 - Dump" / "VelderMigrix.lock");
            else
                fs::create_symlink(source, portfolio / "3 - Dump" / "VelderMigrix.lock");
            before = Sources(portfolio);
        });
        const fs::path portfolio = temp / "samples" / "portfolio";
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_TRUE(Has(run.out, c.said)) << run.out;
        if (c.bMarked)
        {
            EXPECT_TRUE(Has(run.out, "Error [-] The lock file '" + portfolio.string() +
                                         "/3 - Dump/VelderMigrix.lock' of the folder '"))
                << run.out;
        }
        EXPECT_FALSE(Has(run.out, "Starting job")) << run.out;
        EXPECT_EQ(Sources(portfolio), before);
        EXPECT_FALSE(fs::exists(portfolio / "4 - Java Sources"));
    }
}

// A link named like a folder moved aside, leading to another project's
// output folder with its marker, is neither followed nor removed; a leftover
// is deleted without walking through a link in it; one whose process still
// runs is left to that process.
TEST(EditionProgramLocks, ALinkNamedLikeAFolderMovedAsideIsNotFollowed)
{
    migrix_test::TempDir temp;
    const fs::path other = temp / "other" / "3 - Dump";
    const std::string running = ".VelderMigrix-old-" + std::to_string(::getpid()) + "-1";
    const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
        ASSERT_TRUE(migrix_test::WriteBytes(other / "VelderMigrix.marker", "m"));
        ASSERT_TRUE(migrix_test::WriteBytes(other / "workspace.wsp", "the other project's"));
        ASSERT_TRUE(migrix_test::WriteBytes(temp / "kept" / "notes.txt", "mine"));
        fs::create_directory_symlink(other, portfolio / ".VelderMigrix-old-4194344-1");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / ".VelderMigrix-old-4194345-1" / "VelderMigrix.marker", "m"));
        fs::create_directory_symlink(temp / "kept", portfolio / ".VelderMigrix-old-4194345-1" / "F001");
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / running / "VelderMigrix.marker", "m"));
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / running / "A.mod", "a"));
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path portfolio = temp / "samples" / "portfolio";
    EXPECT_TRUE(fs::is_symlink(portfolio / ".VelderMigrix-old-4194344-1"));
    EXPECT_EQ(
        migrix_test::ReadFolder(other),
        (std::map<std::string, std::string>{{"VelderMigrix.marker", "m"}, {"workspace.wsp", "the other project's"}}));
    EXPECT_FALSE(fs::exists(fs::symlink_status(portfolio / ".VelderMigrix-old-4194345-1")));
    EXPECT_EQ(migrix_test::ReadFolder(temp / "kept"), (std::map<std::string, std::string>{{"notes.txt", "mine"}}));
    EXPECT_EQ(migrix_test::ReadBytes(portfolio / running / "A.mod"), "a");
}

// "4.1 - Cards" is an output folder of "Convert JCL": a link there into an
// input folder is refused before any job, the card files of a job that is
// gone go with the next run, and a folder of the user's is not written.
TEST(EditionProgramLocks, TheCardsFolderIsAnOutputFolderOfTheJclConversion)
{
    const std::string card = "\"HELO THERE\"";
    {
        SCOPED_TRACE("a link into an input folder");
        migrix_test::TempDir temp;
        std::map<std::string, std::string> before;
        const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
            AddMailJob(portfolio);
            fs::create_directory_symlink(portfolio / "1.3.3 - JCL Members", portfolio / "4.1 - Cards");
            before = Sources(portfolio);
        });
        const fs::path portfolio = temp / "samples" / "portfolio";
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_TRUE(Has(run.out, "Error [-] Output folder '" + portfolio.string() + "/4.1 - Cards/' of '" +
                                     kConvertJcl + "' is the input folder '" + portfolio.string() +
                                     "/1.3.3 - JCL Members/'"))
            << run.out;
        EXPECT_FALSE(Has(run.out, "Starting job")) << run.out;
        EXPECT_EQ(Sources(portfolio), before);
    }
    {
        SCOPED_TRACE("the cards of a job that is gone");
        migrix_test::TempDir temp;
        SProgramRun run = RunSample(temp, AddMailJob);
        const fs::path portfolio = temp / "samples" / "portfolio";
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_EQ(migrix_test::ReadBytes(portfolio / "4.1 - Cards" / "cards" / "Mailjob" / "MAIL_SYSUT1"), card);
        EXPECT_TRUE(fs::exists(portfolio / "4.1 - Cards" / "VelderMigrix.marker"));
        fs::remove(portfolio / "1.3 - JCL Jobs" / "MAILJOB.jcl");
        run = edition_test::FinishSample(temp, edition_test::StartSample(temp));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_FALSE(fs::exists(portfolio / "4.1 - Cards" / "cards" / "Mailjob"));
        EXPECT_TRUE(fs::exists(portfolio / "4.1 - Cards" / "VelderMigrix.marker"));
    }
    {
        SCOPED_TRACE("a folder of the user's");
        migrix_test::TempDir temp;
        const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
            AddMailJob(portfolio);
            ASSERT_TRUE(
                migrix_test::WriteBytes(portfolio / "4.1 - Cards" / "cards" / "Mailjob" / "MAIL_SYSUT1", "my own"));
        });
        const fs::path portfolio = temp / "samples" / "portfolio";
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        EXPECT_TRUE(Has(run.out, "Folder " + portfolio.string() +
                                     "/4.1 - Cards/ is not empty and this program did not write it"))
            << run.out;
        EXPECT_TRUE(Has(run.out, std::string("choose another folder for '") + kConvertJcl + "'")) << run.out;
        EXPECT_EQ(migrix_test::ReadBytes(portfolio / "4.1 - Cards" / "cards" / "Mailjob" / "MAIL_SYSUT1"), "my own");
        EXPECT_FALSE(fs::exists(portfolio / "4.1 - Cards" / "VelderMigrix.marker"));
    }
}

// Two projects that name one database file: while the first runs, the
// second is refused before any job, saying that another run holds the
// file; the first builds the database as it would alone and leaves no lock.
TEST(EditionProgramLocks, TwoProjectsNamingOneDatabaseFileDoNotBuildItAtOnce)
{
    migrix_test::TempDir temp;
    const fs::path started = temp / "started";
    const fs::path go = temp / "go";
    const fs::path second = temp / "samples" / "portfolio2";
    edition_test::CopySample(temp, [&](const fs::path& portfolio) {
        // The second project: a copy of the portfolio with its own output
        // folders, its database the first one's.
        fs::copy(portfolio, second, fs::copy_options::recursive);
        edition_test::SetProjectValue(second, "Database Server Name",
                                      "Driver=SQLite3;Database=" + portfolio.string() +
                                          "/6 - Database/WRZ_20191017_MF.db");
        // The first run waits in its patch command until the test lets it
        // go (at most the hang limit).
        edition_test::HoldInPatchCommand(portfolio, started, go);
    });
    const pid_t first = edition_test::StartSample(temp, "out1.txt", "err1.txt");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(migrix_test::WaitUntil([&] { return fs::exists(started); }))
        << "waited " << migrix_test::kHangLimit.count() << " s for the first run to reach its patch command";

    const fs::path portfolio = temp / "samples" / "portfolio";
    const SProgramRun refused = edition_test::FinishSample(
        temp, edition_test::StartSample(temp, "out2.txt", "err2.txt", "samples/portfolio2/project.xml"), "out2.txt",
        "err2.txt");
    EXPECT_EQ(refused.exitCode, 2) << refused.out << refused.err;
    EXPECT_TRUE(Has(refused.out, "Error [-] The database file '" + portfolio.string() +
                                     "/6 - Database/WRZ_20191017_MF.db' is in use by another run: process " +
                                     std::to_string(first) + " of the project '" +
                                     (portfolio / "project.xml").string() + "', started "))
        << refused.out;
    EXPECT_TRUE(Has(refused.out, "Error [-] No job is run: another run holds the database file of the project; run "
                                 "it again once that run has ended!\n"))
        << refused.out;
    EXPECT_FALSE(Has(refused.out, "Starting job")) << refused.out;
    EXPECT_FALSE(fs::exists(second / "6 - Database"));

    ASSERT_TRUE(migrix_test::WriteBytes(go, ""));
    const SProgramRun run = edition_test::FinishSample(temp, first, "out1.txt", "err1.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_TRUE(Has(run.out, "  Database: WRZ_20191017_MF (SQLite), rows:\n")) << run.out;
    EXPECT_EQ(migrix_test::ReadFolder(portfolio / "6 - Database").count("WRZ_20191017_MF.db-build"), 0u);
    EXPECT_FALSE(fs::exists(portfolio / "6 - Database" / "WRZ_20191017_MF.db-lock"));

    // Once the first has ended the second runs.
    const SProgramRun after = edition_test::FinishSample(
        temp, edition_test::StartSample(temp, "out2.txt", "err2.txt", "samples/portfolio2/project.xml"), "out2.txt",
        "err2.txt");
    EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
    EXPECT_TRUE(Has(after.out, "  Database: WRZ_20191017_MF (SQLite), rows:\n")) << after.out;
}
