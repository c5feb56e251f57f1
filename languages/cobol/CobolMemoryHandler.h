// CCobolMemoryHandler: the storage of a COBOL data item.
//
// Fills a data carrier from the item it stands for: the storage type its
// USAGE gives (codes 0-18), its length in bits, its logical length (8 bits
// per character position of the picture), its decimals and its OCCURS
// count. COMP items are sized by their digits: in binary mode 0 the
// smallest whole number of bytes, in mode 1 a halfword, fullword or
// doubleword.
//
// An index name (INDEXED BY) and a USAGE INDEX item both get storage type
// 12 and 32 bits; the index name a logical length of 64 bits, the item the
// logical length of its picture, which it has none of.
//
// A group declared with a COMP usage hands the usage to its subordinate
// items that declare none; the hand-over is made once, so computing the
// view again gives the same items and sizes. A picture that cannot be
// analysed is reported through the model's log sink (file, line and the
// picture) and gives the item no size.
#pragma once

class CCobolModel;
class CLangDataCarrier;

class CCobolMemoryHandler
{
public:
    enum : int
    {
        TYPE_BINARY = 0,
        TYPE_COMP = 1,
        TYPE_COMP1 = 2,
        TYPE_COMP2 = 3,
        TYPE_COMP3 = 4,
        TYPE_COMP4 = 5,
        TYPE_COMP5 = 6,
        TYPE_COMP6 = 7,
        TYPE_COMP7 = 8,
        TYPE_COMP11 = 9,
        TYPE_COMP12 = 10,
        TYPE_DISPLAY = 11,
        TYPE_INDEX = 12,
        TYPE_PACKED = 13,
        TYPE_POINTER = 14,
        TYPE_FILE = 15,
        TYPE_NATIVE2 = 16,
        TYPE_NATIVE4 = 17,
        TYPE_NATIVE8 = 18
    };

    CCobolMemoryHandler() = default;
    virtual ~CCobolMemoryHandler();

    // Fills the carrier of the model's data view.
    void ComputeStorage(CCobolModel& model, int carrier);
    // Bytes of a binary item of that many decimal digits.
    static int GetBinaryBytes(int digits, bool bSigned, int binaryMode);
    // The storage type of the usage value; values without a code leave it.
    static void StorageTypeOfUsage(CLangDataCarrier& carrier, int usageValue);
    // The length by the storage type; the picture's length stays for
    // COMP-7, COMP-11, COMP-12, DISPLAY and an unset type.
    static void SizeByStorageType(CLangDataCarrier& carrier, bool bSigned, int binaryMode);
    // The bits of the digits a numeric item holds (8 a digit): its logical
    // length, and for an index, whose logical length is that of its
    // picture (none), the eight digits of its four binary bytes.
    static int GetDigitBits(const CLangDataCarrier& carrier);

    // The logical length of an index name: eight digits.
    static constexpr int INDEX_DIGIT_BITS = 64;
};
