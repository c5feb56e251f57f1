// CRumaRegEx: assignment, escape decoding, compilation of the decoded
// pattern into the node tree, and the nodes' labels.

#include "parser/RumaRegEx.h"

#include <cstdint>

namespace {

// Text of one character in a label.
CStdString CharLabel(unsigned char c)
{
    CStdString s;
    if (c >= 32)
        s.Format("'%c' (%u)", static_cast<char>(c), static_cast<unsigned>(c));
    else
        s.Format("' ' (%u)", static_cast<unsigned>(c));
    return s;
}

CStdString OffsetText(int value, bool bFile)
{
    if (value == -1)
        return CStdString(bFile ? "EOF" : "EOL");
    return CStdString::StdFormat("%d", value);
}

// The compiler's state within the pattern or one group: the container that
// receives the next item and the item completed last (-1: none).
struct SScope
{
    int group = -1; // the group node whose items are compiled; -1 top level
    int container = -1;
    int last = -1;
};

// Builds the node tree of a decoded pattern in one pass from left to right.
// A term is placed in the scope's container; an operator either wraps the
// item completed last (postfix and infix operators) or opens a container for
// the items after it (prefix operators). A group's items are compiled in a
// scope of their own under an unlinked group node, which is placed like a
// term when the group closes. Each Compile... function reads one item that
// starts at i and returns the position after it.
class CRegExCompiler
{
public:
    CRegExCompiler(const CStdString& pattern, const CStdString& escapes, CRumaRegExTree& tree)
        : m_n(pattern.GetLength()), m_pat(pattern.GetString()), m_esc(escapes.GetString()), m_pattern(pattern),
          m_tree(tree)
    {
    }

    // Compiles every item; groups still open at the end run to the end of
    // the pattern.
    void CompileItems()
    {
        int i = 0;
        while (i < m_n)
            i = CompileItem(i);
        while (!m_stack.IsEmpty())
            CloseScope();
    }

    // The root takes in every top-level node; its text is the pattern as given.
    void LinkRoot(const CStdString& text)
    {
        CRumaRegExTreeNode rootItem;
        rootItem.bSet = true;
        rootItem.iKind = RX_EXPRESSION;
        rootItem.strText = text;
        const int root = m_tree.NewNode(rootItem);
        m_tree.LinkNode(root, -1, TREE_PARENT);
    }

private:
    int CompileItem(int i)
    {
        const char c = m_pat[i];
        if (Marked(i))
            return CompileChar(i);
        // clang-format off
        switch (c)
        {
        case '!': return CompileNot(i);
        case '"': return CompileString(i);
        case '$':
        case '^': return CompileAnchor(i);
        case '&': return CompileArea(i);
        case '(': return OpenGroup(i);
        case ')': return CloseGroup(i);
        case '*':
        case '+':
        case '?': return CompileRepeat(i);
        case '.': return CompileAny(i);
        case '/':
        case ':': return CompileFollowOrPrecede(i);
        case '<': return CompileOffset(i);
        case '@': return CompileFind(i);
        case '[': return CompileSet(i);
        case '{': return CompileRepeatRange(i);
        case '|': return CompileOr(i);
        default: return CompileChar(i);
        }
        // clang-format on
    }

    // ---- helpers over the tree and the current scope ----

    bool Marked(int i) const noexcept { return m_esc[i] == '\\'; }
    // An unmarked character c at i (false past the end).
    bool IsOp(int i, char c) const noexcept { return i < m_n && m_pat[i] == c && !Marked(i); }

    int KindOf(int node) const noexcept
    {
        const CRumaRegExTreeNode* p = m_tree.Item(node);
        return p ? p->iKind : -1;
    }

    // Parent within the scope being compiled; -1 at its top level.
    int ParentOf(int node) const
    {
        const int p = m_tree.GetParent(node);
        return p == m_cur.group ? -1 : p;
    }

    int NewNode(int kind)
    {
        CRumaRegExTreeNode item;
        item.bSet = true;
        item.iKind = kind;
        return m_tree.NewNode(item);
    }

    static CRumaRegExTreeNode NewTerm(int termKind)
    {
        CRumaRegExTreeNode item;
        item.bSet = true;
        item.iKind = RX_TERM;
        item.iTermKind = termKind;
        return item;
    }

    // Makes node the last child of target (-1: of the scope).
    void AppendTo(int node, int target)
    {
        if (target < 0)
            target = m_cur.group;
        m_tree.LinkNode(node, target, TREE_LAST_CHILD);
    }

    // Places a completed item; it completes an operator container.
    void Place(int node)
    {
        AppendTo(node, m_cur.container);
        if (m_cur.container >= 0 && CRumaRegExTreeNode::IsOperatorKind(KindOf(m_cur.container)))
        {
            m_cur.last = m_cur.container;
            m_cur.container = ParentOf(m_cur.container);
        }
        else
        {
            m_cur.last = node;
        }
    }

    void PlaceTerm(const CRumaRegExTreeNode& item) { Place(m_tree.NewNode(item)); }

    // A new node takes the place of the last item, which becomes its child.
    // At the start of a scope there is nothing to take in.
    int WrapLast(int kind)
    {
        const int node = NewNode(kind);
        if (m_cur.last >= 0)
            m_tree.LinkNode(node, m_cur.last, TREE_PARENT);
        else
            AppendTo(node, -1);
        return node;
    }

    // A repeat node around the last item; it completes that item.
    void WrapLastInRepeat(int from, int to)
    {
        const int node = WrapLast(RX_REPEAT);
        if (CRumaRegExTreeNode* item = m_tree.Item(node))
        {
            item->iFrom = from;
            item->iTo = to;
        }
        m_cur.last = node;
        m_cur.container = ParentOf(node);
    }

    // Reads a number as strtoul does with base 0 at i; advances past it.
    int ReadNumber(int& i)
    {
        int used = 0;
        const int value = static_cast<int>(m_pattern.ParseUnsigned(i, used, 0));
        i += used;
        return value;
    }

    // Ends the innermost group's scope and places its node.
    void CloseScope()
    {
        const int group = m_cur.group;
        m_cur = m_stack[m_stack.GetSize() - 1];
        m_stack.RemoveAt(m_stack.GetSize() - 1);
        Place(group);
    }

    // ---- one item each ----

    // A character, literal or marked by an escape.
    int CompileChar(int i)
    {
        CRumaRegExTreeNode item = NewTerm(RXT_CHAR);
        item.nLength = 1;
        item.iChar = static_cast<unsigned char>(m_pat[i]);
        PlaceTerm(item);
        return i + 1;
    }

    // !x: a prefix operator; a second ! right after one goes into the same node.
    int CompileNot(int i)
    {
        if (m_cur.last >= 0 && KindOf(m_cur.last) == RX_NOT)
        {
            m_cur.container = m_cur.last;
        }
        else
        {
            const int node = NewNode(RX_NOT);
            AppendTo(node, m_cur.container);
            m_cur.container = m_cur.last = node;
        }
        return i + 1;
    }

    // "text": up to the next unmarked quote or the end of the pattern.
    int CompileString(int i)
    {
        CRumaRegExTreeNode item = NewTerm(RXT_STRING);
        int j = i + 1;
        while (j < m_n && !(m_pat[j] == '"' && !Marked(j)))
            ++j;
        item.strText = CStdString(m_pat + i + 1, j - i - 1);
        item.nLength = item.strText.GetLength();
        PlaceTerm(item);
        return j < m_n ? j + 1 : m_n;
    }

    // ^ and $ (line start and end), ^^ and $$ (file start and end).
    int CompileAnchor(int i)
    {
        const char c = m_pat[i];
        const bool bFile = IsOp(i + 1, c);
        CRumaRegExTreeNode item = NewTerm(bFile ? RXT_FILE_OFFSET : RXT_LINE_OFFSET);
        item.iFrom = item.iTo = (c == '$') ? -1 : 0;
        PlaceTerm(item);
        return i + (bFile ? 2 : 1);
    }

    // x&y, x&&y (balanced): infix.
    int CompileArea(int i)
    {
        const bool bBalanced = IsOp(i + 1, '&');
        const int node = WrapLast(bBalanced ? RX_AREA_BALANCED : RX_AREA);
        m_cur.container = m_cur.last = node;
        return i + (bBalanced ? 2 : 1);
    }

    // (: the group's items are compiled under an unlinked group node, which
    // is placed like a term once its ')' is read.
    int OpenGroup(int i)
    {
        m_stack.Add(m_cur);
        const int group = NewNode(RX_GROUP);
        m_cur = SScope();
        m_cur.group = group;
        return i + 1;
    }

    // ): closes the group; outside any group it ends the pattern and the
    // rest is ignored.
    int CloseGroup(int i)
    {
        if (m_stack.IsEmpty())
            return m_n;
        CloseScope();
        return i + 1;
    }

    // x*, x+, x?: postfix.
    int CompileRepeat(int i)
    {
        const char c = m_pat[i];
        WrapLastInRepeat(c == '+' ? 1 : 0, c == '?' ? 1 : -1);
        return i + 1;
    }

    // .: any one character.
    int CompileAny(int i)
    {
        CRumaRegExTreeNode item = NewTerm(RXT_ANY);
        item.nLength = 1;
        PlaceTerm(item);
        return i + 1;
    }

    // x/y (x followed by y), x:y (x preceded by y): infix.
    int CompileFollowOrPrecede(int i)
    {
        const int node = WrapLast(m_pat[i] == '/' ? RX_FOLLOW : RX_PRECEDE);
        m_cur.container = m_cur.last = node;
        return i + 1;
    }

    // <from>, <from,to>, <from,> (line columns); <<...>> (file offsets).
    int CompileOffset(int i)
    {
        ++i;
        const bool bFile = i < m_n && m_pat[i] == '<'; // marked or not
        if (bFile)
            ++i;
        CRumaRegExTreeNode item = NewTerm(bFile ? RXT_FILE_OFFSET : RXT_LINE_OFFSET);
        int from = ReadNumber(i);
        if (from < 0)
            from = -1;
        int to = 0; // not read when the pattern ends here
        if (i < m_n)
        {
            if (m_pat[i] == ',')
            {
                ++i;
                if (i < m_n)
                {
                    if (m_pat[i] == '>')
                        to = -1;
                    else
                    {
                        const int value = ReadNumber(i);
                        if (from == -1 || value < 0)
                            to = -1;
                        else
                            to = value < from ? from : value;
                    }
                }
            }
            else
            {
                to = from;
            }
        }
        item.iFrom = from;
        item.iTo = to;
        while (i < m_n && m_pat[i] != '>')
            ++i;
        if (i < m_n)
            ++i;
        if (bFile && i < m_n && m_pat[i] == '>')
            ++i;
        PlaceTerm(item);
        return i;
    }

    // @x: a prefix operator.
    int CompileFind(int i)
    {
        const int node = NewNode(RX_FIND);
        AppendTo(node, m_cur.container);
        m_cur.container = m_cur.last = node;
        return i + 1;
    }

    // [set], [!set], with ranges a-z.
    int CompileSet(int i)
    {
        ++i;
        const bool bNegated = IsOp(i, '!');
        if (bNegated)
            ++i;
        CRumaRegExTreeNode item = NewTerm(bNegated ? RXT_NEGATED_SET : RXT_SET);
        while (i < m_n)
        {
            if (IsOp(i, ']'))
            {
                ++i;
                break;
            }
            const unsigned char first = static_cast<unsigned char>(m_pat[i]);
            if (IsOp(i + 1, '-') && i + 2 < m_n && !IsOp(i + 2, ']'))
            {
                const unsigned char lastCode = static_cast<unsigned char>(m_pat[i + 2]);
                for (int code = first; code <= lastCode; ++code)
                    item.strSet.AppendChar(static_cast<char>(code));
                i += 3;
            }
            else
            {
                item.strSet.AppendChar(static_cast<char>(first));
                ++i;
            }
        }
        item.nLength = item.strSet.GetLength();
        PlaceTerm(item);
        return i;
    }

    // x{n}, x{n,m}, x{n,}: postfix.
    int CompileRepeatRange(int i)
    {
        ++i;
        int minimum = ReadNumber(i);
        if (minimum < 0)
            minimum = 0;
        int maximum = 0; // not read when the pattern ends here
        if (i < m_n)
        {
            if (m_pat[i] != ',')
                maximum = minimum;
            else
            {
                ++i;
                if (i < m_n)
                {
                    if (m_pat[i] == '}')
                        maximum = -1;
                    else
                    {
                        const int value = ReadNumber(i);
                        maximum = value < 0 ? -1 : (value < minimum ? minimum : value);
                    }
                }
            }
        }
        while (i < m_n && m_pat[i] != '}')
            ++i;
        if (i < m_n)
            ++i;
        WrapLastInRepeat(minimum, maximum);
        return i;
    }

    // x|y, x||y (fast): infix; a chain of the same kind shares one node.
    int CompileOr(int i)
    {
        const bool bFast = IsOp(i + 1, '|');
        const int kind = bFast ? RX_OR_FAST : RX_OR;
        if (m_cur.last >= 0 && KindOf(m_cur.last) == kind)
        {
            m_cur.container = m_cur.last;
        }
        else
        {
            const int node = WrapLast(kind);
            m_cur.container = m_cur.last = node;
        }
        return i + (bFast ? 2 : 1);
    }

    const int m_n;
    const char* const m_pat;
    const char* const m_esc;
    const CStdString& m_pattern;
    CRumaRegExTree& m_tree;
    CStdArray<SScope> m_stack; // the scopes of the enclosing groups
    SScope m_cur;
};

} // namespace

// ---------------------------------------------------------------------------
// CRumaRegEx: assignment, escape decoding and compilation
// ---------------------------------------------------------------------------

CRumaRegEx::CRumaRegEx(const CStdString& text)
{
    *this = text;
}

CRumaRegEx::CRumaRegEx(const char* text)
{
    *this = CStdString(text);
}

CRumaRegEx& CRumaRegEx::operator=(const char* text)
{
    return *this = CStdString(text);
}

CRumaRegEx& CRumaRegEx::operator=(const CStdString& text)
{
    // The text may be one of our own members: keep a copy while resetting.
    const CStdString source(text);
    bCaseSensitive = true;
    strPattern.Empty();
    strEscapes.Empty();
    tree.RemoveAll();
    Decode(source);
    Compile(source);
    LabelNodes();
    return *this;
}

void CRumaRegEx::Decode(const CStdString& text)
{
    const int n = text.GetLength();
    strPattern.Preallocate(n);
    strEscapes.Preallocate(n);
    int i = 0;
    while (i < n)
    {
        const char c = text.SafeGetAt(i);
        if (c != '\\')
        {
            strPattern.AppendChar(c);
            strEscapes.AppendChar(' ');
            ++i;
            continue;
        }
        if (i + 1 >= n)
            break; // a trailing backslash is dropped
        const char e = text.SafeGetAt(i + 1);
        char ctl = 0;
        switch (e)
        {
        case 'a':
            ctl = 7;
            break;
        case 'b':
            ctl = 8;
            break;
        case 'f':
            ctl = 12;
            break;
        case 'n':
            ctl = 10;
            break;
        case 'r':
            ctl = 13;
            break;
        case 't':
            ctl = 9;
            break;
        case 'v':
            ctl = 11;
            break;
        default:
            break;
        }
        if (ctl != 0)
        {
            // A control character is ordinary text, never an operator.
            strPattern.AppendChar(ctl);
            strEscapes.AppendChar(' ');
            i += 2;
        }
        else if (e >= '0' && e <= '9')
        {
            int used = 0;
            const uint32_t value = text.ParseUnsigned(i + 1, used, 0);
            strPattern.AppendChar(static_cast<char>(value & 0xFF));
            strEscapes.AppendChar('\\');
            i += 1 + (used > 0 ? used : 1);
        }
        else
        {
            strPattern.AppendChar(e);
            strEscapes.AppendChar('\\');
            i += 2;
        }
    }
}
void CRumaRegEx::Compile(const CStdString& text)
{
    CRegExCompiler compiler(strPattern, strEscapes, tree);
    compiler.CompileItems();
    compiler.LinkRoot(text);
}

void CRumaRegEx::LabelNodes()
{
    const int root = tree.GetRoot();
    const int slots = tree.GetSlotCount();
    for (int node = 0; node < slots; ++node)
    {
        if (node == root)
            continue;
        CRumaRegExTreeNode* item = tree.Item(node);
        if (item != nullptr)
            item->iLabel = tree.astrLabels.Add(MakeLabel(*item));
    }
    if (CRumaRegExTreeNode* item = tree.Item(root))
        item->iLabel = tree.astrLabels.Add(MakeLabel(*item));
}

CStdString CRumaRegEx::MakeLabel(const CRumaRegExTreeNode& item) const
{
    CStdString label;
    switch (item.iKind)
    {
    case RX_TERM:
        switch (item.iTermKind)
        {
        case RXT_CHAR:
            label = "Char: " + CharLabel(static_cast<unsigned char>(item.iChar));
            break;
        case RXT_ANY:
            label = "Char: <any>";
            break;
        case RXT_LINE_OFFSET:
        case RXT_FILE_OFFSET:
        {
            const bool bFile = item.iTermKind == RXT_FILE_OFFSET;
            label = "Offset: " + OffsetText(item.iFrom, bFile);
            if (item.iFrom != item.iTo)
                label += " TO " + OffsetText(item.iTo, bFile);
            label += bFile ? " (file)" : " (line)";
            break;
        }
        case RXT_STRING:
            label = "String: \"" + item.strText + "\"";
            break;
        case RXT_SET:
        case RXT_NEGATED_SET:
        {
            label = "Range: ";
            const unsigned char* m = reinterpret_cast<const unsigned char*>(item.strSet.GetString());
            const int count = item.strSet.GetLength();
            int i = 0;
            while (i < count)
            {
                int j = i;
                while (j + 1 < count && m[j + 1] == m[j] + 1)
                    ++j;
                if (i > 0)
                    label += ", ";
                label += CharLabel(m[i]);
                if (j > i)
                    label += " - " + CharLabel(m[j]);
                i = j + 1;
            }
            if (item.iTermKind == RXT_NEGATED_SET)
                label += " (Negated)";
            break;
        }
        default:
            break;
        }
        break;
    case RX_EXPRESSION:
        label = "Expression: " + item.strText;
        break;
    case RX_REPEAT:
        if (item.iTo == -1)
            label.Format("Operator: REPEAT (%d OR MORE)", item.iFrom);
        else if (item.iFrom < item.iTo)
            label.Format("Operator: REPEAT (%d TO %d)", item.iFrom, item.iTo);
        else if (item.iFrom == item.iTo)
            label.Format("Operator: REPEAT (%d)", item.iFrom);
        break;
    case RX_NOT:
        label = "Operator: NOT";
        break;
    case RX_FIND:
        label = "Operator: FIND";
        break;
    case RX_OR:
        label = "Operator: OR";
        break;
    case RX_OR_FAST:
        label = "Operator: OR (Fast)";
        break;
    case RX_AREA:
        label = "Operator: AREA";
        break;
    case RX_AREA_BALANCED:
        label = "Operator: AREA (Balanced)";
        break;
    case RX_FOLLOW:
        label = "Operator: FOLLOW";
        break;
    case RX_PRECEDE:
        label = "Operator: PRECEDE";
        break;
    case RX_GROUP:
        label = "Operator: GROUP";
        break;
    default:
        label = "Operator: UNKNOWN";
        break;
    }
    return label;
}
