// CUvoReplacement, CUvoRule and CUvoRuleSet.
#include "conversion/engine/UvoRuleSet.h"

#include <algorithm>
#include <utility>

// ============================================================================
// CUvoReplacement
// ============================================================================

CUvoReplacement::CUvoReplacement(int iPos, int nLength) : iSrc(iPos), nLen(nLength) {}

// An insertion leaves nLen at 0, so IsInside treats it as a point and never as a container, and
// the cleared bReplaces keeps two insertions from competing in DropOverlaps.
CUvoReplacement::CUvoReplacement(int iPos, const CStdString& text) : bReplaces(false), iSrc(iPos), strReplace(text) {}

// Like the other positional constructors, this one fills iSrc only. While iExp stays -1, IsInside
// finds the record neither inside another nor around one.
CUvoReplacement::CUvoReplacement(int iPos, int nLength, const CStdString& text)
    : iSrc(iPos), nLen(nLength), strReplace(text)
{
}

CUvoReplacement::~CUvoReplacement() = default;

// Assigning a default record also clears the index, the rule and the links, so a reset record no
// longer knows its place in a set.
void CUvoReplacement::Reset()
{
    *this = CUvoReplacement();
}

CStdString CUvoReplacement::Format() const
{
    return CStdString::StdFormat("idSrc = %d, iExp = %d, iSrc = %d, nLen = %d, strReplace = [%s]", idSrc, iExp, iSrc,
                                 nLen, strReplace.GetString());
}

// ============================================================================
// CUvoRule
// ============================================================================

CUvoRule::~CUvoRule() = default;

void CUvoRule::Reset()
{
    // The name, the index and the rule set pointer survive, so a reset rule is still found by
    // FindRule under the same index.
    m_iState = STATE_READY;
    m_strText.Empty();
    m_template.Reset();
}

bool CUvoRule::Match()
{
    return true;
}

bool CUvoRule::Apply()
{
    return true;
}

// ============================================================================
// CUvoRuleSet: rules and records
// ============================================================================

CUvoRuleSet::~CUvoRuleSet()
{
    RemoveAll();
}

int CUvoRuleSet::AddRule(CUvoRule* pRule)
{
    if (pRule == nullptr)
        return -1;
    const int index = m_apRules.Add(pRule);
    pRule->m_iIndex = index;
    // The inner-rule lists grow in step with the rules, because AddInnerRule indexes them by rule
    // number without a check.
    m_aaiInnerRules.SetSize(m_apRules.GetSize());
    return index;
}

int CUvoRuleSet::FindRule(const CStdString& name) const
{
    for (int i = 0; i < m_apRules.GetSize(); ++i)
    {
        if (m_apRules[i]->m_strName == name)
            return i;
    }
    return -1;
}

void CUvoRuleSet::AddInnerRule(int rule, int innerRule)
{
    // The rule must be an index that AddRule returned; a rule of -1 is not filtered here as it is
    // in HasInnerRule.
    m_aaiInnerRules[rule].Add(innerRule);
}

bool CUvoRuleSet::HasInnerRule(int rule, int otherRule) const
{
    // DropOverlaps asks with the rule of a record, which is -1 when no rule made it; such a record
    // has no inner rules.
    if (rule < 0 || rule >= m_aaiInnerRules.GetSize())
        return false;
    const CStdArray<int>& inner = m_aaiInnerRules[rule];
    return std::find(inner.begin(), inner.end(), otherRule) != inner.end();
}

void CUvoRuleSet::AddDependentRule(int ruleA, int ruleB)
{
    m_aiDependentA.Add(ruleA);
    m_aiDependentB.Add(ruleB);
}

void CUvoRuleSet::ResetRules(CUvoRuleSet* pOwner)
{
    for (CUvoRule* pRule : m_apRules)
    {
        pRule->Reset();
        // Set after the virtual Reset, so the owner given here stands whatever a derived Reset
        // does with the pointer.
        pRule->m_pRuleSet = pOwner;
    }
}

int CUvoRuleSet::AddReplacement(CUvoReplacement& record)
{
    // The index is written before the copy is made, so both carry it. Records are only flagged as
    // dropped, not taken out one by one, so indexes held in links and in m_aiOrder stay valid
    // until RemoveReplacements.
    record.iIndex = m_aRecords.GetSize();
    return m_aRecords.Add(record);
}

void CUvoRuleSet::LinkReplacement(int index, int otherIndex)
{
    if (index == -1)
        return;
    // otherIndex is stored unchecked; DropReplacement skips a link that is out of range.
    m_aRecords[index].aiLinks.Add(otherIndex);
}

bool CUvoRuleSet::IsExcluded(int index) const
{
    return index >= 0 && index < m_aRecords.GetSize() && m_aRecords[index].bExcluded;
}

void CUvoRuleSet::RemoveReplacements()
{
    // The dependent pairs go with the records and must be added again for the next batch, while
    // the rules and their inner-rule lists stay.
    m_aiDependentA.RemoveAll();
    m_aiDependentB.RemoveAll();
    m_aiOrder.RemoveAll();
    m_aRecords.RemoveAll();
}

void CUvoRuleSet::RemoveAll()
{
    RemoveReplacements();
    for (CUvoRule* pRule : m_apRules)
        delete pRule;
    m_apRules.RemoveAll();
    m_aaiInnerRules.RemoveAll();
}

// ============================================================================
// CUvoRuleSet: resolving
// ============================================================================

bool CUvoRuleSet::Resolve()
{
    SortReplacements();
    // The links must exist before DropOverlaps runs, because DropReplacement follows them to take
    // dependent records along.
    LinkDependents();
    return DropOverlaps();
}

bool CUvoRuleSet::MovesForward(const CUvoReplacement& p, const CUvoReplacement& s) const
{
    // Equal positions: the record of the higher rule, else the one added
    // later, is applied first.
    const bool tieBreak = p.iRule > s.iRule || (p.iRule == s.iRule && p.iIndex > s.iIndex);
    // Expanded positions decide when both records have one; source positions are compared only
    // when at least one record lacks it.
    if (p.iExp != -1 && s.iExp != -1)
    {
        if (s.iExp > p.iExp)
            return false;
        if (s.iExp == p.iExp)
            return tieBreak;
        // Here p lies further back in the expanded text. If both share a source position the
        // tie-break still decides: with iExp 12 and 10 but iSrc 5 for both, the higher rule goes
        // first.
        return p.iSrc != -1 && p.iSrc == s.iSrc ? tieBreak : true;
    }
    if (p.iSrc != -1 && s.iSrc != -1)
    {
        if (s.iSrc > p.iSrc)
            return false;
        if (s.iSrc == p.iSrc)
            return tieBreak;
        return true;
    }
    // No kind of position is common to both here. A record with only an expanded position goes
    // before one with only a source position.
    return p.iExp != -1 && s.iSrc != -1;
}

void CUvoRuleSet::SortReplacements()
{
    const int n = m_aRecords.GetSize();
    m_aiOrder.SetSize(n);
    for (int i = 0; i < n; ++i)
        m_aiOrder[i] = i;
    // A selection sort by exchange; dropped records never move in it.
    for (int j = 0; j < n; ++j)
    {
        // Place j is compared with every later place, and both records are looked up again each
        // time because a swap changes m_aiOrder[j]. Source positions 3, 9, 5 give the order 1, 0,
        // 2 after the first pass and 1, 2, 0 after the second, that is 9, 5, 3.
        for (int l = j + 1; l < n; ++l)
        {
            const CUvoReplacement& s = m_aRecords[m_aiOrder[j]];
            const CUvoReplacement& p = m_aRecords[m_aiOrder[l]];
            if (s.bDropped || p.bDropped)
                continue;
            if (MovesForward(p, s))
                std::swap(m_aiOrder[j], m_aiOrder[l]);
        }
    }
}

void CUvoRuleSet::LinkDependents()
{
    for (int k = 0; k < m_aiDependentA.GetSize(); ++k)
    {
        for (CUvoReplacement& a : m_aRecords)
        {
            if (a.iRule != m_aiDependentA[k])
                continue;
            for (const CUvoReplacement& b : m_aRecords)
            {
                // The link runs one way: dropping b leaves a alone. Repeated links, as after a
                // second Resolve, do no harm because DropReplacement skips records already
                // dropped.
                if (b.iRule == m_aiDependentB[k])
                    a.aiLinks.Add(b.iIndex);
            }
        }
    }
}

bool CUvoRuleSet::IsInside(const CUvoReplacement& p, const CUvoReplacement& q)
{
    // A record without an expanded position, or of length 0, contains
    // nothing; one of length 0 lies inside another only strictly between
    // its ends.
    if (p.iExp == -1 || q.iExp == -1 || q.nLen == 0)
        return false;
    // With q at 10 and length 5, an insertion at 12 lies inside, but one at 10 or 15 touches an
    // end and is outside.
    if (p.nLen == 0)
        return q.iExp < p.iExp && p.iExp < q.GetExpEnd();
    // Both ends are inclusive, so two records of the same non-empty range lie inside each other.
    return q.iExp <= p.iExp && p.GetExpEnd() <= q.GetExpEnd();
}

bool CUvoRuleSet::DropOverlaps()
{
    bool bDroppedOuter = false;
    const int n = m_aRecords.GetSize();
    for (int ip = 0; ip < n; ++ip)
    {
        if (m_aRecords[ip].bDropped || m_aRecords[ip].bExcluded)
            continue;
        for (int iq = 0; iq < n; ++iq)
        {
            const CUvoReplacement& p = m_aRecords[ip];
            const CUvoReplacement& q = m_aRecords[iq];
            // Only a record without a source position can be the outer one, and at least one of
            // the two must replace characters.
            if (iq == ip || q.bDropped || q.bExcluded || q.iSrc != -1 || (!p.bReplaces && !q.bReplaces) ||
                !IsInside(p, q))
                continue;
            if (q.strReplace.IsEmpty())
            {
                // The outer record is a pure removal, so the text the inner one would change
                // disappears anyway.
                DropReplacement(ip);
                bDroppedOuter = true;
            }
            else if (HasInnerRule(q.iRule, p.iRule))
            {
                // The rules are declared as outer and inner, so the outer record stands; this case
                // alone leaves the result unchanged.
                DropReplacement(ip);
            }
            else
            {
                // Without such a relation the inner record is kept and the outer one gives way,
                // together with whatever is linked to it.
                DropReplacement(iq);
                bDroppedOuter = true;
            }
        }
    }
    return bDroppedOuter;
}

void CUvoRuleSet::DropReplacement(int index)
{
    // Iterative: a long chain of links cannot exhaust the stack.
    CStdArray<int> pending;
    pending.Add(index);
    while (!pending.IsEmpty())
    {
        const int i = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        // Skipping dropped records ends cycles: if A links to B and B to A, the second visit to A
        // stops here.
        if (i < 0 || i >= m_aRecords.GetSize() || m_aRecords[i].bDropped)
            continue;
        m_aRecords[i].bDropped = true;
        for (int link : m_aRecords[i].aiLinks)
            pending.Add(link);
    }
}
