// UPDATE ... WHERE CURRENT OF whose values are SQL of their own (a special
// register, arithmetic of host variables) through the client program: the
// runtime evaluates each such value and the cursor's update receives it.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace fs = std::filesystem;

// CURRENT TIMESTAMP and :B + 1 become values the runtime evaluates, beside
// a host variable with its indicator and a number; a value that reads a
// column of the row cannot be evaluated apart from the row, and its
// statement stays whole and reported.
TEST(CobolJavaSqlCurrentOf, ValuesWrittenInSqlAreEvaluatedForTheCursorsUpdate)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program(
        "UPDCUR",
        "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
        "01  WS-A   PIC X(10).\n01  WS-B   PIC S9(9) COMP.\n01  WS-IND PIC S9(4) COMP.\n"
        "    EXEC SQL\n      DECLARE POLICY_CURSOR CURSOR WITH HOLD FOR\n"
        "        SELECT A, B, C, D FROM T WHERE K = :WS-B\n        FOR UPDATE OF A, B, C, D\n    END-EXEC.\n",
        "EXEC SQL OPEN POLICY_CURSOR END-EXEC\n"
        "EXEC SQL FETCH POLICY_CURSOR\n  INTO :WS-A, :WS-B INDICATOR :WS-IND END-EXEC\n"
        "EXEC SQL\n  UPDATE T\n    SET A = :WS-A :WS-IND,\n        C = CURRENT TIMESTAMP ,\n"
        "        B = :WS-B + 1, D = 0\n    WHERE CURRENT OF POLICY_CURSOR\nEND-EXEC\n"
        "EXEC SQL\n  UPDATE T SET B = B + :WS-B\n    WHERE CURRENT OF POLICY_CURSOR\nEND-EXEC\n"
        "EXEC SQL CLOSE POLICY_CURSOR END-EXEC\nSTOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string body = cobol_java_test::MethodBody(conversion.Class("UPDCUR"), "mainPara");
    EXPECT_NE(body.find("      policyCursor.update(\"A\", wsA, wsInd)\n"
                        "         .update(\"C\", evalQueryColumnExpression(Object.class, \"CURRENT TIMESTAMP\"))\n"
                        "         .update(\"B\", evalQueryColumnExpression(Object.class, \"? + 1\", wsB))\n"
                        "         .update(\"D\", 0)\n"
                        "         .updateRow();\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("// Not converted (exec-sql): EXEC SQL UPDATE T SET B = B + :WS-B"), std::string::npos) << body;
    EXPECT_NE(conversion.run.out.find("(exec-sql 1)"), std::string::npos) << conversion.run.out;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
