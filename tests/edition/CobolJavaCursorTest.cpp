// Embedded SQL cursors converted to Java through the client program and
// compiled against the stub of the runtime: the declaration gives the
// cursor its query, OPEN binds the query's host variables, FETCH receives a
// row, CLOSE closes it.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

const char* const kData = "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                          "01  WS-TYPE                 PIC X.\n"
                          "01  WS-ID                   PIC X(10).\n"
                          "01  WS-NAME                 PIC X(30).\n"
                          "01  WS-NAME-IND             PIC S9(4) COMP.\n"
                          "01  WS-BAL                  PIC S9(9)V99 COMP-3.\n";

// The produced Java compiles against the stub of the runtime: every call
// on a cursor names a method of its class.
void ExpectCompiles(const migrix_test::TempDir& temp)
{
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A cursor used from two paragraphs is a field made at once; its host
// variables are bound at OPEN, the indicator goes with its variable, and
// the FOR UPDATE OF column the select list lacks is added to it.
TEST(CobolJavaCursor, ACursorOfTwoParagraphsIsAFieldBoundAtOpen)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program = cobol_java_test::Program("CSRPROG", kData,
                                                                       "EXEC SQL\n"
                                                                       "    DECLARE ACCT-CSR CURSOR WITH HOLD FOR\n"
                                                                       "    SELECT ACCT_ID, HOLDER_NAME\n"
                                                                       "      FROM BANK.ACCOUNT\n"
                                                                       "     WHERE ACCT_TYPE = :WS-TYPE\n"
                                                                       "       FOR UPDATE OF HOLDER_NAME, BALANCE\n"
                                                                       "END-EXEC\n"
                                                                       "EXEC SQL OPEN ACCT-CSR END-EXEC\n"
                                                                       "PERFORM FETCH-PARA\n"
                                                                       "EXEC SQL\n"
                                                                       "    UPDATE BANK.ACCOUNT SET BALANCE = 0\n"
                                                                       "     WHERE CURRENT OF ACCT-CSR\n"
                                                                       "END-EXEC\n"
                                                                       "EXEC SQL CLOSE ACCT-CSR END-EXEC\n"
                                                                       "STOP RUN.\n"
                                                                       "PARA:FETCH-PARA.\n"
                                                                       "EXEC SQL\n"
                                                                       "    FETCH ACCT-CSR\n"
                                                                       "     INTO :WS-ID, :WS-NAME :WS-NAME-IND\n"
                                                                       "END-EXEC.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'CSRPROG': "), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("CSRPROG");
    EXPECT_NE(java.find("DbCursor acctCsr = newDbCursor(\"acctCsr\");"), std::string::npos) << java;
    const std::string main = cobol_java_test::MethodBody(java, "mainPara");
    EXPECT_NE(main.find("acctCsr.setSql(\"SELECT ACCT_ID, HOLDER_NAME \" + (\", BALANCE \" + (\"FROM BANK.ACCOUNT \" + "
                        "(\"WHERE ACCT_TYPE = ? \" +   \n         \"FOR UPDATE OF HOLDER_NAME, BALANCE\"))))"),
              std::string::npos)
        << main;
    EXPECT_NE(main.find(".withHold()\n         .forUpdate();"), std::string::npos) << main;
    EXPECT_NE(main.find("acctCsr.open()\n         .bind(wsType)\n         .execute();"), std::string::npos) << main;
    EXPECT_NE(main.find("acctCsr.closeCursor();"), std::string::npos) << main;
    const std::string fetch = cobol_java_test::MethodBody(java, "fetchPara");
    EXPECT_NE(fetch.find("acctCsr.fetch()\n         .into(wsId)\n         .into(wsName, wsNameInd)\n"
                         "         .execute();"),
              std::string::npos)
        << fetch;
    ExpectCompiles(temp);
}

// A cursor that only its own paragraph uses is a local variable of that
// method; a cursor whose Java name a data item has already gets a suffix,
// and every statement on it uses the suffixed name.
TEST(CobolJavaCursor, ACursorOfOneParagraphIsLocalAndANameTakenGetsASuffix)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("CSRLOCAL", std::string(kData) + "01  WS-CSR                  PIC X.\n",
                                 "PERFORM READ-PARA\n"
                                 "STOP RUN.\n"
                                 "PARA:READ-PARA.\n"
                                 "EXEC SQL\n"
                                 "    DECLARE WS-CSR CURSOR FOR\n"
                                 "    SELECT * FROM BANK.ACCOUNT WHERE ACCT_ID = :WS-ID\n"
                                 "       FOR UPDATE OF BALANCE\n"
                                 "END-EXEC\n"
                                 "EXEC SQL OPEN WS-CSR END-EXEC\n"
                                 "EXEC SQL FETCH WS-CSR INTO :WS-BAL END-EXEC\n"
                                 "EXEC SQL CLOSE WS-CSR END-EXEC.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'CSRLOCAL': "), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("CSRLOCAL");
    const std::string body = cobol_java_test::MethodBody(java, "readPara");
    EXPECT_NE(body.find("DbCursor wsCsrCursor = newDbCursor(\"wsCsrCursor\");"), std::string::npos) << body;
    // A star selects every column: nothing is added.
    EXPECT_NE(body.find("wsCsrCursor.setSql(\"SELECT * FROM BANK.ACCOUNT WHERE ACCT_ID = ? \" +   \n         "
                        "\"FOR UPDATE OF BALANCE\");"),
              std::string::npos)
        << body;
    EXPECT_NE(body.find("wsCsrCursor.open()\n         .bind(wsId)\n         .execute();"), std::string::npos) << body;
    EXPECT_NE(body.find("wsCsrCursor.fetch()\n         .into(wsBal)\n         .execute();"), std::string::npos) << body;
    EXPECT_NE(body.find("wsCsrCursor.closeCursor();"), std::string::npos) << body;
    ExpectCompiles(temp);
}

// DECLARE does not run: a cursor declared among the data is a field, and
// each OPEN of it first gives it its query; the attributes before CURSOR
// say it scrolls.
TEST(CobolJavaCursor, ACursorDeclaredAmongTheDataGetsItsQueryAtEachOpen)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("CSRDATA",
                                 std::string(kData) + "    EXEC SQL DECLARE LIST-CSR INSENSITIVE SCROLL CURSOR FOR\n"
                                                      "        SELECT ACCT_ID FROM BANK.ACCOUNT\n"
                                                      "         WHERE ACCT_TYPE = :WS-TYPE\n"
                                                      "    END-EXEC.\n",
                                 "EXEC SQL OPEN LIST-CSR END-EXEC\n"
                                 "EXEC SQL FETCH LIST-CSR INTO :WS-ID END-EXEC\n"
                                 "EXEC SQL CLOSE LIST-CSR END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'CSRDATA': "), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("CSRDATA");
    EXPECT_NE(java.find("DbCursor listCsr = newDbCursor(\"listCsr\");"), std::string::npos) << java;
    const std::string main = cobol_java_test::MethodBody(java, "void mainPara");
    EXPECT_NE(main.find("listCsr.setSql(\"SELECT ACCT_ID FROM BANK.ACCOUNT \" +   \n"
                        "         \"WHERE ACCT_TYPE = ?\").scrollable();\n"
                        "      listCsr.open()\n         .bind(wsType)\n         .execute();"),
              std::string::npos)
        << java;
    ExpectCompiles(temp);
}

} // namespace

namespace {

// A cursor read WITH UR is opened for update when its rows could be changed:
// it reads one table, without ORDER BY, DISTINCT or FOR READ ONLY, and a
// statement of the program changes that table. Any of those missing, it is
// not.
TEST(CobolJavaCursor, AnUncommittedReadOfATableTheProgramChangesIsOpenedForUpdate)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("URPROG", kData,
                                 "EXEC SQL DECLARE C-UPD CURSOR FOR\n"
                                 "    SELECT ACCT_ID FROM BANK.ACCOUNT WITH UR\n"
                                 "END-EXEC\n"
                                 "EXEC SQL DECLARE C-ORD CURSOR FOR\n"
                                 "    SELECT ACCT_ID FROM BANK.ACCOUNT\n"
                                 "    ORDER BY ACCT_ID WITH UR END-EXEC\n"
                                 "EXEC SQL DECLARE C-DIS CURSOR FOR\n"
                                 "    SELECT DISTINCT ACCT_ID\n"
                                 "    FROM BANK.ACCOUNT WITH UR END-EXEC\n"
                                 "EXEC SQL DECLARE C-RO CURSOR FOR\n"
                                 "    SELECT ACCT_ID FROM BANK.ACCOUNT\n"
                                 "    FOR READ ONLY WITH UR END-EXEC\n"
                                 "EXEC SQL DECLARE C-OTHER CURSOR FOR\n"
                                 "    SELECT ACCT_ID FROM BANK.HISTORY WITH UR\n"
                                 "END-EXEC\n"
                                 "EXEC SQL DECLARE C-CS CURSOR FOR\n"
                                 "    SELECT ACCT_ID FROM BANK.ACCOUNT WITH CS\n"
                                 "END-EXEC\n"
                                 "EXEC SQL OPEN C-UPD END-EXEC\nEXEC SQL OPEN C-ORD END-EXEC\n"
                                 "EXEC SQL OPEN C-DIS END-EXEC\nEXEC SQL OPEN C-RO END-EXEC\n"
                                 "EXEC SQL OPEN C-OTHER END-EXEC\nEXEC SQL OPEN C-CS END-EXEC\n"
                                 "EXEC SQL UPDATE BANK.ACCOUNT SET BALANCE = 0\n"
                                 "     WHERE ACCT_ID = :WS-ID END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string main = cobol_java_test::MethodBody(conversion.Class("URPROG"), "mainPara");
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(main);
    EXPECT_TRUE(
        cobol_java_test::ContainsLine(lines, "cUpd.setSql(\"SELECT ACCT_ID FROM BANK.ACCOUNT WITH UR\").forUpdate();"))
        << main;
    const struct
    {
        const char* cursor;
        bool bForUpdate;
    } cases[] = {{"cUpd.", true}, {"cOrd.", false},   {"cDis.", false},
                 {"cRo.", false}, {"cOther.", false}, {"cCs.", false}};
    for (const auto& c : cases)
    {
        const size_t set = main.find(std::string(c.cursor) + "setSql(");
        ASSERT_NE(set, std::string::npos) << c.cursor << "\n" << main;
        const std::string statement = main.substr(set, main.find(';', set) - set);
        EXPECT_EQ(statement.find(".forUpdate()") != std::string::npos, c.bForUpdate) << statement;
    }
    ExpectCompiles(temp);
}

} // namespace
