// CCblOoCrStatString and CCblOoCrStatUnstring: the conversion rules
// "stat_string" and "stat_unstring".
//
// STRING A DELIMITED BY SPACE B DELIMITED BY SIZE INTO C WITH POINTER P
// becomes c.set(c.stringPut().item(a).delimitedBy(" ").item(b)
// .delimitedBySize().pointer(p).exec()): the chain starts at the receiving
// item, one call per phrase in source order, and its result is assigned
// back. UNSTRING S DELIMITED BY ',' OR ALL SPACES INTO A DELIMITER IN D
// COUNT IN N B becomes s.unstring().delimitedBy(",").delimitedByAll(" ")
// .into(a, d, n).into(b).exec(), with pointer and tallying before exec.
// SPACE and SPACES are one space, ZERO (the number 0 after the
// refactoring) the runtime's constant ZERO; the other figurative constants
// stay for the expression rule, which names the runtime's constants:
// DELIMITED BY LOW-VALUE is delimitedBy(LOW), ALL ZERO delimitedByAll(ZEROS).
// ON OVERFLOW and NOT ON OVERFLOW of both become try { statement;
// not-on-overflow } catch (OverflowException e) { on-overflow }. COUNT IN
// without DELIMITER IN has no place in into(..): such a statement is left
// unconverted (and so reported and counted).
#pragma once

#include "conversion/cobol/CblOoCrStatChain.h"

class CCblOoCrStatString : public CCblOoStatementRule
{
public:
    static constexpr const char* NAME = "stat_string";

    CCblOoCrStatString() : CCblOoStatementRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatString(*this); }
    bool Convert() override;

private:
    void ConvertStatement(int statement);
    // delimitedBy(x) or delimitedBySize() for the DELIMITED phrase, which
    // goes.
    int ChainDelimiter(int call, int delimited);
};

class CCblOoCrStatUnstring : public CCblOoStatementRule
{
public:
    static constexpr const char* NAME = "stat_unstring";

    CCblOoCrStatUnstring() : CCblOoStatementRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatUnstring(*this); }
    bool Convert() override;

private:
    bool CanConvert(int statement) const;
    void ConvertStatement(int statement);
    // The delimiters of the DELIMITED phrase chained on the call.
    int ChainDelimiters(int call, int delimited);
    // into(field[, delimiter[, count]]) for one receiving item.
    int ChainInto(int call, int into);
};
