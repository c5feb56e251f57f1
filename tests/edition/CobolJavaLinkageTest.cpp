// A called program converted to Java through the client program: its
// LINKAGE items and the records its COPY statements bring in, and the
// fields and paths the Java class gets for them.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

using cobol_java_test::SProgram;
namespace fs = std::filesystem;

// A record copybook, copied into WORKING-STORAGE.
const char* const kCustRecord = "       01  CUST-REC.\n"
                                "           05  CUST-ID             PIC X(6).\n"
                                "           05  CUST-QTY            PIC 9(3).\n";

// CALLED: WORKING-STORAGE with a COPY of the record, LINKAGE with two
// items named in another order by PROCEDURE DIVISION USING, and one item
// the caller does not pass.
SProgram Called()
{
    return {"CALLED", "       IDENTIFICATION DIVISION.\n"
                      "       PROGRAM-ID. CALLED.\n"
                      "       DATA DIVISION.\n"
                      "       WORKING-STORAGE SECTION.\n"
                      "       01  WS-A                PIC X(4).\n"
                      "       01  WS-B REDEFINES WS-A PIC 9(4).\n"
                      "           COPY CUSTREC.\n"
                      "       LINKAGE SECTION.\n"
                      "       01  LS-FIRST            PIC X(2).\n"
                      "       01  LS-SECOND           PIC 9(4).\n"
                      "       01  LS-OTHER            PIC X(2).\n"
                      "       PROCEDURE DIVISION USING LS-SECOND LS-FIRST.\n"
                      "       MAIN-PARA.\n"
                      "           MOVE CUST-ID TO LS-FIRST\n"
                      "           GOBACK.\n"};
}

TEST(CobolJavaLinkage, UsingItemsAreParametersInTheirOrderAndAnnotationsNameFieldsAsStrings)
{
    migrix_test::TempDir temp;
    const auto conversion = cobol_java_test::ConvertCobol(temp, {Called()}, {{"CUSTREC.cpy", kCustRecord}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("CALLED");
    ASSERT_FALSE(java.empty()) << conversion.run.out;
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const char* expected : {"@Length(2) @Param(2) FieldString lsFirst;", "@UZoned(4) @Param(1) FieldInt lsSecond;",
                                 "@Length(2) FieldString lsOther;", "@UZoned(4) @Redefine(\"wsA\") FieldInt wsB;"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected << "\n" << java;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
