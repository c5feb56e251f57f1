// CRumaParserTables: the grammar arrays and LR tables of a parser, and the
// LALR(1) construction that turns the first into the second.
//
// The grammar reader fills the grammar arrays (symbols, rules, items); then
// BuildTables computes rule lengths, derives lists and nullable flags, the
// LR(0) automaton with its final states, the LALR(1) lookahead sets
// (DeRemer/Pennello: reads, includes and lookback, each solved with the
// digraph algorithm) and finally the packed action and goto tables that the
// parse driver runs. CRumaParser holds these members as its own.
//
// Numbering:
//  - symbols: terminals 0..nTokens-1 (0 "$", 1 "error", 2 "$undefined."),
//    nonterminals nTokens..nSymbols-1; arrays by nonterminal use the symbol
//    number minus nTokens;
//  - rules: 1..nRules; arrays by rule use the rule number minus 1;
//  - aItems: for each rule its right-side symbols followed by minus its rule
//    number, then one final 0. An item is an index into aItems (the dot
//    stands before that entry); a negative entry is a completed rule.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdString.h"

#include <climits>

// One LR(0) state. Stored by value in CRumaParserTables::aStates.
class CRumaParserState
{
public:
    int nNumber = 0;             // equal to its index in aStates
    int iAccessingSymbol = 0;    // symbol on which the state is entered; 0 for state 0 and the final states
    CStdArray<int> aKernel;      // kernel items, ascending
    CStdArray<int> aReductions;  // rule numbers, in item order of the closure
    CStdArray<int> aTransitions; // target states by ascending accessing symbol (terminals first)
};

class CRumaParserTables
{
public:
    // Marks a state or nonterminal without entries in the packed table.
    static constexpr int NO_BASE = INT_MIN;

    CRumaParserTables() = default;
    virtual ~CRumaParserTables() = default;
    CRumaParserTables(const CRumaParserTables&) = default;
    CRumaParserTables& operator=(const CRumaParserTables&) = default;

    // Empties every array; counts 0, iStartSymbol -1.
    void ResetTables();

    // ---- filling the grammar (what the grammar reader does) ---------------

    // Appends a rule with the given left side and right side and returns its
    // number (from 1): sets aRuleLhs and aRuleItem and appends the right side
    // and minus the rule number to aItems.
    int AddRule(int iLhs, const int* pRhs, int nRhs);
    // Closes the rule list: nItems, the final 0 of aItems and iStartSymbol
    // (left side of rule 1, -1 without rules).
    void EndRules();

    // ---- construction -------------------------------------------------------

    // Builds everything from the grammar arrays: rule lengths, derives,
    // nullable flags, LR(0) automaton, lookahead sets, packed tables. False
    // only for nonterminals that wait on themselves and are of no use (they
    // derive no terminal string, or derive themselves through rules of one
    // symbol); strMessage then names them.
    bool BuildTables(CStdString& strMessage);

    // True while there are no states (nothing compiled or loaded).
    bool IsEmpty() const { return nStates == 0; }

    // ---- lookups ------------------------------------------------------------

    // Index of the goto of (state, nonterminal symbol) in aGotoFrom/aGotoTo,
    // -1 when there is none. Needs the goto arrays of the construction.
    int FindGoto(int iState, int iSymbol) const;

    // Packed action of a state for a terminal: > 0 shift to that state,
    // < 0 reduce by minus that rule, 0 error.
    int GetAction(int iState, int iToken) const;
    // Packed goto of a state on nonterminal index i (symbol - nTokens).
    int GetGoto(int iState, int iNonterminal) const;

    // ---- grammar arrays (filled by the grammar reader) ------------------------
    int nTokens = 0;
    int nNonterminals = 0;
    int nSymbols = 0;
    int nRules = 0;
    int nItems = 0;
    int iStartSymbol = -1;
    CStdArray<int> aTranslate; // by token id: symbol number, -1 unused
    CStdArray<int> aItems;
    CStdArray<int> aRuleLhs;          // by rule - 1
    CStdArray<int> aRuleItem;         // by rule - 1
    CStdStringArrayEx astrSymbols;    // symbol names by number

    // ---- construction outputs -------------------------------------------------
    CStdArray<int> aRuleLength;            // by rule - 1
    CStdArray<CStdArray<int>> aDerives;    // by nonterminal: rules, ascending
    CStdArray<int> aNullable;              // by nonterminal: 1 or 0 (-1 only while undecided)
    int nStates = 0;
    CStdArray<CRumaParserState> aStates;
    CStdArray<unsigned char> abLookaheadNeeded; // by state
    CStdArray<int> aLookaheadStart;             // nStates + 1 entries
    CStdArray<int> aLookaheadRule;              // by lookahead entry
    CStdArray<unsigned char> abLookaheads;      // nTokens flags per lookahead entry
    CStdArray<int> aGotoMap;                    // nNonterminals + 1 entries
    CStdArray<int> aGotoFrom;
    CStdArray<int> aGotoTo;

    // ---- packed tables ------------------------------------------------------
    int nVectors = 0;
    int nTableSize = 0;
    CStdArray<int> aVectorTally;
    CStdArray<int> aVectorWidth;
    CStdArray<int> aDefaultReduction; // by state; 0 none
    CStdArray<int> aDefaultGoto;      // by nonterminal; -1 no goto at all
    CStdArray<int> aActionBase;       // by state; NO_BASE without entries
    CStdArray<int> aGotoBase;         // by nonterminal; NO_BASE without entries
    CStdArray<int> aCheck;
    CStdArray<int> aTable;
    CStdArray<CStdArray<int>> aaVectorKeys;
    CStdArray<CStdArray<int>> aaVectorValues;

private:
    class CAutomatonBuilder;
    class CLookaheadBuilder;
    class CVectorPacker;
    void ComputeRuleLengths();
    void ComputeDerives();
    bool ComputeNullable(CStdString& strMessage);
    void BuildAutomaton();
    void AddFinalStates();
    int NewState(int iAccessingSymbol, const int* pKernel, int nKernel);
    void ComputeLookaheadEntries();
    void ComputeGotos();
    void ComputeLookaheads();
    void BuildStateActions();
    void BuildGotoVectors();
    void PackVectors();
};
