// The COBOL language object and the COBOL vocabulary.
#include "languages/cobol/CobolLanguage.h"
#include "languages/cobol/CobolLinker.h"
#include "languages/cobol/CobolModel.h"
#include "languages/cobol/CobolPreprocessor.h"
#include "tests/common/VocabularyTestUtil.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Joins the names in list order with a blank after each, so one string comparison checks their
// count, spelling and order together.
std::string StorageTypes(const CLangLanguage& language)
{
    std::string text;
    for (const CStdString& name : language.GetNames())
        text += name.Str() + " ";
    return text;
}

// Eighteen names in list order. The blank after the last one is required, because StorageTypes
// appends a blank after every name.
const char* const kStorageTypes =
    "Binary Comp Comp1 Comp2 Comp3 Comp4 Comp5 Comp6 Comp7 Comp11 Comp12 Display Index Packed Pointer Native2 "
    "Native4 Native8 ";

} // namespace

TEST(CobolLanguage, SettingsAndTheEighteenStorageTypesSurviveResetAndClone)
{
    // Id 12 and value 7 differ, so swapped constructor arguments would show up in the getters
    // below.
    CCobolLanguage language(12, CStdString("Other"), 7, 1);
    EXPECT_EQ(12, language.GetLanguageId());
    EXPECT_EQ("Other", language.GetName().Str());
    EXPECT_EQ("COBOL", language.GetDisplayName().Str());
    EXPECT_EQ(7, language.GetValue());
    EXPECT_FALSE(language.IsCaseSensitive());
    EXPECT_FALSE(language.IsLowerCase());
    EXPECT_EQ(2, language.GetCodeArchitecture());
    EXPECT_EQ(1, language.GetCategory());
    EXPECT_EQ(0, language.GetDataArchitecture());
    EXPECT_EQ(107, language.GetLocPerFunctionPoint());
    EXPECT_DOUBLE_EQ(HoursPerFunctionPoint(3), language.GetHoursPerFunctionPoint());
    EXPECT_EQ(kStorageTypes, StorageTypes(language));

    // The constructor has already filled the list. A Reset that appended without emptying first
    // would leave 54 names after these two calls instead of 18.
    language.Reset();
    language.Reset();
    EXPECT_EQ(kStorageTypes, StorageTypes(language)) << "a Reset rebuilds the list from empty";

    CCobolLanguage source(12, CStdString("Cobol"), 5, 1);
    // Clone hands back a base pointer that the caller owns. The cast below proves the copy is
    // still a COBOL language and gives access to GetCompSizeMode.
    std::unique_ptr<CTorvaLanguage> clone(source.Clone());
    auto* pClone = dynamic_cast<CCobolLanguage*>(clone.get());
    ASSERT_NE(nullptr, pClone);
    EXPECT_EQ(5, pClone->GetValue());
    EXPECT_EQ(1, pClone->GetCompSizeMode());
    EXPECT_EQ(kStorageTypes, StorageTypes(*pClone));
}

TEST(CobolLanguage, FactoriesMakeTheCobolProductsAndModelsCarryTheLanguageSettings)
{
    CCobolLanguage language(12, CStdString("Cobol"), 3, 1);
    // Both options default to false, as the test above shows. They are switched on here so that
    // the false values read from the model prove they were not passed along; with the defaults,
    // those checks would prove nothing.
    language.SetCaseSensitive(true);
    language.SetLowerCase(true);
    std::unique_ptr<CTorvaModel> model(language.CreateModel());
    auto* pModel = dynamic_cast<CCobolModel*>(model.get());
    ASSERT_NE(nullptr, pModel);
    EXPECT_EQ(3, pModel->GetLanguageValue());
    EXPECT_EQ(1, pModel->GetCompSizeMode());
    EXPECT_FALSE(pModel->IsCaseSensitive()) << "the language's case options are not handed on";
    EXPECT_FALSE(pModel->IsLowerCase());

    // The linker and the preprocessor are given back through the language that made them, while
    // the model is deleted directly by its unique_ptr.
    CTorvaLinker* pLinker = language.CreateLinker();
    EXPECT_NE(nullptr, dynamic_cast<CCobolLinker*>(pLinker));
    language.DeleteLinker(pLinker);
    CQuarnPreprocessor* pPre = language.CreatePreprocessor();
    EXPECT_NE(nullptr, dynamic_cast<CCobolPreprocessor*>(pPre));
    language.DeletePreprocessor(pPre);
}

TEST(CobolVocabulary, PositionsOfSymbolsAndValuesAreFixed)
{
    // The name lists are read before Init, so they do not depend on a built model; the table
    // lookups at the end of the test do need Init.
    CCobolModel model;
    CTorvaModel::CStringArray symbols;
    model.GetSymbolNames(symbols);
    // A fatal check, since the cases below index up to 396, the last valid position of 397
    // entries.
    ASSERT_EQ(397, symbols.GetSize());
    const std::pair<int, const char*> symbolCases[] = {
        {0, "bit"},         {44, "variable"}, {124, "where"},      {125, "access-mode"}, {158, "division::procedure"},
        {240, "paragraph"}, {265, "section"}, {305, "stat::move"}, {331, "symb-cond"},   {396, "supra::delete"}};
    for (const auto& [position, name] : symbolCases)
        EXPECT_EQ(name, symbols[position].Str()) << position;
    EXPECT_EQ(30, symbols[262].GetLength());
    // An empty result from CheckSymbol means that the symbol is accepted.
    EXPECT_TRUE(CTorvaSymbolTable::CheckSymbol(symbols[262], CStdString()).IsEmpty())
        << "report-group-description-entry is the longest symbol the table allows";

    CTorvaModel::CStringArray values;
    model.GetValueNames(values);
    ASSERT_EQ(97, values.GetSize());
    const std::pair<int, const char*> valueCases[] = {{0, "ALPHABETIC"},       {4, "comma"},
                                                      {44, "RETURN-CODE"},     {59, "computational-7"},
                                                      {60, "computational-9"}, {61, "computational-11"},
                                                      {63, "display"},         {96, "EIBTIME"}};
    for (const auto& [position, name] : valueCases)
        EXPECT_EQ(name, values[position].Str()) << position;

    // The tables of a built model hold the lists at the same positions.
    model.Init(CStdString("C:\\src\\P.cbl"));
    // The list holds the joined text stat::move, while the table is asked for its two parts
    // separately. The position found must equal the enum constant, so inserting a symbol in the
    // middle of the list shifts the ids after it.
    EXPECT_EQ(CCobolModel::SYM_STAT_MOVE, model.GetSymbolTable().FindSymbol(CStdString("stat"), CStdString("move")));
    EXPECT_EQ(CCobolModel::VAL_COMMA, model.GetValueTable().FindValue(CStdString("comma")));
    EXPECT_EQ(CCobolModel::VAL_PACKED_DECIMAL, model.GetValueTable().FindValue(CStdString("packed-decimal")));
}

TEST(CobolVocabulary, EveryIdNamesItsText)
{
    using migrix_test::VocabularyEntry;
    // Each .def line expands to the enum constant, its identifier as text and the symbol text. The
    // legacy symbols are included before the COBOL ones.
    const std::vector<VocabularyEntry> symbols = {
#define LEGACY_SYMBOL(id, text) {CCobolModel::SYM_##id, #id, text},
#include "model/lang/LegacySymbols.def"
#undef LEGACY_SYMBOL
#define COBOL_SYMBOL(id, text) {CCobolModel::SYM_##id, #id, text},
#include "languages/cobol/CobolSymbols.def"
#undef COBOL_SYMBOL
    };
    const std::vector<VocabularyEntry> values = {
#define COBOL_VALUE(id, text) {CCobolModel::VAL_##id, #id, text},
#include "languages/cobol/CobolValues.def"
#undef COBOL_VALUE
    };
    CCobolModel model;
    CTorvaModel::CStringArray names;
    model.GetSymbolNames(names);
    migrix_test::ExpectVocabulary(symbols, names);
    // GetValueNames adds to the array it is given, so without this the values would follow the 397
    // symbols and no position would match.
    names.RemoveAll();
    model.GetValueNames(names);
    migrix_test::ExpectVocabulary(values, names);
}

TEST(CobolVocabulary, NamesAlreadyInTheListKeepTheirPlace)
{
    // Two entries are already present and one of them is a duplicate, so the size is 2 + 397 - 1 =
    // 398. Symbols listed before stat::move shift by two, so bit goes from 0 to 2; those after it
    // shift by only one, so supra::delete goes from 396 to 397.
    CCobolModel model;
    CTorvaModel::CStringArray symbols;
    symbols.Add(CStdString("stat::move"));
    symbols.Add(CStdString("own"));
    model.GetSymbolNames(symbols);
    ASSERT_EQ(398, symbols.GetSize()) << "stat::move is not added a second time";
    EXPECT_EQ("stat::move", symbols[0].Str());
    EXPECT_EQ("own", symbols[1].Str());
    EXPECT_EQ("bit", symbols[2].Str());
    EXPECT_EQ("supra::delete", symbols[397].Str());

    CTorvaModel::CStringArray values;
    // The name display normally sits at 63. Found already at 0, it stays there and is not added
    // again, so the total remains 97 and ALPHABETIC moves to 1.
    values.Add(CStdString("display"));
    model.GetValueNames(values);
    EXPECT_EQ(97, values.GetSize());
    EXPECT_EQ("display", values[0].Str());
    EXPECT_EQ("ALPHABETIC", values[1].Str());
}
