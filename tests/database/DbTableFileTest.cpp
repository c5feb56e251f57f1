// Table files: the byte format of every column type, the same file and the
// same rows whatever the buffer and window sizes, rows larger than the read
// window, cut files, in-place updates and the row matrix.
#include "database/DbFieldPtrArray.h"
#include "database/DbTable.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivRunTimeInfo.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Returns unsigned bytes so that an expected 0xFF compares equal; as a signed char it would be -1.
// The path check is an EXPECT because an ASSERT returns without a value and cannot be used in a
// function that returns one.
Bytes ReadBytes(const CStdPath& path)
{
    std::string host;
    EXPECT_TRUE(CHostFileSystem::ToHostPath(path.GetPath().GetString(), host));
    const std::string text = migrix_test::ReadBytes(host);
    return Bytes(text.begin(), text.end());
}

// Joins a length prefix and its content, as in Cat({{10, 0}, Text("abcdefghij")}), so the expected
// lists show the two parts separately.
Bytes Cat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A table of one column holding one value, written and closed.
Bytes EncodeOne(const migrix_test::TempDir& temp, int nType, bool bNullable, int nSize, const CDbField& value,
                bool* pWritten = nullptr)
{
    CDbTable table;
    // The callers create the folder x first. Successive calls reuse the same table name there, and
    // the expected bytes hold one value only, so Create has to begin with an empty file.
    EXPECT_TRUE(table.Create("Tbl_One", CStdPath(temp.File("x/"), true), 64)) << table.GetError().GetString();
    table.AddColumn("Value", nType, bNullable, nSize, false);
    // The result goes out through pWritten and is not checked here, since some callers pass a
    // value that must be refused.
    const bool bWritten = table.SetValues(1, &value);
    if (pWritten != nullptr)
        *pWritten = bWritten;
    // Closed before reading, because the value may still wait in the 64-byte write buffer.
    table.Close();
    return ReadBytes(table.GetPath());
}

struct SEncodingCase
{
    const char* pszName;
    int nType;
    bool bNullable;
    int nSize;
    // Selects the setter in the test's switch, and with it the fields that count: nValue for 0 and
    // 1, text for 3. Kind 2 writes 0.5 whatever the case holds, and 4 ignores both.
    int nKind; // 0 int, 1 bool, 2 double, 3 text, 4 NULL
    int nValue;
    std::string text;
    Bytes expected;
};

TEST(DbTableFile, EveryColumnTypeIsEncodedAsTheTableFileFormatSays)
{
    migrix_test::TempDir temp("migrix-db-");
    std::filesystem::create_directories(temp / "x");
    const double dHalf = 0.5;
    // The double's eight bytes are taken from memory as they stand, so the file is expected to
    // hold the same bytes in the same order.
    Bytes half(8);
    std::memcpy(half.data(), &dHalf, 8);
    const std::string s300(300, 'v');
    // Integers and lengths are stored low byte first: 0x01020304 gives 4 3 2 1, and a length of
    // 300, 0x012C, gives 2C 01. The length takes one byte for INT, BIT and FLOAT, two for CHAR and
    // VARCHAR and eight for VARCHAR(MAX). NULL is that length with all bits set and no content,
    // which is why a NOT NULL INT, having no length byte, cannot express it.
    const SEncodingCase cases[] = {
        {"NOT NULL INT is the int alone", DBCOL_INT, false, -1, 0, 0x01020304, "", {4, 3, 2, 1}},
        {"nullable INT has its length byte", DBCOL_INT, true, -1, 0, -1, "", {4, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"nullable INT NULL", DBCOL_INT, true, -1, 4, 0, "", {0xFF}},
        {"NOT NULL BIT keeps its length byte", DBCOL_BIT, false, -1, 1, 1, "", {1, 1}},
        {"nullable BIT false", DBCOL_BIT, true, -1, 1, 0, "", {1, 0}},
        {"BIT NULL", DBCOL_BIT, true, -1, 4, 0, "", {0xFF}},
        {"nullable FLOAT", DBCOL_FLOAT, true, -1, 2, 0, "", Cat({{8}, half})},
        {"NOT NULL FLOAT", DBCOL_FLOAT, false, -1, 2, 0, "", half},
        {"CHAR(10) padded", DBCOL_CHAR, false, 10, 3, 0, "ab", Cat({{10, 0}, Text("ab        ")})},
        {"CHAR(10) cut", DBCOL_CHAR, false, 10, 3, 0, "abcdefghijkl", Cat({{10, 0}, Text("abcdefghij")})},
        {"CHAR NULL", DBCOL_CHAR, true, 10, 4, 0, "", {0xFF, 0xFF}},
        {"VARCHAR not cut to its size", DBCOL_VARCHAR, false, 250, 3, 0, s300, Cat({{0x2C, 0x01}, Text(s300)})},
        {"empty VARCHAR", DBCOL_VARCHAR, false, 20, 3, 0, "", {0, 0}},
        {"VARCHAR NULL", DBCOL_VARCHAR, true, 20, 4, 0, "", {0xFF, 0xFF}},
        {"VARCHAR(MAX)", DBCOL_VARCHAR_MAX, false, -1, 3, 0, "xyz", Cat({{3, 0, 0, 0, 0, 0, 0, 0}, Text("xyz")})},
        {"empty VARCHAR(MAX)", DBCOL_VARCHAR_MAX, false, -1, 3, 0, "", Bytes(8, 0)},
        {"VARCHAR(MAX) NULL", DBCOL_VARCHAR_MAX, true, -1, 4, 0, "", Bytes(8, 0xFF)},
    };
    for (const SEncodingCase& c : cases)
    {
        CDbField value;
        switch (c.nKind)
        {
        case 0:
            value.SetInt(c.nValue);
            break;
        case 1:
            value.SetBool(c.nValue != 0);
            break;
        case 2:
            value.SetDouble(dHalf);
            break;
        case 3:
            value.SetString(c.text.c_str());
            break;
        default:
            value.SetNull(true);
            break;
        }
        EXPECT_EQ(EncodeOne(temp, c.nType, c.bNullable, c.nSize, value), c.expected) << c.pszName;
    }
}

TEST(DbTableFile, ValuesTheFormatCannotHoldAreRefusedAndReported)
{
    migrix_test::TempDir temp("migrix-db-");
    std::filesystem::create_directories(temp / "x");
    CKivRunTimeInfo::GetShell().ResetShell();
    CDbField null;
    null.SetNull(true);
    // A two-byte length ends at 65535, and that value already marks NULL, so 70000 characters
    // cannot be described in a VARCHAR. The declared size of 100 is not the reason, as VARCHAR
    // texts are not cut to their size.
    const std::string longText(70000, 'x');
    CDbField tooLong(longText.c_str());
    // Starts as true so that the false checked below must come from the call.
    bool bWritten = true;
    EncodeOne(temp, DBCOL_INT, false, -1, null, &bWritten);
    EXPECT_FALSE(bWritten) << "NULL in a NOT NULL INT has no encoding";
    EncodeOne(temp, DBCOL_VARCHAR, false, 100, tooLong, &bWritten);
    EXPECT_FALSE(bWritten) << "a text past a two-byte length";
    // The reset above makes this the total for both refused writes together.
    EXPECT_EQ(CKivRunTimeInfo::GetShell().GetLevelCount(STDMSG_ERROR), 4);
    // The same text fits a VARCHAR(MAX).
    EncodeOne(temp, DBCOL_VARCHAR_MAX, false, -1, tooLong, &bWritten);
    EXPECT_TRUE(bWritten);
    CKivRunTimeInfo::GetShell().ResetShell();
}

TEST(DbTableFile, EveryColumnTypeOfTheListHasItsCodeWidthAndTexts)
{
    int nCount = 0;
    const SDbColumnTypeInfo* pTypes = DbGetColumnTypes(nCount);
    ASSERT_EQ(nCount, 6);
    const char* const tsql[] = {"BIT ",
                                "INT ",
                                "FLOAT ",
                                "CHAR(7) COLLATE Latin1_General_CI_AS ",
                                "VARCHAR(7) COLLATE Latin1_General_CI_AS ",
                                "VARCHAR(MAX) COLLATE Latin1_General_CI_AS "};
    // The index serves as the type code throughout, so the order of the list is part of the
    // contract: moving an entry would change the meaning of stored codes.
    for (int i = 0; i < nCount; ++i)
    {
        const SDbColumnTypeInfo& info = pTypes[i];
        EXPECT_EQ(info.type, i) << info.pszId << ": the codes are the positions of the list";
        EXPECT_EQ(DbFindColumnType(info.type), &info);
        CDbTable table;
        table.AddColumn("X", info.type, true, 7, false);
        const CDbColumn& column = table.GetColumn(0);
        EXPECT_STREQ(column.GetTypeText().GetString(), tsql[i]) << info.pszId;
        // A type with a positive width of its own keeps it and ignores the 7 passed to AddColumn;
        // the others take the 7.
        EXPECT_EQ(column.nWidth, info.nWidth > 0 ? info.nWidth : 7) << info.pszId;
        EXPECT_NE(info.pszSqlite[0], '\0');
        EXPECT_NE(info.pszPostgres[0], '\0');
    }
    // One past the last code and one before the first: both give a null pointer instead of a
    // neighbouring entry.
    EXPECT_EQ(DbFindColumnType(nCount), nullptr);
    EXPECT_EQ(DbFindColumnType(-1), nullptr);
}

// A table of every type, nullable and not, with a last BIT column.
void DefineAllTypes(CDbTable& table)
{
    table.AddColumn("Id", DBCOL_INT, false, -1, false);
    table.AddColumn("Maybe", DBCOL_INT, true, -1, false);
    table.AddColumn("Ratio", DBCOL_FLOAT, false, -1, false);
    table.AddColumn("Code", DBCOL_CHAR, false, 6, false);
    table.AddColumn("Name", DBCOL_VARCHAR, true, 40, false);
    table.AddColumn("Text", DBCOL_VARCHAR_MAX, false, -1, false);
    // Kept last so that reading the final field of a row is tested with the shortest type, two
    // bytes with its length byte.
    table.AddColumn("Flag", DBCOL_BIT, false, -1, false);
}

// Derives each value from the row number, so ExpectAllTypes can recompute them without a stored
// copy. The two functions and DefineAllTypes must change together.
void WriteAllTypes(CDbTable& table, int nRows)
{
    for (int i = 0; i < nRows; ++i)
    {
        CStdString name;
        // Holds a byte beyond ASCII, a semicolon and both kinds of quotes, which must come through
        // the file unchanged.
        name.Format("name %d \xE9;'\"", i);
        // Lengths run from 0 to 96 and start again, so rows have uneven sizes and their borders
        // fall at many different places in a buffer or window.
        const CStdString text(CStdString::Repeat('t', i % 97));
        // The second argument makes the field NULL when true: Maybe in rows 0, 3, 6 and so on,
        // Name in rows 0, 5, 10. Quarters are exact in binary, so the ratios can later be compared
        // with EXPECT_EQ.
        CDbField id(i), maybe(i * 7, i % 3 == 0), ratio(i / 4.0), code("C"), nameField(&name, i % 5 == 0),
            textField(&text), flag(i % 2 == 1);
        // The count and the order of the pointers must match the columns of DefineAllTypes.
        ASSERT_TRUE(table.SetValues(7, &id, &maybe, &ratio, &code, &nameField, &textField, &flag));
    }
}

void ExpectAllTypes(const CDbFieldPtrArray& rows, int nRows)
{
    // A failed ASSERT leaves only this function, not the calling test; here it keeps the loop from
    // asking for rows that are not there.
    ASSERT_EQ(rows.GetRowCount(), nRows);
    for (int i = 0; i < nRows; ++i)
    {
        const CDbField* row = rows.GetRow(i);
        EXPECT_EQ(row[0].GetInt(), i);
        EXPECT_EQ(row[1].IsNull(), i % 3 == 0);
        if (i % 3 != 0)
        {
            EXPECT_EQ(row[1].GetInt(), i * 7);
        }
        EXPECT_EQ(row[2].GetDouble(), i / 4.0);
        // "C" comes back as six characters, because CHAR(6) is padded with blanks in the file and
        // the padding is not removed on reading.
        EXPECT_STREQ(row[3].GetString(), "C     ");
        EXPECT_EQ(row[4].IsNull(), i % 5 == 0);
        if (i % 5 != 0)
        {
            EXPECT_EQ(std::string(row[4].GetString()), "name " + std::to_string(i) + " \xE9;'\"");
        }
        EXPECT_EQ(row[5].GetStringLength(), i % 97);
        // The type is asserted first, so that a field left empty at the end of a row is not
        // mistaken for false.
        ASSERT_EQ(row[6].GetType(), DBFIELD_BOOL);
        EXPECT_EQ(row[6].GetBool(), i % 2 == 1) << "the last field, a BIT, of row " << i;
    }
}

TEST(DbTableFile, TheFileIsTheSameWhateverTheWriteBufferSize)
{
    migrix_test::TempDir temp("migrix-db-");
    Bytes files[2];
    // The smallest row takes 33 bytes, so with 16 no row fits the buffer, while 1000000 holds all
    // 500 rows at once.
    const int sizes[] = {16, 1000000};
    for (int k = 0; k < 2; ++k)
    {
        const CStdPath dir(temp.File("b" + std::to_string(k) + "/"), true);
        std::filesystem::create_directories(temp / ("b" + std::to_string(k)));
        CDbTable table;
        ASSERT_TRUE(table.Create("Tbl_All", dir, sizes[k]));
        DefineAllTypes(table);
        WriteAllTypes(table, 500);
        table.Close();
        files[k] = ReadBytes(table.GetPath());
    }
    // Two empty files would be equal as well. Row 0 is the smallest possible, 4 + 1 + 8 + 8 + 2 +
    // 8 + 2 = 33 bytes, so 500 rows make at least 16500.
    EXPECT_GT(files[0].size(), 16000u);
    EXPECT_EQ(files[0], files[1]);
}

TEST(DbTableFile, RowsReadBackAreThoseWrittenWhateverTheWindowAlsoPastAMegabyte)
{
    migrix_test::TempDir temp("migrix-db-");
    CDbTable table;
    ASSERT_TRUE(table.Create("Tbl_All", CStdPath(temp.File(""), true), 1000000));
    DefineAllTypes(table);
    const int nRows = 12000;
    WriteAllTypes(table, nRows);
    table.Close();
    // Makes sure that the file really is larger than the 1000000-byte write buffer, so that the
    // buffer was emptied in the middle of the table.
    ASSERT_GT(std::filesystem::file_size(temp / "Tbl_All.bin"), 1000000u);
    // A window of 7 bytes is smaller than any row and even than one FLOAT, so single values have
    // to be put together across refills.
    for (int nWindow : {7, 1000, DB_READ_WINDOW})
    {
        CDbFieldPtrArray rows;
        ASSERT_TRUE(table.ReadAllRows(rows, nWindow)) << nWindow;
        ExpectAllTypes(rows, nRows);
    }
    // A selection puts the chosen columns in its order; a row hint too small
    // makes the matrix grow.
    CStdArray<int> selection;
    // Column 6, Flag, becomes field 0 and column 0, Id, becomes field 1. The last row is 11999, an
    // odd number, so its flag is true.
    selection.Add(6);
    selection.Add(0);
    CDbFieldPtrArray two;
    ASSERT_TRUE(table.ReadRows(two, selection, 3));
    ASSERT_EQ(two.GetRowCount(), nRows);
    EXPECT_EQ(two.GetValuesPerRow(), 2);
    EXPECT_EQ(two.GetRow(nRows - 1)[1].GetInt(), nRows - 1);
    EXPECT_TRUE(two.GetRow(nRows - 1)[0].GetBool());
}

TEST(DbTableFile, ARowLargerThanTheReadWindowIsReadBack)
{
    migrix_test::TempDir temp("migrix-db-");
    CDbTable table;
    ASSERT_TRUE(table.Create("Tbl_Big", CStdPath(temp.File(""), true), 1000));
    table.AddColumn("Before", DBCOL_INT, false, -1, false);
    table.AddColumn("Text", DBCOL_VARCHAR_MAX, false, -1, false);
    table.AddColumn("After", DBCOL_INT, false, -1, false);
    // One text is 1500 times the size of the write buffer, so this row tests the writing of
    // oversized values along with the reading.
    const CStdString big(CStdString::Repeat('b', 1500000));
    for (int i = 0; i < 3; ++i)
    {
        // The integers on both sides of the text reveal a wrong length or position: After would
        // not be -i, or the next row would start with a wrong Before.
        CDbField before(i), text(&big), after(-i);
        ASSERT_TRUE(table.SetValues(3, &before, &text, &after));
    }
    table.Close();
    CDbFieldPtrArray rows;
    ASSERT_TRUE(table.ReadAllRows(rows));
    ASSERT_EQ(rows.GetRowCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(rows.GetRow(i)[0].GetInt(), i);
        EXPECT_EQ(rows.GetRow(i)[1].GetStringLength(), 1500000);
        EXPECT_EQ(rows.GetRow(i)[2].GetInt(), -i);
    }
}

TEST(DbTableFile, AnEmptyFileLeavesTheOutputAsItWasAndACutRowCountsWithEmptyFields)
{
    migrix_test::TempDir temp("migrix-db-");
    CDbTable table;
    ASSERT_TRUE(table.Create("Tbl_Two", CStdPath(temp.File(""), true), 100));
    table.AddColumn("A", DBCOL_INT, false, -1, false);
    table.AddColumn("B", DBCOL_VARCHAR, false, 10, false);
    table.Close();
    CDbFieldPtrArray rows;
    // Deliberately unlike the table, one value per row instead of two columns, so the two rows
    // found afterwards can only be these.
    rows.Allocate(2, 1);
    ASSERT_TRUE(table.ReadAllRows(rows));
    EXPECT_EQ(rows.GetRowCount(), 2) << "an empty file leaves the output";

    // One whole row and a row cut inside its text.
    migrix_test::WriteBytes(temp / "Tbl_Two.bin", std::string_view("\x01\0\0\0\x02\0hi\x02\0\0\0\x05\0ab", 16));
    // The 16 bytes are two rows of 8. The first is 1, length 2, "hi"; the second is 2, length 5,
    // but only "ab" follows. The cut row still counts and the call succeeds: its integer is kept,
    // while the incomplete text gives an empty field rather than a shortened one.
    ASSERT_TRUE(table.ReadAllRows(rows));
    ASSERT_EQ(rows.GetRowCount(), 2);
    EXPECT_STREQ(rows.GetRow(0)[1].GetString(), "hi");
    EXPECT_EQ(rows.GetRow(1)[0].GetInt(), 2);
    EXPECT_EQ(rows.GetRow(1)[1].GetType(), DBFIELD_NONE);

    // The reader itself tells a cut row from a whole one, a difference the two calls that read a
    // whole table do not pass on as a failure.
    CDbTableReader reader;
    ASSERT_TRUE(reader.Open(table, table.GetPath()));
    CDbField fields[2];
    EXPECT_EQ(reader.ReadRow(fields), CDbTableReader::READ_ROW);
    EXPECT_EQ(reader.ReadRow(fields), CDbTableReader::READ_CUT);

    // Row by row, in the selection's order: the same rows, the cut one with
    // its missing field empty, not left over from the row before.
    CStdArray<int> selection;
    selection.Add(1);
    selection.Add(0);
    std::vector<std::pair<std::string, int>> each;
    // With the selection 1, 0 the text is f[0] and the integer f[1]. The type is tested before
    // GetString because the cut row has no text there, and the values are copied out during the
    // call.
    ASSERT_TRUE(table.ReadEachRow(selection, [&](const CDbField* f) {
        each.emplace_back(f[0].GetType() == DBFIELD_NONE ? "<none>" : f[0].GetString(), f[1].GetInt());
    }));
    EXPECT_EQ(each, (std::vector<std::pair<std::string, int>>{{"hi", 1}, {"<none>", 2}}));
    migrix_test::WriteBytes(temp / "Tbl_Two.bin", std::string_view());
    each.clear();
    ASSERT_TRUE(table.ReadEachRow(selection, [&](const CDbField*) { each.emplace_back("", 0); }));
    EXPECT_TRUE(each.empty()) << "an empty file hands over no row";
}

TEST(DbTableFile, UpdateIntOverwritesOneValueOfAFixedWidthTable)
{
    migrix_test::TempDir temp("migrix-db-");
    CDbTable table;
    ASSERT_TRUE(table.Create("Tbl_Fixed", CStdPath(temp.File(""), true), 100));
    // All three columns have a fixed width, which makes the position of a value computable: 2 + 5
    // + 4 = 11 bytes per row, so Count of row 2 lies at byte 2 * 11 + 7 = 29.
    table.AddColumn("Flag", DBCOL_BIT, false, -1, false);
    table.AddColumn("Code", DBCOL_CHAR, false, 3, false);
    table.AddColumn("Count", DBCOL_INT, false, -1, false);
    for (int i = 0; i < 4; ++i)
    {
        CDbField flag(true), code("ab"), count(i);
        ASSERT_TRUE(table.SetValues(3, &flag, &code, &count));
    }
    // The arguments are row, column and value, counted from 0. The four rows take 44 bytes and the
    // write buffer has 100, so the update comes before the buffer has filled up and before the
    // table is closed.
    EXPECT_TRUE(table.UpdateInt(2, 2, 77));
    EXPECT_FALSE(table.UpdateInt(0, 3, 1)) << "no such column";
    table.Close();
    CDbFieldPtrArray rows;
    ASSERT_TRUE(table.ReadAllRows(rows));
    ASSERT_EQ(rows.GetRowCount(), 4);
    // The rows on both sides are checked as well, since a wrong offset would damage one of them.
    EXPECT_EQ(rows.GetRow(1)[2].GetInt(), 1);
    EXPECT_EQ(rows.GetRow(2)[2].GetInt(), 77);
    EXPECT_EQ(rows.GetRow(3)[2].GetInt(), 3);

    CDbTable withText = table;
    withText.AddColumn("Name", DBCOL_VARCHAR, false, 5, false);
    // The mode "r+b" opens the existing file for reading and writing without emptying it. Column 2
    // is still the INT that could be updated above, so the refusal is due to the added VARCHAR
    // alone.
    ASSERT_TRUE(withText.Open(100, "r+b"));
    EXPECT_FALSE(withText.UpdateInt(0, 2, 1)) << "a VARCHAR column makes the rows uneven";
}

// ---- the row matrix -----------------------------------------------------------------------------------

int CompareFirstIntDescending(const void* a, const void* b)
{
    const int x = CDbFieldPtrArray::RowOf(a)[0].GetInt();
    const int y = CDbFieldPtrArray::RowOf(b)[0].GetInt();
    return x < y ? 1 : x > y ? -1 : 0;
}

TEST(DbFieldPtrArray, GrowingKeepsTheValuesAndSortOrderLeavesTheRowsInPlace)
{
    CDbFieldPtrArray rows;
    ASSERT_EQ(rows.Allocate(3, 2), 0);
    for (int i = 0; i < 3; ++i)
    {
        rows.GetRow(i)[0].SetInt(i * 10);
        rows.GetRow(i)[1].SetString(std::to_string(i).c_str());
    }
    // Success is 0, and the three old rows keep their values, texts included. The two added rows
    // start with empty fields, which are filled below before the sort reads them.
    ASSERT_EQ(rows.Resize(5), 0);
    EXPECT_EQ(rows.GetRow(2)[0].GetInt(), 20);
    EXPECT_STREQ(rows.GetRow(1)[1].GetString(), "1");
    EXPECT_EQ(rows.GetRow(4)[0].GetType(), DBFIELD_NONE);
    rows.GetRow(3)[0].SetInt(15);
    rows.GetRow(4)[0].SetInt(-1);
    // A negative size is refused with the code 3 and changes nothing: the order below still covers
    // five rows.
    EXPECT_EQ(rows.Resize(-1), 3);
    CStdArray<int> order;
    rows.SortOrder(order, CompareFirstIntDescending);
    ASSERT_EQ(order.GetSize(), 5);
    // The first fields of rows 0 to 4 are 0, 10, 20, 15 and -1; in descending order that is 20,
    // 15, 10, 0, -1, hence the rows 2, 3, 1, 0, 4.
    const int expected[] = {2, 3, 1, 0, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(order[i], expected[i]);
    // Row 0 still holds its 0, although the order puts it fourth: SortOrder returns row numbers
    // and moves no row.
    EXPECT_EQ(rows.GetRow(0)[0].GetInt(), 0);
    // Shrinking drops rows from the end, so rows 0 and 1 remain with their texts.
    ASSERT_EQ(rows.Resize(2), 0);
    EXPECT_EQ(rows.GetRowCount(), 2);
    EXPECT_STREQ(rows.GetRow(1)[1].GetString(), "1");
}

} // namespace
