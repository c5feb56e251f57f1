// Scripts as texts: batches between GO lines, named blocks, and the create
// and index statements read back into definitions.
#include "database/DbScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the batches into standard strings, so that a test can compare the whole list with one
// EXPECT_EQ and a failure prints both lists. The number, the order and the exact text of the
// batches are therefore checked together, line ends included.
std::vector<std::string> Batches(const char* pszScript)
{
    CStdString::CStringArray batches;
    NDbScript::SplitBatches(CStdString(pszScript), batches);
    std::vector<std::string> out;
    for (const CStdString& batch : batches)
        out.emplace_back(batch.GetString());
    return out;
}

using Texts = std::vector<std::string>;

TEST(DbScriptBatches, GoLinesSeparateBatchesButGotoLinesAndTrailingTextDoNotGetLost)
{
    struct SCase
    {
        const char* pszName;
        const char* pszScript;
        Texts expected;
    };
    // The line end before a GO belongs to the batch, while the GO line itself is dropped with its
    // blanks and comment: "A\n  Go  \nB\nGO -- end\n" gives "A\n" and "B\n". Blank text is treated
    // in two ways: between two GO lines it stays as an empty batch, after the last GO it is left
    // out.
    const SCase cases[] = {
        {"GO and go", "A\nGO\nB\ngo\n", {"A\n", "B\n"}},
        {"blanks and a comment around GO", "A\n  Go  \nB\nGO -- end\n", {"A\n", "B\n"}},
        {"a GOTO line is a statement", "IF 1 = 1\nGOTO done\nGO\n", {"IF 1 = 1\nGOTO done\n"}},
        {"GO inside a word", "SELECT GOOD\nGONE\nGO\n", {"SELECT GOOD\nGONE\n"}},
        {"the statement after the last GO runs", "A\nGO\nB\n", {"A\n", "B\n"}},
        {"without any GO the whole text", "CREATE TABLE T(Fld_A INT NULL)", {"CREATE TABLE T(Fld_A INT NULL)"}},
        {"blank text after the last GO is no batch", "A\nGO\n\n  \n", {"A\n"}},
        {"an empty batch between two GOs stays", "GO\nGO\n", {"", ""}},
        {"CRLF line ends", "A\r\nGO\r\nB\r\n", {"A\r\n", "B\r\n"}},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Batches(c.pszScript), c.expected) << c.pszName;
}

TEST(DbScriptBlocks, ABlockRunsFromItsBeginLineToTheNextEndLineCutByOneCharacter)
{
    // Three Begin lines but two blocks: the one without an End line yields nothing, and the lines
    // outside the blocks are skipped. A name loses the closing " --" if it has one. The text
    // starts with the line break of the Begin line and includes the End line short of its last
    // character, so "-- End Views --" arrives as "-- End Views -". ExecuteIndexBlock is fed blocks
    // of this shape in the SQL Server tests.
    const CStdString script("junk before\n"
                            "-- Begin Views --\n"
                            "CREATE VIEW V AS SELECT 1\n"
                            "-- End Views --\n"
                            "between\n"
                            "-- Begin Index: Tbl_Objects (Ix_SrcId)\n"
                            "CREATE INDEX ...\n"
                            "-- End Index Tbl_Objects (Ix_SrcId)\n"
                            "-- Begin Unclosed\nno end\n");
    CStdArray<SDbScriptBlock> blocks;
    NDbScript::SplitBlocks(script, blocks);
    ASSERT_EQ(blocks.GetSize(), 2);
    EXPECT_STREQ(blocks[0].strName.GetString(), "Views");
    EXPECT_STREQ(blocks[0].strText.GetString(), "\nCREATE VIEW V AS SELECT 1\n-- End Views -");
    EXPECT_STREQ(blocks[1].strName.GetString(), "Index: Tbl_Objects (Ix_SrcId)");
    EXPECT_STREQ(blocks[1].strText.GetString(), "\nCREATE INDEX ...\n-- End Index Tbl_Objects (Ix_SrcId");
    // The array still holds the two blocks from above, so this also shows that SplitBlocks empties
    // its output first.
    NDbScript::SplitBlocks(CStdString("no blocks at all\n"), blocks);
    EXPECT_TRUE(blocks.IsEmpty());
}

// A table with every column type, key and index form.
CDbTable SampleTable()
{
    CDbTable table;
    table.SetName("Tbl_Sample");
    table.AddColumn("ObjId", DBCOL_INT, false, -1, false);
    table.AddColumn("DtId", DBCOL_INT, false, -1, true);
    table.AddColumn("Flag", DBCOL_BIT, true, -1, false);
    table.AddColumn("Ratio", DBCOL_FLOAT, false, -1, false);
    table.AddColumn("Code", DBCOL_CHAR, false, 8, false);
    table.AddColumn("Name", DBCOL_VARCHAR, true, 500, false);
    table.AddColumn("Text", DBCOL_VARCHAR_MAX, false, -1, false);
    // The two keys part ways in the scripts: the key block of the index script names DtId alone,
    // so the ObjId key set with true is not found there. The round trip below depends on this
    // split.
    table.SetPrimaryKey("ObjId", true);
    table.SetPrimaryKey("DtId", false);
    // Together with the include form these calls make four indexes, numbered 0 to 3 in the order
    // of the calls. The test below pairs them with the index script's blocks by that number.
    table.AddIndex(DBINDEX_NONCLUSTERED, {"Name", "Code"});
    table.AddIndexInclude("ObjId", {"Ratio", "Flag"});
    table.AddIndex(DBINDEX_UNIQUE, {"Code"});
    table.AddIndex(DBINDEX_CLUSTERED, {"Ratio"});
    return table;
}

TEST(DbScriptStatements, CreateAndIndexTextsReadBackIntoTheSameDefinition)
{
    const CDbTable table = SampleTable();
    CDbTable parsed;
    CStdString error;
    CStdString::CStringArray batches;
    NDbScript::SplitBatches(table.GetCreateScript(), batches);
    ASSERT_EQ(batches.GetSize(), 1);
    ASSERT_TRUE(NDbScript::ParseCreateTable(batches[0], parsed, error)) << error.GetString();
    // Both definitions are compared through the text they generate, so a difference in a column, a
    // type or a key that the create script prints shows up without a check per field.
    EXPECT_STREQ(parsed.GetCreateScript().GetString(), table.GetCreateScript().GetString());
    ASSERT_EQ(parsed.GetColumnCount(), 7);
    EXPECT_TRUE(parsed.GetColumn(1).bIdentity);
    EXPECT_EQ(parsed.GetColumn(6).nType, DBCOL_VARCHAR_MAX);

    CStdArray<SDbScriptBlock> blocks;
    NDbScript::SplitBlocks(table.GetIndexScript(), blocks);
    // One block for the primary key and four for the indexes. The count is asserted because the
    // code below indexes into the array.
    ASSERT_EQ(blocks.GetSize(), 5);
    SDbIndexStatement key;
    ASSERT_TRUE(NDbScript::ParseIndexStatement(blocks[0].strText, key, error)) << error.GetString();
    EXPECT_TRUE(key.bPrimaryKey);
    EXPECT_STREQ(key.strTable.GetString(), "Tbl_Sample");
    ASSERT_EQ(key.index.keys.GetSize(), 1);
    EXPECT_STREQ(key.index.keys[0].GetString(), "DtId");
    // Block 0 was the key, so block i belongs to index i - 1: blocks 1 to 4 are held against
    // indexes 0 to 3.
    for (int i = 1; i < blocks.GetSize(); ++i)
    {
        SDbIndexStatement statement;
        ASSERT_TRUE(NDbScript::ParseIndexStatement(blocks[i].strText, statement, error)) << error.GetString();
        EXPECT_FALSE(statement.bPrimaryKey);
        const CDbIndex& index = table.GetIndex(i - 1);
        EXPECT_STREQ(statement.index.GetCreateText(statement.strTable).GetString(),
                     index.GetCreateText(table.GetName()).GetString());
    }
}

TEST(DbScriptStatements, WhatThisProgramDoesNotWriteIsRefusedWithTheReason)
{
    struct SCase
    {
        const char* pszStatement;
        const char* pszReason;
    };
    // The reason quotes the word at which reading stopped. In "T(Fld_A INT)" a nullability must
    // follow the type, so the ')' is what was found instead; in the PAD_INDEX case the text runs
    // out, which is reported as 'the end'.
    const SCase cases[] = {
        {"CREATE TABLE T(Fld_A DATETIME NULL)", "the type 'DATETIME' is not one of the analysis database"},
        {"CREATE TABLE T(Fld_A INT NULL); DROP TABLE X", "the statement goes on after its end: 'DROP'"},
        {"CREATE TABLE T(Fld_A INT)", "'NULL' expected, found ')'"},
        {"CREATE VIEW V AS SELECT 1", "'TABLE' expected, found 'VIEW'"},
        {"CREATE INDEX Ix_A ON T(A)", "'A' is no column of the analysis database"},
        {"CREATE INDEX Ix_A ON T(Fld_A) WITH (PAD_INDEX = ON", "')' expected, found 'the end'"},
        {"DROP TABLE T", "'CREATE' expected, found 'DROP'"},
    };
    for (const SCase& c : cases)
    {
        // Declared inside the loop, so that a reason left by the case before cannot pass for this
        // one.
        CStdString error;
        CDbTable table;
        SDbIndexStatement index;
        const CStdString statement(c.pszStatement);
        // The || binds tighter than the ?:, so both prefixes lead to the table parser. CREATE VIEW
        // goes there on purpose of the case, to fail at the word TABLE; DROP TABLE matches neither
        // prefix and fails in the index parser at its first word.
        const bool bOk = statement.StartsWith("CREATE TABLE") || statement.StartsWith("CREATE VIEW")
                             ? NDbScript::ParseCreateTable(statement, table, error)
                             : NDbScript::ParseIndexStatement(statement, index, error);
        EXPECT_FALSE(bOk) << c.pszStatement;
        EXPECT_STREQ(error.GetString(), c.pszReason) << c.pszStatement;
    }
    EXPECT_TRUE(NDbScript::IsBlank(CStdString("\n-- a comment only\n  \n")));
    EXPECT_FALSE(NDbScript::IsBlank(CStdString("-- a comment\nSELECT 1")));
}

} // namespace
