#include "base/StdStream.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

void AppendInt32(Bytes& bytes, int value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>(static_cast<unsigned int>(value) >> (8 * i)));
}

// An object with a fixed identity whose body is given by two functions.
class CTestObject : public CStdSerializableObject
{
public:
    CTestObject(const char* name, int version) : m_name(name), m_version(version) {}
    SStdObjectIdentity GetIdentity() const override { return {m_name, m_version}; }
    bool Load(CStdSerializer& s) override { return load ? load(s) : true; }
    bool Save(CStdSerializer& s) const override { return save ? save(s) : true; }

    std::function<bool(CStdSerializer&)> load;
    std::function<bool(CStdSerializer&)> save;

private:
    const char* m_name;
    int m_version;
};

// An embedded object with a small body of its own.
struct CPoint : public CStdSerializableObject
{
    int x = 0;
    CStdString label;
    bool Load(CStdSerializer& s) override { return s.ReadInt32(x) && s.ReadString(label); }
    bool Save(CStdSerializer& s) const override { return s.WriteInt32(x) && s.WriteString(label); }
    bool operator==(const CPoint& o) const { return x == o.x && label == o.label; }
};

template <class T, class A>
std::vector<T> ToVector(const CStdArray<T, A>& array)
{
    return std::vector<T>(array.begin(), array.end());
}

// Every encoding the stream offers, written in one fixed order.
struct CAllKinds : public CStdSerializableObject
{
    int i32 = 0;
    bool flag = false;
    char c = 0;
    short s16 = 0;
    long long i64 = 0;
    double d = 0;
    unsigned int bits = 0;
    CStdString text, empty;
    unsigned char block[5] = {};
    CPoint point;
    CStdArray<int> ints;
    CStdArray<bool> bools;
    CStdArray<CStdArray<int>> nested;
    CStdArray<double> doubles;
    CStdArray<CStdString> strings;
    CStdArray<CPoint> points;

    SStdObjectIdentity GetIdentity() const override { return {"AllKinds", 20240101}; }
    bool Save(CStdSerializer& s) const override
    {
        return s.WriteInt32(i32) && s.WriteChar(flag) && s.WriteInt8(c) && s.WriteInt16(s16) && s.WriteInt64(i64) &&
               s.WriteDouble(d) && s.WriteChar((bits & 4) != 0) && s.WriteString(text) && s.WriteString(empty) &&
               s.WriteBytes(block, 5) && s.SaveObject(point) && s.WriteIntArray(ints) && s.WriteBoolArray(bools) &&
               s.WriteIntArrayArray(nested) && s.WriteArray(doubles) && s.WriteArray(strings) && s.WriteArray(points);
    }
    bool Load(CStdSerializer& s) override
    {
        return s.ReadInt32(i32) && s.ReadChar(flag) && s.ReadInt8(c) && s.ReadInt16(s16) && s.ReadInt64(i64) &&
               s.ReadDouble(d) && s.ReadBit(bits, 2) && s.ReadString(text) && s.ReadString(empty) &&
               s.ReadBytes(block, 5) && s.LoadObject(point) && s.ReadIntArray(ints) && s.ReadBoolArray(bools) &&
               s.ReadIntArrayArray(nested) && s.ReadArray(doubles) && s.ReadArray(strings) && s.ReadArray(points);
    }
};

void FillAllKinds(CAllKinds& o)
{
    o.i32 = -123456789;
    o.flag = true;
    o.c = '\xE9';
    o.s16 = -2;
    o.i64 = 0x0102030405060708LL;
    o.d = -2.5e-300;
    o.bits = 4;
    o.text = "Gr\xFC\xDF"
             "e \"quoted\"";
    std::memcpy(o.block, "\x00\xFF\x10\x20\x7F", 5);
    o.point.x = 42;
    o.point.label = "p";
    o.ints.SetValues(3, 1, -1, 2147483647);
    o.bools.SetValues(3, true, false, true);
    o.nested.SetSize(3);
    o.nested[0].SetValues(2, 5, 6);
    o.nested[2].SetValues(1, -7);
    o.doubles.SetValues(2, 1.5, -0.0);
    o.strings.SetValues(3, CStdString("a"), CStdString(), CStdString("xyz"));
    o.points.SetSize(2);
    o.points[1].x = -9;
    o.points[1].label = "second";
}

void ExpectEqual(const CAllKinds& a, const CAllKinds& b)
{
    EXPECT_EQ(a.i32, b.i32);
    EXPECT_EQ(a.flag, b.flag);
    EXPECT_EQ(a.c, b.c);
    EXPECT_EQ(a.s16, b.s16);
    EXPECT_EQ(a.i64, b.i64);
    EXPECT_EQ(a.d, b.d);
    EXPECT_EQ(a.bits, b.bits);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.empty, b.empty);
    EXPECT_EQ(0, std::memcmp(a.block, b.block, 5));
    EXPECT_TRUE(a.point == b.point);
    EXPECT_EQ(ToVector(a.ints), ToVector(b.ints));
    EXPECT_EQ(ToVector(a.bools), ToVector(b.bools));
    ASSERT_EQ(a.nested.GetSize(), b.nested.GetSize());
    for (int i = 0; i < a.nested.GetSize(); ++i)
        EXPECT_EQ(ToVector(a.nested[i]), ToVector(b.nested[i]));
    EXPECT_EQ(ToVector(a.doubles), ToVector(b.doubles));
    EXPECT_EQ(ToVector(a.strings), ToVector(b.strings));
    EXPECT_EQ(ToVector(a.points), ToVector(b.points));
}

TEST(StdStream, EveryEncodingRoundTrips)
{
    TempDir dir;
    CAllKinds saved;
    FillAllKinds(saved);
    CStdSerializer s;
    ASSERT_TRUE(s.Save(saved, dir.File("all.bin"))) << s.GetError().GetString();
    EXPECT_TRUE(s.GetError().IsEmpty());
    EXPECT_FALSE(s.IsOpen());

    CAllKinds loaded;
    loaded.bits = 0xFFFFFFFF; // ReadBit changes only its own bit
    saved.bits = 0xFFFFFFFF;
    ASSERT_TRUE(s.Load(loaded, dir.File("all.bin"))) << s.GetError().GetString();
    EXPECT_FALSE(s.IsOpen());
    ExpectEqual(saved, loaded);

    // Only bit 2 follows the stored byte.
    saved.flag = false;
    saved.bits = 0;
    ASSERT_TRUE(s.Save(saved, dir.File("all.bin")));
    loaded.bits = 0xFFFFFFFF;
    ASSERT_TRUE(s.Load(loaded, dir.File("all.bin")));
    EXPECT_EQ(0xFFFFFFFBu, loaded.bits);
    EXPECT_FALSE(loaded.flag);
}

TEST(StdStream, WrittenFileHasTheDocumentedBytes)
{
    TempDir dir;
    CTestObject model("LangModel", 20101203);
    model.save = [](CStdSerializer& s) {
        CStdArray<int> ints;
        ints.SetValues(2, 1, -2);
        CStdArray<bool> bools;
        bools.SetValues(2, true, false);
        CStdArray<CStdArray<int>> nested;
        nested.SetSize(2);
        nested[0].SetValues(1, 0x01020304);
        const unsigned char block[3] = {0xAA, 0x00, 0xBB};
        return s.WriteInt32(0x11223344) && s.WriteChar(true) && s.WriteChar(false) && s.WriteString("ab") &&
               s.WriteString(CStdString()) && s.WriteBytes(block, 3) && s.WriteIntArray(ints) &&
               s.WriteBoolArray(bools) && s.WriteIntArrayArray(nested) && s.WriteInt16(0x0102) && s.WriteDouble(1.0);
    };
    CStdSerializer s;
    ASSERT_TRUE(s.Save(model, dir.File("lang.mod"))) << s.GetError().GetString();
    const Bytes expected = {
        0x09, 0x00, 0x00, 0x00, 'L',  'a',  'n',  'g',  'M',  'o',  'd',  'e',  'l',  0x53, 0xB8, 0x32, 0x01, // header
        0x44, 0x33, 0x22, 0x11,                                                                               // int32
        0x01, 0x00,                                                                                     // two bools
        0x02, 0x00, 0x00, 0x00, 'a',  'b',                                                              // "ab"
        0x00, 0x00, 0x00, 0x00,                                                                         // ""
        0xAA, 0x00, 0xBB,                                                                               // block
        0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF,                         // int array
        0x02, 0x00, 0x00, 0x00, 0x01, 0x00,                                                             // bool array
        0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, // nested
        0x02, 0x01,                                                                                     // int16
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,                                                 // double 1.0
    };
    EXPECT_EQ(expected, ReadBytes<Bytes>(dir.File("lang.mod")));

    // No header for an identity without a name or with version -1.
    for (CTestObject* bare : {new CTestObject("", 20101203), new CTestObject("LangModel", -1)})
    {
        bare->save = [](CStdSerializer& out) { return out.WriteInt32(7); };
        ASSERT_TRUE(s.Save(*bare, dir.File("bare.bin")));
        EXPECT_EQ((Bytes{7, 0, 0, 0}), ReadBytes<Bytes>(dir.File("bare.bin")));
        delete bare;
    }
}

TEST(StdStream, HeaderIsCheckedBeforeTheBody)
{
    TempDir dir;
    const CStdString file = dir.File("h.bin");
    auto header = [](const std::string& name, int version) {
        Bytes b;
        AppendInt32(b, static_cast<int>(name.size()));
        b.insert(b.end(), name.begin(), name.end());
        AppendInt32(b, version);
        AppendInt32(b, 99); // body
        return b;
    };
    Bytes nameOnly;
    AppendInt32(nameOnly, 9);
    for (char ch : std::string("LangModel"))
        nameOnly.push_back(static_cast<unsigned char>(ch));
    nameOnly.push_back(0x53);

    struct Case
    {
        Bytes bytes;
        const char* error; // null: loads
    };
    const std::vector<Case> cases = {
        {header("LangModel", 20101203), nullptr},
        {header("OoModel", 20101203), "Wrong object 'OoModel' (expected 'LangModel')!"},
        {header("langmodel", 20101203), "Wrong object 'langmodel' (expected 'LangModel')!"},
        {header("LangModel", 20130718), "Wrong version 20130718 (expected 20101203)!"},
        // wrong name before wrong version; a character other than a letter
        // or digit makes the name empty
        {header("Lang_Model", 1), "Wrong object '<empty>' (expected 'LangModel')!"},
        {header("", 20101203), "Wrong object '<empty>' (expected 'LangModel')!"},
        {Bytes{9, 0, 0}, "Wrong object '<empty>' (expected 'LangModel')!"},
        {Bytes{}, "Wrong object '<empty>' (expected 'LangModel')!"},
        {Bytes{0xFF, 0xFF, 0xFF, 0x7F, 'L'}, "Wrong object '<empty>' (expected 'LangModel')!"},
        // name right, version cut: the read's own message
        {nameOnly, "Could not read data!"},
    };
    for (const Case& c : cases)
    {
        WriteBytes(file, c.bytes);
        CTestObject model("LangModel", 20101203);
        int body = 0;
        model.load = [&body](CStdSerializer& s) { return s.ReadInt32(body); };
        CStdSerializer s;
        const bool ok = s.Load(model, file);
        if (c.error == nullptr)
        {
            EXPECT_TRUE(ok) << s.GetError().GetString();
            EXPECT_EQ(99, body);
        }
        else
        {
            EXPECT_FALSE(ok);
            EXPECT_STREQ(c.error, s.GetError().GetString());
            EXPECT_EQ(0, body);
            EXPECT_TRUE(s.IsOpen()); // a header failure leaves the file open ...
            s.Reset();               // ... until the next reset
            EXPECT_FALSE(s.IsOpen());
            EXPECT_TRUE(s.GetError().IsEmpty());
        }
    }
}

TEST(StdStream, TwoVersionsOfOneNameRefuseEachOther)
{
    TempDir dir;
    CTestObject newer("TorvaHyperModel", 20161124);
    CTestObject older("TorvaHyperModel", 20150623);
    CStdSerializer s;
    ASSERT_TRUE(s.Save(newer, dir.File("Workspace.hm")));
    EXPECT_FALSE(s.Load(older, dir.File("Workspace.hm")));
    EXPECT_STREQ("Wrong version 20161124 (expected 20150623)!", s.GetError().GetString());
}

TEST(StdStream, StringAndArrayEdgeEncodings)
{
    TempDir dir;
    const CStdString file = dir.File("e.bin");
    Bytes b;
    AppendInt32(b, 0);  // empty string
    AppendInt32(b, -5); // negative length: empty, only the length consumed
    AppendInt32(b, 5);  // zero byte inside ends the text, all 5 bytes consumed
    b.insert(b.end(), {'a', 'b', 0, 'c', 'd'});
    AppendInt32(b, -1); // int array of count -1: empty
    AppendInt32(b, 0);  // bool array of count 0
    AppendInt32(b, 3);  // bool array: any non-zero byte is true
    b.insert(b.end(), {0, 2, 0xFF});
    AppendInt32(b, 77);
    WriteBytes(file, b);

    CStdSerializer s;
    ASSERT_TRUE(s.Open(file, false));
    CStdString t1("x"), t2("x"), t3;
    CStdArray<int> ints;
    ints.SetValues(2, 1, 2);
    CStdArray<bool> empty, bools;
    int last = 0;
    EXPECT_TRUE(s.ReadString(t1));
    EXPECT_TRUE(s.ReadString(t2));
    EXPECT_TRUE(s.ReadString(t3));
    EXPECT_TRUE(s.ReadIntArray(ints));
    EXPECT_TRUE(s.ReadBoolArray(empty));
    EXPECT_TRUE(s.ReadBoolArray(bools));
    EXPECT_TRUE(s.ReadInt32(last));
    EXPECT_TRUE(s.Close());
    EXPECT_TRUE(t1.IsEmpty());
    EXPECT_TRUE(t2.IsEmpty());
    EXPECT_EQ(CStdString("ab"), t3);
    EXPECT_EQ(0, ints.GetSize());
    EXPECT_EQ(0, empty.GetSize());
    EXPECT_EQ((std::vector<bool>{false, true, true}), ToVector(bools));
    EXPECT_EQ(77, last);

    // A zero byte at any place of texts of many lengths ends the text there,
    // and the next value is read from behind the whole stored text.
    b.clear();
    std::vector<std::pair<int, int>> cuts; // (length, place of the zero or -1)
    for (int length = 1; length <= 70; ++length)
        for (int zero = -1; zero < length; ++zero)
        {
            cuts.emplace_back(length, zero);
            AppendInt32(b, length);
            for (int i = 0; i < length; ++i)
                b.push_back(i == zero ? 0 : static_cast<unsigned char>('A' + i));
            AppendInt32(b, length * 1000 + zero);
        }
    WriteBytes(file, b);
    ASSERT_TRUE(s.Open(file, false));
    for (const auto& [length, zero] : cuts)
    {
        CStdString text("previous text that is long");
        ASSERT_TRUE(s.ReadString(text));
        EXPECT_EQ(zero < 0 ? length : zero, text.GetLength()) << length << " " << zero;
        std::string expected;
        for (int i = 0; i < text.GetLength(); ++i)
            expected += static_cast<char>('A' + i);
        EXPECT_EQ(expected, text.Str());
        int marker = 0;
        ASSERT_TRUE(s.ReadInt32(marker));
        EXPECT_EQ(length * 1000 + zero, marker);
    }
    EXPECT_TRUE(s.Close());

    // An empty int array is its count alone.
    ASSERT_TRUE(s.Open(file, true));
    EXPECT_TRUE(s.WriteIntArray(CStdArray<int>()));
    EXPECT_TRUE(s.WriteString(CStdString()));
    EXPECT_TRUE(s.Close());
    EXPECT_EQ(Bytes(8, 0), ReadBytes<Bytes>(file));
}

TEST(StdStream, MisuseAndEndOfFileGiveTheirTexts)
{
    TempDir dir;
    CStdSerializer s;
    int value = 0;
    char byte = 0;
    EXPECT_FALSE(s.ReadInt32(value));
    EXPECT_STREQ("File pointer not set!", s.GetError().GetString());
    EXPECT_FALSE(s.WriteInt32(1));
    EXPECT_STREQ("File pointer not set!", s.GetError().GetString());
    EXPECT_FALSE(s.Close());
    EXPECT_STREQ("File pointer not set!", s.GetError().GetString());

    EXPECT_FALSE(s.Open(dir.File("missing/none.bin"), false));
    EXPECT_EQ("Could not open file '" + dir.File("missing/none.bin") + "'!", s.GetError());
    EXPECT_FALSE(s.IsOpen());

    const CStdString file = dir.File("four.bin");
    WriteBytes(file, Bytes{1, 0, 0, 0});
    ASSERT_TRUE(s.Open(file, false));
    EXPECT_TRUE(s.GetError().IsEmpty());
    EXPECT_FALSE(s.ReadBytes(nullptr, 1));
    EXPECT_STREQ("Data pointer not set!", s.GetError().GetString());
    EXPECT_FALSE(s.ReadBytes(&byte, 0));
    EXPECT_STREQ("Incorrect data size!", s.GetError().GetString());
    EXPECT_FALSE(s.WriteInt32(5)); // opened for reading
    EXPECT_TRUE(s.ReadInt32(value));
    EXPECT_EQ(1, value);
    EXPECT_FALSE(s.ReadInt32(value)); // beyond the end of a non-empty file
    EXPECT_STREQ("Could not read data!", s.GetError().GetString());
    EXPECT_TRUE(s.Close());

    ASSERT_TRUE(s.Open(file, true));
    EXPECT_FALSE(s.WriteBytes(&byte, 0));
    EXPECT_STREQ("Incorrect data size!", s.GetError().GetString());
    EXPECT_FALSE(s.WriteBytes(nullptr, 3));
    EXPECT_STREQ("Data pointer not set!", s.GetError().GetString());
    EXPECT_FALSE(s.ReadInt32(value)); // opened for writing: nothing to read
    EXPECT_TRUE(s.Close());

    // An empty file read by an object without a header.
    WriteBytes(file, Bytes{});
    CTestObject bare("", -1);
    bare.load = [&value](CStdSerializer& ser) { return ser.ReadInt32(value); };
    EXPECT_FALSE(s.Load(bare, file));
    EXPECT_STREQ("Could not read element!", s.GetError().GetString());
}

// A pipe would make the open wait for a writer and a device never ends:
// reading takes regular files only and says why it refused one.
TEST(StdStream, OnlyRegularFilesAreRead)
{
    TempDir dir;
    const CStdString fifo = dir.File("fifo.bin");
    ASSERT_EQ(0, mkfifo(fifo.GetString(), 0666));
    std::filesystem::create_directory(dir.File("folder").Str());
    for (const CStdString& path : {fifo, CStdString("/dev/zero"), dir.File("folder")})
    {
        SCOPED_TRACE(path.Str());
        CStdSerializer s;
        EXPECT_FALSE(s.Open(path, false));
        EXPECT_EQ("Could not open file '" + path + "'! It is not a regular file.", s.GetError());
        EXPECT_FALSE(s.IsOpen());
    }
}

TEST(StdStream, FailedWritesAreReportedNotSwallowed)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CStdSerializer s;
    ASSERT_TRUE(s.Open("/dev/full", true));
    EXPECT_TRUE(s.WriteInt32(1)); // buffered
    EXPECT_FALSE(s.Close());
    EXPECT_STREQ("Could not write data!", s.GetError().GetString());
    EXPECT_TRUE(s.IsOpen()); // the buffer is kept for another try
    EXPECT_FALSE(s.Close());
    s.Reset();
    EXPECT_FALSE(s.IsOpen());

    // A block larger than the buffer goes straight to the file.
    std::vector<char> big(CStdSerializer::BUFFER_SIZE + 1);
    ASSERT_TRUE(s.Open("/dev/full", true));
    EXPECT_FALSE(s.WriteBytes(big.data(), static_cast<int>(big.size())));
    EXPECT_STREQ("Could not write data!", s.GetError().GetString());
}

TEST(StdStream, FailedSaveKeepsTheOldFile)
{
    TempDir dir;
    const CStdString file = dir.File("keep.mod");
    const Bytes old = {1, 2, 3};
    WriteBytes(file, old);
    CTestObject model("LangModel", 20101203);
    model.save = [](CStdSerializer& s) {
        std::vector<char> lots(CStdSerializer::BUFFER_SIZE / 2 * 3, 'x'); // one full buffer reaches the disk
        return s.WriteBytes(lots.data(), static_cast<int>(lots.size())) && s.WriteBytes(nullptr, 1);
    };
    CStdSerializer s;
    EXPECT_FALSE(s.Save(model, file));
    EXPECT_STREQ("Data pointer not set!", s.GetError().GetString());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(old, ReadBytes<Bytes>(file));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));

    // A successful save replaces it; a link is replaced, not written
    // through.
    model.save = [](CStdSerializer& ser) { return ser.WriteInt32(5); };
    const CStdString link = dir.File("link.mod");
    fs::create_symlink(file.GetString(), link.GetString());
    ASSERT_TRUE(s.Save(model, link)) << s.GetError().GetString();
    EXPECT_FALSE(fs::is_symlink(link.GetString()));
    EXPECT_EQ(21u, ReadBytes<Bytes>(link).size());
    EXPECT_EQ(old, ReadBytes<Bytes>(file));
    EXPECT_EQ(2, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));

    // A file in a directory that does not exist.
    EXPECT_FALSE(s.Save(model, dir.File("no/such.mod")));
    EXPECT_EQ("Could not open file '" + dir.File("no/such.mod") + "'!", s.GetError());
}

// Where no new file can be made beside the target (here its name is so
// long that the temporary name next to it would pass the longest name a
// directory takes), the file is written in place; not when it has other
// names (a hard link), which would all change with it: then both stay.
TEST(StdStream, AFileWithOtherNamesIsNeverWrittenInPlace)
{
    TempDir dir;
    const long longest = ::pathconf(dir.Path().c_str(), _PC_NAME_MAX);
    if (longest <= 16 || longest > 1024)
        GTEST_SKIP() << "no usable limit of a name's length";
    const CStdString file = dir.File(std::string(static_cast<size_t>(longest) - 4, 'm').c_str());
    const CStdString other = dir.File("other.mod");
    const Bytes old = {1, 2, 3};
    CTestObject model("LangModel", 20101203);
    model.save = [](CStdSerializer& ser) { return ser.WriteInt32(5); };
    CStdSerializer s;

    WriteBytes(file, old);
    ASSERT_TRUE(s.Save(model, file)) << s.GetError().GetString();
    const Bytes saved = ReadBytes<Bytes>(file);
    EXPECT_EQ(21u, saved.size());
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));

    WriteBytes(file, old);
    fs::create_hard_link(file.GetString(), other.GetString());
    EXPECT_FALSE(s.Save(model, file));
    EXPECT_EQ("Can't write '" + file + "' in place: the file has other names", s.GetError());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(old, ReadBytes<Bytes>(file));
    EXPECT_EQ(old, ReadBytes<Bytes>(other));

    // Through its other, short name it is replaced as usual: that name
    // gets the new file, the long one keeps the old.
    ASSERT_TRUE(s.Save(model, other)) << s.GetError().GetString();
    EXPECT_EQ(saved, ReadBytes<Bytes>(other));
    EXPECT_EQ(old, ReadBytes<Bytes>(file));
}

TEST(StdStream, BlocksBeyondTheBufferAndTwoFills)
{
    TempDir dir;
    const CStdString file = dir.File("big.bin");
    const int n = CStdSerializer::BUFFER_SIZE + 1;
    std::vector<unsigned char> data(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        data[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 7 + i / 251);

    CStdSerializer s;
    ASSERT_TRUE(s.Open(file, true));
    ASSERT_TRUE(s.WriteInt32(3));
    ASSERT_TRUE(s.WriteBytes(data.data(), n)); // larger than the buffer: direct write
    ASSERT_TRUE(s.Close());
    ASSERT_EQ(static_cast<uintmax_t>(n) + 4, fs::file_size(file.GetString()));

    std::vector<unsigned char> back(static_cast<size_t>(n));
    int three = 0;
    ASSERT_TRUE(s.Open(file, false));
    ASSERT_TRUE(s.ReadInt32(three));
    ASSERT_TRUE(s.ReadBytes(back.data(), n)); // larger than what the buffer holds
    EXPECT_EQ(0, s.GetRemaining());
    ASSERT_TRUE(s.Close());
    EXPECT_EQ(3, three);
    EXPECT_TRUE(data == back);

    // 10,000,001 bytes read value by value: one fill of the whole buffer,
    // one of the last byte, then the end.
    ASSERT_TRUE(s.Open(file, true));
    ASSERT_TRUE(s.WriteBytes(data.data(), n));
    ASSERT_TRUE(s.Close());
    ASSERT_TRUE(s.Open(file, false));
    EXPECT_EQ(n, s.GetRemaining());
    char ch = 0;
    long long sum = 0, expectedSum = 0;
    for (int i = 0; i < n; ++i)
    {
        ASSERT_TRUE(s.ReadInt8(ch));
        sum += static_cast<unsigned char>(ch);
        expectedSum += data[static_cast<size_t>(i)];
    }
    EXPECT_EQ(expectedSum, sum);
    EXPECT_FALSE(s.ReadInt8(ch));
    EXPECT_STREQ("Could not read data!", s.GetError().GetString());
}

// Saves one after another on a thread share one write buffer, grown as a
// file needs it: each file holds its own bytes only, whatever the files
// before it left in the buffer, and a file that grows the buffer past its
// first size keeps every byte across the growth.
TEST(StdStream, SavesInTurnWriteOnlyTheirOwnBytes)
{
    TempDir dir;
    const int sizes[] = {3, CStdSerializer::FIRST_WRITE_SIZE * 5 + 7, 11, CStdSerializer::FIRST_WRITE_SIZE - 1, 0};
    for (int round = 0; round < 2; ++round)
    {
        for (const int size : sizes)
        {
            SCOPED_TRACE(size);
            Bytes data(static_cast<size_t>(size));
            for (int i = 0; i < size; ++i)
                data[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 31 + size + round);
            CTestObject object("", -1);
            object.save = [&](CStdSerializer& s) {
                for (int at = 0; at < size; at += 1000)
                    if (!s.WriteBytes(data.data() + at, std::min(1000, size - at)))
                        return false;
                return true;
            };
            const CStdString file = dir.File("turn.bin");
            CStdSerializer s;
            ASSERT_TRUE(s.Save(object, file)) << s.GetError().GetString();
            EXPECT_EQ(data, ReadBytes<Bytes>(file));
        }
    }
}

// A file of a few megabytes gets a read buffer of its own length, though
// the memory behind it is taken in larger steps: the reading ends at the
// file's last byte.
TEST(StdStream, FileOfAFewMegabytesEndsAtItsLastByte)
{
    TempDir dir;
    const CStdString file = dir.File("medium.bin");
    const int n = 3 * 1000 * 1000 + 3;
    std::vector<unsigned char> data(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        data[static_cast<size_t>(i)] = static_cast<unsigned char>(i * 11 + i / 509);
    CStdSerializer s;
    ASSERT_TRUE(s.Open(file, true));
    for (int at = 0; at < n; at += 1000)
        ASSERT_TRUE(s.WriteBytes(data.data() + at, std::min(1000, n - at)));
    ASSERT_TRUE(s.Close());

    std::vector<unsigned char> back(static_cast<size_t>(n));
    ASSERT_TRUE(s.Open(file, false));
    EXPECT_EQ(n, s.GetRemaining());
    ASSERT_TRUE(s.ReadBytes(back.data(), n - 1));
    char last = 0;
    ASSERT_TRUE(s.ReadInt8(last));
    back.back() = static_cast<unsigned char>(last);
    EXPECT_EQ(0, s.GetRemaining());
    EXPECT_FALSE(s.ReadInt8(last));
    EXPECT_STREQ("Could not read data!", s.GetError().GetString());
    EXPECT_TRUE(data == back);
}

// A file of several buffers: blocks are written while the next buffer fills
// and read ahead while the one before is taken apart. Values cross every
// block border, and a block larger than the buffer is read straight after
// bytes that were read ahead.
TEST(StdStream, FilesOfSeveralBuffersRoundTrip)
{
    TempDir dir;
    const CStdString file = dir.File("large.bin");
    const int bigBlock = 2 * CStdSerializer::BUFFER_SIZE + 12345; // larger than a buffer whatever is held
    std::vector<unsigned char> big(static_cast<size_t>(bigBlock));
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<unsigned char>(i * 13 + i / 4093);
    const int records = 700000; // about 1.4 buffers of values on each side of the block
    auto text = [](int i) {
        return CStdString(std::string(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26)).c_str());
    };

    CTestObject object("Large", 1);
    object.save = [&](CStdSerializer& s) {
        for (int i = 0; i < records; ++i)
            if (!(s.WriteInt32(i) && s.WriteString(text(i)) && s.WriteInt8(static_cast<char>(i))))
                return false;
        if (!s.WriteBytes(big.data(), bigBlock))
            return false;
        for (int i = 0; i < records; ++i)
            if (!(s.WriteInt32(-i) && s.WriteString(text(i))))
                return false;
        return true;
    };
    CStdSerializer s;
    ASSERT_TRUE(s.Save(object, file)) << s.GetError().GetString();
    const long long size = static_cast<long long>(fs::file_size(file.GetString()));
    ASSERT_GT(size, 3LL * CStdSerializer::BUFFER_SIZE);

    int mismatches = 0;
    std::vector<unsigned char> back(big.size());
    object.load = [&](CStdSerializer& ser) {
        int value = 0;
        char c = 0;
        CStdString t;
        for (int i = 0; i < records; ++i)
        {
            if (!(ser.ReadInt32(value) && ser.ReadString(t) && ser.ReadInt8(c)))
                return false;
            mismatches += value != i || t != text(i) || c != static_cast<char>(i);
        }
        if (!ser.ReadBytes(back.data(), bigBlock))
            return false;
        for (int i = 0; i < records; ++i)
        {
            if (!(ser.ReadInt32(value) && ser.ReadString(t)))
                return false;
            mismatches += value != -i || t != text(i);
        }
        mismatches += ser.GetRemaining() != 0;
        // Past the end: the stream's own text, as for a small file.
        return !ser.ReadInt32(value) && ser.GetError() == "Could not read data!";
    };
    EXPECT_TRUE(s.Load(object, file)) << s.GetError().GetString();
    EXPECT_EQ(0, mismatches);
    EXPECT_TRUE(big == back);
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

// A block that the file refuses while the next one fills fails the save,
// though the refusal is met only after the write that handed the block
// over: the old file stays and no temporary file is left. The file size
// limit makes the refusal, for root as well.
TEST(StdStream, RefusedBlockOfALargeFileFailsTheSave)
{
    TempDir dir;
    const CStdString file = dir.File("keep.bin");
    const Bytes old = {7, 7, 7};
    WriteBytes(file, old);

    CTestObject object("Large", 1);
    object.save = [](CStdSerializer& s) {
        std::vector<char> chunk(1 << 20, 'z');
        for (int i = 0; i < 40; ++i)
            if (!s.WriteBytes(chunk.data(), static_cast<int>(chunk.size())))
                return false;
        return true;
    };
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    rlimit limited = saved;
    limited.rlim_cur = 15u << 20; // the second block crosses it
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limited));
    CStdSerializer s;
    const bool saved_ok = s.Save(object, file);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved_ok);
    EXPECT_STREQ("Could not write data!", s.GetError().GetString());
    EXPECT_FALSE(s.IsOpen());
    EXPECT_EQ(old, ReadBytes<Bytes>(file));
    EXPECT_EQ(1, std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

// Every cut of a saved file is refused with one of the stream's texts.
TEST(StdStream, EveryTruncationIsRefusedCleanly)
{
    TempDir dir;
    CAllKinds saved;
    FillAllKinds(saved);
    CStdSerializer s;
    const CStdString full = dir.File("full.bin");
    ASSERT_TRUE(s.Save(saved, full));
    const Bytes bytes = ReadBytes<Bytes>(full);
    const CStdString cut = dir.File("cut.bin");
    const std::vector<std::string> texts = {"Could not read data!", "Could not read element!",
                                            "Wrong object '<empty>' (expected 'AllKinds')!"};
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        WriteBytes(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length)));
        CAllKinds loaded;
        EXPECT_FALSE(s.Load(loaded, cut)) << "prefix " << length;
        const std::string error = s.GetError().GetString();
        EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), error)) << "prefix " << length << ": " << error;
    }
    CAllKinds loaded;
    EXPECT_TRUE(s.Load(loaded, full));
}

// Stored counts and lengths beyond the file are refused before anything is
// allocated for them.
TEST(StdStream, CraftedCountsAndLengthsAllocateNothing)
{
    TempDir dir;
    const CStdString file = dir.File("crafted.bin");
    struct Case
    {
        int stored;
        std::function<bool(CStdSerializer&)> read;
        const char* error = "Could not read element!";
    };
    CStdString text;
    CStdArray<int> ints;
    CStdArray<bool> bools;
    CStdArray<CStdArray<int>> nested;
    CStdArray<CStdString> strings;
    CStdArray<CPoint> points;
    CStdArray<double> doubles;
    const std::vector<Case> cases = {
        {2147483647, [&](CStdSerializer& s) { return s.ReadString(text); }},
        {2000000000, [&](CStdSerializer& s) { return s.ReadIntArray(ints); }},
        {2000000000, [&](CStdSerializer& s) { return s.ReadBoolArray(bools); }},
        {2000000000, [&](CStdSerializer& s) { return s.ReadIntArrayArray(nested); }},
        {2000000000, [&](CStdSerializer& s) { return s.ReadArray(strings); }},
        {2000000000, [&](CStdSerializer& s) { return s.ReadArray(doubles); }},
        {2000000000, [&](CStdSerializer& s) { return s.ReadArray(points); }},
        // just over the rest: the data runs out at a refill
        {9, [&](CStdSerializer& s) { return s.ReadIntArray(ints); }, "Could not read data!"},
    };
    for (const Case& c : cases)
    {
        Bytes b;
        AppendInt32(b, c.stored);
        b.insert(b.end(), 32, 1); // 32 bytes of data: 8 ints of 1
        WriteBytes(file, b);
        CStdSerializer s;
        ASSERT_TRUE(s.Open(file, false));
        EXPECT_FALSE(c.read(s));
        EXPECT_STREQ(c.error, s.GetError().GetString());
    }
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(0, ints.GetSize());
    EXPECT_EQ(0, strings.GetSize());
    EXPECT_LE(points.GetSize(), 4096);
}

// Random arrays saved and loaded back are equal.
TEST(StdStream, RandomArraysRoundTrip)
{
    TempDir dir;
    std::mt19937 rng(12345);
    auto randomText = [&rng]() {
        std::string t(rng() % 40, ' ');
        for (char& ch : t)
            ch = static_cast<char>(1 + rng() % 255); // no zero byte: it would end the text
        return CStdString(t);
    };
    for (int round = 0; round < 30; ++round)
    {
        CStdArray<int> ints;
        CStdArray<bool> bools;
        CStdArray<CStdArray<int>> nested;
        CStdArray<CStdString> strings;
        CStdArray<CStdArray<CStdString>> nestedStrings;
        const int n = static_cast<int>(rng() % (round < 25 ? 50 : 20000));
        for (int i = 0; i < n; ++i)
        {
            ints.Add(static_cast<int>(rng()));
            bools.Add(rng() % 2 == 0);
            strings.Add(randomText());
        }
        nested.SetSize(static_cast<int>(rng() % 10));
        nestedStrings.SetSize(static_cast<int>(rng() % 10));
        for (auto& inner : nested)
            for (int k = static_cast<int>(rng() % 5); k > 0; --k)
                inner.Add(static_cast<int>(rng()));
        for (auto& inner : nestedStrings)
            for (int k = static_cast<int>(rng() % 5); k > 0; --k)
                inner.Add(randomText());

        CTestObject o("RandomArrays", 20240102);
        o.save = [&](CStdSerializer& s) {
            return s.WriteIntArray(ints) && s.WriteBoolArray(bools) && s.WriteIntArrayArray(nested) &&
                   s.WriteArray(strings) && s.WriteArray(nestedStrings);
        };
        CStdArray<int> ints2;
        CStdArray<bool> bools2;
        CStdArray<CStdArray<int>> nested2;
        CStdArray<CStdString> strings2;
        CStdArray<CStdArray<CStdString>> nestedStrings2;
        o.load = [&](CStdSerializer& s) {
            return s.ReadIntArray(ints2) && s.ReadBoolArray(bools2) && s.ReadIntArrayArray(nested2) &&
                   s.ReadArray(strings2) && s.ReadArray(nestedStrings2);
        };
        CStdSerializer s;
        ASSERT_TRUE(s.Save(o, dir.File("r.bin")));
        ASSERT_TRUE(s.Load(o, dir.File("r.bin"))) << s.GetError().GetString();
        EXPECT_EQ(ToVector(ints), ToVector(ints2));
        EXPECT_EQ(ToVector(bools), ToVector(bools2));
        EXPECT_EQ(ToVector(strings), ToVector(strings2));
        ASSERT_EQ(nested.GetSize(), nested2.GetSize());
        for (int i = 0; i < nested.GetSize(); ++i)
            EXPECT_EQ(ToVector(nested[i]), ToVector(nested2[i]));
        ASSERT_EQ(nestedStrings.GetSize(), nestedStrings2.GetSize());
        for (int i = 0; i < nestedStrings.GetSize(); ++i)
            EXPECT_EQ(ToVector(nestedStrings[i]), ToVector(nestedStrings2[i]));
    }
}

// Readers that load value after value into one variable keep its memory;
// texts and number arrays of every short length, growing and shrinking in
// turn, must come back exactly, also right at the end of the file.
TEST(StdStream, ReusedTargetsTakeEveryLength)
{
    TempDir dir;
    std::mt19937 rng(99);
    std::vector<int> lengths;
    for (int n = 0; n <= 100; ++n)
        lengths.push_back(n);
    std::shuffle(lengths.begin(), lengths.end(), rng);
    lengths.push_back(3); // the last values lie at the very end of the buffer
    lengths.push_back(1);

    std::vector<CStdString> texts;
    std::vector<CStdArray<int>> ints;
    std::vector<CStdArray<double>> doubles;
    std::vector<CStdArray<bool>> bools;
    for (const int n : lengths)
    {
        std::string t(static_cast<std::size_t>(n), ' ');
        for (char& ch : t)
            ch = static_cast<char>(1 + rng() % 255);
        texts.emplace_back(t);
        ints.emplace_back();
        doubles.emplace_back();
        bools.emplace_back();
        for (int i = 0; i < n / 2; ++i)
        {
            ints.back().Add(static_cast<int>(rng()));
            doubles.back().Add(static_cast<double>(rng()) / 3.0);
            bools.back().Add(rng() % 3 == 0);
        }
    }

    CTestObject o("Reused", 20240103);
    o.save = [&](CStdSerializer& s) {
        for (std::size_t i = 0; i < lengths.size(); ++i)
            if (!(s.WriteIntArray(ints[i]) && s.WriteArray(doubles[i]) && s.WriteBoolArray(bools[i]) &&
                  s.WriteString(texts[i])))
                return false;
        return true;
    };
    std::size_t checked = 0;
    o.load = [&](CStdSerializer& s) {
        CStdString text;
        CStdArray<int> intArray;
        CStdArray<double> doubleArray;
        CStdArray<bool> boolArray;
        intArray.SetSize(64);
        doubleArray.SetSize(64);
        boolArray.SetSize(64);
        for (std::size_t i = 0; i < lengths.size(); ++i)
        {
            if (!(s.ReadIntArray(intArray) && s.ReadArray(doubleArray) && s.ReadBoolArray(boolArray) &&
                  s.ReadString(text)))
                return false;
            EXPECT_EQ(ToVector(ints[i]), ToVector(intArray)) << lengths[i];
            EXPECT_EQ(ToVector(doubles[i]), ToVector(doubleArray)) << lengths[i];
            EXPECT_EQ(ToVector(bools[i]), ToVector(boolArray)) << lengths[i];
            EXPECT_EQ(texts[i], text) << lengths[i];
            ++checked;
        }
        return true;
    };
    CStdSerializer s;
    ASSERT_TRUE(s.Save(o, dir.File("reused.bin"))) << s.GetError().GetString();
    ASSERT_TRUE(s.Load(o, dir.File("reused.bin"))) << s.GetError().GetString();
    EXPECT_EQ(lengths.size(), checked);
}

} // namespace

namespace {

// Saved objects carry program paths: a drive and backslashes, and a name
// whose case differs from the file on disk must still be found.
TEST(StdStream, ProgramPathsReachTheHostFile)
{
    TempDir dir;
    CAllKinds saved;
    FillAllKinds(saved);
    CStdString windowsForm = "C:" + CStdString(dir.Path());
    windowsForm.Replace('/', '\\');
    CStdSerializer s;
    ASSERT_TRUE(s.Save(saved, windowsForm + "\\Model.BIN")) << s.GetError().GetString();
    EXPECT_TRUE(fs::exists(dir / "Model.BIN"));

    CAllKinds loaded;
    ASSERT_TRUE(s.Load(loaded, windowsForm + "\\model.bin")) << s.GetError().GetString();
    ExpectEqual(saved, loaded);

    // Saving again under another case replaces the same file.
    ASSERT_TRUE(s.Save(saved, windowsForm + "\\MODEL.bin")) << s.GetError().GetString();
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path()))
        ++files;
    EXPECT_EQ(1, files);
}

} // namespace
