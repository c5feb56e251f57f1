// CTorvaModel: the model file body (".mod").
//
// Body in write order: selected, case-sensitive, lower-case (one byte each),
// model id, language id, root id (int32), model text, source path text,
// index map path, free object-id list, include tree, token stream, meta
// info, symbol table, value table, object count, then every object slot in
// id order (deleted slots included). Nested records carry no header; the
// file header ("TorvaModel", 20110117) is written by the object stream.
// Language models append their own members after this body.
//
// A model is never left half-loaded: a body that ends early, one whose ids,
// links or tree links point outside the model, or whose sub-object lists are
// not a tree (an object held twice, or holding itself), leaves the model
// cleared and the stream with the reason.
#include "model/kernel/TorvaModel.h"

#include <vector>

namespace {

// The sub-object lists of a loaded model form a forest: no object is held
// twice (by two objects or twice by one), and none holds itself through
// its sub-objects, so that every walk down the tree ends. The sub-object
// ids are known to be objects.
bool IsForest(const CTorvaModel& model, int nObjects, CStdString& reason)
{
    std::vector<int> holder(static_cast<size_t>(nObjects), -1);
    for (int i = 0; i < nObjects; ++i)
    {
        for (int sub : model.GetObjectConst(i).GetSubObjects())
        {
            if (holder[static_cast<size_t>(sub)] != -1)
            {
                reason.Format("sub-object %d of object %d held twice", sub, i);
                return false;
            }
            holder[static_cast<size_t>(sub)] = i;
        }
    }
    // Up from each object through its holders; a walk that comes back to
    // its own path has found a cycle. 1: on the current path, 2: its walk up
    // ends.
    std::vector<char> state(static_cast<size_t>(nObjects), 0);
    for (int start = 0; start < nObjects; ++start)
    {
        int up = start;
        while (up != -1 && state[static_cast<size_t>(up)] == 0)
        {
            state[static_cast<size_t>(up)] = 1;
            up = holder[static_cast<size_t>(up)];
        }
        if (up != -1 && state[static_cast<size_t>(up)] == 1)
        {
            reason.Format("object %d holds itself", up);
            return false;
        }
        for (int on = start; on != -1 && state[static_cast<size_t>(on)] == 1; on = holder[static_cast<size_t>(on)])
            state[static_cast<size_t>(on)] = 2;
    }
    return true;
}

} // namespace

bool CTorvaModel::SaveBody(CStdSerializer& serializer) const
{
    if (!serializer.WriteChar(m_bSelected) || !serializer.WriteChar(m_bCaseSensitive) ||
        !serializer.WriteChar(m_bLowerCase) || !serializer.WriteInt32(m_idModel) ||
        !serializer.WriteInt32(m_idLanguage) || !serializer.WriteInt32(m_idRoot) ||
        !serializer.WriteString(m_strModelText) || !serializer.WriteString(m_strSourcePath) ||
        !m_indexMapPath.Save(serializer) || !serializer.WriteIntArray(GetFreeObjectIds()) ||
        !m_includeTree.Save(serializer) || !m_tokenStream.Save(serializer) || !m_metaInfo.Save(serializer) ||
        !m_symbolTable.Save(serializer) || !m_valueTable.Save(serializer) ||
        !serializer.WriteInt32(m_apObjects.GetSize()))
        return false;
    for (const CTorvaObject* p : m_apObjects)
    {
        if (p == nullptr)
            return serializer.SetError("Model has an empty object slot!");
        if (!p->Save(serializer))
            return false;
    }
    return true;
}

bool CTorvaModel::LoadBody(CStdSerializer& serializer)
{
    Clear();
    if (!ReadBody(serializer) || !CheckLoadedBody(serializer))
    {
        // Nothing of a refused file stays behind.
        Clear();
        return false;
    }
    return true;
}

bool CTorvaModel::ReadBody(CStdSerializer& serializer)
{
    CIntArray freeIds;
    int count = 0;
    if (!serializer.ReadChar(m_bSelected) || !serializer.ReadChar(m_bCaseSensitive) ||
        !serializer.ReadChar(m_bLowerCase) || !serializer.ReadInt32(m_idModel) || !serializer.ReadInt32(m_idLanguage) ||
        !serializer.ReadInt32(m_idRoot) || !serializer.ReadString(m_strModelText) ||
        !serializer.ReadString(m_strSourcePath) || !m_indexMapPath.Load(serializer) ||
        !serializer.ReadIntArray(freeIds) || !m_includeTree.Load(serializer) || !m_tokenStream.Load(serializer) ||
        !m_metaInfo.Load(serializer) || !m_symbolTable.Load(serializer) || !m_valueTable.Load(serializer) ||
        !serializer.ReadInt32(count))
        return false;
    m_aiFreeIds = freeIds;
    m_nFreeHead = 0;
    // An object record takes at least 64 bytes: refuse a count the file
    // cannot hold before the slots are made.
    const long long remaining = serializer.GetRemaining();
    if (count < 0 || (remaining >= 0 && 64LL * count > remaining))
        return serializer.SetError("Could not read data!");
    if (count > 0 && m_apObjects.SetSize(count) != NStdArrayArray::STDARRAY_OK)
        return serializer.SetError("Could not allocate memory!");
    for (int i = 0; i < count; ++i)
    {
        CTorvaObject* p = CreateObjectInstance();
        m_apObjects[i] = p;
        if (!p->Load(serializer))
            return false;
    }
    return true;
}

bool CTorvaModel::CheckLoadedBody(CStdSerializer& serializer) const
{
    CStdString reason;
    if (!IsLoadedBodySound(reason))
    {
        const CStdString text = "Invalid model data: " + reason + "!";
        return serializer.SetError(text.GetString());
    }
    return true;
}

bool CTorvaModel::IsLoadedBodySound(CStdString& reason) const
{
    const int nObjects = GetObjectCount();
    const int nTokens = m_tokenStream.GetCount();
    const int nText = m_tokenStream.strText.GetLength();
    const auto isObject = [nObjects](int id) { return id >= 0 && id < nObjects; };
    const auto isObjectOrNone = [&](int id) { return id == -1 || isObject(id); };
    const auto isLocal = [this](const CTorvaHyperLink& link) {
        return link.GetModelId() == -1 || link.GetModelId() == m_idModel;
    };
    if (!isObjectOrNone(m_idRoot))
    {
        reason.Format("root %d", m_idRoot);
        return false;
    }
    std::vector<char> freed(static_cast<size_t>(nObjects), 0);
    for (int id : m_aiFreeIds)
    {
        if (!isObject(id) || freed[static_cast<size_t>(id)] || m_apObjects[id]->IsUsed())
        {
            reason.Format("free object id %d", id);
            return false;
        }
        freed[static_cast<size_t>(id)] = 1;
    }
    for (int i = 0; i < nTokens; ++i)
    {
        const CRumaTokElm& t = m_tokenStream.aTokens[i];
        if (t.iOffset != -1 && (t.iOffset < 0 || t.nLength < -1 || t.iOffset > nText ||
                                static_cast<long long>(t.iOffset) + (t.nLength > 0 ? t.nLength : 0) > nText))
        {
            reason.Format("token %d", i);
            return false;
        }
    }
    for (int i = 0; i < nObjects; ++i)
    {
        const CTorvaObject& o = *m_apObjects[i];
        const bool ok = (o.GetObjectId() == i || (o.IsUnused() && o.GetObjectId() == -1)) &&
                        isObjectOrNone(o.GetParentId()) && isObjectOrNone(o.GetIdentifierId()) &&
                        (o.GetSymbolId() == -1 || m_symbolTable.IsValidId(o.GetSymbolId())) &&
                        (o.GetValueId() == -1 || m_valueTable.IsValidId(o.GetValueId())) &&
                        (o.GetTokenBegin() == -1 || (o.GetTokenBegin() >= 0 && o.GetTokenBegin() < nTokens)) &&
                        (o.GetTokenEnd() == -1 || (o.GetTokenEnd() >= 0 && o.GetTokenEnd() < nTokens)) &&
                        (o.GetIncludeTreeNode() == -1 ||
                         (o.GetIncludeTreeNode() >= 0 && o.GetIncludeTreeNode() < m_includeTree.GetSlotCount()));
        if (!ok)
        {
            reason.Format("object %d", i);
            return false;
        }
        for (int sub : o.GetSubObjects())
        {
            if (!isObject(sub))
            {
                reason.Format("sub-object %d of object %d", sub, i);
                return false;
            }
        }
        if (isLocal(o.GetUplink()) && !isObjectOrNone(o.GetUplink().GetObjectId()))
        {
            reason.Format("uplink of object %d", i);
            return false;
        }
        for (const CTorvaHyperLink& link : o.GetDownlinks())
        {
            if (isLocal(link) && !isObjectOrNone(link.GetObjectId()))
            {
                reason.Format("downlink of object %d", i);
                return false;
            }
        }
    }
    if (!IsForest(*this, nObjects, reason))
        return false;
    const int nPool = m_symbolTable.GetPool().GetSize();
    for (int s = 0; s < m_symbolTable.GetCount(); ++s)
    {
        const CTorvaSymbol& entry = m_symbolTable.GetSymbolConst(s);
        bool ok = entry.idName >= -1 && entry.idName < nPool && entry.idSubname >= -1 && entry.idSubname < nPool;
        for (int user : entry.aiUsers)
            ok = ok && isObject(user);
        if (!ok)
        {
            reason.Format("symbol %d", s);
            return false;
        }
    }
    for (int v = 0; v < m_valueTable.GetCount(); ++v)
    {
        for (int user : m_valueTable.GetValueConst(v).aiUsers)
        {
            if (!isObject(user))
            {
                reason.Format("value %d", v);
                return false;
            }
        }
    }
    const int nFiles = m_includeTree.GetFileCount();
    for (int node = 0; node < m_includeTree.GetSlotCount(); ++node)
    {
        const CTorvaIncludeNode* item = m_includeTree.GetIncludeNode(node);
        if (item != nullptr && (item->idFile < -1 || item->idFile >= nFiles || !isObjectOrNone(item->idObj)))
        {
            reason.Format("include node %d", node);
            return false;
        }
    }
    return true;
}
