// INSERT of a whole DCLGEN record through the client program: the record
// is an entity of its table and the runtime inserts it column by column,
// so the statement passes the record, not one marker for the whole row.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

const char* const kDclgen = "      * DCLGEN TABLE(SHOP.ITEM)\n"
                            "           EXEC SQL DECLARE SHOP.ITEM TABLE\n"
                            "           ( ITEM_ID      CHAR(8) NOT NULL,\n"
                            "             QTY          SMALLINT\n"
                            "           ) END-EXEC.\n"
                            "       01  DCLITEM.\n"
                            "           10 ITEM-ID              PIC X(8).\n"
                            "           10 QTY                  PIC S9(4) USAGE COMP.\n";

// The record's own table gives insertRecord(record); another table is
// named first; an indicator array goes last; two values, or a column list,
// keep the generic statement with a marker per host variable.
TEST(CobolJavaSqlInsertRecord, ARecordIsInsertedByItsEntityAndAnotherTableIsNamed)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program(
        "INSREC",
        "    EXEC SQL INCLUDE SQLCA END-EXEC.\n    EXEC SQL INCLUDE DCLITEMS END-EXEC.\n"
        "01  WS-INDS.\n    05 WS-IND PIC S9(4) COMP OCCURS 2 TIMES.\n",
        "EXEC SQL INSERT INTO ITEM VALUES (:DCLITEM) END-EXEC\n"
        "EXEC SQL\n    INSERT INTO SHOP.ITEM_COPY\n       VALUES (:DCLITEM :WS-INDS)\nEND-EXEC\n"
        "EXEC SQL INSERT INTO ITEM VALUES (:ITEM-ID, :QTY) END-EXEC\n"
        "EXEC SQL INSERT INTO ITEM (QTY) VALUES (:QTY) END-EXEC\n"
        "STOP RUN.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program}, {{"DCLITEMS.cpy", kDclgen}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string body = cobol_java_test::MethodBody(conversion.Class("INSREC"), "mainPara");
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(body);
    for (const char* expected :
         {"insertRecord(dclitems.dclitem);", "insertRecord(\"SHOP.ITEM_COPY\", dclitems.dclitem, wsInds);",
          "sql(\"INSERT INTO ITEM VALUES (?, ?)\").bind(dclitems.dclitem.itemId).bind(dclitems.dclitem.qty).execute();",
          "sql(\"INSERT INTO ITEM (QTY) VALUES (?)\").bind(dclitems.dclitem.qty).execute();"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << body;
    EXPECT_EQ(body.find("VALUES (?)\").bind(dclitems.dclitem)"), std::string::npos) << body;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
