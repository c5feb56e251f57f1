// CTorvaHyperPath: the path of an object in its model, the object ids from
// the root (first) down to the object (last). Linkers collect the paths of
// connections and sort them so that outer scopes come first; a shorter path
// orders before a longer one.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CTorvaModel;

class CTorvaHyperPath
{
public:
    CTorvaHyperPath() = default;
    CTorvaHyperPath(const CTorvaHyperPath& other) = default;
    CTorvaHyperPath& operator=(const CTorvaHyperPath& other) = default;
    virtual ~CTorvaHyperPath();

    // The object and its ancestors, root first; with bScopesOnly only the
    // scope objects among them. -1 gives an empty path. A parent cycle of a
    // damaged model ends the walk after as many steps as the model has slots.
    void Build(int object, const CTorvaModel& model, bool bScopesOnly);
    void SetPath(const CStdArray<int>& ids) { m_aiIds = ids; }
    void Clear() { m_aiIds.RemoveAll(); }
    bool IsEmpty() const noexcept { return m_aiIds.IsEmpty(); }
    int GetCount() const noexcept { return m_aiIds.GetSize(); }
    const CStdArray<int>& GetIds() const noexcept { return m_aiIds; }
    bool Contains(int id) const noexcept;
    // The last id; -1 for an empty path.
    int GetLastId() const noexcept { return m_aiIds.IsEmpty() ? -1 : m_aiIds[m_aiIds.GetSize() - 1]; }
    // "/" and the symbol text of each object, in path order.
    CStdString GetText(const CTorvaModel& model) const;
    // This path is not longer than other and equals its first ids.
    bool IsPrefixOf(const CTorvaHyperPath& other) const noexcept;
    // Removes the prefix from the front; false and unchanged when it is none.
    bool RemovePrefix(const CTorvaHyperPath& prefix);

    bool operator==(const CTorvaHyperPath& other) const noexcept { return Compare(*this, other) == 0; }
    bool operator!=(const CTorvaHyperPath& other) const noexcept { return Compare(*this, other) != 0; }
    bool operator<(const CTorvaHyperPath& other) const noexcept { return Compare(*this, other) < 0; }
    bool operator<=(const CTorvaHyperPath& other) const noexcept { return Compare(*this, other) <= 0; }
    bool operator>(const CTorvaHyperPath& other) const noexcept { return Compare(*this, other) > 0; }
    bool operator>=(const CTorvaHyperPath& other) const noexcept { return Compare(*this, other) >= 0; }
    // Shorter first; equal lengths by the first differing id. -1, 0 or 1.
    static int Compare(const CTorvaHyperPath& a, const CTorvaHyperPath& b) noexcept;

private:
    CStdArray<int> m_aiIds;
};
