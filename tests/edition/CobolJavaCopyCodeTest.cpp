// A copybook of procedure code converted through the client program: the
// copybook's class goes into a file of its own, and what the rules could
// not convert in it is reported and kept as comments there, so the file
// still parses.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(CobolJavaCopyCode, WhatACopybooksCodeCannotConvertIsReportedInItsOwnClass)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program("CODEPROG",
                                                                       "01 A PIC 9(3).\n"
                                                                       "01 T1.\n"
                                                                       "   05 T2 OCCURS 2.\n"
                                                                       "      10 T3 OCCURS 2.\n"
                                                                       "         15 Z PIC 9(3) OCCURS 2.\n",
                                                                       "PERFORM COPY-PARA\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:COPY-PARA.\n"
                                                                       "    COPY CODECPY.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"CODECPY.cpy", "           MOVE 1 TO A\n           MOVE Z (2, 1, 1) TO A\n"
                                                       "           MOVE 5 TO NO-SUCH-ITEM.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    std::vector<std::string> files;
    std::string copybook;
    for (const auto& entry : fs::recursive_directory_iterator(temp / "samples" / "portfolio" / "4 - Java Sources"))
    {
        if (entry.path().extension() != ".java")
            continue;
        files.push_back(entry.path().string());
        if (entry.path().stem() == "Codecpy")
            copybook = migrix_test::ReadBytes(entry.path());
    }
    ASSERT_FALSE(copybook.empty()) << conversion.run.out;
    EXPECT_NE(copybook.find("// Not converted (stat::move): MOVE 5 TO NO-SUCH-ITEM"), std::string::npos) << copybook;
    EXPECT_NE(conversion.run.out.find("construct(s) are not converted (stat::move"), std::string::npos)
        << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(files, (temp / "javac").string()), "");
}

// A portfolio whose COPY statements of copybooks not found stand where no
// object follows them in their block (all a paragraph, an inline PERFORM or
// a THEN before ELSE holds, all a copybook that is found holds) is modelled
// file by file and converted to Java that compiles; an ELSE that holds only
// such a COPY is refused, naming the file, the line and the copybook, and
// the other programs are still modelled and converted (the refused one as
// far as it parsed).
TEST(CobolJavaCopyCode, CopiesOfMissingCopybooksWhereverTheyStandLeaveEveryProgramModelled)
{
    migrix_test::TempDir temp;
    const std::string data = "01 A PIC 9 VALUE 0.\n";
    const std::vector<cobol_java_test::SProgram> programs = {
        cobol_java_test::Program(
            "KEPTPARA", data,
            "PERFORM P2\nDISPLAY 'END'\nSTOP RUN.\nPARA:P2.\nCOPY PARCPY.\nPARA:P3.\nDISPLAY 'P3'.\n"),
        cobol_java_test::Program("KEPTLOOP", data, "PERFORM 2 TIMES\n    COPY LOOPCPY.\nEND-PERFORM\nSTOP RUN.\n"),
        cobol_java_test::Program("KEPTTHEN", data,
                                 "IF A = 0\n    COPY THENCPY.\nELSE\n    DISPLAY 'ELSE'\nEND-IF\nSTOP RUN.\n"),
        cobol_java_test::Program("KEPTBOOK", data + "COPY FOUNDK.\n", "DISPLAY A\nSTOP RUN.\n"),
        cobol_java_test::Program("KEPTELSE", data,
                                 "IF A = 0\n    DISPLAY 'THEN'\nELSE\n    COPY ELSECPY.\nEND-IF\nSTOP RUN.\n")};
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, programs, {{"FOUNDK.cpy", "           COPY MISSK.\n"}});
    const std::string& out = conversion.run.out;
    EXPECT_EQ(conversion.run.exitCode, 1) << out;
    EXPECT_EQ(out.find("Fatal ["), std::string::npos) << out;
    EXPECT_NE(out.find("1 of 5 files could not be modelled!"), std::string::npos) << out;
    EXPECT_NE(out.find("COBOL: 4 built, 1 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("COBOL: 5 converted, 0 failed"), std::string::npos) << out;
    EXPECT_NE(out.find("COBOL: MISSK (in batch/KEPTBOOK.cbl)"), std::string::npos) << out;
    EXPECT_NE(out.find("/1.1 - COBOL Programs/batch/KEPTELSE.cbl:12:12: syntax error at 'END-IF' after COPY ELSECPY "
                       "(its copybook was not found)"),
              std::string::npos)
        << out;
    for (const char* program : {"KEPTPARA", "KEPTLOOP", "KEPTTHEN", "KEPTBOOK"})
        EXPECT_FALSE(conversion.Class(program).empty()) << program << "\n" << out;
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
