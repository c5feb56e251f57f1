/*
 * Builds XML trees through the API or the parser and compares them mostly by the exact text they
 * write, so the writer also serves as the probe for tree operations and parsing. Nodes live inside
 * a CStdXmlTree and are addressed by int index, with -1 for none; several searches take the start
 * index and return the result in the same variable. Small helpers create nodes, write trees and
 * parse text with the expected outcome. The closing test feeds seeds, mutations of them and random
 * bytes to XmlFuzz::RunOne.
 */
#include "base/StdXml.h"
#include "base/StdXmlParser.h"

#include "base/StdPath.h"
#include "fuzz/XmlFuzz.h"
#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using CIntArray = CStdXmlTree::CIntArray;

CStdXmlNode Element(const char* name, const char* prefix = "")
{
    CStdXmlNode node;
    node.nKind = XMLNODE_ELEMENT;
    node.strName = name;
    node.strPrefix = prefix;
    return node;
}

CStdXmlNode TextNode(int kind, const char* text)
{
    CStdXmlNode node;
    node.nKind = kind;
    node.strText = text;
    return node;
}

// Takes the node by value because AddNode may change the node it is given, for example by adding
// namespace attributes. The copy absorbs that and lets callers pass temporaries.
int Add(CStdXmlTree& tree, CStdXmlNode node, int parent)
{
    return tree.AddNode(node, parent, TREE_LAST_CHILD);
}

// The default index -1 writes the whole tree. Format changes the indentation while it descends and
// has to restore it, hence the check that it ends up empty again.
std::string Write(CStdXmlTree& tree, int index = -1)
{
    CStdString out;
    CStdString indentation;
    tree.Format(out, index, indentation);
    EXPECT_TRUE(indentation.IsEmpty());
    return out.Str();
}

// The bar separates the opening markup from the closing tag, which Format hands back separately so
// that children can be written between them. The node is a copy because formatting a comment can
// alter it.
std::string WriteNode(CStdXmlNode node)
{
    CStdString out;
    CStdString closing;
    node.Format(out, closing);
    return out.Str() + "|" + closing.Str();
}

// Parses and expects success.
CStdXmlTree Parse(const std::string& text)
{
    // Uses EXPECT because gtest's ASSERT macros return without a value and so need a void
    // function. After a failed parse the caller goes on with whatever GetTree delivers.
    CStdXmlParser parser;
    EXPECT_TRUE(parser.ParseText(CStdString(text))) << text << " -> " << parser.GetError().Str();
    CStdXmlTree tree;
    parser.GetTree(tree);
    return tree;
}

std::string ParseError(const std::string& text)
{
    CStdXmlParser parser;
    EXPECT_FALSE(parser.ParseText(CStdString(text))) << text;
    return parser.GetError().Str();
}

// The document <?xml?><a x="1"><b>t</b><c/></a>, built through the API.
CStdXmlTree ExampleDocument()
{
    CStdXmlTree tree;
    // The flag asks for an XML declaration, which becomes the first child of the root. Code that
    // wants the element <a> has to step over it.
    tree.Reset(true, "utf-8", "1.0");
    CStdXmlNode a = Element("a");
    a.SetAttribute("x", "1");
    const int ia = Add(tree, a, tree.GetRoot());
    const int ib = Add(tree, Element("b"), ia);
    Add(tree, TextNode(XMLNODE_TEXT, "t"), ib);
    Add(tree, Element("c"), ia);
    return tree;
}

// --- writer ----------------------------------------------------------------------

TEST(StdXmlWriter, DocumentIsIndentedByThreeSpacesPerElementLevel)
{
    CStdXmlTree tree = ExampleDocument();
    EXPECT_EQ(Write(tree), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<a x=\"1\">\n"
                           "   <b>t</b>\n"
                           "   <c/>\n"
                           "</a>");

    // A subtree alone, starting from a caller's indentation.
    CStdString out;
    // The first tag is written without the indentation, since the caller has already placed it.
    // Children get the two blanks plus three, and the closing tag gets the two alone.
    CStdString indentation("  ");
    // The first child of the root is the declaration, so <a> is its next sibling.
    const int a = tree.NextSibling(tree.FirstChild(tree.GetRoot()));
    tree.Format(out, a, indentation);
    EXPECT_EQ(out.Str(), "<a x=\"1\">\n     <b>t</b>\n     <c/>\n  </a>");
    EXPECT_EQ(indentation.Str(), "  ");
}

TEST(StdXmlWriter, LayoutOfChildren)
{
    CStdXmlTree tree;
    tree.Reset(false, "", "");
    const int a = Add(tree, Element("a"), tree.GetRoot());
    // Text next to other children gets its own indented line. Text that is the only child, as in
    // p:n below, stays on the line of its tags.
    Add(tree, TextNode(XMLNODE_TEXT, "x"), a);
    const int b = Add(tree, Element("n", "p"), a);
    Add(tree, TextNode(XMLNODE_TEXT, "1 < 2"), b);
    // An element given the content flag but no children has both tags.
    CStdXmlNode empty = Element("e");
    empty.bHasContent = true;
    Add(tree, empty, a);
    EXPECT_EQ(Write(tree), "<a>\n   x\n   <p:n>1 &lt; 2</p:n>\n   <e>\n   </e>\n</a>");

    // A tree holding just its document node and a tree that was never Reset both write an empty
    // string instead of failing.
    CStdXmlTree nothing;
    nothing.Reset(false, "", "");
    EXPECT_EQ(Write(nothing), "");
    CStdXmlTree none;
    EXPECT_EQ(Write(none), "");
}

TEST(StdXmlWriter, MarkupOfEachNodeKind)
{
    struct Case
    {
        CStdXmlNode node;
        const char* expected;
    };
    // The prefix set here must not appear in the output, as a processing instruction is written
    // with its name alone.
    CStdXmlNode pi = Element("xml", "ignored");
    pi.nKind = XMLNODE_PROCESSING;
    pi.SetAttribute("v", "a\"b'c");
    CStdXmlNode prefixed = Element("n", "p");
    prefixed.SetAttribute("at", "1 < 2 & 3 > 0", "q");
    // With the content flag set, the tag stays open and the closing tag comes back separately.
    // Without it, as for "e" below, the element closes itself and the closing text is empty.
    prefixed.bHasContent = true;
    CStdXmlNode other = Element("z");
    // A kind the writer has no special form for is written like an element.
    other.nKind = 42;
    // Each run of dashes in a comment shrinks to one. "a-----b--" becomes "a-b-", and with the
    // terminator directly after it the result ends in three dashes.
    const Case cases[] = {
        {TextNode(XMLNODE_TEXT, "<a&b>"), "&lt;a&amp;b&gt;|"},
        {TextNode(XMLNODE_COMMENT, "a--b"), "<!--a-b-->|"},
        {TextNode(XMLNODE_COMMENT, "a-----b--"), "<!--a-b--->|"},
        {TextNode(XMLNODE_CDATA, "<&>"), "<![CDATA[<&>]]>|"},
        {TextNode(XMLNODE_DECLARATION, "DOCTYPE x"), "<!DOCTYPE x>|"},
        {TextNode(XMLNODE_DOCUMENT, "ignored"), "|"},
        {TextNode(XMLNODE_NONE, "ignored"), "|"},
        {pi, "<?xml v=\"a&quot;b&apos;c\"?>|"},
        {prefixed, "<p:n q:at=\"1 &lt; 2 &amp; 3 &gt; 0\">|</p:n>"},
        {Element("e"), "<e/>|"},
        {other, "<z/>|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteNode(c.node), c.expected);
}

TEST(StdXmlWriter, CommentDashesAreShortenedInTheNode)
{
    // The shortening is done on the node itself and not only on the output, so writing a tree can
    // change its comments. Anything that compares comment text after a write sees the shorter
    // form.
    CStdXmlNode comment = TextNode(XMLNODE_COMMENT, "a--b");
    CStdString out;
    CStdString closing;
    comment.Format(out, closing);
    EXPECT_EQ(comment.strText.Str(), "a-b");
}

TEST(StdXmlWriter, SaveFileWritesTheDocument)
{
    migrix_test::TempDir temp;
    ASSERT_TRUE(temp.IsValid());
    const std::string& dir = temp.Path();
    CStdXmlTree tree = ExampleDocument();
    EXPECT_TRUE(tree.SaveFile(CStdPath((dir + "/doc.xml").c_str())));
    // Comparing the raw bytes with the formatted text shows that saving adds nothing of its own,
    // such as a byte-order mark or a final newline.
    EXPECT_EQ(migrix_test::ReadBytes(dir + "/doc.xml"), Write(tree));

    // Folders are not created.
    EXPECT_FALSE(tree.SaveFile(CStdPath((dir + "/missing/doc.xml").c_str())));

    CStdXmlParser parser;
    ASSERT_TRUE(parser.ParseFile(CStdPath((dir + "/doc.xml").c_str()))) << parser.GetError().Str();
    CStdXmlTree read;
    parser.GetTree(read);
    EXPECT_EQ(Write(read), Write(tree));

    // A file that cannot be read keeps the previous tree; the message is the
    // text file's.
    EXPECT_FALSE(parser.ParseFile(CStdPath((dir + "/none.xml").c_str())));
    EXPECT_NE(parser.GetError().Find("none.xml"), -1);
    parser.GetTree(read);
    EXPECT_EQ(Write(read), Write(tree));

    // A byte-order mark is refused.
    ASSERT_TRUE(migrix_test::WriteBytes(dir + "/bom.xml", "\xEF\xBB\xBF<a/>"));
    EXPECT_FALSE(parser.ParseFile(CStdPath((dir + "/bom.xml").c_str())));
    // Checks only that some message is set and leaves its wording open.
    EXPECT_FALSE(parser.GetError().IsEmpty());
}

// --- escaping --------------------------------------------------------------------

TEST(StdXmlFormatter, UnescapeResolvesEachReferenceOnce)
{
    struct Case
    {
        const char* in;
        const char* out;
        bool ok;
    };
    // Resolved text is not scanned again: "&#38;lt;" gives an ampersand followed by "lt;", which
    // stays as it is. A reference that cannot be represented makes the result false but remains in
    // place while the others are still resolved, as the last case shows.
    const Case cases[] = {
        {"&lt;&gt;&apos;&quot;&amp;", "<>'\"&", true},
        {"&#65;", "A", true},
        {"x&#65;y&#66;", "xAyB", true},
        {"&amp;#65;", "&#65;", true}, // one level only
        {"&amp;lt;", "&lt;", true},
        {"&#38;lt;", "&lt;", true},
        {"&#8364;", "\x80", true}, // the euro sign's Windows-1252 byte
        {"&#8482;&#376;", "\x99\x9F", true},
        {"&#233;", "\xE9", true},
        {"&#x41;", "&#x41;", true}, // hexadecimal stays
        {"&#65", "&#65", true},     // no semicolon at the end
        {"&#65x;", "&#65x;", true},
        {"&#;", "&#;", true},
        {"&foo; & &", "&foo; & &", true},
        {"&&lt;", "&<", true},
        {"&#321;", "&#321;", false}, // no Windows-1252 character
        {"&#128;", "&#128;", false},
        {"&#0;", "&#0;", false},
        {"&#55357;", "&#55357;", false}, // a lone surrogate
        {"&#99999999999999999999;", "&#99999999999999999999;", false},
        {"a&#65;&#321;&#66;", "aA&#321;B", false},
    };
    for (const Case& c : cases)
    {
        CStdString text(c.in);
        EXPECT_EQ(CStdXmlFormatter::Unescape(text), c.ok) << c.in;
        EXPECT_EQ(text.Str(), c.out) << c.in;
    }

    int bad = -1;
    CStdString text("ab&#65;&#1000;");
    EXPECT_FALSE(CStdXmlFormatter::Unescape(text, &bad));
    // The offset counts in the text as passed in. There "&#65;" takes positions 2 to 6, so the bad
    // reference starts at 7, whereas in the resolved text "abA" it would be at 3.
    EXPECT_EQ(bad, 7);
}

TEST(StdXmlFormatter, EscapeThenUnescapeGivesEveryByteBack)
{
    // The loop includes byte 0, so the string has to be built from a std::string with its length
    // and not from a C string.
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    all += "&amp;&#65;&lt;";
    CStdString text{std::string(all)};
    CStdXmlFormatter::Escape(text);
    EXPECT_EQ(text.Find('<'), -1);
    // The three references at the end must have their ampersands escaped like any other. Their
    // escaped forms are 9, 9 and 8 characters long, so together they fill the last 26.
    EXPECT_EQ(text.Find("&amp;amp;&amp;#65;&amp;lt;"), text.GetLength() - 26);
    EXPECT_TRUE(CStdXmlFormatter::Unescape(text));
    EXPECT_EQ(text.Str(), all);
}

// --- attributes and nodes ----------------------------------------------------------

TEST(StdXmlNode, AttributesKeepOrderAndDuplicates)
{
    CStdXmlNode node = Element("n");
    // SetAttribute unescapes the value and returns its index. It appends even when the name
    // exists, so a lookup by name finds the first of several.
    EXPECT_EQ(node.SetAttribute("a", "a&amp;b"), 0);
    EXPECT_EQ(node.SetAttribute("a", "second"), 1);
    EXPECT_EQ(node.SetAttribute("a", "prefixed", "p"), 2);
    EXPECT_EQ(node.aAttributes[0].strValue.Str(), "a&b");
    EXPECT_EQ(node.aAttributes[0].nKind, 2);
    EXPECT_EQ(node.GetAttribute("a").Str(), "a&b");
    EXPECT_EQ(node.GetAttribute("a", "p").Str(), "prefixed");
    EXPECT_EQ(node.FindAttribute("a", "q"), -1);
    // The third argument ignores the prefix, so the search takes the first attribute named "a", at
    // index 0, although none has the prefix "q".
    EXPECT_EQ(node.FindAttribute("a", "q", true), 0);
    EXPECT_EQ(node.GetAttribute("missing").Str(), "");
    EXPECT_EQ(node.GetAttribute("missing", "", "dflt").Str(), "dflt");
    EXPECT_EQ(node.GetAttribute("a", "q", "dflt").Str(), "dflt"); // a default, not the ignore-prefix flag
    EXPECT_EQ(node.GetAttribute("a", "p", CStdString("dflt")).Str(), "prefixed");
    EXPECT_EQ(WriteNode(node), "<n a=\"a&amp;b\" a=\"second\" p:a=\"prefixed\"/>|");

    EXPECT_EQ(node.FindAttributeByPrefix("p"), 2);
    CIntArray indexes;
    // An empty prefix selects the attributes without one, here 0 and 1, and does not act as a
    // wildcard.
    node.GetAttributesByPrefix("", indexes);
    ASSERT_EQ(indexes.GetSize(), 2);
    EXPECT_EQ(indexes[1], 1);

    CStdXmlAttribute raw;
    raw.strName = "r";
    raw.strValue = "&lt;";
    EXPECT_EQ(node.InsertAttribute(raw, -5), 0); // stored unchanged
    // Positions outside the list are clamped: -5 inserts at the front and 99 appends. Four
    // attributes exist by now, so the new one gets index 4.
    EXPECT_EQ(node.InsertAttribute(raw, 99), 4);
    EXPECT_EQ(node.aAttributes[0].strValue.Str(), "&lt;");
    // Unlike InsertAttribute, this unescapes the value, and it does so in the object passed in.
    // Adding the same object twice would resolve its references a second time.
    EXPECT_EQ(node.AddAttribute(raw), 5); // unescaped, the caller's too
    EXPECT_EQ(raw.strValue.Str(), "<");
    EXPECT_EQ(node.aAttributes[5].strValue.Str(), "<");

    EXPECT_TRUE(node.RemoveAttribute("a", "p"));
    EXPECT_FALSE(node.RemoveAttribute("a", "p"));
    EXPECT_TRUE(node.RemoveAttributeAt(0));
    EXPECT_FALSE(node.RemoveAttributeAt(node.aAttributes.GetSize()));
    EXPECT_FALSE(node.RemoveAttributeAt(-1));
    // Six attributes were present. Two removals succeeded, and the repeated removal and the two
    // bad indexes changed nothing.
    EXPECT_EQ(node.aAttributes.GetSize(), 4);

    // The copy owns its attributes, so clearing the source leaves all four in place.
    CStdXmlNode copy(node);
    node.Clear();
    EXPECT_EQ(node.nKind, -1);
    EXPECT_TRUE(node.aAttributes.IsEmpty());
    EXPECT_EQ(node.nOffset, -1);
    EXPECT_EQ(copy.aAttributes.GetSize(), 4);
}

// --- tree operations -----------------------------------------------------------------

TEST(StdXmlTree, ResetAndAddNode)
{
    CStdXmlTree tree;
    tree.Reset(true, "enc", "ver");
    const int root = tree.GetRoot();
    ASSERT_GE(root, 0);
    EXPECT_EQ(tree.GetXmlNode(root)->nKind, XMLNODE_DOCUMENT);
    const CStdXmlNode* declaration = tree.GetXmlNode(tree.FirstChild(root));
    ASSERT_NE(declaration, nullptr);
    EXPECT_EQ(declaration->nKind, XMLNODE_PROCESSING);
    // Reset takes the encoding before the version, but the declaration has to list the version
    // first, as XML requires.
    EXPECT_EQ(declaration->aAttributes[0].strName.Str(), "version");
    EXPECT_EQ(declaration->aAttributes[1].strValue.Str(), "enc");

    // A second Reset drops the old content. The root is asked for again below and not taken from
    // the variable above.
    tree.Reset(true, "utf-8", "1.0");
    CStdXmlNode ns = Element("top");
    // With this flag AddNode adds the xsi and xsd declarations to the node before storing it,
    // which is why the caller's own node has two attributes afterwards.
    ns.bDeclareNamespaces = true;
    const int top = tree.AddNode(ns, tree.GetRoot());
    EXPECT_EQ(ns.aAttributes.GetSize(), 2); // the caller's node too
    EXPECT_EQ(tree.GetXmlNode(top)->GetAttribute("xsi", "xmlns").Str(), CStdXmlTree::XSI_NAMESPACE);
    EXPECT_EQ(tree.GetXmlNode(top)->GetAttribute("xsd", "xmlns").Str(), CStdXmlTree::XSD_NAMESPACE);
    EXPECT_FALSE(tree.GetXmlNode(top)->bHasContent);
    Add(tree, Element("child"), top);
    // Adding a child sets the content flag of the parent. The writer relies on that flag to choose
    // between a self-closing tag and a pair of tags.
    EXPECT_TRUE(tree.GetXmlNode(top)->bHasContent);
    EXPECT_EQ(Write(tree), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<top xmlns:xsi=\"http://www.w3.org/2001/"
                           "XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">\n   <child/>\n</top>");
    EXPECT_EQ(tree.GetXmlNode(-1), nullptr);
    EXPECT_EQ(tree.GetXmlNode(9999), nullptr);
}

TEST(StdXmlTree, Searches)
{
    //  root
    //   a
    //    b (k="1")
    //     c
    //    c (p:k="2")
    //   d
    //    c (k="3")
    CStdXmlTree tree;
    tree.Reset(false, "", "");
    const int root = tree.GetRoot();
    const int a = Add(tree, Element("a"), root);
    CStdXmlNode nb = Element("b");
    nb.SetAttribute("k", "1");
    const int b = Add(tree, nb, a);
    const int c1 = Add(tree, Element("c"), b);
    CStdXmlNode nc2 = Element("c");
    nc2.SetAttribute("k", "2", "p");
    const int c2 = Add(tree, nc2, a);
    const int d = Add(tree, Element("d"), root);
    CStdXmlNode nc3 = Element("c");
    nc3.SetAttribute("k", "3");
    const int c3 = Add(tree, nc3, d);

    // The variable holds the parent on entry and the child found, or -1, on return, so it has to
    // be set again before each search. Only direct children count: the c below b is passed over in
    // favour of c2.
    int index = a;
    tree.FindChild("c", index);
    EXPECT_EQ(index, c2);
    index = a;
    tree.FindChild("x", index);
    EXPECT_EQ(index, -1);
    // An index outside the tree gives -1 here, whereas FindNode and Format throw for the same
    // value.
    index = 12345;
    tree.FindChild("c", index);
    EXPECT_EQ(index, -1);

    // The node itself, its subtree, then its following siblings' subtrees.
    index = a;
    tree.FindNode("c", index);
    EXPECT_EQ(index, c1);
    index = c2;
    tree.FindNode("c", index);
    EXPECT_EQ(index, c2);
    index = b;
    tree.FindNode("d", index);
    EXPECT_EQ(index, -1); // d is no following sibling of b
    index = a;
    tree.FindNode("d", index);
    EXPECT_EQ(index, d);
    index = -1;
    tree.FindNode("a", index);
    EXPECT_EQ(index, -1);
    index = 12345;
    EXPECT_THROW(tree.FindNode("a", index), CInvalidArgException);

    CIntArray nodes;
    CIntArray attributes;
    tree.FindChildren("c", nodes, a);
    ASSERT_EQ(nodes.GetSize(), 1);
    EXPECT_EQ(nodes[0], c2);
    // Without a third argument the search runs over the children of the root, and the result
    // replaces the earlier content of the array.
    tree.FindChildren("a", nodes);
    ASSERT_EQ(nodes.GetSize(), 1);
    EXPECT_EQ(nodes.GetGrowBy(), 10);

    // The start index -1 covers the whole tree. The two arrays run in parallel: attributes[i] is
    // the position of the attribute within nodes[i]. The empty prefix must match too, so c2 with
    // its p:k is left out.
    tree.FindNodesWithAttribute(nodes, attributes, "k", "", -1);
    ASSERT_EQ(nodes.GetSize(), 2);
    EXPECT_EQ(nodes[0], b);
    EXPECT_EQ(nodes[1], c3);
    EXPECT_EQ(attributes[1], 0);
    // The start node is itself examined, which is why c2 is found when the search begins there.
    tree.FindNodesWithAttribute(nodes, attributes, "k", "p", c2);
    ASSERT_EQ(nodes.GetSize(), 1);
    EXPECT_EQ(nodes[0], c2);

    // Results come in document order, parents before children and earlier siblings first.
    tree.FindNodesByLabel("c", nodes);
    ASSERT_EQ(nodes.GetSize(), 3);
    EXPECT_EQ(nodes[0], c1);
    EXPECT_EQ(nodes[1], c2);
    EXPECT_EQ(nodes[2], c3);

    CStdString out;
    CStdString indentation;
    EXPECT_THROW(tree.Format(out, 12345, indentation), CInvalidArgException);
}

TEST(StdXmlTree, AddSubtreeCopiesSiblingsAndDescendants)
{
    CStdXmlTree source = Parse("<r><a k='1'><x>t</x></a><b/><!--c--></r>");
    // FindNode reads its start from this variable, so it begins at the root and ends up as the
    // index of <a>.
    int a = source.GetRoot();
    source.FindNode("a", a);
    ASSERT_GE(a, 0);

    CStdXmlTree target;
    target.Reset(false, "", "");
    const int holder = Add(target, Element("holder"), target.GetRoot());
    Add(target, Element("existing"), holder);
    // The position applies to the first node alone. <a> goes in front of <existing>, while its
    // following siblings <b/> and the comment are appended behind it.
    const int first = target.AddSubtree(source, a, holder, TREE_FIRST_CHILD);
    ASSERT_GE(first, 0);
    EXPECT_EQ(target.FirstChild(holder), first);
    EXPECT_EQ(Write(target), "<holder>\n   <a k=\"1\">\n      <x>t</x>\n   </a>\n   <existing/>\n   <b/>\n"
                             "   <!--c-->\n</holder>");

    // From the root of a tree, and from this very tree.
    CStdXmlTree copy;
    copy.Reset(false, "", "");
    copy.AddSubtree(source, source.FirstChild(source.GetRoot()), copy.GetRoot(), TREE_LAST_CHILD);
    EXPECT_EQ(Write(copy), Write(source));
    // Source and target are the same tree, and the copy is appended behind the very node being
    // copied. The walk must not take the new nodes for further siblings, or it would not end;
    // exactly one more copy is expected.
    const int again = copy.AddSubtree(copy, copy.FirstChild(copy.GetRoot()), copy.GetRoot(), TREE_LAST_CHILD);
    EXPECT_GE(again, 0);
    EXPECT_EQ(Write(copy), Write(source) + "\n" + Write(source));
    // An unknown source index is reported as -1.
    EXPECT_EQ(copy.AddSubtree(source, 9999, copy.GetRoot(), TREE_LAST_CHILD), -1);
}

// A chain of 100000 nodes: writing, searching, copying and destroying walk
// it without recursion. Kind 42 is written as an element but not indented,
// so the text stays linear in the depth.
TEST(StdXmlTree, VeryDeepTreeNeedsNoDeepStack)
{
    constexpr int kDepth = 100000;
    CStdXmlTree tree;
    tree.Reset(false, "", "");
    int parent = tree.GetRoot();
    CStdXmlNode node = Element("n");
    node.nKind = 42;
    // AddNode returns the index of the new node, which becomes the parent of the next one, so each
    // pass goes one level deeper.
    for (int i = 0; i < kDepth; ++i)
        parent = tree.AddNode(node, parent);
    CStdXmlNode leaf = Element("leaf");
    Add(tree, leaf, parent);

    const std::string text = Write(tree);
    // "<n>", then "\n<n>" for every further level, "\n<leaf/>", "\n</n>" each.
    EXPECT_EQ(text.size(), static_cast<size_t>(kDepth) * 9 + 7);
    // The opening tags take 4 characters each with their newline, less one for the first, so the
    // newline before the leaf is at 399999 and the leaf at 400000. With 8 for the leaf line and 5
    // for each closing line the total is 900007.
    EXPECT_EQ(text.find("<leaf/>"), static_cast<size_t>(kDepth) * 4);
    EXPECT_EQ(text.substr(text.size() - 9), "</n>\n</n>");
    int found = tree.GetRoot();
    tree.FindNode("leaf", found);
    EXPECT_GE(found, 0);
    CStdXmlTree copy;
    copy.Reset(false, "", "");
    EXPECT_GE(copy.AddSubtree(tree, tree.FirstChild(tree.GetRoot()), copy.GetRoot()), 0);
    EXPECT_EQ(Write(copy), text);
}

// --- parser ------------------------------------------------------------------------

TEST(StdXmlParser, EveryErrorText)
{
    struct Case
    {
        const char* text;
        const char* error;
    };
    // For "<?" the terminator is looked up before the attributes are read, so a "?>" inside a
    // value already counts as the end. "<?xml a='1" therefore lacks the terminator, while "<?xml
    // a='1?>" lacks the value. In an element a quoted ">" does not end the tag, and in a DOCTYPE
    // neither does one inside open brackets.
    const Case cases[] = {
        {"text<a/>", "Text element not allowed!"},
        {"<!--c--> x <a/>", "Text element not allowed!"},
        {"<a><", "Unexpected end of file!"},
        {"<", "Unexpected end of file!"},
        // The declaration's "?>" inside a value: the attributes run on.
        {"<?xml a='?>'", "Unexpected end of file!"},
        {"<?xml a='?>' b", "Unexpected end of file!"},
        {"<?xml a='?>' b =", "Unexpected end of file!"},
        {"<a x='1'", "Missing terminator '>'!"},
        {"<?xml version='1.0'", "Missing terminator '?>'!"},
        {"<? ?>", "Could not get name!"},
        {"<?xml version?>", "Missing '=' after version!"},
        {"<a><!-- c ->", "Missing terminator '-->'!"},
        {"<a><![CDATA[ x ]>", "Missing terminator ']]>'!"},
        {"<!DOCTYPE a", "Missing terminator for DOCTYPE!"},
        {"<!DOCTYPE a [ <!ENTITY x 'y'> >", "Missing terminator for DOCTYPE!"},
        {"<!ELEMENT a>", "Unknown node!"},
        {"<a/><!x", "Unknown node!"},
        {"<a></a", "Missing terminator '>'!"},
        {"<a b='>", "Missing terminator '>'!"},
        {"<.a>", "Could not find name!"},
        {"< >", "Could not find name!"},
        {"<a b>", "Missing '=' after b!"},
        {"<a p : b c='1'>", "Missing '=' after p:b!"},
        {"<a b=c>", "Missing value!"},
        {"<a b=>", "Missing value!"},
        {"<?xml a='1", "Missing terminator '?>'!"},
        {"<?xml a='1?>", "Missing value!"},
        {"<?xml a=?>", "Missing value!"},
        {"<?xml a ", "Missing terminator '?>'!"},
        {"<?xml a = ?>x", "Missing value!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.text), c.error) << c.text;
}

TEST(StdXmlParser, TreeOfADocument)
{
    // The sample puts one node of each parsed kind into a document, with blanks around text,
    // comment and CDATA to show which of them are trimmed. Text after the last element is
    // accepted, while text before the first one is an error.
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                             "<!DOCTYPE kiv [ <!ENTITY x \"a>b\"> ]>\n"
                             "<!--  note  -->\n"
                             "<p:kiv type='exec' p:name=\"a &lt; b\" empty=''>\n"
                             "   <option name=\"x\"/>\n"
                             "   <text>  some &amp; text  </text>\n"
                             "   <![CDATA[ <raw> &amp; ]]>\n"
                             "   <?skip this content?>\n"
                             "</p:kiv>\n"
                             "tail";
    CStdXmlTree tree = Parse(text);
    const int root = tree.GetRoot();
    EXPECT_EQ(tree.GetXmlNode(root)->strName.Str(), "root");
    EXPECT_EQ(tree.GetXmlNode(root)->nKind, XMLNODE_DOCUMENT);

    std::vector<const CStdXmlNode*> top;
    for (int n = tree.FirstChild(root); n >= 0; n = tree.NextSibling(n))
        top.push_back(tree.GetXmlNode(n));
    // The line breaks between the nodes produce no text nodes, so only the five real ones remain.
    ASSERT_EQ(top.size(), 5u);
    EXPECT_EQ(top[0]->nKind, XMLNODE_PROCESSING);
    EXPECT_EQ(top[0]->GetAttribute("encoding").Str(), "utf-8");
    EXPECT_EQ(top[1]->nKind, XMLNODE_DECLARATION);
    EXPECT_EQ(top[1]->strText.Str(), "DOCTYPE kiv [ <!ENTITY x \"a>b\"> ]");
    EXPECT_EQ(top[2]->nKind, XMLNODE_COMMENT);
    EXPECT_EQ(top[2]->strText.Str(), "note");
    // The parser gives elements with attributes a kind of their own. An element without any, such
    // as <text> below, gets XMLNODE_ELEMENT, so code looking for elements has to accept both.
    EXPECT_EQ(top[3]->nKind, XMLNODE_ELEMENT_ATTRIBUTES);
    EXPECT_EQ(top[3]->strPrefix.Str(), "p");
    EXPECT_EQ(top[3]->strName.Str(), "kiv");
    EXPECT_EQ(top[3]->GetAttribute("name", "p").Str(), "a < b");
    EXPECT_EQ(top[3]->FindAttribute("empty"), 2);
    EXPECT_EQ(top[4]->nKind, XMLNODE_TEXT);
    EXPECT_EQ(top[4]->strText.Str(), "tail");

    // The search starts at the declaration and reaches the element through its following siblings.
    int kiv = tree.FirstChild(root);
    tree.FindNode("kiv", kiv);
    std::vector<const CStdXmlNode*> inner;
    for (int n = tree.FirstChild(kiv); n >= 0; n = tree.NextSibling(n))
        inner.push_back(tree.GetXmlNode(n));
    ASSERT_EQ(inner.size(), 4u);
    EXPECT_EQ(inner[0]->nKind, XMLNODE_ELEMENT_ATTRIBUTES);
    EXPECT_FALSE(inner[0]->bHasContent);
    EXPECT_EQ(inner[1]->nKind, XMLNODE_ELEMENT);
    EXPECT_EQ(inner[2]->nKind, XMLNODE_CDATA);
    // CDATA is taken literally: its outer blanks stay and "&amp;" is not resolved.
    EXPECT_EQ(inner[2]->strText.Str(), " <raw> &amp; ");
    EXPECT_EQ(inner[3]->nKind, XMLNODE_PROCESSING);
    EXPECT_EQ(inner[3]->strName.Str(), "skip");
    // The words after the target are dropped and not read as attributes. In "<?xml version?>" the
    // same shape is an error, since there attributes are expected.
    EXPECT_TRUE(inner[3]->aAttributes.IsEmpty());
    // Steps to the second child of kiv and then to its text, which has been trimmed and unescaped.
    const CStdXmlNode* content = tree.GetXmlNode(tree.FirstChild(tree.NextSibling(tree.FirstChild(kiv))));
    EXPECT_EQ(content->strText.Str(), "some & text");

    // Written back: the DOCTYPE keeps its form.
    EXPECT_EQ(Write(tree), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                           "<!DOCTYPE kiv [ <!ENTITY x \"a>b\"> ]>\n"
                           "<!--note-->\n"
                           "<p:kiv type=\"exec\" p:name=\"a &lt; b\" empty=\"\">\n"
                           "   <option name=\"x\"/>\n"
                           "   <text>some &amp; text</text>\n"
                           "   <![CDATA[ <raw> &amp; ]]>\n"
                           "   <?skip?>\n"
                           "</p:kiv>\n"
                           "tail");
}

TEST(StdXmlParser, ForgivingStructure)
{
    struct Case
    {
        const char* text;
        const char* written;
    };
    // In "<a/ >" the slash does not directly precede the bracket, so <a> stays open and takes <b/>
    // as its child. The name in "<a.b c='1'/>" ends at the dot, and the attribute is lost with the
    // rest of the tag. A hexadecimal reference stays plain text, so its ampersand is escaped on
    // writing.
    const Case cases[] = {
        {"", ""},
        {" \r\n\t ", ""},
        {"<a></b>", "<a/>"},                                   // end tags are not matched
        {"<a><b>", "<a>\n   <b/>\n</a>"},                      // open at the end
        {"<a/ ><b/>", "<a>\n   <b/>\n</a>"},                   // not an empty-element tag
        {"<a.b c='1'/>", "<a/>"},                              // the rest of the tag is skipped
        {"<a b='x\ny' c=\"it's\"/>", "<a b=\"x\ny\" c=\"it&apos;s\"/>"},
        {"< p : n  a = '1' />", "<p:n a=\"1\"/>"},
        {"<a/></x></y>t", "<a/>\nt"}, // stray end tags at the top
        {"<1-_x/>", "<1-_x/>"},
        {"<a>&#65;&amp;#66;&#x43;</a>", "<a>A&amp;#66;&amp;#x43;</a>"},
        {"<a p='&#8364;'/>", "<a p=\"\x80\"/>"},
    };
    for (const Case& c : cases)
    {
        CStdXmlTree tree = Parse(c.text);
        EXPECT_EQ(Write(tree), c.written) << c.text;
    }
}

TEST(StdXmlParser, PositionsOfNodesAndAttributes)
{
    // Offsets count from 0 in the input. Every markup piece is spaced differently so that the
    // tests below can tell what a length includes.
    const std::string text = "<?xml v='1'?> <a  x = \"12\">  hi <!-- c --><![CDATA[d]]></a><!DOCTYPE e>";
    CStdXmlTree tree = Parse(text);
    const int root = tree.GetRoot();
    const CStdXmlNode* pi = tree.GetXmlNode(tree.FirstChild(root));
    EXPECT_EQ(pi->nOffset, 2);
    EXPECT_EQ(pi->nLength, 4); // "xml" and the blank after it
    EXPECT_EQ(pi->aAttributes[0].nOffset, 6);
    // Covers v='1 without the closing quote, so offset plus length points at that quote.
    EXPECT_EQ(pi->aAttributes[0].nLength, 4);
    const int ia = tree.NextSibling(tree.FirstChild(root));
    const CStdXmlNode* a = tree.GetXmlNode(ia);
    EXPECT_EQ(a->nOffset, 15);
    // The name and the two blanks after it.
    EXPECT_EQ(a->nLength, 3);
    EXPECT_EQ(a->aAttributes[0].nOffset, 18);
    // The blanks around the equals sign count as well: the range runs from x at 18 to the 2 at 24,
    // and the quote at 25 is outside.
    EXPECT_EQ(a->aAttributes[0].nLength, 7);
    const CStdXmlNode* hi = tree.GetXmlNode(tree.FirstChild(ia));
    EXPECT_EQ(hi->nOffset, 27);
    // Includes the outer blanks that are trimmed from the stored text, so the length can exceed
    // that of strText.
    EXPECT_EQ(hi->nLength, 5);
    const CStdXmlNode* comment = tree.GetXmlNode(tree.NextSibling(tree.FirstChild(ia)));
    EXPECT_EQ(comment->nOffset, 32);
    EXPECT_EQ(comment->nLength, 10);
    const CStdXmlNode* cdata = tree.GetXmlNode(tree.NextSibling(tree.NextSibling(tree.FirstChild(ia))));
    EXPECT_EQ(cdata->nOffset, 42);
    EXPECT_EQ(cdata->nLength, 13);
    const CStdXmlNode* doctype = tree.GetXmlNode(tree.NextSibling(ia));
    // A DOCTYPE is measured from the exclamation mark at 60 up to, but without, the closing
    // bracket. Comments and CDATA above include their delimiters.
    EXPECT_EQ(doctype->nOffset, 60);
    EXPECT_EQ(doctype->nLength, 10);
}

TEST(StdXmlParser, CharacterReferenceOutsideWindows1252IsAnErrorWithItsLine)
{
    EXPECT_EQ(ParseError("<a>\n<b>\n x &#321; </b></a>"),
              "Character reference '&#321;' is not a Windows-1252 character (line 3)!");
    EXPECT_EQ(ParseError("<a\n\nv='ok&#128;'/>"),
              "Character reference '&#128;' is not a Windows-1252 character (line 3)!");
    // Long numbers are cut after twelve digits in the message, which keeps its length bounded.
    EXPECT_EQ(ParseError("<a>&#1234567890123456;</a>"),
              "Character reference '&#123456789012...;' is not a Windows-1252 character (line 1)!");
}

TEST(StdXmlParser, NestingIsBounded)
{
    std::string ok;
    for (int i = 0; i < CStdXmlParser::MAX_DEPTH; ++i)
        ok += "<a>";
    std::string expected;
    // The elements are never closed, so the innermost one has no content and is written as <a/>,
    // while the levels around it get both tags. Indentation grows by three blanks per level.
    for (int i = 0; i < CStdXmlParser::MAX_DEPTH - 1; ++i)
        expected += std::string(static_cast<size_t>(i) * 3, ' ') + "<a>\n";
    expected += std::string(static_cast<size_t>(CStdXmlParser::MAX_DEPTH - 1) * 3, ' ') + "<a/>";
    for (int i = CStdXmlParser::MAX_DEPTH - 2; i >= 0; --i)
        expected += "\n" + std::string(static_cast<size_t>(i) * 3, ' ') + "</a>";
    CStdXmlTree deepest = Parse(ok);
    EXPECT_EQ(Write(deepest), expected);
    // Exactly MAX_DEPTH open elements are accepted, and the next one fails. The newline in front
    // of it proves that the line is counted where the limit is exceeded.
    EXPECT_EQ(ParseError(ok + "\n<b>"), "Elements nested deeper than 1000 levels (line 2)!");

    // Closed elements free their levels again.
    std::string siblings;
    for (int i = 0; i < 3000; ++i)
        siblings += "<a><b/></a>";
    // Holds 6001 elements, far more than the limit, but no more than three are open at a time.
    // Only open elements may count.
    Parse("<r>" + siblings + "</r>");

    // A huge, deeply nested document ends with the message.
    std::string deep;
    for (int i = 0; i < 500000; ++i)
        deep += "<a>";
    EXPECT_EQ(ParseError(deep), "Elements nested deeper than 1000 levels (line 1)!");
}

TEST(StdXmlParser, FailureKeepsWhatWasReadAndCopiesKeepTheErrorOnly)
{
    CStdXmlParser parser;
    EXPECT_FALSE(parser.ParseText("<a><b/><c d>"));
    CStdXmlTree tree;
    parser.GetTree(tree);
    // The element c had already been added when its attribute failed, so it is part of the tree,
    // without the attribute.
    EXPECT_EQ(Write(tree), "<a>\n   <b/>\n   <c/>\n</a>");

    CStdXmlParser copy(parser);
    EXPECT_EQ(copy.GetError().Str(), "Missing '=' after d!");
    copy.GetTree(tree);
    // The copied parser has no tree, and GetTree overwrites the target with that empty state
    // instead of leaving the old content.
    EXPECT_EQ(tree.GetRoot(), -1);

    CStdXmlParser assigned;
    // Gives the target a tree and no error first, to show that assignment discards the one and
    // replaces the other.
    ASSERT_TRUE(assigned.ParseText("<x/>"));
    assigned = parser;
    assigned.GetTree(tree);
    EXPECT_EQ(tree.GetRoot(), -1);
    EXPECT_EQ(assigned.GetError().Str(), "Missing '=' after d!");

    EXPECT_TRUE(parser.ParseText("<x/>"));
    // A new parse resets the error left by the failed one.
    EXPECT_TRUE(parser.GetError().IsEmpty());
    parser.Clear();
    parser.GetTree(tree);
    EXPECT_EQ(tree.GetRoot(), -1);
}

TEST(StdXmlParser, WriteReadRoundTrip)
{
    CStdXmlTree tree;
    tree.Reset(true, "utf-8", "1.0");
    CStdXmlNode kiv = Element("kiv");
    kiv.SetAttribute("name", "it's \"quoted\" & <tagged>");
    kiv.SetAttribute("value", "line1\nline2\t\x80\xFF");
    // SetAttribute resolves this to the literal text &#65;, which has to be escaped again on
    // writing. If the writer left the ampersand alone, reading back would give the letter A.
    kiv.SetAttribute("ref", "&amp;#65;");
    const int ik = tree.AddNode(kiv, tree.GetRoot());
    // Writing shortens the double dash in the tree's own node, so the comment reads "a - b" from
    // then on.
    Add(tree, TextNode(XMLNODE_COMMENT, "a -- b"), ik);
    const int io = Add(tree, Element("o", "ns"), ik);
    Add(tree, TextNode(XMLNODE_TEXT, "5 > 3 & 2 < 4"), io);
    Add(tree, TextNode(XMLNODE_CDATA, "<x> & y"), ik);
    Add(tree, TextNode(XMLNODE_DECLARATION, "DOCTYPE z"), tree.GetRoot());

    const std::string written = Write(tree);
    CStdXmlTree read = Parse(written);
    EXPECT_EQ(Write(read), written);
    int k = read.GetRoot();
    read.FindNode("kiv", k);
    ASSERT_GE(k, 0);
    // Compares the stored values directly, since equal written text could hide the same change
    // made on both sides.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read.GetXmlNode(k)->aAttributes[i].strValue, tree.GetXmlNode(ik)->aAttributes[i].strValue);
    // FindChild takes the parent from this variable, so it starts as the index of kiv.
    int o = k;
    read.FindChild("o", o);
    EXPECT_EQ(read.GetXmlNode(read.FirstChild(o))->strText.Str(), "5 > 3 & 2 < 4");
}

// --- fuzzing -------------------------------------------------------------------------

TEST(StdXmlFuzz, SeedsAndMutationsKeepTheContracts)
{
    const std::vector<std::string> seeds = {
        "",
        "<a/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<kiv type=\"exec\" name=\"n\">\n   <option name=\"Options\" "
        "type=\"group\">\n      <option name=\"x [0]\" type=\"string\" value=\"C:\\a&amp;b\"/>\n   </option>\n</kiv>",
        "<!DOCTYPE d [ <!ENTITY e '>'> ]><r><![CDATA[ ]]> ]]><!-- -- --></r>tail &#65;&amp;#66;",
        "<p:a q:b='1' c=\"&lt;&#8364;\"><b>t</b><c/>text<?pi x?></p:a>",
        "<a><b><c><d>deep</d></c></b></a></x></y>",
        "< a : b  x = 'v' / ><e/ >",
        "< p/>&#32;\xE0< X>", // a blank made by a reference is trimmed on the next reading
    };
    // The zero byte needs the length constructor, because a literal "\0" would convert to an empty
    // string.
    const std::vector<std::string> tokens = {
        "<",      ">",         "/>",
        "</",     "<?",        "?>",
        "<!--",   "-->",       "<![CDATA[",
        "]]>",    "<!DOCTYPE", "[",
        "]",      "=",         "'",
        "\"",     "&",         "&#",
        ";",      "&amp;",     "&lt;",
        "&#321;", "&#8364;",   ":",
        " ",      "\n",        "xml",
        "a",      "\x80",      std::string(1, '\0'),
        "<a>",    "</a>",      "<?xml v='1'?>",
    };
    // The fixed seed makes each run produce the same inputs, so a failure can be repeated.
    std::mt19937 random(20240519);
    // The argument must not be 0, as the modulo would then be undefined. The callers below test
    // for empty strings where that could happen.
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    for (const std::string& seed : seeds)
    {
        ASSERT_TRUE(XmlFuzz::RunOne(reinterpret_cast<const uint8_t*>(seed.data()), seed.size())) << seed;
    }
    for (int i = 0; i < 4000; ++i)
    {
        std::string input = seeds[pick(seeds.size())];
        const int edits = 1 + static_cast<int>(pick(8));
        for (int e = 0; e < edits; ++e)
        {
            // The size itself is a possible result, so that insertions can go at the very end. The
            // cases that need an existing byte check at against the size again.
            const size_t at = input.empty() ? 0 : pick(input.size() + 1);
            switch (pick(5))
            {
            case 0: // insert a token
                input.insert(at, tokens[pick(tokens.size())]);
                break;
            case 1: // delete a run
                if (!input.empty() && at < input.size())
                    input.erase(at, 1 + pick(8));
                break;
            case 2: // flip a byte
                if (at < input.size())
                    input[at] = static_cast<char>(random());
                break;
            case 3: // splice another seed
            {
                const std::string& other = seeds[pick(seeds.size())];
                if (!other.empty())
                {
                    const size_t from = pick(other.size());
                    // The start lies inside the other seed and the length is between 1 and what
                    // remains there, so at least one byte is inserted.
                    input.insert(at, other.substr(from, 1 + pick(other.size() - from)));
                }
                break;
            }
            default: // duplicate a run
                // substr returns a separate string before insert changes the input, so the run is
                // not read while it moves. Near the end it is simply shorter.
                if (at < input.size())
                    input.insert(at, input.substr(at, 1 + pick(16)));
                break;
            }
        }
        ASSERT_TRUE(XmlFuzz::RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()))
            << "input: " << CStdString(input).GetPrintable().Str();
    }
    // Purely random bytes as well.
    for (int i = 0; i < 1000; ++i)
    {
        // Lengths run from 0 to 63, which includes the empty input, and the bytes may include
        // zeros.
        std::string input(pick(64), '\0');
        for (char& c : input)
            c = static_cast<char>(random());
        ASSERT_TRUE(XmlFuzz::RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
    }
}

} // namespace
