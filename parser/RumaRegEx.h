// CRumaRegEx: one compiled pattern of the program's own pattern language.
//
// A pattern text is decoded (backslash escapes), compiled once into a tree of
// CRumaRegExTreeNode records and then matched against texts. The language
// differs from common regular expressions on purpose:
//  - every character that is not an operator is an item of its own, blanks
//    and line breaks included;
//  - operators bind strictly left to right to the last completed item
//    (`a|bc` is the alternative of a and b, followed by c);
//  - compiling never fails, every text gives some tree;
//  - matching never backtracks: an item matches once, what it took is final.
//    The scanning operators (FIND `@`, NOT `!`, AREA `&`) search forward for
//    what comes next instead.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "base/StdTree.h"

#include <cstdint>

// Node kinds (CRumaRegExTreeNode::iKind).
enum : int
{
    RX_TERM = 0,
    RX_EXPRESSION = 1,
    RX_REPEAT = 2,
    RX_NOT = 3,
    RX_FIND = 4,
    RX_OR = 5,
    RX_OR_FAST = 6,
    RX_AREA = 7,
    RX_AREA_BALANCED = 8,
    RX_FOLLOW = 9,
    RX_PRECEDE = 10,
    RX_GROUP = 11
};

// Term kinds (CRumaRegExTreeNode::iTermKind of an RX_TERM node).
enum : int
{
    RXT_CHAR = 1,
    RXT_ANY = 2,
    RXT_LINE_OFFSET = 3,
    RXT_FILE_OFFSET = 4,
    RXT_STRING = 5,
    RXT_SET = 6,
    RXT_NEGATED_SET = 7
};

// Matching directions: forward reads the characters after the position,
// reverse the characters before it (used for what must precede in x:y).
enum : int
{
    RX_DIR_FORWARD = 1,
    RX_DIR_REVERSE = -1
};

// The data of one pattern tree node.
class CRumaRegExTreeNode
{
public:
    bool bSet = false;      // the node has been given a kind
    int32_t iKind = 0;      // RX_...
    int32_t iTermKind = 0;  // RXT_... for a term, else 0
    int32_t nLength = 0;    // string: characters; char/any: 1; set: members
    int32_t iFrom = 0;      // REPEAT: minimum; offset: first offset (-1 end)
    int32_t iTo = 0;        // REPEAT: maximum (-1 none); offset: last offset (-1 end)
    int32_t iChar = 0;      // character term: code 0..255
    int32_t iLabel = -1;    // index into CRumaRegExTree::astrLabels, -1 none
    CStdString strText;     // string term; root: the pattern as assigned
    CStdString strSet;      // set members as written, ranges expanded

    static bool IsOperatorKind(int iKind) noexcept { return iKind >= RX_REPEAT && iKind <= RX_PRECEDE; }
};

// The compiled tree of a pattern with a label text per node.
class CRumaRegExTree : public CStdTree<CRumaRegExTreeNode>
{
public:
    CStdArray<CStdString> astrLabels;

    CRumaRegExTree() = default;
    CRumaRegExTree(const CRumaRegExTree& other) = default;
    CRumaRegExTree& operator=(const CRumaRegExTree& other) = default;
    ~CRumaRegExTree() override;

    // The node's label text; empty for a node without a label.
    void GetNodeLabel(int node, const CRumaRegExTreeNode& item, CStdString& label) const override;

    // Empties nodes and labels.
    void RemoveAll() override;

    // The item of a node in use, else null.
    const CRumaRegExTreeNode* Item(int node) const noexcept
    {
        return IsNode(node) ? &aNodes.GetData()[node].item : nullptr;
    }
    CRumaRegExTreeNode* Item(int node) noexcept { return IsNode(node) ? &aNodes.GetData()[node].item : nullptr; }
};

class CRumaRegEx
{
public:
    bool bCaseSensitive = true;
    CStdString strPattern; // the pattern after escape decoding
    CStdString strEscapes; // per character of strPattern: '\\' literal by escape, ' ' otherwise
    CRumaRegExTree tree;

    CRumaRegEx() = default;
    CRumaRegEx(const CStdString& text);
    CRumaRegEx(const char* text);
    CRumaRegEx(const CRumaRegEx& other) = default;
    CRumaRegEx& operator=(const CRumaRegEx& other) = default;

    // Resets the object (case-sensitive again), decodes and compiles.
    CRumaRegEx& operator=(const CStdString& text);
    CRumaRegEx& operator=(const char* text);

    // Anchored match at a position 0 <= pos < length. On failure the length
    // is 0; a position outside the text or an empty tree leaves it untouched.
    bool MatchAt(const CStdString& text, int pos, int& length) const;

    // Search from start (0 <= start < length) up to and including the end of
    // the text. Failure: start -1, length 0.
    bool Find(const CStdString& text, int& start, int& length) const;

    // True when the pattern matches at 0 and covers the whole text.
    bool MatchesWhole(const CStdString& text) const;

    // The characters a match can start with, each once, in order of first
    // discovery; all 256 codes when the set cannot be narrowed.
    CStdString GetFirstChars() const;

    // Find, then replace the matched characters with the replacement.
    bool Replace(CStdString& text, int& start, const CStdString& replacement) const;

    // Reverse search: match ending at start, then at every position before it.
    bool FindBackward(const CStdString& text, int& start, int& length) const;

    // The item matcher: matches node (and, inside a sequence, the items after
    // it in the given direction) at pos.
    bool MatchNode(const CStdString& text, int pos, int& length, int node, int direction) const;

    // Nesting depth up to which matching and the first-character walk follow
    // the tree. Deeper parts of absurdly nested patterns fail to match (the
    // walk gives all codes) instead of exhausting the stack.
    static constexpr int MAX_MATCH_DEPTH = 400;

private:
    struct SMatchContext;

    void Decode(const CStdString& text);
    void Compile(const CStdString& text);
    void LabelNodes();
    CStdString MakeLabel(const CRumaRegExTreeNode& item) const;

    bool MatchSequence(SMatchContext& ctx, int pos, int node, int dir, int& length) const;
    bool MatchItem(SMatchContext& ctx, int pos, int node, int dir, int& length) const;
    bool MatchTerm(const SMatchContext& ctx, int pos, const CRumaRegExTreeNode& item, int dir, int& length) const;
    bool MatchRepeat(SMatchContext& ctx, int pos, int node, int dir, int& length) const;
    bool MatchNot(SMatchContext& ctx, int pos, int node, int dir, int& length) const;
    bool MatchArea(SMatchContext& ctx, int pos, int node, int dir, bool bBalanced, int& length) const;
    int FollowingItem(int node, int dir) const;
    // Tries a match of the items from node at start, then at each position
    // further in dir; the first that matches sets start and length.
    bool ScanForMatch(const CStdString& text, int node, int dir, int& start, int& length) const;
};
