// The rule "qualification" of the COBOL-to-Java converter: references to
// data items, qualified with OF or IN and subscripted, become the Java
// accesses to the fields the declarations made.
#include "conversion/cobol/CblJavaCrLiterals.h"
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrExpr.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/legacy_oo/LegacyOoCrQualification.h"
#include "languages/java/JavaModel.h"
#include "languages/java/JavaProducer.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using M = CCobolModel;

// An elementary item at the indent of its level.
std::string Item(int indent, const char* name, const char* level, const char* picture, int occurs = 0)
{
    const std::string pad(static_cast<size_t>(indent), ' ');
    std::string text = pad + "#variable\n" + pad + "  name=! " + name + "\n" + pad + "  level= " + level + "\n";
    if (picture != nullptr)
        text += pad + "  picture= " + picture + "\n";
    if (occurs > 0)
        text += pad + "  expr::occurs\n" + pad + "    lit::integer\n" + pad +
                "      integer= " + std::to_string(occurs) + "\n";
    return text;
}

// WORKING-STORAGE of the program:
//   01 WS-A 9(3).  01 I 9(2).  01 J 9(2).
//   01 GRP. 05 FLD X(3). 05 SUB. 10 DEEP 9(2).
//   01 OTHER. 05 FLD X(3).
//   01 TAB. 05 ENT OCCURS 3. 10 CODE X(2). 10 QTY 9(3) OCCURS 4.
std::string Storage()
{
    return Item(8, "WS-A", "01", "9(3)") + Item(8, "I", "01", "9(2)") + Item(8, "J", "01", "9(2)") +
           Item(8, "GRP", "01", nullptr) + Item(10, "FLD", "05", "X(3)") + Item(10, "SUB", "05", nullptr) +
           Item(12, "DEEP", "10", "9(2)") + Item(12, "STAT", "10", "X") +
           "              #variable\n                name=! FLAG\n                level= 88\n"
           "                expr::init\n                  lit::string\n                    string= 'Y'\n" +
           Item(8, "OTHER", "01", nullptr) + Item(10, "FLD", "05", "X(3)") + Item(8, "TAB", "01", nullptr) +
           Item(10, "ENT", "05", nullptr, 3) + Item(12, "CODE", "10", "X(2)") + Item(12, "QTY", "10", "9(3)", 4);
}

// The program after the rules "program", "var_decl", "literals" and
// "qualification"
// ran on the statement.
struct SQualificationRun
{
    std::unique_ptr<CCobolModel> source;
    CJavaModel target;
    int holder = -1; // the first "from" of the program

    explicit SQualificationRun(const std::string& statement, bool bExpr = false,
                               const std::function<void(CJavaModel&)>& before = nullptr,
                               CLegacyOoCrQualification* pRule = nullptr)
    {
        source = cobol_test::BuildModel(
            "source\n  #program:\n    name=! PROG1\n    division::data\n"
            "      section::working-storage\n" +
            Storage() + "    division::procedure:\n      #paragraph:\n        name=! MAIN\n" + statement);
        source->CreateDataView();
        holder = cobol_test::Nth(*source, M::SYM_FROM);
        target.CopyFrom(*source, CStdString(), true);
        CLangHyperModel workspace;
        CLangHyperModelHandler handler(&workspace);
        CCblJavaConversionParm parm;
        parm.SetHandler(&handler);
        parm.SetModels(0, source.get(), 1, &target);
        CCblOoCrSource program;
        EXPECT_TRUE(program.Execute(parm));
        CCblOoCrVarDecl declarations;
        EXPECT_TRUE(declarations.Execute(parm));
        CCblJavaCrLiterals literals;
        EXPECT_TRUE(literals.Execute(parm));
        CCblOoCrExpr expr;
        EXPECT_TRUE(!bExpr || expr.Execute(parm));
        if (before)
            before(target);
        CLegacyOoCrQualification rule;
        EXPECT_TRUE((pRule != nullptr ? *pRule : rule).Execute(parm));
    }
    // The Java text of the moved operand (the name of a plain reference).
    std::string Text()
    {
        const int operand = target.GetFirstChild(holder);
        if (target.GetObjectConst(operand).IsNormalReference())
            return target.GetValueText(operand).Str();
        return CJavaProducer::WriteObjectText(target, operand).Str();
    }
};

// MOVE operand TO WS-A, the operand in the model's indented form.
std::string Move(const std::string& operand)
{
    std::string indented;
    size_t start = 0;
    while (start < operand.size())
    {
        const size_t end = operand.find('\n', start);
        indented += "            " + operand.substr(start, end - start) + "\n";
        start = end == std::string::npos ? operand.size() : end + 1;
    }
    return "        stat::move\n          from\n" + indented + "          to\n            variable& WS-A\n";
}

TEST(CblJavaQualification, EachQualifiedReferenceBecomesTheAccessPathOfItsField)
{
    const struct
    {
        std::string operand;
        const char* java;
    } cases[] = {
        // An item of WORKING-STORAGE needs no group.
        {"variable& I", "i"},
        // A name two records declare: the qualifier picks one.
        {"op::access&>\n  variable& FLD\n  variable& GRP", "grp.fld"},
        {"op::access&>\n  variable& FLD\n  variable& OTHER", "other.fld"},
        // An OF chain, and the same item with a qualifier left out.
        {"op::access&>\n  op::access&>\n    variable& DEEP\n    variable& SUB\n  variable& GRP", "grp.sub.deep"},
        {"op::access&>\n  variable& DEEP\n  variable& GRP", "grp.sub.deep"},
        {"variable& DEEP", "grp.sub.deep"},
        {"variable& FLAG", "grp.sub.flag"},
        // Subscripts after the qualifiers belong to the table levels,
        // outermost first.
        {"op::array&[]\n  op::access&>\n    variable& CODE\n    variable& ENT\n  variable& I", "tab.ent.at(i).code"},
        {"op::array&[]\n  variable& QTY\n  variable& I\n  variable& J", "tab.ent.at(i).qty.at(j)"},
        {"op::array&[]\n  variable& QTY\n  expr::add\n    variable& I\n    lit::integer\n      integer= 1\n"
         "  lit::integer\n    integer= 2",
         "tab.ent.at(i.get() + 1).qty.at(2)"},
        // A table without subscript is the whole table; an item of a table
        // without subscript is the item of the first occurrence.
        {"variable& ENT", "tab.ent"},
        {"variable& CODE", "tab.ent.first().code"},
        {"op::array&[]\n  variable& QTY\n  variable& J", "tab.ent.at(j).qty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operand);
        SQualificationRun run(Move(c.operand));
        EXPECT_EQ(run.Text(), c.java);
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

TEST(CblJavaQualification, AFieldStandsForItsValueOnlyAsAnOperandOfAnExpression)
{
    SQualificationRun run(Move("expr::multiply\n  op::access&>\n    variable& DEEP\n    variable& GRP\n"
                               "  variable& WS-A"));
    EXPECT_EQ(run.Text(), "grp.sub.deep.get() * wsA.get()");
}

// The declaration of the data item the name stands for in the target.
int FindDeclaration(const CJavaModel& model, const char* name)
{
    for (int object = 1; object < model.GetObjectCount(); ++object)
    {
        if (model.GetObjectConst(object).IsUsed() && model.IsDeclaration(object) && model.GetValueText(object) == name)
            return object;
    }
    return -1;
}

// A reference to the item, linked to its declaration, under the parent.
int AddFieldReference(CJavaModel& model, int parent, const char* name)
{
    const int reference = model.CreateReference(parent, name, OO_SYM_VARIABLE);
    model.LinkObject(reference, FindDeclaration(model, name));
    return reference;
}

// The arguments of annotations name their fields by path, qualified as the
// statements' operands are (B OF A turned into A, then B); the item a
// Redefine names beside it keeps its name.
TEST(CblJavaQualification, AnnotationArgumentsNameTheirFieldsByPath)
{
    int status = -1;
    int qualified = -1;
    int redefine = -1;
    SQualificationRun run(Move("variable& I"), false, [&](CJavaModel& model) {
        const int field = FindDeclaration(model, "wsA");
        status = model.AddAnnotation(field, "FileStatus", -1);
        AddFieldReference(model, status, "deep");
        qualified = model.AddAnnotation(field, "FileStatus", -1);
        const int access = model.CreateLeftInRightReference(qualified, "", OO_SYM_OP_ACCESS);
        AddFieldReference(model, access, "code");
        AddFieldReference(model, access, "ent");
        redefine = model.AddAnnotation(FindDeclaration(model, "j"), "Redefine", -1);
        AddFieldReference(model, redefine, "fld");
    });
    // The argument follows the annotation's type.
    const auto argument = [&](int annotation) {
        const int last = run.target.GetChild(annotation, run.target.GetChildCount(annotation) - 1);
        return CJavaProducer::WriteObjectText(run.target, last).Str();
    };
    EXPECT_EQ(argument(status), "grp.sub.deep");
    EXPECT_EQ(argument(qualified), "tab.ent.first().code");
    const int redefined = run.target.GetChild(redefine, 1);
    EXPECT_TRUE(run.target.GetObjectConst(redefined).IsNormalReference());
    EXPECT_EQ(run.target.GetValueText(redefined), "fld");
    EXPECT_EQ(run.target.GetConsistencyReport(), "");
}

// A qualification that names no data item is turned around all the same:
// no access is left in the legacy order.
TEST(CblJavaQualification, AQualificationOfNamesThatAreNoItemsReadsInJavasOrder)
{
    SQualificationRun run(Move("op::access&>\n  variable& PARA-X\n  variable& SECT-Y"));
    EXPECT_EQ(run.Text(), "SECT-Y.PARA-X");
}

// A language's rule may name a group where it lies beside its item, let a
// subscript stand for the whole table, and finish the paths.
class CHookedQualification : public CLegacyOoCrQualification
{
public:
    std::string finished;
    int holder = -1;

protected:
    bool IsGroupAlwaysQualified(int group) const override { return GetTargetModel()->GetValueText(group) == "grp"; }
    bool IsWholeTableSubscript(int subscript) const override
    {
        return GetTargetModel()->GetValueText(subscript) == "0";
    }
    void FinishQualification() override
    {
        finished = CJavaProducer::WriteObjectText(*GetTargetModel(), GetTargetModel()->GetFirstChild(holder)).Str();
    }
};

TEST(CblJavaQualification, TheHooksNameGroupsMarkWholeTablesAndFinishThePaths)
{
    // FLD moved beside its group GRP: skipped by default, named when the
    // hook says so.
    const auto beside = [](CJavaModel& model) {
        const int fld = FindDeclaration(model, "fld");
        model.MoveObjectAfter(fld, FindDeclaration(model, "grp"));
    };
    const struct
    {
        std::string operand;
        bool bHooked;
        const char* java;
    } cases[] = {
        {"op::access&>\n  variable& FLD\n  variable& GRP", false, "fld"},
        {"op::access&>\n  variable& FLD\n  variable& GRP", true, "grp.fld"},
        {"op::array&[]\n  variable& QTY\n  variable& I\n  lit::integer\n    integer= 0", false,
         "tab.ent.at(i).qty.at(0)"},
        {"op::array&[]\n  variable& QTY\n  variable& I\n  lit::integer\n    integer= 0", true, "tab.ent.at(i).qty"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.java);
        CHookedQualification hooked;
        SQualificationRun run(
            Move(c.operand), false,
            [&](CJavaModel& model) {
                beside(model);
                hooked.holder = model.GetSymbolTable().GetUsers(model.MapSymbolFromCopySource(M::SYM_FROM))[0];
            },
            c.bHooked ? &hooked : nullptr);
        EXPECT_EQ(run.Text(), c.java);
        if (c.bHooked)
        {
            EXPECT_EQ(hooked.finished, c.java);
        }
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

// A local variable of the method with a field's name hides the field: the
// field is reached through "this", alone or as the start of its path.
TEST(CblJavaQualification, AFieldHiddenByALocalNameIsReachedThroughThis)
{
    const struct
    {
        const char* local;
        const char* operand;
        const char* java;
    } cases[] = {
        {"wsA", "variable& WS-A", "this.wsA"},
        {"grp", "variable& DEEP", "this.grp.sub.deep"},
        {"i", "variable& WS-A", "wsA"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operand);
        // The paragraph stands for the method that holds the statement.
        SQualificationRun run(Move(c.operand), false, [&](CJavaModel& model) {
            const int from = model.GetSymbolTable().GetUsers(model.MapSymbolFromCopySource(M::SYM_FROM))[0];
            const int method = model.GetParent(model.GetParent(from));
            model.SetObjectSymbolId(method, OO_SYM_METHOD);
            model.AddVariable(method, c.local, "int", "", -1);
        });
        EXPECT_EQ(run.Text(), c.java);
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

// With the rule "expr" before it, as the converter runs them: COBOL
// arithmetic is decimal, so no operator of Java's int arithmetic is left.
TEST(CblJavaExpr, ArithmeticKeepsItsDecimalMeaningThroughTheRuntimeOperators)
{
    const struct
    {
        std::string operand;
        const char* java;
    } cases[] = {
        // A / B * C: the quotient keeps its fraction for the multiplication.
        {"expr::multiply\n  expr::divide\n    variable& WS-A\n    variable& I\n  variable& J",
         "multiply(divide(wsA, i), j)"},
        // 2147483647 + 1 is no int overflow.
        {"expr::add\n  lit::integer\n    integer= 2147483647\n  lit::integer\n    integer= 1", "plus(2147483647, 1)"},
        // A decimal literal stays exact.
        {"expr::subtract\n  variable& DEEP\n  lit::real\n    real= 0.1",
         "subtract(grp.sub.deep, new BigDecimal(\"0.1\"))"},
        // A subscript computed in COBOL arithmetic.
        {"op::array&[]\n  variable& QTY\n  variable& I\n  expr::add\n    variable& J\n    lit::integer\n"
         "      integer= 1",
         "tab.ent.at(i).qty.at(plus(j, 1))"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operand);
        SQualificationRun run(Move(c.operand), true);
        EXPECT_EQ(run.Text(), c.java);
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

// The operands COBOL writes with words become runtime calls and constants;
// relations compare as COBOL does unless Java's operator means the same.
TEST(CblJavaExpr, OperandsAndRelationsBecomeRuntimeCallsWhereJavaWouldChangeTheirMeaning)
{
    const struct
    {
        std::string operand;
        const char* java;
    } cases[] = {
        {"function\n  name= UPPER-CASE\n  variable& FLD", "uppercase(grp.fld)"},
        {"function\n  name= LOWER-CASE\n  variable& FLD", "lowerCase(grp.fld)"},
        {"function\n  name= NUMVAL\n  variable& FLD", "numval(grp.fld)"},
        {"function\n  name= LENGTH\n  variable& FLD", "grp.fld.sizeOf()"},
        {"expr::length\n  variable& FLD", "grp.fld.sizeOf()"},
        {"expr::address\n  variable& GRP", "grp.getAddress()"},
        {"op::substring\n  variable& FLD\n  variable& I\n  lit::integer\n    integer= 2", "grp.fld.substr(i, 2)"},
        {"op::substring\n  function\n    name= CURRENT-DATE\n  lit::integer\n    integer= 3\n  lit::integer\n"
         "    integer= 4",
         "currentDate().substring(3 - 1, 4 + (3 - 1))"},
        // Unary minus and power keep decimal arithmetic; a negative literal
        // stays as it is.
        {"expr::negative\n  variable& WS-A", "subtract(0, wsA)"},
        {"expr::negative\n  lit::integer\n    integer= 5", "-5"},
        {"expr::power\n  variable& WS-A\n  lit::integer\n    integer= 2", "power(wsA, 2)"},
        // Figurative constants.
        {"cics-stat::call\n  name= DFHRESP\n  lit::constant\n    constant= NORMAL", "cicsBuiltin.dfhresp(NORMAL)"},
        {"lit::constant\n  constant= HIGH-VALUES", "HIGH"},
        {"lit::constant\n  constant= LOW-VALUE", "LOW"},
        {"lit::constant\n  constant= QUOTES", "QUOTE"},
        {"expr::equal\n  variable& FLD\n  lit::constant\n    constant= SPACES", "equalsTo(grp.fld, \"\")"},
        {"lit::constant\n  constant= NULL", "FC_NULL"},
        {"lit::constant\n  all\n  lit::string\n    string= '*'", "all(\"*\")"},
        // Two int fields compare with Java's operators; a text, a group or
        // a decimal through the runtime.
        {"expr::equal\n  variable& WS-A\n  variable& I", "wsA.get() == i.get()"},
        {"expr::not-equal\n  variable& FLD\n  lit::string\n    string= 'AB'", "!equalsTo(grp.fld, \"AB\")"},
        {"expr::equal\n  variable& GRP\n  variable& OTHER", "equalsTo(grp, other)"},
        {"expr::not-less-equal\n  variable& DEEP\n  lit::real\n    real= 1.5",
         "compareTo(grp.sub.deep, new BigDecimal(\"1.5\")) > 0"},
        {"expr::is-not\n  variable& FLD\n  lit::constant\n    constant= NUMERIC", "!isNumeric(grp.fld)"},
        {"expr::is\n  variable& WS-A\n  lit::constant\n    constant= POSITIVE", "isPositive(wsA)"},
        // The special register is the runtime's exit code.
        {"expr::greater-than\n  variable& RETURN-CODE\n  lit::integer\n    integer= 4",
         "compareTo(getExitCode(), 4) > 0"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operand);
        SQualificationRun run(Move(c.operand), true);
        EXPECT_EQ(run.Text(), c.java);
        EXPECT_EQ(run.target.GetConsistencyReport(), "");
    }
}

} // namespace
