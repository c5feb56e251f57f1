/*
 * Exercises a property table that keeps names and values in insertion order beside an index of
 * property numbers sorted by name. The fixed cases edit a small table and compare numbers,
 * contents and index after each edit. The stored form is pinned byte for byte, and each shorter
 * prefix of it must fail to load. A random test then applies the same edits to a table and to a
 * plain vector, so the vector's positions predict the numbers the table has to return.
 */
#include "base/StdPropValueTable.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using CStringArray = CStdPropValueTable::CStringArray;

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

// Adds the items in the order given. SetValues and its relatives pair names with values by
// position, so this order matters in the tests.
CStringArray Strings(std::initializer_list<const char*> items)
{
    CStringArray a;
    for (const char* item : items)
        a.Add(CStdString(item));
    return a;
}

// Copies the sorted index into a vector so that it can be compared as a whole. Entry k is the
// number of the property whose name comes k-th in sort order, not the sort position of property k.
std::vector<int> OrderIndex(const CStdPropValueTable& t)
{
    const CStdArray<int>& index = t.GetProperties().aiIndex;
    return std::vector<int>(index.begin(), index.end());
}

// (name, value) pairs in property order.
std::vector<std::pair<std::string, std::string>> Contents(const CStdPropValueTable& t)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (int p = 0; p < t.GetCount(); ++p)
    {
        CStdString name, value;
        EXPECT_TRUE(t.GetAt(p, name, value));
        out.emplace_back(name.GetString(), value.GetString());
    }
    return out;
}

TEST(StdPropValueTable, NumbersFollowInsertionAndRemovalRenumbers)
{
    CStdPropValueTable t;
    EXPECT_EQ(0, t.SetValue("B", "b1"));
    EXPECT_EQ(1, t.SetValue("A", "a"));
    EXPECT_EQ(2, t.SetValue("C", "c"));
    CStdString name("x"), value("y");
    EXPECT_TRUE(t.GetAt(1, name, value));
    EXPECT_EQ(CStdString("A"), name);
    EXPECT_EQ(CStdString("a"), value);
    // B, A and C have the numbers 0, 1 and 2. Sorted by name they read A, B, C, which gives 1, 0,
    // 2.
    EXPECT_EQ((std::vector<int>{1, 0, 2}), OrderIndex(t));

    // Setting again keeps the number and replaces the value.
    EXPECT_EQ(0, t.SetValue("B", "b2"));
    EXPECT_EQ(3, t.GetCount());
    EXPECT_TRUE(t.GetValue("B", value));
    EXPECT_EQ(CStdString("b2"), value);

    EXPECT_TRUE(t.Remove("B"));
    EXPECT_FALSE(t.Remove("B"));
    // Removing number 0 moves each later property down by one: A from 1 to 0 and C from 2 to 1. A
    // number kept from before a removal may therefore mean another property afterwards.
    EXPECT_EQ(0, t.Find("A"));
    EXPECT_EQ(1, t.Find("C"));
    EXPECT_EQ((std::vector<int>{0, 1}), OrderIndex(t));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"A", "a"}, {"C", "c"}}), Contents(t));

    // Absent names and numbers out of range: false and emptied outputs.
    value = "old";
    name = "old";
    EXPECT_FALSE(t.GetValue("B", value));
    EXPECT_TRUE(value.IsEmpty());
    value = "old";
    // Two properties are left, so 2 is the first number past the end.
    EXPECT_FALSE(t.GetValueAt(2, value));
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(t.GetAt(-1, name, value));
    EXPECT_TRUE(name.IsEmpty());
    EXPECT_FALSE(t.RemoveAt(2));
    EXPECT_FALSE(t.RemoveAt(-1));
    EXPECT_EQ(-1, t.Find("B"));
    EXPECT_TRUE(t.RemoveAt(0));
    EXPECT_EQ(0, t.Find("C"));
}

TEST(StdPropValueTable, CaseSetting)
{
    CStdPropValueTable t;
    t.SetValue("name", "1");
    EXPECT_EQ(-1, t.Find("NAME"));
    t.SetCaseSensitive(false);
    EXPECT_EQ(0, t.Find("NAME"));
    // With case ignored, "NaMe" matches the stored "name". The call replaces that value and
    // returns the old number 0, so the count stays at 1.
    EXPECT_EQ(0, t.SetValue("NaMe", "2"));
    EXPECT_EQ(1, t.GetCount());

    // Clear keeps the setting.
    t.Clear();
    EXPECT_EQ(0, t.GetCount());
    EXPECT_FALSE(t.IsCaseSensitive());
    t.SetValue("abc", "");
    EXPECT_EQ(0, t.Find("ABC"));

    CStdPropValueTable d;
    // A new table distinguishes case by default, so these two spellings become two properties.
    EXPECT_EQ(0, d.SetValue("name", "lower"));
    EXPECT_EQ(1, d.SetValue("NAME", "upper"));
    EXPECT_EQ(2, d.GetCount());
}

TEST(StdPropValueTable, ArrayOperations)
{
    CStdPropValueTable t;
    // Three names meet one value: the names without a partner get empty values. SetExistingValues
    // below is stricter and raises when the values run out.
    t.SetValues(Strings({"x", "y", "z"}), Strings({"1"}));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"x", "1"}, {"y", ""}, {"z", ""}}), Contents(t));

    EXPECT_TRUE(t.SetExistingValue("y", "2"));
    EXPECT_FALSE(t.SetExistingValue("w", "9"));
    EXPECT_EQ(3, t.GetCount());
    // Only z and x exist, so the result is 2, and w is skipped without being added.
    EXPECT_EQ(2, t.SetExistingValues(Strings({"z", "w", "x"}), Strings({"3", "9", "0"})));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"x", "0"}, {"y", "2"}, {"z", "3"}}), Contents(t));
    EXPECT_THROW(t.SetExistingValues(Strings({"w", "y"}), Strings({"1"})), CInvalidArgException);

    // The old content must go. The result has one slot per requested name, empty for "nope", while
    // the return value counts only the two names found.
    CStringArray values = Strings({"stale"});
    EXPECT_EQ(2, t.GetValues(Strings({"z", "nope", "x"}), values));
    EXPECT_EQ((std::vector<CStdString>{"3", "", "0"}), std::vector<CStdString>(values.begin(), values.end()));

    CStdPropValueTable other;
    other.SetValue("z", "merged");
    other.SetValue("a", "new");
    // Merging overwrites z in place, so it keeps number 2, and appends a as number 3. Sorted by
    // name the order is a, x, y, z, hence the index 3, 0, 1, 2.
    t.Merge(other);
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"x", "0"}, {"y", "2"}, {"z", "merged"}, {"a", "new"}}),
              Contents(t));
    EXPECT_EQ((std::vector<int>{3, 0, 1, 2}), OrderIndex(t));

    const CStdPropValueTable copy(t);
    EXPECT_EQ(2, t.RemoveProperties(Strings({"x", "q", "a"})));
    EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{{"y", "2"}, {"z", "merged"}}), Contents(t));
    EXPECT_EQ(4, copy.GetCount()); // the copy is its own
    t = copy;
    EXPECT_EQ(Contents(copy), Contents(t));
    EXPECT_EQ(OrderIndex(copy), OrderIndex(t));
}

TEST(StdPropValueTable, StoredFormIsNamesThenValues)
{
    TempDir dir;
    CStdPropValueTable t;
    t.SetValue("B", "x");
    t.SetValue("A", "");
    CStdSerializer s;
    ASSERT_TRUE(s.Save(t, dir.File("t.bin"))) << s.GetError().GetString();
    // Counts and lengths take four bytes, low byte first. The parts are 1 + 12 + 14 + 13 = 40
    // bytes, and the empty value of A still takes its four length bytes.
    const Bytes expected = {
        0x01,                                                   // case-sensitive
        0x02, 0, 0, 0, 0x01, 0, 0, 0, 0x00, 0,    0, 0,         // order index 1, 0
        0x02, 0, 0, 0, 0x01, 0, 0, 0, 'B',  0x01, 0, 0, 0, 'A', // names
        0x02, 0, 0, 0, 0x01, 0, 0, 0, 'x',  0x00, 0, 0, 0,      // values
    };
    EXPECT_EQ(expected, ReadBytes<Bytes>(dir.File("t.bin")));

    CStdPropValueTable back;
    // Loading has to replace the content, so this property must not survive it.
    back.SetValue("junk", "gone");
    ASSERT_TRUE(s.Load(back, dir.File("t.bin"))) << s.GetError().GetString();
    EXPECT_EQ(Contents(t), Contents(back));
    EXPECT_EQ(OrderIndex(t), OrderIndex(back));
    EXPECT_EQ(1, back.Find("A"));

    // Every cut of the file is refused.
    for (size_t n = 0; n < expected.size(); ++n)
    {
        WriteBytes(dir.File("cut.bin"), expected, n);
        CStdPropValueTable cut;
        EXPECT_FALSE(s.Load(cut, dir.File("cut.bin"))) << n;
        EXPECT_FALSE(s.GetError().IsEmpty());
    }
}

// Random edits against a plain model; the table saved and loaded back is
// equal to the original in names, numbers, order and values.
TEST(StdPropValueTable, RandomTablesMatchModelAndRoundTrip)
{
    TempDir dir;
    // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 rng(2024);
    for (int round = 0; round < 40; ++round)
    {
        CStdPropValueTable t;
        // Rounds 3, 7, 11 and so on, ten of the forty, ignore case.
        const bool caseSensitive = round % 4 != 3;
        t.SetCaseSensitive(caseSensitive);
        std::vector<std::pair<std::string, std::string>> model; // property order
        // Folds only A to Z, and only when the round ignores case. The byte \xE9 passes through
        // unchanged.
        auto key = [caseSensitive](std::string s) {
            if (!caseSensitive)
                for (char& c : s)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
            return s;
        };
        auto find = [&](const std::string& name) {
            for (size_t i = 0; i < model.size(); ++i)
                if (key(model[i].first) == key(name))
                    return static_cast<int>(i);
            return -1;
        };
        const int ops = static_cast<int>(rng() % 200);
        for (int op = 0; op < ops; ++op)
        {
            // One to three characters from an alphabet of six give at most 258 names, so edits
            // often hit a name that is already there.
            std::string name(1 + rng() % 3, 'a');
            for (char& c : name)
                c = "aAbBc\xE9"[rng() % 6];
            const std::string value = std::to_string(rng() % 1000) + std::string(rng() % 3, '\xFC');
            const int pos = find(name);
            if (rng() % 4 == 0)
            {
                EXPECT_EQ(pos >= 0, t.Remove(CStdString(name)));
                if (pos >= 0)
                    model.erase(model.begin() + pos);
            }
            else
            {
                // A known name keeps its number, and a new one gets the old count. The model
                // changes only the value of a known name, so the spelling first stored has to
                // stay.
                const int expected = pos >= 0 ? pos : static_cast<int>(model.size());
                EXPECT_EQ(expected, t.SetValue(CStdString(name), CStdString(value)));
                if (pos >= 0)
                    model[static_cast<size_t>(pos)].second = value;
                else
                    model.emplace_back(name, value);
            }
        }
        ASSERT_EQ(model, Contents(t));
        // The order index lists the numbers sorted by name.
        const std::vector<int> index = OrderIndex(t);
        ASSERT_EQ(model.size(), index.size());
        // Strictly less, not less or equal: this also proves that no number occurs twice in the
        // index.
        for (size_t i = 1; i < index.size(); ++i)
        {
            const CStdString& a = t.GetProperties().aElements[index[i - 1]];
            const CStdString& b = t.GetProperties().aElements[index[i]];
            EXPECT_LT(caseSensitive ? CStdStringArrayEx::CompareCase(a, b) : CStdStringArrayEx::CompareNoCase(a, b), 0);
        }

        CStdSerializer s;
        ASSERT_TRUE(s.Save(t, dir.File("r.bin")));
        CStdPropValueTable back;
        ASSERT_TRUE(s.Load(back, dir.File("r.bin"))) << s.GetError().GetString();
        EXPECT_EQ(Contents(t), Contents(back));
        EXPECT_EQ(index, OrderIndex(back));
        // The new table starts case-sensitive, so in the rounds that ignore case the setting must
        // have come from the file.
        EXPECT_EQ(caseSensitive, back.IsCaseSensitive());
        for (const auto& [name, value] : model)
            EXPECT_EQ(find(name), back.Find(CStdString(name)));
    }
}

} // namespace
