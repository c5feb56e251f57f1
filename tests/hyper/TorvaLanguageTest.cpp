// Language objects and the language manager.
#include "model/hyper/TorvaLanguage.h"
#include "preprocessor/QuarnPreprocessor.h"
#include "model/hyper/TorvaLoader.h"
#include "model/kernel/TorvaLinker.h"
#include "model/kernel/TorvaModel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A language class of its own, so that clones keep their class.
class CTestLanguage : public CTorvaLanguage
{
public:
    CTestLanguage(int id, const char* name) : CTorvaLanguage(id, CStdString(name), -1) {}
    // The manager keeps clones. Without this override the inherited method would make a plain
    // CTorvaLanguage, and the class would be lost on registration.
    CTorvaLanguage* Clone() const override { return new CTestLanguage(*this); }
};

// The order of the calls fixes the indexes the tests rely on: Cobol 0, Jcl 1, Java 2, Sql 3, Bms
// 4. Java alone has a derived class, and Cobol alone has a value other than -1.
CTorvaLanguageMgr ClientLanguages()
{
    CTorvaLanguageMgr mgr;
    mgr.Add(CTorvaLanguage(TORVA_LANGUAGE_COBOL, "Cobol", 1));
    mgr.Add(CTorvaLanguage(TORVA_LANGUAGE_JCL, "Jcl", -1));
    mgr.Add(CTestLanguage(TORVA_LANGUAGE_JAVA, "Java"));
    mgr.Add(CTorvaLanguage(TORVA_LANGUAGE_SQL, "Sql", -1));
    mgr.Add(CTorvaLanguage(TORVA_LANGUAGE_BMS, "Bms", -1));
    return mgr;
}

} // namespace

// Level 0 gives 0 hours. High levels end in a flat stretch, as 80 and 200 both give 1.6. The
// quotients are written out because a rounded decimal such as 10.67 would fall outside the few
// units in the last place the comparison allows.
TEST(Language, HoursPerFunctionPointByLevel)
{
    const struct
    {
        unsigned int level;
        double hours;
    } cases[] = {{0, 0.0},         {1, 32.0},         {3, 16.0},  {4, 16.0},  {6, 160.0 / 15},
                 {8, 8.0},         {15, 160.0 / 23},  {16, 160.0 / 15}, {55, 3.2}, {80, 1.6},
                 {200, 1.6}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(HoursPerFunctionPoint(c.level), c.hours) << c.level;
}

TEST(Language, InitResetsAndFactoriesCarryTheCaseOptions)
{
    CTorvaLanguage language(TORVA_LANGUAGE_SQL, "Sql", 4);
    // A language has no index until a manager registers it.
    EXPECT_EQ(language.GetIndex(), -1);
    EXPECT_EQ(language.GetValue(), 4);
    EXPECT_EQ(language.GetLanguageId(), TORVA_LANGUAGE_SQL);
    EXPECT_TRUE(language.IsValueFolding());
    language.SetDisplayName("SQL");
    language.SetCaseSensitive(true);
    // Init puts back the display name and the case options as well, so settings made before it are
    // lost and have to be made again, as happens below.
    language.Init(TORVA_LANGUAGE_SQL, language.GetName(), -1);
    EXPECT_EQ(language.GetDisplayName(), "Sql");
    EXPECT_FALSE(language.IsCaseSensitive());

    language.SetCaseSensitive(true);
    language.SetLowerCase(true);
    // The options are handed to the model when it is created. That is why the second model further
    // down is made only after both options have been switched off.
    CTorvaModel* model = language.CreateModel();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->IsCaseSensitive());
    EXPECT_TRUE(model->IsLowerCase());
    language.DeleteModel(model);
    language.SetCaseSensitive(false);
    language.SetLowerCase(false);
    model = language.CreateModel();
    EXPECT_FALSE(model->IsCaseSensitive());
    EXPECT_FALSE(model->IsLowerCase());
    language.DeleteModel(model);
    // The delete methods accept null, so a caller need not check first.
    language.DeleteModel(nullptr);

    CTorvaLinker* linker = language.CreateLinker();
    EXPECT_NE(linker, nullptr);
    language.DeleteLinker(linker);
    language.DeleteLinker(nullptr);
    CTorvaLoader* loader = language.CreateLoader();
    ASSERT_NE(loader, nullptr);
    // The plain language's loader is inactive and does no work: it reports success even for a null
    // model.
    EXPECT_FALSE(loader->IsActive());
    EXPECT_TRUE(loader->LoadModel(nullptr));
    EXPECT_TRUE(loader->Finish());
    language.DeleteLoader(loader);
    CQuarnPreprocessor* preprocessor = language.CreatePreprocessor();
    ASSERT_NE(preprocessor, nullptr);
    language.DeletePreprocessor(preprocessor);
    language.DeletePreprocessor(nullptr);
}

TEST(Language, ManagerRegistersLooksUpAndNamesUnknownIds)
{
    CTorvaLanguageMgr mgr = ClientLanguages();
    ASSERT_EQ(mgr.GetCount(), 5);
    EXPECT_FALSE(mgr.IsEmpty());
    EXPECT_EQ(mgr.FindIndexById(TORVA_LANGUAGE_JCL), 1);
    EXPECT_EQ(mgr.GetLanguageId(4), TORVA_LANGUAGE_BMS);
    // Five languages have the indexes 0 to 4, so 5 is the first one past the end; the lookups
    // answer with -1 or null.
    EXPECT_EQ(mgr.GetLanguageId(5), -1);
    EXPECT_EQ(mgr.GetLanguage(5), nullptr);
    EXPECT_EQ(mgr.GetLanguage(-1), nullptr);
    EXPECT_EQ(mgr.GetName(TORVA_LANGUAGE_SQL), "Sql");
    EXPECT_EQ(mgr.FindIdByName("Jcl"), TORVA_LANGUAGE_JCL);
    // Names are compared with case, unlike model paths, so "cobol" does not find "Cobol".
    EXPECT_EQ(mgr.FindIdByName("cobol"), -1);
    EXPECT_EQ(mgr.FindIndexByName("Bms"), 4);
    for (int i = 0; i < mgr.GetCount(); ++i)
        EXPECT_EQ(mgr.GetLanguage(i)->GetIndex(), i);

    // An id no registered language has is an error naming the id, never a
    // silent stand-in language.
    EXPECT_EQ(mgr.FindIndexById(TORVA_LANGUAGE_EASYTRIEVE), -1);
    EXPECT_EQ(mgr.GetError(), "Unknown language id 21!");
    EXPECT_EQ(mgr.GetName(TORVA_LANGUAGE_MASM), "");
    EXPECT_EQ(mgr.GetError(), "Unknown language id 38!");
    // A lookup by name reports the name in quotes where a lookup by id reports the number, and
    // each failure replaces the error before it.
    EXPECT_EQ(mgr.FindIndexByName("cobol"), -1);
    EXPECT_EQ(mgr.GetError(), "Unknown language 'cobol'!");

    // The list starts with an entry of its own to show that GetNames appends: 1 + 5 = 6 names,
    // with the languages from place 1 on.
    CStdArray<CStdString> names;
    names.Add(CStdString("first"));
    mgr.GetNames(names);
    ASSERT_EQ(names.GetSize(), 6);
    EXPECT_EQ(names[0], "first");
    EXPECT_EQ(names[1], "Cobol");
    EXPECT_EQ(names[5], "Bms");

    // The manager keeps clones: the caller's object is its own.
    CTorvaLanguage mine(TORVA_LANGUAGE_MASM, "Masm", -1);
    const int index = mgr.Add(mine);
    EXPECT_EQ(index, 5);
    EXPECT_NE(mgr.GetLanguage(5), &mine);
    // The index 5 was set on the clone; the object passed in still has -1.
    EXPECT_EQ(mine.GetIndex(), -1);
}

TEST(Language, CopiedManagerClonesEveryLanguage)
{
    CTorvaLanguageMgr mgr = ClientLanguages();
    CTorvaLanguageMgr copy(mgr);
    ASSERT_EQ(copy.GetCount(), mgr.GetCount());
    for (int i = 0; i < mgr.GetCount(); ++i)
    {
        // Different addresses, so each manager can delete its own languages without touching those
        // of the other.
        EXPECT_NE(copy.GetLanguage(i), mgr.GetLanguage(i));
        EXPECT_EQ(copy.GetLanguage(i)->GetName(), mgr.GetLanguage(i)->GetName());
        EXPECT_EQ(copy.GetLanguage(i)->GetIndex(), i);
    }
    // The clone of a derived language keeps its class.
    EXPECT_NE(dynamic_cast<CTestLanguage*>(copy.GetLanguage(2)), nullptr);
    CTorvaLanguageMgr assigned;
    // The target already holds a language, and the count of 5 afterwards shows that assignment
    // replaces the content; appending would give 6.
    assigned.Add(CTorvaLanguage(1, "x", -1));
    assigned = mgr;
    EXPECT_EQ(assigned.GetCount(), 5);
    // The value 1 was given to Cobol alone, so it shows that the fields come along with the
    // clones.
    EXPECT_EQ(assigned.GetLanguage(0)->GetValue(), 1);
    assigned.RemoveAll();
    EXPECT_TRUE(assigned.IsEmpty());
}
