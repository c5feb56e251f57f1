// The COBOL producer: the columns of fixed-format lines, the wrapping of
// long lines and literals, comment lines, indent markers, parentheses of
// expressions, what is written when something cannot be, and its symbol
// list.
#include "CobolProducerTestUtil.h"

#include "languages/cobol/CobolLanguage.h"

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

using namespace cobol_produce_test;

namespace {

class CobolProducer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { CRoundTrip::SetUpParserFile(); }
    static void TearDownTestSuite() { CRoundTrip::TearDownParserFile(); }
};

// The lines of a raw text (no sequence area).
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The literal that a run of raw lines holds, joined as a compiler does: a
// continued literal runs to the end of its line, a continuation line goes on
// after its quote.
std::string JoinLiteral(const std::vector<std::string>& lines)
{
    std::string literal;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        size_t from = i == 0 ? line.find('\'') : line.find('\'') + 1;
        literal += line.substr(from);
    }
    return literal;
}

} // namespace

TEST_F(CobolProducer, ColumnsOfAProducedProgram)
{
    const SRoundTrip r = CRoundTrip::Run(Fixed(" IDENTIFICATION DIVISION.\n"
                                               " PROGRAM-ID. PROG.\n"
                                               " DATA DIVISION.\n"
                                               " WORKING-STORAGE SECTION.\n"
                                               "* The counters.\n"
                                               " 01  WS-A PIC 9(4) VALUE 0.\n"
                                               " 01  WS-G.\n"
                                               "     05 WS-B PIC X(10) VALUE 'AB'.\n"
                                               "     05 WS-C PIC S9(5)V99 COMP-3 VALUE ZERO.\n"
                                               " PROCEDURE DIVISION.\n"
                                               " MAIN.\n"
                                               "     IF WS-A = 1 MOVE WS-B TO WS-C ELSE ADD 1 TO WS-A.\n"
                                               "     STOP RUN.\n"));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(r.strSecond, r.strFirst);
    // Divisions and 01 in area A (column 8), statements in area B (column
    // 12), nested statements three columns further, the first clause of a
    // data entry in column 48, a clause that does not fit on a line of its
    // own at the clause column, the comment's star in column 7.
    const std::vector<std::string> expected = {
        "       IDENTIFICATION DIVISION.",
        "       PROGRAM-ID. PROG.",
        "      ",
        "       DATA DIVISION.",
        "       WORKING-STORAGE SECTION.",
        "      * The counters.",
        "       01  WS-A                                PIC 9(4) VALUE 0.",
        "       01  WS-G.",
        "           05 WS-B                             PIC X(10) VALUE 'AB'.",
        "           05 WS-C                             PIC S9(5)V99 COMP-3",
        "                                               VALUE ZERO.",
        "      ",
        "       PROCEDURE DIVISION.",
        "      ",
        "       MAIN.",
        "           IF WS-A = 1",
        "              MOVE WS-B TO WS-C",
        "           ELSE",
        "              ADD 1 TO WS-A",
        "           END-IF.",
        "           STOP RUN."};
    EXPECT_EQ(Lines(r.Program()), expected);
}

// Lines up to column 72; a longer one is cut between words and continued
// three columns right; a literal is continued with '-' in column 7.
TEST_F(CobolProducer, LongLinesAreCutBetweenWordsAndLiteralsAreContinued)
{
    CCobolProducer producer;
    const int width = CCobolProducer::LAST_CODE_COLUMN - CCobolProducer::INDICATOR_COLUMN + 1;
    // A short text stays as it is, trailing blanks included.
    CStdString text("     MOVE A TO B   \n");
    producer.WrapLongLines(text);
    EXPECT_EQ(text, "     MOVE A TO B   \n");
    // A statement: cut at the last word that fits, continued in column 15.
    text = "     MOVE WS-FIRST-RATHER-LONG-NAME TO WS-SECOND-RATHER-LONG-NAME WS-THIRD-NAME\n";
    producer.WrapLongLines(text);
    EXPECT_EQ(text, "     MOVE WS-FIRST-RATHER-LONG-NAME TO WS-SECOND-RATHER-LONG-NAME\n"
                    "        WS-THIRD-NAME\n");
    // A comment line is never cut.
    text = "*" + CStdString('x', 80) + "\n";
    producer.WrapLongLines(text);
    EXPECT_EQ(text, "*" + CStdString('x', 80) + "\n");
    // A literal fills its line to column 72 and goes on after a quote.
    const std::string literal = "'" + std::string(100, 'L') + " ''Q'' " + std::string(60, 'M') + "'";
    text = CStdString(("     DISPLAY " + literal + "\n").c_str());
    producer.WrapLongLines(text);
    const std::vector<std::string> lines = Lines(text.Str());
    ASSERT_GE(lines.size(), 3U);
    EXPECT_EQ(static_cast<int>(lines[0].size()), width);
    for (size_t i = 1; i < lines.size(); ++i)
    {
        EXPECT_EQ(lines[i].rfind("-       '", 0), 0U) << lines[i];
        if (i + 1 < lines.size())
        {
            EXPECT_EQ(static_cast<int>(lines[i].size()), width) << lines[i];
        }
    }
    EXPECT_EQ(JoinLiteral(lines), literal);
}

// A literal longer than nine lines and a word longer than a line: nothing
// is cut or lost; the word is reported.
TEST_F(CobolProducer, WhatCannotBeWrappedIsWrittenWholeAndReported)
{
    CMessages messages;
    CCobolProducer producer;
    const std::string literal = "'" + std::string(700, 'Z') + "'";
    CStdString text(("     DISPLAY " + literal + "\n").c_str());
    producer.WrapLongLines(text);
    const std::vector<std::string> lines = Lines(text.Str());
    EXPECT_GT(lines.size(), 10U);
    EXPECT_EQ(JoinLiteral(lines), literal);
    EXPECT_EQ(messages.All(), "");

    const std::string word(70, 'W');
    text = CStdString(("     MOVE " + word + " TO X\n").c_str());
    producer.WrapLongLines(text);
    EXPECT_EQ(text.Str(), "     MOVE\n     " + word + "\n        TO X\n");
    EXPECT_NE(messages.All().find("does not fit in a line"), std::string::npos) << messages.All();
}

// A doubled quote is never split between two lines.
TEST_F(CobolProducer, ADoubledQuoteStaysOnOneLine)
{
    CCobolProducer producer;
    const int width = CCobolProducer::LAST_CODE_COLUMN - CCobolProducer::INDICATOR_COLUMN + 1;
    // The quotes stand at columns 72 and 73 of the first line.
    const std::string head = "     DISPLAY '";
    std::string body(static_cast<size_t>(width) - head.size() - 1, 'A');
    body += "''" + std::string(70, 'B');
    const std::string literal = "'" + body + "'";
    CStdString text(("     DISPLAY " + literal + "\n").c_str());
    producer.WrapLongLines(text);
    const std::vector<std::string> lines = Lines(text.Str());
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(static_cast<int>(lines[0].size()), width);
    EXPECT_NE(lines[0].back(), '\'');
    EXPECT_EQ(JoinLiteral(lines), literal);
}

TEST_F(CobolProducer, CommentLinesStandAtTheirLevelAndKeepTheirText)
{
    CCobolProducer producer;
    EXPECT_EQ(producer.WriteCommentLine("* TEXT", 0), "* TEXT\n");
    EXPECT_EQ(producer.WriteCommentLine("*TEXT", 1), "*    TEXT\n");
    EXPECT_EQ(producer.WriteCommentLine("*TEXT   ", 2), "*       TEXT\n");
    // A long comment loses indentation blanks until it fits.
    const std::string long62(62, 'c');
    EXPECT_EQ(producer.WriteCommentLine(CStdString(("*" + long62).c_str()), 1).Str(), "*   " + long62 + "\n");
    // One longer than a line is kept whole, on lines of its own.
    const std::string long90(90, 'd');
    const CStdString both = producer.WriteCommentLine(CStdString(("*" + long90).c_str()), 1);
    EXPECT_EQ(both.Str(), "*" + long90.substr(0, 65) + "\n*" + long90.substr(65) + "\n");
}

// '|' marks an indent unit in writer text, never inside a literal or a
// comment.
TEST_F(CobolProducer, IndentMarkersLeaveLiteralsAndCommentsAlone)
{
    CCobolProducer producer;
    EXPECT_EQ(producer.ExpandIndentMarkers(" |A 'X|Y' \"|\" B|C\n*|D|E\n", 4),
              "         A 'X|Y' \"|\" B   C\n*    D|E\n");
    const SRoundTrip r = CRoundTrip::Run(Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n"
                                               " PROCEDURE DIVISION.\n     DISPLAY 'A|B' \"|\".\n"));
    ASSERT_EQ(r.strError, "");
    EXPECT_EQ(LinesWith(r.Program(), "DISPLAY"), std::vector<std::string>{"           DISPLAY 'A|B' \"|\"."});
    EXPECT_EQ(r.strSecond, r.strFirst);
}

// Parentheses where the grammar needs them to read the tree back, and
// nowhere else.
TEST_F(CobolProducer, ParenthesesFollowPrecedenceAndNesting)
{
    const struct
    {
        const char* source;
        const char* written;
    } cases[] = {
        {"COMPUTE X = (A + B) * C", "COMPUTE X = (A + B) * C"},
        {"COMPUTE X = A - (B - C) - D", "COMPUTE X = A - (B - C) - D"},
        {"COMPUTE X = A / (B * C) + A * B / C", "COMPUTE X = A / (B * C) + A * B / C"},
        {"COMPUTE X = A ** B ** C", "COMPUTE X = A ** B ** C"},
        {"COMPUTE X = (A ** B) ** C", "COMPUTE X = (A ** B) ** C"},
        {"COMPUTE X = - A ** 2 + (- A) ** 2 + A + -1", "COMPUTE X = - A ** 2 + (- A) ** 2 + A + -1"},
        {"IF NOT (A = 1 AND B = 2) CONTINUE END-IF", "IF NOT (A = 1 AND B = 2)"},
        {"IF (A = 1 OR B = 2) AND C = 3 CONTINUE END-IF", "IF (A = 1 OR B = 2) AND C = 3"},
        {"IF (A = 1 AND B = 2) AND C = 3 CONTINUE END-IF", "IF (A = 1 AND B = 2) AND C = 3"},
        {"IF A = 1 OR B = 2 OR C = 3 CONTINUE END-IF", "IF A = 1 OR B = 2 OR C = 3"},
        {"IF A = 1 OR (B = 2 OR C = 3) CONTINUE END-IF", "IF A = 1 OR (B = 2 OR C = 3)"},
        {"IF A = 1 OR 2 OR > 5 AND < 8 CONTINUE END-IF", "IF A = 1 OR 2 OR > 5 AND < 8"},
        {"IF A NOT > 1 AND B IS NOT NUMERIC CONTINUE END-IF", "IF A <= 1 AND B IS NOT NUMERIC"},
        {"IF T (I + 1, J) = W (1:L) CONTINUE END-IF", "IF T (I + 1, J) = W (1:L)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.source);
        const SRoundTrip r =
            CRoundTrip::Run(Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n PROCEDURE DIVISION.\n     " +
                                  std::string(c.source) + ".\n"));
        ASSERT_EQ(r.strError, "");
        EXPECT_EQ(r.strSecond, r.strFirst);
        EXPECT_EQ(LinesWith(r.Program(), c.written).size(), 1U) << r.Program();
    }
}

// A statement the producer does not know, an expression it cannot write and
// a broken condition stay in the text and are reported with the source file
// and line.
TEST_F(CobolProducer, WhatCannotBeWrittenStaysInTheTextAndIsReported)
{
    CCobolModel model;
    ASSERT_EQ(CRoundTrip::Model(Fixed(" IDENTIFICATION DIVISION.\n PROGRAM-ID. PROG.\n PROCEDURE DIVISION.\n"
                                      "     IF A = 1 CONTINUE END-IF.\n     COMPUTE C = B + 1.\n     EXIT.\n"),
                                model),
              "");
    const auto first = [&](const char* name) {
        for (int id = 0; id < model.GetObjectCount(); ++id)
            if (model.GetSymbolText(id) == name)
                return id;
        return -1;
    };
    // The condition loses an operand, the sum gets an unknown symbol, the
    // EXIT becomes a statement of no known kind.
    const int condition = first("expr::equal");
    model.DeleteObject(model.GetChild(condition, 1));
    model.SetSymbolByName(first("expr::add"), "widget", "");
    model.SetSymbolByName(first("stat::exit"), "stat", "frobnicate");
    CMessages messages;
    CCobolProducer producer;
    const std::string text = producer.ProduceObjectOf(model, model.GetRoot()).Str();
    EXPECT_EQ(LinesWith(text, "OrigCond: <<<non-binary").size(), 1U) << text;
    EXPECT_EQ(LinesWith(text, "IF Q7-BROKEN-CONDITION").size(), 1U) << text;
    EXPECT_EQ(LinesWith(text, "      *    COMPUTE C = <<<expression widget (line 5)>>>").size(), 1U) << text;
    EXPECT_EQ(LinesWith(text, "      *    <<<statement stat::frobnicate (line 6)>>>").size(), 1U) << text;
    const std::string all = messages.All();
    EXPECT_NE(all.find("PROG.cbl: line 4: the condition of an IF statement cannot be written"), std::string::npos)
        << all;
    EXPECT_NE(all.find("PROG.cbl: line 5: the statement stat::compute cannot be written"), std::string::npos) << all;
    EXPECT_NE(all.find("PROG.cbl: line 6: the statement stat::frobnicate cannot be written"), std::string::npos) << all;
}

// Every symbol the producer reads is a name of the COBOL vocabulary or one
// the COBOL grammar makes, and each stands in the list once.
TEST_F(CobolProducer, TheSymbolListNamesSymbolsTheModelCanHold)
{
    std::ifstream in(MIGRIX_GRAMMAR_DIR "/Cobol.bnf");
    const std::string grammar((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(grammar.empty());
    std::set<std::string> vocabulary;
    CStdArray<CStdString> names;
    CCobolModel().GetSymbolNames(names);
    for (const CStdString& name : names)
        vocabulary.insert(name.Str());
    std::set<std::string> seen;
    for (const char* name : SCobolProducerSymbols::GetNames())
    {
        EXPECT_TRUE(seen.insert(name).second) << name << " twice";
        const bool inGrammar = grammar.find(std::string(name) + "(") != std::string::npos ||
                               grammar.find("\"#" + std::string(name) + "\"") != std::string::npos ||
                               grammar.find(std::string(name) + "=") != std::string::npos ||
                               grammar.find("{" + std::string(name) + "}") != std::string::npos ||
                               grammar.find(", " + std::string(name) + ")") != std::string::npos;
        EXPECT_TRUE(vocabulary.count(name) > 0 || inGrammar) << name;
    }
}

TEST_F(CobolProducer, TheLanguageMakesTheProducer)
{
    CCobolLanguage language;
    CTorvaProducer* producer = language.CreateProducer();
    EXPECT_NE(dynamic_cast<CCobolProducer*>(producer), nullptr);
    language.DeleteProducer(producer);
}
