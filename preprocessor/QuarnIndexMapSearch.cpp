// CQuarnIndexMap: the position queries between source and expanded text,
// and the replacement pairs.

#include "preprocessor/QuarnIndexMap.h"

#include "preprocessor/QuarnIncludeTree.h"

#include <algorithm>
#include <unordered_set>

// ============================================================================
// Position queries
// ============================================================================

bool CQuarnIndexMap::FindExpNodes(int start, int length, int& first, int& last, bool bLeaves) const
{
    // The range is inclusive at both ends: start 10 with length 5 ends at 14. Both outputs stay -1
    // when the range is empty, starts below 0 or runs past the last expanded position.
    first = last = -1;
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos)
        return false;
    first = bLeaves ? FindLeafAtExp(start, true) : FindTopNodeAtExp(start, true);
    last = bLeaves ? FindLeafAtExp(end, false) : FindTopNodeAtExp(end, false);
    // If one lookup fails, the other output still holds its node, so callers must test the result
    // and not a single output.
    return first != -1 && last != -1;
}

// Reads the leaf through GetNode and not Item, because the expanded start is not stored in the
// record and has to be worked out. Without a leaf the outputs become -1 and 0, an empty range.
int CQuarnIndexMap::GetLeafAtExp(int position, int& expStart, int& expLength) const
{
    const int leaf = FindLeafAtExp(position, true);
    if (leaf == -1)
    {
        expStart = -1;
        expLength = 0;
        return -1;
    }
    const CQuarnIndexMapNode node = GetNode(leaf);
    expStart = node.iExpStart;
    expLength = node.iExpLength;
    return leaf;
}

int CQuarnIndexMap::ExpToSrc(int& start, int& length) const
{
    int first = -1;
    int last = -1;
    return ExpToSrc(start, length, first, last);
}

// Converts the range in place. Returns 0 when both ends map exactly to source positions, 1 when at
// least one does not, and -1 when the range is invalid or a node is missing; start and length are
// then both -1.
int CQuarnIndexMap::ExpToSrc(int& start, int& length, int& first, int& last) const
{
    // The inputs are saved first, since the same variables are reset at once to their failure
    // values.
    const int s = start;
    const int l = length;
    start = length = -1;
    first = last = -1;
    const int end = s + l - 1;
    if (s < 0 || l <= 0 || end > m_iLastExpPos)
        return -1;
    // Works on the top nodes, unlike ExpToFileRange, which goes down to the leaves and so answers
    // with positions in whichever file the leaf comes from.
    first = FindTopNodeAtExp(s, true);
    last = FindTopNodeAtExp(end, false);
    if (first == -1 || last == -1)
        return -1;
    bool bExactStart = false;
    bool bExactEnd = false;
    const int srcStart = GetNode(first).ExpToSrcStart(s, bExactStart);
    const int srcEnd = GetNode(last).ExpToSrcEnd(end, bExactEnd);
    start = srcStart;
    length = srcEnd - srcStart + 1;
    return bExactStart && bExactEnd ? 0 : 1;
}

// Finds the first leaf in the range that comes from a file in slot 1 or higher, then the last leaf
// of that same file, and returns the stretch of the file between them. Leaves of other resources
// lying between the two do not split the result. On failure slot and start are -1 and length is 0.
bool CQuarnIndexMap::ExpToFileRange(int& slot, int& start, int& length) const
{
    const int s = start;
    const int l = length;
    slot = -1;
    start = -1;
    length = 0;
    const int end = s + l - 1;
    if (l <= 0 || s < 0 || end > m_iLastExpPos)
        return false;
    const int a = FindLeafAtExp(s, true);
    const int b = FindLeafAtExp(end, false);
    if (a == -1 || b == -1)
        return false;
    int firstLeaf = -1;
    for (int n = a; n != -1; n = m_tree.GetNextLeaf(n))
    {
        const int resource = Item(n).iResource;
        if (GetResourceType(resource) == QUARN_RESOURCE_FILE && m_aResources[resource].iLookup >= 1)
        {
            firstLeaf = n;
            slot = m_aResources[resource].iLookup;
            break;
        }
        // Tested after the resource, so that the end leaf itself is still considered before the
        // walk stops.
        if (n == b)
            break;
    }
    if (firstLeaf == -1)
    {
        slot = -1;
        return false;
    }
    // Backwards from the end leaf, leaf by leaf in reverse order, to the
    // last leaf of the same file; the first leaf ends the walk at the latest.
    int lastLeaf = b;
    // GetResourceFileIndex gives 0 for an inserted text and -1 for an unknown resource. Neither
    // can equal slot, which is at least 1 here, so such leaves are passed over.
    while (lastLeaf != firstLeaf && GetResourceFileIndex(Item(lastLeaf).iResource) != slot)
    {
        // One step to the previous leaf: climb until a node has a sibling before it, move to that
        // sibling, then follow the last children down.
        int m = lastLeaf;
        while (m != -1 && m_tree.PreviousSibling(m) == -1)
            m = m_tree.GetParent(m);
        if (m == -1)
        {
            lastLeaf = firstLeaf;
            break;
        }
        m = m_tree.PreviousSibling(m);
        while (m_tree.LastChild(m) != -1)
            m = m_tree.LastChild(m);
        lastLeaf = m;
    }
    const CQuarnIndexMapNode f = GetNode(firstLeaf);
    const CQuarnIndexMapNode g = GetNode(lastLeaf);
    // Inside a normal leaf both texts run in step, so the offset carries over: with s = 105,
    // iExpStart = 100 and iSrcStart = 40 the result is 45. If the leaf was reached by skipping
    // others, s lies outside it and the leaf's own source start is taken. The end is treated the
    // same way.
    const int srcStart =
        f.IsNormal() && f.GetExpRelation(s) != QUARN_REL_OUTSIDE ? s + f.iSrcStart - f.iExpStart : f.iSrcStart;
    const int srcEnd =
        g.IsNormal() && g.GetExpRelation(end) != QUARN_REL_OUTSIDE ? end + g.iSrcStart - g.iExpStart : g.GetSrcEnd();
    start = srcStart;
    length = srcEnd - srcStart + 1;
    return true;
}

bool CQuarnIndexMap::CollectResources(int start, int length, CStdArray<int>& resources) const
{
    resources.RemoveAll();
    const int end = start + length - 1;
    if (start < 0 || length <= 0 || end >= m_iLastExpPos)
        return false;
    const int a = FindLeafAtExp(start, true);
    const int b = FindLeafAtExp(end, false);
    if (a == -1 || b == -1)
        return false;
    // The set rejects repeats while the array keeps the order of first meeting: 3, 5, 3 is
    // returned as 3, 5.
    std::unordered_set<int> seen;
    auto add = [&](int resource) {
        if (seen.insert(resource).second)
            resources.Add(resource);
    };
    // Searches the subtree of n in pre-order: leaves add their resource;
    // meeting the end leaf adds it with its descendants and ends the search.
    auto search = [&](int n) -> bool {
        for (int x = n; x != -1;)
        {
            if (x == b)
            {
                CStdArray<int> below;
                m_tree.CollectNodes(below, TREE_PRE_ORDER, x);
                for (const int y : below)
                    add(Item(y).iResource);
                return true;
            }
            // Inner nodes are only passed through on the way down; what they contribute here comes
            // from their leaves.
            if (m_tree.FirstChild(x) != -1)
            {
                x = m_tree.FirstChild(x);
                continue;
            }
            add(Item(x).iResource);
            if (x == n)
                return false;
            // The climb stops at n, so the siblings of n are left to the loop that called the
            // search.
            while (x != n && m_tree.NextSibling(x) == -1)
                x = m_tree.GetParent(x);
            x = x == n ? -1 : m_tree.NextSibling(x);
        }
        return false;
    };
    const int root = m_tree.GetRoot();
    // Goes up one level at a time from the start leaf and searches the siblings that follow, so no
    // common ancestor of a and b has to be worked out first. Meeting b ends everything; the root
    // itself is not searched.
    for (int level = a; level != -1 && level != root; level = m_tree.GetParent(level))
    {
        for (int n = level; n != -1; n = m_tree.NextSibling(n))
        {
            if (search(n))
                return true;
        }
    }
    return false;
}

// Lists the resources on the path from the top node down to the leaf at position, outermost first.
// A resource that occurs twice on the path is listed twice.
bool CQuarnIndexMap::GetResourceChain(int position, CStdArray<int>& resources) const
{
    resources.RemoveAll();
    const int leaf = FindLeafAtExp(position, true);
    if (leaf == -1)
        return false;
    const int root = m_tree.GetRoot();
    std::vector<int> chain;
    // The climb yields the innermost resource first, hence the reversed copy below: a leaf of
    // resource 7 under a top node of resource 4 gives 7, 4 here and 4, 7 in the result.
    for (int n = leaf; n != -1 && n != root; n = m_tree.GetParent(n))
        chain.push_back(Item(n).iResource);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        resources.Add(*it);
    return true;
}

// Keeps the order of GetResourceChain, outermost file first, and leaves out the inserted texts,
// which have no path of their own.
bool CQuarnIndexMap::GetIncludePaths(int position, CStdArray<CStdPath>& paths) const
{
    paths.RemoveAll();
    CStdArray<int> chain;
    if (!GetResourceChain(position, chain))
        return false;
    for (const int resource : chain)
    {
        if (GetResourceType(resource) != QUARN_RESOURCE_FILE)
            continue;
        paths.Add(GetResourcePath(resource));
    }
    return true;
}

void CQuarnIndexMap::GetIncludeTree(CQuarnIncludeTree& tree)
{
    tree.Build(this, false);
}

// ============================================================================
// Replacement pairs
// ============================================================================

bool CQuarnIndexMap::IsDelimiter(char ch) noexcept
{
    // Holds the three characters of IsBlankChar as well, so a place that passes the blank test
    // also passes the delimiter test. The closing zero ends the loop and is itself no delimiter.
    static const char kDelimiters[] = " \n\t.,;:(){}[]<>+-*/^%=~|!?@#$&\\'\"";
    for (const char* p = kDelimiters; *p != '\0'; ++p)
    {
        if (*p == ch)
            return true;
    }
    return false;
}

bool CQuarnIndexMap::IsBlankChar(char ch) noexcept
{
    return ch == ' ' || ch == '\t' || ch == '\n';
}

// Tests whether the pieces of the pair follow one another from position on. length is set on a
// full match and stays 0 otherwise. A pair without pieces matches with length 0, which
// ApplyReplacement turns into an insertion.
bool CQuarnIndexMap::MatchReplacement(const CQuarnReplacement& pair, int position, int& length, bool bExpanded)
{
    length = 0;
    const int nPieces = pair.astrFrom.GetSize();
    if (nPieces == 0)
        return true;
    // The characters are read from the expanded text (rebuilt only when a
    // whole scan needs it) or from the base source text.
    const CStdString* source = nullptr;
    int last = -1;
    if (bExpanded)
    {
        // With the text already built, its real length limits the range too, so no read goes past
        // its end.
        last = m_iLastExpPos;
        if (!m_strExpText.IsEmpty())
            last = std::min(last, m_strExpText.GetLength() - 1);
    }
    else if (m_astrFileTexts.GetSize() > 1)
    {
        source = &m_astrFileTexts[1];
        last = std::min(m_iLastSrcPos, source->GetLength() - 1);
    }
    if (position < 0 || (!bExpanded && source == nullptr))
        return false;
    // Expanded characters go through ExpCharAt, which also works while the text is not built.
    // Testing a few explicit positions therefore does not force a rebuild.
    auto at = [&](int i) -> char {
        if (bExpanded)
            return ExpCharAt(i);
        return source->GetString()[i];
    };
    const bool bCase = pair.bMatchCase;
    auto fold = [](char c) -> char { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    int d = position;
    for (int k = 0; k < nPieces; ++k)
    {
        const CStdString& piece = pair.astrFrom[k];
        const int n = piece.GetLength();
        // With last = 9 and d = 8 two characters are left, so a piece of three fails. The test
        // also keeps d in range for the blank test below.
        if (last - d + 1 < n)
            return false;
        // In pseudo-text a single blank piece is optional. Between other pieces it takes a whole
        // run of blanks, as first or last piece one at most: "A", " ", "B" matches "A   B" with
        // length 5 and "AB" with length 2.
        if (pair.iMatchMode == QUARN_MATCH_PSEUDO_TEXT && piece == " ")
        {
            if (!IsBlankChar(at(d)))
                continue;
            if (k != 0 && k != nPieces - 1)
            {
                while (d <= last && IsBlankChar(at(d)))
                    ++d;
            }
            else
            {
                ++d;
            }
            continue;
        }
        for (int i = 0; i < n; ++i)
        {
            const char c = at(d + i);
            const char p = piece.GetString()[i];
            if (bCase ? c != p : fold(c) != fold(p))
                return false;
        }
        // The comparison relies on the order of the mode constants. The check is made for each
        // piece by itself, not once around the whole match.
        if (pair.iMatchMode >= QUARN_MATCH_BLANK_DELIMITED && pair.iMatchMode <= QUARN_MATCH_TRAILING)
        {
            // The edges of the text count as blanks, so a word at the very start or end can still
            // match.
            const char before = d == 0 ? ' ' : at(d - 1);
            const char after = d + n > last ? ' ' : at(d + n);
            bool bOk = true;
            switch (pair.iMatchMode)
            {
            case QUARN_MATCH_BLANK_DELIMITED:
                bOk = IsBlankChar(before) && IsBlankChar(after);
                break;
            case QUARN_MATCH_DELIMITED:
                bOk = IsDelimiter(before) && IsDelimiter(after);
                break;
            case QUARN_MATCH_LEADING:
                bOk = IsBlankChar(before);
                break;
            default:
                bOk = IsBlankChar(after);
                break;
            }
            if (!bOk)
                return false;
        }
        d += n;
    }
    length = d - position;
    return true;
}

// Returns the first matching position at or after start, or -1. Unlike MatchReplacement it builds
// the expanded text, as the scan goes through it character by character.
int CQuarnIndexMap::FindReplacementMatch(const CQuarnReplacement& pair, int start, int& length, bool bExpanded)
{
    length = 0;
    int last = m_iLastSrcPos;
    if (bExpanded)
    {
        // A scan reads most of the text: build it once.
        RefreshExpText();
        last = m_iLastExpPos;
    }
    // iEnd is exclusive and 0 stands for the end of the text: with last = 99 the scan stops before
    // 100. It limits where a match may begin, not where it ends.
    const int end = pair.iEnd != 0 ? pair.iEnd : last + 1;
    // When the first piece must equal the text, only positions holding its
    // first character can match: the others are passed over cheaply.
    const CStdString* text = bExpanded ? &m_strExpText : m_astrFileTexts.GetSize() > 1 ? &m_astrFileTexts[1] : nullptr;
    // An optional blank as first piece also matches where no blank stands, so filtering on it
    // would lose matches.
    const bool bFilter = !pair.astrFrom.IsEmpty() && !pair.astrFrom[0].IsEmpty() && text != nullptr &&
                         !(pair.iMatchMode == QUARN_MATCH_PSEUDO_TEXT && pair.astrFrom[0] == " ");
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    const char first = bFilter ? (pair.bMatchCase ? pair.astrFrom[0][0] : fold(pair.astrFrom[0][0])) : '\0';
    const int textLength = text != nullptr ? text->GetLength() : 0;
    for (int c = std::max(start, 0); c < end; ++c)
    {
        if (bFilter)
        {
            if (c >= textLength)
                break;
            const char ch = text->GetString()[c];
            if ((pair.bMatchCase ? ch : fold(ch)) != first)
                continue;
        }
        if (MatchReplacement(pair, c, length, bExpanded))
            return c;
    }
    length = 0;
    return -1;
}

// Applies one pair wherever it matches and returns the number of changes, or -1 on failure.
// Changes made before a failure stay in place. For source positions the path must belong to a
// registered file.
int CQuarnIndexMap::ApplyReplacement(CQuarnReplacement& pair, bool bExpanded, const CStdString& pathText)
{
    if (!bExpanded)
    {
        // Pairs come in long runs for one file: parse its path text once.
        if (pathText != m_strPairPathText || m_strPairPathText.IsEmpty())
        {
            m_strPairPathText = pathText;
            m_strPairPathParsed = CStdPath(pathText).GetPath();
        }
        const int slot = m_astrFilePaths.Find(m_strPairPathParsed);
        if (slot < 0 || FindResource(QUARN_RESOURCE_FILE, slot) == -1)
            return -1;
    }
    // A negative start switches the pair off: nothing is changed and that is no error.
    if (pair.iStart < 0)
        return 0;
    int count = 0;
    int current = pair.iStart;
    int next = 0; // next explicit position
    for (;;)
    {
        int c = -1;
        int u = 0;
        // Explicit positions are tried in list order and used as they stand, without a shift for
        // what earlier ones changed. One that does not match is skipped, but a negative one that
        // does not match ends the list.
        if (!pair.aiPositions.IsEmpty())
        {
            if (next >= pair.aiPositions.GetSize())
                return count;
            c = pair.aiPositions[next++];
            if (!MatchReplacement(pair, c, u, bExpanded))
            {
                if (c < 0)
                    return count;
                continue;
            }
        }
        else
        {
            c = FindReplacementMatch(pair, current, u, bExpanded);
            if (c == -1)
                return count;
        }
        int v = 0;
        bool bOk = false;
        if (u > 0 && pair.pMap != nullptr)
        {
            v = pair.pMap->GetExpLength();
            bOk = bExpanded ? ReplaceExp(c, u, *pair.pMap) : ReplaceSrc(c, u, *pair.pMap);
        }
        else if (u > 0)
        {
            const CStdString text = pair.GetToText();
            v = text.GetLength();
            if (text.IsEmpty())
                bOk = bExpanded ? DeleteExp(c, u) : DeleteSrc(c, u);
            else
                bOk = bExpanded ? ReplaceExp(c, u, text) : ReplaceSrc(c, u, text);
        }
        else
        {
            // A map can take the place of matched text but cannot be inserted at an empty match.
            if (pair.pMap != nullptr)
                return -1;
            const CStdString text = pair.GetToText();
            v = text.GetLength();
            bOk = bExpanded ? InsertExp(c, text) : InsertSrc(c, text);
        }
        if (!bOk)
            return -1;
        // The end moves with the text: iEnd = 100 with 3 characters replaced by 8 becomes 105. The
        // new value stays in the caller's pair.
        if (bExpanded && pair.iEnd != 0)
            pair.iEnd = v + pair.iEnd - u;
        ++count;
        // Source positions never move, so the scan goes on behind the match
        // (at least one position on: an empty match would be found again).
        // Expanded positions behind the match moved by v - u: the scan goes
        // on behind the text just put in.
        if (bExpanded)
            current = c + v + (u == 0 ? 1 : 0);
        else
            current = c + std::max(u, 1);
        if (current < 0)
            return count;
    }
}

// Pairs run in array order, so in expanded text a later pair can match what an earlier one put in.
// The first failure ends the run without undoing the changes before it.
int CQuarnIndexMap::ApplyReplacements(CQuarnReplacementArray& pairs, bool bExpanded, const CStdString& pathText)
{
    int sum = 0;
    for (int i = 0; i < pairs.GetSize(); ++i)
    {
        const int n = ApplyReplacement(pairs[i], bExpanded, pathText);
        if (n == -1)
            return -1;
        sum += n;
    }
    return sum;
}

// Performs the replacement at a place the caller already knows, without testing for a match.
// change is the growth of the text: 3 characters replaced by 8 give 5, 3 deleted give -3. A
// negative length fails.
bool CQuarnIndexMap::ApplyReplacementAt(const CQuarnReplacement& pair, int start, int length, bool bExpanded,
                                        int& change)
{
    change = 0;
    int v = 0;
    bool bOk = false;
    if (length == 0)
    {
        if (pair.pMap != nullptr)
            return false;
        const CStdString text = pair.GetToText();
        v = text.GetLength();
        bOk = bExpanded ? InsertExp(start, text) : InsertSrc(start, text);
    }
    else if (length > 0 && pair.pMap != nullptr)
    {
        v = pair.pMap->GetExpLength();
        bOk = bExpanded ? ReplaceExp(start, length, *pair.pMap) : ReplaceSrc(start, length, *pair.pMap);
    }
    else if (length > 0)
    {
        const CStdString text = pair.GetToText();
        v = text.GetLength();
        if (text.IsEmpty())
            bOk = bExpanded ? DeleteExp(start, length) : DeleteSrc(start, length);
        else
            bOk = bExpanded ? ReplaceExp(start, length, text) : ReplaceSrc(start, length, text);
    }
    if (!bOk)
        return false;
    change = v - length;
    return true;
}
