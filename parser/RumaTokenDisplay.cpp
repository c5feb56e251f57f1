// CRumaTokenDefTree::GetTokenDisplayText: how messages name a token.
//
// A syntax error says what could have stood where the parse failed. The
// grammar knows its terminals by the names of their token definitions
// (t_word, K_CURSOR, T_DOT), which mean nothing to the author of the source.
// What the source would have held is read off the token's patterns instead:
// a pattern that spells one text (a keyword, a symbol, a few words apart by
// blanks) gives that text; a token of a class (names, strings, numbers)
// gives a word for the class.
#include "parser/RumaTokenDefTree.h"

#include <cctype>
#include <string>

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A set term whose members are all blanks or line ends.
bool IsBlankSet(const CRumaRegExTreeNode& item)
{
    if (item.iKind != RX_TERM || item.iTermKind != RXT_SET || item.strSet.IsEmpty())
        return false;
    for (int i = 0; i < item.strSet.GetLength(); ++i)
        if (!IsBlank(static_cast<unsigned char>(item.strSet[i])))
            return false;
    return true;
}

// A set term that holds a blank: after the last word of a pattern it only
// says where the word ends ("section[. \t\r\n]").
bool IsWordEnd(const CRumaRegExTreeNode& item)
{
    if (item.iKind != RX_TERM || item.iTermKind != RXT_SET)
        return false;
    for (int i = 0; i < item.strSet.GetLength(); ++i)
        if (IsBlank(static_cast<unsigned char>(item.strSet[i])))
            return true;
    return false;
}

// The one text a compiled pattern spells, read item by item: characters and
// strings as they stand, a run of blanks as one blank, an optional part as
// present, the first of alternatives; what a trailing context (x/y) or the
// end of an area (x&y) adds is not part of the token's text. Anything else
// (a class of characters, a repetition) spells no one text.
class CPatternSpelling
{
public:
    explicit CPatternSpelling(const CRumaRegExTree& tree) : m_tree(tree) {}

    bool Spell(std::string& text)
    {
        const int root = m_tree.GetRoot();
        if (root < 0 || !Sequence(m_tree.FirstChild(root), true, 0))
            return false;
        text.clear();
        for (char c : m_text)
        {
            const bool blank = IsBlank(static_cast<unsigned char>(c));
            if (blank && (text.empty() || text.back() == ' '))
                continue;
            text += blank ? ' ' : c;
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        return !text.empty();
    }

private:
    // Deep enough for every real pattern; deeper ones spell nothing.
    static constexpr int kMaxDepth = 32;

    bool Sequence(int node, bool bTop, int depth)
    {
        for (; node >= 0 && !m_bStopped; node = m_tree.NextSibling(node))
            if (!Item(node, bTop && m_tree.NextSibling(node) < 0, depth))
                return false;
        return true;
    }

    bool Item(int node, bool bLast, int depth)
    {
        const CRumaRegExTreeNode* item = m_tree.Item(node);
        if (item == nullptr || depth > kMaxDepth)
            return false;
        switch (item->iKind)
        {
        case RX_TERM:
            return Term(*item, bLast);
        case RX_REPEAT:
            return Repeat(node, *item, depth);
        case RX_GROUP:
            return Sequence(m_tree.FirstChild(node), false, depth + 1);
        case RX_OR:
        case RX_OR_FAST:
            return Item(m_tree.FirstChild(node), bLast, depth + 1);
        case RX_FOLLOW:
        case RX_AREA:
        case RX_AREA_BALANCED:
        {
            const bool ok = Item(m_tree.FirstChild(node), false, depth + 1);
            m_bStopped = true;
            return ok;
        }
        default:
            return false;
        }
    }

    bool Term(const CRumaRegExTreeNode& item, bool bLast)
    {
        switch (item.iTermKind)
        {
        case RXT_CHAR:
            m_text += static_cast<char>(item.iChar);
            return true;
        case RXT_STRING:
            m_text += item.strText.Str();
            return true;
        case RXT_LINE_OFFSET:
        case RXT_FILE_OFFSET:
            return true;
        case RXT_SET:
            if (IsBlankSet(item))
            {
                m_text += ' ';
                return true;
            }
            return bLast && IsWordEnd(item);
        default:
            return false;
        }
    }

    bool Repeat(int node, const CRumaRegExTreeNode& item, int depth)
    {
        const int child = m_tree.FirstChild(node);
        const CRumaRegExTreeNode* inner = m_tree.Item(child);
        if (inner != nullptr && IsBlankSet(*inner))
        {
            m_text += ' ';
            return true;
        }
        // An optional part is shown: "pic(ture)?" is named PICTURE.
        return item.iFrom == 0 && item.iTo == 1 && Item(child, false, depth + 1);
    }

    const CRumaRegExTree& m_tree;
    std::string m_text;
    bool m_bStopped = false;
};

// A text that reads as a word (or words): shown bare; else in quotes.
bool IsWordText(const std::string& text)
{
    bool bLetter = false;
    for (char c : text)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u))
            bLetter = true;
        else if (!std::isdigit(u) && c != '-' && c != '_' && c != ' ' && c != '#' && c != '@' && c != '$')
            return false;
    }
    return bLetter;
}

// A word for a literal token, from the characters its patterns start with:
// a string starts with a quote (some forms with a prefix letter: X'00'), a
// number with a digit, a sign or a decimal point.
const char* LiteralClass(const CRumaTokenDefTree& tree, int node)
{
    // Quotes and prefix letters: at most a handful of first characters.
    constexpr int kMaxStringStarts = 16;
    bool bQuote = false;
    bool bFew = true;
    bool bNumber = true;
    bool bAny = false;
    for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
    {
        const CRumaTokenDef* def = tree.Def(c);
        if (def == nullptr || def->iKind != TD_PATTERN)
            continue;
        bAny = true;
        const CStdString first = def->rx.GetFirstChars();
        bFew = bFew && first.GetLength() <= kMaxStringStarts;
        bQuote = bQuote || first.Find('\'') >= 0 || first.Find('"') >= 0;
        for (int i = 0; i < first.GetLength() && bNumber; ++i)
        {
            const char ch = first[i];
            bNumber = std::isdigit(static_cast<unsigned char>(ch)) || ch == '+' || ch == '-' || ch == '.' || ch == ',';
        }
    }
    if (bAny && bFew && bQuote)
        return "a string";
    if (bAny && bNumber)
        return "a number";
    return "a literal";
}

// The text the first pattern of the token spells that spells one; false
// when none does.
bool SpelledText(const CRumaTokenDefTree& tree, int node, std::string& text)
{
    for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
    {
        const CRumaTokenDef* def = tree.Def(c);
        if (def == nullptr || def->iKind != TD_PATTERN || !def->IsCompiled())
            continue;
        CPatternSpelling spelling(def->rx.tree);
        if (!spelling.Spell(text))
            continue;
        if (!def->rx.bCaseSensitive)
            for (char& ch : text)
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        return true;
    }
    return false;
}

// The end of the text or of a line when the token's first pattern is
// nothing but that anchor ("$$", "$"); empty otherwise.
const char* EndAnchor(const CRumaTokenDefTree& tree, int node)
{
    for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
    {
        const CRumaTokenDef* def = tree.Def(c);
        if (def == nullptr || def->iKind != TD_PATTERN)
            continue;
        const CRumaRegExTree& rx = def->rx.tree;
        const int first = rx.FirstChild(rx.GetRoot());
        const CRumaRegExTreeNode* item = rx.Item(first);
        if (item == nullptr || rx.NextSibling(first) >= 0 || item->iKind != RX_TERM || item->iFrom != -1)
            return "";
        if (item->iTermKind == RXT_FILE_OFFSET)
            return "the end of the text";
        return item->iTermKind == RXT_LINE_OFFSET ? "the end of the line" : "";
    }
    return "";
}

} // namespace

CStdString CRumaTokenDefTree::GetTokenDisplayText(int id) const
{
    const int node = aTokenNodes[id];
    const int kind = ItemAt(node).iKind;
    switch (kind)
    {
    case TD_IDENTIFIER:
        return "a name";
    case TD_LITERAL:
        return LiteralClass(*this, node);
    case TD_GARBAGE:
        return "an unknown character";
    default:
        break;
    }
    std::string text;
    if (SpelledText(*this, node, text))
        return IsWordText(text) ? CStdString(text.c_str()) : CStdString(("'" + text + "'").c_str());
    if (*EndAnchor(*this, node) != '\0')
        return EndAnchor(*this, node);
    if (kind == TD_KEYWORD)
        return "a keyword";
    if (kind == TD_COMMENT)
        return "a comment";
    return "a symbol";
}
