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

// A copybook whose group stands at its top and holds nothing but a nested
// COPY: a record (level 01), a group and a table copied under a record of
// the program. Each group is a field of the nested copybook's class in its
// own copybook's class, the program reaches the items through it, and the
// program prints what GnuCOBOL prints.
TEST(CobolJavaCopybookTable, AGroupAtTheTopOfACopybookHoldingANestedCopyIsDeclared)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const std::vector<std::pair<std::string, std::string>> copybooks = {
        {"CPYB.cpy", "           05 CB-Z PIC 9(4).\n"},
        {"CPYC.cpy", "               10 CC-Z PIC 9(4).\n"},
        {"CPYN3.cpy", "       01 CN-REC.\n           COPY CPYB.\n"},
        {"CPYN4.cpy", "           05 CN-G.\n               COPY CPYC.\n"},
        {"CPYN5.cpy", "           05 CN-E OCCURS 3.\n               COPY CPYC.\n"},
        {"CPYN6.cpy", "       01 CM-REC.\n           05 CM-A PIC X(2).\n           COPY CPYB.\n"}};
    const cobol_java_test::SProgram program = cobol_java_test::Program(
        "NESTCPY", "COPY CPYN3.\n01 WS-R.\n    COPY CPYN4.\n01 WS-T.\n    COPY CPYN5.\nCOPY CPYN6.",
        "MOVE 6 TO CB-Z OF CN-REC\nMOVE 7 TO CC-Z OF CN-G\nMOVE 8 TO CC-Z OF CN-E (2)\n"
        "MOVE 9 TO CB-Z OF CM-REC\n"
        "DISPLAY CB-Z OF CN-REC ' ' CC-Z OF CN-G ' ' CC-Z OF CN-E (2)\n    ' ' CB-Z OF CM-REC\n"
        "STOP RUN.");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program}, copybooks);
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("not converted"), std::string::npos) << conversion.run.out;
    if (cobol_java_test::HaveCobc())
    {
        EXPECT_EQ(cobol_java_test::CobcOutput(temp, program, copybooks), "0006 0007 0008 0009\n");
    }
    const std::filesystem::path includes =
        temp / "samples" / "portfolio" / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "includes";
    const struct
    {
        const char* file;
        const char* field;
    } fields[] = {{"Cpyn3.java", "public Cpyb cnRec;"},
                  {"Cpyn4.java", "public Cpyc cnG;"},
                  {"Cpyn5.java", "@Count(3) public nl.hollowbrook.field.FieldArrayRecord<Cpyc> cnE;"},
                  {"Cpyn6.java", "public Cpyb cpyb;"}};
    for (const auto& f : fields)
    {
        const std::string text = migrix_test::ReadBytes(includes / f.file);
        EXPECT_TRUE(cobol_java_test::ContainsLine(cobol_java_test::TrimmedLines(text), f.field))
            << f.file << ": " << f.field << "\n"
            << text;
    }
    const std::vector<std::string> code = cobol_java_test::TrimmedLines(conversion.Class("NESTCPY"));
    for (const char* expected : {"Cpyb cnRec;", "cnRec.cbZ.mset(6);", "wsR.cnG.ccZ.mset(7);",
                                 "wsT.cnE.at(2).ccZ.mset(8);", "cmRec.cpyb.cbZ.mset(9);"})
        EXPECT_TRUE(cobol_java_test::ContainsLine(code, expected)) << expected << "\n" << conversion.Class("NESTCPY");
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
