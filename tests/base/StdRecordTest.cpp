/*
 * Checks a table of text records: loading and saving separated text, editing under a fixed record
 * width, and sorting and finding through indexes. Most tests build a small table and compare it as
 * rows of fields joined by '|', so order, padding and empty fields show in one string. Positions
 * shift when records are inserted, removed or sorted, and the indexes must follow, so lookups are
 * repeated after such changes. Loading also reports irregular input, both as the table's own
 * warning text and as a message in the current run-time store.
 */
#include "base/StdRecord.h"
#include "base/StdRunTimeInfo.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

CStdPath PathOf(const fs::path& path)
{
    return CStdPath(path.string().c_str());
}

// The record's fields joined by '|', for compact expectations.
std::string Row(CStdRecordTable& table, int nPosition)
{
    CStdString::CStringArray fields;
    table.GetRecord(nPosition).GetFields(fields);
    std::string row;
    // The bar goes only between fields, so empty ones stay countable: "4||" is three fields, the
    // last two empty.
    for (int i = 0; i < fields.GetSize(); ++i)
        row += (i > 0 ? "|" : "") + fields[i].Str();
    return row;
}

std::vector<std::string> Rows(CStdRecordTable& table)
{
    std::vector<std::string> rows;
    for (int i = 0; i < table.GetRecordCount(); ++i)
        rows.push_back(Row(table, i));
    return rows;
}

// The number of items sets the record's width, which the table checks when the record is added,
// inserted or used as a replacement.
CStdRecordString Record(std::initializer_list<const char*> fields)
{
    CStdRecordString record;
    CStdString::CStringArray array;
    for (const char* field : fields)
        array.Add(field);
    record.SetFields(array);
    return record;
}

// Publishes itself as the current store for as long as it lives, so that warnings raised while
// loading can be counted. The destructor puts the earlier store back, so nested instances must end
// in reverse order of creation, as local variables do.
class CTestStore : public CStdRunTimeInfo
{
public:
    CTestStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CTestStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

private:
    CStdRunTimeInfo* m_pPrevious;
};

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

TEST(StdRecordTest, LoadPadsToTheWidestLineAndNamesTheOddLine)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path file = dir / "t.csv";
    WriteBytes(file, "a;b\n1;2;3\n4\n");
    CTestStore store;
    CStdRecordTable table;
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', true));
    EXPECT_EQ(table.GetFieldCount(), 3);
    EXPECT_EQ(table.GetColumnName(0), "a");
    EXPECT_EQ(table.GetColumnName(1), "b");
    // The header names two columns but the widest line has three fields, so column 2 exists
    // without a name. Column 3 lies outside the table and also gives an empty name instead of an
    // error.
    EXPECT_EQ(table.GetColumnName(2), "");
    EXPECT_EQ(table.GetColumnName(3), "");
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"1|2|3", "4||"}));
    EXPECT_EQ(table.GetIndexCount(), 0);
    // Both record lines differ from the header's two names; the first is named.
    EXPECT_NE(table.GetWarning().Find("Line 2 of file '"), -1) << table.GetWarning().GetString();
    EXPECT_NE(table.GetWarning().Find("t.csv' has 3 fields instead of 2 (2 such lines)"), -1)
        << table.GetWarning().GetString();
    EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), 1);

    // A regular file loads without a warning.
    WriteBytes(file, "a;b\n1;2\n");
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', true));
    // The warning text belongs to the latest load and is empty again after a regular file. The
    // store keeps its earlier message, so its count stays at 1.
    EXPECT_TRUE(table.GetWarning().IsEmpty()) << table.GetWarning().GetString();
    EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), 1);
}

TEST(StdRecordTest, LoadEdgeCases)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path file = dir / "e.csv";
    CStdRecordTable table;

    // An empty line is a record of empty fields; CRLF line ends read as LF.
    WriteBytes(file, "x;y\r\n\r\np;q\r\n");
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', false));
    // The first line is data here and sets the expected width of two. The empty second line is
    // padded to "|", two empty fields, and is reported as odd.
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"x|y", "|", "p|q"}));
    EXPECT_EQ(table.GetColumnNames().GetSize(), 0);
    EXPECT_NE(table.GetWarning().Find("Line 2 of file"), -1) << table.GetWarning().GetString();

    // Only the header: columns, no records.
    WriteBytes(file, "c1;c2\n");
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', true));
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_EQ(table.GetFieldCount(), 2);
    EXPECT_EQ(table.GetColumnName(1), "c2");

    // Empty pieces stay, except after a final separator.
    WriteBytes(file, ";a;;b;\n");
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', false));
    // The pieces are "", "a", "" and "b". The last separator closes the fourth field and does not
    // open a fifth.
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"|a||b"}));

    // An empty file: an empty table without columns, and a warning.
    WriteBytes(file, "");
    // An empty file still counts as loaded, even though a header was asked for. A caller has to
    // look at the warning or the field count to notice it.
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', true));
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_EQ(table.GetFieldCount(), 0);
    EXPECT_NE(table.GetWarning().Find("' is empty"), -1) << table.GetWarning().GetString();

    // A byte-order mark is allowed, stays in the first field, and is reported.
    WriteBytes(file, "\xEF\xBB\xBFk;v\n1;2\n");
    ASSERT_TRUE(table.LoadTextFile(PathOf(file), ';', true));
    // The three mark bytes become part of the first column's name, so that name is not equal to
    // "k".
    EXPECT_EQ(table.GetColumnName(0), "\xEF\xBB\xBFk");
    EXPECT_EQ(table.GetRecordCount(), 1);
    EXPECT_NE(table.GetWarning().Find("starts with a byte-order mark: line 1"), -1) << table.GetWarning().GetString();

    // A missing file fails and leaves the table empty.
    ASSERT_GT(table.GetRecordCount(), 0);
    // The table still holds a record from the load before, which makes the checks for emptiness
    // below meaningful.
    EXPECT_FALSE(table.LoadTextFile(PathOf(dir / "missing.csv"), ';', true));
    EXPECT_EQ(table.GetRecordCount(), 0);
    EXPECT_EQ(table.GetColumnNames().GetSize(), 0);
    EXPECT_NE(table.GetError().Find("missing.csv"), -1) << table.GetError().GetString();
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

TEST(StdRecordTest, SaveWritesHeaderRecordsAndRoundTripsWithoutQuoting)
{
    TempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path file = dir / "s.csv";
    CStdRecordTable table;

    ASSERT_TRUE(table.SaveTextFile(PathOf(file), ';'));
    // With neither names nor records the file is not empty but holds a single line feed.
    EXPECT_EQ(ReadBytes(file), "\n");

    table.SetColumnNames("k;v", ';');
    ASSERT_TRUE(table.SaveTextFile(PathOf(file), ';'));
    EXPECT_EQ(ReadBytes(file), "k;v\n");

    // The second field contains the separator itself. It is written without quotes, so the saved
    // line looks like three fields.
    ASSERT_EQ(table.AddRecord(Record({"b", "x;y"})), 0);
    ASSERT_EQ(table.AddRecord(Record({"a", "2"})), 1);
    ASSERT_TRUE(table.SaveTextFile(PathOf(file), ';'));
    EXPECT_EQ(ReadBytes(file), "k;v\nb;x;y\na;2\n");

    // In index order, and by positions (one outside: an empty line).
    const int nIndex = table.AddIndex(0, true);
    // The index on field 0 puts a (position 1) before b (position 0). Only the file follows this
    // order; the table's records stay where they are, as the later save in table order relies on.
    ASSERT_TRUE(table.SaveTextFile(PathOf(file), nIndex, ';'));
    EXPECT_EQ(ReadBytes(file), "k;v\na;2\nb;x;y\n");
    CStdArray<int> positions;
    positions.Add(1);
    positions.Add(7);
    ASSERT_TRUE(table.SaveTextFile(PathOf(file), positions, ';'));
    EXPECT_EQ(ReadBytes(file), "k;v\na;2\n\n");

    // The separator inside a field splits it when loaded again.
    ASSERT_TRUE(table.SaveTextFile(PathOf(file), ';'));
    CStdRecordTable again;
    ASSERT_TRUE(again.LoadTextFile(PathOf(file), ';', true));
    // The line "b;x;y" now reads as three fields. That makes the table three wide, so "a;2" is
    // padded with an empty third field.
    EXPECT_EQ(Rows(again), (std::vector<std::string>{"b|x|y", "a|2|"}));

    // Without column names no header line is written.
    CStdRecordTable plain;
    ASSERT_EQ(plain.AddRecord(Record({"1", "2"})), 0);
    ASSERT_TRUE(plain.SaveTextFile(PathOf(file), ','));
    EXPECT_EQ(ReadBytes(file), "1,2\n");

    // Saving does not create the missing directory; it fails and names the file in the error text.
    EXPECT_FALSE(table.SaveTextFile(PathOf(dir / "no-dir/s.csv"), ';'));
    EXPECT_NE(table.GetError().Find("s.csv"), -1) << table.GetError().GetString();
}

// ---------------------------------------------------------------------------
// Records, indexes, lookups
// ---------------------------------------------------------------------------

TEST(StdRecordTest, AddInsertReplaceRemoveCheckTheWidth)
{
    CStdRecordTable table;
    ASSERT_EQ(table.AddRecord(Record({"b", "1"})), 0);
    ASSERT_EQ(table.AddRecord(Record({"a", "2"})), 1);
    const int nIndex = table.AddIndex(0, true);
    // The first record made the table two fields wide. A record of another width is refused by a
    // return value, -1 or false, and the rows stay as they were.
    EXPECT_EQ(table.AddRecord(Record({"c", "3", "extra"})), -1);
    EXPECT_FALSE(table.InsertRecord(0, Record({"c"})));
    EXPECT_FALSE(table.ReplaceRecord(0, Record({"c"})));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"b|1", "a|2"}));

    // With two records the valid insert positions are 0 to 2, where 2 appends. Outside that range
    // the call returns false.
    EXPECT_FALSE(table.InsertRecord(3, Record({"x", "9"})));
    EXPECT_FALSE(table.InsertRecord(-1, Record({"x", "9"})));
    ASSERT_TRUE(table.InsertRecord(2, Record({"0", "0"})));
    ASSERT_TRUE(table.InsertRecord(0, Record({"c", "3"})));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"c|3", "b|1", "a|2", "0|0"}));
    // Every change rebuilds the indexes.
    EXPECT_EQ(table.GetIndex(nIndex).GetOrder().GetSize(), 4);
    // The record "0" was inserted at position 2 and then pushed to 3 by the insert at the front.
    // Its text sorts before the letters, so the rebuilt order starts with 3.
    EXPECT_EQ(table.GetIndex(nIndex).GetOrder()[0], 3);

    ASSERT_TRUE(table.ReplaceRecord(3, Record({"d", "4"})));
    // A bad position raises here, while InsertRecord returns false and RemoveRecord(9) below does
    // nothing.
    EXPECT_THROW(table.ReplaceRecord(4, Record({"d", "4"})), CInvalidArgException);
    table.RemoveRecord(1);
    table.RemoveRecord(9);
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"c|3", "a|2", "d|4"}));
    EXPECT_EQ(table.FindRecord(0, "d", false), 2);

    // Outside the table: the prototype, reset.
    EXPECT_EQ(table.GetRecord(99).GetFieldCount(), 0);

    CStdRecordTable other;
    ASSERT_EQ(other.AddRecord(Record({"x", "y", "z"})), 0);
    EXPECT_FALSE(table.AppendTable(other));
    EXPECT_EQ(table.GetRecordCount(), 3);
    CStdRecordTable copy(table);
    ASSERT_TRUE(table.AppendTable(copy));
    // Appending a table to itself must add only the records it had at the start. The count goes
    // from 3 to 6 with the copy and then to 12, and "a" occurs once in each of the four groups of
    // three.
    ASSERT_TRUE(table.AppendTable(table));
    EXPECT_EQ(table.GetRecordCount(), 12);
    CStdArray<int> positions;
    ASSERT_TRUE(table.FindRecords(0, "a", positions));
    EXPECT_EQ(positions.GetSize(), 4);
}

TEST(StdRecordTest, SortByReordersAndCaseInsensitiveFind)
{
    CStdRecordTable table;
    for (const char* name : {"delta", "abc", "Charlie", "ABC", "bravo", "Abc"})
        table.AddRecord(Record({name, "v"}));

    // Without an index: a scan, ignoring case by default.
    EXPECT_EQ(table.FindRecord(0, "aBc", false), 1);
    EXPECT_EQ(table.FindRecord(0, "nothing", true), -1);

    table.SortBy(0, true);
    ASSERT_EQ(table.GetIndexCount(), 1);
    // The three spellings of abc compare equal, so they keep the order in which they were added:
    // abc, ABC, Abc.
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"abc|v", "ABC|v", "Abc|v", "bravo|v", "Charlie|v", "delta|v"}));
    EXPECT_EQ(table.FindRecord(0, "ABC", true), 0);
    // With true the lookup must return the first of the equal records. With false any of the three
    // will do, so the test accepts a range instead of a fixed position.
    const int nAny = table.FindRecord(0, "ABC", false);
    EXPECT_GE(nAny, 0);
    EXPECT_LE(nAny, 2);
    CStdArray<int> positions;
    ASSERT_TRUE(table.FindRecords(0, "abc", positions));
    ASSERT_EQ(positions.GetSize(), 3);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[2], 2);
    EXPECT_EQ(table.FindRecord(0, "charlie", false), 4);
    EXPECT_EQ(table.FindRecord(0, "zulu", false), -1);
    // A lookup compares the whole field: "a" is only the beginning of "abc" and finds nothing.
    EXPECT_EQ(table.FindRecord(0, "a", false), -1);

    // Sorting again by the same keys adds no index; descending adds one.
    table.SortBy(0, true);
    EXPECT_EQ(table.GetIndexCount(), 1);
    table.SortBy(0, false);
    EXPECT_EQ(table.GetIndexCount(), 2);
    EXPECT_EQ(Row(table, 0), "delta|v");
    // Sorting downwards does not reverse equal records. They still read abc, ABC, Abc, so Abc is
    // last.
    EXPECT_EQ(Row(table, 5), "Abc|v");
    // The first index (ascending) still answers correctly after the reorder.
    EXPECT_EQ(table.FindRecord(0, "BRAVO", false), 2);

    // Case-sensitive: byte order, exact matches only.
    table.SetCaseSensitive(true);
    table.SortBy(0, true);
    // Capital letters have smaller byte values than small ones, so all capitalised names come
    // first, and "ABC" precedes "Abc" because 'B' is less than 'b'.
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"ABC|v", "Abc|v", "Charlie|v", "abc|v", "bravo|v", "delta|v"}));
    EXPECT_EQ(table.FindRecord(0, "Abc", true), 1);
    EXPECT_EQ(table.FindRecord(0, "aBc", true), -1);
    EXPECT_EQ(table.FindRecord(0, "charlie", true), -1);
    ASSERT_TRUE(table.FindRecords(0, "abc", positions));
    EXPECT_EQ(positions.GetSize(), 1);
}

TEST(StdRecordTest, MultiFieldIndexesAndKeys)
{
    CStdRecordTable table;
    // program, number, name
    const char* rows[][3] = {{"PGMB", "2", "b2"}, {"PGMA", "2", "a2"}, {"PGMA", "1", "a1"},
                             {"PGMB", "1", "b1"}, {"PGMA", "2", "a2bis"}};
    for (const auto& row : rows)
        table.AddRecord(Record({row[0], row[1], row[2]}));

    CStdIndex index;
    index.AddKey(0, true);
    index.AddKey(1, false);
    EXPECT_EQ(table.AddIndex(index), 0);
    // A reference into the table's own index, not a copy. It is read only while the records are
    // unchanged.
    const CStdArray<int>& order = table.GetIndex(0).GetOrder();
    ASSERT_EQ(order.GetSize(), 5);
    // PGMA 2 (positions 1, 4 in table order), PGMA 1, PGMB 2, PGMB 1.
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 4);
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(order[3], 0);
    EXPECT_EQ(order[4], 3);

    // Both fields through the index.
    CStdArray<int> fields;
    fields.Add(0);
    fields.Add(1);
    CStdString::CStringArray texts;
    // Texts pair with the field numbers by position: field 0 is "pgma" and field 1 is "2". Case is
    // ignored, so "pgma" finds "PGMA".
    texts.Add("pgma");
    texts.Add("2");
    CStdArray<int> positions;
    ASSERT_TRUE(table.FindRecords(fields, texts, positions));
    ASSERT_EQ(positions.GetSize(), 2);
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[1], 4);
    EXPECT_EQ(table.FindRecord(fields, texts, true), 1);

    // Only the leading field of the index: all records of the program.
    ASSERT_TRUE(table.FindRecords(0, "PGMB", positions));
    // The matches come in index order. The second key runs downwards, so number 2 at position 0
    // precedes number 1 at position 3.
    ASSERT_EQ(positions.GetSize(), 2);
    EXPECT_EQ(positions[0], 0);
    EXPECT_EQ(positions[1], 3);

    // A field no index starts with: a scan.
    EXPECT_EQ(table.FindRecord(2, "A1", false), 2);
    // When no index starts with the field, FindIndex returns the same object that GetIndex gives
    // for an invalid number. Comparing addresses is how the test recognises this "none" result.
    EXPECT_EQ(&table.FindIndex(2), &table.GetIndex(-1));
    EXPECT_EQ(&table.FindIndex(fields), &table.GetIndex(0));

    CStdRecordTable selected;
    ASSERT_TRUE(table.Select(0, "pgma", selected));
    // Selected records keep table order, positions 1, 2 and 4. The index would have given 1, 4, 2.
    EXPECT_EQ(Rows(selected), (std::vector<std::string>{"PGMA|2|a2", "PGMA|1|a1", "PGMA|2|a2bis"}));
    // No match returns false and still empties the target, which held three records from the
    // selection before.
    EXPECT_FALSE(table.Select(0, "none", selected));
    EXPECT_EQ(selected.GetRecordCount(), 0);

    // Selecting into the table itself keeps only the matches.
    ASSERT_TRUE(table.Select(0, "PGMB", table));
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"PGMB|2|b2", "PGMB|1|b1"}));

    table.RemoveIndex(0);
    // Removing an index number that does not exist has no effect.
    table.RemoveIndex(5);
    EXPECT_EQ(table.GetIndexCount(), 0);
}

TEST(StdRecordTest, IndexOnAMissingFieldRaises)
{
    CStdRecordTable table;
    table.AddRecord(Record({"a"}));
    table.AddRecord(Record({"b"}));
    // The records have only field 0. The refused index must not stay behind, so the count below is
    // still 0.
    EXPECT_THROW(table.AddIndex(3, true), CInvalidArgException);
    EXPECT_EQ(table.GetIndexCount(), 0);
    EXPECT_THROW(table.SortBy(2, true), CInvalidArgException);
    // A failed sort leaves every record in place.
    EXPECT_EQ(Rows(table), (std::vector<std::string>{"a", "b"}));
}

TEST(StdRecordTest, RecordCompareUsesKeysAndDirections)
{
    CStdRecordString a = Record({"x", "1"});
    CStdRecordString b = Record({"X", "2"});
    CStdArray<int> fields;
    fields.Add(0);
    fields.Add(1);
    CStdArray<bool> directions;
    directions.Add(true);
    directions.Add(false);
    b.SetKeys(fields, directions);
    CStdArray<int> keys;
    b.GetKeys(keys);
    ASSERT_EQ(keys.GetSize(), 2);
    // A key is stored as the field number plus one, negative for descending: field 1 downwards
    // gives -(1 + 1) = -2. Without the added one, field 0 could not carry a direction.
    EXPECT_EQ(keys[1], -2);
    // a owns no keys: b's keys apply; field 1 descending makes "1" > "2".
    EXPECT_EQ(a.Compare(b), 1);
    // The setting on the left-hand record alone is enough to change the result. Field 0 now
    // decides, before the descending field 1 is reached.
    a.SetCaseSensitive(true);
    EXPECT_EQ(a.Compare(b), 1); // 'x' > 'X' byte-wise
    CStdRecordString key;
    // Creates field 1, with an empty field 0 before it, and makes field 1 the record's own key.
    // Comparing with b therefore looks only at "2" against "2" and ignores the different field 0.
    // Against a it is "2" after "1", hence 1.
    key.SetKeyValue(1, "2");
    EXPECT_EQ(key.GetFieldCount(), 2);
    EXPECT_EQ(key.Compare(b), 0);
    EXPECT_EQ(key.Compare(a), 1);
    EXPECT_THROW(key.GetField(2), CInvalidArgException);

    // A copy is independent of its source.
    CStdRecordString copy(b);
    copy.SetField(0, "changed");
    EXPECT_EQ(b.GetField(0), "X");
    copy.Reset();
    EXPECT_EQ(copy.GetFieldCount(), 0);
    EXPECT_FALSE(copy.HasOwnKeys());
}

TEST(StdRecordTest, CopiedTableIsIndependent)
{
    CStdRecordTable table;
    table.SetColumnNames("k;v", ';');
    table.AddRecord(Record({"b", "1"}));
    table.AddRecord(Record({"a", "2"}));
    table.SortBy(0, true);
    CStdRecordTable copy = table;
    table.RemoveRecord(0);
    EXPECT_EQ(copy.GetRecordCount(), 2);
    EXPECT_EQ(copy.GetIndexCount(), 1);
    // The copy was taken after sorting, so it holds a at 0 and b at 1. Removing a from the source
    // must not move b here.
    EXPECT_EQ(copy.FindRecord(0, "B", false), 1);
    EXPECT_EQ(copy.GetColumnName(1), "v");
    // Clearing drops the indexes together with the records, and the source keeps its remaining
    // record.
    copy.Clear();
    EXPECT_EQ(copy.GetRecordCount(), 0);
    EXPECT_EQ(copy.GetIndexCount(), 0);
    EXPECT_EQ(table.GetRecordCount(), 1);
}

TEST(StdRecordTest, NewRecordsAreClonesOfThePrototypeTheCallerOwns)
{
    CStdRecordTable table;
    table.SetPrototype(Record({"x", "y"}));
    // The caller must delete the record it receives, so the smart pointer takes it at once.
    std::unique_ptr<CStdRecord> made(table.NewRecord());
    // The clone has to be of the prototype's own type, not only the base type. The cast gives null
    // otherwise.
    auto* pText = dynamic_cast<CStdRecordString*>(made.get());
    ASSERT_NE(pText, nullptr);
    ASSERT_EQ(pText->GetFieldCount(), 2);
    EXPECT_EQ(pText->GetField(1), "y");
    // GetField returns a reference, so this writes into the clone itself. The next clone must
    // still carry "y".
    pText->GetField(1) = "changed";
    std::unique_ptr<CStdRecord> again(table.NewRecord());
    EXPECT_EQ(dynamic_cast<CStdRecordString&>(*again).GetField(1), "y") << "the prototype is not shared";
}

} // namespace
