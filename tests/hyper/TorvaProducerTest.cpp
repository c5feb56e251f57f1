// The producer base and the hyper loader.
#include "HyperTestUtil.h"

#include "model/hyper/TorvaHyperLoader.h"
#include "model/hyper/TorvaLoader.h"
#include "model/hyper/TorvaProducer.h"

#include <filesystem>

using namespace hypertest;
using modeltest::CTestStore;
using M = CVocabularyModel;

namespace {

// Writes "<symbol> <id>" per object and "COPY <file>" for a nested include.
class CLineProducer : public CTorvaProducer
{
public:
    // Builds the text depth first: the object's own line, then its children in order. A child that
    // came from another include is left out together with its subtree, because that text belongs
    // in the include's own file.
    CStdString ProduceObject(int id) override
    {
        CStdString text = CStdString::StdFormat("%s %d\n", m_pModel->GetSymbolText(id).GetString(), id);
        for (int sub : m_pModel->GetObjectConst(id).GetSubObjects())
        {
            if (!IsFromSeparateInclude(sub))
                text += ProduceObject(sub);
        }
        return text;
    }
    CStdString ProduceIncludeReference(int, int firstChild) override
    {
        return "COPY " + m_pModel->GetIncludeTree().GetNodeFileName(firstChild) + "\n";
    }
};

// main.cbl: program [ para A, para B (from C1.cpy), para C ]
struct SIncludedModel
{
    TempDir dir;
    M model;
    // The tests rely on ids being given out in creation order: program 0, a 1, b 2 and c 3. The
    // expected file texts spell these numbers out, so an object created in between would shift
    // them.
    int program, a, b, c, copyNode;

    explicit SIncludedModel(const char* copybook = "C1.cpy")
    {
        model.Init(dir.File("main.cbl"));
        program = model.CreateScope(-1, M::SYM_PROGRAM);
        a = model.CreateDefinition(program, M::SYM_PARA);
        b = model.CreateDefinition(program, M::SYM_PARA);
        c = model.CreateDefinition(program, M::SYM_PARA);
        CTorvaIncludeTree& tree = model.GetIncludeTree();
        tree.InitRoot(DirPath(dir), CStdPath(dir.File("main.cbl")));
        copyNode = tree.AddIncludeNode(tree.GetRoot(), tree.AddFile(CStdPath(copybook), false), 10, 5);
        // The link between nodes and objects runs both ways: a node names its first object in
        // idObj, and the object names its node. Both sides must agree, or ProduceModel fails, as
        // the test with idObj set to s.a shows.
        tree.GetIncludeNode(tree.GetRoot())->idObj = program;
        tree.GetIncludeNode(copyNode)->idObj = b;
        for (int id : {program, a, c})
            model.GetObject(id).SetIncludeTreeNode(tree.GetRoot());
        model.GetObject(b).SetIncludeTreeNode(copyNode);
    }
};

} // namespace

TEST(Producer, OneFilePerIncludeNodeAndTheListOfProducedCopybooks)
{
    CTestStore store;
    SIncludedModel s;
    CLineProducer producer;
    // Has to come before ProduceAll, so that the list is there when C1.cpy is produced. The list
    // then holds a header and one row with the copybook and the file that includes it.
    ASSERT_TRUE(producer.InitProducedCopybooks(DirPath(s.dir)));
    ASSERT_TRUE(producer.ProduceAll(s.model));
    EXPECT_EQ(modeltest::ReadBytes(s.dir / "main.cbl"), "program 0\npara 1\npara 3\n");
    EXPECT_EQ(modeltest::ReadBytes(s.dir / "C1.cpy"), "para 2\n");
    EXPECT_EQ(modeltest::ReadBytes(s.dir / "Produced-copybooks.csv"), "Copybook;Source\nC1.cpy;main.cbl\n");
    EXPECT_EQ(store.GetMessageCount(), 0);

    // An include node without objects gives the empty include's text.
    s.model.GetIncludeTree().GetIncludeNode(s.copyNode)->idObj = -1;
    // Removing the file that ProduceAll left proves that the next call creates it again, even
    // though there is no text to write.
    std::filesystem::remove(s.dir / "C1.cpy");
    ASSERT_TRUE(producer.ProduceModel(s.model, s.copyNode));
    EXPECT_TRUE(std::filesystem::exists(s.dir / "C1.cpy"));
    EXPECT_EQ(modeltest::ReadBytes(s.dir / "C1.cpy"), "");

    // A model without registered files produces nothing.
    M empty;
    EXPECT_FALSE(producer.ProduceAll(empty));
}

// A copybook that begins inside one object and ends inside another (the
// end of one division and the start of the next) is written whole.
TEST(Producer, ACopybookEndingAtAnotherLevelIsWrittenWhole)
{
    CTestStore store;
    TempDir dir;
    M model;
    model.Init(dir.File("main.cbl"));
    const int program = model.CreateScope(-1, M::SYM_PROGRAM);
    const int first = model.CreateDefinition(program, M::SYM_PARA);
    // The copybook's two objects sit at different depths: inside (2) is a child of first, next (3)
    // a child of program. A walk of inside's subtree alone would give "para 2" and lose "para 3".
    const int inside = model.CreateDefinition(first, M::SYM_PARA);
    const int next = model.CreateDefinition(program, M::SYM_PARA);
    CTorvaIncludeTree& tree = model.GetIncludeTree();
    tree.InitRoot(DirPath(dir), CStdPath(dir.File("main.cbl")));
    const int copyNode = tree.AddIncludeNode(tree.GetRoot(), tree.AddFile(CStdPath("C1.cpy"), false), 10, 5);
    tree.GetIncludeNode(tree.GetRoot())->idObj = program;
    tree.GetIncludeNode(copyNode)->idObj = inside;
    for (int id : {program, first})
        model.GetObject(id).SetIncludeTreeNode(tree.GetRoot());
    for (int id : {inside, next})
        model.GetObject(id).SetIncludeTreeNode(copyNode);
    CLineProducer producer;
    ASSERT_TRUE(producer.ProduceAll(model));
    EXPECT_EQ(modeltest::ReadBytes(dir / "C1.cpy"), "para 2\npara 3\n");
    // The copybook's objects are left out at two points of the walk: 2 below first and 3 below
    // program.
    EXPECT_EQ(modeltest::ReadBytes(dir / "main.cbl"), "program 0\npara 1\n");
}

// Given an output folder, the producer writes below it what it would write
// below the folder the sources came from, and leaves the sources alone.
TEST(Producer, WithAnOutputFolderNoSourceIsWrittenOver)
{
    CTestStore store;
    // The backslash in the include's name counts as a folder separator, so the file is expected in
    // the sub-folder copy of the output folder.
    SIncludedModel s("copy\\C1.cpy");
    // The sources get a text the producer would not write, so an overwritten file would show up in
    // the last two checks.
    ASSERT_TRUE(migrix_test::WriteBytes(s.dir / "main.cbl", "ORIGINAL\n"));
    ASSERT_TRUE(migrix_test::WriteBytes(s.dir / "copy" / "C1.cpy", "ORIGINAL\n"));
    TempDir out;
    CLineProducer producer;
    producer.SetOutputDir(DirPath(out));
    ASSERT_TRUE(producer.ProduceAll(s.model));
    EXPECT_EQ(modeltest::ReadBytes(out / "main.cbl"), "program 0\npara 1\npara 3\n");
    EXPECT_EQ(modeltest::ReadBytes(out / "copy" / "C1.cpy"), "para 2\n");
    EXPECT_EQ(modeltest::ReadBytes(s.dir / "main.cbl"), "ORIGINAL\n");
    EXPECT_EQ(modeltest::ReadBytes(s.dir / "copy" / "C1.cpy"), "ORIGINAL\n");
}

// The names leave the folder in different ways: straight up, up again after entering a sub-folder,
// from the root, and by a drive letter. Refusal means a false result, one warning and no file.
TEST(Producer, CopybookPathsThatLeaveTheOutputFolderAreRefused)
{
    for (const char* name : {"..\\evil.cpy", "sub\\..\\..\\evil.cpy", "\\abs\\evil.cpy", "D:evil.cpy"})
    {
        // A new store for each name keeps the warning count at 1 instead of letting it add up over
        // the loop.
        CTestStore store;
        SIncludedModel s(name);
        CLineProducer producer;
        EXPECT_FALSE(producer.ProduceModel(s.model, s.copyNode)) << name;
        EXPECT_EQ(store.GetLevelCount(STDMSG_WARNING), 1) << name;
        // The first two names would both land here: "sub\..\..\evil.cpy" enters sub, returns to
        // the folder and then goes up to its parent.
        EXPECT_FALSE(std::filesystem::exists(s.dir.Path() + "/../evil.cpy")) << name;
        EXPECT_FALSE(std::filesystem::exists("/abs/evil.cpy")) << name;
    }
    // A sub-folder inside is fine.
    CTestStore store;
    SIncludedModel s("copy\\C2.cpy");
    CLineProducer producer;
    EXPECT_TRUE(producer.ProduceModel(s.model, s.copyNode));
    EXPECT_TRUE(std::filesystem::exists(s.dir / "copy" / "C2.cpy"));
}

TEST(Producer, AnIncludeWhoseFirstObjectBelongsElsewhereIsAnError)
{
    CTestStore store;
    SIncludedModel s;
    // Object a names the root's include node as its own, so the copy node now has a first object
    // that does not point back to it. The producer must report this once and leave no file behind.
    s.model.GetIncludeTree().GetIncludeNode(s.copyNode)->idObj = s.a;
    CLineProducer producer;
    EXPECT_FALSE(producer.ProduceModel(s.model, s.copyNode));
    CStdRunTimeMessageArray messages;
    store.GetMessages(0, messages, true);
    ASSERT_EQ(messages.GetSize(), 1);
    EXPECT_NE(messages[0].GetText().Find("include node error!"), -1);
    EXPECT_FALSE(std::filesystem::exists(s.dir / "C1.cpy"));
}

TEST(Producer, BannerTakesTheDescriptionAsText)
{
    CTorvaProducer producer;
    // Description and tool hold printf conversions that have no arguments. Read as a format, "%d",
    // "%s" and "%n" would fetch values that were never passed; the expected text has them copied
    // as they are.
    const CStdString plain = producer.Banner("Copy 100%d of %s", "tool %n", false, false);
    EXPECT_EQ(plain, "Generated by Hollowbrook Technology GmbH, Germany. Copy 100%d of %sTool: tool %n");
    // With both flags set the banner has a date and is in capitals, the caller's text included:
    // "t1" comes out as "T1", and "Job" is no longer found in mixed case.
    const CStdString upper = producer.Banner("Job x", "t1", true, true);
    EXPECT_EQ(upper.Find("Date: "), -1);
    EXPECT_NE(upper.Find("DATE: "), -1);
    EXPECT_NE(upper.Find("TOOL: T1"), -1);
    EXPECT_EQ(upper.Find("Job"), -1);
}

TEST(Producer, IndentAndTidyLines)
{
    CTorvaProducer producer;
    // One level is three blanks. An empty line in the middle is indented too, a last piece made of
    // blanks is dropped (second case), and a missing final newline is not added (third case).
    const struct
    {
        const char* text;
        int level;
        const char* expected;
    } cases[] = {{"a\nb\n", 1, "   a\n   b\n"},
                 {"a\n\nb\n  ", 1, "   a\n   \n   b\n"},
                 {"a\nb", 2, "      a\n      b"},
                 {"a\n", 0, "a\n"},
                 {"", 3, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(producer.IndentLines(c.text, c.level), c.expected) << c.text;
    // Blanks and tabs at line ends go, and so do the empty lines at the end of the text, while the
    // leading blank before b stays.
    EXPECT_EQ(CTorvaProducer::TidyLines("a  \n b\t\n  \n\n"), "a\n b\n");
    EXPECT_EQ(CTorvaProducer::TidyLines(""), "");
    CTorvaLanguage language(TORVA_LANGUAGE_COBOL, "Cobol", -1);
    CTorvaProducer* made = language.CreateProducer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetIndent(), 3);
    // A producer made by a language is handed back to that language for deletion, which also
    // accepts null.
    language.DeleteProducer(made);
    language.DeleteProducer(nullptr);
}

namespace {

// The loaders are deleted while the test still needs the numbers, so both counts live outside the
// objects. They are shared state and must be reset before counting starts.
int g_nInit = 0;
int g_nDeleted = 0;

class CCountingLoader : public CTorvaLoader
{
public:
    ~CCountingLoader() override { ++g_nDeleted; }
    // The override replaces the base method, so it has to pass the call on itself before it
    // counts.
    void Init(CTorvaHyperLoader* p) override
    {
        CTorvaLoader::Init(p);
        ++g_nInit;
    }
};

class CLoaderLanguage : public CVocabularyLanguage
{
public:
    CLoaderLanguage(int id, const char* name) : CVocabularyLanguage(id, name) {}
    // Must return the derived type: a copy of the base type would lose CreateLoader, and no
    // CCountingLoader would be made.
    CTorvaLanguage* Clone() const override { return new CLoaderLanguage(*this); }
    CTorvaLoader* CreateLoader() const override { return new CCountingLoader(); }
};

} // namespace

TEST(HyperLoader, OneLoaderPerLanguageAndOnlyThoseWithModelsActive)
{
    TempDir dir;
    CTorvaHyperModel hm;
    hm.InitWorkspace(DirPath(dir));
    CTorvaLanguageMgr mgr;
    mgr.Add(CLoaderLanguage(TORVA_LANGUAGE_COBOL, "Cobol"));
    mgr.Add(CLoaderLanguage(TORVA_LANGUAGE_JCL, "Jcl"));
    mgr.Add(CLoaderLanguage(TORVA_LANGUAGE_SQL, "Sql"));
    hm.SetLanguageMgr(mgr);
    for (const char* name : {"A.cbl", "B.cbl"})
    {
        M m;
        FillModel(m, dir.File(name).Str(), 0, 1);
        ASSERT_GE(hm.AddModel(m, CStdPath(dir.File(name))), 0);
    }
    g_nInit = g_nDeleted = 0;
    {
        CTorvaHyperLoader loader;
        loader.CreateLoaders();
        // Without a hyper model there are no languages to ask for loaders, so the call leaves the
        // list empty.
        EXPECT_EQ(loader.GetLoaderCount(), 0);
        loader.SetHyperModel(&hm);
        loader.CreateLoaders();
        ASSERT_EQ(loader.GetLoaderCount(), 3);
        EXPECT_TRUE(loader.GetLoader(0)->IsActive());
        EXPECT_FALSE(loader.GetLoader(1)->IsActive());
        EXPECT_FALSE(loader.GetLoader(2)->IsActive());
        // Three loaders exist, but Init ran for just the one whose language has models.
        EXPECT_EQ(g_nInit, 1);
        // An inactive loader reports success even without a model, so a caller can run it like an
        // active one.
        EXPECT_TRUE(loader.GetLoader(1)->LoadModel(nullptr));
        EXPECT_TRUE(loader.GetLoader(1)->Finish());

        // The copy gets three loaders of its own, and the deletion counts prove it: 3 when loader
        // creates again, 6 when it is bound again, 9 when copy is assigned.
        CTorvaHyperLoader copy(loader);
        EXPECT_EQ(copy.GetHyperModel(), &hm);
        ASSERT_EQ(copy.GetLoaderCount(), 3);
        EXPECT_TRUE(copy.GetLoader(0)->IsActive());
        EXPECT_FALSE(copy.GetLoader(2)->IsActive());
        // Creating again releases the loaders held before.
        loader.CreateLoaders();
        EXPECT_EQ(g_nDeleted, 3);
        // Rebinding deletes them first.
        loader.SetHyperModel(&hm);
        // Rebinding empties the list even for the same hyper model, so CreateLoaders has to be
        // called again before the loaders can be used.
        EXPECT_EQ(loader.GetLoaderCount(), 0);
        EXPECT_EQ(g_nDeleted, 6);
        // Assigning from a loader without workspace leaves it empty.
        CTorvaHyperLoader none;
        copy = none;
        EXPECT_EQ(copy.GetHyperModel(), nullptr);
        EXPECT_EQ(copy.GetLoaderCount(), 0);
        EXPECT_EQ(g_nDeleted, 9);
    }
}

#include "model/hyper/TorvaLinkGroups.h"
#include "model/kernel/TorvaLinkMatrix.h"

TEST(LinkGroups, GroupsFromAFileLetTheirModelsSeeEachOther)
{
    SWorkspace ws;
    ASSERT_EQ(ws.Add("A.cbl", 1), 0);
    ASSERT_EQ(ws.Add("B.cbl", 1), 1);
    ASSERT_EQ(ws.Add("sub/C.cbl", 1), 2);
    ASSERT_EQ(ws.Add("a.jcl", 1, 1), 3); // same base name as A.cbl: the later id wins
    // The key is the file name in lower case without folder and extension: "sub/C.cbl" is found as
    // "c".
    CTorvaLinkGroups::CTitleIndex index;
    CTorvaLinkGroups::BuildTitleIndex(ws.hm, index);
    EXPECT_EQ(index.at("a"), 3);
    EXPECT_EQ(index.at("c"), 2);

    // This puts models 3 and 1 into g1 and model 2 into g2. The third column and the unknown title
    // are passed over without an error, and case does not matter, as "b" finds B.cbl.
    migrix_test::WriteBytes(ws.dir / "groups.csv", "g1;A;x\ng1;b\ng2;C\ng2;missing\n");
    CTorvaLinkMatrix matrix;
    EXPECT_EQ(CTorvaLinkGroups::LoadGroups(matrix, ws.hm, CStdPath(ws.dir.File("groups.csv"))), "");
    ASSERT_EQ(matrix.GetModelCount(), 4);
    // Links hold in both directions, and a group member also sees itself. Model 0 is not even
    // linked to itself, because the title "A" leads to model 3.
    const struct
    {
        int row, column;
        bool linked;
    } cases[] = {{3, 1, true},  {1, 3, true},  {3, 3, true},  {1, 1, true}, {2, 2, true},
                 {0, 0, false}, {0, 1, false}, {1, 2, false}, {2, 3, false}};
    for (const auto& c : cases)
        EXPECT_EQ(matrix.Get(c.row, c.column), c.linked) << c.row << "," << c.column;

    // An unreadable file: the reading error, every flag false.
    const CStdString error = CTorvaLinkGroups::LoadGroups(matrix, ws.hm, CStdPath(ws.dir.File("none.csv")));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(matrix.GetModelCount(), 4);
    EXPECT_FALSE(matrix.Get(3, 1));
}
