// The rules "parms", "dyn_annotations" and "finalize" of the COBOL-to-Java
// converter: the Param annotations of the USING items, annotation arguments
// as dotted names, and the last clean-up of the Java model.
#include "conversion/cobol/CblOoConversionParm.h"
#include "conversion/cobol/CblOoCrFinalize.h"
#include "conversion/cobol/CblOoCrParms.h"
#include "conversion/cobol/CblOoCrSource.h"
#include "conversion/cobol/CblOoCrVarDecl.h"
#include "conversion/legacy_oo/LegacyOoCrCopybooks.h"
#include "languages/java/JavaModel.h"
#include "model/lang/LangHyperModel.h"
#include "model/lang/LangHyperModelHandler.h"
#include "tests/cobol/CobolModelTestUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using M = CCobolModel;

// An elementary item of level 01 at the indent of a section's entries.
std::string Item(const char* name, const char* picture, const char* redefined = nullptr)
{
    std::string text = "        #variable\n          name=! " + std::string(name) +
                       "\n          level= 01\n          picture= " + picture + "\n";
    if (redefined != nullptr)
        text += "          redefines\n            variable& " + std::string(redefined) + "\n";
    return text;
}

// A program with WORKING-STORAGE WS-A and WS-B REDEFINES WS-A, LINKAGE
// LS-A, LS-B and LS-C and the procedure division's head (its USING phrase)
// and one paragraph, after the rules "program" and "var_decl" and the rules
// of the test.
struct SRun
{
    std::unique_ptr<CCobolModel> source;
    CJavaModel target;
    CLangHyperModel workspace;
    CLangHyperModelHandler handler{&workspace};
    CCblJavaConversionParm parm;

    SRun(const std::string& head, const std::string& paragraph)
    {
        source = cobol_test::BuildModel("source\n  #program:\n    name=! PROG1\n    division::data\n"
                                        "      section::working-storage\n" +
                                        Item("WS-A", "X(4)") + Item("WS-B", "9(4)", "WS-A") +
                                        "      section::linkage\n" + Item("LS-A", "X(2)") + Item("LS-B", "X(2)") +
                                        Item("LS-C", "X(2)") + "    division::procedure:\n" + head +
                                        "      #paragraph:\n        name=! P1\n" + paragraph);
        source->CreateDataView();
        target.CopyFrom(*source, CStdString(), true);
        parm.SetHandler(&handler);
        parm.SetModels(0, source.get(), 1, &target);
        CCblOoCrSource program;
        EXPECT_TRUE(program.Execute(parm));
        CCblOoCrVarDecl declarations;
        EXPECT_TRUE(declarations.Execute(parm));
    }

    // The field declaration of that name; -1.
    int FindField(const char* name)
    {
        for (int user : target.GetValueTable().GetUsers(target.GetValueTable().FindValue(name)))
        {
            if (target.IsDeclaration(user) && target.GetSymbolId(user) == OO_SYM_VARIABLE)
                return user;
        }
        return -1;
    }

    // An annotation's argument as Java writes it: a literal, a name or
    // an access path.
    std::string Argument(int object)
    {
        const int symbol = target.GetSymbolId(object);
        if (symbol == OO_SYM_OP_ACCESS)
            return Argument(target.GetChild(object, 0)) + "." + Argument(target.GetChild(object, 1));
        const std::string text = target.GetValueText(object).Str();
        return symbol == OO_SYM_LITERAL_STRING ? "\"" + text + "\"" : text;
    }

    // The field's annotations as Java writes them ("@Length(4) @Param(1) "),
    // or "none" when there is no such field.
    std::string Field(const char* name)
    {
        const int field = FindField(name);
        if (field == -1)
            return "none";
        std::string text;
        CStdArray<int> annotations;
        target.FindChildrenBySymbol(field, OO_SYM_ANNOTATION, annotations, true);
        for (int annotation : annotations)
        {
            text += "@" + target.GetValueText(target.GetFirstChild(target.GetFirstChild(annotation))).Str();
            const int argument = target.GetChild(annotation, 1);
            if (argument != -1)
                text += "(" + Argument(argument) + ")";
            text += " ";
        }
        return text;
    }

    int Count(int symbol) { return target.GetSymbolTable().GetUsers(symbol).GetSize(); }
};

std::string Formal(const char* name)
{
    return "      parm-formal\n        variable& " + std::string(name) + "\n";
}

const char* const kContinue = "        stat::continue\n";

TEST(CblJavaParms, EachUsingItemIsAnnotatedWithItsPositionAndThePhraseIsRemoved)
{
    // Named in another order than declared: the phrase's order counts.
    SRun run(Formal("LS-B") + Formal("LS-C") + Formal("LS-A"), kContinue);
    const int formals = run.target.MapSymbolFromCopySource(M::SYM_PARM_FORMAL);
    ASSERT_EQ(run.Count(formals), 3);
    CCblOoCrParms rule;
    EXPECT_TRUE(rule.Execute(run.parm));
    EXPECT_EQ(run.Count(formals), 0);
    EXPECT_NE(run.Field("lsB").find("@Param(1)"), std::string::npos) << run.Field("lsB");
    EXPECT_NE(run.Field("lsC").find("@Param(2)"), std::string::npos) << run.Field("lsC");
    EXPECT_NE(run.Field("lsA").find("@Param(3)"), std::string::npos) << run.Field("lsA");
    EXPECT_EQ(run.target.GetConsistencyReport(), "");
}

TEST(CblJavaParms, WithoutUsingNoFieldIsAParameter)
{
    SRun run("", kContinue);
    CCblOoCrParms rule;
    EXPECT_TRUE(rule.Execute(run.parm));
    for (const char* field : {"lsA", "lsB", "lsC", "wsA"})
        EXPECT_EQ(run.Field(field).find("@Param"), std::string::npos) << run.Field(field);
}

TEST(CblJavaDynAnnotations, ArgumentsThatNameFieldsBecomeTheirDottedNames)
{
    SRun run("", kContinue);
    // The REDEFINES reference, and a FILE STATUS path a.b.c as a rule would
    // leave it; the Group annotation names no field and keeps its argument.
    COoModel& target = run.target;
    const int field = run.FindField("lsA");
    const int status = target.AddAnnotation(field, "FileStatus", -1);
    const int outer = target.CreateAccess(status, -1, -1);
    target.CreateReference(outer, "a", OO_SYM_VARIABLE);
    const int inner = target.CreateAccess(outer, -1, -1);
    target.CreateReference(inner, "b", OO_SYM_VARIABLE);
    target.CreateReference(inner, "c", OO_SYM_VARIABLE);
    target.CreateReference(target.AddAnnotation(field, "Group", -1), "wsA", OO_SYM_VARIABLE);
    ASSERT_NE(run.Field("wsB").find("@Redefine(wsA)"), std::string::npos) << run.Field("wsB");

    CCblOoCrDynAnnotations rule;
    EXPECT_TRUE(rule.Execute(run.parm));
    EXPECT_NE(run.Field("wsB").find("@Redefine(\"wsA\")"), std::string::npos) << run.Field("wsB");
    EXPECT_NE(run.Field("lsA").find("@FileStatus(\"a.b.c\")"), std::string::npos) << run.Field("lsA");
    EXPECT_NE(run.Field("lsA").find("@Group(wsA)"), std::string::npos) << run.Field("lsA");
    EXPECT_EQ(target.GetConsistencyReport(), "");
}

TEST(CblJavaFinalize, MarkedObjectsGoOnceAndStatementsAfterAReturnAreRemoved)
{
    SRun run("", kContinue + std::string("        stat::continue\n"));
    COoModel& target = run.target;
    const int field = run.FindField("wsA");
    // Two marks under one field.
    target.CreateValue(field, CLegacyOoCrCopybooks::DELETE_MARK, OO_SYM_PROPERTY);
    target.CreateValue(field, CLegacyOoCrCopybooks::DELETE_MARK, OO_SYM_PROPERTY);
    // A return in the paragraph's body before its two statements.
    const int continues = target.MapSymbolFromCopySource(M::SYM_STAT_CONTINUE);
    ASSERT_EQ(run.Count(continues), 2);
    const int body = target.GetParent(target.GetSymbolTable().GetUsers(continues)[0]);
    const int statements = target.GetChildCount(body);
    ASSERT_GE(statements, 2);
    target.CreateDefinition(body, OO_SYM_STAT_RETURN, -1, 0);

    CCblOoCrFinalize rule;
    EXPECT_TRUE(rule.Execute(run.parm));
    EXPECT_EQ(run.Field("wsA"), "none");
    EXPECT_NE(run.Field("wsB"), "none");
    EXPECT_EQ(target.GetChildCount(body), 1);
    EXPECT_EQ(target.GetSymbolId(target.GetFirstChild(body)), OO_SYM_STAT_RETURN);
    EXPECT_EQ(target.GetConsistencyReport(), "");
}

// COBOL's CONTINUE and RETURN share the symbols of Java's continue and
// return but go on with the next statement.
TEST(CblJavaFinalize, StatementsAfterACobolContinueOrReturnStay)
{
    SRun run("", std::string(kContinue) + "        stat::return\n          file& SORT-FILE\n" + kContinue +
                     "        stat::continue\n");
    const int continues = run.target.MapSymbolFromCopySource(M::SYM_STAT_CONTINUE);
    const int returns = run.target.MapSymbolFromCopySource(M::SYM_STAT_RETURN);
    ASSERT_EQ(run.Count(continues), 3);
    CCblOoCrFinalize rule;
    EXPECT_TRUE(rule.Execute(run.parm));
    EXPECT_EQ(run.Count(continues), 3);
    EXPECT_EQ(run.Count(returns), 1);
    EXPECT_EQ(run.target.GetConsistencyReport(), "");
}

} // namespace
