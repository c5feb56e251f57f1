#include "parser/RumaParserTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

// Fills the grammar arrays the way the grammar reader does, from a compact
// text such as "s : a b | ; b : x ;". Terminals are the names in `tokens`;
// with bStartRule the rule "# : <first left side>" goes first.
void MakeGrammar(CRumaParserTables& tables, const Words& tokens, const std::string& text, bool bStartRule = true)
{
    tables.ResetTables();
    std::string spaced;
    for (const char ch : text)
    {
        if (ch == ':' || ch == '|' || ch == ';')
            spaced += std::string(" ") + ch + " ";
        else
            spaced += ch;
    }
    Words words;
    std::istringstream in(spaced);
    for (std::string w; in >> w;)
        words.push_back(w);

    std::map<std::string, int> number;
    const auto addSymbol = [&](const std::string& name) {
        if (number.count(name))
            return;
        number[name] = tables.astrSymbols.GetSize();
        tables.astrSymbols.FindOrAdd(CStdString(name.c_str()));
    };
    addSymbol("$");
    addSymbol("error");
    addSymbol("$undefined.");
    for (const auto& t : tokens)
        addSymbol(t);
    tables.nTokens = tables.astrSymbols.GetSize();
    std::string firstLhs;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
    {
        if (words[i + 1] == ":" && (i == 0 || words[i - 1] == ";"))
        {
            if (firstLhs.empty())
                firstLhs = words[i];
            if (bStartRule && firstLhs == words[i])
                addSymbol("#");
            addSymbol(words[i]);
        }
    }
    tables.nSymbols = tables.astrSymbols.GetSize();
    tables.nNonterminals = tables.nSymbols - tables.nTokens;

    if (bStartRule && !firstLhs.empty())
    {
        const int rhs = number.at(firstLhs);
        tables.AddRule(number.at("#"), &rhs, 1);
    }
    std::size_t i = 0;
    while (i < words.size())
    {
        const int lhs = number.at(words[i]);
        i += 2; // left side and ':'
        std::vector<int> rhs;
        for (; i < words.size(); ++i)
        {
            if (words[i] == "|" || words[i] == ";")
            {
                tables.AddRule(lhs, rhs.data(), static_cast<int>(rhs.size()));
                rhs.clear();
                if (words[i] == ";")
                {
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

int SymbolOf(const CRumaParserTables& tables, const std::string& name)
{
    for (int s = 0; s < tables.astrSymbols.GetSize(); ++s)
    {
        if (tables.astrSymbols[s] == name.c_str())
            return s;
    }
    return -1;
}

// A plain LR driver over the packed tables, as the parse driver runs them.
bool Accepts(const CRumaParserTables& tables, const Words& input)
{
    std::vector<int> stack{0};
    std::size_t nRead = 0;
    int iLookahead = -1;
    for (int nSteps = 0; nSteps < 100000; ++nSteps)
    {
        const int s = stack.back();
        int iAction;
        if (tables.aActionBase[s] == CRumaParserTables::NO_BASE)
        {
            iAction = -tables.aDefaultReduction[s];
        }
        else
        {
            if (iLookahead < 0)
            {
                iLookahead = nRead < input.size() ? SymbolOf(tables, input[nRead++]) : 0;
                EXPECT_GE(iLookahead, 0);
            }
            iAction = tables.GetAction(s, iLookahead);
        }
        if (iAction > 0)
        {
            if (iAction == tables.nStates - 1)
                return true;
            stack.push_back(iAction);
            if (iLookahead != 0)
                iLookahead = -1;
        }
        else if (iAction < 0)
        {
            const int r = -iAction;
            stack.resize(stack.size() - static_cast<std::size_t>(tables.aRuleLength[r - 1]));
            stack.push_back(tables.GetGoto(stack.back(), tables.aRuleLhs[r - 1] - tables.nTokens));
        }
        else
        {
            return false;
        }
    }
    ADD_FAILURE() << "parse did not end";
    return false;
}

Words Split(const std::string& text)
{
    Words words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// The state whose kernel items are exactly the given ones.
int StateWithKernel(const CRumaParserTables& tables, std::vector<int> kernel)
{
    std::sort(kernel.begin(), kernel.end());
    for (int s = 0; s < tables.nStates; ++s)
    {
        const auto& k = tables.aStates[s].aKernel;
        if (std::vector<int>(k.begin(), k.end()) == kernel)
            return s;
    }
    return -1;
}

// Item of rule r with the dot before right-side position pos.
int Item(const CRumaParserTables& tables, int r, int pos)
{
    return tables.aRuleItem[r - 1] + pos;
}

// The tokens flagged in the lookahead set of rule r in state s.
std::set<std::string> Lookaheads(const CRumaParserTables& tables, int s, int r)
{
    std::set<std::string> names;
    if (!tables.abLookaheadNeeded[s])
        return names;
    for (int e = tables.aLookaheadStart[s]; e < tables.aLookaheadStart[s + 1]; ++e)
    {
        if (tables.aLookaheadRule[e] != r)
            continue;
        for (int t = 0; t < tables.nTokens; ++t)
        {
            if (tables.abLookaheads[e * tables.nTokens + t])
                names.insert(tables.astrSymbols[t].GetString());
        }
    }
    return names;
}

std::vector<int> ToVector(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// Checks the packed tables against the automaton they came from: every
// shift, every resolved reduction and every goto must come back from the
// lookups; tokens without an action either fail or take the default.
void ExpectPackedMatchesAutomaton(const CRumaParserTables& t)
{
    for (int s = 0; s < t.nStates; ++s)
    {
        const CRumaParserState& state = t.aStates[s];
        std::vector<int> row(static_cast<std::size_t>(t.nTokens), 0);
        if (t.abLookaheadNeeded[s])
        {
            for (int e = t.aLookaheadStart[s]; e < t.aLookaheadStart[s + 1]; ++e)
            {
                const int r = t.aLookaheadRule[e];
                for (int tok = 0; tok < t.nTokens; ++tok)
                {
                    if (!t.abLookaheads[e * t.nTokens + tok])
                        continue;
                    int& v = row[static_cast<std::size_t>(tok)];
                    const bool better = v == 0 || t.aRuleLength[r - 1] > t.aRuleLength[-v - 1] ||
                                        (t.aRuleLength[r - 1] == t.aRuleLength[-v - 1] && r < -v);
                    if (better)
                        v = -r;
                }
            }
        }
        for (const int target : state.aTransitions)
        {
            const int sym = t.aStates[target].iAccessingSymbol;
            if (sym < t.nTokens)
                row[static_cast<std::size_t>(sym)] = target;
            else
                EXPECT_EQ(t.GetGoto(s, sym - t.nTokens), target) << "goto from state " << s << " on " << sym;
        }
        const int d = t.aDefaultReduction[s];
        if (d != 0)
        {
            EXPECT_NE(std::find(state.aReductions.begin(), state.aReductions.end(), d), state.aReductions.end());
        }
        if (!t.abLookaheadNeeded[s] && state.aReductions.GetSize() == 1)
        {
            EXPECT_EQ(d, state.aReductions[0]);
        }
        for (int tok = 0; tok < t.nTokens; ++tok)
        {
            const int expected = row[static_cast<std::size_t>(tok)];
            const int actual = t.GetAction(s, tok);
            if (expected != 0)
                EXPECT_EQ(actual, expected) << "state " << s << " token " << tok;
            else
                EXPECT_TRUE(actual == 0 || actual == -d) << "state " << s << " token " << tok;
        }
    }
    // Every slot not used by an entry is free in both arrays.
    for (int i = 0; i < t.nTableSize; ++i)
        EXPECT_EQ(t.aTable[i] == 0, t.aCheck[i] == -1) << "slot " << i;
}

// A random grammar: a few tokens and nonterminals, rules of 0..4 symbols.
void MakeRandomGrammar(CRumaParserTables& tables, unsigned seed, int nTokenCount, int nNonterminalCount)
{
    std::mt19937 rng(seed);
    Words tokens;
    for (int i = 0; i < nTokenCount; ++i)
        tokens.push_back("t" + std::to_string(i));
    std::string text;
    for (int n = 0; n < nNonterminalCount; ++n)
    {
        text += "n" + std::to_string(n) + " :";
        const int alternatives = 1 + static_cast<int>(rng() % 3);
        for (int a = 0; a < alternatives; ++a)
        {
            if (a > 0)
                text += " |";
            const int length = static_cast<int>(rng() % 5);
            for (int k = 0; k < length; ++k)
            {
                if (rng() % 2)
                    text += " t" + std::to_string(rng() % static_cast<unsigned>(nTokenCount));
                else
                    text += " n" + std::to_string(rng() % static_cast<unsigned>(nNonterminalCount));
            }
            if (length == 0 && rng() % 3 != 0)
                text += " t" + std::to_string(rng() % static_cast<unsigned>(nTokenCount));
        }
        text += " ;";
    }
    MakeGrammar(tables, tokens, text);
}

} // namespace

TEST(RumaParserTables, GrammarWithoutRulesGivesNoStates)
{
    CRumaParserTables t;
    MakeGrammar(t, {"x"}, "");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.nStates, 0);
    EXPECT_EQ(t.iStartSymbol, -1);
    EXPECT_EQ(t.aLookaheadStart.GetSize(), 0); // no lookahead step ran
    EXPECT_EQ(t.nTableSize, 0);
    EXPECT_EQ(t.aTable.GetSize(), 0);
}

TEST(RumaParserTables, CircularDependencyFailsAndNamesTheCandidates)
{
    CRumaParserTables t;
    MakeGrammar(t, {"x"}, "a : b ; b : a ; c : x ;", false);
    CStdString message;
    EXPECT_FALSE(t.BuildTables(message));
    EXPECT_STREQ(message.GetString(), "Error: internal (circular dependency)! Candidates are:\na\nb\n");
}

// Nonterminals that wait on themselves through symbols that may be empty are
// decided as not nullable; those of no use are refused with their names.
TEST(RumaParserTables, SelfWaitingNonterminalsAreDecidedOrRefused)
{
    struct SBuilt
    {
        const char* grammar;
        std::map<std::string, int> nullable;
        Words accepted;
        Words refused;
    };
    const SBuilt built[] = {
        // (No refused input may start where the empty a is the default
        // reduction: this plain driver has no loop guard.)
        {"s : a s | b x ; a : ;", {{"#", 0}, {"s", 0}, {"a", 1}}, {"b x"}, {"b", "b x b x"}},
        {"s : s a | b ; a : | x ;", {{"s", 0}, {"a", 1}}, {"b", "b x x"}, {"x b"}},
        {"s : a t | b ; t : s e ; a : | x ; e : a a ;", {{"s", 0}, {"t", 0}, {"e", 1}}, {"b", "x x b"}, {"b x", "b b"}},
        // Decided before as well: nullable unit cycle, unproductive left recursion.
        {"s : t | x ; t : s | ;", {{"#", 1}, {"s", 1}, {"t", 1}}, {"", "x"}, {"x x"}},
        {"s : x | u ; u : u y ;", {{"s", 0}, {"u", 0}}, {"x"}, {"y"}},
    };
    for (const SBuilt& c : built)
    {
        SCOPED_TRACE(c.grammar);
        CRumaParserTables t;
        MakeGrammar(t, {"b", "x", "y"}, c.grammar);
        CStdString message;
        ASSERT_TRUE(t.BuildTables(message)) << message.GetString();
        for (const auto& [name, value] : c.nullable)
            EXPECT_EQ(t.aNullable[SymbolOf(t, name) - t.nTokens], value) << name;
        for (const auto& input : c.accepted)
            EXPECT_TRUE(Accepts(t, Split(input))) << input;
        for (const auto& input : c.refused)
            EXPECT_FALSE(Accepts(t, Split(input))) << input;
        ExpectPackedMatchesAutomaton(t);
    }

    const std::pair<const char*, const char*> refused[] = {
        {"s : t | x ; t : s ;", "s\nt\n"},                 // unit cycle
        {"s : s | x ;", "s\n"},                           // unit rule on itself
        {"s : a s | x | t ; t : s ; a : ;", "s\nt\n"},    // unit cycle beside an empty prefix
        {"s : x | u ; u : a u ; a : ;", "u\n"},           // derives no terminal string
        {"s : x | u ; u : w ; w : u a ; a : ;", "u\nw\n"}, // the same through two symbols
    };
    for (const auto& [grammar, names] : refused)
    {
        CRumaParserTables t;
        MakeGrammar(t, {"x"}, grammar);
        CStdString message;
        EXPECT_FALSE(t.BuildTables(message)) << grammar;
        EXPECT_EQ(std::string(message.GetString()),
                  std::string("Error: internal (circular dependency)! Candidates are:\n") + names)
            << grammar;
    }
}

TEST(RumaParserTables, LongDependencyChainsNeedNoPassLimit)
{
    // n0 : | x ; n1 : n0 ; ... each link is decided one pass after the one
    // before it (passes go from the last nonterminal down), so 1100 links
    // take 1100 passes.
    const int nLinks = 1100;
    std::string text = "s : n" + std::to_string(nLinks - 1) + " y ; n0 : | x ; ";
    for (int k = 1; k < nLinks; ++k)
        text += "n" + std::to_string(k) + " : n" + std::to_string(k - 1) + " ; ";
    CRumaParserTables t;
    MakeGrammar(t, {"x", "y"}, text);
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message)) << message.GetString();
    EXPECT_EQ(t.aNullable[SymbolOf(t, "n" + std::to_string(nLinks - 1)) - t.nTokens], 1);
    EXPECT_EQ(t.aNullable[SymbolOf(t, "s") - t.nTokens], 0);
    EXPECT_TRUE(Accepts(t, Split("y")));
    EXPECT_TRUE(Accepts(t, Split("x y")));
    EXPECT_FALSE(Accepts(t, Split("x")));
}

TEST(RumaParserTables, RuleLengthsDerivesAndNullable)
{
    CRumaParserTables t;
    // t needs a second pass: e has a lower index and is decided after it.
    MakeGrammar(t, {"x", "y"}, "s : e tt x ; e : ; tt : x y | e e ; u : x | u y ; v : w ; w : v x | ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message)) << message.GetString();
    // Rules: 1 # : s, 2 s : e tt x, 3 e :, 4 tt : x y, 5 tt : e e, 6 u : x, 7 u : u y, 8 v : w,
    // 9 w : v x, 10 w :
    EXPECT_EQ(ToVector(t.aRuleLength), (std::vector<int>{1, 3, 0, 2, 2, 1, 2, 1, 2, 0}));
    const int nt = t.nTokens;
    EXPECT_EQ(ToVector(t.aDerives[SymbolOf(t, "tt") - nt]), (std::vector<int>{4, 5}));
    EXPECT_EQ(ToVector(t.aDerives[SymbolOf(t, "u") - nt]), (std::vector<int>{6, 7}));
    const std::map<std::string, int> expected{{"#", 0}, {"s", 0}, {"e", 1}, {"tt", 1}, {"u", 0}, {"v", 1}, {"w", 1}};
    for (const auto& [name, value] : expected)
        EXPECT_EQ(t.aNullable[SymbolOf(t, name) - nt], value) << name;
}

TEST(RumaParserTables, AutomatonAndPackedTablesOfASmallGrammar)
{
    CRumaParserTables t;
    MakeGrammar(t, {"a", "b"}, "S : a S | b ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    // Symbols: 3 a, 4 b, 5 #, 6 S. Rules: 1 # : S, 2 S : a S, 3 S : b.
    ASSERT_EQ(t.nStates, 8);
    const std::vector<int> accessing{0, 3, 4, 6, 6, 5, 0, 0};
    const std::vector<std::vector<int>> kernels{{}, {3}, {6}, {1}, {4}, {}, {}, {}};
    const std::vector<std::vector<int>> transitions{{1, 2, 5, 3}, {1, 2, 4}, {}, {}, {}, {6}, {7}, {}};
    const std::vector<std::vector<int>> reductions{{}, {}, {3}, {1}, {2}, {}, {}, {}};
    for (int s = 0; s < t.nStates; ++s)
    {
        EXPECT_EQ(t.aStates[s].nNumber, s);
        EXPECT_EQ(t.aStates[s].iAccessingSymbol, accessing[s]) << s;
        EXPECT_EQ(ToVector(t.aStates[s].aKernel), kernels[s]) << s;
        EXPECT_EQ(ToVector(t.aStates[s].aTransitions), transitions[s]) << s;
        EXPECT_EQ(ToVector(t.aStates[s].aReductions), reductions[s]) << s;
    }
    // No state needs lookahead sets: every reduction is a default.
    EXPECT_EQ(ToVector(t.aLookaheadStart), std::vector<int>(9, 0));
    EXPECT_EQ(ToVector(t.aGotoMap), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(ToVector(t.aGotoFrom), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(ToVector(t.aGotoTo), (std::vector<int>{5, 3, 4}));
    EXPECT_EQ(t.FindGoto(1, 6), 2);
    EXPECT_EQ(t.FindGoto(2, 6), -1);

    EXPECT_EQ(ToVector(t.aDefaultReduction), (std::vector<int>{0, 0, 3, 1, 2, 0, 0, 0}));
    // States 0 and 1 have identical rows and share one base; the goto of S
    // needs its own base (3 is taken by state 6), so it lands one slot later.
    EXPECT_EQ(ToVector(t.aActionBase), (std::vector<int>{-3, -3, INT_MIN, INT_MIN, INT_MIN, 2, 3, INT_MIN}));
    EXPECT_EQ(ToVector(t.aDefaultGoto), (std::vector<int>{5, 3}));
    EXPECT_EQ(ToVector(t.aGotoBase), (std::vector<int>{INT_MIN, 4}));
    EXPECT_EQ(t.nTableSize, 6);
    EXPECT_EQ(ToVector(t.aTable), (std::vector<int>{1, 2, 6, 7, 0, 4}));
    EXPECT_EQ(ToVector(t.aCheck), (std::vector<int>{3, 4, 0, 0, -1, 1}));
    EXPECT_EQ(ToVector(t.aVectorTally), (std::vector<int>{2, 2, 0, 0, 0, 1, 1, 0, 0, 1}));
    EXPECT_EQ(ToVector(t.aVectorWidth), (std::vector<int>{2, 2, 0, 0, 0, 1, 1, 0, 0, 1}));

    EXPECT_TRUE(Accepts(t, Split("a a b")));
    EXPECT_TRUE(Accepts(t, Split("b")));
    EXPECT_FALSE(Accepts(t, Split("a a")));
    EXPECT_FALSE(Accepts(t, Split("b b")));
    EXPECT_FALSE(Accepts(t, {}));
    ExpectPackedMatchesAutomaton(t);
}

TEST(RumaParserTables, LookaheadSetsAreLalrNotFollowSets)
{
    // The classic grammar that is LALR(1) but not SLR(1).
    CRumaParserTables t;
    MakeGrammar(t, {"=", "*", "id"}, "S : L = R | R ; L : * R | id ; R : L ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    // Rules: 1 # : S, 2 S : L = R, 3 S : R, 4 L : * R, 5 L : id, 6 R : L.
    const int s = StateWithKernel(t, {Item(t, 2, 1), Item(t, 6, 1)});
    ASSERT_GE(s, 0);
    ASSERT_TRUE(t.abLookaheadNeeded[s]);
    EXPECT_EQ(Lookaheads(t, s, 6), (std::set<std::string>{"$"})); // FOLLOW(R) would add "="
    EXPECT_GT(t.GetAction(s, SymbolOf(t, "=")), 0);
    EXPECT_EQ(t.GetAction(s, 0), -6);

    EXPECT_TRUE(Accepts(t, Split("id = * id")));
    EXPECT_TRUE(Accepts(t, Split("* * id")));
    EXPECT_FALSE(Accepts(t, Split("id = = id")));
    EXPECT_FALSE(Accepts(t, Split("= id")));
    ExpectPackedMatchesAutomaton(t);
}

TEST(RumaParserTables, LalrLookaheadsSeparateReductionsThatFollowSetsMix)
{
    // After "a z" both B and A complete; FOLLOW(B) holds c, so follow sets
    // would hand c to B (the lower rule), but only A may reduce there.
    CRumaParserTables t;
    MakeGrammar(t, {"a", "c", "d", "z"}, "S : a A c | a B d | B c ; B : z ; A : z ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    // Rules: 1 # : S, 2 S : a A c, 3 S : a B d, 4 S : B c, 5 B : z, 6 A : z.
    const int s = StateWithKernel(t, {Item(t, 5, 1), Item(t, 6, 1)});
    ASSERT_GE(s, 0);
    EXPECT_EQ(ToVector(t.aStates[s].aReductions), (std::vector<int>{5, 6}));
    EXPECT_EQ(Lookaheads(t, s, 5), (std::set<std::string>{"d"}));
    EXPECT_EQ(Lookaheads(t, s, 6), (std::set<std::string>{"c"}));

    EXPECT_TRUE(Accepts(t, Split("a z c")));
    EXPECT_TRUE(Accepts(t, Split("a z d")));
    EXPECT_TRUE(Accepts(t, Split("z c")));
    EXPECT_FALSE(Accepts(t, Split("z d")));
    EXPECT_FALSE(Accepts(t, Split("a z")));
    ExpectPackedMatchesAutomaton(t);
}

TEST(RumaParserTables, LookaheadsReadAndIncludeThroughNullableSymbols)
{
    // After A the parser may read B (nullable) and then c: c comes through
    // the reads relation. In S : A B the empty B lets A inherit what follows
    // S (q): that comes through the includes relation.
    CRumaParserTables t;
    MakeGrammar(t, {"c", "q", "w", "x", "y"}, "T : A B c | w S q ; S : A B ; B : | y ; A : x | x x ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    // Rules: 1 # : T, 2 T : A B c, 3 T : w S q, 4 S : A B, 5 B :, 6 B : y, 7 A : x, 8 A : x x.
    const int s = StateWithKernel(t, {Item(t, 7, 1), Item(t, 8, 1)});
    ASSERT_GE(s, 0);
    EXPECT_EQ(Lookaheads(t, s, 7), (std::set<std::string>{"c", "q", "y"}));

    EXPECT_TRUE(Accepts(t, Split("x c")));
    EXPECT_TRUE(Accepts(t, Split("x x y c")));
    EXPECT_TRUE(Accepts(t, Split("w x q")));
    EXPECT_TRUE(Accepts(t, Split("w x x y q")));
    EXPECT_FALSE(Accepts(t, Split("x q")));
    EXPECT_FALSE(Accepts(t, Split("w x c")));
    ExpectPackedMatchesAutomaton(t);
}

TEST(RumaParserTables, ShiftBeatsReduce)
{
    // Dangling else: after "i S" the token e both shifts and completes S : i S.
    CRumaParserTables t;
    MakeGrammar(t, {"i", "e", "x"}, "S : i S | i S e S | x ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    // Rules: 1 # : S, 2 S : i S, 3 S : i S e S, 4 S : x.
    const int s = StateWithKernel(t, {Item(t, 2, 2), Item(t, 3, 2)});
    ASSERT_GE(s, 0);
    EXPECT_EQ(Lookaheads(t, s, 2), (std::set<std::string>{"$", "e"}));
    const int e = SymbolOf(t, "e");
    const int shift = t.GetAction(s, e);
    EXPECT_GT(shift, 0);
    EXPECT_EQ(t.aStates[shift].iAccessingSymbol, e);
    EXPECT_EQ(t.GetAction(s, 0), -2);
    // The else binds to the nearest if: "i i x e x" parses, with one else.
    EXPECT_TRUE(Accepts(t, Split("i i x e x")));
    EXPECT_TRUE(Accepts(t, Split("i x e i x e x")));
    EXPECT_FALSE(Accepts(t, Split("i x e")));
    ExpectPackedMatchesAutomaton(t);
}

TEST(RumaParserTables, ReduceReduceGoesToTheLongerRuleThenTheLowerNumber)
{
    CStdString message;
    {
        // B : y (rule 4) and A : x y (rule 5) complete together on "$".
        CRumaParserTables t;
        MakeGrammar(t, {"x", "y"}, "S : x B | A ; B : y ; A : x y ;");
        ASSERT_TRUE(t.BuildTables(message));
        const int s = StateWithKernel(t, {Item(t, 4, 1), Item(t, 5, 2)});
        ASSERT_GE(s, 0);
        EXPECT_EQ(Lookaheads(t, s, 4), (std::set<std::string>{"$"}));
        EXPECT_EQ(Lookaheads(t, s, 5), (std::set<std::string>{"$"}));
        EXPECT_EQ(t.GetAction(s, 0), -5);
        // Every flagged token counts for its rule, won or not: the tie goes
        // to the lower rule, which becomes the default.
        EXPECT_EQ(t.aDefaultReduction[s], 4);
        EXPECT_NE(t.aActionBase[s], CRumaParserTables::NO_BASE);
    }
    {
        // A : x (rule 4) and B : x (rule 5), equally long.
        CRumaParserTables t;
        MakeGrammar(t, {"x"}, "S : A | B ; A : x ; B : x ;");
        ASSERT_TRUE(t.BuildTables(message));
        const int s = StateWithKernel(t, {Item(t, 4, 1), Item(t, 5, 1)});
        ASSERT_GE(s, 0);
        EXPECT_EQ(t.GetAction(s, 0), -4);
        EXPECT_EQ(t.aDefaultReduction[s], 4);
        EXPECT_EQ(t.aActionBase[s], CRumaParserTables::NO_BASE); // the default covers everything
        EXPECT_TRUE(Accepts(t, Split("x")));
    }
}

TEST(RumaParserTables, DefaultsWithoutLookahead)
{
    CRumaParserTables t;
    MakeGrammar(t, {"x", "y"}, "S : A y ; A : x ;");
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    // Rules: 1 # : S, 2 S : A y, 3 A : x. The state after x only reduces.
    const int s = StateWithKernel(t, {Item(t, 3, 1)});
    ASSERT_GE(s, 0);
    EXPECT_FALSE(t.abLookaheadNeeded[s]);
    EXPECT_EQ(t.aDefaultReduction[s], 3);
    EXPECT_EQ(t.aActionBase[s], CRumaParserTables::NO_BASE);
    // The termination state has neither reductions nor shifts.
    EXPECT_EQ(t.aDefaultReduction[t.nStates - 1], 0);
    EXPECT_EQ(t.aActionBase[t.nStates - 1], CRumaParserTables::NO_BASE);
    EXPECT_EQ(t.GetAction(t.nStates - 1, SymbolOf(t, "x")), 0);
    // A nonterminal with a single goto target keeps it as its default only.
    const int a = SymbolOf(t, "A") - t.nTokens;
    EXPECT_EQ(t.aGotoBase[a], CRumaParserTables::NO_BASE);
    EXPECT_EQ(t.aDefaultGoto[a], t.aGotoTo[t.aGotoMap[a]]);
}

TEST(RumaParserTables, StartSymbolWithOwnTransitionsStillAccepts)
{
    // Without the prepended start rule the start symbol is left recursive:
    // the start state already has transitions, on a nonterminal too.
    CRumaParserTables t;
    MakeGrammar(t, {"x", "(", ")"}, "list : list item | item ; item : x | ( list ) ;", false);
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    const int iList = SymbolOf(t, "list");
    EXPECT_EQ(t.iStartSymbol, iList);
    int start = -1;
    for (const int target : t.aStates[0].aTransitions)
    {
        if (t.aStates[target].iAccessingSymbol == iList)
            start = target;
    }
    ASSERT_GE(start, 0);
    const auto& tr = t.aStates[start].aTransitions;
    ASSERT_GE(tr.GetSize(), 2);
    EXPECT_EQ(tr[0], t.nStates - 2);
    for (int k = 1; k < tr.GetSize(); ++k)
        EXPECT_LE(t.aStates[tr[k - 1]].iAccessingSymbol, t.aStates[tr[k]].iAccessingSymbol);
    EXPECT_EQ(t.aStates[t.nStates - 2].iAccessingSymbol, 0);
    EXPECT_EQ(ToVector(t.aStates[t.nStates - 2].aTransitions), std::vector<int>{t.nStates - 1});

    EXPECT_TRUE(Accepts(t, Split("x")));
    EXPECT_TRUE(Accepts(t, Split("x x ( x x ) x")));
    EXPECT_FALSE(Accepts(t, Split("x )")));
    EXPECT_FALSE(Accepts(t, {}));
    ExpectPackedMatchesAutomaton(t);
}

TEST(RumaParserTables, PackedTablesMatchTheAutomatonOnRandomGrammars)
{
    int nBuilt = 0;
    for (unsigned seed = 1; seed <= 60; ++seed)
    {
        CRumaParserTables t;
        MakeRandomGrammar(t, seed, 2 + static_cast<int>(seed % 6), 2 + static_cast<int>(seed % 9));
        CStdString message;
        if (!t.BuildTables(message))
            continue; // a random cycle of chain rules
        ++nBuilt;
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Kernels identify states: no two states share one (the final
        // states, which have none, aside).
        std::set<std::vector<int>> kernels;
        for (int s = 1; s < t.nStates; ++s)
        {
            if (t.aStates[s].aKernel.GetSize() > 0)
            {
                EXPECT_TRUE(kernels.insert(ToVector(t.aStates[s].aKernel)).second) << "state " << s;
            }
        }
        ExpectPackedMatchesAutomaton(t);
    }
    EXPECT_GT(nBuilt, 40);
}

TEST(RumaParserTables, ManyStatesAreFoundAgainByTheirKernels)
{
    // A few hundred statement kinds give well over a thousand states, so the
    // state lookup has to grow its hash table several times.
    Words tokens{"x", "y", "z", "."};
    std::string text = "prog : prog stmt . | stmt . ; ";
    for (int k = 0; k < 300; ++k)
    {
        const std::string n = std::to_string(k);
        tokens.push_back("kw" + n);
        text += "stmt : s" + n + " ; s" + n + " : kw" + n + " a" + n + " | kw" + n + " a" + n + " z ; a" + n +
                " : x | a" + n + " y x ; ";
    }
    CRumaParserTables t;
    MakeGrammar(t, tokens, text);
    CStdString message;
    ASSERT_TRUE(t.BuildTables(message));
    EXPECT_GT(t.nStates, 1500);
    std::set<std::vector<int>> kernels;
    int nWithKernel = 0;
    for (int s = 1; s < t.nStates; ++s)
    {
        if (t.aStates[s].aKernel.GetSize() == 0)
            continue;
        ++nWithKernel;
        kernels.insert(ToVector(t.aStates[s].aKernel));
    }
    EXPECT_EQ(static_cast<int>(kernels.size()), nWithKernel);
    ExpectPackedMatchesAutomaton(t);
    EXPECT_TRUE(Accepts(t, Split("kw7 x y x . kw299 x z . kw0 x .")));
    EXPECT_FALSE(Accepts(t, Split("kw7 x y . kw299 x")));
}
