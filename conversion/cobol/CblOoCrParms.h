// CCblOoCrParms and CCblOoCrDynAnnotations: the conversion rules "parms" and
// "dyn_annotations", which finish the annotations of the data fields.
//
// "parms": a program called with PROCEDURE DIVISION USING A B C receives its
// LINKAGE items from the caller. The field of each USING item gets the
// annotation Param with the item's position in the phrase, 1 for the first
// (@Param(2) on the field of B), so the runtime binds the caller's
// arguments to them in order; the USING phrase itself is removed.
//
// "dyn_annotations": the arguments of Redefine, Import and FileStatus name a
// field, but the earlier rules leave them as references or access paths,
// which Java does not allow as annotation values. Each becomes a string
// literal with the dotted name (@Redefine("wsTable"),
// @FileStatus("rec.fs")).
#pragma once

#include "conversion/cobol/CblOoConversionRule.h"

class CCblOoCrParms : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "parms";

    CCblOoCrParms() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrParms(*this); }
    bool Convert() override;
};

class CCblOoCrDynAnnotations : public CCblOoConversionRule
{
public:
    static constexpr const char* NAME = "dyn_annotations";

    CCblOoCrDynAnnotations() : CCblOoConversionRule(NAME) {}
    CUvoConversionRule* Clone() const override { return new CCblOoCrDynAnnotations(*this); }
    bool Convert() override;

private:
    // "a.b.c" for an access of a, b and c; "???" for a part without a name.
    CStdString GetDottedName(int object) const;
};
