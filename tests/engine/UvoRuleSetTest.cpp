// Rewrite records: their application order and which of them are dropped.
#include "conversion/engine/UvoRuleSet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A record at the positions, of the rule, replacing nLen characters by the
// text (an insertion when bReplaces is off).
CUvoReplacement Record(int iExp, int iSrc, int nLen, const char* text, int rule = -1, bool bReplaces = true)
{
    CUvoReplacement r;
    r.iExp = iExp;
    r.iSrc = iSrc;
    r.nLen = nLen;
    r.strReplace = text;
    r.iRule = rule;
    r.bReplaces = bReplaces;
    return r;
}

// The record indexes in application order.
std::vector<int> Order(const CUvoRuleSet& set)
{
    std::vector<int> order;
    for (int i = 0; i < set.GetReplacementCount(); ++i)
        order.push_back(set.GetSortedReplacement(i).iIndex);
    return order;
}

std::vector<int> Dropped(const CUvoRuleSet& set)
{
    std::vector<int> dropped;
    for (int i = 0; i < set.GetReplacementCount(); ++i)
    {
        if (set.GetReplacement(i).bDropped)
            dropped.push_back(i);
    }
    return dropped;
}

// The caller's part: the records applied in order at their source positions.
std::string Apply(const CUvoRuleSet& set, std::string text)
{
    for (int i = 0; i < set.GetReplacementCount(); ++i)
    {
        const CUvoReplacement& r = set.GetSortedReplacement(i);
        if (r.bDropped)
            continue;
        if (r.bReplaces)
            text.erase(static_cast<size_t>(r.iSrc), static_cast<size_t>(r.nLen));
        if (!r.strReplace.IsEmpty())
            text.insert(static_cast<size_t>(r.iSrc), r.strReplace.Str());
    }
    return text;
}

void AddAll(CUvoRuleSet& set, std::vector<CUvoReplacement> records)
{
    for (CUvoReplacement& r : records)
        set.AddReplacement(r);
}

} // namespace

TEST(UvoRuleSetTest, RecordsAreAppliedFromTheEndAndEqualPositionsInReverseOrderOfAdding)
{
    struct SCase
    {
        const char* name;
        std::vector<CUvoReplacement> records;
        std::vector<int> order;
    };
    const SCase cases[] = {
        {"source positions, largest first",
         {Record(-1, 2, 1, "x"), Record(-1, 9, 1, "y"), Record(-1, 5, 1, "z")},
         {1, 2, 0}},
        {"same source position: added later first",
         {Record(-1, 4, 0, "a", -1, false), Record(-1, 4, 0, "b", -1, false)},
         {1, 0}},
        {"same position: the higher rule first", {Record(3, -1, 1, "a", 2), Record(3, -1, 1, "b", 1)}, {0, 1}},
        {"expanded positions, largest first", {Record(1, -1, 1, "a"), Record(8, -1, 1, "b")}, {1, 0}},
        {"expanded before source-only", {Record(-1, 9, 1, "a"), Record(2, -1, 1, "b")}, {1, 0}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CUvoRuleSet set;
        AddAll(set, c.records);
        set.Resolve();
        EXPECT_EQ(Order(set), c.order);
    }
}

TEST(UvoRuleSetTest, TheResolvedOrderGivesTheTextOfApplyingByHandFromTheEnd)
{
    const std::string text = "0123456789ABCDEFGHIJ";
    CUvoRuleSet set;
    CUvoReplacement removal(10, 5);
    CUvoReplacement replacement(2, 3, "xy");
    set.AddReplacement(removal);
    set.AddReplacement(replacement);
    EXPECT_EQ(removal.iIndex, 0);
    EXPECT_EQ(replacement.iIndex, 1);
    EXPECT_FALSE(set.Resolve());
    std::string byHand = text;
    byHand.erase(10, 5);
    byHand.replace(2, 3, "xy");
    EXPECT_EQ(Apply(set, text), byHand);
    EXPECT_EQ(Apply(set, text), "01xy56789FGHIJ");
}

TEST(UvoRuleSetTest, RecordsWithSourcePositionsNeverActAsOuterRecords)
{
    // The SQL text builder's records: all positioned in the source text.
    CUvoRuleSet set;
    AddAll(set, {Record(0, 0, 10, ""), Record(2, 2, 3, "?"), Record(5, 5, 0, "!", -1, false)});
    EXPECT_FALSE(set.Resolve());
    EXPECT_TRUE(Dropped(set).empty());
}

TEST(UvoRuleSetTest, AnInsertionAtARemovalsEndsSurvivesOneInsideItIsDropped)
{
    CUvoRuleSet set;
    AddAll(set, {Record(10, -1, 5, ""), Record(10, -1, 0, "start", -1, false), Record(15, -1, 0, "end", -1, false),
                 Record(12, -1, 0, "inside", -1, false), Record(11, -1, 2, "covered")});
    EXPECT_TRUE(set.Resolve());
    EXPECT_EQ(Dropped(set), (std::vector<int>{3, 4}));
}

TEST(UvoRuleSetTest, AnOuterReplacementDropsTheInnerRecordsOnlyOfItsInnerRules)
{
    CUvoRuleSet set;
    const int outer = set.AddRule(new CUvoRule("outer"));
    const int inner = set.AddRule(new CUvoRule("inner"));
    const int other = set.AddRule(new CUvoRule("other"));
    set.AddInnerRule(outer, inner);
    EXPECT_TRUE(set.HasInnerRule(outer, inner));
    EXPECT_FALSE(set.HasInnerRule(inner, outer));
    EXPECT_EQ(set.FindRule("other"), other);
    {
        // A record of an inner rule goes; the outer one stays.
        CUvoRuleSet copy;
        copy.AddRule(new CUvoRule("outer"));
        copy.AddRule(new CUvoRule("inner"));
        copy.AddInnerRule(0, 1);
        AddAll(copy, {Record(0, -1, 10, "new", 0), Record(2, -1, 3, "x", 1)});
        EXPECT_FALSE(copy.Resolve());
        EXPECT_EQ(Dropped(copy), std::vector<int>{1});
    }
    // A record of another rule supersedes the outer one.
    AddAll(set, {Record(0, -1, 10, "new", outer), Record(2, -1, 3, "x", other)});
    EXPECT_TRUE(set.Resolve());
    EXPECT_EQ(Dropped(set), std::vector<int>{0});
}

TEST(UvoRuleSetTest, DroppingFollowsLinksToTheEndOfTheChainAndTheRecordsOfDependentRules)
{
    CUvoRuleSet set;
    const int a = set.AddRule(new CUvoRule("a"));
    const int b = set.AddRule(new CUvoRule("b"));
    set.AddDependentRule(a, b);
    AddAll(set, {Record(10, -1, 5, ""), Record(11, -1, 1, "x", a), Record(30, -1, 1, "y", b), Record(40, -1, 1, "z"),
                 Record(50, -1, 1, "w")});
    // 3 -> 4: the chain goes on from a record dropped through b's records.
    set.LinkReplacement(2, 3);
    set.LinkReplacement(3, 4);
    set.LinkReplacement(-1, 0);
    EXPECT_TRUE(set.Resolve());
    EXPECT_EQ(Dropped(set), (std::vector<int>{1, 2, 3, 4}));

    // A record dropped already stops the walk.
    CUvoRuleSet chain;
    AddAll(chain, {Record(1, -1, 1, "a"), Record(2, -1, 1, "b"), Record(3, -1, 1, "c")});
    chain.LinkReplacement(0, 1);
    chain.LinkReplacement(1, 2);
    chain.DropReplacement(1);
    EXPECT_EQ(Dropped(chain), (std::vector<int>{1, 2}));
    chain.DropReplacement(1);
    EXPECT_EQ(Dropped(chain), (std::vector<int>{1, 2}));
}

TEST(UvoRuleSetTest, AnExcludedRecordTakesNoPartAndTheTextFormNamesEveryPosition)
{
    CUvoRuleSet set;
    CUvoReplacement outer = Record(0, -1, 10, "");
    outer.bExcluded = true;
    AddAll(set, {outer, Record(2, -1, 3, "x")});
    EXPECT_FALSE(set.Resolve());
    EXPECT_TRUE(Dropped(set).empty());
    EXPECT_TRUE(set.IsExcluded(0));
    EXPECT_FALSE(set.IsExcluded(7));
    CUvoReplacement r(4, 2, "ab");
    r.idSrc = 3;
    r.iExp = 9;
    EXPECT_EQ(r.Format(), "idSrc = 3, iExp = 9, iSrc = 4, nLen = 2, strReplace = [ab]");
    r.Reset();
    EXPECT_EQ(r.Format(), "idSrc = -1, iExp = -1, iSrc = -1, nLen = 0, strReplace = []");
    EXPECT_TRUE(r.bReplaces);
    EXPECT_FALSE(CUvoReplacement(4, CStdString("ins")).bReplaces);
}
