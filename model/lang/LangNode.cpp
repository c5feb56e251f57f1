// CLangNode and CLangLinkerView.
#include "model/lang/LangNode.h"

CLangNode::~CLangNode() = default;

bool CLangNode::Load(CStdSerializer& serializer)
{
    // CTorvaNode::Load starts with the virtual Clear, so both fields reset.
    return CTorvaNode::Load(serializer) && serializer.ReadInt32(iCarrierOffset) &&
           serializer.ReadInt32(nCarrierSize);
}

bool CLangNode::Save(CStdSerializer& serializer) const
{
    return CTorvaNode::Save(serializer) && serializer.WriteInt32(iCarrierOffset) &&
           serializer.WriteInt32(nCarrierSize);
}

void CLangNode::Clear()
{
    CTorvaNode::Clear();
    iCarrierOffset = -1;
    nCarrierSize = 0;
}

CTorvaNode* CLangNode::Clone() const
{
    return new CLangNode(*this);
}

CLangLinkerView::CLangLinkerView(const CLangLinkerView& other) : CTorvaLinkerView()
{
    CopyWhole(other);
}

CLangLinkerView& CLangLinkerView::operator=(const CLangLinkerView& other)
{
    if (this != &other)
        CopyWhole(other);
    return *this;
}

CLangLinkerView::~CLangLinkerView() = default;

CTorvaNode* CLangLinkerView::NewNode() const
{
    return new CLangNode();
}

void CLangLinkerView::CopyWhole(const CTorvaLinkerView& other)
{
    DeleteNodes();
    m_aidNodeFree = other.GetFreeNodeIds();
    SetTables(other.GetSymbolTable(), other.GetValueTable());
    const int n = other.GetNodeCount();
    m_apNode.SetSize(n);
    for (int i = 0; i < n; ++i)
    {
        const CTorvaNode& q = other.GetNodeConst(i);
        // Clone keeps the node's class and every field; an empty entry of
        // the other view becomes a default node of this view's class.
        m_apNode[i] = other.IsValidNodeId(i) && &q != &other.GetNodeConst(-1) ? q.Clone() : NewNode();
    }
}
