// CCblOoTypeEvaluator: the type evaluator of COBOL conversions.
//
// The legacy evaluator (CLegacyOoTypeEvaluator) with what COBOL adds: a
// reference modification is a String; a call of a method the target
// declares has the method's declared type, an accessor call x.get() the
// type of x, a variable the rules declared its declared type; "int" names
// the int type; and every COBOL data item has the type its data carrier and
// PICTURE give (GetCarrierType):
//  - BINARY, COMP, COMP-4, COMP-5 and INDEX: with decimals a decimal;
//    otherwise by the digits (8 bits each) an int, a long or a BigInteger,
//    a signed PICTURE holding twice the digits of an unsigned one before the
//    next wider type;
//  - COMP-3, COMP-6 and PACKED-DECIMAL: a decimal with decimals, else an
//    int up to 8 digits, a long up to 18, a BigInteger above;
//  - DISPLAY (or no USAGE): a numeric or undetermined PICTURE as the packed
//    items, any other category a String;
//  - POINTER an address; COMP-1, COMP-2, COMP-7, COMP-11, COMP-12, the
//    native types and file descriptions unknown.
// An item that occurs more than once has the array flag on its type.
#pragma once

#include "conversion/legacy_oo/LegacyOoTypeEvaluator.h"

class CCblOoTypeEvaluator : public CLegacyOoTypeEvaluator
{
public:
    // The digit bits up to which an unsigned binary item is an int, then a
    // long; a signed item holds twice as many before it widens.
    static constexpr int UNSIGNED_INT_BITS = 32;
    static constexpr int UNSIGNED_LONG_BITS = 72;
    static constexpr int SIGNED_INT_BITS = 64;
    static constexpr int SIGNED_LONG_BITS = 144;
    // The digits up to which a decimal item is an int, then a long.
    static constexpr int INT_DIGITS = 8;
    static constexpr int LONG_DIGITS = 18;

    using CLegacyOoTypeEvaluator::CLegacyOoTypeEvaluator;

    CLegacyOoTypeEvaluator* CloneFor(CLegacyOoConversionParm* pParm) const override;
    int GetTargetType(int object) override;
    int GetSourceType(int object) override;
    int GetCarrierType(int carrier) override;
    int GetTypeOfFieldClass(const CStdString& className) const override;

private:
    // The type of the declared type of the declaration ("type" sub-object).
    int GetDeclaredType(int declaration);
    int GetBinaryType(int digitBits, bool bSigned, int decimals) const;
    static int GetPackedType(int digitBits, int decimals);
};
