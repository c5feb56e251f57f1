#include "platform/HostFileSystem.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, std::string>> g_notes;

void CollectNote(int level, const char* text)
{
    g_notes.emplace_back(level, text);
}

class HostFileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.IsValid());
        m_root = m_dir.Path();
        g_notes.clear();
        m_oldHook = CHostFileSystem::GetNoteHook();
        CHostFileSystem::SetNoteHook(CollectNote);
    }

    void TearDown() override
    {
        CHostFileSystem::SetListingSettleSeconds(-1);
        CHostFileSystem::SetNoteHook(m_oldHook);
        CHostFileSystem::ResetDriveRoots();
        EXPECT_TRUE(m_dir.Remove()) << "could not remove " << m_root;
    }

    std::string Host(const std::string& relative) const { return m_root + "/" + relative; }

    void MakeFile(const std::string& relative, const std::string& content = "x") const
    {
        ASSERT_TRUE(migrix_test::WriteBytes(Host(relative), content)) << relative;
    }

    void MakeDir(const std::string& relative) const { ASSERT_EQ(0, mkdir(Host(relative).c_str(), 0777)); }

    // Listings are kept that many seconds after a change (back to the
    // default when the test ends).
    static void KeepListings(int seconds) { CHostFileSystem::SetListingSettleSeconds(seconds); }

    // The host path a name below the test folder resolves to.
    std::string LookUp(const std::string& relative) const
    {
        std::string host;
        EXPECT_TRUE(CHostFileSystem::ToHostPath((m_root + "/" + relative).c_str(), host));
        return host;
    }

    // Lets the time stamps of a directory move on before its next change.
    static void Pause() { usleep(30 * 1000); }

    // The entries of a folder below the test folder (of the test folder when
    // empty), in the finder's order.
    std::vector<CHostDirEntry> Entries(const std::string& folder = "") const
    {
        std::vector<CHostDirEntry> found;
        EXPECT_EQ(0, CHostFileSystem::FindEntries(Host(folder.empty() ? "*" : folder + "/*").c_str(), found)) << folder;
        return found;
    }

    // Their names, each with ';'.
    std::string EntryNames(const std::string& folder = "") const
    {
        std::string names;
        for (const CHostDirEntry& e : Entries(folder))
            names += e.name + ";";
        return names;
    }

    migrix_test::TempDir m_dir;
    std::string m_root;
    CHostFileSystem::NoteHook m_oldHook = nullptr;
};

TEST_F(HostFileSystemTest, TranslatesProgramPathsToHostPaths)
{
    CHostFileSystem::SetDriveRoot('d', "/data/");
    const struct
    {
        const char* path;
        const char* host;
    } cases[] = {
        {"C:\\a\\b.txt", "/a/b.txt"},
        {"c:/a/", "/a/"},
        {"C:", "/"},
        {"C:x", "/x"},
        {"D:\\a\\b", "/data/a/b"},
        {"D:", "/data"},
        {"D:rel", "/data/rel"},
        {"\\usr\\lib", "/usr/lib"},
        {"/usr/lib", "/usr/lib"},
        {"rel\\x", "rel/x"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string host;
        ASSERT_TRUE(CHostFileSystem::ToHostPath(c.path, host, false));
        EXPECT_EQ(c.host, host);
    }

    std::string host;
    EXPECT_FALSE(CHostFileSystem::ToHostPath("E:\\x", host, false));
    EXPECT_EQ("drive E: is not mapped to a host directory (set MIGRIX_DRIVE_E to the directory that stands for it)",
              CHostFileSystem::GetLastErrorText());
    EXPECT_FALSE(CHostFileSystem::ToHostPath("\\\\server\\share\\x", host, false));
    EXPECT_NE(std::string::npos, CHostFileSystem::GetLastErrorText().find("network path"));
    EXPECT_FALSE(CHostFileSystem::ToHostPath("abc:\\x", host, false));

    setenv("MIGRIX_DRIVE_F", "/from/env", 1);
    EXPECT_TRUE(CHostFileSystem::ToHostPath("F:\\x", host, false));
    EXPECT_EQ("/from/env/x", host);
    CHostFileSystem::SetDriveRoot('F', "");
    EXPECT_FALSE(CHostFileSystem::ToHostPath("F:\\x", host, false)) << "an explicit removal beats the environment";
    unsetenv("MIGRIX_DRIVE_F");
    EXPECT_FALSE(CHostFileSystem::SetDriveRoot('1', "/x"));
}

TEST_F(HostFileSystemTest, LooksUpNamesWithoutRegardToCase)
{
    MakeDir("Src");
    MakeDir("Src/copy");
    MakeFile("Src/copy/custrec.cpy");
    std::string host;
    ASSERT_TRUE(CHostFileSystem::ToHostPath((m_root + "\\SRC\\COPY\\CUSTREC.CPY").c_str(), host));
    EXPECT_EQ(Host("Src/copy/custrec.cpy"), host);
    ASSERT_TRUE(CHostFileSystem::ToHostPath((m_root + "/src/COPY/new/x.txt").c_str(), host));
    EXPECT_EQ(Host("Src/copy/new/x.txt"), host) << "names after a missing one stay as given";
    ASSERT_TRUE(CHostFileSystem::ToHostPath((m_root + "/src/").c_str(), host));
    EXPECT_EQ(Host("Src/"), host);
    EXPECT_TRUE(g_notes.empty());

    // Relative paths are looked up from the working directory.
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(m_root.c_str()));
    const bool relative = CHostFileSystem::ToHostPath("SRC\\Copy\\CUSTREC.cpy", host);
    ASSERT_EQ(0, chdir(cwd));
    ASSERT_TRUE(relative);
    EXPECT_EQ("Src/copy/custrec.cpy", host);
}

// Listings kept for case lookups follow every change of their directory:
// entries added, removed or renamed after a lookup, by any means, and a
// directory replaced under the same name. With no settle time each listing
// is kept; the pauses let the directory's time stamps move on between steps.
TEST_F(HostFileSystemTest, CaseLookupsFollowChangesOfTheDirectory)
{
    KeepListings(0);
    MakeDir("Copy");
    MakeFile("Copy/Rec1.cpy");
    Pause();
    EXPECT_EQ(Host("Copy/Rec1.cpy"), LookUp("COPY/REC1.CPY"));
    EXPECT_EQ(Host("Copy/REC2.CPY"), LookUp("COPY/REC2.CPY")) << "not there yet";
    EXPECT_EQ(Host("Copy/REC2.CPY"), LookUp("copy/REC2.CPY")) << "a miss answered from the listing";
    Pause();
    MakeFile("Copy/Rec2.cpy");
    EXPECT_EQ(Host("Copy/Rec2.cpy"), LookUp("COPY/REC2.CPY")) << "added after the listing";
    Pause();
    ASSERT_EQ(0, std::rename(Host("Copy/Rec1.cpy").c_str(), Host("Copy/rec1.txt").c_str()));
    EXPECT_EQ(Host("Copy/REC1.CPY"), LookUp("COPY/REC1.CPY")) << "renamed away";
    EXPECT_EQ(Host("Copy/rec1.txt"), LookUp("COPY/REC1.TXT"));
    Pause();
    ASSERT_EQ(0, std::remove(Host("Copy/Rec2.cpy").c_str()));
    EXPECT_EQ(Host("Copy/REC2.CPY"), LookUp("COPY/REC2.CPY")) << "removed";
    Pause();
    MakeFile("Copy/rec2.CPY");
    MakeFile("Copy/REC2.cpy");
    g_notes.clear();
    EXPECT_EQ(Host("Copy/REC2.cpy"), LookUp("COPY/Rec2.Cpy")) << "two variants: the first in byte order";
    EXPECT_EQ(1u, g_notes.size());
    Pause();
    // The directory replaced by another of the same name.
    for (const char* name : {"Copy/rec1.txt", "Copy/rec2.CPY", "Copy/REC2.cpy"})
        ASSERT_EQ(0, std::remove(Host(name).c_str())) << name;
    ASSERT_EQ(0, rmdir(Host("Copy").c_str()));
    MakeDir("copy");
    MakeFile("copy/Other.cpy");
    EXPECT_EQ(Host("copy/Other.cpy"), LookUp("COPY/OTHER.CPY"));
    EXPECT_EQ(Host("copy/REC1.TXT"), LookUp("COPY/REC1.TXT"));
}

// A new file put in place by a replacement joins the kept listing of its
// folder; a change by anyone else still makes the folder listed again.
TEST_F(HostFileSystemTest, CaseLookupsSeeReplacementsAndOtherChanges)
{
    KeepListings(60); // every listing kept
    const auto replace = [&](const std::string& name) {
        CHostReplaceFile file;
        ASSERT_TRUE(CHostFileSystem::BeginReplace((m_root + "/" + name).c_str(), file));
        ASSERT_TRUE(CHostFileSystem::CommitReplace(file)) << CHostFileSystem::GetLastErrorText();
    };
    MakeDir("Out");
    EXPECT_EQ(Host("Out/A.TXT"), LookUp("OUT/A.TXT")) << "listed, not there";
    replace("Out/a.txt");
    EXPECT_EQ(Host("Out/a.txt"), LookUp("OUT/A.TXT")) << "added to the listing";
    replace("OUT/B.txt");
    replace("out/b.TXT");
    EXPECT_EQ(Host("Out/B.txt"), LookUp("OUT/B.TXT")) << "the second replaced the first";
    Pause();
    MakeFile("Out/Other.txt");
    Pause();
    replace("OUT/C.TXT");
    EXPECT_EQ(Host("Out/Other.txt"), LookUp("OUT/OTHER.TXT")) << "created by another writer before the link";
    Pause();
    ASSERT_EQ(0, std::remove(Host("Out/a.txt").c_str()));
    EXPECT_EQ(Host("Out/A.TXT"), LookUp("OUT/A.TXT")) << "removed by another writer";
    EXPECT_EQ("B.txt;C.TXT;Other.txt;", EntryNames("Out"));
}

TEST_F(HostFileSystemTest, AnExactNameWinsAndAmbiguityIsNoted)
{
    MakeFile("Ab.txt", "1");
    MakeFile("aB.txt", "2");
    std::string host;
    ASSERT_TRUE(CHostFileSystem::ToHostPath((m_root + "/aB.txt").c_str(), host));
    EXPECT_EQ(Host("aB.txt"), host);
    EXPECT_TRUE(g_notes.empty());

    ASSERT_TRUE(CHostFileSystem::ToHostPath((m_root + "/AB.TXT").c_str(), host));
    EXPECT_EQ(Host("Ab.txt"), host) << "the first in byte order";
    ASSERT_EQ(1u, g_notes.size());
    EXPECT_EQ(1, g_notes[0].first);
    EXPECT_NE(std::string::npos, g_notes[0].second.find("'AB.TXT'"));
    EXPECT_NE(std::string::npos, g_notes[0].second.find("'Ab.txt' is used"));
}

TEST_F(HostFileSystemTest, FinderPatterns)
{
    const struct
    {
        const char* pattern;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "Makefile", true},
        {"*", "x.y", true},
        {"*.cbl", "A.CBL", true},
        {"*.cbl", "a.cbl.cbl", true},
        {"*.cbl", "a.cpy", false},
        {"a?c.*", "ABC.txt", true},
        {"a?c.*", "abc", true},
        {"a?c", "ac", false},
        {"*x*y", "axxbyy", true},
        {"", "a", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(c.match, CHostFileSystem::MatchFinderPattern(c.pattern, c.name));
    }
}

TEST_F(HostFileSystemTest, FindEntriesSortsAndReportsMissingDirectories)
{
    MakeFile("b.txt");
    MakeFile("A.txt");
    MakeFile("_x.txt");
    MakeDir("Cdir");
    ASSERT_EQ(0, symlink(Host("Cdir").c_str(), Host("dlink").c_str()));
    std::vector<CHostDirEntry> entries;
    ASSERT_EQ(0, CHostFileSystem::FindEntries((m_root + "\\*.*").c_str(), entries));
    std::vector<std::string> names;
    for (const CHostDirEntry& entry : entries)
        names.push_back(entry.name);
    EXPECT_EQ((std::vector<std::string>{"A.txt", "b.txt", "Cdir", "dlink", "_x.txt"}), names);
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_FALSE(entries[2].isLink);
    EXPECT_TRUE(entries[3].isDirectory);
    EXPECT_TRUE(entries[3].isLink);
    EXPECT_FALSE(entries[0].isDirectory);

    ASSERT_EQ(0, CHostFileSystem::FindEntries((m_root + "/CDIR/*.*").c_str(), entries));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(1, CHostFileSystem::FindEntries((m_root + "/missing/*.*").c_str(), entries));
    EXPECT_EQ(1, CHostFileSystem::FindEntries((m_root + "/b.txt/*.*").c_str(), entries));
}

TEST_F(HostFileSystemTest, TreesThatMustNotBeRemoved)
{
    EXPECT_EQ(CHostFileSystem::TREE_ROOT, CHostFileSystem::CheckTreeRemoval("/"));
    EXPECT_EQ(CHostFileSystem::TREE_ROOT, CHostFileSystem::CheckTreeRemoval("C:\\"));
    EXPECT_EQ(CHostFileSystem::TREE_WORKING_DIR, CHostFileSystem::CheckTreeRemoval("."));
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    EXPECT_EQ(CHostFileSystem::TREE_WORKING_DIR, CHostFileSystem::CheckTreeRemoval((std::string(cwd) + "/..").c_str()));
    MakeDir("plain");
    EXPECT_EQ(CHostFileSystem::TREE_OK, CHostFileSystem::CheckTreeRemoval(Host("plain").c_str()));
    EXPECT_EQ(CHostFileSystem::TREE_OK, CHostFileSystem::CheckTreeRemoval(Host("missing").c_str()));
}

TEST_F(HostFileSystemTest, RenameCopyAndMove)
{
    MakeFile("a.txt", "A");
    MakeFile("b.txt", "B");
    EXPECT_FALSE(CHostFileSystem::Rename(Host("a.txt").c_str(), Host("B.TXT").c_str()))
        << "the target exists under another case";
    EXPECT_EQ(EEXIST, CHostFileSystem::GetLastError());
    EXPECT_TRUE(CHostFileSystem::Rename(Host("a.txt").c_str(), Host("A.TXT").c_str()));
    EXPECT_EQ(0, access(Host("A.TXT").c_str(), F_OK));

    EXPECT_TRUE(CHostFileSystem::CopyFile(Host("A.TXT").c_str(), Host("c.txt").c_str(), true));
    EXPECT_FALSE(CHostFileSystem::CopyFile(Host("A.TXT").c_str(), Host("C.TXT").c_str(), true));
    EXPECT_TRUE(CHostFileSystem::CopyFile(Host("A.TXT").c_str(), Host("C.TXT").c_str(), false))
        << "overwrites c.txt, found without regard to case";
    EXPECT_FALSE(CHostFileSystem::CopyFile(Host("missing").c_str(), Host("d.txt").c_str(), false));
    EXPECT_NE(0, access(Host("d.txt").c_str(), F_OK));
    EXPECT_FALSE(CHostFileSystem::CopyFile(Host("A.TXT").c_str(), Host("no/d.txt").c_str(), false));

    EXPECT_FALSE(CHostFileSystem::MoveFile(Host("c.txt").c_str(), Host("b.txt").c_str()));
    EXPECT_TRUE(CHostFileSystem::MoveFile(Host("c.txt").c_str(), Host("e.txt").c_str()));
    EXPECT_NE(0, access(Host("c.txt").c_str(), F_OK));

    EXPECT_FALSE(CHostFileSystem::RemoveFile(m_root.c_str())) << "a directory is no file";
    EXPECT_TRUE(CHostFileSystem::SetReadOnly(Host("e.txt").c_str(), true));
    EXPECT_TRUE(CHostFileSystem::IsReadOnly(Host("e.txt").c_str()));
    EXPECT_TRUE(CHostFileSystem::SetReadOnly(Host("e.txt").c_str(), false));
    EXPECT_FALSE(CHostFileSystem::IsReadOnly(Host("e.txt").c_str()));
}

// Only a regular file is opened for reading; a pipe without a writer is
// refused at once instead of waited on, and every refusal says why.
TEST_F(HostFileSystemTest, OnlyRegularFilesAreOpenedForReading)
{
    using Refusal = CHostFileSystem::ReadRefusal;
    MakeFile("Data.txt", "12345");
    MakeDir("folder");
    ASSERT_EQ(0, mkfifo(Host("pipe").c_str(), 0600));

    int64_t size = 0;
    Refusal refusal = Refusal::OtherKind;
    const int fd = CHostFileSystem::OpenForReading(Host("DATA.TXT").c_str(), size, refusal);
    ASSERT_GE(fd, 0) << "found without regard to case";
    EXPECT_EQ(5, size);
    EXPECT_EQ(Refusal::None, refusal);
    char buffer[8] = {};
    EXPECT_EQ(5, read(fd, buffer, sizeof buffer));
    close(fd);

    const struct
    {
        std::string path;
        Refusal refusal;
        int error; // the last error, 0: left as it was
    } refused[] = {
        {Host("folder"), Refusal::Directory, 0},
        {Host("pipe"), Refusal::Pipe, 0},
        {"/dev/null", Refusal::Device, 0},
        {Host("missing.txt"), Refusal::None, ENOENT},
    };
    for (const auto& c : refused)
    {
        CHostFileSystem::SetLastError(0);
        size = 0;
        EXPECT_EQ(-1, CHostFileSystem::OpenForReading(c.path.c_str(), size, refusal)) << c.path;
        EXPECT_EQ(c.refusal, refusal) << c.path;
        EXPECT_EQ(-1, size) << c.path;
        EXPECT_EQ(c.error, CHostFileSystem::GetLastError()) << c.path;
    }
}

// Every way a replacement ends: the target holds the whole new text or is as
// it was, and no temporary file is left beside it.
// A block larger than a piece goes out whole, piece after piece; a stream
// that takes no more stops the writing, with the bytes that did go out.
TEST_F(HostFileSystemTest, WritingABlockInPieces)
{
    std::string block(5 * CHostFileSystem::WRITE_PIECE / 2 + 7, '\0');
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>('a' + (i * 7 + i / 4099) % 26);
    std::FILE* file = CHostFileSystem::OpenFile(Host("block.bin").c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::setvbuf(file, nullptr, _IONBF, 0);
    EXPECT_EQ(CHostFileSystem::WriteFile(file, block.data(), block.size()), block.size());
    ASSERT_EQ(0, std::fclose(file));
    EXPECT_EQ(migrix_test::ReadBytes<std::string>(Host("block.bin")), block);

    std::FILE* full = std::fopen("/dev/full", "wb");
    if (full == nullptr)
        GTEST_SKIP() << "no /dev/full";
    std::setvbuf(full, nullptr, _IONBF, 0);
    EXPECT_LT(CHostFileSystem::WriteFile(full, block.data(), block.size()), CHostFileSystem::WRITE_PIECE);
    std::fclose(full);
}

TEST_F(HostFileSystemTest, ReplacementsLeaveTheWholeFileOrNone)
{
    auto write = [](CHostReplaceFile& replace, const std::string& text) {
        return std::fwrite(text.data(), 1, text.size(), replace.file) == text.size();
    };
    const mode_t mask = umask(022);
    CHostReplaceFile replace;

    // A new file appears only when committed, with the permissions a
    // created file gets.
    ASSERT_TRUE(CHostFileSystem::BeginReplace(Host("new.txt").c_str(), replace));
    ASSERT_TRUE(write(replace, "new text"));
    EXPECT_NE(0, access(Host("new.txt").c_str(), F_OK)) << "visible before it is complete";
    ASSERT_TRUE(CHostFileSystem::CommitReplace(replace)) << CHostFileSystem::GetLastErrorText();
    EXPECT_EQ("new text", migrix_test::ReadBytes<std::string>(Host("new.txt")));
    struct stat st;
    ASSERT_EQ(0, stat(Host("new.txt").c_str(), &st));
    EXPECT_EQ(0644u, st.st_mode & 0777u);

    // An existing file keeps its permissions; it is found without regard to case.
    ASSERT_EQ(0, chmod(Host("new.txt").c_str(), 0600));
    ASSERT_TRUE(CHostFileSystem::BeginReplace(Host("NEW.TXT").c_str(), replace));
    ASSERT_TRUE(write(replace, "second"));
    EXPECT_EQ("new text", migrix_test::ReadBytes<std::string>(Host("new.txt")));
    ASSERT_TRUE(CHostFileSystem::CommitReplace(replace));
    EXPECT_EQ("second", migrix_test::ReadBytes<std::string>(Host("new.txt")));
    ASSERT_EQ(0, stat(Host("new.txt").c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);

    // A target that another writer created meanwhile is replaced, not refused.
    ASSERT_TRUE(CHostFileSystem::BeginReplace(Host("race.txt").c_str(), replace));
    ASSERT_TRUE(write(replace, "ours"));
    MakeFile("race.txt", "theirs");
    ASSERT_TRUE(CHostFileSystem::CommitReplace(replace)) << CHostFileSystem::GetLastErrorText();
    EXPECT_EQ("ours", migrix_test::ReadBytes<std::string>(Host("race.txt")));

    // An abandoned replacement leaves nothing, new or old.
    ASSERT_TRUE(CHostFileSystem::BeginReplace(Host("gone.txt").c_str(), replace));
    ASSERT_TRUE(write(replace, "half"));
    CHostFileSystem::AbortReplace(replace);
    ASSERT_TRUE(CHostFileSystem::BeginReplace(Host("race.txt").c_str(), replace));
    ASSERT_TRUE(write(replace, "half"));
    CHostFileSystem::AbortReplace(replace);
    EXPECT_EQ("ours", migrix_test::ReadBytes<std::string>(Host("race.txt")));

    // A link is replaced itself, never written through; a directory is no
    // target.
    ASSERT_EQ(0, symlink(Host("race.txt").c_str(), Host("link.txt").c_str()));
    ASSERT_TRUE(CHostFileSystem::BeginReplace(Host("link.txt").c_str(), replace));
    ASSERT_TRUE(write(replace, "in place of the link"));
    ASSERT_TRUE(CHostFileSystem::CommitReplace(replace));
    EXPECT_EQ("ours", migrix_test::ReadBytes<std::string>(Host("race.txt")));
    EXPECT_EQ("in place of the link", migrix_test::ReadBytes<std::string>(Host("link.txt")));
    EXPECT_EQ(0, lstat(Host("link.txt").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    MakeDir("sub");
    EXPECT_FALSE(CHostFileSystem::BeginReplace(Host("sub").c_str(), replace));
    EXPECT_EQ(EISDIR, CHostFileSystem::GetLastError());
    EXPECT_FALSE(CHostFileSystem::BeginReplace(Host("no/such.txt").c_str(), replace));

    EXPECT_EQ("link.txt;new.txt;race.txt;sub;", EntryNames());
    umask(mask);
}

// Every way a file is written, given a link at its name: a symbolic link to
// a file, another name of a file (a hard link) and a symbolic link to a name
// that does not exist. The file the link reaches keeps its bytes and nothing
// appears where a dangling link points; a writer that replaces the file puts
// a new file under the name, one that changes it in place refuses the link.
TEST_F(HostFileSystemTest, NothingIsWrittenThroughALinkAtTheName)
{
    enum EWriter
    {
        REPLACE, // BeginReplace and CommitReplace
        COPY,    // CopyFile over the name
        OPEN     // OpenFile with the mode
    };
    const struct
    {
        EWriter writer;
        const char* mode;
        bool bReplaces; // else the link is refused
    } writers[] = {
        {REPLACE, "", true}, {COPY, "", true},   {OPEN, "w", true},    {OPEN, "wb", true},
        {OPEN, "w+t", true}, {OPEN, "a", false}, {OPEN, "a+b", false}, {OPEN, "r+", false},
    };
    // Writes "new" at the name; false when the writer failed or refused.
    const auto write = [this](EWriter writer, const char* mode, const std::string& name) {
        if (writer == COPY)
            return CHostFileSystem::CopyFile(Host("source.txt").c_str(), name.c_str(), false);
        if (writer == REPLACE)
        {
            CHostReplaceFile replace;
            if (!CHostFileSystem::BeginReplace(name.c_str(), replace))
                return false;
            std::fputs("new", replace.file);
            return CHostFileSystem::CommitReplace(replace);
        }
        std::FILE* file = CHostFileSystem::OpenFile(name.c_str(), mode);
        if (file == nullptr)
            return false;
        const bool written = std::fputs("new", file) >= 0;
        return std::fclose(file) == 0 && written;
    };
    enum ELink
    {
        SYMBOLIC,
        HARD,
        DANGLING
    };
    const char* const writerNames[] = {"replacement", "copy", "open "};
    const char* const linkNames[] = {", symbolic link", ", hard link", ", dangling link"};
    MakeFile("source.txt", "new");
    MakeDir("outside");
    int n = 0;
    for (const auto& w : writers)
    {
        for (ELink link : {SYMBOLIC, HARD, DANGLING})
        {
            SCOPED_TRACE(std::string(writerNames[w.writer]) + w.mode + linkNames[link]);
            const std::string target = Host("outside/kept" + std::to_string(n) + ".txt");
            const std::string name = Host("name" + std::to_string(n) + ".txt");
            ++n;
            if (link != DANGLING)
                MakeFile(target.substr(m_root.size() + 1), "kept");
            ASSERT_EQ(0, link == HARD ? ::link(target.c_str(), name.c_str()) : symlink(target.c_str(), name.c_str()));

            const bool written = write(w.writer, w.mode, name);
            struct stat st;
            if (link == DANGLING)
                EXPECT_NE(0, lstat(target.c_str(), &st)) << "a file was made where the link points";
            else
                EXPECT_EQ("kept", migrix_test::ReadBytes<std::string>(target)) << "written through the link";
            ASSERT_EQ(0, lstat(name.c_str(), &st));
            if (w.bReplaces)
            {
                EXPECT_TRUE(written) << CHostFileSystem::GetLastErrorText();
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(1u, st.st_nlink);
                EXPECT_EQ("new", migrix_test::ReadBytes<std::string>(name));
                continue;
            }
            EXPECT_FALSE(written);
            EXPECT_EQ(link == HARD ? EMLINK : ELOOP, CHostFileSystem::GetLastError());
            EXPECT_NE(std::string::npos, CHostFileSystem::GetLastErrorText().find("nothing is written through it"))
                << CHostFileSystem::GetLastErrorText();
            EXPECT_EQ(link == HARD, S_ISREG(st.st_mode)) << "the link itself is left as it was";
        }
    }
}

// A writer that changes a file in place still does so where no link is in
// the way: "w" empties the file and keeps its permissions, "a" appends and
// "r+" overwrites from the start.
TEST_F(HostFileSystemTest, WritersChangeAFileWithOneNameInPlace)
{
    const struct
    {
        const char* mode;
        const char* text;
        const char* expected;
    } cases[] = {
        {"w", "new", "new"},
        {"a", "new", "oldtextnew"},
        {"r+", "NEW", "NEWtext"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        MakeFile("file.txt", "oldtext");
        ASSERT_EQ(0, chmod(Host("file.txt").c_str(), 0600));
        struct stat before;
        ASSERT_EQ(0, stat(Host("file.txt").c_str(), &before));
        std::FILE* file = CHostFileSystem::OpenFile(Host("file.txt").c_str(), c.mode);
        ASSERT_NE(nullptr, file) << CHostFileSystem::GetLastErrorText();
        EXPECT_GE(std::fputs(c.text, file), 0);
        EXPECT_EQ(0, std::fclose(file));
        EXPECT_EQ(c.expected, migrix_test::ReadBytes<std::string>(Host("file.txt")));
        struct stat after;
        ASSERT_EQ(0, stat(Host("file.txt").c_str(), &after));
        EXPECT_EQ(before.st_ino, after.st_ino) << "changed in place";
        EXPECT_EQ(0600u, after.st_mode & 0777u);
    }
    // A new file is made by "w" and "a", not by "r+".
    EXPECT_EQ(nullptr, CHostFileSystem::OpenFile(Host("none.txt").c_str(), "r+"));
    EXPECT_EQ(ENOENT, CHostFileSystem::GetLastError());
    for (const char* mode : {"w", "a"})
    {
        std::FILE* file = CHostFileSystem::OpenFile(Host(std::string("made-") + mode).c_str(), mode);
        ASSERT_NE(nullptr, file) << mode;
        std::fclose(file);
    }
    EXPECT_EQ("file.txt;made-a;made-w;", EntryNames());
}

// A folder whose listing is kept: replacements are decided from the listing,
// which must still find each kind of entry that is already there.
TEST_F(HostFileSystemTest, ReplacementsIntoAListedFolder)
{
    KeepListings(60); // every listing kept
    MakeFile("old.txt", "old");
    MakeFile("Mixed.Txt", "mixed");
    MakeDir("dir");
    ASSERT_EQ(0, symlink(Host("old.txt").c_str(), Host("link.txt").c_str()));
    std::string host;
    ASSERT_TRUE(CHostFileSystem::ToHostPath(Host("NOTHING").c_str(), host)); // lists the folder

    const struct
    {
        const char* name;
        const char* text;
        const char* file; // where the text must end up; null: refused
    } cases[] = {
        {"new.txt", "a new file", "new.txt"},
        {"old.txt", "replaced", "old.txt"},
        {"MIXED.TXT", "in the other case", "Mixed.Txt"},
        {"link.txt", "in place of the link", "link.txt"},
        {"dir", "a directory", nullptr},
        {"NEW.TXT", "the new file again", "new.txt"},
    };
    for (const auto& c : cases)
    {
        CHostReplaceFile replace;
        const bool begun = CHostFileSystem::BeginReplace(Host(c.name).c_str(), replace);
        if (c.file == nullptr)
        {
            EXPECT_FALSE(begun) << c.name;
            EXPECT_EQ(EISDIR, CHostFileSystem::GetLastError()) << c.name;
            continue;
        }
        ASSERT_TRUE(begun) << c.name;
        ASSERT_EQ(std::strlen(c.text), std::fwrite(c.text, 1, std::strlen(c.text), replace.file));
        ASSERT_TRUE(CHostFileSystem::CommitReplace(replace)) << c.name << ": " << CHostFileSystem::GetLastErrorText();
        EXPECT_EQ(c.text, migrix_test::ReadBytes<std::string>(Host(c.file))) << c.name;
    }
    struct stat st;
    ASSERT_EQ(0, lstat(Host("link.txt").c_str(), &st));
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link is replaced";
    EXPECT_EQ("replaced", migrix_test::ReadBytes<std::string>(Host("old.txt"))) << "written through the link";
    EXPECT_EQ("dir;link.txt;Mixed.Txt;new.txt;old.txt;", EntryNames());
}

// Workers putting new files into one folder side by side, each looking up
// its earlier files in another case meanwhile: every lookup finds the file,
// and once all are done a change by anyone else is seen again.
TEST_F(HostFileSystemTest, ConcurrencyOfReplacementsIntoOneFolder)
{
    KeepListings(60); // every listing kept
    MakeDir("Out");
    Pause();
    EXPECT_EQ(Host("Out/NONE.TXT"), LookUp("OUT/NONE.TXT")) << "listed before the workers start";
    constexpr int kWorkers = 8;
    constexpr int kFiles = 40;
    const unsigned long readsBefore = CHostFileSystem::GetListingReadCount();
    std::vector<std::thread> workers;
    for (int t = 0; t < kWorkers; ++t)
    {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kFiles; ++i)
            {
                const std::string name = "T" + std::to_string(t) + "_" + std::to_string(i) + ".txt";
                CHostReplaceFile file;
                if (!CHostFileSystem::BeginReplace(Host("OUT/" + name).c_str(), file))
                {
                    ADD_FAILURE() << name;
                    return;
                }
                std::fputs(name.c_str(), file.file);
                EXPECT_TRUE(CHostFileSystem::CommitReplace(file)) << name;
                const std::string earlier = "t" + std::to_string(t) + "_" + std::to_string(i / 2) + ".TXT";
                EXPECT_EQ(Host("Out/T" + std::to_string(t) + "_" + std::to_string(i / 2) + ".txt"),
                          LookUp("OUT/" + earlier));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    // The links explain every change of the folder: its listing is not read
    // again however their ends and beginnings interleave.
    EXPECT_LE(CHostFileSystem::GetListingReadCount() - readsBefore, 2u);
    EXPECT_EQ(static_cast<size_t>(kWorkers * kFiles), Entries("Out").size());
    for (int t = 0; t < kWorkers; ++t)
        EXPECT_EQ(Host("Out/T" + std::to_string(t) + "_39.txt"), LookUp("out/t" + std::to_string(t) + "_39.TXT"));
    Pause();
    ASSERT_EQ(0, std::remove(Host("Out/T3_7.txt").c_str()));
    MakeFile("Out/Late.txt");
    EXPECT_EQ(Host("Out/T3_7.TXT"), LookUp("OUT/T3_7.TXT")) << "removed by another writer";
    EXPECT_EQ(Host("Out/Late.txt"), LookUp("OUT/LATE.TXT")) << "created by another writer";
}

} // namespace
