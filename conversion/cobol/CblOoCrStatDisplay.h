// CCblOoCrStatDisplay and CCblOoCrStatAccept: the conversion rules
// "stat_display" and "stat_accept", console output and input.
//
// DISPLAY A B becomes display().add(a).add(b).exec(); UPON a device other
// than the standard output names it, display(Device.SYSERR), and WITH NO
// ADVANCING chains noAdvancing() before exec(). A mnemonic name of
// SPECIAL-NAMES stands for its device. A device the runtime does not know
// leaves the statement as it is, so it is reported as not converted.
//
// ACCEPT X reads a line of the standard input, x.set(accept()). FROM DATE,
// DAY, DAY-OF-WEEK and TIME (DATE YYYYMMDD, DAY YYYYDDD) read the clock,
// x.set(acceptDate(DateFormat.DATE_YYYYMMDD)); FROM a device reads that
// device: SYSIN is the standard input, CONSOLE gives accept(Device.CONSOLE).
// Any other source leaves the statement as it is.
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CTorvaModel;

class CCblOoCrStatDisplay : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_display";

    CCblOoCrStatDisplay() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatDisplay(*this); }
    bool Convert() override;
    void ConvertStatement(int statement);
};

class CCblOoCrStatAccept : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "stat_accept";

    CCblOoCrStatAccept() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrStatAccept(*this); }
    bool Convert() override;
    void ConvertStatement(int statement);

private:
    // The value the source names, built under the statement; -1 when the
    // source is none this rule converts.
    int BuildSource(int statement, int source);
};

namespace cbl_statements {

// The implementor name (SYSERR, C01 ...) an entry "implementor IS mnemonic"
// of SPECIAL-NAMES gives the mnemonic name, upper case; the name itself,
// upper case, when no entry names it.
CStdString ResolveMnemonic(const CTorvaModel* pSource, const CStdString& name);
// Device.NAME as a new argument of the call.
void AddDeviceArgument(COoModel* pTarget, int call, const CStdString& device);

} // namespace cbl_statements
