// Reference-test modules converted to JUnit test classes through the client
// program, and the runtime's assertion modules called from test modules and
// ordinary programs converted to assertion calls.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using cobol_java_test::ContainsLine;
using cobol_java_test::MethodBody;
using cobol_java_test::TrimmedLines;

// The class text of a produced file whose name holds the part (the test
// class is named by the parameter's class naming, with "Test" in front).
std::string ClassWith(const cobol_java_test::SConversion& conversion, const std::string& part)
{
    for (const auto& [file, text] : conversion.java)
    {
        if (file.find(part) != std::string::npos && file.find("Data") == std::string::npos)
            return text;
    }
    return std::string();
}

std::string FileNames(const cobol_java_test::SConversion& conversion)
{
    std::string names;
    for (const auto& [file, text] : conversion.java)
        names += file + "\n";
    return names;
}

void ExpectParses(const migrix_test::TempDir& temp, const cobol_java_test::SConversion& conversion)
{
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

const char* const kData = "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                          "01  WS-X                    PIC S9(3)V99 COMP-3.\n"
                          "01  WS-A                    PIC X(4).\n"
                          "01  WS-B                    PIC X(4).\n"
                          "01  WS-L                    PIC S9(4) COMP VALUE 2.\n"
                          "01  WS-OK                   PIC X.\n";

// A test module: its main line goes, its tests become public JUnit tests,
// its trace calls go and every assertion module becomes its assertion.
TEST(CobolJavaUnitTest, ATestModuleBecomesAJUnitClassWithOneTestPerPerformedProcedure)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram module = cobol_java_test::Program("PGM01", kData,
                                                                      "CALL 'Q7START'\n"
                                                                      "PERFORM T1\n"
                                                                      "PERFORM T2\n"
                                                                      "CALL 'Q7EXIT'\n"
                                                                      "GOBACK.\n"
                                                                      "PARA:T1.\n"
                                                                      "MOVE 12.5 TO WS-X\n"
                                                                      "CALL 'Q7TEST' USING WS-A\n"
                                                                      "CALL 'Q7ASEQC1' USING 12 500 WS-X\n"
                                                                      "CALL 'Q7ASEQC1' USING 12 000 WS-X\n"
                                                                      "CALL 'Q7ASEQC2' USING 3 250 WS-X\n"
                                                                      "CALL 'Q7ASEQHX' USING WS-L 'C1C2' WS-A.\n"
                                                                      "PARA:T2.\n"
                                                                      "CALL 'Q7ASEQFW' USING WS-A WS-B\n"
                                                                      "CALL 'Q7ASEQDI' USING WS-L WS-A WS-B\n"
                                                                      "CALL 'Q7ASEQDI' USING WS-L WS-A 'ABCD'\n"
                                                                      "CALL 'Q7ASEQPD' USING WS-L WS-X WS-X\n"
                                                                      "CALL 'Q7ASDIFF' USING WS-L WS-A WS-B\n"
                                                                      "CALL 'Q7ASSUC' USING WS-L WS-OK WS-A\n"
                                                                      "IF SQLCODE NOT = 0\n"
                                                                      "    DISPLAY 'SQL ERROR'\n"
                                                                      "END-IF.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {module});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = ClassWith(conversion, "Pgm01");
    ASSERT_FALSE(java.empty()) << FileNames(conversion) << conversion.run.out;
    const std::vector<std::string> lines = TrimmedLines(java);
    // The class of a test module: its name begins with Test, the JUnit
    // runner drives it, and it has no run method and no main line.
    EXPECT_NE(java.find("class TestPgm01 extends Module"), std::string::npos) << java;
    EXPECT_NE(java.find("@RunWith(ModuleJUnitClassRunner.class)"), std::string::npos) << java;
    EXPECT_EQ(java.find(" run("), std::string::npos) << java;
    // The tests are paragraphs of the section that the first paragraph of
    // a program without sections makes: the section's own statements go.
    EXPECT_EQ(java.find("mainPara"), std::string::npos) << java;
    EXPECT_EQ(java.find("goBack"), std::string::npos) << java;
    EXPECT_EQ(java.find("\"Q7"), std::string::npos) << java;
    for (const char* test : {"t1", "t2"})
    {
        const std::string header = std::string("@ASCII\n   @Test\n   public void ") + test + "()";
        EXPECT_NE(java.find(header), std::string::npos) << test << "\n" << java;
    }
    // Q7ASEQC1/C2 give the number of their two literals, without trailing
    // zeros; Q7ASEQHX the dump's digits against the item's memory dump.
    const std::string t1 = MethodBody(java, "t1");
    const std::vector<std::string> t1Lines = TrimmedLines(t1);
    EXPECT_TRUE(ContainsLine(t1Lines, "assertEquals(12.5f, wsX);")) << t1;
    EXPECT_TRUE(ContainsLine(t1Lines, "assertEquals(12f, wsX);")) << t1;
    EXPECT_TRUE(ContainsLine(t1Lines, "assertEquals(3.25, wsX);")) << t1;
    EXPECT_TRUE(ContainsLine(t1Lines, "assertEquals(\"C1C2\", wsA.getMemDump());")) << t1;
    const std::string t2 = MethodBody(java, "t2");
    const std::vector<std::string> t2Lines = TrimmedLines(t2);
    EXPECT_TRUE(ContainsLine(t2Lines, "assertEquals(wsA, wsB);")) << t2;
    EXPECT_TRUE(ContainsLine(t2Lines, "assertEquals(wsA, wsB.substr(1, wsL));")) << t2;
    EXPECT_TRUE(ContainsLine(t2Lines, "assertEquals(wsA, \"ABCD\".substring(0, wsL));")) << t2;
    EXPECT_TRUE(ContainsLine(t2Lines, "assertEquals(wsX, wsX);")) << t2;
    EXPECT_TRUE(ContainsLine(t2Lines, "assertEquals(wsL, Functions.getDiff(wsA, wsB));")) << t2;
    EXPECT_TRUE(ContainsLine(t2Lines, "assertTrue(true, wsOk);")) << t2;
    EXPECT_NE(t2.find("sqlca.getCode()"), std::string::npos) << t2;
    EXPECT_EQ(java.find("SQLCODE"), std::string::npos) << java;
    ExpectParses(temp, conversion);
}

// An ordinary program that calls an assertion module gets the assertion but
// keeps its name, its run method and its other calls; a test module whose
// name begins with TEST keeps it, and its tests may be sections.
TEST(CobolJavaUnitTest, AnOrdinaryProgramKeepsItsFrameAndATestNameIsKept)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram ordinary = cobol_java_test::Program("PGM02", kData,
                                                                        "CALL 'Q7ASEQFW' USING WS-A WS-B\n"
                                                                        "CALL 'Q7TEST' USING WS-A\n"
                                                                        "CALL 'Q7ASFAI' USING WS-A\n"
                                                                        "CALL 'Q7ASEQC1' USING WS-L 5 WS-X\n"
                                                                        "IF SQLCODE NOT = 0\n"
                                                                        "    DISPLAY 'SQL ERROR'\n"
                                                                        "END-IF\n"
                                                                        "STOP RUN.\n");
    const cobol_java_test::SProgram named = cobol_java_test::Program("TESTPGM", kData,
                                                                     "CALL 'Q7START'\n"
                                                                     "PERFORM CHECK-ONE\n"
                                                                     "PERFORM CHECK-ONE\n"
                                                                     "CALL 'Q7EXIT'\n"
                                                                     "GOBACK.\n"
                                                                     "PARA:CHECK-ONE SECTION.\n"
                                                                     "CALL 'Q7ASEQFW' USING WS-A WS-B.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {ordinary, named});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = ClassWith(conversion, "Pgm02");
    ASSERT_FALSE(java.empty()) << FileNames(conversion) << conversion.run.out;
    EXPECT_NE(java.find("class Pgm02 extends Procedure"), std::string::npos) << java;
    EXPECT_NE(MethodBody(java, "run").find("mainPara();"), std::string::npos) << java;
    const std::string body = MethodBody(java, "mainPara");
    EXPECT_TRUE(ContainsLine(TrimmedLines(body), "assertEquals(wsA, wsB);")) << body;
    // Q7TEST and Q7ASFAI stay calls of programs, as does an assertion
    // whose arguments are not the module's literals; SQLCODE is no test's.
    for (const char* module : {"\"Q7TEST\"", "\"Q7ASFAI\"", "\"Q7ASEQC1\""})
        EXPECT_NE(body.find(module), std::string::npos) << module << "\n" << body;
    EXPECT_EQ(body.find("getCode"), std::string::npos) << body;

    const std::string test = ClassWith(conversion, "TestPgm.java");
    ASSERT_FALSE(test.empty()) << FileNames(conversion);
    EXPECT_EQ(test.find("TestTest"), std::string::npos) << test;
    EXPECT_NE(test.find("class TestPgm extends Module"), std::string::npos) << test;
    // The section that holds the main line goes; the performed section is
    // the test, once however often the main line performs it.
    EXPECT_NE(test.find("@ASCII\n   @Test\n   public void checkOne()"), std::string::npos) << test;
    EXPECT_EQ(test.find("@Test"), test.rfind("@Test")) << test;
    EXPECT_EQ(test.find("mainPara"), std::string::npos) << test;
    ExpectParses(temp, conversion);
}

// A test module that calls programs of the portfolio names them as the
// siblings its tests run with, each once; an ordinary program that calls
// the same program does not.
TEST(CobolJavaUnitTest, ATestModuleNamesTheProgramsItCallsAsItsSiblings)
{
    ASSERT_TRUE(javatest::HaveJdk()) << "javac is needed (scripts/setup.sh installs openjdk-17-jdk-headless)";
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram module = cobol_java_test::Program("PGM04", kData,
                                                                      "CALL 'Q7START'\n"
                                                                      "PERFORM T1\n"
                                                                      "CALL 'Q7EXIT'\n"
                                                                      "GOBACK.\n"
                                                                      "PARA:T1.\n"
                                                                      "CALL 'PGM05' USING WS-A\n"
                                                                      "CALL 'PGM06'\n"
                                                                      "CALL 'PGM05' USING WS-B\n"
                                                                      "CALL 'Q7ASEQFW' USING WS-A WS-B.\n");
    const cobol_java_test::SProgram ordinary =
        cobol_java_test::Program("PGM05", "01  WS-C PIC X.\n", "CALL 'PGM06'\nGOBACK.\n");
    // A callee of another folder, so of another package.
    cobol_java_test::SProgram callee = cobol_java_test::Program("PGM06", "01  WS-D PIC X.\n", "GOBACK.\n");
    callee.folder = "online";
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {module, ordinary, callee});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string test = ClassWith(conversion, "Pgm04");
    ASSERT_FALSE(test.empty()) << FileNames(conversion) << conversion.run.out;
    const size_t header = test.find("class TestPgm04 extends Module");
    ASSERT_NE(header, std::string::npos) << test;
    const std::string before = test.substr(0, header);
    for (const char* line : {"import nl.hollowbrook.junit.WithSiblings;\n", "import com.velder.sample.online.Pgm06;\n",
                             "@WithSiblings(Pgm05.class)\n", "@WithSiblings(Pgm06.class)\n"})
    {
        const size_t at = before.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << test;
        EXPECT_EQ(before.find(line, at + 1), std::string::npos) << line << "\n" << test;
    }
    // The program of the same package is not imported; an ordinary
    // program names no siblings.
    EXPECT_EQ(before.find("import com.velder.sample.batch.Pgm05;"), std::string::npos) << test;
    const std::string program = conversion.Class("PGM05");
    ASSERT_FALSE(program.empty()) << FileNames(conversion);
    EXPECT_EQ(program.find("WithSiblings"), std::string::npos) << program;
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A main line whose PERFORM run does not end in CALL 'Q7EXIT' is reported
// with its file and kept; no procedure becomes a test.
TEST(CobolJavaUnitTest, AMainLineWithoutQ7ExitIsReportedAndKept)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram module = cobol_java_test::Program("PGM03", kData,
                                                                      "CALL 'Q7START'\n"
                                                                      "PERFORM T1\n"
                                                                      "DISPLAY 'DONE'\n"
                                                                      "CALL 'Q7EXIT'\n"
                                                                      "GOBACK.\n"
                                                                      "PARA:T1.\n"
                                                                      "CALL 'Q7ASEQFW' USING WS-A WS-B.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {module});
    const std::string all = conversion.run.out + conversion.run.err;
    EXPECT_NE(all.find("Reftest 'PGM03.cbl:15' should call 'Q7EXIT' after last PERFORM in the mainline!"),
              std::string::npos)
        << all;
    const std::string java = ClassWith(conversion, "Pgm03");
    ASSERT_FALSE(java.empty()) << FileNames(conversion) << conversion.run.out;
    EXPECT_NE(java.find("mainPara"), std::string::npos) << java;
    EXPECT_EQ(java.find("@Test"), std::string::npos) << java;
    ExpectParses(temp, conversion);
}

// A test module in a folder whose name begins with "test", beside an
// ordinary program it calls, and one alone in such a folder: each class
// lies in the folder its package names, and the package is the folder's
// whichever module is in it.
TEST(CobolJavaUnitTest, ATestModuleLiesInTheFolderOfItsPackageBesideThePrograms)
{
    ASSERT_TRUE(javatest::HaveJdk());
    migrix_test::TempDir temp;
    cobol_java_test::SProgram module = cobol_java_test::Program("PGM07", kData,
                                                                "CALL 'Q7START'\n"
                                                                "PERFORM T1\n"
                                                                "CALL 'Q7EXIT'\n"
                                                                "GOBACK.\n"
                                                                "PARA:T1.\n"
                                                                "CALL 'PGM08'\n"
                                                                "CALL 'Q7ASEQFW' USING WS-A WS-B.\n");
    module.folder = "tests";
    cobol_java_test::SProgram ordinary = cobol_java_test::Program("PGM08", "01  WS-C PIC X.\n", "GOBACK.\n");
    ordinary.folder = "tests";
    cobol_java_test::SProgram alone = module;
    alone.name = "PGM09";
    alone.text.replace(alone.text.find("PGM07"), 5, "PGM09");
    alone.folder = "testcases";
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {module, ordinary, alone});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const fs::path sources = temp / "samples" / "portfolio" / "4 - Java Sources";
    const fs::path sample = sources / "com" / "velder" / "sample";
    const struct
    {
        fs::path file;
        const char* package;
    } expected[] = {{sample / "tests" / "TestPgm07.java", "package com.velder.sample.tests;"},
                    {sample / "tests" / "Pgm08.java", "package com.velder.sample.tests;"},
                    {sample / "testcases" / "TestPgm09.java", "package com.velder.sample.testcases;"}};
    for (const auto& [file, package] : expected)
    {
        ASSERT_TRUE(fs::exists(file)) << file << "\n" << conversion.run.out;
        EXPECT_NE(migrix_test::ReadBytes(file).find(package), std::string::npos) << migrix_test::ReadBytes(file);
    }
    EXPECT_EQ(cobol_java_test::MisplacedFiles(sources), "");
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, sources), "");
}

} // namespace
