// The SQL texts of produced Java read back by the SQL grammar: how the texts
// are found in the Java (calls, joined literals, escapes), how they are put
// to the grammar (markers, expressions) and what makes a text fail.
#include "tests/edition/CobolJavaTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

namespace fs = std::filesystem;

// The texts found, one "call@line: text" a line ("call@line: (data)" for an
// argument that is not a constant).
std::string Found(const char* java)
{
    std::string out;
    for (const SJavaSqlText& text : FindJavaSqlTexts(java))
    {
        out += text.strMethod.Str() + "@" + std::to_string(text.nLine) +
               (text.eKind == ESqlTextKind::Expression    ? " expr"
                : text.eKind == ESqlTextKind::CursorQuery ? " query"
                                                          : "") +
               ": " + (text.bConstant ? text.strText.Str() : std::string("(data)")) + "\n";
    }
    return out;
}

struct SFindCase
{
    const char* java;
    const char* found;
};

// The calls that take a text, the text's literals joined as the producer
// writes them, Java escapes resolved; comments, literals, declarations and
// calls without a text are not texts.
TEST(CobolJavaSqlText, TheTextsOfTheRuntimeCallsAreFoundAsTheRuntimeReceivesThem)
{
    const SFindCase cases[] = {
        {"sqlInto(\"SELECT A \" + (\"FROM T \" +\n   \"WHERE B = ?\")).bind(b).into(a).execute();",
         "sqlInto@1: SELECT A FROM T WHERE B = ?\n"},
        {"c.setSql(\"SELECT \\\"X\\\\Y\\\" FROM T\");\nsql(\"DELETE FROM T WHERE A = 'it''s\\101'\").execute();",
         "setSql@1 query: SELECT \"X\\Y\" FROM T\nsql@2: DELETE FROM T WHERE A = 'it''sA'\n"},
        {"v.set(evalQueryColumnExpression(Integer.class, \"? + 1\", w));", "evalQueryColumnExpression@1 expr: ? + 1\n"},
        {"executeQueryUpdate(wsText);\nexecuteQueryUpdate(\"SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS\");",
         "executeQueryUpdate@1: (data)\nexecuteQueryUpdate@2: SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS\n"},
        {"public String formatInsertQuery() {\n   return \"INSERT INTO T VALUES(?, ?)\";\n}",
         "formatInsertQuery@1: INSERT INTO T VALUES(?, ?)\n"},
        {"// sql(\"not a call\")\n/* sqlInto(\"x\") */ String s = \"sql(\\\"y\\\")\";\n"
         "public void prepareStatement(SqlManipulatorBuilder ps) {}\nmysql(\"z\"); sql();",
         ""},
    };
    for (const SFindCase& c : cases)
        EXPECT_EQ(Found(c.java), c.found) << c.java;
}

constexpr ESqlTextKind kStatement = ESqlTextKind::Statement;
constexpr ESqlTextKind kQuery = ESqlTextKind::CursorQuery;
constexpr ESqlTextKind kExpression = ESqlTextKind::Expression;

struct SCheckCase
{
    const char* method;
    ESqlTextKind kind;
    const char* text;
    const char* reason; // the start of the reason; "" when the text is read
};

// A text is read when it is one statement (a cursor's text one query, a
// value's text one expression) with every marker; a "--" comment, a second statement or a text the
// grammar does not know fail.
TEST(CobolJavaSqlText, ATextIsReadWhenItIsOneStatementWithEveryMarker)
{
    const SCheckCase cases[] = {
        {"sqlInto", kStatement, "SELECT A FROM T WHERE B = ? AND C = '?'", ""},
        {"sql", kStatement, "UPDATE T SET A = ? || 'x' WHERE B = ?", ""},
        {"setSql", kQuery, "SELECT A, B FROM T WHERE C = ? FOR UPDATE OF B", ""},
        {"evalQueryColumnExpression", kExpression, "CURRENT TIMESTAMP", ""},
        {"evalQueryColumnExpression", kExpression, "? + 1", ""},
        {"execSetQuery", kStatement, "SET CURRENT SQLID = ?", ""},
        {"sql", kStatement, "DELETE FROM T WHERE A = ? -- old rows AND B = ?", "a \"--\" comment"},
        {"sql", kStatement, "DELETE FROM T WHERE A = ?; DELETE FROM U", "2 statements"},
        {"sql", kStatement, "UPDATE T SET A = ? WHERE CURRENT OF", "sql:1:"},
        {"sqlInto", kStatement, "SELECT A FROM T FOR UPDATE OF A", "sql:1:"},
        {"evalQueryColumnExpression", kExpression, "SELECT A FROM T", "sql:1:"},
        {"sql", kStatement, "", "0 statements"},
    };
    for (const SCheckCase& c : cases)
    {
        SJavaSqlText text;
        text.strMethod = c.method;
        text.eKind = c.kind;
        text.strText = c.text;
        const std::string reason = CheckJavaSqlText(cobol_java_test::SqlGrammar(), text).Str();
        EXPECT_EQ(reason.substr(0, std::string(c.reason).size()), c.reason) << c.text << " -> " << reason;
        if (*c.reason != '\0')
        {
            EXPECT_FALSE(reason.empty()) << c.text;
        }
    }
}

} // namespace

namespace {

// A fixed-format line: the sequence area, the indicator, the text at area B
// and, when given, an identification in columns 73 to 80.
std::string Line(const std::string& text, char indicator = ' ', const std::string& identification = "")
{
    std::string line = "000100" + std::string(1, indicator) + "    " + text;
    if (!identification.empty())
        line = line.substr(0, 72) + std::string(72 - std::min<size_t>(72, line.size()), ' ') + identification;
    return line + "\n";
}

// Embedded statements written across lines, with an identification area,
// comment lines and SQL comments: the runtime receives each as one
// statement the grammar reads. A comment line is the program's, not the
// statement's; a "--" comment ends at its line, and kept in the text,
// whose lines are joined, it would take in the WHERE clause after it.
TEST(CobolJavaSqlText, StatementsWrittenOverLinesReachTheRuntimeAsTheStatementsWritten)
{
    migrix_test::TempDir temp;
    std::string text = "000100 IDENTIFICATION DIVISION.\n"
                       "000100 PROGRAM-ID. SQLFORMS.\n"
                       "000100 DATA DIVISION.\n"
                       "000100 WORKING-STORAGE SECTION.\n"
                       "000100 01  WS-A   PIC X(10).\n"
                       "000100 01  WS-B   PIC S9(4) COMP.\n"
                       "000100 01  WS-I   PIC S9(4) COMP.\n"
                       "000100 PROCEDURE DIVISION.\n"
                       "000100 MAIN-PARA.\n";
    text += Line("EXEC SQL") + Line("  DELETE FROM T", ' ', "ABC00010") + Line("a comment line", '*') +
            Line("   WHERE A = :WS-A", ' ', "ABC00020") + Line("END-EXEC");
    text += Line("EXEC SQL") + Line("  UPDATE T SET B = :WS-B -- new value, 'quoted' too") +
            Line("the key's comment line", '*') + Line("   WHERE A = :WS-A -- the key") + Line("END-EXEC");
    text += Line("EXEC SQL") + Line("  SET :WS-B = :WS-B -- the old value") + Line("   + 1") + Line("END-EXEC");
    text += Line("EXEC SQL SELECT A || '--' INTO :WS-A:WS-I FROM T") + Line(" WHERE B = :WS-B:WS-I END-EXEC");
    text += Line("EXEC SQL insert into t (a, b)") + Line("values (:WS-A :WS-I, 'it''s \"q\" ?') END-EXEC");
    text += Line("EXEC SQL") + Line("the first line's comment line", '*') +
            Line("  SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS") + Line("END-EXEC");
    text += Line("STOP RUN.");
    const cobol_java_test::SConversion conversion =
        cobol_java_test::ConvertCobol(temp, {cobol_java_test::SProgram{"SQLFORMS", text}});
    EXPECT_EQ(conversion.run.exitCode, 0) << conversion.run.out << conversion.run.err;
    const std::string java = conversion.Class("SQLFORMS");
    const std::vector<std::string> lines = cobol_java_test::TrimmedLines(cobol_java_test::MethodBody(java, "mainPara"));
    for (const char* expected : {
             "sql(\"DELETE FROM T \" +   \"WHERE A = ?\")",
             "sql(\"UPDATE T SET B = ? \" +   \"WHERE A = ?\")",
             "sqlInto(\"SELECT A || '--'  FROM T \" +   \"WHERE B = ?\")",
             "\"values (?, 'it''s \\\"q\\\" ?')\")",
         })
        EXPECT_TRUE(cobol_java_test::ContainsLine(lines, expected)) << expected << "\n" << java;
    EXPECT_NE(java.find("evalQueryColumnExpression(Integer.class, \"? \\n        + 1\", wsB));"), std::string::npos)
        << java;
    EXPECT_NE(java.find("executeQueryUpdate(\"SAVEPOINT S1 ON ROLLBACK RETAIN CURSORS\");"), std::string::npos) << java;
    for (const char* comment : {"new value", "the key", "old value"})
        EXPECT_EQ(java.find(comment), std::string::npos) << comment << "\n" << java;
    EXPECT_EQ(java.find("Not converted"), std::string::npos) << java;
    ASSERT_TRUE(javatest::HaveJdk());
    fs::create_directories(temp / "javac");
    EXPECT_EQ(javatest::ParseErrors(conversion.files, (temp / "javac").string()), "");
}

} // namespace
