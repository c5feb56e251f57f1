// The control flow between procedures converted to Java beside what
// GnuCOBOL prints for the same programs, and the converted programs run:
// no run-time library exists here, so the produced classes are compiled
// with the small test doubles of tests/edition/flow (DISPLAY, unsigned int
// fields, STOP RUN and GOBACK, SQL that fails) and run on a small thread
// stack. What each prints must be what cobc prints; the conversion log
// says which form each program got.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The thread stack the converted programs run on: a recursion of a few
// thousand calls overflows it, a loop of any length does not.
constexpr const char* kSmallStack = "-Xss256k";

// A program of the table: its WORKING-STORAGE and procedure lines, what it
// prints, whether it gets the dispatch form, lines its class holds, and for
// a test module the tests its main line performs, in order (the names of
// their methods).
struct SFlowRow
{
    std::string name;
    std::string data;
    std::string procedure;
    std::string printed;
    bool bDispatch = false;
    std::vector<std::string> java;
    std::vector<std::string> tests = {};
};

// Copybooks of a table, by file name.
using CCopybooks = std::vector<std::pair<std::string, std::string>>;

// What cobc runs in place of a program of the table (its data and
// procedure lines): a program with EXEC SQL, which cobc does not compile,
// has a twin in plain COBOL that does what the SQL's failure does.
using CCobolTwins = std::map<std::string, std::pair<std::string, std::string>>;

// The qualified name of the public class a Java text declares.
std::string QualifiedClass(const std::string& java)
{
    const size_t declared = java.find("\npublic class ");
    if (declared == std::string::npos)
        return std::string();
    const size_t from = declared + 14;
    const std::string simple = java.substr(from, java.find(' ', from) - from);
    const size_t at = java.find("\npackage ");
    if (at == std::string::npos)
        return simple;
    const size_t end = java.find(';', at);
    return java.substr(at + 9, end - at - 9) + "." + simple;
}

// Every Java file below the folder.
std::vector<std::string> JavaFiles(const fs::path& folder)
{
    std::vector<std::string> files;
    if (!fs::exists(folder))
        return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        if (entry.path().extension() == ".java")
            files.push_back(entry.path().string());
    }
    return files;
}

// The text of the class a program became, wherever its package put it (a
// test module's class has "Test" in front of its name and a package of its
// own): the file named like the program, case and hyphens aside.
std::string ClassOf(const std::vector<std::string>& files, const std::string& program)
{
    const auto simple = [](const std::string& name) {
        std::string letters;
        for (char c : name)
        {
            if (c != '-')
                letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return letters;
    };
    for (const std::string& file : files)
    {
        const std::string stem = simple(fs::path(file).stem().string());
        if (stem == simple(program) || stem == "test" + simple(program))
            return migrix_test::ReadBytes(file);
    }
    return std::string();
}

// Converts the rows' programs (with the copybooks they copy) in one run,
// compiles what the conversion wrote with the test doubles, and checks each
// row: cobc prints what the row says, the converted program prints the
// same, the log names the form it got, and its class holds the row's lines.
void ExpectFlowKept(const std::vector<SFlowRow>& rows, const CCobolTwins& twins = {}, const CCopybooks& copybooks = {})
{
    migrix_test::TempDir temp;
    std::vector<cobol_java_test::SProgram> programs;
    for (const SFlowRow& row : rows)
        programs.push_back(cobol_java_test::Program(row.name, row.data, row.procedure));
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, programs, copybooks);
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    const std::vector<std::string> produced = JavaFiles(temp / "samples" / "portfolio" / "4 - Java Sources");
    std::vector<std::string> files = produced;
    const std::vector<std::string> doubles = JavaFiles(MIGRIX_FLOW_DOUBLES_DIR);
    files.insert(files.end(), doubles.begin(), doubles.end());
    const fs::path classes = temp / "classes";
    fs::create_directories(classes);
    std::vector<std::string> javac = {"javac", "-nowarn", "--release", "17", "-d", classes.string()};
    javac.insert(javac.end(), files.begin(), files.end());
    const javatest::SToolRun compiled = javatest::RunTool(javac, (temp / "javac.txt").string());
    ASSERT_EQ(compiled.nExitCode, 0) << compiled.output;
    for (const SFlowRow& row : rows)
    {
        SCOPED_TRACE(row.name);
        if (cobol_java_test::HaveCobc())
        {
            const auto found = twins.find(row.name);
            const cobol_java_test::SProgram twin =
                found == twins.end() ? cobol_java_test::Program(row.name, row.data, row.procedure)
                                     : cobol_java_test::Program(row.name, found->second.first, found->second.second);
            EXPECT_EQ(cobol_java_test::CobcOutput(temp, twin, copybooks), row.printed) << twin.text;
        }
        const std::string java = ClassOf(produced, row.name);
        ASSERT_FALSE(java.empty()) << conversion.run.out;
        std::vector<std::string> run = {"java",           kSmallStack,    "-cp",
                                        classes.string(), "flowtest.Run", QualifiedClass(java)};
        run.insert(run.end(), row.tests.begin(), row.tests.end());
        const javatest::SToolRun ran = javatest::RunTool(run, (temp / (row.name + ".txt")).string());
        EXPECT_EQ(ran.output, row.printed) << java;
        const std::string form =
            "The procedures of '" + row.name + "' run " + (row.bDispatch ? "in a dispatch loop: " : "as methods.");
        EXPECT_NE(conversion.run.out.find(form), std::string::npos) << form << "\n" << conversion.run.out;
        const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
        for (const std::string& expected : row.java)
            EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    }
}

// The jumps the method form got wrong: each program now gets the dispatch
// form and does what COBOL does.
TEST(CobolJavaMeaningFlow, JumpsBetweenProceduresRunWhatCobolRuns)
{
    ExpectFlowKept(
        {
            // A GO TO back to another paragraph, a million times: a transfer,
            // not a call, so the stack stays flat.
            {"GOLOOP",
             "01 I PIC 9(7) VALUE 0.",
             "DISPLAY 'START'.\nPARA:P-LOOP.\nADD 1 TO I.\nPARA:P-CHECK.\nIF I < 1000000 GO TO P-LOOP.\n"
             "DISPLAY I\nSTOP RUN.",
             "START\n1000000\n",
             true,
             {"perform(1, 4);", "goTo = 2;", "return;", "if (goTo != 0) {", "next = goTo;",
              "} else if (next == last) {"}},
            // GO TO a section whose code stands in its paragraphs: they run,
            // and the program ends after the last one.
            {"SECGO1",
             "",
             "DISPLAY 'MAIN'\nGO TO MID.\nPARA:OTHER-SEC SECTION.\nPARA:O1.\nDISPLAY 'OTHER'.\n"
             "PARA:MID SECTION.\nPARA:M1.\nDISPLAY 'MID'.\nPARA:M2.\nDISPLAY 'MID2'.",
             "MAIN\nMID\nMID2\n",
             true,
             {"goTo = 6;"}},
            // The same into a section in the middle, which the refactoring
            // makes a paragraph of the section before it.
            {"SECGO2",
             "",
             "DISPLAY 'MAIN'\nGO TO MID.\nPARA:OTHER-SEC SECTION.\nPARA:O1.\nDISPLAY 'OTHER'\nSTOP RUN.\n"
             "PARA:MID SECTION.\nPARA:M1.\nDISPLAY 'MID'.\nPARA:M2.\nDISPLAY 'MID2'.\n"
             "PARA:LAST-SEC SECTION.\nPARA:L1.\nDISPLAY 'LAST'\nSTOP RUN.",
             "MAIN\nMID\nMID2\nLAST\n",
             true,
             {}},
            // A PERFORM of a paragraph that is also entered by falling into it
            // comes back after it.
            {"PERF1",
             "",
             "PERFORM P2\nDISPLAY 'BACK'.\nPARA:P1.\nDISPLAY 'P1'.\nPARA:P2.\nDISPLAY 'P2'.\nPARA:P3.\nDISPLAY 'P3'\n"
             "STOP RUN.",
             "P2\nBACK\nP1\nP2\nP3\n",
             true,
             {"perform(3, 3);"}},
            // PERFORM P1 after PERFORM P1 THRU P3 runs P1 alone.
            {"PERF2",
             "",
             "PERFORM P1 THRU P3\nDISPLAY 'MID'\nPERFORM P1\nDISPLAY 'END'\nSTOP RUN.\nPARA:P1.\nDISPLAY 'P1'.\n"
             "PARA:P2.\nDISPLAY 'P2'.\nPARA:P3.\nDISPLAY 'P3'.",
             "P1\nP2\nP3\nMID\nP1\nEND\n",
             true,
             {"perform(2, 4);", "perform(2, 2);"}},
            // Overlapping THRU ranges, and a PERFORM of a paragraph inside them.
            {"PERF3",
             "",
             "PERFORM A THRU C\nDISPLAY '-'\nPERFORM B THRU D\nDISPLAY '-'\nPERFORM C\nSTOP RUN.\nPARA:A.\n"
             "DISPLAY 'A'.\nPARA:B.\nDISPLAY 'B'.\nPARA:C.\nDISPLAY 'C'.\nPARA:D.\nDISPLAY 'D'.",
             "A\nB\nC\n-\nB\nC\nD\n-\nC\n",
             true,
             {}},
            // A THRU range whose last paragraph ends the run: it runs.
            {"PERF4",
             "",
             "PERFORM A THRU FIN\nDISPLAY 'NOT BACK'\nSTOP RUN.\nPARA:A.\nDISPLAY 'A'.\nPARA:FIN.\nSTOP RUN.",
             "A\n",
             true,
             {}},
            // A THRU range up to a section that only this range runs: its
            // paragraphs run too.
            {"PERF5",
             "",
             "PERFORM P1 THRU S2\nDISPLAY 'BACK'\nSTOP RUN.\nPARA:P1.\nDISPLAY 'P1'.\nPARA:S2 SECTION.\nPARA:Q1.\n"
             "DISPLAY 'Q1'.\nPARA:Q2.\nDISPLAY 'Q2'.",
             "P1\nQ1\nQ2\nBACK\n",
             true,
             {}},
            // A GO TO out of a PERFORM nested in another: control does not come
            // back to either performer, and runs to the end of the program.
            {"NEST1",
             "",
             "PERFORM A THRU C\nDISPLAY 'BACK'\nSTOP RUN.\nPARA:A.\nPERFORM B\nDISPLAY 'NOT'.\nPARA:B.\nDISPLAY 'B'\n"
             "GO TO C.\nPARA:C.\nDISPLAY 'C'.\nPARA:FIN.\nDISPLAY 'FIN'.",
             "B\nC\nFIN\n",
             true,
             {}},
            // A GO TO inside a THRU range that a PERFORM nested in a wider
            // range runs: no count of the method form's chain fits both.
            {"NEST2",
             "",
             "PERFORM A THRU C\nDISPLAY 'BACK'\nSTOP RUN.\nPARA:A.\nDISPLAY 'A'\nPERFORM B THRU C.\nPARA:B.\n"
             "DISPLAY 'B'\nGO TO C.\nPARA:C.\nDISPLAY 'C'.\nPARA:D.\nDISPLAY 'D'.",
             "A\nB\nC\nB\nC\nBACK\n",
             true,
             {}},
            // A plain GO TO out of a performed paragraph, into a handler that
            // falls into the next paragraph and ends the program there.
            {"HANDLE1",
             "",
             "PERFORM P2\nDISPLAY 'AFTER P2'\nSTOP RUN.\nPARA:P2.\nDISPLAY 'P2'\nGO TO E1.\nPARA:E1.\nDISPLAY 'E1'.\n"
             "PARA:E2.\nDISPLAY 'E2'.",
             "P2\nE1\nE2\n",
             true,
             {}},
            // The same jump made by WHENEVER SQLERROR GO TO after an SQL
            // statement that fails (cobc runs the plain GO TO in its place).
            {"HANDLE2",
             "    EXEC SQL INCLUDE SQLCA END-EXEC.",
             "PERFORM P2\nDISPLAY 'AFTER P2'\nSTOP RUN.\nPARA:P2.\nDISPLAY 'P2'\n"
             "EXEC SQL WHENEVER SQLERROR GO TO E1 END-EXEC\nEXEC SQL DELETE FROM T1 END-EXEC\n"
             "DISPLAY 'NOT AFTER SQL'.\nPARA:E1.\nDISPLAY 'E1'.\nPARA:E2.\nDISPLAY 'E2'.",
             "P2\nE1\nE2\n",
             true,
             {"if (sqlError()) {"}},
        },
        {{"HANDLE2",
          {"01 DUMMY PIC X.", "PERFORM P2\nDISPLAY 'AFTER P2'\nSTOP RUN.\nPARA:P2.\nDISPLAY 'P2'\nGO TO E1\n"
                              "DISPLAY 'NOT AFTER SQL'.\nPARA:E1.\nDISPLAY 'E1'.\nPARA:E2.\nDISPLAY 'E2'."}}});
}

// A THRU range that ends at a section runs up to the end of the section's
// last paragraph, whatever runs before it: a section's own statements, a
// count of the method form's chain (two ranges into the chain of one
// section), a GO TO into the section (which the refactoring makes a
// paragraph of the section before it), a loop around the range. Each
// program twice: as it stands, and after a loop of GO TO back, which gives
// it the dispatch form.
TEST(CobolJavaMeaningFlow, AThruRangeUpToASectionRunsTheSectionsParagraphs)
{
    const std::string sa = "PARA:SA SECTION.\nPARA:SA-1.\nDISPLAY 'SA1'.\nPARA:SA-2.\nDISPLAY 'SA2'.\n";
    const std::string sb =
        "PARA:SB SECTION.\nDISPLAY 'SB OWN'.\nPARA:SB-1.\nDISPLAY 'SB1'.\nPARA:SB-2.\nDISPLAY 'SB2'.\n";
    const std::string sc = "PARA:SC SECTION.\nPARA:SC-1.\nDISPLAY 'SC1'.\nPARA:SC-2.\nDISPLAY 'SC2'.\n";
    // name, data, procedure, printed, form as it stands, lines of its class
    const std::vector<SFlowRow> programs = {
        {"RNG",
         "",
         "PERFORM SA THRU SB\nDISPLAY 'MID'\nPERFORM SA-2 THRU SB\nDISPLAY 'END'\nSTOP RUN.\n" + sa + sb + sc,
         "SA1\nSA2\nSB OWN\nSB1\nSB2\nMID\nSA2\nSB OWN\nSB1\nSB2\nEND\n",
         false,
         {"sa(6);", "sa_2(4);"}},
        {"GOSEC",
         "",
         "PERFORM SA THRU SB\nDISPLAY 'MID'\nPERFORM SB\nDISPLAY 'END'\nSTOP RUN.\nPARA:SA SECTION.\nPARA:SA-1.\n"
         "DISPLAY 'SA1'\nGO TO SB.\nPARA:SA-2.\nDISPLAY 'SA2'.\n" +
             sb + sc,
         "SA1\nSB OWN\nSB1\nSB2\nMID\nSB OWN\nSB1\nSB2\nEND\n",
         false,
         {}},
        {"TWOEND",
         "",
         "PERFORM SA THRU SC\nDISPLAY 'MID'\nPERFORM SB-2 THRU SC\nDISPLAY 'END'\nSTOP RUN.\n" + sa + sb + sc +
             "PARA:SX SECTION.\nPARA:SX-1.\nDISPLAY 'SX1'.\n",
         "SA1\nSA2\nSB OWN\nSB1\nSB2\nSC1\nSC2\nMID\nSB2\nSC1\nSC2\nEND\n",
         false,
         {}},
        {"LOOPS",
         "01 I PIC 9 VALUE 0.\n01 J PIC 9 VALUE 0.",
         "PERFORM SA THRU SB UNTIL I > 1\nDISPLAY 'U'\nPERFORM SA-2 THRU SB 2 TIMES\nDISPLAY 'T'\n"
         "PERFORM SB-1 THRU SB VARYING J FROM 1 BY 1 UNTIL J > 2\nDISPLAY 'V'\nSTOP RUN.\n" +
             sa + "PARA:SB SECTION.\nADD 1 TO I.\nPARA:SB-1.\nDISPLAY 'SB1 ' I.\nPARA:SB-2.\nDISPLAY 'SB2'.\n" + sc,
         "SA1\nSA2\nSB1 1\nSB2\nSA1\nSA2\nSB1 2\nSB2\nU\nSA2\nSB1 3\nSB2\nSA2\nSB1 4\nSB2\nT\nSB1 4\nSB2\nSB1 4\nSB2\nV\n",
         false,
         {}},
    };
    std::vector<SFlowRow> rows;
    for (const SFlowRow& program : programs)
    {
        rows.push_back(program);
        // The twin: a loop of GO TO back before the main line.
        SFlowRow twin = program;
        twin.name += "D";
        twin.data += (twin.data.empty() ? "" : "\n") + std::string("01 K PIC 9 VALUE 0.");
        twin.procedure =
            "DISPLAY 'GO'.\nPARA:P-LOOP.\nADD 1 TO K.\nPARA:P-CHECK.\nIF K < 2 GO TO P-LOOP.\n" + program.procedure;
        twin.printed = "GO\n" + program.printed;
        twin.bDispatch = true;
        twin.java.clear();
        rows.push_back(twin);
    }
    ExpectFlowKept(rows);
}

// GO TO DEPENDING, EXIT SECTION, EXIT PARAGRAPH and GOBACK keep their
// meaning inside the loop.
TEST(CobolJavaMeaningFlow, ComputedJumpsAndExitsKeepTheirMeaningInTheLoop)
{
    ExpectFlowKept({
        // The index chooses the target; out of range the statement falls
        // through. The targets jump back to the section the first
        // paragraph became.
        {"DEPEND1",
         "01 X PIC 9 VALUE 0.",
         "ADD 1 TO X\nGO TO C1 C2 C3 DEPENDING ON X\nDISPLAY 'OUT'\nSTOP RUN.\nPARA:C1.\nDISPLAY 'ONE'\n"
         "GO TO MAIN-PARA.\nPARA:C2.\nDISPLAY 'TWO'\nGO TO MAIN-PARA.\nPARA:C3.\nDISPLAY 'THREE'\nGO TO MAIN-PARA.",
         "ONE\nTWO\nTHREE\nOUT\n",
         true,
         {"if (x.get() == 2) {"}},
        // EXIT SECTION goes to the end of its section: a PERFORM of the
        // section comes back there, a PERFORM up to a later paragraph of
        // it does not, and runs on into the next section.
        {"EXITS1",
         "01 X PIC 9 VALUE 0.",
         "PERFORM WORK-SEC\nDISPLAY 'BACK'\nPERFORM W2 THRU W3\nDISPLAY 'NOT BACK'\nSTOP RUN.\n"
         "PARA:WORK-SEC SECTION.\nPARA:W1.\nDISPLAY 'W1'.\nPARA:W2.\nDISPLAY 'W2'\nIF X = 0 EXIT SECTION END-IF.\n"
         "PARA:W3.\nDISPLAY 'W3'.\nPARA:TAIL-SEC SECTION.\nPARA:T1.\nDISPLAY 'T1'\nSTOP RUN.",
         "W1\nW2\nBACK\nW2\nT1\n",
         true,
         {"perform(3, 7);", "perform(5, 6);"}},
        // EXIT PARAGRAPH before the end of its paragraph returns from it;
        // GOBACK ends the run wherever it stands.
        {"EXITS2",
         "01 X PIC 9 VALUE 1.",
         "PERFORM P1\nDISPLAY 'BACK'\nGO TO P2.\nPARA:P1.\nDISPLAY 'P1'\nIF X = 1 EXIT PARAGRAPH END-IF\n"
         "DISPLAY 'NOT'.\nPARA:P2.\nDISPLAY 'P2'\nGOBACK.\nPARA:P3.\nDISPLAY 'NOT P3'.",
         "P1\nBACK\nP2\n",
         true,
         {"goBack();"}},
    });
}

// Programs whose procedures end the same way however they are entered keep
// the method form, and mean what COBOL means in it.
TEST(CobolJavaMeaningFlow, StructuredProgramsKeepTheirMethods)
{
    ExpectFlowKept({
        // PERFORM ... THRU ...-EXIT with a GO TO the exit paragraph, and a
        // paragraph that loops to its own start a million times.
        {"METH1",
         "01 K PIC 9(7) VALUE 0.",
         "PERFORM WORK THRU WORK-EXIT\nDISPLAY 'DONE ' K\nSTOP RUN.\nPARA:WORK.\nADD 1 TO K\n"
         "IF K < 1000000 GO TO WORK.\nIF K > 0 GO TO WORK-EXIT.\nDISPLAY 'NOT'.\nPARA:WORK-EXIT.\nEXIT.",
         "DONE 1000000\n",
         false,
         {"work();", "continue;"}},
        // A GO TO out of a performed paragraph into one that ends the run.
        {"METH2",
         "01 K PIC 9 VALUE 0.",
         "PERFORM CHECK-K\nDISPLAY 'NOT BACK'\nSTOP RUN.\nPARA:CHECK-K.\nIF K = 0 GO TO FAIL-PARA.\n"
         "PARA:FAIL-PARA.\nDISPLAY 'FAILED'\nSTOP RUN.",
         "FAILED\n",
         false,
         {"failPara();"}},
        // A paragraph of many statements, arithmetic among them and one
        // ADD with two receivers: its method runs them in their order.
        {"METH3",
         "01 A PIC 9(3) VALUE 0.\n01 B PIC 9(3) VALUE 10.",
         "PERFORM SUMS\nDISPLAY 'END ' A ' ' B\nSTOP RUN.\nPARA:SUMS.\n"
         "ADD 1 TO A\nDISPLAY 'S1 ' A\nADD 2 TO A B\nDISPLAY 'S2 ' A ' ' B\nSUBTRACT 1 FROM B\n"
         "ADD A TO B\nDISPLAY 'S3 ' B\nADD 5 TO A\nSUBTRACT A FROM B\nDISPLAY 'S4 ' A ' ' B\n"
         "ADD 1 TO A\nADD 1 TO A\nADD 1 TO B\nSUBTRACT 2 FROM A\nDISPLAY 'S5 ' A ' ' B\n"
         "ADD 3 TO A B\nDISPLAY 'S6 ' A ' ' B\nADD 1 TO B\nDISPLAY 'S7 ' B.",
         "S1 001\nS2 003 012\nS3 014\nS4 008 006\nS5 008 007\nS6 011 010\nS7 011\nEND 011 011\n",
         false,
         {"sums();"}},
        // Ranges from each paragraph up to one exit paragraph that more
        // paragraphs follow, a GO TO the exit in one of them: each range
        // runs from its own first paragraph, the GO TO ends the one run.
        {"METH4",
         "01 K PIC 9 VALUE 0.",
         "PERFORM A THRU X-EXIT\nDISPLAY '-'\nPERFORM B THRU X-EXIT\nDISPLAY '-'\nPERFORM C THRU X-EXIT\n"
         "DISPLAY 'END ' K\nSTOP RUN.\nPARA:A.\nDISPLAY 'A'.\nPARA:B.\nDISPLAY 'B'\nADD 1 TO K\n"
         "IF K > 1 GO TO X-EXIT.\nPARA:C.\nDISPLAY 'C'.\nPARA:X-EXIT.\nEXIT.\nPARA:Z.\nDISPLAY 'Z'.",
         "A\nB\nC\n-\nB\n-\nC\nEND 2\n",
         false,
         {"c();"}},
    });
}

// Copybooks of procedure code: statements that jump out of the paragraph
// that copies them, paragraphs that loop back, exit paragraphs performed
// THRU, paragraphs that perform a section of the program, each in programs
// of both forms (CPYEXIT is copied by a program of each form in one run),
// EXIT PARAGRAPH, NEXT SENTENCE and SQL that a WHENEVER of the program
// makes jump.
const CCopybooks kFlowCopybooks = {
    {"CPYGO1.cpy", "           IF X = 1 GO TO P-EXIT.\n           DISPLAY 'NOT EXIT'.\n"},
    {"CPYLOOP.cpy", "       CP1.\n           ADD 1 TO K.\n       CP2.\n           IF K < 100000 GO TO CP1.\n"},
    {"CPYEXIT.cpy", "       C-START.\n           IF X = 1 GO TO C-EXIT.\n           DISPLAY 'NOT EXIT'.\n"
                    "       C-EXIT.\n           DISPLAY 'C-EXIT'.\n"},
    {"CPYSEC.cpy", "       CW1.\n           PERFORM WORK-SEC.\n       CW2.\n           PERFORM W2 THRU W3.\n"},
    {"CPYEXP.cpy", "           IF X = 1 EXIT PARAGRAPH END-IF\n           DISPLAY 'NOT EXIT'.\n"},
    {"CPYNS.cpy", "           IF X = 1 NEXT SENTENCE END-IF\n"},
    {"CPYSQL.cpy", "           EXEC SQL DELETE FROM T1 END-EXEC\n"},
};

// Code copied from a copybook takes part in the program's control flow as
// the program's own code does, in either form, in constant stack.
TEST(CobolJavaMeaningFlow, CopybookCodeRunsWhatCobolRunsInTheProgramsFlow)
{
    ExpectFlowKept(
        {
            // A GO TO in copied statements leaves the paragraph that copies
            // them, not only the copy.
            {"GOCPY1",
             "01 X PIC 9 VALUE 1.",
             "PERFORM P THRU P-EXIT\nDISPLAY 'END'\nSTOP RUN.\nPARA:P.\nDISPLAY 'P'\nCOPY CPYGO1.\nPARA:P-MID.\n"
             "DISPLAY 'P-MID'.\nPARA:P-EXIT.\nDISPLAY 'P-EXIT'.",
             "P\nP-EXIT\nEND\n",
             false,
             {"pExit();"}},
            // The same copy in a program that jumps back: a transfer of the
            // loop.
            {"GOCPY2",
             "01 X PIC 9 VALUE 1.",
             "PERFORM P THRU P-EXIT\nDISPLAY 'END'\nSTOP RUN.\nPARA:P.\nDISPLAY 'P'\nCOPY CPYGO1.\nPARA:P-MID.\n"
             "DISPLAY 'P-MID'.\nPARA:P-EXIT.\nDISPLAY 'P-EXIT'\nADD 1 TO X\nIF X < 3 GO TO P.",
             "P\nP-EXIT\nP\nNOT EXIT\nP-MID\nP-EXIT\nEND\n",
             true,
             {"//GO TO P-EXIT", "goTo = 4;"}},
            // Copied paragraphs that loop back a hundred thousand times.
            {"GOCPY3",
             "01 K PIC 9(7) VALUE 0.",
             "PERFORM CP1 THRU CP2\nDISPLAY 'K=' K\nSTOP RUN.\nCOPY CPYLOOP.",
             "K=0100000\n",
             true,
             {"perform(2, 3);", "goTo = 2;"}},
            // Copied paragraphs performed THRU their exit paragraph, twice,
            // by a program of each form.
            {"GOCPY4",
             "01 X PIC 9 VALUE 1.",
             "PERFORM C-START THRU C-EXIT\nPERFORM C-START THRU C-EXIT\nSTOP RUN.\nCOPY CPYEXIT.",
             "C-EXIT\nC-EXIT\n",
             false,
             {"cStart();"}},
            {"GOCPY5",
             "01 X PIC 9 VALUE 0.\n01 I PIC 9 VALUE 0.",
             "DISPLAY 'GO'.\nPARA:P-LOOP.\nADD 1 TO I.\nPARA:P-CHECK.\nIF I < 3 GO TO P-LOOP.\n"
             "PERFORM C-START THRU C-EXIT\nADD 1 TO X\nPERFORM C-START THRU C-EXIT\nSTOP RUN.\nCOPY CPYEXIT.",
             "GO\nNOT EXIT\nC-EXIT\nC-EXIT\n",
             true,
             {"perform(4, 5);"}},
            // Copied paragraphs that perform a section and a THRU range of
            // its paragraphs in a program of the dispatch form: they run.
            {"SECCPY",
             "01 I PIC 9 VALUE 0.",
             "DISPLAY 'START'.\nPARA:P-LOOP.\nADD 1 TO I.\nPARA:P-CHECK.\nIF I < 3 GO TO P-LOOP.\n"
             "PERFORM CW1 THRU CW2\nPERFORM CW1 THRU CW2\nSTOP RUN.\nCOPY CPYSEC.\nPARA:WORK-SEC SECTION.\n"
             "PARA:W1.\nDISPLAY 'W1'.\nPARA:W2.\nDISPLAY 'W2'.\nPARA:W3.\nDISPLAY 'W3'.",
             "START\nW1\nW2\nW3\nW2\nW3\nW1\nW2\nW3\nW2\nW3\n",
             true,
             {"perform(7, 11);", "perform(9, 10);"}},
            // EXIT PARAGRAPH in copied statements ends the paragraph that
            // copies them.
            {"EXITCPY",
             "01 X PIC 9 VALUE 1.",
             "PERFORM P1\nDISPLAY 'BACK'\nSTOP RUN.\nPARA:P1.\nDISPLAY 'P1'\nCOPY CPYEXP.\nDISPLAY 'AFTER'.",
             "P1\nBACK\n",
             true,
             {}},
            // NEXT SENTENCE in copied statements goes past the period that
            // ends the sentence in the program.
            {"NEXTCPY",
             "01 X PIC 9 VALUE 1.",
             "DISPLAY 'A'\nCOPY CPYNS.\nDISPLAY 'SKIPPED'.\nDISPLAY 'NEXT'\nSTOP RUN.",
             "A\nNEXT\n",
             false,
             {}},
            // A copied SQL statement that fails takes the jump of the
            // program's WHENEVER (cobc runs the plain GO TO in its place).
            {"SQLCPY",
             "    EXEC SQL INCLUDE SQLCA END-EXEC.",
             "PERFORM P2\nDISPLAY 'AFTER P2'\nSTOP RUN.\nPARA:P2.\nDISPLAY 'P2'\n"
             "EXEC SQL WHENEVER SQLERROR GO TO E1 END-EXEC\nCOPY CPYSQL.\nDISPLAY 'NOT AFTER SQL'.\nPARA:E1.\n"
             "DISPLAY 'E1'.\nPARA:E2.\nDISPLAY 'E2'.",
             "P2\nE1\nE2\n",
             true,
             {"if (sqlError()) {"}},
        },
        {{"SQLCPY",
          {"01 DUMMY PIC X.", "PERFORM P2\nDISPLAY 'AFTER P2'\nSTOP RUN.\nPARA:P2.\nDISPLAY 'P2'\nGO TO E1\n"
                              "DISPLAY 'NOT AFTER SQL'.\nPARA:E1.\nDISPLAY 'E1'.\nPARA:E2.\nDISPLAY 'E2'."}}},
        kFlowCopybooks);
}

// A reference-test module gets the dispatch form as a program does, and
// where a test runs further than its first procedure: each test's method
// performs its procedures, and a GO TO back between them is a transfer of
// the loop, not a call. A test up to its EXIT paragraph keeps the method
// form. (cobc runs each main line without the calls of the test runtime.)
TEST(CobolJavaMeaningFlow, ATestModuleRunsItsTestsAsItsMainLinePerformsThem)
{
    const auto module = [](const std::string& tests, const std::string& procedures) {
        return "CALL 'Q7START'\n" + tests + "CALL 'Q7EXIT'\nGOBACK.\n" + procedures;
    };
    const auto twin = [](const std::string& tests, const std::string& procedures) {
        return std::make_pair(std::string("01 I PIC 9(7) VALUE 0."), tests + "GOBACK.\n" + procedures);
    };
    const std::string loopTests = "PERFORM T1 THRU T1-CHECK\nPERFORM T2-SEC\n";
    const std::string loops =
        "PARA:T1.\nDISPLAY 'T1'.\nPARA:T1-LOOP.\nADD 1 TO I.\nPARA:T1-CHECK.\nIF I < 1000000 GO TO T1-LOOP.\n"
        "DISPLAY I.\nPARA:T2-SEC SECTION.\nPARA:T2.\nDISPLAY 'T2'.\nPARA:T2-LOOP.\nSUBTRACT 1 FROM I\n"
        "IF I > 999990 GO TO T2-LOOP.\nDISPLAY I.";
    const std::string rangeTests = "PERFORM T1 THRU T2\n";
    const std::string range = "PARA:T1.\nDISPLAY 'T1'.\nPARA:T2.\nDISPLAY 'T2'.\nPARA:T3.\nDISPLAY 'T3'.";
    const std::string exitTests = "PERFORM T1 THRU T1-EXIT\n";
    const std::string exits =
        "PARA:T1.\nDISPLAY 'T1'\nIF I = 0 GO TO T1-EXIT.\nDISPLAY 'NOT'.\nPARA:T1-EXIT.\nEXIT.\nPARA:T2.\nDISPLAY 'T2'.";
    ExpectFlowKept(
        {{"TESTLP",
          "01 I PIC 9(7) VALUE 0.",
          module(loopTests, loops),
          "T1\n1000000\nT2\n0999990\n",
          true,
          {"public void t1() {", "perform(2, 4);", "private void t1Procedure() {", "perform(6, 9);"},
          {"t1", "t2Sec"}},
         {"TESTRNG", "01 I PIC 9(7) VALUE 0.", module(rangeTests, range), "T1\nT2\n", true, {"perform(2, 3);"}, {"t1"}},
         {"TESTEX", "01 I PIC 9(7) VALUE 0.", module(exitTests, exits), "T1\n", false, {"public void t1() {"}, {"t1"}}},
        {{"TESTLP", twin(loopTests, loops)}, {"TESTRNG", twin(rangeTests, range)}, {"TESTEX", twin(exitTests, exits)}});
}

// A HANDLE CONDITION label is where CICS jumps: in the dispatch form the
// loop runs from the label on, as it would after a GO TO there.
TEST(CobolJavaMeaningFlow, ACicsLabelOfTheDispatchFormRunsFromTheLabelOn)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp,
        {cobol_java_test::Program("CICSLBL", "01 K PIC 9 VALUE 0.",
                                  "EXEC CICS HANDLE CONDITION NOTFND(NOT-FOUND) END-EXEC.\nPARA:P-LOOP.\n"
                                  "ADD 1 TO K.\nPARA:P-CHECK.\nIF K < 3 GO TO P-LOOP.\nEXEC CICS RETURN END-EXEC.\n"
                                  "PARA:NOT-FOUND.\nDISPLAY 'NF'\nEXEC CICS RETURN END-EXEC.")});
    const std::string java = conversion.Class("CICSLBL");
    EXPECT_NE(java.find(".notfnd(() -> perform(4, 5))"), std::string::npos) << java;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

// The conversion's messages about a program's procedures name the source
// file as the user has it, with the line, not the expanded copy: a PERFORM
// THRU from a section to a section is noted by the program rule and by the
// PERFORM rule, in a program of either form.
TEST(CobolJavaMeaningFlow, MessagesNameTheSourceFileAndItsLine)
{
    migrix_test::TempDir temp;
    const std::string sections = "PARA:S1 SECTION.\nPARA:P1.\nDISPLAY 1.\nPARA:S2 SECTION.\nPARA:P2.\nDISPLAY 2.";
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(
        temp, {cobol_java_test::Program("THRUSEC", "", "PERFORM S1 THRU S2\nSTOP RUN.\n" + sections),
               cobol_java_test::Program("THRUSEC2", "01 I PIC 9 VALUE 0.",
                                        "DISPLAY 0.\nPARA:P-LOOP.\nADD 1 TO I.\nPARA:P-CHECK.\nIF I < 3 GO TO P-LOOP.\n"
                                        "PERFORM S1 THRU S2\nSTOP RUN.\n" +
                                            sections)});
    for (const char* message : {"THRUSEC.cbl:7: S1 - S2: ATTENTION ! Perform THRU statement applies to the sections.",
                                "THRUSEC.cbl:7: S1: Perform-thru statement DOES apply to a section.",
                                "The procedures of 'THRUSEC2' run in a dispatch loop",
                                "THRUSEC2.cbl:13: S1 - S2: ATTENTION ! Perform THRU statement applies to the sections.",
                                "THRUSEC2.cbl:13: S1: Perform-thru statement DOES apply to a section."})
        EXPECT_NE(conversion.run.out.find(message), std::string::npos) << message << "\n" << conversion.run.out;
    EXPECT_EQ(conversion.run.out.find("COBOL Expanded"), std::string::npos) << conversion.run.out;
}

} // namespace
