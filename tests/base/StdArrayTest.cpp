// Tests of the growable array: resize rules and result codes, element life,
// insertion and removal, reserve, sorted order, assignment and index faults.
#include "base/StdArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Element that counts how many of its kind are alive, and carries a heap
// string so that a lost or doubled destruction shows under the sanitizers.
struct Counted
{
    static int s_nLive;
    static int s_nDestroyed;
    static int s_nCopies;

    int nValue = 0;
    std::string text;

    Counted() { ++s_nLive; }
    explicit Counted(int n) : nValue(n), text("value number " + std::to_string(n)) { ++s_nLive; }
    Counted(const Counted& other) : nValue(other.nValue), text(other.text)
    {
        ++s_nLive;
        ++s_nCopies;
    }
    Counted(Counted&& other) noexcept : nValue(other.nValue), text(std::move(other.text)) { ++s_nLive; }
    Counted& operator=(const Counted&) = default;
    ~Counted()
    {
        --s_nLive;
        ++s_nDestroyed;
    }
    bool operator==(const Counted& other) const { return nValue == other.nValue && text == other.text; }
};
int Counted::s_nLive = 0;
int Counted::s_nDestroyed = 0;
int Counted::s_nCopies = 0;

class StdArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Counted::s_nLive = 0;
        Counted::s_nDestroyed = 0;
    }
    void TearDown() override { EXPECT_EQ(Counted::s_nLive, 0) << "elements leaked or destroyed twice"; }
};

CStdArray<int> IntArray(std::initializer_list<int> values)
{
    CStdArray<int> a;
    for (int v : values)
        a.Add(v);
    return a;
}

std::vector<int> Values(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

std::vector<int> Values(const CStdArray<Counted>& a)
{
    std::vector<int> out;
    for (const Counted& c : a)
    {
        // A new element is empty; a stored one carries its text.
        EXPECT_EQ(c.text, c.nValue == 0 ? std::string() : "value number " + std::to_string(c.nValue));
        out.push_back(c.nValue);
    }
    return out;
}

CStdArray<Counted> CountedArray(std::initializer_list<int> values)
{
    CStdArray<Counted> a;
    for (int v : values)
        a.Add(Counted(v));
    return a;
}

int CompareIntPtr(const void* p1, const void* p2)
{
    const int a = **static_cast<const int* const*>(p1);
    const int b = **static_cast<const int* const*>(p2);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareStringPtr(const void* p1, const void* p2)
{
    const std::string& a = **static_cast<const std::string* const*>(p1);
    const std::string& b = **static_cast<const std::string* const*>(p2);
    const int n = a.compare(b);
    return n < 0 ? -1 : (n > 0 ? 1 : 0);
}

} // namespace

// ---- resize -----------------------------------------------------------------

TEST_F(StdArrayTest, SetSizeFollowsGrowthRuleAndResultCodes)
{
    struct Case
    {
        int nStart;  // count and capacity before (a first resize gives exact capacity)
        int nGrowBy; // second argument of the resize
        int nNewSize;
        int nResult;
        int nCount;
        int nCapacity;
        int nGrowByAfter;
    };
    const Case cases[] = {
        {0, -1, 5, 0, 5, 5, 0},           // first block exactly as requested
        {5, -1, 6, 0, 6, 9, 0},           // step raised to 4
        {10, -1, 11, 0, 11, 15, 0},       // step half the count
        {100, -1, 101, 0, 101, 150, 0},
        {8192, -1, 8193, 0, 8193, 12288, 0}, // no cap: growth stays geometric
        {10, -1, 100, 0, 100, 100, 0},    // request beyond the step
        {10, 3, 11, 0, 11, 15, 3},        // a smaller grow-by: the automatic step
        {10, 9, 11, 0, 11, 19, 9},        // a larger grow-by is the step
        {10, -2, 11, 0, 11, 11, -2},      // negative grow-by: exact growth
        {10, 7, 10, 0, 10, 10, 7},        // same count: only the grow-by changes
        {10, -1, 4, 0, 4, 10, 0},         // shrinking keeps the capacity
        {10, 7, 0, 0, 0, 0, 7},           // resize to 0 releases the block
        {10, 7, -1, 3, 10, 10, 0},        // negative count changes nothing
        {0, 7, -1, 3, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "start " << c.nStart << " grow-by " << c.nGrowBy << " size " << c.nNewSize);
        CStdArray<int> a;
        ASSERT_EQ(a.SetSize(c.nStart), 0);
        for (int i = 0; i < c.nStart; ++i)
            a[i] = i + 1;
        EXPECT_EQ(a.SetSize(c.nNewSize, c.nGrowBy), c.nResult);
        EXPECT_EQ(a.GetSize(), c.nCount);
        EXPECT_EQ(a.GetCapacity(), c.nCapacity);
        EXPECT_EQ(a.GetGrowBy(), c.nGrowByAfter);
        EXPECT_EQ(a.GetData() == nullptr, c.nCapacity == 0);
        for (int i = 0; i < a.GetSize(); ++i)
            ASSERT_EQ(a[i], i < c.nStart ? i + 1 : 0) << "at " << i;
    }
}

TEST_F(StdArrayTest, ElementLimitAppliesToTheCapacityAResizeWouldAllocate)
{
    EXPECT_EQ(CStdArray<bool>::ElementLimit(), 2147483647);
    EXPECT_EQ(CStdArray<unsigned char>::ElementLimit(), 2147483647);
    EXPECT_EQ(CStdArray<int>::ElementLimit(), 536870911);
    EXPECT_EQ(CStdArray<void*>::ElementLimit(), 268435455);

    CStdArray<int> ints;
    EXPECT_EQ(ints.SetSize(536870912, 5), 1);
    EXPECT_EQ(ints.GetSize(), 0);
    EXPECT_EQ(ints.GetData(), nullptr);
    EXPECT_EQ(ints.GetGrowBy(), 5); // the grow-by is taken before the limit test

    // 1 MB elements: limit 2047. The requested count is within the limit, the
    // capacity count + grow-by is not.
    struct Mega
    {
        char bytes[1 << 20];
    };
    CStdArray<Mega> big;
    ASSERT_EQ(CStdArray<Mega>::ElementLimit(), 2047);
    EXPECT_EQ(big.SetSize(2048), 1);
    ASSERT_EQ(big.SetSize(10), 0);
    big[9].bytes[5] = 'x';
    Mega* pBlock = big.GetData();
    EXPECT_EQ(big.SetSize(11, 3000), 1);
    EXPECT_EQ(big.GetSize(), 10);
    EXPECT_EQ(big.GetCapacity(), 10);
    EXPECT_EQ(big.GetData(), pBlock);
    EXPECT_EQ(big.GetGrowBy(), 3000);
    EXPECT_EQ(big.Add(Mega{}), -1); // refused growth: nothing written
    EXPECT_EQ(big.GetSize(), 10);
    EXPECT_EQ(big.SetSize(11, 0), 0);
    EXPECT_EQ(big.GetCapacity(), 15);
    EXPECT_EQ(big[9].bytes[5], 'x');
    EXPECT_EQ(big[10].bytes[5], 0);
}

TEST_F(StdArrayTest, AppendingOneByOneReplacesTheBlockLogarithmicallyOften)
{
    // A million appends: with a fixed step the block would be replaced
    // hundreds of times; growing by half the count replaces it a few dozen.
    CStdArray<int> a;
    int nBlocks = 0;
    const int* pLast = nullptr;
    for (int i = 0; i < 1000000; ++i)
    {
        ASSERT_EQ(a.Add(i), i);
        if (a.GetData() != pLast)
        {
            ++nBlocks;
            pLast = a.GetData();
        }
        ASSERT_LE(a.GetCapacity(), a.GetSize() + a.GetSize() / 2 + 4) << "spare room beyond half the count";
    }
    EXPECT_LE(nBlocks, 40);
    for (int i = 0; i < a.GetSize(); i += 4099)
        ASSERT_EQ(a[i], i);
}

TEST_F(StdArrayTest, AutomaticStepStopsAtTheElementLimit)
{
    // 256 MB elements (limit 7) that are never touched: the block is only
    // reserved address space.
    struct Huge
    {
        Huge() {}
        Huge(Huge&&) noexcept {}
        Huge& operator=(const Huge&) { return *this; }
        char bytes[1 << 28];
    };
    CStdArray<Huge> a;
    ASSERT_EQ(CStdArray<Huge>::ElementLimit(), 7);
    ASSERT_EQ(a.SetSize(5), 0);
    // The automatic step (4) would pass the limit; the spare room shrinks.
    EXPECT_EQ(a.SetSize(6), 0);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a.GetCapacity(), 7);
    EXPECT_EQ(a.SetSize(8), 1);
    EXPECT_EQ(a.GetSize(), 6);
    // A grow-by the caller chose is not shrunk.
    CStdArray<Huge> b;
    ASSERT_EQ(b.SetSize(5), 0);
    EXPECT_EQ(b.SetSize(6, 4), 1);
    EXPECT_EQ(b.GetCapacity(), 5);
}

TEST_F(StdArrayTest, ResizeMakesAndDestroysElements)
{
    CStdArray<Counted> a;
    a.SetValues(3, Counted(1), Counted(2), Counted(3));
    EXPECT_EQ(a.GetCapacity(), 3);
    EXPECT_EQ(Counted::s_nLive, 3);
    Counted::s_nDestroyed = 0;

    ASSERT_EQ(a.SetSize(1), 0);
    EXPECT_EQ(Counted::s_nLive, 1);
    EXPECT_EQ(Counted::s_nDestroyed, 2);
    EXPECT_EQ(a.GetCapacity(), 3);

    ASSERT_EQ(a.SetSize(3), 0);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(Counted::s_nLive, 3);

    // Growth moves the live elements; none is lost or doubled.
    ASSERT_EQ(a.SetSize(50), 0);
    EXPECT_EQ(Counted::s_nLive, 50);
    EXPECT_EQ(a[0].text, "value number 1");

    EXPECT_EQ(a.RemoveAll(), 0);
    EXPECT_EQ(Counted::s_nLive, 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);

    {
        CStdArray<Counted> b = CountedArray({4, 5});
        EXPECT_EQ(Counted::s_nLive, 2);
    }
    EXPECT_EQ(Counted::s_nLive, 0);
}

// ---- Add, SetAtGrow, Append ---------------------------------------------------

TEST_F(StdArrayTest, AddReturnsIndexAndGrowsByStep)
{
    CStdArray<int> a;
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(a.Add(i * 10), i);
    EXPECT_EQ(a.GetCapacity(), 13); // capacities 1, 5, 9, 13
    ASSERT_EQ(a.SetSize(0), 0);
    ASSERT_EQ(a.SetSize(10), 0);
    EXPECT_EQ(a.Add(42), 10);
    EXPECT_EQ(a.GetCapacity(), 15);
    EXPECT_EQ(a[10], 42);

    CStdArray<int> b;
    b.SetAtGrow(-1, 5);
    EXPECT_EQ(b.GetSize(), 0);
    b.SetAtGrow(3, 7);
    EXPECT_EQ(Values(b), (std::vector<int>{0, 0, 0, 7}));
    b.SetAtGrow(1, 8);
    EXPECT_EQ(Values(b), (std::vector<int>{0, 8, 0, 7}));
}

TEST_F(StdArrayTest, AddWithRoomInTheBlockCopiesInPlace)
{
    CStdArray<Counted> a = CountedArray({1, 2, 3});
    const int nCapacity = a.GetCapacity() + 4;
    ASSERT_EQ(a.AddCapacity(4), 0);
    const Counted* block = a.GetData();
    EXPECT_EQ(a.Add(a[1]), 3);
    EXPECT_EQ(a.GetData(), block);
    EXPECT_EQ(a.GetCapacity(), nCapacity);
    EXPECT_EQ(a[3].text, "value number 2");
    EXPECT_EQ(a[1].text, "value number 2");
    EXPECT_EQ(Counted::s_nLive, 4);
    // A count change inside the block makes and destroys elements as ever.
    ASSERT_EQ(a.SetSize(6), 0);
    EXPECT_EQ(a.GetData(), block);
    EXPECT_EQ(a[5].text, "");
    ASSERT_EQ(a.SetSize(2, 3), 0);
    EXPECT_EQ(Counted::s_nLive, 2);
    EXPECT_EQ(a.GetGrowBy(), 3);
    EXPECT_EQ(a.GetCapacity(), nCapacity);
}

TEST_F(StdArrayTest, ValueTakenFromTheArrayItselfSurvivesGrowth)
{
    CStdArray<Counted> a = CountedArray({1, 2, 3});
    ASSERT_EQ(a.SetSize(3), 0);
    // The block is full: adding its own element replaces the block first.
    while (a.GetSize() < a.GetCapacity())
        a.Add(Counted(9));
    const int n = a.GetSize();
    EXPECT_EQ(a.Add(a[0]), n);
    EXPECT_EQ(a[n].text, "value number 1");

    a.SetAtGrow(a.GetSize() + 2, a[1]);
    EXPECT_EQ(a[a.GetUpperBound()].text, "value number 2");

    a.InsertAt(0, a[2], 2);
    EXPECT_EQ(a[0].text, "value number 3");
    EXPECT_EQ(a[1].text, "value number 3");
    EXPECT_EQ(a[2].text, "value number 1");

    CStdArray<int> self = IntArray({1, 2, 3});
    self.Append(self);
    EXPECT_EQ(Values(self), (std::vector<int>{1, 2, 3, 1, 2, 3}));
}

TEST_F(StdArrayTest, AppendReservesThenAddsInOrder)
{
    CStdArray<Counted> a = CountedArray({1, 2});
    const CStdArray<Counted> b = CountedArray({3, 4, 5});
    ASSERT_EQ(a.SetSize(2), 0);
    const int nCapacity = a.GetCapacity();
    a.Append(b);
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(a.GetCapacity(), nCapacity + 3);
    a.Append(CStdArray<Counted>());
    EXPECT_EQ(a.GetSize(), 5);
}

// ---- InsertAt, RemoveAt ---------------------------------------------------

TEST_F(StdArrayTest, InsertAtTable)
{
    struct Case
    {
        int nIndex;
        int nValue;
        int nCopies;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {5, 9, 2, {1, 2, 3, 0, 0, 9, 9}}, // past the end: new elements in between
        {0, 9, 1, {9, 1, 2, 3}},
        {1, 9, 2, {1, 9, 9, 2, 3}},
        {3, 9, 1, {1, 2, 3, 9}},          // at the count
        {-1, 9, 1, {1, 2, 3}},            // negative index: nothing
        {1, 9, 0, {1, 2, 3}},             // no copies: nothing
        {1, 9, -2, {1, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.nIndex << " copies " << c.nCopies);
        CStdArray<int> ints = IntArray({1, 2, 3});
        ints.InsertAt(c.nIndex, c.nValue, c.nCopies);
        EXPECT_EQ(Values(ints), c.expected);

        // Same through elements that are moved by their move constructors.
        CStdArray<Counted> objs = CountedArray({1, 2, 3});
        objs.InsertAt(c.nIndex, Counted(c.nValue), c.nCopies);
        EXPECT_EQ(Values(objs), c.expected);
        EXPECT_EQ(Counted::s_nLive, objs.GetSize());
    }
}

TEST_F(StdArrayTest, RemoveAtTable)
{
    struct Case
    {
        int nIndex;
        int nCount;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {2, 2, {1, 2, 3}}, // range past the end: nothing
        {-1, 1, {1, 2, 3}},
        {0, 0, {1, 2, 3}},
        {0, 1, {2, 3}},
        {1, 2, {1}},
        {1, 1, {1, 3}},
        {0, 3, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "index " << c.nIndex << " count " << c.nCount);
        CStdArray<int> ints = IntArray({1, 2, 3});
        ints.RemoveAt(c.nIndex, c.nCount);
        EXPECT_EQ(Values(ints), c.expected);

        CStdArray<Counted> objs = CountedArray({1, 2, 3});
        const int nCapacity = objs.GetCapacity();
        objs.RemoveAt(c.nIndex, c.nCount);
        EXPECT_EQ(Values(objs), c.expected);
        EXPECT_EQ(objs.GetCapacity(), nCapacity);
        EXPECT_EQ(Counted::s_nLive, objs.GetSize());
    }
}

// ---- SetValues, FindOrAdd ---------------------------------------------------

TEST_F(StdArrayTest, SetValuesReplacesTheWholeContent)
{
    CStdArray<int> a = IntArray({9, 9, 9, 9, 9});
    a.SetValues(3, 4, 1, 7);
    EXPECT_EQ(Values(a), (std::vector<int>{4, 1, 7}));

    CStdArray<std::string> s;
    s.SetValues(2, "alpha", std::string("beta"));
    ASSERT_EQ(s.GetSize(), 2);
    EXPECT_EQ(s[0], "alpha");
    EXPECT_EQ(s[1], "beta");

    a.SetValues(0);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetData(), nullptr);
}

TEST_F(StdArrayTest, FindOrAddReturnsFirstMatchOrAppends)
{
    CStdArray<int> a = IntArray({5, 7, 5});
    EXPECT_EQ(a.FindOrAdd(5), 0);
    EXPECT_EQ(a.FindOrAdd(7), 1);
    EXPECT_EQ(a.FindOrAdd(9), 3);
    EXPECT_EQ(Values(a), (std::vector<int>{5, 7, 5, 9}));

    CStdArray<std::string> s;
    EXPECT_EQ(s.FindOrAdd("abc"), 0);
    EXPECT_EQ(s.FindOrAdd("ABC"), 1); // exact comparison
    EXPECT_EQ(s.FindOrAdd("abc"), 0);
    EXPECT_EQ(s.GetSize(), 2);
}

// ---- AddCapacity -----------------------------------------------------------

TEST_F(StdArrayTest, AddCapacityReservesWithoutChangingTheCount)
{
    CStdArray<Counted> a;
    EXPECT_EQ(a.AddCapacity(0), 3);
    EXPECT_EQ(a.AddCapacity(-4), 3);
    EXPECT_EQ(a.GetData(), nullptr);

    ASSERT_EQ(a.AddCapacity(5), 0);
    EXPECT_EQ(a.GetSize(), 0);
    EXPECT_EQ(a.GetCapacity(), 5);
    EXPECT_NE(a.GetData(), nullptr);
    EXPECT_EQ(Counted::s_nLive, 0);
    // A resize to 0 also releases a reserved block.
    EXPECT_EQ(a.SetSize(0), 0);
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(a.GetCapacity(), 0);

    CStdArray<Counted> b;
    ASSERT_EQ(b.SetSize(4), 0);
    ASSERT_EQ(b.SetSize(3), 0);
    b[2] = Counted(3);
    ASSERT_EQ(b.AddCapacity(10), 0);
    EXPECT_EQ(b.GetSize(), 3);
    EXPECT_EQ(b.GetCapacity(), 14);
    EXPECT_EQ(Values(b), (std::vector<int>{0, 0, 3}));
    EXPECT_EQ(Counted::s_nLive, 3);

    // Adds within the reserve keep the block.
    const Counted* pBlock = b.GetData();
    for (int i = 0; i < 11; ++i)
        b.Add(Counted(i + 10));
    EXPECT_EQ(b.GetData(), pBlock);
    EXPECT_EQ(b.GetCapacity(), 14);
}

// Giving back the spare room moves the elements into a block of their count,
// copying none; an empty array lets its reserved block go.
TEST_F(StdArrayTest, FreeExtraMovesTheElementsIntoABlockOfTheirCount)
{
    CStdArray<Counted> a = CountedArray({1, 2, 3});
    ASSERT_EQ(a.AddCapacity(100), 0);
    Counted::s_nCopies = 0;
    EXPECT_EQ(a.FreeExtra(), 0);
    EXPECT_EQ(a.GetCapacity(), 3);
    EXPECT_EQ(Counted::s_nCopies, 0);
    EXPECT_EQ(Counted::s_nLive, 3);
    EXPECT_EQ(a[2].text, "value number 3");
    const Counted* pBlock = a.GetData();
    EXPECT_EQ(a.FreeExtra(), 0); // no spare room: the block stays
    EXPECT_EQ(a.GetData(), pBlock);

    CStdArray<Counted> reserved;
    ASSERT_EQ(reserved.AddCapacity(8), 0);
    EXPECT_EQ(reserved.FreeExtra(), 0);
    EXPECT_EQ(reserved.GetData(), nullptr);
    EXPECT_EQ(reserved.GetCapacity(), 0);
}

// ---- Sort --------------------------------------------------------------------

TEST_F(StdArrayTest, SortGivesThePositionsInOrder)
{
    const CStdArray<int> a = IntArray({30, 10, 20});
    CStdArray<int> index = IntArray({7, 7, 7, 7, 7});
    a.Sort(index, CompareIntPtr);
    EXPECT_EQ(Values(index), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Values(a), (std::vector<int>{30, 10, 20}));

    CStdArray<std::string> s;
    s.SetValues(4, "pear", "apple", "fig", "banana");
    s.Sort(index, CompareStringPtr);
    EXPECT_EQ(Values(index), (std::vector<int>{1, 3, 2, 0}));

    // An int array can sort itself into its own index.
    CStdArray<int> self = IntArray({3, 1, 2});
    self.Sort(self, CompareIntPtr);
    EXPECT_EQ(Values(self), (std::vector<int>{1, 2, 0}));

    const CStdArray<int> empty;
    empty.Sort(index, CompareIntPtr);
    EXPECT_EQ(index.GetSize(), 0);
    EXPECT_EQ(index.GetData(), nullptr);
}

// ---- assignment and copies ---------------------------------------------------

TEST_F(StdArrayTest, AssignmentAndCopy)
{
    CStdArray<Counted> a = CountedArray({1, 2, 3});
    a.SetSize(3, 6);
    Counted* pBlock = a.GetData();
    const CStdArray<Counted>& alias = a;
    a = alias;
    EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(a.GetData(), pBlock);
    EXPECT_EQ(a.GetGrowBy(), 6);

    CStdArray<Counted> five = CountedArray({1, 2, 3, 4, 5});
    ASSERT_EQ(five.SetSize(5, 10), 0);
    const int nCapacity = five.GetCapacity();
    CStdArray<Counted> two = CountedArray({8, 9});
    Counted::s_nDestroyed = 0;
    five = two;
    EXPECT_EQ(Counted::s_nDestroyed, 3);
    EXPECT_EQ(Values(five), (std::vector<int>{8, 9}));
    EXPECT_EQ(five.GetCapacity(), nCapacity);
    EXPECT_EQ(five.GetGrowBy(), 0); // taken from the source

    CStdArray<int> src = IntArray({1, 2, 3, 4, 5});
    ASSERT_EQ(src.SetSize(5, 10), 0);
    const CStdArray<int> copy(src);
    EXPECT_EQ(copy.GetCapacity(), 5);
    EXPECT_EQ(copy.GetGrowBy(), 10);
    EXPECT_EQ(Values(copy), Values(src));
    EXPECT_NE(copy.GetData(), src.GetData());

    // Assigning an empty array releases the block.
    five = CStdArray<Counted>();
    EXPECT_EQ(five.GetData(), nullptr);
}

TEST_F(StdArrayTest, MovingAndGrowingNeverCopyElements)
{
    CStdArray<Counted> a = CountedArray({1, 2, 3});
    ASSERT_EQ(a.SetSize(3, 7), 0);
    Counted::s_nCopies = 0;
    for (int i = 0; i < 1000; ++i) // many block replacements
        a.SetSize(a.GetSize() + 1);
    EXPECT_EQ(Counted::s_nCopies, 0);
    EXPECT_EQ(a[2].text, "value number 3");

    Counted* pBlock = a.GetData();
    CStdArray<Counted> b(std::move(a));
    EXPECT_EQ(b.GetData(), pBlock);
    EXPECT_EQ(a.GetSize(), 0);
    CStdArray<Counted> c = CountedArray({9});
    c = std::move(b); // c's own element is destroyed, b's block taken over
    EXPECT_EQ(c.GetData(), pBlock);
    EXPECT_EQ(c.GetSize(), 1003);
    EXPECT_EQ(c.GetGrowBy(), 7);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0);
    EXPECT_EQ(Counted::s_nCopies, 0);
    EXPECT_EQ(Counted::s_nLive, 1003);
    c.Swap(b);
    EXPECT_EQ(b.GetData(), pBlock);
    EXPECT_EQ(c.GetSize(), 0);
}

TEST_F(StdArrayTest, NestedArraysGrowCopyAndDestroy)
{
    CStdArray<CStdArray<Counted>> outer;
    ASSERT_EQ(outer.SetSize(2), 0);
    outer[0].Add(Counted(1));
    outer[1] = CountedArray({2, 3});
    for (int i = 0; i < 40; ++i) // several block replacements
        outer.Add(CountedArray({i + 10}));
    EXPECT_EQ(Values(outer[1]), (std::vector<int>{2, 3}));
    EXPECT_EQ(Values(outer[41]), (std::vector<int>{49}));
    EXPECT_EQ(Counted::s_nLive, 43);

    CStdArray<CStdArray<Counted>> copy = outer;
    copy[1][0] = Counted(7);
    EXPECT_EQ(outer[1][0].nValue, 2);
    EXPECT_EQ(Counted::s_nLive, 86);

    outer.RemoveAt(0, 40);
    EXPECT_EQ(Values(outer[0]), (std::vector<int>{48}));
    EXPECT_EQ(Counted::s_nLive, 86 - 41);
}

TEST_F(StdArrayTest, OverAlignedElementsKeepTheirAlignment)
{
    struct alignas(64) Wide
    {
        int n;
    };
    CStdArray<Wide> a;
    for (int i = 0; i < 20; ++i)
        a.Add(Wide{i});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.GetData()) % 64, 0u);
    EXPECT_EQ(a[19].n, 19);
}

// ---- index faults ------------------------------------------------------------

TEST_F(StdArrayTest, IndexOutsideTheArrayRaisesInvalidArgument)
{
    CStdArray<int> a = IntArray({1, 2, 3});
    const CStdArray<int>& ca = a;
    EXPECT_THROW(a[3], CInvalidArgException);
    EXPECT_THROW(a[-1], CInvalidArgException);
    EXPECT_THROW(ca[3], CInvalidArgException);
    EXPECT_THROW(a.GetAt(3), CInvalidArgException);
    EXPECT_THROW(ca.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(a.ElementAt(4), CInvalidArgException);
    EXPECT_THROW(a.SetAt(3, 0), CInvalidArgException);
    EXPECT_THROW(a[std::ptrdiff_t{1} << 32], CInvalidArgException);
    EXPECT_EQ(a[2], 3);

    // Capacity beyond the count is not reachable by index.
    ASSERT_EQ(a.SetSize(1), 0);
    EXPECT_THROW(a[1], CInvalidArgException);
    const CStdArray<int> empty;
    EXPECT_THROW(empty[0], CInvalidArgException);
}
