#include "parser/RumaTokenizer.h"

#include "base/StdRunTimeInfo.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// "Name:text" of every token, blank-separated.
std::string Tokens(const CRumaTokenizer& tok)
{
    std::string out;
    const CRumaTokenStream& stream = tok.GetTokenStream();
    for (int i = 0; i < tok.GetTokenCount(); ++i)
    {
        if (!out.empty())
            out += ' ';
        out += stream.GetTokenName(tok.GetTokenId(i)).GetString();
        out += ':';
        out += tok.GetTokenText(i).GetString();
    }
    return out;
}

// Tokens are within the text, ascending and without overlaps.
void ExpectWellFormed(const CRumaTokenizer& tok)
{
    const int length = tok.GetTokenStream().strText.GetLength();
    int end = 0;
    for (int i = 0; i < tok.GetTokenCount(); ++i)
    {
        const CRumaTokElm& t = tok.GetToken(i);
        ASSERT_GE(t.iOffset, end) << i;
        ASSERT_GE(t.nLength, 1) << i;
        ASSERT_LE(t.iOffset + t.nLength, length) << i;
        ASSERT_GE(t.idToken, 0) << i;
        ASSERT_LT(t.idToken, tok.GetTokenIdCount()) << i;
        ASSERT_GE(t.iColumn, 0) << i;
        ASSERT_LE(t.iLine, t.iEndLine) << i;
        end = t.iOffset + t.nLength;
    }
}

const char kDefs[] = R"(<tokens name="test" casesensitivity="false">
   <token name="Comment" type="comment">
      <pattern regex="&quot;/*&quot;&amp;&amp;&quot;*/&quot;"/>
      <pattern regex="#.*\n"/>
   </token>
   <token name="If" type="keyword"><pattern regex="if"/></token>
   <token name="Ident" type="identifier"><pattern regex="[a-z][a-z0-9]*"/></token>
   <token name="Num" type="literal"><pattern regex="[0-9]+"/></token>
   <token name="Ge"><pattern regex="&gt;="/></token>
   <token name="Gt"><pattern regex="&gt;"/></token>
   <token name="Col0"><pattern regex="^"/></token>
</tokens>)";

std::vector<int> g_progress;
void RecordProgress(int code, int value)
{
    g_progress.push_back(code == CRumaTokenizer::PROGRESS_PERCENT ? 100 + value : code);
}

class CTestStore : public CStdRunTimeInfo
{
public:
    CTestStore() : m_pPrevious(s_pCurrent) { s_pCurrent = this; }
    ~CTestStore() override { s_pCurrent = m_pPrevious; }
    bool SetFileCount(int) override { return true; }
    void AddFile(const CStdPath&) override {}
    void SetInfoText(const CStdString&) override {}

private:
    CStdRunTimeInfo* m_pPrevious;
};

} // namespace

TEST(RumaTokenizer, LongestMatchWinsAndTiesGoToTheEarlierDefinition)
{
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(kDefs, false)) << tok.GetMessage().GetString();
    EXPECT_FALSE(tok.HasGarbage());
    EXPECT_FALSE(tok.IsCaseSensitive());
    ASSERT_TRUE(tok.Tokenize("if iffy IF x1>=2 > ;;"));
    // `if` ties with Ident and is listed first; `iffy` is longer as Ident;
    // `>=` beats `>`; `^` matches only the empty text and gives nothing;
    // unmatched characters (blanks, `;`) are skipped.
    EXPECT_EQ("If:if Ident:iffy If:IF Ident:x1 Ge:>= Num:2 Gt:>", Tokens(tok));
    ExpectWellFormed(tok);
    EXPECT_EQ(11, tok.GetToken(3).iOffset);

    // Tie-break order is the definition order: a later definition of the
    // same length loses, an earlier one wins.
    const struct
    {
        const char* defs;
        const char* expected;
    } cases[] = {
        {R"(<tokens name="t"><token name="A"><pattern regex="ab"/></token><token name="B"><pattern regex="[a-z]b"/></token></tokens>)",
         "A:ab B:cb"},
        {R"(<tokens name="t"><token name="B"><pattern regex="[a-z]b"/></token><token name="A"><pattern regex="ab"/></token></tokens>)",
         "B:ab B:cb"},
    };
    for (const auto& c : cases)
    {
        CRumaTokenizer t;
        ASSERT_TRUE(t.CreateDefinitions(c.defs, false));
        t.Tokenize("ab cb");
        EXPECT_EQ(c.expected, Tokens(t));
    }
}

TEST(RumaTokenizer, GarbageRunsAndProgressCodes)
{
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(kDefs, true));
    ASSERT_TRUE(tok.HasGarbage());
    EXPECT_EQ(tok.GetTokenIdCount() - 1, tok.GetGarbageTokenId());
    EXPECT_EQ(TD_GARBAGE, tok.GetTokenIdKind(tok.GetGarbageTokenId()));

    g_progress.clear();
    tok.SetProgressCallback(RecordProgress);
    ASSERT_TRUE(tok.Tokenize("if$$iffy\x80\xff;"));
    EXPECT_EQ("If:if garbage:$$ Ident:iffy garbage:\x80\xff;", Tokens(tok));
    ExpectWellFormed(tok);
    ASSERT_GE(g_progress.size(), 5u);
    EXPECT_EQ(0, g_progress[0]);
    EXPECT_EQ(1, g_progress[1]);
    EXPECT_EQ(100, g_progress[2]);
    EXPECT_EQ(3, g_progress[g_progress.size() - 2]);
    EXPECT_EQ(4, g_progress.back());
    for (size_t i = 3; i + 2 < g_progress.size(); ++i)
    {
        EXPECT_GT(g_progress[i], g_progress[i - 1]) << i; // percentages rise
        EXPECT_LE(g_progress[i], 200);
    }

    // An empty text gives no tokens and no progress.
    g_progress.clear();
    EXPECT_TRUE(tok.Tokenize(""));
    EXPECT_EQ(0, tok.GetTokenCount());
    EXPECT_TRUE(g_progress.empty());

    // Without garbage collection unmatched characters leave gaps.
    CRumaTokenizer plain;
    ASSERT_TRUE(plain.CreateDefinitions(kDefs, false));
    plain.Tokenize("if$$iffy;");
    EXPECT_EQ("If:if Ident:iffy", Tokens(plain));
    EXPECT_EQ(4, plain.GetToken(1).iOffset);

    // Garbage needs a token set.
    CRumaTokenizer none;
    EXPECT_FALSE(none.CreateDefinitions("<other/>", true));
    EXPECT_EQ(CStdString("Garbage token id is -1"), none.GetMessage());
}

TEST(RumaTokenizer, ContainersTokeniseTheirMatchedTextWithTheirOwnDefinitions)
{
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(R"(<tokens name="t">
        <token name="Word"><pattern regex="[a-z]+"/></token>
        <token name="Box"><pattern regex="&quot;[&quot;&amp;&quot;]&quot;">
            <token name="Num"><pattern regex="[0-9]+"/></token>
            <token name="Open"><pattern regex="&quot;[&quot;"/></token>
            <token name="Close"><pattern regex="&quot;]&quot;"/></token>
        </pattern></token>
    </tokens>)",
                                      true));
    ASSERT_TRUE(tok.Tokenize("ab [12 x 3] 4"));
    // The container gives no token; inside, words are unknown and become
    // garbage together with the blanks; outside, digits are unknown.
    EXPECT_EQ("Word:ab garbage:  Open:[ Num:12 garbage: x  Num:3 Close:] garbage: 4", Tokens(tok));
    ExpectWellFormed(tok);
    EXPECT_EQ(4, tok.GetToken(3).iOffset);
}

TEST(RumaTokenizer, LinesAndColumns)
{
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(kDefs, false));
    const struct
    {
        const char* text;
        // line.endLine.column per token
        const char* expected;
    } cases[] = {
        {"a b\n  c\n\nd", "0.0.0 0.0.2 1.1.2 3.3.0"},
        // A token after a multi-line token on its last line: true column.
        {"a /* x\ny */ b\n  c", "0.0.0 0.1.2 1.1.5 2.2.2"},
        {"x /*\n\n*/", "0.0.0 0.2.2"},
        // A token that ends with its line feed ends on that line.
        {"#abc\nx\n#\n#q", "0.0.0 1.1.0 2.2.0 3.3.1"},
        {"\n\n\n   z", "3.3.3"},
    };
    for (const auto& c : cases)
    {
        tok.Tokenize(c.text);
        std::string got;
        for (int i = 0; i < tok.GetTokenCount(); ++i)
        {
            const CRumaTokElm& t = tok.GetToken(i);
            if (!got.empty())
                got += ' ';
            got += std::to_string(t.iLine) + "." + std::to_string(t.iEndLine) + "." + std::to_string(t.iColumn);
        }
        EXPECT_EQ(c.expected, got) << c.text;
    }
}

TEST(RumaTokenizer, MaximumTokensAndStartOffset)
{
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(R"(<tokens name="t">
        <token name="W"><pattern regex="[a-z]+"/></token>
        <token name="S"><pattern regex="[ \n]+"/></token>
    </tokens>)",
                                      true));
    g_progress.clear();
    tok.SetProgressCallback(RecordProgress);
    ASSERT_TRUE(tok.Tokenize("a\nb c$$", 0, 3));
    // Exactly the maximum; codes 3 and 4 are not reported and the pending
    // trailing garbage is dropped; lines are still set.
    EXPECT_EQ("W:a S:\n W:b", Tokens(tok));
    EXPECT_EQ(1, tok.GetToken(2).iLine);
    for (const int code : g_progress)
    {
        EXPECT_NE(3, code);
        EXPECT_NE(4, code);
    }

    ASSERT_TRUE(tok.Tokenize("ab cd$$"));
    EXPECT_EQ("W:ab S:  W:cd garbage:$$", Tokens(tok));

    // From a start offset: only the rest of the text, offsets in the whole.
    ASSERT_TRUE(tok.Tokenize("ab cd\nef", 4));
    EXPECT_EQ("W:d S:\n W:ef", Tokens(tok));
    EXPECT_EQ(4, tok.GetToken(0).iOffset);
    EXPECT_EQ(1, tok.GetToken(2).iLine);
    ASSERT_TRUE(tok.Tokenize("ab", 2));
    EXPECT_EQ(0, tok.GetTokenCount());

    // One fragment scanned on its own: its tokens follow those in the
    // stream, at their offsets in the whole text.
    g_progress.clear();
    ASSERT_TRUE(tok.Tokenize("ab cd ef", 0, 2));
    tok.TokenizeText("cd ef", 3, tok.GetRootNode(), false, 8, CRumaTokenizer::MAX_TOKENS);
    EXPECT_EQ("W:ab S:  W:cd S:  W:ef", Tokens(tok));
    EXPECT_EQ(6, tok.GetToken(4).iOffset);
}

TEST(RumaTokenizer, RetypeTokens)
{
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(R"(<tokens name="t">
        <token name="Ident"><pattern regex="[a-z]+"/></token>
        <token name="TypeName"/>
    </tokens>)",
                                      false));
    tok.Tokenize("foo bar foo Foo foo fo");
    tok.RetypeTokens(2, "NoSuchName");
    tok.RetypeTokens(-1, "TypeName");
    tok.RetypeTokens(6, "TypeName");
    EXPECT_EQ("Ident:foo Ident:bar Ident:foo Ident:Foo Ident:foo Ident:fo", Tokens(tok));
    tok.RetypeTokens(2, "TypeName");
    // From the index on; texts compared without case (case-insensitive file).
    EXPECT_EQ("Ident:foo Ident:bar TypeName:foo TypeName:Foo TypeName:foo Ident:fo", Tokens(tok));
}

// Tokenizes random texts over the alphabet with the scan plan and with every
// pattern left to the pattern matcher (case sensitivity `flag` put into the
// definitions): the tokens must be the same. seen collects the names of the
// tokens found; pUnplanned, when given, receives how many patterns the plan
// leaves to the matcher.
static void CompareWithTheMatcher(const char* defs, const char* flag, const std::string& alphabet, uint32_t& seed,
                                  int rounds, int maxLength, std::set<std::string>& seen, int* pUnplanned = nullptr)
{
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    std::string text = defs;
    text.replace(text.find("%s"), 2, flag);
    CRumaTokenizer fast;
    CRumaTokenizer slow;
    ASSERT_TRUE(fast.CreateDefinitions(CStdString(text), true));
    ASSERT_TRUE(slow.CreateDefinitions(CStdString(text), true));
    slow.SetUsePlan(false);
    if (pUnplanned != nullptr)
    {
        int planned = 0;
        int total = 0;
        fast.GetPlanCoverage(planned, total);
        *pUnplanned = total - planned;
    }
    for (int round = 0; round < rounds; ++round)
    {
        std::string input;
        const int length = 1 + static_cast<int>(next() % static_cast<uint32_t>(maxLength));
        for (int i = 0; i < length; ++i)
            input += alphabet[next() % alphabet.size()];
        fast.Tokenize(CStdString(input));
        slow.Tokenize(CStdString(input));
        ASSERT_EQ(slow.GetTokenCount(), fast.GetTokenCount()) << flag << " [" << input << "]";
        for (int i = 0; i < fast.GetTokenCount(); ++i)
        {
            ASSERT_EQ(slow.GetToken(i).idToken, fast.GetToken(i).idToken) << flag << " [" << input << "] " << i;
            ASSERT_EQ(slow.GetToken(i).iOffset, fast.GetToken(i).iOffset) << flag << " [" << input << "] " << i;
            ASSERT_EQ(slow.GetToken(i).nLength, fast.GetToken(i).nLength) << flag << " [" << input << "] " << i;
            seen.insert(fast.GetTokenStream().GetTokenName(fast.GetToken(i).idToken).Str());
        }
    }
}

TEST(RumaTokenizer, PlanMatchesThePatternMatcher)
{
    // Plain patterns are matched by the scan plan; the same tokens must come
    // out when every pattern goes through the pattern matcher.
    const char defs[] = R"x(<tokens name="t" casesensitivity="%s">
            <token name="Str"><pattern regex="&quot;'&quot;&amp;&quot;'&quot;"/></token>
            <token name="DStr"><pattern regex="&quot;\&quot;&quot;&amp;&amp;&quot;\&quot;&quot;"/></token>
            <token name="Block"><pattern regex="&quot;/*&quot;&amp;&amp;&quot;*/&quot;"/></token>
            <token name="Line"><pattern regex="&quot;#&quot;&amp;$"/><pattern regex="&lt;2&gt;&quot;*&quot;&amp;$"/></token>
            <token name="Set"><pattern regex="[ab]&amp;&quot;12&quot;"/><pattern regex="y&amp;&amp;[0-9x]"/><pattern regex="[ab]&amp;[0-9]+"/></token>
            <token name="Kw1"><pattern regex="ab"/><pattern regex="ABC"/><pattern regex="&quot;a-b&quot;"/></token>
            <token name="Kw2"><pattern regex="a?b{2,3}c*"/></token>
            <token name="Col"><pattern regex="^[a-c]+"/><pattern regex="&lt;3,5&gt;x"/><pattern regex="&lt;2,&gt;y"/><pattern regex="c$"/></token>
            <token name="Pos"><pattern regex="&lt;&lt;0,4&gt;&gt;[0-9]"/><pattern regex="-&lt;&lt;,&gt;&gt;"/></token>
            <token name="Id"><pattern regex="[a-c][a-c0-9-]*"/></token>
            <token name="Num"><pattern regex="[0-9]+(&quot;.&quot;[0-9]+)?"/></token>
            <token name="Neg"><pattern regex="[!a-c0-9 ]+"/></token>
            <token name="Dots"><pattern regex="..?"/></token>
            <token name="X"><pattern regex="x{0,2}y"/><pattern regex="x{3}"/></token>
            <token name="Ops"><pattern regex="&gt;="/><pattern regex="&lt;&gt;"/><pattern regex="-"/></token>
            <token name="Box"><pattern regex="&quot;(&quot;&amp;&quot;)&quot;">
                <token name="InCol"><pattern regex="^a"/><pattern regex="&lt;1&gt;b"/><pattern regex="c$"/></token>
                <token name="InNum"><pattern regex="[0-9]+"/></token>
            </pattern></token>
        </tokens>)x";
    const char alphabet[] = "abcABC01239-.'\"xy<>=()#*/ \n\n\t\x80\xe9";
    uint32_t seed = 12345;
    for (const char* flag : {"true", "false"})
    {
        // Only the group in Num and the repeated area `[ab]&[0-9]+` stay
        // with the matcher: the comparison covers every kind of the plan.
        int unplanned = -1;
        std::set<std::string> seen;
        ASSERT_NO_FATAL_FAILURE(CompareWithTheMatcher(defs, flag, alphabet, seed, 400, 120, seen, &unplanned));
        EXPECT_EQ(2, unplanned) << flag;
    }
}

TEST(RumaTokenizer, HostileDefinitionsAndTextsDoNotBreakTheScan)
{
    // Unknown types read as plain tokens; patterns that are hardly patterns
    // still compile to something.
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(R"x(<tokens name="t">
        <token name="U" type="nonsense"><pattern regex="u"/></token>
        <token name="P1"><pattern regex="["/><pattern regex="(("/><pattern regex=")"/></token>
        <token name="P2"><pattern regex="\"/><pattern regex="{"/><pattern regex="&amp;&amp;"/></token>
        <token name="P3"><pattern regex="@"/><pattern regex="!"/><pattern regex=""/><pattern regex="&lt;"/></token>
        <token name="P4"><pattern regex="|"/><pattern regex="*+?"/><pattern regex=":/"/></token>
        <token name="Ref"><pattern regex="x"><token name="Deep"><pattern regex="x"/></token></pattern></token>
    </tokens>)x",
                                      true));
    EXPECT_EQ(TD_TOKEN, tok.GetTokenIdKind(1));
    std::string all;
    for (int c = 255; c >= 0; --c)
        all += static_cast<char>(c);
    all += all;
    ASSERT_TRUE(tok.Tokenize(CStdString(all)));
    ExpectWellFormed(tok);

    // One huge line without line feeds. (Column patterns such as `<` are
    // left out here: the pattern matcher looks for the line's ends at every
    // try, which costs time in proportion to the line's length.)
    CRumaTokenizer words;
    ASSERT_TRUE(words.CreateDefinitions(R"(<tokens name="t">
        <token name="Word"><pattern regex="[a-z]+"/></token>
        <token name="Str"><pattern regex="&quot;'&quot;&amp;&quot;'&quot;"/></token>
    </tokens>)",
                                        true));
    std::string huge(3 * 1000 * 1000, 'u');
    for (size_t i = 7; i < huge.size(); i += 11)
        huge[i] = (i % 2) != 0 ? ' ' : '\'';
    ASSERT_TRUE(words.Tokenize(CStdString(huge)));
    ExpectWellFormed(words);
    // A word and a quoted string every 22 characters, the blanks as garbage.
    ASSERT_GT(words.GetTokenCount(), 250000);
    const CRumaTokElm& last = words.GetToken(words.GetTokenCount() - 1);
    EXPECT_EQ(static_cast<int>(huge.size()), last.iOffset + last.nLength);
    EXPECT_EQ(0, last.iLine);
    EXPECT_EQ(last.iOffset, last.iColumn);

    // A tokenizer without definitions tokenises nothing and says why.
    CRumaTokenizer empty;
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.Tokenize(""));
    EXPECT_FALSE(empty.Tokenize("abc"));
    EXPECT_EQ(0, empty.GetTokenCount());
    EXPECT_FALSE(empty.GetMessage().IsEmpty());
    CRumaTokenizer noSet;
    ASSERT_TRUE(noSet.CreateDefinitions("<other><token name='a'><pattern regex='a'/></token></other>", false));
    EXPECT_FALSE(noSet.Tokenize("aaa"));

    // Definition files that cannot be read.
    CRumaTokenizer bad;
    EXPECT_FALSE(bad.CreateDefinitions("<tokens name='x'><token", false));
    EXPECT_FALSE(bad.GetMessage().IsEmpty());
    EXPECT_FALSE(bad.LoadDefinitions(CStdPath("/nonexistent/dir/defs.xml"), false));
    EXPECT_FALSE(bad.GetMessage().IsEmpty());
}

TEST(RumaTokenizer, CancelRequestEndsTheScan)
{
    CTestStore store;
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.CreateDefinitions(kDefs, false));
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "word ";
    ASSERT_TRUE(tok.Tokenize(CStdString(text)));
    EXPECT_EQ(5000, tok.GetTokenCount());

    store.RequestCancel();
    EXPECT_FALSE(tok.Tokenize(CStdString(text)));
    EXPECT_TRUE(tok.WasCancelled());
    EXPECT_LT(tok.GetTokenCount(), 5000);
    EXPECT_FALSE(tok.GetMessage().IsEmpty());

    // Without the pump flag the request is not looked at.
    tok.SetPumpMessages(false);
    EXPECT_TRUE(tok.Tokenize(CStdString(text)));
    EXPECT_EQ(5000, tok.GetTokenCount());
}

TEST(RumaTokenizer, CopiesAndDefinitionsFromTreesAndFiles)
{
    CRumaTokenDefTree defs;
    ASSERT_TRUE(defs.ParseXml(kDefs));
    CRumaTokenizer tok;
    ASSERT_TRUE(tok.SetDefinitions(defs, false));
    tok.Tokenize("if x");
    CRumaTokenizer copy(tok);
    EXPECT_EQ(Tokens(tok), Tokens(copy));
    copy.Tokenize("iffy 12");
    EXPECT_EQ("Ident:iffy Num:12", Tokens(copy));
    EXPECT_EQ("If:if Ident:x", Tokens(tok));

    migrix_test::TempDir dir("migrix-tokenizer-");
    ASSERT_TRUE(dir.IsValid());
    const std::string file = (dir / "defs.xml").string();
    ASSERT_TRUE(migrix_test::WriteBytes(file, kDefs));
    CRumaTokenizer loaded;
    ASSERT_TRUE(loaded.LoadDefinitions(CStdPath(file.c_str()), false)) << loaded.GetMessage().GetString();
    loaded.Tokenize("if x");
    EXPECT_EQ("If:if Ident:x", Tokens(loaded));
    EXPECT_TRUE(dir.Remove());

    tok.Reset();
    EXPECT_TRUE(tok.IsEmpty());
    EXPECT_EQ(0, tok.GetTokenCount());
}

TEST(RumaTokenizer, PatternsThatStartWithLiteralTextsTokenizeAsWithoutThePlan)
{
    // Patterns left to the matcher whose matches start with literal texts
    // (a run of characters, or alternatives of characters after a column
    // offset): the plan passes over positions where no such text starts,
    // and must find what the matcher alone finds.
    const char defs[] = R"x(<tokens name="t" casesensitivity="%s">
            <token name="Card"><pattern regex="&lt;1&gt;((ab)|(c))[ x][!\n]*"/></token>
            <token name="Entry"><pattern regex="((ab)|(ba)|(a-c))[ ]*\.[!\n]*"/></token>
            <token name="Pic"><pattern regex="ab(c)?[ ]+(b[ ]+)?([.]?[!\n .]+)+"/></token>
            <token name="Alt"><pattern regex="(a|(bc))x+"/></token>
            <token name="Id"><pattern regex="[a-c][a-c0-9-]*"/></token>
            <token name="Sep"><pattern regex="[ .x\n]"/></token>
        </tokens>)x";
    const char alphabet[] = "abcABx .-\n1";
    uint32_t seed = 4242;
    for (const char* flag : {"true", "false"})
    {
        std::set<std::string> seen;
        ASSERT_NO_FATAL_FAILURE(CompareWithTheMatcher(defs, flag, alphabet, seed, 600, 60, seen));
        // The inputs reach the literal-text patterns, not only the names.
        for (const char* name : {"Card", "Entry", "Pic", "Alt"})
            EXPECT_EQ(seen.count(name), 1u) << flag << " " << name;
    }
}
