// CUvoRuleList: the conversion rules of a converter, their dependencies and
// their execution order, shared by the converter threads
// (CUvoConverterThread) and the single-threaded converter (CUvoConverter).
//
// The list owns its rules. A dependency "A after B" makes rule B run before
// rule A. The execution order visits the rules depth first in registration
// order: a rule comes after the rules it depends on, in the order they were
// added; without dependencies the order is the registration order. A cycle
// stops the order at the rule that closes it; the rules ordered before stay
// in the order, and the cycle is named along its path ("A -> B"), so that
// every converter reports it alike ("Deadlock: A -> B").
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CUvoConversionRule;

class CUvoRuleList
{
public:
    CUvoRuleList() = default;
    // Clones of the other's rules; the dependencies are not copied (they
    // are declared again with the rules).
    CUvoRuleList(const CUvoRuleList& other);
    CUvoRuleList& operator=(const CUvoRuleList& other);
    ~CUvoRuleList();

    // Every rule deleted and the list emptied; the dependencies stay (a
    // converter declares them again with the rules).
    void DeleteRules();
    void ClearDependencies() { m_aaDependencies.RemoveAll(); }

    // The rule appended (ownership passes); its index, -1 for a null rule.
    int Add(CUvoConversionRule* pRule);
    // The rule of that name (the rule's own when empty) is deleted and the
    // new one takes its place; without one the rule is appended.
    int Replace(CUvoConversionRule* pRule, const CStdString& name);
    // The rule at the index replaced; false (nothing taken) for a null rule
    // or an index outside the list.
    bool Set(int index, CUvoConversionRule* pRule);
    // The first rule of exactly that name; -1 when none.
    int Find(const CStdString& name) const;
    // Rule B runs before rule A; false when a name is unknown.
    bool AddDependency(const CStdString& nameA, const CStdString& nameB);

    // The order of the rules (indices); false at the first cycle, with the
    // rules ordered before it in the order and the cycle's path in cycle.
    bool GetExecutionOrder(CStdArray<int>& order, CStdString& cycle) const;

    int GetCount() const noexcept { return m_apRules.GetSize(); }
    CUvoConversionRule* Get(int index) const { return m_apRules[index]; }
    CStdString GetName(int index) const;
    const CStdArray<CUvoConversionRule*>& GetRules() const noexcept { return m_apRules; }

private:
    bool Visit(CStdArray<int>& order, int index, CStdArray<int>& path, CStdString& cycle) const;

    CStdArray<CUvoConversionRule*> m_apRules; // owned
    // Per rule, the indices of the rules it runs after, in the order added.
    CStdArray<CStdArray<int>> m_aaDependencies;
};
