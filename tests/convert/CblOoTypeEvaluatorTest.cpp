// The Java type codes the COBOL type evaluator gives data items by their
// usage, PICTURE and OCCURS.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoTypeEvaluator.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Writes a small COBOL model with one WORKING-STORAGE item per table row, then asks the evaluator
// for the type code of each item's carrier in the data view. A row's index is its item's name,
// ITEM-0 onwards, which ties the model text to the expected code. A second test needs no model and
// checks field class names against type codes in both directions.
struct STypeCase
{
    const char* picture;    // "" for none
    const char* usage;      // "" for none
    int occurs;             // 0 for none
    int code;
};

// Nesting is by indent: eight spaces put the item directly under the section, which stands at six.
// Every item has level 01, so no row becomes part of another's record.
std::string Entry(const std::string& name, const STypeCase& c)
{
    std::string text = "        #variable\n          name=! " + name + "\n          level= 01\n";
    if (*c.picture != '\0')
        text += std::string("          picture= ") + c.picture + "\n";
    if (*c.usage != '\0')
        text += std::string("          type= ") + c.usage + "\n";
    // A count of 10 adds an occurs child holding the integer 10; with 0 the clause is left out and
    // the item is no array.
    if (c.occurs > 0)
        text += "          expr::occurs\n            lit::integer\n              integer= " + std::to_string(c.occurs) +
                "\n";
    return text;
}

TEST(CblOoTypeEvaluator, DataItemsGetTheJavaTypeOfTheirUsageAndSize)
{
    // Rows sit on both sides of the size limits. Unsigned binary moves up sooner than signed: 9(5)
    // is already a long while S9(8) is still an int, and 9(10) is a big integer while S9(18) fits
    // a long. Packed items change at 9 and 19 digits, and decimals after the V give a decimal at
    // either usage.
    const STypeCase cases[] = {
        {"9(4)", "computational", 0, EXPR_TYPE_INT},
        {"S9(8)", "binary", 0, EXPR_TYPE_INT},
        {"9(5)", "computational", 0, EXPR_TYPE_LONG},
        {"S9(18)", "computational-5", 0, EXPR_TYPE_LONG},
        {"9(10)", "computational", 0, EXPR_TYPE_BIG_INTEGER},
        {"S9(7)V99", "computational", 0, EXPR_TYPE_DECIMAL},
        {"S9(8)", "computational-3", 0, EXPR_TYPE_INT},
        {"S9(9)", "computational-3", 0, EXPR_TYPE_LONG},
        {"S9(18)", "packed-decimal", 0, EXPR_TYPE_LONG},
        {"S9(19)", "computational-3", 0, EXPR_TYPE_BIG_INTEGER},
        {"S9(9)V99", "computational-3", 0, EXPR_TYPE_DECIMAL},
        {"9(6)", "", 0, EXPR_TYPE_INT},
        {"X(10)", "", 0, EXPR_TYPE_STRING},
        {"ZZ,ZZ9.99", "", 0, EXPR_TYPE_STRING},
        {"", "pointer", 0, EXPR_TYPE_ADDRESS},
        {"", "computational-1", 0, EXPR_TYPE_UNKNOWN},
        {"9(4)", "computational", 10, EXPR_TYPE_INT | EXPR_TYPE_ARRAY},
        {"X(3)", "", 5, EXPR_TYPE_STRING | EXPR_TYPE_ARRAY},
    };
    std::string storage;
    for (size_t i = 0; i < std::size(cases); ++i)
        storage += Entry("ITEM-" + std::to_string(i), cases[i]);
    auto model = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n    division::data\n"
                                        "      section::working-storage\n" +
                                        storage + "    division::procedure:\n      #paragraph:\n        name=! MAIN\n");
    // The carriers looked up below come from this view, so it must exist first.
    model->CreateDataView();
    CLangHyperModel workspace;
    CLangHyperModelHandler handler(&workspace);
    CCblJavaConversionParm parm;
    parm.SetHandler(&handler);
    // There is no target model; the types are worked out from the source alone.
    parm.SetModels(0, model.get(), 1, nullptr);
    CLegacyOoTypeEvaluator& evaluator = parm.GetTypeEvaluator();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE("ITEM-" + std::to_string(i) + " " + cases[i].picture + " " + cases[i].usage);
        const int item = cobol_test::Find(*model, CCobolModel::SYM_VARIABLE, ("ITEM-" + std::to_string(i)).c_str());
        // Stops the test here, as -1 is no object to look up a carrier for.
        ASSERT_NE(item, -1);
        const int carrier = model->GetDataView().FindCarrier(item, -1);
        ASSERT_NE(carrier, -1);
        EXPECT_EQ(evaluator.GetCarrierType(carrier), cases[i].code);
    }
}

TEST(CblOoTypeEvaluator, FieldClassesAndTheirCodesAgree)
{
    CCblJavaConversionParm parm;
    CLegacyOoTypeEvaluator& evaluator = parm.GetTypeEvaluator();
    // Each code goes to its class name and back, so two codes sharing a name would fail.
    for (int code : {EXPR_TYPE_INT, EXPR_TYPE_LONG, EXPR_TYPE_DECIMAL, EXPR_TYPE_STRING})
    {
        const CStdString name = CLegacyOoTypeEvaluator::GetFieldClassName(code);
        ASSERT_FALSE(name.IsEmpty()) << code;
        EXPECT_EQ(evaluator.GetTypeOfFieldClass(name), code) << name.Str();
    }
    // Java's own type words are accepted besides field classes, and an unlisted name gives the
    // unknown code.
    EXPECT_EQ(evaluator.GetTypeOfFieldClass("int"), EXPR_TYPE_INT);
    EXPECT_EQ(evaluator.GetTypeOfFieldClass("void"), EXPR_TYPE_VOID);
    EXPECT_EQ(evaluator.GetTypeOfFieldClass("NoSuchField"), EXPR_TYPE_UNKNOWN);
}

} // namespace
