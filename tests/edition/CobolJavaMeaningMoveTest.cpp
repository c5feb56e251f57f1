// MOVE converted to Java beside what GnuCOBOL prints for the same programs:
// each MOVE is a call of the receiving field's move method, which does the
// truncation, padding and editing COBOL's MOVE does between the two items.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

using cobol_java_test::SMeaning;

TEST(CobolJavaMeaningMove, EachMoveBecomesACallOfTheReceiverThatKeepsTheMoveOfItsItems)
{
    cobol_java_test::ExpectMeaningKept({
        // Numeric to alphanumeric truncates on the right, numeric to a
        // shorter numeric on the left; a short text is padded; numbers are
        // edited by the receiver's picture; a text of digits is a number.
        {"MOVE1",
         "01 N1 PIC 9(5) VALUE 12345.\n01 X3 PIC X(3).\n01 X8 PIC X(8).\n01 N3 PIC 9(3).\n"
         "01 E1 PIC ZZ,ZZ9.99.\n01 D1 PIC S9(3)V99 VALUE -12.5.\n01 E2 PIC -ZZ9.9.\n01 N4 PIC 9(4).",
         "MOVE N1 TO X3\nMOVE N1 TO N3\nMOVE 'AB' TO X8\nMOVE N1 TO E1\nMOVE D1 TO E2\nMOVE '0042' TO N4\n"
         "DISPLAY '[' X3 '][' N3 '][' X8 '][' E1 '][' E2 '][' N4 ']'",
         "[123][345][AB      ][12,345.00][- 12.5][0042]\n",
         {"x3.mset(n1);", "n3.mset(n1);", "x8.mset(\"AB\");", "e1.mset(n1);", "e2.mset(d1);", "n4.mset(\"0042\");"}},
        // One MOVE to several receivers: one call per receiver, in order,
        // each receiver with its own picture.
        {"MOVE2",
         "01 N1 PIC 9(5).\n01 N3 PIC 9(3).\n01 N4 PIC 9(4).",
         "MOVE 7 TO N3 N4 N1\nDISPLAY N3 ' ' N4 ' ' N1",
         "007 0007 00007\n",
         {"n3.mset(7);", "n4.mset(7);", "n1.mset(7);"}},
        // MOVE CORRESPONDING moves the items of the same name only.
        {"MOVE3",
         "01 G1.\n   05 A PIC 9 VALUE 1.\n   05 B PIC X VALUE 'B'.\n   05 C PIC 9 VALUE 3.\n"
         "01 G2.\n   05 C PIC 9 VALUE 0.\n   05 D PIC X VALUE 'D'.\n   05 A PIC 99 VALUE 0.",
         "MOVE CORRESPONDING G1 TO G2\nDISPLAY G2",
         "3D01\n",
         {"g2.msetByName(g1);"}},
        // MOVE ALL repeats the literal over the whole receiver.
        {"MOVE4", "01 X5 PIC X(5).", "MOVE ALL '*-' TO X5\nDISPLAY X5", "*-*-*\n", {"x5.msetAll(\"*-\");"}},
        // A MOVE to RETURN-CODE sets the program's exit code.
        {"MOVE5",
         "01 X1 PIC X.",
         "MOVE 5 TO RETURN-CODE X1\nDISPLAY RETURN-CODE ' ' X1\nMOVE 0 TO RETURN-CODE",
         "+000000005 5\n",
         {"setExitCode(5);", "x1.mset(5);", "setExitCode(0);"}},
    });
}

// With DECIMAL-POINT IS COMMA a numeric literal's comma is its decimal
// point: the literal moved is 3.50, not a text Java cannot read as a number.
TEST(CobolJavaMeaningMove, ADecimalCommaIsTheLiteralsDecimalPoint)
{
    const cobol_java_test::SProgram program = {"DCOMMA", "       IDENTIFICATION DIVISION.\n"
                                                         "       PROGRAM-ID. DCOMMA.\n"
                                                         "       ENVIRONMENT DIVISION.\n"
                                                         "       CONFIGURATION SECTION.\n"
                                                         "       SPECIAL-NAMES.\n"
                                                         "           DECIMAL-POINT IS COMMA.\n"
                                                         "       DATA DIVISION.\n"
                                                         "       WORKING-STORAGE SECTION.\n"
                                                         "       01 AMOUNT PIC 9(3)V99.\n"
                                                         "       01 SHOWN PIC ZZ9,99.\n"
                                                         "       PROCEDURE DIVISION.\n"
                                                         "       MAIN-PARA.\n"
                                                         "           MOVE 3,50 TO AMOUNT\n"
                                                         "           MOVE AMOUNT TO SHOWN\n"
                                                         "           DISPLAY SHOWN\n"
                                                         "           STOP RUN.\n"};
    migrix_test::TempDir temp;
    if (cobol_java_test::HaveCobc())
    {
        EXPECT_EQ(cobol_java_test::CobcOutput(temp, program), "  3,50\n");
    }
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    const std::string body = cobol_java_test::MethodBody(conversion.Class("DCOMMA"), "mainPara");
    EXPECT_NE(body.find("amount.mset(new BigDecimal(\"3.50\"));"), std::string::npos) << body;
    EXPECT_NE(body.find("shown.mset(amount);"), std::string::npos) << body;
}

} // namespace
