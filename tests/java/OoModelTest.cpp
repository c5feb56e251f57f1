// The object-oriented target model: its fixed vocabulary, the copy from a
// source model with the id maps, the saved form, type names and object
// descriptions.
#include "JavaTestUtil.h"

#include "languages/java/JavaLinker.h"
#include "tests/common/VocabularyTestUtil.h"

using namespace javatest;

namespace {

// The vocabularies in their fixed order, '|' between the names.
const char* const kSymbols =
    "access|annotation|annotation-value|array|array-initializer|boolean|builtin|case|catch|class|code-block|"
    "constructor|default|else|enum|expr::add|expr::and|expr::assign-add|expr::assign-div|expr::assign-mod|"
    "expr::assign-mul|expr::assign-sub|expr::assign|expr::bit-and|expr::bit-not|expr::bit-or|"
    "expr::bit-shift-left|expr::bit-shift-right|expr::braced|expr::condition|expr::divide|expr::equal|"
    "expr::greater-equal|expr::greater-than|expr::decrement|expr::increment|expr::index|expr::init|"
    "expr::lambda|expr::less-equal|expr::less-than|expr::method-reference|expr::modulo|expr::multiply|"
    "expr::not-equal|expr::negative|expr::new|expr::not|expr::or|expr::positive|expr::subtract|expr::type-of|"
    "init|integer|interface|iterator|label|literal::bit|literal::boolean|literal::char|literal::constant|"
    "literal::decimal|literal::double|literal::float|literal::hexadecimal|literal::int|literal::long|"
    "literal::octal|literal::string|literal::uint|literal::ulong|method|modifier|name|op::access|op::array|"
    "op::call|op::cast|parameter|property|source|stat::break|stat::continue|stat::do-while|stat::empty|"
    "stat::expr|stat::for|stat::foreach|stat::goto|stat::if|stat::import|stat::return|stat::switch|"
    "stat::throw|stat::try|stat::verbatim|stat::while|string|then|type|type-parameters|variable|"
    // The Java model's own, 102 on.
    "const|double|expr::instanceof|expr::less-or-generic|extends|float|generic-type|implements|import|member|"
    "package|parameters|prim-type|resolve-class-indirect|stat::label|throws";
// Position is id, as in the symbol list. "override" (8) and "Override" (19) differ only in case,
// so a lookup that ignored case could not give both their own ids.
const char* const kValues = "false|true|private|protected|public|increment_incl|decrement|abstract|override|ref|"
                            "static|null|object|this|void|"
                            "enum|final|static final|integer|Override|string|super|Test|equals|trim";
// The linker numbers its symbols by itself: "class" is 1 here but 9 in the model's list, so the
// two kinds of id must not be mixed.
const char* const kLinkSymbols =
    "annotation|class|class::parameter|constructor|enum|ident|interface|member|method|package|parameter|variable";

// Cuts at each '|' and keeps empty pieces, so "a||b" gives three names. A '|' at the end of a list
// would add an empty name and upset the counts checked below.
std::vector<std::string> SplitNames(const char* text)
{
    std::vector<std::string> names;
    std::string current;
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p == '|')
        {
            names.push_back(current);
            current.clear();
        }
        else
        {
            current += *p;
        }
    }
    // The last name has no '|' after it and is added here.
    names.push_back(current);
    return names;
}

// A source model of another language: its own vocabulary, some names of
// which the target vocabulary has too.
class CSourceModel : public CLangModel
{
public:
    void GetSymbolNames(CStringArray& names) const override
    {
        // The order gives the source ids 0 to 3. The target has "stat::if" and "variable" under
        // other ids and lacks "program" and "paragraph", so a copy meets both situations.
        for (const char* name : {"program", "stat::if", "variable", "paragraph"})
            names.Add(CStdString(name));
    }
    // TOTAL is source value 0. AMOUNT is not listed and enters the value table only when
    // BuildSource names the paragraph.
    void GetValueNames(CStringArray& names) const override { names.Add(CStdString("TOTAL")); }
};

// program -> stat::if -> variable TOTAL, paragraph AMOUNT
void BuildSource(CSourceModel& source)
{
    // The tests rely on the order of creation: object 0 is the program, 1 the stat::if, 2 the use
    // of TOTAL and 3 the paragraph.
    source.Init("PROG.cbl");
    const int program = source.CreateScope(-1, 0);
    const int statement = source.CreateDefinition(program, 1);
    source.CreateReference(statement, "TOTAL", 2);
    const int paragraph = source.CreateDeclaration(program, 3);
    source.CreateIdentifier(paragraph, "AMOUNT", 2);
}

} // namespace

TEST(OoVocabulary, EverySymbolAndValueHasItsFixedId)
{
    CJavaModel model;
    model.Init("X.cbl");
    const std::vector<std::string> symbols = SplitNames(kSymbols);
    // The counts are asserted first because the loop indexes both lists up to JAVA_SYMBOL_COUNT; a
    // differing length must stop the test before that.
    ASSERT_EQ(symbols.size(), static_cast<size_t>(JAVA_SYMBOL_COUNT));
    CStdArray<CStdString> names;
    model.GetSymbolNames(names);
    ASSERT_EQ(names.GetSize(), JAVA_SYMBOL_COUNT);
    for (int id = 0; id < JAVA_SYMBOL_COUNT; ++id)
    {
        EXPECT_EQ(names[id].Str(), symbols[id]) << id;
        // The way back from text to id is checked as well. Two swapped names would leave the count
        // right but fail both here and at the position check.
        EXPECT_EQ(model.GetSymbolTable().FindSymbol(CStdString(symbols[id].c_str()), ""), id) << symbols[id];
    }
    const std::vector<std::string> values = SplitNames(kValues);
    ASSERT_EQ(values.size(), static_cast<size_t>(JAVA_VALUE_COUNT));
    // Right after Init the value table holds exactly the fixed values, so their ids start at 0 and
    // the first text a program adds comes after them.
    ASSERT_EQ(model.GetValueTable().GetCount(), JAVA_VALUE_COUNT);
    for (int id = 0; id < JAVA_VALUE_COUNT; ++id)
        EXPECT_EQ(model.GetValueTable().FindValue(CStdString(values[id].c_str())), id) << values[id];
    // The linker's list, whose positions the alias pairs use.
    CJavaLinker linker;
    CStdArray<CStdString> linked;
    linker.GetLinkSymbols(linked);
    const std::vector<std::string> expected = SplitNames(kLinkSymbols);
    ASSERT_EQ(linked.GetSize(), JAVA_LINK_SYMBOL_COUNT);
    for (int i = 0; i < linked.GetSize(); ++i)
        EXPECT_EQ(linked[i].Str(), expected[static_cast<size_t>(i)]);
}

// Each .def file is expanded into rows of enumerator, identifier and text, so a row ties the
// constant used in code to the name the model reports. The OO entries come before the Java ones,
// in the order of their ids.
TEST(OoVocabulary, EveryIdNamesItsText)
{
    using migrix_test::ExpectVocabulary;
    CJavaModel model;
    CTorvaModel::CStringArray names;
    model.GetSymbolNames(names);
    ExpectVocabulary(
        {
#define OO_SYMBOL(id, text) {OO_SYM_##id, #id, text},
#include "languages/java/OoSymbols.def"
#undef OO_SYMBOL
#define JAVA_SYMBOL(id, text) {JAVA_SYM_##id, #id, text},
#include "languages/java/JavaSymbols.def"
#undef JAVA_SYMBOL
        },
        names);
    // The array is used for three lists in turn and is emptied in between, so that names of one
    // vocabulary cannot end up in the next comparison.
    names.RemoveAll();
    model.GetValueNames(names);
    ExpectVocabulary(
        {
#define OO_VALUE(id, text) {OO_VAL_##id, #id, text},
#include "languages/java/OoValues.def"
#undef OO_VALUE
#define JAVA_VALUE(id, text) {JAVA_VAL_##id, #id, text},
#include "languages/java/JavaValues.def"
#undef JAVA_VALUE
        },
        names);
    names.RemoveAll();
    CJavaLinker().GetLinkSymbols(names);
    ExpectVocabulary(
        {
#define JAVA_LINK_SYMBOL(id, text) {JAVA_LINK_##id, #id, text},
#include "languages/java/JavaLinkSymbols.def"
#undef JAVA_LINK_SYMBOL
        },
        names);
}

TEST(OoModel, CopyFromGivesTheTargetVocabularyAndMapsIdsBothWays)
{
    CSourceModel source;
    BuildSource(source);
    CJavaModel target;
    // The copy never takes the source's tables, whatever the flag says.
    target.CopyFrom(source, "PROG.cbl", true);
    // The copy keeps the object ids, which is why the checks below can use the source's object
    // numbers on the target. It is an assertion because those checks would otherwise read the
    // wrong objects.
    ASSERT_EQ(target.GetObjectCount(), source.GetObjectCount());
    EXPECT_EQ(target.GetSymbolId(1), OO_SYM_STAT_IF);
    EXPECT_EQ(target.GetSymbolId(2), OO_SYM_VARIABLE);
    EXPECT_EQ(target.MapSymbolFromCopySource(1), OO_SYM_STAT_IF);
    EXPECT_EQ(target.MapSymbolToCopySource(OO_SYM_STAT_IF), 1);
    // A name the target vocabulary lacks is added after it.
    const int program = target.GetSymbolId(0);
    EXPECT_EQ(target.GetSymbolText(0), "program");
    EXPECT_GE(program, JAVA_SYMBOL_COUNT);
    // The added symbol is mapped back too: source id 0 became an id at or above JAVA_SYMBOL_COUNT
    // and returns as 0.
    EXPECT_EQ(target.MapSymbolToCopySource(program), 0);
    // Ids the source never had, negative ids and ids beyond a map give -1.
    for (int id : {static_cast<int>(OO_SYM_ACCESS), -1, 5000})
        EXPECT_EQ(target.MapSymbolToCopySource(id), -1) << id;
    // The source has symbols 0 to 3, so 4 is the first id past the end.
    EXPECT_EQ(target.MapSymbolFromCopySource(4), -1);
    // Values: interned here, the users moved over.
    const int total = target.GetValueId(2);
    EXPECT_EQ(target.GetValueText(2), "TOTAL");
    EXPECT_EQ(target.MapValueToCopySource(total), 0);
    EXPECT_EQ(target.MapValueFromCopySource(0), total);
    // "public" is a fixed value of the target that the source never had.
    EXPECT_EQ(target.MapValueToCopySource(OO_VAL_PUBLIC), -1);
    EXPECT_EQ(target.GetValueText(3), "AMOUNT");
    // The two users are the use of TOTAL and the identifier AMOUNT, both created with the source's
    // symbol 2.
    EXPECT_EQ(target.GetSymbolTable().GetUsers(OO_SYM_VARIABLE).GetSize(), 2);
    EXPECT_EQ(target.GetConsistencyReport(), "");
}

// A program that uses one item thousands of times: every use moves to the
// target's symbol and value, in the order of the objects, and the copy is
// consistent (each symbol's and value's users are the objects that carry
// it, once).
TEST(OoModel, CopyFromMovesEveryUseOfOneItem)
{
    constexpr int kUses = 20000;
    CSourceModel source;
    BuildSource(source);
    // This is the id of the stat::if that BuildSource creates as its second object.
    const int statement = 1;
    for (int i = 0; i < kUses; ++i)
        source.CreateReference(statement, "TOTAL", 2);
    CJavaModel target;
    target.CopyFrom(source, "PROG.cbl", false);
    ASSERT_EQ(target.GetObjectCount(), source.GetObjectCount());
    const CStdArray<int>& variables = target.GetSymbolTable().GetUsers(OO_SYM_VARIABLE);
    // To the new uses come the one TOTAL and the identifier AMOUNT from BuildSource, which share
    // the symbol: 20000 + 2.
    ASSERT_EQ(variables.GetSize(), kUses + 2);
    // Strictly rising ids show both that the order is kept and that no object is entered twice.
    for (int i = 1; i < variables.GetSize(); ++i)
        ASSERT_LT(variables[i - 1], variables[i]);
    const int total = target.GetValueId(2);
    // AMOUNT has a value of its own, so here only the one TOTAL from BuildSource is added: 20000 +
    // 1.
    EXPECT_EQ(target.GetValueTable().GetUsers(total).GetSize(), kUses + 1);
    EXPECT_EQ(target.GetConsistencyReport(), "");
}

TEST(OoModel, TheSavedFormCarriesItsNameVersionAndTheFourMaps)
{
    CSourceModel source;
    BuildSource(source);
    CJavaModel model;
    model.CopyFrom(source, "PROG.cbl", false);
    TempDir dir;
    const CStdString path = dir.File("PROG.mod");
    CStdSerializer out;
    ASSERT_TRUE(out.Save(model, path));
    // The raw bytes are searched, since a load that succeeds would not show which class name and
    // version number were written.
    const std::string bytes = ReadBytes(path);
    EXPECT_NE(bytes.find("OoModel"), std::string::npos);
    EXPECT_NE(bytes.find(modeltest::Int32(20130718)), std::string::npos);

    CJavaModel loaded;
    CStdSerializer in;
    ASSERT_TRUE(in.Load(loaded, path)) << in.GetError().Str();
    EXPECT_EQ(Shape(loaded, loaded.GetRoot()), Shape(model, model.GetRoot()));
    using modeltest::Ids;
    // Without content in the maps the comparisons below would hold even if nothing had been saved.
    EXPECT_FALSE(model.GetSymbolMapFromSource().IsEmpty());
    EXPECT_FALSE(model.GetValueMapToSource().IsEmpty());
    EXPECT_EQ(Ids(loaded.GetSymbolMapFromSource()), Ids(model.GetSymbolMapFromSource()));
    EXPECT_EQ(Ids(loaded.GetSymbolMapToSource()), Ids(model.GetSymbolMapToSource()));
    EXPECT_EQ(Ids(loaded.GetValueMapFromSource()), Ids(model.GetValueMapFromSource()));
    EXPECT_EQ(Ids(loaded.GetValueMapToSource()), Ids(model.GetValueMapToSource()));
    // Another model class does not read it.
    CLangModel other;
    // The file carries the name of the object-oriented model, so loading it into a plain
    // CLangModel has to fail.
    CStdSerializer wrong;
    EXPECT_FALSE(wrong.Load(other, path));

    // A reset model ends with four empty maps and loads with them.
    model.Clear();
    const std::string empty = modeltest::SavedBytes(model);
    // Guards the substr below, whose start would wrap around for a shorter string.
    ASSERT_GE(empty.size(), 16u);
    // Each of the four empty maps takes four zero bytes and they are the last thing written: 4 * 4
    // = 16.
    EXPECT_EQ(empty.substr(empty.size() - 16), std::string(16, '\0'));
    // The model loaded above still has filled maps, so this also shows that loading replaces old
    // content instead of adding to it.
    ASSERT_TRUE(modeltest::LoadBytes(empty, loaded));
    EXPECT_TRUE(loaded.GetSymbolMapToSource().IsEmpty());
    EXPECT_TRUE(loaded.GetValueMapFromSource().IsEmpty());
}

TEST(OoModel, TypeNamesOfSourceTypeCodes)
{
    CJavaModel model;
    // The array name does not follow from the plain one: code 10 is "double" but its array is a
    // Float one, and codes 8 and 20 share the string array. A code outside the table, such as 5,
    // gives "<Unknown>".
    const struct
    {
        int code;
        bool bArray;
        const char* name;
    } cases[] = {{4, false, "int"},           {4, true, "VariableElemArrayInt"},
                 {8, false, "String"},        {8, true, "VariableElemArrayString"},
                 {10, false, "double"},       {10, true, "VariableElemArrayFloat"},
                 {20, false, "VariableElem"}, {20, true, "VariableElemArrayString"},
                 {5, false, "<Unknown>"}};
    for (const auto& c : cases)
        EXPECT_EQ(model.GetTypeName(c.code, c.bArray), c.name) << c.code;
    EXPECT_EQ(model.GetTypeNameByCode(4), "???");
    EXPECT_EQ(model.GetArrayTypeNameByCode(4), "???");
}

TEST(OoModel, DescriptionsShowWhatTheFlagsAsk)
{
    CJavaModel model;
    model.Init("X.cbl");
    const int root = model.CreateDefinition(-1, OO_SYM_SOURCE);
    // The ids follow the order of creation: root 0, addition 1, literal 2, variable 3. The
    // expected texts below depend on it.
    const int add = model.CreateDefinition(root, OO_SYM_EXPR_ADD);
    const int literal = model.AddIntLiteral(add, 5, -1);
    model.CreateReference(add, "x", OO_SYM_VARIABLE);
    // The 65 is the fixed id of "literal::int", its position in the symbol list when counted from
    // 0, so a shift in the vocabulary shows up here as well.
    EXPECT_EQ(model.DescribeObject(literal, OO_DESCRIBE_SYMBOL_ID | OO_DESCRIBE_SYMBOL | OO_DESCRIBE_VALUE),
              "65'literal::int'='5'");
    // A reference's value is never shown.
    EXPECT_EQ(model.DescribeObject(add, OO_DESCRIBE_SYMBOL | OO_DESCRIBE_VALUE),
              "'expr::add'('literal::int'='5','variable')");
    // The children follow their parent in parentheses, separated by commas, and the same flags
    // apply to them.
    EXPECT_EQ(model.DescribeObject(add, OO_DESCRIBE_ID), "[1]([2],[3])");
    CStdArray<int> skip;
    skip.Add(OO_SYM_EXPR_ADD);
    // Skipping a symbol drops the object together with its children: the literal and the variable
    // are not in the list, yet nothing is left.
    EXPECT_EQ(model.DescribeObjectExcept(add, OO_DESCRIBE_SYMBOL, skip), "");
}
