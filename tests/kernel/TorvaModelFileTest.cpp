// Model files: the body round trip, refused headers, every truncation and
// crafted ids that point outside the model.
#include "ParseTreeTestUtil.h"

#include "tests/common/FileTestUtil.h"

#include "base/StdStream.h"
#include "model/kernel/TorvaModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using buildtest::CFixedModel;
using buildtest::CTreeBuilder;
using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

namespace {

// A model whose test code may also set what the model keeps to itself.
class CCraftModel : public CFixedModel
{
public:
    // Writes the root id straight into the inherited member with no check of its own, so a case
    // can save a model whose root does not exist.
    void SetRootId(int id) { m_idRoot = id; }
};

// A model class that writes another identity into its header.
class CIdentityModel : public CFixedModel
{
public:
    // Keeps the pointer and does not copy the text, so the name must outlive the model; the tests
    // here pass string literals, which do.
    CIdentityModel(const char* name, int version) : m_name(name), m_version(version) {}
    SStdObjectIdentity GetIdentity() const override { return {m_name, m_version}; }

private:
    const char* m_name;
    int m_version;
};

// Puts something into each part the tests compare: tree, model text, include tree with a property,
// index map path, own model id and a freed slot. The order counts: the include tree needs the
// objects, the property needs the tree's root node, and the deletion comes last to take the
// highest id of the finished model.
void BuildSample(CTorvaModel& model)
{
    CTreeBuilder b;
    const int root = b.Node("#program:");
    b.Leaf("PROGA", b.Node("name=!", root));
    b.Leaf("<cobol>", b.Node("<language>", root));
    b.Leaf("WS-A", b.Node("name=!", b.Node("#var", root)));
    const int stat = b.Node("stat", root);
    b.Leaf("WS-A", b.Node("var&", stat));
    b.Leaf("'x\\y'", b.Node("lit=", stat));
    b.Leaf("gone", b.Node("field", root));
    b.Finish();
    model.CreateFromParser(b.tree, 12, CStdString(), true);
    model.SetModelText("sample");
    model.BuildIncludeTree(CStdPath("C:\\src\\", true));
    // Set only after the include tree is built, so the build above ran without this path and
    // needed no map file on disk.
    model.SetIndexMapPath(CStdPath("C:\\maps\\prog.ixm"));
    model.SetIncludeNodeProperty(model.GetIncludeTree().GetRoot(), "kind", "main");
    model.SetModelId(3);
    // A deleted slot stays in the file and its id in the free list.
    model.DeleteObject(model.GetObjectCount() - 1);
}

// Holds for an emptied model and for one never filled. The parts are checked one by one because a
// load that stops midway could leave just some of them behind.
void ExpectCleared(const CTorvaModel& model)
{
    EXPECT_EQ(model.GetObjectCount(), 0);
    EXPECT_EQ(model.GetRoot(), -1);
    EXPECT_EQ(model.GetSymbolTable().GetCount(), 0);
    EXPECT_EQ(model.GetValueTable().GetCount(), 0);
    EXPECT_EQ(model.GetTokenStream().GetCount(), 0);
    EXPECT_TRUE(model.GetSourcePath().IsEmpty());
}

class ModelFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.IsValid()); }

    // Reports a failed save with the serializer's message and returns the result as well. ASSERT
    // macros cannot be used in a function that returns a value, so callers wrap the call in
    // ASSERT_TRUE.
    bool SaveModel(CTorvaModel& model, const std::string& path)
    {
        CStdSerializer stream;
        const bool ok = stream.Save(model, path.c_str());
        EXPECT_TRUE(ok) << stream.GetError().GetString();
        return ok;
    }

    // The sample model, changed by the case's craft, is written as it stands
    // and refused as it loads, with nothing of it left in the model.
    void ExpectCraftedModelRefused(const std::function<void(CCraftModel&)>& craft)
    {
        CCraftModel model;
        BuildSample(model);
        craft(model);
        const std::string path = dir / "craft.mod";
        ASSERT_TRUE(SaveModel(model, path));
        CFixedModel loaded;
        CStdSerializer stream;
        EXPECT_FALSE(stream.Load(loaded, path.c_str()));
        // Find gives the position of the text, so 0 means the message starts with it. That shows
        // the body was refused and not the header, whose errors begin with "Wrong".
        EXPECT_EQ(stream.GetError().Find("Invalid model data: "), 0) << stream.GetError().GetString();
        ExpectCleared(loaded);
    }

    TempDir dir;
};

} // namespace

TEST_F(ModelFileTest, RoundTripKeepsTheWholeBody)
{
    CFixedModel model;
    BuildSample(model);
    // Without a free id in the sample, the byte comparison below would say nothing about saving
    // the free list.
    ASSERT_FALSE(model.GetFreeObjectIds().IsEmpty());
    const std::string first = dir / "a.mod";
    ASSERT_TRUE(SaveModel(model, first));

    CFixedModel loaded;
    CStdSerializer stream;
    ASSERT_TRUE(stream.Load(loaded, first.c_str())) << stream.GetError().GetString();
    EXPECT_EQ(loaded.GetModelId(), 3);
    EXPECT_EQ(loaded.GetLanguageIndex(), 12);
    EXPECT_EQ(loaded.GetModelText(), model.GetModelText());
    EXPECT_EQ(loaded.GetIndexMapPath().GetPath(), model.GetIndexMapPath().GetPath());
    EXPECT_EQ(loaded.GetObjectCount(), model.GetObjectCount());
    EXPECT_EQ(loaded.GetLinkedObject(5), model.GetLinkedObject(5));
    EXPECT_EQ(loaded.GetValueText(6), model.GetValueText(6));
    CStdString before, after;
    model.DumpTree(before, -1, -1);
    loaded.DumpTree(after, -1, -1);
    EXPECT_EQ(after, before);
    // Compared with what the original reports, not with a fixed result, so loading may neither add
    // nor hide a finding.
    EXPECT_EQ(loaded.CheckConsistency(-1), model.CheckConsistency(-1));

    // Saving the loaded model writes the same bytes again.
    const std::string second = dir / "b.mod";
    ASSERT_TRUE(SaveModel(loaded, second));
    // Equal bytes cover whatever is written to the file but has no check of its own above.
    EXPECT_EQ(ReadBytes(second), ReadBytes(first));

    // An empty model loads back empty.
    CFixedModel empty;
    empty.Clear();
    ASSERT_TRUE(SaveModel(empty, dir / "e.mod"));
    CFixedModel back;
    ASSERT_TRUE(stream.Load(back, (dir / "e.mod").c_str())) << stream.GetError().GetString();
    ExpectCleared(back);
}

TEST_F(ModelFileTest, EveryTruncationIsRefusedAndLeavesNothing)
{
    CFixedModel model;
    BuildSample(model);
    const std::string path = dir / "full.mod";
    ASSERT_TRUE(SaveModel(model, path));
    const std::vector<char> bytes = ReadBytes<std::vector<char>>(path);
    ASSERT_GT(bytes.size(), 100u);
    const std::string cut = dir / "cut.mod";
    // The header: int32 length, "TorvaModel", int32 version.
    const size_t header = 4 + 10 + 4;
    // n stops one short of the full size, because the whole file is valid and would load.
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        WriteBytes(cut, bytes, n);
        // Every few lengths the model starts out full, in between empty.
        CFixedModel loaded;
        // Below 18 bytes the model is filled each time, as only a full model can show that a
        // refused header left it alone. From there on only multiples of 16 fill it: at 32 bytes it
        // starts full, at 33 empty.
        if (n < header || n % 16 == 0)
            BuildSample(loaded);
        const int before = loaded.GetObjectCount();
        CStdSerializer stream;
        EXPECT_FALSE(stream.Load(loaded, cut.c_str())) << n;
        EXPECT_FALSE(stream.GetError().IsEmpty()) << n;
        // A refused header leaves the model alone; a body that ends early
        // leaves nothing of the earlier model or of the file.
        const bool untouched = n < header && loaded.GetObjectCount() == before;
        // With n == 18 the header is whole and the body missing. That already counts as a body
        // that ends early: untouched is false there, so only a cleared model passes.
        const bool cleared =
            loaded.GetObjectCount() == 0 && loaded.GetRoot() == -1 && loaded.GetSymbolTable().GetCount() == 0;
        if (!untouched && !cleared)
        {
            ADD_FAILURE() << "half-loaded model at " << n << " bytes";
            break;
        }
        if (n >= header && !cleared)
        {
            ADD_FAILURE() << "model not cleared at " << n << " bytes";
            break;
        }
    }
}

TEST_F(ModelFileTest, ForeignOrOtherVersionHeaderIsRefused)
{
    // Takes the real version, so the name is the only thing that can cause the refusal.
    CIdentityModel lang("LangModel", CTorvaModel::IDENTITY_VERSION);
    BuildSample(lang);
    ASSERT_TRUE(SaveModel(lang, dir / "lang.mod"));
    CFixedModel loaded;
    CStdSerializer stream;
    EXPECT_FALSE(stream.Load(loaded, (dir / "lang.mod").c_str()));
    EXPECT_EQ(stream.GetError(), "Wrong object 'LangModel' (expected 'TorvaModel')!");
    ExpectCleared(loaded);

    // The right name with a version one higher than expected: the name check passes and the
    // version check has to refuse the file.
    CIdentityModel newer("TorvaModel", 20110118);
    BuildSample(newer);
    ASSERT_TRUE(SaveModel(newer, dir / "newer.mod"));
    CStdSerializer stream2;
    EXPECT_FALSE(stream2.Load(loaded, (dir / "newer.mod").c_str()));
    EXPECT_EQ(stream2.GetError(), "Wrong version 20110118 (expected 20110117)!");
}

// Sub-object lists that are not a tree would send every walk down the
// model (a dump, a search) round for ever: such a file is refused.
TEST_F(ModelFileTest, SubObjectListsThatAreNotATreeAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(CCraftModel&)> craft;
    };
    // InsertSubObjectId takes the position first, then the id. In the second case object 0 holds 1
    // and 1 holds 0, which closes a circle; in the last one the first child of object 0 stands in
    // its list twice. All these ids exist, so a range check alone would let them through.
    const Case cases[] = {
        {"an object holding itself", [](CCraftModel& m) { m.GetObject(1).InsertSubObjectId(0, 1); }},
        {"an object holding the root above it", [](CCraftModel& m) { m.GetObject(1).InsertSubObjectId(0, 0); }},
        {"an object held twice",
         [](CCraftModel& m) { m.GetObject(0).InsertSubObjectId(0, m.GetObject(0).GetSubObjects()[0]); }},
    };
    CCraftModel sample;
    BuildSample(sample);
    // The crafts count on object 1 being a direct child of object 0; should the sample change
    // shape, the test stops here.
    ASSERT_EQ(sample.GetParent(1), 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectCraftedModelRefused(c.craft);
    }
}

TEST_F(ModelFileTest, IdsPointingOutsideTheModelAreRefused)
{
    // Has to stay above the ids and counts of the sample, or a case would describe a valid model
    // and fail.
    const int bad = 999;
    struct Case
    {
        const char* what;
        std::function<void(CCraftModel&)> craft;
    };
    // Each craft spoils one thing, so a refusal has one possible cause. BuildSample sets the model
    // id to 3, so a link naming model 3 points into the sample itself and is checked like one with
    // -1. Free id 1 is in range, but its object is in use.
    const Case cases[] = {
        {"root", [&](CCraftModel& m) { m.SetRootId(bad); }},
        {"parent", [&](CCraftModel& m) { m.GetObject(1).SetParentId(bad); }},
        {"sub-object", [&](CCraftModel& m) { m.GetObject(0).InsertSubObjectId(0, bad); }},
        {"identifier", [&](CCraftModel& m) { m.GetObject(0).SetIdentifierId(bad); }},
        {"symbol", [&](CCraftModel& m) { m.GetObject(1).SetSymbolId(bad); }},
        {"value", [&](CCraftModel& m) { m.GetObject(1).SetValueId(bad); }},
        {"token", [&](CCraftModel& m) { m.GetObject(1).SetTokenRange(0, bad); }},
        {"include node", [&](CCraftModel& m) { m.GetObject(1).SetIncludeTreeNode(bad); }},
        {"uplink", [&](CCraftModel& m) { m.GetObject(1).SetUplink(CTorvaHyperLink(-1, bad, 0)); }},
        {"uplink of own id", [&](CCraftModel& m) { m.GetObject(1).SetUplink(CTorvaHyperLink(3, bad, 0)); }},
        {"downlink",
         [&](CCraftModel& m) {
             CStdArray<CTorvaHyperLink> links;
             links.Add(CTorvaHyperLink(-1, bad, 0));
             m.GetObject(2).SetDownlinks(links);
         }},
        {"free id of a used object", [&](CCraftModel& m) { m.AddFreeObjectId(1); }},
        {"free id outside", [&](CCraftModel& m) { m.AddFreeObjectId(bad); }},
        {"symbol user", [&](CCraftModel& m) { m.GetSymbolTable().GetSymbol(0).aiUsers.Add(bad); }},
        {"value user", [&](CCraftModel& m) { m.GetValueTable().GetValue(0).aiUsers.Add(bad); }},
        {"include node object",
         [&](CCraftModel& m) { m.GetIncludeTree().GetIncludeNode(m.GetIncludeTree().GetRoot())->idObj = bad; }},
        {"include node file",
         [&](CCraftModel& m) { m.GetIncludeTree().GetIncludeNode(m.GetIncludeTree().GetRoot())->idFile = bad; }},
        {"token text", [&](CCraftModel& m) { m.GetTokenStream().aTokens[0].iOffset = 100000; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectCraftedModelRefused(c.craft);
    }
    // Links into other models cannot be checked here and are kept.
    CCraftModel model;
    // 7 is not the sample's own id 3, so the same object id that was refused with -1 and with 3
    // passes here.
    BuildSample(model);
    model.GetObject(1).SetUplink(CTorvaHyperLink(7, bad, 0));
    ASSERT_TRUE(SaveModel(model, dir / "other.mod"));
    CFixedModel loaded;
    CStdSerializer stream;
    EXPECT_TRUE(stream.Load(loaded, (dir / "other.mod").c_str())) << stream.GetError().GetString();
    EXPECT_EQ(loaded.GetObjectConst(1).GetUplink().GetObjectId(), bad);
}
