// Models read from XML model files.
#include "model/kernel/TorvaModel.h"
#include "model/kernel/TorvaXmlModelReader.h"

#include "SampleModelTestUtil.h"

#include <gtest/gtest.h>

using modeltest::TempDir;
using M = modeltest::CVocabularyModel;

namespace {

// Turns XML descriptions of a program into object models tied to the tokens of the described
// source, and checks that unusable input is refused with a message. Each test writes a source and
// a model file into a temporary directory, gives the reader token definitions built from the
// grammar below, and then inspects the filled model and the reader's own lists. Positions in the
// XML are character offsets that have to meet token starts, so the expected ranges depend on the
// grammar and the source text together.
const char kTokens[] = R"(<tokens name="words" casesensitivity="false">
   <token name="Word" type="identifier"><pattern regex="[a-z0-9][a-z0-9-]*"/></token>
   <token name="Dot"><pattern regex="\."/></token>
</tokens>)";

// Uses EXPECT because the ASSERT macros need a function returning void, so a grammar that fails to
// load is reported and the tree is returned all the same. The tree goes out by value, since the
// tokenizer ends with this function.
CRumaTokenDefTree Definitions()
{
    CRumaTokenizer tokenizer;
    EXPECT_TRUE(tokenizer.CreateDefinitions(kTokens, false)) << tokenizer.GetMessage().Str();
    return tokenizer.GetDefinitions();
}

// Offsets:  0    5 7  10 13 16
const char kSource[] = "DATA WS-A IS ABCDE. MOVE WS-A.";

struct SXmlFiles
{
    // Declared before base and xml because both initializers read it, and members are initialized
    // in declaration order.
    TempDir dir;
    CStdPath base;
    CStdPath xml;

    // The source argument only fills the XML attribute. The source file is written as src/P.cbl
    // whatever it says, which lets a test name a path that is missing or outside the base.
    explicit SXmlFiles(const std::string& body, const char* source = "src/P.cbl")
        : base(CStdString(dir.Path()), true), xml(dir.File("P.xml"))
    {
        migrix_test::WriteBytes(dir / "src" / "P.cbl", kSource);
        migrix_test::WriteBytes(dir / "P.xml", std::string("<model source=\"") + source + "\">" + body + "</model>");
    }
};

} // namespace

TEST(XmlModelReader, ObjectsKindsTokenRangesAndLinks)
{
    // kSource splits into eight tokens: DATA 0, WS-A 1, IS 2, ABCDE 3, dot 4, MOVE 5, WS-A 6, dot
    // 7.
    SXmlFiles f(R"(
      <object name="program" type="definition" scope="true" decl="true" symbol="P">
        <object name="data" type="definition" decl="true" position="0" length="9" symbol="WS-A">
          <object name="name" type="value" subtype="identifier" value="WS-A" position="5" length="4"/>
        </object>
        <object name="stat" subname="move" type="connection" subtype="normal" position="20" length="4"/>
        <object name="ref" type="reference" value="WS-A" position="25" length="4" symbol="WS-A"/>
        <object name="ref" type="reference" value="X" symbol="NOWHERE"/>
        <object name="lit" subname="string" type="value" position="13" length="5"/>
        <object name="lit" subname="string" type="value" position="14" length="2"/>
        <other/>
        <object type="reference"/>
      </object>)");
    CTorvaXmlModelReader reader(Definitions(), 4);
    M model;
    ASSERT_TRUE(reader.Read(f.base, f.xml, model)) << reader.GetError().Str();
    EXPECT_EQ(model.GetSourcePath(), (f.base + CStdString("src\\P.cbl")).GetPath());
    EXPECT_EQ(model.GetLanguageIndex(), 4);
    const int root = model.GetRoot();
    EXPECT_EQ(model.GetSymbolText(root), "source");
    const int program = model.GetObjectConst(root).GetSubObject(0);
    // Of the eight child nodes six become objects: the other element and the object without a name
    // are skipped.
    ASSERT_EQ(model.GetChildCount(program), 6);
    const int data = model.GetChild(program, 0, -1);
    const int ident = model.GetChild(data, 0, -1);
    const int conn = model.GetChild(program, 1, -1);
    const int ref = model.GetChild(program, 2, -1);
    const int lost = model.GetChild(program, 3, -1);
    const int inside = model.GetChild(program, 5, -1);
    EXPECT_TRUE(model.GetObjectConst(program).IsScope());
    EXPECT_TRUE(model.GetObjectConst(data).IsDeclaration());
    EXPECT_EQ(model.GetObjectConst(data).GetIdentifierId(), ident);
    EXPECT_EQ(model.GetValueText(data), "WS-A");
    EXPECT_TRUE(model.GetObjectConst(conn).IsConnection());
    EXPECT_EQ(model.GetObjectConst(conn).GetSubKind(), 1);
    EXPECT_EQ(model.GetSymbolText(conn), "stat::move");
    // Position 0, length 9: tokens at 0 (DATA) and 5 (WS-A).
    EXPECT_EQ(model.GetSourceText(data), "DATA WS-A");
    // A position inside a token gives no range; the parent takes its
    // sub-objects' union (from token 0 to the ref's token).
    EXPECT_EQ(model.GetObjectConst(inside).GetTokenBegin(), -1);
    EXPECT_EQ(model.GetObjectConst(program).GetTokenBegin(), 0);
    EXPECT_EQ(model.GetSourceText(ref), "WS-A");
    // The ref at position 25 is token 6, behind data (0 to 1), the literal (3) and the move (5),
    // so the program ends there and the final dot stays outside.
    EXPECT_EQ(model.GetObjectConst(program).GetTokenEnd(), model.GetObjectConst(ref).GetTokenEnd());
    // Links by symbol text.
    EXPECT_EQ(model.GetObjectConst(ref).GetUplinkObjectId(), data);
    // A resolved reference takes the symbol of its target, while the lost one below keeps its own
    // name.
    EXPECT_EQ(model.GetSymbolText(ref), "data");
    EXPECT_FALSE(model.GetObjectConst(lost).HasUplink());
    EXPECT_EQ(model.GetSymbolText(lost), "ref");
    ASSERT_EQ(reader.GetUnresolvedReferences().GetSize(), 1);
    EXPECT_EQ(reader.GetUnresolvedReferences()[0].idObject, lost);
    ASSERT_EQ(reader.GetDeclarations().GetSize(), 2);
    EXPECT_EQ(reader.GetDeclarations()[0].strSymbol, "P");
    EXPECT_EQ(reader.GetDeclarations()[1].strSymbol, "WS-A");
    for (int id = 0; id < model.GetObjectCount(); ++id)
        EXPECT_EQ(model.GetObjectConst(id).GetUserId(), -1);
    // A copy starts with empty lists.
    CTorvaXmlModelReader copy(reader);
    EXPECT_TRUE(copy.GetDeclarations().IsEmpty());
    EXPECT_EQ(copy.GetLanguageIndex(), 4);
}

TEST(XmlModelReader, BrokenFilesAndSourcesOutsideTheBaseAreRefused)
{
    // XML that does not parse and a source that does not exist give "Error in '". XML that parses
    // but lacks the model node or the source, or leads out of the base, gives "Model '". In
    // src/../../P.cbl one step down and two up end above the base.
    const struct
    {
        const char* xml; // whole file, or null for the standard one
        const char* source;
        const char* error; // start of the message
    } cases[] = {{"<other/>", nullptr, "Model '"},          {"<model/>", nullptr, "Model '"},
                 {"<model", nullptr, "Error in '"},         {nullptr, "../P.cbl", "Model '"},
                 {nullptr, "src/../../P.cbl", "Model '"},   {nullptr, "/etc/passwd", "Model '"},
                 {nullptr, "src/missing.cbl", "Error in '"}};
    for (const auto& c : cases)
    {
        SXmlFiles f("", c.source != nullptr ? c.source : "src/P.cbl");
        if (c.xml != nullptr)
            migrix_test::WriteBytes(f.dir / "P.xml", c.xml);
        CTorvaXmlModelReader reader(Definitions(), 0);
        M model;
        EXPECT_FALSE(reader.Read(f.base, f.xml, model)) << c.xml << c.source;
        EXPECT_EQ(reader.GetError().Find(c.error), 0) << reader.GetError().Str();
        // The message names the model file even when the source is what could not be read.
        EXPECT_NE(reader.GetError().Find("P.xml"), -1) << reader.GetError().Str();
    }
    SXmlFiles f("<object/>");
    CTorvaXmlModelReader reader(Definitions(), 0);
    M model;
    migrix_test::WriteBytes(f.dir / "P.xml", "<other/>");
    EXPECT_FALSE(reader.Read(f.base, f.xml, model));
    EXPECT_EQ(reader.GetError(), "Model '" + f.xml.GetPath() + "' has no 'model' node!");
}
