// End-to-end: the client program on a copy of the sample, given what a
// careless user, a second run or a fault of the machine gives it. Whatever
// happens, no file of the portfolio or of another program is lost or
// changed, and the run ends with an error that names what it refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/common/FileTestUtil.h"
#include "tests/common/WaitTestUtil.h"
#include "tests/database/DbTestUtil.h"
#include "tests/edition/EditionRunTestUtil.h"

namespace {

namespace fs = std::filesystem;
using edition_test::RunSample;
using edition_test::SProgramRun;

// Replaces the first occurrence of from in the copy's project file.
void ReplaceInProject(const fs::path& portfolio, const std::string& from, const std::string& to)
{
    const fs::path file = portfolio / "project.xml";
    std::string text = migrix_test::ReadBytes(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    ASSERT_TRUE(migrix_test::WriteBytes(file, text));
}

// The line (from 1) of the copy's project file that holds the text.
int LineOf(const fs::path& portfolio, const std::string& text)
{
    const std::string all = migrix_test::ReadBytes(portfolio / "project.xml");
    const size_t at = all.find(text);
    return at == std::string::npos ? 0 : 1 + static_cast<int>(std::count(all.begin(), all.begin() + at, '\n'));
}

// A switch written "no", "OFF" or "0", as a hand-edited project file says
// it, switches its job off: the job is skipped, the run ends with 0 and the
// file is not said to miss the option.
TEST(EditionProgramBadInput, ASwitchWrittenNoOffOrZeroSkipsItsJob)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        ReplaceInProject(portfolio, "<option name=\"Enhance\" type=\"boolean\" value=\"true\"/>",
                         "<option name=\"Enhance\" type=\"boolean\" value=\"no\"/>");
        ReplaceInProject(portfolio, "<option name=\"Convert COBOL\" type=\"boolean\" value=\"true\"/>",
                         "<option name=\"Convert COBOL\" type=\"boolean\" value=\"OFF\"/>");
        ReplaceInProject(portfolio, "<option name=\"Convert BMS\" type=\"boolean\" value=\"true\"/>",
                         "<option name=\"Convert BMS\" type=\"boolean\" value=\"0\"/>");
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* job : {"Enhance", "Convert COBOL", "Convert BMS"})
    {
        EXPECT_NE(run.summary.find(std::string("Skipping job '") + job + "'..."), std::string::npos) << job;
        EXPECT_EQ(run.summary.find(std::string("Starting job '") + job + "'..."), std::string::npos) << job;
    }
    EXPECT_EQ(run.out.find("does not match the options"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Missing options"), std::string::npos) << run.out;
}

// A project file with an element that is no option, or a switch whose value
// is no Boolean, is not opened: the error names the element or the option
// with its line, no job runs and the run ends with 2.
TEST(EditionProgramBadInput, AnUnknownElementOrAnUnreadableSwitchIsRefusedWithItsLine)
{
    const struct
    {
        const char* from;
        const char* to;
        const char* said; // after "Could not import option tree! Line <n>: "
    } cases[] = {
        {"<option name=\"Dump\" type=\"boolean\" value=\"true\"/>",
         "<colour value=\"red\"/>\n<option name=\"Dump\" type=\"boolean\" value=\"true\"/>",
         "the element 'colour' is not an 'option' element (<option name=\"...\" type=\"...\">)."},
        {"<option name=\"Enhance\" type=\"boolean\" value=\"true\"/>",
         "<option name=\"Enhance\" type=\"boolean\" value=\"maybe\"/>",
         "the option '\\Jobs\\Uploading\\Enhance\\' has the value 'maybe', which is no Boolean value (true or false, "
         "yes or no, on or off, 1 or 0)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.to);
        migrix_test::TempDir temp;
        int nLine = 0;
        const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
            ReplaceInProject(portfolio, c.from, c.to);
            const std::string to = c.to;
            nLine = LineOf(portfolio, to.substr(0, to.find('\n')));
        });
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        const std::string file = (temp / "samples" / "portfolio" / "project.xml").string();
        const std::string said = "File Open Error ('" + file + "'): Could not import option tree! Line " +
                                 std::to_string(nLine) + ": " + c.said + "\n";
        EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
        EXPECT_FALSE(fs::exists(temp / "samples" / "portfolio" / "3 - Dump"));
    }
}

// Two output folders set to one folder, or one inside another that its job
// empties: the run is refused before any job (exit code 2), each clash an
// error naming both folders and their options; no output folder is made.
TEST(EditionProgramBadInput, TwoOutputFoldersOnOneFolderAreRefusedBeforeAnyJob)
{
    const std::string dump = "\\Input/Output\\General\\Dump\\Dump Directory\\";
    const std::string conversion = "\\Input/Output\\General\\Dump Conversion\\Dump Conversion Directory\\";
    const struct
    {
        const char* from;
        const char* to;
        const char* first;  // "<folder> of <option>" of the first folder named
        const char* clash;  // " is the output folder " or " lies inside the output folder "
        const char* second; // and of the second
    } cases[] = {
        {"value=\"3.1 - Dump Conversion\\\"", "value=\"3 - Dump\\\"", "3 - Dump/' of '{dump}'", "is",
         "3 - Dump/' of '{conv}'"},
        {"value=\"2.1.1 - COBOL Index Maps\\\"", "value=\"2.1 - COBOL Expanded\\\"",
         "2.1 - COBOL Expanded/' of '\\Input/Output\\COBOL\\COBOL Expanded\\COBOL Expanded Directory\\'", "is",
         "2.1 - COBOL Expanded/' of '\\Input/Output\\COBOL\\COBOL Index Maps\\COBOL Index Maps Directory\\'"},
        {"value=\"4 - Java Sources\\\"", "value=\"3 - Dump\\\"", "3 - Dump/' of '{dump}'", "is",
         "3 - Dump/' of '\\Output\\Java\\Sources\\Sources Directory\\'"},
        {"value=\"2.3 - JCL Expanded\\\"", "value=\"2.1 - COBOL Expanded\\\"",
         "2.1 - COBOL Expanded/' of '\\Input/Output\\COBOL\\COBOL Expanded\\COBOL Expanded Directory\\'", "is",
         "2.1 - COBOL Expanded/' of '\\Input/Output\\JCL\\JCL Expanded\\JCL Expanded Directory\\'"},
        // The models of the conversion inside the workspace, which the
        // model jobs' run empties.
        {"value=\"3.1 - Dump Conversion\\\"", "value=\"3 - Dump\\Conversion\\\"", "3 - Dump/Conversion/' of '{conv}'",
         "lies inside", "3 - Dump/' of '{dump}', which is emptied"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.to);
        migrix_test::TempDir temp;
        const SProgramRun run =
            RunSample(temp, [&](const fs::path& portfolio) { ReplaceInProject(portfolio, c.from, c.to); });
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        const fs::path portfolio = temp / "samples" / "portfolio";
        std::string said = "Error [-] Output folder '" + portfolio.string() + "/" + c.first + " " + c.clash +
                           " the output folder '" + portfolio.string() + "/" + c.second + "!\n";
        for (const auto& [from, to] : {std::pair<std::string, std::string>("{dump}", dump), {"{conv}", conversion}})
            for (size_t at = said.find(from); at != std::string::npos; at = said.find(from))
                said.replace(at, from.size(), to);
        EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
        EXPECT_NE(run.summary.find("Stopped (warnings: "), std::string::npos);
        for (const char* folder : {"2.1 - COBOL Expanded", "3 - Dump", "3.1 - Dump Conversion", "4 - Java Sources"})
            EXPECT_FALSE(fs::exists(portfolio / folder)) << folder;
    }
}

// What a run killed while it emptied or deleted an output folder leaves
// beside the folder is deleted by the next run, also one that empties
// nothing: a folder moved aside with its marker, or one that holds no file
// at all. A folder of a name like it that holds the user's files is kept.
TEST(EditionProgramBadInput, WhatAKilledRunLeftMovedAsideIsDeletedByTheNextRun)
{
    const struct
    {
        const char* entry; // below the portfolio; a trailing '/' makes a folder
        bool bDeleted;
    } cases[] = {
        {".VelderMigrix-old-4194342-1/", true},
        {".VelderMigrix-old-4194342-2/F001/batch/", true},
        {".VelderMigrix-old-4194342-3/VelderMigrix.marker", true},
        {".VelderMigrix-old-4194342-3/COBOL/batch/ACCTCALC.cbl.mod", true},
        {".VelderMigrix-old-4194342-4/notes.txt", false},
        {".VelderMigrix-old-mine/", false},
    };
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
        for (const auto& c : cases)
        {
            const std::string entry = c.entry;
            if (entry.back() == '/')
                fs::create_directories(portfolio / entry);
            else
                ASSERT_TRUE(migrix_test::WriteBytes(portfolio / entry, "x"));
        }
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path portfolio = temp / "samples" / "portfolio";
    for (const auto& c : cases)
    {
        const std::string entry = c.entry;
        EXPECT_EQ(fs::exists(portfolio / entry.substr(0, entry.find('/'))), !c.bDeleted) << entry;
    }
    EXPECT_EQ(migrix_test::ReadBytes(portfolio / ".VelderMigrix-old-4194342-4/notes.txt"), "x");
    // Nor does the run leave any of its own.
    int nAside = 0;
    for (const auto& entry : fs::directory_iterator(portfolio))
        nAside += entry.path().filename().string().rfind(".VelderMigrix-old-", 0) == 0 ? 1 : 0;
    EXPECT_EQ(nAside, 2);
}

// A second run of the project, or a run of another project over the same
// output folders, while a first one runs: refused before any job (exit code
// 2), naming the folders and the process and project that hold them; the
// first run ends as it would have alone, and leaves no lock behind.
TEST(EditionProgramBadInput, ASecondRunOverTheSameOutputFoldersIsRefusedAndTheFirstGoesOn)
{
    migrix_test::TempDir temp;
    const fs::path started = temp / "started";
    const fs::path go = temp / "go";
    // The first run waits in its patch command until the test lets it go
    // (at most the hang limit).
    edition_test::CopySample(temp, [&](const fs::path& portfolio) {
        edition_test::HoldInPatchCommand(portfolio, started, go);
        fs::copy_file(portfolio / "project.xml", portfolio / "other.xml");
    });
    const pid_t first = edition_test::StartSample(temp, "out1.txt", "err1.txt");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(migrix_test::WaitUntil([&] { return fs::exists(started); }))
        << "waited " << migrix_test::kHangLimit.count() << " s for the first run to reach its patch command";

    const fs::path portfolio = temp / "samples" / "portfolio";
    for (const char* project : {"project.xml", "other.xml"})
    {
        SCOPED_TRACE(project);
        const std::string file = "samples/portfolio/" + std::string(project);
        const SProgramRun second = edition_test::FinishSample(
            temp, edition_test::StartSample(temp, "out2.txt", "err2.txt", file), "out2.txt", "err2.txt");
        EXPECT_EQ(second.exitCode, 2) << second.out << second.err;
        const std::string held = "Error [-] Folder '" + portfolio.string() +
                                 "/3 - Dump/' of '\\Input/Output\\General\\Dump\\Dump Directory\\' is in use by "
                                 "another run: process " +
                                 std::to_string(first) + " of the project '" + (portfolio / "project.xml").string() +
                                 "', started ";
        EXPECT_NE(second.out.find(held), std::string::npos) << held << "\n" << second.out;
        EXPECT_NE(second.out.find("Error [-] No job is run: another run holds an output folder of the project; run "
                                  "it again once that run has ended!\n"),
                  std::string::npos)
            << second.out;
        EXPECT_EQ(second.out.find("Starting job"), std::string::npos) << second.out;
    }

    ASSERT_TRUE(migrix_test::WriteBytes(go, ""));
    const SProgramRun run = edition_test::FinishSample(temp, first, "out1.txt", "err1.txt");
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("  Database: WRZ_20191017_MF (SQLite), rows:\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("    COBOL: 4 built, 0 failed\n"), std::string::npos) << run.out;
    for (const auto& entry : fs::recursive_directory_iterator(portfolio))
        EXPECT_NE(entry.path().filename(), "VelderMigrix.lock") << entry.path();
}

// Two sources of one folder with the same PROGRAM-ID would make one class
// file: the first in the run's order (ACCTCAL2 before ACCTCALC) keeps it,
// the second's class is not written, and "Produce Java" fails with an error
// naming both sources (exit code 2).
TEST(EditionProgramBadInput, TwoSourcesWithOneProgramIdAreAnErrorAndTheFirstKeepsItsClass)
{
    migrix_test::TempDir temp;
    const SProgramRun run = RunSample(temp, [](const fs::path& portfolio) {
        const fs::path folder = portfolio / "1.1 - COBOL Programs" / "batch";
        std::string text = migrix_test::ReadBytes(folder / "ACCTCALC.cbl");
        // The copy says something else, so that its class tells itself apart.
        const size_t at = text.find("MAIN-LOGIC.");
        ASSERT_NE(at, std::string::npos);
        text.insert(text.find('\n', at) + 1, "           DISPLAY 'FROM ACCTCAL2'\n");
        ASSERT_TRUE(migrix_test::WriteBytes(folder / "ACCTCAL2.cbl", text));
    });
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    const fs::path portfolio = temp / "samples" / "portfolio";
    // Every path named as the host writes it.
    const std::string expanded = (portfolio / "2.1 - COBOL Expanded" / "batch").string();
    const std::string said = "Error [15] '" + expanded + "/ACCTCAL2.cbl' and '" + expanded +
                             "/ACCTCALC.cbl' both become the class 'com.velder.sample.batch.Acctcalc': '" +
                             (portfolio / "4 - Java Sources" / "com" / "velder" / "sample" / "batch").string() +
                             "/Acctcalc.java' is not written again!";
    EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
    EXPECT_NE(run.summary.find("Stopping job 'Produce Java'..."), std::string::npos) << run.summary;
    EXPECT_EQ(run.out.find("writes over the file of the same name"), std::string::npos) << run.out;
    const std::string java = migrix_test::ReadBytes(portfolio / "4 - Java Sources" / "com" / "velder" / "sample" /
                                                    "batch" / "Acctcalc.java");
    EXPECT_NE(java.find("FROM ACCTCAL2"), std::string::npos) << java;
}

// A database file of the user's where the project's embedded database goes:
// "Upload" refuses it before a byte of it is written, naming it; the run
// fails (exit code 2) and the file is as it was.
TEST(EditionProgramBadInput, AUsersDatabaseFileAtTheDatabasesPathIsNotWritten)
{
    migrix_test::TempDir temp;
    const fs::path file = temp / "samples" / "portfolio" / "6 - Database" / "WRZ_20191017_MF.db";
    std::string before;
    const SProgramRun run = RunSample(temp, [&](const fs::path&) {
        fs::create_directories(file.parent_path());
        ASSERT_NO_FATAL_FAILURE(dbtest::WriteUsersDatabase(file.string()));
        before = migrix_test::ReadBytes(file);
    });
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    const std::string said = "] The database file '" + file.string() + "' was not created by this program";
    EXPECT_NE(run.out.find(said), std::string::npos) << said << "\n" << run.out;
    EXPECT_TRUE(migrix_test::ReadBytes(file) == before) << "the file was written";
    for (const char* suffix : {"-wal", "-shm", "-journal", "-build"})
        EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
}

// A link at a name the run writes, made by a careless user or a hostile
// one: a symbolic link or another name (a hard link) of a source of the
// project or of a file outside it, at a card file, at a report of the
// logging folder, at an export of the query script and at the summary
// written beside the project (the program's own folder taking none). The
// run puts its file in place of the link and ends as it would without the
// links; every file a link reached keeps its bytes.
TEST(EditionProgramBadInput, ALinkAtANameTheRunWritesIsReplacedNotWrittenThrough)
{
    const char* const names[] = {
        "4.1 - Cards/cards/Mailjob/MAIL_SYSUT1",
        "9 - Logging/COBOL_MIR.txt",
        "9 - Logging/COBOL_ITR.txt",
        "9 - Logging/Sources.csv",
        "VelderMigrix.out",
    };
    for (const bool hard : {false, true})
    {
        SCOPED_TRACE(hard ? "hard links" : "symbolic links");
        migrix_test::TempDir temp;
        std::map<fs::path, std::string> kept; // every file a link reaches, with its bytes
        edition_test::CopySample(temp, [&](const fs::path& portfolio) {
            // The program's folder takes no summary: it goes beside the project.
            fs::create_directories(temp / "bin" / "VelderMigrix.out");
            // Marked as the program's own, as the cards' folder is once a run
            // has written it.
            // A job whose mail step's data goes to a card file.
            ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.3 - JCL Jobs" / "MAILJOB.jcl",
                                                "//MAILJOB  JOB (ACCT),'MAIL',CLASS=A\n//MAIL     EXEC PGM=IEBGENER\n"
                                                "//SYSPRINT DD SYSOUT=*\n//SYSUT1   DD DATA,DLM=$$\nHELO THERE\n$$\n"
                                                "//SYSUT2   DD SYSOUT=(A,SMTPD)\n//SYSIN    DD DUMMY\n"));
            fs::create_directories(portfolio / "4.1 - Cards");
            ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "4.1 - Cards" / "VelderMigrix.marker", ""));
            fs::create_directories(temp / "outside");
            int n = 0;
            for (const char* name : names)
            {
                // Every other one a source of the project, the rest files
                // outside it.
                const fs::path target = n % 2 == 0 ? portfolio / "1.1.1 - COBOL Copybooks" / "ACCTREC.cpy"
                                                   : temp / "outside" / ("kept" + std::to_string(n) + ".txt");
                if (n % 2 != 0)
                {
                    ASSERT_TRUE(migrix_test::WriteBytes(target, "a file of the user's\n"));
                }
                kept.emplace(target, migrix_test::ReadBytes(target));
                const fs::path at = portfolio / name;
                fs::create_directories(at.parent_path());
                if (hard)
                    fs::create_hard_link(target, at);
                else
                    fs::create_symlink(target, at);
                ++n;
            }
        });
        // Not FinishSample: the summary beside the program is a folder.
        const pid_t pid = edition_test::StartSample(temp);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string out = migrix_test::ReadBytes(temp / "out.txt");
        const std::string err = migrix_test::ReadBytes(temp / "err.txt");
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << out << err;
        for (const auto& [target, bytes] : kept)
            EXPECT_TRUE(migrix_test::ReadBytes(target) == bytes) << target << " was written through a link";
        const fs::path portfolio = temp / "samples" / "portfolio";
        for (const char* name : names)
        {
            SCOPED_TRACE(name);
            const fs::path at = portfolio / name;
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at)));
            EXPECT_EQ(fs::hard_link_count(at), 1u);
            EXPECT_FALSE(migrix_test::ReadBytes(at).empty());
        }
        EXPECT_EQ(migrix_test::ReadBytes(portfolio / "VelderMigrix.out").rfind("Tool: ", 0), 0u);
        EXPECT_NE(err.find("Summary written to " + (portfolio / "VelderMigrix.out").string()), std::string::npos)
            << err;
    }
}

// The summary that goes beside the project (the program's own folder taking
// none) never takes the place of a file the project reads: here the query
// script of that name. The script keeps its bytes and the console says why
// no summary was written.
TEST(EditionProgramBadInput, TheSummaryBesideTheProjectNeverReplacesAnInput)
{
    migrix_test::TempDir temp;
    const fs::path portfolio = temp / "samples" / "portfolio";
    const fs::path script = portfolio / "VelderMigrix.out";
    std::string before;
    edition_test::CopySample(temp, [&](const fs::path&) {
        fs::create_directories(temp / "bin" / "VelderMigrix.out");
        fs::copy_file(temp / "production" / "0.2 - Queries" / "Torva.sql", script);
        before = migrix_test::ReadBytes(script);
        edition_test::SetProjectValue(portfolio, "Queries", "VelderMigrix.out");
    });
    // Not FinishSample: the summary beside the program is a folder.
    const pid_t pid = edition_test::StartSample(temp);
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string err = migrix_test::ReadBytes(temp / "err.txt");
    EXPECT_TRUE(migrix_test::ReadBytes(script) == before) << "the query script was replaced";
    EXPECT_NE(err.find("The summary is not written to " + script.string() + ": that file is an input of the project."),
              std::string::npos)
        << err;
    EXPECT_EQ(err.find("Summary written to"), std::string::npos) << err;
}

// The summary of an earlier run goes when a run starts, but never a file of
// that name beside the program that the project reads: the project file
// itself, or its query script. The file keeps its bytes, the run goes on,
// and the summary is not written over it.
TEST(EditionProgramBadInput, AStartingRunNeverRemovesAnInputNamedLikeTheSummary)
{
    for (const bool bProjectFile : {true, false})
    {
        SCOPED_TRACE(bProjectFile ? "the project file" : "the query script");
        migrix_test::TempDir temp;
        const fs::path portfolio = temp / "samples" / "portfolio";
        const fs::path input = temp / "bin" / "VelderMigrix.out";
        std::string before;
        edition_test::CopySample(temp, [&](const fs::path&) {
            if (bProjectFile)
            {
                edition_test::SetProjectValue(portfolio, "Production Environment", portfolio.string() + "/");
                fs::copy_file(portfolio / "project.xml", input);
            }
            else
            {
                fs::copy_file(temp / "production" / "0.2 - Queries" / "Torva.sql", input);
                edition_test::SetProjectValue(portfolio, "Queries", input.string());
            }
            before = migrix_test::ReadBytes(input);
        });
        const std::string project = bProjectFile ? "bin/VelderMigrix.out" : "samples/portfolio/project.xml";
        const SProgramRun run =
            edition_test::FinishSample(temp, edition_test::StartSample(temp, "out.txt", "err.txt", project));
        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_FALSE(before.empty());
        EXPECT_TRUE(migrix_test::ReadBytes(input) == before) << "the input was removed or replaced";
        EXPECT_TRUE(fs::exists(portfolio / "4 - Java Sources" / "VelderMigrix.marker"));
        if (bProjectFile)
            EXPECT_NE(run.err.find("The summary is not written to " + input.string() +
                                   ": that file is an input of the project."),
                      std::string::npos)
                << run.err;
        else
            EXPECT_NE(run.err.find("Summary written to " + (portfolio / "VelderMigrix.out").string()),
                      std::string::npos)
                << run.err;
    }
}

// The embedded database's file named inside an input folder would be
// written among the sources, and the next run would read it as one: the run
// is refused before any job, naming the file and the folder, and nothing is
// written there.
TEST(EditionProgramBadInput, ADatabaseFileInAnInputFolderIsRefusedBeforeAnyJob)
{
    const struct
    {
        const char* database; // the value of "Database" in the connection string
        const char* folder;   // the input folder it lies in, below the portfolio
    } cases[] = {
        {"$proddir/1.1 - COBOL Programs/NEW.db", "1.1 - COBOL Programs"},
        {"$proddir/1.1 - COBOL Programs/batch/deeper/NEW.db", "1.1 - COBOL Programs"},
        {"file:$proddir/1.4 - DDL/NEW.db?cache=shared", "1.4 - DDL"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.database);
        migrix_test::TempDir temp;
        const SProgramRun run = RunSample(temp, [&](const fs::path& portfolio) {
            edition_test::SetProjectValue(portfolio, "Database Server Name",
                                          std::string("Driver=SQLite3;Database=") + c.database);
        });
        const fs::path portfolio = temp / "samples" / "portfolio";
        std::string file = c.database;
        file = file.substr(file.find("$proddir") + 8);
        file = file.substr(0, file.find('?'));
        const std::string said = "Error [-] Database file '" + portfolio.string() + file + "' of '";
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        const size_t at = run.out.find(said);
        ASSERT_NE(at, std::string::npos) << said << "\n" << run.out;
        const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
        EXPECT_NE(line.find("' lies in the input folder '" + (portfolio / c.folder).string() + "/' of '"),
                  std::string::npos)
            << line;
        EXPECT_EQ(run.summary.find("Starting job '"), std::string::npos) << run.summary;
        EXPECT_FALSE(fs::exists(portfolio / file.substr(1))) << file;
        EXPECT_FALSE(fs::exists(portfolio / (file.substr(1) + "-build"))) << file;
    }
}

// Under a limit of the file size (ulimit -f) that the workspace's larger
// models pass, the program is not ended by a signal: each write that fails
// for its size is an error naming its file, as for a full disk, and the run
// ends with its report and an exit code that says it failed.
TEST(EditionProgramBadInput, AFileSizeLimitMakesErrorsThatNameTheFilesNotASignal)
{
    migrix_test::TempDir temp;
    edition_test::CopySample(temp);
    const std::string program = temp / "bin" / "VelderMigrix";
    const std::string outPath = temp / "out.txt";
    const std::string errPath = temp / "err.txt";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        const rlimit limit{150000, 150000};
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0 || out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
            ::chdir(temp.Path().c_str()) != 0)
            ::_exit(126);
        char project[] = "samples/portfolio/project.xml";
        char* argv[] = {const_cast<char*>(program.c_str()), project, nullptr};
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    const std::string out = migrix_test::ReadBytes(outPath);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << "\n" << out;
    EXPECT_TRUE(WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 2) << WEXITSTATUS(status) << "\n" << out;
    const std::regex named(R"(Error \[[0-9-]+\] [^\n]*'[^'\n]*ACCTINQ[^'\n]*'[^\n]*File too large)");
    EXPECT_TRUE(std::regex_search(out, named)) << out;
    EXPECT_NE(out.find("\nRun report:\n"), std::string::npos) << out;
}

// The size up to which a snapshot keeps a file's bytes as they are.
constexpr std::size_t kWholeBytes = 1 << 20;

// Every file below the folder by its path relative to it, with its bytes,
// leaving out the folders (relative to it) that a run is meant to write.
std::map<std::string, std::string> FilesBesides(const fs::path& dir, const std::vector<std::string>& written)
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string relative = fs::relative(it->path(), dir).string();
        if (std::find(written.begin(), written.end(), relative) != written.end())
        {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file())
            continue;
        // A large file (the program's own copy) stands by its size and a
        // hash of its bytes, so two snapshots do not hold it twice.
        std::string bytes = migrix_test::ReadBytes(it->path());
        if (bytes.size() > kWholeBytes)
            bytes = std::to_string(bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>()(bytes));
        files[relative] = std::move(bytes);
    }
    return files;
}

// An output folder option with more parent steps than the project folder
// has levels names the folder the host finds ("/.." is "/"), as one with
// exactly as many does: that folder gets the whole output with its marker,
// the expanded sources reached that way still lie below the production
// environment, and nothing else changes, neither the working directory nor
// a folder beside the project.
TEST(EditionProgramBadInput, AnOutputFolderWithParentStepsPastTheRootIsTheFolderTheHostFinds)
{
    const struct
    {
        const char* value;  // the option's value in the sample's project file
        const char* target; // the folder it is set to, below the temporary folder
        const char* kind;   // the output that the folder gets
    } options[] = {{"4 - Java Sources\\", "beside/output", ".java"},
                   {"2.1 - COBOL Expanded\\", "samples/portfolio/2.1 - COBOL Expanded", ".cbl"}};
    for (const auto& option : options)
    {
        std::map<std::string, std::string> reference;
        for (const int nSurplus : {0, 1, 3})
        {
            SCOPED_TRACE(std::string(option.value) + " steps past the root: " + std::to_string(nSurplus));
            migrix_test::TempDir temp;
            const fs::path portfolio = temp / "samples" / "portfolio";
            const fs::path target = temp / option.target;
            std::map<std::string, std::string> before;
            edition_test::CopySample(temp, [&](const fs::path&) {
                ASSERT_TRUE(migrix_test::WriteBytes(temp / "beside" / "keep.txt", "the user's"));
                std::string value;
                for (const auto& name : fs::absolute(portfolio).relative_path())
                    value += name.empty() ? "" : "..\\";
                for (int i = 0; i < nSurplus; ++i)
                    value += "..\\";
                for (const auto& name : fs::absolute(target).relative_path())
                    value += name.string() + "\\";
                ReplaceInProject(portfolio, std::string("value=\"") + option.value + "\"", "value=\"" + value + "\"");
                before = FilesBesides(temp.Path(), {"samples/portfolio"});
            });
            const SProgramRun run = edition_test::FinishSample(temp, edition_test::StartSample(temp));
            EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
            EXPECT_EQ(run.out.find("does not lie below"), std::string::npos) << run.out;
            EXPECT_TRUE(fs::exists(target / "VelderMigrix.marker"));
            std::map<std::string, std::string> output;
            for (const auto& [name, bytes] : migrix_test::ReadFolder(target))
                if (fs::path(name).extension() == option.kind)
                    output[name] = bytes;
            EXPECT_GE(output.size(), 4u);
            if (nSurplus == 0)
                reference = output;
            else
                EXPECT_TRUE(output == reference) << "another output than with exactly as many steps";
            // Outside the project only the named folder and the run's own
            // files (its console streams, the summary) are new.
            const std::map<std::string, std::string> after = FilesBesides(
                temp.Path(), {"samples/portfolio", option.target, "out.txt", "err.txt", "bin/VelderMigrix.out"});
            EXPECT_TRUE(after == before) << "a file outside the project and the named folder changed";
        }
    }
}

} // namespace
