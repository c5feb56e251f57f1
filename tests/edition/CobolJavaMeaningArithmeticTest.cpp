// ADD, SUBTRACT, MULTIPLY, DIVIDE and COMPUTE converted to Java beside what
// GnuCOBOL prints for the same programs: the calls carry every operand and
// every receiver, ROUNDED where it is written, and the size-error branches.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

using cobol_java_test::SMeaning;

// Decimal results: the quotient keeps its fraction until the receiver rounds
// it, a receiver drops the digits it cannot hold, and each receiver of a list
// rounds or truncates as its own ROUNDED says.
TEST(CobolJavaMeaningArithmetic, ResultsKeepTheirScaleTruncationAndRounding)
{
    cobol_java_test::ExpectMeaningKept({
        {"ARROUND",
         "01 A PIC 9V99 VALUE 1.\n01 B PIC 9V99 VALUE 3.\n01 C PIC 9V99 VALUE 2.\n01 X PIC 9V99.",
         "COMPUTE X ROUNDED = A / B * C\nDISPLAY X",
         "0.67\n",
         {"x.rounded(multiply(divide(a, b), c));"}},
        {"ARTRUNC", "01 S PIC 99 VALUE 95.", "ADD 10 TO S\nDISPLAY S", "05\n", {"s.add(10);"}},
        {"ARLIST",
         "01 A PIC 9V9 VALUE 1.5.\n01 B PIC 9V9 VALUE 2.5.\n01 X PIC 99V9.\n01 Y PIC 99V9.\n"
         "01 P PIC 99V9 VALUE 1.\n01 Q PIC 99V9 VALUE 2.",
         "MULTIPLY A BY B GIVING X ROUNDED Y\nADD A B TO P Q ROUNDED\nDISPLAY X ' ' Y ' ' P ' ' Q",
         "03.8 03.7 05.0 06.0\n",
         {"x.multiplyGiving(a, b, true);", "y.multiplyGiving(a, b);", "p.add(plus(a, b));",
          "q.add(plus(a, b), true);"}},
        {"ARCOMP2",
         "01 A PIC 9 VALUE 4.\n01 X PIC 99.\n01 Y PIC 9.",
         "COMPUTE X Y = A * 3\nDISPLAY X ' ' Y",
         "12 2\n",
         {"x.set(multiply(a, 3));", "y.set(multiply(a, 3));"}},
    });
}

// SUBTRACT with several subtrahends and GIVING takes all of them from the
// minuend; DIVIDE ... REMAINDER gives the quotient and what is left.
TEST(CobolJavaMeaningArithmetic, GivingFormsUseEveryOperand)
{
    cobol_java_test::ExpectMeaningKept({
        {"ARSUBGV",
         "01 A PIC 99 VALUE 5.\n01 B PIC 99 VALUE 2.\n01 C PIC 99 VALUE 20.\n01 X PIC 99.",
         "SUBTRACT A B FROM C GIVING X\nDISPLAY X",
         "13\n",
         {"x.subtractGiving(c, plus(a, b));"}},
        {"ARREMAIN",
         "01 C PIC 99 VALUE 20.\n01 Q PIC 99.\n01 R PIC 99.\n01 D PIC 99 VALUE 20.",
         "DIVIDE 7 INTO C GIVING Q REMAINDER R\nDISPLAY Q ' ' R\n"
         "DIVIDE D BY 6 GIVING D REMAINDER R\nDISPLAY D ' ' R",
         "02 06\n03 02\n",
         {"q.divideGiving(c, 7);", "r.divideRemainder(c, 7, q);", "r.divideRemainder(d, 6, d);",
          "d.divideGiving(d, 6);"}},
    });
}

// ON SIZE ERROR runs its statements only when the result does not fit, and
// the receiver keeps its value then; NOT ON SIZE ERROR runs otherwise. The
// size is checked after rounding (2 / 3 rounds to 0.7; 50 / 4 rounds to 13,
// too large for one digit); an unsigned receiver keeps the absolute value.
TEST(CobolJavaMeaningArithmetic, SizeErrorBranchesAreKept)
{
    cobol_java_test::ExpectMeaningKept({
        {"ARSIZE1",
         "01 S PIC 99 VALUE 95.",
         "ADD 10 TO S ON SIZE ERROR DISPLAY 'SIZE'\n  NOT ON SIZE ERROR DISPLAY 'FITS'\nEND-ADD\nDISPLAY S",
         "SIZE\n95\n",
         {"if (!s.trySetValue(plus(s, 10))) {", "} else {"}},
        {"ARSIZE2",
         "01 S PIC 99 VALUE 5.",
         "MULTIPLY 3 BY S ON SIZE ERROR DISPLAY 'SIZE'\n  NOT ON SIZE ERROR DISPLAY 'FITS'\nEND-MULTIPLY\nDISPLAY S",
         "FITS\n15\n",
         {"if (!s.trySetValue(multiply(3, s))) {"}},
        {"ARSIZE3",
         "01 A PIC 9 VALUE 2.\n01 B PIC 9 VALUE 3.\n01 X PIC 9V9.",
         "COMPUTE X ROUNDED = A / B\n  ON SIZE ERROR DISPLAY 'SIZE'\nEND-COMPUTE\nDISPLAY X",
         "0.7\n",
         {"if (!x.trySetValue(divide(a, b), true)) {"}},
        {"ARSIZE4",
         "01 A PIC 99 VALUE 50.\n01 X PIC 9.",
         "DIVIDE A BY 4 GIVING X ROUNDED\n  ON SIZE ERROR DISPLAY 'SIZE'\nEND-DIVIDE\n"
         "SUBTRACT 60 FROM A ON SIZE ERROR DISPLAY 'NEGATIVE'\n"
         "  NOT ON SIZE ERROR DISPLAY 'FITS'\nEND-SUBTRACT\n"
         "DISPLAY X ' ' A",
         "SIZE\nFITS\n0 10\n",
         {"if (!x.trySetValue(divide(a, 4), true)) {", "if (!a.trySetValue(subtract(a, 60))) {"}},
    });
}

// With several receivers every one is tried: one that does not fit keeps its
// value, the others take theirs, and the branch runs once.
TEST(CobolJavaMeaningArithmetic, ASizeErrorOverSeveralReceiversTriesEachOfThem)
{
    cobol_java_test::ExpectMeaningKept({
        {"ARSIZEN",
         "01 A PIC 9 VALUE 1.\n01 X PIC 9 VALUE 1.\n01 Y PIC 9 VALUE 9.\n01 Z PIC 9 VALUE 2.",
         "ADD A TO X Y Z ON SIZE ERROR DISPLAY 'SIZE'\nEND-ADD\nDISPLAY X Y Z\n"
         "COMPUTE X Z = A + 3 NOT ON SIZE ERROR DISPLAY 'FITS'\nEND-COMPUTE\nDISPLAY X Z",
         "SIZE\n293\nFITS\n44\n",
         {"if (!x.trySetValue(plus(x, a)) | !y.trySetValue(plus(y, a)) | !z.trySetValue(plus(z, a))) {",
          "if (x.trySetValue(plus(a, 3)) & z.trySetValue(plus(a, 3))) {"}},
    });
}

// A statement made for one receiver that a later rule cannot finish (an
// operand the program does not declare) is noted with the text and line of
// the COBOL statement it stands for.
TEST(CobolJavaMeaningArithmetic, AnUnfinishedReceiverStatementQuotesItsCobolStatement)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp,
        {cobol_java_test::Program("ARCOPY", "01 X PIC 9(4).\n    EXEC SQL INCLUDE ARLEN END-EXEC.",
                                  "ADD AR-LEN NO-SUCH-ITEM TO X\nSTOP RUN.")},
        {{"ARLEN.cpy", "       01 AR-LEN PIC 9(4) VALUE 3.\n"}});
    const std::string java = conversion.Class("ARCOPY");
    EXPECT_NE(java.find("// Not converted (stat::expr): ADD AR-LEN NO-SUCH-ITEM TO X\n"), std::string::npos) << java;
    EXPECT_NE(conversion.run.out.find("ARCOPY.cbl:9: stat::expr is not converted: ADD AR-LEN NO-SUCH-ITEM TO X."),
              std::string::npos)
        << conversion.run.out;
}

} // namespace
