/*
 * Checks a byte buffer that has a read and write cursor: values go in one after another, the
 * cursor is rewound, and the same sequence of reads must give them back. Reads carry no type
 * information, so their order and types have to mirror the writes. Most failure tests share one
 * pattern: a block one byte too short is filled with a marker byte, the call must return false,
 * and cursor and marker must be untouched. The remaining tests cover ownership of the block
 * (copies, moves, views into another blob) and the trip through a file, for which a fixture
 * supplies a temporary directory.
 */
#include "base/StdBlob.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// Copies the half-open range nFrom to nTo out of the block, so that a mismatch prints as a list of
// bytes. It looks at the memory directly and leaves the cursor alone, so it can be called between
// writes.
std::vector<unsigned char> Bytes(const CStdBlob& blob, int nFrom = 0, int nTo = -1)
{
    // A negative end stands for the size of the block, not for the cursor, so bytes that were not
    // yet written are included.
    if (nTo < 0)
        nTo = blob.GetSize();
    return std::vector<unsigned char>(blob.GetData() + nFrom, blob.GetData() + nTo);
}

// Pins the stored layout byte for byte, then reads it back in the same order. A change in field
// width or byte order fails the first half even if reading and writing still agree with each
// other.
TEST(StdBlob, PlainValuesRoundTripLittleEndianWithoutPadding)
{
    CStdBlob blob;
    // The terms follow the writes below: char, bool, short, int, double, three raw bytes, "abc"
    // with its zero byte, bool. They sum to 24, so any padding would make a later write fail.
    ASSERT_TRUE(blob.Allocate(1 + 1 + 2 + 4 + 8 + 3 + 4 + 1));
    EXPECT_TRUE(blob.Write('x'));
    EXPECT_TRUE(blob.Write(true));
    EXPECT_TRUE(blob.Write(static_cast<short>(0x0102)));
    EXPECT_TRUE(blob.Write(static_cast<int32_t>(0x01020304)));
    EXPECT_TRUE(blob.Write(-2.5));
    EXPECT_TRUE(blob.Write("xyz", 3));
    EXPECT_TRUE(blob.Write("abc")); // a literal is a string, not a bool
    EXPECT_TRUE(blob.Write(false));
    EXPECT_EQ(blob.GetSize(), blob.GetOffset());

    // The integers are spelled out low byte first, while the eight bytes of the double are taken
    // from this machine's own representation.
    double dExpected = -2.5;
    std::vector<unsigned char> expected = {'x', 1, 0x02, 0x01, 0x04, 0x03, 0x02, 0x01};
    const auto* pd = reinterpret_cast<const unsigned char*>(&dExpected);
    expected.insert(expected.end(), pd, pd + 8);
    // The raw "xyz" has no terminator. Of the two zeros at the end, the first closes "abc" and the
    // second is the stored false.
    expected.insert(expected.end(), {'x', 'y', 'z', 'a', 'b', 'c', 0, 0});
    EXPECT_EQ(expected, Bytes(blob));

    blob.Rewind();
    char c = 0;
    bool b = false;
    short s = 0;
    int32_t n = 0;
    double d = 0;
    char raw[3] = {};
    CStdString str;
    // Starts as true, the opposite of the stored value, so a read that reports success without
    // storing anything is noticed.
    bool bLast = true;
    EXPECT_TRUE(blob.Read(c));
    EXPECT_TRUE(blob.Read(b));
    EXPECT_TRUE(blob.Read(s));
    EXPECT_TRUE(blob.Read(n));
    EXPECT_TRUE(blob.Read(d));
    EXPECT_TRUE(blob.Read(raw, 3));
    EXPECT_TRUE(blob.Read(str));
    EXPECT_TRUE(blob.Read(bLast));
    EXPECT_EQ('x', c);
    EXPECT_TRUE(b);
    EXPECT_EQ(0x0102, s);
    EXPECT_EQ(0x01020304, n);
    EXPECT_EQ(-2.5, d);
    EXPECT_EQ(0, std::memcmp(raw, "xyz", 3));
    EXPECT_EQ("abc", std::string(str));
    EXPECT_FALSE(bLast);
    EXPECT_EQ(blob.GetSize(), blob.GetOffset());
}

// Every plain value fails with one byte too few and succeeds with exactly
// enough; a failure moves nothing and writes nothing.
TEST(StdBlob, ValuesThatDoNotFitLeaveCursorAndMemoryAlone)
{
    // One kind of value: nSize is the number of bytes that write uses, and both functions run
    // twice, first with too little room and then with exactly enough.
    struct SCase
    {
        const char* pszName;
        int nSize;
        std::function<bool(CStdBlob&)> write;
        std::function<bool(CStdBlob&)> read;
    };
    // The string case counts 4 bytes for three letters because the terminating zero is stored too.
    const std::vector<SCase> aCases = {
        {"char", 1, [](CStdBlob& b) { return b.Write('a'); },
         [](CStdBlob& b) {
             char v;
             return b.Read(v);
         }},
        {"bool", 1, [](CStdBlob& b) { return b.Write(true); },
         [](CStdBlob& b) {
             bool v;
             return b.Read(v);
         }},
        {"short", 2, [](CStdBlob& b) { return b.Write(short(7)); },
         [](CStdBlob& b) {
             short v;
             return b.Read(v);
         }},
        {"int", 4, [](CStdBlob& b) { return b.Write(int32_t(7)); },
         [](CStdBlob& b) {
             int32_t v;
             return b.Read(v);
         }},
        {"double", 8, [](CStdBlob& b) { return b.Write(1.0); },
         [](CStdBlob& b) {
             double v;
             return b.Read(v);
         }},
        {"raw", 5, [](CStdBlob& b) { return b.Write("12345", 5); },
         [](CStdBlob& b) {
             char v[5];
             return b.Read(v, 5);
         }},
        {"string", 4, [](CStdBlob& b) { return b.Write(CStdString("abc")); },
         [](CStdBlob& b) {
             CStdString v;
             return b.Read(v);
         }},
    };
    for (const SCase& test : aCases)
    {
        SCOPED_TRACE(test.pszName);
        CStdBlob blob;
        // The short written first takes 2 bytes, which leaves nSize - 1 for the value. For the
        // double that is a block of 9 bytes with 7 free.
        ASSERT_TRUE(blob.Allocate(2 + test.nSize - 1));
        // The marker makes a partial write visible: a write that stored some bytes before noticing
        // the end would change the tail compared below.
        std::memset(blob.GetData(), 0xEE, static_cast<size_t>(blob.GetSize()));
        ASSERT_TRUE(blob.Write(short(0))); // cursor not at the start
        EXPECT_FALSE(test.write(blob));
        EXPECT_EQ(2, blob.GetOffset());
        EXPECT_EQ(std::vector<unsigned char>(static_cast<size_t>(test.nSize - 1), 0xEE), Bytes(blob, 2));
        EXPECT_FALSE(test.read(blob)); // 0xEE bytes: no zero byte for the string either
        EXPECT_EQ(2, blob.GetOffset());

        // Supplies just the missing byte. The cursor has to stay at 2, or the write that follows
        // would not end exactly at the end of the block.
        ASSERT_TRUE(blob.Grow(1));
        EXPECT_EQ(2, blob.GetOffset());
        EXPECT_TRUE(test.write(blob));
        EXPECT_EQ(blob.GetSize(), blob.GetOffset());
        EXPECT_FALSE(blob.Write('z')); // full
        blob.Rewind();
        // Steps over the leading short, so the value is read from the offset where it was written.
        short nSkip;
        ASSERT_TRUE(blob.Read(nSkip));
        EXPECT_TRUE(test.read(blob));
        EXPECT_EQ(blob.GetSize(), blob.GetOffset());
    }
}

TEST(StdBlob, StringsStopAtTheirZeroByte)
{
    CStdBlob blob;
    // Seven bytes are used up exactly: 1 for the empty string, 3 for "ab" with its zero, and 3 raw
    // bytes that leave the last string without an end.
    ASSERT_TRUE(blob.Allocate(7));
    EXPECT_TRUE(blob.Write(CStdString("")));
    EXPECT_EQ(1, blob.GetOffset());
    // Only the bytes before an embedded zero byte belong to the stored string.
    CStdString strEmbedded("ab\0cd", 5);
    // Counts 'a', 'b' and one zero byte. The size has to stop at the embedded zero just as the
    // write does, or blocks sized with it would keep unused bytes.
    EXPECT_EQ(3, CStdBlob::SizeOf(strEmbedded));
    EXPECT_TRUE(blob.Write(strEmbedded));
    EXPECT_EQ(4, blob.GetOffset());
    EXPECT_TRUE(blob.Write("xyz", 3)); // no terminator: the last string is cut off
    blob.Rewind();

    // Starts non-empty so that reading the empty string has to replace the old text.
    CStdString str("old");
    EXPECT_TRUE(blob.Read(str));
    EXPECT_EQ("", std::string(str));
    EXPECT_TRUE(blob.Read(str));
    EXPECT_EQ("ab", std::string(str));
    EXPECT_EQ(4, blob.GetOffset());
    // The search for a zero byte reaches the end of the block. The cursor stays at 4 and the
    // target keeps "ab" from the read before.
    EXPECT_FALSE(blob.Read(str));
    EXPECT_EQ(4, blob.GetOffset());
    EXPECT_EQ("ab", std::string(str));

    CStdBlob empty;
    // Even an empty string needs one byte for its terminator, so a blob without memory can neither
    // supply nor take one.
    EXPECT_FALSE(empty.Read(str));
    EXPECT_FALSE(empty.Write(""));
}

// Callers size a block with SizeOf before writing, so the two must agree to the byte: too small a
// result makes the write fail, too large a result leaves a gap at the end.
TEST(StdBlob, SizeOfMatchesWhatWriteUses)
{
    CStdBlob::CIntArray an;
    an.Add(1);
    an.Add(2);
    an.Add(3);
    CStdBlob::CBoolArray ab;
    ab.Add(true);
    ab.Add(false);
    CStdBlob::CStringArray astr;
    astr.Add(CStdString("a"));
    astr.Add(CStdString("bc"));
    CStdBlob nested;
    ASSERT_TRUE(nested.Allocate(10));
    std::memset(nested.GetData(), 'n', 10);
    CStdBlob::CBlobArray ablob;
    ablob.Add(nested);
    ablob.Add(CStdBlob());

    EXPECT_EQ(4, CStdBlob::SizeOf(CStdString("abc")));
    EXPECT_EQ(4, CStdBlob::SizeOf("abc"));
    // Arrays and nested blobs begin with a 4-byte count or size. Here that gives 4 + 3 * 4 = 16,
    // then 4 + 10 = 14 for the blob and 4 + 2 = 6 for the bools, which take one byte each.
    EXPECT_EQ(16, CStdBlob::SizeOf(an));
    EXPECT_EQ(14, CStdBlob::SizeOf(nested));
    EXPECT_EQ(6, CStdBlob::SizeOf(ab));
    // The count takes 4, "a" takes 2 and "bc" takes 3 bytes with their zeros.
    EXPECT_EQ(9, CStdBlob::SizeOf(astr));
    // Each nested blob brings its own size field, the empty one included: 4 + (4 + 10) + (4 + 0) =
    // 22.
    EXPECT_EQ(22, CStdBlob::SizeOf(ablob));

    // Each compound value written alone fills a blob of exactly its SizeOf,
    // and fails (writing nothing) in one byte less.
    const std::vector<std::pair<int, std::function<bool(CStdBlob&)>>> aWrites = {
        {CStdBlob::SizeOf(an), [&](CStdBlob& b) { return b.Write(an); }},
        {CStdBlob::SizeOf(nested), [&](CStdBlob& b) { return b.Write(nested); }},
        {CStdBlob::SizeOf(ab), [&](CStdBlob& b) { return b.Write(ab); }},
        {CStdBlob::SizeOf(astr), [&](CStdBlob& b) { return b.Write(astr); }},
        {CStdBlob::SizeOf(ablob), [&](CStdBlob& b) { return b.Write(ablob); }},
    };
    for (size_t i = 0; i < aWrites.size(); ++i)
    {
        SCOPED_TRACE(i);
        CStdBlob blob;
        // With 15 bytes for the int array, the count and two of the three elements would still
        // fit. The block must stay all marker bytes nevertheless, so a compound write has to test
        // its whole size before it stores the count.
        ASSERT_TRUE(blob.Allocate(aWrites[i].first - 1));
        std::memset(blob.GetData(), 0xEE, static_cast<size_t>(blob.GetSize()));
        EXPECT_FALSE(aWrites[i].second(blob));
        EXPECT_EQ(0, blob.GetOffset());
        EXPECT_EQ(std::vector<unsigned char>(static_cast<size_t>(blob.GetSize()), 0xEE), Bytes(blob));
        ASSERT_TRUE(blob.Grow(1));
        EXPECT_TRUE(aWrites[i].second(blob));
        EXPECT_EQ(blob.GetSize(), blob.GetOffset());
    }
}

TEST(StdBlob, ArraysAndNestedBlobsRoundTrip)
{
    CStdBlob::CIntArray an;
    an.Add(-1);
    an.Add(0x01020304);
    CStdBlob::CBoolArray ab;
    ab.Add(false);
    ab.Add(true);
    ab.Add(true);
    CStdBlob::CStringArray astr;
    astr.Add(CStdString("first"));
    astr.Add(CStdString(""));
    // Bytes above 0x7F must come back unchanged, without any conversion of the text.
    astr.Add(CStdString("\xE9t\xE9"));
    CStdBlob inner;
    ASSERT_TRUE(inner.Allocate(3));
    std::memcpy(inner.GetData(), "xyz", 3);
    CStdBlob::CBlobArray ablob;
    ablob.Add(inner);
    ablob.Add(CStdBlob());

    CStdBlob blob;
    // The sum is 12 + 7 + 15 + 15 + 7 = 56 bytes, and the writes below must end exactly there.
    ASSERT_TRUE(blob.Allocate(CStdBlob::SizeOf(an) + CStdBlob::SizeOf(ab) + CStdBlob::SizeOf(astr) +
                              CStdBlob::SizeOf(ablob) + CStdBlob::SizeOf(inner)));
    ASSERT_TRUE(blob.Write(an));
    // The count 2 comes first, then -1 as four 0xFF bytes, then 0x01020304 with its low byte
    // first.
    EXPECT_EQ((std::vector<unsigned char>{2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1}), Bytes(blob, 0, 12));
    ASSERT_TRUE(blob.Write(ab));
    ASSERT_TRUE(blob.Write(astr));
    ASSERT_TRUE(blob.Write(ablob));
    ASSERT_TRUE(blob.Write(inner));
    EXPECT_EQ(blob.GetSize(), blob.GetOffset());
    blob.Rewind();

    // Targets start with other contents: reading replaces them.
    CStdBlob::CIntArray an2;
    an2.Add(9);
    an2.Add(9);
    an2.Add(9);
    CStdBlob::CBoolArray ab2;
    CStdBlob::CStringArray astr2;
    astr2.Add(CStdString("stale"));
    CStdBlob::CBlobArray ablob2;
    CStdBlob view;
    ASSERT_TRUE(view.Allocate(100)); // owned memory, released by the read

    ASSERT_TRUE(blob.Read(an2));
    ASSERT_EQ(2, an2.GetSize());
    EXPECT_EQ(-1, an2[0]);
    EXPECT_EQ(0x01020304, an2[1]);
    ASSERT_TRUE(blob.Read(ab2));
    ASSERT_EQ(3, ab2.GetSize());
    EXPECT_FALSE(ab2[0]);
    EXPECT_TRUE(ab2[1]);
    EXPECT_TRUE(ab2[2]);
    ASSERT_TRUE(blob.Read(astr2));
    ASSERT_EQ(3, astr2.GetSize());
    EXPECT_EQ("first", std::string(astr2[0]));
    EXPECT_EQ("", std::string(astr2[1]));
    EXPECT_EQ("\xE9t\xE9", std::string(astr2[2]));
    ASSERT_TRUE(blob.Read(ablob2));
    ASSERT_EQ(2, ablob2.GetSize());
    EXPECT_EQ(3, ablob2[0].GetSize());
    EXPECT_EQ(0, std::memcmp(ablob2[0].GetData(), "xyz", 3));
    EXPECT_EQ(0, ablob2[1].GetSize());

    // The four arrays took 12 + 7 + 15 + 15 bytes, so the cursor is at 49 and the view's data must
    // begin at 53, after the size field.
    const int nOffsetBefore = blob.GetOffset();
    ASSERT_TRUE(blob.Read(view));
    EXPECT_EQ(blob.GetSize(), blob.GetOffset());
    // The view lies inside the reading blob, right after the size field.
    EXPECT_FALSE(view.OwnsMemory());
    // Reading a blob copies nothing: the target points into the block being read. Such a view is
    // usable only as long as that block is neither freed nor replaced.
    EXPECT_EQ(blob.GetData() + nOffsetBefore + 4, view.GetData());
    EXPECT_EQ(3, view.GetSize());
    // The view has a cursor of its own, starting at 0; reading from it does not move the cursor of
    // the outer blob.
    EXPECT_EQ(0, view.GetOffset());
    char ac[3];
    EXPECT_TRUE(view.Read(ac, 3));
    EXPECT_EQ(0, std::memcmp(ac, "xyz", 3));
    // A view neither grows nor shrinks memory it does not own...
    EXPECT_FALSE(view.Grow(1));
    EXPECT_FALSE(view.Resize(1));
    EXPECT_EQ(3, view.GetSize());
    // ...and clearing it does not free that memory (the reading blob frees it
    // at its end; a double free would show under the sanitizers).
    view.Clear(true);
    EXPECT_EQ(nullptr, view.GetData());
    // After clearing, the object no longer counts as a view but as an empty blob that may own
    // memory again.
    EXPECT_TRUE(view.OwnsMemory());
    // Offset 8 holds the second int of the first array, after the count and -1. Reading it touches
    // the outer block after the view was cleared.
    EXPECT_EQ(0x01020304, *reinterpret_cast<const int32_t*>(blob.GetData() + 8));
}

// Counts and sizes read from the block are checked against the bytes that
// remain before anything is sized; a failed read leaves the cursor alone.
TEST(StdBlob, DamagedCountsAndSizesFail)
{
    // The bytes are the complete block, and read tries to take one compound value from its start.
    struct SCase
    {
        const char* pszName;
        std::vector<unsigned char> bytes;
        std::function<bool(CStdBlob&)> read;
    };
    const auto readInts = [](CStdBlob& b) {
        CStdBlob::CIntArray a;
        return b.Read(a);
    };
    const auto readBools = [](CStdBlob& b) {
        CStdBlob::CBoolArray a;
        return b.Read(a);
    };
    const auto readStrings = [](CStdBlob& b) {
        CStdBlob::CStringArray a;
        return b.Read(a);
    };
    const auto readBlobs = [](CStdBlob& b) {
        CStdBlob::CBlobArray a;
        return b.Read(a);
    };
    const auto readBlob = [](CStdBlob& b) {
        CStdBlob v;
        return b.Read(v);
    };
    // The huge int count 0x7FFFFFFF would overflow 32 bits when multiplied by 4, so the check must
    // not depend on that product. The unterminated string case passes a check of the count alone,
    // since 3 bytes could hold 2 strings. It fails only at the second string, after the first was
    // read, and the cursor must still return to 0.
    const std::vector<SCase> aCases = {
        {"int array, huge count", {0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0}, readInts},
        {"int array, count one too many", {2, 0, 0, 0, 1, 0, 0, 0}, readInts},
        {"int array, negative count", {0xFF, 0xFF, 0xFF, 0xFF}, readInts},
        {"bool array, count beyond the end", {3, 0, 0, 0, 1, 1}, readBools},
        {"string array, huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a', 0}, readStrings},
        {"string array, last string unterminated", {2, 0, 0, 0, 'a', 0, 'b'}, readStrings},
        {"blob array, huge count", {0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0}, readBlobs},
        {"blob array, nested size beyond the end", {1, 0, 0, 0, 5, 0, 0, 0, 'x'}, readBlobs},
        {"nested blob, size beyond the end", {5, 0, 0, 0, 1, 2, 3, 4}, readBlob},
        {"nested blob, negative size", {0xFE, 0xFF, 0xFF, 0xFF, 1, 2}, readBlob},
        {"count field cut short", {1, 0, 0}, readInts},
    };
    for (const SCase& test : aCases)
    {
        SCOPED_TRACE(test.pszName);
        CStdBlob blob;
        ASSERT_TRUE(blob.Allocate(static_cast<int>(test.bytes.size())));
        std::memcpy(blob.GetData(), test.bytes.data(), test.bytes.size());
        EXPECT_FALSE(test.read(blob));
        EXPECT_EQ(0, blob.GetOffset());
    }

    // A failed nested read leaves the target as it was.
    CStdBlob blob;
    ASSERT_TRUE(blob.Allocate(6));
    // The size field says 9 while only the two bytes "ab" follow it.
    std::memcpy(blob.GetData(), "\x09\0\0\0ab", 6);
    CStdBlob target;
    ASSERT_TRUE(target.Allocate(2));
    EXPECT_FALSE(blob.Read(target));
    // The target must not give up its own block before the size has been checked.
    EXPECT_TRUE(target.OwnsMemory());
    EXPECT_EQ(2, target.GetSize());
}

// One byte is read per call, and it sets or clears just the bits of the given mask in the caller's
// word.
TEST(StdBlob, BitOfBitVectorElement)
{
    CStdBlob blob;
    ASSERT_TRUE(blob.Allocate(3));
    // A 7 counts as set just as a 1 does. From 0x10 the word goes to 0x12, then the zero byte
    // clears 0x10 and leaves 0x02, and the last byte adds the top bit.
    std::memcpy(blob.GetData(), "\x07\x00\x01", 3);
    uint32_t nBits = 0x10;
    EXPECT_TRUE(blob.Read(nBits, 0x2u));
    EXPECT_EQ(0x12u, nBits);
    EXPECT_TRUE(blob.Read(nBits, 0x10u));
    EXPECT_EQ(0x02u, nBits);
    EXPECT_TRUE(blob.Read(nBits, 0x80000000u));
    EXPECT_EQ(0x80000002u, nBits);
    // All three bytes are used up, so the read fails and the word keeps its value.
    EXPECT_FALSE(blob.Read(nBits, 0x1u));
    EXPECT_EQ(0x80000002u, nBits);
}

// Walks a single blob through resizing, copying and moving. Each step relies on the size and
// cursor the previous one left, so a step cannot be moved or removed alone.
TEST(StdBlob, BufferManagement)
{
    CStdBlob blob;
    EXPECT_EQ(0, blob.GetSize());
    EXPECT_EQ(nullptr, blob.GetData());
    EXPECT_FALSE(blob.Write('a'));
    EXPECT_FALSE(blob.Allocate(-1));
    // A size of zero is a valid request that ends without a block, whereas a negative size is
    // refused.
    EXPECT_TRUE(blob.Allocate(0));
    EXPECT_EQ(nullptr, blob.GetData());

    ASSERT_TRUE(blob.Allocate(8));
    ASSERT_TRUE(blob.Write("abcdefg"));
    blob.Rewind();
    char c;
    ASSERT_TRUE(blob.Read(c));
    ASSERT_TRUE(blob.Read(c));

    // Resize with -1 cuts the block to the bytes before the cursor.
    ASSERT_TRUE(blob.Resize(-1));
    EXPECT_EQ(2, blob.GetSize());
    EXPECT_EQ(2, blob.GetOffset());
    EXPECT_EQ((std::vector<unsigned char>{'a', 'b'}), Bytes(blob));
    // Only -1 is tried as the special value for the cursor position; -2 is refused and the block
    // stays as it was.
    EXPECT_FALSE(blob.Resize(-2));
    EXPECT_EQ(2, blob.GetSize());

    // Growing keeps bytes and offset; shrinking below the cursor pulls it back.
    ASSERT_TRUE(blob.Grow(3));
    EXPECT_EQ(5, blob.GetSize());
    EXPECT_EQ(2, blob.GetOffset());
    EXPECT_EQ((std::vector<unsigned char>{'a', 'b'}), Bytes(blob, 0, 2));
    ASSERT_TRUE(blob.Write("xy"));
    // Writing "xy" with its zero moved the cursor to 5. Taking 4 bytes off leaves a size of 1, and
    // the cursor follows to 1.
    ASSERT_TRUE(blob.Grow(-4));
    EXPECT_EQ(1, blob.GetSize());
    EXPECT_EQ(1, blob.GetOffset());
    // The result would be 1 - 2 = -1 bytes, so the call fails and changes nothing.
    EXPECT_FALSE(blob.Grow(-2));
    EXPECT_EQ(1, blob.GetSize());
    ASSERT_TRUE(blob.Grow(4));
    // Fills bytes 1 to 4 and leaves the cursor at 5, the offset that the copy and the move below
    // have to carry along.
    ASSERT_TRUE(blob.Write("xyz"));

    // Copies own their block and keep the offset; moves hand the block over.
    CStdBlob copy(blob);
    EXPECT_TRUE(copy.OwnsMemory());
    EXPECT_NE(blob.GetData(), copy.GetData());
    EXPECT_EQ(Bytes(blob), Bytes(copy));
    EXPECT_EQ(blob.GetOffset(), copy.GetOffset());
    CStdBlob assigned;
    // The target already owns a larger block, which the assignment has to replace without keeping
    // its size.
    ASSERT_TRUE(assigned.Allocate(50));
    assigned = copy;
    EXPECT_EQ(Bytes(blob), Bytes(assigned));

    // The address is noted before the move because the source gives it up; finding it again in the
    // target proves that no bytes were copied.
    const unsigned char* pData = blob.GetData();
    CStdBlob moved(std::move(blob));
    EXPECT_EQ(pData, moved.GetData());
    EXPECT_EQ(5, moved.GetOffset());
    EXPECT_EQ(0, blob.GetSize());
    EXPECT_EQ(nullptr, blob.GetData());
    EXPECT_TRUE(blob.OwnsMemory());
    assigned = std::move(moved);
    EXPECT_EQ(pData, assigned.GetData());
    EXPECT_EQ(nullptr, moved.GetData());

    // Clear without freeing hands the block to the caller.
    unsigned char* pTaken = assigned.GetData();
    assigned.Clear(false);
    EXPECT_EQ(nullptr, assigned.GetData());
    // The caller now owns the block and releases it with std::free, so the blob has to get its
    // memory from the malloc family and not from new.
    std::free(pTaken);

    // An empty blob copies as empty.
    CStdBlob emptyCopy(assigned);
    EXPECT_EQ(0, emptyCopy.GetSize());
}

// Fixture for tests that touch the disk. GoogleTest builds a new object for each test, so each one
// gets its own directory member.
class StdBlobFile : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works with an unusable
    // directory.
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }
    std::string PathOf(const char* pszName) const { return (m_dir / pszName).string(); }

    migrix_test::TempDir m_dir;
};

TEST_F(StdBlobFile, SaveAndLoad)
{
    CStdBlob blob;
    ASSERT_TRUE(blob.Allocate(6));
    // The cursor stands at 4 of 6 bytes. Saving must go by the size of the block, or the last two
    // bytes would be missing from the file.
    ASSERT_TRUE(blob.Write(int32_t(0x04030201))); // cursor stays before the end
    // A zero byte and 0xFF near the end show that the content is treated as binary and not cut at
    // a terminator.
    blob.GetData()[4] = 0;
    blob.GetData()[5] = 0xFF;
    const std::string strPath = PathOf("data.bin");
    ASSERT_TRUE(blob.SaveFile(strPath.c_str()));
    EXPECT_EQ(6u, std::filesystem::file_size(strPath));

    CStdBlob loaded;
    // Gives the target an older block and a cursor at 2. Loading has to replace the block and put
    // the cursor back at the start.
    ASSERT_TRUE(loaded.Allocate(2));
    ASSERT_TRUE(loaded.Write(short(1)));
    ASSERT_TRUE(loaded.LoadFile(strPath.c_str()));
    EXPECT_EQ(6, loaded.GetSize());
    EXPECT_EQ(0, loaded.GetOffset());
    EXPECT_EQ(Bytes(blob), Bytes(loaded));

    // Saving a shorter block cuts the file.
    ASSERT_TRUE(blob.Resize(1));
    ASSERT_TRUE(blob.SaveFile(strPath.c_str()));
    EXPECT_EQ(1u, std::filesystem::file_size(strPath));
}

TEST_F(StdBlobFile, FailuresAreReported)
{
    const std::string strEmpty = PathOf("empty.bin");
    ASSERT_TRUE(migrix_test::WriteBytes(strEmpty, ""));
    CStdBlob blob;
    // A file without bytes counts as a failed load, so a caller cannot tell it from a missing file
    // by the result alone.
    EXPECT_FALSE(blob.LoadFile(strEmpty.c_str()));
    EXPECT_EQ(0, blob.GetSize());
    EXPECT_FALSE(blob.LoadFile(""));
    EXPECT_FALSE(blob.LoadFile(nullptr));
    EXPECT_FALSE(blob.LoadFile(PathOf("missing.bin").c_str()));

    ASSERT_TRUE(blob.Allocate(4));
    EXPECT_FALSE(blob.SaveFile(""));
    // Saving does not create missing directories; the call just reports failure.
    EXPECT_FALSE(blob.SaveFile(PathOf("no-such-dir/x.bin").c_str()));
    // A device that takes no bytes: the lost data must not count as saved.
    if (std::filesystem::exists("/dev/full"))
    {
        // On Linux this device can be opened, but writing to it fails for lack of space. With
        // buffered output the error may appear only at the flush or close, so the result has to
        // take that step into account.
        EXPECT_FALSE(blob.SaveFile("/dev/full"));
    }

    // An empty blob saves an empty file.
    CStdBlob empty;
    const std::string strOut = PathOf("out.bin");
    // Saving nothing succeeds, although loading the resulting empty file would be reported as a
    // failure, as the first check of this test shows.
    EXPECT_TRUE(empty.SaveFile(strOut.c_str()));
    EXPECT_EQ(0u, std::filesystem::file_size(strOut));
}

} // namespace
