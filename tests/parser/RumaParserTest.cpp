// The parser from grammar to tree: grammar reading and its errors, LALR(1)
// tables at work, the parse driver and its failure texts, and the loop guard.
#include "parser/RumaParser.h"

#include "parser/RumaGrammarTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <algorithm>
#include <vector>

namespace {

// Tokens of a small expression and statement language.
const char* const kTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="test" language="test" casesensitivity="true">
   <token name="c_comment" type="comment"><pattern regex='"/*"&amp;&amp;"*/"'/></token>
   <token name="IF" type="keyword"><pattern regex='if'/></token>
   <token name="THEN" type="keyword"><pattern regex='then'/></token>
   <token name="ELSE" type="keyword"><pattern regex='else'/></token>
   <token name="t_num" type="literal"><pattern regex='[0-9]+'/></token>
   <token name="t_id" type="identifier"><pattern regex='[a-z][a-z0-9]*'/></token>
   <token name="t_text" type="literal"><pattern regex='\[[!\]]*\]'/></token>
   <token name="plus"><pattern regex='\+'/></token>
   <token name="times"><pattern regex='\*'/></token>
   <token name="comma"><pattern regex='\,'/></token>
   <token name="lp"><pattern regex='\('/></token>
   <token name="rp"><pattern regex='\)'/></token>
   <token name="semi"><pattern regex=';'/></token>
   <token name="eq"><pattern regex='\='/></token>
   <token name="ws" type="comment"><pattern regex='[ \t\n]+'/></token>
</tokens>
)";

const char* const kExpressionGrammar = R"(
expr : expr plus term {add(0, 2)}
     | term ;
term : term times factor {mul(0, 2)}
     | factor ;
factor : t_num | t_id | lp expr rp {1} ;
)";

std::string DumpTree(const CRumaParser& parser)
{
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    return tree.Dump(-1, 0).Str();
}

// Parses and returns the tree dump, or "FAIL: " and the message.
std::string ParseDump(CRumaParser& parser, const char* text)
{
    if (!parser.Parse(text))
        return "FAIL: " + parser.GetMessage().Str();
    return DumpTree(parser);
}

::testing::AssertionResult Created(CRumaParser& parser, const char* grammar, int mode = ACTION_MODE_EXPLICIT)
{
    if (parser.Create(kTokens, grammar, mode, false))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << parser.GetMessage().Str();
}

TEST(RumaParser, ExpressionGrammarBuildsTheActionTree)
{
    CRumaParser parser;
    ASSERT_TRUE(parser.IsEmpty());
    EXPECT_EQ(parser.GetErrorToken(), -1);
    EXPECT_TRUE(parser.GetMessage().IsEmpty());
    ASSERT_TRUE(Created(parser, kExpressionGrammar));
    EXPECT_FALSE(parser.IsEmpty());
    EXPECT_EQ(ParseDump(parser, "1 + 2 * (a + 3) /* c */"), "add\n"
                                                            "   1\n"
                                                            "   mul\n"
                                                            "      2\n"
                                                            "      add\n"
                                                            "         a\n"
                                                            "         3\n");
    // Named nodes cover the tokens of their rule.
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    int first = -1;
    int last = -1;
    tree.GetTokenRange(tree.GetRoot(), first, last);
    EXPECT_EQ(tree.GetTokenText(first), "1");
    EXPECT_EQ(tree.GetTokenText(last), ")");
}

TEST(RumaParser, DefaultTreesNameEveryReduction)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, kExpressionGrammar, ACTION_MODE_DEFAULT));
    // The start symbol's node is dropped in default mode; its child is the
    // root.
    EXPECT_EQ(ParseDump(parser, "1+a"), "<expr>\n"
                                        "   <expr>\n"
                                        "      <term>\n"
                                        "         <factor>\n"
                                        "            1\n"
                                        "   +\n"
                                        "   <term>\n"
                                        "      <factor>\n"
                                        "         a\n");
}

TEST(RumaParser, ALeafValueHoldsOneNodeOfItsData)
{
    CRumaParser parser;
    const int value = parser.AddLeaf(4, 2, 3);
    const int root = parser.lstForest.GetEntryRoot(value);
    CRumaParseTreeNode item;
    ASSERT_TRUE(parser.lstForest.GetItem(item, root));
    EXPECT_EQ(item.iName, 4);
    EXPECT_EQ(item.iFirstToken, 2);
    EXPECT_EQ(item.iLastToken, 3);
    EXPECT_EQ(parser.lstForest.NextSibling(root), -1);
    EXPECT_EQ(parser.lstForest.FirstChild(root), -1);
}

TEST(RumaParser, GrammarTablesOfTheSmallestGrammar)
{
    CRumaParser parser;
    ASSERT_TRUE(parser.Create(kTokens, "sum : t_num ;", ACTION_MODE_EXPLICIT, false)) << parser.GetMessage().Str();
    std::vector<std::string> symbols;
    for (int i = 0; i < parser.astrSymbols.GetSize(); ++i)
        symbols.push_back(parser.astrSymbols[i].Str());
    EXPECT_EQ(symbols, (std::vector<std::string>{"$", "error", "$undefined.", "t_num", "#", "sum"}));
    EXPECT_EQ(parser.nTokens, 4);
    EXPECT_EQ(parser.nRules, 2);
    EXPECT_EQ(parser.nItems, 4);
    std::vector<int> items(parser.aItems.begin(), parser.aItems.end());
    EXPECT_EQ(items, (std::vector<int>{5, -1, 3, -2, 0}));
    EXPECT_EQ(parser.GetRuleText(0), "# -> sum");
    EXPECT_EQ(parser.GetRuleText(1), "sum -> t_num");
    // Token ids the grammar does not name have no symbol.
    int named = 0;
    for (const int s : parser.aTranslate)
        named += s >= 0 ? 1 : 0;
    EXPECT_EQ(named, 1);
    EXPECT_TRUE(parser.Parse("42"));
}

struct SGrammarError
{
    const char* grammar;
    const char* message;
};

TEST(RumaParser, GrammarErrorsGiveExactMessages)
{
    // The start rule takes three lines, so grammar line 1 is line 4.
    const SGrammarError cases[] = {
        {"sum : t_num ;\nsum term : plus ;", "Expected ':' before variable 'term'! (Line: 5)\n(Rule: 'sum -> ?')\n"},
        {"sum : t_num ; ; list : t_num ;", "New rule expected before symbol ';'! (Line: 4)\n"},
        {"sum : t_num {2} ;", "Symbol index out of range! (Line: 4)\n(Rule: 'sum -> t_num')\n"},
        {"sum : t_num {0} {1} ;", "Rule right hand side expected! (Line: 4)\n(Rule: 'sum -> t_num')\n"},
        {"sum : t_num\n  : plus ;", "Rule right hand side expected! (Line: 5)\n(Rule: 'sum -> t_num')\n"},
        {"sum : t_num ;\nerror : t_num ;", "Terminal 'error' cannot be derived! (Line: 5)\n(Rule: 'error -> ?')\n"},
        {"sum : t_num term ;", "Unknown symbol 'term'! (Line: 4)\n(Rule: 'sum -> t_num')\n"},
        {"sum : t_num ;\nt_num : plus ;", "'t_num' is used as token and non-terminal!"},
        {"sum : t_num ;\n% : plus ;", "'%' is not a valid character!"},
        {"sum : t_num", "Unexpected end of grammar definition!\n"},
        {"sum", "Unexpected end of grammar definition!\n"},
        {"sum : t_num { x( } ;",
         "Action statement syntax error! (Line: 4)\n(Rule: 'sum -> t_num')\n(Action: '{ x( }')\n"},
        {"sum : t_num {x, \"\"} ;",
         "Action statement syntax error! (Line: 4)\n(Rule: 'sum -> t_num')\n(Action: '{x, \"\"}')\n"},
        {"sum : t_num { x % } ;",
         "Action statement syntax error! (Line: 4)\n(Rule: 'sum -> t_num')\n(Action: '{ x % }')\n"},
    };
    CRumaParser empty;
    EXPECT_FALSE(empty.Create(kTokens, "", ACTION_MODE_EXPLICIT, true));
    EXPECT_EQ(empty.GetMessage(), "No tokens or no grammar!");
    for (const SGrammarError& c : cases)
    {
        CRumaParser parser;
        EXPECT_FALSE(parser.Create(kTokens, c.grammar, ACTION_MODE_EXPLICIT, false)) << c.grammar;
        EXPECT_EQ(parser.GetMessage().Str(), c.message) << c.grammar;
    }
}

TEST(RumaParser, DuplicateTokenNamesMatterOnlyWhenNamed)
{
    const char* const tokens = R"(<tokens name="d" language="d" casesensitivity="true">
   <token name="a"><pattern regex='a'/></token>
   <token name="a"><pattern regex='b'/></token>
   <token name="c"><pattern regex='c'/></token>
</tokens>)";
    CRumaParser parser;
    EXPECT_TRUE(parser.Create(tokens, "s : c ;", ACTION_MODE_EXPLICIT, false)) << parser.GetMessage().Str();
    EXPECT_FALSE(parser.Create(tokens, "s : c\n a ;", ACTION_MODE_EXPLICIT, false));
    EXPECT_EQ(parser.GetMessage(), "Token 'a' has multiple definitions! (Line: 5)\n");
}

TEST(RumaParser, EmptyRulesAndTheErrorTerminal)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, "sum : | t_num {x(0)} ;\nother : error t_num ;"));
    EXPECT_EQ(parser.GetRuleText(1), "sum -> ?");
    EXPECT_EQ(parser.aItems[parser.aRuleItem[1]], -2);
    EXPECT_EQ(parser.aItems[parser.aRuleItem[3]], 1); // "error" is symbol 1
    EXPECT_TRUE(parser.Parse(""));
    EXPECT_EQ(DumpTree(parser), "");
    EXPECT_EQ(ParseDump(parser, "7"), "x\n   7\n");
}

// LALR(1) but not SLR(1): FOLLOW(a) holds z, so an SLR parser would reduce
// q to a after x and then fail on z.
TEST(RumaParser, LalrLookaheadsDecideWhereSlrWouldConflict)
{
    const char* const tokens = R"(<tokens name="l" language="l" casesensitivity="true">
   <token name="x"><pattern regex='x'/></token>
   <token name="y"><pattern regex='y'/></token>
   <token name="z"><pattern regex='z'/></token>
   <token name="q"><pattern regex='q'/></token>
</tokens>)";
    const char* const grammar = "s : x a y {A(2)} | x b z {B(2)} | a z {C(1)} ;\n"
                                "a : q ;\n"
                                "b : q ;\n";
    CRumaParser parser;
    ASSERT_TRUE(parser.Create(tokens, grammar, ACTION_MODE_EXPLICIT, false)) << parser.GetMessage().Str();
    EXPECT_EQ(ParseDump(parser, "xqz"), "B\n   z\n");
    EXPECT_EQ(ParseDump(parser, "xqy"), "A\n   y\n");
    EXPECT_EQ(ParseDump(parser, "qz"), "C\n   z\n");
    EXPECT_FALSE(parser.Parse("qy"));
}

TEST(RumaParser, ShiftBeatsReduceForTheDanglingElse)
{
    const char* const grammar = "stmt : IF t_id THEN stmt {if(1, 3)}\n"
                                "     | IF t_id THEN stmt ELSE stmt {ifelse(1, 3, 5)}\n"
                                "     | t_num ;\n";
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, grammar));
    EXPECT_EQ(ParseDump(parser, "if a then if b then 1 else 2"), "if\n"
                                                                 "   a\n"
                                                                 "   ifelse\n"
                                                                 "      b\n"
                                                                 "      1\n"
                                                                 "      2\n");
}

TEST(RumaParser, FailureTexts)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, kExpressionGrammar));
    EXPECT_FALSE(parser.Parse(""));
    EXPECT_EQ(parser.GetMessage(), "Unexpected end of file!");
    EXPECT_EQ(parser.GetErrorToken(), -1);
    EXPECT_FALSE(parser.Parse("1 + /* only comments */"));
    EXPECT_EQ(parser.GetMessage(), "Unexpected end of file!");

    // One token on line 1.
    EXPECT_FALSE(parser.Parse(")"));
    EXPECT_EQ(parser.GetMessage(), "Parse failure at line 1: tokens: )\nParse error token signature: )");
    EXPECT_EQ(parser.GetErrorToken(), 0);

    // At most four tokens back from the failing one, comments left out,
    // texts with blanks bracketed; lines from the first to the last.
    CRumaParser texts;
    ASSERT_TRUE(Created(texts, "s : t_id plus t_id times t_text t_num ;"));
    EXPECT_FALSE(texts.Parse("a + b\n* /* x */ [p q] * 1"));
    EXPECT_EQ(texts.GetMessage(), "Parse failure between lines 1 and 2: tokens: b * [[p q\\]] *\n"
                                  "Parse error token signature: <id> * <lit> *");
    EXPECT_EQ(texts.GetErrorToken(), 12);
    // The partial tree holds the values so far, the failing token last.
    EXPECT_EQ(DumpTree(texts), "a\n+\nb\n*\n[p q]\n*\n");

    // A long text keeps its first and last 25 characters.
    const std::string word(60, 'w');
    EXPECT_FALSE(parser.Parse(("1 " + word).c_str()));
    EXPECT_EQ(parser.GetMessage().Str(), "Parse failure at line 1: tokens: 1 " + std::string(25, 'w') + " [...] " +
                                             std::string(25, 'w') + "\nParse error token signature: <lit> <id>");
    // A text that begins with "[" is bracketed as well.
    EXPECT_FALSE(texts.Parse("a + b * [a] +"));
    EXPECT_EQ(texts.GetMessage(), "Parse failure at line 1: tokens: b * [[a\\]] +\n"
                                  "Parse error token signature: <id> * <lit> +");
}

TEST(RumaParser, ManyEmptyReductionsInARowAreFine)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, "s : e e e e e e e e e e e e e e e e t_num {x(16)} ;\ne : ;"));
    EXPECT_EQ(ParseDump(parser, "5"), "x\n   5\n");
}

TEST(RumaParser, ReductionLoopsEndWithAFailure)
{
    CRumaParser parser;
    // Unit cycle: the reductions a -> b -> a ... never end.
    ASSERT_TRUE(Created(parser, "top : s ;\nb : a ;\ns : a ;\na : b | ;"));
    EXPECT_FALSE(parser.Parse(""));
    EXPECT_EQ(parser.GetMessage(), "Unexpected end of file!");
    // Growing cycle: the empty a is reduced again and again.
    ASSERT_TRUE(Created(parser, "s : a s | b ;\na : ;\nb : ;"));
    EXPECT_FALSE(parser.Parse(""));
    EXPECT_EQ(parser.GetMessage(), "Unexpected end of file!");
    ASSERT_TRUE(Created(parser, "s : a s | b | c t_num | t_id ;\na : ;\nb : ;\nc : ;"));
    EXPECT_FALSE(parser.Parse("1"));
    EXPECT_EQ(parser.GetMessage(), "Parse failure at line 1: tokens: 1\nParse error token signature: <lit>");
}

TEST(RumaParser, ReparsingGivesTheTreesOfAFreshParser)
{
    // The forest keeps its node block from one parse to the next while the
    // texts are of a like size, and gives it back otherwise.
    std::string big = "1";
    for (int i = 0; i < 800; ++i)
        big += i % 2 != 0 ? " + a" : " * (b + 2)";
    const std::vector<std::string> texts = {big, "a", big + " +", "(1)", big + big.substr(1), big};
    for (const int mode : {ACTION_MODE_EXPLICIT, ACTION_MODE_DEFAULT})
    {
        CRumaParser reused;
        ASSERT_TRUE(Created(reused, kExpressionGrammar, mode));
        for (const std::string& text : texts)
        {
            CRumaParser fresh;
            ASSERT_TRUE(Created(fresh, kExpressionGrammar, mode));
            EXPECT_EQ(ParseDump(reused, text.c_str()), ParseDump(fresh, text.c_str())) << text.size();
            EXPECT_EQ(reused.lstForest.GetCount(), fresh.lstForest.GetCount());
            EXPECT_TRUE(reused.lstForest.IsListConsistent());
        }
    }
}

// Recursion that stands behind symbols which may be empty: each of these
// nonterminals waits on itself while nullability is decided. The empty
// prefixes make the grammars ambiguous (s : a s with an empty a derives s
// again); shift beats reduce, so an empty prefix is only taken where no
// token can start it.
TEST(RumaParser, RecursionBehindEmptySymbolsBuildsAndParses)
{
    const char* const tokens = R"(<tokens name="n" language="n" casesensitivity="true">
   <token name="b"><pattern regex='b'/></token>
   <token name="c"><pattern regex='c'/></token>
   <token name="d"><pattern regex='d'/></token>
   <token name="t_num"><pattern regex='[0-9]+'/></token>
   <token name="ws" type="comment"><pattern regex='[ \t\n]+'/></token>
</tokens>)";
    const char* const kFail = "FAIL";
    struct SParse
    {
        const char* input;
        const char* tree; // kFail: the parse fails
    };
    struct SCase
    {
        const char* grammar;
        std::vector<SParse> parses;
    };
    const SCase cases[] = {
        // Right recursion behind an always empty prefix.
        {"s : a s {pre(0, 1)} | b t_num {stmt(1)} ;\na : ;", {{"b 5", "stmt\n   5\n"}, {"5", kFail}, {"b", kFail}}},
        // Right recursion behind an optional label.
        {"s : a s {pre(0, 1)} | b t_num {stmt(1)} ;\na : | c {lab} ;",
         {{"b 5", "stmt\n   5\n"},
          {"c c b 5", "pre\n   lab\n   pre\n      lab\n      stmt\n         5\n"},
          {"c", kFail},
          {"b 5 c", kFail}}},
        // Left recursion with a tail that may be empty.
        {"s : s a {post(0, 1)} | b t_num {stmt(1)} ;\na : | c {lab} ;",
         {{"b 5", "stmt\n   5\n"},
          {"b 5 c c", "post\n   post\n      stmt\n         5\n      lab\n   lab\n"},
          {"c b 5", kFail}}},
        // Left recursion behind a prefix that may be empty (s derives s e);
        // the empty prefix is never taken before b, so every e needs its c.
        {"s : a s e {wrap(0, 1, 2)} | b t_num {stmt(1)} ;\na : | c {lab} ;\ne : | d {end} ;",
         {{"b 5", "stmt\n   5\n"},
          {"c b 5 d", "wrap\n   lab\n   stmt\n      5\n   end\n"},
          {"c c b 5 d", "wrap\n   lab\n   wrap\n      lab\n      stmt\n         5\n      end\n"},
          {"b 5 d", kFail}}},
        // Mutual recursion through empty symbols: s : a t, t : s e.
        {"s : a t {pre(0, 1)} | b t_num {stmt(1)} ;\nt : s e {post(0, 1)} ;\na : | c {lab} ;\ne : | d {end} ;",
         {{"b 5", "stmt\n   5\n"},
          {"c c b 5 d",
           "pre\n   lab\n   post\n      pre\n         lab\n         post\n            stmt\n               5\n"
           "            end\n"},
          {"b 5 d", kFail}}},
        // A chain of empty nonterminals before the recursion; the labels
        // fill p, q and r from the left.
        {"s : p q r s {pre(0, 1, 2, 3)} | b t_num {stmt(1)} ;\np : q ;\nq : r ;\nr : | c {lab} ;",
         {{"b 5", "stmt\n   5\n"},
          {"c c b 5", "pre\n   lab\n   lab\n   stmt\n      5\n"},
          {"c c c c b 5", "pre\n   lab\n   lab\n   lab\n   pre\n      lab\n      stmt\n         5\n"},
          {"c c c c", kFail}}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.grammar);
        CRumaParser parser;
        ASSERT_TRUE(parser.Create(tokens, c.grammar, ACTION_MODE_EXPLICIT, false)) << parser.GetMessage().Str();
        for (const SParse& p : c.parses)
        {
            const std::string result = ParseDump(parser, p.input);
            if (p.tree == kFail)
                EXPECT_EQ(result.rfind("FAIL: ", 0), 0u) << p.input << ": " << result;
            else
                EXPECT_EQ(result, p.tree) << p.input;
        }
    }

    // What waits on itself for no use is still refused: a cycle of rules of
    // one symbol, and a nonterminal that derives no terminal string.
    CRumaParser parser;
    EXPECT_FALSE(parser.Create(tokens, "s : t | b t_num ;\nt : s ;", ACTION_MODE_EXPLICIT, false));
    EXPECT_EQ(parser.GetMessage(), "Error: internal (circular dependency)! Candidates are:\ns\nt\n");
    EXPECT_FALSE(parser.Create(tokens, "s : b t_num | u ;\nu : a u ;\na : ;", ACTION_MODE_EXPLICIT, false));
    EXPECT_EQ(parser.GetMessage(), "Error: internal (circular dependency)! Candidates are:\nu\n");
}

TEST(RumaParser, CopiesParseAlikeAndKeepTheLastResult)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, kExpressionGrammar));
    EXPECT_EQ(DumpTree(parser), "");
    ASSERT_TRUE(parser.Parse("1+2"));
    CRumaParser copy(parser);
    EXPECT_EQ(DumpTree(copy), DumpTree(parser));
    CRumaParser assigned;
    assigned = parser;
    EXPECT_EQ(ParseDump(assigned, "a*b"), "mul\n   a\n   b\n");
    EXPECT_EQ(DumpTree(parser), "add\n   1\n   2\n");
}

std::vector<int> g_progress;
void RecordProgress(int code, int, int)
{
    if (g_progress.empty() || g_progress.back() != code)
        g_progress.push_back(code);
}

TEST(RumaParser, ProgressCodesInOrder)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, kExpressionGrammar));
    parser.SetProgressCallback(&RecordProgress);
    g_progress.clear();
    ASSERT_TRUE(parser.Parse("1 + 2 * 3 + 4"));
    EXPECT_EQ(g_progress, (std::vector<int>{0, 1, 2, 3, 4}));
    g_progress.clear();
    EXPECT_FALSE(parser.Parse("1 +"));
    EXPECT_EQ(g_progress.back(), 5);
}

TEST(RumaParser, NextTokenWalksTheSignificantGrammarTokens)
{
    CRumaTokenizer bnf;
    ASSERT_TRUE(bnf.CreateDefinitions(CRumaParser::GetBnfTokenText(false), false));
    ASSERT_TRUE(bnf.Tokenize("a : b /* c */ {0} ;"));
    std::string seen;
    CStdString text;
    int id = -1;
    int index = 0;
    for (int r = CRumaParser::NextToken(bnf, text, id, index); id != 0;
         r = CRumaParser::NextToken(bnf, text, id, index))
        seen += std::to_string(r) + "=" + text.Str() + " ";
    EXPECT_EQ(seen, "0=a 2=: 0=b 5={0} 3=; ");
}

TEST(RumaParser, GrammarTreeShowsRulesAndActions)
{
    CRumaParser parser;
    ASSERT_TRUE(Created(parser, kExpressionGrammar));
    CRumaGrammarTree tree;
    parser.GetGrammarTree(tree);
    const std::string dump = tree.Dump(tree.GetRoot(), 0).Str();
    EXPECT_NE(dump.find("   expr\n"
                        "      expr plus term\n"
                        "         expr\n"
                        "         plus\n"
                        "         term\n"
                        "         {action}\n"
                        "            add\n"
                        "               [expr]\n"
                        "               [term]\n"),
              std::string::npos)
        << dump;
}

// Where a parse fails, the expected symbols are those the failing state
// can act on; a successful parse has none.
TEST(RumaParser, ExpectedSymbolsAtTheFailure)
{
    CRumaParser parser;
    parser.SetPumpMessages(false);
    ASSERT_TRUE(parser.Create(kTokens, "stat : IF t_id THEN t_id | IF t_id ELSE t_num | t_id eq t_num ;",
                              ACTION_MODE_EXPLICIT, false))
        << parser.GetMessage().Str();
    CStdArray<CStdString> names;
    struct Case
    {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"if a 1", {"THEN", "ELSE"}},
        {"if 1", {"t_id"}},
        {"a = b", {"t_num"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_FALSE(parser.Parse(CStdString(c.text)));
        parser.GetExpectedSymbols(names);
        std::vector<std::string> got;
        for (int i = 0; i < names.GetSize(); ++i)
            got.push_back(names[i].Str());
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = c.expected;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
    }
    EXPECT_TRUE(parser.Parse(CStdString("a = 1")));
    parser.GetExpectedSymbols(names);
    EXPECT_EQ(names.GetSize(), 0);
}

// A failure found only after a default reduction (the state after `a` reduces
// whatever comes, and the state after that takes only the end): the
// expected symbols are those the automaton could shift where the failing
// token was read, named for the user as the source writes them.
TEST(RumaParser, ExpectedSymbolsAreThoseBeforeTheDefaultReductions)
{
    CRumaParser parser;
    parser.SetPumpMessages(false);
    ASSERT_TRUE(parser.Create(kTokens, "stat : t_id | t_id lp t_num rp ;", ACTION_MODE_EXPLICIT, false))
        << parser.GetMessage().Str();
    EXPECT_FALSE(parser.Parse(CStdString("a b")));
    CStdArray<CStdString> names;
    CStdArray<CStdString> texts;
    parser.GetExpectedSymbols(names);
    parser.GetExpectedTexts(texts);
    ASSERT_EQ(names.GetSize(), 1);
    EXPECT_EQ(names[0], "lp");
    ASSERT_EQ(texts.GetSize(), 1);
    EXPECT_EQ(texts[0], "'('");
    EXPECT_FALSE(parser.Parse(CStdString("a ( b")));
    parser.GetExpectedTexts(texts);
    ASSERT_EQ(texts.GetSize(), 1);
    EXPECT_EQ(texts[0], "a number");
}

} // namespace

namespace {

// Statements ended by ';', with the expression grammar on the right.
const char* const kStatementGrammar = R"(
prog : prog stat {0, 1} | stat ;
stat : t_id eq expr semi {set(0, 2)} | IF t_id THEN t_id semi {if(1, 3)} ;
expr : expr plus term {add(0, 2)} | term ;
term : term times factor {mul(0, 2)} | factor ;
factor : t_num | t_id | lp expr rp {1} ;
)";

// What a parse reports, to compare a check with a full parse.
struct SOutcome
{
    bool bOk = false;
    int iErrorToken = -1;
    std::string expected;
    std::string message;
    bool operator==(const SOutcome&) const = default;
};

SOutcome OutcomeOf(const CRumaParser& parser, bool bOk)
{
    SOutcome outcome;
    outcome.bOk = bOk;
    outcome.iErrorToken = parser.GetErrorToken();
    CStdArray<CStdString> names;
    parser.GetExpectedSymbols(names);
    for (int i = 0; i < names.GetSize(); ++i)
        outcome.expected += names[i].Str() + " ";
    outcome.message = parser.GetMessage().Str();
    return outcome;
}

// A check from the state kept before a changed statement gives what a full
// parse of the changed text gives, and checks go on from the states they
// kept themselves; the changed parts are blanked out one by one.
TEST(RumaParser, ChecksFromKeptStatesMatchFullParses)
{
    CRumaParser parser;
    parser.SetPumpMessages(false);
    ASSERT_TRUE(parser.Create(kTokens, kStatementGrammar, ACTION_MODE_EXPLICIT, false)) << parser.GetMessage().Str();
    CRumaParser fresh = parser;
    CStdStringArrayEx names;
    parser.GetTokenizer().GetTokenStream().GetTokenNames(names);
    std::vector<unsigned char> semis(static_cast<std::size_t>(names.GetSize()), 0);
    for (int i = 0; i < names.GetSize(); ++i)
        semis[static_cast<std::size_t>(i)] = names[i] == "semi" ? 1 : 0;
    parser.SetCheckpointTokens(semis);

    struct Case
    {
        const char* text;
        std::vector<const char*> blanked; // in order
    } cases[] = {
        {"a = 1; b = (2 +; c = 3;", {"b = (2 +;"}},
        {"a = 1; b = = 2; c = 3 d = 4; e = 5", {"b = = 2;", "c = 3 d = 4;", "e = 5"}},
        {"x x; a = 1;", {"x x;"}},
        {"a = 1; if b then c; if d d; if e then f;", {"if d d;"}},
        {"a = 1; b = 2 +", {"b = 2 +"}},
        // Not a whole statement; no blanks between the tokens.
        {"a=1;b=2;c=3 4;", {"4"}},
        // A state kept after the change is not used.
        {"a=1;b=2;c==3;", {"b=2;"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string text = c.text;
        EXPECT_EQ(OutcomeOf(parser, parser.Parse(CStdString(text.c_str()))),
                  OutcomeOf(fresh, fresh.Parse(CStdString(text.c_str()))));
        for (const char* part : c.blanked)
        {
            SCOPED_TRACE(part);
            const size_t at = text.find(part);
            ASSERT_NE(at, std::string::npos);
            text.replace(at, std::strlen(part), std::string(std::strlen(part), ' '));
            // The changed statement's first token in the last stream.
            const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
            int first = 0;
            while (first < stream.GetCount() && stream.GetAt(first).iOffset < static_cast<int>(at))
                ++first;
            // The reference, and its tokens handed to the checking parser.
            const SOutcome want = OutcomeOf(fresh, fresh.Parse(CStdString(text.c_str())));
            CStdString streamText(text.c_str());
            CStdArray<CRumaTokElm> tokens = fresh.GetTokenizer().GetTokenStream().aTokens;
            parser.SetTokens(streamText, tokens);
            EXPECT_EQ(OutcomeOf(parser, parser.CheckFrom(first)), want);
            CRumaParseTree tree;
            parser.GetParseTree(tree);
            EXPECT_EQ(tree.GetCount(), 0);
        }
    }
    // A full parse afterwards builds its tree as ever.
    EXPECT_EQ(ParseDump(parser, "a = 1; b = 2;"), ParseDump(fresh, "a = 1; b = 2;"));
}

} // namespace
