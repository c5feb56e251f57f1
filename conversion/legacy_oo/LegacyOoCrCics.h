// CLegacyOoCrCics: the conversion rule "cics".
//
// Every EXEC CICS statement becomes one chain of calls on the runtime's CICS
// interface: cics(), the command, one call per option in source order with
// the option's value as its argument, and exec() at the end:
//   EXEC CICS LINK PROGRAM(WS-PGM) COMMAREA(WS-AREA) LENGTH(100) NOHANDLE
//   cics().link().program(wsPgm).commarea(wsArea).length(100).nohandle().exec();
// A command or option the model knows by a symbol of its own is named by
// the symbol ("cics-stat::read-next" gives readNext, "cics::length" gives
// length); any other is named by the word the program wrote (ASKTIME gives
// asktime). An option's value is the argument of its own call, whatever
// expression it is (LENGTH(LENGTH OF WS-A + 2) keeps the whole sum there).
//
// A CICS built-in reference that the model keeps as "cics-builtin" becomes a
// call on the runtime's built-ins with the built-in's operands as arguments:
// cicsBuiltin.dfhvalue(OPEN).
//
// EXEC CICS END-EXEC, with no command, stays as it is and is reported as not
// converted.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrCics : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "cics";

    CLegacyOoCrCics() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrCics(*this); }
    bool Convert() override;
    // Converts one EXEC CICS statement in place: it becomes the "stat::expr"
    // holding the chain.
    virtual void ConvertCommand(int statement);

protected:
    // The Java names of a command and of an option; empty when the object
    // names neither.
    CStdString GetCommandMethodName(int command) const;
    CStdString GetOptionMethodName(int option) const;
    // The value of an option: its first sub-object that is not the option's
    // name; -1 for an option without value.
    int GetOptionValue(int option) const;

private:
    // The written word of a command or option the model keeps as a "name"
    // value below it; empty without one.
    CStdString GetWrittenName(int object) const;
    void ConvertBuiltin(int builtin);
};
