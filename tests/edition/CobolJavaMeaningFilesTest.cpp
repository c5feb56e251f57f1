// The file statements converted to Java beside what GnuCOBOL prints for
// programs that write their own small files and read them back: each
// statement becomes a call on its file's field, and AT END and INVALID KEY
// an if statement after the call that asks the file how the call ended.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A whole program (its files need the ENVIRONMENT and FILE sections the
// table's frame has not), what GnuCOBOL prints and the Java it must give.
struct SFileMeaning
{
    // The name does double duty: it labels failures through SCOPED_TRACE and is the key
    // conversion.Class looks the generated class up by. Rows passed in one call therefore need
    // names of their own, or two rows would be checked against the same class. The text is
    // complete COBOL source in fixed format, with the leading blanks it needs.
    cobol_java_test::SProgram program;
    // The whole output, compared for equality, so blanks and line ends count. A PIC X(5) item
    // holding 'ONE' prints as ONE and two blanks, which is why the FILES1 program writes a bar
    // after its fields.
    std::string printed;
    // Each entry is looked up by itself in the generated class: neither the order of the entries
    // nor how often one occurs is checked. An entry may also be several source lines joined
    // without a break, which ties a call to the if that follows it, or a method's head to its
    // body.
    std::vector<std::string> java;
};

// Converts the programs in one run and checks each as ExpectMeaningKept
// does; GnuCOBOL runs each program in a scratch folder of its own test.
void ExpectFileMeaningKept(const std::vector<SFileMeaning>& rows)
{
    // One folder serves the conversion, the GnuCOBOL runs and the javac step at the end, so it is
    // declared first and lives until the last check is done.
    migrix_test::TempDir temp;
    std::vector<cobol_java_test::SProgram> programs;
    // The programs are gathered first because they share a single conversion run: its exit code
    // and messages belong to all the rows together, while the loop further down looks at each
    // class separately.
    for (const SFileMeaning& row : rows)
        programs.push_back(row.program);
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, programs);
    // An expectation and not an assertion, so a run that ends with an error still goes on to the
    // rows and shows which classes and lines are affected. Both output streams are attached, as
    // the reason may stand in either.
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    for (const SFileMeaning& row : rows)
    {
        // Adds the program's name to each failure reported in this pass of the loop. The trace
        // ends with the pass, so the javac check after the loop carries no program name.
        SCOPED_TRACE(row.program.name);
        // GnuCOBOL is optional here. Where it is missing, the printed text of the row is not
        // compared with anything and only the Java is checked, so a changed program or printed
        // text needs a run on a machine that has cobc.
        if (cobol_java_test::HaveCobc())
        {
            // This compares the COBOL program with the expected text and does not involve the
            // Java. What ties the two sides together is the row itself: the same program must
            // print this text and give these Java lines.
            EXPECT_EQ(cobol_java_test::CobcOutput(temp, row.program), row.printed) << row.program.text;
        }
        const std::string java = conversion.Class(row.program.name);
        // A class that was not generated would make every line below fail with nothing to show, so
        // the conversion's messages are printed instead. The assertion returns from this function,
        // which must stay void for that; later rows and the javac check are then skipped.
        ASSERT_FALSE(java.empty()) << conversion.run.out;
        // The entries of a row are written without indentation because they are compared with
        // trimmed lines; how deep a call is nested in the class makes no difference to them.
        const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
        for (const std::string& expected : row.java)
            EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    }
    // Unlike cobc, the JDK is required: without it the test fails instead of passing with less
    // checked. The assertion stands after the loop so that wrong lines are still reported on a
    // machine without a JDK.
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    // The folder has to exist before its path is handed to the parse check. Creating it again
    // would do no harm, as create_directories accepts a folder that is already there.
    fs::create_directories(temp / "javac");
    // Checks the files of all rows together; an empty text means no errors. It catches what the
    // line lookups cannot, such as expected lines that are all present while a brace between them
    // is missing.
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

// A line sequential file written, extended and read back: its field names
// the file as its literal is written and keeps its organization; OPEN by
// mode, WRITE FROM, READ INTO, READ NEXT and the AT END branches.
TEST(CobolJavaMeaningFiles, ASequentialFileIsWrittenExtendedAndReadBack)
{
    // The file holds ONE and TWO after the first CLOSE, and EXTEND adds a second ONE behind them.
    // Three reads therefore succeed, each by another form (READ INTO, READ NEXT INTO, READ without
    // INTO, which shows the record area), and the fourth takes the AT END branch. If EXTEND
    // emptied the file as OUTPUT does, the first read would find the only record and TWO would not
    // be printed. The names differ on purpose: WS-1 becomes ws_1, as a digit follows the hyphen,
    // while WS-A becomes wsA.
    ExpectFileMeaningKept({
        {{"FILES1", "       IDENTIFICATION DIVISION.\n"
                    "       PROGRAM-ID. FILES1.\n"
                    "       ENVIRONMENT DIVISION.\n"
                    "       INPUT-OUTPUT SECTION.\n"
                    "       FILE-CONTROL.\n"
                    "           SELECT F1 ASSIGN TO 'files1.dat'\n"
                    "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                    "       DATA DIVISION.\n"
                    "       FILE SECTION.\n"
                    "       FD F1.\n"
                    "       01 F1-REC PIC X(5).\n"
                    "       WORKING-STORAGE SECTION.\n"
                    "       01 WS-1 PIC X(5) VALUE 'ONE'.\n"
                    "       01 WS-2 PIC X(5) VALUE 'TWO'.\n"
                    "       01 WS-A PIC X(5).\n"
                    "       PROCEDURE DIVISION.\n"
                    "       MAIN-PARA.\n"
                    "           OPEN OUTPUT F1\n"
                    "           WRITE F1-REC FROM WS-1\n"
                    "           WRITE F1-REC FROM WS-2\n"
                    "           CLOSE F1\n"
                    "           OPEN EXTEND F1\n"
                    "           WRITE F1-REC FROM WS-1\n"
                    "           CLOSE F1\n"
                    "           OPEN INPUT F1\n"
                    "           READ F1 INTO WS-A AT END DISPLAY 'END'\n"
                    "               NOT AT END DISPLAY 'READ ' WS-A '|'\n"
                    "           END-READ\n"
                    "           READ F1 NEXT INTO WS-A\n"
                    "           DISPLAY 'NEXT ' WS-A '|'\n"
                    "           READ F1 AT END DISPLAY 'END'\n"
                    "               NOT AT END DISPLAY 'RECORD ' F1-REC '|'\n"
                    "           END-READ\n"
                    "           READ F1 AT END DISPLAY 'END'\n"
                    "           END-READ\n"
                    "           CLOSE F1\n"
                    "           STOP RUN.\n"},
         "READ ONE  |\nNEXT TWO  |\nRECORD ONE  |\nEND\n",
         {"@File(\"files1.dat\") @OrgLineSequential @Buffer(\"f1Rec\") FieldFile f1;",
          "import nl.hollowbrook.annotations.File.OrgLineSequential;", "f1.open(IOMode.OUTPUT);", "f1.write(ws_1);",
          "f1.open(IOMode.EXTEND);", "f1.close();", "f1.open(IOMode.INPUT);", "f1.read(wsA);", "if (f1.isReadEof()) {",
          "} else {", "f1.readNext(wsA);", "f1.read();"}},
    });
}

// An indexed file: a WRITE of a key that is there, a REWRITE of a key that
// is not (its INVALID KEY branch runs) and of one that is (its NOT INVALID
// KEY branch runs), START on a key, DELETE twice.
TEST(CobolJavaMeaningFiles, InvalidKeyBranchesOfWriteRewriteStartAndDeleteAreKept)
{
    // The steps depend on the key left in the record area. K01 and K02 are written, the second K01
    // is refused, and after reopening K09 is not found. REWRITE from WS-R3 then replaces BBBBB by
    // CCCCC and leaves K02 in F2-KEY. START finds that key, READ NEXT returns K02CCCCC, and both
    // DELETEs use K02 as well: the first removes it, the second finds it gone. START prints
    // nothing because only its INVALID KEY branch has a DISPLAY. A statement put in between that
    // changes F2-REC would change the lines after it.
    ExpectFileMeaningKept({
        {{"FILES2", "       IDENTIFICATION DIVISION.\n"
                    "       PROGRAM-ID. FILES2.\n"
                    "       ENVIRONMENT DIVISION.\n"
                    "       INPUT-OUTPUT SECTION.\n"
                    "       FILE-CONTROL.\n"
                    "           SELECT F2 ASSIGN TO 'files2.dat'\n"
                    "               ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC\n"
                    "               RECORD KEY IS F2-KEY.\n"
                    "       DATA DIVISION.\n"
                    "       FILE SECTION.\n"
                    "       FD F2.\n"
                    "       01 F2-REC.\n"
                    "          05 F2-KEY PIC X(3).\n"
                    "          05 F2-DATA PIC X(5).\n"
                    "       WORKING-STORAGE SECTION.\n"
                    "       01 WS-R1 PIC X(8) VALUE 'K01AAAAA'.\n"
                    "       01 WS-R2 PIC X(8) VALUE 'K02BBBBB'.\n"
                    "       01 WS-R3 PIC X(8) VALUE 'K02CCCCC'.\n"
                    "       01 WS-R9 PIC X(8) VALUE 'K09ZZZZZ'.\n"
                    "       01 WS-A PIC X(8).\n"
                    "       PROCEDURE DIVISION.\n"
                    "       MAIN-PARA.\n"
                    "           OPEN OUTPUT F2\n"
                    "           WRITE F2-REC FROM WS-R1\n"
                    "           WRITE F2-REC FROM WS-R2\n"
                    "           WRITE F2-REC FROM WS-R1 INVALID KEY DISPLAY 'DUP K01'\n"
                    "           END-WRITE\n"
                    "           CLOSE F2\n"
                    "           OPEN I-O F2\n"
                    "           REWRITE F2-REC FROM WS-R9 INVALID KEY DISPLAY 'NO K09'\n"
                    "               NOT INVALID KEY DISPLAY 'REWRITTEN K09'\n"
                    "           END-REWRITE\n"
                    "           REWRITE F2-REC FROM WS-R3 INVALID KEY DISPLAY 'NO K02'\n"
                    "               NOT INVALID KEY DISPLAY 'REWRITTEN K02'\n"
                    "           END-REWRITE\n"
                    "           START F2 KEY IS = F2-KEY INVALID KEY DISPLAY 'NO START'\n"
                    "           END-START\n"
                    "           READ F2 NEXT INTO WS-A AT END DISPLAY 'END'\n"
                    "               NOT AT END DISPLAY 'READ ' WS-A\n"
                    "           END-READ\n"
                    "           DELETE F2 RECORD INVALID KEY DISPLAY 'NO DELETE'\n"
                    "               NOT INVALID KEY DISPLAY 'DELETED'\n"
                    "           END-DELETE\n"
                    "           DELETE F2 RECORD INVALID KEY DISPLAY 'NO DELETE'\n"
                    "               NOT INVALID KEY DISPLAY 'DELETED'\n"
                    "           END-DELETE\n"
                    "           CLOSE F2\n"
                    "           STOP RUN.\n"},
         "DUP K01\nNO K09\nREWRITTEN K02\nREAD K02CCCCC\nDELETED\nNO DELETE\n",
         {"f2.open(IOMode.IO);", "f2.write(wsR1);", "if (f2.isInvalidKey()) {",
          // REWRITE keeps both branches (the call and its if, joined).
          "f2.rewrite(wsR9);if (f2.isInvalidKey()) {display().add(\"NO K09\").exec();} else {"
          "display().add(\"REWRITTEN K09\").exec();}",
          "f2.rewrite(wsR3);", "f2.start(f2Rec.f2Key, StartComparison.KEYEQUAL);", "f2.readNext(wsA);",
          "f2.delete();"}},
    });
}

// SORT with USING and GIVING, and with an INPUT PROCEDURE THRU range that
// RELEASEs and an OUTPUT PROCEDURE that RETURNs.
TEST(CobolJavaMeaningFiles, SortKeepsItsKeysFilesAndProcedures)
{
    // The input order is B, C, A, which is neither sort order, so a sort that did nothing would
    // show. The descending sort through files gives C2222, B1111, A3333. The ascending one gets B
    // from RELEASE-1 and C and A from RELEASE-2, and returns A3333, B1111, C2222; the fourth
    // RETURN finds no record and prints END. If the range stopped after RELEASE-1, only B1111
    // would come back. STOP RUN stands before the three paragraphs, so they run only when the SORT
    // calls them.
    ExpectFileMeaningKept({
        {{"SORT1", "       IDENTIFICATION DIVISION.\n"
                   "       PROGRAM-ID. SORT1.\n"
                   "       ENVIRONMENT DIVISION.\n"
                   "       INPUT-OUTPUT SECTION.\n"
                   "       FILE-CONTROL.\n"
                   "           SELECT F1 ASSIGN TO 'sort1in.dat'\n"
                   "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                   "           SELECT F3 ASSIGN TO 'sort1out.dat'\n"
                   "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                   "           SELECT SF ASSIGN TO 'sort1.tmp'.\n"
                   "       DATA DIVISION.\n"
                   "       FILE SECTION.\n"
                   "       FD F1.\n"
                   "       01 F1-REC PIC X(5).\n"
                   "       FD F3.\n"
                   "       01 F3-REC PIC X(5).\n"
                   "       SD SF.\n"
                   "       01 SF-REC.\n"
                   "          05 SF-K PIC X.\n"
                   "          05 SF-D PIC X(4).\n"
                   "       WORKING-STORAGE SECTION.\n"
                   "       01 WS-1 PIC X(5) VALUE 'B1111'.\n"
                   "       01 WS-2 PIC X(5) VALUE 'C2222'.\n"
                   "       01 WS-3 PIC X(5) VALUE 'A3333'.\n"
                   "       01 WS-A PIC X(5).\n"
                   "       PROCEDURE DIVISION.\n"
                   "       MAIN-PARA.\n"
                   "           OPEN OUTPUT F1\n"
                   "           WRITE F1-REC FROM WS-1\n"
                   "           WRITE F1-REC FROM WS-2\n"
                   "           WRITE F1-REC FROM WS-3\n"
                   "           CLOSE F1\n"
                   "           SORT SF ON DESCENDING KEY SF-K USING F1 GIVING F3\n"
                   "           OPEN INPUT F3\n"
                   "           READ F3 INTO WS-A\n"
                   "           DISPLAY WS-A\n"
                   "           READ F3 INTO WS-A\n"
                   "           DISPLAY WS-A\n"
                   "           READ F3 INTO WS-A\n"
                   "           DISPLAY WS-A\n"
                   "           CLOSE F3\n"
                   "           SORT SF ON ASCENDING KEY SF-K\n"
                   "               INPUT PROCEDURE IS RELEASE-1 THRU RELEASE-2\n"
                   "               OUTPUT PROCEDURE IS RETURN-ALL\n"
                   "           STOP RUN.\n"
                   "       RELEASE-1.\n"
                   "           RELEASE SF-REC FROM WS-1.\n"
                   "       RELEASE-2.\n"
                   "           RELEASE SF-REC FROM WS-2\n"
                   "           RELEASE SF-REC FROM WS-3.\n"
                   "       RETURN-ALL.\n"
                   "           RETURN SF INTO WS-A AT END DISPLAY 'END' END-RETURN\n"
                   "           DISPLAY 'RETURNED ' WS-A\n"
                   "           RETURN SF INTO WS-A AT END DISPLAY 'END' END-RETURN\n"
                   "           DISPLAY 'RETURNED ' WS-A\n"
                   "           RETURN SF INTO WS-A AT END DISPLAY 'END' END-RETURN\n"
                   "           DISPLAY 'RETURNED ' WS-A\n"
                   "           RETURN SF AT END DISPLAY 'END' END-RETURN.\n"},
         "C2222\nB1111\nA3333\nRETURNED A3333\nRETURNED B1111\nRETURNED C2222\nEND\n",
         {"SortBuilder.sort(this).workFile(sf).descendingKey(sfRec.sfK).using(f1).giving(f3).exec();",
          "SortBuilder.sort(this).workFile(sf).ascendingKey(sfRec.sfK).input(this::release_1)"
          ".output(this::returnAll).exec();",
          "sf.release(ws_1);",
          // The range runs from its first procedure: RELEASE-1 goes on to
          // RELEASE-2, which ends the range.
          "private void release_1() {sf.release(ws_1);release_2();}",
          "private void release_2() {sf.release(ws_2);sf.release(ws_3);}", "sf.returnOutput(wsA);",
          "if (sf.isReadEof()) {", "sf.returnOutput();"}},
    });
}

// The phrases of the statements, each in its call: several files of one
// OPEN, the ADVANCING forms of WRITE, READ by key, START's relations, SORT
// keys and files. A phrase the runtime has no call for (a channel other
// than C01, READ PREVIOUS, START on a lower key, CLOSE WITH LOCK, a
// COLLATING SEQUENCE) leaves its statement a comment that is counted as not
// converted, never converted without the phrase.
TEST(CobolJavaMeaningFiles, EachPhraseBecomesItsCallOrLeavesTheStatementNotConverted)
{
    // ExpectFileMeaningKept is not used here because some statements are meant to stay
    // unconverted. The program is not run with GnuCOBOL and the exit code is not checked; the test
    // looks at the class, at the messages of the run and at whether the Java parses.
    migrix_test::TempDir temp;
    // Five statements, one each of WRITE, READ, START, CLOSE and SORT, hold a phrase without a
    // call, which gives the counts checked below; another such statement changes that message.
    // P-A, P-B and P-C stand in this order, so P-A THRU P-C runs forward and P-C THRU P-A
    // backward. The ADVANCING phrases cover a literal, a field, PAGE and two mnemonic names, which
    // reach C01 and C02 through SPECIAL-NAMES.
    const cobol_java_test::SProgram program{"EDGES",
                                            "       IDENTIFICATION DIVISION.\n"
                                            "       PROGRAM-ID. EDGES.\n"
                                            "       ENVIRONMENT DIVISION.\n"
                                            "       CONFIGURATION SECTION.\n"
                                            "       SPECIAL-NAMES.\n"
                                            "           C01 IS TOP-PAGE\n"
                                            "           C02 IS CHANNEL-2\n"
                                            "           ALPHABET ALPH IS NATIVE.\n"
                                            "       INPUT-OUTPUT SECTION.\n"
                                            "       FILE-CONTROL.\n"
                                            "           SELECT PR ASSIGN TO 'edges.prt'\n"
                                            "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                                            "           SELECT IX ASSIGN TO 'edges.idx'\n"
                                            "               ORGANIZATION IS INDEXED ACCESS MODE IS DYNAMIC\n"
                                            "               RECORD KEY IS IX-KEY.\n"
                                            "           SELECT IN2 ASSIGN TO 'edges.in2'\n"
                                            "               ORGANIZATION IS LINE SEQUENTIAL.\n"
                                            "           SELECT SF ASSIGN TO 'edges.tmp'.\n"
                                            "       DATA DIVISION.\n"
                                            "       FILE SECTION.\n"
                                            "       FD PR.\n"
                                            "       01 PR-LINE.\n"
                                            "          05 PR-TEXT PIC X(10).\n"
                                            "       FD IX.\n"
                                            "       01 IX-REC.\n"
                                            "          05 IX-KEY PIC X(3).\n"
                                            "          05 IX-DATA PIC X(5).\n"
                                            "       FD IN2.\n"
                                            "       01 IN2-REC PIC X(8).\n"
                                            "       SD SF.\n"
                                            "       01 SF-REC.\n"
                                            "          05 SF-A PIC X(3).\n"
                                            "          05 SF-B PIC X(3).\n"
                                            "          05 SF-C PIC X(2).\n"
                                            "       WORKING-STORAGE SECTION.\n"
                                            "       01 WS-N PIC 9 VALUE 2.\n"
                                            "       PROCEDURE DIVISION.\n"
                                            "       MAIN-PARA.\n"
                                            "           OPEN I-O IX EXTEND PR INPUT IN2\n"
                                            "           WRITE PR-LINE AFTER ADVANCING 2 LINES\n"
                                            "           WRITE PR-LINE AFTER ADVANCING WS-N\n"
                                            "           WRITE PR-LINE BEFORE ADVANCING PAGE\n"
                                            "           WRITE PR-LINE AFTER ADVANCING TOP-PAGE\n"
                                            "           WRITE PR-LINE AFTER ADVANCING CHANNEL-2\n"
                                            "           READ IX KEY IS IX-KEY INVALID KEY DISPLAY 'NONE'\n"
                                            "           END-READ\n"
                                            "           READ IX PREVIOUS\n"
                                            "           START IX KEY IS > IX-KEY\n"
                                            "           START IX KEY IS < IX-KEY\n"
                                            "           START IX\n"
                                            "           CLOSE IX PR WITH LOCK\n"
                                            "           CLOSE IN2\n"
                                            "           SORT SF ON ASCENDING KEY SF-A SF-B ON DESCENDING KEY SF-C\n"
                                            "               WITH DUPLICATES IN ORDER USING IN2 PR GIVING IX\n"
                                            "           SORT SF ON ASCENDING KEY SF-A COLLATING SEQUENCE IS ALPH\n"
                                            "               USING IN2 GIVING PR\n"
                                            "           SORT SF ON ASCENDING KEY SF-A\n"
                                            "               INPUT PROCEDURE IS P-A THRU P-C GIVING PR\n"
                                            "           SORT SF ON ASCENDING KEY SF-A\n"
                                            "               INPUT PROCEDURE IS P-C THRU P-A GIVING PR\n"
                                            "           STOP RUN.\n"
                                            "       P-A.\n"
                                            "           RELEASE SF-REC\n"
                                            "           GO TO P-C.\n"
                                            "       P-B.\n"
                                            "           RELEASE SF-REC.\n"
                                            "       P-C.\n"
                                            "           EXIT.\n"};
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    const std::string java = conversion.Class("EDGES");
    // Stops here if no class came out, since each lookup below would fail for that one reason; the
    // messages of the run are shown instead.
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    // Neighbouring string literals without a comma between them form one entry, as in the long
    // SORT chains; a comma added there would split it into two lines that are not found. The
    // single OPEN of three files gives three calls, each with its own mode. In the CLOSE, the LOCK
    // phrase follows PR, yet IX stays in the comment with it: a statement is converted whole or
    // not at all.
    for (const char* expected : {
             "ix.open(IOMode.IO);",
             "pr.open(IOMode.EXTEND);",
             "in2.open(IOMode.INPUT);",
             "pr.writeWithOptions().afterAdvancingLine(2).exec();",
             "pr.writeWithOptions().afterAdvancingLine(wsN).exec();",
             "pr.writeWithOptions().beforeAdvancingPage().exec();",
             "pr.writeWithOptions().afterAdvancingC01().exec();",
             "// Not converted (stat::write): WRITE PR-LINE AFTER ADVANCING CHANNEL-2",
             "ix.read();if (ix.isInvalidKey()) {display().add(\"NONE\").exec();}",
             "// Not converted (stat::read): READ IX PREVIOUS",
             "ix.start(ixRec.ixKey, StartComparison.KEYGREATER);",
             "// Not converted (stat::start): START IX KEY IS < IX-KEY",
             "ix.start();",
             "// Not converted (stat::close): CLOSE IX PR WITH LOCK",
             "in2.close();",
             "SortBuilder.sort(this).workFile(sf).ascendingKey(sfRec.sfA, sfRec.sfB).descendingKey(sfRec.sfC)"
             ".duplicates().using(in2, pr).giving(ix).exec();",
             "// Not converted (stat::sort): SORT SF ON ASCENDING KEY SF-A COLLATING SEQUENCE IS ALPH USING IN2 "
             "GIVING PR",
             // A procedure of a THRU range that ends in GO TO (here to the
             // range's end, a return) does not go on to the next one, nor
             // one that would go on to an EXIT paragraph.
             "SortBuilder.sort(this).workFile(sf).ascendingKey(sfRec.sfA).input(this::pA).giving(pr).exec();",
             "private void pA() {sf.release();return;}",
             "private void pB() {sf.release();}",
             // A range whose last procedure does not follow its first one
             // cannot be chained: it is reported.
             "SortBuilder.sort(this).workFile(sf).ascendingKey(sfRec.sfA).input(this::pC).giving(pr).exec();",
         })
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    // One statement of each kind makes the total of five, and the kinds are listed in alphabetical
    // order. The two SORTs with a procedure range are not among them, because they are converted
    // even where the range is not chained. The text is searched for within the output, so other
    // messages may stand around it.
    EXPECT_NE(conversion.run.out.find("'EDGES': 5 construct(s) are not converted (stat::close 1, stat::read 1, "
                                      "stat::sort 1, stat::start 1, stat::write 1)."),
              std::string::npos)
        << conversion.run.out;
    EXPECT_NE(conversion.run.out.find("idObjCb = -1!"), std::string::npos) << conversion.run.out;
    // P-A stands before P-C in the program, so going on from P-C does not reach the end of the
    // range. The SORT is still written with pC as its input procedure, and this message is what
    // tells the user that the rest of the range was left out.
    EXPECT_NE(conversion.run.out.find("'EDGES': the SORT procedure range is not chained past 'pC'."), std::string::npos)
        << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    // The statements left as comments must not break the code around them: the class has to parse
    // with them in place, and an empty text means that it does.
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
