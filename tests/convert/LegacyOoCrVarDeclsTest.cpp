// The base of the data-declaration rules, alone and under the COBOL rule
// "var_decl": record classes, fillers, an item initialised by a statement,
// the record factory call and the rewriting of a number's literal.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/legacy_oo/LegacyOoCrVarDecls.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"
#include "tests/kernel/ModelTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// An item at the indent of its level.
std::string Item(int indent, const char* name, const char* level, const char* picture = nullptr,
                 const char* value = nullptr)
{
    const std::string pad(static_cast<size_t>(indent), ' ');
    std::string text = pad + "#variable\n" + pad + "  name=! " + name + "\n" + pad + "  level= " + level + "\n";
    if (picture != nullptr)
        text += pad + "  picture= " + picture + "\n";
    if (value != nullptr)
        text += pad + "  expr::init\n" + pad + "    " + value + "\n";
    return text;
}

// The rules "program" and the declaration rule of the test on the
// WORKING-STORAGE of PROG1.cbl; before it, the test may mark the target.
// The configuration folder holds "JNA.csv" when the test gives its text.
struct SDeclarationRun
{
    migrix_test::TempDir dir;
    std::unique_ptr<CCobolModel> source;
    CJavaModel target;
    CLangHyperModel workspace;
    CLangHyperModelHandler handler{&workspace};
    CCblJavaConversionParm parm;

    SDeclarationRun(const std::string& storage, CLegacyOoCrVarDecls& rule,
                    const std::function<void(CJavaModel&)>& before = nullptr, const char* jna = nullptr)
    {
        source = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n    division::data\n"
                                        "      section::working-storage\n" +
                                        storage +
                                        "    division::procedure:\n      #paragraph:\n        name=! P1\n"
                                        "        stat::continue\n");
        source->CreateDataView();
        source->SetSourcePath("C:\\src\\PROG1.cbl");
        source->GetIncludeTree().InitRoot(CStdPath("C:\\src\\"), CStdPath("C:\\src\\PROG1.cbl"));
        target.CopyFrom(*source, CStdString(), true);
        parm.SetHandler(&handler);
        parm.SetModels(0, source.get(), 1, &target);
        if (jna != nullptr)
        {
            EXPECT_TRUE(migrix_test::WriteBytes(dir / "JNA.csv", jna));
        }
        parm.SetConfigFolder(CStdPath(CStdString(dir.Path()), true));
        CCblOoCrSource program;
        EXPECT_TRUE(program.Execute(parm));
        if (before)
            before(target);
        EXPECT_TRUE(rule.Execute(parm));
    }

    // The declarations of that name, in model order.
    std::vector<int> Find(const char* name, int symbol = OO_SYM_VARIABLE)
    {
        std::vector<int> found;
        for (int user : target.GetValueTable().GetUsers(target.GetValueTable().FindValue(name)))
        {
            if (target.GetObjectConst(user).IsUsed() && target.IsDeclaration(user) &&
                target.GetSymbolId(user) == symbol)
                found.push_back(user);
        }
        return found;
    }

    std::string Type(int field) { return target.GetValueText(target.GetFirstChild(target.GetTypeObject(field))).Str(); }

    // The names of the field's annotations, each followed by a space.
    std::string Annotations(int field)
    {
        std::string text;
        CStdArray<int> annotations;
        target.FindChildrenBySymbol(field, OO_SYM_ANNOTATION, annotations, true);
        for (int annotation : annotations)
        {
            text += target.GetValueText(target.GetFirstChild(target.GetFirstChild(annotation))).Str();
            const int argument = target.GetChild(annotation, 1);
            if (argument != -1)
                text += "(" + target.GetValueText(argument).Str() + ")";
            text += " ";
        }
        return text;
    }
};

// The base alone: every item a FieldString, a class per group named after
// it, and a second class of a name the body has placed apart under
// "dummy" rather than merged into the first; fillers numbered.
TEST(LegacyOoCrVarDecls, TheBaseDeclaresFieldsRecordsAndFillersAndKeepsASecondClassOfANameApart)
{
    // The base prepares nothing: the items are moved into the program
    // class as a language's rule would.
    const auto prepare = [](CJavaModel& model) {
        const int section =
            model.GetSymbolTable().GetUsers(model.MapSymbolFromCopySource(CCobolModel::SYM_SECTION_WORKING_STORAGE))[0];
        const int body = model.FindChildBySymbol(model.GetSymbolTable().GetUsers(OO_SYM_CLASS)[0], OO_SYM_CODE_BLOCK);
        model.MoveObjects(model.GetObjectConst(section).GetSubObjects(), body, -1);
    };
    CLegacyOoCrVarDecls rule;
    SDeclarationRun run(Item(8, "REC", "01") + Item(10, "A", "05", "9(3)") + Item(10, "FILLER", "05", "X") +
                            Item(10, "FILLER", "05", "X") + Item(8, "REC", "01") + Item(10, "B", "05", "X(2)") +
                            Item(8, "FILLER", "01", "X(4)"),
                        rule, prepare);
    const std::vector<int> classes = run.Find("Rec", OO_SYM_CLASS);
    ASSERT_EQ(classes.size(), 2u);
    const int dummy = run.target.GetSymbolTable().FindSymbol(CLegacyOoCrVarDecls::DUMMY, CStdString());
    ASSERT_NE(dummy, -1);
    EXPECT_NE(run.target.GetSymbolId(run.target.GetParent(classes[0])), dummy);
    EXPECT_EQ(run.target.GetSymbolId(run.target.GetParent(classes[1])), dummy);
    // Each class holds its own items.
    ASSERT_EQ(run.Find("a").size(), 1u);
    ASSERT_EQ(run.Find("b").size(), 1u);
    EXPECT_TRUE(run.target.IsAncestor(classes[0], run.Find("a")[0]));
    EXPECT_TRUE(run.target.IsAncestor(classes[1], run.Find("b")[0]));
    EXPECT_EQ(run.Type(run.Find("a")[0]), "FieldString");
    EXPECT_EQ(run.Type(run.Find("rec")[0]), "Rec");
    EXPECT_EQ(run.Find("filler1").size(), 1u);
    EXPECT_EQ(run.Find("filler2").size(), 1u);
    EXPECT_EQ(run.Find("topFiller1").size(), 1u);
    EXPECT_EQ(run.target.GetConsistencyReport(), "");
}

// An item marked "no_init" takes no annotations: the statement marked
// "init" that initialises it becomes its assignment, of the record factory
// call for a record (made by the native memory for one "JNA.csv" lists),
// and the item is annotated NoInit.
TEST(LegacyOoCrVarDecls, AnItemMarkedNoInitIsInitialisedByItsStatement)
{
    std::map<std::string, int> statements;
    const auto mark = [&](CJavaModel& model, const char* item, const char* value) {
        int declaration = -1;
        for (int user : model.GetValueTable().GetUsers(model.GetValueTable().FindValue(item)))
            declaration = model.IsDeclaration(user) ? user : declaration;
        model.CreateValue(declaration, CLegacyOoCrVarDecls::NO_INIT, OO_SYM_PROPERTY);
        // statement { property init, lhs { item }, rhs { value } }
        const int paragraph = model.GetParent(model.GetSymbolTable().GetUsers(OO_SYM_STAT_CONTINUE)[0]);
        const int statement = model.CreateDefinition(paragraph, OO_SYM_STAT_EXPR);
        model.CreateValue(statement, CLegacyOoCrVarDecls::INIT, OO_SYM_PROPERTY);
        const int lhs = model.CreateDefinition(statement, model.GetSymbolTable().FindOrAddSymbol("expr::lhs", ""));
        model.LinkObject(model.CreateReference(lhs, item, OO_SYM_VARIABLE), declaration);
        const int rhs = model.CreateDefinition(statement, model.GetSymbolTable().FindOrAddSymbol("expr::rhs", ""));
        model.CreateValue(rhs, value, OO_SYM_LITERAL_INT);
        statements[item] = statement;
    };
    CCblOoCrVarDecl rule;
    SDeclarationRun run(
        Item(8, "WS-A", "01", "9(3)", "lit::integer\n              integer= 7") + Item(8, "REC", "01") +
            Item(10, "R-A", "05", "X(2)") + Item(8, "NAT", "01") + Item(10, "N-A", "05", "X(2)"),
        rule,
        [&](CJavaModel& model) {
            mark(model, "WS-A", "5");
            mark(model, "REC", "0");
            mark(model, "NAT", "0");
        },
        "Program;Scope;Item\nPROG1;PROG1;NAT\n");
    const int field = run.Find("wsA")[0];
    EXPECT_EQ(run.Annotations(field), "NoInit ");
    EXPECT_EQ(CJavaProducer::WriteObjectText(run.target, statements["WS-A"]).Str(), "wsA = 5;");
    EXPECT_EQ(run.Annotations(run.Find("rec")[0]), "NoInit ");
    EXPECT_EQ(CJavaProducer::WriteObjectText(run.target, statements["REC"]).Str(), "rec = newRecord(Rec.class);");
    // The statement initialises the listed record: the declaration has no
    // initialiser of its own.
    const int nat = run.Find("nat")[0];
    EXPECT_EQ(run.Annotations(nat), "NoInit ");
    EXPECT_EQ(run.target.FindChildBySymbol(nat, OO_SYM_EXPR_INIT), -1);
    EXPECT_EQ(CJavaProducer::WriteObjectText(run.target, statements["NAT"]).Str(),
              "nat = jna(AUTOMATIC).newRecord(Nat.class);");
    EXPECT_EQ(run.target.GetConsistencyReport(), "");
}

// A number with decimals as the VALUE of an integer field is its whole part
// written as Java reads it; of a decimal field its exact text.
TEST(LegacyOoCrVarDecls, ANumbersLiteralIsRewrittenAsTheFieldTakesIt)
{
    const struct
    {
        const char* picture;
        const char* value;
        const char* annotations;
    } cases[] = {
        {"9(4)", "lit::real\n              real= 12.75", "UZoned(4) Val.Int(12) "},
        {"9(4)", "lit::real\n              real= 0012.75", "UZoned(4) Val.Int(12) "},
        {"9(4)", "lit::real\n              real= 09.5", "UZoned(4) Val.Int(9) "},
        {"S9(3)V9", "expr::negative\n              lit::real\n                real= 1.5",
         "Zoned(4) Scale(1) Val.Str(-1.5) "},
        {"S9(3)", "expr::negative\n              lit::real\n                real= 08.25", "Zoned(3) Val.Int(-8) "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        CCblOoCrVarDecl rule;
        SDeclarationRun run(Item(8, "WS-A", "01", c.picture, c.value), rule);
        EXPECT_EQ(run.Annotations(run.Find("wsA")[0]), c.annotations);
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

} // namespace
