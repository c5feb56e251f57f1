// PICTURE analysis, binary sizes and the storage of data items.
#include "CobolModelTestUtil.h"
#include "CobolProducerTestUtil.h"

#include "languages/cobol/CobolMemoryHandler.h"
#include "languages/cobol/CobolPicture.h"

#include <string>
#include <vector>

using cobol_test::BuildModel;
using cobol_test::Find;
using M = CCobolModel;
using H = CCobolMemoryHandler;

// S and V take no position of their own, while edit characters do. S9(5)V99 has 5 + 2 = 7
// positions, 2 of them decimals; -ZZ9.99 has 1 + 2 + 1 + 1 + 2 = 7, the period included.
TEST(CobolPicture, CategoryLengthDecimalsAndSign)
{
    struct SCase
    {
        const char* text;
        // 1 takes the period as the decimal point and 2 the comma, the same values
        // GetDecimalPointMode returns in the storage tests. That is why -ZZ9.99 loses its two
        // decimals in mode 2, and 9,99 has two there.
        int mode;
        int category;
        int length;
        int decimals;
        // Set by an S in the picture. The minus of -ZZ9.99 is an edit character and leaves it
        // false.
        bool sign;
    };
    const SCase cases[] = {
        {"X(10)", 1, 3, 10, 0, false},
        {"S9(5)V99", 1, 1, 7, 2, true},
        {"9(3)P(2)", 1, 1, 4, 1, false},     // P's factor adds positions, P sets the after-point flag
        {"-ZZ9.99", 1, 2, 7, 2, false},
        {"-ZZ9.99", 2, 2, 7, 0, false},
        {"9,99", 2, 2, 4, 2, false},
        {"AAA", 1, 0, 3, 0, false},
        {"ABA", 1, 0, 3, 0, false},
        {"XXBXX", 1, 4, 5, 0, false},
        {"99/99/99", 1, 2, 8, 0, false},
        {"X9", 1, 3, 2, 0, false},
        {"999CR", 1, 2, 5, 0, false},
        {"999DB", 1, 2, 5, 0, false},
        {"999C", 1, 1, 3, 0, false},
        {"S9X", 1, 5, 2, 0, true},
        {"$$$9.99", 1, 2, 7, 2, false},
        {"s9(4)v9", 1, 1, 5, 1, true},       // lower case reads as upper case
        {"9()", 1, 1, 0, 0, false},           // an empty factor is 0
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " mode " + std::to_string(c.mode));
        CCobolPicture picture;
        // The last argument is the currency character. In $$$9.99 each of the three counts as a
        // position: 3 + 1 + 1 + 2 = 7.
        ASSERT_TRUE(picture.Analyse(CStdString(c.text), c.mode, '$'));
        EXPECT_EQ(c.category, picture.iCategory);
        EXPECT_EQ(c.length, picture.nLength);
        EXPECT_EQ(c.decimals, picture.nDecimals);
        EXPECT_EQ(c.sign, picture.bSign);
        EXPECT_EQ(c.text, picture.strText.Str()) << "the text keeps its case";
    }
}

// The texts are an empty one, one with an open factor, and one whose first factor is fine and
// whose second is open. The last shows that nothing read before the error is kept.
TEST(CobolPicture, UnreadablePicturesLeaveTheDefaultState)
{
    for (const char* text : {"", "9(5", "X(3)9(2"})
    {
        SCOPED_TRACE(text);
        CCobolPicture picture;
        // Fills the object from a readable picture first. On a fresh object the checks below would
        // pass even if the failing call reset nothing.
        picture.Analyse(CStdString("X"), 1, '$');
        EXPECT_FALSE(picture.Analyse(CStdString(text), 1, '$'));
        EXPECT_EQ(-1, picture.iCategory);
        EXPECT_EQ(-1, picture.nLength);
        EXPECT_EQ(-1, picture.nDecimals);
        EXPECT_FALSE(picture.bSign);
        EXPECT_TRUE(picture.strText.IsEmpty());
    }
}

// A factor applies to the one character before it, so 99(3)9 is 1 + 3 + 1 = 5 nines, written 99999
// or 9(5). Folding gives a factor to runs of two or more and leaves single characters bare, as in
// Z(3)9. Quotes around the picture are dropped either way.
TEST(CobolPicture, NormalizeExpandsAndFoldsRuns)
{
    const char* const cases[][3] = {
        {"9(2)V9(2)", "99V99", "9(2)V9(2)"}, {"99(3)9", "99999", "9(5)"},
        {"'X(3)'", "XXX", "X(3)"},           {"(3)X", "(3)X", "(3)X"}, // a group at the start stays as written
        {"ZZZ9", "ZZZ9", "Z(3)9"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[0]);
        CCobolPicture expand;
        // Normalize works on the text alone, so the field is set directly and no Analyse is needed
        // before it.
        expand.strText = c[0];
        EXPECT_EQ(c[1], expand.Normalize(true).Str());
        CCobolPicture fold;
        fold.strText = c[0];
        EXPECT_EQ(c[2], fold.Normalize(false).Str());
    }
    CCobolPicture empty;
    EXPECT_TRUE(empty.Normalize(true).IsEmpty());
}

// Mode 0 gives the fewest bytes that hold the largest number of that many digits, so the sign can
// cost a byte: 9,999,999 fits three bytes unsigned (up to 16,777,215) but not signed (up to
// 8,388,607), hence 3 and 4 for seven digits. Twelve digits behave alike with 5 and 6. Mode 1
// knows just 2, 4 and 8 bytes, with steps after 4 and 9 digits, and ignores the sign.
TEST(CobolStorage, BinaryBytesByDigitsSignAndMode)
{
    struct SRow
    {
        int digits;
        int unsigned0, signed0, mode1;
    };
    const SRow rows[] = {{-1, 0, 0, 2}, {0, 0, 0, 2},  {1, 1, 1, 2},  {2, 1, 1, 2},   {3, 2, 2, 2},
                         {4, 2, 2, 2},  {5, 3, 3, 4},  {6, 3, 3, 4},  {7, 3, 4, 4},   {8, 4, 4, 4},
                         {9, 4, 4, 4},  {10, 5, 5, 8}, {11, 5, 5, 8}, {12, 5, 6, 8},  {13, 6, 6, 8},
                         {14, 6, 6, 8}, {15, 7, 7, 8}, {16, 7, 7, 8}, {17, 8, 8, 8},  {18, 8, 8, 8},
                         {19, 0, 0, 0}};
    for (const SRow& r : rows)
    {
        SCOPED_TRACE(r.digits);
        EXPECT_EQ(r.unsigned0, H::GetBinaryBytes(r.digits, false, 0));
        EXPECT_EQ(r.signed0, H::GetBinaryBytes(r.digits, true, 0));
        EXPECT_EQ(r.mode1, H::GetBinaryBytes(r.digits, false, 1));
        EXPECT_EQ(r.mode1, H::GetBinaryBytes(r.digits, true, 1));
        // A mode other than 0 and 1 gives no size, whatever the number of digits.
        EXPECT_EQ(0, H::GetBinaryBytes(r.digits, true, 2));
    }
}

TEST(CobolStorage, EveryUsageValueGivesItsStorageType)
{
    // Usage value ids 51..71 and the codes they give; -1: the type stays.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, 9, 10, 11, 15, 12, 16, 17, 18, 13, 14, -1};
    for (int value = M::VAL_BINARY; value <= M::VAL_SORT_DESCRIPTION; ++value)
    {
        SCOPED_TRACE(value);
        CLangDataCarrier carrier;
        // 99 is none of the expected codes, so a usage value that leaves the type alone can be
        // told from one that sets it.
        carrier.iType = 99;
        H::StorageTypeOfUsage(carrier, value);
        const int code = expected[value - M::VAL_BINARY];
        EXPECT_EQ(code == -1 ? 99 : code, carrier.iType);
    }
    // The 19 codes, one each; the 18 storage types of the language lack
    // the file description.
    std::vector<int> seen(19, 0);
    // Counts how often each code was expected. The 21 usage values less the two marked -1 leave
    // 19, and a count of 1 for each of 0 to 18 means that no two usages share a code.
    for (int code : expected)
        if (code != -1)
            ++seen[static_cast<size_t>(code)];
    EXPECT_EQ(std::vector<int>(19, 1), seen);
}

namespace {

// A model of working-storage items (entries indented by 8 blanks, clauses
// by 10) with its data view built.
std::unique_ptr<M> DataModel(const std::string& entries, int compSizeMode = 0, const std::string& environment = "")
{
    auto model = std::make_unique<M>();
    // The mode has to be set before CreateDataView, where the sizes of binary items are worked out
    // from it.
    model->SetCompSizeMode(compSizeMode);
    // The environment text goes in before the data division and needs 4 blanks to become a child
    // of the program. The entries come last, so a caller may end them with a further division at 4
    // blanks.
    model->CreateFromParser(cobol_test::ParseShape("source\n  #program:\n    name=! P\n" + environment +
                                                   "    division::data\n      section::working-storage\n" + entries),
                            0, CStdString("C:\\src\\P.cbl"), true);
    model->CreateDataView();
    return model;
}

// The name comes first and the level second. A null picture or usage leaves the clause out
// altogether, which is not the same as an empty one: an item without usage can still take that of
// its group.
std::string Entry(const char* name, const char* level, const char* picture, const char* usage,
                  const std::string& extra = "")
{
    std::string text =
        std::string("        #variable\n          name=! ") + name + "\n          level= " + level + "\n";
    if (picture != nullptr)
        text += std::string("          picture= ") + picture + "\n";
    if (usage != nullptr)
        text += std::string("          type= ") + usage + "\n";
    return text + extra;
}

const CLangDataCarrier& CarrierOf(M& model, const char* name, int symbol = M::SYM_VARIABLE)
{
    const int object = Find(model, symbol, name);
    // An EXPECT, since a fatal assertion returns without a value and cannot stand in a function
    // that returns one. A missing name is thus reported and the lookup still goes on. The result
    // refers into the data view, so the model has to outlive it, and it should be fetched anew
    // after the view is rebuilt.
    EXPECT_NE(-1, object) << name;
    return model.GetDataView().GetCarrierConst(model.GetDataView().FindCarrier(object, -1));
}

} // namespace

// Lengths are in bits. The logical length is 8 bits for each picture position: S9(7) gives 56. The
// storage length follows the usage: S9(7) computational in mode 0 takes 4 bytes, 32 bits, and the
// unsigned 9(7) takes 3, 24 bits. S9(5)V99 as computational-3 has 7 digits and a sign in half
// bytes, which makes 4 bytes; 9(4) packed has 5 half bytes, rounded up to 3 bytes. Nineteen digits
// are too many for a binary, so the storage is 0 while the logical length stays 152.
TEST(CobolStorage, SizesOfItemsByPictureUsageAndMode)
{
    struct SCase
    {
        const char* picture;
        const char* usage;
        int mode;
        int type, length, logical, decimals;
    };
    const SCase cases[] = {
        {"S9(4)", "computational", 1, 1, 16, 32, 0},
        {"S9(4)", "computational", 0, 1, 16, 32, 0},
        {"S9(7)", "computational", 0, 1, 32, 56, 0},
        {"S9(7)", "binary", 1, 0, 32, 56, 0},
        {"9(7)", "computational", 0, 1, 24, 56, 0},
        {"S9(18)", "computational-5", 0, 6, 64, 144, 0},
        {"S9(5)V99", "computational-3", 0, 4, 32, 56, 2},
        {"9(4)", "packed-decimal", 0, 13, 24, 32, 0},
        {"X(10)", nullptr, 0, 11, 80, 80, 0},
        {nullptr, "computational-1", 0, 2, 32, 0, 0},
        {nullptr, "computational-2", 0, 3, 64, 0, 0},
        {nullptr, "pointer", 0, 14, 32, 0, 0},
        {nullptr, "native-2", 0, 16, 16, 0, 0},
        // USAGE INDEX: an index's four bytes; no picture, so no logical
        // length (an index name's 64 bits are its own).
        {nullptr, "index", 0, 12, 32, 0, 0},
        {"9(19)", "computational", 0, 1, 0, 152, 0},
        {"X(4)", "computational-9", 0, -1, 32, 32, 0}, // no code: the type stays unset
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.picture ? c.picture : "-") + " " + (c.usage ? c.usage : "display") + " mode " +
                     std::to_string(c.mode));
        auto model = DataModel(Entry("A", "01", c.picture, c.usage), c.mode);
        const CLangDataCarrier& a = CarrierOf(*model, "A");
        EXPECT_EQ(c.type, a.iType);
        EXPECT_EQ(c.length, a.nLength);
        EXPECT_EQ(c.logical, a.nLengthLog);
        EXPECT_EQ(c.decimals, a.nDecimals);
        EXPECT_EQ(1, a.nAlignment);
        EXPECT_EQ(1, a.nArraySize);
    }
}

TEST(CobolStorage, OccursIndexNamesFilesAndDecimalComma)
{
    const std::string occurs = "          expr::occurs\n            lit::integer\n              integer= 5\n";
    const std::string depending = "          expr::occurs\n            expr::interval\n"
                                  "              lit::integer\n                integer= 1\n"
                                  "              lit::integer\n                integer= 20\n"
                                  "            depending\n              variable& N\n";
    // The last part opens a second data division for the file section, which works because
    // DataModel puts the entries at the very end of its text.
    auto model = DataModel(Entry("N", "01", "99", nullptr) + Entry("T", "01", "X(2)", nullptr, occurs) +
                           Entry("U", "01", "X", nullptr, depending) +
                           Entry("IX", "01", nullptr, nullptr, "          property= indexed\n") +
                           "    division::data\n      section::file\n        #file\n          name=! INFILE\n");
    EXPECT_EQ(5, CarrierOf(*model, "T").nArraySize);
    // For an interval of 1 to 20 the upper bound counts, so that the storage covers the largest
    // table the item can become.
    EXPECT_EQ(20, CarrierOf(*model, "U").nArraySize);
    const CLangDataCarrier& ix = CarrierOf(*model, "IX");
    EXPECT_EQ(12, ix.iType);
    EXPECT_EQ(32, ix.nLength);
    EXPECT_EQ(64, ix.nLengthLog);
    // INFILE is a file object and not a variable, so the symbol has to be given for the lookup.
    const CLangDataCarrier& file = CarrierOf(*model, "INFILE", M::SYM_FILE);
    EXPECT_EQ(15, file.iType);
    EXPECT_EQ(32, file.nLength);
    EXPECT_EQ(32, file.nLengthLog);
    EXPECT_EQ(0, file.idBase) << "a file's carrier stands directly under the root";

    // DECIMAL-POINT IS COMMA moves the decimals of an edited picture.
    const std::string comma = "    division::environment\n      section::configuration\n        special-names\n"
                              "          decimal-point= comma\n";
    auto withComma = DataModel(Entry("E", "01", "9,99", nullptr), 0, comma);
    EXPECT_EQ(2, withComma->GetDecimalPointMode());
    // In 9,99 the comma is now the decimal point, with two digits after it. In the model without
    // the clause it is a mere edit character, and the same picture has no decimals.
    EXPECT_EQ(2, CarrierOf(*withComma, "E").nDecimals);
    auto withPeriod = DataModel(Entry("E", "01", "9,99", nullptr));
    EXPECT_EQ(1, withPeriod->GetDecimalPointMode());
    EXPECT_EQ(0, CarrierOf(*withPeriod, "E").nDecimals);
}

// Of the three usages tried, computational is the one that reaches a subordinate item without its
// own. A then has type 1 and 16 bits for its four digits; under the other two it stays at type 11
// with 8 bits a digit, 32 in all.
TEST(CobolStorage, CompGroupsHandTheirUsageDownOnceAndOthersDoNot)
{
    for (const char* usage : {"computational", "binary", "packed-decimal"})
    {
        SCOPED_TRACE(usage);
        auto model = DataModel(Entry("G", "01", nullptr, usage) + Entry("A", "05", "S9(4)", nullptr) +
                               Entry("B", "05", "S9(4)", "display"));
        const bool bComp = std::string(usage) == "computational";
        EXPECT_EQ(bComp ? 1 : 11, CarrierOf(*model, "A").iType);
        EXPECT_EQ(bComp ? 16 : 32, CarrierOf(*model, "A").nLength);
        EXPECT_EQ(11, CarrierOf(*model, "B").iType) << "an own usage wins";

        // Building the view again adds no further copies and keeps the sizes.
        const int objects = model->GetObjectCount();
        // The usage is handed down by giving the item a type object of its own, so building the
        // view changes the model. A repeated build has to notice the copy from the first one, or
        // the object count would grow with each call.
        model->CreateDataView();
        model->CreateDataView();
        EXPECT_EQ(objects, model->GetObjectCount());
        CStdArray<int> types;
        model->FindChildrenBySymbol(Find(*model, M::SYM_VARIABLE, "A"), M::SYM_TYPE, types, true);
        // One type child under a computational group, none under the others. The item was written
        // without a usage, so that child is the copy.
        EXPECT_EQ(bComp ? 1 : 0, types.GetSize());
        EXPECT_EQ(bComp ? 16 : 32, CarrierOf(*model, "A").nLength);
    }
}

// An unreadable picture is an error of the run at the file and line of the
// item, and the item gets no size.
TEST(CobolStorage, AnUnreadablePictureIsAnErrorAndGivesNoSize)
{
    // Declared before the model so that it is in place when CreateDataView reports the error.
    cobol_produce_test::CMessages messages;
    auto model = std::make_unique<M>();
    model->CreateFromParser(cobol_test::ParseShape("source\n  #program:\n    name=! P\n    division::data\n"
                                                   "      section::working-storage\n" +
                                                   Entry("BAD", "01", "X(5", nullptr)),
                            0, CStdString("C:\\src\\PROG.cbl"), true);
    model->CreateDataView();
    const CLangDataCarrier& bad = CarrierOf(*model, "BAD");
    EXPECT_EQ(0, bad.nLength);
    EXPECT_EQ(0, bad.nLengthLog);
    // The type does not depend on the picture: without a usage the item still gets 11, and only
    // its two lengths stay 0.
    EXPECT_EQ(11, bad.iType);
    EXPECT_EQ(1, messages.GetLevelCount(STDMSG_ERROR)) << messages.All();
    EXPECT_NE(std::string::npos, messages.All().find("PROG.cbl:1:")) << messages.All();
    EXPECT_NE(std::string::npos, messages.All().find("PICTURE 'X(5' cannot be analysed")) << messages.All();
}
