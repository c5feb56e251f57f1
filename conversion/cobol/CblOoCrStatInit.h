// CCblOoCrStatInit: the conversion rule "stat_init".
//
// INITIALIZE A B gives a.setToDefault(); b.setToDefault();: every field of
// a group gets the default of its category (numeric zero, alphanumeric
// spaces), which the runtime's field knows. The REPLACING phrase sets
// categories to other values, which setToDefault cannot say: such a
// statement is left unconverted (and so reported and counted).
#pragma once

#include "conversion/cobol/CblOoCrStatChain.h"

class CCblOoCrStatInit : public CCblOoStatementRule
{
public:
    static constexpr const char* NAME = "stat_init";

    CCblOoCrStatInit() : CCblOoStatementRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatInit(*this); }
    bool Convert() override;

private:
    void ConvertStatement(int statement);
};
