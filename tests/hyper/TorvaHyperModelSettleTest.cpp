// Settling a run's numbering: the models a run registered, in whatever order
// its threads got there, numbered in the order the run chooses, with every
// file that names them written anew and the global entries the run added
// numbered model by model.
#include "HyperTestUtil.h"

#include <filesystem>
#include <map>

using namespace hypertest;

namespace {

namespace fs = std::filesystem;
using VM = CVocabularyModel;

// A model of the run: a program holding a reference named after the model
// and a symbol and a value of its own.
void FillRunModel(CVocabularyModel& model, const std::string& source, const std::string& name)
{
    FillModel(model, source, 0, 1);
    model.CreateReference(model.GetRoot(), CStdString(name.c_str()), VM::SYM_REF);
    model.CreateDefinitionByName(model.GetRoot(), CStdString(("only-" + name).c_str()), "");
}

// Links object `from` of model a to object `to` of model b, across the
// models, as a rule that splits a model does.
void LinkAcross(CTorvaHyperModel& hm, int a, int from, int b, int to)
{
    hm.GetModel(a).GetObject(from).SetUplink(CTorvaHyperLink(b, to, 0));
    CStdArray<CTorvaHyperLink> back(hm.GetModel(b).GetObjectConst(to).GetDownlinks());
    back.Add(CTorvaHyperLink(a, from, 0));
    hm.GetModel(b).GetObject(to).SetDownlinks(back);
}

// One run: the older model O, then the run's models A, B and C registered
// in the order given and written in the reverse order, A linked to C and O
// to B; then settled in the order A, B, C. The folder's files afterwards.
std::map<std::string, std::string> RunAndSettle(const TempDir& dir, const std::vector<std::string>& registration)
{
    CTorvaHyperModel hm;
    hm.InitWorkspace(DirPath(dir));
    hm.SetLanguageMgr(ThreeLanguages());
    CVocabularyModel older;
    FillModel(older, dir.File("O.cbl").Str(), 0, 2);
    EXPECT_EQ(hm.AddModel(older, CStdPath(dir.File("O.cbl"))), 0);
    EXPECT_TRUE(hm.UnloadAll());
    const CTorvaHyperModel::SRunStart start = hm.GetRunStart();
    // A conversion's models stay out of the workspace's linker view.
    hm.SetMergeOnRegister(false);
    std::map<std::string, int> ids;
    for (const std::string& name : registration)
    {
        CVocabularyModel model;
        FillRunModel(model, dir.File(name + ".oo").Str(), name);
        ids[name] = hm.AddModel(model, CStdPath(dir.File(name + ".oo")));
    }
    LinkAcross(hm, ids["A"], 1, ids["C"], 0);
    LinkAcross(hm, 0, 1, ids["B"], 0);
    for (auto it = registration.rbegin(); it != registration.rend(); ++it)
        EXPECT_TRUE(hm.UnloadModel(ids[*it]));
    EXPECT_TRUE(hm.UnloadModel(0));
    CStdArray<int> order;
    for (const char* name : {"A", "B", "C"})
        order.Add(ids[name]);
    EXPECT_TRUE(hm.SettleRun(start, order)) << hm.GetLastError().Str();
    EXPECT_TRUE(hm.SaveWorkspace(CStdPath())) << hm.GetLastError().Str();

    // The models are where the order put them, and every id they hold is
    // the new one.
    for (int id = 1; id <= 3; ++id)
    {
        const std::string name(1, static_cast<char>('A' + id - 1));
        EXPECT_EQ(hm.GetRelativeModelPath(id).GetPath().Str(), name + ".oo.mod");
        CTorvaModel& model = hm.GetModel(id);
        EXPECT_EQ(model.GetModelId(), id);
        for (int o = 0; o < model.GetObjectCount(); ++o)
            EXPECT_EQ(model.GetObjectConst(o).GetModelId(), id) << name << " " << o;
    }
    EXPECT_EQ(hm.GetModel(1).GetObjectConst(1).GetUplink().GetModelId(), 3);
    EXPECT_EQ(hm.GetModel(3).GetObjectConst(0).GetDownlinks()[0].GetModelId(), 1);
    EXPECT_EQ(hm.GetModel(0).GetObjectConst(1).GetUplink().GetModelId(), 2);
    EXPECT_EQ(hm.GetModel(2).GetObjectConst(0).GetDownlinks()[0].GetModelId(), 0);
    // The global entries the run added follow the models: A's before B's.
    EXPECT_LT(hm.GetSymbolTable().FindSymbol("only-A", ""), hm.GetSymbolTable().FindSymbol("only-B", ""));
    EXPECT_LT(hm.GetValueTable().FindValue("A"), hm.GetValueTable().FindValue("B"));
    EXPECT_TRUE(hm.UnloadAll());
    return migrix_test::ReadFolder(dir.Path());
}

} // namespace

TEST(HyperModelSettle, RunsThatRegisteredTheirModelsInOtherOrdersLeaveTheSameFiles)
{
    TempDir dir;
    const std::map<std::string, std::string> first = RunAndSettle(dir, {"C", "A", "B"});
    for (const std::vector<std::string>& registration :
         {std::vector<std::string>{"B", "C", "A"}, std::vector<std::string>{"A", "B", "C"}})
    {
        SCOPED_TRACE(registration.front());
        fs::remove_all(dir.Path());
        fs::create_directories(dir.Path());
        const std::map<std::string, std::string> files = RunAndSettle(dir, registration);
        ASSERT_EQ(files.size(), first.size());
        for (const auto& [path, bytes] : files)
            EXPECT_TRUE(bytes == first.at(path)) << path;
    }
}

TEST(HyperModelSettle, AnOrderThatIsNotOneOfTheRunsModelsIsRefused)
{
    SWorkspace ws;
    ws.Add("O.cbl", 2);
    const CTorvaHyperModel::SRunStart start = ws.hm.GetRunStart();
    ws.Add("A.cbl", 1);
    ws.Add("B.cbl", 1);
    const struct
    {
        std::vector<int> order;
        const char* error;
    } cases[] = {
        {{2}, "The order names 1 models; the run registered 2!"},
        {{2, 2}, "Model 2 is not a model of the run or is named twice!"},
        {{0, 1}, "Model 0 is not a model of the run or is named twice!"},
        {{1, 3}, "Model 3 is not a model of the run or is named twice!"},
    };
    for (const auto& c : cases)
    {
        CStdArray<int> order;
        for (int id : c.order)
            order.Add(id);
        EXPECT_FALSE(ws.hm.SettleRun(start, order));
        EXPECT_EQ(ws.hm.GetLastError().Str(), c.error);
        EXPECT_EQ(ws.hm.GetRelativeModelPath(1).GetPath().Str(), "A.cbl.mod");
    }
}

TEST(HyperModelSettle, ARenewedModelIsEmptyWithItsLanguageSourceAndId)
{
    SWorkspace ws;
    ws.Add("O.cbl", 2);
    const int id = ws.Add("S.jcl", 4, 1);
    ws.hm.GetModel(id).GetSymbolTable().FindOrAddSymbol("gone", "");
    ASSERT_TRUE(ws.hm.UnloadModel(id));
    ASSERT_TRUE(ws.hm.RenewModel(id));
    CTorvaModel& model = ws.hm.GetModel(id);
    EXPECT_EQ(model.GetObjectCount(), 0);
    EXPECT_EQ(model.GetModelId(), id);
    EXPECT_EQ(model.GetLanguageIndex(), 1);
    EXPECT_EQ(model.GetSourcePath().Str(), ws.dir.File("S.jcl").Str());
    EXPECT_TRUE(ws.hm.IsModelChanged(id));
    EXPECT_EQ(ws.hm.GetObjectCount(id), 0);
    // What the new content holds is mapped when it is written, also where
    // the old content had another symbol at the same place.
    const int fresh = model.GetSymbolTable().FindOrAddSymbol("fresh", "");
    ASSERT_TRUE(ws.hm.SaveModel(id));
    EXPECT_EQ(ws.hm.GetSymbolTable().GetSymbolText(ws.hm.GetGlobalSymbolId(id, fresh)), "fresh");
    EXPECT_FALSE(ws.hm.RenewModel(9));
}
