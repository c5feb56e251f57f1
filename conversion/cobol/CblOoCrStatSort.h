// CCblOoCrStatSort: the conversion rule "stat_sort".
//
// SORT becomes one chain of calls on the runtime's sort builder, a call per
// phrase in the order of the source:
//   SortBuilder.sort(this).workFile(sf).ascendingKey(k1, k2).descendingKey(k3)
//       .duplicates().using(f1, f2).giving(out).exec();
//   SortBuilder.sort(this).workFile(sf).input(this::p1).output(this::p3).exec();
// An INPUT or OUTPUT PROCEDURE is a method reference; a THRU range runs as
// its first procedure, so each procedure of the range that would not go on
// to the next one by itself gets a call of it at its end. A SORT with a
// phrase the builder has no call for (COLLATING SEQUENCE) and MERGE are left
// as they are, so they are reported as not converted.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrStatSort : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_sort";

    CCblOoCrStatSort() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatSort(*this); }
    bool Convert() override;
    void ConvertStatement(int statement);

private:
    // The statement's phrases are all ones the builder has a call for.
    bool IsConvertible(int statement) const;
    // Chains the method on the call and moves every sub-object of the
    // phrase under it as one argument each; returns the new call.
    int ChainPhrase(int call, const char* key, int phrase);
    // The procedure phrase's argument: this::method.
    int ChainProcedure(int call, const char* key, int phrase);
    // Each procedure from the first to the last goes on to the next one.
    void ChainProcedures(int first, int last);
    // The statement's COBOL symbol (in the source model) is a jump.
    bool IsJump(int statement) const;
};
