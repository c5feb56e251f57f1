// Programs with LINKAGE items and COPY statements converted to Java through
// the client program: the fields the class gets for them, the classes of
// the copybooks and the paths through which the statements reach the
// items a COPY brought in.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

using cobol_java_test::SProgram;
namespace fs = std::filesystem;

// A record copybook, and one of two level-01 items.
const char* const kCustRecord = "       01  CUST-REC.\n"
                                "           05  CUST-ID             PIC X(6).\n"
                                "           05  CUST-QTY            PIC 9(3).\n";
const char* const kCounters = "       01  CNT-A                   PIC 9(4) VALUE 0.\n"
                              "       01  CNT-GRP.\n"
                              "           05  CNT-B               PIC 9(4).\n";

// CALLED: WORKING-STORAGE with both copybooks and a 77 item whose name a
// copybook gives, LINKAGE with two items
// PROCEDURE DIVISION USING names in another order, a third it does not
// name and a COPY of the record that it names last.
SProgram Called()
{
    return {"CALLED", "       IDENTIFICATION DIVISION.\n"
                      "       PROGRAM-ID. CALLED.\n"
                      "       DATA DIVISION.\n"
                      "       WORKING-STORAGE SECTION.\n"
                      "       01  WS-A                PIC X(4).\n"
                      "       01  WS-B REDEFINES WS-A PIC 9(4).\n"
                      "           COPY CUSTREC.\n"
                      "           COPY COUNTERS.\n"
                      "       77  COPY RCDNAME.\n"
                      "       LINKAGE SECTION.\n"
                      "       01  LS-FIRST            PIC X(6).\n"
                      "       01  LS-SECOND           PIC 9(4).\n"
                      "       01  LS-OTHER            PIC X(2).\n"
                      "           COPY LKREC.\n"
                      "       PROCEDURE DIVISION USING LS-SECOND LS-FIRST LK-REC.\n"
                      "       MAIN-PARA.\n"
                      "           MOVE CUST-ID TO LS-FIRST\n"
                      "           MOVE CNT-A TO LS-SECOND\n"
                      "           MOVE CNT-B TO LK-QTY\n"
                      "           GOBACK.\n"};
}

TEST(CobolJavaLinkage, UsingItemsAreParametersAndCopiedItemsAreReachedThroughTheirCopybookFields)
{
    migrix_test::TempDir temp;
    const SProgram called = Called();
    const edition_test::SProgramRun run = edition_test::RunSample(temp, [&](const fs::path& portfolio) {
        ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1 - COBOL Programs" / "batch" / "CALLED.cbl", called.text));
        for (const auto& [file, text] : {std::pair<const char*, const char*>{"CUSTREC.cpy", kCustRecord},
                                         {"COUNTERS.cpy", kCounters},
                                         {"RCDNAME.cpy", "           RCD-4    PIC 9(5) VALUE 2734.\n"},
                                         {"LKREC.cpy", "       01  LK-REC.\n           05  LK-QTY  PIC 9(4).\n"}})
            ASSERT_TRUE(migrix_test::WriteBytes(portfolio / "1.1.1 - COBOL Copybooks" / file, text));
        edition_test::SetProjectValue(portfolio, "Include Filter", "CALLED.*");
        edition_test::SetProjectSwitch(portfolio, "Convert COBOL", true);
        edition_test::SetProjectSwitch(portfolio, "Verbose conversion", true);
        for (const char* job : {"Convert JCL", "Convert BMS", "Dump", "Upload", "Enhance"})
            edition_test::SetProjectSwitch(portfolio, job, false);
    });
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const fs::path portfolio = temp / "samples" / "portfolio";
    const fs::path file = portfolio / "4 - Java Sources" / "com" / "velder" / "sample" / "batch" / "Called.java";
    const std::string java = migrix_test::ReadBytes(file);
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    // USING items by their place in the phrase; the item the caller does
    // not pass points at storage the program sets; the copybooks' fields.
    for (const char* expected :
         {"@Length(6) @Param(2) FieldString lsFirst;", "@UZoned(4) @Param(1) FieldInt lsSecond;",
          "@Relocatable @Length(2) FieldString lsOther;", "@Param(3) Lkrec.LkRec lkRec;",
          "@UZoned(4) @Redefine(\"wsA\") FieldInt wsB;", "Custrec.CustRec custRec;", "@Include Counters counters;",
          // The level in the program, the name in the copybook.
          "@UZoned(5) @Val.Int(2734) FieldInt rcd_4;"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << java;

    // The dump of the model before the copybook classes move into models of
    // their own: they declare their items, and each operand is the path to
    // its field.
    fs::path final;
    const std::string tail = " - remove_empty_includes.txt";
    for (const auto& entry : fs::recursive_directory_iterator(portfolio / "9 - Logging" / "Conversion"))
    {
        const std::string name = entry.path().filename().string();
        if (name.size() > tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0)
            final = entry.path();
    }
    ASSERT_FALSE(final.empty());
    const std::string dump = migrix_test::ReadBytes(final);
    for (const char* declared : {"name=!<custId> ", "name=!<cntA> ", "name=!<CntGrp> ", "name=!<lkQty> "})
        EXPECT_NE(dump.find(declared), std::string::npos) << declared;
    // Each MOVE's operands are the paths to their fields.
    EXPECT_NE(cobol_java_test::MethodBody(java, "mainPara")
                  .find("lsFirst.mset(custRec.custId);\n      lsSecond.mset(counters.cntA);\n"
                        "      lkRec.lkQty.mset(counters.cntGrp.cntB);\n"),
              std::string::npos)
        << java;

    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors({file.string()}, (temp / "javac").string()), "");
}

} // namespace
