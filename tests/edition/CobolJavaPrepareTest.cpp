// Dynamic SQL and cursor fetch orientations converted to Java through the
// client program: PREPARE assigns the statement's DbPreparedStatement field,
// which cursors over the statement, EXECUTE and DESCRIBE use; a statement
// text taken from data is reported at its site; FETCH orders the fetch by
// its orientation or fills a descriptor.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

const char* const kData = "    EXEC SQL INCLUDE SQLCA END-EXEC.\n"
                          "01  WS-TEXT                 PIC X(200).\n"
                          "01  WS-ID                   PIC X(10).\n"
                          "01  WS-NAME                 PIC X(30).\n"
                          "01  WS-N                    PIC S9(4) COMP.\n"
                          "01  WS-DA                   PIC X(100).\n";

void ExpectParses(const migrix_test::TempDir& temp, const cobol_java_test::SConversion& conversion)
{
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// A statement prepared three times, from a literal and from a data item,
// has one field; EXECUTE binds its USING values or passes its descriptor,
// and DESCRIBE names the same field, as PREPARE ... INTO does after the
// assignment. DECLARE ... STATEMENT leaves no code. Only the text from data
// is reported, at the PREPARE's line. The Java compiles.
TEST(CobolJavaPrepare, EachPrepareAssignsTheStatementsOneFieldAndTextFromDataIsReported)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("PREPPROG", std::string(kData) + "    EXEC SQL DECLARE UPD STATEMENT END-EXEC.\n",
                                 "EXEC SQL\n"
                                 "    PREPARE UPD FROM 'UPDATE T1 SET B = ''X'' WHERE A = ?'\n"
                                 "END-EXEC\n"
                                 "EXEC SQL EXECUTE UPD USING :WS-ID END-EXEC\n"
                                 "EXEC SQL PREPARE UPD FROM :WS-TEXT END-EXEC\n"
                                 "EXEC SQL DESCRIBE UPD INTO :WS-DA END-EXEC\n"
                                 "EXEC SQL EXECUTE UPD USING DESCRIPTOR :WS-DA END-EXEC\n"
                                 "EXEC SQL PREPARE UPD INTO :WS-DA\n"
                                 "    FROM 'SELECT A FROM T1' END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'PREPPROG': "), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("PREPPROG");
    EXPECT_EQ(Occurrences(java, "DbPreparedStatement updPrep = null;"), 1u) << java;
    const std::string body = cobol_java_test::MethodBody(java, "mainPara");
    for (const char* expected : {
             "updPrep = prepareStatement(\"UPDATE T1 SET B = 'X' WHERE A = ?\");",
             "updPrep.execute()\n         .bind(wsId)\n         .execute();",
             "updPrep = prepareStatement(wsText);",
             "updPrep.describeInto(wsDa);",
             "updPrep.executeUpdateUsing(wsDa);",
             "updPrep = prepareStatement(\"SELECT A FROM T1\");\n      updPrep.describeInto(wsDa);",
         })
        EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
    const std::string log = conversion.run.out + conversion.run.err;
    EXPECT_NE(log.find("PREPPROG.cbl:18: PREPARE: the statement's text comes from data (WS-TEXT)"), std::string::npos)
        << log;
    EXPECT_EQ(Occurrences(log, ": PREPARE: the statement's text comes from data"), 1u) << log;
    ExpectParses(temp, conversion);
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

// A cursor over a prepared statement gets the statement through a lambda,
// not a text of its own; WITH HOLD prepares the statement with hold, and
// OPEN binds the USING values. Declared among the data, the cursor gets
// the statement at each OPEN, and a SCROLL cursor still scrolls.
TEST(CobolJavaPrepare, ACursorOverAPreparedStatementRunsItAndBindsItsValuesAtOpen)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("PREPCSR",
                                 std::string(kData) + "    EXEC SQL DECLARE LIST-CSR SCROLL CURSOR FOR SEL-STMT\n"
                                                      "    END-EXEC.\n",
                                 "EXEC SQL DECLARE SEL-STMT, OTHER STATEMENT END-EXEC\n"
                                 "EXEC SQL PREPARE SEL-STMT FROM :WS-TEXT END-EXEC\n"
                                 "EXEC SQL\n"
                                 "    DECLARE SEL-CSR CURSOR WITH HOLD FOR SEL-STMT\n"
                                 "END-EXEC\n"
                                 "EXEC SQL OPEN SEL-CSR USING :WS-ID, :WS-N END-EXEC\n"
                                 "EXEC SQL FETCH SEL-CSR INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL CLOSE SEL-CSR END-EXEC\n"
                                 "EXEC SQL OPEN LIST-CSR END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'PREPCSR': "), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("PREPCSR");
    EXPECT_NE(java.find("DbPreparedStatement selStmtPrep = null;"), std::string::npos) << java;
    const std::string body = cobol_java_test::MethodBody(java, "mainPara");
    for (const char* expected : {
             "selStmtPrep = prepareStatementWithHold(wsText);",
             "selCsr.setStatement(() -> selStmtPrep);",
             "selCsr.open()\n         .bind(wsId)\n         .bind(wsN)\n         .execute();",
             "selCsr.fetch()\n         .into(wsName)\n         .execute();",
             "selCsr.closeCursor();",
             "listCsr.setStatement(() -> selStmtPrep).scrollable();\n      listCsr.open().execute();",
         })
        EXPECT_NE(body.find(expected), std::string::npos) << expected << "\n" << body;
    EXPECT_EQ(body.find("setSql"), std::string::npos) << body;
    EXPECT_EQ(body.find("withHold()"), std::string::npos) << body;
    ExpectParses(temp, conversion);
}

// Each orientation orders the fetch by the runtime's mode, ABSOLUTE and
// RELATIVE with their row count; USING DESCRIPTOR fills the descriptor, in
// the order of an orientation given with it. OPEN USING DESCRIPTOR takes
// the values of the markers from the descriptor. The Java compiles.
TEST(CobolJavaPrepare, FetchOrientationsOrderTheFetchAndADescriptorIsFilled)
{
    migrix_test::TempDir temp;
    const cobol_java_test::SProgram program =
        cobol_java_test::Program("FETCHORD",
                                 std::string(kData) + "    EXEC SQL DECLARE OC SCROLL CURSOR FOR\n"
                                                      "        SELECT ACCT_NAME FROM BANK.ACCOUNT\n"
                                                      "    END-EXEC.\n",
                                 "EXEC SQL OPEN OC END-EXEC\n"
                                 "EXEC SQL FETCH NEXT FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH PRIOR OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH FIRST FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH LAST FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH CURRENT FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH ABSOLUTE 5 FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH RELATIVE -2 FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH RELATIVE :WS-N FROM OC INTO :WS-NAME END-EXEC\n"
                                 "EXEC SQL FETCH OC USING DESCRIPTOR :WS-DA END-EXEC\n"
                                 "EXEC SQL FETCH PRIOR OC USING DESCRIPTOR :WS-DA END-EXEC\n"
                                 "EXEC SQL FETCH ABSOLUTE -3 FROM OC\n"
                                 "    USING DESCRIPTOR :WS-DA END-EXEC\n"
                                 "EXEC SQL OPEN OC USING DESCRIPTOR :WS-DA END-EXEC\n"
                                 "EXEC SQL CLOSE OC END-EXEC\n"
                                 "STOP RUN.\n");
    const cobol_java_test::SConversion conversion = cobol_java_test::ConvertCobol(temp, {program});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    EXPECT_EQ(conversion.run.out.find("'FETCHORD': "), std::string::npos) << conversion.run.out;
    const std::string java = conversion.Class("FETCHORD");
    EXPECT_NE(java.find("import nl.hollowbrook.sql.CursorFetchBuilder.Mode;"), std::string::npos) << java;
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(java);
    for (const char* expected : {
             "oc.fetch().order(Mode.NEXT).into(wsName).execute();",
             "oc.fetch().order(Mode.PRIOR).into(wsName).execute();",
             "oc.fetch().order(Mode.FIRST).into(wsName).execute();",
             "oc.fetch().order(Mode.LAST).into(wsName).execute();",
             "oc.fetch().order(Mode.CURRENT).into(wsName).execute();",
             "oc.fetch().order(Mode.ABSOLUTE, 5).into(wsName).execute();",
             "oc.fetch().order(Mode.RELATIVE, -2).into(wsName).execute();",
             "oc.fetch().order(Mode.RELATIVE, wsN).into(wsName).execute();",
             "oc.fetchUsing(wsDa);",
             "oc.fetchUsing(wsDa, Mode.PRIOR);",
             "oc.fetchUsing(wsDa, Mode.ABSOLUTE, -3);",
             "oc.openUsing(wsDa);",
         })
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    EXPECT_EQ(java.find("Not converted"), std::string::npos) << java;
    ExpectParses(temp, conversion);
    EXPECT_EQ(cobol_java_test::CompileErrors(temp, temp / "samples" / "portfolio" / "4 - Java Sources"), "");
}

} // namespace
