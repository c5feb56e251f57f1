// CCblOoCrStatSet and CCblOoCrStatSearch: the conversion rules "stat_set"
// and "stat_search".
//
// SET I J TO 1 gives i.set(1); j.set(1);, SET I UP BY N i.add(n), SET I
// DOWN BY N i.subtract(n), SET COND TO TRUE cond.set() and TO FALSE
// cond.set(false), SET P TO ADDRESS OF X p.set(x.getAddress()) (the
// address taken by the expression rule) and SET ADDRESS OF L TO P
// l.setAddressOf(p); SET P TO NULL is p.set(NULL), whose constant the
// expression rule writes as Address.NULL. SET SW TO ON or OFF sets a
// switch of SPECIAL-NAMES, which the runtime does not hold: it is left
// unconverted, reported with that reason, and counted.
//
// SEARCH T VARYING J AT END X WHEN C1 Y WHEN C2 Z becomes a loop over the
// table's index:
//   while (true) {
//       if (ix.get() > t.upperBound()) { x; break; }
//       if (c1) { y; break; }
//       if (c2) { z; break; }
//       ix.add(1); j.add(1);
//   }
// The search index is the first INDEXED BY index of the table, or the
// VARYING item when that is one of the table's own indexes; any other
// VARYING item steps together with the index. SEARCH ALL first sets the
// index to 1 and then searches the same way (the result is the same for
// the ordered table it requires). A table inside other tables is
// subscripted by the indexes of the levels around it.
#pragma once

#include "conversion/cobol/CblOoCrStatChain.h"

class CCblOoCrStatSet : public CCblOoStatementRule
{
public:
    static constexpr const char* NAME = "stat_set";

    CCblOoCrStatSet() : CCblOoStatementRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatSet(*this); }
    bool Convert() override;

private:
    bool CanConvert(int statement) const;
    // The figurative constant of the TO phrase (ON, NULL ...); "".
    CStdString GetSetValue(int statement) const;
    // Says why SET ... TO ON/OFF stays as it is.
    void ReportSwitch(int statement);
    // ADDRESS OF one item.
    bool IsAddressOfItem(int object) const;
    void ConvertStatement(int statement);
    // One receiving item with its own copy of the phrase, as a statement.
    void ConvertItem(int statement, int item, int phrase);
};

class CCblOoCrStatSearch : public CCblOoStatementRule
{
public:
    static constexpr const char* NAME = "stat_search";

    CCblOoCrStatSearch() : CCblOoStatementRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatSearch(*this); }
    bool Convert() override;

private:
    void ConvertStatement(int statement);
    // The declarations (source model) of the table's INDEXED BY indexes.
    void GetIndexes(int table, CStdArray<int>& indexes) const;
    // A new reference to the data item declared at the source declaration.
    int AddItemReference(int parent, int declaration, int position = -1);
    // statement-like: item.method(number) appended to the block.
    void AddStep(int block, int item, const char* method, int number, int position = -1);
    // The table reference subscripted by the indexes of the levels around it.
    void SubscriptOuterLevels(int table);
    // Moves the block's statements into a then-branch of the if, with break.
    void FillBranch(int ifStatement, int block);
};
