// End-to-end: a portfolio whose folders hold entries named with
// backslashes, as an archive from a client or a project folder copied after
// a run gives them. On this host a backslash is an ordinary byte of a name,
// while the program's paths take it for a separator: whatever such a name
// spells, the run reads, writes and deletes nothing outside its folders,
// the sources stay, and each entry it leaves out is named in a warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "tests/common/FileTestUtil.h"
#include "tests/edition/EditionRunTestUtil.h"

namespace {

namespace fs = std::filesystem;
using edition_test::SProgramRun;

// Every entry below the temporary folder that a run must leave as it is:
// all but the output folders of the portfolio (and what the run writes
// beside the program and into the console files), files with their bytes,
// links with their targets, folders by name.
std::map<std::string, std::string> Untouchable(const migrix_test::TempDir& temp)
{
    const fs::path portfolio = temp / "samples" / "portfolio";
    return migrix_test::TreeState(temp.Path(), [&](const fs::directory_entry& entry) {
        const fs::path& path = entry.path();
        const std::string name = path.filename().string();
        const bool bOutput = path.parent_path() == portfolio && entry.is_directory() && name.rfind("1.", 0) != 0;
        return bOutput || path == temp / "bin" || path == temp / "out.txt" || path == temp / "err.txt";
    });
}

// The entries whose state differs between two snapshots, one a line: what
// a failure shows.
std::string Changes(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after)
{
    std::string changes;
    for (const auto& [key, value] : before)
    {
        const auto it = after.find(key);
        if (it == after.end())
            changes += "gone: " + key + "\n";
        else if (it->second != value)
            changes += "changed: " + key + "\n";
    }
    for (const auto& entry : after)
        if (before.find(entry.first) == before.end())
            changes += "new: " + entry.first + "\n";
    return changes;
}

// A text of the given number of lines that a run must not change.
std::string Lines(int n, const std::string& word)
{
    std::string text;
    for (int i = 1; i <= n; ++i)
        text += "       " + word + " line " + std::to_string(i) + "\n";
    return text;
}

} // namespace

// Output folders that a run marked, then given entries whose names spell
// parent steps: a folder three levels up, the project's JCL jobs beside,
// a file outside. The next run removes those entries by their names alone
// and changes nothing outside its output folders.
TEST(EditionProgramNames, EntriesOfOutputFoldersNamedWithParentStepsGoByTheirNamesAlone)
{
    migrix_test::TempDir temp;
    edition_test::CopySample(temp);
    const fs::path portfolio = temp / "samples" / "portfolio";
    const SProgramRun first = edition_test::FinishSample(temp, edition_test::StartSample(temp));
    ASSERT_EQ(first.exitCode, 0) << first.out << first.err;

    ASSERT_TRUE(migrix_test::WriteBytes(temp / "outside47" / "notes.txt", "mine"));
    ASSERT_TRUE(migrix_test::WriteBytes(temp / "outside48.txt", "mine too"));
    const struct
    {
        const char* folder;
        const char* name;
        bool bFolder;
    } entries[] = {
        {"4 - Java Sources", "..\\..\\..\\outside47", true},
        {"4 - Java Sources", "..\\..\\..\\outside48.txt", false},
        {"4 - Java Sources", "..\\1.3 - JCL Jobs", true},
        {"4 - Java Sources/com", "..\\..\\project.xml", false},
        {"3 - Dump", "..\\1.3 - JCL Jobs", true},
        {"3 - Dump", "..\\..\\..\\outside47", true},
        {"2.1 - COBOL Expanded", "..\\1.1 - COBOL Programs", true},
    };
    for (const auto& entry : entries)
    {
        const fs::path path = portfolio / entry.folder / entry.name;
        ASSERT_TRUE(fs::is_directory(portfolio / entry.folder)) << entry.folder;
        if (entry.bFolder)
            ASSERT_TRUE(migrix_test::WriteBytes(path / "inner.txt", "inner"));
        else
            ASSERT_TRUE(migrix_test::WriteBytes(path, "entry"));
    }
    const auto before = Untouchable(temp);

    const SProgramRun second = edition_test::FinishSample(temp, edition_test::StartSample(temp));
    EXPECT_EQ(second.exitCode, 0) << second.out << second.err;
    EXPECT_EQ(Changes(before, Untouchable(temp)), "") << "nothing outside the output folders changes";
    for (const auto& entry : entries)
        EXPECT_FALSE(fs::exists(fs::symlink_status(portfolio / entry.folder / entry.name)))
            << entry.folder << " / " << entry.name;
    EXPECT_EQ(migrix_test::ReadBytes(temp / "outside47" / "notes.txt"), "mine");
    EXPECT_TRUE(fs::exists(portfolio / "1.3 - JCL Jobs" / "ACCTJOB.jcl"));
    EXPECT_TRUE(fs::exists(portfolio / "4 - Java Sources" / "com"));
}

// Sources whose file or folder names hold backslashes (a program, a
// copybook, a JCL job and member, a map, a DDL file, a sub-folder): each is
// left out with a warning that names it and its folder, the report counts
// it, the rest converts as before, and the files the names spell outside
// the project are neither read nor written.
TEST(EditionProgramNames, SourcesNamedWithBackslashesAreSkippedNamedAndCounted)
{
    migrix_test::TempDir temp;
    const fs::path portfolio = temp / "samples" / "portfolio";
    const std::string program = migrix_test::ReadBytes(fs::path(KIV_SAMPLES_DIR) / "portfolio" /
                                                       "1.1 - COBOL Programs" / "batch" / "ACCTCALC.cbl");
    const struct
    {
        const char* folder;
        const char* name;
        const char* outside; // what the name spells, below the temporary folder
    } sources[] = {
        {"1.1 - COBOL Programs/batch", "..\\..\\..\\..\\ESC41.cbl", "ESC41.cbl"},
        {"1.1 - COBOL Programs", "..\\..\\..\\sub", "sub"},
        {"1.1.1 - COBOL Copybooks", "..\\..\\..\\ESC45.cpy", "ESC45.cpy"},
        {"1.3 - JCL Jobs", "..\\..\\..\\ESC42.jcl", "ESC42.jcl"},
        {"1.3.3 - JCL Members", "..\\..\\..\\ESC46.txt", "ESC46.txt"},
        {"1.6 - BMS Sources", "..\\..\\..\\ESC43.bms", "ESC43.bms"},
        {"1.4 - DDL", "..\\..\\..\\ESC44.sql", "ESC44.sql"},
    };
    edition_test::CopySample(temp, [&](const fs::path& copy) {
        for (const auto& source : sources)
        {
            const std::string name = source.name;
            if (name.find('.', name.rfind('\\')) == std::string::npos)
            {
                // A sub-folder with a program in it, and its namesake outside.
                ASSERT_TRUE(migrix_test::WriteBytes(copy / source.folder / source.name / "ESC47.cbl", program));
                ASSERT_TRUE(migrix_test::WriteBytes(temp / source.outside / "ESC47.cbl", Lines(34, "OUTSIDE")));
            }
            else
            {
                ASSERT_TRUE(migrix_test::WriteBytes(copy / source.folder / source.name, program));
                ASSERT_TRUE(migrix_test::WriteBytes(temp / source.outside, Lines(34, "OUTSIDE")));
            }
        }
    });
    const auto before = Untouchable(temp);
    const SProgramRun run = edition_test::FinishSample(temp, edition_test::StartSample(temp));

    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(Changes(before, Untouchable(temp)), "") << "the sources stay and nothing outside changes";
    for (const auto& source : sources)
    {
        const std::string warning = std::string("Warning [-] '") + source.name + "' in folder '" +
                                    (portfolio / source.folder).string() +
                                    "' is skipped: a name that holds a backslash cannot be read as one name.\n";
        EXPECT_NE(run.out.find(warning), std::string::npos) << warning << run.out;
    }
    for (const char* count : {"    COBOL programs: 4, 2 skipped (a backslash in the name)\n",
                              "    COBOL copybooks: 5, 1 skipped (a backslash in the name)\n",
                              "    JCL jobs: 3, 1 skipped (a backslash in the name)\n",
                              "    JCL members: 1, 1 skipped (a backslash in the name)\n",
                              "    BMS maps: 1, 1 skipped (a backslash in the name)\n",
                              "    DDL: 1, 1 skipped (a backslash in the name)\n", "    COBOL: 4 built, 0 failed\n"})
        EXPECT_NE(run.out.find(count), std::string::npos) << count << run.out;
}
