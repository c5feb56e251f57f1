// Building COBOL models: nesting by level, condition names, called program
// names, entry names, embedded languages, the model file part and the
// expansion of abbreviated conditions.
#include "CobolModelTestUtil.h"

#include "languages/cobol/CobolLanguage.h"
#include "model/lang/LangLanguage.h"
#include "tests/common/FileTestUtil.h"

#include <string>
#include <vector>

using cobol_test::BuildModel;
using cobol_test::Find;
using cobol_test::Nth;
using M = CCobolModel;

namespace {

// The data division and procedure division of one program around the
// given working-storage entries and paragraph statements (indented for
// their places: entries by 6 blanks, statements by 8).
std::string Program(const std::string& entries, const std::string& statements)
{
    // ParseShape takes a node's parent from its indentation alone, so the arguments must bring
    // their own blanks. The section stands at 6, so an entry at 8 becomes its child; the paragraph
    // also stands at 6, so a statement at 8 follows the name as a child of the paragraph. With
    // empty entries the section simply has no children.
    return "source\n"
           "  #program:\n"
           "    name=! PROG1\n"
           "    division::data\n"
           "      section::working-storage\n" +
           entries +
           "    division::procedure:\n"
           "      #paragraph:\n"
           "        name=! MAIN\n" +
           statements;
}

// The level comes first and the name second. The extra text goes in unchanged after the level
// line, so a clause in it has to start at 10 blanks to become a child of the item, and it has to
// end with a line break.
std::string Item(const char* level, const char* name, const std::string& extra = "")
{
    return std::string("        #variable\n          name=! ") + name + "\n          level= " + level + "\n" + extra;
}

// The names of the "program" references a statement got, in order.
std::vector<std::string> CalledNames(const M& model, int statement)
{
    // Looks at the direct children of the statement and skips other symbols, so an item reference
    // that stays beside the program references does not show up in the list.
    std::vector<std::string> names;
    for (int sub : model.GetObjectConst(statement).GetSubObjects())
        if (model.GetSymbolId(sub) == M::SYM_PROGRAM)
            names.push_back(model.GetValueText(sub).Str());
    return names;
}

} // namespace

// The parse tree lists the entries as flat siblings, so the nesting checked here can come from
// nothing but the level numbers. For 01, 05, 88, 05, 77: A goes under G, A-OK under A, the second
// 05 closes A and puts B under G again, and 77 lands beside G although its number is higher than
// 05.
TEST(CobolModelBuild, ItemsNestByLevelAndLevel88BecomesAConditionName)
{
    auto model =
        BuildModel(Program(Item("01", "G") + Item("05", "A") + Item("88", "A-OK") + Item("05", "B") + Item("77", "C"),
                           "        stat::exit\n"));
    const int g = Find(*model, M::SYM_VARIABLE, "G");
    const int a = Find(*model, M::SYM_VARIABLE, "A");
    const int b = Find(*model, M::SYM_VARIABLE, "B");
    const int c = Find(*model, M::SYM_VARIABLE, "C");
    // The lookup goes by symbol as well as by name. Together with the -1 expected for SYM_VARIABLE
    // below, it shows that the entry changed its symbol and was not added a second time under a
    // new one.
    const int ok = Find(*model, M::SYM_SYMB_COND, "A-OK");
    ASSERT_NE(-1, ok) << "the level-88 entry carries symb-cond";
    EXPECT_EQ(-1, Find(*model, M::SYM_VARIABLE, "A-OK"));
    EXPECT_EQ(g, model->GetParent(a));
    EXPECT_EQ(g, model->GetParent(b));
    EXPECT_EQ(a, model->GetParent(ok));
    EXPECT_EQ(model->GetParent(g), model->GetParent(c)) << "level 77 stays where it is";

    // Without any value 88 in the model no entry changes.
    auto plain = BuildModel(Program(Item("01", "G") + Item("05", "A"), "        stat::exit\n"));
    // With levels 01 and 05 alone, no object in the whole model may carry the condition symbol.
    EXPECT_TRUE(plain->GetSymbolTable().GetUsers(M::SYM_SYMB_COND).IsEmpty());
}

// A literal program name loses a matching pair of quotes, then its outer blanks, and is put in
// upper case. Quotes that do not match are part of the name and stay.
TEST(CobolModelBuild, CalledProgramNamesFromLiteralsAndItems)
{
    struct SCase
    {
        const char* literal;
        const char* expected;
    };
    // ParseShape splits a line at the first blank after the label, so the blanks inside ' pgma '
    // reach the model as part of the leaf. That name goes from ' pgma ' with quotes to pgma with
    // blanks around it, and then to PGMA. The last row opens with a single quote and closes with a
    // double one, so both characters are kept.
    const SCase cases[] = {{"'PGMA'", "PGMA"}, {"\"PGMA\"", "PGMA"}, {"' pgma '", "PGMA"}, {"'PGMA\"", "'PGMA\""}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.literal);
        auto model = BuildModel(Program("", std::string("        stat::call\n          program& ") + c.literal + "\n"));
        const int program = model->FindChildBySymbol(Nth(*model, M::SYM_STAT_CALL), M::SYM_PROGRAM);
        EXPECT_EQ(c.expected, model->GetValueText(program).Str());
    }
    // An item that is not declared becomes the program name itself.
    auto undeclared = BuildModel(Program("", "        stat::call\n          variable& WS-X\n"));
    const int call = Nth(*undeclared, M::SYM_STAT_CALL);
    // The variable reference is gone from the call here, unlike for a declared item, where the
    // reference stays and program references are added beside it.
    EXPECT_EQ(-1, undeclared->FindChildBySymbol(call, M::SYM_VARIABLE));
    EXPECT_EQ(std::vector<std::string>{"WS-X"}, CalledNames(*undeclared, call));
}

// For a declared item the candidates are its VALUE literal and the literals moved to it. The VALUE
// comes first in the list, followed by the moves in program order. Which moves count depends on
// whether one stands just before the call.
TEST(CobolModelBuild, CallOfAnItemTakesItsValueAndTheMovesThatCount)
{
    // The VALUE clause is an expr::init at 10 blanks, which makes it a child of the item. PGMA
    // from this clause is expected in each linked case below, whatever moves there are.
    const std::string item =
        Item("01", "WS-PGM", "          expr::init\n            lit::string\n              string= 'PGMA'\n");
    // The literal is passed with its own quotes, because they are part of the token. That is also
    // how the lower-case 'pgmc' gets in, which must come out as PGMC.
    const auto move = [](const char* literal) {
        return std::string("        stat::move\n          from\n            lit::string\n              string= ") +
               literal + "\n          to\n            variable& WS-PGM\n";
    };
    const std::string call = "        stat::call\n          variable& WS-PGM\n";
    const std::string display = "        stat::display\n";
    const std::string open = "        stat::open\n          file& F\n";

    // Moves elsewhere in the program all count.
    auto far = BuildModel(Program(item, move("'PGMB'") + move("'pgmc'") + display + call));
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas of the list would otherwise split the macro into too many arguments. The one-element
    // lists elsewhere have no comma and do without.
    EXPECT_EQ((std::vector<std::string>{"PGMA", "PGMB", "PGMC"}), CalledNames(*far, Nth(*far, M::SYM_STAT_CALL)));

    // A move just before the call (file I/O between) makes the others not count.
    auto near = BuildModel(Program(item, move("'PGMB'") + display + move("'PGMD'") + open + call));
    // Going back from the call, the OPEN is passed over and the move of PGMD is found. PGMB, which
    // stands before the DISPLAY, therefore drops out, while the VALUE stays in the list.
    EXPECT_EQ((std::vector<std::string>{"PGMA", "PGMD"}), CalledNames(*near, Nth(*near, M::SYM_STAT_CALL)));

    // The walk back stops at an IF: the move before it is not "just before".
    const std::string ifStat = "        stat::if\n          then\n            code-block\n              stat::exit\n";
    auto stopped = BuildModel(Program(item, move("'PGMB'") + ifStat + call));
    // With no move found just before the call, the moves of the whole program count again, so PGMB
    // is in the list.
    EXPECT_EQ((std::vector<std::string>{"PGMA", "PGMB"}), CalledNames(*stopped, Nth(*stopped, M::SYM_STAT_CALL)));

    // The same name from VALUE and from a move is one reference; the new
    // references carry the token range of the item reference.
    auto same = BuildModel(Program(item, move("'PGMA'") + call));
    const int s = Nth(*same, M::SYM_STAT_CALL);
    EXPECT_EQ(std::vector<std::string>{"PGMA"}, CalledNames(*same, s));
    const int itemRef = same->FindChildBySymbol(s, M::SYM_VARIABLE);
    const int added = same->FindChildBySymbol(s, M::SYM_PROGRAM);
    // Both references start at the same token, so a program name that appears nowhere in the call
    // itself can still be traced to the place in the source where the item is named.
    EXPECT_EQ(same->GetObjectConst(itemRef).GetTokenBegin(), same->GetObjectConst(added).GetTokenBegin());

    // Built without linking, the item is unlinked and becomes the name.
    auto unlinked = BuildModel(Program(item, call), false);
    // The item is declared and has the value PGMA, yet without linking the reference does not lead
    // to the declaration. The call is then treated like that of an undeclared item, and its value
    // is not looked at.
    EXPECT_EQ(std::vector<std::string>{"WS-PGM"}, CalledNames(*unlinked, Nth(*unlinked, M::SYM_STAT_CALL)));
}

// The name is held in two places that must agree: the value text of the entry, and the text of its
// identifier object. Both have to be free of quotes, or lookups through one of them would miss the
// name.
TEST(CobolModelBuild, EntryNamesLoseTheirQuotes)
{
    auto model = BuildModel("source\n  #program:\n    name=! P\n    division::procedure:\n      #entry\n"
                            "        name=! 'ENTRY1'\n");
    const int entry = Nth(*model, M::SYM_ENTRY);
    EXPECT_EQ("ENTRY1", model->GetValueText(entry).Str());
    EXPECT_EQ("ENTRY1", model->GetValueText(model->GetObjectConst(entry).GetIdentifierId()).Str());
}

// A language id on an object is the position of the language in the manager, not the number given
// to CLangLanguage. The test calls OnModelCreated on one model with several managers in turn, so
// the order of the steps matters: the cases without SQL have to run before the one that sets the
// index.
TEST(CobolModelBuild, OnModelCreatedFindsTheSqlLanguageAndAttributesEmbeddedSql)
{
    const std::string text = Program(Item("01", "HV"), "        exec-sql\n          sql-stat::select\n"
                                                       "            into\n              variable& HV\n");
    auto model = BuildModel(text);
    const int select = Nth(*model, 114); // "sql-stat::select"
    // The first child of the select is the into node, and the first child of that is the reference
    // to HV.
    const int host = model->GetFirstChild(model->GetFirstChild(select));
    ASSERT_NE(-1, host);
    EXPECT_EQ(-2, model->GetObjectConst(select).GetLanguageId()) << "embedded SQL waits for its language";
    EXPECT_EQ(0, model->GetObjectConst(host).GetLanguageId()) << "host variables stay COBOL";

    CTorvaLanguageMgr empty;
    model->OnModelCreated(empty);
    EXPECT_EQ(-1, model->GetSqlLanguage());

    CTorvaLanguageMgr noSql;
    noSql.Add(CCobolLanguage());
    noSql.Add(CLangLanguage(33, CStdString("Jcl"), 1));
    model->OnModelCreated(noSql);
    EXPECT_EQ(-1, model->GetSqlLanguage());
    EXPECT_EQ(-1, model->GetDliLanguage());
    // The placeholder -2 has to survive a manager without SQL, as it marks the objects that a
    // later call with SQL present can still assign.
    EXPECT_EQ(-2, model->GetObjectConst(select).GetLanguageId());

    CTorvaLanguageMgr withSql;
    withSql.Add(CCobolLanguage());
    withSql.Add(CLangLanguage(33, CStdString("Jcl"), 1));
    withSql.Add(CLangLanguage(54, CStdString("Sql"), 1));
    model->OnModelCreated(withSql);
    // COBOL was added first, Jcl second and Sql third, so Sql has position 2. The embedded
    // statement takes the same number in place of its -2, while the host variable keeps 0.
    EXPECT_EQ(2, model->GetSqlLanguage());
    EXPECT_EQ(2, model->GetObjectConst(select).GetLanguageId());
    EXPECT_EQ(0, model->GetObjectConst(host).GetLanguageId());

    // Once set, an empty manager leaves the indexes as they are.
    model->OnModelCreated(empty);
    EXPECT_EQ(2, model->GetSqlLanguage());
}

// The steps build on each other: save a model with known values, compare the end of the file, load
// it into a second model, load a shortened copy into that same model, and finally clear the first
// one.
TEST(CobolModelBuild, ModelFileCarriesTheFourIntsAndClearKeepsTwo)
{
    auto model = BuildModel(Program(Item("01", "A"), "        stat::exit\n"));
    model->SetLanguageValue(7);
    model->SetCompSizeMode(1);
    CTorvaLanguageMgr languages;
    languages.Add(CCobolLanguage());
    languages.Add(CLangLanguage(54, CStdString("Sql"), 1));
    model->OnModelCreated(languages);

    migrix_test::TempDir dir;
    const CStdString path = dir.File("prog.mod");
    CStdSerializer out;
    ASSERT_TRUE(out.Save(*model, path)) << out.GetError().Str();
    const std::string bytes = migrix_test::ReadBytes(path);
    // Has to be an ASSERT: with fewer than 16 bytes the subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(bytes.size(), 16u);
    const std::string tail = bytes.substr(bytes.size() - 16);
    // DL/I is not in the manager, so its index is -1; Sql was added second, so its index is 1. The
    // comparison is by raw bytes and thus ties the file to four-byte ints in the byte order of the
    // machine that runs the test.
    const int expected[4] = {7, 1, -1, 1};
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(expected), 16), tail)
        << "language value, COMP size mode, DL/I index, SQL index close the file";

    M loaded;
    CStdSerializer in;
    ASSERT_TRUE(in.Load(loaded, path)) << in.GetError().Str();
    EXPECT_EQ(7, loaded.GetLanguageValue());
    EXPECT_EQ(1, loaded.GetCompSizeMode());
    EXPECT_EQ(-1, loaded.GetDliLanguage());
    EXPECT_EQ(1, loaded.GetSqlLanguage());
    EXPECT_EQ(model->GetObjectCount(), loaded.GetObjectCount());

    // Two bytes less leave half of the last int, the SQL index, so that everything before it can
    // still be read. The target already holds the model loaded above, which shows that a failed
    // load also drops earlier content.
    migrix_test::WriteBytes(path, bytes.substr(0, bytes.size() - 2));
    CStdSerializer cut;
    EXPECT_FALSE(cut.Load(loaded, path)) << "a file cut in the COBOL part fails";
    EXPECT_EQ(loaded.GetObjectCount(), 0) << "and leaves nothing of the file";

    model->Clear();
    // The language value and the COMP size mode are settings and outlive Clear. The SQL index
    // belongs to the content and falls back to -1.
    EXPECT_EQ(7, model->GetLanguageValue());
    EXPECT_EQ(1, model->GetCompSizeMode());
    EXPECT_EQ(-1, model->GetSqlLanguage());
    EXPECT_FALSE(model->IsCaseSensitive());
}

namespace {

// The condition of the one IF as text: symbol(operands...), names for leaves.
std::string ConditionText(const M& model, int object)
{
    const CTorvaObject& o = model.GetObjectConst(object);
    // A leaf gives its value text, so the reference to A reads "A". A literal is a node with one
    // child and therefore reads "lit::integer(1)".
    if (o.GetSubObjectCount() == 0)
        return model.GetValueText(object).Str();
    std::string text = model.GetSymbolText(object).Str() + "(";
    for (int i = 0; i < o.GetSubObjectCount(); ++i)
        text += (i ? "," : "") + ConditionText(model, o.GetSubObject(i));
    return text + ")";
}

// The indent decides which node the literal belongs to. In the OR tree below, 16 puts it beside A
// under the relation, 14 under the inner combination and 12 under the outer one.
std::string Literal(int indent, const char* number)
{
    const std::string pad(static_cast<size_t>(indent), ' ');
    return pad + "lit::integer\n" + pad + "  integer= " + number + "\n";
}

} // namespace

// A combined node such as or-equal holds a logical operator and a relation at once. The expansion
// splits it: the node becomes the plain expr::or, and its bare operand is wrapped in a relation
// with a copy of the subject. For 3 in the first tree this gives equal(A,3), with A taken from the
// innermost relation two levels down.
TEST(CobolModelBuild, AbbreviatedConditionsBecomeFullRelations)
{
    // A = 1 OR 2 OR 3, the first combination nested in the second, and
    // A NOT = 1 AND 2 with the relation carried by the combined node.
    const std::string orTree = "          expr::or-equal\n"
                               "            expr::or-equal\n"
                               "              expr::equal\n"
                               "                variable& A\n" +
                               Literal(16, "1") + Literal(14, "2") + Literal(12, "3");
    const std::string andTree = "          expr::and-not-equal\n"
                                "            expr::not-equal\n"
                                "              variable& A\n" +
                                Literal(14, "1") + Literal(12, "2");
    const std::string wrap = "        stat::if\n";
    const std::string then = "          then\n            code-block\n              stat::exit\n";
    const std::pair<std::string, const char*> cases[] = {
        {orTree, "expr::or(expr::or(expr::equal(A,lit::integer(1)),expr::equal(A,lit::integer(2))),"
                 "expr::equal(A,lit::integer(3)))"},
        {andTree, "expr::and(expr::not-equal(A,lit::integer(1)),expr::not-equal(A,lit::integer(2)))"}};
    for (const auto& [tree, expected] : cases)
    {
        auto model = BuildModel(Program(Item("01", "A"), wrap + tree + then));
        model->ExpandAbbreviatedConditions();
        // The condition stands before the then branch in the tree text, so it is the first child
        // of the IF.
        const int ifStat = Nth(*model, M::SYM_STAT_IF);
        EXPECT_EQ(expected, ConditionText(*model, model->GetFirstChild(ifStat)));
        // Every copy of the subject is a reference like the original.
        CStdArray<int> subjects;
        // The declaration of A carries the same symbol, so IsReference has to filter it out. The
        // OR case leaves three references and the AND case two, hence the lower bound of 2 for
        // both.
        for (int id : model->GetSymbolTable().GetUsers(M::SYM_VARIABLE))
            if (model->IsReference(id))
                subjects.Add(id);
        EXPECT_GE(subjects.GetSize(), 2);
        CStdArray<int> ids, objects;
        CStdArray<bool> fatal;
        CStdArray<CStdString> messages;
        EXPECT_TRUE(model->IsConsistent(fatal, objects, messages));
    }
}

// The relation is distributed over the operands: equal(A, or(1,2)) turns into or(equal(A,1),
// equal(A,2)). The OR moves to the top and takes the place of the relation as the first child of
// the IF.
TEST(CobolModelBuild, AbbreviatedOperandUnderARelationReplacesTheRelation)
{
    // A = (1 OR 2) as the grammar may read it: the OR under the relation.
    const std::string tree = "          expr::equal\n"
                             "            variable& A\n"
                             "            expr::or\n" +
                             Literal(14, "1") + Literal(14, "2");
    auto model = BuildModel(Program(Item("01", "A"), "        stat::if\n" + tree +
                                                         "          then\n            code-block\n"
                                                         "              stat::exit\n"));
    model->ExpandAbbreviatedConditions();
    const int ifStat = Nth(*model, M::SYM_STAT_IF);
    EXPECT_EQ("expr::or(expr::equal(A,lit::integer(1)),expr::equal(A,lit::integer(2)))",
              ConditionText(*model, model->GetFirstChild(ifStat)));
}

// HOST and LINKED are declared, SEGFLD and EMPREC are not. That difference decides the outcome: a
// name that links to a COBOL item keeps language 0, and one that does not takes the language of
// the statement around it.
TEST(CobolModelBuild, IdmsAndDliObjectsTakeTheirLanguages)
{
    const std::string text = Program(Item("01", "HOST") + Item("01", "LINKED"),
                                     "        dli::exec\n          dli-expr::where\n            variable& SEGFLD\n"
                                     "            variable& HOST\n"
                                     "        idms::get\n          variable& LINKED\n          record& EMPREC\n");
    auto model = BuildModel(text);
    // The order of the Add calls fixes the ids expected below: COBOL 0, Idms 1, Dli 2.
    CTorvaLanguageMgr languages;
    languages.Add(CCobolLanguage());
    languages.Add(CLangLanguage(26, CStdString("Idms"), 1));
    languages.Add(CLangLanguage(28, CStdString("Dli"), 1));
    model->OnModelCreated(languages);
    EXPECT_EQ(2, model->GetDliLanguage());
    const int exec = Nth(*model, M::SYM_DLI_EXEC);
    const int expr = model->GetFirstChild(exec);
    const int field = model->GetChild(expr, 0);
    const int host = model->GetChild(expr, 1);
    EXPECT_EQ(2, model->GetObjectConst(exec).GetLanguageId());
    EXPECT_EQ(2, model->GetObjectConst(expr).GetLanguageId());
    EXPECT_EQ(M::SYM_FIELD, model->GetSymbolId(field)) << "a DL/I field name, no COBOL item";
    EXPECT_EQ(2, model->GetObjectConst(field).GetLanguageId());
    EXPECT_EQ(0, model->GetObjectConst(host).GetLanguageId()) << "the host variable stays COBOL";

    // The children of the paragraph are its name, the DL/I statement and then the IDMS statement,
    // hence index 2. The ASSERT on the symbol text guards this count.
    const int get = model->GetChild(Find(*model, M::SYM_PARAGRAPH, "MAIN"), 2);
    ASSERT_EQ("idms::get", model->GetSymbolText(get).Str());
    EXPECT_EQ(1, model->GetObjectConst(get).GetLanguageId());
    EXPECT_EQ(0, model->GetObjectConst(model->GetChild(get, 0)).GetLanguageId()) << "linked objects keep theirs";
    EXPECT_EQ(1, model->GetObjectConst(model->GetChild(get, 1)).GetLanguageId());
}
