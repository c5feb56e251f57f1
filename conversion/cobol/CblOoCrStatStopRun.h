// CCblOoCrStatStopRun: the conversion rule "stat_stoprun".
//
// STOP RUN ends the run unit: it becomes an unqualified call stop(), a
// method the program class has from the runtime through its base class.
// STOP with a literal (which shows the literal and goes on) is no end of the
// run: it stays as it is and is reported as not converted.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrStatStopRun : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_stoprun";

    CCblOoCrStatStopRun() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatStopRun(*this); }
    bool Convert() override;
};
