// The create and index texts of a table, as "create.sql" and "indices.sql"
// hold them.
#include "database/DbTable.h"

#include <gtest/gtest.h>

namespace {

// Builds small tables through AddColumn, SetPrimaryKey and the index calls, then compares the
// generated SQL as whole strings, so a changed space, line break or clause order fails. Columns
// are added first, and keys and indexes then refer to them by bare name; the scripts put Fld_
// before that name but print the table name as given. What a key or index call does shows up
// either in the create script or in the index script, which is why the script tests read both.
TEST(DbTableScript, TheWordsTableHasItsSixLineCreateText)
{
    CDbTable table;
    table.SetName("Tbl_Words");
    table.AddColumn("WordId", DBCOL_INT, false, -1, false);
    table.AddColumn("Word", DBCOL_VARCHAR, false, 80, false);
    table.SetPrimaryKey("WordId", true);
    EXPECT_STREQ(table.GetCreateScript().GetString(), "CREATE TABLE Tbl_Words(\n"
                                                      "   Fld_WordId INT NOT NULL PRIMARY KEY,\n"
                                                      "   Fld_Word VARCHAR(80) COLLATE Latin1_General_CI_AS NOT NULL\n"
                                                      ")\n"
                                                      "GO\n\n");
    EXPECT_STREQ(table.GetIndexScript().GetString(), "") << "an inline key and no index";
}

TEST(DbTableScript, AnIndexIsNamedByItsFieldsAndItsBlockIsFourLines)
{
    CDbTable table;
    table.SetName("Tbl_Objects");
    table.AddColumn("SymId", DBCOL_INT, false, -1, false);
    table.AddColumn("SrcId", DBCOL_INT, false, -1, false);
    // The result is the position of the new index, 0 for the first, and GetIndex takes that same
    // position.
    EXPECT_EQ(table.AddIndex(DBINDEX_NONCLUSTERED, {"SymId", "SrcId"}), 0);
    EXPECT_STREQ(table.GetIndex(0).strName.GetString(), "Ix_SymIdSrcId");
    EXPECT_STREQ(table.GetIndexScript().GetString(),
                 "-- Begin Index: Tbl_Objects (Ix_SymIdSrcId)\n"
                 "CREATE NONCLUSTERED INDEX Ix_SymIdSrcId ON Tbl_Objects(Fld_SymId, Fld_SrcId) WITH (PAD_INDEX = ON, "
                 "FILLFACTOR = 100, STATISTICS_NORECOMPUTE = ON, SORT_IN_TEMPDB = ON)\n"
                 "-- End Index Tbl_Objects (Ix_SymIdSrcId)\n\n");
}

TEST(DbTableScript, AKeyOutsideTheColumnTextGoesIntoTheConstraintBlock)
{
    CDbTable table;
    table.SetName("Tbl_Tokens");
    table.AddColumn("SrcId", DBCOL_INT, false, -1, false);
    table.AddColumn("ExpIndex", DBCOL_INT, false, -1, false);
    table.AddColumn("Type", DBCOL_INT, false, -1, false);
    // The last argument asks for IDENTITY(1,1), the third allows NULL, and a length of -1 means
    // the type carries none.
    table.AddColumn("DtId", DBCOL_INT, false, -1, true);
    table.SetPrimaryKey("SrcId", false);
    // Calls with false add up to one composite key: SrcId and DtId end in the same constraint, and
    // the column text stays free of PRIMARY KEY.
    table.SetPrimaryKey("DtId", false);
    // A name that matches no column is ignored and leaves no trace in either script.
    table.SetPrimaryKey("Nothing", false);
    // The first argument is the key field and the list goes into INCLUDE, yet the index name is
    // built from all three fields.
    table.AddIndexInclude("SrcId", {"ExpIndex", "Type"});
    table.AddIndex(DBINDEX_UNIQUE, {"Type"});
    table.AddIndex(7, {"Type"});
    EXPECT_STREQ(table.GetCreateScript().GetString(),
                 "CREATE TABLE Tbl_Tokens(\n   Fld_SrcId INT NOT NULL,\n   Fld_ExpIndex INT NOT NULL,\n"
                 "   Fld_Type INT NOT NULL,\n   Fld_DtId INT IDENTITY(1,1) NOT NULL\n)\nGO\n\n");
    // The primary key block comes first, then the indexes in the order they were added; two on the
    // same field both appear, under the same name.
    EXPECT_STREQ(table.GetIndexScript().GetString(),
                 "-- Begin Primary Index: Tbl_Tokens\n"
                 "ALTER TABLE Tbl_Tokens WITH NOCHECK ADD\n"
                 "CONSTRAINT Pk_Tbl_Tokens PRIMARY KEY CLUSTERED(Fld_SrcId, Fld_DtId) WITH FILLFACTOR = 100\n"
                 "-- End Primary Index Tbl_Tokens\n\n"
                 "-- Begin Index: Tbl_Tokens (Ix_SrcIdExpIndexType)\n"
                 "CREATE NONCLUSTERED INDEX Ix_SrcIdExpIndexType ON Tbl_Tokens(Fld_SrcId) INCLUDE (Fld_ExpIndex, "
                 "Fld_Type) WITH (PAD_INDEX = ON, FILLFACTOR = 100, STATISTICS_NORECOMPUTE = ON, "
                 "SORT_IN_TEMPDB = ON)\n"
                 "-- End Index Tbl_Tokens (Ix_SrcIdExpIndexType)\n\n"
                 "-- Begin Index: Tbl_Tokens (Ix_Type)\n"
                 "CREATE UNIQUE INDEX Ix_Type ON Tbl_Tokens(Fld_Type) WITH (PAD_INDEX = ON, FILLFACTOR = 100, "
                 "STATISTICS_NORECOMPUTE = ON, SORT_IN_TEMPDB = ON)\n"
                 "-- End Index Tbl_Tokens (Ix_Type)\n\n"
                 "-- Begin Index: Tbl_Tokens (Ix_Type)\n"
                 "CREATE CLUSTERED INDEX Ix_Type ON Tbl_Tokens(Fld_Type) WITH (PAD_INDEX = ON, FILLFACTOR = 100, "
                 "STATISTICS_NORECOMPUTE = ON, SORT_IN_TEMPDB = ON)\n"
                 "-- End Index Tbl_Tokens (Ix_Type)\n\n");
}

TEST(DbTableScript, TheRowEstimateCountsLengthBytesAndExpectedTexts)
{
    CDbTable table;
    table.AddColumn("A", DBCOL_BIT, true, -1, false);      // 1 + 1
    table.AddColumn("B", DBCOL_INT, false, -1, false);     // 4
    table.AddColumn("C", DBCOL_FLOAT, true, -1, false);    // 1 + 8
    table.AddColumn("D", DBCOL_CHAR, false, 10, false);    // 10
    // A variable text counts half its maximum length, rounded down: 51 / 2 = 25.
    table.AddColumn("E", DBCOL_VARCHAR, false, 51, false); // 25
    // Without a maximum length the estimate takes a flat 50000, which outweighs the other 50 bytes
    // of this row.
    table.AddColumn("F", DBCOL_VARCHAR_MAX, false, -1, false);
    EXPECT_EQ(table.EstimateRowSize(), 2 + 4 + 9 + 10 + 25 + 50000);
}

} // namespace
