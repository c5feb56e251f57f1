// CDbModulePropagation: the transfer update, the carrier hierarchy, the
// memory map and its passes, the memory elements, groups and their rows.
#include "database/DbModulePropagation.h"

#include "database/DbFieldPtrArray.h"
#include "database/DbLoader.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

constexpr int TABLE_BUFFER = 1000000;
// Addresses and lengths count in bits here, and the memory map keeps one bit per address, so this
// divisor turns a map position into a byte index.
constexpr int BITS_PER_BYTE = 8;

// The DataTransfer columns in table order.
enum : int
{
    // The enumerators are used directly as column numbers when the table is read and written, so
    // their order must match the table. DT_COLUMNS has to stay last because it is the count that
    // sizes the loops and the field arrays.
    DT_SRC_ID,
    DT_DT_ID,
    DT_OBJ_ID,
    DT_OBJ_ID_FROM,
    DT_OBJ_ID_TO,
    DT_SRC_ID_FROM,
    DT_SRC_ID_TO,
    DT_ADDR_FROM,
    DT_ADDR_TO,
    DT_LEN_FROM,
    DT_LEN_TO,
    DT_TYPE,
    DT_COLUMNS
};

// Columns are named "Fld_" and the schema's name.
int ColumnOf(CDbTable& table, const char* pszName)
{
    // The result is passed on unchecked; ReadCarriers treats -1 as a missing column and stops
    // there.
    return table.FindColumn(CStdString("Fld_") + pszName);
}

} // namespace

// Without propagation the run ends after completing the transfers and writing the carrier
// hierarchy. With it, the same update prepares the logical fields and the transfer list instead,
// and the map is then built, propagated, cut into elements and written out. The steps depend on
// each other in that order through the member vectors.
void CDbModulePropagation::Run(CDbLoader* pLoader, bool bPropagation)
{
    m_pLoader = pLoader;
    if (m_pLoader == nullptr)
        return;
    if (!UpdateDataTransfers(bPropagation))
    {
        Store().Warning("%s", "Update data transfers failed!");
        return;
    }
    if (!bPropagation)
        return;
    Store().Notify("%s", "Start propagation (this may take several minutes)...");
    // A cancel request is looked at only between the steps, so a step that has begun runs to its
    // end. Once Propagate has returned and no cancel is seen, cutting and writing are done
    // together.
    const auto running = [] { return !Store().IsCancelRequested(); };
    if (running() && BuildMemoryMap() && running() && Propagate() && running())
    {
        CutElements();
        WriteElementsAndGroups();
    }
    // Assigning a fresh vector gives the map's storage back, which clear() would not do as it
    // keeps the capacity. This also covers the ways out on which WriteElementsAndGroups did not
    // release it.
    m_map = std::vector<std::uint8_t>();
    Store().Notify("%s", "Propagation finished.");
}

// ---- the transfer update -----------------------------------------------------------------------

bool CDbModulePropagation::ReadCarriers()
{
    CDbTable& table = m_pLoader->GetTable(DBT_DATA_CARRIERS);
    table.Close();
    const char* const columns[] = {"DcId",   "DcIdBase",  "SrcId",     "AddrAbs", "AddrEnd",
                                   "Length", "LengthLog", "ArraySize", "ObjId",   "Name"};
    CStdArray<int> selection;
    for (const char* pszName : columns)
        selection.Add(ColumnOf(table, pszName));
    // One missing column is enough to give up, since the row callback relies on all ten fields
    // being there in exactly this order.
    if (std::find(selection.begin(), selection.end(), -1) != selection.end())
    {
        Store().Error("Cannot read '%s'", table.GetPath().GetHostText().GetString());
        return false;
    }
    // Row by row: the fields of every carrier of the portfolio, held all at
    // once, took several times the carriers' own memory.
    m_carriers.clear();
    // A negative count is raised to 0 first; converted to size_t as it stands, it would ask for an
    // enormous reservation.
    m_carriers.reserve(static_cast<std::size_t>(std::max(m_pLoader->GetDataCarrierCount(), 0)));
    const bool bRead = table.ReadEachRow(selection, [this](const CDbField* f) {
        // The carrier is filled by position, so the column list above, these indexes and the
        // member order of SCarrier must be changed together.
        m_carriers.push_back(SCarrier{f[0].GetInt(), f[1].GetInt(), f[2].GetInt(), f[3].GetInt(), f[4].GetInt(),
                                      f[5].GetInt(), f[6].GetInt(), f[7].GetInt(), f[8].GetInt(), f[9].GetString()});
    });
    if (!bRead)
    {
        // Rows read before the failure are dropped, so that no later step can work on a partial
        // set of carriers.
        m_carriers.clear();
        Store().Error("Cannot read '%s'", table.GetPath().GetHostText().GetString());
        return false;
    }
    return true;
}

bool CDbModulePropagation::ReadTransfers(std::vector<SFullTransfer>& out)
{
    CDbTable& table = m_pLoader->GetTable(DBT_DATA_TRANSFER);
    table.Close();
    CStdArray<int> selection;
    for (int c = 0; c < DT_COLUMNS; ++c)
        selection.Add(c);
    CDbFieldPtrArray rows;
    if (!table.ReadRows(rows, selection, -1))
    {
        Store().Error("Cannot read '%s'", table.GetPath().GetHostText().GetString());
        return false;
    }
    out.resize(static_cast<std::size_t>(rows.GetRowCount()));
    for (int r = 0; r < rows.GetRowCount(); ++r)
        for (int c = 0; c < DT_COLUMNS; ++c)
            out[r].v[c] = rows.GetRow(r)[c].GetInt();
    return true;
}

// Each side of a transfer takes the place of its object's carrier (the
// first one of the object in object order).
void CDbModulePropagation::CompleteTransfers(std::vector<SFullTransfer>& rows)
{
    // The stable sort keeps carriers of one object in table order, which decides which of them is
    // the first. The new order stays in m_carriers and also sets the order in which BuildMemoryMap
    // numbers its blocks.
    std::stable_sort(m_carriers.begin(), m_carriers.end(),
                     [](const SCarrier& a, const SCarrier& b) { return a.idObject < b.idObject; });
    std::unordered_map<int, const SCarrier*> byObject;
    for (const SCarrier& c : m_carriers)
        byObject.emplace(c.idObject, &c);
    const int sides[2][4] = {{DT_OBJ_ID_FROM, DT_SRC_ID_FROM, DT_ADDR_FROM, DT_LEN_FROM},
                             {DT_OBJ_ID_TO, DT_SRC_ID_TO, DT_ADDR_TO, DT_LEN_TO}};
    for (SFullTransfer& row : rows)
        for (const auto& side : sides)
            if (auto it = byObject.find(row.v[side[0]]); it != byObject.end())
            {
                row.v[side[1]] = it->second->idSource;
                row.v[side[2]] = it->second->iAddress;
                row.v[side[3]] = it->second->nLength;
            }
}

bool CDbModulePropagation::RewriteTransfers(const std::vector<SFullTransfer>& rows)
{
    CDbTable& table = m_pLoader->GetTable(DBT_DATA_TRANSFER);
    // Opening with "wb" discards the old content, so all rows must have been read into memory
    // before this point.
    if (!table.Open(TABLE_BUFFER, "wb"))
    {
        Store().Error("Cannot read '%s'", table.GetPath().GetHostText().GetString());
        return false;
    }
    for (const SFullTransfer& row : rows)
    {
        CDbField fields[DT_COLUMNS];
        const CDbField* pointers[DT_COLUMNS];
        for (int c = 0; c < DT_COLUMNS; ++c)
        {
            fields[c].SetInt(row.v[c]);
            pointers[c] = &fields[c];
        }
        m_pLoader->PutRow(DBT_DATA_TRANSFER, pointers, DT_COLUMNS);
    }
    table.Close();
    return true;
}

bool CDbModulePropagation::UpdateDataTransfers(bool bPropagation)
{
    if (!ReadCarriers())
        return false;
    // Having no carriers is not a failure of the update. In a propagation run BuildMemoryMap
    // reports it and ends the work.
    if (m_carriers.empty())
    {
        if (!bPropagation)
            Store().Notify("%s", "Data carriers table is empty.");
        return true;
    }
    if (bPropagation)
        CollectLogicalFields();
    std::vector<SFullTransfer> rows;
    if (!ReadTransfers(rows))
        return false;
    // With no rows there is nothing to complete, so the table is left as it is and no transfers
    // are added.
    if (bPropagation && rows.empty())
        return true;
    CompleteTransfers(rows);
    if (!RewriteTransfers(rows))
        return false;
    if (!bPropagation)
        WriteHierarchy();
    else
        BuildTransferList(rows);
    return true;
}

// Every carrier with itself, its equal twins and every carrier of its
// source that lies inside it.
void CDbModulePropagation::WriteHierarchy()
{
    // The carriers in that order by reference: a copy of them, names and
    // all, would double their memory.
    std::vector<const SCarrier*> sorted;
    sorted.reserve(m_carriers.size());
    for (const SCarrier& c : m_carriers)
        sorted.push_back(&c);
    // Longer carriers come first at equal addresses, so whatever lies inside a carrier follows it
    // directly, and equal twins stand side by side. The scan below can therefore run forward and
    // stop at the first carrier that starts beyond the outer one.
    std::sort(sorted.begin(), sorted.end(), [](const SCarrier* a, const SCarrier* b) {
        if (a->idSource != b->idSource)
            return a->idSource < b->idSource;
        return a->iAddress != b->iAddress ? a->iAddress < b->iAddress : a->nLength > b->nLength;
    });
    const auto same = [](const SCarrier& a, const SCarrier& b) {
        return a.idSource == b.idSource && a.iAddress == b.iAddress && a.nLength == b.nLength;
    };
    for (std::size_t g = 0; g < sorted.size(); ++g)
    {
        const SCarrier& outer = *sorted[g];
        if (outer.iAddress < 0 || outer.nLength <= 0)
            continue;
        // Stepping back to the first twin lets each twin list all the others as well. For A (0,
        // length 80), its twin B and C (0, length 32), A and B each get rows for A, B and C, while
        // C gets only itself.
        std::size_t p = g;
        while (p > 0 && same(*sorted[p - 1], outer))
            --p;
        const long long nEnd = static_cast<long long>(outer.iAddress) + outer.nLength;
        for (; p < sorted.size() && sorted[p]->idSource == outer.idSource && sorted[p]->iAddress < nEnd; ++p)
            if (static_cast<long long>(sorted[p]->iAddress) + sorted[p]->nLength <= nEnd)
                m_pLoader->Row(DBT_DATA_CARRIER_HIERARCHY, CDbField(outer.idCarrier), CDbField(outer.idObject),
                               CDbField(sorted[p]->idCarrier), CDbField(sorted[p]->idObject));
    }
    m_pLoader->GetTable(DBT_DATA_CARRIER_HIERARCHY).Close();
}

// ---- the transfers of the propagation ----------------------------------------------------------

// A leaf whose storage length differs from its logical length times its
// occurrences.
void CDbModulePropagation::CollectLogicalFields()
{
    std::vector<int> bases;
    for (const SCarrier& c : m_carriers)
        bases.push_back(c.idBase);
    std::sort(bases.begin(), bases.end());
    // A carrier whose id is some other carrier's base is not a leaf and is passed over. Of the
    // leaves, one with 10 occurrences of logical length 8 and a length of 80 is left out, while
    // one with 1 occurrence, logical length 9 and length 16 is collected because 9 differs from
    // 16. The product is taken in 64 bits so that it cannot overflow.
    for (const SCarrier& c : m_carriers)
        if (!std::binary_search(bases.begin(), bases.end(), c.idCarrier) &&
            static_cast<long long>(c.nArraySize) * c.nLengthLog != c.nLength)
            m_fields.push_back(SField{c.idSource, c.iAddress, c.nLength});
    // Both the binary search in BuildTransferList and the forward stepping in IsBlocked rely on
    // this order.
    std::sort(m_fields.begin(), m_fields.end(), [](const SField& a, const SField& b) {
        if (a.idSource != b.idSource)
            return a.idSource < b.idSource;
        return a.iAddress != b.iAddress ? a.iAddress < b.iAddress : a.nLength < b.nLength;
    });
}

void CDbModulePropagation::BuildTransferList(const std::vector<SFullTransfer>& rows)
{
    const int firstNine[] = {DT_SRC_ID_FROM, DT_ADDR_FROM, DT_LEN_FROM, DT_SRC_ID_TO, DT_ADDR_TO,
                             DT_LEN_TO,      DT_OBJ_ID,    DT_SRC_ID,   DT_DT_ID};
    for (const SFullTransfer& row : rows)
    {
        // A transfer takes part only when both places and its ids are known; a single -1 among the
        // nine columns excludes it.
        if (row.v[DT_TYPE] == UNPROPAGATED_TRANSFER_TYPE ||
            std::any_of(std::begin(firstNine), std::end(firstNine), [&row](int c) { return row.v[c] == -1; }))
            continue;
        m_transfers.push_back(STransfer{row.v[DT_SRC_ID_FROM], row.v[DT_ADDR_FROM], row.v[DT_LEN_FROM],
                                        row.v[DT_SRC_ID_TO], row.v[DT_ADDR_TO], row.v[DT_LEN_TO], row.v[DT_OBJ_ID]});
    }
    // A side's logical field: the first field from the side's start on, when
    // the side covers it whole.
    const auto fieldAt = [this](int idSource, int iAddress, int nLength) {
        // The search finds the first field of the source at or after the side's start. For a side
        // at 100 with length 40, a field at 110 with length 20 ends at 130, within 140, and its
        // index is returned; with length 40 it would end at 150 and the result is -1. Only this
        // first field is tested, as IsBlocked moves on to later ones.
        auto it =
            std::lower_bound(m_fields.begin(), m_fields.end(), std::make_pair(idSource, iAddress),
                             [](const SField& f, const std::pair<int, int>& key) {
                                 return f.idSource != key.first ? f.idSource < key.first : f.iAddress < key.second;
                             });
        if (it == m_fields.end() || it->idSource != idSource)
            return -1;
        const long long nEnd = static_cast<long long>(iAddress) + nLength;
        return nEnd >= static_cast<long long>(it->iAddress) + it->nLength ? static_cast<int>(it - m_fields.begin())
                                                                          : -1;
    };
    for (STransfer& t : m_transfers)
    {
        t.iFromField = fieldAt(t.idFromSource, t.iFromAddress, t.nFromLength);
        t.iToField = fieldAt(t.idToSource, t.iToAddress, t.nToLength);
    }
}

// ---- the memory map ----------------------------------------------------------------------------

bool CDbModulePropagation::BuildMemoryMap()
{
    if (m_carriers.empty())
    {
        Store().Error("%s", "No datacarriers found to propagate.");
        return false;
    }
    int idMax = -1;
    for (const SCarrier& c : m_carriers)
        idMax = std::max(idMax, c.idSource);
    // This table leads from a source id to its block number, with -1 for a source that has no
    // carrier. Blocks are numbered as their sources first appear, so m_sourceOfBlock, sizes and
    // m_blockStart all share the same index.
    m_blockOfSource.assign(static_cast<std::size_t>(idMax + 1), -1);
    std::vector<long long> sizes;
    for (const SCarrier& c : m_carriers)
    {
        if (c.idSource < 0)
            continue;
        int& block = m_blockOfSource[c.idSource];
        if (block < 0)
        {
            block = static_cast<int>(sizes.size());
            sizes.push_back(0);
            m_sourceOfBlock.push_back(c.idSource);
        }
        // A block reaches as far as the furthest carrier end of its source, whatever order the
        // carriers come in.
        sizes[block] = std::max(sizes[block], static_cast<long long>(c.iAddress) + c.nLength);
    }
    long long nBits = 0;
    for (long long size : sizes)
    {
        // Blocks follow each other without padding, so a block may begin in the middle of a byte.
        // Sizes of 100 and 64 bits give starts of 0 and 100 and a total of 164.
        m_blockStart.push_back(nBits);
        nBits += std::max(0LL, size);
    }
    try
    {
        // The bits are rounded up to bytes and one byte is added, because the end boundary of the
        // last block lies one bit past its content. With 160 bits that boundary is bit 160 in byte
        // 20, which needs the 21st byte.
        m_map.assign(static_cast<std::size_t>(1 + (nBits + BITS_PER_BYTE - 1) / BITS_PER_BYTE), 0);
    }
    catch (const std::bad_alloc&)
    {
        Store().Error("%s", "Can't reserve memory for memory map.");
        return false;
    }
    // Each carrier marks its first bit and the bit after its last one. Where a block ends, that
    // second mark is also the first bit of the next block.
    for (const SCarrier& c : m_carriers)
        for (long long offset : {static_cast<long long>(c.iAddress), static_cast<long long>(c.iAddress) + c.nLength})
            if (const long long i = c.idSource >= 0 ? MapPosition(c.idSource, offset) : -1; i >= 0)
                SetBit(i);
    // The boundaries of a table's first occurrence hold in every occurrence.
    for (const SCarrier& c : m_carriers)
    {
        if (c.nArraySize <= 1 || c.idSource < 0)
            continue;
        // The length spans the whole table, so v is the size of one occurrence in bytes: 800 bits
        // over 10 occurrences give 10. The copy works on whole bytes, which is why a table
        // starting inside a byte, or with occurrences shorter than a byte, is passed over.
        const long long v = c.nLength / (static_cast<long long>(c.nArraySize) * BITS_PER_BYTE);
        const long long i = MapPosition(c.idSource, c.iAddress);
        if (i < 0 || i % BITS_PER_BYTE != 0 || v <= 0)
            continue;
        const std::size_t first = static_cast<std::size_t>(i / BITS_PER_BYTE);
        // The bound keeps the last byte of occurrence k inside the map. Source and target cannot
        // overlap, since each target starts at least v bytes further on.
        for (int k = 1; k < c.nArraySize && first + static_cast<std::size_t>((k + 1) * v) <= m_map.size(); ++k)
            std::copy_n(m_map.begin() + static_cast<long long>(first), v,
                        m_map.begin() + static_cast<long long>(first) + k * v);
    }
    return true;
}

long long CDbModulePropagation::MapPosition(int idSource, long long nOffset) const
{
    // The result is a bit index into m_map, or -1 after logging, and callers must test for it. As
    // the check uses the map's size, positions can be computed only while the map exists; once it
    // is released every call fails.
    if (idSource < 0 || idSource >= static_cast<int>(m_blockOfSource.size()))
    {
        Store().Error("%s", "Incorrect model id");
        return -1;
    }
    const int block = m_blockOfSource[idSource];
    if (block < 0 || block >= static_cast<int>(m_blockStart.size()))
    {
        Store().Error("Incorrect new model id %d -> %d", idSource, block);
        return -1;
    }
    const long long i = m_blockStart[block] + nOffset;
    if (nOffset < 0 || i / BITS_PER_BYTE >= static_cast<long long>(m_map.size()))
    {
        Store().Error("Too many bytes: %lld, %d, %d, %lld, %lld, %lld", i / BITS_PER_BYTE, idSource, block,
                      m_blockStart[block] / BITS_PER_BYTE, m_blockStart[block] % BITS_PER_BYTE, nOffset);
        return -1;
    }
    return i;
}

// ---- the passes --------------------------------------------------------------------------------

// True when the address lies in the side's logical field; the field moves
// on to the next one in sorted order once the address passes its end.
bool CDbModulePropagation::IsBlocked(int idSource, long long iAddress, int& iField) const
{
    // The caller's index is moved in place, so calls for one side must come with rising addresses.
    // With fields at 110 to 130 and 140 to 150, address 129 is blocked, 130 moves the index to the
    // second field, and 135 is free. A negative index blocks nothing.
    while (iField >= 0 && iField < static_cast<int>(m_fields.size()) && m_fields[iField].idSource == idSource &&
           iAddress >= static_cast<long long>(m_fields[iField].iAddress) + m_fields[iField].nLength)
        ++iField;
    if (iField < 0 || iField >= static_cast<int>(m_fields.size()))
        return false;
    const SField& f = m_fields[iField];
    return f.idSource == idSource && iAddress >= f.iAddress &&
           iAddress < static_cast<long long>(f.iAddress) + f.nLength;
}

int CDbModulePropagation::PropagateTransfer(const STransfer& t)
{
    const long long f0 = MapPosition(t.idFromSource, t.iFromAddress);
    const long long t0 = MapPosition(t.idToSource, t.iToAddress);
    if (f0 < 0 || t0 < 0)
        return 0;
    const long long n = std::min(t.nFromLength, t.nToLength);
    const long long nBits = static_cast<long long>(m_map.size()) * BITS_PER_BYTE;
    // The indexes are copied because IsBlocked advances them; the transfer keeps its starting
    // fields for the next pass.
    int iFromField = t.iFromField, iToField = t.iToField;
    int nChanges = 0;
    for (long long k = 0; k < n && f0 + k < nBits && t0 + k < nBits;)
    {
        const bool bFromBlocked = IsBlocked(t.idFromSource, t.iFromAddress + k, iFromField);
        const bool bToBlocked = IsBlocked(t.idToSource, t.iToAddress + k, iToField);
        const long long f = f0 + k, to = t0 + k;
        // When both positions are at the start of a byte and at least 8 bits remain, a whole byte
        // is joined at once. Bytes 0x80 and 0x01 both become 0x81. A blocked side is not written,
        // yet its own boundaries still reach the other side.
        if (f % BITS_PER_BYTE == 0 && to % BITS_PER_BYTE == 0 && n - k >= BITS_PER_BYTE)
        {
            std::uint8_t& a = m_map[static_cast<std::size_t>(f / BITS_PER_BYTE)];
            std::uint8_t& b = m_map[static_cast<std::size_t>(to / BITS_PER_BYTE)];
            const auto both = static_cast<std::uint8_t>(a | b);
            bool bWritten = false;
            if (a != both && !bFromBlocked)
                a = both, bWritten = true;
            if (b != both && !bToBlocked)
                b = both, bWritten = true;
            // A byte step counts as one change however many bits it sets; the caller asks only
            // whether the count is above zero.
            nChanges += bWritten ? 1 : 0;
            k += BITS_PER_BYTE;
            continue;
        }
        // Boundaries travel both ways, from source to target and back. Bits are only ever set
        // here, never cleared, so repeated passes settle.
        if (Bit(f) && !Bit(to) && !bToBlocked)
            SetBit(to), ++nChanges;
        else if (!Bit(f) && Bit(to) && !bFromBlocked)
            SetBit(f), ++nChanges;
        ++k;
    }
    return nChanges;
}

bool CDbModulePropagation::Propagate()
{
    if (m_transfers.empty())
    {
        m_map = std::vector<std::uint8_t>();
        Store().Error("%s", "There're no statement to propagate");
        return false;
    }
    bool bChanged = true;
    for (m_nPasses = 0; bChanged && m_nPasses < MAX_PASSES; ++m_nPasses)
    {
        bChanged = false;
        // The call stands to the left of the || so that it is made for every transfer, even after
        // a change has been seen. Further passes are needed because a boundary set by a late
        // transfer may have to travel on through an earlier one.
        for (const STransfer& t : m_transfers)
            bChanged = PropagateTransfer(t) > 0 || bChanged;
    }
    if (bChanged)
        Store().Notify("%s", "Reached maximum number of propagation runs!");
    return true;
}

// ---- memory elements and groups ----------------------------------------------------------------

// Every boundary ends the element that began at the boundary before it.
void CDbModulePropagation::CutElements()
{
    const long long nBits = static_cast<long long>(m_map.size()) * BITS_PER_BYTE;
    long long s = 0;
    for (long long e = 1; e < nBits; ++e)
    {
        if (e % BITS_PER_BYTE == 0 && m_map[static_cast<std::size_t>(e / BITS_PER_BYTE)] == 0)
        {
            // An empty byte is skipped whole: at e = 16 this gives 23, and the loop's own
            // increment goes on to 24.
            e += BITS_PER_BYTE - 1;
            continue;
        }
        if (!Bit(e))
            continue;
        // The block of s is the last one that starts at or before it. With starts 0 and 100, s =
        // 99 belongs to block 0 and s = 100 to block 1 at address 0.
        const auto it = std::upper_bound(m_blockStart.begin(), m_blockStart.end(), s);
        const int block = static_cast<int>(it - m_blockStart.begin()) - 1;
        // The element's place in this vector becomes its id in the tables, so m_elements must not
        // be reordered afterwards.
        if (block >= 0)
            m_elements.push_back(SElement{s, m_sourceOfBlock[block], static_cast<int>(s - m_blockStart[block]),
                                          static_cast<int>(e - s)});
        s = e;
    }
}

CStdString CDbModulePropagation::FormatElementName(const SCarrier* pCarrier, int nOffset, int nLength)
{
    CStdString name;
    if (pCarrier == nullptr)
        return name;
    if (nOffset == 0 && pCarrier->nLength == nLength)
        return CStdString(pCarrier->strName.c_str());
    // The numbers are in bytes, with leftover bits after the point. At offset 16, a length of 32
    // gives "(2:4)" and a length of 12 gives "(2:1.4)".
    if (nLength % BITS_PER_BYTE == 0)
        name.Format("%s (%d:%d)", pCarrier->strName.c_str(), nOffset / BITS_PER_BYTE, nLength / BITS_PER_BYTE);
    else
        name.Format("%s (%d:%d.%d)", pCarrier->strName.c_str(), nOffset / BITS_PER_BYTE, nLength / BITS_PER_BYTE,
                    nLength % BITS_PER_BYTE);
    return name;
}

// The carrier of the element's source that begins at or before it and ends
// after its start, at the smallest offset (the shortest on a tie).
const CDbModulePropagation::SCarrier* CDbModulePropagation::HoldingCarrier(const SElement& e,
                                                                           const std::vector<const SCarrier*>& carriers,
                                                                           std::size_t& iStart) const
{
    // The start index is shared between calls and only moves forward, so elements must come in
    // ascending source order. It stays at the source's first carrier, because a long carrier near
    // the front can still hold a later element.
    while (iStart < carriers.size() && carriers[iStart]->idSource < e.idSource)
        ++iStart;
    const SCarrier* pBest = nullptr;
    for (std::size_t i = iStart;
         i < carriers.size() && carriers[i]->idSource == e.idSource && carriers[i]->iAddress <= e.iAddress; ++i)
        if (carriers[i]->iEnd > e.iAddress && (pBest == nullptr || carriers[i]->iAddress > pBest->iAddress))
            pBest = carriers[i];
    return pBest;
}

bool CDbModulePropagation::WriteElementsAndGroups()
{
    // Relations: boundaries a transfer moves onto each other.
    std::vector<SRelation> relations;
    for (const STransfer& t : m_transfers)
    {
        const long long f0 = MapPosition(t.idFromSource, t.iFromAddress);
        const long long t0 = MapPosition(t.idToSource, t.iToAddress);
        const long long nBits = static_cast<long long>(m_map.size()) * BITS_PER_BYTE;
        for (long long k = 0;
             f0 >= 0 && t0 >= 0 && k < std::min(t.nFromLength, t.nToLength) && f0 + k < nBits && t0 + k < nBits; ++k)
            if (Bit(f0 + k) && Bit(t0 + k))
                relations.push_back(SRelation{f0 + k, t0 + k, t.idObject});
    }
    // The map is no longer needed once the relations are collected, and releasing it here makes
    // room for the tables built below.
    m_map = std::vector<std::uint8_t>();
    if (relations.empty())
    {
        Store().Warning("%s", "There're no propagation group relations!");
        return false;
    }
    // Position ids: the from positions in ascending order, then the other
    // to positions; a group is the smallest id connected to an id.
    std::map<long long, int> ids;
    for (const SRelation& r : relations)
        ids.emplace(r.iFrom, 0);
    int nIds = 0;
    // The map iterates in ascending position, so the numbering follows the positions rather than
    // the order of the transfers.
    for (auto& [pos, id] : ids)
        id = nIds++;
    std::vector<long long> tos;
    for (const SRelation& r : relations)
        if (ids.find(r.iTo) == ids.end())
            tos.push_back(r.iTo);
    std::sort(tos.begin(), tos.end());
    // Duplicates must go before numbering, since nIds++ would use up an id even when emplace finds
    // the position already present.
    tos.erase(std::unique(tos.begin(), tos.end()), tos.end());
    for (long long pos : tos)
        ids.emplace(pos, nIds++);
    std::vector<int> parent(static_cast<std::size_t>(nIds));
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&parent](int x) {
        // Each step also shortens the path to the root, which keeps later searches quick.
        while (parent[x] != x)
            x = parent[x] = parent[parent[x]];
        return x;
    };
    for (const SRelation& r : relations)
    {
        const int a = root(ids[r.iFrom]), b = root(ids[r.iTo]);
        // Hanging the larger root under the smaller keeps the smallest id as the group. With
        // relations 0 to 100 and 100 to 200 the ids are 0, 1 and 2; the first joins 1 to 0, the
        // second joins 2 to 0, and all three share group 0.
        parent[std::max(a, b)] = std::min(a, b);
    }
    // Elements take the group of their start; the others a group each.
    const int nMappings = nIds;
    // These numbers start above every position id, so an element without a relation cannot fall
    // into a connected group.
    int idNext = nMappings + 1;
    std::map<int, int> occurrences;
    for (SElement& e : m_elements)
    {
        const auto it = ids.find(e.iStart);
        e.idGroup = it != ids.end() ? root(it->second) : idNext++;
        ++occurrences[e.idGroup];
    }
    for (const auto& [idGroup, n] : occurrences)
        m_pLoader->Row(DBT_MEMORY_GROUPS, CDbField(idGroup), CDbField(n));
    // Transfers between elements.
    std::unordered_map<long long, int> elementAt;
    for (int i = 0; i < static_cast<int>(m_elements.size()); ++i)
        elementAt.emplace(m_elements[i].iStart, i);
    const auto memId = [&elementAt](long long pos) {
        const auto it = elementAt.find(pos);
        // A position at which no element starts is written as -1.
        return it == elementAt.end() ? -1 : it->second;
    };
    for (const SRelation& r : relations)
        m_pLoader->Row(DBT_DATA_TRANSFER_EXT, CDbField(memId(r.iFrom)), CDbField(memId(r.iTo)), CDbField(r.idObject));
    // Elements with their carriers, and the carriers' elements.
    std::vector<const SCarrier*> carriers;
    for (const SCarrier& c : m_carriers)
        carriers.push_back(&c);
    std::sort(carriers.begin(), carriers.end(), [](const SCarrier* a, const SCarrier* b) {
        if (a->idSource != b->idSource)
            return a->idSource < b->idSource;
        return a->iAddress != b->iAddress ? a->iAddress < b->iAddress : a->nLength < b->nLength;
    });
    // Sorting indexes instead of the elements leaves the ids already written with the transfers
    // valid. The order by source is also what HoldingCarrier needs for its moving start.
    std::vector<int> order(m_elements.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
        const SElement &x = m_elements[a], &y = m_elements[b];
        if (x.idSource != y.idSource)
            return x.idSource < y.idSource;
        return x.iAddress != y.iAddress ? x.iAddress < y.iAddress : x.nLength < y.nLength;
    });
    std::size_t iStart = 0;
    for (int i : order)
    {
        const SElement& e = m_elements[i];
        const SCarrier* pCarrier = HoldingCarrier(e, carriers, iStart);
        const CStdString name = FormatElementName(pCarrier, pCarrier ? e.iAddress - pCarrier->iAddress : 0, e.nLength);
        m_pLoader->Row(DBT_MEMORY_ELEMENTS, CDbField(i), CDbField(e.idSource), CDbField(e.iAddress),
                       CDbField(e.nLength), CDbField(e.idGroup), CDbField(pCarrier ? pCarrier->idCarrier : -1),
                       CDbField(&name));
    }
    std::size_t iFirst = 0;
    for (const SCarrier* pCarrier : carriers)
    {
        const auto before = [this, pCarrier](int i) {
            const SElement& e = m_elements[i];
            return e.idSource < pCarrier->idSource ||
                   (e.idSource == pCarrier->idSource && e.iAddress < pCarrier->iAddress);
        };
        // Carriers and elements are sorted alike by source and address, so elements before this
        // carrier are also before the next ones and need not be visited again.
        while (iFirst < order.size() && before(order[iFirst]))
            ++iFirst;
        // The inner scan uses its own index because carriers can nest, and the next carrier may
        // need the same elements once more.
        for (std::size_t j = iFirst; j < order.size() && m_elements[order[j]].idSource == pCarrier->idSource &&
                                     m_elements[order[j]].iAddress < pCarrier->iEnd;
             ++j)
            m_pLoader->Row(DBT_DATA_CARRIER_ELEMS, CDbField(pCarrier->idCarrier), CDbField(order[j]));
    }
    for (int iTable : {DBT_MEMORY_GROUPS, DBT_DATA_TRANSFER_EXT, DBT_MEMORY_ELEMENTS, DBT_DATA_CARRIER_ELEMS})
        m_pLoader->GetTable(iTable).Close();
    return true;
}
