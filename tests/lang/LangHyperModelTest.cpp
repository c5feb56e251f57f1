// The language hyper model and the model handler's single-thread behaviour.
#include "LangHyperTestUtil.h"

#include "model/lang/LangHyperModelHandler.h"
#include "model/lang/LangNode.h"
#include "platform/PlatformErrors.h"
#include "tests/common/WaitTestUtil.h"

#include <chrono>
#include <future>
#include <thread>

using namespace langtest;
using M = CTestLangModel;

namespace {

// A model with two data declarations of 4 and 6 bytes and one move.
void FillDataModel(M& m, const CStdString& path)
{
    m.Init(path);
    m.SetLanguageIndex(0);
    const int program = m.CreateScope(-1, M::SYM_PROGRAM);
    const int a = m.CreateDeclaration(program, M::SYM_DATA);
    m.CreateIdentifier(a, "A", M::SYM_NAME);
    const int b = m.CreateDeclaration(program, M::SYM_DATA);
    m.CreateIdentifier(b, "B", M::SYM_NAME);
    const int move = m.CreateDefinition(program, M::SYM_MOVE);
    m.LinkObject(m.CreateReference(move, "A", M::SYM_REF), a);
    m.LinkObject(m.CreateReference(move, "B", M::SYM_REF), b);
    m.sizes[a] = {4, 1, 1};
    m.sizes[b] = {6, 1, 1};
}

int AddDataModel(SLangWorkspace& ws, const std::string& name)
{
    M m;
    FillDataModel(m, ws.dir.File(name));
    return ws.hm.AddModel(m, ws.Source(name));
}

// A data model that counts the linker views built of it.
class CViewCountingModel : public M
{
public:
    int builds = 0;
    CTorvaLinkerView* BuildLinkerView() override
    {
        ++builds;
        return M::BuildLinkerView();
    }
};

// Every node of the workspace view with its ids, links and carrier, and
// every carrier of the model's data view with its model and object.
std::string Describe(CLangHyperModel& hm, int modelId)
{
    std::string text;
    const CTorvaLinkerView& view = *hm.GetLinkerView();
    for (int n = 0; n < view.GetNodeCount(); ++n)
    {
        const CTorvaNode& node = view.GetNodeConst(n);
        text += std::to_string(n) + ": " + std::to_string(node.GetFlags()) + " mod " + std::to_string(node.idMod) +
                " obj " + std::to_string(node.idObj) + " sym " + std::to_string(node.idSym) + " val " +
                std::to_string(node.idVal) + " base " + std::to_string(node.idNodeBase) + " decl " +
                std::to_string(node.idNodeDecl);
        if (const auto* p = dynamic_cast<const CLangNode*>(&node))
            text += " carrier " + std::to_string(p->iCarrierOffset) + "/" + std::to_string(p->nCarrierSize);
        text += "\n";
    }
    const CLangDataView& data = hm.GetModel(modelId).GetDataView();
    for (int i = 0; i < data.GetCarrierCount(); ++i)
        text += "carrier " + std::to_string(i) + ": mod " + std::to_string(data.GetCarrierConst(i).idModel) + " obj " +
                std::to_string(data.GetCarrierConst(i).idObj) + "\n";
    return text;
}

} // namespace

// A model's nodes of the workspace view, built before it is registered (by
// the worker that made it, outside the workspace lock), are the nodes its
// registration would have built: the same view, carriers and model file, and
// the registration builds no view of its own.
TEST(LangHyperModel, NodesBuiltBeforeTheRegistrationAreTheNodesItWouldBuild)
{
    TempDir dir;
    const CStdPath workspace(CStdString(dir.Path()), true);
    const CStdPath first(dir.File("A.cbl"));
    const CStdPath second(dir.File("sub/B.cbl"));
    std::string expected;
    std::string expectedFile;
    {
        CLangHyperModel hm;
        hm.InitWorkspace(workspace);
        hm.SetLanguageMgr(TestLanguages());
        M a;
        FillDataModel(a, dir.File("A.cbl"));
        ASSERT_EQ(hm.AddModel(a, first), 0);
        M b;
        FillDataModel(b, dir.File("sub/B.cbl"));
        ASSERT_EQ(hm.AddModel(b, second), 1);
        expected = Describe(hm, 1);
        ASSERT_TRUE(hm.SaveModel(1));
        expectedFile = migrix_test::ReadBytes(dir.File("sub/B.cbl.mod"));
    }
    ASSERT_NE(expected.find("mod 1 obj"), std::string::npos) << expected;
    ASSERT_FALSE(expectedFile.empty());

    CLangHyperModel hm;
    hm.InitWorkspace(workspace);
    hm.SetLanguageMgr(TestLanguages());
    M a;
    FillDataModel(a, dir.File("A.cbl"));
    ASSERT_EQ(hm.AddModel(a, first), 0);
    auto* pB = new CViewCountingModel;
    FillDataModel(*pB, dir.File("sub/B.cbl"));
    std::unique_ptr<CTorvaLinkerView> nodes = hm.PrepareModelNodes(*pB);
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(pB->builds, 1);
    ASSERT_EQ(hm.AddTakenModel(pB, second, nullptr, std::move(nodes)), 1);
    EXPECT_EQ(pB->builds, 1) << "the registration built the view again";
    EXPECT_EQ(Describe(hm, 1), expected);
    ASSERT_TRUE(hm.SaveModel(1));
    EXPECT_EQ(migrix_test::ReadBytes(dir.File("sub/B.cbl.mod")), expectedFile);
    // A registered model has its nodes built by its registration.
    EXPECT_EQ(hm.PrepareModelNodes(hm.GetModel(0)), nullptr);
}

TEST(LangHyperModel, HandsOutLanguageModelsAndItsScratchForBadIds)
{
    SLangWorkspace ws;
    EXPECT_NE(dynamic_cast<CLangLinkerView*>(ws.hm.GetLinkerView()), nullptr);
    const int id = AddDataModel(ws, "P.cbl");
    ASSERT_EQ(id, 0);
    CLangModel& m = ws.hm.GetModel(id);
    EXPECT_EQ(m.GetModelId(), 0);
    EXPECT_NE(dynamic_cast<M*>(&m), nullptr);
    CLangModel& bad = ws.hm.GetModel(7);
    EXPECT_EQ(bad.GetModelId(), -1);
    EXPECT_EQ(&bad, &ws.hm.GetModel(-1));

    // A copy keeps language nodes in its view.
    CLangHyperModel copy(ws.hm);
    EXPECT_NE(dynamic_cast<CLangLinkerView*>(copy.GetLinkerView()), nullptr);
    EXPECT_EQ(copy.GetModelCount(), 1);
}

TEST(LangHyperModel, MergedDeclarationNodesCarryTheirCarrierLength)
{
    SLangWorkspace ws;
    AddDataModel(ws, "P.cbl");
    const CTorvaLinkerView& view = *ws.hm.GetLinkerView();
    int declarations = 0;
    for (int n = 0; n < view.GetNodeCount(); ++n)
    {
        const CLangNode* p = dynamic_cast<const CLangNode*>(&view.GetNodeConst(n));
        ASSERT_NE(p, nullptr) << n;
        if (!p->IsUsed() || !p->IsDeclaration())
            continue;
        ++declarations;
        EXPECT_EQ(p->nCarrierSize, p->idObj == 1 ? 4 : 6) << n;
        EXPECT_EQ(p->iCarrierOffset, -1) << n; // not laid out yet
    }
    EXPECT_EQ(declarations, 2);
}

TEST(LangHyperModel, BeforeSavingALinkedModelItsDataIsLaidOutAndTransfersBuilt)
{
    SLangWorkspace ws;
    const int id = AddDataModel(ws, "P.cbl");
    ws.hm.BeforeSaveLinkedModel(id);
    CLangModel& m = ws.hm.GetModel(id);
    const CLangDataView& data = m.GetDataView();
    EXPECT_EQ(data.GetCarrierConst(data.GetCarrierConst(0).aidSubs[1]).iAddrAbs, 4);
    EXPECT_EQ(m.GetDataTransfers().GetSize(), 1);
    ws.hm.BeforeSaveLinkedModel(id);
    EXPECT_EQ(m.GetDataTransfers().GetSize(), 1);
}

TEST(LangHyperModel, TheLinkingPassLaysOutAndNumbersTransfersOfEverySavedModel)
{
    SLangWorkspace ws;
    const int id = AddDataModel(ws, "P.cbl");
    ASSERT_TRUE(ws.hm.UnloadModel(id));
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done) << ws.hm.GetLastError().Str();
    // What the pass saved: read the model file again.
    ASSERT_TRUE(ws.hm.UnloadModel(id));
    CLangModel& m = ws.hm.GetModel(id);
    ASSERT_EQ(m.GetModelId(), id);
    const CLangDataView& data = m.GetDataView();
    ASSERT_EQ(data.GetCarrierCount(), 3);
    EXPECT_EQ(data.GetCarrierConst(1).iAddrAbs, 0);
    EXPECT_EQ(data.GetCarrierConst(2).iAddrAbs, 4);
    EXPECT_EQ(data.GetCarrierConst(2).nLength, 6);
}

TEST(LangHyperModel, WorkspaceFileCarriesTheLanguageVersion)
{
    SLangWorkspace ws;
    AddDataModel(ws, "P.cbl");
    ASSERT_TRUE(ws.hm.SaveWorkspace(CStdPath(CStdString(ws.dir.Path()), true))) << ws.hm.GetLastError().Str();
    const std::string bytes = migrix_test::ReadBytes(ws.dir.File("Workspace.hm"));
    EXPECT_EQ(bytes.substr(0, 4 + 15 + 4), Int32(15) + "TorvaHyperModel" + Int32(20150623));

    CLangHyperModel back;
    EXPECT_TRUE(back.OpenWorkspace(TestLanguages(), CStdPath(CStdString(ws.dir.Path()), true)))
        << back.GetLastError().Str();
    EXPECT_EQ(back.GetModelCount(), 1);
    EXPECT_NE(dynamic_cast<CLangLinkerView*>(back.GetLinkerView()), nullptr);
    CTorvaHyperModel plain;
    EXPECT_FALSE(plain.OpenWorkspace(TestLanguages(), CStdPath(CStdString(ws.dir.Path()), true)));
}

TEST(LangHyperModel, SubtreeChecksumWeighsGlobalIdsWithAllButTheLastWeight)
{
    SLangWorkspace ws;
    M m;
    m.Init(ws.dir.File("C.cbl"));
    m.SetLanguageIndex(0);
    const int root = m.CreateScope(-1, M::SYM_PROGRAM);
    for (int i = 0; i < 60; ++i)
        m.CreateDefinition(root, M::SYM_PARA);
    const int id = ws.hm.AddModel(m, ws.Source("C.cbl"));
    CStdArray<int> weights;
    for (int i = 0; i < 50; ++i)
        weights.Add(i + 1);
    const int gProgram = ws.hm.GetGlobalSymbolId(id, M::SYM_PROGRAM);
    const int gPara = ws.hm.GetGlobalSymbolId(id, M::SYM_PARA);
    // Objects 0..60 use weights 1..49, then 1..12 again (weight 50 never).
    long long expected = static_cast<long long>(gProgram) * 1;
    for (int i = 1; i <= 60; ++i)
        expected += static_cast<long long>(gPara) * (i % 49 + 1);
    EXPECT_EQ(ws.hm.GetSubtreeChecksum(weights, id, root), static_cast<int>(expected));
    EXPECT_EQ(ws.hm.GetSubtreeChecksum(weights, id, 1), gPara * 1);
}

TEST(LangModelHandler, FindOrAddModelNamesOneModelForTheSourceAndItsModelFile)
{
    SLangWorkspace ws;
    CLangHyperModelHandler handler(&ws.hm);
    EXPECT_EQ(handler.GetModelLockCount(), 0);
    bool added = false;
    const int id = handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("X.cbl"), added);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(added);
    EXPECT_EQ(handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("X.cbl"), added), id);
    EXPECT_FALSE(added);
    EXPECT_EQ(handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("X.cbl.mod"), added), id);
    EXPECT_FALSE(added);
    EXPECT_EQ(handler.GetModelLockCount(), 1);
    CStdPath path;
    ASSERT_TRUE(handler.GetModelPath(id, path));
    EXPECT_EQ(path.GetFileName().Str(), "X.cbl.mod");
    EXPECT_EQ(handler.GetModelLanguageId(id), TORVA_LANGUAGE_COBOL);
    EXPECT_EQ(handler.GetModelLanguageIndex(id), 0);

    // Registering for a language the workspace does not know fails.
    EXPECT_EQ(handler.FindOrAddModel(99, ws.Source("Y.cbl"), added), -1);
    EXPECT_TRUE(added);
}

// A model that several items make is made by the earliest item (the
// lowest rank), whoever comes first; a rank below 0 makes only a model
// that is not there yet, and a model from before the run is used as it is.
TEST(LangModelHandler, AModelSeveralItemsMakeIsMadeByTheEarliest)
{
    using H = CLangHyperModelHandler;
    SLangWorkspace ws;
    CLangHyperModelHandler handler(&ws.hm);
    bool added = false;
    const int before = handler.FindOrAddModel(TORVA_LANGUAGE_COBOL, ws.Source("OLD.cbl"), added);
    H::EMaking making = H::MAKING_DONE;
    const int id = handler.FindOrMakeModel(TORVA_LANGUAGE_COBOL, ws.Source("S.oo"), 5, making);
    EXPECT_EQ(making, H::MAKING_NEW);
    EXPECT_TRUE(handler.IsMaker(id, 5));
    const struct
    {
        int rank;
        H::EMaking making;
        int maker; // the rank that makes it afterwards
    } calls[] = {{7, H::MAKING_DONE, 5}, {5, H::MAKING_DONE, 5},  {3, H::MAKING_AGAIN, 3},
                 {4, H::MAKING_DONE, 3}, {-1, H::MAKING_DONE, 3}, {0, H::MAKING_AGAIN, 0}};
    for (const auto& c : calls)
    {
        SCOPED_TRACE(c.rank);
        EXPECT_EQ(handler.FindOrMakeModel(TORVA_LANGUAGE_COBOL, ws.Source("S.oo"), c.rank, making), id);
        EXPECT_EQ(making, c.making);
        EXPECT_TRUE(handler.IsMaker(id, c.maker));
        EXPECT_EQ(handler.IsMaker(id, c.rank), c.rank == c.maker);
    }
    EXPECT_EQ(handler.FindOrMakeModel(TORVA_LANGUAGE_COBOL, ws.Source("OLD.cbl"), 0, making), before);
    EXPECT_EQ(making, H::MAKING_DONE);
    // Without a rank: made by the first caller only, and never again.
    const int plain = handler.FindOrMakeModel(TORVA_LANGUAGE_COBOL, ws.Source("P.oo"), -1, making);
    EXPECT_EQ(making, H::MAKING_NEW);
    for (int rank : {-1, 0})
    {
        EXPECT_EQ(handler.FindOrMakeModel(TORVA_LANGUAGE_COBOL, ws.Source("P.oo"), rank, making), plain);
        EXPECT_EQ(making, H::MAKING_DONE);
    }
    EXPECT_EQ(handler.FindOrMakeModel(99, ws.Source("Q.oo"), 1, making), -1);
}

TEST(LangModelHandler, EveryRegistrationGrowsTheLockList)
{
    SLangWorkspace ws;
    AddDataModel(ws, "A.cbl");
    CLangHyperModelHandler handler(&ws.hm);
    EXPECT_EQ(handler.GetModelLockCount(), 1);
    M m;
    m.Init(ws.dir.File("B.cbl"));
    m.SetLanguageIndex(0);
    EXPECT_EQ(handler.AddModel(m, ws.Source("B.cbl")), 1);
    EXPECT_EQ(handler.GetModelLockCount(), 2);
    EXPECT_EQ(handler.AddModelFile(TORVA_LANGUAGE_SQL, ws.Source("C.sql")), 2);
    EXPECT_EQ(handler.GetModelLockCount(), 3);
    EXPECT_EQ(handler.AddSiblingModel(2, "D.sql"), 3);
    EXPECT_EQ(handler.GetModelLockCount(), 4);
    EXPECT_EQ(handler.GetModelCount(), 4);
    // A lock keeps its address while the list grows.
    CLangModelRwLock* first = &handler.GetModelLock(0);
    handler.AddModelFile(TORVA_LANGUAGE_SQL, ws.Source("E.sql"));
    EXPECT_EQ(&handler.GetModelLock(0), first);

    // A copy and a reattached handler have locks of their own for every model.
    CLangHyperModelHandler copy(handler);
    EXPECT_EQ(copy.GetModelLockCount(), 5);
    EXPECT_NE(&copy.GetModelLock(0), first);
    ASSERT_TRUE(ws.hm.SaveWorkspace(CStdPath(CStdString(ws.dir.Path()), true)));
    CLangHyperModel other;
    CLangHyperModelHandler opened(&other);
    EXPECT_TRUE(opened.OpenWorkspace(TestLanguages(), CStdPath(CStdString(ws.dir.Path()), true)));
    EXPECT_EQ(opened.GetModelLockCount(), 5);
    copy.Attach(nullptr);
    EXPECT_EQ(copy.GetModelLockCount(), 0);
    EXPECT_EQ(copy.GetModelCount(), 0);
}

TEST(LangModelHandler, ModelsLoadOnDemandAndUnloadOnlyForValidIds)
{
    SLangWorkspace ws;
    const int id = AddDataModel(ws, "A.cbl");
    CLangHyperModelHandler handler(&ws.hm);
    EXPECT_FALSE(handler.UnloadModel(-1));
    EXPECT_TRUE(handler.UnloadModel(id));
    EXPECT_TRUE(handler.UnloadModel(id)); // not loaded: nothing to do
    EXPECT_FALSE(ws.hm.IsModelLoaded(id));
    CTorvaModel* m = handler.GetModel(id);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetModelId(), id);
    EXPECT_EQ(m->GetObjectCount(), 8);
    EXPECT_TRUE(handler.SaveModel(id));
    EXPECT_EQ(handler.GetModel(5)->GetModelId(), -1);
    EXPECT_EQ(handler.GetGlobalValueText(ws.hm.GetGlobalValueId(id, m->GetValueId(2))).Str(), "A");
    EXPECT_EQ(handler.GetGlobalValueText(-1).Str(), "");
    EXPECT_TRUE(handler.GetWorkspacePath().IsEqual(CStdPath(CStdString(ws.dir.Path()), true)));
    CTorvaLanguageMgr languages;
    handler.CopyLanguageMgr(languages);
    EXPECT_EQ(languages.GetCount(), 2);
}

TEST(LangModelHandler, LockingAModelOutsideTheListIsACallerError)
{
    SLangWorkspace ws;
    AddDataModel(ws, "A.cbl");
    CLangHyperModelHandler handler(&ws.hm);
    EXPECT_THROW(handler.ReadLockModel(1), CInvalidArgException);
    EXPECT_THROW(handler.WriteLockModel(-1), CInvalidArgException);
    EXPECT_THROW(CLangModelLock(handler, 3, true), CInvalidArgException);
    // The handler lock was released before the throw: a writer gets in.
    handler.LockWrite();
    handler.UnlockWrite();
}

TEST(LangModelHandler, AThreadHoldingAModelForWritingMayReadItToo)
{
    // The rule: the writing thread's own read and write requests on the same
    // model are let in at once; each is undone by its own unlock, and the
    // write hold ends with the unlock of the first write lock.
    SLangWorkspace ws;
    AddDataModel(ws, "A.cbl");
    CLangHyperModelHandler handler(&ws.hm);
    auto nested = std::async(std::launch::async, [&] {
        CLangModelLock write(handler, 0, true);
        {
            CLangModelLock read(handler, 0, false);
            CLangModelLock again(handler, 0, true);
            EXPECT_TRUE(handler.GetModelLock(0).IsHeldForWritingByMe());
        }
        EXPECT_TRUE(handler.GetModelLock(0).IsHeldForWritingByMe());
        return true;
    });
    ASSERT_EQ(nested.wait_for(migrix_test::kHangLimit), std::future_status::ready) << "the thread locked itself out";
    EXPECT_TRUE(nested.get());
    // Everything was released: another thread gets the write lock.
    auto other = std::async(std::launch::async, [&] {
        CLangModelLock write(handler, 0, true);
        return handler.GetModelLock(0).IsHeldForWritingByMe();
    });
    ASSERT_EQ(other.wait_for(migrix_test::kHangLimit), std::future_status::ready);
    EXPECT_TRUE(other.get());
    EXPECT_FALSE(handler.GetModelLock(0).IsHeldForWritingByMe());
}

TEST(LangHyperModel, ModelsAddedAndLoadedCarryTheSharedSpecAndCommand)
{
    SLangWorkspace ws;
    ASSERT_TRUE(ws.hm.CreateParsers());
    const int id = AddDataModel(ws, "P.cbl");
    {
        CLangModel& m = ws.hm.GetModel(id);
        const int para = m.InsertObjects(m.GetRoot(), "para", -1);
        ASSERT_NE(para, -1) << m.GetInsertMessage().Str();
        EXPECT_EQ(m.GetSymbolId(para), M::SYM_PARA);
        EXPECT_EQ(m.GetParent(para), m.GetRoot());
    }
    // After unloading and loading again the model has the copies too.
    ASSERT_TRUE(ws.hm.UnloadModel(id));
    CLangModel& m = ws.hm.GetModel(id);
    const int count = m.GetObjectCount();
    // A name that tries to close the value and add objects stays a value.
    const int data = m.InsertObjectsF(m.GetRoot(), -1, "#data(name=!<\"%s\">)", "X\">), para(name=<\"Y");
    ASSERT_NE(data, -1) << m.GetInsertMessage().Str();
    EXPECT_EQ(m.GetObjectCount(), count + 2);
    EXPECT_EQ(m.GetValueText(m.GetChild(data, 0)).Str(), "X\">), para(name=<\"Y");
    // Outside a string only a plain symbol is accepted.
    EXPECT_EQ(m.InsertObjectsF(m.GetRoot(), -1, "%s", "para(x)"), -1);
    EXPECT_FALSE(m.GetInsertMessage().IsEmpty());
    EXPECT_EQ(m.GetObjectCount(), count + 2);

    // The handler hands out copies of the command, ready for a query.
    CLangHyperModelHandler handler(&ws.hm);
    CTorvaMdlCommand command;
    handler.GetMdlCommand(command);
    ASSERT_TRUE(command.SetCommand("\"#data\"")) << command.GetMessage().Str();
    CTorvaMdlMatchArray matches;
    EXPECT_EQ(command.FindAllIn(matches, &m, -1, true), 3);

    // A model outside the workspace has no parser: nothing is inserted.
    M fresh;
    fresh.Init("C:\\src\\f.cbl");
    fresh.CreateScope(-1, M::SYM_PROGRAM);
    EXPECT_EQ(fresh.InsertObjects(fresh.GetRoot(), "para", -1), -1);
    EXPECT_FALSE(fresh.GetInsertMessage().IsEmpty());
}
