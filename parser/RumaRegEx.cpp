#include "parser/RumaRegEx.h"
#include "parser/RumaCharCase.h"

#include <cstring>
#include <utility>

namespace {

using RumaCharCase::FoldLower;
using RumaCharCase::FoldUpper;
using RumaCharCase::SameChar;

inline bool SetHolds(const CStdString& set, unsigned char c) noexcept
{
    const int n = set.GetLength();
    return n > 0 && std::memchr(set.GetString(), c, static_cast<size_t>(n)) != nullptr;
}

// Set test of a character; without case the lower- or upper-case form may be
// the member.
inline bool SetMatches(const CStdString& set, unsigned char c, bool bCase) noexcept
{
    if (SetHolds(set, c))
        return true;
    if (bCase)
        return false;
    const unsigned char lo = FoldLower(c);
    const unsigned char up = FoldUpper(c);
    return (lo != c && SetHolds(set, lo)) || (up != c && SetHolds(set, up));
}

// An ordered set of character codes (order of first insertion), as gathered
// by the first-character walk.
class CCharList
{
public:
    void Add(unsigned char c) noexcept
    {
        if (!m_has[c])
        {
            m_has[c] = true;
            m_order[m_n++] = c;
        }
    }

    void All() noexcept
    {
        m_n = 0;
        for (int c = 0; c < 256; ++c)
        {
            m_has[c] = true;
            m_order[m_n++] = static_cast<unsigned char>(c);
        }
    }

    void Complement() noexcept
    {
        bool had[256];
        std::memcpy(had, m_has, sizeof had);
        Reset();
        for (int c = 0; c < 256; ++c)
            if (!had[c])
                Add(static_cast<unsigned char>(c));
    }

    // The lower-case forms of the codes followed by their upper-case forms.
    void CaseFold() noexcept
    {
        unsigned char old[256];
        const int n = m_n;
        std::memcpy(old, m_order, static_cast<size_t>(n));
        Reset();
        for (int i = 0; i < n; ++i)
            Add(FoldLower(old[i]));
        for (int i = 0; i < n; ++i)
            Add(FoldUpper(old[i]));
    }

    CStdString Text() const { return CStdString(reinterpret_cast<const char*>(m_order), m_n); }

private:
    void Reset() noexcept
    {
        std::memset(m_has, 0, sizeof m_has);
        m_n = 0;
    }

    bool m_has[256] = {};
    unsigned char m_order[256] = {};
    int m_n = 0;
};

// The columns of positions within their lines, as one match operation asks
// for them. A stretch [lo, hi) of the text is known to hold no line feed, and
// bLineStart tells that lo begins a line; a column inside a stretch is read
// off, and a stretch grows only over characters not yet read. So a search
// along a long line reads each character about once instead of scanning back
// to the line start at every position. Two stretches are kept, so that a scan
// that runs on into the next line and the attempts that go on in the line
// before it do not push each other out.
class CLineColumns
{
public:
    // The column of pos (the end of the text, or a position that holds no
    // line feed), or cap when the column is cap or more: the text is read back
    // no further than cap characters from pos.
    int64_t ColumnUpTo(const unsigned char* T, int pos, int64_t cap) noexcept
    {
        SSpan* span = &m_spans[0];
        if (!span->Holds(pos))
        {
            if (m_spans[1].Holds(pos))
            {
                std::swap(m_spans[0], m_spans[1]);
            }
            else if (span->lo <= span->hi && pos > span->hi && pos - span->hi <= cap)
            {
                // Onwards from the stretch: only the characters after it.
                const void* lf = ::memrchr(T + span->hi, '\n', static_cast<size_t>(pos - span->hi));
                if (lf != nullptr)
                {
                    m_spans[1] = *span;
                    span->lo = static_cast<int>(static_cast<const unsigned char*>(lf) - T) + 1;
                    span->bLineStart = true;
                }
                span->hi = pos;
            }
            else
            {
                m_spans[1] = *span;
                *span = SSpan{pos, pos, false};
            }
        }
        // No line feed lies in [lo, pos); look further back only as far as
        // the cap needs.
        if (!span->bLineStart && span->lo > 0 && span->lo > pos - cap)
        {
            const int stop = pos - cap > 0 ? static_cast<int>(pos - cap) : 0;
            const void* lf = ::memrchr(T + stop, '\n', static_cast<size_t>(span->lo - stop));
            if (lf != nullptr)
            {
                span->lo = static_cast<int>(static_cast<const unsigned char*>(lf) - T) + 1;
                span->bLineStart = true;
            }
            else
            {
                span->lo = stop;
            }
        }
        if (span->lo == 0)
            span->bLineStart = true;
        // Exact when lo starts the line; otherwise lo lies cap or more back.
        const int64_t column = pos - span->lo;
        return column < cap ? column : cap;
    }

private:
    struct SSpan
    {
        int lo = 0;
        int hi = -1; // hi < lo: nothing known
        bool bLineStart = false;

        bool Holds(int pos) const noexcept { return lo <= pos && pos <= hi; }
    };

    SSpan m_spans[2];
};

} // namespace

// ---------------------------------------------------------------------------
// CRumaRegExTree
// ---------------------------------------------------------------------------

CRumaRegExTree::~CRumaRegExTree() = default;

void CRumaRegExTree::GetNodeLabel(int /*node*/, const CRumaRegExTreeNode& item, CStdString& label) const
{
    if (item.iLabel >= 0 && item.iLabel < astrLabels.GetSize())
        label = astrLabels[item.iLabel];
    else
        label.Empty();
}

void CRumaRegExTree::RemoveAll()
{
    CStdTree<CRumaRegExTreeNode>::RemoveAll();
    astrLabels.RemoveAll();
}

// ---------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------

// What one top-level match call carries through the item matcher.
struct CRumaRegEx::SMatchContext
{
    SMatchContext(const CStdString& text, bool bCaseSensitive)
        : p(reinterpret_cast<const unsigned char*>(text.GetString())), L(text.GetLength()), bCase(bCaseSensitive)
    {
    }

    const unsigned char* p = nullptr;
    int L = 0;
    bool bCase = true;
    int depth = 0;
    // NOT nodes (node * 2 + forward flag) whose search for their following
    // item is under way. A NOT can reach itself again through that search
    // (by way of x:y and x/y switching direction); the inner attempt fails
    // instead of recursing without end.
    CStdArray<int> aiActiveNots;
    // Line columns learnt so far; a term test is otherwise read-only.
    mutable CLineColumns lines;
};

bool CRumaRegEx::MatchNode(const CStdString& text, int pos, int& length, int node, int direction) const
{
    length = 0;
    if (pos < 0 || pos > text.GetLength())
        return false;
    SMatchContext ctx(text, bCaseSensitive);
    return MatchSequence(ctx, pos, node, direction >= 0 ? RX_DIR_FORWARD : RX_DIR_REVERSE, length);
}

bool CRumaRegEx::MatchSequence(SMatchContext& ctx, int pos, int node, int dir, int& length) const
{
    length = 0;
    if (node < 0)
        return true;
    if (ctx.depth >= MAX_MATCH_DEPTH)
        return false;
    ++ctx.depth;
    bool ok = true;
    int cur = node;
    for (;;)
    {
        int len = 0;
        if (!MatchItem(ctx, pos, cur, dir, len))
        {
            ok = false;
            break;
        }
        pos += dir > 0 ? len : -len;
        length += len;
        const CRumaRegExTreeNode* parent = tree.Item(tree.GetParent(cur));
        // The children of an operator are its operands, each matched alone.
        if (parent != nullptr && CRumaRegExTreeNode::IsOperatorKind(parent->iKind))
            break;
        cur = dir > 0 ? tree.NextSibling(cur) : tree.PreviousSibling(cur);
        if (cur < 0)
            break;
    }
    --ctx.depth;
    return ok;
}

bool CRumaRegEx::MatchItem(SMatchContext& ctx, int pos, int node, int dir, int& length) const
{
    length = 0;
    const CRumaRegExTreeNode* item = tree.Item(node);
    if (item == nullptr)
        return false;
    const bool fwd = dir > 0;
    switch (item->iKind)
    {
    case RX_TERM:
        return MatchTerm(ctx, pos, *item, dir, length);

    case RX_REPEAT:
        return MatchRepeat(ctx, pos, node, dir, length);

    case RX_NOT:
        return MatchNot(ctx, pos, node, dir, length);

    case RX_FIND:
    {
        const int operand = tree.FirstChild(node);
        if (operand < 0)
            return false;
        // Seek the operand from here on; the FIND covers the gap and the
        // operand. In reverse the search runs towards the start.
        for (int q = pos; fwd ? q <= ctx.L : q >= 0; q += dir)
        {
            int k = 0;
            if (MatchSequence(ctx, q, operand, dir, k))
            {
                length = (fwd ? q - pos : pos - q) + k;
                return true;
            }
        }
        return false;
    }

    case RX_OR:
    case RX_OR_FAST:
    {
        int best = -1;
        for (int c = fwd ? tree.FirstChild(node) : tree.LastChild(node); c >= 0;
             c = fwd ? tree.NextSibling(c) : tree.PreviousSibling(c))
        {
            int k = 0;
            if (MatchSequence(ctx, pos, c, dir, k))
            {
                if (item->iKind == RX_OR_FAST)
                {
                    length = k;
                    return true;
                }
                if (k > best)
                    best = k;
            }
        }
        if (best < 0)
            return false;
        length = best;
        return true;
    }

    case RX_AREA:
    case RX_AREA_BALANCED:
        return MatchArea(ctx, pos, node, dir, item->iKind == RX_AREA_BALANCED, length);

    case RX_FOLLOW:
    {
        const int x = tree.FirstChild(node);
        const int y = tree.NextSibling(x);
        if (x < 0 || y < 0)
            return false;
        int kx = 0;
        if (!MatchSequence(ctx, pos, x, dir, kx))
            return false;
        int ky = 0;
        if (!MatchSequence(ctx, fwd ? pos + kx : pos, y, RX_DIR_FORWARD, ky))
            return false;
        length = kx;
        return true;
    }

    case RX_PRECEDE:
    {
        const int x = tree.FirstChild(node);
        const int y = tree.NextSibling(x);
        if (x < 0 || y < 0)
            return false;
        int ky = 0;
        if (!MatchSequence(ctx, pos, y, dir, ky))
            return false;
        int kx = 0;
        if (!MatchSequence(ctx, fwd ? pos : pos - ky, x, RX_DIR_REVERSE, kx))
            return false;
        length = ky;
        return true;
    }

    case RX_GROUP:
    {
        const int first = fwd ? tree.FirstChild(node) : tree.LastChild(node);
        if (first < 0)
            return false;
        return MatchSequence(ctx, pos, first, dir, length);
    }

    default:
        return false;
    }
}

bool CRumaRegEx::MatchTerm(const SMatchContext& ctx, int pos, const CRumaRegExTreeNode& item, int dir,
                           int& length) const
{
    const unsigned char* T = ctx.p;
    const int L = ctx.L;
    const bool fwd = dir > 0;
    switch (item.iTermKind)
    {
    case RXT_CHAR:
    case RXT_ANY:
    case RXT_SET:
    case RXT_NEGATED_SET:
    {
        const int at = fwd ? pos : pos - 1;
        if (at < 0 || at >= L)
            return false;
        const unsigned char c = T[at];
        bool ok = false;
        switch (item.iTermKind)
        {
        case RXT_CHAR:
            ok = SameChar(c, static_cast<unsigned char>(item.iChar), ctx.bCase);
            break;
        case RXT_ANY:
            ok = c != '\n';
            break;
        case RXT_SET:
            ok = SetMatches(item.strSet, c, ctx.bCase);
            break;
        default:
            ok = !SetMatches(item.strSet, c, ctx.bCase);
            break;
        }
        if (!ok)
            return false;
        length = 1;
        return true;
    }

    case RXT_STRING:
    {
        const unsigned char* s = reinterpret_cast<const unsigned char*>(item.strText.GetString());
        const int n = item.strText.GetLength();
        if (fwd)
        {
            if (pos < 0 || pos >= L || n > L - pos)
                return false;
            for (int j = 0; j < n; ++j)
                if (!SameChar(T[pos + j], s[j], ctx.bCase))
                    return false;
        }
        else
        {
            if (pos - 1 < 0 || pos - 1 >= L || n > pos)
                return false;
            for (int j = 0; j < n; ++j)
                if (!SameChar(T[pos - 1 - j], s[n - 1 - j], ctx.bCase))
                    return false;
        }
        length = n;
        return true;
    }

    case RXT_LINE_OFFSET:
    {
        if (pos < 0 || pos > L)
            return false;
        length = 0;
        if (pos < L && T[pos] == '\n')
        {
            // On a line feed the line is the one after it: the line starts at
            // pos + 1 and ends at pos, so the column and the end are -1 (the
            // end -2 in reverse).
            const int end = fwd ? -1 : -2;
            const int from = item.iFrom == -1 ? end : item.iFrom;
            const int to = item.iTo == -1 ? end : item.iTo;
            return from <= -1 && -1 <= to;
        }
        // Elsewhere the line's end e lies at or after pos, and comparing the
        // column (pos - s) with the end offset (e - s, in reverse e - s - 1)
        // is comparing pos with e: no need to look along the line for it.
        // Forward: column >= end only at the end of the text, column <= end
        // always. Reverse: column >= end right before the line's end as well,
        // column <= end everywhere but at the end of the text.
        const bool bAtEnd = pos == L;
        const bool bLastChar = pos + 1 == L || (pos + 1 < L && T[pos + 1] == '\n');
        if (item.iFrom == -1 && !(bAtEnd || (!fwd && bLastChar)))
            return false;
        if (item.iTo == -1 && !fwd && bAtEnd)
            return false;
        // Numeric offsets need the column, but only up to the largest of them.
        int64_t cap = 0;
        if (item.iFrom != -1 && item.iFrom > cap)
            cap = item.iFrom;
        if (item.iTo != -1)
        {
            if (item.iTo < 0)
                return false; // the column here is never negative
            if (item.iTo + int64_t{1} > cap)
                cap = item.iTo + int64_t{1};
        }
        if (cap == 0)
            return true;
        const int64_t column = ctx.lines.ColumnUpTo(T, pos, cap);
        if (item.iFrom != -1 && column < item.iFrom)
            return false;
        return item.iTo == -1 || column <= item.iTo;
    }

    case RXT_FILE_OFFSET:
    {
        if (pos < 0 || pos > L)
            return false;
        const int from = item.iFrom == -1 ? L : item.iFrom;
        const int to = item.iTo == -1 ? L : item.iTo;
        length = 0;
        return from <= pos && pos <= to;
    }

    default:
        return false;
    }
}

bool CRumaRegEx::MatchRepeat(SMatchContext& ctx, int pos, int node, int dir, int& length) const
{
    const CRumaRegExTreeNode* item = tree.Item(node);
    const int operand = dir > 0 ? tree.FirstChild(node) : tree.LastChild(node);
    if (operand < 0)
        return false;
    const int64_t minimum = item->iFrom;
    // The maximum counts as unsigned: -1 means no limit.
    const int64_t maximum = static_cast<int64_t>(static_cast<uint32_t>(item->iTo));
    int64_t count = 0;
    int p = pos;
    while (count < maximum)
    {
        int k = 0;
        if (!MatchSequence(ctx, p, operand, dir, k))
            break;
        if (k == 0)
        {
            // An empty match repeats identically at the same position: it is
            // counted up to the minimum at once rather than one by one.
            if (count < minimum)
                count = minimum < maximum ? minimum : maximum;
            break;
        }
        ++count;
        p += dir > 0 ? k : -k;
    }
    if (count < minimum)
        return false;
    length = dir > 0 ? p - pos : pos - p;
    return true;
}

int CRumaRegEx::FollowingItem(int node, int dir) const
{
    int f = node;
    for (;;)
    {
        const int s = dir > 0 ? tree.NextSibling(f) : tree.PreviousSibling(f);
        if (s < 0)
        {
            f = tree.GetParent(f);
            if (f < 0)
                return -1;
            continue;
        }
        const CRumaRegExTreeNode* parent = tree.Item(tree.GetParent(s));
        if (parent != nullptr && CRumaRegExTreeNode::IsOperatorKind(parent->iKind))
        {
            f = s; // an operand is not what follows in sequence
            continue;
        }
        return s;
    }
}

bool CRumaRegEx::MatchNot(SMatchContext& ctx, int pos, int node, int dir, int& length) const
{
    if (tree.FirstChild(node) < 0)
        return false;
    const bool fwd = dir > 0;
    const int following = FollowingItem(node, dir);
    int p = -1;
    if (following >= 0)
    {
        const int key = node * 2 + (fwd ? 1 : 0);
        for (int i = 0; i < ctx.aiActiveNots.GetSize(); ++i)
            if (ctx.aiActiveNots[i] == key)
                return false;
        ctx.aiActiveNots.Add(key);
        for (int q = pos; fwd ? q <= ctx.L : q >= 0; q += dir)
        {
            int k = 0;
            if (MatchSequence(ctx, q, following, dir, k))
            {
                p = q;
                break;
            }
        }
        ctx.aiActiveNots.RemoveAt(ctx.aiActiveNots.GetSize() - 1);
        if (p < 0)
        {
            // What follows matches nowhere: the NOT has no effect.
            length = 0;
            return true;
        }
    }

    bool all = true;
    int e = pos;
    for (int c = fwd ? tree.FirstChild(node) : tree.LastChild(node); c >= 0;
         c = fwd ? tree.NextSibling(c) : tree.PreviousSibling(c))
    {
        int k = 0;
        if (!MatchSequence(ctx, e, c, dir, k))
        {
            all = false;
            break;
        }
        e += fwd ? k : -k;
    }
    if (all && (following < 0 || e == p))
        return false;
    length = following < 0 ? 0 : (fwd ? p - pos : pos - p);
    return true;
}

bool CRumaRegEx::MatchArea(SMatchContext& ctx, int pos, int node, int dir, bool bBalanced, int& length) const
{
    const int first = tree.FirstChild(node);
    const int second = tree.NextSibling(first);
    if (first < 0 || second < 0)
        return false;
    const bool fwd = dir > 0;
    // Matched from its end in reverse, so opener and closer swap.
    const int opener = fwd ? first : second;
    const int closer = fwd ? second : first;

    int k = 0;
    if (!MatchSequence(ctx, pos, opener, dir, k))
        return false;
    int n = fwd ? pos + k : pos - k;
    int64_t depth = 1;
    while (depth >= 1)
    {
        int q = -1;
        int kc = 0;
        for (int s = n; fwd ? s <= ctx.L : s >= 0; s += dir)
        {
            if (MatchSequence(ctx, s, closer, dir, kc))
            {
                q = s;
                break;
            }
        }
        if (q < 0)
            return false;
        --depth;
        if (bBalanced)
        {
            // Openers between n and the closer (the closer's position
            // excluded) each ask for one more closer.
            int r = n;
            for (;;)
            {
                int found = -1;
                int j = 0;
                for (int s = r; fwd ? s < q : s > q; s += dir)
                {
                    if (MatchSequence(ctx, s, opener, dir, j))
                    {
                        found = s;
                        break;
                    }
                }
                if (found < 0)
                    break;
                ++depth;
                // An opener that matches empty still moves the search on.
                const int step = j > 0 ? j : 1;
                r = fwd ? found + step : found - step;
            }
        }
        n = fwd ? q + kc : q - kc;
    }
    length = fwd ? n - pos : pos - n;
    return true;
}

// ---------------------------------------------------------------------------
// Public match operations
// ---------------------------------------------------------------------------

bool CRumaRegEx::MatchAt(const CStdString& text, int pos, int& length) const
{
    const int first = tree.FirstChild(tree.GetRoot());
    if (!text.IsValidIndex(pos) || first < 0)
        return false;
    SMatchContext ctx(text, bCaseSensitive);
    int k = 0;
    if (!MatchSequence(ctx, pos, first, RX_DIR_FORWARD, k))
    {
        length = 0;
        return false;
    }
    length = k;
    return true;
}

bool CRumaRegEx::ScanForMatch(const CStdString& text, int node, int dir, int& start, int& length) const
{
    SMatchContext ctx(text, bCaseSensitive);
    for (int q = start; q >= 0 && q <= ctx.L; q += dir > 0 ? 1 : -1)
    {
        int k = 0;
        if (MatchSequence(ctx, q, node, dir, k))
        {
            start = q;
            length = k;
            return true;
        }
    }
    return false;
}

bool CRumaRegEx::Find(const CStdString& text, int& start, int& length) const
{
    const int first = tree.FirstChild(tree.GetRoot());
    if (text.IsValidIndex(start) && first >= 0 && ScanForMatch(text, first, RX_DIR_FORWARD, start, length))
        return true;
    start = -1;
    length = 0;
    return false;
}

bool CRumaRegEx::MatchesWhole(const CStdString& text) const
{
    const int first = tree.FirstChild(tree.GetRoot());
    if (first < 0)
        return false;
    SMatchContext ctx(text, bCaseSensitive);
    int k = 0;
    return MatchSequence(ctx, 0, first, RX_DIR_FORWARD, k) && k == ctx.L;
}

bool CRumaRegEx::Replace(CStdString& text, int& start, const CStdString& replacement) const
{
    int length = 0;
    if (!Find(text, start, length))
    {
        start = -1;
        return false;
    }
    if (length > 0)
        text.Delete(start, length);
    text.Insert(start, replacement.GetString());
    return true;
}

bool CRumaRegEx::FindBackward(const CStdString& text, int& start, int& length) const
{
    const int last = tree.LastChild(tree.GetRoot());
    if (start >= 0 && start <= text.GetLength() && last >= 0 && ScanForMatch(text, last, RX_DIR_REVERSE, start, length))
        return true;
    start = -1;
    length = 0;
    return false;
}

// ---------------------------------------------------------------------------
// First characters
// ---------------------------------------------------------------------------

namespace {

struct SFirstCharWalk
{
    const CRumaRegExTree& tree;
    bool bCase;
    CCharList set;

    void Walk(int node, int depth)
    {
        while (node >= 0)
        {
            const CRumaRegExTreeNode* item = tree.Item(node);
            if (item == nullptr)
                return;
            if (depth >= CRumaRegEx::MAX_MATCH_DEPTH)
            {
                set.All(); // too deep to narrow: any character may start
                return;
            }
            int next = -1;
            switch (item->iKind)
            {
            case RX_REPEAT:
                Walk(tree.FirstChild(node), depth + 1);
                if (item->iFrom == 0)
                    next = tree.NextSibling(node);
                break;
            case RX_NOT:
                Walk(tree.FirstChild(node), depth + 1);
                set.Complement();
                break;
            case RX_OR:
            case RX_OR_FAST:
                for (int c = tree.FirstChild(node); c >= 0; c = tree.NextSibling(c))
                    Walk(c, depth + 1);
                break;
            case RX_AREA:
            case RX_AREA_BALANCED:
            case RX_GROUP:
                Walk(tree.FirstChild(node), depth + 1);
                break;
            case RX_PRECEDE:
                Walk(tree.NextSibling(tree.FirstChild(node)), depth + 1);
                break;
            case RX_TERM:
                next = Term(node, *item);
                break;
            case RX_EXPRESSION:
                break;
            default: // FIND, FOLLOW and anything unknown
                set.All();
                break;
            }
            node = next;
        }
    }

    // Adds what a term contributes; returns the node to go on with (zero-width
    // terms hand over to their next sibling), or -1.
    int Term(int node, const CRumaRegExTreeNode& item)
    {
        switch (item.iTermKind)
        {
        case RXT_CHAR:
            set.Add(static_cast<unsigned char>(item.iChar));
            break;
        case RXT_ANY:
            set.All();
            break;
        case RXT_LINE_OFFSET:
        case RXT_FILE_OFFSET:
        {
            const int next = tree.NextSibling(node);
            if (next < 0)
                set.All();
            return next;
        }
        case RXT_STRING:
            if (item.strText.IsEmpty())
            {
                // An empty string is zero-width like an offset.
                const int next = tree.NextSibling(node);
                if (next < 0)
                    set.All();
                return next;
            }
            set.Add(static_cast<unsigned char>(item.strText.SafeGetAt(0)));
            break;
        case RXT_SET:
        {
            const unsigned char* m = reinterpret_cast<const unsigned char*>(item.strSet.GetString());
            for (int i = 0; i < item.strSet.GetLength(); ++i)
                set.Add(m[i]);
            break;
        }
        case RXT_NEGATED_SET:
            for (int c = 0; c < 256; ++c)
                if (!SetHolds(item.strSet, static_cast<unsigned char>(c)))
                    set.Add(static_cast<unsigned char>(c));
            break;
        default:
            return -1;
        }
        if (!bCase)
            set.CaseFold();
        return -1;
    }
};

} // namespace

CStdString CRumaRegEx::GetFirstChars() const
{
    const int first = tree.FirstChild(tree.GetRoot());
    if (first < 0)
        return CStdString();
    SFirstCharWalk walk{tree, bCaseSensitive, CCharList()};
    walk.Walk(first, 0);
    return walk.set.Text();
}
