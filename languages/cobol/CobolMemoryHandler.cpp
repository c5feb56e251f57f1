// CCobolMemoryHandler.
#include "languages/cobol/CobolMemoryHandler.h"

#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolPicture.h"
#include "model/lang/LangSourceError.h"

#include <algorithm>
#include <climits>

// Works out the storage of a COBOL data item, file or index name and writes it into the item's
// carrier in the data view. ComputeStorage resets the carrier, walks the clauses below the
// declaration for usage, picture and OCCURS count, maps the usage to a storage type and finally
// lets SizeByStorageType replace the picture's length by the stored one. Until that last step
// nLength holds 8 bits per character position, and the digit count is read back from it. A group
// hands a COMP usage only to its direct sub-items, so it has to be computed before them.
CCobolMemoryHandler::~CCobolMemoryHandler() = default;

int CCobolMemoryHandler::GetBinaryBytes(int digits, bool bSigned, int binaryMode)
{
    if (binaryMode == 1)
    {
        // Without this check 19 digits and more would fall through to the doubleword below; 0
        // tells the caller that there is no size.
        if (digits > 18)
            return 0;
        return digits <= 4 ? 2 : digits <= 9 ? 4 : 8;
    }
    if (binaryMode != 0 || digits <= 0 || digits > 18)
        return 0;
    // Smallest number of bytes whose unsigned range holds that many digits, indexed by the digit
    // count. Seven digits fit in 3 bytes because 9,999,999 is below 2^24 = 16,777,216.
    static const int kBytes[19] = {0, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8};
    // Only at 7 and 12 digits does the sign bit cost one more byte: 9,999,999 is above 2^23 - 1 =
    // 8,388,607, so a signed item takes 4 bytes instead of 3, and twelve nines are above 2^39 - 1,
    // so it takes 6 instead of 5.
    if (bSigned && (digits == 7 || digits == 12))
        return kBytes[digits] + 1;
    return kBytes[digits];
}

void CCobolMemoryHandler::StorageTypeOfUsage(CLangDataCarrier& carrier, int usageValue)
{
    // Indexed by the distance from VAL_BINARY, so the rows must follow the predefined values
    // without a gap; computational-9 keeps a row for that reason. Value 55 gives k = 4 and so
    // TYPE_COMP3.
    static const int kCodes[] = {
        TYPE_BINARY,   // 51 binary
        TYPE_COMP,     // 52 computational
        TYPE_COMP1,    // 53
        TYPE_COMP2,    // 54
        TYPE_COMP3,    // 55
        TYPE_COMP4,    // 56
        TYPE_COMP5,    // 57
        TYPE_COMP6,    // 58
        TYPE_COMP7,    // 59
        -1,            // 60 computational-9: no code
        TYPE_COMP11,   // 61
        TYPE_COMP12,   // 62
        TYPE_DISPLAY,  // 63 display
        TYPE_FILE,     // 64 file-description
        TYPE_INDEX,    // 65 index
        TYPE_NATIVE2,  // 66
        TYPE_NATIVE4,  // 67
        TYPE_NATIVE8,  // 68
        TYPE_PACKED,   // 69 packed-decimal
        TYPE_POINTER,  // 70 pointer
    };
    const int k = usageValue - CCobolModel::VAL_BINARY;
    if (k < 0 || k >= static_cast<int>(sizeof(kCodes) / sizeof(kCodes[0])) || kCodes[k] == -1)
        return;
    carrier.iType = kCodes[k];
}

void CCobolMemoryHandler::SizeByStorageType(CLangDataCarrier& carrier, bool bSigned, int binaryMode)
{
    // Holds only while nLength is still the picture's length, 8 bits a position; a second call on
    // the same carrier would take the stored length for digits.
    const int digits = carrier.nLength / 8;
    switch (carrier.iType)
    {
    case TYPE_BINARY:
    case TYPE_COMP:
    case TYPE_COMP4:
    case TYPE_COMP5:
        carrier.nLength = 8 * GetBinaryBytes(digits, bSigned, binaryMode);
        break;
    case TYPE_COMP1:
    case TYPE_INDEX:
    case TYPE_POINTER:
    case TYPE_NATIVE4:
        carrier.nLength = 32;
        break;
    case TYPE_COMP2:
    case TYPE_NATIVE8:
        carrier.nLength = 64;
        break;
    case TYPE_COMP3:
    case TYPE_COMP6:
    case TYPE_PACKED:
        // Half a byte per digit and one more half for the sign, rounded up to whole bytes: 7
        // digits give (7 + 2) / 2 = 4 bytes, 32 bits, and 4 digits give 3 bytes.
        carrier.nLength = 8 * ((digits + 2) / 2);
        break;
    case TYPE_FILE:
        carrier.nLength = 32;
        // A file has no picture to set a logical length, so it is set here as well.
        carrier.nLengthLog = 32;
        break;
    case TYPE_NATIVE2:
        carrier.nLength = 16;
        break;
    default:
        break;
    }
}

int CCobolMemoryHandler::GetDigitBits(const CLangDataCarrier& carrier)
{
    return carrier.iType == TYPE_INDEX ? INDEX_DIGIT_BITS : carrier.nLengthLog;
}

void CCobolMemoryHandler::ComputeStorage(CCobolModel& model, int carrierId)
{
    CLangDataCarrier& carrier = model.GetDataView().GetCarrier(carrierId);
    const int object = carrier.idObj;
    if (object == -1 || !model.IsValidObjectId(object))
        return;
    carrier.nAlignment = 1;
    carrier.nLength = 0;
    carrier.nLengthLog = 0;
    carrier.nArraySize = 1;
    carrier.nDecimals = 0;
    int usage = CCobolModel::VAL_DISPLAY;
    bool bSigned = false;
    bool bSized = true;
    const int symbol = model.GetSymbolId(object);
    if (symbol == CCobolModel::SYM_VARIABLE)
    {
        int type = -1;
        // A copy of the list, because the hand-over of a usage below adds objects to the model
        // while the loop runs.
        const CStdArray<int> subs = model.GetObjectConst(object).GetSubObjects();
        for (int sub : subs)
        {
            switch (model.GetSymbolId(sub))
            {
            case CCobolModel::SYM_TYPE:
                usage = model.GetValueId(sub);
                type = sub;
                break;
            case CCobolModel::SYM_PICTURE:
            {
                CCobolPicture picture;
                const CStdString text = model.GetValueText(sub);
                if (!picture.Analyse(text, model.GetDecimalPointMode(), '$'))
                {
                    // An unreadable picture gives no size rather than a
                    // negative one: the item is an error at its place.
                    ReportSourceError(model, sub,
                                      CStdString::StdFormat("PICTURE '%s' cannot be analysed!", text.GetString()));
                    // The break leaves only the switch: the remaining clauses are still read, and
                    // the lengths are cleared after the loop.
                    bSized = false;
                    break;
                }
                if (picture.bTooLong)
                {
                    ReportSourceError(
                        model, sub,
                        CStdString::StdFormat("PICTURE '%s' gives %lld character positions, more than the %d "
                                              "a data item may hold!",
                                              text.GetString(), picture.nFullLength, CCobolPicture::MAX_LENGTH));
                    bSized = false;
                    break;
                }
                carrier.nLength = carrier.nLengthLog = 8 * picture.nLength;
                carrier.nDecimals = picture.nDecimals;
                bSigned = picture.bSign;
                break;
            }
            case CCobolModel::SYM_EXPR_OCCURS:
            {
                const int interval = model.FindChildBySymbol(sub, CCobolModel::SYM_EXPR_INTERVAL);
                // For an interval such as OCCURS 1 TO 10 the second operand counts, so the item is
                // sized for its largest table.
                const int count = interval != -1 ? model.GetChild(interval, 1)
                                                 : model.FindChildBySymbol(sub, CCobolModel::SYM_LIT_INTEGER);
                const int number = model.GetFirstChild(count);
                if (count == -1 || number == -1)
                    break;
                const CStdString digits = model.GetValueText(number);
                // Capped at 2^48 in each round, so a long digit string cannot overflow the
                // multiplication by 10, and the capped value is still far above INT_MAX and gets
                // reported.
                long long occurs = 0;
                for (int i = 0; i < digits.GetLength() && digits[i] >= '0' && digits[i] <= '9'; ++i)
                    occurs = std::min<long long>(occurs * 10 + (digits[i] - '0'), 1LL << 48);
                if (occurs > INT_MAX)
                {
                    ReportSourceError(model, number,
                                      CStdString::StdFormat("OCCURS %s is more occurrences than the %d "
                                                            "a data item may have!",
                                                            digits.GetString(), INT_MAX));
                    bSized = false;
                    break;
                }
                carrier.nArraySize = static_cast<int>(occurs);
                break;
            }
            // This works only if the USAGE clause stands before the subordinate items among the
            // sub-objects, since type is -1 until then.
            case CCobolModel::SYM_VARIABLE:
                // A COMP group hands its usage to subordinates without one
                // of their own, once: a second computation finds it there.
                if (type != -1 && usage >= CCobolModel::VAL_COMPUTATIONAL &&
                    usage <= CCobolModel::VAL_COMPUTATIONAL_12 &&
                    model.FindChildBySymbol(sub, CCobolModel::SYM_TYPE) == -1)
                    model.CopyObject(sub, type, 2, true, false);
                break;
            default:
                break;
            }
        }
    }
    else if (symbol == CCobolModel::SYM_FILE)
        usage = CCobolModel::VAL_FILE_DESCRIPTION;
    else
        usage = -1;
    // The carrier may have moved while the model grew: take it again.
    CLangDataCarrier& c = model.GetDataView().GetCarrier(carrierId);
    // An index name overrides whatever usage was found, and SizeByStorageType then keeps the
    // logical length set here.
    const int property = model.FindChildBySymbol(object, CCobolModel::SYM_PROPERTY);
    if (property != -1 && model.GetValueId(property) == CCobolModel::VAL_INDEXED)
    {
        c.nLength = 32;
        c.nLengthLog = INDEX_DIGIT_BITS;
        c.iType = TYPE_INDEX;
    }
    else if (usage != -1)
        StorageTypeOfUsage(c, usage);
    // Returns before the sizing by type, which would give even an empty length a size: a packed
    // item of 0 digits would come out as (0 + 2) / 2 = 1 byte.
    if (!bSized)
    {
        c.nLength = c.nLengthLog = 0;
        return;
    }
    SizeByStorageType(c, bSigned, model.GetCompSizeMode());
}
