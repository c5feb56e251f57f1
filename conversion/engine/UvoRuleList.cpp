// CUvoRuleList: registry, dependencies and execution order of the
// conversion rules.
#include "conversion/engine/UvoRuleList.h"

#include "conversion/engine/UvoConversionRule.h"

#include <algorithm>

CUvoRuleList::CUvoRuleList(const CUvoRuleList& other)
{
    *this = other;
}

CUvoRuleList& CUvoRuleList::operator=(const CUvoRuleList& other)
{
    // Without this test, assigning a list to itself would delete the rules before they could be
    // cloned.
    if (this == &other)
        return *this;
    DeleteRules();
    // Dependencies are stored as rule indices, which would point at the wrong rules once the list
    // is refilled.
    m_aaDependencies.RemoveAll();
    // A null entry is copied as null, so each rule keeps the index it has in the other list.
    for (const CUvoConversionRule* p : other.m_apRules)
        m_apRules.Add(p != nullptr ? p->Clone() : nullptr);
    return *this;
}

CUvoRuleList::~CUvoRuleList()
{
    DeleteRules();
}

void CUvoRuleList::DeleteRules()
{
    for (CUvoConversionRule* p : m_apRules)
        delete p;
    m_apRules.RemoveAll();
}

int CUvoRuleList::Add(CUvoConversionRule* pRule)
{
    if (pRule == nullptr)
        return -1;
    return m_apRules.Add(pRule);
}

int CUvoRuleList::Replace(CUvoConversionRule* pRule, const CStdString& name)
{
    if (pRule == nullptr)
        return -1;
    const int index = Find(name.IsEmpty() ? pRule->GetName() : name);
    if (index == -1)
        return Add(pRule);
    delete m_apRules[index];
    // The index stays the same, so dependencies declared for the old rule now apply to the new
    // one.
    m_apRules[index] = pRule;
    return index;
}

bool CUvoRuleList::Set(int index, CUvoConversionRule* pRule)
{
    // On false the caller still owns the rule.
    if (pRule == nullptr || index < 0 || index >= m_apRules.GetSize())
        return false;
    delete m_apRules[index];
    m_apRules[index] = pRule;
    return true;
}

int CUvoRuleList::Find(const CStdString& name) const
{
    for (int i = 0; i < m_apRules.GetSize(); ++i)
    {
        if (m_apRules[i] != nullptr && m_apRules[i]->GetName() == name)
            return i;
    }
    return -1;
}

bool CUvoRuleList::AddDependency(const CStdString& nameA, const CStdString& nameB)
{
    // Names are turned into indices at once, so both rules must be in the list before the
    // dependency is declared.
    const int a = Find(nameA);
    const int b = Find(nameB);
    if (a == -1 || b == -1)
        return false;
    // Grows only as far as rule a, so this list can be shorter than the rule list; Visit checks
    // for that.
    if (m_aaDependencies.GetSize() <= a)
        m_aaDependencies.SetSize(a + 1);
    m_aaDependencies[a].Add(b);
    return true;
}

CStdString CUvoRuleList::GetName(int index) const
{
    return m_apRules[index] != nullptr ? m_apRules[index]->GetName() : CStdString();
}

bool CUvoRuleList::GetExecutionOrder(CStdArray<int>& order, CStdString& cycle) const
{
    order.RemoveAll();
    cycle.Empty();
    // Holds the rules whose visit has begun but not ended, from the starting rule down.
    CStdArray<int> path;
    for (int i = 0; i < m_apRules.GetSize(); ++i)
    {
        if (!Visit(order, i, path, cycle))
            return false;
    }
    return true;
}

bool CUvoRuleList::Visit(CStdArray<int>& order, int index, CStdArray<int>& path, CStdString& cycle) const
{
    const auto contains = [](const CStdArray<int>& list, int value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    if (contains(order, index))
        return true;
    // A rule on the path but not yet in the order is waiting for itself. With A after B and B
    // after A, the visit goes A, B, A and reports "A -> B"; the closing rule is not repeated.
    if (contains(path, index))
    {
        for (int i = 0; i < path.GetSize(); ++i)
            cycle += (i == 0 ? CStdString() : CStdString(" -> ")) + GetName(path[i]);
        return false;
    }
    path.Add(index);
    if (index < m_aaDependencies.GetSize())
    {
        for (int dependency : m_aaDependencies[index])
        {
            if (!Visit(order, dependency, path, cycle))
                return false;
        }
    }
    // Added only after its dependencies: if rule 0 runs after rule 1, the order becomes 1, 0.
    order.Add(index);
    // A finished rule left on the path would show up in the text of a later cycle.
    path.RemoveAt(path.GetSize() - 1);
    return true;
}
