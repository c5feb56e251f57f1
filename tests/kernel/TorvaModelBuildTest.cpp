// Building a model from a parse tree: the node-label notation, option nodes,
// built-in values, the identifier pass and token ranges.
#include "ParseTreeTestUtil.h"

#include "model/kernel/TorvaModel.h"

#include <gtest/gtest.h>

#include <string>

using buildtest::CFixedModel;
using buildtest::CTreeBuilder;

namespace {

std::string Text(const CStdString& s)
{
    return s.Str();
}

// The value of a property, "<none>" when the table lacks it.
std::string Prop(const CStdPropValueTable& table, const char* name)
{
    CStdString value;
    return table.GetValue(CStdString(name), value) ? value.Str() : std::string("<none>");
}

// The object built from one label, over a node with one leaf "X" or none.
struct SLabelCase
{
    const char* label;
    bool leaf;
    int kind;
    int subKind;
    bool declaration, scope, dflt;
    const char* symbol;
    const char* value; // "" for none
    int errorBit;      // one bit expected set, -1: no error bit at all
};

} // namespace

TEST(ModelBuild, EveryLabelMarkGivesItsKindSubKindAndMarks)
{
    const int D = TORVA_KIND_DEFINITION, R = TORVA_KIND_REFERENCE, V = TORVA_KIND_VALUE;
    const SLabelCase cases[] = {
        {"stat::move", false, D, TORVA_SUB_DEFINITION, false, false, false, "stat::move", "", -1},
        {"#var", false, D, TORVA_SUB_DEFINITION, true, false, false, "var", "", TORVA_ERR_NO_ID_VAL},
        {"#var:", false, D, TORVA_SUB_DEFINITION, true, true, false, "var", "", TORVA_ERR_NO_ID_VAL},
        {"#var:?", false, D, TORVA_SUB_DEFINITION, true, true, true, "var", "", TORVA_ERR_NO_ID_VAL},
        {"para?", false, D, TORVA_SUB_DEFINITION, false, false, true, "para", "", -1},
        // "?" before ":" is no mark: the scope is set and "?" stays.
        {"#var?:", false, D, TORVA_SUB_DEFINITION, true, true, false, "var?", "", TORVA_ERR_INVALID_SYMBOL},
        {"sect+", false, TORVA_KIND_CONNECTION, TORVA_SUB_CONNECTION, false, false, false, "sect", "",
         TORVA_ERR_NO_ID_VAL},
        {"ref&", true, R, TORVA_SUB_REFERENCE, false, false, false, "ref", "X", -1},
        {"ref&^", true, R, TORVA_SUB_INDIRECT, false, false, false, "ref", "X", -1},
        {"ref&<", true, R, TORVA_SUB_RIGHT_IN_LEFT, false, false, false, "ref", "", -1},
        {"ref&>", true, R, TORVA_SUB_LEFT_IN_RIGHT, false, false, false, "ref", "", -1},
        {"ref&[]", true, R, TORVA_SUB_ARRAY, false, false, false, "ref", "", -1},
        {"ref&...", true, R, TORVA_SUB_MULTIPLE, false, false, false, "ref", "", -1},
        {"ref&$", true, R, TORVA_SUB_TYPE, false, false, false, "ref", "X", -1},
        // A label ending in "&=" is a value reference, never a value.
        {"ref&=", true, R, TORVA_SUB_VALUE_REFERENCE, false, false, false, "ref", "X", -1},
        {"lit=", true, V, TORVA_SUB_VALUE, false, false, false, "lit", "X", -1},
        {"name=!", true, V, TORVA_SUB_IDENTIFIER, false, false, false, "name", "X", TORVA_ERR_INVALID_ID_VAL},
        {"a.b", false, D, TORVA_SUB_DEFINITION, false, false, false, "a.b", "", TORVA_ERR_INVALID_SYMBOL},
        {"", false, D, TORVA_SUB_DEFINITION, false, false, false, "", "", TORVA_ERR_NO_SYMBOL},
    };
    for (const SLabelCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        CTreeBuilder b;
        const int root = b.Node("root");
        const int node = b.Node(c.label, root);
        if (c.leaf)
            b.Leaf("X", node);
        b.Finish();
        CTorvaModel model;
        model.CreateFromParser(b.tree, 12, CStdString(), false);
        ASSERT_GE(model.GetObjectCount(), 2);
        const CTorvaObject& o = model.GetObjectConst(1);
        EXPECT_EQ(o.GetKind(), c.kind);
        EXPECT_EQ(o.GetSubKind(), c.subKind);
        EXPECT_EQ(o.IsDeclaration(), c.declaration);
        EXPECT_EQ(o.IsScope(), c.scope);
        EXPECT_EQ(o.IsDefault(), c.dflt);
        EXPECT_EQ(Text(model.GetSymbolText(1)), c.symbol);
        EXPECT_EQ(Text(model.GetValueText(1)), c.value);
        if (c.errorBit != -1)
            EXPECT_TRUE(o.TestBit(c.errorBit)) << Text(o.GetFlagsText());
        else
            EXPECT_TRUE(o.HasNoError()) << Text(o.GetFlagsText());
        EXPECT_EQ(o.GetLanguageId(), 12);
        // Values and plain or indirect references take the range of their
        // first sub-node, the others their node's: both are the leaf here.
        EXPECT_EQ(o.GetTokenBegin(), c.leaf ? 0 : -1);
        EXPECT_EQ(o.GetTokenEnd(), c.leaf ? 0 : -1);
        // Objects that carry a value keep their text; the others (array,
        // multiple, inclusion references) get their sub-nodes as objects.
        EXPECT_EQ(model.GetChildCount(1), c.leaf && !o.CanHaveValue() ? 1 : 0);

        // The notation of the node alone gives the same kind, marks, symbol
        // and value (the identifier pass is not run).
        CTorvaModel alone;
        const int object = alone.AllocateObject(0, -1);
        alone.ApplyNodeNotation(b.tree, node, object);
        const CTorvaObject& a = alone.GetObjectConst(object);
        EXPECT_EQ(a.GetKind(), c.kind);
        EXPECT_EQ(a.GetSubKind(), c.subKind);
        EXPECT_EQ(a.IsDeclaration(), c.declaration);
        EXPECT_EQ(a.IsScope(), c.scope);
        EXPECT_EQ(a.IsDefault(), c.dflt);
        EXPECT_EQ(Text(alone.GetSymbolText(object)), c.symbol);
        EXPECT_EQ(Text(alone.GetValueText(object)), c.value);
    }
}

TEST(ModelBuild, ConnectionNotationSymbolTextAndOptionNodesOneByOne)
{
    CTorvaModel model;
    const int connection = model.AllocateObject(0, -1);
    model.ParseConnectionNotation(connection, "sect+");
    EXPECT_EQ(model.GetObjectConst(connection).GetKind(), TORVA_KIND_CONNECTION);
    EXPECT_EQ(model.GetObjectConst(connection).GetSubKind(), TORVA_SUB_CONNECTION);
    EXPECT_EQ(Text(model.GetSymbolText(connection)), "sect");

    // The symbol text alone: split at "::", marks left in it are an error.
    const struct
    {
        const char* text;
        const char* symbol;
        int errorBit;
    } cases[] = {{"stat::move", "stat::move", -1}, {"a.b", "a.b", TORVA_ERR_INVALID_SYMBOL},
                 {"", "", TORVA_ERR_NO_SYMBOL}};
    for (const auto& c : cases)
    {
        const int object = model.AllocateObject(0, -1);
        model.SetSymbolFromText(object, c.text);
        EXPECT_EQ(Text(model.GetSymbolText(object)), c.symbol) << c.text;
        const CTorvaObject& o = model.GetObjectConst(object);
        EXPECT_TRUE(c.errorBit == -1 ? o.HasNoError() : o.TestBit(c.errorBit)) << c.text;
    }

    // An option node is read and makes no object; any other node does.
    CTreeBuilder b;
    const int root = b.Node("root");
    const int option = b.Node("<language>", root);
    b.Leaf("<cobol>", option);
    const int plain = b.Node("stat", root);
    b.Finish();
    EXPECT_FALSE(model.HandleSpecNode(b.tree, option));
    EXPECT_EQ(Text(model.GetMetaInfo().strLanguage), "cobol");
    EXPECT_TRUE(model.HandleSpecNode(b.tree, plain));
}

TEST(ModelBuild, ContentTypeDecidesValuesAndErrorBits)
{
    // ref& and lit= over: nothing, one leaf, a chain, a branching content.
    CTreeBuilder b;
    const int root = b.Node("root");
    const int r0 = b.Node("ref&", root);
    const int r1 = b.Node("ref&", root);
    b.Leaf("ONE", r1);
    const int r2 = b.Node("ref&", root);
    b.Leaf("DEEP", b.Node("inner", b.Node("outer", r2)));
    const int r3 = b.Node("ref&", root);
    b.Leaf("A", r3);
    b.Leaf("B", r3);
    b.Node("lit=", root);
    const int v3 = b.Node("lit=", root);
    b.Leaf("C", v3);
    b.Leaf("D", v3);
    const int a3 = b.Node("field&[]", root);
    b.Leaf("E", a3);
    b.Leaf("F", a3);
    b.Finish();
    EXPECT_EQ(CTorvaModel::GetNodeContentType(b.tree, r0), 0);
    EXPECT_EQ(CTorvaModel::GetNodeContentType(b.tree, r1), 1);
    EXPECT_EQ(CTorvaModel::GetNodeContentType(b.tree, r2), 2);
    EXPECT_EQ(CTorvaModel::GetNodeContentType(b.tree, r3), 3);
    EXPECT_EQ(CTorvaModel::GetNodeContentType(b.tree, -1), 0);

    CTorvaModel model;
    model.CreateFromParser(b.tree, -1, CStdString(), false);
    // The array reference keeps its two leaves as sub-objects.
    ASSERT_EQ(model.GetObjectCount(), 10);
    EXPECT_EQ(model.GetChildCount(7), 2);
    EXPECT_EQ(Text(model.GetValueText(1)), "<empty>");
    EXPECT_TRUE(model.GetObjectConst(1).TestBit(TORVA_ERR_REF_EMPTY));
    EXPECT_EQ(Text(model.GetValueText(2)), "ONE");
    EXPECT_EQ(Text(model.GetValueText(3)), "DEEP");
    EXPECT_EQ(Text(model.GetValueText(4)), "<compound>");
    EXPECT_TRUE(model.GetObjectConst(4).TestBit(TORVA_ERR_REF_COMPOUND));
    // "<empty>" of a value is a built-in value: it goes again.
    EXPECT_EQ(model.GetValueId(5), -1);
    EXPECT_TRUE(model.GetObjectConst(5).TestBit(TORVA_ERR_VAL_EMPTY));
    // The notation marks a compound value empty and compound; the
    // identifier pass then clears "empty" because "<compound>" is a value.
    EXPECT_EQ(Text(model.GetValueText(6)), "<compound>");
    EXPECT_TRUE(model.GetObjectConst(6).TestBit(TORVA_ERR_VAL_COMPOUND));
    EXPECT_FALSE(model.GetObjectConst(6).TestBit(TORVA_ERR_VAL_EMPTY));
    const int loose = model.AllocateObject(0, -1);
    model.ParseValueNotation(loose, "lit=", "", 3);
    EXPECT_TRUE(model.GetObjectConst(loose).TestBit(TORVA_ERR_VAL_EMPTY));
    EXPECT_TRUE(model.GetObjectConst(loose).TestBit(TORVA_ERR_VAL_COMPOUND));
    // An array reference over branching content: no value, no error bit,
    // and its children (token leaves here) become sub-objects.
    EXPECT_EQ(model.GetValueId(7), -1);
    EXPECT_TRUE(model.GetObjectConst(7).HasNoError()) << Text(model.GetObjectConst(7).GetFlagsText());
}

// A token leaf that becomes an object is read by its own text, each leaf
// anew: one in angle brackets is an option node, the others carry their
// marks. Filling an object from one node alone gives what the build gives.
TEST(ModelBuild, TokenLeavesAreReadByTheirOwnText)
{
    CTreeBuilder b;
    const int root = b.Node("field&[]");
    for (const char* text : {"ref&", "NAME", "<opt>", "lit=", "#decl:", "ref&"})
        b.Leaf(text, root);
    b.Finish();
    CTorvaModel model;
    model.CreateFromParser(b.tree, -1, CStdString(), false);
    struct Expected
    {
        int kind;
        int subKind;
        const char* symbol;
        bool declaration;
        bool descend; // a definition's sub-nodes would be built
    };
    const Expected expected[] = {
        {TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, "ref", false, false},
        {TORVA_KIND_DEFINITION, TORVA_SUB_DEFINITION, "NAME", false, true},
        {TORVA_KIND_VALUE, TORVA_SUB_VALUE, "lit", false, false},
        {TORVA_KIND_DEFINITION, TORVA_SUB_DEFINITION, "decl", true, true},
        {TORVA_KIND_REFERENCE, TORVA_SUB_REFERENCE, "ref", false, false},
    };
    ASSERT_EQ(model.GetChildCount(0), 5) << "no object for the option leaf";
    CTorvaModel single;
    single.CreateFromParser(b.tree, -1, CStdString(), false);
    int alone[5];
    int leaf = b.tree.FirstChild(b.tree.GetRoot());
    for (int i = 0; i < 5; ++i, leaf = b.tree.NextSibling(leaf))
    {
        if (b.tree.GetNodeName(leaf) == "<opt>")
            leaf = b.tree.NextSibling(leaf);
        alone[i] = single.AllocateObject(0, -1);
        EXPECT_EQ(single.InitObjectFromNode(b.tree, alone[i], leaf), expected[i].descend) << i;
    }
    single.AssignIdentifiers();
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const int id = model.GetChild(0, i);
        const CTorvaObject& o = model.GetObjectConst(id);
        EXPECT_EQ(o.GetKind(), expected[i].kind);
        EXPECT_EQ(o.GetSubKind(), expected[i].subKind);
        EXPECT_EQ(o.IsDeclaration(), expected[i].declaration);
        EXPECT_EQ(Text(model.GetSymbolText(id)), expected[i].symbol);

        const CTorvaObject& a = single.GetObjectConst(alone[i]);
        EXPECT_EQ(Text(a.GetFlagsText()), Text(o.GetFlagsText()));
        EXPECT_EQ(Text(single.GetSymbolText(alone[i])), Text(model.GetSymbolText(id)));
        EXPECT_EQ(Text(single.GetValueText(alone[i])), Text(model.GetValueText(id)));
        EXPECT_EQ(a.GetTokenBegin(), o.GetTokenBegin());
    }
}

TEST(ModelBuild, TreeOfObjectsOptionsIdentifiersAndLocalLinks)
{
    // #program:                       root scope declaration, identifier PROGA
    //   name=!  PROGA
    //   <options>                     a group of three options
    //     <case-sensitive> <false>
    //     <language> <cobol>
    //     <def-ref> <a> <b>
    //   #var                          declaration WS-A
    //     name=! WS-A
    //   #field                        two identifiers: multiple identifiers
    //     name=! X1
    //     name=! X2
    //   stat                          definition
    //     var&  WS-A                  linked to #var
    //     lit=  5
    //   <sym-alias> <x> <y>
    //   para
    //     name=! Z                    under a plain definition: invalid
    // second                          a second top-level node: no object
    CTreeBuilder b;
    const int root = b.Node("#program:");
    b.Leaf("PROGA", b.Node("name=!", root));
    const int options = b.Node("<options>", root);
    b.Leaf("<false>", b.Node("<case-sensitive>", options));
    b.Leaf("<cobol>", b.Node("<language>", options));
    const int defref = b.Node("<def-ref>", options);
    b.Node("<a>", defref);
    b.Node("<b>", defref);
    b.Leaf("WS-A", b.Node("name=!", b.Node("#var", root)));
    const int field = b.Node("#field", root);
    b.Leaf("X1", b.Node("name=!", field));
    b.Leaf("X2", b.Node("name=!", field));
    const int stat = b.Node("stat", root);
    b.Leaf("WS-A", b.Node("var&", stat));
    b.Leaf("5", b.Node("lit=", stat));
    const int alias = b.Node("<sym-alias>", root);
    b.Node("<x>", alias);
    b.Node("<y>", alias);
    b.Leaf("Z", b.Node("name=!", b.Node("para", root)));
    b.Leaf("Q", b.Node("var&", b.Node("second")));
    b.Finish();

    CFixedModel model;
    model.CreateFromParser(b.tree, 12, CStdString(), true);
    // Pre-order ids: 0 program, 1 name, 2 var, 3 name, 4 field, 5 name,
    // 6 name, 7 stat, 8 var&, 9 lit, 10 para, 11 name; nothing for the
    // option nodes or for "second".
    ASSERT_EQ(model.GetObjectCount(), 12);
    EXPECT_EQ(model.GetRoot(), 0);
    EXPECT_EQ(Text(model.GetSourcePath()), "C:\\src\\prog.cbl");
    EXPECT_EQ(model.GetLanguageIndex(), 12);
    EXPECT_EQ(model.GetChildCount(0), 5);
    EXPECT_EQ(model.GetSymbolId(0), CFixedModel::SYM_PROGRAM);
    EXPECT_EQ(model.GetSymbolId(2), CFixedModel::SYM_VAR);

    // Identifiers: the first one names the declaration, a second one sets
    // "multiple identifiers" on it; one under a plain definition is invalid.
    EXPECT_EQ(model.GetObjectConst(0).GetIdentifierId(), 1);
    EXPECT_EQ(Text(model.GetValueText(0)), "PROGA");
    EXPECT_FALSE(model.GetObjectConst(0).TestBit(TORVA_ERR_NO_ID_VAL));
    EXPECT_EQ(model.GetObjectConst(2).GetIdentifierId(), 3);
    EXPECT_FALSE(model.GetObjectConst(2).TestBit(TORVA_ERR_MULTIPLE_ID_VAL));
    EXPECT_EQ(model.GetObjectConst(4).GetIdentifierId(), 5);
    EXPECT_TRUE(model.GetObjectConst(4).TestBit(TORVA_ERR_MULTIPLE_ID_VAL));
    EXPECT_TRUE(model.GetObjectConst(11).TestBit(TORVA_ERR_INVALID_ID_VAL));

    // Options went into the meta info.
    EXPECT_FALSE(model.GetMetaInfo().bCaseSensitive);
    EXPECT_EQ(Text(model.GetMetaInfo().strLanguage), "cobol");
    EXPECT_EQ(Prop(model.GetMetaInfo().defRefPairs, "a"), "b");
    EXPECT_EQ(Prop(model.GetMetaInfo().otherPairs, "x"), "y");

    // The local linker tied the reference to the declaration.
    EXPECT_EQ(model.GetLinkedObject(8), 2);
    EXPECT_EQ(model.GetObjectConst(2).GetDownlinkCount(), 1);
    // A value reference's token range is that of its leaf.
    const CTorvaObject& ref = model.GetObjectConst(8);
    EXPECT_EQ(Text(model.GetTokenStream().GetTokenText(ref.GetTokenBegin())), "WS-A");
    EXPECT_EQ(ref.GetTokenBegin(), ref.GetTokenEnd());
}

TEST(ModelBuild, BuiltInValuesFollowTheCaseOptions)
{
    struct Case
    {
        bool caseSensitive;
        bool lowerCase;
        const char* expected;
    } cases[] = {{true, false, "Prog.Cbl"}, {false, false, "PROG.CBL"}, {false, true, "prog.cbl"}};
    for (const Case& c : cases)
    {
        CTreeBuilder b("C:\\src\\Prog.Cbl");
        const int root = b.Node("#program:");
        b.Leaf("<file-name-ext>", b.Node("name=!", root));
        b.Leaf("<file-ext>", b.Node("lit=", root));
        b.Leaf("<no-such-name>", b.Node("lit=", root));
        b.Leaf("<empty>", b.Node("lit=", root));
        b.Finish();
        CTorvaModel model;
        model.SetCaseSensitive(c.caseSensitive);
        model.SetLowerCase(c.lowerCase);
        model.CreateFromParser(b.tree, -1, CStdString(), false);
        EXPECT_EQ(Text(model.GetValueText(1)), c.expected);
        // The identifier gives its value to the declaration.
        EXPECT_EQ(Text(model.GetValueText(0)), c.expected);
        EXPECT_EQ(Text(model.GetValueText(3)), "<no-such-name>");
        EXPECT_EQ(model.GetValueId(4), -1);
        EXPECT_TRUE(model.GetObjectConst(4).TestBit(TORVA_ERR_VAL_EMPTY));
    }
    CTreeBuilder b("C:\\src\\Prog.Cbl");
    b.Leaf("<file-ext>", b.Node("lit=", b.Node("#program:")));
    b.Finish();
    CTorvaModel model;
    model.CreateFromParser(b.tree, -1, CStdString("D:\\other\\x.y"), false);
    // The path of the built-in values is that of the token stream.
    EXPECT_EQ(Text(model.GetValueText(1)), "Cbl");
    EXPECT_EQ(Text(model.GetSourcePath()), "D:\\other\\x.y");
    // A token stream without a name (as the parser leaves it): the model's
    // source path, so a member without a name of its own is named by its file.
    CTreeBuilder unnamed("");
    unnamed.Leaf("<file-name>", unnamed.Node("name=!", unnamed.Node("#job:")));
    unnamed.Finish();
    CTorvaModel member;
    member.SetCaseSensitive(false);
    member.SetLowerCase(false);
    member.CreateFromParser(unnamed.tree, -1, CStdString("D:\\exp\\AcctProc.prc"), false);
    EXPECT_EQ(Text(member.GetValueText(1)), "ACCTPROC");
    EXPECT_EQ(Text(member.GetValueText(0)), "ACCTPROC");
}

TEST(ModelBuild, SpecPairsAndGroups)
{
    CTreeBuilder b;
    const int group = b.Node("<whatever>");
    const int pair = b.Node("<def-ref>", group);
    b.Node("<a>", pair);
    b.Node("<b>", pair);
    const int half = b.Node("<sym-alias>", group);
    b.Node("<only>", half);
    b.Leaf("<true>", b.Node("<case-sensitive>", group));
    CTorvaModel model;
    CStdString name, value;
    EXPECT_TRUE(CTorvaModel::ReadSpecPair(b.tree, pair, name, value));
    EXPECT_EQ(Text(name), "a");
    EXPECT_EQ(Text(value), "b");
    EXPECT_FALSE(CTorvaModel::ReadSpecPair(b.tree, half, name, value));
    EXPECT_EQ(Text(name), "only");
    EXPECT_FALSE(CTorvaModel::ReadSpecPair(b.tree, -1, name, value));
    EXPECT_TRUE(name.IsEmpty());
    model.GetMetaInfo().bCaseSensitive = false;
    model.ReadSpecOptions(b.tree, group, true);
    EXPECT_EQ(Prop(model.GetMetaInfo().defRefPairs, "a"), "b");
    EXPECT_EQ(model.GetMetaInfo().otherPairs.GetCount(), 0);
    EXPECT_TRUE(model.GetMetaInfo().bCaseSensitive);
    EXPECT_EQ(Text(CTorvaModel::StripAngleBrackets("<<x>>")), "<x>");
    EXPECT_EQ(Text(CTorvaModel::StripAngleBrackets("x>")), "x");
}

TEST(ModelBuild, CompleteTokenRangesFromSubObjects)
{
    CTorvaModel model;
    model.Init(CStdString("x"));
    const int root = model.CreateDefinitionByName(-1, "root", "");
    const int a = model.CreateDefinitionByName(root, "a", "");
    const int b = model.CreateDefinitionByName(root, "b", "");
    const int c = model.CreateDefinitionByName(b, "c", "");
    const int empty = model.CreateDefinitionByName(root, "e", "");
    const int none = model.CreateDefinitionByName(empty, "n", "");
    model.GetObject(a).SetTokenRange(5, 9);
    model.GetObject(c).SetTokenRange(3, 4);
    model.GetObject(none).SetTokenRange(-1, -1);
    const int kept = model.CreateDefinitionByName(root, "k", "");
    model.GetObject(kept).SetTokenRange(20, 21);
    model.CreateDefinitionByName(kept, "inner", "");
    EXPECT_EQ(model.CompleteTokenRanges(-1), 4);
    EXPECT_EQ(model.GetObjectConst(b).GetTokenBegin(), 3);
    EXPECT_EQ(model.GetObjectConst(b).GetTokenEnd(), 4);
    EXPECT_EQ(model.GetObjectConst(root).GetTokenBegin(), 3);
    EXPECT_EQ(model.GetObjectConst(root).GetTokenEnd(), 21);
    EXPECT_EQ(model.GetObjectConst(empty).GetTokenBegin(), -1);
    EXPECT_EQ(model.GetObjectConst(empty).GetTokenEnd(), -1);
    EXPECT_EQ(model.GetObjectConst(kept).GetTokenBegin(), 20);
}

// A build gives no object below MAX_DEPTH levels (the root is level 1): a
// chain of nodes as deep is built whole; one level deeper, the object at
// the depth is built without its sub-objects and named as the too-deep
// one. A build below an object counts from the object's level, and a node
// at the depth without sub-nodes loses nothing.
TEST(ModelBuild, NoObjectIsBuiltBelowTheModelDepth)
{
    struct SCase
    {
        const char* name;
        int depth;   // nodes in the chain, the first the top
        int parent;  // -1: the chain is the tree; else built below a chain of this many objects
        int built;   // objects of the chain that the build gives
        int tooDeep; // level of the too-deep object, 0: none
    };
    const int D = CTorvaModel::MAX_DEPTH;
    const SCase cases[] = {
        {"as deep as the depth", D, -1, D, 0},
        {"one level deeper", D + 1, -1, D, D},
        {"far deeper", 3 * D, -1, D, D},
        {"below an object, to the depth", D - 10, 10, D - 10, 0},
        {"below an object, one deeper", D - 9, 10, D - 10, D},
    };
    for (const SCase& c : cases)
    {
        CTreeBuilder b;
        int node = -1;
        for (int i = 0; i < c.depth; ++i)
            node = b.Node("expr::add", node);
        CTorvaModel model;
        if (c.parent == -1)
            model.CreateFromParser(b.tree, -1, CStdString(), false);
        else
        {
            // A model of c.parent levels, the chain built below its deepest object.
            CTreeBuilder top;
            int t = -1;
            for (int i = 0; i < c.parent; ++i)
                t = top.Node("stat::if", t);
            model.CreateFromParser(top.tree, -1, CStdString(), false);
            model.CreateObjectsFromParseTree(b.tree, c.parent - 1, -1);
        }
        const int before = c.parent == -1 ? 0 : c.parent;
        EXPECT_EQ(model.GetObjectCount(), before + c.built) << c.name;
        // The deepest object built, and the level it stands at.
        const int deepest = before + c.built - 1;
        int level = 0;
        for (int x = deepest; x != -1; x = model.GetParent(x))
            ++level;
        EXPECT_EQ(level, before + c.built) << c.name;
        EXPECT_EQ(model.GetChildCount(deepest), 0) << c.name;
        if (c.tooDeep == 0)
            EXPECT_EQ(model.GetTooDeepObject(), -1) << c.name;
        else
            EXPECT_EQ(model.GetTooDeepObject(), deepest) << c.name;
    }
}
