// The BMS model: vocabulary, objects of a map set, no linking, unit kinds;
// and every sample map set of the portfolio preprocessed, parsed and modelled.
#include "languages/bms/BmsModel.h"
#include "languages/bms/BmsPreprocessor.h"
#include "model/hyper/TorvaMdlInterpreter.h"
#include "tests/common/VocabularyTestUtil.h"
#include "tests/jcl/JclGrammarTestUtil.h"
#include "tests/jcl/JclTestUtil.h"

#include "model/kernel/TorvaLinkerView.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Parses text with the Bms grammar and hands the caller a model it owns. A failed parse is
// recorded but does not stop the function, because the fatal ASSERT macros cannot be used in a
// function that returns a value.
std::unique_ptr<CBmsModel> Build(const std::string& text)
{
    CRumaParser& parser = jcl_test::Grammar("Bms");
    EXPECT_TRUE(parser.Parse(CStdString(text.c_str()))) << parser.GetMessage().Str();
    // The tree is local and ends with this function, while the model built from it lives on in the
    // caller.
    CRumaParseTree tree;
    parser.GetParseTree(tree);
    auto model = std::make_unique<CBmsModel>();
    model->CreateFromParser(tree, 0, CStdString("C:\\bms\\SET1.bms"), true);
    return model;
}

// Collects the names of the objects that carry the given symbol, in the order GetUsers lists them;
// the tests compare that order too.
std::vector<std::string> Values(const CBmsModel& model, int symbol)
{
    std::vector<std::string> out;
    for (int id : model.GetSymbolTable().GetUsers(symbol))
        out.push_back(model.GetChildValueText(id, BMS_SYM_NAME).Str());
    return out;
}

// Shared by several tests that depend on its counts: two maps, two labelled fields, one unlabelled
// DFHMDF, and a single INITIAL, OCCURS and final DFHMSD. Another INITIAL or OCCURS could change
// which object the [0] lookups pick.
const char* const kMapSet = "SET1     DFHMSD TYPE=&SYSPARM,MODE=INOUT,LANG=COBOL\n"
                            "MAP1     DFHMDI SIZE=(24,80)\n"
                            "         DFHMDF POS=(1,1),LENGTH=5,INITIAL='TITLE'\n"
                            "ACCT     DFHMDF POS=(3,14),LENGTH=10,ATTRB=(UNPROT,IC)\n"
                            "MAP2     DFHMDI SIZE=(12,40)\n"
                            "LINE     DFHMDF POS=(2,1),LENGTH=40,OCCURS=3\n"
                            "         DFHMSD TYPE=FINAL\n"
                            "         END\n";

TEST(BmsVocabulary, EveryIdNamesItsText)
{
    CStdString::CStringArray names;
    CBmsModel().GetSymbolNames(names);
    // The .def file is expanded here with a local BMS_SYMBOL, turning each entry into its id, the
    // id's spelling and its text, which are then checked against the names the model reports.
    migrix_test::ExpectVocabulary(
        {
#define BMS_SYMBOL(id, text) {BMS_SYM_##id, #id, text},
#include "languages/bms/BmsSymbols.def"
#undef BMS_SYMBOL
        },
        names);
}

TEST(BmsModel, VocabularyAndObjects)
{
    auto model = Build(kMapSet);
    // The loop index doubles as the symbol id, so the model's table must hold the names in the
    // order of SYMBOL_NAMES.
    for (int i = 0; i < BMS_SYMBOL_COUNT; ++i)
        EXPECT_EQ(model->GetSymbolTable().GetSymbolText(i).Str(), CBmsModel::SYMBOL_NAMES[i]) << i;
    // Literal ids pin the numbering itself: a reordering that moved the table and SYMBOL_NAMES
    // together would pass the loop above but fail here.
    EXPECT_EQ(model->GetSymbolTable().GetSymbolText(46).Str(), "field");
    EXPECT_EQ(model->GetSymbolTable().GetSymbolText(45).Str(), "screen");
    EXPECT_EQ(model->GetSymbolId(model->GetRoot()), BMS_SYM_MAP);
    EXPECT_EQ(model->GetChildValueText(model->GetRoot(), BMS_SYM_NAME).Str(), "SET1");
    EXPECT_EQ(Values(*model, BMS_SYM_SCREEN), (std::vector<std::string>{"MAP1", "MAP2"}));
    EXPECT_EQ(Values(*model, BMS_SYM_FIELD), (std::vector<std::string>{"ACCT", "LINE"}));
    EXPECT_EQ(model->GetSymbolTable().GetUsers(47).GetSize(), 1);  // static
    EXPECT_EQ(model->GetSymbolTable().GetUsers(3).GetSize(), 1);   // end-map
    const int initial = model->GetSymbolTable().GetUsers(23)[0];   // attrib::initial
    // The value keeps its apostrophes, as written in the source.
    EXPECT_EQ(model->GetChildValueText(initial, 44).Str(), "'TITLE'");
    const int occurs = model->GetSymbolTable().GetUsers(7)[0]; // attrib::occurs
    EXPECT_EQ(model->GetChildValueText(occurs, 8).Str(), "3");
    EXPECT_FALSE(model->IsCaseSensitive());
    CStdString::CStringArray values;
    model->GetValueNames(values);
    EXPECT_EQ(values.GetSize(), 0);
}

TEST(BmsModel, NoLinkingAndMapUnits)
{
    auto model = Build(kMapSet);
    const int root = model->GetRoot();
    const int field = model->GetSymbolTable().GetUsers(BMS_SYM_FIELD)[0];
    // Only the map root counts as a unit, and only when the flag is true; every other combination
    // tried gives -1.
    EXPECT_EQ(model->GetUnitKind(root, true), 0);
    EXPECT_EQ(model->GetUnitKind(root, false), -1);
    EXPECT_EQ(model->GetUnitKind(field, true), -1);
    // The unique_ptr takes over the view that BuildLinkerView returns as a raw pointer.
    std::unique_ptr<CTorvaLinkerView> view(model->BuildLinkerView());
    for (int n = 0; n < view->GetNodeCount(); ++n)
    {
        EXPECT_FALSE(model->IsNodeRelevant(*view, n, true));
        EXPECT_FALSE(model->IsNodeRelevant(*view, n, false));
    }
    std::unique_ptr<CTorvaLinkerView> filtered(model->CreateFilteredLinkerView(true));
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(filtered, nullptr);
    EXPECT_LE(filtered->GetNodeCount(), 1);
    CStdArray<int> units;
    model->GetUnitNodes(*view, view->FindNodeByObject(root, -1), units);
    // The root may be absent from the view, where its lookup gives a negative node. One unit is
    // expected if it is present and none if it is not.
    EXPECT_EQ(units.GetSize(), view->FindNodeByObject(root, -1) >= 0 ? 1 : 0);
    // Consecutive addresses for carriers.
    CLangDataView data;
    data.Reset();
    data.AddCarrier(model->GetObjectConst(field), 0, -1);
    data.AddCarrier(model->GetObjectConst(field), 0, -1);
    // The length must be set before the offsets are assigned. ACCT is declared with LENGTH=10, but
    // the carrier's own nLength of 7 decides, so the carrier after it starts at 0 + 7 = 7.
    data.GetCarrier(1).nLength = 7;
    CBmsModel::AssignCarrierOffsets(data);
    EXPECT_EQ(data.GetCarrierConst(2).iAddrAbs, 7);
}

// Remarks after a statement's operands (here a stray apostrophe after a
// literal that ends in a blank) are not operands: the map set models.
TEST(BmsModel, RemarksAfterTheOperandsArePassedOver)
{
    std::string head("         DFHMDF POS=(8,30),LENGTH=16,ATTRB=(NORM,ASKIP),");
    // Fills the 56 characters to 71 so that the X added below falls in column 72 and INITIAL
    // continues the statement.
    head.resize(71, ' ');
    const std::string source = "SET1     DFHMSD TYPE=&SYSPARM,MODE=INOUT,LANG=COBOL\n"
                               "MAP1     DFHMDI SIZE=(24,80)   FIRST MAP\n" +
                               head +
                               "X\n               INITIAL='FUND NAME '    '\n"
                               "FNM      DFHMDF POS=(8,50),LENGTH=10,ATTRB=(NORM,UNPROT,FSET)\n"
                               "         DFHMSD TYPE=FINAL\n"
                               "         END\n";
    jcl_test::PreRun<CBmsPreprocessor> run;
    ASSERT_TRUE(run.Run(source)) << run.Message();
    auto model = Build(run.Normalised());
    // Build expects a clean parse; the field after the remark is there.
    EXPECT_EQ(Values(*model, BMS_SYM_FIELD), (std::vector<std::string>{"FNM"}));
}

TEST(BmsModel, SampleMapSetsPreprocessParseAndModel)
{
    CTorvaMdlInterpreter mdl;
    ASSERT_TRUE(mdl.CreateParser()) << mdl.GetMessage().Str();
    ASSERT_TRUE(mdl.LoadFile(CStdPath(MIGRIX_GRAMMAR_DIR "/Bms.mdl"))) << mdl.GetMessage().Str();
    // The small fixture is validated first, so a fault in the loaded description shows up before
    // any sample is involved.
    auto fixture = Build(kMapSet);
    EXPECT_TRUE(mdl.Validate(fixture.get())) << mdl.GetMessage().Str();
    const std::filesystem::path dir = std::filesystem::path(MIGRIX_SAMPLES_DIR) / "1.6 - BMS Sources";
    int count = 0;
    // Every entry of the directory is taken as a map set, so a stray file placed there would be
    // run as well.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        SCOPED_TRACE(entry.path().string());
        jcl_test::PreRun<CBmsPreprocessor> run;
        // Binary mode passes the line ends to the preprocessor exactly as stored.
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being read as a function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A failure here is fatal and ends the whole test, leaving later samples untried.
        ASSERT_TRUE(run.Run(text)) << run.Message();
        auto model = Build(run.Normalised());
        EXPECT_EQ(model->GetSymbolId(model->GetRoot()), BMS_SYM_MAP);
        EXPECT_GT(model->GetSymbolTable().GetUsers(BMS_SYM_SCREEN).GetSize(), 0);
        EXPECT_TRUE(mdl.Validate(model.get())) << mdl.GetMessage().Str();
        ++count;
    }
    // Without this check an empty directory would pass with nothing tested.
    EXPECT_GT(count, 0);
}

} // namespace
