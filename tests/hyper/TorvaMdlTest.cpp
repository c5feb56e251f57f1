// The model definition language: spec strings, the checks of a definition,
// loading, and validation of models against a definition.
#include "model/hyper/TorvaMdlInterpreter.h"

#include "MdlTestUtil.h"

#include "../common/FileTestUtil.h"
#include "../common/VocabularyTestUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using mdltest::BuildModel;
using mdltest::MasterInterpreter;

// One row of the spec table. Which of two things the last field holds depends on "ok": the text
// DescribeSpec makes of an accepted spec, or the exact message of a refused one.
struct SSpecCase
{
    // Handed to Parse with its own double quotes, just as a definition would hold it; the bare *
    // is the one row without them.
    const char* text;
    bool ok;
    const char* parsed; // "kind/sub-kind[#] name::sub [any-object|any-symbol]" or the message
};

// Folds a parsed spec into one line, so that a single comparison covers kind, sub-kind,
// declaration mark, names and wildcards. For "#data" it builds "0/0", then "#", then " data".
std::string DescribeSpec(const CTorvaMdlObjectSpec& spec)
{
    std::string text = std::to_string(spec.GetKind()) + "/" + std::to_string(spec.GetSubKind());
    if (spec.IsDeclaration())
        text += "#";
    // The blank is added even when the name is empty. That is why the row for * expects two
    // blanks: "0/0", a blank, no name, then " any-object".
    text += " " + spec.GetName().Str();
    if (!spec.GetSubname().IsEmpty())
        text += "::" + spec.GetSubname().Str();
    if (spec.IsAnyObject())
        text += " any-object";
    // Expected only when the whole symbol is the wildcard: "_" and "_&" carry the mark, while
    // "_::move" and "stat::_", with one half named, do not. The two wildcard marks also differ: *
    // has no name and is any-object, "_" keeps its name and is any-symbol.
    if (spec.IsAnySymbol())
        text += " any-symbol";
    return text;
}

TEST(TorvaMdlObjectSpec, SpecStringsReadAsTheTableSays)
{
    // The first number follows the family of the suffix: 0 for none or a colon, 1 for +, 2 for the
    // & forms, 3 for the = forms. The second tells the forms of a family apart, so "ref&" is 2/2
    // and "ref&[]" is 2/6. The suffix never stays in the name.
    const SSpecCase cases[] = {
        {"*", true, "0/0  any-object"},
        {"\"para\"", true, "0/0 para"},
        {"\"para:\"", true, "0/0 para"},
        {"\"#data\"", true, "0/0# data"},
        {"\"link+\"", true, "1/1 link"},
        {"\"ref&\"", true, "2/2 ref"},
        {"\"ref&[]\"", true, "2/6 ref"},
        {"\"ref&^\"", true, "2/3 ref"},
        {"\"ref&<\"", true, "2/4 ref"},
        {"\"ref&>\"", true, "2/5 ref"},
        {"\"ref&...\"", true, "2/7 ref"},
        {"\"ref&$\"", true, "2/8 ref"},
        {"\"ref&=\"", true, "2/9 ref"},
        {"\"lit=\"", true, "3/10 lit"},
        {"\"name=!\"", true, "3/11 name"},
        // Case is folded before the character test.
        {"\"Stat::MOVE\"", true, "0/0 stat::move"},
        {"\"_\"", true, "0/0 _ any-symbol"},
        {"\"_&\"", true, "2/2 _ any-symbol"},
        {"\"_::move\"", true, "0/0 _::move"},
        {"\"stat::_\"", true, "0/0 stat::_"},
        {"\"stat-x::a_1\"", true, "0/0 stat-x::a_1"},
        {"\"\"", false, "Object spec '\"\"' has no symbol!"},
        {"\"::move\"", false, "Object spec '\"::move\"' has no symbol!"},
        {"\"&\"", false, "Object spec '\"&\"' has no symbol!"},
        {"\"a b\"", false, "Object spec '\"a b\"' has invalid symbol!"},
        {"\"a.b\"", false, "Object spec '\"a.b\"' has invalid symbol!"},
        // Only the last suffix is a mark: one inside the name is a bad character.
        {"\"a=b\"", false, "Object spec '\"a=b\"' has invalid symbol!"},
    };
    for (const SSpecCase& c : cases)
    {
        // A new spec for each row, so that nothing left from the row before can satisfy an
        // expectation.
        CTorvaMdlObjectSpec spec;
        EXPECT_EQ(spec.Parse(7, c.text), c.ok) << c.text;
        EXPECT_EQ(c.ok ? DescribeSpec(spec) : spec.GetMessage().Str(), c.parsed) << c.text;
        // The object id given to Parse is kept only on success. A refused spec must answer -1, so
        // it cannot be taken for the spec of object 7.
        EXPECT_EQ(spec.GetObjectId(), c.ok ? 7 : -1) << c.text;
    }
}

TEST(TorvaMdlObjectSpec, ResolveFindsSymbolNameAndSubNameIds)
{
    CTorvaModel model;
    // Two symbols share the name "stat" and two share the sub-name "move", so a half-wildcard spec
    // has more than one candidate and cannot be resolved to a single symbol.
    BuildModel(model, "program(stat::move, stat::call, expr::move)");
    const CTorvaSymbolTable& symbols = model.GetSymbolTable();
    // The one spec goes through four rounds of Parse and Resolve. The order matters: the wildcard
    // round follows one that found a symbol, so its -1 also shows that the earlier id was dropped.
    CTorvaMdlObjectSpec spec;
    ASSERT_TRUE(spec.Parse(0, "\"stat::move\""));
    spec.Resolve(model);
    EXPECT_EQ(spec.GetSymbolId(), symbols.FindSymbol("stat", "move"));
    ASSERT_TRUE(spec.Parse(0, "\"_::move\""));
    spec.Resolve(model);
    EXPECT_EQ(spec.GetSymbolId(), -1);
    // With the name left open, only the sub-name id is there to compare with; it must equal the
    // one in the table entry of stat::move.
    EXPECT_EQ(spec.GetSubnameId(), symbols.GetSymbolConst(symbols.FindSymbol("stat", "move")).idSubname);
    ASSERT_TRUE(spec.Parse(0, "\"stat::_\""));
    spec.Resolve(model);
    EXPECT_EQ(spec.GetNameId(), symbols.GetSymbolConst(symbols.FindSymbol("stat", "call")).idName);
    ASSERT_TRUE(spec.Parse(0, "\"absent\""));
    spec.Resolve(model);
    // A symbol the model lacks gives -1, the same as a half-wildcard spec does above. The symbol
    // id alone therefore does not tell "not in this model" from "several symbols possible".
    EXPECT_EQ(spec.GetSymbolId(), -1);
}

// The message doubles as the expected outcome: an empty one means that the definition must load,
// any other that it must be refused with exactly this text.
struct SBuildCase
{
    const char* mdl;
    const char* message; // "" for a valid definition
};

// The symbol list is expanded here into rows of enum value, enum name and text, so an entry added
// to the list is compared with the model's own names without a change to this test.
TEST(TorvaMdlModel, EveryIdNamesItsText)
{
    CTorvaMdlModel model;
    CTorvaModel::CStringArray names;
    model.GetSymbolNames(names);
    migrix_test::ExpectVocabulary(
        {
#define TORVA_MDL_SYMBOL(id, text) {CTorvaMdlModel::SYM_##id, #id, text},
#include "model/hyper/TorvaMdlSymbols.def"
#undef TORVA_MDL_SYMBOL
        },
        names);
}

TEST(TorvaMdlModel, DefinitionsAreCheckedWithTheirMessages)
{
    // Capture indexes must count up from 0 without gaps: [0] then [2] is refused because 1 was
    // due. The operands of an or may share an index, since only one of them is needed for a match.
    // Under + or * an index is refused even when nested deeper, as in ("a"("b"[0]))*, because one
    // slot cannot hold several repetitions.
    const SBuildCase cases[] = {
        {"[root]: _;", ""},
        {"[root]: \"program\"(part*); part: \"para\" | \"sect\";", ""},
        {"// comment\n#region x\n/* block */ [root] : _ ;\n  #endregion\n", ""},
        {"\"para\": _(\"stat\"[0] | \"data\"[0], \"x\"[1]);", ""},
        {"\"ref&\"<\"a\" | !(\"b\")>: _;", ""},
        {"[root]: missing;", "MDL: Object [5] 'missing' could not be found!"},
        {"[root]: \"a b\";", "MDL: Object spec '\"a b\"' has invalid symbol!"},
        {"[root]: \"::x\";", "MDL: Object spec '\"::x\"' has no symbol!"},
        {"[root]: _<\"x\">;", "MDL: Object '*' cannot have a value!"},
        {"[root]: \"para:\"<\"x\">;", "MDL: Object '\"para:\"' cannot have a value!"},
        {"[root]: _(\"a\"[0]+);", "MDL: Array operator [0] cannot be used inside the scope of a + operand!"},
        {"[root]: _((\"a\"(\"b\"[0]))*);", "MDL: Array operator [0] cannot be used inside the scope of a * operand!"},
        {"[root]: _(\"a\"[0], \"b\"[0]);", "MDL: Array index [0] is duplicate. This is only allowed in an or operand."},
        {"[root]: _(\"a\"[0], \"b\"[2]);", "MDL: Expected array index 1 instead of 2!"},
        {"x: _;", "MDL: DML has no root rules!"},
        {"", "MDL spec is empty!"},
    };
    for (const SBuildCase& c : cases)
    {
        CTorvaMdlInterpreter interpreter(MasterInterpreter());
        EXPECT_EQ(interpreter.ParseMdl(c.mdl), *c.message == '\0') << c.mdl;
        // The comparison also runs for valid rows, so a definition that loads must leave the
        // message empty and not merely return true.
        EXPECT_EQ(interpreter.GetMessage(), c.message) << c.mdl;
        EXPECT_EQ(interpreter.IsReady(), *c.message == '\0') << c.mdl;
    }
    // Texts the parser refuses carry its message after "MDL: ".
    for (const char* bad : {"[root]: _", "[root]: _; %", "[root] _;", "[root]: (_;"})
    {
        CTorvaMdlInterpreter interpreter(MasterInterpreter());
        EXPECT_FALSE(interpreter.ParseMdl(bad)) << bad;
        // Only the prefix is compared, because the rest is the parser's own wording. The four
        // texts lack the final semicolon, carry a stray character, lack the colon and leave a
        // parenthesis open.
        EXPECT_TRUE(interpreter.GetMessage().StartsWith("MDL: ")) << bad << ": " << interpreter.GetMessage().Str();
    }
    // Made without the master interpreter and without Init, so it has no parser. ParseMdl must
    // report that through its result and message.
    CTorvaMdlInterpreter bare;
    EXPECT_FALSE(bare.ParseMdl("[root]: _;"));
    EXPECT_EQ(bare.GetMessage(), "There's no valid MLD parser!");
}

TEST(TorvaMdlModel, BuildGivesTheShapeOfTheText)
{
    CTorvaMdlInterpreter interpreter(MasterInterpreter());
    // A small text that still uses a value, a capture, an optional reference, a second rule and a
    // plus, so each of them shows up in the expected shape.
    ASSERT_TRUE(interpreter.ParseMdl("[root]: \"p=\"<\"v\">[0](r?); r: _+;")) << interpreter.GetMessage().Str();
    const CTorvaMdlModel& mdl = interpreter.GetMdlModel();
    CStdString dump;
    mdl.DumpTree(dump, -1, -1);
    std::string shape;
    CTorvaModel::CIntArray ids;
    // Pre-order puts a parent before its children, which lets a flat list of symbols stand for the
    // tree.
    mdl.GetSubtreeObjects(mdl.GetRoot(), TORVA_ORDER_PRE, ids, true);
    for (int id : ids)
        shape += mdl.GetSymbolText(id).Str() + (mdl.GetObjectConst(id).IsDeclaration() ? "#" : "") + " ";
    // Read against the text: <"v"> gives "values value", [0] gives "id", (r?) gives "sub-objects
    // op::optional rule", and _+ gives "op::plus object symbol". The # marks a declaration, so the
    // "rule" after op::optional is the reference to r and the last "rule#" declares it.
    EXPECT_EQ(shape, "rules rule rule# name pattern object symbol values value id sub-objects op::optional rule "
                     "rule rule# name pattern op::plus object symbol ")
        << dump.Str();
    EXPECT_EQ(mdl.GetIdCount(), 1);
    // Only [root] counts. The rule r has a plain name, so it is reached through references and is
    // no starting point of its own.
    EXPECT_EQ(mdl.GetRootRules().GetSize(), 1);
    // The reference to r is linked to r's declaration.
    int ref = -1;
    // Not all users of the symbol are references, hence the filter. The text refers to a rule
    // once, so keeping the last hit is enough.
    for (int id : mdl.GetUsersOf(CTorvaMdlModel::SYM_RULE))
        if (mdl.IsReference(id))
            ref = id;
    ASSERT_NE(ref, -1);
    EXPECT_EQ(mdl.GetValueText(mdl.GetLinkedObject(ref)), "r");

    // The spec of a "symbol" object, the same through both accessors; an
    // object without one gives the cleared spare spec.
    CTorvaMdlModel copy = mdl;
    const int symbol = copy.GetUsersOf(CTorvaMdlModel::SYM_SYMBOL)[0];
    // Addresses are compared, not contents: both accessors must hand out the same stored spec and
    // not a copy of it.
    EXPECT_EQ(&copy.GetObjectSpec(symbol), &copy.GetObjectSpecConst(symbol));
    // The text was "p=". The suffix went into the kind, so the name is "p" alone.
    EXPECT_EQ(copy.GetObjectSpec(symbol).GetName(), "p");
    EXPECT_TRUE(copy.GetObjectSpec(copy.GetRoot()).GetName().IsEmpty());
}

TEST(TorvaMdlInterpreter, AFailedLoadLeavesTheInterpreterNotReady)
{
    CTorvaMdlInterpreter interpreter(MasterInterpreter());
    ASSERT_TRUE(interpreter.ParseMdl("[root]: _;"));
    ASSERT_TRUE(interpreter.IsReady());
    // A text that does not parse, one that fails a check, an empty one.
    for (const char* bad : {"[root]: (", "[root]: nothing;", ""})
    {
        // A good definition is loaded again before each bad one. Otherwise the second and third
        // text would meet an interpreter that was already not ready, and the test would not show
        // that the failure itself ends readiness.
        ASSERT_TRUE(interpreter.ParseMdl("[root]: _;"));
        EXPECT_FALSE(interpreter.ParseMdl(bad)) << bad;
        EXPECT_FALSE(interpreter.IsReady()) << bad;
        // Has to be checked before Validate, which puts its own message in place of the one from
        // the load.
        EXPECT_FALSE(interpreter.GetMessage().IsEmpty()) << bad;
        CTorvaModel model;
        BuildModel(model, "x");
        // The earlier definition [root]: _ would accept this model, so a false here shows that it
        // is no longer in use after the failed load.
        EXPECT_FALSE(interpreter.Validate(&model)) << bad;
        EXPECT_EQ(interpreter.GetMessage(), "Interpreter was not created with a valid spec!");
    }
    // A file that cannot be read.
    ASSERT_TRUE(interpreter.ParseMdl("[root]: _;"));
    EXPECT_FALSE(interpreter.LoadFile(CStdPath("/nonexistent/dir/Lang.mdl")));
    EXPECT_FALSE(interpreter.IsReady());
    EXPECT_FALSE(interpreter.GetMessage().IsEmpty());
}

// Each model job of a run makes an interpreter: the definition language's
// parser is built once per process and every interpreter gets a copy of it
// that reads definitions as a freshly built one does.
TEST(TorvaMdlInterpreter, TheDefinitionGrammarIsBuiltOncePerProcess)
{
    CTorvaMdlInterpreter first;
    ASSERT_TRUE(first.Init()) << first.GetMessage().Str();
    const int builds = CTorvaMdlInterpreter::GetGrammarBuildCount();
    // The count belongs to the process, so parsers built for tests that ran earlier are included.
    // It must be 1 whether this test runs alone or after others.
    EXPECT_EQ(builds, 1);
    for (int i = 0; i < 3; ++i)
    {
        CTorvaMdlInterpreter next;
        ASSERT_TRUE(next.Init()) << next.GetMessage().Str();
        ASSERT_TRUE(next.ParseMdl("[root]: \"p=\"<\"v\">[0](r?); r: _+;")) << next.GetMessage().Str();
        EXPECT_TRUE(next.IsReady());
        // Ends each round with a refused text. The next round's interpreter must still read a
        // valid definition, so a failure in one copy must not reach the others.
        EXPECT_FALSE(next.ParseMdl("[root]: ("));
    }
    EXPECT_EQ(CTorvaMdlInterpreter::GetGrammarBuildCount(), builds);
}

TEST(TorvaMdlInterpreter, LoadFileReadsADefinition)
{
    migrix_test::TempDir dir;
    // The file starts with a UTF-8 byte order mark and ends its line with CR LF. Neither belongs
    // to the definition language, so loading must cope with both.
    ASSERT_TRUE(migrix_test::WriteBytes(dir / "Lang.mdl", "\xEF\xBB\xBF[root]: \"program\";\r\n"));
    CTorvaMdlInterpreter interpreter(MasterInterpreter());
    ASSERT_TRUE(interpreter.LoadFile(CStdPath(dir.File("Lang.mdl")))) << "[" << interpreter.GetMessage().Str() << "]";
    CTorvaModel good;
    BuildModel(good, "program");
    CTorvaModel bad;
    BuildModel(bad, "other");
    // One accepted and one refused model together show that the rule in the file was really read,
    // not just that loading returned true.
    EXPECT_TRUE(interpreter.Validate(&good));
    EXPECT_FALSE(interpreter.Validate(&bad));
}

struct SValidateCase
{
    const char* mdl;
    const char* model;
    bool valid;
};

TEST(TorvaMdlInterpreter, ValidateChecksEveryRootRule)
{
    // Sub-objects must be used up completely: with "para"?, "stat" on (para, para, stat) the
    // optional takes at most one para, the other meets "stat" and fails. A rule of several
    // elements goes on along the siblings: "if", "then" holds on p(if, then) but fails on p(x,
    // if), where nothing follows the if. A rule whose left side finds no object holds, as "stat"
    // does on p(para).
    const SValidateCase cases[] = {
        {"[root]: _;", "anything(a, b)", true},
        {"[root]: \"program\"(\"para\"*);", "program(para, para)", true},
        {"[root]: \"program\"(\"para\"*);", "program", true},
        {"[root]: \"program\"(\"para\"*);", "program(para, stat)", false},
        {"[root]: \"program\"();", "program(para)", false},
        {"[root]: \"program\"();", "program", true},
        {"[root]: \"program\"(\"para\"+);", "program", false},
        {"[root]: \"program\"(\"para\"?, \"stat\");", "program(stat)", true},
        {"[root]: \"program\"(\"para\"?, \"stat\");", "program(para, stat)", true},
        {"[root]: \"program\"(\"para\"?, \"stat\");", "program(para, para, stat)", false},
        {"[root]: \"program\"(\"para\" | \"sect\", _*);", "program(sect, x)", true},
        // Star backtracking: zero, one, then two repetitions are tried.
        {"[root]: _(\"a\"*, \"a\");", "r(a, a, a)", true},
        {"[root]: _(\"a\"*, \"a\", \"b\");", "r(a, a, a, b)", true},
        {"[root]: _(\"a\"+, \"a\");", "r(a)", false},
        // A rule with an object spec left side applies to each such object.
        {"[root]: _; \"stat\": _(\"ref&\");", "p(stat(ref&<\"A\">), stat(ref&<\"B\">))", true},
        {"[root]: _; \"stat\": _(\"ref&\");", "p(stat(ref&<\"A\">), stat)", false},
        {"[root]: _; \"stat\": _(\"ref&\");", "p(para)", true},
        // Values, negated values, wildcards.
        {"[root]: _(\"lit=\"<\"1\" | \"2\">*);", "p(lit=<\"1\">, lit=<\"2\">)", true},
        {"[root]: _(\"lit=\"<\"1\" | \"2\">*);", "p(lit=<\"1\">, lit=<\"3\">)", false},
        {"[root]: _(\"lit=\"<!\"3\">*);", "p(lit=<\"1\">, lit=<\"3\">)", false},
        {"[root]: _(\"_::move\"+);", "p(stat::move, expr::move)", true},
        {"[root]: _(\"_::move\"+);", "p(stat::move, stat::call)", false},
        {"[root]: _(\"stat::_\"+);", "p(stat::move, stat::call)", true},
        {"[root]: _(\"_&\"+);", "p(a&<\"x\">, b&<\"y\">)", true},
        {"[root]: _(\"_&\"+);", "p(a&<\"x\">, b)", false},
        {"[root]: _(\"#data\");", "p(#data)", true},
        {"[root]: _(\"data\");", "p(#data)", false},
        // Recursion through a rule that descends into sub-objects.
        {"[root]: tree; tree: \"node\"(tree*);", "node(node(node), node)", true},
        {"[root]: tree; tree: \"node\"(tree*);", "node(node(leaf))", false},
        // A rule met again at the same object fails there; the other operand holds.
        {"[root]: x; x: x | \"program\";", "program", true},
        {"[root]: x; x: x | \"program\";", "other", false},
        // Every element of a right side is checked, in sequence.
        {"[root]: _(r); r: \"a\", \"b\";", "p(a, b)", true},
        {"[root]: _(r); r: \"a\", \"b\";", "p(a, c)", false},
        {"[root]: _; \"if\": \"if\", \"then\";", "p(if, then)", true},
        {"[root]: _; \"if\": \"if\", \"then\";", "p(if, other)", false},
        {"[root]: _; \"if\": \"if\", \"then\";", "p(x, if)", false},
        {"[root]: _(r, \"c\"); r: \"a\", \"b\"*;", "p(a, b, b, c)", true},
    };
    for (const SValidateCase& c : cases)
    {
        CTorvaMdlInterpreter interpreter(MasterInterpreter());
        ASSERT_TRUE(interpreter.ParseMdl(c.mdl)) << c.mdl << ": " << interpreter.GetMessage().Str();
        CTorvaModel model;
        BuildModel(model, c.model);
        EXPECT_EQ(interpreter.Validate(&model), c.valid) << c.mdl << " on " << c.model << "\n"
                                                         << interpreter.GetMessage().Str();
        if (!c.valid)
        {
            // A refusal must always come with an explanation; for accepted models the message is
            // not checked.
            EXPECT_FALSE(interpreter.GetMessage().IsEmpty()) << c.mdl << " on " << c.model;
        }
    }
}

// The message is the whole trace, so wording, order, depth and object ids are all compared.
struct STraceCase
{
    const char* mdl;
    const char* model;
    const char* message;
};

TEST(TorvaMdlInterpreter, FailuresAreDescribedByTheirTrace)
{
    // The leading number is the depth, and the number in parentheses is the object's id, counted
    // in pre-order: in program(para, stat) the stat is 2. A failed or lists both operands at the
    // same depth. Inside a referenced rule the lines name that rule, so "in rule [root]" changes
    // to "in rule r" below "Failed rule 'r'".
    const STraceCase cases[] = {
        {"[root]: \"program\"();", "program(para)",
         "01>  Unmatched object '\"program\"()' in rule [root].\n"
         "02>    Object 'program' (0) cannot have sub-objects -- rule [root].\n"},
        {"[root]: \"program\"(\"para\"*);", "program(para, stat)",
         "01>  Unmatched object '\"program\"(\"para\"*)' in rule [root].\n"
         "02>    Unexpected object 'stat' (2) -- rule [root].\n"
         // The repetition that ended the star stays below.
         "03>      Symbol '\"para\"' doesn't match 'stat' (2) -- rule [root].\n"},
        {"[root]: \"program\";", "other",
         "01>  Unmatched object '\"program\"' in rule [root].\n"
         "02>    Symbol '\"program\"' doesn't match 'other' (0) -- rule [root].\n"},
        {"[root]: _(\"lit=\"<\"1\">);", "p(lit=<\"2\">)",
         "01>  Unmatched object '_(\"lit=\"<\"1\">)' in rule [root].\n"
         "02>    Unmatched object '\"lit=\"<\"1\">' in rule [root].\n"
         "03>      Invalid value '2' of object 'lit' (1) -- rule [root].\n"},
        {"[root]: _(\"a\" | \"b\");", "p(c)",
         "01>  Unmatched object '_(\"a\" | \"b\")' in rule [root].\n"
         "02>    Failed or '\"a\" | \"b\"' in rule [root].\n"
         "03>      Unmatched object '\"a\"' in rule [root].\n"
         "04>        Symbol '\"a\"' doesn't match 'c' (1) -- rule [root].\n"
         "03>      Unmatched object '\"b\"' in rule [root].\n"
         "04>        Symbol '\"b\"' doesn't match 'c' (1) -- rule [root].\n"},
        {"[root]: _(r); r: \"a\";", "p(b)",
         "01>  Unmatched object '_(r)' in rule [root].\n"
         "02>    Failed rule 'r' in rule [root].\n"
         "03>      Unmatched object '\"a\"' in rule r.\n"
         "04>        Symbol '\"a\"' doesn't match 'b' (1) -- rule r.\n"},
        {"[root]: _(\"a\"+);", "p(b)",
         "01>  Unmatched object '_(\"a\"+)' in rule [root].\n"
         "02>    Failed plus '\"a\"+' in rule [root].\n"
         "03>      Unmatched object '\"a\"' in rule [root].\n"
         "04>        Symbol '\"a\"' doesn't match 'b' (1) -- rule [root].\n"},
    };
    for (const STraceCase& c : cases)
    {
        CTorvaMdlInterpreter interpreter(MasterInterpreter());
        ASSERT_TRUE(interpreter.ParseMdl(c.mdl)) << c.mdl << ": " << interpreter.GetMessage().Str();
        CTorvaModel model;
        BuildModel(model, c.model);
        EXPECT_FALSE(interpreter.Validate(&model)) << c.mdl;
        EXPECT_EQ(interpreter.GetMessage(), c.message) << c.mdl;
    }
}

TEST(TorvaMdlTrace, FormatIndentsByDepthAndCollectsObjects)
{
    CTorvaMdlTrace trace;
    // Has to be set before SetFailure and AddChild, which record nothing while it is false, as the
    // end of this test shows.
    trace.bEnabled = true;
    trace.SetFailure(1, 5, MDL_FAIL_OBJECT);
    trace.strText = "outer";
    CTorvaMdlTrace child;
    child.bEnabled = true;
    child.SetFailure(2, 6, MDL_FAIL_SYMBOL);
    child.strText = "inner";
    trace.AddChild(child);
    trace.AddChild(child);
    // The argument is the depth of the outermost line. Each level adds two blanks after the mark:
    // two at depth 1, four at depth 2.
    EXPECT_EQ(trace.Format(1), "01>  outer\n02>    inner\n02>    inner\n");
    CStdArray<int> objects;
    trace.CollectObjects(objects);
    // The child was added twice and is printed twice, but its object 6 is collected once: 5 and 6,
    // not 5, 6, 6.
    ASSERT_EQ(objects.GetSize(), 2);
    EXPECT_EQ(objects[0], 5);
    EXPECT_EQ(objects[1], 6);
    // Nothing is recorded while tracing is off.
    CTorvaMdlTrace off;
    off.SetFailure(1, 2, MDL_FAIL_OR);
    off.AddChild(child);
    // The child being added is itself enabled; the flag of the receiving trace decides.
    EXPECT_EQ(off.nCode, MDL_FAIL_NONE);
    EXPECT_TRUE(off.aChildren.IsEmpty());
}

TEST(TorvaMdlInterpreter, CapturesOfBothOrOperandsKeepTheFirst)
{
    CTorvaMdlInterpreter interpreter(MasterInterpreter());
    ASSERT_TRUE(interpreter.ParseMdl("\"p\": _; \"p\"((\"a\"[0] | \"a\"(\"x\"[0])), \"b\"[1]): _;"))
        << interpreter.GetMessage().Str();
    CTorvaModel model;
    // Ids run in pre-order: p is 0, a is 1, x is 2, b is 3. The object a fits both operands of the
    // or, and each would fill slot 0, the first with 1 and the second with 2.
    BuildModel(model, "p(a(x), b)");
    ASSERT_TRUE(interpreter.SetModel(&model));
    CTorvaMdlMatchArray matches;
    // Index 1 picks the second root rule, the one with captures; the first is a plain "p": _ that
    // captures nothing.
    ASSERT_EQ(interpreter.FindRuleMatches(matches, interpreter.GetMdlModel().GetRootRules()[1]), 1);
    EXPECT_EQ(matches[0].GetId(0), 1); // "a", not "x" (2)
    EXPECT_EQ(matches[0].GetId(1), 3);
}

TEST(TorvaMdlInterpreter, ValidationReadsTheModelOnly)
{
    CTorvaMdlInterpreter interpreter(MasterInterpreter());
    ASSERT_TRUE(interpreter.ParseMdl("[root]: tree; tree: \"node\"(tree*); \"node\": _;"));
    CTorvaModel model;
    BuildModel(model, "node(node(node), leaf)");
    CStdString before;
    model.DumpTree(before, -1, 0);
    // Fails at the leaf, which tree does not allow, after the recursion has gone through the
    // nested nodes. The comparison of the dumps thus covers a deep walk and a failure.
    EXPECT_FALSE(interpreter.Validate(&model));
    CStdString after;
    model.DumpTree(after, -1, 0);
    EXPECT_EQ(before, after);
    // Validate binds the model as the target and keeps it bound even though validation failed.
    EXPECT_EQ(interpreter.GetModel(), &model);
    // A copy has the definition but no target; the original keeps its own.
    CTorvaMdlInterpreter copy(interpreter);
    EXPECT_TRUE(copy.IsReady());
    EXPECT_EQ(copy.GetModel(), nullptr);
    CTorvaModel good;
    BuildModel(good, "node(node)");
    // Binds the copy to its own model; the next line makes sure that the original's target did not
    // move with it.
    EXPECT_TRUE(copy.Validate(&good));
    EXPECT_EQ(interpreter.GetModel(), &model);
}

TEST(TorvaMdlInterpreter, RootRuleLookupsReportTheirErrors)
{
    CTorvaMdlInterpreter interpreter(MasterInterpreter());
    CTorvaMdlMatchArray matches;
    // Lookups return -1 for an error, which callers must keep apart from 0, the count when nothing
    // matches.
    EXPECT_EQ(interpreter.FindFirstRuleMatches(matches), -1); // no target
    CTorvaModel model;
    BuildModel(model, "p");
    EXPECT_FALSE(interpreter.SetModel(&model));
    EXPECT_EQ(interpreter.GetMessage(), "Interpreter was not created with a valid spec!");
    EXPECT_EQ(interpreter.FindRuleMatches(matches, -1), -1);
    EXPECT_EQ(interpreter.GetMessage(), "Invalid root object!");
    ASSERT_TRUE(interpreter.ParseMdl("[root]: _; x: _;"));
    ASSERT_TRUE(interpreter.SetModel(&model));
    EXPECT_EQ(interpreter.FindFirstRuleMatches(matches), 1);
    EXPECT_EQ(matches[0].idObject, model.GetRoot());
    // Sub-objects count from 0, so this is the second rule of the text, x.
    const int named = interpreter.GetMdlModel().GetObjectConst(interpreter.GetMdlModel().GetRoot()).GetSubObject(1);
    // A rule with a plain name does not say which objects it applies to, so a lookup cannot start
    // from it and reports an error even though its pattern would match anything.
    EXPECT_EQ(interpreter.FindRuleMatches(matches, named), -1);
    EXPECT_EQ(interpreter.GetMessage(), "Rule 'x' is not a valid root");
}

} // namespace

namespace {

TEST(TorvaMdlInterpreter, ShippedDefinitionsLoadAndAcceptEveryRootedModel)
{
    // The test data folder is tests/hyper/data of the source tree.
    const std::string folder = (std::filesystem::path(MIGRIX_TEST_DATA).parent_path().parent_path().parent_path() /
                                "production" / "0.1 - Grammars")
                                   .string() +
                               "/";
    // Each of these must load, and each must refuse both a small generic program tree and a model
    // without any object.
    for (const char* name : {"Cobol", "IbmJcl", "Bms", "Java"})
    {
        CTorvaMdlInterpreter interpreter(MasterInterpreter());
        const std::string path = folder + name + ".mdl";
        ASSERT_TRUE(interpreter.LoadFile(CStdPath(path.c_str()))) << path << ": " << interpreter.GetMessage().Str();
        CTorvaModel model;
        BuildModel(model, "program(para(stat::move))");
        // Every definition describes its own models (checked on those in
        // tests/cobol, tests/jcl, tests/bms and tests/java).
        EXPECT_FALSE(interpreter.Validate(&model)) << name;
        CTorvaModel empty;
        EXPECT_FALSE(interpreter.Validate(&empty)) << name;
    }
    // The SQL definition is written out (the SQL tests check it against the
    // grammar's models): it loads and accepts SQL trees only.
    CTorvaMdlInterpreter sql(MasterInterpreter());
    const std::string path = folder + "Db2Plsql.mdl";
    ASSERT_TRUE(sql.LoadFile(CStdPath(path.c_str()))) << path << ": " << sql.GetMessage().Str();
    CTorvaModel sqlModel;
    // The smallest kind of tree the SQL definition is expected to take: an sql root with one
    // statement. The program tree and the empty model below must be refused by the same
    // interpreter.
    BuildModel(sqlModel, "sql(sql-stat::commit)");
    EXPECT_TRUE(sql.Validate(&sqlModel)) << sql.GetMessage().Str();
    CTorvaModel cobol;
    BuildModel(cobol, "program(para(stat::move))");
    EXPECT_FALSE(sql.Validate(&cobol));
    CTorvaModel empty;
    EXPECT_FALSE(sql.Validate(&empty));
}

} // namespace
