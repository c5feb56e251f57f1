/*
 * Builds small grammars from a one-line notation and checks the tree made from them: its nodes,
 * the uses of a symbol, conflicting alternatives, empty derivations, first sets, copying and
 * files. MakeTables fills the parser tables, MakeTree passes them to BuildFromGrammar with one
 * action index per rule, and the tests then query the tree by symbol, rule or node number. Those
 * numbers follow the order of entry, so the expectations depend on it: the caller's tokens start
 * at 3, rule 0 is the start rule and the first alternative in the text is rule 1.
 */
#include "parser/RumaGrammarTree.h"
#include "parser/RumaParserTables.h"

#include "base/StdStream.h"
#include "base/StdTextFile.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Grammar arrays from a compact text ("s : a b | ; b : x ;"), with the start
// rule "# : <first left side>" first, as the grammar reader leaves them.
void MakeTables(CRumaParserTables& tables, const Words& tokens, const std::string& text)
{
    tables.ResetTables();
    std::string spaced;
    // Punctuation is padded with blanks so that it may touch a word: "x;" still splits into "x"
    // and ";".
    for (const char ch : text)
        spaced += (ch == ':' || ch == '|' || ch == ';') ? std::string(" ") + ch + " " : std::string(1, ch);
    Words words;
    std::istringstream in(spaced);
    for (std::string w; in >> w;)
        words.push_back(w);
    std::map<std::string, int> number;
    // The size before the insertion is the index the name is about to get, so the map and
    // astrSymbols agree. A name seen before keeps its first number.
    const auto add = [&](const std::string& name) {
        if (!number.count(name))
        {
            number[name] = tables.astrSymbols.GetSize();
            tables.astrSymbols.FindOrAdd(CStdString(name.c_str()));
        }
    };
    // These three take the numbers 0 to 2, which puts the first token of a test at 3.
    for (const char* name : {"$", "error", "$undefined."})
        add(name);
    for (const auto& t : tokens)
        add(t);
    // Counted after the last token and before "#", so terminals lie below nTokens and "#" is
    // nTokens itself. With the tokens plus and x, nTokens is 5, "#" is 5 and the first left side
    // is 6.
    tables.nTokens = tables.astrSymbols.GetSize();
    add("#");
    // The left sides are numbered before a rule is read, because a right side may name a
    // nonterminal that is defined further on.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
    {
        if (words[i + 1] == ":" && (i == 0 || words[i - 1] == ";"))
            add(words[i]);
    }
    tables.nSymbols = tables.astrSymbols.GetSize();
    tables.nNonterminals = tables.nSymbols - tables.nTokens;
    // The text must hold at least one rule, since its first word is read without a check.
    const int first = number.at(words[0]);
    // Added first so that the start rule is rule 0 and the alternatives of the text count from 1.
    tables.AddRule(number.at("#"), &first, 1);
    std::size_t i = 0;
    while (i < words.size())
    {
        // at() throws for a name that is neither a token nor a left side, so a misspelt grammar
        // stops the test instead of adding a symbol.
        const int lhs = number.at(words[i]);
        std::vector<int> rhs;
        // Skips the left side and its colon.
        for (i += 2; i < words.size(); ++i)
        {
            if (words[i] == "|" || words[i] == ";")
            {
                // Both "|" and ";" close an alternative, even one without words: "opt : | x ;"
                // adds an empty rule and then the rule with x.
                tables.AddRule(lhs, rhs.data(), static_cast<int>(rhs.size()));
                rhs.clear();
                if (words[i] == ";")
                {
                    // The break skips the loop's own increment, so the step to the next left side
                    // is made here.
                    ++i;
                    break;
                }
                continue;
            }
            rhs.push_back(number.at(words[i]));
        }
    }
    tables.EndRules();
}

// actionRules holds rule numbers, counted with the start rule as 0. The tables are local and are
// gone by the time a test queries the tree.
void MakeTree(CRumaGrammarTree& tree, const Words& tokens, const std::string& text, std::vector<int> actionRules = {})
{
    CRumaParserTables tables;
    MakeTables(tables, tokens, text);
    CStdArray<int> aRuleAction;
    aRuleAction.SetSize(tables.nRules);
    // -1 marks a rule without an action; the rules listed by the caller get index 0 below.
    for (int r = 0; r < tables.nRules; ++r)
        aRuleAction[r] = -1;
    for (const int r : actionRules)
        aRuleAction[r] = 0;
    // The callback stands in for a real action tree: it hangs one "name" node under the action
    // node it is given and ignores the action index.
    tree.BuildFromGrammar(tables, aRuleAction,
                          [&](int, int actionNode) { tree.AddNode(actionNode, "name", -1, GRAMMAR_NODE_NODE_NAME); });
}

// Standard vectors let one EXPECT_EQ compare a whole list, order included, and print both sides
// when it fails.
std::vector<std::string> Strings(const CStdArray<CStdString>& a)
{
    std::vector<std::string> out;
    for (int i = 0; i < a.GetSize(); ++i)
        out.push_back(a[i].GetString());
    return out;
}

std::vector<std::string> Texts(const CRumaGrammarTree& tree, const CStdArray<int>& nodes)
{
    std::vector<std::string> out;
    for (int i = 0; i < nodes.GetSize(); ++i)
        out.push_back(tree.ItemAt(nodes[i]).strText.GetString());
    return out;
}

} // namespace

TEST(RumaGrammarTree, BuildsDefinitionsRulesAndSymbols)
{
    CRumaGrammarTree tree;
    // Rules: 0 # : sum, 1 sum : term, 2 sum : sum plus term, 3 term : x, 4 term : .
    MakeTree(tree, {"plus", "x"}, "sum : term | sum plus term ; term : x | ;", {2});
    // Each level is indented by three blanks. The start rule "#" does not appear, and the action
    // of rule 2 follows the symbols of that rule as its last child.
    EXPECT_STREQ(tree.Dump(tree.GetRoot(), 0).GetString(),
                 "BNF\n"
                 "   sum\n"
                 "      term\n"
                 "         term\n"
                 "      sum plus term\n"
                 "         sum\n"
                 "         plus\n"
                 "         term\n"
                 "         {action}\n"
                 "            name\n"
                 "   term\n"
                 "      x\n"
                 "         x\n"
                 "      <empty>\n");
    const int sum = tree.FindSymbol("sum");
    const int term = tree.FindSymbol("term");
    const int plus = tree.FindSymbol("plus");
    EXPECT_EQ(tree.FindSymbol("nothing"), -1);
    const int definition = tree.FindDefinitionNode(sum);
    ASSERT_NE(definition, -1);
    EXPECT_TRUE(tree.IsDefinitionNode(definition));
    // A terminal, the start symbol and a number outside the table all have no definition node and
    // give -1.
    EXPECT_EQ(tree.FindDefinitionNode(plus), -1);
    EXPECT_EQ(tree.FindDefinitionNode(tree.FindSymbol("#")), -1);
    EXPECT_EQ(tree.FindDefinitionNode(999), -1);
    EXPECT_FALSE(tree.IsDefinitionNode(-1));

    const CStdArray<int> rules = tree.GetChildren(definition);
    ASSERT_EQ(rules.GetSize(), 2);
    EXPECT_EQ(tree.ItemAt(rules[0]).nKind, GRAMMAR_NODE_RULE);
    EXPECT_EQ(tree.ItemAt(rules[1]).nKind, GRAMMAR_NODE_ACTION_RULE);
    EXPECT_EQ(tree.ItemAt(rules[1]).nId, 2);
    // aRuleNodes is indexed by rule number; the start rule has a slot but no node.
    EXPECT_EQ(tree.aRuleNodes[2], rules[1]);
    EXPECT_EQ(tree.aRuleNodes[0], -1);
    // GetSymbolChildren leaves out the action node, so it gives three nodes where GetChildren
    // gives four.
    EXPECT_EQ(Texts(tree, tree.GetSymbolChildren(rules[1])), (std::vector<std::string>{"sum", "plus", "term"}));
    EXPECT_EQ(tree.GetChildren(rules[1]).GetSize(), 4);
    EXPECT_EQ(tree.ItemAt(tree.GetSymbolChildren(rules[1])[1]).nKind, GRAMMAR_NODE_TERMINAL);

    // Uses: term occurs in rules 1 and 2; the start rule is no use of sum.
    EXPECT_EQ(tree.aaSymbolRules[term].GetSize(), 2);
    EXPECT_EQ(tree.aaSymbolRules[sum].GetSize(), 1);
    // Uses are counted from 0 in rule order: use 0 of term is in rule 1, use 1 is the third symbol
    // of rule 2.
    EXPECT_EQ(tree.GetUseNode(term, 1), tree.GetSymbolChildren(rules[1])[2]);
    EXPECT_STREQ(tree.GetUseText(term, 1).GetString(), "sum: sum plus *term*;");
    EXPECT_EQ(tree.GetUseNode(-1, 0), -1);
    // term has the uses 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(tree.GetUseNode(term, 2), -1);
    EXPECT_TRUE(tree.GetUseText(term, 5).IsEmpty());
}

TEST(RumaGrammarTree, UseTextMarksEveryOccurrence)
{
    CRumaGrammarTree tree;
    MakeTree(tree, {"plus", "x"}, "sum : term plus term ; term : x ;");
    const int term = tree.FindSymbol("term");
    // Both entries give the same text, because the marks go by symbol and not by the use asked
    // for; GetUseNode tells the two apart.
    EXPECT_STREQ(tree.GetUseText(term, 0).GetString(), "sum: *term* plus *term*;");
    EXPECT_STREQ(tree.GetUseText(term, 1).GetString(), "sum: *term* plus *term*;");
    // The second entry is the second occurrence within the same rule.
    const CStdArray<int> symbols = tree.GetSymbolChildren(tree.aRuleNodes[1]);
    EXPECT_EQ(tree.GetUseNode(term, 0), symbols[0]);
    EXPECT_EQ(tree.GetUseNode(term, 1), symbols[2]);
}

TEST(RumaGrammarTree, ConflictingAlternatives)
{
    CRumaGrammarTree tree;
    MakeTree(tree, {"plus", "comma", "ident", "lpar", "x"},
             "top : sum list value ; sum : term | sum plus term ; term : x ; list : item | item comma list ; "
             "item : x ; value : name | call ; name : ident ; call : ident lpar ;");
    // Alternatives that start alike are not enough for a conflict here: term can begin both rules
    // of sum, and both rules of list start with item, yet neither is reported.
    EXPECT_EQ(tree.GetConflicts(tree.FindSymbol("sum"), false).GetSize(), 0);
    EXPECT_EQ(tree.GetConflicts(tree.FindSymbol("list"), false).GetSize(), 0);
    const int value = tree.FindSymbol("value");
    const CStdArray<SRumaGrammarTreeNodeTuple> conflicts = tree.GetConflicts(value, false);
    // name and call are different nonterminals that both begin with ident, which makes the two
    // rules of value the one conflicting pair.
    ASSERT_EQ(conflicts.GetSize(), 1);
    const CStdArray<int> rules = tree.GetChildren(tree.FindDefinitionNode(value));
    EXPECT_EQ(conflicts[0].first, rules[0]);
    EXPECT_EQ(conflicts[0].second, rules[1]);
    EXPECT_EQ(tree.GetConflicts(tree.FindSymbol("ident"), false).GetSize(), 0);

    // The result holds definition nodes, not symbol numbers.
    const CStdArray<int> nonterminals = tree.GetConflictingNonterminals(false);
    ASSERT_EQ(nonterminals.GetSize(), 1);
    EXPECT_EQ(nonterminals[0], tree.FindDefinitionNode(value));
}

TEST(RumaGrammarTree, EmptyDerivations)
{
    CRumaGrammarTree tree;
    MakeTree(tree, {"x", "y"},
             "s : opt y ; opt : | x ; amb : | opt ; lr : lr x | y ; twice : opt opt ; only : ; cyc : cyc | ;");
    EXPECT_TRUE(tree.IsNullable(tree.FindSymbol("opt")));
    EXPECT_TRUE(tree.IsNullable(tree.FindSymbol("twice"))); // the same nonterminal twice in one rule
    EXPECT_TRUE(tree.IsNullable(tree.FindSymbol("cyc")));
    EXPECT_FALSE(tree.IsNullable(tree.FindSymbol("lr"))); // its own occurrence ends the cycle
    // opt may vanish, but the terminal y after it has to be there.
    EXPECT_FALSE(tree.IsNullable(tree.FindSymbol("s")));
    EXPECT_FALSE(tree.IsNullable(tree.FindSymbol("x"))); // a terminal has no definition

    // amb and cyc have an empty rule and another rule that derives empty;
    // twice has no empty rule of its own, only and opt no second empty one.
    EXPECT_EQ(Texts(tree, tree.GetAmbiguousEmptyNonterminals()), (std::vector<std::string>{"amb", "cyc"}));
}

TEST(RumaGrammarTree, FirstSets)
{
    CRumaGrammarTree tree;
    MakeTree(tree, {"x", "y", "z"}, "s : opt y | opt z | y ; opt : | x ; lr : lr z | y | lr x ;");
    // The leading nullable opt lets y and z through; "<empty>" stays in.
    EXPECT_EQ(Strings(tree.GetFirstSet(tree.FindSymbol("s"))), (std::vector<std::string>{"<empty>", "x", "y", "z"}));
    EXPECT_EQ(Strings(tree.GetFirstSet(tree.FindSymbol("opt"))), (std::vector<std::string>{"<empty>", "x"}));
    // The left-recursive rules add nothing of their own: x and z can only follow an lr, so y alone
    // can begin one.
    EXPECT_EQ(Strings(tree.GetFirstSet(tree.FindSymbol("lr"))), (std::vector<std::string>{"y"}));
    EXPECT_EQ(tree.GetFirstSet(tree.FindSymbol("x")).GetSize(), 0);
    const int rule = tree.aRuleNodes[1]; // s : opt y
    // The set of one rule: z belongs to the second alternative of s and is absent here.
    EXPECT_EQ(Strings(tree.GetNodeFirstSet(rule)), (std::vector<std::string>{"<empty>", "x", "y"}));

    CStdArray<CStdString> dst;
    dst.Add(CStdString("a"));
    dst.Add(CStdString("b"));
    CStdArray<CStdString> other;
    for (const char* s : {"b", "c", "a", "d"})
        other.Add(CStdString(s));
    // dst keeps its order and gains only what it lacks: b and a are there already, c and d are
    // appended. The source list is emptied by the call.
    CRumaGrammarTree::MergeUnique(dst, other);
    EXPECT_EQ(Strings(dst), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(other.GetSize(), 0);
}

TEST(RumaGrammarTree, CopySaveLoadAndExport)
{
    CRumaGrammarTree tree;
    MakeTree(tree, {"x"}, "s : x s | ;", {1});
    const CStdString dump = tree.Dump(tree.GetRoot(), 0);

    const CRumaGrammarTree copy(tree);
    EXPECT_STREQ(copy.Dump(copy.GetRoot(), 0).GetString(), dump.GetString());
    // Equal dumps show the same shape and texts; the rule and symbol lookups are separate data and
    // are compared on their own.
    EXPECT_EQ(copy.aRuleNodes.GetSize(), tree.aRuleNodes.GetSize());
    EXPECT_EQ(copy.FindSymbol("s"), tree.FindSymbol("s"));

    migrix_test::TempDir dir("grammar-tree-");
    ASSERT_TRUE(dir.IsValid());
    const CStdString treePath = dir.File("tree.bin");
    {
        CStdSerializer out;
        ASSERT_TRUE(out.Save(tree, treePath)) << out.GetError().GetString();
        CRumaGrammarTree loaded;
        CStdSerializer in;
        ASSERT_TRUE(in.Load(loaded, treePath)) << in.GetError().GetString();
        EXPECT_STREQ(loaded.Dump(loaded.GetRoot(), 0).GetString(), dump.GetString());
        // The node number comes from the original tree and is used on the loaded one, so saving
        // and loading must keep the node positions.
        const int node = tree.aRuleNodes[1];
        EXPECT_EQ(loaded.ItemAt(node).nKind, GRAMMAR_NODE_ACTION_RULE);
        EXPECT_EQ(loaded.ItemAt(node).nId, 1);
    }
    const CStdString textPath = dir.File("tree.txt");
    ASSERT_TRUE(tree.Export(textPath));
    CStdTextFile file;
    ASSERT_TRUE(file.ReadFile(textPath));
    // Export writes the dump of the whole tree as plain text, unlike the serializer's file above.
    EXPECT_STREQ(file.GetText().GetString(), dump.GetString());
    EXPECT_TRUE(dir.Remove());

    tree.Clear();
    EXPECT_EQ(tree.GetRoot(), -1);
    EXPECT_EQ(tree.aItems.GetSize(), 0);
    EXPECT_EQ(tree.FindDefinitionNode(3), -1);
}
