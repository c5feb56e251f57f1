/*
 * Feeds small XML token definitions to CRumaTokenDefTree, as strings through ParseXml or as
 * temporary files through LoadXml, and checks the tree that results. Two helpers flatten the tree
 * into strings, one listing the token ids with kind and name, the other the patterns filed under
 * one character code, so a single comparison covers both content and order. Tests with includes
 * write every file before calling LoadXml, because the included files are read during that call.
 * The later tests send a loaded tree through the binary record and through XML and compare it with
 * what is read back.
 */
#include "parser/RumaTokenDefTree.h"

#include "base/StdPath.h"
#include "base/StdStream.h"
#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include "tests/common/FileTestUtil.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// A temporary directory whose Write hands back the written file's path.
class CTempDir : public migrix_test::TempDir
{
public:
    CTempDir() : migrix_test::TempDir("migrix-tokdef-") {}
    // Uses EXPECT because the ASSERT macros only work in functions returning void. After a failed
    // write the path is still returned and the test carries on, so the failure shows up again when
    // the file is loaded.
    std::string Write(const std::string& name, const std::string& text) const
    {
        const std::string path = Path(name);
        EXPECT_TRUE(migrix_test::WriteBytes(path, text)) << path;
        return path;
    }
    using migrix_test::TempDir::Path;
    // Only builds the path, so it also serves for files that the tree itself is to write, such as
    // tree.bin and out.xml.
    std::string Path(const std::string& name) const { return (*this / name).string(); }
    bool Ok() const { return IsValid(); }
};

// Kinds and names of the token ids in id order.
std::string IdList(const CRumaTokenDefTree& tree)
{
    // The kind is written as its number, so a plain token named Odd gives "8:Odd". Renumbering the
    // TD_ kinds would change every expected string built from this.
    std::string out;
    for (int id = 0; id < tree.GetTokenCount(); ++id)
    {
        if (!out.empty())
            out += ' ';
        out += std::to_string(tree.GetTokenKind(id)) + ":" + tree.GetTokenName(id).GetString();
    }
    return out;
}

// The patterns (by text) in the candidate list of a code.
std::string ListOf(const CRumaTokenDefTree& tree, int owner, unsigned char code)
{
    std::string out;
    const CRumaTokenDef& def = tree.ItemAt(owner);
    // The marker keeps a node without lists apart from a node whose list for this code is empty,
    // which gives an empty string.
    if (!def.HasCandidateLists())
        return "<none>";
    // The code is an unsigned char so that values from 128 up index the upper half of the 256
    // lists and don't turn negative.
    for (const int n : def.aaCandidates[code])
    {
        if (!out.empty())
            out += ' ';
        out += tree.ItemAt(n).strText.GetString();
    }
    return out;
}

// One token for each kind of interest. Odd spells its type with a capital K, which is not
// recognised, so it ends up with kind 8 like Plain, which has no type, while Begin gets 4.
const char kBnfLike[] = R"(<?xml version="1.0" encoding="utf-8"?>
<tokens name="bnf" language="bnf" casesensitivity="false">
   <!-- comments first -->
   <token name="Comment" type="comment">
      <pattern regex="&quot;//&quot;&amp;$"/>
      <pattern regex="&quot;/*&quot;&amp;&amp;&quot;*/&quot;"/>
   </token>
   <token name="String" type="literal">
      <pattern regex="&quot;\&quot;&quot;&amp;&amp;&quot;\&quot;&quot;"/>
   </token>
   <token name="Begin" type="keyword"><pattern regex="begin"/></token>
   <token name="Identifier" type="identifier">
      <pattern regex="[A-Za-z0-9_-]+"/>
   </token>
   <token name="Plain"><pattern regex=";"/></token>
   <token name="Odd" type="Keyword"><pattern regex=","/></token>
</tokens>
)";

} // namespace

TEST(RumaTokenDefTree, ParseXmlBuildsKindsIdsAndPatterns)
{
    CRumaTokenDefTree tree;
    // ASSERT ends the test here on failure, since the lines below index into a tree that would not
    // have been built.
    ASSERT_TRUE(tree.ParseXml(kBnfLike)) << tree.GetMessage().GetString();
    EXPECT_FALSE(tree.IsCaseSensitive());
    EXPECT_EQ(CStdString("bnf"), tree.strLanguage);
    // Token set, then the tokens in document order; the XML comment and the
    // patterns get no id of their own; an unknown type reads as a plain token.
    EXPECT_EQ("9:bnf 0:Comment 5:String 4:Begin 3:Identifier 8:Plain 8:Odd", IdList(tree));

    const int set = tree.FindTokensNode();
    ASSERT_GE(set, 0);
    EXPECT_EQ(tree.GetRoot(), tree.GetParent(set));
    EXPECT_EQ(TD_CONFIGURATION, tree.ItemAt(tree.GetRoot()).iKind);
    EXPECT_EQ(CStdString("Configuration"), tree.ItemAt(tree.GetRoot()).strText);
    // The XML comment is a real child of the set but has token id -1, so code that walks children
    // has to expect nodes that are not tokens.
    EXPECT_EQ(TD_XML_COMMENT, tree.ItemAt(tree.FirstChild(set)).iKind);
    EXPECT_EQ(-1, tree.ItemAt(tree.FirstChild(set)).idToken);

    // Patterns carry their token's id, are compiled with the file's case
    // flag, and entities are decoded before compiling.
    const int comment = tree.NextSibling(tree.FirstChild(set));
    const int pattern = tree.FirstChild(comment);
    EXPECT_EQ(TD_PATTERN, tree.ItemAt(pattern).iKind);
    EXPECT_EQ(CStdString("\"//\"&$"), tree.ItemAt(pattern).strText);
    // The pattern repeats the id of the token that owns it, here 1, so a pattern node leads
    // straight back to its token.
    EXPECT_EQ(tree.ItemAt(comment).idToken, tree.ItemAt(pattern).idToken);
    EXPECT_TRUE(tree.ItemAt(pattern).IsCompiled());
    EXPECT_FALSE(tree.ItemAt(pattern).rx.bCaseSensitive);
    EXPECT_EQ(set, tree.aTokenNodes[0]);
    // Comment has id 1 and its parent is the set, id 0. The set lies under the root, which is not
    // a token, so it gives -1, as does the unused id 99.
    EXPECT_EQ(0, tree.GetParentTokenId(1));
    EXPECT_EQ(-1, tree.GetParentTokenId(0));
    EXPECT_EQ(-1, tree.GetParentTokenId(99));

    // The seven tokens have ids 0 to 6, so 7 is the first one past the end. Name and kind lookups
    // throw for a bad id, where GetParentTokenId returns -1.
    EXPECT_THROW(tree.GetTokenName(7), CInvalidArgException);
    EXPECT_THROW(tree.GetTokenKind(-1), CInvalidArgException);

    CStdStringArrayEx names;
    tree.GetTokenNames(names);
    ASSERT_EQ(7, names.GetSize());
    EXPECT_EQ(CStdString("Identifier"), names[4]);
}

TEST(RumaTokenDefTree, NestedTokensAreNumberedInDocumentOrderDepthFirst)
{
    // Tokens inside a token and inside a container pattern take their ids
    // before the later siblings of their container; an unknown element's
    // children go under the definition made just before it.
    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.ParseXml(R"(<tokens name="t">
        <token name="A">
            <token name="A1"><pattern regex="a1"/><token name="A1x"/></token>
            <token name="A2"><pattern regex="a2"/></token>
        </token>
        <token name="B"><pattern regex="b"/></token>
        <token name="Box"><pattern regex="&quot;{&quot;&amp;&quot;}&quot;">
            <token name="Word"><pattern regex="[a-z]+"/></token>
        </pattern></token>
        <token name="C"/><group><token name="C1"/></group>
        <token name="D"/>
    </tokens>)"));
    // Counting from 0, A is 1, A1 is 2, Box is 6, Word is 7, C is 8, C1 is 9 and D is 10. The
    // group element gets no id, and Word is numbered although it sits inside a pattern.
    EXPECT_EQ("9:t 8:A 8:A1 8:A1x 8:A2 8:B 8:Box 8:Word 8:C 8:C1 8:D", IdList(tree));
    // The id index follows the tree's pre-order, as the node array does.
    for (int id = 1; id < tree.GetTokenCount(); ++id)
        EXPECT_LT(tree.aTokenNodes[id - 1], tree.aTokenNodes[id]) << id;
    EXPECT_EQ(tree.GetTokenDef(8).idToken, tree.GetParentTokenId(9)); // C1 under C
    EXPECT_EQ(1, tree.GetParentTokenId(2));                           // A1 under A
}

// Only the exact lower-case value "true" switches case sensitivity on. A missing attribute and
// "True" both leave it off, and each pattern is compiled with the same flag as the tree.
TEST(RumaTokenDefTree, CaseSensitivityAttribute)
{
    const struct
    {
        const char* attribute;
        bool expected;
    } cases[] = {
        {"", false},
        {R"( casesensitivity="True")", false},
        {R"( casesensitivity="false")", false},
        {R"( casesensitivity="true")", true},
    };
    for (const auto& c : cases)
    {
        CRumaTokenDefTree tree;
        const std::string xml = std::string("<tokens name=\"t\"") + c.attribute +
                                "><token name=\"A\"><pattern regex=\"ab\"/></token></tokens>";
        ASSERT_TRUE(tree.ParseXml(xml.c_str()));
        EXPECT_EQ(c.expected, tree.IsCaseSensitive()) << c.attribute;
        // Steps from the set to token A to its pattern. Two FirstChild calls are enough because
        // this document has no XML comment in front of the token.
        const int pattern = tree.FirstChild(tree.FirstChild(tree.FindTokensNode()));
        EXPECT_EQ(c.expected, tree.ItemAt(pattern).rx.bCaseSensitive) << c.attribute;
    }
}

TEST(RumaTokenDefTree, CandidateListsFollowFirstCharactersInTreeOrder)
{
    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.ParseXml(R"(<tokens name="t">
        <token name="Kw"><pattern regex="if"/><pattern regex="IN"/></token>
        <token name="Outer"><token name="Inner"><pattern regex="i[0-9]"/></token></token>
        <token name="Any"><pattern regex=".x"/></token>
        <token name="Find"><pattern regex="@q"/></token>
        <token name="Box"><pattern regex="&quot;{&quot;&amp;&quot;}&quot;">
            <token name="Word"><pattern regex="[a-z]+"/></token>
        </pattern></token>
    </tokens>)"));
    const int set = tree.FindTokensNode();
    // Case-insensitive file: a pattern that starts with a letter is in the
    // lists of both forms, once each; nested tokens are walked into.
    EXPECT_EQ("if IN i[0-9] .x @q", ListOf(tree, set, 'i'));
    EXPECT_EQ("if IN i[0-9] .x @q", ListOf(tree, set, 'I'));
    // `.` and `@` start anywhere: every one of the 256 lists holds them.
    for (int code = 0; code < 256; ++code)
    {
        const std::string list = ListOf(tree, set, static_cast<unsigned char>(code));
        EXPECT_NE(std::string::npos, list.find(".x")) << code;
        EXPECT_NE(std::string::npos, list.find("@q")) << code;
    }
    // The container has lists of its own; its children are not in the set's.
    EXPECT_EQ(".x @q \"{\"&\"}\"", ListOf(tree, set, '{'));
    // The only pattern starting with a letter like w is [a-z]+ of Word, and that belongs to the
    // lists of Box, so just the two that start anywhere remain.
    EXPECT_EQ(".x @q", ListOf(tree, set, 'w'));
    // Finds the container pattern by its text. Slots can be unused, so IsNode has to be asked
    // before ItemAt.
    int box = -1;
    for (int n = 0; n < tree.GetSlotCount(); ++n)
        if (tree.IsNode(n) && tree.ItemAt(n).strText == "\"{\"&\"}\"")
            box = n;
    ASSERT_GE(box, 0);
    EXPECT_TRUE(tree.HasCandidateLists(box));
    // The lists of a container hold only what is nested in it: .x and @q, which are in every list
    // of the set, do not appear here.
    EXPECT_EQ("[a-z]+", ListOf(tree, box, 'w'));
    // This is the pattern "if", which contains nothing and so has no lists. The two calls after it
    // show that an index outside the tree gives false and does not throw.
    EXPECT_FALSE(tree.HasCandidateLists(tree.FirstChild(tree.FirstChild(set))));
    EXPECT_FALSE(tree.HasCandidateLists(-1));
    EXPECT_FALSE(tree.HasCandidateLists(100000));
}

TEST(RumaTokenDefTree, IncludesFollowTheIncludingFileAndKeepTheirCase)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Ok());
    // This file is case-sensitive while main.xml is not, so the tree holds patterns of both sorts
    // side by side.
    dir.Write("inc.xml", R"(<tokens name="included" casesensitivity="true">
        <token name="Inc1"><pattern regex="zz"/></token>
        <token name="Inc2" type="keyword"><pattern regex="yy"/></token>
    </tokens>)");
    dir.Write("plain.xml", R"(<tokens name="plain"><token name="P"><pattern regex="pp"/></token></tokens>)");
    // The two directives differ in form, one with a quoted name and one bare with extra spaces,
    // and both are followed. The #include inside the XML comment is not, so plain.xml is read
    // once.
    const std::string main = dir.Write("main.xml", R"(<tokens name="main">
        <token name="A"><pattern regex="aa"/></token>
        <token name="#include &quot;inc.xml&quot;"/>
        <!-- #include "plain.xml" -->
        <token name="#include   plain.xml  "/>
        <token name="B"><pattern regex="bb"/></token>
    </tokens>)");
    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.LoadXml(CStdPath(main.c_str()))) << tree.GetMessage().GetString();
    EXPECT_FALSE(tree.IsCaseSensitive());
    // The including file's ids first (directives included), then the
    // included sets' nodes in the order they were copied.
    EXPECT_EQ("9:main 8:A 8:#include \"inc.xml\" 8:#include   plain.xml   8:B "
              "8:included 8:Inc1 4:Inc2 8:plain 8:P",
              IdList(tree));

    const int set = tree.FindTokensNode();
    // Included patterns keep the case flag of their file and take part in
    // the including set's lists, in tree order.
    EXPECT_EQ("zz", ListOf(tree, set, 'z'));
    EXPECT_EQ("", ListOf(tree, set, 'Z'));
    EXPECT_EQ("pp", ListOf(tree, set, 'P'));
    // Id 0 is main and id 1 is A, so id 2 is the first directive.
    int directive = tree.aTokenNodes[2];
    EXPECT_TRUE(tree.IsIncludeDirective(directive));
    // The directive node carries the flag of the file it names, not that of main.xml, which is
    // case-insensitive.
    EXPECT_TRUE(tree.ItemAt(directive).rx.bCaseSensitive);
    // An included set does not stay a token set: the id list shows it as 8:included, the kind of a
    // plain token, while main has 9.
    EXPECT_EQ(TD_TOKEN, tree.ItemAt(tree.FirstChild(directive)).iKind);

    // ParseXml leaves directives alone.
    CRumaTokenDefTree parsed;
    ASSERT_TRUE(parsed.ParseXml(R"(<tokens name="m"><token name="#include &quot;inc.xml&quot;"/></tokens>)"));
    EXPECT_EQ("9:m 8:#include \"inc.xml\"", IdList(parsed));
}

// Each failing load returns false and leaves a message. The cases are an included file without a
// tokens element, a missing one, a malformed one, and cycles over one file and over two.
TEST(RumaTokenDefTree, ReadFailures)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Ok());
    dir.Write("notokens.xml", R"(<other name="x"/>)");
    dir.Write("broken.xml", R"(<tokens name="x"><token name="A" type=</tokens>)");
    dir.Write("self.xml", R"(<tokens name="s"><token name="#include self.xml"/></tokens>)");
    dir.Write("ping.xml", R"(<tokens name="s"><token name="#include pong.xml"/></tokens>)");
    dir.Write("pong.xml", R"(<tokens name="s"><token name="#include ping.xml"/></tokens>)");
    const std::string noTokens =
        dir.Write("a.xml", R"(<tokens name="a"><token name="#include notokens.xml"/></tokens>)");
    const std::string missing = dir.Write("b.xml", R"(<tokens name="b"><token name="#include nothere.xml"/></tokens>)");
    const std::string broken = dir.Write("c.xml", R"(<tokens name="c"><token name="#include broken.xml"/></tokens>)");

    // One tree is reused for all the loads, so every check also relies on the latest failure
    // having replaced the earlier message.
    CRumaTokenDefTree tree;
    EXPECT_FALSE(tree.LoadXml(CStdPath(noTokens.c_str())));
    const std::string message = tree.GetMessage().GetString();
    // Position 0 means the message starts with this text. The path in between depends on the
    // temporary directory, so only the start and the end are compared.
    EXPECT_EQ(0u, message.find("Configuration '")) << message;
    EXPECT_NE(std::string::npos, message.find("notokens.xml' has no 'tokens' node!")) << message;

    EXPECT_FALSE(tree.LoadXml(CStdPath(missing.c_str())));
    EXPECT_NE(std::string::npos, std::string(tree.GetMessage().GetString()).find("nothere.xml"))
        << tree.GetMessage().GetString();

    EXPECT_FALSE(tree.LoadXml(CStdPath(broken.c_str())));
    EXPECT_FALSE(tree.GetMessage().IsEmpty());

    // Include cycles end with a message instead of reading without end.
    EXPECT_FALSE(tree.LoadXml(CStdPath(dir.Path("self.xml").c_str())));
    EXPECT_NE(std::string::npos, std::string(tree.GetMessage().GetString()).find("includes itself"))
        << tree.GetMessage().GetString();
    EXPECT_FALSE(tree.LoadXml(CStdPath(dir.Path("ping.xml").c_str())));
    EXPECT_NE(std::string::npos, std::string(tree.GetMessage().GetString()).find("includes itself"));

    CRumaTokenDefTree parsed;
    EXPECT_FALSE(parsed.ParseXml("<tokens name=\"x\"><token name='a' type=</tokens>"));
    EXPECT_FALSE(parsed.GetMessage().IsEmpty());
}

TEST(RumaTokenDefTree, GarbageTokenAndEmptyTrees)
{
    CRumaTokenDefTree empty;
    EXPECT_EQ(-1, empty.FindTokensNode());
    // The garbage token is added below the token set, so without a set there is nowhere to put it
    // and the result is -1.
    EXPECT_EQ(-1, empty.AddGarbageToken());
    EXPECT_EQ(0, empty.GetTokenCount());

    // A document without a tokens element reads, but has no token set.
    CRumaTokenDefTree other;
    ASSERT_TRUE(other.ParseXml("<something><token name=\"A\"/></something>"));
    EXPECT_EQ(-1, other.FindTokensNode());
    EXPECT_EQ(-1, other.AddGarbageToken());

    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.ParseXml(kBnfLike));
    const int before = tree.GetTokenCount();
    const int id = tree.AddGarbageToken();
    // The new token takes the next free id, here 7, so the ids handed out before it stay valid.
    EXPECT_EQ(before, id);
    EXPECT_EQ(TD_GARBAGE, tree.GetTokenKind(id));
    EXPECT_EQ(CStdString("garbage"), tree.GetTokenName(id));
    EXPECT_EQ(tree.LastChild(tree.FindTokensNode()), tree.aTokenNodes[id]);

    tree.Clear();
    EXPECT_EQ(0, tree.GetTokenCount());
    EXPECT_EQ(-1, tree.GetRoot());
    EXPECT_TRUE(tree.strLanguage.IsEmpty());
    EXPECT_FALSE(tree.IsCaseSensitive());
}

TEST(RumaTokenDefTree, StreamRoundTripRebuildsCompiledState)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Ok());
    dir.Write("inc.xml",
              R"(<tokens name="inc" casesensitivity="true"><token name="Z"><pattern regex="zz"/></token></tokens>)");
    const std::string main = dir.Write("main.xml", R"(<tokens name="main" language="cobol">
        <!-- note -->
        <token name="A" type="keyword"><pattern regex="aa"/></token>
        <token name="#include inc.xml"/>
    </tokens>)");
    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.LoadXml(CStdPath(main.c_str())));
    // Adds a node that came from no XML file, so the record has to keep it as well.
    tree.AddGarbageToken();
    const std::string file = dir.Path("tree.bin");
    ASSERT_TRUE(tree.SaveToFile(CStdPath(file.c_str()))) << tree.GetMessage().GetString();

    CRumaTokenDefTree loaded;
    ASSERT_TRUE(loaded.LoadFromFile(CStdPath(file.c_str()))) << loaded.GetMessage().GetString();
    EXPECT_EQ(IdList(tree), IdList(loaded));
    EXPECT_EQ(CStdString("cobol"), loaded.strLanguage);
    EXPECT_FALSE(loaded.IsCaseSensitive());
    // The loop compares node by node under the same index, so the slot counts must agree before it
    // starts. Unused slots have to match too.
    ASSERT_EQ(tree.GetSlotCount(), loaded.GetSlotCount());
    for (int n = 0; n < tree.GetSlotCount(); ++n)
    {
        ASSERT_EQ(tree.IsNode(n), loaded.IsNode(n));
        if (!tree.IsNode(n))
            continue;
        const CRumaTokenDef& a = tree.ItemAt(n);
        const CRumaTokenDef& b = loaded.ItemAt(n);
        EXPECT_EQ(a.iKind, b.iKind);
        EXPECT_EQ(a.strText, b.strText);
        EXPECT_EQ(a.idToken, b.idToken);
        EXPECT_EQ(a.IsCompiled(), b.IsCompiled());
        EXPECT_EQ(a.rx.bCaseSensitive, b.rx.bCaseSensitive) << a.strText.GetString();
        EXPECT_EQ(a.HasCandidateLists(), b.HasCandidateLists());
    }
    const int set = loaded.FindTokensNode();
    // The lists work after loading just as before: zz keeps its own case flag although the main
    // file is case-insensitive, and aa is found under both forms.
    EXPECT_EQ("zz", ListOf(loaded, set, 'z'));
    EXPECT_EQ("", ListOf(loaded, set, 'Z'));
    EXPECT_EQ("aa", ListOf(loaded, set, 'A'));

    // A cut record fails without leaving half a tree behind it.
    const auto size = fs::file_size(file);
    // Cutting three bytes off the end leaves a record that starts correctly, so the error can only
    // be noticed while reading the rest.
    fs::resize_file(file, size - 3);
    CRumaTokenDefTree cut;
    EXPECT_FALSE(cut.LoadFromFile(CStdPath(file.c_str())));
}

TEST(RumaTokenDefTree, XmlWritingRoundTripsAndSplitsIncludes)
{
    CTempDir dir;
    ASSERT_TRUE(dir.Ok());
    dir.Write("inc.xml",
              R"(<tokens name="inc" casesensitivity="true"><token name="Z"><pattern regex="zz"/></token></tokens>)");
    const std::string main = dir.Write("main.xml", R"(<tokens name="main" language="x" casesensitivity="true">
        <!-- note -->
        <token name="A" type="keyword"><pattern regex="&quot;a&amp;b&quot;"/></token>
        <token name="#include inc.xml"/>
    </tokens>)");
    CRumaTokenDefTree tree;
    ASSERT_TRUE(tree.LoadXml(CStdPath(main.c_str())));
    tree.AddGarbageToken();
    const std::string ids = IdList(tree);

    // The output goes into the directory that holds inc.xml, so the include name still resolves
    // when out.xml is read back.
    const std::string out = dir.Path("out.xml");
    ASSERT_TRUE(tree.SaveXml(CStdPath(out.c_str()))) << tree.GetMessage().GetString();
    // Writing does not change the definitions in use.
    EXPECT_EQ(ids, IdList(tree));

    CRumaTokenDefTree again;
    ASSERT_TRUE(again.LoadXml(CStdPath(out.c_str()))) << again.GetMessage().GetString();
    // The garbage token has no XML form; everything else reads back.
    EXPECT_EQ(ids.substr(0, ids.rfind(' ')), IdList(again).substr(0, ids.rfind(' ')));
    EXPECT_EQ(CStdString("x"), again.strLanguage);
    EXPECT_TRUE(again.IsCaseSensitive());
    // Id 1 is A, as the set has id 0, and its first child is the pattern. The quotes and the
    // ampersand in its text must be escaped on writing to come back unchanged.
    const int pattern = again.FirstChild(again.aTokenNodes[1]);
    EXPECT_EQ(CStdString("\"a&b\""), again.ItemAt(pattern).strText);

    CStdString text;
    tree.FormatXml(text);
    EXPECT_NE(-1, text.Find("<tokens name=\"main\" language=\"x\" casesensitivity=\"true\">"));
    EXPECT_NE(-1, text.Find("<token name=\"A\" type=\"keyword\">"));
    EXPECT_NE(-1, text.Find("<!--")) << text.GetString();
    EXPECT_NE(-1, text.Find("note"));
    EXPECT_EQ(-1, text.Find("garbage"));

    CRumaTokenDefTree failing;
    // The tree itself is valid, so the missing directory is the only reason for SaveXml to fail.
    ASSERT_TRUE(failing.ParseXml("<tokens name=\"t\"/>"));
    EXPECT_FALSE(failing.SaveXml(CStdPath(dir.Path("no/such/dir/x.xml").c_str())));
    EXPECT_NE(std::string::npos, std::string(failing.GetMessage().GetString()).find("Could not write '"));
}
