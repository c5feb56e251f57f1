// Groups whose items a copybook holds, converted through the client program
// and compiled against the stub of the runtime: such a group is a field of
// the copybook's class, and a table of that class when the group occurs, so
// that a subscript picks one of its records.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

TEST(CobolJavaCopybookTable, AGroupThatOccursIsATableOfItsCopybooksClass)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // A table, a table inside a table, and a group that does not occur.
    const cobol_java_test::SProgram program = cobol_java_test::Program("TBLCPY",
                                                                       "01 WS-T.\n"
                                                                       "    05 WS-E OCCURS 3.\n"
                                                                       "        COPY CPYB.\n"
                                                                       "01 WS-M.\n"
                                                                       "    05 WS-R OCCURS 2.\n"
                                                                       "        10 WS-C OCCURS 4.\n"
                                                                       "            COPY CPYB.\n"
                                                                       "01 WS-G.\n"
                                                                       "    05 WS-ONE.\n"
                                                                       "        COPY CPYB.\n",
                                                                       "MOVE 'A' TO CB-NAME OF WS-E (2)\n"
                                                                       "MOVE 7 TO CB-QTY OF WS-E (3)\n"
                                                                       "MOVE 'B' TO CB-NAME OF WS-C (1, 2)\n"
                                                                       "MOVE 'C' TO CB-NAME OF WS-ONE\n"
                                                                       "DISPLAY CB-NAME OF WS-E (2)\n"
                                                                       "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {program}, {{"CPYB.cpy", "               15 CB-NAME PIC X(5).\n               15 CB-QTY PIC 9(3).\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const auto data = conversion.java.find("TblcpyData.java");
    ASSERT_NE(data, conversion.java.end()) << conversion.run.out;
    const std::vector<std::string> fields = cobol_java_test::TrimmedLines(data->second);
    for (const char* expected : {"@Count(3) nl.hollowbrook.field.FieldArrayRecord<Cpyb> wsE;",
                                 "@Count(4) nl.hollowbrook.field.FieldArrayRecord<Cpyb> wsC;",
                                 "@Count(2) nl.hollowbrook.field.FieldArrayRecord<WsR> wsR;", "Cpyb wsOne;"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(fields, expected)) << expected << "\n" << data->second;
    const std::vector<std::string> code = cobol_java_test::TrimmedLines(conversion.Class("TBLCPY"));
    for (const char* expected : {"wsT.wsE.at(2).cbName.mset(\"A\");", "wsT.wsE.at(3).cbQty.mset(7);",
                                 "wsM.wsR.at(1).wsC.at(2).cbName.mset(\"B\");", "wsG.wsOne.cbName.mset(\"C\");"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(code, expected)) << expected << "\n" << conversion.Class("TBLCPY");
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
