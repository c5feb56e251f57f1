// CDbModulePropagation: completes the data transfers of a dump from the
// data carriers and, when propagation is on, cuts the data areas of all
// sources into memory elements related by the transfers.
//
// It runs in the loader's finish on the table files already written. Both
// ways it gives every DataTransfer row the source, address and length (in
// bits) of the carriers of its from and to objects. With propagation off
// it then writes DataCarrierHierarchy: every carrier paired with itself and
// with every carrier of its source that lies inside it.
//
// With propagation on, the data areas of all sources lie side by side on
// one bit map (a block per source, in bits); a set bit marks a boundary:
// where a carrier begins or ends. The transfers copy boundaries from one
// side to the other, pass after pass, until nothing changes (at most
// MAX_PASSES); a logical field (a packed or binary field, whose storage
// does not map one to one onto its digits) takes no boundary inside it.
// The map is then cut at every boundary into memory elements; elements
// that transfers move onto each other form memory groups. The rows:
// MemoryElements (with the carrier that holds each element most closely
// and a name such as "WS-REC (4:2)"), MemoryGroups, DataTransferExt (the
// elements a transfer relates) and DataCarrierElems.
#pragma once

#include "base/StdString.h"

#include <cstdint>
#include <string>
#include <vector>

class CDbLoader;

class CDbModulePropagation
{
public:
    static constexpr int MAX_PASSES = 100;
    // Transfers of this type take no part in the propagation.
    static constexpr int UNPROPAGATED_TRANSFER_TYPE = 2;

    // A data carrier as the propagation reads it (addresses in bits).
    struct SCarrier
    {
        int idCarrier = -1;
        int idBase = -1;
        int idSource = -1;
        int iAddress = -1;
        int iEnd = -1;
        int nLength = 0;
        int nLengthLog = 0;
        int nArraySize = 0;
        int idObject = -1;
        std::string strName;
    };

    CDbModulePropagation() = default;
    virtual ~CDbModulePropagation() = default;

    // Completes the transfers and writes the rows of the switch's way.
    void Run(CDbLoader* pLoader, bool bPropagation);
    // The passes the last propagation made.
    int GetPassCount() const noexcept { return m_nPasses; }
    // The name of an element: the carrier's when it covers it exactly, else
    // the carrier's with the offset and length in bytes ("%s (%d:%d)", a
    // partial byte as "%d.%d"); empty without carrier. Bits throughout.
    static CStdString FormatElementName(const SCarrier* pCarrier, int nOffset, int nLength);

private:
    // A DataTransfer row, its twelve columns in table order.
    struct SFullTransfer
    {
        int v[12] = {};
    };
    struct STransfer
    {
        int idFromSource, iFromAddress, nFromLength, idToSource, iToAddress, nToLength, idObject;
        int iFromField = -1;
        int iToField = -1;
    };
    struct SField
    {
        int idSource, iAddress, nLength;
    };
    struct SElement
    {
        long long iStart; // map bit
        int idSource, iAddress, nLength;
        int idGroup = -1;
    };
    struct SRelation
    {
        long long iFrom, iTo;
        int idObject;
    };

    bool UpdateDataTransfers(bool bPropagation);
    bool ReadCarriers();
    bool ReadTransfers(std::vector<SFullTransfer>& rows);
    void CompleteTransfers(std::vector<SFullTransfer>& rows);
    bool RewriteTransfers(const std::vector<SFullTransfer>& rows);
    void WriteHierarchy();
    void CollectLogicalFields();
    void BuildTransferList(const std::vector<SFullTransfer>& rows);
    bool BuildMemoryMap();
    long long MapPosition(int idSource, long long nOffset) const;
    bool Propagate();
    int PropagateTransfer(const STransfer& t);
    bool IsBlocked(int idSource, long long iAddress, int& iField) const;
    bool Bit(long long i) const { return (m_map[static_cast<std::size_t>(i >> 3)] >> (i & 7)) & 1; }
    void SetBit(long long i) { m_map[static_cast<std::size_t>(i >> 3)] |= static_cast<std::uint8_t>(1u << (i & 7)); }
    void CutElements();
    bool WriteElementsAndGroups();
    const SCarrier* HoldingCarrier(const SElement& e, const std::vector<const SCarrier*>& carriers,
                                   std::size_t& iStart) const;

    CDbLoader* m_pLoader = nullptr;
    std::vector<SCarrier> m_carriers;
    std::vector<SField> m_fields;
    std::vector<STransfer> m_transfers;
    std::vector<std::uint8_t> m_map;
    std::vector<int> m_blockOfSource;
    std::vector<int> m_sourceOfBlock;
    std::vector<long long> m_blockStart;
    std::vector<SElement> m_elements;
    int m_nPasses = 0;
};
