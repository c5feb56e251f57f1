// Replacement pairs: the six match modes and applying pairs to a map.
#include "QuarnTestUtil.h"

#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnReplacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using quarn_test::EveryPositionMapped;
using quarn_test::TempDir;

namespace {

// Every test gets its own directory and its own map from this fixture. Create may be called
// repeatedly in one test and starts the same map again with new text.
class ReplacementTest : public ::testing::Test
{
protected:
    void SetUp() override { map.SetBasePath(dir.Base()); }
    // A failed ASSERT here leaves just this helper, not the calling test, which would go on with
    // the map as it is.
    void Create(const char* text, int mode = 1)
    {
        ASSERT_EQ(map.Create(CStdPath("prog.cbl"), text), "");
        map.SetEditMode(mode);
    }
    // Several pieces in from form one search text, while to is a single piece. An empty string for
    // to means replacing by nothing; a null pointer leaves the list of replacement pieces empty.
    // The offset -1 goes with the replacement piece.
    static CQuarnReplacement Pair(const std::vector<const char*>& from, const char* to, int mode = 0)
    {
        CStdArray<CStdString> pieces;
        for (const char* p : from)
            pieces.Add(p);
        CStdArray<CStdString> tos;
        CStdArray<int> offsets;
        if (to != nullptr)
        {
            tos.Add(to);
            offsets.Add(-1);
        }
        CQuarnReplacement pair;
        pair.SetPairs(pieces, tos, "prog.cbl", offsets);
        pair.SetMatchMode(mode);
        return pair;
    }
    std::string Text() { return map.GetExpText().Str(); }

    TempDir dir;
    CQuarnIndexMap map;
};

} // namespace

TEST_F(ReplacementTest, PairArraysRelocateByMovingTheirPieces)
{
    CQuarnReplacementArray pairs;
    pairs.Add(Pair({"OLD", "NAME"}, "NEW"));
    // The address of the first pair's pieces is remembered before the array grows. If growing
    // copied the pairs instead of moving them, the pieces would end up at another address. The
    // move constructor is held to the same rule, and pairs[0] is not used after it.
    const CStdString* pieces = pairs[0].astrFrom.GetData();
    for (int i = 0; i < 100; ++i) // several block replacements
        pairs.Add(Pair({"A"}, "B"));
    EXPECT_EQ(pairs[0].astrFrom.GetData(), pieces);
    EXPECT_EQ(pairs[0].GetToText().Str(), "NEW");
    CQuarnReplacement taken(std::move(pairs[0]));
    EXPECT_EQ(taken.astrFrom.GetData(), pieces);
    EXPECT_EQ(taken.astrFrom.GetSize(), 2);
}

TEST_F(ReplacementTest, SixMatchModes)
{
    // The position is where the match is tried, and there is no search. In the long pseudo-text
    // row the match takes one blank, "A", the run of five blanks, tab and line break, "B", and one
    // blank of the two that follow: 1 + 1 + 5 + 1 + 1 = 9.
    struct Case
    {
        const char* text;
        std::vector<const char*> pieces;
        int mode;
        int position;
        int length; // -1: no match
    } cases[] = {
        // plain, without letter case
        {"hello WORLD", {"world"}, QUARN_MATCH_PLAIN, 6, 5},
        {"hello World", {"WORLD"}, QUARN_MATCH_PLAIN, 6, 5},
        {"hello WORLD", {"world"}, QUARN_MATCH_PLAIN, 5, -1},
        {"ab", {"abc"}, QUARN_MATCH_PLAIN, 0, -1},
        // pseudo-text: inner blank pieces take a run, outer ones one blank
        {"x A \t\n  B  y", {" ", "A", " ", "B", " "}, QUARN_MATCH_PSEUDO_TEXT, 1, 9},
        {"AB", {"A", " ", "B"}, QUARN_MATCH_PSEUDO_TEXT, 0, 2},
        {"A B", {"A", " ", "B", " "}, QUARN_MATCH_PSEUDO_TEXT, 0, -1}, // no character left for the last blank
        // blank-delimited
        {"a X b", {"X"}, QUARN_MATCH_BLANK_DELIMITED, 2, 1},
        {"X", {"X"}, QUARN_MATCH_BLANK_DELIMITED, 0, 1},
        {"(X)", {"X"}, QUARN_MATCH_BLANK_DELIMITED, 1, -1},
        // delimited
        {"(X)", {"X"}, QUARN_MATCH_DELIMITED, 1, 1},
        {" X\n", {"X"}, QUARN_MATCH_DELIMITED, 1, 1},
        {"AX", {"X"}, QUARN_MATCH_DELIMITED, 1, -1},
        {"XA", {"X"}, QUARN_MATCH_DELIMITED, 0, -1},
        // leading
        {" ABC", {"AB"}, QUARN_MATCH_LEADING, 1, 2},
        {"XABC", {"AB"}, QUARN_MATCH_LEADING, 1, -1},
        // trailing
        {"ABC ", {"BC"}, QUARN_MATCH_TRAILING, 1, 2},
        {"ABC", {"BC"}, QUARN_MATCH_TRAILING, 1, 2},
        {"ABCD", {"BC"}, QUARN_MATCH_TRAILING, 1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "' mode " << c.mode << " at " << c.position);
        Create(c.text);
        const CQuarnReplacement pair = Pair(c.pieces, "", c.mode);
        // Starts at a value that no row expects, so a match that forgets to set the length is
        // noticed.
        int length = -7;
        EXPECT_EQ(map.MatchReplacement(pair, c.position, length, false), c.length >= 0);
        if (c.length >= 0)
        {
            EXPECT_EQ(length, c.length);
        }
    }
    Create("hello World");
    CQuarnReplacement exact = Pair({"WORLD"}, "");
    exact.bMatchCase = true;
    int length = 0;
    EXPECT_FALSE(map.MatchReplacement(exact, 6, length, false));
    // The search starts at 5, behind the "o" at 4, and so finds the one at 7. A pair without
    // source pieces matches at any valid position with length 0, and a negative position is
    // refused.
    EXPECT_EQ(map.FindReplacementMatch(Pair({"o"}, ""), 5, length, false), 7);
    EXPECT_EQ(length, 1);
    EXPECT_EQ(map.FindReplacementMatch(Pair({"q"}, ""), 0, length, false), -1);
    EXPECT_TRUE(map.MatchReplacement(Pair({}, "x"), 3, length, false));
    EXPECT_EQ(length, 0);
    EXPECT_FALSE(map.MatchReplacement(Pair({"h"}, ""), -1, length, false));
}

TEST_F(ReplacementTest, ExplicitPositionsAndScans)
{
    Create("abcdef ZZ xy");
    // Tried only at the listed positions; 5 does not match.
    CQuarnReplacement pair;
    CStdArray<int> positions;
    positions.Add(5);
    positions.Add(7);
    pair.SetSourceAt(positions, "ZZ");
    EXPECT_EQ(map.ApplyReplacement(pair, false, "prog.cbl"), 1);
    EXPECT_EQ(Text(), "abcdef  xy");

    // No source pieces: an insertion at every position of the range.
    CQuarnReplacement insert = Pair({}, "-");
    // The range is half open and counts source characters: insertions go before 2, 3 and 4, not
    // before 5. Text inserted earlier does not shift the later positions.
    insert.SetRange(2, 5);
    EXPECT_EQ(map.ApplyReplacement(insert, false, "prog.cbl"), 3);
    EXPECT_EQ(Text(), "ab-c-d-ef  xy");

    // A line break at one position.
    CQuarnReplacement lineBreak;
    // Position 10 is the "x" of the original source, although the earlier edits have moved it in
    // the expanded text.
    lineBreak.SetInsertAt(10, "\n", "prog.cbl", -1);
    EXPECT_EQ(map.ApplyReplacement(lineBreak, false, "prog.cbl"), 1);
    EXPECT_EQ(Text(), "ab-c-d-ef  \nxy");

    CQuarnReplacement nowhere = Pair({"x"}, "y");
    // A range that allows no match gives 0, which is no error. It differs from the -1 for a path
    // that the map does not hold.
    nowhere.SetRange(-1, 0);
    EXPECT_EQ(map.ApplyReplacement(nowhere, false, "prog.cbl"), 0);
    // A path the map does not hold is refused before matching.
    EXPECT_EQ(map.ApplyReplacement(nowhere, false, "other.cbl"), -1);
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
}

TEST_F(ReplacementTest, ScanReplacesEveryMatchWithoutLetterCase)
{
    Create("MOVE a TO b. move A to B.");
    CQuarnReplacement pair = Pair({"a"}, "alpha", QUARN_MATCH_DELIMITED);
    EXPECT_EQ(map.ApplyReplacement(pair, false, "prog.cbl"), 2);
    EXPECT_EQ(Text(), "MOVE alpha TO b. move alpha to B.");
    CQuarnReplacementArray pairs;
    pairs.Add(Pair({"b"}, "beta", QUARN_MATCH_DELIMITED));
    pairs.Add(Pair({"MOVE"}, ""));
    // The return value is the sum over the list: two for "b" and two for "MOVE".
    EXPECT_EQ(map.ApplyReplacements(pairs, false, "prog.cbl"), 4);
    EXPECT_EQ(Text(), " alpha TO beta.  alpha to beta.");
    // A failing pair stops the list.
    pairs.RemoveAll();
    pairs.Add(Pair({"TO"}, "INTO"));
    CQuarnReplacement mapAtEmpty;
    mapAtEmpty.SetMapAt(0, &map);
    pairs.Add(mapAtEmpty);
    pairs.Add(Pair({"to"}, "x"));
    // The first pair has already changed both places when the second fails, because an empty match
    // cannot take a map. The call returns -1 and not the count so far, the changes of the first
    // pair stay, and the third pair is not tried.
    EXPECT_EQ(map.ApplyReplacements(pairs, false, "prog.cbl"), -1);
    EXPECT_EQ(Text(), " alpha INTO beta.  alpha INTO beta.");
    EXPECT_EQ(map.CheckConsistency(), "");
}

TEST_F(ReplacementTest, RefusedReplacementFailsInEveryEditMode)
{
    for (int mode = 0; mode <= 2; ++mode)
    {
        SCOPED_TRACE(mode);
        Create("abcdef", mode);
        // Removes "cde" as one node. The text "de" is its second part, so replacing it would mean
        // cutting the node.
        ASSERT_TRUE(map.DeleteSrc(2, 3));
        // Matching reads the source text, where "de" still stands; its range
        // cuts the deleted node, which the replacement refuses: the pair is
        // not counted as applied, whatever the mode.
        CQuarnReplacement pair = Pair({"de"}, "XY");
        EXPECT_EQ(map.ApplyReplacement(pair, false, "prog.cbl"), -1);
        EXPECT_EQ(Text(), "abf");
        // The replacement text was entered in the map as a resource before the edit was refused,
        // and it stays there. A refusal therefore leaves the expanded text alone, but not the list
        // of resources.
        EXPECT_NE(map.FindTextResource("XY"), -1);
    }
}

TEST_F(ReplacementTest, ReplacementByAMap)
{
    Create("A COPY M. B");
    CQuarnIndexMap member;
    member.SetBasePath(dir.Base());
    ASSERT_EQ(member.Create(CStdPath("m.cpy"), "MEMBER"), "");
    CQuarnReplacement pair;
    pair.SetSourceMapAt(2, "COPY M.", &member);
    EXPECT_EQ(map.ApplyReplacement(pair, false, "prog.cbl"), 1);
    EXPECT_EQ(Text(), "A MEMBER B");
    // An empty match cannot be replaced by a map.
    CQuarnReplacement empty;
    empty.SetMapAt(0, &member);
    EXPECT_EQ(map.ApplyReplacement(empty, false, "prog.cbl"), -1);
    int change = 0;
    EXPECT_FALSE(map.ApplyReplacementAt(empty, 0, 0, false, change));
    // The position and length given here take the place of those in the pair, which was set up for
    // position 2. One character gives way to the six of "MEMBER", so the change in length is 5.
    EXPECT_TRUE(map.ApplyReplacementAt(pair, 0, 1, false, change));
    EXPECT_EQ(change, 5);
    EXPECT_EQ(Text(), "MEMBER MEMBER B");
    EXPECT_TRUE(EveryPositionMapped(map));
}

TEST_F(ReplacementTest, EmptyMatchesOfBlankPiecesEnd)
{
    // A blank piece matches nothing at a non-blank character; the scan must
    // still move on instead of inserting at the same place for ever.
    Create("ab cd");
    CQuarnReplacement pair = Pair({" "}, "+", QUARN_MATCH_PSEUDO_TEXT);
    // Each of the five characters yields one match. At "a", "b", "c" and "d" it is empty and puts
    // a "+" in front; at the blank it takes the blank itself, hence the two "+" in the middle.
    EXPECT_EQ(map.ApplyReplacement(pair, false, "prog.cbl"), 5);
    EXPECT_EQ(Text(), "+a+b++c+d");
    EXPECT_EQ(map.CheckConsistency(), "");
}

TEST_F(ReplacementTest, ExpandedModeFollowsTheShiftingText)
{
    Create("abcabc");
    CQuarnReplacement pair = Pair({"b"}, "XY");
    pair.SetRange(0, 6);
    EXPECT_EQ(map.ApplyReplacement(pair, true, ""), 2);
    EXPECT_EQ(Text(), "aXYcaXYc");
    // With true as second argument, positions count in the expanded text and the range grows with
    // it. Each of the two replacements adds one character, so the end moves from 6 to 8 and the
    // pair itself is updated.
    EXPECT_EQ(pair.iEnd, 8);
    // Insertions at each position of a range do not run away.
    CQuarnReplacement insert = Pair({}, "-");
    insert.SetRange(1, 3);
    // The two positions are those of "X" and "Y" before the call. Each gets one insertion, and the
    // inserted "-" is not visited in turn.
    EXPECT_EQ(map.ApplyReplacement(insert, true, ""), 2);
    EXPECT_EQ(Text(), "a-X-YcaXYc");
    EXPECT_EQ(map.CheckConsistency(), "");
    EXPECT_TRUE(EveryPositionMapped(map));
}

TEST(QuarnReplacement, SettersResetTheRecord)
{
    CQuarnReplacement pair;
    // Fills the record with values other than the defaults, so that the checks after SetInsertAt
    // can show that nothing of the former pair, its mode, its range or its mark survives.
    pair.SetPair("from", "to", "origin", 7);
    pair.SetMatchMode(3);
    pair.SetRange(4, 9);
    pair.bAuxMark = true;
    EXPECT_EQ(pair.GetToLength(), 2);
    pair.SetInsertAt(5, "\n", "o2", -1);
    EXPECT_EQ(pair.iMatchMode, 0);
    EXPECT_EQ(pair.iStart, 0);
    EXPECT_EQ(pair.iEnd, 0);
    EXPECT_FALSE(pair.bAuxMark);
    EXPECT_TRUE(pair.astrFrom.IsEmpty());
    ASSERT_EQ(pair.aiPositions.GetSize(), 1);
    EXPECT_EQ(pair.aiPositions[0], 5);
    EXPECT_EQ(pair.strOrigin, "o2");
    EXPECT_EQ(pair.GetToText(), "\n");
    CQuarnReplacement copy(pair);
    EXPECT_EQ(copy.aiToOffsets[0], -1);
    EXPECT_EQ(copy.pMap, nullptr);
}
