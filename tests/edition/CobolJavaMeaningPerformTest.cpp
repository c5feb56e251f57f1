// PERFORM, GO TO and GOBACK converted to Java beside what GnuCOBOL prints
// for the same programs: procedures are methods, PERFORM calls them or runs
// its statements in a Java loop, and GO TO calls its target and returns.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using cobol_java_test::SMeaning;

// The loop forms. The conditions are the expression rules' part: the lines
// checked here are the loops' own.
TEST(CobolJavaMeaningPerform, EachPerformRunsItsStatementsAsOftenAsInCobol)
{
    cobol_java_test::ExpectMeaningKept({
        // The count is read once: the body that changes it does not change
        // the number of runs.
        {"TIMES1",
         "01 N PIC 9 VALUE 3.\n01 C PIC 9 VALUE 0.",
         "PERFORM N TIMES\n   ADD 1 TO C\n   MOVE 1 TO N\nEND-PERFORM\nDISPLAY C N",
         "31\n",
         {"for (int times = n.get(); times > 0; times--) {", "n.mset(1);"}},
        // Nested TIMES loops declare a name each, and none a field has.
        {"TIMES2",
         "01 C PIC 9 VALUE 0.\n01 TIMES2 PIC 9 VALUE 0.",
         "PERFORM 2 TIMES\n   PERFORM 3 TIMES\n      ADD 1 TO C\n      MOVE C TO TIMES2\n   END-PERFORM\n"
         "END-PERFORM\nDISPLAY C TIMES2",
         "66\n",
         {"for (int times = 2; times > 0; times--) {", "for (int times3 = 3; times3 > 0; times3--) {",
          "times2.mset(c);"}},
        // VARYING with AFTER: the inner field starts again for every step
        // of the outer one, and ends at its FROM value.
        {"VARY1",
         "01 I PIC 9.\n01 J PIC 9.",
         "PERFORM VARYING I FROM 1 BY 1 UNTIL I > 2\n        AFTER J FROM 1 BY 1 UNTIL J > 3\n   DISPLAY I J\n"
         "END-PERFORM\nDISPLAY I J",
         "11\n12\n13\n21\n22\n23\n31\n",
         {"j.set(1);"}},
        // WITH TEST AFTER: the body runs before each test; the fields step
        // through their own add calls.
        {"VARY2",
         "01 I PIC 9.\n01 J PIC 9.",
         "PERFORM WITH TEST AFTER VARYING I FROM 1 BY 1 UNTIL I > 1\n        AFTER J FROM 1 BY 1 UNTIL J > 2\n"
         "   DISPLAY I J\nEND-PERFORM\nDISPLAY I J",
         "11\n12\n13\n21\n22\n23\n23\n",
         {"i.set(1);", "j.set(1);", "do {", "j.add(1);", "i.add(1);", "break;", "} while (true);"}},
        // A negative step counts down.
        {"VARY3",
         "01 I PIC S9.",
         "PERFORM VARYING I FROM 3 BY -1 UNTIL I < 1\n   DISPLAY I\nEND-PERFORM",
         "+3\n+2\n+1\n",
         {}},
        // UNTIL tests before the body, WITH TEST AFTER after it; an inline
        // PERFORM without a loop runs its statements once.
        {"UNTIL1",
         "01 K PIC 9 VALUE 5.",
         "PERFORM WITH TEST AFTER UNTIL K > 0\n   DISPLAY 'ONCE'\nEND-PERFORM\nPERFORM UNTIL K > 0\n"
         "   DISPLAY 'NEVER'\nEND-PERFORM\nPERFORM\n   MOVE 4 TO K\nEND-PERFORM\nDISPLAY K",
         "ONCE\n4\n",
         {"do {", "k.mset(4);"}},
    });
}

// The loop headers and conditions, whatever form the expression rules give
// the conditions: the fields are set and stepped through their own calls,
// never with Java's = and += on the field objects.
TEST(CobolJavaMeaningPerform, VaryingSetsAndStepsItsFieldsThroughTheirOwnCalls)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {cobol_java_test::Program("VARY4", "01 I PIC S9.\n01 J PIC 9.\n01 K PIC 9.",
                                        "PERFORM VARYING I FROM 3 BY -1 UNTIL I < 1\n"
                                        "        AFTER J FROM 1 BY 2 UNTIL J > 3\n"
                                        "   MOVE I TO K\nEND-PERFORM\n"
                                        "PERFORM UNTIL K > 5\n   MOVE 6 TO K\nEND-PERFORM\n"
                                        "PERFORM WITH TEST AFTER UNTIL K > 5\n   MOVE 7 TO K\nEND-PERFORM\n"
                                        "STOP RUN.")});
    const std::string body = cobol_java_test::MethodBody(conversion.Class("VARY4"), "mainPara");
    for (const char* part : {"for (i.set(3); ", "; i.subtract(1)) {", "for (j.set(1); ", "; j.add(2)) {", "j.set(1);",
                             "while (", "} while (", "stop();"})
        EXPECT_NE(body.find(part), std::string::npos) << part << "\n" << body;
    for (const char* raw : {"i = ", "j = ", "+=", "-="})
        EXPECT_EQ(body.find(raw), std::string::npos) << raw << "\n" << body;
    EXPECT_EQ(conversion.run.out.find("not converted"), std::string::npos) << conversion.run.out;
}

// Two overlapping THRU ranges of more than a hundred paragraphs, the first
// also entered by falling into it: the program runs its paragraphs by
// number, each PERFORM up to its own last one, and the main line falls
// through all of them, however many there are.
TEST(CobolJavaMeaningPerform, AChainEnteredFromOutsideRunsAllItsParagraphs)
{
    std::string procedure = "PERFORM P001 THRU P100\nPERFORM P002 THRU P101.";
    for (int i = 1; i <= 101; ++i)
    {
        char name[8];
        std::snprintf(name, sizeof name, "P%03d", i);
        procedure += std::string("\nPARA:") + name + ".\nADD 1 TO C.";
    }
    procedure += "\nPARA:FIN.\nDISPLAY C";
    cobol_java_test::ExpectMeaningKept({
        {"CHAIN1",
         "01 C PIC 9(3) VALUE 0.",
         procedure,
         "301\n",
         {"perform(2, 101);", "perform(3, 102);", "perform(1, 104);", "fin();"}},
    });
}

// GO TO ... DEPENDING ON goes to the target its index chooses, and past the
// statement when the index is out of range; a paragraph that jumps to its
// own start is a loop.
TEST(CobolJavaMeaningPerform, GoToDependingChoosesItsTargetByTheIndex)
{
    cobol_java_test::ExpectMeaningKept({
        {"GOTO1",
         "01 X PIC 9.",
         "MOVE 2 TO X\nPERFORM CHOOSE THRU C-EXIT\nMOVE 7 TO X\nPERFORM CHOOSE THRU C-EXIT\nMOVE 1 TO X\n"
         "PERFORM CHOOSE THRU C-EXIT\nGO TO FIN.\n"
         "PARA:CHOOSE.\nGO TO C1 C2 DEPENDING ON X\nDISPLAY 'OUT OF RANGE'\nGO TO C-EXIT.\n"
         "PARA:C1.\nDISPLAY 'ONE'\nGO TO C-EXIT.\nPARA:C2.\nDISPLAY 'TWO'.\nPARA:C-EXIT.\nEXIT.\nPARA:FIN.",
         "TWO\nOUT OF RANGE\nONE\n",
         {"choose();", "c1();", "c2();", "fin();"}},
        {"GOTO2",
         "01 K PIC 9 VALUE 0.",
         "PERFORM LOOP-PARA\nDISPLAY 'END ' K\nGO TO FIN.\n"
         "PARA:LOOP-PARA.\nADD 1 TO K\nDISPLAY K\nGO TO LOOP-PARA LOOP-PARA DEPENDING ON K.\nPARA:FIN.",
         "1\n2\n3\nEND 3\n",
         {"loopPara();", "do {", "continue;", "break;", "} while (true);"}},
    });
}

} // namespace
