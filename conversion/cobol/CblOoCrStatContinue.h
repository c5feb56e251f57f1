// CCblOoCrStatContinue: the conversion rule "stat_continue".
//
// CONTINUE does nothing, so it is deleted. The one place where it still
// means something is a WHEN branch of an EVALUATE: a WHEN whose only
// statement is CONTINUE is a branch of its own that does nothing, while a
// WHEN without statements shares the statements of the next WHEN. Those
// CONTINUE statements stay until the rule "stat_evaluate" has seen them; it
// deletes them.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrStatContinue : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_continue";

    CCblOoCrStatContinue() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatContinue(*this); }
    bool Convert() override;
};
