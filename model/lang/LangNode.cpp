// CLangNode and CLangLinkerView.
#include "model/lang/LangNode.h"

// Extends linker-view nodes with a carrier offset and size, and carries both through loading,
// saving, clearing and copying. The view's NewNode supplies nodes of this class, which is why its
// copy constructor calls Assign from its own body.
CLangNode::~CLangNode() = default;

bool CLangNode::Load(CStdSerializer& serializer)
{
    // CTorvaNode::Load starts with the virtual Clear, so both fields reset.
    return CTorvaNode::Load(serializer) && serializer.ReadInt32(iCarrierOffset) && serializer.ReadInt32(nCarrierSize);
}

bool CLangNode::Save(CStdSerializer& serializer) const
{
    // The order of the writes must match the reads in Load.
    return CTorvaNode::Save(serializer) && serializer.WriteInt32(iCarrierOffset) && serializer.WriteInt32(nCarrierSize);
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

void CLangNode::CopyNode(const CTorvaNode& other)
{
    CTorvaNode::CopyNode(other);
    // A plain CTorvaNode has no carrier fields, so they go back to -1 and 0 instead of keeping
    // values from the node's earlier content.
    if (const CLangNode* p = dynamic_cast<const CLangNode*>(&other))
    {
        iCarrierOffset = p->iCarrierOffset;
        nCarrierSize = p->nCarrierSize;
    }
    else
    {
        iCarrierOffset = -1;
        nCarrierSize = 0;
    }
}

CLangLinkerView::CLangLinkerView(const CLangLinkerView& other) : CTorvaLinkerView()
{
    // The base is built empty; copying from here makes nodes of this class.
    Assign(other);
}

CLangLinkerView& CLangLinkerView::operator=(const CLangLinkerView& other)
{
    Assign(other);
    return *this;
}

CLangLinkerView::~CLangLinkerView() = default;

CTorvaNode* CLangLinkerView::NewNode() const
{
    return new CLangNode();
}

CTorvaLinkerView* CLangLinkerView::Clone() const
{
    return new CLangLinkerView(*this);
}
