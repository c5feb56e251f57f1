// Programs converted through the client program and compiled with javac
// against the stub of the runtime, as the compile gate does: copybook
// fields reached from the program, groups whose items a copybook holds,
// copybooks named like programs, a CALL in a procedure copybook,
// paragraphs named like Object's methods, a code copybook copied twice, two
// programs that would make one class, programs one after the other in one
// source, function arguments after a separator comma, a COPY inside a data
// entry, the records of a communication description, and file descriptions
// of every organisation.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

TEST(CobolJavaCompile, CopybookFieldsGroupPathsAndObjectMethodNamesCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // A group whose items a copybook holds, a record copybook, a code
    // copybook that performs a paragraph of the program copied into two
    // paragraphs (its code is the program's own at each copy), and
    // paragraphs named like Object's methods.
    const cobol_java_test::SProgram program = cobol_java_test::Program("QUALPGM",
                                                                       "01 WS-GRP.\n"
                                                                       "    COPY GRPITEMS.\n"
                                                                       "COPY CPYREC.\n"
                                                                       "01 WS-OUT PIC 9(4).\n",
                                                                       "MOVE 5 TO SUB-B OF WS-GRP\n"
                                                                       "MOVE 'ABC' TO SUB-A\n"
                                                                       "MOVE 'X' TO CPY-NAME OF CPY-REC\n"
                                                                       "ADD CPY-QTY TO WS-OUT\n"
                                                                       "PERFORM TO-STRING\n"
                                                                       "PERFORM HASH-CODE\n"
                                                                       "PERFORM GET-CLASS\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:TO-STRING.\n"
                                                                       "    COPY CODECPY.\n"
                                                                       "PARA:HASH-CODE.\n"
                                                                       "    COPY CODECPY.\n"
                                                                       "PARA:GET-CLASS.\n"
                                                                       "    DISPLAY WS-OUT.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {program},
        {{"GRPITEMS.cpy", "           05 SUB-A PIC X(3).\n           05 SUB-B PIC 9(3).\n"},
         {"CPYREC.cpy", "       01 CPY-REC.\n           05 CPY-NAME PIC X(8).\n           05 CPY-QTY PIC 9(4).\n"},
         {"CODECPY.cpy", "           PERFORM GET-CLASS.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string java = conversion.Class("QUALPGM");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    // SUB-B OF WS-GRP: the group is the copybook's instance, named once.
    const auto data = conversion.java.find("QualpgmData.java");
    const std::string all = java + (data == conversion.java.end() ? std::string() : data->second);
    EXPECT_EQ(all.find("wsGrp.wsGrp"), std::string::npos) << all;
    EXPECT_NE(all.find("wsGrp.subB"), std::string::npos) << all;
    EXPECT_NE(java.find("myToString()"), std::string::npos) << java;
    EXPECT_EQ(java.find(" toString()"), std::string::npos) << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

TEST(CobolJavaCompile, ACodeCopybookReadsTheConditionsOfTheProgramItUsesByTheirValue)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // Condition names of the program's groups, a condition of a record
    // copybook, alone, negated and beside one another in a code copybook:
    // the copybook class's copies of them are read for their value there.
    const cobol_java_test::SProgram program = cobol_java_test::Program("CONDPGM",
                                                                       "01 WS-FLAGS.\n"
                                                                       "    05 WS-MSG PIC X VALUE 'N'.\n"
                                                                       "        88 WS-MSG-OFF VALUE 'N'.\n"
                                                                       "        88 WS-MSG-ON VALUE 'Y'.\n"
                                                                       "    05 WS-SW PIC 9 VALUE 0.\n"
                                                                       "        88 WS-SW-ON VALUE 1.\n"
                                                                       "COPY CONDREC.\n",
                                                                       "IF WS-MSG-OFF\n"
                                                                       "    PERFORM CHK-PARA\n"
                                                                       "END-IF\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:CHK-PARA.\n"
                                                                       "    COPY CONDCODE.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {program},
        {{"CONDREC.cpy", "       01 CPY-REC.\n           05 CPY-STAT PIC X.\n               88 CPY-EOF VALUE 'E'.\n"},
         {"CONDCODE.cpy", "           IF CPY-EOF OR WS-MSG-OFF\n"
                          "               DISPLAY 'C'\n"
                          "           END-IF\n"
                          "           IF NOT WS-MSG-ON AND WS-SW-ON\n"
                          "               DISPLAY 'D'\n"
                          "           END-IF.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string code =
        migrix_test::ReadBytes(sources / "com" / "velder" / "sample" / "batch" / "includes" / "Condcode.java");
    EXPECT_NE(code.find("cpyEof.get() || wsMsgOff.get()"), std::string::npos) << code;
    EXPECT_NE(code.find("!wsMsgOn.get() && wsSwOn.get()"), std::string::npos) << code;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

TEST(CobolJavaCompile, AnItemOfItsProgramThatACodeCopybookUsesIsImportedUnderItsOwnName)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // A level-01 item of the program (its import names no item: the field
    // has the item's own name) and an item of a group (named) in a code
    // copybook.
    const cobol_java_test::SProgram program = cobol_java_test::Program("CNTPGM",
                                                                       "01 WS-COUNT PIC 9(3) VALUE 0.\n"
                                                                       "01 WS-GRP.\n"
                                                                       "    05 WS-LIMIT PIC 9(3) VALUE 5.\n",
                                                                       "PERFORM CNT-PARA\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:CNT-PARA.\n"
                                                                       "    COPY CNTCODE.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"CNTCODE.cpy", "           ADD 1 TO WS-COUNT\n"
                                                       "           IF WS-COUNT > WS-LIMIT\n"
                                                       "               DISPLAY WS-COUNT\n"
                                                       "           END-IF.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string code =
        migrix_test::ReadBytes(sources / "com" / "velder" / "sample" / "batch" / "includes" / "Cntcode.java");
    EXPECT_NE(code.find("@Import public FieldInt wsCount;"), std::string::npos) << code;
    EXPECT_NE(code.find("@Import(\"wsLimit\") public FieldInt wsLimit;"), std::string::npos) << code;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

// Items of tables that a code copybook uses: the table (the OCCURS group)
// is imported, typed by its record class where the program's data class
// holds it, and each use reaches its item through the table's subscript.
// Two tables of one name in two groups are two fields of the copybook
// class, each naming its own table.
TEST(CobolJavaCompile, TablesOfItsProgramThatACodeCopybookUsesAreImportedOnceEach)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program("TABPGM",
                                                                       "01 GRP-A.\n"
                                                                       "    05 GRP-B.\n"
                                                                       "       10 TAB OCCURS 3.\n"
                                                                       "          15 ITEM-N PIC 9(3).\n"
                                                                       "          15 ITEM-X PIC X(2).\n"
                                                                       "    05 GRP-C.\n"
                                                                       "       10 TAB OCCURS 3.\n"
                                                                       "          15 ITEM-N PIC 9(3).\n",
                                                                       "PERFORM TAB-PARA\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:TAB-PARA.\n"
                                                                       "    COPY TABCODE.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"TABCODE.cpy", "           MOVE 7 TO ITEM-N OF TAB OF GRP-B (2)\n"
                                                       "           MOVE 'AB' TO ITEM-X (3)\n"
                                                       "           ADD 1 TO ITEM-N IN GRP-C (1).\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string code =
        migrix_test::ReadBytes(sources / "com" / "velder" / "sample" / "batch" / "includes" / "Tabcode.java");
    for (const char* expected :
         {"tab.at(2).itemN.mset(7);", "tab.at(3).itemX.mset(\"AB\");", "tab1.at(1).itemN.add(1);",
          "@Import(\"grpA.grpB.tab\") public "
          "nl.hollowbrook.field.FieldArrayRecord<com.velder.sample.batch.TabpgmData.GrpA.GrpB.Tab> tab;",
          "@Import(\"grpA.grpC.tab\") public "
          "nl.hollowbrook.field.FieldArrayRecord<com.velder.sample.batch.TabpgmData.GrpA.GrpC.Tab1> tab1;"})
        EXPECT_NE(code.find(expected), std::string::npos) << expected << "\n" << code;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}
TEST(CobolJavaCompile, ParagraphsACopybookBeginsAndTheProgramsParagraphsReachEachOther)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // A copybook of paragraphs that perform the program's paragraphs and
    // one another, and a code copybook whose statements are followed by a
    // paragraph of its own that the program performs (what they run is
    // checked beside cobc in CobolJavaMeaningFlowTest).
    const cobol_java_test::SProgram program = cobol_java_test::Program("PARPGM",
                                                                       "01 WS-CNT PIC 9(3) VALUE 0.\n"
                                                                       "01 WS-NAME PIC X(8).\n",
                                                                       "PERFORM TEST-ONE\n"
                                                                       "PERFORM TEST-TWO\n"
                                                                       "PERFORM CODE-PARA\n"
                                                                       "PERFORM STORE-PARA\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:PASS-PARA.\n"
                                                                       "    ADD 1 TO WS-CNT.\n"
                                                                       "PARA:PRINT-PARA.\n"
                                                                       "    DISPLAY WS-NAME.\n"
                                                                       "PARA:CODE-PARA.\n"
                                                                       "    COPY CODEPAR.\n"
                                                                       "    COPY PARCPY.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"PARCPY.cpy", "       TEST-ONE.\n"
                                                      "           MOVE 'ONE' TO WS-NAME\n"
                                                      "           PERFORM PASS-PARA\n"
                                                      "           PERFORM PRINT-PARA.\n"
                                                      "       TEST-TWO.\n"
                                                      "           PERFORM TEST-ONE.\n"
                                                      "       TEST-END.\n"
                                                      "           MOVE 'END' TO WS-NAME.\n"},
                                       {"CODEPAR.cpy", "           PERFORM PRINT-PARA\n"
                                                       "           ADD 1 TO WS-CNT.\n"
                                                       "       STORE-PARA.\n"
                                                       "           PERFORM PASS-PARA.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string java = conversion.Class("PARPGM");
    // The copybooks' paragraphs and statements are the program's own code:
    // the paragraphs are methods of the program, each PERFORM a call of its
    // method, and neither copybook is a class.
    for (const char* expected : {"private void testOne() {", "private void testEnd() {", "private void storePara() {",
                                 "testOne();", "testTwo();", "storePara();", "passPara();", "printPara();"})
        EXPECT_NE(java.find(expected), std::string::npos) << expected << "\n" << java;
    for (const char* copybook : {"Parcpy.java", "Codepar.java"})
        EXPECT_FALSE(fs::exists(sources / "com" / "velder" / "sample" / "batch" / "includes" / copybook)) << copybook;
    EXPECT_NE(conversion.run.out.find("the code of copybook 'PARCPY.cpy' takes part in the program's control flow"),
              std::string::npos)
        << conversion.run.out;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

TEST(CobolJavaCompile, CicsLabelsInCopiedStatementsNameTheProgramsParagraphs)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // HANDLE AID and HANDLE CONDITION copied from a copybook name paragraphs
    // of the program (the AID's label reads as a data name): the copybook's
    // code is the program's own, where its methods are.
    const cobol_java_test::SProgram program = cobol_java_test::Program("CICSCPY", "01 WS-MSG PIC X(20).\n",
                                                                       "COPY CPYAID.\n"
                                                                       "EXEC CICS RETURN END-EXEC.\n"
                                                                       "PARA:END-PARA.\n"
                                                                       "    EXEC CICS RETURN END-EXEC.\n"
                                                                       "PARA:NOT-FOUND.\n"
                                                                       "    EXEC CICS RETURN END-EXEC.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {program},
        {{"CPYAID.cpy", "           EXEC CICS HANDLE AID PF3(END-PARA) END-EXEC\n"
                        "           EXEC CICS HANDLE CONDITION NOTFND(NOT-FOUND) END-EXEC\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("CICSCPY");
    for (const char* call : {".pf3(this::endPara)", ".notfnd(this::notFound)"})
        EXPECT_NE(java.find(call), std::string::npos) << call << "\n" << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

TEST(CobolJavaCompile, RuntimeCallsOfTextSwitchesSignConditionsFunctionsAndCicsOptionsCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // An EVALUATE of a text (a switch on the field's trimmed text), the
    // sign conditions, FUNCTION CHAR, the length of a function's text, and
    // CICS options of HANDLE AID, READQ TS NEXT and START AFTER.
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("RTNAMES",
                                 "01 WS-CODE PIC X(4).\n"
                                 "01 WS-AMT PIC S9(5)V99.\n"
                                 "01 WS-CHR PIC X.\n"
                                 "01 WS-RESP PIC S9(8) COMP.\n"
                                 "01 WS-MSG PIC X(20).\n",
                                 "EVALUATE WS-CODE\n"
                                 "    WHEN 'ADD' DISPLAY 'A'\n"
                                 "    WHEN OTHER DISPLAY 'O'\n"
                                 "END-EVALUATE\n"
                                 "IF WS-AMT POSITIVE OR WS-AMT NEGATIVE\n"
                                 "    DISPLAY 'S'\n"
                                 "END-IF\n"
                                 "IF WS-AMT NOT ZERO\n"
                                 "    MOVE FUNCTION CHAR (66) TO WS-CHR\n"
                                 "    COMPUTE WS-AMT =\n"
                                 "        FUNCTION LENGTH (FUNCTION REVERSE (WS-CODE))\n"
                                 "END-IF\n"
                                 "EXEC CICS HANDLE AID CLEAR(END-PARA)\n"
                                 "    PF3(END-PARA) END-EXEC\n"
                                 "EXEC CICS READQ TS QUEUE('Q1') INTO(WS-MSG)\n"
                                 "    RESP(WS-RESP) NEXT END-EXEC\n"
                                 "EXEC CICS START TRANSID('T1') AFTER\n"
                                 "    MINUTES(1) RESP(WS-RESP) END-EXEC\n"
                                 "GOBACK.\n"
                                 "PARA:END-PARA.\n"
                                 "    EXEC CICS RETURN END-EXEC.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("RTNAMES");
    for (const char* call : {"wsCode.rtrim().get()", "isPositive(", "isZero(", "myChar(66)", "reverse(wsCode).sizeOf()",
                             ".clear(this::endPara)", ".pf3(this::endPara)", ".next()", ".after()"})
        EXPECT_NE(java.find(call), std::string::npos) << call << "\n" << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

TEST(CobolJavaCompile, ConditionNamesWithDecimalOrHexadecimalValuesAndSeveralRangesCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // Decimal values (signed, several) and several ranges or values on one
    // condition: an annotation for each. Hexadecimal values are never text:
    // one, several, several beside one string, one beside several strings.
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("VALPGM",
                                 "01 WS-AMT PIC S99V99 VALUE 0.\n"
                                 "    88 AMT-ONE VALUE +12.34.\n"
                                 "    88 AMT-NEG VALUE -1.5.\n"
                                 "    88 AMT-SOME VALUE .01 .11 .21.\n"
                                 "    88 AMT-RANGES VALUE 1 THRU 2 5 THRU 9.\n"
                                 "01 WS-CODE PIC X.\n"
                                 "    88 CODE-RNG VALUE 'A' THRU 'C' 'X' THRU 'Z'.\n"
                                 "01 WS-NUM PIC 9(3).\n"
                                 "    88 NUM-MIX VALUE 1 2 5 THRU 9 20 THRU 30.\n"
                                 "01 WS-BYTE PIC X.\n"
                                 "    88 FLAG-NUL VALUE X'00'.\n"
                                 "    88 FLAG-LOW VALUES X'01' X'02'.\n"
                                 "    88 FLAG-MIX VALUES 'A' X'03' X'04'.\n"
                                 "    88 FLAG-STR VALUES 'B' 'C' X'05'.\n",
                                 "IF AMT-ONE OR AMT-NEG OR AMT-SOME OR AMT-RANGES\n"
                                 "    DISPLAY 'A'\n"
                                 "END-IF\n"
                                 "IF CODE-RNG OR NUM-MIX\n"
                                 "    DISPLAY 'B'\n"
                                 "END-IF\n"
                                 "IF FLAG-NUL OR FLAG-LOW OR FLAG-MIX OR FLAG-STR\n"
                                 "    DISPLAY 'C'\n"
                                 "END-IF\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const auto data = conversion.java.find("ValpgmData.java");
    const std::string java =
        conversion.Class("VALPGM") + (data == conversion.java.end() ? std::string() : data->second);
    for (const char* annotation :
         {"@Val.Str(\"12.34\")", "@Val.Str(\"-1.5\")", "@Val.Str(\".01\") @Val.Str(\".11\")",
          "@Through.Int(from = 1, to = 2) @Through.Int(from = 5, to = 9)",
          "@Group(\"wsByte\") @Val.Hex(\"00\") public FieldCondition flagNul;",
          "@Group(\"wsByte\") @Length(1) @Count(2) @Val.Hexs({\"01\", \"02\"}) public FieldCondition flagLow;",
          "@Group(\"wsByte\") @Length(1) @Count(2) @Val.Hexs({\"03\", \"04\"}) @Val.Str(\"A\") public FieldCondition "
          "flagMix;",
          "@Group(\"wsByte\") @Length(1) @Count(2) @Val.Strs({\"B\", \"C\"}) @Val.Hex(\"05\") public FieldCondition "
          "flagStr;"})
        EXPECT_NE(java.find(annotation), std::string::npos) << annotation << "\n" << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

TEST(CobolJavaCompile, ConditionsOfTableItemsFileStatementsOfACopybookAndSpecialRegistersCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    // The condition of an item that occurs, subscripted; the SELECT of a
    // file from a copybook and a code copybook that opens and writes it
    // and moves a decimal literal; FUNCTION LENGTH of a literal; a
    // null-terminated literal; RETURN-CODE and SORT-RETURN read and set.
    const cobol_java_test::SProgram program{"REGPGM", "       IDENTIFICATION DIVISION.\n"
                                                      "       PROGRAM-ID. REGPGM.\n"
                                                      "       ENVIRONMENT DIVISION.\n"
                                                      "       INPUT-OUTPUT SECTION.\n"
                                                      "       FILE-CONTROL.\n"
                                                      "           COPY REGSEL.\n"
                                                      "       DATA DIVISION.\n"
                                                      "       FILE SECTION.\n"
                                                      "       FD  OUT-FILE.\n"
                                                      "       01  OUT-REC PIC X(20).\n"
                                                      "       WORKING-STORAGE SECTION.\n"
                                                      "       01  WS-TAB.\n"
                                                      "           05 WS-CODE PIC 9 OCCURS 5 TIMES.\n"
                                                      "              88 CODE-ON VALUE 1.\n"
                                                      "       01  WS-I PIC 9 VALUE 2.\n"
                                                      "       01  WS-AMT PIC 9(4)V99.\n"
                                                      "       01  WS-LEN PIC 9(4).\n"
                                                      "       01  WS-Z PIC X(10).\n"
                                                      "       PROCEDURE DIVISION.\n"
                                                      "       MAIN-PARA.\n"
                                                      "           IF CODE-ON (1) OR CODE-ON (WS-I)\n"
                                                      "               SET CODE-ON (3) TO TRUE\n"
                                                      "           END-IF\n"
                                                      "           MOVE FUNCTION LENGTH ('ABC') TO WS-LEN\n"
                                                      "           MOVE Z'ABC' TO WS-Z\n"
                                                      "           MOVE 4 TO RETURN-CODE\n"
                                                      "           IF RETURN-CODE > 2\n"
                                                      "               MOVE 16 TO SORT-RETURN\n"
                                                      "               COMPUTE SORT-RETURN = WS-I + 1\n"
                                                      "           END-IF\n"
                                                      "           PERFORM CODE-PARA\n"
                                                      "           STOP RUN.\n"
                                                      "       CODE-PARA.\n"
                                                      "           COPY REGCODE.\n"};
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"REGSEL.cpy", "           SELECT OUT-FILE ASSIGN TO OUTDD.\n"},
                                       {"REGCODE.cpy", "           OPEN OUTPUT OUT-FILE\n"
                                                       "           MOVE 1234.56 TO WS-AMT\n"
                                                       "           WRITE OUT-REC\n"
                                                       "           CLOSE OUT-FILE.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const std::string java = conversion.Class("REGPGM");
    const std::string code =
        migrix_test::ReadBytes(sources / "com" / "velder" / "sample" / "batch" / "includes" / "Regcode.java");
    for (const char* expected :
         {"codeOn.at(1).get() || ", "codeOn.at(3).set(", "\"ABC\".length()", "convertModifierZ(\"ABC\")",
          "getExitCode()", "getSortReturn().mset(16)", "setSortReturn("})
        EXPECT_NE(java.find(expected), std::string::npos) << expected << "\n" << java;
    for (const char* expected : {"outFile.open(IOMode.OUTPUT)", "new BigDecimal(\"1234.56\")", "FieldFile outFile;"})
        EXPECT_NE(code.find(expected), std::string::npos) << expected << "\n" << code;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

// Programs whose produced Java each compiles against the stub, with the
// texts that show how.
struct SCompileCase
{
    cobol_java_test::SProgram program;
    std::vector<std::string> expected; // in the program's classes
    std::vector<std::pair<std::string, std::string>> copybooks = {};
};

// Groups nested as deep as COBOL's levels go, with long names: javac names
// a nested class's file after every class that holds it, and a file system
// takes 255 bytes. The same group names in a second record.
std::string DeepGroups()
{
    std::string data;
    for (const auto& [top, depth] : {std::pair<const char*, int>{"FIRST-TOP", 49}, {"SECOND-TOP", 12}})
    {
        data += std::string("01 ") + top + ".\n";
        for (int level = 2; level < depth; ++level)
            data += "    " + std::to_string(level / 10) + std::to_string(level % 10) + " NESTED-GROUP-WITH-LONG-NAME-" +
                    std::to_string(level / 10) + std::to_string(level % 10) + ".\n";
        data += "    " + std::to_string(depth) + " DEEPEST-ITEM PIC X(3).\n";
    }
    return data;
}

TEST(CobolJavaCompile, ItemsNamedAlikeAssertionModulesAndArgumentsByContentCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    const SCompileCase cases[] = {
        // Two items of one name in a group (never referenced, as COBOL
        // allows), and an 01 item and a condition of another item named
        // alike (neither referenced): the second of each gets a number.
        {cobol_java_test::Program("DUPPGM",
                                  "01 DUMP-AREA.\n"
                                  "    02 TYPE-OF-REC PIC X(5).\n"
                                  "    02 REC-FILLER PIC X(21).\n"
                                  "    02 REC-FILLER PIC X(21).\n"
                                  "01 WS-FLAG PIC X.\n"
                                  "    88 WS-DONE VALUE 'Y'.\n"
                                  "01 WS-CNT PIC 9.\n"
                                  "    88 WS-FLAG VALUE 9.\n",
                                  "MOVE SPACES TO DUMP-AREA\n"
                                  "IF WS-DONE DISPLAY TYPE-OF-REC END-IF\n"
                                  "STOP RUN.\n"),
         {"FieldString recFiller;", "FieldString recFiller1;", "FieldCondition wsFlag1;", "FieldString wsFlag;"}},
        // A reference test and the assertion modules it calls.
        {cobol_java_test::Program("UTPGM",
                                  "01 WS-A PIC X(4) VALUE 'ABCD'.\n"
                                  "01 WS-B PIC X(4) VALUE 'ABCD'.\n"
                                  "01 WS-L PIC 9(4) COMP VALUE 4.\n"
                                  "01 WS-N PIC 9(3) VALUE 12.\n",
                                  "CALL 'Q7START'\n"
                                  "PERFORM T1\n"
                                  "PERFORM T2\n"
                                  "CALL 'Q7EXIT'.\n"
                                  "PARA:T1.\n"
                                  "CALL 'Q7ASEQFW' USING WS-A WS-B\n"
                                  "CALL 'Q7ASEQDI' USING WS-L 'ABCD' WS-A\n"
                                  "CALL 'Q7ASEQC1' USING 12 500 WS-N.\n"
                                  "PARA:T2.\n"
                                  "CALL 'Q7ASSUC' USING WS-L WS-A WS-B\n"
                                  "CALL 'Q7ASDIFF' USING WS-A WS-B WS-L\n"
                                  "CALL 'Q7ASEQHX' USING WS-L 'C1C2' WS-A\n"
                                  "CALL 'Q7TEST'.\n"),
         {"@RunWith(ModuleJUnitClassRunner.class)", "@Test", "assertEquals(wsA, wsB);",
          "assertEquals(wsA, Functions.getDiff(wsB, wsL));", "wsA.getMemDump()", "assertTrue(true, wsA);"}},
        // CALL BY CONTENT in the program and in a code copybook; VALUE ALL
        // SPACES of an item of a group (its data class names the constant).
        {cobol_java_test::Program("ARGPGM",
                                  "01 WS-GRP.\n"
                                  "    05 WS-TXT PIC X(3) VALUE ALL SPACES.\n"
                                  "01 WS-NUM PIC 9(3) VALUE 5.\n",
                                  "CALL 'SUBPGM' USING BY CONTENT WS-NUM 'ABC'\n"
                                  "PERFORM CALL-PARA\n"
                                  "STOP RUN.\n"
                                  "PARA:CALL-PARA.\n"
                                  "    COPY ARGCODE.\n"),
         {"Arguments.", "@Val.Str(SPACES)"},
         {{"ARGCODE.cpy", "           CALL 'SUBPGM' USING BY CONTENT WS-NUM.\n"}}},
        // Records too deep for their nested class files are declared in the
        // data class, a name taken there getting a number.
        {cobol_java_test::Program("DEEPPGM", DeepGroups(),
                                  "MOVE 'ABC' TO DEEPEST-ITEM OF FIRST-TOP\n"
                                  "MOVE DEEPEST-ITEM OF FIRST-TOP TO DEEPEST-ITEM OF SECOND-TOP\n"
                                  "DISPLAY DEEPEST-ITEM OF SECOND-TOP\n"
                                  "STOP RUN.\n"),
         {"\n   public static class NestedGroupWithLongName_08 extends Record {",
          "\n   public static class NestedGroupWithLongName_44 extends Record {",
          "\n   public static class NestedGroupWithLongName_081 extends Record {",
          "NestedGroupWithLongName_08 nestedGroupWithLongName_08;"}},
    };
    for (const SCompileCase& c : cases)
    {
        migrix_test::TempDir temp;
        const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {c.program}, c.copybooks);
        EXPECT_EQ(conversion.run.exitCode, 0) << c.program.name << conversion.run.out << conversion.run.err;
        const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
        std::string java;
        for (const auto& entry : fs::recursive_directory_iterator(sources))
        {
            if (entry.path().extension() == ".java")
                java += migrix_test::ReadBytes(entry.path());
        }
        for (const std::string& expected : c.expected)
            EXPECT_NE(java.find(expected), std::string::npos) << c.program.name << ": " << expected << "\n" << java;
        EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "") << c.program.name;
    }
}

// Copybooks named like programs of the portfolio, a common CICS habit: the
// commarea copybook of ACCTADD is ACCTADD, and a caller's parameter block
// copybook DATEUTIL is named after the program it calls. Each copybook
// class is the copybook's wherever a program's class of that name would
// stand in its place: in the program of that name (its commarea typed by
// the copybook class's full name) and in another program's data class
// (which imports the copybook classes it uses one by one). A procedure
// copybook that CALLs a program imports that program's interface.
TEST(CobolJavaCompile, CopybooksNamedLikeProgramsAndCallsInACopybookCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram acctadd = {"ACCTADD", "       IDENTIFICATION DIVISION.\n"
                                                          "       PROGRAM-ID. ACCTADD.\n"
                                                          "       DATA DIVISION.\n"
                                                          "       WORKING-STORAGE SECTION.\n"
                                                          "       01 WS-DATE    PIC X(10).\n"
                                                          "       01 WS-RESULT  PIC X(80).\n"
                                                          "       LINKAGE SECTION.\n"
                                                          "       01 DFHCOMMAREA.\n"
                                                          "          COPY ACCTADD.\n"
                                                          "       PROCEDURE DIVISION.\n"
                                                          "       MAIN-PARA.\n"
                                                          "           MOVE 'Y' TO COMM-SUCCESS\n"
                                                          "           MOVE 'NEW' TO COMM-NAME OF DFHCOMMAREA\n"
                                                          "           PERFORM CHECK-DATE\n"
                                                          "           EXEC CICS RETURN END-EXEC.\n"
                                                          "       CHECK-DATE.\n"
                                                          "           COPY DATECALL.\n"};
    const cobol_java_test::SProgram menu = cobol_java_test::Program("ACCTMENU",
                                                                    "01 WS-COMMAREA.\n"
                                                                    "   COPY ACCTADD.\n"
                                                                    "01 WS-AREA.\n"
                                                                    "   05 WS-MODE PIC X.\n"
                                                                    "   05 WS-DATE-PARMS.\n"
                                                                    "      COPY DATEUTIL.\n",
                                                                    "MOVE 'NEW' TO COMM-NAME OF WS-COMMAREA\n"
                                                                    "MOVE '2024-01-01' TO DU-DATE\n"
                                                                    "EXEC CICS LINK PROGRAM('ACCTADD')\n"
                                                                    "     COMMAREA(WS-COMMAREA) END-EXEC\n"
                                                                    "IF COMM-SUCCESS = 'Y'\n"
                                                                    "    DISPLAY COMM-CODE DU-DATE\n"
                                                                    "END-IF\n"
                                                                    "EXEC CICS RETURN END-EXEC.\n");
    const cobol_java_test::SProgram dateutil = {"DATEUTIL", "       IDENTIFICATION DIVISION.\n"
                                                            "       PROGRAM-ID. DATEUTIL.\n"
                                                            "       DATA DIVISION.\n"
                                                            "       LINKAGE SECTION.\n"
                                                            "       01 LS-DATE    PIC X(10).\n"
                                                            "       01 LS-RESULT  PIC X(80).\n"
                                                            "       PROCEDURE DIVISION USING LS-DATE LS-RESULT.\n"
                                                            "       MAIN-PARA.\n"
                                                            "           MOVE 'OK' TO LS-RESULT\n"
                                                            "           GOBACK.\n"};
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {acctadd, menu, dateutil},
                                      {{"ACCTADD.cpy", "           05 COMM-SUCCESS   PIC X.\n"
                                                       "           05 COMM-NAME      PIC X(20).\n"
                                                       "           05 COMM-DETAIL.\n"
                                                       "              10 COMM-CODE   PIC 9(4).\n"},
                                       {"DATEUTIL.cpy", "             10 DU-DATE     PIC X(10).\n"
                                                        "             10 DU-RESULT   PIC X(80).\n"},
                                       {"DATECALL.cpy", "           CALL 'DATEUTIL' USING WS-DATE WS-RESULT.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const fs::path batch = sources / "com" / "velder" / "sample" / "batch";
    const std::string program = conversion.Class("ACCTADD");
    EXPECT_NE(program.find("com.velder.sample.batch.includes.Acctadd dfhcommarea;"), std::string::npos) << program;
    const std::string data = migrix_test::ReadBytes(batch / "AcctmenuData.java");
    EXPECT_NE(data.find("import com.velder.sample.batch.includes.Dateutil;"), std::string::npos) << data;
    const std::string code = migrix_test::ReadBytes(batch / "includes" / "Datecall.java");
    EXPECT_NE(code.find("import com.velder.sample.batch.interfaces.IDateutil;"), std::string::npos) << code;
    EXPECT_NE(code.find("call(IDateutil.class, ProgramContext, wsDate, wsResult);"), std::string::npos) << code;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

TEST(CobolJavaCompile, TwoProgramsThatMakeOneClassAreAnErrorNamingBoth)
{
    migrix_test::TempDir temp;
    // ACCT-RPT and ACCTRPT make one class file on a file system blind to
    // case (AcctRpt, Acctrpt).
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {cobol_java_test::Program("ACCT-RPT", "01 A PIC 9.\n", "DISPLAY 'FIRST'\nSTOP RUN.\n"),
               cobol_java_test::Program("ACCTRPT", "01 B PIC 9.\n", "DISPLAY 'SECOND'\nSTOP RUN.\n")});
    EXPECT_NE(conversion.run.exitCode, 0) << conversion.run.out;
    const std::string out = conversion.run.out + conversion.run.err;
    EXPECT_NE(out.find("both become the class 'com.velder.sample.batch."), std::string::npos) << out;
    // One file holds one program's class: nothing was written over it.
    int written = 0;
    for (const auto& [file, java] : conversion.java)
    {
        if (java.find("\"FIRST\"") != std::string::npos || java.find("\"SECOND\"") != std::string::npos)
        {
            ++written;
            EXPECT_EQ(java.find("\"FIRST\"") == std::string::npos, java.find("\"SECOND\"") != std::string::npos)
                << file;
        }
    }
    EXPECT_EQ(written, 1);
}

// Programs one after the other in one source (each but the last closed by
// END PROGRAM) become a class each, named after its PROGRAM-ID, with its own
// data and paragraphs, though they share item and paragraph names; their
// CALLs reach one another as calls between any two programs do. The sources
// hold two and three programs; cobc runs THRPGM to "SUM 112" (THRSUB2 adds
// 100 to LK-B, THRSUB1 adds LK-A and its own WS-A to it).
TEST(CobolJavaCompile, EachProgramOfASequenceInOneSourceBecomesAClassOfItsOwn)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    auto sub = [](const std::string& name, const std::string& data, const std::string& linkage,
                  const std::string& procedure) {
        return "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. " + name +
               ".\n       DATA DIVISION.\n       WORKING-STORAGE SECTION.\n" + data + "       LINKAGE SECTION.\n" +
               linkage + procedure + "       END PROGRAM " + name + ".\n";
    };
    const std::string end = "       END PROGRAM ";
    cobol_java_test::SProgram two =
        cobol_java_test::Program("TWOPGM", "01 WS-A PIC 9(3) VALUE 5.\n01 WS-B PIC 9(3) VALUE 0.\n",
                                 "CALL 'TWOSUB' USING WS-A WS-B\nDISPLAY 'TWICE ' WS-B\nSTOP RUN.\n");
    two.text += end + "TWOPGM.\n" +
                sub("TWOSUB", "", "       01 LK-A PIC 9(3).\n       01 LK-B PIC 9(3).\n",
                    "       PROCEDURE DIVISION USING LK-A LK-B.\n       MAIN-PARA.\n"
                    "           COMPUTE LK-B = LK-A * 2\n           GOBACK.\n");
    cobol_java_test::SProgram three =
        cobol_java_test::Program("THRPGM", "01 WS-A PIC 9(3) VALUE 5.\n01 WS-B PIC 9(3) VALUE 0.\n",
                                 "CALL 'THRSUB1' USING WS-A WS-B\nDISPLAY 'SUM ' WS-B\nSTOP RUN.\n");
    three.text +=
        end + "THRPGM.\n" +
        sub("THRSUB1", "       01 WS-A PIC 9(3) VALUE 7.\n", "       01 LK-A PIC 9(3).\n       01 LK-B PIC 9(3).\n",
            "       PROCEDURE DIVISION USING LK-A LK-B.\n       MAIN-PARA.\n"
            "           CALL 'THRSUB2' USING LK-B\n"
            "           COMPUTE LK-B = LK-B + LK-A + WS-A\n           GOBACK.\n") +
        sub("THRSUB2", "", "       01 LK-N PIC 9(3).\n",
            "       PROCEDURE DIVISION USING LK-N.\n       MAIN-PARA.\n"
            "           ADD 100 TO LK-N\n           GOBACK.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {two, three});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_NE(conversion.run.out.find("COBOL: 5 converted, 0 failed"), std::string::npos) << conversion.run.out;
    struct Case
    {
        const char* program;
        std::vector<std::string> has, lacks;
    } cases[] = {
        {"TWOPGM", {"call(ITwosub.class", "wsB"}, {"lkA", "* 2"}},
        {"TWOSUB", {"lkA", "lkB", "2"}, {"wsB", "call("}},
        {"THRPGM", {"call(IThrsub1.class", "wsA", "wsB"}, {"lkA", "100"}},
        {"THRSUB1", {"call(IThrsub2.class", "wsA", "lkA", "lkB", "Val.Int(7)"}, {"wsB", "100", "lkN"}},
        {"THRSUB2", {"lkN", "100"}, {"wsA", "call("}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.program);
        const std::string java = conversion.Class(c.program);
        ASSERT_FALSE(java.empty()) << conversion.run.out;
        for (const std::string& part : c.has)
            EXPECT_NE(java.find(part), std::string::npos) << part << "\n" << java;
        for (const std::string& part : c.lacks)
            EXPECT_EQ(java.find(part), std::string::npos) << part << "\n" << java;
    }
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A nested program becomes a class of its own as a program of a sequence
// does, unless GLOBAL stands in its nest: then it stays inside the program
// it is in, and the run fails with an error at its file and line, since its
// procedures are not converted.
TEST(CobolJavaCompile, ANestedProgramIsAClassOfItsOwnUnlessItsNestHasGlobalItems)
{
    migrix_test::TempDir temp;
    auto nest = [](const std::string& name, const std::string& global) {
        cobol_java_test::SProgram outer = cobol_java_test::Program(name, "01 WS-B PIC 9(3) VALUE 0" + global + ".\n",
                                                                   "CALL '" + name + "I' USING WS-B\nSTOP RUN.\n");
        outer.text += "       IDENTIFICATION DIVISION.\n       PROGRAM-ID. " + name +
                      "I.\n       DATA DIVISION.\n       LINKAGE SECTION.\n       01 LK-B PIC 9(3).\n"
                      "       PROCEDURE DIVISION USING LK-B.\n       INNER-PARA.\n"
                      "           ADD 8 TO LK-B\n           GOBACK.\n       END PROGRAM " +
                      name + "I.\n       END PROGRAM " + name + ".\n";
        return outer;
    };
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {nest("NESTA", ""), nest("NESTG", " GLOBAL")});
    EXPECT_EQ(conversion.run.exitCode, 1) << conversion.run.out;
    const std::string inner = conversion.Class("NESTAI");
    EXPECT_NE(inner.find("lkB.add(8)"), std::string::npos) << inner;
    EXPECT_NE(conversion.Class("NESTA").find("call(INestai.class"), std::string::npos) << conversion.Class("NESTA");
    EXPECT_EQ(conversion.Class("NESTA").find("lkB"), std::string::npos) << conversion.Class("NESTA");
    EXPECT_TRUE(conversion.Class("NESTGI").empty());
    EXPECT_NE(conversion.run.out.find("NESTG.cbl:10: the program 'NESTGI' is nested in 'NESTG'"), std::string::npos)
        << conversion.run.out;
    // Nothing names the interface of the program that is not converted: its
    // container calls it by its name, and every produced file compiles.
    const std::string container = conversion.Class("NESTG");
    EXPECT_EQ(container.find("INestgi"), std::string::npos) << container;
    EXPECT_NE(container.find("callByName(\"NESTGI\""), std::string::npos) << container;
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// The items "JNA.csv" lists are made by the native memory: a record by
// newRecord, any other field (an array by its raw class) by newField. Names
// are matched without regard to case, a row short of the widest line (the
// header's four columns) is a plain one, an item of a copybook is listed
// with the copybook's name and no scope, and a row that marks the item
// allocated or names another scope does not list it. A program that
// "StoredProcedures.csv" lists gets an interface invokable as a web
// service.
TEST(CobolJavaCompile, ItemsNativeCodeUsesAreMadeByTheNativeMemoryAndCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("JNAPROG",
                                 "01 WS-REC.\n    05 WS-A PIC X(4).\n01 WS-NUM PIC S9(4) COMP.\n"
                                 "01 WS-TAB PIC X(2) OCCURS 3.\n01 WS-PLAIN PIC X(2).\nCOPY JNACPY.\n",
                                 "MOVE 'AB' TO WS-PLAIN CPY-ITEM\nDISPLAY WS-A WS-NUM WS-TAB(1)\nSTOP RUN.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program}, {{"JNACPY.cpy", "       01 CPY-ITEM PIC X(3).\n"}},
                                      {{"JNA.csv", "Program;Scope;Item;Allocated\n"
                                                   "jnaprog;JNAPROG;ws-rec\n"
                                                   "JNAPROG;jnaprog;WS-NUM;\n"
                                                   "JNAPROG;JNAPROG;WS-TAB\n"
                                                   "JNACPY;;CPY-ITEM\n"
                                                   "JNAPROG;JNAPROG;WS-PLAIN;yes\n"
                                                   "JNAPROG;OTHER;WS-A\n"},
                                       {"StoredProcedures.csv", "Program;Description\njnaprog;a stored procedure\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    std::string all;
    for (const auto& entry : fs::recursive_directory_iterator(sources))
    {
        if (entry.path().extension() == ".java")
            all += migrix_test::ReadBytes(entry.path());
    }
    for (const char* expected : {
             "wsRec = jna(AUTOMATIC).newRecord(WsRec.class);",
             "FieldInt wsNum = jna(AUTOMATIC).newField(FieldInt.class);",
             "FieldArrayString wsTab = jna(AUTOMATIC).newField(FieldArrayString.class);",
             "FieldString cpyItem = jna(AUTOMATIC).newField(FieldString.class);",
             "FieldString wsPlain;",
             "FieldString wsA;",
             "@WebServiceInvokable",
         })
        EXPECT_NE(all.find(expected), std::string::npos) << expected << "\n" << all;
    // Those four alone.
    size_t made = 0;
    for (size_t at = all.find("jna("); at != std::string::npos; at = all.find("jna(", at + 1))
        ++made;
    EXPECT_EQ(made, 4u) << all;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

// Programs the front end reads in a way of its own, converted and compiled:
// each with the texts its classes have and lack.
struct SFrontEndCase
{
    cobol_java_test::SProgram program;
    std::vector<std::string> has, lacks; // in the program's classes
    std::vector<std::pair<std::string, std::string>> copybooks = {};
};

TEST(CobolJavaCompile, FunctionArgumentsAfterACommaACopyInsideAnEntryAndCommunicationRecordsCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    const SFrontEndCase cases[] = {
        // A parenthesis after a separator comma begins the next argument,
        // never a subscript of the name before it; one right after a table's
        // name is its subscript.
        {cobol_java_test::Program("ARGSPGM",
                                  "01 A PIC S9(4) VALUE 5.\n"
                                  "01 B PIC S9(4) VALUE 7.\n"
                                  "01 C PIC S9(4) VALUE 99.\n"
                                  "01 T.\n"
                                  "    05 TB PIC S9(4) OCCURS 3.\n"
                                  "01 N PIC S9(6)V99.\n",
                                  "COMPUTE N = FUNCTION MAX(A * B, (C + 1) / 2, 3 + 4)\n"
                                  "COMPUTE N = FUNCTION MIN(TB (2), (C) B; (A))\n"
                                  "IF FUNCTION MAX(A, (B)) > 0\n"
                                  "    DISPLAY N\n"
                                  "END-IF\n"
                                  "STOP RUN.\n"),
         {"max(multiply(a, b), divide(plus(c, 1), 2), plus(3, 4))", "min(t.tb.at(2), c, b, a)", "max(a, b)"},
         {" b.at(", "(b.at(", "c.at("}},
        // A COPY inside a data entry: the copybook's text ends the entry
        // begun before it and declares an item of its own; both stay items
        // of the program, with their values.
        {cobol_java_test::Program("CPYENT",
                                  "77 RCD-1 COPY ENTCPY.\n"
                                  "77 RCD-3 PIC 9(5) VALUE 10901.\n",
                                  "DISPLAY RCD-1 RCD-2 RCD-3\n"
                                  "STOP RUN.\n"),
         {"@Val.Int(97523)", "@Val.Int(23497)", "rcd_1", "rcd_2", "rcd_3"},
         {"entcpy"},
         {{"ENTCPY.cpy", "                PICTURE 9(5) VALUE 97523.\n"
                         "       77  RCD-2    PICTURE 9(5) VALUE 23497.\n"}}},
        // The records of a communication description are items of the
        // program, each later one sharing the first one's storage; the
        // clauses of a CD (reserved words among them) end at its period.
        {cobol_java_test::Program("CDRECS",
                                  "01 WS-MIN PIC 9(4).\n"
                                  "COMMUNICATION SECTION.\n"
                                  "CD CM-IN FOR INPUT\n"
                                  "    MESSAGE COUNT IS MSG-CNT TEXT LENGTH IS TXT-LEN.\n"
                                  "01 IN-REC.\n"
                                  "    02 IN-QUEUE PIC X(12).\n"
                                  "    02 FILLER PIC X(36).\n"
                                  "    02 IN-TIME.\n"
                                  "        03 HRS PIC 99.\n"
                                  "        03 MINS PIC 99.\n"
                                  "    02 FILLER PIC X(35).\n"
                                  "01 IN-DUMMY PIC X(87).\n"
                                  "CD CM-OUT FOR OUTPUT DESTINATION COUNT IS DEST-CNT\n"
                                  "    ERROR KEY IS ERR-KEY.\n"
                                  "01 OUT-REC PIC X(23).\n",
                                  "MOVE 'Q1' TO IN-QUEUE\n"
                                  "MOVE 2 TO HRS\n"
                                  "MOVE 5 TO MINS\n"
                                  "COMPUTE WS-MIN = HRS OF IN-TIME * 60 + MINS OF IN-TIME\n"
                                  "DISPLAY WS-MIN ' ' IN-DUMMY(1:2)\n"
                                  "STOP RUN.\n"),
         {"@Redefine(\"inRec\") FieldString inDummy;", "@Length(23) FieldString outRec;", "inRec.inQueue.mset(\"Q1\")",
          "inRec.inTime.hrs"},
         {"Not converted"}},
        // The statements of the communication facility have no Java form:
        // each is reported and stays in the Java as a comment, never dropped.
        {cobol_java_test::Program("CDVERBS",
                                  "01 MSG-OUT PIC X(20).\n"
                                  "COMMUNICATION SECTION.\n"
                                  "CD CM-OUT FOR OUTPUT DESTINATION COUNT IS DEST-CNT.\n"
                                  "01 OUT-REC PIC X(23).\n",
                                  "ENABLE OUTPUT CM-OUT WITH KEY 'PASS'\n"
                                  "SEND CM-OUT FROM MSG-OUT WITH EMI\n"
                                  "PURGE CM-OUT\n"
                                  "DISABLE OUTPUT CM-OUT KEY 'PASS'\n"
                                  "DISPLAY MSG-OUT\n"
                                  "STOP RUN.\n"),
         {"// Not converted (stat::enable): ENABLE OUTPUT CM-OUT WITH KEY 'PASS'",
          "// Not converted (stat::send): SEND CM-OUT FROM MSG-OUT WITH EMI",
          "// Not converted (stat::purge): PURGE CM-OUT", "// Not converted (stat::disable): DISABLE OUTPUT CM-OUT"},
         {}},
        // A name a clause of a CD gives declares no item: a statement that
        // uses it is reported and kept as a comment, even where the name
        // reads as a Java identifier. A name of the runtime no item
        // declares either (SQLCODE) stays converted.
        {cobol_java_test::Program("CDNAMES",
                                  "01 WS-N PIC 9.\n"
                                  "COMMUNICATION SECTION.\n"
                                  "CD CM-OUT FOR OUTPUT DESTINATION COUNT IS ONE.\n"
                                  "01 OUT-REC PIC X(23).\n",
                                  "MOVE 1 TO ONE\n"
                                  "MOVE 1 TO WS-N\n"
                                  "IF SQLCODE NOT = 0\n"
                                  "    DISPLAY WS-N\n"
                                  "END-IF\n"
                                  "STOP RUN.\n"),
         {"// Not converted (stat::move): MOVE 1 TO ONE", "wsN.mset(1)", "SQLCODE"},
         {"ONE.mset", "Not converted (stat::if)"}},
    };
    for (const SFrontEndCase& c : cases)
    {
        SCOPED_TRACE(c.program.name);
        migrix_test::TempDir temp;
        const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {c.program}, c.copybooks);
        EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
        const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
        std::string java;
        for (const auto& entry : fs::recursive_directory_iterator(sources))
        {
            if (entry.path().extension() == ".java")
                java += migrix_test::ReadBytes(entry.path());
        }
        for (const std::string& part : c.has)
            EXPECT_NE(java.find(part), std::string::npos) << part << "\n" << java;
        for (const std::string& part : c.lacks)
            EXPECT_EQ(java.find(part), std::string::npos) << part << "\n" << java;
        EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
    }
}

// The file descriptions of every organisation the conversion annotates
// compile against the runtime's stub: LINE SEQUENTIAL assigned to a literal
// (the file's name as written), an entry-sequenced AS- name, an indexed
// file with its access mode and FILE STATUS, and a USAGE INDEX item.
TEST(CobolJavaCompile, FileDescriptionsOfEveryOrganisationCompile)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = {"FILEORG",
                                               "       IDENTIFICATION DIVISION.\n"
                                               "       PROGRAM-ID. FILEORG.\n"
                                               "       ENVIRONMENT DIVISION.\n"
                                               "       INPUT-OUTPUT SECTION.\n"
                                               "       FILE-CONTROL.\n"
                                               "           SELECT LINES-IN ASSIGN TO \"in.dat\"\n"
                                               "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                                               "           SELECT MASTER ASSIGN TO AS-MASTER.\n"
                                               "           SELECT CUST ASSIGN TO DISK-CUST ORGANIZATION INDEXED\n"
                                               "               ACCESS RANDOM RECORD KEY CUST-ID FILE STATUS WS-FS.\n"
                                               "       DATA DIVISION.\n"
                                               "       FILE SECTION.\n"
                                               "       FD  LINES-IN.\n"
                                               "       01  LINE-REC                PIC X(10).\n"
                                               "       FD  MASTER.\n"
                                               "       01  MASTER-REC              PIC X(80).\n"
                                               "       FD  CUST.\n"
                                               "       01  CUST-REC.\n"
                                               "           05  CUST-ID             PIC X(6).\n"
                                               "       WORKING-STORAGE SECTION.\n"
                                               "       01  WS-FS                   PIC XX.\n"
                                               "       01  WS-IX                   INDEX.\n"
                                               "       PROCEDURE DIVISION.\n"
                                               "       MAIN-PARA.\n"
                                               "           OPEN INPUT LINES-IN MASTER CUST\n"
                                               "           READ LINES-IN\n"
                                               "           SET WS-IX TO 2\n"
                                               "           CLOSE LINES-IN MASTER CUST\n"
                                               "           STOP RUN.\n"};
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("FILEORG");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    for (const char* part :
         {"@File(\"in.dat\") @OrgLineSequential @Buffer(\"lineRec\") FieldFile linesIn;",
          "@File(\"MASTER\") @OrgEntrySequenced @Buffer(\"masterRec\") FieldFile master;",
          "@File(\"CUST\") @OrgIndexed @AccessIndexed @FileStatus(\"wsFs\")", "@UBinary(8) FieldLong wsIx;"})
        EXPECT_NE(java.find(part), std::string::npos) << part << "\n" << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A copybook of comment lines only (copied plainly and with REPLACING) has
// nothing to convert and is no warning; one whose text begins inside a data
// entry stays in the program, and the warning says why.
TEST(CobolJavaCompile, ACopybookOfCommentsIsNoWarningAndOneThatStaysSaysWhy)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program("CPYNOTE",
                                                                       "01 WS-N PIC 9(4) VALUE 1.\n"
                                                                       "COPY REPB.\n"
                                                                       "COPY REPB REPLACING ==:P:== BY ==WS==.\n"
                                                                       "77 RCD-1 COPY ENTCPY.\n",
                                                                       "DISPLAY WS-N RCD-1 RCD-2\n"
                                                                       "STOP RUN.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"REPB.cpy", "      * A MEMBER OF COMMENTS.\n"
                                                    "      * :P:-ITEM WAS HERE ONCE.\n"},
                                       {"ENTCPY.cpy", "                PICTURE 9(5) VALUE 97523.\n"
                                                      "       77  RCD-2    PICTURE 9(5) VALUE 23497.\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string log = conversion.run.out + conversion.run.err;
    EXPECT_EQ(log.find("copybook 'REPB.cpy'"), std::string::npos) << log;
    EXPECT_NE(log.find("Source 'CPYNOTE': cannot convert copybook 'ENTCPY.cpy' into a class: its text begins inside "
                       "a data entry of the source that copies it, so it stays there."),
              std::string::npos)
        << log;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace

// A copybook of two records copied under two REPLACING texts is two
// classes; each copy's member takes a name of its own.
TEST(CobolJavaCompile, OneCopybookOfTwoRecordsCopiedUnderTwoReplacingsCompiles)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program("CUSTUPD",
                                                                       "COPY CUSTREC REPLACING ==:TAG:== BY ==IN==.\n"
                                                                       "COPY CUSTREC REPLACING ==:TAG:== BY ==OUT==.\n",
                                                                       "MOVE IN-ID TO OUT-ID\n"
                                                                       "MOVE IN-PHONE TO OUT-PHONE\n"
                                                                       "DISPLAY OUT-ID OUT-PHONE.\n");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {program},
                                      {{"CUSTREC.cpy", "       01 :TAG:-REC.\n"
                                                       "          05 :TAG:-ID      PIC X(5).\n"
                                                       "       01 :TAG:-CONTACT-REC.\n"
                                                       "          05 :TAG:-PHONE   PIC X(12).\n"}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("CUSTUPD");
    EXPECT_NE(java.find(" custrec;"), std::string::npos) << java;
    EXPECT_NE(java.find(" custrec_2;"), std::string::npos) << java;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}
