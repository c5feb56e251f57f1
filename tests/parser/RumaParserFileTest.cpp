// Grammar files with include lines, parser files written and read back,
// and parser files that must be refused.
#include "parser/RumaParser.h"

#include "base/StdPath.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

const char* const kTokens = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="test" language="test" casesensitivity="true">
   <token name="c_comment" type="comment"><pattern regex='"/*"&amp;&amp;"*/"'/></token>
   <token name="IF" type="keyword"><pattern regex='if'/></token>
   <token name="t_num" type="literal"><pattern regex='[0-9]+'/></token>
   <token name="t_id" type="identifier"><pattern regex='[a-z][a-z0-9]*'/></token>
   <token name="plus"><pattern regex='\+'/></token>
   <token name="times"><pattern regex='\*'/></token>
   <token name="lp"><pattern regex='\('/></token>
   <token name="rp"><pattern regex='\)'/></token>
   <token name="semi"><pattern regex=';'/></token>
   <token name="ws" type="comment"><pattern regex='[ \t\n]+'/></token>
</tokens>
)";

const char* const kGrammar = R"(
prog : prog stmt {0, 1} | stmt ;
stmt : decl semi {0} | expr semi {stmt(0)} | IF expr semi {if(1)} ;
decl : t_id t_id {decl(1); 1 > IF} ;
expr : expr plus term {add(0, 2)} | term ;
term : term times factor {mul(0, 2)} | factor ;
factor : t_num | t_id | lp expr rp {1} | lp rp {[p($0); 0]} ;
)";

const char* const kInputs[] = {"1 + 2 * (a + 3);", "var q; q 1; 7 * 8 + 9;", "(x) * (y);", "1 +", ""};

class RumaParserFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()); }

    std::string PathOf(const std::string& name) const { return m_dir.Path() + "/" + name; }
    void WriteFile(const std::string& name, const std::string& text) const
    {
        ASSERT_TRUE(migrix_test::WriteBytes(PathOf(name), text)) << name;
    }
    std::string ReadFile(const std::string& name) const { return migrix_test::ReadBytes(PathOf(name)); }
    // The path as the program shows it in messages.
    // A file as messages name it: in the host's form.
    std::string Shown(const std::string& name) const { return CStdPath(PathOf(name).c_str()).GetHostText().Str(); }

    static std::string Results(CRumaParser& parser)
    {
        std::string all;
        for (const char* input : kInputs)
        {
            if (parser.Parse(input))
            {
                CRumaParseTree tree;
                parser.GetParseTree(tree);
                all += tree.Dump(-1, 0).Str();
            }
            else
            {
                all += "FAIL " + parser.GetMessage().Str();
            }
            all += "\n--\n";
        }
        return all;
    }

    migrix_test::TempDir m_dir{"rumaparser-"};
};

TEST_F(RumaParserFile, WrittenAndReadBackParsesAlike)
{
    CRumaParser compiled;
    ASSERT_TRUE(compiled.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false)) << compiled.GetMessage().Str();
    const std::string expected = Results(compiled);
    EXPECT_NE(expected.find("decl\n   q\n"), std::string::npos) << expected;
    EXPECT_NE(expected.find("if\n"), std::string::npos) << expected; // the link directive re-typed "q"

    ASSERT_TRUE(compiled.Export(PathOf("g.par").c_str())) << compiled.GetMessage().Str();
    CRumaParser loaded;
    ASSERT_TRUE(loaded.Import(PathOf("g.par").c_str())) << loaded.GetMessage().Str();
    EXPECT_EQ(loaded.iActionMode, ACTION_MODE_EXPLICIT);
    EXPECT_EQ(Results(loaded), expected);
    EXPECT_EQ(std::vector<int>(loaded.aRuleLhs.begin(), loaded.aRuleLhs.end()),
              std::vector<int>(compiled.aRuleLhs.begin(), compiled.aRuleLhs.end()));

    // Saved again, the file is the same byte for byte.
    ASSERT_TRUE(loaded.Export(PathOf("again.par").c_str()));
    EXPECT_EQ(ReadFile("again.par"), ReadFile("g.par"));

    // Load with the compiled flag replaces the extension by "par".
    CRumaParser byLoad;
    ASSERT_TRUE(byLoad.Load(PathOf("g.bnf").c_str(), true)) << byLoad.GetMessage().Str();
    EXPECT_EQ(Results(byLoad), expected);
}

// A model job gives each worker a copy of the parser it read. The copies
// share the action trees and the scan plan, parse side by side as the
// original does, and a copy that changes its trees changes only its own.
TEST_F(RumaParserFile, CopiesShareTheirTreesAndParseSideBySideConcurrency)
{
    CRumaParser compiled;
    ASSERT_TRUE(compiled.Create(kTokens, kGrammar, ACTION_MODE_MERGED, false)) << compiled.GetMessage().Str();
    ASSERT_TRUE(compiled.Export(PathOf("m.par").c_str()));
    CRumaParser loaded;
    ASSERT_TRUE(loaded.Import(PathOf("m.par").c_str())) << loaded.GetMessage().Str();
    const std::string expected = Results(loaded);

    std::vector<CRumaParser> copies(4, loaded);
    for (const CRumaParser& copy : copies)
    {
        EXPECT_TRUE(copy.lstParseActions.IsSharedWith(loaded.lstParseActions));
        EXPECT_TRUE(copy.lstActions.IsSharedWith(loaded.lstActions));
        EXPECT_TRUE(copy.lstDefaultActions.IsSharedWith(loaded.lstDefaultActions));
    }
    std::vector<std::string> results(copies.size());
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < copies.size(); ++i)
            threads.emplace_back([&, i] {
                for (int round = 0; round < 20; ++round)
                    results[i] = Results(copies[i]);
            });
        for (std::thread& thread : threads)
            thread.join();
    }
    for (const std::string& result : results)
        EXPECT_EQ(result, expected);

    // A copy that installs other trees, or edits its compiled ones, does so
    // on its own lists.
    copies[0].InstallActions(ACTION_MODE_DEFAULT);
    EXPECT_FALSE(copies[0].lstParseActions.IsSharedWith(loaded.lstParseActions));
    EXPECT_NE(Results(copies[0]), expected);
    for (int n = 0; n < copies[1].lstActions->GetSlotCount(); ++n)
        if (copies[1].lstActions->IsNode(n) && copies[1].lstActions->ItemAt(n).iKind == ACT_NODE_NAME)
            copies[1].lstActions.Edit().ItemAt(n).strText = "renamed";
    EXPECT_FALSE(copies[1].lstActions.IsSharedWith(loaded.lstActions));
    EXPECT_EQ(Results(loaded), expected);
    EXPECT_EQ(Results(copies[2]), expected);
}

TEST_F(RumaParserFile, LoadedParsersRunTheExplicitActions)
{
    CRumaParser compiled;
    ASSERT_TRUE(compiled.Create(kTokens, kGrammar, ACTION_MODE_DEFAULT, false));
    ASSERT_TRUE(compiled.Export(PathOf("d.par").c_str()));
    CRumaParser loaded;
    ASSERT_TRUE(loaded.Import(PathOf("d.par").c_str()));
    ASSERT_TRUE(loaded.Parse("a * b;"));
    CRumaParseTree tree;
    loaded.GetParseTree(tree);
    EXPECT_EQ(tree.Dump(-1, 0), "stmt\n   mul\n      a\n      b\n");
}

TEST_F(RumaParserFile, GarbageTokenComesBackWithItsId)
{
    CRumaParser compiled;
    ASSERT_TRUE(compiled.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false));
    const CRumaTokenDefTree definitions = compiled.GetTokenizer().GetDefinitions();
    ASSERT_TRUE(compiled.tokenizer.SetDefinitions(definitions, true));
    compiled.aTranslate.Add(-1);
    const int garbage = compiled.GetTokenizer().GetGarbageTokenId();
    ASSERT_TRUE(compiled.Export(PathOf("g.par").c_str())) << compiled.GetMessage().Str();
    CRumaParser loaded;
    ASSERT_TRUE(loaded.Import(PathOf("g.par").c_str())) << loaded.GetMessage().Str();
    EXPECT_EQ(loaded.GetTokenizer().GetGarbageTokenId(), garbage);
    EXPECT_EQ(loaded.GetTokenizer().GetTokenIdCount(), compiled.GetTokenizer().GetTokenIdCount());
    ASSERT_TRUE(loaded.Parse("1 ? + 2;"));
    EXPECT_EQ(loaded.GetTokenizer().GetTokenId(2), garbage);
}

TEST_F(RumaParserFile, EveryTruncationIsRefused)
{
    CRumaParser compiled;
    ASSERT_TRUE(compiled.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false));
    ASSERT_TRUE(compiled.Export(PathOf("full.par").c_str()));
    const std::string full = ReadFile("full.par");
    ASSERT_GT(full.size(), 1000u);
    const std::string prefix = "Could not import '" + PathOf("cut.par") + "'!\n";
    for (std::size_t length = 0; length < full.size(); ++length)
    {
        WriteFile("cut.par", full.substr(0, length));
        CRumaParser parser;
        ASSERT_FALSE(parser.Import(PathOf("cut.par").c_str())) << length;
        ASSERT_EQ(parser.GetMessage().Left(static_cast<int>(prefix.size())).Str(), prefix) << length;
        ASSERT_GT(parser.GetMessage().GetLength(), static_cast<int>(prefix.size())) << length;
        ASSERT_TRUE(parser.IsEmpty()) << length;
        ASSERT_FALSE(parser.Parse("1;")) << length;
    }
}

TEST_F(RumaParserFile, WrongObjectVersionAndMissingFile)
{
    CRumaParser compiled;
    ASSERT_TRUE(compiled.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false));
    ASSERT_TRUE(compiled.Export(PathOf("v.par").c_str()));
    std::string data = ReadFile("v.par");
    data[14] = 0x01; // the version follows the 4 + 10 bytes of the name
    data[15] = 0x00;
    data[16] = 0x00;
    data[17] = 0x00;
    WriteFile("v.par", data);
    CRumaParser parser;
    EXPECT_FALSE(parser.Import(PathOf("v.par").c_str()));
    EXPECT_EQ(parser.GetMessage().Str(),
              "Could not import '" + PathOf("v.par") + "'!\nWrong version 1 (expected 20101027)!");

    EXPECT_FALSE(parser.Load(PathOf("none.bnf").c_str(), true));
    EXPECT_EQ(parser.GetMessage().Left(18), "Could not import '");
    EXPECT_NE(parser.GetMessage().Find("none.par"), -1);
}

TEST_F(RumaParserFile, InconsistentTablesAreRefused)
{
    CRumaParser good;
    ASSERT_TRUE(good.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false));
    struct SDamage
    {
        const char* what;
        void (*apply)(CRumaParser&);
    };
    const SDamage damages[] = {
        {"shift target", [](CRumaParser& p) { p.aTable[0] = p.nStates + 5; }},
        {"reduced rule", [](CRumaParser& p) { p.aDefaultReduction[1] = p.nRules + 1; }},
        {"goto target", [](CRumaParser& p) { p.aDefaultGoto[0] = p.nStates; }},
        {"rule length", [](CRumaParser& p) { p.aRuleLength[2] += 1; }},
        {"left side", [](CRumaParser& p) { p.aRuleLhs[1] = 0; }},
        {"translation", [](CRumaParser& p) { p.aTranslate[2] = p.nTokens; }},
        {"base count", [](CRumaParser& p) { p.aActionBase.SetSize(p.aActionBase.GetSize() - 1); }},
        {"check count", [](CRumaParser& p) { p.aCheck.Add(0); }},
        {"action entry", [](CRumaParser& p) { p.aRuleAction[1] = 999; }},
        // Counts the others are computed from (no overflow under the
        // sanitizers).
        {"token count far below zero", [](CRumaParser& p) { p.nTokens = -2147483635; }},
        {"token count above the symbols", [](CRumaParser& p) { p.nTokens = p.astrSymbols.GetSize() + 1; }},
        {"symbol reference",
         [](CRumaParser& p) {
             for (int n = 0; n < p.lstActions->GetSlotCount(); ++n)
                 if (p.lstActions->IsNode(n) && p.lstActions->ItemAt(n).iKind == ACT_SYMBOL)
                     p.lstActions.Edit().ItemAt(n).iValue = 40;
         }},
    };
    for (const SDamage& d : damages)
    {
        CRumaParser damaged(good);
        d.apply(damaged);
        ASSERT_TRUE(damaged.Export(PathOf("bad.par").c_str())) << d.what;
        CRumaParser parser;
        EXPECT_FALSE(parser.Import(PathOf("bad.par").c_str())) << d.what;
        EXPECT_EQ(parser.GetMessage().Str(), "Could not import '" + PathOf("bad.par") + "'!\nInvalid parser tables!")
            << d.what;
        EXPECT_TRUE(parser.IsEmpty()) << d.what;
    }
}

// The parser keeps no loop guard for a grammar without empty rules and
// without a cycle of unit rules, since its tables cannot reduce in a circle.
// Tables read from a file can (here expr -> term and term -> factor send
// each other's left side back): the parse still ends, with a failure.
TEST_F(RumaParserFile, TablesThatReduceInACircleStillEndTheParse)
{
    CRumaParser bad;
    ASSERT_TRUE(bad.Create(kTokens, kGrammar, ACTION_MODE_EXPLICIT, false));
    const auto symbol = [&](const char* name) { return bad.astrSymbols.Find(CStdString(name)); };
    const auto unitRule = [&](int lhs, int rhs) {
        for (int r = 0; r < bad.nRules; ++r)
            if (bad.aRuleLhs[r] == lhs && bad.aRuleLength[r] == 1 && bad.aItems[bad.aRuleItem[r]] == rhs)
                return r + 1;
        return -1;
    };
    const int expr = symbol("expr");
    const int term = symbol("term");
    const int termFromFactor = unitRule(term, symbol("factor"));
    const int exprFromTerm = unitRule(expr, term);
    ASSERT_GE(std::min({expr, term, termFromFactor, exprFromTerm}), 0);
    // After expr a state that reduces term -> factor, after term one that
    // reduces expr -> term, whatever the lookahead.
    const int afterExpr = 1;
    const int afterTerm = 2;
    bad.aActionBase[afterExpr] = bad.aActionBase[afterTerm] = INT_MIN;
    bad.aDefaultReduction[afterExpr] = termFromFactor;
    bad.aDefaultReduction[afterTerm] = exprFromTerm;
    bad.aGotoBase[expr - bad.nTokens] = bad.aGotoBase[term - bad.nTokens] = INT_MIN;
    bad.aDefaultGoto[expr - bad.nTokens] = afterExpr;
    bad.aDefaultGoto[term - bad.nTokens] = afterTerm;
    ASSERT_TRUE(bad.Export(PathOf("circle.par").c_str()));

    const auto parseOnce = [&] {
        alarm(10);
        CRumaParser parser;
        const bool loaded = parser.Import(PathOf("circle.par").c_str());
        const bool failed = loaded && !parser.Parse("1;") && !parser.GetMessage().IsEmpty();
        std::_Exit(failed ? 0 : 1);
    };
    EXPECT_EXIT(parseOnce(), ::testing::ExitedWithCode(0), "");
}

TEST_F(RumaParserFile, GrammarFilesWithIncludeLines)
{
    WriteFile("lang.xml", kTokens);
    // The first line of the top file is grammar text, not an include line.
    WriteFile("lang.bnf", "// main grammar\n#include \"sub/rules.bnf\"\nfactor : t_num | t_id ;\n");
    // An included file may include on its first line, from its own folder.
    WriteFile("sub/rules.bnf", "#include inner.bnf\nterm : term times factor {mul(0, 2)} | factor ;");
    WriteFile("sub/inner.bnf", "expr : expr plus term {add(0, 2)} | term ;\n");
    // A file of the same name beside the top file must not be taken.
    WriteFile("inner.bnf", "expr : nothing ;\n");

    CRumaParser parser;
    CStdString text;
    ASSERT_TRUE(parser.ReadBnfFile(PathOf("lang.bnf").c_str(), text)) << parser.GetMessage().Str();
    EXPECT_EQ(text.Str(), "// main grammar\nexpr : expr plus term {add(0, 2)} | term ;\n\n"
                          "term : term times factor {mul(0, 2)} | factor ;\nfactor : t_num | t_id ;\n");

    ASSERT_TRUE(parser.Load(PathOf("lang").c_str(), false)) << parser.GetMessage().Str();
    ASSERT_TRUE(parser.Parse("1 + 2 * 3"));
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    EXPECT_EQ(tree.Dump(-1, 0), "add\n   1\n   mul\n      2\n      3\n");
    ASSERT_TRUE(parser.LoadFrom(PathOf("lang.bnf").c_str(), PathOf("lang.xml").c_str()));

    // An include line on the first line of the top file stays text.
    WriteFile("first.bnf", "#include sub/inner.bnf\n");
    ASSERT_TRUE(parser.ReadBnfFile(PathOf("first.bnf").c_str(), text));
    EXPECT_EQ(text, "#include sub/inner.bnf\n");

    // A missing file names itself; a file that includes itself is refused.
    WriteFile("broken.bnf", "s : t_num ;\n#include missing.bnf\n");
    EXPECT_FALSE(parser.ReadBnfFile(PathOf("broken.bnf").c_str(), text));
    EXPECT_EQ(parser.GetMessage().Str(), "Could not read BNF '" + Shown("missing.bnf") + "'!");
    WriteFile("self.bnf", "s : t_num ;\n#include self.bnf\n");
    EXPECT_FALSE(parser.ReadBnfFile(PathOf("self.bnf").c_str(), text));
    EXPECT_EQ(parser.GetMessage().Left(static_cast<int>(Shown("self.bnf").size()) + 22).Str(),
              "Could not read BNF '" + Shown("self.bnf") + "'!");
}

} // namespace
