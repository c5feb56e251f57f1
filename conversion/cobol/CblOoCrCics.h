// CCblOoCrCics: the conversion rule "cics" of the COBOL converter.
//
// The chains of CLegacyOoCrCics, with the arguments COBOL writes in its own
// way made Java:
//  - a paragraph or section named by an option (the labels of HANDLE
//    CONDITION, and of HANDLE AID, where the model keeps the label as a
//    plain name) is a reference to its method: notfnd(this::notFound); in
//    a program of the dispatch form (CCblOoProcedureFlow) the loop from the
//    label on, as CICS goes there: notfnd(() -> perform(7, 12)); a method
//    that takes the count of a PERFORM THRU range is entered as from
//    outside any range: label(() -> abendPara(1000000000));
//  - a program named by a literal (LINK PROGRAM('PGMB')) is the string of
//    its name: program("PGMB").
#pragma once

#include "conversion/legacy_oo/LegacyOoCrCics.h"

class CCblOoCrCics : public CLegacyOoCrCics
{
public:
    CUvoConversionRule* Clone() const override { return new CCblOoCrCics(*this); }
    void ConvertCommand(int statement) override;

protected:
    bool IsProcedureValue(int value) const override;

private:
    void ConvertArgument(int value);
    // The method of the paragraph or section the value names: the linked
    // procedure, or for a name no data item has, the procedure of that
    // name; -1 for any other value.
    int FindProcedureMethod(int value) const;
    // The method made of the source model's procedure; -1.
    int FindMethodOf(int procedure) const;
    void MakeMethodReference(int value, int method);
    // In the dispatch form: the loop from the label to the end; false for
    // the method form.
    bool MakeDispatchLabel(int value, int method);
    void MakeProgramName(int value);
};
