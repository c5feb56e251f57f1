// The rules that split a program's target model into the models of their
// own files. "model_includes" moves every copybook class (its include
// wrapper) into a model "cpb_<class name in lower case>", which the producer
// writes as a class of the includes package; the program imports the
// classes. A copybook class is shared: the first program that reaches its
// model creates it, every later one drops its own copy and imports the
// first one's. The class name carries the copybook's whole REPLACING text,
// so copies with other replacements are other classes (and other models).
//
// A code copybook's model publishes the methods that code outside the
// copybook calls, and its run method reaches the program's procedures
// through its "prg" parameter (the program interface).
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrModelIncludes : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "model_includes";
    // The prefix of the models of copybook classes.
    static constexpr const char* MODEL_PREFIX = "cpb_";

    CLegacyOoCrModelIncludes() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrModelIncludes(*this); }
    bool Convert() override;

    // Every method of the wrapper's class called from outside the copybook
    // becomes public.
    void PublishCalledMethods(int wrapper);
    // The run method of a code copybook calls the program's procedures
    // through its program parameter; the parameter's type (the program
    // interface) or an empty text.
    CStdString QualifyProgramCalls(int wrapper);

    // The model name of a copybook class: "cpb_" and the name in lower case.
    static CStdString GetModelName(const CStdString& className);

private:
    // Moves the wrapper into the new model and lifts its parts under the
    // model's root.
    void MoveWrapper(int idModel, int wrapper);
};
