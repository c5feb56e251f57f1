/*
 * These tests run CStdTextFile against real files in a temporary directory: whole-file reads, line
 * lookup, replacing and appending writes, and an open stream. The fixture creates the directory
 * and routes the notes of CHostFileSystem into g_notes, then undoes both after each test. Most
 * tests prepare files with plain system calls, call the class, and then check its result, its
 * error text and the bytes on disk. Some change state of the whole process, such as resource
 * limits, a signal handler or drive roots, and must restore it before they end.
 */
#include "base/StdTextFile.h"

#include "platform/HostFileSystem.h"
#include "platform/PlatformErrors.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <csignal>
#include <dirent.h>
#include <sys/resource.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Global because the note hook is a plain function that cannot carry a pointer to the fixture.
// SetUp empties it, so each test sees only its own notes.
std::vector<std::pair<int, std::string>> g_notes;

void CollectNote(int level, const char* text)
{
    g_notes.emplace_back(level, text);
}

// Gives each test an empty directory and its own list of notes. Host builds the path text for
// system calls, Path the same place as a CStdPath for the class under test.
class StdTextFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_root = m_dir.Path() + "/";
        g_notes.clear();
        // The old hook must be fetched before the new one is set, or TearDown would have nothing
        // to restore.
        m_oldHook = CHostFileSystem::GetNoteHook();
        CHostFileSystem::SetNoteHook(CollectNote);
    }

    void TearDown() override
    {
        CHostFileSystem::SetNoteHook(m_oldHook);
        EXPECT_TRUE(m_dir.Remove()) << "could not remove " << m_root;
    }

    std::string Host(const std::string& relative) const { return m_root + relative; }
    CStdPath Path(const std::string& relative) const { return CStdPath(CStdString(Host(relative))); }

    // A failed assertion in this helper ends only the helper: the test is marked as failed, but
    // its body goes on.
    void MakeFile(const std::string& relative, const std::string& content) const
    {
        ASSERT_TRUE(migrix_test::WriteBytes(Host(relative), content)) << relative;
    }

    std::string ReadHost(const std::string& relative) const { return migrix_test::ReadBytes(Host(relative)); }

    // The order of readdir is unspecified, so a caller that expects several names has to sort
    // them. A directory that cannot be opened gives an empty list.
    std::vector<std::string> Listing(const std::string& relative) const
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(Host(relative).c_str()))
        {
            while (const dirent* entry = readdir(dir))
            {
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            }
            closedir(dir);
        }
        return names;
    }

    migrix_test::TempDir m_dir;
    std::string m_root;
    CHostFileSystem::NoteHook m_oldHook = nullptr;
};

TEST_F(StdTextFileTest, ReadsWholeFilesWithLfOrCrLf)
{
    // The expected text follows a few rules. A CR is dropped only directly before an LF, in both
    // modes, so "a\r\r\nb" keeps one CR. In binary mode each NUL becomes a space. A final 0x1A is
    // removed in text mode and kept in binary mode. A single 0xFE is not a byte order mark and is
    // read as it is.
    struct
    {
        std::string content;
        bool binary;
        std::string text;
    } cases[] = {
        {"", false, ""},
        {"a\r\nb", false, "a\nb"},
        {"a\r\nb", true, "a\nb"},
        {"a\nb\r\n", false, "a\nb\n"},
        {"a\rb", false, "a\rb"},
        {"a\r\r\nb", false, "a\r\nb"},
        {"\r\n\r\nx\r", false, "\n\nx\r"},
        {"\rab\r\r", false, "\rab\r\r"},
        {std::string("\0a\r\0\r\n\0", 7), true, " a\r \n "},
        {"end\x1A", false, "end"},
        {"end\x1A", true, "end\x1A"},
        {std::string("a\0b", 3), true, "a b"},
        {std::string("\xFE", 1), false, "\xFE"},
    };
    int i = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(i);
        // The index is raised only after the name is built, so the trace and the file name show
        // the same number.
        const std::string name = "f" + std::to_string(i++);
        MakeFile(name, c.content);
        CStdTextFile file;
        ASSERT_TRUE(file.Read(Path(name), c.binary, false)) << file.GetError().GetString();
        EXPECT_EQ(c.text, file.GetText().Str());
    }
    // None of the cases is worth a note, not even NUL bytes in binary mode or an end mark as the
    // last byte of a text file.
    EXPECT_TRUE(g_notes.empty());
}

TEST_F(StdTextFileTest, NulAndEndMarksInsideATextFileAreKeptAndReported)
{
    // The literal is split after \x1A because a hex escape takes in all hex digits that follow,
    // and "ef" would become part of it. The length 10 is needed since the NUL would otherwise end
    // the string.
    MakeFile("odd.txt", std::string("ab\0cd\x1A"
                                    "ef\r\n",
                                    10));
    CStdTextFile file;
    ASSERT_TRUE(file.Read(Path("odd.txt")));
    // The NUL becomes a space and the CR LF an LF. Unlike a mark at the very end, a 0x1A in the
    // middle stays and does not cut off the rest.
    EXPECT_EQ("ab cd\x1A"
              "ef\n",
              file.GetText().Str())
        << "nothing after the NUL or the mark is lost";
    // One note for each kind of odd byte, with the NUL first.
    ASSERT_EQ(2u, g_notes.size());
    EXPECT_EQ(2, g_notes[0].first);
    EXPECT_NE(std::string::npos, g_notes[0].second.find("NUL"));
    EXPECT_NE(std::string::npos, g_notes[0].second.find(Path("odd.txt").GetHostText().Str()));
    EXPECT_NE(std::string::npos, g_notes[1].second.find("0x1A"));
}

TEST_F(StdTextFileTest, ByteOrderMarksAreRefusedUnlessAllowed)
{
    MakeFile("utf8.txt", "\xEF\xBB\xBFtext");
    MakeFile("utf16.txt", "\xFF\xFE");
    CStdTextFile file;
    file.SetText("before");
    EXPECT_FALSE(file.Read(Path("utf8.txt"), false, false));
    EXPECT_STREQ(("File starts with BOM '" + Path("utf8.txt").GetHostText().Str() + "'").c_str(), file.GetError());
    EXPECT_STREQ("before", file.GetText()) << "a refused file leaves the text";
    // Two bytes are enough for this mark, and binary mode does not lift the refusal.
    EXPECT_FALSE(file.Read(Path("utf16.txt"), true, false));
    // When allowed, the mark is not stripped: it stays as the first three bytes of the text.
    ASSERT_TRUE(file.Read(Path("utf8.txt"), false, true));
    EXPECT_EQ("\xEF\xBB\xBFtext", file.GetText().Str());

    EXPECT_TRUE(CStdTextFile::HasBom("\xFE\xFFx"));
    // Two of the three UTF-8 mark bytes do not count as a mark.
    EXPECT_FALSE(CStdTextFile::HasBom("\xEF\xBB"));
    EXPECT_FALSE(CStdTextFile::HasBom(""));
}

TEST_F(StdTextFileTest, ReadFailures)
{
    CStdTextFile file;
    file.SetText("kept");
    const CStdPath missing = Path("missing.txt");
    EXPECT_FALSE(file.Read(missing));
    EXPECT_STREQ(("Cannot read file '" + missing.GetHostText().Str() + "' because it does not exist!").c_str(),
                 file.GetError());
    // A failed read of a missing file keeps the earlier text.
    EXPECT_STREQ("kept", file.GetText());

    ASSERT_EQ(0, mkdir(Host("dir").c_str(), 0777));
    EXPECT_FALSE(file.ReadFile(CStdString(Host("dir"))));
    EXPECT_NE(-1, file.GetError().Find("Is a directory")) << file.GetError().GetString();
}

// A device or a pipe named where a source is expected would be read without
// end or wait for a writer: each is refused at once, naming the file, and an
// oversized regular file is refused before it is read.
TEST_F(StdTextFileTest, OnlyRegularFilesOfASourceSizeAreRead)
{
    // Opening a FIFO for reading normally blocks until a writer comes, so a missing check would
    // hang the test here instead of failing it.
    ASSERT_EQ(0, mkfifo(Host("fifo").c_str(), 0666));
    ASSERT_EQ(0, mkdir(Host("dir").c_str(), 0777));
    // Sparse: the size is there without the bytes.
    MakeFile("huge.txt", "");
    // One byte over the limit, the smallest size that must be refused.
    ASSERT_EQ(0, truncate(Host("huge.txt").c_str(), CStdTextFile::MAX_READ_SIZE + 1));
    MakeFile("limit.txt", "");
    // Growing an empty file by truncate fills it with NUL bytes, so this one holds three of them.
    ASSERT_EQ(0, truncate(Host("limit.txt").c_str(), 3));
    const struct
    {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/dev/zero", "it is a device, not a regular file"},
        {Host("fifo"), "it is a pipe (FIFO), not a regular file"},
        {Host("dir"), "Is a directory"},
        {Host("huge.txt"), "more than the 536870912 a text file may have"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        CStdTextFile file;
        file.SetText("kept");
        EXPECT_FALSE(file.Read(CStdPath(CStdString(c.path))));
        EXPECT_NE(-1, file.GetError().Find(c.reason)) << file.GetError().GetString();
        EXPECT_NE(-1, file.GetError().Find(CStdPath(CStdString(c.path)).GetHostText())) << file.GetError().GetString();
        // These refusals leave an empty text, unlike a missing file or a refused byte order mark,
        // which keep the old one.
        EXPECT_TRUE(file.GetText().IsEmpty());
    }
    // A regular file within the limit is read as before.
    CStdTextFile file;
    // Read in binary mode, where the three NUL bytes turn into spaces, so the length stays 3.
    ASSERT_TRUE(file.Read(Path("limit.txt"), true)) << file.GetError().GetString();
    EXPECT_EQ(3, file.GetText().GetLength());
}

TEST_F(StdTextFileTest, LinesAndPositions)
{
    // A line feed ends a line rather than separating two: "a\n" is one line, "a\n\n" two, and an
    // empty text has none. The CR in "x\r\ny" stays because SetText, unlike Read, does not convert
    // line ends.
    struct
    {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"ab\ncd", {"ab", "cd"}},
        {"x\r\ny", {"x\r", "y"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        CStdTextFile file;
        file.SetText(c.text);
        ASSERT_EQ(static_cast<int>(c.lines.size()), file.GetLineCount());
        for (int i = 0; i < file.GetLineCount(); ++i)
            EXPECT_EQ(c.lines[static_cast<size_t>(i)], file.GetLine(i).Str());
        EXPECT_THROW(file.GetLine(file.GetLineCount()), CInvalidArgException);
        EXPECT_THROW(file.GetLine(-1), CInvalidArgException);
    }

    CStdTextFile file;
    // Positions in this text: "ab" and its line feed are 0 to 2, "cd" and its line feed 3 to 5,
    // the empty line is only the line feed at 6, and "ef" is 7 and 8. Position 9 is the length and
    // already outside, so it gives -1.
    file.SetText("ab\ncd\n\nef");
    EXPECT_EQ(0, file.LineOfPosition(0));
    EXPECT_EQ(0, file.LineOfPosition(2)) << "a line feed counts to the line it ends";
    EXPECT_EQ(1, file.LineOfPosition(3));
    EXPECT_EQ(2, file.LineOfPosition(6));
    EXPECT_EQ(3, file.LineOfPosition(8));
    EXPECT_EQ(-1, file.LineOfPosition(9));
    EXPECT_EQ(-1, file.LineOfPosition(-1));
    // The calls above have already used the line positions of the old text, so a stale index would
    // show here as four lines.
    file.SetText("changed");
    EXPECT_EQ(1, file.GetLineCount()) << "a new text is indexed again";
}

TEST_F(StdTextFileTest, WritesReplaceWholeOrAppend)
{
    CStdTextFile file;
    const CStdPath target = Path("out/sub/report.txt");
    file.SetText("one\ntwo\n");
    // The folders out/sub do not exist yet. Write fails unless its third argument tells it to
    // create them, as the next call does.
    EXPECT_FALSE(file.Write(target));
    EXPECT_NE(-1, file.GetError().Find("for writing")) << file.GetError().GetString();
    ASSERT_TRUE(file.Write(target, false, true)) << file.GetError().GetString();
    EXPECT_EQ("one\ntwo\n", ReadHost("out/sub/report.txt")) << "line feeds are written as they are";
    file.SetText("three\n");
    ASSERT_TRUE(file.Append(target));
    EXPECT_EQ("one\ntwo\nthree\n", ReadHost("out/sub/report.txt"));
    ASSERT_TRUE(file.Write(target));
    EXPECT_EQ("three\n", ReadHost("out/sub/report.txt"));
    EXPECT_EQ(std::vector<std::string>{"report.txt"}, Listing("out/sub")) << "no temporary file is left";

    file.ClearText();
    // Appending an empty text succeeds and leaves the content alone, whereas the WriteFile below
    // replaces it with nothing.
    ASSERT_TRUE(file.Append(target));
    EXPECT_EQ("three\n", ReadHost("out/sub/report.txt"));
    ASSERT_TRUE(file.WriteFile(target.GetPath()));
    EXPECT_EQ("", ReadHost("out/sub/report.txt"));
    ASSERT_TRUE(file.AppendFile(CStdString(Host("new.txt"))));
    EXPECT_EQ(0, access(Host("new.txt").c_str(), F_OK)) << "an empty append creates the file";
}

TEST_F(StdTextFileTest, AFailedWriteLeavesTheOldContent)
{
    // Two ways to make the temporary file impossible to create: a folder
    // without write permission (which does not bind the super-user, so it is
    // left out when the tests run as root) and a process that has no file
    // descriptor left (which binds everyone).
    ASSERT_EQ(0, mkdir(Host("locked").c_str(), 0777));
    // The file has to be created before the folder loses its write permission.
    MakeFile("locked/keep.txt", "old");
    ASSERT_EQ(0, chmod(Host("locked").c_str(), 0555));
    MakeFile("keep.txt", "old");
    struct SCase
    {
        const char* file;
        const char* reason;
        bool bRunOutOfDescriptors;
    };
    const SCase cases[] = {
        {"locked/keep.txt", "Permission denied", false},
        {"keep.txt", "Too many open files", true},
    };
    for (const SCase& c : cases)
    {
        if (!c.bRunOutOfDescriptors && geteuid() == 0)
            continue;
        CStdTextFile file;
        file.SetText("new");
        // Starts as true so that only a write that really ran and failed can pass the check below.
        bool written = true;
        if (c.bRunOutOfDescriptors)
        {
            // One write that succeeds first: run-time checkers (the sanitizers
            // of the checked builds) need descriptors of their own the first
            // time they see a path through the code.
            CStdTextFile warm;
            warm.SetText("warm");
            ASSERT_TRUE(warm.Write(Path("warm.txt"))) << warm.GetError();
            // The lowest free descriptor becomes the limit, so no new one can
            // be had until the old limit is back.
            const int lowest = dup(2);
            // Descriptors are handed out lowest number first, so dup returns the first free one.
            // Closing it again frees that number, while all below it are in use.
            ASSERT_GE(lowest, 0);
            close(lowest);
            struct rlimit old;
            ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &old));
            // Only the soft limit is lowered. The hard limit stays, so the process may raise the
            // soft one again without special rights.
            struct rlimit none = old;
            // The limit is one more than the highest number allowed. If the lowest free number is
            // 5, a limit of 5 permits 0 to 4, which are all taken.
            none.rlim_cur = static_cast<rlim_t>(lowest);
            ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &none));
            written = file.Write(Path(c.file));
            // The limit is restored before anything else is checked, since ReadHost and Listing
            // need descriptors too.
            ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &old));
        }
        else
        {
            written = file.Write(Path(c.file));
        }
        EXPECT_FALSE(written) << c.file;
        EXPECT_STREQ(
            ("Failed to open file '" + Path(c.file).GetHostText().Str() + "' for writing: " + c.reason).c_str(),
            file.GetError());
        EXPECT_EQ("old", ReadHost(c.file)) << c.file;
    }
    std::vector<std::string> left = Listing("");
    // The listing covers only the top folder. The file warm.txt comes from the descriptor case,
    // which runs for every user.
    std::sort(left.begin(), left.end());
    EXPECT_EQ((std::vector<std::string>{"keep.txt", "locked", "warm.txt"}), left) << "no temporary file is left";
}

TEST_F(StdTextFileTest, AWriteThatRunsOutOfSpaceLeavesTheOldContent)
{
    MakeFile("keep.txt", "old");
    CStdTextFile file;
    // 200000 bytes are far more than the 4096 allowed below, so the write must fail after it has
    // begun.
    file.SetText(CStdString(std::string(200000, 'x')));
    // A file-size limit makes the write fail part-way, as a full disk would.
    struct rlimit old;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &old));
    struct rlimit small = old;
    small.rlim_cur = 4096;
    // By default SIGXFSZ ends the process. Ignored, it lets the write return the error "File too
    // large" instead, so this must come before the limit is set.
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool written = file.Write(Path("keep.txt"));
    // Restored before the first check, so that output from the test itself does not run into the
    // limit. The signal handler follows once the limit can no longer raise the signal.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_STREQ(("Failed to write into file '" + Path("keep.txt").GetHostText().Str() + "': File too large").c_str(),
                 file.GetError());
    // The old content survives because the new text goes to a temporary file first and reaches the
    // target only when complete.
    EXPECT_EQ("old", ReadHost("keep.txt"));
    EXPECT_EQ(std::vector<std::string>{"keep.txt"}, Listing("")) << "the temporary file is gone";
}

TEST_F(StdTextFileTest, UnmappedDrivesGiveAClearReason)
{
    CStdTextFile file;
    file.SetText("x");
    // An empty root leaves drive Q without a directory, whatever the environment says.
    CHostFileSystem::SetDriveRoot('Q', "");
    EXPECT_FALSE(file.WriteFile("Q:\\out.txt"));
    EXPECT_STREQ("Failed to open file 'Q:\\out.txt' for writing: drive Q: is not mapped to a host directory "
                 "(set MIGRIX_DRIVE_Q to the directory that stands for it)",
                 file.GetError());
    // Drive roots are shared by the whole process, so the change must not reach later tests.
    CHostFileSystem::ResetDriveRoots();
}

TEST_F(StdTextFileTest, OpenStream)
{
    CStdTextFile file;
    // Without an open file each stream call returns false. The error texts of WriteString and
    // ReadStream differ by the exclamation mark, and both are checked exactly.
    EXPECT_FALSE(file.WriteString("x"));
    EXPECT_STREQ("No file is opened", file.GetError());
    CStdString text;
    EXPECT_FALSE(file.ReadStream(text));
    EXPECT_STREQ("No file is opened!", file.GetError());
    EXPECT_FALSE(file.Flush());

    const CStdPath log = Path("logs/run.log");
    // The logs folder does not exist yet, so this call has to create it as well.
    ASSERT_TRUE(file.Open(log, 4, false, true)) << file.GetError().GetString();
    // Clears the error left by the calls without an open file, so the check for an empty error
    // below concerns only the new calls.
    file.ClearError();
    EXPECT_TRUE(file.WriteString("line 1\n"));
    // An empty text returns false without setting an error, so a caller cannot tell a real failure
    // from the return value alone.
    EXPECT_FALSE(file.WriteString(""));
    EXPECT_STREQ("", file.GetError()) << "an empty text is no error";
    EXPECT_TRUE(file.WriteString("line 2\r\n"));
    EXPECT_TRUE(file.Flush());
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.Close()) << "closing twice is harmless";
    // The stream writes line ends unchanged, CR LF included. Only reading turns them into LF, as
    // the ReadStream check below shows.
    EXPECT_EQ("line 1\nline 2\r\n", ReadHost("logs/run.log"));

    ASSERT_TRUE(file.Open(log, CStdTextFile::MODE_READ));
    ASSERT_TRUE(file.ReadStream(text));
    EXPECT_STREQ("line 1\nline 2\n", text);
    EXPECT_TRUE(file.Close());

    // Opening for reading does not create the missing folder, and the error names the mode along
    // with the system's reason.
    EXPECT_FALSE(file.Open(Path("none/x.log"), CStdTextFile::MODE_READ));
    EXPECT_STREQ(
        ("Failed to open file '" + Path("none/x.log").GetHostText().Str() + "' with mode rt: No such file or directory")
            .c_str(),
        file.GetError());
}

} // namespace
