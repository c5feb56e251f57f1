// The debugging helpers: log folder, dumps, editor and diff tool started
// from argument vectors, clipboard, linker-view dumps.
#include "HyperTestUtil.h"

#include "model/hyper/TorvaDebug.h"
#include "model/kernel/TorvaLinkerView.h"
#include "platform/HostFileSystem.h"
#include "tests/common/WaitTestUtil.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace hypertest;

namespace {

// The log folder of this test process, fixed before any helper runs. The
// text lives until the process ends (never destroyed), because the exit
// handler that removes the folder runs after static destructors of objects
// whose construction registered it.
const std::string& DebugRoot()
{
    static const std::string& root = *new std::string([] {
        std::string pattern = (std::filesystem::temp_directory_path() / "migrix-debug-XXXXXX").string();
        // mkdtemp replaces the six X characters in the string's own buffer, so pattern names the
        // real folder only after this call. The variable must be set after it, or the helpers
        // would be pointed at the template.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        ::setenv("Q7DEBUGPATH", pattern.c_str(), 1);
        // By the time this handler runs the static reference is set, so DebugRoot() only returns
        // the text and makes no second folder. The error_code form keeps a failed removal from
        // throwing out of an exit handler.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(DebugRoot(), ec);
        });
        return pattern;
    }());
    return root;
}
// Initializing this constant calls DebugRoot() along with the file's other statics, so the
// variable is set before a test body runs. The tests that write dumps assert it first.
const bool g_bRootSet = !DebugRoot().empty();

std::string Host(const char* path)
{
    std::string host;
    // A failed conversion marks the calling test as failed but does not end it; the caller goes on
    // with whatever host holds.
    EXPECT_TRUE(CHostFileSystem::ToHostPath(path, host, false)) << path;
    return host;
}

// Waits for a started program to leave the file with that content; a
// failure naming the file and what it holds if it does not within the hang
// limit.
testing::AssertionResult WaitForContent(const std::string& file, const std::string& content)
{
    if (migrix_test::WaitUntil([&] { return modeltest::ReadBytes(file) == content; }))
        return testing::AssertionSuccess();
    // The file is read again for the message, so the text shown can be newer than what the last
    // poll compared.
    return testing::AssertionFailure() << "waited " << migrix_test::kHangLimit.count() << " s for " << file
                                       << " to hold '" << content << "'; it holds '" << modeltest::ReadBytes(file)
                                       << "'";
}

// Sets an environment variable for the scope of the object.
struct SEnv
{
    std::string name;
    std::string old;
    // Tells a variable that was unset from one set to an empty text; old is empty in both cases,
    // and the destructor has to restore them differently.
    bool had;
    SEnv(const char* n, const char* value) : name(n)
    {
        const char* o = std::getenv(n);
        had = o != nullptr;
        // Copied before the variable is changed, because setenv or unsetenv may invalidate the
        // pointer that getenv returned.
        old = had ? o : "";
        // A null value means that the variable is to be absent for the scope, not empty.
        if (value != nullptr)
            ::setenv(n, value, 1);
        else
            ::unsetenv(n);
    }
    ~SEnv()
    {
        if (had)
            ::setenv(name.c_str(), old.c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
};

} // namespace

TEST(DebugHelpers, DumpsAreNumberedFilesOfOnePrivateRunFolder)
{
    ASSERT_TRUE(g_bRootSet);
    const std::string first = Host(Debug::Dump("one", "model"));
    const std::string second = Host(Debug::Dump("two", nullptr));
    const std::filesystem::path a(first);
    const std::filesystem::path b(second);
    EXPECT_EQ(a.parent_path(), b.parent_path());
    EXPECT_EQ(a.parent_path().parent_path(), std::filesystem::path(DebugRoot()));
    EXPECT_EQ(a.parent_path().filename().string().size(), 15u); // %Y%m%d-%H%M%S
    const std::string na = a.filename().string();
    const std::string nb = b.filename().string();
    // Six digits and the ten characters of "-model.txt" make 16. Without a name, as for the second
    // dump, six digits and ".txt" make 10.
    ASSERT_EQ(na.size(), 16u);
    EXPECT_EQ(na.substr(6), "-model.txt");
    EXPECT_EQ(nb.size(), 10u);
    // The run number is compared relative to the first dump, as other tests of this process may
    // have made dumps before.
    EXPECT_EQ(std::stoi(nb.substr(0, 6)), std::stoi(na.substr(0, 6)) + 1);
    EXPECT_EQ(modeltest::ReadBytes(first), "one");
    EXPECT_EQ(modeltest::ReadBytes(second), "two");
    // prev lists the newest dump first: index 0 is the latest path and index 1 the one before it.
    EXPECT_EQ(Host(Debug::prev[1]), first);
    EXPECT_EQ(Host(Debug::prev[0]), second);
    // A dump also leaves its own path on the clipboard.
    EXPECT_EQ(Host(Debug::CopyFromClipboard().GetString()), second);
    const CStdPath folder = Debug::LogPath("trace", true);
    EXPECT_TRUE(folder.IsDirPath());
    // LogPath only composes the path; asking for a folder does not create it.
    EXPECT_FALSE(std::filesystem::exists(Host(folder.GetPath().GetString())));

    // A path longer than the record is kept cut.
    const std::string longPath(300, 'x');
    // This comes last because it takes over prev[0], which the checks above need for the second
    // dump.
    Debug::DumpTo("lost", longPath.c_str());
    EXPECT_EQ(std::string(Debug::prev[0]), longPath.substr(0, 260));
}

TEST(DebugHelpers, EditorAndDiffToolGetThePathsAsArgumentsWithoutAShell)
{
    ASSERT_TRUE(g_bRootSet);
    // "cp older newer" shows the order of the paths and that the words of
    // the variable are program and options, not shell text.
    {
        SEnv diff("DIFF", "cp -f");
        const std::string older = Host(Debug::Dump("older; touch /tmp/never-made-by-diff", "a"));
        const std::string newer = Host(Debug::Dump("newer", "b"));
        // The result 0 does not show that the copy is finished, so the content is waited for. In
        // the opposite order cp would overwrite the older file, and the newer one would keep its
        // text until the wait gives up.
        EXPECT_EQ(Debug::Diff(), 0);
        EXPECT_TRUE(WaitForContent(newer, "older; touch /tmp/never-made-by-diff"));
        EXPECT_FALSE(std::filesystem::exists("/tmp/never-made-by-diff"));
    }
    {
        SEnv editor("EDITOR", "cp");
        // View2 writes two dumps and returns the path of the first, so the second is prev[0]. With
        // cp as the editor the first is copied over the second, which shows that both paths were
        // passed, in that order.
        const std::string first = Host(Debug::View2("first", "x", "second", "y"));
        EXPECT_TRUE(WaitForContent(Host(Debug::prev[0]), "first"));
        EXPECT_EQ(modeltest::ReadBytes(first), "first");
    }
    {
        // An editor variable of blanks only has no program word, so the built-in choice is used:
        // one program and the one path make two arguments.
        SEnv editor("EDITOR", " \t");
        CStdString::CStringArray paths;
        paths.Add("/p/q.txt");
        const CStdString::CStringArray args = Debug::EditorArguments(paths);
        ASSERT_EQ(args.GetSize(), 2);
        EXPECT_TRUE(args[0] == "xdg-open" || args[0] == "vi") << args[0].Str();
        EXPECT_EQ(args[1], "/p/q.txt");
    }
    {
        SEnv diff("DIFF", nullptr);
        // With DIFF unset the given default is split into words, and the two latest dumps follow,
        // older first: 2 + 2 = 4 arguments.
        const CStdString::CStringArray args = Debug::DiffArguments("diff -u");
        ASSERT_EQ(args.GetSize(), 4);
        EXPECT_EQ(args[0], "diff");
        EXPECT_EQ(args[1], "-u");
        EXPECT_EQ(args[2].Str(), Host(Debug::prev[1]));
        EXPECT_EQ(args[3].Str(), Host(Debug::prev[0]));
    }
    // RunCommand returns an error text, so an empty result means success.
    EXPECT_FALSE(Debug::RunCommand("/nonexistent/program x").IsEmpty());
    EXPECT_TRUE(Debug::RunCommand("true").IsEmpty());
}

TEST(DebugHelpers, ClipboardKeepsTheTextInTheProcess)
{
    SEnv wayland("WAYLAND_DISPLAY", nullptr);
    Debug::CopyToClipboard("some $(text) `here`");
    EXPECT_EQ(Debug::CopyFromClipboard(), "some $(text) `here`");
    // A null text empties the clipboard instead of leaving the former text there.
    Debug::CopyToClipboard(nullptr);
    EXPECT_EQ(Debug::CopyFromClipboard(), "");
}

TEST(DebugHelpers, LinkerViewDumpsNameWhatIsMissing)
{
    ASSERT_TRUE(g_bRootSet);
    CTorvaLinkerView view;
    view.Init();
    CTorvaSymbolTable symbols;
    CTorvaValueTable values;
    // When something is missing the result is a fixed word in place of a path, so these results
    // are compared as they are and not passed through Host().
    EXPECT_STREQ(Debug::DumpLinkerView(nullptr), "no-linker-view");
    EXPECT_STREQ(Debug::DumpLinkerView(&view), "no-symbol-table");
    EXPECT_STREQ(Debug::DumpLinkerViewWith(&view, &symbols, nullptr), "no-value-table");
    const std::string path = Host(Debug::DumpLinkerViewWith(&view, &symbols, &values));
    EXPECT_NE(path.find("-LinkerView.txt"), std::string::npos);
    EXPECT_EQ(modeltest::ReadBytes(path), view.DumpText(&symbols, &values).Str());

    const int before = CTorvaHyperModel::s_aphm.GetSize();
    // The checks below depend on how many hyper models exist in the process, so one left by
    // another test must stop this one here.
    ASSERT_EQ(before, 0);
    EXPECT_STREQ(Debug::DumpLinkerViewHm(-1), "no-such-hypermodel");
    SWorkspace one;
    EXPECT_NE(std::string(Debug::DumpLinkerViewHm(-1)).find("-LinkerView.txt"), std::string::npos);
    {
        SWorkspace two;
        // The id -1 stands for the sole hyper model. With none or with two it finds nothing, and
        // an index is needed: 1 is valid here and 2 is past the end.
        EXPECT_STREQ(Debug::DumpLinkerViewHm(-1), "no-such-hypermodel");
        EXPECT_NE(std::string(Debug::DumpLinkerViewHm(1)).find("-LinkerView.txt"), std::string::npos);
        EXPECT_STREQ(Debug::DumpLinkerViewHm(2), "no-such-hypermodel");
    }
    // The program "true" ignores its arguments and exits, so the viewing calls can start an editor
    // without opening a window.
    SEnv editor("EDITOR", "true");
    EXPECT_STREQ(Debug::ViewLinkerView(nullptr), "no-linker-view");
    EXPECT_STREQ(Debug::ViewLinkerViewHm(5), "no-such-hypermodel");
    EXPECT_STREQ(Debug::ViewLinkerViewWith(&view, nullptr, &values), "no-symbol-table");
    const std::string viewed = Host(Debug::ViewLinkerViewWith(&view, &symbols, &values));
    EXPECT_EQ(modeltest::ReadBytes(viewed), view.DumpText(&symbols, &values).Str());
}

TEST(DebugHelpers, OnlyAPrivateFolderOfTheUserIsUsedForTheLog)
{
    TempDir dir;
    const std::string fresh = (dir / "fresh").string();
    // A missing folder is created by the check itself, with access for the owner alone.
    EXPECT_TRUE(Debug::IsPrivateFolder(fresh.c_str()));
    EXPECT_EQ(std::filesystem::status(fresh).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_TRUE(Debug::IsPrivateFolder(fresh.c_str())); // now existing and private
    const std::string open = (dir / "open").string();
    std::filesystem::create_directory(open);
    // The rights are set explicitly because create_directory applies the process umask, which
    // could remove the access for others that this case needs.
    std::filesystem::permissions(open, std::filesystem::perms::owner_all | std::filesystem::perms::others_all);
    EXPECT_FALSE(Debug::IsPrivateFolder(open.c_str()));
    const std::string link = (dir / "link").string();
    std::filesystem::create_directory_symlink(fresh, link);
    // The link is refused although its target has just passed, so the check looks at the link
    // itself.
    EXPECT_FALSE(Debug::IsPrivateFolder(link.c_str()));
    migrix_test::WriteBytes(dir / "file", "x");
    EXPECT_FALSE(Debug::IsPrivateFolder((dir / "file").string().c_str()));
}
