// The COBOL producer's round trip: a program written back and parsed again
// gives the same model (shapes without positions and comments), for every
// statement family, the data division's entries, copybooks with their
// REPLACING phrases and EXEC SQL and EXEC CICS blocks; with the places in
// the produced text that show what each writer keeps, and, for files and
// COPY statements of copybooks not found, what GnuCOBOL makes of both.
#include "CobolProducerTestUtil.h"
#include "tests/java/JavaToolTestUtil.h"

#include <algorithm>

using namespace cobol_produce_test;

namespace {

class CobolRoundTrip : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { CRoundTrip::SetUpParserFile(); }
    static void TearDownTestSuite() { CRoundTrip::TearDownParserFile(); }
};

const char* const kHead = " IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n";

// Each piece stands in the text (as a line's end, from its first letter).
void ExpectPieces(const std::string& text, const std::vector<std::string>& pieces)
{
    for (const std::string& piece : pieces)
        EXPECT_FALSE(LinesWith(text, piece).empty()) << "missing: " << piece << "\n" << text;
}

} // namespace

// Every operand, phrase and terminator the model holds is written: all
// operands of ADD and SUBTRACT, every file of CLOSE, ROUNDED, SIZE ERROR,
// INVALID KEY, AT END, the words of INSPECT, SORT with its keys, USING and
// GIVING.
TEST_F(CobolRoundTrip, EveryStatementFamilyComesBackTheSame)
{
    const std::string program =
        std::string(kHead) +
        " ENVIRONMENT DIVISION.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n"
        "     SELECT F1 ASSIGN TO DD1 ORGANIZATION IS INDEXED\n"
        "         ACCESS MODE IS DYNAMIC RECORD KEY IS K1\n"
        "         ALTERNATE RECORD KEY IS K2 WITH DUPLICATES\n"
        "         FILE STATUS IS FS.\n"
        "     SELECT OPTIONAL F2 ASSIGN TO DD2.\n     SELECT SF ASSIGN TO SORTWK.\n"
        " DATA DIVISION.\n FILE SECTION.\n FD  F1.\n 01  R1.\n     05 K1 PIC X(4).\n     05 K2 PIC X(4).\n"
        " FD  F2.\n 01  R2 PIC X(8).\n SD  SF.\n 01  SR.\n     05 SK PIC X(4).\n"
        " WORKING-STORAGE SECTION.\n 01  FS PIC XX.\n 01  A PIC 9(4).\n 01  B PIC 9(4).\n 01  C PIC 9(4).\n"
        " 01  D PIC 9(4).\n 01  T PIC X(20).\n 01  N PIC 9(4).\n 01  P PIC 9(4).\n 01  TB.\n"
        "     05 TE OCCURS 9 ASCENDING KEY IS TK INDEXED BY IX.\n        10 TK PIC 9.\n"
        " PROCEDURE DIVISION.\n MAIN.\n"
        "     ADD A B TO C D ROUNDED ON SIZE ERROR DISPLAY 'E'\n"
        "         NOT ON SIZE ERROR CONTINUE END-ADD.\n"
        "     ADD A B GIVING C ROUNDED. SUBTRACT A B FROM C.\n"
        "     MULTIPLY A BY B GIVING C D.\n"
        "     DIVIDE A INTO B GIVING C REMAINDER D. DIVIDE A BY B GIVING C.\n"
        "     ADD CORRESPONDING R1 TO R2.\n"
        "     COMPUTE C ROUNDED D = A ** 2 - B.\n"
        "     MOVE CORR R1 TO R2. MOVE SPACES TO T. MOVE ALL '*' TO T.\n"
        "     INITIALIZE R1 T REPLACING NUMERIC DATA BY 0\n"
        "         ALPHANUMERIC BY SPACE.\n"
        "     SET IX TO 1. SET IX UP BY 2.\n"
        "     INSPECT T TALLYING N FOR ALL '*' BEFORE INITIAL 'X'\n"
        "         REPLACING LEADING ZERO BY SPACE.\n"
        "     INSPECT T CONVERTING 'ABC' TO 'XYZ' AFTER INITIAL '-'.\n"
        "     STRING A DELIMITED BY SIZE T DELIMITED BY SPACE INTO T\n"
        "         WITH POINTER P ON OVERFLOW DISPLAY 'O' END-STRING.\n"
        "     UNSTRING T DELIMITED BY ',' OR ALL SPACE\n"
        "         INTO A DELIMITER IN B COUNT IN C D TALLYING IN N.\n"
        "     CALL 'SUB1' USING A BY CONTENT B RETURNING C\n"
        "         ON EXCEPTION DISPLAY 'X' END-CALL.\n"
        "     CALL T USING B.\n"
        "     OPEN INPUT F1 OUTPUT F2 I-O F1 EXTEND F2.\n"
        "     READ F1 NEXT RECORD INTO T AT END MOVE 1 TO A\n"
        "         NOT AT END CONTINUE END-READ.\n"
        "     READ F1 KEY IS K2 INVALID KEY CONTINUE END-READ.\n"
        "     WRITE R2 FROM T AFTER ADVANCING 2 LINES.\n"
        "     WRITE R2 BEFORE ADVANCING PAGE.\n"
        "     REWRITE R1 INVALID KEY DISPLAY 'R' END-REWRITE.\n"
        "     DELETE F1 RECORD INVALID KEY CONTINUE.\n"
        "     START F1 KEY IS > K1 INVALID KEY CONTINUE END-START.\n"
        "     CLOSE F1 F2.\n"
        "     SORT SF ON ASCENDING KEY SK WITH DUPLICATES\n"
        "         USING F2 GIVING F2.\n"
        "     SORT SF DESCENDING SK INPUT PROCEDURE IS P1\n"
        "         OUTPUT PROCEDURE P2 THRU P3.\n"
        "     SEARCH ALL TE AT END CONTINUE\n"
        "         WHEN TK (IX) = 1 DISPLAY 'F' END-SEARCH.\n"
        "     EVALUATE A ALSO TRUE WHEN 1 THRU 3 ALSO B > 1 CONTINUE\n"
        "         WHEN OTHER DISPLAY 'W' END-EVALUATE.\n"
        "     PERFORM P1 THRU P3 3 TIMES.\n"
        "     PERFORM VARYING A FROM 1 BY 1 UNTIL A > 9\n"
        "         AFTER B FROM 1 BY 1 UNTIL B > 2 CONTINUE END-PERFORM.\n"
        "     PERFORM WITH TEST AFTER UNTIL A = 0\n"
        "         SUBTRACT 1 FROM A END-PERFORM.\n"
        "     ACCEPT D FROM DATE YYYYMMDD.\n"
        "     DISPLAY 'X' UPON CONSOLE WITH NO ADVANCING.\n"
        "     ALTER P2 TO PROCEED TO P3. GO TO P1 P2 DEPENDING ON A.\n"
        "     IF A = 1 NEXT SENTENCE ELSE DISPLAY 'N'.\n"
        "     STOP RUN.\n"
        " P1. RELEASE SR FROM T.\n P2. GO TO.\n"
        " P3. RETURN SF INTO T AT END CONTINUE END-RETURN.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    ExpectPieces(r.Program(), {"ADD A B TO C D ROUNDED", "ON SIZE ERROR", "NOT ON SIZE ERROR", "END-ADD",
                               "SUBTRACT A B FROM C.", "ADD CORRESPONDING R1 TO R2.", "COMPUTE C ROUNDED D = A ** 2 - B.",
                               "CLOSE F1 F2.", "INSPECT T TALLYING N FOR ALL '*' BEFORE INITIAL 'X' REPLACING",
                               "OPEN INPUT F1 OUTPUT F2 I-O F1 EXTEND F2.", "INVALID KEY", "NOT AT END",
                               "SORT SF", "USING F2", "GIVING F2", "INPUT PROCEDURE IS P1",
                               "OUTPUT PROCEDURE IS P2 THRU P3", "AFTER ADVANCING 2", "BEFORE ADVANCING PAGE",
                               "READ F1 NEXT RECORD INTO T", "START F1 KEY IS > K1", "ALTER P2 TO PROCEED TO P3.",
                               "GO TO P1 P2 DEPENDING ON A.", "NEXT SENTENCE", "ALTERNATE RECORD KEY IS K2 WITH DUPLICATES",
                               "SELECT OPTIONAL F2"});
    // The SD is named as written.
    EXPECT_EQ(LinesWith(r.Program(), "SD  SF.").size(), 1U);
}

// FD, SD and RD entries with their clauses at column 12, data entries with
// the first clause at column 48 and a clause that does not fit on a line of
// its own at the entry's clause level.
TEST_F(CobolRoundTrip, DataDivisionEntriesWithTheirClauseColumn)
{
    const std::string program =
        std::string(kHead) +
        " ENVIRONMENT DIVISION.\n CONFIGURATION SECTION.\n SOURCE-COMPUTER. X1 WITH DEBUGGING MODE.\n"
        " SPECIAL-NAMES. C01 IS TOP-OF-PAGE\n     DECIMAL-POINT IS COMMA.\n"
        " INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n     SELECT F1 ASSIGN TO DD1.\n"
        "     SELECT SF ASSIGN TO SW.\n"
        "     SELECT PF ASSIGN TO PRT.\n"
        " DATA DIVISION.\n FILE SECTION.\n"
        " FD  F1 BLOCK CONTAINS 10 RECORDS\n     RECORD CONTAINS 80 CHARACTERS\n"
        "     LABEL RECORDS ARE STANDARD RECORDING MODE IS F.\n 01  R1 PIC X(80).\n"
        " SD  SF RECORD CONTAINS 20 TO 40 CHARACTERS.\n 01  SR PIC X(40).\n"
        " FD  PF REPORT IS RP.\n"
        " WORKING-STORAGE SECTION.\n"
        " 01  G.\n     05 A PIC S9(5)V99 COMP-3 VALUE ZERO\n"
        "         SIGN LEADING SEPARATE.\n"
        "     05 B PIC X(30)\n         VALUE 'A VALUE THAT MAKES THE CLAUSE LONG'\n"
        "         JUSTIFIED RIGHT.\n"
        "        88 B-ON VALUE 'Y' 'Z' 'A' THRU 'C'.\n"
        "     05 C REDEFINES B PIC 9(30).\n     05 D PIC 9 OCCURS 1 TO 5 DEPENDING ON N.\n"
        " 66  RN RENAMES A THRU B.\n 77  N PIC 9 COMP VALUE 1 SYNC.\n"
        " 01  E PIC ZZ9.99 BLANK WHEN ZERO.\n"
        " REPORT SECTION.\n RD  RP CONTROLS ARE FINAL A\n"
        "     PAGE LIMIT IS 60 LINES HEADING 1 FIRST DETAIL 5.\n"
        " 01  RH TYPE REPORT HEADING LINE 1.\n     05 COLUMN 10 PIC X(5) VALUE 'TITLE'.\n"
        " 01  RD1 TYPE DETAIL LINE PLUS 1.\n     05 COLUMN 2 PIC 9(5) SOURCE A.\n"
        " PROCEDURE DIVISION.\n MAIN.\n     STOP RUN.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    ExpectPieces(r.Program(), {
        "       FD  F1",
        "           BLOCK CONTAINS 10 RECORDS",
        "           RECORD CONTAINS 80 CHARACTERS",
        "           LABEL RECORDS ARE STANDARD",
        "           RECORDING MODE IS F.",
        "       SD  SF",
        "           RECORD CONTAINS 20 TO 40 CHARACTERS.",
        "       01  R1                                  PIC X(80).",
        "           05 A                                PIC S9(5)V99 COMP-3",
        "                                               VALUE ZERO",
        "                                               SIGN LEADING SEPARATE.",
        "              VALUE 'A VALUE THAT MAKES THE CLAUSE LONG' JUSTIFIED.",
        "           05 C                                REDEFINES B PIC 9(30).",
        "RENAMES A THRU B.",
        "       77 N                                    PIC 9 COMP VALUE 1",
        "                                               SYNCHRONIZED.",
        "       RD  RP",
        "           CONTROLS ARE FINAL A",
        "           PAGE LIMIT IS 60 LINES HEADING 1 FIRST DETAIL 5.",
        "       SPECIAL-NAMES.",
        "           C01 IS TOP-OF-PAGE",
        "           DECIMAL-POINT IS COMMA.",
        "       SOURCE-COMPUTER. X1 WITH DEBUGGING MODE."});
}

// A copybook is written once, in a file of its own; the COPY statement
// keeps its REPLACING phrase when the phrase changes nothing in the
// copybook as written (it holds the replaced text), else goes without it.
TEST_F(CobolRoundTrip, CopybooksAreWrittenOnceWithTheirReplacing)
{
    CMessages messages;
    const std::string program = std::string(kHead) +
                                " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                                " COPY CPYA REPLACING ==:P:== BY ==WS== LEADING ==X-== BY ==Y-==.\n"
                                " 01  G.\n     COPY CPYB.\n"
                                " 01  H.\n     COPY CPYC REPLACING == 1 == BY == 5 == == 5 == BY == 7 ==.\n"
                                " PROCEDURE DIVISION.\n MAIN.\n     COPY CPYD.\n     STOP RUN.\n";
    const SRoundTrip r =
        CRoundTrip::Run(Fixed(program), {{"CPYA.cpy", Fixed(" 01  :P:-A PIC X.\n 01  X-B PIC 9.\n")},
                                         {"CPYB.cpy", Fixed("     05 G1 PIC X.\n     05 G2 PIC X.\n")},
                                         {"CPYC.cpy", Fixed("     05 H1 PIC 9 VALUE 1.\n     05 H2 PIC 9 VALUE 5.\n")},
                                         {"CPYD.cpy", Fixed("     DISPLAY 'D'.\n")}});
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    ExpectPieces(r.Program(), {"COPY CPYA REPLACING ==:P:== BY ==WS== LEADING ==X-== BY", "==Y-==.", "COPY CPYB.",
                               "COPY CPYC.", "COPY CPYD."});
    ASSERT_TRUE(r.files.count("CPYA.cpy"));
    ExpectPieces(r.files.at("CPYA.cpy"), {"01  WS-A", "01  Y-B"});
    ExpectPieces(r.files.at("CPYC.cpy"), {"VALUE 7.", "VALUE 5."});
    ExpectPieces(r.files.at("CPYD.cpy"), {"DISPLAY 'D'."});
    EXPECT_EQ(r.files.size(), 5U);
    EXPECT_NE(messages.All().find("CPYC.cpy' is written as copied"), std::string::npos) << messages.All();
}

TEST_F(CobolRoundTrip, ExecSqlAndCicsBlocks)
{
    const std::string program =
        std::string(kHead) +
        " DATA DIVISION.\n WORKING-STORAGE SECTION.\n     EXEC SQL INCLUDE SQLCA END-EXEC.\n"
        " 01  WS-A PIC X(8).\n 01  WS-N PIC S9(9) COMP.\n 01  WS-R PIC S9(8) COMP.\n"
        " PROCEDURE DIVISION.\n MAIN.\n"
        "     EXEC SQL SELECT NAME INTO :WS-A FROM CUST\n"
        "         WHERE ID = :WS-N END-EXEC.\n"
        "     EXEC SQL SET :WS-N = IDENTITY_VAL_LOCAL() END-EXEC.\n"
        "     EXEC CICS LINK PROGRAM('SUB2') COMMAREA(WS-A)\n"
        "         LENGTH(LENGTH OF WS-A) RESP(WS-R) END-EXEC.\n"
        "     EXEC CICS HANDLE CONDITION NOTFND(P9) END-EXEC.\n"
        "     EXEC CICS ASKTIME ABSTIME(WS-N) END-EXEC.\n"
        "     IF WS-R = DFHRESP(NORMAL)\n"
        "         EXEC CICS RETURN TRANSID('T1') END-EXEC END-IF.\n"
        "     STOP RUN.\n P9.\n     EXIT.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program), {{"SQLCA.cpy", Fixed(" 01  SQLCA.\n     05 SQLCODE PIC S9(9) COMP.\n")}});
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    ExpectPieces(r.Program(), {"EXEC CICS LINK", "PROGRAM('SUB2')", "LENGTH(LENGTH OF WS-A)", "HANDLE CONDITION",
                               "NOTFND(P9)", "ASKTIME", "IF WS-R = DFHRESP(NORMAL)", "RETURN", "TRANSID('T1')",
                               "SET :WS-N = IDENTITY_VAL_LOCAL()", "INTO :WS-A"});
    EXPECT_GE(LinesWith(r.Program(), "END-EXEC").size(), 5U);
}

// Nested programs and programs side by side end with END PROGRAM.
TEST_F(CobolRoundTrip, NestedProgramsEndWithEndProgram)
{
    const std::string program = std::string(kHead) + " PROCEDURE DIVISION.\n     CALL 'INNER'.\n     GOBACK.\n"
                                                     " IDENTIFICATION DIVISION.\n PROGRAM-ID. INNER.\n"
                                                     " PROCEDURE DIVISION.\n     GOBACK.\n END PROGRAM INNER.\n"
                                                     " END PROGRAM PROG.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    ExpectPieces(r.Program(), {"END PROGRAM INNER.", "END PROGRAM PROG.", "CALL 'INNER'."});
}

// A copybook copied twice with different REPLACING phrases has two texts
// for its one file: the file holds the first, and the second copy is written
// out in place of its COPY statement, so that the program declares what it
// declared (AA-X and BB-X, not BB-X twice). A copy like the first, or
// differing from it only in comment lines, keeps its COPY statement.
TEST_F(CobolRoundTrip, ACopybookCopiedWithOtherReplacingsIsWrittenOutAtTheOtherCopy)
{
    CMessages messages;
    const std::string program = std::string(kHead) + " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                                                     " COPY CPYE REPLACING ==:T:== BY ==AA==.\n"
                                                     " COPY CPYE REPLACING ==:T:== BY ==BB==.\n"
                                                     " 01  G.\n*    THE FIRST COPY OF CPYF.\n     COPY CPYF.\n"
                                                     " 01  H.\n     COPY CPYF.\n";
    const SRoundTrip r = CRoundTrip::Run(
        Fixed(program), {{"CPYE.cpy", Fixed(" 01  :T:-X PIC X.\n")}, {"CPYF.cpy", Fixed("     05 F1 PIC 9.\n")}});
    ASSERT_EQ(r.strError, "");
    // The same items; the written-out copy's come from the program's file.
    const auto withoutFile = [](std::string shapes) {
        for (size_t at = shapes.find(" [CPYE.cpy]"); at != std::string::npos; at = shapes.find(" [CPYE.cpy]"))
            shapes.erase(at, 11);
        return shapes;
    };
    EXPECT_EQ(withoutFile(r.strSecond), withoutFile(r.strFirst));
    // Exactly: the first copy's items from the copybook, the second's from
    // the program, as the producer says it wrote them.
    EXPECT_EQ(r.strSecond, r.strFirstAsProduced);
    EXPECT_NE(r.strSecond.find("name=!<AA-X> [CPYE.cpy]"), std::string::npos) << r.strSecond;
    ASSERT_TRUE(r.files.count("CPYE.cpy"));
    EXPECT_FALSE(LinesWith(r.files.at("CPYE.cpy"), "01  AA-X").empty()) << r.files.at("CPYE.cpy");
    EXPECT_TRUE(LinesWith(r.files.at("CPYE.cpy"), "BB-X").empty()) << r.files.at("CPYE.cpy");
    ExpectPieces(r.Program(), {"COPY CPYE REPLACING ==:T:== BY ==AA==.",
                               "COPY CPYE with other replacements, written out:", "end of COPY CPYE."});
    EXPECT_EQ(LinesWith(r.Program(), "01  BB-X").size(), 1U) << r.Program();
    EXPECT_EQ(LinesWith(r.Program(), "REPLACING").size(), 1U) << r.Program();
    EXPECT_EQ(LinesWith(r.Program(), "COPY CPYF.").size(), 2U) << r.Program();
    EXPECT_EQ(messages.All().find("copied more than once"), std::string::npos) << messages.All();
}

// A copybook that holds the head of a paragraph, or an IF and its
// condition: the statements after its COPY statement go on in the program.
TEST_F(CobolRoundTrip, ACopybookWithTheHeadOfAParagraphOrAnIfKeepsItsPlace)
{
    const std::string program = std::string(kHead) + " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                                                     " 01  A PIC 9.\n PROCEDURE DIVISION.\n P0.\n"
                                                     "     DISPLAY 'BEFORE'.\n     COPY CPYP.\n"
                                                     "     DISPLAY 'AFTER'.\n     COPY CPYI.\n"
                                                     "         DISPLAY 'THEN'\n     END-IF.\n     STOP RUN.\n";
    const SRoundTrip r = CRoundTrip::Run(
        Fixed(program), {{"CPYP.cpy", Fixed(" P1.\n     DISPLAY 'IN'.\n")}, {"CPYI.cpy", Fixed("     IF A = 1\n")}});
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    ExpectPieces(r.Program(), {"COPY CPYP.", "DISPLAY 'AFTER'.", "COPY CPYI.", "DISPLAY 'THEN'", "END-IF."});
    ExpectPieces(r.files.at("CPYP.cpy"), {"P1.", "DISPLAY 'IN'."});
    ExpectPieces(r.files.at("CPYI.cpy"), {"IF A = 1"});
}

namespace {

// The program compiled by GnuCOBOL and run in a folder of its own that holds
// the files given (relative path, text): what it prints, then the text of
// every file named in written, in order.
std::string RunWithCobc(const std::string& name, const std::string& program,
                        const std::vector<std::pair<std::string, std::string>>& files,
                        const std::vector<std::string>& written = {})
{
    migrix_test::TempDir dir("cobolrun-");
    for (const auto& [path, text] : files)
    {
        std::filesystem::create_directories((dir / path).parent_path());
        migrix_test::WriteBytes(dir / path, text);
    }
    const std::string source = (dir / (name + ".cbl")).string();
    migrix_test::WriteBytes(source, program);
    std::string out = javatest::CobcCompileAndRun(source, dir.Path(), {"-I", dir.Path()});
    for (const std::string& file : written)
        out += "== " + file + "\n" + migrix_test::ReadBytes(dir / file);
    return out;
}

// GnuCOBOL makes the same of the original program and of the produced one:
// each prints what is expected (and writes it, RunWithCobc).
void ExpectTheSameRun(const std::string& original, const std::string& produced,
                      const std::vector<std::pair<std::string, std::string>>& files,
                      const std::vector<std::string>& written, const std::string& expected)
{
    EXPECT_EQ(RunWithCobc("PROG", original, files, written), expected) << original;
    EXPECT_EQ(RunWithCobc("PROG", produced, files, written), expected) << produced;
}

} // namespace

// LINE SEQUENTIAL, and an ASSIGN name written as a literal in lower case,
// stay as written: in the model, in the produced text and so in what
// GnuCOBOL makes of it, which reads the file "in.dat" (not "IN.DAT"), one
// line a record, and writes lines.
TEST_F(CobolRoundTrip, ALineSequentialFileKeepsItsOrganizationAndItsName)
{
    const std::string program = std::string(kHead) +
                                " ENVIRONMENT DIVISION.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n"
                                "     SELECT IN-FILE ASSIGN TO \"in.dat\"\n         ORGANIZATION IS LINE SEQUENTIAL\n"
                                "         FILE STATUS IS WS-FS.\n"
                                "     SELECT OUT-FILE ASSIGN TO 'out.txt' LINE SEQUENTIAL.\n"
                                " DATA DIVISION.\n FILE SECTION.\n FD  IN-FILE.\n 01  IN-REC PIC X(10).\n"
                                " FD  OUT-FILE.\n 01  OUT-REC PIC X(12).\n"
                                " WORKING-STORAGE SECTION.\n 01  WS-FS PIC XX.\n 01  WS-EOF PIC X VALUE 'N'.\n"
                                " PROCEDURE DIVISION.\n MAIN.\n"
                                "     OPEN INPUT IN-FILE OUTPUT OUT-FILE.\n     DISPLAY 'OPEN ' WS-FS.\n"
                                "     PERFORM UNTIL WS-EOF = 'Y'\n         READ IN-FILE AT END MOVE 'Y' TO WS-EOF\n"
                                "             NOT AT END DISPLAY '[' IN-REC ']'\n"
                                "                 MOVE IN-REC TO OUT-REC WRITE OUT-REC\n"
                                "         END-READ\n     END-PERFORM.\n     CLOSE IN-FILE OUT-FILE.\n     STOP RUN.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    EXPECT_NE(r.strFirst.find("#log-file\n       name=!<\"in.dat\">\n"), std::string::npos) << r.strFirst;
    EXPECT_NE(r.strFirst.find("#log-file\n       name=!<'out.txt'>\n"), std::string::npos) << r.strFirst;
    EXPECT_NE(r.strFirst.find("organization=<line-sequential>"), std::string::npos) << r.strFirst;
    // The texts say the same: the literals and the organizations as written.
    EXPECT_EQ(r.strSecondFacts, r.strFirstFacts);
    EXPECT_NE(r.strFirstFacts.find("literal \"in.dat\"\norganization LINE SEQUENTIAL\n"), std::string::npos)
        << r.strFirstFacts;
    ExpectPieces(r.Program(), {"ASSIGN TO \"in.dat\"", "ASSIGN TO 'out.txt'", "ORGANIZATION IS LINE SEQUENTIAL"});
    EXPECT_EQ(LinesWith(r.Program(), "ORGANIZATION IS LINE SEQUENTIAL").size(), 2U) << r.Program();

    if (!javatest::HaveCobc())
        GTEST_SKIP() << "cobc is not installed";
    // Lines shorter than the record, as long and longer; a file of the
    // upper-cased name beside it that must not be read.
    const std::vector<std::pair<std::string, std::string>> data = {{"in.dat", "LINE1\nexactly10!\nlonger than ten\n"},
                                                                   {"IN.DAT", "WRONG\n"}};
    const std::string expected = "OPEN 00\n[LINE1     ]\n[exactly10!]\n[longer tha]\n"
                                 "== out.txt\nLINE1\nexactly10!\nlonger tha\n";
    ExpectTheSameRun(Fixed(program), r.Program(), data, {"out.txt"}, expected);
}

// A COPY statement whose copybook is not found stays in the program (the
// preprocessor warns): kept in the text with its library and its REPLACING
// pairs, and written back with them, one pair a line, each
// operand as written (==:P:== is a tag to GnuCOBOL, == :P: == is not), so
// that with the copybooks given GnuCOBOL makes of the produced program what
// it makes of the original.
TEST_F(CobolRoundTrip, ACopyOfAMissingCopybookKeepsItsLibraryAndReplacing)
{
    const std::string program = std::string(kHead) +
                                " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                                " COPY WSCPY OF LIB REPLACING ==:P:== BY ==WS==\n     == 7 == BY == 8 ==.\n"
                                " COPY LEADCPY REPLACING LEADING ==X-== BY ==Y-==\n"
                                "     TRAILING ==-Z== BY ==-Q== 'A B' BY ====.\n"
                                " PROCEDURE DIVISION.\n MAIN.\n"
                                "     COPY PRCPY IN LIB REPLACING 'OLD' BY 'NEW' WS-A BY WS-A.\n"
                                "     COPY PLAIN.\n     STOP RUN.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    EXPECT_EQ(r.strSecondFacts, r.strFirstFacts);
    EXPECT_NE(r.strFirstFacts.find("kept COPY WSCPY OF LIB REPLACING ==:P:== BY ==WS== == 7 == BY == 8 ==.\n"),
              std::string::npos)
        << r.strFirstFacts;
    ExpectPieces(r.Program(),
                 {"COPY WSCPY OF LIB REPLACING", "==:P:== BY ==WS==", "== 7 == BY == 8 ==.", "COPY LEADCPY REPLACING",
                  "LEADING ==X-== BY ==Y-==", "TRAILING ==-Z== BY ==-Q==", "'A B' BY ====.",
                  "COPY PRCPY OF LIB REPLACING", "'OLD' BY 'NEW'", "WS-A BY WS-A.", "COPY PLAIN."});

    if (!javatest::HaveCobc())
        GTEST_SKIP() << "cobc is not installed";
    // Without the copybook the statement is GnuCOBOL's to refuse as well.
    const std::string withoutLeading = [&] {
        std::string text = program;
        const size_t at = text.find(" COPY LEADCPY");
        text.erase(at, text.find(".\n", at) + 2 - at);
        return text;
    }();
    const SRoundTrip plain = CRoundTrip::Run(Fixed(withoutLeading));
    ASSERT_EQ(plain.strError, "");
    const std::vector<std::pair<std::string, std::string>> copybooks = {
        {"LIB/WSCPY.cpy", Fixed(" 01  :P:-A PIC X(3) VALUE 'ABC'.\n 01  WS-B PIC 9 VALUE 7.\n")},
        {"LIB/PRCPY.cpy", Fixed("     DISPLAY 'OLD' WS-A WS-B.\n")},
        {"PLAIN.cpy", Fixed("     DISPLAY 'PLAIN'.\n")}};
    ExpectTheSameRun(Fixed(withoutLeading), plain.Program(), copybooks, {}, "NEWABC8\nPLAIN\n");
}

// A COPY of a copybook that is not found may stand wherever COBOL allows a
// COPY: in SPECIAL-NAMES, in FILE-CONTROL, in I-O-CONTROL, among data
// entries, between the statements of an IF and as a sentence. The program
// is modelled, and each COPY is written back where it stood (after the
// line it followed, before the one it preceded) with its library and its
// REPLACING pairs, a pseudo-text over two lines joined; with the copybooks
// given, GnuCOBOL makes of the produced program what it makes of the
// original.
TEST_F(CobolRoundTrip, ACopyOfAMissingCopybookStaysWhereverItStands)
{
    const std::string program =
        std::string(kHead) +
        " ENVIRONMENT DIVISION.\n CONFIGURATION SECTION.\n SPECIAL-NAMES.\n     COPY SPCPY.\n"
        " INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n     COPY SELCPY.\n I-O-CONTROL.\n     COPY IOCPY.\n"
        " DATA DIVISION.\n FILE SECTION.\n FD  IN-FILE.\n 01  IN-REC PIC X(4).\n FD  OUT-FILE.\n 01  OUT-REC PIC X(4).\n"
        " WORKING-STORAGE SECTION.\n 01  A PIC 9 VALUE 0.\n     COPY WSCPY OF LIB REPLACING ==:P:== BY ==WS==.\n"
        " 01  B PIC 9 VALUE 0.\n PROCEDURE DIVISION.\n MAIN.\n     IF A = 0\n         MOVE 1 TO A\n"
        "         COPY STMCPY REPLACING ==2 TO\n             B== BY ==3 TO B==.\n     END-IF\n     COPY SENTCPY.\n"
        "     STOP RUN.\n";
    const SRoundTrip r = CRoundTrip::Run(Fixed(program));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    EXPECT_EQ(r.strSecondFacts, r.strFirstFacts);
    EXPECT_NE(r.strFirstFacts.find("kept COPY STMCPY REPLACING ==2 TO B== BY ==3 TO B==.\n"), std::string::npos)
        << r.strFirstFacts;
    struct SPlace
    {
        const char* copy;   // the COPY statement's first line
        const char* before; // the code line before it
        const char* after;  // the code line after it (its last)
    };
    const SPlace places[] = {
        {"COPY SPCPY.", "SPECIAL-NAMES.", "INPUT-OUTPUT SECTION."},
        {"COPY SELCPY.", "FILE-CONTROL.", "I-O-CONTROL."},
        {"COPY IOCPY.", "I-O-CONTROL.", "DATA DIVISION."},
        {"COPY WSCPY OF LIB REPLACING", "PIC 9 VALUE 0.", "01  B"},
        {"COPY STMCPY REPLACING", "MOVE 1 TO A", "END-IF"},
        {"COPY SENTCPY.", "END-IF", "STOP RUN."},
    };
    // The code lines of the produced program (blank lines left out).
    std::vector<std::string> lines;
    for (const std::string& line : LinesWith(r.Program(), ""))
        if (line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line);
    for (const SPlace& place : places)
    {
        SCOPED_TRACE(place.copy);
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(place.copy) != std::string::npos;
        });
        ASSERT_NE(at, lines.end()) << r.Program();
        ASSERT_TRUE(at != lines.begin());
        EXPECT_NE((at - 1)->find(place.before), std::string::npos) << r.Program();
        // The statement ends at the first line that ends in its period.
        auto last = at;
        while (last + 1 != lines.end() && last->back() != '.')
            ++last;
        ASSERT_TRUE(last + 1 != lines.end());
        EXPECT_NE((last + 1)->find(place.after), std::string::npos) << r.Program();
    }
    ExpectPieces(r.Program(), {"==:P:== BY ==WS==.", "==2 TO", "B== BY ==3 TO B==."});

    if (!javatest::HaveCobc())
        GTEST_SKIP() << "cobc is not installed";
    const std::vector<std::pair<std::string, std::string>> copybooks = {
        {"SPCPY.cpy", Fixed("     DECIMAL-POINT IS COMMA.\n")},
        {"SELCPY.cpy", Fixed("     SELECT IN-FILE ASSIGN TO 'in.dat' LINE SEQUENTIAL.\n"
                             "     SELECT OUT-FILE ASSIGN TO 'out.dat' LINE SEQUENTIAL.\n")},
        {"IOCPY.cpy", Fixed("     SAME RECORD AREA FOR IN-FILE OUT-FILE.\n")},
        {"LIB/WSCPY.cpy", Fixed(" 01  :P:-X PIC X VALUE 'X'.\n")},
        {"STMCPY.cpy", Fixed("         MOVE 2 TO B\n")},
        {"SENTCPY.cpy", Fixed("     DISPLAY A B WS-X.\n")}};
    ExpectTheSameRun(Fixed(program), r.Program(), copybooks, {}, "13X\n");
}

// The literals and organizations a model's text holds are read from the
// text as written, not from the model: a model that upper-cased the ASSIGN
// literal and took LINE SEQUENTIAL for SEQUENTIAL still tells what its text
// said, and the text it would write tells the other.
TEST_F(CobolRoundTrip, TheSourceFactsAreThoseOfTheTextAsWritten)
{
    const std::string select = std::string(kHead) +
                               " ENVIRONMENT DIVISION.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n"
                               "     SELECT F ASSIGN TO %s ORGANIZATION %s.\n"
                               " DATA DIVISION.\n WORKING-STORAGE SECTION.\n 01  A PIC X(4) VALUE 'abc'.\n";
    const auto text = [&](const char* assign, const char* organization) {
        std::string program = select;
        program.replace(program.find("%s"), 2, assign);
        program.replace(program.find("%s"), 2, organization);
        return Fixed(program);
    };
    CCobolModel written;
    ASSERT_EQ(CRoundTrip::Model(text("\"in.dat\"", "IS LINE SEQUENTIAL"), written), "");
    const std::string facts = CobolSourceFacts(written).Str();
    EXPECT_EQ(facts, "literal \"in.dat\"\norganization LINE SEQUENTIAL\nliteral \"abc\"\n");
    for (int i = 0; i < written.GetObjectCount(); ++i)
    {
        if (written.GetSymbolId(i) == CCobolModel::SYM_ORGANIZATION)
            written.SetValueText(i, "sequential");
        if (written.GetValueText(i) == "\"in.dat\"")
            written.SetValueText(i, "\"IN.DAT\"");
    }
    EXPECT_EQ(CobolSourceFacts(written).Str(), facts);
    CCobolModel changed;
    ASSERT_EQ(CRoundTrip::Model(text("'IN.DAT'", "SEQUENTIAL"), changed), "");
    EXPECT_EQ(CobolSourceFacts(changed).Str(), "literal \"IN.DAT\"\norganization SEQUENTIAL\nliteral \"abc\"\n");
}

// cobolproduce --check finds these programs the same: a copybook copied
// with two REPLACING phrases (the second copy written out in place), a
// LINE SEQUENTIAL file assigned to a literal in lower case, and a COPY of a
// copybook that is not found whose pseudo-text spans two lines (written
// back on one).
TEST_F(CobolRoundTrip, TheRoundTripToolFindsTheseProgramsTheSame)
{
    migrix_test::TempDir dir("cobolproduce-run-");
    migrix_test::WriteBytes(dir / "src" / "CPYE.cpy", Fixed(" 01  :T:-X PIC X.\n"));
    migrix_test::WriteBytes(dir / "src" / "TWICE.cbl",
                            Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. TWICE.\n"
                                  " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                                  " COPY CPYE REPLACING ==:T:== BY ==AA==.\n COPY CPYE REPLACING ==:T:== BY ==BB==.\n"
                                  " PROCEDURE DIVISION.\n     STOP RUN.\n"));
    migrix_test::WriteBytes(dir / "src" / "LINESEQ.cbl",
                            Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. LINESEQ.\n ENVIRONMENT DIVISION.\n"
                                  " INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n"
                                  "     SELECT F ASSIGN TO \"in.dat\" ORGANIZATION IS LINE SEQUENTIAL.\n"
                                  " DATA DIVISION.\n FILE SECTION.\n FD  F.\n 01  R PIC X(10).\n"
                                  " PROCEDURE DIVISION.\n     OPEN INPUT F. CLOSE F. STOP RUN.\n"));
    migrix_test::WriteBytes(dir / "src" / "KEPT.cbl",
                            Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. KEPT.\n PROCEDURE DIVISION.\n"
                                  "     COPY NOSUCH REPLACING ==MOVE\n         A== BY ==B==.\n     STOP RUN.\n"));
    const std::string src = (dir / "src").string();
    const javatest::SToolRun run = javatest::RunTool(
        {MIGRIX_COBOLPRODUCE, "-g", MIGRIX_GRAMMAR_DIR, "-p", CRoundTrip::ParserFile().Str(), "-I", src, "--out",
         (dir / "out").string(), "--check", src + "/LINESEQ.cbl", src + "/TWICE.cbl", src + "/KEPT.cbl"},
        (dir / "run.txt").string());
    EXPECT_EQ(run.nExitCode, 0) << run.output;
    EXPECT_EQ(LinesWith(run.output, "SAME\t").size(), 3U) << run.output;
    EXPECT_NE(run.output.find("same 3 of 3"), std::string::npos) << run.output;
    EXPECT_FALSE(LinesWith(migrix_test::ReadBytes(dir / "out" / "KEPT.cbl" / "KEPT.cbl"), "A== BY ==B==.").empty());
}

// A copybook that does not parse, found in an include folder given relative
// to the current one: cobolproduce names it by the path it was read from,
// not by one under the program's folder.
TEST_F(CobolRoundTrip, TheRoundTripToolNamesACopybookByThePathItWasReadFrom)
{
    migrix_test::TempDir dir("cobolproduce-rel-");
    migrix_test::WriteBytes(dir / "inc" / "BADCPY.cpy", Fixed(" 01  X PIC X.\n 01  Y Y Y Y.\n"));
    migrix_test::WriteBytes(
        dir / "prog" / "BADPROG.cbl",
        Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. BADPROG.\n DATA DIVISION.\n"
              " WORKING-STORAGE SECTION.\n     COPY BADCPY.\n PROCEDURE DIVISION.\n     STOP RUN.\n"));
    const javatest::SToolRun run =
        javatest::RunTool({MIGRIX_COBOLPRODUCE, "-g", MIGRIX_GRAMMAR_DIR, "-p", CRoundTrip::ParserFile().Str(), "-I",
                           "inc", "--out", "out", "prog/BADPROG.cbl"},
                          (dir / "run.txt").string(), dir.Path());
    EXPECT_EQ(run.nExitCode, 1) << run.output;
    const std::vector<std::string> failed = LinesWith(run.output, "FAIL\t");
    ASSERT_EQ(failed.size(), 1U) << run.output;
    const std::string named = (std::filesystem::canonical(dir.Path()) / "inc" / "BADCPY.cpy").string() + ":2:";
    EXPECT_NE(failed[0].find(named), std::string::npos) << failed[0];
    EXPECT_EQ(failed[0].find("/prog/inc/"), std::string::npos) << failed[0];
}

// A COPY of a copybook that is not found is written back where it stood
// among the objects around it, inside the block that holds it, also where no
// object follows it in that block: the only content of a paragraph or of a
// section before the next one, after the last sentence of a paragraph, the
// only statement of an inline PERFORM, at the end of a declarative section,
// right after a section header, at the end of a copybook that is found and
// as all such a copybook holds (the copybook is still copied), before the
// COPY of a copybook that is found (not after it), between a
// statement's operands (COBOL reads the next paragraph's name as one when
// the COPY's text is empty), as all a THEN holds before ELSE, and, as
// before, as a WHEN's only content and after a statement in an ELSE. The
// source facts tell where each stands, so the same program with the COPY
// moved across the boundary of its block reads otherwise; with the
// copybooks given, GnuCOBOL makes of the produced program what it makes of
// the original.
TEST_F(CobolRoundTrip, ACopyOfAMissingCopybookStaysInTheBlockThatHoldsIt)
{
    using SFiles = std::vector<std::pair<std::string, std::string>>;
    const std::string head = std::string(kHead) + " DATA DIVISION.\n WORKING-STORAGE SECTION.\n"
                                                  " 01  A PIC 9 VALUE 0.\n 01  B PIC 9 VALUE 0.\n";
    const std::string proc = head + " PROCEDURE DIVISION.\n";
    const std::string declaratives =
        std::string(kHead) +
        " ENVIRONMENT DIVISION.\n INPUT-OUTPUT SECTION.\n FILE-CONTROL.\n     SELECT IN-FILE ASSIGN TO 'in.dat'.\n"
        " DATA DIVISION.\n FILE SECTION.\n FD  IN-FILE.\n 01  IN-REC PIC X(4).\n PROCEDURE DIVISION.\n DECLARATIVES.\n"
        " D1 SECTION.\n     USE AFTER STANDARD ERROR PROCEDURE ON IN-FILE.\n";
    const std::string found2 = " 01  X2 PIC X VALUE 'X'.\n     COPY MISS2 REPLACING ==:A:== BY ==B==.\n";
    struct SCase
    {
        const char* name;
        std::string program; // the original, its copybooks below not found
        std::string moved;   // the same with the COPY on the other side of a block's boundary
        SFiles found;        // copybooks found (in the original, then in the moved program)
        SFiles movedFound;
        SFiles copybooks; // those not found, given to GnuCOBOL
        const char* output;
    };
    const SFiles p2 = {{"PARCPY.cpy", "     DISPLAY 'IN-P2'.\n"}};
    const SFiles c1 = {{"C1.cpy", "     DISPLAY 'C1'.\n"}};
    const SFiles loop = {{"LOOPCPY.cpy", "     ADD 1 TO B\n"}};
    const SFiles miss2 = {{"MISS2.cpy", " 01  :A:-Y PIC X VALUE 'Y'.\n"}};
    const std::string perform = " MAIN.\n     PERFORM P2\n     DISPLAY 'END'\n     STOP RUN.\n";
    const std::string sections = " MAIN SECTION.\n     PERFORM S2\n     DISPLAY 'END'\n     STOP RUN.\n";
    const std::string ifThen = " MAIN.\n     IF A = 0\n";
    const SCase cases[] = {
        {"only content of a paragraph",
         proc + perform + " P2.\n     COPY PARCPY.\n P3.\n     DISPLAY 'P3'.\n",
         proc + perform + " P2.\n P3.\n     COPY PARCPY.\n     DISPLAY 'P3'.\n",
         {},
         {},
         p2,
         "IN-P2\nEND\n"},
        {"only content of a section",
         proc + sections + " S2 SECTION.\n     COPY PARCPY.\n S3 SECTION.\n     DISPLAY 'S3'.\n",
         proc + sections + " S2 SECTION.\n S3 SECTION.\n     COPY PARCPY.\n     DISPLAY 'S3'.\n",
         {},
         {},
         p2,
         "IN-P2\nEND\n"},
        {"after the last sentence of a paragraph",
         proc +
             " MAIN.\n     PERFORM P2\n     STOP RUN.\n P2.\n     DISPLAY 'A'.\n     COPY C1.\n P3.\n     DISPLAY 'P3'.\n",
         proc +
             " MAIN.\n     PERFORM P2\n     STOP RUN.\n P2.\n     DISPLAY 'A'.\n P3.\n     COPY C1.\n     DISPLAY 'P3'.\n",
         {},
         {},
         c1,
         "A\nC1\n"},
        {"only statement of an inline PERFORM",
         proc +
             " MAIN.\n     PERFORM 2 TIMES\n         COPY LOOPCPY.\n     END-PERFORM\n     DISPLAY B\n     STOP RUN.\n",
         proc + " MAIN.\n     PERFORM 2 TIMES\n     END-PERFORM\n     COPY LOOPCPY.\n     DISPLAY B\n     STOP RUN.\n",
         {},
         {},
         loop,
         "2\n"},
        {"only statement of a PERFORM VARYING",
         proc + " MAIN.\n     PERFORM VARYING A FROM 1 BY 1 UNTIL A > 2\n         COPY LOOPCPY.\n     END-PERFORM\n"
                "     DISPLAY B\n     STOP RUN.\n",
         proc + " MAIN.\n     PERFORM VARYING A FROM 1 BY 1 UNTIL A > 2\n     END-PERFORM\n         COPY LOOPCPY.\n"
                "     DISPLAY B\n     STOP RUN.\n",
         {},
         {},
         loop,
         "2\n"},
        {"end of a declarative section",
         declaratives +
             "     COPY C1.\n END DECLARATIVES.\n MAIN SECTION.\n M1.\n     DISPLAY 'MAIN'\n     STOP RUN.\n",
         declaratives +
             " END DECLARATIVES.\n MAIN SECTION.\n     COPY C1.\n M1.\n     DISPLAY 'MAIN'\n     STOP RUN.\n",
         {},
         {},
         c1,
         "MAIN\n"},
        {"right after a section header",
         proc +
             " MAIN SECTION.\n     GO TO P1.\n S2 SECTION.\n     COPY C1.\n P1.\n     DISPLAY 'P1'.\n     STOP RUN.\n",
         proc +
             " MAIN SECTION.\n     GO TO P1.\n S2 SECTION.\n P1.\n     COPY C1.\n     DISPLAY 'P1'.\n     STOP RUN.\n",
         {},
         {},
         c1,
         "P1\n"},
        {"end of a copybook that is found",
         head + " COPY FOUND2.\n PROCEDURE DIVISION.\n     DISPLAY X2 B-Y\n     STOP RUN.\n",
         head + " COPY FOUND2.\n     COPY MISS2 REPLACING ==:A:== BY ==B==.\n"
                " PROCEDURE DIVISION.\n     DISPLAY X2 B-Y\n     STOP RUN.\n",
         {{"FOUND2.cpy", found2}},
         {{"FOUND2.cpy", " 01  X2 PIC X VALUE 'X'.\n"}},
         miss2,
         "XY\n"},
        {"all a copybook that is found holds",
         head + " COPY FOUND3.\n PROCEDURE DIVISION.\n     DISPLAY B-Y\n     STOP RUN.\n",
         head + " COPY FOUND3.\n     COPY MISS2 REPLACING ==:A:== BY ==B==.\n"
                " PROCEDURE DIVISION.\n     DISPLAY B-Y\n     STOP RUN.\n",
         {{"FOUND3.cpy", "     COPY MISS2 REPLACING ==:A:== BY ==B==.\n"}},
         {{"FOUND3.cpy", "*    NOTHING.\n"}},
         miss2,
         "Y\n"},
        {"before the COPY of a copybook that is found",
         head + "     COPY NOSUCH.\n     COPY FOUNDW.\n PROCEDURE DIVISION.\n     DISPLAY G\n     STOP RUN.\n",
         head + "     COPY FOUNDW.\n     COPY NOSUCH.\n PROCEDURE DIVISION.\n     DISPLAY G\n     STOP RUN.\n",
         {{"FOUNDW.cpy", "     05  W1 PIC X VALUE 'W'.\n     05  W2 PIC X VALUE 'Z'.\n"}},
         {{"FOUNDW.cpy", "     05  W1 PIC X VALUE 'W'.\n     05  W2 PIC X VALUE 'Z'.\n"}},
         {{"NOSUCH.cpy", " 01  G.\n"}},
         "WZ\n"},
        {"between a statement's operands",
         proc + " MAIN.\n     PERFORM P1\n     DISPLAY A\n     STOP RUN.\n P1.\n     MOVE 1 TO A\n     COPY NOSUCH.\n"
                " P2.\n     DISPLAY 'P2'.\n",
         proc + " MAIN.\n     PERFORM P1\n     DISPLAY A\n     STOP RUN.\n P1.\n     MOVE 1 TO A\n P2.\n"
                "     COPY NOSUCH.\n     DISPLAY 'P2'.\n",
         {},
         {},
         {{"NOSUCH.cpy", "     DISPLAY 'C'.\n"}},
         "C\n1\n"},
        {"all a THEN holds",
         proc + ifThen + "         COPY THENCPY.\n     ELSE\n         DISPLAY 'ELSE'\n     END-IF\n     STOP RUN.\n",
         proc + ifThen + "     ELSE\n         COPY THENCPY.\n         DISPLAY 'ELSE'\n     END-IF\n     STOP RUN.\n",
         {},
         {},
         {{"THENCPY.cpy", "         DISPLAY 'THEN'\n"}},
         "THEN\n"},
        {"a WHEN's only content",
         proc + " MAIN.\n     EVALUATE A\n     WHEN 0\n         COPY WHENCPY.\n     WHEN OTHER\n"
                "         DISPLAY 'OTHER'\n     END-EVALUATE\n     STOP RUN.\n",
         proc + " MAIN.\n     EVALUATE A\n     WHEN 0\n     WHEN OTHER\n         COPY WHENCPY.\n"
                "         DISPLAY 'OTHER'\n     END-EVALUATE\n     STOP RUN.\n",
         {},
         {},
         {{"WHENCPY.cpy", "         DISPLAY 'ZERO'\n"}},
         "ZERO\n"},
        {"after a statement in an ELSE",
         proc + " MAIN.\n     IF A = 1\n         DISPLAY 'THEN'\n     ELSE\n         DISPLAY 'ELSE'\n"
                "         COPY ELSECPY.\n     END-IF\n     STOP RUN.\n",
         proc + " MAIN.\n     IF A = 1\n         DISPLAY 'THEN'\n     ELSE\n         DISPLAY 'ELSE'\n     END-IF\n"
                "     COPY ELSECPY.\n     STOP RUN.\n",
         {},
         {},
         {{"ELSECPY.cpy", "         DISPLAY 'MORE'\n"}},
         "ELSE\nMORE\n"},
    };
    const auto fixed = [](const SFiles& files) {
        SFiles out;
        for (const auto& [name, text] : files)
            out.emplace_back(name, Fixed(text));
        return out;
    };
    const bool cobc = javatest::HaveCobc();
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SRoundTrip r = CRoundTrip::Run(Fixed(c.program), fixed(c.found));
        ASSERT_EQ(r.strError, "");
        EXPECT_EQ(r.strSecond, r.strFirst);
        EXPECT_EQ(r.strSecondFacts, r.strFirstFacts) << r.Program();
        EXPECT_NE(r.strFirstFacts.find("kept COPY "), std::string::npos) << r.strFirstFacts;
        // Moved across its block's boundary, the COPY leaves the shape as it
        // is, and is seen where it stands.
        const SRoundTrip moved = CRoundTrip::Run(Fixed(c.moved), fixed(c.movedFound));
        ASSERT_EQ(moved.strError, "");
        EXPECT_EQ(moved.strFirst, r.strFirst);
        EXPECT_NE(moved.strFirstFacts, r.strFirstFacts);
        if (!cobc)
            continue;
        // GnuCOBOL runs the original with its copybooks and the produced
        // program with the copybooks produced beside it.
        SFiles original = fixed(c.found);
        SFiles produced;
        for (const auto& [name, text] : r.files)
            if (name != "PROG.cbl")
                produced.emplace_back(name, text);
        for (const auto& copybook : fixed(c.copybooks))
        {
            original.push_back(copybook);
            produced.push_back(copybook);
        }
        EXPECT_EQ(RunWithCobc("PROG", Fixed(c.program), original), c.output);
        EXPECT_EQ(RunWithCobc("PROG", r.Program(), produced), c.output) << r.Program();
    }
}

// cobolproduce --check finds a program the same whose only THEN content is a
// COPY of a copybook not found (an empty THEN, the COPY kept in it); an ELSE
// that holds only such a COPY is refused with the file, the line and the
// copybook's name, and the other programs are modelled and produced.
TEST_F(CobolRoundTrip, AThenHoldingOnlyAMissingCopyIsModelledAndAnElseNamesTheCopybook)
{
    migrix_test::TempDir dir("cobolproduce-then-");
    const std::string head = std::string(" IDENTIFICATION DIVISION.\n PROGRAM-ID. %s.\n DATA DIVISION.\n") +
                             " WORKING-STORAGE SECTION.\n 01  A PIC 9 VALUE 0.\n PROCEDURE DIVISION.\n     IF A = 0\n";
    const auto program = [&](const char* name, const std::string& body) {
        std::string text = head;
        text.replace(text.find("%s"), 2, name);
        return Fixed(text + body + "     END-IF\n     STOP RUN.\n");
    };
    migrix_test::WriteBytes(dir / "src" / "THENONLY.cbl",
                            program("THENONLY", "         COPY THENCPY.\n     ELSE\n         DISPLAY 'ELSE'\n"));
    migrix_test::WriteBytes(dir / "src" / "ELSEONLY.cbl",
                            program("ELSEONLY", "         DISPLAY 'THEN'\n     ELSE\n         COPY ELSECPY.\n"));
    const std::string src = (dir / "src").string();
    const javatest::SToolRun run = javatest::RunTool(
        {MIGRIX_COBOLPRODUCE, "-g", MIGRIX_GRAMMAR_DIR, "-p", CRoundTrip::ParserFile().Str(), "-I", src, "--out",
         (dir / "out").string(), "--check", src + "/ELSEONLY.cbl", src + "/THENONLY.cbl"},
        (dir / "run.txt").string());
    EXPECT_EQ(run.nExitCode, 1) << run.output;
    EXPECT_EQ(LinesWith(run.output, "SAME\t").size(), 1U) << run.output;
    EXPECT_FALSE(LinesWith(run.output, "SAME\t" + src + "/THENONLY.cbl").empty()) << run.output;
    const std::vector<std::string> failed = LinesWith(run.output, "FAIL\t");
    ASSERT_EQ(failed.size(), 1U) << run.output;
    EXPECT_NE(failed[0].find("ELSEONLY.cbl:11:12:"), std::string::npos) << failed[0];
    EXPECT_NE(failed[0].find("syntax error at 'END-IF' after COPY ELSECPY (its copybook was not found)"),
              std::string::npos)
        << failed[0];
    // The empty THEN keeps its COPY before ELSE.
    const std::string produced = migrix_test::ReadBytes(dir / "out" / "THENONLY.cbl" / "THENONLY.cbl");
    const size_t copy = produced.find("COPY THENCPY.");
    ASSERT_NE(copy, std::string::npos) << produced;
    EXPECT_LT(produced.find("IF A = 0"), copy) << produced;
    EXPECT_LT(copy, produced.find("ELSE")) << produced;
}
