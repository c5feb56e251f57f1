// Action blocks: the action language, its compiled trees and what every
// construct builds when a reduction evaluates it.
#include "parser/RumaParser.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="test" language="test" casesensitivity="true">
   <token name="c_comment" type="comment"><pattern regex='"/*"&amp;&amp;"*/"'/></token>
   <token name="IF" type="keyword"><pattern regex='if'/></token>
   <token name="t_num" type="literal"><pattern regex='[0-9]+'/></token>
   <token name="t_id" type="identifier"><pattern regex='[a-z][a-z0-9]*'/></token>
   <token name="comma"><pattern regex='\,'/></token>
   <token name="ws" type="comment"><pattern regex='[ \t\n]+'/></token>
</tokens>
)";

std::string BuildTree(const char* grammar, const char* input, int mode = ACTION_MODE_EXPLICIT)
{
    CRumaParser parser;
    if (!parser.Create(kTokens, grammar, mode, false))
        return "GRAMMAR: " + parser.GetMessage().Str();
    if (!parser.Parse(input))
        return "PARSE: " + parser.GetMessage().Str();
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    return tree.Dump(-1, 0).Str();
}

// One action node and its following siblings: kind, then :value or 'text',
// then the children in brackets.
std::string DumpAction(const CRumaActionTreeList& list, int node)
{
    std::string text;
    for (; list.IsNode(node); node = list.NextSibling(node))
    {
        const CRumaActionTreeNode& item = list.ItemAt(node);
        if (!text.empty())
            text += ",";
        text += std::to_string(item.iKind);
        if (item.iKind == ACT_SYMBOL || item.iKind == ACT_CHILD_INDEX || item.iKind == ACT_PARAMETER)
            text += ":" + std::to_string(item.iValue);
        if (!item.strText.IsEmpty())
            text += "'" + item.strText.Str() + "'";
        if (list.FirstChild(node) != -1)
            text += "[" + DumpAction(list, list.FirstChild(node)) + "]";
    }
    return text;
}

struct SCase
{
    const char* grammar;
    const char* input;
    const char* tree;
};

TEST(RumaParserActions, EveryConstructBuildsItsTree)
{
    const SCase cases[] = {
        // Symbol references, the empty action, named nodes, no action.
        {"s : t_id t_num {0} ;", "a 1", "a\n"},
        {"s : t_id t_num {} ;", "a 1", ""},
        {"s : t_id t_num { /* nothing */ } ;", "a 1", ""},
        {"s : t_id t_num {x(0, 1)} ;", "a 1", "x\n   a\n   1\n"},
        {"s : t_id t_num ;", "a 1", "a\n1\n"},
        {"s : t_id t_num {x(1)} ;", "a 1", "x\n   1\n"},
        // The last action block of an alternative counts.
        {"s : t_id {0} t_num {1} ;", "a 1", "1\n"},
        {"{x(0)} s : t_id | t_num ;", "a", "x\n   a\n"},
        // A flat list without separators.
        {"s : list ; list : list comma t_num {0, 2} | t_num ;", "1,2,3", "1\n2\n3\n"},
        {"s : t_id {type=(def), 0} ;", "a", "type=\n   def\na\n"},
        // The same position twice: a copy, then the value itself.
        {"s : t_id {0, 0} ;", "a", "a\na\n"},
        {"s : t_id t_num {x(0, 0, 1)} ;", "a 1", "x\n   a\n   a\n   1\n"},
        // Child selection.
        {"s : t_id t_num t_id {x(0, 1, 2).1} ;", "a 1 b", "1\n"},
        {"s : t_id t_num t_id {x(0, 1, 2).5} ;", "a 1 b", ""},
        {"s : t_id t_num t_id {x(0, 1, 2).*} ;", "a 1 b", "a\n1\nb\n"},
        {"s : t_id t_num {0.*, 1} ;", "a 1", "1\n"},
        {"s : t_id t_num {(x(0), y(1)).0} ;", "a 1", "a\n1\n"},
        // Find: one match is moved out, several are copied, none is empty.
        {"s : t_id t_num {x(y(0), z(1))@z} ;", "a 1", "z\n   1\n"},
        {"s : t_id t_num t_id {x(y(0), z(1), y(2))@y} ;", "a 1 b", "y\n   a\ny\n   b\n"},
        {"s : t_id t_num t_id {x(y(0), z(1), w(2))@(w; z)} ;", "a 1 b", "z\n   1\nw\n   b\n"},
        {"s : t_id t_num {x(0)@q} ;", "a 1", ""},
        {"s : t_id t_num {x(0, 1)@\"1\"} ;", "a 1", "1\n"},
        {"s : t_id t_num {(x(0), y(1))@x} ;", "a 1", "x\n   a\n"},
        // Loops run their body for every combination, the last list fastest.
        {"s : ab nums {[p($0, $1); 0; 1]} ; ab : t_id t_id ; nums : t_num t_num t_num ;", "a b 1 2 3",
         "p\n   a\n   1\np\n   a\n   2\np\n   a\n   3\np\n   b\n   1\np\n   b\n   2\np\n   b\n   3\n"},
        {"s : t_id e {[p($0); 1], 0} ; e : ;", "a", "a\n"},
        {"s : t_id t_num {[q]} ;", "a 1", "a\n1\n"},
        {"s : t_id {$3, 0} ;", "a", "a\n"},
        {"s : ab {[p($0, $0); 0]} ; ab : t_id t_id ;", "a b", "p\n   a\n   a\np\n   b\n   b\n"},
        // A group of parents: each gets its own copy, the last the value.
        {"s : t_id t_num {(p, q)(1)} ;", "a 1", "p\n   1\nq\n   1\n"},
        {"s : t_id t_num {(p, q)(1, 1)} ;", "a 1", "p\n   1\n   1\nq\n   1\n   1\n"},
        // Decorated and quoted names.
        {"s : t_id {name=?(0)} ;", "a", "name=?\n   a\n"},
        {"s : t_id {name= ?(0)} ;", "a", "name=?\n   a\n"},
        {"s : t_id {<name>(0), #decl, sub::part, ref&[], \"two words\"} ;", "a",
         "<name>\n   a\n#decl\nsub::part\nref&[]\ntwo words\n"},
        // An empty rule's action never runs; the rule value is empty.
        {"s : t_id e {x(0, 1)} ; e : {y} ;", "a", "x\n   a\n"},
        // Link directives re-type the later tokens of the same text.
        {"s : t_id decl rest {0, 1, 2} ; decl : t_id {0 > IF} ;\n"
         "rest : rest item {0, 1} | item ; item : IF {kw(0)} | t_id {id(0)} ;",
         "x x y x", "x\nx\nid\n   y\nkw\n   x\n"},
        {"s : decl rest ; decl : t_id {d(0); 0 > IF} ; rest : IF {kw(0)} | t_id {id(0)} ;", "x x",
         "d\n   x\nkw\n   x\n"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(BuildTree(c.grammar, c.input), c.tree) << c.grammar;
}

// A named node over a rule whose first part has an empty value.
constexpr const char* kNamedPair = "s : x t_num {n(0, 1)} ; x : t_id {} ;";

TEST(RumaParserActions, NamedNodesCoverTheirRulesTokens)
{
    CRumaParser parser;
    ASSERT_TRUE(parser.Create(kTokens, kNamedPair, ACTION_MODE_EXPLICIT, false));
    ASSERT_TRUE(parser.Parse("a 1"));
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    int first = -1;
    int last = -1;
    tree.GetTokenRange(tree.GetRoot(), first, last);
    // The empty value of x still carries the token of its rule.
    EXPECT_EQ(tree.GetTokenText(first), "a");
    EXPECT_EQ(tree.GetTokenText(last), "1");
    EXPECT_EQ(tree.Dump(-1, 0), "n\n   1\n");
}

TEST(RumaParserActions, TakingTheTreeMovesTheTokensAndGivesTheSameTree)
{
    CRumaParser parser;
    ASSERT_TRUE(parser.Create(kTokens, kNamedPair, ACTION_MODE_EXPLICIT, false));
    ASSERT_TRUE(parser.Parse("a /* c */ 1"));
    CRumaParseTree copied;
    parser.GetParseTree(copied);
    const CRumaTokElm* block = parser.GetTokenizer().GetTokenStream().aTokens.GetData();
    CRumaParseTree taken;
    parser.TakeParseTree(taken);
    EXPECT_EQ(taken.tokens.aTokens.GetData(), block);
    EXPECT_EQ(taken.Dump(-1, 0), copied.Dump(-1, 0));
    EXPECT_EQ(taken.GetSourceText(), "a /* c */ 1");
    ASSERT_EQ(taken.tokens.GetCount(), copied.tokens.GetCount());
    for (int t = 0; t < taken.tokens.GetCount(); ++t)
    {
        EXPECT_EQ(taken.GetTokenText(t), copied.GetTokenText(t));
        EXPECT_EQ(taken.GetTokenName(t), copied.GetTokenName(t));
    }
    EXPECT_EQ(parser.GetTokenizer().GetTokenCount(), 0);
    // The parser goes on as before.
    ASSERT_TRUE(parser.Parse("b 2"));
    CRumaParseTree next;
    parser.TakeParseTree(next);
    EXPECT_EQ(next.Dump(-1, 0), "n\n   2\n");
    EXPECT_EQ(next.GetTokenText(0), "b");
}

// The trees of a parser's parses share its table of node names; a tree that
// adds a name gets a table of its own and changes neither the parser's nor
// the other trees'.
TEST(RumaParserActions, TreesShareTheParsersNodeNamesUntilOneAddsAName)
{
    CRumaParser parser;
    ASSERT_TRUE(parser.Create(kTokens, kNamedPair, ACTION_MODE_EXPLICIT, false));
    ASSERT_TRUE(parser.Parse("a 1"));
    CRumaParseTree first;
    parser.TakeParseTree(first);
    ASSERT_TRUE(parser.Parse("b 2"));
    CRumaParseTree second;
    parser.GetParseTree(second);
    EXPECT_TRUE(first.astrNodeNames.IsSharedWith(parser.astrNodeNames));
    EXPECT_TRUE(second.astrNodeNames.IsSharedWith(first.astrNodeNames));
    const int nNames = parser.astrNodeNames->GetSize();
    ASSERT_GT(nNames, 0);

    const int added = first.AddNamedNode("added", first.GetRoot(), TREE_LAST_CHILD);
    ASSERT_GE(added, 0);
    EXPECT_EQ(first.GetNodeName(added), "added");
    EXPECT_FALSE(first.astrNodeNames.IsSharedWith(parser.astrNodeNames));
    EXPECT_EQ(parser.astrNodeNames->GetSize(), nNames);
    EXPECT_EQ(second.astrNodeNames->GetSize(), nNames);
    EXPECT_EQ(first.Dump(-1, 0), "n\n   1\n   added\n");
    EXPECT_EQ(second.Dump(-1, 0), "n\n   2\n");
}

// The forest block stays with the parser for the next parse, unless a
// large source made it larger than the parser keeps.
TEST(RumaParserActions, TakingTheTreeOfALargeParseGivesTheForestBack)
{
    CRumaParser parser;
    ASSERT_TRUE(parser.Create(kTokens, "s : items ; items : items t_id | t_id ;", ACTION_MODE_DEFAULT, false));
    ASSERT_TRUE(parser.Parse("a b"));
    CRumaParseTree small;
    parser.TakeParseTree(small);
    EXPECT_GT(parser.lstForest.aNodes.GetCapacity(), 0);

    std::string text;
    for (int i = 0; i < CRumaParser::KEPT_FOREST_SLOTS / 2; ++i)
        text += "a ";
    ASSERT_TRUE(parser.Parse(CStdString(text)));
    EXPECT_GT(parser.lstForest.aNodes.GetCapacity(), CRumaParser::KEPT_FOREST_SLOTS);
    CRumaParseTree large;
    parser.TakeParseTree(large);
    EXPECT_EQ(parser.lstForest.aNodes.GetCapacity(), 0);
    EXPECT_EQ(large.GetTokenText(0), "a");
    // The parser goes on as before.
    ASSERT_TRUE(parser.Parse("c"));
    CRumaParseTree next;
    parser.TakeParseTree(next);
    EXPECT_EQ(next.GetTokenText(0), "c");
}

TEST(RumaParserActions, ActionModes)
{
    const char* const grammar = "s : t_id t_num {x(0)} | t_num ;";
    EXPECT_EQ(BuildTree(grammar, "a 1", ACTION_MODE_EXPLICIT), "x\n   a\n");
    // Merged: the start rule and "s : t_num" fall back to their defaults.
    EXPECT_EQ(BuildTree(grammar, "1", ACTION_MODE_MERGED), "<#>\n   <s>\n      1\n");
    EXPECT_EQ(BuildTree(grammar, "a 1", ACTION_MODE_MERGED), "<#>\n   x\n      a\n");
    EXPECT_EQ(BuildTree(grammar, "a 1", ACTION_MODE_NONE), "");
}

struct SCompiled
{
    const char* action;
    const char* tree;
};

TEST(RumaParserActions, TheActionLanguageCompilesToTrees)
{
    const SCompiled cases[] = {
        {"{}", "0"},
        {"{ 0 }", "8:0"},
        {"{x(0, 1)}", "4[10'x',3[8:0,8:1]]"},
        {"{0, 1, 2}", "3[8:0,3[8:1,8:2]]"},
        {"{(0)}", "8:0"},
        {"{0.1}", "5[8:0,9:1]"},
        {"{0.*}", "5[8:0,9:-2]"},
        {"{0@a}", "6[8:0,10'a']"},
        {"{0@(a; \"b c\")}", "6[8:0,10'a',10'b c']"},
        {"{[x($0, $1); 0; 1]}", "2[4[10'x',3[12:0,12:1]],8:0,8:1]"},
        {"{[0]}", "2[8:0]"},
        {"{0 > t_x}", "7[8:0,11't_x']"},
        {"{0 > \"t y\"}", "7[8:0,11't y']"},
        {"{x(0); 1 > a; 2 > b}", "4[10'x',8:0],7[8:1,11'a'],7[8:2,11'b']"},
        {"{0 > a; 1 > b}", "7[8:0,11'a'],7[8:1,11'b']"},
        {"{(<m>(0)) > k}", "7[4[10'<m>',8:0],11'k']"},
        {"{a=?, b=!?, $c=, d&=, e::f, ::g, h::}",
         "3[10'a=?',3[10'b=!?',3[10'$c=',3[10'd&=',3[10'e::f',3[10'::g',10'h::']]]]]]"},
        {"{ /* a comment */ x\n( 0 ) }", "4[10'x',8:0]"},
    };
    CRumaParser host;
    ASSERT_TRUE(host.Create(kTokens, "s : t_id ;", ACTION_MODE_EXPLICIT, false));
    CRumaParser actionParser;
    ASSERT_TRUE(host.CreateActionParser(actionParser)) << actionParser.GetMessage().Str();
    // The action grammar itself: its first rule's left side is the start.
    EXPECT_EQ(actionParser.astrSymbols[actionParser.iStartSymbol], "action-block");
    for (const SCompiled& c : cases)
    {
        const int entry = host.CompileActionText(actionParser, c.action);
        ASSERT_NE(entry, -1) << c.action << ": " << actionParser.GetMessage().Str();
        EXPECT_EQ(DumpAction(host.lstActions, host.lstActions->GetTreeRoot(entry)), c.tree) << c.action;
    }
    for (const char* bad : {"{x(}", "{0 >}", "{0.x}", "{x, \"\"}", "{0 1}", "{%}", "{0;}", "{x(0) > k}"})
        EXPECT_EQ(host.CompileActionText(actionParser, bad), -1) << bad;
}

} // namespace
