/*
 * Checks what a model reports about itself as text: tree dumps, statistics, source text, line
 * descriptions, restored letter case and the paths from the root to an object. Each test builds
 * its own model, so the ids and counts in the expected results follow from the sample and that
 * test's edits alone. Where source positions matter, the token stream is filled first and objects
 * are then given ranges of token indexes. Lines are stored from 0 but described from 1.
 */
#include "model/kernel/TorvaHyperPath.h"
#include "model/kernel/TorvaModel.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

using VM = CVocabularyModel;

// One token per line: token i on 0-based line lines[i].
void AddTokens(CTorvaModel& m, const std::vector<int>& lines)
{
    // Call this once per model: the text is emptied here, the tokens already in the stream are
    // not. Token i takes four characters, such as "t02 ", so it starts at offset 4 * i for the
    // first hundred tokens.
    CRumaTokenStream& ts = m.GetTokenStream();
    ts.strText.Empty();
    for (size_t i = 0; i < lines.size(); ++i)
    {
        CRumaTokElm t;
        t.idToken = 1;
        // Read before the append, so it is where this token starts. The length 3 leaves out the
        // blank behind it.
        t.iOffset = ts.strText.GetLength();
        t.nLength = 3;
        t.iLine = lines[i];
        t.iEndLine = lines[i];
        t.iColumn = 0;
        ts.strText.AppendFormat("t%02d ", static_cast<int>(i));
        ts.Add(t);
    }
}

TEST(TorvaModelDump, IndentByDepthAndFixed)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    CStdString text = "head\n";
    // DumpTree appends, so "head" must survive. With -1 the indent follows the depth, three blanks
    // a level: r1 at depth 3 gets nine.
    m.DumpTree(text, m.GetRoot(), -1);
    const std::string expected = std::string("head\n") +
                                 "program: (obj = 0, base = -1, ext = -1, sym = 0)\n"
                                 "   para (obj = 1, base = 0, ext = -1, sym = 1)\n"
                                 "      stat::move (obj = 2, base = 1, ext = -1, sym = 2)\n"
                                 "         ref& <WS-A> (obj = 3, base = 2, hl = 7, ext = -1, sym = 4, val = 1)\n"
                                 "      stat::move (obj = 4, base = 1, ext = -1, sym = 2)\n"
                                 "   para (obj = 5, base = 0, ext = -1, sym = 1)\n"
                                 "      stat::move (obj = 6, base = 5, ext = -1, sym = 2)\n"
                                 "   #data (obj = 7, base = 0, ahl = 1, ext = -1, sym = 3, val = 1)\n"
                                 "      name=!<WS-A> (obj = 8, base = 7, ext = -1, sym = 6, val = 1)\n";
    EXPECT_EQ(text.Str(), expected);

    CStdString fixed;
    // A value of 0 or more is a fixed indent in blanks for the whole subtree, so the child r1 is
    // not set in further than s1.
    m.DumpTree(fixed, s.s1, 3);
    EXPECT_EQ(fixed.Str(), "   stat::move (obj = 2, base = 1, ext = -1, sym = 2)\n"
                           "   ref& <WS-A> (obj = 3, base = 2, hl = 7, ext = -1, sym = 4, val = 1)\n");
    CStdString none;
    m.DumpTree(none, s.s2, 0);
    EXPECT_EQ(none.Str(), "stat::move (obj = 4, base = 1, ext = -1, sym = 2)\n");
}

TEST(TorvaModelDump, PiecesOfALine)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    AddTokens(m, {0, 17});
    m.GetObject(s.r1).SetTokenRange(1, 1);
    m.GetObject(s.r1).SetExternalId(31);
    m.GetObject(s.r1).SetIncludeTreeNode(0);
    const int tab = m.CreateValue(s.s2, "a\tb\\c\x01\xe9", VM::SYM_LIT);
    const int far = m.CreateReference(s.s2, "F", VM::SYM_REF);
    // An uplink to object 7 of model 4 prints as 4:7, while a link within the model, as r1 has,
    // prints the object id alone.
    m.GetObject(far).SetUplink(CTorvaHyperLink(4, 7, 0));
    CStdString text;
    // Dumping starts at r1, but its nine blanks still count from the root of the model.
    m.DumpTree(text, s.r1, -1);
    EXPECT_EQ(text.Str(), "         ref& <WS-A> (obj = 3, base = 2, hl = 7, ext = 31, sym = 4, val = 1, itn = 0, "
                          "line = 18)\n");
    text.Empty();
    m.DumpTree(text, tab, 0);
    EXPECT_EQ(text.Str(), CStdString::StdFormat("lit::string=<a\\tb\\\\c\\x1\\xE9> (obj = %d, base = %d, ext = -1, "
                                                "sym = 5, val = 2)\n",
                                                tab, s.s2)
                              .Str());
    text.Empty();
    m.DumpTree(text, far, 0);
    EXPECT_NE(text.FindString(", hl = 4:7, "), -1);
}

// The sample's nine objects and the two made here give 11: seven definitions, one connection, two
// references and one value object. The number in brackets counts those without a link, here only
// the reference to NOWHERE.
TEST(TorvaModelDump, Statistics)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    m.CreateReference(s.s2, "NOWHERE", VM::SYM_REF);
    const int con = m.CreateObject(s.s2, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, VM::SYM_REF, -1, -1, -1);
    m.LinkObject(con, s.data);
    m.DeleteObject(s.s3); // a deleted slot counts as a definition
    CStdArray<CStdString> labels, values;
    m.GetStatistics(labels, values);
    EXPECT_EQ(Texts(labels),
              (std::vector<std::string>{"Number of objects", "- Definition objects", "- Connection objects (unlinked)",
                                        "- Reference objects (unlinked)", "- Value objects", "Number of symbols",
                                        "Number of values"}));
    EXPECT_EQ(Texts(values), (std::vector<std::string>{"11", "7", "1 (0)", "2 (1)", "1", "7", "3"}));
}

TEST(TorvaModelDump, SourceTextAndLines)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    AddTokens(m, {0, 1, 2, 4, 9});
    // Tokens 1 to 3 start at offsets 4, 8 and 12. The length is 12 + 3 - 4 = 11, so the blank
    // behind the last token is left out.
    m.GetObject(s.s1).SetTokenRange(1, 3);
    EXPECT_EQ(m.GetSourceOffset(s.s1), 4);
    EXPECT_EQ(m.GetSourceLength(s.s1), 11);
    EXPECT_EQ(m.GetSourceText(s.s1), "t01 t02 t03");
    EXPECT_EQ(m.GetBeginLine(s.s1), 1);
    EXPECT_EQ(m.GetEndLine(s.s1), 4);
    m.GetObject(s.s2).SetTokenBegin(2);
    EXPECT_EQ(m.GetSourceText(s.s2), ""); // token end -1
    EXPECT_EQ(m.GetSourceLength(s.s2), 0);
    m.GetObject(s.s3).SetTokenRange(4, 40); // past the stream: no end token
    EXPECT_EQ(m.GetSourceText(s.s3), "");
    EXPECT_EQ(m.GetSourceOffset(99), -1);
    EXPECT_EQ(m.GetLineDescription(s.s1), "line 2");
    EXPECT_EQ(m.GetLineDescription(-1), "an unknown line");
    EXPECT_EQ(m.GetLineDescription(s.program), "an unknown line");
}

// An object without tokens is described by its siblings: by both lines if they are near, otherwise
// by going up the tree. The lines given by tokens 0 to 4 are 10, 12, 11, 30 and 4 when counted
// from 1.
TEST(TorvaModelDump, LineDescriptionFromNeighbours)
{
    VM m;
    m.Init("a.cbl");
    const int root = m.CreateDefinition(-1, VM::SYM_PROGRAM);
    const int para = m.CreateDefinition(root, VM::SYM_PARA);
    const int before = m.CreateDefinition(para, VM::SYM_STAT);
    const int statement = m.CreateDefinition(para, VM::SYM_STAT);
    const int after = m.CreateDefinition(para, VM::SYM_STAT);
    AddTokens(m, {9, 11, 10, 29, 3});
    m.GetObject(before).SetTokenRange(0, 0);
    struct SCase
    {
        int afterToken;
        const char* text;
    };
    const SCase cases[] = {{1, "between line 10 and 12"}, {0, "line 10"}, {2, "around line 10"}};
    for (const SCase& c : cases)
    {
        m.GetObject(after).SetTokenRange(c.afterToken, c.afterToken);
        EXPECT_EQ(m.GetLineDescription(statement), c.text);
    }
    // Neighbours 20 lines apart: the parent's level decides.
    m.GetObject(after).SetTokenRange(3, 3);
    EXPECT_EQ(m.GetLineDescription(statement), "an unknown line");
    m.GetObject(para).SetTokenRange(4, 4); // not used once both neighbours are known
    EXPECT_EQ(m.GetLineDescription(statement), "an unknown line");
    m.GetObject(root).SetTokenRange(4, 4); // the next level has no neighbours: the ancestor's line
    EXPECT_EQ(m.GetLineDescription(statement), "around line 4");
}

TEST(TorvaModelDump, RestoreSourceCase)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    CRumaTokenStream& ts = m.GetTokenStream();
    ts.strText = "ws-a";
    CRumaTokElm t;
    t.iOffset = 0;
    t.nLength = 4;
    t.iLine = t.iEndLine = 0;
    ts.Add(t);
    // Only the identifier has a token. The declaration and the reference r1 must still follow it
    // to the new spelling.
    m.GetObject(s.ident).SetTokenRange(0, 0);
    m.RestoreSourceCase(); // case-sensitive: nothing
    EXPECT_EQ(m.GetValueText(s.data), "WS-A");
    m.SetCaseSensitive(false);
    m.RestoreSourceCase();
    EXPECT_EQ(m.GetValueText(s.data), "ws-a");
    EXPECT_EQ(m.GetValueText(s.ident), "ws-a");
    EXPECT_EQ(m.GetValueText(s.r1), "ws-a");
    ExpectExactUserLists(m);
}

TEST(TorvaHyperPath, BuildCompareAndText)
{
    SSampleModel s;
    CTorvaModel& m = s.model;
    CTorvaHyperPath path;
    path.Build(s.r1, m, false);
    EXPECT_EQ(Ids(path.GetIds()), (std::vector<int>{s.program, s.p1, s.s1, s.r1}));
    EXPECT_EQ(path.GetText(m), "/program/para/stat::move/ref");
    EXPECT_EQ(path.GetLastId(), s.r1);
    m.GetObject(s.p1).SetScope(true);
    CTorvaHyperPath scopes;
    // With true the path keeps scopes only, so s1 and r1 drop out and the result is a prefix of
    // the full path.
    scopes.Build(s.r1, m, true);
    EXPECT_EQ(Ids(scopes.GetIds()), (std::vector<int>{s.program, s.p1}));
    EXPECT_TRUE(scopes.IsPrefixOf(path));
    EXPECT_TRUE(path.RemovePrefix(scopes));
    EXPECT_EQ(Ids(path.GetIds()), (std::vector<int>{s.s1, s.r1}));
    // The path now starts at s1, so the same prefix no longer matches and a second removal reports
    // false.
    EXPECT_FALSE(path.RemovePrefix(scopes));
    CTorvaHyperPath root, none;
    root.Build(s.program, m, false);
    EXPECT_EQ(root.GetCount(), 1);
    none.Build(-1, m, false);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_EQ(none.GetLastId(), -1);

    CTorvaHyperPath a, b, c;
    CStdArray<int> ids;
    ids.SetValues(2, 1, 2);
    a.SetPath(ids);
    ids.SetValues(2, 1, 3);
    b.SetPath(ids);
    // Length decides before the ids do: three zeros sort behind the two ids 1 and 3. The first
    // argument of SetValues is the number of values.
    ids.SetValues(3, 0, 0, 0);
    c.SetPath(ids);
    EXPECT_TRUE(a < b && b < c && b > a && a <= a && a >= a && a != b);
}

} // namespace
