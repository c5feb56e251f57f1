// CTorvaObject: one object of a model.
//
// An object is one node of the tree a language model builds from a source.
// The model owns its objects in an array and everything refers to them by
// object id (the position in that array), never by pointer. An object knows
// its parent and ordered sub-objects, its symbol and value (ids into the
// model's tables), the token range and include file its text comes from, and
// its links: a reference or connection points at the definition it denotes
// (its uplink) and the target keeps one back-link per object linked to it
// (its downlinks). Links carry a model id too, so they cross model borders.
//
// The pairs of a relation are kept in step by one operation each:
// AddSubObject / RemoveSubObject for parent and child, LinkTo / UnlinkFrom
// for uplink and back-link; the symbol and value tables set the symbol and
// value ids together with their user lists.
#pragma once

#include <atomic>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/kernel/TorvaElement.h"
#include "model/kernel/TorvaHyperLink.h"

class CTorvaObject : public CTorvaElement
{
public:
    using CStringArray = CStdArray<CStdString>;

    CTorvaObject() = default;
    CTorvaObject(const CTorvaObject& other) = default;
    CTorvaObject& operator=(const CTorvaObject& other) = default;
    ~CTorvaObject() override;

    // Flags 0, all ids -1, no sub-objects, empty uplink, no downlinks.
    void Clear() override;
    // Object stream: flags, the twelve ids, sub-objects, uplink, downlinks.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

    // ---- ids --------------------------------------------------------------------
    int GetObjectId() const noexcept { return m_idObject; }
    int GetParentId() const noexcept { return m_idParent; }
    int GetExternalId() const noexcept { return m_idExternal; }
    int GetIdentifierId() const noexcept { return m_idIdentifier; }
    int GetLanguageId() const noexcept { return m_idLanguage; }
    int GetModelId() const noexcept { return m_idModel; }
    int GetSymbolId() const noexcept { return m_idSymbol; }
    int GetValueId() const noexcept { return m_idValue; }
    int GetUserId() const noexcept { return m_idUser; }
    int GetTokenBegin() const noexcept { return m_iTokenBegin; }
    int GetTokenEnd() const noexcept { return m_iTokenEnd; }
    int GetIncludeTreeNode() const noexcept { return m_iIncludeNode; }

    void SetObjectId(int id) noexcept { m_idObject = id; }
    // Raw: AddSubObject and RemoveSubObject keep parent and list in step.
    void SetParentId(int id) noexcept { m_idParent = id; }
    void SetExternalId(int id) noexcept { m_idExternal = id; }
    void SetIdentifierId(int id) noexcept { m_idIdentifier = id; }
    void SetLanguageId(int id) noexcept { m_idLanguage = id; }
    void SetModelId(int id) noexcept { m_idModel = id; }
    // Raw: the symbol and value tables set these together with their user
    // lists (CTorvaSymbolTable::SetObjectSymbol, CTorvaValueTable::SetObjectValue).
    void SetSymbolId(int id) noexcept { m_idSymbol = id; }
    void SetValueId(int id) noexcept { m_idValue = id; }
    void SetUserId(int id) noexcept { m_idUser = id; }
    void SetTokenBegin(int token) noexcept { m_iTokenBegin = token; }
    void SetTokenEnd(int token) noexcept { m_iTokenEnd = token; }
    void SetTokenRange(int begin, int end) noexcept
    {
        m_iTokenBegin = begin;
        m_iTokenEnd = end;
    }
    void SetIncludeTreeNode(int node) noexcept { m_iIncludeNode = node; }

    // ---- sub-objects --------------------------------------------------------------
    int GetSubObjectCount() const noexcept { return m_aiSubObjects.GetSize(); }
    // -1 for a position outside the list.
    int GetSubObject(int position) const noexcept
    {
        return position >= 0 && position < m_aiSubObjects.GetSize() ? m_aiSubObjects.GetData()[position] : -1;
    }
    const CStdArray<int>& GetSubObjects() const noexcept { return m_aiSubObjects; }
    // Position of the first entry equal to the id, -1 when absent. A short
    // list is searched from the front. A long one counts its ids (once, when
    // it is first searched): an id it lists once is searched outwards from
    // where the last search ended and on from the front at once, so walking
    // a long list, inserting beside each sub-object found, costs a few steps
    // a sub-object; an id listed more than once (a damaged list) is searched
    // from the front.
    int FindSubObject(int id) const;
    // Inserts the child's id at the position (a negative position or one
    // beyond the count appends) and makes this object its parent. Returns
    // this object's id.
    int AddSubObject(CTorvaObject& child, int position);
    // Removes the first entry equal to the child's id (if any) and sets the
    // child's parent id to -1 in either case.
    void RemoveSubObject(CTorvaObject& child);
    // Raw list edits for the model's own bookkeeping (parent ids untouched).
    void InsertSubObjectId(int position, int id);
    void RemoveSubObjectAt(int position);
    // Exchanges the entries at the two positions (both in the list); the
    // next search starts at the first.
    void ExchangeSubObjectsAt(int i, int j);
    // Removes, in one pass, every entry whose id the mark (indexed by id)
    // is set for.
    void RemoveMarkedSubObjects(const std::vector<char>& marked);
    void RemoveAllSubObjects();
    void SetSubObjects(const CStdArray<int>& ids);

    // ---- links ----------------------------------------------------------------------
    bool HasUplink() const noexcept { return !m_uplink.IsEmpty(); }
    int GetUplinkObjectId() const noexcept { return m_uplink.GetObjectId(); }
    bool IsLinkedConnection() const noexcept { return IsConnection() && HasUplink(); }
    bool IsLinkedReference() const noexcept { return IsReference() && HasUplink(); }
    const CTorvaHyperLink& GetUplink() const noexcept { return m_uplink; }
    const CStdArray<CTorvaHyperLink>& GetDownlinks() const noexcept { return m_aDownlinks; }
    int GetDownlinkCount() const noexcept { return m_aDownlinks.GetSize(); }
    // Raw: sets the uplink record without touching any target; for records
    // copied from another model and for link results applied wholesale.
    void SetUplink(const CTorvaHyperLink& link) { m_uplink = link; }
    void ResetUplink() { m_uplink.Reset(); }
    // Raw: replaces every downlink.
    void SetDownlinks(const CStdArray<CTorvaHyperLink>& links) { m_aDownlinks = links; }
    // Gives every link (uplink and downlinks) that carries model id idOld
    // the model id idNew.
    void ReplaceLinkModelId(int idOld, int idNew);
    // Gives every link that names a model of the map (index: the old id)
    // the map's id for it; links of other models and of this one (-1) stay.
    void RenumberLinkModelIds(const std::vector<int>& newIds);

    // Links this object to the target: a previous uplink is dropped together
    // with this object's back-link on the target (on the target only: an
    // earlier, different target cannot be reached from here and is the
    // model's business, CTorvaModel::LinkObject); then the uplink names the
    // target and the target gets a back-link to this object.
    void LinkTo(CTorvaObject& target);
    // Empties the uplink and deletes the first back-link of the target that
    // names this object.
    void UnlinkFrom(CTorvaObject& target);
    // Downlinks whose stored flags are not those of a compound reference.
    int CountDirectReferences() const noexcept;
    // Object ids of the downlinks, in order; the list is emptied first.
    void GetDownlinkObjectIds(CStdArray<int>& ids) const;
    // The same for a connection (else empty), non-empty links only.
    void GetConnectionDownlinkIds(CStdArray<int>& ids) const;
    // The same for a declaration (else empty), non-empty links only.
    void GetDeclarationDownlinkIds(CStdArray<int>& ids) const;

    // ---- deletion ---------------------------------------------------------------------
    // Turns the object into a deleted slot: flags = unused only; external id,
    // identifier id, tokens and include node -1. Everything else stays; the
    // model removes it from its parent, tables and links itself.
    void MarkUnused();

    // ---- texts --------------------------------------------------------------------------
    // One-line notation for dumps: "#" for a declaration, the symbol text
    // ("<empty>" without symbol), the kind mark, ":" for a scope, the value.
    CStdString GetNotationText(const CStdString& symbolText, const CStdString& valueText) const;
    // Label and value rows of the property view; both lists emptied first.
    void GetProperties(CStringArray& labels, CStringArray& values, const CStdString& symbolText) const;

private:
    // A list this long counts its ids when it is searched (m_counts).
    static constexpr int kCountedLength = 32;
    // The counts of the list's ids, made when there are none.
    const std::unordered_map<int, int>& SubObjectCounts() const;
    // Counts made follow an entry added or removed; a list that falls below
    // half the length drops them.
    void CountAdded(int id);
    void CountRemoved(int id);
    // The position of an id the list names once, searched from the hint.
    int FindOnlyEntry(int id) const noexcept;

    int m_idObject = -1;
    int m_idParent = -1;
    int m_idExternal = -1;
    int m_idIdentifier = -1;
    int m_idLanguage = -1;
    int m_idModel = -1;
    int m_idSymbol = -1;
    int m_idValue = -1;
    int m_idUser = -1;
    int m_iTokenBegin = -1;
    int m_iTokenEnd = -1;
    int m_iIncludeNode = -1;
    // Where the sub-object list was last searched or inserted into: the
    // search's start. Only a hint, read and written by readers too, so an
    // atomic one; a copy takes it over. It fills the gap before the list.
    struct SSearchHint
    {
        std::atomic<int> position{0};
        SSearchHint() = default;
        SSearchHint(const SSearchHint& other) noexcept : position(other.Get()) {}
        SSearchHint& operator=(const SSearchHint& other) noexcept
        {
            Set(other.Get());
            return *this;
        }
        int Get() const noexcept { return position.load(std::memory_order_relaxed); }
        void Set(int value) noexcept { position.store(value, std::memory_order_relaxed); }
    };
    mutable SSearchHint m_searchHint;
    // Capacity of the sub-object list's first block.
    static constexpr int kFirstSubObjectBlock = 4;
    CStdArray<int> m_aiSubObjects;
    CTorvaHyperLink m_uplink;
    CStdArray<CTorvaHyperLink> m_aDownlinks;
    // How many entries name each id: made by the first search of a long
    // list (kCountedLength entries or more) and kept up by the edits after
    // it, so that only an id named once is searched from the hint. A search
    // is a reader's, so the counts are published atomically (a reader that
    // made them in vain drops its own); the edits are a writer's alone. A
    // copy makes its own when it is searched.
    class CSubObjectCounts
    {
    public:
        using CMap = std::unordered_map<int, int>;
        CSubObjectCounts() = default;
        CSubObjectCounts(const CSubObjectCounts&) noexcept {}
        CSubObjectCounts& operator=(const CSubObjectCounts& other) noexcept
        {
            if (this != &other)
                Reset();
            return *this;
        }
        ~CSubObjectCounts() { Reset(); }
        CMap* Get() const noexcept { return m_pMap.load(std::memory_order_acquire); }
        // The counts given, or those another reader published first.
        const CMap& Publish(std::unique_ptr<CMap> pMap) const noexcept;
        void Reset() noexcept { delete m_pMap.exchange(nullptr, std::memory_order_acq_rel); }

    private:
        mutable std::atomic<CMap*> m_pMap{nullptr};
    };
    CSubObjectCounts m_counts;
};
