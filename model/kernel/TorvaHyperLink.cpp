/*
 * Fills links from objects or linker-view nodes, streams them and gives their three-way order.
 * SetTarget copies ids and flags at that moment, so later changes to the target do not reach the
 * link. Load must read the fields in the order Save writes them.
 */
#include "model/kernel/TorvaHyperLink.h"

#include "model/kernel/TorvaLinkerView.h"

#include "model/kernel/TorvaObject.h"

CTorvaHyperLink::~CTorvaHyperLink() = default;

void CTorvaHyperLink::SetTarget(const CTorvaObject& object)
{
    m_idModel = object.GetModelId();
    m_idObject = object.GetObjectId();
    m_element.SetFlags(object.GetFlags());
}

void CTorvaHyperLink::SetTarget(const CTorvaNode& node)
{
    m_idModel = node.idMod;
    m_idObject = node.idObj;
    m_element.SetFlags(node.GetFlags());
}

bool CTorvaHyperLink::Load(CStdSerializer& serializer)
{
    Reset();
    // Held apart until both ids are read, so a failed read leaves the flags at 0.
    int flags = 0;
    if (!serializer.ReadInt32(flags) || !serializer.ReadInt32(m_idModel) || !serializer.ReadInt32(m_idObject))
        return false;
    m_element.SetFlags(flags);
    return true;
}

bool CTorvaHyperLink::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(m_element.GetFlags()) && serializer.WriteInt32(m_idModel) &&
           serializer.WriteInt32(m_idObject);
}

int CompareHyperLinks(const CTorvaHyperLink& a, const CTorvaHyperLink& b)
{
    if (a < b)
        return -1;
    return a == b ? 0 : 1;
}

int CompareHyperLinks(const CTorvaHyperLink* a, const CTorvaHyperLink* b)
{
    // Both pointers must be non-null.
    return CompareHyperLinks(*a, *b);
}
