// The "CobolPre" grammar: golden trees of every node shape the COBOL
// preprocessor relies on (production/0.1 - Grammars/CobolPre.md).
#include "languages/cobol/CobolPreprocessor.h"
#include "parser/RumaParser.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

class CobolPreGrammar : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_parser = new CRumaParser();
        ASSERT_TRUE(s_parser->Load(MIGRIX_GRAMMAR_DIR "/CobolPre", false)) << s_parser->GetMessage().Str();
    }
    static void TearDownTestSuite()
    {
        delete s_parser;
        s_parser = nullptr;
    }
    // The dump of the tree, or "PARSE" when the text does not parse.
    static std::string Tree(const char* text)
    {
        if (!s_parser->Parse(CStdString(text)))
            return "PARSE";
        CRumaParseTree tree;
        s_parser->GetParseTree(tree);
        return tree.Dump(-1, 0).Str();
    }
    static CRumaParser* s_parser;
};

CRumaParser* CobolPreGrammar::s_parser = nullptr;

TEST_F(CobolPreGrammar, StatementShapes)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        // COPY with library, quoted name, extension, SUPPRESS.
        {" COPY ABC OF LIB.", "copy\n   COPY\n   file\n      ABC\n   OF\n   library\n      LIB\n   .\n"},
        {" copy 'abc' in lib.", "copy\n   copy\n   file\n      'abc'\n   in\n   library\n      lib\n   .\n"},
        {" COPY X-FORMAT.CPY.", "copy\n   COPY\n   file\n      X-FORMAT.CPY\n   .\n"},
        {" COPY A SUPPRESS.", "copy\n   COPY\n   file\n      A\n   SUPPRESS\n   .\n"},
        // REPLACING pairs: from-operand and to-operand as single tokens,
        // LEADING and TRAILING as a "type" child; commas are separators.
        {" COPY A REPLACING ==(TAG)== BY ==WS-ACCT==, LEADING ==XX-== BY ==YY-==.",
         "copy\n   COPY\n   file\n      A\n   REPLACING\n   replacing\n      ==(TAG)==\n      ==WS-ACCT==\n"
         "   replacing\n      ==XX-==\n      ==YY-==\n      type\n         LEADING\n   .\n"},
        {" COPY A REPLACING X BY 'Y' ==  == BY ====.",
         "copy\n   COPY\n   file\n      A\n   REPLACING\n   replacing\n      X\n      'Y'\n"
         "   replacing\n      ==  ==\n      ====\n   .\n"},
        // REPLACE with pairs and REPLACE OFF.
        {" REPLACE ==A== BY ==B==.", "replace\n   REPLACE\n   replacing\n      ==A==\n      ==B==\n   .\n"},
        {" REPLACE OFF.", "replace\n   REPLACE\n   OFF\n   .\n"},
        // EXEC SQL INCLUDE is a "copy" node, with or without period.
        {" EXEC SQL\n INCLUDE DCLCUST END-EXEC.",
         "copy\n   EXEC SQL\n INCLUDE\n   file\n      DCLCUST\n   END-EXEC\n   .\n"},
        {" EXEC SQL INCLUDE SQLCA END-EXEC", "copy\n   EXEC SQL INCLUDE\n   file\n      SQLCA\n   END-EXEC\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tree(c.text), c.tree);
    }
}

TEST_F(CobolPreGrammar, CopyInCommentsLiteralsAndPseudoTextIsNoStatement)
{
    struct Case
    {
        const char* text;
        const char* tree;
    } cases[] = {
        {"*COPY A.\n MOVE B.", "MOVE\nB\n.\n"},
        {" MOVE 'COPY A.' TO B.", "MOVE\n'COPY A.'\nTO\nB\n.\n"},
        {" MOVE \"COPY A.", "MOVE\n\"COPY A.\n"},
        {"D    COPY A.\n/ COPY B.", ""},
        {" MOVE COPYBOOK TO COPY-X.", "MOVE\nCOPYBOOK\nTO\nCOPY-X\n.\n"},
        {" EXEC SQL SELECT A INTO :B END-EXEC.", "EXEC\nSQL\nSELECT\nA\nINTO\n:\nB\nEND-EXEC\n.\n"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Tree(c.text), c.tree);
    }
}

TEST_F(CobolPreGrammar, UnfinishedStatementsDoNotParse)
{
    for (const char* text : {" COPY A", " COPY A REPLACING X.", " REPLACE ==A== BY.", " COPY A OF."})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(Tree(text), "PARSE");
    }
}

// The preprocessor parses only the lines that can hold a statement, the
// others blanked or left out: every statement must come out exactly as from
// the whole text, at its place in the text.
TEST_F(CobolPreGrammar, StatementWindowsKeepEveryStatementWhole)
{
    // The statement nodes (with their subtrees) of a parse, one dump; place
    // turns an offset of the parsed text into one of the whole text.
    auto statements = [](const std::string& text, const std::function<size_t(size_t)>& place = nullptr) {
        if (!s_parser->Parse(CStdString(text.c_str())))
            return std::string("PARSE");
        CRumaParseTree tree;
        s_parser->GetParseTree(tree);
        std::string out;
        for (int n = tree.GetRoot(); n != -1; n = tree.NextSibling(n))
        {
            const size_t offset = static_cast<size_t>(tree.GetNodeOffset(n));
            if (tree.GetNode(n).item.iName >= 0)
                out += std::to_string(place ? place(offset) : offset) + "+" + std::to_string(tree.GetNodeLength(n)) +
                       " " + tree.Dump(n, 0).Str().substr(0, tree.Dump(n, 0).Str().find('\n') + 1);
        }
        return out;
    };
    const char* cases[] = {
        " MOVE A TO B.\n COPY A\n   REPLACING ==X. Y== BY ==Z==\n   ==P== BY 'Q.R'.\n MOVE C TO D.\n",
        " COPY X-FORMAT.CPY\n   REPLACING A BY B.\n MOVE 1.5 TO X.\n",
        " MOVE A TO B.\n EXEC\n SQL\n INCLUDE DCL\n END-EXEC\n .\n MOVE C TO D.\n",
        " EXEC SQL SELECT A INTO :B FROM T WHERE C = 'X.' END-EXEC.\n COPY B.\n",
        " REPLACE ==A==\n*COMMENT. LINE\n BY ==B==.\n MOVE A TO B.\n REPLACE OFF.\n",
        " MOVE 'COPY A' TO B.\n MOVE A TO B.\n",
        " COPY A.\n COPY B. MOVE X TO Y. COPY C\n .\n",
        // Keywords only as whole words: inside, at the end of or after another word.
        " MOVE XCOPY TO COPY-A RE-EXEC.\n MOVE A TO REPLACED. CREPLACE COPY B.\n",
        // Padded lines: keywords after long runs of blanks.
        " MOVE A TO B.                      \n                   COPY A.        \n                REPLACE OFF.\n",
        // Keywords in either case, and words that hold a keyword without being one.
        " move a to b. copy x.\n   xxxxxxxxcopy y.\n  zzzz Replace ==A== BY ==B==.\n 12345 eXeC SQL\n"
        " INCLUDE D END-EXEC.\n 12345 COPY W.\n ABCDEFGHI-COPY ABCDEFGHIJCOPY 12345678COPY Z.\n",
        // A statement window that reaches the end of the text.
        " COPY A\n REPLACING ==.\n",
        "",
    };
    for (const char* text : cases)
    {
        SCOPED_TRACE(text);
        std::string masked;
        CCobolPreprocessor::MaskForStatements(text, masked);
        ASSERT_EQ(masked.size(), std::string(text).size());
        EXPECT_EQ(statements(masked), statements(text));
        // The window lines alone, each run of them at its start in the text.
        std::string compact;
        std::vector<std::pair<size_t, size_t>> runs;
        if (!CCobolPreprocessor::CompactForStatements(text, compact, runs))
            continue;
        const auto place = [&runs](size_t offset) {
            size_t at = 0;
            for (const auto& run : runs)
                at = run.first <= offset ? run.second + (offset - run.first) : at;
            return at;
        };
        EXPECT_EQ(statements(compact, place), statements(text));
    }
    // Runs of consecutive window lines; the lines between them left out.
    std::string compact;
    std::vector<std::pair<size_t, size_t>> runs;
    EXPECT_TRUE(CCobolPreprocessor::CompactForStatements(" COPY A.\n MOVE B.\n COPY C\n  X.\n COPY D.\n MOVE E.",
                                                         compact, runs));
    EXPECT_EQ(compact, " COPY A.\n COPY C\n  X.\n COPY D.\n");
    EXPECT_EQ(runs, (std::vector<std::pair<size_t, size_t>>{{0, 0}, {9, 18}}));
    // Lines without a statement are blanked, their line breaks kept.
    std::string masked;
    size_t keptEnd = 99;
    EXPECT_TRUE(CCobolPreprocessor::MaskForStatements(" MOVE A.\n COPY B.\n MOVE C.", masked, &keptEnd));
    EXPECT_EQ(masked, "        \n COPY B.\n        ");
    EXPECT_EQ(keptEnd, 17u); // the line break of the COPY line
    EXPECT_TRUE(CCobolPreprocessor::MaskForStatements(" MOVE A.\n COPY B.", masked, &keptEnd));
    EXPECT_EQ(keptEnd, 17u); // the text's end
    EXPECT_FALSE(CCobolPreprocessor::MaskForStatements(" MOVE COPYBOOK.", masked, &keptEnd));
    EXPECT_EQ(keptEnd, 0u);
}

} // namespace
