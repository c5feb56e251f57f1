// The object notation language: every notation form, positions and
// the id returned, the failure messages and the written form.
#include "model/hyper/TorvaSpec.h"

#include "model/hyper/TorvaQuotedFormat.h"

#include "tests/kernel/SampleModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using modeltest::CVocabularyModel;

// One built parser for all tests; every test works on its own copy, as the
// models of a workspace do.
const CTorvaSpec& MasterSpec()
{
    // A local static is built on the first call and then kept, so the parser is created once. The
    // check is an EXPECT because an ASSERT returns without a value and would not compile in a
    // lambda that returns the spec.
    static const CTorvaSpec master = [] {
        CTorvaSpec spec;
        EXPECT_TRUE(spec.CreateParser()) << spec.GetMessage().Str();
        return spec;
    }();
    return master;
}

// "kind/sub-kind[#][:] symbol <value>" of an object.
std::string Describe(const CTorvaModel& m, int id)
{
    const CTorvaObject& o = m.GetObjectConst(id);
    std::string text = std::to_string(o.GetKind()) + "/" + std::to_string(o.GetSubKind());
    if (o.IsDeclaration())
        text += "#";
    if (o.IsScope())
        text += ":";
    text += " " + m.GetSymbolText(id).Str();
    // The test is on the value id, not on the text, so an object with an empty value prints "<>"
    // and one without a value prints nothing.
    if (o.GetValueId() != -1)
        text += " <" + m.GetValueText(id).Str() + ">";
    return text;
}

struct SFormCase
{
    const char* text;
    const char* object;
};

// The mark after the symbol selects the kind: none gives 0, "+" 1, "&" 2 and "=" 3. What follows
// it selects the sub-kind, so "ref&^<...>" gives 2/3 while "ref&<...>" gives 2/2.
TEST(TorvaSpec, EveryNotationFormMakesItsObject)
{
    const SFormCase cases[] = {
        {"para", "0/0 para"},
        {"para:", "0/0: para"},
        {"#data", "0/0# data"},
        {"#data:", "0/0#: data"},
        {"stat::move", "0/0 stat::move"},
        {"::move", "0/0 ::move"},
        {"link+", "1/1 link"},
        {"ref&<\"WS-A\">", "2/2 ref <WS-A>"},
        {"ref&^<\"WS-B\">", "2/3 ref <WS-B>"},
        {"ref&<", "2/4 ref"},
        {"ref&>", "2/5 ref"},
        {"ref&[]", "2/6 ref"},
        {"ref&...", "2/7 ref"},
        {"lit::string=<\"12\">", "3/10 lit::string <12>"},
        {"name=!<\"X\">", "3/11 name <X>"},
        // Escapes in a value: a backslash-quote is a quote, a double
        // backslash one backslash, C escapes are resolved.
        {"lit=<\"say \\\"hi\\\"\">", "3/10 lit <say \"hi\">"},
        {"lit=<\"a\\\\b\">", "3/10 lit <a\\b>"},
        {"lit=<\"tab\\there\">", "3/10 lit <tab\there>"},
        // Comments stand anywhere between tokens.
        {"/* x */ para /* (y) */", "0/0 para"},
    };
    for (const SFormCase& c : cases)
    {
        CTorvaSpec spec(MasterSpec());
        CVocabularyModel target;
        target.Init("t");
        // The target needs a root first: with a parent of -1 the inserted object would become the
        // root itself, and the parent check below would have nothing to compare with.
        const int root = target.CreateDefinition(-1, CVocabularyModel::SYM_PROGRAM);
        const int id = spec.InsertObjects(target, c.text, root, -1);
        ASSERT_NE(id, -1) << c.text << ": " << spec.GetMessage().Str();
        EXPECT_EQ(target.GetParent(id), root) << c.text;
        EXPECT_EQ(Describe(target, id), c.object) << c.text;
    }
}

TEST(TorvaSpec, NestedTreesKeepTextOrderAndMarks)
{
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel target;
    target.Init("t");
    // Parent -1 on an empty model makes the tree the root. The text is already in the form
    // FormatObject writes on one line, so the check below can compare it character by character.
    const int root =
        spec.InsertObjects(target, "#para:(name=!<\"P1\">, stat::move(ref&<\"A\">, ref&<\"B\">), stat)", -1, -1);
    ASSERT_EQ(root, target.GetRoot()) << spec.GetMessage().Str();
    EXPECT_EQ(CTorvaSpec::FormatObject(target, root, -1),
              "#para:(name=!<\"P1\">, stat::move(ref&<\"A\">, ref&<\"B\">), stat)");
    // The identifier, made before its parent became a declaration, is tied
    // to it all the same.
    const int ident = target.GetObjectConst(root).GetSubObject(0);
    EXPECT_EQ(target.GetObjectConst(root).GetIdentifierId(), ident);
    // The declaration was written without a value of its own; the text "P1" is reached through the
    // identifier tied to it.
    EXPECT_EQ(target.GetValueText(root), "P1");
}

TEST(TorvaSpec, PositionsAndTheReturnedId)
{
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel target;
    target.Init("t");
    const int root = target.CreateDefinition(-1, CVocabularyModel::SYM_PROGRAM);
    for (const char* s : {"a0", "a1", "a2", "a3"})
        target.CreateDefinitionByName(root, s, "");
    // Appended in text order; the first is returned.
    const int first = spec.InsertObjects(target, "x, y, z", root, -1);
    EXPECT_EQ(target.GetObjectConst(root).GetSubObject(4), first);
    EXPECT_EQ(target.GetSymbolText(target.GetObjectConst(root).GetSubObject(5)), "y");
    EXPECT_EQ(target.GetSymbolText(target.GetObjectConst(root).GetSubObject(6)), "z");
    // At position 2 they take 2, 3 and 4; the one now at 2 is returned.
    const int at2 = spec.InsertObjects(target, "p, q, r", root, 2);
    EXPECT_EQ(target.GetObjectConst(root).GetSubObject(2), at2);
    std::string order;
    for (int sub : target.GetObjectConst(root).GetSubObjects())
        order += target.GetSymbolText(sub).Str() + " ";
    EXPECT_EQ(order, "a0 a1 p q r a2 a3 x y z ");
    // A position past the end appends, and the first appended is returned.
    const int past = spec.InsertObjects(target, "e1, e2", root, 99);
    EXPECT_EQ(target.GetSymbolText(past), "e1");
    EXPECT_EQ(target.GetObjectConst(root).GetSubObject(10), past);
    // An identifier in a later tree of the same text is tied too.
    const int decl = spec.InsertObjects(target, "u, #data(name=!<\"W\">)", root, -1);
    const int data = target.GetNextSibling(decl);
    EXPECT_EQ(target.GetValueText(data), "W");
    EXPECT_NE(target.GetObjectConst(data).GetIdentifierId(), -1);
}

TEST(TorvaSpec, AnEmptyTargetTakesTheFirstTreeAsRoot)
{
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel target;
    target.Init("t");
    const int root = spec.InsertObjects(target, "program(para), other", -1, -1);
    EXPECT_EQ(root, target.GetRoot());
    EXPECT_EQ(target.GetSymbolText(root), "program");
    // Only the first tree could become the root.
    EXPECT_EQ(target.GetObjectCount(), 2);
}

TEST(TorvaSpec, NothingInsertedGivesNoneAndSaysWhy)
{
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel target;
    target.Init("t");
    const int root = target.CreateDefinition(-1, CVocabularyModel::SYM_PROGRAM);
    // Creating and deleting an object yields an id that was valid once but is no longer in use,
    // which is a different case from 99, an id that was never given out.
    const int gone = target.CreateDefinition(root, CVocabularyModel::SYM_PARA);
    target.DeleteObject(gone);
    // Taken after the deletion, so that the comparison at the end covers just the three refused
    // calls.
    const int before = target.GetObjectCount();
    // A target with a root, a deleted parent, an id outside the model.
    EXPECT_EQ(spec.InsertObjects(target, "para", -1, -1), -1);
    EXPECT_NE(spec.GetMessage().Find("root object"), -1) << spec.GetMessage().Str();
    EXPECT_EQ(spec.InsertObjects(target, "para", gone, -1), -1);
    EXPECT_NE(spec.GetMessage().Find("not in use"), -1) << spec.GetMessage().Str();
    EXPECT_EQ(spec.InsertObjects(target, "para", 99, -1), -1);
    EXPECT_EQ(target.GetObjectCount(), before);
    EXPECT_FALSE(target.WasScratchWritten());
}

struct SFailCase
{
    const char* text;
    const char* message;
};

// Unknown tokens are collected over the whole text and listed in text order, one to a line,
// instead of stopping at the first. In "para % , stat ?" para and stat are valid, yet nothing is
// inserted, so the target keeps its single object.
TEST(TorvaSpec, FailuresReportTheirReason)
{
    const SFailCase cases[] = {
        {"", "Internal: osl object expected!"},
        {"  /* only a comment */ ", "Internal: osl object expected!"},
        {"para % , stat ?", "Unknown tokens:\n'%'\n'?'\n"},
        {"para ~", "Unknown tokens:\n'~'\n"},
    };
    for (const SFailCase& c : cases)
    {
        CTorvaSpec spec(MasterSpec());
        CVocabularyModel target;
        target.Init("t");
        target.CreateDefinition(-1, CVocabularyModel::SYM_PROGRAM);
        EXPECT_EQ(spec.InsertObjects(target, c.text, target.GetRoot(), -1), -1) << c.text;
        EXPECT_EQ(spec.GetMessage(), c.message) << c.text;
        EXPECT_EQ(target.GetObjectCount(), 1) << c.text;
    }
    // The parser's own message for text it rejects.
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel target;
    target.Init("t");
    EXPECT_EQ(spec.InsertObjects(target, "para(", -1, -1), -1);
    // The wording comes from the parser, so the test asks only that there is a message. The open
    // bracket is never closed, which makes the text incomplete.
    EXPECT_FALSE(spec.GetMessage().IsEmpty());
    // Without a parser.
    CTorvaSpec bare;
    EXPECT_EQ(bare.InsertObjects(target, "para", -1, -1), -1);
    EXPECT_EQ(bare.GetMessage(), "No parser!");
    EXPECT_FALSE(bare.HasParser());
}

// The spec is itself a model, and ParseText fills it with one object node per tree. Marks become
// words here: "&" is ref, "^" indirect, "=" value and "!" ident. Values still carry their quotes
// at this stage, while inserted objects have them without, so the quotes are taken off on
// insertion.
TEST(TorvaSpec, SpecModelHoldsTheAttributesInGrammarOrder)
{
    CTorvaSpec spec(MasterSpec());
    ASSERT_TRUE(spec.ParseText("ref&^<\"V\">, x::y=!<\"I\">"));
    std::string dump;
    CTorvaModel::CIntArray ids;
    spec.GetSubtreeObjects(spec.GetRoot(), TORVA_ORDER_PRE, ids, true);
    for (int id : ids)
        dump += Describe(spec, id) + "|";
    EXPECT_EQ(dump, "0/0 osl|0/0 object|3/10 type <ref>|3/10 sub-type <indirect>|3/10 name <ref>|"
                    "3/10 value <\"V\">|0/0 object|3/10 type <value>|3/10 sub-type <ident>|3/10 name <x>|"
                    "3/10 sub-name <y>|3/10 value <\"I\">|");
}

// The last argument is the starting level: -1 writes everything on one line, 0 starts a new line
// per object with three blanks for each level. The separator keeps its blank before the line
// break, so ", " ends the line after the closed para.
TEST(TorvaSpec, FormatObjectWritesLinesAndOneLine)
{
    CVocabularyModel m;
    m.Init("m");
    const int root = m.CreateScopeDeclaration(-1, CVocabularyModel::SYM_PROGRAM);
    const int para = m.CreateDefinition(root, CVocabularyModel::SYM_PARA);
    m.CreateReference(para, "A\"1", CVocabularyModel::SYM_REF);
    // A reference with an empty value is still written with its quotes, as the expected text
    // shows.
    m.CreateEmptyRightInLeftReference(root, CVocabularyModel::SYM_REF);
    EXPECT_EQ(CTorvaSpec::FormatObject(m, root, -1), "#program:(para(ref&<\"A\\\"1\">), ref&<<\"\">)");
    EXPECT_EQ(CTorvaSpec::FormatObject(m, root, 0), "#program:(\n"
                                                    "   para(\n"
                                                    "      ref&<\"A\\\"1\">\n"
                                                    "   ), \n"
                                                    "   ref&<<\"\">\n"
                                                    ")");
}

TEST(TorvaSpec, WrittenTreesReadBackUnchanged)
{
    // Values that hold every character the notation gives a meaning to.
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel source;
    source.Init("s");
    const int root = source.CreateDefinition(-1, CVocabularyModel::SYM_PROGRAM);
    // The values cover a quote, a backslash right before the closing quote, both together, the
    // notation's own brackets and comma, and control characters. An unescaped "c\" would swallow
    // the quote that ends it.
    for (const char* v : {"a\"b", "c\\", "\\\"", ">)(,", "line\nfeed\x01"})
        source.CreateValue(root, v, CVocabularyModel::SYM_LIT);
    const CStdString text = CTorvaSpec::FormatObject(source, root, 0);
    CVocabularyModel copy;
    copy.Init("c");
    ASSERT_NE(spec.InsertObjects(copy, text, -1, -1), -1) << spec.GetMessage().Str() << "\n" << text.Str();
    // Writing the copy again must give the same text. An error made alike in both directions could
    // still pass this, so one value is also compared with its original below.
    EXPECT_EQ(CTorvaSpec::FormatObject(copy, copy.GetRoot(), 0), text);
    EXPECT_EQ(copy.GetValueText(copy.GetObjectConst(copy.GetRoot()).GetSubObject(0)), "a\"b");
}

TEST(TorvaSpec, NamesFilledIntoAFormatCannotChangeTheTree)
{
    CTorvaSpec spec(MasterSpec());
    CVocabularyModel target;
    target.Init("t");
    const int root = target.CreateDefinition(-1, CVocabularyModel::SYM_PROGRAM);
    // Filled in without escaping, this would end the string early and give two trees:
    // stat::call(ref&<"X">), #evil(name=!<"Y">). The counts below prove that there is one tree
    // with one child, whose value is the full text.
    const char* hostile = "X\">), #evil(name=!<\"Y";
    const int id = spec.InsertObjectsF(target, root, -1, "stat::call(ref&<\"%s\">)", hostile);
    ASSERT_NE(id, -1) << spec.GetMessage().Str();
    EXPECT_EQ(target.GetChildCount(root), 1);
    EXPECT_EQ(target.GetChildCount(id), 1);
    EXPECT_EQ(target.GetValueText(target.GetObjectConst(id).GetSubObject(0)), hostile);
    // A name outside a string must be a plain symbol.
    EXPECT_EQ(spec.InsertObjectsF(target, root, -1, "%s", "a, b"), -1);
    const int move = spec.InsertObjectsF(target, root, -1, "stat::%s", "move");
    // The symbol id stands for the part before "::", so "stat::move" still gives SYM_STAT.
    EXPECT_EQ(target.GetSymbolId(move), CVocabularyModel::SYM_STAT);
    EXPECT_EQ(target.GetChildCount(root), 2);
    // Numbers are filled as printf fills them.
    const int n = spec.InsertObjectsF(target, root, -1, "lit=<\"%d-%s\">", 42, "x");
    EXPECT_EQ(target.GetValueText(n), "42-x");
}

TEST(TorvaSpec, CopiesCarryTheParserAndParseIndependently)
{
    CTorvaSpec a(MasterSpec());
    CTorvaSpec b;
    // Assignment has to bring the parser along, since b was made without one. The counts of 1 and
    // 2 then show that each spec keeps its own parsed tree.
    b = a;
    ASSERT_TRUE(a.ParseText("x"));
    ASSERT_TRUE(b.ParseText("y, z"));
    EXPECT_EQ(a.GetChildCount(a.GetRoot()), 1);
    EXPECT_EQ(b.GetChildCount(b.GetRoot()), 2);
    CVocabularyModel target;
    target.Init("t");
    // InsertChildren works on the tree left by ParseText, so the parse has to come first. The
    // target is empty, so y becomes its root.
    EXPECT_TRUE(b.InsertChildren(target, -1, -1));
    EXPECT_EQ(target.GetSymbolText(target.GetRoot()), "y");
}

} // namespace

namespace {

// Turns variable arguments into the va_list that TorvaFormatQuoted takes, and maps a failure to a
// fixed text so that a result fits in one comparison. The error goes back to the caller, and
// va_end runs on both outcomes.
CStdString Fill(CStdString& error, const char* format, ...)
{
    CStdString out;
    va_list args;
    va_start(args, format);
    const bool ok = TorvaFormatQuoted(out, error, format, args);
    va_end(args);
    return ok ? out : CStdString("<refused>");
}

// How an argument is treated depends on where its conversion stands in the format: escaped inside
// double quotes, restricted to symbol characters outside strings, and unchanged or refused inside
// single quotes. "%*d" uses up two arguments, so 3 and 9 give a 9 that is three wide.
TEST(TorvaQuotedFormat, ArgumentsAreDataWhereverTheyStand)
{
    CStdString error;
    // Inside double quotes: escaped; the format's own escapes stay.
    EXPECT_EQ(Fill(error, "x=<\"%s\">", "a\"b\\c"), "x=<\"a\\\"b\\\\c\">");
    // The format's escaped quote does not end the string, so "%s" still counts as inside and the
    // argument's quote is escaped as well.
    EXPECT_EQ(Fill(error, "\"\\\"%s\"", "q\""), "\"\\\"q\\\"\"");
    EXPECT_EQ(Fill(error, "\"%c\"", '"'), "\"\\\"\"");
    // Outside strings: plain symbols only.
    EXPECT_EQ(Fill(error, "%s::%s", "stat", "move-1_$"), "stat::move-1_$");
    EXPECT_EQ(Fill(error, "%s", "a)"), "<refused>");
    // The message quotes the refused argument, so the caller can tell which name was at fault.
    EXPECT_NE(error.Find("a)"), -1);
    // A colon has a meaning in the notation: let through, it could turn a name into a scope mark
    // or a "::" pair.
    EXPECT_EQ(Fill(error, "%s", "a:b"), "<refused>");
    EXPECT_EQ(Fill(error, "%c", ','), "<refused>");
    // Single quotes have no escapes: a quote cannot stand inside.
    EXPECT_EQ(Fill(error, "'%s'", "x\"y"), "'x\"y'");
    EXPECT_EQ(Fill(error, "'%s'", "x'y"), "<refused>");
    // Numbers and the rest as printf fills them; "%n" never.
    EXPECT_EQ(
        Fill(error, "%d|%5d|%-3d|%ld|%lld|%u|%x|%.2f|%%|%*d", -7, 42, 1, 123456789L, 1LL << 40, 7u, 255u, 2.5, 3, 9),
        "-7|   42|1  |123456789|1099511627776|7|ff|2.50|%|  9");
    // In printf "%n" writes through its pointer argument, so it is refused like the format below,
    // which ends in the middle of a conversion.
    int count = 0;
    EXPECT_EQ(Fill(error, "%n", &count), "<refused>");
    EXPECT_EQ(Fill(error, "abc%"), "<refused>");
}

} // namespace
