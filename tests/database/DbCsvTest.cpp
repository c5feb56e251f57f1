// CSV texts: quoting that every text survives, and the header of an upload.
#include "database/DbCsv.h"

#include <gtest/gtest.h>

namespace {

// The twelve texts go out twice, first as the fields of one record and then as a record each, and
// are parsed back from one joined text. That tries every text both beside separators and alone on
// its line.
TEST(DbCsv, EveryTextMakesTheRoundTrip)
{
    const char* const texts[] = {"plain",    "",        "semi;colon", "say \"hi\"", "\"", "two\nlines",
                                 "cr\r\nlf", " blank ", "it's",       "caf\xE9",    ";",  "a;\"b\";c"};
    NDbCsv::CRecord record;
    for (const char* pszText : texts)
        record.Add(pszText);
    CStdString text = NDbCsv::Line(record);
    for (const char* pszText : texts)
    {
        NDbCsv::CRecord single;
        single.Add(pszText);
        text += NDbCsv::Line(single);
    }
    NDbCsv::CRecords records;
    CStdString error;
    ASSERT_TRUE(NDbCsv::Parse(text, records, error)) << error.GetString();
    const int nTexts = static_cast<int>(std::size(texts));
    // The count is 1 + 12 = 13. Blank lines are skipped in reading, so the record that holds only
    // the empty text must be written as something other than a blank line, or one record would be
    // lost.
    ASSERT_EQ(records.GetSize(), 1 + nTexts) << "a record of one empty field is no blank line";
    ASSERT_EQ(records[0].GetSize(), nTexts);
    for (int i = 0; i < nTexts; ++i)
    {
        EXPECT_STREQ(records[0][i].GetString(), texts[i]) << i;
        ASSERT_EQ(records[1 + i].GetSize(), 1);
        EXPECT_STREQ(records[1 + i][0].GetString(), texts[i]) << i;
    }
    // Quotes are put only around a field that needs them, here for the separator.
    EXPECT_STREQ(NDbCsv::Field("plain").GetString(), "plain");
    EXPECT_STREQ(NDbCsv::Field("a;b").GetString(), "\"a;b\"");
}

TEST(DbCsv, CrlfAndBlankLinesAreReadAndAnOpenQuoteIsRefused)
{
    NDbCsv::CRecords records;
    CStdString error;
    ASSERT_TRUE(NDbCsv::Parse("a;b\r\n\r\n1;2\r\n", records, error));
    // The empty line between the two records gives no record, and the carriage returns do not end
    // up in the values.
    ASSERT_EQ(records.GetSize(), 2);
    EXPECT_STREQ(records[1][1].GetString(), "2");
    EXPECT_FALSE(NDbCsv::Parse("a;b\n\"open;\n2\n", records, error));
    // The error gives the line where the quote opens, not the end of the text where the parser
    // finds it still open; the semicolon and the line break after it belong to the field.
    EXPECT_STREQ(error.GetString(), "the quote opened in line 2 is not closed");
}

TEST(DbCsv, AnUploadsHeaderNamesColumnsOfTheFixedTypes)
{
    NDbCsv::CRecord header;
    // Each header field is a name, a colon and a type; the type's case does not matter, as "int"
    // shows.
    for (const char* pszColumn :
         {"Name:VARCHAR(20)", "Total:int", "Share:FLOAT", "Done:BIT", "Code:CHAR(3)", "Notes:VARCHAR(MAX)"})
        header.Add(pszColumn);
    CDbTable table;
    CStdString error;
    // The path is passed for the error messages, as the refused header at the end shows.
    ASSERT_TRUE(NDbCsv::ParseHeader(header, "Counts", "D:\\Counts.csv", table, error)) << error.GetString();
    ASSERT_EQ(table.GetColumnCount(), 6);
    const int types[] = {DBCOL_VARCHAR, DBCOL_INT, DBCOL_FLOAT, DBCOL_BIT, DBCOL_CHAR, DBCOL_VARCHAR_MAX};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(table.GetColumn(i).nType, types[i]) << i;
        // Every column takes NULL, which is what lets an empty number below be converted.
        EXPECT_TRUE(table.GetColumn(i).bNullable);
    }
    EXPECT_STREQ(table.GetColumn(0).strName.GetString(), "Name");
    EXPECT_EQ(table.GetColumn(0).nSize, 20);

    NDbCsv::CRecord record;
    for (const char* pszValue : {"x", "", "1e3", "true", "ab", "long"})
        record.Add(pszValue);
    // One field for each of the table's six columns, in their order.
    CDbField fields[6];
    ASSERT_TRUE(NDbCsv::ConvertRecord(table, record, fields, error)) << error.GetString();
    EXPECT_TRUE(fields[1].IsNull()) << "an empty number is NULL";
    EXPECT_EQ(fields[2].GetDouble(), 1000.0);
    EXPECT_TRUE(fields[3].GetBool());
    // One bad value refuses the whole record. The error quotes the value, the type and the
    // column's name.
    record[1] = "12x";
    EXPECT_FALSE(NDbCsv::ConvertRecord(table, record, fields, error));
    EXPECT_STREQ(error.GetString(), "'12x' is not of the type INT (column Total)");
    record.Add("one too many");
    EXPECT_FALSE(NDbCsv::ConvertRecord(table, record, fields, error));

    NDbCsv::CRecord bad;
    // DATE is none of the types an upload knows. The error counts columns from 1, so the first
    // field is column 1, and it names the CSV file.
    bad.Add("Name:DATE");
    EXPECT_FALSE(NDbCsv::ParseHeader(bad, "T", "D:\\T.csv", table, error));
    EXPECT_NE(error.Find("Column 1 in CSV 'D:\\T.csv'"), -1) << error.GetString();
}

} // namespace
