// UPDATE and DELETE ... WHERE CURRENT OF through the client program,
// compiled against the stub of the runtime: the statements work on the
// cursor's variable, and values that are SQL of their own (a special
// register, arithmetic of host variables) are evaluated by the runtime and
// the cursor's update receives them.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A data item has the cursor's name, so the cursor's variable has another:
// UPDATE and DELETE ... WHERE CURRENT OF work on that variable as OPEN,
// FETCH and CLOSE do, whether it is a field (used from two paragraphs) or
// local to the one paragraph that uses it; the cursor is opened for update
// from wherever they stand, and a column set to NULL is updated by a call
// of its own.
TEST(CobolJavaSqlCurrentOf, EveryStatementOnACursorUsesTheCursorsVariable)
{
    migrix_test::TempDir temp;
    const std::string data = "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                             "01  C1     PIC X(4).\n01  C2     PIC X(4).\n01  WS-A   PIC X(10).\n";
    const cobol_java_test::SProgram field =
        cobol_java_test::Program("CURFLD", data,
                                 "EXEC SQL DECLARE C1 CURSOR FOR SELECT A, B FROM T1 END-EXEC\n"
                                 "EXEC SQL OPEN C1 END-EXEC\n"
                                 "PERFORM CHG-PARA\n"
                                 "EXEC SQL CLOSE C1 END-EXEC\n"
                                 "STOP RUN.\n"
                                 "PARA:CHG-PARA.\n"
                                 "EXEC SQL FETCH C1 INTO :WS-A, :C1 END-EXEC\n"
                                 "EXEC SQL UPDATE T1 SET B = NULL, A = :WS-A\n    WHERE CURRENT OF C1 END-EXEC\n"
                                 "EXEC SQL DELETE FROM T1 WHERE CURRENT OF C1 END-EXEC.\n");
    const cobol_java_test::SProgram local =
        cobol_java_test::Program("CURLOC", data,
                                 "PERFORM CHG-PARA\n"
                                 "STOP RUN.\n"
                                 "PARA:CHG-PARA.\n"
                                 "EXEC SQL DECLARE C2 CURSOR FOR SELECT A FROM T2 END-EXEC\n"
                                 "EXEC SQL OPEN C2 END-EXEC\n"
                                 "EXEC SQL FETCH C2 INTO :WS-A END-EXEC\n"
                                 "EXEC SQL UPDATE T2 SET A = NULL WHERE CURRENT OF C2 END-EXEC\n"
                                 "EXEC SQL DELETE FROM T2 WHERE CURRENT OF C2 END-EXEC\n"
                                 "EXEC SQL CLOSE C2 END-EXEC.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {field, local});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const struct
    {
        const char* program;
        const char* declared;
        const char* query;
        const char* update;
        const char* deleted;
        const char* wrong;
    } cases[] = {{"CURFLD", "DbCursor c1Cursor = newDbCursor(\"c1Cursor\");",
                  "c1Cursor.setSql(\"SELECT A, B FROM T1\").forUpdate();",
                  "c1Cursor.updateNull(\"B\").update(\"A\", wsA).updateRow();", "c1Cursor.deleteRow();", "c1."},
                 {"CURLOC", "DbCursor c2Cursor = newDbCursor(\"c2Cursor\");",
                  "c2Cursor.setSql(\"SELECT A FROM T2\").forUpdate();", "c2Cursor.updateNull(\"A\").updateRow();",
                  "c2Cursor.deleteRow();", "c2."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.program);
        const std::string java = conversion.Class(c.program);
        ASSERT_FALSE(java.empty()) << conversion.run.out;
        const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
        for (const char* expected : {c.declared, c.query, c.update, c.deleted})
            EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
        // No statement works on the data item.
        EXPECT_EQ(java.find(std::string(" ") + c.wrong), std::string::npos) << java;
    }
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
