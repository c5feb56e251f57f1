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
// each get their statement; TO NULL sets the null address.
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
                        "      wsPtr.set(Address.NULL);\n"),
              std::string::npos)
        << java;
    EXPECT_EQ(conversion.run.out.find("not converted"), std::string::npos) << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

// SET P1 P2 TO NULL gives each pointer the null address, imported from the
// runtime, and the program prints what GnuCOBOL prints; a comparison with
// NULL compiles. SET ... TO ON/OFF sets a switch of SPECIAL-NAMES, which
// the runtime does not hold: reported with its reason and counted.
TEST(CobolJavaSetAddress, SetToNullIsTheNullAddressAndASwitchIsReportedWithItsReason)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program{"SETNULL", "       IDENTIFICATION DIVISION.\n"
                                                       "       PROGRAM-ID. SETNULL.\n"
                                                       "       ENVIRONMENT DIVISION.\n"
                                                       "       CONFIGURATION SECTION.\n"
                                                       "       SPECIAL-NAMES.\n"
                                                       "           SWITCH-1 IS SW-1 ON STATUS IS SW-1-ON.\n"
                                                       "       DATA DIVISION.\n"
                                                       "       WORKING-STORAGE SECTION.\n"
                                                       "       01  WS-A         PIC X(4) VALUE 'ABCD'.\n"
                                                       "       01  P1           USAGE POINTER.\n"
                                                       "       01  P2           USAGE POINTER.\n"
                                                       "       PROCEDURE DIVISION.\n"
                                                       "       MAIN-PARA.\n"
                                                       "           SET P1 P2 TO ADDRESS OF WS-A\n"
                                                       "           SET P1 TO NULL\n"
                                                       "           IF P1 = NULL AND P2 NOT = NULL DISPLAY 'ONE'\n"
                                                       "           END-IF\n"
                                                       "           SET P1 P2 TO NULL\n"
                                                       "           IF P2 = NULL DISPLAY 'TWO' END-IF\n"
                                                       "           SET SW-1 TO ON\n"
                                                       "           SET SW-1 TO OFF\n"
                                                       "           STOP RUN.\n"};
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    if (cobol_java_test::HaveCobc())
    {
        EXPECT_EQ(cobol_java_test::CobcOutput(temp, program), "ONE\nTWO\n");
    }
    const std::string java = conversion.Class("SETNULL");
    EXPECT_NE(java.find("\nimport nl.hollowbrook.memory.Address;\n"), std::string::npos) << java;
    EXPECT_NE(cobol_java_test::MethodBody(java, "mainPara")
                  .find("      p1.set(Address.NULL);\n      if (equalsTo(p1, FC_NULL) && !equalsTo(p2, FC_NULL)) {"),
              std::string::npos)
        << java;
    EXPECT_NE(java.find("      p1.set(Address.NULL);\n      p2.set(Address.NULL);\n"), std::string::npos) << java;
    for (const char* value : {"ON", "OFF"})
    {
        const std::string reason =
            std::string("SET ... TO ") + value + " sets a switch, which the runtime has no field for; not converted.";
        EXPECT_NE(conversion.run.out.find(reason), std::string::npos) << conversion.run.out;
    }
    EXPECT_NE(conversion.run.out.find("(stat::set 2)"), std::string::npos) << conversion.run.out;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
