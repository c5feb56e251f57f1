// Line-offset terms (^, $, <n>, <m,n>, <m,>) on long lines and in searches
// that test many positions with one match operation: the matcher keeps what
// it learnt about the current line between tests, and that must never change
// a result.
#include "parser/RumaRegEx.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The line rule written out plainly: the line start s, the line end e, the
// column pos - s and an end offset of e - s (e - s - 1 in reverse).
bool LineOffsetRule(const std::string& t, int pos, int iFrom, int iTo, int dir)
{
    const int L = static_cast<int>(t.size());
    if (pos < 0 || pos > L)
        return false;
    int s = 0;
    if (pos < L && t[pos] == '\n')
        s = pos + 1;
    else
        for (int k = pos - 1; k >= 0; --k)
            if (t[k] == '\n')
            {
                s = k + 1;
                break;
            }
    int e = pos;
    while (e < L && t[e] != '\n')
        ++e;
    const int64_t column = pos - s;
    const int64_t end = dir > 0 ? e - s : e - s - 1;
    const int64_t from = iFrom == -1 ? end : iFrom;
    const int64_t to = iTo == -1 ? end : iTo;
    return from <= column && column <= to;
}

// Texts of a few hundred characters: line feeds (some after a carriage
// return) at random gaps, one line of 200 characters among them.
std::vector<std::string> RandomTexts()
{
    std::vector<std::string> texts = {"", "\n", "\n\n", "ab", "a\nb", "abc\r\n\r\nxyz\n", "xyz\nabcdefgh\nq"};
    std::mt19937 rng(4711u);
    for (int round = 0; round < 6; ++round)
    {
        std::string t;
        const int size = 150 + static_cast<int>(rng() % 300);
        const int longAt = static_cast<int>(rng() % static_cast<unsigned>(size));
        bool bLong = false;
        while (static_cast<int>(t.size()) < size)
        {
            const bool bNowLong = !bLong && static_cast<int>(t.size()) >= longAt;
            bLong = bLong || bNowLong;
            const int gap = bNowLong ? 200 : static_cast<int>(rng() % 12);
            for (int i = 0; i < gap; ++i)
                t += "xyzab/"[rng() % 6];
            if (rng() % 3 == 0)
                t += '\r';
            t += '\n';
        }
        if (round % 2 == 1)
            t.pop_back(); // a last line without a line feed
        texts.push_back(t);
    }
    return texts;
}

// The one term of a pattern made of a single offset term.
int OnlyTerm(const CRumaRegEx& rx)
{
    return rx.tree.FirstChild(rx.tree.GetRoot());
}

} // namespace

TEST(RumaRegExLongLine, OffsetTermsFollowTheLineRuleAtEveryPosition)
{
    // Offsets as the compiler reads them (an oversized number reads as the
    // end, an unterminated one as 0 to its first offset), and two made-up
    // ranges with negative bounds set on the tree directly.
    const char* const patterns[] = {"^", "$", "<", "<3>", "<2,>", "<0,3>", "<5,9>", "<4294967295>",
                                    "<7", "<6,2>", "<0,2147483647>", "<2147483647,>", "<1,4294967295>"};
    struct SRange
    {
        int iFrom;
        int iTo;
    };
    const SRange madeUp[] = {{-5, 3}, {2, -7}, {-1, 4}};

    std::vector<CRumaRegEx> terms;
    for (const char* pattern : patterns)
        terms.emplace_back(pattern);
    for (const SRange& range : madeUp)
    {
        CRumaRegEx rx("^");
        CRumaRegExTreeNode* item = rx.tree.Item(OnlyTerm(rx));
        item->iFrom = range.iFrom;
        item->iTo = range.iTo;
        terms.push_back(rx);
    }

    for (const std::string& t : RandomTexts())
    {
        const CStdString text(t);
        for (const CRumaRegEx& rx : terms)
        {
            const int node = OnlyTerm(rx);
            const CRumaRegExTreeNode* item = rx.tree.Item(node);
            ASSERT_NE(item, nullptr);
            ASSERT_EQ(item->iTermKind, RXT_LINE_OFFSET);
            for (int dir : {RX_DIR_FORWARD, RX_DIR_REVERSE})
                for (int pos = 0; pos <= text.GetLength(); ++pos)
                {
                    int length = -1;
                    const bool bMatch = rx.MatchNode(text, pos, length, node, dir);
                    ASSERT_EQ(bMatch, LineOffsetRule(t, pos, item->iFrom, item->iTo, dir))
                        << rx.tree.Item(rx.tree.GetRoot())->strText.Str() << " (" << item->iFrom << "," << item->iTo
                        << ") dir " << dir << " at " << pos << " of " << t.size();
                    EXPECT_EQ(length, 0);
                }
        }
    }
}

// A search runs every attempt in one match operation, and the scanning
// operators test offsets back and forth inside one attempt; each attempt
// started on its own must give the same answer.
TEST(RumaRegExLongLine, SearchesAgreeWithAttemptsMadeOneByOne)
{
    const char* const patterns[] = {
        "<5,9>x",
        "x&(<3>y)",
        "@(<40,>z)",
        "(<2,>.)*$",
        "y!x<4,>",
        "^x&$",
        "\"//\"&$",
        "<0,100>z/^",
        "(^.):y",
        "b:(<3,>a)",
        "x&&(<1,2>y)",
        "<150,>[ab]+$",
        // From one line into the next and back, within an attempt and from
        // one failed attempt to the next.
        "(<2,>x)&(<3>y)z",
        "(<1,>y)/(@(^x))<2,>z",
    };
    for (const std::string& t : RandomTexts())
    {
        const CStdString text(t);
        const int L = text.GetLength();
        for (const char* pattern : patterns)
        {
            const CRumaRegEx rx(pattern);
            const int first = rx.tree.FirstChild(rx.tree.GetRoot());
            const int last = rx.tree.LastChild(rx.tree.GetRoot());
            std::vector<int> forward(static_cast<size_t>(L) + 1, -1);
            std::vector<int> reverse(static_cast<size_t>(L) + 1, -1);
            for (int q = 0; q <= L; ++q)
            {
                int k = 0;
                if (rx.MatchNode(text, q, k, first, RX_DIR_FORWARD))
                    forward[static_cast<size_t>(q)] = k;
                if (rx.MatchNode(text, q, k, last, RX_DIR_REVERSE))
                    reverse[static_cast<size_t>(q)] = k;
            }
            for (int from = 0; from < L; from += 3)
            {
                int expected = from;
                while (expected <= L && forward[static_cast<size_t>(expected)] < 0)
                    ++expected;
                int start = from;
                int length = -1;
                const bool bFound = rx.Find(text, start, length);
                ASSERT_EQ(bFound, expected <= L) << pattern << " from " << from << " in " << t;
                if (bFound)
                {
                    ASSERT_EQ(start, expected) << pattern << " from " << from;
                    ASSERT_EQ(length, forward[static_cast<size_t>(expected)]) << pattern << " from " << from;
                }

                int back = from;
                while (back >= 0 && reverse[static_cast<size_t>(back)] < 0)
                    --back;
                start = from;
                length = -1;
                const bool bBack = rx.FindBackward(text, start, length);
                ASSERT_EQ(bBack, back >= 0) << pattern << " back from " << from << " in " << t;
                if (bBack)
                {
                    ASSERT_EQ(start, back) << pattern << " back from " << from;
                    ASSERT_EQ(length, reverse[static_cast<size_t>(back)]) << pattern << " back from " << from;
                }
            }
        }
    }
}

// One line of n characters ("b" but for "//" at 100, x at 3n/4 and q ten
// before the end), a line feed, then "xq". The same searches give the same
// answers, scaled, on a short line and on one of 200,000 characters.
TEST(RumaRegExLongLine, SearchesOnALongLineMatchThoseOnAShortOne)
{
    for (const int n : {200, 200 * 1000})
    {
        std::string t(static_cast<size_t>(n), 'b');
        const int x = n * 3 / 4;
        const int q = n - 10;
        t.replace(100, 2, "//");
        t[static_cast<size_t>(x)] = 'x';
        t[static_cast<size_t>(q)] = 'q';
        t += "\nxq";
        const CStdString text(t);
        const int L = text.GetLength();
        const std::string sx = std::to_string(x);
        const std::string sq = std::to_string(q);

        const struct
        {
            std::string pattern;
            int start;
            int foundAt; // -1: not found
            int length;
        } cases[] = {
            {"<", 1, n + 1, 0},
            {"^x", 1, n + 1, 1},
            {"$", 0, n, 0},
            {"$", n + 1, L, 0},
            {"\"//\"&$", 0, 100, n - 100},
            {"x&$", 0, x, n - x},
            {"<" + sx + ">x", 0, x, 1},
            {"<" + std::to_string(x + 1) + ">x", 0, -1, 0},
            {"@(<" + sx + ">x)", 0, 0, x + 1},
            {"<" + sq + ",>q", 0, q, 1},
            {"<" + std::to_string(q + 1) + ",>q", 0, -1, 0},
            {"<0,2>q", 0, n + 2, 1},
            {"<2,>b", x, x + 1, 1},
            {"<" + std::to_string(n - 1) + ">b$", 0, n - 1, 1},
            {"(b:x)&$", 0, x, n - x},
        };
        for (const auto& c : cases)
        {
            const CRumaRegEx rx(c.pattern.c_str());
            int start = c.start;
            int length = -1;
            EXPECT_EQ(rx.Find(text, start, length), c.foundAt >= 0) << c.pattern << " on a line of " << n;
            EXPECT_EQ(start, c.foundAt) << c.pattern << " on a line of " << n;
            EXPECT_EQ(length, c.length) << c.pattern << " on a line of " << n;
        }

        // Reverse: the column test before an x, searched back from the end.
        const CRumaRegEx rxBack(("x<" + std::to_string(x + 1) + ">").c_str());
        int start = L;
        int length = -1;
        EXPECT_TRUE(rxBack.FindBackward(text, start, length)) << n;
        EXPECT_EQ(start, x + 1) << n;
        EXPECT_EQ(length, 1) << n;

        // Attempts one by one: the end of a line is found at the line feed
        // only, the start of a line right after it only.
        int ends = 0;
        int starts = 0;
        const CRumaRegEx rxEnd("$");
        const CRumaRegEx rxStart("<0>");
        for (int p = 0; p < L; ++p)
        {
            int k = 0;
            ends += rxEnd.MatchAt(text, p, k) ? 1 : 0;
            starts += rxStart.MatchAt(text, p, k) ? 1 : 0;
        }
        EXPECT_EQ(ends, 1) << n;
        EXPECT_EQ(starts, 2) << n;
    }
}
