// Embedded SQL statements that run once, converted to Java through the
// client program: the SQL text with a marker per host variable, the host
// variables bound in the markers' order, the INTO items received.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A program of its own with each kind of statement; the quote and the
// backslash of a literal and a doubled quote in a cursor update keep the
// characters the SQL means.
TEST(CobolJavaSql, StatementsBindTheirHostVariablesAndKeepTheirText)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("SQLPROG",
                                 "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                                 "01  WS-ID                   PIC X(10).\n"
                                 "01  WS-NAME                 PIC X(30).\n"
                                 "01  WS-NAME-IND             PIC S9(4) COMP.\n"
                                 "01  WS-BAL                  PIC S9(9)V99 COMP-3.\n",
                                 "EXEC SQL\n"
                                 "    SELECT HOLDER_NAME, BALANCE\n"
                                 "      INTO :WS-NAME :WS-NAME-IND, :WS-BAL\n"
                                 "      FROM BANK.ACCOUNT\n"
                                 "     WHERE ACCT_ID = :WS-ID\n"
                                 "       AND NOTE = 'A\"B\\C'\n"
                                 "END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    UPDATE BANK.ACCOUNT\n"
                                 "       SET BALANCE = :WS-BAL\n"
                                 "     WHERE ACCT_ID = :WS-ID\n"
                                 "END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    INSERT INTO BANK.ACCOUNT (ACCT_ID, HOLDER_NAME)\n"
                                 "         VALUES (:WS-ID, :WS-NAME INDICATOR :WS-NAME-IND)\n"
                                 "END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    UPDATE BANK.ACCOUNT\n"
                                 "       SET HOLDER_NAME = 'O''BRIEN', BALANCE = NULL,\n"
                                 "           NOTE = :WS-NAME\n"
                                 "     WHERE CURRENT OF ACCT-CSR\n"
                                 "END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    DELETE FROM BANK.ACCOUNT WHERE CURRENT OF ACCT-CSR\n"
                                 "END-EXEC\n"
                                 "EXEC SQL DELETE FROM BANK.ACCOUNT WHERE ACCT_ID = :WS-ID\n"
                                 "END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("SQLPROG");
    const std::string body = cobol_java_test::MethodBody(java, "mainPara");
    // The text leaves out the INTO clause; every host variable outside it
    // is a marker, a variable with its indicator one marker bound with both.
    EXPECT_NE(body.find("sqlInto(\"SELECT HOLDER_NAME, BALANCE \" + (\"FROM BANK.ACCOUNT \" + (\"WHERE ACCT_ID = ? \" "
                        "+   \n         \"AND NOTE = 'A\\\"B\\\\C'\")))\n"
                        "         .bind(wsId)\n"
                        "         .into(wsName, wsNameInd)\n"
                        "         .into(wsBal)\n"
                        "         .execute();"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("sql(\"UPDATE BANK.ACCOUNT \" + (\"SET BALANCE = ? \" +   \n         \"WHERE ACCT_ID = ?\"))\n"
                        "         .bind(wsBal)\n"
                        "         .bind(wsId)\n"
                        "         .execute();"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("\"VALUES (?, ?)\")\n         .bind(wsId)\n         .bind(wsName, wsNameInd)\n"
                        "         .execute();"),
              std::string::npos)
        << body;
    // WHERE CURRENT OF works on the variable of the cursor the statement
    // names; a quoted value keeps its characters (a doubled quote is one).
    EXPECT_NE(body.find("acctCsr.update(\"HOLDER_NAME\", \"O'BRIEN\")\n"
                        "         .updateNull(\"BALANCE\")\n"
                        "         .update(\"NOTE\", wsName)\n"
                        "         .updateRow();\n"
                        "      acctCsr.deleteRow();\n"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("sql(\"DELETE FROM BANK.ACCOUNT WHERE ACCT_ID = ?\")\n         .bind(wsId)\n"
                        "         .execute();"),
              std::string::npos)
        << body;
    EXPECT_EQ(body.find("exec-sql"), std::string::npos) << body;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
