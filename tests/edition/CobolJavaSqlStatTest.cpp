// Embedded SQL that assigns host variables, runs dynamic SQL, ends
// transactions and defines data, converted to Java through the client
// program: host values are passed beside the SQL text and bound to its
// markers, never written into it.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// The produced files compile against the runtime's stub: every runtime call
// the statements become is one the runtime declares.
void ExpectCompiles(const migrix_test::TempDir& temp, const cobol_java_test::SConversion&)
{
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// SET and VALUES INTO read an SQL expression into a host variable: the
// expression's text keeps a "?" for each host variable in it (also inside
// TIMESTAMP(TRIM(...)), which must not become a formatted value), and the
// values follow the text; the class read follows the receiving item.
TEST(CobolJavaSqlStat, SetAndValuesIntoPassHostValuesBesideTheirMarkers)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("SQLSET",
                                 "01  WS-ID                   PIC S9(4) COMP.\n"
                                 "01  WS-NAME                 PIC X(30).\n"
                                 "01  WS-TEXT                 PIC X(30).\n"
                                 "01  WS-RATE                 COMP-2.\n",
                                 "EXEC SQL SET :WS-ID = IDENTITY_VAL_LOCAL() END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    SET :WS-NAME = TIMESTAMP(TRIM(:WS-TEXT))\n"
                                 "END-EXEC\n"
                                 "EXEC SQL SET :WS-RATE = :WS-ID * 2 + :WS-ID END-EXEC\n"
                                 "EXEC SQL SET CURRENT SQLID = :WS-NAME END-EXEC\n"
                                 "EXEC SQL VALUES (:WS-ID + 1) INTO :WS-ID END-EXEC\n"
                                 "EXEC SQL VALUES UPPER(:WS-TEXT) INTO :WS-NAME END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string body = cobol_java_test::MethodBody(conversion.Class("SQLSET"), "mainPara");
    for (const char* expected : {
             "wsId.set(evalQueryColumnExpression(Integer.class, \"IDENTITY_VAL_LOCAL()\"));",
             "wsName.set(evalQueryColumnExpression(String.class, \"TIMESTAMP(TRIM(?))\", wsText));",
             "wsRate.set(evalQueryColumnExpression(Object.class, \"? * 2 + ?\", wsId, wsId));",
             "execSetQuery(\"SET CURRENT SQLID = ?\", wsName);",
             "wsId.set(evalQueryColumnExpression(String.class, \"? + 1\", wsId));",
             "wsName.set(evalQueryColumnExpression(String.class, \"UPPER(?)\", wsText));",
         })
        EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
    // No host variable's name or value reaches the SQL text.
    EXPECT_EQ(body.find("%s"), std::string::npos) << body;
    EXPECT_EQ(body.find("WS-"), std::string::npos) << body;
    EXPECT_EQ(body.find("Not converted"), std::string::npos) << body;
    ExpectCompiles(temp, conversion);
}

// SET :N = NEXT VALUE FOR a sequence reads the value with a query of its
// own into the item; a SET of several assignments gives one statement per
// assignment in their order, a NEXT VALUE among them included. DB2's !!
// concatenation is written as the standard ||.
TEST(CobolJavaSqlStat, NextValueIsReadByAQueryAndEachAssignmentOfASetIsConverted)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("SQLSEQ",
                                 "01  WS-N                    PIC S9(9) COMP.\n"
                                 "01  WS-A                    PIC S9(9) COMP.\n"
                                 "01  WS-NAME                 PIC X(30).\n",
                                 "EXEC SQL SET :WS-N = NEXT VALUE FOR BANK.SEQ1 END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    SET :WS-A = :WS-N + 1,\n"
                                 "        :WS-NAME = 'X' !! 'Y',\n"
                                 "        :WS-N = NEXTVAL FOR SEQ2\n"
                                 "END-EXEC\n"
                                 "EXEC SQL UPDATE T SET NAME = NAME !! :WS-NAME END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    // The body with every run of blanks and line ends as one blank.
    std::string body;
    for (char c : cobol_java_test::MethodBody(conversion.Class("SQLSEQ"), "mainPara"))
    {
        const bool bBlank = c == ' ' || c == '\n' || c == '\r';
        if (!bBlank || (!body.empty() && body.back() != ' '))
            body += bBlank ? ' ' : c;
    }
    // The sequence keeps its schema: the runtime's default schema need not
    // be the sequence's.
    const auto filled = [](const std::string& sequence) {
        return "try (DbSelect sel = dbSelect(\"SELECT (NEXTVAL FOR " + sequence +
               ") \" + \"FROM SYSIBM.SYSDUMMY1\")) { sel.executeQueryInto(); if (sel.hasData()) { "
               "sel.setLongField(wsN); sel.endInto(); } }";
    };
    const size_t first = body.find(filled("BANK.SEQ1"));
    const size_t add = body.find("wsA.set(evalQueryColumnExpression(Long.class, \"? + 1\", wsN));");
    const size_t concat = body.find("wsName.set(evalQueryColumnExpression(String.class, \"'X' || 'Y'\"));");
    const size_t second = body.find(filled("SEQ2"));
    // DB2's !! is the standard || in a statement's text too.
    EXPECT_NE(body.find("sql(\"UPDATE T SET NAME = NAME || ?\") .bind(wsName) .execute();"), std::string::npos) << body;
    EXPECT_NE(first, std::string::npos) << body;
    EXPECT_NE(add, std::string::npos) << body;
    EXPECT_NE(concat, std::string::npos) << body;
    EXPECT_NE(second, std::string::npos) << body;
    EXPECT_TRUE(first < add && add < concat && concat < second) << body;
    EXPECT_EQ(body.find("Not converted"), std::string::npos) << body;
    ExpectCompiles(temp, conversion);
}

// DESCRIBE and EXECUTE work on the prepared statement's variable, EXECUTE
// binding its USING values; EXECUTE IMMEDIATE runs the text a data item
// holds, and the conversion log names the site.
TEST(CobolJavaSqlStat, DynamicSqlBindsItsValuesAndReportsTextFromData)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("SQLDYN",
                                 "01  WS-ID                   PIC S9(4) COMP.\n"
                                 "01  WS-NAME                 PIC X(30).\n"
                                 "01  WS-IND                  PIC S9(4) COMP.\n"
                                 "01  WS-DA                   PIC X(100).\n"
                                 "01  WS-TEXT                 PIC X(200).\n",
                                 "EXEC SQL PREPARE STMT1 FROM :WS-TEXT END-EXEC\n"
                                 "EXEC SQL DESCRIBE STMT1 INTO :WS-DA END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    EXECUTE STMT1 USING :WS-ID, :WS-NAME INDICATOR :WS-IND\n"
                                 "END-EXEC\n"
                                 "EXEC SQL EXECUTE STMT1 END-EXEC\n"
                                 "EXEC SQL EXECUTE IMMEDIATE :WS-TEXT END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string body = cobol_java_test::MethodBody(conversion.Class("SQLDYN"), "mainPara");
    for (const char* expected : {
             "stmt1Prep.describeInto(wsDa);",
             "stmt1Prep.execute()\n         .bind(wsId)\n         .bind(wsName, wsInd)\n         .execute();",
             "stmt1Prep.execute().execute();",
             "executeQueryUpdate(wsText);",
         })
        EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
    EXPECT_EQ(body.find("Not converted"), std::string::npos) << body;
    const std::string log = conversion.run.out + conversion.run.err;
    EXPECT_NE(log.find("SQLDYN.cbl:18: EXECUTE IMMEDIATE: the statement's text comes from data (WS-TEXT)"),
              std::string::npos)
        << log;
    ExpectCompiles(temp, conversion);
}

// COMMIT and ROLLBACK are runtime calls; SAVEPOINT, ROLLBACK TO SAVEPOINT,
// DROP and CREATE INDEX or TABLE run their text; a CREATE VIEW is left
// and counted.
TEST(CobolJavaSqlStat, TransactionAndDefinitionStatementsBecomeRuntimeCalls)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("SQLTRAN", "01  WS-ID                   PIC S9(4) COMP.\n",
                                 "EXEC SQL COMMIT WORK END-EXEC\n"
                                 "EXEC SQL ROLLBACK END-EXEC\n"
                                 "EXEC SQL SAVEPOINT SP1 ON ROLLBACK RETAIN CURSORS END-EXEC\n"
                                 "EXEC SQL ROLLBACK TO SAVEPOINT SP1 END-EXEC\n"
                                 "EXEC SQL DROP TABLE BANK.TEMP1 END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    CREATE INDEX BANK.IX1\n"
                                 "        ON BANK.T1 (A ASC)\n"
                                 "END-EXEC\n"
                                 "EXEC SQL CREATE TABLE T2 (A CHAR(10) NOT NULL) END-EXEC\n"
                                 "EXEC SQL CREATE VIEW V1 AS SELECT A FROM T2 END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string body = cobol_java_test::MethodBody(conversion.Class("SQLTRAN"), "mainPara");
    for (const char* expected : {
             "executeCommit();\n      executeRollback();\n",
             "executeQueryUpdate(\"SAVEPOINT SP1 ON ROLLBACK RETAIN CURSORS\");",
             "executeQueryUpdate(\"ROLLBACK TO SAVEPOINT SP1\");",
             "executeDropVariable(\"DROP TABLE BANK.TEMP1\");",
             "executeQueryUpdate(\"CREATE INDEX BANK.IX1 \" +   \n         \"ON BANK.T1 (A ASC)\");",
             "executeQueryUpdate(\"CREATE TABLE T2 (A CHAR(10) NOT NULL)\");",
             "// Not converted (exec-sql): EXEC SQL CREATE VIEW V1",
         })
        EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
    ExpectCompiles(temp, conversion);
}

} // namespace

namespace {

// The SQLCA: a program that receives it keeps the field, typed with the
// runtime's class; a program of its own SQLCA loses the field.
TEST(CobolJavaSqlStat, OnlyAReceivedSqlcaStaysAndIsTypedWithTheRuntimeClass)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram received{"SQLCAP", "       IDENTIFICATION DIVISION.\n"
                                                       "       PROGRAM-ID. SQLCAP.\n"
                                                       "       DATA DIVISION.\n"
                                                       "       LINKAGE SECTION.\n"
                                                       "       01  SQLCA.\n"
                                                       "           05  SQLCODE         PIC S9(9) COMP.\n"
                                                       "       PROCEDURE DIVISION USING SQLCA.\n"
                                                       "       MAIN-PARA.\n"
                                                       "           GOBACK.\n"};
    const cobol_java_test::SProgram own = cobol_java_test::Program("SQLCAW",
                                                                   "01  SQLCA.\n"
                                                                   "    05  SQLCODE         PIC S9(9) COMP.\n"
                                                                   "01  WS-ID               PIC S9(4) COMP.\n",
                                                                   "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {received, own});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string kept = conversion.Class("SQLCAP");
    const std::string dropped = conversion.Class("SQLCAW");
    EXPECT_NE(kept.find("@Param(1) Sqlca sqlca;"), std::string::npos) << kept;
    EXPECT_EQ(dropped.find(" sqlca;"), std::string::npos) << dropped;
    EXPECT_NE(dropped.find(" wsId;"), std::string::npos) << dropped;
    ExpectCompiles(temp, conversion);
}

} // namespace
