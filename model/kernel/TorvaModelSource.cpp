// CTorvaModel: source positions, line descriptions and source letter case.
#include "model/kernel/TorvaModel.h"

#include <cstdlib>

const CRumaTokElm* CTorvaModel::GetToken(int token) const noexcept
{
    return token >= 0 && token < m_tokenStream.GetCount() ? &m_tokenStream.aTokens.GetData()[token] : nullptr;
}

int CTorvaModel::GetSourceOffset(int id) const
{
    const CRumaTokElm* begin = GetToken(GetObjectConst(id).GetTokenBegin());
    return begin != nullptr ? begin->iOffset : -1;
}

int CTorvaModel::GetSourceLength(int id) const
{
    const CTorvaObject& o = GetObjectConst(id);
    if (GetToken(o.GetTokenBegin()) == nullptr || GetToken(o.GetTokenEnd()) == nullptr)
        return 0;
    return m_tokenStream.GetSpanLength(o.GetTokenBegin(), o.GetTokenEnd());
}

CStdString CTorvaModel::GetSourceText(int id) const
{
    const int offset = GetSourceOffset(id);
    const int length = GetSourceLength(id);
    if (offset < 0 || length <= 0)
        return CStdString();
    return m_tokenStream.strText.Mid(offset, length);
}

int CTorvaModel::GetBeginLine(int id) const
{
    const CRumaTokElm* begin = GetToken(GetObjectConst(id).GetTokenBegin());
    return begin != nullptr ? begin->iLine : -1;
}

int CTorvaModel::GetEndLine(int id) const
{
    const CRumaTokElm* end = GetToken(GetObjectConst(id).GetTokenEnd());
    return end != nullptr ? end->iEndLine : -1;
}

CStdString CTorvaModel::GetLineDescription(int object) const
{
    if (object == -1)
        return "an unknown line";
    const int own = GetBeginLine(object);
    if (own != -1)
        return CStdString::StdFormat("line %d", own + 1);
    int x = object;
    // Each round climbs one level; a parent cycle ends after as many rounds
    // as there are slots.
    for (int rounds = GetObjectCount() + 1; rounds > 0; --rounds)
    {
        int before = -1;
        for (int y = x, i = 0; i < 5; ++i)
        {
            y = GetPrecedingObject(y);
            if (y == -1)
                break;
            if (GetBeginLine(y) != -1)
            {
                before = GetBeginLine(y);
                break;
            }
        }
        int after = -1;
        for (int y = x, i = 0; i < 5; ++i)
        {
            y = GetFollowingObject(y);
            if (y == -1)
                break;
            if (GetEndLine(y) != -1)
            {
                after = GetEndLine(y);
                break;
            }
        }
        x = GetParent(x);
        const int ancestor = x == -1 ? -1 : GetBeginLine(x);
        if (x == -1)
            break;
        if (before != -1 && after != -1)
        {
            const int d = std::abs(after - before);
            const int low = before < after ? before : after;
            const int high = before < after ? after : before;
            if (d == 0)
                return CStdString::StdFormat("line %d", before + 1);
            if (d == 1)
                return CStdString::StdFormat("around line %d", low + 1);
            if (d <= 5)
                return CStdString::StdFormat("between line %d and %d", low + 1, high + 1);
            continue;
        }
        if (ancestor != -1)
            return CStdString::StdFormat("around line %d", ancestor + 1);
    }
    return "an unknown line";
}

void CTorvaModel::RestoreSourceCase()
{
    if (m_bCaseSensitive)
        return;
    for (int id = 0; id < GetObjectCount(); ++id)
    {
        CTorvaObject& o = *m_apObjects[id];
        if (o.IsUnused() || !o.IsDeclaration())
            continue;
        const CStdString value = m_valueTable.GetValueText(o.GetValueId());
        const int identifier = o.GetIdentifierId();
        if (!IsValidObjectId(identifier))
            continue;
        const CStdString source = GetSourceText(identifier);
        if (source.IsEmpty() || source.CompareNoCase(value) != 0 || source == value)
            continue;
        const int valueId = m_valueTable.FindOrAddValue(source);
        m_valueTable.SetObjectValue(o, valueId);
        m_valueTable.SetObjectValue(*m_apObjects[identifier], valueId);
        const CStdArray<CTorvaHyperLink> downlinks(o.GetDownlinks());
        for (const CTorvaHyperLink& link : downlinks)
        {
            if (link.IsInModel(m_idModel) && IsValidObjectId(link.GetObjectId()))
                m_valueTable.SetObjectValue(*m_apObjects[link.GetObjectId()], valueId);
        }
    }
}
