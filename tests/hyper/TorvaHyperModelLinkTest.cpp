// The linking pass of the workspace over models of three languages.
#include "HyperTestUtil.h"

#include "model/hyper/TorvaLinkerGlobal.h"
#include "model/kernel/TorvaLinker.h"
#include "model/kernel/TorvaLinkerView.h"
#include "tests/common/FileTestUtil.h"

#include <filesystem>
#include <map>
#include <memory>

using namespace hypertest;
using modeltest::CTestStore;
using M = CVocabularyModel;

namespace {

// The JCL linker lets a "ref" name be resolved by a "program" declaration.
class CJobLinker : public CTorvaLinker
{
public:
    void GetLinkSymbols(CStringArray& texts) override
    {
        texts.Add(CStdString("program"));
        texts.Add(CStdString("ref"));
    }
    void DefineAliases() override { AddSymbolAlias(1, 0); }
};

class CJobLanguage : public CVocabularyLanguage
{
public:
    CJobLanguage() : CVocabularyLanguage(TORVA_LANGUAGE_JCL, "Jcl") {}
    CTorvaLanguage* Clone() const override { return new CJobLanguage(*this); }
    CTorvaLinker* CreateLinker() const override { return new CJobLinker(); }
};

CTorvaLanguageMgr Languages()
{
    CTorvaLanguageMgr mgr;
    mgr.Add(CVocabularyLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));
    mgr.Add(CJobLanguage());
    CVocabularyLanguage sql(TORVA_LANGUAGE_SQL, "Sql");
    sql.SetCaseSensitive(true);
    mgr.Add(sql);
    return mgr;
}

int Declare(CTorvaModel& m, int parent, int symbol, const char* name, bool scope = false)
{
    const int id = scope ? m.CreateScopeDeclaration(parent, symbol) : m.CreateDeclaration(parent, symbol);
    m.CreateIdentifier(id, name, M::SYM_NAME);
    return id;
}

// A workspace whose save of one model can be made to fail, and whose file
// of one model can be put out of reach (a folder in its place) once the
// pass has linked it.
class CTestWorkspace : public CTorvaHyperModel
{
public:
    int failSave = -1;
    int blockFile = -1;
    int cancelAfter = -1;     // the model after whose link the cancel request comes
    std::map<int, int> saves; // per model: the saves asked for
    bool changesWhenLinked = false;
    bool ChangesModelWhenLinked(int /*id*/) const override { return changesWhenLinked; }
    bool SaveModel(int id) override
    {
        ++saves[id];
        if (id == failSave)
        {
            strError = "Could not write data!";
            return false;
        }
        return CTorvaHyperModel::SaveModel(id);
    }
    std::filesystem::path blockedFile;
    // The model whose symbol table (and the map of it) its link step grows.
    int growSymbolsOf = -1;
    // The model whose file is replaced by `replacement` once it is linked.
    int replaceAfterLink = -1;
    CTorvaModel* replacement = nullptr;
    void OnModelLinked(int id) override
    {
        CTorvaHyperModel::OnModelLinked(id);
        if (id == cancelAfter && CStdRunTimeInfo::s_pCurrent != nullptr)
            CStdRunTimeInfo::s_pCurrent->RequestCancel();
        if (id == growSymbolsOf && IsModelLoaded(id))
        {
            GetLoadedModel(id)->GetSymbolTable().FindOrAddSymbol("grown", "");
            UpdateSymbolMap(id);
        }
        if (id == replaceAfterLink && replacement != nullptr)
        {
            CStdPath path;
            GetModelPath(id, path);
            CStdSerializer serializer;
            EXPECT_TRUE(serializer.Save(*replacement, path.GetPath()));
        }
        if (id != blockFile)
            return;
        std::filesystem::remove(blockedFile);
        std::filesystem::create_directory(blockedFile);
    }
};

// Four models (with handOver, those from handOverFrom on are handed over to
// the linking pass instead of written):
//   0 P1.cbl  #program: PROG1 [ #data WS-A, ref& WS-A (linked in the model), program& PROG2 ]
//   1 P2.cbl  #program: PROG2 [ program& PROG1, data& EMP ]
//   2 J1.jcl  #program: JOB1 [ ref& PROG1 ]        (the JCL alias: ref -> program)
//   3 T1.sql  #data EMP
struct SLinkWorkspace
{
    TempDir dir;
    CTestWorkspace hm;
    int p1Program, p1Data, p1Ref, p1Call, p2Program, p2Call, p2Emp, j1Exec, t1Emp;

    bool handOver;
    int handOverFrom;
    int registered = 0;

    explicit SLinkWorkspace(bool bHandOver = false, int nHandOverFrom = 0)
        : handOver(bHandOver), handOverFrom(nHandOverFrom)
    {
        hm.InitWorkspace(DirPath(dir));
        hm.SetLanguageMgr(Languages());
        hm.SetHandOverToLink(handOver);

        M p1;
        p1.Init(dir.File("P1.cbl"));
        p1.SetLanguageIndex(0);
        p1Program = Declare(p1, -1, M::SYM_PROGRAM, "PROG1", true);
        p1Data = Declare(p1, p1Program, M::SYM_DATA, "WS-A");
        p1Ref = p1.CreateReference(p1Program, "WS-A", M::SYM_REF);
        p1.LinkObject(p1Ref, p1Data);
        p1Call = p1.CreateReference(p1Program, "PROG2", M::SYM_PROGRAM);
        Register(p1, "P1.cbl");

        M p2;
        p2.Init(dir.File("P2.cbl"));
        p2.SetLanguageIndex(0);
        p2Program = Declare(p2, -1, M::SYM_PROGRAM, "PROG2", true);
        p2Call = p2.CreateReference(p2Program, "PROG1", M::SYM_PROGRAM);
        p2Emp = p2.CreateReference(p2Program, "EMP", M::SYM_DATA);
        Register(p2, "P2.cbl");

        M j1;
        j1.Init(dir.File("J1.jcl"));
        j1.SetLanguageIndex(1);
        const int job = Declare(j1, -1, M::SYM_PROGRAM, "JOB1", true);
        j1Exec = j1.CreateReference(job, "PROG1", M::SYM_REF);
        Register(j1, "J1.jcl");

        M t1;
        t1.Init(dir.File("T1.sql"));
        t1.SetLanguageIndex(2);
        t1Emp = Declare(t1, -1, M::SYM_DATA, "EMP");
        Register(t1, "T1.sql");
    }

    void Register(CTorvaModel& m, const char* name)
    {
        const int id = hm.AddModel(m, CStdPath(dir.File(name)));
        if (handOver && registered++ >= handOverFrom)
        {
            EXPECT_TRUE(hm.HandOverModel(id));
            return;
        }
        EXPECT_TRUE(hm.SaveModel(id)) << hm.GetLastError().Str();
        EXPECT_TRUE(hm.UnloadModel(id));
    }

    bool FileExists(int id)
    {
        CStdPath path;
        return hm.GetModelPath(id, path) && path.Exists();
    }

    // The model as its file holds it now.
    M Saved(int id)
    {
        M m;
        CStdPath path;
        hm.GetModelPath(id, path);
        CStdSerializer in;
        EXPECT_TRUE(in.Load(m, path.GetPath())) << in.GetError().Str();
        return m;
    }
};

bool HasDownlink(const CTorvaObject& o, int model, int object)
{
    for (const CTorvaHyperLink& l : o.GetDownlinks())
    {
        if (l.GetModelId() == model && l.GetObjectId() == object)
            return true;
    }
    return false;
}

} // namespace

TEST(HyperModelLink, ReferencesAreLinkedAcrossModelsAndLanguages)
{
    CTestStore store;
    SLinkWorkspace ws;
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done) << ws.hm.GetLastError().Str();

    M p1 = ws.Saved(0);
    M p2 = ws.Saved(1);
    M j1 = ws.Saved(2);
    M t1 = ws.Saved(3);
    // First loop: uplinks of each model's references.
    EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetModelId(), 1);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetObjectId(), ws.p2Program);
    EXPECT_EQ(p2.GetObjectConst(ws.p2Call).GetUplink().GetModelId(), 0);
    EXPECT_EQ(p2.GetObjectConst(ws.p2Call).GetUplink().GetObjectId(), ws.p1Program);
    EXPECT_EQ(p2.GetObjectConst(ws.p2Emp).GetUplink().GetModelId(), 3);
    EXPECT_EQ(p2.GetObjectConst(ws.p2Emp).GetUplink().GetObjectId(), ws.t1Emp);
    EXPECT_EQ(j1.GetObjectConst(ws.j1Exec).GetUplink().GetModelId(), 0);
    // The local link stays.
    EXPECT_EQ(p1.GetObjectConst(ws.p1Ref).GetUplink().GetObjectId(), ws.p1Data);
    // Second loop: downlinks at the declarations in the other models.
    EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 1, ws.p2Call));
    EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 2, ws.j1Exec));
    EXPECT_TRUE(HasDownlink(p2.GetObjectConst(ws.p2Program), 0, ws.p1Call));
    EXPECT_TRUE(HasDownlink(t1.GetObjectConst(ws.t1Emp), 1, ws.p2Emp));
    EXPECT_EQ(t1.GetObjectConst(ws.t1Emp).GetDownlinkCount(), 1);
    // The JCL reference named through its alias takes the declaration's symbol.
    EXPECT_EQ(j1.GetSymbolText(ws.j1Exec), "program");
    // Every model was unloaded again and the workspace rewritten.
    for (int id = 0; id < 4; ++id)
        EXPECT_FALSE(ws.hm.IsModelLoaded(id));
    EXPECT_TRUE(std::filesystem::exists(ws.dir / "Workspace.hm"));
}

TEST(HyperModelLink, TheOneLoopWriteBackTakesTheLinksOfTheView)
{
    CTestStore store;
    SLinkWorkspace ws;
    EXPECT_FALSE(CTorvaHyperModel().ApplyLinkerViewToModels()) << "no view";
    // The references of every model join the workspace view, linked there.
    CTorvaHyperModel::CObjectNodeMap map;
    CTorvaHyperModel::BuildObjectNodeMap(*ws.hm.GetLinkerView(), map);
    CStdArray<int> newNodes;
    for (int id = 0; id < 4; ++id)
        ws.hm.AddModelNodes(id, map, newNodes);
    CTorvaLinkerGlobal linker;
    linker.PrepareLanguages(ws.hm.GetLanguageMgr(), ws.hm.GetSymbolTable());
    linker.Init(&ws.hm);
    linker.Link(ws.hm.GetLinkerView());

    ASSERT_TRUE(ws.hm.ApplyLinkerViewToModels()) << ws.hm.GetLastError().Str();
    M p1 = ws.Saved(0);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetModelId(), 1);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetObjectId(), ws.p2Program);
    EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 1, ws.p2Call));
    EXPECT_EQ(ws.Saved(2).GetSymbolText(ws.j1Exec), "program");
    // A failed save ends the walk.
    ws.hm.failSave = 0;
    EXPECT_FALSE(ws.hm.ApplyLinkerViewToModels());
}

TEST(HyperModelLink, ModelsWithinTheHoldBudgetAreSavedOnceByThePass)
{
    // Held loaded from the link walk to the write walk, a model is saved
    // once. Beyond the budget (here none) the link walk releases it
    // unwritten and the write walk reads its file again and applies the
    // link walk's step again: saved once as well. A model whose step cannot
    // be applied again is saved by each walk. The files hold the same links
    // every way.
    struct SCase
    {
        long long budget;
        bool changesWhenLinked;
        int saves;
    };
    for (const SCase c :
         {SCase{CTorvaHyperModel::DEFAULT_LINK_HOLD_OBJECTS, false, 1}, SCase{0, false, 1}, SCase{0, true, 2}})
    {
        CTestStore store;
        SLinkWorkspace ws;
        ws.hm.SetLinkHoldObjects(c.budget);
        ws.hm.changesWhenLinked = c.changesWhenLinked;
        ws.hm.saves.clear();
        ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done) << ws.hm.GetLastError().Str();
        for (int id = 0; id < 4; ++id)
        {
            EXPECT_EQ(ws.hm.saves[id], c.saves) << "model " << id << ", budget " << c.budget;
            EXPECT_FALSE(ws.hm.IsModelLoaded(id));
        }
        M p1 = ws.Saved(0);
        EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetObjectId(), ws.p2Program);
        EXPECT_EQ(p1.GetObjectConst(ws.p1Ref).GetUplink().GetObjectId(), ws.p1Data);
        EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 1, ws.p2Call));
        EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 2, ws.j1Exec));
        EXPECT_TRUE(HasDownlink(ws.Saved(3).GetObjectConst(ws.t1Emp), 1, ws.p2Emp));
        // The JCL reference adopted the program's symbol in the link walk.
        EXPECT_EQ(ws.Saved(2).GetSymbolText(ws.j1Exec), "program");
    }
    {
        // A budget that holds the first model only: the second one is read
        // by both walks and saved once.
        CTestStore store;
        SLinkWorkspace ws;
        ws.hm.SetLinkHoldObjects(ws.Saved(0).GetObjectCount());
        ws.hm.saves.clear();
        ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done);
        EXPECT_EQ(ws.hm.saves[0], 1);
        EXPECT_EQ(ws.hm.saves[1], 1);
        EXPECT_EQ(ws.Saved(1).GetObjectConst(ws.p2Call).GetUplink().GetObjectId(), ws.p1Program);
    }
}

TEST(HyperModelLink, AModelWhoseFileChangedBetweenTheWalksIsReportedNotRelinked)
{
    // Released unwritten by the link walk, P2's file is replaced by another
    // model before the write walk reads it: its step does not fit that file.
    CTestStore store;
    SLinkWorkspace ws;
    ws.hm.SetLinkHoldObjects(0);
    ws.hm.replaceAfterLink = 1;
    M other;
    other.Init(ws.dir.File("P2.cbl"));
    other.SetLanguageIndex(0);
    Declare(other, -1, M::SYM_PROGRAM, "OTHER", true);
    ws.hm.replacement = &other;
    ws.hm.saves.clear();
    EXPECT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done);
    EXPECT_EQ(ws.hm.saves[1], 0);
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    std::string errors;
    for (const CStdRunTimeMessage& m : messages)
        errors += m.GetLevel() == STDMSG_ERROR ? m.GetText().Str() + "\n" : "";
    EXPECT_NE(errors.find("Can't read model"), std::string::npos) << errors;
    EXPECT_NE(errors.find("P2.cbl"), std::string::npos) << errors;
    EXPECT_NE(errors.find("changed while it was linked"), std::string::npos) << errors;
    // The others are linked as ever.
    EXPECT_TRUE(HasDownlink(ws.Saved(0).GetObjectConst(ws.p1Program), 2, ws.j1Exec));
}

TEST(HyperModelLink, APassEndedBeforeTheWriteWalkLeavesTheMapsOfUnwrittenModelsAsTheirFilesHaveThem)
{
    // J1's step grows its symbol table and the workspace's map of it, as a
    // reference adopting a symbol the model lacks does. Released unwritten
    // and the pass cancelled before the write walk, J1's file keeps its
    // table, and so must the map: a later pass would otherwise take the
    // map's entry for a symbol of the model.
    SLinkWorkspace ws;
    ws.hm.SetLinkHoldObjects(0);
    const int symbols = ws.Saved(2).GetSymbolTable().GetCount();
    {
        CTestStore store;
        ws.hm.growSymbolsOf = 2;
        ws.hm.cancelAfter = 3;
        EXPECT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Cancelled);
    }
    EXPECT_FALSE(ws.hm.IsModelLoaded(2));
    EXPECT_EQ(ws.Saved(2).GetSymbolTable().GetCount(), symbols);
    EXPECT_NE(ws.hm.GetGlobalSymbolId(2, symbols - 1), -1);
    EXPECT_EQ(ws.hm.GetGlobalSymbolId(2, symbols), -1);
    // Linked again to the end.
    CTestStore store;
    ws.hm.growSymbolsOf = -1;
    ws.hm.cancelAfter = -1;
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done) << ws.hm.GetLastError().Str();
    M j1 = ws.Saved(2);
    EXPECT_EQ(j1.GetSymbolTable().GetCount(), symbols);
    EXPECT_EQ(j1.GetObjectConst(ws.j1Exec).GetUplink().GetObjectId(), ws.p1Program);
    EXPECT_EQ(j1.GetSymbolText(ws.j1Exec), "program");
}

TEST(HyperModelLink, ModelsHandedOverAreLinkedFromMemoryAndWrittenOnce)
{
    CTestStore store;
    SLinkWorkspace ws(true);
    for (int id = 0; id < 4; ++id)
    {
        EXPECT_TRUE(ws.hm.IsHandedOver(id));
        EXPECT_TRUE(ws.hm.IsModelChanged(id));
        EXPECT_FALSE(ws.FileExists(id));
    }
    ws.hm.saves.clear();
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done) << ws.hm.GetLastError().Str();
    for (int id = 0; id < 4; ++id)
    {
        EXPECT_EQ(ws.hm.saves[id], 1) << "model " << id;
        EXPECT_FALSE(ws.hm.IsModelLoaded(id));
        EXPECT_FALSE(ws.hm.IsHandedOver(id));
    }
    // The links of a pass that read every model from its file.
    M p1 = ws.Saved(0);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetModelId(), 1);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Call).GetUplink().GetObjectId(), ws.p2Program);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Ref).GetUplink().GetObjectId(), ws.p1Data);
    EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 1, ws.p2Call));
    EXPECT_TRUE(HasDownlink(p1.GetObjectConst(ws.p1Program), 2, ws.j1Exec));
    EXPECT_TRUE(HasDownlink(ws.Saved(3).GetObjectConst(ws.t1Emp), 1, ws.p2Emp));
    EXPECT_EQ(ws.Saved(2).GetSymbolText(ws.j1Exec), "program");
    EXPECT_TRUE(std::filesystem::exists(ws.dir / "Workspace.hm"));
}

TEST(HyperModelLink, ModelsHandedOverTakeTheirPartOfTheHoldBudgetFirst)
{
    // P1 is written by its model job; the others are handed over and fill
    // the budget, so the pass cannot hold P1 as well: the write walk reads
    // it again.
    CTestStore store;
    SLinkWorkspace ws(true, 1);
    EXPECT_FALSE(ws.hm.IsHandedOver(0));
    ws.hm.SetLinkHoldObjects(ws.hm.GetObjectCount(1) + ws.hm.GetObjectCount(2) + ws.hm.GetObjectCount(3));
    ws.hm.saves.clear();
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done) << ws.hm.GetLastError().Str();
    for (int id = 0; id < 4; ++id)
        EXPECT_EQ(ws.hm.saves[id], 1) << "model " << id;
    EXPECT_TRUE(HasDownlink(ws.Saved(0).GetObjectConst(ws.p1Program), 1, ws.p2Call));
}

TEST(HyperModelLink, HandOverStaysWithinTheHoldBudgetAndStandsForTheModelsFile)
{
    {
        // Off, nothing is handed over: the caller writes the model.
        SWorkspace ws;
        const int id = ws.Add("A.cbl", 3);
        EXPECT_FALSE(ws.hm.HandOverModel(id));
    }
    SWorkspace ws;
    ws.hm.SetHandOverToLink(true);
    ws.hm.SetLinkHoldObjects(5);
    const int a = ws.Add("A.cbl", 3);
    const int b = ws.Add("B.cbl", 3);
    const int c = ws.Add("C.cbl", 2);
    EXPECT_TRUE(ws.hm.HandOverModel(a));
    EXPECT_FALSE(ws.hm.HandOverModel(b)) << "beyond the budget";
    EXPECT_TRUE(ws.hm.HandOverModel(c));
    EXPECT_EQ(ws.hm.GetHandedOverCount(), 2);
    // A file of an earlier run at the model's path is older than the model
    // handed over: loading gives the model, never the file.
    ASSERT_TRUE(migrix_test::WriteBytes(ws.dir / "A.cbl.mod", "stale"));
    EXPECT_TRUE(ws.hm.LoadModel(a, false));
    EXPECT_EQ(ws.hm.GetModel(a).GetObjectCount(), 3);
    // Written, a model is no longer handed over; the others are written
    // and unloaded together.
    ASSERT_TRUE(ws.hm.UnloadModel(c));
    EXPECT_FALSE(ws.hm.IsHandedOver(c));
    ASSERT_TRUE(ws.hm.WriteHandedOverModels()) << ws.hm.GetLastError().Str();
    EXPECT_EQ(ws.hm.GetHandedOverCount(), 0);
    EXPECT_FALSE(ws.hm.IsModelLoaded(a));
    EXPECT_EQ(ws.hm.GetModel(a).GetObjectCount(), 3);
}

TEST(HyperModelLink, EveryModelHandedOverIsWrittenHoweverThePassEnds)
{
    enum class EEnd
    {
        CancelledBefore,
        CancelledInTheLinkWalk,
        NothingToLink,
        FailedSave,
        FailedWrite
    };
    for (const EEnd end : {EEnd::CancelledBefore, EEnd::CancelledInTheLinkWalk, EEnd::NothingToLink, EEnd::FailedSave,
                           EEnd::FailedWrite})
    {
        SCOPED_TRACE(static_cast<int>(end));
        CTestStore store;
        SLinkWorkspace ws(true);
        CTorvaHyperModel::ELinkResult expected = CTorvaHyperModel::ELinkResult::Error;
        int failing = -1; // the model whose file cannot be written
        switch (end)
        {
        case EEnd::CancelledBefore:
            store.RequestCancel();
            expected = CTorvaHyperModel::ELinkResult::Cancelled;
            break;
        case EEnd::CancelledInTheLinkWalk:
            ws.hm.cancelAfter = 1;
            expected = CTorvaHyperModel::ELinkResult::Cancelled;
            break;
        case EEnd::NothingToLink:
            ws.hm.GetLinkerView()->Clear();
            expected = CTorvaHyperModel::ELinkResult::NothingToLink;
            break;
        case EEnd::FailedSave:
            failing = ws.hm.failSave = 2;
            break;
        case EEnd::FailedWrite:
            failing = ws.hm.blockFile = 1;
            ws.hm.blockedFile = ws.dir / "P2.cbl.mod";
            break;
        }
        EXPECT_EQ(ws.hm.LinkAll(), expected);
        for (int id = 0; id < 4; ++id)
        {
            if (id == failing)
                continue;
            EXPECT_TRUE(ws.FileExists(id)) << "model " << id;
            EXPECT_FALSE(ws.hm.IsModelLoaded(id)) << "model " << id;
            EXPECT_EQ(ws.Saved(id).GetObjectCount(), ws.hm.GetObjectCount(id)) << "model " << id;
        }
        if (end == EEnd::CancelledBefore)
        {
            EXPECT_FALSE(ws.Saved(0).GetObjectConst(ws.p1Call).HasUplink());
        }
        if (failing < 0)
            continue;
        // The model whose file could not be written stays loaded and
        // changed, an error of the pass, and is written once it can be.
        EXPECT_GE(store.GetLevelCount(STDMSG_ERROR), 1);
        EXPECT_TRUE(ws.hm.IsModelChanged(failing));
        ws.hm.failSave = -1;
        std::error_code error;
        std::filesystem::remove(ws.hm.blockedFile, error);
        EXPECT_FALSE(ws.FileExists(failing));
        ASSERT_TRUE(ws.hm.WriteHandedOverModels()) << ws.hm.GetLastError().Str();
        EXPECT_FALSE(ws.hm.IsModelLoaded(failing));
        EXPECT_TRUE(ws.Saved(2).GetObjectConst(ws.j1Exec).HasUplink());
        EXPECT_TRUE(ws.Saved(1).GetObjectConst(ws.p2Call).HasUplink());
    }
}

TEST(HyperModelLink, LinkingTwiceAddsNoRepeatedLinks)
{
    CTestStore store;
    SLinkWorkspace ws;
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done);
    ASSERT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Done);
    M p1 = ws.Saved(0);
    EXPECT_EQ(p1.GetObjectConst(ws.p1Program).GetDownlinkCount(), 2);
    M p2 = ws.Saved(1);
    EXPECT_EQ(p2.GetObjectConst(ws.p2Program).GetDownlinkCount(), 1);
}

TEST(HyperModelLink, DumpFilesPerStageAndModel)
{
    CTestStore store;
    SLinkWorkspace ws;
    TempDir dump;
    CTorvaLinkerGlobal linker;
    linker.PrepareLanguages(ws.hm.GetLanguageMgr(), ws.hm.GetSymbolTable());
    ASSERT_EQ(ws.hm.LinkModels(linker, DirPath(dump), true), CTorvaHyperModel::ELinkResult::Done);
    for (const char* name : {"before.txt", "main.txt", "P1.cbl_1.txt", "P1.cbl_2.txt", "P2.cbl_1.txt", "P2.cbl_2.txt",
                             "J1.jcl_1.txt", "T1.sql_2.txt"})
        EXPECT_TRUE(std::filesystem::exists(dump / "Linkerview" / name)) << name;
    int announced = 0;
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    for (const CStdRunTimeMessage& m : messages)
        announced += m.GetText() == "Write linkerview P1.cbl_1..." ? 1 : 0;
    EXPECT_EQ(announced, 1);
}

TEST(HyperModelLink, FailuresEndThePassAsAnErrorAndTheCancelRequestAsCancelled)
{
    {
        // A failed save is an error, not a success.
        CTestStore store;
        SLinkWorkspace ws;
        std::filesystem::remove(ws.dir / "Workspace.hm");
        ws.hm.failSave = 1;
        EXPECT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Error);
        EXPECT_GE(store.GetLevelCount(STDMSG_ERROR), 1);
        EXPECT_FALSE(std::filesystem::exists(ws.dir / "Workspace.hm"));
        // The other models were linked and written all the same.
        EXPECT_TRUE(ws.Saved(2).GetObjectConst(ws.j1Exec).HasUplink());
    }
    {
        // A file that cannot be written: the model stays loaded and changed
        // with what both walks gave it, and its save is an error of the pass.
        CTestStore store;
        SLinkWorkspace ws;
        ws.hm.blockFile = 1;
        ws.hm.blockedFile = ws.dir / "P2.cbl.mod";
        EXPECT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Error);
        EXPECT_GE(store.GetLevelCount(STDMSG_ERROR), 1);
        EXPECT_TRUE(ws.hm.IsModelLoaded(1));
        EXPECT_TRUE(ws.hm.IsModelChanged(1));
        EXPECT_TRUE(ws.Saved(0).GetObjectConst(ws.p1Call).HasUplink());
        std::filesystem::remove(ws.hm.blockedFile);
        ASSERT_TRUE(ws.hm.UnloadModel(1)) << ws.hm.GetLastError().Str();
        M p2 = ws.Saved(1);
        EXPECT_EQ(p2.GetObjectConst(ws.p2Call).GetUplink().GetModelId(), 0);
        EXPECT_TRUE(HasDownlink(p2.GetObjectConst(ws.p2Program), 0, ws.p1Call));
    }
    {
        CTestStore store;
        SLinkWorkspace ws;
        store.RequestCancel();
        EXPECT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::Cancelled);
        EXPECT_FALSE(std::filesystem::exists(ws.dir / "Workspace.hm"));
        EXPECT_FALSE(ws.Saved(0).GetObjectConst(ws.p1Call).HasUplink());
    }
    {
        CTestStore store;
        CTorvaHyperModel hm;
        EXPECT_EQ(hm.LinkAll(), CTorvaHyperModel::ELinkResult::Error);
        TempDir dir;
        hm.InitWorkspace(DirPath(dir));
        EXPECT_EQ(hm.LinkAll(), CTorvaHyperModel::ELinkResult::Error);
        CStdRunTimeMessageArray messages;
        store.GetMessages(0, messages, true);
        ASSERT_EQ(messages.GetSize(), 2);
        EXPECT_EQ(messages[0].GetText(), "No linkerview is set!");
        EXPECT_EQ(messages[1].GetText(), "The hyper model contains no models!");
    }
    {
        // A view without nodes: nothing to link, no message.
        CTestStore store;
        SWorkspace ws;
        ws.Add("X.cbl", 1);
        ws.hm.GetLinkerView()->Clear();
        EXPECT_EQ(ws.hm.LinkAll(), CTorvaHyperModel::ELinkResult::NothingToLink);
        EXPECT_EQ(store.GetMessageCount(), 0);
    }
}

TEST(HyperModelLink, ObjectNodeMapIsSortedAndSearchedByObject)
{
    CTorvaHyperModel::CObjectNodeMap map;
    CTorvaHyperModel::InsertObjectNode(map, 2, 30, 7);
    CTorvaHyperModel::InsertObjectNode(map, 2, 10, 8);
    CTorvaHyperModel::InsertObjectNode(map, 2, 20, 9);
    CTorvaHyperModel::InsertObjectNode(map, 2, 10, 99); // already there
    EXPECT_EQ(CTorvaHyperModel::FindObjectNode(map, 2, 10), 8);
    EXPECT_EQ(CTorvaHyperModel::FindObjectNode(map, 2, 20), 9);
    EXPECT_EQ(CTorvaHyperModel::FindObjectNode(map, 2, 30), 7);
    EXPECT_EQ(CTorvaHyperModel::FindObjectNode(map, 2, 15), -1);
    EXPECT_EQ(CTorvaHyperModel::FindObjectNode(map, 5, 10), -1);
    EXPECT_EQ(CTorvaHyperModel::FindObjectNode(map, -1, 10), -1);
    int position = -1;
    EXPECT_FALSE(CTorvaHyperModel::SearchObjectNode(map, 2, 25, position));
    EXPECT_EQ(position, 2);
}

TEST(HyperModelLink, SearchMarksAreClearedAfterALookupWithoutWalkingAllNodes)
{
    // Marks set during linking are reset by the next sizing even though they
    // were never handed out.
    SLinkWorkspace ws;
    CTorvaLinker linker;
    CTorvaLinkerView& view = *ws.hm.GetLinkerView();
    linker.InitMarks(view.GetNodeCount());
    linker.SetLinkerView(&view);
    for (int n = 1; n < view.GetNodeCount(); ++n)
        linker.ResolveNode(n, -1);
    linker.ResolveIndirectReferences(0);
    linker.InitMarks(view.GetNodeCount());
    for (bool b : linker.GetVisitedMarks())
        EXPECT_FALSE(b);
    for (bool b : linker.GetSearchMarks())
        EXPECT_FALSE(b);
    EXPECT_EQ(linker.GetVisitedMarks().GetSize(), view.GetNodeCount());
}

TEST(HyperModelLink, ScopeIndexesFollowChangesOfTheView)
{
    // program PROG [ para [ #data A ], ref& A ]; the plain definition is
    // made in the view, as models give nodes to linkable objects only.
    M m;
    m.Init("p.cbl");
    const int program = Declare(m, -1, M::SYM_PROGRAM, "PROG", true);
    const int data = Declare(m, program, M::SYM_DATA, "A");
    const int ref = m.CreateReference(program, "A", M::SYM_DATA);
    std::unique_ptr<CTorvaLinkerView> view(m.GetLinkerView(false, false));
    const int nRef = view->FindNodeByObject(ref, -1);
    const int nData = view->FindNodeByObject(data, -1);
    const int nProgram = view->FindNodeByObject(program, -1);
    const int nPara = view->AddNodeCopy(nProgram, view->GetNodeConst(nData));
    static_cast<CTorvaElement&>(view->GetNode(nPara)).SetDeclaration(false);
    view->GetNode(nPara).idVal = -1;
    view->SetParent(nData, nPara);
    ASSERT_TRUE(view->GetNodeConst(nPara).IsDefinition());
    CTorvaLinker linker;
    const auto resolve = [&] {
        CTorvaNode& r = view->GetNode(nRef);
        if (r.HasDeclaration())
            r.ClearDeclaration(view->GetNode(r.idNodeDecl));
        linker.InitMarks(view->GetNodeCount());
        linker.SetLinkerView(view.get());
        return linker.ResolveNode(nRef, -1);
    };
    EXPECT_EQ(resolve(), nData);
    // The declaration goes: the index of the program must not keep it.
    const CTorvaNode copy = view->GetNodeConst(nData);
    view->RemoveNode(nData);
    EXPECT_EQ(resolve(), -1);
    // A new one with the same value below the plain definition is found.
    const int nNew = view->AddNodeCopy(nPara, copy);
    EXPECT_EQ(resolve(), nNew);
    // Moved out of the definition into another scope: not found any more.
    const int nOther = view->AddNodeCopy(0, view->GetNodeConst(nProgram));
    view->GetNode(nOther).idVal = -7;
    view->SetParent(nNew, nOther);
    EXPECT_EQ(resolve(), -1);
}
