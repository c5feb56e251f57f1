// CLangModel: the data layout (addresses and lengths of the data carriers)
// and the structure text of the analysis database.
#include "model/lang/LangModel.h"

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
    int p = 0;
    const CStdArray<int> top = m_dataView.GetCarrierConst(0).aidSubs;
    for (int id : top)
        p = LayoutCarrier(id, p, false);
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
            LayoutCarrier(c, at, true);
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
        m_dataView.GetCarrier(c).iAddrRel =
            m_dataView.GetCarrierConst(c).iAddrAbs - m_dataView.GetCarrierConst(topId).iAddrAbs;
    }
    m_dataView.ClearLookup();
    return n;
}

int CLangModel::LayoutCarrier(int carrier, int offset, bool bRedefining)
{
    SDepthGuard guard(m_nLayoutDepth);
    if (m_nLayoutDepth > m_dataView.GetCarrierCount() + 1)
        return offset;
    if (!bRedefining && m_dataView.GetCarrierConst(carrier).idRedef != -1)
        return offset;
    if (m_dataView.GetCarrierConst(carrier).IsElementary())
    {
        const int start = AlignCarrier(carrier, offset, true);
        CLangDataCarrier& c = m_dataView.GetCarrier(carrier);
        c.iAddrAbs = start;
        return start + c.nLength;
    }
    int first = carrier;
    int steps = m_dataView.GetCarrierCount() + 1;
    while (m_dataView.GetCarrierConst(first).IsGroup() && steps-- > 0)
        first = m_dataView.GetCarrierConst(first).aidSubs[0];
    const int start = AlignCarrier(first, offset, false);
    m_dataView.GetCarrier(carrier).iAddrAbs = start;
    int logical = 0;
    int p = start;
    const CStdArray<int> subs = m_dataView.GetCarrierConst(carrier).aidSubs;
    for (int s : subs)
    {
        p = LayoutCarrier(s, p, false);
        logical += m_dataView.GetCarrierConst(s).nLengthLog;
    }
    CLangDataCarrier& c = m_dataView.GetCarrier(carrier);
    c.nLength = p - start;
    c.nLengthLog = logical * c.nArraySize;
    if (c.nArraySize < 2)
        return p;
    const int padding = GetAlignmentPadding(first, p);
    CLangDataCarrier& g = m_dataView.GetCarrier(carrier);
    g.nLength = (padding + g.nLength) * g.nArraySize;
    return start + g.nLength;
}

int CLangModel::AlignCarrier(int carrier, int offset, bool bFlag)
{
    const CLangDataCarrier& c = m_dataView.GetCarrierConst(carrier);
    if (c.nArraySize > 1 && c.iAddrAbs == -1 && bFlag)
    {
        const int padding = GetAlignmentPadding(carrier, offset + c.nLength);
        CLangDataCarrier& w = m_dataView.GetCarrier(carrier);
        w.nLength = (w.nLength + padding) * w.nArraySize;
    }
    return offset + GetAlignmentPadding(carrier, offset);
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
