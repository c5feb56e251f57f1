// Replacement pairs: tokens of the from-operand, token-by-token matching
// with separators of any kind, and the replacement pass over a text and its
// index map (earlier pair wins, no re-scan, whole text and region).
#include "CobolTestUtil.h"

#include "languages/cobol/CobolReplacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using cobol_test::MapIsSound;

CCobolReplacement Pair(const char* from, const char* to, int mode = COBOL_MATCH_TOKENS)
{
    CCobolReplacement pair;
    pair.SetMode(mode);
    pair.Set(from, to);
    return pair;
}

std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> out;
    CStdString token;
    for (int p = 0; CCobolReplacement::NextToken(CStdString(text.c_str()), p, token); p += token.GetLength())
        out.push_back(token.Str());
    return out;
}

TEST(CobolReplacement, TextsAreCutIntoTokensOfEachKind)
{
    EXPECT_EQ(Tokens("move 'a b' TO x-1.\n*note\n (c)"),
              (std::vector<std::string>{"MOVE", " ", "'A B'", " ", "TO", " ", "X-1", ".", "        ", "(", "C", ")"}));
    EXPECT_EQ(Tokens("\"open"), (std::vector<std::string>{"\"OPEN"})); // unterminated literal
    EXPECT_EQ(Tokens("a_b#"), (std::vector<std::string>{"A", "_", "B", "#"}));
    EXPECT_EQ(Tokens(""), std::vector<std::string>());
    EXPECT_TRUE(CCobolReplacement::IsSeparatorStart(CStdString("a\nb"), 2));
    EXPECT_FALSE(CCobolReplacement::IsSeparatorStart(CStdString("ab"), 1));
    EXPECT_FALSE(CCobolReplacement::IsSeparatorStart(CStdString("ab"), 5));

    const CCobolReplacement pair = Pair("==  MOVE   A ==", "==   B C  ==");
    EXPECT_EQ(pair.astrFromTokens.GetSize(), 3);
    EXPECT_EQ(pair.strTo, CStdString("B C  ")); // leading blanks go, trailing ones stay
    EXPECT_EQ(Pair("A", "\"x\"").strTo, CStdString("\"x\""));
    EXPECT_EQ(Pair("====", "====").astrFromTokens.GetSize(), 0);
}

TEST(CobolReplacement, FindMatchesTokenByToken)
{
    struct Case
    {
        const char* from;
        const char* text;
        int position; // -1: no match
        int length;
    } cases[] = {
        // Separators of any length, line breaks and whole comment lines match each other.
        {"==MOVE  A==", "X MOVE A.", 2, 6},
        {"==MOVE  A==", "X MOVE\n*comment\n A.", 2, 16},
        // Case does not matter, inside literals neither.
        {"==move 'ab'==", "MOVE 'AB' TO X", 0, 9},
        {"==MOVE 'AB'==", "move 'ab' to x", 0, 9},
        // Whole tokens only.
        {"AB", "XAB ABC AB-C", -1, 0},
        {"AB", "XAB AB.", 4, 2},
        // After a partial match fails, the failing token starts again.
        {"==A B C==", "A A B C", 2, 5},
        {"==A B C==", "A B A B C", 4, 5},
        {"==A A B==", "A A A B", -1, 0},
        // Pseudo-text with parentheses: the tag is found inside a name.
        {"==(TAG)==", "WS-(TAG)-NAME", 3, 5},
        // An empty from-operand never matches.
        {"====", "A B", -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " in '" << c.text << "'");
        int position = 0;
        int length = 0;
        EXPECT_EQ(Pair(c.from, "==X==").Find(CStdString(c.text), 0, position, length), c.position != -1);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(length, c.length);
    }
}

TEST(CobolReplacement, LeadingAndTrailingReplacePartOfAWord)
{
    int position = 0;
    int length = 0;
    EXPECT_TRUE(Pair("==XX-==", "==YY-==", COBOL_MATCH_LEADING).Find(CStdString("MOVE XX-NAME"), 0, position, length));
    EXPECT_EQ(position, 5);
    EXPECT_EQ(length, 3);
    EXPECT_TRUE(
        Pair("==-IN==", "==-OUT==", COBOL_MATCH_TRAILING).Find(CStdString("REC-IN A-IN-B"), 0, position, length));
    EXPECT_EQ(position, 3);
    EXPECT_FALSE(Pair("==XX-==", "==YY-==", COBOL_MATCH_LEADING).Find(CStdString("A-XX-B"), 0, position, length));
}

// A search passes over lines where no match can begin; literals that run
// over lines, comment lines, first characters split by a line break and
// partial-word pairs still read as the token walk reads them.
TEST(CobolReplacement, FindOverManyLinesKeepsTheTokensOfEachLine)
{
    struct Case
    {
        const char* from;
        int mode;
        const char* text;
        int position; // -1: no match
        int length;
    } cases[] = {
        {"OLD-VALUE", COBOL_MATCH_TOKENS, "MOVE A TO B.\n MOVE 'X\n OLD-VALUE' TO Y\n OLD-VALUE.", 40, 9},
        {"OLD-VALUE", COBOL_MATCH_TOKENS, " A\n*OLD-VALUE\n OLD-VALUE", 15, 9},
        {"OLD-VALUE", COBOL_MATCH_TOKENS, " A\n B\n C", -1, 0},
        // Long runs of blanks, as fixed-format lines have them.
        {"OLD-VALUE", COBOL_MATCH_TOKENS, " A                   \n                  OLD-VALUE", 40, 9},
        {"OLD-VALUE", COBOL_MATCH_TOKENS, " A          'B             \n OLD-VALUE'  OLD-VALUE", 41, 9},
        {"==A B==", COBOL_MATCH_TOKENS, "X\n C\n A\n B", 6, 4},
        {"AB", COBOL_MATCH_TOKENS, "XA\n B AB", 6, 2},
        {"AB", COBOL_MATCH_TOKENS, "XA\nB AB", -1, 0}, // a line led by B is a comment line
        {"=='A B'==", COBOL_MATCH_TOKENS, "X\n MOVE 'a b' TO Y", 8, 5},
        {"==XX-==", COBOL_MATCH_LEADING, "A\n 'XX-A\n B' XX-NAME", 13, 3},
        {"==-IN==", COBOL_MATCH_TRAILING, "A-B\n C\n REC-IN", 11, 3},
        {"==-IN==", COBOL_MATCH_TRAILING, "A-B\n C\n 'REC-IN'", -1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.from << " in '" << c.text << "'");
        int position = 0;
        int length = 0;
        EXPECT_EQ(Pair(c.from, "==X==", c.mode).Find(CStdString(c.text), 0, position, length), c.position != -1);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(length, c.length);
    }
}

// The pass over a text with its map.
class ReplacementPass : public ::testing::Test
{
protected:
    std::string Apply(const std::string& text, const std::vector<CCobolReplacement>& pairs, int start = 0, int end = -1)
    {
        map.SetBasePath(dir.Base());
        EXPECT_EQ(map.Create(CStdPath(CStdString(dir.File("prog.cbl"))), text.c_str()), "");
        CStdString work(text.c_str());
        CCobolReplacementArray list;
        for (const CCobolReplacement& pair : pairs)
            list.Add(pair);
        newEnd = pre.ApplyReplacements(map, work, list, start, end == -1 ? work.GetLength() : end);
        EXPECT_EQ(work.Str(), map.GetExpText().Str());
        EXPECT_TRUE(MapIsSound(map));
        return work.Str();
    }
    // Top-level node types of the map.
    std::vector<int> TopTypes()
    {
        std::vector<int> types;
        const CQuarnIndexMapTree& tree = map.GetTree();
        for (int n = tree.FirstChild(map.GetRootNode()); n != -1; n = tree.NextSibling(n))
            types.push_back(map.GetNode(n).iType);
        return types;
    }

    quarn_test::TempDir dir;
    CQuarnIndexMap map;
    CCobolPreprocessor pre;
    int newEnd = 0;
};

TEST_F(ReplacementPass, EarlierPairWinsAndReplacedTextIsNotSearchedAgain)
{
    EXPECT_EQ(Apply("A B", {Pair("A", "X"), Pair("==A B==", "Y")}), "X B");
    EXPECT_EQ(Apply("A B", {Pair("==A B==", "Y"), Pair("A", "X")}), "Y");
    EXPECT_EQ(Apply("A A", {Pair("A", "==A A==")}), "A A A A");
    // The nearest match wins whatever the order.
    EXPECT_EQ(Apply("B A B", {Pair("A", "X"), Pair("B", "Y")}), "Y X Y");
    // A pair whose pending match was overlapped finds the next one.
    EXPECT_EQ(Apply("A B C B", {Pair("==A B==", "Q"), Pair("==B==", "Z")}), "Q C Z");
    EXPECT_EQ(newEnd, 5);
}

TEST_F(ReplacementPass, WholeTextRecordsEachMatchAndEmptyPseudoTextDeletes)
{
    EXPECT_EQ(Apply("MOVE TAG TO TAG.", {Pair("TAG", "==WS-ACCT==")}), "MOVE WS-ACCT TO WS-ACCT.");
    EXPECT_EQ(TopTypes(), (std::vector<int>{QUARN_NODE_NORMAL, QUARN_NODE_REPLACED, QUARN_NODE_NORMAL,
                                            QUARN_NODE_REPLACED, QUARN_NODE_NORMAL}));
    EXPECT_EQ(Apply("A DEBUG B DEBUG", {Pair("DEBUG", "====")}), "A  B ");
    EXPECT_EQ(TopTypes(),
              (std::vector<int>{QUARN_NODE_NORMAL, QUARN_NODE_DELETED, QUARN_NODE_NORMAL, QUARN_NODE_DELETED}));
}

TEST_F(ReplacementPass, ARegionRecordsEachMatchAndEndsWhereItSays)
{
    // Each match on its own, so that the text between keeps its source.
    EXPECT_EQ(Apply("A X A X A", {Pair("A", "BB")}, 2, 7), "A X BB X A");
    EXPECT_EQ(newEnd, 8);
    EXPECT_EQ(TopTypes(), (std::vector<int>{QUARN_NODE_NORMAL, QUARN_NODE_REPLACED, QUARN_NODE_NORMAL}));
    EXPECT_EQ(Apply("A X A X A", {Pair("X", "YY")}, 1, 9), "A YY A YY A");
    EXPECT_EQ(newEnd, 11);
    EXPECT_EQ(TopTypes(), (std::vector<int>{QUARN_NODE_NORMAL, QUARN_NODE_REPLACED, QUARN_NODE_NORMAL,
                                            QUARN_NODE_REPLACED, QUARN_NODE_NORMAL}));
    // A region that matches nothing stays as it was.
    EXPECT_EQ(Apply("A X A", {Pair("Q", "BB")}, 1, 4), "A X A");
    EXPECT_EQ(TopTypes(), std::vector<int>{QUARN_NODE_NORMAL});
    // A match cut by the region's end is no match.
    EXPECT_EQ(Apply("A B A B", {Pair("==A B==", "C")}, 0, 6), "C A B");
    EXPECT_EQ(Apply("A X A", {Pair("X", "====")}, 2, 3), "A  A");
    EXPECT_EQ(TopTypes(), (std::vector<int>{QUARN_NODE_NORMAL, QUARN_NODE_DELETED, QUARN_NODE_NORMAL}));
}

TEST_F(ReplacementPass, AMatchAfterAReplacedLineBreakSeesTheNewLineStart)
{
    // "*X" after a replacement that ends the line starts a comment line,
    // which is a separator: the pair "Y B" matches across it.
    EXPECT_EQ(Apply("A *X B", {Pair("A", "==Y\n==")}), "Y\n *X B");
}

} // namespace
