// CCblOoCrFinalize: the conversion rule "finalize", the last of the list.
//
// It tidies the finished Java model:
//  - an object that a rule marked for deletion (a "delete_var" value under
//    it: an item the declarations dropped, a copy an import left) goes,
//    with everything under it;
//  - a statement that can never run because it follows a return, break,
//    continue or throw, or an if, switch or try none of whose ways falls
//    through, is removed (javac refuses unreachable statements). A COBOL
//    CONTINUE or RETURN (of a sort file) that no rule converted has the
//    symbol of Java's continue or return but jumps nowhere: what follows
//    it stays.
// A NEXT SENTENCE that no statement rule converted is left as it is: it
// jumps past the end of its sentence, which an empty statement does not
// do, so the report of unconverted constructs names and counts it.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrFinalize : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "finalize";

    CCblOoCrFinalize() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrFinalize(*this); }
    bool Convert() override;
};
