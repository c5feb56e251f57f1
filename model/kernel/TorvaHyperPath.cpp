/*
 * Builds an object's root-first id path by climbing its parents, then searches, compares and trims
 * such paths. Only Build and GetText need the model; the rest work on the stored ids. GetText must
 * therefore get the model the ids came from.
 */
#include "model/kernel/TorvaHyperPath.h"

#include "model/kernel/TorvaModel.h"

CTorvaHyperPath::~CTorvaHyperPath() = default;

void CTorvaHyperPath::Build(int object, const CTorvaModel& model, bool bScopesOnly)
{
    m_aiIds.RemoveAll();
    CStdArray<int> upwards;
    int steps = 0;
    // The loop test includes this limit: with 3 slots a parent cycle ends after 5 passes.
    const int maxSteps = model.GetObjectCount() + 1;
    for (int id = object; id != -1 && steps <= maxSteps; ++steps)
    {
        const CTorvaObject& o = model.GetObjectConst(id);
        if (!bScopesOnly || o.IsScope())
            upwards.Add(id);
        // An invalid id reads the scratch object, whose parent is -1.
        id = model.IsValidObjectId(id) ? o.GetParentId() : -1;
    }
    m_aiIds.SetSize(upwards.GetSize());
    // The climb collected the object first, so the copy reverses it: 7, 4, 0 becomes 0, 4, 7.
    for (int i = 0; i < upwards.GetSize(); ++i)
        m_aiIds[i] = upwards[upwards.GetSize() - 1 - i];
}

bool CTorvaHyperPath::Contains(int id) const noexcept
{
    for (int x : m_aiIds)
    {
        if (x == id)
            return true;
    }
    return false;
}

CStdString CTorvaHyperPath::GetText(const CTorvaModel& model) const
{
    CStdString text;
    for (int id : m_aiIds)
    {
        text += "/";
        text += model.GetSymbolText(id);
    }
    return text;
}

bool CTorvaHyperPath::IsPrefixOf(const CTorvaHyperPath& other) const noexcept
{
    // Keeps the loop within other's ids; an empty path is a prefix of every path.
    if (m_aiIds.GetSize() > other.m_aiIds.GetSize())
        return false;
    for (int i = 0; i < m_aiIds.GetSize(); ++i)
    {
        if (m_aiIds.GetData()[i] != other.m_aiIds.GetData()[i])
            return false;
    }
    return true;
}

bool CTorvaHyperPath::RemovePrefix(const CTorvaHyperPath& prefix)
{
    if (!prefix.IsPrefixOf(*this))
        return false;
    m_aiIds.RemoveAt(0, prefix.m_aiIds.GetSize());
    return true;
}

int CTorvaHyperPath::Compare(const CTorvaHyperPath& a, const CTorvaHyperPath& b) noexcept
{
    // Length decides before any id, so the path 9 sorts before 0, 4.
    if (a.m_aiIds.GetSize() != b.m_aiIds.GetSize())
        return a.m_aiIds.GetSize() < b.m_aiIds.GetSize() ? -1 : 1;
    for (int i = 0; i < a.m_aiIds.GetSize(); ++i)
    {
        const int x = a.m_aiIds.GetData()[i];
        const int y = b.m_aiIds.GetData()[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}
