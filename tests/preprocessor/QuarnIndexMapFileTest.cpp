// Index map files (".ixm"): the layout byte for byte, the round trip, and
// refusal of every damaged or unreadable file with its reason.
#include "QuarnTestUtil.h"

#include "preprocessor/QuarnIndexMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

using quarn_test::EveryPositionMapped;
using quarn_test::TempDir;

namespace {

// Little-endian writer for the expected bytes.
class Bytes
{
public:
    Bytes& Int(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_data += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& Byte(int v)
    {
        m_data += static_cast<char>(v);
        return *this;
    }
    Bytes& Str(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        m_data += s;
        return *this;
    }
    // One node record: used byte, six links, 8 reserved bytes, six fields.
    Bytes& Node(int next, int prev, int first, int last, int parent, int srcStart, int expStart, int srcLength,
                int expLength, int resource, int type)
    {
        Byte(1).Int(next).Int(prev).Int(first).Int(last).Int(parent).Int(-1);
        m_data += std::string(8, '\0');
        return Int(srcStart).Int(expStart).Int(srcLength).Int(expLength).Int(resource).Int(type);
    }
    const std::string& Data() const { return m_data; }

private:
    std::string m_data;
};

class IndexMapFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dir.Write("src.cbl", "AB\nC");
        map.SetBasePath(dir.Base());
        ASSERT_EQ(map.Create(CStdPath(CStdString(dir.File("src.cbl"))), "AB\nC"), "");
        // Root 0, "A" 1, "B\nC" 2; Inserted 3 with child 4; deleting the
        // line feed splits off 5 and 6 and merges 5 into 7, freeing 5.
        ASSERT_TRUE(map.InsertExp(1, "x"));
        ASSERT_TRUE(map.DeleteExp(3, 1));
        ASSERT_EQ(map.GetExpText(), "AxBC");
    }
    CStdPath IxmPath(const char* name) const { return CStdPath(CStdString(dir.File(name))); }

    TempDir dir;
    CQuarnIndexMap map;
};

} // namespace

TEST_F(IndexMapFileTest, LayoutByteForByte)
{
    ASSERT_TRUE(map.Export(IxmPath("src.cbl"))) << map.GetMessage().GetString();
    const std::string written = dir.Read("src.ixm");

    Bytes b;
    b.Str("QuarnIndexMap").Int(20101027);
    b.Int(1);      // edit mode
    b.Str("AxBC"); // expanded text
    // File paths: case flag, order index, strings (slot 0 empty, slot 1 the source).
    b.Byte(1).Int(2).Int(0).Int(1).Int(2).Str("").Str("src.cbl");
    // Intro texts.
    b.Byte(1).Int(1).Int(0).Int(1).Str("x");
    // Tree: root, used count, no free entries, 7 compacted records (old 6
    // and 7 became 5 and 6).
    b.Int(0).Int(7).Int(0).Int(7);
    b.Node(-1, -1, 1, 5, -1, -1, -1, -1, -1, -1, 0);     // Root
    b.Node(3, -1, -1, -1, 0, 0, 0, 1, 1, 0, 1);          // "A"
    b.Node(6, 3, -1, -1, 0, 1, 2, 1, 1, 0, 1);           // "B"
    b.Node(2, 1, 4, 4, 0, 1, 1, 0, 1, 0, 3);             // Inserted
    b.Node(-1, -1, -1, -1, 3, 0, 1, 1, 1, 2, 1);         // "x"
    b.Node(-1, 6, -1, -1, 0, 3, 3, 1, 1, 0, 1);          // "C"
    b.Node(5, 2, -1, -1, 0, 2, 3, 1, 0, 0, 2);           // the deleted line feed
    // Resources: base source, reserved slot 0, the intro text.
    b.Int(3).Int(1).Int(0).Int(0).Int(0).Int(0).Int(1);
    EXPECT_EQ(written, b.Data());
}

TEST_F(IndexMapFileTest, ExportSetsTheExtension)
{
    ASSERT_TRUE(map.Export(IxmPath("out.txt")));
    ASSERT_TRUE(map.Export(IxmPath("plain")));
    EXPECT_FALSE(dir.Read("out.ixm").empty());
    EXPECT_FALSE(dir.Read("plain.ixm").empty());
    EXPECT_TRUE(dir.Read("out.txt").empty());
    // ExportPath names the files written.
    EXPECT_EQ(CQuarnIndexMap::ExportPath(IxmPath("out.txt")).GetPath(), IxmPath("out.ixm").GetPath());
    EXPECT_EQ(CQuarnIndexMap::ExportPath(IxmPath("plain")).GetPath(), IxmPath("plain.ixm").GetPath());

    EXPECT_FALSE(map.Export(IxmPath("no/such/dir/x")));
    EXPECT_TRUE(map.GetMessage().StartsWith("Could not export '")) << map.GetMessage().GetString();
}

TEST_F(IndexMapFileTest, RoundTripKeepsTextNodesAndResources)
{
    ASSERT_TRUE(map.InsertSrc(0, "pre "));
    ASSERT_TRUE(map.Export(IxmPath("src")));
    CQuarnIndexMap loaded;
    loaded.SetBasePath(dir.Base());
    ASSERT_TRUE(loaded.Import(IxmPath("src.ixm"))) << loaded.GetMessage().GetString();
    EXPECT_EQ(loaded.GetExpText(), map.GetExpText());
    EXPECT_EQ(loaded.GetLastExpPos(), map.GetLastExpPos());
    EXPECT_EQ(loaded.GetLastSrcPos(), map.GetLastSrcPos());
    EXPECT_EQ(loaded.GetEditMode(), map.GetEditMode());
    EXPECT_EQ(loaded.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(loaded));
    EXPECT_EQ(loaded.DumpResources(), map.DumpResources());
    EXPECT_EQ(loaded.GetFileText(1), "AB\nC");
    // Same mapping for every position.
    for (int p = 0; p < map.GetExpLength(); ++p)
    {
        int s1 = p, l1 = 1, s2 = p, l2 = 1;
        EXPECT_EQ(loaded.ExpToSrc(s1, l1), map.ExpToSrc(s2, l2));
        EXPECT_EQ(s1, s2);
        EXPECT_EQ(l1, l2);
    }
    // The loaded map can be edited further and saved again the same way.
    ASSERT_TRUE(loaded.DeleteExp(0, 2));
    ASSERT_TRUE(map.DeleteExp(0, 2));
    ASSERT_TRUE(loaded.Export(IxmPath("a")));
    ASSERT_TRUE(map.Export(IxmPath("b")));
    EXPECT_EQ(dir.Read("a.ixm"), dir.Read("b.ixm"));
    // Line and column queries are ready after loading.
    int fl, fc, ll, lc;
    ASSERT_TRUE(loaded.GetResourceLineColumns(0, 3, 1, fl, fc, ll, lc));
    EXPECT_EQ(std::vector<int>({fl, fc, ll, lc}), std::vector<int>({1, 0, 1, 0}));
    EXPECT_FALSE(loaded.GetResourceLineColumns(9, 0, 1, fl, fc, ll, lc));
}

TEST_F(IndexMapFileTest, EveryTruncationIsRefused)
{
    ASSERT_TRUE(map.Export(IxmPath("src")));
    const std::string whole = dir.Read("src.ixm");
    for (std::size_t n = 0; n < whole.size(); ++n)
    {
        dir.Write("cut.ixm", whole.substr(0, n));
        CQuarnIndexMap loaded;
        loaded.SetBasePath(dir.Base());
        EXPECT_FALSE(loaded.Import(IxmPath("cut.ixm"))) << n;
        EXPECT_TRUE(loaded.GetMessage().StartsWith("Could not import '")) << n;
        // A reason follows the first line.
        const int eol = loaded.GetMessage().Find('\n');
        EXPECT_GT(loaded.GetMessage().GetLength(), eol + 1) << n;
    }
}

TEST_F(IndexMapFileTest, UnreadableFilesFailWithTheirReason)
{
    ASSERT_TRUE(map.Export(IxmPath("src")));
    struct Case
    {
        const char* what;
        std::string content;
        bool bBasePath;
        const char* reason;
    };
    std::string whole = dir.Read("src.ixm");
    std::string otherName = whole;
    otherName[4] = 'X';
    std::string otherVersion = whole;
    otherVersion[17] = static_cast<char>(otherVersion[17] + 1);
    std::string badNode = whole;
    // The expanded start of the "A" record no longer follows from the lengths.
    // header 21, edit mode 4, text 8, file paths 32, intro texts 18, tree
    // head 16, root record 57, then 37 bytes into the "A" record.
    const std::size_t nodeA = 21 + 4 + 8 + 32 + 18 + 16 + 57 + 37;
    badNode[nodeA] = 5;
    std::string badResource = whole;
    badResource[whole.size() - 8] = 9; // intro-text index 9 of 1
    const Case cases[] = {
        {"other object", otherName, true, "Wrong object '"},
        {"other version", otherVersion, true, "Wrong version 20101028 (expected 20101027)!"},
        {"inconsistent node", badNode, true, "Index map file holds inconsistent data!"},
        {"resource outside its list", badResource, true, "Index map file holds inconsistent data!"},
        {"no base path", whole, false, "Invalid base directory!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        dir.Write("bad.ixm", c.content);
        CQuarnIndexMap loaded;
        if (c.bBasePath)
            loaded.SetBasePath(dir.Base());
        EXPECT_FALSE(loaded.Import(IxmPath("bad.ixm")));
        EXPECT_NE(loaded.GetMessage().Find(c.reason), -1) << loaded.GetMessage().GetString();
    }

    // The source file is gone: the map cannot answer for it.
    std::remove(dir.File("src.cbl").c_str());
    CQuarnIndexMap loaded;
    loaded.SetBasePath(dir.Base());
    EXPECT_FALSE(loaded.Import(IxmPath("src.ixm")));
    EXPECT_NE(loaded.GetMessage().Find("Failed to load file '"), -1) << loaded.GetMessage().GetString();
    EXPECT_FALSE(loaded.Import(IxmPath("missing.ixm")));
    EXPECT_NE(loaded.GetMessage().Find("Could not open file '"), -1) << loaded.GetMessage().GetString();
}

namespace {

// Byte offsets in the file that SetUp's map exports: the node records
// follow a 99-byte head (header 21, edit mode 4, text 8, file paths 32,
// intro texts 18, tree head 16) and take 57 bytes each, whose six fields
// start 33 bytes in; the resources are the last 24 bytes.
constexpr std::size_t kNodeRecords = 99;
constexpr std::size_t kNodeRecord = 57;
enum NodeField : std::size_t
{
    SRC_START = 33,
    EXP_START = 37,
    SRC_LENGTH = 41,
    EXP_LENGTH = 45,
    RESOURCE = 49,
    TYPE = 53
};

void SetInt(std::string& data, std::size_t offset, int32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[offset + static_cast<std::size_t>(i)] =
            static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
}

std::size_t NodeField(int record, NodeField field)
{
    return kNodeRecords + kNodeRecord * static_cast<std::size_t>(record) + field;
}

} // namespace

// A map that its own consistency check would reject is refused on loading,
// with the check's finding; so is one whose numbers would size memory or
// text beyond what the file holds.
TEST_F(IndexMapFileTest, AMapFailingItsOwnCheckIsRefused)
{
    ASSERT_TRUE(map.Export(IxmPath("src")));
    const std::string whole = dir.Read("src.ixm");
    struct Case
    {
        const char* what;
        int record;
        enum NodeField field;
        int32_t value;
        const char* reason;
    };
    // Records: 1 "A", 2 "B", 3 Inserted, 4 its child "x", 5 "C", 6 the
    // deleted line feed (chain order 1 3 2 6 5).
    const Case cases[] = {
        {"source positions not following on", 5, SRC_START, 4, "Node 6 and 5 do not concatenate!"},
        {"a chain longer than its node", 4, EXP_LENGTH, 1000000, "Index map file holds inconsistent data!"},
        {"a source range past the end of its text", 4, SRC_START, 7, "Node 4 has invalid source boundaries!"},
        {"a source end past the largest position", 2, SRC_LENGTH, INT32_MAX, "Index map file holds inconsistent data!"},
        {"a Deleted node with expanded text", 1, TYPE, QUARN_NODE_DELETED, "Node 1 is an invalid Delete node!"},
        // Shapes of the node table that the check leaves to the loader.
        {"a Normal node whose lengths differ", 5, SRC_LENGTH, 2, "Index map file holds inconsistent data!"},
        {"a top-level node outside the base source", 1, RESOURCE, 1, "Index map file holds inconsistent data!"},
        {"a node without resource", 4, RESOURCE, -1, "Index map file holds inconsistent data!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string bad = whole;
        SetInt(bad, NodeField(c.record, c.field), c.value);
        dir.Write("bad.ixm", bad);
        CQuarnIndexMap loaded;
        loaded.SetBasePath(dir.Base());
        EXPECT_FALSE(loaded.Import(IxmPath("bad.ixm")));
        EXPECT_NE(loaded.GetMessage().Find(c.reason), -1) << loaded.GetMessage().GetString();
    }
}

// The source files are read again on loading: one replaced by a pipe, which
// would wait for a writer, is refused at once with its name.
TEST_F(IndexMapFileTest, ASourceThatIsNotARegularFileIsRefused)
{
    ASSERT_TRUE(map.Export(IxmPath("src")));
    ASSERT_EQ(std::remove(dir.File("src.cbl").c_str()), 0);
    ASSERT_EQ(mkfifo(dir.File("src.cbl").c_str(), 0666), 0);
    CQuarnIndexMap loaded;
    loaded.SetBasePath(dir.Base());
    EXPECT_FALSE(loaded.Import(IxmPath("src.ixm")));
    EXPECT_NE(loaded.GetMessage().Find("src.cbl' for reading: it is a pipe (FIFO), not a regular file"), -1)
        << loaded.GetMessage().GetString();
}

#ifndef MIGRIX_SANITIZED
// A resource's lookup value (a file slot) far beyond the file list is
// refused before any table is sized by it: the load stays within a memory
// limit that the table (2.9 GB) would break. (Sanitizers reserve more
// address space than the limit allows, so they skip this test.)
TEST_F(IndexMapFileTest, ALookupValueSizesNothingBeforeItIsValidated)
{
    ASSERT_TRUE(map.Export(IxmPath("src")));
    std::string bad = dir.Read("src.ixm");
    SetInt(bad, bad.size() - 24, 721420287); // the base source's file slot
    dir.Write("bad.ixm", bad);
    const auto loadWithinLimit = [&] {
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 512L << 20;
        setrlimit(RLIMIT_AS, &limit);
        CQuarnIndexMap loaded;
        loaded.SetBasePath(dir.Base());
        const bool refused = !loaded.Import(IxmPath("bad.ixm")) &&
                             loaded.GetMessage().Find("Index map file holds inconsistent data!") != -1;
        std::_Exit(refused ? 0 : 1);
    };
    EXPECT_EXIT(loadWithinLimit(), ::testing::ExitedWithCode(0), "");
}
#endif

// The map of an empty source is sound, is written and reads back.
TEST_F(IndexMapFileTest, AnEmptySourceGivesAMapThatReadsBack)
{
    dir.Write("empty.cbl", "");
    CQuarnIndexMap empty;
    empty.SetBasePath(dir.Base());
    ASSERT_EQ(empty.Create(IxmPath("empty.cbl"), ""), "");
    EXPECT_EQ(empty.CheckConsistency(), "");
    EXPECT_EQ(empty.GetExpLength(), 0);
    ASSERT_TRUE(empty.Export(IxmPath("empty")));
    CQuarnIndexMap loaded;
    loaded.SetBasePath(dir.Base());
    EXPECT_TRUE(loaded.Import(IxmPath("empty.ixm"))) << loaded.GetMessage().GetString();
    EXPECT_EQ(loaded.GetExpText(), "");
}

TEST_F(IndexMapFileTest, DumpWritesNodesAndResources)
{
    ASSERT_TRUE(map.DumpToFile(CStdString(dir.File("dump.txt").c_str()), false));
    const std::string dump = dir.Read("dump.txt");
    EXPECT_EQ(dump.find("id = 0\nType = Root\n"), 0u);
    EXPECT_NE(dump.find("id = 3\nType = Inserted\nSrc: iStart = 1, iEnd = 0, len = 0\n"
                        "Exp: iStart = 1, iEnd = 1, len = 1\nRes = 0\n\n"),
              std::string::npos);
    EXPECT_NE(dump.find("[2]: type: Text, lookup: 0, data: intro-text: 'x'\n"), std::string::npos);
    CStdString label;
    map.GetTree().GetNodeLabel(3, map.GetTree().GetNode(3).item, label);
    EXPECT_EQ(label, "1,0 -> 1,1 (0)");
}

// A map of some thousand nodes (more than one block of the writer, and not a
// whole number of blocks) reads back with every node as it was written.
TEST(IndexMapFileLarge, ManyNodesReadBackNodeForNode)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 3001; ++i)
        text += i % 50 == 49 ? '\n' : static_cast<char>('A' + i % 26);
    dir.Write("big.cbl", text);
    CQuarnIndexMap map;
    map.SetBasePath(dir.Base());
    ASSERT_EQ(map.Create(CStdPath(CStdString(dir.File("big.cbl"))), CStdString(text.c_str())), "");
    for (int p = map.GetLastExpPos() - 2; p > 0; p -= 3)
        ASSERT_TRUE(map.DeleteExp(p, 1)) << p;
    ASSERT_TRUE(map.InsertExp(5, "inserted"));
    const CStdPath path(CStdString(dir.File("big").c_str()));
    ASSERT_TRUE(map.Export(path));
    CQuarnIndexMap loaded;
    loaded.SetBasePath(dir.Base());
    ASSERT_TRUE(loaded.Import(CStdPath(CStdString(dir.File("big.ixm").c_str())))) << loaded.GetMessage().GetString();
    EXPECT_EQ(loaded.CheckConsistency(), "");
    EXPECT_EQ(loaded.GetExpText(), map.GetExpText());
    const CQuarnIndexMapTree& a = map.GetTree();
    const CQuarnIndexMapTree& b = loaded.GetTree();
    int count = 0;
    for (int n = a.GetNextLeaf(a.GetRoot()), m = b.GetNextLeaf(b.GetRoot()); n != -1 || m != -1;
         n = a.GetNextLeaf(n), m = b.GetNextLeaf(m), ++count)
    {
        ASSERT_TRUE(n != -1 && m != -1) << count;
        const CQuarnIndexMapNode& x = a.GetNode(n).item;
        const CQuarnIndexMapNode& y = b.GetNode(m).item;
        ASSERT_EQ(std::vector<int>({x.iType, x.iResource, x.iSrcStart, x.iSrcLength, x.iExpStart, x.iExpLength}),
                  std::vector<int>({y.iType, y.iResource, y.iSrcStart, y.iSrcLength, y.iExpStart, y.iExpLength}))
            << count;
    }
    EXPECT_GT(count, 1500);
    ASSERT_TRUE(loaded.Export(CStdPath(CStdString(dir.File("again").c_str()))));
    EXPECT_EQ(dir.Read("again.ixm"), dir.Read("big.ixm"));
}
