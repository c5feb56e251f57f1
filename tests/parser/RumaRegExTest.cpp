/*
 * Checks the pattern compiler and the matcher through tables of patterns and expected results.
 * Compiling tests build a CRumaRegEx, walk its tree into a compact string and compare that, so a
 * change in operator binding shows up as a changed string. Matching tests run the same kind of
 * object on short texts, forward, backward and as a replacement, and compare position and length.
 * Assigning a new pattern turns case sensitivity back on, so tests that fold case set the flag
 * after each assignment. The last tests hold the limits on recursion and on repeats that match
 * empty.
 */
#include "parser/RumaRegEx.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Makes one byte readable in a dump: a tab becomes \x09, and bytes above 126 are written in hex
// too. The parameter is unsigned because a signed char from 0x80 up would be negative and print
// wrongly.
std::string CharText(unsigned char c, bool bInSet)
{
    // A blank standing alone between commas would be easy to miss, so as a term it is spelled out.
    // Inside a set it stays a blank, as in set( \x09).
    if (c == ' ' && !bInSet)
        return "SP";
    if (c < 32 || c > 126)
    {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\x%02X", c);
        return buf;
    }
    return std::string(1, static_cast<char>(c));
}

// Compact form of a compiled tree: terms by their text, operators by kind
// with their children in brackets.
std::string Dump(const CRumaRegExTree& tree, int node)
{
    const CRumaRegExTreeNode* item = tree.Item(node);
    if (item == nullptr)
        return "?";
    std::string s;
    switch (item->iKind)
    {
    // Terms return at once, since they have no children. Operators only set their name and fall
    // out of the switch to the shared code that adds the bracketed children.
    case RX_TERM:
        switch (item->iTermKind)
        {
        case RXT_CHAR:
            return CharText(static_cast<unsigned char>(item->iChar), false);
        case RXT_ANY:
            return ".";
        case RXT_LINE_OFFSET:
        case RXT_FILE_OFFSET:
            // An offset of -1 means the end, of the line or of the file: $ gives line(-1,-1) and
            // $$ gives file(-1,-1), while ^ and ^^ give (0,0).
            return std::string(item->iTermKind == RXT_LINE_OFFSET ? "line(" : "file(") + std::to_string(item->iFrom) +
                   "," + std::to_string(item->iTo) + ")";
        case RXT_STRING:
            return "\"" + item->strText.Str() + "\"";
        case RXT_SET:
        case RXT_NEGATED_SET:
        {
            s = item->iTermKind == RXT_SET ? "set(" : "nset(";
            // The set is stored as a list of single characters with ranges already expanded, so
            // [a-cx] dumps as set(abcx) and [aa] keeps both letters.
            for (char c : item->strSet.Str())
                s += CharText(static_cast<unsigned char>(c), true);
            return s + ")";
        }
        default:
            return "term?";
        }
    case RX_EXPRESSION:
        s = "EXPRESSION";
        break;
    case RX_REPEAT:
        s = "REPEAT(" + std::to_string(item->iFrom) + "," + std::to_string(item->iTo) + ")";
        break;
    case RX_NOT:
        s = "NOT";
        break;
    case RX_FIND:
        s = "FIND";
        break;
    case RX_OR:
        s = "OR";
        break;
    case RX_OR_FAST:
        s = "OR_FAST";
        break;
    case RX_AREA:
        s = "AREA";
        break;
    case RX_AREA_BALANCED:
        s = "AREA_B";
        break;
    case RX_FOLLOW:
        s = "FOLLOW";
        break;
    case RX_PRECEDE:
        s = "PRECEDE";
        break;
    case RX_GROUP:
        s = "GROUP";
        break;
    default:
        s = "?";
        break;
    }
    s += "[";
    // Children form a sibling chain that ends with a negative index. An operator without operands
    // therefore dumps as empty brackets, such as NOT[].
    for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
    {
        if (c != tree.FirstChild(node))
            s += ",";
        s += Dump(tree, c);
    }
    return s + "]";
}

std::string Compiled(const char* pattern)
{
    const CRumaRegEx rx(pattern);
    return Dump(rx.tree, rx.tree.GetRoot());
}

std::string Label(const CRumaRegEx& rx, int node)
{
    // Works on a copy of the tree, so the caller's const object is not touched.
    CRumaRegExTree tree(rx.tree);
    // Starts with a text that no case expects, so an empty result proves that the call wrote the
    // label.
    CStdString label("unset");
    tree.GetNodeLabel(node, *tree.Item(node), label);
    return label.Str();
}

// One attempt at a fixed position. The length is compared on failure as well, where it is expected
// to be 0.
struct SMatchCase
{
    const char* pattern;
    const char* text;
    int pos;
    bool bMatch;
    int length;
};

} // namespace

// There is no precedence: a binary operator takes the one item before it and the one after it. In
// a|bc the c stays outside the OR, in ^GO&$ the area starts at O and not at GO, and in a|b* the
// star repeats the whole OR because that is the last item by then.
TEST(RumaRegExCompile, TreesBindLeftToRight)
{
    // Chains of the same operator share one node, so a||b||c has three children, while a following
    // | wraps that node in a new OR. A NOT does not use up an operand place: a|!bc puts both
    // NOT[b] and c under the OR, and !a!b puts a and b under a single NOT.
    const struct
    {
        const char* pattern;
        const char* tree;
    } cases[] = {
        {"a|bc", "EXPRESSION[OR[a,b],c]"},
        {"a|b c", "EXPRESSION[OR[a,b],SP,c]"},
        {"a|b*", "EXPRESSION[REPEAT(0,-1)[OR[a,b]]]"},
        {"!a!b", "EXPRESSION[NOT[a,b]]"},
        {"a|!bc", "EXPRESSION[OR[a,NOT[b],c]]"},
        {"^GO&$", "EXPRESSION[line(0,0),G,AREA[O,line(-1,-1)]]"},
        {"(EXEC[  \\t]+SQL[  \\t]+DECLARE[  \\t]+):([A-Za-z0-9@#$._]+)/([ \\t]+TABLE)",
         "EXPRESSION[FOLLOW[PRECEDE[GROUP[E,X,E,C,REPEAT(1,-1)[set(  \\x09)],S,Q,L,REPEAT(1,-1)[set(  \\x09)],"
         "D,E,C,L,A,R,E,REPEAT(1,-1)[set(  \\x09)]],"
         "GROUP[REPEAT(1,-1)[set(ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@#$._)]]],"
         "GROUP[REPEAT(1,-1)[set( \\x09)],T,A,B,L,E]]]"},
        {"^#(end)?region&$", "EXPRESSION[line(0,0),#,REPEAT(0,1)[GROUP[e,n,d]],r,e,g,i,o,AREA[n,line(-1,-1)]]"},
        {"!!x", "EXPRESSION[NOT[x]]"},
        {"!x!y", "EXPRESSION[NOT[x,y]]"},
        {"a|b||c", "EXPRESSION[OR_FAST[OR[a,b],c]]"},
        {"a||b||c|d", "EXPRESSION[OR[OR_FAST[a,b,c],d]]"},
        {"@@x", "EXPRESSION[FIND[FIND[x]]]"},
        {"@!ab", "EXPRESSION[FIND[NOT[a],b]]"},
        {"a&!bc", "EXPRESSION[AREA[a,NOT[b],c]]"},
        {"\"/*\"&&\"*/\"", "EXPRESSION[AREA_B[\"/*\",\"*/\"]]"},
        {"x/y:z", "EXPRESSION[PRECEDE[FOLLOW[x,y],z]]"},
        {"^^a$$.", "EXPRESSION[file(0,0),a,file(-1,-1),.]"},
        {"\"a\\\"b\"c", "EXPRESSION[\"a\"b\",c]"},
        {"(a(b)c)d", "EXPRESSION[GROUP[a,GROUP[b],c],d]"},
        {"(a|b)*c", "EXPRESSION[REPEAT(0,-1)[GROUP[OR[a,b]]],c]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compiled(c.pattern), c.tree) << c.pattern;
}

// An upper bound of -1 means no limit. An upper bound below the lower one is raised to it, so
// {5,2} reads as (5,5) and <6,2> as (6,6). Without its closing bracket the second number stays 0,
// so {3, gives (3,0), a range that cannot be met, and not (3,-1).
TEST(RumaRegExCompile, CountsOffsetsAndSets)
{
    // In sets a hyphen at either end is literal, a reversed range such as z-a adds nothing, and an
    // escaped hyphen or exclamation mark loses its special meaning. Numeric escapes work as range
    // ends, so [\0x00-\2] holds the bytes 0, 1 and 2.
    const struct
    {
        const char* pattern;
        const char* tree;
    } cases[] = {
        {"x{}", "EXPRESSION[REPEAT(0,0)[x]]"},
        {"x{0}", "EXPRESSION[REPEAT(0,0)[x]]"},
        {"x{3}", "EXPRESSION[REPEAT(3,3)[x]]"},
        {"x{5,2}", "EXPRESSION[REPEAT(5,5)[x]]"},
        {"x{2,}", "EXPRESSION[REPEAT(2,-1)[x]]"},
        {"x{,4}", "EXPRESSION[REPEAT(0,4)[x]]"},
        {"x{-3}", "EXPRESSION[REPEAT(0,0)[x]]"},
        {"x{2,-1}", "EXPRESSION[REPEAT(2,-1)[x]]"},
        {"x{0x10}y", "EXPRESSION[REPEAT(16,16)[x],y]"},
        {"x{3,", "EXPRESSION[REPEAT(3,0)[x]]"},
        {"x?+", "EXPRESSION[REPEAT(1,-1)[REPEAT(0,1)[x]]]"},
        {"[a-]", "EXPRESSION[set(a-)]"},
        {"[-a]", "EXPRESSION[set(-a)]"},
        {"[z-a]", "EXPRESSION[set()]"},
        {"[a-cx]", "EXPRESSION[set(abcx)]"},
        {"[aa]", "EXPRESSION[set(aa)]"},
        {"[!]", "EXPRESSION[nset()]"},
        {"[]", "EXPRESSION[set()]"},
        {"[\\]a]", "EXPRESSION[set(]a)]"},
        {"[a\\-c]", "EXPRESSION[set(a-c)]"},
        {"[\\!a]", "EXPRESSION[set(!a)]"},
        {"[!a-c]d", "EXPRESSION[nset(abc),d]"},
        {"[\\0x00-\\2]", "EXPRESSION[set(\\x00\\x01\\x02)]"},
        {"<4>", "EXPRESSION[line(4,4)]"},
        {"<2,6>", "EXPRESSION[line(2,6)]"},
        {"<2,>", "EXPRESSION[line(2,-1)]"},
        {"<6,2>", "EXPRESSION[line(6,6)]"},
        {"<-1>", "EXPRESSION[line(-1,-1)]"},
        {"<-1,5>", "EXPRESSION[line(-1,-1)]"},
        {"<<0,10>>x", "EXPRESSION[file(0,10),x]"},
        {"<3", "EXPRESSION[line(3,0)]"},
        {"<2,", "EXPRESSION[line(2,0)]"},
        {"<", "EXPRESSION[line(0,0)]"},
        {"<x>y", "EXPRESSION[line(0,0),y]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compiled(c.pattern), c.tree) << c.pattern;
}

// Compiling does not report errors; it keeps what it could read. Open groups, strings and sets are
// closed by the end of the pattern, a stray closing bracket ends it, so a)bc is just a, and a
// missing operand leaves the operator with fewer children. A character written as a code is
// literal: \124 is a vertical bar but not an OR.
TEST(RumaRegExCompile, MalformedPatternsStillCompile)
{
    const struct
    {
        const char* pattern;
        const char* tree;
    } cases[] = {
        {"", "EXPRESSION[]"},
        {"*a", "EXPRESSION[REPEAT(0,-1)[],a]"},
        {"(|a)", "EXPRESSION[GROUP[OR[a]]]"},
        {"a&", "EXPRESSION[AREA[a]]"},
        {"a!", "EXPRESSION[a,NOT[]]"},
        {"a@", "EXPRESSION[a,FIND[]]"},
        {"()", "EXPRESSION[GROUP[]]"},
        {"a|", "EXPRESSION[OR[a]]"},
        {"a)bc", "EXPRESSION[a]"},
        {")", "EXPRESSION[]"},
        {"(ab", "EXPRESSION[GROUP[a,b]]"},
        {"((a", "EXPRESSION[GROUP[GROUP[a]]]"},
        {"\"ab", "EXPRESSION[\"ab\"]"},
        {"[ab", "EXPRESSION[set(ab)]"},
        {"a\\", "EXPRESSION[a]"},
        {"\\(\\|\\\\", "EXPRESSION[(,|,\\]"},
        {"a\\*", "EXPRESSION[a,*]"},
        {"a\\tb", "EXPRESSION[a,\\x09,b]"},
        {"\\n|x", "EXPRESSION[OR[\\x0A,x]]"},
        {"\\124|x", "EXPRESSION[OR[|,x]]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Compiled(c.pattern), c.tree) << c.pattern;
}

TEST(RumaRegExCompile, EscapeDecoding)
{
    // The base follows the C prefixes: \065 is octal 53, the digit 5, \65 is decimal and \0x41
    // hexadecimal, both the letter A. An \x without a number is just x.
    const CRumaRegEx rx("\\065\\65\\0x41\\x\\n\\\"q");
    EXPECT_EQ(rx.strPattern.Str(), std::string("5AAx\n\"q"));
    // Runs parallel to the decoded pattern, one entry for each character. A backslash marks one
    // that came from an escape and a blank one that did not; the line feed from \n is marked with
    // a blank as well.
    EXPECT_EQ(rx.strEscapes.Str(), std::string("\\\\\\\\ \\ "));

    // A backslash with nothing after it is dropped and gets no entry in either string.
    const CRumaRegEx trailing("ab\\");
    EXPECT_EQ(trailing.strPattern.Str(), "ab");
    EXPECT_EQ(trailing.strEscapes.Str(), "  ");

    // Only the low eight bits of a code count.
    const CRumaRegEx wide("\\321x");
    // 321 - 256 = 65, the letter A.
    EXPECT_EQ(wide.strPattern.Str(), std::string("\x41x"));
}

// Characters are shown with their decimal code, and a tab appears as a blank. Neighbouring codes
// in a set are joined to a range, so [abd] reads as a to b, then d. The unfinished a{3, has the
// range (3,0), which fits none of the wordings and gets an empty label.
TEST(RumaRegExCompile, LabelsOfNodes)
{
    const struct
    {
        const char* pattern;
        const char* label; // label of the root's first child
    } cases[] = {
        {"a", "Char: 'a' (97)"},
        {"\\t", "Char: ' ' (9)"},
        {".", "Char: <any>"},
        {"^", "Offset: 0 (line)"},
        {"$", "Offset: EOL (line)"},
        {"$$", "Offset: EOF (file)"},
        {"^^", "Offset: 0 (file)"},
        {"<2,6>", "Offset: 2 TO 6 (line)"},
        {"<2,>", "Offset: 2 TO EOL (line)"},
        {"<<0,>>", "Offset: 0 TO EOF (file)"},
        {"\"ab\"", "String: \"ab\""},
        {"[a-cx]", "Range: 'a' (97) - 'c' (99), 'x' (120)"},
        {"[abd]", "Range: 'a' (97) - 'b' (98), 'd' (100)"},
        {"[!\\t ]", "Range: ' ' (9), ' ' (32) (Negated)"},
        {"[]", "Range: "},
        {"a*", "Operator: REPEAT (0 OR MORE)"},
        {"a{2,5}", "Operator: REPEAT (2 TO 5)"},
        {"a{3}", "Operator: REPEAT (3)"},
        {"a{3,", ""},
        {"!a", "Operator: NOT"},
        {"@a", "Operator: FIND"},
        {"a|b", "Operator: OR"},
        {"a||b", "Operator: OR (Fast)"},
        {"a&b", "Operator: AREA"},
        {"a&&b", "Operator: AREA (Balanced)"},
        {"a/b", "Operator: FOLLOW"},
        {"a:b", "Operator: PRECEDE"},
        {"(a)", "Operator: GROUP"},
    };
    for (const auto& c : cases)
    {
        const CRumaRegEx rx(c.pattern);
        EXPECT_EQ(Label(rx, rx.tree.FirstChild(rx.tree.GetRoot())), c.label) << c.pattern;
    }

    // The root shows the pattern as assigned, escapes not decoded.
    const CRumaRegEx rx("\\(x%s");
    // The %s has to come through as plain text and must not be taken for a format directive.
    EXPECT_EQ(Label(rx, rx.tree.GetRoot()), "Expression: \\(x%s");
    // The tree's label search finds nodes by these texts.
    CStdArray<int> found;
    rx.tree.FindNodesByLabel("Char: 'x' (120)", found);
    // Stops the test here if the count is wrong, as the next line reads the first element. The x
    // is the second child, after the escaped bracket.
    ASSERT_EQ(found.GetSize(), 1);
    EXPECT_EQ(found[0], rx.tree.NextSibling(rx.tree.FirstChild(rx.tree.GetRoot())));
}

TEST(RumaRegExCompile, AssignmentResetsAndCopiesDeep)
{
    CRumaRegEx rx("abc");
    rx.bCaseSensitive = false;
    // A new pattern starts out case-sensitive again, whatever the flag was before.
    rx = CStdString("x|y");
    EXPECT_TRUE(rx.bCaseSensitive);
    EXPECT_EQ(Dump(rx.tree, rx.tree.GetRoot()), "EXPRESSION[OR[x,y]]");

    rx.bCaseSensitive = false;
    // The copy has to own its tree, its flag and its pattern text; the checks below run after the
    // source has been given another pattern.
    CRumaRegEx copy(rx);
    rx = "q";
    EXPECT_FALSE(copy.bCaseSensitive);
    EXPECT_EQ(Dump(copy.tree, copy.tree.GetRoot()), "EXPRESSION[OR[x,y]]");
    EXPECT_EQ(Label(copy, copy.tree.GetRoot()), "Expression: x|y");
    EXPECT_TRUE(copy.MatchesWhole("Y"));

    CRumaRegEx assigned;
    assigned = copy;
    EXPECT_EQ(Dump(assigned.tree, assigned.tree.GetRoot()), "EXPRESSION[OR[x,y]]");

    // Assigning the object's own pattern text back must not lose it.
    rx = rx.strPattern;
    // The argument is a member of the very object being assigned to, so the text must survive the
    // reset of its owner.
    EXPECT_EQ(Dump(rx.tree, rx.tree.GetRoot()), "EXPRESSION[q]");
}

TEST(RumaRegExMatch, AnchoredMatches)
{
    // For nested comments the balanced area counts openers: the depth goes 1, 2, 1, 0 and the
    // match ends at 17, while the plain area stops at the first closer, at 12. Where opener and
    // closer are the same, as with the quotes, the closer wins, which gives 4 for "ab". In a!xy
    // the NOT lets the search for y run on until an x turns up, so abcy matches and axy does not.
    const SMatchCase cases[] = {
        // Repetition is greedy and never gives back.
        {"a*a", "aaa", 0, false, 0},
        {"a*", "aaa", 0, true, 3},
        {"a*", "baa", 0, true, 0},
        {"x?", "y", 0, true, 0},
        {"a+b", "aab", 0, true, 3},
        {"a{2}", "aaa", 0, true, 2},
        {"a{2,3}", "aaaa", 0, true, 3},
        {"a{4}", "aaa", 0, false, 0},
        {"(x?){3}y", "y", 0, true, 1},
        {"a|b*", "abba", 0, true, 4},
        // Longest versus first alternative.
        {"a|\"ab\"", "ab", 0, true, 2},
        {"a||\"ab\"", "ab", 0, true, 1},
        {"\"ab\"||a", "ab", 0, true, 2},
        // Binding is left to right: the second alternative is the single a,
        // and the b follows the OR.
        {"a|ab", "ab", 0, true, 2},
        {"a||ab", "ab", 0, true, 2},
        {"a||ab", "a", 0, false, 0},
        {"\\\"([!\"]|\"\\\\\\\"\"|\"\\\\\\\\\")*\\\"", "\"a\\\"b\" x", 0, true, 6},
        // A blank is an item that must be there.
        {"a b", "ab", 0, false, 0},
        {"a b", "a b", 0, true, 3},
        // Sets, any, strings.
        {"[a-c]+", "abcd", 0, true, 3},
        {"[!a-c]+", "xy\nza", 0, true, 4},
        {".+", "xy\nz", 0, true, 2},
        {"\"abc\"", "abcd", 0, true, 3},
        {"\"abc\"", "ab", 0, false, 0},
        {"\"\"x", "x", 0, true, 1},
        {"[xX]'[0-9a-fA-F]+'", "X'0aF'", 0, true, 6},
        {"\\$[a-z]+", "$abc1", 0, true, 4},
        // Scanning operators.
        {"@x", "abxc", 0, true, 3},
        {"@x", "abc", 0, false, 0},
        {"\"/*\"&&\"*/\"", "/* a /* b */ c */ d", 0, true, 17},
        {"\"/*\"&\"*/\"", "/* a /* b */ c */ d", 0, true, 12},
        {"\"/*\"&\"*/\"", "/* a", 0, false, 0},
        {"\\{&&\\}", "{a{b}c}d", 0, true, 7},
        {"\"\\\"\"&&\"\\\"\"", "\"ab\"c\"", 0, true, 4},
        {"\"//\"&$", "// x\ny", 0, true, 4},
        {"^GO&$", "GO TO X\r\nNEXT", 0, true, 8},
        {"\"/*\"!\"*/\"\"*/\"", "/* a */ b */", 0, true, 7},
        {"a!x", "ay", 0, true, 1},
        {"a!x", "ax", 0, false, 0},
        {"a!xy", "abcy", 0, true, 4},
        {"a!xy", "axy", 0, false, 0},
        {"a!xy", "abc", 0, false, 0},
        {"!x y", "a y", 0, true, 3},
        {"!x y", "x y", 0, false, 0},
        // Follow and precede cover only their item.
        {"a/b", "ab", 0, true, 1},
        {"a/b", "ac", 0, false, 0},
        {"a/bb", "ab", 0, true, 2},
        {"a:b", "ab", 1, true, 1},
        {"a:b", "cb", 1, false, 0},
        {"(ab):c", "abc", 2, true, 1},
        // Offsets.
        {"^GO", "xGO", 1, false, 0},
        {"^GO", "x\nGO", 2, true, 2},
        {"x$", "x\ny", 0, true, 1},
        {"x$$", "x\ny", 0, false, 0},
        {"<<1,2>>a", "aaaa", 1, true, 1},
        {"<<1,2>>a", "aaaa", 3, false, 0},
        // Operators without operands never match.
        {"*a", "a", 0, false, 0},
        {"a&", "aa", 0, false, 0},
        {"()", "a", 0, false, 0},
        {"a@", "ab", 0, false, 0},
        {"a{3,", "aaa", 0, false, 0},
        {"(|a)", "a", 0, true, 1},
    };
    for (const auto& c : cases)
    {
        const CRumaRegEx rx(c.pattern);
        // A length that no match can give, so an expected 0 proves that a failed attempt inside
        // the text writes the length.
        int length = -5;
        EXPECT_EQ(rx.MatchAt(c.text, c.pos, length), c.bMatch) << c.pattern << " on " << c.text;
        EXPECT_EQ(length, c.length) << c.pattern << " on " << c.text;
    }
}

// The pattern can match empty, so the failures below come from the position alone. A position
// equal to the text length already counts as outside, which is why even position 0 of an empty
// text fails.
TEST(RumaRegExMatch, MatchAtOutsideTheTextLeavesLength)
{
    const CRumaRegEx rx("a*");
    int length = 42;
    EXPECT_FALSE(rx.MatchAt("", 0, length));
    EXPECT_FALSE(rx.MatchAt("aa", 2, length));
    EXPECT_FALSE(rx.MatchAt("aa", -1, length));
    EXPECT_EQ(length, 42);
    // The whole-text match does accept an empty text, unlike an attempt at position 0 of it.
    EXPECT_TRUE(rx.MatchesWhole(""));
    EXPECT_TRUE(rx.MatchesWhole("aaa"));
    EXPECT_FALSE(rx.MatchesWhole("aab"));

    const CRumaRegEx empty("");
    EXPECT_FALSE(empty.MatchAt("a", 0, length));
    // An empty pattern leaves the length alone too, whereas the failed search below sets the start
    // to -1 and the length to 0.
    EXPECT_EQ(length, 42);
    EXPECT_FALSE(empty.MatchesWhole(""));
    int start = 0;
    EXPECT_FALSE(empty.Find("abc", start, length));
    EXPECT_EQ(start, -1);
    EXPECT_EQ(length, 0);

    const CRumaRegEx unset;
    EXPECT_FALSE(unset.MatchesWhole(""));
    EXPECT_EQ(unset.GetFirstChars().GetLength(), 0);

    // An empty string matches before the end, not at it.
    const CRumaRegEx nothing("\"\"");
    EXPECT_FALSE(nothing.MatchesWhole(""));
    EXPECT_TRUE(nothing.MatchAt("a", 0, length));
    EXPECT_EQ(length, 0);
}

// The start is read as the first position to try and comes back as the place found, or -1. The end
// of the text is tried as well, so $$ in ab is found at 2, but a search may not begin there.
// Columns count from each line start: in ab, line feed, abcd the second line starts at 3 and <3>
// is found at 6.
TEST(RumaRegExMatch, FindSearchesUpToTheEnd)
{
    const struct
    {
        const char* pattern;
        const char* text;
        int start;
        int foundAt; // -1: not found
        int length;
    } cases[] = {
        {"b+", "aabbbc", 0, 2, 3},
        {"b+", "aabbbc", 3, 3, 2},
        {"x", "abc", 0, -1, 0},
        {"$$", "ab", 0, 2, 0},
        {"$$", "ab", 2, -1, 0}, // start at the end is outside the text
        {"x", "", 0, -1, 0},
        {"$", "ab\ncd", 0, 2, 0},
        {"$", "ab\ncd", 3, 5, 0},
        {"^", "ab\ncd", 1, 3, 0},
        {"^", "ab\n", 1, 3, 0},
        {"<3>", "abcdef", 0, 3, 0},
        {"<3>", "ab\nabcd", 0, 6, 0},
        {"<2,>", "abc\nd", 0, 2, 0},
        {"<2,>", "abc\nxy", 3, 6, 0},
        {"<2,>x", "abc\nx", 2, -1, 0},
        {"\\$[a-z]+", "cost $total.", 0, 5, 6},
        {"SCROLL[ \\t\\r\\n]+CURSOR[ \\t\\r\\n]+", "DECLARE C SCROLL \n CURSOR FOR", 0, 10, 16},
        {"\"--BEGIN_CSV:\"[ ]+[A-Za-z0-9_]+", "x\n--BEGIN_CSV:  Tab_1\n", 0, 2, 19},
        {"(^\"-- Begin\"&$)&(^\"-- End\"&$)", "x\n-- Begin a\nb\n-- End\nz", 0, 2, 19},
        {"(EXEC[  \\t]+SQL[  \\t]+DECLARE[  \\t]+):([A-Za-z0-9@#$._]+)/([ \\t]+TABLE)",
         "  EXEC SQL DECLARE MY_TAB TABLE (", 0, 19, 6},
        {"(EXEC[  \\t]+SQL[  \\t]+DECLARE[  \\t]+):([A-Za-z0-9@#$._]+)/([ \\t]+TABLE)",
         "  EXEC SQL DECLARE MY_TAB VIEW (", 0, -1, 0},
    };
    for (const auto& c : cases)
    {
        const CRumaRegEx rx(c.pattern);
        int start = c.start;
        int length = -5;
        EXPECT_EQ(rx.Find(c.text, start, length), c.foundAt >= 0) << c.pattern << " in " << c.text;
        EXPECT_EQ(start, c.foundAt) << c.pattern << " in " << c.text;
        EXPECT_EQ(length, c.length) << c.pattern << " in " << c.text;
    }
}

TEST(RumaRegExMatch, CaseFolding)
{
    CRumaRegEx rx("[a-z]+");
    // The flag takes effect when matching, so it can be set after the pattern has been compiled.
    rx.bCaseSensitive = false;
    int length = 0;
    EXPECT_TRUE(rx.MatchAt("AbC1", 0, length));
    EXPECT_EQ(length, 3);

    rx = "\"select\" x";
    // The assignment above has switched case sensitivity back on, so the flag must be set again
    // before the next check.
    EXPECT_FALSE(rx.MatchesWhole("SeLeCt X"));
    rx.bCaseSensitive = false;
    EXPECT_TRUE(rx.MatchesWhole("SeLeCt X"));

    rx = "[!a]";
    rx.bCaseSensitive = false;
    // Folding applies before the negation: A counts as a and is therefore excluded.
    EXPECT_FALSE(rx.MatchesWhole("A"));
    EXPECT_TRUE(rx.MatchesWhole("b"));

    // Folding is ASCII-only: bytes from 0x80 up stay as they are.
    rx = "\\0xE4";
    rx.bCaseSensitive = false;
    // The two bytes differ by 0x20 just as ASCII letter pairs do, so folding by that bit alone
    // would wrongly make them equal.
    EXPECT_FALSE(rx.MatchesWhole("\xC4"));
    EXPECT_TRUE(rx.MatchesWhole("\xE4"));

    // In reverse too: x:y compares the preceding text without case.
    rx = "\"ab\":c";
    rx.bCaseSensitive = false;
    EXPECT_TRUE(rx.MatchAt("ABC", 2, length));
    // Only the c is counted; the preceding ab is tested but is not part of the match.
    EXPECT_EQ(length, 1);
}

// Here the position is the end of the match and the length reaches back from it: ab in abxab,
// searched from 3, is found at 2 with length 2, covering 0 and 1. Starting at the end of the text
// is allowed, in contrast to the forward search, but positions beyond it or below 0 fail.
TEST(RumaRegExMatch, FindBackwardMatchesInReverse)
{
    const struct
    {
        const char* pattern;
        const char* text;
        int start;
        int foundAt;
        int length;
    } cases[] = {
        {"ab", "xxab", 4, 4, 2},
        {"ab", "xxab", 3, -1, 0},
        {"ab", "abxab", 3, 2, 2},
        {"a+", "baaa", 4, 4, 3},
        {"\"/*\"&\"*/\"", "x /* c */", 9, 9, 7},
        {"\"/*\"&&\"*/\"", "/* /* */ */", 11, 11, 11},
        {"@a", "abcd", 4, 4, 4},
        {"a/b", "ab", 2, 1, 1},
        {"a|\"ab\"", "xab", 3, 3, 2},
        {"x", "ab", 5, -1, 0},
        {"x", "ab", -1, -1, 0},
        {"$$", "ab", 2, 2, 0},
    };
    for (const auto& c : cases)
    {
        const CRumaRegEx rx(c.pattern);
        int start = c.start;
        int length = -5;
        EXPECT_EQ(rx.FindBackward(c.text, start, length), c.foundAt >= 0) << c.pattern << " in " << c.text;
        EXPECT_EQ(start, c.foundAt) << c.pattern << " in " << c.text;
        EXPECT_EQ(length, c.length) << c.pattern << " in " << c.text;
    }
}

TEST(RumaRegExMatch, Replace)
{
    const CRumaRegEx rx("b+");
    CStdString text("aabbbc");
    int start = 0;
    EXPECT_TRUE(rx.Replace(text, start, "X"));
    // The start is left at the replacement and not behind it. A caller that replaces in a loop has
    // to step over the new text itself, or a pattern that matches the replacement is found again.
    EXPECT_EQ(start, 2);
    EXPECT_EQ(text.Str(), "aaXc");
    EXPECT_FALSE(rx.Replace(text, start, "X"));
    // A failed replacement resets the start and leaves the text as it was.
    EXPECT_EQ(start, -1);
    EXPECT_EQ(text.Str(), "aaXc");

    // A zero-length match only inserts.
    const CRumaRegEx eol("$");
    CStdString lines("ab\ncd");
    start = 0;
    EXPECT_TRUE(eol.Replace(lines, start, ";"));
    EXPECT_EQ(lines.Str(), "ab;\ncd");
}

// The result lists the bytes a match can begin with, without duplicates and in the order they are
// met, so b|a|b gives ba. Optional items let the next one contribute too. Terms without width are
// skipped if something follows; alone, like a scan or a follow, they give all 256 bytes. Without
// case, the upper-case letters come after the rest: [a-c1] gives abc1ABC.
TEST(RumaRegExMatch, FirstCharacters)
{
    std::string allButA;
    for (int c = 0; c < 256; ++c)
        if (c != 'a')
            allButA += static_cast<char>(c);
    std::string all;
    for (int c = 0; c < 256; ++c)
        all += static_cast<char>(c);

    const struct
    {
        const char* pattern;
        bool bCase;
        // Has to be a std::string, since the full list starts with a zero byte and a C string
        // would end there.
        std::string first;
    } cases[] = {
        {"[!a]b", true, allButA},
        {"a?b", true, "ab"},
        {"a?", true, "a"},
        {"^x", true, "x"},
        {"^", true, all},
        {".", true, all},
        {"@x", true, all},
        {"x/y", true, all},
        {"b|a|b", true, "ba"},
        {"(cd)e", true, "c"},
        {"\"if\"", true, "i"},
        {"[c-a]x", true, ""},
        {"x:yz", true, "y"},
        {"x*y?z", true, "xyz"},
        {"\"\"b", true, "b"},
        {"ab", false, "aA"},
        {"[a-c1]", false, "abc1ABC"},
        {"\"Go\"", false, "gG"},
        {"", true, ""},
    };
    for (const auto& c : cases)
    {
        CRumaRegEx rx(c.pattern);
        rx.bCaseSensitive = c.bCase;
        EXPECT_EQ(rx.GetFirstChars().Str(), c.first) << c.pattern;
    }
}

TEST(RumaRegExMatch, DirectionSwitchingNotCycleTerminates)
{
    // The NOT inside the follow reaches the precede, whose preceding part
    // reaches the first NOT again in reverse: the inner attempt fails
    // instead of recursing without end.
    const CRumaRegEx rx("!(a/!b)(!c):d");
    int start = 0;
    int length = 0;
    EXPECT_TRUE(rx.Find("xad", start, length));
    EXPECT_EQ(start, 0);
    // All three characters match, so cutting off the inner attempt does not make the outer search
    // fail.
    EXPECT_EQ(length, 3);
}

TEST(RumaRegExMatch, DeepNestingFailsInsteadOfOverflowing)
{
    // Unclosed groups still compile, so this makes 20000 nested nodes.
    std::string deep(20000, '(');
    deep += "a";
    const CRumaRegEx groups(deep.c_str());
    int length = 0;
    EXPECT_FALSE(groups.MatchAt("a", 0, length));
    // Beyond the depth limit the answer is all 256 bytes, which rules out no starting position,
    // and not an empty list, which would rule out every one.
    EXPECT_EQ(groups.GetFirstChars().GetLength(), 256);

    // Shallow enough nesting still matches.
    const CRumaRegEx shallow((std::string(50, '(') + "a").c_str());
    EXPECT_TRUE(shallow.MatchesWhole("a"));
    EXPECT_EQ(shallow.GetFirstChars().Str(), "a");

    // The part beyond the depth counts as not matching: the innermost
    // repetitions that are still followed match nothing.
    std::string stars = "a" + std::string(20000, '*');
    const CRumaRegEx repeats(stars.c_str());
    EXPECT_FALSE(repeats.MatchesWhole("aa"));
    EXPECT_TRUE(CRumaRegEx("a****").MatchesWhole("aa"));
}

TEST(RumaRegExMatch, EmptyMatchingRepeatWithHugeMinimumEnds)
{
    // Each round matches empty at position 0, so counting up to the minimum would change nothing;
    // the repeat has to accept and stop early.
    const CRumaRegEx rx("(x?){2000000000}y");
    int length = 0;
    EXPECT_TRUE(rx.MatchAt("y", 0, length));
    EXPECT_EQ(length, 1);
    // An opener that matches empty still moves the balanced search on.
    const CRumaRegEx area("x?&&y");
    EXPECT_TRUE(area.MatchAt("abyyyy", 0, length));
    // The empty opener counts once at the start and once each at a and b, which makes a depth of
    // 3. Three closers bring it back to 0 at index 4, hence the length 5.
    EXPECT_EQ(length, 5);
}
