// The class clean-up rules, which tidy the target model before it is split
// into several models:
//  - "delete_obsolete_classes" (CLegacyOoCrDeleteObsoleteClasses) deletes
//    every record class the data-declaration rule marked with the value
//    "delete_class";
//  - "remove_empty_includes" (CLegacyOoCrRemoveEmptyIncludes) removes the
//    copybook classes whose body ended up empty, together with the members
//    that stood for them (those carrying the "include" annotation or
//    initialised by the include method); fields that merely have such a
//    class as their type stay.
#pragma once

#include "conversion/legacy_oo/LegacyOoConversionRule.h"

class CLegacyOoCrDeleteObsoleteClasses : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "delete_obsolete_classes";
    // The mark of a class that is not kept.
    static constexpr const char* DELETE_MARK = "delete_class";

    CLegacyOoCrDeleteObsoleteClasses() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrDeleteObsoleteClasses(*this); }
    bool Convert() override;
};

class CLegacyOoCrRemoveEmptyIncludes : public CLegacyOoConversionRule
{
public:
    static constexpr const char* NAME = "remove_empty_includes";

    CLegacyOoCrRemoveEmptyIncludes() : CLegacyOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CLegacyOoCrRemoveEmptyIncludes(*this); }
    bool Convert() override;
    // True when the wrapper was removed.
    bool RemoveIfEmpty(int wrapper);

private:
    bool StandsForInclude(int variable, const CStdString& annotation, const CStdString& method) const;
};
