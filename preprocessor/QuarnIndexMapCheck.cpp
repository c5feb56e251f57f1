// CQuarnIndexMap: the consistency check of the node tree and its dumps.

#include "preprocessor/QuarnIndexMap.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <cstdint>

// ============================================================================
// Checks and dumps
// ============================================================================

// The fields of one node of a chain whose expanded position is exp: a
// message for the first fault, empty when there is none.
CStdString CQuarnIndexMap::CheckNodeFields(int n, int64_t exp, bool bTopLevel)
{
    const CQuarnIndexMapNode& item = Item(n);
    // These tests run from basic to derived: the resource is used below to look up a length, and
    // both lengths enter the end positions, so each must have passed before the boundary tests can
    // mean anything.
    if (item.iType == -1)
        return CStdString::StdFormat("Node %i has invalid type!: %i", n, item.iType);
    if (item.iResource == -1)
        return CStdString::StdFormat("Node %i has invalid resource!: %i", n, item.iResource);
    if (item.iSrcLength < 0)
        return CStdString::StdFormat("Node %i has source length!: %i", n, item.iSrcLength);
    if (item.iExpLength < 0)
        return CStdString::StdFormat("Node %i has source length!: %i", n, item.iExpLength);
    // Top-level nodes lie in the base source; a chain below an inclusion
    // lies in its own resource.
    const int64_t lastSrc = bTopLevel ? m_iLastSrcPos : static_cast<int64_t>(GetResourceLength(item.iResource)) - 1;
    // GetSrcEnd is inclusive, so a node without source ends one before its start. With
    // m_iLastSrcPos 9, an Inserted node at 10 with length 0 ends at 9 and passes, which lets text
    // be inserted behind the last source character.
    if (item.iSrcStart < 0 || item.GetSrcEnd() > lastSrc)
        return CStdString::StdFormat("Node %i has invalid source boundaries!", n);
    // exp is the caller's running position, not a value stored in the node. The sum is made in 64
    // bits so that huge lengths in a broken tree cannot wrap round and pass.
    if (exp < 0 || exp + item.iExpLength - 1 > m_iLastExpPos)
        return CStdString::StdFormat("Node %i has invalid expanded boundaries!", n);
    const int m = m_tree.NextSibling(n);
    // Only source positions are compared; expanded ones are contiguous by construction, because
    // the caller derives them by adding up lengths. A node at source 4 with length 3 must be
    // followed by one at 7, also when that one has length 0.
    if (m != -1 && Item(m).iSrcStart != item.GetSrcEnd() + 1)
        return CStdString::StdFormat("Node %i and %i do not concatenate!", n, m);
    return CStdString();
}

// The node's type against its lengths and its sub-tree: Normal and Deleted
// nodes have none, Inserted and Replaced nodes have one.
CStdString CQuarnIndexMap::CheckNodeShape(int n)
{
    const CQuarnIndexMapNode& item = Item(n);
    const bool bChildren = m_tree.FirstChild(n) != -1;
    switch (item.iType)
    {
    case QUARN_NODE_NORMAL:
        if (bChildren)
            return CStdString::StdFormat("Node %i has invalid sub-tree!", n);
        // A Normal node needs text on both sides, except the single node that stands for an empty
        // base source.
        if ((item.iSrcLength == 0 || item.iExpLength == 0) && !IsEmptySourceNode(n))
            return CStdString::StdFormat("Node %i is an invalid Normal node!", n);
        return CStdString();
    case QUARN_NODE_DELETED:
        if (bChildren)
            return CStdString::StdFormat("Node %i has invalid sub-tree!", n);
        // A Deleted node still covers source, which keeps the source positions of its siblings
        // contiguous, but contributes nothing to the expanded text.
        if (item.iSrcLength == 0 || item.iExpLength != 0)
            return CStdString::StdFormat("Node %i is an invalid Delete node!", n);
        return CStdString();
    case QUARN_NODE_INSERTED:
        if (!bChildren)
            return CStdString::StdFormat("Node %i is missing a sub-tree!", n);
        if (item.iSrcLength != 0 || item.iExpLength == 0)
            return CStdString::StdFormat("Node %i is an invalid Insert node!", n);
        return CStdString();
    case QUARN_NODE_REPLACED:
        if (!bChildren)
            return CStdString::StdFormat("Node %i is missing a sub-tree!", n);
        if (item.iSrcLength == 0 || item.iExpLength == 0)
            return CStdString::StdFormat("Node %i is an invalid Normal node!", n);
        return CStdString();
    default:
        return CStdString::StdFormat("Node %i has invalid type!: %i", n, item.iType);
    }
}

// Each chain is walked twice: firstPass checks fields and adds up lengths, then the main loop
// checks shapes and descends into sub-trees. An explicit stack replaces recursion, so nesting
// depth does not use up the call stack. The four results are written only when the whole chain has
// passed; on a fault they stay -1.
CStdString CQuarnIndexMap::CheckChain(int first, int& srcStart, int& srcLength, int& expStart, int& expLength)
{
    srcStart = srcLength = expStart = expLength = -1;
    // An empty chain is no fault here, but its results stay -1; CheckConsistency then rejects it
    // because srcStart is not 0.
    if (first == -1)
        return CStdString();
    const int root = m_tree.GetRoot();

    // One frame per chain being checked; a chain below an Inserted or
    // Replaced node is checked completely before its parent chain goes on.
    struct Frame
    {
        int first = -1;
        int owner = -1;       // the node whose children the chain is; -1 for the checked chain itself
        int current = -1;     // node of the second pass
        int64_t running = 0;  // expanded start of `current`
        // Both sums are 64 bits wide, because adding many int lengths could overflow an int before
        // the totals are compared.
        int64_t srcSum = 0;
        int64_t expSum = 0;
        int firstSrc = -1;
        int firstExp = -1;
    };
    CStdString message;
    // First pass over a chain: fields, boundaries, concatenation, sums.
    auto firstPass = [&](Frame& f, int chainStart, bool bTopLevel) -> bool {
        int64_t running = chainStart;
        f.firstSrc = Item(f.first).iSrcStart;
        f.firstExp = chainStart;
        for (int n = f.first; n != -1; n = m_tree.NextSibling(n))
        {
            // The message is captured by reference, so after a false result the caller returns the
            // text found here.
            message = CheckNodeFields(n, running, bTopLevel);
            if (!message.IsEmpty())
                return false;
            const CQuarnIndexMapNode& item = Item(n);
            f.srcSum += item.iSrcLength;
            f.expSum += item.iExpLength;
            running += item.iExpLength;
        }
        return true;
    };

    std::vector<Frame> stack;
    {
        Frame top;
        top.first = first;
        top.current = first;
        const int parent = m_tree.GetParent(first);
        // The chain need not be the top-level one: below another node it begins at the expanded
        // position ChainStart supplies, and only directly below the root do the base source bounds
        // apply.
        const int start = parent == -1 ? 0 : ChainStart(parent);
        top.running = start;
        if (!firstPass(top, start, parent == root))
            return message;
        stack.push_back(top);
    }
    for (;;)
    {
        Frame& f = stack.back();
        if (f.current == -1)
        {
            // The frame is copied because pop_back destroys the one f refers to.
            const Frame done = f;
            stack.pop_back();
            if (stack.empty())
            {
                srcStart = done.firstSrc;
                expStart = done.firstExp;
                srcLength = static_cast<int>(done.srcSum);
                expLength = static_cast<int>(done.expSum);
                return CStdString();
            }
            Frame& p = stack.back();
            // The parent frame was not advanced when its sub-tree was entered, so its current node
            // is still the one whose children have just been checked.
            const int owner = p.current;
            // The children must fill their owner exactly: a Replaced node with expanded length 12
            // may have children of 5 and 7, but not of 5 and 6.
            if (done.firstExp != p.running || done.expSum != Item(owner).iExpLength)
            {
                message.Format("Node %i has invalid sub-tree!", owner);
                return message;
            }
            p.running += Item(owner).iExpLength;
            p.current = m_tree.NextSibling(owner);
            continue;
        }
        const int n = f.current;
        const CQuarnIndexMapNode& item = Item(n);
        const bool bChildren = m_tree.FirstChild(n) != -1;
        message = CheckNodeShape(n);
        if (!message.IsEmpty())
            return message;
        if (bChildren)
        {
            Frame child;
            child.first = m_tree.FirstChild(n);
            child.owner = n;
            child.current = child.first;
            child.running = f.running;
            if (!firstPass(child, static_cast<int>(f.running), false))
                return message;
            // push_back may move the frames and leave f dangling, so the loop starts over and
            // fetches the top frame again.
            stack.push_back(child);
            continue;
        }
        // Only a node without children is passed here; one with children is passed above, once its
        // sub-tree is finished.
        f.running += item.iExpLength;
        f.current = m_tree.NextSibling(n);
    }
}

bool CQuarnIndexMap::IsEmptySourceNode(int node) const
{
    // Both last positions are -1 only when both texts are empty, and the node must then be the
    // sole top-level one. Any other Normal node of length 0 is a fault.
    const CQuarnIndexMapNode& item = Item(node);
    return item.iSrcLength == 0 && item.iExpLength == 0 && m_iLastSrcPos == -1 && m_iLastExpPos == -1 &&
           m_tree.GetParent(node) == m_tree.GetRoot() && m_tree.FirstChild(m_tree.GetRoot()) == node &&
           m_tree.NextSibling(node) == -1;
}

CStdString CQuarnIndexMap::CheckConsistency()
{
    const int root = m_tree.GetRoot();
    const int first = root == -1 ? -1 : m_tree.FirstChild(root);
    int srcStart = -1;
    int srcLength = -1;
    int expStart = -1;
    int expLength = -1;
    CStdString message = CheckChain(first, srcStart, srcLength, expStart, expLength);
    if (!message.IsEmpty())
        return message;
    // Last positions are inclusive, so a base source of 100 characters has m_iLastSrcPos 99 and
    // needs a source sum of 100.
    if (srcStart != 0 || expStart != 0 || srcLength != m_iLastSrcPos + 1 || expLength != m_iLastExpPos + 1)
        return CStdString("Index-map tree does not match base source text properties!");
    // The position index must describe the same chains with the same lengths.
    std::vector<int> stack;
    std::vector<int> order;
    stack.push_back(root);
    // The root is a real node by now, as a missing one has failed the test above. Only nodes with
    // children are pushed, so each chain is compared once.
    while (!stack.empty())
    {
        const int p = stack.back();
        stack.pop_back();
        order.clear();
        for (int c = m_tree.FirstChild(p); c != -1; c = m_tree.NextSibling(c))
        {
            order.push_back(c);
            if (m_chains.GetSrcLength(c) != Item(c).iSrcLength || m_chains.GetExpLength(c) != Item(c).iExpLength)
            {
                message.Format("Position index out of step at node %i!", c);
                return message;
            }
            if (m_tree.FirstChild(c) != -1)
                stack.push_back(c);
        }
        // The children are passed in sibling order, so the index is compared with the sequence as
        // well as with the lengths.
        if (!m_chains.CheckChain(p, order))
        {
            message.Format("Position index out of step below node %i!", p);
            return message;
        }
    }
    return CStdString();
}

CStdString CQuarnIndexMap::DumpResources() const
{
    CStdString text;
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        const CQuarnResource& r = m_aResources[i];
        const char* type = "<Unknown!>";
        CStdString data;
        switch (r.iType)
        {
        case QUARN_RESOURCE_FILE:
            type = "File";
            // The lookup is range-checked because a dump must also work on a damaged map; a bad
            // index prints an empty path.
            data.Format("path: '%s'", r.iLookup >= 0 && r.iLookup < m_astrFilePaths.GetSize()
                                          ? m_astrFilePaths[r.iLookup].GetString()
                                          : "");
            break;
        case QUARN_RESOURCE_TEXT:
            type = "Text";
            data.Format("intro-text: '%s'", r.iLookup >= 0 && r.iLookup < m_astrIntroTexts.GetSize()
                                                ? m_astrIntroTexts[r.iLookup].GetString()
                                                : "");
            break;
        case QUARN_RESOURCE_INVALID:
            type = "Invalid";
            data = "<invalid!>";
            break;
        default:
            break;
        }
        text.AppendFormat("[%i]: type: %s, lookup: %i, data: %s\n", i, type, r.iLookup, data.GetString());
    }
    return text;
}

bool CQuarnIndexMap::DumpToFile(const CStdString& path, bool bDebugOutput)
{
    MaterializeExpStarts();
    bool bOk = m_tree.DumpToFile(path);
    const CStdString resources = DumpResources();
    if (!path.IsEmpty())
    {
        CStdTextFile file;
        file.SetText(resources);
        // AppendFile stands before && so that the resources are written even when the tree dump
        // has failed. It has to follow that dump, since it adds to the same file.
        bOk = file.AppendFile(path) && bOk;
    }
    if (bDebugOutput)
        CHostFileSystem::DebugOutput(resources.GetString());
    return bOk;
}
