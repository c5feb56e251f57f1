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
// The chain names only what the runtime's CICS interface has
// (JavaRuntime.def): a command or option it lacks, or an option given a
// procedure (a handler's label) that takes none, leaves the statement as it
// is, named in a warning and reported as not converted, so that no call
// that cannot resolve is written. EXEC CICS END-EXEC, with no command,
// stays as it is and is reported as not converted too.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

#include <vector>

class CLegacyOoCrCics : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "cics";
    // The signature of the runtime's options that take a procedure, as the
    // list writes it.
    static constexpr const char* HANDLER_SIGNATURE = "Self (Runnable procedure)";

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
    // The value names a procedure, which the chain passes as one (the
    // legacy form has none).
    virtual bool IsProcedureValue(int /*value*/) const { return false; }

private:
    // The runtime has the command and every option, each option that is
    // given a procedure with the overload that takes one; false after the
    // warning that names what it lacks.
    bool IsRuntimeChain(int statement, const CStdString& method, const std::vector<int>& options);
    // The written word of a command or option the model keeps as a "name"
    // value below it; empty without one.
    CStdString GetWrittenName(int object) const;
    void ConvertBuiltin(int builtin);
};
