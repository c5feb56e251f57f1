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

} // namespace
