// CCobolPicture: the analysis of a COBOL PICTURE character string.
//
// Analyse reads the string once and derives the category of the item
// (0 alphabetic, 1 numeric, 2 numeric-edited, 3 alphanumeric,
// 4 alphanumeric-edited, 5 none of these), its length in character
// positions, the digit positions after the decimal point and the sign.
// Each symbol rules out the categories it cannot appear in; the lowest
// category left wins. Normalize writes repeat factors out or folds runs of
// one symbol into a repeat factor.
//
// Lengths are counted in 64 bits: a picture longer than MAX_LENGTH
// character positions (what a data item's storage, counted in bits in an
// int, holds) is analysed with bTooLong set, its exact length in
// nFullLength (counted up to a cap far above any storage) and nLength held
// at MAX_LENGTH.
#pragma once

#include "base/StdString.h"

class CCobolPicture
{
public:
    enum : int
    {
        CATEGORY_NONE = -1,
        CATEGORY_ALPHABETIC = 0,
        CATEGORY_NUMERIC = 1,
        CATEGORY_NUMERIC_EDITED = 2,
        CATEGORY_ALPHANUMERIC = 3,
        CATEGORY_ALPHANUMERIC_EDITED = 4,
        CATEGORY_UNCLASSIFIED = 5
    };

    CCobolPicture() = default;
    CCobolPicture(const CCobolPicture&) = default;
    CCobolPicture& operator=(const CCobolPicture&) = default;
    virtual ~CCobolPicture();

    // Decimal-point mode 1: the period is the decimal point, 2: the comma
    // is. False, and the default state, for an empty text or a repeat factor
    // without ')'.
    bool Analyse(const CStdString& text, int decimalPointMode, char currency);
    // Sign and too-long false, category, lengths and decimals -1, text empty.
    void Clear();
    // Repeat factors written out (expand) or runs folded into factors.
    CStdString Normalize(bool bExpand);

    // The most character positions a data item holds.
    static constexpr int MAX_LENGTH = 0x7fffffff / 8;

    bool bSign = false;
    bool bTooLong = false;
    long long nFullLength = -1;
    int iCategory = CATEGORY_NONE;
    int nLength = -1;
    int nDecimals = -1;
    CStdString strText;
};
