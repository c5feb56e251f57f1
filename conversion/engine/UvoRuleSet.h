// CUvoReplacement, CUvoRule and CUvoRuleSet: rewriting a text by collecting
// edits first and applying them afterwards.
//
// Each edit is a replacement record: remove so many characters at a
// position and put a text there, or insert a text at a position. Positions
// are kept in the expanded text (iExp), in the source text (iSrc) or both;
// the caller applies a record at its source position. A rule set collects
// the records, the rewrite rules that made them and the relations between
// rules: dependent pairs (dropping a record of rule A drops every record of
// rule B) and inner rules (whose records may lie inside another rule's
// records). Resolve orders the records from the end of the text to its start,
// so that applying one never moves the position of one still to come, and
// drops records that lie inside a record that supersedes them. The caller
// then walks GetSortedReplacement(0 .. n-1) and applies every record that
// is not dropped: when it replaces, it deletes nLen characters at iSrc; when
// its text is not empty, it inserts the text at iSrc.
//
// Records carry no rule (rule -1) when a caller works with records alone.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"

class CUvoRuleSet;

class CUvoReplacement
{
public:
    CUvoReplacement() = default;
    // A removal of nLength characters at iPos.
    CUvoReplacement(int iPos, int nLength);
    // An insertion of the text at iPos.
    CUvoReplacement(int iPos, const CStdString& text);
    // A replacement of nLength characters at iPos by the text.
    CUvoReplacement(int iPos, int nLength, const CStdString& text);
    CUvoReplacement(const CUvoReplacement&) = default;
    CUvoReplacement& operator=(const CUvoReplacement&) = default;
    virtual ~CUvoReplacement();

    // Back to the defaults.
    void Reset();
    // "idSrc = %d, iExp = %d, iSrc = %d, nLen = %d, strReplace = [%s]".
    CStdString Format() const;
    // End of the record's range in the expanded text.
    int GetExpEnd() const noexcept { return iExp + nLen; }

    bool bDropped = false;     // superseded: not applied
    bool bExcluded = false;    // takes no part in the overlap resolution
    bool bReplaces = true;     // removes nLen characters first; false for an insertion
    int iIndex = -1;           // its place in its rule set
    int iRule = -1;            // the rule that made it; -1 for none
    int idSrc = -1;            // the source text the positions refer to
    int iExp = -1;             // position in the expanded text; -1 for none
    int iSrc = -1;             // position in the source text; -1 for none
    int nLen = 0;              // characters replaced
    CStdString strReplace;     // the text put at the position
    CStdArray<int> aiLinks;    // records dropped together with this one
};

// A rewrite rule: a name, a text and a template record; what a derived rule
// does in Match and Apply is its own (the base answers true).
class CUvoRule
{
public:
    // The state a rule has after construction and Reset.
    static constexpr int STATE_READY = 1;

    CUvoRule() = default;
    explicit CUvoRule(const CStdString& name) : m_strName(name) {}
    CUvoRule(const CUvoRule&) = default;
    CUvoRule& operator=(const CUvoRule&) = default;

    virtual ~CUvoRule();
    // State ready, text and template record emptied.
    virtual void Reset();
    virtual bool Match();
    virtual bool Apply();

    int m_iState = STATE_READY;
    int m_iIndex = -1; // its place in its rule set
    CStdString m_strName;
    CStdString m_strText;
    CUvoRuleSet* m_pRuleSet = nullptr; // not owned
    CUvoReplacement m_template;
};

class CUvoRuleSet
{
public:
    CUvoRuleSet() = default;
    // A rule set owns its rules: it is not copied.
    CUvoRuleSet(const CUvoRuleSet&) = delete;
    CUvoRuleSet& operator=(const CUvoRuleSet&) = delete;
    ~CUvoRuleSet();

    // ---- rules ------------------------------------------------------------------------
    // Ownership passes; the rule gets its index and an empty inner-rule list.
    int AddRule(CUvoRule* pRule);
    // The first rule of exactly that name; -1 when none.
    int FindRule(const CStdString& name) const;
    CUvoRule* GetRule(int index) const { return m_apRules[index]; }
    int GetRuleCount() const noexcept { return m_apRules.GetSize(); }
    // Records of the inner rule may lie inside records of the rule.
    void AddInnerRule(int rule, int innerRule);
    bool HasInnerRule(int rule, int otherRule) const;
    // Dropping a record of rule A drops every record of rule B.
    void AddDependentRule(int ruleA, int ruleB);
    // Every rule reset and given the owner as its rule set.
    void ResetRules(CUvoRuleSet* pOwner);

    // ---- records ---------------------------------------------------------------------
    // Gives the record (also the caller's) its index and appends a copy.
    int AddReplacement(CUvoReplacement& record);
    // The other record is dropped with the record (nothing for index -1).
    void LinkReplacement(int index, int otherIndex);
    int GetReplacementCount() const noexcept { return m_aRecords.GetSize(); }
    const CUvoReplacement& GetReplacement(int index) const { return m_aRecords[index]; }
    // The record at place i of the application order (after Resolve).
    const CUvoReplacement& GetSortedReplacement(int i) const { return m_aRecords[m_aiOrder[i]]; }
    // The record's excluded flag; false for an index out of range.
    bool IsExcluded(int index) const;

    // ---- resolving -----------------------------------------------------------------
    // SortReplacements, LinkDependents, then DropOverlaps, whose result it
    // gives.
    bool Resolve();
    // The application order: descending by position (see the .cpp).
    void SortReplacements();
    // Every record of rule A linked to every record of rule B, per pair.
    void LinkDependents();
    // Records inside other records dropped; true when an outer record, or an
    // inner record under an outer removal, was dropped.
    bool DropOverlaps();
    // The record and, along the links, every record linked to it.
    void DropReplacement(int index);
    // Pairs, order and records emptied.
    void RemoveReplacements();
    // The rules (deleted) and their inner-rule lists too.
    void RemoveAll();

private:
    // Whether the record at l must be applied before the one at j.
    bool MovesForward(const CUvoReplacement& p, const CUvoReplacement& s) const;
    static bool IsInside(const CUvoReplacement& p, const CUvoReplacement& q);

    CStdArray<CUvoRule*> m_apRules; // owned
    CStdArray<int> m_aiDependentA;
    CStdArray<int> m_aiDependentB;
    CStdArray<CStdArray<int>> m_aaiInnerRules;
    CStdArray<int> m_aiOrder;
    CStdArray<CUvoReplacement> m_aRecords;
};
