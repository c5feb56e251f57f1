// The statements on text and tables (STRING, UNSTRING, INSPECT, INITIALIZE,
// SET and SEARCH) converted to Java beside what GnuCOBOL prints for the same
// small programs: the call chains keep the COBOL meaning.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

// Pins how SPACE and SPACES reach Java: as the one-character text " ", whichever word the COBOL
// uses. Whether a run of spaces counts once or space by space is carried by the method instead,
// delimitedByAll against delimitedBy. STRING returns its text to the receiver through set, while
// UNSTRING fills its receivers inside the chain and so stands as a bare call.
TEST(CobolJavaMeaningString, StringAndUnstringTreatSpaceAsOneSpaceDelimiter)
{
    // Each entry gives a program name, its data, its statements, the expected output and Java
    // fragments. In STR1 the pointer starts at 2, so position 1 stays blank, AB fills 2 to 3, XYZ
    // fills 4 to 6, and the pointer ends at 7. In UNS2 the two spaces of 'A  B' enclose an empty
    // field, so B lands in the third receiver, where ALL would have put it in the second. WS-1
    // appears as ws_1, though WS-A appears as wsA.
    cobol_java_test::ExpectMeaningKept({
        // STRING: the first word, the whole second item, from the pointer on.
        {"STR1",
         "01 WS-A PIC X(10) VALUE 'AB CD'.\n01 WS-B PIC X(3) VALUE 'XYZ'.\n"
         "01 WS-OUT PIC X(12) VALUE SPACES.\n01 WS-P PIC 99 VALUE 2.",
         "STRING WS-A DELIMITED BY SPACE WS-B DELIMITED BY SIZE\n    INTO WS-OUT WITH POINTER WS-P\n"
         "DISPLAY '[' WS-OUT '] ' WS-P",
         "[ ABXYZ      ] 07\n",
         {"wsOut.set(wsOut.stringPut()", ".item(wsA)", ".delimitedBy(\" \")", ".item(wsB)", ".delimitedBySize()",
          ".pointer(wsP)", ".exec());"}},
        // One DELIMITED phrase holds for every item before it.
        {"STR2",
         "01 WS-A PIC X(5) VALUE 'AB CD'.\n01 WS-B PIC X(4) VALUE 'XY Z'.\n01 WS-OUT PIC X(8) VALUE SPACES.",
         "STRING WS-A WS-B DELIMITED BY SPACE INTO WS-OUT\nDISPLAY '[' WS-OUT ']'",
         "[ABXY    ]\n",
         {"wsOut.set(wsOut.stringPut()", ".item(wsA)", ".delimitedBy(\" \")", ".item(wsB)", ".delimitedBy(\" \")"}},
        // UNSTRING: words apart at one or more spaces, the count of fields.
        {"UNS1",
         "01 WS-S PIC X(15) VALUE 'ONE  TWO THREE'.\n01 WS-1 PIC X(5).\n01 WS-2 PIC X(5).\n"
         "01 WS-3 PIC X(5).\n01 WS-T PIC 9 VALUE 0.",
         "UNSTRING WS-S DELIMITED BY ALL SPACES\n    INTO WS-1 WS-2 WS-3 TALLYING IN WS-T\n"
         "DISPLAY WS-1 '|' WS-2 '|' WS-3 '|' WS-T",
         "ONE  |TWO  |THREE|3\n",
         {"wsS.unstring()", ".delimitedByAll(\" \")", ".into(ws_1)", ".into(ws_2)", ".into(ws_3)", ".tallying(wsT)",
          ".exec();"}},
        // UNSTRING on a single space: two spaces give an empty field.
        {"UNS2",
         "01 WS-S PIC X(8) VALUE 'A  B'.\n01 WS-1 PIC X(2).\n01 WS-2 PIC X(2).\n01 WS-3 PIC X(2).\n"
         "01 WS-D PIC X.\n01 WS-C PIC 9.",
         "UNSTRING WS-S DELIMITED BY SPACE\n    INTO WS-1 DELIMITER IN WS-D COUNT IN WS-C WS-2 WS-3\n"
         "DISPLAY WS-1 '|' WS-2 '|' WS-3 '|' WS-C",
         "A |  |B |1\n",
         {"wsS.unstring()", ".delimitedBy(\" \")", ".into(ws_1, wsD, wsC)", ".into(ws_2)", ".into(ws_3)", ".exec();"}},
    });
}

// Delimiters and sending items that are figurative constants: ZERO (the
// number 0 after the refactoring) is the constant ZERO, the others the
// expression rule's constants.
TEST(CobolJavaMeaningString, StringAndUnstringDelimitByTheOtherFigurativeConstants)
{
    // Shared by the four programs below, none of which uses every item. WS-S has no VALUE because
    // a MOVE fills it with LOW-VALUES or HIGH-VALUES first; the letters must be moved in after
    // that, or the fill would overwrite them. WS-O starts as spaces because STRING leaves the
    // positions it does not reach unchanged.
    const std::string data = "01 WS-S PIC X(6).\n01 WS-Z PIC X(6) VALUE 'AB0CD0'.\n01 WS-Q PIC X(6) VALUE 'AB\"CD'.\n"
                             "01 WS-O PIC X(8) VALUE SPACES.\n01 WS-1 PIC X(3).\n01 WS-2 PIC X(3).\n01 WS-3 PIC X(3).";
    // In STR3 each item stops at its own delimiter after AB: WS-S at the first low value, WS-Z at
    // its 0, WS-Q at its quote. That makes six characters and leaves two spaces. In STR4 ZERO is
    // itself an item and sends a single 0. In UNS4 the second statement takes 00 as one delimiter,
    // so 'A00B0C' gives A, B and C with no empty field. In UNS5 OR becomes a second delimitedBy
    // call.
    cobol_java_test::ExpectMeaningKept({
        {"STR3",
         data,
         "MOVE LOW-VALUES TO WS-S\nMOVE 'AB' TO WS-S (1:2)\nSTRING WS-S DELIMITED BY LOW-VALUE\n"
         "    WS-Z DELIMITED BY ZERO WS-Q DELIMITED BY QUOTE INTO WS-O\nDISPLAY '[' WS-O ']'",
         "[ABABAB  ]\n",
         {"wsO.set(wsO.stringPut().item(wsS).delimitedBy(LOW).item(wsZ).delimitedBy(ZERO).item(wsQ)"
          ".delimitedBy(QUOTE).exec());"}},
        {"STR4",
         data,
         "MOVE HIGH-VALUES TO WS-S\nMOVE 'XY' TO WS-S (1:2)\n"
         "STRING WS-S DELIMITED BY HIGH-VALUE ZERO DELIMITED BY SIZE\n    INTO WS-O\nDISPLAY '[' WS-O ']'",
         "[XY0     ]\n",
         {"wsO.set(wsO.stringPut().item(wsS).delimitedBy(HIGH).item(ZERO).delimitedBySize().exec());"}},
        {"UNS4",
         data,
         "UNSTRING WS-Z DELIMITED BY ZERO INTO WS-1 WS-2\nDISPLAY WS-1 '|' WS-2\nMOVE 'A00B0C' TO WS-Z\n"
         "UNSTRING WS-Z DELIMITED BY ALL ZERO INTO WS-1 WS-2 WS-3\nDISPLAY WS-1 '|' WS-2 '|' WS-3",
         "AB |CD \nA  |B  |C  \n",
         {"wsZ.unstring().delimitedBy(ZERO).into(ws_1).into(ws_2).exec();",
          "wsZ.unstring().delimitedByAll(ZEROS).into(ws_1).into(ws_2).into(ws_3).exec();"}},
        {"UNS5",
         data,
         "MOVE LOW-VALUES TO WS-S\nMOVE 'P' TO WS-S (1:1)\nMOVE 'Q' TO WS-S (3:1)\n"
         "UNSTRING WS-S DELIMITED BY LOW-VALUE OR QUOTE INTO WS-1 WS-2\nDISPLAY WS-1 '|' WS-2",
         "P  |Q  \n",
         {"wsS.unstring().delimitedBy(LOW).delimitedBy(QUOTE).into(ws_1).into(ws_2).exec();"}},
    });
}

// The two OVERFLOW phrases choose between statements by how the UNSTRING ended, and the call chain
// has no result to test. The outcome therefore comes as an OverflowException, and the chain has to
// stand inside the try.
TEST(CobolJavaMeaningString, UnstringOverflowBecomesATryAroundTheStatement)
{
    // 'A B C' holds three words for two receivers: A and B are stored, C is left over, and that is
    // the overflow. WS-1 then changes from A to OV, and seeing OV also shows that the NOT ON
    // OVERFLOW branch did not run.
    cobol_java_test::ExpectMeaningKept({
        {"UNS3",
         "01 WS-S PIC X(8) VALUE 'A B C'.\n01 WS-1 PIC X(2).\n01 WS-2 PIC X(2).",
         "UNSTRING WS-S DELIMITED BY SPACE INTO WS-1 WS-2\n    ON OVERFLOW MOVE 'OV' TO WS-1\n"
         "    NOT ON OVERFLOW MOVE 'OK' TO WS-1\nEND-UNSTRING\nDISPLAY WS-1",
         "OV\n",
         {"try {", "wsS.unstring()", ".delimitedBy(\" \")", ".into(ws_1)", ".into(ws_2)", ".exec();",
          "} catch (OverflowException e) {"}},
    });
}

// Covers counting, replacing and both in one INSPECT. The closing call differs by form:
// execTallying, execReplacing, or execTallyingAnd, which hands on to the replacing part, so that
// the count is taken before the text changes.
TEST(CobolJavaMeaningString, InspectCountsAndReplacesSpacesAsOneSpace)
{
    // Padding counts as text: 'A B  C' in eight positions has three inner spaces and two trailing
    // ones, hence 05 in INS1 and the final dashes in INS2. In INS3 the first space is at position
    // 4, so CHARACTERS replaces positions 5 to 8, spaces included. In INS4 two A and two B add up
    // to 04 in one counter. TALLYING adds to its counter, so each one starts at 0.
    cobol_java_test::ExpectMeaningKept({
        {"INS1",
         "01 WS-A PIC X(8) VALUE 'A B  C'.\n01 WS-N PIC 99 VALUE 0.",
         "INSPECT WS-A TALLYING WS-N FOR ALL SPACES\nDISPLAY WS-N",
         "05\n",
         {"inspect(wsA)", ".tallying(wsN)", ".all(\" \")", ".execTallying();"}},
        {"INS2",
         "01 WS-A PIC X(8) VALUE 'A B  C'.",
         "INSPECT WS-A REPLACING ALL SPACE BY '-'\nDISPLAY WS-A",
         "A-B--C--\n",
         {"inspect(wsA)", ".replacing()", ".all(\" \")", ".by(\"-\")", ".execReplacing();"}},
        {"INS3",
         "01 WS-A PIC X(8) VALUE 'AAB AB'.\n01 WS-N PIC 99 VALUE 0.",
         "INSPECT WS-A TALLYING WS-N FOR LEADING 'A'\n    REPLACING CHARACTERS BY 'X' AFTER SPACE\n"
         "DISPLAY WS-N ' ' WS-A",
         "02 AAB XXXX\n",
         {"inspect(wsA)", ".tallying(wsN)", ".leading(\"A\")", ".execTallyingAnd()", ".replacing()", ".characters()",
          ".by(\"X\")", ".after(\" \")", ".execReplacing();"}},
        // More operands after one ALL: each is counted, each pair replaced.
        {"INS4",
         "01 WS-A PIC X(6) VALUE 'ABCABC'.\n01 WS-X PIC X VALUE 'B'.\n01 WS-N PIC 99 VALUE 0.",
         "INSPECT WS-A TALLYING WS-N FOR ALL 'A' WS-X\nINSPECT WS-A REPLACING ALL 'A' BY 'X' 'C' BY 'Y'\n"
         "DISPLAY WS-A ' ' WS-N",
         "XBYXBY 04\n",
         {".tallying(wsN)", ".all(\"A\")", ".all(wsX)", ".all(\"C\")", ".by(\"Y\")"}},
    });
}

// ZERO, LOW-VALUE, HIGH-VALUE and QUOTE in each phrase: ZERO (which the
// refactoring makes the number 0) is the constant ZERO, the others the
// expression rule's constants.
TEST(CobolJavaMeaningString, InspectTakesTheOtherFigurativeConstantsAsTheRuntimesConstants)
{
    // In these chains ZEROS follows ALL and ZERO stands elsewhere. INS6 counts three zeros in all
    // of 'A0B00C', but two leading ones once the count starts after B. INS5 replaces just the two
    // spaces before 12; the later ones are not leading. INS8 turns the high values into Z before
    // DISPLAY, because they do not print as readable text, so AZBZZC proves both steps.
    cobol_java_test::ExpectMeaningKept({
        {"INS5",
         "01 WS-F PIC X(8) VALUE '  12 3 '.",
         "INSPECT WS-F REPLACING LEADING SPACES BY ZERO\nDISPLAY '[' WS-F ']'",
         "[0012 3  ]\n",
         {"inspect(wsF).replacing().leading(\" \").by(ZERO).execReplacing();"}},
        {"INS6",
         "01 WS-G PIC X(6) VALUE 'A0B00C'.\n01 WS-N PIC 99 VALUE 0.\n01 WS-M PIC 99 VALUE 0.",
         "INSPECT WS-G TALLYING WS-N FOR ALL ZEROS\nINSPECT WS-G TALLYING WS-M FOR LEADING ZERO AFTER 'B'\n"
         "DISPLAY WS-N ' ' WS-M",
         "03 02\n",
         {"inspect(wsG).tallying(wsN).all(ZEROS).execTallying();",
          "inspect(wsG).tallying(wsM).leading(ZERO).after(\"B\").execTallying();"}},
        {"INS7",
         "01 WS-H PIC X(4).",
         "MOVE LOW-VALUES TO WS-H\nMOVE 'X' TO WS-H (2:1)\nINSPECT WS-H REPLACING ALL LOW-VALUES BY SPACES\n"
         "DISPLAY '[' WS-H ']'",
         "[ X  ]\n",
         {"inspect(wsH).replacing().all(LOW).by(\" \").execReplacing();"}},
        {"INS8",
         "01 WS-Q PIC X(6) VALUE 'A\"B\"C '.\n01 WS-G PIC X(6) VALUE 'A0B00C'.",
         "INSPECT WS-Q REPLACING ALL QUOTE BY '*'\nDISPLAY WS-Q\nINSPECT WS-Q CONVERTING '*' TO QUOTE\n"
         "INSPECT WS-G REPLACING ALL ZEROES BY HIGH-VALUE\nINSPECT WS-G CONVERTING HIGH-VALUE TO 'Z'\n"
         "DISPLAY WS-Q ' ' WS-G",
         "A*B*C \nA\"B\"C  AZBZZC\n",
         {"inspect(wsQ).replacing().all(QUOTE).by(\"*\").execReplacing();",
          "inspect(wsQ).converting(\"*\").to(QUOTE).execConverting();",
          "inspect(wsG).replacing().all(ZEROS).by(HIGH).execReplacing();",
          "inspect(wsG).converting(HIGH).to(\"Z\").execConverting();"}},
    });
}

// One setToDefault call on the group reaches the fields under it, and each receiver of the
// INITIALIZE gets a call of its own.
TEST(CobolJavaMeaningString, InitializeSetsEachFieldOfAGroupToTheDefaultOfItsCategory)
{
    // The items start with values that differ from their defaults, so an INITIALIZE that did
    // nothing would show. The default comes from the category and not from the VALUE clause: 42
    // becomes 000, not 42 again.
    cobol_java_test::ExpectMeaningKept({
        {"INI1",
         "01 GRP.\n   05 G-NUM PIC 9(3) VALUE 42.\n   05 G-TXT PIC X(3) VALUE 'ABC'.\n"
         "01 WS-X PIC X(2) VALUE 'QQ'.",
         "INITIALIZE GRP WS-X\nDISPLAY '[' G-NUM '][' G-TXT '][' WS-X ']'",
         "[000][   ][  ]\n",
         {"grp.setToDefault();", "wsX.setToDefault();"}},
    });
}

// A serial SEARCH starts at the index's present value, so the SET statements before it decide
// which entries are seen. The bound is tested before the WHEN, so no entry past the table's end is
// read.
TEST(CobolJavaMeaningString, SearchStepsTheTableIndexAndTheVaryingItemTogether)
{
    // IX goes from 1 to 2, and J takes that 2 in place of its 10. Entry 2 is BB, so both step to
    // 3, where CC matches and J shows 03. Were J not stepped along with IX, it would show 02.
    cobol_java_test::ExpectMeaningKept({
        {"SRC1",
         "01 TAB VALUE 'AABBCCDD'.\n   05 ENT OCCURS 4 INDEXED BY IX.\n      10 CODE1 PIC X(2).\n"
         "01 J PIC 9(2) VALUE 10.",
         "SET IX TO 1\nSET IX UP BY 1\nSET J TO IX\nSEARCH ENT VARYING J\n    AT END DISPLAY 'NONE'\n"
         "    WHEN CODE1 (IX) = 'CC' DISPLAY 'FOUND ' J\nEND-SEARCH",
         "FOUND 03\n",
         {"ix.set(1);", "ix.add(1);", "j.set(ix);", "while (true) {", "if (compareTo(ix, tab.ent.upperBound()) > 0) {",
          "break;", "ix.add(1);", "j.add(1);"}},
    });
}

// The forms beside the meaning table, by their Java alone: several SET
// receivers, DOWN BY and condition names; a search in the inner level of a
// two-level table (subscripted by the outer index) and SEARCH ALL; INSPECT
// CONVERTING with BEFORE and AFTER; SET TO ADDRESS OF; UNSTRING DELIMITED
// BY ALL ZERO. What has no call (INITIALIZE REPLACING, COUNT IN without
// DELIMITER IN) stays whole and is reported.
TEST(CobolJavaMeaningString, EachFormBecomesItsCallsOrIsReportedWhole)
{
    // Declared first because both the conversion and the parse check at the end work in this
    // directory.
    migrix_test::TempDir temp;
    // The two statements without a call stand between convertible ones, which shows that their
    // neighbours are still converted. SET OX TO 2 comes before the searches because they step IX
    // alone and leave the outer index as it is. IN-CODE is an ascending key because SEARCH ALL
    // requires one.
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {cobol_java_test::Program(
                  "FORMS1",
                  "01 OUTER-TAB.\n   05 OUT-ENT OCCURS 3 INDEXED BY OX.\n"
                  "      10 IN-ENT OCCURS 4 ASCENDING KEY IN-CODE INDEXED BY IX.\n         15 IN-CODE PIC X(2).\n"
                  "01 I PIC 9(2).\n01 J PIC 9(2).\n01 N PIC 9(2) VALUE 2.\n01 FLAG PIC X VALUE 'N'.\n"
                  "   88 FLAG-ON VALUE 'Y'.\n01 GRP.\n   05 G-NUM PIC 9(3).\n01 WS-A PIC X(10).\n01 WS-B PIC X(10).\n"
                  "01 WS-C PIC 9(2).\n01 WS-PTR USAGE POINTER.",
                  "SET I J TO 1\nSET I DOWN BY N\nSET FLAG-ON TO TRUE\nSET FLAG-ON TO FALSE\nSET OX TO 2\n"
                  "SEARCH IN-ENT\n    WHEN IN-CODE (OX, IX) = 'AB' GOBACK\nEND-SEARCH\n"
                  "SEARCH ALL IN-ENT\n    WHEN IN-CODE (OX, IX) = 'CD' CONTINUE\nEND-SEARCH\n"
                  "INITIALIZE GRP REPLACING NUMERIC DATA BY 5\n"
                  "INSPECT WS-A CONVERTING 'ABC' TO 'XYZ' BEFORE 'Q' AFTER 'R'\n"
                  "UNSTRING WS-A DELIMITED BY ',' INTO WS-B COUNT IN WS-C\nSET WS-PTR TO ADDRESS OF WS-A\n"
                  "STRING WS-A SPACE DELIMITED BY SIZE INTO WS-B\n"
                  "UNSTRING WS-A DELIMITED BY ALL ZERO INTO WS-B\nSTOP RUN.")});
    // Only the body of mainPara is searched, so a field declaration elsewhere in the class cannot
    // satisfy a check.
    const std::string java = cobol_java_test::MethodBody(conversion.Class("FORMS1"), "mainPara");
    EXPECT_NE(
        java.find("      i.set(1);\n      j.set(1);\n      i.subtract(n);\n      flagOn.set();\n"
                  "      flagOn.set(false);\n      ox.set(2);\n      while (true) {\n"
                  "         if (compareTo(ix, outerTab.outEnt.at(ox).inEnt.upperBound()) > 0) {\n            break;\n"),
        std::string::npos)
        << java;
    // SEARCH ALL starts at the first entry; CONTINUE ends the search as any
    // WHEN does.
    EXPECT_NE(java.find("      ix.set(1);\n      while (true) {\n"), std::string::npos) << java;
    // The step stands after the WHEN, so it is reached only when the entry did not match. SEARCH
    // ALL thus walks the entries one by one and makes no use of the key's order to skip any.
    EXPECT_NE(java.find("\"CD\")) {\n            break;\n         }\n         \n         ix.add(1);\n"),
              std::string::npos)
        << java;
    // BEFORE and AFTER both stay in the chain, in the order written, ahead of the closing exec
    // call.
    EXPECT_NE(java.find("inspect(wsA)\n         .converting(\"ABC\")\n         .to(\"XYZ\")\n         .before(\"Q\")\n"
                        "         .after(\"R\")\n         .execConverting();"),
              std::string::npos)
        << java;
    // SPACE sent by STRING is one space, and the DELIMITED phrase holds for
    // both items; ALL ZERO is the expression rule's constant.
    EXPECT_NE(
        java.find("wsB.set(wsB.stringPut()\n         .item(wsA)\n         .delimitedBySize()\n         .item(\" \")\n"
                  "         .delimitedBySize()\n"),
        std::string::npos)
        << java;
    // Dropping the phrase would change the meaning: a plain setToDefault would put 0 in G-NUM, not
    // 5. For UNSTRING, the into form seen in UNS2 takes the delimiter's field ahead of the count,
    // which leaves no place for a count alone.
    for (const char* left :
         {"// Not converted (stat::initialize): INITIALIZE GRP REPLACING NUMERIC DATA BY 5",
          "// Not converted (stat::unstring): UNSTRING WS-A DELIMITED BY ',' INTO WS-B COUNT IN WS-C"})
        EXPECT_NE(java.find(left), std::string::npos) << java;
    // 33 is the statement's line in the generated COBOL source. Adding or removing a data line, or
    // a line before INITIALIZE, moves it.
    EXPECT_NE(conversion.run.out.find("FORMS1.cbl:33: stat::initialize is not converted"), std::string::npos)
        << conversion.run.out;
    // The address is asked of the item and stored through the pointer field's own set, like any
    // other SET.
    EXPECT_NE(java.find("wsPtr.set(wsA.getAddress());"), std::string::npos) << java;
    // ALL moves into the method name and the constant, so the chain has a single delimiter call.
    EXPECT_NE(java.find("wsA.unstring()\n         .delimitedByAll(ZEROS)\n         .into(wsB)\n         .exec();"),
              std::string::npos)
        << java;
    // The summary counts by kind of statement. The other UNSTRING is converted; if it were not,
    // the count here would be 2.
    EXPECT_NE(conversion.run.out.find("stat::initialize 1, stat::unstring 1"), std::string::npos) << conversion.run.out;
    std::filesystem::create_directories(temp / "javac");
    // An empty result means no parse errors: the statements left over are comments, so the class
    // around them must still be valid Java syntax.
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
