// The metrics engine's vocabulary: line kinds, rule comments, lines of a
// text, and the Halstead and knot-count formulas on the cases that define
// them, empty and very large ones included.
#include "database/DbMetricsEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

namespace {

TEST(DbMetricsLinesTest, ALineChangesKindByTheTokensThatCoverIt)
{
    struct SCase
    {
        int nOld;
        bool bComment;
        int nNew;
    };
    const SCase cases[] = {
        {DB_LINE_BLANK, false, DB_LINE_CODE},
        {DB_LINE_BLANK, true, DB_LINE_COMMENT},
        {DB_LINE_CODE, false, DB_LINE_CODE},
        {DB_LINE_CODE, true, DB_LINE_CODE_COMMENT},
        {DB_LINE_CODE_COMMENT, false, DB_LINE_CODE},
        {DB_LINE_CODE_COMMENT, true, DB_LINE_COMMENT},
        {DB_LINE_COMMENT, false, DB_LINE_CODE_COMMENT},
        {DB_LINE_COMMENT, true, DB_LINE_COMMENT},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(CDbMetricsEngine::NextLineKind(c.nOld, c.bComment), c.nNew) << c.nOld << " " << c.bComment;
    // Code, a trailing comment, then code again on one line.
    int nKind = DB_LINE_BLANK;
    for (bool bComment : {false, true, false})
        nKind = CDbMetricsEngine::NextLineKind(nKind, bComment);
    EXPECT_EQ(nKind, DB_LINE_CODE);
}

TEST(DbMetricsLinesTest, RulesAndWhiteSpaceAreNoComment)
{
    for (const char* pszRule : {"*-----------", "      *", "' /* */ '", "\r\n      ", ""})
        EXPECT_TRUE(CDbMetricsEngine::IsRuleComment(CStdString(pszRule))) << pszRule;
    for (const char* pszText : {"* SHARED COMMENT", "*-- x --", "// TODO"})
        EXPECT_FALSE(CDbMetricsEngine::IsRuleComment(CStdString(pszText))) << pszText;
}

TEST(DbMetricsLinesTest, ATextEndingWithALineFeedHasAnEmptyLastLine)
{
    using CLines = std::vector<std::pair<int, int>>;
    EXPECT_EQ(CDbMetricsEngine::CutLines(CStdString("ab\ncd\n")), (CLines{{0, 2}, {3, 5}, {6, 6}}));
    EXPECT_EQ(CDbMetricsEngine::CutLines(CStdString("ab")), (CLines{{0, 2}}));
    EXPECT_EQ(CDbMetricsEngine::CutLines(CStdString("")), (CLines{{0, 0}}));
}

TEST(DbMetricsFormulaTest, HalsteadIsDefinedForEveryUnit)
{
    // 4 operators of 3 symbols, 6 operands of 2: (6 / 2) * (3 / 2) * 10 * log2(5).
    EXPECT_EQ(CDbMetricsEngine::HalsteadEffort(4, 3, 6, 2), 69);
    EXPECT_EQ(CDbMetricsEngine::HalsteadEffort(0, 0, 0, 0), 0);      // empty unit
    EXPECT_EQ(CDbMetricsEngine::HalsteadEffort(5, 2, 0, 0), 0);      // operators, no operands
    EXPECT_EQ(CDbMetricsEngine::HalsteadEffort(0, 0, 7, 3), 0);      // operands, no operators
    EXPECT_EQ(CDbMetricsEngine::HalsteadEffort(9, 1, 6, 2), 0);      // one distinct operator
    // A very large unit saturates instead of wrapping.
    EXPECT_EQ(CDbMetricsEngine::HalsteadEffort(4000000000LL, 3000000000LL, 4000000000LL, 1), INT_MAX);
    EXPECT_GT(CDbMetricsEngine::HalsteadEffort(200000, 60000, 300000, 1000), 0);
}

TEST(DbMetricsFormulaTest, KnotsAreCrossingJumps)
{
    using CJumps = std::vector<std::pair<int, int>>;
    EXPECT_EQ(CDbMetricsEngine::CountKnots(CJumps{{10, 50}, {20, 60}}), 1);
    EXPECT_EQ(CDbMetricsEngine::CountKnots(CJumps{{10, 50}, {20, 40}}), 0);   // nested
    EXPECT_EQ(CDbMetricsEngine::CountKnots(CJumps{{10, 50}, {20, 50}}), 0);   // same target
    EXPECT_EQ(CDbMetricsEngine::CountKnots(CJumps{{50, 10}, {30, 20}}), 0);   // a backward jump encloses nothing
    EXPECT_EQ(CDbMetricsEngine::CountKnots(CJumps{{50, 10}, {20, 60}}), 1);   // crossed by a forward jump
    EXPECT_EQ(CDbMetricsEngine::CountKnots(CJumps{}), 0);
}

} // namespace
