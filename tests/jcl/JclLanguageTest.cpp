// The JCL and BMS language objects: descriptor values, clones and factories.
#include "languages/bms/BmsLanguage.h"
#include "languages/bms/BmsLinker.h"
#include "languages/bms/BmsModel.h"
#include "languages/bms/BmsPreprocessor.h"
#include "languages/jcl/JclLanguage.h"
#include "languages/jcl/JclLinker.h"
#include "languages/jcl/JclModel.h"
#include "languages/jcl/JclPreprocessor.h"

#include "model/hyper/TorvaLoader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Checks a language through its CLangLanguage base. Id, name and description come from the caller,
// while the other numbers are the same for JCL and BMS and so stand here as constants. The cast at
// the end ties the object to its dynamic class LANG, which a copy made as the plain base class
// would fail.
template <class LANG>
void ExpectDescriptor(const CLangLanguage& lang, int id, const char* name, const char* description)
{
    EXPECT_EQ(lang.GetLanguageId(), id);
    EXPECT_EQ(lang.GetName().Str(), name);
    EXPECT_EQ(lang.GetDisplayName().Str(), description);
    EXPECT_EQ(lang.GetValue(), -1);
    EXPECT_EQ(lang.GetCodeArchitecture(), 7);
    EXPECT_EQ(lang.GetCategory(), 2);
    EXPECT_EQ(lang.GetDataArchitecture(), 1);
    EXPECT_EQ(lang.GetLocPerFunctionPoint(), 221);
    EXPECT_DOUBLE_EQ(lang.GetHoursPerFunctionPoint(), 26.7);
    EXPECT_NE(dynamic_cast<const LANG*>(&lang), nullptr);
}

TEST(JclBmsLanguage, DescriptorValuesAndClones)
{
    CJclLanguage jcl(33, "Jcl");
    CBmsLanguage bms(6, "Bms");
    ExpectDescriptor<CJclLanguage>(jcl, 33, "Jcl", "IBM JCL");
    ExpectDescriptor<CBmsLanguage>(bms, 6, "Bms", "IBM BMS");

    // A clone carries every value of its original, also changed ones.
    CJclLanguage renamed(40, "MyJcl");
    renamed.SetCategory(5);
    renamed.SetIndex(3);
    // The clone belongs to the caller, so the unique_ptr deletes it. Its dynamic class is asserted
    // before the static_cast below relies on it.
    std::unique_ptr<CTorvaLanguage> clone(renamed.Clone());
    ASSERT_NE(dynamic_cast<CJclLanguage*>(clone.get()), nullptr);
    const auto& c = static_cast<const CLangLanguage&>(*clone);
    EXPECT_EQ(c.GetLanguageId(), 40);
    EXPECT_EQ(c.GetName().Str(), "MyJcl");
    EXPECT_EQ(c.GetCategory(), 5);
    EXPECT_EQ(c.GetIndex(), 3);
    std::unique_ptr<CTorvaLanguage> bmsClone(bms.Clone());
    ExpectDescriptor<CBmsLanguage>(static_cast<const CLangLanguage&>(*bmsClone), 6, "Bms", "IBM BMS");

    // Reset empties the metric values like every CLangLanguage.
    jcl.Reset();
    // ExpectDescriptor found 221 here before, so the 0 comes from Reset.
    EXPECT_EQ(jcl.GetLocPerFunctionPoint(), 0);
}

TEST(JclBmsLanguage, FactoriesCreateTheLanguagesClasses)
{
    CJclLanguage jcl(33, "Jcl");
    CBmsLanguage bms(6, "Bms");
    // Set before CreateModel, so that the model's false below cannot be mistaken for an option
    // left at its default.
    jcl.SetCaseSensitive(true);
    jcl.SetLowerCase(true);

    // What a Create method returns goes back to the same language object through the matching
    // Delete method, not through a plain delete.
    CTorvaModel* jm = jcl.CreateModel();
    ASSERT_NE(dynamic_cast<CJclModel*>(jm), nullptr);
    EXPECT_FALSE(jm->IsCaseSensitive()); // the language's options are not passed on
    EXPECT_EQ(jm->GetObjectCount(), 0);
    jcl.DeleteModel(jm);
    CTorvaLinker* jl = jcl.CreateLinker();
    EXPECT_NE(dynamic_cast<CJclLinker*>(jl), nullptr);
    // CBmsLinker derives from CJclLinker, so the cast above would also accept a BMS linker; this
    // one rules it out.
    EXPECT_EQ(dynamic_cast<CBmsLinker*>(jl), nullptr);
    jcl.DeleteLinker(jl);
    CQuarnPreprocessor* jp = jcl.CreatePreprocessor();
    auto* jpp = dynamic_cast<CJclPreprocessor*>(jp);
    ASSERT_NE(jpp, nullptr);
    // The state of a preprocessor before any Init or run: the label check is still to come and no
    // prototype path is known.
    EXPECT_TRUE(jpp->IsLabelCheckPending());
    EXPECT_TRUE(jpp->GetPrototypePath().IsEmpty());
    jcl.DeletePreprocessor(jp);
    CTorvaLoader* jo = jcl.CreateLoader();
    EXPECT_NE(jo, nullptr);
    jcl.DeleteLoader(jo);

    CTorvaModel* bm = bms.CreateModel();
    EXPECT_NE(dynamic_cast<CBmsModel*>(bm), nullptr);
    bms.DeleteModel(bm);
    CTorvaLinker* bl = bms.CreateLinker();
    EXPECT_NE(dynamic_cast<CBmsLinker*>(bl), nullptr);
    bms.DeleteLinker(bl);
    CQuarnPreprocessor* bp = bms.CreatePreprocessor();
    EXPECT_NE(dynamic_cast<CBmsPreprocessor*>(bp), nullptr);
    bms.DeletePreprocessor(bp);

    // Releasing null is ignored.
    jcl.DeleteModel(nullptr);
    bms.DeleteLinker(nullptr);
    bms.DeletePreprocessor(nullptr);
}

} // namespace
