// CLangModel: the data layout (addresses and lengths of the data carriers)
// and the structure text of the analysis database.
#include "model/lang/LangModel.h"

#include "model/lang/LangSourceError.h"

#include <algorithm>
#include <climits>

namespace {

// A carrier tree deeper than its carrier count has a cycle: LayoutCarrier
// stops descending there.
struct SDepthGuard
{
    int& depth;
    explicit SDepthGuard(int& d) : depth(d) { ++depth; }
    ~SDepthGuard() { --depth; }
};

} // namespace

namespace {

// The most a carrier's length or address holds: the view counts storage in
// bits, in ints.
constexpr long long kMaxStorageBits = INT_MAX;

// One layout of a model's data view, counted in 64 bits. A carrier whose
// length (all its occurrences) is more than the view holds is an error of
// its declaration and takes no storage; the first carrier that would start
// beyond it is an error too, and it and every carrier after it are left
// without address (-1).
class CLayoutPass
{
public:
    explicit CLayoutPass(CLangModel& model) : m_model(model), m_view(model.GetDataView()) {}

    long long Carrier(int carrier, long long offset, bool bRedefining);
    long long Align(int carrier, long long offset, bool bFlag);

private:
    int FitLength(int carrier, long long length);
    int FitAddress(int carrier, long long address);
    // The model's padding of the carrier at an offset of 64 bits: what
    // matters of the offset is its remainder by the alignment.
    int Padding(int carrier, long long offset) const
    {
        const int alignment = m_view.GetCarrierConst(carrier).nAlignment;
        return m_model.GetAlignmentPadding(carrier, alignment < 1 ? 0 : static_cast<int>(offset % alignment));
    }

    CLangModel& m_model;
    CLangDataView& m_view;
    int m_nDepth = 0;
    bool m_bBeyond = false;
};

int CLayoutPass::FitLength(int carrier, long long length)
{
    if (length >= 0 && length <= kMaxStorageBits)
        return static_cast<int>(length);
    const int object = m_view.GetCarrierConst(carrier).idObj;
    ReportSourceError(m_model, object,
                      CStdString::StdFormat("The data item '%s' takes %lld bytes, more than the %lld bytes of "
                                            "storage a data item may take!",
                                            m_model.GetValueText(object).GetString(), length / 8, kMaxStorageBits / 8));
    return 0;
}

int CLayoutPass::FitAddress(int carrier, long long address)
{
    if (address >= 0 && address <= kMaxStorageBits)
        return static_cast<int>(address);
    if (!m_bBeyond)
    {
        m_bBeyond = true;
        const int object = m_view.GetCarrierConst(carrier).idObj;
        ReportSourceError(m_model, object,
                          CStdString::StdFormat("The data item '%s' starts at byte %lld, beyond the %lld bytes of "
                                                "storage the data of a program may take: it and the items after it "
                                                "have no address!",
                                                m_model.GetValueText(object).GetString(), address / 8,
                                                kMaxStorageBits / 8));
    }
    return -1;
}

long long CLayoutPass::Carrier(int carrier, long long offset, bool bRedefining)
{
    // A carrier tree deeper than its carrier count has a cycle: stop there.
    SDepthGuard guard(m_nDepth);
    if (m_nDepth > m_view.GetCarrierCount() + 1)
        return offset;
    if (!bRedefining && m_view.GetCarrierConst(carrier).idRedef != -1)
        return offset;
    if (m_view.GetCarrierConst(carrier).IsElementary())
    {
        const long long start = Align(carrier, offset, true);
        const int at = FitAddress(carrier, start);
        CLangDataCarrier& c = m_view.GetCarrier(carrier);
        c.iAddrAbs = at;
        return start + c.nLength;
    }
    int first = carrier;
    int steps = m_view.GetCarrierCount() + 1;
    while (m_view.GetCarrierConst(first).IsGroup() && steps-- > 0)
        first = m_view.GetCarrierConst(first).aidSubs[0];
    const long long start = Align(first, offset, false);
    m_view.GetCarrier(carrier).iAddrAbs = FitAddress(carrier, start);
    long long logical = 0;
    long long p = start;
    const CStdArray<int> subs = m_view.GetCarrierConst(carrier).aidSubs;
    for (int s : subs)
    {
        p = Carrier(s, p, false);
        logical += m_view.GetCarrierConst(s).nLengthLog;
    }
    const int nArraySize = m_view.GetCarrierConst(carrier).nArraySize;
    long long length = p - start;
    if (nArraySize > 1)
        length = (Padding(first, p) + length) * nArraySize;
    const int fitted = FitLength(carrier, length);
    CLangDataCarrier& c = m_view.GetCarrier(carrier);
    c.nLength = fitted;
    const long long logicalLength = logical * nArraySize;
    c.nLengthLog = fitted == 0 && length != 0 ? 0 : static_cast<int>(std::min(logicalLength, kMaxStorageBits));
    return nArraySize < 2 ? p : start + c.nLength;
}

long long CLayoutPass::Align(int carrier, long long offset, bool bFlag)
{
    const CLangDataCarrier& c = m_view.GetCarrierConst(carrier);
    if (c.nArraySize > 1 && c.iAddrAbs == -1 && bFlag)
    {
        const long long padding = Padding(carrier, offset + c.nLength);
        const long long length = (c.nLength + padding) * c.nArraySize;
        const int fitted = FitLength(carrier, length);
        m_view.GetCarrier(carrier).nLength = fitted;
    }
    return offset + Padding(carrier, offset);
}

} // namespace

int CLangModel::LayoutDataView()
{
    const int n = m_dataView.GetCarrierCount();
    if (n == 0)
        return 0;
    for (int c = 1; c < n; ++c)
    {
        CLangDataCarrier& carrier = m_dataView.GetCarrier(c);
        // An elementary array placed by an earlier layout holds the length of
        // all its occurrences: back to one padded occurrence, so that laying
        // out again (each linking pass does, and the view is stored) does not
        // multiply it once more.
        if (carrier.IsElementary() && carrier.nArraySize > 1 && carrier.iAddrAbs != -1)
            carrier.nLength /= carrier.nArraySize;
        carrier.iAddrAbs = -1;
        carrier.iAddrRel = -1;
    }
    CLayoutPass pass(*this);
    long long p = 0;
    const CStdArray<int> top = m_dataView.GetCarrierConst(0).aidSubs;
    for (int id : top)
        p = pass.Carrier(id, p, false);
    // Redefinition sweeps: a redefining carrier is placed at the address of
    // the carrier it redefines once that one has one.
    for (;;)
    {
        bool bWaited = false;
        bool bPlaced = false;
        for (int c = 1; c < n; ++c)
        {
            const CLangDataCarrier& carrier = m_dataView.GetCarrierConst(c);
            if (carrier.idRedef == -1 || carrier.iAddrAbs != -1)
                continue;
            const int at = m_dataView.GetCarrierConst(carrier.idRedef).iAddrAbs;
            if (at == -1)
            {
                bWaited = true;
                continue;
            }
            pass.Carrier(c, at, true);
            bPlaced = true;
        }
        if (!bWaited || !bPlaced)
            break;
    }
    for (int c = 1; c < n; ++c)
    {
        CLangDataCarrier& carrier = m_dataView.GetCarrier(c);
        if (carrier.idBase == -1)
            continue;
        int topId = c;
        int steps = n + 1;
        while (m_dataView.GetCarrierConst(topId).idBase > 0 && steps-- > 0)
            topId = m_dataView.GetCarrierConst(topId).idBase;
        const int at = m_dataView.GetCarrierConst(c).iAddrAbs;
        const int topAt = m_dataView.GetCarrierConst(topId).iAddrAbs;
        m_dataView.GetCarrier(c).iAddrRel = at == -1 || topAt == -1 ? -1 : at - topAt;
    }
    m_dataView.ClearLookup();
    return n;
}

int CLangModel::LayoutCarrier(int carrier, int offset, bool bRedefining)
{
    const long long end = CLayoutPass(*this).Carrier(carrier, offset, bRedefining);
    return static_cast<int>(std::min(end, kMaxStorageBits));
}

int CLangModel::AlignCarrier(int carrier, int offset, bool bFlag)
{
    const long long start = CLayoutPass(*this).Align(carrier, offset, bFlag);
    return static_cast<int>(std::min(start, kMaxStorageBits));
}

int CLangModel::GetAlignmentPadding(int carrier, int offset)
{
    const int alignment = m_dataView.GetCarrierConst(carrier).nAlignment;
    // A stored alignment below 1 would divide by zero: no padding then.
    if (alignment < 1)
        return 0;
    const int r = offset % alignment;
    return r <= 0 ? 0 : alignment - r;
}

// ---- structure text --------------------------------------------------------------------------

CStdString CLangModel::GetStructureText(int object) const
{
    CStdString dump;
    dump.Preallocate(GetTokenStream().strText.GetLength());
    DumpStructure(object, dump);
    CStdString text;
    text.Format("M %s\n%sF", GetSourceFileName().GetString(), dump.GetString());
    return text;
}

CStdString CLangModel::GetModelStructureText() const
{
    return GetStructureText(GetRoot());
}

void CLangModel::DumpStructure(int object, CStdString& text) const
{
    DumpStructureAt(object, text, 0);
}

void CLangModel::DumpStructureAt(int object, CStdString& text, int depth) const
{
    if (object == -1 || depth > GetObjectCount())
        return;
    static const char kLetters[] = "SI WVHLJCGBOU";
    const int category = GetObjectCategory(object);
    const CTorvaObject& o = GetObjectConst(object);
    if (category >= 0 && category <= LANG_CATEGORY_UNIT && category != LANG_CATEGORY_ELSE)
    {
        CStdString label;
        label.Format("%s[%d]", GetValueText(object).GetString(), o.IsReference() ? GetLinkedObject(object) : object);
        text.AppendFormat("%d %d %c %s \n", GetSourceOffset(object), GetSourceLength(object), kLetters[category],
                          label.GetString());
    }
    if (category == LANG_CATEGORY_ELSE)
        text += "E \n";
    for (int sub : o.GetSubObjects())
        DumpStructureAt(sub, text, depth + 1);
    switch (category)
    {
    case LANG_CATEGORY_IF:
    {
        bool bElse = false;
        for (int sub : o.GetSubObjects())
            bElse = bElse || GetObjectCategory(sub) == LANG_CATEGORY_ELSE;
        text += bElse ? "E \n" : "E \nE \n";
        break;
    }
    case LANG_CATEGORY_WHILE:
    case LANG_CATEGORY_VARIANT:
        text += "E \n";
        break;
    case LANG_CATEGORY_HANDLER:
    case LANG_CATEGORY_BLOCK:
        text += "E \n D \n";
        break;
    default:
        break;
    }
}
