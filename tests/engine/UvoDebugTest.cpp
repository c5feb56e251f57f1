// The debugging commands of the conversion.
#include "EngineTestSupport.h"

#include "conversion/engine/UvoDebug.h"
#include "platform/HostFileSystem.h"

#include <cstdlib>
#include <thread>

using namespace enginetest;

namespace {

// The log folder of this test process, fixed before any helper runs (the
// helpers fix theirs once per process); removed when the process ends.
const std::string& DebugRoot()
{
    static const std::string& root = *new std::string([] {
        std::string pattern = (fs::temp_directory_path() / "migrix-uvo-debug-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        ::setenv("Q7DEBUGPATH", pattern.c_str(), 1);
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(DebugRoot(), ec);
        });
        return pattern;
    }());
    return root;
}
const bool g_bRootSet = !DebugRoot().empty();

// The host form of a path the helpers give.
std::string Host(const std::string& path)
{
    std::string host;
    EXPECT_TRUE(CHostFileSystem::ToHostPath(path.c_str(), host, false)) << path;
    return host;
}

// The helpers start "true" as their editor and diff tool.
class UvoDebugTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ::setenv("EDITOR", "true", 1);
        ::setenv("DIFF", "true", 1);
    }
    void TearDown() override { Debug::SetDebugContext(nullptr); }
};

// A parameter over a workspace of two models.
struct SContext
{
    CEngineProject project;
    CEngineWorkspace ws{project};
    CUvoConversionParm parm;

    SContext()
    {
        ws.Add("Expanded/SRC.cbl", "SRC");
        ws.Add("Expanded/TRG.cbl", "TRG");
        parm.SetHyperModel(&ws.hm);
        parm.SetModelIds(0, 1);
    }
};

} // namespace

TEST(UvoDebugCommandsTest, EveryCommandHasTheCodeOfItsCharacters)
{
    struct SCase
    {
        int code;
        const char* text;
        int value; // the debugger's multi-character constant
    };
    const SCase cases[] = {
        {UVO_DEBUG_BREAK, "b", 98},
        {UVO_DEBUG_DIFF, "c", 99},
        {UVO_DEBUG_DUMP_SOURCE, "ds", 25715},
        {UVO_DEBUG_DUMP_TARGET, "dt", 25716},
        {UVO_DEBUG_LINKER_VIEW, "lv", 27766},
        {UVO_DEBUG_REDUMP_SOURCE, "rs", 29299},
        {UVO_DEBUG_REDUMP_TARGET, "rt", 29300},
        {UVO_DEBUG_VIEW_BOTH, "vb", 30306},
        {UVO_DEBUG_VIEW_SOURCE, "vs", 30323},
        {UVO_DEBUG_VIEW_TARGET, "vt", 30324},
    };
    int count = 0;
#define UVO_DEBUG_COMMAND(name, text, what) ++count;
#include "conversion/engine/UvoDebugCommands.def"
#undef UVO_DEBUG_COMMAND
    EXPECT_EQ(count, static_cast<int>(std::size(cases)));
    for (const SCase& c : cases)
    {
        EXPECT_EQ(c.code, c.value) << c.text;
        EXPECT_EQ(Debug::GetDebugCommandText(c.code), c.text);
    }
    EXPECT_EQ(Debug::GetDebugCommandText(UvoDebugCode("dh")), "");
}

TEST_F(UvoDebugTest, WithoutAContextEveryCommandSaysSoInsteadOfActing)
{
    Debug::SetDebugContext(nullptr);
    for (const int code : {int(UVO_DEBUG_BREAK), int(UVO_DEBUG_DUMP_SOURCE), UvoDebugCode("zz")})
    {
        ::testing::internal::CaptureStderr();
        EXPECT_STREQ(Debug::Cmd(code), "Debug::pcp == NULL");
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Debugging error: Debug::pcp == NULL\n");
    }
}

TEST_F(UvoDebugTest, DumpsOfTheContextsModelsAreNamedAfterTheirTagIdAndFile)
{
    SContext c;
    Debug::SetDebugContext(&c.parm);
    const std::string source = Debug::Cmd(UVO_DEBUG_DUMP_SOURCE);
    EXPECT_NE(source.find("src-mod-0-SRC.cbl"), std::string::npos) << source;
    EXPECT_NE(migrix_test::ReadBytes(Host(source)).find("SRC"), std::string::npos);
    const std::string target = Debug::Cmd(UVO_DEBUG_DUMP_TARGET);
    EXPECT_NE(target.find("trg-mod-1-TRG.cbl"), std::string::npos) << target;
    // 'rs' writes the source's dump again into its last file.
    EXPECT_EQ(std::string(Debug::Cmd(UVO_DEBUG_REDUMP_SOURCE)), source);
    EXPECT_EQ(Debug::GetDebugDumpName(c.ws.hm.GetModel(1), ""), "mod-1-TRG.cbl");
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(Debug::Cmd(UvoDebugCode("dh")), Debug::USAGE_TEXT);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), std::string("Debugging error: ") + Debug::USAGE_TEXT + "\n");
}

TEST_F(UvoDebugTest, ARedumpBeforeAnyDumpShowsTheModelAsAViewDoes)
{
    SContext c;
    Debug::SetDebugContext(&c.parm);
    const std::string path = Debug::Cmd(UVO_DEBUG_REDUMP_TARGET);
    EXPECT_NE(path.find("trg-mod-1-TRG.cbl"), std::string::npos) << path;
    EXPECT_TRUE(fs::exists(Host(path)));
}

TEST_F(UvoDebugTest, ViewModShowsAnObjectOrListsTheWorkspaces)
{
    SContext c;
    CTorvaModel& model = c.ws.hm.GetModel(0);
    EXPECT_STREQ(Debug::ViewMod(&model, 99), Debug::NO_OBJECT_TEXT);
    EXPECT_NE(std::string(Debug::ViewMod(&model, -1)).find("mod-0-SRC.cbl"), std::string::npos);
    // A second workspace: ViewMod(id) no longer knows which one is meant.
    CLangHyperModel other;
    ::testing::internal::CaptureStderr();
    const std::string listing = Debug::ViewMod(1);
    const std::string box = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(listing.find("(0..1) = " + c.ws.hm.GetWorkspaceDir().GetPath().Str()), std::string::npos) << listing;
    EXPECT_NE(listing.find("(0..-1) = "), std::string::npos) << listing;
    EXPECT_EQ(box.rfind("ViewMod(idHm, idMod): ", 0), 0u) << box;
}

TEST_F(UvoDebugTest, AContextWhoseParameterIsDeletedIsForgotten)
{
    SContext c;
    auto* pParm = new CUvoConversionParm(c.parm);
    Debug::SetDebugContext(pParm);
    EXPECT_EQ(Debug::GetDebugContext(), pParm);
    delete pParm;
    EXPECT_EQ(Debug::GetDebugContext(), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_STREQ(Debug::Cmd(UVO_DEBUG_VIEW_BOTH), "Debug::pcp == NULL");
    ::testing::internal::GetCapturedStderr();
}

TEST_F(UvoDebugTest, ThePendingCommandRunsOnceThroughTheHook)
{
    SContext c;
    Debug::SetDebugContext(&c.parm);
    ASSERT_EQ(Debug::DebugHook, &Debug::RunPendingDebugCommand);
    Debug::nPendingCommand = UVO_DEBUG_DUMP_TARGET;
    Debug::DebugHook();
    EXPECT_EQ(Debug::nPendingCommand, 0);
    EXPECT_NE(std::string(Debug::prev[0]).find("trg-mod-1-TRG.cbl"), std::string::npos) << Debug::prev[0];
}

// Threads that set their contexts while another reads the hook: the hook is
// fixed, so no thread writes it.
TEST_F(UvoDebugTest, NoThreadWritesTheDebugHookConcurrency)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    CUvoConversionParm parms[kThreads];
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&parms, t] {
            for (int r = 0; r < kRounds; ++r)
                Debug::SetDebugContext(&parms[t]);
            Debug::SetDebugContext(nullptr);
        });
    int wrong = 0;
    for (int r = 0; r < kRounds; ++r)
        wrong += Debug::DebugHook == &Debug::RunPendingDebugCommand ? 0 : 1;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

// Threads that set their contexts while others call the hook and delete
// their parameters: each thread keeps its own context, and nothing is shared
// without a lock.
TEST_F(UvoDebugTest, ContextsOfManyThreadsStayTheirOwnConcurrency)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&wrong] {
            for (int r = 0; r < kRounds; ++r)
            {
                auto* pParm = new CUvoConversionParm();
                Debug::SetDebugContext(pParm);
                Debug::DebugHook();
                if (Debug::GetDebugContext() != pParm)
                    ++wrong;
                delete pParm;
                if (Debug::GetDebugContext() != nullptr)
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}
