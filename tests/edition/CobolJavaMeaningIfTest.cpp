// IF, EVALUATE and CONTINUE converted to Java beside what GnuCOBOL prints
// for the same programs: the conditions compare as COBOL compares (numbers
// by value whatever their scales, texts padded with spaces), and the
// branches taken are COBOL's.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

using cobol_java_test::SMeaning;

TEST(CobolJavaMeaningIf, ConditionsCompareAsCobolCompares)
{
    cobol_java_test::ExpectMeaningKept({
        // 1.50 = 1.5: decimal fields of different scales compare by value.
        {"IFSCALE",
         "01 A PIC 9V99 VALUE 1.50.\n01 B PIC 9V9 VALUE 1.5.",
         "IF A = B DISPLAY 'EQUAL' ELSE DISPLAY 'DIFFERENT' END-IF\n"
         "IF A > 1.49 AND A < B + 0.01 DISPLAY 'BETWEEN' END-IF",
         "EQUAL\nBETWEEN\n",
         {"if (equalsTo(a, b)) {",
          "if (compareTo(a, new BigDecimal(\"1.49\")) > 0 && compareTo(a, plus(b, new BigDecimal(\"0.01\"))) < 0) {"}},
        // 'AB' = 'AB  ': the shorter text is padded with spaces.
        {"IFTRAIL",
         "01 S PIC X(4) VALUE 'AB'.",
         "IF S = 'AB' DISPLAY 'SAME' END-IF\nIF S = 'AB  ' DISPLAY 'SAME PADDED' END-IF\n"
         "IF S NOT = SPACES DISPLAY 'NOT BLANK' END-IF",
         "SAME\nSAME PADDED\nNOT BLANK\n",
         {"if (equalsTo(s, \"AB\")) {", "if (equalsTo(s, \"AB  \")) {", "if (!equalsTo(s, \"\")) {"}},
        // Class and sign conditions, NOT, AND and OR; two int fields stay a
        // Java comparison.
        {"IFCLASS",
         "01 S PIC X(3) VALUE '12A'.\n01 N PIC S9(3) VALUE -5.\n01 M PIC S9(3) VALUE 7.",
         "IF S IS NUMERIC DISPLAY 'NUMERIC' ELSE DISPLAY 'NOT NUMERIC' END-IF\n"
         "IF S IS NOT ALPHABETIC AND N IS NEGATIVE\n   DISPLAY 'MIXED NEGATIVE'\nEND-IF\n"
         "IF NOT N > M OR N = 0\n   DISPLAY 'N NOT ABOVE M'\nEND-IF",
         "NOT NUMERIC\nMIXED NEGATIVE\nN NOT ABOVE M\n",
         {"if (isNumeric(s)) {", "if (!isAlphabetic(s) && n.get() < 0) {",
          "if (!(n.get() > m.get()) || n.get() == 0) {"}},
        // NEXT SENTENCE goes on after the period, past the statements left
        // in the sentence.
        {"IFNEXT",
         "01 A PIC 9 VALUE 1.\n01 B PIC 9 VALUE 2.",
         "IF A = 1\n   IF B = 2\n      NEXT SENTENCE\n   ELSE\n      DISPLAY 'B NOT 2'\n   END-IF\n"
         "   DISPLAY 'AFTER INNER IF'\nEND-IF\nDISPLAY 'SAME SENTENCE'.\nDISPLAY 'NEXT SENTENCE'.",
         "NEXT SENTENCE\n",
         {"sentence1:", "if (a.get() == 1) {", "if (b.get() == 2) {", "break sentence1;"}},
    });
}

TEST(CobolJavaMeaningIf, EvaluateTakesTheBranchCobolTakes)
{
    cobol_java_test::ExpectMeaningKept({
        // EVALUATE TRUE ALSO a subject: each WHEN a conjunction, THRU a
        // range, ANY always true, WHEN OTHER the last else.
        {"EVTRUE",
         "01 A PIC 9V9 VALUE 2.5.\n01 N PIC 9 VALUE 4.",
         "EVALUATE TRUE ALSO N\n"
         "   WHEN A > 3 ALSO ANY DISPLAY 'A ABOVE 3'\n"
         "   WHEN A > 2 ALSO 1 THRU 3 DISPLAY 'N LOW'\n"
         "   WHEN A > 2 ALSO 4 THRU 9 DISPLAY 'N HIGH'\n"
         "   WHEN OTHER DISPLAY 'OTHER'\n"
         "END-EVALUATE",
         "N HIGH\n",
         {"if (compareTo(a, 3) > 0 && true) {", "if (compareTo(a, 2) > 0 && 1 <= n.get() && n.get() <= 3) {",
          "if (compareTo(a, 2) > 0 && 4 <= n.get() && n.get() <= 9) {", "} else {"}},
        // A small int field: a switch; WHEN 2 without statements shares
        // those of WHEN 3; CONTINUE is a branch that does nothing.
        {"EVSWITCH",
         "01 N PIC 9 VALUE 2.\n01 M PIC 9 VALUE 0.",
         "EVALUATE N\n   WHEN 1 DISPLAY 'ONE'\n   WHEN 2\n   WHEN 3 DISPLAY 'TWO OR THREE'\n"
         "   WHEN OTHER DISPLAY 'OTHER'\nEND-EVALUATE\n"
         "EVALUATE M\n   WHEN 0 CONTINUE\n   WHEN OTHER DISPLAY 'M NOT 0'\nEND-EVALUATE",
         "TWO OR THREE\n",
         {"switch (n.get()) {", "case 1:", "case 2:", "case 3:", "default:", "switch (m.get()) {",
          "case 0:", "break;"}},
        // Java switches on no long and no decimal: an if chain.
        {"EVLONG",
         "01 L PIC 9(12) VALUE 3.\n01 D PIC 9V9 VALUE 3.0.",
         "EVALUATE L\n   WHEN 3 DISPLAY 'L IS 3'\n   WHEN OTHER DISPLAY 'L OTHER'\nEND-EVALUATE\n"
         "EVALUATE D\n   WHEN 3 DISPLAY 'D IS 3'\n   WHEN 4 DISPLAY 'D IS 4'\nEND-EVALUATE",
         "L IS 3\nD IS 3\n",
         {"if (l.get() == 3) {", "if (equalsTo(d, 3)) {", "if (equalsTo(d, 4)) {"}},
        // An alphanumeric subject: a switch on the text without its
        // trailing spaces.
        {"EVTEXT",
         "01 S PIC X(4) VALUE 'AB'.",
         "EVALUATE S\n   WHEN 'X' DISPLAY 'X'\n   WHEN 'AB  ' DISPLAY 'AB'\nEND-EVALUATE",
         "AB\n",
         {"switch (s.rtrim().get()) {", "case \"X\":", "case \"AB\":"}},
    });
}

// A copybook copied into the middle of a condition becomes code of its own
// class, which no Java condition can hold: the IF and the EVALUATE are
// reported and left as comments, and the class still parses.
TEST(CobolJavaMeaningIf, AConditionWithACopybookInsideIsReportedNotHalfConverted)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp,
        {cobol_java_test::Program("IFCOPY", "01 A PIC 9 VALUE 1.",
                                  "IF A =\nCOPY ONEVAL.\n   CONTINUE\nEND-IF\n"
                                  "EVALUATE A\n   WHEN\nCOPY ONEVAL.\n      CONTINUE\nEND-EVALUATE\nSTOP RUN.")},
        {{"ONEVAL.cpy", "           1\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("IFCOPY");
    EXPECT_NE(java.find("// Not converted (stat::if): IF A ="), std::string::npos) << java;
    EXPECT_NE(java.find("// Not converted (stat::evaluate): EVALUATE A"), std::string::npos) << java;
    EXPECT_NE(conversion.run.out.find("stat::evaluate 1, stat::if 1"), std::string::npos) << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    std::filesystem::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
