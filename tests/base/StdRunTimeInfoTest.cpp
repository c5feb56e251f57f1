/*
 * Checks the store that collects run-time messages and can write them to a CSV log while work goes
 * on. Text enters through the level calls or AddMessage, is split into one message per line, and
 * is appended to the log if one is active; readers copy messages out from a given index. The same
 * object carries the run state, through which one thread asks another to stop. The log tests use a
 * temporary directory and cover naming, failed writes and many writers at once. Tests that replace
 * the global current store keep the old pointer and put it back.
 */
#include "base/StdRunTimeInfo.h"
#include "platform/HostFileSystem.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using migrix_test::ReadBytes;
using migrix_test::WriteBytes;

// The store is abstract: the shell fills in the progress operations.
class CTestRunTimeInfo : public CStdRunTimeInfo
{
public:
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}
};

CStdPath MakePath(const std::string& text)
{
    return CStdPath(text.c_str());
}

// The host form of a path ("" for an empty path).
std::string PathText(const CStdPath& path)
{
    std::string hostPath;
    // A path that cannot be converted also gives "", so an empty result means that there is no
    // usable path.
    if (path.IsEmpty() || !CHostFileSystem::ToHostPath(path.GetPath(), hostPath, false))
        return std::string();
    return hostPath;
}

// Each line feed ends a line: "a\nb\n" gives a and b, with begin at 4, the size of the text.
// Characters after the last line feed are not returned, but they make the check below fail, so a
// half-written line cannot go unnoticed.
std::vector<std::string> SplitFileLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type begin = 0;
    for (auto pos = text.find('\n'); pos != std::string::npos; pos = text.find('\n', begin))
    {
        lines.push_back(text.substr(begin, pos - begin));
        begin = pos + 1;
    }
    EXPECT_EQ(begin, text.size()) << "the last line ends with a line feed";
    return lines;
}

std::vector<std::string> Texts(const CStdRunTimeInfo& store)
{
    CStdRunTimeMessageArray messages;
    // Index 0 with true takes all messages and replaces what the array held.
    store.GetMessages(0, messages, true);
    std::vector<std::string> texts;
    for (const CStdRunTimeMessage& message : messages)
        texts.emplace_back(message.GetText().GetString());
    return texts;
}

// Gives each log test a directory of its own. If it could not be made, the fatal check in SetUp
// keeps the test body from running.
class StdRunTimeInfoLog : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }

    migrix_test::TempDir m_dir;
};

// ---- messages ----------------------------------------------------------------

TEST(StdRunTimeMessage, DefaultSetAndCopy)
{
    CStdRunTimeMessage empty;
    EXPECT_EQ(empty.GetJob(), -1);
    EXPECT_EQ(empty.GetLevel(), -1);
    EXPECT_TRUE(empty.GetText().IsEmpty());
    EXPECT_EQ(empty.GetTime(), 0);

    CStdRunTimeMessage message;
    message.SetJob(4);
    // Set stamps the message with the current time. The clock may tick during the test, so the
    // stamp is checked against a time taken before and one taken after.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    message.Set(2, " kept as given ");
    EXPECT_EQ(message.GetJob(), -1); // Set clears the job
    EXPECT_EQ(message.GetLevel(), 2);
    EXPECT_STREQ(message.GetText(), " kept as given ");
    EXPECT_GE(message.GetTime(), before);
    EXPECT_LE(message.GetTime(), static_cast<std::int64_t>(std::time(nullptr)));

    message.SetJob(7);
    CStdRunTimeMessage copy(message);
    EXPECT_STREQ(copy.GetJobText(), "7");
    EXPECT_EQ(copy.GetTime(), message.GetTime());
    empty = copy;
    EXPECT_EQ(empty.GetJob(), 7);
    EXPECT_EQ(empty.GetLevel(), 2);
    EXPECT_STREQ(empty.GetText(), " kept as given ");

    // Local wall-clock time, "YYYY-MM-DD hh:mm:ss".
    const std::string timeText = message.GetTimeText().GetString();
    // Ten characters of date, a space and eight of time make 19.
    ASSERT_EQ(timeText.size(), 19u);
    EXPECT_EQ(timeText[4], '-');
    EXPECT_EQ(timeText[10], ' ');
    EXPECT_EQ(timeText[16], ':');
}

TEST(StdRunTimeMessage, SentenceNormalisation)
{
    // The sentence form trims the ends, drops line breaks and adds a full stop, unless the text
    // already ends in one of . ! ? : ; or a comma. A closing quote is not such an ending, so the
    // stop follows it. Text that is empty after trimming stays empty.
    const struct
    {
        const char* text;
        const char* sentence;
    } cases[] = {
        {"Done", "Done."},
        {"Done.", "Done."},
        {"Really!", "Really!"},
        {"Why?", "Why?"},
        {"Files:", "Files:"},
        {"a;", "a;"},
        {"a,", "a,"},
        {"  padded \t", "padded."},
        {"line\r", "line."},
        {"a\nb", "ab."},
        {"", ""},
        {"   ", ""},
        {"100%", "100%."},
        {"say \"x\"", "say \"x\"."},
    };
    for (const auto& c : cases)
    {
        CStdRunTimeMessage message;
        message.Set(1, c.text);
        EXPECT_STREQ(message.GetSentence(), c.sentence) << "text '" << c.text << "'";
        EXPECT_STREQ(message.GetText(), c.text); // stored unchanged
    }
}

TEST(StdRunTimeMessage, ElapsedText)
{
    // The seconds are split into hours, minutes and seconds: 3725 is 1 * 3600 + 2 * 60 + 5. Hours
    // do not wrap into days, so 360000 seconds read as 100 hours.
    const struct
    {
        std::int64_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00"},         {59, "00:00:59"},       {65, "00:01:05"},
        {3725, "01:02:05"},      {360000, "100:00:00"},  {86399, "23:59:59"},
        {-5, "00:00:-5"},        {-65, "00:00:-5"},
    };
    for (const auto& c : cases)
    {
        CStdRunTimeMessage message;
        message.Set(0, "x");
        // Only the distance from the start time passed below counts, so any base value would do.
        message.SetTime(1000000 + c.seconds);
        EXPECT_STREQ(message.GetElapsedText(1000000), c.text) << c.seconds;
    }
}

// ---- the store -----------------------------------------------------------------

TEST(StdRunTimeInfo, AddMessageStoresOneMessagePerLine)
{
    // A line feed ends a line and does not begin another: "\n" is one empty message, and "one
    // line\n" is one message, not two. Empty text adds nothing. Spaces and carriage returns stay
    // in the stored text.
    const struct
    {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"\n", {""}},
        {"first\n\nthird", {"first", "", "third"}},
        {"one line\n", {"one line"}},
        {"  spaced  ", {"  spaced  "}},
        {"a\r\nb\r\n", {"a\r", "b\r"}},
    };
    for (const auto& c : cases)
    {
        CTestRunTimeInfo store;
        store.AddMessage(c.text, STDMSG_WARNING);
        EXPECT_EQ(Texts(store), c.lines) << "text '" << c.text << "'";
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        for (const CStdRunTimeMessage& message : messages)
        {
            EXPECT_EQ(message.GetLevel(), STDMSG_WARNING);
            EXPECT_EQ(message.GetJob(), -1);
            EXPECT_GT(message.GetTime(), 0);
        }
    }
}

TEST(StdRunTimeInfo, LevelOperationsAndCounts)
{
    CTestRunTimeInfo store;
    EXPECT_EQ(store.GetMaxLevel(), -1);
    EXPECT_EQ(store.GetLevelCount(STDMSG_NOTIFY), 0);

    store.Notify("File '%s' read", "a.cbl");
    store.Error("%d errors", 3);
    store.Warning("%s", "100% done %n %s"); // outside text is never a format
    // Error is level 3 and the warning after it is 2, so the maximum must not fall back to the
    // latest level.
    EXPECT_EQ(store.GetMaxLevel(), 3);
    store.Auto("auto");
    store.Fatal("stop");
    store.AddFormat(7, "odd level %d", 7); // any level is stored unchanged
    // AddMessage takes finished text, so the percent signs must come out as they are. The calls
    // with a format above treat only their first argument as one.
    store.AddMessage("%x %n literal", STDMSG_WARNING);

    EXPECT_EQ(Texts(store), (std::vector<std::string>{"File 'a.cbl' read", "3 errors", "100% done %n %s", "auto",
                                                      "stop", "odd level 7", "%x %n literal"}));
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    std::vector<int> levels;
    for (const CStdRunTimeMessage& message : messages)
        levels.push_back(message.GetLevel());
    EXPECT_EQ(levels, (std::vector<int>{1, 3, 2, 0, 4, 7, 2}));
    EXPECT_EQ(store.GetMaxLevel(), 7);
    EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), 2);
    EXPECT_EQ(store.GetLevelCount(STDMSG_AUTO), 1);
    EXPECT_EQ(store.GetMessageCount(), 7);

    // A multi-line text counts once per line.
    store.Warning("x\ny");
    // Two warnings were there already, and the two lines of this text add two more.
    EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), 4);

    store.Reset();
    EXPECT_EQ(store.GetMessageCount(), 0);
    EXPECT_EQ(store.GetMaxLevel(), -1);
}

TEST(StdRunTimeInfo, GetMessagesFromIndex)
{
    CTestRunTimeInfo store;
    store.AddMessage("a\nb\nc", STDMSG_NOTIFY);

    CStdRunTimeMessageArray out;
    // An entry put in beforehand shows whether GetMessages appends or replaces: with false it
    // stays in front, with true it goes.
    out.Add(CStdRunTimeMessage());
    store.GetMessages(1, out, false); // appends after what is there
    ASSERT_EQ(out.GetSize(), 3);
    EXPECT_EQ(out[0].GetLevel(), -1);
    EXPECT_STREQ(out[1].GetText(), "b");
    EXPECT_STREQ(out[2].GetText(), "c");

    store.GetMessages(3, out, true); // from = count: nothing
    EXPECT_EQ(out.GetSize(), 0);
    store.GetMessages(99, out, true);
    EXPECT_EQ(out.GetSize(), 0);
    store.GetMessages(-2, out, true); // a negative index takes all
    EXPECT_EQ(out.GetSize(), 3);
}

TEST(StdRunTimeInfo, RunStateAndCancellation)
{
    CTestRunTimeInfo store;
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Idle);
    EXPECT_FALSE(store.IsCancelRequested());
    store.SetRunState(CStdRunTimeInfo::Running);

    // A worker polls the flag between its steps until the GUI side cancels.
    std::atomic<bool> started{false};
    int steps = 0;
    std::thread worker([&] {
        started = true;
        while (!store.IsCancelRequested())
        {
            ++steps;
            std::this_thread::yield();
        }
        store.Notify("worker stopped after the cancel request");
    });
    while (!started)
        std::this_thread::yield();
    // Both messages go in before the request. The worker adds its own only after seeing the
    // request, so its text must be the last one.
    store.Fatal("Application is cancelled!");
    store.Auto("Please wait...");
    store.RequestCancel();
    // Joining first ensures that the worker's message is stored before the checks read the store.
    worker.join();

    EXPECT_TRUE(store.IsCancelRequested());
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::CancelRequested);
    EXPECT_EQ(Texts(store).back(), "worker stopped after the cancel request");

    // The request lives in the run state, so setting another state withdraws it. A job that sets
    // its state after a cancel would lose the request.
    store.SetRunState(CStdRunTimeInfo::Stopped);
    EXPECT_FALSE(store.IsCancelRequested());
    store.RequestCancel();
    // Reset returns to the idle state even from a pending request.
    store.Reset();
    EXPECT_EQ(store.GetRunState(), CStdRunTimeInfo::Idle);
    EXPECT_FALSE(store.IsCancelRequested());
    EXPECT_EQ(store.GetSeparator(), ';');
    EXPECT_FALSE(store.IsLogging());
}

TEST(StdRunTimeInfo, CurrentIsThePublishedStoreElseOneThatDropsEverything)
{
    // The current store is a global pointer, so the earlier value is kept here and restored before
    // the test ends.
    CStdRunTimeInfo* const pOld = CStdRunTimeInfo::s_pCurrent;
    CStdRunTimeInfo::s_pCurrent = nullptr;
    CStdRunTimeInfo& dropping = CStdRunTimeInfo::Current();
    dropping.Error("lost %d", 1);
    dropping.AddMessage("lost too", STDMSG_FATAL);
    dropping.AddFile(MakePath("/a/b.cbl"));
    // The dropping store refuses the file count, while the test store above returns true.
    EXPECT_FALSE(dropping.SetFileCount(3));
    EXPECT_EQ(dropping.GetMessageCount(), 0);
    EXPECT_FALSE(dropping.IsCancelRequested());
    EXPECT_EQ(&CStdRunTimeInfo::Current(), &dropping) << "one dropping store";

    CTestRunTimeInfo store;
    CStdRunTimeInfo::s_pCurrent = &store;
    CStdRunTimeInfo::Current().Warning("kept");
    // The pointer must be put back before the local store is destroyed, or it would point to a
    // dead object.
    CStdRunTimeInfo::s_pCurrent = pOld;
    EXPECT_EQ(Texts(store), std::vector<std::string>{"kept"});
}

TEST(StdRunTimeInfo, CopyTakesStateAndMessages)
{
    CTestRunTimeInfo store;
    store.Warning("kept");
    store.RequestCancel();
    store.SetStartTime(1234);

    // Copied after the cancel request, so the copy has to report the request as well.
    CTestRunTimeInfo copy(store);
    EXPECT_EQ(Texts(copy), std::vector<std::string>{"kept"});
    EXPECT_TRUE(copy.IsCancelRequested());
    EXPECT_EQ(copy.GetStartTime(), 1234);

    CTestRunTimeInfo assigned;
    assigned = store;
    // Added after the assignment, so it must not show up in the assigned store.
    store.Notify("only in the original");
    EXPECT_EQ(Texts(assigned), std::vector<std::string>{"kept"});
    EXPECT_EQ(assigned.GetStartTime(), 1234);
    EXPECT_TRUE(assigned.IsCancelRequested());
    // Content is copied but the lock is not: each store guards its messages with a mutex of its
    // own.
    EXPECT_NE(&assigned.GetMutex(), &store.GetMutex());
}

// ---- formats ------------------------------------------------------------------

TEST(StdRunTimeInfo, CsvFormats)
{
    CTestRunTimeInfo store;
    EXPECT_STREQ(store.FormatHeader(), "Level;Time;Message\n");
    store.SetStartTime(5000);

    CStdRunTimeMessage message;
    message.Set(3, "  Say \"hi\" to 'x;y'  ");
    message.SetTime(5065);
    message.SetJob(2); // the job is not written
    // The message is 5065 - 5000 = 65 seconds old, written as 00:01:05. The text is trimmed and
    // closed with a full stop, its quotes are doubled, and the whole is put in quotes. The
    // separator inside it then needs no further treatment. The level stays unquoted.
    EXPECT_STREQ(store.FormatLine(message), "3;\"@ 00:01:05\";\"Say \"\"hi\"\" to 'x;y'.\"\n");

    message.Set(0, "");
    message.SetTime(5000 + 3725);
    // Empty text gives an empty pair of quotes, without a full stop.
    EXPECT_STREQ(store.FormatLine(message), "0;\"@ 01:02:05\";\"\"\n");

    message.Set(1, "\"quoted\"");
    message.SetTime(5000);
    // Three quotes open the field: one encloses it and two stand for the quote in the text. At the
    // end the doubled quote comes before the full stop, and the enclosing quote comes last.
    EXPECT_STREQ(store.FormatLine(message), "1;\"@ 00:00:00\";\"\"\"quoted\"\".\"\n");

    const std::string name = store.FormatLogName("run").GetString();
    // "runLog" has 6 characters, the time stamp 14 digits and ".csv" 4, which makes 24. The digits
    // therefore occupy positions 6 to 19.
    ASSERT_EQ(name.size(), std::string("runLog").size() + 14 + 4);
    EXPECT_EQ(name.substr(0, 6), "runLog");
    EXPECT_TRUE(std::all_of(name.begin() + 6, name.begin() + 20, [](char c) { return c >= '0' && c <= '9'; }));
    EXPECT_EQ(name.substr(20), ".csv");
    EXPECT_EQ(std::string(store.FormatLogName("").GetString()).substr(0, 3), "Log");
}

// ---- the CSV log file -------------------------------------------------------------

TEST_F(StdRunTimeInfoLog, StartLogWritesHeaderEarlierAndLaterMessages)
{
    CTestRunTimeInfo store;
    store.Notify("before the log");
    store.AddMessage("two\nlines", STDMSG_ERROR);

    // Neither directory exists yet; StartLog has to create both.
    const fs::path file = m_dir / "sub" / "deeper" / "run.csv";
    // The arguments after the path say whether to add a time stamp to the name and which separator
    // to write.
    ASSERT_TRUE(store.StartLog(MakePath(file.string()), false, ','));
    EXPECT_TRUE(store.IsLogging());
    EXPECT_EQ(fs::path(PathText(store.GetLogPath())), file);
    store.Warning("after the log with \"quotes\"");
    store.AddMessage("", STDMSG_FATAL);   // adds nothing, writes nothing
    store.AddMessage("\n", STDMSG_FATAL); // one empty message

    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    // One message, two from the split text, one warning, none from the empty text and one from the
    // single line feed make five.
    ASSERT_EQ(messages.GetSize(), 5);
    const std::int64_t start = store.GetStartTime();
    // The seconds that pass during the test are not known in advance, so the expected times are
    // built from the stored messages. The text part stays literal and is compared in full.
    auto elapsed = [&](int i) { return std::string("\"@ ") + messages[i].GetElapsedText(start).GetString() + "\""; };
    const std::vector<std::string> expected{
        "Level,Time,Message",
        "1," + elapsed(0) + ",\"before the log.\"",
        "3," + elapsed(1) + ",\"two.\"",
        "3," + elapsed(2) + ",\"lines.\"",
        "2," + elapsed(3) + ",\"after the log with \"\"quotes\"\".\"",
        "4," + elapsed(4) + ",\"\"",
    };
    EXPECT_EQ(SplitFileLines(ReadBytes(file)), expected);

    // Without the stamp a new start replaces the file.
    ASSERT_TRUE(store.StartLog(MakePath(file.string()), false, ';'));
    // A header and five messages make six lines. Appending to the old file would have given
    // twelve.
    EXPECT_EQ(SplitFileLines(ReadBytes(file)).size(), 6u);
    EXPECT_EQ(SplitFileLines(ReadBytes(file))[0], "Level;Time;Message");
}

TEST_F(StdRunTimeInfoLog, StartLogWithStampNamesTheFile)
{
    // A directory path gives an empty prefix: the file is Log<stamp>.csv inside it.
    CTestRunTimeInfo store;
    const fs::path logDir = m_dir / "logs";
    // The final slash marks the path as a directory. Without it the last part would be taken as a
    // file-name prefix, as "night" is further down.
    ASSERT_TRUE(store.StartLog(MakePath(logDir.string() + "/"), true, ';'));
    const fs::path logFile = PathText(store.GetLogPath());
    EXPECT_EQ(logFile.parent_path(), logDir);
    const std::string name = logFile.filename().string();
    EXPECT_EQ(name.size(), 3u + 14u + 4u) << name;
    EXPECT_EQ(name.substr(0, 3), "Log");
    store.Notify("stamped");
    const auto lines = SplitFileLines(ReadBytes(logFile));
    ASSERT_EQ(lines.size(), 2u);
    // The quoted sentence is ten characters long. Only the end of the line is compared, because
    // the elapsed time before it varies.
    EXPECT_EQ(lines[1].substr(lines[1].size() - 10), "\"stamped.\"");

    // A file-name part is the prefix, in the path's directory.
    CTestRunTimeInfo prefixed;
    ASSERT_TRUE(prefixed.StartLog(MakePath((m_dir / "other" / "night").string()), true, ';'));
    const fs::path prefixedFile = PathText(prefixed.GetLogPath());
    EXPECT_EQ(prefixedFile.parent_path(), m_dir / "other");
    EXPECT_EQ(prefixedFile.filename().string().substr(0, 8), "nightLog");
    EXPECT_TRUE(fs::exists(prefixedFile));
}

TEST_F(StdRunTimeInfoLog, StartLogFailuresLeaveLoggingOff)
{
    CTestRunTimeInfo store;
    // A time stamp could supply a name, but an empty path is refused all the same.
    EXPECT_FALSE(store.StartLog(CStdPath(), true, ';'));
    EXPECT_FALSE(store.IsLogging());

    // The directory cannot be made below a plain file.
    const fs::path plainFile = m_dir / "plain";
    ASSERT_TRUE(WriteBytes(plainFile, "x"));
    // One part of the path is a file, so no directory can be created under it. The failed start
    // must also leave the log path empty.
    EXPECT_FALSE(store.StartLog(MakePath((plainFile / "logs" / "run.csv").string()), false, ';'));
    EXPECT_FALSE(store.IsLogging());
    EXPECT_TRUE(PathText(store.GetLogPath()).empty());

    // Messages are still stored while no log is active.
    store.Notify("kept");
    EXPECT_EQ(store.GetMessageCount(), 1);
}

TEST_F(StdRunTimeInfoLog, FailedWritesLoseNoLine)
{
    CTestRunTimeInfo store;
    const fs::path logDir = m_dir / "gone";
    const fs::path file = logDir / "run.csv";
    ASSERT_TRUE(store.StartLog(MakePath(file.string()), false, ';'));
    store.Notify("A");
    // The header and line A vanish with the directory. The store itself keeps all messages in
    // memory.
    fs::remove_all(logDir); // the log cannot be written now
    // The loss is said once on the error stream, however many lines wait.
    testing::internal::CaptureStderr();
    store.Notify("B");
    store.Notify("B2");
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("Could not write the log '"), 0u) << said;
    // Searching from position 1 skips the first notice and proves that B2 did not raise a second
    // one.
    EXPECT_EQ(said.find("Could not write", 1), std::string::npos) << said;
    // A failed write does not end logging; the lines wait, and the next message tries again.
    EXPECT_TRUE(store.IsLogging());
    EXPECT_EQ(store.GetMessageCount(), 3);
    fs::create_directories(logDir);
    // This message triggers the next attempt, which writes the waiting lines first and then its
    // own. The file is a new one without a header, so it holds exactly B, B2 and C.
    store.Notify("C");

    const auto lines = SplitFileLines(ReadBytes(file));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 4), "\"B.\"");
    EXPECT_EQ(lines[1].substr(lines[1].size() - 5), "\"B2.\"");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), "\"C.\"");
}

TEST_F(StdRunTimeInfoLog, SaveLogReplacesTheFile)
{
    CTestRunTimeInfo store;
    store.Notify("one");
    store.Error("two");
    const fs::path file = m_dir / "saved.csv";
    // The old text must disappear completely. It has three lines as well, so the line count alone
    // would not show this; the checks of the lines do.
    ASSERT_TRUE(WriteBytes(file, "old content that must go\nmore\nand more\n"));
    ASSERT_TRUE(store.SaveLog(MakePath(file.string())));
    const auto lines = SplitFileLines(ReadBytes(file));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Level;Time;Message");
    EXPECT_EQ(lines[1].substr(0, 2), "1;");
    EXPECT_EQ(lines[2].substr(lines[2].size() - 6), "\"two.\"");
    EXPECT_FALSE(store.IsLogging()); // saving does not start a log

    // No directories are made for a saved copy.
    EXPECT_FALSE(store.SaveLog(MakePath((m_dir / "missing" / "saved.csv").string())));
}

// The file layer's notes (a name found only without regard to case) reach
// the current store; writing the log to such a name raises no note per line.
TEST_F(StdRunTimeInfoLog, HostNotesReachTheCurrentStore)
{
    CTestRunTimeInfo store;
    CStdRunTimeInfo* const pOld = CStdRunTimeInfo::s_pCurrent;
    CStdRunTimeInfo::s_pCurrent = &store;
    // Two directories that differ only in case, and neither is spelled "logs". A lookup of that
    // name has to settle on one of them and report its choice. This needs a file system that tells
    // case apart.
    fs::create_directories(m_dir / "Logs");
    fs::create_directories(m_dir / "LOGS");

    EXPECT_TRUE(MakePath((m_dir / "logs").string() + "/").Exists());
    EXPECT_EQ(store.GetLevelCount(STDMSG_NOTIFY), 1);
    ASSERT_EQ(store.GetMessageCount(), 1);
    EXPECT_NE(Texts(store)[0].find("LOGS"), std::string::npos) << Texts(store)[0];

    ASSERT_TRUE(store.StartLog(MakePath((m_dir / "logs" / "run.csv").string()), false, ';'));
    // Starting the log may raise notes of its own, so the count is taken only now. From here on
    // just the two warnings may be added.
    const int nNotes = store.GetMessageCount();
    store.Warning("one");
    store.Warning("two");
    CStdRunTimeInfo::s_pCurrent = pOld;

    EXPECT_EQ(store.GetMessageCount(), nNotes + 2);
    const auto lines = SplitFileLines(ReadBytes(m_dir / "LOGS" / "run.csv"));
    // The header, the messages stored by the time logging began and the two warnings make nNotes +
    // 3 lines.
    EXPECT_EQ(lines.size(), static_cast<size_t>(nNotes + 3));
    // The log must be in the directory that the note named, not in the other spelling.
    EXPECT_FALSE(fs::exists(m_dir / "Logs" / "run.csv"));
}

// Many threads log at once: every message is stored once and every line is
// in the log once, in the order of the message array.
TEST_F(StdRunTimeInfoLog, ConcurrencyEveryMessageStoredAndLoggedOnce)
{
    constexpr int nThreads = 8;
    constexpr int nPerThread = 2000;
    CTestRunTimeInfo store;
    const fs::path file = m_dir / "stress.csv";
    ASSERT_TRUE(store.StartLog(MakePath(file.string()), false, ';'));

    // Tells the reader to stop. It is set only after all writers have been joined, so the reader's
    // last take sees every message.
    std::atomic<bool> done{false};
    int polled = 0;
    std::thread reader([&] {
        // The GUI side takes what was added since its last poll.
        CStdRunTimeMessageArray taken;
        while (!done)
        {
            // The number of messages already taken is also the index of the next new one.
            // Appending from there misses and repeats nothing as long as the store only grows.
            store.GetMessages(taken.GetSize(), taken, false);
            (void)store.IsCancelRequested();
            (void)store.GetMaxLevel();
            std::this_thread::yield();
        }
        // Messages may arrive between the last poll and the flag, so one more take is needed after
        // the loop.
        store.GetMessages(taken.GetSize(), taken, false);
        polled = taken.GetSize();
    });
    std::vector<std::thread> writers;
    // Each writer gets its own copy of t, because the loop variable changes while the threads run.
    // The store is shared by reference.
    for (int t = 0; t < nThreads; ++t)
        writers.emplace_back([&store, t] {
            for (int m = 0; m < nPerThread; ++m)
            {
                // Even numbers go through the formatting call and odd ones through ready text, so
                // both ways in compete for the store. Each thread sends 1000 of either kind.
                if (m % 2 == 0)
                    store.Notify("T%d M%d", t, m);
                else
                    store.AddMessage(CStdString::StdFormat("T%d M%d", t, m), STDMSG_WARNING);
            }
        });
    for (std::thread& writer : writers)
        writer.join();
    done = true;
    // The reader's count is a plain int, so it may be read only after this join.
    reader.join();

    const std::vector<std::string> texts = Texts(store);
    ASSERT_EQ(texts.size(), static_cast<size_t>(nThreads * nPerThread));
    EXPECT_EQ(polled, nThreads * nPerThread);
    // Each text names its thread and number and is therefore unique. A set as large as the list
    // shows that nothing was stored twice.
    EXPECT_EQ(std::set<std::string>(texts.begin(), texts.end()).size(), texts.size());
    // Each thread's messages keep their order.
    std::vector<int> next(nThreads, 0);
    // Messages of different threads may mix freely, but within one thread the numbers must rise by
    // one. next[t] holds the number expected from thread t.
    for (const std::string& text : texts)
    {
        int t = -1, m = -1;
        ASSERT_EQ(std::sscanf(text.c_str(), "T%d M%d", &t, &m), 2) << text;
        ASSERT_TRUE(t >= 0 && t < nThreads);
        EXPECT_EQ(m, next[t]);
        next[t] = m + 1;
    }

    const auto lines = SplitFileLines(ReadBytes(file));
    ASSERT_EQ(lines.size(), texts.size() + 1);
    EXPECT_EQ(lines[0], "Level;Time;Message");
    for (size_t i = 0; i < texts.size(); ++i)
    {
        const std::string tail = ";\"" + texts[i] + ".\"";
        ASSERT_GE(lines[i + 1].size(), tail.size());
        ASSERT_EQ(lines[i + 1].substr(lines[i + 1].size() - tail.size()), tail) << "line " << i + 1;
    }
    EXPECT_EQ(store.GetLevelCount(STDMSG_NOTIFY), nThreads * nPerThread / 2);
    EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), nThreads * nPerThread / 2);
}

} // namespace
