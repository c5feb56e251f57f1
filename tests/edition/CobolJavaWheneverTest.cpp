// EXEC SQL WHENEVER converted to Java through the client program and
// compiled against the stub of the runtime: each WHENEVER ... GO TO applies
// to the SQL statements that follow it in the source, up to the next
// WHENEVER of its condition, as a test and a jump after each of them.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

// The Java text without its layout, to compare a sequence of statements.
std::string Compact(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        if (c != ' ' && c != '\n' && c != '\r')
            out += c;
    }
    return out;
}

// The order in which the program runs does not matter: a paragraph that
// stands after the CONTINUE gets no test, though it runs while the first
// handler is set; a second GO TO for a condition replaces the first from
// its own position on.
TEST(CobolJavaWhenever, EachWheneverAppliesFromItsPositionInTheSourceOn)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("WHENPROG",
                                 "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                                 "01  WS-ID                   PIC X(10).\n"
                                 "01  WS-NAME                 PIC X(30).\n",
                                 "EXEC SQL WHENEVER SQLERROR GO TO ERR-ONE END-EXEC\n"
                                 "EXEC SQL UPDATE T1 SET A = 1 END-EXEC\n"
                                 "PERFORM LATE-PARA\n"
                                 "EXEC SQL WHENEVER NOT FOUND GO TO DONE-PARA END-EXEC\n"
                                 "EXEC SQL SELECT NAME INTO :WS-NAME FROM T1 WHERE ID = :WS-ID\n"
                                 "END-EXEC\n"
                                 "EXEC SQL WHENEVER SQLERROR GO TO ERR-TWO END-EXEC\n"
                                 "EXEC SQL DELETE FROM T1 WHERE ID = :WS-ID END-EXEC\n"
                                 "EXEC SQL WHENEVER SQLERROR CONTINUE END-EXEC\n"
                                 "EXEC SQL WHENEVER NOT FOUND CONTINUE END-EXEC\n"
                                 "STOP RUN.\n"
                                 "PARA:LATE-PARA.\n"
                                 "EXEC SQL DELETE FROM T2 END-EXEC.\n"
                                 "PARA:ERR-ONE.\n"
                                 "DISPLAY 'ONE'\n"
                                 "STOP RUN.\n"
                                 "PARA:ERR-TWO.\n"
                                 "DISPLAY 'TWO'\n"
                                 "STOP RUN.\n"
                                 "PARA:DONE-PARA.\n"
                                 "DISPLAY 'DONE'\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'WHENPROG': "), std::string::npos) << conversion.run.out;
    EXPECT_EQ(conversion.run.out.find("Multiple whenever"), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("WHENPROG");
    EXPECT_EQ(java.find("register"), std::string::npos) << java;
    // Each SQL statement is followed by the tests of the handlers that
    // stand before it in the source; the WHENEVER leaves no code.
    EXPECT_EQ(Compact(cobol_java_test::MethodBody(java, "void mainPara")),
              "sql(\"UPDATET1SETA=1\").execute();if(sqlError()){errOne();return;}latePara();"
              "sqlInto(\"SELECTNAMEFROMT1WHEREID=?\").bind(wsId).into(wsName).execute();"
              "if(sqlError()){errOne();return;}if(sqlNotFound()){donePara();return;}"
              "sql(\"DELETEFROMT1WHEREID=?\").bind(wsId).execute();"
              "if(sqlError()){errTwo();return;}if(sqlNotFound()){donePara();return;}stop();")
        << java;
    EXPECT_EQ(Compact(cobol_java_test::MethodBody(java, "void latePara")), "sql(\"DELETEFROMT2\").execute();") << java;
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// The tests of the conditions are the runtime's, called beside the
// program's own methods: a paragraph named like one (SQL-ERROR, a common
// name of a WHENEVER handler) gets a method of another name, so that it
// hides no test. A data item of such a name is a field, which hides no
// method, and keeps its name.
TEST(CobolJavaWhenever, AParagraphNamedLikeTheTestOfAConditionHidesNoTest)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("WHENSQL",
                                 "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                                 "01  WS-ID                   PIC X(10).\n"
                                 "01  SQL-NOT-FOUND           PIC X.\n",
                                 "EXEC SQL WHENEVER SQLERROR GO TO SQL-ERROR END-EXEC\n"
                                 "EXEC SQL WHENEVER SQLWARNING GO TO SQL-WARNING END-EXEC\n"
                                 "EXEC SQL DELETE FROM T1 WHERE ID = :WS-ID END-EXEC\n"
                                 "MOVE 'Y' TO SQL-NOT-FOUND\n"
                                 "PERFORM SQL-WARNING\n"
                                 "STOP RUN.\n"
                                 "PARA:SQL-ERROR.\n"
                                 "DISPLAY 'ERROR'\n"
                                 "STOP RUN.\n"
                                 "PARA:SQL-WARNING.\n"
                                 "DISPLAY 'WARNING'.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("WHENSQL");
    EXPECT_EQ(Compact(cobol_java_test::MethodBody(java, "void mainPara")),
              "sql(\"DELETEFROMT1WHEREID=?\").bind(wsId).execute();"
              "if(sqlError()){mySqlError();return;}if(sqlWarning()){mySqlWarning();return;}"
              "sqlNotFound.mset(\"Y\");mySqlWarning();stop();")
        << java;
    EXPECT_NE(java.find("private void mySqlError()"), std::string::npos) << java;
    EXPECT_NE(java.find("private void mySqlWarning()"), std::string::npos) << java;
    ASSERT_TRUE(javatest::HaveJdk());
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
