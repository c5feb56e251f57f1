// The workspace of all models: registration, global numbering, the workspace
// file and copying.
#include "HyperTestUtil.h"

#include "model/kernel/TorvaLinkerView.h"

#include <filesystem>
#include <memory>

using namespace hypertest;
using modeltest::Ids;
using modeltest::Int32;

namespace {

// Builds a text in the form the workspace file stores it: a four-byte length, then the characters
// with no end mark. "TorvaHyperModel" thus takes 4 + 15 = 19 bytes, which is where the version
// number begins that a later test overwrites.
std::string String(const std::string& text)
{
    return Int32(static_cast<int>(text.size())) + text;
}

} // namespace

// Object counts of 3, 0 and 5 give the offsets 0, 3 and 3, since each offset is the sum of the
// counts before it. A global number is the offset plus the local number, so object 4 of model 2 is
// 3 + 4 = 7.
TEST(HyperModel, ModelIdsOffsetsAndGlobalObjectNumbers)
{
    SWorkspace ws;
    EXPECT_EQ(ws.Add("a/X.cbl", 3), 0);
    EXPECT_EQ(ws.Add("b/Y.cbl", 0), 1);
    EXPECT_EQ(ws.Add("Z.cbl", 5), 2);
    ASSERT_EQ(ws.hm.GetModelCount(), 3);
    EXPECT_EQ(ws.hm.GetObjectOffset(0), 0);
    EXPECT_EQ(ws.hm.GetObjectOffset(1), 3);
    EXPECT_EQ(ws.hm.GetObjectOffset(2), 3);
    EXPECT_EQ(ws.hm.GetGlobalObjectId(2, 4), 7);
    // Three models have the ids 0 to 2, so id 3 is just past the end. A model or an object that
    // does not exist gives -1, not a number that would belong to another model.
    EXPECT_EQ(ws.hm.GetGlobalObjectId(3, 0), -1);
    EXPECT_EQ(ws.hm.GetGlobalObjectId(0, -1), -1);

    // The way back from global to local numbers. The first three cases fall on the last object of
    // the last model, the last object of model 0 and the very first object.
    const struct
    {
        int global;
        bool ok;
        int model;
        int object;
    } cases[] = {{7, true, 2, 4},
                 {2, true, 0, 2},
                 {0, true, 0, 0},
                 // models 1 and 2 share offset 3: the one that can hold objects
                 {3, true, 2, 0},
                 {-1, false, -1, -1}};
    for (const auto& c : cases)
    {
        // The 99 is neither a valid result nor the -1 of a refusal, so the checks below show that
        // both outputs are written even when the lookup returns false.
        int model = 99;
        int object = 99;
        EXPECT_EQ(ws.hm.GetLocalObjectId(c.global, model, object), c.ok) << c.global;
        EXPECT_EQ(model, c.model) << c.global;
        EXPECT_EQ(object, c.object) << c.global;
    }
    EXPECT_EQ(ws.hm.GetObjectByGlobalId(7).GetObjectId(), 4);
    EXPECT_EQ(ws.hm.GetObjectByGlobalId(7).GetModelId(), 2);
    // A number out of range still gives an object to look at; its object id of -1 marks it as
    // none.
    EXPECT_EQ(ws.hm.GetObjectByGlobalId(-1).GetObjectId(), -1);
}

// The extension ".mod" is added to the full source name and does not replace the old extension, so
// X.cbl and X.jcl could lie side by side. A name without an extension gets it too.
TEST(HyperModel, ModelPathsAreRelativeWithModAppendedAndFoundWithoutCase)
{
    SWorkspace ws;
    ASSERT_EQ(ws.Add("a/X.cbl", 1), 0);
    ASSERT_EQ(ws.Add("PROG1", 1), 1);
    EXPECT_EQ(ws.hm.GetRelativeModelPath(0).GetPath(), "a\\X.cbl.mod");
    EXPECT_EQ(ws.hm.GetRelativeModelPath(1).GetPath(), "PROG1.mod");
    // Differs from the registered path in case alone. The next lookup leaves out the appended
    // ".mod" and must miss, because the search compares model paths and not source paths.
    EXPECT_EQ(ws.hm.FindModel(CStdPath("A\\x.CBL.MOD"), false), 0);
    EXPECT_EQ(ws.hm.FindModel(CStdPath("a\\X.cbl"), false), -1);
    // With true the path is the one Source builds, the form in which models are registered here;
    // with false it is relative to the workspace folder.
    EXPECT_EQ(ws.hm.FindModel(ws.Source("PROG1.mod"), true), 1);
    CStdPath full;
    ASSERT_TRUE(ws.hm.GetModelPath(0, full));
    EXPECT_EQ(full.GetPath(), (DirPath(ws.dir) + CStdString("a\\X.cbl.mod")).GetPath());
    // Two models are registered, so id 2 is the first that has no path.
    EXPECT_FALSE(ws.hm.GetModelPath(2, full));
    EXPECT_EQ(ws.hm.GetModelLanguageId(0), TORVA_LANGUAGE_COBOL);
    EXPECT_EQ(ws.hm.GetModelLanguageIndex(0), 0);
    EXPECT_EQ(ws.hm.GetModelLanguage(5), nullptr);
}

TEST(HyperModel, RegisteringAPathTwiceGivesTheFirstIdAndKeepsTheListsInStep)
{
    SWorkspace ws;
    ASSERT_EQ(ws.Add("X.cbl", 2), 0);
    ASSERT_EQ(ws.Add("Y.cbl", 4), 1);
    // The path equals X.cbl but for its case, and the model offered has 7 objects. The first
    // registration wins: the count of model 0 stays 2 and nothing is replaced.
    EXPECT_EQ(ws.Add("x.CBL", 7), 0);
    EXPECT_EQ(ws.hm.GetModelCount(), 2);
    EXPECT_EQ(ws.hm.GetObjectCount(0), 2);
    EXPECT_EQ(ws.Add("Z.cbl", 1), 2);
    // The sum is 2 + 4 = 6. An entry left behind in the count or offset list by the repeated
    // registration would shift this number or give Z another id.
    EXPECT_EQ(ws.hm.GetObjectOffset(2), 6);
    EXPECT_EQ(ws.hm.GetModel(2).GetModelId(), 2);
}

namespace {

// A model that counts its deletions.
class CCountedModel : public CVocabularyModel
{
public:
    // Static, because a test cannot ask a deleted model anything. It counts across all instances,
    // so a test sets it to zero right before the deletions it wants to see.
    static int s_deleted;
    ~CCountedModel() override { ++s_deleted; }
};
int CCountedModel::s_deleted = 0;

} // namespace

// A model handed over is registered itself and written as a registered
// clone would be; one the workspace does not keep is deleted.
TEST(HyperModel, AHandedOverModelIsRegisteredWithoutACopy)
{
    // Two workspaces get the same models in the same order, one through a copy and one by handing
    // over, so that their files for model 1 can be compared byte by byte.
    SWorkspace cloned;
    SWorkspace ws;
    ASSERT_EQ(cloned.Add("A.cbl", 2), 0);
    ASSERT_EQ(ws.Add("A.cbl", 2), 0);
    CVocabularyModel original;
    // The source is the bare name in both workspaces; a path into the two temporary folders would
    // make the models differ for a reason that has nothing to do with the test.
    FillModel(original, "B.cbl", 0, 4);
    ASSERT_EQ(cloned.hm.AddModel(original, cloned.Source("B.cbl")), 1);
    auto* pTaken = new CCountedModel;
    FillModel(*pTaken, "B.cbl", 0, 4);
    ASSERT_EQ(ws.hm.AddTakenModel(pTaken, ws.Source("B.cbl")), 1);
    // The same address proves that the workspace holds the very object it was given. It owns the
    // object from here on, and the test must not delete it.
    EXPECT_EQ(&ws.hm.GetModel(1), pTaken);
    EXPECT_EQ(ws.hm.GetObjectOffset(1), 2);
    ASSERT_TRUE(cloned.hm.SaveModel(1));
    ASSERT_TRUE(ws.hm.SaveModel(1));
    const std::string expected = modeltest::ReadBytes((cloned.dir / "B.cbl.mod").string());
    // Two empty results would compare equal, so the file must have content before the comparison
    // means anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected, modeltest::ReadBytes((ws.dir / "B.cbl.mod").string()));

    CCountedModel::s_deleted = 0;
    auto* pAgain = new CCountedModel;
    FillModel(*pAgain, ws.dir.File("b.CBL").Str(), 0, 9);
    // A repeated path returns the known id, 1, yet the model handed over is deleted. The returned
    // id therefore does not tell whether the pointer is still alive, and a caller has to fetch the
    // model by its id.
    EXPECT_EQ(ws.hm.AddTakenModel(pAgain, ws.Source("b.CBL")), 1) << "registered before";
    EXPECT_EQ(CCountedModel::s_deleted, 1);
    auto* pOutside = new CCountedModel;
    FillModel(*pOutside, "x", 0, 1);
    // Ownership passes even on refusal: the result is -1 and the counter goes from 1 to 2.
    // Deleting the model after a failed call would free it twice.
    EXPECT_EQ(ws.hm.AddTakenModel(pOutside, CStdPath("..\\..\\EVIL.cbl")), -1);
    EXPECT_EQ(CCountedModel::s_deleted, 2);
    EXPECT_EQ(ws.hm.AddTakenModel(nullptr, ws.Source("C.cbl")), -1);
    EXPECT_EQ(ws.hm.GetModelCount(), 2);
    // Model 1 keeps its 4 objects; the 9 of the model offered under the same path left no trace.
    EXPECT_EQ(ws.hm.GetObjectCount(1), 4);
}

// The check covers an absolute path in another folder, a relative path that climbs at once, and
// one that climbs after a step down. The path as a whole decides, not the mere presence of "..".
TEST(HyperModel, ModelPathsThatLeaveTheWorkspaceAreRefused)
{
    TempDir outside;
    SWorkspace ws;
    CVocabularyModel model;
    FillModel(model, outside.File("EVIL.cbl").Str(), 0, 1);
    EXPECT_EQ(ws.hm.AddModel(model, CStdPath(outside.File("EVIL.cbl"))), -1);
    EXPECT_NE(ws.hm.GetLastError().Find("outside the workspace"), -1);
    EXPECT_EQ(ws.hm.AddModel(model, CStdPath("..\\..\\EVIL.cbl")), -1);
    // One step down and two up end one level above the workspace, although the path starts with a
    // folder inside it.
    EXPECT_EQ(ws.hm.AddModel(model, CStdPath("a\\..\\..\\EVIL.cbl")), -1);
    EXPECT_EQ(ws.hm.AddModelFile(TORVA_LANGUAGE_COBOL, CStdPath("..\\EVIL.cbl")), -1);
    EXPECT_EQ(ws.hm.GetModelCount(), 0);
    // A step down and up again stays inside.
    EXPECT_EQ(ws.hm.AddModel(model, ws.Source("a/../IN.cbl")), 0);
    EXPECT_EQ(ws.hm.AddModel(model, ws.Source("OK.cbl")), 1);

    // A workspace file naming a path outside is not read.
    ASSERT_TRUE(ws.hm.SaveWorkspace(CStdPath()));
    const std::string file = (ws.dir / "Workspace.hm").string();
    std::string bytes = modeltest::ReadBytes(file);
    const std::string good = String("OK.cbl.mod");
    const size_t at = bytes.find(good);
    // Without this check a changed file format would make the replacement below throw instead of
    // failing with a clear message.
    ASSERT_NE(at, std::string::npos);
    // The length is replaced along with the text, since it grows from 10 to 11 characters. The
    // file stays well formed, so the reader stumbles over the path itself and not over shifted
    // data behind it.
    bytes.replace(at, good.size(), String("..\\EVIL.mod"));
    ASSERT_TRUE(migrix_test::WriteBytes(file, bytes));
    CTorvaHyperModel reader;
    EXPECT_FALSE(reader.OpenWorkspace(ThreeLanguages(), DirPath(ws.dir)));
    EXPECT_NE(reader.GetLastError().Find("outside the workspace"), -1);
    // The other path in the file, IN.cbl.mod, is a proper one, but a refused file registers none
    // of its models.
    EXPECT_EQ(reader.GetModelCount(), 0);
}

TEST(HyperModel, AddModelFileAndSiblingsTakeTheLanguageOfTheirId)
{
    SWorkspace ws;
    EXPECT_EQ(ws.hm.AddModelFile(TORVA_LANGUAGE_SQL, ws.Source("db/T1.sql")), 0);
    // No registered language has this id. The refusal uses up no model id, as the sibling added
    // next still gets 1.
    EXPECT_EQ(ws.hm.AddModelFile(4711, ws.Source("U.cbl")), -1);
    // A sibling takes the folder and the language of the model named, here "db" and SQL from model
    // 0, so only a file name is passed.
    EXPECT_EQ(ws.hm.AddSiblingModel(0, "T2.sql.mod"), 1);
    EXPECT_EQ(ws.hm.GetModelLanguageId(1), TORVA_LANGUAGE_SQL);
    // The extension is appended even to a name that already ends in it; nothing tries to recognise
    // it.
    EXPECT_EQ(ws.hm.GetRelativeModelPath(1).GetPath(), "db\\T2.sql.mod.mod");
    EXPECT_EQ(ws.hm.GetModel(0).GetLanguageIndex(), 2);
    EXPECT_EQ(ws.hm.AddSiblingModel(9, "V.cbl"), -1);
}

// Each model numbers its symbols and values for itself, and the workspace maps these numbers to
// shared ones. Two references to WS-X in different models can thus be compared although their
// local numbers need not agree.
TEST(HyperModel, SymbolAndValueMapsShareGlobalIds)
{
    SWorkspace ws;
    CVocabularyModel a;
    FillModel(a, ws.dir.File("A.cbl").Str(), 0, 2);
    const int ra = a.CreateReference(a.GetRoot(), "WS-X", CVocabularyModel::SYM_REF);
    a.GetSymbolTable().FindOrAddSymbol("only-a", "");
    CVocabularyModel b;
    FillModel(b, ws.dir.File("B.cbl").Str(), 0, 1);
    // Gives b a value that a lacks, so the two value tables do not simply hold the same entries
    // and the maps have something to translate.
    b.CreateValue(b.GetRoot(), "OTHER", CVocabularyModel::SYM_LIT);
    const int rb = b.CreateReference(b.GetRoot(), "WS-X", CVocabularyModel::SYM_REF);
    ASSERT_EQ(ws.hm.AddModel(a, ws.Source("A.cbl")), 0);
    ASSERT_EQ(ws.hm.AddModel(b, ws.Source("B.cbl")), 1);

    EXPECT_TRUE(ws.hm.HasSameGlobalSymbol(0, 1, ra, rb));
    EXPECT_TRUE(ws.hm.HasSameGlobalValue(0, 1, ra, rb));
    // Object 0 of the first model has another symbol than the reference, which shows that the
    // comparison can also fail.
    EXPECT_FALSE(ws.hm.HasSameGlobalSymbol(0, 1, 0, rb));
    const int gRef = ws.hm.GetGlobalSymbolId(0, CVocabularyModel::SYM_REF);
    EXPECT_EQ(ws.hm.GetSymbolTable().GetSymbolText(gRef), "ref");
    EXPECT_EQ(ws.hm.GetLocalSymbolId(1, gRef), CVocabularyModel::SYM_REF);
    const int gOnly = ws.hm.GetSymbolTable().FindSymbol("only-a", "");
    // The symbol is known to the workspace but model 1 does not hold it, so the way back from
    // global to local ends in -1.
    EXPECT_EQ(ws.hm.GetLocalSymbolId(1, gOnly), -1);
    const int gX = ws.hm.GetValueTable().FindValue("WS-X");
    EXPECT_EQ(ws.hm.GetGlobalValueId(1, b.GetValueId(rb)), gX);
    // Both models lead to the single global entry for WS-X, and from there each gets its own local
    // number back.
    EXPECT_EQ(ws.hm.GetLocalValueId(0, gX), a.GetValueId(ra));
    // The bad number stands once in the place of the symbol and once in the place of the model,
    // below and above the valid range.
    for (int bad : {-1, 999})
    {
        EXPECT_EQ(ws.hm.GetGlobalSymbolId(0, bad), -1);
        EXPECT_EQ(ws.hm.GetGlobalValueId(bad, 0), -1);
    }
    // Two objects without translatable symbols count as equal.
    EXPECT_TRUE(ws.hm.HasSameGlobalSymbol(0, 7, 999, 0));
}

TEST(HyperModel, FindWorkspaceFileInItsFourCases)
{
    // A single .hm file is taken whatever its name, Workspace.hm wins over others, several others
    // without it are ambiguous, and with none at all the default name is returned for a file that
    // does not exist yet.
    const struct
    {
        std::vector<std::string> files;
        std::string expected; // empty: no file
    } cases[] = {{{"old.hm"}, "old.hm"},
                 {{"old.hm", "Workspace.hm"}, "Workspace.hm"},
                 {{"a.hm", "b.hm"}, ""},
                 {{"notes.txt"}, "Workspace.hm"}};
    for (const auto& c : cases)
    {
        TempDir dir;
        // The content is no valid workspace, which does not matter: the search goes by the file
        // names.
        for (const std::string& f : c.files)
            migrix_test::WriteBytes(dir / f, "x");
        CTorvaHyperModel hm;
        const CStdPath found = hm.FindWorkspaceFile(DirPath(dir));
        if (c.expected.empty())
        {
            EXPECT_TRUE(found.IsEmpty());
            EXPECT_EQ(hm.GetLastError(), "No non-ambiguous workspace file found.");
        }
        else
        {
            EXPECT_EQ(found.GetPath(), (DirPath(dir) + CStdString(c.expected)).GetPath()) << c.expected;
        }
        // Holds in the ambiguous case as well, so the folder is set even when no file is found.
        EXPECT_EQ(hm.GetWorkspaceDir().GetPath(), DirPath(dir).GetPath());
    }
}

TEST(HyperModel, WorkspaceFileHoldsItsItemsInOrderAndReadsBack)
{
    SWorkspace ws;
    // The names are chosen so that the order of registration differs from the order of the paths
    // without case: "A.jcl.mod" sorts before "b\Y.cbl.mod". The path index in the file must then
    // read 1, 0.
    ASSERT_EQ(ws.Add("b/Y.cbl", 2), 0);
    ASSERT_EQ(ws.Add("A.jcl", 3, 1), 1);
    // Set so that the reader below can show that this mark is not kept in the file.
    ws.hm.SetKeepLoaded(0, true);
    ASSERT_TRUE(ws.hm.SaveWorkspace(CStdPath()));
    const std::string bytes = modeltest::ReadBytes(ws.dir / "Workspace.hm");

    // Every list is written with its count in front, so the two object counts 2 and 3 appear as 2,
    // 2, 3. The two zero bytes need an explicit length, because a string built from the literal
    // alone would end at the first zero.
    const std::string expected = String("TorvaHyperModel") + Int32(20161124) +
                                 Int32(2) + std::string("\0\0", 2) +                    // selected
                                 Int32(2) + Int32(2) + Int32(3) +                       // object counts
                                 Int32(2) + Int32(0) + Int32(2) +                       // offsets
                                 String(DirPath(ws.dir).GetPath().Str()) +              // directory
                                 Int32(2) + Int32(1) + Int32(0) +                       // path index
                                 Int32(2) + String("b\\Y.cbl.mod") + String("A.jcl.mod") +
                                 Int32(2) + Int32(TORVA_LANGUAGE_COBOL) + Int32(TORVA_LANGUAGE_JCL) +
                                 Int32(3) + Int32(TORVA_LANGUAGE_COBOL) + Int32(TORVA_LANGUAGE_JCL) +
                                 Int32(TORVA_LANGUAGE_SQL);
    // The view check below cuts the text at this length, and substr throws when the start lies
    // past the end.
    ASSERT_GE(bytes.size(), expected.size());
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    // The tail: linker view, tables, then the maps.
    const std::string view = modeltest::SavedBytes(*ws.hm.GetLinkerView());
    EXPECT_EQ(bytes.substr(expected.size(), view.size()), view);

    CTorvaHyperModel reader;
    ASSERT_TRUE(reader.OpenWorkspace(ThreeLanguages(), DirPath(ws.dir))) << reader.GetLastError().Str();
    EXPECT_EQ(reader.GetModelCount(), 2);
    EXPECT_FALSE(reader.IsKeptLoaded(0));
    // Opening reads the workspace file alone; the models stay unloaded while their counts, offsets
    // and languages are already known.
    EXPECT_FALSE(reader.IsModelLoaded(0));
    EXPECT_EQ(reader.FindModel(CStdPath("A.jcl.mod"), false), 1);
    EXPECT_EQ(reader.GetObjectOffset(1), 2);
    EXPECT_EQ(reader.GetModelLanguageId(1), TORVA_LANGUAGE_JCL);
    EXPECT_EQ(reader.GetLinkerView()->GetNodeCount(), ws.hm.GetLinkerView()->GetNodeCount());
    EXPECT_EQ(reader.GetGlobalSymbolId(1, 0), ws.hm.GetGlobalSymbolId(1, 0));
    // Saving what was read gives the same bytes again, which also covers the tables and maps that
    // are not spelled out above.
    EXPECT_EQ(modeltest::SavedBytes(reader), modeltest::SavedBytes(ws.hm));
}

TEST(HyperModel, WorkspaceFilesOfAnotherVersionOrLanguageSetAreRefused)
{
    SWorkspace ws;
    ASSERT_EQ(ws.Add("X.cbl", 1, 2), 0);
    ASSERT_TRUE(ws.hm.SaveWorkspace(CStdPath()));
    const std::string file = (ws.dir / "Workspace.hm").string();
    const std::string good = modeltest::ReadBytes(file);

    // The language-layer workspace writes version 20150623.
    std::string other = good;
    // The version follows the name, at 4 + 15 = 19. Only these four bytes change, so the rest of
    // the file cannot be the cause of the refusal.
    other.replace(19, 4, Int32(20150623));
    ASSERT_TRUE(migrix_test::WriteBytes(file, other));
    CTorvaHyperModel reader;
    EXPECT_FALSE(reader.OpenWorkspace(ThreeLanguages(), DirPath(ws.dir)));
    EXPECT_EQ(reader.GetLastError(), "Wrong version 20150623 (expected 20161124)!");

    // A cut file fails cleanly and leaves no model behind.
    ASSERT_TRUE(migrix_test::WriteBytes(file, good.substr(0, good.size() - 3)));
    // The file ends three bytes early, so the reader gets far into it before it fails and has to
    // take back the model it had read by then.
    EXPECT_FALSE(reader.OpenWorkspace(ThreeLanguages(), DirPath(ws.dir)));
    EXPECT_EQ(reader.GetModelCount(), 0);

    // A manager without the model's language (SQL).
    ASSERT_TRUE(migrix_test::WriteBytes(file, good));
    CTorvaLanguageMgr cobolOnly;
    cobolOnly.Add(CVocabularyLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));
    // Here the file itself is whole and the model gets registered before the languages are
    // compared. Unlike after the cut file, the reader therefore holds a model, and the call
    // further down returns true without reading.
    EXPECT_FALSE(reader.OpenWorkspace(cobolOnly, DirPath(ws.dir)));
    EXPECT_EQ(reader.GetLastError(), "Language manager does not match hypermodel!");
    EXPECT_FALSE(reader.MatchesLanguageMgr(cobolOnly));
    // A workspace with models is not read again.
    EXPECT_TRUE(reader.OpenWorkspace(cobolOnly, DirPath(ws.dir)));
    EXPECT_EQ(reader.GetModelCount(), 1);
}

// A workspace that was never initialised has no linker view. Saving checks this before the first
// byte goes out, so the file stays empty and no half-written header remains.
TEST(HyperModel, SaveWithoutLinkerViewWritesNoBody)
{
    CTorvaHyperModel hm;
    TempDir dir;
    CStdSerializer out;
    ASSERT_TRUE(out.Open(dir.File("w.hm"), true));
    EXPECT_FALSE(hm.Save(out));
    // Closed before reading, so that bytes still held in a buffer would be seen too.
    out.Close();
    EXPECT_TRUE(modeltest::ReadBytes(dir / "w.hm").empty());
}

namespace {

// A derived view whose nodes and view carry fields of their own.
class CTaggedNode : public CTorvaNode
{
public:
    int tag = 0;
    CTorvaNode* Clone() const override { return new CTaggedNode(*this); }
    // The base part is copied first. The cast then lets a plain node be the source, in which case
    // the tag keeps its value.
    void CopyNode(const CTorvaNode& other) override
    {
        CTorvaNode::CopyNode(other);
        if (const auto* p = dynamic_cast<const CTaggedNode*>(&other))
            tag = p->tag;
    }
};

class CTaggedView : public CTorvaLinkerView
{
public:
    int label = 0;
    CTaggedView() = default;
    // While the base constructor runs, virtual calls do not reach the overrides of this class, so
    // NewNode cannot supply tagged nodes there. The test copies a view this way to check that the
    // nodes keep their class all the same.
    CTaggedView(const CTaggedView& other) : CTorvaLinkerView(other), label(other.label) {}
    CTorvaNode* NewNode() const override { return new CTaggedNode(); }
    CTorvaLinkerView* Clone() const override { return new CTaggedView(*this); }
    void Assign(const CTorvaLinkerView& other) override
    {
        CTorvaLinkerView::Assign(other);
        if (const auto* p = dynamic_cast<const CTaggedView*>(&other))
            label = p->label;
    }
};

class CTaggedWorkspace : public CTorvaHyperModel
{
public:
    // The workspace gets its view from here, which is what allows the test to cast it to the
    // derived class.
    CTorvaLinkerView* NewLinkerView() const override { return new CTaggedView(); }
};

} // namespace

TEST(HyperModel, CopiesKeepDerivedViewsWholeAndLeaveModelsBehind)
{
    TempDir dir;
    CTaggedWorkspace hm;
    hm.InitWorkspace(DirPath(dir));
    hm.SetLanguageMgr(ThreeLanguages());
    CVocabularyModel model;
    FillModel(model, dir.File("X.cbl").Str(), 0, 2);
    model.CreateReference(model.GetRoot(), "A", CVocabularyModel::SYM_REF);
    ASSERT_EQ(hm.AddModel(model, CStdPath(dir.File("X.cbl"))), 0);
    auto& view = static_cast<CTaggedView&>(*hm.GetLinkerView());
    view.label = 7;
    // Node 1 is used next, so there must be at least two.
    ASSERT_GT(view.GetNodeCount(), 1);
    static_cast<CTaggedNode&>(view.GetNode(1)).tag = 42;

    // The list of workspaces is shared by the whole program and may hold others, so the test
    // compares with its size at this point and not with fixed numbers.
    const int listed = CTorvaHyperModel::s_aphm.GetSize();
    {
        CTaggedWorkspace copy;
        // Assigned after construction, so the copy has already entered itself in the list; the
        // assignment must not enter it twice or copy the place of the original.
        copy = hm;
        EXPECT_EQ(CTorvaHyperModel::s_aphm.GetSize(), listed + 1);
        EXPECT_EQ(CTorvaHyperModel::s_aphm[listed], &copy);
        auto* copied = dynamic_cast<CTaggedView*>(copy.GetLinkerView());
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->label, 7);
        auto* node = dynamic_cast<CTaggedNode*>(&copied->GetNode(1));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->tag, 42);
        EXPECT_EQ(copy.GetModelCount(), 1);
        // The copy knows the model, with its count and path, but has not loaded it. The original
        // keeps its loaded model.
        EXPECT_FALSE(copy.IsModelLoaded(0));
        EXPECT_TRUE(hm.IsModelLoaded(0));

        // The view's own copy constructor keeps the node class too.
        CTaggedView direct(view);
        EXPECT_NE(dynamic_cast<CTaggedNode*>(&direct.GetNode(1)), nullptr);
        EXPECT_EQ(static_cast<CTaggedNode&>(direct.GetNode(1)).tag, 42);
        // Clone hands over a new object that the caller must delete.
        std::unique_ptr<CTorvaLinkerView> cloned(view.Clone());
        EXPECT_EQ(static_cast<CTaggedView&>(*cloned).label, 7);
    }
    // Leaving the block destroyed the copy, which took itself off the list; a pointer left there
    // would dangle.
    EXPECT_EQ(CTorvaHyperModel::s_aphm.GetSize(), listed);
}
