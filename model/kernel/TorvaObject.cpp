#include "model/kernel/TorvaObject.h"

#include <algorithm>

CTorvaObject::~CTorvaObject() = default;

void CTorvaObject::Clear()
{
    CTorvaElement::Clear();
    m_idObject = -1;
    m_idParent = -1;
    m_idExternal = -1;
    m_idIdentifier = -1;
    m_idLanguage = -1;
    m_idModel = -1;
    m_idSymbol = -1;
    m_idValue = -1;
    m_idUser = -1;
    m_iTokenBegin = -1;
    m_iTokenEnd = -1;
    m_iIncludeNode = -1;
    RemoveAllSubObjects();
    m_uplink.Reset();
    m_aDownlinks.RemoveAll();
}

bool CTorvaObject::Load(CStdSerializer& serializer)
{
    // The element's Load clears the whole object through the virtual Clear.
    if (!CTorvaElement::Load(serializer))
        return false;
    int* const ids[12] = {&m_idObject, &m_idParent, &m_idExternal, &m_idIdentifier, &m_idLanguage, &m_idModel,
                          &m_idSymbol, &m_idValue,  &m_idUser,     &m_iTokenBegin,  &m_iTokenEnd,  &m_iIncludeNode};
    for (int* id : ids)
    {
        if (!serializer.ReadInt32(*id))
            return false;
    }
    if (!serializer.ReadIntArray(m_aiSubObjects))
        return false;
    if (!m_uplink.Load(serializer))
        return false;
    int nCount = 0;
    if (!serializer.ReadInt32(nCount))
        return false;
    m_aDownlinks.RemoveAll();
    if (nCount < 0 || (serializer.GetRemaining() >= 0 && serializer.GetRemaining() < 12LL * nCount))
        return serializer.SetError("Could not read data!");
    if (nCount > 0 && m_aDownlinks.SetSize(nCount) != NStdArrayArray::STDARRAY_OK)
        return serializer.SetError("Could not allocate memory!");
    for (int i = 0; i < nCount; ++i)
    {
        if (!m_aDownlinks[i].Load(serializer))
            return false;
    }
    return true;
}

bool CTorvaObject::Save(CStdSerializer& serializer) const
{
    if (!CTorvaElement::Save(serializer))
        return false;
    const int ids[12] = {m_idObject, m_idParent, m_idExternal, m_idIdentifier, m_idLanguage, m_idModel,
                         m_idSymbol, m_idValue,  m_idUser,     m_iTokenBegin,  m_iTokenEnd,  m_iIncludeNode};
    for (int id : ids)
    {
        if (!serializer.WriteInt32(id))
            return false;
    }
    if (!serializer.WriteIntArray(m_aiSubObjects) || !m_uplink.Save(serializer))
        return false;
    if (!serializer.WriteInt32(m_aDownlinks.GetSize()))
        return false;
    for (const CTorvaHyperLink& link : m_aDownlinks)
    {
        if (!link.Save(serializer))
            return false;
    }
    return true;
}

int CTorvaObject::FindSubObject(int id) const
{
    const int* p = m_aiSubObjects.GetData();
    const int n = m_aiSubObjects.GetSize();
    if (n >= kCountedLength)
    {
        const std::unordered_map<int, int>& counts = SubObjectCounts();
        const auto count = counts.find(id);
        if (count == counts.end())
            return -1;
        if (count->second == 1)
            return FindOnlyEntry(id);
    }
    // A short list, or an id listed more than once: the first entry.
    const int* found = std::find(p, p + n, id);
    return found == p + n ? -1 : static_cast<int>(found - p);
}

const std::unordered_map<int, int>& CTorvaObject::SubObjectCounts() const
{
    if (const CSubObjectCounts::CMap* pCounts = m_counts.Get())
        return *pCounts;
    auto pCounts = std::make_unique<CSubObjectCounts::CMap>();
    const int n = m_aiSubObjects.GetSize();
    pCounts->reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ++(*pCounts)[m_aiSubObjects.GetData()[i]];
    return m_counts.Publish(std::move(pCounts));
}

const CTorvaObject::CSubObjectCounts::CMap&
CTorvaObject::CSubObjectCounts::Publish(std::unique_ptr<CMap> pMap) const noexcept
{
    CMap* pExpected = nullptr;
    if (m_pMap.compare_exchange_strong(pExpected, pMap.get(), std::memory_order_acq_rel, std::memory_order_acquire))
        return *pMap.release();
    return *pExpected;
}

int CTorvaObject::FindOnlyEntry(int id) const noexcept
{
    const int* p = m_aiSubObjects.GetData();
    const int n = m_aiSubObjects.GetSize();
    const int start = std::min(std::max(m_searchHint.Get(), 0), n);
    // Outwards from the start, one step after it and one before it in turn,
    // and forwards from the front alongside: a sub-object near where the
    // last search ended is found in a few steps, one near the front too.
    for (int after = start, before = start - 1, front = 0; after < n || before >= 0; ++after, --before, ++front)
    {
        int found = -1;
        if (front < n && p[front] == id)
            found = front;
        else if (after < n && p[after] == id)
            found = after;
        else if (before >= 0 && p[before] == id)
            found = before;
        if (found >= 0)
        {
            m_searchHint.Set(found);
            return found;
        }
    }
    return -1;
}

int CTorvaObject::AddSubObject(CTorvaObject& child, int position)
{
    // Most objects have a few sub-objects: the first block has room for
    // four (no more heap than one id takes), not one that the second
    // sub-object would replace at once.
    if (m_aiSubObjects.GetCapacity() == 0)
        m_aiSubObjects.AddCapacity(kFirstSubObjectBlock);
    InsertSubObjectId(position, child.m_idObject);
    child.m_idParent = m_idObject;
    return m_idObject;
}

void CTorvaObject::RemoveSubObject(CTorvaObject& child)
{
    const int pos = FindSubObject(child.m_idObject);
    if (pos >= 0)
        RemoveSubObjectAt(pos);
    child.m_idParent = -1;
}

void CTorvaObject::InsertSubObjectId(int position, int id)
{
    if (position < 0 || position >= m_aiSubObjects.GetSize())
    {
        m_searchHint.Set(m_aiSubObjects.GetSize());
        m_aiSubObjects.Add(id);
    }
    else
    {
        m_searchHint.Set(position);
        m_aiSubObjects.InsertAt(position, id);
    }
    CountAdded(id);
}

void CTorvaObject::RemoveSubObjectAt(int position)
{
    const int id = m_aiSubObjects[position];
    m_aiSubObjects.RemoveAt(position);
    CountRemoved(id);
}

void CTorvaObject::RemoveAllSubObjects()
{
    m_aiSubObjects.RemoveAll();
    m_counts.Reset();
}

void CTorvaObject::SetSubObjects(const CStdArray<int>& ids)
{
    m_aiSubObjects = ids;
    m_counts.Reset();
}

void CTorvaObject::CountAdded(int id)
{
    if (CSubObjectCounts::CMap* pCounts = m_counts.Get())
        ++(*pCounts)[id];
}

void CTorvaObject::CountRemoved(int id)
{
    CSubObjectCounts::CMap* pCounts = m_counts.Get();
    if (pCounts == nullptr)
        return;
    if (m_aiSubObjects.GetSize() < kCountedLength / 2)
    {
        m_counts.Reset();
        return;
    }
    const auto count = pCounts->find(id);
    if (count != pCounts->end() && --count->second == 0)
        pCounts->erase(count);
}

void CTorvaObject::ExchangeSubObjectsAt(int i, int j)
{
    int* p = m_aiSubObjects.GetData();
    std::swap(p[i], p[j]);
    m_searchHint.Set(i);
}

void CTorvaObject::RemoveMarkedSubObjects(const std::vector<char>& marked)
{
    int* p = m_aiSubObjects.GetData();
    int kept = 0;
    for (int i = 0, n = m_aiSubObjects.GetSize(); i < n; ++i)
    {
        const int id = p[i];
        if (id >= 0 && static_cast<size_t>(id) < marked.size() && marked[static_cast<size_t>(id)] != 0)
            continue;
        p[kept++] = id;
    }
    m_aiSubObjects.SetSize(kept);
    m_counts.Reset();
}

void CTorvaObject::ReplaceLinkModelId(int idOld, int idNew)
{
    if (!m_uplink.IsEmpty() && m_uplink.GetModelId() == idOld)
        m_uplink.SetModelId(idNew);
    for (CTorvaHyperLink& link : m_aDownlinks)
    {
        if (link.GetModelId() == idOld)
            link.SetModelId(idNew);
    }
}

void CTorvaObject::RenumberLinkModelIds(const std::vector<int>& newIds)
{
    // The in-model mark -1 is outside every map.
    const auto renumber = [&](CTorvaHyperLink& link) {
        const int id = link.GetModelId();
        if (id >= 0 && static_cast<size_t>(id) < newIds.size())
            link.SetModelId(newIds[static_cast<size_t>(id)]);
    };
    if (!m_uplink.IsEmpty())
        renumber(m_uplink);
    for (CTorvaHyperLink& link : m_aDownlinks)
        renumber(link);
}

namespace {

// Deletes the first back-link on target that names the object (model id -1
// or the object's model id, and its object id).
void RemoveBackLink(CStdArray<CTorvaHyperLink>& downlinks, const CTorvaObject& object)
{
    for (int i = 0, n = downlinks.GetSize(); i < n; ++i)
    {
        const CTorvaHyperLink& link = downlinks.GetData()[i];
        if (link.GetObjectId() == object.GetObjectId() &&
            (link.GetModelId() == -1 || link.GetModelId() == object.GetModelId()))
        {
            downlinks.RemoveAt(i);
            return;
        }
    }
}

} // namespace

void CTorvaObject::LinkTo(CTorvaObject& target)
{
    if (HasUplink())
    {
        m_uplink.Reset();
        RemoveBackLink(target.m_aDownlinks, *this);
    }
    m_uplink.SetTarget(target);
    CTorvaHyperLink back;
    back.SetTarget(*this);
    target.m_aDownlinks.Add(back);
}

void CTorvaObject::UnlinkFrom(CTorvaObject& target)
{
    m_uplink.Reset();
    RemoveBackLink(target.m_aDownlinks, *this);
}

int CTorvaObject::CountDirectReferences() const noexcept
{
    int n = 0;
    for (const CTorvaHyperLink& link : m_aDownlinks)
    {
        if (!link.GetElement().IsCompoundReference())
            ++n;
    }
    return n;
}

void CTorvaObject::GetDownlinkObjectIds(CStdArray<int>& ids) const
{
    ids.RemoveAll();
    for (const CTorvaHyperLink& link : m_aDownlinks)
        ids.Add(link.GetObjectId());
}

void CTorvaObject::GetConnectionDownlinkIds(CStdArray<int>& ids) const
{
    ids.RemoveAll();
    if (!IsConnection())
        return;
    for (const CTorvaHyperLink& link : m_aDownlinks)
    {
        if (!link.IsEmpty())
            ids.Add(link.GetObjectId());
    }
}

void CTorvaObject::GetDeclarationDownlinkIds(CStdArray<int>& ids) const
{
    ids.RemoveAll();
    if (!IsDeclaration())
        return;
    for (const CTorvaHyperLink& link : m_aDownlinks)
    {
        if (!link.IsEmpty())
            ids.Add(link.GetObjectId());
    }
}

void CTorvaObject::MarkUnused()
{
    m_nFlags = 1 << TORVA_BIT_UNUSED;
    m_idExternal = -1;
    m_idIdentifier = -1;
    m_iTokenBegin = -1;
    m_iTokenEnd = -1;
    m_iIncludeNode = -1;
}

CStdString CTorvaObject::GetNotationText(const CStdString& symbolText, const CStdString& valueText) const
{
    CStdString text;
    if (IsDeclaration())
        text += "#";
    text += m_idSymbol == -1 ? CStdString("<empty>") : symbolText;
    if (IsConnection())
        text += "+";
    else if (IsNormalReference())
        text += "&";
    else if (IsArrayReference())
        text += "&[]";
    else if (IsIndirectReference())
        text += "&^";
    else if (IsLeftInRightReference())
        text += "&>";
    else if (IsRightInLeftReference())
        text += "&<";
    else if (IsMultipleReference())
        text += "&...";
    else if (IsTypeReference())
        text += "&$";
    else if (IsIdentifierValue())
        text += "=!";
    else if (IsValue())
        text += "=";
    if (IsScope())
        text += ":";
    if (IsNormalReference() || IsIndirectReference())
        text.AppendFormat(" <%s>", valueText.GetString());
    else if (IsValue())
        text.AppendFormat("<%s>", valueText.GetString());
    return text;
}

void CTorvaObject::GetProperties(CStringArray& labels, CStringArray& values, const CStdString& symbolText) const
{
    labels.RemoveAll();
    values.RemoveAll();
    const auto row = [&](const char* label, const CStdString& value) {
        labels.Add(CStdString(label));
        values.Add(value);
    };
    const auto number = [](int n) { return CStdString::StdFormat("%d", n); };
    const auto yesNo = [](bool b) { return CStdString(b ? "yes" : "no"); };

    row("Object type", GetKindName());
    row("Object sub-type", GetSubKindName());
    row("Model id", number(m_idModel));
    row("Object id", number(m_idObject));
    row("External id", number(m_idExternal));
    row("Identifier id", number(m_idIdentifier));
    row("Symbol id", number(m_idSymbol));
    row("Value id", number(m_idValue));
    row("Object symbol", m_idSymbol == -1 ? CStdString("\"???\"") : "\"" + symbolText + "\"");
    row("Object is declaration", yesNo(IsDeclaration()));
    row("Object is default", yesNo(IsDefault()));
    row("Object is scope", yesNo(IsScope()));
    row("Object is typedef", yesNo(IsTypedef()));
    row("Object is unused", yesNo(IsUnused()));
    row("Uplink to", IsConnection() || IsReference() ? number(m_uplink.GetObjectId()) : CStdString("n.a."));
    row("Number of downlinks", IsDefinition() ? number(m_aDownlinks.GetSize()) : CStdString("n.a."));
    row("Number of sub-objects",
        IsDefinition() || IsConnection() ? number(m_aiSubObjects.GetSize()) : CStdString("n.a."));
    row("Token element node (begin)", number(m_iTokenBegin));
    row("Token element node (end)", number(m_iTokenEnd));
    row("Language id", number(m_idLanguage));
    row("User id", number(m_idUser));
    row("Include tree node", number(m_iIncludeNode));
    for (int bit = TORVA_ERR_NO_SYMBOL; bit <= TORVA_ERR_INVALID_ID_VAL; ++bit)
    {
        if (TestBit(bit))
            row(GetErrorLabel(bit), CStdString("true"));
    }
}
