/*
 * Checks how CStdPath creates, cleans, deletes, copies, moves, renames, scans and finds entries on
 * the host's real disk. The fixture gives each test its own temporary directory, and its helpers
 * turn a relative name into either a plain host path or a CStdPath. A test sets up entries through
 * the host path, lets the class work on them, and then looks at the disk and at the error text.
 * Some tests change state the whole process shares: drive roots are reset in TearDown, while HOME
 * and the working directory are put back by the test itself.
 */
#include "base/StdPath.h"

#include "platform/HostFileSystem.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// A unique temporary directory, removed with everything in it.
class StdFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty m_root, which would turn its relative names into entries of the working directory.
        ASSERT_TRUE(m_dir.IsValid());
        // The closing slash lets Host() simply append a name. It also makes Path("") a directory
        // path without a file name, which several tests use as the "not a file" case.
        m_root = m_dir.Path() + "/";
    }

    void TearDown() override
    {
        // Drive roots are static state and would outlive the test, still pointing into the
        // directory that is removed next.
        CHostFileSystem::ResetDriveRoots();
        EXPECT_TRUE(m_dir.Remove()) << "could not remove " << m_root;
    }

    std::string Host(const std::string& relative) const { return m_root + relative; }

    CStdPath Path(const std::string& relative) const { return CStdPath(CStdString(Host(relative))); }

    void MakeFile(const std::string& relative, const std::string& content = "x") const
    {
        // A fatal assertion in a helper returns from the helper only; the calling test carries on
        // without the file, so look at the first failure reported.
        ASSERT_TRUE(migrix_test::WriteBytes(Host(relative), content)) << relative;
    }

    // mkdir makes a single level, so tests must create parents first, "d" before "d/s".
    void MakeDir(const std::string& relative) const { ASSERT_EQ(0, mkdir(Host(relative).c_str(), 0777)) << relative; }

    // access() follows symbolic links, so a link whose target is gone also counts as absent.
    bool HostExists(const std::string& relative) const { return access(Host(relative).c_str(), F_OK) == 0; }

    std::string ReadHost(const std::string& relative) const { return migrix_test::ReadBytes(Host(relative)); }

    // Plain strings let a whole scan result be compared with one expected vector and printed
    // readably when they differ.
    static std::vector<std::string> Texts(const CStdPathArray& items)
    {
        std::vector<std::string> texts;
        for (const CStdPath& item : items)
            texts.push_back(item.GetPath().Str());
        return texts;
    }

    // The program's form of a host path below the root.
    std::string Program(const std::string& relative) const { return Path(relative).GetPath().Str(); }
    // The host's form of a path below the root, as messages name it.
    std::string Shown(const std::string& relative) const { return Path(relative).GetHostText().Str(); }

    migrix_test::TempDir m_dir;
    std::string m_root;
};

TEST_F(StdFileSystemTest, CreateDirMakesEveryMissingLevel)
{
    MakeDir("a");
    // The path ends in a file name. CreateDir works on the directory part, a/b/c, of which only
    // "a" exists, and leaves x.txt alone.
    CStdPath path = Path("a/b/c/x.txt");
    EXPECT_TRUE(path.CreateDir());
    EXPECT_TRUE(HostExists("a/b/c"));
    EXPECT_FALSE(HostExists("a/b/c/x.txt"));
    EXPECT_TRUE(path.CreateDir()) << "an existing directory is no error";
    EXPECT_FALSE(path.CreateDir(true)) << "unless the caller asks for it";
    // The refusal of an existing directory sets no error text, so a caller passing true has only
    // the return value to go by.
    EXPECT_STREQ("", path.GetError());
    // Without a directory part there is nothing to create, and that counts as success.
    CStdPath noDir("x.txt");
    EXPECT_TRUE(noDir.CreateDir());

    MakeFile("file");
    // A plain file stands where a directory level is needed. The message names the full path that
    // was asked for, not the level that blocked it.
    CStdPath blocked = Path("file/sub/");
    EXPECT_FALSE(blocked.CreateDir());
    EXPECT_STREQ(("Unable to create directory '" + Shown("file/sub/") + "': Not a directory").c_str(),
                 blocked.GetError());
}

TEST_F(StdFileSystemTest, CleanDirKeepsWhatItShould)
{
    MakeDir("d");
    MakeDir("d/s");
    MakeDir("d/s/t");
    MakeFile("d/f1");
    MakeFile("d/s/f2");
    MakeFile("d/s/t/f3");

    CStdPath dir = Path("d/");
    // With true, files go at all three levels while the folders d/s and d/s/t remain.
    EXPECT_TRUE(dir.CleanDir(true));
    EXPECT_FALSE(HostExists("d/f1"));
    EXPECT_FALSE(HostExists("d/s/t/f3"));
    EXPECT_TRUE(HostExists("d/s/t")) << "files only: the sub-directories stay";

    // A new file below d/s makes the second clean remove a folder that is not empty.
    MakeFile("d/s/f4");
    EXPECT_TRUE(dir.CleanDir(false));
    EXPECT_FALSE(HostExists("d/s"));
    EXPECT_TRUE(HostExists("d")) << "the directory itself stays";

    CStdPath missing = Path("missing/");
    // The message is nested: the outer part names the operation, the inner part the cause, and
    // both carry the same directory text.
    EXPECT_FALSE(missing.CleanDir(false));
    const std::string text = Shown("missing/");
    EXPECT_STREQ(("Unable to clean directory '" + text + "': Directory '" + text + "' does not exist!").c_str(),
                 missing.GetError());
}

TEST_F(StdFileSystemTest, CleanOfManyFilesRemovesEveryOneButTheKeptName)
{
    // Enough files for the clean to remove them on several threads.
    MakeDir("d");
    MakeDir("d/s");
    // Even numbers go to d and odd ones to d/s, 150 files each, so the clean has much to remove on
    // both levels.
    for (int i = 0; i < 300; ++i)
        MakeFile((i % 2 == 0 ? "d/f" : "d/s/f") + std::to_string(i));
    MakeFile("d/keep.marker");
    MakeFile("d/s/keep.marker");
    CStdPath dir = Path("d/");
    // The kept name protects d/keep.marker only; the file of the same name in d/s is removed like
    // the others.
    ASSERT_TRUE(dir.CleanDir(true, "keep.marker")) << dir.GetError().GetString();
    CStdPathArray left;
    // The scan is recursive, so a file left behind in d/s would show up in the list too.
    ASSERT_TRUE(dir.ScanDir(left, "*", CStdPath::SCAN_FILES, true));
    EXPECT_EQ(Texts(left), std::vector<std::string>{Program("d/keep.marker")}) << "only the kept name at the top stays";
    EXPECT_TRUE(HostExists("d/s"));
}

TEST_F(StdFileSystemTest, CleanDoesNotFollowLinksOutOfTheTree)
{
    MakeDir("outside");
    MakeFile("outside/keep.txt");
    MakeDir("d");
    // One link leads to a directory and one to a file, as a clean that descends into the first or
    // deletes through the second would destroy outside/keep.txt.
    ASSERT_EQ(0, symlink(Host("outside").c_str(), Host("d/link").c_str()));
    ASSERT_EQ(0, symlink(Host("outside/keep.txt").c_str(), Host("d/filelink").c_str()));
    CStdPath dir = Path("d/");
    EXPECT_TRUE(dir.CleanDir(false)) << dir.GetError().GetString();
    // HostExists would also answer false for a link left dangling. Only together with the last
    // check, that the target still exists, does this prove the link itself was removed.
    EXPECT_FALSE(HostExists("d/link"));
    EXPECT_FALSE(HostExists("d/filelink"));
    EXPECT_TRUE(HostExists("outside/keep.txt"));
}

TEST_F(StdFileSystemTest, RecursiveCleanRefusesRootsHomeAndTheWorkingDirectory)
{
    // Each refused tree holds a file that must survive.
    MakeDir("drive");
    MakeFile("drive/keep.txt");
    // Mapping R: to a folder of the test gives a drive root that can be tried without putting a
    // real one at risk.
    CHostFileSystem::SetDriveRoot('R', Host("drive").c_str());
    CStdPath driveRoot("R:\\");
    EXPECT_FALSE(driveRoot.CleanDir(false));
    const std::string rootText = driveRoot.GetHostText().Str();
    // The refusal shows the root in its host form, not as R:, and names the directory in both
    // halves of the message.
    EXPECT_STREQ(("Unable to clean directory '" + rootText + "': Directory '" + rootText +
                  "' is the root of a file system and is not cleaned!")
                     .c_str(),
                 driveRoot.GetError());
    EXPECT_FALSE(driveRoot.DeleteDir(true));
    EXPECT_TRUE(HostExists("drive/keep.txt"));

    MakeDir("home");
    MakeFile("home/keep.txt");
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards
    // oldHome serves only to tell an unset HOME from an empty one.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", Host("home").c_str(), 1);
    CStdPath home = Path("home/");
    // The result and the error text are stored first, so that HOME is restored before any check is
    // made.
    const bool cleaned = home.CleanDir(false);
    const CStdString homeError = home.GetError();
    if (oldHome != nullptr)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_FALSE(cleaned);
    EXPECT_NE(-1, homeError.Find("home directory of the user")) << homeError.GetString();
    EXPECT_TRUE(HostExists("home/keep.txt"));

    MakeDir("work");
    MakeDir("work/inner");
    MakeFile("work/keep.txt");
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    // The process stands in work/inner, so the next two calls cover both cases: a directory above
    // the working directory, and the working directory itself.
    ASSERT_EQ(0, chdir(Host("work/inner").c_str()));
    CStdPath work = Path("work/");
    // Delete on a directory path must refuse here as well; removing "work" would take the working
    // directory with it.
    const bool workCleaned = work.Delete();
    const CStdString workError = work.GetError();
    CStdPath inner = Path("work/inner/");
    // Even a clean of files only is refused for the working directory. The folder is empty, so the
    // return value is the evidence.
    const bool innerCleaned = inner.CleanDir(true);
    // Going back before the checks matters: TearDown removes the temporary directory, and later
    // tests need a working directory that still exists.
    ASSERT_EQ(0, chdir(cwd));
    EXPECT_FALSE(workCleaned);
    EXPECT_NE(-1, workError.Find("contains the current working directory")) << workError.GetString();
    EXPECT_FALSE(innerCleaned);
    EXPECT_TRUE(HostExists("work/keep.txt"));
}

TEST_F(StdFileSystemTest, DeleteDirAndDelete)
{
    MakeDir("full");
    MakeFile("full/f");
    CStdPath full = Path("full/");
    // Without the recursive flag a directory that still holds a file is not deleted. The system's
    // reason, "Directory not empty", ends the nested message.
    EXPECT_FALSE(full.DeleteDir(false));
    const std::string text = Shown("full/");
    EXPECT_STREQ(
        ("Unable to delete directory '" + text + "': Unable to delete directory '" + text + "': Directory not empty")
            .c_str(),
        full.GetError());
    EXPECT_TRUE(full.DeleteDir(true));
    EXPECT_FALSE(HostExists("full"));
    // The directory is gone by now, and this failure has a message of its own without the "Unable
    // to delete" part.
    EXPECT_FALSE(full.DeleteDir(false));
    EXPECT_STREQ(("Directory '" + text + "' does not exist!").c_str(), full.GetError());

    CStdPath raw(":unsplit");
    // Delete reports success for this text and for an empty path, so a caller cannot take true as
    // proof that something was removed.
    EXPECT_TRUE(raw.Delete());
    EXPECT_TRUE(CStdPath().Delete());

    MakeFile("gone.txt");
    CStdPath file = Path("gone.txt");
    EXPECT_TRUE(file.Delete());
    EXPECT_FALSE(HostExists("gone.txt"));
    // The file was just deleted, so RemoveFile fails and passes on the system's reason.
    EXPECT_FALSE(file.RemoveFile());
    EXPECT_STREQ(("Unable to remove file '" + Shown("gone.txt") + "': No such file or directory").c_str(),
                 file.GetError());
    CStdPath noName = Path("");
    EXPECT_FALSE(noName.RemoveFile());
    EXPECT_STREQ("Filename missing!", noName.GetError());

    // The old text shows that a failing call replaces what the caller's string held instead of
    // adding to it.
    CStdString error("old");
    EXPECT_FALSE(CStdPath::DeleteDirText("", error));
    EXPECT_STREQ("Invalid path!", error);
}

TEST_F(StdFileSystemTest, CopyMoveAndLength)
{
    MakeFile("src.txt", "hello");
    // The source is made read-only so that the copy's mode can be checked below; a copy that took
    // over 0444 could not be written by its owner.
    ASSERT_EQ(0, chmod(Host("src.txt").c_str(), 0444));
    CStdPath source = Path("src.txt");
    CStdPath target = Path("copy.txt");
    EXPECT_TRUE(source.CopyTo(target));
    EXPECT_EQ("hello", ReadHost("copy.txt"));
    struct stat st;
    ASSERT_EQ(0, stat(Host("copy.txt").c_str(), &st));
    EXPECT_NE(0u, st.st_mode & S_IWUSR) << "a copy of a read-only file is writable";
    EXPECT_EQ(5, target.GetFileLength());

    // The second argument forbids replacing an existing target. The error is kept by the source,
    // on which CopyTo was called, but names the target.
    EXPECT_FALSE(source.CopyTo(target, true));
    EXPECT_STREQ(("Failed to copy file into '" + Shown("copy.txt") + "': File exists").c_str(), source.GetError());
    // The target is given as text here. Its folder does not exist, and CopyTo fails instead of
    // creating it.
    EXPECT_FALSE(source.CopyTo(Path("nodir/copy.txt").GetPath()));

    CStdPath notFile = Path("");
    EXPECT_FALSE(notFile.CopyTo(target));
    EXPECT_STREQ(("Source path '" + Shown("") + "' is not a file!").c_str(), notFile.GetError());

    // The move goes from copy.txt to src.txt, and the message names the destination, src.txt, as
    // the file that exists.
    EXPECT_FALSE(target.MoveTo(source)) << "a move never replaces a file";
    EXPECT_STREQ(("Failed to move file '" + Shown("src.txt") + "': File exists").c_str(), target.GetError());
    EXPECT_TRUE(target.MoveTo(Path("moved.txt")));
    EXPECT_FALSE(HostExists("copy.txt"));
    EXPECT_EQ("hello", ReadHost("moved.txt"));

    CStdPath missing = Path("missing.txt");
    // Failure is reported as -1 with an error text; a missing file and a path without a file name
    // give different messages.
    EXPECT_EQ(-1, missing.GetFileLength());
    EXPECT_STREQ(("File '" + Shown("missing.txt") + "' does not exist!").c_str(), missing.GetError());
    CStdPath dir = Path("");
    EXPECT_EQ(-1, dir.GetFileLength());
    EXPECT_STREQ(("Cannot determine length, path '" + Shown("") + "' is not a file!").c_str(), dir.GetError());
}

TEST_F(StdFileSystemTest, RenameFileAndDirectory)
{
    MakeFile("a.txt", "1");
    CStdPath file = Path("a.txt");
    // The star stands for the matching part of the old name: "a.txt" with "*.bak" becomes "a.bak",
    // and below "a.bak" with "b.*" becomes "b.bak".
    EXPECT_TRUE(file.RenameFile("*.bak"));
    EXPECT_TRUE(HostExists("a.bak"));
    EXPECT_STREQ(Program("a.txt").c_str(), file.GetPath()) << "the path keeps naming the old file";
    CStdPath bak = Path("a.bak");
    EXPECT_TRUE(bak.RenameFile("b.*"));
    EXPECT_TRUE(HostExists("b.bak"));
    CStdPath b = Path("b.bak");
    // Names are found without regard to case, so a search for B.BAK finds b.bak itself. That must
    // not count as an existing target, or a change of case would be impossible.
    EXPECT_TRUE(b.RenameFile("B.BAK")) << "a change of case only";
    EXPECT_TRUE(HostExists("B.BAK"));
    EXPECT_FALSE(HostExists("b.bak"));

    MakeFile("c.txt", "2");
    CStdPath c = Path("c.txt");
    EXPECT_FALSE(c.RenameFile("B.BAK")) << "an existing name is not replaced";
    // "1" is the content written to a.txt, carried through three renames; a "2" would mean that
    // c.txt had replaced it.
    EXPECT_EQ("1", ReadHost("B.BAK"));
    EXPECT_FALSE(c.RenameFile(""));
    EXPECT_STREQ("Invalid rename name!", c.GetError());
    // The name holds "%s", which would be read as a conversion if the message were used as a
    // format string. No such file exists, so the rename must fail and report the name.
    CStdPath percent = Path("p%s.txt");
    EXPECT_FALSE(percent.RenameFile("q.txt"));
    EXPECT_NE(-1, percent.GetError().Find("'" + CStdString(Shown("p%s.txt")) + "'"))
        << "texts with % are kept as they are";
    CStdPath dirAsFile = Path("");
    EXPECT_FALSE(dirAsFile.RenameFile("x"));
    EXPECT_STREQ(("'" + Shown("") + "' is not a file!").c_str(), dirAsFile.GetError());

    MakeDir("old");
    MakeFile("old/f");
    CStdPath dir = Path("old/");
    // Unlike RenameFile, a successful RenameDir changes the object's own path, so it can be used
    // further for the renamed directory.
    EXPECT_TRUE(dir.RenameDir("new"));
    EXPECT_STREQ(Program("new/").c_str(), dir.GetPath()) << "the path follows the directory";
    EXPECT_TRUE(HostExists("new/f"));
    // "new/f" is a path to a file. RenameDir refuses it without giving a system reason.
    CStdPath notDir = Path("new/f");
    EXPECT_FALSE(notDir.RenameDir("x"));
    EXPECT_STREQ(("Cannot rename directory '" + Shown("new/f") + "'!").c_str(), notDir.GetError());
    CStdPath gone = Path("gone/");
    EXPECT_FALSE(gone.RenameDir("x"));
    EXPECT_STREQ(
        ("Cannot rename directory '" + Shown("gone/") + "' into '" + Shown("x/") + "': No such file or directory")
            .c_str(),
        gone.GetError());
    // After a failed rename the path still names the old directory.
    EXPECT_STREQ(Program("gone/").c_str(), gone.GetPath());
}

TEST_F(StdFileSystemTest, ScanDirListsInNameOrderAndPreOrder)
{
    MakeDir("s");
    MakeDir("s/Beta");
    MakeDir("s/alpha");
    MakeFile("s/b.cbl");
    MakeFile("s/A.CBL");
    MakeFile("s/c.txt");
    MakeFile("s/alpha/x.cbl");
    MakeFile("s/Beta/y.cbl");
    MakeFile("s/Beta/z.txt");

    CStdPath dir = Path("s/");
    CStdPathArray items;
    // The pattern ignores case: "*.cbl" also finds A.CBL.
    ASSERT_TRUE(dir.ScanDir(items, "*.cbl", CStdPath::SCAN_FILES, false, CStdPath::SORT_NONE));
    EXPECT_EQ((std::vector<std::string>{Program("s/A.CBL"), Program("s/b.cbl")}), Texts(items));

    // A folder's own files come before those of its sub-folders. The order ignores case too: by
    // character codes "Beta" would come before "alpha".
    ASSERT_TRUE(dir.ScanDir(items, "*.CBL", CStdPath::SCAN_FILES, true, CStdPath::SORT_NONE));
    EXPECT_EQ((std::vector<std::string>{Program("s/A.CBL"), Program("s/b.cbl"), Program("s/alpha/x.cbl"),
                                        Program("s/Beta/y.cbl")}),
              Texts(items));

    // Folders are returned as directory paths with a closing separator, which is why IsDirPath
    // holds for them.
    ASSERT_TRUE(dir.ScanDir(items, "*.*", CStdPath::SCAN_DIRS, false, CStdPath::SORT_NONE));
    EXPECT_EQ((std::vector<std::string>{Program("s/alpha/"), Program("s/Beta/")}), Texts(items));
    for (const CStdPath& item : items)
        EXPECT_TRUE(item.IsDirPath());

    // The eight items are three files in s, its two folders and the three files inside those. In
    // scan order z.txt comes last, so the reversal among equal depths puts it first.
    ASSERT_TRUE(dir.ScanDir(items, "*.*", CStdPath::SCAN_ALL, true, CStdPath::SORT_DEEPEST_FIRST));
    ASSERT_EQ(8, items.GetSize());
    EXPECT_EQ(dir.GetDirDepth() + 1, items[0].GetDirDepth());
    EXPECT_STREQ(Program("s/Beta/z.txt").c_str(), items[0].GetPath()) << "equal depths in reverse scan order";
    EXPECT_EQ(dir.GetDirDepth(), items[7].GetDirDepth());

    CStdPath missing = Path("missing/");
    // The stale item shows that a scan empties the caller's list even when it finds nothing.
    items.Add(CStdPath("stale"));
    // A missing directory is an empty result for a flat scan but an error for a recursive one,
    // whose message includes the pattern.
    EXPECT_TRUE(missing.ScanDir(items, "*.*", CStdPath::SCAN_FILES, false, CStdPath::SORT_NONE));
    EXPECT_EQ(0, items.GetSize());
    EXPECT_FALSE(missing.ScanDir(items, "*.*", CStdPath::SCAN_FILES, true, CStdPath::SORT_NONE));
    EXPECT_STREQ(("Failed to scan directory '" + Shown("missing/*.*") + "': No such file or directory").c_str(),
                 missing.GetError());
}

// A scanned item is what parsing its text gives, whatever the name holds;
// a name with a backslash, which parsing would split, is left out.
TEST_F(StdFileSystemTest, ScannedItemsAreTheirParsedTexts)
{
    MakeDir("odd");
    MakeDir("odd/sub.d");
    // Six files are made and five expected: the one with a backslash in its name is left out.
    // "sub.d/..." is a file named with three dots, not a step upwards.
    for (const char* name : {"a.b.c", "x:y.cbl", "back\\slash.cbl", ".hidden", "sub.d/...", "plain"})
        MakeFile(std::string("odd/") + name);
    CStdPathArray items;
    // The second start reaches the same folder through "." and ".." steps, so the items must also
    // agree with their parsed texts when the start is not in its shortest form.
    for (const char* start : {"odd/", "odd/./sub.d/../"})
    {
        ASSERT_TRUE(Path(start).ScanDir(items, "*", CStdPath::SCAN_FILES, true, CStdPath::SORT_NONE));
        ASSERT_EQ(5, items.GetSize()) << start;
        for (const CStdPath& item : items)
        {
            // Parsing the item's text again gives the reference. Each part is compared as well,
            // because equal full texts would not reveal a wrong split into drive, directory, name
            // and extension.
            const CStdPath parsed(CStdString(item.GetPath()));
            EXPECT_STREQ(parsed.GetPath(), item.GetPath());
            EXPECT_STREQ(parsed.GetFileName(), item.GetFileName()) << item.GetPath();
            EXPECT_STREQ(parsed.GetDirectory(), item.GetDirectory()) << item.GetPath();
            EXPECT_STREQ(parsed.GetDrive(), item.GetDrive()) << item.GetPath();
            EXPECT_STREQ(parsed.GetExtension(), item.GetExtension()) << item.GetPath();
        }
    }
}

TEST_F(StdFileSystemTest, NamesAreFoundWithoutRegardToCase)
{
    MakeDir("src");
    MakeDir("src/Copy");
    MakeFile("src/Copy/custrec.cpy", "01 CUSTREC.");
    CStdPath upper = Path("SRC/COPY/CUSTREC.CPY");
    EXPECT_TRUE(upper.Exists());
    EXPECT_EQ(11, upper.GetFileLength());
    // The levels SRC and copy match the existing src and Copy, so only NEW is created, inside them
    // and in the case given.
    CStdPath upperDir = Path("SRC/copy/NEW/");
    EXPECT_TRUE(upperDir.CreateDir());
    EXPECT_TRUE(HostExists("src/Copy/NEW"));
    // Names as given and in another case, present and missing.
    MakeFile("src/Copy/old.cpy", "01 OLD.");
    EXPECT_TRUE(Path("src/Copy/old.cpy").Exists());
    EXPECT_FALSE(Path("SRC/COPY/GONE.CPY").Exists());
    EXPECT_FALSE(Path("src/NoSuch/custrec.cpy").Exists());
    EXPECT_EQ(-1, Path("SRC/COPY/GONE.CPY").GetFileLength());
    // The name in capitals removes the file stored in lower case. The second attempt further down
    // must then fail, as no other spelling is left to match.
    EXPECT_TRUE(Path("SRC/COPY/OLD.CPY").RemoveFile());
    EXPECT_FALSE(HostExists("src/Copy/old.cpy"));
    EXPECT_FALSE(Path("SRC/COPY/OLD.CPY").RemoveFile());
    EXPECT_TRUE(Path("src/Copy/custrec.cpy").RemoveFile());
    // The same object answered true at the start of the test, so the answer must follow the disk
    // and not an earlier lookup.
    EXPECT_FALSE(upper.Exists());
}

TEST_F(StdFileSystemTest, DrivesMapToHostDirectories)
{
    MakeDir("d");
    MakeFile("d/f.txt", "abc");
    CHostFileSystem::SetDriveRoot('D', Host("d").c_str());
    // D: stands for the host folder d, and below it the case is ignored as usual, so F.TXT finds
    // f.txt with its three bytes.
    CStdPath mapped("D:\\F.TXT");
    EXPECT_TRUE(mapped.Exists());
    EXPECT_EQ(3, mapped.GetFileLength());

    // A null root leaves Q: without a host directory. CreateDir then fails with advice on mapping
    // the drive in place of a system error.
    CHostFileSystem::SetDriveRoot('Q', nullptr);
    CStdPath unmapped("Q:\\out\\");
    EXPECT_FALSE(unmapped.Exists());
    EXPECT_FALSE(unmapped.CreateDir());
    EXPECT_STREQ("Unable to create directory 'Q:\\out\\': drive Q: is not mapped to a host directory "
                 "(set MIGRIX_DRIVE_Q to the directory that stands for it)",
                 unmapped.GetError());
}

TEST_F(StdFileSystemTest, WorkingDirectoryAndModulePath)
{
    MakeDir("cwd");
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    CStdPath target = Path("cwd/");
    ASSERT_TRUE(target.ChangeCurrentDir());
    CStdPath now;
    const bool read = now.SetToCurrentDir();
    // The old working directory is restored before the result is checked, so a failed read cannot
    // leave the process inside the temporary directory.
    ASSERT_EQ(0, chdir(cwd));
    ASSERT_TRUE(read);
    // Only the innermost folder is compared. getcwd returns a path with links resolved, which may
    // differ from m_root further up.
    EXPECT_STREQ("cwd", now.GetDirName(0));

    CStdPath missing = Path("nowhere/");
    EXPECT_FALSE(missing.ChangeCurrentDir());
    EXPECT_STREQ(
        ("Could not change current working directory to '" + Shown("nowhere/") + "': No such file or directory")
            .c_str(),
        missing.GetError());

    CStdPath module;
    ASSERT_TRUE(module.SetModulePath());
    EXPECT_TRUE(module.IsFilePath());
    EXPECT_TRUE(module.Exists());
}

} // namespace

// A pattern with a folder in it is looked for below every folder of a
// recursive scan, and below the scanned one only otherwise.
TEST_F(StdFileSystemTest, AFolderPatternIsLookedForBelowEveryFolderOfARecursiveScan)
{
    MakeDir("s");
    MakeDir("s/sub");
    MakeDir("s/a");
    MakeDir("s/a/sub");
    MakeFile("s/sub/x.cbl");
    MakeFile("s/a/sub/y.cbl");
    MakeFile("s/a/z.cbl");
    // File names are enough here, as the three files have different ones.
    const auto names = [](const CStdPathArray& items) {
        std::vector<std::string> found;
        for (const CStdPath& item : items)
            found.push_back(item.GetFileName().Str());
        return found;
    };
    CStdPathArray items;
    // x.cbl matches from s and y.cbl from s/a, where "sub" is looked for again. z.cbl lies
    // directly in s/a, outside any "sub", and must not appear.
    ASSERT_TRUE(Path("s/").ScanDir(items, "sub/*.cbl", CStdPath::SCAN_FILES, true, CStdPath::SORT_NONE));
    EXPECT_EQ((std::vector<std::string>{"x.cbl", "y.cbl"}), names(items));
    ASSERT_TRUE(Path("s/").ScanDir(items, "sub/*.cbl", CStdPath::SCAN_FILES, false, CStdPath::SORT_NONE));
    EXPECT_EQ((std::vector<std::string>{"x.cbl"}), names(items));
}

// A name read from a folder is one name: a scan gives each entry whose
// name the program's paths can hold at its own place (its host path is the
// folder's with the name), and leaves out one that holds a backslash, as
// file and as folder, entering no such folder.
TEST_F(StdFileSystemTest, AScanGivesEachNameAtItsOwnPlaceOrLeavesItOut)
{
    MakeDir("s");
    // These are valid host names that path handling could easily alter or misread: dots and spaces
    // at the end, wildcards, a drive-like prefix, a byte that is not valid UTF-8, and a name of
    // 255 bytes.
    const std::vector<std::string> usable = {
        "...", ". ", ".. ", "*", "a?b", "C:x", "caf\xe9", " x ", std::string(255, 'l')};
    for (const std::string& name : usable)
        MakeFile("s/" + name, name);
    MakeDir("s/d");
    MakeFile("s/d/in.txt");
    // Read as paths these names would lead elsewhere, so none of them may appear in the result.
    for (const std::string name : {"..\\..\\out.cbl", "a\\b.cbl", "\\"})
        MakeFile("s/" + name, "hostile");
    MakeDir("s/..\\up");
    // The file's own name is harmless; it is left out because the scan must not enter its folder.
    MakeFile("s/..\\up/below.cbl");

    CStdPathArray items;
    // "*.*" also has to match names without a dot, such as "*" and " x ".
    ASSERT_TRUE(Path("s/").ScanDir(items, "*.*", CStdPath::SCAN_FILES, true, CStdPath::SORT_NONE));
    std::vector<std::string> hostPaths;
    for (const CStdPath& item : items)
        hostPaths.push_back(item.GetHostText().Str());
    std::vector<std::string> expected;
    for (const std::string& name : usable)
        expected.push_back(Host("s/" + name));
    expected.push_back(Host("s/d/in.txt"));
    // Both lists are sorted because this test is about which entries are found; their order is
    // checked elsewhere.
    std::sort(expected.begin(), expected.end());
    std::sort(hostPaths.begin(), hostPaths.end());
    EXPECT_EQ(hostPaths, expected);
}

// Emptying a folder whose entries' names spell parent steps removes those
// entries and nothing they would reach as paths: not a folder three levels
// up, not a sibling of the folder, not a file beside it.
TEST_F(StdFileSystemTest, CleanDirRemovesEntriesByTheirNamesAndReachesNothingOutside)
{
    MakeDir("outside47");
    MakeFile("outside47/notes.txt", "mine");
    MakeDir("p");
    MakeDir("p/jobs");
    MakeFile("p/jobs/JOB.jcl", "job");
    MakeFile("p/beside.txt", "beside");
    MakeDir("p/out");
    MakeDir("p/out/sub");
    MakeFile("p/out/marker", "m");
    // Read as a path from p/out, this folder's name leads up two levels to outside47. The names
    // below aim at p/jobs and p/beside.txt in the same way, the last one from p/out/sub.
    MakeDir("p/out/..\\..\\outside47");
    MakeDir("p/out/..\\jobs");
    MakeFile("p/out/..\\beside.txt");
    MakeFile("p/out/sub/..\\..\\beside.txt");
    // The order matters: the first pass removes files only, so the folders with the odd names are
    // still there for the second pass to remove.
    for (const bool bFilesOnly : {true, false})
    {
        CStdPath out = Path("p/out/");
        EXPECT_TRUE(out.CleanDir(bFilesOnly, {"marker"})) << out.GetError().GetString();
        EXPECT_EQ(ReadHost("outside47/notes.txt"), "mine");
        EXPECT_EQ(ReadHost("p/jobs/JOB.jcl"), "job");
        EXPECT_EQ(ReadHost("p/beside.txt"), "beside");
        EXPECT_FALSE(HostExists("p/out/..\\beside.txt"));
        EXPECT_FALSE(HostExists("p/out/sub/..\\..\\beside.txt"));
        // The folder must survive the first pass and be gone after the second, so the expected
        // value is the flag itself.
        EXPECT_EQ(HostExists("p/out/..\\jobs"), bFilesOnly) << "files only keeps the folders";
        EXPECT_EQ(ReadHost("p/out/marker"), "m");
    }
    EXPECT_FALSE(HostExists("p/out/sub"));
    CStdPath whole = Path("p/out/");
    // Deleting the whole directory has no kept name, so the marker goes as well.
    EXPECT_TRUE(whole.DeleteDir(true)) << whole.GetError().GetString();
    EXPECT_FALSE(HostExists("p/out"));
    EXPECT_EQ(ReadHost("p/beside.txt"), "beside");
}
