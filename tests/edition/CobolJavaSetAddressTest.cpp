// SET with ADDRESS OF through the client program: a pointer receives the
// address of an item, and an item of the linkage section is based on the
// address a pointer holds.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

// SET P TO ADDRESS OF X sets the pointer to the item's address; SET ADDRESS
// OF L TO P (or TO ADDRESS OF X) bases L on that address; several pointers
// each get their statement. TO NULL has no call and stays reported.
TEST(CobolJavaSetAddress, PointersReceiveAddressesAndLinkageItemsAreBasedOnThem)
{
    migrix_test::TempDir temp;
    const std::string text = "       IDENTIFICATION DIVISION.\n"
                             "       PROGRAM-ID. SETADDR.\n"
                             "       DATA DIVISION.\n"
                             "       WORKING-STORAGE SECTION.\n"
                             "       01  WS-A         PIC X(10).\n"
                             "       01  WS-PTR       USAGE POINTER.\n"
                             "       01  WS-PTR2      USAGE POINTER.\n"
                             "       LINKAGE SECTION.\n"
                             "       01  L-REC        PIC X(10).\n"
                             "       PROCEDURE DIVISION.\n"
                             "       MAIN-PARA.\n"
                             "           SET WS-PTR WS-PTR2 TO ADDRESS OF WS-A\n"
                             "           SET ADDRESS OF L-REC TO WS-PTR\n"
                             "           SET ADDRESS OF L-REC TO ADDRESS OF WS-A\n"
                             "           SET WS-PTR TO NULL\n"
                             "           STOP RUN.\n";
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {cobol_java_test::SProgram{"SETADDR", text}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = cobol_java_test::MethodBody(conversion.Class("SETADDR"), "mainPara");
    EXPECT_NE(java.find("      wsPtr.set(wsA.getAddress());\n"
                        "      wsPtr2.set(wsA.getAddress());\n"
                        "      lRec.setAddressOf(wsPtr);\n"
                        "      lRec.setAddressOf(wsA.getAddress());\n"
                        "      // Not converted (stat::set): SET WS-PTR TO NULL\n"),
              std::string::npos)
        << java;
    EXPECT_NE(conversion.run.out.find("(stat::set 1)"), std::string::npos) << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
